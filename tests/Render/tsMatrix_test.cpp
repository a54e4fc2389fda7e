#include "tsMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The table cosine sits one table step (about 0.02 degrees) away from the sine, so matrices built by
// different routes, or their products with their own inverses, agree only to about this much.
constexpr float TABLE_TOLERANCE = 1e-3f;

void ExpectVector(const tsVector3& expected, const tsVector3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectMatrix(const tsMatrix34& expected, const tsMatrix34& actual, float tolerance = 1e-5f)
{
    ExpectVector(expected.right, actual.right, tolerance);
    ExpectVector(expected.forward, actual.forward, tolerance);
    ExpectVector(expected.up, actual.up, tolerance);
    ExpectVector(expected.pos, actual.pos, tolerance);
}

tsMatrix34 Rotation(float pitch, float yaw, float roll, tsVector3 pos = {0.0f, 0.0f, 0.0f})
{
    const tsVector3 angles{pitch, yaw, roll};
    tsMatrix34 m;
    tsMatrix_BuildFromAnglesAndPos34(&m, &angles, &pos);
    return m;
}

tsMatrix34 To34(const tsMatrix44& m)
{
    tsMatrix34 r;
    tsMatrix_Convert44To34(&r, &m);
    return r;
}

tsMatrix44 To44(const tsMatrix34& m)
{
    tsMatrix44 r;
    tsMatrix_Convert34To44(&r, &m);
    return r;
}

TEST(TsMatrix, RotationAxesOfSingleAngles)
{
    // The table gives sine 1 and cosine 0 exactly at 90 degrees, so these axes are exact.
    const tsMatrix34 yaw = Rotation(0.0f, 90.0f, 0.0f);
    ExpectVector({0.0f, 1.0f, 0.0f}, yaw.right, 0.0f);
    ExpectVector({-1.0f, 0.0f, 0.0f}, yaw.forward, 0.0f);
    ExpectVector({0.0f, 0.0f, 1.0f}, yaw.up, 0.0f);

    const tsMatrix34 pitch = Rotation(90.0f, 0.0f, 0.0f);
    ExpectVector({1.0f, 0.0f, 0.0f}, pitch.right, 0.0f);
    ExpectVector({0.0f, 0.0f, 1.0f}, pitch.forward, 0.0f);
    ExpectVector({0.0f, -1.0f, 0.0f}, pitch.up, 0.0f);

    // Roll turns right and up about the forward axis: right goes down as up goes right.
    const tsMatrix34 roll = Rotation(0.0f, 0.0f, 90.0f);
    ExpectVector({0.0f, 0.0f, -1.0f}, roll.right, 0.0f);
    ExpectVector({0.0f, 1.0f, 0.0f}, roll.forward, 0.0f);
    ExpectVector({1.0f, 0.0f, 0.0f}, roll.up, 0.0f);
}

TEST(TsMatrix, ExtractAnglesGivesBackTheTriple)
{
    const tsVector3 cases[] = {
        {0.0f, 0.0f, 0.0f},     {90.0f, 0.0f, 30.0f},      {-90.0f, 0.0f, 30.0f},
        {30.0f, 45.0f, 60.0f},  {-45.0f, 170.0f, -120.0f}, {10.0f, -90.0f, 0.0f},
        {89.0f, 30.0f, -10.0f}, {-20.0f, -135.0f, 150.0f}, {0.0f, 180.0f, 0.0f},
    };
    for (const tsVector3& c : cases)
    {
        const tsMatrix34 m = Rotation(c.x, c.y, c.z);
        tsVector3 out;
        tsMatrix_ExtractAngles34(&m, &out);
        EXPECT_NEAR(c.x, out.x, 0.1f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(c.y, out.y, 0.1f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(c.z, out.z, 0.1f) << c.x << " " << c.y << " " << c.z;
    }
}

// A turn about the vertical alone reads back as level, whatever the yaw: the sine table's axes fall a few
// millionths short of unit length, which the arc cosine would make a tenth of a degree of pitch and roll.
TEST(TsMatrix, ATurnAboutTheVerticalReadsBackLevelAtEveryYaw)
{
    for (int tenths = -1799; tenths < 1800; ++tenths)
    {
        const float yaw = static_cast<float>(tenths) / 10.0f;
        const tsMatrix34 m = Rotation(0.0f, yaw, 0.0f);
        tsVector3 out;
        tsMatrix_ExtractAngles34(&m, &out);
        ASSERT_NEAR(0.0f, out.x, 0.01f) << yaw;
        ASSERT_NEAR(yaw, out.y, 0.1f) << yaw;
        ASSERT_NEAR(0.0f, out.z, 0.01f) << yaw;
        // Small tilts read back as small tilts, each with its sign.
        const tsMatrix34 tilted = Rotation(0.5f, yaw, -0.3f);
        tsMatrix_ExtractAngles34(&tilted, &out);
        ASSERT_NEAR(0.5f, out.x, 0.05f) << yaw;
        ASSERT_NEAR(-0.3f, out.z, 0.05f) << yaw;
    }
}

TEST(TsMatrix, RotateAxisMatchesTheAngleTriple)
{
    struct Case
    {
        tsVector3 axis;
        tsVector3 angles;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, {35.0f, 0.0f, 0.0f}}, // about x: pitch
        {{0.0f, 0.0f, 1.0f}, {0.0f, 35.0f, 0.0f}}, // about z: yaw
        {{0.0f, 0.0f, -1.0f}, {0.0f, -35.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 35.0f}}, // about y: roll
    };
    for (const Case& c : cases)
    {
        tsMatrix34 m;
        tsMatrix_BuildRotateAxis34(&m, &c.axis, 35.0f);
        ExpectMatrix(Rotation(c.angles.x, c.angles.y, c.angles.z), m, TABLE_TOLERANCE);
    }

    // A slanted axis stays fixed and the matrix stays orthonormal.
    tsVector3 axis{1.0f, 2.0f, 3.0f};
    tsVector_Normalize3(&axis);
    tsMatrix34 m;
    tsMatrix_BuildRotateAxis34(&m, &axis, 70.0f);
    tsVector3 turned;
    tsMatrix_TransformVector34(&turned, &axis, &m);
    ExpectVector(axis, turned, TABLE_TOLERANCE);
    EXPECT_NEAR(0.0f, tsVector_Dot3(&m.right, &m.forward), TABLE_TOLERANCE);
    EXPECT_NEAR(1.0f, tsVector_Length3(&m.up), TABLE_TOLERANCE);
}

TEST(TsMatrix, RotateAxisWithoutHorizontalPartIsATurnAboutZ)
{
    // Not quite of unit length, yet vertical: the general form would divide by zero.
    const tsVector3 almostUp{0.0f, 0.0f, 0.99999994f};
    tsMatrix34 m;
    tsMatrix_BuildRotateAxis34(&m, &almostUp, 90.0f);
    ExpectMatrix(Rotation(0.0f, 90.0f, 0.0f), m, TABLE_TOLERANCE);

    const tsVector3 zero{0.0f, 0.0f, 0.0f};
    tsMatrix_BuildRotateAxis34(&m, &zero, 30.0f);
    EXPECT_FALSE(std::isnan(m.right.x));
}

TEST(TsMatrix, LookAtUsesTheAngleConvention)
{
    const tsVector3 eye{1.0f, 2.0f, 3.0f};
    tsMatrix34 m;

    // Horizontal, no roll: the matrix of pitch 0 and the direction's yaw, placed at the eye.
    const tsVector3 ahead{0.0f, 3.0f, 3.0f};
    tsMatrix_BuildLookAt34(&m, &eye, &ahead, 0.0f);
    ExpectMatrix(Rotation(0.0f, 45.0f, 0.0f, eye), m, TABLE_TOLERANCE);

    // The roll turns as an angle triple's roll does.
    tsMatrix_BuildLookAt34(&m, &eye, &ahead, 30.0f);
    ExpectMatrix(Rotation(0.0f, 45.0f, 30.0f, eye), m, TABLE_TOLERANCE);

    // Straight up the reference comes from -y, straight down from +y: both match the pitch matrices.
    const tsVector3 above{1.0f, 2.0f, 10.0f};
    tsMatrix_BuildLookAt34(&m, &eye, &above, 0.0f);
    ExpectMatrix(Rotation(90.0f, 0.0f, 0.0f, eye), m, TABLE_TOLERANCE);
    const tsVector3 below{1.0f, 2.0f, -10.0f};
    tsMatrix_BuildLookAt34(&m, &eye, &below, 0.0f);
    ExpectMatrix(Rotation(-90.0f, 0.0f, 0.0f, eye), m, TABLE_TOLERANCE);
}

TEST(TsMatrix, FromLookKeepsForwardAndPosition)
{
    tsMatrix34 m = Rotation(0.0f, 0.0f, 0.0f, {5.0f, 6.0f, 7.0f});
    const tsVector3 up{0.0f, 0.0f, 1.0f};
    tsMatrix_BuildFromLook34(&m, &up);
    ExpectVector({1.0f, 0.0f, 0.0f}, m.right, 0.0f);
    ExpectVector({0.0f, 0.0f, 1.0f}, m.forward, 0.0f);
    ExpectVector({0.0f, -1.0f, 0.0f}, m.up, 0.0f);
    ExpectVector({5.0f, 6.0f, 7.0f}, m.pos, 0.0f);

    // An unnormalised forward is kept as given.
    const tsVector3 longForward{0.0f, 2.0f, 0.0f};
    tsMatrix_BuildFromLook34(&m, &longForward);
    ExpectVector({1.0f, 0.0f, 0.0f}, m.right, 0.0f);
    ExpectVector(longForward, m.forward, 0.0f);
    ExpectVector({0.0f, 0.0f, 2.0f}, m.up, 0.0f);
}

TEST(TsMatrix, ProductsApplyTheRightOperandFirst)
{
    const tsMatrix34 a = Rotation(10.0f, 20.0f, 30.0f, {1.0f, 2.0f, 3.0f});
    const tsMatrix34 b = Rotation(-40.0f, 50.0f, -60.0f, {-4.0f, 5.0f, 6.0f});
    const tsVector3 p{0.5f, -1.5f, 2.5f};

    tsMatrix34 ab;
    tsMatrix_Multiply34(&ab, &a, &b);
    tsVector3 viaProduct, viaSteps;
    tsMatrix_TransformPoint34(&viaProduct, &p, &ab);
    tsMatrix_TransformPoint34(&viaSteps, &p, &b);
    tsMatrix_TransformPoint34InPlace(&viaSteps, &a);
    ExpectVector(viaSteps, viaProduct);

    // The 4x4 product agrees with the 3x4 one.
    const tsMatrix44 a44 = To44(a), b44 = To44(b);
    tsMatrix44 ab44;
    tsMatrix_Multiply44(&ab44, &a44, &b44);
    ExpectMatrix(ab, To34(ab44));
    EXPECT_EQ(1.0f, ab44.rows[3].w);
    EXPECT_EQ(0.0f, ab44.rows[0].w);

    // The Right and Left forms update their first argument, aliasing included.
    tsMatrix34 m = a;
    tsMatrix_MultiplyRight34(&m, &b);
    ExpectMatrix(ab, m);
    m = b;
    tsMatrix_MultiplyLeft34(&m, &a);
    ExpectMatrix(ab, m);
    m = a;
    tsMatrix_Multiply34(&m, &m, &b);
    ExpectMatrix(ab, m);
}

// Every 4x4 routine is its 3x4 counterpart with the fourth column the row layout asks for: 0 on the
// axis rows, 1 on the position row.
TEST(TsMatrix, FourByFourFormsAgreeWithTheThreeByFour)
{
    const tsVector3 anglesA{10.0f, 20.0f, 30.0f}, posA{1.0f, 2.0f, 3.0f};
    const tsMatrix34 a = Rotation(anglesA.x, anglesA.y, anglesA.z, posA);
    const tsMatrix34 b = Rotation(-40.0f, 50.0f, -60.0f, {-4.0f, 5.0f, 6.0f});
    tsMatrix44 a44;
    tsMatrix_BuildFromAnglesAndPos44(&a44, &anglesA, &posA);
    ExpectMatrix(a, To34(a44), 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, a44.rows[i].w) << i;
    EXPECT_EQ(1.0f, a44.rows[3].w);

    tsMatrix34 copy34;
    tsMatrix_Copy34(&copy34, &a);
    ExpectMatrix(a, copy34, 0.0f);
    tsMatrix44 copy44;
    tsMatrix_Copy44(&copy44, &a44);
    ExpectMatrix(a, To34(copy44), 0.0f);
    EXPECT_EQ(1.0f, copy44.rows[3].w);

    tsMatrix34 ab;
    tsMatrix_Multiply34(&ab, &a, &b);
    const tsMatrix44 b44 = To44(b);
    tsMatrix44 m = a44;
    tsMatrix_MultiplyRight44(&m, &b44);
    ExpectMatrix(ab, To34(m), 1e-5f);
    m = b44;
    tsMatrix_MultiplyLeft44(&m, &a44);
    ExpectMatrix(ab, To34(m), 1e-5f);
    EXPECT_EQ(1.0f, m.rows[3].w);

    // The 4-vector form takes all four components: w = 1 is a point, w = 0 a direction, and w scales
    // the position row.
    const tsVector3 p{0.5f, -1.5f, 2.5f};
    tsVector3 point, direction;
    tsMatrix_TransformPoint34(&point, &p, &a);
    tsMatrix_TransformVector34(&direction, &p, &a);
    const float ws[] = {1.0f, 0.0f, 2.0f};
    for (const float w : ws)
    {
        SCOPED_TRACE(w);
        const tsVector4 q{p.x, p.y, p.z, w};
        tsVector4 out;
        tsMatrix_TransformVector44(&out, &q, &a44);
        const tsVector3 expected{direction.x + w * posA.x, direction.y + w * posA.y, direction.z + w * posA.z};
        ExpectVector(expected, {out.x, out.y, out.z});
        EXPECT_EQ(w, out.w);
        tsVector4 inPlace = q;
        tsMatrix_TransformVector44InPlace(&inPlace, &a44);
        EXPECT_EQ(out.x, inPlace.x);
        EXPECT_EQ(out.w, inPlace.w);
    }
    ExpectVector(point, {direction.x + posA.x, direction.y + posA.y, direction.z + posA.z});
}

TEST(TsMatrix, PreAndPostOperationsAgreeWithProducts)
{
    const tsMatrix34 base = Rotation(15.0f, -25.0f, 35.0f, {3.0f, -2.0f, 1.0f});
    const tsVector3 angles{5.0f, 60.0f, -20.0f};
    const tsVector3 v{2.0f, 3.0f, -4.0f};
    tsMatrix34 r, t, s;
    tsMatrix_BuildRotate34(&r, &angles);
    tsMatrix_BuildTranslate34(&t, &v);
    tsMatrix_BuildScale34(&s, &v);

    struct Case
    {
        const char* name;
        void (*op34)(tsMatrix34*, const tsVector3*);
        void (*op44)(tsMatrix44*, const tsVector3*);
        const tsVector3* arg;
        const tsMatrix34* x;
        bool pre; // m.x, else x.m
    };
    const Case cases[] = {
        {"PreRotate", tsMatrix_PreRotate34, tsMatrix_PreRotate44, &angles, &r, true},
        {"PostRotate", tsMatrix_PostRotate34, tsMatrix_PostRotate44, &angles, &r, false},
        {"PreTranslate", tsMatrix_PreTranslate34, tsMatrix_PreTranslate44, &v, &t, true},
        {"PostTranslate", tsMatrix_PostTranslate34, tsMatrix_PostTranslate44, &v, &t, false},
        {"PreScale", tsMatrix_PreScale34, tsMatrix_PreScale44, &v, &s, true},
        {"PostScale", tsMatrix_PostScale34, tsMatrix_PostScale44, &v, &s, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tsMatrix34 expected;
        if (c.pre)
            tsMatrix_Multiply34(&expected, &base, c.x);
        else
            tsMatrix_Multiply34(&expected, c.x, &base);
        tsMatrix34 m34 = base;
        c.op34(&m34, c.arg);
        ExpectMatrix(expected, m34, 1e-4f);
        tsMatrix44 m44 = To44(base);
        c.op44(&m44, c.arg);
        ExpectMatrix(expected, To34(m44), 1e-4f);
    }
}

TEST(TsMatrix, InversesUndoTheTransform)
{
    const tsVector3 angles{25.0f, 130.0f, -70.0f};
    const tsVector3 pos{4.0f, -5.0f, 6.0f};
    tsMatrix34 m, inv, product;
    tsMatrix_BuildFromAnglesAndPos34(&m, &angles, &pos);
    tsMatrix_InvertOrtho34(&inv, &m);
    tsMatrix_Multiply34(&product, &inv, &m);
    ExpectMatrix(Rotation(0.0f, 0.0f, 0.0f), product, TABLE_TOLERANCE);

    tsMatrix_InvertOrtho34(&m, &m); // in place
    ExpectMatrix(inv, m, 0.0f);

    // The built inverse rotation is the transpose; its position is simply negated.
    tsMatrix34 built;
    tsMatrix_BuildInverseFromAnglesAndPos34(&built, &angles, &pos);
    ExpectVector(inv.right, built.right, 0.0f);
    ExpectVector(inv.up, built.up, 0.0f);
    ExpectVector({-4.0f, 5.0f, -6.0f}, built.pos, 0.0f);

    const tsVector3 dir{0.3f, -0.4f, 0.5f};
    tsVector3 turned, back;
    tsMatrix_BuildRotate34(&m, &angles);
    tsMatrix_TransformVector34(&turned, &dir, &m);
    tsMatrix_TransformVectorInverse34(&back, &turned, &m);
    ExpectVector(dir, back, TABLE_TOLERANCE);
}

TEST(TsMatrix, OrthonormalizeKeepsTheForwardDirection)
{
    tsMatrix34 m = Rotation(20.0f, 30.0f, 40.0f, {1.0f, 1.0f, 1.0f});
    m.right.x += 0.05f;
    m.forward = {0.0f, 2.0f, 0.0f};
    tsMatrix_Orthonormalize34(&m);
    ExpectVector({0.0f, 1.0f, 0.0f}, m.forward, 0.0f);
    EXPECT_NEAR(1.0f, tsVector_Length3(&m.right), 1e-6f);
    EXPECT_NEAR(0.0f, tsVector_Dot3(&m.right, &m.forward), 1e-6f);
    EXPECT_NEAR(0.0f, tsVector_Dot3(&m.right, &m.up), 1e-6f);
    ExpectVector({1.0f, 1.0f, 1.0f}, m.pos, 0.0f);
}

TEST(TsMatrix, FourByFourLayout)
{
    tsMatrix44 m;
    const tsVector3 scale{2.0f, 3.0f, 4.0f};
    tsMatrix_BuildScale44(&m, &scale);
    EXPECT_EQ(2.0f, m.rows[0].x);
    EXPECT_EQ(4.0f, m.rows[2].z);
    EXPECT_EQ(1.0f, m.rows[3].w);
    EXPECT_EQ(0.0f, m.rows[3].x);

    const tsVector3 move{1.0f, 2.0f, 3.0f};
    tsMatrix_BuildTranslate44(&m, &move);
    tsVector4 out;
    const tsVector3 p{10.0f, 20.0f, 30.0f};
    tsMatrix_TransformPoint44(&out, &p, &m);
    EXPECT_EQ(11.0f, out.x);
    EXPECT_EQ(33.0f, out.z);
    EXPECT_EQ(1.0f, out.w);
    // A direction (w = 0) is not moved.
    tsVector4 dir{10.0f, 20.0f, 30.0f, 0.0f};
    tsMatrix_TransformVector44InPlace(&dir, &m);
    EXPECT_EQ(10.0f, dir.x);
    EXPECT_EQ(0.0f, dir.w);
    // The in-place point form ignores the stored w.
    tsVector4 q{10.0f, 20.0f, 30.0f, 7.0f};
    tsMatrix_TransformPoint44InPlace(&q, &m);
    EXPECT_EQ(22.0f, q.y);
    EXPECT_EQ(1.0f, q.w);

    tsMatrix44 t;
    tsMatrix_Transpose44(&t, &m);
    EXPECT_EQ(3.0f, t.rows[2].w);
    EXPECT_EQ(0.0f, t.rows[3].z);

    tsVector3 pts[2] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    tsMatrix_TransformPoints44(&m, pts, pts, 2);
    ExpectVector({2.0f, 3.0f, 4.0f}, pts[1], 0.0f);
}

TEST(TsMatrix, RowAccessIgnoresBadIndices)
{
    tsMatrix34 m;
    tsMatrix_Identity34(&m);
    const tsVector3 v{7.0f, 8.0f, 9.0f};
    tsMatrix_SetRow34(&m, 3, &v);
    ExpectVector(v, m.pos, 0.0f);
    tsMatrix_SetRow34(&m, 4, &v);
    tsMatrix_SetRow34(&m, -1, &v);
    tsVector3 out{1.0f, 1.0f, 1.0f};
    tsMatrix_GetRow34(&m, 5, &out);
    ExpectVector({1.0f, 1.0f, 1.0f}, out, 0.0f);
    tsMatrix_GetRow34(&m, 1, &out);
    ExpectVector({0.0f, 1.0f, 0.0f}, out, 0.0f);

    tsMatrix44 m44;
    tsMatrix_Identity44(&m44);
    const tsVector4 row{1.0f, 2.0f, 3.0f, 4.0f};
    tsMatrix_SetRow44(&m44, 2, &row);
    tsMatrix_SetRow44(&m44, 4, &row);
    tsMatrix_GetRow44(&m44, 2, &out);
    ExpectVector({1.0f, 2.0f, 3.0f}, out, 0.0f);
    EXPECT_EQ(4.0f, m44.rows[2].w);
}
} // namespace
