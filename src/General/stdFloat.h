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
// The neighbouring float one step nearer zero; from an infinity that is the largest finite value.
inline float StepTowardZero(float f)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(f) - 1u);
}

// Chops the value s + e to a float, where s is the round-to-nearest double result of an operation and
// e is anything with the sign of the rounding error (exact value minus s). When s is not itself a
// float, the exact value lies strictly on the same side of every float as s does (rounding is
// monotonic and floats are doubles), so chopping s is enough. When s is a float, the exact value
// chops to s unless it lies just short of s, nearer zero. A NaN e (from infinite operands) never
// steps, which keeps infinities and NaN as they are.
inline float Chop(double s, double e)
{
    const float f = static_cast<float>(s);
    const double back = static_cast<double>(f);
    const bool overshot = std::fabs(back) > std::fabs(s);
    const bool shortOfFloat = back == s && ((s > 0.0 && e < 0.0) || (s < 0.0 && e > 0.0));
    return (overshot || shortOfFloat) ? StepTowardZero(f) : f;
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
