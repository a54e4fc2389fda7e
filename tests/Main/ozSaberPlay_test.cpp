// The blade and the first-person weapon in the real program, headless, on the sample level: the weapon
// view is drawn and sways while the player walks; in the yard the duellist lights its blade, strikes
// the player and turns the player's blows aside.

#include "programKit.h"

#include "support/sampleRoute.h"

#include "ozPlayer.h"
#include "ozSaber.h"

#include "vornPlayer.h"
#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdRandom.h"
#include "tsMatrix.h"

#include <cstdlib>
#include <cstring>
#include <memory>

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

vornThing* Player()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

bool StruckBy(const ozPlayerInfo* rec, const vornThing* victim)
{
    for (uint32_t i = 0; rec && victim && i < rec->thingHitCount && i < OZSABER_MAX_HITS; ++i)
        if (rec->thingsHit[i].index == static_cast<int32_t>(victim->index) &&
            rec->thingsHit[i].signature == victim->signature)
            return true;
    return false;
}

struct Seen
{
    bool povModel = false;
    uint64_t standingHash = 0, walkingHash = 0;
    float walkingPhase = 0, stoppedPhase = -1;
    float lowestPitch = 0, highestPitch = -1, lowestYaw = 0, highestYaw = 0;
    bool duelistLit = false, duelistBladeShown = false, playerStruck = false, parried = false;
    float duelistLength = 0;
};

class SaberPlay : public ProgramTest
{
protected:
    struct Step
    {
        int ticks;
        std::function<void()> act;
    };

    void Play(std::vector<Step> steps, std::function<void()> everyTick)
    {
        auto next = std::make_shared<size_t>(0);
        auto waited = std::make_shared<int>(0);
        Run::situations = Then(Then(IntoANewGame("Vel"),
                                    {{"steps done",
                                      [=]
                                      {
                                          if (ozGameState_GetState() != OZGAMESTATE_PLAY || !ozGameState_LevelRunning())
                                              return false;
                                          everyTick();
                                          if (*next >= steps.size()) return true;
                                          if (++*waited < steps[*next].ticks) return false;
                                          *waited = 0;
                                          steps[(*next)++].act();
                                          return false;
                                      },
                                      [] { Key(KEY_ESCAPE); }}}),
                               OutThroughTheMenus());
        EXPECT_EQ(Run::Program({}), 0);
        EXPECT_EQ(Run::met.size(), 8u) << Run::errors;
    }
};

TEST_F(SaberPlay, TheWeaponViewIsDrawnAndSwaysWhileThePlayerWalks)
{
    Seen seen;
    bool walking = false;
    Play({{5,
           [&]
           {
               const ozPlayerInfo* rec = ozPlayer_GetLocalRecord();
               seen.povModel = rec && rec->povModel.model;
               seen.standingHash = FrameHash();
               if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/pov.ppm");
               walking = true;
               platTest_InjectKey(Window(), sampleRoute::KEY_W, 1);
           }},
          {40,
           [&]
           {
               seen.walkingPhase = ozPlayer_waggle.phase;
               seen.walkingHash = FrameHash();
               if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/povwalk.ppm");
               walking = false;
               platTest_InjectKey(Window(), sampleRoute::KEY_W, 0);
           }},
          // Come to rest: the last of the walk's speed takes a while to die away.
          {150, [&] { seen.stoppedPhase = ozPlayer_waggle.phase; }}},
         [&]
         {
             if (!walking) return;
             const tsVector3 a = ozPlayer_waggle.angles;
             seen.lowestPitch = std::min(seen.lowestPitch, a.x);
             seen.highestPitch = std::max(seen.highestPitch, a.x);
             seen.lowestYaw = std::min(seen.lowestYaw, a.y);
             seen.highestYaw = std::max(seen.highestYaw, a.y);
         });
    EXPECT_TRUE(seen.povModel);
    EXPECT_NE(seen.walkingPhase, 0.0f);
    EXPECT_EQ(seen.stoppedPhase, 0.0f);
    EXPECT_LT(seen.lowestPitch, -0.5f);
    EXPECT_LE(seen.highestPitch, 0.0f);
    EXPECT_LT(seen.lowestYaw, -0.5f);
    EXPECT_GT(seen.highestYaw, 0.5f);
    if (std::getenv("OZ_PRINT_HASHES"))
        std::printf("standing 0x%016llX walking 0x%016llX\n", static_cast<unsigned long long>(seen.standingHash),
                    static_cast<unsigned long long>(seen.walkingHash));
    // Our own earlier picture of the hand on the hilt at the start (renewed on purpose, as the play test's).
    EXPECT_EQ(seen.standingHash, 0x799FFBB8CF20A916ull);
    EXPECT_NE(seen.walkingHash, seen.standingHash);
}

// The player stands in the court before the duellist with its own blade lit and striking (the random
// generator seeded, so the fight goes the same way every time).
TEST_F(SaberPlay, TheDuellistLightsItsBladeStrikesThePlayerAndParries)
{
    Seen seen;
    int tick = 0;
    Play({{5,
           [&]
           {
               stdRandom_Seed(7);
               vornThing* player = Player();
               vornWorld* world = vornWorld_current;
               vornThing_SetPosition(player, {58.6f, 4.0f, 5.39f});
               const tsVector3 west{0.0f, 90.0f, 0.0f};
               tsMatrix_BuildRotate34(&player->orientation, &west);
               vornThing_MoveToSector(player, &world->sectors[sampleRoute::COURT], 1);
               player->actor.health = player->actor.maxHealth = 1000.0f;
               player->gameFlags = OZSABER_LIT | OZSABER_MAY_HIT | OZSABER_FULL_AT_ONCE;
               ozSaber_EnableSweep(player, 1.0f, 1.0f, 0.0f);
           }},
          {400, [] {}}},
         [&]
         {
             const vornThing* duelist = Named("duelist");
             const ozPlayerInfo* rec = ozSaber_GetRecord(duelist);
             if (!rec) return;
             if (duelist->gameFlags & OZSABER_LIT) seen.duelistLit = true;
             seen.duelistLength = std::max(seen.duelistLength, ozSaber_GetLength(rec));
             // Its script named the blade's materials: the blade is drawn, not only struck with.
             if (ozSaber_HasBlade(rec)) seen.duelistBladeShown = true;
             if (StruckBy(rec, Player())) seen.playerStruck = true;
             // The player keeps striking: its hit list starts afresh every half second.
             if (Player() && ++tick % 25 == 0) Player()->gameFlags |= OZSABER_RESET_HITS;
         });
    EXPECT_TRUE(seen.duelistLit);
    EXPECT_TRUE(seen.duelistBladeShown);
    EXPECT_FLOAT_EQ(seen.duelistLength, 0.6f);
    EXPECT_TRUE(seen.playerStruck);
    EXPECT_NE(Run::messages.find("parried"), std::string::npos) << Run::messages;
}
} // namespace
