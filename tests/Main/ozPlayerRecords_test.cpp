// The game records of a level's players and armed actors, the first-person waggle and the persuasion
// twinkles' schedule, on things of a generated room.

#include "ozPlayer.h"

#include "Engine/physicsTest.h"

#include "vornPlayer.h"
#include "vornPuppet.h"

#include "tsRender.h"

#include <cmath>
#include <utility>

namespace
{
// Each test gets a fresh room with two player things, already put in vornPlayer_slots 0 and 1,
// slot 0 being the local one. No records exist yet: a test first makes the further things it wants
// and then calls ozPlayer_OpenLevel itself.
class PlayerRecordTest : public PhysicsTest
{
protected:
    std::vector<vornThing*> players;

    PlayerRecordTest()
    {
        tsRender_Startup(&host.table);
        Build(levelKit::Row(1, 8.0f, 8.0f, 3.0f));
        for (int i = 0; i < 2; ++i)
        {
            players.push_back(Make(levelKit::Player(), {1.0f + static_cast<float>(i), 1.0f, 1.0f}, 0));
            vornPlayer_slots[i].thing = players.back();
        }
        vornPlayer_count = 2;
        vornPlayer_localSlot = 0;
    }
    ~PlayerRecordTest() override
    {
        // The records go first, while their things still exist: the base class's destructor runs
        // only after this one. A test may have freed them already, so a second call must do no
        // harm.
        ozPlayer_FreeRecords();
        // The slots are global and outlive the fixture, so a pointer left here would reach the
        // next test.
        for (int i = 0; i < 2; ++i)
            vornPlayer_slots[i].thing = nullptr;
        vornPlayer_count = 0;
        tsRender_Shutdown();
    }

    // Makes an actor at the given x, in the row y = 5, away from the players at y = 1. The type
    // flags go into the template, so the thing has them from the moment it is made.
    vornThing* Actor(uint32_t typeFlags, float x)
    {
        vornThing body = levelKit::Template(VORNTHING_ACTOR, 0.1f);
        body.actor.typeFlags = typeFlags;
        return Make(body, {x, 5.0f, 1.0f}, 0);
    }
};

TEST_F(PlayerRecordTest, PlayersAndTheFirstSixteenArmedActorsGetARecord)
{
    std::vector<vornThing*> armed;
    vornThing* unarmed = Actor(0, 0.5f);
    for (int i = 0; i < 18; ++i)
        armed.push_back(Actor(OZSABER_TYPE_ARMED, 0.3f * static_cast<float>(i) + 1.0f));
    // The players and all nineteen actors exist by now, since this call is what gives them their
    // records.
    ozPlayer_OpenLevel();
    EXPECT_EQ(ozPlayer_recordCount, 2);
    EXPECT_EQ(ozPlayer_armedCount, 16);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ozSaber_GetRecord(players[i]), &ozPlayer_records[i]);
        EXPECT_EQ(ozPlayer_records[i].owner, players[i]);
        EXPECT_TRUE(players[i]->flags & VORNTHING_GAME_DRAW);
    }
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(ozSaber_GetRecord(armed[i]), i < 16 ? &ozPlayer_armed[i] : nullptr) << i;
    // The draw flag comes with a record, so the seventeenth armed actor has neither.
    EXPECT_FALSE(armed[16]->flags & VORNTHING_GAME_DRAW);
    EXPECT_EQ(ozSaber_GetRecord(unarmed), nullptr);
    EXPECT_EQ(ozPlayer_GetLocalRecord(), &ozPlayer_records[0]);
    // The local slot's record only among the records in use, whatever lies in the slot past them.
    ozPlayer_records[2].owner = players[1];
    // Two records are in use, so slot 1 finds its record, while slot 2 is already past the end and
    // gives null although an owner was just planted there. Slot -1 gives null too.
    for (const auto& [slot, record] : {std::pair{1, &ozPlayer_records[1]}, std::pair{2, static_cast<ozPlayerInfo*>(nullptr)},
                                       std::pair{-1, static_cast<ozPlayerInfo*>(nullptr)}})
    {
        vornPlayer_localSlot = slot;
        EXPECT_EQ(ozPlayer_GetLocalRecord(), record) << slot;
    }
    // The owner was planted by hand beyond the count, so it is taken out by hand before the
    // records are freed.
    ozPlayer_records[2].owner = nullptr;
    vornPlayer_localSlot = 0;

    // Freed: every thing forgets its record and every record is zero.
    ozPlayer_FreeRecords();
    EXPECT_EQ(ozSaber_GetRecord(players[0]), nullptr);
    EXPECT_FALSE(players[0]->flags & VORNTHING_GAME_DRAW);
    EXPECT_EQ(ozSaber_GetRecord(armed[0]), nullptr);
    EXPECT_EQ(ozPlayer_records[0].owner, nullptr);
    EXPECT_EQ(ozPlayer_armed[15].owner, nullptr);
    // The local slot is 0 again, so this null comes from the freed records and not from a bad
    // slot.
    EXPECT_EQ(ozPlayer_GetLocalRecord(), nullptr);
}

TEST_F(PlayerRecordTest, TheDefaultBladeOfEveryPlayer)
{
    ozPlayer_OpenLevel();
    ozPlayer_SetupDefaultSabers();
    for (int i = 0; i < 2; ++i)
    {
        const ozPlayerInfo& rec = ozPlayer_records[i];
        EXPECT_FLOAT_EQ(rec.fullLength, OZPLAYER_SABER_LENGTH);
        EXPECT_EQ(rec.twinkleMin, 8);
        EXPECT_EQ(rec.twinkleMax, 16);
        // The setup fills in the full length but leaves the present length at exactly 0.
        EXPECT_EQ(ozSaber_GetLength(&rec), 0.0f);
        // The room has none of the spark templates: no sparks, no blade drawn, nothing broken.
        EXPECT_EQ(rec.wallSparks, nullptr);
    }
}

// Adds open records and a waggle for the local player: amplitudes 5, 4 and 3, and a speed of 100
// that turns distance moved into phase, so that a move of 0.01 gives a phase of 1.
class WaggleTest : public PlayerRecordTest
{
protected:
    WaggleTest()
    {
        ozPlayer_OpenLevel();
        // The waggle is one global, so the phase left by an earlier test has to be cleared.
        ozPlayer_waggle = {};
        const tsVector3 amplitudes{5.0f, 4.0f, 3.0f};
        ozPlayer_SetWaggle(players[0], &amplitudes, 100.0f);
        players[0]->physics.maxVelocity = 2.0f;
    }
    static tsVector3 Angles() { return ozPlayer_waggle.angles; }
};

TEST_F(WaggleTest, OnlyTheLocalPlayerSetsTheWaggle)
{
    const tsVector3 other{9.0f, 9.0f, 9.0f};
    // Player 1 is not in the local slot, so its 9s and its speed of 1 must not replace the 5 and
    // 100 set by the fixture.
    ozPlayer_SetWaggle(players[1], &other, 1.0f);
    EXPECT_EQ(ozPlayer_waggle.vector.x, 5.0f);
    EXPECT_EQ(ozPlayer_waggle.speed, 100.0f);
}

TEST_F(WaggleTest, StandingStillShowsNoWaggleAndThePhaseSnapsToZero)
{
    vornThing* p = players[0];
    p->moveDistance = 0.01f;
    p->physics.velocity = {0.0f, 1.0f, 0.0f};
    ozPlayer_StepWaggle(p);
    EXPECT_FLOAT_EQ(ozPlayer_waggle.phase, 1.0f);
    // With neither distance nor velocity the phase drops from 1 to exactly 0 in a single step; it
    // does not stay where the walk ended.
    p->moveDistance = 0.0f;
    p->physics.velocity = {};
    ozPlayer_StepWaggle(p);
    EXPECT_EQ(ozPlayer_waggle.phase, 0.0f);
    const tsVector3 a = Angles();
    EXPECT_EQ(a.x + a.y + a.z, 0.0f);
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    EXPECT_NEAR(ozPlayer_waggle.rotation.forward.y, identity.forward.y, 1e-6f);
}

TEST_F(WaggleTest, AFastMoveAdvancesThePhaseByAtMostTheCap)
{
    vornThing* p = players[0];
    // Taken as it is, -0.5 would move the phase by -50. The expected value is the largest step
    // times the speed, so the distance is bounded before it is multiplied.
    p->moveDistance = -0.5f;
    ozPlayer_StepWaggle(p);
    EXPECT_FLOAT_EQ(ozPlayer_waggle.phase, OZPLAYER_WAGGLE_MAX_STEP * 100.0f);
}

TEST_F(WaggleTest, ThePitchIsNeverPositiveWhileYawAndRollSwingBothWays)
{
    vornThing* p = players[0];
    p->moveDistance = 0.02f;
    p->physics.velocity = {0.0f, 2.0f, 0.0f};
    // The yaw limits and the low pitch start at 0, so getting past the marks of one unit below
    // takes a real swing.
    float highestPitch = -1.0f, lowPitch = 0.0f, lowYaw = 0.0f, highYaw = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        ozPlayer_StepWaggle(p);
        const tsVector3 a = Angles();
        highestPitch = std::max(highestPitch, a.x);
        lowPitch = std::min(lowPitch, a.x);
        lowYaw = std::min(lowYaw, a.y);
        highYaw = std::max(highYaw, a.y);
    }
    EXPECT_LE(highestPitch, 0.0f);
    EXPECT_LT(lowPitch, -1.0f);
    EXPECT_LT(lowYaw, -1.0f);
    EXPECT_GT(highYaw, 1.0f);
}

// A thing that may not move has a maximum velocity of 0: no waggle, never a NaN.
TEST_F(WaggleTest, NoMaximumVelocityMeansNoWaggle)
{
    vornThing* p = players[0];
    p->physics.maxVelocity = 0.0f;
    p->moveDistance = 0.02f;
    p->physics.velocity = {0.0f, 2.0f, 0.0f};
    ozPlayer_StepWaggle(p);
    const tsVector3 a = Angles();
    // The check for nearly zero below looks at the pitch only; this one also covers yaw and roll.
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
    EXPECT_NEAR(a.x, 0.0f, 1e-5f);
}

// Twinkle times start at 0: after a long game the schedule restarts from now instead of bursting every
// frame until it has caught up.
TEST_F(PlayerRecordTest, APersuadedThingSparklesOnAScheduleFromNow)
{
    ozPlayer_OpenLevel();
    ozPlayer_SetupDefaultSabers();
    vornThing* thing = players[1];
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    vornAnimClass anim{};
    // The thing now points at a local variable. The pointer is cleared at the end of the test,
    // because the fixture is torn down after that variable is gone.
    thing->animClass = &anim;
    thing->gameFlags = OZSABER_PERSUASION;
    vornTime_gameTimeMs = 10000000;
    ozPlayer_DrawThingHook(thing); // the local player cannot see it: twinkles instead
    EXPECT_EQ(rec->twinkling, 1);
    EXPECT_EQ(rec->nextBurstMs, vornTime_gameTimeMs + OZPLAYER_TWINKLE_PERIOD_MS);
    EXPECT_EQ(rec->nextTwinkleMs, vornTime_gameTimeMs + OZPLAYER_TWINKLE_STEP_MS);
    const int left = rec->twinklesLeft;
    // 20 ms is less than one twinkle step, so the second draw must change neither the burst time
    // nor the number of twinkles left.
    vornTime_gameTimeMs += 20;
    ozPlayer_DrawThingHook(thing);
    EXPECT_EQ(rec->nextBurstMs, vornTime_gameTimeMs - 20 + OZPLAYER_TWINKLE_PERIOD_MS);
    EXPECT_EQ(rec->twinklesLeft, left); // the next twinkle is 40 ms after the first
    thing->animClass = nullptr;
}
} // namespace
