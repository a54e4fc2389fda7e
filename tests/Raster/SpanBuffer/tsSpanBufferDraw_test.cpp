#include "tsSpanBufferDraw.h"

#include "spanBufferScene.h"
#include "tsRaster.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using rasterKit::Vertex;
using spanBufferTest::DEPTH_CLEAR;
using spanBufferTest::SpanScene;

constexpr int32_t ONE = 65536;

tsSpan MakeSpan(int x, int count, int y)
{
    tsSpan s{};
    s.x = x;
    s.count = count;
    s.y = y;
    return s;
}

// The module texture state for mip level `level` of a kit texture.
void Use(const rasterKit::Texture& t, int level, int32_t uBias = 0x8000, int32_t vBias = 0x8000)
{
    tsSpanBufferDraw_mipLevel = level;
    tsSpanBufferDraw_texels = t.mips[level].pixels;
    tsSpanBufferDraw_log2Width = t.texture.log2Width - level;
    tsSpanBufferDraw_texWidth = t.mips[level].format.bytesPerRow;
    tsSpanBufferDraw_uMask = static_cast<uint32_t>(t.texture.widthMask >> level) << 16;
    tsSpanBufferDraw_vMask = static_cast<uint32_t>(t.texture.heightMask >> level)
                             << tsSpanBufferDraw_log2Width;
    tsSpanBufferDraw_uBias = uBias;
    tsSpanBufferDraw_vBias = vBias;
}

// Perspective state of a span whose 1/z, u/z and v/z change by the given amounts per pixel.
void UsePlane(float dInvZ, float dUZ, float dVZ)
{
    tsSpanBufferDraw_dInvZdx = dInvZ;
    tsSpanBufferDraw_dUZdx = dUZ;
    tsSpanBufferDraw_dVZdx = dVZ;
    tsSpanBufferDraw_dInvZdx16 = 16.0f * dInvZ;
    tsSpanBufferDraw_dUZdx16 = 16.0f * dUZ;
    tsSpanBufferDraw_dVZdx16 = 16.0f * dVZ;
}

// A texture whose texel names its column (mod 256): the colour drawn tells the u it was fetched at.
uint8_t Column(int, int u, int)
{
    return static_cast<uint8_t>(u);
}

struct DrawTest : ::testing::Test
{
    DrawTest() : s(64, 8) {}
    uint8_t At(int x, int y) { return s.scene.At(x, y); }
    // The record drawn by a list drawer: only its span list and the fields the drawers copy.
    tsSpanPoly Record(tsSpan* first)
    {
        tsSpanPoly r{};
        r.spanHead = first;
        return r;
    }
    SpanScene s;
};

using Family = std::vector<tsSpanBufferDrawSpanFn>;
const Family AFFINE_FULL(tsSpanBufferDraw_familyAffineFull, tsSpanBufferDraw_familyAffineFull + 7);
const Family AFFINE_FLAT(tsSpanBufferDraw_familyAffineFlat, tsSpanBufferDraw_familyAffineFlat + 7);
const Family AFFINE_GOURAUD(tsSpanBufferDraw_familyAffineGouraud, tsSpanBufferDraw_familyAffineGouraud + 7);
const Family PERSP_FULL(tsSpanBufferDraw_familyPerspFull, tsSpanBufferDraw_familyPerspFull + 7);
const Family PERSP_FLAT(tsSpanBufferDraw_familyPerspFlat, tsSpanBufferDraw_familyPerspFlat + 7);
const Family PERSP_GOURAUD(tsSpanBufferDraw_familyPerspGouraud, tsSpanBufferDraw_familyPerspGouraud + 7);

// ---------------------------------------------------------------------------------------------------
// Depth write.

TEST_F(DrawTest, DepthIsWrittenInPairsFromTheFlooredStart)
{
    tsSpanBufferDraw_dInvZdxFixed = 0;
    tsSpan a = MakeSpan(1, 5, 0);
    a.invZ = 0.5f;
    tsSpanBufferDraw_WriteSpanDepth(&a);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(x >= 1 && x <= 5 ? 512 : DEPTH_CLEAR, s.Depth(x, 0)) << x;

    // One pixel, on a 4-byte boundary and off it: exactly one value.
    for (int x : {2, 3})
    {
        tsSpan one = MakeSpan(x, 1, 1);
        one.invZ = 0.25f;
        tsSpanBufferDraw_WriteSpanDepth(&one);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(i == x ? 256 : DEPTH_CLEAR, s.Depth(i, 1)) << x << " " << i;
        s.ClearDepth(DEPTH_CLEAR);
    }

    // Four pixels from an address 2 past a 4-byte boundary: a single, a pair and a single, stepping
    // the 16.16 value by the record's step from its floor.
    ASSERT_EQ(2u, reinterpret_cast<uintptr_t>(&s.Depth(3, 2)) % 4);
    tsSpan four = MakeSpan(3, 4, 2);
    four.invZ = 0.3f; // 19660.8 in 16.16
    tsSpanBufferDraw_dInvZdxFixed = 1000;
    tsSpanBufferDraw_WriteSpanDepth(&four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((19660 + 1000 * i) >> 6, s.Depth(3 + i, 2)) << i;
    EXPECT_EQ(DEPTH_CLEAR, s.Depth(7, 2));

    // With shift 6 both writers agree; with another shift the general one uses it.
    for (int shift : {6, 4, 0})
    {
        s.scene.canvas.depthShift = shift;
        tsSpan row = MakeSpan(0, 9, 3);
        row.invZ = 0.7f;
        tsSpanBufferDraw_dInvZdxFixed = -37;
        tsSpanBufferDraw_WriteSpanDepthShift(&row);
        std::vector<uint16_t> general;
        for (int x = 0; x < 9; ++x)
            general.push_back(s.Depth(x, 3));
        const int32_t z0 = static_cast<int32_t>(std::floor(0.7f * 65536.0f));
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(std::min<uint32_t>(static_cast<uint32_t>(z0 - 37 * x) >> shift, 0xFFFF), general[x])
                << shift;
        if (shift == 6)
        {
            tsSpanBufferDraw_WriteSpanDepth(&row);
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(general[x], s.Depth(x, 3));
        }
    }
}

// Spans whose ends both lie inside the 16-bit range are written by a plain store loop; every other
// span by the clamping one. Both must give each pixel the clamped value of its own 1/z.
TEST_F(DrawTest, DepthSpansAtTheEndsOfTheRangeAreClampedPixelByPixel)
{
    constexpr int32_t TOP = (0xFFFF << 6) | 63; // the largest 16.16 value that still fits, shift 6
    const struct
    {
        int32_t z0, step, count;
    } cases[] = {
        {TOP - 7 * 3, 3, 8},  // ends exactly on the top
        {TOP - 7 * 3, 4, 8},  // passes it on the last pixel
        {0, 5, 8},            // starts exactly on the bottom
        {7 * 5 - 1, -5, 8},   // steps below it on the last pixel
        {TOP, 0, 8},          // flat on the top
        {64, -1, 100},        // down through zero
        {1000, 70000, 100},   // up through the top
    };
    for (const auto& c : cases)
    {
        s.ClearDepth(DEPTH_CLEAR);
        tsSpan row = MakeSpan(0, c.count, 3);
        row.invZ = static_cast<float>(c.z0) / 65536.0f;
        ASSERT_EQ(tsSpanBuffer_Fixed(row.invZ), c.z0);
        tsSpanBufferDraw_dInvZdxFixed = c.step;
        tsSpanBufferDraw_WriteSpanDepth(&row);
        for (int x = 0; x < c.count; ++x)
        {
            const int64_t z = int64_t{c.z0} + int64_t{c.step} * x;
            const int64_t expected = z < 0 ? 0 : std::min<int64_t>(z >> 6, 0xFFFF);
            ASSERT_EQ(expected, s.Depth(x, 3)) << c.z0 << " " << c.step << " " << x;
        }
    }
}

TEST_F(DrawTest, DepthNearerThanTheBufferHoldsSaturates)
{
    // 1/z of 100 (nearer than 1/64) is 102400 with shift 6, which would wrap to 36864, far behind
    // everything. Stepping down through the limit, the values below it come out exact again.
    tsSpan near = MakeSpan(0, 4, 0);
    near.invZ = 100.0f;
    tsSpanBufferDraw_dInvZdxFixed = -(1 << 20);
    tsSpanBufferDraw_WriteSpanDepth(&near);
    EXPECT_EQ(0xFFFF, s.Depth(0, 0));
    EXPECT_EQ(0xFFFF, s.Depth(1, 0));
    EXPECT_EQ(0xFFFF, s.Depth(2, 0));
    EXPECT_EQ((6553600 - 3 * (1 << 20)) >> 6, s.Depth(3, 0));
    // The same through the general writer and in a keyed span.
    s.scene.canvas.depthShift = 5;
    tsSpanBufferDraw_WriteSpanDepthShift(&near);
    EXPECT_EQ(0xFFFF, s.Depth(0, 0));
    s.scene.canvas.depthShift = 6;
    rasterKit::Texture t(3, 3, 1, true);
    Use(t, 0);
    tsSpan keyed = MakeSpan(0, 2, 1);
    keyed.invZ = 100.0f;
    tsSpanBufferDraw_SpanAffineFullKeyed(&keyed);
    tsSpanBufferDraw_SpanPerspFullKeyed(&keyed);
    EXPECT_EQ(0xFFFF, s.Depth(0, 1));
    EXPECT_EQ(0xFFFF, s.Depth(1, 1));
}

TEST(SpanBufferDepth, SlopedPolygonsStoreTheirDepthAndNothingFarWrapsToNearest)
{
    // A wall receding from depth 150 to 300 across a 640-pixel row: the per-pixel depth step is
    // floored to -1/65536, which walks the 16.16 accumulator below zero long before the right edge.
    // Past that point the stored value is the farthest (0), never the nearest, so whatever is drawn
    // there later still shows.
    SpanScene s(640, 4);
    for (int solidOrTextured = 0; solidOrTextured < 2; ++solidOrTextured)
    {
        s.ClearDepth(DEPTH_CLEAR);
        rasterKit::Texture t(3, 3, 1);
        rasterKit::Cel flat(5);
        rasterKit::Polygon wall(s.scene, {{0, 0, 150, 0, 0}, {640, 0, 300, 64, 0}, {640, 4, 300, 64, 8},
                                          {0, 4, 150, 0, 8}});
        tsPolygon* p = s.Queue(wall, solidOrTextured ? t.get() : flat.get());
        p->geometryMode = solidOrTextured ? TS_GEOMETRY_TEXTURE : TS_GEOMETRY_SOLID;
        p->textureMode = TS_TEXTURE_AFFINE; // the row sweep's floored step, as for solid records
        s.Flush();
        for (int y = 0; y < 4; ++y)
        {
            // The left end stores 1/150 in 16.16 shifted by 6; from there the value only falls.
            EXPECT_EQ(static_cast<int>(std::floor(65536.0f / 150.0f)) >> 6, s.Depth(0, y)) << y;
            for (int x = 1; x < 640; ++x)
                ASSERT_LE(s.Depth(x, y), s.Depth(x - 1, y)) << solidOrTextured << " at " << x << "," << y;
            EXPECT_EQ(0, s.Depth(639, y)) << solidOrTextured;
        }
    }

    // Keyed spans store the same value under the texels they draw.
    rasterKit::Texture keyed(3, 3, 1, true);
    tsSpanBufferDraw_mipLevel = 0;
    tsSpanBufferDraw_texels = keyed.mips[0].pixels;
    tsSpanBufferDraw_log2Width = 3;
    tsSpanBufferDraw_uMask = 7u << 16;
    tsSpanBufferDraw_vMask = 7u << 3;
    tsSpanBufferDraw_dInvZdxFixed = -100;
    tsSpan span = MakeSpan(0, 4, 0);
    span.invZ = 200.0f / 65536.0f; // 200, 100, 0, -100 in 16.16
    s.ClearDepth(DEPTH_CLEAR);
    s.scene.canvas.depthShift = 0;
    tsSpanBufferDraw_SpanAffineFullKeyed(&span);
    EXPECT_EQ(200, s.Depth(0, 0));
    EXPECT_EQ(100, s.Depth(1, 0));
    EXPECT_EQ(0, s.Depth(2, 0));
    EXPECT_EQ(0, s.Depth(3, 0));
}

// ---------------------------------------------------------------------------------------------------
// Untextured modes.

TEST_F(DrawTest, WireframeMarksBothEndsAndNoDepth)
{
    tsSpan spans[3] = {MakeSpan(2, 1, 0), MakeSpan(5, 4, 1), MakeSpan(20, 30, 2)};
    spans[0].next = &spans[1];
    spans[1].next = &spans[2];
    tsSpanPoly r = Record(spans);
    r.colour = 0x1207; // only the low byte is a colour
    tsSpanBufferDraw_DrawListWire(&r);
    EXPECT_EQ("", s.scene.Compare(R"(
        ..#.............................................................
        .....#..#.......................................................
        ....................#............................#..............
        ................................................................
        ................................................................
        ................................................................
        ................................................................
        ................................................................)",
                                  {{0, '.'}, {7, '#'}}));
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(DEPTH_CLEAR, s.Depth(x, 2));
}

TEST_F(DrawTest, SolidSpansFillAndWriteTheirDepth)
{
    tsSpan spans[2] = {MakeSpan(0, 7, 0), MakeSpan(61, 3, 1)};
    spans[0].next = &spans[1];
    spans[0].invZ = spans[1].invZ = 0.5f;
    tsSpanPoly r = Record(spans);
    r.colour = 9;
    r.dInvZdxFixed = 64;
    tsSpanBufferDraw_DrawListSolidFull(&r);
    for (int x = 0; x < 8; ++x)
    {
        EXPECT_EQ(x < 7 ? 9 : 0, At(x, 0));
        EXPECT_EQ(x < 7 ? 512 + x : DEPTH_CLEAR, s.Depth(x, 0));
    }
    EXPECT_EQ(9, At(63, 1));
    EXPECT_EQ(0, At(60, 1));
    EXPECT_TRUE(s.scene.GuardIntact());

    // One-level rows: level 62.9 lies in row 62, 63.0 in row 63.
    rasterKit::Cel cel(9);
    rasterKit::Polygon poly(s.scene, {{0, 0}, {4, 0}, {4, 4}});
    tsSpanPoly lit{};
    lit.polygon = poly.get();
    tsSpanBufferDraw_SetupSolidDiffuse(&lit, cel.get(), 62.9f);
    EXPECT_EQ(rasterKit::Light(62, 9), lit.colour);
    tsSpanBufferDraw_SetupSolidDiffuse(&lit, cel.get(), 63.0f);
    EXPECT_EQ(rasterKit::Light(63, 9), lit.colour);
    EXPECT_EQ(tsSpanBufferDraw_DrawListSolidFlat, lit.drawList);
    EXPECT_EQ(tsSpanBufferDraw_SetupEdgeSolidFlat, lit.setupEdge);
}

TEST_F(DrawTest, GouraudRowsStepAndWrap)
{
    struct Case
    {
        float light, step;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {10.5f, 0.25f, {10, 10, 11, 11, 11, 11, 12}},
        {63.5f, 0.5f, {63, 0, 0, 1}},      // past row 63 the row wraps to 0
        {-0.5f, -0.75f, {63, 62, 62, 61}}, // below 0 it wraps to 63
    };
    int y = 0;
    for (const Case& c : cases)
    {
        tsSpan span = MakeSpan(3, static_cast<int>(c.rows.size()), y);
        span.light = static_cast<int32_t>(c.light * ONE);
        span.dLight = static_cast<int32_t>(c.step * ONE);
        tsSpanPoly r = Record(&span);
        r.colour = 40;
        r.lightRow = s.scene.colormap.lightTable;
        tsSpanBufferDraw_DrawListSolidGouraud(&r);
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(rasterKit::Light(c.rows[i], 40), At(3 + static_cast<int>(i), y)) << c.light << " " << i;
        ++y;
    }
}

TEST_F(DrawTest, SharedEdgesLeaveNoGapsAndNoOverlap)
{
    // A quadrilateral cut along a slanted diagonal into two triangles: every pixel inside is drawn by
    // exactly one of them, so the background shows nowhere inside and the depth shift changes
    // nothing of the colours.
    std::vector<uint8_t> pictures[2];
    for (int shift : {6, 3})
    {
        s.scene.Fill(0);
        s.scene.canvas.depthShift = shift;
        rasterKit::Polygon a(s.scene, {{1.3f, 0.2f}, {60.7f, 1.9f}, {9.1f, 7.8f}});
        rasterKit::Polygon b(s.scene, {{60.7f, 1.9f}, {52.4f, 7.9f}, {9.1f, 7.8f}});
        rasterKit::Cel ca(1), cb(2);
        s.Queue(a, ca.get())->geometryMode = TS_GEOMETRY_SOLID;
        s.Queue(b, cb.get())->geometryMode = TS_GEOMETRY_SOLID;
        s.Flush();
        pictures[shift == 6 ? 0 : 1] = s.scene.Image();
        for (int y = 2; y <= 7; ++y)
            for (int x = 13; x <= 50; ++x)
                ASSERT_NE(0, At(x, y)) << x << "," << y;
        EXPECT_EQ(65536 >> shift, s.Depth(30, 4));
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

// ---------------------------------------------------------------------------------------------------
// Gradients and mip choice.

struct GradientTest : DrawTest
{
    // A record over a polygon of the given vertices, with its texture coordinates.
    tsSpanPoly* Prepare(std::initializer_list<Vertex> vertices)
    {
        poly = std::make_unique<rasterKit::Polygon>(s.scene, vertices);
        record = tsSpanPoly{};
        record.polygon = poly->get();
        return &record;
    }
    std::unique_ptr<rasterKit::Polygon> poly;
    tsSpanPoly record{};
};

// d(u/z)/dx of the plane through three of the record's vertices, worked out independently.
double PlaneDx(const tsSpanPoly& r, int a, int b, int c)
{
    const tsVector3* v = r.polygon->vertices;
    const double q[3] = {r.uOverZ[a], r.uOverZ[b], r.uOverZ[c]};
    const double x[3] = {v[a].x, v[b].x, v[c].x}, y[3] = {v[a].y, v[b].y, v[c].y};
    // q = A x + B y + C through the three points (Cramer).
    const double det = x[0] * (y[1] - y[2]) - y[0] * (x[1] - x[2]) + (x[1] * y[2] - x[2] * y[1]);
    return (q[0] * (y[1] - y[2]) - y[0] * (q[1] - q[2]) + (q[1] * y[2] - q[2] * y[1])) / det;
}

TEST_F(GradientTest, TheGradientTriangleIsChosenAsDocumented)
{
    // u is not a plane over these quads, so the gradient shows which three vertices were taken.
    struct Case
    {
        std::vector<Vertex> v;
        int t, b, s;
    };
    const Case cases[] = {
        // A triangle takes vertices 0, 1 and 2 whatever their places.
        {{{10, 6, 1, 0, 0}, {2, 1, 1, 5, 0}, {20, 0, 1, 9, 3}}, 0, 1, 2},
        // The top vertex directly followed by the bottom one: walk backwards, take the farthest from
        // the midline.
        {{{10, 0, 1, 0, 0}, {12, 8, 1, 7, 0}, {30, 6, 1, 3, 9}, {20, 2, 1, 20, 1}}, 0, 1, 2},
        // Bottom vertex before the top one: walk forwards.
        {{{12, 8, 1, 7, 0}, {10, 0, 1, 0, 0}, {20, 2, 1, 20, 1}, {30, 6, 1, 3, 9}}, 1, 0, 3},
        // Neither next to the other: the vertex after the top one decides, and it is far from the
        // line between them, so forwards.
        {{{10, 0, 1, 0, 0}, {30, 2, 1, 5, 5}, {20, 8, 1, 1, 8}, {2, 5, 1, 40, 2}, {4, 1, 1, 11, 7}}, 0, 2, 1},
        // The vertex after the top one within a pixel of both ends in x: backwards.
        {{{10, 0, 1, 0, 0}, {11, 3, 1, 7, 0}, {10.5f, 10, 1, 3, 0}, {2, 6, 1, 20, 0}, {4, 2, 1, 11, 0}}, 0, 2, 3},
        // ... or within a pixel of the line from the top to the bottom vertex in y: backwards.
        {{{10, 0, 1, 0, 0}, {20, 5.5f, 1, 7, 0}, {30, 10, 1, 3, 0}, {12, 9, 1, 20, 0}, {5, 4, 1, 11, 0}}, 0, 2, 4},
        // A vertical line from top to bottom: every vertex is off it, forwards.
        {{{10, 0, 1, 0, 0}, {25, 5, 1, 7, 0}, {10, 10, 1, 3, 0}, {2, 5, 1, 20, 0}}, 0, 2, 1},
        // Of equal distances from the midline the vertex met first is kept.
        {{{10, 0, 1, 0, 0}, {30, 3, 1, 7, 0}, {30, 7, 1, 3, 0}, {10, 10, 1, 20, 0}, {0, 5, 1, 11, 0}}, 0, 3, 1},
        // Walking backwards over vertices on the midline only, the vertex after the top one stays.
        {{{10, 0, 1, 0, 0}, {11, 4, 1, 7, 0}, {10, 10, 1, 3, 0}, {10, 6, 1, 20, 0}}, 0, 2, 1},
    };
    for (const Case& c : cases)
    {
        poly = std::make_unique<rasterKit::Polygon>(s.scene, std::initializer_list<Vertex>{});
        for (const Vertex& v : c.v)
        {
            poly->positions.push_back({v.x, v.y, v.z});
            poly->texVertices.push_back({v.u, v.v});
        }
        tsPolygon* p = poly->get();
        p->vertexCount = static_cast<int32_t>(c.v.size());
        p->vertices = poly->positions.data();
        p->texVertices = poly->texVertices.data();
        p->topVertex = p->bottomVertex = 0;
        for (int i = 0; i < p->vertexCount; ++i)
        {
            if (p->vertices[i].y < p->vertices[p->topVertex].y) p->topVertex = i;
            if (p->vertices[i].y > p->vertices[p->bottomVertex].y) p->bottomVertex = i;
        }
        p->nearZ = 1.0f;
        record = tsSpanPoly{};
        record.polygon = p;
        tsSpanBufferDraw_GradientsPersp(&record, 0);
        EXPECT_NEAR(PlaneDx(record, c.t, c.b, c.s), record.dUZdx, 1e-5) << c.v.size() << " vertices";
    }
}

TEST_F(GradientTest, MipLevelsSwitchBeyondTheirThresholds)
{
    // d1..d3 are 10, 20 and 40 until the engine sets them.
    struct Case
    {
        int maxLevel;
        float nearZ;
        int level;
    };
    const Case cases[] = {{0, 500.0f, 0}, {1, 19.0f, 0}, {1, 20.0f, 0}, {1, 20.001f, 1},
                          {2, 10.0f, 0},  {2, 10.5f, 1}, {2, 21.0f, 2}, {3, 10.0f, 0},
                          {3, 20.0f, 1},  {3, 40.0f, 2}, {3, 40.5f, 3}};
    Prepare({{0, 0, 1}, {8, 0, 1}, {0, 8, 1}});
    for (const Case& c : cases)
    {
        poly->record.nearZ = c.nearZ;
        tsSpanBufferDraw_GradientsAffine(&record, c.maxLevel);
        EXPECT_EQ(c.level, record.mipLevel) << c.maxLevel << " " << c.nearZ;
        tsSpanBufferDraw_GradientsPersp(&record, c.maxLevel);
        EXPECT_EQ(c.level, record.mipLevel) << c.maxLevel << " " << c.nearZ;
    }
}

TEST_F(GradientTest, BiasesFollowTheDirectionTheCoordinatesGrow)
{
    struct Case
    {
        float u[3], v[3];
        int32_t uBias, vBias;
    };
    // Vertices (0,0), (8,0), (0,8): u grows along x or along y, or shrinks.
    const Case cases[] = {
        {{0, 8, 0}, {0, 0, 8}, 0x8000, 0x8000}, // u grows to the right, v downwards
        {{8, 0, 8}, {8, 8, 0}, 0x7fff, 0x7fff}, // both shrink
        {{0, 0, 8}, {8, 8, 0}, 0x8000, 0x7fff}, // u constant along x and growing down; v shrinking down
        {{3, 3, 3}, {1, 1, 1}, 0x8000, 0x8000}, // constant
    };
    for (const Case& c : cases)
    {
        Prepare({{0, 0, 1, c.u[0], c.v[0]}, {8, 0, 2, c.u[1], c.v[1]}, {0, 8, 4, c.u[2], c.v[2]}});
        tsSpanBufferDraw_GradientsAffine(&record, 0);
        EXPECT_EQ(c.uBias, record.uBias) << c.u[0] << c.u[1] << c.u[2];
        EXPECT_EQ(c.vBias, record.vBias) << c.v[0] << c.v[1] << c.v[2];
        tsSpanBufferDraw_GradientsPersp(&record, 0);
        EXPECT_EQ(c.uBias, record.uBias) << c.u[0] << c.u[1] << c.u[2];
        EXPECT_EQ(c.vBias, record.vBias) << c.v[0] << c.v[1] << c.v[2];
    }

    // Three vertices on one line give no plane: flat gradients and the upward bias.
    Prepare({{0, 0, 1, 0, 0}, {4, 4, 2, 8, 8}, {8, 8, 4, 16, 0}});
    tsSpanBufferDraw_GradientsPersp(&record, 0);
    EXPECT_EQ(0.0f, record.dInvZdx);
    EXPECT_EQ(0.0f, record.dUZdy);
    EXPECT_EQ(0x8000, record.uBias);
}

TEST_F(GradientTest, ThePerspectiveDepthStepTruncates)
{
    // d(1/z)/dx = -1.5/65536 per pixel: -1 in 16.16 toward zero, where the floor would give -2.
    const float z0 = 2.0f, z1 = 1.0f / (0.5f - 64.0f * 1.5f / 65536.0f);
    Prepare({{0, 0, z0}, {64, 0, z1}, {0, 64, z0}});
    tsSpanBufferDraw_GradientsPersp(&record, 0);
    EXPECT_NEAR(-1.5 / 65536, record.dInvZdx, 1e-9);
    EXPECT_EQ(-1, record.dInvZdxFixed);
    EXPECT_FLOAT_EQ(0.5f, record.invZ[0]);
}

// ---------------------------------------------------------------------------------------------------
// Affine spans.

TEST_F(DrawTest, AffineWidthMembersEqualTheAnyWidthMember)
{
    // For every width a member exists for, with wrapping coordinates and steps of both signs.
    for (const Family* family : {&AFFINE_FULL, &AFFINE_FLAT, &AFFINE_GOURAUD})
        for (int log2 = 3; log2 <= 8; ++log2)
        {
            rasterKit::Texture t(log2, 4, 1, false, rasterKit::Noise);
            Use(t, 0, 0x7fff, 0x8000);
            tsSpanBufferDraw_lightRow =
                family == &AFFINE_FLAT ? s.scene.colormap.lightTable + 17 * 256 : s.scene.colormap.lightTable;
            tsSpan span = MakeSpan(1, 60, 0);
            span.u = -3 * ONE + 1234;
            span.du = 37 * ONE / 10;
            span.v = 5 * ONE;
            span.dv = -ONE / 3;
            span.light = 20 * ONE;
            span.dLight = ONE / 2;
            (*family)[0](&span);
            const std::vector<uint8_t> any = s.scene.Image();
            s.scene.Fill(0);
            (*family)[log2 - 2](&span);
            ASSERT_EQ("", s.scene.CompareImage(any)) << "width " << (1 << log2);
        }
}

TEST_F(DrawTest, AffineSpansFetchWrappedTexels)
{
    // A level 8 wide and 16 high: W8 fetches column (U >> 16) mod 8 and row (V >> 16) mod 16.
    rasterKit::Texture t(3, 4, 1, false, rasterKit::Noise);
    Use(t, 0);
    tsSpan span = MakeSpan(0, 1, 0);
    span.u = -ONE - 0x8000; // -1.0 once the bias is added
    span.v = 18 * ONE - 0x8000;
    tsSpanBufferDraw_SpanAffineFullW8(&span);
    EXPECT_EQ(t.At(0, 7, 2), At(0, 0));
    EXPECT_EQ(0, At(1, 0)); // one pixel stores exactly one pixel

    // The any-width member works out its own shift: 14 for 4 texels, 7 for 512.
    for (int log2 : {2, 9})
    {
        rasterKit::Texture w(log2, 3, 1, false, rasterKit::Noise);
        Use(w, 0);
        tsSpan row = MakeSpan(0, 64, 1 + (log2 == 9));
        row.u = 0;
        row.du = 9 * ONE;
        row.v = 3 * ONE;
        row.dv = ONE / 4;
        tsSpanBufferDraw_SpanAffineFullWAny(&row);
        for (int i = 0; i < 64; ++i)
        {
            const int u = 9 * i, v = static_cast<int>(std::floor(3.5 + i / 4.0));
            ASSERT_EQ(w.At(0, u, v), At(i, row.y)) << (1 << log2) << " " << i;
        }
    }
}

TEST_F(DrawTest, AffineLightingLooksTexelsUp)
{
    rasterKit::Texture t(3, 3, 1, false,
                         [](int, int u, int) { return static_cast<uint8_t>(u == 2 ? 0 : 50 + u); });
    Use(t, 0);
    // Flat: every pixel is its texel's entry in the row, texel 0 included.
    tsSpanBufferDraw_lightRow = s.scene.colormap.lightTable + 33 * 256;
    tsSpan flat = MakeSpan(0, 4, 0);
    flat.u = 0;
    flat.du = ONE;
    tsSpanBufferDraw_SpanAffineFlatW8(&flat);
    EXPECT_EQ(rasterKit::Light(33, 50), At(0, 0));
    EXPECT_EQ(rasterKit::Light(33, 0), At(2, 0));

    // Gouraud: the row is the integer part of the light modulo 64.
    tsSpanBufferDraw_lightRow = s.scene.colormap.lightTable;
    struct Case
    {
        int32_t light;
        int row;
    };
    for (const Case& c : {Case{63 * ONE + 64880, 63}, Case{64 * ONE, 0}, Case{-ONE / 2, 63}})
    {
        tsSpan g = MakeSpan(10, 1, 1);
        g.u = 3 * ONE;
        g.light = c.light;
        tsSpanBufferDraw_SpanAffineGouraudWAny(&g);
        EXPECT_EQ(rasterKit::Light(c.row, 53), At(10, 1)) << c.light;
    }
}

TEST_F(DrawTest, KeyedAffineSpansSkipTexelZeroWithoutBias)
{
    // Columns 2 and 5 are transparent.
    rasterKit::Texture t(3, 3, 1, true,
                         [](int, int u, int) { return static_cast<uint8_t>(u == 2 || u == 5 ? 0 : 50 + u); });
    Use(t, 0);
    tsSpanBufferDraw_lightRow = s.scene.colormap.lightTable;
    s.scene.Fill(9);
    tsSpan span = MakeSpan(4, 8, 0);
    span.u = ONE / 2; // 0.5: the floor, column 0, with no rounding bias
    span.du = ONE;
    span.invZ = 0.5f;
    span.light = 20 * ONE;
    span.dLight = ONE;
    tsSpanBufferDraw_dInvZdxFixed = 128;
    tsSpanPoly r = Record(&span);
    r.texels = const_cast<uint8_t*>(tsSpanBufferDraw_texels);
    r.log2Width = 3;
    r.texWidth = 8;
    r.uMask = tsSpanBufferDraw_uMask;
    r.vMask = tsSpanBufferDraw_vMask;
    r.dInvZdxFixed = 128;
    r.lightRow = s.scene.colormap.lightTable;
    tsSpanBufferDraw_DrawListAffineGouraudKeyed(&r);
    for (int i = 0; i < 8; ++i)
    {
        const int u = i % 8;
        const bool hole = u == 2 || u == 5;
        EXPECT_EQ(hole ? 9 : rasterKit::Light(20 + i, 50 + u), At(4 + i, 0)) << i;
        EXPECT_EQ(hole ? DEPTH_CLEAR : (32768 + 128 * i) >> 6, s.Depth(4 + i, 0)) << i;
    }
    EXPECT_EQ(9, At(3, 0));
    EXPECT_EQ(9, At(12, 0));
}

TEST_F(DrawTest, TheWidthKeyChoosesTheMember)
{
    struct Case
    {
        int32_t width;
        tsSpanBufferDrawSpanFn affine, persp;
    };
    const Case cases[] = {
        {64, tsSpanBufferDraw_SpanAffineFullW64, tsSpanBufferDraw_SpanPerspFullW64},
        {8, tsSpanBufferDraw_SpanAffineFullW8, tsSpanBufferDraw_SpanPerspFullW8},
        {256, tsSpanBufferDraw_SpanAffineFullW256, tsSpanBufferDraw_SpanPerspFullW256},
        {4, tsSpanBufferDraw_SpanAffineFullWAny, tsSpanBufferDraw_SpanPerspFullWAny},
        {48, tsSpanBufferDraw_SpanAffineFullWAny, tsSpanBufferDraw_SpanPerspFullWAny},
        {512, tsSpanBufferDraw_SpanAffineFullWAny, tsSpanBufferDraw_SpanPerspFullWAny},
    };
    for (const Case& c : cases)
    {
        tsSpanPoly r = Record(nullptr);
        r.texWidth = c.width;
        tsSpanBufferDraw_DrawListAffineFull(&r);
        EXPECT_EQ(c.affine, tsSpanBufferDraw_spanFn) << c.width;
        tsSpanBufferDraw_DrawListPerspFull(&r);
        EXPECT_EQ(c.persp, tsSpanBufferDraw_spanFn) << c.width;
    }
}

// ---------------------------------------------------------------------------------------------------
// Perspective spans.

// Spans cut in every way a span can be cut.
struct Cut
{
    int x, count;
};
const Cut CUTS[] = {{5, 12}, {16, 1}, {3, 13}, {0, 16}, {0, 32}, {0, 33}, {5, 40}, {14, 3}, {32, 1}, {1, 63}};

// At constant depth the coordinates are linear: every pixel shows the column nearest its exact u,
// whichever segment it falls in. u runs 100.1 + 0.75 i, far from any rounding tie.
TEST_F(DrawTest, PerspectiveSegmentsCoverEveryPixelOnce)
{
    rasterKit::Texture t(8, 1, 1, false, Column);
    for (tsSpanBufferDrawSpanFn member :
         {tsSpanBufferDraw_SpanPerspFullW256, tsSpanBufferDraw_SpanPerspFullWAny,
          tsSpanBufferDraw_SpanPerspFullKeyed})
        for (const Cut& c : CUTS)
        {
            s.scene.Fill(0);
            Use(t, 0);
            UsePlane(0.0f, 0.375f, 0.0f); // 0.75 texels per pixel at 1/z 0.5
            tsSpan span = MakeSpan(c.x, c.count, 0);
            span.invZ = 0.5f;
            span.uOverZ = 50.05f;
            span.vOverZ = 0.0f;
            member(&span);
            for (int x = 0; x < 64; ++x)
            {
                const bool inside = x >= c.x && x < c.x + c.count;
                const int expected =
                    inside ? static_cast<int>(std::floor(100.1 + 0.75 * (x - c.x) + 0.5)) : 0;
                ASSERT_EQ(expected, At(x, 0)) << c.x << "+" << c.count << " at " << x;
            }
        }
}

// Where depth changes, each segment's ends come from a division: the first pixel of every run and of
// the span, and the last pixel of a tail, take the true coordinate's nearest texel.
TEST_F(DrawTest, PerspectiveSegmentEndsAreTrue)
{
    rasterKit::Texture t(8, 1, 1, false, Column);
    const float invZ0 = 0.9f, dInvZ = -0.012f, uz0 = 4.0f, dUZ = 0.9f;
    for (const Cut& c : {Cut{5, 40}, Cut{0, 33}, Cut{3, 13}, Cut{0, 16}})
    {
        s.scene.Fill(0);
        Use(t, 0);
        UsePlane(dInvZ, dUZ, 0.0f);
        tsSpan span = MakeSpan(c.x, c.count, 0);
        span.invZ = invZ0;
        span.uOverZ = uz0;
        span.vOverZ = 0.0f;
        tsSpanBufferDraw_SpanPerspFullW256(&span);
        auto trueU = [&](int x) {
            return (uz0 + static_cast<double>(dUZ) * (x - c.x)) /
                   (invZ0 + static_cast<double>(dInvZ) * (x - c.x));
        };
        const int lead = c.x % 16 ? std::min(c.count, 16 - c.x % 16) : 0;
        const int rest = c.count - lead;
        const int tail = rest ? (rest % 16 ? rest % 16 : 16) : 0;
        for (int x = c.x; x < c.x + c.count; ++x)
        {
            const double u = trueU(x);
            const bool end = x == c.x || x % 16 == 0 || (x == c.x + c.count - 1 && tail >= 2);
            const double nearest = std::floor(u + 0.5);
            if (end && std::fabs(u + 0.5 - nearest) > 0.01)
            {
                EXPECT_EQ(static_cast<int>(nearest) & 255, At(x, 0)) << c.x << "+" << c.count << " at " << x;
            }
            // Between the ends the stepping follows u up, never back.
            if (x > c.x)
            {
                EXPECT_GE(At(x, 0), At(x - 1, 0)) << c.x << "+" << c.count << " at " << x;
            }
        }
    }
}

// The worked examples of how a span is cut for its divisions, drawn: with a strongly curved u, a
// pixel shows its true texel exactly where a stretch takes a divided coordinate (the span's first
// pixel, every stretch's first pixel and the last pixel of a tail of two or more), and a pixel deep
// inside a stretch, where the linear stepping strays by more than a texel, does not.
TEST_F(DrawTest, PerspectiveSpansDivideWhereTheWorkedExamplesCut)
{
    struct Example
    {
        int x, count;
        std::vector<int> stretches; // lengths: lead, runs, tail
    };
    const Example examples[] = {
        {5, 40, {11, 16, 13}}, {0, 40, {16, 16, 8}}, {0, 32, {16, 16}}, {14, 3, {2, 1}}, {32, 1, {1}}};
    rasterKit::Texture t(8, 1, 1, false, Column);
    const float invZ0 = 1.0f, dInvZ = -0.02f, uz0 = 2.0f, dUZ = 2.0f;
    for (tsSpanBufferDrawSpanFn member : {tsSpanBufferDraw_SpanPerspFullW256, tsSpanBufferDraw_SpanPerspFullKeyed})
        for (const Example& e : examples)
        {
            s.scene.Fill(0);
            Use(t, 0);
            UsePlane(dInvZ, dUZ, 0.0f);
            tsSpan span = MakeSpan(e.x, e.count, 0);
            span.invZ = invZ0;
            span.uOverZ = uz0;
            span.vOverZ = 0.0f;
            member(&span);
            auto trueU = [&](double i) { return (uz0 + dUZ * i) / (invZ0 + dInvZ * i); };
            int first = 0;
            for (size_t k = 0; k < e.stretches.size(); ++k)
            {
                const int n = e.stretches[k];
                const bool lastOfOne = k + 1 == e.stretches.size() && n == 1 && k > 0;
                // The stretch steps towards the pixel after it, or a tail of two or more towards its
                // own last pixel.
                const int steps = k + 1 == e.stretches.size() && k > 0 ? n - 1 : n;
                for (int j = 0; j < n; ++j)
                {
                    const int i = first + j;
                    const int x = e.x + i;
                    const double u = trueU(i);
                    const int exact = static_cast<int>(std::floor(u + 0.5)) & 255;
                    const bool divided = (j == 0 && !lastOfOne) || (steps == n - 1 && j == n - 1 && n >= 2);
                    const double linear = steps > 0 ? trueU(first) + (trueU(first + steps) - trueU(first)) * j / steps
                                                    : trueU(first);
                    if (divided)
                    {
                        EXPECT_EQ(exact, At(x, 0)) << e.x << "+" << e.count << " at " << x;
                    }
                    else if (std::fabs(linear - u) > 1.5)
                    {
                        EXPECT_NE(exact, At(x, 0)) << e.x << "+" << e.count << " at " << x;
                    }
                }
                first += n;
            }
        }
}

TEST_F(DrawTest, PerspectiveWidthMembersEqualTheAnyWidthMember)
{
    for (const Family* family : {&PERSP_FULL, &PERSP_FLAT, &PERSP_GOURAUD})
        for (int log2 = 3; log2 <= 8; ++log2)
        {
            rasterKit::Texture t(log2, 5, 2, false, rasterKit::Noise);
            Use(t, 1, 0x7fff, 0x8000);
            UsePlane(-0.003f, 0.21f, -0.07f);
            tsSpanBufferDraw_lightRow =
                family == &PERSP_FLAT ? s.scene.colormap.lightTable + 5 * 256 : s.scene.colormap.lightTable;
            tsSpan span = MakeSpan(3, 58, 2);
            span.invZ = 0.4f;
            span.uOverZ = -7.5f;
            span.vOverZ = 3.25f;
            span.light = 30 * ONE;
            span.dLight = -ONE / 3;
            (*family)[0](&span);
            const std::vector<uint8_t> any = s.scene.Image();
            s.scene.Fill(0);
            if (log2 - 1 >= 3) // the member of the level's width
            {
                (*family)[log2 - 3](&span);
                ASSERT_EQ("", s.scene.CompareImage(any)) << "width " << (1 << (log2 - 1));
            }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 64; ++x)
                    if (y != 2 || x < 3 || x >= 61)
                    {
                        ASSERT_EQ(0, any[y * 64 + x]);
                    }
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(DEPTH_CLEAR, s.Depth(x, 2));
        }
}

// The width families have the processor round toward zero; the exact helpers of stdFloat.h are the
// reference. Random spans across the scene's width, planes, levels and biases must give the same bytes
// both ways, and the processor's rounding mode must be round-to-nearest again after every span.
void ExpectMembersMatchTheExactHelpers(SpanScene& s, uint32_t seed, int spans)
{
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const struct
    {
        const Family* family;
        int lighting;
    } groups[] = {{&PERSP_FULL, TS_LIGHTING_FULL}, {&PERSP_FLAT, TS_LIGHTING_DIFFUSE},
                  {&PERSP_GOURAUD, TS_LIGHTING_GOURAUD}};
    rasterKit::Texture wide(6, 6, 4, false, rasterKit::Noise);
    rasterKit::Texture odd(3, 5, 2, false, rasterKit::Noise);
    const int width = s.scene.Width();
    for (const auto& g : groups)
        for (int i = 0; i < spans; ++i)
        {
            rasterKit::Texture& t = i % 5 == 0 ? odd : wide;
            Use(t, integer(0, t.texture.mipCount - 1), integer(0, 1) ? 0x8000 : 0x7fff,
                integer(0, 1) ? 0x8000 : 0x7fff);
            UsePlane(uniform(-0.002f, 0.002f), uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f));
            tsSpanBufferDraw_lightRow = g.lighting == TS_LIGHTING_DIFFUSE
                                            ? s.scene.colormap.lightTable + integer(0, 63) * 256
                                            : s.scene.colormap.lightTable;
            const int x = integer(0, width - 1);
            tsSpan span = MakeSpan(x, integer(1, width - x), integer(0, 7));
            span.invZ = uniform(0.15f, 1.0f);
            span.uOverZ = uniform(-300.0f, 300.0f);
            span.vOverZ = uniform(-300.0f, 300.0f);
            span.light = integer(0, 63 * ONE);
            span.dLight = integer(-ONE, ONE);

            s.scene.Fill(0);
            tsSpanBufferDraw_SpanPerspReference(&span, g.lighting);
            const std::vector<uint8_t> reference = s.scene.Image();
            s.scene.Fill(0);
            (*g.family)[tsSpanBufferDraw_WidthIndex(tsSpanBufferDraw_texWidth)](&span);
            ASSERT_EQ(FE_TONEAREST, std::fegetround());
            ASSERT_EQ("", s.scene.CompareImage(reference)) << "span " << i << " at " << span.x << " of "
                                                            << span.count << " lighting " << g.lighting;
        }
}

TEST_F(DrawTest, PerspectiveMembersRoundingInHardwareMatchTheExactHelpers)
{
    ExpectMembersMatchTheExactHelpers(s, 20261214, 1500);
    rasterKit::Texture wide(6, 6, 4, false, rasterKit::Noise);

    // Nor does a whole record's list drawer leave the mode changed.
    rasterKit::Polygon poly(s.scene, {{1, 1, 2, 0, 0}, {50, 1, 4, 16, 0}, {40, 7, 3, 16, 16}});
    tsSpanPoly r{};
    r.polygon = poly.get();
    tsSpanBufferDraw_SetupPerspFull(&r, wide.get());
    tsSpan span = MakeSpan(2, 40, 3);
    span.invZ = 0.4f;
    r.spanHead = &span;
    r.drawList(&r);
    EXPECT_EQ(FE_TONEAREST, std::fegetround());
}

// Spans of many runs, which the members set up several runs at a time, against the same reference.
TEST(SpanBufferPerspective, LongSpansInHardwareMatchTheExactHelpers)
{
    SpanScene s(400, 8);
    ExpectMembersMatchTheExactHelpers(s, 20261215, 600);
}

// The plain perspective list drawers write each span's depth as its runs draw, eight pixels a store
// or (where the processor has 256-bit vectors) sixteen. Whatever a span's length, alignment and
// depths (inside the 16-bit range, reaching past its ends, or stepping below zero), whatever the
// canvas's shift and in each encoding, every pixel of it must hold what the depth writer gives it and
// no other pixel may change.
TEST(SpanBufferPerspective, ListDrawersWriteTheDepthTheDepthWriterWrites)
{
    SpanScene s(300, 3);
    rasterKit::Texture t(6, 6, 4, false, rasterKit::Noise);
    std::mt19937 random(20261216);
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const struct
    {
        tsSpanDrawListFn drawList;
        const char* name;
    } drawers[] = {{tsSpanBufferDraw_DrawListPerspFull, "full"},
                   {tsSpanBufferDraw_DrawListPerspFlat, "flat"},
                   {tsSpanBufferDraw_DrawListPerspGouraud, "gouraud"}};
    const int width = s.scene.Width();
    auto depthImage = [&]
    {
        std::vector<uint16_t> image;
        for (int y = 0; y < s.scene.Height(); ++y)
            for (int x = 0; x < width; ++x)
                image.push_back(s.Depth(x, y));
        return image;
    };
    const int saved = tsSpanBufferDraw_vex;
    for (int vex = 0; vex <= tsSpanBufferDraw_VexAvailable(); ++vex)
        for (const int shift : {6, 4})
            for (const auto& d : drawers)
                for (int i = 0; i < 400; ++i)
                {
                    tsSpanBufferDraw_vex = vex;
                    s.scene.canvas.depthShift = shift;
                    tsSpanPoly r{};
                    r.mipLevel = 0;
                    r.texels = t.mips[0].pixels;
                    r.log2Width = t.texture.log2Width;
                    r.texWidth = t.mips[0].format.bytesPerRow;
                    r.uMask = static_cast<uint32_t>(t.texture.widthMask) << 16;
                    r.vMask = static_cast<uint32_t>(t.texture.heightMask) << r.log2Width;
                    r.lightRow = s.scene.colormap.lightTable +
                                 (d.drawList == tsSpanBufferDraw_DrawListPerspFlat ? 9 * 256 : 0);
                    r.dInvZdx = 0.0001f;
                    r.dInvZdx16 = 16.0f * r.dInvZdx;
                    // Short spans, spans of a few runs, and spans across the whole row, from every alignment.
                    const int count =
                        i % 3 == 0 ? integer(1, 20) : (i % 3 == 1 ? integer(16, 80) : integer(1, width));
                    const int x = integer(0, width - count);
                    tsSpan span = MakeSpan(x, count, integer(0, 2));
                    // Mostly inside the range, some reaching out of it at either end.
                    const int32_t top = (0xFFFF << shift) | ((1 << shift) - 1);
                    const int32_t z0 = i % 4 == 0 ? integer(-2000, top + 2000) : integer(0, top);
                    span.invZ = static_cast<float>(z0) / 65536.0f;
                    r.dInvZdxFixed = i % 5 == 0 ? integer(-40000, 40000) : integer(-300, 300);
                    span.uOverZ = 3.0f;
                    span.vOverZ = -2.0f;
                    span.light = integer(0, 63 * ONE);
                    span.dLight = integer(-ONE / 8, ONE / 8);

                    s.ClearDepth(DEPTH_CLEAR);
                    tsSpanBufferDraw_dInvZdxFixed = r.dInvZdxFixed;
                    tsSpanBufferDraw_WriteSpanDepthShift(&span);
                    const std::vector<uint16_t> reference = depthImage();

                    s.ClearDepth(DEPTH_CLEAR);
                    r.spanHead = &span;
                    d.drawList(&r);
                    ASSERT_EQ(reference, depthImage())
                        << d.name << " span " << i << " at " << span.x << " of " << span.count << " shift "
                        << shift << " vex " << vex;
                    ASSERT_TRUE(s.DepthGuardIntact());
                }
    tsSpanBufferDraw_vex = saved;
}

// The list drawers draw a record's spans with their own paths: a Gouraud span whose light stays on one
// light-table row as a one-row span, batches of runs, and (where the processor has it) another encoding
// of the same operations. Whatever the span, lights that stay on one row or cross several, each
// encoding must draw what the exact helpers draw.
TEST(SpanBufferPerspective, ListDrawersInEveryEncodingMatchTheExactHelpers)
{
    SpanScene s(400, 4);
    rasterKit::Texture t(6, 6, 4, false, rasterKit::Noise);
    std::mt19937 random(20261217);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const struct
    {
        tsSpanDrawListFn drawList;
        int lighting;
    } drawers[] = {{tsSpanBufferDraw_DrawListPerspFull, TS_LIGHTING_FULL},
                   {tsSpanBufferDraw_DrawListPerspFlat, TS_LIGHTING_DIFFUSE},
                   {tsSpanBufferDraw_DrawListPerspGouraud, TS_LIGHTING_GOURAUD}};
    const int width = s.scene.Width();
    const int saved = tsSpanBufferDraw_vex;
    for (int vex = 0; vex <= tsSpanBufferDraw_VexAvailable(); ++vex)
        for (const auto& d : drawers)
            for (int i = 0; i < 300; ++i)
            {
                tsSpanBufferDraw_vex = vex;
                const int level = integer(0, t.texture.mipCount - 1);
                tsSpanPoly r{};
                r.mipLevel = level;
                r.texels = t.mips[level].pixels;
                r.log2Width = t.texture.log2Width - level;
                r.texWidth = t.mips[level].format.bytesPerRow;
                r.uMask = static_cast<uint32_t>(t.texture.widthMask >> level) << 16;
                r.vMask = static_cast<uint32_t>(t.texture.heightMask >> level) << r.log2Width;
                r.uBias = integer(0, 1) ? 0x8000 : 0x7fff;
                r.vBias = integer(0, 1) ? 0x8000 : 0x7fff;
                r.lightRow = d.lighting == TS_LIGHTING_DIFFUSE ? s.scene.colormap.lightTable + integer(0, 63) * 256
                                                               : s.scene.colormap.lightTable;
                r.dInvZdx = uniform(-0.002f, 0.002f);
                r.dUZdx = uniform(-0.9f, 0.9f);
                r.dVZdx = uniform(-0.9f, 0.9f);
                r.dInvZdx16 = 16.0f * r.dInvZdx;
                r.dUZdx16 = 16.0f * r.dUZdx;
                r.dVZdx16 = 16.0f * r.dVZdx;
                // Short spans, spans of a few runs and up to the whole row, from every alignment.
                const int count = i % 3 == 0 ? integer(1, 20) : (i % 3 == 1 ? integer(16, 80) : integer(1, width));
                const int x = integer(0, width - count);
                tsSpan span = MakeSpan(x, count, integer(0, 3));
                span.invZ = uniform(0.15f, 1.0f);
                span.uOverZ = uniform(-300.0f, 300.0f);
                span.vOverZ = uniform(-300.0f, 300.0f);
                // Even lights, lights that creep within a row, and lights that cross rows.
                span.light = integer(0, 63 * ONE);
                span.dLight = i % 4 == 0 ? 0 : (i % 4 == 1 ? integer(-ONE / 256, ONE / 256) : integer(-ONE, ONE));

                s.scene.Fill(0);
                r.spanHead = &span;
                d.drawList(&r); // also leaves the record's texture state loaded for the reference
                const std::vector<uint8_t> drawn = s.scene.Image();
                s.scene.Fill(0);
                tsSpanBufferDraw_SpanPerspReference(&span, d.lighting);
                ASSERT_EQ("", s.scene.CompareImage(drawn)) << "vex " << vex << " span " << i << " at " << span.x
                                                           << " of " << span.count << " lighting " << d.lighting;
            }
    tsSpanBufferDraw_vex = saved;
}

// The drawers' one-row test of a run against the plain one, at the row edges, where the end or the
// step's product leaves 32 bits, and at random.
TEST(SpanBufferPerspective, TheRunOneRowTestAnswersAsThePlainOne)
{
    constexpr int32_t STEPS = 14;
    const int64_t lights[] = {0,          1,          0xFFFF,     0x10000,     0x1FFF0,    -1,
                              -0x10000,   -0x10001,   0x7FFFFFFF, 0x7FFF0000,  0x7FFFFFF0, INT32_MIN,
                              -0x7FFF0000, INT32_MIN + 5, 0x12345678, -0x12345678};
    const int64_t steps[] = {0,          1,          -1,         0x1000,      0x1249,      0x124A,
                             -0x1249,    -0x124A,    0xFFFF,     0x10000,     0x9249249,   0x924924A,
                             -0x9249249, -0x924924A, 0x7FFFFFFF, INT32_MIN,   0x40000000,  -0x40000000};
    for (const int64_t l : lights)
        for (const int64_t d : steps)
        {
            const int32_t light = static_cast<int32_t>(l), step = static_cast<int32_t>(d);
            EXPECT_EQ(tsRaster_OneLightRow(light, step, STEPS),
                      tsSpanBufferDraw_RunLightsOnOneRow(static_cast<uint32_t>(light), static_cast<uint32_t>(step)))
                << "light " << light << " step " << step;
        }
    std::mt19937 random(20261216);
    for (int i = 0; i < 200000; ++i)
    {
        const int32_t light = static_cast<int32_t>(random());
        // Steps of every size, from a few units to the whole range.
        const int32_t step = static_cast<int32_t>(random()) >> (random() % 32);
        ASSERT_EQ(tsRaster_OneLightRow(light, step, STEPS),
                  tsSpanBufferDraw_RunLightsOnOneRow(static_cast<uint32_t>(light), static_cast<uint32_t>(step)))
            << "light " << light << " step " << step;
    }
}

TEST_F(DrawTest, PerspectiveGouraudRunsLightPixelPairs)
{
    rasterKit::Texture t(3, 3, 1, false, [](int, int, int) { return uint8_t{44}; });
    Use(t, 0);
    UsePlane(0.0f, 0.0f, 0.0f);
    tsSpanBufferDraw_lightRow = s.scene.colormap.lightTable;
    // One run (pixels 0..15) then a tail of 16: the run lights pairs, the tail every pixel.
    tsSpan span = MakeSpan(0, 32, 0);
    span.invZ = 1.0f;
    span.light = 0;
    span.dLight = ONE;
    tsSpanBufferDraw_SpanPerspGouraudW8(&span);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(rasterKit::Light(x < 16 ? x & ~1 : x, 44), At(x, 0)) << x;
    // A light of 64.5 is row 0.
    tsSpan high = MakeSpan(16, 1, 1);
    high.invZ = 1.0f;
    high.light = 64 * ONE + ONE / 2;
    tsSpanBufferDraw_SpanPerspGouraudWAny(&high);
    EXPECT_EQ(rasterKit::Light(0, 44), At(16, 1));
    // Flat: the texel's entry of the row.
    tsSpanBufferDraw_lightRow = s.scene.colormap.lightTable + 7 * 256;
    tsSpanBufferDraw_SpanPerspFlatW8(&high);
    EXPECT_EQ(rasterKit::Light(7, 44), At(16, 1));
}

TEST_F(DrawTest, PerspectiveCoordinatesWrap)
{
    // With the upward bias a true u of -0.75 is the last column and -0.25 column 0.
    rasterKit::Texture t(3, 3, 1, false, Column);
    Use(t, 0);
    UsePlane(0.0f, 0.0f, 0.0f);
    for (float u : {-0.75f, -0.25f})
    {
        tsSpan span = MakeSpan(16, 1, 0);
        span.invZ = 1.0f;
        span.uOverZ = u;
        tsSpanBufferDraw_SpanPerspFullW8(&span);
        EXPECT_EQ(u < -0.5f ? 7 : 0, At(16, 0)) << u;
    }
}

TEST_F(DrawTest, KeyedPerspectiveSpansSkipTexelZero)
{
    // Every fourth column transparent; colour and depth stay under it, while Z, U and L go on.
    rasterKit::Texture t(8, 1, 1, true,
                         [](int, int u, int) { return static_cast<uint8_t>(u % 4 == 1 ? 0 : u); });
    Use(t, 0);
    UsePlane(0.0f, 0.5f, 0.0f);
    tsSpanBufferDraw_lightRow = s.scene.colormap.lightTable;
    tsSpanBufferDraw_dInvZdxFixed = 64;
    s.scene.Fill(3);
    tsSpan span = MakeSpan(5, 40, 0);
    span.invZ = 0.5f;
    span.uOverZ = 5.0f; // u = 10 + i
    span.light = 10 * ONE;
    span.dLight = ONE / 4;
    tsSpanBufferDraw_SpanPerspGouraudKeyed(&span);
    for (int i = 0; i < 40; ++i)
    {
        const int u = 10 + i;
        const bool hole = u % 4 == 1;
        ASSERT_EQ(hole ? 3 : rasterKit::Light((40 + i) / 4, u), At(5 + i, 0)) << i;
        ASSERT_EQ(hole ? DEPTH_CLEAR : (32768 + 64 * i) >> 6, s.Depth(5 + i, 0)) << i;
    }
    EXPECT_EQ(3, At(4, 0));
    EXPECT_EQ(3, At(45, 0));
}

// ---------------------------------------------------------------------------------------------------
// Perspective edges.

TEST_F(DrawTest, PerspectiveEdgesCarryThePlaneDownTheLeftSide)
{
    rasterKit::Texture t(4, 4, 1);
    rasterKit::Polygon poly(
        s.scene, {{2, 1, 2, 0, 0}, {30, 1.5f, 4, 16, 0}, {24, 7.25f, 3, 16, 16}, {4, 6, 2, 0, 16}});
    tsSpanPoly r{};
    r.polygon = poly.get();
    tsSpanBuffer_Reset();
    tsSpanBufferDraw_SetupPerspFull(&r, t.get());

    // Vertex 0 lies exactly on row 1: its edge starts with vertex 0's own values.
    tsSpanEdge left{};
    ASSERT_EQ(1, tsSpanBufferDraw_SetupEdgePerspFull(&left, &r, 0, 3));
    EXPECT_EQ(1, left.isLeft);
    EXPECT_EQ(1, left.startRow);
    EXPECT_EQ(r.invZ[0], left.invZ);
    EXPECT_EQ(r.uOverZ[0], left.uOverZ);
    EXPECT_EQ(r.vOverZ[0], left.vOverZ);
    EXPECT_FLOAT_EQ(r.dInvZdx * 0.4f + r.dInvZdy, left.dInvZ);

    // A right edge of the Full and Flat modes steps its x only.
    tsSpanEdge right{};
    ASSERT_EQ(1, tsSpanBufferDraw_SetupEdgePerspFull(&right, &r, 2, 1));
    EXPECT_EQ(0, right.isLeft);
    right.invZ = 5.0f;
    right.uOverZ = 6.0f;
    right.light = 7;
    const tsSpanEdge before = right;
    right.step(&right);
    EXPECT_EQ(before.x + before.dx, right.x);
    EXPECT_EQ(5.0f, right.invZ);
    EXPECT_EQ(6.0f, right.uOverZ);
    EXPECT_EQ(7, right.light);
}

TEST(SpanBufferPerspectiveEdges, SlopesDivideByTheHeight)
{
    // The perspective edges divide the light difference by the edge's height; the other modes
    // multiply by its reciprocal. For these vertices the two differ in the last 16.16 unit of the
    // step (worked out in single precision). x is the line's in every mode, to 1/4096 of a pixel:
    // slope 1.18320 and 12.98740 on row 1.
    SpanScene s(64, 16);
    const float xp = 12.1f, yp = 0.25f, xq = 22.2399979f, yq = 8.81999969f;
    const float lp = 0.375f, lq = 28.7999992f;
    rasterKit::Texture t(4, 4, 1);
    rasterKit::Polygon poly(s.scene, {{xp, yp, 2, 0, 0, lp}, {40, 0.5f, 2, 16, 0, 0}, {xq, yq, 2, 0, 16, lq}});
    for (bool gouraud : {false, true})
    {
        tsSpanPoly r{};
        r.polygon = poly.get();
        tsSpanBuffer_Reset();
        if (gouraud)
            tsSpanBufferDraw_SetupPerspGouraud(&r, t.get());
        else
            tsSpanBufferDraw_SetupPerspFull(&r, t.get());
        tsSpanEdge edge{};
        ASSERT_EQ(1, r.setupEdge(&edge, &r, 0, 2));
        const float pre = 1.0f - yp;
        EXPECT_EQ(4846 * 16, edge.dx) << gouraud;
        EXPECT_EQ(53196 * 16, edge.x) << gouraud;
        if (gouraud)
        {
            const float dl = (lq - lp) / (yq - yp);
            EXPECT_EQ(217369, edge.dLight);
            EXPECT_EQ(tsSpanBuffer_Fixed(dl * pre + lp), edge.light);
        }
    }

    // The affine modes keep the reciprocal.
    tsSpanPoly affine{};
    affine.polygon = poly.get();
    tsSpanBufferDraw_SetupAffineGouraud(&affine, t.get());
    tsSpanEdge edge{};
    ASSERT_EQ(1, affine.setupEdge(&edge, &affine, 0, 2));
    EXPECT_EQ(4846 * 16, edge.dx);
    EXPECT_EQ(53196 * 16, edge.x);
    EXPECT_EQ(217370, edge.dLight);
}

// ---------------------------------------------------------------------------------------------------
// Every textured mode through a flush.

TEST_F(DrawTest, EveryTexturedModeDrawsThroughTheFlush)
{
    // A rectangle with u = x and v = y over a texture whose column 3 is transparent when keyed, at
    // constant depth, so affine and perspective agree: pixel (x, y) shows texel (x, y), lit by its
    // mode.
    auto texel = [](int, int u, int v)
    { return static_cast<uint8_t>((u & 7) == 3 ? 0 : 1 + u + 16 * (v & 7)); };
    struct Mode
    {
        int32_t lighting, texture;
        bool keyed;
    };
    std::vector<Mode> modes;
    for (int32_t texture : {0, 1, 2})
        for (int32_t lighting : {0, 1, 2, 3})
            for (bool keyed : {false, true})
                modes.push_back({lighting, texture, keyed});
    for (const Mode& m : modes)
    {
        s.scene.Fill(200);
        s.ClearDepth(DEPTH_CLEAR);
        rasterKit::Texture t(4, 3, 1, m.keyed, texel);
        rasterKit::Polygon poly(s.scene,
                                {{0, 0, 2, 0, 0}, {16, 0, 2, 16, 0}, {16, 8, 2, 16, 8}, {0, 8, 2, 0, 8}});
        for (float& i : poly.intensities)
            i = 0.25f;
        tsPolygon* p = s.Queue(poly, t.get());
        p->lightingMode = m.lighting;
        p->textureMode = m.texture;
        p->extraLight = 0.5f;
        p->faceLight = 0.25f;
        s.Flush();
        // Levels: NONE 0.5 -> 31.5, DIFFUSE 0.75 -> 47.25, GOURAUD 0.75 at every vertex.
        const int row = m.lighting == 1 ? 31 : 47;
        const std::string what = "lighting " + std::to_string(m.lighting) + " texture " +
                                 std::to_string(m.texture) + (m.keyed ? " keyed" : "");
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const uint8_t tx = texel(0, x, y);
                const bool hole = m.keyed && tx == 0;
                const int expected = hole ? 200 : (m.lighting == 0 ? tx : rasterKit::Light(row, tx));
                ASSERT_EQ(expected, At(x, y)) << what << " at " << x << "," << y;
                ASSERT_EQ(hole ? DEPTH_CLEAR : 512, s.Depth(x, y)) << what << " at " << x << "," << y;
            }
        for (int x = 16; x < 64; ++x)
            ASSERT_EQ(200, At(x, 3)) << what;
        EXPECT_TRUE(s.scene.GuardIntact()) << what;
    }
}

TEST_F(DrawTest, TheMipLevelScalesTheCoordinates)
{
    // Beyond d2 a two-level texture is drawn from level 1, where u = 2x is texel x.
    for (int32_t texture : {0, 1})
    {
        rasterKit::Texture t(5, 4, 2, false, rasterKit::Noise);
        rasterKit::Polygon poly(
            s.scene, {{0, 0, 25, 0, 0}, {16, 0, 25, 32, 0}, {16, 8, 25, 32, 16}, {0, 8, 25, 0, 16}});
        tsPolygon* p = s.Queue(poly, t.get());
        p->textureMode = texture;
        s.Flush();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(t.At(1, x, y), At(x, y)) << texture << " at " << x << "," << y;
    }
}

TEST_F(DrawTest, APerspectiveSceneIsStable)
{
    // A floor receding from the eye and a lit wall over it, perspective and Gouraud: our own earlier
    // picture guards against changes nobody meant.
    rasterKit::Texture floor(6, 6, 4, false, rasterKit::Noise), wall(5, 5, 2, true, rasterKit::Texel);
    rasterKit::Polygon a(s.scene,
                         {{-10, 2, 30, 0, 0}, {74, 2, 30, 256, 0}, {60, 8, 4, 256, 256}, {4, 8, 4, 0, 256}});
    rasterKit::Polygon b(
        s.scene, {{20, 0, 8, 0, 0}, {50, 0.5f, 12, 64, 0}, {50, 7.5f, 12, 64, 64}, {20, 7, 8, 0, 64}});
    for (size_t i = 0; i < b.intensities.size(); ++i)
        b.intensities[i] = 0.2f * static_cast<float>(i + 1);
    s.Queue(a, floor.get())->textureMode = 1;
    tsPolygon* p = s.Queue(b, wall.get());
    p->textureMode = 1;
    p->lightingMode = TS_LIGHTING_GOURAUD;
    s.Flush();
    EXPECT_EQ("", s.scene.CompareGolden("spanbuffer_perspective_scene"));
}
} // namespace
