// The AI verbs on the generated level: the actor (thing 2, room 1) is driven by the AI with class 0 of
// the level's two; the crate (thing 0) and the door (thing 1) are no AI things. Mode words and their
// events, move and look goals, speeds, targets, flight, class swaps and the view queries.

#include "verbWorld.h"

#include "vornCogAIVerbs.h"

#include "vornAI.h"
#include "vornAIClass.h"

#include <cmath>

namespace
{
int modeEvents = 0;
int CountModeEvents(vornAIActor*, vornAIClassInstinct*, vornAIInstinctState*, int event, int)
{
    if (event == VORNAI_EVENT_MODECHANGED) ++modeEvents;
    return 0;
}

class AIVerbTest : public VerbTest
{
protected:
    vornAIActor* ai = nullptr;

    void SetUp() override
    {
        VerbTest::SetUp();
        ASSERT_EQ(1, vornAI_Startup());
        ASSERT_EQ(1, vornAI_Open());
        vornAI_RegisterInstinct("countmodes", CountModeEvents, 0, 0, VORNAI_EVENT_MODECHANGED);
        level->aiClasses = Array<vornAIClassRecord>(2);
        level->aiClassCount = level->aiClassCapacity = 2;
        for (int32_t i = 0; i < 2; ++i)
        {
            vornAIClassRecord& c = level->aiClasses[i];
            c.index = i;
            c.instinctCount = i + 1;
            c.sightDistance = VORNAICLASS_DEFAULT_SIGHT;
            for (int k = 0; k < c.instinctCount; ++k)
            {
                c.instincts[k].eventMask = VORNAI_EVENT_MODECHANGED;
                c.instincts[k].handler = CountModeEvents;
            }
        }
        actor->controlType = VORNTHING_CONTROL_AI;
        actor->aiClass = &level->aiClasses[0];
        vornAI_CreateActor(actor);
        ai = actor->aiActor;
        ASSERT_NE(nullptr, ai);
        modeEvents = 0;
    }

    void TearDown() override
    {
        vornAIClass_FreeWorld(level);
        vornAI_Close();
        vornAI_Shutdown();
        VerbTest::TearDown();
    }
};

TEST_F(AIVerbTest, TheGroupSitsInItsPlaceWithTheEighteenNames)
{
    const char* names[] = {"aigetmode",      "aisetmode",       "aiclearmode",     "aigetmovepos",   "aisetmovepos",
                           "firstthinginview", "nextthinginview", "thingviewdot",  "aisetfiretarget", "aisetmovething",
                           "aisetlookpos",   "aisetmovespeed",  "aisetlookframe",  "aisetmoveframe", "isaitargetinsight",
                           "aiflee",         "aisetclass",      "aijump"};
    for (int i = 0; i < VORNCOG_AI_VERB_COUNT; ++i) EXPECT_STREQ(names[i], vornCogAIVerbs_GetName(i));
    EXPECT_EQ(nullptr, vornCogAIVerbs_GetName(VORNCOG_AI_VERB_COUNT));
}

TEST_F(AIVerbTest, ModeWordsChangeWithAnEventOnlyWhenTheyChange)
{
    const VerbCase cases[] = {
        {"printint(aigetmode(2)); printint(aigetmode(0)); printint(aigetmode(-1));", "4100 -1 -1"},
        // Bits already set: no change, no event.
        {"aisetmode(2, 0x1004); printint(aigetmode(2));", "4100"},
        // Clearing the sleeping bit wakes the actor, and the instincts hear of it.
        {"aiclearmode(2, 0x1000); printint(aigetmode(2));", "4"},
        {"aisetmode(2, 0x100); printint(aigetmode(2)); aiclearmode(2, 0x100);", "260"},
        // Things the AI does not drive answer -1 and change nothing.
        {"aisetmode(0, 1); printint(aigetmode(0));", "-1"},
    };
    const int events[] = {0, 0, 1, 2, 0};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        modeEvents = 0;
        EXPECT_EQ(cases[i].printed, Run(cases[i].code)) << cases[i].code;
        EXPECT_EQ(events[i], modeEvents) << cases[i].code;
    }
}

TEST_F(AIVerbTest, GoalsSpeedsAndFramesReachTheActor)
{
    ai->mode = VORNAI_MODE_SEARCHING;
    EXPECT_EQ("<5.000000 3.000000 0.200000>", Run("aisetmovepos(2, VectorSet(5, 3, 0.2)); printvector(aigetmovepos(2));"));
    // A value that is no vector gives no goal.
    ai->mode = VORNAI_MODE_SEARCHING;
    Run("aisetmovepos(2, 3); aisetlookpos(2, 3);");
    EXPECT_EQ(0u, ai->mode & (VORNAI_MODE_MOVING | VORNAI_MODE_TURNING));
    // Nor does one that is not finite, which would make the velocity NaN or the turn endless.
    for (const char* value : {"VectorScale('1 1 1', 1e30 * 1e30)", "VectorScale('1 0 1', 1e30 * 1e30 - 1e30 * 1e30)"})
    {
        ai->mode = VORNAI_MODE_SEARCHING;
        const std::string v = value;
        Run("aisetmovepos(2, " + v + "); aisetlookpos(2, " + v + "); aijump(2, " + v + ", 2);");
        EXPECT_EQ(0u, ai->mode & (VORNAI_MODE_MOVING | VORNAI_MODE_TURNING)) << value;
        EXPECT_TRUE(std::isfinite(actor->physics.velocity.z) && std::isfinite(actor->physics.velocity.x)) << value;
    }
    ai->mode = VORNAI_MODE_SEARCHING;
    Run("aisetmovepos(2, VectorSet(5, 3, 0.2));");
    EXPECT_NE(0u, ai->mode & VORNAI_MODE_MOVING);
    struct Speed
    {
        const char* given;
        float stored;
    };
    for (const Speed& s : {Speed{"5", 2.0f}, Speed{"-1", 0.0f}, Speed{"1.25", 1.25f}})
    {
        Run(std::string("aisetmovespeed(2, ") + s.given + ");");
        EXPECT_FLOAT_EQ(s.stored, ai->moveSpeed) << s.given;
    }
    // Frames: only those the actor read.
    tsVector3 frames[2] = {{4.5f, 1, 0.2f}, {7, 3, 0.2f}};
    ai->frames = frames;
    ai->frameCount = 2;
    ai->mode = VORNAI_MODE_SEARCHING;
    Run("aisetmoveframe(2, 2); aisetmoveframe(2, -1);");
    EXPECT_EQ(0u, ai->mode & VORNAI_MODE_MOVING);
    Run("aisetmoveframe(2, 1); aisetlookframe(2, 0);");
    EXPECT_FLOAT_EQ(7.0f, ai->moveTarget.x);
    EXPECT_NE(0u, ai->mode & VORNAI_MODE_TURNING);
    ai->frames = nullptr;
    ai->frameCount = 0;
}

TEST_F(AIVerbTest, TargetsFlightAndClassesResolveOrChangeNothing)
{
    ai->mode = VORNAI_MODE_SEARCHING;
    EXPECT_EQ("0", Run("printint(isaitargetinsight(2));")); // no target: none in sight
    Run("aisetfiretarget(2, 0);");
    EXPECT_EQ(crate, vornAI_GetThing(ai->target));
    EXPECT_NE(0u, ai->mode & VORNAI_MODE_HASTARGET);
    EXPECT_EQ("1 0", Run("printint(isaitargetinsight(2)); printint(isaitargetinsight(0));"));
    // A target that does not resolve clears the target and its bit.
    Run("aisetfiretarget(2, 77);");
    EXPECT_EQ(nullptr, vornAI_GetThing(ai->target));
    EXPECT_EQ(0u, ai->mode & VORNAI_MODE_HASTARGET);

    Run("aisetmovething(2, 77); aiflee(2, 77);");
    EXPECT_EQ(0u, ai->mode & (VORNAI_MODE_MOVING | VORNAI_MODE_FLEEING));
    Run("aisetmovething(2, 1); aiflee(2, 0);");
    EXPECT_EQ(door, vornAI_GetThing(ai->follow));
    EXPECT_FLOAT_EQ(door->position.x, ai->moveTarget.x);
    EXPECT_EQ(crate, vornAI_GetThing(ai->fleeFrom));
    EXPECT_NE(0u, ai->mode & VORNAI_MODE_FLEEING);

    // A class that does not resolve leaves the actor's; one that does replaces it, states kept.
    ai->states[1].s0 = 7.0f;
    Run("aisetclass(2, 5); aisetclass(2, -1);");
    EXPECT_EQ(&level->aiClasses[0], ai->aiClass);
    Run("aisetclass(2, 1);");
    EXPECT_EQ(&level->aiClasses[1], ai->aiClass);
    EXPECT_EQ(&level->aiClasses[1], actor->aiClass);
    EXPECT_EQ(2u, ai->instinctCount);
    EXPECT_FLOAT_EQ(7.0f, ai->states[1].s0);
}

TEST_F(AIVerbTest, ViewQueriesListWhatIsInViewAndAnswerMissingThings)
{
    // The actor at (5, 1) looks along +y; the door stands at (6, 2) ahead of it, the crate behind, in room 0.
    const VerbCase cases[] = {
        {"printint(firstthinginview(2, 90, 10, 0)); printint(nextthinginview());", "-1 -1"},
        {"printint(firstthinginview(2, 90, 10, 0x80)); printint(nextthinginview()); printint(nextthinginview());",
         "1 -1 -1"},
        {"printint(firstthinginview(77, 90, 10, 0x80)); printint(nextthinginview());", "-1 -1"},
        {"printflex(thingviewdot(2, 77)); printflex(thingviewdot(77, 2));", "-1000.000000 -1000.000000"},
    };
    for (const VerbCase& c : cases) EXPECT_EQ(c.printed, Run(c.code)) << c.code;
    // From (5, 1, 0.2) to (6, 2, 0.5), against the look along +y.
    const float dot = std::stof(Run("printflex(thingviewdot(2, 1));"));
    EXPECT_NEAR(1.0f / std::sqrt(2.09f), dot, 1e-3f);
}
} // namespace
