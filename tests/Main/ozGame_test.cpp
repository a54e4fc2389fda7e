// The play display, headless: view sizes and rectangles, gamma levels, the frame order and
// screenshots into the user folder.

#include "ozGame.h"

#include "ozGameState.h"
#include "ozMain.h"

#include "gameTest.h"
#include "support/scopedEnv.h"
#include "support/testHost.h"

#include "stdDisplay.h"
#include "stdPcx.h"
#include "stdBitmap.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include "platTest.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int ModeIndex(int width, int height, int bits)
{
    for (int i = 0; i < stdDisplay_numModes; ++i)
    {
        const tVideoFormat& f = stdDisplay_modes[i].format;
        if (f.width == width && f.height == height && f.colorFormat.bitsPerPixel == bits) return i;
    }
    return -1;
}

std::string frameCalls;

class PlayDisplay : public ::testing::Test
{
protected:
    GameFolder game;
    ScopedEnv data{"XDG_DATA_HOME", game.Path("data").c_str()};
    TestHost host;
    uint8_t palette[768];

    void SetUp() override
    {
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>(i / 3);
        frameCalls.clear();
        ozMain_options = tOzCommandLine{};
        ozGame_SetDefaultSettings();
        tsRender_Startup(&host.table);
        ASSERT_EQ(ozGame_Startup(), 1);
        ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
        ozDisplaySettings.modeIndex = ModeIndex(640, 480, 8);
        ASSERT_GE(ozDisplaySettings.modeIndex, 0);
        static const tOzFrameHooks hooks = {
            [] {
                // The world draws into the view: mark its first pixel.
                tsCanvas* canvas = ozGame_GetCanvas();
                tVBuffer* buffer = canvas->colourBuffer;
                buffer->pixels[canvas->y1 * buffer->format.bytesPerRow + canvas->x1] = 77;
                frameCalls += "world ";
            },
            [] { frameCalls += "weapon "; },
            [] { frameCalls += "update "; },
            [] { frameCalls += "overlays "; },
            [](const char* text) { frameCalls += std::string("stats(") + text + ") "; },
            [] { frameCalls += "open "; },
            [] { frameCalls += "close "; },
        };
        ozGame_SetFrameHooks(&hooks);
        platTest_CaptureFrames(1);
    }
    void TearDown() override
    {
        if (ozGame_IsOpen()) ozGame_Close();
        ozGame_SetFrameHooks(nullptr);
        ozGame_Shutdown();
        stdDisplay_CloseAll();
        tsRender_Shutdown();
        platTest_CaptureFrames(0);
        platTest_UseVirtualClock(0, 0);
    }
};

TEST(ViewSizes, ScalesAndCentres)
{
    ozViewSize table[OZGAME_NUM_VIEW_SIZES];
    ozGame_BuildViewSizes(640, 480, table);
    const uint32_t widths[] = {160, 220, 280, 340, 400, 460, 520, 560, 600, 640, 640};
    const uint32_t heights[] = {120, 165, 210, 255, 300, 345, 390, 420, 450, 480, 480};
    for (int i = 0; i < OZGAME_NUM_VIEW_SIZES; ++i)
    {
        EXPECT_EQ(table[i].width, widths[i]) << i;
        EXPECT_EQ(table[i].height, heights[i]) << i;
        EXPECT_EQ(table[i].centreX, 320.0f) << i;
        EXPECT_FLOAT_EQ(table[i].centreY, i >= 6 ? 240.0f : 172.8f) << i;
    }
    // Rounded to the nearest: 0.34375 x 201 = 69.09, 0.4375 x 201 = 87.94.
    ozGame_BuildViewSizes(201, 201, table);
    EXPECT_EQ(table[1].width, 69u);
    EXPECT_EQ(table[2].width, 88u);
}

TEST_F(PlayDisplay, ViewRectanglesGrowAndShrink)
{
    ASSERT_EQ(ozGame_Open(palette), 1);
    EXPECT_EQ(frameCalls, "open ");
    tsCanvas* canvas = ozGame_GetCanvas();
    ASSERT_NE(canvas, nullptr);
    // View 5 on 640 x 480: 460 x 345 centred on (320, 172.8).
    EXPECT_EQ(canvas->x1, 90);
    EXPECT_EQ(canvas->y1, 0);
    EXPECT_EQ(canvas->x2, 549);
    EXPECT_EQ(canvas->y2, 344);
    EXPECT_EQ(canvas->flags, 3u);
    EXPECT_NE(canvas->depthBuffer, nullptr); // software: a depth buffer of the mode's size
    EXPECT_EQ(ozGame_IsHardware(), 0);

    for (int i = 0; i < 7; ++i)
        ozGame_GrowView();
    EXPECT_EQ(ozDisplaySettings.viewSize, 10); // stops at the full mode
    canvas = ozGame_GetCanvas();
    EXPECT_EQ(canvas->flags, 2u);
    EXPECT_EQ(canvas->x1, 0);
    EXPECT_EQ(canvas->x2, 639);
    EXPECT_EQ(canvas->y2, 479);
    for (int i = 0; i < 12; ++i)
        ozGame_ShrinkView();
    EXPECT_EQ(ozDisplaySettings.viewSize, 0);
    canvas = ozGame_GetCanvas();
    EXPECT_EQ(canvas->x1, 240); // 160 x 120 at (320, 172.8)
    EXPECT_EQ(canvas->y1, 112);
    EXPECT_EQ(canvas->x2, 399);
    EXPECT_EQ(canvas->y2, 231);
    ozGame_Close();
    EXPECT_EQ(ozGame_GetCanvas(), nullptr);
    EXPECT_EQ(stdDisplay_modeSet, 1); // the mode stays for the menus
}

TEST_F(PlayDisplay, GammaStepsThroughTenLevels)
{
    ozDisplaySettings.gammaLevel = 3;
    ASSERT_EQ(ozGame_Open(palette), 1);
    EXPECT_EQ(stdDisplay_GetGammaLevel(), 3);
    const int expected[] = {4, 5, 6, 7, 8, 9, 0, 1};
    for (int level : expected)
    {
        ozGame_CycleGamma();
        EXPECT_EQ(ozDisplaySettings.gammaLevel, level);
        EXPECT_EQ(stdDisplay_GetGammaLevel(), level);
    }
    // Level 1 uses the exponent 1.0: the same colours as no correction.
    const uint8_t* shown = stdDisplay_GetPalette();
    EXPECT_EQ(shown[3 * 100], 100);
    ozGame_CycleGamma();
    EXPECT_GT(stdDisplay_GetPalette()[3 * 100], 100); // 1/1.1 brightens
}

TEST_F(PlayDisplay, AFrameDrawsInOrderAndShowsTheStatistics)
{
    host.table.getTimeMs = platTest_TimeMs;
    platTest_UseVirtualClock(1, 5000);
    ozMain_options.frameRate = 1;
    ASSERT_EQ(ozGame_Open(palette), 1);
    frameCalls.clear();
    ozGame_DrawFrame();
    EXPECT_EQ(frameCalls, "update world weapon overlays ");
    tPlatTestFrame frame{};
    ASSERT_EQ(platTest_GetFrame(&frame), 1);
    EXPECT_EQ(frame.pixels[0 * 640 + 90], 77); // the view's first pixel
    EXPECT_EQ(frame.pixels[0 * 640 + 89], 0);
    // A line once more than a second has passed: at exactly 1000 ms not yet; at 1125 ms, ten frames.
    for (int i = 0; i < 8; ++i)
    {
        platTest_AdvanceClock(125);
        frameCalls.clear();
        ozGame_DrawFrame();
        EXPECT_EQ(frameCalls.find("stats"), std::string::npos) << i;
    }
    platTest_AdvanceClock(125);
    frameCalls.clear();
    ozGame_DrawFrame();
    EXPECT_EQ(frameCalls, "update world weapon stats(8.889) overlays ");
}

TEST_F(PlayDisplay, WireframeClearsTheViewEveryFrame)
{
    ASSERT_EQ(ozGame_Open(palette), 1);
    tVBuffer* draw = ozGame_GetDrawBuffer();
    for (int geometry : {4, 2})
    {
        ozDisplaySettings.geometryMode = geometry;
        draw->pixels[5] = 9; // outside the view: only a clear removes it
        ozGame_DrawFrame();
        tPlatTestFrame frame{};
        ASSERT_EQ(platTest_GetFrame(&frame), 1);
        EXPECT_EQ(frame.pixels[5], geometry <= 2 ? 0 : 9) << geometry;
    }
}

TEST_F(PlayDisplay, ScreenshotsGoToTheUserFolderWithTheNextFreeNumber)
{
    ASSERT_EQ(ozGame_Open(palette), 1);
    ozGame_DrawFrame();
    const std::string folder = game.Path("data/orielzenith/");
    for (const char* name : {"OSHOT000.PCX", "OSHOT001.PCX", "OSHOT002.PCX"})
        game.Write(std::string("data/orielzenith/") + name, "taken");
    ozGame_SetScreenshotNumber(0);
    ozGame_Screenshot();
    EXPECT_EQ(std::string(ozGame_LastScreenshot()), folder + "OSHOT003.PCX");
    EXPECT_EQ(ozGame_GetScreenshotNumber(), 4);
    EXPECT_FALSE(game.Exists("OSHOT003.PCX")); // never the game folder
    tBitmap* shot = stdPcx_Load(ozGame_LastScreenshot(), 0, 0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->frames[0]->format.width, 640);
    EXPECT_EQ(shot->frames[0]->pixels[90], 77);
    stdBitmap_Free(shot);
    ozGame_Screenshot();
    EXPECT_EQ(std::string(ozGame_LastScreenshot()), folder + "OSHOT004.PCX");
    // Past the last number the search ends on the last name tried.
    ozGame_SetScreenshotNumber(999);
    game.Write("data/orielzenith/OSHOT999.PCX", "taken");
    ozGame_Screenshot();
    EXPECT_EQ(std::string(ozGame_LastScreenshot()), folder + "OSHOT999.PCX");
    EXPECT_EQ(ozGame_GetScreenshotNumber(), 1000);
}
} // namespace
