/*
 * Fills in canvas records and decides whether a canvas can take what a drawer is about to draw.
 * tsCanvas_Init stores the rectangle and depth shift without testing them against the buffers;
 * tsCanvas_Check does that for each drawer's needs and hands back the pixels it may touch.
 */
#include "tsCanvas.h"

#include "tsRender.h"
#include "tsSpanBuffer.h"

#include "stdDisplay.h"

#include <algorithm>

tsCanvas* tsCanvas_New(uint32_t flags, tVBuffer* colourBuffer, tVBuffer* depthBuffer, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t depthShift)
{
    auto* canvas = static_cast<tsCanvas*>(tsRender_Alloc(sizeof(tsCanvas)));
    if (!canvas) return nullptr;
    if (!tsCanvas_Init(canvas, flags, colourBuffer, depthBuffer, x1, y1, x2, y2, depthShift))
    {
        tsRender_Free(canvas);
        return nullptr;
    }
    return canvas;
}

int tsCanvas_Init(tsCanvas* canvas, uint32_t flags, tVBuffer* colourBuffer, tVBuffer* depthBuffer, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, int32_t depthShift)
{
    if (!canvas) return 0;
    // Every failing return comes before the first store, so a refused call leaves the record
    // unchanged.
    if (!(flags & TSCANVAS_EXPLICIT_RECT))
    {
        if (!colourBuffer) return 0;
        x1 = 0;
        y1 = 0;
        x2 = colourBuffer->format.width - 1;
        y2 = colourBuffer->format.height - 1;
    }
    canvas->flags = flags;
    canvas->colourBuffer = colourBuffer;
    canvas->depthBuffer = depthBuffer;
    canvas->depthShift = depthShift;
    canvas->x1 = x1;
    canvas->y1 = y1;
    canvas->x2 = x2;
    canvas->y2 = y2;
    // The + 1 counts the inclusive last column: 0..639 gives 320, and 100..199 gives 150.
    canvas->centreX = static_cast<float>(x1) + static_cast<float>(x2 - x1 + 1) * 0.5f;
    canvas->centreY = static_cast<float>(y1) + static_cast<float>(y2 - y1 + 1) * 0.5f;
    // A depth buffer a span-buffer flush drew into holds its noted depth before it serves a new canvas,
    // whose clip rectangle and shift may differ.
    tsSpanBuffer_WriteNotedDepth(canvas);
    return 1;
}

void tsCanvas_Free(tsCanvas* canvas)
{
    if (canvas) tsRender_Free(canvas);
}

// The checks narrow one area step by step, and it is written to area only on success.
int tsCanvas_Check(const tsCanvas* canvas, const tsCanvasNeeds& needs, tsCanvasArea* area)
{
    if (!canvas || !canvas->colourBuffer || !canvas->colourBuffer->pixels) return 0;
    const tVideoFormat& colour = canvas->colourBuffer->format;
    if (colour.colorFormat.bitsPerPixel != 8 || colour.width <= 0 || colour.height <= 0 ||
        colour.bytesPerRow < colour.width)
        return 0;
    int32_t width = colour.width, height = colour.height;

    const tVBuffer* depth = canvas->depthBuffer;
    if (!depth && (needs.flags & TSCANVAS_NEEDS_DEPTH)) return 0;
    if (depth && (needs.flags & (TSCANVAS_NEEDS_DEPTH | TSCANVAS_USES_DEPTH)))
    {
        const tVideoFormat& d = depth->format;
        // Dividing the row length avoids overflow in doubling the width. A width of 640 needs 1280
        // bytes; 1279 / 2 = 639 is refused.
        if (!depth->pixels || d.width <= 0 || d.height <= 0 || d.bytesPerRow / 2 < d.width) return 0;
        // The entries are read and written as 16-bit words.
        if ((reinterpret_cast<uintptr_t>(depth->pixels) | static_cast<uintptr_t>(d.bytesPerRow)) & 1u) return 0;
        if (canvas->depthShift < 0 || canvas->depthShift > 31) return 0;
        // A drawer that touches both buffers is held to the pixels they share.
        width = std::min(width, d.width);
        height = std::min(height, d.height);
    }

    tsCanvasArea a{0, 0, width - 1, height - 1};
    if (needs.flags & TSCANVAS_CLIP_INSIDE)
    {
        if (canvas->x1 < 0 || canvas->y1 < 0 || canvas->x2 < canvas->x1 || canvas->y2 < canvas->y1) return 0;
        if (canvas->x2 >= width || canvas->y2 >= height) return 0;
        a = tsCanvasArea{canvas->x1, canvas->y1, canvas->x2, canvas->y2};
    }
    else if (needs.flags & TSCANVAS_CLIP_CUT)
    {
        // On a 640-wide buffer, columns -5..700 become 0..639. A rectangle wholly outside comes
        // out reversed and is refused below.
        a = tsCanvasArea{std::max(canvas->x1, 0), std::max(canvas->y1, 0), std::min(canvas->x2, width - 1),
                         std::min(canvas->y2, height - 1)};
        if (a.x1 > a.x2 || a.y1 > a.y2) return 0;
    }
    // In 64 bits: a clip rectangle from one end of the integers to the other does not wrap.
    if (needs.maxWidth > 0 && static_cast<int64_t>(a.x2) - a.x1 + 1 > needs.maxWidth) return 0;
    // Limits the last row's index, not the height: rows 100..199 fail a limit of 150 although they
    // number only 100.
    if (needs.maxRows > 0 && a.y2 >= needs.maxRows) return 0;
    if (area) *area = a;
    return 1;
}
