// Noise alerts: the spread through adjoins, the queue's limit, refused loudness, the sleepers woken and
// the sound channels' noises.

#include "Ai/aiTest.h"

#include <cmath>
#include <limits>

namespace
{
// The handler is given no pointer to the test, so it counts in a file-level variable, which
// outlives each test and is zeroed by the fixture's constructor.
int alerted = 0;
int Hear(vornAIActor*, vornAIClassInstinct*, vornAIInstinctState*, int event, int)
{
    if (event == VORNAI_EVENT_ALERTED) ++alerted;
    return 0;
}
} // namespace

class vornAIAlertTest : public AITest
{
protected:
    vornAIAlertTest()
    {
        alerted = 0;
        // Registered before any test calls Class({"hear"}), which looks the name up; the event
        // mask asks for the alerted event only.
        vornAI_RegisterInstinct("hear", Hear, 0, 0, VORNAI_EVENT_ALERTED);
        Build(4);
        SetDistances(2.0f);
    }

    void SetDistances(float d)
    {
        for (uint32_t i = 0; i < world->adjoinCount; ++i) world->adjoins[i].distance = d;
    }

    // A sector without a current record reads as 0, just like a record with no loudness of that
    // kind.
    float Heard(int sector, int kind = VORNAIALERT_NOISE)
    {
        const vornAIAlertSector* rec = vornAIAlert_GetSector(&world->sectors[sector]);
        return rec ? rec->loudness[kind] : 0.0f;
    }
    const tsVector3 at{1, 1, 1};
};

TEST_F(vornAIAlertTest, LoudnessIsLeftOnTheNearSideOfEachAdjoin)
{
    // Loudness 3 enters sector 1 whole, because an adjoin's distance of 2 is taken off only for
    // what lies beyond; sector 2 gets 3 - 2 = 1, and 1 - 2 = -1 leaves nothing for sector 3.
    ASSERT_EQ(1, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, 3.0f, nullptr));
    vornAIAlert_Tick();
    EXPECT_FLOAT_EQ(3.0f, Heard(0));
    EXPECT_FLOAT_EQ(3.0f, Heard(1));
    EXPECT_FLOAT_EQ(1.0f, Heard(2));
    EXPECT_FLOAT_EQ(0.0f, Heard(3)); // remaining -1 stops at the third
    EXPECT_FLOAT_EQ(0.0f, Heard(1, VORNAIALERT_DANGER));
    // A later period counts the records as empty.
    vornAIAlert_Tick();
    EXPECT_EQ(nullptr, vornAIAlert_GetSector(&world->sectors[0]));
}

TEST_F(vornAIAlertTest, NegativeAndZeroDistancesEndAndCountAsZero)
{
    // Taken literally, -5 would make the noise louder at each adjoin; counted as 0, it leaves 2 in
    // all four rooms.
    SetDistances(-5.0f);
    ASSERT_EQ(1, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_DANGER, 2.0f, nullptr));
    vornAIAlert_Tick();
    for (int s = 0; s < 4; ++s) EXPECT_FLOAT_EQ(2.0f, Heard(s, VORNAIALERT_DANGER)) << s;
    SetDistances(std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ(1, vornAIAlert_Add(&world->sectors[3], &at, VORNAIALERT_NOISE, 1.0f, nullptr));
    vornAIAlert_Tick();
    EXPECT_FLOAT_EQ(1.0f, Heard(0));
}

TEST_F(vornAIAlertTest, RefusedLoudnessAndTheThirtyThirdAlertOfAPeriod)
{
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(0, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, bad, nullptr)) << bad;
    EXPECT_EQ(0, vornAIAlert_Add(&world->sectors[0], &at, 3, 1.0f, nullptr));
    EXPECT_EQ(0, vornAIAlert_Add(nullptr, &at, VORNAIALERT_NOISE, 1.0f, nullptr));
    // The refusals above took no place in the queue, so a full VORNAIALERT_QUEUE of alerts still
    // fits before the next is turned down.
    for (int i = 0; i < VORNAIALERT_QUEUE; ++i)
        EXPECT_EQ(1, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, 1.0f, nullptr)) << i;
    EXPECT_EQ(0, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, 1.0f, nullptr));
    vornAIAlert_Tick();
    EXPECT_EQ(1, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, 1.0f, nullptr));
    vornAI_Close();
    EXPECT_EQ(0, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, 1.0f, nullptr));
}

TEST_F(vornAIAlertTest, SleepersInReachedSectorsWakeAndTheSourceIsCheckedAtUse)
{
    vornAIClassRecord* cls = Class({"hear"});
    vornAIActor* near = Actor(cls, {5, 1, 0.25f}, 1)->aiActor;
    vornAIActor* far = Actor(cls, {13, 1, 0.25f}, 3)->aiActor;
    vornThing* player = Player({1, 1, 0.25f}, 0);
    // Loudness 3 reaches sector 1 but not sector 3, so only the near actor wakes and the handler
    // runs once.
    ASSERT_EQ(1, vornAIAlert_Add(&world->sectors[0], &at, VORNAIALERT_NOISE, 3.0f, player));
    vornAIAlert_Tick();
    EXPECT_EQ(0u, near->mode & VORNAI_MODE_SLEEPING);
    EXPECT_NE(0u, far->mode & VORNAI_MODE_SLEEPING);
    EXPECT_EQ(1, alerted);
    EXPECT_EQ(player, vornAIAlert_GetSource(&world->sectors[1], VORNAIALERT_NOISE));
    // The sector's record outlives the player, so the source has to be looked up again on each
    // request instead of being returned as a stale pointer.
    vornThing_FreeNow(player);
    EXPECT_EQ(nullptr, vornAIAlert_GetSource(&world->sectors[1], VORNAIALERT_NOISE));
}

TEST_F(vornAIAlertTest, TheAlertTickRunsAsTimedTaskThree)
{
    const vornTimedTaskSlot* slot = vornTimedTask_GetSlot(VORNAIALERT_TASK_SLOT);
    ASSERT_NE(nullptr, slot);
    EXPECT_NE(nullptr, slot->callback);
    EXPECT_EQ(VORNAIALERT_PERIOD_MS, slot->periodMs);
    // Closing empties the slot but leaves the slot itself in place, so the pointer taken above can
    // still be read.
    vornAIAlert_Close();
    EXPECT_EQ(nullptr, slot->callback);
}
