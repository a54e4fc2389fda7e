/*
 * Checks the model cache and the models section of a world file. The first fixture opens worlds by
 * hand and calls vornModel_Load, which fills the next slot, answers known names from a hash and
 * falls back to dflt.3do. The second fixture writes whole world files and loads them, so the
 * section parser drives the same cache. Loading a model also loads its material, which is why a
 * world needs room for materials before its models.
 */
#include "vornModel.h"

#include "worldTest.h"

#include "vornResource.h"

#include "tsModel3.h"

#include <vector>

using worldTest::Notice;

namespace
{
// Kept at file scope because the progress callback is a plain function that gets just the
// percentage. A test has to clear it before it loads.
std::vector<float> progressSeen;
void RecordProgress(float percent)
{
    progressSeen.push_back(percent);
}
} // namespace

class vornModelTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // The models share wall.mat but differ in radius, so a test can tell by the radius which
        // file was read while the material count stays at one.
        WriteMaterial("mat/wall.mat", false, false);
        WriteMaterial("3do/mat/dflt.mat", false, false);
        WriteModel("3do/crate.3do", "wall.mat", 1.5f);
        WriteModel("3do/lamp.3do", "wall.mat", 0.5f);
        WriteModel("3do/dflt.3do", "wall.mat", 2.0f);
    }

    // A world being loaded with room for `models` models and as many materials, as its sections would
    // leave it.
    vornWorld* Loading(uint32_t models, bool isStatic = false)
    {
        // The four material slots do not depend on the number of models; the models written here
        // need just wall.mat.
        vornWorld* world = BeginLoading(4, isStatic);
        world->models = static_cast<tsModel3*>(vornWorld_AllocArray(models, sizeof(tsModel3)));
        // The capacity must match the array made above, since it is what stops a load from writing
        // past the end. vornWorld_Delete releases the array with the world, which the leak test
        // relies on.
        world->modelCapacity = models;
        return world;
    }
};

TEST_F(vornModelTest, ANameLoadsOnceIntoTheNextSlotWithItsMaterialsFromTheMaterialCache)
{
    vornWorld* world = Loading(3);
    tsModel3* crate = vornModel_Load("crate.3do", 0);
    ASSERT_NE(nullptr, crate) << TestHost::errors;
    EXPECT_EQ(&world->models[0], crate);
    EXPECT_STREQ("crate.3do", crate->name);
    EXPECT_FLOAT_EQ(1.5f, crate->radius);
    ASSERT_EQ(1, crate->materialCount);
    EXPECT_EQ(&world->materials[0], crate->materials[0]); // the render library asked the material cache
    tsModel3* lamp = vornModel_Load("lamp.3do", 0);
    EXPECT_EQ(&world->models[1], lamp);
    EXPECT_EQ(crate, vornModel_Load("crate.3do", 0));
    EXPECT_EQ(crate, vornModel_Load("sub\\crate.3do", 0)); // hashed by its file part
    EXPECT_EQ(crate, tsModel3_Load("crate.3do"));          // the render library's own requests too
    EXPECT_EQ(2u, world->modelCount);
    EXPECT_EQ(1u, world->materialCount); // both share the one material
    EXPECT_EQ(lamp, vornModel_GetByIndex(1));
    EXPECT_EQ(1, vornModel_GetIndex(lamp));
    // Index 2 is within the capacity of 3 but equals the count, so an unfilled slot is not handed
    // out.
    EXPECT_EQ(nullptr, vornModel_GetByIndex(2));
    EXPECT_EQ(nullptr, vornModel_GetByIndex(-1));
    tsModel3_Free(crate); // the cache owns it: the library's free leaves it alone
    EXPECT_STREQ("crate.3do", world->models[0].name);
}

TEST_F(vornModelTest, AMissingOrDamagedModelFallsBackToTheDefaultOnce)
{
    // The text begins like a model and goes wrong at the material count, so the parser has already
    // started when it fails.
    folder.Write("3do/broken.3do", "section: header\n3do 2.1\nsection: modelresource\nmaterials 9999\n");
    vornWorld* world = Loading(3);
    tsModel3* missing = vornModel_Load("absent.3do", 0);
    ASSERT_NE(nullptr, missing);
    EXPECT_STREQ("dflt.3do", missing->name);
    EXPECT_EQ(missing, vornModel_Load("broken.3do", 0));
    EXPECT_EQ(missing, vornModel_Load("absent.3do", 0));
    EXPECT_EQ(1u, world->modelCount);
    // The name was answered with the default just before. Null here shows that the fallback is not
    // remembered under the missing name.
    EXPECT_EQ(nullptr, vornModel_Load("absent.3do", 1)); // a fallback request does not fall back again
}

TEST_F(vornModelTest, WithoutTheDefaultAMissingModelIsNullAndLeavesItsSlotEmpty)
{
    folder.Write("3do/dflt.3do", "not a model");
    vornWorld* world = Loading(2);
    EXPECT_EQ(nullptr, vornModel_Load("absent.3do", 0));
    EXPECT_EQ(0u, world->modelCount);
    // A failed load must leave the slot clean as well as uncounted, because the next load starts
    // from this same slot.
    EXPECT_EQ(nullptr, world->models[0].nodes);
    EXPECT_EQ(0, world->models[0].geosetCount);
}

TEST_F(vornModelTest, AFullOrMissingArrayRefusesNewNamesButStillAnswersKnownOnes)
{
    Loading(1);
    tsModel3* crate = vornModel_Load("crate.3do", 0);
    ASSERT_NE(nullptr, crate);
    EXPECT_EQ(nullptr, vornModel_Load("lamp.3do", 0));
    EXPECT_EQ(crate, vornModel_Load("crate.3do", 0));
    // From here a new name has no array to go to, which must give null just as the full array did.
    vornWorld_loading = nullptr;
    EXPECT_EQ(nullptr, vornModel_Load("lamp.3do", 0));
    EXPECT_EQ(nullptr, vornModel_Load(nullptr, 0));
    EXPECT_EQ(nullptr, vornModel_Load("", 0));
}

TEST_F(vornModelTest, NamesThatReachOutsideTheResourceFoldersAreRefused)
{
    // The file exists and is valid one folder above 3do, so a name that got through would show the
    // radius 9 model instead of the default.
    WriteModel("outside.3do", "wall.mat", 9.0f);
    WriteModel("3do/sub/inner.3do", "wall.mat", 3.0f);
    vornWorld* world = Loading(4);
    // The names climb with either slash, climb through a subfolder (one step down, two up), start
    // at the root or name a drive.
    for (const char* name : {"..\\outside.3do", "../outside.3do", "sub\\..\\..\\outside.3do", "/outside.3do",
                             "\\outside.3do", "c:outside.3do"})
    {
        // Cleared for each name, or the message of an earlier refusal would satisfy the check
        // below.
        TestHost::errors.clear();
        tsModel3* model = vornModel_Load(name, 0);
        ASSERT_NE(nullptr, model) << name;
        EXPECT_STREQ("dflt.3do", model->name) << name; // treated as missing, never read from outside
        EXPECT_NE(std::string::npos, TestHost::errors.find("refused")) << name;
    }
    tsModel3* inner = vornModel_Load("sub\\inner.3do", 0); // folders below the resource folder are fine
    ASSERT_NE(nullptr, inner);
    EXPECT_FLOAT_EQ(3.0f, inner->radius);
    // One slot for the default, shared by the six refused names, and one for inner.3do.
    EXPECT_EQ(2u, world->modelCount);
}

TEST_F(vornModelTest, StaticModelsCarryTheStaticBitAndOutliveTheLevel)
{
    vornWorld* shared = Loading(1, true);
    tsModel3* crate = vornModel_Load("crate.3do", 0);
    ASSERT_NE(nullptr, crate);
    EXPECT_EQ(VORNRESOURCE_STATIC_INDEX, vornModel_GetIndex(crate));

    vornWorld* level = Loading(2);
    EXPECT_EQ(crate, vornModel_Load("crate.3do", 0)); // the shared hash finds the static record
    tsModel3* lamp = vornModel_Load("lamp.3do", 0);
    EXPECT_EQ(&level->models[0], lamp);
    EXPECT_EQ(crate, vornModel_GetByIndex(VORNRESOURCE_STATIC_INDEX));
    EXPECT_EQ(lamp, vornModel_GetByIndex(0));
    // The static world has one model, so its index 1 is out of range even though the level could
    // hold two.
    EXPECT_EQ(nullptr, vornModel_GetByIndex(VORNRESOURCE_STATIC_INDEX | 1));

    vornWorld_Delete(level);
    EXPECT_STREQ("crate.3do", shared->models[0].name); // nothing of the static world went with it
    // The level is deleted, so new loads need another target. The static world's single slot is
    // taken by the crate.
    vornWorld_loading = shared;
    EXPECT_EQ(crate, vornModel_Load("crate.3do", 0));
    EXPECT_EQ(nullptr, vornModel_Load("lamp.3do", 0)); // forgotten, and the static array is full
}

TEST_F(vornModelTest, FreeingAWorldLeaksNothingAndForgetsItsNames)
{
    const int before = CountingAllocator::Live();
    vornWorld* world = Loading(3);
    tsModel3* crate = vornModel_Load("crate.3do", 0);
    ASSERT_NE(nullptr, crate);
    // The size covers the data the model owns in addition to the record itself.
    EXPECT_GT(vornModel_MemSize(crate), sizeof(tsModel3));
    EXPECT_EQ(0u, vornModel_MemSize(nullptr));
    vornWorld_Delete(world);
    EXPECT_EQ(before, CountingAllocator::Live());
    Loading(1);
    tsModel3* again = vornModel_Load("crate.3do", 0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(&vornWorld_current->models[0], again);
}

class vornModelSection : public vornModelTest
{
protected:
    std::string World(const std::string& models)
    {
        // The materials section comes first and only makes room. It lists no material, so wall.mat
        // is loaded when the first model asks for it.
        return Notice() + "section: materials\nworld materials 4\nend\nsection: models\n" + models;
    }
};

TEST_F(vornModelSection, LinesLoadInOrderWithProgressAndFailedLoadsAreSkipped)
{
    // With a damaged default the absent model cannot fall back, so its line fails instead of
    // taking a slot.
    folder.Write("3do/dflt.3do", "not a model");
    WriteWorld("m.ozl", World("world models 3\n0: crate.3do\n1: absent.3do\n2: lamp.3do\nend\n"));
    progressSeen.clear();
    vornWorld_SetProgressCallback(RecordProgress);
    int ok = 0;
    vornWorld* world = LoadCurrent("m.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    ASSERT_EQ(3u, world->modelCapacity);
    ASSERT_EQ(2u, world->modelCount);
    EXPECT_STREQ("crate.3do", world->models[0].name);
    // The lamp's line is numbered 2 but it lands in slot 1: slots follow the successful loads, not
    // the numbers in the file.
    EXPECT_STREQ("lamp.3do", world->models[1].name);
    vornWorldMemStats bytes, counts;
    vornWorld_GetMemStats(world, &bytes, &counts);
    EXPECT_EQ(2u, counts.values[VORNWORLD_MEM_MODELS]);
    EXPECT_EQ(vornModel_MemSize(&world->models[0]) + vornModel_MemSize(&world->models[1]),
              bytes.values[VORNWORLD_MEM_MODELS]);
    // The materials' 5 and 50; then 60 before the first line, 10 / count after each, 70 at the end (and
    // the loader's own 100).
    const std::vector<float> expected = {5.0f, 50.0f, 60.0f, 60.0f + 10.0f / 3, 60.0f + 20.0f / 3, 70.0f, 70.0f, 100.0f};
    // The failed middle line still moves the progress on: 60, 63.33, 66.67 and 70 for three lines,
    // then 70 again for the end of the section. The sizes must agree before the loop indexes both
    // lists.
    ASSERT_EQ(expected.size(), progressSeen.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], progressSeen[i], 1e-4) << i;
}

TEST_F(vornModelSection, LinesBeyondTheCountNeverWritePastTheArray)
{
    // Three lines for a count of one: the two extra lines are passed over and the load still
    // succeeds.
    WriteWorld("m.ozl", World("world models 1\n0: crate.3do\n1: lamp.3do\n2: dflt.3do\nend\n"));
    int ok = 0;
    vornWorld* world = LoadCurrent("m.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ(1u, world->modelCount);
    EXPECT_STREQ("crate.3do", world->models[0].name);
}

TEST_F(vornModelSection, ACountOfZeroMakesNoArrayAndDamageEndsTheLoad)
{
    // No end line follows, so a count of zero has to finish the section by itself.
    WriteWorld("zero.ozl", World("world models 0\n"));
    int ok = 0;
    vornWorld* world = LoadCurrent("zero.ozl", &ok);
    EXPECT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ(nullptr, world->models);
    // In order: a count too large, a negative count, a missing end line, a line without a name and
    // a wrong keyword.
    for (const char* text : {"world models 999999\n0: crate.3do\nend\n", "world models -1\nend\n",
                             "world models 2\n0: crate.3do\n", "world models 2\n0:\nend\n",
                             "world things 2\nend\n"})
    {
        WriteWorld("bad.ozl", World(text));
        TestHost::errors.clear();
        vornWorld* bad = LoadCurrent("bad.ozl", &ok);
        EXPECT_EQ(0, ok) << text;
        // The third text loads its crate before the file ends, so this also covers giving up an
        // array that was already in use.
        EXPECT_EQ(nullptr, bad->models) << text;
        EXPECT_NE(std::string::npos, TestHost::errors.find("Parse problem")) << text;
    }
}
