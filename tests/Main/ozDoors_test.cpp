// The sample episode's shut doors, run into as a new player runs: Forward with the run key and a step
// aside held together, its thrust 1.22 times a straight run's, straight at each door of both levels
// (the first level's door from both of its sides, the vaults' gate and the crypt guard's post door).
// The player meets the door faster than the 2.5 units a second at which a fall starts to hurt and a
// door's faces spare nothing by their flags; the doors' scripts hold a runner's speed into the door
// to a straight run's: the player stops at the door unhurt, and the door stays shut.

#include "ozGameState.h"
#include "ozMain.h"

#include "gameTest.h"

#include "stdControl.h"
#include "vornDevCmd.h"
#include "vornMain.h"
#include "vornMode.h"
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
} // namespace
