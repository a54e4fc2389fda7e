/*
 * Describes pixel layouts as a width, shift and loss per channel, and uses them to pack, unpack
 * and convert colours. stdColor_FormatFromMasks derives a layout from bit masks, and the pixel
 * routines then work from those numbers through the guarded shift helpers. Palette tables go entry
 * by entry through stdColor_PaletteToPixel into stdColor_PackRgb, while stdColor_ConvertPixels
 * reads each pixel, moves its channels with ConvertChannel and writes the result. Palette loading,
 * gamma, nearest-colour search and HSV work on plain 8-bit or float components and need no format.
 * Nothing here keeps state between calls.
 */
#include "stdColor.h"

#include "stdCore.h"

#include <bit>
#include <cmath>
#include <cstring>

// Shift counts come from format records that may have been read from data; a count outside 0..31
// yields 0 instead of undefined behaviour.
namespace
{
uint32_t Shl(uint32_t v, int s)
{
    return s >= 0 && s < 32 ? v << s : 0;
}

uint32_t Shr(uint32_t v, int s)
{
    return s >= 0 && s < 32 ? v >> s : 0;
}

// A mask of the lowest bits, so 5 gives 31. Widths of 32 and more are answered separately because
// shifting a 32-bit value by 32 is undefined.
uint32_t LowBits(int bits)
{
    if (bits <= 0) return 0;
    if (bits >= 32) return ~0u;
    return (1u << bits) - 1;
}

int BytesPerPixel(const tColorFormat* format)
{
    return format->bitsPerPixel / 8;
}

uint32_t ReadPixel(const uint8_t* p, int bitsPerPixel)
{
    switch (bitsPerPixel)
    {
    case 8:
        return p[0];
    case 16:
    {
        uint16_t v;
        // Copied rather than read through a cast pointer, since a pixel row need not be aligned
        // for 16-bit access.
        std::memcpy(&v, p, 2);
        return v;
    }
    case 24:
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    default:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void WritePixel(uint8_t* p, int bitsPerPixel, uint32_t v)
{
    switch (bitsPerPixel)
    {
    case 8:
        p[0] = static_cast<uint8_t>(v);
        break;
    case 16:
    {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 24:
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// One channel from the source layout to the destination's width: wider sources lose their low
// bits, narrower ones are padded with zero bits.
uint32_t ConvertChannel(uint32_t pixel, int srcShift, int srcBits, int dstShift, int dstBits)
{
    // Isolate the channel, rescale it, then place it. Taking 5 bits at shift 11 to 8 bits at shift
    // 16, pixel 0xF800 gives 31, then 31 << 3 = 248, then 0xF80000. Full intensity therefore
    // widens to 248, not 255. A channel of width 0 masks to 0 and contributes nothing.
    uint32_t value = Shr(pixel, srcShift) & LowBits(srcBits);
    const int diff = srcBits - dstBits;
    value = diff > 0 ? Shr(value, diff) : Shl(value, -diff);
    return Shl(value, dstShift);
}

uint32_t PackAlpha(const tColorFormat* f, uint32_t a)
{
    return Shl(Shr(a, f->alphaLoss), f->alphaShift);
}

// The width is the run of ones starting at the lowest set bit, so a mask is expected to be
// contiguous. Mask 0xF800 gives shift 11, 5 bits and loss 3.
void ChannelFromMask(uint32_t mask, int32_t* bits, int32_t* shift, int32_t* loss)
{
    // Without this exit an absent channel would get shift 32, the count of trailing zeros in 0.
    if (!mask)
    {
        *bits = *shift = *loss = 0;
        return;
    }
    *shift = std::countr_zero(mask);
    *bits = std::countr_one(mask >> *shift);
    *loss = stdColor_ChannelLoss(mask >> *shift);
}
} // namespace

tColorFormat stdColor_Bgr24Format()
{
    tColorFormat format;
    stdColor_FormatFromMasks(&format, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    return format;
}

int stdColor_FormatsEqual(const tColorFormat* a, const tColorFormat* b)
{
    // A bytewise compare is enough because the struct is fourteen 32-bit integers with no padding
    // between them.
    return std::memcmp(a, b, sizeof(tColorFormat)) == 0;
}

void stdColor_FormatFromMasks(tColorFormat* format, int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                              uint32_t blueMask, uint32_t alphaMask)
{
    *format = {};
    format->bitsPerPixel = bitsPerPixel;
    // The format was just cleared, so its colour mode is already STDCOLOR_INDEXED. An alpha mask
    // passed without colour masks is ignored.
    if (!redMask && !greenMask && !blueMask) return; // indexed
    format->colorMode = alphaMask ? STDCOLOR_RGBA : STDCOLOR_RGB;
    ChannelFromMask(redMask, &format->redBits, &format->redShift, &format->redLoss);
    ChannelFromMask(greenMask, &format->greenBits, &format->greenShift, &format->greenLoss);
    ChannelFromMask(blueMask, &format->blueBits, &format->blueShift, &format->blueLoss);
    ChannelFromMask(alphaMask, &format->alphaBits, &format->alphaShift, &format->alphaLoss);
}

int stdColor_ChannelLoss(uint32_t channelMax)
{
    if (!channelMax) return 0;
    // The integer division comes first: a maximum of 63 gives 255 / 63 = 4 and a loss of 2, and 31
    // gives 8 and a loss of 3.
    return stdCore_Log2(static_cast<int>(255 / channelMax));
}

int stdColor_LoadPalette(const char* path, uint8_t* palette)
{
    if (!path || !palette) return 0;
    const stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file) return 0;
    uint8_t bytes[STDCOLOR_PALETTE_BYTES];
    const size_t got = stdCore_host->fileRead(file, bytes, sizeof bytes);
    // Closed before the length is tested, so the short-file path does not leak the handle.
    stdCore_host->fileClose(file);
    if (got != sizeof bytes)
    {
        STD_REPORT(printError, "Palette file %s is too short (%d bytes).\n", path, static_cast<int>(got));
        return 0;
    }
    std::memcpy(palette, bytes, sizeof bytes);
    return 1;
}

void stdColor_GammaCorrect(uint8_t* dst, const uint8_t* src, int count, double exponent)
{
    // Three bytes per entry, each read before the same index is written, so dst may be src. With
    // exponent 0.5, a value of 64 becomes 127.
    for (int i = 0; i < count * 3; ++i)
    {
        const double v = 255.0 * std::pow(src[i] / 255.0, exponent);
        // A NaN exponent saturates like an overflowing one instead of reaching the integer cast.
        dst[i] = v >= 0.0 && v < 255.0 ? static_cast<uint8_t>(v) : (v < 0.0 ? 0 : 255);
    }
}

// A null palette or a count of 0 also returns 0, so that result alone does not prove a match.
int stdColor_FindClosest(const uint8_t* palette, int count, float r, float g, float b)
{
    int best = 0;
    float bestDistance = 3.4e38f;
    for (int i = 0; palette && i < count; ++i)
    {
        const float dr = palette[i * 3] - r;
        const float dg = palette[i * 3 + 1] - g;
        const float db = palette[i * 3 + 2] - b;
        // The weights make green errors cost most: being off by 10 adds 58.7 in green, 29.9 in red
        // and 11.4 in blue.
        const float distance = 0.299f * (dr * dr) + 0.587f * (dg * dg) + 0.114f * (db * db);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
            // No later entry can be strictly nearer than zero.
            if (distance == 0.0f) break;
        }
    }
    return best;
}

// Takes components on the 0..255 scale and returns hue in degrees, with saturation and value in
// 0..1.
void stdColor_RgbToHsv(float r, float g, float b, float* h, float* s, float* v)
{
    r /= 255.0f;
    g /= 255.0f;
    b /= 255.0f;
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    *v = max;
    *s = max != 0.0f ? (max - min) / max : 0.0f;
    // Greys and black leave here with hue 0; below, the range would be a zero divisor.
    if (*s == 0.0f)
    {
        *h = 0.0f;
        return;
    }
    const float range = max - min;
    const float rc = (max - r) / range;
    const float gc = (max - g) / range;
    const float bc = (max - b) / range;
    float hue;
    // Exact comparison is sound because max is a copy of one of the three components.
    if (r == max)
        hue = bc - gc;
    else if (g == max)
        hue = 2.0f + rc - bc;
    else
        hue = 4.0f + gc - rc;
    hue *= 60.0f;
    // Reds leaning towards blue come out negative: (255, 0, 128) gives about -30 and becomes about
    // 330.
    if (hue < 0.0f) hue += 360.0f;
    *h = hue;
}

void stdColor_HsvToRgb(float h, float s, float v, float* r, float* g, float* b)
{
    if (s == 0.0f)
    {
        *r = *g = *b = v * 255.0f;
        return;
    }
    // Hues outside 0..360 (or NaN) would pick no sector; fold them into the circle.
    h = std::isfinite(h) ? std::fmod(h, 360.0f) : 0.0f;
    if (h < 0.0f) h += 360.0f;
    // Adding 360 to a tiny negative hue can round to exactly 360, which would make sector 6 and
    // fall into the default case.
    if (h >= 360.0f) h = 0.0f;
    h /= 60.0f;
    // The whole part picks a 60-degree sector and the fraction blends within it. Hue 90 with s and
    // v of 1 gives sector 1 and f 0.5, hence p 0, q 0.5 and the colour (127.5, 255, 0).
    const int sector = static_cast<int>(h);
    const float f = h - static_cast<float>(sector);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    float rr, gg, bb;
    switch (sector)
    {
    case 0:
        rr = v, gg = t, bb = p;
        break;
    case 1:
        rr = q, gg = v, bb = p;
        break;
    case 2:
        rr = p, gg = v, bb = t;
        break;
    case 3:
        rr = p, gg = q, bb = v;
        break;
    case 4:
        rr = t, gg = p, bb = v;
        break;
    default:
        rr = v, gg = p, bb = q;
        break;
    }
    *r = rr * 255.0f;
    *g = gg * 255.0f;
    *b = bb * 255.0f;
}

int stdColor_IsSupportedDepth(int bitsPerPixel)
{
    return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

uint32_t stdColor_ConvertPixel(const tColorFormat* dstFormat, uint32_t pixel, const tColorFormat* srcFormat)
{
    const tColorFormat* d = dstFormat;
    const tColorFormat* s = srcFormat;
    return ConvertChannel(pixel, s->redShift, s->redBits, d->redShift, d->redBits) |
           ConvertChannel(pixel, s->greenShift, s->greenBits, d->greenShift, d->greenBits) |
           ConvertChannel(pixel, s->blueShift, s->blueBits, d->blueShift, d->blueBits);
}

int stdColor_ConvertPixels(void* dst, const tColorFormat* dstFormat, const void* src,
                           const tColorFormat* srcFormat, int count)
{
    // Must come before the loop: ReadPixel and WritePixel treat every depth they do not list as
    // four bytes wide.
    if (!stdColor_IsSupportedDepth(srcFormat->bitsPerPixel) ||
        !stdColor_IsSupportedDepth(dstFormat->bitsPerPixel))
    {
        STD_REPORT(
            printError,
            "Unsupported pixel depth.  Only 8, 16, 24, & 32 bits per pixel supported at the moment.\n");
        return 0;
    }
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    const int inStep = BytesPerPixel(srcFormat);
    const int outStep = BytesPerPixel(dstFormat);
    // Each pixel is read in full before its result is written, so converting in place works when
    // the destination pixels are no wider than the source ones.
    for (int i = 0; i < count; ++i, in += inStep, out += outStep)
    {
        const uint32_t pixel = ReadPixel(in, srcFormat->bitsPerPixel);
        WritePixel(out, dstFormat->bitsPerPixel, stdColor_ConvertPixel(dstFormat, pixel, srcFormat));
    }
    return 1;
}

uint32_t stdColor_PaletteToPixel(int index, const uint8_t* palette, const tColorFormat* format)
{
    // The mask keeps the access inside a 256-entry palette: index 258 reads entry 2, bytes 6 to 8.
    const uint8_t* e = palette + (index & 255) * 3;
    return stdColor_PackRgb(format, e[0], e[1], e[2]);
}

int stdColor_MakePixelTable(const uint8_t* palette, uint16_t* table, const tColorFormat* format)
{
    // Reads all 256 palette entries and keeps the low 16 bits of each packed pixel.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint16_t>(stdColor_PaletteToPixel(i, palette, format));
    return 1;
}

int stdColor_MakeKeyedPixelTable(const uint8_t* palette, uint16_t* table, const tColorFormat* format)
{
    return stdColor_MakeAlphaPixelTable(palette, table, format, 255);
}

int stdColor_MakeAlphaPixelTable(const uint8_t* palette, uint16_t* table, const tColorFormat* format,
                                 int alpha)
{
    for (int i = 0; i < 256; ++i)
    {
        // Index 0 loses its alpha but keeps its packed colour bits. The mask wraps alpha, so 256
        // counts as 0.
        const uint32_t a = i == 0 ? 0 : static_cast<uint32_t>(alpha & 255);
        table[i] = static_cast<uint16_t>(stdColor_PaletteToPixel(i, palette, format) | PackAlpha(format, a));
    }
    return 1;
}

uint32_t stdColor_PackRgb(const tColorFormat* f, uint32_t r, uint32_t g, uint32_t b)
{
    // In a 5-6-5 layout with red on top, (255, 128, 0) packs to 0xF800 | 0x0400 = 0xFC00.
    // Components must be at most 255, as nothing masks them: green 256 would set red's lowest bit.
    return Shl(Shr(r, f->redLoss), f->redShift) | Shl(Shr(g, f->greenLoss), f->greenShift) |
           Shl(Shr(b, f->blueLoss), f->blueShift);
}

// Undoes stdColor_PackRgb up to the dropped bits: 0xFC00 in that 5-6-5 layout comes back as (248,
// 128, 0).
void stdColor_UnpackRgb(const tColorFormat* f, uint32_t pixel, uint32_t* r, uint32_t* g, uint32_t* b)
{
    *r = Shl(Shr(pixel, f->redShift) & LowBits(f->redBits), f->redLoss);
    *g = Shl(Shr(pixel, f->greenShift) & LowBits(f->greenBits), f->greenLoss);
    *b = Shl(Shr(pixel, f->blueShift) & LowBits(f->blueBits), f->blueLoss);
}
