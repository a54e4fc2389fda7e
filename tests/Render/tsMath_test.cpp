#include "tsMath.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
TEST(TsMath, SurfaceNormalIsExactOnAxisAlignedFaces)
{
    const tsVector3 a{0.0f, 0.0f, 0.0f}, b{1.0f, 0.0f, 0.0f}, c{0.0f, 1.0f, 0.0f};
    tsVector3 n;
    tsMath_CalcSurfaceNormal(&n, &a, &b, &c);
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);
    EXPECT_EQ(1.0f, n.z);

    // Clockwise seen from +z: the normal flips.
    tsMath_CalcSurfaceNormal(&n, &a, &c, &b);
    EXPECT_EQ(-1.0f, n.z);

    // A tilt below 1e-6 leaves a crumb that is cleared to a true (positive) zero; a larger one stays.
    const tsVector3 tiny{1.0f, 0.0f, 1e-7f};
    tsMath_CalcSurfaceNormal(&n, &a, &tiny, &c);
    EXPECT_EQ(0u, std::bit_cast<uint32_t>(n.x));
    EXPECT_EQ(1.0f, n.z);
    const tsVector3 small{1.0f, 0.0f, 2e-6f};
    tsMath_CalcSurfaceNormal(&n, &a, &small, &c);
    EXPECT_NEAR(-2e-6f, n.x, 1e-9f);
}

TEST(TsMath, DistanceToAPlaneIsSigned)
{
    const tsVector3 normal{0.0f, 0.0f, 1.0f}, q{5.0f, 5.0f, 2.0f};
    const tsVector3 above{0.0f, 0.0f, 3.5f}, below{9.0f, -9.0f, 0.0f};
    EXPECT_EQ(1.5f, tsMath_DistancePointPlane(&above, &normal, &q));
    EXPECT_EQ(-2.0f, tsMath_DistancePointPlane(&below, &normal, &q));
}

TEST(TsMath, AnglesBetweenDirections)
{
    const tsVector3 x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, minusX{-1.0f, 0.0f, 0.0f};
    const tsVector3 up{0.0f, 0.0f, 1.0f}, down{0.0f, 0.0f, -1.0f};
    EXPECT_EQ(0.0f, tsMath_AngleBetween(&x, &x));
    EXPECT_NEAR(90.0f, tsMath_AngleBetween(&x, &y), 1e-4f);
    EXPECT_NEAR(180.0f, tsMath_AngleBetween(&x, &minusX), 0.1f);

    EXPECT_EQ(0.0f, tsMath_SignedAngle(&x, &x, &up));
    EXPECT_EQ(180.0f, tsMath_SignedAngle(&x, &minusX, &up));
    EXPECT_NEAR(90.0f, tsMath_SignedAngle(&x, &y, &up), 1e-4f);
    EXPECT_NEAR(-90.0f, tsMath_SignedAngle(&x, &y, &down), 1e-4f);
    // An axis square to the turn counts as negative.
    EXPECT_NEAR(-90.0f, tsMath_SignedAngle(&x, &y, &x), 1e-4f);
    // A dot product rounding past 1 is clamped and counts as equal directions.
    const tsVector3 longX{1.0000001f, 0.0f, 0.0f};
    EXPECT_EQ(0.0f, tsMath_SignedAngle(&longX, &x, &up));
}

TEST(TsMath, ClipSmallZerosOnlyWhatIsBelowTheThreshold)
{
    tsVector3 v{0.009f, -0.01f, -0.0001f};
    tsMath_ClipSmall(&v, 0.01f);
    EXPECT_EQ(0.0f, v.x);
    EXPECT_EQ(-0.01f, v.y);
    EXPECT_EQ(0.0f, v.z);
}

TEST(TsMath, ColinearWithinTheTolerance)
{
    struct Case
    {
        tsVector3 a, b, c;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1},
        {{0, 0, 0}, {1, 0, 0}, {-3, 0, 0}, 1}, // on the line, on the other side
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0},
        {{1, 1, 1}, {2, 2, 2}, {5, 5, 5.01f}, 1}, // within 0.999
        {{0, 0, 0}, {1, 0, 0}, {1, 0.1f, 0}, 0},  // cos = 0.995
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, tsMath_Colinear(&c.a, &c.b, &c.c)) << c.c.x << " " << c.c.y << " " << c.c.z;
}
} // namespace
