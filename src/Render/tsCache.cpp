#include "tsCache.h"

#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"

#include "stdFloat.h"

#include <algorithm>
#include <cmath>

tsPolygon tsCache_polygons[TSCACHE_MAX_POLYGONS];
uint32_t tsCache_polygonCount;
tsVector3 tsCache_vertexPool[TSCACHE_POOL_SIZE];
tsVector2 tsCache_texVertexPool[TSCACHE_POOL_SIZE];
float tsCache_intensityPool[TSCACHE_POOL_SIZE];
uint32_t tsCache_vertexPoolUsed;
uint32_t tsCache_texVertexPoolUsed;
uint32_t tsCache_intensityPoolUsed;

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

// The span buffer is part of this library; the 3-D device's path is installed by its own module when
// it starts.
const tsCachePaths builtInPaths{nullptr, tsSpanBuffer_Reset, tsSpanBuffer_Flush};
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

int Dispatch(tsPolygon* polygon, const tsRasterFillers* table)
{
    tChoice c;
    if (!Choose(polygon, &c)) return 0;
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
        FreeEntries(tsCache_intensityPoolUsed) < TSCACHE_MAX_VERTICES)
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
