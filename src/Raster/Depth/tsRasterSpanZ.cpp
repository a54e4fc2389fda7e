#include "tsRasterSpanZ.h"

#include "tsRasterPolyZ.h"
#include "tsRasterWindow.h"

#include "tsSpanBuffer.h"

#include "stdFloat.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The sixteen-lane members, for processors with the 512-bit vector unit and its byte and word
// operations and byte permutations (tsRasterWindow.h), chosen at run time.
#if TSRASTERWINDOW
#define TSRASTERSPANZ_WIDE 1
#define TSRASTERSPANZ_WIDE_TARGET TSRASTERWINDOW_TARGET
#else
#define TSRASTERSPANZ_WIDE 0
#endif

namespace
{
using tsRasterLight::Flat;
using tsRasterLight::Full;
using tsRasterLight::Gouraud;

constexpr int32_t SHIFT = TSRASTERPOLYZ_FAMILY_DEPTH_SHIFT;
constexpr int32_t BLOCK = TSRASTERSPANZ_BLOCK;
constexpr int ANY = TSRASTER_ANY_WIDTH;

#if TSRASTERSPANZ_WIDE
bool WideSupported()
{
    return tsRasterWindow_Supported();
}
#else
bool WideSupported()
{
    return false;
}
#endif
// Whether the processor has the unit, asked once; and whether the perspective members draw through
// PerspFamilyWide.
const bool wideUnit = WideSupported();
bool wideMembers = wideUnit;

// Member of each key k = bytes per row - 8 from 0 to 248: the six power-of-two widths have their own,
// every other key the any-width member.
constexpr std::array<uint8_t, 249> WIDTH_MEMBERS = []
{
    std::array<uint8_t, 249> table{};
    table[8 - 8] = 1;
    table[16 - 8] = 2;
    table[32 - 8] = 3;
    table[64 - 8] = 4;
    table[128 - 8] = 5;
    table[256 - 8] = 6;
    return table;
}();

// The depth pass of one run of len pixels, the first at depth value z: every pixel nearer than what is
// stored gets its depth written at once and its bit (bit 0 for the first pixel) set in the mask. The
// colours are drawn from the mask afterwards, so a hidden run costs no texture work.
[[gnu::always_inline]] inline uint32_t DepthPass(uint16_t* depth, int32_t z, int32_t zStep, int32_t len)
{
#if defined(__SSE2__)
    // A whole block is made, compared and kept sixteen values at once. The lanes step as the single
    // accumulator does, wrapping alike. Moved down by 0x8000 the values compare and narrow as signed
    // ones, and the saturating narrowing is the clamp of tsRasterPolyZ_DepthValue: a value below 0
    // stays 0 and one above the nearest stays the nearest (shifted by 6 no 32-bit value moves past the
    // 32-bit range when moved down). The larger of new and stored is what the pass leaves in every
    // pixel.
    static_assert(SHIFT == 6 && TSRASTERPOLYZ_DEPTH_NEAREST == 0xFFFF);
    if (len == BLOCK)
    {
        const __m128i bias = _mm_set1_epi32(0x8000);
        const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        const __m128i step4 = _mm_set1_epi32(4 * zStep);
        const __m128i z0 = _mm_setr_epi32(z, z + zStep, z + 2 * zStep, z + 3 * zStep);
        const __m128i z1 = _mm_add_epi32(z0, step4), z2 = _mm_add_epi32(z1, step4), z3 = _mm_add_epi32(z2, step4);
        auto narrow = [&](__m128i a, __m128i b)
        {
            return _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(a, SHIFT), bias),
                                   _mm_sub_epi32(_mm_srai_epi32(b, SHIFT), bias));
        };
        const __m128i newLow = narrow(z0, z1), newHigh = narrow(z2, z3);
        __m128i* const at = reinterpret_cast<__m128i*>(depth);
        const __m128i oldLow = _mm_xor_si128(_mm_loadu_si128(at), flip);
        const __m128i oldHigh = _mm_xor_si128(_mm_loadu_si128(at + 1), flip);
        _mm_storeu_si128(at, _mm_xor_si128(_mm_max_epi16(newLow, oldLow), flip));
        _mm_storeu_si128(at + 1, _mm_xor_si128(_mm_max_epi16(newHigh, oldHigh), flip));
        return static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpgt_epi16(newLow, oldLow), _mm_cmpgt_epi16(newHigh, oldHigh))));
    }
#endif
    uint32_t mask = 0;
    for (int32_t i = 0; i < len; ++i)
    {
        const uint32_t d = tsRasterPolyZ_DepthValue(z, SHIFT);
        if (d > depth[i])
        {
            depth[i] = static_cast<uint16_t>(d);
            mask |= 1u << i;
        }
        z += zStep;
    }
    return mask;
}

// nearestToInt of four floats: the start and the steps of a run's u and v. These drawers run in the
// default round-to-nearest mode, where the processor's conversion rounds half to even as nearestToInt
// does and gives INT32_MIN, its indefinite, for NaN and for every float outside the 32-bit range (no
// float lies in the gaps between the two range tests), so one packed conversion makes all four.
struct tNearest4
{
    int32_t u, v, du, dv;
};

inline tNearest4 NearestToInt4(float u, float v, float du, float dv)
{
#if defined(__SSE2__)
    alignas(16) int32_t r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), _mm_cvtps_epi32(_mm_setr_ps(u, v, du, dv)));
    return {r[0], r[1], r[2], r[3]};
#else
    return {nearestToInt(u), nearestToInt(v), nearestToInt(du), nearestToInt(dv)};
#endif
}

// Draws the colours of a run of len pixels whose depth pass gave mask; pixel i takes the texel at
// (u + i du, v + i dv), lit through rowOf(i) in the Flat and Gouraud families. A run that passed whole
// is drawn straight through.
template <tsRasterLight Light, int VShift, typename RowOf>
inline void DrawRun(uint8_t* out, uint32_t mask, int32_t len, int32_t u, int32_t v, int32_t du, int32_t dv,
                    RowOf rowOf)
{
    const uint8_t* texels = tsRasterPolyZ_texels;
    const uint32_t uMask = tsRasterPolyZ_uMask;
    const uint32_t vMask = tsRasterPolyZ_vMask;
    const int vShift = VShift == ANY ? 16 - tsRasterPolyZ_log2Width : VShift;
    auto pixel = [&](int32_t i)
    {
        const uint32_t t = tsRaster_Texel<VShift>(texels, u, v, uMask, vMask, vShift);
        if constexpr (Light == Full)
            out[i] = static_cast<uint8_t>(t);
        else
            out[i] = rowOf(i)[t];
    };
    if (mask == (1u << len) - 1u)
    {
        for (int32_t i = 0; i < len; ++i, u += du, v += dv)
            pixel(i);
    }
    else
    {
        for (int32_t i = 0; i < len; ++i, u += du, v += dv)
            if (mask & (1u << i)) pixel(i);
    }
}

// Light rows of a run: one per pixel in heads and tails, one per pair of pixels in blocks of 16.
struct Lighting
{
    int32_t light; // at the run's first pixel
    int32_t step;

    const uint8_t* RowOfPixel(int32_t i) const
    {
        return tsRasterPolyZ_lightRow + tsRaster_LightRow(light + i * step) * 256;
    }
};

template <tsRasterLight Light, int VShift>
inline void DrawPerPixel(uint8_t* out, uint32_t mask, int32_t len, int32_t u, int32_t v, int32_t du,
                         int32_t dv, const Lighting& lighting)
{
    if constexpr (Light == Gouraud)
        DrawRun<Light, VShift>(out, mask, len, u, v, du, dv,
                               [&](int32_t i) { return lighting.RowOfPixel(i); });
    else
    {
        const uint8_t* const row = tsRasterPolyZ_lightRow;
        DrawRun<Light, VShift>(out, mask, len, u, v, du, dv, [row](int32_t) { return row; });
    }
}

// The colours of a block from its texel offsets at[0..15], pixel i lit through rowOf(i).
template <tsRasterLight Light, typename RowOf>
[[gnu::always_inline]] inline void DrawOffsets(uint8_t* out, uint32_t mask, const uint32_t* at, RowOf rowOf)
{
    const uint8_t* texels = tsRasterPolyZ_texels;
    auto pixel = [&](int32_t i)
    {
        const uint32_t t = texels[at[i]];
        if constexpr (Light == Full)
            out[i] = static_cast<uint8_t>(t);
        else
            out[i] = rowOf(i)[t];
    };
    if (mask == (1u << BLOCK) - 1u)
    {
        for (int32_t i = 0; i < BLOCK; ++i)
            pixel(i);
    }
    else
    {
        for (int32_t i = 0; i < BLOCK; ++i)
            if (mask & (1u << i)) pixel(i);
    }
}

// A block's texel offsets are made four at a time in the vector unit, leaving its pixel loop with
// the loads and stores.
template <tsRasterLight Light>
[[gnu::always_inline]] inline void DrawBlockOffsets(uint8_t* out, uint32_t mask, const uint32_t* at,
                                                    const Lighting& lighting);

template <tsRasterLight Light, int VShift>
[[gnu::always_inline]] inline void DrawBlock(uint8_t* out, uint32_t mask, int32_t u, int32_t v, int32_t du,
                                             int32_t dv, const Lighting& lighting)
{
    alignas(16) uint32_t at[BLOCK];
    uint32_t ru = static_cast<uint32_t>(u), rv = static_cast<uint32_t>(v);
    tsRaster_RunOffsets<VShift>(at, ru, rv, static_cast<uint32_t>(du), static_cast<uint32_t>(dv),
                                tsRasterPolyZ_uMask, tsRasterPolyZ_vMask, 16 - tsRasterPolyZ_log2Width);
    DrawBlockOffsets<Light>(out, mask, at, lighting);
}

// The colours of a block from its texel offsets.
template <tsRasterLight Light>
[[gnu::always_inline]] inline void DrawBlockOffsets(uint8_t* out, uint32_t mask, const uint32_t* at,
                                                    const Lighting& lighting)
{
    if constexpr (Light == Gouraud)
    {
        // Pixels 2k and 2k + 1 share the row of the light at pixel 2k; most blocks have but one.
        if (tsRaster_OneLightRow(lighting.light, lighting.step, BLOCK - 2))
        {
            const uint8_t* const row = lighting.RowOfPixel(0);
            DrawOffsets<Light>(out, mask, at, [&](int32_t) { return row; });
            return;
        }
        const uint8_t* rows[BLOCK / 2];
        for (int32_t k = 0; k < BLOCK / 2; ++k)
            rows[k] = lighting.RowOfPixel(2 * k);
        DrawOffsets<Light>(out, mask, at, [&](int32_t i) { return rows[i >> 1]; });
    }
    else
    {
        // The row in a local: a byte stored may alias the module's pointer and would have it reloaded.
        const uint8_t* const row = tsRasterPolyZ_lightRow;
        DrawOffsets<Light>(out, mask, at, [row](int32_t) { return row; });
    }
}

// The colours of a run of len pixels (1 to 16) from its texel offsets at[0..len-1], whose depth pass
// gave mask, each pixel lit through its own row as DrawPerPixel lights it.
template <tsRasterLight Light>
[[gnu::always_inline]] inline void DrawRunOffsets(uint8_t* out, uint32_t mask, int32_t len,
                                                  const uint32_t* at, const Lighting& lighting)
{
    const uint8_t* const texels = tsRasterPolyZ_texels;
    // The table in a local: a byte stored may alias the module's pointer and would have it reloaded.
    const uint8_t* const table = tsRasterPolyZ_lightRow;
    auto pixel = [&](int32_t i)
    {
        const uint32_t t = texels[at[i]];
        if constexpr (Light == Full)
            out[i] = static_cast<uint8_t>(t);
        else if constexpr (Light == Flat)
            out[i] = table[t];
        else
            out[i] = table[tsRaster_LightRow(lighting.light + i * lighting.step) * 256 + t];
    };
    if (mask == (1u << len) - 1u)
    {
        for (int32_t i = 0; i < len; ++i)
            pixel(i);
    }
    else
    {
        for (int32_t i = 0; i < len; ++i)
            if (mask & (1u << i)) pixel(i);
    }
}

#if defined(__SSE2__)
// What a perspective row's blocks keep in the vector unit: the depth lanes' steps (0, 1, 2 and 3
// steps, and four steps), the mip level as a shift count and the rounding biases (u, v, 0, 0).
struct tBlockLanes
{
    __m128i zLanes, zStep4, level, bias;
};

inline tBlockLanes BlockLanes(int32_t zStep, int32_t level)
{
    const __m128i step = _mm_set1_epi32(zStep);
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), upper = _mm_setr_epi32(0, 0, -1, -1);
    return tBlockLanes{
        _mm_add_epi32(_mm_and_si128(step, odd), _mm_and_si128(_mm_slli_epi32(step, 1), upper)),
        _mm_slli_epi32(step, 2), _mm_cvtsi32_si128(level),
        _mm_setr_epi32(tsRasterPolyZ_uBias, tsRasterPolyZ_vBias, 0, 0)};
}

// The depth pass of a block whose first pixel has depth z, as DepthPass makes it: the lanes are z
// plus 0 .. 15 steps, wrapping as the single accumulator does.
template <bool Window = false>
[[gnu::always_inline]] inline uint32_t DepthBlock(uint16_t* depth, int32_t z, const tBlockLanes& lanes,
                                                  __m128i validLow = __m128i{}, __m128i validHigh = __m128i{})
{
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i z0 = _mm_add_epi32(_mm_set1_epi32(z), lanes.zLanes);
    const __m128i z1 = _mm_add_epi32(z0, lanes.zStep4), z2 = _mm_add_epi32(z1, lanes.zStep4),
                  z3 = _mm_add_epi32(z2, lanes.zStep4);
    auto narrow = [&](__m128i a, __m128i b)
    {
        return _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(a, SHIFT), bias),
                               _mm_sub_epi32(_mm_srai_epi32(b, SHIFT), bias));
    };
    __m128i newLow = narrow(z0, z1), newHigh = narrow(z2, z3);
    if constexpr (Window)
    {
        // Lanes outside the run take the least value, which neither passes nor changes what is
        // stored.
        newLow = _mm_or_si128(_mm_and_si128(validLow, newLow), _mm_andnot_si128(validLow, flip));
        newHigh = _mm_or_si128(_mm_and_si128(validHigh, newHigh), _mm_andnot_si128(validHigh, flip));
    }
    __m128i* const at = reinterpret_cast<__m128i*>(depth);
    const __m128i oldLow = _mm_xor_si128(_mm_loadu_si128(at), flip);
    const __m128i oldHigh = _mm_xor_si128(_mm_loadu_si128(at + 1), flip);
    _mm_storeu_si128(at, _mm_xor_si128(_mm_max_epi16(newLow, oldLow), flip));
    _mm_storeu_si128(at + 1, _mm_xor_si128(_mm_max_epi16(newHigh, oldHigh), flip));
    return static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpgt_epi16(newLow, oldLow), _mm_cmpgt_epi16(newHigh, oldHigh))));
}

// Lanes j with 16 - i <= j < 32 - i of the table are set: loaded from entry 16 - first, the lanes from
// a run's first pixel on; from entry 32 - end, those before its end.
alignas(16) constexpr uint16_t WINDOW_LANES[48] = {
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0};

// The depth pass of a head or a tail of len pixels in a row of at least sixteen, made on the sixteen
// pixels from the row's first (the head) or up to its last (the tail), which the row holds; first is
// where the run starts in them. The mask comes back with bit 0 for the run's first pixel.
[[gnu::always_inline]] inline uint32_t DepthWindow(uint16_t* depth, int32_t z, const tBlockLanes& lanes,
                                                   int32_t zStep, int32_t first, int32_t len)
{
    const __m128i* starts = reinterpret_cast<const __m128i*>(WINDOW_LANES + 16 - first);
    const __m128i* ends = reinterpret_cast<const __m128i*>(WINDOW_LANES + 32 - (first + len));
    const __m128i validLow = _mm_and_si128(_mm_loadu_si128(starts), _mm_loadu_si128(ends));
    const __m128i validHigh = _mm_and_si128(_mm_loadu_si128(starts + 1), _mm_loadu_si128(ends + 1));
    const int32_t zw =
        static_cast<int32_t>(static_cast<uint32_t>(z) - static_cast<uint32_t>(first) * static_cast<uint32_t>(zStep));
    return DepthBlock<true>(depth - first, zw, lanes, validLow, validHigh) >> first;
}

// The texel offsets of a block, as tsRaster_RunOffsets makes them, from the four rounded values of
// the run (u, v and their steps, in 16.16 at mip level 0) without leaving the vector unit: moved to
// the mip level and biased, then spread over the lanes.
template <int VShift>
[[gnu::always_inline]] inline void BlockOffsets(uint32_t* at, __m128i rounded, const tBlockLanes& lanes)
{
    const __m128i q = _mm_add_epi32(_mm_sra_epi32(rounded, lanes.level), lanes.bias);
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), upper = _mm_setr_epi32(0, 0, -1, -1);
    const __m128i du = _mm_shuffle_epi32(q, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128i dv = _mm_shuffle_epi32(q, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i lu = _mm_add_epi32(_mm_shuffle_epi32(q, 0),
                               _mm_add_epi32(_mm_and_si128(du, odd), _mm_and_si128(_mm_slli_epi32(du, 1), upper)));
    __m128i lv = _mm_add_epi32(_mm_shuffle_epi32(q, _MM_SHUFFLE(1, 1, 1, 1)),
                               _mm_add_epi32(_mm_and_si128(dv, odd), _mm_and_si128(_mm_slli_epi32(dv, 1), upper)));
    const __m128i du4 = _mm_slli_epi32(du, 2), dv4 = _mm_slli_epi32(dv, 2);
    const __m128i um = _mm_set1_epi32(static_cast<int32_t>(tsRasterPolyZ_uMask));
    const __m128i vm = _mm_set1_epi32(static_cast<int32_t>(tsRasterPolyZ_vMask));
    const __m128i count = _mm_cvtsi32_si128(VShift == ANY ? 16 - tsRasterPolyZ_log2Width : VShift);
    for (int k = 0; k < BLOCK; k += 4)
    {
        const __m128i row = _mm_and_si128(_mm_srl_epi32(lv, count), vm);
        const __m128i col = _mm_srli_epi32(_mm_and_si128(lu, um), 16);
        _mm_store_si128(reinterpret_cast<__m128i*>(at + k), _mm_add_epi32(row, col));
        lu = _mm_add_epi32(lu, du4);
        lv = _mm_add_epi32(lv, dv4);
    }
}
#endif

// The affine family: the set-up of the fillers' own affine span with the depth shift 6, then blocks of
// 16 from the row's first pixel and a tail.
template <tsRasterLight Light, int VShift>
void AffineFamily(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterPolyZ_Row r;
    if (!tsRasterPolyZ_SpanRow(left, right, &r)) return;
    const int32_t pre = r.xl - left->x;
    const int32_t recip = tsSpanBuffer_recipFixed[r.count];
    const int32_t level = tsRasterPolyZ_mipLevel;
    const int32_t du = tsRaster_MulShift16(right->u - left->u, recip);
    const int32_t dv = tsRaster_MulShift16(right->v - left->v, recip);
    int32_t u = ((left->u + tsRaster_MulShift16(pre, du)) >> level) + tsRasterPolyZ_uBias;
    int32_t v = ((left->v + tsRaster_MulShift16(pre, dv)) >> level) + tsRasterPolyZ_vBias;
    const int32_t uStep = du >> level;
    const int32_t vStep = dv >> level;
    const float dz = (right->ooz - left->ooz) * tsSpanBuffer_recipFloat[r.count];
    const int32_t zStep = tsRasterPolyZ_FixedDepth(dz);
    int32_t z = tsRasterPolyZ_FixedDepth(left->ooz + (static_cast<float>(pre) / 65536.0f) * dz);
    Lighting lighting{0, 0};
    if constexpr (Light == Gouraud)
    {
        lighting.step = tsRaster_LightStep(left->light, right->light, r.count);
        lighting.light = left->light + tsRaster_MulShift16(pre, lighting.step);
    }

    const tsRasterSpanZ_Plan plan = tsRasterSpanZ_PlanRow(r.x0, r.count, false);
    uint8_t* out = r.colour;
    uint16_t* depth = r.depth;
    for (int32_t b = 0; b < plan.blocks; ++b)
    {
        const uint32_t mask = DepthPass(depth, z, zStep, BLOCK);
        if (mask) DrawBlock<Light, VShift>(out, mask, u, v, uStep, vStep, lighting);
        z += BLOCK * zStep;
        u += BLOCK * uStep;
        v += BLOCK * vStep;
        lighting.light += BLOCK * lighting.step;
        out += BLOCK;
        depth += BLOCK;
    }
    if (plan.tail > 0)
    {
        const uint32_t mask = DepthPass(depth, z, zStep, plan.tail);
        if (mask) DrawPerPixel<Light, VShift>(out, mask, plan.tail, u, v, uStep, vStep, lighting);
    }
}

// The perspective family: u and v divided out at the row's start and at the end of every run, the
// runs' starts on columns that are multiples of 16, u and v stepped in 16.16 inside a run and 1/z
// stepped by the polygon's fixed-point gradient across the whole row.
template <tsRasterLight Light, int VShift>
void PerspFamily(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterPolyZ_Row r;
    if (!tsRasterPolyZ_SpanRow(left, right, &r)) return;

    const float gz = tsRasterPolyZ_dInvZdx, gu = tsRasterPolyZ_dUZdx, gv = tsRasterPolyZ_dVZdx;
    const float gz16 = tsRasterPolyZ_dInvZdx16, gu16 = tsRasterPolyZ_dUZdx16, gv16 = tsRasterPolyZ_dVZdx16;
    // The prestep to the first pixel is formed rounding toward zero in single precision; everything
    // after the depth start rounds to nearest.
    const float pre = static_cast<float>(r.xl - left->x) / 65536.0f;
    const stdFloat_Three start = chopMulAdd3(pre, left->ooz, gz, left->uoz, gu, left->voz, gv);
    const float iz = start.x, uz = start.y, vz = start.z;
    int32_t z = tsRasterPolyZ_FixedDepth(iz);
    const int32_t zStep = tsRasterPolyZ_dInvZdxFixed;
    const float zs = 1.0f / iz;
    float u = zs * uz; // u and v at the start of the next run
    float v = zs * vz;
    Lighting lighting{0, 0};
    if constexpr (Light == Gouraud)
    {
        lighting.step = tsRaster_LightStep(left->light, right->light, r.count);
        lighting.light = left->light + tsRaster_MulShift16(r.xl - left->x, lighting.step);
    }

    const int32_t level = tsRasterPolyZ_mipLevel;
    uint8_t* out = r.colour;
    uint16_t* depth = r.depth;
    // One run of len pixels, stepping towards (ue, ve) by k = 65536 / steps; a run that is wholly
    // hidden converts nothing.
#if defined(__SSE2__)
    const tBlockLanes lanes = BlockLanes(zStep, level);
    const int32_t lastWindow = r.count - BLOCK; // where the row's last sixteen pixels start
#endif
    auto run = [&](int32_t len, float ue, float ve, float k, bool block) __attribute__((always_inline))
    {
#if defined(__SSE2__)
        if (block)
        {
            // A block's depth pass and texel offsets stay in the vector unit; the rounding is
            // NearestToInt4's.
            const uint32_t mask = DepthBlock(depth, z, lanes);
            if (mask)
            {
                const __m128i rounded =
                    _mm_cvtps_epi32(_mm_setr_ps(u * 65536.0f, v * 65536.0f, (ue - u) * k, (ve - v) * k));
                alignas(16) uint32_t at[BLOCK];
                BlockOffsets<VShift>(at, rounded, lanes);
                DrawBlockOffsets<Light>(out, mask, at, lighting);
            }
            z += BLOCK * zStep;
            lighting.light += BLOCK * lighting.step;
            out += BLOCK;
            depth += BLOCK;
            u = ue;
            v = ve;
            return;
        }
#endif
#if defined(__SSE2__)
        // In a row of sixteen or more the head's and the tail's depth passes are made sixteen wide
        // too, over the window of the row that holds them.
        const uint32_t mask =
            lastWindow >= 0 ? DepthWindow(depth, z, lanes, zStep, std::max(0, static_cast<int32_t>(out - r.colour) - lastWindow), len)
                            : DepthPass(depth, z, zStep, len);
#else
        const uint32_t mask = DepthPass(depth, z, zStep, len);
#endif
        if (mask)
        {
            const tNearest4 n = NearestToInt4(u * 65536.0f, v * 65536.0f, (ue - u) * k, (ve - v) * k);
            const int32_t U = (n.u >> level) + tsRasterPolyZ_uBias;
            const int32_t V = (n.v >> level) + tsRasterPolyZ_vBias;
            const int32_t dU = len > 1 ? n.du >> level : 0;
            const int32_t dV = len > 1 ? n.dv >> level : 0;
            if (block)
                DrawBlock<Light, VShift>(out, mask, U, V, dU, dV, lighting);
            else
                DrawPerPixel<Light, VShift>(out, mask, len, U, V, dU, dV, lighting);
        }
        z += len * zStep;
        lighting.light += len * lighting.step;
        out += len;
        depth += len;
        u = ue;
        v = ve;
    };

    // The tail's last pixel comes back one run from the running values and then on by its steps,
    // unlike the fillers' own spans: the orders round apart by a bit, which moves the texel of a last
    // pixel that lies on a texel boundary, and these spans keep the pictures they have always drawn.
    tsRasterNearest a;
    tsRaster_WalkPersp<tsRasterTail::AheadFirst>(
        a, r.x0, r.count, iz, uz, vz, u, v, tsRasterPerspPlane{gz, gu, gv, gz16, gu16, gv16},
        [&](int32_t pixels, int32_t steps, float, float, float u1, float v1) __attribute__((always_inline))
        {
            // One pixel on its own needs no divide: it takes its own start, where the run before it
            // ended.
            const float k = steps > 0 ? 65536.0f * tsSpanBuffer_recipFloat[steps] : 0.0f;
            run(pixels, u1, v1, k, steps == BLOCK);
        });
}

#if TSRASTERSPANZ_WIDE
// tsRaster_OneLightRow for a run (steps 1 to 30) with the end in 32 bits, when small says the step is
// below 2^26 in size: the end then wraps only when the whole distance is past the 32-bit range and lies
// 2^16 rows off, never on the first pixel's row. A larger step crosses rows before its second pixel.
inline bool OneLightRowOfRun(int32_t light, int32_t step, bool small, int32_t steps)
{
    const uint32_t end = static_cast<uint32_t>(light) + static_cast<uint32_t>(step) * static_cast<uint32_t>(steps);
    return small && (light >> 16) == (static_cast<int32_t>(end) >> 16);
}

// chopMulAdd3 by the vector unit's own rounding toward zero, set on each operation: the same floats
// bit for bit (both are the exact results chopped), two operations a lane instead of the emulation's
// dozens, which every row waits for before its first division.
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline stdFloat_Three ChopPrestep(float p, float ax, float gx, float ay,
                                                                                   float gy, float az, float gz)
{
    constexpr int chop = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    auto lane = [p](float a, float g) __attribute__((always_inline)) TSRASTERSPANZ_WIDE_TARGET
    {
        const __m128 m = _mm_mul_round_ss(_mm_set_ss(p), _mm_set_ss(g), chop);
        return _mm_cvtss_f32(_mm_add_round_ss(_mm_set_ss(a), m, chop));
    };
    return {lane(ax, gx), lane(ay, gy), lane(az, gz)};
}

// The same as a call, for tsRasterSpanZ_WidePrestep.
TSRASTERSPANZ_WIDE_TARGET stdFloat_Three CalledPrestep(float p, float ax, float gx, float ay, float gy, float az, float gz)
{
    return ChopPrestep(p, ax, gx, ay, gy, az, gz);
}

// What every row of a polygon shares in the sixteen-lane members: the planes, the depth step, the
// texture, the light table and the canvas's buffers, taken from the module once for a batch of rows.
struct WidePolygon
{
    float gz, gu, gv, gz16, gu16, gv16;
    int32_t zStep;
    __m512i zLanes; // lane i: i steps of 1/z, the products wrapping as i single steps do
    __m128i level, bias, vShift;
    int32_t mipLevel, uBias, vBias; // level and bias as scalars
    // The texture and light table in locals: a byte stored may alias the module's pointers and would
    // have them reloaded on every run.
    const uint8_t* texels;
    const uint8_t* table;
    const uint8_t* trans; // the translucency table, for the translucent rows
    uint32_t uMask, vMask;
    bool windowFits; // whether the window can take the texture's runs
    uint8_t* colour;
    uint8_t* depth;
    int32_t colourPitch, depthPitch;
    int32_t width, height; // what both buffers hold
};

template <int VShift> [[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline WidePolygon LoadWidePolygon()
{
    WidePolygon g;
    g.gz = tsRasterPolyZ_dInvZdx;
    g.gu = tsRasterPolyZ_dUZdx;
    g.gv = tsRasterPolyZ_dVZdx;
    g.gz16 = tsRasterPolyZ_dInvZdx16;
    g.gu16 = tsRasterPolyZ_dUZdx16;
    g.gv16 = tsRasterPolyZ_dVZdx16;
    g.zStep = tsRasterPolyZ_dInvZdxFixed;
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    g.zLanes = _mm512_mullo_epi32(iota, _mm512_set1_epi32(g.zStep));
    g.mipLevel = tsRasterPolyZ_mipLevel;
    g.uBias = tsRasterPolyZ_uBias;
    g.vBias = tsRasterPolyZ_vBias;
    g.level = _mm_cvtsi32_si128(g.mipLevel);
    g.bias = _mm_setr_epi32(tsRasterPolyZ_uBias, tsRasterPolyZ_vBias, 0, 0);
    g.vShift = _mm_cvtsi32_si128(VShift == ANY ? 16 - tsRasterPolyZ_log2Width : VShift);
    g.texels = tsRasterPolyZ_texels;
    g.table = tsRasterPolyZ_lightRow;
    g.trans = tsRasterPolyZ_translucency;
    g.uMask = tsRasterPolyZ_uMask;
    g.vMask = tsRasterPolyZ_vMask;
    g.windowFits = false;
    if constexpr (constexpr int log2Width = tsRasterWindow_Log2Width(VShift); log2Width != 0)
        g.windowFits = tsRasterWindow_Fits<log2Width>(g.uMask, g.vMask);
    const tsCanvas* canvas = tsCamera_current->canvas;
    const tVBuffer* colour = canvas->colourBuffer;
    const tVBuffer* depth = canvas->depthBuffer;
    g.colour = colour->pixels;
    g.depth = depth->pixels;
    g.colourPitch = colour->format.bytesPerRow;
    g.depthPitch = depth->format.bytesPerRow;
    g.width = std::min(colour->format.width, depth->format.width);
    g.height = std::min(colour->format.height, depth->format.height);
    return g;
}

// Where each row of a batch starts, made for all its rows at once in the vector unit (lane i, row i)
// with the scalar code's operations in its order, so every value is the one a row alone would make.
// A row's set-up then waits neither on the row before it nor on its own divisions.
struct WideStarts
{
    alignas(32) int32_t count[TSRASTERSPANZ_ROWS]; // pixels as tsRasterPolyZ_SpanRow cuts them; 0: none
    alignas(32) int32_t x0[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t z[TSRASTERSPANZ_ROWS]; // 16.16 1/z at the first pixel, or the conversion's indefinite
    alignas(32) int32_t lead[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t full[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t last[TSRASTERSPANZ_ROWS];
    alignas(32) float iz[TSRASTERSPANZ_ROWS]; // 1/z at the first pixel
    alignas(32) float u[TSRASTERSPANZ_ROWS];  // u and v at the first pixel
    alignas(32) float v[TSRASTERSPANZ_ROWS];
    alignas(32) float leadU[TSRASTERSPANZ_ROWS]; // ... after the lead run
    alignas(32) float leadV[TSRASTERSPANZ_ROWS];
    alignas(32) float aheadO[TSRASTERSPANZ_ROWS]; // 1/z, u/z, v/z at the pixel after the first full run
    alignas(32) float aheadU[TSRASTERSPANZ_ROWS];
    alignas(32) float aheadV[TSRASTERSPANZ_ROWS];
    alignas(32) float w[TSRASTERSPANZ_ROWS]; // 1 / aheadO, where there is a full run
    alignas(32) float lastU[TSRASTERSPANZ_ROWS]; // u and v at the last pixel, where the last run has two or more
                                                 // (reached from the running values as Tail says)
    alignas(32) float lastV[TSRASTERSPANZ_ROWS];
    alignas(32) int32_t light[TSRASTERSPANZ_ROWS]; // Gouraud: the light at the first pixel and its step
    alignas(32) int32_t lightStep[TSRASTERSPANZ_ROWS];
};

// tsRaster_MulShift16 of each lane: the 64-bit products of the even and the odd lanes, each moved
// down by 16 and their low halves put back in their lanes.
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline __m512i MulShift16Lanes(const __m512i& a, const __m512i& b)
{
    const __m512i even = _mm512_srai_epi64(_mm512_mul_epi32(a, b), 16);
    const __m512i odd = _mm512_srai_epi64(_mm512_mul_epi32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32)), 16);
    return _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

template <tsRasterLight Light, tsRasterTail Tail>
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline void StartRows(const WidePolygon& g,
                                                                       const tsRasterSpanZ_Rows& rows, WideStarts* s)
{
    // Row i in lane i of 512-bit registers, where the rounding can be set on an operation.
    constexpr __mmask16 lanes = (1u << TSRASTERSPANZ_ROWS) - 1u;
    static_assert(TSRASTERSPANZ_ROWS <= 16);
#define TSRASTERSPANZ_LOADI(p) _mm512_maskz_loadu_epi32(lanes, p)
#define TSRASTERSPANZ_LOADF(p) _mm512_maskz_loadu_ps(lanes, p)
#define TSRASTERSPANZ_STOREI(p, x) _mm512_mask_storeu_epi32(p, lanes, x)
#define TSRASTERSPANZ_STOREF(p, x) _mm512_mask_storeu_ps(p, lanes, x)
    const __m512i zero = _mm512_setzero_si512();
    const __m512i fraction = _mm512_set1_epi32(TSRASTER_ONE - 1);
    const __m512i leftX = TSRASTERSPANZ_LOADI(rows.leftX);
    const __m512i rightX = TSRASTERSPANZ_LOADI(rows.rightX);
    const __m512i row = TSRASTERSPANZ_LOADI(rows.row);
    // tsRasterPolyZ_SpanRow: ceil(left x) up to ceil(right x), cut to the buffers and the tables.
    const __m512i xl = _mm512_andnot_si512(fraction, _mm512_add_epi32(leftX, fraction));
    const __m512i x0 = _mm512_srai_epi32(xl, 16);
    __m512i count = _mm512_sub_epi32(
        _mm512_srai_epi32(_mm512_andnot_si512(fraction, _mm512_add_epi32(rightX, fraction)), 16), x0);
    const __m512i width = _mm512_set1_epi32(g.width), height = _mm512_set1_epi32(g.height);
    const __mmask16 keep = _mm512_cmpgt_epi32_mask(count, zero) & _mm512_cmpge_epi32_mask(x0, zero) &
                           _mm512_cmpgt_epi32_mask(width, x0) & _mm512_cmpge_epi32_mask(row, zero) &
                           _mm512_cmpgt_epi32_mask(height, row);
    count = _mm512_min_epi32(_mm512_min_epi32(count, _mm512_sub_epi32(width, x0)),
                             _mm512_set1_epi32(TSSPANBUFFER_RECIP_SIZE - 1));
    count = _mm512_maskz_mov_epi32(keep, count);
    TSRASTERSPANZ_STOREI(s->count, count);
    TSRASTERSPANZ_STOREI(s->x0, x0);

    if constexpr (Light == Gouraud)
    {
        // tsRaster_LightStep, and the light stepped on to the first pixel.
        const __m512i leftLight = TSRASTERSPANZ_LOADI(rows.leftLight);
        const __m512i recip = _mm512_mask_i32gather_epi32(zero, lanes, count, tsRaster_recip, 4);
        __m512i step = MulShift16Lanes(_mm512_sub_epi32(TSRASTERSPANZ_LOADI(rows.rightLight), leftLight), recip);
        const __mmask16 flat = _mm512_cmplt_epi32_mask(step, zero) &
                               _mm512_cmpgt_epi32_mask(step, _mm512_set1_epi32(-TSRASTER_FLAT_LIGHT_STEP));
        step = _mm512_mask_mov_epi32(step, flat, zero);
        TSRASTERSPANZ_STOREI(s->lightStep, step);
        TSRASTERSPANZ_STOREI(s->light, _mm512_add_epi32(leftLight, MulShift16Lanes(_mm512_sub_epi32(xl, leftX), step)));
    }

    // The prestep, chopped as ChopPrestep chops it.
    constexpr int chop = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m512 pre =
        _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(xl, leftX)), _mm512_set1_ps(1.0f / 65536.0f));
    const __m512 iz = _mm512_add_round_ps(TSRASTERSPANZ_LOADF(rows.ooz),
                                          _mm512_mul_round_ps(pre, _mm512_set1_ps(g.gz), chop), chop);
    const __m512 uz = _mm512_add_round_ps(TSRASTERSPANZ_LOADF(rows.uoz),
                                          _mm512_mul_round_ps(pre, _mm512_set1_ps(g.gu), chop), chop);
    const __m512 vz = _mm512_add_round_ps(TSRASTERSPANZ_LOADF(rows.voz),
                                          _mm512_mul_round_ps(pre, _mm512_set1_ps(g.gv), chop), chop);
    TSRASTERSPANZ_STOREF(s->iz, iz);
    // tsRasterPolyZ_FixedDepth by one conversion rounding down. The conversion gives its indefinite
    // value, the least integer, for a value past the integer range or NaN (and for the least integer
    // itself): the row takes that one value the long way.
    TSRASTERSPANZ_STOREI(s->z, _mm512_cvt_roundps_epi32(_mm512_mul_ps(iz, _mm512_set1_ps(65536.0f)),
                                                        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 zs = _mm512_div_ps(one, iz);
    TSRASTERSPANZ_STOREF(s->u, _mm512_mul_ps(zs, uz));
    TSRASTERSPANZ_STOREF(s->v, _mm512_mul_ps(zs, vz));

    __m512i lead, full, last;
    tsRasterWindow_PlanRuns(x0, count, &lead, &full, &last);
    TSRASTERSPANZ_STOREI(s->lead, lead);
    TSRASTERSPANZ_STOREI(s->full, full);
    TSRASTERSPANZ_STOREI(s->last, last);

    // The lead run's end, and where the first full run ends.
    const __m512 n = _mm512_cvtepi32_ps(lead);
    const __m512 o = _mm512_add_ps(iz, _mm512_mul_ps(n, _mm512_set1_ps(g.gz)));
    const __m512 ou = _mm512_add_ps(uz, _mm512_mul_ps(n, _mm512_set1_ps(g.gu)));
    const __m512 ov = _mm512_add_ps(vz, _mm512_mul_ps(n, _mm512_set1_ps(g.gv)));
    const __m512 wl = _mm512_div_ps(one, o);
    TSRASTERSPANZ_STOREF(s->leadU, _mm512_mul_ps(ou, wl));
    TSRASTERSPANZ_STOREF(s->leadV, _mm512_mul_ps(ov, wl));
    const __mmask16 hasLead = _mm512_cmpgt_epi32_mask(lead, zero);
    const __m512 gz16 = _mm512_set1_ps(g.gz16), gu16 = _mm512_set1_ps(g.gu16), gv16 = _mm512_set1_ps(g.gv16);
    const __m512 aheadO = _mm512_add_ps(_mm512_mask_mov_ps(iz, hasLead, o), gz16);
    const __m512 aheadU = _mm512_add_ps(_mm512_mask_mov_ps(uz, hasLead, ou), gu16);
    const __m512 aheadV = _mm512_add_ps(_mm512_mask_mov_ps(vz, hasLead, ov), gv16);
    TSRASTERSPANZ_STOREF(s->aheadO, aheadO);
    TSRASTERSPANZ_STOREF(s->aheadU, aheadU);
    TSRASTERSPANZ_STOREF(s->aheadV, aheadV);
    TSRASTERSPANZ_STOREF(s->w, _mm512_div_ps(one, aheadO));

    // The last run's end: the planes stepped on run by run past the full runs, as the row steps them,
    // then back one run and on to the last pixel, in the order Tail gives.
    __m512 endO = aheadO, endU = aheadU, endV = aheadV;
    for (__m512i k = zero;; k = _mm512_add_epi32(k, _mm512_set1_epi32(1)))
    {
        const __mmask16 more = _mm512_mask_cmpgt_epi32_mask(lanes, full, k);
        if (!more) break;
        endO = _mm512_mask_add_ps(endO, more, endO, gz16);
        endU = _mm512_mask_add_ps(endU, more, endU, gu16);
        endV = _mm512_mask_add_ps(endV, more, endV, gv16);
    }
    const __m512 j = _mm512_cvtepi32_ps(_mm512_sub_epi32(last, _mm512_set1_epi32(1)));
    auto back = [&](const __m512& end, float d, const __m512& d16) __attribute__((always_inline))
                    TSRASTERSPANZ_WIDE_TARGET
    {
        const __m512 steps = _mm512_mul_ps(j, _mm512_set1_ps(d));
        if constexpr (Tail == tsRasterTail::StepsFirst)
            return _mm512_add_ps(_mm512_sub_ps(steps, d16), end);
        else
            return _mm512_add_ps(_mm512_sub_ps(end, d16), steps);
    };
    const __m512 lo = back(endO, g.gz, gz16);
    const __m512 lu = back(endU, g.gu, gu16);
    const __m512 lv = back(endV, g.gv, gv16);
    const __m512 e = _mm512_div_ps(one, lo);
    TSRASTERSPANZ_STOREF(s->lastU, _mm512_mul_ps(lu, e));
    TSRASTERSPANZ_STOREF(s->lastV, _mm512_mul_ps(lv, e));
#undef TSRASTERSPANZ_LOADI
#undef TSRASTERSPANZ_LOADF
#undef TSRASTERSPANZ_STOREI
#undef TSRASTERSPANZ_STOREF
}

// Where row i of a batch draws: its first pixel in both buffers, and the 16.16 1/z there (the long
// way where the batch's conversion gave its indefinite value).
struct WideRow
{
    uint8_t* colour;
    uint16_t* depth;
    int32_t z;
};

[[gnu::always_inline]] inline WideRow RowStart(const WidePolygon& g, const tsRasterSpanZ_Rows& rows,
                                               const WideStarts& s, int32_t i)
{
    const intptr_t row = rows.row[i];
    const int32_t x0 = s.x0[i];
    const int32_t z = s.z[i];
    return WideRow{g.colour + row * g.colourPitch + x0,
                   reinterpret_cast<uint16_t*>(g.depth + row * g.depthPitch) + x0,
                   z == INT32_MIN ? tsRasterPolyZ_FixedDepth(s.iz[i]) : z};
}

// The full runs of row i of a batch in order, as tsRaster_WalkPersp steps them: draw(ue, ve) for each,
// with u and v at its end, the division of the next run started before the run draws.
template <class Draw>
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline void WalkFullRuns(const WidePolygon& g, const WideStarts& s,
                                                                          int32_t i, Draw&& draw)
{
    float aheadO = s.aheadO[i], aheadU = s.aheadU[i], aheadV = s.aheadV[i]; // at the pixel after the next full run
    float w = s.w[i];
    const int32_t full = s.full[i];
    for (int32_t n = 0; n < full; ++n)
    {
        const float ue = aheadU * w, ve = aheadV * w;
        aheadO = aheadO + g.gz16;
        aheadU = aheadU + g.gu16;
        aheadV = aheadV + g.gv16;
        if (n + 1 < full) w = 1.0f / aheadO;
        draw(ue, ve);
    }
}

// WalkFullRuns with u and v as the two low lanes of one vector, (u, v, 0, 0): draw(end) for each full
// run, end holding u and v at its end, made by the same operations on the same floats.
template <class Draw>
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline void WalkFullRunsPaired(const WidePolygon& g, const WideStarts& s,
                                                                                int32_t i, Draw&& draw)
{
    float aheadO = s.aheadO[i]; // at the pixel after the next full run
    __m128 ahead = _mm_setr_ps(s.aheadU[i], s.aheadV[i], 0.0f, 0.0f);
    const __m128 step = _mm_setr_ps(g.gu16, g.gv16, 0.0f, 0.0f);
    float w = s.w[i];
    const int32_t full = s.full[i];
    for (int32_t n = 0; n < full; ++n)
    {
        const __m128 end = _mm_mul_ps(ahead, _mm_set1_ps(w));
        aheadO = aheadO + g.gz16;
        ahead = _mm_add_ps(ahead, step);
        if (n + 1 < full) w = 1.0f / aheadO;
        draw(end);
    }
}

// Draws row i of a batch from its start: the same walk, divisions and roundings as PerspFamily, and
// the same pixels, colours and depths. A run of any length has its depth pass made in one step over
// its own pixels (the loads and stores masked to them, so no window is needed), and its texel offsets
// for all sixteen pixels made at once.
template <tsRasterLight Light, int VShift>
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline void DrawWideRow(const WidePolygon& g,
                                                                         const tsRasterSpanZ_Rows& rows,
                                                                         const WideStarts& s, int32_t i)
{
    if (s.count[i] <= 0) return;
    const WideRow start = RowStart(g, rows, s, i);
    const int32_t z = start.z;
    const int32_t zStep = g.zStep;
    // u and v where the next run starts, as the two low lanes.
    __m128 uv = _mm_setr_ps(s.u[i], s.v[i], 0.0f, 0.0f);
    Lighting lighting{0, 0};
    if constexpr (Light == Gouraud)
    {
        lighting.step = s.lightStep[i];
        lighting.light = s.light[i];
    }

    uint8_t* out = start.colour;
    uint16_t* depth = start.depth;
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // The depth of each of the next run's pixels, lane i at z plus i steps; a run moves them all on by
    // its length in steps (wrapping as single steps do), so the row's depth stays in the vector unit.
    __m512i zl = _mm512_add_epi32(_mm512_set1_epi32(z), g.zLanes);
    const __m512i depthBias = _mm512_set1_epi32(0x8000);
    const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i level = g.level;
    const __m128i bias = g.bias;
    const __m128i vShift = g.vShift;
    const uint8_t* const texels = g.texels;
    const uint8_t* const table = g.table;
    const uint32_t texUMask = g.uMask, texVMask = g.vMask;
    const __m512i uMask = _mm512_set1_epi32(static_cast<int32_t>(texUMask));
    const __m512i vMask = _mm512_set1_epi32(static_cast<int32_t>(texVMask));
    // Whether the light step is small enough for OneLightRowOfRun's 32-bit test, once for the row.
    const bool smallLightStep = static_cast<uint32_t>(lighting.step) + (1u << 26) < (1u << 27);
    constexpr int log2Width = tsRasterWindow_Log2Width(VShift);
    const bool windowFits = g.windowFits;

    auto run = [&](int32_t len, const __m128& end, float k, bool block) __attribute__((always_inline))
                   TSRASTERSPANZ_WIDE_TARGET
    {
        // The depth pass as DepthPass makes it: moved down by 0x8000, narrowed with saturation (the
        // clamp of tsRasterPolyZ_DepthValue) and compared as signed values; only the passing pixels
        // are stored, which is what the larger of new and stored leaves.
        const __mmask16 live = static_cast<__mmask16>(0xFFFFu >> (BLOCK - len));
        const __m256i fresh =
            _mm512_cvtsepi32_epi16(_mm512_sub_epi32(_mm512_srai_epi32(zl, SHIFT), depthBias));
        const __m256i stored = _mm256_xor_si256(_mm256_maskz_loadu_epi16(live, depth), flip);
        const __mmask16 pass = _mm256_mask_cmpgt_epi16_mask(live, fresh, stored);
        _mm256_mask_storeu_epi16(depth, pass, _mm256_xor_si256(fresh, flip));
        const uint32_t mask = pass;
        if (mask)
        {
            // The rounding is NearestToInt4's, of u * 65536, v * 65536, (ue - u) * k and (ve - v) * k;
            // a one-pixel run's steps are never used.
            const __m128 scaled = _mm_mul_ps(uv, _mm_set1_ps(65536.0f));
            const __m128 steps = _mm_mul_ps(_mm_sub_ps(end, uv), _mm_set1_ps(k));
            const __m128i rounded = _mm_cvtps_epi32(_mm_movelh_ps(scaled, steps));
            const __m128i q = _mm_add_epi32(_mm_sra_epi32(rounded, level), bias);
            // A run within the window of 256 texels of its texture takes its colours by permutations.
            bool drawn = false;
            if constexpr (log2Width != 0)
            {
                if (windowFits && len >= 2)
                {
                    // A block's pixel pairs share a light row; a shorter run's pixels each take their own.
                    const uint8_t* row = nullptr;
                    bool oneRow = true;
                    if constexpr (Light == Gouraud)
                    {
                        oneRow = OneLightRowOfRun(lighting.light, lighting.step, smallLightStep,
                                                  block ? BLOCK - 2 : len - 1);
                        row = table + tsRaster_LightRow(lighting.light) * 256;
                    }
                    else if constexpr (Light == Flat)
                        row = table;
                    __m128i colours;
                    if (oneRow ? tsRasterWindow_Run<log2Width, true>(&colours, q, texels, texUMask, texVMask, row, len)
                        : block ? tsRasterWindow_Run<log2Width, true>(&colours, q, texels, texUMask, texVMask, nullptr) &&
                                      tsRasterWindow_LightPairs(&colours, colours, table, lighting.light,
                                                                lighting.step)
                                : tsRasterWindow_Run<log2Width, true>(&colours, q, texels, texUMask, texVMask, nullptr,
                                                                      len) &&
                                      tsRasterWindow_LightEach(&colours, colours, table, lighting.light,
                                                               lighting.step, len))
                    {
                        _mm_mask_storeu_epi8(out, static_cast<__mmask16>(mask), colours);
                        drawn = true;
                    }
                }
            }
            if (!drawn)
            {
                const __m512i du = _mm512_broadcastd_epi32(_mm_shuffle_epi32(q, 0xAA));
                const __m512i dv = _mm512_broadcastd_epi32(_mm_shuffle_epi32(q, 0xFF));
                const __m512i lu = _mm512_add_epi32(_mm512_broadcastd_epi32(q), _mm512_mullo_epi32(iota, du));
                const __m512i lv = _mm512_add_epi32(_mm512_broadcastd_epi32(_mm_shuffle_epi32(q, 0x55)),
                                                    _mm512_mullo_epi32(iota, dv));
                alignas(64) uint32_t at[BLOCK];
                _mm512_store_si512(at, _mm512_add_epi32(_mm512_and_si512(_mm512_srl_epi32(lv, vShift), vMask),
                                                        _mm512_srli_epi32(_mm512_and_si512(lu, uMask), 16)));
                if (block)
                    DrawBlockOffsets<Light>(out, mask, at, lighting);
                else
                    DrawRunOffsets<Light>(out, mask, len, at, lighting);
            }
        }
        zl = _mm512_add_epi32(zl, _mm512_set1_epi32(len * zStep));
        lighting.light += len * lighting.step;
        out += len;
        depth += len;
        uv = end;
    };

    // The walk of tsRaster_WalkPersp with the last run reached ahead first, written out here so that
    // its runs are drawn in this member's vector unit: each run's division is started before the run
    // before it draws.
    auto segment = [&](int32_t pixels, int32_t steps, const __m128& end) __attribute__((always_inline))
                   TSRASTERSPANZ_WIDE_TARGET
    {
        const float k = steps > 0 ? 65536.0f * tsSpanBuffer_recipFloat[steps] : 0.0f;
        run(pixels, end, k, steps == BLOCK);
    };
    const int32_t lead = s.lead[i], last = s.last[i];
    if (lead > 0) segment(lead, lead, _mm_setr_ps(s.leadU[i], s.leadV[i], 0.0f, 0.0f));
    // The full runs' step factor once for the row: a colour stored may alias the table and would have
    // it read again at every run.
    const float k16 = 65536.0f * tsSpanBuffer_recipFloat[BLOCK];
    WalkFullRunsPaired(g, s, i,
                       [&](const __m128& end) __attribute__((always_inline)) TSRASTERSPANZ_WIDE_TARGET
                       { run(BLOCK, end, k16, true); });
    if (last >= 2)
        segment(last, last - 1, _mm_setr_ps(s.lastU[i], s.lastV[i], 0.0f, 0.0f));
    else if (last == 1)
        segment(1, 0, uv);
}

// The perspective family sixteen lanes wide, a batch of rows at a time: their starts together, then
// each row drawn from its start.
template <tsRasterLight Light, int VShift>
TSRASTERSPANZ_WIDE_TARGET void PerspRowsWide(const tsRasterSpanZ_Rows* rows)
{
    const WidePolygon g = LoadWidePolygon<VShift>();
    WideStarts s;
    StartRows<Light, tsRasterTail::AheadFirst>(g, *rows, &s);
    for (int32_t i = 0; i < rows->count; ++i)
        DrawWideRow<Light, VShift>(g, *rows, s, i);
}

// Draws row i of a batch as the fillers' own perspective span of the translucent Gouraud group draws
// it at the depth shift 6: the same row, prestep (chopped as ChopPrestep chops it), walk (steps first
// at the tail), divisions, roundings and run starts, so the same pixels, colours and depths. Only the
// runs are drawn otherwise: each run's depth pass, texel offsets and light rows are made for all its
// pixels at once, leaving each passing pixel its texel, light and blend lookups. Every pixel is lit
// through its own row.
[[gnu::always_inline]] TSRASTERSPANZ_WIDE_TARGET inline void DrawTranslucentRow(const WidePolygon& g,
                                                                                const tsRasterSpanZ_Rows& rows,
                                                                                const WideStarts& s, int32_t i)
{
    if (s.count[i] <= 0) return;
    const WideRow start = RowStart(g, rows, s, i);
    const int32_t zStep = g.zStep;
    const int32_t lightStep = s.lightStep[i];
    int32_t light = s.light[i];

    const uint8_t* const texels = g.texels;
    const uint8_t* const table = g.table;
    const uint8_t* const trans = g.trans;
    const __m512i uMask = _mm512_set1_epi32(static_cast<int32_t>(g.uMask));
    const __m512i vMask = _mm512_set1_epi32(static_cast<int32_t>(g.vMask));
    const __m128i vShift = g.vShift;
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Lane i of the next run's depths and lights is i steps on from its first pixel, wrapping as the
    // single accumulators do.
    __m512i zl = _mm512_add_epi32(_mm512_set1_epi32(start.z), g.zLanes);
    const __m512i lightLanes = _mm512_mullo_epi32(iota, _mm512_set1_epi32(lightStep));
    const __m512i depthBias = _mm512_set1_epi32(0x8000);
    const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
    const __m512i rowMask = _mm512_set1_epi32(TSRASTER_LIGHT_ROWS - 1);

    uint8_t* colour = start.colour;
    uint16_t* depth = start.depth;
    auto draw = [&](const tsRasterPolyZ_PerspRuns::Run& run) __attribute__((always_inline)) TSRASTERSPANZ_WIDE_TARGET
    {
        // The depth pass as DrawWideRow makes it.
        const int32_t len = run.pixels; // 1 to 16
        const __mmask16 live = static_cast<__mmask16>(0xFFFFu >> (BLOCK - len));
        const __m256i fresh = _mm512_cvtsepi32_epi16(_mm512_sub_epi32(_mm512_srai_epi32(zl, SHIFT), depthBias));
        const __m256i stored = _mm256_xor_si256(_mm256_maskz_loadu_epi16(live, depth), flip);
        const __mmask16 pass = _mm256_mask_cmpgt_epi16_mask(live, fresh, stored);
        _mm256_mask_storeu_epi16(depth, pass, _mm256_xor_si256(fresh, flip));
        if (pass)
        {
            const __m512i lu =
                _mm512_add_epi32(_mm512_set1_epi32(run.u), _mm512_mullo_epi32(iota, _mm512_set1_epi32(run.du)));
            const __m512i lv =
                _mm512_add_epi32(_mm512_set1_epi32(run.v), _mm512_mullo_epi32(iota, _mm512_set1_epi32(run.dv)));
            alignas(64) uint32_t at[BLOCK];
            alignas(64) uint32_t rowAt[BLOCK];
            _mm512_store_si512(at, _mm512_add_epi32(_mm512_and_si512(_mm512_srl_epi32(lv, vShift), vMask),
                                                    _mm512_srli_epi32(_mm512_and_si512(lu, uMask), 16)));
            const __m512i lights = _mm512_add_epi32(_mm512_set1_epi32(light), lightLanes);
            _mm512_store_si512(rowAt, _mm512_slli_epi32(_mm512_and_si512(_mm512_srai_epi32(lights, 16), rowMask), 8));
            auto pixel = [&](int32_t k) __attribute__((always_inline))
            { colour[k] = trans[table[rowAt[k] + texels[at[k]]] * 256u + colour[k]]; };
            // A full run that passed whole is drawn straight through, in a loop of a fixed count that
            // ends without a misprediction.
            if (pass == 0xFFFF)
            {
                for (int32_t k = 0; k < BLOCK; ++k)
                    pixel(k);
            }
            else
            {
                for (uint32_t m = pass; m != 0; m &= m - 1)
                    pixel(__builtin_ctz(m));
            }
        }
        const uint32_t n = static_cast<uint32_t>(len);
        zl = _mm512_add_epi32(zl, _mm512_set1_epi32(static_cast<int32_t>(n * static_cast<uint32_t>(zStep))));
        light = static_cast<int32_t>(static_cast<uint32_t>(light) + n * static_cast<uint32_t>(lightStep));
        colour += len;
        depth += len;
    };

    // The walk of tsRaster_WalkPersp from the row's start, written out here so that its runs are drawn
    // in this vector unit: each run's division is started before the run before it draws.
    tsRasterPolyZ_PerspRuns runs{g.mipLevel, g.uBias, g.vBias};
    auto segment = [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
                       __attribute__((always_inline)) TSRASTERSPANZ_WIDE_TARGET
    {
        tsRasterPolyZ_PerspRuns::Run before;
        if (runs.Queue(runs.Next(pixels, steps, u0, v0, u1, v1), &before)) draw(before);
    };
    float u = s.u[i], v = s.v[i]; // where the next run starts
    const int32_t lead = s.lead[i], last = s.last[i];
    if (lead > 0)
    {
        segment(lead, lead, u, v, s.leadU[i], s.leadV[i]);
        u = s.leadU[i];
        v = s.leadV[i];
    }
    WalkFullRuns(g, s, i,
                 [&](float ue, float ve) __attribute__((always_inline)) TSRASTERSPANZ_WIDE_TARGET
                 {
                     segment(BLOCK, BLOCK, u, v, ue, ve);
                     u = ue;
                     v = ve;
                 });
    if (last >= 2)
        segment(last, last - 1, u, v, s.lastU[i], s.lastV[i]);
    else if (last == 1)
        segment(1, 0, u, v, u, v);
    if (runs.queued) draw(runs.pending);
}

// The translucent Gouraud rows sixteen lanes wide, a batch at a time: their starts together, then
// each row drawn from its start.
TSRASTERSPANZ_WIDE_TARGET void PerspGouraudTranslucentRows(const tsRasterSpanZ_Rows* rows)
{
    const WidePolygon g = LoadWidePolygon<ANY>();
    WideStarts s;
    StartRows<Gouraud, tsRasterTail::StepsFirst>(g, *rows, &s);
    for (int32_t i = 0; i < rows->count; ++i)
        DrawTranslucentRow(g, *rows, s, i);
}

// One row of the translucent Gouraud rows: a batch of one.
TSRASTERSPANZ_WIDE_TARGET void PerspGouraudTranslucentWide(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterSpanZ_Rows rows{};
    rows.count = 1;
    tsRasterSpanZ_SetRow(&rows, 0, left, right);
    PerspGouraudTranslucentRows(&rows);
}

// One row of the sixteen-lane family: a batch of one.
template <tsRasterLight Light, int VShift>
TSRASTERSPANZ_WIDE_TARGET void PerspFamilyWide(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterSpanZ_Rows rows{};
    rows.count = 1;
    tsRasterSpanZ_SetRow(&rows, 0, left, right);
    PerspRowsWide<Light, VShift>(&rows);
}
#endif

// A perspective member: sixteen lanes wide where they are on, else the narrow family.
template <tsRasterLight Light, int VShift> void PerspMember(const tsRasterEdge* left, const tsRasterEdge* right)
{
#if TSRASTERSPANZ_WIDE
    if (wideMembers) return PerspFamilyWide<Light, VShift>(left, right);
#endif
    PerspFamily<Light, VShift>(left, right);
}
} // namespace

int tsRasterSpanZ_WidthIndex(int32_t bytesPerRow)
{
    // Below 8 the key wraps round to a large unsigned number.
    const uint32_t key = static_cast<uint32_t>(bytesPerRow) - 8u;
    return key < WIDTH_MEMBERS.size() ? WIDTH_MEMBERS[key] : TSRASTERSPANZ_WANY;
}

stdFloat_Three tsRasterSpanZ_WidePrestep(float p, float ax, float gx, float ay, float gy, float az, float gz)
{
#if TSRASTERSPANZ_WIDE
    if (wideUnit) return CalledPrestep(p, ax, gx, ay, gy, az, gz);
#endif
    return chopMulAdd3(p, ax, gx, ay, gy, az, gz);
}

tsRasterSpanZ_RowsFn tsRasterSpanZ_PerspRows(tsRasterLight light, int member)
{
#if TSRASTERSPANZ_WIDE
    if (!wideMembers || member < 0 || member >= TSRASTERSPANZ_FAMILY_SIZE) return nullptr;
    constexpr tsRasterSpanZ_RowsFn rows[3][TSRASTERSPANZ_FAMILY_SIZE] = {
        {PerspRowsWide<Full, ANY>, PerspRowsWide<Full, 13>, PerspRowsWide<Full, 12>, PerspRowsWide<Full, 11>,
         PerspRowsWide<Full, 10>, PerspRowsWide<Full, 9>, PerspRowsWide<Full, 8>},
        {PerspRowsWide<Flat, ANY>, PerspRowsWide<Flat, 13>, PerspRowsWide<Flat, 12>, PerspRowsWide<Flat, 11>,
         PerspRowsWide<Flat, 10>, PerspRowsWide<Flat, 9>, PerspRowsWide<Flat, 8>},
        {PerspRowsWide<Gouraud, ANY>, PerspRowsWide<Gouraud, 13>, PerspRowsWide<Gouraud, 12>,
         PerspRowsWide<Gouraud, 11>, PerspRowsWide<Gouraud, 10>, PerspRowsWide<Gouraud, 9>,
         PerspRowsWide<Gouraud, 8>},
    };
    return rows[static_cast<int>(light)][member];
#else
    (void)light;
    (void)member;
    return nullptr;
#endif
}

tsRasterSpanFn tsRasterSpanZ_PerspGouraudTranslucent()
{
#if TSRASTERSPANZ_WIDE
    if (wideMembers) return PerspGouraudTranslucentWide;
#endif
    return nullptr;
}

tsRasterSpanZ_RowsFn tsRasterSpanZ_PerspGouraudTranslucentRows()
{
#if TSRASTERSPANZ_WIDE
    if (wideMembers) return PerspGouraudTranslucentRows;
#endif
    return nullptr;
}

int tsRasterSpanZ_UseWide(int on)
{
    wideMembers = on && wideUnit;
    return wideMembers ? 1 : 0;
}

tsRasterSpanZ_Plan tsRasterSpanZ_PlanRow(int32_t x0, int32_t count, bool alignToColumns)
{
    if (!alignToColumns) return tsRasterSpanZ_Plan{0, count / BLOCK, count % BLOCK};
    const tsRasterRuns runs = tsRaster_PlanRuns(x0, count);
    return tsRasterSpanZ_Plan{runs.lead, runs.full, runs.last};
}

void tsRasterSpanZ_AffineFullWAny(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, ANY>(left, right);
}

void tsRasterSpanZ_AffineFullW8(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, 13>(left, right);
}

void tsRasterSpanZ_AffineFullW16(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, 12>(left, right);
}

void tsRasterSpanZ_AffineFullW32(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, 11>(left, right);
}

void tsRasterSpanZ_AffineFullW64(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, 10>(left, right);
}

void tsRasterSpanZ_AffineFullW128(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, 9>(left, right);
}

void tsRasterSpanZ_AffineFullW256(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Full, 8>(left, right);
}

void tsRasterSpanZ_AffineFlatWAny(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, ANY>(left, right);
}

void tsRasterSpanZ_AffineFlatW8(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, 13>(left, right);
}

void tsRasterSpanZ_AffineFlatW16(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, 12>(left, right);
}

void tsRasterSpanZ_AffineFlatW32(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, 11>(left, right);
}

void tsRasterSpanZ_AffineFlatW64(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, 10>(left, right);
}

void tsRasterSpanZ_AffineFlatW128(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, 9>(left, right);
}

void tsRasterSpanZ_AffineFlatW256(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Flat, 8>(left, right);
}

void tsRasterSpanZ_AffineGouraudWAny(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, ANY>(left, right);
}

void tsRasterSpanZ_AffineGouraudW8(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, 13>(left, right);
}

void tsRasterSpanZ_AffineGouraudW16(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, 12>(left, right);
}

void tsRasterSpanZ_AffineGouraudW32(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, 11>(left, right);
}

void tsRasterSpanZ_AffineGouraudW64(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, 10>(left, right);
}

void tsRasterSpanZ_AffineGouraudW128(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, 9>(left, right);
}

void tsRasterSpanZ_AffineGouraudW256(const tsRasterEdge* left, const tsRasterEdge* right)
{
    AffineFamily<Gouraud, 8>(left, right);
}

void tsRasterSpanZ_PerspFullWAny(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, ANY>(left, right);
}

void tsRasterSpanZ_PerspFullW8(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, 13>(left, right);
}

void tsRasterSpanZ_PerspFullW16(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, 12>(left, right);
}

void tsRasterSpanZ_PerspFullW32(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, 11>(left, right);
}

void tsRasterSpanZ_PerspFullW64(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, 10>(left, right);
}

void tsRasterSpanZ_PerspFullW128(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, 9>(left, right);
}

void tsRasterSpanZ_PerspFullW256(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Full, 8>(left, right);
}

void tsRasterSpanZ_PerspFlatWAny(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, ANY>(left, right);
}

void tsRasterSpanZ_PerspFlatW8(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, 13>(left, right);
}

void tsRasterSpanZ_PerspFlatW16(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, 12>(left, right);
}

void tsRasterSpanZ_PerspFlatW32(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, 11>(left, right);
}

void tsRasterSpanZ_PerspFlatW64(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, 10>(left, right);
}

void tsRasterSpanZ_PerspFlatW128(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, 9>(left, right);
}

void tsRasterSpanZ_PerspFlatW256(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Flat, 8>(left, right);
}

void tsRasterSpanZ_PerspGouraudWAny(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, ANY>(left, right);
}

void tsRasterSpanZ_PerspGouraudW8(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, 13>(left, right);
}

void tsRasterSpanZ_PerspGouraudW16(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, 12>(left, right);
}

void tsRasterSpanZ_PerspGouraudW32(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, 11>(left, right);
}

void tsRasterSpanZ_PerspGouraudW64(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, 10>(left, right);
}

void tsRasterSpanZ_PerspGouraudW128(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, 9>(left, right);
}

void tsRasterSpanZ_PerspGouraudW256(const tsRasterEdge* left, const tsRasterEdge* right)
{
    PerspMember<Gouraud, 8>(left, right);
}

const tsRasterSpanFn tsRasterSpanZ_affineFull[TSRASTERSPANZ_FAMILY_SIZE] = {
    tsRasterSpanZ_AffineFullWAny, tsRasterSpanZ_AffineFullW8,  tsRasterSpanZ_AffineFullW16,
    tsRasterSpanZ_AffineFullW32,  tsRasterSpanZ_AffineFullW64, tsRasterSpanZ_AffineFullW128,
    tsRasterSpanZ_AffineFullW256};
const tsRasterSpanFn tsRasterSpanZ_affineFlat[TSRASTERSPANZ_FAMILY_SIZE] = {
    tsRasterSpanZ_AffineFlatWAny, tsRasterSpanZ_AffineFlatW8,  tsRasterSpanZ_AffineFlatW16,
    tsRasterSpanZ_AffineFlatW32,  tsRasterSpanZ_AffineFlatW64, tsRasterSpanZ_AffineFlatW128,
    tsRasterSpanZ_AffineFlatW256};
const tsRasterSpanFn tsRasterSpanZ_affineGouraud[TSRASTERSPANZ_FAMILY_SIZE] = {
    tsRasterSpanZ_AffineGouraudWAny, tsRasterSpanZ_AffineGouraudW8,  tsRasterSpanZ_AffineGouraudW16,
    tsRasterSpanZ_AffineGouraudW32,  tsRasterSpanZ_AffineGouraudW64, tsRasterSpanZ_AffineGouraudW128,
    tsRasterSpanZ_AffineGouraudW256};
const tsRasterSpanFn tsRasterSpanZ_perspFull[TSRASTERSPANZ_FAMILY_SIZE] = {
    tsRasterSpanZ_PerspFullWAny, tsRasterSpanZ_PerspFullW8,  tsRasterSpanZ_PerspFullW16,
    tsRasterSpanZ_PerspFullW32,  tsRasterSpanZ_PerspFullW64, tsRasterSpanZ_PerspFullW128,
    tsRasterSpanZ_PerspFullW256};
const tsRasterSpanFn tsRasterSpanZ_perspFlat[TSRASTERSPANZ_FAMILY_SIZE] = {
    tsRasterSpanZ_PerspFlatWAny, tsRasterSpanZ_PerspFlatW8,  tsRasterSpanZ_PerspFlatW16,
    tsRasterSpanZ_PerspFlatW32,  tsRasterSpanZ_PerspFlatW64, tsRasterSpanZ_PerspFlatW128,
    tsRasterSpanZ_PerspFlatW256};
const tsRasterSpanFn tsRasterSpanZ_perspGouraud[TSRASTERSPANZ_FAMILY_SIZE] = {
    tsRasterSpanZ_PerspGouraudWAny, tsRasterSpanZ_PerspGouraudW8,  tsRasterSpanZ_PerspGouraudW16,
    tsRasterSpanZ_PerspGouraudW32,  tsRasterSpanZ_PerspGouraudW64, tsRasterSpanZ_PerspGouraudW128,
    tsRasterSpanZ_PerspGouraudW256};
