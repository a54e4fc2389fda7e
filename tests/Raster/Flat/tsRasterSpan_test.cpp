#include "tsRasterSpan.h"

#include "tsRasterPoly.h"
#include "tsRasterWindow.h"
#include "tsRender.h"

#include "support/rasterKit.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
using rasterKit::Light;
using rasterKit::Scene;
using rasterKit::Texture;

// Loads the texture state of level 0 as a plain filler would, and the light state of both lit groups'
// spans: lightRow for Flat, the whole table for Gouraud.
void UseTexture(Texture& texture, const uint8_t* lightTable)
{
    const tsTexture& t = texture.texture;
    tsRasterPoly_mipLevel = 0;
    tsRasterPoly_texels = t.mips[0]->pixels;
    tsRasterPoly_texRowWidth = t.mips[0]->format.bytesPerRow;
    tsRasterPoly_texWidthShift = t.log2Width;
    tsRasterPoly_texUMask = t.widthMask << 16;
    tsRasterPoly_texVMask = t.heightMask << t.log2Width;
    tsRasterPoly_uBias = TSRASTER_BIAS_UP;
    tsRasterPoly_vBias = TSRASTER_BIAS_UP;
    tsRasterPoly_lightTable = lightTable;
    tsRasterPoly_translucencyTable = nullptr;
}

// x gradients of 1/z, u/z and v/z, and their run gradients.
void UseGradients(float ooz, float uoz, float voz)
{
    tsRasterPoly_dOozDx = ooz;
    tsRasterPoly_dUozDx = uoz;
    tsRasterPoly_dVozDx = voz;
    tsRasterPoly_dOozDx16 = 16 * ooz;
    tsRasterPoly_dUozDx16 = 16 * uoz;
    tsRasterPoly_dVozDx16 = 16 * voz;
}

// A row's two edges: 1/z, u/z and v/z on the left edge.
struct Row
{
    tsRasterEdge left{}, right{};
    Row(int32_t leftX, int32_t rightX, int row = 0)
    {
        left.x = leftX;
        right.x = rightX;
        left.row = right.row = row;
        left.ooz = 1.0f;
    }
};

// The working values the last call left, the destination as a distance from the scene's first pixel.
std::vector<int64_t> WorkingValues(Scene& scene)
{
    return std::vector<int64_t>{tsRasterSpan_u,     tsRasterSpan_v,     tsRasterSpan_du,
                                tsRasterSpan_dv,    tsRasterSpan_light, tsRasterSpan_dlight,
                                tsRasterSpan_count, tsRasterSpan_dest - &scene.At(0, 0)};
}

uint8_t Coordinates(int, int u, int v)
{
    return static_cast<uint8_t>(1 + u + 16 * v);
}

TEST(tsRasterSpan, MembersAreChosenByTheRowWidth)
{
    const std::pair<int32_t, int> cases[] = {{8, 0}, {16, 1},  {32, 2}, {64, 3}, {128, 4}, {256, 5},
                                             {4, 6}, {512, 6}, {48, 6}, {0, 6},  {-64, 6}};
    for (const auto& [width, index] : cases)
        EXPECT_EQ(index, tsRasterSpan_FamilyIndex(width)) << width;
    EXPECT_EQ(tsRasterSpan_AffineFlatW64, tsRasterSpan_affineFlat[3]);
    EXPECT_EQ(tsRasterSpan_PerspGouraudWAny, tsRasterSpan_perspGouraud[TSRASTERSPAN_ANY]);
}

// Every member draws the pixels of the any-width member for a texture of its width.
TEST(tsRasterSpan, EveryWidthMemberEqualsTheAnyWidthMember)
{
    const tsRasterSpanFn* families[] = {tsRasterSpan_affineFlat, tsRasterSpan_affineGouraud,
                                        tsRasterSpan_perspFull, tsRasterSpan_perspFlat,
                                        tsRasterSpan_perspGouraud};
    std::mt19937 random(1234);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    Scene member(320, 1), any(320, 1);
    for (int f = 0; f < 5; ++f)
        for (int log2Width = 3; log2Width <= 8; ++log2Width)
        {
            Texture texture(log2Width, 5, 1, false, rasterKit::Noise);
            const bool gouraud = f == 1 || f == 4;
            UseTexture(texture, member.colormap.lightTable + (gouraud ? 0 : 13 * 256));
            for (int span = 0; span < 40; ++span)
            {
                Row row(static_cast<int32_t>(uniform(0, 250) * 65536), 0);
                row.right.x = row.left.x + static_cast<int32_t>(uniform(-2, 70) * 65536);
                row.left.u = static_cast<int32_t>(uniform(-300, 300) * 65536);
                row.right.u = static_cast<int32_t>(uniform(-300, 300) * 65536);
                row.left.v = static_cast<int32_t>(uniform(-300, 300) * 65536);
                row.right.v = static_cast<int32_t>(uniform(-300, 300) * 65536);
                row.left.light = static_cast<int32_t>(uniform(0, 63) * 65536);
                row.right.light = static_cast<int32_t>(uniform(0, 63) * 65536);
                row.left.ooz = uniform(0.2f, 1.0f);
                row.left.uoz = uniform(-50, 50);
                row.left.voz = uniform(-50, 50);
                UseGradients(uniform(-0.002f, 0.002f), uniform(-2, 2), uniform(-2, 2));
                member.Fill(0);
                any.Fill(0);
                member.MakeCurrent();
                families[f][log2Width - 3](&row.left, &row.right);
                any.MakeCurrent();
                families[f][TSRASTERSPAN_ANY](&row.left, &row.right);
                ASSERT_EQ("", any.CompareImage(member.Image()))
                    << "family " << f << ", width " << (1 << log2Width);
            }
        }
}

// The perspective members have the processor round toward zero; the exact helpers of stdFloat.h are the
// reference. Random rows, planes, textures, levels and biases must give the same bytes both ways, and
// the processor's rounding must be round-to-nearest again after every row.
TEST(tsRasterSpan, PerspectiveMembersRoundingInHardwareMatchTheExactHelpers)
{
    const struct
    {
        const tsRasterSpanFn* family;
        int lighting;
        bool gouraud;
    } groups[] = {{tsRasterSpan_perspFull, TS_LIGHTING_FULL, false},
                  {tsRasterSpan_perspFlat, TS_LIGHTING_DIFFUSE, false},
                  {tsRasterSpan_perspGouraud, TS_LIGHTING_GOURAUD, true}};
    std::mt19937 random(20261214);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Scene member(320, 1), reference(320, 1);
    Texture wide(6, 6, 4, false, rasterKit::Noise);
    Texture odd(3, 5, 1, false, rasterKit::Noise);
    for (const auto& g : groups)
        for (int i = 0; i < 1500; ++i)
        {
            Texture& texture = i % 5 == 0 ? odd : wide;
            UseTexture(texture, member.colormap.lightTable + (g.gouraud ? 0 : integer(0, 63) * 256));
            const int level = integer(0, texture.texture.mipCount - 1);
            const tsTexture& t = texture.texture;
            tsRasterPoly_mipLevel = level;
            tsRasterPoly_texels = t.mips[level]->pixels;
            tsRasterPoly_texWidthShift = t.log2Width - level;
            tsRasterPoly_texUMask = (t.widthMask >> level) << 16;
            tsRasterPoly_texVMask = (t.heightMask >> level) << tsRasterPoly_texWidthShift;
            tsRasterPoly_uBias = integer(0, 1) ? TSRASTER_BIAS_UP : TSRASTER_BIAS_DOWN;
            tsRasterPoly_vBias = integer(0, 1) ? TSRASTER_BIAS_UP : TSRASTER_BIAS_DOWN;
            Row row(static_cast<int32_t>(uniform(0, 250) * 65536), 0);
            row.right.x = row.left.x + static_cast<int32_t>(uniform(-2, 70) * 65536);
            // Every third row's light stays within a light row or two.
            row.left.light = static_cast<int32_t>(uniform(0, 63) * 65536);
            row.right.light = i % 3 ? static_cast<int32_t>(uniform(0, 63) * 65536)
                                    : row.left.light + static_cast<int32_t>(uniform(-1, 1) * 65536);
            row.left.ooz = uniform(0.15f, 1.0f);
            row.left.uoz = uniform(-300, 300);
            row.left.voz = uniform(-300, 300);
            UseGradients(uniform(-0.002f, 0.002f), uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f));
            const int index = tsRasterSpan_FamilyIndex(t.mips[level]->format.bytesPerRow);
            member.Fill(0);
            reference.Fill(0);
            reference.MakeCurrent();
            tsRasterSpan_PerspReference(&row.left, &row.right, g.lighting);
            const std::vector<int64_t> referenceValues = WorkingValues(reference);
            member.MakeCurrent();
            g.family[index](&row.left, &row.right);
            ASSERT_EQ(FE_TONEAREST, std::fegetround());
            ASSERT_EQ("", reference.CompareImage(member.Image()))
                << "row " << i << " lighting " << g.lighting << " level " << level;
            // An empty row keeps the working values of the call before it.
            if (tsRaster_Ceil16(row.right.x) > tsRaster_Ceil16(row.left.x))
            {
                ASSERT_EQ(referenceValues, WorkingValues(member)) << "row " << i << " lighting " << g.lighting;
            }
        }
}

// The many-row families draw a batch of rows, empty ones among them, exactly as their members called
// row by row, and leave the rounding mode as they found it.
TEST(tsRasterSpan, RowsFamiliesDrawWhatTheirMembersDrawRowByRow)
{
    const struct
    {
        const tsRasterSpanFn* members;
        const tsRasterSpanRowsFn* rows;
        bool gouraud;
    } groups[] = {{tsRasterSpan_perspFull, tsRasterSpan_perspFullRows, false},
                  {tsRasterSpan_perspFlat, tsRasterSpan_perspFlatRows, false},
                  {tsRasterSpan_perspGouraud, tsRasterSpan_perspGouraudRows, true}};
    // The last row is empty: the working values are those of the last row drawn.
    constexpr int ROWS = 41;
    std::mt19937 random(20261215);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    Scene byMember(320, ROWS), byRows(320, ROWS);
    for (const auto& g : groups)
        for (int log2Width : {4, 6})
        {
            Texture texture(log2Width, 6, 1, false, rasterKit::Noise);
            UseTexture(texture, byMember.colormap.lightTable + (g.gouraud ? 0 : 21 * 256));
            UseGradients(uniform(-0.002f, 0.002f), uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f));
            std::vector<tsRasterSpanRow> batch(ROWS);
            for (int i = 0; i < ROWS; ++i)
            {
                Row row(static_cast<int32_t>(uniform(0, 250) * 65536), 0, i);
                // Every fifth row is empty or runs backwards.
                row.right.x = row.left.x + static_cast<int32_t>((i % 5 == 0 ? uniform(-3, 0) : uniform(0, 70)) * 65536);
                row.left.light = static_cast<int32_t>(uniform(0, 63) * 65536);
                row.right.light = static_cast<int32_t>(uniform(0, 63) * 65536);
                row.left.ooz = uniform(0.15f, 1.0f);
                row.left.uoz = uniform(-300, 300);
                row.left.voz = uniform(-300, 300);
                batch[i] = {row.left, row.right};
            }
            const int index = tsRasterSpan_FamilyIndex(1 << log2Width);
            byMember.Fill(0);
            byRows.Fill(0);
            byMember.MakeCurrent();
            for (const tsRasterSpanRow& row : batch)
                g.members[index](&row.left, &row.right);
            const std::vector<int64_t> memberValues = WorkingValues(byMember);
            byRows.MakeCurrent();
            g.rows[index](batch.data(), ROWS);
            ASSERT_EQ(FE_TONEAREST, std::fegetround());
            ASSERT_EQ("", byMember.CompareImage(byRows.Image())) << "width " << (1 << log2Width);
            EXPECT_EQ(memberValues, WorkingValues(byRows)) << "width " << (1 << log2Width);
        }
}

// The many-row families take their rows' starts a batch at a time: polygons of every row count up to
// two batches and more, of textures the texel window takes and of one it does not, with rows of every
// length that cuts them differently into runs (none, a lead run alone, full runs, a last run of one or
// of two to sixteen, from one to four full runs), light slopes within a light row, across rows, steep,
// and the small falls that light flat, draw what the exact reference draws row by row, and leave its
// working values.
TEST(tsRasterSpan, RowsFamiliesDrawEveryRowCountAsTheReferenceRowByRow)
{
    const struct
    {
        const tsRasterSpanRowsFn* rows;
        int lighting;
        bool gouraud;
    } groups[] = {{tsRasterSpan_perspFullRows, TS_LIGHTING_FULL, false},
                  {tsRasterSpan_perspFlatRows, TS_LIGHTING_DIFFUSE, false},
                  {tsRasterSpan_perspGouraudRows, TS_LIGHTING_GOURAUD, true}};
    constexpr int MOST = 35;
    const float lengths[] = {-2.5f, 0.3f, 1.0f, 2.0f, 7.4f, 15.0f, 16.0f, 17.0f, 18.0f, 31.6f, 32.0f, 33.0f, 47.0f, 64.5f, 70.0f};
    // Light at the right edge less that at the left, in light rows.
    const float slopes[] = {0.0f, 0.3f, -0.3f, 1.5f, -1.5f, 40.0f, -40.0f, -0.001f, -0.0003f};
    std::mt19937 random(20261218);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto pick = [&](const auto& list) { return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)]; };
    Scene byRows(320, MOST), reference(320, MOST);
    for (const auto& g : groups)
        for (const auto& [log2Width, log2Height] : {std::pair{3, 6}, {6, 6}, {6, 1}, {0, 6}})
        {
            // 0: a texture of 48 texels a row, which the any-width member takes; 64 by 2 is smaller than
            // the texel window, which the rows must then leave alone.
            Texture texture(log2Width == 0 ? 6 : log2Width, log2Height, 1, false, rasterKit::Noise);
            UseTexture(texture, byRows.colormap.lightTable + (g.gouraud ? 0 : 37 * 256));
            if (log2Width == 0) tsRasterPoly_texRowWidth = 48;
            const int index = tsRasterSpan_FamilyIndex(tsRasterPoly_texRowWidth);
            for (int count = 1; count <= MOST; ++count)
            {
                UseGradients(uniform(-0.003f, 0.003f), uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f));
                tsRasterPoly_uBias = count % 2 ? TSRASTER_BIAS_UP : TSRASTER_BIAS_DOWN;
                std::vector<tsRasterSpanRow> batch(count);
                for (int i = 0; i < count; ++i)
                {
                    Row row(static_cast<int32_t>(uniform(0, 240) * 65536), 0, i);
                    row.right.x = row.left.x + static_cast<int32_t>(pick(lengths) * 65536) + (i % 3 == 0 ? 0 : i * 997);
                    row.left.light = static_cast<int32_t>(uniform(2, 61) * 65536);
                    row.right.light = row.left.light + static_cast<int32_t>(pick(slopes) * 65536);
                    row.left.ooz = uniform(0.15f, 1.0f);
                    row.left.uoz = uniform(-300, 300);
                    row.left.voz = uniform(-300, 300);
                    batch[i] = {row.left, row.right};
                }
                reference.Fill(0);
                byRows.Fill(0);
                reference.MakeCurrent();
                std::vector<int64_t> referenceValues;
                for (const tsRasterSpanRow& row : batch)
                {
                    tsRasterSpan_PerspReference(&row.left, &row.right, g.lighting);
                    if (tsRaster_Ceil16(row.right.x) > tsRaster_Ceil16(row.left.x)) referenceValues = WorkingValues(reference);
                }
                byRows.MakeCurrent();
                g.rows[index](batch.data(), count);
                ASSERT_EQ(FE_TONEAREST, std::fegetround());
                ASSERT_EQ("", reference.CompareImage(byRows.Image()))
                    << "lighting " << g.lighting << " width " << tsRasterPoly_texRowWidth << " rows " << count;
                if (!referenceValues.empty())
                {
                    ASSERT_EQ(referenceValues, WorkingValues(byRows))
                        << "lighting " << g.lighting << " width " << tsRasterPoly_texRowWidth << " rows " << count;
                }
            }
        }
}

#if TSRASTERWINDOW
// The first n bytes of a window's result, one pixel each.
TSRASTERWINDOW_TARGET std::vector<int> FirstBytes(__m128i colours, int n)
{
    std::vector<int> out(n);
    for (int k = 0; k < n; ++k)
        out[k] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srl_epi64(
            k < 8 ? colours : _mm_unpackhi_epi64(colours, colours), _mm_cvtsi32_si128(8 * (k & 7)))));
    return out;
}

// The colours of the first n pixels of a run by the permuting window of a texture 2^log2Width texels
// wide, or -1s when the window does not take the run.
template <int Log2Width>
TSRASTERWINDOW_TARGET std::vector<int> WindowRunOf(int32_t u, int32_t v, int32_t du, int32_t dv, const uint8_t* texels,
                                                   uint32_t vMask, const uint8_t* row, int n)
{
    __m128i colours;
    if (!tsRasterWindow_Run<Log2Width>(&colours, _mm_setr_epi32(u, v, du, dv), texels, ((1u << Log2Width) - 1) << 16,
                                       vMask, row, n))
        return std::vector<int>(n, -1);
    return FirstBytes(colours, n);
}

std::vector<int> WindowRun(int log2Width, int32_t u, int32_t v, int32_t du, int32_t dv, const uint8_t* texels,
                           uint32_t vMask, const uint8_t* row, int n)
{
    switch (log2Width)
    {
    case 3: return WindowRunOf<3>(u, v, du, dv, texels, vMask, row, n);
    case 4: return WindowRunOf<4>(u, v, du, dv, texels, vMask, row, n);
    case 5: return WindowRunOf<5>(u, v, du, dv, texels, vMask, row, n);
    case 6: return WindowRunOf<6>(u, v, du, dv, texels, vMask, row, n);
    case 7: return WindowRunOf<7>(u, v, du, dv, texels, vMask, row, n);
    default: return WindowRunOf<8>(u, v, du, dv, texels, vMask, row, n);
    }
}

// The permuting window gives the colours of the plain offsets for runs (whole, or their first 2 to 15
// pixels) of textures 8 to 256 texels wide across one to all the texel rows of its 256 texels (or
// of 512 where the texture has them), going up or down the texture, starting anywhere on it (by the foot too, and on rows given as negative or
// past the foot that wrap round to it), lit or not; it takes every run within the window's rows that
// does not wrap round the foot, none of a texture smaller than the window, and reads nothing past the
// texture's last texel (the texture ends where an unreadable page begins).
TEST(tsRasterWindow, RunsWithinTheWindowRowsTakeThePlainOffsetsColours)
{
    if (!tsRasterWindow_Supported()) GTEST_SKIP() << "the processor has no 512-bit byte permutations";
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (int log2Width = 3; log2Width <= 8; ++log2Width)
    {
        const int width = 1 << log2Width, windowRows = 256 >> log2Width;
        for (const int rows : {windowRows / 2, windowRows, 2 * windowRows, 64})
        {
            if (rows < 1) continue;
            const std::string what = std::to_string(width) + " wide, " + std::to_string(rows) + " rows";
            const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(width);
            const size_t mapped = (size + page - 1) / page * page;
            uint8_t* const pages = static_cast<uint8_t*>(
                mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            ASSERT_NE(MAP_FAILED, static_cast<void*>(pages));
            ASSERT_EQ(0, mprotect(pages + mapped, page, PROT_NONE));
            uint8_t* const texels = pages + mapped - size;
            for (size_t i = 0; i < size; ++i)
                texels[i] = static_cast<uint8_t>(
                    rasterKit::Noise(0, static_cast<int>(i % static_cast<size_t>(width)), static_cast<int>(i / static_cast<size_t>(width))));
            std::vector<uint8_t> light(256);
            for (int i = 0; i < 256; ++i)
                light[i] = static_cast<uint8_t>(255 - i * 7);
            const uint32_t vMask = static_cast<uint32_t>(rows - 1) << log2Width;
            std::mt19937 random(20261217);
            int taken = 0, wrapped = 0;
            for (int i = 0; i < 4000; ++i)
            {
                const int32_t u = std::uniform_int_distribution<int32_t>(-200 << 16, 200 << 16)(random);
                const int32_t v = std::uniform_int_distribution<int32_t>(-2 * rows << 16, 2 * rows << 16)(random);
                const int32_t du = std::uniform_int_distribution<int32_t>(-3 << 16, 3 << 16)(random);
                // Up to twice a window's height over a run's sixteen pixels.
                const int32_t dv = std::uniform_int_distribution<int32_t>(-(windowRows << 13), windowRows << 13)(random);
                const uint8_t* row = i % 2 ? light.data() : nullptr;
                const int n = i % 3 ? TSRASTER_RUN : std::uniform_int_distribution<int>(2, TSRASTER_RUN - 1)(random);
                alignas(16) uint32_t at[TSRASTER_RUN];
                uint32_t ru = static_cast<uint32_t>(u), rv = static_cast<uint32_t>(v);
                tsRaster_RunOffsets<TSRASTER_ANY_WIDTH>(at, ru, rv, static_cast<uint32_t>(du), static_cast<uint32_t>(dv),
                                                        static_cast<uint32_t>(width - 1) << 16, vMask, 16 - log2Width);
                std::vector<int> plain(n);
                for (int k = 0; k < n; ++k)
                    plain[k] = row ? row[texels[at[k]]] : texels[at[k]];
                const int first = v >> 16, last = (v + (n - 1) * dv) >> 16;
                const int top = std::min(first, last), span = std::max(first, last) - top;
                const bool within = (rows >= windowRows && span < windowRows) || (rows >= 2 * windowRows && span < 2 * windowRows);
                const bool fits = within && (top & (rows - 1)) + span < rows;
                const std::vector<int> window = WindowRun(log2Width, u, v, du, dv, texels, vMask, row, n);
                if (!fits)
                {
                    wrapped += within;
                    EXPECT_EQ(std::vector<int>(n, -1), window) << what << ", run " << i;
                    continue;
                }
                ++taken;
                ASSERT_EQ(plain, window) << what << ", run " << i << " from row " << first << " to " << last;
            }
            if (rows < windowRows)
                EXPECT_EQ(0, taken) << what;
            else
                EXPECT_GT(taken, 1000) << what;
            if (rows >= windowRows && rows <= 2 * windowRows && windowRows > 1)
            {
                EXPECT_GT(wrapped, 20) << what;
            }
            munmap(pages, mapped + page);
        }
    }
}

// A run whose steps carry v past the 32-bit range is not one the window takes, also where the wrapped
// end comes back onto the run's first rows (fifteen steps of 0x11111111 are 2^32 - 1): its pixels'
// rows jump round the texture between the ends.
TEST(tsRasterWindow, RunsWhoseVLeavesThe32BitRangeAreRefused)
{
    if (!tsRasterWindow_Supported()) GTEST_SKIP() << "the processor has no 512-bit byte permutations";
    std::vector<uint8_t> texels(64 * 64, 7);
    const uint32_t vMask = 63u << 6;
    const struct
    {
        int32_t v, dv;
        int n;
    } cases[] = {
        {0, 0x11111111, 16},
        {0x00018000, -0x11111111, 16},
        {0x7FFF0000, 0x00011000, 16},
        {-0x7FFF0000, -0x00011000, 16},
        {0x10000, 0x7FFFFFFF, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<int>(c.n, -1), WindowRun(6, 0, c.v, 0x10000, c.dv, texels.data(), vMask, nullptr, c.n))
            << "v " << c.v << " dv " << c.dv << " over " << c.n;
}

// The first n texels lit pixel by pixel by the window, or -1s when it does not take them. (GCC warns
// of the "undefined" placeholders of its own header's unmasked 512-bit shifts inlined here.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
TSRASTERWINDOW_TARGET std::vector<int> LightEachRun(const std::vector<uint8_t>& texels, const uint8_t* table, int32_t light,
                                                    int32_t step, int n)
{
    __m128i colours;
    if (!tsRasterWindow_LightEach(&colours, _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels.data())), table,
                                  light, step, n))
        return std::vector<int>(n, -1);
    return FirstBytes(colours, n);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Lighting each of a run's first 1 to 16 pixels through its own light row by the window gives what
// the plain per-pixel lookup gives whenever those pixels' rows are at most two, up or down the table
// and wrapping round its 64 rows (lights below 0 and from 64 on), and takes no run over three rows.
TEST(tsRasterWindow, EachPixelsLightTakesThePlainRowsOfAtMostTwo)
{
    if (!tsRasterWindow_Supported()) GTEST_SKIP() << "the processor has no 512-bit byte permutations";
    std::vector<uint8_t> table(TSRASTER_LIGHT_ROWS * 256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(rasterKit::Noise(1, static_cast<int>(i % 256), static_cast<int>(i / 256)));
    std::mt19937 random(20261217);
    int taken = 0, refused = 0;
    for (int i = 0; i < 6000; ++i)
    {
        std::vector<uint8_t> texels(16);
        for (uint8_t& t : texels)
            t = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
        const int32_t light = std::uniform_int_distribution<int32_t>(-80 << 16, 140 << 16)(random);
        // Up to three rows over a run's sixteen pixels, either way.
        const int32_t step = std::uniform_int_distribution<int32_t>(-(3 << 12), 3 << 12)(random);
        const int n = std::uniform_int_distribution<int>(1, 16)(random);
        std::vector<int> plain(n);
        std::set<uint32_t> rows;
        for (int k = 0; k < n; ++k)
        {
            const uint32_t row = tsRaster_LightRow(light + k * step);
            rows.insert(row);
            plain[k] = table[row * 256 + texels[k]];
        }
        const std::vector<int> window = LightEachRun(texels, table.data(), light, step, n);
        if (rows.size() > 2)
        {
            ++refused;
            EXPECT_EQ(std::vector<int>(n, -1), window) << "run " << i;
            continue;
        }
        ++taken;
        ASSERT_EQ(plain, window) << "run " << i << ": light " << light << " step " << step << " over " << n;
    }
    EXPECT_GT(taken, 3000);
    EXPECT_GT(refused, 200);
}
#endif

TEST(tsRasterSpan, AffineSpansStepFromThePresteppedLeftEdge)
{
    // The plain Flat member over the worked span: columns 12 to 25, texels 0 to 13 lit by row 13.
    Scene scene(32, 1, 200);
    Texture texture(4, 0, 1, false, [](int, int u, int) { return static_cast<uint8_t>(u + 1); });
    UseTexture(texture, scene.colormap.lightTable + 13 * 256);
    Row row(763494, 26 << 16);
    row.right.u = 14 << 16;
    tsRasterSpan_AffineFlatW16(&row.left, &row.right);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(x >= 12 && x <= 25 ? Light(13, x - 11) : 200, scene.At(x, 0)) << x;
    EXPECT_EQ(65534, tsRasterSpan_du);
    EXPECT_EQ(0, tsRasterSpan_count);
}

// ---------------------------------------------------------------------------------------------------
// Perspective rows, drawn by the family members and by the variant spans alike

struct PerspSpan
{
    const char* name;
    tsRasterSpanFn span;
};
const PerspSpan fullSpans[] = {{"PerspFullW16", tsRasterSpan_PerspFullW16},
                               {"PerspFullWAny", tsRasterSpan_PerspFullWAny},
                               {"SpanPerspFullKeyed", tsRasterPoly_SpanPerspFullKeyed}};

TEST(tsRasterSpan, OnePixelOnARunColumnTakesItsOwnCoordinates)
{
    for (const PerspSpan& s : fullSpans)
    {
        Scene scene(40, 1);
        Texture texture(4, 3, 1, false, Coordinates);
        UseTexture(texture, nullptr);
        UseGradients(-0.01f, 0.5f, 0.25f);
        Row row(16 << 16, 17 << 16);
        row.left.ooz = 0.5f;
        row.left.uoz = 1.5f; // u = 3
        row.left.voz = 1.0f; // v = 2
        s.span(&row.left, &row.right);
        EXPECT_EQ(Coordinates(0, 3, 2), scene.At(16, 0)) << s.name;
        EXPECT_EQ(0, scene.At(15, 0)) << s.name;
        EXPECT_EQ(0, scene.At(17, 0)) << s.name;
    }
}

TEST(tsRasterSpan, RunsEndOnTheExactCoordinates)
{
    // u = (0.3 + 0.7 x) / (1 - 0.05 x): strongly foreshortened. A row of 10 pixels from column 0 is
    // one last run: its first and last pixels are divided exactly, those between are stepped.
    for (const PerspSpan& s : fullSpans)
    {
        Scene scene(40, 1);
        Texture texture(4, 3, 1, false, Coordinates);
        UseTexture(texture, nullptr);
        UseGradients(-0.05f, 0.7f, 0.0f);
        Row row(0, 10 << 16);
        row.left.uoz = 0.3f;
        s.span(&row.left, &row.right);
        auto exact = [](int x)
        { return static_cast<int>(std::floor((0.3 + 0.7 * x) / (1.0 - 0.05 * x) + 0.5)) & 15; };
        EXPECT_EQ(Coordinates(0, exact(0), 0), scene.At(0, 0)) << s.name;
        EXPECT_EQ(Coordinates(0, exact(9), 0), scene.At(9, 0)) << s.name;
        EXPECT_EQ(0, scene.At(10, 0)) << s.name;
        // Stepping is monotonic between them.
        for (int x = 1; x < 10; ++x)
            EXPECT_GE(scene.At(x, 0), scene.At(x - 1, 0)) << s.name << " at " << x;
    }
}

TEST(tsRasterSpan, RowsCutIntoRunsKeepStepping)
{
    // At constant depth u = x - x0: every pixel takes its own column, through alignment runs, full
    // runs, single last pixels and last runs.
    const std::pair<int, int> rows[] = {{16, 17}, {5, 12}, {21, 40}, {0, 64}, {3, 5}, {32, 16}};
    for (const PerspSpan& s : fullSpans)
        for (const auto& [x0, count] : rows)
        {
            Scene scene(100, 1);
            Texture texture(6, 0, 1, false, [](int, int u, int) { return static_cast<uint8_t>(u + 1); });
            UseTexture(texture, nullptr);
            UseGradients(0.0f, 1.0f, 0.0f);
            Row row(x0 << 16, (x0 + count) << 16);
            s.span(&row.left, &row.right);
            for (int x = 0; x < 100; ++x)
                EXPECT_EQ(x >= x0 && x < x0 + count ? x - x0 + 1 : 0, scene.At(x, 0))
                    << s.name << " row " << x0 << "+" << count << " at " << x;
        }
}

TEST(tsRasterSpan, EmptyRowsDrawNothing)
{
    Scene scene(40, 1, 77);
    Texture texture(4, 3, 1);
    UseTexture(texture, scene.colormap.lightTable);
    UseGradients(0.0f, 1.0f, 0.0f);
    Row same(10 << 16, 10 << 16), reversed(20 << 16, 12 << 16),
        inside((10 << 16) + 0x4000, (10 << 16) + 0xC000);
    for (Row* row : {&same, &reversed, &inside})
    {
        tsRasterSpan_PerspGouraudW16(&row->left, &row->right);
        tsRasterPoly_SpanPerspGouraudKeyed(&row->left, &row->right);
        tsRasterSpan_AffineGouraudWAny(&row->left, &row->right);
        tsRasterPoly_SpanAffineFullKeyed(&row->left, &row->right);
    }
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(77, scene.At(x, 0));
}

// Light rows of a Gouraud row of 32 pixels from column 0 whose light rises by one row a pixel: the
// family member takes one row per pixel pair in its full run, the variant span one per pixel.
TEST(tsRasterSpan, GouraudFullRunsLightPixelPairs)
{
    struct Case
    {
        tsRasterSpanFn span;
        bool pairs;
    };
    const Case cases[] = {{tsRasterSpan_PerspGouraudW16, true},
                          {tsRasterSpan_PerspGouraudWAny, true},
                          {tsRasterPoly_SpanPerspGouraudKeyed, false}};
    for (const Case& c : cases)
    {
        Scene scene(40, 1);
        Texture texture(4, 3, 1, false, [](int, int, int) { return uint8_t(5); });
        UseTexture(texture, scene.colormap.lightTable);
        UseGradients(0.0f, 1.0f, 0.0f);
        Row row(0, 32 << 16);
        row.right.light = 32 << 16;
        c.span(&row.left, &row.right);
        for (int x = 0; x < 32; ++x)
        {
            const int lightRow = c.pairs && x < 16 ? x & ~1 : x;
            EXPECT_EQ(Light(lightRow, 5), scene.At(x, 0)) << x;
        }
    }
}

TEST(tsRasterSpan, GouraudLightStepsAndWrap)
{
    struct Case
    {
        const char* name;
        int32_t left, right;
        int firstRow, laterRow;
    };
    const Case cases[] = {
        {"a step of -1309 is drawn flat", 10 << 16, (10 << 16) - 20944, 10, 10},
        {"a step of -1310 is kept", 10 << 16, (10 << 16) - 20960, 10, 9},
        {"a light of 65 takes row 1", 65 << 16, 65 << 16, 1, 1},
        {"a light below 0 takes row 63", -(1 << 16), -(1 << 16), 63, 63},
    };
    const tsRasterSpanFn spans[] = {tsRasterSpan_PerspGouraudW16,
                                    tsRasterPoly_SpanPerspGouraudTranslucentKeyed,
                                    tsRasterSpan_AffineGouraudW16, tsRasterPoly_SpanAffineGouraudKeyed};
    for (const Case& c : cases)
        for (tsRasterSpanFn span : spans)
        {
            // Texel 0 is keyed out in the keyed spans: the light still advances past it.
            Scene scene(16, 1);
            Texture texture(4, 0, 1, false, [](int, int u, int) { return uint8_t(u == 7 ? 0 : 5); });
            UseTexture(texture, scene.colormap.lightTable);
            UseGradients(0.0f, 1.0f, 0.0f);
            tsRasterPoly_translucencyTable = scene.colormap.translucencyTable;
            Row row(0, 16 << 16);
            row.left.light = c.left;
            row.right.light = c.right;
            row.right.u = 16 << 16; // the affine spans' u
            span(&row.left, &row.right);
            const bool translucent = span == tsRasterPoly_SpanPerspGouraudTranslucentKeyed;
            auto expected = [&](int lightRow)
            { return translucent ? Light(lightRow, rasterKit::Blend(5, 0)) : Light(lightRow, 5); };
            EXPECT_EQ(expected(c.firstRow), scene.At(0, 0)) << c.name;
            EXPECT_EQ(expected(c.laterRow), scene.At(15, 0)) << c.name;
            EXPECT_EQ(span == tsRasterSpan_PerspGouraudW16 || span == tsRasterSpan_AffineGouraudW16
                          ? Light(c.laterRow, 0)
                          : 0,
                      scene.At(7, 0))
                << c.name;
        }
}
} // namespace
