/*
 * Tests the renderer's global state from start to shutdown: settings and their defaults, the frame
 * cycle with its counters, mip level choice, canvas rectangles and the clearing of the depth
 * buffer. The state belongs to the renderer, not to a test object, so a fixture starts it on a
 * test host table and takes it down again around its tests. Opening comes after starting and
 * resets part of the settings, and a frame then runs from begin to end, where queued polygons are
 * drawn. The last two tests do without the fixture because they check starting and shutting down
 * themselves.
 */
#include "tsRender.h"

#include "support/testHost.h"
#include "tsCamera.h"
#include "tsCache.h"
#include "tsCanvas.h"
#include "tsRasterPoly.h"
#include "tsRasterPolyZ.h"
#include "tsSpanBuffer.h"

#include "stdDisplay.h"
#include "stdPalEffects.h"

#include <gtest/gtest.h>

namespace
{
// Makes 8-bit buffers indexed and others RGB; the 16-bit depth buffer in the clear test is made
// this way too. The caller frees the result.
tVBuffer* NewBuffer(int width, int height, int bitsPerPixel)
{
    tVideoFormat format{};
    format.width = width;
    format.height = height;
    format.colorFormat.colorMode = bitsPerPixel == 8 ? STDCOLOR_INDEXED : STDCOLOR_RGB;
    format.colorFormat.bitsPerPixel = bitsPerPixel;
    return stdDisplay_VBufferNew(&format, 0, 0, nullptr);
}

// The host is a member, so it is built before the constructor body passes its table on, and it is
// destroyed after the destructor body has shut the renderer down.
struct RenderTest : ::testing::Test
{
    RenderTest() { tsRender_Startup(&host.table); }
    ~RenderTest() override
    {
        // Runs also after tests that never opened the renderer; closing then just returns 0.
        tsRender_Close();
        // The current camera can be a test's local variable, so the pointer must not carry over
        // into the next test.
        tsCamera_SetCurrent(nullptr);
        tsRender_Shutdown();
    }
    TestHost host;
};

TEST_F(RenderTest, OpenSetsTheDefaultsButNotTheDepthModeOrMipDistances)
{
    // These values are set before opening so that the checks below can tell what it resets from
    // what it keeps.
    tsRender_SetDepthMode(TS_DEPTH_TEST);
    const float distances[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    tsRender_SetMipDistances(distances);
    tsRender_SetFlags(0x55);
    tsRender_SetSortKey(9);

    EXPECT_EQ(1, tsRender_Open(0));
    // Flags are replaced by the default, not merged: 0x55 becomes 1.
    EXPECT_EQ(1u, tsRender_GetFlags());
    EXPECT_EQ(5, tsRender_GetMaxGeometryMode());
    EXPECT_EQ(5, tsRender_GetMaxLightingMode());
    EXPECT_EQ(3, tsRender_GetMaxTextureMode());
    EXPECT_EQ(3u, tsRender_GetCullFlags());
    EXPECT_EQ(0, tsRender_GetSortMode());
    EXPECT_EQ(0, tsRender_GetSpanBufferMode());
    EXPECT_EQ(0u, tsRender_GetSortKey());
    EXPECT_EQ(TS_DEPTH_TEST, tsRender_GetDepthMode());
    EXPECT_EQ(3.0f, tsRender_GetMipDistances()[2]);
    EXPECT_EQ(0u, tsRender_GetFrameStamp());
    EXPECT_EQ(1.0f, tsRender_GetPaletteEffect()->fade);
    EXPECT_EQ(0, tsRender_GetDisplayKind());
}

// What opening keeps, a new start of the renderer does not.
TEST_F(RenderTest, ANewStartTakesTheDefaultDepthModeAndMipDistancesAgain)
{
    tsRender_SetDepthMode(TS_DEPTH_TEST);
    const float distances[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    tsRender_SetMipDistances(distances);
    // Shuts down by hand in mid-test; the fixture's destructor then ends the second start.
    tsRender_Shutdown();
    ASSERT_EQ(1, tsRender_Startup(&host.table));
    EXPECT_EQ(TS_DEPTH_NONE, tsRender_GetDepthMode());
    const float defaults[4] = {10.0f, 20.0f, 40.0f, 80.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(defaults[i], tsRender_GetMipDistances()[i]) << i;
}

TEST_F(RenderTest, OpeningTwiceKeepsWhatWasChanged)
{
    tsRender_Open(0);
    tsRender_SetMaxGeometryMode(2);
    tsRender_SetSpanBufferMode(1);
    // A second open succeeds but its argument is ignored, so the display kind stays 0 from the
    // first.
    EXPECT_EQ(1, tsRender_Open(1));
    EXPECT_EQ(2, tsRender_GetMaxGeometryMode());
    EXPECT_EQ(1, tsRender_GetSpanBufferMode());
    EXPECT_EQ(0, tsRender_GetDisplayKind());

    EXPECT_EQ(1, tsRender_Close());
    EXPECT_EQ(0, tsRender_Close());
    // After a real close, opening applies the defaults again: the 2 set above goes back to 5.
    tsRender_Open(0);
    EXPECT_EQ(5, tsRender_GetMaxGeometryMode());
}

TEST_F(RenderTest, SettersStoreWhateverTheyAreGiven)
{
    // No setter clamps to the range the renderer uses, so -7 and 99 come back unchanged.
    tsRender_SetMaxLightingMode(-7);
    EXPECT_EQ(-7, tsRender_GetMaxLightingMode());
    tsRender_SetMaxTextureMode(99);
    EXPECT_EQ(99, tsRender_GetMaxTextureMode());
    tsRender_SetSortMode(TS_SORT_FAR_TO_NEAR);
    EXPECT_EQ(2, tsRender_GetSortMode());
    tsRender_SetCullFlags(0);
    EXPECT_EQ(0u, tsRender_GetCullFlags());
    tsRender_SetSortKey(0xFFFF0001u);
    EXPECT_EQ(0xFFFF0001u, tsRender_GetSortKey());

    tPalEffect effect{};
    effect.tint[1] = 0.5f;
    effect.fade = 0.25f;
    EXPECT_EQ(1, tsRender_SetPaletteEffect(&effect));
    EXPECT_EQ(0.5f, tsRender_GetPaletteEffect()->tint[1]);
    EXPECT_EQ(0.25f, tsRender_GetPaletteEffect()->fade);
}

TEST_F(RenderTest, FramesAdvanceTheStampAndResetTheCounters)
{
    tsRender_Open(0);
    tsRender_AddPolygonsDrawn(12);
    // The span buffer's counter is a plain global, written here directly to show that beginning a
    // frame clears it along with the polygon count.
    tsSpanBuffer_statPolys = 40;
    tsRender_BeginFrame();
    EXPECT_EQ(0u, tsRender_GetPolygonsDrawn());
    EXPECT_EQ(0u, tsSpanBuffer_statPolys);
    tsRender_EndFrame();
    tsRender_BeginFrame();
    tsRender_EndFrame();
    EXPECT_EQ(2u, tsRender_GetFrameStamp());

    tsRender_AddPolygonsDrawn(3);
    tsRender_AddPolygonsDrawn(4);
    EXPECT_EQ(7u, tsRender_GetPolygonsDrawn());
    tsSpanBuffer_statPolys = 5;
    // Clears both counters between frames but leaves the stamp at 2, since the stamp counts
    // frames.
    tsRender_ResetCounters();
    EXPECT_EQ(0u, tsRender_GetPolygonsDrawn());
    EXPECT_EQ(0u, tsSpanBuffer_statPolys);
    EXPECT_EQ(2u, tsRender_GetFrameStamp());
}

TEST_F(RenderTest, EndingAFrameDrawsWhatIsQueued)
{
    tsRender_Open(0);
    tsRender_BeginFrame();
    tsPolygon* p = tsCache_AllocPolygon();
    ASSERT_NE(nullptr, p);
    p->vertices[0] = {1.0f, 1.0f, 2.0f};
    p->vertices[1] = {9.0f, 1.0f, 2.0f};
    p->vertices[2] = {5.0f, 7.0f, 2.0f};
    // Submitting just queues the triangle; the count of drawn polygons moves when the frame ends.
    ASSERT_EQ(1, tsCache_SubmitPolygon(0, 3, TSCACHE_POOL_VERTICES));
    ASSERT_EQ(1u, tsCache_polygonCount);
    tsRender_EndFrame();
    EXPECT_EQ(0u, tsCache_polygonCount);
    EXPECT_EQ(0u, tsCache_vertexPoolUsed);
    // Ending a frame empties the queue and the vertex pool but keeps the drawn count, which can be
    // read until the next frame begins.
    EXPECT_EQ(1u, tsRender_GetPolygonsDrawn());
}

TEST_F(RenderTest, MipLevelKeepsTheLargerLevelOnAThreshold)
{
    const float distances[4] = {10.0f, 20.0f, 40.0f, 80.0f};
    tsRender_SetMipDistances(distances);
    struct Case
    {
        float z;
        int mips;
        int level;
    };
    // A depth equal to a distance still gets the lower level number. Four levels switch past 10,
    // 20 and 40, three past 10 and 20, but two switch past 20, so 10.5 with two levels is still 0.
    // The last level has no far limit: 1e9 with four gives 3. Counts of 0 and 9 give level 0.
    const Case cases[] = {
        {1000.0f, 1, 0}, {10.5f, 2, 0},  {20.0f, 2, 0},  {20.01f, 2, 1}, {10.0f, 3, 0},
        {10.01f, 3, 1},  {20.0f, 3, 1},  {20.01f, 3, 2}, {10.0f, 4, 0},  {10.001f, 4, 1},
        {40.0f, 4, 2},   {40.01f, 4, 3}, {1e9f, 4, 3},   {50.0f, 0, 0},  {50.0f, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, tsRender_MipLevelForDepth(c.z, c.mips)) << c.z << " with " << c.mips << " levels";
}

TEST_F(RenderTest, CanvasRectangleAndCentre)
{
    tVBuffer* colour = NewBuffer(640, 480, 8);
    ASSERT_NE(nullptr, colour);
    // Without the explicit rectangle flag the 5, 6, 7, 8 are ignored and the whole buffer is
    // taken. Corners are inclusive, so 640 columns end at 639, while the centre is half the size,
    // 320.
    tsCanvas* whole = tsCanvas_New(0, colour, nullptr, 5, 6, 7, 8, TSCANVAS_DEPTH_SHIFT);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(0, whole->x1);
    EXPECT_EQ(0, whole->y1);
    EXPECT_EQ(639, whole->x2);
    EXPECT_EQ(479, whole->y2);
    EXPECT_EQ(320.0f, whole->centreX);
    EXPECT_EQ(240.0f, whole->centreY);
    EXPECT_EQ(6, whole->depthShift);
    tsCanvas_Free(whole);

    tsCanvas part{};
    // Columns 0 to 519 are 520 wide, which puts the centre at 260.
    EXPECT_EQ(1, tsCanvas_Init(&part, TSCANVAS_EXPLICIT_RECT, colour, nullptr, 0, 0, 519, 319, 6));
    EXPECT_EQ(260.0f, part.centreX);
    EXPECT_EQ(160.0f, part.centreY);
    EXPECT_EQ(519, part.x2);

    // Without a colour buffer there is nothing to take the rectangle from.
    EXPECT_EQ(0, tsCanvas_Init(&part, 0, nullptr, nullptr, 0, 0, 0, 0, 6));
    EXPECT_EQ(nullptr, tsCanvas_New(0, nullptr, nullptr, 0, 0, 0, 0, 6));
    tsCanvas_Free(nullptr);
    stdDisplay_VBufferFree(colour);
}

TEST_F(RenderTest, FrameBeginClearsTheDepthBufferOnlyWhenAsked)
{
    tsRender_Open(0);
    tVBuffer* colour = NewBuffer(8, 6, 8);
    tVBuffer* depth = NewBuffer(8, 6, 16);
    ASSERT_NE(nullptr, depth);
    auto fillDepth = [&] { stdDisplay_VBufferFill(depth, 0x1234, nullptr); };
    // The row stride is in bytes, so it is added before the cast to 16-bit pixels.
    auto depthAt = [&](int x, int y)
    { return reinterpret_cast<uint16_t*>(depth->pixels + y * depth->format.bytesPerRow)[x]; };

    tsCanvas canvas{};
    tsCanvas_Init(&canvas, TSCANVAS_EXPLICIT_RECT | TSCANVAS_DEPTH_BUFFER, colour, depth, 2, 1, 5, 3, 6);
    tsCamera camera{};
    camera.canvas = &canvas;
    tsCamera_SetCurrent(&camera);

    // The flag is clear: nothing happens though the canvas has a depth buffer.
    fillDepth();
    // Opening left the flags at 1, which does not include the clear flag.
    tsRender_BeginFrame();
    EXPECT_EQ(0x1234, depthAt(3, 2));

    // Set: the clip rectangle (columns 2..5, rows 1..3) is cleared to 0, nothing outside it.
    tsRender_SetFlags(TS_RENDER_CLEAR_DEPTH);
    tsRender_BeginFrame();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            EXPECT_EQ(inside ? 0 : 0x1234, depthAt(x, y)) << x << "," << y;
        }

    // Without an explicit rectangle the whole buffer is cleared.
    canvas.flags = TSCANVAS_DEPTH_BUFFER;
    fillDepth();
    tsRender_BeginFrame();
    EXPECT_EQ(0, depthAt(0, 0));
    EXPECT_EQ(0, depthAt(7, 5));

    // A canvas that does not use its depth buffer keeps it.
    canvas.flags = 0;
    // The renderer's clear flag is still set here, so the canvas flags alone decide.
    fillDepth();
    tsRender_BeginFrame();
    EXPECT_EQ(0x1234, depthAt(0, 0));

    stdDisplay_VBufferFree(colour);
    stdDisplay_VBufferFree(depth);
}

TEST(TsRenderLifeCycle, StartupKeepsTheFirstTableUntilShutdown)
{
    TestHost host;
    // A copy with equal contents but its own address, so comparing pointers shows which table is
    // in use.
    tHostServices other = host.table;
    EXPECT_EQ(1, tsRender_Startup(&host.table));
    EXPECT_EQ(1, tsRender_IsStarted());
    // Reports success although the new table is not taken.
    EXPECT_EQ(1, tsRender_Startup(&other));
    EXPECT_EQ(&host.table, tsRender_host);
    void* block = tsRender_Alloc(16);
    EXPECT_NE(nullptr, block);
    tsRender_Free(block);
    tsRender_Shutdown();
    EXPECT_EQ(0, tsRender_IsStarted());
    EXPECT_EQ(nullptr, tsRender_Alloc(16));
    EXPECT_EQ(1, tsRender_Startup(&other));
    EXPECT_EQ(&other, tsRender_host);
    tsRender_Shutdown();
}

TEST(TsRenderLifeCycle, StartupInstallsBothRasterisersAndShutdownRemovesThem)
{
    TestHost host;
    tsRender_Startup(&host.table);
    // Swapping a table in hands back the one that was there.
    EXPECT_EQ(&tsRasterPoly_fillers, tsCache_SetFillers(&tsRasterPoly_fillers));
    EXPECT_EQ(&tsRasterPolyZ_fillers, tsCache_SetFillersZ(&tsRasterPolyZ_fillers));
    tsRender_Shutdown();
    // Passing null swaps the table out and returns what shutdown left there, which must no longer
    // be the rasteriser's.
    EXPECT_NE(&tsRasterPoly_fillers, tsCache_SetFillers(nullptr));
    EXPECT_NE(&tsRasterPolyZ_fillers, tsCache_SetFillersZ(nullptr));
}
} // namespace
