/*
 * Tests helpers that read or write an exact number of bytes through a host's file table, tell how
 * many bytes are left, and close a written file. The tests use real files in a scratch folder. The
 * caller carries the outcome of its writes to the close, which is where a failure gets reported.
 */
#include "stdHostFile.h"

#include "stdCore.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class HostFileTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;

    // Opens through stdCore_host, the same table the tests hand to the helpers, so the handle
    // belongs to it.
    stdFile_t Open(const char* name, const char* mode)
    {
        return stdCore_host->fileOpen(folder.Path(name).c_str(), mode);
    }
};

TEST_F(HostFileTest, ExactReadsFailOnAShortFileAndBytesLeftFollowsThePosition)
{
    folder.Write("ten", "0123456789");
    const stdFile_t file = Open("ten", "rb");
    ASSERT_NE(file, stdFile_t{});
    EXPECT_EQ(stdHostFile_BytesLeft(stdCore_host, file), 10);
    char buffer[16] = {};
    EXPECT_EQ(stdHostFile_ReadExact(stdCore_host, file, buffer, 4), 1);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Asking how much is left does not move the position.
    EXPECT_EQ(stdHostFile_BytesLeft(stdCore_host, file), 6);
    EXPECT_EQ(stdHostFile_ReadExact(stdCore_host, file, buffer, 0), 1);
    EXPECT_EQ(stdHostFile_ReadExact(stdCore_host, file, buffer, 2), 1);
    EXPECT_EQ(std::string(buffer, 2), "45");
    EXPECT_EQ(stdHostFile_ReadExact(stdCore_host, file, buffer, 5), 0); // 4 were left
    // The failed read still used up the four bytes that were there.
    EXPECT_EQ(stdHostFile_BytesLeft(stdCore_host, file), 0);
    stdCore_host->fileClose(file);
}

TEST_F(HostFileTest, WritesAreExactAndAFailedWriteIsReportedAtTheClose)
{
    const stdFile_t file = Open("out", "wb");
    ASSERT_NE(file, stdFile_t{});
    EXPECT_EQ(stdHostFile_WriteExact(stdCore_host, file, "abc", 3), 1);
    EXPECT_EQ(stdHostFile_WriteExact(stdCore_host, file, nullptr, 0), 1);
    TestHost::Clear();
    EXPECT_EQ(stdHostFile_CloseWritten(file, "out", true), 1);
    EXPECT_EQ(TestHost::errors, "");
    // Read after the close, when buffered bytes have reached the file.
    EXPECT_EQ(folder.Read("out"), "abc");

    // A file opened for reading takes no bytes.
    folder.Write("in", "x");
    const stdFile_t readOnly = Open("in", "rb");
    ASSERT_NE(readOnly, stdFile_t{});
    const bool written = stdHostFile_WriteExact(stdCore_host, readOnly, "abc", 3) != 0;
    EXPECT_FALSE(written);
    // The flag from the write decides: with false the result is 0 and the message names the file.
    EXPECT_EQ(stdHostFile_CloseWritten(readOnly, "in", written), 0);
    EXPECT_NE(TestHost::errors.find("Error writing to file 'in'."), std::string::npos) << TestHost::errors;
}
} // namespace
