#include "tsRaster.h"

#include "support/rasterKit.h"

#include <gtest/gtest.h>

namespace
{
using rasterKit::Blend;
using rasterKit::Light;

TEST(tsRaster, PlansPerspectiveRunsOnColumnsThatAreMultiplesOf16)
{
    struct Case
    {
        int32_t x0, count;
        tsRasterRuns runs;
    };
    const Case cases[] = {
        {21, 40, {11, 1, 13}},                      // columns 21..60: divided at 32, 48 and on 60 itself
        {3, 5, {5, 0, 0}},                          // ends before the next multiple: one alignment run
        {16, 1, {0, 0, 1}},                         // one pixel on a multiple of 16
        {16, 2, {0, 0, 2}},    {0, 16, {0, 0, 16}}, // a remainder of 16 is a last run, not a full one
        {32, 17, {0, 1, 1}},                        // a full run and a single pixel continuing its stepping
        {5, 12, {11, 0, 1}},                        // an alignment run followed by one pixel
        {0, 640, {0, 39, 16}},
    };
    for (const Case& c : cases)
    {
        const tsRasterRuns runs = tsRaster_PlanRuns(c.x0, c.count);
        EXPECT_EQ(c.runs.lead, runs.lead) << c.x0 << "+" << c.count;
        EXPECT_EQ(c.runs.full, runs.full) << c.x0 << "+" << c.count;
        EXPECT_EQ(c.runs.last, runs.last) << c.x0 << "+" << c.count;
        EXPECT_EQ(c.count, runs.lead + 16 * runs.full + runs.last);
    }
}

TEST(tsRaster, FixedPointHelpers)
{
    EXPECT_EQ(10 << 16, tsRaster_Ceil16(10 << 16)); // a whole value is its own ceiling
    EXPECT_EQ(11 << 16, tsRaster_Ceil16((10 << 16) + 1));
    EXPECT_EQ(0, tsRaster_Ceil16(-0x8000));
    EXPECT_EQ(-(1 << 16), tsRaster_Ceil16(-0x18000));
    EXPECT_EQ(0x18000, tsRaster_MulShift16(0x30000, 0x8000));
    EXPECT_EQ(-0x18000, tsRaster_MulShift16(-0x30000, 0x8000));
    EXPECT_EQ(63u, tsRaster_LightRow(-1));      // a light below 0 wraps to the brightest row
    EXPECT_EQ(1u, tsRaster_LightRow(65 << 16)); // and one above 63 to the darkest rows
}

// A run drawn through one light row must give what the row of each of its lights gives.
TEST(tsRaster, ARunTakesOneLightRowOnlyWhenEveryLightOfItDoes)
{
    struct Case
    {
        int32_t light, step, steps;
        bool oneRow;
    };
    const Case cases[] = {
        {(5 << 16) + 100, 1000, 14, true},       // stays inside row 5
        {(5 << 16) + 0xFFFF - 14000, 1000, 14, true}, // its last light the last of row 5
        {(5 << 16) + 0xFFFF - 13999, 1000, 14, false}, // ... one more crosses into row 6
        {5 << 16, -1, 14, false},                // a fall from a row's first light leaves it at once
        {(5 << 16) + 14, -1, 14, true},          // ... unless the fall ends on that first light
        {5 << 16, 0, 14, true},
        {INT32_MAX - 10, 1, 14, false},          // the sum wraps to the other end of the range
        {INT32_MIN + 10, -1, 14, false},
        {(5 << 16) + 100, 64 << 15, 2, false},   // a step of 64 rows over the run comes back to row 5
    };
    for (const Case& c : cases)
    {
        bool same = true;
        for (int32_t k = 0; k <= c.steps; ++k)
            same = same && tsRaster_LightRow(static_cast<int32_t>(static_cast<uint32_t>(c.light) +
                                                                  static_cast<uint32_t>(k * c.step))) ==
                               tsRaster_LightRow(c.light);
        EXPECT_EQ(c.oneRow, tsRaster_OneLightRow(c.light, c.step, c.steps)) << c.light << " " << c.step;
        if (c.oneRow)
        {
            EXPECT_TRUE(same) << c.light << " " << c.step;
        }
    }
}

TEST(tsRaster, SmallLightFallsAreFlattened)
{
    rasterKit::Scene scene(4, 4); // builds the reciprocal tables
    // Over one pixel the step is the whole difference.
    EXPECT_EQ(0, tsRaster_LightStep(1309, 0, 1));
    EXPECT_EQ(-1310, tsRaster_LightStep(1310, 0, 1));
    EXPECT_EQ(5, tsRaster_LightStep(0, 5, 1)); // a rise, however small, is kept
    EXPECT_EQ(-8192, tsRaster_LightStep(12 << 16, 10 << 16, 16));
}

TEST(tsRaster, TexelsWrapInBothDirections)
{
    // A 4 x 2 texture: rows of 4 texels.
    const uint8_t texels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t uMask = 3u << 16, vMask = 1u << 2;
    auto at = [&](int u, int v) { return tsRaster_Texel<14>(texels, u << 16, v << 16, uMask, vMask, 0); };
    EXPECT_EQ(1, at(0, 0));
    EXPECT_EQ(8, at(3, 1));
    EXPECT_EQ(4, at(-1, 0)); // the last column
    EXPECT_EQ(5, at(4, -1)); // column 0 of the last row
    EXPECT_EQ(at(2, 1), (tsRaster_Texel<TSRASTER_ANY_WIDTH>(texels, 2 << 16, 1 << 16, uMask, vMask, 14)));
}

// What each lighting group and variant makes of texel t over pixel d.
TEST(tsRaster, ShadesEveryGroupAndVariant)
{
    rasterKit::Scene scene(4, 4);
    const uint8_t* table = scene.colormap.lightTable;
    const uint8_t* trans = scene.colormap.translucencyTable;
    const uint8_t* row9 = table + 9 * 256;
    const int32_t light = (20 << 16) + 0x8000; // row 20
    const uint32_t t = 40, d = 200;

    using L = tsRasterLight;
    EXPECT_EQ(t, (tsRaster_Shade<L::Full, TSRASTER_OPAQUE>(t, d, 0, nullptr, trans)));
    EXPECT_EQ(Blend(t, d), (tsRaster_Shade<L::Full, TSRASTER_TRANSLUCENT>(t, d, 0, nullptr, trans)));
    EXPECT_EQ(t, (tsRaster_Shade<L::Full, TSRASTER_KEYED>(t, d, 0, nullptr, trans)));
    EXPECT_EQ(Blend(t, d),
              (tsRaster_Shade<L::Full, TSRASTER_TRANSLUCENT | TSRASTER_KEYED>(t, d, 0, nullptr, trans)));

    EXPECT_EQ(Light(9, t), (tsRaster_Shade<L::Flat, TSRASTER_OPAQUE>(t, d, 0, row9, trans)));
    EXPECT_EQ(Blend(Light(9, t), d), (tsRaster_Shade<L::Flat, TSRASTER_TRANSLUCENT>(t, d, 0, row9, trans)));
    EXPECT_EQ(Light(9, t), (tsRaster_Shade<L::Flat, TSRASTER_KEYED>(t, d, 0, row9, trans)));
    // Keyed and translucent: the blend of the raw texel is lit.
    EXPECT_EQ(Light(9, Blend(t, d)),
              (tsRaster_Shade<L::Flat, TSRASTER_TRANSLUCENT | TSRASTER_KEYED>(t, d, 0, row9, trans)));

    EXPECT_EQ(Light(20, t), (tsRaster_Shade<L::Gouraud, TSRASTER_OPAQUE>(t, d, light, table, trans)));
    EXPECT_EQ(Blend(Light(20, t), d),
              (tsRaster_Shade<L::Gouraud, TSRASTER_TRANSLUCENT>(t, d, light, table, trans)));
    EXPECT_EQ(Light(20, t), (tsRaster_Shade<L::Gouraud, TSRASTER_KEYED>(t, d, light, table, trans)));
    EXPECT_EQ(Light(20, Blend(t, d)),
              (tsRaster_Shade<L::Gouraud, TSRASTER_TRANSLUCENT | TSRASTER_KEYED>(t, d, light, table, trans)));

    EXPECT_TRUE(tsRaster_Skips<TSRASTER_KEYED>(0));
    EXPECT_TRUE(tsRaster_Skips<TSRASTER_TRANSLUCENT | TSRASTER_KEYED>(0));
    EXPECT_FALSE(tsRaster_Skips<TSRASTER_KEYED>(1));
    EXPECT_FALSE(tsRaster_Skips<TSRASTER_TRANSLUCENT>(0)); // without the key, 0 is a colour like any other
}
} // namespace
