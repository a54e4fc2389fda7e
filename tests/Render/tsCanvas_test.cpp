/*
 * Checks the gate a drawer passes before writing pixels: tsCanvas_Check takes a canvas and a
 * drawer's needs, returns 1 or 0, and can hand back the area to draw in. Every test starts from a
 * sound 16 x 8 canvas, alters the canvas, its buffers or the needs, and compares the answers. The
 * needs decide whether depth matters, whether the clip rectangle must fit or is cut, and how large
 * the area may be.
 */
#include "tsCanvas.h"

#include "support/rasterKit.h"

#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
// A 16 x 8 canvas with a depth buffer of the same size, clipped to columns 2..13 and rows 1..6.
struct Canvas
{
    Canvas()
    {
        rasterKit::MakeBuffer(&colour, colourStore.data(), 16, 8, 16);
        // Depth values take two bytes, so a row of 16 is 32 bytes long.
        rasterKit::MakeBuffer(&depth, reinterpret_cast<uint8_t*>(depthStore.data()), 16, 8, 32);
        depth.format.colorFormat.bitsPerPixel = 16;
        tsCanvas_Init(&canvas, TSCANVAS_EXPLICIT_RECT | TSCANVAS_DEPTH_BUFFER, &colour, &depth, 2, 1, 13, 6,
                      TSCANVAS_DEPTH_SHIFT);
    }
    std::vector<uint8_t> colourStore = std::vector<uint8_t>(16 * 8);
    // The spare element keeps the buffer inside its storage when a case below moves the address up
    // by one byte.
    std::vector<uint16_t> depthStore = std::vector<uint16_t>(16 * 8 + 1);
    tVBuffer colour, depth;
    // Points at the two buffers above, so changing them changes what the check sees. A copied
    // Canvas would still refer to the original's buffers.
    tsCanvas canvas;
};

bool operator==(const tsCanvasArea& a, const tsCanvasArea& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// The three drawers' needs, as the rasterisers pass them.
constexpr tsCanvasNeeds FLAT{0, 2047, 0};
constexpr tsCanvasNeeds DEPTH{TSCANVAS_NEEDS_DEPTH, 0, 0};
// With USES_DEPTH a canvas without a depth buffer passes, but one that is present must be usable;
// NEEDS_DEPTH refuses both. CLIP_INSIDE demands that the clip rectangle fits, where CLIP_CUT trims
// it. The two numbers limit width and rows, and 0 means no limit.
constexpr tsCanvasNeeds SPANS{TSCANVAS_USES_DEPTH | TSCANVAS_CLIP_INSIDE, 2047, 1024};
constexpr tsCanvasNeeds OUTLINE{TSCANVAS_CLIP_CUT, 0, 0};

TEST(tsCanvasCheck, EachDrawerGetsTheAreaItDrawsIn)
{
    Canvas c;
    tsCanvasArea a{};
    ASSERT_EQ(1, tsCanvas_Check(&c.canvas, FLAT, &a));
    // Corners are inclusive, and without a clip flag the area is the whole buffer. The extra
    // parentheses stop the macro from splitting the braces at their commas.
    EXPECT_TRUE((a == tsCanvasArea{0, 0, 15, 7}));
    ASSERT_EQ(1, tsCanvas_Check(&c.canvas, SPANS, &a));
    EXPECT_TRUE((a == tsCanvasArea{2, 1, 13, 6}));
    // A depth buffer smaller than the colour buffer narrows the depth-tested area.
    c.depth.format.width = 12;
    c.depth.format.height = 5;
    ASSERT_EQ(1, tsCanvas_Check(&c.canvas, DEPTH, &a));
    EXPECT_TRUE((a == tsCanvasArea{0, 0, 11, 4}));
    EXPECT_EQ(1, tsCanvas_Check(&c.canvas, FLAT, &a)); // which does not look at it
    EXPECT_EQ(15, a.x2);
    // Outlines cut a clip rectangle reaching off the buffer, and refuse one that misses it.
    c.canvas.x1 = -5;
    c.canvas.y2 = 40;
    ASSERT_EQ(1, tsCanvas_Check(&c.canvas, OUTLINE, &a));
    // Column -5 is cut to 0 and row 40 to 7, the last row; 1 and 13 come from the clip rectangle.
    // The shrunken depth buffer has no say here.
    EXPECT_TRUE((a == tsCanvasArea{0, 1, 13, 7}));
    EXPECT_EQ(0, tsCanvas_Check(&c.canvas, SPANS, &a));
    // Columns 16 to 20 begin just past the last column, 15, so cutting leaves nothing.
    c.canvas.x1 = 16;
    c.canvas.x2 = 20;
    EXPECT_EQ(0, tsCanvas_Check(&c.canvas, OUTLINE, &a));
}

TEST(tsCanvasCheck, EveryDrawerRefusesWhatItCannotDrawInto)
{
    struct Case
    {
        const char* name;
        std::function<void(Canvas&)> damage;
        bool flat, depth, spans; // accepted afterwards by each drawer
    };
    // A depth buffer 13 wide ends at column 12. The depth drawer just gets a narrower area, but
    // the span drawer's rectangle reaches column 13 and is refused.
    const Case cases[] = {
        {"as made", [](Canvas&) {}, true, true, true},
        {"no colour buffer", [](Canvas& c) { c.canvas.colourBuffer = nullptr; }, false, false, false},
        {"no colour pixels", [](Canvas& c) { c.colour.pixels = nullptr; }, false, false, false},
        {"16-bit colour", [](Canvas& c) { c.colour.format.colorFormat.bitsPerPixel = 16; }, false, false, false},
        {"colour rows shorter than the width", [](Canvas& c) { c.colour.format.bytesPerRow = 15; }, false, false,
         false},
        {"no colour rows", [](Canvas& c) { c.colour.format.height = 0; }, false, false, false},
        {"no depth buffer", [](Canvas& c) { c.canvas.depthBuffer = nullptr; }, true, false, true},
        {"no depth pixels", [](Canvas& c) { c.depth.pixels = nullptr; }, true, false, false},
        {"depth rows shorter than the width", [](Canvas& c) { c.depth.format.bytesPerRow = 31; }, true, false,
         false},
        {"depth at an odd address", [](Canvas& c) { c.depth.pixels += 1; }, true, false, false},
        {"depth rows of an odd length",
         [](Canvas& c)
         {
             // Fifteen columns need only 30 bytes and still cover clip column 13, so the odd
             // length alone is at fault: every second row would start at an odd address.
             c.depth.format.bytesPerRow = 33;
             c.depth.format.width = 15;
         },
         true, false, false},
        {"depth shift below 0", [](Canvas& c) { c.canvas.depthShift = -1; }, true, false, false},
        {"depth shift above 31", [](Canvas& c) { c.canvas.depthShift = 32; }, true, false, false},
        {"depth shift 31", [](Canvas& c) { c.canvas.depthShift = 31; }, true, true, true},
        {"depth buffer short of the clip rectangle", [](Canvas& c) { c.depth.format.width = 13; }, true, true,
         false},
        {"clip rectangle past the colour buffer", [](Canvas& c) { c.canvas.y2 = 8; }, true, true, false},
        {"clip rectangle above the colour buffer", [](Canvas& c) { c.canvas.y1 = -1; }, true, true, false},
        {"clip rectangle inside out", [](Canvas& c) { c.canvas.x2 = 1; }, true, true, false},
    };
    for (const Case& k : cases)
    {
        // A fresh canvas for each case, so no damage carries over to the next.
        Canvas c;
        k.damage(c);
        // The area pointer may be null when only the verdict is wanted.
        EXPECT_EQ(k.flat ? 1 : 0, tsCanvas_Check(&c.canvas, FLAT, nullptr)) << k.name;
        EXPECT_EQ(k.depth ? 1 : 0, tsCanvas_Check(&c.canvas, DEPTH, nullptr)) << k.name;
        EXPECT_EQ(k.spans ? 1 : 0, tsCanvas_Check(&c.canvas, SPANS, nullptr)) << k.name;
    }
    EXPECT_EQ(0, tsCanvas_Check(nullptr, FLAT, nullptr));
}

TEST(tsCanvasCheck, TheTablesLimitTheWidthAndTheRows)
{
    Canvas c;
    // Columns 2 to 13 are 12 wide, so a limit of 11 fails. Rows are counted from the top of the
    // buffer, not of the rectangle: the last row is 6, which takes 7 rows, so a limit of 6 fails
    // although the rectangle is six rows tall.
    for (const auto& [maxWidth, maxRows, ok] : {std::tuple{12, 7, true}, std::tuple{11, 7, false},
                                                std::tuple{12, 6, false}, std::tuple{0, 0, true}})
    {
        const tsCanvasNeeds needs{TSCANVAS_CLIP_INSIDE, maxWidth, maxRows};
        EXPECT_EQ(ok ? 1 : 0, tsCanvas_Check(&c.canvas, needs, nullptr)) << maxWidth << " " << maxRows;
    }
    // Without the clip rectangle the limit is on the whole buffer: 16 wide, 8 rows.
    EXPECT_EQ(1, tsCanvas_Check(&c.canvas, tsCanvasNeeds{0, 16, 8}, nullptr));
    EXPECT_EQ(0, tsCanvas_Check(&c.canvas, tsCanvasNeeds{0, 15, 8}, nullptr));
    EXPECT_EQ(0, tsCanvas_Check(&c.canvas, tsCanvasNeeds{0, 16, 7}, nullptr));
}
} // namespace
