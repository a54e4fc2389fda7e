// oztool cog, end to end: the listing of a compiled script, and the compiler's own message on failure.

#include "runTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

class CogToolTest : public ToolTest
{
};

TEST_F(CogToolTest, ListsAFixture)
{
    const char* fixtures = std::getenv("OZ_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const ToolRun run =
        RunTool(scratch, {"cog", "compile", (fs::path(fixtures) / "cog" / "door.cog").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("script door.cog\nflags 0x0\nsymbols ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("    0 door                 int 0  [thing linkid=0 mask=0x401]\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("\ncode "), std::string::npos);
    EXPECT_NE(run.out.find("\n  timer                message 4 offset "), std::string::npos);
}

TEST_F(CogToolTest, SmallScriptListingExactly)
{
    const std::string path = Put("tiny.cog", "flags=0x3\nsymbols\nflex f=1.5\nmessage pulse\nend\ncode\n"
                                             "pulse: f = f * 2; stop;\nend\n");
    const ToolRun run = RunTool(scratch, {"cog", "compile", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "script tiny.cog\n"
                       "flags 0x3\n"
                       "symbols 2\n"
                       "    0 f                    flex 1.5  [flex linkid=-1 mask=0x0]\n"
                       "    1 pulse                int 13\n"
                       "code 10\n"
                       "      0  pushsymbol 0 (f)\n"
                       "      2  pushsymbol 0 (f)\n"
                       "      4  pushint 2\n"
                       "      6  mul\n"
                       "      7  assign\n"
                       "      8  ret\n"
                       "      9  ret\n"
                       "handlers 1\n"
                       "  pulse                message 13 offset 0\n");
}

TEST_F(CogToolTest, FailuresPrintTheCompilerMessage)
{
    const ToolRun syntax =
        RunTool(scratch, {"cog", "compile", Put("bad.cog", "symbols\nend\ncode\na;\nb c;\n")});
    EXPECT_EQ(syntax.exitCode, 1);
    EXPECT_EQ(syntax.out, "");
    EXPECT_NE(syntax.err.find("PARSER syntax error: line 2.\n"), std::string::npos) << syntax.err;

    const ToolRun noCode = RunTool(scratch, {"cog", "compile", Put("nocode.cog", "symbols\nend\n")});
    EXPECT_EQ(noCode.exitCode, 1);
    EXPECT_NE(noCode.err.find("did not compile"), std::string::npos);

    const ToolRun missing = RunTool(scratch, {"cog", "compile", (scratch / "missing.cog").string()});
    EXPECT_EQ(missing.exitCode, 1);

    const ToolRun usage = RunTool(scratch, {"cog", "run"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.err.find("usage: oztool cog compile FILE.cog"), std::string::npos);
}
} // namespace
