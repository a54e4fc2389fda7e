// Model drawing through the current camera: what a box model queues (culling, back faces, modes,
// lights and the lighting reduction), the level-of-detail rule, and the box's picture through each
// software rasteriser checked against a ray cast of the box and against our own golden images.

#include "tsModel3.h"

#include "drawKit.h"
#include "modelKit.h"
#include "tsColormap.h"
#include "tsLight.h"
#include "tsThing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using modelKit::Side;

// Each side of the box has its own flat colour.
constexpr int SIDE_COLOUR[modelKit::SIDES] = {10, 20, 30, 40, 50, 60};

struct ModelDrawTest : ::testing::Test
{
    drawKit::Scene s;
    modelKit::Model m;
    tsThing thing{};
    tsMatrix34 placement{};

    ModelDrawTest()
    {
        tsMatrix_Identity34(&placement);
        tsThing_Init(&thing, nullptr);
    }
    ~ModelDrawTest() override { tsThing_FreeEntry(&thing); }

    // A box of half size 1 on node 0, its sides each in their colour, placed at `at`.
    void Box(tsVector3 at, modelKit::Modes modes = {TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0}, float radius = 1.8f)
    {
        std::vector<tsMaterial*> materials;
        for (int i = 0; i < modelKit::SIDES; ++i)
            materials.push_back(ColourMaterial(i));
        m.AddMesh(0, {0, 0, 0}, {1, 1, 1}, materials, modes);
        m.boxes.back().mesh.radius = radius;
        m.geosets[0].back().radius = radius;
        m.AddNode(0, -1);
        ASSERT_EQ(1, tsThing_SetModel(&thing, m.Finish(radius)));
        placement.pos = at;
    }

    // One single-cel material per side, so a polygon's material tells its side.
    tsMaterial* ColourMaterial(int side)
    {
        while (static_cast<int>(colours.size()) <= side)
            colours.push_back(std::make_unique<drawKit::Material>("c" + std::to_string(colours.size()),
                                                                  std::vector<int>{SIDE_COLOUR[colours.size()]}));
        return colours[static_cast<size_t>(side)]->get();
    }
    int SideOf(const tsPolygon* p) const
    {
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i]->get() == p->material) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::unique_ptr<drawKit::Material>> colours;

    int Draw() { return tsThing_Draw(&thing, &placement); }
    // Side and reversed flag of every queued polygon, as "side:r".
    std::vector<std::string> Queue()
    {
        std::vector<std::string> out;
        for (tsPolygon* p : s.Queued())
            out.push_back(std::to_string(SideOf(p)) + (p->reversed ? "r" : ""));
        return out;
    }
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------------
// What is queued.

TEST_F(ModelDrawTest, ABoxQueuesTheFacesTheEyeSeesInFaceOrder)
{
    // From the origin the box at (1.5, 4, 1.2) shows its front, left and bottom.
    Box({1.5f, 4.0f, 1.2f});
    ASSERT_EQ(1, Draw());
    EXPECT_EQ((Strings{"0", "3", "5"}), Queue());
    EXPECT_EQ(1u, tsModel3_GetThingsDrawn());

    // The front face's corners project exactly: (0.5, 3, 0.2) is its first.
    const tsPolygon* front = s.Queued()[0];
    ASSERT_EQ(4, front->vertexCount);
    const float f = s.Camera()->focalLength;
    EXPECT_NEAR(32.0f + f * 0.5f / 3.0f, front->vertices[0].x, 1e-3f);
    EXPECT_NEAR(24.0f - f * 0.2f / 3.0f, front->vertices[0].y, 1e-3f);
    EXPECT_FLOAT_EQ(3.0f, front->vertices[0].z);
    EXPECT_EQ(TS_GEOMETRY_SOLID, front->geometryMode);
    EXPECT_EQ(TS_LIGHTING_FULL, front->lightingMode);
    EXPECT_EQ(0u, tsCache_texVertexPoolUsed);
    EXPECT_EQ(0u, tsCache_intensityPoolUsed);
}

TEST_F(ModelDrawTest, BackFacesFollowTheCullFlagAndDoubleSidedFacesAlwaysDraw)
{
    Box({1.5f, 4.0f, 1.2f});
    tsRender_SetFlags(0);
    Draw();
    EXPECT_EQ((Strings{"0", "1r", "2r", "3", "4r", "5"}), Queue());
    tsCache_Reset();

    tsRender_SetFlags(TS_RENDER_CULL_BACKFACES);
    m.boxes.back().faces[modelKit::TOP].type = TSFACE_DOUBLE_SIDED;
    Draw();
    EXPECT_EQ((Strings{"0", "3", "4r", "5"}), Queue());
    tsCache_Reset();

    // Edge-on counts as behind: the eye in the plane of the left face (x = 0) drops it.
    placement.pos = {1.0f, 4.0f, 1.2f};
    m.boxes.back().faces[modelKit::TOP].type = 0;
    s.Frame();
    Draw();
    EXPECT_EQ((Strings{"0", "5"}), Queue());
}

TEST_F(ModelDrawTest, CullingOfTheThingAndOfItsMeshes)
{
    Box({0.0f, -5.0f, 0.0f}); // behind the eye
    EXPECT_EQ(0, Draw());
    EXPECT_TRUE(s.Queued().empty());
    EXPECT_EQ(0u, tsModel3_GetThingsDrawn());

    // Without the object test the stored clip state decides.
    tsRender_SetCullFlags(TS_CULL_MESH);
    thing.clipState = TS_THING_CLIP_OUTSIDE;
    placement.pos = {1.5f, 4.0f, 1.2f};
    EXPECT_EQ(0, Draw());
    thing.clipState = TS_THING_CLIP_INSIDE;
    EXPECT_EQ(1, Draw());
    EXPECT_EQ(3u, s.Queued().size());
    tsCache_Reset();

    // A box crossing the left edge: every mesh is clipped, whatever the thing's state says.
    placement.pos = {-4.0f, 4.0f, 0.0f};
    s.Frame();
    EXPECT_EQ(1, Draw());
    ASSERT_FALSE(s.Queued().empty());
    for (tsPolygon* p : s.Queued())
        for (int i = 0; i < p->vertexCount; ++i)
            EXPECT_GE(p->vertices[i].x, -1.0f) << "side " << SideOf(p);
}

TEST_F(ModelDrawTest, AMeshWhoseSphereIsInsideIsNotClipped)
{
    // A mesh radius far too small: the mesh test says inside, so its faces are queued unclipped and
    // reach past the canvas's left edge. Without the mesh test they are clipped.
    Box({-7.0f, 8.0f, 0.0f}, {TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0}, 0.1f);
    tsRender_SetCullFlags(TS_CULL_MESH);
    thing.clipState = TS_THING_CLIP_CROSSING;
    Draw();
    float least = 1e9f;
    for (tsPolygon* p : s.Queued())
        for (int i = 0; i < p->vertexCount; ++i)
            least = std::min(least, p->vertices[i].x);
    EXPECT_LT(least, -1.0f);
    tsCache_Reset();

    tsRender_SetCullFlags(0);
    Draw();
    least = 1e9f;
    for (tsPolygon* p : s.Queued())
        for (int i = 0; i < p->vertexCount; ++i)
            least = std::min(least, p->vertices[i].x);
    EXPECT_GE(least, -1.0f);
}

TEST_F(ModelDrawTest, ModesNarrowFromTheCapsThroughThingMeshAndFace)
{
    drawKit::Material textured("tex.mat", 1, 3);
    m.AddMesh(0, {0, 0, 0}, {1, 1, 1}, {textured.get()}, {TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, 1});
    m.AddNode(0, -1);
    tsThing_SetModel(&thing, m.Finish(1.8f));
    placement.pos = {0.0f, 5.0f, 0.0f};

    Draw();
    ASSERT_EQ(1u, s.Queued().size());
    EXPECT_EQ(TS_GEOMETRY_TEXTURE, s.Queued()[0]->geometryMode);
    EXPECT_EQ(1, s.Queued()[0]->textureMode);
    EXPECT_EQ(4u, tsCache_texVertexPoolUsed);
    tsCache_Reset();

    // The cap of 3 makes every textured face solid, without texture coordinates.
    tsRender_SetMaxGeometryMode(TS_GEOMETRY_SOLID);
    Draw();
    ASSERT_EQ(1u, s.Queued().size());
    EXPECT_EQ(TS_GEOMETRY_SOLID, s.Queued()[0]->geometryMode);
    EXPECT_EQ(0u, tsCache_texVertexPoolUsed);
    tsCache_Reset();

    // The thing's texture mode, then the face's, narrow further; a mesh of geometry 0 draws nothing.
    tsRender_SetMaxGeometryMode(TS_DEFAULT_MAX_GEOMETRY);
    thing.textureMode = 0;
    Draw();
    EXPECT_EQ(0, s.Queued()[0]->textureMode);
    tsCache_Reset();
    m.record.geosets[0].meshes[0].geometryMode = TS_GEOMETRY_NONE;
    EXPECT_EQ(1, Draw());
    EXPECT_TRUE(s.Queued().empty());

    // With the cap at 0 nothing is drawn at all.
    m.record.geosets[0].meshes[0].geometryMode = TS_GEOMETRY_TEXTURE;
    tsRender_SetMaxGeometryMode(TS_GEOMETRY_NONE);
    EXPECT_EQ(0, Draw());
}

TEST_F(ModelDrawTest, TheGeosetAndTheHiddenSubtrees)
{
    // Geoset 0: meshes 0, 1, 2 in colours of sides 0, 1, 2; geoset 1: one mesh in colour 5. Node 1
    // hangs from node 0 and node 2 from node 1, each box further right.
    const modelKit::Modes full{TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0};
    for (int i = 0; i < 3; ++i)
        m.AddMesh(0, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {ColourMaterial(i)}, full);
    m.AddMesh(1, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {ColourMaterial(5)}, full);
    m.AddNode(0, -1, {-2, 0, 0});
    m.AddNode(1, 0, {2, 0, 0});
    m.AddNode(2, 1, {2, 0, 0});
    tsThing_SetModel(&thing, m.Finish(4.0f));
    placement.pos = {0.0f, 8.0f, 0.0f};

    Draw();
    EXPECT_EQ((Strings{"0", "0", "1", "2", "2"}), Queue()); // the outer boxes show a side face too
    tsCache_Reset();

    thing.hidden[1] = 1; // node 1 and node 2 with it
    s.Frame();
    Draw();
    EXPECT_EQ((Strings{"0", "0"}), Queue());
    tsCache_Reset();

    thing.hidden[1] = 0;
    thing.hidden[0] = 1; // the root's flag hides nothing
    s.Frame();
    Draw();
    EXPECT_EQ(5u, s.Queued().size());
    tsCache_Reset();

    // The override picks geoset 1, whose only mesh is mesh 0 (node 0's); nodes 1 and 2 name meshes it
    // does not have.
    thing.geosetOverride = 1;
    Draw();
    EXPECT_EQ((Strings{"5", "5"}), Queue());
    tsCache_Reset();
    thing.geosetOverride = -1;
    m.record.defaultGeoset = 1;
    Draw();
    EXPECT_EQ((Strings{"5", "5"}), Queue());
}

TEST(ModelLevelOfDetail, TheGeosetByDistance)
{
    const float d[3] = {10.0f, 20.0f, 30.0f};
    struct Case
    {
        int32_t geosets;
        float z;
        int32_t want;
    };
    const Case cases[] = {
        {0, 50.0f, 0},  {1, 50.0f, 0},  {2, 15.0f, 0},  {2, 19.99f, 0}, {2, 20.0f, 1}, {2, 5.0f, 0},
        {3, 9.99f, 0},  {3, 10.0f, 1},  {3, 19.9f, 1},  {3, 20.0f, 2},  {3, 99.0f, 2}, {4, 9.0f, 0},
        {4, 10.0f, 1},  {4, 20.0f, 2},  {4, 29.9f, 2},  {4, 30.0f, 3},  {5, 31.0f, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, tsModel3_LevelOfDetail(c.geosets, c.z, d)) << c.geosets << " geosets at " << c.z;
}

// ---------------------------------------------------------------------------------------------------
// Lights and the lighting reduction.

struct ModelLightTest : ModelDrawTest
{
    tsLight light{};
    // A box at (0, 5, 0) showing only its front (plane y = 4), with baked vertex light and modes.
    void Lit(int32_t lighting, float baked, float radius = 1.8f)
    {
        Box({0.0f, 5.0f, 0.0f}, {TS_GEOMETRY_SOLID, lighting, 0}, radius);
        for (float& v : m.boxes.back().intensities)
            v = baked;
    }
    void AddLight(tsVector3 at, float intensity = 1.0f)
    {
        tsLight_Init(&light);
        light.intensity = intensity;
        tsCamera_AddLight(s.Camera(), &light, &at);
    }
    tsPolygon* Only()
    {
        EXPECT_EQ(1u, s.Queued().size());
        return s.Queued().empty() ? nullptr : s.Queued()[0];
    }
};

TEST_F(ModelLightTest, ADiffuseFaceSumsTheLightsNearItsPlane)
{
    // Intensity 1 over the default divisor 0.2: range 5. From (0, 1.5, 0) the front's plane is 2.5
    // away: 0.5 of the light, times the cosine towards the first corner (-1, 4, -1): 2.5 / sqrt(8.25).
    Lit(TS_LIGHTING_DIFFUSE, 0.0f);
    AddLight({0.0f, 1.5f, 0.0f});
    Draw();
    tsPolygon* p = Only();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(TS_LIGHTING_DIFFUSE, p->lightingMode);
    EXPECT_NEAR(0.5f * 2.5f / std::sqrt(8.25f), p->faceLight, 1e-5f);
    EXPECT_EQ(0u, tsCache_intensityPoolUsed);
}

TEST_F(ModelLightTest, LightsAreGatheredWithinRangePlusRadius)
{
    // The light is 5.2 from the thing and from the mesh (both at (0, 5, 0)) but only 4.2 from the
    // front's plane: with a radius of 0.1 it is not gathered and the face gets nothing.
    struct Case
    {
        float radius;
        bool lit;
    };
    for (const Case c : {Case{0.1f, false}, Case{1.8f, true}})
    {
        SCOPED_TRACE(c.radius);
        Lit(TS_LIGHTING_DIFFUSE, 0.0f, c.radius);
        tsCamera_ClearLights(s.Camera());
        AddLight({0.0f, -0.2f, 0.0f});
        s.Frame();
        Draw();
        tsPolygon* p = Only();
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.lit ? TS_LIGHTING_DIFFUSE : TS_LIGHTING_NONE, p->lightingMode);
        EXPECT_EQ(c.lit, p->faceLight > 0.0f);
        tsCache_Reset();
        m = modelKit::Model{};
    }
}

TEST_F(ModelLightTest, VertexLightsAreWorkedOutInTheMeshsOwnSpace)
{
    // The box turned by a yaw of 90 degrees and moved: its mesh space is not world space, and the
    // queued intensities must still be what the light gives each corner where it stands in the world.
    Lit(TS_LIGHTING_GOURAUD, 0.1f);
    const tsVector3 yaw{0.0f, 90.0f, 0.0f}, where{0.3f, 5.0f, 0.2f};
    tsMatrix_BuildFromAnglesAndPos34(&placement, &yaw, &where);
    const tsVector3 at{-1.0f, 2.0f, 1.5f};
    AddLight(at);
    Draw();
    tsPolygon* p = Only();
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(TS_LIGHTING_GOURAUD, p->lightingMode);
    EXPECT_EQ(4u, tsCache_intensityPoolUsed);

    // The corners of the face in view, in world space, with their world normals.
    const modelKit::Box& box = m.boxes.back();
    tsLight* lights[1] = {&light};
    for (int k = 0; k < p->vertexCount; ++k)
    {
        // Find the world corner that projects to this vertex.
        float want = -1.0f;
        for (int i = 0; i < 8; ++i)
        {
            tsVector3 w, n, screen;
            tsMatrix_TransformPoint34(&w, &box.vertices[static_cast<size_t>(i)], &placement);
            tsMatrix_TransformVector34(&n, &box.normals[static_cast<size_t>(i)], &placement);
            s.Camera()->project(&screen, &w);
            if (std::fabs(screen.x - p->vertices[k].x) > 1e-3f || std::fabs(screen.y - p->vertices[k].y) > 1e-3f)
                continue;
            const float base = 0.1f;
            tsLight_CalcVertexIntensities(lights, &at, 1, &n, &w, &base, &want, 1, s.Camera()->attenuation);
        }
        ASSERT_GE(want, 0.0f) << "vertex " << k;
        EXPECT_NEAR(std::min(want, 1.0f), p->intensities[k], 1e-5f) << "vertex " << k;
    }
}

TEST_F(ModelLightTest, TheLightingReductionTable)
{
    tsColormap other = *tsColormap_current;
    struct Case
    {
        const char* what;
        int32_t lighting;
        std::vector<float> corners; // baked light of the front's corners 0, 1, 5, 4
        bool otherColormap;
        int32_t want;
        float level; // the queued face light, for FULL, NONE and DIFFUSE
    };
    const Case cases[] = {
        {"uniform within 1/64", TS_LIGHTING_GOURAUD, {0.5f, 0.51f, 0.505f, 0.5f}, false, TS_LIGHTING_DIFFUSE, 0.5f},
        {"1/64 exactly", TS_LIGHTING_GOURAUD, {0.5f, 0.515625f, 0.5f, 0.5f}, false, TS_LIGHTING_DIFFUSE, 0.5f},
        {"beyond 1/64", TS_LIGHTING_GOURAUD, {0.5f, 0.52f, 0.5f, 0.5f}, false, TS_LIGHTING_GOURAUD, 0.0f},
        {"all full", TS_LIGHTING_GOURAUD, {1.0f, 1.0f, 1.0f, 1.0f}, false, TS_LIGHTING_FULL, 0.0f},
        {"all full, other colormap", TS_LIGHTING_GOURAUD, {1.0f, 1.0f, 1.0f, 1.0f}, true, TS_LIGHTING_DIFFUSE, 1.0f},
        {"all dark", TS_LIGHTING_GOURAUD, {0.0f, 0.0f, 0.0f, 0.0f}, false, TS_LIGHTING_NONE, 0.0f},
        {"nearly full", TS_LIGHTING_GOURAUD, {0.99f, 1.0f, 1.0f, 1.0f}, false, TS_LIGHTING_DIFFUSE, 0.99f},
        {"diffuse, no light", TS_LIGHTING_DIFFUSE, {0.5f, 0.5f, 0.5f, 0.5f}, false, TS_LIGHTING_NONE, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m = modelKit::Model{};
        Lit(c.lighting, 0.0f);
        const auto& face = modelKit::BOX_FACES[modelKit::FRONT];
        for (int k = 0; k < 4; ++k)
            m.boxes.back().intensities[static_cast<size_t>(face[static_cast<size_t>(k)])] = c.corners[static_cast<size_t>(k)];
        tsColormap_current = c.otherColormap ? &other : tsColormap_display;
        s.Frame();
        Draw();
        tsColormap_current = tsColormap_display;
        tsPolygon* p = Only();
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.want, p->lightingMode);
        if (c.want != TS_LIGHTING_GOURAUD)
        {
            EXPECT_FLOAT_EQ(c.level, p->faceLight);
        }
        EXPECT_EQ(c.want == TS_LIGHTING_GOURAUD ? 4u : 0u, tsCache_intensityPoolUsed);
        tsCache_Reset();
    }
}

TEST_F(ModelLightTest, AFullAmbientLightsEverythingWithTheDisplayColormap)
{
    Lit(TS_LIGHTING_GOURAUD, 0.3f);
    tsCamera_SetAmbientLight(s.Camera(), 1.0f);
    // Without the floor the ambient is not used.
    Draw();
    ASSERT_NE(nullptr, Only());
    EXPECT_EQ(TS_LIGHTING_DIFFUSE, Only()->lightingMode);
    EXPECT_EQ(0.0f, Only()->ambient);
    tsCache_Reset();

    tsRender_SetFlags(TS_RENDER_CULL_BACKFACES | TS_RENDER_AMBIENT_FLOOR);
    Draw();
    ASSERT_NE(nullptr, Only());
    EXPECT_EQ(TS_LIGHTING_FULL, Only()->lightingMode);
    EXPECT_EQ(1.0f, Only()->ambient);
    tsCache_Reset();

    // In a sector with another colormap the tint still applies: diffuse at level 1.0.
    tsColormap other = *tsColormap_current;
    tsColormap_current = &other;
    Draw();
    tsColormap_current = tsColormap_display;
    ASSERT_NE(nullptr, Only());
    EXPECT_EQ(TS_LIGHTING_DIFFUSE, Only()->lightingMode);
    EXPECT_EQ(1.0f, Only()->faceLight);
    tsCache_Reset();

    // Below full the ambient is carried as the polygon's floor.
    tsCamera_SetAmbientLight(s.Camera(), 0.25f);
    Draw();
    ASSERT_NE(nullptr, Only());
    EXPECT_EQ(TS_LIGHTING_DIFFUSE, Only()->lightingMode);
    EXPECT_FLOAT_EQ(0.3f, Only()->faceLight);
    EXPECT_EQ(0.25f, Only()->ambient);
}

// ---------------------------------------------------------------------------------------------------
// Pictures.

// The side of the box [lo, hi] that the ray from the origin through the screen point (sx, sy) enters
// first, or -1 when it misses.
int SideHit(float f, float sx, float sy, tsVector3 lo, tsVector3 hi)
{
    const float d[3] = {(sx - 32.0f) / f, 1.0f, -(sy - 24.0f) / f};
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    float enter = 0.0f, leave = 1e30f;
    int side = -1;
    // Entering through the low plane of an axis is the side facing -axis.
    const int lowSide[3] = {modelKit::LEFT, modelKit::FRONT, modelKit::BOTTOM};
    const int highSide[3] = {modelKit::RIGHT, modelKit::BACK, modelKit::TOP};
    for (int a = 0; a < 3; ++a)
    {
        if (d[a] == 0.0f)
        {
            if (0.0f < l[a] || 0.0f > h[a]) return -1;
            continue;
        }
        float t0 = l[a] / d[a], t1 = h[a] / d[a];
        int s0 = lowSide[a];
        if (t0 > t1)
        {
            std::swap(t0, t1);
            s0 = highSide[a];
        }
        if (t0 > enter)
        {
            enter = t0;
            side = s0;
        }
        leave = std::min(leave, t1);
    }
    return enter < leave ? side : -1;
}

// Compares the picture with the ray cast of the box [lo, hi]; counts the pixels the box covers and
// those checked.
void CheckPicture(const drawKit::Scene& s, float f, tsVector3 lo, tsVector3 hi, int* covered, int* checked)
{
    *covered = *checked = 0;
    for (int y = 0; y < drawKit::Scene::HEIGHT; ++y)
        for (int x = 0; x < drawKit::Scene::WIDTH; ++x)
        {
            // Only where every sample around the pixel's corner agrees: along the edges the fill
            // rules, not the box, decide.
            const int side = SideHit(f, static_cast<float>(x) - 0.1f, static_cast<float>(y) - 0.1f, lo, hi);
            bool sure = true;
            for (float dx : {-0.1f, 0.6f})
                for (float dy : {-0.1f, 0.6f})
                    sure = sure && SideHit(f, static_cast<float>(x) + dx, static_cast<float>(y) + dy, lo, hi) == side;
            if (!sure) continue;
            ++*checked;
            const int want = side < 0 ? drawKit::Scene::BACKGROUND : SIDE_COLOUR[side];
            *covered += side >= 0;
            ASSERT_EQ(want, s.scene.At(x, y)) << "at " << x << "," << y;
        }
}

const char* const RASTERISER_NAMES[3] = {"no depth buffer", "depth buffer", "span buffer"};

TEST_F(ModelDrawTest, EachRasteriserShowsTheNearestSideAndCoversTheBox)
{
    const tsVector3 at{1.5f, 4.0f, 1.2f};
    Box(at);
    const tsVector3 lo{at.x - 1, at.y - 1, at.z - 1}, hi{at.x + 1, at.y + 1, at.z + 1};
    const float f = s.Camera()->focalLength;
    for (int r = 0; r < 3; ++r)
        for (uint32_t flags : {TS_RENDER_CULL_BACKFACES, 0u})
        {
            // Without a depth buffer the back faces drawn after the front ones would show.
            if (r == 0 && flags == 0) continue;
            SCOPED_TRACE(std::string(RASTERISER_NAMES[r]) + (flags ? ", back faces culled" : ", back faces drawn"));
            tsRender_SetFlags(flags);
            Draw();
            s.Flush(r);
            int checked = 0, covered = 0;
            CheckPicture(s, f, lo, hi, &covered, &checked);
            EXPECT_GT(covered, 200);
            EXPECT_GT(checked, drawKit::Scene::WIDTH * drawKit::Scene::HEIGHT * 9 / 10);
            EXPECT_TRUE(s.scene.GuardIntact());
        }
}

TEST_F(ModelDrawTest, ABoxCloseInFrontStaysDrawnDownToTheEye)
{
    // A door walked up to: the box's front side, a little right of and above the eye, is cut by the
    // top of the view from a distance of 1.6 on and fills the whole view from 1.0 on; the player's
    // collision stops the eye about 0.3 from a door. The near plane is the engine's.
    s.Camera()->frustum->nearDist = 0.015625f;
    const tsVector3 centre{0.3f, 0.0f, 0.2f};
    Box(centre);
    const float f = s.Camera()->focalLength;
    const int pixels = drawKit::Scene::WIDTH * drawKit::Scene::HEIGHT;
    for (float distance : {4.0f, 2.0f, 1.2f, 0.8f, 0.6f, 0.5f, 0.3f, 0.1f})
    {
        placement.pos = {centre.x, distance + 1.0f, centre.z};
        const tsVector3 lo{centre.x - 1, distance, centre.z - 1}, hi{centre.x + 1, distance + 2.0f, centre.z + 1};
        for (int r = 0; r < 3; ++r)
        {
            SCOPED_TRACE(std::string(RASTERISER_NAMES[r]) + " at " + std::to_string(distance));
            tsRender_SetFlags(TS_RENDER_CULL_BACKFACES);
            s.Frame();
            Draw();
            s.Flush(r);
            int checked = 0, covered = 0;
            CheckPicture(s, f, lo, hi, &covered, &checked);
            EXPECT_GT(covered, distance < 1.0f ? pixels * 9 / 10 : 100);
            EXPECT_GT(checked, pixels * 9 / 10);
            EXPECT_TRUE(s.scene.GuardIntact());
        }
    }
}

TEST_F(ModelDrawTest, ALitTexturedFigureIsStableThroughEachRasteriser)
{
    // Two textured, gouraud-lit boxes on a turned child node, a light to one side and the ambient
    // floor on: our own earlier pictures guard against changes nobody meant.
    drawKit::Material textured("tex.mat", 1, 6, rasterKit::Noise);
    m.AddMesh(0, {0, 0, 0}, {1, 1, 1}, {textured.get()}, {}, 0.2f);
    m.AddMesh(0, {0, 0, 0.6f}, {0.4f, 0.4f, 0.6f}, {textured.get()}, {}, 0.2f);
    m.AddNode(0, -1);
    m.AddNode(1, 0, {0.2f, 0.0f, 1.0f}, {20.0f, 30.0f, 0.0f});
    tsThing_SetModel(&thing, m.Finish(3.0f));
    const tsVector3 angles{-15.0f, 35.0f, 0.0f}, at{0.3f, 5.0f, -0.4f};
    tsMatrix_BuildFromAnglesAndPos34(&placement, &angles, &at);
    tsLight light{};
    tsLight_Init(&light);
    light.intensity = 1.5f;
    const tsVector3 lightAt{-3.0f, 3.0f, 2.0f};
    tsCamera_AddLight(s.Camera(), &light, &lightAt);
    tsCamera_SetAmbientLight(s.Camera(), 0.15f);
    tsRender_SetFlags(TS_RENDER_CULL_BACKFACES | TS_RENDER_AMBIENT_FLOOR);
    const char* names[3] = {"model_figure_flat", "model_figure_depth", "model_figure_spanbuffer"};
    for (int r = 0; r < 3; ++r)
    {
        Draw();
        EXPECT_GE(s.Queued().size(), 5u);
        s.Flush(r);
        EXPECT_EQ("", s.scene.CompareGolden(names[r]));
        EXPECT_TRUE(s.scene.GuardIntact());
    }
}
} // namespace
