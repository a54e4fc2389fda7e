// The engine playing a level with its controls and players: a generated level with a player thing,
// opened and started as the game does, the player driven by keys held on the input layer while only
// the engine tick runs (it reads the controls and moves the things), and the controls and players
// following the level's open and close.

#include "Engine/engineKit.h"

#include "vornControl.h"
#include "vornMain.h"
#include "vornPlayer.h"
#include "vornPlayerControl.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdControl.h"
#include "stdPalEffects.h"

#include "platEvents.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// A walking body of radius 0.2 standing 0.25 over its floor, as a level's player template says it.
const char* const WALKER = "walker none type=player move=physics collide=1 size=0.2 movesize=0.2 mass=2 "
                           "height=0.25 physflags=0x843 surfdrag=3 staticdrag=0.3 maxthrust=2 maxrotthrust=90 "
                           "health=100";
} // namespace

class EnginePlayTest : public EngineTest
{
protected:
    // The input layer stamps key events with the test clock: it runs in step with the engine's.
    EnginePlayTest() { platTest_UseVirtualClock(1, engineKit::now); }
    ~EnginePlayTest() override
    {
        platEvents_Clear();
        platTest_UseVirtualClock(0, 0);
    }

    // Two rooms along x, the player standing in the first one, facing +y.
    void StartWithLevel()
    {
        WriteAssets();
        WriteBox("walk.ozl", {"--rooms", "2", "--template", WALKER, "--thing", "walker hero 0"});
        StartEngine();
        // What the game layer's hot-key start-up does after the engine's.
        vornControl_SetDefaultBindings();
        vornControl_AddHandler(vornPlayerControl_HandleControls);
    }

    vornThing* OpenAndStart()
    {
        EXPECT_EQ(1, vornMain_OpenWorld("walk.ozl")) << TestHost::errors;
        vornMain_StartLevel();
        vornThing* hero = vornThing_GetByIndex(0);
        EXPECT_NE(nullptr, hero);
        return hero;
    }

    int Step()
    {
        platTest_AdvanceClock(20);
        return Tick(20);
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }

    static void Key(int code, int down) { platTest_InjectKey(nullptr, code, down); }
};

TEST_F(EnginePlayTest, TheEngineTickAloneMovesTheLocalPlayerFromHeldKeys)
{
    StartWithLevel();
    vornThing* hero = OpenAndStart();
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(hero, vornPlayer_localThing);
    EXPECT_EQ(hero, vornWorld_current->localPlayer);
    EXPECT_EQ(&vornPlayer_slots[0], hero->actor.player);
    EXPECT_TRUE(vornPlayer_slots[0].flags & VORNPLAYER_IN_USE);
    EXPECT_FALSE(hero->flags & VORNTHING_REMOTE);
    EXPECT_EQ(1, vornControl_IsOpen());

    Ticks(30); // settle on the floor
    const tsVector3 rest = hero->position;
    Ticks(10);
    EXPECT_FLOAT_EQ(rest.y, hero->position.y) << "nothing held, nothing moves";

    Key(STDKEY_UP, 1);
    Ticks(15);
    Key(STDKEY_UP, 0);
    Ticks(30);
    EXPECT_GT(hero->position.y, rest.y + 0.1f);
    EXPECT_NEAR(rest.x, hero->position.x, 0.01f);

    // Turning left: the facing turns away from +y toward -x.
    Key(STDKEY_LEFT, 1);
    Ticks(10);
    Key(STDKEY_LEFT, 0);
    Ticks(2);
    EXPECT_LT(hero->orientation.forward.x, -0.1f);

    // While the engine waits for a host's world state its reduced tick reads no controls.
    Ticks(30);
    const tsVector3 before = hero->position;
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
    Key(STDKEY_UP, 1);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(1, Step());
    Key(STDKEY_UP, 0);
    EXPECT_NEAR(before.x, hero->position.x, 0.001f);
    EXPECT_NEAR(before.y, hero->position.y, 0.001f);
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_AWAIT_STATE;
}

TEST_F(EnginePlayTest, ControlsAndPlayersOpenAndCloseWithTheLevel)
{
    StartWithLevel();
    EXPECT_EQ(0, vornControl_IsOpen()) << "no level yet";
    const int beforeOpen = CountingAllocator::Live();
    for (int round = 0; round < 2; ++round)
    {
        vornThing* hero = OpenAndStart();
        ASSERT_NE(nullptr, hero);
        EXPECT_EQ(1, vornControl_IsOpen()) << round;
        EXPECT_EQ(hero, vornPlayer_localThing) << round;
        const int tint = vornPlayer_slots[0].tintEffect;
        const int sectorTint = vornPlayer_slots[0].sectorTintEffect;
        EXPECT_GE(tint, 0);
        EXPECT_GE(sectorTint, 0);
        Ticks(3);

        vornMain_CloseWorld();
        EXPECT_EQ(0, vornControl_IsOpen()) << round;
        EXPECT_EQ(nullptr, vornPlayer_local);
        EXPECT_EQ(nullptr, vornPlayer_localThing);
        EXPECT_EQ(-1, vornPlayer_slots[0].tintEffect);
        // Both palette effects were given back: the next two taken are the same slots.
        const int a = stdPalEffects_NewEffect(9), b = stdPalEffects_NewEffect(9);
        EXPECT_EQ(std::min(tint, sectorTint), a);
        EXPECT_EQ(std::max(tint, sectorTint), b);
        stdPalEffects_FreeEffect(a);
        stdPalEffects_FreeEffect(b);
        for (const vornPlayerInfo& p : vornPlayer_slots)
        {
            EXPECT_EQ(nullptr, p.thing) << "a slot points into the freed level";
            EXPECT_EQ(nullptr, p.startSector);
            EXPECT_FALSE(p.flags & VORNPLAYER_HAS_THING);
        }
        EXPECT_EQ(beforeOpen, CountingAllocator::Live()) << round;
    }
    StopEngine();
    EXPECT_EQ(baseline, CountingAllocator::Live());
}

// A multiplayer level puts the local player back at its start with full health when it starts; a
// single-play level leaves it as it stands (its state comes from the level or a saved game).
TEST_F(EnginePlayTest, AMultiplayerLevelStartRespawnsTheLocalPlayer)
{
    StartWithLevel();
    for (const bool multiplayer : {false, true})
    {
        ASSERT_EQ(1, multiplayer ? vornMain_OpenWorldMultiplayer("walk.ozl") : vornMain_OpenWorld("walk.ozl"));
        if (multiplayer)
        {
            // The multiplayer start makes the slot local.
            vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
            vornPlayer_SetLocal(0);
        }
        vornThing* hero = vornThing_GetByIndex(0);
        ASSERT_NE(nullptr, hero);
        ASSERT_EQ(hero, vornPlayer_localThing);
        const float startX = vornPlayer_slots[0].startPlacement.pos.x;
        hero->actor.health = 5.0f;
        hero->flags |= VORNTHING_DEAD;
        tsVector3 moved = hero->position;
        moved.x += 1.0f;
        vornThing_SetPosOrient(hero, &moved, nullptr);
        vornMain_StartLevel();
        if (multiplayer)
        {
            EXPECT_FLOAT_EQ(100.0f, hero->actor.health);
            EXPECT_FALSE(hero->flags & VORNTHING_DEAD);
            EXPECT_FLOAT_EQ(startX, hero->position.x);
        }
        else
        {
            EXPECT_FLOAT_EQ(5.0f, hero->actor.health);
            EXPECT_TRUE(hero->flags & VORNTHING_DEAD);
            EXPECT_FLOAT_EQ(startX + 1.0f, hero->position.x);
        }
        vornMain_CloseWorld();
    }
}

// The level and saved-game opens set the players up for the level; the multiplayer open leaves that
// to the multiplayer start, which knows which slot is local.
TEST_F(EnginePlayTest, OnlyTheMultiplayerOpenLeavesThePlayersUnset)
{
    StartWithLevel();
    struct Case
    {
        int (*open)(const char*);
        bool setUp;
    };
    const Case cases[] = {{vornMain_OpenWorldMultiplayer, false}, {vornMain_OpenWorld, true},
                          {vornMain_OpenWorldForLoad, true}, {vornMain_OpenWorldMultiplayer, false}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(1, c.open("walk.ozl"));
        vornThing* hero = vornThing_GetByIndex(0);
        ASSERT_NE(nullptr, hero);
        EXPECT_EQ(c.setUp ? hero : nullptr, vornPlayer_localThing);
        EXPECT_EQ(c.setUp ? hero : nullptr, vornWorld_current->localPlayer);
        EXPECT_EQ(c.setUp, vornPlayer_slots[0].tintEffect >= 0) << "the local player's palette effects";
        vornMain_CloseWorld();
    }
}
