#pragma once
// The depth-buffered rasteriser: fills one queued polygon at a time into the current camera's canvas,
// 8-bit palette indices into its colour buffer and 16-bit depth values into its depth buffer, drawing a
// pixel only where the polygon is nearer than what the depth buffer holds. Things, sprites and
// particles draw through it, over the world surfaces whose depth the span buffer wrote.
//
// The depth value of a pixel is its 1/z in 16.16 shifted right by the canvas's depth shift (6 in every
// canvas the game makes, so 1/z x 1024); larger is nearer, a cleared buffer holds 0, and a pixel passes
// only where its value is strictly greater than the stored one. Keyed texels (value 0) write neither
// colour nor depth; translucent pixels write their depth like opaque ones.
//
// The render library's per-polygon dispatch picks one filler through tsRasterPolyZ_fillers. Polygons
// arrive clipped to the canvas, convex, with top and bottom vertex and winding set. A polygon that
// breaks those promises where memory is at stake (a vertex off the buffers, a damaged texture, a
// missing table) is not drawn; a translucent filler without a translucency table draws opaque.
//
// Fillers, edge walkers and spans keep the polygon being drawn in the module state below and are not
// reentrant: one polygon is finished before the next filler is called.

#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsRaster.h"
#include "tsSpanBuffer.h"

#include "stdDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

struct tsMaterialCel;
struct tsPolygon;
struct tsVector2;
struct tsVector3;

constexpr int TSRASTERPOLYZ_MAX_VERTICES = 32; // size of the per-vertex tables
// The depth shift the width families have built in; any other shift draws through the fillers' own
// spans.
constexpr int32_t TSRASTERPOLYZ_FAMILY_DEPTH_SHIFT = 6;
constexpr uint32_t TSRASTERPOLYZ_DEPTH_NEAREST = 0xFFFF;

// Polygon state, loaded by every filler on entry.
extern int32_t tsRasterPolyZ_vertexCount;
extern const tsVector3* tsRasterPolyZ_vertices;    // screen x, y and depth
extern const tsEdgeLine* tsRasterPolyZ_edgeLines;  // the polygon's, or null
extern const tsVector2* tsRasterPolyZ_texVertices; // u, v in texels of mip level 0
extern const float* tsRasterPolyZ_intensities;     // light levels 0..63 (Gouraud)
extern int32_t tsRasterPolyZ_topVertex;
extern int32_t tsRasterPolyZ_bottomVertex;
extern int32_t tsRasterPolyZ_leftStep;  // +1, or -1 when the polygon is reversed
extern int32_t tsRasterPolyZ_rightStep; // -1, or +1 when reversed
extern float tsRasterPolyZ_invZ[TSRASTERPOLYZ_MAX_VERTICES];
extern uint8_t tsRasterPolyZ_colour;     // points, outlines and solid fills; the one-level ones lit already
extern int32_t tsRasterPolyZ_depthShift; // the canvas's, taken at every filler entry
// Flat groups: the row of the polygon's level in its colormap's light table; Gouraud groups: the
// whole table.
extern const uint8_t* tsRasterPolyZ_lightRow;
extern const uint8_t* tsRasterPolyZ_translucency; // the display colormap's, for translucent fillers

// Texture state of the chosen mip level, set by the textured fillers and their set-ups.
extern int32_t tsRasterPolyZ_maxMipLevel; // mip count - 1
extern int32_t tsRasterPolyZ_mipLevel;    // 0..3
extern int32_t tsRasterPolyZ_uBias;       // 0x8000 or 0x7fff, added to the 16.16 u at the mip level
extern int32_t tsRasterPolyZ_vBias;
extern const uint8_t* tsRasterPolyZ_texels;
extern int32_t tsRasterPolyZ_texWidth;      // bytes per row of the mip level: the key of the width families
extern int32_t tsRasterPolyZ_log2Width;     // of the mip level
extern uint32_t tsRasterPolyZ_uMask;        // (width - 1) << 16
extern uint32_t tsRasterPolyZ_vMask;        // (height - 1) << log2 width
extern tsRasterSpanFn tsRasterPolyZ_spanFn; // what a plain textured filler draws its rows with

// Perspective state: per-vertex u/z and v/z and the screen gradients of the three planes.
extern float tsRasterPolyZ_uOverZ[TSRASTERPOLYZ_MAX_VERTICES];
extern float tsRasterPolyZ_vOverZ[TSRASTERPOLYZ_MAX_VERTICES];
extern float tsRasterPolyZ_dInvZdx;
extern float tsRasterPolyZ_dInvZdy;
extern float tsRasterPolyZ_dUZdx;
extern float tsRasterPolyZ_dUZdy;
extern float tsRasterPolyZ_dVZdx;
extern float tsRasterPolyZ_dVZdy;
extern int32_t tsRasterPolyZ_dInvZdxFixed; // per-pixel step of the 16.16 1/z, truncated
extern float tsRasterPolyZ_dInvZdx16;      // 16 pixels' worth: one perspective run
extern float tsRasterPolyZ_dUZdx16;
extern float tsRasterPolyZ_dVZdx16;

// The fillers as the per-polygon dispatch sees them.
extern const tsRasterFillers tsRasterPolyZ_fillers;
// Installs tsRasterPolyZ_fillers as the dispatch's depth table; Shutdown removes it again if it is
// still the one installed.
int tsRasterPolyZ_Startup();
void tsRasterPolyZ_Shutdown();

// Points and outlines in the cel's colour, unlit, neither testing nor writing depth; end points are
// rounded down and kept inside the canvas's clip rectangle.
void tsRasterPolyZ_FillPoint(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillWire(tsPolygon* polygon, tsMaterialCel* cel);

// Solid fillers: the cel's colour as it is (Full), through one light row (Flat: level 0..63) or through
// the row of the interpolated vertex levels (Gouraud).
void tsRasterPolyZ_FillSolidFull(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillSolidFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillSolidFlat(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillSolidFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillSolidGouraud(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillSolidGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel);

// Affine textured fillers.
void tsRasterPolyZ_FillAffineFull(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineFullKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineFlat(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillAffineFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillAffineFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillAffineFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillAffineGouraud(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillAffineGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);

// Perspective textured fillers.
void tsRasterPolyZ_FillPerspFull(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspFullKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspFlat(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillPerspFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillPerspFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillPerspFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level);
void tsRasterPolyZ_FillPerspGouraud(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel);
void tsRasterPolyZ_FillPerspGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel);

// Per-polygon texture set-ups, run by the textured fillers once the polygon state is loaded: the mip
// level from the nearest depth, 1/z per vertex and the rounding biases from the directions in which
// u and v grow; the perspective one also fits the planes of 1/z, u/z and v/z.
void tsRasterPolyZ_SetupAffine(float nearestDepth);
void tsRasterPolyZ_SetupPersp(float nearestDepth);

// Edge walkers: each loads the next polygon edge below the edge's vertex that covers at least one
// row and returns 0, or returns 1 when its side reaches the bottom vertex first.
int tsRasterPolyZ_NextEdgeLeftSolidFull(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightSolidFull(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftSolidFlat(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightSolidFlat(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftSolidGouraud(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightSolidGouraud(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftAffineFull(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightAffineFull(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftAffineFlat(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightAffineFlat(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftAffineGouraud(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightAffineGouraud(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftPerspFull(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightPerspFull(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftPerspFlat(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightPerspFlat(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeLeftPerspGouraud(tsRasterEdge* edge);
int tsRasterPolyZ_NextEdgeRightPerspGouraud(tsRasterEdge* edge);

// Span drawers of the fillers, each testing every pixel against the depth buffer with the module's
// depth shift, for any texture width. Each draws the row between the edges on the left edge's row.
void tsRasterPolyZ_SpanSolidFull(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanSolidFlat(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanSolidFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanSolidFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanSolidGouraud(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanSolidGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);

void tsRasterPolyZ_SpanAffineFull(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFlat(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineGouraud(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanAffineGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);

void tsRasterPolyZ_SpanPerspFull(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFlat(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspGouraud(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right);
void tsRasterPolyZ_SpanPerspGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right);

// ---------------------------------------------------------------------------------------------------
// What the fillers' spans and the width families share.

// The stored depth of a pixel whose 1/z in 16.16 is z. A point nearer than the depth range can hold
// (on the near plane 1/z x 1024 reaches 65536) is held at the nearest value instead of wrapping round
// to the farthest, where everything behind it would show through. A negative z is a far point whose
// rounded-down steps took it below 0 across its row: it stays the farthest.
inline uint32_t tsRasterPolyZ_DepthValue(int32_t z, int32_t shift)
{
    const int32_t d = z >> shift;
    return d < 0 ? 0u
                 : (d > static_cast<int32_t>(TSRASTERPOLYZ_DEPTH_NEAREST) ? TSRASTERPOLYZ_DEPTH_NEAREST
                                                                          : static_cast<uint32_t>(d));
}

// A float as 16.16, rounded down after the product is rounded to single precision: the conversion
// every edge and span set-up makes.
int32_t tsRasterPolyZ_Fixed(float value);
// The same for 1/z and its step, but held at the ends of the integer range instead of turning into
// the "integer indefinite", so an extreme 1/z still counts as near. Inline: every depth-tested row
// makes one or two.
inline int32_t tsRasterPolyZ_FixedDepth(float value)
{
    const float scaled = value * 65536.0f;
    if (scaled >= 2147483648.0f) return INT32_MAX;
    if (scaled < -2147483648.0f) return INT32_MIN;
    if (std::isnan(scaled)) return 0;
    return floorToInt(scaled);
}

// The pixels of one row between two edges, and where they are in the canvas's buffers.
struct tsRasterPolyZ_Row
{
    int32_t xl;      // the left edge's x rounded up to a column, in 16.16
    int32_t x0;      // first column
    int32_t count;   // pixels, 1 to 2047
    uint8_t* colour; // first pixel
    uint16_t* depth; // its depth entry
};

// Works out the row between the edges: ceil(left x) up to ceil(right x), exclusive, on the left
// edge's row. False when it covers no pixel. The row is cut to the canvas's buffers and to the
// reciprocal tables, which only a polygon outside the fillers' promises can reach. Always inline: every
// depth-tested row starts with it, and as a call its row goes through memory.
[[gnu::always_inline]] inline bool tsRasterPolyZ_SpanRow(const tsRasterEdge* left, const tsRasterEdge* right,
                                                         tsRasterPolyZ_Row* row)
{
    const int32_t xl = tsRaster_Ceil16(left->x);
    const int32_t x0 = xl >> 16;
    int32_t count = (tsRaster_Ceil16(right->x) >> 16) - x0;
    if (count <= 0) return false;

    const tsCanvas* canvas = tsCamera_current->canvas;
    const tVBuffer* colour = canvas->colourBuffer;
    const tVBuffer* depth = canvas->depthBuffer;
    const int32_t width = std::min(colour->format.width, depth->format.width);
    const int32_t height = std::min(colour->format.height, depth->format.height);
    if (x0 < 0 || x0 >= width || left->row < 0 || left->row >= height) return false;
    count = std::min({count, width - x0, TSSPANBUFFER_RECIP_SIZE - 1});

    row->xl = xl;
    row->x0 = x0;
    row->count = count;
    row->colour = colour->pixels + static_cast<intptr_t>(left->row) * colour->format.bytesPerRow + x0;
    row->depth = reinterpret_cast<uint16_t*>(depth->pixels +
                                             static_cast<intptr_t>(left->row) * depth->format.bytesPerRow) +
                 x0;
    return true;
}

// The runs of the fillers' own perspective spans, as the walk (tsRaster_WalkPersp, steps first at the
// tail) hands them over: a run's 16.16 start and steps at the mip level, biased, are made when the
// walk reaches it, and the run is drawn only once the next run's are made (or the row ends). Those
// come at the end of a chain of divisions and conversions; made ahead they are no longer waited for
// before the pixels.
struct tsRasterPolyZ_PerspRuns
{
    struct Run
    {
        int32_t u, v, du, dv, pixels;
    };
    int32_t level, uBias, vBias;
    Run pending{};
    bool queued = false;

    // The run of the walk's segment: pixels from (u0, v0) stepping towards (u1, v1) over steps steps.
    // A last pixel on its own (steps 0) costs no divide: it carries on from the run before it, or
    // takes the row's start rounded down when it is the whole row.
    [[gnu::always_inline]] inline Run Next(int32_t pixels, int32_t steps, float u0, float v0, float u1,
                                           float v1) const
    {
        if (steps > 0)
        {
            const float k = tsSpanBuffer_recipFloat[steps];
            const tsRasterRunStart run = tsRaster_RunStart(u0, v0, (u1 - u0) * k, (v1 - v0) * k, level);
            return Run{run.u + uBias, run.v + vBias, run.du, run.dv, pixels};
        }
        if (!queued)
            return Run{(tsRasterPolyZ_Fixed(u0) >> level) + uBias, (tsRasterPolyZ_Fixed(v0) >> level) + vBias, 0, 0,
                       pixels};
        const uint32_t n = static_cast<uint32_t>(pending.pixels);
        return Run{static_cast<int32_t>(static_cast<uint32_t>(pending.u) + n * static_cast<uint32_t>(pending.du)),
                   static_cast<int32_t>(static_cast<uint32_t>(pending.v) + n * static_cast<uint32_t>(pending.dv)), 0,
                   0, pixels};
    }

    // Queues the next run; true when there was a run before it, now to be drawn, copied to *before.
    [[gnu::always_inline]] inline bool Queue(const Run& next, Run* before)
    {
        const bool had = queued;
        *before = pending;
        pending = next;
        queued = true;
        return had;
    }
};
