#include "tsSpanBuffer.h"

#include "spanBufferScene.h"
#include "support/testHost.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsRasterPoly.h"
#include "tsRasterPolyZ.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct SpanBufferTest : ::testing::Test
{
    SpanBufferTest()
    {
        tsRender_Startup(&host.table);
        camera.canvas = &canvas;
        tsCamera_SetCurrent(&camera);
    }
    ~SpanBufferTest() override
    {
        tsCamera_SetCurrent(nullptr);
        tsRender_Shutdown();
    }

    // Marks every row-list entry so that a test sees which ones a reset touched.
    void FillRowLists()
    {
        for (int y = 0; y < TSSPANBUFFER_MAX_ROWS; ++y)
        {
            tsSpanBuffer_rowStart[y] = &marker;
            tsSpanBuffer_rowEnd[y] = &marker;
        }
    }

    TestHost host;
    tsCanvas canvas{};
    tsCamera camera{};
    tsSpanEdge marker{};
};

TEST_F(SpanBufferTest, ReciprocalTablesAreBuiltAtRenderStartup)
{
    struct Case
    {
        int n;
        int32_t fixed;
    };
    for (const Case& c : {Case{1, 65536}, Case{3, 21845}, Case{7, 9362}, Case{640, 102}, Case{2047, 32}})
        EXPECT_EQ(c.fixed, tsSpanBuffer_recipFixed[c.n]) << c.n;
    EXPECT_EQ(0.5f, tsSpanBuffer_recipFloat[2]);
    EXPECT_EQ(0x7F7FC99Eu, std::bit_cast<uint32_t>(tsSpanBuffer_recipFloat[0]));
    EXPECT_EQ(0x7FFFFFFF, tsSpanBuffer_recipFixed[0]);

    // Every entry: the correctly rounded float, and the integer part of the exact quotient (1/3 as a
    // float rounds up, so scaling the float would give 21846).
    for (int n = 1; n < TSSPANBUFFER_RECIP_SIZE; ++n)
    {
        ASSERT_EQ(static_cast<float>(1.0 / n), tsSpanBuffer_recipFloat[n]) << n;
        ASSERT_EQ(65536 / n, tsSpanBuffer_recipFixed[n]) << n;
    }
}

TEST_F(SpanBufferTest, ResetEmptiesOnlyTheCanvasRows)
{
    canvas.y1 = 0;
    canvas.y2 = 479;
    FillRowLists();
    tsSpanBuffer_Reset();
    for (int y = 0; y < TSSPANBUFFER_MAX_ROWS; ++y)
    {
        const tsSpanEdge* expected = y <= 479 ? nullptr : &marker;
        ASSERT_EQ(expected, tsSpanBuffer_rowStart[y]) << y;
        ASSERT_EQ(expected, tsSpanBuffer_rowEnd[y]) << y;
    }

    canvas.y1 = 100;
    canvas.y2 = 199;
    FillRowLists();
    tsSpanBuffer_Reset();
    EXPECT_EQ(&marker, tsSpanBuffer_rowStart[99]);
    EXPECT_EQ(nullptr, tsSpanBuffer_rowStart[100]);
    EXPECT_EQ(nullptr, tsSpanBuffer_rowEnd[199]);
    EXPECT_EQ(&marker, tsSpanBuffer_rowEnd[200]);
}

TEST_F(SpanBufferTest, ResetLeavesOnlyTheSentinelsAndZeroCounts)
{
    canvas.y2 = 479;
    tsSpanBuffer_polyCount = 5;
    tsSpanBuffer_edgeCount = 9;
    tsSpanBuffer_spanCount = 3;
    tsSpanBuffer_lastRow = 300;
    tsSpanBuffer_Reset();

    EXPECT_EQ(nullptr, tsSpanBuffer_head.prev);
    EXPECT_EQ(&tsSpanBuffer_tail, tsSpanBuffer_head.next);
    EXPECT_EQ(&tsSpanBuffer_head, tsSpanBuffer_tail.prev);
    EXPECT_EQ(nullptr, tsSpanBuffer_tail.next);
    EXPECT_EQ(-65536, tsSpanBuffer_head.x);
    EXPECT_EQ(0x7FFFFFFF, tsSpanBuffer_tail.x);
    EXPECT_GT(tsSpanBuffer_firstRow, tsSpanBuffer_lastRow);
    EXPECT_EQ(0u, tsSpanBuffer_polyCount);
    EXPECT_EQ(0u, tsSpanBuffer_edgeCount);
    EXPECT_EQ(0u, tsSpanBuffer_spanCount);
}

TEST_F(SpanBufferTest, ResetStaysInsideTheRowLists)
{
    // A clip rectangle reaching past row 1023 (or above row 0) is cut to the lists.
    canvas.y1 = -5;
    canvas.y2 = 1200;
    FillRowLists();
    tsSpanBuffer_Reset();
    EXPECT_EQ(nullptr, tsSpanBuffer_rowStart[0]);
    EXPECT_EQ(nullptr, tsSpanBuffer_rowEnd[TSSPANBUFFER_MAX_ROWS - 1]);

    // Without a camera there are no rows to empty, but the list and counts are still reset.
    tsCamera_SetCurrent(nullptr);
    FillRowLists();
    tsSpanBuffer_edgeCount = 4;
    tsSpanBuffer_Reset();
    EXPECT_EQ(&marker, tsSpanBuffer_rowStart[0]);
    EXPECT_EQ(0u, tsSpanBuffer_edgeCount);
    EXPECT_EQ(&tsSpanBuffer_tail, tsSpanBuffer_head.next);
}

TEST_F(SpanBufferTest, StartupAndStatistics)
{
    EXPECT_EQ(1, tsSpanBuffer_Startup());
    EXPECT_EQ(1, tsSpanBuffer_Startup());
    tsSpanBuffer_statPolys = 12;
    tsSpanBuffer_ResetStats();
    EXPECT_EQ(0u, tsSpanBuffer_statPolys);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Polygon set-up, edge lists and the row sweep.

namespace
{
using rasterKit::Vertex;
using spanBufferTest::SpanScene;

// What a recording list drawer saw: the record, the span and where the span came from in the pool.
struct SeenSpan
{
    int poly;
    int x, count, y;
    int node;
    int call; // which drawList call (0-based) drew it
};
std::vector<SeenSpan> seen;
int drawCalls;

void RecordList(tsSpanPoly* record)
{
    for (const tsSpan* s = record->spanHead; s; s = s->next)
        seen.push_back({static_cast<int>(record - tsSpanBuffer_polys), s->x, s->count, s->y,
                        static_cast<int>(s - tsSpanBuffer_spans), drawCalls});
    ++drawCalls;
}

// A polygon's own set-up: the solid one, drawn by the recorder instead of into the canvas.
void RecordingSetup(tsSpanPoly* record, tsMaterialCel* cel, float)
{
    tsSpanBufferDraw_SetupSolidFull(record, cel);
    record->drawList = RecordList;
}

// Spans of record `poly` on row y, as "x+count" items.
std::string SpansOf(int poly, int y)
{
    std::string text;
    for (const SeenSpan& s : seen)
        if (s.poly == poly && s.y == y)
            text += (text.empty() ? "" : " ") + std::to_string(s.x) + "+" + std::to_string(s.count);
    return text;
}

struct SweepTest : ::testing::Test
{
    SweepTest() : s(32, 8)
    {
        seen.clear();
        drawCalls = 0;
        tsSpanBuffer_ResetStats();
    }

    // A polygon of solid colour `colour`, optionally recorded instead of drawn.
    tsPolygon* Add(std::initializer_list<Vertex> vertices, uint8_t colour, bool record = false)
    {
        polys.push_back(std::make_unique<rasterKit::Polygon>(s.scene, vertices));
        cels.push_back(std::make_unique<rasterKit::Cel>(colour));
        tsPolygon* p = s.Queue(*polys.back(), cels.back()->get());
        p->geometryMode = TS_GEOMETRY_SOLID;
        if (record)
        {
            p->flags |= TSPOLYGON_CUSTOM;
            p->customSetup = RecordingSetup;
        }
        return p;
    }
    // An axis-aligned rectangle with the 1/z of its left and right side given by their depths.
    tsPolygon* Rect(float x0, float y0, float x1, float y1, float zLeft, float zRight, uint8_t colour,
                    bool record = false)
    {
        return Add({{x0, y0, zLeft}, {x1, y0, zRight}, {x1, y1, zRight}, {x0, y1, zLeft}}, colour, record);
    }

    SpanScene s;
    std::vector<std::unique_ptr<rasterKit::Polygon>> polys;
    std::vector<std::unique_ptr<rasterKit::Cel>> cels;
};

TEST_F(SweepTest, EdgeSetUpFollowsTheCommonRule)
{
    // One polygon whose vertex pairs are the worked examples.
    rasterKit::Polygon poly(
        s.scene, {{5.0f, 2.5f, 2.0f}, {9.0f, 6.5f, 4.0f}, {3.0f, 10.2f}, {7.0f, 10.8f}, {4.0f, 11.1f}});
    // Rows down to 15 have lists; nothing is drawn.
    s.scene.canvas.y2 = 15;
    tsSpanBuffer_Reset();
    tsSpanPoly* record = &tsSpanBuffer_polys[0];
    record->polygon = poly.get();
    tsSpanBufferDraw_SetupSolidFull(record, rasterKit::Cel(1).get());

    tsSpanEdge e{};
    ASSERT_EQ(1, tsSpanBufferDraw_SetupEdgeSolidFull(&e, record, 0, 1));
    EXPECT_EQ(1, e.isLeft);
    EXPECT_EQ(3, e.startRow);
    EXPECT_EQ(4, e.rowCount);
    EXPECT_EQ(65536, e.dx);
    EXPECT_EQ(5 * 65536 + 32768, e.x);
    // 1/z from 0.5 to 0.25 over 4 rows, half a row in.
    EXPECT_FLOAT_EQ(-0.0625f, e.dInvZ);
    EXPECT_FLOAT_EQ(0.46875f, e.invZ);
    EXPECT_EQ(tsSpanBufferDraw_StepEdgeLeftSolidFull, e.step);

    tsSpanEdge r{};
    ASSERT_EQ(1, tsSpanBufferDraw_SetupEdgeSolidFull(&r, record, 1, 0));
    EXPECT_EQ(0, r.isLeft);
    EXPECT_EQ(3, r.startRow);
    EXPECT_EQ(4, r.rowCount);
    EXPECT_EQ(e.x, r.x);
    EXPECT_EQ(tsSpanBufferDraw_StepEdgeRightSolidFull, r.step);

    // 10.2 to 10.8 reaches no row; 10.2 to 11.1 only row 11, cut by it like any edge: x 3.88889 (to
    // the nearest 1/4096), not its upper vertex's 3.
    tsSpanEdge none{};
    EXPECT_EQ(0, tsSpanBufferDraw_SetupEdgeSolidFull(&none, record, 2, 3));
    tsSpanEdge one{};
    ASSERT_EQ(1, tsSpanBufferDraw_SetupEdgeSolidFull(&one, record, 2, 4));
    EXPECT_EQ(11, one.startRow);
    EXPECT_EQ(1, one.rowCount);
    EXPECT_EQ(15929 * 16, one.x);
    EXPECT_EQ(4551 * 16, one.dx);
    EXPECT_EQ(record->invZ[2], one.invZ);
}

TEST_F(SweepTest, EdgesAreFiledByRowInAscendingX)
{
    // A triangle with a horizontal top: two edges, the horizontal one refused.
    Add({{2, 1}, {10, 1}, {6, 5}}, 1);
    // Two polygons whose left edges start on row 2 at the same x.
    Add({{20, 1.5f}, {24, 1.5f}, {24, 4}, {20, 4}}, 2);
    Add({{20, 1.5f}, {26, 1.5f}, {26, 4}, {20, 4}}, 3);
    tsSpanBuffer_Reset();
    tsSpanBuffer_AddQueuedPolygons();
    EXPECT_EQ(3u, tsSpanBuffer_polyCount);
    EXPECT_EQ(6u, tsSpanBuffer_edgeCount);
    EXPECT_EQ(1u, tsSpanBuffer_firstRow);
    EXPECT_EQ(4u, tsSpanBuffer_lastRow);

    std::vector<std::pair<int, int>> row2; // (record, x in pixels) along row 2's start list
    for (const tsSpanEdge* e = tsSpanBuffer_rowStart[2]; e; e = e->next)
        row2.push_back({static_cast<int>(e->poly - tsSpanBuffer_polys), e->x >> 16});
    const std::vector<std::pair<int, int>> expected{{2, 20}, {1, 20}, {1, 24}, {2, 26}};
    EXPECT_EQ(expected, row2);
    int ending = 0;
    for (const tsSpanEdge* e = tsSpanBuffer_rowEnd[3]; e; e = e->nextEnding)
        ++ending;
    EXPECT_EQ(4, ending);
    tsCache_Reset();
}

TEST_F(SweepTest, ModesChooseTheirSetUp)
{
    rasterKit::Texture plain(3, 3, 1), keyed(3, 3, 1, true);
    rasterKit::Cel flat(9);
    struct Case
    {
        int32_t geometry, lighting, texture;
        tsMaterialCel* cel;
        int32_t depthMode;
        tsSpanDrawListFn expected; // null: refused
    };
    const Case cases[] = {
        {TS_GEOMETRY_WIREFRAME, 4, 7, flat.get(), TS_DEPTH_WRITE, tsSpanBufferDraw_DrawListWire},
        {TS_GEOMETRY_WIREFRAME, 5, 0, flat.get(), TS_DEPTH_WRITE, nullptr},
        {TS_GEOMETRY_VERTEX, 0, 0, flat.get(), TS_DEPTH_WRITE, nullptr},
        {TS_GEOMETRY_NONE, 0, 0, flat.get(), TS_DEPTH_WRITE, nullptr},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0, flat.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListSolidFull},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_NONE, 0, flat.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListSolidFlat},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_DIFFUSE, 0, flat.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListSolidFlat},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_GOURAUD, 0, flat.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListSolidGouraud},
        {TS_GEOMETRY_SOLID, 4, 0, flat.get(), TS_DEPTH_WRITE, nullptr},
        // An untextured cel draws a textured polygon solid, with the same lighting.
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 0, flat.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListSolidGouraud},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, 0, plain.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListAffineFull},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_DIFFUSE, 0, keyed.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListAffineFlatKeyed},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 0, plain.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListAffineGouraud},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, 1, keyed.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListPerspFullKeyed},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_NONE, 2, plain.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListPerspFlat},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 2, keyed.get(), TS_DEPTH_WRITE,
         tsSpanBufferDraw_DrawListPerspGouraudKeyed},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, 3, plain.get(), TS_DEPTH_WRITE, nullptr},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, -1, plain.get(), TS_DEPTH_WRITE, nullptr},
        // Only the depth-writing mode is the span buffer's; without a cel nothing can be painted.
        {TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0, flat.get(), TS_DEPTH_TEST, nullptr},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0, flat.get(), TS_DEPTH_NONE, nullptr},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0, nullptr, TS_DEPTH_WRITE, nullptr},
    };
    rasterKit::Polygon poly(s.scene, {{1, 1}, {9, 1}, {9, 6}, {1, 6}});
    for (const Case& c : cases)
    {
        tsSpanBuffer_Reset();
        tsRender_SetDepthMode(c.depthMode);
        tsPolygon entry = poly.record;
        entry.geometryMode = c.geometry;
        entry.lightingMode = c.lighting;
        entry.textureMode = c.texture;
        entry.material = c.cel ? s.MaterialOf(c.cel) : nullptr;
        const uint32_t stats = tsSpanBuffer_statPolys;
        const int taken = tsSpanBuffer_SetupPolygon(&entry);
        const std::string what = "geometry " + std::to_string(c.geometry) + " lighting " +
                                 std::to_string(c.lighting) + " texture " + std::to_string(c.texture);
        EXPECT_EQ(c.expected ? 1 : 0, taken) << what;
        EXPECT_EQ(static_cast<uint32_t>(taken), tsSpanBuffer_polyCount) << what;
        EXPECT_EQ(stats + taken, tsSpanBuffer_statPolys) << what;
        if (taken)
        {
            EXPECT_EQ(c.expected, tsSpanBuffer_polys[0].drawList) << what;
        }
    }

    // The caps apply first: a textured perspective polygon under a texture cap of 0 is affine.
    tsRender_SetDepthMode(TS_DEPTH_WRITE);
    tsRender_SetMaxTextureMode(0);
    tsSpanBuffer_Reset();
    tsPolygon entry = poly.record;
    entry.textureMode = 1;
    entry.material = s.MaterialOf(plain.get());
    ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
    EXPECT_EQ(tsSpanBufferDraw_DrawListAffineFull, tsSpanBuffer_polys[0].drawList);
    tsRender_SetMaxTextureMode(TS_DEFAULT_MAX_TEXTURE);

    // A polygon's own set-up runs in any depth mode, in place of the table's.
    tsRender_SetDepthMode(TS_DEPTH_TEST);
    tsSpanBuffer_Reset();
    entry.flags = TSPOLYGON_CUSTOM;
    entry.customSetup = RecordingSetup;
    ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
    EXPECT_EQ(RecordList, tsSpanBuffer_polys[0].drawList);
}

TEST_F(SweepTest, DamagedTexturesArePaintedWithTheCelColour)
{
    rasterKit::Polygon poly(s.scene, {{1, 1}, {9, 1}, {9, 6}, {1, 6}});
    const std::vector<std::function<void(rasterKit::Texture&)>> damages = {
        [](rasterKit::Texture& t) { t.texture.mips[1] = nullptr; },
        [](rasterKit::Texture& t) { t.texture.widthMask = 31; },
        [](rasterKit::Texture& t) { t.texture.heightMask = 5; },
        [](rasterKit::Texture& t) { t.texture.log2Width = 40; },
        [](rasterKit::Texture& t) { t.texture.mipCount = 5; },
        [](rasterKit::Texture& t) { t.mips[0].format.colorFormat.bitsPerPixel = 16; },
        [](rasterKit::Texture& t) { t.mips[1].format.bytesPerRow = 2; },
        [](rasterKit::Texture& t) { t.mips[1].format.height = 2; },
    };
    for (size_t i = 0; i <= damages.size(); ++i)
    {
        rasterKit::Texture t(3, 3, 2);
        if (i < damages.size()) damages[i](t);
        tsSpanBuffer_Reset();
        tsPolygon entry = poly.record;
        entry.material = s.MaterialOf(t.get());
        ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
        EXPECT_EQ(i < damages.size() ? tsSpanBufferDraw_DrawListSolidFull
                                     : tsSpanBufferDraw_DrawListAffineFull,
                  tsSpanBuffer_polys[0].drawList)
            << i;
    }
}

TEST_F(SweepTest, LightLevelsAreStoredInThePolygon)
{
    rasterKit::Cel cel(9);
    rasterKit::Polygon poly(s.scene, {{1, 1}, {9, 1}, {9, 6}, {1, 6}});
    tsPolygon entry = poly.record;
    entry.geometryMode = TS_GEOMETRY_SOLID;
    entry.lightingMode = TS_LIGHTING_DIFFUSE;
    entry.material = s.MaterialOf(cel.get());
    entry.extraLight = 0.7f;
    entry.faceLight = 0.6f;
    tsSpanBuffer_Reset();
    ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
    EXPECT_EQ(63.0f, entry.faceLight);
    EXPECT_EQ(rasterKit::Light(63, 9), tsSpanBuffer_polys[0].colour);

    tsRender_SetFlags(TS_RENDER_AMBIENT_FLOOR);
    entry.extraLight = 0.0f;
    entry.faceLight = 0.0f;
    entry.ambient = 0.25f;
    ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
    EXPECT_EQ(15.75f, entry.faceLight);
    EXPECT_EQ(rasterKit::Light(15, 9), tsSpanBuffer_polys[1].colour);

    // An ambient floor beyond full light is held at full light: no row past 63 is ever read.
    entry.ambient = 40.0f;
    ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
    EXPECT_EQ(63.0f, entry.faceLight);

    // Gouraud levels replace the intensities, each raised to the floor.
    entry.lightingMode = TS_LIGHTING_GOURAUD;
    entry.ambient = 0.5f;
    entry.extraLight = 0.25f;
    float intensities[4] = {0.0f, 0.5f, 1.0f, -3.0f};
    entry.intensities = intensities;
    ASSERT_EQ(1, tsSpanBuffer_SetupPolygon(&entry));
    EXPECT_EQ(31.5f, intensities[0]);
    EXPECT_EQ(47.25f, intensities[1]);
    EXPECT_EQ(63.0f, intensities[2]);
    EXPECT_EQ(31.5f, intensities[3]);
}

TEST_F(SweepTest, TheNearestPolygonShowsOnEveryPixel)
{
    Rect(2, 1, 20, 7, 4.0f, 4.0f, 1);  // far
    Rect(8, 2, 28, 6, 2.0f, 2.0f, 2);  // nearer
    Rect(14, 0, 18, 8, 1.0f, 1.0f, 3); // nearest
    Rect(24, 3, 31, 5, 8.0f, 8.0f, 4); // behind the second where they meet
    s.Flush();
    EXPECT_EQ("", s.scene.Compare(R"(
        ..............####..............
        ..aaaaaaaaaaaa####aa............
        ..aaaaaabbbbbb####bbbbbbbbbb....
        ..aaaaaabbbbbb####bbbbbbbbbbddd.
        ..aaaaaabbbbbb####bbbbbbbbbbddd.
        ..aaaaaabbbbbb####bbbbbbbbbb....
        ..aaaaaaaaaaaa####aa............
        ..............####..............)",
                                  {{0, '.'}, {1, 'a'}, {2, 'b'}, {3, '#'}, {4, 'd'}}));
    // The depth of every visible pixel is its own polygon's: 1/z x 1024.
    EXPECT_EQ(256, s.Depth(3, 1));
    EXPECT_EQ(512, s.Depth(9, 3));
    EXPECT_EQ(1024, s.Depth(15, 0));
    EXPECT_EQ(128, s.Depth(30, 4));
    EXPECT_EQ(spanBufferTest::DEPTH_CLEAR, s.Depth(0, 0));
    EXPECT_TRUE(s.scene.GuardIntact());
    EXPECT_TRUE(s.DepthGuardIntact());
    EXPECT_EQ(0u, tsCache_polygonCount);
    EXPECT_EQ(4u, tsSpanBuffer_statPolys);
}

TEST_F(SweepTest, EqualDepthIsDecidedByTheSlope)
{
    // A at constant 1/z 0.5; B enters at x 8 with the same 1/z and a slope that is larger, equal or
    // smaller.
    struct Case
    {
        float bRightZ;
        const char* row;
    };
    for (const Case& c : {Case{1.0f, "aaaaaaaabbbbbbbbbbbbbbbb"}, Case{2.0f, "aaaaaaaaaaaaaaaabbbbbbbb"},
                          Case{4.0f, "aaaaaaaaaaaaaaaabbbbbbbb"}})
    {
        s.scene.Fill(0);
        Rect(0, 0, 16, 1, 2.0f, 2.0f, 1);
        Rect(8, 0, 24, 1, 2.0f, c.bRightZ, 2);
        s.Flush();
        std::string row;
        for (int x = 0; x < 24; ++x)
            row += s.scene.At(x, 0) == 1 ? 'a' : 'b';
        EXPECT_EQ(c.row, row) << c.bRightZ;
    }
}

TEST_F(SweepTest, SortKeysLayerPolygonsOfOneGroup)
{
    struct Case
    {
        uint32_t keyFar, keyNear;
        char shown; // over the overlap
    };
    const Case cases[] = {
        {0x00050007, 0x00030007, 'a'}, // same group: the larger high half wins whatever the depth
        {0x00030007, 0x00050007, 'b'},
        {0x00050001, 0x00030002, 'b'}, // different groups: depth decides
        {0x00040007, 0x00040007, 'b'}, // equal keys: depth decides
    };
    for (const Case& c : cases)
    {
        s.scene.Fill(0);
        Rect(0, 0, 16, 1, 8.0f, 8.0f, 1)->sortKey = c.keyFar;
        Rect(8, 0, 24, 1, 1.0f, 1.0f, 2)->sortKey = c.keyNear;
        s.Flush();
        EXPECT_EQ(c.shown, s.scene.At(12, 0) == 1 ? 'a' : 'b') << std::hex << c.keyFar << " " << c.keyNear;
    }
}

TEST_F(SweepTest, StretchesThinnerThanAPixelEmitNothing)
{
    Rect(0, 0, 20, 1, 4.0f, 4.0f, 1, true);
    Rect(10.2f, 0, 10.8f, 1, 1.0f, 1.0f, 2, true); // in front, but covers no pixel centre
    Rect(4, 0, 8, 1, 8.0f, 8.0f, 3, true);         // wholly hidden
    s.Flush();
    EXPECT_EQ("0+11 11+9", SpansOf(0, 0));
    EXPECT_EQ("", SpansOf(1, 0));
    EXPECT_EQ("", SpansOf(2, 0));
}

TEST_F(SweepTest, PiercingPolygonsAreOrderedWhereTheLaterEnters)
{
    // A comes nearer to the right, B goes farther; they cross at x 14. At x 4, where B enters, A is
    // farther, so B stays in front until its own right edge, although A is nearer beyond x 16.
    Rect(0, 0, 28, 1, 8.0f, 1.0f, 1);
    Rect(4, 0, 24, 1, 1.0f, 8.0f, 2);
    s.Flush();
    std::string row;
    for (int x = 0; x < 28; ++x)
        row += s.scene.At(x, 0) == 1 ? 'a' : 'b';
    EXPECT_EQ("aaaabbbbbbbbbbbbbbbbbbbbaaaa", row);
}

// Logs which record's edges are stepped, in active-list order, on row `loggedRow`.
int loggedRow;
std::string stepOrder;
void LoggingStep(tsSpanEdge* edge)
{
    if (static_cast<int>(tsSpanBuffer_row) == loggedRow)
        stepOrder += std::string(1, static_cast<char>('A' + (edge->poly - tsSpanBuffer_polys))) +
                     (edge->isLeft ? "<" : ">");
    tsSpanBufferDraw_StepEdgeLeftSolidFull(edge);
}
int LoggingEdgeSetup(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    if (!tsSpanBufferDraw_SetupEdgeSolidFull(edge, record, a, b)) return 0;
    edge->step = LoggingStep;
    return 1;
}
void LoggingSetup(tsSpanPoly* record, tsMaterialCel* cel, float)
{
    tsSpanBufferDraw_SetupSolidFull(record, cel);
    record->setupEdge = LoggingEdgeSetup;
}

TEST_F(SweepTest, NewEdgesMergeInFrontOfEqualX)
{
    // B's left edge starts on row 3 at the x of A's right edge, and C's left edge on row 3 at the x
    // of B's; among the new edges the one filed last comes first.
    for (tsPolygon* p :
         {Rect(0, 0, 10, 6, 2, 2, 1), Rect(10, 3, 20, 6, 2, 2, 2), Rect(10, 3, 14, 6, 2, 2, 3)})
    {
        p->flags |= TSPOLYGON_CUSTOM;
        p->customSetup = LoggingSetup;
    }
    loggedRow = 3;
    stepOrder.clear();
    s.Flush();
    EXPECT_EQ("A<C<B<A>C>B>", stepOrder);
}

TEST_F(SweepTest, AnOvertakingEdgeStopsBehindEqualX)
{
    // C's left edge falls 4 pixels a row, from 14 on row 2 to 10 on row 3: it overtakes both edges of
    // B (at 11 and 13) and comes to rest after A's right edge, which stands at the same 10.
    for (tsPolygon* p : {Rect(0, 0, 10, 6, 2, 2, 1), Rect(11, 0, 13, 6, 2, 2, 2),
                         Add({{22, 0, 2}, {30, 0, 2}, {30, 5, 2}, {2, 5, 2}}, 3)})
    {
        p->flags |= TSPOLYGON_CUSTOM;
        p->customSetup = LoggingSetup;
    }
    loggedRow = 3;
    stepOrder.clear();
    s.Flush();
    EXPECT_EQ("A<A>C<B<B>C>", stepOrder);
}

// The light step of the first span a Gouraud record was given.
int32_t firstLightStep;
void RecordLightStep(tsSpanPoly* record)
{
    if (record->spanHead) firstLightStep = record->spanHead->dLight;
}
void LightStepSetup(tsSpanPoly* record, tsMaterialCel* cel, float)
{
    tsSpanBufferDraw_SetupSolidGouraud(record, cel);
    record->drawList = RecordLightStep;
}

TEST_F(SweepTest, SmallLightFallsAcrossASpanAreDrawnFlat)
{
    // A 16-pixel span's light step is the edges' difference times 65536 / 16, truncated: a fall of
    // less than 1310 / 65536 of a level per pixel is the truncation creeping and is drawn flat; 1310
    // and more is a real fall, and rises are kept whatever their size.
    struct Case
    {
        float left, right;
        int32_t step;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0},
        {1.0f, 0.994931102f, 0},         // -1309
        {1.0f, 0.994927227f, -1310},     // kept
        {0.994931102f, 1.0f, 1308},      // a rise
    };
    for (const Case& c : cases)
    {
        tsCache_Reset();
        polys.clear();
        tsPolygon* p = Add({{0, 0, 2, 0, 0, c.left}, {16, 0, 2, 0, 0, c.right}, {16, 2, 2, 0, 0, c.right},
                            {0, 2, 2, 0, 0, c.left}},
                           4);
        p->lightingMode = TS_LIGHTING_GOURAUD;
        p->flags |= TSPOLYGON_CUSTOM;
        p->customSetup = LightStepSetup;
        firstLightStep = 12345;
        s.Flush();
        EXPECT_EQ(c.step, firstLightStep) << c.left << " " << c.right;
    }
}

// Every span field a record's modes write, as raw bits, in the order the lists were drawn.
std::vector<std::vector<uint32_t>> spanFields;
void RecordFields(tsSpanPoly* record)
{
    for (const tsSpan* s = record->spanHead; s; s = s->next)
    {
        std::vector<uint32_t> f = {static_cast<uint32_t>(record - tsSpanBuffer_polys), static_cast<uint32_t>(s->x),
                                   static_cast<uint32_t>(s->count), static_cast<uint32_t>(s->y),
                                   std::bit_cast<uint32_t>(s->invZ)};
        if (record->attributes & TSSPANPOLY_PERSPECTIVE)
            f.insert(f.end(), {std::bit_cast<uint32_t>(s->uOverZ), std::bit_cast<uint32_t>(s->vOverZ)});
        if (record->attributes & TSSPANPOLY_AFFINE)
            f.insert(f.end(), {static_cast<uint32_t>(s->u), static_cast<uint32_t>(s->du), static_cast<uint32_t>(s->v),
                               static_cast<uint32_t>(s->dv)});
        if (record->attributes & TSSPANPOLY_GOURAUD)
            f.insert(f.end(), {static_cast<uint32_t>(s->light), static_cast<uint32_t>(s->dLight)});
        spanFields.push_back(f);
    }
}

// The mode set-up under test, and whether its edges are stepped through calls of their own steps
// (wrapped, so that the sweep does not know them) instead of by the sweep itself.
using ModeSetupFn = void (*)(tsSpanPoly* record, tsMaterialCel* cel, float level);
ModeSetupFn modeSetup;
tsSpanSetupEdgeFn modeEdgeSetup;
tsSpanEdgeStepFn leftStep, rightStep;
void CallLeftStep(tsSpanEdge* edge)
{
    leftStep(edge);
}
void CallRightStep(tsSpanEdge* edge)
{
    rightStep(edge);
}
int CallingEdgeSetup(tsSpanEdge* edge, tsSpanPoly* record, int a, int b)
{
    if (!modeEdgeSetup(edge, record, a, b)) return 0;
    (edge->isLeft ? leftStep : rightStep) = edge->step;
    edge->step = edge->isLeft ? CallLeftStep : CallRightStep;
    return 1;
}
void ModeSetup(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    modeSetup(record, cel, level);
    record->drawList = RecordFields;
}
void CallingModeSetup(tsSpanPoly* record, tsMaterialCel* cel, float level)
{
    ModeSetup(record, cel, level);
    modeEdgeSetup = record->setupEdge;
    record->setupEdge = CallingEdgeSetup;
}

TEST_F(SweepTest, EdgesTheSweepStepsGiveTheSpansTheirOwnStepsGive)
{
    // The sweep steps the edges of the standard modes itself, every attribute at once; each mode's
    // spans, down slanted edges whose every attribute changes, must be those its own steps give.
    rasterKit::Texture texture(5, 5, 1);
    rasterKit::Cel colour(7);
    struct Case
    {
        const char* name;
        int32_t geometry, lighting, texture;
        ModeSetupFn setup;
    };
    const Case cases[] = {
        {"wire", TS_GEOMETRY_WIREFRAME, 0, 0,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupWire(r, c); }},
        {"solid full", TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupSolidFull(r, c); }},
        {"solid flat", TS_GEOMETRY_SOLID, TS_LIGHTING_DIFFUSE, 0, tsSpanBufferDraw_SetupSolidDiffuse},
        {"solid gouraud", TS_GEOMETRY_SOLID, TS_LIGHTING_GOURAUD, 0,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupSolidGouraud(r, c); }},
        {"affine full", TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, TS_TEXTURE_AFFINE,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupAffineFull(r, c); }},
        {"affine flat", TS_GEOMETRY_TEXTURE, TS_LIGHTING_DIFFUSE, TS_TEXTURE_AFFINE, tsSpanBufferDraw_SetupAffineFlat},
        {"affine gouraud", TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, TS_TEXTURE_AFFINE,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupAffineGouraud(r, c); }},
        {"persp full", TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, 1,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupPerspFull(r, c); }},
        {"persp flat", TS_GEOMETRY_TEXTURE, TS_LIGHTING_DIFFUSE, 1, tsSpanBufferDraw_SetupPerspFlat},
        {"persp gouraud", TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 1,
         [](tsSpanPoly* r, tsMaterialCel* c, float) { tsSpanBufferDraw_SetupPerspGouraud(r, c); }},
    };
    for (const Case& c : cases)
    {
        modeSetup = c.setup;
        std::vector<std::vector<uint32_t>> runs[2];
        for (int calling = 0; calling < 2; ++calling)
        {
            tsCache_Reset();
            polys.clear();
            spanFields.clear();
            // A slanted quadrilateral and a nearer one across its middle, so that spans also begin
            // away from the left edges.
            const std::initializer_list<Vertex> shapes[] = {
                {{2.3f, 0.4f, 2.0f, 0.5f, 1.0f, 10.0f},
                 {29.6f, 1.7f, 3.0f, 30.0f, 2.5f, 40.0f},
                 {24.1f, 7.6f, 5.0f, 25.0f, 29.0f, 60.0f},
                 {0.4f, 6.8f, 4.0f, 3.0f, 27.0f, 20.0f}},
                {{12.2f, 2.1f, 1.5f, 4.0f, 4.0f, 50.0f},
                 {19.7f, 2.6f, 1.5f, 20.0f, 6.0f, 5.0f},
                 {15.1f, 6.2f, 1.2f, 9.0f, 24.0f, 33.0f}},
            };
            for (const auto& shape : shapes)
            {
                polys.push_back(std::make_unique<rasterKit::Polygon>(s.scene, shape));
                tsPolygon* p = s.Queue(*polys.back(), c.geometry == TS_GEOMETRY_TEXTURE ? texture.get() : colour.get());
                p->geometryMode = c.geometry;
                p->lightingMode = c.lighting;
                p->textureMode = c.texture;
                p->flags |= TSPOLYGON_CUSTOM;
                p->customSetup = calling ? CallingModeSetup : ModeSetup;
            }
            s.Flush();
            runs[calling] = spanFields;
        }
        EXPECT_GE(runs[0].size(), 12u) << c.name;
        EXPECT_EQ(runs[1], runs[0]) << c.name;
    }
}

TEST(SpanBufferPools, AFullSpanPoolIsDrawnAndStartsAgain)
{
    SpanScene tall(16, 800);
    seen.clear();
    drawCalls = 0;
    // Three strips side by side: three spans on each of 700 rows, 2100 in all.
    std::vector<std::unique_ptr<rasterKit::Polygon>> strips;
    rasterKit::Cel cel(5);
    for (int i = 0; i < 3; ++i)
    {
        const float x0 = 5.0f * i, x1 = x0 + 4.0f;
        strips.push_back(std::make_unique<rasterKit::Polygon>(
            tall.scene, std::initializer_list<Vertex>{{x0, 0}, {x1, 0}, {x1, 700}, {x0, 700}}));
        tsPolygon* p = tall.Queue(*strips.back(), cel.get());
        p->flags |= TSPOLYGON_CUSTOM;
        p->customSetup = RecordingSetup;
    }
    tall.Flush();
    ASSERT_EQ(2100u, seen.size());
    // The first drain drew exactly the 2048 spans made so far, one call per record; the 2049th span,
    // the third of row 682, is node 0 of the pool again.
    int first = 0;
    for (const SeenSpan& sp : seen)
        first += sp.call < 3 ? 1 : 0;
    EXPECT_EQ(2048, first);
    EXPECT_EQ(6, drawCalls);
    for (const SeenSpan& sp : seen)
        if (sp.y == 682 && sp.x == 10)
        {
            EXPECT_EQ(0, sp.node);
            EXPECT_GE(sp.call, 3);
        }
    EXPECT_EQ(0u, tsSpanBuffer_spanCount);
}

TEST_F(SweepTest, AnEmptyFlushSweepsNoRow)
{
    s.scene.Fill(7);
    tsSpanBuffer_Reset();
    tsSpanBuffer_Flush();
    EXPECT_GT(tsSpanBuffer_firstRow, tsSpanBuffer_lastRow);
    EXPECT_EQ(std::vector<uint8_t>(32 * 8, 7), s.scene.Image());
    // So is a flush whose polygons are all refused.
    tsRender_SetDepthMode(TS_DEPTH_TEST);
    Rect(0, 0, 10, 5, 1, 1, 1);
    s.Flush();
    EXPECT_EQ(std::vector<uint8_t>(32 * 8, 7), s.scene.Image());
}

// ---------------------------------------------------------------------------------------------------
// What bad input may not do.

TEST(SpanBufferPools, NoPolygonLosesEdgesInAFullQueue)
{
    // The largest queue: 1024 polygons of 32 vertices, far more edges than a pool of 4096 holds.
    SpanScene big(32 * 24, 32 * 24);
    std::vector<std::unique_ptr<rasterKit::Polygon>> polygons;
    std::vector<std::unique_ptr<rasterKit::Cel>> colours;
    for (int i = 0; i < TSSPANBUFFER_MAX_POLYS; ++i)
    {
        const float cx = 12.0f + 24.0f * (i % 32), cy = 12.0f + 24.0f * (i / 32);
        std::vector<Vertex> ring;
        for (int k = 0; k < TSSPANBUFFER_MAX_VERTICES; ++k)
        {
            const double a = 0.1 + 6.283185307179586 * k / TSSPANBUFFER_MAX_VERTICES;
            ring.push_back(
                {static_cast<float>(cx + 11.0 * std::cos(a)), static_cast<float>(cy + 11.0 * std::sin(a))});
        }
        auto poly = std::make_unique<rasterKit::Polygon>(big.scene, std::initializer_list<Vertex>{});
        for (const Vertex& v : ring)
        {
            poly->positions.push_back({v.x, v.y, 1.0f});
            poly->texVertices.push_back({0, 0});
            poly->intensities.push_back(1.0f);
        }
        poly->record.vertexCount = TSSPANBUFFER_MAX_VERTICES;
        poly->record.vertices = poly->positions.data();
        poly->record.texVertices = poly->texVertices.data();
        poly->record.intensities = poly->intensities.data();
        poly->record.reversed = 1; // rising indices run clockwise on the screen, down the right side
        colours.push_back(std::make_unique<rasterKit::Cel>(1 + i % 250));
        tsPolygon* p = big.Queue(*poly, colours.back()->get());
        p->geometryMode = TS_GEOMETRY_SOLID;
        polygons.push_back(std::move(poly));
    }
    big.Flush();
    EXPECT_EQ(1024u, tsSpanBuffer_polyCount);
    EXPECT_GT(tsSpanBuffer_edgeCount, 4096u * 4);
    for (int i = 0; i < TSSPANBUFFER_MAX_POLYS; ++i)
    {
        const int cx = 12 + 24 * (i % 32), cy = 12 + 24 * (i / 32);
        ASSERT_EQ(1 + i % 250, big.scene.At(cx, cy)) << i;
        ASSERT_EQ(1 + i % 250, big.scene.At(cx - 9, cy)) << i;
        ASSERT_EQ(0, big.scene.At(cx - 12, cy)) << i;
    }
}

TEST(SpanBufferCanvas, ACanvasBeyondTheTablesIsRefused)
{
    struct Case
    {
        int width, height;
        bool fits;
    };
    for (const Case& c :
         {Case{2047, 4, true}, Case{2048, 4, false}, Case{4, 1024, true}, Case{4, 1025, false}})
    {
        SpanScene canvas(c.width, c.height, 7);
        EXPECT_EQ(c.fits ? 1 : 0, tsSpanBuffer_CanvasFits(&canvas.scene.canvas))
            << c.width << "x" << c.height;
        rasterKit::Polygon poly(canvas.scene, {{0, 0}, {3, 0}, {3, 3}, {0, 3}});
        rasterKit::Cel cel(1);
        TestHost::Clear();
        for (int flush = 0; flush < 2; ++flush)
        {
            canvas.Queue(poly, cel.get())->geometryMode = TS_GEOMETRY_SOLID;
            canvas.Flush();
        }
        EXPECT_EQ(c.fits ? 1 : 7, canvas.scene.At(1, 1));
        EXPECT_EQ(c.fits ? std::string::npos : 0u, TestHost::errors.find("tsSpanBuffer.cpp("))
            << TestHost::errors;
        // Reported once, not on every flush.
        EXPECT_EQ(TestHost::errors.find("cannot draw"), TestHost::errors.rfind("cannot draw"));
    }
    // Nor does anything draw without a depth buffer that covers the canvas, or into a 16-bit one.
    SpanScene canvas(8, 8, 7);
    tVBuffer small = canvas.depth;
    small.format.height = 4;
    canvas.scene.canvas.depthBuffer = &small;
    EXPECT_EQ(0, tsSpanBuffer_CanvasFits(&canvas.scene.canvas));
    // A depth shift the machine cannot make is a damaged canvas.
    canvas.scene.canvas.depthBuffer = &canvas.depth;
    for (int shift : {-1, 0, 31, 32})
    {
        canvas.scene.canvas.depthShift = shift;
        EXPECT_EQ(shift >= 0 && shift <= 31 ? 1 : 0, tsSpanBuffer_CanvasFits(&canvas.scene.canvas)) << shift;
    }
    canvas.scene.canvas.depthShift = 6;
    canvas.scene.canvas.depthBuffer = nullptr;
    EXPECT_EQ(1, tsSpanBuffer_CanvasFits(&canvas.scene.canvas));
    canvas.scene.buffer.format.colorFormat.bitsPerPixel = 16;
    EXPECT_EQ(0, tsSpanBuffer_CanvasFits(&canvas.scene.canvas));
    EXPECT_EQ(0, tsSpanBuffer_CanvasFits(nullptr));
}

TEST_F(SweepTest, PolygonsReachingOffTheCanvasStayOnIt)
{
    // Reaching above, below, left of and right of the clip rectangle: cut to it, nothing written
    // outside either buffer.
    Rect(-20, -10, 60, 3, 2, 2, 1);
    Add({{-3000, 4.5f, 1}, {3000, 4.5f, 1}, {3000, 100, 1}}, 2);
    s.Flush();
    EXPECT_EQ("", s.scene.Compare(R"(
        aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
        aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
        aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
        ................................
        ................................
        bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
        bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
        bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb)",
                                  {{0, '.'}, {1, 'a'}, {2, 'b'}}));
    EXPECT_TRUE(s.scene.GuardIntact());
    EXPECT_TRUE(s.DepthGuardIntact());

    // A clip rectangle inside the buffer bounds the drawing the same way.
    s.scene.Fill(0);
    s.scene.canvas.x1 = 4;
    s.scene.canvas.y1 = 2;
    s.scene.canvas.x2 = 9;
    s.scene.canvas.y2 = 5;
    Rect(0, 0, 32, 8, 2, 2, 1);
    s.Flush();
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            if (s.scene.At(x, y))
            {
                ++drawn;
                EXPECT_TRUE(x >= 4 && x <= 9 && y >= 2 && y <= 5) << x << "," << y;
            }
    EXPECT_EQ(24, drawn);
}

TEST_F(SweepTest, TwistedPolygonsStayInsideTheTables)
{
    // Edges that cross, a winding flag that lies and a near-degenerate sliver: whatever they draw,
    // they read no reciprocal entry past the tables and write nothing off the canvas.
    Add({{0, 0, 1}, {31, 7, 2}, {31, 0, 1}, {0, 7, 4}}, 1);
    Add({{2, 1, 1}, {30, 2, 1}, {16, 7, 1}}, 2)->reversed ^= 1;
    Add({{0, 0.5f, 1}, {31, 0.6f, 1}, {0, 6.5f, 1}, {31, 6.4f, 1}, {16, 3, 1}}, 3);
    Add({{-1e6f, 0, 1}, {1e6f, 1, 1}, {-1e6f, 7, 1}}, 4);
    s.Flush();
    EXPECT_TRUE(s.scene.GuardIntact());
    EXPECT_TRUE(s.DepthGuardIntact());
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// The span buffer beside the other two rasterisers.

namespace
{
using rasterKit::Vertex;
using spanBufferTest::SpanScene;

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

float Uniform(uint32_t& seed, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(Next(seed) & 0xFFFF) / 65536.0f;
}

// A kit polygon over any number of vertices, with top and bottom vertex, depth range and winding
// worked out as the queue does.
std::unique_ptr<rasterKit::Polygon> MakePolygon(rasterKit::Scene& scene, const std::vector<Vertex>& vertices)
{
    auto poly = std::make_unique<rasterKit::Polygon>(scene, std::initializer_list<Vertex>{});
    for (const Vertex& v : vertices)
    {
        poly->positions.push_back({v.x, v.y, v.z});
        poly->texVertices.push_back({v.u, v.v});
        poly->intensities.push_back(v.light);
    }
    tsPolygon& r = poly->record;
    r.vertexCount = static_cast<int32_t>(vertices.size());
    r.vertices = poly->positions.data();
    r.texVertices = poly->texVertices.data();
    r.intensities = poly->intensities.data();
    r.geometryMode = TS_GEOMETRY_SOLID;
    r.topVertex = r.bottomVertex = 0;
    r.nearZ = r.farZ = vertices[0].z;
    float area = 0.0f;
    for (int i = 0; i < r.vertexCount; ++i)
    {
        const tsVector3& p = poly->positions[i];
        const tsVector3& q = poly->positions[(i + 1) % r.vertexCount];
        area += p.x * q.y - q.x * p.y;
        if (p.y < poly->positions[r.topVertex].y) r.topVertex = i;
        if (p.y > poly->positions[r.bottomVertex].y) r.bottomVertex = i;
        r.nearZ = std::min(r.nearZ, p.z);
        r.farZ = std::max(r.farZ, p.z);
    }
    r.reversed = area > 0.0f ? 1 : 0;
    return poly;
}

// A convex polygon of n vertices on an ellipse inside w x h, at depth z, in either winding.
std::vector<Vertex> RandomConvex(uint32_t& seed, int n, float w, float h, float z)
{
    const float rx = Uniform(seed, 1.0f, w / 2), ry = Uniform(seed, 1.0f, h / 2);
    const float cx = Uniform(seed, rx, w - rx), cy = Uniform(seed, ry, h - ry);
    std::vector<float> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(Uniform(seed, 0.0f, 6.2831853f));
    std::sort(angles.begin(), angles.end());
    if (Next(seed) & 1) std::reverse(angles.begin(), angles.end());
    std::vector<Vertex> v;
    for (float a : angles)
        v.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), z});
    return v;
}

TEST(SpanBufferScene, CoverageEqualsTheRasteriserWithoutDepth)
{
    SpanScene s(48, 32);
    rasterKit::Cel cel(1);
    uint32_t seed = 12345;
    int drawn = 0;
    for (int i = 0; i < 300; ++i)
    {
        const auto poly =
            MakePolygon(s.scene, RandomConvex(seed, 3 + static_cast<int>(Next(seed) % 8), 48, 32, 2));
        s.scene.Fill(0);
        s.Queue(*poly, cel.get());
        s.Flush();
        const std::vector<uint8_t> spanned = s.scene.Image();
        s.scene.Fill(0);
        tsRasterPoly_FillSolidFull(poly->get(), cel.get());
        ASSERT_EQ("", s.scene.CompareImage(spanned)) << "polygon " << i;
        drawn += std::count(spanned.begin(), spanned.end(), 1) > 0;
    }
    EXPECT_GT(drawn, 250);
}

TEST(SpanBufferScene, OverlappingPolygonsShowTheNearestAndLeaveItsDepth)
{
    // Polygons each at one depth, all different: the span buffer must show what painting them far to
    // near shows, and leave each visible pixel the depth of the polygon it shows.
    SpanScene s(64, 48);
    uint32_t seed = 777;
    for (int trial = 0; trial < 20; ++trial)
    {
        std::vector<std::unique_ptr<rasterKit::Polygon>> polys;
        std::vector<std::unique_ptr<rasterKit::Cel>> cels;
        std::vector<float> depths;
        for (int i = 0; i < 12; ++i)
        {
            depths.push_back(1.0f + 0.37f * static_cast<float>((i * 7 + trial) % 12));
            polys.push_back(MakePolygon(
                s.scene, RandomConvex(seed, 3 + static_cast<int>(Next(seed) % 6), 64, 48, depths[i])));
            cels.push_back(std::make_unique<rasterKit::Cel>(1 + i));
        }
        s.scene.Fill(0);
        s.ClearDepth(0);
        for (int i = 0; i < 12; ++i)
            s.Queue(*polys[i], cels[i]->get());
        s.Flush();
        const std::vector<uint8_t> spanned = s.scene.Image();

        std::vector<int> order(12);
        for (int i = 0; i < 12; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return depths[a] > depths[b]; });
        s.scene.Fill(0);
        for (int i : order)
            tsRasterPoly_FillSolidFull(polys[i]->get(), cels[i]->get());
        ASSERT_EQ("", s.scene.CompareImage(spanned)) << "trial " << trial;

        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int c = spanned[y * 64 + x];
                const int expected = c ? tsSpanBuffer_Fixed(1.0f / depths[c - 1]) >> 6 : 0;
                ASSERT_EQ(expected, s.Depth(x, y)) << "trial " << trial << " at " << x << "," << y;
            }
    }
}

TEST(SpanBufferScene, ThingsDrawnLaterHideBehindNearerWalls)
{
    // The span buffer draws a wall and writes its depth; a thing drawn afterwards by the
    // depth-buffered rasteriser shows only where it is nearer than the wall. Its near end pierces the
    // wall, and a thing at exactly the wall's depth stays behind it.
    SpanScene s(32, 8);
    tsRasterPolyZ_Startup();
    rasterKit::Cel wallCel(1), thingCel(2), tieCel(3);
    const auto wall = MakePolygon(s.scene, {{4, 0, 4}, {28, 0, 4}, {28, 8, 4}, {4, 8, 4}});
    const auto thing = MakePolygon(s.scene, {{0, 1, 8}, {20, 1, 2}, {20, 3, 2}, {0, 3, 8}});
    const auto tie = MakePolygon(s.scene, {{6, 5, 4}, {30, 5, 4}, {30, 7, 4}, {6, 7, 4}});
    s.ClearDepth(0);
    s.Queue(*wall, wallCel.get());
    s.Flush();

    tsRender_SetSpanBufferMode(0);
    tsRender_SetDepthMode(TS_DEPTH_TEST);
    s.Queue(*thing, thingCel.get());
    s.Queue(*tie, tieCel.get());
    s.Flush();
    tsRasterPolyZ_Shutdown();
    // 1/z of the thing passes the wall's 0.25 a third of the way along, between the
    // centres of columns 6 and 7.
    EXPECT_EQ("", s.scene.Compare(R"(
        ....aaaaaaaaaaaaaaaaaaaaaaaa....
        ttttaaatttttttttttttaaaaaaaa....
        ttttaaatttttttttttttaaaaaaaa....
        ....aaaaaaaaaaaaaaaaaaaaaaaa....
        ....aaaaaaaaaaaaaaaaaaaaaaaa....
        ....aaaaaaaaaaaaaaaaaaaaaaaa==..
        ....aaaaaaaaaaaaaaaaaaaaaaaa==..
        ....aaaaaaaaaaaaaaaaaaaaaaaa....)",
                                  {{0, '.'}, {1, 'a'}, {2, 't'}, {3, '='}}));
}

// Polygons tiling a region as a level's clipped walls do: some meet another along a line that the
// other's edge runs on past their own vertex (a vertex on a longer edge, as portal clipping and level
// geometry make them), at sub-pixel positions. Every pixel whose centre lies in the region belongs to
// exactly one of them, so each drawer, given the polygons one at a time on a canvas of a marker
// colour, must cover it exactly once, and nothing outside the region.
struct SeamCase
{
    const char* name;
    float x0, y0, x1, y1; // the region; no pixel centre lies on its border
    std::vector<std::vector<tsVector3>> polygons;
};

// The point of the segment a -> b at fraction t, as single-precision geometry makes it.
tsVector3 Along(const tsVector3& a, const tsVector3& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// A region split by the line a -> b (top to bottom) into one polygon on one side and pieces cut at
// `cuts` fractions along it on the other; `wholeOnLeft` puts the one polygon left of the line.
SeamCase SplitByLine(const char* name, float x0, float y0, float x1, float y1, tsVector3 a, tsVector3 b,
                     std::vector<float> cuts, bool wholeOnLeft)
{
    SeamCase c{name, x0, y0, x1, y1, {}};
    const float side = wholeOnLeft ? x0 : x1, other = wholeOnLeft ? x1 : x0;
    c.polygons.push_back({{side, a.y, 2}, a, b, {side, b.y, 2}});
    std::vector<tsVector3> points{a};
    for (float t : cuts)
        points.push_back(Along(a, b, t));
    points.push_back(b);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        c.polygons.push_back({points[i], {other, points[i].y, 2}, {other, points[i + 1].y, 2}, points[i + 1]});
    return c;
}

std::vector<SeamCase> SeamCases()
{
    std::vector<SeamCase> cases;
    // A nearly level line: the left piece of the lower side crosses row 11 alone, in one row.
    {
        const tsVector3 a{1.5f, 10.6f, 2}, b{60.5f, 12.6f, 2};
        const tsVector3 t = Along(a, b, 0.3f);
        cases.push_back({"a level line, a piece one row tall",
                         1.5f,
                         1.5f,
                         60.5f,
                         20.5f,
                         {{{1.5f, 1.5f, 2}, {60.5f, 1.5f, 2}, b, a},
                          {a, t, {t.x, 20.5f, 2}, {1.5f, 20.5f, 2}},
                          {t, b, {60.5f, 20.5f, 2}, {t.x, 20.5f, 2}}}});
    }
    // Long steep lines beside pieces of them, on either side: the long edge is stepped over hundreds
    // of rows, the pieces start afresh at their own vertices.
    const std::vector<float> cuts{0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
    for (const bool left : {true, false})
    {
        cases.push_back(SplitByLine("a long falling line", 0.5f, 0.5f, 150.5f, 333.9216f, {30.5119f, 0.5f, 2},
                                    {123.3198f, 333.9216f, 2}, cuts, left));
        cases.push_back(SplitByLine("a long rising line", 0.5f, 0.5f, 150.5f, 333.9216f, {123.3198f, 0.5f, 2},
                                    {30.5119f, 333.9216f, 2}, cuts, left));
        // Through pixel centres every fourth row, cut between them.
        cases.push_back(SplitByLine("a line through pixel centres", 0.5f, 0.5f, 150.5f, 300.5f, {10.625f, 0.5f, 2},
                                    {130.625f, 300.5f, 2}, {0.1371f, 0.4113f, 0.77f}, left));
    }
    return cases;
}

TEST(SeamScene, PolygonsMeetingAlongALineCoverEveryPixelOnce)
{
    constexpr uint8_t MARKER = 0;
    SpanScene s(160, 340, MARKER);
    rasterKit::Cel solid(1);
    rasterKit::Texture texture(3, 3, 1);
    struct Drawer
    {
        const char* name;
        bool textured;
        std::function<void(rasterKit::Polygon&, tsMaterialCel*)> draw;
    };
    const auto spanBuffer = [&](rasterKit::Polygon& p, tsMaterialCel* cel)
    {
        s.Queue(p, cel);
        s.Flush();
    };
    const Drawer drawers[] = {
        {"span buffer, solid", false, spanBuffer},
        {"span buffer, perspective", true, spanBuffer},
        {"without depth, solid", false,
         [](rasterKit::Polygon& p, tsMaterialCel* cel) { tsRasterPoly_FillSolidFull(p.get(), cel); }},
        {"without depth, perspective", true,
         [](rasterKit::Polygon& p, tsMaterialCel* cel) { tsRasterPoly_FillPerspFull(p.get(), cel); }},
        {"depth-tested, solid", false,
         [&](rasterKit::Polygon& p, tsMaterialCel* cel)
         {
             s.ClearDepth(0);
             tsRasterPolyZ_FillSolidFull(p.get(), cel);
         }},
        {"depth-tested, perspective", true,
         [&](rasterKit::Polygon& p, tsMaterialCel* cel)
         {
             s.ClearDepth(0);
             tsRasterPolyZ_FillPerspFull(p.get(), cel);
         }},
    };
    for (const SeamCase& c : SeamCases())
    {
        std::vector<std::unique_ptr<rasterKit::Polygon>> polys;
        for (const std::vector<tsVector3>& vertices : c.polygons)
        {
            std::vector<Vertex> v;
            for (const tsVector3& p : vertices)
                v.push_back({p.x, p.y, p.z, p.x * 0.37f, p.y * 0.37f});
            polys.push_back(MakePolygon(s.scene, v));
        }
        for (const Drawer& d : drawers)
        {
            std::vector<int> covered(160 * 340, 0);
            for (auto& poly : polys)
            {
                tsPolygon* p = poly->get();
                p->geometryMode = d.textured ? TS_GEOMETRY_TEXTURE : TS_GEOMETRY_SOLID;
                p->lightingMode = TS_LIGHTING_FULL;
                p->textureMode = TS_TEXTURE_PERSPECTIVE;
                s.scene.Fill(MARKER);
                d.draw(*poly, d.textured ? texture.get() : solid.get());
                for (int y = 0; y < 340; ++y)
                    for (int x = 0; x < 160; ++x)
                        covered[y * 160 + x] += s.scene.At(x, y) != MARKER;
            }
            int uncovered = 0, twice = 0, outside = 0;
            for (int y = 0; y < 340; ++y)
                for (int x = 0; x < 160; ++x)
                {
                    const bool in = x > c.x0 && x < c.x1 && y > c.y0 && y < c.y1;
                    const int n = covered[y * 160 + x];
                    uncovered += in && n == 0;
                    twice += in && n > 1;
                    outside += !in && n > 0;
                }
            EXPECT_EQ(0, uncovered) << c.name << ", " << d.name;
            EXPECT_EQ(0, twice) << c.name << ", " << d.name;
            EXPECT_EQ(0, outside) << c.name << ", " << d.name;
        }
    }
    EXPECT_TRUE(s.scene.GuardIntact());
    EXPECT_TRUE(s.DepthGuardIntact());
}

TEST(SpanBufferScene, WallDepthLastsUntilALaterFlushCoversItsPixels)
{
    // The game never clears the depth buffer between frames: where a later flush leaves pixels
    // uncovered, a thing drawn there is tested against the depth an earlier flush wrote, also in rows
    // that nothing tested in between. First frame: a far wall over the whole canvas and a near one
    // over its right half; a thing over the top three rows only. Second frame: a wall over the top
    // four rows alone, then a thing over the bottom six, between the two first walls in depth.
    SpanScene s(16, 8);
    tsRasterPolyZ_Startup();
    rasterKit::Cel farCel(1), nearCel(2), topCel(3), firstCel(4), secondCel(5);
    const auto farWall = MakePolygon(s.scene, {{0, 0, 8}, {16, 0, 8}, {16, 8, 8}, {0, 8, 8}});
    const auto nearWall = MakePolygon(s.scene, {{8, 0, 2}, {16, 0, 2}, {16, 8, 2}, {8, 8, 2}});
    const auto firstThing = MakePolygon(s.scene, {{0, 0, 3}, {16, 0, 3}, {16, 3, 3}, {0, 3, 3}});
    const auto topWall = MakePolygon(s.scene, {{0, 0, 4}, {16, 0, 4}, {16, 4, 4}, {0, 4, 4}});
    const auto secondThing = MakePolygon(s.scene, {{0, 2, 3}, {16, 2, 3}, {16, 8, 3}, {0, 8, 3}});
    s.ClearDepth(0);
    auto tested = [&](rasterKit::Polygon& thing, tsMaterialCel* cel)
    {
        tsRender_SetSpanBufferMode(0);
        tsRender_SetDepthMode(TS_DEPTH_TEST);
        s.Queue(thing, cel);
        s.Flush();
        tsRender_SetSpanBufferMode(1);
        tsRender_SetDepthMode(TS_DEPTH_WRITE);
    };
    s.Queue(*farWall, farCel.get());
    s.Queue(*nearWall, nearCel.get());
    s.Flush();
    tested(*firstThing, firstCel.get());
    EXPECT_EQ("", s.scene.Compare(R"(
        ttttttttbbbbbbbb
        ttttttttbbbbbbbb
        ttttttttbbbbbbbb
        aaaaaaaabbbbbbbb
        aaaaaaaabbbbbbbb
        aaaaaaaabbbbbbbb
        aaaaaaaabbbbbbbb
        aaaaaaaabbbbbbbb)",
                                  {{1, 'a'}, {2, 'b'}, {4, 't'}}));

    s.Queue(*topWall, topCel.get());
    s.Flush();
    tested(*secondThing, secondCel.get());
    tsRasterPolyZ_Shutdown();
    EXPECT_EQ("", s.scene.Compare(R"(
        cccccccccccccccc
        cccccccccccccccc
        uuuuuuuuuuuuuuuu
        uuuuuuuuuuuuuuuu
        uuuuuuuubbbbbbbb
        uuuuuuuubbbbbbbb
        uuuuuuuubbbbbbbb
        uuuuuuuubbbbbbbb)",
                                  {{2, 'b'}, {3, 'c'}, {5, 'u'}}));
}

// The depth a flush notes instead of writing reaches every reader as the drawers would have written
// it. Frames of random polygons in every plain and keyed mode, some covering the canvas and some a few
// rows or columns of it, each followed by things that test depth (a few rows) and now and then by a
// depth clear of the whole canvas or of a clip rectangle, are drawn once with the depth noted and once
// written as the spans draw (frames that cover every column but one keep that column's older depth):
// every frame's picture and the depth at the end must be the same, in both
// encodings of the list drawers. A run of many frames that never covers a row whole fills the note
// pool and makes it compact and write its notes.
TEST(SpanBufferScene, NotedDepthReachesEveryReaderAsWrittenDepthWould)
{
    constexpr int W = 96, H = 40;
    SpanScene s(W, H);
    tsRasterPolyZ_Startup();
    rasterKit::Texture plain(5, 5, 3, false, rasterKit::Noise);
    rasterKit::Texture keyed(5, 5, 1, true, [](int, int u, int v) { return static_cast<uint8_t>((u + 2 * v) % 3 ? 40 + u : 0); });
    rasterKit::Cel solid(7), thingCel(9);
    const int savedVex = tsSpanBufferDraw_vex;
    struct Run
    {
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<uint16_t> depth;
        uint32_t noted = 0; // spans whose depth was still noted after a frame's flush
    };
    // One sequence of frames from the seed, with the depth noted or not.
    auto draw = [&](uint32_t seed, int frames, bool narrow, int note)
    {
        tsSpanBuffer_noteDepth = note;
        Run run;
        s.scene.Fill(0);
        s.ClearDepth(0);
        for (int f = 0; f < frames; ++f)
        {
            std::vector<std::unique_ptr<rasterKit::Polygon>> polys;
            const int count = narrow ? 12 : 2 + static_cast<int>(Next(seed) % 6);
            for (int i = 0; i < count; ++i)
            {
                std::vector<Vertex> v;
                const uint32_t cover = Next(seed) % 4;
                if (!narrow && i == 0 && cover == 0)
                    v = {{0, 0, 9}, {W, 0, 9}, {W, H, 9}, {0, H, 9}}; // the whole canvas, far
                else if (!narrow && i == 0 && cover == 1)
                    v = {{0, 0, 9}, {W - 1, 0, 9}, {W - 1, H, 9}, {0, H, 9}}; // all but the last column
                else if (!narrow && i == 0 && cover == 2)
                    v = {{1, 0, 9}, {W, 0, 9}, {W, H, 9}, {1, H, 9}}; // all but the first
                else if (narrow)
                {
                    // Short stretches of a few rows that never reach the canvas's sides.
                    const float x = Uniform(seed, 1.0f, W - 20.0f), y = Uniform(seed, 0.0f, H - 4.0f);
                    v = {{x, y, 3}, {x + 18, y, 5}, {x + 18, y + 3, 5}, {x, y + 3, 3}};
                }
                else
                    v = RandomConvex(seed, 3 + static_cast<int>(Next(seed) % 5), W, H, 1.0f);
                for (Vertex& p : v)
                {
                    if (!narrow) p.z = Uniform(seed, 1.0f, 8.0f);
                    p.u = p.x * 0.7f;
                    p.v = p.y * 0.9f;
                    p.light = Uniform(seed, 0.0f, 63.0f);
                }
                polys.push_back(MakePolygon(s.scene, v));
                const int mode = static_cast<int>(Next(seed) % 7);
                tsPolygon* q = s.Queue(*polys.back(), mode == 0 ? solid.get() : mode >= 5 ? keyed.get() : plain.get());
                q->geometryMode = mode == 0 ? TS_GEOMETRY_SOLID : TS_GEOMETRY_TEXTURE;
                q->lightingMode = mode == 2 || mode == 6 ? TS_LIGHTING_GOURAUD : mode == 3 ? TS_LIGHTING_DIFFUSE : TS_LIGHTING_FULL;
                q->faceLight = 0.5f;
                q->textureMode = mode == 4 || mode == 5 ? TS_TEXTURE_AFFINE : TS_TEXTURE_PERSPECTIVE;
            }
            s.Flush();
            run.noted += tsSpanBuffer_NotedSpans();
            // Things tested against the depth, over a few rows.
            tsRender_SetSpanBufferMode(0);
            tsRender_SetDepthMode(TS_DEPTH_TEST);
            const int things = static_cast<int>(Next(seed) % 3);
            for (int i = 0; i < things; ++i)
            {
                const float x = Uniform(seed, 0.0f, W - 30.0f), y = Uniform(seed, 0.0f, H - 6.0f);
                polys.push_back(MakePolygon(s.scene, {{x, y, 2, 0, 0}, {x + 30, y, 6, 20, 0}, {x + 30, y + 5, 6, 20, 5}, {x, y + 5, 2, 0, 5}}));
                s.Queue(*polys.back(), thingCel.get());
            }
            s.Flush();
            tsRender_SetSpanBufferMode(1);
            tsRender_SetDepthMode(TS_DEPTH_WRITE);
            // Now and then a clear, of the whole canvas or of a clip rectangle inside it.
            if (Next(seed) % 8 == 0)
            {
                const bool rect = Next(seed) % 2;
                const tsCanvas saved = s.scene.canvas;
                if (rect)
                {
                    s.scene.canvas.flags |= TSCANVAS_EXPLICIT_RECT;
                    s.scene.canvas.x1 = 10;
                    s.scene.canvas.y1 = 5;
                    s.scene.canvas.x2 = W - 11;
                    s.scene.canvas.y2 = H - 6;
                }
                const uint32_t flags = tsRender_GetFlags();
                tsRender_SetFlags(flags | TS_RENDER_CLEAR_DEPTH);
                tsCamera_ClearDepth();
                tsRender_SetFlags(flags);
                s.scene.canvas = saved;
                // A thing across the whole width finds the cleared depth inside the rectangle and the
                // frame's outside it.
                const float y = Uniform(seed, 0.0f, H - 8.0f);
                polys.push_back(MakePolygon(s.scene, {{0, y, 2}, {W, y, 6}, {W, y + 8, 6}, {0, y + 8, 2}}));
                tsRender_SetSpanBufferMode(0);
                tsRender_SetDepthMode(TS_DEPTH_TEST);
                s.Queue(*polys.back(), thingCel.get());
                s.Flush();
                tsRender_SetSpanBufferMode(1);
                tsRender_SetDepthMode(TS_DEPTH_WRITE);
            }
            run.pictures.push_back(s.scene.Image());
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                run.depth.push_back(s.Depth(x, y));
        return run;
    };
    for (int vex = 0; vex <= tsSpanBufferDraw_VexAvailable(); ++vex)
        for (uint32_t trial = 0; trial < 24; ++trial)
        {
            tsSpanBufferDraw_vex = vex;
            const bool narrow = trial == 0;
            const int frames = narrow ? 900 : 12;
            const Run written = draw(trial * 7919u + 1, frames, narrow, 0);
            const Run noted = draw(trial * 7919u + 1, frames, narrow, 1);
            EXPECT_EQ(0u, written.noted);
            EXPECT_GT(noted.noted, 0u) << "trial " << trial;
            for (int f = 0; f < frames; ++f)
                ASSERT_EQ(written.pictures[f], noted.pictures[f]) << "trial " << trial << " frame " << f << " vex " << vex;
            ASSERT_EQ(written.depth, noted.depth) << "trial " << trial << " vex " << vex;
        }
    tsSpanBufferDraw_vex = savedVex;
    tsSpanBuffer_noteDepth = 1;
    tsRasterPolyZ_Shutdown();
    EXPECT_TRUE(s.DepthGuardIntact());
}
} // namespace

namespace
{
TEST(TextureCheck, EveryDrawingPathPaintsAnUndrawableTextureWithItsCelColour)
{
    // A textured polygon whose texture no rasteriser can read (here a 16-bit one) is drawn solid with
    // the cel's colour by the span buffer and by both per-polygon paths alike; a readable one is
    // textured by all three.
    for (bool damaged : {false, true})
    {
        for (int path = 0; path < 3; ++path)
        {
            spanBufferTest::SpanScene s(8, 8);
            s.ClearDepth(0); // the farthest, for the depth-tested path
            rasterKit::Texture t(3, 3, 1);
            t.cel.colour = 200;
            if (damaged) t.mips[0].format.colorFormat.bitsPerPixel = 16;
            rasterKit::Polygon poly(s.scene, {{0, 0, 1, 0, 0}, {8, 0, 1, 8, 0}, {8, 8, 1, 8, 8}, {0, 8, 1, 0, 8}});
            tsPolygon* p = s.Queue(poly, t.get());
            p->geometryMode = TS_GEOMETRY_TEXTURE;
            p->lightingMode = TS_LIGHTING_FULL;
            p->textureMode = TS_TEXTURE_PERSPECTIVE;
            if (path == 0)
                s.Flush();
            else
            {
                tsCache_Reset();
                if (path == 1)
                    tsCache_DrawPolygon(p);
                else
                    tsCache_DrawPolygonZ(p);
            }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(damaged ? 200 : rasterKit::Texel(0, x, y), s.scene.At(x, y))
                        << "path " << path << " damaged " << damaged << " at " << x << "," << y;
        }
    }
}
} // namespace
