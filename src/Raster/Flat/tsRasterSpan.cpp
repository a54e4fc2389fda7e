#include "tsRasterSpan.h"

#include "tsRasterWindow.h"
#include "tsRender.h"

#include "stdFloat.h"

#include <utility>

// The rows for processors with the 512-bit vector unit and its byte permutations, chosen at run time.
#if TSRASTERWINDOW && defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
#define TSRASTERSPAN_WIDE 1
#define TSRASTERSPAN_WIDE_TARGET TSRASTERWINDOW_TARGET
#else
#define TSRASTERSPAN_WIDE 0
#endif

int32_t tsRasterSpan_u;
int32_t tsRasterSpan_v;
int32_t tsRasterSpan_du;
int32_t tsRasterSpan_dv;
int32_t tsRasterSpan_light;
int32_t tsRasterSpan_dlight;
uint8_t* tsRasterSpan_dest;
int32_t tsRasterSpan_count;

namespace
{
using tsRasterLight::Flat;
using tsRasterLight::Full;
using tsRasterLight::Gouraud;

// The v shift of each listed width: 16 - log2 width.
constexpr int SHIFT_W8 = 13;
constexpr int SHIFT_W16 = 12;
constexpr int SHIFT_W32 = 11;
constexpr int SHIFT_W64 = 10;
constexpr int SHIFT_W128 = 9;
constexpr int SHIFT_W256 = 8;

void KeepWorkingValues(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t light, int32_t dlight,
                       uint8_t* dest)
{
    tsRasterSpan_u = u;
    tsRasterSpan_v = v;
    tsRasterSpan_du = du;
    tsRasterSpan_dv = dv;
    tsRasterSpan_light = light;
    tsRasterSpan_dlight = dlight;
    tsRasterSpan_dest = dest;
    tsRasterSpan_count = 0;
}

template <tsRasterLight Light, int VShift>
void AffineMember(const tsRasterEdge* left, const tsRasterEdge* right)
{
    tsRasterSpanEnd end;
    if (tsRasterSpan_DrawAffine<Light, TSRASTER_OPAQUE, VShift>(left, right, &end))
        KeepWorkingValues(end.u, end.v, end.du, end.dv, end.light, end.dlight, end.dest);
}

// The perspective row of a plain textured polygon. The whole row computes in single precision rounded
// toward zero, and conversions truncate: exact u and v at the row's start and at the end of every run
// of 16 (runs aligned to columns that are multiples of 16), stepped linearly in 16.16 in between; the
// last run divides at its last pixel so the row ends on exact coordinates (tsRaster_WalkPersp).
//
// A is the arithmetic: the processor's own inside the member's rounding scope, or the exact helpers
// for the reference. Called a function away from that scope, so that no float operation of it can be
// scheduled before the mode changes.
template <tsRasterLight Light, int VShift, class A>
[[gnu::noinline]] void PerspRow(const tsRasterEdge* left, const tsRasterEdge* right)
{
    const int32_t xs = tsRaster_Ceil16(left->x);
    const int32_t x0 = xs >> 16;
    const int32_t count = (tsRaster_Ceil16(right->x) >> 16) - x0;
    if (count <= 0) return;

    const float gO = tsRasterPoly_dOozDx, gU = tsRasterPoly_dUozDx, gV = tsRasterPoly_dVozDx;
    const float p = A::Mul(static_cast<float>(xs - left->x), 1.0f / TSRASTER_ONE_F);
    const float oz = A::Add(A::Mul(p, gO), left->ooz);
    const float uoz = A::Add(A::Mul(p, gU), left->uoz);
    const float voz = A::Add(A::Mul(p, gV), left->voz);
    uint8_t* dest = tsRasterSpan_Dest(left->row, x0);
    const float z = A::Div(1.0f, oz);
    float u = A::Mul(z, uoz);
    float v = A::Mul(z, voz);

    int32_t light = 0, dlight = 0;
    if constexpr (Light == Gouraud)
    {
        dlight = tsRaster_LightStep(left->light, right->light, count);
        light = left->light + tsRaster_MulShift16(xs - left->x, dlight);
    }

    // Products with a power of two (65536, 4096 and the reciprocals' 65536) are exact, or overflow to
    // an infinity that converts to the same indefinite integer as the largest float would: they need
    // no chopping.
    const int32_t mip = tsRasterPoly_mipLevel;
    int32_t U = 0, V = 0, dU = 0, dV = 0;
    auto startCoordinates = [&]()
    {
        U = (tsRaster_TruncToInt(u * TSRASTER_ONE_F) >> mip) + tsRasterPoly_uBias;
        V = (tsRaster_TruncToInt(v * TSRASTER_ONE_F) >> mip) + tsRasterPoly_vBias;
    };
    // F is the reciprocal of the run's pixel steps, already scaled to 16.16.
    auto startRun = [&](float uEnd, float vEnd, float F)
    {
        startCoordinates();
        dU = tsRaster_TruncToInt(A::Mul(A::Sub(uEnd, u), F)) >> mip;
        dV = tsRaster_TruncToInt(A::Mul(A::Sub(vEnd, v), F)) >> mip;
    };

    const uint8_t* texels = tsRasterPoly_texels;
    const uint32_t uMask = static_cast<uint32_t>(tsRasterPoly_texUMask);
    const uint32_t vMask = static_cast<uint32_t>(tsRasterPoly_texVMask);
    const int vShift = 16 - tsRasterPoly_texWidthShift;
    const uint8_t* lightTable = tsRasterPoly_lightTable;
    // n pixels; a full run (Pairs) takes a light row per pair of pixels. The stepping, the texture and
    // the destination are copied into locals first: the lambdas reach them through references, and a
    // byte store may alias anything so reached, which would store and reload them at every pixel.
    auto draw = [&]<bool Pairs>(int32_t n)
    {
        const uint8_t* const tex = texels;
        const uint8_t* const table = lightTable;
        const uint32_t um = uMask, vm = vMask;
        const int vs = vShift;
        const int32_t du = dU, dv = dV, dl = dlight;
        int32_t u = U, v = V, l = light;
        uint8_t* const d = dest;
        if constexpr (Pairs)
        {
            // A full run: its texel offsets are made four at a time, and its light rows once per pair.
            alignas(16) uint32_t at[TSRASTER_RUN];
            uint32_t ru = static_cast<uint32_t>(u), rv = static_cast<uint32_t>(v);
            tsRaster_RunOffsets<VShift>(at, ru, rv, static_cast<uint32_t>(du), static_cast<uint32_t>(dv), um, vm, vs);
            if constexpr (Light == Gouraud)
            {
                // Pairs that all take one light row (the usual case: light changes slowly along a
                // wall) read that row as a one-row polygon does.
                if (tsRaster_OneLightRow(l, dl, TSRASTER_RUN - 2))
                {
                    const uint8_t* const row = table + tsRaster_LightRow(l) * 256;
                    for (int32_t i = 0; i < TSRASTER_RUN; ++i)
                        d[i] = row[tex[at[i]]];
                }
                else
                {
                    const uint8_t* rows[TSRASTER_RUN / 2];
                    for (int32_t k = 0; k < TSRASTER_RUN / 2; ++k)
                        rows[k] = table + tsRaster_LightRow(l + 2 * k * dl) * 256;
                    for (int32_t i = 0; i < TSRASTER_RUN; ++i)
                        d[i] = rows[i >> 1][tex[at[i]]];
                }
                l += TSRASTER_RUN * dl;
            }
            else
            {
                for (int32_t i = 0; i < TSRASTER_RUN; ++i)
                    d[i] = tsRaster_Shade<Light, TSRASTER_OPAQUE>(tex[at[i]], 0, l, table, nullptr);
            }
            dest = d + TSRASTER_RUN;
            U = static_cast<int32_t>(ru);
            V = static_cast<int32_t>(rv);
            light = l;
            return;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            const uint32_t t = tsRaster_Texel<VShift>(tex, u, v, um, vm, vs);
            d[i] = tsRaster_Shade<Light, TSRASTER_OPAQUE>(t, 0, l, table, nullptr);
            u += du;
            v += dv;
            if constexpr (Light == Gouraud) l += dl;
        }
        dest = d + n;
        U = u;
        V = v;
        light = l;
    };
    auto drawPartial = [&](int32_t n) { draw.template operator()<false>(n); };
    auto drawFull = [&]() { draw.template operator()<true>(TSRASTER_RUN); };

    bool stepped = false; // a run has drawn, leaving U and V where its stepping reached
    A a;
    const tsRasterPerspPlane plane{
        gO, gU, gV, tsRasterPoly_dOozDx16, tsRasterPoly_dUozDx16, tsRasterPoly_dVozDx16};
    tsRaster_WalkPersp<tsRasterTail::StepsFirst>(
        a, x0, count, oz, uoz, voz, u, v, plane,
        [&](int32_t pixels, int32_t steps, float u0, float v0, float u1, float v1)
        {
            u = u0;
            v = v0;
            if (steps > 0)
                startRun(u1, v1, tsRaster_recipFloat[steps] * TSRASTER_ONE_F);
            else if (!stepped)
                startCoordinates();
            if (steps == TSRASTER_RUN)
                drawFull();
            else
                drawPartial(pixels);
            stepped = true;
        });
    KeepWorkingValues(U, V, dU, dV, light, dlight, dest);
}

#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
// The rows of PerspRow as the processor computes them inside the rounding scope, with the same
// operations in the same order lane by lane: u and v (and 1/z with u/z and v/z) travel as one vector, so
// that a run's start coordinates and steps are made by one multiplication and one conversion, and
// nothing the pixels step by is reached through memory. Only the divisions stay scalar. The next run's
// division is started before a run draws, and the next row's start (its first divisions among it)
// before a row draws, so that their latency hides behind the pixels.

namespace plainRows
{
#define TSRASTERSPAN_ROWS_WIDE 0
#define TSRASTERSPAN_ROWS_TARGET
#include "tsRasterSpanRows.inl"
#undef TSRASTERSPAN_ROWS_TARGET
#undef TSRASTERSPAN_ROWS_WIDE
} // namespace plainRows
#if TSRASTERSPAN_WIDE
namespace wideRows
{
#define TSRASTERSPAN_ROWS_WIDE 1
#define TSRASTERSPAN_ROWS_TARGET TSRASTERSPAN_WIDE_TARGET
#include "tsRasterSpanRows.inl"

// The rows of a batch started sixteen at a time, row i in lane i of 512-bit registers: the bounds, the
// prestep, u and v at the first pixel, the light and its step, the run plan, the lead run's end, the
// first full run's reciprocal and the last run's end, each by StartRow's and DrawRow's float operations
// in their order (the rounding is the processor's, set for the whole batch), so every value is the one
// the row alone makes. The rows then draw from their starts without waiting on a division of their own
// but the full runs' after the first.
constexpr int32_t WIDE_ROWS = 16;

struct HardwareStarts
{
    alignas(64) int32_t count[WIDE_ROWS]; // pixels; where there are none, nothing else means anything
    alignas(64) int32_t x0[WIDE_ROWS];
    alignas(64) int32_t row[WIDE_ROWS];
    alignas(64) int32_t lead[WIDE_ROWS];
    alignas(64) int32_t full[WIDE_ROWS];
    alignas(64) int32_t last[WIDE_ROWS];
    alignas(64) int32_t light[WIDE_ROWS];
    alignas(64) int32_t dlight[WIDE_ROWS];
    alignas(64) float u[WIDE_ROWS]; // u and v at the first pixel
    alignas(64) float v[WIDE_ROWS];
    alignas(64) float leadU[WIDE_ROWS]; // ... after the lead run
    alignas(64) float leadV[WIDE_ROWS];
    alignas(64) float aheadU[WIDE_ROWS]; // u/z, v/z and 1/z at the pixel after the first full run
    alignas(64) float aheadV[WIDE_ROWS];
    alignas(64) float aheadO[WIDE_ROWS];
    alignas(64) float z[WIDE_ROWS]; // 1 / aheadO
    alignas(64) float lastU[WIDE_ROWS]; // u and v at the last pixel
    alignas(64) float lastV[WIDE_ROWS];
};

// tsRaster_MulShift16 of each lane: the 64-bit products of the even and the odd lanes moved down by 16,
// their low halves put back in their lanes.
[[gnu::always_inline]] TSRASTERSPAN_ROWS_TARGET inline __m512i MulShift16Lanes(const __m512i& a, const __m512i& b)
{
    const __m512i even = _mm512_srai_epi64(_mm512_mul_epi32(a, b), 16);
    const __m512i odd = _mm512_srai_epi64(_mm512_mul_epi32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32)), 16);
    return _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

// Starts rows[0] to rows[n - 1] (n from 1 to WIDE_ROWS).
template <tsRasterLight Light>
[[gnu::always_inline]] TSRASTERSPAN_ROWS_TARGET inline void StartRows(const tsRasterSpanRow* rows, int32_t n, HardwareStarts* s)
{
    const __mmask16 lanes = static_cast<__mmask16>(0xFFFFu >> (WIDE_ROWS - n));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i at = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                          _mm512_set1_epi32(static_cast<int32_t>(sizeof(tsRasterSpanRow))));
    auto gatherI = [&](const int32_t* p) __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    { return _mm512_mask_i32gather_epi32(zero, lanes, at, p, 1); };
    auto gatherF = [&](const float* p) __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    { return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), lanes, at, p, 1); };
    const __m512i leftX = gatherI(&rows->left.x);
    const __m512i fraction = _mm512_set1_epi32(TSRASTER_ONE - 1);
    const __m512i xs = _mm512_andnot_si512(fraction, _mm512_add_epi32(leftX, fraction));
    const __m512i x0 = _mm512_srai_epi32(xs, 16);
    const __m512i count = _mm512_sub_epi32(
        _mm512_srai_epi32(_mm512_andnot_si512(fraction, _mm512_add_epi32(gatherI(&rows->right.x), fraction)), 16), x0);
    _mm512_store_si512(s->count, count);
    _mm512_store_si512(s->x0, x0);
    _mm512_store_si512(s->row, gatherI(&rows->left.row));
    const __m512i prestep = _mm512_sub_epi32(xs, leftX);

    if constexpr (Light == Gouraud)
    {
        // tsRaster_LightStep, and the light stepped on to the first pixel.
        const __m512i leftLight = gatherI(&rows->left.light);
        const __mmask16 some = _mm512_mask_cmpgt_epi32_mask(lanes, count, zero);
        const __m512i recip = _mm512_mask_i32gather_epi32(zero, some, count, tsRaster_recip, 4);
        __m512i step = MulShift16Lanes(_mm512_sub_epi32(gatherI(&rows->right.light), leftLight), recip);
        const __mmask16 flat = _mm512_cmplt_epi32_mask(step, zero) &
                               _mm512_cmpgt_epi32_mask(step, _mm512_set1_epi32(-TSRASTER_FLAT_LIGHT_STEP));
        step = _mm512_mask_mov_epi32(step, flat, zero);
        _mm512_store_si512(s->dlight, step);
        _mm512_store_si512(s->light, _mm512_add_epi32(leftLight, MulShift16Lanes(prestep, step)));
    }

    // The prestep and the planes at the first pixel, then u and v there.
    const __m512 gU = _mm512_set1_ps(tsRasterPoly_dUozDx), gV = _mm512_set1_ps(tsRasterPoly_dVozDx),
                 gO = _mm512_set1_ps(tsRasterPoly_dOozDx);
    const __m512 gU16 = _mm512_set1_ps(tsRasterPoly_dUozDx16), gV16 = _mm512_set1_ps(tsRasterPoly_dVozDx16),
                 gO16 = _mm512_set1_ps(tsRasterPoly_dOozDx16);
    const __m512 p = _mm512_mul_ps(_mm512_cvtepi32_ps(prestep), _mm512_set1_ps(1.0f / TSRASTER_ONE_F));
    const __m512 pu = _mm512_add_ps(_mm512_mul_ps(p, gU), gatherF(&rows->left.uoz));
    const __m512 pv = _mm512_add_ps(_mm512_mul_ps(p, gV), gatherF(&rows->left.voz));
    const __m512 po = _mm512_add_ps(_mm512_mul_ps(p, gO), gatherF(&rows->left.ooz));
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 z0 = _mm512_div_ps(one, po);
    _mm512_store_ps(s->u, _mm512_mul_ps(pu, z0));
    _mm512_store_ps(s->v, _mm512_mul_ps(pv, z0));

    __m512i lead, full, last;
    tsRasterWindow_PlanRuns(x0, count, &lead, &full, &last);
    _mm512_store_si512(s->lead, lead);
    _mm512_store_si512(s->full, full);
    _mm512_store_si512(s->last, last);

    // The lead run's end, and the planes at the pixel after the first full run.
    const __m512 nLead = _mm512_cvtepi32_ps(lead);
    const __m512 ou = _mm512_add_ps(pu, _mm512_mul_ps(gU, nLead));
    const __m512 ov = _mm512_add_ps(pv, _mm512_mul_ps(gV, nLead));
    const __m512 oo = _mm512_add_ps(po, _mm512_mul_ps(gO, nLead));
    const __m512 zl = _mm512_div_ps(one, oo);
    _mm512_store_ps(s->leadU, _mm512_mul_ps(ou, zl));
    _mm512_store_ps(s->leadV, _mm512_mul_ps(ov, zl));
    const __mmask16 hasLead = _mm512_cmpgt_epi32_mask(lead, zero);
    __m512 aheadU = _mm512_add_ps(_mm512_mask_mov_ps(pu, hasLead, ou), gU16);
    __m512 aheadV = _mm512_add_ps(_mm512_mask_mov_ps(pv, hasLead, ov), gV16);
    __m512 aheadO = _mm512_add_ps(_mm512_mask_mov_ps(po, hasLead, oo), gO16);
    _mm512_store_ps(s->aheadU, aheadU);
    _mm512_store_ps(s->aheadV, aheadV);
    _mm512_store_ps(s->aheadO, aheadO);
    _mm512_store_ps(s->z, _mm512_div_ps(one, aheadO));

    // The last run's end: the planes stepped on run by run past the full runs, as the row steps them,
    // then on by the last run's steps less one run.
    for (__m512i k = zero;; k = _mm512_add_epi32(k, _mm512_set1_epi32(1)))
    {
        const __mmask16 more = _mm512_mask_cmpgt_epi32_mask(lanes, full, k);
        if (!more) break;
        aheadU = _mm512_mask_add_ps(aheadU, more, aheadU, gU16);
        aheadV = _mm512_mask_add_ps(aheadV, more, aheadV, gV16);
        aheadO = _mm512_mask_add_ps(aheadO, more, aheadO, gO16);
    }
    const __m512 steps = _mm512_cvtepi32_ps(_mm512_sub_epi32(last, _mm512_set1_epi32(1)));
    const __m512 lu = _mm512_add_ps(_mm512_sub_ps(_mm512_mul_ps(gU, steps), gU16), aheadU);
    const __m512 lv = _mm512_add_ps(_mm512_sub_ps(_mm512_mul_ps(gV, steps), gV16), aheadV);
    const __m512 lo = _mm512_add_ps(_mm512_sub_ps(_mm512_mul_ps(gO, steps), gO16), aheadO);
    const __m512 ze = _mm512_div_ps(one, lo);
    _mm512_store_ps(s->lastU, _mm512_mul_ps(lu, ze));
    _mm512_store_ps(s->lastV, _mm512_mul_ps(lv, ze));
}

// count rows as PerspRowsHardware draws them (the same pixels and working values), started a batch at
// a time.
template <tsRasterLight Light, int VShift>
[[gnu::noinline]] TSRASTERSPAN_ROWS_TARGET void PerspRowsBatched(const tsRasterSpanRow* rows, int32_t count)
{
    const HardwarePolygon g = LoadHardwarePolygon();
    HardwareRowEnd end{};
    bool drew = false;
    HardwareStarts s;
    for (int32_t first = 0; first < count; first += WIDE_ROWS)
    {
        const int32_t n = count - first < WIDE_ROWS ? count - first : WIDE_ROWS;
        StartRows<Light>(rows + first, n, &s);
        for (int32_t i = 0; i < n; ++i)
        {
            if (s.count[i] <= 0) continue;
            HardwareRowStart r;
            r.count = s.count[i];
            r.runs = tsRasterRuns{s.lead[i], s.full[i], s.last[i]};
            r.dest = g.pixels + static_cast<intptr_t>(s.row[i]) * g.bytesPerRow + s.x0[i];
            r.light = Light == Gouraud ? s.light[i] : 0;
            r.dlight = Light == Gouraud ? s.dlight[i] : 0;
            r.uv = _mm_setr_ps(s.u[i], s.v[i], 0.0f, 0.0f);
            r.leadEnd = _mm_setr_ps(s.leadU[i], s.leadV[i], 0.0f, 0.0f);
            r.ahead = _mm_setr_ps(s.aheadU[i], s.aheadV[i], s.aheadO[i], 0.0f);
            r.z = s.z[i];
            r.lastEnd = _mm_setr_ps(s.lastU[i], s.lastV[i], 0.0f, 0.0f);
            end = DrawRow<Light, VShift, true>(g, r);
            drew = true;
        }
    }
    if (drew) KeepRowEnd(end);
}
#undef TSRASTERSPAN_ROWS_TARGET
#undef TSRASTERSPAN_ROWS_WIDE
} // namespace wideRows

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
// Whether the perspective members draw their rows through wideRows.
bool wideRowsOn = WideSupported();
#endif

// count rows as a plain member draws them inside its rounding scope (a function away from it);
// edges(i) gives row i's left and right edge.
template <tsRasterLight Light, int VShift, class Edges> void MemberRows(int32_t count, Edges edges)
{
#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
#if TSRASTERSPAN_WIDE
    if (wideRowsOn) return wideRows::PerspRowsHardware<Light, VShift>(count, edges);
#endif
    plainRows::PerspRowsHardware<Light, VShift>(count, edges);
#else
    for (int32_t i = 0; i < count; ++i)
    {
        const auto [left, right] = edges(i);
        PerspRow<Light, VShift, stdFloat_ChopFast>(left, right);
    }
#endif
}

using EdgePair = std::pair<const tsRasterEdge*, const tsRasterEdge*>;

// A plain perspective member: the row in the processor's toward-zero rounding (this unit is compiled
// with -frounding-math), the mode it found put back after.
template <tsRasterLight Light, int VShift>
void PerspMember(const tsRasterEdge* left, const tsRasterEdge* right)
{
    const stdFloat_ChopScope chop;
    MemberRows<Light, VShift>(1, [left, right](int32_t) { return EdgePair{left, right}; });
}

template <tsRasterLight Light, int VShift> void PerspMemberRows(const tsRasterSpanRow* rows, int32_t count)
{
    const stdFloat_ChopScope chop;
#if TSRASTERSPAN_WIDE && defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
    if (wideRowsOn) return wideRows::PerspRowsBatched<Light, VShift>(rows, count);
#endif
    MemberRows<Light, VShift>(count, [rows](int32_t i) { return EdgePair{&rows[i].left, &rows[i].right}; });
}
} // namespace

void tsRasterSpan_PerspReference(const tsRasterEdge* left, const tsRasterEdge* right, int lighting)
{
    if (lighting == TS_LIGHTING_GOURAUD)
        PerspRow<Gouraud, TSRASTER_ANY_WIDTH, stdFloat_ChopExact>(left, right);
    else if (lighting == TS_LIGHTING_DIFFUSE)
        PerspRow<Flat, TSRASTER_ANY_WIDTH, stdFloat_ChopExact>(left, right);
    else
        PerspRow<Full, TSRASTER_ANY_WIDTH, stdFloat_ChopExact>(left, right);
}

int tsRasterSpan_FamilyIndex(int32_t rowWidth)
{
    switch (rowWidth)
    {
    case 8:
        return 0;
    case 16:
        return 1;
    case 32:
        return 2;
    case 64:
        return 3;
    case 128:
        return 4;
    case 256:
        return 5;
    default:
        return TSRASTERSPAN_ANY;
    }
}

// clang-format off
void tsRasterSpan_AffineFlatW8(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, SHIFT_W8>(l, r); }
void tsRasterSpan_AffineFlatW16(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, SHIFT_W16>(l, r); }
void tsRasterSpan_AffineFlatW32(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, SHIFT_W32>(l, r); }
void tsRasterSpan_AffineFlatW64(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, SHIFT_W64>(l, r); }
void tsRasterSpan_AffineFlatW128(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, SHIFT_W128>(l, r); }
void tsRasterSpan_AffineFlatW256(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, SHIFT_W256>(l, r); }
void tsRasterSpan_AffineFlatWAny(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Flat, TSRASTER_ANY_WIDTH>(l, r); }
void tsRasterSpan_AffineGouraudW8(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, SHIFT_W8>(l, r); }
void tsRasterSpan_AffineGouraudW16(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, SHIFT_W16>(l, r); }
void tsRasterSpan_AffineGouraudW32(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, SHIFT_W32>(l, r); }
void tsRasterSpan_AffineGouraudW64(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, SHIFT_W64>(l, r); }
void tsRasterSpan_AffineGouraudW128(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, SHIFT_W128>(l, r); }
void tsRasterSpan_AffineGouraudW256(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, SHIFT_W256>(l, r); }
void tsRasterSpan_AffineGouraudWAny(const tsRasterEdge* l, const tsRasterEdge* r) { AffineMember<Gouraud, TSRASTER_ANY_WIDTH>(l, r); }

void tsRasterSpan_PerspFullW8(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, SHIFT_W8>(l, r); }
void tsRasterSpan_PerspFullW16(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, SHIFT_W16>(l, r); }
void tsRasterSpan_PerspFullW32(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, SHIFT_W32>(l, r); }
void tsRasterSpan_PerspFullW64(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, SHIFT_W64>(l, r); }
void tsRasterSpan_PerspFullW128(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, SHIFT_W128>(l, r); }
void tsRasterSpan_PerspFullW256(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, SHIFT_W256>(l, r); }
void tsRasterSpan_PerspFullWAny(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Full, TSRASTER_ANY_WIDTH>(l, r); }
void tsRasterSpan_PerspFlatW8(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, SHIFT_W8>(l, r); }
void tsRasterSpan_PerspFlatW16(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, SHIFT_W16>(l, r); }
void tsRasterSpan_PerspFlatW32(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, SHIFT_W32>(l, r); }
void tsRasterSpan_PerspFlatW64(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, SHIFT_W64>(l, r); }
void tsRasterSpan_PerspFlatW128(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, SHIFT_W128>(l, r); }
void tsRasterSpan_PerspFlatW256(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, SHIFT_W256>(l, r); }
void tsRasterSpan_PerspFlatWAny(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Flat, TSRASTER_ANY_WIDTH>(l, r); }
void tsRasterSpan_PerspGouraudW8(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, SHIFT_W8>(l, r); }
void tsRasterSpan_PerspGouraudW16(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, SHIFT_W16>(l, r); }
void tsRasterSpan_PerspGouraudW32(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, SHIFT_W32>(l, r); }
void tsRasterSpan_PerspGouraudW64(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, SHIFT_W64>(l, r); }
void tsRasterSpan_PerspGouraudW128(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, SHIFT_W128>(l, r); }
void tsRasterSpan_PerspGouraudW256(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, SHIFT_W256>(l, r); }
void tsRasterSpan_PerspGouraudWAny(const tsRasterEdge* l, const tsRasterEdge* r) { PerspMember<Gouraud, TSRASTER_ANY_WIDTH>(l, r); }
// clang-format on

const tsRasterSpanFn tsRasterSpan_affineFlat[TSRASTERSPAN_FAMILY_SIZE] = {
    tsRasterSpan_AffineFlatW8,  tsRasterSpan_AffineFlatW16,  tsRasterSpan_AffineFlatW32,
    tsRasterSpan_AffineFlatW64, tsRasterSpan_AffineFlatW128, tsRasterSpan_AffineFlatW256,
    tsRasterSpan_AffineFlatWAny};
const tsRasterSpanFn tsRasterSpan_affineGouraud[TSRASTERSPAN_FAMILY_SIZE] = {
    tsRasterSpan_AffineGouraudW8,  tsRasterSpan_AffineGouraudW16,  tsRasterSpan_AffineGouraudW32,
    tsRasterSpan_AffineGouraudW64, tsRasterSpan_AffineGouraudW128, tsRasterSpan_AffineGouraudW256,
    tsRasterSpan_AffineGouraudWAny};
const tsRasterSpanFn tsRasterSpan_perspFull[TSRASTERSPAN_FAMILY_SIZE] = {
    tsRasterSpan_PerspFullW8,  tsRasterSpan_PerspFullW16,  tsRasterSpan_PerspFullW32,
    tsRasterSpan_PerspFullW64, tsRasterSpan_PerspFullW128, tsRasterSpan_PerspFullW256,
    tsRasterSpan_PerspFullWAny};
const tsRasterSpanFn tsRasterSpan_perspFlat[TSRASTERSPAN_FAMILY_SIZE] = {
    tsRasterSpan_PerspFlatW8,  tsRasterSpan_PerspFlatW16,  tsRasterSpan_PerspFlatW32,
    tsRasterSpan_PerspFlatW64, tsRasterSpan_PerspFlatW128, tsRasterSpan_PerspFlatW256,
    tsRasterSpan_PerspFlatWAny};
const tsRasterSpanFn tsRasterSpan_perspGouraud[TSRASTERSPAN_FAMILY_SIZE] = {
    tsRasterSpan_PerspGouraudW8,  tsRasterSpan_PerspGouraudW16,  tsRasterSpan_PerspGouraudW32,
    tsRasterSpan_PerspGouraudW64, tsRasterSpan_PerspGouraudW128, tsRasterSpan_PerspGouraudW256,
    tsRasterSpan_PerspGouraudWAny};

const tsRasterSpanRowsFn tsRasterSpan_perspFullRows[TSRASTERSPAN_FAMILY_SIZE] = {
    PerspMemberRows<Full, SHIFT_W8>,   PerspMemberRows<Full, SHIFT_W16>,  PerspMemberRows<Full, SHIFT_W32>,
    PerspMemberRows<Full, SHIFT_W64>,  PerspMemberRows<Full, SHIFT_W128>, PerspMemberRows<Full, SHIFT_W256>,
    PerspMemberRows<Full, TSRASTER_ANY_WIDTH>};
const tsRasterSpanRowsFn tsRasterSpan_perspFlatRows[TSRASTERSPAN_FAMILY_SIZE] = {
    PerspMemberRows<Flat, SHIFT_W8>,   PerspMemberRows<Flat, SHIFT_W16>,  PerspMemberRows<Flat, SHIFT_W32>,
    PerspMemberRows<Flat, SHIFT_W64>,  PerspMemberRows<Flat, SHIFT_W128>, PerspMemberRows<Flat, SHIFT_W256>,
    PerspMemberRows<Flat, TSRASTER_ANY_WIDTH>};
const tsRasterSpanRowsFn tsRasterSpan_perspGouraudRows[TSRASTERSPAN_FAMILY_SIZE] = {
    PerspMemberRows<Gouraud, SHIFT_W8>,   PerspMemberRows<Gouraud, SHIFT_W16>,  PerspMemberRows<Gouraud, SHIFT_W32>,
    PerspMemberRows<Gouraud, SHIFT_W64>,  PerspMemberRows<Gouraud, SHIFT_W128>, PerspMemberRows<Gouraud, SHIFT_W256>,
    PerspMemberRows<Gouraud, TSRASTER_ANY_WIDTH>};
