#include "stdRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

TEST(stdRect, TouchingAndOverlapping)
{
    struct Case
    {
        tRect a, b;
        int touches, overlaps;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 1, 0},  // sharing the right edge
        {{0, 0, 10, 10}, {0, -10, 10, 10}, 1, 0}, // sharing the top edge
        {{0, 0, 10, 10}, {10, 10, 5, 5}, 1, 0},   // a corner
        {{0, 0, 10, 10}, {9, 9, 5, 5}, 1, 1},     // one common pixel
        {{0, 0, 10, 10}, {2, 2, 3, 3}, 1, 1},     // inside
        {{0, 0, 10, 10}, {11, 0, 5, 5}, 0, 0},    // a gap
        {{0, 0, 10, 10}, {0, 12, 10, 10}, 0, 0},
        {{INT_MAX - 5, 0, 10, 10}, {INT_MIN, 0, 10, 10}, 0, 0}, // edges beyond int32 do not wrap
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(stdRect_Touches(&c.a, &c.b), c.touches) << c.b.x << "," << c.b.y;
        EXPECT_EQ(stdRect_Touches(&c.b, &c.a), c.touches);
        EXPECT_EQ(stdRect_Overlaps(&c.a, &c.b), c.overlaps) << c.b.x << "," << c.b.y;
        EXPECT_EQ(stdRect_Overlaps(&c.b, &c.a), c.overlaps);
    }
    EXPECT_EQ(stdRect_Touches(nullptr, &cases[0].a), 0);
    EXPECT_EQ(stdRect_Overlaps(&cases[0].a, nullptr), 0);
}

TEST(stdRect, UnionHoldsBoth)
{
    tRect a{5, 5, 10, 2};
    const tRect b{-3, 6, 4, 20};
    EXPECT_EQ(stdRect_Union(&a, &b), &a);
    EXPECT_EQ(a.x, -3);
    EXPECT_EQ(a.y, 5);
    EXPECT_EQ(a.width, 18);  // -3 .. 14
    EXPECT_EQ(a.height, 21); // 5 .. 25
    EXPECT_EQ(stdRect_Union(&a, nullptr), &a);
}

TEST(stdRect, ChecksumRotatesAndXors)
{
    EXPECT_EQ(stdRect_Checksum(nullptr, 0, 0x12345678u), 0x12345678u);
    const uint8_t one = 0x01;
    EXPECT_EQ(stdRect_Checksum(&one, 1, 0x80000000u), 0u);
    EXPECT_EQ(stdRect_Checksum(&one, 0, 0xCAFEF00Du), 0xCAFEF00Du);

    // Chaining: the checksum of a whole is the checksum of its second half seeded with the first's.
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    const uint32_t whole = stdRect_Checksum(data.data(), data.size(), 7);
    const uint32_t first = stdRect_Checksum(data.data(), 400, 7);
    EXPECT_EQ(stdRect_Checksum(data.data() + 400, 600, first), whole);

    const uint8_t bytes[] = {0xFF, 0x80, 0x00};
    // 0 -> 0xFF -> 0x1FE ^ 0x80 = 0x17E -> 0x2FC
    EXPECT_EQ(stdRect_Checksum(bytes, 3, 0), 0x2FCu);
}

} // namespace
