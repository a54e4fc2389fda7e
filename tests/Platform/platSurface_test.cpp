#include "platSurface.h"

#include "platEvents.h"
#include "platGL.h"
#include "platInput.h"
#include "platTest.h"
#include "platWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class Surface : public ::testing::Test
{
protected:
    void SetUp() override { platTest_CaptureFrames(1); }
    void TearDown() override
    {
        platSurface_Close();
        platTest_CaptureFrames(0);
    }

    static tPlatTestFrame Frame()
    {
        tPlatTestFrame f{};
        EXPECT_EQ(platTest_GetFrame(&f), 1);
        return f;
    }
};

TEST_F(Surface, EightBitPicturesGoThroughThePalette)
{
    ASSERT_EQ(platSurface_Open(nullptr, 3, 2, 8, 0, 0, 0), 1);
    uint8_t palette[768] = {};
    const uint8_t entries[] = {10, 20, 30, 255, 0, 128};
    std::memcpy(palette + 5 * 3, entries, 6);
    platSurface_SetPalette(palette, 0, 256);
    // Rows 4 bytes apart: the picture is narrower than the memory's rows.
    const uint8_t pixels[] = {5, 6, 0, 99, 6, 5, 5, 99};
    platSurface_SetVisible(pixels, 4);
    ASSERT_EQ(platSurface_Present(), 1);

    const tPlatTestFrame f = Frame();
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.bitsPerPixel, 8);
    const uint8_t packed[] = {5, 6, 0, 6, 5, 5};
    EXPECT_EQ(std::memcmp(f.pixels, packed, 6), 0);
    EXPECT_EQ(std::memcmp(f.palette, palette, 768), 0);
    const uint32_t rgb[] = {0xFF0A141E, 0xFFFF0080, 0xFF000000, 0xFFFF0080, 0xFF0A141E, 0xFF0A141E};
    EXPECT_EQ(std::memcmp(f.rgb, rgb, sizeof rgb), 0);

    // A palette change shows at the next flush, once; a range leaves the other entries alone.
    const int before = f.shown;
    const uint8_t white[3] = {255, 255, 255};
    platSurface_SetPalette(white, 0, 1);
    EXPECT_EQ(Frame().shown, before);
    platSurface_Flush();
    platSurface_Flush();
    const tPlatTestFrame g = Frame();
    EXPECT_EQ(g.shown, before + 1);
    EXPECT_EQ(g.rgb[2], 0xFFFFFFFFu);
    EXPECT_EQ(g.rgb[0], 0xFF0A141Eu);
    platSurface_SetPalette(white, 255, 2); // past the end: refused
    platSurface_Flush();
    EXPECT_EQ(Frame().shown, before + 1);

    // A frame that changes the palette and presents its picture presents once: on a display that
    // waits for its refresh, a fade must not take two refreshes a frame.
    const uint8_t grey[3] = {128, 128, 128};
    for (int frame = 1; frame <= 3; ++frame)
    {
        platSurface_SetPalette(grey, 6, 1);
        platSurface_Present();
        platSurface_Flush(); // the message pump that follows the frame
        EXPECT_EQ(Frame().shown, before + 1 + frame);
    }
    EXPECT_EQ(Frame().rgb[1], 0xFF808080u);
}

TEST_F(Surface, RgbPicturesExpandTheirChannels)
{
    struct Case
    {
        uint32_t red, green, blue;
        uint16_t pixel;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0xFFFFFFFF}, {0x7C00, 0x03E0, 0x001F, 0x7C00, 0xFFFF0000},
        {0x7C00, 0x03E0, 0x001F, 0x0010, 0xFF000084}, {0xF800, 0x07E0, 0x001F, 0x07E0, 0xFF00FF00},
        {0xF800, 0x07E0, 0x001F, 0x0020, 0xFF000400},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(platSurface_Open(nullptr, 1, 1, 16, c.red, c.green, c.blue), 1);
        platSurface_SetVisible(&c.pixel, 2);
        platSurface_Present();
        EXPECT_EQ(Frame().rgb[0], c.rgb) << std::hex << c.pixel;
    }
    const uint8_t bgr[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(platSurface_Open(nullptr, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF), 1);
    platSurface_SetVisible(bgr, 4);
    platSurface_Present();
    EXPECT_EQ(Frame().rgb[0], 0xFF332211u);
    EXPECT_EQ(platSurface_Open(nullptr, 1, 1, 12, 0xF00, 0xF0, 0xF), 0);
    EXPECT_EQ(platSurface_Open(nullptr, 0, 1, 8, 0, 0, 0), 0);
}

TEST_F(Surface, DrawingShowsAtTheNextFlush)
{
    ASSERT_EQ(platSurface_Open(nullptr, 2, 1, 8, 0, 0, 0), 1);
    uint8_t pixels[2] = {0, 0};
    platSurface_SetVisible(pixels, 2);
    platSurface_Flush();
    tPlatTestFrame f{};
    EXPECT_EQ(platTest_GetFrame(&f), 0); // nothing drawn, nothing shown

    pixels[1] = 7;
    platSurface_Invalidate();
    platSurface_Flush();
    platSurface_Flush();
    f = Frame();
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.pixels[1], 7);

    platSurface_SetVisible(nullptr, 0);
    platSurface_Present();
    EXPECT_EQ(Frame().rgb[1], 0xFF000000u); // no memory: black
}

TEST_F(Surface, ShowsInAWindowUnderTheOffscreenDriver)
{
    platTest_SetHeadless("offscreen");
    ASSERT_EQ(platWindow_Startup(), 1);
    tPlatWindow* w = platWindow_Create("surface", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 320, 240, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(platSurface_Open(w, 640, 480, 8, 0, 0, 0), 1);
    std::vector<uint8_t> pixels(640 * 480);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i % 640 / 3);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i % 3 == 0 ? i / 3 : 0);
    platSurface_SetPalette(palette, 0, 256);
    platSurface_SetVisible(pixels.data(), 640);
    ASSERT_EQ(platSurface_Present(), 1);
    const tPlatTestFrame f = Frame();
    EXPECT_EQ(f.rgb[639], 0xFF000000u | 213u << 16);
    platSurface_Erase(w);
    platSurface_Refresh(w);
    platWindow_Destroy(w); // the window takes the renderer with it; the surface stays open
    EXPECT_EQ(platSurface_IsOpen(), 1);
    EXPECT_EQ(platSurface_Present(), 1);
    platWindow_Shutdown();
}
TEST_F(Surface, APaintShowsTheLastPicture)
{
    platTest_SetHeadless("dummy");
    ASSERT_EQ(platWindow_Startup(), 1);
    tPlatWindow* w = platWindow_Create("paint", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 64, 48, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(platSurface_Open(w, 64, 48, 8, 0, 0, 0), 1);
    uint8_t palette[768] = {};
    palette[3] = 200, palette[4] = 10, palette[5] = 20;
    platSurface_SetPalette(palette, 0, 256);
    std::vector<uint8_t> pixels(64 * 48, 1);
    platSurface_SetVisible(pixels.data(), 64);
    ASSERT_EQ(platSurface_Present(), 1);
    uint32_t shown = 0;
    ASSERT_EQ(platTest_ReadWindowPixel(w, 10, 10, &shown), 1);
    EXPECT_EQ(shown, 0xFFC80A14u);

    // The window is exposed while nothing draws (another program has the focus): the paint taken
    // from the queue, with its erase, must leave the picture on show.
    const int frames = Frame().shown;
    platWindow_Invalidate(w);
    tPlatMessage m;
    while (platEvents_Peek(&m, PLATEVENTS_REMOVE))
        platEvents_Dispatch(&m);
    ASSERT_EQ(platTest_ReadWindowPixel(w, 10, 10, &shown), 1);
    EXPECT_EQ(shown, 0xFFC80A14u);
    platWindow_Send(w, PLATMSG_ERASEBKGND, 0, 0);
    platWindow_Send(w, PLATMSG_PAINT, 0, 0);
    ASSERT_EQ(platTest_ReadWindowPixel(w, 63, 47, &shown), 1);
    EXPECT_EQ(shown, 0xFFC80A14u);
    EXPECT_EQ(Frame().shown, frames); // shown again, not drawn again

    platWindow_Destroy(w);
    platWindow_Shutdown();
    platEvents_Clear();
}
// A picture smaller than its window is magnified into it: clicks come in the picture's own pixels,
// also after the window covered the screen and came back framed, and the mouse's relative motion
// comes as the device's counts, not scaled by the magnification.
TEST_F(Surface, AMagnifiedPictureTakesClicksInItsPixelsAndTheMouseCountsUnscaled)
{
    platTest_SetHeadless("dummy");
    ASSERT_EQ(platWindow_Startup(), 1);
    ASSERT_EQ(platInput_Startup(), 1);
    tPlatWindow* w = platWindow_Create("magnified", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 1280, 960, nullptr);
    ASSERT_NE(w, nullptr);
    platInput_AcquireMouse(1);
    auto clickAt = [w](int x, int y)
    {
        platEvents_Clear();
        const tPlatTestEvent click{PLATTEST_EVENT_MOUSE_BUTTON, w, 1, 1, x, y, nullptr, 0, 0};
        EXPECT_EQ(platTest_PushSystemEvent(&click), 1);
        tPlatMessage m;
        while (platEvents_Peek(&m, PLATEVENTS_REMOVE))
            if (m.kind == PLATMSG_LBUTTONDOWN) return std::pair<int, int>(m.lParam & 0xFFFF, m.lParam >> 16 & 0xFFFF);
        return std::pair<int, int>(-1, -1);
    };
    struct Case
    {
        const char* what;
        int windowWidth, windowHeight; // 0: covering the screen
        int x, y;                      // a click in the window
        int frameX, frameY;            // in the picture
        int dx, dy;                    // counts in, and out
    };
    const Case cases[] = {
        {"twice the picture's size", 1280, 960, 640, 480, 320, 240, 10, -4},
        {"the picture's size", 640, 480, 100, 300, 100, 300, 7, 3},
        {"covering the screen", 0, 0, 512, 384, 320, 240, 12, -5},
        {"framed again after covering", 640, 480, 518, 293, 518, 293, 9, 9},
    };
    for (const Case& c : cases)
    {
        platSurface_Close();
        ASSERT_EQ(platWindow_SetStyle(w, c.windowWidth ? PLATWINDOW_FRAMED : PLATWINDOW_POPUP, c.windowWidth,
                                      c.windowHeight),
                  1)
            << c.what;
        ASSERT_EQ(platSurface_Open(w, 640, 480, 8, 0, 0, 0), 1) << c.what;
        EXPECT_EQ(clickAt(c.x, c.y), std::make_pair(c.frameX, c.frameY)) << c.what;
        platEvents_Clear();
        int32_t dx = 0, dy = 0, wheel = 0;
        platInput_ReadMouseMotion(&dx, &dy, &wheel);
        const tPlatTestEvent move{PLATTEST_EVENT_MOUSE_MOTION, w, 0, 0, 5, 5, nullptr, c.dx, c.dy};
        ASSERT_EQ(platTest_PushSystemEvent(&move), 1);
        tPlatMessage m;
        while (platEvents_Peek(&m, PLATEVENTS_REMOVE))
        {
        }
        platInput_ReadMouseMotion(&dx, &dy, &wheel);
        EXPECT_EQ(dx, c.dx) << c.what;
        EXPECT_EQ(dy, c.dy) << c.what;
    }
    platInput_AcquireMouse(0);
    platSurface_Close();
    platWindow_Destroy(w);
    platInput_Shutdown();
    platWindow_Shutdown();
    platEvents_Clear();
}
} // namespace

// The window's picture and the 3-D device share the main thread. Whatever renderer SDL would choose
// for the window by itself (here with the tests' software hints taken away, as in the program), the
// device's context is made current, draws, and the window still shows its picture afterwards.
TEST_F(Surface, TheWindowLeavesTheThreadsOpenGLToThe3DDevice)
{
    platTest_SetHeadless("offscreen");
    platTest_UseProgramRenderer();
    ASSERT_EQ(platWindow_Startup(), 1);
    tPlatWindow* w = platWindow_Create("gl", PLATWINDOW_FRAMED | PLATWINDOW_VISIBLE, 64, 48, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(platSurface_Open(w, 64, 48, 32, 0xFF0000, 0xFF00, 0xFF), 1);
    std::vector<uint32_t> pixels(64 * 48, 0x00336699u);
    platSurface_SetVisible(pixels.data(), 64 * 4);
    ASSERT_EQ(platSurface_Present(), 1);
    for (int round = 0; round < 2; ++round) // again after a present, as every frame of play does
    {
        ASSERT_EQ(platGL_Open(16, 8), 1) << platGL_Error();
        ASSERT_EQ(platGL_ClearColour(0, 0, 16, 8, 0x00FF8000u), 1);
        uint32_t out[16 * 8] = {};
        ASSERT_EQ(platGL_ReadPixels(0, 0, 16, 8, out), 1);
        EXPECT_EQ(out[0], 0xFFFF8000u);
        platGL_Close();
        ASSERT_EQ(platSurface_Present(), 1);
        EXPECT_EQ(Frame().rgb[0], 0xFF336699u);
        // Drawn by SDL's software renderer into the window's own frame buffer, not through a GL
        // context of the window's that would hold the thread.
        uint32_t shown = 0;
        EXPECT_EQ(platTest_ReadWindowPixel(w, 10, 10, &shown), 1);
        EXPECT_EQ(shown, 0xFF336699u);
    }
    platSurface_Close();
    platWindow_Destroy(w);
    platWindow_Shutdown();
    platTest_SetHeadless("dummy");
}
