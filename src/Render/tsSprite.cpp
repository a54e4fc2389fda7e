/*
 * Builds and draws flat textured rectangles that face the camera. Setting one up loads its
 * material and prepares a four-corner face with index arrays and, for textured modes, texture
 * coordinates taken from the size of the material's first cel. Drawing moves the thing's position
 * into camera space, culls it by a bounding sphere, builds the corners there, clips and projects
 * them, and submits one polygon to the cache. Corners, indices and texture coordinates share one
 * order, so changing it in one place means changing it in the others.
 */
#include "tsSprite.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsClip.h"
#include "tsColormap.h"
#include "tsDraw3D.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsThing.h"

#include "stdString.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t TSSPRITE_CORNERS = 4;
constexpr int32_t CORNER_INDICES[TSSPRITE_CORNERS] = {0, 1, 2, 3};

// Each call returns a separate block, so a face's vertex and texture indices never share an array.
// Null when the allocation fails.
int32_t* NewIndices()
{
    auto* indices = static_cast<int32_t*>(tsRender_Alloc(sizeof(int32_t) * TSSPRITE_CORNERS));
    if (indices) std::copy_n(CORNER_INDICES, TSSPRITE_CORNERS, indices);
    return indices;
}
} // namespace

int tsSprite_CelSize(const tsMaterial* material, float* width, float* height)
{
    if (!material || material->celCount < 1) return 0;
    const tsMaterialCel* cel = material->cels[0];
    if (!cel || !(cel->flags & TSMATERIALCEL_TEXTURED) || !cel->texture || cel->texture->mipCount < 1) return 0;
    // The masks are one less than the size: a widthMask of 63 means 64 texels. The outputs are
    // written only on success.
    const int32_t w = cel->texture->widthMask + 1, h = cel->texture->heightMask + 1;
    if (w < 1 || h < 1) return 0;
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
    return 1;
}

tsSprite* tsSprite_New(int32_t type, const char* name, const char* materialName, float width, float height,
                       int32_t geometryMode, int32_t lightingMode, int32_t textureMode, float extraLight,
                       const tsVector3* offset)
{
    auto* sprite = static_cast<tsSprite*>(tsRender_Alloc(sizeof(tsSprite)));
    if (!sprite) return nullptr;
    if (tsSprite_Init(sprite, name, type, materialName, width, height, geometryMode, lightingMode, textureMode,
                      extraLight, offset))
        return sprite;
    // A failed tsSprite_Init leaves no arrays behind, so only the record itself needs freeing
    // here.
    tsRender_Free(sprite);
    return nullptr;
}

int tsSprite_Init(tsSprite* sprite, const char* name, int32_t type, const char* materialName, float width,
                  float height, int32_t geometryMode, int32_t lightingMode, int32_t textureMode, float extraLight,
                  const tsVector3* offset)
{
    if (!sprite) return 0;
    *sprite = tsSprite{};
    tsFace_Init(&sprite->face);
    if (name) stdString_SafeCopy(sprite->name, name, sizeof sprite->name);
    sprite->type = type;
    sprite->width = width;
    sprite->height = height;
    sprite->face.type = TSFACE_DOUBLE_SIDED;
    if (offset) sprite->offset = *offset;
    sprite->face.geometryMode = geometryMode;
    sprite->face.lightingMode = lightingMode;
    sprite->face.textureMode = textureMode;
    sprite->face.extraLight = extraLight;

    // A missing material name counts as a failed load, as a sprite cannot exist without a
    // material.
    sprite->face.material = materialName ? tsMaterial_Load(materialName, 0, 0) : nullptr;
    if (!sprite->face.material) return 0;

    sprite->face.vertexCount = TSSPRITE_CORNERS;
    sprite->face.vertexIndices = NewIndices();
    if (!sprite->face.vertexIndices) return 0;
    // Only textured modes need coordinates, so a sprite with a lower geometry mode works with a
    // material whose first cel has no texture.
    if (geometryMode >= TS_GEOMETRY_TEXTURE)
    {
        float w, h;
        sprite->face.texVertexIndices = NewIndices();
        sprite->texVertices = static_cast<tsVector2*>(tsRender_Alloc(sizeof(tsVector2) * TSSPRITE_CORNERS));
        // Both allocations are checked together with the cel size; tsSprite_FreeEntry copes with
        // whichever of them is null.
        if (!tsSprite_CelSize(sprite->face.material, &w, &h) || !sprite->face.texVertexIndices ||
            !sprite->texVertices)
        {
            tsSprite_FreeEntry(sprite);
            return 0;
        }
        // Coordinates are in texels and sit half a texel inside the edge, so sampling stays on the
        // picture. A 64 by 32 cel runs from 0.5 to 63.5 across, and from 31.5 at the bottom
        // corners to 0.5 at the top ones.
        sprite->texVertices[0] = {0.5f, h - 0.5f};
        sprite->texVertices[1] = {w - 0.5f, h - 0.5f};
        sprite->texVertices[2] = {w - 0.5f, 0.5f};
        sprite->texVertices[3] = {0.5f, 0.5f};
    }
    sprite->halfWidth = width * 0.5f;
    sprite->halfHeight = height * 0.5f;
    // Half the diagonal, which reaches every corner: a 6 by 8 sprite has halves 3 and 4 and a
    // radius of 5.
    sprite->radius = std::sqrt(sprite->halfWidth * sprite->halfWidth + sprite->halfHeight * sprite->halfHeight);
    return 1;
}

void tsSprite_Free(tsSprite* sprite)
{
    if (!sprite) return;
    tsSprite_FreeEntry(sprite);
    tsRender_Free(sprite);
}

void tsSprite_FreeEntry(tsSprite* sprite)
{
    if (!sprite) return;
    tsRender_Free(sprite->texVertices);
    // Cleared because the record outlives this call, so a second call does not free the block
    // again.
    sprite->texVertices = nullptr;
    tsFace_FreeEntry(&sprite->face);
}

int tsSprite_Draw(tsThing* thing, const tsMatrix34* placement)
{
    tsCamera* camera = tsCamera_current;
    tsSprite* sprite = thing && thing->kind == TS_THING_SPRITE ? thing->sprite : nullptr;
    if (!sprite || !placement || !camera || !camera->frustum || !camera->projectList) return 0;
    const tsFace& face = sprite->face;
    if (face.vertexCount != TSSPRITE_CORNERS || !face.vertexIndices) return 0;

    tsVector3 c;
    tsMatrix_TransformPoint34(&c, &placement->pos, &camera->viewMatrix);
    // With object culling off, the result already stored in the thing is used in place of a new
    // sphere test. Either way it also decides below whether clipping is needed.
    const int clip = (tsRender_GetCullFlags() & TS_CULL_OBJECT)
                         ? tsClip_SphereInView(camera->frustum, &c, sprite->radius)
                         : thing->clipState;
    if (clip == TSCLIP_SPHERE_OUTSIDE) return 0;

    // Taken only once the sprite is known to be in view, and before clipping, because the clipper
    // writes texture coordinates straight into it.
    tsPolygon* polygon = tsCache_AllocPolygon();
    if (!polygon) return 0;

    // Only the placement's position counts: the rectangle lies at one depth, facing the camera.
    tsVector3 d;
    // The offset is added in camera space, so it shifts the sprite across the screen or in depth
    // in the same way however the thing or the camera is turned.
    tsVector_Add3(&d, &c, &sprite->offset);
    const float hw = sprite->halfWidth, hh = sprite->halfHeight;
    // Depth runs along y, which all four corners share. They go lower left, lower right, upper
    // right, upper left, matching the texture coordinates set up in tsSprite_Init.
    const tsVector3 corners[TSSPRITE_CORNERS] = {
        {d.x - hw, d.y, d.z - hh}, {d.x + hw, d.y, d.z - hh}, {d.x + hw, d.y, d.z + hh}, {d.x - hw, d.y, d.z + hh}};

    const bool floor = (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR) != 0;
    // The thing, the global cap and the face each set a limit, and the lowest wins: 4, 5 and 3
    // give solid.
    const int32_t geometry = std::min({thing->geometryMode, tsRender_GetMaxGeometryMode(), face.geometryMode});
    // A sprite has no normals and no vertex light: it is lit with one level at most, so no gouraud
    // filler reads intensities nobody wrote.
    int32_t lighting = floor && camera->ambientLight >= 1.0f
                           ? TS_LIGHTING_FULL
                           : std::min({thing->lightingMode, tsRender_GetMaxLightingMode(), face.lightingMode,
                                       TS_LIGHTING_DIFFUSE});
    const int32_t texture = std::min({thing->textureMode, tsRender_GetMaxTextureMode(), face.textureMode});

    tsVector3 positions[TSCLIP_MAX_VERTICES];
    const tsDraw3DFace source{TSSPRITE_CORNERS, face.vertexIndices, face.texVertexIndices, corners,
                              sprite->texVertices, nullptr, nullptr};
    tsDraw3DVertices out{0, positions, polygon->texVertices, polygon->intensities};
    // A sphere wholly inside the frustum needs no clipping, so only the attributes are copied.
    // Otherwise the rectangle may gain or lose vertices, which is why n is used from here on and
    // not four.
    const int n = clip != TSCLIP_SPHERE_INSIDE
                      ? tsDraw3D_ClipFace(camera->frustum, geometry, lighting, texture, &source, &out, &face.textureOffset)
                      : tsDraw3D_ClipFaceAttrs(geometry, lighting, texture, &source, &out, &face.textureOffset);
    // Fewer than three vertices enclose no area. This also catches a sprite whose sphere touches
    // the view while its rectangle lies outside.
    if (n < 3) return 0;
    camera->projectList(polygon->vertices, positions, n);

    const float ambient = floor ? camera->ambientLight : 0.0f;
    // The sprite computes no light of its own: the ambient floor and its extra light light it.
    float level = 0.0f;
    if (lighting != TS_LIGHTING_FULL && ambient >= 1.0f)
    {
        if (tsColormap_current == tsColormap_display)
            lighting = TS_LIGHTING_FULL;
        else
        {
            lighting = TS_LIGHTING_DIFFUSE;
            level = 1.0f;
        }
    }
    polygon->faceFlags = TSFACE_DOUBLE_SIDED;
    polygon->geometryMode = geometry;
    polygon->lightingMode = lighting;
    polygon->textureMode = texture;
    polygon->material = face.material;
    // The thing picks the cel, so things sharing one sprite can show different cels.
    polygon->celIndex = thing->celOverride;
    polygon->ambient = ambient;
    polygon->faceLight = level;
    polygon->extraLight = face.extraLight;
    polygon->reversed = 0;
    uint32_t pools = TSCACHE_POOL_VERTICES;
    // Texture coordinates are claimed only when the mode in effect is textured, which a cap may
    // have lowered from the sprite's own.
    if (geometry == TS_GEOMETRY_TEXTURE) pools |= TSCACHE_POOL_TEXVERTICES;
    return tsCache_SubmitPolygon(0, n, pools);
}
