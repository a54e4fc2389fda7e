// oztool gob, end to end: pack a folder, list it, read members back, and refuse what is wrong.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Runs the oztool program on files under the scratch folder and compares its exit code, output and
// error text with what is expected. Each test fills the source folder through Put, packs it into
// one archive path and reads that archive back through list and cat.
class GobToolTest : public ToolTest
{
protected:
    // Put opens its files without creating folders, so the subfolder must exist before a test
    // writes into it.
    void SetUp() override { fs::create_directories(scratch / "folder" / "Sub"); }

    // A file of the folder that gets packed.
    void Put(const fs::path& relative, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the tool runs; binary mode keeps \r\n as it is.
        std::ofstream(scratch / "folder" / relative, std::ios::binary) << bytes;
    }
    std::string Archive() const { return (scratch / "out.gob").string(); }
    std::string Folder() const { return (scratch / "folder").string(); }
};

TEST_F(GobToolTest, PackListAndCatRoundTrip)
{
    // The explicit length carries the string past its leading zero byte; it counts 10 bytes,
    // ending at the "i", and the listing below shows the same 10.
    const std::string binary("\0\x01\xFF\r\n\x1A tail", 10);
    Put("Sub/Deep.TXT", "deep\r\nline\n");
    Put("top.bin", binary);
    Put("a.txt", "");

    ToolRun pack = RunTool(scratch, {"gob", "pack", Folder(), Archive()});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;

    ToolRun list = RunTool(scratch, {"gob", "list", Archive()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Names come out in lower case with "\" between folders, in name order rather than the order
    // written; 11 is 4 + 2 + 4 + 1 bytes.
    EXPECT_EQ(list.out, "0 a.txt\n11 sub\\deep.txt\n10 top.bin\n");

    // Neither the case nor the slash matches the listed name, yet the member must be found.
    ToolRun deep = RunTool(scratch, {"gob", "cat", Archive(), "SUB/Deep.txt"});
    ASSERT_EQ(deep.exitCode, 0) << deep.err;
    EXPECT_EQ(deep.out, "deep\r\nline\n");
    ToolRun top = RunTool(scratch, {"gob", "cat", Archive(), "top.bin"});
    ASSERT_EQ(top.exitCode, 0) << top.err;
    EXPECT_EQ(top.out, binary);
    ToolRun empty = RunTool(scratch, {"gob", "cat", Archive(), "a.txt"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "");

    // The same folder packs to the same bytes.
    const std::string first = ToolReadFile(Archive());
    ASSERT_EQ(RunTool(scratch, {"gob", "pack", Folder(), Archive()}).exitCode, 0);
    EXPECT_EQ(ToolReadFile(Archive()), first);
}

TEST_F(GobToolTest, FailuresExitWithOneAndSayWhy)
{
    // These stay two files only where the file system tells case apart; folded to lower case,
    // their member names collide.
    Put("One.txt", "1");
    Put("one.TXT", "2");
    ToolRun twice = RunTool(scratch, {"gob", "pack", Folder(), Archive()});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find("is in the gob file more than once"), std::string::npos) << twice.err;

    fs::remove(scratch / "folder" / "one.TXT");
    ASSERT_EQ(RunTool(scratch, {"gob", "pack", Folder(), Archive()}).exitCode, 0);
    ToolRun missing = RunTool(scratch, {"gob", "cat", Archive(), "two.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no member 'two.txt'"), std::string::npos) << missing.err;

    std::ofstream(scratch / "not.gob") << "this is no archive at all";
    ToolRun damaged = RunTool(scratch, {"gob", "list", (scratch / "not.gob").string()});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("Error: Bad signature in header of gob file."), std::string::npos)
        << damaged.err;

    ToolRun absent = RunTool(scratch, {"gob", "list", (scratch / "absent.gob").string()});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_NE(absent.err.find("cannot open"), std::string::npos) << absent.err;

    ToolRun notFolder = RunTool(scratch, {"gob", "pack", (scratch / "absent").string(), Archive()});
    EXPECT_EQ(notFolder.exitCode, 1);
    EXPECT_NE(notFolder.err, "");

    ToolRun usage = RunTool(scratch, {"gob", "unpack", Archive()});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.err.find("usage"), std::string::npos);
}
} // namespace
