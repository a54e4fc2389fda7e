/*
 * Computes where each vertex of a sky polygon falls on its texture and how deep it lies.
 * vornSky_Setup stores the level's constants, vornSky_Update turns the current camera into the
 * shared frame values, and the two UV functions then fill polygons that are already clipped. The
 * horizon path reads those frame values, so it needs an update after each camera move; the ceiling
 * path casts rays from tsCamera_eyeMatrix instead and takes only ceilingZ from the setup.
 */
#include "vornSky.h"

#include "vornCamera.h"
#include "vornRender.h"

#include "vornWorld.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsFace.h"
#include "tsMatrix.h"
#include "tsRender.h"

#include "stdMath.h"

#include <algorithm>

namespace
{
float pixelsPerDegree = 0.0f;
float horizonDistance = 0.0f;
float ceilingZ = 0.0f;
vornSkyFrame frame{};

tsVector2 HorizonOffset()
{
    return vornWorld_current ? vornWorld_current->horizonSkyOffset : tsVector2{0.0f, 0.0f};
}

tsVector2 CeilingOffset()
{
    return vornWorld_current ? vornWorld_current->ceilingSkyOffset : tsVector2{0.0f, 0.0f};
}

// The distance along a unit ray from the eye to the ceiling plane, whose face looks down: only a ray
// rising toward it meets it, and only within the range.
float CeilingDistance(const tsVector3& eye, const tsVector3& ray)
{
    if (!(ray.z > 0.0f)) return VORNSKY_CEILING_RANGE;
    const float t = (ceilingZ - eye.z) / ray.z;
    return t >= 0.0f && t <= VORNSKY_CEILING_RANGE ? t : VORNSKY_CEILING_RANGE;
}
} // namespace

int vornSky_Setup(float pixelsPerRev, float distance, float z)
{
    // The factor is 1/360, so 1440 pixels per revolution give about 4 per degree.
    pixelsPerDegree = pixelsPerRev * 0.0027777778f;
    horizonDistance = distance;
    ceilingZ = z;
    frame = {};
    frame.pixelsPerDegree = pixelsPerDegree;
    // Stands for a roll of zero, so the horizon rotation is the identity until the first update.
    frame.cosRoll = 1.0f;
    return 1;
}

void vornSky_Close() {}

void vornSky_Update()
{
    const vornCameraRec* camera = vornCamera_current;
    if (!camera) return;
    const float focal = camera->renderCamera.focalLength;
    frame.pixelsPerDegree = pixelsPerDegree;
    // With a distance of 200 and a focal length of 320, a vertex 32 pixels right of the centre
    // moves 20 texels. A zero focal length gives a zero scale instead of a division by zero.
    frame.scale = focal != 0.0f ? horizonDistance / focal : 0.0f;
    stdMath_SinCos(camera->angles.z, &frame.sinRoll, &frame.cosRoll);
    frame.uOffset = -(camera->angles.y * pixelsPerDegree);
    frame.vOffset = -(camera->angles.x * pixelsPerDegree);
}

void vornSky_HorizonUV(tsPolygon* polygon, const tsFace* face, int n)
{
    const tsCamera* camera = vornCamera_current ? &vornCamera_current->renderCamera : nullptr;
    if (!polygon || !face || !camera || !camera->canvas) return;
    polygon->geometryMode = std::min(vornRender_GetGeometryMode(), TS_GEOMETRY_TEXTURE);
    polygon->lightingMode = std::min(vornRender_GetLightingMode(), TS_LIGHTING_FULL);
    // All vertices get the same depth below, so affine mapping is exact and perspective correction
    // would change nothing.
    polygon->textureMode = std::min(vornRender_GetTextureMode(), TS_TEXTURE_AFFINE);
    const float cx = camera->canvas->centreX, cy = camera->canvas->centreY;
    const float farDist = camera->frustum ? camera->frustum->farDist : VORNCAMERA_FAR;
    const tsVector2 sky = HorizonOffset();
    for (int i = 0; i < n; ++i)
    {
        tsVector3& v = polygon->vertices[i];
        v.z = farDist;
        const float dx = (v.x - cx) * frame.scale, dy = (v.y - cy) * frame.scale;
        polygon->texVertices[i].x =
            dx * frame.cosRoll - dy * frame.sinRoll + frame.uOffset + sky.x + face->textureOffset.x;
        polygon->texVertices[i].y =
            dy * frame.cosRoll + dx * frame.sinRoll + frame.vOffset + sky.y + face->textureOffset.y;
    }
}

void vornSky_CeilingUV(tsPolygon* polygon, const tsVector3* cameraVertices, const tsFace* face, int n)
{
    const tsCamera* camera = vornCamera_current ? &vornCamera_current->renderCamera : nullptr;
    if (!polygon || !cameraVertices || !face || !camera) return;
    polygon->geometryMode = std::min(vornRender_GetGeometryMode(), TS_GEOMETRY_TEXTURE);
    polygon->lightingMode = std::min(vornRender_GetLightingMode(), TS_LIGHTING_FULL);
    const tsVector3 eye = tsCamera_eyeMatrix.pos;
    const tsVector2 sky = CeilingOffset();
    for (int i = 0; i < n; ++i)
    {
        tsVector3 world, ray;
        tsMatrix_TransformPoint34(&world, &cameraVertices[i], &tsCamera_eyeMatrix);
        tsVector_Sub3Acc(&world, &eye);
        tsVector_Normalize3To(&ray, &world);
        // With the ceiling 10 units above the eye and a ray whose z is 0.5, t is 20. A level or
        // falling ray gets the full range, which keeps the coordinates finite.
        const float t = CeilingDistance(eye, ray);
        const tsVector3 hit{eye.x + ray.x * t, eye.y + ray.y * t, eye.z + ray.z * t};
        polygon->texVertices[i].x = hit.x * VORNSKY_CEILING_SCALE + sky.x + face->textureOffset.x;
        polygon->texVertices[i].y = hit.y * VORNSKY_CEILING_SCALE + sky.y + face->textureOffset.y;
        tsVector3 inCamera;
        tsMatrix_TransformPoint34(&inCamera, &hit, &camera->viewMatrix);
        // Depth runs along y in camera space, so the hit point's y becomes the vertex's z.
        polygon->vertices[i].z = inCamera.y;
    }
}
