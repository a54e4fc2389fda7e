// oztool par: clouds made from descriptions, dumped through the loader with their materials from a
// game folder, the description's errors, and the sample episode's cloud.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Runs the oztool program on small text descriptions and checks its exit code, its output and the
// files it leaves. The path runs from a description through "par make" to a .par file, then
// through "par dump", which reads the cloud back and looks up its material in the game folder
// given with -path. The tests share the scratch folder of ToolTest, and a material has to be built
// there before a dump that is expected to succeed.
class ParToolTest : public ToolTest
{
protected:
    // A game folder with a three-cel material mat/sparks.mat.
    void Game()
    {
        Put("sparks.txt", "cel colour 1\ncel colour 2\ncel colour 3\n");
        fs::create_directories(scratch / "game" / "mat");
        const ToolRun run = RunTool(scratch, {"mat", "make", Path("sparks.txt"), Path("game/mat/sparks.mat")});
        // A fatal ASSERT needs a function that returns void, hence Game() has no result. It ends
        // Game() itself, not the test that called it.
        ASSERT_EQ(0, run.exitCode) << run.err;
    }
};

TEST_F(ParToolTest, ADescriptionMakesACloudTheLoaderReads)
{
    Game();
    // Eight points in the order of the lines: point 0 from "point", 1 to 4 from "ring 4", 5 to 7
    // from "sphere 3". Point 0 lies at sqrt(1 + 4 + 4) = 3 from the origin, farther than the ring
    // at 2, so it sets the radius checked below.
    Put("burst.txt", "# a test burst\nmaterial sparks.mat\nsize 0.5\nlighting 2\ninsert 0 0 0.25\n"
                     "point 1 2 2 1\nring 4 2 0..2\nsphere 3 1\n");
    ToolRun make = RunTool(scratch, {"par", "make", Path("burst.txt"), Path("burst.par")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    // The description holds just the material's name; the cel count in the dump comes from
    // game/mat/sparks.mat, found through -path.
    ToolRun dump = RunTool(scratch, {"par", "dump", "-path", Path("game"), Path("burst.par")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    const std::string& out = dump.out;
    EXPECT_NE(std::string::npos, out.find("points: 8\n")) << out;
    EXPECT_NE(std::string::npos, out.find("size: 0.5000\n"));
    EXPECT_NE(std::string::npos, out.find("lighting: 2\n"));
    EXPECT_NE(std::string::npos, out.find("material: sparks.mat (3 cels)\n"));
    EXPECT_NE(std::string::npos, out.find("insert offset: 0.0000 0.0000 0.2500\n"));
    // The farthest point is 3 away; half the square's diagonal is 0.3536.
    EXPECT_NE(std::string::npos, out.find("radius: 3.3536\n")) << out;
    EXPECT_NE(std::string::npos, out.find("point 0: 1.0000 2.0000 2.0000 cel 1\n"));
    // The ring starts on +x and hands out cels 0, 1, 2, 0; the sphere shows the current cel.
    EXPECT_NE(std::string::npos, out.find("point 1: 2.0000 0.0000 0.0000 cel 0\n"));
    // The match runs across the line break to pin this position to point 4, the ring's last: three
    // quarters round from +x is -y, and the fourth cel of 0..2 wraps back to 0.
    EXPECT_NE(std::string::npos, out.find("0.0000 -2.0000 0.0000 cel 0\npoint 5: ")) << out;
    EXPECT_NE(std::string::npos, out.find("point 7: ")) << out;
    EXPECT_NE(std::string::npos, out.find("cel -1\n"));
}

TEST_F(ParToolTest, BadDescriptionsAndCloudsAreRefused)
{
    Game();
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"material sparks.mat\nsize 1\nsmoke 3\n", "(3): unknown line 'smoke'"},
        {"material sparks.mat\nsize 0\n", "(2): malformed 'size' line"},
        {"material sparks.mat\nsize 1\npoint 1 2\n", "(3): malformed 'point' line"},
        {"material sparks.mat\nsize 1\npoint 1 2 3 2..1\n", "(3): malformed 'point' line"},
        {"material sparks.mat\nsize 1\npoint 1 2 3 4 5\n", "(3): unexpected '5'"},
        {"material sparks.mat\nsize 1\nsphere 200 1\nring 57 1\n", "(4): a cloud has at most 256 points"},
        {"size 1\npoint 0 0 0\n", "a cloud needs a material and a size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Put("bad.txt", c.text);
        const ToolRun run = RunTool(scratch, {"par", "make", Path("bad.txt"), Path("bad.par")});
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
        // The cases share one output name, so this also relies on no earlier case having left a
        // file.
        EXPECT_FALSE(fs::exists(Path("bad.par")));
    }

    // A cel the material does not have, and a material the game folder does not have.
    Put("many.txt", "material sparks.mat\nsize 1\npoint 0 0 0 3\n");
    // "par make" succeeds here because it is given no game folder to check against. Three cels are
    // numbered 0 to 2, so cel 3 is refused when the dump loads the cloud with its material.
    ASSERT_EQ(0, RunTool(scratch, {"par", "make", Path("many.txt"), Path("many.par")}).exitCode);
    ToolRun dump = RunTool(scratch, {"par", "dump", "-path", Path("game"), Path("many.par")});
    EXPECT_EQ(1, dump.exitCode);
    EXPECT_NE(std::string::npos, dump.err.find("many.par")) << dump.err;
    Put("other.txt", "material other.mat\nsize 1\npoint 0 0 0\n");
    ASSERT_EQ(0, RunTool(scratch, {"par", "make", Path("other.txt"), Path("other.par")}).exitCode);
    dump = RunTool(scratch, {"par", "dump", "-path", Path("game"), Path("other.par")});
    EXPECT_EQ(1, dump.exitCode);
    EXPECT_NE(std::string::npos, dump.err.find("material 'other.mat' not found")) << dump.err;

    // The shared command-line rule.
    ToolRun usage = RunTool(scratch, {"par", "dump"});
    EXPECT_EQ(1, usage.exitCode);
    EXPECT_NE(std::string::npos, usage.err.find("usage: oztool par make")) << usage.err;
    usage = RunTool(scratch, {"par", "dump", "-path"});
    EXPECT_NE(std::string::npos, usage.err.find("-path needs 1 value")) << usage.err;
    usage = RunTool(scratch, {"par", "make", "--fast", "a", "b"});
    EXPECT_NE(std::string::npos, usage.err.find("'--fast' is not an option of 'par'")) << usage.err;
    usage = RunTool(scratch, {"par", "make", "--help"});
    EXPECT_EQ(0, usage.exitCode);
    // Position 0 means that the requested help opens standard output, while the usage errors above
    // go to standard error.
    EXPECT_EQ(0u, usage.out.find("usage: oztool par make DESCRIPTION OUT.par\n"));
    EXPECT_EQ(1, RunTool(scratch, {"par", "dump", Path("nothing.par")}).exitCode);
}

TEST_F(ParToolTest, TheSampleCloudBuildsAndLoads)
{
    const fs::path sample = OZ_SAMPLE_DIR;
    fs::create_directories(scratch / "game" / "mat");
    // Built before the loop, since each dump below has to find its cloud's material in this game
    // folder.
    ToolRun mat = RunTool(scratch, {"mat", "make", (sample / "mat" / "spark.txt").string(), Path("game/mat/spark.mat")});
    ASSERT_EQ(0, mat.exitCode) << mat.err;
    for (const auto& entry : fs::directory_iterator(sample / "par"))
    {
        SCOPED_TRACE(entry.path().string());
        const std::string out = Path(entry.path().stem().string() + ".par");
        ToolRun make = RunTool(scratch, {"par", "make", entry.path().string(), out});
        ASSERT_EQ(0, make.exitCode) << make.err;
        ToolRun dump = RunTool(scratch, {"par", "dump", "-path", Path("game"), out});
        ASSERT_EQ(0, dump.exitCode) << dump.err;
        // A dump can exit with 0 and still have written to standard error, so silence is checked
        // separately.
        EXPECT_EQ("", dump.err);
    }
}
} // namespace
