// oztool sft make and dump, end to end: the game's own pixel font.

#include "runTool.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The dump's line for one character.
std::string Line(const std::string& dump, int code)
{
    // The blanks on both sides make the number match whole: code 32 searches for "  32 ", which
    // neither 132 nor 320 contains. A code that is not in the dump gives "", so the caller's
    // comparison fails with a readable difference instead of substr throwing.
    const std::string key = "  " + std::to_string(code) + " ";
    const size_t at = dump.find(key);
    if (at == std::string::npos) return "";
    return dump.substr(at, dump.find('\n', at) - at);
}

TEST(SftTool, MakesPrintableAsciiWithAHollowBoxForEverythingElse)
{
    TestFolder folder;
    const ToolRun made = RunTool(folder.Path(), {"sft", "make", folder.Path("small.sft")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ToolRun dump = RunTool(folder.Path(), {"sft", "dump", folder.Path("small.sft")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Cutting the dump at the first character's line leaves just the header. If that line were
    // missing, find would return npos and the whole dump would be compared, so the check would
    // still fail.
    EXPECT_EQ(
        dump.out.substr(0, dump.out.find("  32 ")),
        "spacing 1\nspace width 3\ndefault character 127\nstrip 406 x 9, 8 bits per pixel\nrange 32..127\n");
    // Cells lie side by side in the strip: the space covers columns 0 to 2, so '!' starts at 3.
    // The box at 127 starts at 401 and is 5 wide, which ends it at 406, the strip width in the
    // header.
    EXPECT_EQ(Line(dump.out, 32), "  32 x 0 width 3");
    EXPECT_EQ(Line(dump.out, 33), "  33 '!' x 3 width 1");
    EXPECT_EQ(Line(dump.out, 65), "  65 'A' x 127 width 5");
    EXPECT_EQ(Line(dump.out, 105), "  105 'i' x 312 width 1");
    EXPECT_EQ(Line(dump.out, 127), "  127 x 401 width 5");
}

TEST(SftTool, ScalesAndShadowsTheFont)
{
    TestFolder folder;
    const ToolRun made =
        RunTool(folder.Path(), {"sft", "make", folder.Path("big.sft"), "--scale", "2", "--shadow", "8",
                                "--spacing", "2", "--ink", "15", "--key", "255"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ToolRun dump = RunTool(folder.Path(), {"sft", "dump", folder.Path("big.sft")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The space width only scales, 3 * 2 = 6, while the shadow adds one column to each of the 96
    // cells and one row to the strip: 406 * 2 + 96 = 908 and 9 * 2 + 1 = 19. So '!' moves to 3 * 2
    // + 1 = 7 and grows to 1 * 2 + 1 = 3.
    EXPECT_NE(dump.out.find("spacing 2\nspace width 6\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("strip 908 x 19,"), std::string::npos) << dump.out;
    EXPECT_EQ(Line(dump.out, 33), "  33 '!' x 7 width 3");
}

TEST(SftTool, RefusesBadOptionsAndFiles)
{
    TestFolder folder;
    // Each row holds an option, its value and the text expected in the error. 256 is one more than
    // a pixel of 8 bits can hold.
    const char* bad[][3] = {{"--scale", "0", "bad option"},
                            {"--scale", "9", "bad option"},
                            {"--ink", "256", "bad option"},
                            {"--color", "3", "'--color' is not an option of 'sft'"}};
    for (const auto& option : bad)
    {
        SCOPED_TRACE(option[0]);
        const ToolRun run =
            RunTool(folder.Path(), {"sft", "make", folder.Path("x.sft"), option[0], option[1]});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(option[2]), std::string::npos) << run.err;
    }
    folder.Write("not.sft", "SFNT but not much else");
    const ToolRun dump = RunTool(folder.Path(), {"sft", "dump", folder.Path("not.sft")});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_NE(dump.err.find("cannot read font"), std::string::npos);
}
} // namespace
