#include "tsBeam.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsClip.h"
#include "tsColormap.h"
#include "tsDraw3D.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsSprite.h"
#include "tsThing.h"

#include "stdMath.h"
#include "stdString.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t TSBEAM_CORNERS = 4;
constexpr int32_t CORNER_INDICES[TSBEAM_CORNERS] = {0, 1, 2, 3};
// Keeps the last texel row and column inside the texture.
constexpr float TSBEAM_TEXEL_MARGIN = 0.0099999998f;
// The caps lie this much beyond their end, so the body wins where they overlap.
constexpr float TSBEAM_CAP_DEPTH = 0.001f;
// Below this on-screen length the beam is seen end-on: it has no direction to draw a band along.
constexpr float TSBEAM_END_ON = 1e-6f;

int32_t* NewIndices()
{
    auto* indices = static_cast<int32_t*>(tsRender_Alloc(sizeof(int32_t) * TSBEAM_CORNERS));
    if (indices) std::copy_n(CORNER_INDICES, TSBEAM_CORNERS, indices);
    return indices;
}

int SetUpFace(tsFace* face, tsVector2** texVertices, const char* materialName, int32_t geometryMode,
              int32_t lightingMode, int32_t textureMode, float extraLight)
{
    tsFace_Init(face);
    face->type = 0;
    face->geometryMode = geometryMode;
    face->lightingMode = lightingMode;
    face->textureMode = textureMode;
    face->extraLight = extraLight;
    face->material = materialName ? tsMaterial_Load(materialName, 0, 0) : nullptr;
    if (!face->material) return 0;
    face->vertexCount = TSBEAM_CORNERS;
    face->vertexIndices = NewIndices();
    if (!face->vertexIndices) return 0;
    if (geometryMode < TS_GEOMETRY_TEXTURE) return 1;
    // A textured beam needs a texture to measure, as a sprite does.
    float w, h;
    if (!tsSprite_CelSize(face->material, &w, &h)) return 0;
    face->texVertexIndices = NewIndices();
    *texVertices = static_cast<tsVector2*>(tsRender_Alloc(sizeof(tsVector2) * TSBEAM_CORNERS));
    if (!face->texVertexIndices || !*texVertices) return 0;
    (*texVertices)[0] = {w - TSBEAM_TEXEL_MARGIN, 0.0f};
    (*texVertices)[1] = {0.0f, 0.0f};
    (*texVertices)[2] = {0.0f, h - TSBEAM_TEXEL_MARGIN};
    (*texVertices)[3] = {w - TSBEAM_TEXEL_MARGIN, h - TSBEAM_TEXEL_MARGIN};
    return 1;
}

// The camera-facing square of half size w around an end, just beyond it.
void CapSquare(tsVector3* corners, const tsVector3& at, float w)
{
    const float y = at.y + TSBEAM_CAP_DEPTH;
    corners[0] = {at.x - w, y, at.z - w};
    corners[1] = {at.x + w, y, at.z - w};
    corners[2] = {at.x + w, y, at.z + w};
    corners[3] = {at.x - w, y, at.z + w};
}

// The direction from base to tip as the screen shows it. In perspective, camera x and z divided by
// the depth: an offset at one depth projects along itself, so a band set across this direction is
// across the line on the screen too, whatever the two depths. Otherwise (orthographic, or an end
// behind the eye) the camera-space difference.
void ScreenDirection(const tsCamera* camera, const tsVector3& b, const tsVector3& t, float* dx, float* dz)
{
    if (camera->projectionType == TSCAMERA_PERSPECTIVE && b.y > 0.0f && t.y > 0.0f)
    {
        *dx = t.x / t.y - b.x / b.y;
        *dz = t.z / t.y - b.z / b.y;
    }
    else
    {
        *dx = t.x - b.x;
        *dz = t.z - b.z;
    }
}
} // namespace

tsBeam* tsBeam_New(const char* name, const char* bodyMaterialName, const char* capMaterialName, float length,
                   float baseWidth, float tipWidth, int32_t geometryMode, int32_t lightingMode, int32_t textureMode,
                   float extraLight)
{
    auto* beam = static_cast<tsBeam*>(tsRender_Alloc(sizeof(tsBeam)));
    if (!beam) return nullptr;
    if (tsBeam_Init(beam, name, bodyMaterialName, capMaterialName, length, baseWidth, tipWidth, geometryMode,
                    lightingMode, textureMode, extraLight))
        return beam;
    tsRender_Free(beam);
    return nullptr;
}

int tsBeam_Init(tsBeam* beam, const char* name, const char* bodyMaterialName, const char* capMaterialName,
                float length, float baseWidth, float tipWidth, int32_t geometryMode, int32_t lightingMode,
                int32_t textureMode, float extraLight)
{
    if (!beam) return 0;
    *beam = tsBeam{};
    if (name) stdString_SafeCopy(beam->name, name, sizeof beam->name);
    beam->length = length;
    beam->baseWidth = baseWidth;
    beam->tipWidth = tipWidth;
    beam->geometryMode = geometryMode;
    beam->lightingMode = lightingMode;
    beam->textureMode = textureMode;
    if (!SetUpFace(&beam->bodyFace, &beam->bodyTexVertices, bodyMaterialName, geometryMode, lightingMode,
                   textureMode, extraLight) ||
        !SetUpFace(&beam->capFace, &beam->capTexVertices, capMaterialName, geometryMode, lightingMode, textureMode,
                   extraLight))
    {
        tsBeam_FreeEntry(beam);
        return 0;
    }
    return 1;
}

void tsBeam_Free(tsBeam* beam)
{
    if (!beam) return;
    tsBeam_FreeEntry(beam);
    tsRender_Free(beam);
}

void tsBeam_FreeEntry(tsBeam* beam)
{
    if (!beam) return;
    tsFace_FreeEntry(&beam->bodyFace);
    tsFace_FreeEntry(&beam->capFace);
    tsRender_Free(beam->bodyTexVertices);
    tsRender_Free(beam->capTexVertices);
    beam->bodyTexVertices = nullptr;
    beam->capTexVertices = nullptr;
}

int tsBeam_Draw(tsThing* thing, const tsMatrix34* placement)
{
    tsCamera* camera = tsCamera_current;
    tsBeam* beam = thing && thing->kind == TS_THING_BEAM ? thing->beam : nullptr;
    if (!beam || !placement || !camera || !camera->frustum) return 0;

    tsMatrix34 toCamera;
    tsMatrix_Multiply34(&toCamera, &camera->viewMatrix, placement);
    const tsVector3 b = toCamera.pos;
    const tsVector3 along{0.0f, beam->length, 0.0f};
    tsVector3 t;
    tsMatrix_TransformPoint34(&t, &along, &toCamera);

    tsVector3 corners[TSBEAM_CORNERS];
    CapSquare(corners, t, beam->tipWidth);
    tsBeam_DrawFace(thing, &beam->capFace, corners, beam->capTexVertices);
    CapSquare(corners, b, beam->baseWidth);
    tsBeam_DrawFace(thing, &beam->capFace, corners, beam->capTexVertices);

    float dx, dz;
    ScreenDirection(camera, b, t, &dx, &dz);
    const float length = std::sqrt(dx * dx + dz * dz);
    // Seen end-on the caps alone show the beam; there is no direction across which to lay the band.
    if (!(length > TSBEAM_END_ON)) return 1;
    float a = stdMath_ArcSin(std::clamp(-dx / length, -1.0f, 1.0f));
    if (dz < 0.0f) a = dx > 0.0f ? 180.0f - a : -(a + 180.0f);
    float s, c;
    stdMath_SinCos(a, &s, &c);
    // (-s, c) runs from base to tip on the screen; (c, s) lies across it.
    const float tw = beam->tipWidth, bw = beam->baseWidth;
    corners[0] = {t.x + tw * c, t.y, t.z + tw * s};
    corners[1] = {t.x - tw * c, t.y, t.z - tw * s};
    corners[2] = {b.x - bw * c, b.y, b.z - bw * s};
    corners[3] = {b.x + bw * c, b.y, b.z + bw * s};
    tsBeam_DrawFace(thing, &beam->bodyFace, corners, beam->bodyTexVertices);
    return 1;
}

int tsBeam_DrawFace(tsThing* thing, const tsFace* face, const tsVector3* corners, const tsVector2* texVertices)
{
    tsCamera* camera = tsCamera_current;
    if (!thing || !face || !corners || !camera || !camera->frustum || !camera->projectList) return 0;
    if (face->vertexCount != TSBEAM_CORNERS || !face->vertexIndices) return 0;
    tsPolygon* polygon = tsCache_AllocPolygon();
    if (!polygon) return 0;

    const bool floor = (tsRender_GetFlags() & TS_RENDER_AMBIENT_FLOOR) != 0;
    const int32_t geometry = std::min({thing->geometryMode, tsRender_GetMaxGeometryMode(), face->geometryMode});
    // A beam has no normals and no vertex light: one level per face at most, so no gouraud filler
    // reads intensities nobody wrote.
    int32_t lighting = floor && camera->ambientLight >= 1.0f
                           ? TS_LIGHTING_FULL
                           : std::min({thing->lightingMode, tsRender_GetMaxLightingMode(), face->lightingMode,
                                       TS_LIGHTING_DIFFUSE});
    const int32_t texture = std::min({thing->textureMode, tsRender_GetMaxTextureMode(), face->textureMode});

    // The clip follows the camera's projection: an orthographic view clips against its bounds.
    tsVector3 positions[TSCLIP_MAX_VERTICES];
    const tsDraw3DFace source{TSBEAM_CORNERS, face->vertexIndices, face->texVertexIndices, corners, texVertices,
                              nullptr, nullptr};
    tsDraw3DVertices out{0, positions, polygon->texVertices, polygon->intensities};
    const int n = tsDraw3D_ClipFace(camera->frustum, geometry, lighting, texture, &source, &out, &face->textureOffset);
    if (n < 3) return 0;
    camera->projectList(polygon->vertices, positions, n);

    const float ambient = floor ? camera->ambientLight : 0.0f;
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
    polygon->faceFlags = static_cast<uint32_t>(face->type);
    polygon->geometryMode = geometry;
    polygon->lightingMode = lighting;
    polygon->textureMode = texture;
    polygon->material = face->material;
    polygon->celIndex = thing->celOverride;
    polygon->ambient = ambient;
    polygon->faceLight = level;
    polygon->extraLight = face->extraLight;
    polygon->reversed = 0;
    uint32_t pools = TSCACHE_POOL_VERTICES;
    if (geometry == TS_GEOMETRY_TEXTURE) pools |= TSCACHE_POOL_TEXVERTICES;
    return tsCache_SubmitPolygon(0, n, pools);
}
