// AI classes: the .ai keys and instinct lines, the difficulty's variant file, the fallback to the
// default class, the name cache, and the "aiclass" section's count.

#include "Ai/aiTest.h"

#include "vornMode.h"

#include "stdConffile.h"

class vornAIClassTest : public AITest
{
protected:
    // The standard instincts are registered at start-up; the lines below name two of them.
    vornAIClassTest() { Build(1); }
};

TEST_F(vornAIClassTest, KeysAndInstinctLinesReadAsTheExampleSays)
{
    // Blanks and a comma both separate keys. The unknown instinct in the middle is there to show
    // that a bad line does not end the read.
    WriteClass("trooper.ai", "sightdist=30 fov=120, accuracy=0.8 color=3\n"
                             "primaryfire 1500 0.1 12 0.3 1\n"
                             "nosuchinstinct 1 2 3\n"
                             "listen 2.9 -0.5\n");
    vornAIClassRecord* c = LoadClass("trooper.ai");
    ASSERT_NE(nullptr, c);
    EXPECT_FLOAT_EQ(30.0f, c->sightDistance);
    // The record keeps the cosine of half the angle: 120 degrees gives cos 60 = 0.5.
    EXPECT_NEAR(0.5f, c->fovCos, 1e-3); // the engine's table cosine
    EXPECT_FLOAT_EQ(0.8f, c->accuracy);
    EXPECT_FLOAT_EQ(VORNAICLASS_DEFAULT_HEAR, c->hearDistance);
    EXPECT_FLOAT_EQ(VORNAICLASS_DEFAULT_MAXSTEP, c->maxStep);
    // The unknown line takes no slot, so "listen" lands at index 1, directly after "primaryfire".
    ASSERT_EQ(2, c->instinctCount);
    EXPECT_FLOAT_EQ(1500.0f, c->instincts[0].params[0]);
    // Each parameter is kept both as a float and as an integer rounded down: 0.1 becomes 0 here,
    // and below 2.9 becomes 2 and -0.5 becomes -1, where plain truncation would give 0.
    EXPECT_EQ(0, c->instincts[0].intParams[1]);
    EXPECT_EQ(12, c->instincts[0].intParams[2]);
    // The masks and the handler come from the registry's entry.
    const vornAIInstinct* entry = vornAI_FindInstinct("primaryfire");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(entry->runMask, c->instincts[0].runMask);
    EXPECT_EQ(entry->excludeMask, c->instincts[0].excludeMask);
    EXPECT_EQ(entry->eventMask, c->instincts[0].eventMask);
    EXPECT_EQ(entry->handler, c->instincts[0].handler);
    EXPECT_EQ(vornAI_FindInstinct("listen")->handler, c->instincts[1].handler);
    EXPECT_EQ(2, c->instincts[1].intParams[0]);
    EXPECT_EQ(-1, c->instincts[1].intParams[1]);
    // "listen" was given two numbers; the parameters its line leaves out read as 0.
    EXPECT_FLOAT_EQ(0.0f, c->instincts[1].params[2]);
    // The same name again is the same record.
    EXPECT_EQ(c, LoadClass("trooper.ai"));
    EXPECT_EQ(1u, world->aiClassCount);
}

TEST_F(vornAIClassTest, FieldOfViewKeepsTheCosineOfHalfTheAngle)
{
    struct Case
    {
        const char* fov;
        float cosine;
    };
    const Case cases[] = {{"120", 0.5f}, {"180", 0.0f}, {"360", -1.0f}, {"90", 0.7071f}};
    int n = 0;
    for (const Case& c : cases)
    {
        // Each case needs a file name of its own, because a name already loaded returns its
        // existing record and the new angle would never be read.
        const std::string name = "fov" + std::to_string(n++) + ".ai";
        WriteClass(name, std::string("fov=") + c.fov + "\n");
        vornAIClassRecord* record = LoadClass(name);
        ASSERT_NE(nullptr, record) << c.fov;
        EXPECT_NEAR(c.cosine, record->fovCos, 1e-3) << c.fov; // the engine's table cosine
    }
}

TEST_F(vornAIClassTest, TheSeventeenthInstinctLineIsSkipped)
{
    std::string text = "rank=1\n";
    // The lines are numbered 0 to 16. Slot 15 must still hold 15 afterwards, which shows that the
    // extra line is dropped and does not overwrite the last slot.
    for (int i = 0; i < 17; ++i) text += "listen " + std::to_string(i) + "\n";
    WriteClass("many.ai", text);
    vornAIClassRecord* c = LoadClass("many.ai");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(VORNAICLASS_MAX_INSTINCTS, c->instinctCount);
    EXPECT_EQ(15, c->instincts[15].intParams[0]);
}

// An instinct line takes sixteen numbers; a seventeenth is left out and changes nothing else.
TEST_F(vornAIClassTest, AnInstinctLineTakesSixteenNumbers)
{
    std::string line = "listen";
    // Writes 1.5, 2.5 and so on up to 17.5, one number more than the line may hold, so parameter k
    // should be k + 1.5 and its integer k + 1.
    for (int k = 0; k < VORNAICLASS_PARAMS + 1; ++k) line += " " + std::to_string(k + 1) + ".5";
    WriteClass("long.ai", "rank=1\n" + line + "\n");
    vornAIClassRecord* c = LoadClass("long.ai");
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(1, c->instinctCount);
    const vornAIClassInstinct& ci = c->instincts[0];
    for (int k = 0; k < VORNAICLASS_PARAMS; ++k)
    {
        EXPECT_FLOAT_EQ(k + 1.5f, ci.params[k]) << k;
        EXPECT_EQ(k + 1, ci.intParams[k]) << k;
    }
    // A seventeenth number stored past the parameters could spoil another field, so the handler is
    // checked as well.
    EXPECT_EQ(vornAI_FindInstinct("listen")->handler, ci.handler);
}

TEST_F(vornAIClassTest, DifficultyVariantDefaultFallbackAndUnsafeNames)
{
    WriteClass("trooper.ai", "sightdist=10\n");
    WriteClass("trooper.ai1", "sightdist=11\n");
    WriteClass("scout.ai", "sightdist=8\n");
    WriteClass("scout.ai0", "sightdist=7\n");
    WriteClass("default.ai", "sightdist=5\n");
    WriteClass("empty.ai", "");
    struct Case
    {
        int difficulty;
        const char* name;
        const char* loaded; // null: none
        float sight;
    };
    // The name with the difficulty's digit added is tried first, then the plain name, then
    // default.ai. At difficulty 1 "trooper.ai" reads trooper.ai1 (11); at 2 there is no such
    // variant and the plain file gives 10. The record keeps the plain name in either case. An
    // empty file, an empty name and names that lead out of the class folder all end at the
    // default.
    const Case cases[] = {
        {1, "trooper.ai", "trooper.ai", 11.0f}, {0, "trooper.ai", "trooper.ai", 10.0f},
        {2, "trooper.ai", "trooper.ai", 10.0f}, {0, "scout.ai", "scout.ai", 7.0f},
        {1, "scout.ai", "scout.ai", 8.0f},
        {0, "missing.ai", "default.ai", 5.0f},  {0, "empty.ai", "default.ai", 5.0f},
        {0, "..\\trooper.ai", "default.ai", 5.0f}, {0, "/etc/passwd", "default.ai", 5.0f},
        {0, "", "default.ai", 5.0f},
    };
    for (const Case& c : cases)
    {
        // Every case starts with a new world, otherwise a "trooper.ai" cached under one difficulty
        // would be returned for the next and the class count would not start at 0.
        vornWorld_Delete(world);
        Build(1);
        vornMode_block.difficulty = c.difficulty;
        vornAIClassRecord* record = LoadClass(c.name);
        ASSERT_NE(nullptr, record) << c.name;
        EXPECT_STREQ(c.loaded, record->name) << c.name;
        EXPECT_FLOAT_EQ(c.sight, record->sightDistance) << c.name;
        // The failed read did not use up a slot.
        EXPECT_EQ(1u, world->aiClassCount) << c.name;
        vornAIClass_FreeWorld(world);
    }
    // The difficulty lives in a global block and not in the world, so it is put back for the tests
    // that follow.
    vornMode_block.difficulty = 0;
}

// A template's aiclass= key, empty or naming a file that is not there, still makes an actor that thinks
// with the default class; only a class that loads at all gives the thing an actor block.
TEST_F(vornAIClassTest, AnEmptyOrMissingClassNameOnATemplateGivesAnActorOfTheDefaultClass)
{
    WriteClass("default.ai", "sightdist=5\n");
    WriteClass("trooper.ai", "sightdist=10\n");
    struct Case
    {
        const char* param;
        const char* loaded;
    };
    const Case cases[] = {
        {"aiclass=", "default.ai"},
        {"aiclass=missing.ai", "default.ai"},
        {"aiclass=trooper.ai", "trooper.ai"},
    };
    for (const Case& c : cases)
    {
        vornWorld_Delete(world);
        Build(1);
        ASSERT_NE(nullptr, LoadClass("default.ai")) << c.param; // the level's class array, as its section made it
        vornThing t = levelKit::Template(VORNTHING_ACTOR, 0.2f);
        char line[64];
        std::snprintf(line, sizeof line, "%s", c.param);
        // The parsed key goes into the shared stdConffile_args, from which vornThing_ParseParam is
        // handed the first entry below.
        ASSERT_EQ(1, stdConffile_ParseArgs(line));
        // Resource loads add to vornWorld_loading, so it has to point at the level while the key
        // is parsed and is cleared again afterwards.
        vornWorld_loading = world;
        EXPECT_EQ(1, vornThing_ParseParam(&stdConffile_args.args[0], &t)) << c.param;
        vornWorld_loading = nullptr;
        ASSERT_NE(nullptr, t.aiClass) << c.param;
        EXPECT_STREQ(c.loaded, t.aiClass->name) << c.param;
        // The template is copied into the fixture's deque, whose elements stay at their addresses
        // as more are added, so a pointer to it holds for the whole test.
        templates.push_back(t);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 at{1.0f, 1.0f, 0.25f};
        vornThing* thing = vornThing_CreateFromTemplate(&templates.back(), &at, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, thing) << c.param;
        EXPECT_EQ(VORNTHING_CONTROL_AI, thing->controlType) << c.param;
        ASSERT_NE(nullptr, thing->aiActor) << c.param;
        EXPECT_EQ(t.aiClass, thing->aiActor->aiClass) << c.param;
    }
}

TEST_F(vornAIClassTest, WithoutTheDefaultAMissingClassIsNullAfterOneFallback)
{
    // With no default.ai written, the fallback fails too and the load gives up. Asking for
    // default.ai by name must end the same way and not fall back to itself again, and neither
    // failure may use up a slot.
    EXPECT_EQ(nullptr, LoadClass("missing.ai"));
    EXPECT_EQ(nullptr, LoadClass("default.ai"));
    EXPECT_EQ(0u, world->aiClassCount);
}

TEST_F(vornAIClassTest, TheSectionRefusesCountsTheFileCannotHold)
{
    WriteClass("a.ai", "rank=1\n");
    struct Case
    {
        const char* text;
        int ok;
        uint32_t count;
    };
    // A count of 1000000 is below VORNWORLD_MAX_COUNT (1048576), so it is the short file that
    // rules it out. "aiclass" fails as the wrong keyword. In the last case a.ai loads, but
    // nothing.ai has no default.ai to fall back on, so the section fails with one class already
    // counted.
    const Case cases[] = {
        {"world aiclasses 1\n0 a.ai\nend\n", 1, 1},
        {"world aiclasses 0\nend\n", 1, 0},
        {"world aiclasses -1\n0 a.ai\nend\n", 0, 0},
        {"world aiclasses 1000000\n0 a.ai\nend\n", 0, 0},
        {"world aiclass 1\n0 a.ai\nend\n", 0, 0},
        {"world aiclasses 2\n0 a.ai\n1 nothing.ai\nend\n", 0, 1},
    };
    for (const Case& c : cases)
    {
        folder.Write("section.txt", c.text);
        vornWorld_Delete(world);
        Build(1);
        // The text starts after the section line, where a section reader expects the open file to
        // stand.
        ASSERT_EQ(1, stdConffile_Open("section.txt"));
        vornWorld_loading = world;
        EXPECT_EQ(c.ok, vornAIClass_ReadSection(world, 0)) << c.text;
        vornWorld_loading = nullptr;
        stdConffile_Close();
        // The count is checked after failures too: a refused header line leaves 0, while a class
        // loaded before the failing line stays counted.
        EXPECT_EQ(c.count, world->aiClassCount) << c.text;
        vornAIClass_FreeWorld(world);
    }
}
