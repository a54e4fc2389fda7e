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

// What a drawer that does no clipping of its own needs of the canvas it draws into. Every drawer needs
// an 8-bit colour buffer whose rows hold its width; the rest differs by drawer and is said here.
constexpr uint32_t TSCANVAS_NEEDS_DEPTH = 0x1; // a depth buffer must be there, and is drawn into
constexpr uint32_t TSCANVAS_USES_DEPTH = 0x2;  // a depth buffer, when there, is drawn into
// The clip rectangle is the area drawn and must lie inside the buffers (the span buffer). Without it the
// area is the whole of the buffers drawn into (the per-polygon fillers, whose vertices are checked
// against it).
constexpr uint32_t TSCANVAS_CLIP_INSIDE = 0x4;
// The area is the clip rectangle cut to the colour buffer, refused only when nothing is left (points
// and outlines, which test every pixel against it).
constexpr uint32_t TSCANVAS_CLIP_CUT = 0x8;

struct tsCanvasNeeds
{
    uint32_t flags;   // TSCANVAS_NEEDS_DEPTH, ...
    int32_t maxWidth; // the widest area the drawer's tables reach, in pixels; 0: no limit
    int32_t maxRows;  // the area lies in rows 0..maxRows - 1; 0: no limit
};

// The pixels a drawer may touch, inclusive.
struct tsCanvasArea
{
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};

// 1 when the canvas can take what the drawer draws, with the area it may draw in; 0 otherwise. A
// depth buffer drawn into holds 16-bit entries (an even address and row length, rows of 2 bytes a
// pixel) and the canvas's depth shift is one the machine can make (0..31).
int tsCanvas_Check(const tsCanvas* canvas, const tsCanvasNeeds& needs, tsCanvasArea* area);
