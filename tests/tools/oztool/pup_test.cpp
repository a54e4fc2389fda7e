// oztool pup dump, end to end: the sample figure's anim class read with its keyframes, a hand-written
// class whose keyframes are missing, and the refusals.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

class PupToolTest : public ToolTest
{
};

TEST_F(PupToolTest, TheSampleFigureClassReadsWithItsKeyframesInEveryMode)
{
    const fs::path sample = OZ_SAMPLE_DIR;
    fs::create_directories(scratch / "game" / "3do" / "key");
    for (const char* name : {"idle", "walk", "hit", "death", "death2", "fire"})
    {
        ToolRun make = RunTool(scratch, {"key", "make", (sample / "keys" / (std::string(name) + ".txt")).string(),
                                         Path(std::string("game/3do/key/") + name + ".key")});
        ASSERT_EQ(0, make.exitCode) << make.err;
    }
    ToolRun dump = RunTool(scratch, {"pup", "dump", "-path", Path("game"), (sample / "pup" / "figure.pup").string()});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_EQ("", dump.err);
    EXPECT_EQ(0u, dump.out.find("anim class: figure.pup\njoints: 0=0 1=1 7=1 8=1\nmode 0:\n")) << dump.out;
    for (const char* mode : {"mode 1:", "mode 2:", "mode 3:", "mode 4:", "mode 5:"})
        EXPECT_NE(std::string::npos, dump.out.find(mode)) << mode;
    // The armed modes walk on the walk keyframe, the swimming ones drift on the idle one.
    const size_t swim = dump.out.find("mode 3:");
    EXPECT_NE(std::string::npos, dump.out.find("  walk           walk.key         flags 0x1 priority 1 1\n"));
    EXPECT_NE(std::string::npos, dump.out.find("  walk           idle.key         flags 0x0 priority 1 1\n", swim));
    EXPECT_NE(std::string::npos, dump.out.find("  land           idle.key         flags 0x12 priority 2 3\n"));
    // A hit jerks the upper body; the deaths hold their last frame, the figure lying on the floor.
    EXPECT_NE(std::string::npos, dump.out.find("  hit            hit.key          flags 0xa priority 3 3\n")) << dump.out;
    EXPECT_NE(std::string::npos, dump.out.find("  death          death.key        flags 0x14 priority 4 4\n"));
    EXPECT_NE(std::string::npos, dump.out.find("  death2         death2.key       flags 0x14 priority 4 4\n"));
    EXPECT_EQ(std::string::npos, dump.out.find("none")); // every keyframe it names was found
}

TEST_F(PupToolTest, MissingKeyframesShowAsNoneAndBadArgumentsAreRefused)
{
    const std::string pup = Put("a.pup", "mode=2\nfire absent.key 8 1\njoints\n3=12\nend\n");
    ToolRun dump = RunTool(scratch, {"pup", "dump", pup});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_EQ("anim class: a.pup\njoints: 3=12\nmode 2:\n  fire           none             flags 0x8 priority 1 1\n",
              dump.out);

    ToolRun missing = RunTool(scratch, {"pup", "dump", Path("nothing.pup")});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.err.find("cannot open"));
    ToolRun usage = RunTool(scratch, {"pup", "make", pup});
    EXPECT_EQ(1, usage.exitCode);
    EXPECT_NE(std::string::npos, usage.err.find("usage: oztool pup"));
}
} // namespace
