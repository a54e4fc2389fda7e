// The rows of the hardware path, included twice by tsRasterSpan.cpp: once plain, and once with
// TSRASTERSPAN_ROWS_WIDE set, every function and lambda compiled for the 512-bit vector unit
// (TSRASTERSPAN_ROWS_TARGET), where a run of a texture 8 to 256 texels wide whose texels lie within a
// window of 256 texels of it takes them by byte permutations of that window, and their light rows by
// two more.
// Its own pixels are the same either way.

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

TSRASTERSPAN_ROWS_TARGET HardwarePolygon LoadHardwarePolygon()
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
[[gnu::always_inline]] TSRASTERSPAN_ROWS_TARGET inline void RunOffsets(uint32_t* at, __m128i c, uint32_t uMask, uint32_t vMask, int vShiftAny)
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

TSRASTERSPAN_ROWS_TARGET inline float Third(__m128 x)
{
    return _mm_cvtss_f32(_mm_movehl_ps(x, x));
}

TSRASTERSPAN_ROWS_TARGET inline __m128 Times(__m128 x, float z)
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
    __m128 lastEnd; // u and v at the last pixel, when the last run has two or more and the start made it
};

template <tsRasterLight Light>
[[gnu::always_inline]] TSRASTERSPAN_ROWS_TARGET inline HardwareRowStart StartRow(const HardwarePolygon& g, const tsRasterEdge* left,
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

// Where a drawn row left its working values: the stepping of its last run (U, V, dU, dV) and the pixels
// drawn with it, its light and step and its destination. They are made into KeepWorkingValues' values
// once, after a call's last row.
struct HardwareRowEnd
{
    __m128i run;
    int32_t drawn;
    int32_t light, dlight;
    uint8_t* dest;
};

// Draws a started row (count > 0) and gives its working values. LastEnd: the start holds the last run's
// end (lastEnd), which the row then does not divide out itself.
template <tsRasterLight Light, int VShift, bool LastEnd = false>
[[gnu::always_inline]] TSRASTERSPAN_ROWS_TARGET inline HardwareRowEnd DrawRow(const HardwarePolygon& g, const HardwareRowStart& r)
{
    // A Gouraud row whose light stays in one light row from its first pixel to its last is the flat-lit
    // row of that light row, which looks the light row up once rather than at every run.
    if constexpr (Light == Gouraud)
        if (tsRaster_OneLightRow(r.light, r.dlight, r.count - 1))
        {
            HardwarePolygon lit = g;
            lit.table = g.table + tsRaster_LightRow(r.light) * 256;
            HardwareRowEnd e = DrawRow<Flat, VShift, LastEnd>(lit, r);
            e.light = static_cast<int32_t>(static_cast<uint32_t>(r.light) +
                                           static_cast<uint32_t>(r.count) * static_cast<uint32_t>(r.dlight));
            return e;
        }
    const __m128 fixedOne = _mm_set1_ps(TSRASTER_ONE_F);
    __m128 uv = r.uv;
    // U, V, dU, dV of a run from uv to end over the steps whose reciprocal, in 16.16, is F.
    auto runCoordinates = [&](__m128 end, float F) __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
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
    auto take = [&](__m128i c) __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    {
        run = c;
        drawn = 0;
    };
    // U and V where the stepping of the run has reached, lanes 0 and 1 (dU and dV after them).
    auto reached = [&]() __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    {
        const __m128i steps = _mm_unpackhi_epi64(run, _mm_setzero_si128());
        const int32_t U = _mm_cvtsi128_si32(run) + drawn * _mm_cvtsi128_si32(steps);
        const int32_t V = _mm_cvtsi128_si32(_mm_shuffle_epi32(run, 0x55)) +
                          drawn * _mm_cvtsi128_si32(_mm_shuffle_epi32(steps, 0x55));
        return _mm_unpacklo_epi64(_mm_setr_epi32(U, V, 0, 0), steps);
    };
    // n pixels (1 to 16) stepping the light per pixel; their texel offsets are made as a full run's.
    auto drawPartial = [&](int32_t n) __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    {
#if TSRASTERSPAN_ROWS_WIDE
        if constexpr (constexpr int log2Width = tsRasterWindow_Log2Width(VShift); log2Width != 0)
        {
            const uint8_t* row = nullptr;
            bool oneRow = true;
            if constexpr (Light == Gouraud)
            {
                oneRow = tsRaster_OneLightRow(light, dlight, n - 1);
                row = table + tsRaster_LightRow(light) * 256;
            }
            else if constexpr (Light == Flat)
                row = table;
            __m128i colours;
            if (n >= 2 && (oneRow ? tsRasterWindow_Run<log2Width>(&colours, run, tex, um, vm, row, n)
                                  : tsRasterWindow_Run<log2Width>(&colours, run, tex, um, vm, nullptr, n) &&
                                        tsRasterWindow_LightEach(&colours, colours, table, light, dlight, n)))
            {
                _mm_mask_storeu_epi8(dest, static_cast<__mmask16>((1u << n) - 1u), colours);
                dest += n;
                if constexpr (Light == Gouraud) light += n * dlight;
                drawn = n;
                return;
            }
        }
#endif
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
    auto drawFull = [&]() __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    {
#if TSRASTERSPAN_ROWS_WIDE
        if constexpr (constexpr int log2Width = tsRasterWindow_Log2Width(VShift); log2Width != 0)
        {
            const uint8_t* row = nullptr;
            bool oneRow = true;
            if constexpr (Light == Gouraud)
            {
                oneRow = tsRaster_OneLightRow(light, dlight, TSRASTER_RUN - 2);
                row = table + tsRaster_LightRow(light) * 256;
            }
            else if constexpr (Light == Flat)
                row = table;
            __m128i colours;
            if (oneRow ? tsRasterWindow_Run<log2Width>(&colours, run, tex, um, vm, row)
                       : tsRasterWindow_Run<log2Width>(&colours, run, tex, um, vm, nullptr) &&
                             tsRasterWindow_LightPairs(&colours, colours, table, light, dlight))
            {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), colours);
                dest += TSRASTER_RUN;
                if constexpr (Light == Gouraud) light += TSRASTER_RUN * dlight;
                drawn = TSRASTER_RUN;
                return;
            }
        }
#endif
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
        __m128 end;
        if constexpr (LastEnd)
            end = r.lastEnd;
        else
        {
            const __m128 o = _mm_add_ps(_mm_sub_ps(Times(g.grad, static_cast<float>(steps)), g.grad16), ahead);
            end = Times(o, 1.0f / Third(o));
        }
        take(runCoordinates(end, tsRaster_recipFloat[steps] * TSRASTER_ONE_F));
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
    return HardwareRowEnd{run, drawn, light, dlight, dest};
}

// Keeps the working values where a row left them: U and V where its last run's stepping reached.
TSRASTERSPAN_ROWS_TARGET inline void KeepRowEnd(const HardwareRowEnd& e)
{
    const int32_t dU = _mm_cvtsi128_si32(_mm_shuffle_epi32(e.run, 0xaa));
    const int32_t dV = _mm_cvtsi128_si32(_mm_shuffle_epi32(e.run, 0xff));
    KeepWorkingValues(_mm_cvtsi128_si32(e.run) + e.drawn * dU, _mm_cvtsi128_si32(_mm_shuffle_epi32(e.run, 0x55)) + e.drawn * dV,
                      dU, dV, e.light, e.dlight, e.dest);
}

// count rows, edges(i) giving row i's left and right edge.
template <tsRasterLight Light, int VShift, class Edges>
[[gnu::noinline]] TSRASTERSPAN_ROWS_TARGET void PerspRowsHardware(int32_t count, Edges edges)
{
    const HardwarePolygon g = LoadHardwarePolygon();
    auto start = [&](int32_t i) __attribute__((always_inline)) TSRASTERSPAN_ROWS_TARGET
    {
        const auto [left, right] = edges(i);
        return StartRow<Light>(g, left, right);
    };
    HardwareRowStart next = start(0);
    HardwareRowEnd end{};
    bool drew = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const HardwareRowStart row = next;
        if (i + 1 < count) next = start(i + 1);
        if (row.count > 0)
        {
            end = DrawRow<Light, VShift>(g, row);
            drew = true;
        }
    }
    if (drew) KeepRowEnd(end);
}
