#include "stdMath.h"

#include "stdFloat.h"

#include <bit>
#include <cmath>
#include <utility>

namespace
{
// The tables are built by the compiler, so they are plain read-only data with no start-up cost and no
// dependence on the C library's sine. The series run in long double; the results are then rounded
// once to their stored precision.
constexpr long double STDMATH_PI = 3.141592653589793238462643383279502884L;

// Taylor series, for |x| <= pi/2, where they converge to far below float precision in 30 terms.
constexpr long double SeriesSin(long double x)
{
    const long double x2 = x * x;
    long double term = x, sum = x;
    for (int n = 1; n < 30; ++n)
    {
        term *= -x2 / static_cast<long double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr long double SeriesCos(long double x)
{
    const long double x2 = x * x;
    long double term = 1.0L, sum = 1.0L;
    for (int n = 1; n < 30; ++n)
    {
        term *= -x2 / static_cast<long double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

constexpr long double QuarterStepAngle(int k)
{
    return static_cast<long double>(k) * STDMATH_PI / static_cast<long double>(2 * STDMATH_TABLE_SIZE);
}

constexpr std::array<float, STDMATH_TABLE_SIZE> BuildSinTable()
{
    std::array<float, STDMATH_TABLE_SIZE> table{};
    for (int k = 0; k < STDMATH_TABLE_SIZE; ++k)
    {
        // Six decimals: the millionths are counted as an integer, then divided once in double. A
        // quotient n / 10^6 never lies within double rounding of a float midpoint, so the stored float
        // is the one nearest the six-decimal value.
        const long long millionths = static_cast<long long>(SeriesSin(QuarterStepAngle(k)) * 1e6L + 0.5L);
        table[k] = static_cast<float>(static_cast<double>(millionths) / 1e6);
    }
    return table;
}

constexpr std::array<float, STDMATH_TABLE_SIZE> BuildTanTable()
{
    std::array<float, STDMATH_TABLE_SIZE> table{};
    for (int k = 0; k < STDMATH_TABLE_SIZE; ++k)
    {
        // Above 45 degrees the tangent is taken as the cotangent of the complement, whose small
        // angle keeps the sine's relative accuracy near 90 degrees.
        long double t;
        if (k <= STDMATH_TABLE_SIZE / 2)
        {
            const long double x = QuarterStepAngle(k);
            t = SeriesSin(x) / SeriesCos(x);
        }
        else
        {
            const long double y = QuarterStepAngle(STDMATH_TABLE_SIZE - k);
            t = SeriesCos(y) / SeriesSin(y);
        }
        table[k] = static_cast<float>(t);
    }
    return table;
}

// Table values at full-circle step k (any k; the circle repeats every 16384 steps). The mirrored
// quarters read 4095 - r, not 4096 - r, so they never index past the table. Angles arrive in no
// particular order, so the quarter is applied with bit operations instead of branches: for r in
// 0..4095, 4095 - r is r with its twelve bits flipped, and negation flips the float's sign bit.
constexpr uint32_t STDMATH_STEP_MASK = STDMATH_CIRCLE_STEPS - 1;
constexpr uint32_t STDMATH_R_MASK = STDMATH_TABLE_SIZE - 1;
constexpr uint32_t STDMATH_QUARTER_ODD = STDMATH_TABLE_SIZE;      // quarters 1 and 3
constexpr uint32_t STDMATH_QUARTER_HIGH = STDMATH_TABLE_SIZE * 2; // quarters 2 and 3
// Shifts that carry those two quarter bits (12 and 13) onto the float sign bit (31).
constexpr int STDMATH_ODD_TO_SIGN = 31 - 12;
constexpr int STDMATH_HIGH_TO_SIGN = 31 - 13;
static_assert(STDMATH_QUARTER_ODD << STDMATH_ODD_TO_SIGN == 0x80000000u);
static_assert(STDMATH_QUARTER_HIGH << STDMATH_HIGH_TO_SIGN == 0x80000000u);

inline float SelectFloat(bool condition, float whenTrue, float whenFalse)
{
    const uint32_t mask = 0u - static_cast<uint32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(whenTrue) & mask) |
                                (std::bit_cast<uint32_t>(whenFalse) & ~mask));
}

inline float FlipSign(float v, uint32_t signBit)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ signBit);
}

// All twelve index bits in the odd quarters, none in the even ones.
inline uint32_t MirrorMask(uint32_t step)
{
    return (0u - ((step / STDMATH_QUARTER_ODD) & 1u)) & STDMATH_R_MASK;
}

inline float SineAt(int32_t k)
{
    const uint32_t step = static_cast<uint32_t>(k) & STDMATH_STEP_MASK;
    const float v = stdMath_sinTable[(step & STDMATH_R_MASK) ^ MirrorMask(step)];
    return FlipSign(v, (step & STDMATH_QUARTER_HIGH) << STDMATH_HIGH_TO_SIGN);
}

// The cosine rows are the sine rows one quarter on.
inline float CosineAt(int32_t k)
{
    return SineAt(k + STDMATH_TABLE_SIZE);
}

// Tangent rows: T[r] in quarters 0 and 2, -T[4095 - r] in quarters 1 and 3.
inline float TangentAt(int32_t k)
{
    const uint32_t step = static_cast<uint32_t>(k) & STDMATH_STEP_MASK;
    const uint32_t odd = step & STDMATH_QUARTER_ODD;
    const float v = stdMath_tanTable[(step & STDMATH_R_MASK) ^ MirrorMask(step)];
    return FlipSign(v, odd << STDMATH_ODD_TO_SIGN);
}

// Linear interpolation between steps i and i + 1 at the fraction f.
inline float Interpolate(float (*valueAt)(int32_t), int32_t i, float f)
{
    const float v0 = valueAt(i);
    const float v1 = valueAt(i + 1);
    return v0 + (v1 - v0) * f;
}

float ArcSinSeries(float x, float (*series)(float))
{
    const float m = std::fabs(x);
    float result;
    if (m <= STDMATH_ARCSIN_SPLIT)
    {
        result = series(m) * STDMATH_DEGREES_PER_RADIAN;
    }
    else
    {
        // Near 1 the series would converge slowly; asin m = 90 - asin sqrt(1 - m^2). Rounding noise
        // can push a cosine a hair past 1, which counts as 1 rather than making NaN.
        const float rest = 1.0f - m * m;
        const float d = rest < 0.0f ? 0.0f : std::sqrt(rest);
        result = 90.0f - series(d) * STDMATH_DEGREES_PER_RADIAN;
    }
    return x < 0.0f ? -result : result;
}

float ArcTan2Series(float x, float y, float (*series)(float))
{
    if (x == 0.0f && y == 0.0f) return 0.0f;
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const bool steep = ay > ax;
    const float g = steep ? ax / ay : ay / ax;
    const float h = series(g) * STDMATH_DEGREES_PER_RADIAN;
    float l = steep ? 90.0f - h : h;
    if (x < 0.0f) l = 180.0f - l;
    return y >= 0.0f ? -l : l;
}

struct Sorted3
{
    float largest, middle, smallest;
};

struct Sorted2
{
    float big, small;
};

Sorted2 SortAbs(float x, float y)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    return ax > ay ? Sorted2{ax, ay} : Sorted2{ay, ax};
}

Sorted3 SortAbs(float x, float y, float z)
{
    float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
    if (a < b) std::swap(a, b);
    if (b < c) std::swap(b, c);
    if (a < b) std::swap(a, b);
    return {a, b, c};
}

inline float Floor(float x)
{
    // From 2^23 up every float is whole (infinities and NaN pass through too); below that the value
    // fits the integer conversion. Zero keeps its sign, as the FPU's rounding does.
    const float whole = static_cast<float>(floorToInt(x));
    return (std::fabs(x) < 8388608.0f && x != 0.0f) ? whole : x;
}

// Kept inline here: the table lookups start with it.
inline float WrapAngle(float angle)
{
    // A negative angle is wrapped by its magnitude and counted back from 360. Below 360 the quotient
    // m / 360 stays below 1 (division is monotonic and 359.99997 / 360 rounds to 0.99999994), so the
    // reduction subtracts exactly 0 and the short case needs no branch of its own. The sign is applied
    // with a select: angles of both signs come in any order.
    const float m = std::fabs(angle);
    const float reduced = m - Floor(m / 360.0f) * 360.0f;
    const float result = SelectFloat(angle >= 0.0f, reduced, 360.0f - reduced);
    // A tiny negative angle lands on 360.0 after rounding; that is the start of the circle again.
    return result == 360.0f ? 0.0f : result;
}

} // namespace

constinit const std::array<float, STDMATH_TABLE_SIZE> stdMath_sinTable = BuildSinTable();
constinit const std::array<float, STDMATH_TABLE_SIZE> stdMath_tanTable = BuildTanTable();

float stdMath_WrapAngle360(float angle)
{
    return WrapAngle(angle);
}

float stdMath_NormalizeAngle(float angle)
{
    const float w = stdMath_WrapAngle360(angle);
    return w > 180.0f ? w - 360.0f : w;
}

float stdMath_AngleDifference(float from, float to)
{
    const float d = stdMath_WrapAngle360(to) - stdMath_WrapAngle360(from);
    if (d < -180.0f) return d + 360.0f;
    if (d > 180.0f) return d - 360.0f;
    return d;
}

void stdMath_SinCos(float angle, float* sine, float* cosine)
{
    // t is in [0, 16384) (or NaN, which the index mask keeps inside the table), so its floor is its
    // truncation.
    const float t = WrapAngle(angle) * STDMATH_SIN_STEPS_PER_DEGREE;
    const int32_t i = truncToInt(t);
    const float f = t - static_cast<float>(i);
    if (sine) *sine = Interpolate(SineAt, i, f);
    if (cosine) *cosine = Interpolate(CosineAt, i, f);
}

float stdMath_Tan(float angle)
{
    const float t = WrapAngle(angle) / 360.0f * STDMATH_TAN_CIRCLE_STEPS;
    const int32_t i = truncToInt(t);
    return Interpolate(TangentAt, i, t - static_cast<float>(i));
}

float stdMath_ArcSinFast(float x)
{
    return ArcSinSeries(x, [](float v) { return v + 0.212749f * (v * v * v); });
}

float stdMath_ArcSinMedium(float x)
{
    return ArcSinSeries(x,
                        [](float v)
                        {
                            const float v2 = v * v;
                            const float v3 = v2 * v;
                            const float v5 = v3 * v2;
                            return v + v3 / 6.0f + 0.105502f * v5;
                        });
}

float stdMath_ArcSin(float x)
{
    return ArcSinSeries(x,
                        [](float v)
                        {
                            const float v2 = v * v;
                            const float v3 = v2 * v;
                            const float v5 = v3 * v2;
                            const float v7 = v5 * v2;
                            return v + v3 / 6.0f + 0.075f * v5 + 0.066797f * v7;
                        });
}

float stdMath_ArcTan2Fast(float x, float y)
{
    return ArcTan2Series(x, y, [](float g) { return g - 0.22629f * (g * g * g); });
}

float stdMath_ArcTan2Medium(float x, float y)
{
    return ArcTan2Series(x, y,
                         [](float g)
                         {
                             const float g2 = g * g;
                             const float g3 = g2 * g;
                             const float g5 = g3 * g2;
                             return g - g3 / 3.0f + 0.12366f * g5;
                         });
}

float stdMath_ArcTan2Fine(float x, float y)
{
    return ArcTan2Series(x, y,
                         [](float g)
                         {
                             const float g2 = g * g;
                             const float g3 = g2 * g;
                             const float g5 = g3 * g2;
                             const float g7 = g5 * g2;
                             return g - g3 / 3.0f + g5 / 5.0f - 0.08392f * g7;
                         });
}

float stdMath_ArcTan2(float x, float y)
{
    return ArcTan2Series(x, y,
                         [](float g)
                         {
                             const float g2 = g * g;
                             const float g3 = g2 * g;
                             const float g5 = g3 * g2;
                             const float g7 = g5 * g2;
                             const float g9 = g7 * g2;
                             return g - g3 / 3.0f + g5 / 5.0f - g7 / 7.0f + 0.063235f * g9;
                         });
}

float stdMath_Pow(float x, int n)
{
    float result = x;
    for (int i = 1; i < n; ++i)
        result *= x;
    return result;
}

int stdMath_FloorDivMod(int a, int b, int* quotient, int* remainder)
{
    int q = 0, r = a;
    if (b != 0)
    {
        // In 64 bits so that INT_MIN / -1 neither traps nor overflows; its quotient wraps back.
        const int64_t wide = static_cast<int64_t>(a);
        int64_t wq = wide / b;
        int64_t wr = wide % b;
        if (wr != 0 && ((wr < 0) != (b < 0)))
        {
            --wq;
            wr += b;
        }
        q = static_cast<int>(wq);
        r = static_cast<int>(wr);
    }
    if (quotient) *quotient = q;
    if (remainder) *remainder = r;
    return q;
}

float stdMath_Floor(float x)
{
    return Floor(x);
}

float stdMath_Sqrt(float x)
{
    return std::sqrt(x);
}

float stdMath_Dist2DApprox1(float x, float y)
{
    const auto [big, small] = SortAbs(x, y);
    return big + small * 0.5f;
}

float stdMath_Dist2DApprox2(float x, float y)
{
    const auto [big, small] = SortAbs(x, y);
    return big + small * 0.25f;
}

float stdMath_Dist2DApprox3(float x, float y)
{
    const auto [big, small] = SortAbs(x, y);
    return big + small * 0.375f;
}

float stdMath_Dist2DApprox4(float x, float y)
{
    const auto [big, small] = SortAbs(x, y);
    const float estimate = big * 0.875f + small * 0.5f;
    return estimate > big ? estimate : big;
}

float stdMath_Dist3D(float x, float y, float z)
{
    const Sorted3 s = SortAbs(x, y, z);
    return s.largest + s.middle * 0.5f + s.smallest * 0.5f;
}

float stdMath_Dist3DApprox2(float x, float y, float z)
{
    const Sorted3 s = SortAbs(x, y, z);
    return s.largest + s.middle * 0.3125f + s.smallest * 0.5f;
}

float stdMath_Dist3DApprox3(float x, float y, float z)
{
    const Sorted3 s = SortAbs(x, y, z);
    return s.largest + s.middle * 0.34375f + s.smallest * 0.5f;
}
