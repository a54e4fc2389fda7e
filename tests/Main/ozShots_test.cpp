// Shots in the real program on the sample level, headless: a sentry's bolt that strikes the player
// hurts it by its damage once and is spent.

#include "programKit.h"

#include "support/sampleRoute.h"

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
} // namespace
