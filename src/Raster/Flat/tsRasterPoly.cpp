#include "tsRasterPoly.h"

#include "tsRasterSpan.h"

#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsDraw2D.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsVector.h"

#include "stdDisplay.h"
#include "stdFloat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int32_t tsRasterPoly_numVertices;
const tsVector3* tsRasterPoly_vertices;
const tsEdgeLine* tsRasterPoly_edgeLines;
const tsVector2* tsRasterPoly_texVertices;
const float* tsRasterPoly_intensities;
int32_t tsRasterPoly_topVertex;
int32_t tsRasterPoly_bottomVertex;
int32_t tsRasterPoly_leftStep;
int32_t tsRasterPoly_rightStep;
uint8_t tsRasterPoly_colour;
const uint8_t* tsRasterPoly_lightTable;
const uint8_t* tsRasterPoly_translucencyTable;

int32_t tsRasterPoly_maxMipLevel;
int32_t tsRasterPoly_mipLevel;
const uint8_t* tsRasterPoly_texels;
int32_t tsRasterPoly_texRowWidth;
int32_t tsRasterPoly_texWidthShift;
int32_t tsRasterPoly_texUMask;
int32_t tsRasterPoly_texVMask;
int32_t tsRasterPoly_uBias;
int32_t tsRasterPoly_vBias;
tsRasterSpanFn tsRasterPoly_spanDrawer;

int32_t tsRasterPoly_spanU;
int32_t tsRasterPoly_spanV;
int32_t tsRasterPoly_spanDu;
int32_t tsRasterPoly_spanDv;
int32_t tsRasterPoly_spanLight;
int32_t tsRasterPoly_spanDlight;
uint8_t* tsRasterPoly_spanDest;

float tsRasterPoly_vertexOoz[TSRASTERPOLY_MAX_VERTICES];
float tsRasterPoly_vertexUoz[TSRASTERPOLY_MAX_VERTICES];
float tsRasterPoly_vertexVoz[TSRASTERPOLY_MAX_VERTICES];
float tsRasterPoly_dOozDx;
float tsRasterPoly_dOozDy;
float tsRasterPoly_dUozDx;
float tsRasterPoly_dUozDy;
float tsRasterPoly_dVozDx;
float tsRasterPoly_dVozDy;
float tsRasterPoly_dOozDx16;
float tsRasterPoly_dUozDx16;
float tsRasterPoly_dVozDx16;

namespace
{
using tsRasterLight::Flat;
using tsRasterLight::Full;
using tsRasterLight::Gouraud;

constexpr int OPAQUE = TSRASTER_OPAQUE;
constexpr int TRANSLUCENT = TSRASTER_TRANSLUCENT;
constexpr int KEYED = TSRASTER_KEYED;
constexpr int TRANSLUCENT_KEYED = TSRASTER_TRANSLUCENT | TSRASTER_KEYED;

// Attributes an edge carries besides x.
constexpr unsigned ATTR_UV = 0x1;
constexpr unsigned ATTR_LIGHT = 0x2;
constexpr unsigned ATTR_PERSP = 0x4; // 1/z, u/z, v/z: the left edge of the perspective groups

constexpr int32_t LIGHT_ROW_MAX = TSCOLORMAP_LIGHT_LEVELS - 1;

// ---------------------------------------------------------------------------------------------------
// Polygon and texture state

// The colour buffer of the current camera's canvas, when it is one these fillers can draw into: 8-bit
// and narrower than the reciprocal tables reach. The depth buffer is no business of theirs.
const tVBuffer* TargetBuffer()
{
    constexpr tsCanvasNeeds needs{0, TSRASTER_RECIP_SIZE - 1, 0};
    if (!tsCamera_current || !tsCanvas_Check(tsCamera_current->canvas, needs, nullptr)) return nullptr;
    return tsCamera_current->canvas->colourBuffer;
}

// Loads the polygon state. Refuses what would draw outside the colour buffer: the fillers do not clip,
// and under the coverage rule a vertex anywhere from 0 to the buffer's width and height (borders
// included) keeps every pixel inside. NaN fails the comparisons too.
bool LoadPolygon(const tsPolygon* polygon, int32_t maxVertices)
{
    if (!polygon || !polygon->vertices) return false;
    const int32_t n = polygon->vertexCount;
    if (n < 3 || n > maxVertices) return false;
    if (polygon->topVertex < 0 || polygon->topVertex >= n || polygon->bottomVertex < 0 ||
        polygon->bottomVertex >= n)
        return false;
    const tVBuffer* buffer = TargetBuffer();
    if (!buffer) return false;
    const float width = static_cast<float>(buffer->format.width);
    const float height = static_cast<float>(buffer->format.height);
    for (int32_t i = 0; i < n; ++i)
    {
        const tsVector3& p = polygon->vertices[i];
        if (!(p.x >= 0.0f && p.x <= width && p.y >= 0.0f && p.y <= height)) return false;
    }

    tsRasterPoly_numVertices = n;
    tsRasterPoly_vertices = polygon->vertices;
    tsRasterPoly_edgeLines = polygon->edgeLines;
    tsRasterPoly_topVertex = polygon->topVertex;
    tsRasterPoly_bottomVertex = polygon->bottomVertex;
    tsRasterPoly_leftStep = polygon->reversed ? -1 : 1;
    tsRasterPoly_rightStep = -tsRasterPoly_leftStep;
    return true;
}

// The light state of a group: nothing for Full, one row of the polygon colormap's light table for
// Flat, the whole table and the vertex levels for Gouraud. 0 when the polygon lacks what it needs.
template <tsRasterLight Light> bool LoadLight(const tsPolygon* polygon, float level)
{
    if constexpr (Light == Full)
        return true;
    else
    {
        const tsColormap* colormap = polygon->colormap;
        if (!colormap || !colormap->lightTable) return false;
        if constexpr (Light == Flat)
        {
            // The level promised is 0..63; clamping keeps a stray one inside the table.
            const int32_t row = std::clamp(floorToInt(level), 0, LIGHT_ROW_MAX);
            tsRasterPoly_lightTable = colormap->lightTable + row * TSCOLORMAP_COLOURS;
        }
        else
        {
            if (!polygon->intensities) return false;
            tsRasterPoly_intensities = polygon->intensities;
            tsRasterPoly_lightTable = colormap->lightTable;
        }
        return true;
    }
}

// The display colormap's translucency table; null when there is none to blend with.
const uint8_t* DisplayTranslucency()
{
    return tsColormap_display ? tsColormap_display->translucencyTable : nullptr;
}

// The cel's texture when the rasterisers can draw from it (the render library's one rule).
const tsTexture* UsableTexture(const tsMaterialCel* cel)
{
    return tsMaterial_TextureUsable(cel) ? cel->texture : nullptr;
}

// Loads the texture state of the chosen mip level of a usable texture; 0 when the texture has no such
// level. The plain fillers also keep the row width, the key of their width families.
bool LoadMipState(const tsTexture* texture, bool plain)
{
    const int32_t level = tsRasterPoly_mipLevel;
    if (level < 0 || level >= texture->mipCount) return false;
    const tVBuffer* mip = texture->mips[level];
    const int32_t widthMask = texture->widthMask >> level;
    const int32_t heightMask = texture->heightMask >> level;

    tsRasterPoly_texels = mip->pixels;
    if (plain) tsRasterPoly_texRowWidth = mip->format.bytesPerRow;
    tsRasterPoly_texWidthShift = texture->log2Width - level;
    tsRasterPoly_texUMask = widthMask << 16;
    tsRasterPoly_texVMask = heightMask << tsRasterPoly_texWidthShift;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Edges

int32_t Successor(int32_t i, int32_t step)
{
    i += step;
    if (i < 0) return tsRasterPoly_numVertices - 1;
    if (i > tsRasterPoly_numVertices - 1) return 0;
    return i;
}

// A float in 16.16, rounded down; the product is a float before it is converted.
int32_t Fixed(float f)
{
    return floorToInt(f * TSRASTER_ONE_F);
}

// Finds the first polygon edge below the edge's vertex on a chain that covers a row: sets row and
// rowsLeft and returns the upper vertex, or -1 when the chain reaches the bottom vertex first.
int32_t FindEdge(tsRasterEdge* edge, int32_t step, int32_t* lower)
{
    const int32_t bottom = tsRasterPoly_bottomVertex;
    int32_t c = edge->vertex;
    if (c == bottom) return -1;
    const tsVector3* pos = tsRasterPoly_vertices;
    for (;;)
    {
        const int32_t d = Successor(c, step);
        const int32_t row = ceilToInt(pos[c].y);
        const int32_t rows = ceilToInt(pos[d].y) - row;
        if (rows > 0)
        {
            edge->row = row;
            edge->rowsLeft = rows;
            *lower = d;
            return c;
        }
        if (d == bottom) return -1;
        c = d;
    }
}

// One attribute of a linear edge: its 16.16 value on the first row and its step per row.
void Interpolate(float a, float b, float k, float prestep, int32_t* value, int32_t* step)
{
    const float slope = (b - a) * k;
    *step = Fixed(slope);
    *value = Fixed(slope * prestep + a);
}

// The edge walker of the solid and affine groups: x on the edge's line at the first row's centre
// line (tsRaster_SetEdgeX), the group's attributes interpolated linearly from the upper vertex,
// prestepped to that row. An edge of one row is cut by its row like any other: taken at its upper
// vertex, a nearly level edge would end the polygon's row up to its whole width away from the line.
template <unsigned Attrs, bool Left> int NextEdgeLinear(tsRasterEdge* edge)
{
    int32_t d = 0;
    const int32_t c = FindEdge(edge, Left ? tsRasterPoly_leftStep : tsRasterPoly_rightStep, &d);
    if (c < 0) return 1;
    const tsVector3* pos = tsRasterPoly_vertices;
    const float prestep = static_cast<float>(edge->row) - pos[c].y;
    const float k = 1.0f / (pos[d].y - pos[c].y);
    const tsEdgeLine line = tsCache_EdgeEnds(pos, tsRasterPoly_edgeLines, tsRasterPoly_numVertices, c, d);
    tsRaster_SetEdgeX(edge, line.x0, line.y0, line.x1, line.y1);
    if constexpr ((Attrs & ATTR_UV) != 0)
    {
        const tsVector2* tex = tsRasterPoly_texVertices;
        Interpolate(tex[c].x, tex[d].x, k, prestep, &edge->u, &edge->uStep);
        Interpolate(tex[c].y, tex[d].y, k, prestep, &edge->v, &edge->vStep);
    }
    if constexpr ((Attrs & ATTR_LIGHT) != 0)
    {
        const float* level = tsRasterPoly_intensities;
        Interpolate(level[c], level[d], k, prestep, &edge->light, &edge->lightStep);
    }
    edge->vertex = d;
    return 0;
}

// The edge stepper of the perspective groups. x (and the light) run along the edge; 1/z, u/z and v/z
// of the left edge are taken from the fitted planes at the edge's point on each row, so both sides of
// a shared edge agree whatever the vertex values. Everything but x is single precision, rounded to
// nearest.
template <bool IsGouraud, bool Left> int NextEdgePersp(tsRasterEdge* edge)
{
    int32_t d = 0;
    const int32_t c = FindEdge(edge, Left ? tsRasterPoly_leftStep : tsRasterPoly_rightStep, &d);
    if (c < 0) return 1;
    const tsVector3* pos = tsRasterPoly_vertices;
    const float prestep = static_cast<float>(edge->row) - pos[c].y;
    float slope, r = 0.0f;
    if constexpr (IsGouraud)
    {
        r = 1.0f / (pos[d].y - pos[c].y);
        slope = (pos[d].x - pos[c].x) * r;
    }
    else
        slope = (pos[d].x - pos[c].x) / (pos[d].y - pos[c].y);
    const float xs = slope * prestep + pos[c].x;
    const tsEdgeLine line = tsCache_EdgeEnds(pos, tsRasterPoly_edgeLines, tsRasterPoly_numVertices, c, d);
    tsRaster_SetEdgeX(edge, line.x0, line.y0, line.x1, line.y1);
    if constexpr (Left)
    {
        edge->oozStep = slope * tsRasterPoly_dOozDx + tsRasterPoly_dOozDy;
        edge->uozStep = slope * tsRasterPoly_dUozDx + tsRasterPoly_dUozDy;
        edge->vozStep = slope * tsRasterPoly_dVozDx + tsRasterPoly_dVozDy;
    }
    if constexpr (IsGouraud)
    {
        const float* level = tsRasterPoly_intensities;
        const float dI = (level[d] - level[c]) * r;
        edge->lightStep = Fixed(dI);
        edge->light = Fixed(dI * prestep + level[c]);
    }
    edge->vertex = d;
    if constexpr (Left)
    {
        const float dx = xs - pos[c].x;
        edge->ooz = prestep * tsRasterPoly_dOozDy + tsRasterPoly_vertexOoz[c] + dx * tsRasterPoly_dOozDx;
        edge->uoz = prestep * tsRasterPoly_dUozDy + tsRasterPoly_vertexUoz[c] + dx * tsRasterPoly_dUozDx;
        edge->voz = prestep * tsRasterPoly_dVozDy + tsRasterPoly_vertexVoz[c] + dx * tsRasterPoly_dVozDx;
    }
    return 0;
}

using NextEdgeFn = int (*)(tsRasterEdge*);

// One row down the current polygon edge.
template <unsigned Attrs> void Advance(tsRasterEdge* edge)
{
    tsRaster_StepX(edge);
    if constexpr ((Attrs & ATTR_UV) != 0)
    {
        edge->u += edge->uStep;
        edge->v += edge->vStep;
    }
    if constexpr ((Attrs & ATTR_LIGHT) != 0) edge->light += edge->lightStep;
    if constexpr ((Attrs & ATTR_PERSP) != 0)
    {
        edge->ooz += edge->oozStep;
        edge->uoz += edge->uozStep;
        edge->voz += edge->vozStep;
    }
    ++edge->row;
}

// The first walk of both chains from the top vertex; false when either reaches the bottom vertex
// without covering a row, and nothing is drawn.
template <NextEdgeFn NextLeft, NextEdgeFn NextRight> bool FirstEdges(tsRasterEdge* left, tsRasterEdge* right)
{
    left->vertex = tsRasterPoly_topVertex;
    if (NextLeft(left)) return false;
    right->vertex = tsRasterPoly_topVertex;
    return NextRight(right) == 0;
}

// The row loop: both chains start on the top vertex's row and end on the bottom vertex's, so their
// rows stay equal. An edge just fetched stands on its first row and is not advanced on that pass.
template <NextEdgeFn NextLeft, NextEdgeFn NextRight, unsigned LeftAttrs, unsigned RightAttrs, class Span>
void Rows(tsRasterEdge* left, tsRasterEdge* right, Span span)
{
    for (;;)
    {
        span(left, right);
        if (--left->rowsLeft == 0)
        {
            if (NextLeft(left)) return;
        }
        else
            Advance<LeftAttrs>(left);
        if (--right->rowsLeft == 0)
        {
            if (NextRight(right)) return;
        }
        else
            Advance<RightAttrs>(right);
    }
}

// ---------------------------------------------------------------------------------------------------
// Set-ups

// The plane vertices of the polygon being filled.
void ChoosePlaneVertices(int32_t* a, int32_t* b, int32_t* t)
{
    const tsRasterPlaneVertices p = tsRaster_ChoosePlaneVertices(
        tsRasterPoly_vertices, tsRasterPoly_numVertices, tsRasterPoly_topVertex, tsRasterPoly_bottomVertex);
    *a = p.top;
    *b = p.bottom;
    *t = p.third;
}

// ---------------------------------------------------------------------------------------------------
// Solid spans

template <int Blend> void SolidGouraudSpan(const tsRasterEdge* left, const tsRasterEdge* right)
{
    const int32_t xs = tsRaster_Ceil16(left->x);
    const int32_t start = xs >> 16;
    const int32_t count = (tsRaster_Ceil16(right->x) >> 16) - start;
    if (count <= 0) return;
    const int32_t step = tsRaster_LightStep(left->light, right->light, count);
    int32_t light = tsRaster_MulShift16(xs - left->x, step) + left->light;
    const uint32_t colour = tsRasterPoly_colour;
    const uint8_t* lightTable = tsRasterPoly_lightTable;
    const uint8_t* trans = tsRasterPoly_translucencyTable;
    uint8_t* dest = tsRasterSpan_Dest(left->row, start);
    for (int32_t i = 0; i < count; ++i, ++dest, light += step)
        *dest = tsRaster_Shade<Gouraud, Blend>(colour, *dest, light, lightTable, trans);
}

// The Full and Flat fillers' span: one colour, filled or blended.
template <int Blend> void SolidSpan(const tsRasterEdge* left, const tsRasterEdge* right)
{
    const int32_t start = tsRaster_Ceil16(left->x) >> 16;
    const int32_t count = (tsRaster_Ceil16(right->x) >> 16) - start;
    if (count <= 0) return;
    uint8_t* dest = tsRasterSpan_Dest(left->row, start);
    if constexpr (Blend == OPAQUE)
        std::memset(dest, tsRasterPoly_colour, static_cast<size_t>(count));
    else
    {
        const uint8_t* row = tsRasterPoly_translucencyTable + tsRasterPoly_colour * TSCOLORMAP_COLOURS;
        for (int32_t i = 0; i < count; ++i)
            dest[i] = row[dest[i]];
    }
}

template <tsRasterLight Light, int Blend> void FillSolid(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!cel || !LoadPolygon(polygon, INT_MAX)) return;
    if (!LoadLight<Light>(polygon, level)) return;
    if constexpr ((Blend & TRANSLUCENT) != 0) tsRasterPoly_translucencyTable = DisplayTranslucency();
    const uint32_t colour = static_cast<uint32_t>(cel->colour) & 0xff;
    // A Flat polygon is one shade throughout: light the colour once and fill as Full does.
    tsRasterPoly_colour = static_cast<uint8_t>(Light == Flat ? tsRasterPoly_lightTable[colour] : colour);

    tsRasterEdge left{}, right{};
    if constexpr (Light == Gouraud)
    {
        constexpr NextEdgeFn nextLeft = tsRasterPoly_NextEdgeLeftSolidGouraud;
        constexpr NextEdgeFn nextRight = tsRasterPoly_NextEdgeRightSolidGouraud;
        if (!FirstEdges<nextLeft, nextRight>(&left, &right)) return;
        constexpr tsRasterSpanFn span =
            Blend == OPAQUE ? tsRasterPoly_SpanSolidGouraud : tsRasterPoly_SpanSolidGouraudTranslucent;
        Rows<nextLeft, nextRight, ATTR_LIGHT, ATTR_LIGHT>(&left, &right, span);
    }
    else
    {
        constexpr NextEdgeFn nextLeft =
            Light == Full ? tsRasterPoly_NextEdgeLeftSolidFull : tsRasterPoly_NextEdgeLeftSolidFlat;
        constexpr NextEdgeFn nextRight =
            Light == Full ? tsRasterPoly_NextEdgeRightSolidFull : tsRasterPoly_NextEdgeRightSolidFlat;
        if (!FirstEdges<nextLeft, nextRight>(&left, &right)) return;
        Rows<nextLeft, nextRight, 0, 0>(&left, &right, SolidSpan<Blend>);
    }
}

// ---------------------------------------------------------------------------------------------------
// Affine fillers

template <tsRasterLight Light, int Blend>
void AffineVariantSpan(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterSpanEnd end;
    if (!tsRasterSpan_DrawAffine<Light, Blend, TSRASTER_ANY_WIDTH>(left, right, &end)) return;
    tsRasterPoly_spanU = end.u;
    tsRasterPoly_spanV = end.v;
    tsRasterPoly_spanDu = end.du;
    tsRasterPoly_spanDv = end.dv;
    tsRasterPoly_spanLight = end.light;
    tsRasterPoly_spanDlight = end.dlight;
    tsRasterPoly_spanDest = end.dest;
}

template <tsRasterLight Light> constexpr NextEdgeFn AffineLeft()
{
    if constexpr (Light == Full)
        return tsRasterPoly_NextEdgeLeftAffineFull;
    else if constexpr (Light == Flat)
        return tsRasterPoly_NextEdgeLeftAffineFlat;
    else
        return tsRasterPoly_NextEdgeLeftAffineGouraud;
}

template <tsRasterLight Light> constexpr NextEdgeFn AffineRight()
{
    if constexpr (Light == Full)
        return tsRasterPoly_NextEdgeRightAffineFull;
    else if constexpr (Light == Flat)
        return tsRasterPoly_NextEdgeRightAffineFlat;
    else
        return tsRasterPoly_NextEdgeRightAffineGouraud;
}

// family: the width family of a plain filler, else null and span is the filler's own drawer.
template <tsRasterLight Light, int Blend>
void FillAffine(tsPolygon* polygon, tsMaterialCel* cel, float level, tsRasterSpanFn span,
                const tsRasterSpanFn* family)
{
    if (!LoadPolygon(polygon, INT_MAX) || !polygon->texVertices) return;
    const tsTexture* texture = UsableTexture(cel);
    if (!texture || !LoadLight<Light>(polygon, level)) return;
    tsRasterPoly_texVertices = polygon->texVertices;
    tsRasterPoly_maxMipLevel = texture->mipCount - 1;
    if constexpr ((Blend & TRANSLUCENT) != 0) tsRasterPoly_translucencyTable = DisplayTranslucency();
    tsRasterPoly_SetupAffine(polygon->nearZ);
    if (!LoadMipState(texture, Blend == OPAQUE)) return;

    constexpr unsigned attrs = ATTR_UV | (Light == Gouraud ? ATTR_LIGHT : 0u);
    constexpr NextEdgeFn nextLeft = AffineLeft<Light>();
    constexpr NextEdgeFn nextRight = AffineRight<Light>();
    tsRasterEdge left{}, right{};
    if (!FirstEdges<nextLeft, nextRight>(&left, &right)) return;
    if (family)
    {
        span = family[tsRasterSpan_FamilyIndex(tsRasterPoly_texRowWidth)];
        tsRasterPoly_spanDrawer = span;
    }
    Rows<nextLeft, nextRight, attrs, attrs>(&left, &right, span);
}

// ---------------------------------------------------------------------------------------------------
// Perspective variant spans

// Float arithmetic of a variant span: single precision rounded toward zero until the span's first
// conversion to an integer, rounded to nearest after it. Conversions round down.
struct VariantArithmetic
{
    bool chop = true;

    float Add(float a, float b) const { return chop ? chopAdd(a, b) : a + b; }
    float Sub(float a, float b) const { return chop ? chopSub(a, b) : a - b; }
    float Mul(float a, float b) const { return chop ? chopMul(a, b) : a * b; }
    float Div(float a, float b) const { return chop ? chopDiv(a, b) : a / b; }
    int32_t Floor(float f)
    {
        chop = false;
        return floorToInt(f);
    }
};

// The row of a translucent or keyed perspective polygon: exact u and v at the row's start and at the
// end of each run (runs aligned to columns that are multiples of 16), stepped linearly in 16.16 in
// between. The last run divides at its last pixel, so the row ends on exact coordinates.
template <tsRasterLight Light, int Blend>
void PerspVariantSpan(const tsRasterEdge* left, const tsRasterEdge* right)
{
    const int32_t xs = tsRaster_Ceil16(left->x);
    const int32_t x0 = xs >> 16;
    const int32_t count = (tsRaster_Ceil16(right->x) >> 16) - x0;
    if (count <= 0) return;
    VariantArithmetic f;

    const float gO = tsRasterPoly_dOozDx, gU = tsRasterPoly_dUozDx, gV = tsRasterPoly_dVozDx;
    const float p = f.Mul(static_cast<float>(xs - left->x), 1.0f / TSRASTER_ONE_F);
    const float ooz = f.Add(left->ooz, f.Mul(p, gO));
    const float uoz = f.Add(left->uoz, f.Mul(p, gU));
    const float voz = f.Add(left->voz, f.Mul(p, gV));
    uint8_t* dest = tsRasterSpan_Dest(left->row, x0);
    const float z = f.Div(1.0f, ooz);
    float u = f.Mul(uoz, z);
    float v = f.Mul(voz, z);

    int32_t light = 0, dlight = 0;
    if constexpr (Light == Gouraud)
    {
        dlight = tsRaster_LightStep(left->light, right->light, count);
        light = left->light + tsRaster_MulShift16(xs - left->x, dlight);
    }

    const int32_t mip = tsRasterPoly_mipLevel;
    int32_t U = 0, V = 0, dU = 0, dV = 0;
    auto startCoordinates = [&]()
    {
        U = (f.Floor(f.Mul(u, TSRASTER_ONE_F)) >> mip) + tsRasterPoly_uBias;
        V = (f.Floor(f.Mul(v, TSRASTER_ONE_F)) >> mip) + tsRasterPoly_vBias;
    };
    auto startRun = [&](float uEnd, float vEnd, float k)
    {
        if (!f.chop)
        {
            const tsRasterRunStart run = tsRaster_RunStart(u, v, (uEnd - u) * k, (vEnd - v) * k, mip);
            U = run.u + tsRasterPoly_uBias;
            V = run.v + tsRasterPoly_vBias;
            dU = run.du;
            dV = run.dv;
            return;
        }
        startCoordinates();
        dU = f.Floor(f.Mul(f.Mul(f.Sub(uEnd, u), k), TSRASTER_ONE_F)) >> mip;
        dV = f.Floor(f.Mul(f.Mul(f.Sub(vEnd, v), k), TSRASTER_ONE_F)) >> mip;
    };

    const uint8_t* texels = tsRasterPoly_texels;
    const uint32_t uMask = static_cast<uint32_t>(tsRasterPoly_texUMask);
    const uint32_t vMask = static_cast<uint32_t>(tsRasterPoly_texVMask);
    const int vShift = 16 - tsRasterPoly_texWidthShift;
    const uint8_t* lightTable = tsRasterPoly_lightTable;
    const uint8_t* trans = tsRasterPoly_translucencyTable;
    // A run is drawn only once the next run's start and steps are made (or the row ends): those come
    // at the end of a chain of divisions and conversions, and made ahead they are no longer waited for
    // before the pixels.
    struct Run
    {
        int32_t u, v, du, dv, pixels;
    };
    Run pending{};
    bool queued = false;
    // The stepping, the tables and the destination are copied into locals first: the lambda reaches
    // them through references, and a byte store may alias anything so reached, which would store and
    // reload them at every pixel.
    auto draw = [&](const Run& run)
    {
        const uint8_t* const tex = texels;
        const uint8_t* const table = lightTable;
        const uint8_t* const blend = trans;
        const uint32_t um = uMask, vm = vMask;
        const int vs = vShift;
        const int32_t dl = dlight, n = run.pixels;
        int32_t l = light;
        uint8_t* const d = dest;
        // A run is at most TSRASTER_RUN pixels: its texel offsets are made as a full run's, four at a time.
        alignas(16) uint32_t at[TSRASTER_RUN];
        uint32_t ru = static_cast<uint32_t>(run.u), rv = static_cast<uint32_t>(run.v);
        tsRaster_RunOffsets<TSRASTER_ANY_WIDTH>(at, ru, rv, static_cast<uint32_t>(run.du),
                                                static_cast<uint32_t>(run.dv), um, vm, vs);
        for (int32_t i = 0; i < n; ++i)
        {
            const uint32_t t = tex[at[i]];
            if (!tsRaster_Skips<Blend>(t)) d[i] = tsRaster_Shade<Light, Blend>(t, d[i], l, table, blend);
            if constexpr (Light == Gouraud) l += dl;
        }
        dest = d + n;
        light = l;
    };
    // Queues a run of the given pixels from U and V stepping by dU and dV, drawing the one before.
    auto queue = [&](int32_t pixels)
    {
        if (queued) draw(pending);
        pending = Run{U, V, dU, dV, pixels};
        queued = true;
    };

    const tsRasterPerspPlane plane{
        gO, gU, gV, tsRasterPoly_dOozDx16, tsRasterPoly_dUozDx16, tsRasterPoly_dVozDx16};
    tsRaster_WalkPersp<tsRasterTail::StepsFirst>(
        f, x0, count, ooz, uoz, voz, u, v, plane,
        [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
        {
            u = u0;
            v = v0;
            if constexpr (Light == Full)
            {
                // The Full drawers divide the last run by its pixel steps instead of multiplying by
                // the reciprocal.
                if (steps > 0 && steps < TSRASTER_RUN && pixels == steps + 1)
                {
                    const float j = static_cast<float>(steps);
                    startCoordinates();
                    dU = f.Floor(f.Mul(f.Div(f.Sub(u1, u), j), TSRASTER_ONE_F)) >> mip;
                    dV = f.Floor(f.Mul(f.Div(f.Sub(v1, v), j), TSRASTER_ONE_F)) >> mip;
                    queue(pixels);
                    return;
                }
            }
            if (steps > 0)
                startRun(u1, v1, tsRaster_recipFloat[steps]);
            else if (!queued)
                startCoordinates();
            else
            {
                // A last pixel on its own carries on from where the run before it steps to.
                const uint32_t n = static_cast<uint32_t>(pending.pixels);
                U = static_cast<int32_t>(static_cast<uint32_t>(pending.u) + n * static_cast<uint32_t>(pending.du));
                V = static_cast<int32_t>(static_cast<uint32_t>(pending.v) + n * static_cast<uint32_t>(pending.dv));
            }
            queue(pixels);
        });
    if (queued) draw(pending);
}

template <tsRasterLight Light> constexpr NextEdgeFn PerspLeft()
{
    if constexpr (Light == Full)
        return tsRasterPoly_NextEdgeLeftPerspFull;
    else if constexpr (Light == Flat)
        return tsRasterPoly_NextEdgeLeftPerspFlat;
    else
        return tsRasterPoly_NextEdgeLeftPerspGouraud;
}

template <tsRasterLight Light> constexpr NextEdgeFn PerspRight()
{
    if constexpr (Light == Full)
        return tsRasterPoly_NextEdgeRightPerspFull;
    else if constexpr (Light == Flat)
        return tsRasterPoly_NextEdgeRightPerspFlat;
    else
        return tsRasterPoly_NextEdgeRightPerspGouraud;
}

// The plain perspective families over many rows, in the order of tsRasterSpan's per-row families.
template <tsRasterLight Light> const tsRasterSpanRowsFn* PerspRowsFamily()
{
    if constexpr (Light == Full)
        return tsRasterSpan_perspFullRows;
    else if constexpr (Light == Flat)
        return tsRasterSpan_perspFlatRows;
    else
        return tsRasterSpan_perspGouraudRows;
}

// What a perspective row drawer reads of an edge, copied field by field: the edge was just written
// that way, and a wider copy would wait for those stores to reach the cache.
inline void Carry(tsRasterEdge* to, const tsRasterEdge* from)
{
    to->x = from->x;
    to->ooz = from->ooz;
    to->uoz = from->uoz;
    to->voz = from->voz;
    to->light = from->light;
    to->row = from->row;
}

// The row loop with the rows handed to a many-row drawer in batches: the edges are walked exactly as
// Rows walks them, only their drawing is gathered.
template <NextEdgeFn NextLeft, NextEdgeFn NextRight, unsigned LeftAttrs, unsigned RightAttrs>
void BatchedRows(tsRasterEdge* left, tsRasterEdge* right, tsRasterSpanRowsFn draw)
{
    constexpr int32_t BATCH = 32;
    tsRasterSpanRow batch[BATCH];
    int32_t n = 0;
    Rows<NextLeft, NextRight, LeftAttrs, RightAttrs>(left, right,
                                                     [&](const tsRasterEdge* l, const tsRasterEdge* r)
                                                     {
                                                         Carry(&batch[n].left, l);
                                                         Carry(&batch[n].right, r);
                                                         if (++n == BATCH)
                                                         {
                                                             draw(batch, n);
                                                             n = 0;
                                                         }
                                                     });
    if (n > 0) draw(batch, n);
}

template <tsRasterLight Light, int Blend>
void FillPersp(tsPolygon* polygon, tsMaterialCel* cel, float level, tsRasterSpanFn span,
               const tsRasterSpanFn* family)
{
    if (!LoadPolygon(polygon, TSRASTERPOLY_MAX_VERTICES) || !polygon->texVertices) return;
    const tsTexture* texture = UsableTexture(cel);
    if (!texture || !LoadLight<Light>(polygon, level)) return;
    tsRasterPoly_texVertices = polygon->texVertices;
    tsRasterPoly_maxMipLevel = texture->mipCount - 1;
    if constexpr ((Blend & TRANSLUCENT) != 0) tsRasterPoly_translucencyTable = DisplayTranslucency();
    tsRasterPoly_SetupPersp(polygon->nearZ);
    tsRasterPoly_dOozDx16 = TSRASTER_RUN * tsRasterPoly_dOozDx;
    tsRasterPoly_dUozDx16 = TSRASTER_RUN * tsRasterPoly_dUozDx;
    tsRasterPoly_dVozDx16 = TSRASTER_RUN * tsRasterPoly_dVozDx;
    if (!LoadMipState(texture, Blend == OPAQUE)) return;

    constexpr unsigned lightAttr = Light == Gouraud ? ATTR_LIGHT : 0u;
    constexpr NextEdgeFn nextLeft = PerspLeft<Light>();
    constexpr NextEdgeFn nextRight = PerspRight<Light>();
    tsRasterEdge left{}, right{};
    if (!FirstEdges<nextLeft, nextRight>(&left, &right)) return;
    if (family)
    {
        const int member = tsRasterSpan_FamilyIndex(tsRasterPoly_texRowWidth);
        tsRasterPoly_spanDrawer = family[member];
        if constexpr (Blend == OPAQUE)
        {
            BatchedRows<nextLeft, nextRight, ATTR_PERSP | lightAttr, lightAttr>(&left, &right,
                                                                                PerspRowsFamily<Light>()[member]);
            return;
        }
    }
    Rows<nextLeft, nextRight, ATTR_PERSP | lightAttr, lightAttr>(&left, &right, span);
}

// ---------------------------------------------------------------------------------------------------
// Points and outlines

// The clip rectangle of the current canvas, kept inside its colour buffer; false when empty.
bool ClipRect(const tsCanvas** canvas, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    constexpr tsCanvasNeeds needs{TSCANVAS_CLIP_CUT, 0, 0};
    tsCanvasArea area;
    if (!tsCamera_current || !tsCanvas_Check(tsCamera_current->canvas, needs, &area)) return false;
    *canvas = tsCamera_current->canvas;
    *x1 = area.x1;
    *y1 = area.y1;
    *x2 = area.x2;
    *y2 = area.y2;
    return true;
}

bool LoadOutline(const tsPolygon* polygon, const tsMaterialCel* cel)
{
    if (!polygon || !cel || !polygon->vertices || polygon->vertexCount < 1) return false;
    tsRasterPoly_numVertices = polygon->vertexCount;
    tsRasterPoly_vertices = polygon->vertices;
    tsRasterPoly_edgeLines = polygon->edgeLines;
    tsRasterPoly_colour = static_cast<uint8_t>(cel->colour & 0xff);
    return true;
}
} // namespace

// -------------------------------------------------------------------------------------------------------
// Edge walkers

int tsRasterPoly_NextEdgeLeftSolidFull(tsRasterEdge* edge)
{
    return NextEdgeLinear<0, true>(edge);
}
int tsRasterPoly_NextEdgeRightSolidFull(tsRasterEdge* edge)
{
    return NextEdgeLinear<0, false>(edge);
}
int tsRasterPoly_NextEdgeLeftSolidFlat(tsRasterEdge* edge)
{
    return NextEdgeLinear<0, true>(edge);
}
int tsRasterPoly_NextEdgeRightSolidFlat(tsRasterEdge* edge)
{
    return NextEdgeLinear<0, false>(edge);
}
int tsRasterPoly_NextEdgeLeftSolidGouraud(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_LIGHT, true>(edge);
}
int tsRasterPoly_NextEdgeRightSolidGouraud(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_LIGHT, false>(edge);
}
int tsRasterPoly_NextEdgeLeftAffineFull(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_UV, true>(edge);
}
int tsRasterPoly_NextEdgeRightAffineFull(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_UV, false>(edge);
}
int tsRasterPoly_NextEdgeLeftAffineFlat(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_UV, true>(edge);
}
int tsRasterPoly_NextEdgeRightAffineFlat(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_UV, false>(edge);
}
int tsRasterPoly_NextEdgeLeftAffineGouraud(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_UV | ATTR_LIGHT, true>(edge);
}
int tsRasterPoly_NextEdgeRightAffineGouraud(tsRasterEdge* edge)
{
    return NextEdgeLinear<ATTR_UV | ATTR_LIGHT, false>(edge);
}
int tsRasterPoly_NextEdgeLeftPerspFull(tsRasterEdge* edge)
{
    return NextEdgePersp<false, true>(edge);
}
int tsRasterPoly_NextEdgeRightPerspFull(tsRasterEdge* edge)
{
    return NextEdgePersp<false, false>(edge);
}
int tsRasterPoly_NextEdgeLeftPerspFlat(tsRasterEdge* edge)
{
    return NextEdgePersp<false, true>(edge);
}
int tsRasterPoly_NextEdgeRightPerspFlat(tsRasterEdge* edge)
{
    return NextEdgePersp<false, false>(edge);
}
int tsRasterPoly_NextEdgeLeftPerspGouraud(tsRasterEdge* edge)
{
    return NextEdgePersp<true, true>(edge);
}
int tsRasterPoly_NextEdgeRightPerspGouraud(tsRasterEdge* edge)
{
    return NextEdgePersp<true, false>(edge);
}

// -------------------------------------------------------------------------------------------------------
// Set-ups

void tsRasterPoly_SetupAffine(float nearestDepth)
{
    int32_t a, b, t;
    ChoosePlaneVertices(&a, &b, &t);
    const tsVector3* pos = tsRasterPoly_vertices;
    const tsVector2* tex = tsRasterPoly_texVertices;
    const float xa = pos[a].x - pos[t].x, xb = pos[b].x - pos[t].x;
    const float ya = pos[a].y - pos[t].y, yb = pos[b].y - pos[t].y;
    const float k = 1.0f / (ya * xb - yb * xa);
    const float ua = tex[a].x - tex[t].x, ub = tex[b].x - tex[t].x;
    const float va = tex[a].y - tex[t].y, vb = tex[b].y - tex[t].y;
    // Only the signs matter: they choose the rounding biases.
    const float dudx = (ub * ya - ua * yb) * k;
    const float dudy = -(ub * xa - ua * xb) * k;
    const float dvdx = (vb * ya - va * yb) * k;
    const float dvdy = -(vb * xa - va * xb) * k;

    tsRasterPoly_mipLevel = tsRender_MipLevelForDepth(nearestDepth, tsRasterPoly_maxMipLevel + 1);
    tsRasterPoly_uBias = tsRaster_Bias(dudx, dudy);
    tsRasterPoly_vBias = tsRaster_Bias(dvdx, dvdy);
}

void tsRasterPoly_SetupPersp(float nearestDepth)
{
    int32_t a, b, e;
    ChoosePlaneVertices(&a, &b, &e);
    const tsVector3* pos = tsRasterPoly_vertices;
    const tsVector2* tex = tsRasterPoly_texVertices;
    for (int32_t i = 0; i < tsRasterPoly_numVertices; ++i)
    {
        const float ooz = 1.0f / pos[i].z;
        tsRasterPoly_vertexUoz[i] = tex[i].x * ooz;
        tsRasterPoly_vertexVoz[i] = tex[i].y * ooz;
        tsRasterPoly_vertexOoz[i] = ooz;
    }

    const float dxA = pos[a].x - pos[e].x, dyA = pos[a].y - pos[e].y;
    const float dxB = pos[b].x - pos[e].x, dyB = pos[b].y - pos[e].y;
    const float inv = 1.0f / (dyA * dxB - dyB * dxA);
    auto gradients = [&](const float* f, float* ddx, float* ddy)
    {
        const float dfA = f[a] - f[e], dfB = f[b] - f[e];
        *ddx = (dfB * dyA - dfA * dyB) * inv;
        *ddy = (dfB * dxA - dfA * dxB) * -inv;
    };
    gradients(tsRasterPoly_vertexOoz, &tsRasterPoly_dOozDx, &tsRasterPoly_dOozDy);
    gradients(tsRasterPoly_vertexUoz, &tsRasterPoly_dUozDx, &tsRasterPoly_dUozDy);
    gradients(tsRasterPoly_vertexVoz, &tsRasterPoly_dVozDx, &tsRasterPoly_dVozDy);

    tsRasterPoly_mipLevel = tsRender_MipLevelForDepth(nearestDepth, tsRasterPoly_maxMipLevel + 1);

    // The signs of du/dx and dv/dx at A: the derivative of (u/z) / (1/z) has the sign of this
    // numerator. Not a number counts as falling.
    const float oozA = tsRasterPoly_vertexOoz[a];
    auto bias = [&](float fozA, float dFozDx, float dFozDy)
    {
        return tsRaster_Bias(oozA * dFozDx - fozA * tsRasterPoly_dOozDx,
                             oozA * dFozDy - fozA * tsRasterPoly_dOozDy);
    };
    tsRasterPoly_uBias = bias(tsRasterPoly_vertexUoz[a], tsRasterPoly_dUozDx, tsRasterPoly_dUozDy);
    tsRasterPoly_vBias = bias(tsRasterPoly_vertexVoz[a], tsRasterPoly_dVozDx, tsRasterPoly_dVozDy);
}

// -------------------------------------------------------------------------------------------------------
// Points and wireframe

void tsRasterPoly_FillPoint(tsPolygon* polygon, tsMaterialCel* cel)
{
    const tsCanvas* canvas;
    int32_t x1, y1, x2, y2;
    if (!LoadOutline(polygon, cel) || !ClipRect(&canvas, &x1, &y1, &x2, &y2)) return;
    for (int32_t i = 0; i < tsRasterPoly_numVertices; ++i)
    {
        // A vertex clipped onto the right or bottom border rounds down to the column or row just
        // outside; it is drawn on the border instead.
        const tsVector3& p = tsRasterPoly_vertices[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const int32_t x = std::clamp(floorToInt(p.x), x1, x2);
        const int32_t y = std::clamp(floorToInt(p.y), y1, y2);
        *tsRasterSpan_Dest(y, x) = tsRasterPoly_colour;
    }
}

void tsRasterPoly_FillWire(tsPolygon* polygon, tsMaterialCel* cel)
{
    const tsCanvas* canvas;
    int32_t x1, y1, x2, y2;
    if (!LoadOutline(polygon, cel) || !ClipRect(&canvas, &x1, &y1, &x2, &y2)) return;
    const int32_t n = tsRasterPoly_numVertices;
    for (int32_t i = 0; i < n; ++i)
    {
        const tsVector3& p = tsRasterPoly_vertices[i];
        const tsVector3& q = tsRasterPoly_vertices[i + 1 < n ? i + 1 : 0];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
            continue;
        // The line routine does not clip either: end points on the right or bottom border are kept
        // on it, and a line between two points of the rectangle stays inside it.
        tsDraw2D_Line(const_cast<tsCanvas*>(canvas), std::clamp(floorToInt(p.x), x1, x2),
                      std::clamp(floorToInt(p.y), y1, y2), std::clamp(floorToInt(q.x), x1, x2),
                      std::clamp(floorToInt(q.y), y1, y2), tsRasterPoly_colour, 0xFFFFFFFFu);
    }
}

// -------------------------------------------------------------------------------------------------------
// Solid fillers. A translucent filler without a translucency table to blend with draws opaque.

void tsRasterPoly_FillSolidFull(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillSolid<Full, OPAQUE>(polygon, cel, 0.0f);
}
void tsRasterPoly_FillSolidFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (DisplayTranslucency())
        FillSolid<Full, TRANSLUCENT>(polygon, cel, 0.0f);
    else
        FillSolid<Full, OPAQUE>(polygon, cel, 0.0f);
}
void tsRasterPoly_FillSolidFlat(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillSolid<Flat, OPAQUE>(polygon, cel, level);
}
void tsRasterPoly_FillSolidFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (DisplayTranslucency())
        FillSolid<Flat, TRANSLUCENT>(polygon, cel, level);
    else
        FillSolid<Flat, OPAQUE>(polygon, cel, level);
}
void tsRasterPoly_FillSolidGouraud(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillSolid<Gouraud, OPAQUE>(polygon, cel, 0.0f);
}
void tsRasterPoly_FillSolidGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (DisplayTranslucency())
        FillSolid<Gouraud, TRANSLUCENT>(polygon, cel, 0.0f);
    else
        FillSolid<Gouraud, OPAQUE>(polygon, cel, 0.0f);
}

void tsRasterPoly_SpanSolidGouraud(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SolidGouraudSpan<OPAQUE>(left, right);
}
void tsRasterPoly_SpanSolidGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    SolidGouraudSpan<TRANSLUCENT>(left, right);
}

// -------------------------------------------------------------------------------------------------------
// Affine textured fillers and their spans

void tsRasterPoly_FillAffineFull(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillAffine<Full, OPAQUE>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineFull, nullptr);
}
void tsRasterPoly_FillAffineFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillAffineFull(polygon, cel);
    FillAffine<Full, TRANSLUCENT>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineFullTranslucent, nullptr);
}
void tsRasterPoly_FillAffineFullKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillAffine<Full, KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineFullKeyed, nullptr);
}
void tsRasterPoly_FillAffineFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillAffineFullKeyed(polygon, cel);
    FillAffine<Full, TRANSLUCENT_KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineFullTranslucentKeyed,
                                        nullptr);
}
void tsRasterPoly_FillAffineFlat(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillAffine<Flat, OPAQUE>(polygon, cel, level, nullptr, tsRasterSpan_affineFlat);
}
void tsRasterPoly_FillAffineFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillAffineFlat(polygon, cel, level);
    FillAffine<Flat, TRANSLUCENT>(polygon, cel, level, tsRasterPoly_SpanAffineFlatTranslucent, nullptr);
}
void tsRasterPoly_FillAffineFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillAffine<Flat, KEYED>(polygon, cel, level, tsRasterPoly_SpanAffineFlatKeyed, nullptr);
}
void tsRasterPoly_FillAffineFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillAffineFlatKeyed(polygon, cel, level);
    FillAffine<Flat, TRANSLUCENT_KEYED>(polygon, cel, level, tsRasterPoly_SpanAffineFlatTranslucentKeyed,
                                        nullptr);
}
void tsRasterPoly_FillAffineGouraud(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillAffine<Gouraud, OPAQUE>(polygon, cel, 0.0f, nullptr, tsRasterSpan_affineGouraud);
}
void tsRasterPoly_FillAffineGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillAffineGouraud(polygon, cel);
    FillAffine<Gouraud, TRANSLUCENT>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineGouraudTranslucent, nullptr);
}
void tsRasterPoly_FillAffineGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillAffine<Gouraud, KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineGouraudKeyed, nullptr);
}
void tsRasterPoly_FillAffineGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillAffineGouraudKeyed(polygon, cel);
    FillAffine<Gouraud, TRANSLUCENT_KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanAffineGouraudTranslucentKeyed,
                                           nullptr);
}

void tsRasterPoly_SpanAffineFull(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Full, OPAQUE>(left, right);
}
void tsRasterPoly_SpanAffineFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Full, TRANSLUCENT>(left, right);
}
void tsRasterPoly_SpanAffineFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Full, KEYED>(left, right);
}
void tsRasterPoly_SpanAffineFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Full, TRANSLUCENT_KEYED>(left, right);
}
void tsRasterPoly_SpanAffineFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Flat, TRANSLUCENT>(left, right);
}
void tsRasterPoly_SpanAffineFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Flat, KEYED>(left, right);
}
void tsRasterPoly_SpanAffineFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Flat, TRANSLUCENT_KEYED>(left, right);
}
void tsRasterPoly_SpanAffineGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Gouraud, TRANSLUCENT>(left, right);
}
void tsRasterPoly_SpanAffineGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Gouraud, KEYED>(left, right);
}
void tsRasterPoly_SpanAffineGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineVariantSpan<Gouraud, TRANSLUCENT_KEYED>(left, right);
}

// -------------------------------------------------------------------------------------------------------
// Perspective textured fillers and their variant spans

void tsRasterPoly_FillPerspFull(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillPersp<Full, OPAQUE>(polygon, cel, 0.0f, nullptr, tsRasterSpan_perspFull);
}
void tsRasterPoly_FillPerspFullTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillPerspFull(polygon, cel);
    FillPersp<Full, TRANSLUCENT>(polygon, cel, 0.0f, tsRasterPoly_SpanPerspFullTranslucent, nullptr);
}
void tsRasterPoly_FillPerspFullKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillPersp<Full, KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanPerspFullKeyed, nullptr);
}
void tsRasterPoly_FillPerspFullTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillPerspFullKeyed(polygon, cel);
    FillPersp<Full, TRANSLUCENT_KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanPerspFullTranslucentKeyed,
                                       nullptr);
}
void tsRasterPoly_FillPerspFlat(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillPersp<Flat, OPAQUE>(polygon, cel, level, nullptr, tsRasterSpan_perspFlat);
}
void tsRasterPoly_FillPerspFlatTranslucent(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillPerspFlat(polygon, cel, level);
    FillPersp<Flat, TRANSLUCENT>(polygon, cel, level, tsRasterPoly_SpanPerspFlatTranslucent, nullptr);
}
void tsRasterPoly_FillPerspFlatKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    FillPersp<Flat, KEYED>(polygon, cel, level, tsRasterPoly_SpanPerspFlatKeyed, nullptr);
}
void tsRasterPoly_FillPerspFlatTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel, float level)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillPerspFlatKeyed(polygon, cel, level);
    FillPersp<Flat, TRANSLUCENT_KEYED>(polygon, cel, level, tsRasterPoly_SpanPerspFlatTranslucentKeyed,
                                       nullptr);
}
void tsRasterPoly_FillPerspGouraud(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillPersp<Gouraud, OPAQUE>(polygon, cel, 0.0f, nullptr, tsRasterSpan_perspGouraud);
}
void tsRasterPoly_FillPerspGouraudTranslucent(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillPerspGouraud(polygon, cel);
    FillPersp<Gouraud, TRANSLUCENT>(polygon, cel, 0.0f, tsRasterPoly_SpanPerspGouraudTranslucent, nullptr);
}
void tsRasterPoly_FillPerspGouraudKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    FillPersp<Gouraud, KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanPerspGouraudKeyed, nullptr);
}
void tsRasterPoly_FillPerspGouraudTranslucentKeyed(tsPolygon* polygon, tsMaterialCel* cel)
{
    if (!DisplayTranslucency()) return tsRasterPoly_FillPerspGouraudKeyed(polygon, cel);
    FillPersp<Gouraud, TRANSLUCENT_KEYED>(polygon, cel, 0.0f, tsRasterPoly_SpanPerspGouraudTranslucentKeyed,
                                          nullptr);
}

void tsRasterPoly_SpanPerspFullTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Full, TRANSLUCENT>(left, right);
}
void tsRasterPoly_SpanPerspFullKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Full, KEYED>(left, right);
}
void tsRasterPoly_SpanPerspFullTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Full, TRANSLUCENT_KEYED>(left, right);
}
void tsRasterPoly_SpanPerspFlatTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Flat, TRANSLUCENT>(left, right);
}
void tsRasterPoly_SpanPerspFlatKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Flat, KEYED>(left, right);
}
void tsRasterPoly_SpanPerspFlatTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Flat, TRANSLUCENT_KEYED>(left, right);
}
void tsRasterPoly_SpanPerspGouraudTranslucent(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Gouraud, TRANSLUCENT>(left, right);
}
void tsRasterPoly_SpanPerspGouraudKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Gouraud, KEYED>(left, right);
}
void tsRasterPoly_SpanPerspGouraudTranslucentKeyed(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspVariantSpan<Gouraud, TRANSLUCENT_KEYED>(left, right);
}

// -------------------------------------------------------------------------------------------------------
// The dispatch table

const tsRasterFillers tsRasterPoly_fillers = {
    tsRasterPoly_FillPoint,
    tsRasterPoly_FillWire,
    {tsRasterPoly_FillSolidFull, tsRasterPoly_FillSolidFullTranslucent},
    {tsRasterPoly_FillSolidFlat, tsRasterPoly_FillSolidFlatTranslucent},
    {tsRasterPoly_FillSolidGouraud, tsRasterPoly_FillSolidGouraudTranslucent},
    {{tsRasterPoly_FillAffineFull, tsRasterPoly_FillAffineFullTranslucent, tsRasterPoly_FillAffineFullKeyed,
      tsRasterPoly_FillAffineFullTranslucentKeyed},
     {tsRasterPoly_FillPerspFull, tsRasterPoly_FillPerspFullTranslucent, tsRasterPoly_FillPerspFullKeyed,
      tsRasterPoly_FillPerspFullTranslucentKeyed}},
    {{tsRasterPoly_FillAffineFlat, tsRasterPoly_FillAffineFlatTranslucent, tsRasterPoly_FillAffineFlatKeyed,
      tsRasterPoly_FillAffineFlatTranslucentKeyed},
     {tsRasterPoly_FillPerspFlat, tsRasterPoly_FillPerspFlatTranslucent, tsRasterPoly_FillPerspFlatKeyed,
      tsRasterPoly_FillPerspFlatTranslucentKeyed}},
    {{tsRasterPoly_FillAffineGouraud, tsRasterPoly_FillAffineGouraudTranslucent,
      tsRasterPoly_FillAffineGouraudKeyed, tsRasterPoly_FillAffineGouraudTranslucentKeyed},
     {tsRasterPoly_FillPerspGouraud, tsRasterPoly_FillPerspGouraudTranslucent,
      tsRasterPoly_FillPerspGouraudKeyed, tsRasterPoly_FillPerspGouraudTranslucentKeyed}},
};

int tsRasterPoly_Startup()
{
    tsCache_SetFillers(&tsRasterPoly_fillers);
    return 1;
}

void tsRasterPoly_Shutdown()
{
    const tsRasterFillers* previous = tsCache_SetFillers(nullptr);
    if (previous != &tsRasterPoly_fillers) tsCache_SetFillers(previous);
}
