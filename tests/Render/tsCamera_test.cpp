/*
 * Checks a camera's derived numbers on a 640 x 480 canvas: focal length, clip slopes, screen
 * positions, light ranges and the view matrix. The fixture starts the renderer, makes a 90-degree
 * camera, gives it the canvas and makes it current. Tests then call a setter and read the camera
 * or its frustum directly, so the setter itself must have refreshed what depends on it. Many
 * expected values are float expressions compared exactly, so a different rounding fails too. The
 * last test brings its own host, to count and refuse allocations.
 */
#include "tsCamera.h"

#include "support/testHost.h"
#include "tsCanvas.h"
#include "tsLight.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
struct CameraTest : ::testing::Test
{
    CameraTest()
    {
        // Startup comes before tsCamera_New, which takes its memory through the host table.
        tsRender_Startup(&host.table);
        // A 640 x 480 canvas; the buffers are not needed for the numbers.
        tsCanvas_Init(&canvas, TSCANVAS_EXPLICIT_RECT, nullptr, nullptr, 0, 0, 639, 479, 6);
        camera = tsCamera_New(90.0f, 1, 0.1f, 100.0f, 1.0f);
        tsCamera_SetCanvas(camera, &canvas);
        tsCamera_SetCurrent(camera);
    }
    ~CameraTest() override
    {
        tsCamera_Free(camera);
        tsCamera_SetCurrent(nullptr);
        tsRender_Shutdown();
    }

    // Projects one point through the single routine and the list routine and expects identical
    // floats. Neither routine is handed the camera, so the result rests on state set beforehand;
    // the fixture has made this camera current.
    tsVector3 Project(tsVector3 in)
    {
        tsVector3 one, list;
        camera->project(&one, &in);
        camera->projectList(&list, &in, 1);
        EXPECT_EQ(one.x, list.x);
        EXPECT_EQ(one.y, list.y);
        EXPECT_EQ(one.z, list.z);
        return one;
    }

    // Members outlive the destructor's body, so the table handed to Startup still exists during
    // Shutdown.
    TestHost host;
    tsCanvas canvas{};
    tsCamera* camera = nullptr;
};

TEST_F(CameraTest, NewCameraValues)
{
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(TSCAMERA_PERSPECTIVE, camera->projectionType);
    EXPECT_EQ(1.0f, camera->orthoScale);
    EXPECT_EQ(0.0f, camera->ambientLight);
    EXPECT_EQ(0, camera->lightCount);
    EXPECT_EQ(0.2f, camera->attenuation);
    EXPECT_EQ(0.1f, camera->attenuationFlat);
    ASSERT_NE(nullptr, camera->frustum);
    EXPECT_EQ(1, camera->frustum->farPlane);
    EXPECT_EQ(0.1f, camera->frustum->nearDist);
    EXPECT_EQ(100.0f, camera->frustum->farDist);
}

TEST_F(CameraTest, FieldOfViewIsClamped)
{
    struct Case
    {
        float given, kept;
    };
    // NaN compares false with both limits, so a clamp has to catch it deliberately; it ends at the
    // lower limit, 5.
    for (const Case& c : {Case{2.0f, 5.0f}, Case{200.0f, 179.0f}, Case{60.0f, 60.0f}, Case{NAN, 5.0f}})
    {
        tsCamera_SetFov(camera, c.given);
        EXPECT_EQ(c.kept, camera->fov) << c.given;
        tsCamera* other = tsCamera_New(c.given, 0, 1.0f, 2.0f, 1.0f);
        EXPECT_EQ(c.kept, other->fov);
        tsCamera_Free(other);
    }
}

TEST_F(CameraTest, PerspectiveFrustumOfAFullCanvas)
{
    // Columns 0 to 639 give a half width of 319.5, and the tangent of half of 90 degrees is 1, so
    // the focal length is 319.5 too.
    EXPECT_EQ(319.5f, camera->focalLength);
    const tsClipFrustum& f = *camera->frustum;
    EXPECT_EQ(1.0f, f.right);
    EXPECT_EQ(-1.0f, f.left);
    EXPECT_EQ(239.5f / 319.5f, f.top);
    EXPECT_EQ(-f.top, f.bottom);
    // The wide planes lie one pixel further out than the exact ones: 239.5 + 1 at the top, 319.5 +
    // 1 at the left.
    EXPECT_EQ(240.5f / 319.5f, f.topWide);
    EXPECT_EQ(-320.5f / 319.5f, f.leftWide);

    // The aspect stretches the vertical slopes only.
    tsCamera_SetAspect(camera, 0.75f);
    // The reference taken earlier sees the new slope, so the frustum is rebuilt in place.
    EXPECT_EQ(239.5f / (319.5f * 0.75f), f.top);
    EXPECT_EQ(1.0f, f.right);
}

TEST_F(CameraTest, ProjectionInBothCameraKinds)
{
    // Perspective, square pixels: (320 + 31.95, 240 - 63.9, 10).
    const float k = 319.5f / 10.0f;
    // In camera space y is the depth and z points up. Screen rows grow downwards, which is why z
    // is subtracted from the centre row.
    tsVector3 p = Project({1.0f, 10.0f, 2.0f});
    EXPECT_EQ(320.0f + k * 1.0f, p.x);
    EXPECT_EQ(240.0f - k * 2.0f, p.y);
    EXPECT_EQ(10.0f, p.z);
    EXPECT_NEAR(351.95f, p.x, 1e-4f);
    EXPECT_NEAR(176.1f, p.y, 1e-4f);

    tsCamera_SetAspect(camera, 0.5f);
    p = Project({1.0f, 10.0f, 2.0f});
    EXPECT_EQ(240.0f - k * 0.5f * 2.0f, p.y);

    // Orthographic: scale 4, then an aspect other than 1 picks the routine with aspect.
    tsCamera_SetAspect(camera, 1.0f);
    tsCamera_SetProjection(camera, TSCAMERA_ORTHOGRAPHIC);
    tsCamera_SetOrthoScale(camera, 4.0f);
    p = Project({2.0f, 5.0f, 3.0f});
    // 320 + 4 * 2 = 328 and 240 - 4 * 3 = 228; the depth of 5 is passed on but does not scale the
    // point.
    EXPECT_EQ(328.0f, p.x);
    EXPECT_EQ(228.0f, p.y);
    EXPECT_EQ(5.0f, p.z);
    tsCamera_SetAspect(camera, 0.75f);
    p = Project({2.0f, 5.0f, 3.0f});
    EXPECT_EQ(240.0f - 4.0f * 3.0f * 0.75f, p.y);

    // Another projection type keeps the routines it had.
    tsCamera_SetProjection(camera, 7);
    p = Project({2.0f, 5.0f, 3.0f});
    // 240 - 4 * 3 * 0.75 = 231, the same row as before the unknown type was set.
    EXPECT_EQ(231.0f, p.y);
}

TEST_F(CameraTest, OrthographicFrustum)
{
    tsCamera_SetProjection(camera, TSCAMERA_ORTHOGRAPHIC);
    tsCamera_SetOrthoScale(camera, 2.0f);
    tsCamera_SetAspect(camera, 0.5f);
    const tsClipFrustum& f = *camera->frustum;
    EXPECT_EQ(0.0f, camera->focalLength);
    // The bounds are distances, not slopes: half the canvas in pixels divided by the scale, here
    // 159.75 units. The vertical ones are divided by the aspect as well.
    EXPECT_EQ(-319.5f / 2.0f, f.orthoLeft);
    EXPECT_EQ(319.5f / 2.0f, f.orthoRight);
    EXPECT_EQ(239.5f / (2.0f * 0.5f), f.orthoTop);
    EXPECT_EQ(-f.orthoTop, f.orthoBottom);
    EXPECT_EQ(0.0f, f.top);
    EXPECT_EQ(0.0f, f.leftWide);
    // A clip frustum through a portal needs a focal length.
    tsClipFrustum portal{};
    EXPECT_EQ(0, tsCamera_BuildClipFrustum(camera, &portal, 0, 0, 10, 10));
}

TEST_F(CameraTest, ClipFrustumThroughARectangle)
{
    tsClipFrustum portal{};
    // A marker value: the build must leave the orthographic bounds as it found them.
    portal.orthoLeft = 42.0f;
    ASSERT_EQ(1, tsCamera_BuildClipFrustum(camera, &portal, 100, 50, 300, 200));
    const float f = 319.5f;
    EXPECT_EQ(1, portal.farPlane);
    EXPECT_EQ(100.0f, portal.farDist);
    // Each rectangle edge is moved back half a pixel, then measured from the centre and divided by
    // the focal length. Row 50 gives 190.5 / 319.5, about 0.596. This rectangle lies wholly above
    // and left of the centre, so its bottom slope is positive and its right slope negative.
    EXPECT_EQ((240.0f - 49.5f) / f, portal.top);
    EXPECT_EQ(-(199.5f - 240.0f) / f, portal.bottom);
    EXPECT_EQ(-(320.0f - 99.5f) / f, portal.left);
    EXPECT_EQ((299.5f - 320.0f) / f, portal.right);
    EXPECT_EQ((240.0f - 49.5f + 1.0f) / f, portal.topWide);
    EXPECT_EQ(-(320.0f - 99.5f + 1.0f) / f, portal.leftWide);
    EXPECT_EQ(42.0f, portal.orthoLeft);

    // A zeroed camera has neither canvas nor frustum, and both builders report failure with 0.
    tsCamera bare{};
    EXPECT_EQ(0, tsCamera_BuildClipFrustum(&bare, &portal, 0, 0, 1, 1));
    EXPECT_EQ(0, tsCamera_BuildFrustum(&bare));
}

TEST_F(CameraTest, LightListAndAttenuation)
{
    tsLight lights[TSCAMERA_MAX_LIGHTS + 1];
    for (tsLight& light : lights)
        tsLight_Init(&light);
    lights[0].intensity = 2.0f;
    const tsVector3 pos{1.0f, 2.0f, 3.0f};
    ASSERT_EQ(1, tsCamera_AddLight(camera, &lights[0], &pos));
    EXPECT_EQ(0, lights[0].index);
    // A range is the intensity divided by an attenuation: 2 / 0.2 = 10, and 2 / 0.1 = 20 for the
    // flat one.
    EXPECT_EQ(10.0f, lights[0].range);
    EXPECT_EQ(20.0f, lights[0].flatRange);
    EXPECT_EQ(3.0f, camera->lightPositions[0].z);

    tsCamera_SetAttenuation(camera, 0.5f, 0.25f);
    // Changing the attenuation recomputes lights already in the list: 2 / 0.5 = 4 and 2 / 0.25 =
    // 8. The results appear in the caller's own light, because the camera keeps pointers to the
    // lights; they must live as long as they are listed.
    EXPECT_EQ(4.0f, lights[0].range);
    EXPECT_EQ(8.0f, lights[0].flatRange);

    for (int i = 1; i < TSCAMERA_MAX_LIGHTS; ++i)
        ASSERT_EQ(1, tsCamera_AddLight(camera, &lights[i], &pos));
    EXPECT_EQ(63, lights[63].index);
    EXPECT_EQ(&lights[63], camera->lights[63]);
    // The list is full at 64. The refused light leaves the count and the attenuation alone and its
    // own range at 0.
    EXPECT_EQ(0, tsCamera_AddLight(camera, &lights[64], &pos));
    EXPECT_EQ(64, camera->lightCount);
    EXPECT_EQ(0.5f, camera->attenuation);
    EXPECT_EQ(0.0f, lights[64].range);

    EXPECT_EQ(1, tsCamera_ClearLights(camera));
    EXPECT_EQ(0, camera->lightCount);
    tsCamera_SetAmbientLight(camera, 0.3f);
    EXPECT_EQ(0.3f, camera->ambientLight);
}

TEST_F(CameraTest, UpdateInvertsTheEyeMatrix)
{
    tsMatrix34 eye;
    const tsVector3 angles{10.0f, 30.0f, 0.0f}, pos{5.0f, -6.0f, 7.0f};
    tsMatrix_BuildFromAnglesAndPos34(&eye, &angles, &pos);
    tsCamera_Update(&eye);
    EXPECT_EQ(0, std::memcmp(&eye, &tsCamera_eyeMatrix, sizeof(eye)));
    // The eye's own position lands on the camera-space origin.
    tsVector3 inCamera;
    // The view matrix is the inverse of the eye matrix, so it must take the eye's position to
    // zero, within the rounding of the inversion.
    tsMatrix_TransformPoint34(&inCamera, &pos, &camera->viewMatrix);
    EXPECT_NEAR(0.0f, inCamera.x, 1e-5f);
    EXPECT_NEAR(0.0f, inCamera.y, 1e-5f);
    EXPECT_NEAR(0.0f, inCamera.z, 1e-5f);
}

TEST(TsCameraMemory, FailedAllocationsGiveNullAndLeakNothing)
{
    TestHost host;
    // Static because lambdas stored in plain function pointers cannot capture anything.
    static int budget, live;
    static void* (*realAlloc)(size_t);
    static void (*realFree)(void*);
    // The real functions are saved before the table is overwritten, or the wrappers would call
    // themselves.
    realAlloc = host.table.alloc;
    realFree = host.table.free;
    host.table.alloc = [](size_t size) -> void*
    {
        if (budget-- <= 0) return nullptr;
        ++live;
        return realAlloc(size);
    };
    host.table.free = [](void* block)
    {
        if (block) --live;
        realFree(block);
    };
    tsRender_Startup(&host.table);
    // A camera takes two allocations. With 0 allowed the first fails; with 1 the second fails, and
    // the block already obtained must be given back for live to return to 0.
    for (int allowed = 0; allowed < 2; ++allowed)
    {
        budget = allowed;
        live = 0;
        EXPECT_EQ(nullptr, tsCamera_New(90.0f, 0, 1.0f, 10.0f, 1.0f)) << allowed;
        EXPECT_EQ(0, live) << allowed;
    }
    budget = 2;
    tsCamera* camera = tsCamera_New(90.0f, 0, 1.0f, 10.0f, 1.0f);
    ASSERT_NE(nullptr, camera);
    // Freeing the current camera must also clear the current pointer, or it would dangle.
    tsCamera_SetCurrent(camera);
    tsCamera_Free(camera);
    EXPECT_EQ(nullptr, tsCamera_current);
    EXPECT_EQ(0, live);
    tsCamera_Free(nullptr);
    tsRender_Shutdown();
}
} // namespace
