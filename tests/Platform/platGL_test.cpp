/*
 * Each test draws a small batch into a 16 by 8 surface and compares the pixels read back with
 * values worked out by hand. The fixture opens the surface before a test and closes it afterwards,
 * so no pixels or states are meant to carry over between tests. A batch is a vertex array, an
 * index array and a list of instructions run in order, where state changes affect the draws after
 * them. Calls answer 1 when accepted and 0 when refused.
 */
#include "platGL.h"

#include <gtest/gtest.h>

#include <vector>

// These run on whatever OpenGL the machine has; in CI that is Mesa's llvmpipe without a display.

namespace
{
constexpr int W = 16;
constexpr int H = 8;

class PlatGL : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, so no test draws without an open surface; TearDown
    // still runs.
    void SetUp() override { ASSERT_EQ(platGL_Open(W, H), 1) << platGL_Error(); }
    void TearDown() override { platGL_Close(); }

    // Row 0 of the result is y 0 of the vertices, so pixel (x, y) is at y * W + x.
    std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> p(W * H);
        EXPECT_EQ(platGL_ReadPixels(0, 0, W, H, p.data()), 1);
        return p;
    }

    static tPlatGLVertex V(float x, float y, uint32_t colour, float z = 0.5f, float u = 0, float v = 0)
    {
        return tPlatGLVertex{x, y, z, 1.0f, colour, 0, u, v};
    }
};

const tPlatGLInstruction DEPTH_OFF[] = {{PLATGL_OP_STATE, PLATGL_STATE_DEPTH, 0}};
} // namespace

TEST_F(PlatGL, DrawsCoveringWholePixelsStartInclusiveEndExclusive)
{
    platGL_ClearColour(0, 0, W, H, 0x000000);
    // This batch holds only a state and no geometry; the setting has to outlast the call to reach
    // the draw below.
    platGL_Execute(nullptr, 0, nullptr, 0, DEPTH_OFF, 1);
    // A rectangle from (2, 1) to (6, 4): pixels 2..5 across and rows 1..3, as the software fillers.
    const tPlatGLVertex v[4] = {V(2, 1, 0xFFFF0000), V(6, 1, 0xFFFF0000), V(6, 4, 0xFFFF0000), V(2, 4, 0xFFFF0000)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The operands of a draw are its first index and its number of triangles: 0 and 2 use all six
    // indices.
    const tPlatGLInstruction draw[] = {{PLATGL_OP_TRIANGLES, 0, 2}};
    ASSERT_EQ(platGL_Execute(v, 4, indices, 6, draw, 1), 1);
    const std::vector<uint32_t> p = Picture();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(p[y * W + x], inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(PlatGL, TexturesModulateAndTheColourKeyDiscards)
{
    platGL_ClearColour(0, 0, W, H, 0x0000FF);
    // 2 x 1 texels in 1-5-5-5: a transparent one and opaque white.
    const uint16_t texels[2] = {0x0000, 0xFFFF};
    uint32_t name = 0;
    ASSERT_EQ(platGL_CreateTexture(2, 1, PLATGL_TEXTURE_ARGB1555, texels, &name), 1);
    // u runs from 0 to 1 over 16 pixels, so the transparent texel falls on x 0..7 and the white
    // one on x 8..15. The checks read columns 0 and 15, far from the seam.
    const tPlatGLVertex v[4] = {V(0, 0, 0xFF808080, 0.5f, 0, 0), V(W, 0, 0xFF808080, 0.5f, 1, 0),
                                V(W, H, 0xFF808080, 0.5f, 1, 1), V(0, H, 0xFF808080, 0.5f, 0, 1)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const tPlatGLInstruction draw[] = {{PLATGL_OP_STATE, PLATGL_STATE_DEPTH, 0},
                                       {PLATGL_OP_STATE, PLATGL_STATE_TEXTURE, name},
                                       {PLATGL_OP_STATE, PLATGL_STATE_ALPHA_TEST, 1},
                                       {PLATGL_OP_STATE, PLATGL_STATE_ALPHA_FUNC, PLATGL_CMP_NOT_EQUAL},
                                       {PLATGL_OP_STATE, PLATGL_STATE_TEXTURE_BLEND, PLATGL_TEXBLEND_MODULATE},
                                       {PLATGL_OP_TRIANGLES, 0, 2}};
    ASSERT_EQ(platGL_Execute(v, 4, indices, 6, draw, 6), 1);
    const std::vector<uint32_t> p = Picture();
    EXPECT_EQ(p[0], 0xFF0000FFu);          // left half: keyed out, the clear colour stays
    // White 0xFF times grey 0x80 leaves 0x80 in each channel; the mask leaves alpha out of the
    // comparison.
    EXPECT_EQ(p[W - 1] & 0xFFFFFF, 0x808080u); // right half: white times grey
    platGL_ReleaseTexture(name);
}

TEST_F(PlatGL, DepthTestGreaterAgainstAClearToZero)
{
    platGL_ClearColour(0, 0, W, H, 0);
    // With GREATER a larger z wins, so the clear must be to 0: 0.8 passes against 0 and is
    // written, then 0.2 fails against 0.8.
    ASSERT_EQ(platGL_ClearDepth(0, 0, W, H, 0.0f), 1);
    const tPlatGLInstruction states[] = {{PLATGL_OP_STATE, PLATGL_STATE_DEPTH, 1},
                                         {PLATGL_OP_STATE, PLATGL_STATE_DEPTH_WRITE, 1},
                                         {PLATGL_OP_STATE, PLATGL_STATE_DEPTH_FUNC, PLATGL_CMP_GREATER},
                                         {PLATGL_OP_TRIANGLES, 0, 2},
                                         {PLATGL_OP_TRIANGLES, 6, 2}};
    // The near quad (z 0.8) is drawn first; the far one (z 0.2) after it loses.
    const tPlatGLVertex v[8] = {V(0, 0, 0xFFFF0000, 0.8f), V(W, 0, 0xFFFF0000, 0.8f), V(W, H, 0xFFFF0000, 0.8f),
                                V(0, H, 0xFFFF0000, 0.8f), V(0, 0, 0xFF00FF00, 0.2f), V(W, 0, 0xFF00FF00, 0.2f),
                                V(W, H, 0xFF00FF00, 0.2f), V(0, H, 0xFF00FF00, 0.2f)};
    // The second draw starts at index 6, and its indices 4..7 count from the start of the vertex
    // array, not from the draw.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    ASSERT_EQ(platGL_Execute(v, 8, indices, 12, states, 5), 1);
    EXPECT_EQ(Picture()[5], 0xFFFF0000u);
}

TEST_F(PlatGL, RefusesIndicesOutsideTheBatch)
{
    const tPlatGLVertex v[3] = {V(0, 0, ~0u), V(1, 0, ~0u), V(0, 1, ~0u)};
    // Three vertices allow indices 0..2, so 3 is the first one out of range.
    const uint16_t bad[3] = {0, 1, 3};
    const tPlatGLInstruction draw[] = {{PLATGL_OP_TRIANGLES, 0, 1}};
    EXPECT_EQ(platGL_Execute(v, 3, bad, 3, draw, 1), 0);
    // Two triangles need six indices and the batch has three.
    const tPlatGLInstruction beyond[] = {{PLATGL_OP_TRIANGLES, 0, 2}};
    const uint16_t good[3] = {0, 1, 2};
    EXPECT_EQ(platGL_Execute(v, 3, good, 3, beyond, 1), 0);
    // The valid batch still draws, so a refusal leaves the surface usable.
    EXPECT_EQ(platGL_Execute(v, 3, good, 3, draw, 1), 1);
    uint32_t name = 0;
    EXPECT_EQ(platGL_CreateTexture(0, 4, PLATGL_TEXTURE_RGB565, good, &name), 0);
    EXPECT_EQ(platGL_CreateTexture(1, 1, 99, good, &name), 0);
    EXPECT_EQ(platGL_ReadPixels(0, 0, W + 1, H, nullptr), 0);
    EXPECT_EQ(platGL_Open(W, H), 0); // already open
}
