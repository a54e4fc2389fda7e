#pragma once
// A 640 x 480 8-bit play display opened headless, without the frame hooks a program run installs, its
// files (the overlays' fonts and bitmaps) read from a test's own folder: the fixture writes them, opens
// the display, calls the overlay module's entry points and reads what they drew in the draw buffer.

#include "support/testHost.h"

#include "ozGame.h"

#include "stdDisplay.h"
#include "stdFont.h"
#include "stdImage.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace playDisplayKit
{
inline std::string gameRoot;
inline stdFile_t (*hostOpen)(const char*, const char*);

// Names the game gives with backslashes, relative to its folder, are found in the test's folder.
inline stdFile_t GameOpen(const char* name, const char* mode)
{
    std::string path = name ? name : "";
    if (path.empty() || path[0] == '/') return hostOpen(name, mode);
    std::replace(path.begin(), path.end(), '\\', '/');
    return hostOpen((gameRoot + "/" + path).c_str(), mode);
}

// A font of one-pixel glyphs a pixel apart (two pixels a character, spaces too), 10 high: a text's
// characters land on known columns.
inline tFont* ThinFont(uint8_t colour)
{
    tFont* font = stdFont_New(1, 2, u'?', 0x21, 0x7E);
    for (int c = 0x21; c <= 0x7E; ++c)
        font->range.glyphs[c - 0x21] = {0, 1};
    const tColorFormat format = stdImage_IndexedFormat();
    font->strip = stdImage_NewBitmap("FONTSTRIP", 1, 10, &format, nullptr, 0, 0);
    font->strip->flags = STDBITMAP_FLAG_COLORKEY;
    stdDisplay_VBufferFill(font->strip->frames[0], colour, nullptr);
    return font;
}

inline void WriteThinFont(const std::string& path, uint8_t colour)
{
    tFont* font = ThinFont(colour);
    const int written = stdFont_Write(path.c_str(), font);
    stdFont_Free(font);
    ASSERT_EQ(written, 1) << path;
}

// Opens the display (640 x 480 at `bits` per pixel); the files under `root` must be written first.
inline void Open(TestHost& host, const std::string& root, const uint8_t* palette, int bits = 8)
{
    gameRoot = root;
    hostOpen = host.table.fileOpen;
    host.table.fileOpen = GameOpen;
    ozGame_SetDefaultSettings();
    tsRender_Startup(&host.table);
    ASSERT_EQ(ozGame_Startup(), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ozDisplaySettings.modeIndex = -1;
    for (int i = 0; i < stdDisplay_numModes; ++i)
    {
        const tVideoFormat& f = stdDisplay_modes[i].format;
        if (f.width == 640 && f.height == 480 && f.colorFormat.bitsPerPixel == bits) ozDisplaySettings.modeIndex = i;
    }
    ASSERT_GE(ozDisplaySettings.modeIndex, 0);
    static const tOzFrameHooks none{};
    ozGame_SetFrameHooks(&none);
    ASSERT_EQ(ozGame_Open(palette), 1);
}

inline void Close()
{
    if (ozGame_IsOpen()) ozGame_Close();
    ozGame_SetFrameHooks(nullptr);
    ozGame_Shutdown();
    stdDisplay_CloseAll();
    tsRender_Shutdown();
}
} // namespace playDisplayKit
