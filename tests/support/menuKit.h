#pragma once
// Menus driven headless: fonts and bitmaps whose every pixel is one known colour (so a captured frame
// tells which look an element was drawn in), and a game for the main-window module whose first tick
// runs the test's body (the screens under test) while every later tick, one per turn of the loops the
// body runs, takes the next scripted step: injected input or a check.

#include "stdBitmap.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdImage.h"
#include "stdMenu.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platTest.h"
#include "platWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

namespace menuKit
{
constexpr int GLYPH_WIDTH = 6;
constexpr int FONT_HEIGHT = 10;

// Set-1 scan codes of the keys the tests press.
constexpr int KEY_ESCAPE = 0x01, KEY_BACKSPACE = 0x0E, KEY_TAB = 0x0F, KEY_ENTER = 0x1C, KEY_LSHIFT = 0x2A,
              KEY_A = 0x1E, KEY_N = 0x31, KEY_O = 0x18, KEY_HOME = 0xC7, KEY_UP = 0xC8, KEY_PRIOR = 0xC9,
              KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD, KEY_END = 0xCF, KEY_DOWN = 0xD0, KEY_NEXT = 0xD1,
              KEY_DELETE = 0xD3;

// A font drawing every printable character (and Latin-1) as a solid block of one colour.
inline tFont* SolidFont(int color)
{
    tFont* font = stdFont_New(0, GLYPH_WIDTH, u'?', 0x21, 0xFF);
    for (int c = 0x21; c <= 0xFF; ++c)
        font->range.glyphs[c - 0x21] = {0, GLYPH_WIDTH};
    const tColorFormat format = stdImage_IndexedFormat();
    font->strip = stdImage_NewBitmap("FONTSTRIP", GLYPH_WIDTH, FONT_HEIGHT, &format, nullptr, 0, 0);
    font->strip->flags = STDBITMAP_FLAG_COLORKEY;
    stdDisplay_VBufferFill(font->strip->frames[0], color, nullptr);
    return font;
}

// A bitmap of frames, frame i filled with colors[i].
inline tBitmap* SolidBitmap(int width, int height, std::initializer_list<int> colors, int x = 0, int y = 0)
{
    const tColorFormat format = stdImage_IndexedFormat();
    tBitmap* bitmap = stdBitmap_New(static_cast<int>(colors.size()), nullptr, STDBITMAP_TYPE_INDEXED,
                                    STDBITMAP_FLAG_COLORKEY, &format);
    int i = 0;
    for (int color : colors)
    {
        tVideoFormat vf{};
        vf.width = width;
        vf.height = height;
        vf.colorFormat = format;
        tVBuffer* frame = stdDisplay_VBufferNew(&vf, 0, 0, nullptr);
        stdDisplay_VBufferFill(frame, color, nullptr);
        stdBitmap_SetFrame(bitmap, i++, frame);
    }
    bitmap->x = x;
    bitmap->y = y;
    return bitmap;
}

inline tVBuffer* SolidBuffer(int width, int height, int color)
{
    tVideoFormat vf{};
    vf.width = width;
    vf.height = height;
    vf.colorFormat = stdImage_IndexedFormat();
    tVBuffer* buffer = stdDisplay_VBufferNew(&vf, 0, 0, nullptr);
    stdDisplay_VBufferFill(buffer, color, nullptr);
    return buffer;
}

// The last picture shown: pixel, and the number of pixels of a colour inside a rectangle.
inline int Pixel(int x, int y)
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || x < 0 || y < 0 || x >= frame.width || y >= frame.height) return -1;
    return frame.pixels[y * frame.width + x];
}

inline int CountColor(const tRect& r, int color)
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame)) return -1;
    int n = 0;
    for (int y = r.y; y < r.y + r.height && y < frame.height; ++y)
        for (int x = r.x; x < r.x + r.width && x < frame.width; ++x)
            n += frame.pixels[y * frame.width + x] == color;
    return n;
}

inline tPlatWindow* Window()
{
    return stdWin95_GetWindow();
}

inline void Key(int code)
{
    platTest_InjectKey(Window(), code, 1);
    platTest_InjectKey(Window(), code, 0);
}

// A key that types a character: the key, then the text it makes.
inline void Type(int code, const char* text)
{
    platTest_InjectKey(Window(), code, 1);
    platTest_InjectText(Window(), text);
    platTest_InjectKey(Window(), code, 0);
}

inline void Text(const char* text)
{
    platTest_InjectText(Window(), text);
}

inline void Move(int x, int y)
{
    platTest_InjectMouseMove(Window(), x, y);
}

inline void Click(int x, int y)
{
    platTest_InjectMouseMove(Window(), x, y);
    platTest_InjectMouseButton(Window(), 1, 1, x, y);
    platTest_InjectMouseButton(Window(), 1, 0, x, y);
}

// The scripted run. The body runs in the first tick; each later tick takes one step. A script that
// runs out while a loop still waits ends every loop (a failure) instead of hanging.
struct Script
{
    static inline std::deque<std::function<void()>> steps;
    static inline std::function<void()> body;
    static inline std::function<int()> startup; // null: open the 640 x 480 menu display
    static inline std::function<void()> shutdown;
    static inline bool bodyRan;
    static inline int idleTicks;
    static inline uint8_t palette[768];

    static int OpenMenuDisplay()
    {
        tVideoMode wanted{};
        wanted.format.width = 640;
        wanted.format.height = 480;
        wanted.format.colorFormat.bitsPerPixel = 8;
        if (!stdDisplay_Startup() || !stdDisplay_OpenDevice(STDDISPLAY_DEVICE_WINDOWED)) return 0;
        stdWindow_SetWindowed(0, 640, 480);
        for (int i = 0; i < 256; ++i)
            palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(i);
        if (!stdDisplay_SetMode(stdDisplay_FindMode(&wanted, stdDisplay_modes, stdDisplay_numModes), palette, 0))
            return 0;
        stdMenu_SetSurfaces(&stdDisplay_backBuffer, &stdDisplay_frontBuffer, 0);
        return 1;
    }
    static int Startup(int, char**)
    {
        stdMenu_Startup();
        return startup ? startup() : OpenMenuDisplay();
    }
    static void Shutdown()
    {
        if (shutdown) shutdown();
        stdMenu_ClearSurfaces();
        stdMenu_Shutdown();
        stdDisplay_CloseAll();
        stdDisplay_Shutdown();
    }
    static void Tick()
    {
        if (!bodyRan)
        {
            bodyRan = true;
            platTest_CaptureFrames(1);
            if (body) body();
            platEvents_Post(Window(), PLATMSG_CLOSE, 0, 0);
            return;
        }
        if (!steps.empty())
        {
            idleTicks = 0;
            auto step = steps.front();
            steps.pop_front();
            step();
            return;
        }
        if (stdMenu_loopDepth && ++idleTicks > 50)
        {
            ADD_FAILURE() << "the script ran out while a menu loop was still waiting";
            stdMenu_abortLoops = 1;
        }
    }

    // The code the process ends with when the program quits from inside a menu loop (that ends the
    // process): after a failure of the test under way never the program's own code 0.
    static int ExitCode(int code)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!test || !test->result()->Failed()) return code;
        std::fprintf(stderr, "%s.%s failed, and the program it runs ended the process\n", test->test_suite_name(),
                     test->name());
        return 1;
    }

    // Runs the program's loop to the end; returns its exit code.
    static int Run()
    {
        static const tWindowGame game = {Startup, Shutdown, Tick};
        // Every run starts the video afresh and asks for the headless driver again.
        platTest_SetHeadless("dummy");
        bodyRan = false;
        idleTicks = 0;
        stdMenu_abortLoops = 0;
        stdWindow_SetGame(&game);
        platTest_SetExitHook(ExitCode);
        static char name[] = "menutest";
        static char* argv[] = {name, nullptr};
        const int code = stdWindow_Run(1, argv, "Menu test");
        platTest_SetExitHook(nullptr);
        stdWindow_SetGame(nullptr);
        stdMenu_abortLoops = 0;
        platTest_CaptureFrames(0);
        return code;
    }

    static void Reset()
    {
        steps.clear();
        body = nullptr;
        startup = nullptr;
        shutdown = nullptr;
    }
};
} // namespace menuKit
