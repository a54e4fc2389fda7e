/*
 * Exercises the polygon cache from reservation to drawing, with recording functions installed in
 * place of real fillers and paths. A test reserves an entry, writes its vertices, submits it, and
 * then either flushes the queue or hands the entry straight to a draw function. What gets drawn
 * ends up in one file-wide list of calls, which the test compares with a table of expected names,
 * cels and levels. The cache, renderer and colormap keep global state, so the fixture sets it up
 * before each test and puts it back afterwards. The last test swaps in a filler that keeps whole
 * vertex lists, to compare how two neighbouring polygons are cut at the canvas border.
 */
#include "tsCache.h"

#include "support/testHost.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One call seen by a recording filler or path.
struct tCall
{
    std::string name;
    // Points at the cache's own entry, not a copy, so a later read sees whatever the entry holds
    // by then. Null for the path calls, which have no polygon.
    tsPolygon* polygon;
    tsMaterialCel* cel;
    float level; // NaN for the fillers without a level
};

// Shared by all the recording functions, because plain function pointers have no object in which
// to keep a list. It outlives a test, so the fixture clears it, and tests that loop over cases
// clear it again for each case.
std::vector<tCall> calls;

// The name is a template argument, so each name yields a separate function with its own address.
// That lets a table slot identify itself in the list although the filler signature carries no
// name.
template <const char* Name> void Record(tsPolygon* p, tsMaterialCel* cel)
{
    calls.push_back({Name, p, cel, std::nanf("")});
}

// Same scheme for the slots whose signature takes a light level, which is kept so that the light
// tests can check the number passed.
template <const char* Name> void RecordLevel(tsPolygon* p, tsMaterialCel* cel, float level)
{
    calls.push_back({Name, p, cel, level});
}

// A string literal cannot be a template argument, but an array at namespace scope can. Each use
// declares an array with the same spelling as its text, so Record<Wire> records "Wire".
#define TSCACHE_TEST_NAME(id) constexpr char id[] = #id;
TSCACHE_TEST_NAME(Point)
TSCACHE_TEST_NAME(Wire)
TSCACHE_TEST_NAME(SolidFull)
TSCACHE_TEST_NAME(SolidFullTranslucent)
TSCACHE_TEST_NAME(SolidFlat)
TSCACHE_TEST_NAME(SolidFlatTranslucent)
TSCACHE_TEST_NAME(SolidGouraud)
TSCACHE_TEST_NAME(SolidGouraudTranslucent)
#define TSCACHE_TEST_TEXTURED(group)                                                                         \
    TSCACHE_TEST_NAME(group)                                                                                 \
    TSCACHE_TEST_NAME(group##Translucent)                                                                    \
    TSCACHE_TEST_NAME(group##Keyed)                                                                          \
    TSCACHE_TEST_NAME(group##TranslucentKeyed)
TSCACHE_TEST_TEXTURED(AffineFull)
TSCACHE_TEST_TEXTURED(AffineFlat)
TSCACHE_TEST_TEXTURED(AffineGouraud)
TSCACHE_TEST_TEXTURED(PerspFull)
TSCACHE_TEST_TEXTURED(PerspFlat)
TSCACHE_TEST_TEXTURED(PerspGouraud)

#define TSCACHE_TEST_VARIANTS(group, Fn)                                                                     \
    {                                                                                                        \
        Fn<group>, Fn<group##Translucent>, Fn<group##Keyed>, Fn<group##TranslucentKeyed>                     \
    }

// The same recording table serves both rasterisers; the tests tell them apart by which is installed.
const tsRasterFillers recordingFillers{
    // The initialisers are positional and must follow the member order of tsRasterFillers. Inside
    // a group the order is opaque then translucent, and for textured groups plain, translucent,
    // keyed, translucent keyed, with affine before perspective. A swapped pair of the same
    // signature would still compile and make the dispatch tests expect the wrong slot.
    Record<Point>,
    Record<Wire>,
    {Record<SolidFull>, Record<SolidFullTranslucent>},
    {RecordLevel<SolidFlat>, RecordLevel<SolidFlatTranslucent>},
    {Record<SolidGouraud>, Record<SolidGouraudTranslucent>},
    {TSCACHE_TEST_VARIANTS(AffineFull, Record), TSCACHE_TEST_VARIANTS(PerspFull, Record)},
    {TSCACHE_TEST_VARIANTS(AffineFlat, RecordLevel), TSCACHE_TEST_VARIANTS(PerspFlat, RecordLevel)},
    {TSCACHE_TEST_VARIANTS(AffineGouraud, Record), TSCACHE_TEST_VARIANTS(PerspGouraud, Record)},
};

// Prefix that keeps the depth-buffered point apart from the ordinary one: "Z:Point" against
// "Point".
constexpr char Z[] = "Z:";
template <const char* Name> void RecordZ(tsPolygon* p, tsMaterialCel* cel)
{
    calls.push_back({std::string(Z) + Name, p, cel, std::nanf("")});
}
tsRasterFillers MakeZ()
{
    // Value-initialised, so the slots not set below stay null.
    tsRasterFillers t{};
    t.point = RecordZ<Point>;
    return t;
}
const tsRasterFillers recordingFillersZ = MakeZ();

// Recorded with no polygon or cel, since a path takes over the whole queue at once instead of one
// polygon at a time.
int Hardware()
{
    calls.push_back({"hardware", nullptr, nullptr, 0.0f});
    return 1;
}
void SpanReset()
{
    calls.push_back({"spanReset", nullptr, nullptr, 0.0f});
}
void SpanFlush()
{
    calls.push_back({"spanFlush", nullptr, nullptr, 0.0f});
}
const tsCachePaths recordingPaths{Hardware, SpanReset, SpanFlush};

// Matches the signature of a polygon's own draw routine. Unlike the plain recorder it always has a
// level, which is 0 where the dispatch works none out.
void Custom(tsPolygon* p, tsMaterialCel* cel, float level)
{
    calls.push_back({"custom", p, cel, level});
}

// Brings the renderer and cache to one known state and owns the small texture, cels and material
// that queued polygons point to. Those objects point at each other inside the fixture, so they
// stay valid just as long as the fixture does.
struct CacheTest : ::testing::Test
{
    CacheTest()
    {
        // The host member is built before this body runs, so its table is ready to be handed over
        // here.
        tsRender_Startup(&host.table);
        tsRender_Open(0);
        // With no depth buffer, no span buffer and no sorting, a flush goes straight to the
        // ordinary fillers in submission order. Tests switch on what they need from this base.
        tsRender_SetDepthMode(TS_DEPTH_NONE);
        tsRender_SetSpanBufferMode(0);
        tsRender_SetSortMode(0);
        tsRender_SetMaxGeometryMode(TS_DEFAULT_MAX_GEOMETRY);
        tsRender_SetMaxLightingMode(TS_DEFAULT_MAX_LIGHTING);
        tsRender_SetMaxTextureMode(TS_DEFAULT_MAX_TEXTURE);
        tsCache_Reset();
        // The setters return the table that was installed before, which the destructor needs to
        // put back.
        previousFillers = tsCache_SetFillers(&recordingFillers);
        previousFillersZ = tsCache_SetFillersZ(&recordingFillersZ);
        previousPaths = tsCache_SetPaths(&recordingPaths);
        calls.clear();

        // One 8-bit texel: the smallest texture the drawing paths accept.
        texture.mipCount = 1;
        // The chain is material, cel, texture, mip, buffer, texel. Each link is a pointer to a
        // fixture member.
        texelBuffer.pixels = &texel;
        texelBuffer.format.width = texelBuffer.format.height = 1;
        texelBuffer.format.bytesPerRow = 1;
        texelBuffer.format.colorFormat.bitsPerPixel = 8;
        texture.mips[0] = &texelBuffer;
        texturedCel.flags = TSMATERIALCEL_TEXTURED;
        texturedCel.texture = &texture;
        flatCel.colour = 17;
        material.celCount = 1;
        material.cels[0] = &texturedCel;
    }
    ~CacheTest() override
    {
        // Empties the queue before the tables change and the fixture's material goes away, so no
        // queued entry is left pointing at it.
        tsCache_Reset();
        tsCache_SetFillers(previousFillers);
        tsCache_SetFillersZ(previousFillersZ);
        tsCache_SetPaths(previousPaths);
        // One test makes a colormap on its own stack current; without this the global would keep
        // pointing at it after the test.
        tsColormap_SetCurrent(nullptr);
        tsRender_Close();
        tsRender_Shutdown();
    }

    // Reserves an entry and writes a triangle whose x and y span the given ranges.
    tsPolygon* Triangle(float x0, float x1, float y0, float y1, float z = 5.0f)
    {
        // This reserves but does not queue: the entry counts only once it is submitted. Null comes
        // back when the pools lack room.
        tsPolygon* p = tsCache_AllocPolygon();
        if (!p) return nullptr;
        // The three depths differ by one, so with the default z of 5 the nearest is 5 and the
        // farthest 7, which the bounds test relies on.
        p->vertices[0] = {x0, y0, z};
        p->vertices[1] = {x1, y0, z + 1.0f};
        p->vertices[2] = {x0, y1, z + 2.0f};
        // The pools' slots keep what an earlier polygon left there.
        for (int i = 0; i < 3; ++i)
            p->texVertices[i] = {};
        return p;
    }

    // A queued solid polygon ready for the dispatch.
    tsPolygon* Queued(int32_t geometry = TS_GEOMETRY_SOLID, int32_t lighting = TS_LIGHTING_FULL,
                      int32_t textureMode = TS_TEXTURE_AFFINE)
    {
        // The result is used without a null check, so the caller must leave room in the pools.
        tsPolygon* p = Triangle(0.0f, 10.0f, 0.0f, 10.0f);
        p->geometryMode = geometry;
        p->lightingMode = lighting;
        p->textureMode = textureMode;
        p->material = &material;
        // Claiming intensity slots as well lets a test write intensities after submission without
        // sharing them with the next polygon. EXPECT is used because ASSERT returns without a
        // value and cannot stand in a function that returns a pointer.
        EXPECT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES | TSCACHE_POOL_INTENSITIES));
        return p;
    }

    TestHost host;
    const tsRasterFillers* previousFillers = nullptr;
    const tsRasterFillers* previousFillersZ = nullptr;
    const tsCachePaths* previousPaths = nullptr;
    uint8_t texel = 1;
    tVBuffer texelBuffer{};
    tsTexture texture{};
    tsMaterialCel texturedCel{};
    tsMaterialCel flatCel{};
    tsMaterial material{};
};

// Fills many fields of the first entry, resets, and reserves again: since the reset hands out the
// same memory, a field that is not cleared on reservation would show its old value.
TEST_F(CacheTest, AllocatedPolygonStartsClearedWithItsPoolSlots)
{
    tsPolygon* p = Triangle(0.0f, 10.0f, 0.0f, 10.0f);
    p->material = &material;
    p->celIndex = 3;
    p->faceFlags = TSPOLYGON_TRANSLUCENT;
    p->customDraw = Custom;
    p->extraLight = 0.5f;
    ASSERT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES));
    // A pool advances by the vertex count only if its bit was passed, so the intensity pool stays
    // at 0 here.
    EXPECT_EQ(3u, tsCache_vertexPoolUsed);
    EXPECT_EQ(3u, tsCache_texVertexPoolUsed);
    EXPECT_EQ(0u, tsCache_intensityPoolUsed);

    tsCache_Reset();
    // The same entry again: nothing of the earlier polygon may leak into it.
    tsPolygon* q = tsCache_AllocPolygon();
    // Without the same address the checks below would look at memory the first polygon never
    // touched and prove nothing.
    ASSERT_EQ(p, q);
    EXPECT_EQ(nullptr, q->material);
    EXPECT_EQ(0, q->celIndex);
    EXPECT_EQ(0u, q->faceFlags);
    EXPECT_EQ(nullptr, q->customDraw);
    EXPECT_EQ(0.0f, q->extraLight);
    EXPECT_EQ(&tsCache_vertexPool[0], q->vertices);
    EXPECT_EQ(&tsCache_texVertexPool[0], q->texVertices);
    EXPECT_EQ(&tsCache_intensityPool[0], q->intensities);

    // A second entry starts past the pool entries the first one took.
    q->vertices[0] = {0, 0, 1};
    q->vertices[1] = {4, 0, 1};
    q->vertices[2] = {0, 4, 1};
    ASSERT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));
    tsPolygon* r = tsCache_AllocPolygon();
    // The second submission claimed vertices alone: the vertex pool moved on to slot 3, while
    // texture vertices still start at slot 0.
    EXPECT_EQ(&tsCache_vertexPool[3], r->vertices);
    EXPECT_EQ(&tsCache_texVertexPool[0], r->texVertices);
}

// Bounds are the extremes rounded up, and a polygon whose two bounds meet covers no pixel centre
// column or row. For x from 10.2 to 10.9 both round up to 11, so it is refused; from 10 to 11
// gives 10 and 11 and is accepted. Negative values round up too: -4.5 becomes -4 and -7.2 becomes
// -7.
TEST_F(CacheTest, SubmissionBoundsAndRefusals)
{
    struct Case
    {
        const char* what;
        float x0, x1, y0, y1;
        int accepted;
        int32_t left, right, top, bottom;
    };
    const Case cases[] = {
        {"x within one column", 10.2f, 10.9f, 0.0f, 5.0f, 0, 0, 0, 0, 0},
        {"x over one whole column", 10.0f, 11.0f, 0.0f, 5.0f, 1, 10, 11, 0, 5},
        {"y within one row", 0.0f, 5.0f, 3.1f, 3.9f, 0, 0, 0, 0, 0},
        {"negative coordinates", -4.5f, -1.5f, -7.2f, -2.0f, 1, -4, -1, -7, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tsCache_Reset();
        tsPolygon* p = Triangle(c.x0, c.x1, c.y0, c.y1);
        ASSERT_EQ(c.accepted, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));
        EXPECT_EQ(static_cast<uint32_t>(c.accepted), tsCache_polygonCount);
        // A refusal must leave the pool untouched, or each rejected polygon would eat space until
        // the next reset.
        EXPECT_EQ(c.accepted ? 3u : 0u, tsCache_vertexPoolUsed);
        if (!c.accepted) continue;
        EXPECT_EQ(c.left, p->left);
        EXPECT_EQ(c.right, p->right);
        EXPECT_EQ(c.top, p->top);
        EXPECT_EQ(c.bottom, p->bottom);
        EXPECT_EQ(5.0f, p->nearZ);
        EXPECT_EQ(7.0f, p->farZ);
    }
}

// Each row has one reason to be refused, in the count or in vertex 1. The refusal must come before
// anything is counted or claimed. 3.0e9 is finite but larger than a 32-bit signed integer can
// hold, so it could not be converted to a bound.
TEST_F(CacheTest, SubmissionRefusesVertexCountsAndBadVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        int32_t count;
        tsVector3 bad; // written over vertex 1
    };
    const Case cases[] = {
        {"two vertices", 2, {10, 0, 5}},    {"33 vertices", 33, {10, 0, 5}},
        {"negative count", -1, {10, 0, 5}}, {"NaN x", 3, {nan, 0, 5}},
        {"NaN y", 3, {10, nan, 5}},         {"NaN depth", 3, {10, 0, nan}},
        {"infinite x", 3, {inf, 0, 5}},     {"x far beyond any canvas", 3, {3.0e9f, 0, 5}},
        {"zero depth", 3, {10, 0, 0}},      {"negative depth", 3, {10, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tsCache_Reset();
        tsPolygon* p = tsCache_AllocPolygon();
        // All 32 slots get usable values, so leftovers from an earlier polygon cannot be what
        // causes a refusal.
        for (int i = 0; i < TSCACHE_MAX_VERTICES; ++i)
            p->vertices[i] = {static_cast<float>(i % 7), static_cast<float>(i), 5.0f};
        p->vertices[1] = c.bad;
        EXPECT_EQ(0, tsCache_SubmitPolygon(0, c.count, TSCACHE_POOL_VERTICES));
        EXPECT_EQ(0u, tsCache_polygonCount);
        EXPECT_EQ(0u, tsCache_vertexPoolUsed);
    }

    // NaN texture coordinates would reach the fillers' fixed-point conversions.
    tsCache_Reset();
    tsPolygon* p = Triangle(0, 10, 0, 10);
    p->texVertices[2] = {nan, 1.0f};
    // The same reservation is submitted twice: a refusal leaves the entry reserved. The second
    // call does not name the texture pool, so the NaN still sitting there is not checked.
    EXPECT_EQ(0, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES));
    EXPECT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));

    // 32 vertices are the most a polygon may have.
    tsCache_Reset();
    p = tsCache_AllocPolygon();
    for (int i = 0; i < TSCACHE_MAX_VERTICES; ++i)
    {
        // Spreads the vertices evenly round a circle of radius 40 about (50, 50), so the outline
        // is convex and runs from 10 to 90 both ways.
        const float a = static_cast<float>(i) * 6.2831853f / TSCACHE_MAX_VERTICES;
        p->vertices[i] = {50.0f + 40.0f * std::cos(a), 50.0f + 40.0f * std::sin(a), 5.0f};
    }
    EXPECT_EQ(1, tsCache_SubmitPolygon(0, TSCACHE_MAX_VERTICES, TSCACHE_POOL_VERTICES));
}

TEST_F(CacheTest, SubmissionStoresTopBottomKeyAndColormap)
{
    tsColormap colormap{};
    tsColormap_SetCurrent(&colormap);
    // Sort key and colormap are not arguments of the submission; it copies them from the current
    // global settings, so they must be set before it.
    tsRender_SetSortKey(0x12345678);
    tsPolygon* p = tsCache_AllocPolygon();
    // Two vertices share the smallest y and two the largest: the lower index wins each time.
    p->vertices[0] = {5, 8, 3};
    p->vertices[1] = {0, 2, 4};
    p->vertices[2] = {9, 2, 2};
    p->vertices[3] = {9, 8, 6};
    ASSERT_EQ(1, tsCache_SubmitPolygon(0x1, 4, TSCACHE_POOL_VERTICES));
    // The y values are 8, 2, 2, 8. The smallest first occurs at index 1 and the largest at index
    // 0.
    EXPECT_EQ(1, p->topVertex);
    EXPECT_EQ(0, p->bottomVertex);
    EXPECT_EQ(2.0f, p->nearZ);
    EXPECT_EQ(6.0f, p->farZ);
    EXPECT_EQ(0x12345678u, p->sortKey);
    EXPECT_EQ(&colormap, p->colormap);
    EXPECT_EQ(0x1u, p->flags);
    EXPECT_EQ(4, p->vertexCount);
}

// A reservation needs room for a full 32-vertex polygon, since the real count is known only at
// submission. With 28 or 31 slots left it is refused, with exactly 32 it succeeds. One polygon is
// queued first so that an unwanted flush would show up as a recorded call and a count of 0.
TEST_F(CacheTest, PoolsNearlyFullRefuseWithoutFlushing)
{
    ASSERT_NE(nullptr, Queued());
    // Sets the global counter directly, which is quicker than filling the pool and leaves the
    // polygon count at 1.
    tsCache_vertexPoolUsed = TSCACHE_POOL_SIZE - 28;
    EXPECT_EQ(nullptr, tsCache_AllocPolygon());
    EXPECT_EQ(1u, tsCache_polygonCount);
    EXPECT_TRUE(calls.empty());
    tsCache_vertexPoolUsed = TSCACHE_POOL_SIZE - 32;
    EXPECT_NE(nullptr, tsCache_AllocPolygon());
    tsCache_vertexPoolUsed = 0;
    // Vertices have room again here, so the refusal comes from the intensity pool alone: each pool
    // is checked.
    tsCache_intensityPoolUsed = TSCACHE_POOL_SIZE - 31;
    EXPECT_EQ(nullptr, tsCache_AllocPolygon());
}

// A full entry table, unlike a full pool, is emptied by the next reservation. That one draws the
// 1024 waiting polygons and hands out entry 0, so a pointer to an earlier entry no longer means
// the same polygon afterwards.
TEST_F(CacheTest, The1025thPolygonFlushesTheFirst1024)
{
    tsRender_ResetCounters();
    for (int i = 0; i < TSCACHE_MAX_POLYGONS; ++i)
        ASSERT_NE(nullptr, Queued());
    EXPECT_TRUE(calls.empty());
    // A submission without a reserved entry past the end is refused.
    EXPECT_EQ(0, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));

    tsPolygon* p = tsCache_AllocPolygon();
    EXPECT_EQ(&tsCache_polygons[0], p);
    EXPECT_EQ(static_cast<size_t>(TSCACHE_MAX_POLYGONS), calls.size());
    EXPECT_EQ(0u, tsCache_polygonCount);
    EXPECT_EQ(0u, tsCache_vertexPoolUsed);
    EXPECT_EQ(static_cast<uint32_t>(TSCACHE_MAX_POLYGONS), tsRender_GetPolygonsDrawn());
}

// Submitted with near depths 5, 9 and 7, the polygons must be drawn as 9, 7, 5, so that nearer
// ones paint over farther ones.
TEST_F(CacheTest, FlushSortsFarToNearInSortMode2)
{
    tsRender_SetSortMode(TS_SORT_FAR_TO_NEAR);
    for (float z : {5.0f, 9.0f, 7.0f})
    {
        tsPolygon* p = Triangle(0, 10, 0, 10, z);
        p->geometryMode = TS_GEOMETRY_SOLID;
        p->material = &material;
        material.cels[0] = &flatCel;
        ASSERT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));
    }
    tsCache_Flush();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(9.0f, calls[0].polygon->nearZ);
    EXPECT_EQ(7.0f, calls[1].polygon->nearZ);
    EXPECT_EQ(5.0f, calls[2].polygon->nearZ);

    tsPolygon a{}, b{};
    a.nearZ = 3.0f;
    b.nearZ = 4.0f;
    // A positive result puts the first argument later, as in qsort: a at depth 3 is nearer than b
    // at 4 and so comes after it.
    EXPECT_GT(tsCache_CompareDepth(&a, &b), 0);
    EXPECT_LT(tsCache_CompareDepth(&b, &a), 0);
    EXPECT_EQ(0, tsCache_CompareDepth(&a, &a));
}

// Shows the order of the choices: a hardware display wins over the span buffer, and the span
// buffer over the depth mode. With neither, the depth mode picks the ordinary table, the
// depth-buffered table or no drawing at all. Span buffer mode 2 draws nothing even with depth off.
TEST_F(CacheTest, FlushChoosesPathBySettings)
{
    struct Case
    {
        int displayKind;
        int32_t spanBufferMode;
        int32_t depthMode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, 1, TS_DEPTH_TEST, {"hardware"}},
        {0, 1, TS_DEPTH_WRITE, {"spanReset", "spanFlush"}},
        {0, 1, TS_DEPTH_NONE, {"spanReset", "spanFlush"}},
        {0, 0, TS_DEPTH_NONE, {"SolidFull", "custom"}},
        {0, 0, TS_DEPTH_TEST, {"Z:Point", "custom"}},
        {0, 0, TS_DEPTH_WRITE, {}},
        {0, 2, TS_DEPTH_NONE, {}},
    };
    material.cels[0] = &flatCel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.displayKind << " span " << c.spanBufferMode << " depth " << c.depthMode);
        // The display kind is an argument of opening, so each case has to reopen the renderer, and
        // the modes are set after that. The drawn count also starts again, which is why each case
        // expects 2.
        tsRender_Close();
        tsRender_Open(c.displayKind);
        tsRender_SetSpanBufferMode(c.spanBufferMode);
        tsRender_SetDepthMode(c.depthMode);
        calls.clear();
        // The depth-buffered table records only points, so a point polygon shows which one ran.
        Queued(c.depthMode == TS_DEPTH_TEST ? TS_GEOMETRY_VERTEX : TS_GEOMETRY_SOLID);
        tsPolygon* own = Queued();
        // The flag, not the pointer alone, sends a polygon to its own routine during a flush. It
        // is set after submission, which works because the flush reads the entry then.
        own->flags = TSPOLYGON_CUSTOM;
        own->customDraw = Custom;
        tsCache_Flush();
        std::vector<std::string> seen;
        for (const tCall& call : calls)
            seen.push_back(call.name);
        EXPECT_EQ(c.expected, seen);
        // Counted as drawn and emptied whatever the path did.
        EXPECT_EQ(2u, tsRender_GetPolygonsDrawn());
        EXPECT_EQ(0u, tsCache_polygonCount);
        EXPECT_EQ(0u, tsCache_vertexPoolUsed);
        EXPECT_EQ(0u, tsCache_intensityPoolUsed);
    }

    // An empty queue touches no path and counts nothing.
    calls.clear();
    tsCache_Flush();
    EXPECT_TRUE(calls.empty());
    // The count is still the 2 of the last case, so the empty flush added nothing.
    EXPECT_EQ(2u, tsRender_GetPolygonsDrawn());
}

TEST_F(CacheTest, FlushWithoutInstalledPathsOrFillersDrawsNothingSafely)
{
    // A null table is accepted and replaced by an empty one whose slots are null, so the dispatch
    // has to skip null slots. The first flush takes the filler route, the second the span route
    // with no path functions.
    tsCache_SetFillers(nullptr);
    tsCache_SetPaths(nullptr);
    Queued();
    tsCache_Flush();
    tsRender_SetSpanBufferMode(1);
    Queued();
    tsCache_Flush();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(0u, tsCache_polygonCount);
}

// The dispatch: modes, variants and cels against the fillers chosen.
TEST_F(CacheTest, DispatchChoosesTheFiller)
{
    enum CelKind
    {
        Textured,
        Keyed,
        Flat,
        NoMaterial,
        NoCels,
        TextureMissing,
    };
    struct Case
    {
        int32_t geometry, lighting, texture;
        bool translucent;
        CelKind cel;
        const char* expected; // "" for nothing drawn
    };
    const Case cases[] = {
        {1, 0, 0, true, Textured, "Point"},
        {1, 4, 9, false, Flat, "Point"},
        {2, 3, 0, true, Keyed, "Wire"},
        {2, 4, 0, false, Flat, "Wire"},
        {1, 5, 0, false, Flat, ""},
        {3, 0, 0, false, Textured, "SolidFull"},
        {3, 0, 0, true, Flat, "SolidFullTranslucent"},
        {3, 1, 7, false, Keyed, "SolidFlat"},
        {3, 2, 0, true, Flat, "SolidFlatTranslucent"},
        {3, 3, 0, false, Flat, "SolidGouraud"},
        {3, 3, 0, true, Flat, "SolidGouraudTranslucent"},
        {3, 4, 0, false, Flat, ""},
        {4, 0, 0, false, Textured, "AffineFull"},
        {4, 1, 0, true, Textured, "AffineFlatTranslucent"},
        {4, 2, 0, false, Keyed, "AffineFlatKeyed"},
        {4, 3, 0, true, Keyed, "AffineGouraudTranslucentKeyed"},
        {4, 0, 1, true, Keyed, "PerspFullTranslucentKeyed"},
        {4, 1, 1, false, Textured, "PerspFlat"},
        {4, 2, 1, false, Keyed, "PerspFlatKeyed"},
        {4, 3, 1, true, Textured, "PerspGouraudTranslucent"},
        {4, 3, 2, false, Textured, ""},
        {4, 0, -1, false, Textured, ""},
        {4, 4, 0, false, Textured, ""},
        {4, -1, 0, false, Textured, ""},
        {5, 0, 0, false, Textured, ""},
        {-1, 0, 0, false, Textured, ""},
        // A textured polygon whose cel is a flat colour is drawn solid, texture mode and all.
        {4, 2, 0, true, Flat, "SolidFlatTranslucent"},
        {4, 0, 2, false, Flat, "SolidFull"},
        // Nothing that cannot be painted reaches a filler.
        {4, 0, 0, false, NoMaterial, ""},
        {1, 0, 0, false, NoMaterial, ""},
        {4, 1, 1, false, NoCels, ""},
        {4, 3, 1, false, TextureMissing, "SolidGouraud"},
    };
    tsMaterial empty{};
    tsMaterialCel missing{};
    missing.flags = TSMATERIALCEL_TEXTURED;
    // The copy shares the fixture's texel buffer and differs by its flag: keying is a property of
    // the texture, not of the cel or polygon.
    tsTexture keyedTexture = texture;
    keyedTexture.flags = TSTEXTURE_COLOR_KEY;
    tsMaterialCel keyedCel = texturedCel;
    keyedCel.texture = &keyedTexture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "geometry " << c.geometry << " lighting " << c.lighting << " texture " << c.texture
                     << " translucent " << c.translucent << " cel " << c.cel);
        tsCache_Reset();
        calls.clear();
        tsPolygon* p = Queued(c.geometry, c.lighting, c.texture);
        p->faceFlags = c.translucent ? TSPOLYGON_TRANSLUCENT : 0;
        // Stays null for the two cases in which no cel can be chosen.
        tsMaterialCel* cel = nullptr;
        switch (c.cel)
        {
        case Textured:
            cel = &texturedCel;
            break;
        case Keyed:
            cel = &keyedCel;
            break;
        case Flat:
            cel = &flatCel;
            break;
        case TextureMissing:
            cel = &missing;
            break;
        case NoMaterial:
            p->material = nullptr;
            break;
        case NoCels:
            p->material = &empty;
            break;
        }
        material.cels[0] = cel;
        // The result is 1 even when no filler runs; 0 is kept for an effective geometry mode of 0,
        // which the cap test covers.
        EXPECT_EQ(1, tsCache_DrawPolygon(p));
        if (*c.expected)
        {
            ASSERT_EQ(1u, calls.size());
            EXPECT_EQ(c.expected, calls[0].name);
            EXPECT_EQ(p, calls[0].polygon);
            EXPECT_EQ(cel, calls[0].cel);
        }
        else
        {
            EXPECT_TRUE(calls.empty());
        }
    }
}

// Each mode in effect is the smaller of the polygon's own and its cap. A Gouraud perspective
// request with lighting capped at 1 becomes PerspFlat, and one with geometry capped at 3 drops its
// texture and becomes SolidGouraud. Caps above the request change nothing.
TEST_F(CacheTest, DispatchClampsModesToTheCaps)
{
    material.cels[0] = &texturedCel;
    struct Case
    {
        int32_t maxGeometry, maxLighting, maxTexture;
        const char* expected;
    };
    const Case cases[] = {
        {5, 5, 3, "PerspGouraud"},  {3, 5, 3, "SolidGouraud"}, {4, 1, 3, "PerspFlat"},
        {4, 5, 0, "AffineGouraud"}, {1, 5, 3, "Point"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        tsRender_SetMaxGeometryMode(c.maxGeometry);
        tsRender_SetMaxLightingMode(c.maxLighting);
        tsRender_SetMaxTextureMode(c.maxTexture);
        tsCache_Reset();
        calls.clear();
        tsPolygon* p = Queued(TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, TS_TEXTURE_PERSPECTIVE);
        EXPECT_EQ(1, tsCache_DrawPolygon(p));
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(c.expected, calls[0].name);
    }
    // Geometry 0 in effect: nothing, and the result says so.
    tsRender_SetMaxGeometryMode(0);
    calls.clear();
    EXPECT_EQ(0, tsCache_DrawPolygon(Queued(TS_GEOMETRY_TEXTURE)));
    EXPECT_EQ(0, tsCache_DrawPolygonZ(Queued(TS_GEOMETRY_TEXTURE)));
    EXPECT_EQ(0, tsCache_DrawCustom(Queued(TS_GEOMETRY_TEXTURE)));
    EXPECT_TRUE(calls.empty());
}

// A cel index of -1 means the material's current cel; other values are taken as they are. Either
// way the result is clamped to the cels present: current cel 7 of 4 gives 3, index 9 gives 3, and
// -5 gives 0 instead of being treated like -1.
TEST_F(CacheTest, DispatchChoosesTheCel)
{
    tsMaterialCel cels[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        cels[i].colour = i;
        material.cels[i] = &cels[i];
    }
    material.celCount = 4;
    struct Case
    {
        int32_t celIndex, currentCel, expected;
    };
    const Case cases[] = {{-1, 7, 3}, {-1, 1, 1}, {2, 0, 2}, {9, 0, 3}, {-5, 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cel " << c.celIndex << " current " << c.currentCel);
        material.currentCel = c.currentCel;
        tsCache_Reset();
        calls.clear();
        tsPolygon* p = Queued();
        p->celIndex = c.celIndex;
        tsCache_DrawPolygon(p);
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(&cels[c.expected], calls[0].cel);
    }
}

// Light is summed, raised to the ambient value if the floor flag is set, clamped to 0..1 and
// multiplied by 63. Diffuse 0.25 + 0.25 gives 0.5, so 31.5; with a floor of 0.75 it gives 47.25,
// which shows that ambient is a minimum and not added. NaN ends up as 0, not as a NaN level.
TEST_F(CacheTest, DispatchWorksOutLightLevels)
{
    material.cels[0] = &flatCel;
    struct Case
    {
        int32_t lighting;
        uint32_t renderFlags;
        float ambient, extraLight, faceLight;
        float expected;
    };
    const Case cases[] = {
        {TS_LIGHTING_NONE, TS_RENDER_AMBIENT_FLOOR, 0.2f, 1.4f, 0.0f, 63.0f},
        {TS_LIGHTING_NONE, TS_RENDER_AMBIENT_FLOOR, 0.25f, -0.3f, 0.0f, 15.75f},
        {TS_LIGHTING_NONE, 0, 0.25f, -0.3f, 0.0f, 0.0f},
        {TS_LIGHTING_DIFFUSE, 0, 0.0f, 0.25f, 0.25f, 31.5f},
        {TS_LIGHTING_DIFFUSE, TS_RENDER_AMBIENT_FLOOR, 0.75f, 0.25f, 0.25f, 47.25f},
        // An ambient floor outside 0..1 cannot push a level past the light table.
        {TS_LIGHTING_NONE, TS_RENDER_AMBIENT_FLOOR, 3.0f, 0.5f, 0.0f, 63.0f},
        {TS_LIGHTING_NONE, TS_RENDER_AMBIENT_FLOOR, std::nanf(""), std::nanf(""), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "lighting " << c.lighting << " extra " << c.extraLight);
        tsRender_SetFlags(c.renderFlags);
        tsCache_Reset();
        calls.clear();
        tsPolygon* p = Queued(TS_GEOMETRY_SOLID, c.lighting);
        p->ambient = c.ambient;
        p->extraLight = c.extraLight;
        p->faceLight = c.faceLight;
        tsCache_DrawPolygon(p);
        ASSERT_EQ(1u, calls.size());
        EXPECT_FLOAT_EQ(c.expected, calls[0].level);
        // The dispatch writes the level back into the polygon, so the field holds light before
        // drawing and a table level afterwards.
        EXPECT_FLOAT_EQ(c.expected, p->faceLight);
    }
}

// With Gouraud lighting each vertex intensity is converted in place, extra light included: 0.2 +
// 0.1 gives 0.3 * 63 = 18.9, 0.95 + 0.1 passes 1 and stops at 63, and -4 stops at 0.
TEST_F(CacheTest, GouraudDispatchRewritesIntensitiesAsLevels)
{
    material.cels[0] = &flatCel;
    tsRender_SetFlags(0);
    tsPolygon* p = Queued(TS_GEOMETRY_SOLID, TS_LIGHTING_GOURAUD);
    p->extraLight = 0.1f;
    // The values are written after submission, into the slots that Queued claimed for this
    // polygon.
    p->intensities[0] = 0.2f;
    p->intensities[1] = 0.95f;
    p->intensities[2] = -4.0f;
    tsCache_DrawPolygonZ(p);
    EXPECT_FLOAT_EQ(18.9f, p->intensities[0]);
    EXPECT_FLOAT_EQ(63.0f, p->intensities[1]);
    EXPECT_FLOAT_EQ(0.0f, p->intensities[2]);

    // Points and wireframe get no levels.
    tsPolygon* q = Queued(TS_GEOMETRY_WIREFRAME, TS_LIGHTING_GOURAUD);
    q->intensities[0] = 0.5f;
    tsCache_DrawPolygon(q);
    EXPECT_EQ(0.5f, q->intensities[0]);
}

// The custom route applies the same mode checks as the filler route but passes the level to the
// routine. With extra and face light both 0.5, lighting 1 uses the extra light alone and gives
// 31.5, while lighting 2 adds both and gives 63. Points, wires and Gouraud surfaces get 0.
TEST_F(CacheTest, CustomDrawMakesTheSameChoices)
{
    struct Case
    {
        int32_t geometry, lighting, texture;
        bool called;
        float level;
    };
    const Case cases[] = {
        {1, 4, 0, true, 0.0f},  {2, 1, 0, true, 0.0f},  {2, 5, 0, false, 0.0f},
        {3, 1, 0, true, 31.5f}, {3, 3, 0, true, 0.0f},  {3, 4, 0, false, 0.0f},
        {4, 2, 1, true, 63.0f}, {4, 0, 2, false, 0.0f}, {4, 1, -1, false, 0.0f},
    };
    material.cels[0] = &texturedCel;
    tsRender_SetFlags(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "geometry " << c.geometry << " lighting " << c.lighting << " texture " << c.texture);
        tsCache_Reset();
        calls.clear();
        tsPolygon* p = Queued(c.geometry, c.lighting, c.texture);
        p->flags = TSPOLYGON_CUSTOM;
        p->customDraw = Custom;
        p->extraLight = 0.5f;
        p->faceLight = 0.5f;
        EXPECT_EQ(1, tsCache_DrawCustom(p));
        ASSERT_EQ(c.called ? 1u : 0u, calls.size());
        if (!c.called) continue;
        EXPECT_EQ("custom", calls[0].name);
        EXPECT_EQ(&texturedCel, calls[0].cel);
        EXPECT_FLOAT_EQ(c.level, calls[0].level);
    }

    // Without a material the routine still runs, with no cel; without a routine nothing happens.
    tsCache_Reset();
    calls.clear();
    tsPolygon* p = Queued(TS_GEOMETRY_TEXTURE);
    p->customDraw = Custom;
    p->material = nullptr;
    // Differs from the filler route, where a missing material means nothing is drawn.
    tsCache_DrawCustom(p);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(nullptr, calls[0].cel);
    p->customDraw = nullptr;
    EXPECT_EQ(1, tsCache_DrawCustom(p));
}

TEST_F(CacheTest, SetFillersReturnsThePreviousTable)
{
    EXPECT_EQ(&recordingFillers, tsCache_SetFillers(nullptr));
    const tsRasterFillers* empty = tsCache_SetFillers(&recordingFillers);
    // Passing null installed an empty table, so what comes back is never null and can be read or
    // installed again.
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->point);
    EXPECT_EQ(&recordingFillersZ, tsCache_SetFillersZ(&recordingFillersZ));
    EXPECT_EQ(&recordingPaths, tsCache_SetPaths(&recordingPaths));
}
} // namespace

// The polygons on both sides of an edge that reaches past the left or top of the canvas walk it in
// opposite directions, and each is cut along the border for the per-polygon fillers: both must be cut
// at the same point to the last bit, or their shared edge becomes two lines and a pixel centre between
// them is drawn by neither. Edges of awkward slopes from just beyond the border into the canvas, each
// shared by a triangle on either side of it.
TEST_F(CacheTest, AnEdgeCutAtTheCanvasBorderIsCutAtOnePointWhicheverWayItIsWalked)
{
    tsCanvas canvas{};
    // A canvas of 640 by 480 pixels with its corner at 0, 0, so the left and top borders lie at x
    // = 0 and y = 0.
    tsCanvas_Init(&canvas, TSCANVAS_EXPLICIT_RECT, nullptr, nullptr, 0, 0, 639, 479, 6);
    tsCamera* camera = tsCamera_New(90.0f, 1, 1.0f, 100.0f, 1.0f);
    ASSERT_NE(nullptr, camera);
    tsCamera_SetCanvas(camera, &canvas);
    // The flush takes no camera argument, so the canvas to cut against has to reach it through the
    // current camera.
    tsCamera_SetCurrent(camera);
    // Static so that the filler below can use it without a capture; a lambda with captures does
    // not convert to the function pointer a slot holds.
    static std::vector<std::vector<tsVector3>> seen;
    tsRasterFillers keeping = recordingFillers;
    // Slot 0 is the opaque one, which fits polygons queued without face flags. The vertices are
    // copied because their pool slots are reused after the flush.
    keeping.solidFull[0] = [](tsPolygon* p, tsMaterialCel*)
    { seen.emplace_back(p->vertices, p->vertices + p->vertexCount); };
    tsCache_SetFillers(&keeping);
    uint32_t seed = 777;
    auto next = [&seed](float lo, float hi)
    {
        // Unsigned overflow wraps, so the sequence is the same on every run. The top 24 bits fit a
        // float exactly and divided by 2 to the 24th give a fraction below 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (const bool top : {false, true})
    {
        int differing = 0;
        for (int i = 0; i < 300; ++i)
        {
            // At most 0.49 outside the canvas: rounded up, that gives a bound of 0, so the integer
            // bounds alone do not show that the vertex lies outside.
            const float beyond = next(-0.49f, -0.01f), along = next(5, 470);
            const tsVector3 a = top ? tsVector3{along, beyond, 5} : tsVector3{beyond, along, 5};
            const tsVector3 b{next(20, 600), next(20, 460), 6};
            const tsVector3 sides[2] = {{next(1, 600), next(1, 460), 7}, {next(1, 600), next(1, 460), 7}};
            seen.clear();
            for (int k = 0; k < 2; ++k)
            {
                tsPolygon* p = tsCache_AllocPolygon();
                ASSERT_NE(nullptr, p);
                // The shared edge runs from a to b in the first polygon and from b to a in the
                // second, so any dependence on direction shows up as two different cut points.
                p->vertices[0] = k == 0 ? a : b;
                p->vertices[1] = k == 0 ? b : a;
                p->vertices[2] = sides[k];
                p->geometryMode = TS_GEOMETRY_SOLID;
                p->lightingMode = TS_LIGHTING_FULL;
                p->material = &material;
                ASSERT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));
            }
            tsCache_Flush();
            ASSERT_EQ(2u, seen.size());
            // The cut of the shared edge is a point on the border that both polygons hold.
            bool shared = false;
            // The comparison is exact, since a tolerance would accept the last-bit differences
            // this test looks for. Depth is left out: the gap depends on x and y alone.
            for (const tsVector3& u : seen[0])
                for (const tsVector3& v : seen[1])
                    shared = shared || ((top ? u.y == 0 : u.x == 0) && u.x == v.x && u.y == v.y);
            // Counts failures over the 300 edges, so one message per border tells how many went
            // wrong.
            differing += !shared;
        }
        EXPECT_EQ(0, differing) << (top ? "top" : "left");
    }
    // The current camera is a global pointer, so it is cleared before the camera is freed and the
    // local canvas goes out of scope.
    tsCamera_SetCurrent(nullptr);
    tsCamera_Free(camera);
}
