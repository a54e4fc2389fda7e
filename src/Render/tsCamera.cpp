/*
 * Sets up cameras and projects camera-space points to canvas pixels. Changing the canvas, field of
 * view, projection, scale or aspect rebuilds the focal length and clip frustum, which takes effect
 * only once a canvas is attached. The projection functions read tsCamera_current instead of taking
 * a camera, so a camera must be made current before its function pointers are used and before
 * tsCamera_Update can give it a view matrix. Lights are borrowed, and their ranges follow from the
 * camera's attenuation divisors.
 */
#include "tsCamera.h"

#include "tsCanvas.h"
#include "tsLight.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"

#include "std3D.h"

#include "stdDisplay.h"
#include "stdMath.h"
#include "stdRect.h"

tsCamera* tsCamera_current;
tsMatrix34 tsCamera_eyeMatrix;

namespace
{
// The projection routines are called per vertex with nothing but the points, so they take the
// centre, focal length and scale of the current camera.
struct tProjection
{
    float cx, cy, f, a, s;
};

tProjection CurrentProjection()
{
    // With no current camera the focal length is 0 and the scale 1, so perspective points collapse
    // onto (0, 0).
    tProjection p{0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    const tsCamera* camera = tsCamera_current;
    if (!camera) return p;
    if (camera->canvas)
    {
        p.cx = camera->canvas->centreX;
        p.cy = camera->canvas->centreY;
    }
    p.f = camera->focalLength;
    p.a = camera->aspect;
    p.s = camera->orthoScale;
    return p;
}

// Camera z points up and screen y down, hence the minus sign. The depth divides, so points have to
// be clipped to a near plane in front of the eye first, as tsClip_Line3Project does.
tsVector3 Perspective(const tProjection& p, const tsVector3& v)
{
    const float k = p.f / v.y;
    return {p.cx + k * v.x, p.cy - k * v.z, v.y};
}

// With f 320, aspect 1.2 and centreY 240, a point at depth 10 and z 2 has k = 32 and lands on row
// 240 - 32 * 1.2 * 2 = 163.2.
tsVector3 PerspectiveAspect(const tProjection& p, const tsVector3& v)
{
    const float k = p.f / v.y;
    return {p.cx + k * v.x, p.cy - k * p.a * v.z, v.y};
}

tsVector3 Orthographic(const tProjection& p, const tsVector3& v)
{
    return {p.cx + p.s * v.x, p.cy - p.s * v.z, v.y};
}

tsVector3 OrthographicAspect(const tProjection& p, const tsVector3& v)
{
    return {p.cx + p.s * v.x, p.cy - p.s * v.z * p.a, v.y};
}

// The form is a template argument, so each instance has the plain signature of tsProjectFn. Called
// through a camera that is not current, it still uses the current camera's centre and scale.
template <tsVector3 (*Form)(const tProjection&, const tsVector3&)>
void ProjectOne(tsVector3* out, const tsVector3* in)
{
    *out = Form(CurrentProjection(), *in);
}

template <tsVector3 (*Form)(const tProjection&, const tsVector3&)>
void ProjectList(tsVector3* out, const tsVector3* in, int count)
{
    // Read once for the whole list. Each result is complete before it is stored, so out and in may
    // be the same array.
    const tProjection p = CurrentProjection();
    for (int i = 0; i < count; ++i)
        out[i] = Form(p, in[i]);
}

// Must run again whenever the type or aspect changes: the square forms leave the aspect out
// altogether. Any other type leaves both pointers as they were.
void ChooseProjection(tsCamera* camera)
{
    const bool square = camera->aspect == 1.0f;
    if (camera->projectionType == TSCAMERA_PERSPECTIVE)
    {
        camera->project = square ? ProjectOne<Perspective> : ProjectOne<PerspectiveAspect>;
        camera->projectList = square ? ProjectList<Perspective> : ProjectList<PerspectiveAspect>;
    }
    else if (camera->projectionType == TSCAMERA_ORTHOGRAPHIC)
    {
        camera->project = square ? ProjectOne<Orthographic> : ProjectOne<OrthographicAspect>;
        camera->projectList = square ? ProjectList<Orthographic> : ProjectList<OrthographicAspect>;
    }
}

// The upper limit keeps half the angle below 90 degrees, where the tangent has no finite value;
// the lower one keeps the tangent that tsCamera_BuildFrustum divides by above zero.
float ClampFov(float degrees)
{
    // Written so that NaN lands on the low end too.
    if (!(degrees >= TSCAMERA_MIN_FOV)) return TSCAMERA_MIN_FOV;
    if (degrees > TSCAMERA_MAX_FOV) return TSCAMERA_MAX_FOV;
    return degrees;
}

// With the default divisors, an intensity of 1 gives a range of 1 / 0.2 = 5 and a flat range of 1
// / 0.1 = 10. The results are stored in the light, so a light listed by two cameras keeps those
// computed last.
void SetRanges(tsLight* light, const tsCamera* camera)
{
    light->range = light->intensity / camera->attenuation;
    light->flatRange = light->intensity / camera->attenuationFlat;
}
} // namespace

tsCamera* tsCamera_New(float fov, int32_t farPlane, float nearDist, float farDist, float aspect)
{
    auto* camera = static_cast<tsCamera*>(tsRender_Alloc(sizeof(tsCamera)));
    if (!camera) return nullptr;
    *camera = tsCamera{};
    if (!tsCamera_Init(camera, fov, farPlane, nearDist, farDist, aspect))
    {
        tsRender_Free(camera);
        return nullptr;
    }
    return camera;
}

int tsCamera_Init(tsCamera* camera, float fov, int32_t farPlane, float nearDist, float farDist, float aspect)
{
    if (!camera) return 0;
    // Allocated before the record is wiped, so a failure leaves the camera as it was.
    auto* frustum = static_cast<tsClipFrustum*>(tsRender_Alloc(sizeof(tsClipFrustum)));
    if (!frustum) return 0;
    *frustum = tsClipFrustum{};
    *camera = tsCamera{};
    camera->frustum = frustum;
    frustum->farPlane = farPlane;
    frustum->nearDist = nearDist;
    frustum->farDist = farDist;
    camera->fov = ClampFov(fov);
    camera->aspect = aspect;
    camera->orthoScale = 1.0f;
    camera->attenuation = TSCAMERA_DEFAULT_ATTENUATION;
    camera->attenuationFlat = TSCAMERA_DEFAULT_ATTENUATION_FLAT;
    tsMatrix_Identity34(&camera->viewMatrix);
    camera->projectionType = TSCAMERA_PERSPECTIVE;
    // Needs the type and aspect set above. The focal length stays 0 until a canvas is attached.
    ChooseProjection(camera);
    return 1;
}

void tsCamera_Free(tsCamera* camera)
{
    if (!camera) return;
    tsCamera_FreeEntry(camera);
    // Keeps the projection functions and tsCamera_Update from reaching a freed record through the
    // global.
    if (tsCamera_current == camera) tsCamera_current = nullptr;
    tsRender_Free(camera);
}

void tsCamera_FreeEntry(tsCamera* camera)
{
    if (!camera) return;
    if (camera->frustum) tsRender_Free(camera->frustum);
    // Cleared so that a second call does nothing and tsCamera_BuildFrustum refuses the camera.
    camera->frustum = nullptr;
}

int tsCamera_SetCanvas(tsCamera* camera, tsCanvas* canvas)
{
    if (!camera) return 0;
    camera->canvas = canvas;
    // With a null canvas this returns early, and the last focal length and frustum stay in place.
    tsCamera_BuildFrustum(camera);
    return 1;
}

int tsCamera_SetCurrent(tsCamera* camera)
{
    tsCamera_current = camera;
    return 1;
}

int tsCamera_SetFov(tsCamera* camera, float degrees)
{
    if (!camera) return 0;
    camera->fov = ClampFov(degrees);
    tsCamera_BuildFrustum(camera);
    return 1;
}

int tsCamera_SetProjection(tsCamera* camera, int32_t type)
{
    if (!camera) return 0;
    camera->projectionType = type;
    ChooseProjection(camera);
    if (camera->canvas) tsCamera_BuildFrustum(camera);
    return 1;
}

int tsCamera_SetOrthoScale(tsCamera* camera, float scale)
{
    if (!camera) return 0;
    camera->orthoScale = scale;
    tsCamera_BuildFrustum(camera);
    return 1;
}

int tsCamera_SetAspect(tsCamera* camera, float aspect)
{
    if (!camera) return 0;
    camera->aspect = aspect;
    ChooseProjection(camera);
    tsCamera_BuildFrustum(camera);
    return 1;
}

// Call it again after the canvas rectangle changes, since the slopes are not refreshed by
// themselves. The field of view is horizontal: columns 0..639 at 90 degrees give halfW = 319.5, f
// = 319.5 and side slopes of -1 and 1, which project to columns 0.5 and 639.5 around centre 320.
int tsCamera_BuildFrustum(tsCamera* camera)
{
    if (!camera || !camera->canvas || !camera->frustum) return 0;
    const tsCanvas* canvas = camera->canvas;
    tsClipFrustum* frustum = camera->frustum;
    const float halfW = static_cast<float>(canvas->x2 - canvas->x1) / 2.0f;
    const float halfH = static_cast<float>(canvas->y2 - canvas->y1) / 2.0f;
    const float a = camera->aspect;
    if (camera->projectionType == TSCAMERA_PERSPECTIVE)
    {
        const float f = halfW / stdMath_Tan(camera->fov / 2.0f);
        camera->focalLength = f;
        // The projection multiplies z by the aspect, so the vertical slopes divide by it to meet
        // the same screen rows.
        frustum->top = halfH / (f * a);
        frustum->bottom = -frustum->top;
        frustum->left = -halfW / f;
        frustum->right = halfW / f;
        frustum->topWide = (halfH + 1.0f) / (f * a);
        frustum->leftWide = -(halfW + 1.0f) / f;
    }
    else if (camera->projectionType == TSCAMERA_ORTHOGRAPHIC)
    {
        const float s = camera->orthoScale;
        // A focal length of 0 is what makes tsCamera_BuildClipFrustum refuse this camera.
        camera->focalLength = 0.0f;
        frustum->orthoLeft = -halfW / s;
        frustum->orthoTop = halfH / (s * a);
        frustum->orthoRight = halfW / s;
        frustum->orthoBottom = -frustum->orthoTop;
        frustum->top = frustum->bottom = frustum->left = frustum->right = 0.0f;
        frustum->topWide = frustum->leftWide = 0.0f;
    }
    return 1;
}

int tsCamera_BuildClipFrustum(tsCamera* camera, tsClipFrustum* out, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2)
{
    if (!camera || !out || !camera->canvas || !camera->frustum) return 0;
    // The slopes divide by the focal length, which an orthographic camera does not have.
    if (camera->focalLength == 0.0f) return 0;
    const float cx = camera->canvas->centreX;
    const float cy = camera->canvas->centreY;
    const float f = camera->focalLength;
    const float fa = f * camera->aspect;
    // Edges are taken half a pixel before their coordinate. With centreX 320 and f 320, x1 = 160
    // gives left = 160.5 and a slope of -160.5 / 320, which projects back to 159.5. The
    // orthographic bounds of out are not written.
    const float top = cy - (static_cast<float>(y1) - 0.5f);
    const float left = cx - (static_cast<float>(x1) - 0.5f);
    out->farPlane = camera->frustum->farPlane;
    out->nearDist = camera->frustum->nearDist;
    out->farDist = camera->frustum->farDist;
    out->top = top / fa;
    out->bottom = -((static_cast<float>(y2) - 0.5f) - cy) / fa;
    out->left = -left / f;
    out->right = ((static_cast<float>(x2) - 0.5f) - cx) / f;
    out->topWide = (top + 1.0f) / fa;
    out->leftWide = -(left + 1.0f) / f;
    return 1;
}

void tsCamera_Update(const tsMatrix34* eyeMatrix)
{
    if (!eyeMatrix) return;
    tsCamera_eyeMatrix = *eyeMatrix;
    // Only the camera current at this moment gets the new view; one made current later keeps its
    // old matrix until the next update.
    if (tsCamera_current) tsMatrix_InvertOrtho34(&tsCamera_current->viewMatrix, eyeMatrix);
}

void tsCamera_SetAmbientLight(tsCamera* camera, float level)
{
    if (camera) camera->ambientLight = level;
}

void tsCamera_SetAttenuation(tsCamera* camera, float attenuation, float attenuationFlat)
{
    if (!camera) return;
    camera->attenuation = attenuation;
    camera->attenuationFlat = attenuationFlat;
    // Reads every listed light, so a light must outlive its place in the list.
    for (int i = 0; i < camera->lightCount; ++i)
        SetRanges(camera->lights[i], camera);
}

int tsCamera_AddLight(tsCamera* camera, tsLight* light, const tsVector3* position)
{
    if (!camera || !light || !position) return 0;
    if (camera->lightCount >= TSCAMERA_MAX_LIGHTS) return 0;
    const int index = camera->lightCount;
    camera->lights[index] = light;
    light->index = index;
    // The position is copied, so moving the light later does not change the entry. A light added
    // twice takes two slots and keeps the later index.
    camera->lightPositions[index] = *position;
    SetRanges(light, camera);
    camera->lightCount = index + 1;
    return 1;
}

int tsCamera_ClearLights(tsCamera* camera)
{
    if (!camera) return 0;
    // Only the count is reset; the lights are neither freed nor changed.
    camera->lightCount = 0;
    return 1;
}

void tsCamera_ClearDepth()
{
    if (!(tsRender_GetFlags() & TS_RENDER_CLEAR_DEPTH)) return;
    const tsCamera* camera = tsCamera_current;
    if (!camera || !camera->canvas) return;
    const tsCanvas* canvas = camera->canvas;
    if (!(canvas->flags & TSCANVAS_DEPTH_BUFFER)) return;
    // The hardware path keeps its depth in the 3-D device.
    if (tsRender_GetDisplayKind() > 0)
    {
        std3D_ClearZBuffer();
        return;
    }
    // Tested after the hardware branch, which clears without this buffer. The flag and the pointer
    // are set separately by tsCanvas_Init, so both are checked.
    if (!canvas->depthBuffer) return;
    if (canvas->flags & TSCANVAS_EXPLICIT_RECT)
    {
        tsSpanBuffer_ClearNotedDepth(canvas, canvas->x1, canvas->y1, canvas->x2, canvas->y2);
        // The canvas corners are inclusive while the rectangle takes a size, hence the + 1:
        // columns 10..19 are 10 wide.
        const tRect area{canvas->x1, canvas->y1, canvas->x2 - canvas->x1 + 1, canvas->y2 - canvas->y1 + 1};
        stdDisplay_VBufferFill(canvas->depthBuffer, 0, &area);
    }
    else
    {
        tsSpanBuffer_ClearNotedDepth(canvas, 0, 0, canvas->depthBuffer->format.width - 1,
                                     canvas->depthBuffer->format.height - 1);
        stdDisplay_VBufferFill(canvas->depthBuffer, 0, nullptr);
    }
}
