#pragma once
// What every software polygon filler shares: the edge record, the reciprocal tables, 16.16 helpers,
// the texel fetch, the per-pixel shading of each lighting group and blend variant, and the planner
// that cuts a perspective row into runs of 16 pixels aligned to canvas columns, and the walk of those
// runs that every perspective drawer of the three rasterisers takes.
//
// Numbers on edges and spans are signed 16.16 fixed point. A span covers the pixels ceil(left x) to
// ceil(right x) - 1, an edge the rows ceil(upper y) to ceil(lower y) - 1. Fixed-point arithmetic wraps
// (the build uses -fwrapv); texel addresses are always masked into the texture, so even a wrapped
// coordinate reads inside it.

#include "tsSpanBuffer.h"
#include "tsVector.h"

#include "stdFloat.h"

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One side of a polygon being walked down. Each group of fillers fills only the fields it uses; the
// others stay as the filler cleared them.
struct tsRasterEdge
{
    int32_t x;        // 16.16 on the current row
    int32_t xStep;    // per row
    int32_t rowsLeft; // on the current polygon edge, the current row included
    int32_t vertex;   // lower end of the current polygon edge (the top vertex before the first walk)
    float ooz;        // 1/z, u/z, v/z on the current row: perspective groups, left edge only
    float oozStep;
    float uoz;
    float uozStep;
    float voz;
    float vozStep;
    int32_t u; // 16.16 texels of the largest mip level: affine groups
    int32_t uStep;
    int32_t v;
    int32_t vStep;
    int32_t light; // 16.16 level 0..63: Gouraud groups
    int32_t lightStep;
    int32_t row; // canvas row of the current row
    // x and xStep with 32 fraction bits: x is taken from xFine on every row (tsRaster_StepX), so that
    // a truncated step added row after row does not drift it off the edge's line.
    int64_t xFine;
    int64_t xStepFine;
};
static_assert(sizeof(tsRasterEdge) == 18 * 4 + 2 * 8);

// x and its step of an edge standing on its first row `edge->row`, from its upper vertex (xp, yp) and
// lower vertex (xq, yq), by the span buffer's edge rule.
inline void tsRaster_SetEdgeX(tsRasterEdge* edge, float xp, float yp, float xq, float yq)
{
    tsSpanBuffer_EdgeLine(xp, yp, xq, yq, edge->row, &edge->xFine, &edge->xStepFine);
    edge->x = tsSpanBuffer_FineToFixed(edge->xFine);
    edge->xStep = tsSpanBuffer_FineToFixed(edge->xStepFine);
}

// One row down an edge's line.
inline void tsRaster_StepX(tsRasterEdge* edge)
{
    edge->xFine += edge->xStepFine;
    edge->x = tsSpanBuffer_FineToFixed(edge->xFine);
}

// A span drawer fills the row between two edges of the polygon being drawn.
using tsRasterSpanFn = void (*)(const tsRasterEdge* left, const tsRasterEdge* right);

constexpr int TSRASTER_RECIP_SIZE = TSSPANBUFFER_RECIP_SIZE;
// The render library builds one pair of reciprocal tables at start-up; these are other names for them.
// Entry n: floor(65536 / n) and 1 / n; entry 0 a huge stand-in.
inline constexpr int32_t (&tsRaster_recip)[TSRASTER_RECIP_SIZE] = tsSpanBuffer_recipFixed;
inline constexpr float (&tsRaster_recipFloat)[TSRASTER_RECIP_SIZE] = tsSpanBuffer_recipFloat;

constexpr int32_t TSRASTER_ONE = 0x10000;
constexpr float TSRASTER_ONE_F = 65536.0f;
constexpr int32_t TSRASTER_BIAS_UP = 0x8000;   // a coordinate halfway between texels rounds up
constexpr int32_t TSRASTER_BIAS_DOWN = 0x7fff; // ... or down
// A light step falling by less than this many 1/65536 of a level per pixel is drawn flat: the
// rounded-down reciprocal would otherwise let a constant light creep into the next darker row.
constexpr int32_t TSRASTER_FLAT_LIGHT_STEP = 1310;
constexpr int TSRASTER_LIGHT_ROWS = 64;
constexpr int TSRASTER_RUN = 16; // pixels between two divisions of a perspective row
// A width family's member for any width takes its v shift at run time.
constexpr int TSRASTER_ANY_WIDTH = -1;

// The three vertices through which a polygon's texture planes are fitted: a triangle's own three, else
// the top and bottom vertex and, on the side whose first vertex does not lie (within a pixel) on the
// line between them, the vertex farthest in x from their middle. Shared by every textured set-up.
struct tsRasterPlaneVertices
{
    int32_t top, bottom, third;
};
tsRasterPlaneVertices tsRaster_ChoosePlaneVertices(const tsVector3* vertices, int32_t count, int32_t top,
                                                   int32_t bottom);

// Rounding bias of a texture coordinate from the signs of its screen gradients: a coordinate halfway
// between texels goes to the texel the span moves toward, or along a row where it does not change, the
// one the rows move toward. Not a number counts as falling.
template <typename T> inline int32_t tsRaster_Bias(T alongX, T alongY)
{
    return (alongX > 0 || (alongX == 0 && alongY >= 0)) ? TSRASTER_BIAS_UP : TSRASTER_BIAS_DOWN;
}

// Lighting groups and blend variants; the variant bits combine.
enum class tsRasterLight
{
    Full,   // texels or the colour as they are
    Flat,   // one light-table row for the polygon
    Gouraud // a light level interpolated per pixel
};
constexpr int TSRASTER_OPAQUE = 0;
constexpr int TSRASTER_TRANSLUCENT = 0x1; // blended over the canvas through the translucency table
constexpr int TSRASTER_KEYED = 0x2;       // texel 0 is not drawn

// truncToInt of a float, in one instruction where the processor has it: the truncating conversion
// gives INT32_MIN for NaN and for every float outside the 32-bit range, as truncToInt does, and no
// float lies between -2^31 - 1 and -2^31 to tell the two range tests apart.
inline int32_t tsRaster_TruncToInt(float x)
{
#if defined(__SSE__) || defined(_M_X64)
    return _mm_cvtt_ss2si(_mm_set_ss(x));
#else
    return truncToInt(x);
#endif
}

// Whether every light of a run, light + k * step for k = 0..steps, lies on one light-table row: so
// they do when both ends do and no sum wraps, for the row is the integer part and the lights move one
// way.
inline bool tsRaster_OneLightRow(int32_t light, int32_t step, int32_t steps)
{
    const int64_t end = int64_t{light} + int64_t{step} * steps;
    return end >= INT32_MIN && end <= INT32_MAX && (light >> 16) == (static_cast<int32_t>(end) >> 16);
}

// The ceiling of a 16.16 value, still in 16.16.
inline int32_t tsRaster_Ceil16(int32_t x)
{
    return (x + (TSRASTER_ONE - 1)) & ~(TSRASTER_ONE - 1);
}

// Bits 16..47 of the 64-bit product: a 16.16 number times a 16.16 number (or a fraction).
inline int32_t tsRaster_MulShift16(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// The per-pixel light step of a span of count pixels, with small falls flattened.
inline int32_t tsRaster_LightStep(int32_t leftLight, int32_t rightLight, int32_t count)
{
    const int32_t step = tsRaster_MulShift16(rightLight - leftLight, tsRaster_recip[count]);
    return (step < 0 && step > -TSRASTER_FLAT_LIGHT_STEP) ? 0 : step;
}

// Light-table row of a 16.16 light: its integer part modulo 64, so a light that strays out of 0..63
// wraps instead of reading outside the table.
inline uint32_t tsRaster_LightRow(int32_t light)
{
    return static_cast<uint32_t>(light >> 16) & (TSRASTER_LIGHT_ROWS - 1);
}

// The texel at 16.16 u and v (mip level and bias already applied). vShift is 16 - log2 width, a
// constant in the width-specialised drawers; uMask is (width - 1) << 16 and vMask (height - 1) <<
// log2 width, so u and v wrap and the texture tiles.
template <int VShift>
inline uint8_t tsRaster_Texel(const uint8_t* texels, int32_t u, int32_t v, uint32_t uMask, uint32_t vMask,
                              int vShiftAny)
{
    const int shift = VShift == TSRASTER_ANY_WIDTH ? vShiftAny : VShift;
    return texels[((static_cast<uint32_t>(v) >> shift) & vMask) + ((static_cast<uint32_t>(u) & uMask) >> 16)];
}

// The texel offsets of a run of TSRASTER_RUN pixels from 16.16 u and v stepping by du and dv, as
// tsRaster_Texel addresses them, into at[0..15]; u and v are left where the run's stepping reaches.
// The addresses of four pixels are made at once (the lanes step by four steps, which wraps as four
// single steps do), so a run's pixel loop is left with its loads and stores. Always inline: as a call
// its offsets and stepping would go through memory.
template <int VShift>
[[gnu::always_inline]] inline void tsRaster_RunOffsets(uint32_t* at, uint32_t& u, uint32_t& v, uint32_t du, uint32_t dv, uint32_t uMask,
                                uint32_t vMask, int vShiftAny)
{
    const int shift = VShift == TSRASTER_ANY_WIDTH ? vShiftAny : VShift;
#if defined(__SSE2__)
    // Lanes 0..3 start at the value plus 0, 1, 2 and 3 steps: the step in the odd lanes plus twice the
    // step in the upper two, made in the vector unit rather than lane by lane.
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), upper = _mm_setr_epi32(0, 0, -1, -1);
    const __m128i du1 = _mm_set1_epi32(static_cast<int32_t>(du));
    const __m128i dv1 = _mm_set1_epi32(static_cast<int32_t>(dv));
    auto lanes = [&](uint32_t start, __m128i step)
    {
        return _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(start)),
                             _mm_add_epi32(_mm_and_si128(step, odd), _mm_and_si128(_mm_slli_epi32(step, 1), upper)));
    };
    __m128i lu = lanes(u, du1);
    __m128i lv = lanes(v, dv1);
    const __m128i du4 = _mm_slli_epi32(du1, 2);
    const __m128i dv4 = _mm_slli_epi32(dv1, 2);
    const __m128i um = _mm_set1_epi32(static_cast<int32_t>(uMask));
    const __m128i vm = _mm_set1_epi32(static_cast<int32_t>(vMask));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (int k = 0; k < TSRASTER_RUN; k += 4)
    {
        const __m128i row = _mm_and_si128(_mm_srl_epi32(lv, count), vm);
        const __m128i col = _mm_srli_epi32(_mm_and_si128(lu, um), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k), _mm_add_epi32(row, col));
        lu = _mm_add_epi32(lu, du4);
        lv = _mm_add_epi32(lv, dv4);
    }
    u += TSRASTER_RUN * du;
    v += TSRASTER_RUN * dv;
#else
    for (int k = 0; k < TSRASTER_RUN; ++k, u += du, v += dv)
        at[k] = ((v >> shift) & vMask) + ((u & uMask) >> 16);
#endif
}

// The 16.16 start and steps of a perspective run from u, v and the steps su, sv in texels (rounded to
// nearest by whoever made them): floorToInt of each times TSRASTER_ONE_F, shifted down by the mip
// level, four at once.
struct tsRasterRunStart
{
    int32_t u, v, du, dv;
};

inline tsRasterRunStart tsRaster_RunStart(float u, float v, float su, float sv, int32_t mip)
{
#if defined(__SSE2__)
    const __m128 x = _mm_mul_ps(_mm_setr_ps(u, v, su, sv), _mm_set1_ps(TSRASTER_ONE_F));
    // Truncated, then one less where that went up; out of range (and NaN) the conversion gives the
    // indefinite value as floorToInt does, and keeps it.
    const __m128i t = _mm_cvttps_epi32(x);
    const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), x));
    const __m128i indefinite = _mm_cmpeq_epi32(t, _mm_set1_epi32(STDFLOAT_INDEFINITE));
    const __m128i floored = _mm_add_epi32(t, _mm_andnot_si128(indefinite, up));
    alignas(16) int32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_sra_epi32(floored, _mm_cvtsi32_si128(mip)));
    return tsRasterRunStart{out[0], out[1], out[2], out[3]};
#else
    return tsRasterRunStart{floorToInt(u * TSRASTER_ONE_F) >> mip, floorToInt(v * TSRASTER_ONE_F) >> mip,
                            floorToInt(su * TSRASTER_ONE_F) >> mip, floorToInt(sv * TSRASTER_ONE_F) >> mip};
#endif
}

// Whether a keyed variant skips texel t.
template <int Blend> inline bool tsRaster_Skips(uint32_t t)
{
    return (Blend & TSRASTER_KEYED) && t == 0;
}

// The new value of a destination pixel d under texel (or colour) t. light is the Gouraud group's
// 16.16 light, lightTable its whole table or the Flat group's one row, trans the display colormap's
// translucency table [drawn * 256 + underneath]. A plain translucent variant blends the lit texel; a
// translucent keyed one lights the blend of the raw texel, so the light dims what shows through.
template <tsRasterLight Light, int Blend>
inline uint8_t tsRaster_Shade(uint32_t t, uint32_t d, int32_t light, const uint8_t* lightTable,
                              const uint8_t* trans)
{
    auto lit = [&](uint32_t c) -> uint32_t
    {
        if constexpr (Light == tsRasterLight::Flat)
            return lightTable[c];
        else if constexpr (Light == tsRasterLight::Gouraud)
            return lightTable[tsRaster_LightRow(light) * 256 + c];
        else
            return c;
    };
    if constexpr (Blend == (TSRASTER_TRANSLUCENT | TSRASTER_KEYED))
        return static_cast<uint8_t>(lit(trans[t * 256 + d]));
    else if constexpr (Blend & TSRASTER_TRANSLUCENT)
        return trans[lit(t) * 256 + d];
    else
        return static_cast<uint8_t>(lit(t));
}

// How a perspective row of count pixels starting at column x0 is cut: an alignment run up to the next
// column that is a multiple of 16 (or the row's end), full runs of 16, and a last run of 1 to 16
// pixels whenever anything follows the alignment run.
struct tsRasterRuns
{
    int32_t lead; // 0..15
    int32_t full;
    int32_t last; // 0..16
};

inline tsRasterRuns tsRaster_PlanRuns(int32_t x0, int32_t count)
{
    tsRasterRuns runs{0, 0, 0};
    const int32_t a = x0 & (TSRASTER_RUN - 1);
    if (a != 0) runs.lead = count < TSRASTER_RUN - a ? count : TSRASTER_RUN - a;
    const int32_t rest = count - runs.lead;
    if (rest > 0)
    {
        runs.full = rest / TSRASTER_RUN;
        runs.last = rest % TSRASTER_RUN;
        if (runs.last == 0)
        {
            runs.last = TSRASTER_RUN;
            --runs.full;
        }
    }
    return runs;
}

// The x gradients of 1/z, u/z and v/z, and 16 pixels' worth of each (one run).
struct tsRasterPerspPlane
{
    float dO, dU, dV;
    float dO16, dU16, dV16;
};

// How the last run's 1/z, u/z and v/z are reached from those after the next full run: back one run
// and on by the last run's steps (StepsFirst: (steps * g - g16) + ahead; AheadFirst: (ahead - g16) +
// steps * g). The two round differently; each drawer keeps its own.
enum class tsRasterTail
{
    StepsFirst,
    AheadFirst
};

// Round-to-nearest single precision as the arithmetic of a perspective walk.
struct tsRasterNearest
{
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Mul(float a, float b) { return a * b; }
    static float Div(float a, float b) { return a / b; }
};

// The perspective walk every rasteriser shares: a row of count pixels from column x0, whose 1/z, u/z
// and v/z at its first pixel are oz, uz and vz and whose u and v there are u and v, is cut as
// tsRaster_PlanRuns says, and u and v are divided out exactly at the end of every run. For each run in
// order the drawer's segment(pixels, steps, u0, v0, u1, v1) draws `pixels` pixels from (u0, v0),
// stepping towards (u1, v1) over `steps` steps: the alignment run and the full runs (steps ==
// TSRASTER_RUN) reach the pixel after them, the last run reaches its own last pixel, and a last run of
// one pixel comes with steps 0 and (u1, v1) = (u0, v0), to carry on from the run before it or start
// there. A is the arithmetic (Add, Sub, Mul, Div), held by reference so that an arithmetic with a
// state sees the segments' calls in order.
template <tsRasterTail Tail, class A, class Segment>
inline void tsRaster_WalkPersp(A& a, int32_t x0, int32_t count, float oz, float uz, float vz, float u,
                               float v, const tsRasterPerspPlane& g, Segment&& segment)
{
    const tsRasterRuns runs = tsRaster_PlanRuns(x0, count);
    float aheadO, aheadU, aheadV; // at the pixel after the next full run
    if (runs.lead > 0)
    {
        const float n = static_cast<float>(runs.lead);
        const float o = a.Add(oz, a.Mul(n, g.dO));
        const float ou = a.Add(uz, a.Mul(n, g.dU));
        const float ov = a.Add(vz, a.Mul(n, g.dV));
        const float z = a.Div(1.0f, o);
        const float ue = a.Mul(ou, z), ve = a.Mul(ov, z);
        segment(runs.lead, runs.lead, u, v, ue, ve);
        u = ue;
        v = ve;
        aheadO = a.Add(o, g.dO16);
        aheadU = a.Add(ou, g.dU16);
        aheadV = a.Add(ov, g.dV16);
    }
    else
    {
        aheadO = a.Add(oz, g.dO16);
        aheadU = a.Add(uz, g.dU16);
        aheadV = a.Add(vz, g.dV16);
    }
    if constexpr (std::is_empty_v<A>)
    {
        // An arithmetic without state gives the same results whenever it is asked, so the division of
        // the next run is started before this run draws and its latency hides behind the pixels.
        float z = runs.full > 0 ? a.Div(1.0f, aheadO) : 0.0f;
        for (int32_t run = 0; run < runs.full; ++run)
        {
            const float ue = a.Mul(aheadU, z), ve = a.Mul(aheadV, z);
            aheadO = a.Add(aheadO, g.dO16);
            aheadU = a.Add(aheadU, g.dU16);
            aheadV = a.Add(aheadV, g.dV16);
            if (run + 1 < runs.full) z = a.Div(1.0f, aheadO);
            segment(TSRASTER_RUN, TSRASTER_RUN, u, v, ue, ve);
            u = ue;
            v = ve;
        }
    }
    else
    {
        for (int32_t run = 0; run < runs.full; ++run)
        {
            const float z = a.Div(1.0f, aheadO);
            const float ue = a.Mul(aheadU, z), ve = a.Mul(aheadV, z);
            segment(TSRASTER_RUN, TSRASTER_RUN, u, v, ue, ve);
            u = ue;
            v = ve;
            aheadO = a.Add(aheadO, g.dO16);
            aheadU = a.Add(aheadU, g.dU16);
            aheadV = a.Add(aheadV, g.dV16);
        }
    }
    if (runs.last >= 2)
    {
        const int32_t steps = runs.last - 1;
        const float j = static_cast<float>(steps);
        auto back = [&](float ahead, float d, float d16)
        {
            if constexpr (Tail == tsRasterTail::StepsFirst)
                return a.Add(a.Sub(a.Mul(j, d), d16), ahead);
            else
                return a.Add(a.Sub(ahead, d16), a.Mul(j, d));
        };
        const float o = back(aheadO, g.dO, g.dO16);
        const float ou = back(aheadU, g.dU, g.dU16);
        const float ov = back(aheadV, g.dV, g.dV16);
        const float z = a.Div(1.0f, o);
        segment(runs.last, steps, u, v, a.Mul(ou, z), a.Mul(ov, z));
    }
    else if (runs.last == 1)
        segment(1, 0, u, v, u, v);
}
