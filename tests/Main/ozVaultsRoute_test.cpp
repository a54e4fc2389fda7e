// The sample episode's second level, the vaults, played along its route (support/sampleRoute2.h),
// headless: the program's start-up in the sample game folder, a new game whose first level is ended at
// once, the cutscene after it, then only engine ticks on a virtual clock while the player steers from
// point to point with the route's keys. The gate's switch opens the gate, the player shoots every enemy
// down (and is hurt by them), finds the secret, takes the energy cell and the health packs, heals, and
// the exit ends the level: its tally counts the secret, and the closing cutscene and the credits follow.

#include "ozGUITally.h"
#include "ozGameState.h"
#include "ozMain.h"

#include "gameTest.h"
#include "support/sampleRoute2.h"

#include "stdControl.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace route = sampleRoute2;

static_assert(route::KEY_W == STDKEY_W && route::KEY_SPACE == STDKEY_SPACE && route::KEY_LCONTROL == STDKEY_LCONTROL &&
              route::KEY_RETURN == STDKEY_RETURN);

class VaultsRoute : public SampleGameTest
{
protected:
    // A new game of the sample episode whose first level ends at once: the player stands in the vaults.
    void IntoTheVaults()
    {
        ASSERT_NE(IntoANewSampleGame(), nullptr);
        vornMain_RequestEndLevel();
        Tick(25);
        LeaveThroughTheCutsceneIntoTheVaults();
        ASSERT_NE(Player(), nullptr);
    }
};

TEST_F(VaultsRoute, ThePlayerFightsThroughTheVaultsFindsTheSecretAndLeaves)
{
    IntoTheVaults();
    vornThing* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(static_cast<int>(vornWorld_current->sectorCount), route::SECTOR_COUNT);
    EXPECT_EQ(SectorOf(player), route::ENTRY);
    // The level's goals (their texts from GOAL_00006 on, after the first level's five) and its one
    // hidden secret, none found yet.
    EXPECT_EQ(vornPlayer_GetBinAmount(99), 6.0f);
    EXPECT_EQ(vornPlayer_GetBinAmount(100), 1.0f);
    EXPECT_EQ(vornPlayer_GetBinAmount(101), 1.0f);
    EXPECT_EQ(vornPlayer_GetBinAmount(OZGUITALLY_BIN_SECRETS), 1.0f);
    EXPECT_EQ(vornPlayer_GetBinAmount(OZGUITALLY_BIN_SECRETS_FOUND), 0.0f);
    std::vector<vornThing*> enemies;
    std::vector<uint32_t> signatures;
    for (const route::Enemy& enemy : route::ENEMIES)
    {
        vornThing* thing = ThingNamed(enemy.name);
        ASSERT_NE(thing, nullptr) << enemy.name;
        EXPECT_EQ(thing->type, VORNTHING_ACTOR) << enemy.name;
        EXPECT_EQ(SectorOf(thing), enemy.sector) << enemy.name;
        enemies.push_back(thing);
        signatures.push_back(thing->signature);
    }
    vornThing* door = ThingNamed("door");
    ASSERT_NE(door, nullptr);
    // The crypt's guard keeps its post behind a shut door until the player comes into the crypt; it
    // comes out, opening the door, and, hostile, walks up to the player.
    vornThing* postDoor = ThingNamed("postdoor");
    ASSERT_NE(postDoor, nullptr);
    EXPECT_EQ(postDoor->path.currentFrame, 0);
    vornThing* guard = ThingNamed("guard");
    const uint32_t guardSignature = guard->signature;
    const float homeX = guard->position.x, homeY = guard->position.y;
    float guardWalked = 0.0f;

    float lowest = player->actor.health;
    float charges = 0.0f, medkits = 0.0f;
    std::vector<int> passes{SectorOf(player)};
    const auto watch = [&]
    {
        lowest = std::min(lowest, player->actor.health);
        if (!Fallen(guard, guardSignature))
            guardWalked = std::max(guardWalked, std::hypot(guard->position.x - homeX, guard->position.y - homeY));
        if (SectorOf(player) != passes.back()) passes.push_back(SectorOf(player));
    };
    for (const route::Step& step : route::STEPS)
    {
        if (ozGameState_RequestedState() == OZGAMESTATE_LEVELEND) break;
        const float health = player->actor.health;
        charges = vornInventory_GetAmount(player, 11);
        medkits = vornInventory_GetAmount(player, route::MEDKIT_BIN);
        EXPECT_EQ(PlayVaultsStep(step, watch), 1) << step.what;
        EXPECT_EQ(SectorOf(player), step.sector) << step.what;
        EXPECT_FALSE(player->flags & VORNTHING_DEAD) << step.what;
        const std::string what = step.what;
        if (what == "wait for the gate")
        {
            EXPECT_EQ(door->path.currentFrame, 1) << "the gate opened";
            EXPECT_EQ(vornPlayer_GetBinAmount(100), 3.0f) << "the first goal is done";
        }
        if (what == "through the slit into the hidden vault: the secret")
        {
            EXPECT_EQ(vornPlayer_GetBinAmount(OZGUITALLY_BIN_SECRETS_FOUND), 1.0f);
        }
        if (what == "take the energy cell")
        {
            EXPECT_EQ(vornInventory_GetAmount(player, 11), std::min(50.0f, charges + 15.0f));
        }
        if (what == "take the health pack" || what == "take the crypt's health pack")
        {
            EXPECT_EQ(vornInventory_GetAmount(player, route::MEDKIT_BIN), medkits + 1.0f) << what;
        }
        if (what == "shoot the crypt's guard down")
        {
            EXPECT_EQ(postDoor->path.currentFrame, 1) << "the guard opened its post's door";
            EXPECT_EQ(vornPlayer_GetBinAmount(101), 3.0f) << "the second goal is done";
        }
        if (step.kind == route::HEAL)
        {
            EXPECT_LT(health, 100.0f) << "hurt in the fights";
            EXPECT_EQ(player->actor.health, std::min(100.0f, health + 25.0f));
            EXPECT_EQ(vornInventory_GetAmount(player, route::MEDKIT_BIN), medkits - 1.0f);
        }
    }
    // Every enemy fell; the player was hurt on the way but lived; the secret was found once.
    for (size_t i = 0; i < enemies.size(); ++i)
        EXPECT_TRUE(Fallen(enemies[i], signatures[i])) << route::ENEMIES[i].name;
    EXPECT_GT(guardWalked, 3.0f) << "the crypt's guard walked up to the player";
    EXPECT_LT(lowest, 100.0f);
    EXPECT_GT(player->actor.health, 0.0f);
    EXPECT_EQ(vornPlayer_GetBinAmount(OZGUITALLY_BIN_SECRETS_FOUND), 1.0f);
    EXPECT_EQ(passes.front(), route::ENTRY);
    EXPECT_EQ(passes.back(), route::EXIT);
    EXPECT_NE(std::find(passes.begin(), passes.end(), route::SECRET_SECTOR), passes.end());
    // The exit ended the level, won; the tally counts the one secret found of one: then the end
    // screens, the closing cutscene, the credits.
    // The episode's entry marks its light and dark powers (bins 26 and 31) newly granted in the local
    // player's record, for the force screen.
    const vornPlayerInfo* record = vornPlayer_GetLocalSlot();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->inventory[26].flags & VORNINV_NEW);
    EXPECT_TRUE(record->inventory[31].flags & VORNINV_NEW);
    char16_t secrets[OZGUITALLY_TEXT_SIZE];
    ozGUITally_SecretsText(secrets);
    EXPECT_TRUE(std::u16string(secrets) == u"Secrets found 1/1");
    LeaveThroughTheEndVideoAndTheCredits();
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
}
} // namespace
