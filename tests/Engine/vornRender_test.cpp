#include "renderKit.h"

#include "vornRender.h"
#include "vornTime.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsClip.h"
#include "tsLight.h"
#include "tsSpanBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
constexpr int W = 160;
constexpr int H = 100;
constexpr uint8_t UNWRITTEN = 0; // the checker paints 40 and 200, lit full

// Rooms are 4 x 4 x 3 along +x; yaw -90 looks along +x.
const tsVector3 ROOM0{1.0f, 2.0f, 1.5f};

std::set<uint32_t> VisibleIndices()
{
    std::set<uint32_t> out;
    for (int i = 0; i < vornRender_GetVisibleCount(); ++i)
        out.insert(vornRender_GetVisible(i)->index);
    return out;
}

// One frame from the point through the held camera with its eye sector given, kept through the
// camera's update (which would find the sector itself). False when the camera cannot be made current.
bool ShotFromSector(const tsVector3& at, float yaw, vornSector* eyeSector)
{
    vornCameraRec* held = vornCamera_GetSlot(2);
    const tsVector3 angles{0.0f, yaw, 0.0f};
    tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
    held->eyeSector = eyeSector;
    if (vornCamera_SetCurrent(held) != 1) return false;
    vornRender_NextVisFrame();
    vornCamera_Update(held);
    held->eyeSector = eyeSector;
    vornCamera_ApplyCurrent();
    return true;
}

// Records the sector sort keys of every polygon each flush hands to a drawing path, in order, while it
// draws them as before.
struct FlushLog
{
    struct Flush
    {
        int32_t spanMode, depthMode, sortMode;
        std::vector<uint32_t> keys;
        std::vector<uint32_t> faceFlags;
    };
    static inline std::vector<Flush> flushes;
    static inline const tsCachePaths* real;

    static void Note()
    {
        Flush f{tsRender_GetSpanBufferMode(), tsRender_GetDepthMode(), tsRender_GetSortMode(), {}, {}};
        for (uint32_t i = 0; i < tsCache_polygonCount; ++i)
        {
            f.keys.push_back(tsCache_polygons[i].sortKey);
            f.faceFlags.push_back(tsCache_polygons[i].faceFlags);
        }
        flushes.push_back(f);
    }
    static void SpanFlush()
    {
        Note();
        real->spanBufferFlush();
    }
};
} // namespace

class vornRenderTest : public RenderTest
{
};

// Along a row of rooms every room is reached through the chain of openings; a closed door stops the
// walk there, and a view at the back wall reaches only its own room.
TEST_F(vornRenderTest, TheWalkReachesEveryRoomThroughTheOpeningsAndNoneBehindAClosedDoor)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "6", "--closed", "2"}, &canvas);
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ((std::set<uint32_t>{0, 1, 2}), VisibleIndices());
    for (uint32_t s = 3; s < 6; ++s)
        EXPECT_NE(vornRender_visFrame, world->sectors[s].visStamp) << "sector " << s << " was walked";
    EXPECT_EQ(3u, vornRender_GetStats()->sectorsDrawn);

    // From room 3 the closed door is behind; ahead are 3, 4 and 5.
    Shot({13.0f, 2.0f, 1.5f}, -90.0f, 0.0f);
    EXPECT_EQ((std::set<uint32_t>{3, 4, 5}), VisibleIndices());

    // Facing the back wall of room 0 nothing else is in view.
    Shot(ROOM0, 90.0f, 0.0f);
    EXPECT_EQ((std::set<uint32_t>{0}), VisibleIndices());
}

TEST_F(vornRenderTest, EveryRoomOfAnOpenRowIsListedOnceInWalkOrderWithANarrowedFrustum)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "6"}, &canvas);
    Shot(ROOM0, -90.0f, 0.0f);
    ASSERT_EQ(6, vornRender_GetVisibleCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<uint32_t>(i), vornRender_GetVisible(i)->index);
    EXPECT_EQ(6, vornRender_GetThingSectorCount());

    // Each farther room draws through a smaller window of the screen.
    const tsClipFrustum* full = vornCamera_current->renderCamera.frustum;
    EXPECT_EQ(full->left, vornRender_GetSectorFrustum(&world->sectors[0])->left);
    float previous = full->right;
    for (int i = 1; i < 6; ++i)
    {
        const tsClipFrustum* f = vornRender_GetSectorFrustum(&world->sectors[i]);
        EXPECT_LT(f->right, previous) << "room " << i;
        EXPECT_GT(f->right, -f->left * 0.5f) << "the window stays about the view axis";
        previous = f->right;
    }
    // The first time a sector is reached it is marked seen.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(world->sectors[i].flags & VORNSECTOR_SEEN);
}

// The adjoin walk only passes a portal the eye is in front of; one exactly in the portal's plane
// passes only from its own sector, and a portal that the near plane cuts is passed even when it is not
// see-through and does not narrow the view.
TEST_F(vornRenderTest, APortalCutByTheNearPlaneIsPassedUnnarrowedEvenWhenItDoesNotRender)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "3", "--closed", "0"}, &canvas);
    // Standing in the closed door's plane, inside room 0's half.
    Shot({4.0f - 0.005f, 2.0f, 1.5f}, -90.0f, 0.0f);
    EXPECT_EQ((std::set<uint32_t>{0, 1, 2}), VisibleIndices());
    EXPECT_EQ(vornCamera_current->renderCamera.frustum->left,
              vornRender_GetSectorFrustum(&world->sectors[1])->left);
    // A step back and the closed door hides rooms 1 and 2.
    Shot({3.0f, 2.0f, 1.5f}, -90.0f, 0.0f);
    EXPECT_EQ((std::set<uint32_t>{0}), VisibleIndices());
}

// An eye exactly in a portal's plane, looking slantwise through it, passes that portal from its own
// sector.
TEST_F(vornRenderTest, AnEyeInAPortalsPlanePassesItFromItsOwnSector)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "3"}, &canvas);
    struct Case
    {
        uint32_t room, other;
        float yaw;
    };
    for (const Case& c : {Case{0, 1, -60.0f}})
    {
        ASSERT_TRUE(ShotFromSector({4.0f, 2.0f, 1.5f}, c.yaw, &world->sectors[c.room]));
        const std::set<uint32_t> visible = VisibleIndices();
        EXPECT_EQ(1u, visible.count(c.room)) << "from room " << c.room;
        EXPECT_EQ(1u, visible.count(c.other)) << "from room " << c.room;
    }
}

// A portal whose plane holds the eye is passed only from the eye's own sector: walked into from any
// other sector, it leads nowhere. The walk is entered at room 0 with the eye in the plane of its door
// to room 1, the eye's sector set to each room in turn.
TEST_F(vornRenderTest, APortalAtDistanceZeroIsPassedOnlyFromTheEyeSector)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "3"}, &canvas);
    struct Case
    {
        uint32_t eyeRoom;
        bool reachesRoom1;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}})
    {
        ASSERT_TRUE(ShotFromSector({4.0f, 2.0f, 1.5f}, -60.0f, &world->sectors[c.eyeRoom]));
        vornRender_NextVisFrame();
        vornRender_VisitSector(&world->sectors[0], vornCamera_current->renderCamera.frustum, 0.0f);
        EXPECT_EQ(vornRender_visFrame, world->sectors[0].visStamp) << "eye in room " << c.eyeRoom;
        EXPECT_EQ(c.reachesRoom1, world->sectors[1].visStamp == vornRender_visFrame) << "eye in room " << c.eyeRoom;
    }
}

// The near-sector step lists the rooms just behind the visible ones for their things and lights.
TEST_F(vornRenderTest, NearSectorsBehindTheViewJoinTheThingListButNotTheVisibleOne)
{
    renderKit::Canvas canvas(W, H, true);
    Box({"--rooms", "3"}, &canvas);
    // In room 1 looking at the back wall at +y: room 0 and room 2 lie beside, out of view, at distance 0.
    // (From the middle of the room the openings' far edges lie on the sides of the view, and the left
    // one's opening fills the first column, which the filled polygons cover: a step back keeps both out.)
    Shot({6.0f, 2.5f, 1.5f}, 0.0f, 0.0f);
    EXPECT_EQ((std::set<uint32_t>{1}), VisibleIndices());
    std::set<uint32_t> things;
    for (int i = 0; i < vornRender_GetThingSectorCount(); ++i)
        things.insert(vornRender_GetThingSector(i)->index);
    EXPECT_EQ((std::set<uint32_t>{0, 1, 2}), things);
}

// In a closed room every pixel of the frame is written, from any place and direction, by every
// rasteriser.
TEST_F(vornRenderTest, NoPixelOfAClosedRoomIsLeftUnwritten)
{
    struct View
    {
        tsVector3 at;
        float yaw, pitch, roll;
    };
    const View views[] = {{ROOM0, -90, 0, 0},  {ROOM0, -45, 30, 0},  {{2, 2, 1.5f}, 10, -60, 0},
                          {{3.5f, 0.5f, 0.3f}, 135, 20, 15}, {{2, 2, 2.9f}, -120, 80, 0}, {{2, 2, 1.5f}, 0, 0, 45}};
    for (const char* mode : {"span", "depth", "flat"})
    {
        const bool span = std::string(mode) == "span";
        renderKit::Canvas canvas(W, H, std::string(mode) != "flat");
        vornWorld_Delete(vornWorld_current);
        Box({"--rooms", "1"}, &canvas);
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | (span ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
        for (const View& v : views)
        {
            canvas.Clear(UNWRITTEN);
            Shot(v.at, v.yaw, v.pitch, v.roll);
            EXPECT_EQ(0, canvas.Count(UNWRITTEN)) << mode << " from " << v.at.x << " " << v.at.y << " " << v.at.z
                                                  << " yaw " << v.yaw << " pitch " << v.pitch;
        }
    }
}

// Every pixel of the frame is written when the view looks through an opening that reaches the top or
// left edge of the picture: the filled polygons cover the first row and column there (the clip takes
// the top and left planes a pixel further out), and so must the window the room beyond is drawn
// through. Each view is drawn twice over frames filled with different values; a pixel that differs
// between the two is one no polygon wrote: it would show whatever the frame before left there.
TEST_F(vornRenderTest, AnOpeningAtTheTopOrLeftOfTheViewLeavesNoPixelUnwritten)
{
    struct View
    {
        tsVector3 at;
        float yaw, pitch, roll;
    };
    const View views[] = {{{0.5f, 0.5f, 0.5f}, -142, 0, 0},   {{0.5f, 0.5f, 0.5f}, -30, -40, 0},
                          {{0.5f, 1.0f, 0.5f}, -118, 0, 20},  {{0.5f, 3.5f, 0.5f}, -142, -20, 0},
                          {{1.0f, 1.0f, 0.5f}, -134, -40, 20}, {{1.0f, 2.0f, 0.5f}, -54, -20, 20},
                          {{6.0f, 2.0f, 1.5f}, 0, 0, 0},
                          // Looking down or up through an opening whose edge runs out of the top or left
                          // of the picture: the near room's wall and the far room's wall meet along it, and
                          // a cut that bends their edges apart leaves a pixel a row between them.
                          {{3.0f, 3.5f, 0.5f}, -148, -20, 0},  {{6.0f, 2.0f, 1.5f}, -108, -20, 0},
                          {{6.0f, 2.0f, 0.5f}, -180, 20, 0}};
    for (const char* mode : {"span", "depth", "flat"})
    {
        const bool span = std::string(mode) == "span";
        renderKit::Canvas canvas(W, H, std::string(mode) != "flat");
        vornWorld_Delete(vornWorld_current);
        Box({"--rooms", "3"}, &canvas);
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | (span ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
        for (const View& v : views)
        {
            canvas.Clear(1);
            Shot(v.at, v.yaw, v.pitch, v.roll);
            const std::vector<uint8_t> first = canvas.colour;
            canvas.Clear(254);
            Shot(v.at, v.yaw, v.pitch, v.roll);
            int unwritten = 0;
            for (size_t i = 0; i < first.size(); ++i)
                unwritten += first[i] != canvas.colour[i];
            EXPECT_EQ(0, unwritten) << mode << " from " << v.at.x << " " << v.at.y << " " << v.at.z << " yaw "
                                    << v.yaw << " pitch " << v.pitch << " roll " << v.roll;
        }
    }
}

// The display page and the tools offer only picture sizes that every rasteriser draws: each of them
// fills the whole frame of a closed room at the classic sizes and at the largest, 2047 x 1024. One
// pixel wider or one row taller and the span buffer's tables and row lists no longer reach: it would
// draw a black frame, so such sizes are not offered.
TEST_F(vornRenderTest, EverySizeOfferedIsDrawnWholeByEveryRasteriserAndNoneBeyond)
{
    struct Size
    {
        int w, h;
        bool offered;
    };
    const Size sizes[] = {{320, 200, true},   {640, 480, true},   {800, 600, true},    {1024, 768, true},
                          {1280, 1024, true}, {2047, 1024, true}, {2048, 480, false},  {640, 1025, false},
                          {1920, 1080, false}};
    for (const Size& size : sizes)
    {
        EXPECT_EQ(size.offered, tsSpanBuffer_SizeFits(size.w, size.h)) << size.w << " x " << size.h;
        for (const char* mode : {"span", "depth", "flat"})
        {
            const bool span = std::string(mode) == "span";
            if (!size.offered && !span) continue;
            renderKit::Canvas canvas(size.w, size.h, std::string(mode) != "flat");
            vornWorld_Delete(vornWorld_current);
            Box({"--rooms", "1"}, &canvas);
            vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | (span ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
            canvas.Clear(UNWRITTEN);
            Shot(ROOM0, -45, 10);
            const int unwritten = canvas.Count(UNWRITTEN);
            if (size.offered)
                EXPECT_EQ(0, unwritten) << mode << " " << size.w << " x " << size.h;
            else
                EXPECT_EQ(size.w * size.h, unwritten) << mode << " " << size.w << " x " << size.h;
        }
    }
}

// The nearest wall is the one drawn on every pixel: the depth the frame stores agrees with the distance
// a ray through the pixel's centre travels to the first wall, here the closed door at x = 8 or a wall
// of the two rooms before it, whatever the walls of the rooms behind the door would give.
TEST_F(vornRenderTest, TheNearestSurfaceIsTheOneDrawnOnEveryPixel)
{
    for (const uint32_t flags : {VORN_RENDER_VERTEX_LIGHTS, VORN_RENDER_VERTEX_LIGHTS | VORN_RENDER_NO_SPAN_BUFFER})
    {
    renderKit::Canvas canvas(W, H, true);
    vornWorld_Delete(vornWorld_current);
    Box({"--rooms", "4", "--closed", "1"}, &canvas);
    vornRender_SetFlags(flags);
    canvas.Clear(UNWRITTEN);
    Shot({1.0f, 1.0f, 1.2f}, -70.0f, -10.0f);
    const tsCamera& camera = vornCamera_current->renderCamera;
    const tsMatrix34& eye = tsCamera_eyeMatrix;
    int checked = 0;
    for (int y = 2; y < H; y += 7)
        for (int x = 2; x < W; x += 7)
        {
            // The pixel's ray in camera space, then in the world.
            const float cx = (static_cast<float>(x) + 0.5f - camera.canvas->centreX) / camera.focalLength;
            const float cz = -(static_cast<float>(y) + 0.5f - camera.canvas->centreY) / camera.focalLength;
            tsVector3 dir{eye.right.x * cx + eye.forward.x + eye.up.x * cz, eye.right.y * cx + eye.forward.y + eye.up.y * cz,
                          eye.right.z * cx + eye.forward.z + eye.up.z * cz};
            // The row's walls are the box [0, 16] x [0, 4] x [0, 3]: the first one the ray leaves through.
            float t = 1e30f;
            const float lo[3] = {0, 0, 0}, hi[3] = {8, 4, 3}, p[3] = {eye.pos.x, eye.pos.y, eye.pos.z},
                        d[3] = {dir.x, dir.y, dir.z};
            for (int a = 0; a < 3; ++a)
            {
                if (d[a] > 0) t = std::min(t, (hi[a] - p[a]) / d[a]);
                if (d[a] < 0) t = std::min(t, (lo[a] - p[a]) / d[a]);
            }
            // Camera depth of that point is t (the ray's forward component is 1).
            const float expected = 65536.0f / t / 64.0f;
            const float stored = canvas.Depth()[y * W + x];
            EXPECT_NEAR(expected, stored, std::max(2.0f, expected * 0.06f)) << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 200);
    }
}

// The translucent window is held back from the surface pass and drawn last, far to near, after the
// span buffer drew the rooms behind it.
TEST_F(vornRenderTest, TranslucentAdjoinsDrawAfterTheSectorsBehindThem)
{
    renderKit::Canvas canvas(W, H, true);
    Box({"--rooms", "5", "--window", "1"}, &canvas);
    FlushLog::flushes.clear();
    FlushLog::real = tsCache_SetPaths(nullptr);
    static tsCachePaths recording;
    recording = *FlushLog::real;
    recording.spanBufferFlush = FlushLog::SpanFlush;
    tsCache_SetPaths(&recording);
    struct Restore
    {
        ~Restore() { tsCache_SetPaths(nullptr); }
    } restore;
    Shot(ROOM0, -90.0f, 0.0f);

    ASSERT_EQ(1, vornRender_GetTranslucentCount());
    EXPECT_EQ(1u, vornRender_GetTranslucent(0)->sector->index);
    EXPECT_EQ(5, vornRender_GetVisibleCount()) << "the walk looks through the window";
    ASSERT_EQ(1u, FlushLog::flushes.size()) << "the span buffer draws the surface pass only";
    const FlushLog::Flush& surfaces = FlushLog::flushes[0];
    std::set<uint32_t> behind;
    for (size_t i = 0; i < surfaces.keys.size(); ++i)
    {
        behind.insert(surfaces.keys[i]);
        EXPECT_FALSE(surfaces.faceFlags[i] & TSFACE_TRANSLUCENT);
    }
    EXPECT_TRUE(behind.count(2) && behind.count(3) && behind.count(4));
    // The window's pixels blend over what the span buffer drew behind it.
    EXPECT_EQ(TS_SORT_FAR_TO_NEAR, tsRender_GetSortMode());
    EXPECT_EQ(0, canvas.Count(UNWRITTEN));
}

TEST_F(vornRenderTest, AGeometryModeOfNoneDrawsNoWorld)
{
    renderKit::Canvas canvas(W, H, true);
    Box({"--rooms", "2"}, &canvas);
    vornRender_SetGeometryMode(TS_GEOMETRY_NONE);
    canvas.Clear(UNWRITTEN);
    const uint32_t before = tsRender_GetPolygonsDrawn();
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ(before, tsRender_GetPolygonsDrawn());
    EXPECT_EQ(W * H, canvas.Count(UNWRITTEN));
    EXPECT_EQ(0, vornRender_GetVisibleCount());
}

TEST_F(vornRenderTest, TheInfraredViewCapsLightingAtDiffuseAndClampsItsIntensities)
{
    renderKit::Canvas canvas(W, H, true);
    Box({"--rooms", "2"}, &canvas);
    vornRender_EnableIRMode(1.5f, -0.5f);
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ(TS_LIGHTING_DIFFUSE, tsRender_GetMaxLightingMode());
    EXPECT_EQ(1, vornRender_IsIRMode());
    vornRender_DisableIRMode();
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ(TS_LIGHTING_GOURAUD, tsRender_GetMaxLightingMode());
    // A new level turns it off.
    vornRender_EnableIRMode(0.5f, 0.5f);
    vornRender_Open();
    EXPECT_EQ(0, vornRender_IsIRMode());
}

// Under water the view wobbles; leaving the water restores the camera's own fov and aspect once.
TEST_F(vornRenderTest, LeavingWaterRestoresTheCameraFovAndAspect)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "2"}, &canvas);
    world->sectors[0].flags |= VORNSECTOR_UNDERWATER;
    const float fov = vornCamera_GetSlot(2)->fov;
    vornTime_gameTimeSeconds = 0.3f;
    Shot(ROOM0, -90.0f, 0.0f);
    const tsCamera& render = vornCamera_GetSlot(2)->renderCamera;
    EXPECT_NE(fov, render.fov);
    EXPECT_NE(1.0f, render.aspect);
    world->sectors[0].flags &= ~VORNSECTOR_UNDERWATER;
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ(fov, render.fov);
    EXPECT_EQ(1.0f, render.aspect);
    // Once restored, a change of the render camera is left alone.
    tsCamera_SetFov(&vornCamera_GetSlot(2)->renderCamera, 70.0f);
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ(70.0f, render.fov);
    vornTime_gameTimeSeconds = 0.0f;
}

// Lights of things in the reached sectors: at most 32, an actor's light-offset light before its glow.
TEST_F(vornRenderTest, LightsAreGatheredUpTo32AndAnActorNeverPassesTheLimit)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "1"}, &canvas);
    std::vector<vornThing> things(32);
    vornThing* head = nullptr;
    for (int i = 31; i >= 0; --i)
    {
        vornThing& t = things[i];
        t = vornThing{};
        t.flags = VORNTHING_EMITS_LIGHT;
        t.light = 0.5f;
        vornThing_SetPosition(&t, {1.0f + 0.05f * i, 2.0f, 1.0f});
        tsMatrix_Identity34(&t.orientation);
        t.nextInSector = head;
        head = &t;
    }
    // The first thing is an actor with a light offset and a glow: with 30 plain lights after it only
    // its offset light fits beside its own.
    things[0].type = VORNTHING_ACTOR;
    things[0].actor.typeFlags = 0x4;
    things[0].actor.lightIntensity = 0.7f;
    things[0].actor.lightOffset = {0.0f, 0.1f, 0.0f};
    things[0].actor.light2Intensity = 0.9f;
    things[0].actor.light2Offset = {3.0f, 3.0f, 1.0f};
    things[1].flags |= VORNTHING_NOT_DRAWN; // skipped: not drawn
    world->sectors[0].firstThing = head;
    Shot(ROOM0, -90.0f, 0.0f);
    EXPECT_EQ(32, vornRender_GetLightCount());
    const tsCamera& camera = vornCamera_current->renderCamera;
    EXPECT_EQ(32, camera.lightCount);
    EXPECT_FLOAT_EQ(0.7f, camera.lights[1]->intensity);
    EXPECT_FLOAT_EQ(2.1f, camera.lightPositions[1].y);
    EXPECT_FLOAT_EQ(0.9f, camera.lights[2]->intensity) << "the glow fits while the count is below 32";
    world->sectors[0].firstThing = nullptr;
}

// The translucent pass draws a smoothly shaded surface with cheaper lighting only when all its corners
// are exactly equally lit; the surface pass's tolerance of 1/64 does not apply there. The polygons are
// read as the hardware path would receive them.
TEST_F(vornRenderTest, TheTranslucentPassReducesSmoothShadingOnlyForExactlyEqualLight)
{
    renderKit::Canvas canvas(W, H, true);
    Box({"--rooms", "5", "--window", "1"}, &canvas);
    Shot(ROOM0, -90.0f, 0.0f);
    ASSERT_EQ(1, vornRender_GetTranslucentCount());
    vornSurface* window = vornRender_GetTranslucent(0);
    ASSERT_NE(nullptr, window->intensities);
    ASSERT_EQ(TS_LIGHTING_GOURAUD, window->face.lightingMode);
    window->sector->ambientLight = 0.25f;
    window->sector->extraLight = 0.0f;

    static std::vector<int32_t> translucentLighting;
    static tsCachePaths recording{};
    recording.drawHardware = []
    {
        for (uint32_t i = 0; i < tsCache_polygonCount; ++i)
            if (tsCache_polygons[i].faceFlags & TSFACE_TRANSLUCENT)
                translucentLighting.push_back(tsCache_polygons[i].lightingMode);
        return 1;
    };
    tsCache_SetPaths(&recording);
    tsRender_Close();
    tsRender_Open(1);
    struct Restore
    {
        ~Restore()
        {
            tsCache_SetPaths(nullptr);
            tsRender_Close();
            tsRender_Open(0);
        }
    } restore;
    struct Case
    {
        float step; // between one corner's light and the next
        int32_t lighting;
    };
    for (const Case& c : {Case{0.0f, TS_LIGHTING_DIFFUSE}, Case{1.0f / 128.0f, TS_LIGHTING_GOURAUD},
                          Case{0.25f, TS_LIGHTING_GOURAUD}})
    {
        for (int32_t k = 0; k < window->face.vertexCount; ++k)
            window->intensities[k] = 0.5f + c.step * static_cast<float>(k % 2);
        translucentLighting.clear();
        Shot(ROOM0, -90.0f, 0.0f);
        ASSERT_FALSE(translucentLighting.empty()) << c.step;
        for (int32_t lighting : translucentLighting)
            EXPECT_EQ(c.lighting, lighting) << c.step;
    }
}

// The near-sector step gathers the things of a sector only while the way to it is shorter than 0.8:
// room 3 lies one opening past room 2, which is beside the view.
TEST_F(vornRenderTest, NearSectorsGiveTheirThingsOnlyWithinTheThingDistance)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "4"}, &canvas);
    vornAdjoin* onward = nullptr;
    for (vornAdjoin* a = world->sectors[2].firstAdjoin; a; a = a->next)
        if (a->sector == &world->sectors[3]) onward = a;
    ASSERT_NE(nullptr, onward);
    for (vornAdjoin* a = world->sectors[2].firstAdjoin; a; a = a->next)
        a->distance = 0.0f;
    for (vornAdjoin* a = world->sectors[1].firstAdjoin; a; a = a->next)
        a->distance = 0.0f;
    if (onward->mirror) onward->mirror->distance = 0.0f;
    for (const auto& [distance, listed] : {std::pair{0.75f, true}, std::pair{0.8f, false}, std::pair{1.5f, false}})
    {
        onward->distance = distance;
        Shot({6.0f, 2.5f, 1.5f}, 0.0f, 0.0f);
        ASSERT_EQ((std::set<uint32_t>{1}), VisibleIndices());
        std::set<uint32_t> things;
        for (int i = 0; i < vornRender_GetThingSectorCount(); ++i)
            things.insert(vornRender_GetThingSector(i)->index);
        EXPECT_EQ(listed, things.count(3) == 1) << distance;
        EXPECT_EQ(1u, things.count(2)) << distance;
    }
}

// Vertex lights use the light's second range and divisor, the pair for formulas without normals: a
// corner inside that range gets intensity - distance x 0.8, one beyond it nothing, though it lies
// within the first range.
TEST_F(vornRenderTest, VertexLightsUseTheSecondRangeAndDivisor)
{
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Box({"--rooms", "1", "--size", "2", "2", "2"}, &canvas);
    vornThing lamp{};
    lamp.flags = VORNTHING_EMITS_LIGHT;
    lamp.light = 1.0f;
    vornThing_SetPosition(&lamp, {0.5f, 0.5f, 0.5f});
    tsMatrix_Identity34(&lamp.orientation);
    world->sectors[0].firstThing = &lamp;
    vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS);
    Shot({1.0f, 1.5f, 1.0f}, -90.0f, 0.0f);
    const tsCamera& camera = vornCamera_current->renderCamera;
    ASSERT_EQ(1, camera.lightCount);
    const tsLight* light = camera.lights[0];
    ASSERT_LT(light->flatRange, light->range);
    int inside = 0, between = 0;
    const vornSector& room = world->sectors[0];
    for (uint32_t k = 0; k < room.vertexCount; ++k)
    {
        const int32_t v = room.vertexIndices[k];
        const tsVector3 d{world->vertices[v].x - camera.lightPositions[0].x, world->vertices[v].y - camera.lightPositions[0].y,
                          world->vertices[v].z - camera.lightPositions[0].z};
        const float dist = tsVector_Length3(&d);
        const float want = dist < light->flatRange ? light->intensity - dist * VORNCAMERA_ATTENUATION_FLAT : 0.0f;
        EXPECT_FLOAT_EQ(want, world->vertexWork2[v]) << "vertex " << v << " at " << dist;
        inside += dist < light->flatRange;
        between += dist >= light->flatRange && dist < light->range;
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(between, 0);
    vornRender_SetFlags(0);
    world->sectors[0].firstThing = nullptr;
}

// The surface pass's light fix-up, a table of polygons and what they become.
TEST(vornRenderFixLightTest, EvenlyLitAndFullyLitPolygonsDrawWithCheaperLighting)
{
    struct Case
    {
        float floor;
        int32_t lighting;
        float faceLight;
        std::vector<float> intensities;
        int defaultColormap;
        float tolerance;
        int32_t wantLighting;
        float wantFaceLight;
    };
    const Case cases[] = {
        {1.0f, TS_LIGHTING_GOURAUD, 0.0f, {0.2f, 0.5f, 0.9f}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_FULL, 0.0f},
        {1.0f, TS_LIGHTING_GOURAUD, 0.0f, {0.2f, 0.5f, 0.9f}, 0, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_DIFFUSE, 1.0f},
        {0.99f, TS_LIGHTING_DIFFUSE, 1.0f, {}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_FULL, 1.0f},
        {0.5f, TS_LIGHTING_DIFFUSE, 1.0f, {}, 0, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_DIFFUSE, 1.0f},
        {0.5f, TS_LIGHTING_DIFFUSE, 0.0f, {}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_NONE, 0.0f},
        {0.5f, TS_LIGHTING_DIFFUSE, 0.3f, {}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_DIFFUSE, 0.3f},
        {0.0f, TS_LIGHTING_GOURAUD, 0.0f, {1.0f, 1.0f, 1.0f}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_FULL, 0.0f},
        {0.0f, TS_LIGHTING_GOURAUD, 0.0f, {1.0f, 1.0f, 1.0f}, 0, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_DIFFUSE, 1.0f},
        {0.0f, TS_LIGHTING_GOURAUD, 0.5f, {0.0f, 0.01f, 0.015625f}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_NONE, 0.0f},
        {0.0f, TS_LIGHTING_GOURAUD, 0.0f, {0.4f, 0.41f, 0.39f, 0.4f}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_DIFFUSE, 0.4f},
        {0.0f, TS_LIGHTING_GOURAUD, 0.0f, {0.4f, 0.42f, 0.4f}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_GOURAUD, 0.0f},
        // The translucent pass wants them exactly equal.
        {0.0f, TS_LIGHTING_GOURAUD, 0.0f, {0.4f, 0.41f, 0.4f}, 1, 0.0f, TS_LIGHTING_GOURAUD, 0.0f},
        {0.0f, TS_LIGHTING_GOURAUD, 0.0f, {0.4f, 0.4f, 0.4f}, 1, 0.0f, TS_LIGHTING_DIFFUSE, 0.4f},
        // Full lighting stays as it is.
        {0.2f, TS_LIGHTING_FULL, 0.0f, {}, 1, VORNRENDER_EVEN_LIGHT, TS_LIGHTING_FULL, 0.0f},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        tsPolygon polygon{};
        std::vector<float> intensities = c.intensities;
        polygon.ambient = c.floor;
        polygon.lightingMode = c.lighting;
        polygon.faceLight = c.faceLight;
        polygon.intensities = intensities.empty() ? nullptr : intensities.data();
        vornRender_FixLight(&polygon, static_cast<int>(intensities.size()), c.defaultColormap, c.tolerance);
        EXPECT_EQ(c.wantLighting, polygon.lightingMode) << "row " << row;
        EXPECT_FLOAT_EQ(c.wantFaceLight, polygon.faceLight) << "row " << row;
        ++row;
    }
}

TEST(vornRenderSplitTest, AFaceSplitsIntoAStripOfTriangles)
{
    const std::vector<std::vector<int>> five = {{0, 1, 4}, {1, 2, 4}, {4, 2, 3}};
    const std::vector<std::vector<int>> six = {{0, 1, 5}, {1, 2, 5}, {5, 2, 4}, {2, 3, 4}};
    for (const auto& [n, want] : {std::pair{5, five}, std::pair{6, six}})
        for (int k = 0; k < n - 2; ++k)
        {
            int corners[3];
            vornRender_SplitCorners(n, k, corners);
            EXPECT_EQ(want[k], (std::vector<int>{corners[0], corners[1], corners[2]})) << n << " vertices, k " << k;
        }
}

// With splitting on, a lit quad wall is drawn as two triangles, and the picture covers the same pixels.
TEST_F(vornRenderTest, SplitSurfacesCoverTheSamePixels)
{
    renderKit::Canvas canvas(W, H, true);
    Box({"--rooms", "1"}, &canvas);
    canvas.Clear(UNWRITTEN);
    const uint32_t before = tsRender_GetPolygonsDrawn();
    Shot({2.0f, 2.0f, 1.5f}, -30.0f, 10.0f);
    const uint32_t whole = tsRender_GetPolygonsDrawn() - before;
    vornRender_SetFlags(VORN_RENDER_SPLIT_SURFACES);
    canvas.Clear(UNWRITTEN);
    const uint32_t before2 = tsRender_GetPolygonsDrawn();
    Shot({2.0f, 2.0f, 1.5f}, -30.0f, 10.0f);
    EXPECT_GT(tsRender_GetPolygonsDrawn() - before2, whole);
    EXPECT_EQ(0, canvas.Count(UNWRITTEN));
}

// A fixed view of a generated level through each rasteriser against its golden picture, and the three
// pictures against each other: the same pixels covered, the texels chosen alike but for the few that
// the span buffer's per-span perspective and the per-polygon fillers round differently.
// (The goldens were renewed when the window a room beyond an opening is drawn through came to take in
// the first row and column that the filled polygons cover: four pixels, the top one in every mode, that
// no polygon wrote before are drawn now; no other pixel changed. The flat and depth goldens were
// renewed again when polygons reaching half a pixel above or left of the picture came to be cut along
// its border instead of having those vertices pulled onto it: about 250 pixels of the polygons along
// the top row, whose edges and texture steps were bent by the pull, change owner or texel.)
TEST_F(vornRenderTest, AFixedViewMatchesItsGoldenPictureInEveryModeAndTheModesAgree)
{
    std::vector<uint8_t> pictures[3];
    const char* modes[3] = {"span", "depth", "flat"};
    for (int m = 0; m < 3; ++m)
    {
        renderKit::Canvas canvas(W, H, m != 2);
        vornWorld_Delete(vornWorld_current);
        Box({"--rooms", "5", "--window", "2", "--sky", "horizon"}, &canvas);
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | (m == 0 ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
        canvas.Clear(UNWRITTEN);
        Shot({1.0f, 1.0f, 1.5f}, -70.0f, -10.0f);
        pictures[m] = canvas.colour;
        EXPECT_EQ("", renderKit::CompareGolden(std::string("world_row_") + modes[m], canvas.colour, W, H));
    }
    for (int m = 1; m < 3; ++m)
    {
        int coverage = 0, texels = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i)
        {
            if ((pictures[0][i] == UNWRITTEN) != (pictures[m][i] == UNWRITTEN)) ++coverage;
            if (pictures[0][i] != pictures[m][i]) ++texels;
        }
        EXPECT_LE(coverage, 4) << modes[m];
        EXPECT_LT(texels, W * H * 3 / 100) << modes[m];
    }
}
