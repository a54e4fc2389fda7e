// The local player on a generated level with three player starts, driven by recorded input: keys and
// mouse motion injected at virtual times, the control step reading them, the thing update moving the
// player with physics and collision. Scripts are not wired yet: what they would be told is recorded.

#include "physicsTest.h"
#include "support/neckKit.h"

#include "vornCamera.h"
#include "vornControl.h"
#include "vornPlayer.h"
#include "vornPlayerAction.h"
#include "vornPlayerControl.h"

#include "vornSoundClass.h"

#include "stdControl.h"
#include "stdPalEffects.h"
#include "stdRandom.h"

#include "platEvents.h"
#include "platTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<int> sounds;
std::vector<std::string> loads;
std::vector<std::u16string> shown;
vornSoundClass someSounds{};

// Rooms along x, all 8 deep: a hall with two starts, a room whose walls answer scripts with the third
// start, a water room and a pit.
std::vector<levelKit::Room> Rooms()
{
    std::vector<levelKit::Room> rooms(4);
    const float x[5] = {0, 8, 12, 16, 20};
    for (int i = 0; i < 4; ++i)
    {
        rooms[i].x0 = x[i];
        rooms[i].x1 = x[i + 1];
        rooms[i].y1 = 8;
        rooms[i].ceiling = 3;
    }
    rooms[1].wallFlags |= VORNSURFACE_REPORTS;
    rooms[2].sectorFlags = VORNSECTOR_UNDERWATER;
    rooms[3].floor0 = rooms[3].floor1 = -40;
    rooms[3].sectorFlags = VORNPLAYER_SECTOR_PIT;
    return rooms;
}

const tsVector3 STARTS[3] = {{2, 2, 0.25f}, {6, 2, 0.25f}, {10, 4, 0.25f}};
const int START_ROOM[3] = {0, 0, 1};
} // namespace

class vornPlayerTest : public PhysicsTest
{
protected:
    vornPlayerTest()
    {
        sounds.clear();
        loads.clear();
        shown.clear();
        platTest_UseVirtualClock(1, 200000);
        host.table.getTimeMs = platTest_TimeMs;
        stdPalEffects_Startup(nullptr);
        vornCamera_Startup();
        vornControl_Startup();
        vornControl_SetDefaultBindings();
        vornControl_AddHandler(vornPlayerControl_HandleControls);
        vornPlayer_Startup();
        vornPlayerAction_Reset();
        vornPlayerControl_Reset();
        vornWorldHooks hooks = *vornWorld_GetHooks();
        hooks.things.soundMode = [](vornThing*, int mode) {
            sounds.push_back(mode);
            return 0u;
        };
        vornWorld_SetHooks(&hooks);
        vornPlayerHooks playerHooks{};
        playerHooks.loadGame = [](const char* name) -> int
        {
            loads.push_back(name);
            return 0;
        };
        vornPlayer_SetHooks(&playerHooks);
        vornPlayerControlHooks control{};
        control.showMessage = [](const char16_t* text) { shown.push_back(text); };
        vornPlayerControl_SetHooks(&control);

        Build(Rooms());
        std::snprintf(world->fileName, sizeof world->fileName, "%s", "hall.ozl");
        for (int i = 0; i < 3; ++i)
            starts[i] = Make(levelKit::Player(), STARTS[i], START_ROOM[i]);
        vornPlayer_OpenLevel(world);
        vornPlayer_SetLocal(0);
        vornPlayer_InitEffects();
        vornCamera_ResetForLevel();
        player = starts[0];
        player->soundClass = &someSounds;
        vornTime_gameTimeMs = 0;
        vornControl_Open();
        stdControl_ReadAll();
        Frames(20, 5); // settle on the floors
    }

    ~vornPlayerTest() override
    {
        vornControl_Close();
        vornPlayer_Shutdown();
        vornControl_Shutdown();
        vornCamera_Shutdown();
        stdPalEffects_Shutdown();
        platEvents_Clear();
        platTest_UseVirtualClock(0, 0);
    }

    // One engine frame: the control step reads the input recorded so far, then the things move.
    static void Frame(uint32_t ms)
    {
        platTest_AdvanceClock(ms);
        vornTime_frameMs = ms;
        vornTime_frameSeconds = static_cast<float>(ms) * 0.001f;
        vornTime_framesPerSecond = 1000.0f / static_cast<float>(ms);
        vornTime_gameTimeMs += ms;
        vornControl_Tick(vornTime_frameSeconds, ms);
        vornThing_TickAll(vornTime_frameSeconds, ms);
        ++vornTime_frameCounter;
    }
    static void Frames(uint32_t ms, int n)
    {
        for (int i = 0; i < n; ++i)
            Frame(ms);
    }
    static void Key(int code, int down) { platTest_InjectKey(nullptr, code, down); }
    // Holds the keys for the frames, then lets them go.
    static void Hold(std::initializer_list<int> keys, int frames, uint32_t ms = 20)
    {
        for (int k : keys)
            Key(k, 1);
        Frames(ms, frames);
        for (int k : keys)
            Key(k, 0);
        Frame(ms);
    }
    static void Tap(int key)
    {
        Key(key, 1);
        Key(key, 0);
        Frame(20);
    }

    void PutAt(tsVector3 at, int room, float yaw = 0.0f, bool onFloor = true)
    {
        vornThing_Detach(player);
        tsMatrix34 m;
        const tsVector3 angles{0.0f, yaw, 0.0f};
        const tsVector3 zero{};
        tsMatrix_BuildFromAnglesAndPos34(&m, &angles, &zero);
        vornThing_SetPosOrient(player, &at, &m);
        vornThing_MoveToSector(player, &world->sectors[room], 1);
        vornPhysics_StopMotion(player);
        if (onFloor) vornPhysics_AttachToFloor(player, 1);
    }

    float Yaw() const { return std::atan2(-player->orientation.forward.x, player->orientation.forward.y) * 57.2957795f; }

    vornThing* starts[3] = {};
    vornThing* player = nullptr;
};

// The player's names last as long as the engine: a new start after a shutdown names no player, so the
// local slot (and the saves' folder named after it) is as in a new process until a player is chosen.
TEST(vornPlayerNames, ANewStartAfterAShutdownNamesNoPlayer)
{
    ASSERT_EQ(vornPlayer_Startup(), 1);
    vornPlayer_SetNames(u"Jan", u"Lobby");
    EXPECT_EQ(std::u16string(vornPlayer_slots[0].name), u"Jan");
    vornPlayer_Shutdown();
    ASSERT_EQ(vornPlayer_Startup(), 1);
    EXPECT_EQ(std::u16string(vornPlayer_GetName(0)), u"");
    EXPECT_EQ(std::u16string(vornPlayer_GetName(1)), u"");
    vornPlayer_SetLocal(0);
    EXPECT_EQ(std::u16string(vornPlayer_slots[0].name), u"");
    EXPECT_EQ(std::u16string(vornPlayer_slots[0].secondName), u"");
    vornPlayer_Shutdown();
}

TEST_F(vornPlayerTest, TheLevelsPlayerThingsTakeTheSlotsAndTheFirstIsLocal)
{
    EXPECT_EQ(3, vornPlayer_count);
    EXPECT_EQ(player, vornPlayer_localThing);
    EXPECT_EQ(player, world->localPlayer);
    EXPECT_EQ(&vornPlayer_slots[0], player->actor.player);
    EXPECT_FALSE(player->flags & VORNTHING_REMOTE);
    EXPECT_TRUE(starts[1]->flags & VORNTHING_REMOTE);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(VORNPLAYER_HAS_THING, vornPlayer_slots[i].flags & VORNPLAYER_HAS_THING);
        EXPECT_EQ(&world->sectors[START_ROOM[i]], vornPlayer_slots[i].startSector);
        EXPECT_FLOAT_EQ(STARTS[i].x, vornPlayer_slots[i].startPlacement.pos.x);
    }
    EXPECT_EQ(nullptr, vornPlayer_slots[3].thing);
    EXPECT_EQ(VORNTHING_ON_SURFACE, player->attachFlags);
    EXPECT_NEAR(0.25f, player->position.z, 0.01f);

    // A start by number: the third puts the player in the second room on its floor; a start before the
    // first (the console's "jump 0") or past the slots is refused.
    vornPlayerAction_MoveToStart(player, 2);
    EXPECT_EQ(&world->sectors[1], player->sector);
    EXPECT_FLOAT_EQ(10.0f, player->position.x);
    EXPECT_EQ(VORNTHING_ON_SURFACE, player->attachFlags);
    // A number outside the slots is refused before anything happens to the thing; a slot without a start
    // only stops the thing where it is; the last slot is a start like any other.
    struct Case
    {
        int start;
        float x;       // where the player ends
        float speedX;  // its velocity after
    };
    vornPlayer_slots[31].flags |= VORNPLAYER_HAS_THING;
    vornPlayer_slots[31].startSector = &world->sectors[START_ROOM[0]];
    vornPlayer_slots[31].startPlacement = vornPlayer_slots[0].startPlacement;
    for (const Case& c : {Case{-1, 10.0f, 1.0f}, Case{32, 10.0f, 1.0f}, Case{3, 10.0f, 0.0f},
                          Case{31, STARTS[0].x, 0.0f}})
    {
        player->physics.velocity = {1.0f, 0.0f, 0.0f};
        vornPlayerAction_MoveToStart(player, c.start);
        EXPECT_FLOAT_EQ(c.x, player->position.x) << c.start;
        EXPECT_FLOAT_EQ(c.speedX, player->physics.velocity.x) << c.start;
    }
    vornPlayer_slots[31].flags &= ~VORNPLAYER_HAS_THING;
    vornPlayer_slots[31].startSector = nullptr;
}

// Slot numbers from a peer or a script are checked at each use: -1 and 32 change nothing, 31 is a slot
// like any other.
TEST_F(vornPlayerTest, SlotNumbersOutsideTheThirtyTwoChangeNothing)
{
    vornPlayer_slots[2].flags |= VORNPLAYER_IN_USE;
    vornPlayer_slots[2].netId = 7;
    for (const int slot : {-1, VORNPLAYER_MAX})
    {
        EXPECT_EQ(3, vornPlayer_SetLocal(slot)) << slot;
        EXPECT_EQ(0, vornPlayer_localSlot) << slot;
        EXPECT_EQ(player, vornPlayer_localThing) << slot;
        vornPlayer_ResetSlot(slot);
        vornPlayer_FreeSlot(slot);
        EXPECT_EQ(0, vornPlayer_AttachSlot(slot, 9)) << slot;
        EXPECT_EQ(7, vornPlayer_slots[2].netId) << slot;
        EXPECT_EQ(-1, vornPlayer_GetIndexOfNetId(9)) << slot;
    }
    // A slot without a thing cannot be attached; the last slot is reset like any other.
    EXPECT_EQ(0, vornPlayer_AttachSlot(31, 9));
    vornPlayer_slots[31].netId = 5;
    vornPlayer_ResetSlot(31);
    EXPECT_EQ(0, vornPlayer_slots[31].netId);
    vornPlayer_slots[2].flags &= ~VORNPLAYER_IN_USE;
    vornPlayer_slots[2].netId = 0;
}

TEST_F(vornPlayerTest, MoreThan32PlayerThingsBindOnlyTheFirst32)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(1, 40, 40);
    level.thingCapacity = 64;
    Build(level);
    for (int i = 0; i < 40; ++i)
        Make(levelKit::Player(), {1.0f + static_cast<float>(i), 2, 0.25f}, 0);
    vornPlayer_OpenLevel(world);
    EXPECT_EQ(32, vornPlayer_count);
    EXPECT_FLOAT_EQ(32.0f, vornPlayer_slots[31].startPlacement.pos.x);
    EXPECT_EQ(nullptr, world->things[32].actor.player);
}

TEST_F(vornPlayerTest, WalksRunsBacksStrafesAndTurns)
{
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        float forward, sideways; // as parts of a plain walk's distance
    };
    const Case cases[] = {
        {"walk", {STDKEY_W}, 1.0f, 0.0f},
        {"run", {STDKEY_W, STDKEY_LSHIFT}, 2.0f, 0.0f},
        {"slow walk", {STDKEY_W, STDKEY_CAPITAL}, 0.5f, 0.0f},
        {"back", {STDKEY_S}, -0.5f, 0.0f},
        {"strafe right", {STDKEY_D}, 0.0f, 0.7f},
        {"crouched", {STDKEY_W, STDKEY_C}, 0.5f * 0.8f, 0.0f},
    };
    float walk = 0.0f;
    for (const Case& c : cases)
    {
        PutAt({2, 1, 0.25f}, 0);
        Frames(20, 2);
        const tsVector3 from = player->position;
        for (int k : c.keys)
            Key(k, 1);
        Frames(20, 50);
        const float dy = player->position.y - from.y, dx = player->position.x - from.x;
        for (int k : c.keys)
            Key(k, 0);
        Frame(20);
        if (walk == 0.0f) walk = dy;
        ASSERT_GT(walk, 0.3f);
        EXPECT_NEAR(c.forward, dy / walk, 0.05f) << c.what;
        EXPECT_NEAR(c.sideways, dx / walk, 0.05f) << c.what;
        EXPECT_EQ(VORNTHING_ON_SURFACE, player->attachFlags) << c.what;
    }
    EXPECT_FALSE(player->physics.flags & VORNPHYS_CROUCHING) << "let go of the duck key";

    // Turning: the left arrow at the full rotation thrust for half a second; the mouse by its counts.
    PutAt({4, 4, 0.25f}, 0);
    Hold({STDKEY_LEFT}, 25);
    EXPECT_NEAR(45.0f, Yaw(), 2.0f);
    const float before = Yaw();
    platTest_InjectMouseMotion(25, 0);
    Frame(40); // frames under 25 ms would spread the motion over two
    EXPECT_NEAR(before - 25.0f * 0.4f, Yaw(), 0.1f);
    // Slide toggle: the turn keys strafe instead.
    const tsVector3 from = player->position;
    Hold({STDKEY_LMENU, STDKEY_RIGHT}, 25);
    EXPECT_NEAR(before - 10.0f, Yaw(), 0.1f);
    EXPECT_GT(std::hypot(player->position.x - from.x, player->position.y - from.y), 0.1f);
}

// The mouse turns by its counts times the binding's sensitivity, whatever the frames' lengths: the
// setup page's slider values (0, the default 10, 50, 70, 100) and the sensitivities they store.
TEST_F(vornPlayerTest, AMouseCountTurnsByTheSensitivityAtAnyFrameRate)
{
    vornControlBinding* mouseX = nullptr;
    for (int i = 0; i < vornControl_GetBindingCount(VORNCONTROL_TURN); ++i)
        if (vornControlBinding* b = vornControl_GetBinding(VORNCONTROL_TURN, i); b->code == STDCONTROL_AXIS_MOUSE_X)
            mouseX = b;
    ASSERT_NE(mouseX, nullptr);
    struct Case
    {
        int slider;
        float sensitivity; // degrees per count
    };
    const Case cases[] = {{0, 0.25f}, {10, 0.4f}, {50, 1.0f}, {70, 2.2f}, {100, 4.0f}};
    for (const Case& c : cases)
        for (const uint32_t ms : {10u, 20u, 40u})
        {
            mouseX->sensitivity = c.sensitivity;
            PutAt({4, 4, 0.25f}, 0, 0.0f);
            Frames(ms, 2);
            // 30 counts to the left, a third in each of three frames.
            for (int f = 0; f < 3; ++f)
            {
                platTest_InjectMouseMotion(-10, 0);
                Frame(ms);
            }
            Frames(ms, 2);
            EXPECT_NEAR(Yaw(), 30.0f * c.sensitivity, 0.05f) << "slider " << c.slider << ", frames of " << ms << " ms";
        }
}

// The turn keys turn at the full rotation thrust walking or running (the speed factor counts only
// below 1), at half of it slowed down.
TEST_F(vornPlayerTest, TheTurnKeysTurnAtTheRotationThrustAndRunningTurnsNoFaster)
{
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        float degrees; // in half a second
    };
    const Case cases[] = {
        {"walking", {STDKEY_LEFT}, 45.0f},
        {"running", {STDKEY_LEFT, STDKEY_LSHIFT}, 45.0f},
        {"slowed", {STDKEY_LEFT, STDKEY_CAPITAL}, 22.5f},
        {"right", {STDKEY_RIGHT}, -45.0f},
    };
    ASSERT_FLOAT_EQ(player->actor.maxRotThrust, 90.0f);
    for (const Case& c : cases)
    {
        PutAt({4, 4, 0.25f}, 0);
        Frames(20, 2);
        for (int k : c.keys)
            Key(k, 1);
        Frames(20, 25);
        for (int k : c.keys)
            Key(k, 0);
        Frame(20);
        EXPECT_NEAR(Yaw(), c.degrees, 1.0f) << c.what;
    }
}

TEST_F(vornPlayerTest, LooksUpAndDownAndCentres)
{
    EXPECT_TRUE(vornControl_flags & VORNCONTROL_ALWAYS_MLOOK);
    NeckKit neck(player);
    Hold({STDKEY_NEXT}, 10); // page down: the head pitches up at 90 degrees a second
    EXPECT_NEAR(18.0f, player->actor.headAngles.x, 0.5f);
    // The neck bends with it (through the actor's head setter).
    EXPECT_FLOAT_EQ(player->actor.headAngles.x * 0.5f, neck[NeckKit::NECK].x);
    platTest_InjectMouseMotion(0, 20);
    Frame(40);
    EXPECT_NEAR(18.0f + 20 * 0.3f, player->actor.headAngles.x, 0.5f);
    Hold({STDKEY_PRIOR}, 100); // clamped at the lowest pitch
    EXPECT_FLOAT_EQ(-80.0f, player->actor.headAngles.x);

    // Without mouse look, the centre key brings the head level at 180 degrees a second.
    vornControl_flags &= ~VORNCONTROL_ALWAYS_MLOOK;
    Key(STDKEY_HOME, 1);
    Frame(20);
    Key(STDKEY_HOME, 0);
    Frames(20, 10);
    EXPECT_NEAR(-80.0f + 11 * 20 * 0.18f, player->actor.headAngles.x, 0.5f);
    Frames(20, 20);
    EXPECT_EQ(0.0f, player->actor.headAngles.x);
    EXPECT_TRUE(player->actor.typeFlags & VORNPLAYER_TYPE_CENTERED);
    EXPECT_FALSE(player->actor.typeFlags & VORNPLAYER_TYPE_CENTERING);

    // With mouse look on, as a new player has it, a frame without a look leaves the centre key working the
    // same way; a look during the centring takes over and ends it.
    vornControl_flags |= VORNCONTROL_ALWAYS_MLOOK;
    Hold({STDKEY_PRIOR}, 100);
    ASSERT_FLOAT_EQ(-80.0f, player->actor.headAngles.x);
    Key(STDKEY_HOME, 1);
    Frame(20);
    Key(STDKEY_HOME, 0);
    Frames(20, 10);
    EXPECT_NEAR(-80.0f + 11 * 20 * 0.18f, player->actor.headAngles.x, 0.5f);
    EXPECT_TRUE(player->actor.typeFlags & VORNPLAYER_TYPE_CENTERING);
    const float centring = player->actor.headAngles.x;
    Hold({STDKEY_PRIOR}, 1);
    const float looked = player->actor.headAngles.x;
    EXPECT_LT(looked, centring - 1.0f);
    EXPECT_FALSE(player->actor.typeFlags & VORNPLAYER_TYPE_CENTERING);
    Frames(20, 10);
    EXPECT_EQ(looked, player->actor.headAngles.x);
    Key(STDKEY_HOME, 1);
    Frames(20, 40);
    Key(STDKEY_HOME, 0);
    Frame(20);
    EXPECT_EQ(0.0f, player->actor.headAngles.x);
}

TEST_F(vornPlayerTest, JumpsAndLandsAndTheFloorPicksTheSound)
{
    const float floorZ = player->position.z;
    Tap(STDKEY_X);
    EXPECT_EQ(0u, player->attachFlags);
    ASSERT_EQ(1u, sounds.size());
    EXPECT_EQ(VORNPLAYERACTION_SND_JUMP, sounds[0]);
    Frame(20);
    EXPECT_GT(player->position.z, floorZ + 0.02f);
    const float rising = player->physics.velocity.z;
    Tap(STDKEY_X); // in the air: nothing
    EXPECT_LT(player->physics.velocity.z, rising);
    EXPECT_EQ(1u, sounds.size());
    Frames(20, 100);
    EXPECT_EQ(VORNTHING_ON_SURFACE, player->attachFlags);
    EXPECT_NEAR(floorZ, player->position.z, 0.01f);

    // Crouched, the jump takes 0.7 of the speed; on a puddle it sounds of water.
    auto* floor = static_cast<vornSurface*>(player->attachedTo);
    floor->flags |= VORNSURFACE_PUDDLE;
    player->physics.flags |= VORNPHYS_CROUCHING;
    player->physics.velocity = {};
    vornPlayerAction_Jump(player, 1.0f);
    EXPECT_FLOAT_EQ(1.5f * 0.7f, player->physics.velocity.z);
    EXPECT_EQ(VORNPLAYERACTION_SND_JUMP_WATER, sounds.back());
    // At the water surface: the full speed, no sound, the flag cleared.
    player->physics.flags = (player->physics.flags & ~VORNPHYS_CROUCHING) | VORNPHYS_AT_WATER_SURFACE;
    player->physics.velocity = {};
    const size_t heard = sounds.size();
    vornPlayerAction_Jump(player, 1.0f);
    EXPECT_FLOAT_EQ(1.5f, player->physics.velocity.z);
    EXPECT_FALSE(player->physics.flags & VORNPHYS_AT_WATER_SURFACE);
    EXPECT_EQ(heard, sounds.size());
}

TEST_F(vornPlayerTest, SwimsUpDownAndWhereItLooks)
{
    // A strong swimmer that barely sinks.
    player->actor.maxThrust = 6.0f;
    player->physics.buoyancy = 0.1f;
    PutAt({14, 4, 1.5f}, 2, 0.0f, false);
    Frames(20, 25);
    const float sunk = player->position.z;
    EXPECT_LT(sunk, 1.5f) << "under water it sinks slowly";
    Hold({STDKEY_X}, 50);
    EXPECT_GT(player->position.z, sunk + 0.2f) << "jump swims up";
    const float up = player->position.z;
    Hold({STDKEY_C}, 50);
    EXPECT_LT(player->position.z, up - 0.3f) << "duck swims down";

    // Looking down and swimming forward goes down along the look.
    PutAt({14, 1, 2.0f}, 2, 0.0f, false);
    player->actor.headAngles.x = -45.0f;
    player->physics.thrust = {};
    const tsVector3 from = player->position;
    Hold({STDKEY_W}, 50);
    EXPECT_GT(player->position.y - from.y, 0.2f);
    EXPECT_LT(player->position.z - from.z, -0.2f);
}

TEST_F(vornPlayerTest, ActivatesTheNearestThingThatAnswersOrAWallWhoseScriptsListen)
{
    // Facing a listening wall of the second room from close by.
    PutAt({10, 7.7f, 0.25f}, 1);
    physicsTest::heard.clear();
    Tap(STDKEY_SPACE);
    ASSERT_EQ(1u, physicsTest::heard.size());
    EXPECT_EQ("surface1:", physicsTest::heard[0].substr(0, 9));
    const vornSurface* wall = &world->surfaces[std::stoi(physicsTest::heard[0].substr(9))];
    EXPECT_EQ(&world->sectors[1], wall->sector);
    EXPECT_FLOAT_EQ(-1.0f, wall->face.normal.y);

    // In the hall the wall does not listen; a scripted thing in reach does, an item does not.
    PutAt({3, 7.5f, 0.25f}, 0);
    vornThing item = levelKit::Template(VORNTHING_ITEM, 0.05f);
    item.flags |= VORNTHING_HAS_COG;
    item.moveType = VORNTHING_MOVE_NONE;
    vornThing* gift = Make(item, {3, 7.75f, 0.3f}, 0);
    physicsTest::heard.clear();
    Tap(STDKEY_SPACE);
    EXPECT_TRUE(physicsTest::heard.empty());
    vornThing lever = levelKit::Template(VORNTHING_COG, 0.05f);
    lever.flags |= VORNTHING_HAS_COG;
    lever.moveType = VORNTHING_MOVE_NONE;
    vornThing* handle = Make(lever, {3, 7.76f, 0.3f}, 0);
    vornThing_Destroy(gift);
    Frame(20); // gone, its scripts told
    physicsTest::heard.clear();
    Tap(STDKEY_SPACE);
    ASSERT_EQ(1u, physicsTest::heard.size());
    EXPECT_EQ("thing1:" + std::to_string(handle->index), physicsTest::heard[0]);

    // In single play every press counts; in a multiplayer game presses closer than 250 ms count once.
    physicsTest::heard.clear();
    Tap(STDKEY_SPACE);
    Tap(STDKEY_SPACE);
    EXPECT_EQ(2u, physicsTest::heard.size());
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    physicsTest::heard.clear();
    Tap(STDKEY_SPACE);
    Tap(STDKEY_SPACE);
    EXPECT_EQ(1u, physicsTest::heard.size());
    Frames(20, 12);
    Tap(STDKEY_SPACE);
    EXPECT_EQ(2u, physicsTest::heard.size());
}

TEST_F(vornPlayerTest, AFallIntoAPitKillsAndARespawnPutsThePlayerBackAtAStart)
{
    vornMode_block.debugFlags |= VORNPLAYER_DEBUG_RESPAWN;
    PutAt({18, 4, -2.0f}, 3);
    vornThing_Detach(player);
    player->actor.health = 20.0f;
    // Falling: once faster than 3 units a second down, the player is dead and seen from outside.
    int frames = 0;
    while (!(player->actor.typeFlags & VORNPLAYER_TYPE_FALLING) && frames < 100)
    {
        Frame(20);
        ++frames;
    }
    ASSERT_TRUE(player->actor.typeFlags & VORNPLAYER_TYPE_FALLING);
    EXPECT_TRUE(player->flags & VORNTHING_DEAD);
    EXPECT_EQ(vornCamera_GetSlot(1), vornCamera_current);
    // The screen fades out over 1/0.7 seconds; then the dying is over and, in developer mode, the
    // player respawns.
    const tPalEffect* tint = stdPalEffects_GetEffect(vornPlayer_local->tintEffect);
    ASSERT_NE(nullptr, tint);
    Frames(100, 7);
    EXPECT_NEAR(1.0f - 0.7f * 0.02f - 0.7f * 0.7f, tint->fade, 1e-4f); // the first 20 ms frame counted too
    Frames(100, 8);
    EXPECT_FALSE(player->flags & VORNTHING_DEAD);
    EXPECT_FALSE(player->actor.typeFlags & VORNPLAYER_TYPE_FALLING);
    EXPECT_FLOAT_EQ(100.0f, player->actor.health);
    EXPECT_FLOAT_EQ(1.0f, tint->fade);
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current);
    EXPECT_EQ(player, vornCamera_GetSlot(0)->primaryFocus);
    bool atStart = false;
    for (int i = 0; i < 3; ++i)
        atStart |= player->sector == &world->sectors[START_ROOM[i]] && std::fabs(player->position.x - STARTS[i].x) < 1e-4f &&
                   std::fabs(player->position.y - STARTS[i].y) < 1e-4f;
    EXPECT_TRUE(atStart);
    EXPECT_TRUE(loads.empty());
}

TEST_F(vornPlayerTest, InSinglePlayADeathRestoresTheLastSaveElseTheLevelStartSave)
{
    vornPlayer_Killed(player, nullptr);
    EXPECT_TRUE(player->flags & VORNTHING_DEAD);
    EXPECT_EQ(vornTime_gameTimeMs + VORNPLAYER_RESPAWN_DELAY_MS, vornPlayer_respawnAllowedTime);
    EXPECT_EQ(vornPlayer_respawnAllowedTime, vornControl_respawnPromptTime);
    vornPlayer_FinishDeath(player);
    ASSERT_EQ(1u, loads.size());
    EXPECT_EQ("_OZAUTO_hall.ozs", loads[0]);

    std::snprintf(vornPlayer_lastSave, sizeof vornPlayer_lastSave, "%s", "save0003.ozs");
    vornPlayer_RestartAfterDeath(player);
    ASSERT_EQ(3u, loads.size());
    EXPECT_EQ("save0003.ozs", loads[1]);
    EXPECT_EQ("_OZAUTO_hall.ozs", loads[2]) << "the last save could not be opened";
    EXPECT_EQ(static_cast<uint32_t>(VORNTHING_PLAYER), player->type);
}

// The prompt waits for its time, then says what the restart will do, and Fire does just that: the
// last save, the level-start save, or a respawn in place (multiplayer, or the developer's respawn flag
// in single play, which must not promise a save it will not load).
TEST_F(vornPlayerTest, TheDeadPlayerIsPromptedThenRestartsWithActivateOrFire)
{
    vornPlayer_Killed(player, nullptr);
    vornControl_respawnPromptTime = vornTime_gameTimeMs + 100;
    Frame(20);
    EXPECT_TRUE(shown.empty());
    Frames(20, 5);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, vornControl_respawnPromptTime);

    const struct
    {
        bool multiplayer;
        uint32_t debugFlags;
        const char* lastSave;
        const char16_t* prompt; // no string table: the key itself
        const char* loaded;     // the first save the restart loads; null for a respawn
    } cases[] = {
        {false, 0, "save0003.ozs", u"PRESS_ACTIVATE_TO_RESTORE", "save0003.ozs"},
        {false, 0, "_OZAUTO_hall.ozs", u"PRESS_ACTIVATE_TO_RESTART", "_OZAUTO_hall.ozs"},
        {false, VORNPLAYER_DEBUG_RESPAWN, "save0003.ozs", u"PRESS_ACTIVATE_TO_RESPAWN", nullptr},
        {false, VORNPLAYER_DEBUG_RESPAWN, "_OZAUTO_hall.ozs", u"PRESS_ACTIVATE_TO_RESPAWN", nullptr},
        {true, 0, "save0003.ozs", u"PRESS_ACTIVATE_TO_RESPAWN", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.multiplayer << " " << c.debugFlags << " " << c.lastSave);
        vornMode_block.submodeFlags = c.multiplayer ? VORNMODE_SUBMODE_MULTIPLAYER : 0;
        vornMode_block.debugFlags = c.debugFlags;
        std::snprintf(vornPlayer_lastSave, sizeof vornPlayer_lastSave, "%s", c.lastSave);
        if (!(player->flags & VORNTHING_DEAD)) vornPlayer_Killed(player, nullptr);
        vornControl_respawnPromptTime = vornTime_gameTimeMs;
        loads.clear();
        Frame(20);
        EXPECT_EQ(c.prompt, shown.back());
        EXPECT_TRUE(loads.empty());
        Tap(STDKEY_RCONTROL);
        if (c.loaded)
        {
            ASSERT_FALSE(loads.empty());
            EXPECT_EQ(c.loaded, loads.front());
        }
        else
        {
            EXPECT_TRUE(loads.empty());
            EXPECT_FALSE(player->flags & VORNTHING_DEAD);
        }
    }
}

TEST_F(vornPlayerTest, TheStartIsDrawnAtRandomAndTheNextFreeOneIsTaken)
{
    // The other two players stand on their starts; the local one has walked away.
    PutAt({4, 6, 0.25f}, 0);
    struct Case
    {
        uint32_t seed;
        uint32_t mask;
        int start;
    };
    std::vector<Case> cases;
    for (uint32_t seed = 1; seed < 40; ++seed)
        cases.push_back({seed, 0u, 0}); // starts 1 and 2 are taken whatever is drawn: start 0
    cases.push_back({7, ~0u, 0});   // every start excluded: the first
    cases.push_back({7, 0x5u, 1});  // only start 1 allowed: taken or not, it is the one
    for (const Case& c : cases)
    {
        stdRandom_Seed(c.seed);
        vornPlayer_slots[0].respawnMask = c.mask;
        EXPECT_EQ(c.start, vornMultiplayer_PickStartPoint(player)) << c.seed << " " << c.mask;
    }

    // With every allowed start taken, the last one tried: drawing start 2 tries 2, then 1.
    vornPlayer_slots[0].respawnMask = 0x1;
    for (uint32_t seed = 1; seed < 60; ++seed)
    {
        stdRandom_Seed(seed);
        const int drawn = std::min(1, static_cast<int>(2.0f * static_cast<float>(stdRandom_Next()) * (1.0f / 32767.0f)));
        stdRandom_Seed(seed);
        EXPECT_EQ(drawn == 0 ? 2 : 1, vornMultiplayer_PickStartPoint(player)) << seed;
    }
    // A dead player does not hold its start.
    starts[1]->flags |= VORNTHING_DEAD;
    stdRandom_Seed(3);
    EXPECT_EQ(1, vornMultiplayer_PickStartPoint(player));
}

TEST_F(vornPlayerTest, TintsAndFlashesFadeAndStayInRange)
{
    const tPalEffect* tint = stdPalEffects_GetEffect(vornPlayer_local->tintEffect);
    ASSERT_NE(nullptr, tint);
    vornPlayer_AddTint(0.5f, 0.2f, 0.9f);
    vornPlayer_AddTint(0.7f, -0.5f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, tint->tint[0]);
    EXPECT_FLOAT_EQ(0.0f, tint->tint[1]);
    EXPECT_FLOAT_EQ(0.5f, tint->tint[2]);
    EXPECT_EQ(vornPlayer_local->tintEffect, vornPlayer_AddFlash(300, 10, 0));
    EXPECT_EQ(255, tint->add[0]);
    EXPECT_EQ(10, tint->add[1]);

    Frame(100); // 0.04 of tint and 26 of add per tenth of a second
    EXPECT_NEAR(0.96f, tint->tint[0], 1e-6f);
    EXPECT_NEAR(0.46f, tint->tint[2], 1e-6f);
    EXPECT_EQ(229, tint->add[0]);
    EXPECT_EQ(0, tint->add[1]);
    Frames(100, 30);
    EXPECT_EQ(0.0f, tint->tint[0]);
    EXPECT_EQ(0.0f, tint->tint[2]);
    EXPECT_EQ(0, tint->add[0]);

    const tPalEffect* sector = stdPalEffects_GetEffect(vornPlayer_local->sectorTintEffect);
    ASSERT_NE(nullptr, sector);
    vornPlayer_SetSectorTint(2.0f, -1.0f, 0.3f);
    EXPECT_FLOAT_EQ(1.0f, sector->tint[0]);
    EXPECT_FLOAT_EQ(0.0f, sector->tint[1]);
    EXPECT_FLOAT_EQ(0.3f, sector->tint[2]);
}

TEST_F(vornPlayerTest, BinsOutsideTheTableAreRefused)
{
    vornPlayer_SetBinAmount(199, 5.0f);
    vornPlayer_SetBinAmount(200, 7.0f);
    vornPlayer_SetBinAmount(-1, 7.0f);
    vornPlayer_SetBinNew(200, 1);
    vornPlayer_SetBinNew(-5, 1);
    EXPECT_FLOAT_EQ(5.0f, vornPlayer_GetBinAmount(199));
    EXPECT_FLOAT_EQ(0.0f, vornPlayer_GetBinAmount(200));
    EXPECT_FLOAT_EQ(0.0f, vornPlayer_GetBinAmount(-1));
    vornPlayer_SetBinNew(0, 1);
    EXPECT_EQ(VORNINV_NEW, vornPlayer_local->inventory[0].flags);
    vornPlayer_SetBinNew(0, 0);
    EXPECT_EQ(0u, vornPlayer_local->inventory[0].flags);
}

// Between levels (the tally, the force powers, a decision) the local player's bins are those of the
// slot it played in: readable and writable with no world open, and still there in the next level.
TEST_F(vornPlayerTest, TheLocalBinsOutliveTheLevel)
{
    vornPlayerInfo* slot = vornPlayer_local;
    ASSERT_NE(nullptr, slot);
    vornPlayer_SetBinAmount(16, 2.0f);
    vornPlayer_Close();
    EXPECT_EQ(nullptr, vornPlayer_local);
    EXPECT_EQ(slot, vornPlayer_GetLocalSlot());
    EXPECT_FLOAT_EQ(2.0f, vornPlayer_GetBinAmount(16));
    vornPlayer_SetBinAmount(17, 3.0f);
    vornPlayer_SetBinNew(25, 1);
    EXPECT_FLOAT_EQ(3.0f, slot->inventory[17].amount);
    EXPECT_EQ(VORNINV_NEW, slot->inventory[25].flags);
}

TEST_F(vornPlayerTest, ThirtySecondsWithoutInputOrbitTheViewAndAKeyBringsItBack)
{
    ASSERT_EQ(vornCamera_GetSlot(0), vornCamera_current);
    Hold({STDKEY_W}, 1); // input: the idle time starts again
    Frames(500, 60);
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current) << "30 seconds is not yet more than 30";
    Frame(500);
    Frame(20);
    EXPECT_EQ(vornCamera_GetSlot(VORNCONTROL_ORBIT_CAMERA), vornCamera_current);
    Tap(STDKEY_F9);
    Frame(20); // a key that no handler reads is not input
    EXPECT_EQ(vornCamera_GetSlot(VORNCONTROL_ORBIT_CAMERA), vornCamera_current);
    Hold({STDKEY_W}, 1);
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current);
    EXPECT_EQ(0u, vornControl_GetIdleTime());

    // A dead player never idles into the orbit.
    player->flags |= VORNTHING_DEAD;
    Frames(500, 62);
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current);
}

TEST_F(vornPlayerTest, InDeveloperModeTheDebugKeyFliesAFreeCameraAndOffersStartsAndSelfDamage)
{
    vornMode_block.debugFlags |= VORNCONTROL_DEBUG_DEVELOPER;
    vornControl_Close();
    vornControl_Open();
    vornControl_ResetKeyboardBindings();
    ASSERT_EQ(1, vornControl_GetBindingCount(VORNCONTROL_DEBUG)) << "Backspace is bound in developer mode";

    Key(STDKEY_BACK, 1);
    Tap(STDKEY_1 + 2); // SELECT3: the third start
    EXPECT_EQ(&world->sectors[1], player->sector);
    EXPECT_FLOAT_EQ(10.0f, player->position.x);

    physicsTest::damage.clear();
    Tap(STDKEY_X); // JUMP: the player hurts itself
    ASSERT_EQ(1u, physicsTest::damage.size());
    EXPECT_EQ(player, physicsTest::damage[0].thing);
    EXPECT_EQ(player, physicsTest::damage[0].source);
    EXPECT_FLOAT_EQ(200.0f, physicsTest::damage[0].amount);

    Tap(STDKEY_SPACE); // ACTIVATE: the free camera
    EXPECT_EQ(vornCamera_GetSlot(VORNPLAYERCONTROL_FREE_CAMERA), vornCamera_current);
    // It starts behind the player at 0.2, looking at it; S takes it away at a tenth of a unit a second,
    // W brings it back no closer than the player's collision size. Those distances grow like the other
    // outside views' with a focus larger than the nominal size: this player's 0.2 makes them 8 times.
    const float scale = player->collideSize / VORNCAMERA_NOMINAL_SIZE;
    ASSERT_FLOAT_EQ(8.0f, scale);
    const tsMatrix34* m = vornCamera_GetFreeMatrix();
    EXPECT_FLOAT_EQ(-0.2f * scale, m->pos.y);
    EXPECT_NEAR(1.0f, m->forward.y, 1e-5f);
    Hold({STDKEY_S}, 100);
    EXPECT_NEAR(-0.4f * scale, m->pos.y, 1e-3f);
    Hold({STDKEY_W}, 200);
    EXPECT_NEAR(-player->collideSize, m->pos.y, 1e-4f);
    // The turn keys swing it round the player: a quarter turn in half a second.
    Hold({STDKEY_LEFT}, 50);
    EXPECT_NEAR(0.2f, m->pos.x, 2e-3f);
    EXPECT_NEAR(0.0f, m->pos.y, 5e-3f);
    EXPECT_NEAR(-1.0f, m->forward.x, 1e-3f);
    Tap(STDKEY_SPACE);
    EXPECT_EQ(vornCamera_GetSlot(0), vornCamera_current);
    Key(STDKEY_BACK, 0);
    Frame(20);
}
