#pragma once
// The span buffer's drawing modes: for every geometry, lighting and texture mode a polygon set-up that
// fills a record and installs its operations, an edge set-up with its row steps, and a span-list
// drawer that draws the record's visible spans; the width-specialised span families of the plain
// textured modes; the texture gradients and mip choice of the textured set-ups; and the depth write
// of the visible spans.
//
// A span's colour is drawn first and then its depth, written without a test (every pixel of a flush
// belongs to exactly one span): the plain textured modes do so span by span, the untextured ones
// record by record; inside a flush, which notes that depth to write it later where it is needed,
// they draw the colour alone. The colour-keyed modes write both in one loop, because a pixel's depth
// is written only under a drawn texel.
//
// The span drawers read only their span and the module texture state below, which each list drawer
// loads from its own record before it draws; they draw into the current camera's canvas.

#include "tsSpanBuffer.h"

#include <cstdint>

struct tsMaterialCel;

using tsSpanBufferDrawSpanFn = void (*)(const tsSpan* span);

// Module texture state: copies of the drawing record's fields, shared by every textured drawer.
extern int32_t tsSpanBufferDraw_mipLevel;
extern const uint8_t* tsSpanBufferDraw_texels;
extern int32_t tsSpanBufferDraw_log2Width;
extern int32_t tsSpanBufferDraw_texWidth;
extern uint32_t tsSpanBufferDraw_uMask;
extern uint32_t tsSpanBufferDraw_vMask;
extern int32_t tsSpanBufferDraw_uBias;
extern int32_t tsSpanBufferDraw_vBias;
extern const uint8_t* tsSpanBufferDraw_lightRow; // Flat: the polygon's row; Gouraud: the whole table
extern int32_t tsSpanBufferDraw_dInvZdxFixed;    // the depth step of the record being drawn
extern float tsSpanBufferDraw_dInvZdx;
extern float tsSpanBufferDraw_dUZdx;
extern float tsSpanBufferDraw_dVZdx;
extern float tsSpanBufferDraw_dInvZdx16;
extern float tsSpanBufferDraw_dUZdx16;
extern float tsSpanBufferDraw_dVZdx16;
// The width member a plain textured list drawer chose for its record.
extern tsSpanBufferDrawSpanFn tsSpanBufferDraw_spanFn;

// The plain perspective list drawers come in three encodings of the same operations: the two-operand
// vector forms every x86-64 processor has (0), the three-operand forms of processors with AVX2, which
// need fewer instructions (1), and the forms of processors with 512-bit vectors (2), which make a
// batch's texel offsets in sixteen lanes. They draw the same pixels.
// tsSpanBufferDraw_vex (2 unless changed) is the highest encoding the list drawers may use, and
// tsSpanBufferDraw_VexAvailable the highest the processor has.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TSSPANBUFFERDRAW_HAS_VEX 1
#else
#define TSSPANBUFFERDRAW_HAS_VEX 0
#endif
extern int tsSpanBufferDraw_vex;
int tsSpanBufferDraw_VexAvailable();

// The test a Gouraud list drawer makes before each full run: whether the lights of the run's pairs,
// light + k * dLight for k = 0..14, all lie on one light-table row, as tsRaster_OneLightRow answers it.
bool tsSpanBufferDraw_RunLightsOnOneRow(uint32_t light, uint32_t dLight);

// Width families: the member for a mip level `texWidth` bytes wide, in the order any width, 8, 16, 32,
// 64, 128, 256.
constexpr int TSSPANBUFFERDRAW_FAMILY_SIZE = 7;
int tsSpanBufferDraw_WidthIndex(int32_t texWidth);

// Untextured modes.
void tsSpanBufferDraw_SetupWire(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupSolidFull(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupSolidDiffuse(tsSpanPoly* record, tsMaterialCel* cel, float level);
void tsSpanBufferDraw_SetupSolidGouraud(tsSpanPoly* record, tsMaterialCel* cel);

int tsSpanBufferDraw_SetupEdgeWire(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgeSolidFull(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgeSolidFlat(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgeSolidGouraud(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);

void tsSpanBufferDraw_StepEdgeLeftWire(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightWire(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftSolidFull(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightSolidFull(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftSolidFlat(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightSolidFlat(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftSolidGouraud(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightSolidGouraud(tsSpanEdge* edge);

void tsSpanBufferDraw_DrawListWire(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListSolidFull(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListSolidFlat(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListSolidGouraud(tsSpanPoly* record);

// Depth of one span from its 1/z and tsSpanBufferDraw_dInvZdxFixed: the shift-6 writer and the one
// for the current canvas's shift. A value too large for 16 bits is stored as 0xFFFF, the nearest, and one
// below zero as 0, the farthest.
void tsSpanBufferDraw_WriteSpanDepth(const tsSpan* span);
void tsSpanBufferDraw_WriteSpanDepthShift(const tsSpan* span);
// The same values for count pixels of a depth row from `first`, the first pixel's 1/z invZ and the step
// dInvZ (16.16), at the given shift: what the writers above store for a span with those values.
void tsSpanBufferDraw_WriteDepthRun(uint8_t* first, int shift, int32_t count, float invZ, int32_t dInvZ);

// The list drawers that write the depth of every span of their record, untested, from its first 1/z
// and the record's step (tsSpanPoly::dInvZdxFixed as they draw): the plain textured and the solid
// ones. While tsSpanBufferDraw_depthNoted is set (the flush sets it while it notes their spans' depth
// for a later write) they draw colour only; the others are unaffected.
bool tsSpanBufferDraw_WritesListDepth(tsSpanDrawListFn drawList);
extern int tsSpanBufferDraw_depthNoted;

// Texture gradients, rounding biases and mip level of a textured record; maxLevel is the texture's
// mip count - 1.
void tsSpanBufferDraw_GradientsAffine(tsSpanPoly* record, int maxLevel);
void tsSpanBufferDraw_GradientsPersp(tsSpanPoly* record, int maxLevel);

// Affine textured modes.
void tsSpanBufferDraw_SetupAffineFull(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupAffineFlat(tsSpanPoly* record, tsMaterialCel* cel, float level);
void tsSpanBufferDraw_SetupAffineGouraud(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupAffineFullKeyed(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupAffineFlatKeyed(tsSpanPoly* record, tsMaterialCel* cel, float level);
void tsSpanBufferDraw_SetupAffineGouraudKeyed(tsSpanPoly* record, tsMaterialCel* cel);

int tsSpanBufferDraw_SetupEdgeAffineFull(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgeAffineFlat(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgeAffineGouraud(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);

void tsSpanBufferDraw_StepEdgeLeftAffineFull(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightAffineFull(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftAffineFlat(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightAffineFlat(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftAffineGouraud(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightAffineGouraud(tsSpanEdge* edge);

void tsSpanBufferDraw_DrawListAffineFull(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListAffineFlat(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListAffineGouraud(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListAffineFullKeyed(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListAffineFlatKeyed(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListAffineGouraudKeyed(tsSpanPoly* record);

void tsSpanBufferDraw_SpanAffineFullKeyed(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatKeyed(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudKeyed(const tsSpan* span);

// Affine width families.
void tsSpanBufferDraw_SpanAffineFullWAny(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFullW8(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFullW16(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFullW32(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFullW64(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFullW128(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFullW256(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatWAny(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatW8(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatW16(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatW32(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatW64(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatW128(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineFlatW256(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudWAny(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudW8(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudW16(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudW32(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudW64(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudW128(const tsSpan* span);
void tsSpanBufferDraw_SpanAffineGouraudW256(const tsSpan* span);

extern const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyAffineFull[TSSPANBUFFERDRAW_FAMILY_SIZE];
extern const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyAffineFlat[TSSPANBUFFERDRAW_FAMILY_SIZE];
extern const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyAffineGouraud[TSSPANBUFFERDRAW_FAMILY_SIZE];

// Perspective textured modes.
void tsSpanBufferDraw_SetupPerspFull(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupPerspFlat(tsSpanPoly* record, tsMaterialCel* cel, float level);
void tsSpanBufferDraw_SetupPerspGouraud(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupPerspFullKeyed(tsSpanPoly* record, tsMaterialCel* cel);
void tsSpanBufferDraw_SetupPerspFlatKeyed(tsSpanPoly* record, tsMaterialCel* cel, float level);
void tsSpanBufferDraw_SetupPerspGouraudKeyed(tsSpanPoly* record, tsMaterialCel* cel);

int tsSpanBufferDraw_SetupEdgePerspFull(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgePerspFlat(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);
int tsSpanBufferDraw_SetupEdgePerspGouraud(tsSpanEdge* edge, tsSpanPoly* record, int a, int b);

void tsSpanBufferDraw_StepEdgeLeftPerspFull(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightPerspFull(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftPerspFlat(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightPerspFlat(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeLeftPerspGouraud(tsSpanEdge* edge);
void tsSpanBufferDraw_StepEdgeRightPerspGouraud(tsSpanEdge* edge);

void tsSpanBufferDraw_DrawListPerspFull(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListPerspFlat(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListPerspGouraud(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListPerspFullKeyed(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListPerspFlatKeyed(tsSpanPoly* record);
void tsSpanBufferDraw_DrawListPerspGouraudKeyed(tsSpanPoly* record);

void tsSpanBufferDraw_SpanPerspFullKeyed(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatKeyed(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudKeyed(const tsSpan* span);

// Perspective width families: one division per run of 16 pixels, in single precision rounded toward
// zero, which they have the processor do (stdFloat_ChopScope).
void tsSpanBufferDraw_SpanPerspFullWAny(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFullW8(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFullW16(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFullW32(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFullW64(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFullW128(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFullW256(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatWAny(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatW8(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatW16(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatW32(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatW64(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatW128(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspFlatW256(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudWAny(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudW8(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudW16(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudW32(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudW64(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudW128(const tsSpan* span);
void tsSpanBufferDraw_SpanPerspGouraudW256(const tsSpan* span);

extern const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyPerspFull[TSSPANBUFFERDRAW_FAMILY_SIZE];
extern const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyPerspFlat[TSSPANBUFFERDRAW_FAMILY_SIZE];
extern const tsSpanBufferDrawSpanFn tsSpanBufferDraw_familyPerspGouraud[TSSPANBUFFERDRAW_FAMILY_SIZE];

// The plain perspective span of a lighting mode (TS_LIGHTING_), any width, computed with the exact
// round-toward-zero helpers of stdFloat.h instead of the processor's rounding: the reference the width
// families must match byte for byte.
void tsSpanBufferDraw_SpanPerspReference(const tsSpan* span, int lighting);
