// The standard instincts on a row of four rooms (x 0..16, y 0..4): their registration, the bursts and
// pauses of primaryfire, targets that die or vanish, the loss timeout of lookfortarget, a turret running
// wild, what talk says, the distances follow keeps, the flight's length, hit-and-run and retreat counts,
// and a dodge that ignores the actor's own shots. Sounds are heard through a sound class whose every
// mode plays a sound of its own.

#include "Ai/aiTest.h"
#include "support/neckKit.h"

#include "vornAIInstincts.h"

#include "vornMode.h"
#include "vornSoundClass.h"
#include "vornSoundMixer.h"

#include "stdRandom.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
std::vector<int> heard; // sound-class modes played, in order
std::array<char, VORNSOUNDCLASS_MODES> soundMarks{};

vornSoundChannel* Heard(vornSound* sound, vornThing*, float, float, float, uint32_t)
{
    heard.push_back(static_cast<int>(reinterpret_cast<char*>(sound) - soundMarks.data()));
    return nullptr;
}

struct Shot
{
    uint32_t ms;
    tsVector3 aim;
};
std::vector<Shot> shots;
vornThing* Projectile(vornThing*, vornThing*, const tsVector3* aim, const tsVector3*, int, float, uint32_t)
{
    shots.push_back({vornTime_gameTimeMs, *aim});
    return nullptr;
}

struct Death
{
    vornThing* thing;
    vornThing* killer;
    uint32_t damageClass;
    uint32_t ms;
};
std::vector<Death> deaths;
void Kill(vornThing* thing, vornThing* killer, uint32_t damageClass)
{
    deaths.push_back({thing, killer, damageClass, vornTime_gameTimeMs});
}

bool HeardMode(int mode)
{
    for (int m : heard)
        if (m == mode) return true;
    return false;
}
} // namespace

class InstinctTest : public AITest
{
protected:
    InstinctTest()
    {
        heard.clear();
        shots.clear();
        deaths.clear();
        vornSoundClassPlayer player{};
        player.playOnThing = Heard;
        vornSoundClass_SetPlayer(&player);
        for (int m = 1; m < VORNSOUNDCLASS_MODES; ++m)
        {
            variants[m].sound = reinterpret_cast<vornSound*>(&soundMarks[m]);
            variants[m].volume = 1.0f;
            variants[m].variantCount = 1;
            voices.modes[m] = &variants[m];
        }
        vornAIHooks table{};
        table.fireProjectile = Projectile;
        table.killActor = Kill;
        vornAI_SetHooks(&table);
        Build(4);
        vornTime_gameTimeMs = 10000;
        bolt.physics.velocity = {0, 5, 0};
    }

    ~InstinctTest() override
    {
        vornSoundMixer_Register();
        vornAI_SetHooks(nullptr);
        vornMode_block.debugFlags = 0;
    }

    struct Params
    {
        const char* name;
        std::vector<float> p; // P0, P1, ...
    };

    // A class of instincts with their parameters, as a class file would give them.
    vornAIClassRecord* Make(std::vector<Params> list)
    {
        std::vector<const char*> names;
        for (const Params& e : list) names.push_back(e.name);
        vornAIClassRecord* cls = Class(names);
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t k = 0; k < list[i].p.size(); ++k)
            {
                cls->instincts[i].params[k] = list[i].p[k];
                cls->instincts[i].intParams[k] = static_cast<int32_t>(std::floor(list[i].p[k]));
            }
        return cls;
    }

    // An awake actor that looks along +y, with a voice and a weapon.
    vornAIActor* Awake(vornAIClassRecord* cls, tsVector3 at, int sector = 0)
    {
        vornThing* thing = Actor(cls, at, sector);
        thing->soundClass = &voices;
        thing->actor.weapon = &bolt;
        thing->aiActor->mode = VORNAI_MODE_SEARCHING;
        return thing->aiActor;
    }

    vornThing* LocalPlayer(tsVector3 at, int sector = 0)
    {
        vornThing* player = Player(at, sector);
        player->collideSize = 0.0f;
        vornThing_PlaceChanged(player);
        world->localPlayer = player;
        return player;
    }

    static void Hostile(vornAIActor* actor, vornThing* target)
    {
        vornAI_SetThing(actor->target, target);
        vornAI_SetThing(actor->follow, target);
        actor->mode = (actor->mode & ~VORNAI_MODE_SEARCHING) | 0x232;
        actor->targetLastSeenMs = vornTime_gameTimeMs;
    }

    // Game time moves on to `ms` in a new engine frame, and the actor thinks.
    static void ThinkAt(vornAIActor* actor, uint32_t ms)
    {
        vornTime_gameTimeMs = ms;
        ++vornTime_frameCounter;
        vornAI_Think(actor);
    }

    vornSoundClass voices{};
    std::array<vornSoundVariant, VORNSOUNDCLASS_MODES> variants{};
    vornThing bolt = levelKit::Template(VORNTHING_WEAPON, 0.05f);
};

TEST_F(InstinctTest, AllTwentyOneAreRegisteredInOrderWithTheirMasks)
{
    struct Row
    {
        const char* name;
        uint32_t run, exclude, events;
    };
    const Row rows[] = {
        {"listen", 0, 0, 0x7},          {"lookfortarget", 0x204, 0, 0}, {"primaryfire", 0x2, 0, 0x100},
        {"follow", 0x2, 0x800, 0xe00},  {"turretfire", 0x2, 0x800, 0x100}, {"opendoors", 0x2, 0, 0},
        {"jump", 0, 0, 0x604},          {"randomturn", 0x4, 0, 0},      {"roam", 0x4, 0, 0},
        {"flee", 0x800, 0, 0xf05},      {"sensedanger", 0x4, 0x800, 0x7}, {"hitandrun", 0xc00, 0, 0},
        {"retreat", 0x2, 0x800, 0},     {"circlestrafe", 0x2, 0x800, 0}, {"blindfire", 0x2, 0xc00, 0},
        {"returnhome", 0, 0, 0x900},    {"lobfire", 0x2, 0, 0x100},     {"talk", 0xffff, 0, 0},
        {"crouch", 0x2, 0, 0x100},      {"withdraw", 0x800, 0, 0xf05},  {"dodge", 0, 0, 0x1003},
    };
    ASSERT_EQ(std::size(rows), vornAIInstincts_table.size());
    const vornAIInstinct* first = vornAI_FindInstinct("listen");
    ASSERT_NE(nullptr, first);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const vornAIInstinct* entry = vornAI_FindInstinct(rows[i].name);
        ASSERT_NE(nullptr, entry) << rows[i].name;
        EXPECT_EQ(static_cast<long>(i), entry - first) << rows[i].name;
        EXPECT_EQ(rows[i].run, entry->runMask) << rows[i].name;
        EXPECT_EQ(rows[i].exclude, entry->excludeMask) << rows[i].name;
        EXPECT_EQ(rows[i].events, entry->eventMask) << rows[i].name;
        EXPECT_NE(nullptr, entry->handler) << rows[i].name;
    }
}

TEST_F(InstinctTest, PrimaryFireShootsBurstsOfFourThenPausesAroundItsWait)
{
    // P0 pause 1000, P2 range 100, P8 three more shots, I9 200 ms apart.
    vornAIActor* actor = Awake(Make({{"primaryfire", {1000, 0, 100, 0, 0, 0, 0, 0, 3, 200}}}), {1, 1, 0.5f});
    vornThing* player = LocalPlayer({1, 3, 0.5f});
    const uint32_t before = actor->mode;
    Hostile(actor, player);
    vornAI_SendEvent(actor, VORNAI_EVENT_MODECHANGED, static_cast<int>(before));
    const vornAIInstinctState& s = actor->states[0];
    EXPECT_FLOAT_EQ(3.0f, s.s0);

    std::vector<float> counts;
    std::vector<uint32_t> waits;
    for (int run = 0; run < 8; ++run)
    {
        const uint32_t at = s.nextRunMs;
        ThinkAt(actor, at);
        counts.push_back(s.s0);
        waits.push_back(s.nextRunMs - at);
    }
    ASSERT_EQ(8u, shots.size());
    EXPECT_EQ((std::vector<float>{2, 1, 0, 3, 2, 1, 0, 3}), counts);
    for (int burst = 0; burst < 2; ++burst)
    {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(200u, waits[burst * 4 + k]);
        EXPECT_GE(waits[burst * 4 + 3], 800u);
        EXPECT_LE(waits[burst * 4 + 3], 1200u);
    }
    EXPECT_NE(0u, actor->mode & VORNAI_MODE_FIRING);
}

TEST_F(InstinctTest, ATargetThatDiesOrVanishesEndsTheAttackWithVictoryOnlyAfterShots)
{
    struct Case
    {
        bool fired;  // the actor had been firing
        bool freed;  // the target went away altogether rather than dying
        const char* fire;
    };
    const Case cases[] = {{true, false, "primaryfire"},  {false, false, "primaryfire"}, {true, true, "primaryfire"},
                          {true, false, "lobfire"},      {false, true, "lobfire"}};
    for (const Case& c : cases)
    {
        heard.clear();
        vornAIActor* actor = Awake(Make({{c.fire, {1000, 0, 100, 0, 0, 0, 0, 0, 3}}}), {1, 1, 0.5f});
        vornThing* victim = Actor(Class(), {1, 3, 0.5f});
        Hostile(actor, victim);
        if (c.fired) actor->mode |= VORNAI_MODE_FIRING;
        if (c.freed) vornThing_FreeNow(victim);
        else victim->flags |= VORNTHING_DEAD;
        ThinkAt(actor, vornTime_gameTimeMs + 1000);
        EXPECT_EQ(0u, actor->mode & 0x622) << c.fire << c.fired << c.freed;
        EXPECT_NE(0u, actor->mode & VORNAI_MODE_SEARCHING);
        EXPECT_EQ(c.fired, HeardMode(VORNAI_SND_VICTORY)) << c.fire << c.fired << c.freed;
        EXPECT_TRUE(shots.empty());
        vornThing_FreeNow(actor->thing);
    }
}

TEST_F(InstinctTest, LookForTargetAcquiresWhatItSeesAndLosesItOnlyAfterItsTimeout)
{
    // Searching: the player in front is acquired, with a noise in its sector; behind, it is not.
    vornAIActor* actor = Awake(Make({{"lookfortarget", {500, 0}}}), {1, 2, 0.5f});
    vornThing* player = LocalPlayer({1, 0.5f, 0.5f});
    ThinkAt(actor, 11000);
    EXPECT_EQ(0u, actor->mode & VORNAI_MODE_HOSTILE);
    EXPECT_EQ(11500u, actor->states[0].nextRunMs);
    vornThing_SetPosition(player, {1, 3.5f, 0.5f});
    ThinkAt(actor, 11500);
    EXPECT_EQ(0x232u, actor->mode & 0x236);
    EXPECT_EQ(player, vornAI_GetThing(actor->follow));
    EXPECT_EQ(1, vornAIAlert_GetQueueCount());
    EXPECT_TRUE(HeardMode(VORNAI_SND_ALERT));

    struct Case
    {
        float timeout; // I1
        uint32_t after;
        bool lost;
    };
    const Case cases[] = {{0, 600000, false}, {3000, 3000, false}, {3000, 3001, true}};
    for (const Case& c : cases)
    {
        vornAIActor* a = Awake(Make({{"lookfortarget", {500, c.timeout}}}), {1, 2, 0.5f});
        Hostile(a, player);
        a->thing->actor.headAngles = {10, 20, 0};
        ThinkAt(a, a->targetLastSeenMs + c.after);
        EXPECT_EQ(c.lost, (a->mode & VORNAI_MODE_HOSTILE) == 0) << c.timeout << " " << c.after;
        EXPECT_EQ(c.lost, a->thing->actor.headAngles.y == 0.0f);
        vornThing_FreeNow(a->thing);
    }

    // "notarget": the searching actor does not look.
    vornMode_block.debugFlags |= VORNAI_DEBUG_NO_TARGET;
    vornAIActor* blind = Awake(Make({{"lookfortarget", {500, 0}}}), {1, 2, 0.5f});
    ThinkAt(blind, 30000);
    EXPECT_EQ(VORNAI_MODE_SEARCHING, blind->mode);
}

TEST_F(InstinctTest, AWoundedTurretSpraysWildShotsAndEndsItselfLater)
{
    // P0 1000, P1 90/s, P2 yaw 30, P3 pitch 10, P5 below half health, P6 200 ms, P7 1000 ms.
    vornAIActor* actor = Awake(Make({{"turretfire", {1000, 90, 30, 10, 0, 0.5f, 200, 1000}}}), {1, 1, 0.5f});
    vornThing* player = LocalPlayer({1, 3, 0.5f});
    Hostile(actor, player);
    actor->thing->actor.health = 20.0f; // of 50
    const uint32_t start = vornTime_gameTimeMs;
    for (uint32_t t = start; t <= start + 1500 && deaths.empty(); t += 50)
    {
        ThinkAt(actor, t);
        EXPECT_LE(std::fabs(actor->thing->actor.headAngles.y), 30.0f);
        EXPECT_LE(std::fabs(actor->thing->actor.headAngles.x), 10.0f);
    }
    ASSERT_EQ(1u, deaths.size());
    EXPECT_EQ(actor->thing, deaths[0].thing);
    EXPECT_EQ(actor->thing, deaths[0].killer);
    EXPECT_EQ(VORNAI_DAMAGE_SELF, deaths[0].damageClass);
    EXPECT_GE(deaths[0].ms, start + 1000);
    EXPECT_LE(deaths[0].ms, start + 1050);
    ASSERT_GE(shots.size(), 5u);
    ASSERT_LE(shots.size(), 6u);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(200.0, shots[i].ms - shots[i - 1].ms, 50.0);

    // Whole, it turns its head toward the target at its turn rate and fires along the head's look.
    shots.clear();
    vornAIActor* steady = Awake(Make({{"turretfire", {1000, 90, 60, 10, 0, 0.5f, 200, 1000}}}), {5, 1, 0.5f}, 1);
    Hostile(steady, player); // ahead and to the left, about 63 degrees
    vornTime_frameSeconds = 0.1f;
    NeckKit aim(steady->thing);
    ThinkAt(steady, start);
    EXPECT_NEAR(9.0f, steady->thing->actor.headAngles.y, 1e-3f);
    // Its aim joints follow the head.
    EXPECT_NEAR(9.0f, aim[NeckKit::AIM_YAW].y, 1e-3f);
    EXPECT_FLOAT_EQ(steady->thing->actor.headAngles.x, aim[NeckKit::AIM_PITCH].x);
    EXPECT_FLOAT_EQ(steady->thing->actor.headAngles.x * 0.5f, aim[NeckKit::NECK].x);
    ThinkAt(steady, start + 1);
    EXPECT_NEAR(18.0f, steady->thing->actor.headAngles.y, 1e-3f);
    ASSERT_EQ(1u, shots.size());
}

TEST_F(InstinctTest, TalkSpeaksByHealthAndModeAndNeverWhileNotHostile)
{
    struct Case
    {
        uint32_t mode;
        float health; // of 50
        int says;     // 0: nothing
    };
    const Case cases[] = {
        {VORNAI_MODE_SEARCHING, 50, 0},
        {0x232, 50, VORNAI_SND_HAPPY},
        {0x232, 20, VORNAI_SND_SEARCH},
        {0x632, 20, VORNAI_SND_BOAST},
        {0x632, 10, VORNAI_SND_FEAR},
        {0xa32, 30, VORNAI_SND_GLOAT},
        {0xa32, 25, VORNAI_SND_FEAR},
    };
    for (const Case& c : cases)
    {
        heard.clear();
        vornAIActor* actor = Awake(Make({{"talk", {3000, 1}}}), {1, 1, 0.5f});
        actor->mode = c.mode;
        actor->thing->actor.health = c.health;
        ThinkAt(actor, vornTime_gameTimeMs + 1000);
        EXPECT_EQ(c.says ? std::vector<int>{c.says} : std::vector<int>{}, heard) << c.mode << " " << c.health;
        EXPECT_EQ(vornTime_gameTimeMs + 3000, actor->states[0].nextRunMs);
        vornThing_FreeNow(actor->thing);
    }
}

TEST_F(InstinctTest, FollowKeepsBetweenItsNearAndFarDistances)
{
    struct Case
    {
        float distance;
        float backTo; // P2
        bool moves;
        float goalX;
    };
    // The actor at x 9.5 looks after a player to its west; P0 2, P1 5.
    const Case cases[] = {{7, 0, true, 7.5f}, {3, 0, false, 0}, {1, 0, true, 10.5f}, {1, 4, true, 12.5f},
                          {5, 0, false, 0},   {2, 0, false, 0}};
    for (const Case& c : cases)
    {
        vornAIActor* actor = Awake(Make({{"follow", {2, 5, c.backTo}}}), {9.5f, 2, 0.5f}, 2);
        vornThing* player = LocalPlayer({9.5f - c.distance, 2, 0.5f}, static_cast<int>((9.5f - c.distance) / 4));
        Hostile(actor, player);
        ThinkAt(actor, vornTime_gameTimeMs + 1000);
        EXPECT_EQ(c.moves, (actor->mode & VORNAI_MODE_MOVING) != 0) << c.distance << " " << c.backTo;
        if (c.moves)
        {
            EXPECT_NEAR(c.goalX, actor->moveTarget.x, 1e-4f) << c.distance << " " << c.backTo;
            EXPECT_FLOAT_EQ(1.5f, actor->moveSpeed);
        }
        vornThing_FreeNow(actor->thing);
        vornThing_FreeNow(player);
    }

    // Out of sight range, it walks once to where it last saw the player, and not again until it sees it.
    vornAIActor* actor = Awake(Make({{"follow", {2, 5}}}), {1, 2, 0.5f});
    vornThing* player = LocalPlayer({5, 2, 0.5f}, 1);
    Hostile(actor, player);
    ThinkAt(actor, vornTime_gameTimeMs + 1000);
    const tsVector3 seen = actor->followLastSeen;
    actor->aiClass->sightDistance = 1.0f;
    vornThing_SetPosition(player, {14, 2, 0.5f});
    ThinkAt(actor, vornTime_gameTimeMs + 1000);
    EXPECT_FLOAT_EQ(1.0f, actor->states[0].s0);
    EXPECT_FLOAT_EQ(seen.x, actor->moveTarget.x);
    actor->mode &= ~VORNAI_MODE_MOVING;
    ThinkAt(actor, vornTime_gameTimeMs + 1000);
    EXPECT_EQ(0u, actor->mode & VORNAI_MODE_MOVING);
}

TEST_F(InstinctTest, FleeLastsItsFlightTimeThenSearchesAgain)
{
    vornAIActor* actor = Awake(Make({{"flee", {5, 0, 0}}}), {1, 1, 0.5f});
    vornThing* player = LocalPlayer({1, 3, 0.5f});
    vornAI_SetThing(actor->fleeFrom, player);
    actor->mode = VORNAI_MODE_FLEEING | VORNAI_MODE_ATTACKING;
    const uint32_t start = 20000;
    ThinkAt(actor, start);
    EXPECT_EQ(VORNAI_MODE_FLEEING, actor->mode & 0x806); // attacking cleared
    ThinkAt(actor, start + 10000);
    EXPECT_NE(0u, actor->mode & VORNAI_MODE_FLEEING);
    ThinkAt(actor, start + 15000);
    EXPECT_EQ(0u, actor->mode & VORNAI_MODE_FLEEING);
    EXPECT_NE(0u, actor->mode & VORNAI_MODE_SEARCHING);
    EXPECT_EQ(nullptr, vornAI_GetThing(actor->fleeFrom));
}

TEST_F(InstinctTest, HitAndRunAndRetreatCountTheirRuns)
{
    // hitandrun counts a second of firing a run and runs once the count passes P0: with 2500 on the third
    // run (1000, 2000, then 3000 > 2500); with 3000 the third run only reaches it, and the fourth runs.
    vornThing* player = LocalPlayer({1, 3, 0.5f});
    const struct
    {
        float firing; // P0
        std::vector<bool> fleeing;
    } cases[] = {{2500, {false, false, true}}, {3000, {false, false, false, true}}};
    for (const auto& c : cases)
    {
        vornAIActor* runner = Awake(Make({{"hitandrun", {c.firing, 1500}}}), {1, 1, 0.5f});
        Hostile(runner, player);
        runner->mode |= VORNAI_MODE_FIRING;
        std::vector<bool> fleeing;
        for (size_t run = 0; run < c.fleeing.size(); ++run)
        {
            ThinkAt(runner, runner->states[0].nextRunMs + 10000 * (run == 0));
            fleeing.push_back((runner->mode & VORNAI_MODE_FLEEING) != 0);
        }
        EXPECT_EQ(c.fleeing, fleeing) << c.firing;
        EXPECT_EQ(player, vornAI_GetThing(runner->fleeFrom));
        EXPECT_EQ(vornTime_gameTimeMs + 1500, runner->states[0].nextRunMs);
        ThinkAt(runner, vornTime_gameTimeMs + 1500);
        EXPECT_EQ(0u, runner->mode & VORNAI_MODE_FLEEING);
        vornThing_FreeNow(runner->thing);
    }

    // retreat with P3 2: three flights, then it switches itself off.
    vornAIActor* coward = Awake(Make({{"retreat", {1, 1, 500, 2}}}), {5, 1, 0.5f}, 1);
    Hostile(coward, player);
    coward->thing->actor.health = 10.0f;
    int flights = 0;
    for (int run = 0; run < 8; ++run)
    {
        ThinkAt(coward, vornTime_gameTimeMs + 1000);
        if (coward->mode & VORNAI_MODE_FLEEING) ++flights;
        coward->mode &= ~VORNAI_MODE_FLEEING;
    }
    EXPECT_EQ(3, flights);
    EXPECT_NE(0u, coward->states[0].flags & VORNAI_STATE_OFF);
}

// dodge, alerted: a hostile actor with P0 set steps P0 straight back from a shot of another's passing
// its sector, when the shot moves by physics and it sees it within a unit, and holds that walk for a
// second, sounding curious.
TEST_F(InstinctTest, DodgeStepsAwayFromShotsButNotFromItsOwn)
{
    const struct
    {
        const char* what;
        bool own, hostile;
        float step; // P0
        uint32_t type;
        int32_t moveType;
        float y; // where the shot is, the actor standing at y 1 and looking along +y
        int kind;
        bool dodges;
    } cases[] = {
        {"the player's shot", false, true, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 1.6f, VORNAIALERT_PROJECTILE, true},
        {"its own shot", true, true, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 1.6f, VORNAIALERT_PROJECTILE, false},
        {"not hostile", false, false, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 1.6f, VORNAIALERT_PROJECTILE, false},
        {"no step", false, true, 0, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 1.6f, VORNAIALERT_PROJECTILE, false},
        {"an item", false, true, 1.5f, VORNTHING_ITEM, VORNTHING_MOVE_PHYSICS, 1.6f, VORNAIALERT_PROJECTILE, false},
        {"on a path", false, true, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PATH, 1.6f, VORNAIALERT_PROJECTILE, false},
        {"beyond a unit", false, true, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 2.2f, VORNAIALERT_PROJECTILE, false},
        {"behind it", false, true, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 0.4f, VORNAIALERT_PROJECTILE, false},
        {"a noise", false, true, 1.5f, VORNTHING_WEAPON, VORNTHING_MOVE_PHYSICS, 1.6f, VORNAIALERT_NOISE, false},
    };
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        vornAIActor* actor = Awake(Make({{"dodge", {c.step, 0}}}), {2, 1, 0.5f});
        vornThing* player = LocalPlayer({2, 3.5f, 0.5f});
        Hostile(actor, player);
        if (!c.hostile) actor->mode &= ~VORNAI_MODE_HOSTILE;
        actor->mode &= ~VORNAI_MODE_MOVING;
        actor->moveLockMs = 0;
        heard.clear();
        vornThing shotTemplate = levelKit::Template(c.type, 0.05f);
        shotTemplate.moveType = c.moveType;
        const tsVector3 at{2, c.y, 0.5f};
        vornThing* shot = vornThing_CreateFromTemplate(&shotTemplate, &at, &identity, &world->sectors[0],
                                                       c.own ? actor->thing : player);
        ASSERT_NE(nullptr, shot);
        ASSERT_EQ(1, vornAIAlert_Add(&world->sectors[0], &at, c.kind, 2.0f, shot));
        vornAIAlert_Tick();
        EXPECT_EQ(c.dodges, (actor->mode & VORNAI_MODE_MOVING) != 0);
        EXPECT_EQ(c.dodges, HeardMode(VORNAI_SND_CURIOUS));
        EXPECT_EQ(c.dodges ? vornTime_gameTimeMs + 1000 : 0u, actor->moveLockMs);
        if (c.dodges)
        {
            // Straight back, away from it.
            EXPECT_NEAR(2.0f, actor->moveTarget.x, 1e-4f);
            EXPECT_NEAR(1 - 1.5f, actor->moveTarget.y, 1e-4f);
            EXPECT_FLOAT_EQ(2.5f, actor->moveSpeed);
        }
        vornThing_FreeNow(shot);
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
    }
}

TEST_F(InstinctTest, ListenTurnsTowardANoiseItCouldSeeWithinItsHearing)
{
    struct Case
    {
        tsVector3 noise;
        int sector;
        bool turns;
    };
    // The actor at (1, 2) in room 0 hears 10 units; it looks along +y.
    const Case cases[] = {
        {{3.5f, 2, 0.5f}, 0, true},    // in the room
        {{9, 2, 0.5f}, 2, true},       // through the openings, 8 away
        {{13, 2, 0.5f}, 3, false},     // 12 away: beyond hearing
    };
    for (const Case& c : cases)
    {
        vornAIActor* actor = Awake(Make({{"listen", {1, 0}}}), {1, 2, 0.5f});
        actor->aiClass->hearDistance = 10.0f;
        ASSERT_EQ(1, vornAIAlert_Add(&world->sectors[c.sector], &c.noise, VORNAIALERT_NOISE, 20.0f, nullptr));
        vornAIAlert_Tick();
        EXPECT_EQ(c.turns, (actor->mode & VORNAI_MODE_MOVING) != 0) << c.noise.x;
        if (c.turns) { EXPECT_FLOAT_EQ(c.noise.x, actor->heardPosition.x); }
        vornThing_FreeNow(actor->thing);
    }
}

namespace
{
// The event (or the timer, 0) offered straight to the class's first instinct; its answer.
int Offer(vornAIActor* a, int event, int arg = 0)
{
    vornAIClassInstinct& ci = a->aiClass->instincts[0];
    return ci.handler(a, &ci, &a->states[0], event, arg);
}

tsVector3 Unit3(tsVector3 v)
{
    tsVector_Normalize3(&v);
    return v;
}

float Distance(const tsVector3& a, const tsVector3& b)
{
    return tsVector_Length(tsVector_Sub(a, b));
}
} // namespace

// listen, hit or touched: the first blow or touch of a search is met with surprise (hit) or curiosity
// (touched); later ones in silence. listen never takes the event.
TEST_F(InstinctTest, ListenMeetsTheFirstBlowWithSurpriseAndTheFirstTouchWithCuriosity)
{
    const struct
    {
        int event;
        float s0;
        int sound; // 0: none
    } cases[] = {{VORNAI_EVENT_DAMAGED, 0.0f, VORNAI_SND_SURPRISE},
                 {VORNAI_EVENT_TOUCHED, 0.0f, VORNAI_SND_CURIOUS},
                 {VORNAI_EVENT_DAMAGED, 0.1f, 0},
                 {VORNAI_EVENT_TOUCHED, 0.1f, 0}};
    for (const auto& c : cases)
    {
        vornAIActor* actor = Awake(Make({{"listen", {0, 0}}}), {1, 2, 0.5f});
        actor->states[0].s0 = c.s0;
        heard.clear();
        EXPECT_EQ(0, Offer(actor, c.event, -1));
        EXPECT_EQ(c.sound ? std::vector<int>{c.sound} : std::vector<int>{}, heard) << c.event << " " << c.s0;
        EXPECT_FLOAT_EQ(0.1f, actor->states[0].s0);
        vornThing_FreeNow(actor->thing);
    }
}

// primaryfire that cannot fire: a target beyond sight keeps the actor firing (only a target it failed
// to notice ends the firing), and the burst is refilled.
TEST_F(InstinctTest, PrimaryFireOutOfSightRangeKeepsFiring)
{
    vornAIActor* actor = Awake(Make({{"primaryfire", {1000, 0, 100, 0, 0, 0, 0, 0, 3, 200}}}), {1, 1, 0.5f});
    vornThing* player = LocalPlayer({1, 3.5f, 0.5f});
    actor->aiClass->sightDistance = 1.0f;
    Hostile(actor, player);
    actor->mode |= VORNAI_MODE_FIRING;
    actor->states[0].s0 = 1.0f;
    ++vornTime_frameCounter;
    EXPECT_EQ(0, Offer(actor, 0));
    EXPECT_EQ(VORNAI_SIGHT_RANGE, actor->targetSight);
    EXPECT_TRUE(shots.empty());
    EXPECT_NE(0u, actor->mode & VORNAI_MODE_FIRING);
    EXPECT_FLOAT_EQ(3.0f, actor->states[0].s0);
    EXPECT_EQ(vornTime_gameTimeMs + 250, actor->states[0].nextRunMs);
}

// What the timer's handlers answer decides whether the think starts again with a mode-changed event:
// hitandrun answers non-zero while fleeing (ending the flight) or firing, 0 otherwise; turretfire
// answers 1 when it loses sight of its target and searches again.
TEST_F(InstinctTest, HitAndRunAndTurretFireAnswerTheThinkAsTheyChangeTheMode)
{
    vornThing* player = LocalPlayer({1, 3, 0.5f});
    const struct
    {
        uint32_t mode;
        float s0;
        int answer;
        bool fleeing;
    } cases[] = {{VORNAI_MODE_FLEEING, 0, 1, false}, {VORNAI_MODE_FIRING, 0, 1, false},
                 {VORNAI_MODE_FIRING, 2000, 1, true}, {0, 2000, 0, false}};
    for (const auto& c : cases)
    {
        vornAIActor* runner = Awake(Make({{"hitandrun", {2500, 1500}}}), {1, 1, 0.5f});
        Hostile(runner, player);
        runner->mode = (runner->mode & ~(VORNAI_MODE_FIRING | VORNAI_MODE_FLEEING)) | c.mode;
        runner->states[0].s0 = c.s0;
        EXPECT_EQ(c.answer, Offer(runner, 0) != 0) << c.mode << " " << c.s0;
        EXPECT_EQ(c.fleeing, (runner->mode & VORNAI_MODE_FLEEING) != 0) << c.mode << " " << c.s0;
        vornThing_FreeNow(runner->thing);
    }
    // A turret whose target is behind it.
    vornAIActor* turret = Awake(Make({{"turretfire", {1000, 90, 30, 10, 0, 0, 200, 1000}}}), {1, 3.5f, 0.5f});
    Hostile(turret, player);
    ++vornTime_frameCounter;
    EXPECT_EQ(1, Offer(turret, 0));
    EXPECT_NE(0u, turret->mode & VORNAI_MODE_SEARCHING);
}

// sensedanger acts only while searching and not fleeing: seeing the local player (with P1 set), a blow,
// or a danger louder than P0 from a source within hearing turns it to flight from that thing.
TEST_F(InstinctTest, SenseDangerFleesFromWhatItSeesWhatHitsItAndALoudDanger)
{
    enum How { TIMER, DAMAGED, ALERTED, TOUCHED };
    const struct
    {
        How how;
        uint32_t mode;
        float p0, p1, loudness;
        tsVector3 player;
        bool flees;
    } cases[] = {
        {TIMER, VORNAI_MODE_SEARCHING, 0, 1, 0, {1, 3, 0.5f}, true},
        {TIMER, VORNAI_MODE_SEARCHING, 0, 0, 0, {1, 3, 0.5f}, false},
        {TIMER, VORNAI_MODE_SEARCHING, 0, 1, 0, {1, 0.3f, 0.5f}, false}, // behind it
        {TIMER, VORNAI_MODE_ATTACKING, 0, 1, 0, {1, 3, 0.5f}, false},
        {TIMER, VORNAI_MODE_SEARCHING | VORNAI_MODE_FLEEING, 0, 1, 0, {1, 3, 0.5f}, false},
        {DAMAGED, VORNAI_MODE_SEARCHING, 0, 0, 0, {1, 3, 0.5f}, true},
        {DAMAGED, VORNAI_MODE_ATTACKING, 0, 0, 0, {1, 3, 0.5f}, false},
        {TOUCHED, VORNAI_MODE_SEARCHING, 0, 0, 0, {1, 3, 0.5f}, false},
        {ALERTED, VORNAI_MODE_SEARCHING, 2, 0, 5, {1, 3, 0.5f}, true},
        {ALERTED, VORNAI_MODE_SEARCHING, 5, 0, 5, {1, 3, 0.5f}, false},  // not louder than P0
        {ALERTED, VORNAI_MODE_SEARCHING, 2, 0, 5, {14, 2, 0.5f}, false}, // beyond hearing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "how " << c.how << " mode " << c.mode << " P0 " << c.p0 << " P1 " << c.p1
                                        << " player x " << c.player.x);
        vornAIActor* actor = Awake(Make({{"sensedanger", {c.p0, c.p1}}}), {1, 1, 0.5f});
        actor->aiClass->hearDistance = 6.0f;
        actor->mode = c.mode;
        vornThing* player = LocalPlayer(c.player, static_cast<int>(c.player.x / 4));
        // What hits it is a shot the player fired: it flees from the shooter.
        vornThing shotTemplate = levelKit::Template(VORNTHING_WEAPON, 0.05f);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        vornThing* shot = vornThing_CreateFromTemplate(&shotTemplate, &c.player, &identity, player->sector, player);
        int answer = 0;
        ++vornTime_frameCounter;
        if (c.how == TIMER) answer = Offer(actor, VORNAI_EVENT_TIMER);
        if (c.how == DAMAGED) answer = Offer(actor, VORNAI_EVENT_DAMAGED, static_cast<int>(shot->index));
        if (c.how == TOUCHED) answer = Offer(actor, VORNAI_EVENT_TOUCHED, static_cast<int>(player->index));
        if (c.how == ALERTED)
        {
            ASSERT_EQ(1, vornAIAlert_Add(actor->thing->sector, &c.player, VORNAIALERT_DANGER, c.loudness, player));
            vornAIAlert_Tick();
            actor->mode = c.mode;
            answer = Offer(actor, VORNAI_EVENT_ALERTED);
        }
        EXPECT_EQ(c.flees ? 1 : 0, answer);
        EXPECT_EQ(c.flees, (actor->mode & VORNAI_MODE_FLEEING) != 0 && !(c.mode & VORNAI_MODE_FLEEING));
        if (c.flees)
        {
            EXPECT_EQ(0u, actor->mode & VORNAI_MODE_SEARCHING);
            EXPECT_EQ(player, vornAI_GetThing(actor->fleeFrom));
        }
        else
            EXPECT_EQ(c.mode, actor->mode);
        if (c.how == TIMER && !c.flees && c.mode == VORNAI_MODE_SEARCHING)
        {
            EXPECT_EQ(vornTime_gameTimeMs + 1000, actor->states[0].nextRunMs);
        }
        vornThing_FreeNow(shot);
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
        vornAIAlert_Tick();
    }
}

// blindfire shoots at where the target was last seen: only with its chance won and the next fire time
// come, within the cone, within 10 units and not nearer than P4; without a target or the chosen weapon
// it leaves the attack.
TEST_F(InstinctTest, BlindFireShootsAtTheLastSeenPlaceWithinItsLimits)
{
    const struct
    {
        float chance;
        uint32_t fireIn; // the next fire time, from now
        bool target;
        int weapon;      // I2
        float minimum;   // P4
        tsVector3 seen;
        bool shoots, leaves;
        uint32_t next; // the next run, from now
    } cases[] = {
        {1, 0, true, 0, 1, {1, 3.7f, 0.5f}, true, false, 700},
        {0, 0, true, 0, 1, {1, 3.7f, 0.5f}, false, false, 1000},
        {1, 1, true, 0, 1, {1, 3.7f, 0.5f}, false, false, 1000},
        {1, 0, false, 0, 1, {1, 3.7f, 0.5f}, false, true, 700},
        {1, 0, true, 1, 1, {1, 3.7f, 0.5f}, false, true, 700}, // no secondary weapon
        {1, 0, true, 2, 1, {1, 3.7f, 0.5f}, false, true, 700}, // any other value is the secondary
        {1, 0, true, 0, 3.5f, {1, 3.7f, 0.5f}, false, false, 700},
        {1, 0, true, 0, 2.5f, {1, 3.7f, 0.5f}, true, false, 700},
        {1, 0, true, 0, 1, {13, 1, 0.5f}, false, false, 700}, // beyond 10
    };
    stdRandom_Seed(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "chance " << c.chance << " weapon " << c.weapon << " min " << c.minimum
                                        << " seen " << c.seen.x << "," << c.seen.y);
        shots.clear();
        vornAIActor* actor = Awake(Make({{"blindfire", {700, c.chance, static_cast<float>(c.weapon), 0, c.minimum}}}),
                                   {1, 1, 0.5f});
        vornThing* player = LocalPlayer({3, 3, 0.5f});
        Hostile(actor, player);
        if (!c.target) vornAI_SetThing(actor->target, nullptr);
        actor->targetLastSeen = c.seen;
        actor->nextFireMs = vornTime_gameTimeMs + c.fireIn;
        const uint32_t before = actor->mode;
        Offer(actor, VORNAI_EVENT_TIMER);
        EXPECT_EQ(c.shoots ? 1u : 0u, shots.size());
        EXPECT_EQ(c.leaves, (actor->mode & VORNAI_MODE_ATTACKING) == 0 && (before & VORNAI_MODE_ATTACKING));
        EXPECT_EQ(vornTime_gameTimeMs + c.next, actor->states[0].nextRunMs);
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
    }
}

// circlestrafe steps round the followed thing by P1 degrees when it is within P2, seen, and facing the
// actor (a right angle counts); a step it could not see from the followed thing turns the direction.
TEST_F(InstinctTest, CircleStrafeStepsRoundAThingThatFacesIt)
{
    const struct
    {
        tsVector3 facing; // the followed thing's look
        float angle, within;
        int random;
        bool steps;
    } cases[] = {
        {{-1, 0, 0}, 30, 5, 0, true}, {{0, 1, 0}, 30, 5, 0, true},  {{1, 0, 0}, 30, 5, 0, false},
        {{1, 0, 0}, 20, 5, 1, true},  {{-1, 0, 0}, 30, 2, 0, false}, {{-1, 0, 0}, 90, 5, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing.x << "," << c.facing.y << " angle " << c.angle
                                        << " within " << c.within << " random " << c.random);
        vornAIActor* actor = Awake(
            Make({{"circlestrafe", {400, c.angle, c.within, 900, static_cast<float>(c.random)}}}), {3, 2, 0.5f});
        vornThing* player = LocalPlayer({6, 2, 0.5f}, 1);
        tsMatrix_BuildFromLook34(&player->orientation, &c.facing);
        Hostile(actor, player);
        actor->states[0].s0 = 1.0f;
        ++vornTime_frameCounter;
        Offer(actor, VORNAI_EVENT_TIMER);
        EXPECT_EQ(c.steps, (actor->mode & VORNAI_MODE_MOVING) != 0);
        if (c.steps)
        {
            EXPECT_FLOAT_EQ(0.5f, actor->moveSpeed);
            EXPECT_NEAR(3.0f, Distance(actor->moveTarget, player->position), 1e-3f);
            EXPECT_EQ(vornTime_gameTimeMs + 900, actor->states[0].nextRunMs);
            if (!c.random) { EXPECT_NEAR(std::fabs(actor->moveTarget.y - 2), 3.0f * std::sin(c.angle * 3.14159265f / 180), 1e-3f); }
        }
        else
            EXPECT_EQ(vornTime_gameTimeMs + 400, actor->states[0].nextRunMs);
        // A step it could not see turned the direction.
        EXPECT_FLOAT_EQ(c.angle == 90 ? -1.0f : (c.random ? actor->states[0].s0 : 1.0f), actor->states[0].s0);
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
    }
}

// jump acts only for an actor that stands on something, walks, and is not getting closer to what it
// follows, at most once every P0 ms; when blocked it jumps across when there is ground P2 ahead.
TEST_F(InstinctTest, JumpLeapsAGapOnlyWhenStuckAndNotTooOften)
{
    const struct
    {
        bool attached, moving;
        float closing; // velocity along the follow direction
        uint32_t wait; // s0, from now
        float across;  // P2
        int answer;
        bool jumps;
    } cases[] = {
        {true, true, 0, 0, 1, 1, true},     {false, true, 0, 0, 1, 0, false}, {true, false, 0, 0, 1, 0, false},
        {true, true, 0.5f, 0, 1, 0, false}, {true, true, 0.02f, 0, 1, 1, true}, {true, true, 0, 1, 1, 0, false},
        {true, true, 0, 0, 30, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "attached " << c.attached << " moving " << c.moving << " closing "
                                        << c.closing << " wait " << c.wait << " across " << c.across);
        vornAIActor* actor = Awake(Make({{"jump", {3000, 0.5f, c.across}}}), {2, 2, 0.3f});
        vornThing* thing = actor->thing;
        thing->moveSize = 0.2f;
        thing->attachFlags = c.attached ? VORNTHING_ON_SURFACE : 0;
        const tsVector3 goal{3.5f, 2, 0.3f};
        vornAI_SetMovePos(actor, &goal, 1.0f);
        if (!c.moving) actor->mode &= ~VORNAI_MODE_MOVING;
        actor->moveDirection = {1, 0, 0};
        actor->followDirection = {1, 0, 0};
        thing->physics.velocity = {c.closing, 0, 0};
        actor->states[0].s0 = static_cast<float>(vornTime_gameTimeMs + c.wait);
        actor->moveLockMs = 0;
        EXPECT_EQ(c.answer, Offer(actor, VORNAI_EVENT_BLOCKED));
        EXPECT_EQ(c.jumps, actor->moveLockMs == vornTime_gameTimeMs + VORNAI_JUMP_LOCK_MS);
        if (c.answer) { EXPECT_FLOAT_EQ(static_cast<float>(vornTime_gameTimeMs + 3000), actor->states[0].s0); }
        vornThing_FreeNow(thing);
    }
}

// jump, touched or hitting a surface: it looks P1 above where it stands and a tenth of a unit on along
// its walk, and leaps there when it finds a floor within its step that is not the one it stands on. On
// a row of rooms: a floor 0, a step up to 0.3, a slope at 0.3 that is no floor, a drop to -2.
TEST_F(InstinctTest, JumpStepsUpOntoAFloorAheadThatIsNotItsOwn)
{
    vornAIAlert_Close();
    vornAI_Close();
    vornWorld_Delete(world);
    levelKit::Level level;
    level.rooms = levelKit::Row(4);
    level.thingCapacity = 300;
    const float floors[] = {0, 0.3f, 0.3f, -2};
    for (int i = 0; i < 4; ++i)
        level.rooms[i].floor0 = level.rooms[i].floor1 = floors[i];
    level.rooms[2].floorFlags = VORNSURFACE_SOLID;
    Build(level);
    const struct
    {
        int event;
        int room;      // where it stands, 0.05 short of the room's high x wall
        float y;       // across the room (0..4)
        float along[2]; // its move direction
        float height;  // P1
        int answer;
        bool jumps;
    } cases[] = {
        {VORNAI_EVENT_TOUCHED, 0, 2, {1, 0}, 0.5f, 1, true},         // the step up
        {VORNAI_EVENT_HITSURFACE, 0, 2, {1, 0}, 0.5f, 1, true},
        {VORNAI_EVENT_TOUCHED, 0, 3.95f, {0.6f, -0.8f}, 0.5f, 1, true}, // slantwise, along the side wall
        {VORNAI_EVENT_TOUCHED, 0, 2, {-1, 0}, 0.5f, 1, false},        // back over its own floor
        {VORNAI_EVENT_TOUCHED, 1, 2, {1, 0}, 0.5f, 1, false},         // ground that is no floor
        {VORNAI_EVENT_TOUCHED, 2, 2, {1, 0}, 0.5f, 1, false},         // the drop: no ground within the step
        {VORNAI_EVENT_TOUCHED, 3, 2, {1, 0}, 0.5f, 1, false},         // a wall ahead: it looks no further
        {VORNAI_EVENT_TOUCHED, 0, 2, {1, 0}, 5.0f, 1, false},         // nor higher than the ceiling
        {VORNAI_EVENT_ARRIVED, 0, 2, {1, 0}, 0.5f, 0, false},         // not its event
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " room " << c.room << " y " << c.y << " along "
                                        << c.along[0] << "," << c.along[1] << " height " << c.height);
        const tsVector3 at{4.0f * static_cast<float>(c.room) + 3.95f, c.y, floors[c.room] + 0.3f};
        vornAIActor* actor = Awake(Make({{"jump", {3000, c.height, 1}}}), at, c.room);
        vornThing* thing = actor->thing;
        thing->moveSize = 0.1f;
        thing->attachFlags = VORNTHING_ON_SURFACE;
        thing->attachedTo = world->sectors[c.room].firstSurface; // its floor
        const tsVector3 along{c.along[0], c.along[1], 0};
        const tsVector3 goal{at.x + 2 * along.x, at.y + 2 * along.y, at.z};
        vornAI_SetMovePos(actor, &goal, 1.0f);
        actor->moveDirection = along;
        actor->followDirection = along;
        thing->physics.velocity = {};
        actor->moveLockMs = 0;
        EXPECT_EQ(c.answer, Offer(actor, c.event));
        EXPECT_EQ(c.jumps, actor->moveLockMs == vornTime_gameTimeMs + VORNAI_JUMP_LOCK_MS);
        if (c.jumps)
        {
            EXPECT_NEAR(at.x + 0.1f * along.x, actor->moveTarget.x, 1e-4f);
            EXPECT_NEAR(at.y + 0.1f * along.y, actor->moveTarget.y, 1e-4f);
            EXPECT_NEAR(at.z + c.height, actor->moveTarget.z, 1e-4f);
        }
        vornThing_FreeNow(thing);
    }
}

// withdraw steps P1 away from what it flees while it sees it, and gives the flight up (searching again,
// the thing it fled kept) once it does not; without a thing to flee it just stops fleeing.
TEST_F(InstinctTest, WithdrawStepsAwayWhileItSeesWhatItFlees)
{
    const struct
    {
        bool from;
        float sight;
        int interval;
        bool steps, stops;
        uint32_t next;
    } cases[] = {
        {true, 20, 700, true, false, 700}, {true, 20, 0, true, false, 5000},
        {true, 1, 700, false, true, 700},  {false, 20, 700, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " sight " << c.sight << " interval " << c.interval);
        vornAIActor* actor = Awake(Make({{"withdraw", {static_cast<float>(c.interval), 1.5f}}}), {2, 2, 0.5f});
        actor->aiClass->sightDistance = c.sight;
        vornThing* player = LocalPlayer({2, 3.5f, 0.5f});
        if (c.from) vornAI_SetThing(actor->fleeFrom, player);
        actor->mode = VORNAI_MODE_FLEEING | VORNAI_MODE_HOSTILE | VORNAI_MODE_ATTACKING;
        actor->states[0].nextRunMs = 0;
        const int answer = Offer(actor, VORNAI_EVENT_TIMER);
        EXPECT_EQ(c.steps, (actor->mode & VORNAI_MODE_MOVING) != 0);
        if (c.steps)
        {
            EXPECT_FLOAT_EQ(1.5f, actor->moveSpeed);
            EXPECT_NEAR(1.5f, Distance(actor->moveTarget, actor->thing->position), 1e-3f);
            EXPECT_LT(actor->moveTarget.y, 2.0f + 1e-3f); // away from it
        }
        EXPECT_EQ(c.stops, (actor->mode & VORNAI_MODE_FLEEING) == 0);
        if (c.from && c.stops)
        {
            EXPECT_EQ(1, answer);
            EXPECT_EQ(VORNAI_MODE_SEARCHING | VORNAI_MODE_ATTACKING, actor->mode);
            EXPECT_EQ(player, vornAI_GetThing(actor->fleeFrom));
        }
        else
            EXPECT_EQ(0, answer);
        if (c.from) { EXPECT_EQ(vornTime_gameTimeMs + c.next, actor->states[0].nextRunMs); }
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
    }
}

// returnhome walks home when the actor has just begun searching, and there looks the way it first
// looked; in other modes, or already searching before, it does nothing.
TEST_F(InstinctTest, ReturnHomeWalksHomeWhenASearchBeginsAndLooksAsItFirstDid)
{
    const struct
    {
        int event;
        uint32_t mode, before;
        bool walks, turns;
    } cases[] = {
        {VORNAI_EVENT_MODECHANGED, VORNAI_MODE_SEARCHING, VORNAI_MODE_ATTACKING, true, true},
        {VORNAI_EVENT_MODECHANGED, VORNAI_MODE_SEARCHING, VORNAI_MODE_SEARCHING | VORNAI_MODE_MOVING, false, false},
        {VORNAI_EVENT_MODECHANGED, VORNAI_MODE_ATTACKING, VORNAI_MODE_FLEEING, false, false},
        {VORNAI_EVENT_ARRIVED, VORNAI_MODE_SEARCHING, 0, false, true},
        {VORNAI_EVENT_ARRIVED, VORNAI_MODE_ATTACKING, 0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " mode " << c.mode << " before " << c.before);
        vornAIActor* actor = Awake(Make({{"returnhome", {}}}), {2, 2, 0.5f});
        // It started at (2, 2) looking along +y and stands elsewhere now, looking along +x.
        vornThing_SetPosition(actor->thing, {3, 1, 0.5f});
        const tsVector3 east{1, 0, 0};
        tsMatrix_BuildFromLook34(&actor->thing->orientation, &east);
        actor->mode = c.mode;
        EXPECT_EQ(0, Offer(actor, c.event, static_cast<int>(c.before)));
        EXPECT_EQ(c.walks, (actor->mode & VORNAI_MODE_MOVING) != 0);
        if (c.walks)
        {
            EXPECT_FLOAT_EQ(2.0f, actor->moveTarget.x);
            EXPECT_FLOAT_EQ(2.0f, actor->moveTarget.y);
            EXPECT_FLOAT_EQ(1.0f, actor->moveSpeed);
        }
        EXPECT_EQ(c.turns, (actor->mode & VORNAI_MODE_TURNING) != 0);
        if (c.turns && c.event == VORNAI_EVENT_ARRIVED) { EXPECT_NEAR(1.0f, actor->lookDirection.y, 1e-5f); }
        vornThing_FreeNow(actor->thing);
    }
}

// roam walks to a point within P1 of home (P1 > 0) or within -P1 of where it stands (P1 < 0), never
// while attacking.
TEST_F(InstinctTest, RoamWandersNearHomeOrNearWhereItStands)
{
    stdRandom_Seed(7);
    for (const float reach : {1.0f, -1.0f})
        for (const bool attacking : {false, true})
            for (int run = 0; run < 8; ++run)
            {
                SCOPED_TRACE(testing::Message() << "reach " << reach << " attacking " << attacking << " run " << run);
                vornAIActor* actor = Awake(Make({{"roam", {600, reach}}}), {2, 2, 0.5f});
                vornThing_SetPosition(actor->thing, {6, 2, 0.5f});
                if (attacking) actor->mode |= VORNAI_MODE_ATTACKING;
                Offer(actor, VORNAI_EVENT_TIMER);
                EXPECT_EQ(vornTime_gameTimeMs + 600, actor->states[0].nextRunMs);
                EXPECT_EQ(!attacking, (actor->mode & VORNAI_MODE_MOVING) != 0);
                if (!attacking)
                {
                    EXPECT_FLOAT_EQ(1.0f, actor->moveSpeed);
                    const tsVector3 centre = reach > 0 ? tsVector3{2, 2, 0.5f} : tsVector3{6, 2, 0.5f};
                    EXPECT_LE(Distance(actor->moveTarget, centre), 1.0f + 1e-4f);
                }
                vornThing_FreeNow(actor->thing);
            }
}

// follow's events: arrived where the followed thing was last seen (s0 set) while hostile it steps 0.7
// aside; a hit wall or no ground ahead while walking and hostile turns the walk 45 degrees aside, for a
// wall only when it was not gaining on the followed thing.
TEST_F(InstinctTest, FollowsEventsStepAsideOnlyWhenHostileAndStuck)
{
    const struct
    {
        int event;
        bool hostile, moving;
        float lastSeen; // s0
        float closing;  // velocity along the follow direction
        int answer;
        bool steps;
        float speed;
    } cases[] = {
        {VORNAI_EVENT_ARRIVED, true, false, 1, 0, 0, true, 2.0f},
        {VORNAI_EVENT_ARRIVED, false, false, 1, 0, 0, false, 0},
        {VORNAI_EVENT_ARRIVED, true, false, 0, 0, 0, false, 0},
        {VORNAI_EVENT_BLOCKED, true, true, 0, 1, 1, true, 0.75f},
        {VORNAI_EVENT_BLOCKED, false, true, 0, 0, 0, false, 0},
        {VORNAI_EVENT_BLOCKED, true, false, 0, 0, 0, false, 0},
        {VORNAI_EVENT_HITSURFACE, true, true, 0, 0.03f, 1, true, 0.75f},
        {VORNAI_EVENT_HITSURFACE, true, true, 0, 0.5f, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " hostile " << c.hostile << " moving " << c.moving
                                        << " s0 " << c.lastSeen << " closing " << c.closing);
        vornAIActor* actor = Awake(Make({{"follow", {2, 5}}}), {2, 2, 0.5f});
        vornThing* player = LocalPlayer({2, 3.5f, 0.5f});
        Hostile(actor, player);
        if (!c.hostile) actor->mode &= ~VORNAI_MODE_HOSTILE;
        actor->states[0].s0 = c.lastSeen;
        const tsVector3 goal{2, 3, 0.5f};
        vornAI_SetMovePos(actor, &goal, 0.75f);
        actor->moveDirection = {0, 1, 0};
        actor->moveDistance = 1.0f;
        actor->followDirection = {0, 1, 0};
        actor->thing->physics.velocity = {0, c.closing, 0};
        if (!c.moving) actor->mode &= ~VORNAI_MODE_MOVING;
        actor->states[0].nextRunMs = 0;
        const tsVector3 before = actor->moveTarget;
        ++vornTime_frameCounter;
        EXPECT_EQ(c.answer, Offer(actor, c.event));
        const bool moved = (actor->mode & VORNAI_MODE_MOVING) && Distance(before, actor->moveTarget) > 1e-4f;
        EXPECT_EQ(c.steps, moved);
        if (c.steps)
        {
            EXPECT_FLOAT_EQ(c.speed, actor->moveSpeed);
            EXPECT_NEAR(c.event == VORNAI_EVENT_ARRIVED ? 0.7f : 1.0f,
                        Distance(actor->moveTarget, actor->thing->position), 1e-3f);
        }
        if (c.event != VORNAI_EVENT_ARRIVED && c.answer)
        {
            // 45 degrees off the way it was walking.
            const tsVector3 side = Unit3(tsVector_Sub(actor->moveTarget, actor->thing->position));
            EXPECT_NEAR(std::cos(3.14159265f / 4), side.y, 1e-3f);
            EXPECT_EQ(vornTime_gameTimeMs + 1000, actor->states[0].nextRunMs);
        }
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
    }
}

// dodge: a blow makes a standing actor step P1 straight away from its attacker (and hold that walk for
// a second); a shot of the player's coming at a hostile actor makes it step P1 away at 45 to 90 degrees.
TEST_F(InstinctTest, DodgeStepsAwayFromABlowAndFromAnIncomingShot)
{
    const struct
    {
        int event;
        bool hostile, moving;
        float step; // P1
        bool dodges;
    } cases[] = {
        {VORNAI_EVENT_DAMAGED, false, false, 1.5f, true},  {VORNAI_EVENT_DAMAGED, true, true, 1.5f, false},
        {VORNAI_EVENT_DAMAGED, true, false, 0, false},     {VORNAI_EVENT_INCOMING, true, false, 1.5f, true},
        {VORNAI_EVENT_INCOMING, false, false, 1.5f, false}, {VORNAI_EVENT_INCOMING, true, false, 0, false},
    };
    stdRandom_Seed(5);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " hostile " << c.hostile << " moving " << c.moving
                                        << " P1 " << c.step);
        vornAIActor* actor = Awake(Make({{"dodge", {0, c.step}}}), {2, 1, 0.5f});
        actor->aiClass->fovCos = -1.0f;
        vornThing* player = LocalPlayer({2, 3.5f, 0.5f});
        Hostile(actor, player);
        if (!c.hostile) actor->mode &= ~VORNAI_MODE_HOSTILE;
        vornThing shotTemplate = levelKit::Template(VORNTHING_WEAPON, 0.05f);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 at{2, 2.5f, 0.5f};
        vornThing* shot = vornThing_CreateFromTemplate(&shotTemplate, &at, &identity, &world->sectors[0], player);
        if (c.moving)
        {
            const tsVector3 goal{3, 1, 0.5f};
            vornAI_SetMovePos(actor, &goal, 1.0f);
        }
        actor->moveLockMs = 0;
        const tsVector3 before = actor->moveTarget;
        Offer(actor, c.event, static_cast<int>((c.event == VORNAI_EVENT_DAMAGED ? player : shot)->index));
        const bool moved = (actor->mode & VORNAI_MODE_MOVING) && Distance(before, actor->moveTarget) > 1e-4f;
        EXPECT_EQ(c.dodges, moved);
        if (c.dodges)
        {
            EXPECT_FLOAT_EQ(2.5f, actor->moveSpeed);
            EXPECT_NEAR(1.5f, Distance(actor->moveTarget, actor->thing->position), 1e-3f);
            EXPECT_LE(actor->moveTarget.y, 1.0f + 1e-4f); // away from it (at most square to it)
            if (c.event == VORNAI_EVENT_DAMAGED)
            {
                EXPECT_NEAR(2.0f, actor->moveTarget.x, 1e-4f);
                EXPECT_EQ(vornTime_gameTimeMs + 1000, actor->moveLockMs);
            }
            else
            {
                const float off = std::fabs(actor->moveTarget.x - 2.0f) / 1.5f; // sine of the turn
                EXPECT_GE(off, std::sin(3.14159265f / 4) - 1e-3f);
                EXPECT_LE(off, 1.0f + 1e-3f);
            }
        }
        vornThing_FreeNow(shot);
        vornThing_FreeNow(player);
        vornThing_FreeNow(actor->thing);
    }
    // Over many draws the step off an incoming shot stays between 45 and 90 degrees off straight back.
    stdRandom_Seed(11);
    vornAIActor* actor = Awake(Make({{"dodge", {0, 1.5f}}}), {2, 1, 0.5f});
    actor->aiClass->fovCos = -1.0f;
    vornThing* player = LocalPlayer({2, 3.5f, 0.5f});
    Hostile(actor, player);
    vornThing shotTemplate = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    const tsVector3 at{2, 2.5f, 0.5f};
    vornThing* shot = vornThing_CreateFromTemplate(&shotTemplate, &at, &identity, &world->sectors[0], player);
    for (int draw = 0; draw < 32; ++draw)
    {
        actor->mode &= ~VORNAI_MODE_MOVING;
        Offer(actor, VORNAI_EVENT_INCOMING, static_cast<int>(shot->index));
        const tsVector3 step = Unit3(tsVector_Sub(actor->moveTarget, actor->thing->position));
        const float back = -step.y; // the cosine of the turn off straight back
        EXPECT_GE(back, -1e-4f) << draw;
        EXPECT_LE(back, std::cos(3.14159265f / 4) + 1e-4f) << draw;
    }
}
