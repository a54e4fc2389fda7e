/*
 * Checks particle clouds, both those loaded from files into a world's array and those a thing
 * builds or copies for itself. Most tests make a lone thing from template parameters, call
 * vornParticle_Create to give it a cloud, then age it with vornParticle_Tick or
 * vornParticle_Expire and release it with vornParticle_FreeThing. A world must be loading first,
 * because the material parameter is looked up in its material cache. Tests that look at random
 * results seed the generator before creating the cloud. The last test takes the same path through
 * a world file.
 */
#include "vornParticle.h"

#include "worldTest.h"

#include "vornResource.h"

#include "tsParticle.h"

#include "stdRandom.h"

#include <cmath>
#include <set>
#include <vector>

using worldTest::Notice;

namespace
{
// A cloud of two points from a file, painted with the given material.
std::string CloudText(const std::string& material, int cel = 0)
{
    // The last number of a vertex line is the point's cel. The first point has cel 0 and the
    // second the one passed in, which lets a test recognise the second point in a copy.
    return "section: header\npar 1.0\nsize 0.1\nmaterial " + material +
           "\nlightingmode 2\nsection: geometrydef\nradius 1.5\ninsert offset 0 0 0\nvertices 2\n0: 0 0 0 0\n1: 1 0 0 " +
           std::to_string(cel) + "\n";
}
} // namespace

class vornParticleTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WriteMaterial("mat/wall.mat", false, false);
        WriteCels("mat/three.mat", 3);
        folder.Write("misc/par/sparks.par", CloudText("wall.mat"));
        // Cel 2 is the last of the three cels in three.mat.
        folder.Write("misc/par/embers.par", CloudText("three.mat", 2));
    }

    // A flat material of `cels` cels.
    void WriteCels(const std::string& relative, int cels)
    {
        folder.Write(relative, "");
        tsMaterial material{};
        // The loop below fills one entry per cel, so `cels` must not exceed the four entries here.
        tsMaterialCel cel[4]{};
        material.format.bitsPerPixel = 8;
        material.celCount = cels;
        for (int i = 0; i < cels; ++i)
        {
            cel[i].colour = static_cast<uint32_t>(10 + i);
            // The material only points at the local cels, so it has to be written before this
            // function returns.
            material.cels[i] = &cel[i];
        }
        ASSERT_EQ(1, tsMaterial_Write(folder.Path(relative).c_str(), &material));
    }

    // The world has room for four materials but no particle array; the first vornParticle_Load
    // makes that.
    vornWorld* Loading(bool isStatic = false) { return BeginLoading(4, isStatic); }

    // A particle thing standing alone, with the parameters of its template.
    vornThing Thing(const std::vector<std::pair<const char*, const char*>>& params)
    {
        vornThing thing{};
        vornThing_Clear(&thing);
        thing.type = VORNTHING_PARTICLE;
        thing.controlType = VORNTHING_CONTROL_PARTICLE;
        thing.signature = 1;
        // The parameters go through the same parser as a template's. Each must be accepted, so a
        // misspelt key fails the test by name.
        for (const auto& [key, value] : params)
            EXPECT_EQ(1, vornParticle_ParseParam(&thing, vornThing_FindKeyword(key), value)) << key;
        return thing;
    }

    // The thing stands in no world, so the test that creates its cloud must also free it.
    static tsParticle* Cloud(vornThing& thing) { return thing.particle.cloud; }
};

TEST_F(vornParticleTest, CloudsLoadOnceIntoAnArrayOfSixtyFourMadeOnFirstUse)
{
    vornWorld* world = Loading();
    EXPECT_EQ(nullptr, world->particles);
    tsParticle* sparks = vornParticle_Load("sparks.par");
    ASSERT_NE(nullptr, sparks) << TestHost::errors;
    EXPECT_EQ(VORNPARTICLE_CAPACITY, world->particleCapacity);
    EXPECT_EQ(&world->particles[0], sparks);
    EXPECT_EQ(2, sparks->count);
    EXPECT_EQ(&world->materials[0], sparks->material);
    EXPECT_EQ(sparks, vornParticle_Load("sparks.par"));
    EXPECT_EQ(nullptr, vornParticle_Load("absent.par")); // no fallback for clouds
    EXPECT_EQ(nullptr, vornParticle_Load("../misc/par/sparks.par2"));
    // Neither failed load used up a slot.
    EXPECT_EQ(1u, world->particleCount);
    EXPECT_EQ(0, vornParticle_GetIndex(sparks));
    EXPECT_EQ(sparks, vornParticle_GetByIndex(0));
    EXPECT_EQ(nullptr, vornParticle_GetByIndex(1));

    vornWorld* level = Loading();
    tsParticle* embers = vornParticle_Load("embers.par");
    ASSERT_NE(nullptr, embers);
    EXPECT_EQ(&level->particles[0], embers);
    // The first world is gone, and its names with it: the cloud loads again into the level.
    EXPECT_EQ(&level->particles[1], vornParticle_Load("sparks.par"));
}

TEST_F(vornParticleTest, StaticCloudsCarryTheStaticBit)
{
    vornWorld* shared = Loading(true);
    tsParticle* sparks = vornParticle_Load("sparks.par");
    ASSERT_NE(nullptr, sparks);
    // The first static cloud has index 0, so with the static bit added the bit is the whole value.
    EXPECT_EQ(VORNRESOURCE_STATIC_INDEX, vornParticle_GetIndex(sparks));
    Loading();
    EXPECT_EQ(sparks, vornParticle_Load("sparks.par"));
    EXPECT_EQ(sparks, vornParticle_GetByIndex(VORNRESOURCE_STATIC_INDEX));
    // The current world is the level begun above, not the static one, whose cloud must keep its
    // two points.
    vornWorld_Delete(vornWorld_current);
    EXPECT_EQ(2, shared->particles[0].count);
}

TEST_F(vornParticleTest, ABuiltCloudIsTheSameForTheSameSeedAndLiesWithinItsShell)
{
    Loading();
    auto build = [&](uint32_t seed)
    {
        // Seeding inside the helper makes a build depend on its seed alone, not on the builds
        // before it.
        stdRandom_Seed(seed);
        vornThing thing = Thing({{"count", "40"}, {"elementsize", "0.05"}, {"material", "wall.mat"},
                                 {"minsize", "0.5"}, {"range", "2"}, {"pitchrange", "20"}, {"yawrange", "30"},
                                 {"typeflags", "0x10"}});
        vornParticle_Create(&thing);
        std::vector<tsVector3> points;
        tsParticle* cloud = Cloud(thing);
        EXPECT_NE(nullptr, cloud);
        // A plain return, because the ASSERT macros can only leave a function that returns
        // nothing.
        if (!cloud) return points;
        EXPECT_EQ(TS_THING_PARTICLES, thing.render.kind);
        EXPECT_EQ(cloud, thing.render.particles);
        EXPECT_EQ(40, cloud->count);
        EXPECT_FLOAT_EQ(0.05f, cloud->size);
        EXPECT_EQ(0, cloud->lightingMode); // full light with type flag 0x10
        // The radius is the range parameter, not the distance of the farthest point.
        EXPECT_FLOAT_EQ(2.0f, cloud->radius);
        EXPECT_FLOAT_EQ(1.0f, thing.particle.sizeFactor);
        for (int32_t i = 0; i < cloud->count; ++i)
        {
            const tsVector3& p = cloud->points[i];
            const float distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            EXPECT_GE(distance, 0.5f - 1e-3f);
            EXPECT_LE(distance, 2.0f + 2e-3f);
            // At the corner of both ranges the forward share is cos 20 * cos 30 = 0.94 * 0.87 =
            // 0.81, so 0.75 leaves a margin.
            EXPECT_GT(p.y, distance * 0.75f); // within 20 degrees of pitch and 30 of yaw of forward
            // Without type flag 0x4 no starting cel is chosen and the points keep -1.
            EXPECT_EQ(-1, cloud->cels[i]);
            points.push_back(p);
        }
        // The points were copied out above, since the cloud they came from goes away here.
        vornParticle_FreeThing(&thing);
        EXPECT_EQ(nullptr, thing.particle.cloud);
        EXPECT_EQ(TS_THING_NONE, thing.render.kind);
        return points;
    };
    const std::vector<tsVector3> a = build(1234), b = build(1234), c = build(99);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Compared exactly: the same seed must lead through the same steps, so not even rounding
        // may differ.
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].z, b[i].z);
    }
    EXPECT_NE(a[0].x, c[0].x);

    // The first point from the documented steps: pitch, yaw and distance from three numbers in turn.
    stdRandom_Seed(1234);
    // The order of the three draws matters: pitch, then yaw, then distance. Nothing before the
    // first point may draw a number, or this point would not match.
    const float r1 = stdRandom_NextFloat(), r2 = stdRandom_NextFloat(), r3 = stdRandom_NextFloat();
    // A range is a half angle, so 20 becomes a span of 40: a draw of 0 gives -20 and one near 1
    // gives almost 20. Yaw spans 60 in the same way.
    const tsVector3 angles{(r1 - 0.5f) * 40.0f, (r2 - 0.5f) * 60.0f, 0.0f};
    const tsVector3 forward{0.0f, 1.0f, 0.0f};
    tsVector3 expected;
    tsVector_Rotate3(&expected, &forward, &angles);
    // The distance runs from the minimum size to the range: 0 gives 0.5 and 1 would give 0.5 + 1.5
    // = 2.
    tsVector_Scale3InPlace(&expected, r3 * 1.5f + 0.5f);
    EXPECT_FLOAT_EQ(expected.x, a[0].x);
    EXPECT_FLOAT_EQ(expected.y, a[0].y);
    EXPECT_FLOAT_EQ(expected.z, a[0].z);
}

TEST_F(vornParticleTest, RangesOfZeroSpreadOverAllDirectionsAndALowRangeLeavesNoShell)
{
    Loading();
    stdRandom_Seed(5);
    // Pitch and yaw ranges are left out and stay zero, which means every direction rather than
    // none. The range of 0.5 is below the minimum size of 1, so the points lie at distance 1.
    vornThing thing = Thing({{"count", "64"}, {"material", "wall.mat"}, {"minsize", "1"}, {"range", "0.5"}});
    vornParticle_Create(&thing);
    tsParticle* cloud = Cloud(thing);
    ASSERT_NE(nullptr, cloud);
    EXPECT_EQ(2, cloud->lightingMode);
    int behind = 0, below = 0, left = 0;
    for (int32_t i = 0; i < cloud->count; ++i)
    {
        const tsVector3& p = cloud->points[i];
        EXPECT_NEAR(1.0f, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1e-3f); // range below min size; the turn uses the sine tables
        behind += p.y < 0.0f;
        below += p.z < 0.0f;
        left += p.x < 0.0f;
    }
    // An even spread would put about 32 of the 64 points on each side. More than 8 is enough to
    // show that no side is left out.
    EXPECT_GT(behind, 8);
    EXPECT_GT(below, 8);
    EXPECT_GT(left, 8);
    vornParticle_FreeThing(&thing);
}

TEST_F(vornParticleTest, RandomStartingCelsNeedMoreThanOneCel)
{
    Loading();
    stdRandom_Seed(77);
    vornThing many = Thing({{"count", "30"}, {"material", "three.mat"}, {"typeflags", "0x4"}});
    vornParticle_Create(&many);
    ASSERT_NE(nullptr, Cloud(many));
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 30; ++i)
        seen.insert(Cloud(many)->cels[i]);
    // The set holds just the three valid cels, so this checks both that each one turns up and that
    // none lies outside the material.
    EXPECT_EQ((std::set<int32_t>{0, 1, 2}), seen);
    vornParticle_FreeThing(&many);

    // The same flag with wall.mat has no choice to make, so the points stay at -1.
    vornThing one = Thing({{"count", "10"}, {"material", "wall.mat"}, {"typeflags", "0x4"}});
    vornParticle_Create(&one);
    ASSERT_NE(nullptr, Cloud(one));
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(-1, Cloud(one)->cels[i]);
    vornParticle_FreeThing(&one);
}

TEST_F(vornParticleTest, AThingShowingAFileCloudGetsACopyOfItsOwn)
{
    Loading();
    tsParticle* embers = vornParticle_Load("embers.par");
    ASSERT_NE(nullptr, embers);
    vornThing thing = Thing({{"count", "99"}});
    // This must come before vornParticle_Create, which copies a cloud the thing already shows
    // instead of building one.
    tsThing_SetParticles(&thing.render, embers);
    vornParticle_Create(&thing);
    tsParticle* own = Cloud(thing);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(embers, own);
    EXPECT_EQ(own, thing.render.particles);
    // The copied cloud decides the count; the 99 from the parameters is replaced.
    EXPECT_EQ(2, thing.particle.count);
    EXPECT_EQ(embers->material, thing.particle.material);
    EXPECT_NE(embers->points, own->points);
    EXPECT_EQ(2, own->cels[1]);
    own->cels[1] = 0; // the thing's changes stay its own
    EXPECT_EQ(2, embers->cels[1]);
    // Taken while the copy exists, so the drop after freeing belongs to the copy. The file's cloud
    // must still have its points.
    const int before = CountingAllocator::Live();
    vornParticle_FreeThing(&thing);
    EXPECT_LT(CountingAllocator::Live(), before);
    EXPECT_EQ(2, embers->count);
}

TEST_F(vornParticleTest, GrowthScalesTheOrientationAndTheRadius)
{
    Loading();
    vornThing thing = Thing({{"count", "1"}, {"material", "wall.mat"}, {"range", "2"}, {"maxthrust", "2"},
                             {"typeflags", "0x1"}});
    vornParticle_Create(&thing);
    ASSERT_NE(nullptr, Cloud(thing));
    // The factor starts at 1 and grows by maxthrust times the time: 1 + 2 * 0.5 = 2. The
    // orientation and the radius of 2 are doubled with it.
    vornParticle_Tick(&thing, 0.5f);
    EXPECT_FLOAT_EQ(2.0f, thing.particle.sizeFactor);
    EXPECT_FLOAT_EQ(0.5f, thing.particle.age);
    EXPECT_FLOAT_EQ(2.0f, thing.orientation.right.x);
    EXPECT_FLOAT_EQ(2.0f, thing.orientation.forward.y);
    EXPECT_FLOAT_EQ(2.0f, thing.orientation.up.z);
    EXPECT_FLOAT_EQ(4.0f, Cloud(thing)->radius);
    // Each tick scales by the new factor over the old one, not by the factor itself: 3 / 2 = 1.5
    // turns the radius of 4 into 6 and the axes from 2 into 3.
    vornParticle_Tick(&thing, 0.5f);
    EXPECT_FLOAT_EQ(3.0f, thing.particle.sizeFactor);
    EXPECT_FLOAT_EQ(3.0f, thing.orientation.up.z);
    EXPECT_FLOAT_EQ(6.0f, Cloud(thing)->radius);
    // A factor shrunk below 0.01 is brought back to it.
    thing.particle.sizeFactor = 0.002f;
    // The old factor is the 0.002 set above, so the scale is 0.01 / 0.002 = 5 and the axes go from
    // 3 to 15. The growth of 1 is not added in this tick.
    vornParticle_Tick(&thing, 0.5f);
    EXPECT_FLOAT_EQ(0.01f, thing.particle.sizeFactor);
    EXPECT_FLOAT_EQ(15.0f, thing.orientation.up.z);
    vornParticle_FreeThing(&thing);

    // The same parameters without type flag 0x1: the growth speed alone changes nothing.
    vornThing still = Thing({{"count", "1"}, {"material", "wall.mat"}, {"range", "2"}, {"maxthrust", "2"}});
    vornParticle_Create(&still);
    vornParticle_Tick(&still, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, still.orientation.up.z);
    EXPECT_FLOAT_EQ(2.0f, Cloud(still)->radius);
    vornParticle_FreeThing(&still);
}

TEST_F(vornParticleTest, CelsAdvanceOverTheLifetimeUpToTheLastCel)
{
    Loading();
    stdRandom_Seed(3);
    vornThing thing = Thing({{"count", "12"}, {"material", "three.mat"}, {"typeflags", "0x20"}});
    thing.lifetimeMs = 1000;
    vornParticle_Create(&thing);
    ASSERT_NE(nullptr, Cloud(thing));
    // Early on the rate is tiny: age 0.001 s, 1 ms frames.
    vornParticle_Tick(&thing, 0.001f);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(-1, Cloud(thing)->cels[i]);
    // Late in the lifetime every point moves one cel a frame until the last.
    thing.particle.age = 10.0f;
    // The points start at -1, so the first step brings them to cel 0. Cel 2 is the last one, and a
    // further tick leaves them there instead of wrapping round.
    for (int32_t expected : {0, 1, 2, 2})
    {
        vornParticle_Tick(&thing, 1.0f);
        for (int32_t i = 0; i < 12; ++i)
            EXPECT_EQ(expected, Cloud(thing)->cels[i]);
    }
    vornParticle_FreeThing(&thing);
}

TEST_F(vornParticleTest, AThinningCloudLosesPointsAtShortIntervalsUntilOneIsLeft)
{
    Loading();
    stdRandom_Seed(11);
    vornThing thing = Thing({{"count", "4"}, {"material", "wall.mat"}, {"typeflags", "0x8"}, {"rate", "5"}});
    vornParticle_Create(&thing);
    ASSERT_NE(nullptr, Cloud(thing));
    for (int32_t left : {3, 2, 1})
    {
        // Set to zero so that a value of 1 to 100 afterwards can only come from
        // vornParticle_Expire, which gives the thing a short new life after taking a point.
        thing.lifetimeMs = 0;
        vornParticle_Expire(&thing);
        EXPECT_EQ(left, Cloud(thing)->count);
        EXPECT_GE(thing.lifetimeMs, 1u);
        EXPECT_LE(thing.lifetimeMs, 100u);
        EXPECT_EQ(0u, thing.flags & VORNTHING_REMOVE);
    }
    // The last point is not taken. The thing is marked for removal with its cloud still in place,
    // and the cloud is freed separately.
    vornParticle_Expire(&thing);
    EXPECT_EQ(1, Cloud(thing)->count);
    EXPECT_NE(0u, thing.flags & VORNTHING_REMOVE);
    vornParticle_FreeThing(&thing);

    // A rate of 25 takes two points at a time; without flag 0x8 the thing simply goes.
    vornThing fast = Thing({{"count", "5"}, {"material", "wall.mat"}, {"typeflags", "0x8"}, {"rate", "25"}});
    vornParticle_Create(&fast);
    vornParticle_Expire(&fast);
    // 5 - 2 = 3, where the rate of 5 above took one point each time.
    EXPECT_EQ(3, Cloud(fast)->count);
    vornParticle_FreeThing(&fast);
    vornThing plain = Thing({{"count", "5"}, {"material", "wall.mat"}, {"rate", "25"}});
    vornParticle_Create(&plain);
    vornParticle_Expire(&plain);
    EXPECT_EQ(5, Cloud(plain)->count);
    EXPECT_NE(0u, plain.flags & VORNTHING_REMOVE);
    vornParticle_FreeThing(&plain);
}

TEST_F(vornParticleTest, ParametersAreReadByKeywordAndOthersAreLeft)
{
    Loading();
    vornThing thing = Thing({{"typeflags", "0x3f"}, {"count", "7"}, {"elementsize", "0.25"}, {"maxthrust", "1.5"},
                             {"minsize", "0.1"}, {"range", "3"}, {"pitchrange", "45"}, {"yawrange", "90"},
                             {"rate", "12"}, {"material", "wall.mat"}});
    const vornThingParticle& p = thing.particle;
    EXPECT_EQ(0x3fu, p.typeFlags);
    EXPECT_EQ(7, p.count);
    EXPECT_FLOAT_EQ(0.25f, p.elementSize);
    EXPECT_FLOAT_EQ(1.5f, p.growthSpeed);
    EXPECT_FLOAT_EQ(0.1f, p.minSize);
    EXPECT_FLOAT_EQ(3.0f, p.range);
    EXPECT_FLOAT_EQ(45.0f, p.pitchRange);
    EXPECT_FLOAT_EQ(90.0f, p.yawRange);
    EXPECT_FLOAT_EQ(12.0f, p.rate);
    // The material name went through the material cache and filled the world's first slot.
    EXPECT_EQ(&vornWorld_current->materials[0], p.material);
    // Zero covers two cases: a keyword that is not a particle parameter, and on the next line a
    // known keyword whose value is not a number.
    EXPECT_EQ(0, vornParticle_ParseParam(&thing, vornThing_FindKeyword("health"), "5"));
    EXPECT_EQ(0, vornParticle_ParseParam(&thing, vornThing_FindKeyword("count"), "many"));
}

TEST_F(vornParticleTest, AParticleTemplateMakesThingsWithCloudsOfTheirOwn)
{
    WriteAssets();
    std::string world = worldTest::Fixture("ozl/tworooms.ozl");
    // The templates stand before the things that name them. One builds its cloud from parameters
    // and the other takes it from a file, so both ways are loaded here.
    world += "section: templates\nworld templates 3\n"
             "puff none type=particle typeflags=0x1 count=5 material=wall.mat range=1 maxthrust=1\n"
             "sparks none type=particle particle=sparks.par\nend\n"
             "section: things\nworld things 8\n"
             "0: puff p0 1 1 1 0 0 0 0\n1: sparks s1 1 1 1 0 0 0 0\nend\n";
    WriteWorld("p.ozl", world);
    int ok = 0;
    vornWorld* loaded = LoadCurrent("p.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    // Only the cloud from the file is in the world's array; the one built for puff belongs to its
    // thing.
    ASSERT_EQ(1u, loaded->particleCount);
    vornThing* puff = vornThing_GetByIndex(0);
    vornThing* sparks = vornThing_GetByIndex(1);
    ASSERT_NE(nullptr, puff);
    ASSERT_NE(nullptr, sparks);
    ASSERT_NE(nullptr, puff->particle.cloud);
    EXPECT_EQ(5, puff->particle.cloud->count);
    ASSERT_NE(nullptr, sparks->particle.cloud);
    EXPECT_NE(&loaded->particles[0], sparks->particle.cloud);
    EXPECT_EQ(2, sparks->particle.count);
    // A thing made after loading must get its own copy too, not share that of the thing made from
    // the same template.
    vornThing* made = vornThing_CreateFromTemplate(vornTemplate_GetByName("sparks"), &sparks->position,
                                                   &sparks->orientation, sparks->sector, nullptr);
    ASSERT_NE(nullptr, made);
    EXPECT_NE(sparks->particle.cloud, made->particle.cloud);
    EXPECT_NE(nullptr, made->particle.cloud);
    // The two arguments give the same step in seconds and in milliseconds. With a growth speed of
    // 1 the factor becomes 1 + 0.5 = 1.5.
    vornThing_TickAll(0.5f, 500);
    EXPECT_FLOAT_EQ(1.5f, puff->particle.sizeFactor);
    const int before = CountingAllocator::Live();
    vornWorld_Delete(loaded);
    // Cleared by hand so that no pointer to the deleted world is left behind.
    vornWorld_current = nullptr;
    EXPECT_LT(CountingAllocator::Live(), before);
}
