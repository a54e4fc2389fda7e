#include "tsRasterSpan.h"

#include "tsRender.h"

#include "stdFloat.h"

#include <utility>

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

// What every row of a polygon shares. Vector lanes: u/z, v/z, 1/z, unused.
struct HardwarePolygon
{
    __m128 grad, grad16;
    __m128i mip, bias;
    const uint8_t* texels;
    const uint8_t* table;
    uint32_t uMask, vMask;
    int vShift;
    uint8_t* pixels;
    intptr_t bytesPerRow;
};

HardwarePolygon LoadHardwarePolygon()
{
    const tVBuffer* buffer = tsCamera_current->canvas->colourBuffer;
    return HardwarePolygon{
        _mm_setr_ps(tsRasterPoly_dUozDx, tsRasterPoly_dVozDx, tsRasterPoly_dOozDx, 0.0f),
        _mm_setr_ps(tsRasterPoly_dUozDx16, tsRasterPoly_dVozDx16, tsRasterPoly_dOozDx16, 0.0f),
        _mm_cvtsi32_si128(tsRasterPoly_mipLevel),
        _mm_setr_epi32(tsRasterPoly_uBias, tsRasterPoly_vBias, 0, 0),
        tsRasterPoly_texels,
        tsRasterPoly_lightTable,
        static_cast<uint32_t>(tsRasterPoly_texUMask),
        static_cast<uint32_t>(tsRasterPoly_texVMask),
        16 - tsRasterPoly_texWidthShift,
        buffer->pixels,
        buffer->format.bytesPerRow};
}

// tsRaster_RunOffsets from a run's U, V, dU and dV as vector lanes 0 to 3, without taking them out of
// the vector unit and putting them back.
template <int VShift>
[[gnu::always_inline]] inline void RunOffsets(uint32_t* at, __m128i c, uint32_t uMask, uint32_t vMask, int vShiftAny)
{
    const int shift = VShift == TSRASTER_ANY_WIDTH ? vShiftAny : VShift;
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), upper = _mm_setr_epi32(0, 0, -1, -1);
    const __m128i du1 = _mm_shuffle_epi32(c, 0xaa), dv1 = _mm_shuffle_epi32(c, 0xff);
    __m128i lu = _mm_add_epi32(_mm_shuffle_epi32(c, 0x00),
                               _mm_add_epi32(_mm_and_si128(du1, odd), _mm_and_si128(_mm_slli_epi32(du1, 1), upper)));
    __m128i lv = _mm_add_epi32(_mm_shuffle_epi32(c, 0x55),
                               _mm_add_epi32(_mm_and_si128(dv1, odd), _mm_and_si128(_mm_slli_epi32(dv1, 1), upper)));
    const __m128i du4 = _mm_slli_epi32(du1, 2), dv4 = _mm_slli_epi32(dv1, 2);
    const __m128i um = _mm_set1_epi32(static_cast<int32_t>(uMask)), vm = _mm_set1_epi32(static_cast<int32_t>(vMask));
    const __m128i count = _mm_cvtsi32_si128(shift);
    for (int k = 0; k < TSRASTER_RUN; k += 4)
    {
        const __m128i row = _mm_and_si128(_mm_srl_epi32(lv, count), vm);
        const __m128i col = _mm_srli_epi32(_mm_and_si128(lu, um), 16);
        _mm_store_si128(reinterpret_cast<__m128i*>(at + k), _mm_add_epi32(row, col));
        lu = _mm_add_epi32(lu, du4);
        lv = _mm_add_epi32(lv, dv4);
    }
}

inline float Third(__m128 x)
{
    return _mm_cvtss_f32(_mm_movehl_ps(x, x));
}

inline __m128 Times(__m128 x, float z)
{
    return _mm_mul_ps(x, _mm_set1_ps(z));
}

// A row up to its first full run: where it starts, how it is cut, and what its first divisions gave.
struct HardwareRowStart
{
    int32_t count; // pixels; nothing else is set when there are none
    tsRasterRuns runs;
    uint8_t* dest;
    int32_t light, dlight;
    __m128 uv;      // lanes 0 and 1: u and v at the first pixel
    __m128 leadEnd; // ... after the lead run, when there is one
    __m128 ahead;   // u/z, v/z and 1/z at the pixel after the next full run
    float z;        // 1 / ahead's 1/z, when there is a full run
};

template <tsRasterLight Light>
[[gnu::always_inline]] inline HardwareRowStart StartRow(const HardwarePolygon& g, const tsRasterEdge* left,
                                                        const tsRasterEdge* right)
{
    HardwareRowStart r{};
    const int32_t xs = tsRaster_Ceil16(left->x);
    const int32_t x0 = xs >> 16;
    r.count = (tsRaster_Ceil16(right->x) >> 16) - x0;
    if (r.count <= 0) return r;
    const float p = static_cast<float>(xs - left->x) * (1.0f / TSRASTER_ONE_F);
    const __m128 plane =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p), g.grad), _mm_setr_ps(left->uoz, left->voz, left->ooz, 0.0f));
    r.dest = g.pixels + static_cast<intptr_t>(left->row) * g.bytesPerRow + x0;
    r.uv = Times(plane, 1.0f / Third(plane));
    r.light = r.dlight = 0;
    if constexpr (Light == Gouraud)
    {
        r.dlight = tsRaster_LightStep(left->light, right->light, r.count);
        r.light = left->light + tsRaster_MulShift16(xs - left->x, r.dlight);
    }
    r.runs = tsRaster_PlanRuns(x0, r.count);
    if (r.runs.lead > 0)
    {
        const __m128 o = _mm_add_ps(plane, Times(g.grad, static_cast<float>(r.runs.lead)));
        r.leadEnd = Times(o, 1.0f / Third(o));
        r.ahead = _mm_add_ps(o, g.grad16);
    }
    else
        r.ahead = _mm_add_ps(plane, g.grad16);
    if (r.runs.full > 0) r.z = 1.0f / Third(r.ahead);
    return r;
}

// Draws a started row (count > 0) and keeps its working values.
template <tsRasterLight Light, int VShift>
[[gnu::always_inline]] inline void DrawRow(const HardwarePolygon& g, const HardwareRowStart& r)
{
    const __m128 fixedOne = _mm_set1_ps(TSRASTER_ONE_F);
    __m128 uv = r.uv;
    // U, V, dU, dV of a run from uv to end over the steps whose reciprocal, in 16.16, is F.
    auto runCoordinates = [&](__m128 end, float F) __attribute__((always_inline))
    {
        const __m128 span = _mm_sub_ps(_mm_movelh_ps(uv, end), _mm_movelh_ps(_mm_setzero_ps(), uv));
        const __m128 scale = _mm_movelh_ps(fixedOne, _mm_set1_ps(F));
        const __m128i c = _mm_cvttps_epi32(_mm_mul_ps(span, scale));
        return _mm_add_epi32(_mm_sra_epi32(c, g.mip), g.bias);
    };

    const uint8_t* const tex = g.texels;
    const uint8_t* const table = g.table;
    const uint32_t um = g.uMask, vm = g.vMask;
    const int vs = g.vShift;
    uint8_t* dest = r.dest;
    int32_t light = r.light;
    const int32_t dlight = r.dlight;
    // The stepping of the run being drawn: U, V, dU, dV as vector lanes, and the pixels drawn with it.
    __m128i run = _mm_setzero_si128();
    int32_t drawn = 0;
    auto take = [&](__m128i c) __attribute__((always_inline))
    {
        run = c;
        drawn = 0;
    };
    // U and V where the stepping of the run has reached, lanes 0 and 1 (dU and dV after them).
    auto reached = [&]() __attribute__((always_inline))
    {
        const __m128i steps = _mm_unpackhi_epi64(run, _mm_setzero_si128());
        const int32_t U = _mm_cvtsi128_si32(run) + drawn * _mm_cvtsi128_si32(steps);
        const int32_t V = _mm_cvtsi128_si32(_mm_shuffle_epi32(run, 0x55)) +
                          drawn * _mm_cvtsi128_si32(_mm_shuffle_epi32(steps, 0x55));
        return _mm_unpacklo_epi64(_mm_setr_epi32(U, V, 0, 0), steps);
    };
    // n pixels (1 to 16) stepping the light per pixel; their texel offsets are made as a full run's.
    auto drawPartial = [&](int32_t n) __attribute__((always_inline))
    {
        alignas(16) uint32_t at[TSRASTER_RUN];
        RunOffsets<VShift>(at, run, um, vm, vs);
        uint8_t* const d = dest;
        if constexpr (Light == Gouraud)
        {
            int32_t l = light;
            const int32_t dl = dlight;
            if (tsRaster_OneLightRow(l, dl, n - 1))
            {
                const uint8_t* const row = table + tsRaster_LightRow(l) * 256;
                for (int32_t i = 0; i < n; ++i)
                    d[i] = row[tex[at[i]]];
                l += n * dl;
            }
            else
                for (int32_t i = 0; i < n; ++i, l += dl)
                    d[i] = table[tsRaster_LightRow(l) * 256 + tex[at[i]]];
            light = l;
        }
        else
        {
            for (int32_t i = 0; i < n; ++i)
                d[i] = tsRaster_Shade<Light, TSRASTER_OPAQUE>(tex[at[i]], 0, 0, table, nullptr);
        }
        dest = d + n;
        drawn = n;
    };
    // A full run: texel offsets four at a time, light rows once per pair.
    auto drawFull = [&]() __attribute__((always_inline))
    {
        alignas(16) uint32_t at[TSRASTER_RUN];
        RunOffsets<VShift>(at, run, um, vm, vs);
        uint8_t* const d = dest;
        if constexpr (Light == Gouraud)
        {
            const int32_t l = light, dl = dlight;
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
            light = l + TSRASTER_RUN * dl;
        }
        else
        {
            for (int32_t i = 0; i < TSRASTER_RUN; ++i)
                d[i] = tsRaster_Shade<Light, TSRASTER_OPAQUE>(tex[at[i]], 0, 0, table, nullptr);
        }
        dest = d + TSRASTER_RUN;
        drawn = TSRASTER_RUN;
    };

    // The walk of tsRaster_WalkPersp (steps first at the tail), the processor's arithmetic being
    // without state.
    const tsRasterRuns runs = r.runs;
    if (runs.lead > 0)
    {
        take(runCoordinates(r.leadEnd, tsRaster_recipFloat[runs.lead] * TSRASTER_ONE_F));
        drawPartial(runs.lead);
        uv = r.leadEnd;
    }
    __m128 ahead = r.ahead;
    if (runs.full > 0)
    {
        const float F = tsRaster_recipFloat[TSRASTER_RUN] * TSRASTER_ONE_F;
        float z = r.z;
        for (int32_t run = 0;;)
        {
            const __m128 end = Times(ahead, z);
            ahead = _mm_add_ps(ahead, g.grad16);
            const bool more = ++run < runs.full;
            if (more) z = 1.0f / Third(ahead);
            take(runCoordinates(end, F));
            drawFull();
            uv = end;
            if (!more) break;
        }
    }
    if (runs.last >= 2)
    {
        const int32_t steps = runs.last - 1;
        const __m128 o = _mm_add_ps(_mm_sub_ps(Times(g.grad, static_cast<float>(steps)), g.grad16), ahead);
        take(runCoordinates(Times(o, 1.0f / Third(o)), tsRaster_recipFloat[steps] * TSRASTER_ONE_F));
        drawPartial(runs.last);
    }
    else if (runs.last == 1)
    {
        // One pixel after other runs carries on from their stepping; alone, it starts where it stands.
        if (runs.lead == 0 && runs.full == 0)
            take(_mm_unpacklo_epi64(runCoordinates(uv, 0.0f), _mm_setzero_si128()));
        else
            take(reached());
        drawPartial(1);
    }
    const __m128i end = reached();
    KeepWorkingValues(_mm_cvtsi128_si32(end), _mm_cvtsi128_si32(_mm_shuffle_epi32(end, 0x55)),
                      _mm_cvtsi128_si32(_mm_shuffle_epi32(end, 0xaa)), _mm_cvtsi128_si32(_mm_shuffle_epi32(end, 0xff)),
                      light, dlight, dest);
}

// count rows, edges(i) giving row i's left and right edge.
template <tsRasterLight Light, int VShift, class Edges>
[[gnu::noinline]] void PerspRowsHardware(int32_t count, Edges edges)
{
    const HardwarePolygon g = LoadHardwarePolygon();
    auto start = [&](int32_t i) __attribute__((always_inline))
    {
        const auto [left, right] = edges(i);
        return StartRow<Light>(g, left, right);
    };
    HardwareRowStart next = start(0);
    for (int32_t i = 0; i < count; ++i)
    {
        const HardwareRowStart row = next;
        if (i + 1 < count) next = start(i + 1);
        if (row.count > 0) DrawRow<Light, VShift>(g, row);
    }
}
#endif

// count rows as a plain member draws them inside its rounding scope (a function away from it);
// edges(i) gives row i's left and right edge.
template <tsRasterLight Light, int VShift, class Edges> void MemberRows(int32_t count, Edges edges)
{
#if defined(__SSE2__) && STDFLOAT_HARDWARE_CHOP
    PerspRowsHardware<Light, VShift>(count, edges);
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
