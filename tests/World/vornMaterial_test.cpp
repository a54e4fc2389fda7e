/*
 * Checks how materials get into a world's array and are found again by name or index. The fixture
 * writes three files into a scratch folder, Loading opens a world with a fixed number of slots,
 * and vornMaterial_Load then fills these slots in order or answers from a hash of names. That hash
 * is shared by the static world and the level, so the tests also follow what freeing one world
 * does to it. New names go to the world in vornWorld_loading, which some tests change by hand to
 * choose the target.
 */
#include "vornMaterial.h"

#include "worldTest.h"


class vornMaterialTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // Later tests depend on the flags: model.mat is written with the first one set, has at
        // least one texture and takes more memory than wall.mat.
        WriteMaterial("mat/wall.mat", false, false);
        WriteMaterial("3do/mat/model.mat", true, false);
        WriteMaterial("3do/mat/dflt.mat", true, false);
    }

    // A world being loaded with room for `capacity` materials, as its materials section would leave it.
    vornWorld* Loading(uint32_t capacity, bool isStatic = false) { return BeginLoading(capacity, isStatic); }
};

TEST_F(vornMaterialTest, ANameLoadsOnceFromTheFirstFolderThatHasIt)
{
    vornWorld* world = Loading(4);
    tsMaterial* wall = vornMaterial_Load("wall.mat", 0, 0);
    ASSERT_NE(nullptr, wall);
    EXPECT_EQ(&world->materials[0], wall);
    EXPECT_STREQ("wall.mat", wall->name);
    tsMaterial* model = vornMaterial_Load("model.mat", 0, 0); // only in the second folder
    EXPECT_EQ(&world->materials[1], model);
    EXPECT_EQ(wall, vornMaterial_Load("wall.mat", 0, 0));
    EXPECT_EQ(wall, vornMaterial_Load("mat\\wall.mat", 0, 0)); // hashed by its file part
    EXPECT_EQ(2u, world->materialCount);
    EXPECT_EQ(model, vornMaterial_GetByIndex(1));
    EXPECT_EQ(1, vornMaterial_GetIndex(model));
    // Index 2 is below the capacity of 4 but not below the count of 2, so the count is the limit.
    EXPECT_EQ(nullptr, vornMaterial_GetByIndex(2));
    EXPECT_EQ(nullptr, vornMaterial_GetByIndex(-1));
}

TEST_F(vornMaterialTest, AMissingMaterialFallsBackOnceToTheDefaultUnderItsOwnName)
{
    vornWorld* world = Loading(4);
    tsMaterial* first = vornMaterial_Load("absent.mat", 0, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("dflt.mat", first->name);
    EXPECT_EQ(1u, world->materialCount);
    EXPECT_EQ(first, vornMaterial_Load("absent.mat", 0, 0));
    // A second missing name shares the default's record, so missing files do not use up a slot
    // each.
    EXPECT_EQ(first, vornMaterial_Load("other.mat", 0, 0));
    EXPECT_EQ(1u, world->materialCount);
}

TEST_F(vornMaterialTest, WithoutTheDefaultAMissingMaterialIsNull)
{
    folder.Write("3do/mat/dflt.mat", "not a material");
    vornWorld* world = Loading(4);
    EXPECT_EQ(nullptr, vornMaterial_Load("absent.mat", 0, 0));
    EXPECT_EQ(nullptr, vornMaterial_Load("dflt.mat", 0, 0));
    EXPECT_EQ(0u, world->materialCount);
    EXPECT_EQ(nullptr, world->materials[0].cels[0]); // the damaged attempt left nothing behind
}

TEST_F(vornMaterialTest, AFullArrayRefusesNewNamesButStillAnswersKnownOnes)
{
    Loading(1);
    tsMaterial* wall = vornMaterial_Load("wall.mat", 0, 0);
    ASSERT_NE(nullptr, wall);
    EXPECT_EQ(nullptr, vornMaterial_Load("model.mat", 0, 0));
    EXPECT_EQ(wall, vornMaterial_Load("wall.mat", 0, 0));
    // Without a world being loaded, a name that is not in the hash has no array to go to.
    vornWorld_loading = nullptr;
    EXPECT_EQ(nullptr, vornMaterial_Load("model.mat", 0, 0));
    EXPECT_EQ(nullptr, vornMaterial_Load(nullptr, 0, 0));
}

TEST_F(vornMaterialTest, StaticWorldMaterialsCarryTheStaticBitAndStayFoundDuringALevel)
{
    vornWorld* shared = Loading(1, true);
    tsMaterial* wall = vornMaterial_Load("wall.mat", 0, 0);
    ASSERT_NE(nullptr, wall);
    EXPECT_EQ(VORNMATERIAL_STATIC_INDEX, vornMaterial_GetIndex(wall));

    vornWorld* level = Loading(2);
    EXPECT_EQ(wall, vornMaterial_Load("wall.mat", 0, 0)); // the shared hash finds the static record
    tsMaterial* model = vornMaterial_Load("model.mat", 0, 0);
    EXPECT_EQ(&level->materials[0], model);
    EXPECT_EQ(wall, vornMaterial_GetByIndex(VORNMATERIAL_STATIC_INDEX));
    EXPECT_EQ(model, vornMaterial_GetByIndex(0));
    // The static world holds one material, so with the static bit removed index 1 is past its end.
    EXPECT_EQ(nullptr, vornMaterial_GetByIndex(VORNMATERIAL_STATIC_INDEX | 1));

    // Freeing the level takes only its own names out of the hash.
    vornMaterial_FreeWorld(level);
    EXPECT_EQ(0u, level->materialCapacity);
    // The static world becomes the target again. If the level's names had stayed in the hash,
    // model.mat would be answered with a record of the freed array instead of null.
    vornWorld_loading = shared;
    EXPECT_EQ(wall, vornMaterial_Load("wall.mat", 0, 0));
    EXPECT_EQ(nullptr, vornMaterial_Load("model.mat", 0, 0)); // the static array is full
    EXPECT_EQ(-1, vornMaterial_GetIndex(model));
}

TEST_F(vornMaterialTest, FreeingAWorldLeaksNothingAndForgetsItsNames)
{
    // Counted before the world exists, so the comparison covers the world, its array and both
    // materials.
    const int before = CountingAllocator::Live();
    vornWorld* world = Loading(3);
    ASSERT_NE(nullptr, vornMaterial_Load("wall.mat", 0, 0));
    ASSERT_NE(nullptr, vornMaterial_Load("model.mat", 0, 0));
    EXPECT_GT(vornMaterial_MemSize(&world->materials[1]), vornMaterial_MemSize(&world->materials[0]));
    vornWorld_Delete(world);
    EXPECT_EQ(before, CountingAllocator::Live());

    vornWorld* again = Loading(1);
    tsMaterial* model = vornMaterial_Load("model.mat", 0, 0);
    EXPECT_EQ(&again->materials[0], model); // a fresh load, not a stale hash entry
}

TEST_F(vornMaterialTest, NamesThatReachOutsideTheResourceFoldersAreRefusedAndFallBack)
{
    // From 3do/mat two steps up lead to this valid file, so it is the refusal that brings the
    // default, not a missing file.
    WriteMaterial("outside.mat", false, false);
    vornWorld* world = Loading(3);
    tsMaterial* material = vornMaterial_Load("..\\..\\outside.mat", 0, 0);
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("dflt.mat", material->name);
    EXPECT_NE(std::string::npos, TestHost::errors.find("refused"));
    EXPECT_EQ(1u, world->materialCount);
}

TEST_F(vornMaterialTest, RefreshingForgetsTheTextureCacheMarksOfTheCurrentWorld)
{
    Loading(2);
    tsMaterial* model = vornMaterial_Load("model.mat", 0, 0);
    ASSERT_NE(nullptr, model);
    ASSERT_GT(model->textureCount, 0);
    tD3DTexture& entry = model->textures[0].cache[0][0];
    // Marked by hand, as nothing is drawn here that would fill the cache entry.
    entry.loaded = 1;
    entry.stamp = 7;
    vornMaterial_RefreshAll();
    EXPECT_EQ(0, static_cast<int>(entry.loaded));
    EXPECT_EQ(0u, static_cast<uint32_t>(entry.stamp));
}
