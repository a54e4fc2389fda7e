#pragma once
// Colour arithmetic shared by the display, bitmaps, colormaps and the 3D layer: pixel formats,
// palette files, gamma, nearest colours, HSV, and conversion of pixels between formats.

#include <cstdint>

constexpr int STDCOLOR_INDEXED = 0;
constexpr int STDCOLOR_RGB = 1;
constexpr int STDCOLOR_RGBA = 2;

constexpr int STDCOLOR_PALETTE_BYTES = 768; // 256 entries of red, green, blue

// A pixel format. A channel's loss is how many low bits an 8-bit value of it loses in this format.
//
// Pixels of 16 and 32 bits are little-endian words. A 24-bit pixel is three bytes with the FIRST as
// the most significant (b0 << 16 | b1 << 8 | b2): every reader, writer and converter of 24-bit pixels
// follows this one rule (stdColor_ConvertPixels, the display's presentation, the .bmp reader and
// writer). A .bmp file stores blue, green, red, so its frames have red at shift 0 and blue at shift 16
// (stdColor_Bgr24Format).
struct tColorFormat
{
    int32_t colorMode; // STDCOLOR_INDEXED, STDCOLOR_RGB or STDCOLOR_RGBA
    int32_t bitsPerPixel;
    int32_t redBits, greenBits, blueBits;
    int32_t redShift, greenShift, blueShift;
    int32_t redLoss, greenLoss, blueLoss;
    int32_t alphaBits, alphaShift, alphaLoss;
};
static_assert(sizeof(tColorFormat) == 14 * 4);

// The 24-bit layout whose bytes are blue, green, red: red mask 0x0000FF, green 0x00FF00, blue
// 0xFF0000 under the rule above.
tColorFormat stdColor_Bgr24Format();

// 1 when all fourteen words are equal.
int stdColor_FormatsEqual(const tColorFormat* a, const tColorFormat* b);

// Fills a format from channel masks, as display drivers describe their modes; zero masks describe
// an indexed format (alpha mask 0: no alpha).
void stdColor_FormatFromMasks(tColorFormat* format, int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                              uint32_t blueMask, uint32_t alphaMask);

// floor(log2(255 / channel maximum)), 0 for an absent channel.
int stdColor_ChannelLoss(uint32_t channelMax);

// Reads the first 768 bytes of a file; a shorter file is refused (palette unchanged, result 0).
int stdColor_LoadPalette(const char* path, uint8_t* palette);

// Each channel c of count entries becomes int(min(255, 255 * (c / 255)^exponent)).
void stdColor_GammaCorrect(uint8_t* dst, const uint8_t* src, int count, double exponent);

// The nearest of the first count entries by weighted squared distance; earlier entries win ties.
int stdColor_FindClosest(const uint8_t* palette, int count, float r, float g, float b);

void stdColor_RgbToHsv(float r, float g, float b, float* h, float* s, float* v);
void stdColor_HsvToRgb(float h, float s, float v, float* r, float* g, float* b);

// Converts count pixels channel by channel (alpha is not carried). Depths other than 8, 16, 24 and
// 32 are refused with the error printer and nothing is written (result 0).
int stdColor_ConvertPixels(void* dst, const tColorFormat* dstFormat, const void* src,
                           const tColorFormat* srcFormat, int count);
uint32_t stdColor_ConvertPixel(const tColorFormat* dstFormat, uint32_t pixel, const tColorFormat* srcFormat);
// An 8-bit-per-channel colour packed into a pixel of the format, and a pixel's channels back on the
// 8-bit scale (the lost low bits are 0). Shifts outside 0..31 give 0, so a damaged format cannot shift
// out of range.
uint32_t stdColor_PackRgb(const tColorFormat* format, uint32_t r, uint32_t g, uint32_t b);
void stdColor_UnpackRgb(const tColorFormat* format, uint32_t pixel, uint32_t* r, uint32_t* g, uint32_t* b);

// 1 for the depths the converters handle.
int stdColor_IsSupportedDepth(int bitsPerPixel);

// Packs palette entry (index & 255) into a pixel of the format.
uint32_t stdColor_PaletteToPixel(int index, const uint8_t* palette, const tColorFormat* format);

// 256-entry tables of packed palette entries: plain; with alpha 0 for index 0 and full alpha for the
// rest; with alpha 0 for index 0 and the given alpha for the rest.
int stdColor_MakePixelTable(const uint8_t* palette, uint16_t* table, const tColorFormat* format);
int stdColor_MakeKeyedPixelTable(const uint8_t* palette, uint16_t* table, const tColorFormat* format);
int stdColor_MakeAlphaPixelTable(const uint8_t* palette, uint16_t* table, const tColorFormat* format,
                                 int alpha);
