#include "tsCanvas.h"

#include "tsRender.h"

#include "stdDisplay.h"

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
    canvas->centreX = static_cast<float>(x1) + static_cast<float>(x2 - x1 + 1) * 0.5f;
    canvas->centreY = static_cast<float>(y1) + static_cast<float>(y2 - y1 + 1) * 0.5f;
    return 1;
}

void tsCanvas_Free(tsCanvas* canvas)
{
    if (canvas) tsRender_Free(canvas);
}
