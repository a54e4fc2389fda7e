// The video player's frame step on a display without a window: the end comes without decoding the
// last frame, a paused step does nothing, a palette frame shows with its palette in one piece, a
// damaged frame ends the video, and the picture never leaves its target or the screen.

#include "stdSmack.h"

#include "stdDisplay.h"
#include "stdVideo.h"

#include "platSurface.h"
#include "platTest.h"

#include "support/testFolder.h"
#include "support/testHost.h"
#include "videoKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace videoKit;

constexpr int W = 64, H = 32;
constexpr tRect TARGET = {100, 50, W, H};

class Player : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;
    const tDisplayDeviceCriteria device = {1, 1, 0, 1, 1};
    tVideoMode mode{};

    void SetUp() override
    {
        host.table.getTimeMs = platTest_TimeMs;
        platTest_UseVirtualClock(1, 1000);
        ASSERT_EQ(stdDisplay_Startup(), 1);
        stdSmack_Startup();
        mode.aspect = 1.0f;
        mode.format.width = 640;
        mode.format.height = 480;
        mode.format.colorFormat.bitsPerPixel = 8;
    }
    void TearDown() override
    {
        stdSmack_Close();
        stdSmack_Shutdown();
        stdDisplay_CloseAll();
        platTest_UseVirtualClock(0, 0);
    }

    std::string Write(const std::vector<uint8_t>& bytes, const char* name = "clip.smk")
    {
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
        return folder.Path(name);
    }
    int Open(const std::string& path, const tRect& target = TARGET, int playMode = STDSMACK_MODE_FULLSCREEN)
    {
        return stdSmack_Open(path.c_str(), playMode, &device, &mode, &target);
    }
    static uint8_t Screen(int x, int y)
    {
        tVBuffer* front = &stdDisplay_frontBuffer;
        stdDisplay_VBufferLock(front);
        const uint8_t v = front->pixels[static_cast<size_t>(y) * front->format.bytesPerRow + x];
        stdDisplay_VBufferUnlock(front);
        return v;
    }
    // Whether the target shows the picture (width W, placed at TARGET).
    static bool Shows(const std::vector<uint8_t>& picture)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (Screen(TARGET.x + x, TARGET.y + y) != picture[static_cast<size_t>(y) * W + x]) return false;
        return true;
    }
    // Frame steps until one is due (the clock a period on each time).
    static int Step(uint32_t periodMs = 50)
    {
        const int result = stdSmack_NextFrame();
        platTest_AdvanceClock(periodMs);
        return result;
    }
};

TEST_F(Player, TheVideoEndsAtTheStepOfItsLastFrameWhichIsNeverDecoded)
{
    struct Case
    {
        int frames;
    };
    for (const Case c : {Case{1}, Case{2}, Case{4}})
    {
        SCOPED_TRACE(c.frames);
        std::vector<Frame> frames;
        for (int i = 0; i < c.frames; ++i)
            frames.push_back({Solid(W, H, static_cast<uint8_t>(10 + i)), i == 0 ? Grey(0) : std::vector<uint8_t>{}});
        ASSERT_EQ(Open(Write(Encode(Info(W, H, c.frames), frames))), 1);
        for (int i = 0; i + 1 < c.frames; ++i)
        {
            ASSERT_EQ(Step(), 0);
            EXPECT_TRUE(Shows(frames[i].picture));
        }
        EXPECT_EQ(Step(), 1);
        EXPECT_EQ(Screen(TARGET.x, TARGET.y), c.frames == 1 ? 0 : 10 + c.frames - 2) << "the last frame is not shown";
        EXPECT_EQ(stdSmack_Close(), 1);
    }
}

TEST_F(Player, APausedStepDoesNothingAndResumingShowsTheNextDueFrame)
{
    const std::vector<Frame> frames = {{Solid(W, H, 1), Grey(0)}, {Solid(W, H, 2)}, {Solid(W, H, 3)}, {Solid(W, H, 4)}};
    ASSERT_EQ(Open(Write(Encode(Info(W, H, 4), frames))), 1);
    ASSERT_EQ(Step(), 0);
    stdSmack_Pause(1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Step(1000), 1) << "a paused video reports no progress";
    EXPECT_TRUE(Shows(frames[0].picture));
    EXPECT_EQ(stdSmack_GetVideo()->currentFrame, 1u);
    stdSmack_Pause(0);
    EXPECT_EQ(stdSmack_NextFrame(), 0);
    EXPECT_TRUE(Shows(frames[1].picture));
    // The long pause does not make the frames after it race: the next one waits its period.
    EXPECT_EQ(stdSmack_NextFrame(), 0);
    EXPECT_TRUE(Shows(frames[1].picture));
    platTest_AdvanceClock(50);
    EXPECT_EQ(stdSmack_NextFrame(), 0);
    EXPECT_TRUE(Shows(frames[2].picture));
}

TEST_F(Player, APaletteFrameShowsWithItsPaletteInOnePieceAndLeavesTheRestOfTheScreen)
{
    const std::vector<Frame> frames = {{Solid(W, H, 1), Grey(0), 0x80000002u}, {Ramp(W, H, 0), Grey(9), 3},
                                       {Ramp(W, H, 5)}, {Ramp(W, H, 5)}};
    ASSERT_EQ(Open(Write(Encode(Info(W, H, 4), frames))), 1);
    EXPECT_EQ(stdSmack_subtitle, 0u);
    // Something of the caller's beside and below the picture.
    const tRect beside = {0, 60, 100, 10}, below = {TARGET.x, TARGET.y + H, W, 8};
    stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 99, &beside);
    stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 98, &below);
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(stdSmack_subtitle, 0x80000002u);
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(stdSmack_subtitle, 3u);
    EXPECT_TRUE(Shows(frames[1].picture));
    EXPECT_EQ(0, std::memcmp(platSurface_GetPalette(), Grey(9).data(), 768));
    EXPECT_EQ(Screen(50, 65), 99);
    EXPECT_EQ(Screen(TARGET.x + 3, TARGET.y + H + 2), 98);
    // A frame without a palette goes straight to the screen under the palette that is there.
    ASSERT_EQ(Step(), 0);
    EXPECT_TRUE(Shows(frames[2].picture));
    EXPECT_EQ(0, std::memcmp(platSurface_GetPalette(), Grey(9).data(), 768));
}

TEST_F(Player, ADamagedFrameEndsTheVideo)
{
    // A run reaching past the picture.
    ASSERT_EQ(Open(Write(OneFrameFile(Info(W, H, 2), {.flags = STDVIDEO_FRAME_PALETTE, .palette = Grey(0),
                                                      .picture = {0x80 | 63, 0xFF, 0x7F, 1}}))),
              1);
    EXPECT_EQ(Step(), 1);
}

TEST_F(Player, APictureReachingPastTheScreenIsCutToIt)
{
    const std::vector<Frame> frames = {{Ramp(W, H, 0), Grey(0)}, {Ramp(W, H, 1)}, {Ramp(W, H, 1)}};
    const std::string path = Write(Encode(Info(W, H, 3), frames));
    ASSERT_EQ(Open(path, {600, 460, W, H}), 1);
    ASSERT_EQ(Step(), 0); // through the frame buffer
    EXPECT_EQ(Screen(639, 479), static_cast<uint8_t>(39 + 3 * 19));
    ASSERT_EQ(Step(), 0); // straight to the screen
    EXPECT_EQ(Screen(639, 479), static_cast<uint8_t>(39 + 3 * 19 + 1));
    EXPECT_EQ(Screen(600, 460), 1);
    stdSmack_Close();
    // A target smaller than the video shows the video's corner and nothing beyond the target.
    ASSERT_EQ(Open(path, {10, 10, 20, 8}), 1);
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(Screen(29, 17), static_cast<uint8_t>(19 + 3 * 7));
    EXPECT_EQ(Screen(30, 17), 0);
    EXPECT_EQ(Screen(29, 18), 0);
}

TEST_F(Player, WhatCannotPlayIsRefused)
{
    const std::string path = Write(Encode(Info(W, H, 2), {{Solid(W, H, 1), Grey(0)}, {Solid(W, H, 1)}}));
    EXPECT_EQ(stdSmack_Close(), 1) << "nothing open";
    EXPECT_EQ(Open(path, TARGET, 2), 0) << "only full-screen video";
    EXPECT_EQ(Open(path, {640, 0, 10, 10}), 0) << "off the screen";
    EXPECT_EQ(Open(path, {0, 0, 0, 10}), 0) << "empty";
    EXPECT_EQ(Open(folder.Path("missing.smk")), 0);
    EXPECT_EQ(stdSmack_NextFrame(), 1) << "none open";
    ASSERT_EQ(Open(path), 1);
    EXPECT_EQ(Open(path), 0) << "one at a time";
    EXPECT_EQ(stdSmack_IsOpen(), 1);
}
} // namespace
