#pragma once
// The polygon queue between the drawing code and the rasterisers.
//
// Everything drawn in 3-D becomes a screen-space polygon in one queue. A drawing routine reserves the
// next entry (tsCache_AllocPolygon), writes its projected vertices straight into the entry's slots of
// three shared vertex pools, fills in modes, material and lights, and submits it. A flush hands the
// whole queue to one drawing path: the 3-D device, the span buffer, or polygon by polygon to the
// rasteriser without depth buffer or the depth-buffered one. Keeping the whole pass in one queue is
// what lets the span buffer resolve visibility across it and lets a pass be sorted far to near.
//
// The per-polygon paths reach the fillers through one table per rasteriser (tsCache_SetFillers,
// tsCache_SetFillersZ), which the rasterisers install when the render library starts them, and the
// whole-queue paths through tsCache_SetPaths. The software rasterisers are built into this library
// with it (the flush names the span buffer's reset and flush directly, and the fillers read the
// render library's state); the tables let the 3-D device's path be added where it is defined and let
// a test watch the choices with recording tables.

#include "tsVector.h"

#include <cstdint>

struct tsColormap;
struct tsMaterial;
struct tsMaterialCel;
struct tsSpanPoly;
struct tD3DTriangle;

constexpr int TSCACHE_MAX_POLYGONS = 1024;
constexpr int TSCACHE_POOL_SIZE = 32768; // entries of each vertex pool
// The most vertices one polygon may have: the clip routines never produce more, and a reserved entry
// is only handed out with this many free entries in every pool.
constexpr int TSCACHE_MAX_VERTICES = 32;

// tsPolygon::flags
constexpr uint32_t TSPOLYGON_CUSTOM = 0x1; // drawn by its own routines instead of the standard dispatch
// tsPolygon::faceFlags: the face type bits the drawing paths read.
constexpr uint32_t TSPOLYGON_TRANSLUCENT = 0x2;

// Pool mask of tsCache_SubmitPolygon: the pools whose reserved slots the polygon used.
constexpr uint32_t TSCACHE_POOL_VERTICES = 0x1;
constexpr uint32_t TSCACHE_POOL_TEXVERTICES = 0x2;
constexpr uint32_t TSCACHE_POOL_INTENSITIES = 0x4;
constexpr uint32_t TSCACHE_POOL_EDGE_LINES = 0x8;

// The line a polygon's edge lies on, upper end first (y0 <= y1). Where a clip shortened the edge, the
// rasterisers take its x on each row from the ends of the edge as every polygon sharing it sees it,
// not from the clipped ends, which lie on the same line only to single precision: two polygons
// meeting along the line then split its pixels between them exactly.
struct tsEdgeLine
{
    float x0, y0;
    float x1, y1;
};
// The ends of the line the rasterisers step an edge along, from its upper vertex down to the lower one
// (neighbours in a ring of count vertices): the polygon's line for that edge, or the two vertices.
inline tsEdgeLine tsCache_EdgeEnds(const tsVector3* vertices, const tsEdgeLine* lines, int32_t count,
                                   int32_t upper, int32_t lower)
{
    if (lines) return lines[lower == (upper + 1 == count ? 0 : upper + 1) ? upper : lower];
    return {vertices[upper].x, vertices[upper].y, vertices[lower].x, vertices[lower].y};
}

struct tsPolygon;

// A polygon's own drawing routine, called where a filler would be, with the cel (null without a
// material) and the light level 0..63 (0 where the lighting has no single level).
using tsPolygonDrawFn = void (*)(tsPolygon* polygon, tsMaterialCel* cel, float level);
// A polygon's own span-buffer set-up, called in place of the mode set-up.
using tsPolygonSpanSetupFn = void (*)(tsSpanPoly* record, tsMaterialCel* cel, float level);

struct tsPolygon
{
    uint32_t flags;     // TSPOLYGON_CUSTOM
    uint32_t faceFlags; // the face's type flags; TSPOLYGON_TRANSLUCENT blends it
    // Modes as the submitting code chose them; the drawing paths clamp them again to the caps.
    int32_t geometryMode;
    int32_t lightingMode;
    int32_t textureMode;
    tsPolygonDrawFn customDraw;       // with TSPOLYGON_CUSTOM, the per-polygon paths call this
    tsPolygonSpanSetupFn customSetup; // with TSPOLYGON_CUSTOM, the span buffer calls this
    int32_t vertexCount;              // 3..32 once queued
    tsVector3* vertices;              // screen x, screen y (down) in pixels, camera depth (> 0)
    tsVector2* texVertices;           // u, v in texels of the cel's full-size texture
    float* intensities;               // 0..1 as submitted; the dispatch rewrites them as levels 0..63
    const tsEdgeLine* edgeLines;      // per edge (vertex i to i + 1), or null: the vertices' own lines
    tsMaterial* material;             // or null
    int32_t celIndex;                 // -1: the material's current cel
    float ambient;                    // the light floor 0..1, with TS_RENDER_AMBIENT_FLOOR
    float faceLight;                  // the face's light (diffuse); the dispatch stores the level here
    float extraLight;                 // added to every light of the polygon
    tsColormap* colormap;             // current when the polygon was submitted
    int32_t reversed;                 // 0: from the top vertex, rising indices walk down the left side
    // Pixel bounds: the ceilings of the smallest and largest screen x and y.
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    float nearZ; // smallest and largest vertex depth
    float farZ;
    int32_t topVertex;    // first vertex of the smallest screen y
    int32_t bottomVertex; // first vertex of the largest screen y
    uint32_t sortKey;     // the render setting current at submission
};

// The queue, read by the drawing paths during a flush.
extern tsPolygon tsCache_polygons[TSCACHE_MAX_POLYGONS];
extern uint32_t tsCache_polygonCount;
extern tsVector3 tsCache_vertexPool[TSCACHE_POOL_SIZE];
extern tsVector2 tsCache_texVertexPool[TSCACHE_POOL_SIZE];
extern float tsCache_intensityPool[TSCACHE_POOL_SIZE];
extern tsEdgeLine tsCache_edgeLinePool[TSCACHE_POOL_SIZE];
extern uint32_t tsCache_edgeLinePoolUsed;
extern uint32_t tsCache_vertexPoolUsed;
extern uint32_t tsCache_texVertexPoolUsed;
extern uint32_t tsCache_intensityPoolUsed;

// Reserves the next entry, cleared, with its pool pointers set (but edgeLines: a caller that gives its
// edges lines points it at the next free entries of the edge-line pool); flushes first when the queue
// is full.
// Null when any pool has fewer than TSCACHE_MAX_VERTICES free entries. The entry is not queued until
// it is submitted, so the caller may abandon it.
tsPolygon* tsCache_AllocPolygon();
// Completes the reserved entry: stores flags and vertex count, computes bounds, depth range and top
// and bottom vertex, stamps the current colormap and sort key, and takes its pool entries (poolMask of
// TSCACHE_POOL_ bits). 0, changing nothing that is queued, when the queue is full, the vertex count is
// outside 3..32, a vertex is not a finite number, or the polygon covers no pixel row or column.
int tsCache_SubmitPolygon(uint32_t flags, int32_t vertexCount, uint32_t poolMask);
// Draws the queue through the path the render settings choose, counts it as drawn and empties it.
void tsCache_Flush();
// Empties the queue and the pools without drawing.
void tsCache_Reset();
// Far to near: negative when a is farther (larger nearZ) than b.
int tsCache_CompareDepth(const tsPolygon* a, const tsPolygon* b);

// Per-polygon dispatch: clamps the modes to the caps, picks the cel and the light levels and calls one
// filler. 0 when the geometry in effect is none, else 1, also when nothing was drawn.
int tsCache_DrawPolygon(tsPolygon* polygon);  // rasteriser without depth buffer
int tsCache_DrawPolygonZ(tsPolygon* polygon); // depth-buffered rasteriser
int tsCache_DrawCustom(tsPolygon* polygon);   // the polygon's own customDraw

// What the dispatch decides for one polygon before it picks a filler, shared with the span buffer's
// set-up: the modes clamped to the caps, the cel (null without one; a textured cel no rasteriser can
// read turns the geometry solid) and the light, rewritten into the polygon as levels 0..63 (faceLight
// for lighting 0 and 1, the intensities for Gouraud). 0 when the geometry in effect is none.
struct tsPolygonChoice
{
    int32_t geometry;
    int32_t lighting;
    int32_t texture;
    tsMaterialCel* cel;
    float level; // the one level of lighting 0 and 1, else 0
};
int tsCache_ChoosePolygon(tsPolygon* polygon, tsPolygonChoice* choice);

// Filler signatures: the Flat groups take the light level 0..63 as a third argument.
using tsFillFn = void (*)(tsPolygon* polygon, tsMaterialCel* cel);
using tsFillLevelFn = void (*)(tsPolygon* polygon, tsMaterialCel* cel, float level);

// Variant index of the solid (first two only) and textured filler groups.
constexpr int TSCACHE_VARIANT_PLAIN = 0;
constexpr int TSCACHE_VARIANT_TRANSLUCENT = 1;
constexpr int TSCACHE_VARIANT_KEYED = 2;
constexpr int TSCACHE_VARIANT_TRANSLUCENT_KEYED = 3;
constexpr int TSCACHE_SOLID_VARIANTS = 2;
constexpr int TSCACHE_TEXTURE_VARIANTS = 4;
constexpr int TSCACHE_TEXTURE_MODES = 2; // TS_TEXTURE_AFFINE, TS_TEXTURE_PERSPECTIVE

// The fillers of one rasteriser. A null entry draws nothing.
struct tsRasterFillers
{
    tsFillFn point;
    tsFillFn wire;
    tsFillFn solidFull[TSCACHE_SOLID_VARIANTS];
    tsFillLevelFn solidFlat[TSCACHE_SOLID_VARIANTS];
    tsFillFn solidGouraud[TSCACHE_SOLID_VARIANTS];
    // [texture mode][variant]: affine then perspective.
    tsFillFn textureFull[TSCACHE_TEXTURE_MODES][TSCACHE_TEXTURE_VARIANTS];
    tsFillLevelFn textureFlat[TSCACHE_TEXTURE_MODES][TSCACHE_TEXTURE_VARIANTS];
    tsFillFn textureGouraud[TSCACHE_TEXTURE_MODES][TSCACHE_TEXTURE_VARIANTS];
};

// Install the filler table of the rasteriser without depth buffer (SetFillers) or of the
// depth-buffered one (SetFillersZ); the table must outlive its use. Each returns the table it
// replaces. Null installs the empty table, with which nothing is drawn.
const tsRasterFillers* tsCache_SetFillers(const tsRasterFillers* fillers);
const tsRasterFillers* tsCache_SetFillersZ(const tsRasterFillers* fillers);

// The whole-queue drawing paths of the flush. A null entry draws nothing.
struct tsCachePaths
{
    int (*drawHardware)();     // the 3-D device draws every queued polygon
    void (*spanBufferReset)(); // before spanBufferFlush
    void (*spanBufferFlush)(); // the span buffer draws every queued polygon
};

// Installs the flush's whole-queue paths; returns the table it replaces. Null restores the built-in
// one: tsCache_DrawHardware, tsSpanBuffer_Reset and tsSpanBuffer_Flush.
const tsCachePaths* tsCache_SetPaths(const tsCachePaths* paths);

// The hardware path: every queued polygon as transformed-and-lit vertices and triangles in the 3-D
// device's batches, coloured per vertex from its colormap, light and the frame's palette effect, with
// its texture made resident in the device's cache. 0 when a texture could not be made resident even
// in an empty batch (the rest of the queue is dropped; the flush still empties it).
int tsCache_DrawHardware();
void tsCache_BeginHardwareBatch();
// Executes the batch being built when it holds any vertex, without beginning another.
void tsCache_FlushHardwareBatch();
// The order of textured triangles under depth testing: textures loaded without alpha first, then by
// cache entry, so that equal textures are neighbours. Negative, 0 or positive.
int tsCache_CompareTexture(const tD3DTriangle* a, const tD3DTriangle* b);
