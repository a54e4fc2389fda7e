// Particle clouds: the .par reader against hand-written text, the writer read back, clones, and the
// squares a cloud queues and draws.

#include "tsParticle.h"

#include "drawKit.h"
#include "support/testFolder.h"
#include "tsThing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace
{
// Mixes the case of keywords and of the material's name, and gives a version the writer does not
// use; the load must accept all of it. The last number of a point line is its cel: 0, 2 and -1,
// where -1 is valid although it is no index.
constexpr const char* CLOUD = R"(# a hand-written cloud
Section: Header
PAR 9.9
Size 0.25
MATERIAL Sparks.mat
LightingMode 2
SECTION: GEOMETRYDEF
RADIUS 1.5
INSERT OFFSET 0.1 0.2 0.3
VERTICES 3
  0: 1.0 0.0 0.0 0
  1: 0.0 1.0 0.5 2
  2: -1.0 0.0 -0.5 -1
)";

// A cloud file of n points, each of cel `cel`.
std::string Cloud(int n, int cel = 0)
{
    // The count line agrees with the number of point lines, and the points all lie at the origin.
    // With the rest of the text valid, a refusal can only come from n or cel, as with Cloud(257)
    // or Cloud(1, 3).
    std::ostringstream text;
    text << "section: header\npar 1.0\nsize 1\nmaterial sparks.mat\nlightingmode 0\nsection: geometrydef\n"
            "radius 1\ninsert offset 0 0 0\nvertices "
         << n << "\n";
    for (int i = 0; i < n; ++i)
        text << i << ": 0 0 0 " << cel << "\n";
    return text.str();
}

// Provides a scene with one material of three cels, coloured 11, 22 and 33. The destructor frees
// cloud even in tests that never load it, so tsParticle_FreeEntry has to accept a zeroed record.
// It runs before the members are destroyed, while the scene still exists.
struct ParticleTest : ::testing::Test
{
    drawKit::Scene s;
    drawKit::Material sparks{"sparks.mat", {11, 22, 33}};
    TestFolder folder;
    tsParticle cloud{};

    ParticleTest() { s.Add(sparks); }
    ~ParticleTest() override { tsParticle_FreeEntry(&cloud); }

    std::string Save(const std::string& name, const std::string& text)
    {
        folder.Write(name, text);
        return folder.Path(name);
    }
};

TEST_F(ParticleTest, AHandWrittenCloudLoads)
{
    ASSERT_EQ(1, tsParticle_LoadEntry(Save("Fire.par", CLOUD).c_str(), &cloud)) << TestHost::errors;
    EXPECT_STREQ("Fire.par", cloud.name);
    EXPECT_EQ(sparks.get(), cloud.material);
    EXPECT_EQ(2, cloud.lightingMode);
    EXPECT_FLOAT_EQ(0.25f, cloud.size);
    // Half the size is not in the file; the load derives it, 0.25 / 2 = 0.125.
    EXPECT_FLOAT_EQ(0.125f, cloud.halfSize);
    EXPECT_FLOAT_EQ(1.5f, cloud.radius);
    EXPECT_FLOAT_EQ(0.3f, cloud.insertOffset.z);
    // Marks the point and cel arrays as belonging to the record, so that freeing the entry
    // releases them too.
    EXPECT_EQ(1, cloud.ownsArrays);
    ASSERT_EQ(3, cloud.count);
    EXPECT_FLOAT_EQ(0.5f, cloud.points[1].z);
    EXPECT_FLOAT_EQ(-1.0f, cloud.points[2].x);
    EXPECT_EQ(0, cloud.cels[0]);
    EXPECT_EQ(2, cloud.cels[1]);
    EXPECT_EQ(-1, cloud.cels[2]);
}

TEST_F(ParticleTest, LoadGoesThroughTheHookWhileOneIsSet)
{
    // Static because the hook is a lambda without captures, which can reach static locals but not
    // automatic ones.
    static tsParticle hooked{};
    static std::string asked;
    tsParticle_SetLoadHook(
        [](const char* name)
        {
            asked = name;
            return &hooked;
        });
    EXPECT_EQ(&hooked, tsParticle_Load("Fire.par"));
    EXPECT_EQ("Fire.par", asked);
    // A null hook switches back to reading files. The cloud that follows is then the library's own
    // and has to be released with tsParticle_Free.
    tsParticle_SetLoadHook(nullptr);
    tsParticle* own = tsParticle_Load(Save("Fire.par", CLOUD).c_str());
    ASSERT_NE(nullptr, own) << TestHost::errors;
    EXPECT_NE(&hooked, own);
    EXPECT_EQ(3, own->count);
    tsParticle_Free(own);
}

TEST_F(ParticleTest, DamagedCloudsAreRefusedWithTheFileNamed)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool loads;
    };
    std::string noMaterial = Cloud(1);
    // The 10 is the length of "sparks.mat". The new name was not added to the scene, so the
    // material lookup fails.
    noMaterial.replace(noMaterial.find("sparks.mat"), 10, "other.mat");
    std::string shortList = Cloud(3);
    // Cuts the text from the line of point 2 to the end, leaving two points under a count of 3.
    shortList.erase(shortList.rfind("2: "));
    std::string badNumber = Cloud(2);
    // The last match of "0 0 0" covers the final three of the line's four numbers, so the line
    // becomes "1: 0 0 x 0" and its z coordinate is the one that cannot be read.
    badNumber.replace(badNumber.rfind("0 0 0"), 5, "0 x 0");
    // Limits are tried from both sides: 256 points load and 257 do not; with three cels, cel 2
    // loads and cel 3 does not.
    const Case cases[] = {
        {"256 points", Cloud(256), true},
        {"257 points", Cloud(257), false},
        {"the last cel", Cloud(1, 2), true},
        {"a cel equal to the cel count", Cloud(1, 3), false},
        {"a material that does not load", noMaterial, false},
        {"fewer points than said", shortList, false},
        {"a point that is not a number", badNumber, false},
        {"no size line", "section: header\npar 1.0\nmaterial sparks.mat\n", false},
        {"an empty file", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestHost::Clear();
        tsParticle loaded{};
        EXPECT_EQ(c.loads ? 1 : 0, tsParticle_LoadEntry(Save("bad.par", c.text).c_str(), &loaded));
        // Freed whether or not the load succeeded, so a refused load must leave a record that can
        // still be freed.
        tsParticle_FreeEntry(&loaded);
        if (!c.loads)
        {
            EXPECT_NE(std::string::npos, TestHost::errors.find("bad.par")) << TestHost::errors;
        }
    }
    // Nothing to read: null, and nothing is left behind.
    EXPECT_EQ(nullptr, tsParticle_Load(folder.Path("missing.par").c_str()));
    EXPECT_EQ(nullptr, tsParticle_Load(Save("bad.par", Cloud(257)).c_str()));
}

TEST_F(ParticleTest, WhatIsWrittenReadsBackTheSame)
{
    ASSERT_EQ(1, tsParticle_LoadEntry(Save("fire.par", CLOUD).c_str(), &cloud));
    // The last argument only names the source in the heading. The file is written with version 1.0
    // whatever version was read, here 9.9, and with upper-case keywords.
    ASSERT_EQ(1, tsParticle_Write(folder.Path("again.par").c_str(), &cloud, "fire.txt"));
    const std::string text = folder.Read("again.par");
    EXPECT_EQ(0u, text.find("# PAR 'fire.par' created from 'fire.txt'\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nPAR 1.0\n"));
    EXPECT_NE(std::string::npos, text.find("\nSIZE 0.250000\n"));
    EXPECT_NE(std::string::npos, text.find("\nINSERT OFFSET   0.100000   0.200000   0.300000\n"));
    EXPECT_NE(std::string::npos, text.find("\n    1:   0.000000   1.000000   0.500000 2\n"));

    tsParticle back{};
    ASSERT_EQ(1, tsParticle_LoadEntry(folder.Path("again.par").c_str(), &back)) << TestHost::errors;
    // Compares the copy read back with the cloud in memory, so a value that the writer rounds or
    // puts in the wrong column shows here.
    EXPECT_EQ(cloud.count, back.count);
    EXPECT_EQ(cloud.lightingMode, back.lightingMode);
    EXPECT_EQ(cloud.material, back.material);
    EXPECT_FLOAT_EQ(cloud.radius, back.radius);
    for (int i = 0; i < cloud.count; ++i)
    {
        EXPECT_FLOAT_EQ(cloud.points[i].x, back.points[i].x);
        EXPECT_FLOAT_EQ(cloud.points[i].y, back.points[i].y);
        EXPECT_EQ(cloud.cels[i], back.cels[i]);
    }
    tsParticle_FreeEntry(&back);

    // A cloud without a material could not be read back: it is not written.
    tsParticle bare{};
    EXPECT_EQ(0, tsParticle_Write(folder.Path("bare.par").c_str(), &bare, ""));
}

TEST_F(ParticleTest, NewClonesAndTheArraysTheyOwn)
{
    // The last argument asks for arrays of the cloud's own. They come filled: points at the origin
    // and cels at -1. The radius stays 0 until the caller sets it.
    tsParticle* made = tsParticle_New(4, 0.5f, sparks.get(), 2, 1);
    ASSERT_NE(nullptr, made);
    EXPECT_FLOAT_EQ(0.25f, made->halfSize);
    EXPECT_EQ(0.0f, made->radius);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(-1, made->cels[i]);
        EXPECT_EQ(0.0f, made->points[i].y);
    }
    // Without its own arrays the cloud starts with null pointers, although its count is 4; the
    // caller has to supply points and cels before using it.
    tsParticle* borrowed = tsParticle_New(4, 0.5f, sparks.get(), 2, 0);
    ASSERT_NE(nullptr, borrowed);
    EXPECT_EQ(nullptr, borrowed->points);
    EXPECT_EQ(nullptr, borrowed->cels);
    tsParticle_Free(borrowed);
    EXPECT_EQ(nullptr, tsParticle_New(-1, 0.5f, sparks.get(), 2, 1));

    ASSERT_EQ(1, tsParticle_LoadEntry(Save("fire.par", CLOUD).c_str(), &cloud));
    tsParticle* copy = tsParticle_Clone(&cloud);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(1, copy->ownsArrays);
    EXPECT_NE(cloud.points, copy->points);
    EXPECT_STREQ("", copy->name);
    EXPECT_EQ(cloud.material, copy->material);
    // The clone keeps the bounding sphere: a clone of radius 0 is culled as soon as its centre leaves
    // the view.
    EXPECT_FLOAT_EQ(1.5f, copy->radius);
    // Writing to the copy and looking at the original shows that both arrays were duplicated. The
    // material is shared, and the name is left empty.
    copy->points[1].z = 9.0f;
    copy->cels[1] = 0;
    EXPECT_FLOAT_EQ(0.5f, cloud.points[1].z);
    EXPECT_EQ(2, cloud.cels[1]);
    tsParticle_Free(copy);
    tsParticle_Free(made);
    tsParticle_Free(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Drawing.

struct ParticleDrawTest : ParticleTest
{
    tsThing thing{};
    tsMatrix34 placement{};
    tsParticle* shown = nullptr;

    // A cloud of the given points (camera space while the placement is the identity), size 0.5.
    void Show(std::vector<tsVector3> points, int32_t lighting = TS_LIGHTING_FULL, float radius = 3.0f)
    {
        // The cloud is owned by the fixture through shown. A second call would overwrite that
        // pointer, so a test that calls it again must free the earlier cloud first.
        shown = tsParticle_New(static_cast<int32_t>(points.size()), 0.5f, sparks.get(), lighting, 1);
        ASSERT_NE(nullptr, shown);
        for (size_t i = 0; i < points.size(); ++i)
        {
            shown->points[i] = points[i];
            // Cels run 0, 1, 2 and start over, which gives the first three points a colour each.
            shown->cels[i] = static_cast<int32_t>(i % 3);
        }
        // tsParticle_New leaves the radius at 0, and the object test culls by it, so a radius that
        // covers the points has to be set here.
        shown->radius = radius;
        tsThing_Init(&thing, nullptr);
        tsThing_SetParticles(&thing, shown);
        tsMatrix_Identity34(&placement);
    }
    // Runs before the base class destructor, so the scene and the material still exist. In a test
    // that never called Show it passes null.
    ~ParticleDrawTest() override { tsParticle_Free(shown); }
    int Draw() { return tsThing_Draw(&thing, &placement); }
};

TEST_F(ParticleDrawTest, EachPointIsASquareOfTheCloudsSizeFacingTheCamera)
{
    // At depth 4 a 0.5 square is 4 pixels wide; these points put its corners on half pixels, so it
    // covers 4 x 4 pixel corners whatever the last bit of the focal length.
    Show({{-0.9375f, 4.0f, 0.5625f}, {0.5625f, 4.0f, -0.4375f}, {1.5625f, 4.0f, 1.0625f}});
    placement.pos = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(1, Draw());
    const auto queued = s.Queued();
    ASSERT_EQ(3u, queued.size());
    // The expected sizes are computed from the camera's own focal length. A side is f * 0.5 / 4
    // pixels, about 4 for a focal length near 32.
    const float f = s.Camera()->focalLength;
    for (size_t i = 0; i < queued.size(); ++i)
    {
        const tsPolygon* p = queued[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(4, p->vertexCount);
        EXPECT_EQ(TS_GEOMETRY_SOLID, p->geometryMode);
        EXPECT_EQ(static_cast<int32_t>(i), p->celIndex);
        EXPECT_EQ(sparks.get(), p->material);
        EXPECT_EQ(0, p->reversed);
        // Corner 1 lies one side to the right of corner 0 and, as y grows downward on the canvas,
        // one side below corner 2.
        EXPECT_NEAR(f * 0.5f / 4.0f, p->vertices[1].x - p->vertices[0].x, 1e-4f);
        EXPECT_NEAR(f * 0.5f / 4.0f, p->vertices[1].y - p->vertices[2].y, 1e-4f);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(4.0f, p->vertices[k].z);
    }

    // Through the depth-buffered rasteriser each square covers 4 x 4 pixels of its cel's colour.
    s.Flush(1);
    // Counts the pixels of each cel's colour over the whole canvas. A total of 16 each also shows
    // that the squares do not cover one another.
    int counts[3] = {};
    for (int y = 0; y < drawKit::Scene::HEIGHT; ++y)
        for (int x = 0; x < drawKit::Scene::WIDTH; ++x)
            for (int c = 0; c < 3; ++c)
                counts[c] += s.scene.At(x, y) == sparks.record.cels[c]->colour;
    EXPECT_EQ(16, counts[0]);
    EXPECT_EQ(16, counts[1]);
    EXPECT_EQ(16, counts[2]);
    // The first spans x 22.5..26.5 and y 17.5..21.5: columns 23..26 of rows 18..21.
    EXPECT_EQ(11, s.scene.At(23, 18)) << s.scene.Picture({{0, '.'}, {11, 'a'}, {22, 'b'}, {33, 'c'}});
    EXPECT_EQ(11, s.scene.At(26, 21));
    // The four neighbours just outside the square, left, above, right and below, must still be
    // background.
    EXPECT_EQ(0, s.scene.At(22, 18));
    EXPECT_EQ(0, s.scene.At(23, 17));
    EXPECT_EQ(0, s.scene.At(27, 21));
    EXPECT_EQ(0, s.scene.At(26, 22));
}

TEST_F(ParticleDrawTest, ThePlacementTurnsAndMovesThePointsButNotTheSquares)
{
    Show({{0.0f, 1.0f, 0.0f}});
    const tsVector3 yaw{0.0f, 90.0f, 0.0f}, at{0.0f, 6.0f, 0.0f};
    tsMatrix_BuildFromAnglesAndPos34(&placement, &yaw, &at);
    Draw();
    ASSERT_EQ(1u, s.Queued().size());
    const tsPolygon* p = s.Queued()[0];
    // A yaw of 90 turns +y to -x: the point is at (-1, 6, 0), its square still at one depth.
    const float f = s.Camera()->focalLength;
    // The left corner is half a size, 0.25, to the left of the point at x = -1, so it projects
    // from -1.25 at depth 6. Had the square been turned with the placement, its corners would lie
    // at different depths and the loop below would fail.
    EXPECT_NEAR(32.0f + f * (-1.0f - 0.25f) / 6.0f, p->vertices[0].x, 1e-3f);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(6.0f, p->vertices[k].z);
}

TEST_F(ParticleDrawTest, CullingAndPointsOutOfView)
{
    // A point behind the eye yields no polygon; the others still draw.
    Show({{0.0f, 4.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, {0.5f, 5.0f, 0.0f}});
    EXPECT_EQ(1, Draw());
    EXPECT_EQ(2u, s.Queued().size());
    // Empties the queue, so the later check for an empty one does not see these two polygons.
    tsCache_Reset();

    // A cloud wholly behind the eye is culled; without the object test its clip state decides.
    placement.pos = {0.0f, -10.0f, 0.0f};
    // The sphere of radius 3 now reaches from y = -13 to -7, all behind the eye, so the object
    // test rejects it and Draw returns 0.
    EXPECT_EQ(0, Draw());
    tsRender_SetCullFlags(0);
    thing.clipState = TS_THING_CLIP_CROSSING;
    // With the object test off, the clip state set by hand lets the cloud through and each point
    // is dropped by itself. The result 1 therefore does not mean that something was queued.
    EXPECT_EQ(1, Draw());
    EXPECT_TRUE(s.Queued().empty());

    // A queue that cannot take another polygon ends the drawing with 0.
    placement.pos = {};
    // Sets the pool's counter by hand to 8 below its size instead of queuing polygons until it
    // runs out. The reset afterwards keeps the altered counter from outlasting this check.
    tsCache_vertexPoolUsed = TSCACHE_POOL_SIZE - 8;
    EXPECT_EQ(0, Draw());
    tsCache_Reset();
}

TEST_F(ParticleDrawTest, TheLightingOfACloud)
{
    struct Case
    {
        const char* what;
        int32_t cloudLighting;
        bool floor;
        float ambient;
        int32_t want;
    };
    // The camera's ambient light counts only with the floor flag set. For a diffuse cloud a floor
    // of 0 then gives no lighting, 1 gives full, and 0.5 stays diffuse with 0.5 as the polygon's
    // ambient. Without the flag, the first case gets none although the camera holds 0.5.
    const Case cases[] = {
        {"diffuse, no floor", TS_LIGHTING_DIFFUSE, false, 0.5f, TS_LIGHTING_NONE},
        {"diffuse, floor 0.5", TS_LIGHTING_DIFFUSE, true, 0.5f, TS_LIGHTING_DIFFUSE},
        {"diffuse, floor 0", TS_LIGHTING_DIFFUSE, true, 0.0f, TS_LIGHTING_NONE},
        {"diffuse, floor 1", TS_LIGHTING_DIFFUSE, true, 1.0f, TS_LIGHTING_FULL},
        {"full, no floor", TS_LIGHTING_FULL, false, 0.0f, TS_LIGHTING_FULL},
        // No per-vertex light: one level per square.
        {"gouraud, floor 0.5", TS_LIGHTING_GOURAUD, true, 0.5f, TS_LIGHTING_DIFFUSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Releases the cloud of the previous round before Show replaces the pointer; in the first
        // round it is null. Show also sets up the thing again, so it does not keep pointing at the
        // freed cloud.
        tsParticle_Free(shown);
        Show({{0.0f, 4.0f, 0.0f}}, c.cloudLighting);
        tsRender_SetFlags(c.floor ? TS_RENDER_AMBIENT_FLOOR : 0);
        tsCamera_SetAmbientLight(s.Camera(), c.ambient);
        Draw();
        ASSERT_EQ(1u, s.Queued().size());
        const tsPolygon* p = s.Queued()[0];
        EXPECT_EQ(c.want, p->lightingMode);
        EXPECT_EQ(c.floor ? c.ambient : 0.0f, p->ambient);
        EXPECT_EQ(0.0f, p->faceLight);
        EXPECT_EQ(0.0f, p->extraLight);
        // No per-vertex intensities may be taken from the pool, not even for the gouraud cloud.
        EXPECT_EQ(0u, tsCache_intensityPoolUsed);
        tsCache_Reset();
    }
}

TEST_F(ParticleDrawTest, AnOrthographicCameraClipsByItsBounds)
{
    // Scale 8 pixels a unit over the canvas's 63 x 47 pixel spans: x within +-3.9375. One point
    // inside, one cut by the right bound, one beyond it.
    tsCamera_SetProjection(s.Camera(), TSCAMERA_ORTHOGRAPHIC);
    // Depth no longer affects size: at 8 pixels a unit a square is 4 pixels wide, and the first
    // one starts at 32 + 8 * -0.25 = 30.
    tsCamera_SetOrthoScale(s.Camera(), 8.0f);
    Show({{0.0f, 4.0f, 0.0f}, {4.0f, 4.0f, 0.0f}, {9.0f, 4.0f, 0.0f}});
    EXPECT_EQ(1, Draw());
    const auto queued = s.Queued();
    // The squares span x -0.25..0.25, 3.75..4.25 and 8.75..9.25. The bound at 3.9375 cuts the
    // second and drops the third, which leaves two.
    ASSERT_EQ(2u, queued.size());
    EXPECT_FLOAT_EQ(32.0f - 2.0f, queued[0]->vertices[0].x);
    float right = -1e9f;
    // Takes the largest x over however many corners clipping left. The cut edge must lie on the
    // bound, 32 + 8 * 3.9375 = 63.5.
    for (int k = 0; k < queued[1]->vertexCount; ++k)
        right = std::max(right, queued[1]->vertices[k].x);
    EXPECT_FLOAT_EQ(32.0f + 31.5f, right);
}
} // namespace
