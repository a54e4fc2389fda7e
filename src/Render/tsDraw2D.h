#pragma once
// Thin patterned lines drawn straight into a canvas's colour buffer: lines, rectangles, triangles and
// circles in pixels. The automap, the head-up display and the wireframe fillers use them; nothing here
// touches the depth buffer or the polygon queue.
//
// Colour: on an 8-bit buffer the low byte is the palette index, on a 16-bit one the low 16 bits are
// the pixel. Pattern: bit 31 belongs to a line's first pixel, bit 30 to the second, and so on round
// again after 32 pixels; 0xFFFFFFFF draws a solid line.

#include <cstdint>

struct tsCanvas;

constexpr uint32_t TSDRAW2D_SOLID = 0xFFFFFFFFu;
// Circles finer than this many degrees per chord are not drawn.
constexpr float TSDRAW2D_MIN_CIRCLE_STEP = 0.01f;

// A 4-connected line from (x0, y0) to (x1, y1), both ends included, without clipping: at each step it
// moves along x when that keeps it nearer the true line, else along y. 1 when drawn; 0, drawing
// nothing, without a colour buffer or when an end lies outside it.
int tsDraw2D_Line(tsCanvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                  uint32_t pattern);
// Clipped to the canvas's clip rectangle first; 0 when nothing of the line is inside it.
int tsDraw2D_ClippedLine(tsCanvas* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                         uint32_t pattern);
// Top, right, left, bottom edge, each a clipped line.
void tsDraw2D_Rectangle(tsCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                        uint32_t pattern);
void tsDraw2D_Triangle(tsCanvas* canvas, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                       int32_t yc, uint32_t colour, uint32_t pattern);
// Chords between the points at angles 0, step, 2 step, ... up to 360 degrees, clockwise on the screen;
// a step that does not divide 360 leaves the circle open. Nothing for a step above 360 or below
// TSDRAW2D_MIN_CIRCLE_STEP, a radius that is not a finite number, or a circle wholly off the clip
// rectangle.
void tsDraw2D_Circle(tsCanvas* canvas, int32_t x, int32_t y, float radius, float step, uint32_t colour,
                     uint32_t pattern);
