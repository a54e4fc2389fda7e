#include "vornPhysics.h"

#include "physicsTest.h"

#include "stdConffile.h"
#include "vornSoundClass.h"

#include <algorithm>
#include <cmath>

namespace
{
tsVector3 V(float x, float y, float z)
{
    return {x, y, z};
}
} // namespace

class vornPhysicsTest : public PhysicsTest
{
protected:
    // A body standing on the floor of room 0 at its standing height.
    vornThing* Standing(vornThing templ, float x = 2, float y = 2)
    {
        vornThing* t = Make(templ, {x, y, vornPhysics_GetMoveSize(&templ)}, 0);
        vornThing_AttachToSurface(t, &world->sectors[0].firstSurface[0], 1);
        t->physics.flags |= VORNPHYS_ALIGNED;
        return t;
    }
};

TEST(vornPhysicsDragTest, DragSlowsAndStaticDragStops)
{
    struct Case
    {
        tsVector3 v;
        float drag, threshold, seconds;
        tsVector3 want;
    };
    const Case cases[] = {
        {{2, 0, 0}, 1, 0, 0.1f, {1.8f, 0, 0}},
        {{2, 0, 0}, 20, 0, 0.1f, {0, 0, 0}},      // at most all of it
        {{0.2f, 0, 0}, 1, 0.3f, 0.1f, {0, 0, 0}}, // below the static threshold: dead stop
        {{0.4f, 0, 0}, 1, 0.3f, 0.1f, {0.36f, 0, 0}},
        {{0.2f, 0, 0}, 0, 0.1f, 0.1f, {0.2f, 0, 0}},  // no drag
        {{1, 0.00001f, 0}, 0.5f, 0, 0.1f, {0.95f, 0, 0}}, // tiny components vanish
    };
    for (const Case& c : cases)
    {
        tsVector3 v = c.v;
        vornPhysics_ApplyDrag(&v, c.drag, c.threshold, c.seconds);
        EXPECT_NEAR(c.want.x, v.x, 1e-6f) << c.v.x << " " << c.drag << " " << c.threshold;
        EXPECT_EQ(c.want.y, v.y);
    }
}

TEST_F(vornPhysicsTest, APlayerInFlightRunsFixedStepsAndCarriesTheRest)
{
    Build(levelKit::Row(1));
    vornThing body = Body(VORNTHING_PLAYER);
    body.physics.flags = 0; // no gravity, no thrust
    body.physics.airDrag = 0;
    vornThing* player = Make(body, {2, 2, 1.5f}, 0);
    player->physics.velocity = V(1, 0, 0);
    player->physics.stepRemainder = 0.015f;
    vornPhysics_Tick(player, 0.05f);
    EXPECT_NEAR(0.005f, player->physics.stepRemainder, 1e-6f);
    EXPECT_NEAR(0.06f, player->physics.displacement.x, 1e-6f);
    player->physics.stepRemainder = 0.0f;
    vornPhysics_Tick(player, 0.01f);
    EXPECT_NEAR(0.01f, player->physics.stepRemainder, 1e-7f);
    EXPECT_EQ(0.0f, player->physics.displacement.x);
    // Gravity in steps: the velocity of the last step is what it moves by.
    player->physics.flags = VORNPHYS_GRAVITY;
    player->physics.velocity = V(0, 0, 0);
    player->physics.stepRemainder = 0.0f;
    vornPhysics_Tick(player, 0.041f);
    EXPECT_NEAR(-0.16f, player->physics.velocity.z, 1e-6f);
    EXPECT_NEAR(-(0.08f + 0.16f) * 0.02f, player->physics.displacement.z, 1e-6f);
    EXPECT_NEAR(-0.08f, player->physics.gravityChange.z, 1e-6f);
}

TEST_F(vornPhysicsTest, OnAVerySlipperyFloorATurnTakesATenthOfTheVelocityAlong)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(1);
    rooms[0].floorFlags |= VORNSURFACE_VERY_SLIPPERY;
    Build(rooms);
    vornThing body = Body(VORNTHING_ACTOR);
    body.physics.flags = 0;
    body.physics.surfaceDrag = 1.0f;
    body.physics.staticDrag = 0.0f;
    vornThing* t = Standing(body);
    t->physics.velocity = V(1, 0, 0);
    t->physics.angularVelocity = V(0, 90, 0);
    vornPhysics_Tick(t, 0.5f);
    tsMatrix34 r;
    const tsVector3 angles{0, 45, 0};
    tsMatrix_BuildRotate34(&r, &angles);
    tsVector3 turned;
    const tsVector3 v{1, 0, 0};
    tsMatrix_TransformVector34(&turned, &v, &r);
    // A tenth follows the turn, then the drag acts at the slippery floor's least friction, a quarter.
    const float keep = 1.0f - 1.0f * 0.25f * 0.5f;
    EXPECT_NEAR((0.1f * turned.x + 0.9f) * keep, t->physics.velocity.x, 1e-5f);
    EXPECT_NEAR(0.1f * turned.y * keep, t->physics.velocity.y, 1e-5f);
    EXPECT_NEAR(r.forward.x, t->orientation.forward.x, 1e-5f);
}

TEST_F(vornPhysicsTest, StaticDragStopsARestingBodyButOnlySlowsAPushedOne)
{
    Build(levelKit::Row(1));
    vornThing* t = Standing(Body(VORNTHING_ACTOR));
    t->physics.velocity = V(0.25f, 0, 0);
    vornPhysics_Tick(t, 0.02f);
    EXPECT_EQ(0.0f, t->physics.velocity.x);
    t->physics.velocity = V(0.25f, 0, 0);
    t->physics.thrust = V(0, 0.001f, 0);
    t->physics.flags &= ~VORNPHYS_USES_THRUST;
    vornPhysics_Tick(t, 0.02f);
    EXPECT_NEAR(0.25f * (1.0f - 3.0f * 0.02f), t->physics.velocity.x, 1e-6f);
    EXPECT_NEAR(0.25f * (1.0f - 3.0f * 0.02f) * 0.02f, t->physics.displacement.x, 1e-6f);
}

TEST_F(vornPhysicsTest, SectorThrustAboveTheWeightLiftsAStandingBodyAtOnce)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(1);
    rooms[0].sectorFlags = VORNSECTOR_THRUST;
    rooms[0].thrust = V(0, 0, 9); // weight: gravity 4 x mass 2 = 8
    Build(rooms);
    vornThing* t = Standing(Body(VORNTHING_ACTOR));
    vornPhysics_Tick(t, 0.1f);
    EXPECT_EQ(0u, t->attachFlags);
    // The flight step ran in the same frame: thrust and gravity, after the air drag.
    EXPECT_NEAR(0.9f - 0.4f, t->physics.velocity.z, 1e-5f);
    EXPECT_NEAR(-0.4f, t->physics.gravityChange.z, 1e-6f);
    // Below the weight it pushes along the floor instead.
    world->sectors[0].thrust = V(1, 0, 7);
    vornThing* u = Standing(Body(VORNTHING_ACTOR), 1, 1);
    vornPhysics_Tick(u, 0.1f);
    EXPECT_NE(0u, u->attachFlags);
    EXPECT_NEAR(0.1f, u->physics.velocity.x, 1e-6f);
    EXPECT_EQ(0.0f, u->physics.velocity.z);
}

TEST_F(vornPhysicsTest, WaterDragsFourTimesAsHardAndBuoyancyScalesGravity)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(1);
    rooms[0].sectorFlags = VORNSECTOR_UNDERWATER;
    Build(rooms);
    vornThing* t = Make(Body(VORNTHING_ACTOR), {2, 2, 1.5f}, 0);
    t->physics.velocity = V(2, 0, 0);
    vornPhysics_Tick(t, 0.1f);
    EXPECT_NEAR(2.0f * (1.0f - 4 * 0.5f * 0.1f), t->physics.velocity.x, 1e-5f);
    EXPECT_NEAR(-4.0f * 0.1f * 0.5f, t->physics.velocity.z, 1e-6f);
    EXPECT_NEAR(-0.2f, t->physics.gravityChange.z, 1e-6f);
}

TEST_F(vornPhysicsTest, APlayerJustUnderTheWaterSurfaceFloats)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(2);
    rooms[1] = rooms[0];
    rooms[1].floor0 = rooms[1].floor1 = 3;
    rooms[1].ceiling = 6;
    rooms[0].above = 1;
    rooms[0].sectorFlags = VORNSECTOR_UNDERWATER;
    Build(rooms);
    vornThing* swimmer = Make(Body(VORNTHING_PLAYER), {2, 2, 2.97f}, 0);
    vornPhysics_AttachToFloor(swimmer, 1);
    EXPECT_NE(0u, swimmer->physics.flags & VORNPHYS_AT_WATER_SURFACE);
    EXPECT_NEAR(0.03f, swimmer->waterDistance, 1e-5f);
    vornPhysics_Tick(swimmer, 0.1f);
    EXPECT_EQ(0.0f, swimmer->physics.gravityChange.z);
    // It bobs up toward the surface by at most 0.2 a second.
    EXPECT_NEAR(0.02f, swimmer->physics.displacement.z, 1e-5f);
    swimmer->flags |= VORNTHING_DEAD;
    vornPhysics_Tick(swimmer, 0.1f);
    EXPECT_LT(swimmer->physics.gravityChange.z, 0.0f);
    // Deeper down there is no surface within reach.
    swimmer->flags &= ~VORNTHING_DEAD;
    swimmer->position.z = 2.9f;
    vornThing_PlaceChanged(swimmer);
    vornPhysics_AttachToFloor(swimmer, 1);
    EXPECT_EQ(0u, swimmer->physics.flags & VORNPHYS_AT_WATER_SURFACE);
}

TEST_F(vornPhysicsTest, ImpulsesNetCorrectionAndAlignment)
{
    Build(levelKit::Row(1));
    vornThing body = Body(VORNTHING_ACTOR);
    body.physics.mass = 5;
    vornThing* t = Standing(body);
    const tsVector3 small{0, 0, 2}, large{0, 0, 3};
    vornPhysics_ApplyImpulse(t, &small);
    EXPECT_NE(0u, t->attachFlags);
    EXPECT_NEAR(0.4f, t->physics.velocity.z, 1e-6f);
    EXPECT_NE(0u, t->physics.flags & VORNPHYS_IMPULSE);
    vornPhysics_ApplyImpulse(t, &large);
    EXPECT_EQ(0u, t->attachFlags);

    t->physics.velocity = V(0, 0, 0);
    const tsVector3 close{t->position.x + 0.4f, t->position.y, t->position.z};
    vornPhysics_ApplyNetCorrection(t, &close, &world->sectors[0]);
    EXPECT_NEAR(1.6f, t->physics.velocity.x, 1e-5f);
    const tsVector3 far{t->position.x + 0.5f, t->position.y, t->position.z};
    vornPhysics_ApplyNetCorrection(t, &far, &world->sectors[0]);
    EXPECT_FLOAT_EQ(far.x, t->position.x);

    tsMatrix_Identity34(&t->orientation);
    t->physics.flags &= ~VORNPHYS_ALIGNED;
    const tsVector3 side{1, 0, 0};
    vornPhysics_AlignToNormal(t, &side, 0.05f);
    const float l = std::sqrt(1.25f);
    EXPECT_NEAR(0.5f / l, t->orientation.up.x, 1e-6f);
    EXPECT_NEAR(1.0f / l, t->orientation.up.z, 1e-6f);
    EXPECT_EQ(0u, t->physics.flags & VORNPHYS_ALIGNED);
    for (int i = 0; i < 200 && !(t->physics.flags & VORNPHYS_ALIGNED); ++i)
        vornPhysics_AlignToNormal(t, &side, 0.05f);
    EXPECT_NE(0u, t->physics.flags & VORNPHYS_ALIGNED);
    EXPECT_NEAR(1.0f, t->orientation.up.x, 1e-5f);
    const tsVector3 up{0, 0, 1};
    vornPhysics_AlignToNormal(t, &up, 0);
    EXPECT_FLOAT_EQ(1.0f, t->orientation.up.z);
    EXPECT_NEAR(0.0f, tsVector_Dot3(&t->orientation.right, &t->orientation.up), 1e-6f);
}

TEST_F(vornPhysicsTest, PhysicsKeywordsReadTheirValuesAndRefuseTheRest)
{
    vornThing t = levelKit::Template(VORNTHING_ACTOR, 0.2f);
    struct Case
    {
        const char* key;
        const char* value;
        int taken;
    };
    const Case cases[] = {
        {"surfdrag", "3", 1},      {"airdrag", "0.5", 1},       {"staticdrag", "-1", 0}, {"mass", "150", 1},
        {"height", "0.18", 1},     {"physflags", "0x4a4f", 1},  {"maxrotvel", "200", 1}, {"maxvel", "x", 0},
        {"vel", "(1/2/3)", 1},     {"angvel", "(0/90/0)", 1},   {"vel", "(1/2)", 0},     {"orientspeed", "1", 1},
        {"buoyancy", "-0.5", 1},   {"health", "100", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.taken, vornPhysics_ParseParam(&t, vornThing_FindKeyword(c.key), c.value)) << c.key << "=" << c.value;
    EXPECT_FLOAT_EQ(3.0f, t.physics.surfaceDrag);
    EXPECT_FLOAT_EQ(0.0f, t.physics.staticDrag);
    EXPECT_FLOAT_EQ(150.0f, t.physics.mass);
    EXPECT_EQ(0x4a4fu, t.physics.flags);
    EXPECT_FLOAT_EQ(3.0f, t.physics.velocity.z);
    EXPECT_FLOAT_EQ(90.0f, t.physics.angularVelocity.y);
    EXPECT_FLOAT_EQ(-0.5f, t.physics.buoyancy);
    t.moveType = VORNTHING_MOVE_NONE;
    EXPECT_EQ(0, vornPhysics_ParseParam(&t, vornThing_FindKeyword("maxrotvel"), "1"));
    // Through the thing module's keyword dispatch.
    tConffileArg arg{const_cast<char*>("airdrag"), const_cast<char*>("2")};
    t.moveType = VORNTHING_MOVE_PHYSICS;
    EXPECT_EQ(1, vornThing_ParseParam(&arg, &t));
    EXPECT_FLOAT_EQ(2.0f, t.physics.airDrag);
}

TEST_F(vornPhysicsTest, AFinalisedWorldPutsItsFloorKeepingThingsOnTheirFloors)
{
    Build(levelKit::Row(1));
    vornThing* keeper = Make(Body(), {2, 2, 0.4f}, 0);
    vornThing loose = Body();
    loose.physics.flags = VORNPHYS_GRAVITY;
    vornThing* faller = Make(loose, {1, 1, 0.4f}, 0);
    ASSERT_EQ(VORNTHING_ON_SURFACE, keeper->attachFlags); // at its creation
    EXPECT_EQ(0u, faller->attachFlags);
    vornThing_Detach(keeper);
    // The world being finalised need not be current: the step makes it so while it searches.
    vornWorld_current = nullptr;
    vornWorld_GetHooks()->attachThings(world);
    vornWorld_current = world;
    EXPECT_EQ(VORNTHING_ON_SURFACE, keeper->attachFlags);
    EXPECT_EQ(&world->sectors[0].firstSurface[0], keeper->attachedTo);
    EXPECT_EQ(0u, faller->attachFlags);
}

TEST_F(vornPhysicsTest, ALandingHurtsByTheFallDamageRuleNotAtEverySpeedAboveTwoAndAHalf)
{
    Build(levelKit::Row(1));
    vornSurface* floor = &world->sectors[0].firstSurface[0];
    struct Case
    {
        float speed;
        float damage;
    };
    // The landing passes impacts above 2.5 on; the fall damage itself starts where (v - 2.5)^2 x 45 > 1.
    for (const Case& c : {Case{2.5f, 0}, Case{2.6f, 0}, Case{2.7f, 1.8f}, Case{3.0f, 11.25f}})
    {
        vornThing* t = Make(Body(), {2, 2, 1.5f}, 0);
        t->physics.velocity = {0, 0, -c.speed};
        physicsTest::damage.clear();
        vornThing_AttachToSurface(t, floor, 0);
        EXPECT_NEAR(c.damage, Total(t, VORNCOLLIDE_DAMAGE_FALL), 1e-3f) << c.speed;
        vornThing_FreeNow(t);
    }
}

// A fall that the collision stops hurts once and sounds hurt when the body then lands; a soft one only
// lands.
TEST_F(vornPhysicsTest, AFallStoppedByTheFloorHurtsOnceAndSoundsHurtOnLanding)
{
    Build(levelKit::Row(1));
    static std::vector<int> modes;
    vornWorldHooks hooks = *vornWorld_GetHooks();
    hooks.things.soundMode = [](vornThing*, int mode) -> uint32_t
    {
        modes.push_back(mode);
        return 0;
    };
    vornWorld_SetHooks(&hooks);
    static vornSoundClass sounds{};
    struct Case
    {
        float height, speed;
        bool hurt;
    };
    for (const Case& c : {Case{1.0f, 6.0f, true}, Case{0.8f, 0.5f, false}})
    {
        vornThing* t = Make(Body(), {2, 2, c.height}, 0);
        ASSERT_EQ(0u, t->attachFlags);
        t->soundClass = &sounds;
        t->physics.velocity = {0, 0, -c.speed};
        physicsTest::damage.clear();
        modes.clear();
        for (int frame = 0; frame < 100 && !t->attachFlags; ++frame)
            Run(20, 1);
        ASSERT_EQ(VORNTHING_ON_SURFACE, t->attachFlags) << c.speed;
        EXPECT_EQ(c.hurt ? 1 : 0, std::count(modes.begin(), modes.end(), VORNTHING_SND_LAND_HURT)) << c.speed;
        EXPECT_EQ(1, std::count(modes.begin(), modes.end(), VORNTHING_SND_LAND_HARD)) << c.speed;
        int falls = 0;
        for (const physicsTest::Damage& d : physicsTest::damage)
            falls += d.damageClass == VORNCOLLIDE_DAMAGE_FALL;
        EXPECT_EQ(c.hurt ? 1 : 0, falls) << c.speed;
        vornThing_FreeNow(t);
    }
}

// The network correction steers by velocity below an error of 0.5 and places the thing at 0.5 and above,
// or when there is no error at all.
TEST_F(vornPhysicsTest, NetCorrectionSteersBelowHalfAUnitAndPlacesAtHalfAUnit)
{
    Build(levelKit::Row(1));
    struct Case
    {
        float error;
        bool placed;
    };
    for (const Case& c : {Case{0.4f, false}, Case{0.49f, false}, Case{0.5f, true}, Case{0.75f, true}})
    {
        vornThing* t = Make(Body(VORNTHING_ACTOR), {2, 2, 1.5f}, 0);
        const tsVector3 to{2.0f + c.error, 2.0f, 1.5f};
        vornPhysics_ApplyNetCorrection(t, &to, &world->sectors[0]);
        EXPECT_FLOAT_EQ(c.placed ? to.x : 2.0f, t->position.x) << c.error;
        EXPECT_NEAR(c.placed ? 0.0f : 4.0f * c.error, t->physics.velocity.x, 1e-5f) << c.error;
        vornThing_FreeNow(t);
    }
}

// Standing: the height above the floor settles toward the standing height by at most 0.5 a second.
TEST_F(vornPhysicsTest, TheStandingHeightSettlesByAtMostHalfAUnitASecond)
{
    Build(levelKit::Row(1));
    struct Case
    {
        float above; // how far over its standing height the body is
        float moved; // the frame's vertical displacement
    };
    for (const Case& c : {Case{0.2f, -0.05f}, Case{-0.2f, 0.05f}, Case{0.03f, -0.03f}, Case{-0.03f, 0.03f}})
    {
        vornThing* t = Standing(Body(VORNTHING_ACTOR));
        t->position.z += c.above;
        vornThing_PlaceChanged(t);
        vornPhysics_Tick(t, 0.1f);
        EXPECT_NEAR(c.moved, t->physics.displacement.z, 1e-6f) << c.above;
        vornThing_FreeNow(t);
    }
}

// Static drag stops a resting body only on a floor of full friction: on a slippery floor it only slows.
TEST_F(vornPhysicsTest, StaticDragActsOnlyOnFloorsOfFullFriction)
{
    struct Case
    {
        uint32_t floorFlags;
        float friction; // as the drag uses it
    };
    for (const Case& c : {Case{0, 1.0f}, Case{VORNSURFACE_SLIPPERY, 0.3f}, Case{VORNSURFACE_VERY_SLIPPERY, 0.25f}})
    {
        std::vector<levelKit::Room> rooms = levelKit::Row(1);
        rooms[0].floorFlags |= c.floorFlags;
        Build(rooms);
        vornThing body = Body(VORNTHING_ACTOR);
        body.physics.staticDrag = 1.0f; // threshold 1 x friction: above the speed in every case
        vornThing* t = Standing(body);
        t->physics.velocity = V(0.2f, 0, 0);
        vornPhysics_Tick(t, 0.02f);
        const float want = c.friction == 1.0f ? 0.0f : 0.2f * (1.0f - 3.0f * c.friction * 0.02f);
        EXPECT_NEAR(want, t->physics.velocity.x, 1e-6f) << "floor flags " << c.floorFlags;
    }
}

// A player standing on a slope slides down by gravity scaled by 1 - friction, no less than 0.2 of it;
// still on a floor of full friction it does not slide at all.
TEST_F(vornPhysicsTest, APlayerOnASlopeSlidesByItsFloorsFriction)
{
    struct Case
    {
        uint32_t floorFlags;
        float speed; // along x before the step
        float share; // of gravity x seconds taken off velocity z before it is kept along the floor
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f},                          // still, full friction: no slide
        {0, 0.5f, 0.2f},                          // moving: the least share
        {VORNSURFACE_SLIPPERY, 0.0f, 0.7f},       // slippery: slides from rest
        {VORNSURFACE_VERY_SLIPPERY, 0.0f, 0.75f}, // friction clamped to 0.25 first
    };
    for (const Case& c : cases)
    {
        std::vector<levelKit::Room> rooms = levelKit::Row(1);
        rooms[0].floor1 = 1.0f; // rises by 1 over 4 along x
        rooms[0].floorFlags |= c.floorFlags;
        Build(rooms);
        vornThing body = Body(VORNTHING_PLAYER);
        body.physics.flags = VORNPHYS_GRAVITY | VORNPHYS_ALIGN_WORLD_UP | VORNPHYS_ALIGNED;
        body.physics.surfaceDrag = 0.0f;
        body.physics.staticDrag = 0.0f;
        vornSurface* floor = &world->sectors[0].firstSurface[0];
        vornThing* t = Make(body, {2, 2, rooms[0].FloorAt(2) + 0.3f}, 0);
        vornThing_AttachToSurface(t, floor, 1);
        t->physics.velocity = V(c.speed, 0, 0);
        vornPhysics_Tick(t, 0.1f);
        // The velocity, less the share of gravity, kept along the floor.
        const tsVector3& n = floor->face.normal;
        tsVector3 v = V(c.speed, 0, -4.0f * 0.1f * c.share);
        const float p = tsVector_Dot(v, n);
        if (std::fabs(p) > 1e-5f) v = tsVector_Sub(v, tsVector_Scale(n, p));
        EXPECT_NEAR(v.x, t->physics.velocity.x, 1e-5f) << "floor flags " << c.floorFlags << ", speed " << c.speed;
        EXPECT_NEAR(v.z, t->physics.velocity.z, 1e-5f) << "floor flags " << c.floorFlags << ", speed " << c.speed;
    }
}

// In flight the thrust decays to 0.3 of itself every step unless the velocity follows the rotation; a
// player's does whether it uses thrust or not.
TEST_F(vornPhysicsTest, ThrustInFlightDecaysUnlessTheVelocityFollowsTheRotation)
{
    Build(levelKit::Row(1));
    struct Case
    {
        uint32_t type, flags;
        float thrustAfter;
    };
    const Case cases[] = {
        {VORNTHING_ACTOR, VORNPHYS_USES_THRUST, 3.0f},
        {VORNTHING_ACTOR, VORNPHYS_USES_THRUST | VORNPHYS_FOLLOW_ROTATION, 10.0f},
        {VORNTHING_ACTOR, 0, 10.0f},
        {VORNTHING_PLAYER, 0, 3.0f},
        {VORNTHING_PLAYER, VORNPHYS_FOLLOW_ROTATION, 10.0f},
    };
    for (const Case& c : cases)
    {
        vornThing body = Body(c.type);
        body.physics.flags = c.flags;
        body.physics.airDrag = 0.0f;
        vornThing* t = Make(body, {2, 2, 1.5f}, 0);
        t->physics.thrust = V(0, 10, 0);
        vornPhysics_Tick(t, 0.1f);
        EXPECT_FLOAT_EQ(c.thrustAfter, t->physics.thrust.y) << "type " << c.type << ", flags " << c.flags;
        if (c.type == VORNTHING_ACTOR && (c.flags & VORNPHYS_USES_THRUST))
        {
            EXPECT_NEAR(c.thrustAfter * 0.1f, t->physics.velocity.y, 1e-6f) << c.flags; // the decayed thrust acts
        }
        vornThing_FreeNow(t);
    }
}

// The floor search of a forced attach reaches 1.1 standing heights, or twice that for a body that snaps
// to floors; an unforced one of a body in the air reaches only its move size.
TEST_F(vornPhysicsTest, TheFloorSearchReachesByTheBodysFlags)
{
    Build(levelKit::Row(1));
    struct Case
    {
        uint32_t flags;
        float z;
        int force;
        bool attached;
    };
    const Case cases[] = {
        {0, 0.27f, 1, true},  {0, 0.28f, 1, false}, // 0.25 x 1.1 = 0.275
        {VORNPHYS_FLOOR_SNAP, 0.49f, 1, true}, {VORNPHYS_FLOOR_SNAP, 0.51f, 1, false},
        {0, 0.2f, 0, true},   {0, 0.21f, 0, false}, // move size 0.2 + 0.005
    };
    for (const Case& c : cases)
    {
        vornThing body = Body(VORNTHING_ITEM);
        body.physics.flags = c.flags;
        vornThing* t = Make(body, {2, 2, c.z}, 0);
        vornThing_Detach(t);
        vornPhysics_AttachToFloor(t, c.force);
        EXPECT_EQ(c.attached, t->attachFlags != 0) << "flags " << c.flags << " at " << c.z << " force " << c.force;
        vornThing_FreeNow(t);
    }
}
