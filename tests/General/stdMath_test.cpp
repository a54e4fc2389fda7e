/*
 * Checks the stdMath tables and functions in three ways: exact values at chosen inputs, tolerance
 * sweeps against the C library, and exact comparison with a small model of the table lookup. The
 * two table tests come first and tie the entries to std::sin and std::tan; the model then reads
 * those same tables, so it checks which entries are read and how they are blended, not whether the
 * entries are right. Angles are in degrees throughout, and the tests share nothing but a few
 * constants.
 */
#include "stdMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
// Radians per degree: multiplying turns degrees into radians for the C library, dividing turns its
// results back. It is a double so that the reference values are finer than the floats under test.
constexpr double DEG = 3.14159265358979323846 / 180.0;
const float FLT_QNAN = std::numeric_limits<float>::quiet_NaN();
constexpr float FLT_INF = std::numeric_limits<float>::infinity();

TEST(stdMath, SineTableHoldsSixDecimalSines)
{
    EXPECT_EQ(stdMath_sinTable[0], 0.0f);
    // Entry 4095 stands for 89.978 degrees, whose sine is about 0.99999993. Rounded to six
    // decimals that is 1, so exact equality holds here although the angle is short of 90.
    EXPECT_EQ(stdMath_sinTable[4095], 1.0f);
    for (int k = 0; k < STDMATH_TABLE_SIZE; ++k)
    {
        const double exact = std::sin(k * 90.0 / 4096.0 * DEG);
        const double sixDecimals = std::round(exact * 1e6) / 1e6;
        ASSERT_EQ(stdMath_sinTable[k], static_cast<float>(sixDecimals)) << "entry " << k;
    }
}

TEST(stdMath, TangentTableHoldsTangents)
{
    EXPECT_EQ(stdMath_tanTable[0], 0.0f);
    EXPECT_EQ(stdMath_tanTable[2048], 1.0f);
    // The tangent has no value at 90 degrees, so the table ends one step before it, where the
    // tangent is already about 2607.59.
    EXPECT_NEAR(stdMath_tanTable[4095], 2607.59f, 0.01f);
    for (int k = 0; k < STDMATH_TABLE_SIZE; ++k)
    {
        const double exact = std::tan(k * 90.0 / 4096.0 * DEG);
        // The tolerance is relative because the entries run from 0 to over 2600. At k = 0 it is
        // zero, so that entry must match exactly.
        ASSERT_NEAR(stdMath_tanTable[k], exact, exact * 1e-7) << "entry " << k;
    }
}

TEST(stdMath, AnglesWrapAndNormalize)
{
    struct Case
    {
        float angle, wrapped, normalized;
    };
    // Wrapped results lie in [0, 360), normalized ones in (-180, 180]. For example 1000 - 2 * 360
    // = 280, which is above 180 and so normalizes to -80, while -1000 + 3 * 360 = 80 is the same
    // in both.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},       {-0.00001f, 0.0f, 0.0f}, // 360 - 0.00001 rounds to 360 as a float
        {720.0f, 0.0f, 0.0f},     {-90.0f, 270.0f, -90.0f},  {270.0f, 270.0f, -90.0f},
        {180.0f, 180.0f, 180.0f}, {-180.0f, 180.0f, 180.0f}, {359.5f, 359.5f, -0.5f},
        {360.0f, 0.0f, 0.0f},     {-360.0f, 0.0f, 0.0f},     {1000.0f, 280.0f, -80.0f},
        {-1000.0f, 80.0f, 80.0f}, {-720.5f, 359.5f, -0.5f},  {540.0f, 180.0f, 180.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(stdMath_WrapAngle360(c.angle), c.wrapped) << c.angle;
        EXPECT_EQ(stdMath_NormalizeAngle(c.angle), c.normalized) << c.angle;
    }
    // Sweeps about 96 turns each way. 0.173 has no exact float form, so rounding gets many chances
    // to push a result onto the excluded end of a range.
    for (int i = -200000; i <= 200000; i += 7)
    {
        const float a = static_cast<float>(i) * 0.173f;
        const float w = stdMath_WrapAngle360(a);
        ASSERT_TRUE(w >= 0.0f && w < 360.0f) << a << " -> " << w;
        const float n = stdMath_NormalizeAngle(a);
        ASSERT_TRUE(n > -180.0f && n <= 180.0f) << a << " -> " << n;
    }
    // NaN compares unequal to itself, so EXPECT_EQ could not express this.
    EXPECT_TRUE(std::isnan(stdMath_WrapAngle360(FLT_QNAN)));
}

TEST(stdMath, AngleDifferenceTakesTheShortWay)
{
    // The result is the turn from the first angle to the second: 10 - 350 = -340, and a full turn
    // more gives 20.
    EXPECT_EQ(stdMath_AngleDifference(350.0f, 10.0f), 20.0f);
    EXPECT_EQ(stdMath_AngleDifference(10.0f, 350.0f), -20.0f);
    EXPECT_EQ(stdMath_AngleDifference(0.0f, 180.0f), 180.0f);
    // A half turn keeps the sign of the plain difference, so both 180 and -180 occur here, whereas
    // stdMath_NormalizeAngle gives 180 for either.
    EXPECT_EQ(stdMath_AngleDifference(180.0f, 0.0f), -180.0f);
    EXPECT_EQ(stdMath_AngleDifference(-30.0f, 30.0f), 60.0f);
    EXPECT_EQ(stdMath_AngleDifference(725.0f, -5.0f), -10.0f);
}

TEST(stdMath, SinCosAtTheQuarterPoints)
{
    struct Case
    {
        float angle, sine, cosine;
    };
    // At whole quarters the lookup lands exactly on an entry and both values are exact table values.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},    {90.0f, 1.0f, 0.0f},   {180.0f, 0.0f, -1.0f},
        {270.0f, -1.0f, 0.0f}, {-90.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // No sine or cosine can be 2, so an output left unwritten fails the comparison.
        float s = 2.0f, co = 2.0f;
        stdMath_SinCos(c.angle, &s, &co);
        EXPECT_EQ(s, c.sine) << c.angle;
        EXPECT_EQ(co, c.cosine) << c.angle;
    }
    float s, c;
    stdMath_SinCos(30.0f, &s, &c);
    EXPECT_NEAR(s, 0.5f, 0.0002f);
    stdMath_SinCos(90.0f, &s, &c);
    EXPECT_NEAR(c, 0.0f, 0.0001f);
}

TEST(stdMath, SinCosFollowsTheFunctionsAllAround)
{
    // The mirrored quarters read one step off, which bounds the error by one table step (0.022 deg).
    for (int i = -72000; i <= 72000; i += 3)
    {
        const float a = static_cast<float>(i) * 0.01f;
        float s, c;
        stdMath_SinCos(a, &s, &c);
        ASSERT_NEAR(s, std::sin(a * DEG), 4e-4) << a;
        ASSERT_NEAR(c, std::cos(a * DEG), 4e-4) << a;
    }
    // Either output may be left out.
    float s = 0.0f;
    stdMath_SinCos(30.0f, &s, nullptr);
    EXPECT_NEAR(s, 0.5f, 0.0002f);
    // Damaged angles stay inside the tables.
    stdMath_SinCos(FLT_QNAN, &s, nullptr);
    // No value is checked for these inputs; the calls just have to return. -3.0e38 is finite but
    // far outside the range of int, so converting it directly to a table index would be undefined.
    stdMath_SinCos(FLT_INF, &s, nullptr);
    stdMath_SinCos(-3.0e38f, &s, nullptr);
}

// The table value at full-circle step k, by quarter, as the lookup rule gives it: the mirrored
// quarters read entry 4095 - r, one entry short of the true mirror image 4096 - r.
enum class Row
{
    Sine,
    Cosine,
    Tangent
};
float RuleValue(Row row, int k)
{
    // Wraps the step into one circle, which requires STDMATH_CIRCLE_STEPS to be a power of two.
    // RuleLookup needs this at the last step, where i + 1 is the start of the next turn.
    k &= STDMATH_CIRCLE_STEPS - 1;
    const int q = k / STDMATH_TABLE_SIZE, r = k % STDMATH_TABLE_SIZE;
    const auto& S = stdMath_sinTable;
    const auto& T = stdMath_tanTable;
    switch (row)
    {
    case Row::Sine:
        // For example step 5000 is quarter 1 with r = 904, so the sine is S[3191].
        return q == 0 ? S[r] : q == 1 ? S[4095 - r] : q == 2 ? -S[r] : -S[4095 - r];
    case Row::Cosine:
        return q == 0 ? S[4095 - r] : q == 1 ? -S[r] : q == 2 ? -S[4095 - r] : S[r];
    default:
        // The tangent repeats every half turn, so quarters 0 and 2 share a formula and the other
        // two read backwards with the sign flipped.
        return q == 0 || q == 2 ? T[r] : -T[4095 - r];
    }
}

float RuleLookup(Row row, float t)
{
    // Truncation equals floor because the callers pass wrapped, non-negative angles. The integer
    // part picks two neighbouring entries and the fraction blends them: t = 1.25 gives a quarter
    // of the way from entry 1 to entry 2.
    const int i = static_cast<int>(t);
    const float f = t - std::floor(t);
    const float v0 = RuleValue(row, i), v1 = RuleValue(row, i + 1);
    return v0 + (v1 - v0) * f;
}

TEST(stdMath, MirroredQuartersReadEntry4095MinusR)
{
    // Every quarter, its ends included; the values are exact, so reading a neighbouring entry shows.
    for (int i = -36000; i <= 36000; ++i)
    {
        const float a = static_cast<float>(i) * 0.01f;
        const float w = stdMath_WrapAngle360(a);
        float s, c;
        stdMath_SinCos(a, &s, &c);
        // 45.511112 is 16384 / 360, the table steps per degree. The tangent line below divides and
        // multiplies separately; in float the two forms can round differently, and with exact
        // comparison they are not interchangeable.
        ASSERT_EQ(s, RuleLookup(Row::Sine, w * 45.511112f)) << a;
        ASSERT_EQ(c, RuleLookup(Row::Cosine, w * 45.511112f)) << a;
        ASSERT_EQ(stdMath_Tan(a), RuleLookup(Row::Tangent, w / 360.0f * 16384.0f)) << a;
    }
    // Just short of 180 degrees the sine reads entry 0 twice: exactly 0, where the true mirror would
    // give a value near 0.0002.
    float s, c;
    // 179.99 degrees is about step 8191.54. Step 8191 is quarter 1 with r = 4095, so it reads
    // S[0]; step 8192 is quarter 2 with r = 0 and reads -S[0]. Blending two zeros gives zero.
    stdMath_SinCos(179.99f, &s, &c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(stdMath_Tan(179.99f), -stdMath_tanTable[0]);
}

TEST(stdMath, TangentFollowsTheFunction)
{
    EXPECT_EQ(stdMath_Tan(45.0f), 1.0f);
    EXPECT_EQ(stdMath_Tan(0.0f), 0.0f);
    EXPECT_EQ(stdMath_Tan(225.0f), 1.0f);
    // -45 wraps to 315, which is quarter 3 with r = 2048. The mirrored read takes entry 2047
    // rather than 2048, so the result misses -1 by about 0.0008; 135 degrees does the same in
    // quarter 1.
    EXPECT_NEAR(stdMath_Tan(-45.0f), -1.0f, 1e-3f);
    EXPECT_NEAR(stdMath_Tan(135.0f), -1.0f, 1e-3f);
    for (int i = -6000; i <= 6000; ++i)
    {
        const float a = static_cast<float>(i) * 0.01f;
        const double t = std::tan(a * DEG);
        // The sweep stops at 60 degrees, well before the steep end. The tolerance is absolute up
        // to a tangent of 1 and relative above it.
        ASSERT_NEAR(stdMath_Tan(a), t, 1e-3 * std::max(1.0, std::fabs(t))) << a;
        ASSERT_NEAR(stdMath_Tan(a + 180.0f), t, 1e-3 * std::max(1.0, std::fabs(t))) << a;
    }
}

TEST(stdMath, ArcSinSeriesStayWithinTheirAccuracy)
{
    struct Variant
    {
        const char* name;
        float (*arcSin)(float);
        double tolerance; // degrees
    };
    const Variant variants[] = {
        {"Fast", stdMath_ArcSinFast, 0.2},
        {"Medium", stdMath_ArcSinMedium, 0.05},
        {"Full", stdMath_ArcSin, 0.015},
    };
    for (const Variant& v : variants)
    {
        EXPECT_EQ(v.arcSin(0.0f), 0.0f) << v.name;
        EXPECT_EQ(v.arcSin(1.0f), 90.0f) << v.name;
        EXPECT_EQ(v.arcSin(-1.0f), -90.0f) << v.name;
        // A cosine a hair past 1 from rounding counts as 1.
        EXPECT_EQ(v.arcSin(1.0000001f), 90.0f) << v.name;
        // Inputs well outside the domain are clamped too, where std::asin would give NaN.
        EXPECT_EQ(v.arcSin(-1.5f), -90.0f) << v.name;
        for (int i = -10000; i <= 10000; ++i)
        {
            const float x = static_cast<float>(i) / 10000.0f;
            ASSERT_NEAR(v.arcSin(x), std::asin(x) / DEG, v.tolerance) << v.name << " " << x;
            // The series must be exactly odd, not just within tolerance on both sides.
            ASSERT_EQ(v.arcSin(-x), -v.arcSin(x)) << v.name << " " << x;
        }
    }
}

TEST(stdMath, ArcTan2GivesTheNegatedAngle)
{
    struct Variant
    {
        const char* name;
        float (*arcTan2)(float, float);
        double tolerance; // degrees
    };
    const Variant variants[] = {
        {"Fast", stdMath_ArcTan2Fast, 0.7},
        {"Medium", stdMath_ArcTan2Medium, 0.3},
        {"Fine", stdMath_ArcTan2Fine, 0.16},
        {"Full", stdMath_ArcTan2, 0.1},
    };
    for (const Variant& v : variants)
    {
        // The arguments are x then y, the reverse of std::atan2, and the angle comes back negated
        // in degrees: straight up, (0, 1), gives -90.
        const float east = v.arcTan2(1.0f, 0.0f);
        EXPECT_EQ(east, 0.0f) << v.name;
        // -0 equals 0 in a comparison, so the sign of the negated zero needs its own check.
        EXPECT_TRUE(std::signbit(east)) << v.name;
        EXPECT_EQ(v.arcTan2(0.0f, 1.0f), -90.0f) << v.name;
        EXPECT_EQ(v.arcTan2(-1.0f, 0.0f), -180.0f) << v.name;
        EXPECT_EQ(v.arcTan2(0.0f, -1.0f), 90.0f) << v.name;
        EXPECT_EQ(v.arcTan2(0.0f, 0.0f), 0.0f) << v.name;
        for (int i = 0; i < 3600; ++i)
        {
            const double a = i * 0.1 * DEG;
            // Radius 7 rather than 1 shows that the result depends on the ratio of x and y and not
            // on their length.
            const float x = static_cast<float>(std::cos(a) * 7.0);
            const float y = static_cast<float>(std::sin(a) * 7.0);
            double expected = -std::atan2(static_cast<double>(y), static_cast<double>(x)) / DEG;
            const float got = v.arcTan2(x, y);
            if (expected - got > 180.0) // the negative x axis is -180 here, not 180
                expected -= 360.0;
            ASSERT_NEAR(got, expected, v.tolerance) << v.name << " at " << i * 0.1;
        }
    }
}

TEST(stdMath, PowMultipliesRepeatedly)
{
    // Exponents -2 and 0 give back the base, as 1 does, so unlike std::pow a zero exponent does
    // not yield 1.
    EXPECT_EQ(stdMath_Pow(3.0f, -2), 3.0f);
    EXPECT_EQ(stdMath_Pow(3.0f, 0), 3.0f);
    EXPECT_EQ(stdMath_Pow(3.0f, 1), 3.0f);
    EXPECT_EQ(stdMath_Pow(3.0f, 4), 81.0f);
    EXPECT_EQ(stdMath_Pow(-2.0f, 3), -8.0f);
    EXPECT_EQ(stdMath_Pow(0.5f, 10), 1.0f / 1024.0f);
}

TEST(stdMath, FloorDivModRoundsTowardMinusInfinity)
{
    struct Case
    {
        int a, b, q, r;
    };
    // The remainder takes the sign of the divisor: -7 by 3 is -3 remainder 2, where C++ division
    // gives -2 remainder -1. Two rows pin inputs that the built-in operators leave undefined: a
    // zero divisor gives quotient 0 and the dividend as remainder, and INT_MIN by -1 gives INT_MIN
    // remainder 0.
    const Case cases[] = {
        {-7, 3, -3, 2},
        {7, 3, 2, 1},
        {-6, 3, -2, 0},
        {0, 5, 0, 0},
        {7, -3, -3, -2},
        {-7, -3, 2, -1},
        {5, 0, 0, 5},
        {INT_MIN, -1, INT_MIN, 0},
        {INT_MIN, 3, -715827883, 1},
        {INT_MAX, -2, -1073741824, -1},
    };
    for (const Case& c : cases)
    {
        int q = 12345, r = 12345;
        EXPECT_EQ(stdMath_FloorDivMod(c.a, c.b, &q, &r), c.q) << c.a << " / " << c.b;
        EXPECT_EQ(q, c.q) << c.a << " / " << c.b;
        EXPECT_EQ(r, c.r) << c.a << " / " << c.b;
    }
    for (int a = -50; a <= 50; ++a)
        for (int b = 1; b <= 9; ++b)
        {
            int q, r;
            stdMath_FloorDivMod(a, b, &q, &r);
            // With a positive divisor, this identity and the range check below allow exactly one
            // quotient and remainder.
            ASSERT_EQ(q * b + r, a);
            ASSERT_TRUE(r >= 0 && r < b) << a << " / " << b;
        }
    EXPECT_EQ(stdMath_FloorDivMod(-7, 3, nullptr, nullptr), -3);
}

TEST(stdMath, FloorWorksAtEveryMagnitude)
{
    struct Case
    {
        float x, floor;
    };
    // 8388607.5 is 2^23 - 0.5, the largest float with a fractional part. From 2^23 on floats are
    // whole numbers and must come back unchanged, including those too large for an int.
    const Case cases[] = {
        {1.5f, 1.0f},
        {-1.5f, -2.0f},
        {-0.25f, -1.0f},
        {3.0f, 3.0f},
        {-3.0f, -3.0f},
        {8388607.5f, 8388607.0f},
        {-8388607.5f, -8388608.0f},
        {1e10f, 1e10f},
        {-3e38f, -3e38f},
        {FLT_INF, FLT_INF},
        {-FLT_INF, -FLT_INF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stdMath_Floor(c.x), c.floor) << c.x;
    EXPECT_TRUE(std::signbit(stdMath_Floor(-0.0f)));
    EXPECT_TRUE(std::isnan(stdMath_Floor(FLT_QNAN)));
    EXPECT_EQ(stdMath_Sqrt(16.0f), 4.0f);
    EXPECT_EQ(stdMath_Sqrt(2.0f), std::sqrt(2.0f));
}

TEST(stdMath, LengthEstimates)
{
    // Every estimate is symmetric in the signs and the order of its arguments.
    EXPECT_EQ(stdMath_Dist2DApprox1(-4.0f, 2.0f), 5.0f);
    EXPECT_EQ(stdMath_Dist2DApprox1(2.0f, -4.0f), 5.0f);
    EXPECT_EQ(stdMath_Dist2DApprox2(4.0f, 2.0f), 4.5f);
    EXPECT_EQ(stdMath_Dist2DApprox3(2.0f, 4.0f), 4.75f);
    EXPECT_EQ(stdMath_Dist2DApprox4(4.0f, 2.0f), 4.5f);
    EXPECT_EQ(stdMath_Dist2DApprox4(8.0f, 0.5f), 8.0f); // the plain maximum wins
    EXPECT_EQ(stdMath_Dist3D(0.0f, 0.0f, 5.0f), 5.0f);
    // The six rows are the six orders of 3, 4 and 12, with signs mixed in. The true length is 13,
    // so the expected values pin how far each estimate overshoots.
    const float xyz[][3] = {{3, 4, 12}, {12, 4, 3}, {4, -12, 3}, {-3, 12, -4}, {12, 3, 4}, {4, 3, -12}};
    for (const auto& v : xyz)
    {
        EXPECT_EQ(stdMath_Dist3D(v[0], v[1], v[2]), 15.5f);
        EXPECT_EQ(stdMath_Dist3DApprox2(v[0], v[1], v[2]), 12.0f + 1.25f + 1.5f);
        EXPECT_EQ(stdMath_Dist3DApprox3(v[0], v[1], v[2]), 12.0f + 1.375f + 1.5f);
    }
}
} // namespace
