#include "tsDraw2D.h"

#include "support/testHost.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A small 8-bit memory buffer and a canvas over all of it; pictures show colour 0 as '.' and any
// other as '#'.
struct Picture
{
    Picture(int width, int height, int bitsPerPixel = 8)
    {
        const int bytes = bitsPerPixel / 8;
        pixels.assign(static_cast<size_t>(width * height * bytes), 0);
        buffer.kind = STDDISPLAY_VBUFFER_MEMORY;
        buffer.format.width = width;
        buffer.format.height = height;
        buffer.format.bytesPerRow = width * bytes;
        buffer.format.pixelsPerRow = width;
        buffer.format.size = width * height * bytes;
        buffer.format.colorFormat.bitsPerPixel = bitsPerPixel;
        buffer.pixels = pixels.data();
        tsCanvas_Init(&canvas, 0, &buffer, nullptr, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
    }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < buffer.format.height; ++y)
        {
            std::string row;
            for (int x = 0; x < buffer.format.width; ++x)
                row += pixels[static_cast<size_t>(y * buffer.format.width + x)] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    void Clear() { std::fill(pixels.begin(), pixels.end(), 0); }

    std::vector<uint8_t> pixels;
    tVBuffer buffer{};
    tsCanvas canvas{};
};

std::string Show(const std::vector<std::string>& rows)
{
    std::string s;
    for (const std::string& r : rows)
        s += "\n" + r;
    return s;
}

#define EXPECT_PICTURE(expected, picture) EXPECT_EQ(Show(expected), Show((picture).Rows()))

struct Draw2DTest : ::testing::Test
{
    TestHost host;
};

TEST_F(Draw2DTest, LinesAreFourConnectedWithPatterns)
{
    struct Case
    {
        int32_t x0, y0, x1, y1;
        uint32_t pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 0, 3, 1, TSDRAW2D_SOLID, {"##....", ".###..", "......", "......"}},
        {3, 1, 0, 0, TSDRAW2D_SOLID, {"###...", "..##..", "......", "......"}},
        {0, 0, 1, 3, TSDRAW2D_SOLID, {"#.....", "#.....", "##....", ".#...."}},
        {1, 3, 1, 0, TSDRAW2D_SOLID, {".#....", ".#....", ".#....", ".#...."}},
        {5, 2, 0, 2, TSDRAW2D_SOLID, {"......", "......", "######", "......"}},
        {0, 0, 4, 0, 0x80000000u, {"#.....", "......", "......", "......"}},
        {0, 0, 4, 0, 0x7FFFFFFFu, {".####.", "......", "......", "......"}},
        {0, 3, 5, 3, 0xA0000000u, {"......", "......", "......", "#.#..."}},
        {2, 2, 2, 2, TSDRAW2D_SOLID, {"......", "......", "..#...", "......"}},
        {2, 2, 2, 2, 0x7FFFFFFFu, {"......", "......", "......", "......"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " pattern "
                                        << std::hex << c.pattern);
        Picture p(6, 4);
        EXPECT_EQ(1, tsDraw2D_Line(&p.canvas, c.x0, c.y0, c.x1, c.y1, 5, c.pattern));
        EXPECT_PICTURE(c.expected, p);
    }
}

TEST_F(Draw2DTest, LineColoursPatternWrapAndBufferWidths)
{
    // The colour's low byte is the palette index; the 33rd pixel takes bit 31 again.
    Picture p(40, 1);
    tsDraw2D_Line(&p.canvas, 0, 0, 39, 0, 0x1234, 0x80000000u);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ((x == 0 || x == 32) ? 0x34 : 0, p.pixels[static_cast<size_t>(x)]) << x;

    // 16-bit buffers take the low 16 bits as the pixel, at x + y * pixels per row.
    Picture wide(4, 3, 16);
    tsDraw2D_Line(&wide.canvas, 1, 1, 2, 1, 0xFFFFABCDu, TSDRAW2D_SOLID);
    std::vector<uint16_t> got(12);
    std::memcpy(got.data(), wide.pixels.data(), 24);
    const std::vector<uint16_t> expected{0, 0, 0, 0, 0, 0xABCD, 0xABCD, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, got);
}

TEST_F(Draw2DTest, UnclippedLineRefusesEndsOffTheBuffer)
{
    Picture p(6, 4);
    EXPECT_EQ(0, tsDraw2D_Line(&p.canvas, -1, 0, 3, 3, 5, TSDRAW2D_SOLID));
    EXPECT_EQ(0, tsDraw2D_Line(&p.canvas, 0, 0, 6, 3, 5, TSDRAW2D_SOLID));
    EXPECT_EQ(0, tsDraw2D_Line(&p.canvas, 0, 0, 3, 4, 5, TSDRAW2D_SOLID));
    EXPECT_EQ(0, tsDraw2D_Line(&p.canvas, INT32_MIN, 0, INT32_MAX, 0, 5, TSDRAW2D_SOLID));
    EXPECT_EQ(0, tsDraw2D_Line(nullptr, 0, 0, 1, 1, 5, TSDRAW2D_SOLID));
    EXPECT_PICTURE(std::vector<std::string>(4, "......"), p);
    tsCanvas bare{};
    EXPECT_EQ(0, tsDraw2D_Line(&bare, 0, 0, 1, 1, 5, TSDRAW2D_SOLID));
}

TEST_F(Draw2DTest, ClippedLinesKeepToTheClipRectangle)
{
    Picture p(6, 4);
    EXPECT_EQ(1, tsDraw2D_ClippedLine(&p.canvas, -3, 1, 8, 1, 5, TSDRAW2D_SOLID));
    EXPECT_EQ(0, tsDraw2D_ClippedLine(&p.canvas, -3, -1, 8, -1, 5, TSDRAW2D_SOLID));
    EXPECT_PICTURE((std::vector<std::string>{"......", "######", "......", "......"}), p);

    // A clip rectangle smaller than the buffer.
    p.Clear();
    tsCanvas_Init(&p.canvas, TSCANVAS_EXPLICIT_RECT, &p.buffer, nullptr, 1, 1, 4, 2, TSCANVAS_DEPTH_SHIFT);
    EXPECT_EQ(1, tsDraw2D_ClippedLine(&p.canvas, 0, 0, 5, 3, 5, TSDRAW2D_SOLID));
    EXPECT_PICTURE((std::vector<std::string>{"......", ".##...", "..##..", "......"}), p);
}

TEST_F(Draw2DTest, RectanglesAndTriangles)
{
    Picture p(8, 6);
    tsDraw2D_Rectangle(&p.canvas, 1, 1, 6, 4, 5, 0xAAAAAAAAu);
    EXPECT_PICTURE(
        (std::vector<std::string>{"........", ".#.#.##.", "........", ".#....#.", ".#.#.#..", "........"}),
        p);

    Picture t(6, 4);
    tsDraw2D_Triangle(&t.canvas, 0, 0, 4, 0, 0, 3, 5, TSDRAW2D_SOLID);
    EXPECT_PICTURE((std::vector<std::string>{"#####.", "#.##..", "###...", "##...."}), t);

    // Clipped: a rectangle larger than the canvas shows only the edges that cross it.
    Picture c(6, 4);
    tsDraw2D_Rectangle(&c.canvas, -2, 1, 10, 10, 5, TSDRAW2D_SOLID);
    EXPECT_PICTURE((std::vector<std::string>{"......", "######", "......", "......"}), c);
}

TEST_F(Draw2DTest, Circles)
{
    Picture p(11, 11);
    tsDraw2D_Circle(&p.canvas, 5, 5, 3.0f, 90.0f, 5, TSDRAW2D_SOLID);
    // clang-format off
    const std::vector<std::string> ninety{
        "...........",
        "...........",
        "...........",
        "....###....",
        "...##.##...",
        "...#...##..",
        "...##..##..",
        "....####...",
        ".....##....",
        "...........",
        "..........."};
    // clang-format on
    EXPECT_PICTURE(ninety, p);

    // A step that does not divide 360 leaves the last arc open. The table's cosine of 300 degrees lies
    // just under one half, so that point rounds to x 6.
    p.Clear();
    tsDraw2D_Circle(&p.canvas, 5, 5, 3.0f, 100.0f, 5, TSDRAW2D_SOLID);
    // clang-format off
    const std::vector<std::string> hundred{
        "...........",
        "...........",
        "...........",
        ".....##....",
        "....##.....",
        "...##...#..",
        "...##..##..",
        "....####...",
        ".....##....",
        "...........",
        "..........."};
    // clang-format on
    EXPECT_PICTURE(hundred, p);

    // Off the clip rectangle, a step of zero, below zero, too fine or above 360, and a radius that
    // is not a number: nothing is drawn, and nothing loops for ever.
    p.Clear();
    tsDraw2D_Circle(&p.canvas, -10, 5, 3.0f, 90.0f, 5, TSDRAW2D_SOLID);
    tsDraw2D_Circle(&p.canvas, 5, 20, 3.0f, 90.0f, 5, TSDRAW2D_SOLID);
    for (float step : {0.0f, -10.0f, 1.0e-9f, 361.0f, std::nanf("")})
        tsDraw2D_Circle(&p.canvas, 5, 5, 3.0f, step, 5, TSDRAW2D_SOLID);
    tsDraw2D_Circle(&p.canvas, 5, 5, std::nanf(""), 90.0f, 5, TSDRAW2D_SOLID);
    tsDraw2D_Circle(&p.canvas, 5, 5, 1.0e30f, 90.0f, 5, TSDRAW2D_SOLID);
    tsDraw2D_Circle(nullptr, 5, 5, 3.0f, 90.0f, 5, TSDRAW2D_SOLID);
    EXPECT_PICTURE(std::vector<std::string>(11, "..........."), p);

    // A huge circle crossing the canvas is clipped, not refused: its top runs along one row.
    tsDraw2D_Circle(&p.canvas, 5, 1005, 1000.0f, 1.0f, 5, TSDRAW2D_SOLID);
    std::vector<std::string> crossing(11, "...........");
    crossing[6] = "###########";
    EXPECT_PICTURE(crossing, p);
}
} // namespace
