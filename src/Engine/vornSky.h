#pragma once
// The sky: texture coordinates and depths for the two kinds of sky surface, which the surface pass
// draws with the rest of the world. A horizon sky shows its material as a backdrop that slides with the
// camera's yaw and pitch and turns with its roll; a ceiling sky shows it as if painted on a horizontal
// plane at a fixed height above the level. Their polygons keep their screen shape.

#include "tsVector.h"

struct tsFace;
struct tsPolygon;

constexpr float VORNSKY_CEILING_RANGE = 1000.0f; // where a ray that misses the ceiling plane takes it
constexpr float VORNSKY_CEILING_SCALE = 16.0f;   // texels per world unit of the ceiling plane

int vornSky_Setup(float pixelsPerRev, float horizonDistance, float ceilingZ);
void vornSky_Close();
// The per-frame values from the current camera.
void vornSky_Update();
// A clipped and projected horizon sky polygon of n vertices.
void vornSky_HorizonUV(tsPolygon* polygon, const tsFace* face, int n);
// A clipped ceiling sky polygon, with its camera-space vertices before projection.
void vornSky_CeilingUV(tsPolygon* polygon, const tsVector3* cameraVertices, const tsFace* face, int n);

// The per-frame values, for tests.
struct vornSkyFrame
{
    float pixelsPerDegree;
    float scale; // horizon distance / focal length
    float sinRoll;
    float cosRoll;
    float uOffset;
    float vOffset;
};
