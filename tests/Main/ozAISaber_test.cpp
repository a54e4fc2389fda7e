// The saber-fighting instincts: the attack chosen by reach, the growing blade, the guard, the lunge
// (whose track 0 is a track like any other) and the force powers, on an actor in a generated room.

#include "ozAISaber.h"
#include "ozSaber.h"

#include "Engine/physicsTest.h"

#include "vornAI.h"

#include "tsPuppet.h"

#include <cmath>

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
} // namespace
