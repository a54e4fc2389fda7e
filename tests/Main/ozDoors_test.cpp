// The sample episode's shut doors, run into as a new player runs: Forward with the run key and a step
// aside held together, its thrust 1.22 times a straight run's, straight at each door of both levels
// (the first level's door from both of its sides, the vaults' gate and the crypt guard's post door).
// The player meets the door faster than the 2.5 units a second at which a fall starts to hurt and a
// door's faces spare nothing by their flags; the doors' scripts hold a runner's speed into the door
// to a straight run's: the player stops at the door unhurt, and the door stays shut.
// The first level's lift is a thing like the doors: the same run meets the side of its slab as it
// passes the player's height, rising or coming down, and its script holds the player's speed into
// the sides the same way; and a lift sent down onto a player under it holds back instead of crushing
// the player and goes back up.

#include "ozGameState.h"
#include "ozMain.h"

#include "gameTest.h"

#include "stdControl.h"
#include "vornDevCmd.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornPathMove.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{
// A run at one door: where the player starts (its middle, its floor 0.39 below) and the way it runs,
// along the door's normal, and where its middle stops: the door's face and the player's 0.25.
struct DoorRun
{
    const char* what;
    const char* door;
    float x, y, z;
    float dx, dy; // the way the player runs
    float stopX, stopY;
};

// The first level's door: a slab 0.1 thick across the doorway at x 8.5 between the start hall and
// the corridor. The vaults' gate: the same at x 6.5 between the entry and the hall; the post's door:
// across the doorway at y -0.5 south of the crypt (its floor 0.75 up).
constexpr DoorRun SAMPLE_RUNS[] = {
    {"the door from the start hall", "door", 2.0f, 4.0f, 0.39f, 1.0f, 0.0f, 8.2f, 4.0f},
    {"the door from the corridor", "door", 14.0f, 4.0f, 0.39f, -1.0f, 0.0f, 8.8f, 4.0f},
};
constexpr DoorRun VAULTS_RUNS[] = {
    {"the gate from the entry", "door", 1.0f, 3.0f, 0.39f, 1.0f, 0.0f, 6.2f, 3.0f},
    {"the post's door from the crypt", "postdoor", 25.0f, 5.5f, 1.14f, 0.0f, -1.0f, 25.0f, -0.2f},
};

class Doors : public SampleGameTest
{
protected:
    void TearDown() override
    {
        vornMode_block.debugFlags &= ~VORNMODE_DEBUG_NO_AI;
        SampleGameTest::TearDown();
    }

    // The player, put at the run's start, faces the way that makes Forward and a step to the right
    // (0.7 of Forward's thrust) run along the run's way, and holds them with the run key until it has
    // stood still for a tenth of a second (six seconds at most). The fastest it went along the run's
    // way comes back.
    static void Run(const DoorRun& run, float* fastest)
    {
        vornThing* player = Player();
        ASSERT_NE(player, nullptr);
        char where[64];
        std::snprintf(where, sizeof where, "%g %g %g", run.x, run.y, run.z);
        ASSERT_EQ(vornDevCmd_Warp(nullptr, where), 1) << run.what;
        player->physics.velocity = {};
        player->actor.health = player->actor.maxHealth;
        const float aside = std::atan2(0.7f, 1.0f);
        const float fx = run.dx * std::cos(aside) - run.dy * std::sin(aside);
        const float fy = run.dx * std::sin(aside) + run.dy * std::cos(aside);
        *fastest = 0.0f;
        Key(STDKEY_W, 1);
        Key(STDKEY_LSHIFT, 1);
        Key(STDKEY_D, 1);
        int still = 0;
        for (uint32_t ms = 0; ms < 6000 && still < 5; ms += sampleRoute2::FRAME_MS)
        {
            Face(player, fx, fy);
            const tsVector3 before = player->position;
            PlayFrame();
            const tsVector3& v = player->physics.velocity;
            *fastest = std::max(*fastest, v.x * run.dx + v.y * run.dy);
            const float moved = std::hypot(player->position.x - before.x, player->position.y - before.y);
            still = moved < 1e-3f ? still + 1 : 0;
        }
        Key(STDKEY_D, 0);
        Key(STDKEY_LSHIFT, 0);
        Key(STDKEY_W, 0);
        PlayFrame();
        EXPECT_EQ(still, 5) << run.what << ": the player never came to rest";
    }

    static void RunAtEveryDoor(const DoorRun* runs, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const DoorRun& run = runs[i];
            vornThing* door = ThingNamed(run.door);
            ASSERT_NE(door, nullptr) << run.what;
            float fastest = 0.0f;
            Run(run, &fastest);
            vornThing* player = Player();
            // Faster than a straight run (2.6) and than the 2.5 that hurts, up to the door; stopped by
            // the door's face, not hurt, and the door did not open.
            EXPECT_GT(fastest, 3.0f) << run.what;
            EXPECT_NEAR(player->position.x, run.stopX, 0.02f) << run.what;
            EXPECT_NEAR(player->position.y, run.stopY, 0.02f) << run.what;
            EXPECT_EQ(player->actor.health, player->actor.maxHealth) << run.what;
            EXPECT_EQ(door->path.currentFrame, 0) << run.what;
        }
    }
};

TEST_F(Doors, ARunWithAStepAsideIntoAShutDoorStopsThePlayerUnhurt)
{
    ASSERT_NE(IntoANewSampleGame(), nullptr);
    // No actor stirs: the runs are the player's and the doors' alone.
    vornMode_block.debugFlags |= VORNMODE_DEBUG_NO_AI;
    RunAtEveryDoor(SAMPLE_RUNS, std::size(SAMPLE_RUNS));

    vornMain_RequestEndLevel();
    Tick(25);
    LeaveThroughTheCutsceneIntoTheVaults();
    ASSERT_NE(Player(), nullptr);
    vornMode_block.debugFlags |= VORNMODE_DEBUG_NO_AI;
    RunAtEveryDoor(VAULTS_RUNS, std::size(VAULTS_RUNS));
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}

// The lift: a slab 2.8 by 3.8 and 0.2 thick, its top at its node, between z 1 (the shaft's floor) and
// 5 (the upper room's) in the shaft x 35..38, y 2..6, open to the pool hall on its west side. Its
// script sends it at 8.0, which a script's path speed scales to 0.8 units a second.
constexpr float LIFT_SPEED = 0.8f;
constexpr float LIFT_LOW = 1.0f, LIFT_HIGH = 5.0f;
// From the pool hall, between the pool (its east edge at x 33) and the shaft, east at the slab's west
// side (x 35.1): the player stops against it (x 34.85) until it has passed, or goes on under it or onto
// it up to the shaft's east wall (x 37.75).
constexpr float LIFT_SIDE_STOP = 34.85f, LIFT_EAST_WALL_STOP = 37.75f;

class Lift : public Doors
{
protected:
    vornThing* lift = nullptr;

    static bool Moving(const vornThing* thing) { return (thing->path.flags & VORNPATH_MOVING) != 0; }

    // Frames until the lift stands still, 20 seconds at most: its lowest point on the way.
    float WaitForTheLift()
    {
        float lowest = lift->position.z;
        for (uint32_t ms = 0; ms < 20000 && Moving(lift); ms += sampleRoute2::FRAME_MS)
        {
            PlayFrame();
            lowest = std::min(lowest, lift->position.z);
        }
        EXPECT_FALSE(Moving(lift));
        return lowest;
    }
    float WaitForTheLiftAt(int frame)
    {
        const float lowest = WaitForTheLift();
        EXPECT_EQ(lift->path.currentFrame, frame);
        EXPECT_NEAR(lift->position.z, frame ? LIFT_HIGH : LIFT_LOW, 1e-3f);
        return lowest;
    }
    void SendTheLift(int frame)
    {
        vornPathMove_MoveToFrame(lift, frame, LIFT_SPEED);
        ASSERT_TRUE(Moving(lift));
    }

    // The player, set down at a place, walks the way it faces up to the wall there and presses what is
    // before its eyes.
    void WalkUpToTheWallAndPress(const char* at, float faceX, float faceY)
    {
        vornThing* player = Player();
        ASSERT_EQ(vornDevCmd_Warp(nullptr, at), 1);
        player->physics.velocity = {};
        Key(STDKEY_W, 1);
        int still = 0;
        for (uint32_t ms = 0; ms < 3000 && still < 5; ms += sampleRoute2::FRAME_MS)
        {
            Face(player, faceX, faceY);
            const tsVector3 was = player->position;
            PlayFrame();
            const bool moved = std::fabs(player->position.x - was.x) >= 1e-3f ||
                               std::fabs(player->position.y - was.y) >= 1e-3f;
            still = moved ? 0 : still + 1;
        }
        Key(STDKEY_W, 0);
        Key(STDKEY_SPACE, 1);
        PlayFrame();
        Key(STDKEY_SPACE, 0);
    }
    // At the shaft's foot under the slab, the lift's button on the east wall.
    void PressTheButtonInTheShaft() { WalkUpToTheWallAndPress("37 4 1.39", 1.0f, 0.0f); }

    // A new game of the sample episode with the actors' minds off, and its lift found: the player.
    vornThing* IntoANewGameWithItsLift()
    {
        vornThing* player = IntoANewSampleGame();
        vornMode_block.debugFlags |= VORNMODE_DEBUG_NO_AI;
        lift = ThingNamed("lift");
        return lift ? player : nullptr;
    }
};

TEST_F(Lift, ARunWithAStepAsideIntoThePassingSlabAndTheSlabComingDownSpareThePlayer)
{
    vornThing* player = IntoANewGameWithItsLift();
    ASSERT_NE(player, nullptr);
    ASSERT_FLOAT_EQ(lift->position.z, LIFT_LOW);

    // The run from the pool hall meets the slab's west side as it passes the player's middle, rising
    // from the floor or coming down from 2.1, where it is when the run sets out (some 0.7 s before it
    // reaches the slab). The way is short: the run meets the slab at some 2.8 units a second, over
    // the 2.65 or so that hurts (it cost the player 3.7 health before the lift's script held it).
    struct Passing
    {
        const char* what;
        int from, to;
        float x; // where the run sets out
    };
    for (const Passing& pass : {Passing{"rising", 0, 1, 33.6f}, Passing{"coming down", 1, 0, 33.3f}})
    {
        SCOPED_TRACE(pass.what);
        if (lift->path.currentFrame != pass.from)
        {
            SendTheLift(pass.from);
            WaitForTheLiftAt(pass.from);
        }
        SendTheLift(pass.to);
        while (pass.to == 0 && lift->position.z > 2.1f)
            PlayFrame();
        const DoorRun run = {"the lift's side", "lift", pass.x, 4.0f, 1.39f, 1.0f, 0.0f, 0.0f, 4.0f};
        float fastest = 0.0f;
        Run(run, &fastest);
        EXPECT_GT(fastest, 2.7f);
        EXPECT_GT(player->position.x, LIFT_SIDE_STOP - 0.02f);
        EXPECT_LT(player->position.x, LIFT_EAST_WALL_STOP + 0.02f);
        EXPECT_EQ(player->actor.health, player->actor.maxHealth);
        WaitForTheLift();
        EXPECT_EQ(player->actor.health, player->actor.maxHealth);
    }

    // Up, with the player at its button under it: pressed, the lift comes down onto the player's head
    // and presses it down the gap to the floor (its sphere's top then 1.5, the slab's underside 0.2
    // below its top), holds there and goes back up; the player stays where it stood, unhurt. (Before
    // the lift spared what it pushes, it crushed the player there: 100 health in 1.8 s.)
    SendTheLift(1);
    WaitForTheLiftAt(1);
    PressTheButtonInTheShaft();
    ASSERT_TRUE(Moving(lift));
    const float x = player->position.x;
    const float lowest = WaitForTheLiftAt(1);
    EXPECT_LT(lowest, 2.0f);
    EXPECT_GT(lowest, 1.0f + 0.5f + 0.2f - 0.02f);
    EXPECT_NEAR(player->position.x, x, 0.02f);
    EXPECT_NEAR(player->position.z, 1.39f, 0.02f);
    EXPECT_EQ(player->actor.health, player->actor.maxHealth);

    // Pressed again and walked out from under it, into the pool hall: the lift comes down all the way.
    PressTheButtonInTheShaft();
    ASSERT_TRUE(Moving(lift));
    constexpr float OUT_FROM_UNDER = 35.0f - 0.25f; // the player's sphere wholly in the pool hall
    Key(STDKEY_W, 1);
    Key(STDKEY_LSHIFT, 1);
    for (uint32_t ms = 0; ms < 3000 && player->position.x >= OUT_FROM_UNDER; ms += sampleRoute2::FRAME_MS)
    {
        Face(player, -1.0f, 0.0f);
        PlayFrame();
    }
    Key(STDKEY_LSHIFT, 0);
    Key(STDKEY_W, 0);
    EXPECT_LT(player->position.x, OUT_FROM_UNDER);
    WaitForTheLiftAt(0);
    EXPECT_EQ(player->actor.health, player->actor.maxHealth);
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}

// A rider stands on the slab as on a floor: its middle 0.39 above the top, attached to the lift, which
// carries it up (sent by the button on the shaft's east wall at the foot) and down (by the one on its
// north wall over the raised slab) with it at that height all the way; at the top it stands as high
// as on the upper room's floor, onto which it walks off without a step. (A slab that the floor search passes over holds its rider up as a sphere only,
// 0.25 above the top, and shoves it up rather than carrying it.)
TEST_F(Lift, ARiderStandsOnTheSlabAtFloorHeightAndRidesUpAndDownWithIt)
{
    vornThing* player = IntoANewGameWithItsLift();
    ASSERT_NE(player, nullptr);
    constexpr float STANDING = 0.39f; // the player's middle above its floor

    // The whole ride from one end to the other, frame by frame once the slab has moved off: the rider
    // on the lift at its standing height.
    auto ride = [&](const char* way, int to)
    {
        SCOPED_TRACE(way);
        float worst = 0.0f;
        int carried = 0;
        for (uint32_t ms = 0; ms < 20000 && Moving(lift); ms += sampleRoute2::FRAME_MS)
        {
            PlayFrame();
            if ((player->attachFlags & VORNTHING_ON_FACE) && player->attachedTo == lift) ++carried;
            worst = std::max(worst, std::fabs(player->position.z - lift->position.z - STANDING));
        }
        EXPECT_FALSE(Moving(lift));
        EXPECT_EQ(lift->path.currentFrame, to);
        EXPECT_GT(carried, 200) << "a ride of 5 s at 50 frames a second, on the slab";
        EXPECT_LT(worst, 0.01f);
        EXPECT_TRUE((player->attachFlags & VORNTHING_ON_FACE) && player->attachedTo == lift);
        EXPECT_NEAR(player->position.z, (to ? LIFT_HIGH : LIFT_LOW) + STANDING, 0.002f);
        EXPECT_EQ(player->actor.health, player->actor.maxHealth);
    };

    // Onto the slab at the shaft's foot and up to its button: it stands there as on the shaft's floor.
    PressTheButtonInTheShaft();
    ASSERT_TRUE(Moving(lift));
    ride("up", 1);
    // At the top, east off the slab onto the upper room's floor: the same height, no step down.
    const float onTheSlab = player->position.z;
    ASSERT_EQ(vornDevCmd_Warp(nullptr, "37 4 5.39"), 1);
    player->physics.velocity = {};
    for (int i = 0; i < 10; ++i)
        PlayFrame();
    ASSERT_TRUE((player->attachFlags & VORNTHING_ON_FACE) && player->attachedTo == lift);
    Key(STDKEY_W, 1);
    for (uint32_t ms = 0; ms < 3000 && player->position.x < 39.0f; ms += sampleRoute2::FRAME_MS)
    {
        Face(player, 1.0f, 0.0f);
        PlayFrame();
        EXPECT_NEAR(player->position.z, onTheSlab, 0.002f) << player->position.x;
    }
    Key(STDKEY_W, 0);
    EXPECT_GT(player->position.x, 39.0f);
    EXPECT_TRUE(player->attachFlags & VORNTHING_ON_SURFACE);

    // Back onto the slab, north to the shaft's wall and its button there, and down with it.
    WalkUpToTheWallAndPress("36.5 4 5.39", 0.0f, 1.0f);
    ASSERT_TRUE(Moving(lift));
    ride("down", 0);
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}
} // namespace
