/*
 * Tests the text table through a real file: the fixture swaps the host's fileOpen for FolderOpen,
 * so a table written to a temporary folder is the one startup reads.
 */
#include "vornStrings.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string root;
stdFile_t (*realOpen)(const char*, const char*);
stdFile_t FolderOpen(const char* name, const char* mode)
{
    return realOpen((root + "/" + name).c_str(), mode);
}
} // namespace

class vornStringsTest : public ::testing::Test
{
protected:
    vornStringsTest()
    {
        root = folder.Path();
        // Saved before the overwrite, because FolderOpen calls through realOpen; the other order
        // would make it call itself.
        realOpen = host.table.fileOpen;
        host.table.fileOpen = FolderOpen;
    }
    // This body runs before the members are destroyed, so shutdown still has its host and folder.
    ~vornStringsTest() override { vornStrings_Shutdown(); }

    TestHost host;
    TestFolder folder;
};

TEST_F(vornStringsTest, KeysFindTheirTextsAndMissingKeysComeBackWidened)
{
    folder.Write("misc/vornstrings.uni",
                 "MSGS 2\n\"VORN_HELLO\" 1 \"Hello there\"\n\"VORN_BYE\" 2 \"Bye\"\nEND\n");
    ASSERT_EQ(1, vornStrings_Startup());
    EXPECT_EQ(std::u16string(u"Hello there"), vornStrings_Get("VORN_HELLO"));
    EXPECT_EQ(std::u16string(u"VORN_MISSING"), vornStrings_Get("VORN_MISSING"));
    // After shutdown the same key comes back as its own text, as a missing key does.
    vornStrings_Shutdown();
    EXPECT_EQ(std::u16string(u"VORN_HELLO"), vornStrings_Get("VORN_HELLO"));
}

TEST_F(vornStringsTest, AMissingTableIsNoErrorAndEveryLookupGivesItsKey)
{
    ASSERT_EQ(1, vornStrings_Startup());
    EXPECT_EQ(std::u16string(u"VORN_HELLO"), vornStrings_Get("VORN_HELLO"));
    EXPECT_EQ(std::u16string(u""), vornStrings_Get(nullptr));
}
