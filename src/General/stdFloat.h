#pragma once
// Exact float-to-integer conversions and round-toward-zero single-precision arithmetic, computed in
// ordinary round-to-nearest double precision so that no caller has to switch the hardware rounding
// mode. The rasterisers call these per pixel and per span, so they stay inline, branch-light and free
// of library calls. Where a hot loop does nothing but chopped arithmetic, stdFloat_ChopScope sets the
// processor's own rounding to toward-zero instead; the helpers stay the reference it is tested against.
//
// Conversions give INT32_MIN, the x87 "integer indefinite", for NaN and for any value whose rounded
// result does not fit in 32 bits; the range test comes before the cast, which is then always defined.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
// The SSE unit rounds single- and double-precision arithmetic by the mode in its control register.
#define STDFLOAT_HARDWARE_CHOP 1
#else
#define STDFLOAT_HARDWARE_CHOP 0
#endif

// Everything below relies on double arithmetic being carried out at double precision (SSE2), not at
// x87 extended precision, and on the default round-to-nearest mode.
static_assert(FLT_EVAL_METHOD == 0, "double expressions must be evaluated at double precision");

constexpr int32_t STDFLOAT_INDEFINITE = INT32_MIN;

inline int32_t truncToInt(double x)
{
    // Written as "not inside" so that NaN fails the test too.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return STDFLOAT_INDEFINITE;
    return static_cast<int32_t>(x);
}

inline int32_t floorToInt(double x)
{
    if (!(x >= -2147483648.0 && x < 2147483648.0)) return STDFLOAT_INDEFINITE;
    const int32_t t = static_cast<int32_t>(x);
    // Truncation went up exactly when x is negative and not whole; t cannot be INT32_MIN then.
    return t - static_cast<int32_t>(x < static_cast<double>(t));
}

inline int32_t ceilToInt(double x)
{
    if (!(x > -2147483649.0 && x <= 2147483647.0)) return STDFLOAT_INDEFINITE;
    const int32_t t = static_cast<int32_t>(x);
    return t + static_cast<int32_t>(x > static_cast<double>(t));
}

inline int32_t nearestToInt(double x)
{
    // -2147483648.5 is a tie that goes to the even -2147483648; 2147483647.5 goes to 2^31, too far.
    if (!(x >= -2147483648.5 && x < 2147483647.5)) return STDFLOAT_INDEFINITE;
    // Adding 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds x to a whole number,
    // half to even, exactly as the x87 default does. The compiler may not fold this away without
    // -ffast-math, which the build never uses.
    constexpr double STDFLOAT_ROUNDER = 6755399441055744.0;
    const double r = (x + STDFLOAT_ROUNDER) - STDFLOAT_ROUNDER;
    return static_cast<int32_t>(r);
}

namespace stdFloat_detail
{
// Chops the value s + e to a float, where s is the round-to-nearest double result of an operation and
// e is anything with the sign of the rounding error (exact value minus s). When s is not itself a
// float, the exact value lies strictly on the same side of every float as s does (rounding is
// monotonic and floats are doubles), so chopping s is enough. When s is a float, the exact value
// chops to s unless it lies just short of s, nearer zero. A NaN e (from infinite operands) never
// steps, which keeps infinities and NaN as they are. Whether to step is as likely as not, so the
// conditions are combined without branches (a mispredicted branch costs more than the whole chop), and
// the step is the subtraction of that bit from f's bits, which takes a finite f to its neighbour nearer
// zero and an infinity to the largest finite value: f is never zero when it steps.
inline float Chop(double s, double e)
{
    const float f = static_cast<float>(s);
    const double back = static_cast<double>(f);
    const bool overshot = std::fabs(back) > std::fabs(s);
    const bool opposite = ((s > 0.0) & (e < 0.0)) | ((s < 0.0) & (e > 0.0));
    const bool step = overshot | ((back == s) & opposite);
    return std::bit_cast<float>(std::bit_cast<uint32_t>(f) - static_cast<uint32_t>(step));
}
} // namespace stdFloat_detail

// The double rounded toward zero to single precision: finite values too large for a float give
// +-FLT_MAX, as a chopping FPU does; infinities and NaN pass through.
inline float chopFloat(double d)
{
    return stdFloat_detail::Chop(d, 0.0);
}

// a + b rounded toward zero. The double sum can be inexact when the exponents are far apart; the
// classic TwoSum error term tells which side of it the exact sum lies on.
inline float chopAdd(float a, float b)
{
    const double x = a, y = b;
    const double s = x + y;
    const double yPart = s - x;
    const double e = (x - (s - yPart)) + (y - yPart);
    return stdFloat_detail::Chop(s, e);
}

inline float chopSub(float a, float b)
{
    return chopAdd(a, -b);
}

// The product of two floats is exact in double, so a single chop is the whole job.
inline float chopMul(float a, float b)
{
    return chopFloat(static_cast<double>(a) * static_cast<double>(b));
}

// a / b rounded toward zero. Unlike a sum, a quotient of two floats that is not itself a float lies
// more than 2^-48 (relative) away from every float, much further than the 2^-53 a double rounding
// moves it, so the double quotient always lies on the same side of every float as the exact one and
// chopping it is exact: no remainder term is needed.
inline float chopDiv(float a, float b)
{
    return chopFloat(static_cast<double>(a) / static_cast<double>(b));
}

// chopAdd(a, chopMul(p, g)) for three (a, g) pairs at once: the prestep of a perspective row's 1/z,
// u/z and v/z from the left edge to its first pixel, which every depth-tested row makes. With SSE2 the
// lanes go two to a register, each step exactly as the helpers above take it, so the results are
// theirs bit for bit; where the sums are exact and nothing overflows or underflows (nearly always),
// a truncation does the chopping.
struct stdFloat_Three
{
    float x, y, z;
};

#if defined(__SSE2__)
namespace stdFloat_detail
{
// Chop of two lanes, as Chop above: s the double results, e the signs of their rounding errors; the
// floats come back in the low two lanes.
inline __m128 ChopPair(__m128d s, __m128d e)
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d zero = _mm_setzero_pd();
    const __m128 f = _mm_cvtpd_ps(s);
    const __m128d back = _mm_cvtps_pd(f);
    const __m128d overshot = _mm_cmpgt_pd(_mm_and_pd(back, magnitude), _mm_and_pd(s, magnitude));
    const __m128d opposite = _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(s, zero), _mm_cmplt_pd(e, zero)),
                                       _mm_and_pd(_mm_cmplt_pd(s, zero), _mm_cmpgt_pd(e, zero)));
    const __m128d step = _mm_or_pd(overshot, _mm_and_pd(_mm_cmpeq_pd(back, s), opposite));
    // Each 64-bit mask is all ones or none: its low half, added to a float's bits, subtracts the step.
    const __m128 step32 = _mm_shuffle_ps(_mm_castpd_ps(step), _mm_castpd_ps(step), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(f), _mm_castps_si128(step32)));
}

// chopAdd(a, chopMul(p, g)) of the low two lanes of a and g.
inline __m128 ChopMulAddPair(__m128 a, __m128d p, __m128 g)
{
    const __m128d product = _mm_mul_pd(p, _mm_cvtps_pd(g)); // exact
    const __m128 m = ChopPair(product, _mm_setzero_pd());
    const __m128d x = _mm_cvtps_pd(a), y = _mm_cvtps_pd(m);
    const __m128d sum = _mm_add_pd(x, y);
    const __m128d yPart = _mm_sub_pd(sum, x);
    const __m128d error = _mm_add_pd(_mm_sub_pd(x, _mm_sub_pd(sum, yPart)), _mm_sub_pd(y, yPart));
    return ChopPair(sum, error);
}
} // namespace stdFloat_detail
#endif

#if defined(__SSE2__)
namespace stdFloat_detail
{
// Whether double lanes lie where dropping their low 29 mantissa bits chops them to floats exactly:
// zero, or a magnitude from the smallest normal float up to 2^128 (which truncates to at most the
// largest float). NaN, infinities and float underflow fail.
inline __m128d TruncatesToFloat(__m128d x)
{
    const __m128d magnitude = _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    const __m128d normal = _mm_cmpge_pd(magnitude, _mm_set1_pd(static_cast<double>(FLT_MIN)));
    const __m128d zero = _mm_cmpeq_pd(x, _mm_setzero_pd());
    return _mm_and_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(0x1p128)), _mm_or_pd(normal, zero));
}

// The usual case of ChopMulAddPair, through truncated doubles: the product of two floats is exact,
// and so is the sum when its rounding error is zero; then each chop is the truncation of a double's
// mantissa to a float's. Returns the floats in the low two lanes and sets ok only when every one of
// those conditions held in both lanes.
inline __m128 ChopMulAddPairTruncated(__m128 a, __m128d p, __m128 g, bool& ok)
{
    const __m128d keep = _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(~uint64_t{0x1FFFFFFF})));
    const __m128d product = _mm_mul_pd(p, _mm_cvtps_pd(g));
    const __m128d m = _mm_and_pd(product, keep);
    const __m128d x = _mm_cvtps_pd(a);
    const __m128d sum = _mm_add_pd(x, m);
    const __m128d mPart = _mm_sub_pd(sum, x);
    const __m128d error = _mm_add_pd(_mm_sub_pd(x, _mm_sub_pd(sum, mPart)), _mm_sub_pd(m, mPart));
    const __m128d good = _mm_and_pd(_mm_and_pd(TruncatesToFloat(product), TruncatesToFloat(sum)),
                                    _mm_cmpeq_pd(error, _mm_setzero_pd()));
    ok = _mm_movemask_pd(good) == 3;
    return _mm_cvtpd_ps(_mm_and_pd(sum, keep));
}
} // namespace stdFloat_detail
#endif

inline stdFloat_Three chopMulAdd3(float p, float ax, float gx, float ay, float gy, float az, float gz)
{
#if defined(__SSE2__)
    const __m128d pp = _mm_set1_pd(static_cast<double>(p));
    const __m128 lowA = _mm_setr_ps(ax, ay, 0.0f, 0.0f), lowG = _mm_setr_ps(gx, gy, 0.0f, 0.0f);
    const __m128 highA = _mm_set_ss(az), highG = _mm_set_ss(gz);
    bool lowOk, highOk;
    __m128 low = stdFloat_detail::ChopMulAddPairTruncated(lowA, pp, lowG, lowOk);
    __m128 high = stdFloat_detail::ChopMulAddPairTruncated(highA, pp, highG, highOk);
    if (!(lowOk && highOk)) [[unlikely]]
    {
        low = stdFloat_detail::ChopMulAddPair(lowA, pp, lowG);
        high = stdFloat_detail::ChopMulAddPair(highA, pp, highG);
    }
    alignas(16) float r[4];
    _mm_store_ps(r, _mm_movelh_ps(low, high));
    return {r[0], r[1], r[2]};
#else
    return {chopAdd(ax, chopMul(p, gx)), chopAdd(ay, chopMul(p, gy)), chopAdd(az, chopMul(p, gz))};
#endif
}

// For its lifetime the processor rounds every float and double operation toward zero, as chopFloat
// and its companions compute; the mode it found comes back when it goes. Nested scopes cost a read of
// the control register. Code that relies on it must be compiled with -frounding-math, so the compiler
// neither folds nor moves float arithmetic as if the mode were round-to-nearest, and must make its
// float work a call away from the scope's start (a function the scope's owner calls). Without SSE
// the scope does nothing and STDFLOAT_HARDWARE_CHOP is 0: callers then use the helpers above.
class stdFloat_ChopScope
{
public:
#if STDFLOAT_HARDWARE_CHOP
    stdFloat_ChopScope() : saved(_mm_getcsr())
    {
        if ((saved & _MM_ROUND_MASK) != _MM_ROUND_TOWARD_ZERO)
            _mm_setcsr((saved & ~_MM_ROUND_MASK) | _MM_ROUND_TOWARD_ZERO);
    }
    ~stdFloat_ChopScope()
    {
        if ((saved & _MM_ROUND_MASK) != _MM_ROUND_TOWARD_ZERO) _mm_setcsr(saved);
    }
#else
    stdFloat_ChopScope() = default;
#endif
    stdFloat_ChopScope(const stdFloat_ChopScope&) = delete;
    stdFloat_ChopScope& operator=(const stdFloat_ChopScope&) = delete;

private:
#if STDFLOAT_HARDWARE_CHOP
    unsigned int saved;
#endif
};

// Single precision rounded toward zero as a class argument, for drawers written once for both ways:
// the exact helpers above, the reference ...
struct stdFloat_ChopExact
{
    static float Add(float a, float b) { return chopAdd(a, b); }
    static float Sub(float a, float b) { return chopSub(a, b); }
    static float Mul(float a, float b) { return chopMul(a, b); }
    static float Div(float a, float b) { return chopDiv(a, b); }
};

// ... or the processor's own operations, which chop only inside a stdFloat_ChopScope and only in a
// unit compiled with -frounding-math.
struct stdFloat_ChopNative
{
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Mul(float a, float b) { return a * b; }
    static float Div(float a, float b) { return a / b; }
};

// What a drawer inside a stdFloat_ChopScope uses: the processor where the scope sets its mode.
#if STDFLOAT_HARDWARE_CHOP
using stdFloat_ChopFast = stdFloat_ChopNative;
#else
using stdFloat_ChopFast = stdFloat_ChopExact;
#endif
