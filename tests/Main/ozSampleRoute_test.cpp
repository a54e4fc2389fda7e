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
              route::KEY_SPACE == STDKEY_SPACE);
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

    // The program started and past its intro, in a new game of the sample episode with the default
    // bindings (until the game gives a new player them); the player, or null when the level did not open.
    vornThing* IntoANewGame()
    {
        if (StartProgram() != 1) return nullptr;
        SkipIntro();
        Tick(30);
        if (ozGameState_NewGame("sample") != 1) return nullptr;
        Tick(30);
        if (!vornMain_IsWorldOpen() || !Player()) return nullptr;
        if (!vornControl_GetBindingCount(VORNCONTROL_FORWARD)) vornControl_SetDefaultBindings();
        return Player();
    }

    // A new game of the sample episode walked along the route, then ended back to the main menu.
    Walk PlayRound(int round)
    {
        Walk walk;
        EXPECT_EQ(ozGameState_NewGame("sample"), 1) << boxes;
        Tick(30);
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_PLAY) << boxes;
        if (!vornMain_IsWorldOpen() || !Player())
        {
            ADD_FAILURE() << "the level did not open";
            return walk;
        }
        EXPECT_STREQ(vornWorld_current->fileName, "sample.ozl");
        EXPECT_EQ(static_cast<int>(vornWorld_current->sectorCount), route::SECTOR_COUNT);
        EXPECT_EQ(vornControl_IsOpen(), 1);
        // Until the game gives a new player the default bindings.
        if (!vornControl_GetBindingCount(VORNCONTROL_FORWARD)) vornControl_SetDefaultBindings();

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
    SkipIntro();
    Tick(30);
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
    vornThing* player = IntoANewGame();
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
    Key(route::KEY_W, 1);
    for (uint32_t ms = 0; ms < 2000; ms += route::FRAME_MS)
    {
        PlayFrame();
        closest = std::min(closest, std::hypot(crate->position.x - player->position.x,
                                               crate->position.y - player->position.y));
    }
    Key(route::KEY_W, 0);
    EXPECT_GT(closest, touching - 0.01f);
    // The player walked on behind it.
    EXPECT_GT(player->position.x - stand.x, 0.5f);
    for (uint32_t ms = 0; ms < 2000; ms += route::FRAME_MS)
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

    vornMain_RequestEndLevel();
    Tick(25);
    Tick(25);
    EXPECT_EQ(vornMain_IsWorldOpen(), 0);
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}
} // namespace

// The passage behind the duellist's court is the way out: walking into it ends the level, won, and the
// end screens and the cutscene follow, then the second level, and after it the credits.
TEST_F(SampleRoute, WalkingIntoThePassageBehindTheCourtEndsTheLevel)
{
    vornThing* player = IntoANewGame();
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
    vornThing* player = IntoANewGame();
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
    Key(route::KEY_W, 1);
    for (uint32_t ms = 0; ms < 3000; ms += route::FRAME_MS)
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
    vornThing* player = IntoANewGame();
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
