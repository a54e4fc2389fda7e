/*
 * Checks the polygon fillers and span drawers pixel by pixel: a test builds a canvas, a cel or
 * texture and a polygon, runs a filler, and compares the canvas with values worked out by hand, by
 * formula or from a stored picture. The fillers leave their set-up, such as mip level, biases,
 * plane gradients and span drawer, in module-wide tsRasterPoly_ variables. Several tests read that
 * state after a fill, or set it by hand and call a span drawer directly, so it belongs to the last
 * polygon filled and the order of fills and checks matters. Fill calls name no canvas either, so a
 * test that switches between several makes one current first. The last test goes through the
 * render library's dispatch instead of calling a filler.
 */
#include "tsRasterPoly.h"

#include "tsRasterSpan.h"

#include "support/rasterKit.h"
#include "support/testHost.h"

#include "tsCache.h"
#include "tsRender.h"

#include "stdFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using rasterKit::Blend;
using rasterKit::Light;
using rasterKit::Polygon;
using rasterKit::Scene;
using rasterKit::Texture;

// Loads the texture state of one level as a plain filler would, for span drawers called directly.
void UseTexture(Texture& texture, int level, int32_t uBias = TSRASTER_BIAS_UP,
                int32_t vBias = TSRASTER_BIAS_UP)
{
    const tsTexture& t = texture.texture;
    tsRasterPoly_mipLevel = level;
    tsRasterPoly_texels = t.mips[level]->pixels;
    tsRasterPoly_texRowWidth = t.mips[level]->format.bytesPerRow;
    // A row of the next level is half as long, so the shift that turns a row number into a texel
    // offset drops by one per level: a log2Width of 8 at level 2 gives 6, rows of 64 texels.
    tsRasterPoly_texWidthShift = t.log2Width - level;
    // The u mask selects whole texels of a 16.16 coordinate, hence the shift by 16, while the v
    // mask sits where the row offset is. A widthMask of 7 at level 1 becomes 3 << 16. Masking
    // makes coordinates wrap, negative ones included.
    tsRasterPoly_texUMask = (t.widthMask >> level) << 16;
    tsRasterPoly_texVMask = (t.heightMask >> level) << tsRasterPoly_texWidthShift;
    tsRasterPoly_uBias = uBias;
    tsRasterPoly_vBias = vBias;
}

// Counts the pixels of one value.
int Count(const Scene& scene, uint8_t value)
{
    int n = 0;
    for (int y = 0; y < scene.Height(); ++y)
        for (int x = 0; x < scene.Width(); ++x)
            n += scene.At(x, y) == value;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Edges and coverage

TEST(tsRasterPolyEdges, WalksTheWorkedEdge)
{
    // The left edge falls from (10.25, 5.5) to (20.75, 9.25), a slope of 10.5 / 3.75 = 2.8 columns
    // a row. Rows run from ceil(5.5) = 6 up to but not including ceil(9.25) = 10. On row 6 the
    // edge is at 10.25 + 0.5 * 2.8 = 11.65, then at 14.45, 17.25 and 20.05, and a span starts at
    // the ceiling of that x.
    Scene scene(40, 12);
    rasterKit::Cel cel(7);
    Polygon poly(scene, {{10.25f, 5.5f}, {20.75f, 9.25f}, {30.0f, 5.5f}});
    tsRasterPoly_FillSolidFull(poly.get(), cel.get());

    // The left edge starts the spans of rows 6 to 9 at columns 12, 15, 18 and 21.
    const int firstColumn[] = {12, 15, 18, 21};
    for (int row = 6; row <= 9; ++row)
    {
        int x = 0;
        while (x < scene.Width() && scene.At(x, row) != 7)
            ++x;
        EXPECT_EQ(firstColumn[row - 6], x) << "row " << row;
    }
    for (int x = 0; x < scene.Width(); ++x)
    {
        EXPECT_EQ(0, scene.At(x, 5));
        EXPECT_EQ(0, scene.At(x, 10));
    }

    // The walker itself, exactly: the module state is still this polygon's.
    tsRasterEdge edge{};
    // The walker takes the vertex to start from out of the edge and moves it on to the edge's
    // lower end. It returns 0 when it has set up an edge with rows to draw and 1 when the chain
    // has reached the bottom.
    edge.vertex = 0;
    ASSERT_EQ(0, tsRasterPoly_NextEdgeLeftSolidFull(&edge));
    EXPECT_EQ(6, edge.row);
    EXPECT_EQ(4, edge.rowsLeft);
    EXPECT_EQ(1, edge.vertex);
    // The line's slope 2.8 and its x 11.65 on row 6, each to the nearest 1/4096 of a pixel.
    EXPECT_EQ(183504, edge.xStep);                           // 2.800048828125
    // Rounding to 1/4096 leaves the low four bits of a 16.16 value clear: 2.8 * 4096 = 11468.8
    // becomes 11469, times 16 is 183504; 11.65 * 4096 = 47718.4 becomes 47718, times 16 is 763488.
    EXPECT_EQ(763488, edge.x);                               // 11.64990234375
    EXPECT_EQ(1, tsRasterPoly_NextEdgeLeftSolidFull(&edge)); // vertex 1 is the bottom one
}

TEST(tsRasterPolyEdges, AnEdgeOfOneRowIsCutByItsRow)
{
    // The edge from y 4.5 to 5.5 covers row 5 alone, half a row below its upper vertex. Its x
    // there is 3.7 + 0.5 * 4.5 = 5.95 and its light 10 + 0.5 * 20 = 20. The polygon's top is
    // really (9, 4); starting the walker at vertex 0 picks out the one-row edge directly.
    Scene scene(12, 8);
    rasterKit::Cel cel(7);
    Polygon poly(scene, {{3.7f, 4.5f, 1, 0, 0, 10}, {8.2f, 5.5f, 1, 0, 0, 30}, {9.0f, 4.0f}});
    tsRasterPoly_FillSolidGouraud(poly.get(), cel.get());
    tsRasterEdge edge{};
    edge.vertex = 0;
    ASSERT_EQ(0, tsRasterPoly_NextEdgeLeftSolidGouraud(&edge));
    EXPECT_EQ(5, edge.row);
    EXPECT_EQ(1, edge.rowsLeft);
    // Halfway down the edge, not at its upper vertex's 3.7 and 10: x 5.95 to the nearest 1/4096.
    EXPECT_EQ(24371 * 16, edge.x);
    EXPECT_EQ(20 << 16, edge.light);
    EXPECT_EQ(static_cast<int32_t>(4.5 * 65536), edge.xStep);
}

TEST(tsRasterPolyEdges, CoverageFollowsTheCeilings)
{
    struct Case
    {
        const char* name;
        std::initializer_list<rasterKit::Vertex> vertices;
        const char* picture;
    };
    // Rows and columns both run from the ceiling of the start up to, but not including, the
    // ceiling of the end. Between 10.2 and 10.8 both ceilings are 11, so no row is left; from 10.0
    // to 10.5 they are 10 and 11, which leaves row 10. The same rule decides the two column cases.
    const Case cases[] = {
        {"all rows share one ceiling", {{1, 10.2f}, {8, 10.5f}, {3, 10.8f}}, ""},
        {"from 10.0 to 10.5 covers row 10", {{1, 10}, {8, 10}, {4, 10.5f}}, "row10"},
        {"a span from 10.25 to 10.75 is empty", {{10.25f, 0}, {10.75f, 0}, {10.75f, 4}, {10.25f, 4}}, ""},
        {"a span from 10.0 to 11.0 is column 10", {{10, 0}, {11, 0}, {11, 4}, {10, 4}}, "column10"},
    };
    for (const Case& c : cases)
    {
        Scene scene(12, 12);
        rasterKit::Cel cel(7);
        Polygon poly(scene, c.vertices);
        tsRasterPoly_FillSolidFull(poly.get(), cel.get());
        const std::string picture = c.picture;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
            {
                // The picture string is a key for the expected pixels: with neither name, nothing
                // may be drawn. In the row case the span from x 1 to 8 stops at column 7, because
                // its right end is exclusive.
                const bool drawn = (picture == "row10" && y == 10 && x >= 1 && x <= 7) ||
                                   (picture == "column10" && x == 10 && y < 4);
                EXPECT_EQ(drawn ? 7 : 0, scene.At(x, y)) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(tsRasterPolyEdges, PolygonsSharingAnEdgeDrawEachPixelOnce)
{
    // Blending shows a pixel drawn twice; together the two triangles cover the canvas exactly.
    Scene scene(12, 9);
    // The shared edge from (12, 0) to (0, 9) is the right side of the first triangle and the left
    // side of the second. The x computed for it on a row must round alike for both, because it
    // ends one span and starts the other; a difference would leave a gap or blend a pixel twice.
    rasterKit::Cel cel(5);
    Polygon a(scene, {{0, 0}, {12, 0}, {0, 9}});
    Polygon b(scene, {{12, 0}, {12, 9}, {0, 9}});
    tsRasterPoly_FillSolidFullTranslucent(a.get(), cel.get());
    tsRasterPoly_FillSolidFullTranslucent(b.get(), cel.get());
    EXPECT_EQ(12 * 9, Count(scene, Blend(5, 0)));
    EXPECT_TRUE(scene.GuardIntact());
}

TEST(tsRasterPolyEdges, TheWindingFlagChoosesWhichChainIsTheLeft)
{
    Scene forward(12, 8), backward(12, 8), wrong(12, 8);
    rasterKit::Cel cel(7);
    // The same four corners in opposite orders. Listed down the left side first, the polygon has
    // reversed 0, and listed down the right side first it has 1; both must give one picture.
    Polygon a(forward, {{2, 1}, {2, 6}, {9, 7}, {10, 1}});
    Polygon b(backward, {{10, 1}, {9, 7}, {2, 6}, {2, 1}});
    Polygon c(wrong, {{2, 1}, {2, 6}, {9, 7}, {10, 1}});
    EXPECT_EQ(0, a.record.reversed);
    EXPECT_EQ(1, b.record.reversed);
    // The flag is overwritten after construction so that it contradicts the vertex order, which
    // swaps the left and right chains.
    c.record.reversed = 1;
    forward.MakeCurrent();
    tsRasterPoly_FillSolidFull(a.get(), cel.get());
    backward.MakeCurrent();
    tsRasterPoly_FillSolidFull(b.get(), cel.get());
    wrong.MakeCurrent();
    tsRasterPoly_FillSolidFull(c.get(), cel.get());
    // These steps are what the last fill left behind, the one with the forced flag: the left chain
    // walks to lower vertex indices and the right chain to higher ones.
    EXPECT_EQ(-1, tsRasterPoly_leftStep);
    EXPECT_EQ(1, tsRasterPoly_rightStep);
    // The lower bound keeps the image comparison below from succeeding on two blank canvases.
    EXPECT_GT(Count(forward, 7), 30);
    EXPECT_EQ("", backward.CompareImage(forward.Image()));
    // With the wrong flag every span runs right to left and draws nothing.
    EXPECT_EQ(0, Count(wrong, 7));
}

TEST(tsRasterPolyEdges, PolygonsOffTheColourBufferAreNotDrawn)
{
    Scene scene(12, 8);
    rasterKit::Cel cel(7);
    Texture texture(3, 3, 1);
    // Vertices beyond the left, right and bottom sides in turn, the third by only a hundredth of a
    // pixel. The last has a NaN, which compares false with any bound, so it is turned away by a
    // test that asks for coordinates to be inside, not by one that looks for them outside.
    const std::initializer_list<rasterKit::Vertex> offCanvas[] = {
        {{-1.5f, 0}, {6, 0}, {6, 6}},
        {{0, 0}, {12.5f, 0}, {6, 6}},
        {{0, 0}, {6, 0}, {6, 8.01f}},
        {{0, 0}, {NAN, 0}, {6, 6}},
    };
    for (const auto& vertices : offCanvas)
    {
        // One filler each of the solid, affine and perspective kinds, since a polygon has to be
        // rejected before any of their set-up turns a coordinate into a pixel address.
        Polygon poly(scene, vertices);
        tsRasterPoly_FillSolidFull(poly.get(), cel.get());
        tsRasterPoly_FillAffineGouraud(poly.get(), texture.get());
        tsRasterPoly_FillPerspFlat(poly.get(), texture.get(), 10.0f);
    }
    EXPECT_EQ(0, Count(scene, 7));
    EXPECT_TRUE(scene.GuardIntact());

    // On the right and bottom borders is inside.
    Polygon border(scene, {{0, 0}, {12, 0}, {12, 8}, {0, 8}});
    // Row 8 and column 12 are exclusive ends, so vertices exactly on these borders fill up to row
    // 7 and column 11 and write nothing into the guard area.
    tsRasterPoly_FillSolidFull(border.get(), cel.get());
    EXPECT_EQ(12 * 8, Count(scene, 7));
    EXPECT_TRUE(scene.GuardIntact());

    // Missing pieces draw nothing rather than reading through null.
    tsRasterPoly_FillSolidFull(nullptr, cel.get());
    tsRasterPoly_FillSolidFull(border.get(), nullptr);
    tsRasterPoly_FillAffineFull(border.get(), cel.get()); // a cel without a texture
    // Lit fillers need the colormap's light table, so both calls below must return without
    // drawing. The canvas is cleared first because the earlier border fill left it covered in 7.
    border.record.colormap = nullptr;
    scene.Fill(0);
    tsRasterPoly_FillSolidFlat(border.get(), cel.get(), 10.0f);
    tsRasterPoly_FillPerspGouraud(border.get(), texture.get());
    EXPECT_EQ(0, Count(scene, Light(10, 7)));
    EXPECT_EQ(12 * 8, Count(scene, 0));
}

// ---------------------------------------------------------------------------------------------------
// Points and wireframe

TEST(tsRasterPolyPoints, EachVertexLightsThePixelItRoundsDownTo)
{
    Scene scene(24, 24);
    rasterKit::Cel cel(0x309); // the low byte is the colour
    // Points are floored where spans use ceilings: (10.9, 20.0) lights pixel (10, 20). A
    // coordinate of 24 would floor to one past the last pixel, so it is pulled back to 23.
    Polygon poly(scene, {{10.9f, 20.0f}, {0, 0}, {24, 24}, {24, 3.5f}});
    tsRasterPoly_FillPoint(poly.get(), cel.get());
    EXPECT_EQ(9, scene.At(10, 20));
    EXPECT_EQ(9, scene.At(0, 0));
    // Vertices clipped onto the right or bottom border are drawn on it, not past it.
    EXPECT_EQ(9, scene.At(23, 23));
    EXPECT_EQ(9, scene.At(23, 3));
    EXPECT_EQ(4, Count(scene, 9));
    EXPECT_TRUE(scene.GuardIntact());
}

TEST(tsRasterPolyWire, OutlinesTheTriangle)
{
    Scene scene(24, 24);
    rasterKit::Cel cel(9);
    // Wire vertices round down too, to (10, 10), (20, 20) and (10, 20). The pixels of the three
    // edges add up to 21 + 11 + 11 = 43. Three corners are counted twice, and so are two more
    // staircase pixels, next to the first and last corner of the diagonal, which lie on the
    // straight edges: 43 - 5 = 38.
    Polygon poly(scene, {{10, 10}, {20.7f, 20}, {10.2f, 20.9f}});
    poly.SetTranslucent(true); // makes no difference here
    tsRasterPoly_FillWire(poly.get(), cel.get());
    // The diagonal is a staircase of 21 pixels; the other two edges 11 each; the corners are shared.
    EXPECT_EQ(38, Count(scene, 9));
    EXPECT_EQ(9, scene.At(10, 10));
    EXPECT_EQ(9, scene.At(20, 20));
    EXPECT_EQ(9, scene.At(15, 20));
    EXPECT_EQ(9, scene.At(10, 15));
}

TEST(tsRasterPolyWire, OutlinesOnTheBordersStayInside)
{
    Scene scene(24, 16);
    rasterKit::Cel cel(9);
    Polygon poly(scene, {{0, 0}, {24, 0}, {24, 16}, {0, 16}});
    tsRasterPoly_FillWire(poly.get(), cel.get());
    // The top and bottom rows take 24 pixels each and own the corners, which leaves 14 of the 16
    // rows for each side. The vertices at 24 and 16 are drawn at 23 and 15.
    EXPECT_EQ(2 * 24 + 2 * 14, Count(scene, 9));
    EXPECT_TRUE(scene.GuardIntact());

    // A polygon of one vertex has a single edge from the vertex to itself, which must come out as
    // one pixel. There is no MakeCurrent call here: the fill relies on the canvas built last being
    // the current one.
    Scene one(8, 8);
    Polygon dot(one, {{3.5f, 4.5f}});
    tsRasterPoly_FillWire(dot.get(), cel.get());
    EXPECT_EQ(1, Count(one, 9));
    EXPECT_EQ(9, one.At(3, 4));
}

// ---------------------------------------------------------------------------------------------------
// Solid fillers

TEST(tsRasterPolySolid, FillsTheRectangle)
{
    Scene scene(12, 7);
    rasterKit::Cel cel(7);
    // From x 2 to 10 and y 1 to 5 the exclusive ends give columns 2 to 9 and rows 1 to 4, so
    // whole-number corners cover exactly their width times their height.
    Polygon poly(scene, {{2, 1}, {10, 1}, {10, 5}, {2, 5}});
    tsRasterPoly_FillSolidFull(poly.get(), cel.get());
    EXPECT_EQ("", scene.Compare(R"(
        ............
        ..########..
        ..########..
        ..########..
        ..########..
        ............
        ............)",
                                {{0, '.'}, {7, '#'}}));
}

TEST(tsRasterPolySolid, FlatLevelsRoundDownToALightRow)
{
    // The level is cut to a whole row, not rounded to the nearest: 62.9 lights with row 62 and
    // 0.99 with row 0.
    const std::pair<float, int> cases[] = {{62.9f, 62}, {63.0f, 63}, {0.5f, 0}, {0.99f, 0}, {17.0f, 17}};
    for (const auto& [level, row] : cases)
    {
        Scene scene(6, 4, 30);
        rasterKit::Cel cel(7);
        Polygon poly(scene, {{1, 1}, {5, 1}, {5, 3}, {1, 3}});
        tsRasterPoly_FillSolidFlat(poly.get(), cel.get(), level);
        EXPECT_EQ(8, Count(scene, Light(row, 7))) << level;
        // This draws over the opaque result, so source and destination are the same lit colour.
        // Run before the opaque fill it would blend with the canvas value 30 instead.
        tsRasterPoly_FillSolidFlatTranslucent(poly.get(), cel.get(), level);
        EXPECT_EQ(8, Count(scene, Blend(Light(row, 7), Light(row, 7)))) << level;
    }
}

TEST(tsRasterPolySolid, GouraudInterpolatesUnlessTheLightFallsSlowly)
{
    struct Case
    {
        float left, right;
        // The light table row expected in each of the 16 columns.
        int rows[16];
    };
    // A light change of 2 over 16 pixels is 0.125 a pixel. Rising from 10 it reaches 11.0 at
    // column 8. Falling from 12 it is 11.875 at column 1, already row 11, and still exactly 11.0
    // at column 8. The slow fall would drop to row 9 at column 1 if it were interpolated, so it
    // keeps its starting row across the whole span.
    const Case cases[] = {
        // Falling by 0.1 over 16 pixels is less than 1310/65536 a pixel: drawn flat.
        {10.0f, 9.9f, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {10.0f, 12.0f, {10, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11}},
        {12.0f, 10.0f, {12, 11, 11, 11, 11, 11, 11, 11, 11, 10, 10, 10, 10, 10, 10, 10}},
    };
    for (const Case& c : cases)
    {
        Scene scene(16, 2, 50);
        rasterKit::Cel cel(7);
        Polygon poly(scene, {{0, 0, 1, 0, 0, c.left},
                             {16, 0, 1, 0, 0, c.right},
                             {16, 2, 1, 0, 0, c.right},
                             {0, 2, 1, 0, 0, c.left}});
        tsRasterPoly_FillSolidGouraud(poly.get(), cel.get());
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Light(c.rows[x], 7), scene.At(x, 1)) << c.left << " to " << c.right << " at " << x;
        // The translucent filler must pick the same rows; it blends over the lit pixels of the
        // call before, which is why the row appears on both sides of the blend.
        tsRasterPoly_FillSolidGouraudTranslucent(poly.get(), cel.get());
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Blend(Light(c.rows[x], 7), Light(c.rows[x], 7)), scene.At(x, 0));
    }
}

TEST(tsRasterPolySolid, AOnePixelGouraudSpanTakesThePresteppedLight)
{
    // Left x 4.5, right x 5.5: column 5 alone, half a pixel into a step of the whole difference.
    Scene scene(8, 2);
    rasterKit::Cel cel(7);
    // Column 5 lies 0.5 to the right of the left edge and the span is one pixel wide, so the step
    // is the full 10 and the light is 10 + 0.5 * 10 = 15. Without the prestep it would be 10.
    Polygon poly(
        scene,
        {{4.5f, 0, 1, 0, 0, 10}, {5.5f, 0, 1, 0, 0, 20}, {5.5f, 1, 1, 0, 0, 20}, {4.5f, 1, 1, 0, 0, 10}});
    tsRasterPoly_FillSolidGouraud(poly.get(), cel.get());
    EXPECT_EQ(Light(15, 7), scene.At(5, 0));
    EXPECT_EQ(1, Count(scene, Light(15, 7)));
}

TEST(tsRasterPolySolid, TranslucentPolygonsBlendWithWhatIsThere)
{
    Scene scene(6, 3);
    // A different value under each pixel shows that the blend reads the destination pixel by pixel
    // rather than once per span.
    for (int x = 0; x < 6; ++x)
        scene.At(x, 1) = static_cast<uint8_t>(40 + x);
    rasterKit::Cel cel(7);
    Polygon poly(scene, {{0, 1}, {6, 1}, {6, 2}, {0, 2}});
    tsRasterPoly_FillSolidFullTranslucent(poly.get(), cel.get());
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(Blend(7, 40 + x), scene.At(x, 1));
}

// Without a translucency table in the display colormap, translucent fillers draw opaque.
TEST(tsRasterPolySolid, WithoutATranslucencyTableTranslucentDrawsOpaque)
{
    Scene scene(6, 3, 40, false);
    rasterKit::Cel cel(7);
    // Even columns of this texture hold 0 and odd ones their own column number. With one texel per
    // pixel, the keyed fillers leave columns 0, 2 and 4 alone.
    Texture keyed(3, 3, 1, true, [](int, int u, int) { return static_cast<uint8_t>(u % 2 ? u : 0); });
    Polygon poly(scene, {{0, 0, 1, 0, 0}, {6, 0, 1, 6, 0}, {6, 3, 1, 6, 3}, {0, 3, 1, 0, 3}});
    tsRasterPoly_FillSolidFullTranslucent(poly.get(), cel.get());
    EXPECT_EQ(18, Count(scene, 7));
    tsRasterPoly_FillSolidGouraudTranslucent(poly.get(), cel.get());
    // The vertices were given no light of their own; the default they get lights with row 63.
    EXPECT_EQ(18, Count(scene, Light(63, 7)));
    // The solid fills covered the canvas, so it is reset to make the keyed-out columns show 40
    // again. The flat filler then overwrites what the affine one drew in the odd columns, so the
    // check sees its result.
    scene.Fill(40);
    tsRasterPoly_FillAffineFullTranslucentKeyed(poly.get(), keyed.get());
    tsRasterPoly_FillPerspFlatTranslucentKeyed(poly.get(), keyed.get(), 5.0f);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(x % 2 ? Light(5, x) : 40, scene.At(x, 2)) << x;
}

// ---------------------------------------------------------------------------------------------------
// Textured fillers: every group and variant over the same picture

enum class Group
{
    // Full uses the colour unlit, Flat lights the whole polygon with one row, and Gouraud takes a
    // row interpolated between the vertices.
    Full,
    Flat,
    Gouraud
};

constexpr int FLAT_ROW = 9;
// The half keeps the interpolated light away from a row boundary, so small rounding errors in the
// edge and span steps cannot tip it into row 19 or 21.
constexpr float GOURAUD_LEVEL = 20.5f; // every vertex: row 20 throughout

// The model the fillers are held to, for a texel or cel colour t over a canvas pixel d. Keying
// tests the raw texel before any lighting. The order of the tables differs on purpose: plain
// translucent lights first and then blends, while translucent keyed blends first and then lights
// the result, which generally gives another colour.
uint8_t Expected(Group group, int blend, uint8_t t, uint8_t d)
{
    auto lit = [&](int c)
    {
        if (group == Group::Flat) return Light(FLAT_ROW, c);
        if (group == Group::Gouraud) return Light(20, c);
        return static_cast<uint8_t>(c);
    };
    switch (blend)
    {
    case TSRASTER_TRANSLUCENT:
        return Blend(lit(t), d);
    case TSRASTER_KEYED:
        return t == 0 ? d : lit(t);
    case TSRASTER_TRANSLUCENT | TSRASTER_KEYED:
        return t == 0 ? d : lit(Blend(t, d));
    default:
        return lit(t);
    }
}

// One row of a filler table. Exactly one of fill and fillLevel is set, depending on whether the
// filler takes a light level as an argument, and the other is null.
struct Filler
{
    const char* name;
    Group group;
    int blend;
    tsFillFn fill;
    tsFillLevelFn fillLevel;
};

// The filler's own name is turned into the string shown when a check fails. The two macros differ
// in which of the two function pointers they fill and which they leave null.
#define OZ_FILL(name, group, blend)                                                                          \
    {                                                                                                        \
#name, Group::group, blend, name, nullptr                                                            \
    }
#define OZ_FILL_LEVEL(name, group, blend)                                                                    \
    {                                                                                                        \
#name, Group::group, blend, nullptr, name                                                            \
    }
constexpr int T = TSRASTER_TRANSLUCENT, K = TSRASTER_KEYED;
// Two mappings, three lighting groups and four variants make 24 rows. The group and blend given
// here must match what the function does, since the expected picture is computed from them and not
// from the function.
const Filler textured[] = {
    OZ_FILL(tsRasterPoly_FillAffineFull, Full, 0),
    OZ_FILL(tsRasterPoly_FillAffineFullTranslucent, Full, T),
    OZ_FILL(tsRasterPoly_FillAffineFullKeyed, Full, K),
    OZ_FILL(tsRasterPoly_FillAffineFullTranslucentKeyed, Full, T | K),
    OZ_FILL_LEVEL(tsRasterPoly_FillAffineFlat, Flat, 0),
    OZ_FILL_LEVEL(tsRasterPoly_FillAffineFlatTranslucent, Flat, T),
    OZ_FILL_LEVEL(tsRasterPoly_FillAffineFlatKeyed, Flat, K),
    OZ_FILL_LEVEL(tsRasterPoly_FillAffineFlatTranslucentKeyed, Flat, T | K),
    OZ_FILL(tsRasterPoly_FillAffineGouraud, Gouraud, 0),
    OZ_FILL(tsRasterPoly_FillAffineGouraudTranslucent, Gouraud, T),
    OZ_FILL(tsRasterPoly_FillAffineGouraudKeyed, Gouraud, K),
    OZ_FILL(tsRasterPoly_FillAffineGouraudTranslucentKeyed, Gouraud, T | K),
    OZ_FILL(tsRasterPoly_FillPerspFull, Full, 0),
    OZ_FILL(tsRasterPoly_FillPerspFullTranslucent, Full, T),
    OZ_FILL(tsRasterPoly_FillPerspFullKeyed, Full, K),
    OZ_FILL(tsRasterPoly_FillPerspFullTranslucentKeyed, Full, T | K),
    OZ_FILL_LEVEL(tsRasterPoly_FillPerspFlat, Flat, 0),
    OZ_FILL_LEVEL(tsRasterPoly_FillPerspFlatTranslucent, Flat, T),
    OZ_FILL_LEVEL(tsRasterPoly_FillPerspFlatKeyed, Flat, K),
    OZ_FILL_LEVEL(tsRasterPoly_FillPerspFlatTranslucentKeyed, Flat, T | K),
    OZ_FILL(tsRasterPoly_FillPerspGouraud, Gouraud, 0),
    OZ_FILL(tsRasterPoly_FillPerspGouraudTranslucent, Gouraud, T),
    OZ_FILL(tsRasterPoly_FillPerspGouraudKeyed, Gouraud, K),
    OZ_FILL(tsRasterPoly_FillPerspGouraudTranslucentKeyed, Gouraud, T | K),
};
#undef OZ_FILL
#undef OZ_FILL_LEVEL

// Calls whichever pointer the row has. The three quarters added to the level must be cut off
// again, so a filler that rounded to the nearest row would light with row 10.
void Fill(const Filler& f, Polygon& poly, tsMaterialCel* cel)
{
    if (f.fill)
        f.fill(poly.get(), cel);
    else
        f.fillLevel(poly.get(), cel, FLAT_ROW + 0.75f);
}

// On the 10 by 9 canvas the values run from 100 to 197 without repeating, because x stays below
// 11. A pixel read from the wrong place therefore shows up. On larger canvases the cast wraps
// modulo 256.
uint8_t Background(int x, int y)
{
    return static_cast<uint8_t>(100 + x + 11 * y);
}

// One texel per pixel at depth 1: affine and perspective sample the same texels, so each filler's
// picture follows from its lighting and blending alone.
TEST(tsRasterPolyTextured, EveryFillerLightsBlendsAndKeysAsItsVariantSays)
{
    // Texel 0 on every third diagonal; the key flag is the dispatch's business, not the fillers'.
    auto texel = [](int level, int u, int v)
    { return (u + v) % 3 == 0 ? uint8_t(0) : rasterKit::Texel(level, u, v); };
    Texture texture(3, 3, 1, true, texel);
    for (const Filler& f : textured)
    {
        Scene scene(10, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x)
                scene.At(x, y) = Background(x, y);
        const float l = GOURAUD_LEVEL;
        // The rectangle starts at column 1 and leaves column 9 and row 8 free, so untouched
        // background is checked as well. Texture u is 0 at column 1, so column x shows texel x -
        // 1.
        Polygon poly(scene, {{1, 0, 1, 0, 0, l}, {9, 0, 1, 8, 0, l}, {9, 8, 1, 8, 8, l}, {1, 8, 1, 0, 8, l}});
        Fill(f, poly, texture.get());
        std::vector<uint8_t> want;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const bool inside = x >= 1 && x < 9 && y < 8;
                want.push_back(inside ? Expected(f.group, f.blend, texture.At(0, x - 1, y), Background(x, y))
                                      : Background(x, y));
            }
        EXPECT_EQ("", scene.CompareImage(want)) << f.name;
        EXPECT_TRUE(scene.GuardIntact()) << f.name;
    }
}

TEST(tsRasterPolyTextured, SolidFillersLightAndBlendTheCelColour)
{
    // Solid fillers have no keyed variants, so there are six rows. The cel colour 33 stands in the
    // place of the texel in the expected value.
    const Filler solid[] = {
        {"SolidFull", Group::Full, 0, tsRasterPoly_FillSolidFull, nullptr},
        {"SolidFullTranslucent", Group::Full, T, tsRasterPoly_FillSolidFullTranslucent, nullptr},
        {"SolidFlat", Group::Flat, 0, nullptr, tsRasterPoly_FillSolidFlat},
        {"SolidFlatTranslucent", Group::Flat, T, nullptr, tsRasterPoly_FillSolidFlatTranslucent},
        {"SolidGouraud", Group::Gouraud, 0, tsRasterPoly_FillSolidGouraud, nullptr},
        {"SolidGouraudTranslucent", Group::Gouraud, T, tsRasterPoly_FillSolidGouraudTranslucent, nullptr},
    };
    rasterKit::Cel cel(33);
    for (const Filler& f : solid)
    {
        Scene scene(5, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                scene.At(x, y) = Background(x, y);
        const float l = GOURAUD_LEVEL;
        Polygon poly(scene, {{0, 0, 1, 0, 0, l}, {5, 0, 1, 0, 0, l}, {5, 4, 1, 0, 0, l}, {0, 4, 1, 0, 0, l}});
        Fill(f, poly, cel.get());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(Expected(f.group, f.blend, 33, Background(x, y)), scene.At(x, y)) << f.name;
    }
}

TEST(tsRasterPolyTextured, TranslucencyComesFromTheDisplayColormap)
{
    // The polygon's own colormap has no translucency table: the blend still happens, through the
    // display colormap's, while the light comes from the polygon's.
    Scene scene(8, 8, 60);
    // Only the light table is filled in; the translucency table stays null through the zero
    // initialisation. A filler that looked there for its blend would find none and draw opaque.
    tsColormap own{};
    own.lightTable = scene.colormap.lightTable;
    Texture texture(3, 3, 1);
    Polygon poly(scene, {{0, 0, 1, 0, 0}, {8, 0, 1, 8, 0}, {8, 8, 1, 8, 8}, {0, 8, 1, 0, 8}});
    poly.record.colormap = &own;
    tsRasterPoly_FillPerspFlatTranslucent(poly.get(), texture.get(), 4.0f);
    EXPECT_EQ(Blend(Light(4, texture.At(0, 3, 5)), 60), scene.At(3, 5));
    // This blends over the pixel of the flat fill above, so the inner blend in the expected value
    // is that earlier result. The texel itself goes in unlit.
    tsRasterPoly_FillAffineFullTranslucent(poly.get(), texture.get());
    EXPECT_EQ(Blend(texture.At(0, 3, 5), Blend(Light(4, texture.At(0, 3, 5)), 60)), scene.At(3, 5));
}

TEST(tsRasterPolyTextured, KeyedAndUnkeyedTranslucentFlatDiffer)
{
    // R[trans[t][d]] against trans[R[t]][d].
    Scene a(4, 1, 90), b(4, 1, 90);
    // The texels are 20 to 23, so none equals the key value 0 and both fillers draw each pixel.
    // What differs is the order of lighting and blending alone.
    Texture texture(2, 0, 1, false, [](int, int u, int) { return static_cast<uint8_t>(20 + u); });
    Polygon pa(a, {{0, 0, 1, 0, 0}, {4, 0, 1, 4, 0}, {4, 1, 1, 4, 1}, {0, 1, 1, 0, 1}});
    Polygon pb(b, {{0, 0, 1, 0, 0}, {4, 0, 1, 4, 0}, {4, 1, 1, 4, 1}, {0, 1, 1, 0, 1}});
    a.MakeCurrent();
    tsRasterPoly_FillAffineFlatTranslucentKeyed(pa.get(), texture.get(), 30.0f);
    b.MakeCurrent();
    tsRasterPoly_FillAffineFlatTranslucent(pb.get(), texture.get(), 30.0f);
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(Light(30, Blend(20 + x, 90)), a.At(x, 0));
        EXPECT_EQ(Blend(Light(30, 20 + x), 90), b.At(x, 0));
        EXPECT_NE(a.At(x, 0), b.At(x, 0));
    }
}

TEST(tsRasterPolyTextured, GouraudLightWrapsModulo64)
{
    // Levels beyond 63 break the dispatch's promise; the row still stays inside the table.
    Scene scene(4, 2);
    Texture texture(2, 1, 1);
    // A light of 65 keeps its low six bits, 65 - 64 = 1, so the pixel is lit with row 1.
    Polygon poly(scene, {{0, 0, 1, 0, 0, 65}, {4, 0, 1, 4, 0, 65}, {4, 2, 1, 4, 2, 65}, {0, 2, 1, 0, 2, 65}});
    tsRasterPoly_FillAffineGouraud(poly.get(), texture.get());
    EXPECT_EQ(Light(1, texture.At(0, 2, 1)), scene.At(2, 1));
}

// ---------------------------------------------------------------------------------------------------
// Affine set-up and spans

TEST(tsRasterPolyAffine, DrawsTheWorkedSpan)
{
    // The texture is 16 wide and holds u + 1, so a texel read back gives its column. At column 12
    // the coordinate is about 0.85 and grows by almost 1 a pixel, so column x reads u = x - 12 and
    // shows x - 11.
    Scene scene(32, 4, 200);
    Texture texture(4, 1, 1, false, [](int, int u, int) { return static_cast<uint8_t>(u + 1); });
    UseTexture(texture, 0);
    tsRasterEdge left{}, right{};
    left.x = 763494; // 11.649993896484375
    left.row = 2;
    right.x = 26 << 16;
    right.u = 14 << 16;
    tsRasterPoly_SpanAffineFull(&left, &right);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(x >= 12 && x <= 25 ? x - 11 : 200, scene.At(x, 2)) << x;
    // The step is the difference of 14 texels over the 14 pixels from 12 to 25, not over the
    // fractional width of the edges. It goes through a reciprocal: 65536 / 14 is cut to 4681, and
    // 14 * 4681 = 65534.
    EXPECT_EQ(65534, tsRasterPoly_spanDu);             // 0.999969482421875: the rounded-down reciprocal
    // The first pixel is 786432 - 763494 = 22938 to the right of the left edge in 16.16. Times
    // 65534 / 65536 that is 22937, and the upward bias of 32768 brings it to 55705. The stored
    // coordinate has then been stepped once per pixel drawn.
    EXPECT_EQ(55705 + 14 * 65534, tsRasterPoly_spanU); // started at 0.8499908447265625, bias included
    // The destination ends one past the last pixel drawn, column 25, on row 2.
    EXPECT_EQ(scene.buffer.pixels + 2 * scene.buffer.format.bytesPerRow + 26, tsRasterPoly_spanDest);
}

TEST(tsRasterPolyAffine, NegativeCoordinatesWrapAndOnePixelStepsByTheWholeDifference)
{
    Scene scene(8, 1);
    Texture texture(3, 0, 1, false, [](int, int u, int) { return static_cast<uint8_t>(u + 1); });
    UseTexture(texture, 0);
    // The bias of half a texel comes first: -0.75 becomes -0.25, which rounds down to -1 and wraps
    // to column 7 of 8, holding 8. And -0.25 becomes 0.25, column 0, holding 1.
    const std::pair<int32_t, int> cases[] = {{-49152, 8}, {-16384, 1}}; // u -0.75: the last column; -0.25: 0
    for (const auto& [u, texel] : cases)
    {
        tsRasterEdge left{}, right{};
        left.x = 5 << 16;
        right.x = 6 << 16;
        left.u = u;
        right.u = u + 3 * 65536;
        tsRasterPoly_SpanAffineFull(&left, &right);
        EXPECT_EQ(texel, scene.At(5, 0)) << u;
        // The span is one pixel wide, so the step equals the full difference of 3 texels, though
        // no second pixel makes use of it.
        EXPECT_EQ(3 * 65536, tsRasterPoly_spanDu);
    }
}

TEST(tsRasterPolyAffine, TheFarthestMipLevelDividesCoordinatesBy8)
{
    // 64 x 64 with four levels, nearest depth beyond the third distance: level 3, one texel a pixel.
    Scene scene(16, 16);
    Texture texture(6, 6, 4);
    const float z = 50.0f;
    // Texture coordinates are given in texels of level 0: 128 across 16 pixels is 8 a pixel, which
    // level 3 divides to 1. The level is 8 by 8, so its picture repeats twice in each direction.
    Polygon poly(scene, {{0, 0, z, 0, 0}, {16, 0, z, 128, 0}, {16, 16, z, 128, 128}, {0, 16, z, 0, 128}});
    tsRasterPoly_FillAffineFull(poly.get(), texture.get());
    EXPECT_EQ(3, tsRasterPoly_mipLevel);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(texture.At(3, x, y), scene.At(x, y)) << x << ", " << y;
}

TEST(tsRasterPolyAffine, MipLevelsFollowTheDistances)
{
    struct Case
    {
        int mipCount;
        float depth;
        int level;
    };
    // A depth equal to a distance still takes the nearer level: with two levels 20 gives level 0
    // and 20.5 level 1, with four 40 gives 2 and 41 gives 3. The distances depend on the level
    // count, since 15 is already level 1 with three levels while 20 is still 0 with two.
    const Case cases[] = {{1, 500, 0}, {2, 10.5f, 0}, {2, 20, 0}, {2, 20.5f, 1}, {3, 10, 0}, {3, 15, 1},
                          {3, 25, 2},  {4, 10, 0},    {4, 15, 1}, {4, 40, 2},    {4, 41, 3}};
    for (const Case& c : cases)
    {
        Scene scene(8, 8);
        Texture texture(5, 5, c.mipCount);
        Polygon poly(scene, {{0, 0, c.depth, 0, 0}, {8, 0, c.depth, 8, 0}, {8, 8, c.depth, 8, 8}});
        // An impossible level is stored before each fill, so the check cannot succeed on what the
        // previous filler left behind.
        tsRasterPoly_mipLevel = -1;
        tsRasterPoly_FillAffineFlat(poly.get(), texture.get(), 5.0f);
        EXPECT_EQ(c.level, tsRasterPoly_mipLevel) << c.mipCount << " levels at " << c.depth;
        tsRasterPoly_mipLevel = -1;
        tsRasterPoly_FillPerspFlat(poly.get(), texture.get(), 5.0f);
        EXPECT_EQ(c.level, tsRasterPoly_mipLevel)
            << c.mipCount << " levels at " << c.depth << ", perspective";
    }
}

TEST(tsRasterPolyAffine, BiasesFollowTheGradientSigns)
{
    struct Case
    {
        const char* name;
        float u[4], v[4]; // at (0,0), (8,0), (8,8), (0,8)
        int32_t uBias, vBias;
    };
    // The sign of the change along a row decides a coordinate's bias, and where that is zero the
    // change from row to row decides instead. In the third case u is 0 along the top and 8 along
    // the bottom, so it grows downwards and gets the upward bias.
    const Case cases[] = {
        {"u grows right, v down", {0, 8, 8, 0}, {0, 0, 8, 8}, TSRASTER_BIAS_UP, TSRASTER_BIAS_UP},
        {"u shrinks right, v up", {8, 0, 0, 8}, {8, 8, 0, 0}, TSRASTER_BIAS_DOWN, TSRASTER_BIAS_DOWN},
        {"u constant along rows, growing down",
         {0, 0, 8, 8},
         {1, 1, 1, 1},
         TSRASTER_BIAS_UP,
         TSRASTER_BIAS_UP},
        {"u constant along rows, shrinking down",
         {8, 8, 0, 0},
         {0, 8, 8, 0},
         TSRASTER_BIAS_DOWN,
         TSRASTER_BIAS_UP},
        {"v constant along rows, shrinking down",
         {0, 8, 8, 0},
         {8, 8, 0, 0},
         TSRASTER_BIAS_UP,
         TSRASTER_BIAS_DOWN},
        {"v constant along rows, growing down", {8, 0, 0, 8}, {0, 0, 8, 8}, TSRASTER_BIAS_DOWN, TSRASTER_BIAS_UP},
    };
    for (const Case& c : cases)
    {
        Scene scene(8, 8);
        Texture texture(3, 3, 1);
        Polygon poly(scene, {{0, 0, 1, c.u[0], c.v[0]},
                             {8, 0, 1, c.u[1], c.v[1]},
                             {8, 8, 1, c.u[2], c.v[2]},
                             {0, 8, 1, c.u[3], c.v[3]}});
        // Both fillers run over the same polygon because the affine and the perspective set-up
        // must agree on the biases, or the two would pick different texels.
        tsRasterPoly_FillAffineFull(poly.get(), texture.get());
        EXPECT_EQ(c.uBias, tsRasterPoly_uBias) << c.name;
        EXPECT_EQ(c.vBias, tsRasterPoly_vBias) << c.name;
        tsRasterPoly_FillPerspFull(poly.get(), texture.get());
        EXPECT_EQ(c.uBias, tsRasterPoly_uBias) << c.name << ", perspective";
        EXPECT_EQ(c.vBias, tsRasterPoly_vBias) << c.name << ", perspective";
    }
}

// Slanted triangles whose gradient signs hang on the balance of the fitted plane's terms: a vertex
// difference taken as a sum, or a term's sign turned, tips them. The first has v constant along rows,
// so its v bias comes from the way down.
TEST(tsRasterPolyAffine, BiasesOfSlantedTrianglesFollowTheFittedPlane)
{
    struct Case
    {
        float x[3], y[3], u[3], v[3];
        int32_t uBias, vBias;
    };
    // Solving the plane through the first triangle gives u a change of -2 a column, and v one of 0
    // a column and -2/3 a row, so both biases go down. For the second, u changes by 8/7 a column
    // and v by 0 a column and 8/7 a row, so both go up.
    const Case cases[] = {
        {{13, 5, 10}, {2, 14, 8}, {4, 0, 0}, {8, 0, 4}, TSRASTER_BIAS_DOWN, TSRASTER_BIAS_DOWN},
        {{14, 12, 5}, {10, 3, 3}, {0, 8, 0}, {8, 0, 0}, TSRASTER_BIAS_UP, TSRASTER_BIAS_UP},
    };
    for (const Case& c : cases)
    {
        Scene scene(16, 16);
        Texture texture(3, 3, 1);
        Polygon poly(scene, {{c.x[0], c.y[0], 1, c.u[0], c.v[0]},
                             {c.x[1], c.y[1], 1, c.u[1], c.v[1]},
                             {c.x[2], c.y[2], 1, c.u[2], c.v[2]}});
        tsRasterPoly_FillAffineFull(poly.get(), texture.get());
        EXPECT_EQ(c.uBias, tsRasterPoly_uBias) << "triangle from (" << c.x[0] << ", " << c.y[0] << ")";
        EXPECT_EQ(c.vBias, tsRasterPoly_vBias) << "triangle from (" << c.x[0] << ", " << c.y[0] << ")";
    }
}

TEST(tsRasterPolyAffine, PlainLitFillersPickTheirWidthFamilyMember)
{
    struct Case
    {
        int log2Width, mipCount;
        float depth;
        tsRasterSpanFn flat, gouraud, perspFull;
    };
    // The choice follows the width at the level drawn, not the texture's full width: 256 >> 2 = 64
    // takes the W64 drawer. Widths of 512 and 4 go to the drawer that handles any width.
    const Case cases[] = {
        {6, 1, 1, tsRasterSpan_AffineFlatW64, tsRasterSpan_AffineGouraudW64, tsRasterSpan_PerspFullW64},
        {9, 1, 1, tsRasterSpan_AffineFlatWAny, tsRasterSpan_AffineGouraudWAny, tsRasterSpan_PerspFullWAny},
        {2, 1, 1, tsRasterSpan_AffineFlatWAny, tsRasterSpan_AffineGouraudWAny, tsRasterSpan_PerspFullWAny},
        // 256 wide drawn at level 2 is 64 wide.
        {8, 4, 30, tsRasterSpan_AffineFlatW64, tsRasterSpan_AffineGouraudW64, tsRasterSpan_PerspFullW64},
        {3, 1, 1, tsRasterSpan_AffineFlatW8, tsRasterSpan_AffineGouraudW8, tsRasterSpan_PerspFullW8},
    };
    for (const Case& c : cases)
    {
        Scene scene(8, 8);
        Texture texture(c.log2Width, 3, c.mipCount);
        Polygon poly(scene, {{0, 0, c.depth, 0, 0}, {8, 0, c.depth, 8, 0}, {8, 8, c.depth, 8, 8}});
        // The filler leaves the drawer it chose in the module state, so it can be compared by
        // address after each call.
        tsRasterPoly_FillAffineFlat(poly.get(), texture.get(), 5.0f);
        EXPECT_EQ(c.flat, tsRasterPoly_spanDrawer) << c.log2Width;
        tsRasterPoly_FillAffineGouraud(poly.get(), texture.get());
        EXPECT_EQ(c.gouraud, tsRasterPoly_spanDrawer) << c.log2Width;
        tsRasterPoly_FillPerspFull(poly.get(), texture.get());
        EXPECT_EQ(c.perspFull, tsRasterPoly_spanDrawer) << c.log2Width;
    }
}

// ---------------------------------------------------------------------------------------------------
// Perspective set-up and fillers

TEST(tsRasterPolyPersp, FitsThePlanesOfTheWorkedTriangle)
{
    Scene scene(12, 12);
    Texture texture(3, 3, 1);
    // Depths 1, 2 and 1 give 1/z of 1, 0.5 and 1. Over the 10 columns between the first two
    // vertices that is -0.5 / 10 = -0.05 a pixel; down to the third it does not change. The last
    // check is the step over a run of 16 pixels, -0.8.
    Polygon poly(scene, {{0, 0, 1}, {10, 0, 2}, {0, 10, 1}});
    tsRasterPoly_FillPerspFull(poly.get(), texture.get());
    EXPECT_FLOAT_EQ(-0.05f, tsRasterPoly_dOozDx);
    EXPECT_FLOAT_EQ(0.0f, tsRasterPoly_dOozDy);
    EXPECT_FLOAT_EQ(0.5f, tsRasterPoly_vertexOoz[1]);
    EXPECT_FLOAT_EQ(16 * -0.05f, tsRasterPoly_dOozDx16);
}

TEST(tsRasterPolyPersp, FlatLevelsPickTheirRow)
{
    const std::pair<float, int> cases[] = {{63.0f, 63}, {0.99f, 0}, {31.5f, 31}};
    for (const auto& [level, row] : cases)
    {
        Scene scene(8, 8);
        Texture texture(3, 3, 1);
        Polygon poly(scene, {{0, 0, 1, 0, 0}, {8, 0, 1, 8, 0}, {8, 8, 1, 8, 8}, {0, 8, 1, 0, 8}});
        tsRasterPoly_FillPerspFlat(poly.get(), texture.get(), level);
        EXPECT_EQ(Light(row, texture.At(0, 5, 6)), scene.At(5, 6)) << level;
    }
}

TEST(tsRasterPolyPersp, AZeroHeightPolygonCallsNoSpan)
{
    Scene scene(8, 12);
    Texture texture(3, 3, 1);
    Polygon poly(scene, {{1, 10.2f, 2}, {7, 10.5f, 3}, {3, 10.8f, 1}});
    // The ceilings of 10.2, 10.5 and 10.8 are all 11, so there is no row to draw. A null drawer
    // would crash if a span were called through it, and finding it still null shows the filler
    // left before choosing one.
    tsRasterPoly_spanDrawer = nullptr;
    tsRasterPoly_FillPerspGouraud(poly.get(), texture.get());
    EXPECT_EQ(nullptr, tsRasterPoly_spanDrawer);
    EXPECT_EQ(8 * 12, Count(scene, 0));
}

// The texel of this texture names its coordinates.
uint8_t Coordinates(int, int u, int v)
{
    // For a texture 16 by 8 the values run from 1 to 128, so 0 on the canvas means not drawn.
    // Taking 1 away, the low four bits give u and the rest gives v.
    return static_cast<uint8_t>(1 + u + 16 * v);
}

TEST(tsRasterPolyPersp, AtConstantDepthAgreesWithAffineWithinOneTexel)
{
    Texture texture(4, 3, 1, false, Coordinates); // 16 x 8
    // Texture coordinates an affine function of the screen position, as at constant depth.
    auto at = [](float x, float y) {
        // With all depths equal the perspective division cancels out, so u and v stay linear on
        // the screen and both fillers aim at the same texels. They get there through different
        // arithmetic, which is why a difference of one texel is allowed.
        return rasterKit::Vertex{x, y, 3, 0.35f * x + 0.05f * y + 0.1f, 0.02f * x + 0.3f * y + 0.2f};
    };
    Scene affine(40, 24), persp(40, 24);
    Polygon a(affine, {at(0.3f, 0.6f), at(37.4f, 2.2f), at(30.8f, 20.9f), at(3.1f, 17.5f)});
    Polygon p(persp, {at(0.3f, 0.6f), at(37.4f, 2.2f), at(30.8f, 20.9f), at(3.1f, 17.5f)});
    affine.MakeCurrent();
    tsRasterPoly_FillAffineFull(a.get(), texture.get());
    persp.MakeCurrent();
    tsRasterPoly_FillPerspFull(p.get(), texture.get());
    int drawn = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const int ta = affine.At(x, y), tp = persp.At(x, y);
            // Coverage has no tolerance: both fillers must draw exactly the same pixels, and only
            // the texel may differ.
            ASSERT_EQ(ta == 0, tp == 0) << x << ", " << y;
            if (ta == 0) continue;
            ++drawn;
            const int du = std::abs(((ta - 1) & 15) - ((tp - 1) & 15));
            const int dv = std::abs(((ta - 1) >> 4) - ((tp - 1) >> 4));
            // Texels are compared around the wrap, so columns 15 and 0 of a 16-wide texture are 16
            // - 15 = 1 apart, not 15.
            EXPECT_LE(std::min(du, 16 - du), 1) << x << ", " << y;
            EXPECT_LE(std::min(dv, 8 - dv), 1) << x << ", " << y;
        }
    EXPECT_GT(drawn, 500);
}

// A polygon on a plane seen in perspective: 1/z, u/z and v/z are linear in x and y, and the exact u
// and v of a pixel are their quotients.
struct PlaneView
{
    // The three planes give 1/z, u/z and v/z at a screen point. At (0, 0) they are 0.5, 0.2 and
    // 0.1, so the vertex there has depth 2, u 0.4 and v 0.2.
    static double Ooz(double x, double y) { return 0.5 + 0.004 * x + 0.01 * y; }
    static double Uoz(double x, double y) { return 0.2 + 0.25 * x + 0.02 * y; }
    static double Voz(double x, double y) { return 0.1 + 0.01 * x + 0.15 * y; }
    static rasterKit::Vertex At(float x, float y)
    {
        // A vertex carries z, u and v themselves, not their quotients by z, so the planes are
        // divided back here. The filler then has to recover the same planes from the vertices.
        const double ooz = Ooz(x, y);
        return {x, y, static_cast<float>(1.0 / ooz), static_cast<float>(Uoz(x, y) / ooz),
                static_cast<float>(Voz(x, y) / ooz)};
    }
};

TEST(tsRasterPolyPersp, TexelsStayWithinOneOfTheExactPerspectiveMapping)
{
    // The texture holds no 0, so the keyed filler skips nothing and can be held to the same
    // mapping as the plain one.
    const tsFillFn fillers[] = {tsRasterPoly_FillPerspFull, tsRasterPoly_FillPerspFullKeyed};
    Texture texture(4, 3, 1, false, Coordinates);
    for (tsFillFn fill : fillers)
    {
        Scene scene(64, 40);
        Polygon poly(scene, {PlaneView::At(1.5f, 0.25f), PlaneView::At(62.5f, 3.75f),
                             PlaneView::At(55.1f, 39.2f), PlaneView::At(0.3f, 33.3f)});
        fill(poly.get(), texture.get());
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int t = scene.At(x, y);
                if (t == 0) continue;
                ++drawn;
                const double ooz = PlaneView::Ooz(x, y);
                // Adding a half before rounding down takes the whole texel nearest to the exact
                // coordinate. The drawn one may lie one to either side, measured around the wrap.
                const int u = static_cast<int>(std::floor(PlaneView::Uoz(x, y) / ooz + 0.5));
                const int v = static_cast<int>(std::floor(PlaneView::Voz(x, y) / ooz + 0.5));
                const int du = std::abs((u & 15) - ((t - 1) & 15)), dv = std::abs((v & 7) - ((t - 1) >> 4));
                EXPECT_LE(std::min(du, 16 - du), 1) << x << ", " << y;
                EXPECT_LE(std::min(dv, 8 - dv), 1) << x << ", " << y;
            }
        // Undrawn pixels are skipped above, so without this minimum an empty canvas would satisfy
        // the loop.
        EXPECT_GT(drawn, 1800);
    }
}

TEST(tsRasterPolyPersp, VariantRunsRoundTheirCoordinatesDown)
{
    // u = -4 - 2^-17 + x / 4 at depth 1, all exact, no bias: every run's start rounds down in 16.16,
    // so the second run starts at -2^-17, which is -1 (the last column), not 0. The first run starts
    // before the span's first conversion and the others after it, and a row of 40 pixels has an
    // exact last run too.
    Scene scene(40, 1);
    Texture texture(3, 0, 1, false, [](int, int u, int) { return static_cast<uint8_t>(u + 1); });
    // The biases are zero because an added half texel would move the run starts away from the
    // integer boundary and hide which way they round.
    UseTexture(texture, 0, 0, 0);
    // No filler runs here, so the gradients a perspective set-up would leave are stored by hand.
    // The step over 16 pixels must be 16 times the step over one: 16 * 0.25 = 4 for u/z.
    tsRasterPoly_dOozDx = 0.0f;
    tsRasterPoly_dUozDx = 0.25f;
    tsRasterPoly_dVozDx = 0.0f;
    tsRasterPoly_dOozDx16 = 0.0f;
    tsRasterPoly_dUozDx16 = 4.0f;
    tsRasterPoly_dVozDx16 = 0.0f;
    tsRasterEdge left{}, right{};
    // An affine span gets its step from the difference between its two edges, but this one takes
    // its gradients from the module state, so the right edge needs nothing besides an x. The 40
    // pixels split into runs of 16, 16 and 8.
    right.x = 40 << 16;
    left.ooz = 1.0f;
    left.uoz = -4.0f - 1.0f / 131072.0f;
    tsRasterPoly_SpanPerspFullKeyed(&left, &right);
    for (int x = 0; x < 40; ++x)
    {
        const int64_t u = -4 * 65536 - 1 + x * 16384; // 16.16, rounded down from the half
        EXPECT_EQ(((u >> 16) & 7) + 1, scene.At(x, 0)) << x;
    }
    // Rounding toward zero would give coordinate 0 here and texel value 1. Rounding down gives -1,
    // which wraps to column 7, value 8.
    EXPECT_EQ(8, scene.At(16, 0));
}

TEST(tsRasterPolyPersp, ThePerspectivePictureIsStable)
{
    // Our own earlier output: guards the exact rounding of the set-up, the edges and the spans.
    struct Case
    {
        const char* name;
        tsFillFn fill;
        tsFillLevelFn fillLevel;
        float shift = 0.0f; // added to every texture coordinate
    };
    // The shifted cases put the texture coordinates below zero, where rounding down and toward zero
    // part.
    const Case cases[] = {
        {"persp_full", tsRasterPoly_FillPerspFull, nullptr},
        {"persp_flat_keyed", nullptr, tsRasterPoly_FillPerspFlatKeyed},
        {"persp_gouraud", tsRasterPoly_FillPerspGouraud, nullptr},
        {"persp_gouraud_translucent", tsRasterPoly_FillPerspGouraudTranslucent, nullptr},
        {"affine_gouraud", tsRasterPoly_FillAffineGouraud, nullptr},
        {"persp_gouraud_translucent_below_zero", tsRasterPoly_FillPerspGouraudTranslucent, nullptr, -60.3f},
        {"persp_full_translucent_keyed_below_zero", tsRasterPoly_FillPerspFullTranslucentKeyed, nullptr, -60.3f},
    };
    // Zeros scattered over the texture give the keyed fillers holes to leave, while the fillers
    // without keying draw them as an ordinary colour.
    auto texel = [](int level, int u, int v)
    { return (u * 7 + v * 3) % 11 == 0 ? uint8_t(0) : Coordinates(level, u, v); };
    Texture texture(4, 3, 1, true, texel);
    for (const Case& c : cases)
    {
        Scene scene(64, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                scene.At(x, y) = Background(x, y);
        const float k = c.shift;
        // The corners sit off the pixel grid and their depths range from 1.2 to 6, so presteps and
        // perspective division both affect the picture. The lights from 5 to 60 stay within the 64
        // rows.
        Polygon poly(scene, {{2.5f, 1.25f, 1.5f, k, k, 5},
                             {61.75f, 8.5f, 6.0f, 40 + k, 2 + k, 60},
                             {50.2f, 38.6f, 4.0f, 33 + k, 21 + k, 40},
                             {6.1f, 30.3f, 1.2f, 1 + k, 18 + k, 12}});
        if (c.fill)
            c.fill(poly.get(), texture.get());
        else
            c.fillLevel(poly.get(), texture.get(), 44.0f);
        EXPECT_EQ("", scene.CompareGolden(c.name));
        EXPECT_TRUE(scene.GuardIntact()) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------------
// The dispatch

TEST(tsRasterPolyDispatch, TheRenderLibraryReachesTheFillersThroughTheTable)
{
    TestHost host;
    tsRender_Startup(&host.table);
    // Removing the installed filler table returns it, and it is kept so that the end of the test
    // can put it back. With none installed, the drawing below depends on what tsRasterPoly_Startup
    // registers.
    const tsRasterFillers* before = tsCache_SetFillers(nullptr);
    tsRasterPoly_Startup();

    Scene scene(8, 8, 60);
    // Odd columns hold 9 and even ones the key value 0. Unlike the direct calls above, this test
    // gives the filler no say in its variant: the dispatch has to choose the keyed translucent one
    // from the texture and the polygon.
    Texture texture(3, 3, 1, true, [](int, int u, int) { return static_cast<uint8_t>(u % 2 ? 9 : 0); });
    tsMaterial material{};
    material.celCount = 1;
    material.cels[0] = texture.get();
    Polygon poly(scene, {{0, 0, 1, 0, 0}, {8, 0, 1, 8, 0}, {8, 8, 1, 8, 8}, {0, 8, 1, 0, 8}});
    poly.record.material = &material;
    poly.record.lightingMode = TS_LIGHTING_NONE;
    // With lighting mode none, the extra light of 0.5 comes out as level 31.5, half of the top row
    // 63, which is then cut to row 31.
    poly.record.extraLight = 0.5f;
    poly.SetTranslucent(true);
    EXPECT_EQ(1, tsCache_DrawPolygon(poly.get()));
    // Level 31.5 lights with row 31 the blend of the keyed texel over the canvas.
    EXPECT_EQ(Light(31, Blend(9, 60)), scene.At(3, 4));
    EXPECT_EQ(60, scene.At(4, 4));

    tsRasterPoly_Shutdown();
    // Restoring the saved table also returns the one it replaces, which must no longer be this
    // module's once it has shut down. The restore comes before the render library shuts down.
    EXPECT_NE(&tsRasterPoly_fillers, tsCache_SetFillers(before));
    tsRender_Shutdown();
}
} // namespace
