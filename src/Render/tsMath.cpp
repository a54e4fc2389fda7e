/*
 * Derives normals, plane distances, angles and colinearity from tsVector differences, dot products
 * and cross products, and keeps no state between calls. The normal and the colinearity test scale
 * their edges to unit length themselves. The distance and angle functions use their vectors as
 * given, so callers must normalise them first.
 */
#include "tsMath.h"

#include "stdMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float TSMATH_NORMAL_EPSILON = 1e-6f;
constexpr float TSMATH_COLINEAR_LOW = 0.999f;
constexpr float TSMATH_COLINEAR_HIGH = 1.001f;
} // namespace

void tsMath_CalcSurfaceNormal(tsVector3* out, const tsVector3* a, const tsVector3* b, const tsVector3* c)
{
    tsVector3 e1, e2, n;
    tsVector_Sub3(&e1, b, a);
    tsVector_Sub3(&e2, c, a);
    tsVector_Normalize3(&e1);
    tsVector_Normalize3(&e2);
    tsVector_Cross3(&n, &e1, &e2);
    tsVector_Normalize3(&n);
    // Rounding leaves crumbs in components that should be zero; axis-aligned faces must compare
    // equal to their axes.
    tsMath_ClipSmall(&n, TSMATH_NORMAL_EPSILON);
    *out = n;
}

float tsMath_DistancePointPlane(const tsVector3* p, const tsVector3* normal, const tsVector3* q)
{
    tsVector3 d;
    tsVector_Sub3(&d, p, q);
    return tsVector_Dot3(&d, normal);
}

float tsMath_AngleBetween(const tsVector3* a, const tsVector3* b)
{
    const float d = tsVector_Dot3(a, b);
    if (d == 1.0f) return 0.0f;
    return 90.0f - stdMath_ArcSinFast(d);
}

float tsMath_SignedAngle(const tsVector3* a, const tsVector3* b, const tsVector3* axis)
{
    // Rounding can push the dot product of unit vectors just past 1, outside the arcsine's range.
    const float d = std::clamp(tsVector_Dot3(a, b), -1.0f, 1.0f);
    if (d == 1.0f) return 0.0f;
    // Opposite vectors have a zero cross product, so the axis could give no sign.
    if (d == -1.0f) return 180.0f;
    const float magnitude = 90.0f - stdMath_ArcSinFast(d);
    tsVector3 cross;
    tsVector_Cross3(&cross, a, b);
    return tsVector_Dot3(&cross, axis) > 0.0f ? magnitude : -magnitude;
}

void tsMath_ClipSmall(tsVector3* v, float threshold)
{
    if (std::fabs(v->x) < threshold) v->x = 0.0f;
    if (std::fabs(v->y) < threshold) v->y = 0.0f;
    if (std::fabs(v->z) < threshold) v->z = 0.0f;
}

int tsMath_Colinear(const tsVector3* a, const tsVector3* b, const tsVector3* c)
{
    tsVector3 e1, e2;
    tsVector_Sub3(&e1, b, a);
    tsVector_Sub3(&e2, c, a);
    tsVector_Normalize3(&e1);
    tsVector_Normalize3(&e2);
    // Points on opposite sides of a give -1, hence the magnitude; 0.999 allows the edges about 2.6
    // degrees of bend.
    const float d = std::fabs(tsVector_Dot3(&e1, &e2));
    return d >= TSMATH_COLINEAR_LOW && d <= TSMATH_COLINEAR_HIGH;
}
