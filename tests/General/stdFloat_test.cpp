/*
 * Checks double-to-int32 conversions and round-toward-zero float arithmetic against references
 * worked out at run time. The conversion tests send shared inputs through a table that pairs each
 * function with a long double rounding, then apply one range rule. The chopped arithmetic tests
 * switch the floating-point unit to round toward zero, repeat the operation there, restore the
 * mode and compare bits. Hand-picked edge values are joined by pseudo-random ones from fixed
 * seeds, and a few tests state their answers outright so that they don't depend on the references.
 */
#include "stdFloat.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double DBL_INF = std::numeric_limits<double>::infinity();
constexpr float FLT_INF = std::numeric_limits<float>::infinity();
const double DBL_NAN = std::numeric_limits<double>::quiet_NaN();
const float FLT_QNAN = std::numeric_limits<float>::quiet_NaN();

// The reference conversion: the libm rounding in long double, then the hardware's range rule.
int32_t ReferenceConvert(double x, long double (*round)(long double))
{
    // NaN has to be caught first: both range comparisons below are false for it, so it would reach
    // the cast, which is undefined for NaN.
    if (std::isnan(x)) return INT32_MIN;
    const long double r = round(static_cast<long double>(x));
    // The limits apply to the rounded value, not to the input. 2147483647.5 floors to 2147483647
    // and is kept, while its ceiling 2147483648 is out of range and gives INT32_MIN. Infinities
    // end here too.
    if (r < -2147483648.0L || r > 2147483647.0L) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Follows the rounding mode in force, so code that changes the mode must put it back before this
// runs. 2.5 gives 2 and 3.5 gives 4.
long double RoundHalfEven(long double x)
{
    return std::nearbyint(x); // the default mode is round to nearest, ties to even
}
// The std rounding functions are overloaded; a plain function such as this one has a single
// address with the signature that Conversion::reference stores.
long double Floor(long double x)
{
    return std::floor(x);
}
long double Ceil(long double x)
{
    return std::ceil(x);
}
long double Trunc(long double x)
{
    return std::trunc(x);
}

// Ties a function under test to the rounding it must reproduce. The name serves only the failure
// message.
struct Conversion
{
    const char* name;
    int32_t (*convert)(double);
    long double (*reference)(long double);
};

const Conversion CONVERSIONS[] = {
    {"floorToInt", floorToInt, Floor},
    {"ceilToInt", ceilToInt, Ceil},
    {"truncToInt", truncToInt, Trunc},
    {"nearestToInt", nearestToInt, RoundHalfEven},
};

// Fixed edge values come first, then 20000 rounds of four pseudo-random values each: near zero,
// around the int32 range, exact quarters, and raw bit patterns.
std::vector<double> ConversionInputs()
{
    // 0.49999999999999994 is the largest double below 0.5: adding 0.5 and flooring would wrongly
    // give 1. The values around 2147483647 and -2147483648 lie on both sides of each point where
    // one of the roundings leaves the int32 range. From 4503599627370496, which is 2^52, doubles
    // have no fraction bits left.
    std::vector<double> inputs = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  1e-300,
                                  -1e-300,
                                  4.9e-324,
                                  -4.9e-324,
                                  2147483647.0,
                                  2147483647.25,
                                  2147483647.5,
                                  2147483647.75,
                                  2147483648.0,
                                  -2147483648.0,
                                  -2147483648.25,
                                  -2147483648.5,
                                  -2147483648.75,
                                  -2147483649.0,
                                  std::nextafter(2147483648.0, 0.0),
                                  std::nextafter(-2147483649.0, 0.0),
                                  std::nextafter(2147483647.5, 0.0),
                                  std::nextafter(-2147483648.5, -DBL_INF),
                                  4503599627370496.0,
                                  6755399441055744.0,
                                  -6755399441055744.0,
                                  1e300,
                                  -1e300,
                                  DBL_INF,
                                  -DBL_INF,
                                  DBL_NAN,
                                  -DBL_NAN};
    std::mt19937_64 random(1234);
    std::uniform_real_distribution<double> small(-10.0, 10.0);
    // The span reaches past both int32 limits, so in-range and out-of-range results both occur
    // often.
    std::uniform_real_distribution<double> wide(-3e9, 3e9);
    for (int i = 0; i < 20000; ++i)
    {
        inputs.push_back(small(random));
        inputs.push_back(wide(random));
        // Flooring four times the value and dividing by four again is exact: 2.6 becomes 10.4,
        // then 10, then 2.5, which is a tie. A plain random double would hardly ever hit one.
        inputs.push_back(std::ldexp(std::floor(small(random) * 4.0), -2)); // quarters: ties and wholes
        // Arbitrary bit patterns reach every exponent, subnormals and NaN payloads.
        const uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        inputs.push_back(any);
    }
    return inputs;
}

// ASSERT_EQ ends the test at the first mismatch, so one broken conversion doesn't report thousands
// of inputs.
TEST(stdFloat, ConversionsMatchTheReferenceEverywhere)
{
    const std::vector<double> inputs = ConversionInputs();
    for (const Conversion& c : CONVERSIONS)
        for (double x : inputs)
            ASSERT_EQ(c.convert(x), ReferenceConvert(x, c.reference)) << c.name << "(" << x << ")";
}

// The answers are written out by hand, so a mistake in ReferenceConvert can't hide one in the
// conversions.
TEST(stdFloat, ConversionEdgesGiveTheHardwareAnswers)
{
    struct Case
    {
        double x;
        int32_t floor, ceil, trunc, nearest;
    };
    // INT32_MIN is both a valid result and the out-of-range answer. For -2147483648.5 the floor,
    // -2147483649, is out of range, while the other three really round to -2147483648; all four
    // columns therefore agree. For 2147483647.5 the tie goes to the even 2147483648, which doesn't
    // fit.
    const Case cases[] = {
        {2.5, 2, 3, 2, 2},
        {3.5, 3, 4, 3, 4},
        {-2.5, -3, -2, -2, -2},
        {-0.5, -1, 0, 0, 0},
        {2147483647.5, 2147483647, INT32_MIN, 2147483647, INT32_MIN},
        {-2147483648.5, INT32_MIN, -2147483648, -2147483648, -2147483648},
        {2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {DBL_NAN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {-DBL_INF, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(floorToInt(c.x), c.floor) << c.x;
        EXPECT_EQ(ceilToInt(c.x), c.ceil) << c.x;
        EXPECT_EQ(truncToInt(c.x), c.trunc) << c.x;
        EXPECT_EQ(nearestToInt(c.x), c.nearest) << c.x;
    }
}

// Reference chopped arithmetic: the hardware in round-toward-zero mode, the way the perspective
// drawers were first written. Volatile operands keep the compiler from folding or moving the
// operations across the mode switch.
enum class Op
{
    Add,
    Sub,
    Mul,
    Div
};

float HardwareChop(Op op, float a, float b)
{
    volatile float va = a, vb = b;
    // The result is volatile as well, so the operation is finished and stored before the old mode
    // returns.
    volatile float r = 0.0f;
    const int saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    switch (op)
    {
    case Op::Add:
        r = va + vb;
        break;
    case Op::Sub:
        r = va - vb;
        break;
    case Op::Mul:
        r = va * vb;
        break;
    case Op::Div:
        r = va / vb;
        break;
    }
    // The mode belongs to the whole thread. Left at FE_TOWARDZERO, it would change later
    // arithmetic, including nearbyint in RoundHalfEven.
    std::fesetround(saved);
    return r;
}

float HardwareChopFloat(double d)
{
    volatile double vd = d;
    volatile float r = 0.0f;
    const int saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    // The narrowing cast is the rounding step and obeys the current mode: 16777217.0 needs 25
    // significant bits and chops to 16777216.
    r = static_cast<float>(vd);
    std::fesetround(saved);
    return r;
}

// Takes the same arguments as HardwareChop, so a loop over Op can run both sides alike.
float SoftwareChop(Op op, float a, float b)
{
    switch (op)
    {
    case Op::Add:
        return chopAdd(a, b);
    case Op::Sub:
        return chopSub(a, b);
    case Op::Mul:
        return chopMul(a, b);
    case Op::Div:
        return chopDiv(a, b);
    }
    // Reached only if op holds none of the four enumerators.
    return 0.0f;
}

// Bit-exact, except that any NaN equals any NaN (the payload's sign is not specified).
::testing::AssertionResult SameFloat(float expected, float actual)
{
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    uint32_t e, a;
    std::memcpy(&e, &expected, 4);
    std::memcpy(&a, &actual, 4);
    // Comparing bits tells 0.0 from -0.0, which == would treat as equal, so a lost sign of zero
    // fails.
    if (e == a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "expected " << expected << " got " << actual;
}

// Copying the bytes reinterprets the bits without breaking the aliasing rules; 0x3F800000 gives
// 1.0f.
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Used in pairs by the arithmetic edge test and in shuffled triples by the three-lane test. The
// values sit where rounding changes character: signed zeros, both ends of the subnormals, the
// neighbours of 1, the top of the range, infinities and NaN.
std::vector<float> EdgeFloats()
{
    return {0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            3.0f,
            -3.0f,
            0.1f,
            -0.1f,
            1.0f / 3.0f,
            16777216.0f,
            16777217.0f,
            1e-30f,
            FLT_MIN,
            -FLT_MIN,
            FromBits(1),          // smallest subnormal
            FromBits(0x80000001), // its negative
            FromBits(0x007FFFFF), // largest subnormal
            FromBits(0x00400001),
            FLT_MAX,
            -FLT_MAX,
            FromBits(0x7F7FFFFE),
            1e38f,
            -1e38f,
            2.0f,
            0.5f,
            FLT_EPSILON,
            1.0f + FLT_EPSILON,
            1.0f - FLT_EPSILON / 2,
            FLT_INF,
            -FLT_INF,
            FLT_QNAN};
}

// Runs over ordered pairs, so subtraction and division see every two operands both ways round.
TEST(stdFloat, ChoppedArithmeticMatchesTheHardwareOnEdges)
{
    const std::vector<float> edges = EdgeFloats();
    for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div})
        for (float a : edges)
            for (float b : edges)
                ASSERT_TRUE(SameFloat(HardwareChop(op, a, b), SoftwareChop(op, a, b)))
                    << "op " << static_cast<int>(op) << std::hexfloat << " a " << a << " b " << b;
}

TEST(stdFloat, ChoppedArithmeticMatchesTheHardwareOnRandomOperands)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int> shift(0, 60);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 200000; ++i)
    {
        float a, b;
        switch (i % 3)
        {
        case 0: // any bit patterns: every exponent, subnormals, infinities, NaN
            a = FromBits(random());
            b = FromBits(random());
            break;
        case 1: // nearby magnitudes, where cancellation and exact results are common
            a = unit(random) * 1000.0f;
            b = unit(random) * 1000.0f;
            break;
        default: // exponents far apart, where a double sum is itself inexact
            // The shifts alone can put the operands 120 powers of two apart, far more than the 53
            // bits a double holds.
            a = std::ldexp(unit(random), shift(random));
            b = std::ldexp(unit(random), -shift(random));
            // Puts the small operand first in part of these rounds: i = 5 keeps the order, i = 8
            // swaps it.
            if (i & 8) std::swap(a, b);
            break;
        }
        for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div})
            ASSERT_TRUE(SameFloat(HardwareChop(op, a, b), SoftwareChop(op, a, b)))
                << "op " << static_cast<int>(op) << std::hexfloat << " a " << a << " b " << b;
    }
}

TEST(stdFloat, ChoppedSumsAcrossWideExponentGaps)
{
    // A double sum of 1 and a tiny value rounds back to 1 (or to 1 + 2^-52), yet the exact sum lies
    // beyond 1 or short of it; both directions and both signs must chop correctly.
    const float tiny[] = {FromBits(1), 1e-20f, std::ldexp(1.0f, -30), std::ldexp(1.0f, -54)};
    // Added to 1, 2^-30 still gives an exact double sum although a float can't hold it, while
    // 2^-54 is already lost in the double. The two need different handling to chop correctly.
    for (float t : tiny)
        for (float big : {1.0f, -1.0f, 1.5f, -1.5f, FLT_MAX, -FLT_MAX, 16777216.0f})
            for (float small : {t, -t})
            {
                ASSERT_TRUE(SameFloat(HardwareChop(Op::Add, big, small), chopAdd(big, small)))
                    << std::hexfloat << big << " + " << small;
                ASSERT_TRUE(SameFloat(HardwareChop(Op::Sub, big, small), chopSub(big, small)))
                    << std::hexfloat << big << " - " << small;
            }
    // The exact sum is just under 1, so chopping must step down to the next float. Chopping a
    // double sum that had already rounded to 1 would return 1.
    EXPECT_EQ(chopAdd(1.0f, -1e-20f), std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(chopAdd(1.0f, 1e-20f), 1.0f);
}

// Rounding toward zero never turns a finite result into infinity; overflow stops at the largest
// finite value with the result's sign.
TEST(stdFloat, ChopOverflowStopsAtTheLargestFloat)
{
    EXPECT_EQ(chopAdd(FLT_MAX, FLT_MAX), FLT_MAX);
    EXPECT_EQ(chopMul(-FLT_MAX, 2.0f), -FLT_MAX);
    EXPECT_EQ(chopDiv(FLT_MAX, 0.5f), FLT_MAX);
    EXPECT_EQ(chopFloat(1e300), FLT_MAX);
    EXPECT_EQ(chopFloat(-1e300), -FLT_MAX);
    // Exact infinities are not overflow: they stay infinite.
    EXPECT_EQ(chopAdd(FLT_INF, 1.0f), FLT_INF);
    // IEEE 754 defines a finite nonzero value over zero as an exact infinity, so the overflow rule
    // doesn't apply.
    EXPECT_EQ(chopDiv(1.0f, 0.0f), FLT_INF);
    EXPECT_EQ(chopDiv(-1.0f, 0.0f), -FLT_INF);
    EXPECT_EQ(chopFloat(-DBL_INF), -FLT_INF);
    EXPECT_TRUE(std::isnan(chopFloat(DBL_NAN)));
    EXPECT_TRUE(std::isnan(chopSub(FLT_INF, FLT_INF)));
    EXPECT_TRUE(std::isnan(chopMul(0.0f, FLT_INF)));
}

TEST(stdFloat, ChopFloatMatchesTheHardware)
{
    // 1e-46 lies below the smallest float subnormal and must chop to a zero that keeps its sign.
    // 3.4028235677973366e38 is halfway between FLT_MAX and 2^128: rounding to nearest would give
    // infinity, chopping gives FLT_MAX.
    std::vector<double> inputs = {0.0,
                                  -0.0,
                                  1.0 / 3.0,
                                  -1.0 / 3.0,
                                  1e-46,
                                  -1e-46,
                                  1e-40,
                                  -1e-40,
                                  1e-320,
                                  3.4028235677973366e38,
                                  -3.4028235677973366e38,
                                  3.5e38,
                                  16777217.0,
                                  0.1,
                                  DBL_INF,
                                  -DBL_INF};
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i)
    {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        inputs.push_back(d);
        // Random bits mostly give doubles outside the float range, so this adds values around it.
        // The shift by 11 leaves 53 bits, which a double holds exactly; scaling by 2^-53 makes a
        // fraction below 1, and i % 300 - 150 spreads the exponent from -150 to 149, from chopping
        // to zero up to overflow.
        inputs.push_back(
            std::ldexp(static_cast<double>(random() >> 11), -53 + static_cast<int>(i % 300) - 150));
    }
    for (double d : inputs)
        ASSERT_TRUE(SameFloat(HardwareChopFloat(d), chopFloat(d))) << std::hexfloat << d;
}

// The row prestep chopAdd(a, chopMul(p, g)), three lanes at once, against the hardware's two chopped
// operations lane by lane: each lane on its own values, so a lane mixed up with another shows.
TEST(stdFloat, ChoppedPrestepOfThreeLanesMatchesTheHardware)
{
    // The ASSERT macros need a function returning void. A failure leaves only this call of the
    // lambda; the loops around it go on.
    auto check = [](float p, const float (&a)[3], const float (&g)[3])
    {
        const stdFloat_Three r = chopMulAdd3(p, a[0], g[0], a[1], g[1], a[2], g[2]);
        const float got[3] = {r.x, r.y, r.z};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(SameFloat(HardwareChop(Op::Add, a[i], HardwareChop(Op::Mul, p, g[i])), got[i]))
                << "lane " << i << std::hexfloat << " p " << p << " a " << a[i] << " g " << g[i];
    };
    const std::vector<float> edges = EdgeFloats();
    // The indices give the lanes different operands, and the modulo keeps them inside the list.
    // With i = 1 and j = 2, a takes edges 1, 2, 3 and g takes edges 2, 4, 1.
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = 0; j < edges.size(); ++j)
            for (float p : {0.0f, 0.5f, 0.99998474f, 1e-20f, FLT_MAX, FLT_QNAN})
                check(p, {edges[i], edges[j], edges[(i + j) % edges.size()]},
                      {edges[j], edges[(i + 3) % edges.size()], edges[i]});
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 100000; ++i)
    {
        // Row presteps: a fraction of a pixel, edge values and gradients of any scale, and now and
        // then any bit pattern at all.
        auto any = [&] { return i % 4 == 0 ? FromBits(random()) : std::ldexp(unit(random), exponent(random)); };
        // Sixteen random bits over 65536 give a fraction from 0 up to 65535/65536, about
        // 0.99998474, and a float holds each of them exactly.
        const float p = static_cast<float>(random() & 0xFFFF) / 65536.0f;
        check(p, {any(), any(), any()}, {any(), any(), any()});
    }
}

} // namespace
