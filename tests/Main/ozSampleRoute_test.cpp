// The sample level played along the shared route (support/sampleRoute.h), headless: the program's
// start-up in the sample game folder, a new game of the sample episode, then only engine ticks on a
// virtual clock with the route's keys held as the system would deliver them. The switch's script opens
// the door, the player passes the sectors in the route's order and ends in the pool under water; the
// same keys give the same walk every time, and a round takes no more memory than the one before. The
// crate in the start room gives way to a player walking into it.

#include "ozGameState.h"
#include "ozHudInv.h"
#include "ozMain.h"

#include "gameTest.h"
#include "support/countingAllocator.h"
#include "support/sampleGame.h"
#include "support/sampleRoute.h"
#include "support/scopedEnv.h"

#include "stdControl.h"
#include "stdWin95.h"
#include "stdWindow.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornPlayer.h"
#include "vornPlayerControl.h"
#include "vornMain.h"
#include "vornAI.h"
#include "vornPuppet.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornSoundMixer.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "platSystem.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace route = sampleRoute;

static_assert(route::KEY_W == STDKEY_W && route::KEY_A == STDKEY_A && route::KEY_D == STDKEY_D &&
              route::KEY_SPACE == STDKEY_SPACE && route::KEY_C == STDKEY_C);
static_assert(route::TotalMs() % route::FRAME_MS == 0);
static_assert(route::FRAME_MS == sampleRoute2::FRAME_MS, "the fixture's frames are the route's");

// Where the player was after each step, and every sector it entered.
struct Walk
{
    std::vector<int> stepSectors;
    std::vector<int> passes;
    std::vector<tsVector3> positions;
    int footfalls = 0;      // footstep sounds started while walking forward through the level
    uint32_t walkedMs = 0;  // the time those walks took
};

// Footstep sounds the walker's sound class plays: the class's channel player counts them on their
// way to the mixer while a round is walked.
struct FootfallCounter
{
    static inline int heard = 0;
    static vornSoundChannel* PlayOnThing(vornSound* sound, vornThing* thing, float volume, float minDistance,
                                         float maxDistance, uint32_t flags)
    {
        if (sound && (std::strcmp(sound->name, "step1.wav") == 0 || std::strcmp(sound->name, "step2.wav") == 0)) ++heard;
        return vornSoundMixer_PlayOnThing(sound, thing, volume, minDistance, maxDistance, flags);
    }
    FootfallCounter()
    {
        heard = 0;
        const vornSoundClassPlayer counting = {vornSoundMixer_PlayAtPos, PlayOnThing, vornSoundMixer_FindPlaying,
                                               vornSoundMixer_StopThingSounds};
        vornSoundClass_SetPlayer(&counting);
    }
    ~FootfallCounter() { vornSoundMixer_Register(); }
    // The footsteps heard since the last call.
    int Count()
    {
        const int n = heard;
        heard = 0;
        return n;
    }
};

class SampleRoute : public SampleGameTest
{
protected:
    // A sound device that plays nowhere (OpenAL's silent output), so that the footsteps are played.
    ScopedEnv silentDevice{"ALSOFT_DRIVERS", "null"};

    static bool Holds(const route::Step& step, int key)
    {
        for (int k : step.keys)
            if (k == key) return true;
        return false;
    }

    // The one surface of the start room whose scripts hear of it: the switch.
    static vornSurface* Switch()
    {
        vornSector& start = vornWorld_current->sectors[route::START];
        vornSurface* found = nullptr;
        for (uint32_t i = 0; i < start.surfaceCount; ++i)
            if (start.firstSurface[i].flags & VORNSURFACE_REPORTS)
            {
                if (found) return nullptr;
                found = &start.firstSurface[i];
            }
        return found;
    }

    // Ends the level back to the menus, which show no message box, and shuts the program down.
    void EndTheLevelAndShutDown()
    {
        vornMain_RequestEndLevel();
        Tick(25);
        Tick(25);
        EXPECT_EQ(vornMain_IsWorldOpen(), 0);
        EXPECT_EQ(boxes, "");
        ozMain_Shutdown();
    }

    // A new game of the sample episode walked along the route, then ended back to the main menu.
    Walk PlayRound(int round)
    {
        Walk walk;
        if (!NewSampleGame()) return walk;
        EXPECT_STREQ(vornWorld_current->fileName, "sample.ozl");
        EXPECT_EQ(static_cast<int>(vornWorld_current->sectorCount), route::SECTOR_COUNT);
        EXPECT_EQ(vornControl_IsOpen(), 1);
        GiveDefaultBindings();

        vornThing* player = Player();
        vornThing* door = ThingNamed("door");
        vornSurface* button = Switch();
        if (!door || !button)
        {
            ADD_FAILURE() << "no door or no switch";
            return walk;
        }
        const tsVector3 shut = door->position;
        EXPECT_EQ(door->path.currentFrame, 0);
        EXPECT_EQ(button->face.cel, -1);
        EXPECT_EQ(SectorOf(player), route::START);
        EXPECT_FALSE(player->flags & VORNTHING_UNDERWATER);
        walk.passes.push_back(SectorOf(player));

        const route::Step* previous = nullptr;
        FootfallCounter footfalls;
        for (const route::Step& step : route::STEPS)
        {
            // The long walks forward (the corridor, the stairs, the hall) are where footsteps are heard.
            const bool counted = step.ms >= 1500 && step.keys[0] == route::KEY_W && step.sector != route::START &&
                                 step.sector != route::POOL;
            if (previous)
                for (int key : previous->keys)
                    if (key && !Holds(step, key)) Key(key, 0);
            for (int key : step.keys)
                if (key && !(previous && Holds(*previous, key))) Key(key, 1);
            for (uint32_t ms = 0; ms < step.ms; ms += route::FRAME_MS)
            {
                PlayFrame();
                const int heard = footfalls.Count();
                if (counted) walk.footfalls += heard;
                if (SectorOf(player) != walk.passes.back()) walk.passes.push_back(SectorOf(player));
            }
            if (counted) walk.walkedMs += step.ms;
            walk.stepSectors.push_back(SectorOf(player));
            walk.positions.push_back(player->position);
            EXPECT_EQ(SectorOf(player), step.sector) << round << ": " << step.what;
            // The door opens only once the switch is pressed, and stays open.
            const bool pressed = &step > &route::STEPS[4];
            EXPECT_EQ(door->path.currentFrame, pressed ? 1 : 0) << round << ": " << step.what;
            previous = &step;
        }
        if (previous)
            for (int key : previous->keys)
                if (key) Key(key, 0);

        // The switch's script ran: the switch shows its second cel, the door slid into the wall (a
        // tenth beyond the doorway's width).
        EXPECT_EQ(button->face.cel, 1);
        EXPECT_NEAR(door->position.y, shut.y - 1.1f, 1e-3f);
        EXPECT_NEAR(door->position.x, shut.x, 1e-3f);
        // In the pool, under water.
        EXPECT_TRUE(player->sector->flags & VORNSECTOR_UNDERWATER);
        EXPECT_TRUE(player->flags & VORNTHING_UNDERWATER);
        EXPECT_FALSE(player->flags & VORNTHING_DEAD);
        EXPECT_EQ(walk.passes, std::vector<int>(std::begin(route::PASSES), std::end(route::PASSES))) << round;
        // A walker's footsteps come at a walker's pace: between 1.5 and 2.5 a second.
        EXPECT_GT(walk.walkedMs, 5000u);
        EXPECT_GE(walk.footfalls * 1000.0, 1.5 * walk.walkedMs) << walk.footfalls << " in " << walk.walkedMs << " ms";
        EXPECT_LE(walk.footfalls * 1000.0, 2.5 * walk.walkedMs) << walk.footfalls << " in " << walk.walkedMs << " ms";

        vornMain_RequestEndLevel();
        Tick(25);
        LeaveThroughTheVaultsToTheCredits();
        EXPECT_EQ(vornMain_IsWorldOpen(), 0);
        EXPECT_EQ(vornControl_IsOpen(), 0);
        return walk;
    }
};

TEST_F(SampleRoute, TheSwitchOpensTheDoorAndTheRouteEndsInThePool)
{
    ASSERT_EQ(StartProgram(), 1);
    PastTheIntro();
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);

    const Walk first = PlayRound(0);
    int live = 0;
    {
        CountingAllocator counting(ozMain_host);
        const Walk second = PlayRound(1);
        live = CountingAllocator::Live();
        PlayRound(2);
        // What a round takes it gives back: the third round ends where the second did.
        EXPECT_EQ(CountingAllocator::Live(), live);

        // The same keys on the same clock walk the same way.
        EXPECT_EQ(second.stepSectors, first.stepSectors);
        ASSERT_EQ(second.positions.size(), first.positions.size());
        for (size_t i = 0; i < first.positions.size(); ++i)
        {
            EXPECT_FLOAT_EQ(second.positions[i].x, first.positions[i].x) << i;
            EXPECT_FLOAT_EQ(second.positions[i].y, first.positions[i].y) << i;
            EXPECT_FLOAT_EQ(second.positions[i].z, first.positions[i].z) << i;
        }
    }
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}

// The crate in the start room gives way to the player: stood just west of it facing east, walking on
// pushes it east along the floor, and the player stays on its own side of it.
TEST_F(SampleRoute, ThePlayerPushesTheCrateAlongTheStartRoomFloor)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_TRUE(player) << boxes;
    vornThing* crate = ThingNamed("crate");
    ASSERT_NE(crate, nullptr);
    // Let the crate settle on the floor first.
    for (int i = 0; i < 10; ++i)
        PlayFrame();
    const tsVector3 before = crate->position;
    ASSERT_EQ(SectorOf(crate), route::START);
    EXPECT_NEAR(before.z, 0.5f, 0.05f);

    // A small step west of the crate, on its line, facing east.
    const float touching = player->moveSize + crate->moveSize;
    const tsVector3 stand{before.x - touching - 0.2f, before.y, player->position.z};
    const tsMatrix34 east{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
    vornThing_SetPosOrient(player, &stand, &east);
    // The closest the two came across the floor while the player pushed: it never walks into the crate.
    float closest = touching + 1.0f;
    // Walking on until the crate has gone three quarters of a metre (at most 8 s).
    Key(route::KEY_W, 1);
    for (uint32_t ms = 0; ms < 8000 && crate->position.x - before.x < 0.75f; ms += route::FRAME_MS)
    {
        PlayFrame();
        closest = std::min(closest, std::hypot(crate->position.x - player->position.x,
                                               crate->position.y - player->position.y));
    }
    Key(route::KEY_W, 0);
    EXPECT_GT(closest, touching - 0.01f);
    // The player walked on behind it.
    EXPECT_GT(player->position.x - stand.x, 0.5f);
    // Until the crate has come to rest (at most 4 s).
    PlayFrame();
    for (uint32_t ms = 0; ms < 4000 && tsVector_Length(crate->physics.velocity) != 0.0f; ms += route::FRAME_MS)
        PlayFrame();

    // Pushed east, most of a metre at least, hardly aside, come to rest on the floor of the start room.
    EXPECT_GT(crate->position.x - before.x, 0.75f);
    EXPECT_FLOAT_EQ(tsVector_Length(crate->physics.velocity), 0.0f);
    EXPECT_NEAR(crate->position.y, before.y, 0.2f);
    EXPECT_NEAR(crate->position.z, before.z, 0.05f);
    EXPECT_EQ(SectorOf(crate), route::START);
    // The player is behind it, on its line.
    EXPECT_EQ(SectorOf(player), route::START);
    EXPECT_LT(player->position.x, crate->position.x - touching + 0.01f);
    EXPECT_NEAR(player->position.y, crate->position.y, 0.3f);

    EndTheLevelAndShutDown();
}

// Running (Forward with Fast held) from the west side of the start room into what stops the player:
// the east wall, away from the doorway, and the closed door. A thing meeting a face faster than
// about 2.65 units a second is hurt as by a fall; the player runs at twice its walking pace, 2.6, so it
// meets either at full pace and keeps its full health.
TEST_F(SampleRoute, ARunnerMeetsTheClosedDoorAndTheWallsUnhurt)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_NE(player, nullptr);
    vornThing* door = ThingNamed("door");
    ASSERT_NE(door, nullptr);
    const tsVector3 shut = door->position;
    ASSERT_EQ(player->actor.health, player->actor.maxHealth);

    struct Case
    {
        const char* what;
        float y;     // the line the player runs east along, from x 2
        float stopX; // where it stands when stopped: what it met less its size
        int sector;  // where it stands then
    };
    // The wall first: a run that hurts there would leave no player for the door.
    const Case cases[] = {
        {"the east wall, south of the doorway", 2.7f, 8.0f - player->moveSize, route::START},
        {"the closed door, into the doorway", 4.0f, shut.x - 0.3f, route::DOORWAY},
    };
    const tsMatrix34 east{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
    for (const Case& c : cases)
    {
        const tsVector3 stand{2.0f, c.y, player->position.z};
        vornThing_SetPosOrient(player, &stand, &east);
        player->physics.velocity = {};
        PlayFrame();
        Key(STDKEY_LSHIFT, 1);
        Key(route::KEY_W, 1);
        // Until the run has been stopped: up to full pace, then brought to a halt.
        float fastest = 0.0f;
        bool stopped = false;
        for (uint32_t ms = 0; ms < 8000 && !stopped; ms += route::FRAME_MS)
        {
            PlayFrame();
            fastest = std::max(fastest, player->physics.velocity.x);
            stopped = fastest > 2.0f && player->physics.velocity.x < 0.1f;
        }
        for (int i = 0; i < 10; ++i)
            PlayFrame();
        Key(route::KEY_W, 0);
        Key(STDKEY_LSHIFT, 0);
        for (int i = 0; i < 25; ++i)
            PlayFrame();
        EXPECT_TRUE(stopped) << c.what;
        // It ran at its running pace, twice its walking pace: over the 2.5 where the rule starts, under
        // the 2.65 where it hurts.
        EXPECT_GT(fastest, 2.5f) << c.what;
        EXPECT_LT(fastest, 2.65f) << c.what;
        EXPECT_NEAR(player->position.x, c.stopX, 0.15f) << c.what;
        EXPECT_EQ(SectorOf(player), c.sector) << c.what;
        EXPECT_FALSE(player->flags & VORNTHING_DEAD) << c.what;
        EXPECT_EQ(player->actor.health, player->actor.maxHealth) << c.what;
        if (player->flags & VORNTHING_DEAD) break;
    }
    // The door took the blow and stayed shut.
    EXPECT_EQ(door->path.currentFrame, 0);
    EXPECT_NEAR(door->position.y, shut.y, 1e-3f);

    EndTheLevelAndShutDown();
}

// Running with a step aside (Forward, Fast and Slide held): the sideways thrust, 0.7 of the forward
// one, brings the run to some 3.2 units a second, over the speed at which a meeting hurts. Turned so
// that the run heads straight at it, the player meets the east wall of the start room and its north
// wall at that pace, and keeps its health: the level gives its walls the surface flag that spares a
// fall.
TEST_F(SampleRoute, ARunnerSteppingAsideMeetsTheWallsUnhurt)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_TRUE(player) << boxes;
    ASSERT_EQ(player->actor.health, player->actor.maxHealth);

    struct Case
    {
        const char* what;
        tsVector3 from;  // where the run starts
        float headingX, headingY; // where it heads
        int slideKey;    // the step aside
        float stopAt;    // where it stands when stopped, along the heading: what it met less its size
    };
    const float z = player->position.z;
    const Case cases[] = {
        {"the east wall, south of the doorway", {2.0f, 2.7f, z}, 1, 0, route::KEY_D, 8.0f - player->moveSize},
        {"the north wall", {1.5f, 1.5f, z}, 0, 1, route::KEY_A, 8.0f - player->moveSize},
    };
    // The thrust is (0.7 sideways, 1 forward): the player faces off its heading by atan(0.7), away
    // from the side it steps to.
    const float t = std::atan(0.7f);
    for (const Case& c : cases)
    {
        const float turn = c.slideKey == route::KEY_D ? t : -t; // counter-clockwise from the heading
        const float lx = c.headingX * std::cos(turn) - c.headingY * std::sin(turn);
        const float ly = c.headingX * std::sin(turn) + c.headingY * std::cos(turn);
        const tsMatrix34 facing{{ly, -lx, 0.0f}, {lx, ly, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
        vornThing_SetPosOrient(player, &c.from, &facing);
        player->physics.velocity = {};
        PlayFrame();
        Key(STDKEY_LSHIFT, 1);
        Key(route::KEY_W, 1);
        Key(c.slideKey, 1);
        // Until the run has been stopped: up to full pace, then brought to a halt.
        float fastest = 0.0f;
        bool stopped = false;
        for (uint32_t ms = 0; ms < 8000 && !stopped; ms += route::FRAME_MS)
        {
            PlayFrame();
            const float along = player->physics.velocity.x * c.headingX + player->physics.velocity.y * c.headingY;
            fastest = std::max(fastest, along);
            stopped = fastest > 2.0f && along < 0.1f;
        }
        for (int i = 0; i < 10; ++i)
            PlayFrame();
        Key(c.slideKey, 0);
        Key(route::KEY_W, 0);
        Key(STDKEY_LSHIFT, 0);
        for (int i = 0; i < 25; ++i)
            PlayFrame();
        EXPECT_TRUE(stopped) << c.what;
        // Straight at it, faster than a fall that hurts: (3.1 - 2.5)^2 x 45 would be 16 health.
        EXPECT_GT(fastest, 3.1f) << c.what;
        EXPECT_NEAR(player->position.x * c.headingX + player->position.y * c.headingY, c.stopAt, 0.15f) << c.what;
        EXPECT_FALSE(player->flags & VORNTHING_DEAD) << c.what;
        EXPECT_EQ(player->actor.health, player->actor.maxHealth) << c.what;
        if (player->flags & VORNTHING_DEAD) break;
    }

    EndTheLevelAndShutDown();
}

// An actor sent away at the pace of flight (2.5 times its thrust, as flee and dodge send it) settles
// near 2.5 x 4.0 / 3, some 3.3 units a second; the guard sent so into the yard's south wall meets it at
// that pace and keeps its health.
TEST_F(SampleRoute, AGuardFleeingIntoAWallIsUnhurt)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_TRUE(player) << boxes;
    vornThing* guard = ThingNamed("guard");
    ASSERT_TRUE(guard && guard->aiActor);
    ASSERT_EQ(SectorOf(guard), route::YARD);
    ASSERT_EQ(guard->actor.health, guard->actor.maxHealth);
    const tsVector3 from{48.0f, 5.0f, guard->position.z};
    const tsMatrix34 south{{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
    vornThing_SetPosOrient(guard, &from, &south);
    guard->physics.velocity = {};
    const tsVector3 away{48.0f, -4.0f, guard->position.z};
    float fastest = 0.0f;
    bool stopped = false;
    for (uint32_t ms = 0; ms < 8000 && !stopped; ms += route::FRAME_MS)
    {
        // Flight sends it again and again while it lasts.
        vornAI_SetMovePos(guard->aiActor, &away, 2.5f);
        PlayFrame();
        fastest = std::max(fastest, -guard->physics.velocity.y);
        stopped = fastest > 2.0f && guard->position.y < 0.5f && -guard->physics.velocity.y < 0.1f;
    }
    EXPECT_TRUE(stopped);
    EXPECT_GT(fastest, 3.1f);
    EXPECT_NEAR(guard->position.y, guard->moveSize, 0.15f);
    EXPECT_FALSE(guard->flags & VORNTHING_DEAD);
    EXPECT_EQ(guard->actor.health, guard->actor.maxHealth);

    EndTheLevelAndShutDown();
}
} // namespace

// The passage behind the duellist's court is the way out: walking into it ends the level, won, and the
// end screens and the cutscene follow, then the second level, and after it the credits.
TEST_F(SampleRoute, WalkingIntoThePassageBehindTheCourtEndsTheLevel)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_TRUE(player) << boxes;
    // At the court's east end, facing east into the passage.
    const tsVector3 stand{59.3f, 4.0f, 5.9f};
    const tsMatrix34 east{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
    vornThing_SetPosOrient(player, &stand, &east);
    vornThing_MoveToSector(player, &vornWorld_current->sectors[route::COURT], 1);
    for (int i = 0; i < 5; ++i)
        PlayFrame();
    EXPECT_NE(ozGameState_RequestedState(), OZGAMESTATE_LEVELEND) << "not before the passage";
    Key(route::KEY_W, 1);
    for (uint32_t ms = 0; ms < 1500 && ozGameState_RequestedState() != OZGAMESTATE_LEVELEND; ms += route::FRAME_MS)
        PlayFrame();
    Key(route::KEY_W, 0);
    EXPECT_EQ(SectorOf(player), route::PASSAGE);
    LeaveThroughTheVaultsToTheCredits();
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}

// The key card and the health pack along the south wall of the start room: walking over them puts them
// into the player's bins (their scripts decide), the card goes for good, the pack hides until it
// returns; the item list read at start-up defined the bins, and the inventory bar shows the kit.
TEST_F(SampleRoute, ThePlayerPicksUpTheItemsAndTheInventoryBarShowsThem)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_TRUE(player) << boxes;
    ASSERT_STREQ(vornInventory_BinAt(40)->name, "medkit");
    EXPECT_NE(vornInventory_BinAt(40)->script, nullptr); // its script, from the resource folders
    EXPECT_EQ(vornInventory_BinAt(46)->flags, VORNBIN_DEFINED | VORNBIN_ITEM | VORNBIN_LEVEL_RESET);
    EXPECT_EQ(vornInventory_GetHotkey(0)->bin, 40);
    vornThing* card = ThingNamed("keycard");
    vornThing* pack = ThingNamed("medpack");
    ASSERT_TRUE(card && pack);
    const uint32_t cardSignature = card->signature;

    // West of the pack on the line of both, facing east; walk on past the card.
    const tsVector3 stand{pack->position.x - 1.0f, pack->position.y, player->position.z};
    const tsMatrix34 east{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
    vornThing_SetPosOrient(player, &stand, &east);
    // Walking until past the card (at most 8 s).
    Key(route::KEY_W, 1);
    for (uint32_t ms = 0; ms < 8000 && player->position.x <= card->position.x + 0.1f; ms += route::FRAME_MS)
        PlayFrame();
    Key(route::KEY_W, 0);
    EXPECT_GT(player->position.x, card->position.x);
    EXPECT_EQ(vornInventory_GetAmount(player, 46), 1.0f);
    EXPECT_EQ(vornInventory_GetAmount(player, 40), 1.0f);
    EXPECT_TRUE(card->signature != cardSignature || (card->flags & VORNTHING_REMOVE) || card->type == VORNTHING_FREE);
    EXPECT_TRUE(pack->flags & VORNTHING_DORMANT);
    EXPECT_EQ(pack->lifetimeMs > 25000u && pack->lifetimeMs <= 30000u, true) << pack->lifetimeMs;

    // The next item is the kit; the bar shows it on the frames drawn after.
    vornInventory_SelectItem(player, vornInventory_NextBin(player, vornInventory_GetCurItem(player), VORNBIN_ITEM));
    EXPECT_EQ(vornInventory_GetCurItem(player), 40);
    vornInventory_bar.showItems = 1;
    Tick(60);
    const ozHudInvLayout* bar = ozHudInv_GetLayout();
    EXPECT_EQ(bar->shown, 1);
    EXPECT_EQ(bar->barX, (640 - 24) / 2);
    EXPECT_EQ(bar->barY, 480 - 36);
    EXPECT_EQ(bar->columnX, 640 - 32);
    EXPECT_EQ(bar->rows, (480 - 76) / 28);
    EXPECT_EQ(boxes, "");
    // The player's figure bends its head with its pitch: the neck joint is the head's node.
    ASSERT_NE(player->animClass, nullptr);
    const int32_t neck = player->animClass->joints[1];
    ASSERT_GE(neck, 0);
    ASSERT_NE(player->render.extraAngles, nullptr);
    vornPlayerControl_SetHeadPitch(player, 30.0f);
    EXPECT_FLOAT_EQ(player->render.extraAngles[neck].x, 15.0f);
    vornPlayerControl_SetHeadPitch(player, 0.0f);
    // An amount beyond the int range (a script's, past the bin's bounds) keeps the bar up.
    for (const auto& [amount, shown] : {std::pair{3.0e9f, 1}, std::pair{1.0f, 1}})
    {
        vornInventory_GetSlot(player, 40)->amount = amount;
        vornInventory_bar.showItems = 1;
        Tick(3);
        EXPECT_EQ(ozHudInv_GetLayout()->shown, shown) << amount;
    }

    vornMain_RequestEndLevel();
    Tick(25);
    Tick(25);
    ozMain_Shutdown();
}

// The level hands the player the blaster and the beam and takes up the blaster; held fire in the yard,
// facing the guard in its far corner, repeats its bolts until the guard falls, each bolt spending a
// charge.
TEST_F(SampleRoute, ThePlayerShootsTheGuardDown)
{
    vornThing* player = IntoANewSampleGame();
    ASSERT_TRUE(player) << boxes;
    for (uint32_t ms = 0; ms < 500; ms += route::FRAME_MS)
        PlayFrame();
    EXPECT_EQ(vornInventory_GetCurWeapon(player), 2) << "the blaster is taken up";
    EXPECT_EQ(vornInventory_GetAmount(player, 11), 30.0f) << "the blaster's energy";
    EXPECT_EQ(vornInventory_GetAmount(player, 12), 10.0f) << "the beam's power cells";
    vornThing* guard = ThingNamed("guard");
    ASSERT_NE(guard, nullptr);
    ASSERT_EQ(guard->type, VORNTHING_ACTOR);
    const uint32_t signature = guard->signature;

    vornThing_Detach(player);
    const tsVector3 stand{guard->position.x - 4.0f, guard->position.y, guard->position.z};
    const tsMatrix34 east{{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
    vornThing_SetPosOrient(player, &stand, &east);
    vornThing_MoveToSector(player, &vornWorld_current->sectors[route::YARD], 1);
    PlayFrame();
    Key(STDKEY_LCONTROL, 1);
    bool fell = false;
    for (uint32_t ms = 0; ms < 4000 && !fell; ms += route::FRAME_MS)
    {
        PlayFrame();
        fell = guard->signature != signature || (guard->flags & VORNTHING_DEAD) || guard->actor.health <= 0.0f;
    }
    Key(STDKEY_LCONTROL, 0);
    EXPECT_TRUE(fell) << "health " << guard->actor.health;
    const float spent = 30.0f - vornInventory_GetAmount(player, 11);
    EXPECT_GE(spent, 2.0f) << "two bolts at least fell a guard of 30";
    EXPECT_LE(spent, 4.0f);
    EXPECT_EQ(player->actor.health, 100.0f) << "the bolts spare their shooter";

    vornMain_RequestEndLevel();
    Tick(25);
    Tick(25);
    ozMain_Shutdown();
}
