#pragma once
// Width-specialised depth-tested span drawers of the plain textured depth fillers: for each of the
// affine and perspective Full, Flat and Gouraud groups, one member for any mip width and one per
// power-of-two width from 8 to 256 texels, whose v shift is a constant. All members of a family draw
// the same pixels and depths for a texture of their width. They have the depth shift 6 built in, and
// a filler installs one only while its canvas has that shift.
//
// A member draws its row in runs of at most 16 pixels: the depth of a whole run is tested (and the
// passing depths written) first, giving a pass mask, and the run's colours are then skipped, drawn
// straight through, or drawn as the mask says. Gouraud runs of 16 light each pair of pixels with the
// row of the pair's first pixel.

#include "tsRaster.h"

#include "stdFloat.h"

#include <cstdint>

// Members in family order: any width, then 8, 16, 32, 64, 128 and 256 texels.
constexpr int TSRASTERSPANZ_FAMILY_SIZE = 7;
constexpr int TSRASTERSPANZ_WANY = 0;
constexpr int TSRASTERSPANZ_BLOCK = 16; // pixels of a depth-tested block

void tsRasterSpanZ_AffineFullWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFullW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFullW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFullW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFullW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFullW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFullW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineFlatW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_AffineGouraudW256(const tsRasterEdge* left, const tsRasterEdge* right);

void tsRasterSpanZ_PerspFullWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFullW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFullW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFullW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFullW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFullW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFullW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspFlatW256(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudWAny(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudW8(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudW16(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudW32(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudW64(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudW128(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterSpanZ_PerspGouraudW256(const tsRasterEdge* left, const tsRasterEdge* right);

// Whether the perspective members draw sixteen pixels at once in the 512-bit vector unit, with its
// byte and word operations: the depth pass of a whole run in one step and the texel offsets of all
// its pixels together. Chosen at start-up where the processor has that unit; asking for it where the
// processor lacks it leaves it off. Returns 1 when it is on afterwards. The pixels, colours and depths
// drawn are the same either way.
int tsRasterSpanZ_UseWide(int on);

// The prestep of the sixteen-lane members' rows, chopMulAdd3(p, ax, gx, ay, gy, az, gz), as they make
// it: the same floats bit for bit. Where the processor lacks the unit it is chopMulAdd3 itself.
stdFloat_Three tsRasterSpanZ_WidePrestep(float p, float ax, float gx, float ay, float gy, float az, float gz);

// A batch of rows of one polygon, top to bottom, as the perspective members read each row's edges:
// the left edge's canvas row, x, 1/z, u/z, v/z and light, and the right edge's x and light.
constexpr int TSRASTERSPANZ_ROWS = 16; // the lanes of a 512-bit register
struct tsRasterSpanZ_Rows
{
    int32_t count; // rows held, 1 to TSRASTERSPANZ_ROWS
    alignas(32) int32_t row[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t leftX[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t rightX[TSRASTERSPANZ_ROWS];
    alignas(32) float ooz[TSRASTERSPANZ_ROWS];
    alignas(32) float uoz[TSRASTERSPANZ_ROWS];
    alignas(32) float voz[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t leftLight[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t rightLight[TSRASTERSPANZ_ROWS];
};

inline void tsRasterSpanZ_SetRow(tsRasterSpanZ_Rows* rows, int i, const tsRasterEdge* left, const tsRasterEdge* right)
{
    rows->row[i] = left->row;
    rows->leftX[i] = left->x;
    rows->rightX[i] = right->x;
    rows->ooz[i] = left->ooz;
    rows->uoz[i] = left->uoz;
    rows->voz[i] = left->voz;
    rows->leftLight[i] = left->light;
    rows->rightLight[i] = right->light;
}

// A perspective member's batched form: it draws the rows of a batch exactly as the member draws them
// one by one, with the rows' starts (bounds, prestep, first divisions) made for the whole batch at
// once. Null where the members draw a row at a time (the sixteen-lane members off).
using tsRasterSpanZ_RowsFn = void (*)(const tsRasterSpanZ_Rows* rows);
tsRasterSpanZ_RowsFn tsRasterSpanZ_PerspRows(tsRasterLight light, int member);

// The span of the translucent Gouraud perspective filler at the depth shift 6, sixteen lanes wide: it
// draws the pixels, colours and depths the filler's own span draws, from the same walk and roundings,
// with each run's depth pass, texel offsets and light rows made at once. Null where the sixteen-lane
// members are off.
tsRasterSpanFn tsRasterSpanZ_PerspGouraudTranslucent();
// Its batched form, as tsRasterSpanZ_PerspRows's members are batched: the same rows, with the rows'
// starts made for the whole batch at once. Null where the sixteen-lane members are off.
tsRasterSpanZ_RowsFn tsRasterSpanZ_PerspGouraudTranslucentRows();

// The families as tables, in family order.
extern const tsRasterSpanFn tsRasterSpanZ_affineFull[TSRASTERSPANZ_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpanZ_affineFlat[TSRASTERSPANZ_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpanZ_affineGouraud[TSRASTERSPANZ_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpanZ_perspFull[TSRASTERSPANZ_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpanZ_perspFlat[TSRASTERSPANZ_FAMILY_SIZE];
extern const tsRasterSpanFn tsRasterSpanZ_perspGouraud[TSRASTERSPANZ_FAMILY_SIZE];

// The member for a mip level's bytes per row: 8 gives the W8 member ... 256 the W256 member, any other
// value (below 8, above 256, or not a power of two) the any-width member.
int tsRasterSpanZ_WidthIndex(int32_t bytesPerRow);

// How a row of count pixels starting at column x0 is cut into runs of at most 16 pixels.
// The affine families start their blocks at the row's first pixel: no head, count / 16 blocks and a
// tail of count mod 16 (possibly none). The perspective rows start their blocks on columns that are
// multiples of 16, so that a row's divides fall on the same columns on every row: a head up to the
// next such column (or the row's end), blocks of 16, and a tail of 1 to 16 pixels holding the last
// pixel whenever anything follows the head.
struct tsRasterSpanZ_Plan
{
    int32_t head; // 0..15
    int32_t blocks;
    int32_t tail; // 0..16
};
tsRasterSpanZ_Plan tsRasterSpanZ_PlanRow(int32_t x0, int32_t count, bool alignToColumns);
