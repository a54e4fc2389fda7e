// Shots in the real program on the sample level, headless: a sentry's bolt that strikes the player
// hurts it by its damage once and is spent; the player's blaster, fired with the head level at the
// duellist close before it, hurts it; with auto-aim off, a bolt or beam fired level at a walker's chest
// or head hurts it and one passing over or beside it does not.

#include "programKit.h"

#include "support/sampleRoute.h"

#include "tsMatrix.h"
#include "vornAI.h"
#include "vornInventory.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWeapon.h"
#include "vornWorld.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace programKit;

vornThing* Named(const char* name)
{
    vornWorld* world = vornWorld_current;
    if (!world || !world->things) return nullptr;
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (world->things[i].type != VORNTHING_FREE && std::strcmp(world->things[i].name, name) == 0)
            return &world->things[i];
    return nullptr;
}

int ShotsInFlight()
{
    vornWorld* world = vornWorld_current;
    int count = 0;
    for (int32_t i = 0; world && i <= world->highestThing; ++i)
        count += world->things[i].type == VORNTHING_WEAPON;
    return count;
}

bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

// The local player moved to a place in a sector of the sample level, turned to the angles when given.
vornThing* PlacePlayer(const tsVector3& at, int sector, const tsVector3* angles = nullptr)
{
    vornThing* player = vornWorld_current->localPlayer;
    vornThing_SetPosition(player, at);
    if (angles) tsMatrix_BuildRotate34(&player->orientation, angles);
    vornThing_MoveToSector(player, &vornWorld_current->sectors[sector], 1);
    return player;
}

// The sentry tests' situation: the player placed in the yard and made whole, the sentry's own shots
// kept out of the count (the console's "noaishots": a sentry struck at wakes and fires back), and the
// player's lowest and last health watched every tick from the placing on. The watch and the flag end
// with the object, whatever the test met.
struct SentryBolts
{
    bool placed = false;
    float lowest = 1000.0f, last = -1.0f;

    SentryBolts()
    {
        Run::everyTick = [this]
        {
            const vornThing* player = vornWorld_current && LevelRunning() ? vornWorld_current->localPlayer : nullptr;
            if (!placed || !player) return;
            lowest = std::min(lowest, player->actor.health);
            last = player->actor.health;
        };
    }
    ~SentryBolts()
    {
        Run::everyTick = nullptr;
        vornMode_block.debugFlags &= ~VORNAI_DEBUG_NO_SHOTS;
    }
    SentryBolts(const SentryBolts&) = delete;
    SentryBolts& operator=(const SentryBolts&) = delete;

    vornThing* PlaceInTheYard(const tsVector3& at)
    {
        vornThing* player = PlacePlayer(at, sampleRoute::YARD);
        player->actor.health = 100.0f;
        vornMode_block.debugFlags |= VORNAI_DEBUG_NO_SHOTS;
        placed = true;
        return player;
    }

    // One of the sentry's bolts, from `from` along the unit direction `dir`.
    static void Fire(const tsVector3& from, const tsVector3& dir)
    {
        vornWeapon_FireProjectile(Named("sentry1"), vornTemplate_GetByName("bolt"), &dir, &from, nullptr, -1, 1.0f, 0,
                                  0.0f);
    }
};

// The player stands in the yard before the sleeping sentry, which is made to fire one bolt at it.
TEST_F(ProgramTest, ASentrysBoltHurtsThePlayerOnceAndIsSpent)
{
    SentryBolts yard;
    int started = -1;
    int inFlight = -1, afterwards = -1;
    Run::situations = Then(
        Then(IntoANewGame("Ula"),
             {
                 {"level open", [&] { return LevelRunning() && Run::ticks > 5; },
                  [&]
                  {
                      yard.PlaceInTheYard({48.0f, 7.2f, 5.39f});
                      started = Run::ticks;
                  }},
                 {"fire", [&] { return started >= 0 && Run::ticks - started == 5; },
                  [&]
                  {
                      const vornThing* sentry = Named("sentry1");
                      tsVector3 dir = tsVector_Sub(vornWorld_current->localPlayer->position, sentry->position);
                      tsVector_Normalize3(&dir);
                      SentryBolts::Fire(tsVector_Add(sentry->position, tsVector_Scale(dir, 0.4f)), dir);
                      inFlight = ShotsInFlight();
                  }},
                 {"a while after", [&] { return started >= 0 && Run::ticks - started == 150; },
                  [&]
                  {
                      afterwards = ShotsInFlight();
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(inFlight, 1);
    EXPECT_EQ(afterwards, 0) << "the bolt is still about";
    EXPECT_EQ(yard.lowest, 95.0f);
    EXPECT_EQ(yard.last, 95.0f);
}
// A bolt shoves what it strikes; one that strikes the player with its back to the yard's north wall,
// where the shove has nowhere to go, hurts it by its damage alone (a shot does not crush).
TEST_F(ProgramTest, ASentrysBoltStrikingThePlayerAgainstAWallHurtsItByItsDamageOnly)
{
    SentryBolts yard;
    bool fired = false;
    int afterwards = -1;
    Run::situations = Then(
        Then(IntoANewGame("Ada"),
             {
                 {"level open", [&] { return LevelRunning() && Run::ticks > 5; },
                  [&]
                  {
                      const float size = vornWorld_current->localPlayer->moveSize;
                      yard.PlaceInTheYard({48.0f, 8.0f - size - 0.01f, 5.39f});
                  }},
                 {"standing at the wall",
                  [&] { return yard.placed && !fired && vornWorld_current->localPlayer->attachFlags; },
                  [&]
                  {
                      const tsVector3& at = vornWorld_current->localPlayer->position;
                      SentryBolts::Fire({at.x, at.y - 2.0f, at.z}, {0.0f, 1.0f, 0.0f});
                      fired = ShotsInFlight() == 1;
                  }},
                 {"the bolt spent", [&] { return fired && ShotsInFlight() == 0; },
                  [&]
                  {
                      afterwards = ShotsInFlight();
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(afterwards, 0);
    EXPECT_EQ(yard.lowest, 95.0f);
    EXPECT_EQ(yard.last, 95.0f);
}

int ShotsAndBursts()
{
    vornWorld* world = vornWorld_current;
    int count = 0;
    for (int32_t i = 0; world && i <= world->highestThing; ++i)
        count += world->things[i].type == VORNTHING_WEAPON || world->things[i].type == VORNTHING_EXPLOSION;
    return count;
}

// The blaster's bolt bursts where it lands and the burst reaches 1.2 units: fired at the start room's
// north wall 0.55 before the player's sphere, every burst has the player within its reach, and spares
// it, its shooter (a guard fought with the blaster closes to that distance).
TEST_F(ProgramTest, TheBlastersBurstsSpareThePlayerWhoFiredThem)
{
    constexpr int KEY_1 = 0x02, KEY_LCONTROL = 0x1D;
    constexpr int BLASTER_CHARGES = 11;
    int firing = -1, started = -1;
    float charges = -1.0f, lowest = 1000.0f;
    int left = -1;
    Run::everyTick = [&]
    {
        const vornThing* player = vornWorld_current && LevelRunning() ? vornWorld_current->localPlayer : nullptr;
        if (firing < 0 || !player) return;
        lowest = std::min(lowest, player->actor.health);
        // The trigger pressed again and again while the shots are wanted, a shot a press.
        if (firing == 1 && (Run::ticks - started) % 10 == 0) platTest_InjectKey(Window(), KEY_LCONTROL, 1);
        if (firing == 1 && (Run::ticks - started) % 10 == 5) platTest_InjectKey(Window(), KEY_LCONTROL, 0);
    };
    Run::situations = Then(
        Then(IntoANewGame("Ivo"),
             {
                 {"level open", [&] { return LevelRunning() && Run::ticks > 5; },
                  [&]
                  {
                      const tsVector3 north{0.0f, 0.0f, 0.0f};
                      vornThing* player = PlacePlayer({2.0f, 7.2f, 0.39f}, sampleRoute::START, &north);
                      charges = vornInventory_GetAmount(player, BLASTER_CHARGES);
                      platTest_InjectKey(Window(), KEY_1, 1);
                      platTest_InjectKey(Window(), KEY_1, 0);
                      firing = 1;
                      started = Run::ticks;
                  }},
                 {"five shots gone",
                  [&] { return firing == 1 && vornInventory_GetAmount(vornWorld_current->localPlayer, BLASTER_CHARGES) <= charges - 5.0f; },
                  [&]
                  {
                      platTest_InjectKey(Window(), KEY_LCONTROL, 0);
                      firing = 2;
                  }},
                 {"the bursts over", [&] { return firing == 2 && ShotsAndBursts() == 0; },
                  [&]
                  {
                      left = ShotsAndBursts();
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    Run::everyTick = nullptr;
    EXPECT_GT(charges, 5.0f);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(lowest, 100.0f);
}

// The duellist fights close, its middle well below the line of a shot fired level from the player's
// shoulder: the blaster's aim takes in what stands ahead within a wide vertical angle, and a shot
// strikes its figure, so a player who has the duellist in view hurts it.
TEST_F(ProgramTest, TheBlasterFiredLevelAtTheDuellistCloseBeforeItHurtsIt)
{
    constexpr int KEY_1 = 0x02, KEY_LCONTROL = 0x1D;
    int placed = -1;
    float before = -1.0f, after = -1.0f;
    Run::everyTick = [&]
    {
        if (placed < 0 || !LevelRunning()) return;
        const int t = Run::ticks - placed;
        // The trigger pressed again and again, a shot a press.
        if (t > 20 && t <= 220 && t % 10 == 0) platTest_InjectKey(Window(), KEY_LCONTROL, 1);
        if (t > 20 && t <= 220 && t % 10 == 5) platTest_InjectKey(Window(), KEY_LCONTROL, 0);
        // The player keeps its place and its level gaze (the duellist's blows would turn it).
        vornThing* player = vornWorld_current->localPlayer;
        player->actor.health = 1000.0f;
        player->actor.headAngles = {};
    };
    Run::situations = Then(
        Then(IntoANewGame("Oda"),
             {
                 {"level open", [&] { return LevelRunning() && Run::ticks > 5; },
                  [&]
                  {
                      const tsVector3 west{0.0f, 90.0f, 0.0f};
                      PlacePlayer({59.2f, 4.0f, 5.39f}, sampleRoute::COURT, &west);
                      platTest_InjectKey(Window(), KEY_1, 1);
                      placed = Run::ticks;
                  }},
                 {"blaster up", [&] { return placed >= 0 && Run::ticks - placed == 3; },
                  [&]
                  {
                      platTest_InjectKey(Window(), KEY_1, 0);
                      before = Named("duelist")->actor.health;
                  }},
                 {"after the shots", [&] { return placed >= 0 && Run::ticks - placed == 260; },
                  [&]
                  {
                      const vornThing* duelist = Named("duelist");
                      after = duelist && duelist->type != VORNTHING_FREE ? duelist->actor.health : 0.0f;
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    Run::everyTick = nullptr;
    EXPECT_EQ(before, 60.0f);
    EXPECT_LT(after, before) << "no bolt hurt the duellist";
}

// Auto-aim off, the player fires level at a walker standing a few units away: the shot leaves 1.11 above
// the player's middle, 1.5 above its floor, so where it passes the walker follows from the two floors,
// the corridor's and the stairs' (a step is 0.125 up). The walker's figure stands from its floor to 1.77
// above it, its head from 1.52, its shoulders 0.33 to either side. Both are held in place, facing each
// other.
TEST_F(ProgramTest, ShotsFiredLevelWithoutAutoAimHurtAWalkerWhereTheyStrikeItsFigure)
{
    constexpr int KEY_1 = 0x02, KEY_2 = 0x03, KEY_LCONTROL = 0x1D;
    // Places on the corridor's floor and on the stairs at its east end, two steps up (a quarter) and four
    // (a half); a thing's middle stands its height above its floor (the player's 0.39, a walker's 0.9).
    struct Spot
    {
        tsVector3 floor;
        int sector;
    };
    const Spot corridor{{14.0f, 4.0f, 0.0f}, sampleRoute::CORRIDOR};
    const Spot nearTheSteps{{15.0f, 4.0f, 0.0f}, sampleRoute::CORRIDOR};
    const Spot step1{{17.75f, 4.0f, 0.25f}, sampleRoute::STEP2};
    const Spot step2{{18.75f, 4.0f, 0.5f}, sampleRoute::STEP4};
    const Spot southSide{{13.0f, 3.7f, 0.0f}, sampleRoute::CORRIDOR};
    const Spot northSide{{16.5f, 4.2f, 0.0f}, sampleRoute::CORRIDOR};
    struct Case
    {
        const char* what;
        int weaponKey; // takes up the weapon of bin 1 (the blaster) or 2 (the beam)
        Spot player, walker;
        bool hurt;
    };
    // The shot passes 1.5 above the player's floor: 1.25 above a walker one step up (its chest), 1.75
    // above one a step down (its head, near the top), 2.0 above one two steps down (clear over it).
    const Case cases[] = {
        {"a bolt at the chest", KEY_1, corridor, step1, true},
        {"a bolt at the head", KEY_1, step1, corridor, true},
        {"a bolt over the head", KEY_1, step2, nearTheSteps, false},
        {"a bolt half a unit beside", KEY_1, southSide, northSide, false},
        {"a beam at the chest", KEY_2, corridor, step1, true},
        {"a beam at the head", KEY_2, step1, corridor, true},
        {"a beam over the head", KEY_2, step2, nearTheSteps, false},
    };
    constexpr int CASE_TICKS = 80, FIRE_AT = 20;
    constexpr float HEALTH = 1000.0f;
    const int count = static_cast<int>(std::size(cases));
    const tsVector3 east{0.0f, -90.0f, 0.0f}, west{0.0f, 90.0f, 0.0f};
    const uint32_t autoAim = vornWeapon_options.autoAim;
    std::vector<float> lowest(static_cast<size_t>(count), -1.0f), spent(static_cast<size_t>(count), 0.0f);
    int started = -1;
    auto place = [&](vornThing* thing, const Spot& spot, bool facingEast)
    {
        const tsVector3 at{spot.floor.x, spot.floor.y, spot.floor.z + thing->physics.height};
        vornThing_SetPosition(thing, at);
        thing->physics.velocity = {};
        tsMatrix_BuildRotate34(&thing->orientation, facingEast ? &east : &west);
        if (thing->sector != &vornWorld_current->sectors[spot.sector])
            vornThing_MoveToSector(thing, &vornWorld_current->sectors[spot.sector], 1);
    };
    Run::everyTick = [&]
    {
        if (started < 0 || !LevelRunning()) return;
        const int t = Run::ticks - started, i = t / CASE_TICKS, at = t % CASE_TICKS;
        if (i >= count) return;
        const Case& c = cases[i];
        vornThing* player = vornWorld_current->localPlayer;
        vornThing* walker = Named("guard");
        if (!player || !walker || walker->type == VORNTHING_FREE) return;
        const bool eastward = c.walker.floor.x > c.player.floor.x;
        place(player, c.player, eastward);
        place(walker, c.walker, !eastward);
        player->actor.headAngles = {};
        player->actor.health = 100.0f;
        if (at == 0)
        {
            // Health enough for every shot of the run: a fallen walker would meet no shot at all.
            walker->actor.health = HEALTH;
            for (const int bin : {1, 2})
            {
                vornInventory_SetAvailable(player, bin, 1);
                vornInventory_SetAmount(player, bin, 10.0f);
            }
            platTest_InjectKey(Window(), c.weaponKey, 1);
        }
        if (at == 3) platTest_InjectKey(Window(), c.weaponKey, 0);
        if (at == FIRE_AT) platTest_InjectKey(Window(), KEY_LCONTROL, 1);
        if (at == FIRE_AT + 5) platTest_InjectKey(Window(), KEY_LCONTROL, 0);
        if (at > FIRE_AT && !(walker->flags & VORNTHING_DEAD))
        {
            float& low = lowest[static_cast<size_t>(i)];
            low = low < 0.0f ? walker->actor.health : std::min(low, walker->actor.health);
        }
        const int bin = c.weaponKey == KEY_1 ? 1 : 2;
        if (at == CASE_TICKS - 1)
            spent[static_cast<size_t>(i)] = 10.0f - vornInventory_GetAmount(player, bin);
    };
    Run::situations = Then(
        Then(IntoANewGame("Ida"),
             {
                 {"level open", [&] { return LevelRunning() && Run::ticks > 5; },
                  [&]
                  {
                      vornWeapon_options.autoAim = 0;
                      vornMode_block.debugFlags |= VORNAI_DEBUG_NO_SHOTS;
                      started = Run::ticks;
                  }},
                 {"every shot fired",
                  [&] { return started >= 0 && Run::ticks - started == count * CASE_TICKS; },
                  [&] { Key(KEY_ESCAPE); }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    Run::everyTick = nullptr;
    vornWeapon_options.autoAim = autoAim;
    vornMode_block.debugFlags &= ~VORNAI_DEBUG_NO_SHOTS;
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const float low = lowest[static_cast<size_t>(i)];
        ASSERT_GT(low, -1.0f) << "the case never ran, or the walker had fallen";
        EXPECT_GE(spent[static_cast<size_t>(i)], 1.0f) << "no shot was fired";
        if (cases[i].hurt)
            EXPECT_LT(low, HEALTH) << "the walker was not hurt";
        else
            EXPECT_EQ(low, HEALTH) << "the walker was hurt";
    }
}
} // namespace
