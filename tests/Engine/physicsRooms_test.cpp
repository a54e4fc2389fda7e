// Things moving through generated rooms frame by frame, through the thing update with physics and the
// move with collision plugged in as the engine plugs them in.

#include "physicsTest.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
float FloorBelow(const levelKit::Room& room, float x)
{
    return room.FloorAt(x);
}

int Count(const std::string& what)
{
    int n = 0;
    for (const std::string& s : physicsTest::heard)
        n += s == what;
    return n;
}
} // namespace

class physicsRoomsTest : public PhysicsTest
{
};

TEST_F(physicsRoomsTest, ABodyDroppedOnAFloorSlopeOrStepLandsAndStandsAtItsHeight)
{
    struct Case
    {
        const char* what;
        std::vector<levelKit::Room> rooms;
        float x;
        int room;
    };
    std::vector<levelKit::Room> slope = levelKit::Row(1);
    slope[0].floor1 = 1.0f;
    std::vector<levelKit::Room> stairs = levelKit::Row(3, 1.0f);
    for (int i = 0; i < 3; ++i)
        stairs[i].floor0 = stairs[i].floor1 = 0.25f * static_cast<float>(i);
    const Case cases[] = {
        {"flat", levelKit::Row(1), 2.0f, 0},
        {"slope", slope, 2.0f, 0},
        {"middle step", stairs, 1.5f, 1},
        {"top step", stairs, 2.6f, 2},
    };
    for (const Case& c : cases)
        for (uint32_t frameMs : {10u, 50u, 200u, 500u})
        {
            Build(c.rooms);
            // Dropped from 1 above its floor it lands at just under the speed that would hurt.
            const float floor = FloorBelow(c.rooms[c.room], c.x);
            vornThing* body = Make(Body(), {c.x, 2, floor + 1.0f}, c.room);
            ASSERT_NE(nullptr, body);
            EXPECT_EQ(0u, body->attachFlags) << c.what; // too high for the floor search at its creation
            Run(frameMs, static_cast<int>(4000 / frameMs));
            EXPECT_EQ(VORNTHING_ON_SURFACE, body->attachFlags) << c.what << " " << frameMs;
            EXPECT_EQ(&world->sectors[c.room], body->sector) << c.what << " " << frameMs;
            EXPECT_NEAR(FloorBelow(c.rooms[c.room], body->position.x) + 0.25f, body->position.z, 0.01f) << c.what << " " << frameMs;
            EXPECT_NEAR(0.0f, body->physics.velocity.z, 0.01f) << c.what << " " << frameMs;
            // A half-second frame adds the whole frame's gravity before the landing: that one lands hard.
            if (frameMs <= 200) { EXPECT_TRUE(physicsTest::damage.empty()) << c.what << " " << frameMs; }
            physicsTest::damage.clear();
        }
}

TEST_F(physicsRoomsTest, AMoverIntoAWallSlidesAlongItAndACornerStopsIt)
{
    Build(levelKit::Row(1));
    vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    vornThing* slider = Make(ball, {1, 3, 1}, 0);
    slider->physics.velocity = {1, 2, 0};
    Run(20, 25); // half a second: into the wall at y = 4 after 0.4 s
    EXPECT_NEAR(3.8f, slider->position.y, 1e-3f);
    EXPECT_NEAR(1.5f, slider->position.x, 1e-3f); // the slide kept all of its speed along the wall
    EXPECT_NEAR(0.0f, slider->physics.velocity.y, 1e-3f);
    EXPECT_FLOAT_EQ(1.0f, slider->physics.velocity.x);

    vornThing* corner = Make(ball, {3, 3, 1}, 0);
    corner->physics.velocity = {2, 2, 0};
    Run(20, 50);
    EXPECT_NEAR(3.8f, corner->position.x, 1e-3f);
    EXPECT_NEAR(3.8f, corner->position.y, 1e-3f);
    EXPECT_NEAR(0.0f, corner->physics.velocity.x, 1e-3f);
    EXPECT_NEAR(0.0f, corner->physics.velocity.y, 1e-3f);
    EXPECT_TRUE(vornIntersect_PointInSector(&corner->position, 0.2f - 1e-3f, corner->sector));
}

TEST_F(physicsRoomsTest, ACreaseMeetsTheSecondWallAtTheFirstContactAndSlidesAlongIt)
{
    // A wedge floor meeting a wall: moving down and into both at once from touching both.
    Build(levelKit::Row(1));
    vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    vornThing* t = Make(ball, {3.8f, 2, 0.2f}, 0);
    t->physics.velocity = {1, 1, -1};
    Run(20, 5);
    EXPECT_NEAR(3.8f, t->position.x, 1e-3f);
    EXPECT_NEAR(0.2f, t->position.z, 1e-3f);
    EXPECT_NEAR(2.1f, t->position.y, 1e-3f); // along the crease of the wall and the floor
}

TEST_F(physicsRoomsTest, ABouncingBallLeavesTheFloorAtNineTenthsOfItsSpeed)
{
    Build(levelKit::Row(1));
    vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
    ball.physics.flags = VORNPHYS_BOUNCE;
    vornThing* bouncer = Make(ball, {2, 2, 1}, 0);
    bouncer->physics.velocity = {0, 0, -3};
    vornThing* slider = Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {1, 1, 1}, 0);
    slider->physics.velocity = {0, 0, -3};
    Run(100, 4);
    EXPECT_NEAR(2.7f, bouncer->physics.velocity.z, 1e-5f);
    EXPECT_GT(bouncer->position.z, 0.1f);
    EXPECT_NEAR(0.0f, slider->physics.velocity.z, 1e-3f);
    EXPECT_NEAR(0.1f, slider->position.z, 1e-3f);
}

TEST_F(physicsRoomsTest, FallsHurtFromSpeedsAboveTwoAndAHalfByTheSquareOfTheExcess)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(2);
    rooms[1].floorFlags |= VORNSURFACE_NO_FALL_DAMAGE;
    Build(rooms);
    struct Case
    {
        float speed;
        int room;
        float damage;
    };
    const Case cases[] = {{3.0f, 0, 11.25f}, {2.6f, 0, 0.0f}, {2.5f, 0, 0.0f}, {3.0f, 1, 0.0f}, {4.0f, 0, 101.25f}};
    for (const Case& c : cases)
    {
        vornThing body = Body();
        body.physics.flags = VORNPHYS_FLOOR_SNAP; // no gravity: it lands at the speed it was given
        body.physics.airDrag = 0;
        vornThing* faller = Make(body, {4.0f * static_cast<float>(c.room) + 2, 2, 1}, c.room);
        faller->physics.velocity = {0, 0, -c.speed};
        physicsTest::damage.clear();
        Run(20, 30);
        EXPECT_NEAR(c.damage, Total(faller, VORNCOLLIDE_DAMAGE_FALL), 1e-3f) << c.speed << " room " << c.room;
        EXPECT_EQ(c.damage > 0 ? 1u : 0u, physicsTest::damage.size()) << c.speed;
        if (!physicsTest::damage.empty()) { EXPECT_EQ(faller, physicsTest::damage[0].source); }
        vornThing_Destroy(faller);
        Run(20, 1);
    }
}

TEST_F(physicsRoomsTest, ALiftRisingIntoTheCeilingIsHeldBackByItsRiderWhoIsCrushed)
{
    for (bool gentle : {false, true})
    {
        Build(levelKit::Row(1));
        levelKit::BoxModel box(0.6f, 0.6f, 0.25f);
        vornThing lift = levelKit::Template(VORNTHING_COG, 0.9f);
        lift.collideType = 3;
        lift.moveType = VORNTHING_MOVE_PATH;
        lift.flags = VORNTHING_SEARCH_0x40 | (gentle ? VORNTHING_NO_CRUSH : 0u);
        lift.render.kind = TS_THING_MODEL;
        lift.render.model = &box.model;
        vornThing* platform = Make(lift, {2, 2, 0.5f}, 0);
        vornThing* rider = Make(Body(), {2, 2, 1.0f}, 0);
        // Created standing on it: the floor search finds the lift's top face.
        ASSERT_EQ(VORNTHING_ON_FACE, rider->attachFlags);
        ASSERT_EQ(platform, rider->attachedTo);
        EXPECT_EQ(&box.faces[0], rider->attachedFace);
        const tsVector3 up{0, 0, 1};
        // As a path move moves it: things only, and never the things it carries.
        const float moved = vornCollide_MoveThing(platform, &up, 2.0f, 0x44);
        // The rider's head stops 0.2 under the ceiling at 3: it rose 1.8, and so did the lift.
        EXPECT_NEAR(1.8f, moved, 1e-4f);
        EXPECT_NEAR(2.3f, platform->position.z, 1e-4f);
        EXPECT_NEAR(2.8f, rider->position.z, 1e-4f);
        EXPECT_NEAR(gentle ? 0.0f : 20.0f, Total(rider, VORNCOLLIDE_DAMAGE_IMPACT), 1e-2f);
        if (!gentle)
        {
            ASSERT_EQ(1u, physicsTest::damage.size());
            EXPECT_EQ(platform, physicsTest::damage[0].source);
        }
        physicsTest::damage.clear();
        // Going down nothing holds it back: the rider follows.
        const tsVector3 down{0, 0, -1};
        EXPECT_NEAR(1.0f, vornCollide_MoveThing(platform, &down, 1.0f, 0x44), 1e-5f);
        EXPECT_NEAR(1.8f, rider->position.z, 1e-4f);
        EXPECT_TRUE(physicsTest::damage.empty());
    }
}

TEST_F(physicsRoomsTest, ATurningCarrierTurnsAndCarriesItsRider)
{
    Build(levelKit::Row(1));
    levelKit::BoxModel box(1.0f, 1.0f, 0.25f);
    vornThing turntable = levelKit::Template(VORNTHING_COG, 1.5f);
    turntable.collideType = 3;
    turntable.moveType = VORNTHING_MOVE_PATH;
    turntable.flags = VORNTHING_SEARCH_0x40;
    turntable.render.kind = TS_THING_MODEL;
    turntable.render.model = &box.model;
    vornThing* table = Make(turntable, {2, 2, 0.5f}, 0);
    vornThing* rider = Make(Body(), {2.5f, 2, 1.0f}, 0);
    ASSERT_EQ(table, rider->attachedTo);
    tsMatrix34 quarter;
    const tsVector3 yaw{0, 90, 0};
    tsMatrix_BuildRotate34(&quarter, &yaw);
    vornCollide_MoveAttachedThings(table, &quarter);
    EXPECT_NEAR(quarter.forward.x, table->orientation.forward.x, 1e-5f);
    // Half a unit out along +x, turned a quarter about the table's centre.
    const tsVector3 offset{0.5f, 0, 0};
    tsVector3 turned;
    tsMatrix_TransformVector34(&turned, &offset, &quarter);
    EXPECT_NEAR(2.0f + turned.x, rider->position.x, 1e-4f);
    EXPECT_NEAR(2.0f + turned.y, rider->position.y, 1e-4f);
    EXPECT_NEAR(quarter.forward.x, rider->orientation.forward.x, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, rider->orientation.pos.x);
}

TEST_F(physicsRoomsTest, SectorThrustAndWaterDragActOnThingsInFlight)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(2);
    rooms[0].sectorFlags = VORNSECTOR_THRUST;
    rooms[0].thrust = {1, 0, 0};
    rooms[1].sectorFlags = VORNSECTOR_UNDERWATER;
    Build(rooms);
    vornThing drifter = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
    drifter.physics.mass = 1;
    vornThing* pushed = Make(drifter, {1, 2, 1.5f}, 0);
    Run(100, 10);
    EXPECT_NEAR(1.0f, pushed->physics.velocity.x, 1e-5f);
    EXPECT_NEAR(1.0f + 0.55f, pushed->position.x, 1e-4f); // 0.1 + 0.2 + ... + 1.0 for a tenth of a second each
    drifter.physics.airDrag = 0.5f;
    vornThing* swimmer = Make(drifter, {5, 2, 1.5f}, 1);
    swimmer->physics.velocity = {2, 0, 0};
    Run(100, 1);
    EXPECT_NEAR(1.6f, swimmer->physics.velocity.x, 1e-5f);
    // A body crossing into the water enters it and slows there.
    vornThing* diver = Make(drifter, {3.5f, 2, 1.5f}, 0);
    diver->physics.velocity = {5, 0, 0};
    world->sectors[0].flags = 0;
    Run(100, 2); // air drag twice on the way in
    EXPECT_EQ(&world->sectors[1], diver->sector);
    EXPECT_NE(0u, diver->flags & VORNTHING_UNDERWATER);
    Run(100, 1);
    EXPECT_NEAR(5.0f * 0.95f * 0.95f * 0.8f, diver->physics.velocity.x, 1e-4f);
}

TEST_F(physicsRoomsTest, NothingTunnelsThroughAWallAtAnyFrameTime)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(5);
    rooms[2].floor0 = rooms[2].floor1 = 0.5f;
    Build(rooms);
    const tsVector3 directions[] = {{1, 0, 0}, {0.8f, 0.6f, 0}, {0.6f, 0.6f, -0.529f}, {-0.3f, 0.9f, 0.316f}, {0.2f, -0.1f, -0.97f}};
    for (uint32_t frameMs : {10u, 33u, 100u, 250u, 500u})
        for (const tsVector3& d : directions)
            for (uint32_t bounce : {0u, VORNPHYS_BOUNCE})
            {
                vornThing bolt = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
                bolt.physics.flags = bounce;
                vornThing* t = Make(bolt, {2, 2, 1.5f}, 0);
                const float speed = 60.0f;
                t->physics.velocity = {d.x * speed, d.y * speed, d.z * speed};
                for (int frame = 0; frame < 12; ++frame)
                {
                    Run(frameMs, 1);
                    ASSERT_TRUE(vornIntersect_PointInSector(&t->position, 0.0f, t->sector))
                        << frameMs << " ms, direction " << d.x << "," << d.y << "," << d.z << " frame " << frame;
                    const levelKit::Room& room = rooms[t->sector->index];
                    ASSERT_GE(t->position.z, room.FloorAt(t->position.x) + 0.1f - 1e-3f);
                    ASSERT_LE(t->position.z, room.ceiling - 0.1f + 1e-3f);
                    ASSERT_GE(t->position.y, 0.1f - 1e-3f);
                    ASSERT_LE(t->position.y, 3.9f + 1e-3f);
                    ASSERT_GE(t->position.x, 0.1f - 1e-3f);
                    ASSERT_LE(t->position.x, 19.9f + 1e-3f);
                }
                EXPECT_EQ(0u, t->flags & VORNTHING_REMOVE);
                vornThing_FreeNow(t);
            }
}

TEST_F(physicsRoomsTest, AThingLeftOutsideItsSectorIsPutBackAndAShortLivedOneGoes)
{
    Build(levelKit::Row(1));
    vornThing bolt = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    vornThing* lasting = Make(bolt, {3, 2, 1}, 0);
    bolt.lifetimeMs = 1000;
    vornThing* brief = Make(bolt, {3, 2, 1}, 0);
    const tsVector3 east{1, 0, 0};
    for (vornThing* t : {lasting, brief})
    {
        // Sector tracking only: nothing stops it at the wall, so the move ends outside the room.
        vornCollide_MoveThing(t, &east, 3, VORNCOLLIDE_SECTORS_ONLY);
        EXPECT_FLOAT_EQ(3.0f, t->position.x);
        EXPECT_EQ(&world->sectors[0], t->sector);
    }
    EXPECT_EQ(0u, lasting->flags & VORNTHING_REMOVE);
    EXPECT_NE(0u, brief->flags & VORNTHING_REMOVE);
}

TEST_F(physicsRoomsTest, ThingsMeetingHeadOnShareTheirMomentum)
{
    Build(levelKit::Row(1));
    vornThing light = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    light.physics.mass = 1;
    vornThing heavy = light;
    heavy.physics.mass = 3;
    vornThing* a = Make(light, {1, 2, 1.5f}, 0);
    vornThing* b = Make(heavy, {1.5f, 2, 1.5f}, 0);
    a->physics.velocity = {2, 0, 0};
    b->physics.velocity = {-2, 0, 0};
    vornCollideHit hit{};
    hit.flags = VORNCOLLIDE_HIT_THING;
    hit.thing = b;
    hit.normal = {-1, 0, 0};
    hit.distance = 0.1f;
    a->moveRemaining = {0.05f, 0, 0};
    EXPECT_EQ(1, vornCollide_BounceThings(a, b, &hit, 0));
    // r = 4 / 2 / 2 = 1, j = 2 x 1 x 3 / 4 = 1.5: the heavy one gets 1.5 / 3 back.
    EXPECT_NEAR(-1.5f, b->physics.velocity.x, 1e-5f);
    EXPECT_NE(0u, b->physics.flags & VORNPHYS_IMPULSE);
    // The light one took 1.5 / 1 and then no longer moves into the other.
    EXPECT_LE(a->physics.velocity.x, -1.5f + 2.0f + 1e-5f);
    EXPECT_LE(a->moveRemaining.x, 1e-6f);
    // Moving apart: no exchange.
    b->physics.velocity = {3, 0, 0};
    EXPECT_EQ(0, vornCollide_BounceThings(a, b, &hit, 0));
    // The same through a reversed call: the mover is the second thing.
    a->physics.velocity = {2, 0, 0};
    b->physics.velocity = {-2, 0, 0};
    a->moveRemaining = {0.05f, 0, 0};
    EXPECT_EQ(1, vornCollide_BounceThings(b, a, &hit, 1));
    EXPECT_NEAR(-1.5f, b->physics.velocity.x, 1e-5f);
}

TEST_F(physicsRoomsTest, ImpactsHurtByMassAndSpeedAndPushedThingsAreShoved)
{
    Build(levelKit::Row(2));
    vornThing rock = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
    rock.physics.mass = 2;
    vornThing* thrown = Make(rock, {1, 2, 1.5f}, 0);
    vornThing* victim = Make(Body(VORNTHING_PLAYER), {2.5f, 2, 1.5f}, 0);
    victim->physics.flags = 0;
    thrown->physics.velocity = {5, 0, 0};
    Run(100, 3);
    // 2 x 0.3 x 5.
    EXPECT_NEAR(3.0f, Total(victim, VORNCOLLIDE_DAMAGE_IMPACT), 1e-3f);
    EXPECT_GT(victim->physics.velocity.x, 0.0f);

    // A path mover pushes a physics thing ahead of it.
    vornThing door = levelKit::Template(VORNTHING_COG, 0.3f);
    door.moveType = VORNTHING_MOVE_PATH;
    vornThing* pusher = Make(door, {5, 1, 1.5f}, 1);
    vornThing* pushed = Make(Body(VORNTHING_PLAYER), {5.6f, 1, 1.5f}, 1);
    pushed->physics.flags = 0;
    const tsVector3 east{1, 0, 0};
    // It is met 0.1 on and shoved by the rest of the move, which then goes on without meeting it again.
    EXPECT_NEAR(1.0f, vornCollide_MoveThing(pusher, &east, 1.0f, 0), 1e-4f);
    EXPECT_NEAR(6.5f, pushed->position.x, 1e-3f);
    // Against the end wall it can go no further: the pusher stops and the pushed one is crushed.
    physicsTest::damage.clear();
    vornCollide_MoveThing(pusher, &east, 2.0f, 0);
    EXPECT_NEAR(7.8f, pushed->position.x, 1e-3f);
    EXPECT_NEAR(6.0f, pusher->position.x, 1e-3f);
    EXPECT_NEAR((2.0f - 1.3f) * 100.0f, Total(pushed, VORNCOLLIDE_DAMAGE_IMPACT), 0.1f);
}

TEST_F(physicsRoomsTest, AScriptedSurfaceHearsTouchesAtMostEveryHalfSecond)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(1);
    rooms[0].wallFlags |= VORNSURFACE_REPORTS;
    Build(rooms);
    vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    vornThing* t = Make(ball, {3.7f, 2, 1.5f}, 0);
    // The end wall at x = 4 is the last surface of the room.
    const vornSector& room = world->sectors[0];
    const std::string touched = "surface14:" + std::to_string(room.firstSurface[room.surfaceCount - 1].index);
    for (int frame = 0; frame < 12; ++frame)
    {
        t->physics.velocity = {1, 0, 0};
        Run(100, 1);
        physicsTest::clockMs += 100;
    }
    EXPECT_EQ(3, Count(touched)); // at 0, 500 and 1000 ms of pushing
}

// A rider holds its carrier back only when the face it stands on leads the move (n · dir > 0): carried
// sideways into a wall, the rider on the top face stays behind and the carrier goes on unhurt by it.
TEST_F(physicsRoomsTest, ARiderHoldsItsCarrierBackOnlyWhenItsFaceLeadsTheMove)
{
    struct Case
    {
        tsVector3 dir;
        float moved;  // by the carrier
        float damage; // to the rider
    };
    const Case cases[] = {
        {{1, 0, 0}, 2.0f, 0.0f},  // along the top face (n · dir = 0): not held
        {{0, 0, 1}, 1.8f, 20.0f}, // up into the ceiling: held and crushed
    };
    for (const Case& c : cases)
    {
        Build(levelKit::Row(1));
        levelKit::BoxModel box(0.6f, 0.6f, 0.25f);
        vornThing lift = levelKit::Template(VORNTHING_COG, 0.9f);
        lift.collideType = 3;
        lift.moveType = VORNTHING_MOVE_PATH;
        lift.flags = VORNTHING_SEARCH_0x40;
        lift.render.kind = TS_THING_MODEL;
        lift.render.model = &box.model;
        vornThing* platform = Make(lift, {2, 2, 0.5f}, 0);
        vornThing* rider = Make(Body(), {2, 2, 1.0f}, 0);
        ASSERT_EQ(platform, rider->attachedTo);
        physicsTest::damage.clear();
        EXPECT_NEAR(c.moved, vornCollide_MoveThing(platform, &c.dir, 2.0f, 0x44), 1e-4f) << c.dir.x;
        EXPECT_NEAR(c.damage, Total(rider, VORNCOLLIDE_DAMAGE_IMPACT), 1e-2f) << c.dir.x;
    }
}
