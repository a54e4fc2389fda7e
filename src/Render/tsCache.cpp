#include "tsCache.h"

#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"
#include "tsCamera.h"
#include "tsCanvas.h"

#include "std3D.h"
#include "stdDisplay.h"
#include "stdPalEffects.h"

#include "stdFloat.h"

#include <algorithm>
#include <cmath>
#include <functional>

tsPolygon tsCache_polygons[TSCACHE_MAX_POLYGONS];
uint32_t tsCache_polygonCount;
tsVector3 tsCache_vertexPool[TSCACHE_POOL_SIZE];
tsVector2 tsCache_texVertexPool[TSCACHE_POOL_SIZE];
float tsCache_intensityPool[TSCACHE_POOL_SIZE];
uint32_t tsCache_vertexPoolUsed;
uint32_t tsCache_texVertexPoolUsed;
uint32_t tsCache_intensityPoolUsed;
tsEdgeLine tsCache_edgeLinePool[TSCACHE_POOL_SIZE];
uint32_t tsCache_edgeLinePoolUsed;

namespace
{
constexpr float TSCACHE_BOUND_START = 3.4e38f;
// Screen coordinates beyond this are not a clipped polygon on any canvas; refusing them keeps every
// bound well inside the integer range.
constexpr float TSCACHE_MAX_SCREEN = 1048576.0f;
constexpr float TSCACHE_LEVELS = 63.0f;

const tsRasterFillers emptyFillers{};
const tsRasterFillers* fillers = &emptyFillers;
const tsRasterFillers* fillersZ = &emptyFillers;

// The span buffer and the hardware path are part of this library.
const tsCachePaths builtInPaths{tsCache_DrawHardware, tsSpanBuffer_Reset, tsSpanBuffer_Flush};
const tsCachePaths* paths = &builtInPaths;

uint32_t FreeEntries(uint32_t used)
{
    return used >= TSCACHE_POOL_SIZE ? 0 : TSCACHE_POOL_SIZE - used;
}

// v clamped into 0..1 and raised to the floor, as a level 0..63. NaN counts as no light.
float LightLevel(float v, float floor)
{
    const float c = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return (c > floor ? c : floor) * TSCACHE_LEVELS;
}

// What steps 1 to 5 of the dispatch decide for one polygon.
struct tChoice
{
    int32_t geometry;
    int32_t lighting;
    int32_t texture;
    tsMaterialCel* cel;
    float level; // the one level of lighting 1 and 2, else 0
};

// Clamps the modes, chooses the cel and works out the light levels, rewriting the polygon's light or
// intensities as the lighting asks. 0 when the geometry in effect is none.
int Choose(tsPolygon* polygon, tChoice* out)
{
    out->geometry = std::min(polygon->geometryMode, tsRender_GetMaxGeometryMode());
    out->lighting = std::min(polygon->lightingMode, tsRender_GetMaxLightingMode());
    out->texture = std::min(polygon->textureMode, tsRender_GetMaxTextureMode());
    out->cel = nullptr;
    out->level = 0.0f;
    if (out->geometry == TS_GEOMETRY_NONE) return 0;

    // A material without cels, or a damaged one with an empty slot, gives no cel at all; a cel whose
    // texture cannot be drawn from is painted flat with its colour.
    if (polygon->material) out->cel = tsMaterial_GetCel(polygon->material, polygon->celIndex);
    if (out->geometry == TS_GEOMETRY_TEXTURE && !tsMaterial_TextureUsable(out->cel))
        out->geometry = TS_GEOMETRY_SOLID;

    if (out->geometry != TS_GEOMETRY_SOLID && out->geometry != TS_GEOMETRY_TEXTURE) return 1;

    // Kept within 0..1 so no level can pass row 63 of a light table, whatever the caller stored.
    float floor = 0.0f;
    if (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR)
        floor = polygon->ambient > 1.0f ? 1.0f : (polygon->ambient >= 0.0f ? polygon->ambient : 0.0f);

    switch (out->lighting)
    {
    case TS_LIGHTING_NONE:
        out->level = LightLevel(polygon->extraLight, floor);
        polygon->faceLight = out->level;
        break;
    case TS_LIGHTING_DIFFUSE:
        out->level = LightLevel(polygon->extraLight + polygon->faceLight, floor);
        polygon->faceLight = out->level;
        break;
    case TS_LIGHTING_GOURAUD:
        if (polygon->intensities)
            for (int32_t i = 0; i < polygon->vertexCount; ++i)
                polygon->intensities[i] = LightLevel(polygon->extraLight + polygon->intensities[i], floor);
        break;
    default:
        break;
    }
    return 1;
}

// The filled polygons are clipped with the top and left planes half a pixel beyond the first row and
// column, so that their pixel centres are covered; a vertex may then lie up to half a pixel above or
// left of the canvas, where the per-polygon fillers refuse the whole polygon. The polygon is cut along
// the canvas border in screen space instead: the new vertices lie on the old edges, so an edge shared
// with a polygon clipped elsewhere stays one line and no pixel along it is left out (pulling the
// vertex onto the border would bend its edges). Attributes follow the depth: u, v and depth as seen
// in perspective, the levels along the screen as the fillers step them. Every edge the cut shortens
// keeps the line it lay on (tsEdgeLine), as its neighbour draws it.
struct tCanvasCut
{
    tsVector3 vertices[TSCACHE_MAX_VERTICES];
    tsVector2 texVertices[TSCACHE_MAX_VERTICES];
    float intensities[TSCACHE_MAX_VERTICES];
    tsEdgeLine lines[TSCACHE_MAX_VERTICES];
    bool alongBorder[TSCACHE_MAX_VERTICES]; // the edge leaving the vertex runs along a border: no line yet
    int32_t count;
};

tsEdgeLine LineThrough(const tsVector3& a, const tsVector3& b)
{
    return b.y < a.y ? tsEdgeLine{b.x, b.y, a.x, a.y} : tsEdgeLine{a.x, a.y, b.x, b.y};
}

// One side: keeps what lies where sign * (coordinate - limit) <= 0.
void CutSide(const tCanvasCut& in, tCanvasCut* out, bool alongY, float limit, float sign, bool tex,
             bool light)
{
    out->count = 0;
    for (int32_t i = 0; i < in.count; ++i)
    {
        const int32_t j = i + 1 < in.count ? i + 1 : 0;
        const tsVector3& a = in.vertices[i];
        const tsVector3& b = in.vertices[j];
        const float da = sign * ((alongY ? a.y : a.x) - limit);
        const float db = sign * ((alongY ? b.y : b.x) - limit);
        if (da <= 0.0f && out->count < TSCACHE_MAX_VERTICES)
        {
            out->vertices[out->count] = a;
            if (tex) out->texVertices[out->count] = in.texVertices[i];
            if (light) out->intensities[out->count] = in.intensities[i];
            out->lines[out->count] = in.lines[i];
            out->alongBorder[out->count] = in.alongBorder[i] || (da == 0.0f && db > 0.0f);
            ++out->count;
        }
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
        {
            if (out->count >= TSCACHE_MAX_VERTICES) continue;
            // Coming in, the new vertex starts what is left of the edge; going out, the run along the
            // border.
            out->lines[out->count] = in.lines[i];
            out->alongBorder[out->count] = da < 0.0f || in.alongBorder[i];
            const float t = da / (da - db);
            const float wa = (1.0f - t) / a.z, wb = t / b.z, w = wa + wb;
            // The polygon on the edge's other side walks it the other way; the cut is placed from the
            // edge's ends in one order either way, so both get the same point and keep one line.
            const bool backward = alongY ? b.y < a.y : b.x < a.x;
            const tsVector3& first = backward ? b : a;
            const tsVector3& last = backward ? a : b;
            const float tFirst = backward ? db / (db - da) : t;
            tsVector3& v = out->vertices[out->count];
            v.x = alongY ? first.x + tFirst * (last.x - first.x) : limit;
            v.y = alongY ? limit : first.y + tFirst * (last.y - first.y);
            v.z = 1.0f / w;
            if (tex)
            {
                const tsVector2& ta = in.texVertices[i];
                const tsVector2& tb = in.texVertices[j];
                out->texVertices[out->count] = {(wa * ta.x + wb * tb.x) / w, (wa * ta.y + wb * tb.y) / w};
            }
            if (light)
                out->intensities[out->count] = in.intensities[i] + t * (in.intensities[j] - in.intensities[i]);
            ++out->count;
        }
    }
}

// Whether the polygon must be cut along the canvas border before it is filled: a vertex lies beyond it.
bool ReachesOffCanvas(const tsPolygon* polygon)
{
    const tsCanvas* canvas = tsCamera_current ? tsCamera_current->canvas : nullptr;
    if (!canvas || !polygon->vertices) return false;
    const int32_t n = polygon->vertexCount;
    if (n < 3 || n > TSCACHE_MAX_VERTICES) return false;
    const float left = static_cast<float>(canvas->x1), right = static_cast<float>(canvas->x2 + 1);
    const float top = static_cast<float>(canvas->y1), bottom = static_cast<float>(canvas->y2 + 1);
    for (int32_t i = 0; i < n; ++i)
    {
        const tsVector3& v = polygon->vertices[i];
        if (!(v.x >= left && v.x <= right && v.y >= top && v.y <= bottom)) return true;
    }
    return false;
}

// For a polygon that reaches off the canvas: false when nothing of it is left on the canvas, else points
// *polygon at the cut vertices and takes its bounds again from them.
bool CutToCanvas(tsPolygon* polygon, tCanvasCut cut[2])
{
    const tsCanvas* canvas = tsCamera_current->canvas;
    const int32_t n = polygon->vertexCount;
    const float left = static_cast<float>(canvas->x1), right = static_cast<float>(canvas->x2 + 1);
    const float top = static_cast<float>(canvas->y1), bottom = static_cast<float>(canvas->y2 + 1);
    const bool tex = polygon->texVertices != nullptr, light = polygon->intensities != nullptr;
    tCanvasCut* a = &cut[0];
    tCanvasCut* b = &cut[1];
    a->count = n;
    for (int32_t i = 0; i < n; ++i)
    {
        a->vertices[i] = polygon->vertices[i];
        if (tex) a->texVertices[i] = polygon->texVertices[i];
        if (light) a->intensities[i] = polygon->intensities[i];
        a->lines[i] = polygon->edgeLines ? polygon->edgeLines[i]
                                         : LineThrough(polygon->vertices[i], polygon->vertices[i + 1 < n ? i + 1 : 0]);
        a->alongBorder[i] = false;
    }
    CutSide(*a, b, false, left, -1.0f, tex, light);
    CutSide(*b, a, false, right, 1.0f, tex, light);
    CutSide(*a, b, true, top, -1.0f, tex, light);
    CutSide(*b, a, true, bottom, 1.0f, tex, light);
    if (a->count < 3) return false;
    for (int32_t i = 0; i < a->count; ++i)
        if (a->alongBorder[i]) a->lines[i] = LineThrough(a->vertices[i], a->vertices[i + 1 < a->count ? i + 1 : 0]);
    float minX = TSCACHE_BOUND_START, maxX = -TSCACHE_BOUND_START;
    float minY = TSCACHE_BOUND_START, maxY = -TSCACHE_BOUND_START;
    int32_t topVertex = 0, bottomVertex = 0;
    for (int32_t i = 0; i < a->count; ++i)
    {
        const tsVector3& v = a->vertices[i];
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        if (v.y < minY)
        {
            minY = v.y;
            topVertex = i;
        }
        if (v.y > maxY)
        {
            maxY = v.y;
            bottomVertex = i;
        }
    }
    polygon->left = ceilToInt(minX);
    polygon->right = ceilToInt(maxX);
    polygon->top = ceilToInt(minY);
    polygon->bottom = ceilToInt(maxY);
    if (polygon->left >= polygon->right || polygon->top >= polygon->bottom) return false;
    polygon->topVertex = topVertex;
    polygon->bottomVertex = bottomVertex;
    polygon->vertexCount = a->count;
    polygon->vertices = a->vertices;
    if (tex) polygon->texVertices = a->texVertices;
    if (light) polygon->intensities = a->intensities;
    polygon->edgeLines = a->lines;
    return true;
}

int Dispatch(tsPolygon* polygon, const tsRasterFillers* table)
{
    tChoice c;
    if (!Choose(polygon, &c)) return 0;
    // A polygon reaching beyond the canvas is drawn from a cut copy: the queued entry keeps its own
    // vertices.
    static tCanvasCut cut[2];
    tsPolygon onCanvas;
    if (ReachesOffCanvas(polygon))
    {
        onCanvas = *polygon;
        if (!CutToCanvas(&onCanvas, cut)) return 1;
        polygon = &onCanvas;
    }
    // Every filler paints with the cel's colour or texture; without a cel there is nothing to paint.
    if (!c.cel || c.lighting < 0) return 1;

    const bool translucent = (polygon->faceFlags & TSPOLYGON_TRANSLUCENT) != 0;
    tsFillFn fill = nullptr;
    tsFillLevelFn fillLevel = nullptr;
    switch (c.geometry)
    {
    case TS_GEOMETRY_VERTEX:
    case TS_GEOMETRY_WIREFRAME:
        if (c.lighting > 4) return 1;
        fill = c.geometry == TS_GEOMETRY_VERTEX ? table->point : table->wire;
        break;
    case TS_GEOMETRY_SOLID:
    {
        const int v = translucent ? TSCACHE_VARIANT_TRANSLUCENT : TSCACHE_VARIANT_PLAIN;
        if (c.lighting == TS_LIGHTING_FULL)
            fill = table->solidFull[v];
        else if (c.lighting == TS_LIGHTING_GOURAUD)
            fill = table->solidGouraud[v];
        else if (c.lighting <= TS_LIGHTING_DIFFUSE)
            fillLevel = table->solidFlat[v];
        break;
    }
    case TS_GEOMETRY_TEXTURE:
    {
        if (c.texture < 0 || c.texture >= TSCACHE_TEXTURE_MODES) return 1;
        const bool keyed = (c.cel->texture->flags & TSTEXTURE_COLOR_KEY) != 0;
        const int v = keyed ? (translucent ? TSCACHE_VARIANT_TRANSLUCENT_KEYED : TSCACHE_VARIANT_KEYED)
                            : (translucent ? TSCACHE_VARIANT_TRANSLUCENT : TSCACHE_VARIANT_PLAIN);
        if (c.lighting == TS_LIGHTING_FULL)
            fill = table->textureFull[c.texture][v];
        else if (c.lighting == TS_LIGHTING_GOURAUD)
            fill = table->textureGouraud[c.texture][v];
        else if (c.lighting <= TS_LIGHTING_DIFFUSE)
            fillLevel = table->textureFlat[c.texture][v];
        break;
    }
    default:
        break;
    }
    if (fill)
        fill(polygon, c.cel);
    else if (fillLevel)
        fillLevel(polygon, c.cel, c.level);
    return 1;
}

bool InsideBounds(const tsVector3& v)
{
    // Written so that NaN fails every test.
    return v.x >= -TSCACHE_MAX_SCREEN && v.x <= TSCACHE_MAX_SCREEN && v.y >= -TSCACHE_MAX_SCREEN &&
           v.y <= TSCACHE_MAX_SCREEN && v.z > 0.0f && v.z <= TSCACHE_BOUND_START;
}
} // namespace

tsPolygon* tsCache_AllocPolygon()
{
    if (tsCache_polygonCount >= TSCACHE_MAX_POLYGONS) tsCache_Flush();
    if (FreeEntries(tsCache_vertexPoolUsed) < TSCACHE_MAX_VERTICES ||
        FreeEntries(tsCache_texVertexPoolUsed) < TSCACHE_MAX_VERTICES ||
        FreeEntries(tsCache_intensityPoolUsed) < TSCACHE_MAX_VERTICES ||
        FreeEntries(tsCache_edgeLinePoolUsed) < TSCACHE_MAX_VERTICES)
        return nullptr;
    // Cleared, so a field the caller's modes do not need never carries an earlier polygon's value
    // into a drawing path that reads it anyway.
    tsPolygon* polygon = &tsCache_polygons[tsCache_polygonCount];
    *polygon = tsPolygon{};
    polygon->vertices = &tsCache_vertexPool[tsCache_vertexPoolUsed];
    polygon->texVertices = &tsCache_texVertexPool[tsCache_texVertexPoolUsed];
    polygon->intensities = &tsCache_intensityPool[tsCache_intensityPoolUsed];
    return polygon;
}

int tsCache_SubmitPolygon(uint32_t flags, int32_t vertexCount, uint32_t poolMask)
{
    if (tsCache_polygonCount >= TSCACHE_MAX_POLYGONS) return 0;
    // The pools only guarantee this many entries to a reserved polygon, and every drawing path sizes
    // its per-vertex arrays by it.
    if (vertexCount < 3 || vertexCount > TSCACHE_MAX_VERTICES) return 0;
    tsPolygon* polygon = &tsCache_polygons[tsCache_polygonCount];
    const tsVector3* v = polygon->vertices;
    if (!v) return 0;

    float minX = TSCACHE_BOUND_START, maxX = -TSCACHE_BOUND_START;
    float minY = TSCACHE_BOUND_START, maxY = -TSCACHE_BOUND_START;
    float minZ = TSCACHE_BOUND_START, maxZ = -TSCACHE_BOUND_START;
    int32_t topVertex = 0, bottomVertex = 0;
    for (int32_t i = 0; i < vertexCount; ++i)
    {
        // A vertex that is not a number, lies far off any canvas or is not in front of the eye came
        // from a degenerate projection; it must not reach the integer conversions below or in the
        // fillers.
        if (!InsideBounds(v[i])) return 0;
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        if (v[i].y < minY)
        {
            minY = v[i].y;
            topVertex = i;
        }
        if (v[i].y > maxY)
        {
            maxY = v[i].y;
            bottomVertex = i;
        }
        minZ = std::min(minZ, v[i].z);
        maxZ = std::max(maxZ, v[i].z);
    }
    if (poolMask & TSCACHE_POOL_TEXVERTICES)
        for (int32_t i = 0; i < vertexCount; ++i)
            if (!std::isfinite(polygon->texVertices[i].x) || !std::isfinite(polygon->texVertices[i].y))
                return 0;
    const int32_t left = ceilToInt(minX), right = ceilToInt(maxX);
    const int32_t top = ceilToInt(minY), bottom = ceilToInt(maxY);
    if (left >= right || top >= bottom) return 0;

    polygon->flags = flags;
    polygon->vertexCount = vertexCount;
    polygon->sortKey = tsRender_GetSortKey();
    polygon->left = left;
    polygon->right = right;
    polygon->top = top;
    polygon->bottom = bottom;
    polygon->nearZ = minZ;
    polygon->farZ = maxZ;
    polygon->topVertex = topVertex;
    polygon->bottomVertex = bottomVertex;
    const uint32_t n = static_cast<uint32_t>(vertexCount);
    if (poolMask & TSCACHE_POOL_VERTICES) tsCache_vertexPoolUsed += n;
    if (poolMask & TSCACHE_POOL_TEXVERTICES) tsCache_texVertexPoolUsed += n;
    if (poolMask & TSCACHE_POOL_INTENSITIES) tsCache_intensityPoolUsed += n;
    if (poolMask & TSCACHE_POOL_EDGE_LINES) tsCache_edgeLinePoolUsed += n;
    polygon->colormap = tsColormap_current;
    ++tsCache_polygonCount;
    return 1;
}

int tsCache_CompareDepth(const tsPolygon* a, const tsPolygon* b)
{
    if (a->nearZ > b->nearZ) return -1;
    if (a->nearZ < b->nearZ) return 1;
    return 0;
}

void tsCache_Flush()
{
    const uint32_t count = tsCache_polygonCount;
    if (count == 0) return;

    if (tsRender_GetSortMode() == TS_SORT_FAR_TO_NEAR)
        std::sort(tsCache_polygons, tsCache_polygons + count,
                  [](const tsPolygon& a, const tsPolygon& b) { return tsCache_CompareDepth(&a, &b) < 0; });

    if (tsRender_GetDisplayKind() > 0)
    {
        if (paths->drawHardware) paths->drawHardware();
    }
    else if (tsRender_GetSpanBufferMode() == 1)
    {
        if (paths->spanBufferReset) paths->spanBufferReset();
        if (paths->spanBufferFlush) paths->spanBufferFlush();
    }
    else if (tsRender_GetSpanBufferMode() == 0)
    {
        const int32_t depthMode = tsRender_GetDepthMode();
        if (depthMode == TS_DEPTH_NONE || depthMode == TS_DEPTH_TEST)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                tsPolygon* polygon = &tsCache_polygons[i];
                if (polygon->flags & TSPOLYGON_CUSTOM)
                    tsCache_DrawCustom(polygon);
                else if (depthMode == TS_DEPTH_NONE)
                    tsCache_DrawPolygon(polygon);
                else
                    tsCache_DrawPolygonZ(polygon);
            }
        }
    }

    tsRender_AddPolygonsDrawn(count);
    tsCache_Reset();
}

void tsCache_Reset()
{
    tsCache_polygonCount = 0;
    tsCache_vertexPoolUsed = 0;
    tsCache_texVertexPoolUsed = 0;
    tsCache_intensityPoolUsed = 0;
    tsCache_edgeLinePoolUsed = 0;
}

int tsCache_DrawPolygon(tsPolygon* polygon)
{
    return Dispatch(polygon, fillers);
}

int tsCache_DrawPolygonZ(tsPolygon* polygon)
{
    return Dispatch(polygon, fillersZ);
}

int tsCache_DrawCustom(tsPolygon* polygon)
{
    tChoice c;
    if (!Choose(polygon, &c)) return 0;
    if (!polygon->customDraw || c.lighting < 0) return 1;
    switch (c.geometry)
    {
    case TS_GEOMETRY_VERTEX:
    case TS_GEOMETRY_WIREFRAME:
        if (c.lighting <= 4) polygon->customDraw(polygon, c.cel, 0.0f);
        break;
    case TS_GEOMETRY_TEXTURE:
        if (c.texture < 0 || c.texture >= TSCACHE_TEXTURE_MODES) break;
        [[fallthrough]];
    case TS_GEOMETRY_SOLID:
        if (c.lighting <= TS_LIGHTING_GOURAUD) polygon->customDraw(polygon, c.cel, c.level);
        break;
    default:
        break;
    }
    return 1;
}

int tsCache_ChoosePolygon(tsPolygon* polygon, tsPolygonChoice* choice)
{
    tChoice c;
    const int result = Choose(polygon, &c);
    *choice = {c.geometry, c.lighting, c.texture, c.cel, c.level};
    return result;
}

const tsRasterFillers* tsCache_SetFillers(const tsRasterFillers* table)
{
    const tsRasterFillers* previous = fillers;
    fillers = table ? table : &emptyFillers;
    return previous;
}

const tsRasterFillers* tsCache_SetFillersZ(const tsRasterFillers* table)
{
    const tsRasterFillers* previous = fillersZ;
    fillersZ = table ? table : &emptyFillers;
    return previous;
}

const tsCachePaths* tsCache_SetPaths(const tsCachePaths* table)
{
    const tsCachePaths* previous = paths;
    paths = table ? table : &builtInPaths;
    return previous;
}

// The hardware path ------------------------------------------------------------------------------------

namespace
{
constexpr int TSCACHE_HW_TRIANGLES = 1024;
constexpr uint32_t TSCACHE_HW_BASE_FLAGS = STD3D_PERSPECTIVE | STD3D_DITHER | STD3D_SUBPIXEL | STD3D_SUBPIXEL_X;
constexpr int TSCACHE_HW_TRANSLUCENT_ALPHA = 90;
constexpr float TSCACHE_HW_W_SCALE = 0.03125f;

tD3DVertex hwVertices[STD3D_MAX_VERTICES];
tD3DTriangle hwSolid[TSCACHE_HW_TRIANGLES];
tD3DTriangle hwTextured[TSCACHE_HW_TRIANGLES];
int hwVertexCount, hwSolidCount, hwTexturedCount;

// What the palette effect asks of every vertex colour in one flush.
struct tHardwareEffect
{
    bool filter;
    bool tint;
    float delta[3];
    const tPalEffect* effect;
};

void ExecuteHardwareBatch()
{
    if (!std3D_AddVertices(hwVertices, hwVertexCount))
    {
        std3D_ExecuteBatch();
        std3D_BeginBatch();
        std3D_AddVertices(hwVertices, hwVertexCount);
    }
    std3D_EmitProcessVertices();
    if (tsRender_GetDepthMode() == TS_DEPTH_TEST)
        std::stable_sort(hwTextured, hwTextured + hwTexturedCount,
                         [](const tD3DTriangle& a, const tD3DTriangle& b) { return tsCache_CompareTexture(&a, &b) < 0; });
    if (hwSolidCount > 0) std3D_EmitTriangles(hwSolid, hwSolidCount);
    if (hwTexturedCount > 0) std3D_EmitTriangles(hwTextured, hwTexturedCount);
    std3D_ExecuteBatch();
}

int Channel(float v)
{
    // Clamped before the conversion: a colormap tint above 1 brightens up to white rather than
    // wrapping round to a dark value.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<int>(v);
}

uint32_t VertexColour(int rgb[3], int alpha, const tsColormap* colormap, const tHardwareEffect& fx, uint32_t* flags)
{
    float c[3] = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])};
    if (colormap && colormap != tsColormap_display)
    {
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<float>(Channel(colormap->tint[i] * c[i]));
        *flags |= STD3D_RGB;
    }
    if (fx.filter)
        for (int i = 0; i < 3; ++i)
            if (fx.effect->filter[i] == 0) c[i] = 0.0f;
    if (fx.tint)
        for (int i = 0; i < 3; ++i)
            c[i] += std::trunc(c[i] * fx.delta[i]);
    if (fx.effect->fade < 1.0f)
        for (float& v : c)
            v = std::trunc(v * fx.effect->fade);
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(Channel(c[0])) << 16 |
           static_cast<uint32_t>(Channel(c[1])) << 8 | static_cast<uint32_t>(Channel(c[2]));
}

float HardwareLight(float v, float floor, float scale)
{
    const float c = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return (c > floor ? c : floor) * scale;
}

// The device converts any pixel format at upload, so the hardware path only needs a first level to
// send; the software paths' stricter rule (8-bit packed rows) would paint 16-bit materials solid.
bool HardwareTextureUsable(const tsMaterialCel* cel)
{
    if (!cel || !(cel->flags & TSMATERIALCEL_TEXTURED) || !cel->texture) return false;
    const tsTexture* texture = cel->texture;
    return texture->mipCount >= 1 && texture->mipCount <= TSMATERIAL_MAX_MIPS && texture->mips[0];
}
} // namespace

int tsCache_CompareTexture(const tD3DTriangle* a, const tD3DTriangle* b)
{
    const int alphaA = a->texture && a->texture->alpha, alphaB = b->texture && b->texture->alpha;
    if (alphaA != alphaB) return alphaA - alphaB;
    const std::less<const tD3DTexture*> before;
    if (before(a->texture, b->texture)) return -1;
    if (before(b->texture, a->texture)) return 1;
    return 0;
}

void tsCache_BeginHardwareBatch()
{
    std3D_BeginBatch();
    hwVertexCount = hwSolidCount = hwTexturedCount = 0;
}

void tsCache_FlushHardwareBatch()
{
    if (hwVertexCount > 0) ExecuteHardwareBatch();
    hwVertexCount = hwSolidCount = hwTexturedCount = 0;
}

int tsCache_DrawHardware()
{
    if (!std3D_deviceOpen || !std3D_device) return 0;
    const tPalEffect* effect = tsRender_GetPaletteEffect();
    tHardwareEffect fx{};
    fx.effect = effect;
    fx.filter = effect->filter[0] != 0 || effect->filter[1] != 0 || effect->filter[2] != 0;
    fx.tint = effect->tint[0] > 0.0f || effect->tint[1] > 0.0f || effect->tint[2] > 0.0f;
    if (fx.tint)
    {
        const float* t = effect->tint;
        fx.delta[0] = t[0] - (t[1] + t[2]) * 0.5f;
        fx.delta[1] = t[1] - (t[0] + t[2]) * 0.5f;
        fx.delta[2] = t[2] - (t[0] + t[1]) * 0.5f;
    }
    uint32_t baseFlags = TSCACHE_HW_BASE_FLAGS;
    switch (tsRender_GetDepthMode())
    {
    case TS_DEPTH_WRITE: baseFlags |= STD3D_DEPTH_WRITE; break;
    case TS_DEPTH_TEST: baseFlags |= STD3D_DEPTH_TEST | STD3D_DEPTH_WRITE; break;
    default: break;
    }
    if (fx.tint || fx.filter) baseFlags |= STD3D_RGB;
    const tsCamera* camera = tsCamera_current;
    const float farDist = camera && camera->frustum ? camera->frustum->farDist : 0.0f;
    const float depthScale = farDist > 0.0f ? 1.0f / farDist : 1.0f;
    const bool greater = std3D_DepthGreater() != 0;
    const bool canBlend = std3D_device->canBlend || std3D_device->stippledAlphaOnly;
    const bool alphaKey = std3D_device->alphaTextures != 0;
    const int capacity = std3D_GetMaxVertices();
    const int maxGeometry = tsRender_GetMaxGeometryMode(), maxLighting = tsRender_GetMaxLightingMode();
    const bool ambientFloor = (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR) != 0;

    tsCache_BeginHardwareBatch();
    for (uint32_t p = 0; p < tsCache_polygonCount; ++p)
    {
        tsPolygon* polygon = &tsCache_polygons[p];
        const int n = polygon->vertexCount;
        if (n < 3 || n > TSCACHE_MAX_VERTICES) continue;
        if (hwVertexCount + n >= capacity)
        {
            ExecuteHardwareBatch();
            tsCache_BeginHardwareBatch();
        }
        int32_t geometry = std::min(polygon->geometryMode, maxGeometry);
        const int32_t lighting = std::min(polygon->lightingMode, maxLighting);
        uint32_t flags = baseFlags;
        int alpha = 255;
        // Chosen for each polygon on its own: one translucent polygon must not turn every later
        // texture of the flush into its variant.
        int variant = 0;
        if (polygon->faceFlags & TSPOLYGON_TRANSLUCENT)
        {
            alpha = TSCACHE_HW_TRANSLUCENT_ALPHA;
            flags |= STD3D_ALPHA_BLEND;
            if (!canBlend)
            {
                alpha = 255;
                variant = 1;
            }
        }
        if (!polygon->material) continue;
        tsMaterialCel* cel = tsMaterial_GetCel(polygon->material, polygon->celIndex);
        if (!cel) continue;
        const bool textured = HardwareTextureUsable(cel);
        if (geometry == TS_GEOMETRY_TEXTURE && !textured) geometry = TS_GEOMETRY_SOLID;
        if (geometry != TS_GEOMETRY_SOLID && geometry != TS_GEOMETRY_TEXTURE) continue;
        if (lighting < TS_LIGHTING_FULL || lighting > TS_LIGHTING_GOURAUD) continue;
        const bool solid = geometry == TS_GEOMETRY_SOLID;

        tD3DTexture* entry = nullptr;
        float sizeX = 1.0f, sizeY = 1.0f;
        // Solid geometry is the cel's colour alone, as the software fillers paint it, even when the
        // cel has a texture: a texture here would tint the colour with its first texel.
        if (textured && !solid)
        {
            tsTexture* texture = cel->texture;
            const int level = tsRender_MipLevelForDepth(polygon->nearZ, texture->mipCount);
            if ((texture->flags & TSTEXTURE_COLOR_KEY) && alphaKey) flags |= STD3D_ALPHA_MODULATE;
            if (!tsMaterial_CacheTexture(texture, level, variant))
            {
                // The batch's own textures cannot be evicted: an empty batch frees them all.
                ExecuteHardwareBatch();
                tsCache_BeginHardwareBatch();
                if (!tsMaterial_CacheTexture(texture, level, variant)) return 0;
            }
            entry = &texture->cache[level][variant ? 1 : 0];
            int w = 0, h = 0;
            std3D_ClampTextureSize(texture->mips[level]->format.width, texture->mips[level]->format.height, &w, &h);
            sizeX = static_cast<float>(w << level);
            sizeY = static_cast<float>(h << level);
        }
        const tsColormap* colormap = polygon->colormap ? polygon->colormap : tsColormap_display;
        if (solid && !colormap) continue;

        const float scale = solid ? TSCACHE_LEVELS : 255.0f;
        const float floor = ambientFloor ? HardwareLight(polygon->ambient, 0.0f, 1.0f) : 0.0f;
        if (lighting == TS_LIGHTING_NONE)
            polygon->faceLight = HardwareLight(polygon->extraLight, floor, scale);
        else if (lighting == TS_LIGHTING_DIFFUSE)
            polygon->faceLight = HardwareLight(polygon->extraLight + polygon->faceLight, floor, scale);
        else if (lighting == TS_LIGHTING_GOURAUD && polygon->intensities)
            for (int i = 0; i < n; ++i)
                polygon->intensities[i] = HardwareLight(polygon->extraLight + polygon->intensities[i], floor, scale);
        if (solid) flags |= STD3D_RGB;

        const int first = hwVertexCount;
        for (int i = 0; i < n; ++i)
        {
            const tsVector3& v = polygon->vertices[i];
            tD3DVertex& out = hwVertices[first + i];
            out.x = std::ceil(v.x);
            out.y = std::ceil(v.y);
            const float rz = v.z != 0.0f ? 1.0f / v.z : 0.0f;
            out.z = rz * depthScale;
            if (!greater) out.z = 1.0f - out.z;
            out.rhw = rz * TSCACHE_HW_W_SCALE;
            out.specular = 0;
            const float level = lighting == TS_LIGHTING_GOURAUD && polygon->intensities ? polygon->intensities[i]
                                                                                         : polygon->faceLight;
            int rgb[3];
            if (solid)
            {
                int index = cel->colour & 255;
                if (lighting != TS_LIGHTING_FULL && colormap->lightTable)
                    index = colormap->lightTable[(static_cast<int>(level) & 63) * 256 + index];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = colormap->palette[index * 3 + c];
                out.u = out.v = 0.0f;
            }
            else
            {
                // Every texel is lit through this one grey. The light tables of the software paths
                // keep palette entries 0 to 31 at their own colour at every level; here those entries
                // darken with the light like all the others, so surfaces painted with them look
                // darker than in software wherever the light is below full.
                const int grey = lighting == TS_LIGHTING_FULL ? 255 : static_cast<int>(level);
                rgb[0] = rgb[1] = rgb[2] = grey;
                out.u = polygon->texVertices[i].x / sizeX;
                out.v = polygon->texVertices[i].y / sizeY;
            }
            out.colour = VertexColour(rgb, alpha, colormap, fx, &flags);
        }
        hwVertexCount += n;

        // Triangles zig-zag between the two ends of the vertex ring, keeping its winding.
        tD3DTriangle* list = entry ? hwTextured : hwSolid;
        int& count = entry ? hwTexturedCount : hwSolidCount;
        int a = n - 1, k = 1, j = 0;
        for (int t = 0; t <= n - 3; ++t)
        {
            list[count++] = tD3DTriangle{{first + a, first + k, first + j}, static_cast<int32_t>(flags), entry};
            if (t % 2 == 0)
            {
                j = k;
                ++k;
            }
            else
            {
                j = a;
                --a;
            }
        }
    }
    tsCache_FlushHardwareBatch();
    return 1;
}
