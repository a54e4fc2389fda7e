// oztool cog, end to end: the listing of a compiled script, and the compiler's own message on failure.

#include "runTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class CogToolTest : public ToolTest
{
protected:
    // The output against the transcript at `expectedPath`, which OZ_REGENERATE=1 rewrites first.
    static void ExpectTranscript(const fs::path& expectedPath, const std::string& out)
    {
        if (std::getenv("OZ_REGENERATE")) std::ofstream(expectedPath, std::ios::binary) << out;
        std::ifstream in(expectedPath, std::ios::binary);
        ASSERT_TRUE(in.good()) << "missing " << expectedPath;
        const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(out, expected);
    }

    // Each NAME.args of `folder` run as the words after "oztool cog run" (a script named in them is the
    // folder's), its output against NAME.out; where `quiet`, nothing may go to the error stream. How
    // many were run.
    int RunEachArgs(const fs::path& folder, bool quiet)
    {
        int compared = 0;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (entry.path().extension() != ".args") continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream argsFile(entry.path());
            std::vector<std::string> args = {"cog", "run"};
            for (std::string word; argsFile >> word;)
                args.push_back(word.size() > 4 && word.ends_with(".cog") ? (folder / word).string() : word);
            const ToolRun run = RunTool(scratch, args);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            if (quiet)
            {
                EXPECT_EQ(run.err, "");
            }
            fs::path expectedPath = entry.path();
            expectedPath.replace_extension(".out");
            ExpectTranscript(expectedPath, run.out);
            ++compared;
        }
        return compared;
    }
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
    EXPECT_NE(usage.err.find("oztool cog run FILE.cog"), std::string::npos);
    const ToolRun help = RunTool(scratch, {"cog", "run", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("oztool cog run FILE.cog"), std::string::npos);
    const ToolRun compileHelp = RunTool(scratch, {"cog", "compile", "--help"});
    EXPECT_EQ(compileHelp.exitCode, 0);
    EXPECT_EQ(compileHelp.err, "");
}

TEST_F(CogToolTest, RunRefusesWhatItCannotRun)
{
    const std::string good = Put("good.cog", "symbols\nmessage startup\nend\ncode\nstartup: print(\"hi\");\nend\n");
    const ToolRun noCode = RunTool(scratch, {"cog", "run", good, Put("nocode.cog", "symbols\nend\n")});
    EXPECT_EQ(noCode.exitCode, 1);
    EXPECT_EQ(noCode.out, "");
    EXPECT_NE(noCode.err.find("nocode.cog(2): Script has no \"code\" line after its symbols."), std::string::npos)
        << noCode.err;
    const ToolRun noSymbols = RunTool(scratch, {"cog", "run", Put("nosymbols.cog", "flags=0x1\ncode\nend\n")});
    EXPECT_EQ(noSymbols.exitCode, 1);
    EXPECT_NE(noSymbols.err.find("nosymbols.cog(2): Script has no \"symbols\" line."), std::string::npos)
        << noSymbols.err;
    const ToolRun message = RunTool(scratch, {"cog", "run", good, "-msg", "sleep"});
    EXPECT_EQ(message.exitCode, 1);
    EXPECT_NE(message.err.find("'sleep' is not a script message"), std::string::npos);
    for (const char* time : {"-1", "x", "nan", "1e9"})
    {
        const ToolRun bad = RunTool(scratch, {"cog", "run", good, "-time", time});
        EXPECT_EQ(bad.exitCode, 1) << time;
        EXPECT_EQ(bad.out, "") << time;
    }
    const ToolRun ok = RunTool(scratch, {"cog", "run", good, "-msg", "STARTUP", "-time", "0.5"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out, "hi\nhi\n");
}

// Each NAME.args of tests/fixtures/cog/run holds the words after "oztool cog run" (script names
// relative to that folder); NAME.out is the console output they give. After a deliberate change, run
// once with OZ_REGENERATE=1 and review the diff.
TEST_F(CogToolTest, RunTranscripts)
{
    const char* fixtures = std::getenv("OZ_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    EXPECT_GE(RunEachArgs(fs::path(fixtures) / "cog" / "run", true), 5);
}
// Each NAME.args of tests/fixtures/cog/verbs holds the words after "oztool cog run"; the scripts run
// beside a generated level of three box rooms (level.ozl) with a crate in room 0 and a lift in room 1,
// walls of a two-cel material,
// opened, started and ticked by the engine; NAME.out is what they print. Regenerate as above.
TEST_F(CogToolTest, VerbTranscriptsOnABoxLevel)
{
    setenv("ALSOFT_DRIVERS", "null", 0); // no sound card: OpenAL's silent output
    const char* fixtures = std::getenv("OZ_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const fs::path folder = fs::path(fixtures) / "cog" / "verbs";
    fs::create_directories(scratch / "misc" / "cmp");
    fs::create_directories(scratch / "cog");
    fs::create_directories(scratch / "mat");
    ASSERT_EQ(RunTool(scratch, {"cmp", "make", "--builtin", "misc/cmp/dflt.cmp"}).exitCode, 0);
    // Two cels for the walls; template 0 stands for none, as in every level, so scripts name 1 and 2.
    Put("wall.txt", "texture checker 16 16 mips=1 a=40 b=200 size=4\ncel texture 0\ncel texture 0\n");
    ASSERT_EQ(RunTool(scratch, {"mat", "make", "wall.txt", "mat/wall.mat"}).exitCode, 0);
    const ToolRun box = RunTool(
        scratch, {"world", "box", "--rooms", "3", "--material", "wall.mat", "--template", "_none none type=ghost",
                  "--template", "crate none type=debris move=physics size=0.3 mass=2",
                  "--template", "lift none type=cog move=path size=0.5 numframes=2", "--thing", "crate box 0",
                  "--thing", "lift lift1 1 frame=(6/2/0:0/0/0) frame=(6/2/2:0/0/0)", "level.ozl"});
    ASSERT_EQ(box.exitCode, 0) << box.err;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".cog") fs::copy_file(entry.path(), scratch / "cog" / entry.path().filename());
    EXPECT_GE(RunEachArgs(folder, false), 3);
}
// A door, a switch, a lift and a light ramp, each a script of a generated level (the scripts of
// tests/fixtures/cog/level): the door opens to frame 1 on "activated" and shuts again, the switch flips
// its wall's cel and plays its click, the lift climbs through its frames, waits and comes back, and the
// lights ramp. The engine opens, starts and ticks the level on the virtual clock; scene.out is what the
// scripts print. Regenerate as above.
TEST_F(CogToolTest, DoorSwitchLiftAndLightInAGeneratedLevel)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const char* fixtures = std::getenv("OZ_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const fs::path folder = fs::path(fixtures) / "cog" / "level";
    for (const char* sub : {"misc/cmp", "cog", "mat", "sound"})
        fs::create_directories(scratch / sub);
    ASSERT_EQ(RunTool(scratch, {"cmp", "make", "--builtin", "misc/cmp/dflt.cmp"}).exitCode, 0);
    Put("wall.txt", "texture checker 16 16 mips=1 a=40 b=200 size=4\ncel texture 0\ncel texture 0\n");
    ASSERT_EQ(RunTool(scratch, {"mat", "make", "wall.txt", "mat/wall.mat"}).exitCode, 0);
    Put("click.txt", "tone 0.05 880 0.5 decay=0.04\n");
    ASSERT_EQ(RunTool(scratch, {"wav", "make", "click.txt", "sound/click.wav"}).exitCode, 0);
    // Thing 0 is the door in room 1, thing 1 the lift in room 2; surface 2 is a wall of room 0, surface 7
    // the ceiling of room 1.
    const ToolRun box = RunTool(
        scratch,
        {"world", "box", "--rooms", "4", "--material", "wall.mat", "--template", "_none none type=ghost",
         "--template", "door none type=cog move=path size=0.5 numframes=2", "--template",
         "lift none type=cog move=path size=0.5 numframes=3", "--thing",
         "door door1 1 frame=(6/2/0:0/0/0) frame=(6/2/2.5:0/0/0)", "--thing",
         "lift lift1 2 frame=(10/2/0:0/0/0) frame=(10/2/1:0/0/0) frame=(10/2/2:0/0/0)", "--cog", "door.cog 0",
         "--sound", "click.wav", "--cog", "switch.cog 2 click.wav", "--cog", "lift.cog 1", "--cog", "light.cog 1 7", "level.ozl"});
    ASSERT_EQ(box.exitCode, 0) << box.err;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".cog") fs::copy_file(entry.path(), scratch / "cog" / entry.path().filename());
    const ToolRun run = RunTool(scratch, {"cog", "run", "-world", "level.ozl", "-msg", "activated", "-time", "4.2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectTranscript(folder / "scene.out", run.out);
}
} // namespace
