/*
 * Checks how sprite files become sprites of the world being loaded, and what is refused on the
 * way. SetUp writes two materials and three sprite files into the test folder, and Loading gives a
 * world an empty sprite array for vornSprite_Load to fill. From there the tests follow name
 * sharing, the fallback to default.spr, index lookups, and the split between a static world and a
 * level. The last two tests leave that path: one writes and reads a sprite record directly, the
 * other loads whole world files with a sprites section.
 */
#include "vornSprite.h"

#include "worldTest.h"

#include "vornResource.h"

#include "tsSprite.h"

#include <vector>

using worldTest::Notice;

class vornSpriteTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // The first flag gives the material a texture, the second a colour key. wall.mat has
        // neither, so a sprite that uses it must ask for geometry 3; the refused lines below rely
        // on that.
        WriteMaterial("mat/wall.mat", false, false);
        WriteMaterial("mat/glow.mat", true, false);
        // The eleven words are the material, type, width, height, geometry, lighting and texture
        // modes, extra light and the offset's x, y and z. Here that means type 1, 2.0 by 1.0,
        // geometry 3, light 0.25 and offset (0, -0.1, 0.5).
        folder.Write("misc/spr/puff.spr", "# a puff\nwall.mat 1 2.0 1.0 3 0 0 0.25 0.0 -0.1 0.5\n");
        folder.Write("misc/spr/glow.spr", "glow.mat 0 0.5 0.5 4 1 1 0 0 0 0\n");
        folder.Write("misc/spr/default.spr", "wall.mat 2 1 1 3 0 0 0 0 0 0\n");
    }

    // Array and capacity must be set together: vornSprite_Load takes slots in order and returns
    // null once spriteCount reaches the capacity.
    vornWorld* Loading(uint32_t sprites, bool isStatic = false)
    {
        vornWorld* world = BeginLoading(4, isStatic);
        world->sprites = static_cast<tsSprite*>(vornWorld_AllocArray(sprites, sizeof(tsSprite)));
        world->spriteCapacity = sprites;
        return world;
    }
};

TEST_F(vornSpriteTest, ASpriteFileBuildsItsSpriteOnceUnderItsOwnName)
{
    vornWorld* world = Loading(3);
    tsSprite* puff = vornSprite_Load("puff.spr");
    ASSERT_NE(nullptr, puff) << TestHost::errors;
    EXPECT_EQ(&world->sprites[0], puff);
    EXPECT_STREQ("puff.spr", puff->name);
    EXPECT_EQ(1, puff->type);
    EXPECT_FLOAT_EQ(2.0f, puff->width);
    EXPECT_FLOAT_EQ(1.0f, puff->height);
    EXPECT_EQ(3, puff->face.geometryMode);
    EXPECT_FLOAT_EQ(0.25f, puff->face.extraLight);
    EXPECT_FLOAT_EQ(-0.1f, puff->offset.y);
    EXPECT_FLOAT_EQ(0.5f, puff->offset.z);
    EXPECT_EQ(&world->materials[0], puff->face.material);
    // The second request finds the name already loaded and returns the same sprite, so the count
    // below is 2 after three loads.
    EXPECT_EQ(puff, vornSprite_Load("puff.spr"));
    tsSprite* glow = vornSprite_Load("glow.spr");
    ASSERT_NE(nullptr, glow);
    EXPECT_NE(nullptr, glow->texVertices);
    EXPECT_EQ(2u, world->spriteCount);
    EXPECT_EQ(1, vornSprite_GetIndex(glow));
    EXPECT_EQ(glow, vornSprite_GetByIndex(1));
    // Lookups stop at the sprites in use, not at the capacity: slot 2 exists in the array of three
    // but is still empty.
    EXPECT_EQ(nullptr, vornSprite_GetByIndex(2));
}

TEST_F(vornSpriteTest, AMissingFileFallsBackButAFileThatDoesNotReadDoesNot)
{
    vornWorld* world = Loading(4);
    tsSprite* missing = vornSprite_Load("absent.spr");
    ASSERT_NE(nullptr, missing);
    EXPECT_STREQ("default.spr", missing->name);
    // Puff.spr does exist at the end of this path. Getting default.spr back shows that the path
    // itself was refused.
    EXPECT_EQ(missing, vornSprite_Load("..\\misc\\spr\\puff.spr")); // refused like a missing file
    // Unlike a missing file, a file that exists but cannot be used gives null, with no fallback to
    // default.spr. Apart from the empty file, the rows are broken in one way each.
    const std::vector<std::string> bad = {
        "wall.mat 1 2.0 1.0 3 0 0 0.25 0.0 -0.1\n", // ten words
        "wall.mat 3 2.0 1.0 3 0 0 0.25 0.0 0.0 0.0\n", // type above 2
        "wall.mat 0 0.0 1.0 3 0 0 0.25 0.0 0.0 0.0\n", // width not above 0
        "wall.mat 0 1.0 -1 3 0 0 0.25 0.0 0.0 0.0\n",  // height not above 0
        "wall.mat 0 1.0 1.0 x 0 0 0.25 0.0 0.0 0.0\n", // a word that is no number
        "absent.mat 0 1.0 1.0 3 0 0 0 0 0 0\n",         // the material falls back to a missing default
        "wall.mat 0 1.0 1.0 4 0 0 0 0 0 0\n",           // textured, but the material has no texture
        ""};
    for (size_t i = 0; i < bad.size(); ++i)
    {
        const std::string name = "bad" + std::to_string(i) + ".spr";
        folder.Write("misc/spr/" + name, bad[i]);
        EXPECT_EQ(nullptr, vornSprite_Load(name.c_str())) << bad[i];
    }
    // The one sprite is default.spr, loaded by the missing name. The eight failures used up no
    // slot.
    EXPECT_EQ(1u, world->spriteCount);
    EXPECT_EQ(nullptr, world->sprites[1].face.vertexIndices); // the failed set-ups left nothing behind
    vornSprite_FreeWorld(world);
    EXPECT_EQ(nullptr, world->sprites);
    EXPECT_EQ(0u, world->spriteCount);
    EXPECT_EQ(0u, world->spriteCapacity);
}

TEST_F(vornSpriteTest, StaticSpritesKeepTheStaticBitAndTheLevelFreesOnlyItsOwn)
{
    vornWorld* shared = Loading(1, true);
    tsSprite* puff = vornSprite_Load("puff.spr");
    ASSERT_NE(nullptr, puff);
    // The index in the static world is 0, so with the static bit added it equals the bit itself.
    EXPECT_EQ(VORNRESOURCE_STATIC_INDEX, vornSprite_GetIndex(puff));
    vornWorld* level = Loading(1);
    // The level finds puff in the static world by name and does not copy it, which leaves its
    // single slot free for glow.spr.
    EXPECT_EQ(puff, vornSprite_Load("puff.spr"));
    tsSprite* glow = vornSprite_Load("glow.spr");
    EXPECT_EQ(&level->sprites[0], glow);
    EXPECT_EQ(nullptr, vornSprite_Load("default.spr")); // full
    EXPECT_EQ(puff, vornSprite_GetByIndex(VORNRESOURCE_STATIC_INDEX));
    const int before = CountingAllocator::Live();
    vornWorld_Delete(level);
    EXPECT_LT(CountingAllocator::Live(), before);
    EXPECT_STREQ("puff.spr", shared->sprites[0].name);
    vornWorld_loading = shared;
    // The shared world's one slot is taken by puff, so a null here also shows that the name
    // glow.spr went away with the level. A name left behind would lead to a freed sprite.
    EXPECT_EQ(nullptr, vornSprite_Load("glow.spr"));
}

TEST_F(vornSpriteTest, TheFileWriterAndReaderAgree)
{
    TestHost::errors.clear();
    vornSpriteFile file{"glow.mat", 2, 1.5f, 0.25f, 4, 3, 1, 0.5f, {0.0f, -0.125f, 2.0f}};
    const std::string path = folder.Path("w.spr");
    ASSERT_EQ(1, vornSprite_WriteFile(path.c_str(), &file, "test"));
    vornSpriteFile back{};
    ASSERT_EQ(1, vornSprite_ReadFile(path.c_str(), &back));
    EXPECT_STREQ("glow.mat", back.material);
    EXPECT_EQ(2, back.type);
    EXPECT_FLOAT_EQ(1.5f, back.width);
    EXPECT_FLOAT_EQ(0.25f, back.height);
    EXPECT_EQ(4, back.geometryMode);
    EXPECT_EQ(3, back.lightingMode);
    EXPECT_EQ(1, back.textureMode);
    EXPECT_FLOAT_EQ(0.5f, back.extraLight);
    EXPECT_FLOAT_EQ(-0.125f, back.offset[1]);
    EXPECT_FLOAT_EQ(2.0f, back.offset[2]);
    // The reader tells a missing file (-1) from a line it refuses (0), which is what lets a loader
    // fall back for the first and fail for the second.
    EXPECT_EQ(-1, vornSprite_ReadFile(folder.Path("none.spr").c_str(), &back));
    folder.Write("ten.spr", "glow.mat 0 1 1 3 0 0 0 0 0\n");
    folder.Write("tall.spr", "glow.mat 0 1 0 3 0 0 0 0 0 0\n");
    for (const char* name : {"ten.spr", "tall.spr"})
    {
        EXPECT_EQ(0, vornSprite_ReadFile(folder.Path(name).c_str(), &back)) << name;
        EXPECT_EQ(2, back.type) << name; // a refused line leaves the record as it was
    }
}

TEST_F(vornSpriteTest, TheSectionLoadsItsLinesAndAFailureEndsTheLoad)
{
    const std::string head = Notice() + "section: materials\nworld materials 4\nend\nsection: sprites\n";
    WriteWorld("s.ozl", head + "world sprites 2\n0: puff.spr\n1: absent.spr\nend\n");
    int ok = 0;
    vornWorld* world = LoadCurrent("s.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ(2u, world->spriteCount);
    EXPECT_STREQ("default.spr", world->sprites[1].name);
    vornWorldMemStats bytes, counts;
    vornWorld_GetMemStats(world, &bytes, &counts);
    EXPECT_EQ(2u, counts.values[VORNWORLD_MEM_SPRITES]);
    // Two sprites of 172 + 80 bytes come to 504. The figure is spelled out in numbers, so it does
    // not follow sizeof on the build platform.
    EXPECT_EQ(2u * (172 + 20 * 4), bytes.values[VORNWORLD_MEM_SPRITES]);
    // Three ways to break the section: more lines than the count allows, no closing end, and a
    // count that is no number. In each case the load fails and the sprite array is gone
    // afterwards.
    for (const char* lines : {"world sprites 1\n0: puff.spr\n1: glow.spr\nend\n", "world sprites 2\n0: puff.spr\n",
                              "world sprites x\nend\n"})
    {
        folder.Write("misc/spr/bad.spr", "wall.mat 9 1 1 3 0 0 0 0 0 0\n");
        WriteWorld("s.ozl", head + lines);
        TestHost::errors.clear();
        vornWorld* bad = LoadCurrent("s.ozl", &ok);
        EXPECT_EQ(0, ok) << lines;
        EXPECT_EQ(nullptr, bad->sprites) << lines;
    }
    // Type 9 is above the limit of 2, so bad.spr exists but does not read; the section then fails
    // and reports its position in the file.
    WriteWorld("s.ozl", head + "world sprites 2\n0: bad.spr\nend\n");
    TestHost::errors.clear();
    LoadCurrent("s.ozl", &ok);
    EXPECT_EQ(0, ok);
    EXPECT_NE(std::string::npos, TestHost::errors.find("Parse error while reading sprites, line 41")) << TestHost::errors;
}
