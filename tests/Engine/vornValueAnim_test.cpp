/*
 * Tests the animations that change surfaces, skies, materials, sectors and things over time, each
 * held in a slot of a fixed pool. The fixture builds a one-row level with two materials, and each
 * test starts animations, moves the game time with Frames or At, and reads the result from the
 * animated object. Slides and light ramps follow the seconds passed to the tick, while cel
 * animations follow due times in game milliseconds. Other tests cover slot order and ids, targets
 * that disappear, the sync callback and the script bridge.
 */
#include "vornValueAnim.h"

#include "physicsTest.h"

#include "vornRender.h"

#include "vornCogBridge.h"
#include "vornLink.h"

#include "tsMaterial.h"
#include "tsSprite.h"
#include "tsThing.h"

#include <vector>

namespace
{

struct Sent
{
    uint32_t id;
    int message;
};
std::vector<Sent> sent;
// Keeps only the id and message, since the slot itself may change after the call.
void RecordSync(const vornValueAnimSlot* slot, int message, uint32_t)
{
    sent.push_back({slot->id, message});
}
} // namespace

class vornValueAnimTest : public PhysicsTest
{
protected:
    vornValueAnimTest()
    {
        vornValueAnim_Startup();
        vornValueAnim_Open();
        Build(levelKit::Row(1));
        // Room for materials in the world, as the "materials" section leaves them.
        world->materials = static_cast<tsMaterial*>(vornWorld_AllocArray(2, sizeof(tsMaterial)));
        world->materialCount = 2;
        world->materialCapacity = 2;
        for (uint32_t i = 0; i < 2; ++i)
        {
            // Slides need a textured material, and four cels give the cel tests the range 0 to 3.
            world->materials[i].type = TSMATERIAL_TEXTURED;
            world->materials[i].celCount = 4;
        }
        vornTime_gameTimeMs = 0;
        sent.clear();
        // A copy of the hooks, which the destructor puts back so that a changed hook doesn't reach
        // the next test.
        savedRender = *vornRender_GetHooks();
    }

    ~vornValueAnimTest() override
    {
        vornRender_SetHooks(&savedRender);
        vornValueAnim_SetSync(0, nullptr);
        // The slots are dropped while the world they point into still exists; the world is deleted
        // last.
        vornValueAnim_Close();
        vornValueAnim_Shutdown();
        vornWorld_Delete(vornWorld_current);
    }

    tsMaterial* Material(int i) { return &world->materials[i]; }
    vornSurface* Floor() { return &world->surfaces[0]; }

    // Gives the floor a textured material and texture vertices: u and v follow the given world axes,
    // 32 texels per unit.
    void TextureFloor(tsVector3 uAxis, tsVector3 vAxis)
    {
        vornSurface* floor = Floor();
        floor->face.material = Material(0);
        const int32_t n = floor->face.vertexCount;
        // The world's arrays are replaced, so the old ones are released first; the new ones then
        // belong to the world and go when it is freed.
        stdCore_host->free(world->texVertices);
        stdCore_host->free(floor->face.texVertexIndices);
        world->texVertices = static_cast<tsVector2*>(vornWorld_AllocArray(static_cast<size_t>(n), sizeof(tsVector2)));
        world->texVertexCount = static_cast<uint32_t>(n);
        floor->face.texVertexIndices = static_cast<int32_t*>(vornWorld_AllocArray(static_cast<size_t>(n), sizeof(int32_t)));
        for (int32_t k = 0; k < n; ++k)
        {
            const tsVector3 p = world->vertices[floor->face.vertexIndices[k]];
            // One texture vertex per corner, indexed in corner order. A corner at (1, 0, 0) with u
            // along x gets u = 32, so the texture follows the world axes exactly.
            world->texVertices[k] = {32.0f * tsVector_Dot(p, uAxis), 32.0f * tsVector_Dot(p, vAxis)};
            floor->face.texVertexIndices[k] = k;
        }
    }

    // Runs frames of 20 ms through the value-animation tick alone.
    static void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i)
        {
            // The time moves before the tick and the frame counter after it, so a tick sees the
            // counter as it stood at the start of the frame. The wrap test counts on this.
            vornTime_gameTimeMs += ms;
            vornValueAnim_Tick(static_cast<float>(ms) * 0.001f);
            ++vornTime_frameCounter;
        }
    }

    static void At(uint32_t ms)
    {
        vornTime_gameTimeMs = ms;
        // With zero seconds, slides and light ramps don't move; only animations with a due time
        // can step.
        vornValueAnim_Tick(0.0f);
    }

    vornRenderHooks savedRender{};
};

TEST_F(vornValueAnimTest, ASurfaceSlideTurnsItsWorldDirectionIntoTextureSpeedsByTheSurfaceScale)
{
    const tsVector3 x{1, 0, 0}, y{0, 1, 0};
    struct Case
    {
        tsVector3 uAxis, vAxis, direction;
        uint32_t surfaceFlags;
        float u, v;
    };
    // The first texture edge runs along u or against v; the surface's scale flags are tested in order.
    const std::vector<Case> cases = {
        {x, y, x, 0, -320, 0},      {x, y, y, 0, 0, -320},       {x, y, x, 0x20, -160, 0}, {x, y, x, 0x10, -640, 0},
        {x, y, x, 0x40, -40, 0},    {x, y, x, 0x30, -160, 0},    {x, y, x, 0x50, -640, 0},
    };
    for (const Case& c : cases)
    {
        TextureFloor(c.uAxis, c.vAxis);
        // Overwrites the flags, so no scale flag is carried over from the case before.
        Floor()->flags = VORNSURFACE_FLOOR | c.surfaceFlags;
        vornValueAnimSlot* slot = vornValueAnim_SlideSurface(Floor(), &c.direction);
        ASSERT_NE(nullptr, slot);
        EXPECT_EQ(VORNVALUEANIM_SURFACE | VORNVALUEANIM_SLIDE, slot->flags);
        EXPECT_NEAR(c.u, slot->speedU, 1e-3f) << c.surfaceFlags;
        EXPECT_NEAR(c.v, slot->speedV, 1e-3f) << c.surfaceFlags;
        EXPECT_TRUE(Floor()->flags & VORNSURFACE_SCROLLING);
        vornValueAnim_Stop(slot);
        EXPECT_FALSE(Floor()->flags & VORNSURFACE_SCROLLING);
        EXPECT_EQ(-1, vornValueAnim_GetHighest());
        vornWorld_Free(world); // texture vertices and index arrays go with it; build again
        Build(levelKit::Row(1));
        // The fresh world has no materials array, and the next pass needs material 0 to be
        // textured.
        world->materials = static_cast<tsMaterial*>(vornWorld_AllocArray(2, sizeof(tsMaterial)));
        world->materialCount = 2;
        world->materials[0].type = TSMATERIAL_TEXTURED;
    }
}

TEST_F(vornValueAnimTest, EdgeAnglesInEveryQuadrantGiveTheSameScrollOnTheTexture)
{
    // However the texture is turned on the floor, sliding the floor along the texture's u axis scrolls
    // u alone at the full rate.
    const float r = 0.70710678f;
    // Each v is its u turned a quarter to the left, so the texture is rotated but never mirrored.
    // The value r keeps the diagonal axes at unit length, without which the speed would not come
    // out at 320.
    const std::vector<std::pair<tsVector3, tsVector3>> axes = {
        {{r, r, 0}, {-r, r, 0}}, {{-r, r, 0}, {-r, -r, 0}}, {{-r, -r, 0}, {r, -r, 0}}, {{r, -r, 0}, {r, r, 0}},
        {{0, -1, 0}, {1, 0, 0}}, {{-1, 0, 0}, {0, -1, 0}}};
    for (const auto& [u, v] : axes)
    {
        TextureFloor(u, v);
        vornValueAnimSlot* slot = vornValueAnim_SlideSurface(Floor(), &u);
        ASSERT_NE(nullptr, slot);
        EXPECT_NEAR(-320.0f, slot->speedU, 0.1f) << u.x << "," << u.y;
        EXPECT_NEAR(0.0f, slot->speedV, 0.1f) << u.x << "," << u.y;
        vornValueAnim_Stop(slot);
    }
}

TEST_F(vornValueAnimTest, ASlideMovesTheOffsetsAtItsRateAndWrapsThemEverySixteenthFrame)
{
    TextureFloor({1, 0, 0}, {0, 1, 0});
    const tsVector3 east{1, 0, 0};
    vornValueAnimSlot* slot = vornValueAnim_SlideSurface(Floor(), &east);
    ASSERT_NE(nullptr, slot);
    tsVector3 slide{};
    ASSERT_NE(nullptr, vornWorld_GetHooks()->things.surfaceSlide);
    // The world's hook must answer with the slide's direction in world space, not with its texture
    // speeds.
    vornWorld_GetHooks()->things.surfaceSlide(Floor(), &slide);
    EXPECT_EQ(1.0f, slide.x);

    vornTime_frameCounter = 1; // slot 0 wraps when the counter is a multiple of 16
    Frames(10);                 // counters 1..10: 0.2 s at -320 per second
    EXPECT_NEAR(-64.0f, Floor()->face.textureOffset.x, 1e-3f);
    EXPECT_EQ(0.0f, Floor()->face.textureOffset.y);
    Frames(5); // counter 15: no wrap yet
    EXPECT_NEAR(-96.0f, Floor()->face.textureOffset.x, 1e-3f);
    // Set far outside the wrap range so that the next frame shows the wrap: -2000 - 6.4 = -2006.4,
    // which becomes -982.4. The remainder keeps its sign.
    Floor()->face.textureOffset.x = -2000.0f;
    Frames(1); // counter 16
    EXPECT_NEAR(std::fmod(-2006.4f, 1024.0f), Floor()->face.textureOffset.x, 1e-2f);

    // The skies slide by their own offsets.
    const tsVector2 uv{2.0f, -1.0f};
    ASSERT_NE(nullptr, vornValueAnim_SlideSky(VORNVALUEANIM_SKY_HORIZON, &uv));
    ASSERT_NE(nullptr, vornValueAnim_SlideSky(VORNVALUEANIM_SKY_CEILING, &uv));
    EXPECT_EQ(nullptr, vornValueAnim_SlideSky(256, &uv));
    // Fifty frames of 20 ms make one second, so each offset ends equal to its speed.
    Frames(50);
    EXPECT_NEAR(2.0f, world->horizonSkyOffset.x, 1e-3f);
    EXPECT_NEAR(-1.0f, world->ceilingSkyOffset.y, 1e-3f);
}

TEST_F(vornValueAnimTest, ASurfaceWithoutATexturedMaterialOrAnEdgeDoesNotSlide)
{
    const tsVector3 east{1, 0, 0};
    EXPECT_EQ(nullptr, vornValueAnim_SlideSurface(Floor(), &east)); // no material
    TextureFloor({1, 0, 0}, {0, 1, 0});
    // Having a material is not enough; its type must be textured too.
    Material(0)->type = 0;
    EXPECT_EQ(nullptr, vornValueAnim_SlideSurface(Floor(), &east));
    Material(0)->type = TSMATERIAL_TEXTURED;
    // Every vertex on the first: no edge; the slot taken for it is given back.
    for (int32_t k = 0; k < Floor()->face.vertexCount; ++k)
        world->vertices[Floor()->face.vertexIndices[k]] = world->vertices[Floor()->face.vertexIndices[0]];
    EXPECT_EQ(nullptr, vornValueAnim_SlideSurface(Floor(), &east));
    // The failed start must leave no trace: the highest mark is back at -1, and the next
    // allocation gets slot 0 again.
    EXPECT_EQ(-1, vornValueAnim_GetHighest());
    EXPECT_EQ(0, vornValueAnim_GetIndex(vornValueAnim_AllocSlot()));
}

TEST_F(vornValueAnimTest, CelAnimationsStepLoopAndEndAsTheirOptionsSay)
{
    struct Case
    {
        uint32_t options;
        std::vector<int32_t> cels; // after each 100 ms
        bool ends;                 // the slot is free after the last step
    };
    // With cels 0 to 3, a loop returns to its first cel, so starting at 2 gives 3, 2, 3, 2.
    // Without a loop the last cel stays for one more period, and the step after it ends the slot:
    // 1, 2, 3, 3, or 1, 2, 3, 0 when the end option asks for cel 0.
    const std::vector<Case> cases = {
        {VORNVALUEANIM_LOOP, {1, 2, 3, 0, 1, 2, 3, 0}, false},
        {VORNVALUEANIM_LOOP | VORNVALUEANIM_FIRST_CEL_2, {3, 2, 3, 2}, false},
        {VORNVALUEANIM_LOOP | VORNVALUEANIM_FIRST_CEL_1, {2, 3, 1, 2, 3, 1}, false},
        {0, {1, 2, 3, 3}, true},
        {VORNVALUEANIM_END_ON_CEL_0, {1, 2, 3, 0}, true},
        {VORNVALUEANIM_FIRST_CEL_2, {3, 3}, true},
    };
    for (const Case& c : cases)
    {
        // Frees the slot of the case before, which would otherwise still be stepping if it looped;
        // the time restarts so the due times begin at 100 again.
        vornValueAnim_Reset();
        vornTime_gameTimeMs = 0;
        tsMaterial* material = Material(1);
        vornValueAnimSlot* slot = vornValueAnim_CelMaterial(material, 10.0f, c.options);
        ASSERT_NE(nullptr, slot);
        EXPECT_EQ(VORNVALUEANIM_MATERIAL | VORNVALUEANIM_CEL | c.options, slot->flags);
        // Ten cels per second make a period of 1000 / 10 = 100 ms.
        EXPECT_EQ(100u, slot->periodMs);
        for (size_t k = 0; k < c.cels.size(); ++k)
        {
            At(static_cast<uint32_t>(100 * (k + 1)));
            EXPECT_EQ(c.cels[k], material->currentCel) << c.options << " step " << k;
            const bool last = k + 1 == c.cels.size();
            // An ending slot must live until its final step, so only that step is exempt from this
            // check.
            if (!last || !c.ends)
            {
                EXPECT_NE(0u, slot->flags) << c.options << " step " << k;
            }
        }
        EXPECT_EQ(c.ends, slot->flags == 0) << c.options;
    }
}

TEST_F(vornValueAnimTest, ALateTickCatchesUpWholePeriodsAndKeepsTheRhythm)
{
    vornValueAnimSlot* slot = vornValueAnim_CelMaterial(Material(1), 10.0f, VORNVALUEANIM_LOOP);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(100u, slot->nextDueMs);
    At(99);
    EXPECT_EQ(0, slot->cel);
    // Due at 100, so 150 ms late: one whole period plus the one due gives 2 cels. The next due
    // time is 100 + 200 = 300, a multiple of the period and not 250 + 100.
    At(250);
    EXPECT_EQ(2, slot->cel);
    EXPECT_EQ(300u, slot->nextDueMs);
    // From 300 this is 930 ms late, so 9 + 1 = 10 cels: 2 + 10 = 12, and 12 modulo 4 is 0. The due
    // time moves by 1000.
    At(1230); // 9 periods late, plus the one due: 12 wraps to 0
    EXPECT_EQ(0, slot->cel);
    EXPECT_EQ(1300u, slot->nextDueMs);
}

TEST_F(vornValueAnimTest, SurfaceAndThingCelsGoToTheFaceAndTheRenderThing)
{
    Floor()->face.material = Material(1);
    EXPECT_EQ(nullptr, vornValueAnim_CelSurface(Floor(), 0.0f, 0)); // no period: nothing starts
    EXPECT_EQ(nullptr, vornValueAnim_CelMaterial(Material(1), 0.0f, 0));
    EXPECT_EQ(-1, vornValueAnim_GetHighest());
    EXPECT_EQ(nullptr, vornValueAnim_CelSurface(&world->surfaces[1], 10.0f, 0)); // no material
    vornValueAnimSlot* slot = vornValueAnim_CelSurface(Floor(), 5.0f, VORNVALUEANIM_FIRST_CEL_1);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(VORNVALUEANIM_SURFACE | VORNVALUEANIM_CEL | VORNVALUEANIM_FIRST_CEL_1, slot->flags);
    EXPECT_EQ(1, slot->cel);
    // Five per second is a period of 200 ms, so this is the first step, from cel 1 to 2. It lands
    // on the face alone; the material's own cel stays 0, so other users of the material are
    // unaffected.
    At(200);
    EXPECT_EQ(2, Floor()->face.cel);
    EXPECT_TRUE(Floor()->flags & VORNSURFACE_CHANGED);
    EXPECT_EQ(0, Material(1)->currentCel);

    // A sprite thing: the render thing shows the cels, the sprite's material counts them.
    tsSprite sprite{};
    sprite.face.material = Material(1);
    vornThing templ = levelKit::Template(VORNTHING_ITEM, 0.1f);
    vornThing* thing = Make(templ, {1, 1, 1}, 0);
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(nullptr, vornValueAnim_CelThing(thing, 10.0f, 0)); // not a sprite
    thing->render.kind = TS_THING_SPRITE;
    thing->render.sprite = &sprite;
    tsThing& drawable = thing->render;
    vornValueAnimSlot* cels = vornValueAnim_CelThing(thing, 10.0f, VORNVALUEANIM_LOOP);
    ASSERT_NE(nullptr, cels);
    EXPECT_EQ(0, drawable.celOverride);
    EXPECT_EQ(Material(1), cels->material);
    At(500); // started at 200: three periods
    EXPECT_EQ(3, drawable.celOverride);
    // The sprite lives on this test's stack, so the thing lets go of it before it is freed.
    thing->render.kind = TS_THING_NONE;
    thing->render.sprite = nullptr;
    vornThing_FreeNow(thing);
    // Freeing the thing doesn't need to end the slot at once; by the end of this tick it must be
    // free.
    At(600);
    EXPECT_EQ(0u, cels->flags); // the thing went: its slot with it
}

TEST_F(vornValueAnimTest, LightRampsReachTheirTargetAndLoopingOnesSwingBack)
{
    vornSurface* floor = Floor();
    floor->face.extraLight = 0.2f;
    EXPECT_EQ(nullptr, vornValueAnim_SurfaceLight(floor, 0.2f, 1.0f)); // already there: no slot
    EXPECT_EQ(-1, vornValueAnim_GetHighest());
    // The rate is the change divided by the time: (1.0 - 0.2) / 2 = 0.4 per second, so after one
    // second the light is 0.6.
    vornValueAnimSlot* up = vornValueAnim_SurfaceLight(floor, 1.0f, 2.0f);
    ASSERT_NE(nullptr, up);
    EXPECT_EQ(VORNVALUEANIM_SURFACE | VORNVALUEANIM_LIGHT, up->flags);
    EXPECT_FLOAT_EQ(0.4f, up->rate);
    Frames(50); // 1 s
    EXPECT_NEAR(0.6f, floor->face.extraLight, 1e-4f);
    EXPECT_NE(0u, up->flags);
    // One frame more than the remaining second needs, so that rounding can't leave the ramp just
    // short; the extra step must stop at the target.
    Frames(51);
    EXPECT_EQ(1.0f, floor->face.extraLight); // exactly the target, not beyond
    EXPECT_EQ(0u, up->flags);

    vornSector* sector = &world->sectors[0];
    sector->extraLight = 1.0f;
    vornValueAnimSlot* swing = vornValueAnim_SectorLight(sector, 0.0f, 0.5f, 1);
    ASSERT_NE(nullptr, swing);
    EXPECT_EQ(VORNVALUEANIM_SECTOR | VORNVALUEANIM_LIGHT | VORNVALUEANIM_LOOP, swing->flags);
    float low = 1.0f, high = 0.0f;
    int turns = 0;
    float lastRate = swing->rate;
    for (int i = 0; i < 200; ++i) // 4 s: four legs of 0.5 s
    {
        Frames(1);
        low = std::min(low, sector->extraLight);
        high = std::max(high, sector->extraLight);
        // The rate changes only when the ramp turns round. A leg of 0.5 s is 25 frames, so 200
        // frames hold about eight legs, and the check below allows seven turns.
        if (swing->rate != lastRate) ++turns;
        lastRate = swing->rate;
    }
    EXPECT_EQ(0.0f, low);
    EXPECT_EQ(1.0f, high);
    EXPECT_GE(turns, 7);
    EXPECT_NE(0u, swing->flags);

    vornThing* lamp = Make(levelKit::Template(VORNTHING_ITEM, 0.1f), {1, 1, 1}, 0);
    ASSERT_NE(nullptr, lamp);
    lamp->light = 0.5f;
    vornValueAnimSlot* dim = vornValueAnim_ThingLight(lamp, 0.0f, 0.25f, 0);
    ASSERT_NE(nullptr, dim);
    EXPECT_TRUE(lamp->flags & VORNTHING_EMITS_LIGHT);
    // A quarter second is 12.5 frames, so the thirteenth one reaches the target and frees the
    // slot.
    Frames(13);
    EXPECT_EQ(0.0f, lamp->light);
    EXPECT_EQ(0u, dim->flags);
}

TEST_F(vornValueAnimTest, SlotsAreTakenInOrderAndTheTwoHundredFiftySeventhIsRefused)
{
    std::vector<vornValueAnimSlot*> taken;
    for (int i = 0; i < VORNVALUEANIM_SLOTS; ++i)
    {
        vornValueAnimSlot* slot = vornValueAnim_CelMaterial(Material(1), 10.0f, VORNVALUEANIM_LOOP);
        ASSERT_NE(nullptr, slot);
        EXPECT_EQ(i, vornValueAnim_GetIndex(slot));
        // The low 16 bits of an id are the slot index and the upper half is 1 on first use, so
        // slot 7 has the id 65543. The same index with another upper half must find nothing, as
        // checked below.
        EXPECT_EQ(static_cast<uint32_t>(i) | (1u << 16), slot->id);
        taken.push_back(slot);
    }
    EXPECT_EQ(nullptr, vornValueAnim_CelMaterial(Material(1), 10.0f, 0));
    EXPECT_EQ(255, vornValueAnim_GetHighest());
    EXPECT_EQ(taken[7], vornValueAnim_FindById(7u | (1u << 16)));
    EXPECT_EQ(nullptr, vornValueAnim_FindById(7u | (2u << 16)));
    // Freeing the highest lowers the mark past every free slot below it.
    vornValueAnim_Stop(taken[254]);
    // Stopping 254 first leaves the mark at 255. Stopping 255 then has to step over the free 254,
    // down to 253.
    vornValueAnim_Stop(taken[255]);
    EXPECT_EQ(253, vornValueAnim_GetHighest());
    EXPECT_EQ(taken[255], vornValueAnim_AllocSlot()); // the last freed comes back first
    vornValueAnim_Close();
    EXPECT_EQ(-1, vornValueAnim_GetHighest());
    // Closing also restores the order of the free slots, so allocation starts at 0 again.
    EXPECT_EQ(0, vornValueAnim_GetIndex(vornValueAnim_AllocSlot()));
}

TEST_F(vornValueAnimTest, SlotsWhoseTargetsWereFreedWithTheirWorldNeverRunAgain)
{
    // Mended: the tick checks every target against the loaded worlds before it touches one, so slots
    // left over from a freed world (surfaces, sectors, materials, things) are freed, not run on freed
    // memory (the address sanitizer watches).
    TextureFloor({1, 0, 0}, {0, 1, 0});
    const tsVector3 east{1, 0, 0};
    ASSERT_NE(nullptr, vornValueAnim_SlideSurface(Floor(), &east));
    ASSERT_NE(nullptr, vornValueAnim_SurfaceLight(&world->surfaces[2], 1.0f, 5.0f));
    ASSERT_NE(nullptr, vornValueAnim_SectorLight(&world->sectors[0], 1.0f, 5.0f, 1));
    ASSERT_NE(nullptr, vornValueAnim_CelMaterial(Material(0), 10.0f, VORNVALUEANIM_LOOP));
    vornThing* lamp = Make(levelKit::Template(VORNTHING_ITEM, 0.1f), {1, 1, 1}, 0);
    ASSERT_NE(nullptr, vornValueAnim_ThingLight(lamp, 1.0f, 5.0f, 1));
    const tsVector2 uv{1, 1};
    vornValueAnimSlot* sky = vornValueAnim_SlideSky(VORNVALUEANIM_SKY_HORIZON, &uv);
    Frames(1);
    // Six animations hold slots 0 to 5, with the sky slide in the last one.
    EXPECT_EQ(5, vornValueAnim_GetHighest());

    vornWorld_Delete(world);
    world = nullptr;
    Frames(10);
    // The sky slide in slot 5 is still live, so the mark can't drop although the five slots below
    // it are freed.
    EXPECT_EQ(5, vornValueAnim_GetHighest()); // the sky slide names no target of the world
    EXPECT_NE(0u, sky->flags);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0u, vornValueAnim_GetSlot(i)->flags) << i;

    // A new world's animations take the freed slots.
    Build(levelKit::Row(1));
    EXPECT_GT(5, vornValueAnim_GetIndex(vornValueAnim_SectorLight(&world->sectors[0], 1.0f, 1.0f, 0)));
}

TEST_F(vornValueAnimTest, AThingReplacedInItsSlotEndsItsAnimation)
{
    vornThing templ = levelKit::Template(VORNTHING_ITEM, 0.1f);
    vornThing* lamp = Make(templ, {1, 1, 1}, 0);
    vornValueAnimSlot* slot = vornValueAnim_ThingLight(lamp, 1.0f, 1.0f, 1);
    ASSERT_NE(nullptr, slot);
    vornThing_FreeNow(lamp);
    vornThing* other = Make(templ, {2, 2, 1}, 0);
    // The address alone can't tell the two things apart, so the slot must compare signatures.
    ASSERT_EQ(lamp, other); // the same slot, a new signature
    // Differs from the ramp's target of 1.0, so a single wrongly applied step would show.
    other->light = 0.25f;
    Frames(5);
    EXPECT_EQ(0u, slot->flags);
    EXPECT_EQ(0.25f, other->light);
}

TEST_F(vornValueAnimTest, SyncSendsEveryLiveSlotOnlyWhenTheMaskMeetsTheSwitch)
{
    vornThing* debris = Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {1, 1, 1}, 0);
    debris->lifetimeMs = 1000; // not lasting: never sent
    vornThing* lamp = Make(levelKit::Template(VORNTHING_ITEM, 0.1f), {2, 1, 1}, 0);
    ASSERT_NE(nullptr, vornValueAnim_ThingLight(debris, 1.0f, 1.0f, 0));
    ASSERT_NE(nullptr, vornValueAnim_ThingLight(lamp, 1.0f, 1.0f, 0));
    ASSERT_NE(nullptr, vornValueAnim_SectorLight(&world->sectors[0], 1.0f, 1.0f, 0));
    // The switch is 0x2: a mask of 0x1 shares no bit with it and sends nothing, while 0x3 does
    // share one.
    vornValueAnim_SetSync(0x2, RecordSync);
    vornValueAnim_SyncAll(0x1);
    EXPECT_TRUE(sent.empty());
    vornValueAnim_SyncAll(0x3);
    ASSERT_EQ(2u, sent.size());
    // Slot 0 belongs to the debris and is skipped, so the ids sent are those of slots 1 and 2, in
    // slot order.
    EXPECT_EQ(1u | (1u << 16), sent[0].id);
    EXPECT_EQ(2u | (1u << 16), sent[1].id);
    EXPECT_EQ(VORNVALUEANIM_MSG_STATE, sent[0].message);
}

TEST_F(vornValueAnimTest, TheScriptBridgeStartsAnimationsAndAnswersTheirIds)
{
    const vornCogBridgeHooks* bridge = vornLink_GetBridge();
    // Slot 0 with an upper half of 1 gives the id 65536. Scripts get -1 where the direct call
    // returns no slot, so a failure can't be mistaken for an id.
    EXPECT_EQ(static_cast<int32_t>(0 | (1u << 16)), bridge->animSlideSky(VORNVALUEANIM_SKY_CEILING, 1.0f, 2.0f));
    EXPECT_EQ(-1, bridge->animSlideSky(7, 1.0f, 2.0f));
    EXPECT_EQ(-1, bridge->animSurfaceLight(Floor(), 0.0f, 1.0f, 1)); // already there
    const int32_t id = bridge->animSurfaceLight(Floor(), 1.0f, 1.0f, 1);
    ASSERT_NE(-1, id);
    vornValueAnimSlot* slot = vornValueAnim_FindById(static_cast<uint32_t>(id));
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(VORNVALUEANIM_SURFACE | VORNVALUEANIM_LIGHT | VORNVALUEANIM_LOOP, slot->flags);
    // Sixty frames are 1.2 s, past the turn at 1 s, so the rate is negative by now.
    Frames(60);
    EXPECT_NE(0u, slot->flags); // swinging back, not ended
    EXPECT_LT(slot->rate, 0.0f);
}
