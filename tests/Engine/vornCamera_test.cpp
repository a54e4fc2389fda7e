#include "renderKit.h"

#include "vornCamera.h"
#include "vornSky.h"
#include "vornTime.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsFace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int W = 160;
constexpr int H = 100;

// An actor standing in a room of the current world, facing along +x.
vornThing MakeActor(vornWorld* world, const tsVector3& at)
{
    vornThing thing{};
    thing.type = VORNTHING_ACTOR;
    vornThing_SetPosition(&thing, at);
    const tsVector3 angles{0.0f, -90.0f, 0.0f};
    const tsVector3 origin{0.0f, 0.0f, 0.0f};
    tsMatrix_BuildFromAnglesAndPos34(&thing.orientation, &angles, &origin);
    thing.sector = renderKit::SectorAt(world, at);
    thing.actor.eyeOffset = {0.0f, 0.0f, 0.3f};
    return thing;
}
} // namespace

class vornCameraTest : public RenderTest
{
protected:
    vornCameraTest() : canvas(W, H, true) {}
    ~vornCameraTest() override { vornTime_frameSeconds = 0.0f; }

    vornWorld* Rooms(int rooms)
    {
        vornWorld* world = Box({"--rooms", std::to_string(rooms)}, &canvas);
        return world;
    }

    // The external view following the actor, made current.
    static vornCameraRec* Follow(vornThing* actor)
    {
        vornCameraRec* external = vornCamera_GetSlot(1);
        vornCamera_SetFocus(external, actor, nullptr);
        EXPECT_EQ(1, vornCamera_SetCurrent(external));
        return external;
    }

    renderKit::Canvas canvas;
};

TEST_F(vornCameraTest, TheEyeViewStandsAtTheFocusEyeWithItsHeadPitchAndLeansIntoSidewaysMotionAtMost8Degrees)
{
    vornWorld* world = Rooms(2);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 0.5f});
    actor.actor.headAngles = {20.0f, 0.0f, 0.0f};
    vornCameraRec* eye = vornCamera_GetSlot(0);
    vornCamera_SetFocus(eye, &actor, nullptr);
    ASSERT_EQ(1, vornCamera_SetCurrent(eye));
    // The eye offset is taken in the turned head's frame: raised 0.3 along an up axis pitched back 20.
    EXPECT_NEAR(2.0f - 0.3f * std::sin(20.0f / 57.29578f), eye->position.x, 1e-3f);
    EXPECT_NEAR(2.0f, eye->position.y, 1e-5f);
    EXPECT_NEAR(0.5f + 0.3f * std::cos(20.0f / 57.29578f), eye->position.z, 1e-3f);
    EXPECT_NEAR(20.0f, eye->angles.x, 0.05f);
    EXPECT_NEAR(-90.0f, eye->angles.y, 0.05f);
    EXPECT_EQ(&world->sectors[0], eye->eyeSector);

    // Strafing fast to the right under physics: the roll is clamped.
    actor.moveType = VORNTHING_MOVE_PHYSICS;
    actor.physics.velocity = actor.orientation.right;
    tsVector_Scale3InPlace(&actor.physics.velocity, 10.0f);
    vornCamera_Update(eye);
    EXPECT_NEAR(VORNCAMERA_MAX_LEAN, std::fabs(eye->angles.z), 0.05f);
    tsVector_Scale3InPlace(&actor.physics.velocity, 0.1f); // 1 unit per second leans 5 degrees
    vornCamera_Update(eye);
    EXPECT_NEAR(5.0f, std::fabs(eye->angles.z), 0.05f);
    tsVector_Scale3InPlace(&actor.physics.velocity, -10.0f);
    vornCamera_Update(eye);
    EXPECT_NEAR(VORNCAMERA_MAX_LEAN, std::fabs(eye->angles.z), 0.05f);
}

// The third-person view stands behind and above the eye, looking at a point ahead of it; a wall
// behind the focus holds it in front of the wall.
TEST_F(vornCameraTest, TheExternalViewStandsBehindTheFocusAndAWallPullsItIn)
{
    vornWorld* world = Rooms(2);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 1.0f});
    vornCameraRec* external = Follow(&actor);
    EXPECT_NEAR(1.8f, external->position.x, 1e-4f);
    EXPECT_NEAR(2.0f, external->position.y, 1e-4f);
    EXPECT_NEAR(1.36f, external->position.z, 1e-4f);
    EXPECT_GT(external->matrix.forward.x, 0.9f) << "it looks along the focus's way";

    // With its back to the wall at x = 0 the camera stops the trace radius in front of it.
    vornThing_SetPosition(&actor, {0.1f, 2.0f, 1.0f});
    vornCamera_Update(external);
    EXPECT_GE(external->position.x, 0.0f);
    EXPECT_LT(external->position.x, 0.1f);
    EXPECT_EQ(&world->sectors[0], external->eyeSector);

    // Across the opening into room 1 the camera is found in the room it stands in.
    vornThing_SetPosition(&actor, {4.1f, 2.0f, 1.0f});
    actor.sector = &world->sectors[1];
    vornCamera_Update(external);
    EXPECT_NEAR(3.9f, external->position.x, 1e-4f);
    EXPECT_EQ(&world->sectors[0], external->eyeSector);
}

// The camera's search reports only things of type cog: one between the focus and the external view
// pulls the view in front of it; the view looks past every other kind of thing.
TEST_F(vornCameraTest, OnlyCogThingsInTheWayPullTheExternalViewIn)
{
    vornWorld* world = Rooms(2);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 1.0f});
    vornCameraRec* external = Follow(&actor);
    ASSERT_NEAR(1.8f, external->position.x, 1e-4f);
    vornThing block{};
    block.collideType = 1;
    block.collideSize = 0.09f;
    vornThing_SetPosition(&block, {1.9f, 2.0f, 1.25f});
    vornThing_EnterSector(&block, &world->sectors[0], 1, 1);
    struct Case
    {
        int32_t type;
        bool pulled;
    };
    for (const Case& c : {Case{VORNTHING_COG, true}, Case{VORNTHING_DEBRIS, false}, Case{VORNTHING_ITEM, false},
                          Case{VORNTHING_WEAPON, false}, Case{VORNTHING_ACTOR, false}})
    {
        block.type = c.type;
        vornCamera_Update(external);
        if (c.pulled)
            EXPECT_GT(external->position.x, 1.85f) << "type " << c.type;
        else
            EXPECT_NEAR(1.8f, external->position.x, 1e-4f) << "type " << c.type;
    }
    world->sectors[0].firstThing = nullptr;
}

// The outside views are made for a focus no larger than the nominal size; a larger one, such as a
// walker of collision size 0.25, is seen from distances grown by its size over the nominal size, so the
// view keeps its shape and the camera stands outside the figure instead of inside it.
TEST_F(vornCameraTest, TheOutsideViewsGrowWithAFocusLargerThanTheNominalSize)
{
    struct Case
    {
        float size;
        float scale;
    };
    vornWorld* world = Box({"--rooms", "1", "--size", "12", "12", "5"}, &canvas);
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.02f, 1.0f}, Case{VORNCAMERA_NOMINAL_SIZE, 1.0f},
                          Case{0.1f, 4.0f}, Case{0.25f, 10.0f}})
    {
        SCOPED_TRACE(testing::Message() << "collision size " << c.size);
        vornThing actor = MakeActor(world, {6.0f, 6.0f, 1.0f});
        actor.collideSize = c.size;
        EXPECT_FLOAT_EQ(c.scale, vornCamera_FocusScale(&actor));
        auto away = [&](const tsVector3& p, const tsVector3& from) {
            return tsVector3{p.x - from.x, p.y - from.y, p.z - from.z};
        };

        // External: 0.2 behind and 0.06 above the eye (which is 0.3 above the middle), looking at a point
        // 0.3 ahead of it, all times the scale: the direction of the look is the same for every size.
        vornCameraRec* external = Follow(&actor);
        const tsVector3 eye{6.0f, 6.0f, 1.3f};
        const tsVector3 back = away(external->position, eye);
        EXPECT_NEAR(-0.2f * c.scale, back.x, 1e-4f);
        EXPECT_NEAR(0.0f, back.y, 1e-4f);
        EXPECT_NEAR(0.06f * c.scale, back.z, 1e-4f);
        EXPECT_NEAR(-0.06f / std::sqrt(0.5f * 0.5f + 0.06f * 0.06f), external->matrix.forward.z, 1e-4f);

        // Orbit: 0.2 from a point 0.05 above the middle, level with it, times the scale.
        vornCameraRec* orbit = vornCamera_GetSlot(4);
        vornCamera_SetFocus(orbit, &actor, nullptr);
        ASSERT_EQ(1, vornCamera_SetCurrent(orbit));
        const tsVector3 arm = away(orbit->position, {6.0f, 6.0f, 1.0f + 0.05f * c.scale});
        EXPECT_NEAR(0.2f * c.scale, tsVector_Length3(&arm), 5e-4f * c.scale);
        EXPECT_NEAR(0.0f, arm.z, 1e-4f);

        // Fixed direction: 0.2 along (0, 1, 1) from the middle, times the scale.
        vornCameraRec* fixed = vornCamera_GetSlot(5);
        vornCamera_SetFocus(fixed, &actor, nullptr);
        ASSERT_EQ(1, vornCamera_SetCurrent(fixed));
        const float s = 0.2f * std::sqrt(0.5f) * c.scale;
        const tsVector3 up = away(fixed->position, actor.position);
        EXPECT_NEAR(0.0f, up.x, 1e-4f);
        EXPECT_NEAR(s, up.y, 1e-4f);
        EXPECT_NEAR(s, up.z, 1e-4f);

        // None of them stands inside the focus's collision sphere.
        for (const vornCameraRec* camera : {external, orbit, fixed})
        {
            const tsVector3 d = away(camera->position, actor.position);
            EXPECT_GT(tsVector_Length3(&d), c.size) << "slot " << vornCamera_GetSlotIndex(camera);
        }
    }
}

// Grown, the external view is still stopped by a wall behind the focus and still finds the sector it
// stands in across an opening.
TEST_F(vornCameraTest, AGrownExternalViewStopsAtAWallAndFindsItsSector)
{
    vornWorld* world = Rooms(2);
    vornThing actor = MakeActor(world, {1.0f, 2.0f, 1.0f});
    actor.collideSize = 0.25f; // ten times: the camera would stand 2 behind the eye
    vornCameraRec* external = Follow(&actor);
    EXPECT_GE(external->position.x, 0.0f);
    EXPECT_LT(external->position.x, 0.1f) << "stopped at the wall at x = 0";
    EXPECT_EQ(&world->sectors[0], external->eyeSector);

    vornThing_SetPosition(&actor, {5.0f, 2.0f, 1.0f});
    actor.sector = &world->sectors[1];
    vornCamera_Update(external);
    EXPECT_NEAR(3.0f, external->position.x, 1e-4f);
    EXPECT_EQ(&world->sectors[0], external->eyeSector) << "found across the opening at x = 4";
}

// A size a script set beyond reason still gives finite distances.
TEST_F(vornCameraTest, AFocusOfNoSizeOrAnEndlessOneGivesAFiniteScale)
{
    vornThing thing{};
    EXPECT_EQ(1.0f, vornCamera_FocusScale(nullptr));
    thing.collideSize = std::nanf("");
    EXPECT_EQ(1.0f, vornCamera_FocusScale(&thing));
    thing.collideSize = INFINITY;
    EXPECT_FLOAT_EQ(VORNCAMERA_FAR / VORNCAMERA_NOMINAL_SIZE, vornCamera_FocusScale(&thing));
}

TEST_F(vornCameraTest, TheOrbitCirclesTheFocusAt8DegreesASecond)
{
    vornWorld* world = Rooms(1);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 1.0f});
    vornCameraRec* orbit = vornCamera_GetSlot(4);
    vornCamera_SetFocus(orbit, &actor, nullptr);
    vornTime_frameSeconds = 0.0f;
    ASSERT_EQ(1, vornCamera_SetCurrent(orbit));
    const tsVector3 target{2.0f, 2.0f, 1.05f};
    auto arm = [&]
    {
        return tsVector3{orbit->position.x - target.x, orbit->position.y - target.y, orbit->position.z - target.z};
    };
    tsVector3 a = arm();
    EXPECT_NEAR(0.2f, tsVector_Length3(&a), 1e-4f);
    vornTime_frameSeconds = 1.0f;
    vornCamera_Update(orbit);
    vornCamera_Update(orbit);
    const tsVector3 b = arm();
    const float turned = std::acos(std::clamp(tsVector_Dot3(&a, &b) / (0.2f * 0.2f), -1.0f, 1.0f)) * 57.29578f;
    EXPECT_NEAR(8.0f, turned, 0.15f);
    EXPECT_NEAR(0.0f, b.z, 1e-4f) << "the orbit stays level";
}

TEST_F(vornCameraTest, TheFixedViewLooksDownAtTheFocusFrom45DegreesAndTheFreeOneCarriesItsMatrix)
{
    vornWorld* world = Rooms(1);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 1.0f});
    vornCameraRec* fixed = vornCamera_GetSlot(5);
    vornCamera_SetFocus(fixed, &actor, nullptr);
    ASSERT_EQ(1, vornCamera_SetCurrent(fixed));
    const float s = 0.2f * std::sqrt(0.5f);
    EXPECT_NEAR(2.0f, fixed->position.x, 1e-5f);
    EXPECT_NEAR(2.0f + s, fixed->position.y, 1e-5f);
    EXPECT_NEAR(1.0f + s, fixed->position.z, 1e-5f);
    EXPECT_NEAR(-45.0f, fixed->angles.x, 0.05f);
    EXPECT_NEAR(-std::sqrt(0.5f), fixed->matrix.forward.y, 1e-5f);

    vornCameraRec* free = vornCamera_GetSlot(6);
    vornCamera_SetFocus(free, &actor, nullptr);
    tsMatrix34* m = vornCamera_GetFreeMatrix();
    const tsVector3 angles{0.0f, 30.0f, 0.0f}, offset{0.5f, -0.5f, 0.25f};
    tsMatrix_BuildFromAnglesAndPos34(m, &angles, &offset);
    ASSERT_EQ(1, vornCamera_SetCurrent(free));
    EXPECT_NEAR(2.5f, free->position.x, 1e-5f);
    EXPECT_NEAR(1.5f, free->position.y, 1e-5f);
    EXPECT_NEAR(30.0f, free->angles.y, 0.05f);

    // The held camera keeps whatever matrix it was given.
    vornCameraRec* held = vornCamera_GetSlot(2);
    vornCamera_SetFocus(held, &actor, nullptr);
    tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &offset);
    ASSERT_EQ(1, vornCamera_SetCurrent(held));
    EXPECT_NEAR(0.5f, held->position.x, 1e-6f);
    EXPECT_NEAR(30.0f, held->angles.y, 0.05f);
}

TEST_F(vornCameraTest, CyclingReturnsToTheEyeViewAndALowerPriorityIsRefused)
{
    Rooms(1);
    vornCamera_ResetForLevel();
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current);
    vornCamera_CycleExternal();
    EXPECT_EQ(vornCamera_GetSlot(1), vornCamera_current);
    vornCamera_CycleExternal();
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current);
    EXPECT_EQ(0, vornCamera_GetCycleIndex());

    EXPECT_EQ(0, vornCamera_SetCurrent(vornCamera_GetSlot(3))) << "slot 3 is never set up";
    vornCamera_GetSlot(4)->priority = 5;
    ASSERT_EQ(1, vornCamera_SetCurrent(vornCamera_GetSlot(4)));
    EXPECT_EQ(0, vornCamera_SetCurrent(vornCamera_GetSlot(0)));
    EXPECT_EQ(vornCamera_GetSlot(4), vornCamera_current);
    EXPECT_EQ(0, vornCamera_Open(&canvas.canvas, 1.0f)) << "already open";
}

// A closed display's canvas is gone: no camera keeps it, and the next open builds every projection from
// the new canvas before anything reads it.
TEST_F(vornCameraTest, ClosingForgetsTheCanvasAndOpeningBuildsFromTheNewOne)
{
    Rooms(1);
    vornCamera_ResetForLevel();
    vornCamera_Close();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(nullptr, vornCamera_GetSlot(i)->renderCamera.canvas) << "slot " << i;

    renderKit::Canvas wide(2 * W, H, true);
    ASSERT_EQ(1, vornCamera_Open(&wide.canvas, 1.0f));
    const tsCamera* eye = &vornCamera_GetSlot(0)->renderCamera;
    EXPECT_EQ(&wide.canvas, eye->canvas);
    // The focal length follows the half width of the canvas it was built from.
    const float halfW = static_cast<float>(wide.canvas.x2 - wide.canvas.x1) / 2.0f;
    const float expected = halfW / std::tan(eye->fov * 3.14159265f / 360.0f);
    EXPECT_NEAR(expected, eye->focalLength, expected * 0.01f);
    vornCamera_Close();
}

// A shake of 3 degrees decaying by 6 a second is gone after half a second and never overshoots.
TEST_F(vornCameraTest, AShakeDecaysToNothingWithoutOvershooting)
{
    vornWorld* world = Rooms(1);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 1.0f});
    world->localPlayer = &actor;
    vornCameraRec* eye = vornCamera_GetSlot(0);
    vornCamera_SetFocus(eye, &actor, nullptr);
    vornTime_frameSeconds = 0.0f;
    ASSERT_EQ(1, vornCamera_SetCurrent(eye));
    const tsVector3 angles{3.0f, 0.0f, 0.0f}, position{0.0f, 0.0f, -0.1f};
    vornCamera_SetPovShake(&position, &angles, 1.0f, 6.0f);
    vornTime_frameSeconds = 0.1f;
    tsVector3 p, a;
    for (int frame = 1; frame <= 7; ++frame)
    {
        vornCamera_Update(eye);
        vornCamera_GetPovShake(&p, &a);
        EXPECT_NEAR(std::max(0.0f, 3.0f - 0.6f * static_cast<float>(frame)), a.x, 1e-4f) << "frame " << frame;
        EXPECT_LE(p.z, 0.0f);
        EXPECT_GE(a.x, 0.0f);
    }
    EXPECT_EQ(0.0f, p.z);
    world->localPlayer = nullptr;
}

// The trace can be replaced, for the collision search's own.
TEST_F(vornCameraTest, AReplacedTraceIsTheOneThePlacementsUse)
{
    vornWorld* world = Rooms(2);
    static vornSector* answer;
    answer = &world->sectors[1];
    const vornCameraTrace trace{[](vornSector*, const tsVector3*, tsVector3* to, float) {
                                    to->x = 7.0f;
                                    return answer;
                                },
                                nullptr};
    vornCamera_SetTrace(&trace);
    vornThing actor = MakeActor(world, {2.0f, 2.0f, 1.0f});
    vornCameraRec* eye = vornCamera_GetSlot(0);
    vornCamera_SetFocus(eye, &actor, nullptr);
    ASSERT_EQ(1, vornCamera_SetCurrent(eye));
    EXPECT_EQ(answer, eye->eyeSector);
    EXPECT_EQ(7.0f, eye->position.x);
}

// Sky coordinates as the camera turns: the horizon slides by the pixels per degree and turns with the
// roll about the screen centre; the ceiling is painted on its plane, at 1000 where a ray misses it.
TEST_F(vornCameraTest, SkyCoordinatesFollowTheCamera)
{
    vornWorld* world = Rooms(1);
    world->horizonSkyOffset = {5.0f, 7.0f};
    vornRender_Open();
    vornSky_Setup(720.0f, 200.0f, 15.0f);
    vornCameraRec* held = vornCamera_GetSlot(2);
    auto aim = [&](float pitch, float yaw, float roll)
    {
        const tsVector3 angles{pitch, yaw, roll}, at{2.0f, 2.0f, 1.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        ASSERT_EQ(1, vornCamera_SetCurrent(held));
        vornSky_Update();
        tsCamera_SetCurrent(&held->renderCamera);
        tsCamera_Update(&held->matrix);
    };
    const tsCamera& camera = held->renderCamera;
    const float cx = camera.canvas->centreX, cy = camera.canvas->centreY;
    tsFace face{};
    face.textureOffset = {1.0f, 2.0f};
    tsVector3 vertices[3];
    tsVector2 uv[3];
    tsPolygon polygon{};
    polygon.vertices = vertices;
    polygon.texVertices = uv;
    auto horizon = [&]
    {
        vertices[0] = {cx, cy, 3.0f};
        vertices[1] = {cx + 10.0f, cy, 3.0f};
        vertices[2] = {cx, cy + 10.0f, 3.0f};
        vornSky_HorizonUV(&polygon, &face, 3);
    };
    const float k = 200.0f / camera.focalLength;

    // The offsets follow the angles the camera placement extracted from its matrix.
    aim(0.0f, 10.0f, 0.0f);
    horizon();
    const float u10 = uv[0].x;
    EXPECT_FLOAT_EQ(-held->angles.y * 2.0f + 5.0f + 1.0f, u10);
    EXPECT_NEAR(-10.0f * 2.0f + 5.0f + 1.0f, u10, 0.1f);
    EXPECT_FLOAT_EQ(-held->angles.x * 2.0f + 7.0f + 2.0f, uv[0].y);
    EXPECT_NEAR(u10 + 10.0f * k, uv[1].x, 0.01f);
    EXPECT_EQ(VORNCAMERA_FAR, vertices[0].z) << "the sky lies behind everything";
    EXPECT_EQ(TS_LIGHTING_FULL, polygon.lightingMode);
    EXPECT_EQ(TS_TEXTURE_AFFINE, polygon.textureMode);
    aim(0.0f, 20.0f, 0.0f);
    horizon();
    EXPECT_NEAR(u10 - 20.0f, uv[0].x, 0.1f) << "ten degrees of yaw slide it by 720 / 36 texels";
    aim(-5.0f, 20.0f, 0.0f);
    horizon();
    EXPECT_NEAR(9.0f + 10.0f, uv[0].y, 0.5f);
    // A roll of 90 degrees turns a step to the right into a step down the texture.
    aim(0.0f, 0.0f, 90.0f);
    horizon();
    EXPECT_NEAR(uv[0].x, uv[1].x, 1e-3f);
    EXPECT_NEAR(uv[0].y + 10.0f * k, uv[1].y, 1e-3f);

    // The ceiling plane at z = 15 seen from z = 1: straight up 45 degrees ahead meets it 14 units on.
    aim(0.0f, 0.0f, 0.0f);
    const tsVector3 up45[3] = {{0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -1.0f}};
    vornSky_CeilingUV(&polygon, up45, &face, 3);
    EXPECT_NEAR(2.0f * 16.0f + 1.0f, uv[0].x, 1e-3f);
    EXPECT_NEAR((2.0f + 14.0f) * 16.0f + 2.0f, uv[0].y, 1e-2f);
    EXPECT_NEAR(14.0f, vertices[0].z, 1e-4f);
    // Level and downward rays miss it: their coordinates are taken 1000 units on.
    EXPECT_NEAR((2.0f + 1000.0f) * 16.0f + 2.0f, uv[1].y, 0.5f);
    EXPECT_NEAR(1000.0f, vertices[1].z, 1e-2f);
    EXPECT_NEAR(1000.0f * std::sqrt(0.5f), vertices[2].z, 1e-2f);
    // A ray that rises too shallowly to meet the plane within 1000 units (here at about 1400) is cut
    // at 1000 as well.
    const tsVector3 shallow[1] = {{0.0f, 100.0f, 1.0f}};
    vornSky_CeilingUV(&polygon, shallow, &face, 1);
    const float along = 100.0f / std::sqrt(10001.0f);
    EXPECT_NEAR(1000.0f * along, vertices[0].z, 1e-2f);
    EXPECT_NEAR((2.0f + 1000.0f * along) * 16.0f + 2.0f, uv[0].y, 0.5f);
}

// Drawn in a frame, sky surfaces get textured full-lit polygons that reach the span buffer.
TEST_F(vornCameraTest, SkySurfacesAreDrawnInTheSurfacePass)
{
    Box({"--rooms", "1", "--sky", "ceiling"}, &canvas);
    canvas.Clear(0);
    Shot({2.0f, 2.0f, 1.5f}, 0.0f, 60.0f);
    EXPECT_EQ(0, canvas.Count(0));
}
