/*
 * Draws patterned lines pixel by pixel into a canvas's 8-bit or 16-bit colour buffer and builds
 * outlines from them. Rectangles, triangles and circles go edge by edge through
 * tsDraw2D_ClippedLine, which trims the edge and hands the rest to tsDraw2D_Line. That function
 * checks the buffer and both ends once, after which pixels are written unchecked. No state
 * outlives a call, so the pattern restarts on every edge.
 */
#include "tsDraw2D.h"

#include "tsCanvas.h"
#include "tsClip.h"

#include "stdDisplay.h"
#include "stdFloat.h"
#include "stdMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t TSDRAW2D_FIRST_BIT = 0x80000000u;
// Radii beyond this are no circle on any canvas; refusing them keeps the integer sums in range.
constexpr float TSDRAW2D_MAX_RADIUS = 16777216.0f;

struct tTarget
{
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t bytesPerRow;
    int32_t pixelsPerRow;
    bool wide; // 16-bit pixels
};

bool GetTarget(const tsCanvas* canvas, tTarget* t)
{
    if (!canvas || !canvas->colourBuffer || !canvas->colourBuffer->pixels) return false;
    const tVideoFormat& f = canvas->colourBuffer->format;
    const int32_t bpp = f.colorFormat.bitsPerPixel;
    // Depths below 8 and from 9 to 15 are refused, which leaves Plot two cases: one byte or two
    // bytes a pixel.
    if (bpp != 8 && bpp < 16) return false;
    *t = {canvas->colourBuffer->pixels, f.width, f.height, f.bytesPerRow, f.pixelsPerRow, bpp != 8};
    return true;
}

bool Contains(const tTarget& t, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < t.width && y < t.height;
}

// The caller must keep the pixel inside the target. A wide row advances by pixelsPerRow and the
// sum is doubled: with 640 pixels a row, (3, 2) lands at byte (2 * 640 + 3) * 2 = 2566.
void Plot(const tTarget& t, int32_t x, int32_t y, uint32_t colour)
{
    if (t.wide)
    {
        const uint16_t pixel = static_cast<uint16_t>(colour);
        std::memcpy(
            t.pixels +
                (static_cast<size_t>(y) * static_cast<size_t>(t.pixelsPerRow) + static_cast<size_t>(x)) * 2,
            &pixel, sizeof pixel);
    }
    else
    {
        t.pixels[static_cast<size_t>(y) * static_cast<size_t>(t.bytesPerRow) + static_cast<size_t>(x)] =
            static_cast<uint8_t>(colour);
    }
}
} // namespace

int tsDraw2D_Line(tsCanvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                  uint32_t pattern)
{
    tTarget t;
    // Every pixel of the walk lies in the box of its two ends, so checking the ends keeps it in the
    // buffer whatever the caller passed.
    if (!GetTarget(canvas, &t) || !Contains(t, x0, y0) || !Contains(t, x1, y1)) return 0;

    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    // The error is (x - x0) * dy - (y - y0) * dx, zero on the true line; a and b are what a step
    // along x or y adds to it. From (0, 0) to (3, 1), a = 1 and b = -3: the walk goes x, then y on
    // the tie of 2 against -2, then x twice.
    const int64_t a = sx == 1 ? dy : -dy;
    const int64_t b = sy == 1 ? -dx : dx;

    if (pattern & TSDRAW2D_FIRST_BIT) Plot(t, x0, y0, colour);
    int64_t error = 0;
    uint32_t mask = TSDRAW2D_FIRST_BIT;
    int32_t x = x0, y = y0;
    while (x != x1 || y != y1)
    {
        // The mask moves on for skipped pixels too, so gaps keep their length.
        mask >>= 1;
        if (!mask) mask = TSDRAW2D_FIRST_BIT;
        const int64_t ex = error + a, ey = error + b;
        if (std::llabs(ex) < std::llabs(ey))
        {
            x += sx;
            error = ex;
        }
        else
        {
            y += sy;
            error = ey;
        }
        if (pattern & mask) Plot(t, x, y, colour);
    }
    return 1;
}

int tsDraw2D_ClippedLine(tsCanvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                         uint32_t pattern)
{
    // Pattern bit 31 falls on the first pixel left after the clip, not on the caller's first end.
    if (!tsClip_Line2(canvas, &x0, &y0, &x1, &y1)) return 0;
    tsDraw2D_Line(canvas, x0, y0, x1, y1, colour, pattern);
    return 1;
}

void tsDraw2D_Rectangle(tsCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                        uint32_t pattern)
{
    tsDraw2D_ClippedLine(canvas, x1, y1, x2, y1, colour, pattern);
    tsDraw2D_ClippedLine(canvas, x2, y1, x2, y2, colour, pattern);
    tsDraw2D_ClippedLine(canvas, x1, y1, x1, y2, colour, pattern);
    tsDraw2D_ClippedLine(canvas, x1, y2, x2, y2, colour, pattern);
}

void tsDraw2D_Triangle(tsCanvas* canvas, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                       int32_t yc, uint32_t colour, uint32_t pattern)
{
    tsDraw2D_ClippedLine(canvas, xa, ya, xb, yb, colour, pattern);
    tsDraw2D_ClippedLine(canvas, xb, yb, xc, yc, colour, pattern);
    tsDraw2D_ClippedLine(canvas, xc, yc, xa, ya, colour, pattern);
}

void tsDraw2D_Circle(tsCanvas* canvas, int32_t x, int32_t y, float radius, float step, uint32_t colour,
                     uint32_t pattern)
{
    if (!canvas) return;
    // A step of zero or less, or one too fine, would never reach 360; NaN fails these tests as well.
    if (!(step >= TSDRAW2D_MIN_CIRCLE_STEP && step <= 360.0f)) return;
    if (!(std::fabs(radius) <= TSDRAW2D_MAX_RADIUS)) return;
    const int64_t r = truncToInt(radius + 0.5f);
    // r is 64-bit, so these sums cannot overflow; passing the tests also bounds x and y, which
    // keeps the 32-bit sums in pointAt in range.
    if (x + r < canvas->x1 || x - r > canvas->x2 || y + r < canvas->y1 || y - r > canvas->y2) return;

    auto pointAt = [&](float degrees, int32_t* px, int32_t* py)
    {
        float s, c;
        stdMath_SinCos(degrees, &s, &c);
        *px = x + truncToInt(radius * c + 0.5f);
        *py = y + truncToInt(radius * s + 0.5f);
    };
    int32_t px, py;
    pointAt(0.0f, &px, &py);
    // The angle is a multiple of the step rather than a running sum, so rounding cannot stall it.
    for (int k = 1;; ++k)
    {
        const float a = static_cast<float>(k) * step;
        // A step of 90 closes the circle with four chords; a step of 100 ends at 300 degrees,
        // since 400 stops the loop.
        if (!(a <= 360.0f)) break;
        int32_t nx, ny;
        pointAt(a, &nx, &ny);
        tsDraw2D_ClippedLine(canvas, px, py, nx, ny, colour, pattern);
        px = nx;
        py = ny;
    }
}
