/*
 * Fills 256-entry palettes of three bytes each, from a fixed recipe or from a text file, and uses
 * such a palette to turn 8-bit bitmaps into 16-bit ones. The conversion first works out one pixel
 * value for each palette entry, then replaces the bitmap's frames one by one through that table.
 * The bitmap's own format and colour key change only after the last frame, as the steps before
 * still depend on the 8-bit key.
 */
#include "toolPalette.h"

#include "stdBitmap.h"
#include "stdColor.h"
#include "stdDisplay.h"
#include "stdImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
uint8_t Channel(float v)
{
    // Rounds before it clamps, so 254.6 gives 255 and 255.7, rounded to 256, is held at 255
    // instead of wrapping to 0.
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

void Set(uint8_t* palette, int i, int r, int g, int b)
{
    palette[3 * i] = static_cast<uint8_t>(r);
    palette[3 * i + 1] = static_cast<uint8_t>(g);
    palette[3 * i + 2] = static_cast<uint8_t>(b);
}
} // namespace

void ozTool_BuiltinPalette(uint8_t* palette)
{
    std::memset(palette, 0, STDCOLOR_PALETTE_BYTES);
    // Steps of 17 spread the greys evenly up to full white: entry 1 is 17 and entry 15 is 255.
    for (int i = 1; i < 16; ++i)
        Set(palette, i, 17 * i, 17 * i, 17 * i);
    const int fixed[16][3] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
                              {0, 255, 255},   {255, 0, 255},   {255, 128, 0}, {128, 0, 255},
                              {128, 64, 0},    {0, 128, 64},    {64, 0, 128},  {192, 192, 255},
                              {255, 192, 192}, {192, 255, 192}, {96, 96, 128}, {128, 96, 96}};
    for (int i = 0; i < 16; ++i)
        Set(palette, 16 + i, fixed[i][0], fixed[i][1], fixed[i][2]);
    for (int ramp = 0; ramp < 14; ++ramp)
    {
        const float hue = 360.0f * static_cast<float>(ramp) / 14.0f;
        // Shades crowd towards the dark end and the paler ramps keep enough colour that a darkened
        // colour always finds a nearer shade of some hue than one of the greys.
        const float saturation = ramp % 2 ? 0.65f : 0.8f;
        for (int shade = 0; shade < 16; ++shade)
        {
            float r, g, b;
            // The power bends the ramp downwards: shade 7 gets 0.5^1.3, about 0.41 instead of 0.5,
            // while shade 15 stays at 1.
            const float value = std::pow(static_cast<float>(shade + 1) / 16.0f, 1.3f);
            stdColor_HsvToRgb(hue, saturation, value, &r, &g, &b);
            const int i = 32 + ramp * 16 + shade;
            palette[3 * i] = Channel(r);
            palette[3 * i + 1] = Channel(g);
            palette[3 * i + 2] = Channel(b);
        }
    }
    // Has to follow the ramps: ramp 13, shade 15 also lands on 32 + 208 + 15 = 255 and is replaced
    // here.
    Set(palette, 255, 255, 255, 255);
}

int ozTool_ReadPaletteText(const char* path, uint8_t* palette)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 0;
    }
    std::memset(palette, 0, STDCOLOR_PALETTE_BYTES);
    std::string line;
    int entry = 0, lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        int r, g, b;
        if (!(fields >> r))
        {
            // Blank and comment-only lines use up no entry, though they count towards the line
            // number in messages. Other text that does not start with a number falls through to
            // the error.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        }
        else if (fields >> g >> b)
        {
            std::string rest;
            // A fourth word makes the line invalid, and the entry check keeps a 257th colour from
            // being written past the palette's end.
            if (!(fields >> rest) && r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256 &&
                entry < 256)
            {
                Set(palette, entry++, r, g, b);
                continue;
            }
        }
        std::fprintf(stderr,
                     "oztool: %s(%d): expected \"red green blue\", each 0 to 255, at most 256 lines\n", path,
                     lineNumber);
        return 0;
    }
    return 1;
}

int ozTool_BitmapToRgb16(tBitmap* bitmap, const uint8_t* palette)
{
    if (!bitmap) return 0;
    if (bitmap->colorFormat.colorMode != STDCOLOR_INDEXED || bitmap->colorFormat.bitsPerPixel != 8)
    {
        std::fprintf(stderr, "oztool: only an 8-bit bitmap turns into 16 bits\n");
        return 0;
    }
    uint8_t builtin[STDCOLOR_PALETTE_BYTES];
    ozTool_BuiltinPalette(builtin);
    // The bitmap's own palette comes before the caller's, and the built-in one serves only when
    // both are null.
    const uint8_t* colours = bitmap->palette ? bitmap->palette : palette ? palette : builtin;
    tColorFormat format{};
    stdColor_FormatFromMasks(&format, 16, 0xF800, 0x07E0, 0x001F, 0);
    const bool keyed = (bitmap->flags & STDBITMAP_FLAG_COLORKEY) != 0;
    const int key = keyed ? (bitmap->colorKey & 255) : -1;
    uint16_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint16_t>(stdColor_PaletteToPixel(i, colours, &format));
    // Flipping the lowest blue bit always gives a different value: with a key pixel of 0x0000,
    // another black entry becomes 0x0001. The key's own entry is left alone, so the comparison
    // value holds through the loop.
    if (key >= 0)
        for (int i = 0; i < 256; ++i)
            if (i != key && table[i] == table[key]) table[i] ^= 1u;
    for (int32_t f = 0; f < bitmap->numFrames; ++f)
    {
        tVBuffer* old = bitmap->frames[f];
        if (!old) continue;
        tVideoFormat geometry = old->format;
        geometry.colorFormat = format;
        // The row sizes are worked out anew because a pixel now takes two bytes: a width of 5
        // gives 10 bytes and 5 pixels a row.
        geometry.bytesPerRow = geometry.width * 2;
        geometry.pixelsPerRow = geometry.width;
        geometry.size = geometry.bytesPerRow * geometry.height;
        tVBuffer* frame = stdDisplay_VBufferNew(&geometry, 0, 0, nullptr);
        if (!frame) return 0;
        for (int32_t y = 0; y < geometry.height; ++y)
        {
            const uint8_t* in = stdImage_Row(old, y);
            uint8_t* out = stdImage_Row(frame, y);
            for (int32_t x = 0; x < geometry.width; ++x)
            {
                // Low byte first: pixel 0xF800 is stored as 00 F8.
                out[2 * x] = static_cast<uint8_t>(table[in[x]]);
                out[2 * x + 1] = static_cast<uint8_t>(table[in[x]] >> 8);
            }
        }
        if (keyed) stdDisplay_VBufferSetColorKey(frame, table[key]);
        // The old frame can go only now, as its rows were the source of the copy above.
        stdDisplay_VBufferFree(old);
        bitmap->frames[f] = frame;
    }
    if (keyed) bitmap->colorKey = table[key];
    // From here the check at the top refuses the bitmap, so it cannot be converted twice.
    bitmap->colorFormat = format;
    return 1;
}
