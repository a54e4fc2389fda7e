// oztool spr, end to end: sprite files made from descriptions and read back, refusals, and a world whose
// sprites, keyframes and anim classes oztool world check counts.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Gives these tests a suite name of their own. gtest builds a new fixture object for each test, so
// files left in scratch by one are not seen by the next.
class SprToolTest : public ToolTest
{
};

TEST_F(SprToolTest, MakeWritesWhatDumpReadsBack)
{
    const std::string desc = Put("puff.txt", "# a puff\nmaterial smoke.mat\ntype 2\nsize 1.5 0.75\nmodes 4 3 1\n"
                                             "light 0.25\noffset 0 -0.5 2\n");
    ToolRun make = RunTool(scratch, {"spr", "make", desc, Path("puff.spr")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    // The file stores sizes with six decimals, and dump shortens them again: 1.5 becomes 1.500000
    // and reads back as 1.5. The leading line break requires the sprite to start a line of its own
    // after earlier text, and the closing blank requires more fields after the modes.
    EXPECT_NE(std::string::npos, ToolReadFile(Path("puff.spr")).find("\nsmoke.mat 2 1.500000 0.750000 4 3 1 "));
    ToolRun dump = RunTool(scratch, {"spr", "dump", Path("puff.spr")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_EQ("material: smoke.mat\ntype: 2\nsize: 1.5 0.75\nmodes: 4 3 1\nlight: 0.25\noffset: 0 -0.5 2\n", dump.out);
}

TEST_F(SprToolTest, BadDescriptionsAndFilesAreRefused)
{
    // One rule is broken per description: no material, no size, a zero width, type 3, an unknown
    // word, a third size number, and a word where a number belongs.
    for (const char* bad : {"size 1 1\n", "material a.mat\n", "material a.mat\nsize 0 1\n",
                            "material a.mat\nsize 1 1\ntype 3\n", "material a.mat\nsize 1 1\ncolour 4\n",
                            "material a.mat\nsize 1 1 1\n", "material a.mat\nsize one 1\n"})
    {
        ToolRun make = RunTool(scratch, {"spr", "make", Put("bad.txt", bad), Path("bad.spr")});
        EXPECT_EQ(1, make.exitCode) << bad;
        // The opening bracket after the name asks for a position in the description, not just the
        // file's name.
        EXPECT_NE(std::string::npos, make.err.find("bad.txt(")) << bad << make.err;
        // A refused description must leave no output behind. The name is the same in each round,
        // so a file written by one case would also fail the ones after it.
        EXPECT_FALSE(fs::exists(Path("bad.spr"))) << bad;
    }
    // This line has ten fields, one fewer than a sprite needs: material, type, two sizes, three
    // modes, light and three offsets make eleven.
    ToolRun shortLine = RunTool(scratch, {"spr", "dump", Put("ten.spr", "a.mat 0 1 1 3 0 0 0 0 0\n")});
    EXPECT_EQ(1, shortLine.exitCode);
    EXPECT_NE(std::string::npos, shortLine.err.find("not a sprite file"));
    ToolRun missing = RunTool(scratch, {"spr", "dump", Path("none.spr")});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.err.find("cannot open"));
    // ten.spr exists by now, so the usage message answers the unknown word "show" and not a
    // missing file.
    ToolRun usage = RunTool(scratch, {"spr", "show", Path("ten.spr")});
    EXPECT_EQ(1, usage.exitCode);
    EXPECT_NE(std::string::npos, usage.err.find("usage: oztool spr"));
}

TEST_F(SprToolTest, WorldCheckCountsTheCachesASampleWorldLoads)
{
    const fs::path sample = OZ_SAMPLE_DIR;
    for (const char* folder : {"mat", "misc/spr", "misc/pup", "3do/key", "ozl"})
        fs::create_directories(scratch / folder);
    ASSERT_EQ(0, RunTool(scratch, {"mat", "make", (sample / "mat" / "glow.txt").string(), Path("mat/glow.mat")}).exitCode);
    ToolRun spr = RunTool(scratch, {"spr", "make", (sample / "spr" / "glow.txt").string(), Path("misc/spr/glow.spr")});
    ASSERT_EQ(0, spr.exitCode) << spr.err;
    // These are just two of the keyframes figure.pup names. The others stay absent, and the check
    // below must still exit with 0 and count the two that load.
    for (const char* name : {"idle", "walk"})
        ASSERT_EQ(0, RunTool(scratch, {"key", "make", (sample / "keys" / (std::string(name) + ".txt")).string(),
                                       Path(std::string("3do/key/") + name + ".key")})
                         .exitCode);
    fs::copy_file(sample / "pup" / "figure.pup", scratch / "misc" / "pup" / "figure.pup");
    const fs::path world = scratch / "ozl" / "lit.ozl";
    ASSERT_EQ(0, RunTool(scratch, {"world", "box", "--material", "glow.mat", world.string()}).exitCode);
    // The sections are appended to the world that "world box" wrote. The temporary stream closes
    // at the end of this statement, so the text is on disk before the tool opens the file.
    std::ofstream(world, std::ios::app) << "section: sprites\nworld sprites 2\n0: glow.spr\nend\n"
                                           "section: keyframes\nworld keyframes 4\n0: idle.key\nend\n"
                                           "section: animclass\nworld puppets 2\n0: figure.pup\nend\n";
    ToolRun run = RunTool(scratch, {"world", "check", "-path", scratch.string(), "lit.ozl"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    // The counts are of what was loaded, not of the sizes the sections declare: one sprite
    // although its section says 2, and two keyframes although that section says 4 and lists
    // idle.key alone. The second, walk.key, comes in through the anim class.
    EXPECT_NE(std::string::npos, run.out.find("materials: 1\nmodels: 0\nsprites: 1\nparticle clouds: 0\n"
                                              "keyframes: 2\nanim classes: 1\n"))
        << run.out;
}
} // namespace
