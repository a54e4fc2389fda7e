// The saber-fighting instincts: the attack chosen by reach, the growing blade, the guard, the lunge
// (whose track 0 is a track like any other) and the force powers, on an actor in a generated room.

#include "ozAISaber.h"
#include "ozSaber.h"

#include "Engine/physicsTest.h"

#include "vornAI.h"

#include "tsPuppet.h"

#include "stdRandom.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
struct ChoiceCase
{
    float distance;
    float r;
    int attack; // 0..3, -1 none
};

// Reaches P1 1.0, P4 0.5, P7 = P10 = 0.
TEST(SaberAttackChoice, TheAttackFollowsTheLeadingReachesAndTheDraw)
{
    const float reaches[OZAISABER_ATTACKS] = {1.0f, 0.5f, 0.0f, 0.0f};
    const ChoiceCase cases[] = {
        // n = 1: attack 1, attack 2 only for r exactly 1.
        {0.7f, 0.0f, 0}, {0.7f, 0.49f, 0}, {0.7f, 0.5f, 0}, {0.7f, 0.99f, 0}, {0.7f, 1.0f, 1},
        // n = 2: the draw picks attack 1 or 2.
        {0.3f, 0.0f, 0}, {0.3f, 0.49f, 0}, {0.3f, 0.5f, 1}, {0.3f, 0.99f, 1}, {0.3f, 1.0f, 2},
        // Out of every reach.
        {1.5f, 0.5f, -1},
        // Distance 0 (a target attacked unseen): every leading reach of 0 or more counts.
        {0.0f, 0.99f, 3}, {0.0f, 0.74f, 2}, {0.0f, 1.0f, 3},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(ozAISaber_ChooseAttack(reaches, c.distance, c.r), c.attack) << c.distance << " " << c.r;
    // A reach after the first short one does not count, however long.
    const float gap[OZAISABER_ATTACKS] = {1.0f, 0.1f, 5.0f, 5.0f};
    EXPECT_EQ(ozAISaber_ChooseAttack(gap, 0.5f, 0.99f), 0);
}

class SaberInstinctTest : public PhysicsTest
{
protected:
    vornAIClassRecord aiClass{};
    vornAIActor actor{};
    vornAIClassInstinct instinct{};
    vornAIInstinctState state{};
    ozPlayerInfo rec{};
    vornThing* fighter = nullptr;
    vornThing* target = nullptr;

    SaberInstinctTest()
    {
        Build(levelKit::Row(1, 8.0f, 8.0f, 3.0f));
        vornTime_gameTimeMs = 100000;
        ++vornTime_frameCounter;
        aiClass.fovCos = -1.0f;
        aiClass.sightDistance = 20.0f;
        fighter = Make(levelKit::Template(VORNTHING_ACTOR, 0.2f), {2.0f, 2.0f, 1.0f}, 0);
        fighter->gameData = &rec;
        rec.owner = fighter;
        rec.fullLength = 0.12f;
        actor.thing = fighter;
        actor.aiClass = &aiClass;
        actor.targetSight = VORNAI_SIGHT_VISIBLE; // seen before: no notice draw
        target = Make(levelKit::Template(VORNTHING_PLAYER, 0.2f), {2.0f, 2.9f, 1.0f}, 0); // 0.7 between the spheres
        vornAI_SetThing(actor.target, target);
        // Attacks 1 and 2: reach, damage, recovery.
        float* p = instinct.params;
        int32_t* i = instinct.intParams;
        p[1] = 1.0f, p[2] = 5.0f, i[3] = 700;
        p[4] = 0.5f, p[5] = 9.0f, i[6] = 900;
    }

    int Think(const char* name, int event = VORNAI_EVENT_TIMER, int arg = -1)
    {
        ++vornTime_frameCounter;
        return Handler(name)(&actor, &instinct, &state, event, arg);
    }
    static vornAIInstinctFn Handler(const char* name)
    {
        for (const vornAIInstinctEntry& e : ozAISaber_table)
            if (std::string(e.name) == name) return e.handler;
        return nullptr;
    }
};

TEST_F(SaberInstinctTest, AnActorWhoseBladeIsNotFullStartsGrowingItOnItsFirstThink)
{
    actor.nextFireMs = vornTime_gameTimeMs + 1000; // not yet time to attack
    Think("saberfighting");
    EXPECT_TRUE(fighter->gameFlags & OZSABER_GROWING);
    EXPECT_EQ(state.nextRunMs, vornTime_gameTimeMs + OZAISABER_THINK_MS);
}

TEST_F(SaberInstinctTest, AVisibleTargetWithinTheFirstReachIsStruckWithTheFirstAttack)
{
    fighter->actor.typeFlags = OZSABER_TYPE_GUARD;
    Think("saberfighting");
    EXPECT_NEAR(actor.targetDistance, 0.7f, 1e-4f);
    EXPECT_EQ(rec.sweepOn, 1);
    EXPECT_FLOAT_EQ(rec.damage, 5.0f);
    EXPECT_FLOAT_EQ(rec.range, 1.0f);
    EXPECT_FALSE(fighter->actor.typeFlags & OZSABER_TYPE_GUARD);
    EXPECT_TRUE(actor.mode & VORNAI_MODE_FIRING);
    EXPECT_EQ(actor.nextFireMs, vornTime_gameTimeMs + 700);
    EXPECT_EQ(state.nextRunMs, actor.nextFireMs);
}

TEST_F(SaberInstinctTest, AnActorThatHoldsRaisesItsGuardAndOneOutOfReachToo)
{
    instinct.params[0] = 2.0f; // always holds
    Think("saberfighting");
    EXPECT_TRUE(fighter->actor.typeFlags & OZSABER_TYPE_GUARD);
    EXPECT_EQ(rec.sweepOn, 0);
    instinct.params[0] = 0.0f;
    fighter->actor.typeFlags = 0;
    actor.mode |= VORNAI_MODE_FIRING;
    target->position.y = 5.0f;
    vornThing_PlaceChanged(target);
    Think("saberfighting");
    EXPECT_TRUE(fighter->actor.typeFlags & OZSABER_TYPE_GUARD);
    EXPECT_FALSE(actor.mode & VORNAI_MODE_FIRING);
}

TEST_F(SaberInstinctTest, ADeadTargetEndsTheFight)
{
    actor.mode = VORNAI_MODE_FIRING | VORNAI_MODE_HOSTILE | VORNAI_MODE_ATTACKING;
    target->flags |= VORNTHING_DEAD;
    EXPECT_EQ(Think("saberfighting"), 1);
    EXPECT_EQ(actor.mode, VORNAI_MODE_SEARCHING);
}

// s0 keeps the lunge's track + 1: a lunge on track 0 is a lunge, and it ends.
TEST_F(SaberInstinctTest, ALungeOnTrackZeroEndsAndStrikesOnlyTheLocalPlayer)
{
    world->localPlayer = target;
    instinct.params[7] = 12.0f;
    instinct.intParams[8] = 3000;
    for (int event : {VORNAI_EVENT_TIMER, VORNAI_EVENT_TOUCHED})
    {
        physicsTest::damage.clear();
        state.s0 = 1.0f; // track 0
        rec.sweepOn = 1;
        Think("specialattack", VORNAI_EVENT_TOUCHED, static_cast<int>(fighter->index)); // not the player
        EXPECT_EQ(state.s0, 1.0f);
        Think("specialattack", event, static_cast<int>(target->index));
        EXPECT_EQ(state.s0, 0.0f);
        EXPECT_EQ(rec.sweepOn, 0);
        EXPECT_EQ(state.nextRunMs, vornTime_gameTimeMs + 3000);
        EXPECT_EQ(Total(target, OZSABER_DAMAGE_CLASS), event == VORNAI_EVENT_TOUCHED ? 12.0f : 0.0f);
    }
    // A track word from a saved game or a message that names no track of the mixer ends the lunge and
    // stops no track.
    tsPuppet mixer{};
    fighter->render.puppet = &mixer;
    for (const float word : {3.0e9f, -3.0e9f, 6.0f, std::nanf("")})
    {
        state.s0 = word;
        rec.sweepOn = 1;
        Think("specialattack", VORNAI_EVENT_TIMER, static_cast<int>(target->index));
        EXPECT_EQ(state.s0, 0.0f) << word;
        EXPECT_EQ(rec.sweepOn, 0) << word;
    }
    fighter->render.puppet = nullptr;
    // No lunge: a touch does nothing.
    physicsTest::damage.clear();
    Think("specialattack", VORNAI_EVENT_TOUCHED, static_cast<int>(target->index));
    EXPECT_EQ(Total(target, OZSABER_DAMAGE_CLASS), 0.0f);
}

TEST_F(SaberInstinctTest, ForcePowersWithEveryChanceZeroNeverAsk)
{
    float* p = instinct.params;
    p[1] = 0.0f, p[2] = 10.0f, p[3] = 0.0f, p[4] = 10.0f, p[5] = 0.0f, p[6] = 10.0f;
    for (int i = 0; i < 50; ++i)
        Think("forcepowers");
    EXPECT_EQ(physicsTest::heard.size(), 0u);
    instinct.intParams[11] = 4000;
    p[8] = 2.0f; // power 2 always, within its band
    Think("forcepowers");
    ASSERT_EQ(physicsTest::heard.size(), 1u);
    EXPECT_EQ(physicsTest::heard[0], "thing27:" + std::to_string(fighter->index));
    EXPECT_EQ(state.nextRunMs, vornTime_gameTimeMs + 4000);
    // Out of every band: nothing.
    target->position.y = 15.0f;
    vornThing_PlaceChanged(target);
    Think("forcepowers");
    EXPECT_EQ(physicsTest::heard.size(), 1u);
    EXPECT_EQ(Think("sabermove"), 0);
}
// One draw decides: power 1 when the draw is below its chance (P7) and the target distance is within
// its band (P1..P2, both ends counted), else power 2 (P8, P3..P4), else power 3 (P9, P5..P6); the
// scripts hear the target and the power, and the next check waits that power's time (I10..I12).
TEST_F(SaberInstinctTest, ForcePowersPickThePowerByTheDrawAndTheDistance)
{
    static std::vector<std::pair<float, float>> asked; // (target index, power)
    asked.clear();
    vornWorldHooks hooks = *vornWorld_GetHooks();
    const vornWorldHooks kept = hooks;
    hooks.things.thingMessage = [](int m, vornThing*, vornThing*, float a, float b) -> float
    {
        if (m == 27) asked.push_back({a, b});
        return 0.0f;
    };
    vornWorld_SetHooks(&hooks);
    Think("forcepowers");
    const float d = actor.targetDistance;
    ASSERT_NEAR(0.7f, d, 1e-4f);
    // The draw each think makes, and one just above it.
    const uint32_t seed = 12345;
    stdRandom_SetState(seed);
    const float r = stdRandom_NextFloat();
    const float above = std::nextafter(r, 2.0f);
    const float far = 10.0f;
    struct Case
    {
        std::array<float, 6> bands; // P1..P6
        std::array<float, 3> chances; // P7..P9
        int power;
    };
    const Case cases[] = {
        {{0, far, 0, far, 0, far}, {2, 2, 2}, 1},
        {{0, far, 0, far, 0, far}, {0, 2, 2}, 2},
        {{0, far, 0, far, 0, far}, {r, above, 2}, 2},
        {{0, far, 0, far, 0, far}, {above, 2, 2}, 1},
        {{0, far, 0, far, 0, far}, {0, r, above}, 3},
        {{0, far, 0, far, 0, far}, {0, 0, r}, 0},
        {{d, d, 0, far, 0, far}, {2, 2, 2}, 1},
        {{std::nextafter(d, far), far, 0, far, 0, far}, {2, 2, 2}, 2},
        {{0, std::nextafter(d, 0.0f), d, d, 0, far}, {2, 2, 2}, 2},
        {{0, 0.5f, std::nextafter(d, far), far, d, far}, {2, 2, 2}, 3},
        {{0, 0.5f, 0, 0.5f, 0, std::nextafter(d, 0.0f)}, {2, 2, 2}, 0},
        {{0, far, 0, far, 0, far}, {0, 0, 0}, 0},
    };
    float* p = instinct.params;
    int32_t* i = instinct.intParams;
    i[0] = 500, i[10] = 1000, i[11] = 2000, i[12] = 3000;
    for (const Case& c : cases)
    {
        for (int k = 0; k < 6; ++k) p[1 + k] = c.bands[k];
        for (int k = 0; k < 3; ++k) p[7 + k] = c.chances[k];
        asked.clear();
        stdRandom_SetState(seed);
        Think("forcepowers");
        SCOPED_TRACE(testing::Message() << c.bands[0] << ".." << c.bands[1] << " " << c.bands[2] << ".." << c.bands[3]
                                        << " " << c.bands[4] << ".." << c.bands[5] << " chances " << c.chances[0]
                                        << " " << c.chances[1] << " " << c.chances[2]);
        if (c.power == 0)
        {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(vornTime_gameTimeMs + 500, state.nextRunMs);
            continue;
        }
        ASSERT_EQ(1u, asked.size());
        EXPECT_FLOAT_EQ(static_cast<float>(target->index), asked[0].first);
        EXPECT_FLOAT_EQ(static_cast<float>(c.power), asked[0].second);
        EXPECT_EQ(vornTime_gameTimeMs + 1000u * c.power, state.nextRunMs);
    }
    // A target out of sight is asked about by no power.
    aiClass.sightDistance = 0.1f;
    for (int k = 0; k < 3; ++k) p[7 + k] = 2.0f;
    p[1] = 0, p[2] = far;
    asked.clear();
    Think("forcepowers");
    EXPECT_TRUE(asked.empty());
    vornWorld_SetHooks(&kept);
}
} // namespace
