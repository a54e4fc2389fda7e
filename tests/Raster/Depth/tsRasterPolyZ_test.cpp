/*
 * Checks the polygon fillers that test and write a 16-bit depth buffer. A typical test builds a
 * small scene, wraps vertices in a polygon record, calls one filler and compares colours, depths
 * and the guard bands around both buffers. The fillers keep their set-up in module variables,
 * which outlive the call: some tests read them after a fill, others load them by hand and call a
 * walker, a set-up or a span directly. The checks go from edges and the depth rule through solid,
 * outlined and textured fills to a comparison with the rasteriser without depth, refused input and
 * the dispatch table.
 */
#include "tsRasterPolyZ.h"

#include "tsRasterPoly.h"
#include "tsRasterSpanZ.h"

#include "depthScene.h"

#include "tsCache.h"
#include "tsColormap.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using depthScene::DepthScene;
using rasterKit::Blend;
using rasterKit::Light;
using rasterKit::Polygon;
using rasterKit::Texel;
using rasterKit::Texture;

// The mip distances are global to the renderer, so a test whose result depends on the mip level
// sets them itself before drawing.
constexpr float DEFAULT_MIP_DISTANCES[4] = {10.0f, 20.0f, 40.0f, 80.0f};

// Counts the pixels of one value.
int Count(const DepthScene& scene, uint8_t value)
{
    int n = 0;
    for (int y = 0; y < scene.Height(); ++y)
        for (int x = 0; x < scene.Width(); ++x)
            n += scene.At(x, y) == value;
    return n;
}

// The depth value of a polygon at constant depth z, with the usual shift of 6.
uint16_t DepthAt(float z)
{
    // This does not hold the value within 16 bits as the rasteriser does. At z = 1/64 the shifted
    // number is 65536, which the cast turns into 0, so use it only for polygons farther away than
    // that.
    return static_cast<uint16_t>(static_cast<int32_t>(std::floor((1.0f / z) * 65536.0f)) >> 6);
}

// ---------------------------------------------------------------------------------------------------
// Frame, edges and coverage

TEST(tsRasterPolyZFrame, CoversRowsAndColumnsByTheirCeilings)
{
    struct Case
    {
        const char* name;
        // An initializer_list only refers to its array. The arrays live as long as the table below
        // because the entries are brace-initialised in place; a list stored from a temporary would
        // be left dangling.
        std::initializer_list<rasterKit::Vertex> vertices;
        const char* picture;
    };
    // The one-row edge case in numbers: the left edge falls from x = 6 at y = 0.5 to x = 2 at y =
    // 1.5, so on row 1 it stands at 6 - 4 x 0.5 = 4. The right edge gains 2 / 3.5 = 0.57 per row
    // and stands at 6.29, which rounds up to 7. Row 1 therefore covers columns 4 to 6. On row 3
    // the edges stand at 5.6 and 7.43, giving columns 6 and 7.
    const Case cases[] = {
        // Vertices on whole rows and columns: the top row and the left column are covered, the bottom row
        // and the right column are not.
        {"whole", {{2, 1}, {10, 1}, {10, 5}, {2, 5}}, R"(
            ............
            ..########..
            ..########..
            ..########..
            ..########..
            ............)"},
        // Fractions round up: rows ceil(0.5) to ceil(3) - 1, columns ceil(1.5) to ceil(6) - 1.
        {"fractions", {{1.5f, 0.5f}, {6, 0.5f}, {6, 3}, {1.5f, 3}}, R"(
            ............
            ..####......
            ..####......
            ............
            ............
            ............)"},
        // A left edge one row tall is cut by its row like any other: row 1 starts at column 4, where
        // the edge crosses it, not at 6, its upper vertex.
        {"one-row edge", {{6, 0.5f}, {2, 1.5f}, {8, 4}}, R"(
            ............
            ....###.....
            ....###.....
            ......##....
            ............
            ............)"},
        // Two vertices on the bottom border and right border draw nothing beyond the canvas.
        {"borders", {{9, 3.5f}, {12, 3.5f}, {12, 6}, {9, 6}}, R"(
            ............
            ............
            ............
            ............
            .........###
            .........###)"},
    };
    for (const Case& c : cases)
    {
        // A fresh scene for each case, because pixels left by an earlier one would raise the depth
        // buffer and mask the next.
        DepthScene scene(12, 6);
        rasterKit::Cel cel(7);
        Polygon poly(scene, c.vertices);
        tsRasterPolyZ_FillSolidFull(poly.get(), cel.get());
        // The comparison gives an empty text when the picture matches. The guard checks then catch
        // writes beyond the canvas, which the picture cannot show.
        EXPECT_EQ("", scene.Compare(c.picture, {{0, '.'}, {7, '#'}})) << c.name;
        EXPECT_TRUE(scene.GuardIntact()) << c.name;
        EXPECT_TRUE(scene.DepthGuardIntact()) << c.name;
    }
}

TEST(tsRasterPolyZFrame, WritesTheDepthOfEveryCoveredPixel)
{
    DepthScene scene(12, 6);
    rasterKit::Cel cel(7);
    Polygon poly(scene, {{2, 1, 2.0f}, {10, 1, 2.0f}, {10, 5, 2.0f}, {2, 5, 2.0f}});
    tsRasterPolyZ_FillSolidFull(poly.get(), cel.get());
    // 1/2 in 16.16 is 32768, shifted by 6: 512.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 5;
            EXPECT_EQ(inside ? 512 : 0, scene.Z(x, y)) << x << ", " << y;
        }
    EXPECT_EQ(512, DepthAt(2.0f));
}

TEST(tsRasterPolyZFrame, WalkerLoadsTheEdgeExactly)
{
    DepthScene scene(40, 12);
    rasterKit::Cel cel(7);
    // These vertices run round the other way than the rectangles above: the left side goes from
    // vertex 0 down to vertex 1, so the walker has to step the index upwards here.
    Polygon poly(scene, {{10.25f, 5.5f, 2.0f}, {20.75f, 9.25f, 4.0f}, {30.0f, 5.5f, 2.0f}});
    tsRasterPolyZ_FillSolidFull(poly.get(), cel.get());

    // The module state is still this polygon's.
    tsRasterEdge edge{};
    // A walker starts from the vertex stored in the edge and loads the edge that leads down from
    // it. It answers 0 when an edge was loaded and 1 when the side has come to its end.
    edge.vertex = 0;
    ASSERT_EQ(0, tsRasterPolyZ_NextEdgeLeftSolidFull(&edge));
    // The edge runs from y = 5.5 to 9.25. Its first row is ceil(5.5) = 6, and it lasts until row
    // ceil(9.25) = 10, which is not included, hence 4 rows.
    EXPECT_EQ(6, edge.row);
    EXPECT_EQ(4, edge.rowsLeft);
    EXPECT_EQ(1, edge.vertex);
    // The line's slope 2.8 and its x 11.65 on row 6, each to the nearest 1/4096 of a pixel.
    EXPECT_EQ(183504, edge.xStep); // 2.800048828125
    // Both values are 16.16 numbers rounded to 1/4096, so their low four bits are 0. The slope is
    // 10.5 / 3.75 = 2.8, or 11468.8 units, rounded to 11469 and times 16 gives 183504. On row 6 x
    // is 10.25 + 0.5 x 2.8 = 11.65, or 47718.4 units, rounded to 47718 and times 16 gives 763488.
    EXPECT_EQ(763488, edge.x);     // 11.64990234375
    const float invDy = 1.0f / 3.75f;
    // The edge steps 1/z, not z: from 1/2 to 1/4 over 3.75 rows. Row 6 lies half a row below the
    // vertex, so the start value already includes half a step.
    EXPECT_FLOAT_EQ((0.25f - 0.5f) * invDy, edge.oozStep);
    EXPECT_FLOAT_EQ(0.5f + 0.5f * edge.oozStep, edge.ooz);
    // The walk ends at the bottom vertex.
    EXPECT_EQ(1, tsRasterPolyZ_NextEdgeLeftSolidFull(&edge));
}

TEST(tsRasterPolyZFrame, AWrongWindingFlagDrawsNothing)
{
    DepthScene scene(12, 6);
    rasterKit::Cel cel(7);
    Polygon poly(scene, {{2, 1}, {10, 1}, {10, 5}, {2, 5}});
    // Flipped after the record was filled in, so the flag and the vertex order disagree. The
    // filler must leave both buffers untouched and not draw rows that end before they begin.
    poly.record.reversed = !poly.record.reversed;
    tsRasterPolyZ_FillSolidFull(poly.get(), cel.get());
    EXPECT_EQ(0, Count(scene, 7));
    EXPECT_EQ(0, scene.DepthWritten());
}

// ---------------------------------------------------------------------------------------------------
// The depth rule

TEST(tsRasterPolyZDepth, PassesOnlyWhereStrictlyNearerUnsigned)
{
    // The stored number grows with 1/z, so nearer means larger. A polygon at z = 2 has the value
    // 512 and passes over a stored 511, but not over 512 or 600.
    struct Case
    {
        const char* name;
        uint16_t stored;
        float z;
        bool drawn;
        uint16_t depth; // afterwards
    };
    const Case cases[] = {
        {"nearer", 511, 2.0f, true, 512},
        {"a tie fails", 512, 2.0f, false, 512},
        {"farther", 600, 2.0f, false, 600},
        // On a cleared buffer a depth value of 0 is not drawn: 1/2048 x 1024 is below 1.
        {"zero on a cleared buffer", 0, 2048.0f, false, 0},
        // 0x8000 is nearer than anything below it: the comparison is unsigned.
        {"unsigned", 0x7FFF, 1.0f / 32.0f, true, 0x8000},
        // On the near plane 1/z x 1024 reaches 65536; it is held at the nearest value, not wrapped to 0.
        {"near plane", 0x1234, 1.0f / 64.0f, true, 0xFFFF},
        {"beyond the near plane", 0x1234, 1.0f / 1000.0f, true, 0xFFFF},
        {"nearest stored", 0xFFFF, 1.0f / 64.0f, false, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        DepthScene scene(8, 4);
        scene.ClearDepth(c.stored);
        rasterKit::Cel cel(7);
        Polygon poly(scene, {{1, 1, c.z}, {5, 1, c.z}, {5, 3, c.z}, {1, 3, c.z}});
        tsRasterPolyZ_FillSolidFull(poly.get(), cel.get());
        // The rectangle covers columns 1 to 4 of rows 1 and 2, which makes 8 pixels. Pixel (2, 2)
        // lies inside it and (0, 0) outside, where the stored depth must survive whatever the test
        // decides.
        EXPECT_EQ(c.drawn ? 8 : 0, Count(scene, 7)) << c.name;
        EXPECT_EQ(c.depth, scene.Z(2, 2)) << c.name;
        EXPECT_EQ(c.stored, scene.Z(0, 0)) << c.name;
    }
}

TEST(tsRasterPolyZDepth, ANearPlanePolygonHidesWhatLiesBehindIt)
{
    // Drawn first at the near plane, then a polygon at depth 1 over the same pixels: before the depth
    // was held at its nearest value the first one wrapped to 0 and the second showed through.
    DepthScene scene(8, 4);
    // The near polygon comes to 64 x 1024 = 65536 and is held at 65535. The far one has 1024, so
    // it fails on all 32 pixels.
    rasterKit::Cel nearCel(7), farCel(9);
    const float nearZ = 1.0f / 64.0f;
    Polygon front(scene, {{0, 0, nearZ}, {8, 0, nearZ}, {8, 4, nearZ}, {0, 4, nearZ}});
    Polygon back(scene, {{0, 0, 1.0f}, {8, 0, 1.0f}, {8, 4, 1.0f}, {0, 4, 1.0f}});
    tsRasterPolyZ_FillSolidFull(front.get(), nearCel.get());
    tsRasterPolyZ_FillSolidFull(back.get(), farCel.get());
    EXPECT_EQ(32, Count(scene, 7));
    EXPECT_EQ(0, Count(scene, 9));
}

TEST(tsRasterPolyZDepth, DepthValueIsHeldWithinSixteenBits)
{
    // With a shift of 6 one step of the stored value is 64 units of 16.16 depth, so 63 still gives
    // 0 and 64 gives 1. Values that would need more than 16 bits stay at 0xFFFF, and negative ones
    // become 0. Without these limits the far side would wrap round to near and the near side to
    // far.
    EXPECT_EQ(0u, tsRasterPolyZ_DepthValue(0, 6));
    EXPECT_EQ(0u, tsRasterPolyZ_DepthValue(63, 6));
    EXPECT_EQ(1u, tsRasterPolyZ_DepthValue(64, 6));
    EXPECT_EQ(0xFFFFu, tsRasterPolyZ_DepthValue(0xFFFF << 6, 6));
    EXPECT_EQ(0xFFFFu, tsRasterPolyZ_DepthValue(0x10000 << 6, 6));
    EXPECT_EQ(0xFFFFu, tsRasterPolyZ_DepthValue(INT32_MAX, 6));
    EXPECT_EQ(0u, tsRasterPolyZ_DepthValue(-64, 6)); // a far row stepped below 0
    EXPECT_EQ(0x8000u, tsRasterPolyZ_DepthValue(0x8000 << 5, 5));
    // Converting a float that is out of range, or not a number, to an integer is undefined in C++,
    // so both need an answer of their own: too large gives the largest integer and not a number
    // gives 0.
    EXPECT_EQ(INT32_MAX, tsRasterPolyZ_FixedDepth(1.0e6f));
    EXPECT_EQ(0, tsRasterPolyZ_FixedDepth(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(65536, tsRasterPolyZ_FixedDepth(1.0f));
}

TEST(tsRasterPolyZDepth, OtherDepthShiftsScaleTheValue)
{
    // At z = 4 the fixed depth is 65536 / 4 = 16384, which the shifts turn into 16384, 512, 128
    // and 0. The last one does not pass over a cleared buffer, so the pixel keeps its 0 and the
    // check still holds.
    for (int32_t shift : {0, 5, 7, 31})
    {
        DepthScene scene(8, 4, 0, shift);
        rasterKit::Cel cel(7);
        Polygon poly(scene, {{1, 1, 4.0f}, {5, 1, 4.0f}, {5, 3, 4.0f}, {1, 3, 4.0f}});
        tsRasterPolyZ_FillSolidFull(poly.get(), cel.get());
        EXPECT_EQ(tsRasterPolyZ_DepthValue(16384, shift), scene.Z(2, 2)) << shift;
    }
}

// ---------------------------------------------------------------------------------------------------
// Solid fills

TEST(tsRasterPolyZSolid, LightsAndBlendsEachPixel)
{
    // Flat at level 10, Gouraud at a constant 20 over a background of 3, each plain and translucent.
    struct Case
    {
        const char* name;
        // A function object, because the flat fillers take a level as a third argument and must be
        // wrapped to fit the same call as the others.
        std::function<void(tsPolygon*, tsMaterialCel*)> fill;
        uint8_t expected;
    };
    // The order of the two table lookups matters for the translucent fillers: the cel's colour is
    // lit first, and the lit colour is then blended with the background of 3.
    const Case cases[] = {
        {"full", tsRasterPolyZ_FillSolidFull, 7},
        {"full translucent", tsRasterPolyZ_FillSolidFullTranslucent, Blend(7, 3)},
        {"flat", [](tsPolygon* p, tsMaterialCel* c) { tsRasterPolyZ_FillSolidFlat(p, c, 10.0f); },
         Light(10, 7)},
        {"flat translucent",
         [](tsPolygon* p, tsMaterialCel* c) { tsRasterPolyZ_FillSolidFlatTranslucent(p, c, 10.0f); },
         Blend(Light(10, 7), 3)},
        {"gouraud", tsRasterPolyZ_FillSolidGouraud, Light(20, 7)},
        {"gouraud translucent", tsRasterPolyZ_FillSolidGouraudTranslucent, Blend(Light(20, 7), 3)},
    };
    for (const Case& c : cases)
    {
        DepthScene scene(8, 4, 3);
        rasterKit::Cel cel(7);
        // Every vertex carries a light of 20, which the full and flat fillers must ignore. The
        // depth of 1 gives a stored value of 65536 >> 6 = 1024.
        Polygon poly(scene,
                     {{1, 1, 1, 0, 0, 20}, {5, 1, 1, 0, 0, 20}, {5, 3, 1, 0, 0, 20}, {1, 3, 1, 0, 0, 20}});
        c.fill(poly.get(), cel.get());
        EXPECT_EQ(8, Count(scene, c.expected)) << c.name;
        // Translucent pixels write their depth like opaque ones.
        EXPECT_EQ(1024, scene.Z(2, 2)) << c.name;
    }
}

TEST(tsRasterPolyZSolid, OneLevelUsesTheWholePartOfTheLevel)
{
    // The level is cut down to its whole part, so 62.99 reads row 62, and is then held between 0
    // and 63: 70 reads row 63 and -3 reads row 0.
    const struct
    {
        float level;
        int row;
    } cases[] = {{63.0f, 63}, {62.99f, 62}, {0.0f, 0}, {0.99f, 0}, {70.0f, 63}, {-3.0f, 0}};
    for (const auto& c : cases)
    {
        DepthScene scene(8, 4);
        rasterKit::Cel cel(7);
        Polygon poly(scene, {{1, 1}, {5, 1}, {5, 3}, {1, 3}});
        tsRasterPolyZ_FillSolidFlat(poly.get(), cel.get(), c.level);
        EXPECT_EQ(8, Count(scene, Light(c.row, 7))) << c.level;
    }
}

TEST(tsRasterPolyZSolid, GouraudDropsTinyFallsAndWrapsItsRows)
{
    // A 16-pixel row from light 10 on the left to 10 minus `fall` / 65536 on the right: the light step
    // is fall / 16 per pixel.
    const struct
    {
        // A fall of 20960 is 1310 per pixel. The last pixel is 15 steps in, at 655360 - 19650 =
        // 635710, which is 9.7 and reads row 9. A fall of 20944 is 1309 per pixel and would also
        // end at 9.7, but a step that small is treated as no step, so row 10 remains. The rise of
        // 65536 is 4096 per pixel and reaches 10.94, still row 10.
        int fall;
        int lastRow; // row of the rightmost pixel
    } cases[] = {{20944, 10}, {20960, 9}, {-65536, 10}, {0, 10}};
    for (const auto& c : cases)
    {
        DepthScene scene(16, 2);
        rasterKit::Cel cel(7);
        const float l = 10.0f, r = 10.0f - static_cast<float>(c.fall) / 65536.0f;
        Polygon poly(scene,
                     {{0, 0, 1, 0, 0, l}, {16, 0, 1, 0, 0, r}, {16, 2, 1, 0, 0, r}, {0, 2, 1, 0, 0, l}});
        tsRasterPolyZ_FillSolidGouraud(poly.get(), cel.get());
        EXPECT_EQ(Light(10, 7), scene.At(0, 0)) << c.fall;
        EXPECT_EQ(Light(c.lastRow, 7), scene.At(15, 0)) << c.fall;
    }

    // A light just below 0 reads row 63; one at 64 reads row 0.
    for (const auto& [level, row] : {std::pair{-0.5f, 63}, std::pair{64.25f, 0}})
    {
        // Gouraud rows are taken modulo 64 and not held as the flat level is: -0.5 lies in whole
        // part -1, which wraps to 63, and 64 wraps to 0.
        DepthScene scene(8, 4);
        rasterKit::Cel cel(7);
        Polygon poly(
            scene,
            {{1, 1, 1, 0, 0, level}, {5, 1, 1, 0, 0, level}, {5, 3, 1, 0, 0, level}, {1, 3, 1, 0, 0, level}});
        tsRasterPolyZ_FillSolidGouraud(poly.get(), cel.get());
        EXPECT_EQ(8, Count(scene, Light(row, 7))) << level;
    }
}

TEST(tsRasterPolyZSolid, TranslucentPolygonsBlendThroughTheDisplayColormapAndHideWhatFollows)
{
    DepthScene scene(8, 4, 3);
    // The polygon carries a colormap of its own whose translucency table would give other colours.
    tsColormap other = scene.colormap;
    // The extra 256 bytes leave room to move the start of the table up to the next multiple of
    // 256.
    std::unique_ptr<uint8_t[]> otherTable(new uint8_t[256 * 256 + 256]);
    // An address 16 past a boundary moves up by 240. The outer remainder keeps an address already
    // on a boundary where it is, since 256 - 0 would otherwise skip a whole block.
    uint8_t* aligned = otherTable.get() + (256 - reinterpret_cast<uintptr_t>(otherTable.get()) % 256) % 256;
    // With 99 in each entry, a blend read from the polygon's own table shows as 99 and cannot pass
    // for the expected colour.
    std::memset(aligned, 99, 256 * 256);
    other.translucencyTable = aligned;

    rasterKit::Cel glass(7), wall(9);
    Polygon front(scene, {{1, 1, 1.0f}, {5, 1, 1.0f}, {5, 3, 1.0f}, {1, 3, 1.0f}});
    front.record.colormap = &other;
    tsRasterPolyZ_FillSolidFlatTranslucent(front.get(), glass.get(), 10.0f);
    EXPECT_EQ(8, Count(scene, Blend(Light(10, 7), 3)));

    // Drawn later and farther: hidden wherever the translucent polygon wrote its depth.
    Polygon back(scene, {{0, 0, 2.0f}, {8, 0, 2.0f}, {8, 4, 2.0f}, {0, 4, 2.0f}});
    // The back polygon covers all 32 pixels with 512. It fails on the 8 that hold 1024 from the
    // glass and fills the other 24.
    tsRasterPolyZ_FillSolidFull(back.get(), wall.get());
    EXPECT_EQ(8, Count(scene, Blend(Light(10, 7), 3)));
    EXPECT_EQ(24, Count(scene, 9));
}

TEST(tsRasterPolyZSolid, TranslucentWithoutATableDrawsOpaque)
{
    DepthScene scene(8, 4, 3);
    // With no table there is nothing to look a blend up in. The filler has to fall back to the
    // plain colour 7 and not read through the null pointer.
    scene.colormap.translucencyTable = nullptr;
    rasterKit::Cel cel(7);
    Polygon poly(scene, {{1, 1}, {5, 1}, {5, 3}, {1, 3}});
    tsRasterPolyZ_FillSolidFullTranslucent(poly.get(), cel.get());
    EXPECT_EQ(8, Count(scene, 7));
}

// ---------------------------------------------------------------------------------------------------
// Points and outlines

TEST(tsRasterPolyZOutline, PointsAndOutlinesNeitherTestNorWriteDepth)
{
    DepthScene scene(8, 6, 0);
    scene.ClearDepth(0xFFFF); // nothing could pass a depth test
    rasterKit::Cel cel(7);
    // Points take the whole part of their coordinates and do not round up as filled rows do: (1.9,
    // 1.2) lands on (1, 1), (6.5, 1.0) on (6, 1) and (6.0, 4.7) on (6, 4).
    Polygon poly(scene, {{1.9f, 1.2f}, {6.5f, 1.0f}, {6.0f, 4.7f}});
    // Lighting and translucency are switched on to show that points and outlines ignore them and
    // use the cel's plain colour.
    poly.record.lightingMode = TS_LIGHTING_GOURAUD;
    poly.SetTranslucent(true);
    tsRasterPolyZ_FillPoint(poly.get(), cel.get());
    EXPECT_EQ("", scene.Compare(R"(
        ........
        .#....#.
        ........
        ........
        ......#.
        ........)",
                                {{0, '.'}, {7, '#'}}));

    scene.Fill(0);
    tsRasterPolyZ_FillWire(poly.get(), cel.get());
    // The argument is the value the buffer was cleared to, so 0 means that no pixel's depth was
    // changed, neither by the points nor by the outline.
    EXPECT_EQ(0, scene.DepthWritten(0xFFFF));
    EXPECT_EQ(7, scene.At(1, 1));
    EXPECT_EQ(7, scene.At(6, 1));
    EXPECT_EQ(7, scene.At(6, 4));
    // Only a lower bound, since the exact pixels of the slanted sides are not fixed by this test.
    // More than six shows that lines were drawn between the corners.
    EXPECT_LT(6, Count(scene, 7));
}

TEST(tsRasterPolyZOutline, OutlinesStayOnTheCanvasAndAreHiddenByLaterPolygons)
{
    DepthScene scene(8, 6, 0);
    rasterKit::Cel line(7), cover(9);
    // Clipped onto the right and bottom borders: drawn on the last column and row.
    Polygon poly(scene, {{0, 0}, {8, 0}, {8, 6}, {0, 6}});
    // The corners at x = 8 and y = 6 lie one past the last column and row. The outline has to pull
    // them in to column 7 and row 5, or it would write into the guard band.
    tsRasterPolyZ_FillWire(poly.get(), line.get());
    EXPECT_EQ("", scene.Compare(R"(
        ########
        #......#
        #......#
        #......#
        #......#
        ########)",
                                {{0, '.'}, {7, '#'}}));
    tsRasterPolyZ_FillPoint(poly.get(), line.get());
    EXPECT_TRUE(scene.GuardIntact());

    // Left the depth buffer cleared, so a depth-tested polygon drawn later covers it.
    tsRasterPolyZ_FillSolidFull(poly.get(), cover.get());
    EXPECT_EQ(48, Count(scene, 9));

    // One vertex: one line of one pixel from the vertex to itself.
    tsPolygon single = poly.record;
    // Only the copy's vertex count changes, and the polygon itself stays whole. The first vertex
    // is (0, 0), and since the fill above turned every pixel to 9, the one 7 counted below must
    // come from this line. It shows over the filled polygon because outlines do not test depth.
    single.vertexCount = 1;
    tsRasterPolyZ_FillWire(&single, line.get());
    EXPECT_EQ(1, Count(scene, 7));
}

// ---------------------------------------------------------------------------------------------------
// Texture set-up

// Loads a polygon into the state a set-up reads, as a textured filler would.
struct SetupState
{
    // The module variables point into these vectors, so the object has to stay alive until the
    // set-up under test has run. Hold it in a named variable, not a temporary.
    std::vector<tsVector3> v;
    std::vector<tsVector2> t;
    SetupState(std::initializer_list<rasterKit::Vertex> vertices, int32_t top, int32_t bottom,
               int32_t maxMip = 0)
    {
        for (const rasterKit::Vertex& p : vertices)
        {
            v.push_back({p.x, p.y, p.z});
            t.push_back({p.u, p.v});
        }
        // The pointers are taken only after the loop, because a vector may move its contents while
        // it grows.
        tsRasterPolyZ_vertexCount = static_cast<int32_t>(v.size());
        tsRasterPolyZ_vertices = v.data();
        tsRasterPolyZ_texVertices = t.data();
        tsRasterPolyZ_topVertex = top;
        tsRasterPolyZ_bottomVertex = bottom;
        tsRasterPolyZ_maxMipLevel = maxMip;
    }
};

TEST(tsRasterPolyZSetup, ChoosesTheMipLevelByNearestDepth)
{
    tsRender_SetMipDistances(DEFAULT_MIP_DISTANCES);
    const struct
    {
        // A distance still belongs to the nearer level: depth 10 gives level 0 and the next float
        // above it level 1. The distances used also depend on how many levels the texture has.
        // Depth 15 gives level 1 when the highest level is 2 or 3, but still level 0 when it is 1,
        // where the change shows at 20.5.
        int maxMip;
        float depth;
        int level;
    } cases[] = {
        {3, 10.0f, 0}, {3, std::nextafter(10.0f, 11.0f), 1},
        {3, 20.0f, 1}, {3, 40.0f, 2},
        {3, 40.5f, 3}, {2, 15.0f, 1},
        {2, 25.0f, 2}, {1, 15.0f, 0},
        {1, 20.5f, 1}, {0, 100.0f, 0},
    };
    for (const auto& c : cases)
    {
        // The texture coordinates are left out, since the level follows from the depth argument
        // alone. Both set-ups must choose alike.
        SetupState s({{0, 0}, {4, 0}, {0, 4}}, 0, 2, c.maxMip);
        tsRasterPolyZ_SetupAffine(c.depth);
        EXPECT_EQ(c.level, tsRasterPolyZ_mipLevel) << c.maxMip << " " << c.depth;
        tsRasterPolyZ_SetupPersp(c.depth);
        EXPECT_EQ(c.level, tsRasterPolyZ_mipLevel) << c.maxMip << " " << c.depth;
    }
}

TEST(tsRasterPolyZSetup, BiasesFollowTheDirectionTheCoordinatesGrow)
{
    // Triangles (0,0), (10,0), (0,10) with u and v given per vertex.
    const struct
    {
        const char* name;
        // A bias of 0x8000 is one half in 16.16, and 0x7FFF is one unit less. Adding it before
        // dropping the fraction rounds to the nearest texel, and the two differ only on exact
        // halves: up for a growing coordinate, down for a falling one. The direction across the
        // row decides, and the one down the polygon counts only when the coordinate is constant
        // across.
        float u0, u1, u2;
        int32_t bias;
    } cases[] = {
        {"growing right", 0, 5, 0, 0x8000},
        {"falling right", 5, 0, 5, 0x7FFF},
        {"constant across, falling down", 5, 5, 0, 0x7FFF},
        {"constant across, growing down", 0, 0, 5, 0x8000},
        {"constant", 3, 3, 3, 0x8000},
    };
    for (const auto& c : cases)
    {
        // At a constant depth u/z runs the same way as u, so the perspective set-up has to reach
        // the same biases as the affine one, also where z is not 1.
        for (float z : {1.0f, 3.0f})
        {
            SetupState s({{0, 0, z, c.u0, c.u0}, {10, 0, z, c.u1, c.u1}, {0, 10, z, c.u2, c.u2}}, 0, 2);
            tsRasterPolyZ_SetupAffine(z);
            EXPECT_EQ(c.bias, tsRasterPolyZ_uBias) << c.name;
            EXPECT_EQ(c.bias, tsRasterPolyZ_vBias) << c.name;
            tsRasterPolyZ_SetupPersp(z);
            EXPECT_EQ(c.bias, tsRasterPolyZ_uBias) << c.name << " perspective";
            EXPECT_EQ(c.bias, tsRasterPolyZ_vBias) << c.name << " perspective";
        }
    }
}

TEST(tsRasterPolyZSetup, PicksTheWidestTriangleForItsGradients)
{
    // u is not planar over these quads: only one vertex has u = 10, so the gradients tell which
    // triangle was taken.
    struct Case
    {
        // The vertex with u = 10 has z = 1, so its u/z is 10 as well. In the first case the
        // candidates lie 5 and 3 pixels from the line x = 5, and (0, 6) wins: u rises by 10 over
        // -5 pixels, a slope of -2. In the last case (5, 5.5) is half a row off the diagonal. Had
        // it been taken, the slopes would be -20 and 20, so the expected zeros show that the other
        // side was used.
        const char* name;
        std::initializer_list<rasterKit::Vertex> vertices;
        int32_t top, bottom;
        float dudx, dudy;
    };
    const Case cases[] = {
        // The vertex after the top is the bottom: the other side is walked, and of (8,4) and (0,6) the
        // one farther from x = 5 is taken.
        {"next is bottom", {{5, 0}, {5, 10}, {0, 6, 1, 10}, {8, 4}}, 0, 1, -2.0f, 0.0f},
        // A vertical top-bottom line: the side of the next vertex, whose farthest vertex is (8,4).
        {"vertical", {{4, 0}, {8, 4}, {4, 8}, {0, 4, 1, 10}}, 0, 2, 0.0f, 0.0f},
        // The next vertex lies within a row of the top-bottom line: the other side.
        {"next on the line", {{0, 0}, {5, 5.5f, 1, 10}, {10, 10}, {2, 8}}, 0, 2, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SetupState s(c.vertices, c.top, c.bottom);
        tsRasterPolyZ_SetupPersp(1.0f);
        EXPECT_FLOAT_EQ(c.dudx, tsRasterPolyZ_dUZdx) << c.name;
        EXPECT_FLOAT_EQ(c.dudy, tsRasterPolyZ_dUZdy) << c.name;
    }
}

TEST(tsRasterPolyZSetup, FixedDepthStepTruncatesTowardZero)
{
    const struct
    {
        float fall; // of 1/z over 10 pixels
        int32_t fixed;
    } cases[] = {{1.0e-4f, 0}, {1.0e-3f, -6}, {-1.0e-3f, 6}};
    for (const auto& c : cases)
    {
        // Chosen so that 1/z goes from 1 to 1 - fall across 10 pixels. A fall of 0.001 is -6.55
        // per pixel in 16.16 and becomes -6, where rounding down would give -7. A fall of 0.0001
        // is -0.66 and becomes 0.
        const float z1 = 1.0f / (1.0f - c.fall);
        SetupState s({{0, 0, 1.0f}, {10, 0, z1}, {0, 10, 1.0f}}, 0, 2);
        tsRasterPolyZ_SetupPersp(1.0f);
        EXPECT_EQ(c.fixed, tsRasterPolyZ_dInvZdxFixed) << c.fall;
        EXPECT_EQ(c.fixed, static_cast<int32_t>(tsRasterPolyZ_dInvZdx * 65536.0f)) << c.fall;
    }
}

TEST(tsRasterPolyZSetup, ATriangleWithoutAreaGetsFlatGradients)
{
    // The three points lie on one line, so the area the gradients would be divided by is 0. The
    // set-up must give zero slopes and not infinities, and the biases then follow the rule for
    // constant coordinates although u and v differ between the vertices.
    SetupState s({{0, 0, 1, 0, 0}, {5, 5, 2, 3, 3}, {10, 10, 3, 7, 7}}, 0, 2);
    tsRasterPolyZ_SetupPersp(1.0f);
    EXPECT_EQ(0.0f, tsRasterPolyZ_dInvZdx);
    EXPECT_EQ(0.0f, tsRasterPolyZ_dUZdy);
    EXPECT_EQ(0x8000, tsRasterPolyZ_uBias);
    EXPECT_EQ(0x8000, tsRasterPolyZ_vBias);
}

// ---------------------------------------------------------------------------------------------------
// Textured fillers

using FillFn = std::function<void(tsPolygon*, tsMaterialCel*)>;

// Binds the light level, so that a flat filler can stand in the same tables as the fillers without
// one. The capture is by value because the result outlives this call.
FillFn Level(void (*fill)(tsPolygon*, tsMaterialCel*, float), float level)
{
    return [=](tsPolygon* p, tsMaterialCel* c) { fill(p, c, level); };
}

// An 8x8 square mapped texel for texel: u = x, v = y, at depth 1.
std::unique_ptr<Polygon> Square(DepthScene& scene, float z = 1.0f, float light = 63.0f)
{
    return std::unique_ptr<Polygon>(new Polygon(
        scene,
        {{0, 0, z, 0, 0, light}, {8, 0, z, 8, 0, light}, {8, 8, z, 8, 8, light}, {0, 8, z, 0, 8, light}}));
}

TEST(tsRasterPolyZTextured, MapsTexelsOneToOneInEveryMode)
{
    struct Case
    {
        const char* name;
        FillFn fill;
        // Works out the expected colour from the texel and from the background pixel under it.
        std::function<uint8_t(uint8_t texel, uint8_t under)> colour;
    };
    // Mind the two orders of blending. Plain translucent fillers light the texel first and then
    // blend it, while the translucent keyed ones blend the raw texel and light the result. The
    // tables do not commute, so swapping the steps gives other colours.
    const Case cases[] = {
        {"affine full", tsRasterPolyZ_FillAffineFull, [](uint8_t t, uint8_t) { return t; }},
        {"affine full translucent", tsRasterPolyZ_FillAffineFullTranslucent, Blend},
        {"affine flat", Level(tsRasterPolyZ_FillAffineFlat, 10.0f),
         [](uint8_t t, uint8_t) { return Light(10, t); }},
        {"affine flat translucent", Level(tsRasterPolyZ_FillAffineFlatTranslucent, 10.0f),
         [](uint8_t t, uint8_t d) { return Blend(Light(10, t), d); }},
        {"affine flat translucent keyed", Level(tsRasterPolyZ_FillAffineFlatTranslucentKeyed, 10.0f),
         [](uint8_t t, uint8_t d) { return Light(10, Blend(t, d)); }},
        {"affine gouraud", tsRasterPolyZ_FillAffineGouraud, [](uint8_t t, uint8_t) { return Light(20, t); }},
        {"affine gouraud translucent", tsRasterPolyZ_FillAffineGouraudTranslucent,
         [](uint8_t t, uint8_t d) { return Blend(Light(20, t), d); }},
        {"affine gouraud translucent keyed", tsRasterPolyZ_FillAffineGouraudTranslucentKeyed,
         [](uint8_t t, uint8_t d) { return Light(20, Blend(t, d)); }},
        {"persp full", tsRasterPolyZ_FillPerspFull, [](uint8_t t, uint8_t) { return t; }},
        {"persp full keyed", tsRasterPolyZ_FillPerspFullKeyed, [](uint8_t t, uint8_t) { return t; }},
        {"persp flat", Level(tsRasterPolyZ_FillPerspFlat, 10.0f),
         [](uint8_t t, uint8_t) { return Light(10, t); }},
        {"persp flat translucent", Level(tsRasterPolyZ_FillPerspFlatTranslucent, 10.0f),
         [](uint8_t t, uint8_t d) { return Blend(Light(10, t), d); }},
        {"persp flat translucent keyed", Level(tsRasterPolyZ_FillPerspFlatTranslucentKeyed, 10.0f),
         [](uint8_t t, uint8_t d) { return Light(10, Blend(t, d)); }},
        {"persp gouraud", tsRasterPolyZ_FillPerspGouraud, [](uint8_t t, uint8_t) { return Light(20, t); }},
        {"persp gouraud keyed", tsRasterPolyZ_FillPerspGouraudKeyed,
         [](uint8_t t, uint8_t) { return Light(20, t); }},
        {"persp gouraud translucent keyed", tsRasterPolyZ_FillPerspGouraudTranslucentKeyed,
         [](uint8_t t, uint8_t d) { return Light(20, Blend(t, d)); }},
    };
    // Both shifts are needed to reach all the code: with 6 the plain fillers use the spans
    // specialised by texture width, with 5 the general per-pixel spans.
    for (int32_t shift : {6, 5})
        for (const Case& c : cases)
        {
            DepthScene scene(10, 9, 3, shift);
            Texture texture(3, 3, 1);
            auto poly = Square(scene, 1.0f, 20.0f);
            c.fill(poly->get(), texture.get());
            // The canvas is two columns wider and one row taller than the square, so a filler that
            // draws one pixel too far shows up as a changed background.
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 10; ++x)
                {
                    const bool inside = x < 8 && y < 8;
                    const uint8_t want = inside ? c.colour(Texel(0, x, y), 3) : 3;
                    ASSERT_EQ(want, scene.At(x, y))
                        << c.name << " shift " << shift << " at " << x << ", " << y;
                    // Depth 1 is 65536 in fixed point: 1024 is stored with a shift of 6 and 2048
                    // with 5. The background keeps 0.
                    ASSERT_EQ(inside ? tsRasterPolyZ_DepthValue(65536, shift) : 0u, scene.Z(x, y)) << c.name;
                }
        }
}

TEST(tsRasterPolyZTextured, KeyedTexelsWriteNeitherColourNorDepth)
{
    // Texel 0 on every other column, in front of everything stored.
    auto checker = [](int level, int u, int v) { return u % 2 ? rasterKit::Texel(level, u, v) : uint8_t{0}; };
    // The mix takes in keyed spans of both mappings, with and without light and translucency,
    // because each of them has to skip the depth write for a hole itself.
    const FillFn fills[] = {tsRasterPolyZ_FillAffineFullKeyed,
                            tsRasterPolyZ_FillAffineGouraudTranslucentKeyed,
                            Level(tsRasterPolyZ_FillAffineFlatKeyed, 5.0f),
                            tsRasterPolyZ_FillPerspFullKeyed,
                            Level(tsRasterPolyZ_FillPerspFlatTranslucentKeyed, 5.0f),
                            tsRasterPolyZ_FillPerspGouraudKeyed};
    for (const FillFn& fill : fills)
    {
        DepthScene scene(8, 8, 3);
        Texture texture(3, 3, 1, true, checker);
        auto poly = Square(scene);
        fill(poly->get(), texture.get());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Odd columns carry the square's depth of 1024. Even columns hold texel 0 and must
                // keep their 0: a depth written there would hide whatever is drawn behind the
                // hole.
                EXPECT_EQ(x % 2 ? 1024 : 0, scene.Z(x, y));
                if (x % 2 == 0)
                {
                    EXPECT_EQ(3, scene.At(x, y));
                }
            }
        // A farther polygon drawn later still fills the holes.
        rasterKit::Cel cel(9);
        // At depth 2 this square has the value 512. It passes in the four empty columns, 32
        // pixels, and fails against 1024 in the others.
        auto back = Square(scene, 2.0f);
        tsRasterPolyZ_FillSolidFull(back->get(), cel.get());
        EXPECT_EQ(32, Count(scene, 9));
    }
}

TEST(tsRasterPolyZTextured, CoordinatesWrapInBothDirections)
{
    for (const FillFn& fill : {FillFn(tsRasterPolyZ_FillAffineFull), FillFn(tsRasterPolyZ_FillPerspFull)})
    {
        DepthScene scene(8, 8);
        Texture texture(2, 1, 1); // 4 x 2 texels
        // One texel per pixel, starting at u = -5 and v = -3. On the 4 x 2 texture the first pixel
        // reads column 3, since -5 + 8 = 3, and row 1, since -3 + 4 = 1.
        Polygon poly(scene, {{0, 0, 1, -5, -3}, {8, 0, 1, 3, -3}, {8, 8, 1, 3, 5}, {0, 8, 1, -5, 5}});
        fill(poly.get(), texture.get());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(texture.At(0, x - 5, y - 3), scene.At(x, y)) << x << ", " << y;
    }
}

TEST(tsRasterPolyZTextured, UsesTheChosenMipLevel)
{
    // Depth 30 lies beyond the distance 20 but not beyond 40, which makes level 2.
    tsRender_SetMipDistances(DEFAULT_MIP_DISTANCES);
    for (const FillFn& fill :
         {FillFn(tsRasterPolyZ_FillAffineFull), FillFn(tsRasterPolyZ_FillPerspFull),
          FillFn(tsRasterPolyZ_FillAffineFullKeyed), FillFn(tsRasterPolyZ_FillPerspFullKeyed)})
    {
        // At depth 30 a four-level texture draws from level 2: u and v halve twice.
        DepthScene scene(8, 8);
        Texture texture(5, 5, 4);
        // u and v advance 4 texels per pixel on the full 32 x 32 level and 1 per pixel on the 8 x
        // 8 level 2, so pixel (x, y) must show texel (x, y).
        Polygon poly(scene, {{0, 0, 30, 0, 0}, {8, 0, 30, 32, 0}, {8, 8, 30, 32, 32}, {0, 8, 30, 0, 32}});
        fill(poly.get(), texture.get());
        EXPECT_EQ(2, tsRasterPolyZ_mipLevel);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(Texel(2, x, y), scene.At(x, y)) << x << ", " << y;
    }
}

TEST(tsRasterPolyZTextured, BiasRoundsHalvesByTheCoordinatesDirection)
{
    // One pixel whose u is exactly 2.5 texels.
    for (const auto& [bias, column] : {std::pair{0x8000, 3}, std::pair{0x7FFF, 2}})
    {
        DepthScene scene(4, 1);
        Texture texture(3, 3, 1);
        const tsTexture& t = texture.texture;
        // Spans read the module variables and do no set-up, so everything a filler would have
        // prepared is written here by hand.
        tsRasterPolyZ_depthShift = 6;
        tsRasterPolyZ_mipLevel = 0;
        tsRasterPolyZ_texels = t.mips[0]->pixels;
        tsRasterPolyZ_log2Width = 3;
        // u keeps its texel number above bit 16, so its mask sits there. The mask for v is shifted
        // by the width's 3 bits, which turns a row number into a multiple of 8 texels.
        tsRasterPolyZ_uMask = 7u << 16;
        tsRasterPolyZ_vMask = 7u << 3;
        tsRasterPolyZ_uBias = bias;
        tsRasterPolyZ_vBias = 0x8000;
        tsRasterEdge left{}, right{};
        left.x = 0;
        right.x = 1 << 16;
        // 2.5 in 16.16. Adding 0x8000 makes 0x30000, column 3, while 0x7FFF makes 0x2FFFF, which
        // is still column 2.
        left.u = right.u = 0x28000;
        left.ooz = right.ooz = 1.0f;
        tsRasterPolyZ_SpanAffineFull(&left, &right);
        EXPECT_EQ(Texel(0, column, 0), scene.At(0, 0)) << bias;
        // Without the reset the second span would tie with the depth just written and draw
        // nothing, and the check below would then pass on the first span's pixel.
        scene.Reset();
        tsRasterSpanZ_AffineFullW8(&left, &right);
        EXPECT_EQ(Texel(0, column, 0), scene.At(0, 0)) << bias;
    }
}

TEST(tsRasterPolyZTextured, PlainFillersChooseTheirSpanOncePerPolygon)
{
    struct Case
    {
        int32_t shift;
        int log2Width;
        tsRasterSpanFn affine, persp;
    };
    // With a shift of 6 the width selects the span: the rows here cover 8, 64 and 256 texels, and
    // widths without a span of their own, such as 4 and 512, fall to the general member of the
    // family. Any other shift goes to the per-pixel span whatever the width.
    const Case cases[] = {
        {6, 6, tsRasterSpanZ_AffineFullW64, tsRasterSpanZ_PerspFullW64},
        {6, 3, tsRasterSpanZ_AffineFullW8, tsRasterSpanZ_PerspFullW8},
        {6, 8, tsRasterSpanZ_AffineFullW256, tsRasterSpanZ_PerspFullW256},
        {6, 2, tsRasterSpanZ_AffineFullWAny, tsRasterSpanZ_PerspFullWAny},
        {6, 9, tsRasterSpanZ_AffineFullWAny, tsRasterSpanZ_PerspFullWAny},
        {5, 6, tsRasterPolyZ_SpanAffineFull, tsRasterPolyZ_SpanPerspFull},
        {7, 3, tsRasterPolyZ_SpanAffineFull, tsRasterPolyZ_SpanPerspFull},
    };
    for (const Case& c : cases)
    {
        DepthScene scene(8, 8, 0, c.shift);
        Texture texture(c.log2Width, 2, 1);
        auto poly = Square(scene);
        // The later draws on the same scene tie in depth and change no pixel. That does not
        // disturb this test, as the span is chosen for the polygon and not while drawing pixels.
        tsRasterPolyZ_FillAffineFull(poly->get(), texture.get());
        EXPECT_EQ(c.affine, tsRasterPolyZ_spanFn) << c.shift << " " << c.log2Width;
        tsRasterPolyZ_FillPerspFull(poly->get(), texture.get());
        EXPECT_EQ(c.persp, tsRasterPolyZ_spanFn) << c.shift << " " << c.log2Width;
    }

    // The groups pick from their own families.
    DepthScene scene(8, 8);
    Texture texture(5, 5, 1);
    auto poly = Square(scene);
    tsRasterPolyZ_FillAffineFlat(poly->get(), texture.get(), 3.0f);
    EXPECT_EQ(tsRasterSpanZ_AffineFlatW32, tsRasterPolyZ_spanFn);
    tsRasterPolyZ_FillAffineGouraud(poly->get(), texture.get());
    EXPECT_EQ(tsRasterSpanZ_AffineGouraudW32, tsRasterPolyZ_spanFn);
    tsRasterPolyZ_FillPerspFlat(poly->get(), texture.get(), 3.0f);
    EXPECT_EQ(tsRasterSpanZ_PerspFlatW32, tsRasterPolyZ_spanFn);
    tsRasterPolyZ_FillPerspGouraud(poly->get(), texture.get());
    EXPECT_EQ(tsRasterSpanZ_PerspGouraudW32, tsRasterPolyZ_spanFn);
    // The variants draw with their own spans and leave the choice alone.
    tsRasterPolyZ_FillAffineFullKeyed(poly->get(), texture.get());
    tsRasterPolyZ_FillPerspGouraudTranslucent(poly->get(), texture.get());
    // Still the choice of the plain Gouraud filler above: neither of the two variants drawn since
    // has touched the variable.
    EXPECT_EQ(tsRasterSpanZ_PerspGouraudW32, tsRasterPolyZ_spanFn);
}

TEST(tsRasterPolyZTextured, PerspectiveStaysWithinATexelOfTheTrueCoordinates)
{
    // A wall 64 texels long and 32 high receding to the right, projected about the row y = 20: depth 1
    // on its left edge, 2 on its right. Each texel tells its u mod 16 and v mod 8. Inside a run of 16
    // the coordinates are linear, which here strays less than a texel from the true curve.
    const int W = 100, H = 40;
    // Packs the position into one byte: u = 18, v = 9 gives 1 + 2 + 16 x 1 = 19. The result lies
    // between 1 and 128, so it is never 0 and the keyed filler draws every pixel.
    auto code = [](int, int u, int v) { return static_cast<uint8_t>(1 + (u & 15) + 16 * (v & 7)); };
    auto circular = [](int a, int b, int period)
    {
        // The distance round a cycle, since the texels tell only remainders: 15 and 0 are 1 apart
        // with a period of 16, not 15. Adding the period before the second remainder keeps a
        // negative difference positive.
        const int d = ((a - b) % period + period) % period;
        return d > period / 2 ? period - d : d;
    };
    struct Case
    {
        const char* name;
        FillFn fill;
        int lightRow; // -1: unlit
    };
    const Case cases[] = {{"full", tsRasterPolyZ_FillPerspFull, -1},
                          {"full keyed", tsRasterPolyZ_FillPerspFullKeyed, -1},
                          {"flat", Level(tsRasterPolyZ_FillPerspFlat, 63.0f), 63},
                          {"gouraud", tsRasterPolyZ_FillPerspGouraud, 40}};
    for (const Case& c : cases)
        for (int32_t shift : {6, 5})
        {
            DepthScene scene(W, H, 0, shift);
            Texture texture(6, 6, 1, false, code);
            Polygon poly(scene, {{2, 2, 1, 0, 0, 40},
                                 {98, 11, 2, 64, 0, 40},
                                 {98, 29, 2, 64, 32, 40},
                                 {2, 38, 1, 0, 32, 40}});
            c.fill(poly.get(), texture.get());
            int drawn = 0, off = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                {
                    // A depth of 0 marks a pixel outside the wall. Inside, 1/z is about one half
                    // or more, which is far above 0 with either shift.
                    if (scene.Z(x, y) == 0) continue;
                    ++drawn;
                    // Light(row, t) adds 1 + 3 row to the texel.
                    const int t = (scene.At(x, y) - (c.lightRow < 0 ? 0 : 1 + 3 * c.lightRow) + 256) % 256;
                    // Undoes the packing: 19 - 1 = 18 gives u = 2 from the low four bits and v = 1
                    // from the three above them.
                    const int gotU = (t - 1) & 15, gotV = ((t - 1) >> 4) & 7;
                    // 1/z, u/z and v/z are planes over the screen; u and v are their quotients.
                    const double s = (x - 2.0) / 96.0;
                    // 1/z falls evenly from 1 at the left edge to 1/2 at the right, and u/z rises
                    // from 0 to 64 / 2 = 32. Half-way across z is 1.33 and u is 21.3, where a
                    // straight line between the edges would give 32. This is the bend the filler
                    // has to follow.
                    const double z = 1.0 / (1.0 - 0.5 * s);
                    const double u = 32.0 * s * z;
                    const double v = 16.0 + 16.0 / 18.0 * (y - 20.0) * z;
                    if (circular(gotU, static_cast<int>(std::floor(u + 0.5)), 16) > 1 ||
                        circular(gotV, static_cast<int>(std::floor(v + 0.5)), 8) > 1)
                    {
                        // At most five pixels are printed for a case, so a broken filler does not
                        // flood the log. The total is still checked after the loops.
                        if (off < 5)
                            ADD_FAILURE() << x << "," << y << " got " << gotU << "," << gotV << " want " << u
                                          << "," << v;
                        ++off;
                    }
                }
            // Guards the error count against an empty picture, which would have no wrong pixels
            // either. The wall covers about (36 + 18) / 2 x 96 = 2592 pixels.
            EXPECT_GT(drawn, 2000) << c.name;
            EXPECT_EQ(0, off) << c.name << " shift " << shift;
        }
}

TEST(tsRasterPolyZTextured, OneDepthPerPixelWhateverTheRuns)
{
    // The families and the per-pixel spans step the same 1/z across the row, so they write the same
    // depths; on a texture without 0 the keyed span draws what the plain one does.
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    DepthScene scene(100, 40);
    Texture texture(6, 6, 1, false, noise);
    Polygon poly(
        scene, {{2.3f, 2.7f, 1, 0, 0}, {97.6f, 12.2f, 4, 64, 0}, {98, 28, 4, 64, 32}, {2, 38, 1.5f, 0, 32}});
    tsRasterPolyZ_FillPerspFull(poly.get(), texture.get());
    ASSERT_EQ(tsRasterSpanZ_PerspFullW64, tsRasterPolyZ_spanFn);
    const std::vector<uint16_t> blocks = scene.DepthImage();
    // Needed for the comparison to mean anything: over the old depths the keyed filler would fail
    // on equal values, and the image would still be the first filler's.
    scene.Reset();
    tsRasterPolyZ_FillPerspFullKeyed(poly.get(), texture.get());
    EXPECT_TRUE(blocks == scene.DepthImage());
    EXPECT_GT(scene.DepthWritten(), 2000);
}

// ---------------------------------------------------------------------------------------------------
// The same polygons as the rasteriser without depth buffer

TEST(tsRasterPolyZTextured, DrawsWhatTheRasteriserWithoutDepthDrawsOnAnEmptyBuffer)
{
    struct Case
    {
        const char* name;
        FillFn flat, depth;
    };
    const Case cases[] = {
        {"solid full", tsRasterPoly_FillSolidFull, tsRasterPolyZ_FillSolidFull},
        {"solid full translucent", tsRasterPoly_FillSolidFullTranslucent,
         tsRasterPolyZ_FillSolidFullTranslucent},
        {"solid flat", Level(tsRasterPoly_FillSolidFlat, 17.5f), Level(tsRasterPolyZ_FillSolidFlat, 17.5f)},
        {"solid flat translucent", Level(tsRasterPoly_FillSolidFlatTranslucent, 17.5f),
         Level(tsRasterPolyZ_FillSolidFlatTranslucent, 17.5f)},
        {"solid gouraud", tsRasterPoly_FillSolidGouraud, tsRasterPolyZ_FillSolidGouraud},
        {"solid gouraud translucent", tsRasterPoly_FillSolidGouraudTranslucent,
         tsRasterPolyZ_FillSolidGouraudTranslucent},
        {"affine full", tsRasterPoly_FillAffineFull, tsRasterPolyZ_FillAffineFull},
        {"affine full translucent", tsRasterPoly_FillAffineFullTranslucent,
         tsRasterPolyZ_FillAffineFullTranslucent},
        {"affine full keyed", tsRasterPoly_FillAffineFullKeyed, tsRasterPolyZ_FillAffineFullKeyed},
        {"affine flat", Level(tsRasterPoly_FillAffineFlat, 40.0f),
         Level(tsRasterPolyZ_FillAffineFlat, 40.0f)},
        {"affine flat translucent keyed", Level(tsRasterPoly_FillAffineFlatTranslucentKeyed, 40.0f),
         Level(tsRasterPolyZ_FillAffineFlatTranslucentKeyed, 40.0f)},
        {"affine gouraud translucent", tsRasterPoly_FillAffineGouraudTranslucent,
         tsRasterPolyZ_FillAffineGouraudTranslucent},
        {"affine gouraud keyed", tsRasterPoly_FillAffineGouraudKeyed, tsRasterPolyZ_FillAffineGouraudKeyed},
    };
    // Zero where 7u + 3v divides by 11, as at (0, 0) or (1, 5), which is about one texel in
    // eleven. This gives the keyed fillers scattered holes to agree on, and elsewhere the noise
    // shows up any shifted texel.
    auto sparse = [](int level, int u, int v)
    { return (u * 7 + v * 3) % 11 == 0 ? uint8_t{0} : rasterKit::Noise(level, u, v); };
    for (const Case& c : cases)
    {
        DepthScene scene(64, 48, 3);
        Texture texture(5, 4, 1, true, sparse);
        // The depth is the same at all corners, 65536 / 1.5 >> 6 = 682, so no pixel can fail on a
        // cleared buffer and both rasterisers should draw the same set. Fractional corners and
        // negative coordinates put the rounding and the wrapping into the comparison.
        Polygon poly(scene, {{3.3f, 1.2f, 1.5f, 1.5f, -2, 10},
                             {51.7f, 9.6f, 1.5f, 40.25f, 3, 55},
                             {60.1f, 41.9f, 1.5f, 33, 37.5f, 30},
                             {9.5f, 46.2f, 1.5f, -6, 30, 3}});
        // The dispatch rewrites the intensities once; both fillers read the same.
        c.flat(poly.get(), texture.get());
        const std::vector<uint8_t> expected = scene.Image();
        // Puts back the background of 3, not the default 0, because the translucent cases blend
        // with it.
        scene.Reset(3);
        c.depth(poly.get(), texture.get());
        EXPECT_EQ("", scene.CompareImage(expected)) << c.name;
        EXPECT_GT(scene.DepthWritten(), 1000) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------------
// Refused input and the dispatch

TEST(tsRasterPolyZInput, RefusesWhatWouldDrawOutsideItsBuffers)
{
    struct Case
    {
        const char* name;
        // Spoils one thing in an otherwise valid set-up. It runs after the polygon and texture are
        // built and before the fill, so each refusal can be traced to that one change.
        std::function<void(DepthScene&, Polygon&, Texture&)> damage;
        bool texturedOnly = false;
    };
    // The canvas is 8 x 8, so x = 8.5 is outside while 8 itself is allowed. Bottom vertex 4 is one
    // past the last of four. A depth row of 8 bytes holds only four 16-bit values where eight are
    // needed, and a texture row of 4 bytes is half a level. A width that is a power of two has a
    // mask of only ones, such as 7, which 5 is not.
    const Case cases[] = {
        {"vertex right of the canvas", [](DepthScene&, Polygon& p, Texture&) { p.positions[1].x = 8.5f; }},
        {"vertex above the canvas", [](DepthScene&, Polygon& p, Texture&) { p.positions[0].y = -0.5f; }},
        {"not a number", [](DepthScene&, Polygon& p, Texture&) { p.positions[2].x = NAN; }},
        {"behind the eye", [](DepthScene&, Polygon& p, Texture&) { p.positions[2].z = 0.0f; }},
        {"too many vertices", [](DepthScene&, Polygon& p, Texture&) { p.record.vertexCount = 33; }},
        {"bottom vertex out of range", [](DepthScene&, Polygon& p, Texture&) { p.record.bottomVertex = 4; }},
        {"no depth buffer", [](DepthScene& s, Polygon&, Texture&) { s.canvas.depthBuffer = nullptr; }},
        {"depth buffer too narrow",
         [](DepthScene& s, Polygon&, Texture&) { s.depthBuffer.format.bytesPerRow = 8; }},
        {"no camera", [](DepthScene&, Polygon&, Texture&) { tsCamera_current = nullptr; }},
        {"missing level", [](DepthScene&, Polygon&, Texture& t) { t.texture.mips[0] = nullptr; }, true},
        {"level narrower than its rows",
         [](DepthScene&, Polygon&, Texture& t) { t.mips[0].format.bytesPerRow = 4; }, true},
        {"width not a power of two", [](DepthScene&, Polygon&, Texture& t) { t.texture.widthMask = 5; },
         true},
        {"five levels", [](DepthScene&, Polygon&, Texture& t) { t.texture.mipCount = 5; }, true},
        {"no light table", [](DepthScene& s, Polygon&, Texture&) { s.colormap.lightTable = nullptr; }},
    };
    const struct
    {
        FillFn fill;
        bool textured;
    } fills[] = {{tsRasterPolyZ_FillSolidGouraud, false},
                 {tsRasterPolyZ_FillAffineGouraud, true},
                 {tsRasterPolyZ_FillPerspGouraudTranslucentKeyed, true},
                 {Level(tsRasterPolyZ_FillAffineFlatKeyed, 3.0f), true}};
    for (const Case& c : cases)
        for (const auto& [fill, textured] : fills)
        {
            // The solid filler does not read the texture, so damage there gives it nothing to
            // refuse.
            if (c.texturedOnly && !textured) continue;
            DepthScene scene(8, 8);
            Texture texture(3, 3, 1);
            auto poly = Square(scene);
            c.damage(scene, *poly, texture);
            fill(poly->get(), texture.get());
            // All 64 pixels still hold the background: a refused polygon is dropped as a whole and
            // not drawn up to the point of the fault.
            EXPECT_EQ(64, Count(scene, 0)) << c.name;
            EXPECT_TRUE(scene.GuardIntact()) << c.name;
            EXPECT_TRUE(scene.DepthGuardIntact()) << c.name;
        }
}

TEST(tsRasterPolyZInput, TheDispatchDrawsThroughTheInstalledTable)
{
    DepthScene scene(8, 8);
    // Installs the fillers in the dispatch table. The dispatch below then finds its filler by the
    // three modes set in the polygon record.
    ASSERT_EQ(1, tsRasterPolyZ_Startup());
    Texture texture(3, 3, 1);
    auto poly = Square(scene);
    poly->record.geometryMode = TS_GEOMETRY_TEXTURE;
    poly->record.lightingMode = TS_LIGHTING_FULL;
    poly->record.textureMode = TS_TEXTURE_PERSPECTIVE;
    // These limits are global to the renderer. They are set here so that a lower one left from
    // elsewhere cannot keep the polygon from its own modes.
    tsRender_SetMaxGeometryMode(TS_GEOMETRY_TEXTURE);
    tsRender_SetMaxLightingMode(TS_LIGHTING_GOURAUD);
    tsRender_SetMaxTextureMode(TS_TEXTURE_PERSPECTIVE);
    tsMaterial material{};
    material.celCount = 1;
    material.cels[0] = texture.get();
    poly->record.material = &material;
    EXPECT_EQ(1, tsCache_DrawPolygonZ(poly->get()));
    EXPECT_EQ(Texel(0, 5, 6), scene.At(5, 6));
    EXPECT_EQ(1024, scene.Z(5, 6));

    tsRasterPolyZ_Shutdown();
    // Clears the depths of the first draw, which would otherwise be counted below. With the table
    // taken out the dispatch still answers 1, so only the untouched buffer shows that nothing was
    // drawn.
    scene.Reset();
    EXPECT_EQ(1, tsCache_DrawPolygonZ(poly->get()));
    EXPECT_EQ(0, scene.DepthWritten());
}
} // namespace
