#pragma once
// The rasteriser without depth buffer: fills one queued polygon at a time into the 8-bit colour
// buffer of the current camera's canvas, for every geometry, lighting and texture mode, with
// translucent and colour-keyed variants. The render library's per-polygon dispatch picks one filler
// through the table tsRasterPoly_fillers.
//
// Nothing here clips: the render library hands over polygons clipped to the canvas, convex, with top
// and bottom vertex and winding set. A polygon that breaks those promises where it would matter for
// memory (a vertex off the colour buffer, a damaged texture, a missing table) is not drawn. A
// translucent filler whose display colormap has no translucency table draws opaque.
//
// The fillers and their span drawers keep the polygon being drawn in the module state below and are
// not reentrant: one polygon is finished before the next filler is called.

#include "tsCache.h"
#include "tsRaster.h"

#include <cstdint>

struct tsMaterialCel;
struct tsPolygon;
struct tsVector2;
struct tsVector3;

constexpr int TSRASTERPOLY_MAX_VERTICES = 32; // the perspective set-up keeps per-vertex tables

// Polygon state, loaded by every filler on entry.
extern int32_t tsRasterPoly_numVertices;
extern const tsVector3* tsRasterPoly_vertices;    // screen x, y and depth
extern const tsEdgeLine* tsRasterPoly_edgeLines;  // the polygon's, or null
extern const tsVector2* tsRasterPoly_texVertices; // u, v in texels of the largest mip level
extern const float* tsRasterPoly_intensities;     // light levels 0..63 (Gouraud)
extern int32_t tsRasterPoly_topVertex;
extern int32_t tsRasterPoly_bottomVertex;
extern int32_t tsRasterPoly_leftStep;  // index step of the left chain: +1, or -1 when reversed
extern int32_t tsRasterPoly_rightStep; // -1, or +1 when reversed
extern uint8_t tsRasterPoly_colour;    // points, wireframe and solid fillers
// Gouraud groups: the polygon colormap's whole light table; Flat groups: the row of the level.
extern const uint8_t* tsRasterPoly_lightTable;
extern const uint8_t* tsRasterPoly_translucencyTable; // the display colormap's, for translucent fillers

// Texture state of the chosen mip level.
extern int32_t tsRasterPoly_maxMipLevel; // mip count - 1
extern int32_t tsRasterPoly_mipLevel;    // 0..3
extern const uint8_t* tsRasterPoly_texels;
extern int32_t tsRasterPoly_texRowWidth;   // bytes per row: the key of the width families
extern int32_t tsRasterPoly_texWidthShift; // log2 width
extern int32_t tsRasterPoly_texUMask;      // (width - 1) << 16
extern int32_t tsRasterPoly_texVMask;      // (height - 1) << log2 width
extern int32_t tsRasterPoly_uBias;         // 0x8000 or 0x7fff, added to u and v in every textured span
extern int32_t tsRasterPoly_vBias;
extern tsRasterSpanFn tsRasterPoly_spanDrawer; // the width-family member a plain textured filler chose

// Final working values of the fillers' own textured spans; nothing reads them afterwards.
extern int32_t tsRasterPoly_spanU;
extern int32_t tsRasterPoly_spanV;
extern int32_t tsRasterPoly_spanDu;
extern int32_t tsRasterPoly_spanDv;
extern int32_t tsRasterPoly_spanLight;
extern int32_t tsRasterPoly_spanDlight;
extern uint8_t* tsRasterPoly_spanDest;

// Perspective state: per-vertex 1/z, u/z, v/z and their screen gradients.
extern float tsRasterPoly_vertexOoz[TSRASTERPOLY_MAX_VERTICES];
extern float tsRasterPoly_vertexUoz[TSRASTERPOLY_MAX_VERTICES];
extern float tsRasterPoly_vertexVoz[TSRASTERPOLY_MAX_VERTICES];
extern float tsRasterPoly_dOozDx;
extern float tsRasterPoly_dOozDy;
extern float tsRasterPoly_dUozDx;
extern float tsRasterPoly_dUozDy;
extern float tsRasterPoly_dVozDx;
extern float tsRasterPoly_dVozDy;
extern float tsRasterPoly_dOozDx16; // 16 pixels' worth: one perspective run
extern float tsRasterPoly_dUozDx16;
extern float tsRasterPoly_dVozDx16;

// The fillers as the per-polygon dispatch sees them.
extern const tsRasterFillers tsRasterPoly_fillers;
// Installs tsRasterPoly_fillers as the dispatch's table; Shutdown removes it again if it is still the
// one installed.
int tsRasterPoly_Startup();
void tsRasterPoly_Shutdown();

// Points and outlines in the cel's colour; end points are rounded down and kept inside the canvas's
// clip rectangle.
void tsRasterPoly_FillPoint(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillWire(tsPolygon* polygon, tsMaterialCel* cel);

// Solid fillers: the cel's colour, as it is (Full), through one light row (Flat: level 0..63) or
// through the row of the interpolated vertex levels (Gouraud).
void tsRasterPoly_FillSolidFull(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillSolidFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillSolidFlat(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillSolidFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillSolidGouraud(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillSolidGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel);

// Affine textured fillers.
void tsRasterPoly_FillAffineFull(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineFullKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineFlat(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillAffineFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillAffineFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillAffineFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillAffineGouraud(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillAffineGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);

// Perspective textured fillers (at most 32 vertices).
void tsRasterPoly_FillPerspFull(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspFullKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspFlat(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillPerspFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillPerspFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillPerspFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPoly_FillPerspGouraud(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPoly_FillPerspGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);

// Per-polygon set-ups, run by the textured fillers after loading the polygon state: the mip level
// from the nearest depth and the rounding biases from the signs of the texture gradients; the
// perspective one also fits the planes of 1/z, u/z and v/z.
void tsRasterPoly_SetupAffine(float nearestDepth);
void tsRasterPoly_SetupPersp(float nearestDepth);

// Edge walkers: each sets up the next polygon edge below the edge's vertex that covers at least one
// row and returns 0, or returns 1 when its chain reaches the bottom vertex first.
int tsRasterPoly_NextEdgeLeftSolidFull(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightSolidFull(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftSolidFlat(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightSolidFlat(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftSolidGouraud(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightSolidGouraud(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftAffineFull(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightAffineFull(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftAffineFlat(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightAffineFlat(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftAffineGouraud(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightAffineGouraud(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftPerspFull(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightPerspFull(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftPerspFlat(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightPerspFlat(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeLeftPerspGouraud(tsRasterEdge* edge);
int tsRasterPoly_NextEdgeRightPerspGouraud(tsRasterEdge* edge);

// Span drawers of the fillers that do not use a width family. Each reads the module state its filler
// loaded and draws the row between the edges on the left edge's row.
void tsRasterPoly_SpanSolidGouraud(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanSolidGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFull(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanAffineGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPoly_SpanPerspGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
