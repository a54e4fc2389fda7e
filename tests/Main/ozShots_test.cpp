// Shots in the real program on the sample level, headless: a sentry's bolt that strikes the player
// hurts it by its damage once and is spent; the player's blaster, fired with the head level at the
// duellist close before it, hurts it.

#include "programKit.h"

#include "support/sampleRoute.h"

#include "tsMatrix.h"
#include "vornAI.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWeapon.h"
#include "vornWorld.h"

#include <algorithm>
#include <cstring>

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

// The player stands in the yard before the sleeping sentry, which is made to fire one bolt at it.
TEST_F(ProgramTest, ASentrysBoltHurtsThePlayerOnceAndIsSpent)
{
    int started = -1;
    float lowest = 1000.0f, last = -1.0f;
    int inFlight = -1, afterwards = -1;
    Run::everyTick = [&]
    {
        const vornThing* player = vornWorld_current && LevelRunning() ? vornWorld_current->localPlayer : nullptr;
        if (started < 0 || !player) return;
        lowest = std::min(lowest, player->actor.health);
        last = player->actor.health;
    };
    Run::situations = Then(
        Then(IntoANewGame("Ula"),
             {
                 {"level open", [&] { return LevelRunning() && Run::ticks > 5; },
                  [&]
                  {
                      vornThing* player = vornWorld_current->localPlayer;
                      player->position = {48.0f, 7.2f, 5.9f};
                      vornThing_MoveToSector(player, &vornWorld_current->sectors[sampleRoute::YARD], 1);
                      player->actor.health = 100.0f;
                      // The sentry wakes when struck at: the console's "noaishots" keeps its own shots
                      // out of the count.
                      vornMode_block.debugFlags |= VORNAI_DEBUG_NO_SHOTS;
                      started = Run::ticks;
                  }},
                 {"fire", [&] { return started >= 0 && Run::ticks - started == 5; },
                  [&]
                  {
                      vornThing* sentry = Named("sentry1");
                      vornThing* player = vornWorld_current->localPlayer;
                      tsVector3 dir = tsVector_Sub(player->position, sentry->position);
                      tsVector_Normalize3(&dir);
                      const tsVector3 from = tsVector_Add(sentry->position, tsVector_Scale(dir, 0.4f));
                      vornWeapon_FireProjectile(sentry, vornTemplate_GetByName("bolt"), &dir, &from, nullptr, -1,
                                                1.0f, 0, 0.0f);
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
    Run::everyTick = nullptr;
    vornMode_block.debugFlags &= ~VORNAI_DEBUG_NO_SHOTS;
    EXPECT_EQ(inFlight, 1);
    EXPECT_EQ(afterwards, 0) << "the bolt is still about";
    EXPECT_EQ(lowest, 95.0f);
    EXPECT_EQ(last, 95.0f);
}
// The duellist fights close, where a walker's collision sphere (about its middle) lies well below the
// line of a shot fired level from the player's shoulder: the blaster's aim takes in what stands ahead
// within a wide vertical angle, so a player who has the duellist in view hurts it.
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
                      vornThing* player = vornWorld_current->localPlayer;
                      player->position = {59.2f, 4.0f, 5.9f};
                      const tsVector3 west{0.0f, 90.0f, 0.0f};
                      tsMatrix_BuildRotate34(&player->orientation, &west);
                      vornThing_MoveToSector(player, &vornWorld_current->sectors[sampleRoute::COURT], 1);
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
} // namespace
