// oztool video: a description becomes a video whose every frame the engine's library decodes, with a
// palette where each scene starts, the scene's subtitle word and sound on each frame and a closing
// frame; a damaged file and a bad description are refused with their reason.

#include "runTool.h"

#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ozToolVideo, ADescriptionMakesAVideoTheEngineDecodesFrameByFrame)
{
    TestFolder folder;
    folder.Write("clip.txt", "# two scenes\nsize 32 16\nfps 10\nsound 8000\n"
                             "scene 2 rings palette 0,0,0 255,0,0 subtitle 3 always tone 440\n"
                             "scene 1 still subtitle 4\n");
    const ToolRun make = RunTool(folder.Path(), {"video", "make", folder.Path("clip.txt"), folder.Path("clip.smk")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    const ToolRun info = RunTool(folder.Path(), {"video", "info", folder.Path("clip.smk")});
    ASSERT_EQ(0, info.exitCode) << info.err;
    for (const char* line : {"32 x 16, 4 frames, 100000 us a frame (0.400 s)\n", "sound: 8000 Hz, 1 channel, 16 bits\n",
                             "frame 0: ops ", ", palette, subtitle 3 always, sound 1600 bytes\n",
                             "frame 2: ops 32 bytes, palette, subtitle 4, sound 1600 bytes\n",
                             "frame 3: same 0 bytes, subtitle 4, sound 0 bytes\n"})
        EXPECT_NE(std::string::npos, info.out.find(line)) << line << "\n" << info.out;

    // A frame whose picture runs past the file's end is named.
    std::string bytes = folder.Read("clip.smk");
    folder.Write("cut.smk", bytes.substr(0, bytes.size() - 10));
    const ToolRun cut = RunTool(folder.Path(), {"video", "info", folder.Path("cut.smk")});
    EXPECT_EQ(1, cut.exitCode);
    EXPECT_NE(std::string::npos, cut.err.find("is no video the game can play")) << cut.err;

    folder.Write("bad.txt", "size 32 16\nscene 2 swirls\n");
    const ToolRun bad = RunTool(folder.Path(), {"video", "make", folder.Path("bad.txt"), folder.Path("bad.smk")});
    EXPECT_EQ(1, bad.exitCode);
    EXPECT_NE(std::string::npos, bad.err.find("bad.txt(2)")) << bad.err;
    folder.Write("big.txt", "size 641 10\n");
    EXPECT_EQ(1, RunTool(folder.Path(), {"video", "make", folder.Path("big.txt"), folder.Path("big.smk")}).exitCode);
}
} // namespace
