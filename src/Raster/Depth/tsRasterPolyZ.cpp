#include "tsRasterPolyZ.h"

#include "tsRasterSpanZ.h"

#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsDraw2D.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"
#include "tsVector.h"

#include "stdDisplay.h"
#include "stdFloat.h"

#include <algorithm>
#include <cmath>

int32_t tsRasterPolyZ_vertexCount;
const tsVector3* tsRasterPolyZ_vertices;
const tsEdgeLine* tsRasterPolyZ_edgeLines;
const tsVector2* tsRasterPolyZ_texVertices;
const float* tsRasterPolyZ_intensities;
int32_t tsRasterPolyZ_topVertex;
int32_t tsRasterPolyZ_bottomVertex;
int32_t tsRasterPolyZ_leftStep;
int32_t tsRasterPolyZ_rightStep;
float tsRasterPolyZ_invZ[TSRASTERPOLYZ_MAX_VERTICES];
uint8_t tsRasterPolyZ_colour;
int32_t tsRasterPolyZ_depthShift;
const uint8_t* tsRasterPolyZ_lightRow;
const uint8_t* tsRasterPolyZ_translucency;

int32_t tsRasterPolyZ_maxMipLevel;
int32_t tsRasterPolyZ_mipLevel;
int32_t tsRasterPolyZ_uBias;
int32_t tsRasterPolyZ_vBias;
const uint8_t* tsRasterPolyZ_texels;
int32_t tsRasterPolyZ_texWidth;
int32_t tsRasterPolyZ_log2Width;
uint32_t tsRasterPolyZ_uMask;
uint32_t tsRasterPolyZ_vMask;
tsRasterSpanFn tsRasterPolyZ_spanFn;

float tsRasterPolyZ_uOverZ[TSRASTERPOLYZ_MAX_VERTICES];
float tsRasterPolyZ_vOverZ[TSRASTERPOLYZ_MAX_VERTICES];
float tsRasterPolyZ_dInvZdx;
float tsRasterPolyZ_dInvZdy;
float tsRasterPolyZ_dUZdx;
float tsRasterPolyZ_dUZdy;
float tsRasterPolyZ_dVZdx;
float tsRasterPolyZ_dVZdy;
int32_t tsRasterPolyZ_dInvZdxFixed;
float tsRasterPolyZ_dInvZdx16;
float tsRasterPolyZ_dUZdx16;
float tsRasterPolyZ_dVZdx16;

int32_t tsRasterPolyZ_Fixed(float value)
{
    return floorToInt(value * 65536.0f);
}

namespace
{
using tsRasterLight::Flat;
using tsRasterLight::Full;
using tsRasterLight::Gouraud;

constexpr int OPAQUE = TSRASTER_OPAQUE;
constexpr int TRANSLUCENT = TSRASTER_TRANSLUCENT;
constexpr int KEYED = TSRASTER_KEYED;
constexpr int TRANSLUCENT_KEYED = TSRASTER_TRANSLUCENT | TSRASTER_KEYED;

constexpr int32_t LIGHT_ROW_MAX = TSCOLORMAP_LIGHT_LEVELS - 1;

enum class Geometry
{
    Solid,
    Affine,
    Persp
};

// ---------------------------------------------------------------------------------------------------
// Polygon state

// The current canvas when both of its buffers can take a depth-tested polygon, with the area both
// cover.
const tsCanvas* Target(tsCanvasArea* area)
{
    constexpr tsCanvasNeeds needs{TSCANVAS_NEEDS_DEPTH, 0, 0};
    if (!tsCamera_current || !tsCanvas_Check(tsCamera_current->canvas, needs, area)) return nullptr;
    return tsCamera_current->canvas;
}

// Loads the frame every solid and textured filler shares. Refuses what would draw outside the
// buffers: the fillers do not clip, and under the coverage rule a vertex anywhere from 0 to the
// buffers' width and height (borders included) keeps every pixel inside. NaN fails the tests too.
bool LoadFrame(const tsPolygon* polygon)
{
    if (!polygon || !polygon->vertices) return false;
    const int32_t n = polygon->vertexCount;
    if (n < 3 || n > TSRASTERPOLYZ_MAX_VERTICES) return false;
    if (polygon->topVertex < 0 || polygon->topVertex >= n || polygon->bottomVertex < 0 ||
        polygon->bottomVertex >= n)
        return false;
    tsCanvasArea area;
    const tsCanvas* canvas = Target(&area);
    if (!canvas) return false;
    const float width = static_cast<float>(area.x2 + 1);
    const float height = static_cast<float>(area.y2 + 1);
    float top = height, bottom = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        const tsVector3& p = polygon->vertices[i];
        if (!(p.x >= 0.0f && p.x <= width && p.y >= 0.0f && p.y <= height)) return false;
        if (!(p.z > 0.0f && p.z <= 3.4e38f)) return false;
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // The rows the polygon can touch hold what the span buffer's flushes left there.
    tsSpanBuffer_WriteNotedDepth(canvas, static_cast<int32_t>(top), static_cast<int32_t>(bottom));

    tsRasterPolyZ_vertexCount = n;
    tsRasterPolyZ_vertices = polygon->vertices;
    tsRasterPolyZ_edgeLines = polygon->edgeLines;
    tsRasterPolyZ_topVertex = polygon->topVertex;
    tsRasterPolyZ_bottomVertex = polygon->bottomVertex;
    tsRasterPolyZ_depthShift = canvas->depthShift;
    // With the flag clear the indices rise down the left side of the polygon on screen.
    tsRasterPolyZ_leftStep = polygon->reversed ? -1 : 1;
    tsRasterPolyZ_rightStep = -tsRasterPolyZ_leftStep;
    return true;
}

void LoadInvZ()
{
    for (int32_t i = 0; i < tsRasterPolyZ_vertexCount; ++i)
        tsRasterPolyZ_invZ[i] = 1.0f / tsRasterPolyZ_vertices[i].z;
}

// The polygon colormap's light table, or null when it has none (a 16-bit colormap).
const uint8_t* LightTable(const tsPolygon* polygon)
{
    return polygon->colormap ? polygon->colormap->lightTable : nullptr;
}

const uint8_t* DisplayTranslucency()
{
    return tsColormap_display ? tsColormap_display->translucencyTable : nullptr;
}

// The light-table row of a one-level polygon: the whole part of its level 0..63.
int32_t LevelRow(float level)
{
    return std::clamp(floorToInt(level), 0, LIGHT_ROW_MAX); // NaN gives the indefinite, row 0
}

// ---------------------------------------------------------------------------------------------------
// Edge walking

int32_t Wrap(int32_t index)
{
    if (index < 0) return tsRasterPolyZ_vertexCount - 1;
    if (index > tsRasterPolyZ_vertexCount - 1) return 0;
    return index;
}

// Loads the next edge of one side below the edge's vertex that crosses at least one row boundary.
// The solid and affine edges carry x, 1/z (and u, v, light) interpolated down the edge; the
// perspective edges carry x (and light) and, on the left side, 1/z, u/z and v/z from the polygon's
// planes.
template <Geometry G, bool WithLight, bool Left> int NextEdge(tsRasterEdge* edge)
{
    const int32_t bottom = tsRasterPolyZ_bottomVertex;
    int32_t cur = edge->vertex;
    if (cur == bottom) return 1;
    const int32_t step = Left ? tsRasterPolyZ_leftStep : tsRasterPolyZ_rightStep;
    const tsVector3* p = tsRasterPolyZ_vertices;

    int32_t next, row, rows;
    for (;;)
    {
        next = Wrap(cur + step);
        row = ceilToInt(p[cur].y);
        rows = ceilToInt(p[next].y) - row;
        if (rows > 0) break;
        // A flat edge, one inside a row, or one running upward draws no row.
        if (next == bottom) return 1;
        cur = next;
    }
    edge->row = row;
    edge->rowsLeft = rows;

    const float xc = p[cur].x;
    const float pre = std::ceil(p[cur].y) - p[cur].y;
    const float* in = tsRasterPolyZ_intensities;

    // x on the edge's line at the row, also for an edge one row tall (tsRaster_SetEdgeX); the
    // attributes prestepped from the upper vertex.
    const tsEdgeLine line =
        tsCache_EdgeEnds(p, tsRasterPolyZ_edgeLines, tsRasterPolyZ_vertexCount, cur, next);
    tsRaster_SetEdgeX(edge, line.x0, line.y0, line.x1, line.y1);
    if constexpr (G != Geometry::Persp)
    {
        const tsVector2* t = tsRasterPolyZ_texVertices;
        const float* invZ = tsRasterPolyZ_invZ;
        const float q = 1.0f / (p[next].y - p[cur].y);
        edge->oozStep = (invZ[next] - invZ[cur]) * q;
        edge->ooz = invZ[cur] + pre * edge->oozStep;
        if constexpr (G == Geometry::Affine)
        {
            const float su = (t[next].x - t[cur].x) * q;
            edge->uStep = tsRasterPolyZ_Fixed(su);
            edge->u = tsRasterPolyZ_Fixed(su * pre + t[cur].x);
            const float sv = (t[next].y - t[cur].y) * q;
            edge->vStep = tsRasterPolyZ_Fixed(sv);
            edge->v = tsRasterPolyZ_Fixed(sv * pre + t[cur].y);
        }
        if constexpr (WithLight)
        {
            const float sl = (in[next] - in[cur]) * q;
            edge->lightStep = tsRasterPolyZ_Fixed(sl);
            edge->light = tsRasterPolyZ_Fixed(sl * pre + in[cur]);
        }
    }
    else
    {
        float slope;
        if constexpr (WithLight)
        {
            const float r = 1.0f / (p[next].y - p[cur].y);
            slope = (p[next].x - xc) * r;
            const float sl = (in[next] - in[cur]) * r;
            edge->lightStep = tsRasterPolyZ_Fixed(sl);
            edge->light = tsRasterPolyZ_Fixed(sl * pre + in[cur]);
        }
        else
        {
            slope = (p[next].x - xc) / (p[next].y - p[cur].y);
        }
        const float xrow = slope * pre + xc;
        if constexpr (Left)
        {
            edge->oozStep = slope * tsRasterPolyZ_dInvZdx + tsRasterPolyZ_dInvZdy;
            edge->uozStep = slope * tsRasterPolyZ_dUZdx + tsRasterPolyZ_dUZdy;
            edge->vozStep = slope * tsRasterPolyZ_dVZdx + tsRasterPolyZ_dVZdy;
            // The planes at the edge's point on its first row.
            const float dx = xrow - xc;
            edge->ooz = tsRasterPolyZ_invZ[cur] + pre * tsRasterPolyZ_dInvZdy + dx * tsRasterPolyZ_dInvZdx;
            edge->uoz = tsRasterPolyZ_uOverZ[cur] + pre * tsRasterPolyZ_dUZdy + dx * tsRasterPolyZ_dUZdx;
            edge->voz = tsRasterPolyZ_vOverZ[cur] + pre * tsRasterPolyZ_dVZdy + dx * tsRasterPolyZ_dVZdx;
        }
    }
    edge->vertex = next;
    return 0;
}

// One row down the current edge.
template <Geometry G, bool WithLight, bool Left> inline void StepEdge(tsRasterEdge* edge)
{
    tsRaster_StepX(edge);
    if constexpr (G != Geometry::Persp || Left) edge->ooz += edge->oozStep;
    if constexpr (G == Geometry::Affine)
    {
        edge->u += edge->uStep;
        edge->v += edge->vStep;
    }
    if constexpr (G == Geometry::Persp && Left)
    {
        edge->uoz += edge->uozStep;
        edge->voz += edge->vozStep;
    }
    if constexpr (WithLight) edge->light += edge->lightStep;
    ++edge->row;
}

// A filler's pair of edge walkers, one per side.
struct Walkers
{
    int (*left)(tsRasterEdge* edge);
    int (*right)(tsRasterEdge* edge);
};

// The row loop every filler shares: both sides walk down from the top vertex, the left one first, and
// the first side to reach the bottom vertex ends the polygon. A plain textured filler chooses its span
// once both sides have their first edge.
// The same walk for a member that draws its rows in batches: the rows are handed over a batch at a
// time, in order.
template <bool WithLight>
void DrawRowBatches(const Walkers& walk, tsRasterSpanZ_RowsFn draw, tsRasterEdge* left, tsRasterEdge* right)
{
    tsRasterSpanZ_Rows rows{};
    int32_t n = 0;
    for (;;)
    {
        tsRasterSpanZ_SetRow(&rows, n, left, right);
        if (++n == TSRASTERSPANZ_ROWS)
        {
            rows.count = n;
            draw(&rows);
            n = 0;
        }
        bool end;
        if (--left->rowsLeft == 0)
            end = walk.left(left) != 0;
        else
        {
            StepEdge<Geometry::Persp, WithLight, true>(left);
            end = false;
        }
        if (!end)
        {
            if (--right->rowsLeft == 0)
                end = walk.right(right) != 0;
            else
                StepEdge<Geometry::Persp, WithLight, false>(right);
        }
        if (end)
        {
            rows.count = n;
            if (n > 0) draw(&rows);
            return;
        }
    }
}

template <Geometry G, bool WithLight>
void DrawRows(const Walkers& walk, tsRasterSpanFn span, tsRasterSpanFn (*choose)(),
              tsRasterSpanZ_RowsFn (*chooseBatches)() = nullptr)
{
    tsRasterEdge left{}, right{};
    left.vertex = tsRasterPolyZ_topVertex;
    right.vertex = tsRasterPolyZ_topVertex;
    if (walk.left(&left)) return;
    if (walk.right(&right)) return;
    if (choose)
    {
        tsRasterPolyZ_spanFn = choose();
        span = tsRasterPolyZ_spanFn;
    }
    if constexpr (G == Geometry::Persp)
    {
        if (chooseBatches)
            if (const tsRasterSpanZ_RowsFn draw = chooseBatches())
                return DrawRowBatches<WithLight>(walk, draw, &left, &right);
    }
    for (;;)
    {
        span(&left, &right);
        if (--left.rowsLeft == 0)
        {
            if (walk.left(&left)) return;
        }
        else
        {
            StepEdge<G, WithLight, true>(&left);
        }
        if (--right.rowsLeft == 0)
        {
            if (walk.right(&right)) return;
        }
        else
        {
            StepEdge<G, WithLight, false>(&right);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Spans

// The light of a Gouraud span at its first pixel and its step per pixel.
inline void SpanLight(const tsRasterEdge* left, const tsRasterEdge* right, const tsRasterPolyZ_Row& r,
                      int32_t* light, int32_t* step)
{
    *step = tsRaster_LightStep(left->light, right->light, r.count);
    *light = left->light + tsRaster_MulShift16(r.xl - left->x, *step);
}

// Solid spans. The one-level colour is lit before the polygon starts, so it draws as Full does.
template <tsRasterLight Light, int Blend> void SpanSolid(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterPolyZ_Row r;
    if (!tsRasterPolyZ_SpanRow(left, right, &r)) return;
    const float pre = static_cast<float>(r.xl - left->x) * (1.0f / 65536.0f);
    const float dz = (right->ooz - left->ooz) * tsSpanBuffer_recipFloat[r.count];
    const int32_t zStep = tsRasterPolyZ_FixedDepth(dz);
    int32_t z = tsRasterPolyZ_FixedDepth(left->ooz + dz * pre);
    int32_t light = 0, lightStep = 0;
    if constexpr (Light == Gouraud) SpanLight(left, right, r, &light, &lightStep);

    const uint32_t colour = tsRasterPolyZ_colour;
    const int32_t shift = tsRasterPolyZ_depthShift;
    const uint8_t* table = tsRasterPolyZ_lightRow;
    const uint8_t* trans = tsRasterPolyZ_translucency;
    constexpr tsRasterLight Shading = Light == Gouraud ? Gouraud : Full;
    for (int32_t i = 0; i < r.count; ++i)
    {
        const uint32_t d = tsRasterPolyZ_DepthValue(z, shift);
        if (d > r.depth[i])
        {
            r.colour[i] = tsRaster_Shade<Shading, Blend>(colour, r.colour[i], light, table, trans);
            r.depth[i] = static_cast<uint16_t>(d);
        }
        z += zStep;
        light += lightStep;
    }
}

// What the textured pixels of the fillers' own spans read, taken into locals once a row: a colour
// stored through a byte pointer may alias the module's variables, which would be read again for every
// pixel.
struct TexturedState
{
    const uint8_t* texels;
    uint32_t uMask, vMask;
    int vShift; // 16 - log2 width
    const uint8_t* lightRow;
    const uint8_t* translucency;
};

inline TexturedState LoadTexturedState()
{
    return TexturedState{tsRasterPolyZ_texels, tsRasterPolyZ_uMask,     tsRasterPolyZ_vMask,
                         16 - tsRasterPolyZ_log2Width, tsRasterPolyZ_lightRow, tsRasterPolyZ_translucency};
}

// One textured pixel of the fillers' own spans: depth test, texel fetch (only for a pixel that
// passed), key test, light and blend, then colour and depth.
template <tsRasterLight Light, int Blend>
inline void TexturedPixel(const TexturedState& s, uint8_t* colour, uint16_t* depth, uint32_t d, int32_t u,
                          int32_t v, int32_t light)
{
    if (d <= *depth) return;
    const uint32_t t = tsRaster_Texel<TSRASTER_ANY_WIDTH>(s.texels, u, v, s.uMask, s.vMask, s.vShift);
    if (tsRaster_Skips<Blend>(t)) return;
    *colour = tsRaster_Shade<Light, Blend>(t, *colour, light, s.lightRow, s.translucency);
    *depth = static_cast<uint16_t>(d);
}

// The affine span of the plain fillers at any depth shift and of every translucent and keyed filler:
// u, v, light and 1/z stepped linearly across the row from the left edge.
template <tsRasterLight Light, int Blend> void SpanAffine(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterPolyZ_Row r;
    if (!tsRasterPolyZ_SpanRow(left, right, &r)) return;
    const int32_t pre = r.xl - left->x;
    const int32_t recip = tsSpanBuffer_recipFixed[r.count];
    const int32_t level = tsRasterPolyZ_mipLevel;
    // The prestep uses the whole-level step; the bias is added at the mip level.
    const int32_t du = tsRaster_MulShift16(right->u - left->u, recip);
    const int32_t dv = tsRaster_MulShift16(right->v - left->v, recip);
    int32_t u = ((left->u + tsRaster_MulShift16(pre, du)) >> level) + tsRasterPolyZ_uBias;
    int32_t v = ((left->v + tsRaster_MulShift16(pre, dv)) >> level) + tsRasterPolyZ_vBias;
    const int32_t uStep = du >> level;
    const int32_t vStep = dv >> level;
    int32_t light = 0, lightStep = 0;
    if constexpr (Light == Gouraud) SpanLight(left, right, r, &light, &lightStep);
    const float dz = (right->ooz - left->ooz) * tsSpanBuffer_recipFloat[r.count];
    const int32_t zStep = tsRasterPolyZ_FixedDepth(dz);
    int32_t z = tsRasterPolyZ_FixedDepth(left->ooz + (static_cast<float>(pre) / 65536.0f) * dz);

    const int32_t shift = tsRasterPolyZ_depthShift;
    const TexturedState state = LoadTexturedState();
    for (int32_t i = 0; i < r.count; ++i)
    {
        TexturedPixel<Light, Blend>(state, r.colour + i, r.depth + i, tsRasterPolyZ_DepthValue(z, shift), u,
                                    v, light);
        z += zStep;
        u += uStep;
        v += vStep;
        light += lightStep;
    }
}

// The perspective span of the plain fillers at any depth shift and of every translucent and keyed
// filler. u and v are divided out at the start of the row and at the end of each run of the row's
// plan; inside a run they step linearly in 16.16. 1/z steps by the polygon's fixed-point gradient
// across the whole row.
template <tsRasterLight Light, int Blend> void SpanPersp(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterPolyZ_Row r;
    if (!tsRasterPolyZ_SpanRow(left, right, &r)) return;

    const float gz = tsRasterPolyZ_dInvZdx, gu = tsRasterPolyZ_dUZdx, gv = tsRasterPolyZ_dVZdx;
    const float gz16 = tsRasterPolyZ_dInvZdx16, gu16 = tsRasterPolyZ_dUZdx16, gv16 = tsRasterPolyZ_dVZdx16;
    // The prestep to the first pixel is formed rounding toward zero in single precision (by the vector
    // unit's own rounding where there is one); everything after the depth start rounds to nearest.
    const float pre = static_cast<float>(r.xl - left->x) / 65536.0f;
    const stdFloat_Three start = tsRasterSpanZ_WidePrestep(pre, left->ooz, gz, left->uoz, gu, left->voz, gv);
    const float iz = start.x, uz = start.y, vz = start.z;
    int32_t z = tsRasterPolyZ_FixedDepth(iz);
    const int32_t zStep = tsRasterPolyZ_dInvZdxFixed;
    const float zs = 1.0f / iz;
    int32_t light = 0, lightStep = 0;
    if constexpr (Light == Gouraud) SpanLight(left, right, r, &light, &lightStep);

    const int32_t shift = tsRasterPolyZ_depthShift;
    const TexturedState state = LoadTexturedState();
    uint8_t* colour = r.colour;
    uint16_t* depth = r.depth;
    auto draw = [&](const tsRasterPolyZ_PerspRuns::Run& run)
    {
        int32_t pu = run.u, pv = run.v;
        for (int32_t i = 0; i < run.pixels; ++i)
        {
            TexturedPixel<Light, Blend>(state, colour++, depth++, tsRasterPolyZ_DepthValue(z, shift), pu, pv,
                                        light);
            z += zStep;
            pu += run.du;
            pv += run.dv;
            light += lightStep;
        }
    };

    tsRasterPolyZ_PerspRuns runs{tsRasterPolyZ_mipLevel, tsRasterPolyZ_uBias, tsRasterPolyZ_vBias};
    tsRasterNearest a;
    tsRaster_WalkPersp<tsRasterTail::StepsFirst>(
        a, r.x0, r.count, iz, uz, vz, zs * uz, zs * vz, tsRasterPerspPlane{gz, gu, gv, gz16, gu16, gv16},
        [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
        {
            tsRasterPolyZ_PerspRuns::Run before;
            if (runs.Queue(runs.Next(pixels, steps, u0, v0, u1, v1), &before)) draw(before);
        });
    if (runs.queued) draw(runs.pending);
}

// ---------------------------------------------------------------------------------------------------
// Texture set-up

// The plane vertices of the polygon being filled.
void GradientTriangle(int32_t* p1, int32_t* p2, int32_t* p3)
{
    const tsRasterPlaneVertices p =
        tsRaster_ChoosePlaneVertices(tsRasterPolyZ_vertices, tsRasterPolyZ_vertexCount,
                                     tsRasterPolyZ_topVertex, tsRasterPolyZ_bottomVertex);
    *p1 = p.top;
    *p2 = p.bottom;
    *p3 = p.third;
}

// The exact plane through the triangle's three values of a quantity, as screen gradients.
struct Plane
{
    float x1, y1, x2, y2, x3, y3;
    float inv; // 1 / twice the signed area; 0 for a triangle without area
};

Plane MakePlane(int32_t p1, int32_t p2, int32_t p3)
{
    const tsVector3* p = tsRasterPolyZ_vertices;
    Plane t{p[p1].x, p[p1].y, p[p2].x, p[p2].y, p[p3].x, p[p3].y, 0.0f};
    const float d = (t.y1 - t.y3) * (t.x2 - t.x3) - (t.y2 - t.y3) * (t.x1 - t.x3);
    // Without area there is no plane: the gradients stay 0 and the biases round up.
    if (d != 0.0f && std::isfinite(d)) t.inv = 1.0f / d;
    return t;
}

void Gradients(const Plane& t, float q1, float q2, float q3, float* dx, float* dy)
{
    if (t.inv == 0.0f)
    {
        *dx = 0.0f;
        *dy = 0.0f;
        return;
    }
    *dx = ((q2 - q3) * (t.y1 - t.y3) - (q1 - q3) * (t.y2 - t.y3)) * t.inv;
    *dy = ((q2 - q3) * (t.x1 - t.x3) - (q1 - q3) * (t.x2 - t.x3)) * (-t.inv);
}

int32_t MipLevel(float nearestDepth)
{
    return tsRender_MipLevelForDepth(nearestDepth, tsRasterPolyZ_maxMipLevel + 1);
}

// ---------------------------------------------------------------------------------------------------
// Fillers

// Texture state of the level the set-up chose, from a texture the render library found usable. False
// when the texture has no such level.
bool LoadMip(const tsTexture* texture, bool plain, Geometry g)
{
    const int32_t level = tsRasterPolyZ_mipLevel;
    if (level < 0 || level >= texture->mipCount) return false;
    const int32_t log2Width = texture->log2Width - level;
    const tVBuffer* mip = texture->mips[level];

    tsRasterPolyZ_texels = mip->pixels;
    if (plain) tsRasterPolyZ_texWidth = mip->format.bytesPerRow;
    tsRasterPolyZ_log2Width = log2Width;
    tsRasterPolyZ_uMask = (static_cast<uint32_t>(texture->widthMask) >> level) << 16;
    tsRasterPolyZ_vMask = (static_cast<uint32_t>(texture->heightMask) >> level) << log2Width;
    if (g == Geometry::Persp)
    {
        tsRasterPolyZ_dInvZdx16 = 16.0f * tsRasterPolyZ_dInvZdx;
        tsRasterPolyZ_dUZdx16 = 16.0f * tsRasterPolyZ_dUZdx;
        tsRasterPolyZ_dVZdx16 = 16.0f * tsRasterPolyZ_dVZdx;
    }
    return true;
}

// What each filler draws with: its edge walkers by geometry and light, its span by light and blend
// (opaque, translucent, keyed, translucent keyed).
constexpr int LightIndex(tsRasterLight light)
{
    return static_cast<int>(light);
}
constexpr int BlendIndex(int blend)
{
    return blend;
}

constexpr Walkers WALKERS[3][3] = {
    {{tsRasterPolyZ_NextEdgeLeftSolidFull, tsRasterPolyZ_NextEdgeRightSolidFull},
     {tsRasterPolyZ_NextEdgeLeftSolidFlat, tsRasterPolyZ_NextEdgeRightSolidFlat},
     {tsRasterPolyZ_NextEdgeLeftSolidGouraud, tsRasterPolyZ_NextEdgeRightSolidGouraud}},
    {{tsRasterPolyZ_NextEdgeLeftAffineFull, tsRasterPolyZ_NextEdgeRightAffineFull},
     {tsRasterPolyZ_NextEdgeLeftAffineFlat, tsRasterPolyZ_NextEdgeRightAffineFlat},
     {tsRasterPolyZ_NextEdgeLeftAffineGouraud, tsRasterPolyZ_NextEdgeRightAffineGouraud}},
    {{tsRasterPolyZ_NextEdgeLeftPerspFull, tsRasterPolyZ_NextEdgeRightPerspFull},
     {tsRasterPolyZ_NextEdgeLeftPerspFlat, tsRasterPolyZ_NextEdgeRightPerspFlat},
     {tsRasterPolyZ_NextEdgeLeftPerspGouraud, tsRasterPolyZ_NextEdgeRightPerspGouraud}},
};

constexpr tsRasterSpanFn SOLID_SPANS[3][2] = {
    {tsRasterPolyZ_SpanSolidFull, tsRasterPolyZ_SpanSolidFullTranslucent},
    {tsRasterPolyZ_SpanSolidFlat, tsRasterPolyZ_SpanSolidFlatTranslucent},
    {tsRasterPolyZ_SpanSolidGouraud, tsRasterPolyZ_SpanSolidGouraudTranslucent},
};

constexpr tsRasterSpanFn AFFINE_SPANS[3][4] = {
    {tsRasterPolyZ_SpanAffineFull, tsRasterPolyZ_SpanAffineFullTranslucent, tsRasterPolyZ_SpanAffineFullKeyed,
     tsRasterPolyZ_SpanAffineFullTranslucentKeyed},
    {tsRasterPolyZ_SpanAffineFlat, tsRasterPolyZ_SpanAffineFlatTranslucent, tsRasterPolyZ_SpanAffineFlatKeyed,
     tsRasterPolyZ_SpanAffineFlatTranslucentKeyed},
    {tsRasterPolyZ_SpanAffineGouraud, tsRasterPolyZ_SpanAffineGouraudTranslucent,
     tsRasterPolyZ_SpanAffineGouraudKeyed, tsRasterPolyZ_SpanAffineGouraudTranslucentKeyed},
};

constexpr tsRasterSpanFn PERSP_SPANS[3][4] = {
    {tsRasterPolyZ_SpanPerspFull, tsRasterPolyZ_SpanPerspFullTranslucent, tsRasterPolyZ_SpanPerspFullKeyed,
     tsRasterPolyZ_SpanPerspFullTranslucentKeyed},
    {tsRasterPolyZ_SpanPerspFlat, tsRasterPolyZ_SpanPerspFlatTranslucent, tsRasterPolyZ_SpanPerspFlatKeyed,
     tsRasterPolyZ_SpanPerspFlatTranslucentKeyed},
    {tsRasterPolyZ_SpanPerspGouraud, tsRasterPolyZ_SpanPerspGouraudTranslucent,
     tsRasterPolyZ_SpanPerspGouraudKeyed, tsRasterPolyZ_SpanPerspGouraudTranslucentKeyed},
};

template <tsRasterLight Light, int Blend> void FillSolid(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!cel || !LoadFrame(polygon)) return;
    uint32_t colour = static_cast<uint32_t>(cel->colour) & 0xFFu;
    if constexpr (Light != Full)
    {
        const uint8_t* table = LightTable(polygon);
        if (!table) return;
        if constexpr (Light == Flat) colour = table[LevelRow(level) * 256 + colour];
        if constexpr (Light == Gouraud)
        {
            if (!polygon->intensities) return;
            tsRasterPolyZ_lightRow = table;
            tsRasterPolyZ_intensities = polygon->intensities;
        }
    }
    tsRasterPolyZ_colour = static_cast<uint8_t>(colour);
    if constexpr (Blend & TRANSLUCENT) tsRasterPolyZ_translucency = DisplayTranslucency();
    LoadInvZ();
    DrawRows<Geometry::Solid, Light == Gouraud>(WALKERS[0][LightIndex(Light)],
                                                SOLID_SPANS[LightIndex(Light)][BlendIndex(Blend)], nullptr);
}

template <Geometry G, tsRasterLight Light> tsRasterSpanFn ChooseSpan()
{
    constexpr bool affine = G == Geometry::Affine;
    if (tsRasterPolyZ_depthShift != TSRASTERPOLYZ_FAMILY_DEPTH_SHIFT)
    {
        if constexpr (Light == Full)
            return affine ? tsRasterPolyZ_SpanAffineFull : tsRasterPolyZ_SpanPerspFull;
        if constexpr (Light == Flat)
            return affine ? tsRasterPolyZ_SpanAffineFlat : tsRasterPolyZ_SpanPerspFlat;
        return affine ? tsRasterPolyZ_SpanAffineGouraud : tsRasterPolyZ_SpanPerspGouraud;
    }
    const int member = tsRasterSpanZ_WidthIndex(tsRasterPolyZ_texWidth);
    if constexpr (Light == Full)
        return affine ? tsRasterSpanZ_affineFull[member] : tsRasterSpanZ_perspFull[member];
    if constexpr (Light == Flat)
        return affine ? tsRasterSpanZ_affineFlat[member] : tsRasterSpanZ_perspFlat[member];
    return affine ? tsRasterSpanZ_affineGouraud[member] : tsRasterSpanZ_perspGouraud[member];
}

// The batched form of the member ChooseSpan picks, where there is one.
template <tsRasterLight Light> tsRasterSpanZ_RowsFn ChooseBatches()
{
    if (tsRasterPolyZ_depthShift != TSRASTERPOLYZ_FAMILY_DEPTH_SHIFT) return nullptr;
    return tsRasterSpanZ_PerspRows(Light, tsRasterSpanZ_WidthIndex(tsRasterPolyZ_texWidth));
}

// The batched form of the translucent Gouraud span, where there is one.
tsRasterSpanZ_RowsFn ChooseTranslucentBatches()
{
    if (tsRasterPolyZ_depthShift != TSRASTERPOLYZ_FAMILY_DEPTH_SHIFT) return nullptr;
    return tsRasterSpanZ_PerspGouraudTranslucentRows();
}

template <Geometry G, tsRasterLight Light, int Blend>
void FillTextured(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!tsMaterial_TextureUsable(cel)) return;
    const tsTexture* texture = cel->texture;
    if constexpr ((Blend & TRANSLUCENT) != 0)
    {
        // Without a table to blend through, the polygon is drawn opaque rather than not at all.
        if (!DisplayTranslucency()) return FillTextured<G, Light, Blend & ~TRANSLUCENT>(polygon, cel, level);
        tsRasterPolyZ_translucency = DisplayTranslucency();
    }
    tsRasterPolyZ_maxMipLevel = texture->mipCount - 1;
    if (!LoadFrame(polygon) || !polygon->texVertices) return;
    tsRasterPolyZ_texVertices = polygon->texVertices;
    if constexpr (Light != Full)
    {
        const uint8_t* table = LightTable(polygon);
        if (!table) return;
        if constexpr (Light == Flat) tsRasterPolyZ_lightRow = table + LevelRow(level) * 256;
        if constexpr (Light == Gouraud)
        {
            if (!polygon->intensities) return;
            tsRasterPolyZ_lightRow = table;
            tsRasterPolyZ_intensities = polygon->intensities;
        }
    }

    constexpr bool plain = Blend == OPAQUE;
    if constexpr (G == Geometry::Affine)
        tsRasterPolyZ_SetupAffine(polygon->nearZ);
    else
        tsRasterPolyZ_SetupPersp(polygon->nearZ);
    if (!LoadMip(texture, plain, G)) return;

    constexpr bool withLight = Light == Gouraud;
    tsRasterSpanFn span = G == Geometry::Affine ? AFFINE_SPANS[LightIndex(Light)][BlendIndex(Blend)]
                                                : PERSP_SPANS[LightIndex(Light)][BlendIndex(Blend)];
    // The translucent Gouraud span has a batched sixteen-lane form at the families' depth shift; like
    // the other variants it leaves the plain fillers' choice of member alone.
    constexpr bool translucentGouraud = G == Geometry::Persp && Light == Gouraud && Blend == TRANSLUCENT;
    DrawRows<G, withLight>(WALKERS[static_cast<int>(G)][LightIndex(Light)], span,
                           plain ? ChooseSpan<G, Light> : nullptr,
                           plain && G == Geometry::Persp ? ChooseBatches<Light>
                           : translucentGouraud          ? ChooseTranslucentBatches
                                                         : nullptr);
}

// Points and outlines stay inside the canvas's clip rectangle, cut to its colour buffer.
bool OutlineTarget(const tsPolygon* polygon, const tsMaterialCel* cel, tsCanvas** canvas, int32_t* x1,
                   int32_t* y1, int32_t* x2, int32_t* y2)
{
    if (!polygon || !cel || !polygon->vertices || polygon->vertexCount < 1) return false;
    constexpr tsCanvasNeeds needs{TSCANVAS_CLIP_CUT, 0, 0};
    tsCanvasArea area;
    if (!tsCamera_current || !tsCanvas_Check(tsCamera_current->canvas, needs, &area)) return false;
    *canvas = tsCamera_current->canvas;
    *x1 = area.x1;
    *y1 = area.y1;
    *x2 = area.x2;
    *y2 = area.y2;
    tsRasterPolyZ_colour = static_cast<uint8_t>(cel->colour);
    tsRasterPolyZ_vertices = polygon->vertices;
    tsRasterPolyZ_edgeLines = polygon->edgeLines;
    tsRasterPolyZ_vertexCount = polygon->vertexCount;
    return true;
}
} // namespace

// -------------------------------------------------------------------------------------------------------
// Texture set-ups

void tsRasterPolyZ_SetupAffine(float nearestDepth)
{
    int32_t p1, p2, p3;
    GradientTriangle(&p1, &p2, &p3);
    LoadInvZ();
    const Plane plane = MakePlane(p1, p2, p3);
    const tsVector2* t = tsRasterPolyZ_texVertices;
    float dudx, dudy, dvdx, dvdy;
    Gradients(plane, t[p1].x, t[p2].x, t[p3].x, &dudx, &dudy);
    Gradients(plane, t[p1].y, t[p2].y, t[p3].y, &dvdx, &dvdy);
    tsRasterPolyZ_mipLevel = MipLevel(nearestDepth);
    tsRasterPolyZ_uBias = tsRaster_Bias(dudx, dudy);
    tsRasterPolyZ_vBias = tsRaster_Bias(dvdx, dvdy);
}

void tsRasterPolyZ_SetupPersp(float nearestDepth)
{
    int32_t p1, p2, p3;
    GradientTriangle(&p1, &p2, &p3);
    const tsVector2* t = tsRasterPolyZ_texVertices;
    for (int32_t i = 0; i < tsRasterPolyZ_vertexCount; ++i)
    {
        const float invZ = 1.0f / tsRasterPolyZ_vertices[i].z;
        tsRasterPolyZ_invZ[i] = invZ;
        tsRasterPolyZ_uOverZ[i] = t[i].x * invZ;
        tsRasterPolyZ_vOverZ[i] = t[i].y * invZ;
    }
    const Plane plane = MakePlane(p1, p2, p3);
    const float* iz = tsRasterPolyZ_invZ;
    const float* uz = tsRasterPolyZ_uOverZ;
    const float* vz = tsRasterPolyZ_vOverZ;
    Gradients(plane, iz[p1], iz[p2], iz[p3], &tsRasterPolyZ_dInvZdx, &tsRasterPolyZ_dInvZdy);
    Gradients(plane, uz[p1], uz[p2], uz[p3], &tsRasterPolyZ_dUZdx, &tsRasterPolyZ_dUZdy);
    Gradients(plane, vz[p1], vz[p2], vz[p3], &tsRasterPolyZ_dVZdx, &tsRasterPolyZ_dVZdy);
    // The one conversion of this rasteriser that truncates: a tiny negative slope of 1/z steps by 0.
    tsRasterPolyZ_dInvZdxFixed = truncToInt(tsRasterPolyZ_dInvZdx * 65536.0f);
    tsRasterPolyZ_mipLevel = MipLevel(nearestDepth);
    // The direction u and v grow in at the first vertex: the numerators of d(u/z / 1/z).
    const float nux = iz[p1] * tsRasterPolyZ_dUZdx - uz[p1] * tsRasterPolyZ_dInvZdx;
    const float nuy = iz[p1] * tsRasterPolyZ_dUZdy - uz[p1] * tsRasterPolyZ_dInvZdy;
    const float nvx = iz[p1] * tsRasterPolyZ_dVZdx - vz[p1] * tsRasterPolyZ_dInvZdx;
    const float nvy = iz[p1] * tsRasterPolyZ_dVZdy - vz[p1] * tsRasterPolyZ_dInvZdy;
    tsRasterPolyZ_uBias = tsRaster_Bias(nux, nuy);
    tsRasterPolyZ_vBias = tsRaster_Bias(nvx, nvy);
}

// -------------------------------------------------------------------------------------------------------
// Points and outlines

void tsRasterPolyZ_FillPoint(tsPolygon* polygon, tsMaterialCel* cel)
{
    tsCanvas* canvas;
    int32_t x1, y1, x2, y2;
    if (!OutlineTarget(polygon, cel, &canvas, &x1, &y1, &x2, &y2)) return;
    const tVBuffer* buffer = canvas->colourBuffer;
    for (int32_t i = 0; i < tsRasterPolyZ_vertexCount; ++i)
    {
        // A vertex clipped onto the right or bottom border rounds down to the column or row just
        // outside; it is drawn on the border instead.
        const tsVector3& p = tsRasterPolyZ_vertices[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const int32_t x = std::clamp(floorToInt(p.x), x1, x2);
        const int32_t y = std::clamp(floorToInt(p.y), y1, y2);
        buffer->pixels[static_cast<intptr_t>(y) * buffer->format.bytesPerRow + x] = tsRasterPolyZ_colour;
    }
}

void tsRasterPolyZ_FillWire(tsPolygon* polygon, tsMaterialCel* cel)
{
    tsCanvas* canvas;
    int32_t x1, y1, x2, y2;
    if (!OutlineTarget(polygon, cel, &canvas, &x1, &y1, &x2, &y2)) return;
    const int32_t n = tsRasterPolyZ_vertexCount;
    // n lines: each vertex to the next, the last one back to vertex 0 (a single vertex to itself).
    for (int32_t i = 0; i < n; ++i)
    {
        const tsVector3& p = tsRasterPolyZ_vertices[i];
        const tsVector3& q = tsRasterPolyZ_vertices[i + 1 < n ? i + 1 : 0];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
            continue;
        // The line routine does not clip: end points on the right or bottom border are kept on it,
        // and a line between two points of the rectangle stays inside it.
        tsDraw2D_Line(canvas, std::clamp(floorToInt(p.x), x1, x2), std::clamp(floorToInt(p.y), y1, y2),
                      std::clamp(floorToInt(q.x), x1, x2), std::clamp(floorToInt(q.y), y1, y2),
                      tsRasterPolyZ_colour, TSDRAW2D_SOLID);
    }
}

// -------------------------------------------------------------------------------------------------------
// Solid fillers. A translucent filler without a translucency table to blend with draws opaque.

void tsRasterPolyZ_FillSolidFull(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillSolid<Full, OPAQUE>(polygon, cel, 0.0f);
}
void tsRasterPolyZ_FillSolidFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (DisplayTranslucency())
        FillSolid<Full, TRANSLUCENT>(polygon, cel, 0.0f);
    else
        FillSolid<Full, OPAQUE>(polygon, cel, 0.0f);
}
void tsRasterPolyZ_FillSolidFlat(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillSolid<Flat, OPAQUE>(polygon, cel, level);
}
void tsRasterPolyZ_FillSolidFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (DisplayTranslucency())
        FillSolid<Flat, TRANSLUCENT>(polygon, cel, level);
    else
        FillSolid<Flat, OPAQUE>(polygon, cel, level);
}
void tsRasterPolyZ_FillSolidGouraud(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillSolid<Gouraud, OPAQUE>(polygon, cel, 0.0f);
}
void tsRasterPolyZ_FillSolidGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (DisplayTranslucency())
        FillSolid<Gouraud, TRANSLUCENT>(polygon, cel, 0.0f);
    else
        FillSolid<Gouraud, OPAQUE>(polygon, cel, 0.0f);
}

// -------------------------------------------------------------------------------------------------------
// Textured fillers

void tsRasterPolyZ_FillAffineFull(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Full, OPAQUE>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Full, TRANSLUCENT>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineFullKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Full, KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Full, TRANSLUCENT_KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineFlat(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Affine, Flat, OPAQUE>(polygon, cel, level);
}

void tsRasterPolyZ_FillAffineFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Affine, Flat, TRANSLUCENT>(polygon, cel, level);
}

void tsRasterPolyZ_FillAffineFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Affine, Flat, KEYED>(polygon, cel, level);
}

void tsRasterPolyZ_FillAffineFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Affine, Flat, TRANSLUCENT_KEYED>(polygon, cel, level);
}

void tsRasterPolyZ_FillAffineGouraud(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Gouraud, OPAQUE>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Gouraud, TRANSLUCENT>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Gouraud, KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillAffineGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Affine, Gouraud, TRANSLUCENT_KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspFull(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Full, OPAQUE>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Full, TRANSLUCENT>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspFullKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Full, KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Full, TRANSLUCENT_KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspFlat(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Persp, Flat, OPAQUE>(polygon, cel, level);
}

void tsRasterPolyZ_FillPerspFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Persp, Flat, TRANSLUCENT>(polygon, cel, level);
}

void tsRasterPolyZ_FillPerspFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Persp, Flat, KEYED>(polygon, cel, level);
}

void tsRasterPolyZ_FillPerspFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillTextured<Geometry::Persp, Flat, TRANSLUCENT_KEYED>(polygon, cel, level);
}

void tsRasterPolyZ_FillPerspGouraud(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Gouraud, OPAQUE>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Gouraud, TRANSLUCENT>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Gouraud, KEYED>(polygon, cel, 0.0f);
}

void tsRasterPolyZ_FillPerspGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillTextured<Geometry::Persp, Gouraud, TRANSLUCENT_KEYED>(polygon, cel, 0.0f);
}

// -------------------------------------------------------------------------------------------------------
// Edge walkers. Full and Flat edges carry the same values; Gouraud edges also carry the light.

int tsRasterPolyZ_NextEdgeLeftSolidFull(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Solid, false, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightSolidFull(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Solid, false, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftSolidFlat(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Solid, false, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightSolidFlat(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Solid, false, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftSolidGouraud(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Solid, true, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightSolidGouraud(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Solid, true, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftAffineFull(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Affine, false, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightAffineFull(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Affine, false, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftAffineFlat(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Affine, false, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightAffineFlat(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Affine, false, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftAffineGouraud(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Affine, true, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightAffineGouraud(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Affine, true, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftPerspFull(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Persp, false, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightPerspFull(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Persp, false, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftPerspFlat(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Persp, false, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightPerspFlat(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Persp, false, false>(edge);
}
int tsRasterPolyZ_NextEdgeLeftPerspGouraud(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Persp, true, true>(edge);
}
int tsRasterPolyZ_NextEdgeRightPerspGouraud(tsRasterEdge* edge)
{
    return NextEdge<Geometry::Persp, true, false>(edge);
}

// -------------------------------------------------------------------------------------------------------
// Spans

void tsRasterPolyZ_SpanSolidFull(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanSolid<Full, OPAQUE>(left, right);
}
void tsRasterPolyZ_SpanSolidFlat(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanSolid<Full, OPAQUE>(left, right);
}
void tsRasterPolyZ_SpanSolidFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanSolid<Full, TRANSLUCENT>(left, right);
}
void tsRasterPolyZ_SpanSolidFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanSolid<Full, TRANSLUCENT>(left, right);
}
void tsRasterPolyZ_SpanSolidGouraud(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanSolid<Gouraud, OPAQUE>(left, right);
}
void tsRasterPolyZ_SpanSolidGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanSolid<Gouraud, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanAffineFull(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Full, OPAQUE>(left, right);
}

void tsRasterPolyZ_SpanAffineFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Full, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanAffineFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Full, KEYED>(left, right);
}

void tsRasterPolyZ_SpanAffineFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Full, TRANSLUCENT_KEYED>(left, right);
}

void tsRasterPolyZ_SpanAffineFlat(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Flat, OPAQUE>(left, right);
}

void tsRasterPolyZ_SpanAffineFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Flat, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanAffineFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Flat, KEYED>(left, right);
}

void tsRasterPolyZ_SpanAffineFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Flat, TRANSLUCENT_KEYED>(left, right);
}

void tsRasterPolyZ_SpanAffineGouraud(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Gouraud, OPAQUE>(left, right);
}

void tsRasterPolyZ_SpanAffineGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Gouraud, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanAffineGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Gouraud, KEYED>(left, right);
}

void tsRasterPolyZ_SpanAffineGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanAffine<Gouraud, TRANSLUCENT_KEYED>(left, right);
}

void tsRasterPolyZ_SpanPerspFull(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Full, OPAQUE>(left, right);
}

void tsRasterPolyZ_SpanPerspFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Full, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanPerspFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Full, KEYED>(left, right);
}

void tsRasterPolyZ_SpanPerspFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Full, TRANSLUCENT_KEYED>(left, right);
}

void tsRasterPolyZ_SpanPerspFlat(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Flat, OPAQUE>(left, right);
}

void tsRasterPolyZ_SpanPerspFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Flat, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanPerspFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Flat, KEYED>(left, right);
}

void tsRasterPolyZ_SpanPerspFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Flat, TRANSLUCENT_KEYED>(left, right);
}

void tsRasterPolyZ_SpanPerspGouraud(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Gouraud, OPAQUE>(left, right);
}

void tsRasterPolyZ_SpanPerspGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Gouraud, TRANSLUCENT>(left, right);
}

void tsRasterPolyZ_SpanPerspGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Gouraud, KEYED>(left, right);
}

void tsRasterPolyZ_SpanPerspGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SpanPersp<Gouraud, TRANSLUCENT_KEYED>(left, right);
}

// -------------------------------------------------------------------------------------------------------
// The dispatch table

const tsRasterFillers tsRasterPolyZ_fillers = {
    tsRasterPolyZ_FillPoint,
    tsRasterPolyZ_FillWire,
    {tsRasterPolyZ_FillSolidFull, tsRasterPolyZ_FillSolidFullTranslucent},
    {tsRasterPolyZ_FillSolidFlat, tsRasterPolyZ_FillSolidFlatTranslucent},
    {tsRasterPolyZ_FillSolidGouraud, tsRasterPolyZ_FillSolidGouraudTranslucent},
    {{tsRasterPolyZ_FillAffineFull, tsRasterPolyZ_FillAffineFullTranslucent,
      tsRasterPolyZ_FillAffineFullKeyed, tsRasterPolyZ_FillAffineFullTranslucentKeyed},
     {tsRasterPolyZ_FillPerspFull, tsRasterPolyZ_FillPerspFullTranslucent, tsRasterPolyZ_FillPerspFullKeyed,
      tsRasterPolyZ_FillPerspFullTranslucentKeyed}},
    {{tsRasterPolyZ_FillAffineFlat, tsRasterPolyZ_FillAffineFlatTranslucent,
      tsRasterPolyZ_FillAffineFlatKeyed, tsRasterPolyZ_FillAffineFlatTranslucentKeyed},
     {tsRasterPolyZ_FillPerspFlat, tsRasterPolyZ_FillPerspFlatTranslucent, tsRasterPolyZ_FillPerspFlatKeyed,
      tsRasterPolyZ_FillPerspFlatTranslucentKeyed}},
    {{tsRasterPolyZ_FillAffineGouraud, tsRasterPolyZ_FillAffineGouraudTranslucent,
      tsRasterPolyZ_FillAffineGouraudKeyed, tsRasterPolyZ_FillAffineGouraudTranslucentKeyed},
     {tsRasterPolyZ_FillPerspGouraud, tsRasterPolyZ_FillPerspGouraudTranslucent,
      tsRasterPolyZ_FillPerspGouraudKeyed, tsRasterPolyZ_FillPerspGouraudTranslucentKeyed}},
};

int tsRasterPolyZ_Startup()
{
    tsCache_SetFillersZ(&tsRasterPolyZ_fillers);
    return 1;
}

void tsRasterPolyZ_Shutdown()
{
    const tsRasterFillers* previous = tsCache_SetFillersZ(nullptr);
    if (previous != &tsRasterPolyZ_fillers) tsCache_SetFillersZ(previous);
}
