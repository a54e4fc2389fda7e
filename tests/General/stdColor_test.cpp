/*
 * Checks colour code against values worked out by hand: formats built from channel masks, pixel
 * conversion, palette tables, gamma, closest colour, HSV and palette files. The formats are shared
 * constants, and a test that needs a faulty one changes its own copy. Pixels are compared as bytes
 * in memory, so byte order is tested along with the channel maths. Error messages are looked up in
 * TestHost::errors, which tests expecting them use after creating a TestHost.
 */
#include "stdColor.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Derives widths, shifts and losses from the masks alone. Leaving the alpha mask at 0 gives an RGB
// format; a nonzero one gives RGBA.
tColorFormat Format(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0)
{
    tColorFormat f;
    stdColor_FormatFromMasks(&f, bits, r, g, b, a);
    return f;
}

// These constants are built before main runs, so stdColor_FormatFromMasks has to work without a
// TestHost or any other set-up.
const tColorFormat RGB565 = Format(16, 0xF800, 0x07E0, 0x001F);
const tColorFormat RGB555 = Format(16, 0x7C00, 0x03E0, 0x001F);
const tColorFormat RGB444 = Format(16, 0x0F00, 0x00F0, 0x000F);
const tColorFormat ARGB4444 = Format(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const tColorFormat RGB888 = Format(24, 0xFF0000, 0x00FF00, 0x0000FF);
const tColorFormat XRGB8888 = Format(32, 0xFF0000, 0x00FF00, 0x0000FF);

TEST(stdColor, FormatsFromMasks)
{
    EXPECT_EQ(RGB565.colorMode, STDCOLOR_RGB);
    EXPECT_EQ(RGB565.redBits, 5);
    EXPECT_EQ(RGB565.greenBits, 6);
    EXPECT_EQ(RGB565.blueBits, 5);
    // The shift is the position of the mask's lowest set bit, 11 for 0xF800, and the loss is what
    // the channel lacks of 8 bits: 8 - 5 = 3.
    EXPECT_EQ(RGB565.redShift, 11);
    EXPECT_EQ(RGB565.greenShift, 5);
    EXPECT_EQ(RGB565.blueShift, 0);
    EXPECT_EQ(RGB565.redLoss, 3);
    EXPECT_EQ(RGB565.greenLoss, 2);
    EXPECT_EQ(RGB565.blueLoss, 3);
    EXPECT_EQ(ARGB4444.colorMode, STDCOLOR_RGBA);
    EXPECT_EQ(ARGB4444.alphaBits, 4);
    EXPECT_EQ(ARGB4444.alphaShift, 12);
    EXPECT_EQ(ARGB4444.alphaLoss, 4);
    EXPECT_EQ(XRGB8888.redLoss, 0);

    // Without colour masks the format is indexed, and its red fields stay at zero.
    const tColorFormat indexed = Format(8, 0, 0, 0);
    EXPECT_EQ(indexed.colorMode, STDCOLOR_INDEXED);
    EXPECT_EQ(indexed.bitsPerPixel, 8);
    EXPECT_EQ(indexed.redBits + indexed.redShift + indexed.redLoss, 0);

    // Loss by channel width: 8 -> 0, 6 -> 2, 5 -> 3, 4 -> 4, 1 -> 7, absent -> 0.
    const uint32_t maxima[] = {0xFF, 0x3F, 0x1F, 0x0F, 0x01, 0};
    const int losses[] = {0, 2, 3, 4, 7, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stdColor_ChannelLoss(maxima[i]), losses[i]) << maxima[i];

    EXPECT_TRUE(stdColor_FormatsEqual(&RGB565, &RGB565));
    EXPECT_FALSE(stdColor_FormatsEqual(&RGB565, &RGB555));
}

TEST(stdColor, ConvertsPixelsByteForByte)
{
    TestHost host;
    // The in and out fields hold pixels as they lie in memory, so the 16-bit pixel 0xF800 is
    // written 0x00, 0xF8.
    struct Case
    {
        const char* name;
        const tColorFormat* src;
        std::vector<uint8_t> in;
        const tColorFormat* dst;
        std::vector<uint8_t> out;
    };
    // For 8888->565 the input reads as 0x004080FF: red 0x40 becomes 8, green 0x80 becomes 32 and
    // blue 0xFF becomes 31. Packed, 8 << 11 | 32 << 5 | 31 is 0x441F, stored as 1F 44.
    const Case cases[] = {
        // 5-6-5 white to 5-5-5, and back: green gains a zero bit.
        {"565->555", &RGB565, {0xFF, 0xFF, 0x00, 0xF8}, &RGB555, {0xFF, 0x7F, 0x00, 0x7C}},
        {"555->565", &RGB555, {0xFF, 0x7F, 0xE0, 0x03}, &RGB565, {0xDF, 0xFF, 0xC0, 0x07}},
        // 5 bits to 4 drops the low bit: 0x7FFF -> 0x0FFF, 0x0421 (1,1,1) -> 0.
        {"555->444", &RGB555, {0xFF, 0x7F, 0x21, 0x04}, &RGB444, {0xFF, 0x0F, 0x00, 0x00}},
        // 5 bits to 8 pads with zero bits: 31 -> 248.
        {"555->888", &RGB555, {0xFF, 0x7F}, &RGB888, {0xF8, 0xF8, 0xF8}},
        // 24-bit pixels are read most significant byte first.
        {"888->8888", &RGB888, {0x12, 0x34, 0x56}, &XRGB8888, {0x56, 0x34, 0x12, 0x00}},
        {"8888->888", &XRGB8888, {0x56, 0x34, 0x12, 0xAB}, &RGB888, {0x12, 0x34, 0x56}},
        {"8888->565", &XRGB8888, {0xFF, 0x80, 0x40, 0x00}, &RGB565, {0x1F, 0x44}},
        // Alpha is not carried over.
        {"4444->565", &ARGB4444, {0x21, 0xF3}, &RGB565, {0x02, 0x31}},
    };
    for (const Case& c : cases)
    {
        // The pixel count follows from the input size: 4 bytes at 16 bits are 2 pixels, 3 bytes at
        // 24 bits are one.
        const int count = static_cast<int>(c.in.size()) / (c.src->bitsPerPixel / 8);
        // Filling with 0xEE exposes any byte the conversion skips, such as the unused top byte of
        // a 32-bit pixel, which must come out as 0.
        std::vector<uint8_t> out(c.out.size(), 0xEE);
        EXPECT_EQ(stdColor_ConvertPixels(out.data(), c.dst, c.in.data(), c.src, count), 1) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
    // The destination format comes first and the source format last, the same order as in
    // stdColor_ConvertPixels.
    EXPECT_EQ(stdColor_ConvertPixel(&RGB555, 0xFFFF, &RGB565), 0x7FFFu);
    EXPECT_EQ(stdColor_ConvertPixel(&RGB565, 0x7FFF, &RGB555), 0xFFDFu);
}

TEST(stdColor, RefusesUnsupportedDepths)
{
    TestHost host;
    tColorFormat odd = RGB555;
    odd.bitsPerPixel = 12;
    uint8_t in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    EXPECT_EQ(stdColor_ConvertPixels(out, &RGB565, in, &odd, 2), 0);
    EXPECT_EQ(stdColor_ConvertPixels(out, &odd, in, &RGB565, 2), 0);
    // The depth is refused before any pixel is written, so the output keeps its old bytes.
    EXPECT_EQ(out[0], 9);
    EXPECT_NE(TestHost::errors.find(
                  "Unsupported pixel depth.  Only 8, 16, 24, & 32 bits per pixel supported at the moment."),
              std::string::npos);

    // Shifts outside a word read as empty channels, not as undefined shifts.
    tColorFormat wild = RGB565;
    // Only blue keeps a usable shift, so white comes out as pure blue, 0x001F.
    wild.redShift = 40;
    wild.greenShift = -3;
    EXPECT_EQ(stdColor_ConvertPixel(&RGB565, 0xFFFF, &wild), 0x001Fu);
}

TEST(stdColor, PacksPaletteEntries)
{
    // A palette is 256 entries of three bytes, red first, so entry n starts at n * 3.
    uint8_t palette[768] = {};
    const uint8_t entry1[] = {255, 128, 64};
    std::memcpy(palette + 3, entry1, 3);
    std::memcpy(palette + 255 * 3, entry1, 3);
    EXPECT_EQ(stdColor_PaletteToPixel(1, palette, &RGB565), 0xFC08u);     // 31 << 11 | 32 << 5 | 8
    EXPECT_EQ(stdColor_PaletteToPixel(1, palette, &RGB555), 0x7E08u);     // 31 << 10 | 16 << 5 | 8
    EXPECT_EQ(stdColor_PaletteToPixel(0x1FF, palette, &RGB565), 0xFC08u); // the index wraps to 255

    // The three tables differ only in alpha. The plain one leaves it 0, the keyed one makes entry
    // 0 fully transparent and entry 1 opaque, and the last gives entries after 0 the alpha passed
    // in, here 128 >> 4 = 8. The colour 255, 128, 64 becomes F, 8, 4.
    uint16_t plain[256], keyed[256], alpha[256];
    EXPECT_EQ(stdColor_MakePixelTable(palette, plain, &ARGB4444), 1);
    EXPECT_EQ(stdColor_MakeKeyedPixelTable(palette, keyed, &ARGB4444), 1);
    EXPECT_EQ(stdColor_MakeAlphaPixelTable(palette, alpha, &ARGB4444, 128), 1);
    EXPECT_EQ(plain[1], 0x0F84);
    EXPECT_EQ(keyed[0], 0x0000);
    EXPECT_EQ(keyed[1], 0xFF84);
    EXPECT_EQ(alpha[0], 0x0000);
    EXPECT_EQ(alpha[1], 0x8F84);
    // Entry 2 is black like entry 0 but keeps its alpha: transparency goes by index, not by
    // colour.
    EXPECT_EQ(alpha[2], 0x8000);
}

TEST(stdColor, GammaCorrection)
{
    uint8_t ramp[768], out[768];
    // Builds a grey ramp in which all three channels of entry n equal n.
    for (int i = 0; i < 768; ++i)
        ramp[i] = static_cast<uint8_t>(i / 3);
    stdColor_GammaCorrect(out, ramp, 256, 1.0);
    EXPECT_EQ(std::memcmp(out, ramp, 768), 0);

    stdColor_GammaCorrect(out, ramp, 256, 1.0 / 2.3);
    // 255 * (128 / 255)^(1 / 2.3) is about 188.97, so 188 shows that the result is cut, not
    // rounded.
    EXPECT_EQ(out[128 * 3], 188);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[255 * 3 + 2], 255);

    // Only count entries are touched; absurd exponents saturate.
    std::memset(out, 7, sizeof out);
    // The count is in entries, not bytes: one entry covers out[0] to out[2], and out[3] keeps its
    // 7.
    stdColor_GammaCorrect(out, ramp, 1, -1.0);
    EXPECT_EQ(out[0], 255); // 0 to a negative power is infinite
    EXPECT_EQ(out[3], 7);
    // A NaN result must be caught before it is turned into a byte, since that conversion is
    // undefined in C++; it saturates to 255.
    stdColor_GammaCorrect(out, ramp + 3, 1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(out[0], 255);
}

TEST(stdColor, FindsTheClosestColour)
{
    uint8_t palette[768] = {};
    palette[3 * 3] = 255;
    palette[7 * 3] = 255;
    // Entries 3 and 7 are equally close, and the lower index wins.
    EXPECT_EQ(stdColor_FindClosest(palette, 256, 255, 0, 0), 3);
    // An empty or null palette also gives 0, which a caller cannot tell from a match at entry 0.
    EXPECT_EQ(stdColor_FindClosest(palette, 0, 255, 0, 0), 0);
    EXPECT_EQ(stdColor_FindClosest(nullptr, 10, 255, 0, 0), 0);

    // Green weighs most: 60 away in blue is nearer than 30 away in green.
    palette[1 * 3 + 2] = 60;
    palette[2 * 3 + 1] = 30;
    // Results count from the pointer passed in, so index 0 here is palette entry 1, the blue one.
    EXPECT_EQ(stdColor_FindClosest(palette + 3, 2, 0, 0, 0), 0);
    EXPECT_EQ(stdColor_FindClosest(palette + 3, 2, 0, 30, 0), 1);
}

TEST(stdColor, HsvBothWays)
{
    struct Case
    {
        // Red, green and blue run from 0 to 255, hue is in degrees, and saturation and value run
        // from 0 to 1.
        float r, g, b, h, s, v;
    };
    // Half green over full red is a hue of 60 * 127.5 / 255 = 30. Greys and black have no hue and
    // report 0; the value of grey 51 is 51 / 255 = 0.2.
    const Case cases[] = {
        {255, 0, 0, 0, 1, 1},       {0, 255, 0, 120, 1, 1},   {0, 0, 255, 240, 1, 1},
        {255, 255, 0, 60, 1, 1},    {255, 0, 255, 300, 1, 1}, {0, 255, 255, 180, 1, 1},
        {255, 127.5f, 0, 30, 1, 1}, {0, 0, 0, 0, 0, 0},       {51, 51, 51, 0, 0, 0.2f},
    };
    for (const Case& c : cases)
    {
        float h, s, v, r, g, b;
        stdColor_RgbToHsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-3) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
        // Starts from the table's values rather than the results just computed, so an error in one
        // direction cannot cancel one in the other.
        stdColor_HsvToRgb(c.h, c.s, c.v, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-3) << c.h;
        EXPECT_NEAR(g, c.g, 1e-3) << c.h;
        EXPECT_NEAR(b, c.b, 1e-3) << c.h;
    }
    float r, g, b;
    stdColor_HsvToRgb(360, 1, 1, &r, &g, &b); // 360 is 0
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 0);
    // -120 + 360 = 240, which is blue.
    stdColor_HsvToRgb(-120, 1, 1, &r, &g, &b); // hues outside the circle fold into it
    EXPECT_EQ(b, 255);
    // A NaN hue is treated like 0 and gives red.
    stdColor_HsvToRgb(std::numeric_limits<float>::quiet_NaN(), 1, 1, &r, &g, &b);
    EXPECT_EQ(r, 255);
}

TEST(stdColor, LoadsPaletteFiles)
{
    TestHost host;
    TestFolder folder;
    // 800 bytes are more than the 768 a palette needs; the surplus is ignored.
    std::string bytes(800, 0);
    // Since 7 is odd, the pattern takes 256 steps to repeat, so a read from a slightly wrong
    // offset would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    folder.Write("whole.pal", bytes);
    folder.Write("short.pal", bytes.substr(0, 700));
    const std::string whole = folder.Path("whole.pal");
    const std::string shortFile = folder.Path("short.pal");

    uint8_t palette[768];
    EXPECT_EQ(stdColor_LoadPalette(whole.c_str(), palette), 1);
    EXPECT_EQ(std::memcmp(palette, bytes.data(), 768), 0);

    // A short file would leave stale entries: it is refused and the palette is untouched.
    std::memset(palette, 0x5A, sizeof palette);
    EXPECT_EQ(stdColor_LoadPalette(shortFile.c_str(), palette), 0);
    EXPECT_EQ(palette[0], 0x5A);
    EXPECT_NE(TestHost::errors.find("too short"), std::string::npos);
    EXPECT_EQ(stdColor_LoadPalette(folder.Path("missing.pal").c_str(), palette), 0);
}
} // namespace
