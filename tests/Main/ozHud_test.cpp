// The head-up display's rules that do not need a screen: gauge frames, the ammunition shown and its
// text, the crosshair's place and size, the target marker's thing and colours, the score tables' steps
// and the chat line.

#include "ozHud.h"

#include "support/testHost.h"

#include "vornControl.h"
#include "vornInventory.h"
#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
TEST(HudRules, GaugeFramesCountDownFromFullAndAnEmptyRangeShowsTheLast)
{
    struct Case
    {
        int numerator, denominator, frames, want;
    };
    const Case cases[] = {
        {0, 0, 5, 4},     // health 0 of a maximum of 0: the last (empty) frame
        {100, -5, 5, 4},  // a maximum below 0 likewise
        {0, 100, 5, 0},   // full health
        {100, 100, 5, 4}, // no health
        {50, 100, 5, 2},
        {99, 100, 5, 3},  // integer division
        {200, 200, 1, 0}, // one frame serves every value
        {10, 200, 0, -1}, // a gauge without frames draws nothing
        {0, 0, 0, -1},
        {400, 400, 64, 63},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, ozHud_GaugeFrame(c.numerator, c.denominator, c.frames))
            << c.numerator << "/" << c.denominator << " of " << c.frames;
}

TEST(HudRules, AmmunitionTextIsColonsForNoneAndAtLeastThreeDigits)
{
    const std::pair<int, std::string> cases[] = {
        {OZHUD_NO_AMMO, ":::"}, {1234, "1234"}, {7, "007"}, {0, "000"}, {999, "999"}};
    for (const auto& [ammo, want] : cases)
    {
        char text[16];
        ozHud_FormatAmmo(ammo, text, sizeof text);
        EXPECT_EQ(want, text) << ammo;
    }
}

TEST(HudRules, CrosshairArmsScaleWithTheDisplayWidth)
{
    struct Case
    {
        int width, height;
        float cx, cy;
        ozHudCrosshair want;
    };
    const Case cases[] = {
        {640, 480, 320.0f, 172.8f, {322, 175, 18, 6}},    // view size 5
        {1280, 960, 640.0f, 345.6f, {644, 350, 36, 12}},  // s = 2
        {320, 200, 160.0f, 72.0f, {161, 73, 9, 3}},       // s = 0.5, arms rounded half up
        {800, 600, 400.0f, 300.0f, {403, 303, 23, 8}},    // 22.5 and 7.5 round up
    };
    for (const Case& c : cases)
    {
        const ozHudCrosshair got = ozHud_Crosshair(c.width, c.height, c.cx, c.cy);
        EXPECT_EQ(c.want.x, got.x) << c.width;
        EXPECT_EQ(c.want.y, got.y) << c.width;
        EXPECT_EQ(c.want.outer, got.outer) << c.width;
        EXPECT_EQ(c.want.inner, got.inner) << c.width;
    }
}

TEST(HudRules, TargetCirclesPulseAtTwoHundredDegreesASecondATenthApart)
{
    float radii[3];
    ozHud_TargetRadii(0.45f, radii); // 90 degrees
    EXPECT_NEAR(20.0f, radii[0], 1e-3f);
    EXPECT_NEAR(20.0f * std::sin(70.0 * M_PI / 180.0), radii[1], 1e-2f);
    EXPECT_NEAR(20.0f * std::sin(50.0 * M_PI / 180.0), radii[2], 1e-2f);
    ozHud_TargetRadii(0.0f, radii);
    EXPECT_NEAR(0.0f, radii[0], 1e-3f);
    EXPECT_LT(radii[1], 0.0f); // behind the pulse: a circle the drawer mirrors
}

// A world with room for things and the bins the panels read.
class HudWorld : public ::testing::Test
{
protected:
    TestHost host;
    vornWorld* world = nullptr;
    vornPlayerInfo info{};

    HudWorld()
    {
        vornControl_Startup();
        vornInventory_Startup();
        vornWorld_Startup();
        world = vornWorld_New();
        world->thingCapacity = 8;
        world->things = static_cast<vornThing*>(vornWorld_AllocArray(8, sizeof(vornThing)));
        for (uint32_t i = 0; i < 8; ++i)
        {
            vornThing_Clear(&world->things[i]);
            world->things[i].index = i;
        }
        world->highestThing = 7;
        vornWorld_current = world;
        ozHud_Startup();
    }
    ~HudWorld() override
    {
        ozHud_Shutdown();
        vornWorld_Shutdown();
        vornInventory_Shutdown();
        vornControl_Shutdown();
        vornMode_block.submodeFlags = 0;
        vornMultiplayer_gameFlags = 0;
        vornPlayer_count = 0;
        for (vornPlayerInfo& slot : vornPlayer_slots)
            slot = vornPlayerInfo{};
    }

    vornThing* Thing(int index, uint32_t type, uint32_t signature)
    {
        vornThing* thing = &world->things[index];
        thing->type = type;
        thing->signature = signature;
        return thing;
    }
};

TEST_F(HudWorld, AmmunitionComesFromTheCurrentWeaponsBin)
{
    vornThing* player = Thing(1, VORNTHING_PLAYER, 5);
    player->actor.player = &info;
    vornInventory_DefineBin(11, nullptr, "energy", 0, 500, 0);
    vornInventory_DefineBin(12, nullptr, "power", -50, 500, 0);
    vornInventory_DefineBin(15, nullptr, "rail", 0, 5000, 0);
    info.inventory[11].amount = 35.7f;
    info.inventory[12].amount = -5.0f;
    info.inventory[15].amount = 1234.0f;
    struct Case
    {
        int weapon, want;
    };
    const Case cases[] = {
        {0, OZHUD_NO_AMMO}, {1, OZHUD_NO_AMMO}, {2, 35}, {3, 35},   {4, OZHUD_NO_AMMO}, // bin 4 undefined
        {5, 0},             {6, 0},             {9, 0},  {7, 1234}, {10, OZHUD_NO_AMMO},
        {11, OZHUD_NO_AMMO}, {-1, OZHUD_NO_AMMO}, {200, OZHUD_NO_AMMO},
    };
    for (const Case& c : cases)
    {
        info.currentWeapon = c.weapon;
        EXPECT_EQ(c.want, ozHud_GetAmmo(player)) << "weapon " << c.weapon;
    }
    EXPECT_EQ(OZHUD_NO_AMMO, ozHud_GetAmmo(nullptr));
    player->actor.player = nullptr;
}

TEST_F(HudWorld, TheTargetIsForgottenWhenItsThingGoesOrTheLevelCloses)
{
    vornThing* guard = Thing(3, VORNTHING_ACTOR, 77);
    ozHud_SetTarget(guard);
    EXPECT_EQ(guard, ozHud_GetTarget());
    // The slot freed and taken by another thing: its signature differs.
    guard->signature = 78;
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    guard->signature = 77;
    guard->type = VORNTHING_FREE;
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    guard->type = VORNTHING_ACTOR;
    EXPECT_EQ(guard, ozHud_GetTarget());
    ozHud_LevelClosed();
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    ozHud_SetTarget(guard);
    ozHud_EndTarget();
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    // A thing that is no thing of the world is never taken.
    vornThing stray{};
    ozHud_SetTarget(&stray);
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    // Nor is the marker of a closed level left pointing into the next one.
    ozHud_SetTarget(guard);
    vornWorld_current = nullptr;
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    vornWorld_current = world;
}

TEST_F(HudWorld, TargetColoursAreHeldToThePalette)
{
    int colours[3];
    ozHud_GetTargetColors(colours);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), std::vector<int>(colours, colours + 3));
    ozHud_SetTargetColors(-4, 300, 17);
    ozHud_GetTargetColors(colours);
    EXPECT_EQ((std::vector<int>{0, 255, 17}), std::vector<int>(colours, colours + 3));
}

TEST_F(HudWorld, TheScoreKeyStepsThroughTheTablesEightPlayersAtATime)
{
    for (int i = 0; i < 10; ++i)
    {
        vornPlayer_slots[i].flags = VORNPLAYER_IN_USE;
        vornPlayer_slots[i].score = i;
        vornPlayer_slots[i].team = i % 2 ? 99 : -1; // from peers: clamped, never an index
    }
    vornPlayer_count = 10;
    ozHud_StepScores(); // single play: no tables
    EXPECT_EQ(0, ozHud_GetScoreMode());
    vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    ozHud_StepScores();
    EXPECT_EQ(2, ozHud_GetScoreMode());
    EXPECT_EQ(0, ozHud_GetScoreFirstRow());
    EXPECT_EQ(OZHUD_SCORE_ROWS, ozHud_GetScoreRowsShown());
    ozHud_StepScores();
    EXPECT_EQ(2, ozHud_GetScoreMode());
    EXPECT_EQ(8, ozHud_GetScoreFirstRow());
    EXPECT_EQ(2, ozHud_GetScoreRowsShown());
    ozHud_StepScores(); // past the last row: hidden
    EXPECT_EQ(0, ozHud_GetScoreMode());
    // A team game shows the teams first.
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_TEAMS;
    ozHud_StepScores();
    EXPECT_EQ(1, ozHud_GetScoreMode());
    ozHud_StepScores();
    EXPECT_EQ(2, ozHud_GetScoreMode());
    EXPECT_EQ(0, ozHud_GetScoreFirstRow());
}

TEST_F(HudWorld, TheChatLineHoldsAHundredAndTwentySevenCharacters)
{
    ozHud_OpenChat();
    EXPECT_EQ(1, ozHud_ChatIsOpen());
    EXPECT_EQ(OZHUD_CHAT_COMMAND, ozHud_GetChatMode());
    ozHud_ChatKey(u'\t'); // single play: stays a command line
    EXPECT_EQ(OZHUD_CHAT_COMMAND, ozHud_GetChatMode());
    for (int i = 0; i < 200; ++i)
        ozHud_ChatKey(u'a');
    EXPECT_EQ(std::string(127, 'a'), ozHud_GetChatText());
    ozHud_ChatKey(u'\b');
    ozHud_ChatKey(u'\x263A'); // not 8-bit text
    EXPECT_EQ(std::string(126, 'a') + "?", ozHud_GetChatText());
    ozHud_CloseChat();
    EXPECT_EQ(0, ozHud_ChatIsOpen());
    EXPECT_EQ(std::string(), ozHud_GetChatText());

    vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    ozHud_OpenChat();
    EXPECT_EQ(OZHUD_CHAT_ALL, ozHud_GetChatMode());
    ozHud_ChatKey(u'\t');
    EXPECT_EQ(OZHUD_CHAT_COMMAND, ozHud_GetChatMode());
    ozHud_ChatKey(u'\r'); // nothing typed: closes without running anything
    EXPECT_EQ(0, ozHud_ChatIsOpen());
}
} // namespace
