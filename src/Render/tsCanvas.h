#pragma once
// A drawing target: a colour buffer, an optional 16-bit depth buffer, the clip rectangle and the
// screen position of the view axis. The canvas borrows its buffers; freeing it frees the record only.

#include <cstdint>

struct tVBuffer;

constexpr uint32_t TSCANVAS_EXPLICIT_RECT = 0x1; // the clip rectangle was given, not the whole buffer
constexpr uint32_t TSCANVAS_DEPTH_BUFFER = 0x2;  // a depth buffer is in use

// The right shift from a 16.16 1/depth to the stored depth value that every canvas of the game uses.
constexpr int32_t TSCANVAS_DEPTH_SHIFT = 6;

struct tsCanvas
{
    uint32_t flags;
    tVBuffer* colourBuffer; // 8-bit palette indices in software
    float centreX;          // x1 + (x2 - x1 + 1) / 2
    float centreY;
    tVBuffer* depthBuffer; // unsigned 16-bit, larger nearer; or null
    int32_t depthShift;
    int32_t x1; // clip rectangle, inclusive, in pixels of the colour buffer
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// Allocates through the render library's host table and fills the record as tsCanvas_Init does;
// null when the allocation or the initialisation fails.
tsCanvas* tsCanvas_New(uint32_t flags, tVBuffer* colourBuffer, tVBuffer* depthBuffer, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t depthShift);
// Without TSCANVAS_EXPLICIT_RECT the rectangle is the whole colour buffer and x1..y2 are ignored.
// Returns 1, or 0 for a null canvas, or a missing colour buffer when the rectangle must come from it.
int tsCanvas_Init(tsCanvas* canvas, uint32_t flags, tVBuffer* colourBuffer, tVBuffer* depthBuffer, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, int32_t depthShift);
void tsCanvas_Free(tsCanvas* canvas);
