/*
 * Exercises the vector functions for two, three and four components: normalizing, cross product,
 * arithmetic, rotation and conversion to angles. Most expectations compare floats exactly, because
 * the inputs are small whole numbers or the expected value repeats the function's own order of
 * operations. Tolerances appear where a result has no exact float or comes from trigonometry. Each
 * test builds its vectors locally, so the tests share no state, but within a test later checks
 * often start from the value an earlier call left behind.
 */
#include "tsVector.h"

#include <gtest/gtest.h>

namespace
{
// Dividing by a zero length would give NaN, which compares unequal to everything, so the exact
// comparisons with 0 would catch it.
TEST(TsVector, NormalizeLeavesTheZeroVectorAlone)
{
    tsVector3 v{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0.0f, tsVector_Normalize3(&v));
    EXPECT_EQ(0.0f, v.x);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_EQ(0.0f, v.z);

    const tsVector3 zero{0.0f, 0.0f, 0.0f};
    // Starts non-zero to prove that the zero result is written to dst; returning early without a
    // write would leave 7, 8, 9.
    tsVector3 dst{7.0f, 8.0f, 9.0f};
    EXPECT_EQ(0.0f, tsVector_Normalize3To(&dst, &zero));
    EXPECT_EQ(0.0f, dst.x);
    EXPECT_EQ(0.0f, dst.y);
    EXPECT_EQ(0.0f, dst.z);

    tsVector2 v2{0.0f, 0.0f};
    EXPECT_EQ(0.0f, tsVector_Normalize2(&v2));
    tsVector4 v4{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0.0f, tsVector_Normalize4(&v4));
}

TEST(TsVector, NormalizeReturnsTheOldLength)
{
    tsVector3 v{3.0f, 0.0f, 4.0f};
    EXPECT_EQ(5.0f, tsVector_Normalize3(&v));
    EXPECT_FLOAT_EQ(0.6f, v.x);
    EXPECT_FLOAT_EQ(0.8f, v.z);

    tsVector4 q{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(2.0f, tsVector_Normalize4(&q));
    EXPECT_EQ(0.5f, q.w);
}

TEST(TsVector, FastNormalizeUsesTheSortedEstimate)
{
    tsVector3 v{3.0f, 0.0f, 4.0f};
    const float length = tsVector_NormalizeFast3(&v);
    // The estimate is the largest magnitude + 0.34375 * the middle + 0.25 * the smallest: 4 +
    // 1.03125 + 0 = 5.03125, where the true length is 5.
    EXPECT_EQ(5.03125f, length);
    const float inverse = 1.0f / 5.03125f;
    // Exact comparison requires scaling by the reciprocal; dividing by the length could differ in
    // the last bit.
    EXPECT_EQ(3.0f * inverse, v.x);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_EQ(4.0f * inverse, v.z);

    // The order of the components does not matter, nor their signs.
    const tsVector3 src{-1.0f, 4.0f, -2.0f};
    tsVector3 dst;
    // Sorted magnitudes 4, 2, 1 give 4 + 0.6875 + 0.25 = 4.9375.
    EXPECT_EQ(4.0f + 0.34375f * 2.0f + 0.25f * 1.0f, tsVector_NormalizeFast3To(&dst, &src));
}

TEST(TsVector, CrossProductFollowsTheRightHand)
{
    const tsVector3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f};
    tsVector3 z;
    tsVector_Cross3(&z, &x, &y);
    EXPECT_EQ(0.0f, z.x);
    EXPECT_EQ(0.0f, z.y);
    EXPECT_EQ(1.0f, z.z);

    // In place: the result is formed before it overwrites its operand.
    tsVector3 a{2.0f, 3.0f, 4.0f};
    const tsVector3 b{5.0f, 6.0f, 7.0f};
    // Expected (-3, 6, -3). Had a.x been overwritten first, a.y would come out as 4 * 5 + 3 * 7 =
    // 41.
    tsVector_Cross3InPlace(&a, &b);
    EXPECT_EQ(3.0f * 7.0f - 4.0f * 6.0f, a.x);
    EXPECT_EQ(4.0f * 5.0f - 2.0f * 7.0f, a.y);
    EXPECT_EQ(2.0f * 6.0f - 3.0f * 5.0f, a.z);
}

TEST(TsVector, ArithmeticFamilies)
{
    const tsVector3 a{1.0f, 2.0f, 3.0f}, b{4.0f, 6.0f, 8.0f};
    tsVector3 r;
    EXPECT_EQ(&r, tsVector_Add3(&r, &a, &b));
    EXPECT_EQ(8.0f, r.y);
    EXPECT_EQ(&r, tsVector_Sub3(&r, &b, &a));
    EXPECT_EQ(5.0f, r.z);
    EXPECT_EQ(1.0f * 4.0f + 2.0f * 6.0f + 3.0f * 8.0f, tsVector_Dot3(&a, &b));
    tsVector_Scale3(&r, &a, 2.0f);
    EXPECT_EQ(6.0f, r.z);
    tsVector_Divide3(&r, &b, 2.0f);
    EXPECT_EQ(4.0f, r.z);
    tsVector_Neg3(&r, &a);
    EXPECT_EQ(-2.0f, r.y);

    tsVector2 p{9.0f, 3.0f};
    tsVector_Divide2InPlace(&p, 3.0f);
    EXPECT_EQ(3.0f, p.x);
    EXPECT_EQ(1.0f, p.y);

    tsVector4 q{1.0f, 2.0f, 3.0f, 4.0f};
    const tsVector4 one{1.0f, 1.0f, 1.0f, 1.0f};
    tsVector_Sub4Acc(&q, &one);
    EXPECT_EQ(3.0f, q.w);
    // Set4 hands back its destination, which lets the call nest inside Length4.
    EXPECT_EQ(3.0f, tsVector_Length4(tsVector_Set4(&q, 0.0f, 0.0f, 3.0f, 0.0f)));
}

// The copying, in-place and accumulating forms of the narrow and wide vectors: each works on every
// component of its width and returns what its row says it returns.
TEST(TsVector, InPlaceAndAccumulatingFormsOfTwoAndFourComponents)
{
    const tsVector2 a2{1.0f, -2.0f};
    tsVector2 v2{};
    tsVector_Copy2(&v2, &a2);
    EXPECT_EQ(-2.0f, v2.y);
    EXPECT_EQ(&v2, tsVector_Neg2InPlace(&v2));
    EXPECT_EQ(-1.0f, v2.x);
    EXPECT_EQ(2.0f, v2.y);
    tsVector_Add2Acc(&v2, &a2); // (0, 0)
    EXPECT_EQ(0.0f, v2.x);
    EXPECT_EQ(0.0f, v2.y);
    EXPECT_EQ(&v2, tsVector_Sub2Acc(&v2, &a2));
    EXPECT_EQ(-1.0f, v2.x);
    EXPECT_EQ(2.0f, v2.y);
    EXPECT_EQ(&v2, tsVector_Scale2InPlace(&v2, 3.0f));
    EXPECT_EQ(-3.0f, v2.x);
    EXPECT_EQ(6.0f, v2.y);

    const tsVector3 a3{1.0f, 2.0f, 3.0f};
    tsVector3 v3{};
    tsVector_Copy3(&v3, &a3);
    EXPECT_EQ(1.0f, v3.x);
    EXPECT_EQ(3.0f, v3.z);

    const tsVector4 a4{1.0f, -2.0f, 3.0f, -4.0f};
    tsVector4 v4{};
    tsVector_Copy4(&v4, &a4);
    EXPECT_EQ(-4.0f, v4.w);
    EXPECT_EQ(&v4, tsVector_Neg4InPlace(&v4));
    EXPECT_EQ(-1.0f, v4.x);
    EXPECT_EQ(4.0f, v4.w);
    // v4 holds -a4 here, so the first addition only cancels it to zero; the second makes every
    // component non-zero again.
    tsVector_Add4Acc(&v4, &a4);
    tsVector_Add4Acc(&v4, &a4); // a4
    EXPECT_EQ(1.0f, v4.x);
    EXPECT_EQ(-2.0f, v4.y);
    EXPECT_EQ(3.0f, v4.z);
    EXPECT_EQ(-4.0f, v4.w);
    EXPECT_EQ(&v4, tsVector_Scale4InPlace(&v4, -2.0f));
    EXPECT_EQ(-2.0f, v4.x);
    EXPECT_EQ(8.0f, v4.w);

    // The wide division multiplies by the reciprocal (5 / 3 and 5 * (1 / 3) differ in the last bit);
    // the narrow one divides.
    tsVector4 d4{5.0f, 5.0f, 5.0f, 5.0f};
    EXPECT_EQ(&d4, tsVector_Divide4InPlace(&d4, 3.0f));
    // volatile keeps the compiler from folding the divisions below, so they are rounded at run
    // time.
    const volatile float three = 3.0f;
    const float reciprocal = 5.0f * (1.0f / three);
    EXPECT_EQ(reciprocal, d4.x);
    EXPECT_EQ(reciprocal, d4.w);
    tsVector2 d2{5.0f, 5.0f};
    tsVector_Divide2InPlace(&d2, three);
    EXPECT_EQ(5.0f / three, d2.x);
    // Guards the test itself: if both ways rounded alike, the checks above could not tell them
    // apart.
    EXPECT_NE(5.0f / three, reciprocal);
}

TEST(TsVector, RotateTurnsByTheAngleTriple)
{
    tsVector3 v{0.0f, 1.0f, 0.0f};
    const tsVector3 yaw90{0.0f, 90.0f, 0.0f};
    // The middle angle is the yaw, in degrees; a positive quarter turn takes +y to -x.
    tsVector_Rotate3InPlace(&v, &yaw90);
    EXPECT_NEAR(-1.0f, v.x, 1e-6f);
    EXPECT_NEAR(0.0f, v.y, 1e-6f);
    EXPECT_NEAR(0.0f, v.z, 1e-6f);
}

TEST(TsVector, ToAnglesFollowsTheYawConvention)
{
    struct Case
    {
        tsVector3 dir;
        float pitch, yaw;
    };
    // Yaw is measured from +y and grows towards -x, pitch grows towards +z. Straight back must
    // give -180, not 180, and a vertical direction, which has no heading, gives yaw 0.
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0f, 0.0f},
        {{0.0f, -1.0f, 0.0f}, 0.0f, -180.0f},
        {{1.0f, 0.0f, 0.0f}, 0.0f, -90.0f},
        {{-1.0f, 0.0f, 0.0f}, 0.0f, 90.0f},
        {{0.0f, 0.0f, 1.0f}, 90.0f, 0.0f},
        {{0.0f, 0.0f, -1.0f}, -90.0f, 0.0f},
        {{-0.70710677f, 0.70710677f, 0.0f}, 0.0f, 45.0f},
    };
    for (const Case& c : cases)
    {
        // Non-zero at first, so the exact check of z below shows that the roll is written as 0.
        tsVector3 angles{1.0f, 1.0f, 1.0f};
        tsVector_ToAngles(&c.dir, &angles);
        // The arctangent series is least accurate on the diagonals (45.09 there).
        EXPECT_NEAR(c.pitch, angles.x, 0.1f) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
        EXPECT_NEAR(c.yaw, angles.y, 0.1f) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
        EXPECT_EQ(0.0f, angles.z);
    }
}
} // namespace
