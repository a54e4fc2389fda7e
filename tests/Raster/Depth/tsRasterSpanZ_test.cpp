#include "tsRasterSpanZ.h"

#include "tsRasterPolyZ.h"

#include "depthScene.h"

#include "tsRender.h"
#include "tsSpanBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace
{
using depthScene::DepthScene;
using depthScene::Walk;
using rasterKit::Light;
using rasterKit::Polygon;
using rasterKit::Texel;
using rasterKit::Texture;

// Loads the texture state of one level as a textured filler would, for span drawers called directly:
// no rounding bias beyond the usual one, light row 0 of the scene's colormap, and the plane of a row
// whose u runs one texel per pixel from 0 at column 0, v is 0 and 1/z is 1.
void UseState(DepthScene& scene, Texture& texture, int level = 0)
{
    const tsTexture& t = texture.texture;
    tsRasterPolyZ_depthShift = 6;
    tsRasterPolyZ_mipLevel = level;
    tsRasterPolyZ_texels = t.mips[level]->pixels;
    tsRasterPolyZ_texWidth = t.mips[level]->format.bytesPerRow;
    tsRasterPolyZ_log2Width = t.log2Width - level;
    tsRasterPolyZ_uMask = (static_cast<uint32_t>(t.widthMask) >> level) << 16;
    tsRasterPolyZ_vMask = (static_cast<uint32_t>(t.heightMask) >> level) << tsRasterPolyZ_log2Width;
    tsRasterPolyZ_uBias = TSRASTER_BIAS_UP;
    tsRasterPolyZ_vBias = TSRASTER_BIAS_UP;
    tsRasterPolyZ_lightRow = scene.colormap.lightTable;
    tsRasterPolyZ_dInvZdx = 0.0f;
    tsRasterPolyZ_dUZdx = 1.0f;
    tsRasterPolyZ_dVZdx = 0.0f;
    tsRasterPolyZ_dInvZdx16 = 0.0f;
    tsRasterPolyZ_dUZdx16 = 16.0f;
    tsRasterPolyZ_dVZdx16 = 0.0f;
    tsRasterPolyZ_dInvZdxFixed = 0;
}

// Edges of a row from column x0 (16.16 x of the left edge) over count pixels, with u = x, v = 0 and 1/z = 1
// in both the affine and the perspective fields.
void Row(tsRasterEdge* left, tsRasterEdge* right, int32_t x0, int32_t count, int32_t row = 0)
{
    *left = tsRasterEdge{};
    *right = tsRasterEdge{};
    left->x = x0 << 16;
    right->x = (x0 + count) << 16;
    left->u = x0 << 16;
    right->u = (x0 + count) << 16;
    left->ooz = right->ooz = 1.0f;
    left->uoz = static_cast<float>(x0);
    left->row = right->row = row;
}

struct Member
{
    const char* name;
    tsRasterSpanFn span;
    bool perspective;
    tsRasterLight light;
};

// The W8 and any-width members of every family, for an 8-texel-wide texture.
const Member EIGHT_WIDE[] = {
    {"AffineFullW8", tsRasterSpanZ_AffineFullW8, false, tsRasterLight::Full},
    {"AffineFlatWAny", tsRasterSpanZ_AffineFlatWAny, false, tsRasterLight::Flat},
    {"AffineGouraudW8", tsRasterSpanZ_AffineGouraudW8, false, tsRasterLight::Gouraud},
    {"PerspFullWAny", tsRasterSpanZ_PerspFullWAny, true, tsRasterLight::Full},
    {"PerspFlatW8", tsRasterSpanZ_PerspFlatW8, true, tsRasterLight::Flat},
    {"PerspGouraudW8", tsRasterSpanZ_PerspGouraudW8, true, tsRasterLight::Gouraud},
};

// The colour a member draws for texel t at 16.16 light l (row 0 for Flat, as UseState sets it).
uint8_t Shade(tsRasterLight light, uint8_t t, int32_t l)
{
    switch (light)
    {
    case tsRasterLight::Flat:
        return Light(0, t);
    case tsRasterLight::Gouraud:
        return Light((l >> 16) & 63, t);
    default:
        return t;
    }
}

// ---------------------------------------------------------------------------------------------------
// Member choice and the run plan

TEST(tsRasterSpanZFamily, WidthKeyChoosesTheMember)
{
    const struct
    {
        int32_t width;
        int member;
    } cases[] = {{8, 1}, {16, 2}, {32, 3}, {64, 4}, {128, 5}, {256, 6}, {4, 0},
                 {0, 0}, {-8, 0}, {9, 0},  {48, 0}, {255, 0}, {512, 0}, {257, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.member, tsRasterSpanZ_WidthIndex(c.width)) << c.width;
    EXPECT_EQ(tsRasterSpanZ_AffineFullWAny, tsRasterSpanZ_affineFull[TSRASTERSPANZ_WANY]);
    EXPECT_EQ(tsRasterSpanZ_PerspGouraudW256, tsRasterSpanZ_perspGouraud[6]);
    EXPECT_EQ(tsRasterSpanZ_AffineFlatW64, tsRasterSpanZ_affineFlat[tsRasterSpanZ_WidthIndex(64)]);
}

TEST(tsRasterSpanZFamily, PlansRowsIntoRunsOfSixteen)
{
    const struct
    {
        int32_t x0, count;
        bool aligned;
        int32_t head, blocks, tail;
    } cases[] = {
        // A 35-pixel row from column 5: up to column 16, one block, and a last run of 8 (pixels 32..39).
        {5, 35, true, 11, 1, 8},
        // Starting on a multiple of 16, 16 pixels are one last run, not a block.
        {16, 16, true, 0, 0, 16},
        {3, 5, true, 5, 0, 0},
        {16, 5, true, 0, 0, 5},
        {16, 17, true, 0, 1, 1},
        {0, 32, true, 0, 1, 16},
        {32, 1, true, 0, 0, 1},
        {15, 1, true, 1, 0, 0},
        {12, 40, true, 4, 2, 4},
        // The affine families start their blocks at the row's first pixel.
        {5, 15, false, 0, 0, 15},
        {5, 16, false, 0, 1, 0},
        {5, 17, false, 0, 1, 1},
        {5, 32, false, 0, 2, 0},
        {5, 33, false, 0, 2, 1},
    };
    for (const auto& c : cases)
    {
        const tsRasterSpanZ_Plan plan = tsRasterSpanZ_PlanRow(c.x0, c.count, c.aligned);
        EXPECT_EQ(c.head, plan.head) << c.x0 << " " << c.count;
        EXPECT_EQ(c.blocks, plan.blocks) << c.x0 << " " << c.count;
        EXPECT_EQ(c.tail, plan.tail) << c.x0 << " " << c.count;
    }
}

// ---------------------------------------------------------------------------------------------------
// Members against each other and against the fillers' own spans

TEST(tsRasterSpanZFamily, EveryWidthMemberDrawsWhatTheAnyWidthMemberDraws)
{
    tsRender_SetMipDistances(std::array<float, 4>{10.0f, 20.0f, 40.0f, 80.0f}.data());
    struct Family
    {
        const char* name;
        std::function<void(tsPolygon*, tsMaterialCel*)> fill;
        const tsRasterSpanFn* members;
        Walk walk;
        bool light;
    };
    const Family families[] = {
        {"affine full", tsRasterPolyZ_FillAffineFull, tsRasterSpanZ_affineFull, Walk::Affine, false},
        {"affine flat", [](tsPolygon* p, tsMaterialCel* c) { tsRasterPolyZ_FillAffineFlat(p, c, 33.0f); },
         tsRasterSpanZ_affineFlat, Walk::Affine, false},
        {"affine gouraud", tsRasterPolyZ_FillAffineGouraud, tsRasterSpanZ_affineGouraud, Walk::Affine, true},
        {"persp full", tsRasterPolyZ_FillPerspFull, tsRasterSpanZ_perspFull, Walk::Persp, false},
        {"persp flat", [](tsPolygon* p, tsMaterialCel* c) { tsRasterPolyZ_FillPerspFlat(p, c, 33.0f); },
         tsRasterSpanZ_perspFlat, Walk::Persp, false},
        {"persp gouraud", tsRasterPolyZ_FillPerspGouraud, tsRasterSpanZ_perspGouraud, Walk::Persp, true},
    };
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    for (const Family& f : families)
        for (int log2 = 3; log2 <= 8; ++log2)
            for (float depth : {1.5f, 25.0f})
            {
                // At depth 25 a two-level texture draws from level 1: its member is one width down.
                DepthScene scene(70, 50);
                Texture texture(log2, 5, 2, false, noise);
                const float w = static_cast<float>(1 << log2);
                Polygon poly(scene, {{1.6f, 2.2f, depth, -3, 1, 5},
                                     {66.5f, 7.9f, depth * 1.5f, w * 1.7f, 4, 60},
                                     {60.2f, 47.5f, depth * 1.2f, w, 37, 30},
                                     {4.1f, 40.3f, depth, 2, 29.5f, 12}});
                f.fill(poly.get(), texture.get());
                const int member = (log2 - 2) - tsRasterPolyZ_mipLevel;
                ASSERT_EQ(f.members[member], tsRasterPolyZ_spanFn) << f.name << " width " << (1 << log2);
                const std::vector<uint8_t> colours = scene.Image();
                const std::vector<uint16_t> depths = scene.DepthImage();
                ASSERT_GT(scene.DepthWritten(), 1500);

                scene.Reset();
                depthScene::DrawRows(f.walk, f.light, f.members[TSRASTERSPANZ_WANY]);
                EXPECT_EQ("", scene.CompareImage(colours))
                    << f.name << " width " << (1 << log2) << " " << depth;
                EXPECT_TRUE(depths == scene.DepthImage())
                    << f.name << " width " << (1 << log2) << " " << depth;
            }
}

TEST(tsRasterSpanZFamily, AffineBlocksDrawWhatTheAnyShiftSpansDraw)
{
    // The block structure changes nothing for Full and Flat, nor for Gouraud while the light keeps to
    // one row across each pair of pixels.
    struct Case
    {
        const char* name;
        std::function<void(tsPolygon*, tsMaterialCel*)> fill;
        tsRasterSpanFn own;
        bool light;
    };
    const Case cases[] = {
        {"full", tsRasterPolyZ_FillAffineFull, tsRasterPolyZ_SpanAffineFull, false},
        {"flat", [](tsPolygon* p, tsMaterialCel* c) { tsRasterPolyZ_FillAffineFlat(p, c, 12.0f); },
         tsRasterPolyZ_SpanAffineFlat, false},
        {"gouraud", tsRasterPolyZ_FillAffineGouraud, tsRasterPolyZ_SpanAffineGouraud, true},
    };
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    for (const Case& c : cases)
    {
        DepthScene scene(70, 50);
        scene.ClearDepth(700); // some of the polygon lies behind what is stored
        Texture texture(6, 5, 1, false, noise);
        Polygon poly(scene, {{1.6f, 2.2f, 1.2f, -3, 1, 20.5f},
                             {66.5f, 7.9f, 2.5f, 100, 4, 20.5f},
                             {60.2f, 47.5f, 1.7f, 64, 37, 20.5f},
                             {4.1f, 40.3f, 1.0f, 2, 29.5f, 20.5f}});
        c.fill(poly.get(), texture.get());
        const std::vector<uint8_t> colours = scene.Image();
        const std::vector<uint16_t> depths = scene.DepthImage();
        ASSERT_GT(scene.DepthWritten(700), 500) << c.name;
        ASSERT_LT(scene.DepthWritten(700), 2500) << c.name;

        scene.Reset();
        scene.ClearDepth(700);
        depthScene::DrawRows(Walk::Affine, c.light, c.own);
        EXPECT_EQ("", scene.CompareImage(colours)) << c.name;
        EXPECT_TRUE(depths == scene.DepthImage()) << c.name;
    }
}

TEST(tsRasterSpanZFamily, PerspectiveBlocksDrawWhatTheAnyShiftSpansDraw)
{
    // At one depth u and v come out whole at every run end, so the blocks' rounding to nearest and the
    // any-shift spans' rounding down agree; the depths agree at any depth.
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    const tsRasterSpanFn own[] = {tsRasterPolyZ_SpanPerspFull, tsRasterPolyZ_SpanPerspFlat,
                                  tsRasterPolyZ_SpanPerspGouraud};
    const tsRasterSpanFn blocks[] = {tsRasterSpanZ_PerspFullW64, tsRasterSpanZ_PerspFlatW64,
                                     tsRasterSpanZ_PerspGouraudW64};
    for (int i = 0; i < 3; ++i)
    {
        DepthScene scene(70, 40);
        Texture texture(6, 6, 1, false, noise);
        Polygon poly(
            scene,
            {{0, 0, 2, 0, 0, 30}, {64, 0, 2, 64, 0, 30}, {64, 40, 2, 64, 40, 30}, {0, 40, 2, 0, 40, 30}});
        tsRasterPolyZ_FillPerspFull(poly.get(), texture.get()); // loads the polygon's state
        tsRasterPolyZ_lightRow = scene.colormap.lightTable;
        tsRasterPolyZ_intensities = poly.record.intensities;
        scene.Reset();
        depthScene::DrawRows(Walk::Persp, i == 2, blocks[i]);
        const std::vector<uint8_t> colours = scene.Image();
        const std::vector<uint16_t> depths = scene.DepthImage();
        scene.Reset();
        depthScene::DrawRows(Walk::Persp, i == 2, own[i]);
        EXPECT_EQ("", scene.CompareImage(colours)) << i;
        EXPECT_TRUE(depths == scene.DepthImage()) << i;
        EXPECT_EQ(64 * 40, scene.DepthWritten());
    }
}

// ---------------------------------------------------------------------------------------------------
// Depth passes and masks

TEST(tsRasterSpanZFamily, DepthOfEveryPixelFollowsTheStepWhateverTheRuns)
{
    // 40 pixels from column 5 at 1/z = 0.5 stepping by 123 per pixel: pixel i stores (32768 + 123 i) >> 6
    // in the head, the block and the tail alike; the affine rows step 1/z by their own slope.
    for (const Member& m : EIGHT_WIDE)
    {
        DepthScene scene(48, 1);
        Texture texture(3, 3, 1);
        UseState(scene, texture);
        tsRasterPolyZ_dInvZdxFixed = 123;
        tsRasterEdge left, right;
        Row(&left, &right, 5, 40);
        left.ooz = 0.5f;
        right.ooz = 0.5f + 40.0f * 123.0f / 65536.0f;
        m.span(&left, &right);
        for (int i = 0; i < 40; ++i)
        {
            const int32_t z =
                m.perspective
                    ? 32768 + 123 * i
                    : tsRasterPolyZ_FixedDepth(0.5f) +
                          i * tsRasterPolyZ_FixedDepth((right.ooz - left.ooz) * tsSpanBuffer_recipFloat[40]);
            ASSERT_EQ(z >> 6, scene.Z(5 + i, 0)) << m.name << " pixel " << i;
        }
        EXPECT_EQ(0, scene.Z(4, 0));
        EXPECT_EQ(0, scene.Z(45, 0));
        EXPECT_TRUE(scene.GuardIntact());
        EXPECT_TRUE(scene.DepthGuardIntact());
    }
}

TEST(tsRasterSpanZFamily, DrawsExactlyThePixelsThatPass)
{
    // Rows over columns 0..47 and 5..44 of a 50-pixel canvas: the first is three blocks (two in the
    // perspective plan, with a 16-pixel tail), the second a head of 11, a block and a tail of 13. The
    // stored depths: a tie on every third pixel, nearer on every fifth, and columns 16..31 nearer
    // still. Every other pixel of the row passes; the pixels beside the row keep what they held.
    struct Case
    {
        int32_t x0, count;
    };
    for (const Case c : {Case{0, 48}, Case{5, 40}})
        for (const Member& m : EIGHT_WIDE)
        {
            DepthScene scene(50, 1, 3);
            Texture texture(3, 3, 1);
            UseState(scene, texture);
            tsRasterEdge left, right;
            Row(&left, &right, c.x0, c.count);
            left.light = 20 << 16;
            right.light = 20 << 16;
            auto stored = [](int x) -> uint16_t
            { return x >= 16 && x < 32 ? 0xFFFF : x % 5 == 0 ? 2000 : x % 3 == 0 ? 1024 : 1023; };
            for (int x = 0; x < 50; ++x)
                scene.Z(x, 0) = stored(x);
            m.span(&left, &right);
            for (int x = 0; x < 50; ++x)
            {
                const bool inRow = x >= c.x0 && x < c.x0 + c.count;
                const bool passes = inRow && !(x >= 16 && x < 32) && x % 5 != 0 && x % 3 != 0;
                EXPECT_EQ(passes ? Shade(m.light, Texel(0, x, 0), 20 << 16) : 3, scene.At(x, 0))
                    << m.name << " row from " << c.x0 << ", column " << x;
                EXPECT_EQ(passes ? 1024 : stored(x), scene.Z(x, 0)) << m.name << " row from " << c.x0 << ", column " << x;
            }
            EXPECT_TRUE(scene.GuardIntact());
            EXPECT_TRUE(scene.DepthGuardIntact());
        }
}

TEST(tsRasterSpanZFamily, AHiddenBlockChangesNothingAfterIt)
{
    // The same row drawn with and without its middle block hidden: the blocks after it show the same
    // texels, lights and depths.
    for (const Member& m : EIGHT_WIDE)
    {
        DepthScene scene(60, 1, 3);
        Texture texture(3, 3, 1);
        UseState(scene, texture);
        tsRasterEdge left, right;
        Row(&left, &right, 0, 56);
        left.light = 3 << 16;
        right.light = 40 << 16; // about 0.66 of a row per pixel
        right.ooz = 1.5f;
        m.span(&left, &right);
        const std::vector<uint8_t> colours = scene.Image();
        const std::vector<uint16_t> depths = scene.DepthImage();

        scene.Reset(3);
        for (int x = 16; x < 32; ++x)
            scene.Z(x, 0) = 0xFFFF;
        m.span(&left, &right);
        for (int x = 0; x < 56; ++x)
        {
            const bool hidden = x >= 16 && x < 32;
            EXPECT_EQ(hidden ? 3 : colours[x], scene.At(x, 0)) << m.name << " " << x;
            EXPECT_EQ(hidden ? 0xFFFF : depths[x], scene.Z(x, 0)) << m.name << " " << x;
        }
    }
}

TEST(tsRasterSpanZFamily, EmptyRowsTouchNothing)
{
    for (const Member& m : EIGHT_WIDE)
    {
        DepthScene scene(20, 1, 3);
        Texture texture(3, 3, 1);
        UseState(scene, texture);
        tsRasterEdge left, right;
        Row(&left, &right, 0, 10);
        left.x = 0x58000; // 5.5 and 5.75: both round up to column 6
        right.x = 0x5C000;
        m.span(&left, &right);
        std::swap(left.x, right.x);
        left.x = 0x90000; // right of the right edge
        m.span(&left, &right);
        EXPECT_EQ(0, scene.DepthWritten()) << m.name;
        const std::vector<uint8_t> image = scene.Image();
        EXPECT_EQ(20, std::count(image.begin(), image.end(), 3)) << m.name;
    }
}

TEST(tsRasterSpanZFamily, NearPlaneDepthIsHeldAtTheNearestValue)
{
    for (const Member& m : EIGHT_WIDE)
    {
        DepthScene scene(20, 1, 3);
        scene.ClearDepth(0xFFFE);
        Texture texture(3, 3, 1);
        UseState(scene, texture);
        tsRasterEdge left, right;
        Row(&left, &right, 2, 17);
        left.ooz = right.ooz = 64.0f;
        left.uoz = 64.0f * 2.0f;
        tsRasterPolyZ_dUZdx = 64.0f;
        tsRasterPolyZ_dUZdx16 = 1024.0f;
        m.span(&left, &right);
        for (int x = 2; x < 19; ++x)
        {
            EXPECT_EQ(0xFFFF, scene.Z(x, 0)) << m.name << " " << x;
            EXPECT_EQ(Shade(m.light, Texel(0, x, 0), 0), scene.At(x, 0)) << m.name << " " << x;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Light and texels

TEST(tsRasterSpanZFamily, RowsRunningPastTheEndsOfTheDepthRangeClampEachPixel)
{
    // Perspective rows of 40 pixels (two blocks and a tail) whose depth leaves the range inside the
    // first block: towards the near end (0xFFF0 + 4 per pixel, held at 0xFFFF from the fourth pixel)
    // and below zero (100 - 10 per pixel, held at 0, which never passes a cleared buffer).
    struct Case
    {
        int32_t start, step; // depth values, before the shift of 6
    } cases[] = {{0xFFF0, 4}, {100, -10}};
    for (const Member& m : EIGHT_WIDE)
    {
        if (!m.perspective) continue;
        for (const Case& c : cases)
        {
            DepthScene scene(44, 1, 3);
            Texture texture(3, 3, 1);
            UseState(scene, texture);
            tsRasterPolyZ_dInvZdxFixed = c.step << 6;
            tsRasterEdge left, right;
            Row(&left, &right, 0, 40);
            left.ooz = static_cast<float>(c.start) / 1024.0f; // exact: its 16.16 value is start << 6
            tsRasterPolyZ_dUZdx = left.ooz; // u still runs one texel per pixel from 0
            tsRasterPolyZ_dUZdx16 = 16.0f * left.ooz;
            m.span(&left, &right);
            for (int i = 0; i < 40; ++i)
            {
                const int32_t d = std::clamp(c.start + c.step * i, 0, 0xFFFF);
                ASSERT_EQ(d, scene.Z(i, 0)) << m.name << " from " << c.start << " pixel " << i;
                EXPECT_EQ(d > 0 ? Shade(m.light, Texel(0, i, 0), 0) : 3, scene.At(i, 0)) << m.name << " " << i;
            }
            EXPECT_TRUE(scene.DepthGuardIntact());
        }
    }
}

TEST(tsRasterSpanZFamily, ARowsFirstDepthRoundsDownAndHoldsPastTheIntegerRange)
{
    // The 16.16 1/z of a row's first pixel, by the narrow and the sixteen-lane members: rounded down
    // (a far row just behind 0 starts at -7 and first passes 71 pixels on, where rounding toward zero
    // would pass one pixel sooner), and held at the largest integer past the integer range, so that
    // the row stays the nearest.
    struct Case
    {
        float invZ;
        int32_t step;   // of the 16.16 1/z, per pixel
        int32_t first;  // the 16.16 1/z of the first pixel
    } cases[] = {{-0.0001f, 1, -7}, {40000.0f, 0, INT32_MAX}};
    for (const Member& m : EIGHT_WIDE)
    {
        if (!m.perspective) continue;
        for (int wide = 0; wide < 2; ++wide)
        {
            if (tsRasterSpanZ_UseWide(wide) != wide) continue;
            for (const Case& c : cases)
            {
                DepthScene scene(84, 1, 3);
                Texture texture(3, 3, 1);
                UseState(scene, texture);
                tsRasterPolyZ_dInvZdxFixed = c.step;
                tsRasterEdge left, right;
                Row(&left, &right, 0, 80);
                left.ooz = right.ooz = c.invZ;
                m.span(&left, &right);
                for (int i = 0; i < 80; ++i)
                {
                    const int64_t z = int64_t{c.first} + int64_t{c.step} * i;
                    const int64_t d = std::clamp<int64_t>(z >> 6, 0, 0xFFFF);
                    ASSERT_EQ(d, scene.Z(i, 0)) << m.name << (wide ? " wide" : "") << " from " << c.invZ << " pixel " << i;
                    EXPECT_EQ(d > 0, scene.At(i, 0) != 3) << m.name << (wide ? " wide" : "") << " " << i;
                }
            }
        }
    }
    tsRasterSpanZ_UseWide(1);
}

TEST(tsRasterSpanZFamily, GouraudBlocksLightPairsAndTailsLightEachPixel)
{
    // 18 pixels: one block and a two-pixel tail. The light climbs 40000 / 65536 of a row per pixel, so
    // rows change within pairs.
    const struct
    {
        const char* name;
        tsRasterSpanFn span;
    } members[] = {{"affine", tsRasterSpanZ_AffineGouraudW8}, {"persp", tsRasterSpanZ_PerspGouraudWAny}};
    for (const auto& [name, span] : members)
    {
        DepthScene scene(20, 1);
        Texture texture(3, 3, 1);
        UseState(scene, texture);
        tsRasterEdge left, right;
        Row(&left, &right, 0, 18);
        const int32_t step = 40000;
        left.light = (5 << 16) + 1234;
        // The step the span works out is (right - left) x (65536 / 18 truncated) >> 16.
        const int64_t recip = tsSpanBuffer_recipFixed[18];
        right.light = left.light + static_cast<int32_t>(((int64_t{step} << 16) + recip - 1) / recip);
        ASSERT_EQ(step, tsRaster_LightStep(left.light, right.light, 18));
        span(&left, &right);
        int pairsDiffer = 0;
        for (int i = 0; i < 18; ++i)
        {
            const int32_t own = left.light + i * step;
            const int32_t lit = i < 16 ? left.light + (i & ~1) * step : own;
            pairsDiffer += (own >> 16) != (lit >> 16);
            EXPECT_EQ(Light((lit >> 16) & 63, Texel(0, i, 0)), scene.At(i, 0)) << name << " " << i;
        }
        EXPECT_GT(pairsDiffer, 3) << name;
    }
}

TEST(tsRasterSpanZFamily, GouraudDropsTinyFallsAndWrapsItsRows)
{
    const struct
    {
        int32_t left, right;
        int firstRow, lastRow;
    } cases[] = {
        {10 << 16, (10 << 16) - 20944, 10, 10}, // a step of -1309 is taken as 0
        {10 << 16, (10 << 16) - 20960, 10, 9},  // -1310 is used
        {64 << 16, 64 << 16, 0, 0},             // 64 wraps to row 0
        {-1, -1, 63, 63},                       // just below 0 reads row 63
    };
    for (const Member& m : EIGHT_WIDE)
    {
        if (m.light != tsRasterLight::Gouraud) continue;
        for (const auto& c : cases)
        {
            DepthScene scene(20, 1);
            Texture texture(3, 3, 1);
            UseState(scene, texture);
            tsRasterEdge left, right;
            Row(&left, &right, 0, 16);
            left.light = c.left;
            right.light = c.right;
            m.span(&left, &right);
            EXPECT_EQ(Light(c.firstRow, Texel(0, 0, 0)), scene.At(0, 0)) << m.name << " " << c.right;
            EXPECT_EQ(Light(c.lastRow, Texel(0, 15, 0)), scene.At(15, 0)) << m.name << " " << c.right;
        }
    }
}

TEST(tsRasterSpanZFamily, AOnePixelRowTakesTheTexelAtItsStart)
{
    // u = 2.5 and v = 1 at column 32, a multiple of 16: the bias decides between columns 3 and 2.
    const tsRasterSpanFn spans[] = {tsRasterSpanZ_PerspFullW8, tsRasterSpanZ_PerspFullWAny,
                                    tsRasterPolyZ_SpanPerspFull, tsRasterSpanZ_AffineFullW8,
                                    tsRasterPolyZ_SpanAffineFull};
    for (tsRasterSpanFn span : spans)
        for (const auto& [bias, column] : {std::pair{0x8000, 3}, std::pair{0x7FFF, 2}})
        {
            DepthScene scene(40, 1);
            Texture texture(3, 3, 1);
            UseState(scene, texture);
            tsRasterPolyZ_uBias = bias;
            tsRasterPolyZ_dUZdx = 0.3f;
            tsRasterPolyZ_dUZdx16 = 4.8f;
            tsRasterEdge left, right;
            Row(&left, &right, 32, 1);
            left.ooz = right.ooz = 0.5f;
            left.uoz = 1.25f;
            left.voz = 0.5f;
            left.u = right.u = 0x28000;
            left.v = right.v = 0x10000;
            span(&left, &right);
            EXPECT_EQ(Texel(0, column, 1), scene.At(32, 0)) << bias;
            EXPECT_EQ(512, scene.Z(32, 0));
        }
}

TEST(tsRasterSpanZFamily, ALastPixelOnItsOwnCarriesOnFromTheRunBefore)
{
    // u = 0.3 x: the run over columns 0 to 15 steps by the rounded-down 0.3 in 16.16 (19660), and
    // column 16, a last run of one pixel, carries on sixteen such steps from the run's start at the
    // half: column 5 of the texture, where its start would be column 0.
    DepthScene scene(40, 1);
    Texture texture(3, 3, 1);
    UseState(scene, texture);
    tsRasterPolyZ_dUZdx = 0.3f;
    tsRasterPolyZ_dUZdx16 = 4.8f;
    tsRasterEdge left, right;
    Row(&left, &right, 0, 17);
    tsRasterPolyZ_SpanPerspFull(&left, &right);
    EXPECT_EQ(Texel(0, (0x8000 + 16 * 19660) >> 16, 0), scene.At(16, 0));
    EXPECT_EQ(Texel(0, 0, 0), scene.At(0, 0));
}

TEST(tsRasterSpanZFamily, TheTailReachesItsLastPixelBackFromTheRunningValuesThenOnByItsSteps)
{
    // The tail's last pixel is divided from (running - 16 g) + (tail - 1) g: back one run from the
    // running values to the tail's own start, then on by its steps. The fillers' own spans and the flat
    // rasteriser form (tail - 1) g - 16 g first and add the running values. In exact arithmetic the two
    // agree; in single precision they differ by a rounding, which shows only where the last pixel's u
    // lies right on a texel boundary (u = n + 0.5 with the rounding-up bias). Both rows below end there:
    // this order gives the texel above, the other the texel below. The order is kept because the
    // depth-tested pictures are kept byte for byte: a sum rearranged here moves a texel at the end of a
    // row wherever a wall's texture lines up with the pixel grid.
    const struct
    {
        int32_t x0, count;
        float invZ, uOverZ, dUZdx;
        int lastTexel; // exactly: (u/z + (count - 1) dU/z dx) / (1/z) - 0.5
    } cases[] = {
        // Two pixels on a multiple of 16: the whole row is one tail; u runs 5 -> 28.5.
        {0, 2, 0.2f, 1.0f, 4.7f, 29},
        // A lead of 11 (columns 5..15), a run (16..31) and a tail of 3 (32..34); u runs 0.83 -> 39.5.
        {5, 30, 1.2f, 1.0f, 1.6f, 40},
    };
    for (const Member& m : EIGHT_WIDE)
    {
        if (!m.perspective) continue;
        for (const auto& c : cases)
        {
            DepthScene scene(40, 1);
            Texture texture(3, 3, 1);
            UseState(scene, texture);
            tsRasterPolyZ_dUZdx = c.dUZdx;
            tsRasterPolyZ_dUZdx16 = 16.0f * c.dUZdx;
            tsRasterEdge left, right;
            Row(&left, &right, c.x0, c.count);
            left.ooz = right.ooz = c.invZ;
            left.uoz = c.uOverZ;
            m.span(&left, &right);
            const int last = c.x0 + c.count - 1;
            EXPECT_EQ(Shade(m.light, Texel(0, c.lastTexel, 0), 0), scene.At(last, 0))
                << m.name << " row of " << c.count << " from " << c.x0;
            EXPECT_NE(Texel(0, c.lastTexel, 0), Texel(0, c.lastTexel - 1, 0));
        }
    }
}

TEST(tsRasterSpanZFamily, CoordinatesWrapAndScaleToTheMipLevel)
{
    // u runs from -20 texels of level 0 at two per pixel; on level 1 that is one texel per pixel from
    // -10, wrapping round the 8-texel-wide level.
    for (const Member& m : EIGHT_WIDE)
    {
        DepthScene scene(40, 1);
        Texture texture(4, 3, 2);
        UseState(scene, texture, 1);
        tsRasterEdge left, right;
        Row(&left, &right, 0, 35);
        left.u = -20 << 16;
        right.u = 50 << 16;
        left.v = right.v = -6 << 16; // row -3 of level 1 is its row 1
        left.uoz = -20.0f;
        left.voz = -6.0f;
        tsRasterPolyZ_dUZdx = 2.0f;
        tsRasterPolyZ_dUZdx16 = 32.0f;
        m.span(&left, &right);
        for (int x = 0; x < 35; ++x)
            EXPECT_EQ(Shade(m.light, texture.At(1, x - 10, -3), 0), scene.At(x, 0)) << m.name << " " << x;
    }
}
TEST(tsRasterSpanZFamily, TheSixteenLaneRowPrestepIsTheChoppedOne)
{
    // The sixteen-lane members make the prestep of a row by the vector unit's rounding toward zero,
    // the others by chopMulAdd3's emulation: the same floats (any NaN for a NaN), lane by lane, for
    // sums that are inexact, products and sums that overflow or fall to subnormals, and infinities.
    if (!tsRasterSpanZ_UseWide(1)) GTEST_SKIP() << "the processor has no 512-bit vector unit";
    auto bits = [](float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return std::isnan(f) ? 0x7FC00000u : b;
    };
    auto check = [&](float p, const std::array<float, 3>& a, const std::array<float, 3>& g)
    {
        const stdFloat_Three want = chopMulAdd3(p, a[0], g[0], a[1], g[1], a[2], g[2]);
        const stdFloat_Three got = tsRasterSpanZ_WidePrestep(p, a[0], g[0], a[1], g[1], a[2], g[2]);
        ASSERT_EQ(bits(want.x), bits(got.x)) << std::hexfloat << p << " " << a[0] << " " << g[0];
        ASSERT_EQ(bits(want.y), bits(got.y)) << std::hexfloat << p << " " << a[1] << " " << g[1];
        ASSERT_EQ(bits(want.z), bits(got.z)) << std::hexfloat << p << " " << a[2] << " " << g[2];
    };
    auto fromBits = [](uint32_t b)
    {
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    };
    const std::vector<float> edges = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, -1.0f / 3.0f, 16777217.0f, 1e-38f,
                                      fromBits(1), fromBits(0x807FFFFF), FLT_MAX, -FLT_MAX, 3e38f,
                                      1.0f - FLT_EPSILON / 2, HUGE_VALF, -HUGE_VALF, NAN};
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = 0; j < edges.size(); ++j)
            for (float p : {0.0f, 0.5f, 0.99998474f, 1e-20f, FLT_MAX})
                check(p, {edges[i], edges[j], edges[(i + j) % edges.size()]},
                      {edges[j], edges[(i + 3) % edges.size()], edges[i]});
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i)
    {
        // Row presteps: a fraction of a pixel, edge values and gradients of many scales.
        auto any = [&] { return std::ldexp(unit(random), exponent(random)); };
        const float p = static_cast<float>(random() & 0xFFFF) / 65536.0f;
        check(p, {any(), any(), any()}, {any(), any(), any()});
    }
}

// Depth values about those of the polygons of the sixteen-lane tests: most hidden by them, some
// hiding them, some tying, a few nearer than all of them.
uint16_t StoredDepth(int x, int y)
{
    const int k = (x * 7 + y * 13) % 11;
    return k == 0 ? 0xFFFF : k == 1 ? 0xFFFE : k == 2 ? 683 : k == 3 ? 40 : 0;
}

// A colour that varies from pixel to pixel, under the translucent polygons, so that every blend reads
// what lies underneath.
uint8_t Underneath(int x, int y)
{
    return static_cast<uint8_t>(x * 3 + y * 5);
}

// What a test's scene holds before each drawing: colour 3 and a cleared depth buffer, or in their
// place the colours of Underneath, the depths of StoredDepth, or both.
enum class Underlay
{
    Cleared,
    Colours,
    Depths,
    DepthsAndColours
};

void Prepare(DepthScene& scene, Underlay underlay)
{
    scene.Reset(3);
    if (underlay == Underlay::Cleared) return;
    for (int y = 0; y < scene.Height(); ++y)
        for (int x = 0; x < scene.Width(); ++x)
        {
            if (underlay != Underlay::Colours) scene.Z(x, y) = StoredDepth(x, y);
            if (underlay != Underlay::Depths) scene.At(x, y) = Underneath(x, y);
        }
}

// The colours and depths draw leaves in the prepared scene with the sixteen-lane members off (0: the
// narrow members and the fillers' own spans, a row at a time) and on (1); neither drawing may reach
// the guard bands.
struct NarrowAndWide
{
    std::vector<uint8_t> colours[2];
    std::vector<uint16_t> depths[2];
};

NarrowAndWide DrawNarrowAndWide(DepthScene& scene, Underlay underlay, const std::function<void()>& draw)
{
    NarrowAndWide drawn;
    for (int wide = 0; wide < 2; ++wide)
    {
        EXPECT_EQ(wide, tsRasterSpanZ_UseWide(wide));
        Prepare(scene, underlay);
        draw();
        drawn.colours[wide] = scene.Image();
        drawn.depths[wide] = scene.DepthImage();
        EXPECT_TRUE(scene.GuardIntact());
        EXPECT_TRUE(scene.DepthGuardIntact());
    }
    tsRasterSpanZ_UseWide(1);
    return drawn;
}

TEST(tsRasterSpanZFamily, PolygonsOfEveryRowCountDrawTheSameTakenInBatches)
{
    // The sixteen-lane members and the translucent Gouraud span take a polygon's rows a batch at a
    // time: polygons of 1 to 35 rows (fewer than a batch, whole batches, batches and a few rows over)
    // with rows cut short at the top and bottom, rows of one pixel to rows of several runs, draw the
    // colours and depths of the narrow members and the filler's own span, which take them row by row.
    // The Gouraud lights are level, sloping and wrapping past the table's ends, so each row's light
    // start and step are checked; the translucent ones blend over colours that vary.
    if (!tsRasterSpanZ_UseWide(1)) GTEST_SKIP() << "the processor has no 512-bit vector unit";
    tsRender_SetMipDistances(std::array<float, 4>{10.0f, 20.0f, 40.0f, 80.0f}.data());
    struct Variant
    {
        const char* name;
        void (*fill)(tsPolygon*, tsMaterialCel*);
        Underlay underlay;
        bool light;
    };
    const Variant variants[] = {
        {"full", tsRasterPolyZ_FillPerspFull, Underlay::Cleared, false},
        {"Gouraud", tsRasterPolyZ_FillPerspGouraud, Underlay::Cleared, true},
        {"translucent Gouraud", tsRasterPolyZ_FillPerspGouraudTranslucent, Underlay::Colours, true},
    };
    struct Lights
    {
        const char* name;
        float l[4];
    };
    const Lights lights[] = {{"sloping", {2.0f, 60.0f, 30.0f, 12.0f}},
                             {"level", {40.0f, 40.0f, 40.0f, 40.0f}},
                             {"wrapping", {-20.0f, 90.0f, 70.0f, -3.0f}}};
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    for (const Variant& variant : variants)
        for (const Lights& l : lights)
            for (int rows = 1; rows <= 35; ++rows)
            {
                if (!variant.light && &l != &lights[0]) continue;
                DepthScene scene(70, 50, 3);
                Texture texture(6, 5, 2, false, noise);
                // A quadrilateral whose top and bottom vertices stand alone, so its first and last rows
                // are narrow, over exactly `rows` rows (from row 3).
                const float top = 2.4f, bottom = top + static_cast<float>(rows);
                const float middle = top + 0.5f * static_cast<float>(rows);
                Polygon poly(scene, {{30.3f, top, 1.5f, 20, 1, l.l[0]},
                                     {66.2f, middle, 2.5f, 70, 20, l.l[1]},
                                     {35.7f, bottom, 1.8f, 30, 45, l.l[2]},
                                     {2.9f, middle - 0.3f, 1.6f, -5, 22, l.l[3]}});
                const NarrowAndWide drawn =
                    DrawNarrowAndWide(scene, variant.underlay, [&] { variant.fill(poly.get(), texture.get()); });
                const std::string what = std::string(variant.name) + ", " + l.name + " light, " +
                                         std::to_string(rows) + " rows";
                // Every row of the polygon drew, and none below it.
                auto written = [&](int y)
                {
                    int n = 0;
                    for (int x = 0; x < 70; ++x)
                        n += drawn.depths[1][y * 70 + x] != 0;
                    return n;
                };
                for (int y = 3; y < 3 + rows; ++y)
                    EXPECT_GT(written(y), 0) << what << ", row " << y;
                EXPECT_EQ(written(3 + rows), 0) << what;
                EXPECT_TRUE(drawn.colours[0] == drawn.colours[1]) << what;
                EXPECT_TRUE(drawn.depths[0] == drawn.depths[1]) << what;
            }
}

TEST(tsRasterSpanZFamily, TheSixteenLaneMembersDrawWhatTheNarrowOnesDraw)
{
    // Polygons of every perspective family and width drawn through the member the filler picks and
    // through the any-width member, over a depth buffer that hides some pixels and ties others, once
    // by the narrow members and once by the sixteen-lane ones: the same colours and depths. The
    // polygons are large (heads, blocks and tails, lights crossing rows inside blocks), thin (rows
    // shorter than a block), near enough for their depths to reach the nearest value, and far out in
    // the texture's coordinates, where a run's start and steps in 16.16 are large floats whose every
    // rounding moves texels.
    if (!tsRasterSpanZ_UseWide(1)) GTEST_SKIP() << "the processor has no 512-bit vector unit";
    tsRender_SetMipDistances(std::array<float, 4>{10.0f, 20.0f, 40.0f, 80.0f}.data());
    struct Family
    {
        const char* name;
        std::function<void(tsPolygon*, tsMaterialCel*)> fill;
        const tsRasterSpanFn* members;
        bool light;
    };
    const Family families[] = {
        {"full", tsRasterPolyZ_FillPerspFull, tsRasterSpanZ_perspFull, false},
        {"flat", [](tsPolygon* p, tsMaterialCel* c) { tsRasterPolyZ_FillPerspFlat(p, c, 33.0f); },
         tsRasterSpanZ_perspFlat, false},
        {"gouraud", tsRasterPolyZ_FillPerspGouraud, tsRasterSpanZ_perspGouraud, true},
    };
    struct Shape
    {
        const char* name;
        float depth;
        float x0, x1; // columns of the left and right vertices
        float u, v;   // added to every vertex's texture coordinates
    };
    const Shape shapes[] = {{"large", 1.5f, 1.6f, 66.5f, 0.0f, 0.0f},
                            {"far", 25.0f, 1.6f, 66.5f, 0.0f, 0.0f},
                            {"thin", 2.0f, 20.3f, 31.1f, 0.0f, 0.0f},
                            {"near", 0.012f, 3.2f, 60.9f, 0.0f, 0.0f},
                            {"far out in the texture", 1.5f, 1.6f, 66.5f, 7013.3f, -5021.7f}};
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    for (const Family& f : families)
        for (int log2 = 3; log2 <= 8; ++log2)
            for (const Shape& s : shapes)
                for (bool any : {false, true})
                {
                    DepthScene scene(70, 50, 3);
                    Texture texture(log2, 5, 2, false, noise);
                    const float w = static_cast<float>(1 << log2);
                    Polygon poly(scene, {{s.x0, 2.2f, s.depth, s.u - 3, s.v + 1, 2},
                                         {s.x1, 7.9f, s.depth * 1.5f, s.u + w * 1.7f, s.v + 4, 60},
                                         {s.x1 - 4.0f, 47.5f, s.depth * 1.2f, s.u + w, s.v + 37, 30},
                                         {s.x0 + 2.5f, 40.3f, s.depth, s.u + 2, s.v + 29.5f, 12}});
                    const NarrowAndWide drawn = DrawNarrowAndWide(scene, Underlay::Depths, [&]
                    {
                        f.fill(poly.get(), texture.get());
                        if (any)
                        {
                            Prepare(scene, Underlay::Depths);
                            depthScene::DrawRows(Walk::Persp, f.light, f.members[TSRASTERSPANZ_WANY]);
                        }
                    });
                    const std::string what = std::string(f.name) + " width " + std::to_string(1 << log2) +
                                             " " + s.name + (any ? " any-width member" : "");
                    const std::vector<uint8_t>& narrow = drawn.colours[0];
                    EXPECT_GT(std::count(narrow.begin(), narrow.end(), 3), 0) << what;
                    EXPECT_LT(std::count(narrow.begin(), narrow.end(), 3), 70 * 50 - 200) << what;
                    EXPECT_TRUE(drawn.colours[0] == drawn.colours[1]) << what;
                    EXPECT_TRUE(drawn.depths[0] == drawn.depths[1]) << what;
                }
}

TEST(tsRasterSpanZFamily, TheSixteenLaneTranslucentGouraudSpanDrawsWhatTheFillersOwnSpanDraws)
{
    // Translucent Gouraud polygons drawn by the filler's own span (lanes off) and by its sixteen-lane
    // form (lanes on), over a depth buffer that hides some pixels and ties others and a background
    // that varies, so every blend reads what lies underneath: the same colours and depths. The lights
    // are level, falling by less than the flattened step, sloping gently (rows crossed inside runs),
    // steeply (a row every pixel or two) and past the table's ends (rows wrapping); the polygons large
    // (lead, full and last runs), thin (rows of a few pixels, last pixels on their own) and near
    // enough for their depths to reach the nearest value, on textures of every width.
    if (!tsRasterSpanZ_UseWide(1)) GTEST_SKIP() << "the processor has no 512-bit vector unit";
    tsRender_SetMipDistances(std::array<float, 4>{10.0f, 20.0f, 40.0f, 80.0f}.data());
    struct Lights
    {
        const char* name;
        float l[4];
    };
    const Lights lights[] = {{"level", {40.0f, 40.0f, 40.0f, 40.0f}},
                             {"tiny fall", {40.2f, 40.0f, 40.1f, 40.25f}},
                             {"gentle", {10.0f, 30.0f, 50.0f, 20.0f}},
                             {"steep", {0.0f, 63.0f, 5.0f, 60.0f}},
                             {"wrapping", {-20.0f, 90.0f, 70.0f, -3.0f}}};
    struct Shape
    {
        const char* name;
        float depth;
        float x0, x1; // columns of the left and right vertices
    };
    const Shape shapes[] = {{"large", 1.5f, 1.6f, 66.5f},
                            {"far", 25.0f, 0.4f, 69.0f},
                            {"thin", 2.0f, 20.3f, 31.1f},
                            {"sliver", 3.0f, 30.2f, 34.9f},
                            {"near", 0.012f, 3.2f, 60.9f}};
    auto noise = [](int level, int u, int v) { return rasterKit::Noise(level, u, v); };
    for (const Lights& l : lights)
        for (int log2 = 3; log2 <= 8; ++log2)
            for (const Shape& s : shapes)
            {
                DepthScene scene(70, 50, 3);
                Texture texture(log2, 5, 2, false, noise);
                const float w = static_cast<float>(1 << log2);
                Polygon poly(scene, {{s.x0, 2.2f, s.depth, -3, 1, l.l[0]},
                                     {s.x1, 7.9f, s.depth * 1.5f, w * 1.7f, 4, l.l[1]},
                                     {s.x1 - 4.0f, 47.5f, s.depth * 1.2f, w, 37, l.l[2]},
                                     {s.x0 + 2.5f, 40.3f, s.depth, 2, 29.5f, l.l[3]}});
                const NarrowAndWide drawn = DrawNarrowAndWide(scene, Underlay::DepthsAndColours, [&]
                    { tsRasterPolyZ_FillPerspGouraudTranslucent(poly.get(), texture.get()); });
                const std::string what =
                    std::string(l.name) + " light, width " + std::to_string(1 << log2) + " " + s.name;
                int changed = 0;
                for (int y = 0; y < 50; ++y)
                    for (int x = 0; x < 70; ++x)
                        changed += drawn.colours[0][y * 70 + x] != Underneath(x, y);
                EXPECT_GT(changed, 0) << what;
                EXPECT_TRUE(drawn.colours[0] == drawn.colours[1]) << what;
                EXPECT_TRUE(drawn.depths[0] == drawn.depths[1]) << what;
            }
}

TEST(tsRasterSpanZFamily, TheSixteenLaneTranslucentGouraudSpanKeepsTheOwnSpansRoundingsAtARowsEnds)
{
    // Rows whose last or only pixel lies on a texel boundary, drawn by the translucent Gouraud filler's
    // own span and by its sixteen-lane form: the same colours and depths. The own span reaches a tail's
    // last pixel by (tail - 1) g - 16 g plus the running values, starts a row of one pixel at its u
    // rounded down, and carries a last pixel on its own on from the run before it; each of the other
    // choices (the families' tail order, a rounding to nearest, a fresh start) moves a texel here.
    // Where the texel is known, both draw it: the two share the run starts, which a comparison
    // alone would not pin.
    tsRasterSpanFn wide = tsRasterSpanZ_PerspGouraudTranslucent();
    if (!wide) GTEST_SKIP() << "the processor has no 512-bit vector unit";
    const struct
    {
        const char* name;
        int32_t x0, count;
        float invZ, uOverZ, vOverZ, dUZdx;
        int32_t bias;
        int32_t pixel, column, texelRow; // a pixel whose texel is known (-1: none)
    } cases[] = {
        {"tail of two", 0, 2, 0.2f, 1.0f, 0.0f, 4.7f, TSRASTER_BIAS_UP, -1, 0, 0},
        {"lead, run and tail", 5, 30, 1.2f, 1.0f, 0.0f, 1.6f, TSRASTER_BIAS_UP, -1, 0, 0},
        // u = 2.5 + 0.75 / 65536: rounded down, then biased down, column 2; to nearest, column 3.
        // v = 1 exactly: texel row 1.
        {"one pixel, bias up", 32, 1, 0.5f, 1.25f + 0x1.8p-18f, 0.5f, 0.3f, 0x8000, 32, 3, 1},
        {"one pixel, bias down", 32, 1, 0.5f, 1.25f + 0x1.8p-18f, 0.5f, 0.3f, 0x7FFF, 32, 2, 1},
        // The run's step 18432.5 / 65536 rounds down: sixteen steps on, column 4; u at column 16
        // (4.5 + 2^-13) rounded on its own, column 5.
        {"last pixel on its own", 0, 17, 1.0f, 0.0f, 0.0f, 0.28125f + 0x1p-17f, 0x7FFF, 16, 4, 0},
    };
    for (const auto& c : cases)
        for (int32_t light : {20, 41})
        {
            std::vector<uint8_t> colours[2];
            std::vector<uint16_t> depths[2];
            const tsRasterSpanFn spans[2] = {tsRasterPolyZ_SpanPerspGouraudTranslucent, wide};
            for (int k = 0; k < 2; ++k)
            {
                DepthScene scene(40, 1);
                Texture texture(3, 3, 1);
                UseState(scene, texture);
                tsRasterPolyZ_translucency = scene.colormap.translucencyTable;
                tsRasterPolyZ_uBias = c.bias;
                tsRasterPolyZ_dUZdx = c.dUZdx;
                tsRasterPolyZ_dUZdx16 = 16.0f * c.dUZdx;
                for (int x = 0; x < 40; ++x)
                    scene.At(x, 0) = static_cast<uint8_t>(7 * x + 1);
                tsRasterEdge left, right;
                Row(&left, &right, c.x0, c.count);
                left.ooz = right.ooz = c.invZ;
                left.uoz = c.uOverZ;
                left.voz = c.vOverZ;
                left.light = light << 16;
                right.light = (light + 3) << 16;
                spans[k](&left, &right);
                if (c.pixel >= 0)
                {
                    // The pixel lit through the row of its own light and blended over what it covers.
                    const int32_t step = tsRaster_LightStep(left.light, right.light, c.count);
                    const int32_t row = (left.light + (c.pixel - c.x0) * step) >> 16;
                    const uint8_t texel = texture.At(0, c.column, c.texelRow);
                    EXPECT_EQ(rasterKit::Blend(Light(row, texel), 7 * c.pixel + 1), scene.At(c.pixel, 0))
                        << c.name << " at light " << light << (k ? ", sixteen lanes" : "");
                }
                colours[k] = scene.Image();
                depths[k] = scene.DepthImage();
            }
            EXPECT_TRUE(colours[0] == colours[1]) << c.name << " at light " << light;
            EXPECT_TRUE(depths[0] == depths[1]) << c.name << " at light " << light;
            EXPECT_NE(colours[0][c.x0], static_cast<uint8_t>(7 * c.x0 + 1)) << c.name;
        }
}
} // namespace
