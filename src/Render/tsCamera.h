#pragma once
// Cameras: a canvas tied to a perspective or orthographic projection, the view matrix of the eye,
// the view frustum every clip and sphere test uses, and the list of lights model lighting reads.
//
// Camera space has x to the right, y forward along the view axis (the depth) and z up; screen space
// has x to the right and y down, in pixels of the canvas's colour buffer. One camera is current at a
// time and all 3-D drawing projects through it: the projection routines read the current camera.

#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsCanvas;
struct tsLight;

constexpr int32_t TSCAMERA_ORTHOGRAPHIC = 0;
constexpr int32_t TSCAMERA_PERSPECTIVE = 1;
constexpr int TSCAMERA_MAX_LIGHTS = 64;
constexpr float TSCAMERA_MIN_FOV = 5.0f;
constexpr float TSCAMERA_MAX_FOV = 179.0f;
constexpr float TSCAMERA_DEFAULT_ATTENUATION = 0.2f;
constexpr float TSCAMERA_DEFAULT_ATTENUATION_FLAT = 0.1f;

struct tsClipFrustum
{
    int32_t farPlane; // the far plane is tested
    float nearDist;
    float farDist;
    // Orthographic bounds, camera-space x and z.
    float orthoLeft;
    float orthoTop;
    float orthoRight;
    float orthoBottom;
    // Perspective slopes, camera-space x or z per unit of depth. The wide ones are the top and left
    // planes moved outward by one pixel.
    float top;
    float bottom;
    float left;
    float right;
    float topWide;
    float leftWide;
};

// out = (screen x, screen y, depth).
using tsProjectFn = void (*)(tsVector3* out, const tsVector3* in);
using tsProjectListFn = void (*)(tsVector3* out, const tsVector3* in, int count);

struct tsCamera
{
    int32_t projectionType;
    tsCanvas* canvas;
    tsMatrix34 viewMatrix; // world to camera space
    float fov;             // degrees, within 5..179
    float focalLength;     // pixels from the eye to the screen; 0 for orthographic
    float aspect;          // vertical stretch; 1.0 for square pixels
    float orthoScale;      // pixels per unit
    tsClipFrustum* frustum;
    tsProjectFn project;
    tsProjectListFn projectList;
    float ambientLight;
    int32_t lightCount;
    tsLight* lights[TSCAMERA_MAX_LIGHTS];
    tsVector3 lightPositions[TSCAMERA_MAX_LIGHTS];
    float attenuation;     // first divisor: light ranges of the formulas with normals
    float attenuationFlat; // second divisor: the formulas without
};

extern tsCamera* tsCamera_current;
// The current eye matrix (the inverse of the current view matrix), as tsCamera_Update was given it.
extern tsMatrix34 tsCamera_eyeMatrix;

tsCamera* tsCamera_New(float fov, int32_t farPlane, float nearDist, float farDist, float aspect);
// Expects a record that owns no frustum yet. 0 when the frustum cannot be allocated.
int tsCamera_Init(tsCamera* camera, float fov, int32_t farPlane, float nearDist, float farDist, float aspect);
void tsCamera_Free(tsCamera* camera);
void tsCamera_FreeEntry(tsCamera* camera); // the frustum only

int tsCamera_SetCanvas(tsCamera* camera, tsCanvas* canvas);
int tsCamera_SetCurrent(tsCamera* camera);
int tsCamera_SetFov(tsCamera* camera, float degrees);
int tsCamera_SetProjection(tsCamera* camera, int32_t type);
int tsCamera_SetOrthoScale(tsCamera* camera, float scale);
int tsCamera_SetAspect(tsCamera* camera, float aspect);

// 0 without a canvas (nothing changes).
int tsCamera_BuildFrustum(tsCamera* camera);
// A perspective frustum through the screen rectangle x1..x2, y1..y2 of the camera: the view narrowed
// to a portal. 0 without a canvas, or for a camera without a focal length (orthographic).
int tsCamera_BuildClipFrustum(tsCamera* camera, tsClipFrustum* out, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2);

// The current camera's view matrix becomes the inverse of the eye matrix.
void tsCamera_Update(const tsMatrix34* eyeMatrix);

void tsCamera_SetAmbientLight(tsCamera* camera, float level);
// Stores both divisors and recomputes the ranges of every listed light.
void tsCamera_SetAttenuation(tsCamera* camera, float attenuation, float attenuationFlat);
// 0 when the list already holds 64 lights.
int tsCamera_AddLight(tsCamera* camera, tsLight* light, const tsVector3* position);
int tsCamera_ClearLights(tsCamera* camera);

// The frame-begin depth clear: only with TS_RENDER_CLEAR_DEPTH set and a current canvas that uses a
// depth buffer, which is filled with 0 (the farthest value) within its clip rectangle.
void tsCamera_ClearDepth();
