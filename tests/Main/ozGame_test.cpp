// The play display, headless: view sizes and rectangles, gamma levels, the frame order and
// screenshots into the user folder.

#include "ozGame.h"

#include "ozGameState.h"
#include "ozCommandLine.h"
#include "ozMain.h"

#include "gameTest.h"
#include "support/hardwareKit.h"
#include "support/record3D.h"
#include "support/scopedEnv.h"
#include "support/testHost.h"

#include "std3D.h"
#include "stdBmp.h"
#include "stdDisplay.h"
#include "stdPcx.h"
#include "stdBitmap.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include "platGL.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
        ozCommandLine_options = tOzCommandLine{};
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
    ozCommandLine_options.frameRate = 1;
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
    // From 998, with 998 taken, the search still looks at 999, the last number there is.
    game.Write("data/orielzenith/OSHOT998.PCX", "taken");
    std::filesystem::remove(folder + "OSHOT999.PCX");
    ozGame_SetScreenshotNumber(998);
    ozGame_Screenshot();
    EXPECT_EQ(std::string(ozGame_LastScreenshot()), folder + "OSHOT999.PCX");
    EXPECT_EQ(game.Read("data/orielzenith/OSHOT998.PCX"), "taken");
}
} // namespace

namespace
{
// The display settings ask for the 3-D device: over a device that opens the play display draws
// through it; over one that cannot be opened it says so and draws in software.
TEST_F(PlayDisplay, TheSettingsChooseTheHardwarePathAndFallBackToSoftware)
{
    const int mode16 = ModeIndex(640, 480, 16);
    ASSERT_GE(mode16, 0);
    ozDisplaySettings.modeIndex = mode16;
    ozDisplaySettings.b3DAccel = 1;
    record3D::record.Clear();
    record3D::record.device = record3D::DefaultDevice();
    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);

    ASSERT_EQ(ozGame_Open(palette), 1);
    EXPECT_EQ(ozGame_IsHardware(), 1);
    EXPECT_EQ(tsRender_GetDisplayKind(), 1);
    EXPECT_NE(tsRender_GetFlags() & 0x100, 0u); // the depth buffer is cleared every frame
    EXPECT_EQ(ozGame_GetCanvas()->depthBuffer, nullptr); // the device keeps its own
    ozGame_DrawFrame();
    EXPECT_EQ(frameCalls.find("world") != std::string::npos, true);
    ozGame_Close();
    EXPECT_EQ(std3D_deviceOpen, 0);

    TestHost::Clear();
    record3D::record.failOpen = true;
    ASSERT_EQ(ozGame_Open(palette), 1);
    EXPECT_EQ(ozGame_IsHardware(), 0);
    EXPECT_EQ(tsRender_GetDisplayKind(), 0);
    EXPECT_NE(ozGame_GetCanvas()->depthBuffer, nullptr);
    EXPECT_NE(TestHost::warnings.find("drawing in software"), std::string::npos) << TestHost::warnings;
    ozGame_Close();
    // The display opens again after every menu: the notice is given once, the setting stays.
    TestHost::Clear();
    ASSERT_EQ(ozGame_Open(palette), 1);
    EXPECT_EQ(ozGame_IsHardware(), 0);
    EXPECT_EQ(ozDisplaySettings.b3DAccel, 1);
    EXPECT_EQ(TestHost::warnings.find("drawing in software"), std::string::npos) << TestHost::warnings;
    ozGame_Close();
    std3D_SetDriver(previous);
}
} // namespace

namespace
{
hardwareKit::Frames* device = nullptr;

// A textured quad in the middle of the view, through the device: the world as the hardware path draws it.
void DrawQuad()
{
    hardwareKit::Frames& f = *device;
    tsCamera_SetCurrent(&f.camera);
    tsColormap_display = nullptr;
    tsColormap_SetCurrent(&f.colormap);
    tsRender_SetSpanBufferMode(0);
    tsRender_SetDepthMode(TS_DEPTH_TEST);
    const float w = static_cast<float>(f.width), h = static_cast<float>(f.height);
    const float corners[4][2] = {{0.3f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.7f}, {0.3f, 0.7f}};
    const float u[4] = {0, 128, 128, 0}, v[4] = {0, 0, 128, 128};
    tsPolygon* p = tsCache_AllocPolygon();
    for (int i = 0; i < 4; ++i)
    {
        p->vertices[i] = {corners[i][0] * w, corners[i][1] * h, 3.0f};
        p->texVertices[i] = {u[i], v[i]};
        p->intensities[i] = 1.0f;
    }
    p->material = &f.material;
    p->celIndex = -1;
    p->geometryMode = TS_GEOMETRY_TEXTURE;
    p->lightingMode = TS_LIGHTING_FULL;
    p->textureMode = TS_TEXTURE_PERSPECTIVE;
    p->reversed = 1;
    tsCache_SubmitPolygon(0, 4, TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES | TSCACHE_POOL_INTENSITIES);
    tsCache_Flush();
}

// Through the 3-D device the screenshot is a 24-bit bitmap file of the picture shown: the device's
// picture as the display's 16-bit pixels hold it.
TEST_F(PlayDisplay, AHardwareScreenshotIsABitmapOfWhatTheDeviceShows)
{
    constexpr int W = 640, H = 480;
    // Hues unlike one another in each channel, so that the file's channel order shows.
    std::vector<uint8_t> hues(768);
    for (int i = 1; i < 256; ++i)
    {
        hues[i * 3] = static_cast<uint8_t>(i);
        hues[i * 3 + 1] = static_cast<uint8_t>(i < 128 ? 2 * i : 2 * (255 - i));
        hues[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    }
    hardwareKit::Frames kit(W, H, hues.data());
    if (!kit.Ok()) GTEST_SKIP() << "no OpenGL device: " << platGL_Error();
    device = &kit;
    ozDisplaySettings.modeIndex = ModeIndex(W, H, 16);
    ASSERT_GE(ozDisplaySettings.modeIndex, 0);
    ozDisplaySettings.b3DAccel = 1;
    ozDisplaySettings.viewSize = OZGAME_FULL_VIEW;
    static const tOzFrameHooks hooks = {DrawQuad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ozGame_SetFrameHooks(&hooks);
    ASSERT_EQ(ozGame_Open(palette), 1);
    ASSERT_EQ(ozGame_IsHardware(), 1);
    ozGame_DrawFrame();
    std::vector<uint32_t> shown(static_cast<size_t>(W) * H);
    const tRect all{0, 0, W, H};
    ASSERT_EQ(std3D_ReadPixels(&all, shown.data()), 1);

    game.Write("data/orielzenith/OSHOT000.BMP", "taken");
    ozGame_SetScreenshotNumber(0);
    ozGame_Screenshot();
    const std::string folder = game.Path("data/orielzenith/");
    EXPECT_EQ(std::string(ozGame_LastScreenshot()), folder + "OSHOT001.BMP");
    EXPECT_EQ(ozGame_GetScreenshotNumber(), 2);
    EXPECT_FALSE(game.Exists("OSHOT001.BMP")); // never the game folder
    ozGame_Close();
    ozGame_SetFrameHooks(nullptr);

    tBitmap* shot = stdBmp_Load((folder + "OSHOT001.BMP").c_str(), 0, 0);
    ASSERT_NE(shot, nullptr);
    const tVBuffer* frame = shot->frames[0];
    ASSERT_EQ(frame->format.width, W);
    ASSERT_EQ(frame->format.height, H);
    ASSERT_EQ(frame->format.colorFormat.bitsPerPixel, 24);
    // Every pixel within what 16 bits keep of the device's; the quad in the middle, the clear colour
    // in the corner.
    int off = 0, lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const uint8_t* p = frame->pixels + y * frame->format.bytesPerRow + 3 * x;
            const uint32_t c = shown[static_cast<size_t>(y) * W + x];
            const int want[3] = {static_cast<int>(c & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c >> 16 & 255)};
            for (int k = 0; k < 3; ++k)
                off += std::abs(p[k] - want[k]) > 8;
            lit += (p[0] | p[1] | p[2]) != 0;
        }
    EXPECT_EQ(off, 0);
    int unequal = 0; // red and blue apart: a swap of the two would not pass above
    for (size_t i = 0; i < shown.size(); ++i)
        unequal += std::abs(static_cast<int>(shown[i] >> 16 & 255) - static_cast<int>(shown[i] & 255)) > 40;
    EXPECT_GT(unequal, W * H / 20);
    EXPECT_GT(lit, W * H / 10);
    const uint8_t* corner = frame->pixels;
    EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
    stdBitmap_Free(shot);
    device = nullptr;
}
} // namespace
