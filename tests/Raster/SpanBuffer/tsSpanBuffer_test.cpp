#include "tsSpanBuffer.h"

#include "support/testHost.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <bit>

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
