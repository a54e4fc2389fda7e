/*
 * Builds, combines, inverts and applies row matrices, and turns them back into angles. A few local
 * functions carry the arithmetic: Rotated and Placed send a direction or a point through a
 * tsMatrix34, Times sends a 4-vector through a tsMatrix44, and Product sends the rows of its right
 * operand through its left one. The Multiply functions and many Pre and Post functions differ only
 * in the operand order they hand to Product. The two identities are the only shared data, and they
 * are constant.
 */
#include "tsMatrix.h"

#include "stdMath.h"

#include <cmath>

namespace
{
constexpr tsMatrix34 TSMATRIX_IDENTITY34 = {
    {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
constexpr tsMatrix44 TSMATRIX_IDENTITY44 = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Rows of a tsMatrix34 by index, for the operations that take one.
tsVector3* Row(tsMatrix34* m, int i)
{
    switch (i)
    {
    case 0:
        return &m->right;
    case 1:
        return &m->forward;
    case 2:
        return &m->up;
    case 3:
        return &m->pos;
    default:
        return nullptr;
    }
}

const tsVector3* Row(const tsMatrix34* m, int i)
{
    return Row(const_cast<tsMatrix34*>(m), i);
}

// 90 - arcsin: the arccosine the angle extraction is defined with.
float ArcCos(float x)
{
    return 90.0f - stdMath_ArcSin(x);
}

tsVector3 Rotated(const tsVector3& v, const tsMatrix34& m)
{
    return {v.x * m.right.x + v.y * m.forward.x + v.z * m.up.x,
            v.x * m.right.y + v.y * m.forward.y + v.z * m.up.y,
            v.x * m.right.z + v.y * m.forward.z + v.z * m.up.z};
}

tsVector3 Placed(const tsVector3& p, const tsMatrix34& m)
{
    const tsVector3 r = Rotated(p, m);
    return {r.x + m.pos.x, r.y + m.pos.y, r.z + m.pos.z};
}

tsVector4 Times(const tsVector4& q, const tsMatrix44& m)
{
    const tsVector4 &r0 = m.rows[0], &r1 = m.rows[1], &r2 = m.rows[2], &r3 = m.rows[3];
    return {
        q.x * r0.x + q.y * r1.x + q.z * r2.x + q.w * r3.x, q.x * r0.y + q.y * r1.y + q.z * r2.y + q.w * r3.y,
        q.x * r0.z + q.y * r1.z + q.z * r2.z + q.w * r3.z, q.x * r0.w + q.y * r1.w + q.z * r2.w + q.w * r3.w};
}

// The axes of b are directions, so a only turns them; b's position is a point, so it is turned and
// moved. With a yawed 90 degrees at (5, 0, 0) and b a translation by (1, 0, 0), the position is
// (0, 1, 0) + (5, 0, 0) = (5, 1, 0).
tsMatrix34 Product(const tsMatrix34& a, const tsMatrix34& b)
{
    return {Rotated(b.right, a), Rotated(b.forward, a), Rotated(b.up, a), Placed(b.pos, a)};
}

tsMatrix44 Product(const tsMatrix44& a, const tsMatrix44& b)
{
    tsMatrix44 out;
    for (int i = 0; i < 4; ++i)
        out.rows[i] = Times(b.rows[i], a);
    return out;
}
} // namespace

void tsMatrix_Identity34(tsMatrix34* m)
{
    *m = TSMATRIX_IDENTITY34;
}

void tsMatrix_Identity44(tsMatrix44* m)
{
    *m = TSMATRIX_IDENTITY44;
}

void tsMatrix_Copy34(tsMatrix34* dst, const tsMatrix34* src)
{
    *dst = *src;
}

void tsMatrix_Copy44(tsMatrix44* dst, const tsMatrix44* src)
{
    *dst = *src;
}

void tsMatrix_Convert34To44(tsMatrix44* dst, const tsMatrix34* src)
{
    const tsMatrix34 s = *src;
    dst->rows[0] = {s.right.x, s.right.y, s.right.z, 0.0f};
    dst->rows[1] = {s.forward.x, s.forward.y, s.forward.z, 0.0f};
    dst->rows[2] = {s.up.x, s.up.y, s.up.z, 0.0f};
    dst->rows[3] = {s.pos.x, s.pos.y, s.pos.z, 1.0f};
}

// Drops the fourth column without dividing by it, so only a matrix whose fourth column is 0, 0, 0,
// 1 keeps its meaning.
void tsMatrix_Convert44To34(tsMatrix34* dst, const tsMatrix44* src)
{
    const tsMatrix44 s = *src;
    for (int i = 0; i < 4; ++i)
        *Row(dst, i) = {s.rows[i].x, s.rows[i].y, s.rows[i].z};
}

void tsMatrix_Transpose44(tsMatrix44* dst, const tsMatrix44* src)
{
    const tsMatrix44 s = *src;
    const tsVector4 &r0 = s.rows[0], &r1 = s.rows[1], &r2 = s.rows[2], &r3 = s.rows[3];
    dst->rows[0] = {r0.x, r1.x, r2.x, r3.x};
    dst->rows[1] = {r0.y, r1.y, r2.y, r3.y};
    dst->rows[2] = {r0.z, r1.z, r2.z, r3.z};
    dst->rows[3] = {r0.w, r1.w, r2.w, r3.w};
}

void tsMatrix_SetRow34(tsMatrix34* m, int i, const tsVector3* v)
{
    if (tsVector3* row = Row(m, i)) *row = *v;
}

void tsMatrix_SetRow44(tsMatrix44* m, int i, const tsVector4* v)
{
    if (i >= 0 && i < 4) m->rows[i] = *v;
}

void tsMatrix_GetRow34(const tsMatrix34* m, int i, tsVector3* out)
{
    if (const tsVector3* row = Row(m, i)) *out = *row;
}

void tsMatrix_GetRow44(const tsMatrix44* m, int i, tsVector3* out)
{
    if (i >= 0 && i < 4) *out = {m->rows[i].x, m->rows[i].y, m->rows[i].z};
}

// The rows are the closed form of a roll, then a pitch, then a yaw. Yaw 90 alone gives right (0,
// 1, 0) and forward (-1, 0, 0). All sines and cosines are taken before m is written, so angles may
// lie inside m.
void tsMatrix_BuildRotate34(tsMatrix34* m, const tsVector3* angles)
{
    float sp, cp, sy, cy, sr, cr;
    stdMath_SinCos(angles->x, &sp, &cp);
    stdMath_SinCos(angles->y, &sy, &cy);
    stdMath_SinCos(angles->z, &sr, &cr);
    m->right = {cr * cy - sr * sy * sp, cr * sy + sr * cy * sp, -sr * cp};
    m->forward = {-sy * cp, cy * cp, sp};
    m->up = {sr * cy + cr * sy * sp, sr * sy - cr * cy * sp, cr * cp};
    m->pos = {0.0f, 0.0f, 0.0f};
}

void tsMatrix_BuildRotate44(tsMatrix44* m, const tsVector3* angles)
{
    tsMatrix34 r;
    tsMatrix_BuildRotate34(&r, angles);
    tsMatrix_Convert34To44(m, &r);
}

void tsMatrix_BuildFromAnglesAndPos34(tsMatrix34* m, const tsVector3* angles, const tsVector3* pos)
{
    // BuildRotate34 zeroes the position row, so a pos that points at it must be saved first.
    const tsVector3 p = *pos;
    tsMatrix_BuildRotate34(m, angles);
    m->pos = p;
}

void tsMatrix_BuildFromAnglesAndPos44(tsMatrix44* m, const tsVector3* angles, const tsVector3* pos)
{
    tsMatrix34 r;
    tsMatrix_BuildFromAnglesAndPos34(&r, angles, pos);
    tsMatrix_Convert34To44(m, &r);
}

// The transpose of a pure rotation is its inverse, so each row of m is a column of r.
void tsMatrix_BuildInverseRotate34(tsMatrix34* m, const tsVector3* angles)
{
    tsMatrix34 r;
    tsMatrix_BuildRotate34(&r, angles);
    m->right = {r.right.x, r.forward.x, r.up.x};
    m->forward = {r.right.y, r.forward.y, r.up.y};
    m->up = {r.right.z, r.forward.z, r.up.z};
    m->pos = {0.0f, 0.0f, 0.0f};
}

// Undoes a move by pos followed by the turn. BuildFromAnglesAndPos34 turns first, and
// InvertOrtho34 undoes that: for yaw 90 and pos (1, 0, 0) it gives position (0, 1, 0), where this
// gives (-1, 0, 0).
void tsMatrix_BuildInverseFromAnglesAndPos34(tsMatrix34* m, const tsVector3* angles, const tsVector3* pos)
{
    const tsVector3 p = *pos;
    tsMatrix_BuildInverseRotate34(m, angles);
    m->pos = {-p.x, -p.y, -p.z};
}

void tsMatrix_BuildTranslate34(tsMatrix34* m, const tsVector3* v)
{
    const tsVector3 p = *v;
    *m = TSMATRIX_IDENTITY34;
    m->pos = p;
}

void tsMatrix_BuildTranslate44(tsMatrix44* m, const tsVector3* v)
{
    const tsVector3 p = *v;
    *m = TSMATRIX_IDENTITY44;
    m->rows[3] = {p.x, p.y, p.z, 1.0f};
}

void tsMatrix_BuildScale34(tsMatrix34* m, const tsVector3* v)
{
    const tsVector3 s = *v;
    *m = {{s.x, 0.0f, 0.0f}, {0.0f, s.y, 0.0f}, {0.0f, 0.0f, s.z}, {0.0f, 0.0f, 0.0f}};
}

void tsMatrix_BuildScale44(tsMatrix44* m, const tsVector3* v)
{
    const tsVector3 s = *v;
    *m = {{{s.x, 0.0f, 0.0f, 0.0f},
           {0.0f, s.y, 0.0f, 0.0f},
           {0.0f, 0.0f, s.z, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
}

void tsMatrix_BuildRotateAxis34(tsMatrix34* m, const tsVector3* axis, float angle)
{
    const float x = axis->x, y = axis->y, z = axis->z;
    float s, c;
    stdMath_SinCos(angle, &s, &c);
    const float w = 1.0f - x * x - y * y; // stands for z squared on the diagonal
    // Taken from w rather than from x and y, so a horizontal part too small to change w gives
    // exactly 0 and is handled as vertical: x = 0.0001 squares to 1e-8, which is lost against 1.
    const float horizontal = 1.0f - w;
    m->pos = {0.0f, 0.0f, 0.0f};
    // An axis with no horizontal part is a turn about z, whatever its length: the general form would
    // divide by zero there (a vertical axis not quite of unit length, or the zero axis of a look-at
    // from a point to itself).
    if (z >= 1.0f || (horizontal == 0.0f && z >= 0.0f))
    {
        m->right = {c, s, 0.0f};
        m->forward = {-s, c, 0.0f};
        m->up = {0.0f, 0.0f, 1.0f};
        return;
    }
    // A zero horizontal part reaches this test only with negative z; a turn about -z is the turn
    // about +z with the sine reversed.
    if (z <= -1.0f || horizontal == 0.0f)
    {
        m->right = {c, -s, 0.0f};
        m->forward = {s, c, 0.0f};
        m->up = {0.0f, 0.0f, 1.0f};
        return;
    }
    // As w is 1 - horizontal, the quotient in right.x comes to 1 - x * x, which makes that element
    // x * x + c * (1 - x * x). A turn of 90 degrees about (1, 0, 0) gives forward (0, 0, 1) and up
    // (0, -1, 0).
    const float t = 1.0f - c;
    m->right = {x * x + c * (x * x * w + y * y) / horizontal, x * y * t + z * s, x * z * t - y * s};
    m->forward = {x * y * t - z * s, y * y + c * (y * y * w + x * x) / horizontal, y * z * t + x * s};
    m->up = {x * z * t + y * s, y * z * t - x * s, c * x * x + c * y * y + w};
}

void tsMatrix_BuildFromLook34(tsMatrix34* m, const tsVector3* forward)
{
    const tsVector3 f = *forward;
    // The forward row keeps the length it was given, and the row formed by a cross product with f
    // takes on that length too, so only a unit vector yields three unit axes.
    m->forward = f;
    if (f.x == 0.0f && f.y == 0.0f)
    {
        // Straight up or down: the horizontal cross product vanishes, so the up axis is taken from
        // the x axis instead.
        tsVector3 up = {0.0f, -f.z, f.y};
        tsVector_Normalize3(&up);
        m->up = up;
        tsVector_Cross3(&m->right, &f, &up);
        return;
    }
    // This is f cross z, level and to the right of the view: f = (0, 1, 0) gives right (1, 0, 0)
    // and up (0, 0, 1).
    tsVector3 right = {f.y, -f.x, 0.0f};
    if (tsVector_Normalize3(&right) != 0.0f) tsVector_Cross3(&m->up, &right, &f);
    m->right = right;
}

void tsMatrix_BuildLookAt34(tsMatrix34* m, const tsVector3* eye, const tsVector3* target, float roll)
{
    const tsVector3 e = *eye;
    tsVector3 forward;
    tsVector_Sub3(&forward, target, &e);
    tsVector_Normalize3(&forward);

    tsMatrix34 q;
    // The roll turns the up reference, not the finished axes: q turns about forward, so the view
    // direction stays put while right and up follow the reference.
    tsMatrix_BuildRotateAxis34(&q, &forward, roll);
    // Near the poles z is no use as a reference; the y axis, pointing away from the way we look,
    // keeps the picture upright.
    tsVector3 reference;
    // 0.999 is about 2.6 degrees from vertical. For an exactly vertical view without roll, both
    // fallbacks give right (1, 0, 0), as BuildFromLook34 does.
    if (std::fabs(forward.z) <= 0.999f)
        reference = {0.0f, 0.0f, 1.0f};
    else if (forward.z <= 0.0f)
        reference = {0.0f, 1.0f, 0.0f};
    else
        reference = {0.0f, -1.0f, 0.0f};
    tsMatrix_TransformVector34InPlace(&reference, &q);

    tsVector3 right, up;
    tsVector_Cross3(&right, &forward, &reference);
    tsVector_Normalize3(&right);
    tsVector_Cross3(&up, &right, &forward);
    tsVector_Normalize3(&up);
    *m = {right, forward, up, e};
}

void tsMatrix_ExtractAngles34(const tsMatrix34* m, tsVector3* angles)
{
    const float rx = m->right.x, ry = m->right.y, rz = m->right.z;
    const float fx = m->forward.x, fy = m->forward.y, fz = m->forward.z;
    const float h = std::sqrt(fx * fx + fy * fy);
    // Axes built from the sine table are a few millionths short of unit length and of square, and near 0
    // degrees the arc cosine turns that into a tenth of a degree: there the angle is read from its sine,
    // which such errors barely move; the axes are made whole first.
    const float forwardLength = std::sqrt(h * h + fz * fz);
    const float rightLength = std::sqrt(rx * rx + ry * ry + rz * rz);
    float pitch, yaw, roll;
    // For a unit forward axis h is the cosine of the pitch; below 0.001, about 0.06 degrees from
    // vertical, fx and fy say too little about yaw.
    if (h >= 0.001f)
    {
        yaw = ArcCos(fy / h);
        if (fx > 0.0f) yaw = -yaw;
        const float cosPitch = std::min(h / forwardLength, 1.0f);
        // Pitch 10 has cosine 0.985 and is read from the sine; pitch 60 has cosine 0.5 and is read
        // from the cosine. The sign is added at the end, from fz.
        pitch = cosPitch > 0.7f ? stdMath_ArcSin(std::fabs(fz) / forwardLength) : ArcCos(cosPitch);
        // The numerator is the z part of right cross forward, cos(roll) * cos(pitch), so dividing
        // by h leaves the cosine of the roll.
        const float c = (rx * fy - ry * fx) / (h * (rightLength > 0.0f ? rightLength : 1.0f));
        const float sinRoll = std::min(std::fabs(rz) / (cosPitch * (rightLength > 0.0f ? rightLength : 1.0f)), 1.0f);
        // The arcsine stops at 90 degrees, so larger rolls are measured back from 180: roll 170
        // has c = -0.985 and sinRoll = 0.174, giving 180 - 10.
        if (c > 0.7f)
            roll = stdMath_ArcSin(sinRoll);
        else if (c < -0.7f)
            roll = 180.0f - stdMath_ArcSin(sinRoll);
        else
            roll = ArcCos(c);
        if (rz > 0.0f) roll = -roll;
    }
    else
    {
        // Looking straight up or down: yaw and roll turn about the same axis, so all of it is roll.
        yaw = 0.0f;
        pitch = 90.0f;
        // Yaw 30 with roll 20 at pitch 90 comes back as yaw 0, roll 50: a different triple for the
        // same orientation.
        roll = ArcCos(rx);
        if (ry != 0.0f && fz != 0.0f && (ry > 0.0f) != (fz > 0.0f)) roll = -roll;
    }
    if (fz < 0.0f) pitch = -pitch;
    tsVector_Set3(angles, pitch, yaw, roll);
}

// The old up row is never read; up comes from right cross forward, so those two must not be
// parallel. The final cross product joins two perpendicular unit vectors and needs no normalising.
// The position is left alone.
void tsMatrix_Orthonormalize34(tsMatrix34* m)
{
    tsVector3 up;
    tsVector_Cross3(&up, &m->right, &m->forward);
    tsVector_Normalize3(&m->forward);
    tsVector_Normalize3(&up);
    m->up = up;
    tsVector_Cross3(&m->right, &m->forward, &m->up);
}

// Relies on perpendicular unit axes: the transpose undoes the turn, and the new position is -pos
// measured along the old axes. A scaled matrix is not inverted by this.
void tsMatrix_InvertOrtho34(tsMatrix34* dst, const tsMatrix34* src)
{
    const tsMatrix34 s = *src;
    dst->right = {s.right.x, s.forward.x, s.up.x};
    dst->forward = {s.right.y, s.forward.y, s.up.y};
    dst->up = {s.right.z, s.forward.z, s.up.z};
    dst->pos = {-tsVector_Dot3(&s.right, &s.pos), -tsVector_Dot3(&s.forward, &s.pos),
                -tsVector_Dot3(&s.up, &s.pos)};
}

void tsMatrix_Multiply34(tsMatrix34* dst, const tsMatrix34* a, const tsMatrix34* b)
{
    *dst = Product(*a, *b);
}

void tsMatrix_Multiply44(tsMatrix44* dst, const tsMatrix44* a, const tsMatrix44* b)
{
    *dst = Product(*a, *b);
}

void tsMatrix_MultiplyRight34(tsMatrix34* m, const tsMatrix34* b)
{
    *m = Product(*m, *b);
}

void tsMatrix_MultiplyRight44(tsMatrix44* m, const tsMatrix44* b)
{
    *m = Product(*m, *b);
}

void tsMatrix_MultiplyLeft34(tsMatrix34* m, const tsMatrix34* a)
{
    *m = Product(*a, *m);
}

void tsMatrix_MultiplyLeft44(tsMatrix44* m, const tsMatrix44* a)
{
    *m = Product(*a, *m);
}

// The rotation has no position of its own, so m stays where it is, while PostRotate34 swings it
// about the parent origin: at (1, 0, 0) with yaw 90, that one moves it to (0, 1, 0).
void tsMatrix_PreRotate34(tsMatrix34* m, const tsVector3* angles)
{
    tsMatrix34 r;
    tsMatrix_BuildRotate34(&r, angles);
    *m = Product(*m, r);
}

void tsMatrix_PreRotate44(tsMatrix44* m, const tsVector3* angles)
{
    tsMatrix44 r;
    tsMatrix_BuildRotate44(&r, angles);
    *m = Product(*m, r);
}

void tsMatrix_PostRotate34(tsMatrix34* m, const tsVector3* angles)
{
    tsMatrix34 r;
    tsMatrix_BuildRotate34(&r, angles);
    *m = Product(r, *m);
}

void tsMatrix_PostRotate44(tsMatrix44* m, const tsVector3* angles)
{
    tsMatrix44 r;
    tsMatrix_BuildRotate44(&r, angles);
    *m = Product(r, *m);
}

// The axes do not change, so only the position is computed, with v read along m's own axes: if
// forward is (-1, 0, 0), v = (0, 2, 0) moves m by (-2, 0, 0).
void tsMatrix_PreTranslate34(tsMatrix34* m, const tsVector3* v)
{
    m->pos = Placed(*v, *m);
}

void tsMatrix_PreTranslate44(tsMatrix44* m, const tsVector3* v)
{
    tsMatrix44 t;
    tsMatrix_BuildTranslate44(&t, v);
    *m = Product(*m, t);
}

void tsMatrix_PostTranslate34(tsMatrix34* m, const tsVector3* v)
{
    tsVector_Add3Acc(&m->pos, v);
}

void tsMatrix_PostTranslate44(tsMatrix44* m, const tsVector3* v)
{
    tsMatrix44 t;
    tsMatrix_BuildTranslate44(&t, v);
    *m = Product(t, *m);
}

void tsMatrix_PreScale34(tsMatrix34* m, const tsVector3* v)
{
    // v may be one of the rows about to be scaled, hence the copy. The position is not scaled,
    // since the scale acts before m places the point.
    const tsVector3 s = *v;
    tsVector_Scale3InPlace(&m->right, s.x);
    tsVector_Scale3InPlace(&m->forward, s.y);
    tsVector_Scale3InPlace(&m->up, s.z);
}

void tsMatrix_PreScale44(tsMatrix44* m, const tsVector3* v)
{
    tsMatrix44 s;
    tsMatrix_BuildScale44(&s, v);
    *m = Product(*m, s);
}

void tsMatrix_PostScale34(tsMatrix34* m, const tsVector3* v)
{
    const tsVector3 s = *v;
    // Row 3 is included because scaling about the parent origin also moves the matrix: position
    // (1, 2, 3) scaled by (2, 1, 1) becomes (2, 2, 3).
    for (int i = 0; i < 4; ++i)
    {
        tsVector3* row = Row(m, i);
        *row = {row->x * s.x, row->y * s.y, row->z * s.z};
    }
}

void tsMatrix_PostScale44(tsMatrix44* m, const tsVector3* v)
{
    tsMatrix44 s;
    tsMatrix_BuildScale44(&s, v);
    *m = Product(s, *m);
}

void tsMatrix_TransformVector34(tsVector3* dst, const tsVector3* v, const tsMatrix34* m)
{
    *dst = Rotated(*v, *m);
}

void tsMatrix_TransformVector34InPlace(tsVector3* v, const tsMatrix34* m)
{
    *v = Rotated(*v, *m);
}

// Dotting with each axis multiplies by the transpose. The position plays no part, so a point must
// have pos subtracted before it is passed in.
void tsMatrix_TransformVectorInverse34(tsVector3* dst, const tsVector3* v, const tsMatrix34* m)
{
    const tsVector3 in = *v;
    *dst = {tsVector_Dot3(&m->right, &in), tsVector_Dot3(&m->forward, &in), tsVector_Dot3(&m->up, &in)};
}

void tsMatrix_TransformPoint34(tsVector3* dst, const tsVector3* p, const tsMatrix34* m)
{
    *dst = Placed(*p, *m);
}

void tsMatrix_TransformPoint34InPlace(tsVector3* p, const tsMatrix34* m)
{
    *p = Placed(*p, *m);
}

void tsMatrix_TransformPoints34(const tsMatrix34* m, const tsVector3* src, tsVector3* dst, int count)
{
    // The copy keeps the matrix fixed even if dst overlaps it. Each point is complete before it is
    // stored, so dst may be src itself.
    const tsMatrix34 mm = *m;
    for (int i = 0; i < count; ++i)
        dst[i] = Placed(src[i], mm);
}

void tsMatrix_TransformVector44(tsVector4* dst, const tsVector4* q, const tsMatrix44* m)
{
    *dst = Times(*q, *m);
}

void tsMatrix_TransformVector44InPlace(tsVector4* q, const tsMatrix44* m)
{
    *q = Times(*q, *m);
}

void tsMatrix_TransformPoint44(tsVector4* dst, const tsVector3* p, const tsMatrix44* m)
{
    *dst = Times({p->x, p->y, p->z, 1.0f}, *m);
}

void tsMatrix_TransformPoint44InPlace(tsVector4* q, const tsMatrix44* m)
{
    *q = Times({q->x, q->y, q->z, 1.0f}, *m);
}

void tsMatrix_TransformPoints44(const tsMatrix44* m, const tsVector3* src, tsVector3* dst, int count)
{
    const tsMatrix44 mm = *m;
    for (int i = 0; i < count; ++i)
    {
        // The result's w is dropped without a divide; where the fourth column matters,
        // TransformPoint44 returns it.
        const tsVector4 r = Times({src[i].x, src[i].y, src[i].z, 1.0f}, mm);
        dst[i] = {r.x, r.y, r.z};
    }
}
