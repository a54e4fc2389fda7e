// The mistakes a level author makes that the engine passes over without a word, each named by the
// tools with its file and line: oztool cog compile for scripts, oztool game check for a whole game
// folder (a broken file laid loose into a copy of the sample game folder, which the game's resource
// layer finds before the archives), and oztool level make and game build for their own.

#include "runTool.h"

#include "support/sampleGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class AuthorCheckTest : public ToolTest
{
};

// A script of the sample's door (a thing and a switch surface), whole but for one mistake.
std::string DoorScript(const std::string& label, const std::string& body)
{
    return "# the door, opened by its switch\n"
           "symbols\n"
           "thing door linkid=1\n"
           "surface switch linkid=2\n"
           "message activate\n"
           "message arrived\n"
           "end\n"
           "code\n" +
           label + ":\n" + body +
           "    return;\n"
           "arrived:\n"
           "    return;\n"
           "end\n";
}

const struct
{
    const char* what;
    std::string text;
    const char* message;
} SCRIPT_CASES[] = {
    {"a misspelt message label", DoorScript("activated", "    movetoframe(door, 1, 4);\n"),
     "door.cog(5): message 'activate' has no label 'activate:' in the code: the script never hears it"},
    {"an unknown verb", DoorScript("activate", "    movtoframe(door, 1, 4);\n"), "door.cog(10): 'movtoframe' is no verb"},
    {"an undeclared variable", DoorScript("activate", "    speed = 4;\n    movetoframe(door, 1, speed);\n"),
     "door.cog(10): 'speed' is not declared"},
    {"a parse error: the engine's line of the code, and the file's",
     DoorScript("activate", "    if (door == 1 { movetoframe(door, 1, 4); }\n"),
     "door.cog(10): syntax error (line 2 of the code)"},
};

TEST_F(AuthorCheckTest, CogCompileNamesEachSilentMistakeOfAScriptWithItsLineAndFails)
{
    for (const auto& c : SCRIPT_CASES)
    {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTool(scratch, {"cog", "compile", Put("door.cog", c.text)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The parser's own message stays as the engine prints it.
    const ToolRun parse = RunTool(scratch, {"cog", "compile", Put("door.cog", SCRIPT_CASES[3].text)});
    EXPECT_NE(parse.err.find("PARSER syntax error: line 2."), std::string::npos) << parse.err;
    // The script without its mistake compiles and says nothing.
    const ToolRun good =
        RunTool(scratch, {"cog", "compile", Put("door.cog", DoorScript("activate", "    movetoframe(door, 1, 4);\n"))});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.err, "");
}

// A level in which each kind of silent mistake stands once.
constexpr const char* BROKEN_LEVEL = "colormap dflt.cmp\n"
                                     "sector a   0 0 0    4 4 3   floor=tiles.mat walls=bricks.mat ceiling=plaster.mat\n"
                                     "sector b   4 0 0    8 4 3   floor=tiles.mat walls=bricks.mat ceiling=plaster.mat\n"
                                     "# a gap of half a unit: the room beyond is sealed off\n"
                                     "sector c   8.5 0 0  12 4 3  floor=tile.mat walls=bricks.mat ceiling=plaster.mat\n"
                                     "join a b translucent\n"
                                     "template _walker none type=player move=physics collide=2 size=0.25 "
                                     "movesize=0.25 mass=80 height=0.9 model3d=figure.3do\n"
                                     "template player _walker\n"
                                     "template foe _walker type=actor aiclass=nosuch.ai\n"
                                     "template slab none type=cog move=path collide=3 model3d=lift.3do\n"
                                     "models figure.3do lift.3do\n"
                                     "thing player player 2 2 0.9 pyr=0,-90,0\n"
                                     "thing ghoul g1 3 3 0.9\n"
                                     "thing foe f1 6 2 0.9\n"
                                     "thing slab s1 5 3 0 numframes=3 frame=(5/3/0:0/0/0) frame=(5/3/1:0/0/0)\n"
                                     "cog missing.cog\n";

TEST_F(AuthorCheckTest, GameCheckNamesEachSilentMistakeOfAGameFolderWithItsFileAndLineAndFails)
{
    const fs::path game = scratch / "game";
    ASSERT_TRUE(sampleGame::CopyTo(game.string()));
    const ToolRun whole = RunTool(scratch, {"game", "check", game.string(), "sample"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_EQ(whole.err, "");

    // A colormap made without its translucency table, for the pool's translucent surface.
    ASSERT_EQ(RunTool(scratch, {"cmp", "make", "--builtin", Path("solid.cmp")}).exitCode, 0);
    const std::string solidColormap = ToolReadFile(Path("solid.cmp"));
    ASSERT_EQ(RunTool(scratch, {"level", "make", Put("broken.txt", BROKEN_LEVEL), Path("broken.ozl")}).exitCode, 0);
    const std::string brokenLevel = ToolReadFile(Path("broken.ozl"));

    const struct
    {
        const char* what;
        const char* file; // laid loose into the game folder
        std::string text;
        std::vector<std::string> messages;
    } cases[] = {
        {"a misspelt message label", "cog/door.cog", SCRIPT_CASES[0].text, {SCRIPT_CASES[0].message}},
        {"an unknown verb", "cog/door.cog", SCRIPT_CASES[1].text, {SCRIPT_CASES[1].message}},
        {"an undeclared variable", "cog/door.cog", SCRIPT_CASES[2].text, {SCRIPT_CASES[2].message}},
        {"a parse error", "cog/door.cog", SCRIPT_CASES[3].text,
         {SCRIPT_CASES[3].message, "PARSER syntax error: line 2."}},
        {"an AI class's unknown key and instinct", "misc/ai/sentry.ai",
         "sightdistance=15 heardist=8\nlisten 0.5 0.5\nlookfortraget 500 6000\nfollow 3 six\n",
         {"sentry.ai(1): 'sightdistance=15' sets no key of a class", "sentry.ai(3): 'lookfortraget' is no instinct",
          "sentry.ai(4): instinct 'follow': parameter 1 'six' is no number"}},
        {"an episode whose SEQ count leaves its last line out", "episode.oz",
         "\"EPISODE_SAMPLE_TITLE\"\nTYPE 1\nSEQ 3\n10: 1 1 level sample.ozl 25 30 20 -1\n"
         "20: 1 2 cutscene 01-03a.smk 0 0 30 -1\n30: 1 2 level vaults.ozl 26 31 40 -1\n"
         "40: 1 3 cutscene 02-03a.smk 0 0 -1 -1\nend\n",
         {"episode.oz(3): SEQ 3 counts 3 of its 4 lines: it leaves out 40 (line 7)"}},
        {"a level's missing script, missing AI class, unknown template, frame count, unknown material and sealed room",
         "ozl/sample.ozl", brokenLevel,
         {"script 'missing.cog' does not open: the level runs without it",
          "material 'tile.mat' does not open (mat or 3do\\mat): what uses it draws as a checker",
          "template 'foe': AI class 'nosuch.ai' does not open: its actors take default.ai",
          "thing 'g1': no template 'ghoul': the thing is left out", "thing 's1': numframes=3 but 2 frame= keys",
          "sector 2 is sealed off"}},
        {"a translucent surface over a colormap without a translucency table", "misc/cmp/dflt.cmp", solidColormap,
         {"sample.ozl: surface", "is translucent but its colormap 'dflt.cmp' has no translucency table"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path file = game / c.file;
        fs::create_directories(file.parent_path());
        {
            std::ofstream out(file, std::ios::binary);
            out << c.text;
        }
        const ToolRun run = RunTool(scratch, {"game", "check", game.string(), "sample"});
        fs::remove(file);
        EXPECT_EQ(run.exitCode, 1);
        for (const std::string& message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
    }
    // The broken level's findings carry the world file's lines.
    const ToolRun level = [&] {
        std::ofstream(game / "ozl" / "sample.ozl", std::ios::binary) << brokenLevel;
        const ToolRun run = RunTool(scratch, {"game", "check", game.string(), "sample"});
        fs::remove(game / "ozl" / "sample.ozl");
        return run;
    }();
    EXPECT_NE(level.err.find("oztool: sample.ozl("), std::string::npos) << level.err;
}

TEST_F(AuthorCheckTest, LevelMakeNamesAMaterialTheMaterialFoldersLackWithItsLineAndFails)
{
    const std::string sectors = "colormap dflt.cmp\n"
                                "sector a 0 0 0 4 4 3 floor=tiles.mat walls=bricks.mat ceiling=plaster.mat\n"
                                "sector b 4 0 0 8 4 3 floor=tiles.mat walls=bricks.mat ceiling=plaster.mat\n";
    const struct
    {
        const char* what;
        std::string line; // the level's fourth line
        const char* message;
    } cases[] = {
        {"a sector's floor", "sector c 8 0 0 12 4 3 floor=tile.mat walls=bricks.mat", "(4): unknown material 'tile.mat'"},
        {"a sector's walls", "sector c 8 0 0 12 4 3 walls=brick.mat", "(4): unknown material 'brick.mat'"},
        {"a join's material", "join a b material=glas.mat translucent", "(4): unknown material 'glas.mat'"},
        {"a panel's material", "panel sw a west 1 2 1 2 material=swich.mat", "(4): unknown material 'swich.mat'"},
        {"the materials list", "materials dflt.mat sky2.mat", "(4): unknown material 'sky2.mat'"},
    };
    // The sample's sources and the materials the recipe builds from them are both material folders.
    const fs::path built = scratch / "built";
    fs::create_directories(built);
    ASSERT_EQ(RunTool(scratch, {"mat", "make", std::string(OZ_SAMPLE_DIR) + "/mat/tiles.txt", (built / "TILES.MAT").string()}).exitCode, 0);
    for (const std::string& folder : {std::string(OZ_SAMPLE_DIR) + "/mat", built.string()})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + " against " + folder);
            const std::string level = Put("level.txt", sectors + c.line + "\n");
            const std::string out = Path("level.ozl");
            // Without a material folder the tool cannot know: the level is made as before.
            const ToolRun unchecked = RunTool(scratch, {"level", "make", level, out});
            EXPECT_EQ(unchecked.exitCode, 0) << unchecked.err;
            fs::remove(out);
            const bool sources = folder != built.string();
            const ToolRun run = RunTool(scratch, {"level", "make", level, out, "--materials", folder});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find(std::string("level.txt") + c.message), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(out));
            // The built folder holds only the tiles: the bricks are named too.
            if (!sources)
            {
                EXPECT_NE(run.err.find("unknown material 'bricks.mat'"), std::string::npos) << run.err;
            }
        }
    // Every material there: the level is made, and a material named twice is told once.
    const ToolRun good = RunTool(scratch, {"level", "make", Put("level.txt", sectors), Path("level.ozl"), "--materials",
                                           std::string(OZ_SAMPLE_DIR) + "/mat"});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.err, "");
    const ToolRun once = RunTool(scratch, {"level", "make", Put("level.txt", sectors), Path("level.ozl"), "--materials",
                                           built.string()});
    EXPECT_EQ(once.exitCode, 1);
    EXPECT_EQ(once.err.find("'bricks.mat'"), once.err.rfind("'bricks.mat'")) << once.err;
    // A folder that is not there is an error, not a check passed.
    const ToolRun none = RunTool(scratch, {"level", "make", Put("level.txt", sectors), Path("level.ozl"), "--materials",
                                           (scratch / "nosuch").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("cannot read the material folder"), std::string::npos) << none.err;
}

TEST_F(AuthorCheckTest, GameBuildIntoAnEarlierGameFolderLeavesOnlyWhatTheRecipeMakes)
{
    const fs::path game = scratch / "game";
    ASSERT_TRUE(sampleGame::CopyTo(game.string()));
    // An archive and a loose file an earlier recipe made.
    std::ofstream(game / "resource" / "old.gob") << "GOB ";
    std::ofstream(game / "leftover.txt") << "x";
    const ToolRun build = RunTool(scratch, {"game", "build", OZ_SAMPLE_DIR, game.string()});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_FALSE(fs::exists(game / "resource" / "old.gob"));
    EXPECT_FALSE(fs::exists(game / "leftover.txt"));
    EXPECT_TRUE(fs::exists(game / "resource" / "sample.gob"));

    // A folder of other files is no game folder: the build leaves it alone.
    const fs::path other = scratch / "other";
    fs::create_directories(other);
    std::ofstream(other / "notes.txt") << "mine";
    const ToolRun refused = RunTool(scratch, {"game", "build", OZ_SAMPLE_DIR, other.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("holds files but is no game folder"), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::exists(other / "notes.txt"));
}
} // namespace
