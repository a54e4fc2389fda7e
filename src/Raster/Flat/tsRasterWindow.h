// The colours of a run of up to sixteen pixels of a texture 8 to 256 texels wide by byte permutations, for
// processors with the 512-bit vector unit and its byte operations (the callers choose at run time and
// compile their callers with TSRASTERWINDOW_TARGET).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TSRASTERWINDOW 1
#define TSRASTERWINDOW_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

#include "tsRaster.h"

// GCC warns of the "undefined" placeholders inside the unmasked 512-bit operations of its own header
// as maybe uninitialised (or, where a whole computation is in them, as uninitialised); the warning is
// about that header only.
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include <cstdint>

// Whether the processor has what the window needs.
inline bool tsRasterWindow_Supported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi");
}

// The bytes of the 256 from p that the bytes of index pick: two permutations of 128 and a blend on
// the index's top bit.
[[gnu::always_inline]] TSRASTERWINDOW_TARGET inline __m512i tsRasterWindow_Pick256(const uint8_t* p, __m512i index)
{
    const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(p), index, _mm512_loadu_si512(p + 64));
    const __m512i high =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(p + 128), index, _mm512_loadu_si512(p + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// Whether the window can take runs of a texture 2^Log2Width texels wide with these masks (see
// tsRasterWindow_Run): rows of that width, a height that is a power of two and at least the window's.
template <int Log2Width>
[[gnu::always_inline]] inline bool tsRasterWindow_Fits(uint32_t uMask, uint32_t vMask)
{
    const uint32_t rows = (vMask >> Log2Width) + 1;
    return uMask == (((1u << Log2Width) - 1) << 16) && (vMask & ((1u << Log2Width) - 1)) == 0 &&
           (rows & (rows - 1)) == 0 && rows >= (256u >> Log2Width);
}

// The colours of the first n pixels (2 to 16; the rest are left undefined) of a run c (U, V, dU, dV
// as lanes, in 16.16 with the mip level and bias applied) of a texture 2^Log2Width texels wide (8 to
// 256) whose n texels lie within the window of 256 texels, 256 >> Log2Width neighbouring texel rows
// (or of 512 texels, twice the rows, in a texture that has them), and do not wrap round the texture's
// foot: the steps, added in 32 bits, do not wrap between its first
// and nth pixel, so v's integer part goes monotonically from one to the other. The window (kept inside
// the texture) is picked from by each pixel's row in it and column (u's integer part modulo the
// width), and the light row of 256 (none when row is null) the same way: the colours are those that
// the texel offsets of tsRaster_RunOffsets give. Any other run, or a texture of fewer than 256
// texels, gives nothing: false. A caller that has made sure of tsRasterWindow_Fits for the texture
// passes Fits to leave that test out of every run.
template <int Log2Width, bool Fits = false>
[[gnu::always_inline]] TSRASTERWINDOW_TARGET inline bool tsRasterWindow_Run(__m128i* colours, __m128i c,
                                                                             const uint8_t* tex, uint32_t uMask,
                                                                             uint32_t vMask, const uint8_t* row,
                                                                             int32_t n = TSRASTER_RUN)
{
    static_assert(Log2Width >= 3 && Log2Width <= 8);
    constexpr uint32_t width = 1u << Log2Width;
    constexpr uint32_t windowRows = 256u >> Log2Width;
    const int32_t V = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 0x55));
    const int32_t dV = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 0xff));
    const uint32_t rows = (vMask >> Log2Width) + 1; // the texture's height, a power of two
    if (!Fits && !tsRasterWindow_Fits<Log2Width>(uMask, vMask)) return false;
    // A step of 2^10 rows or more takes the run over far more rows than any window holds; below it the
    // run's end in 32 bits wraps only when the whole distance is past the 32-bit range, and then the
    // wrapped end lies 2^16 rows off, far outside the window too.
    if (static_cast<uint32_t>(dV) + (1u << 26) >= (1u << 27)) return false;
    const int32_t last =
        static_cast<int32_t>(static_cast<uint32_t>(V) + static_cast<uint32_t>(dV) * static_cast<uint32_t>(n - 1));
    const int32_t a = V >> 16, b = last >> 16;
    const int32_t top = a < b ? a : b, span = (a < b ? b : a) - top;
    const uint32_t first = static_cast<uint32_t>(top) & (rows - 1);
    if (first + static_cast<uint32_t>(span) >= rows) return false;
    // A run over more rows than the window holds takes them from a window twice as tall when the
    // texture has one: two picks and a blend on the index's ninth bit.
    const bool twice = span >= static_cast<int32_t>(windowRows);
    if (twice && (span >= static_cast<int32_t>(2 * windowRows) || rows < 2 * windowRows)) return false;
    const uint32_t tall = twice ? 2 * windowRows : windowRows;
    const uint32_t base = first < rows - tall ? first : rows - tall;
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // The lanes are spread straight from the run's vector, not from V and dV above, which would send
    // them through the integer registers and back.
    const __m512i lu =
        _mm512_add_epi32(_mm512_broadcastd_epi32(c),
                         _mm512_mullo_epi32(iota, _mm512_broadcastd_epi32(_mm_shuffle_epi32(c, 0xaa))));
    const __m512i lv =
        _mm512_add_epi32(_mm512_broadcastd_epi32(_mm_shuffle_epi32(c, 0x55)),
                         _mm512_mullo_epi32(iota, _mm512_broadcastd_epi32(_mm_shuffle_epi32(c, 0xff))));
    // Each pixel's texel as row * width + column, its row as v gives it (not yet wrapped into the
    // texture): made from the lanes alone. The window's first texel is taken off last, in the bytes of
    // the index, so that the lanes do not wait for the tests above; only a twice-tall window's blend
    // needs the ninth bit of the whole difference.
    const __m512i texel = _mm512_or_si512(
        _mm512_slli_epi32(_mm512_srai_epi32(lv, 16), Log2Width),
        _mm512_and_si512(_mm512_srli_epi32(lu, 16), _mm512_set1_epi32(static_cast<int32_t>(width - 1))));
    const int32_t origin =
        static_cast<int32_t>(static_cast<uint32_t>(top - static_cast<int32_t>(first - base)) << Log2Width);
    const __m512i index = _mm512_zextsi128_si512(
        _mm_sub_epi8(_mm512_cvtepi32_epi8(texel), _mm_set1_epi8(static_cast<char>(origin))));
    __m512i t = tsRasterWindow_Pick256(tex + base * width, index);
    if (twice)
        t = _mm512_mask_blend_epi8(_mm512_test_epi32_mask(_mm512_sub_epi32(texel, _mm512_set1_epi32(origin)),
                                                          _mm512_set1_epi32(256)),
                                   t, tsRasterWindow_Pick256(tex + base * width + 256, index));
    if (row) t = tsRasterWindow_Pick256(row, t);
    *colours = _mm512_castsi512_si128(t);
    return true;
}

// The log2 of the texture width of a width-specialised member's v shift (16 - log2 width), for the
// shifts whose textures the window takes (8 to 13: widths 256 down to 8); 0 for any other.
constexpr int tsRasterWindow_Log2Width(int vShift)
{
    return vShift >= 8 && vShift <= 13 ? 16 - vShift : 0;
}

// The sixteen texels t of a full run lit as the Gouraud runs light them, pixels 2k and 2k + 1 through
// the row of the light at pixel 2k (light + 2k * step, wrapping in 32 bits) of the whole light table,
// when those rows are at most two: the first pair's and the last pair's. Otherwise nothing: false.
[[gnu::always_inline]] TSRASTERWINDOW_TARGET inline bool tsRasterWindow_LightPairs(__m128i* colours, __m128i t,
                                                                                    const uint8_t* table, int32_t light,
                                                                                    int32_t step)
{
    const __m512i pairs = _mm512_setr_epi32(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
    const __m512i lanes = _mm512_add_epi32(_mm512_set1_epi32(light), _mm512_mullo_epi32(pairs, _mm512_set1_epi32(step)));
    const __m512i rows = _mm512_and_si512(_mm512_srai_epi32(lanes, 16), _mm512_set1_epi32(TSRASTER_LIGHT_ROWS - 1));
    const uint32_t a = tsRaster_LightRow(light);
    const uint32_t b = tsRaster_LightRow(static_cast<int32_t>(static_cast<uint32_t>(light) + 14u * static_cast<uint32_t>(step)));
    const __mmask16 onA = _mm512_cmpeq_epi32_mask(rows, _mm512_set1_epi32(static_cast<int32_t>(a)));
    const __mmask16 onB = _mm512_cmpeq_epi32_mask(rows, _mm512_set1_epi32(static_cast<int32_t>(b)));
    if (static_cast<__mmask16>(onA | onB) != 0xFFFF) return false;
    const __m512i index = _mm512_zextsi128_si512(t);
    const __m512i byA = tsRasterWindow_Pick256(table + a * 256, index);
    const __m512i byB = tsRasterWindow_Pick256(table + b * 256, index);
    *colours = _mm512_castsi512_si128(_mm512_mask_blend_epi8(static_cast<__mmask64>(static_cast<uint16_t>(~onA)), byA, byB));
    return true;
}

// The first n texels t of a run (1 to 16) lit as the short runs light them, pixel i through the row of
// the light at pixel i (light + i * step, wrapping in 32 bits) of the whole light table, when those
// rows are at most two: the first pixel's and the nth's. Otherwise nothing: false.
[[gnu::always_inline]] TSRASTERWINDOW_TARGET inline bool tsRasterWindow_LightEach(__m128i* colours, __m128i t,
                                                                                   const uint8_t* table, int32_t light,
                                                                                   int32_t step, int32_t n)
{
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lanes = _mm512_add_epi32(_mm512_set1_epi32(light), _mm512_mullo_epi32(iota, _mm512_set1_epi32(step)));
    const __m512i rows = _mm512_and_si512(_mm512_srai_epi32(lanes, 16), _mm512_set1_epi32(TSRASTER_LIGHT_ROWS - 1));
    const uint32_t a = tsRaster_LightRow(light);
    const uint32_t b = tsRaster_LightRow(
        static_cast<int32_t>(static_cast<uint32_t>(light) + static_cast<uint32_t>(n - 1) * static_cast<uint32_t>(step)));
    const __mmask16 live = static_cast<__mmask16>(0xFFFFu >> (16 - n));
    const __mmask16 onA = _mm512_mask_cmpeq_epi32_mask(live, rows, _mm512_set1_epi32(static_cast<int32_t>(a)));
    const __mmask16 onB = _mm512_mask_cmpeq_epi32_mask(live, rows, _mm512_set1_epi32(static_cast<int32_t>(b)));
    if (static_cast<__mmask16>(onA | onB) != live) return false;
    const __m512i index = _mm512_zextsi128_si512(t);
    const __m512i byA = tsRasterWindow_Pick256(table + a * 256, index);
    const __m512i byB = tsRasterWindow_Pick256(table + b * 256, index);
    *colours = _mm512_castsi512_si128(_mm512_mask_blend_epi8(static_cast<__mmask64>(static_cast<uint16_t>(~onA)), byA, byB));
    return true;
}

// tsRaster_PlanRuns for sixteen rows at once, row i in lane i: the lead run up to the next multiple of
// the run length, the full runs, and the last run (a whole run when the rest ends on a multiple); a
// row with nothing after its lead has no full or last run.
[[gnu::always_inline]] TSRASTERWINDOW_TARGET inline void tsRasterWindow_PlanRuns(__m512i x0, __m512i count, __m512i* lead,
                                                                                 __m512i* full, __m512i* last)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i run = _mm512_set1_epi32(TSRASTER_RUN);
    const __m512i a = _mm512_and_si512(x0, _mm512_set1_epi32(TSRASTER_RUN - 1));
    *lead = _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(a, zero), _mm512_min_epi32(count, _mm512_sub_epi32(run, a)));
    const __m512i rest = _mm512_sub_epi32(count, *lead);
    const __mmask16 some = _mm512_cmpgt_epi32_mask(rest, zero);
    const __m512i fullRuns = _mm512_srai_epi32(rest, 4);
    const __m512i lastRun = _mm512_and_si512(rest, _mm512_set1_epi32(TSRASTER_RUN - 1));
    const __mmask16 whole = _mm512_cmpeq_epi32_mask(lastRun, zero);
    *last = _mm512_maskz_mov_epi32(some, _mm512_mask_mov_epi32(lastRun, whole, run));
    *full = _mm512_maskz_mov_epi32(some, _mm512_mask_sub_epi32(fullRuns, whole, fullRuns, _mm512_set1_epi32(1)));
}
#else
#define TSRASTERWINDOW 0
#endif
