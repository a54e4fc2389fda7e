/*
 * Arithmetic on vectors of two, three and four floats, written through a destination pointer.
 * Nearly everything funnels into the Set functions: the Acc and InPlace forms call the plain ones
 * with the same vector as source and destination, and lengths are built on the dot products.
 * Rotation goes through a matrix from tsMatrix, and tsVector_ToAngles goes from a direction back
 * to angles.
 */
#include "tsVector.h"

#include "tsMatrix.h"

#include "stdMath.h"

#include <cmath>
#include <utility>

// The components arrive by value, already computed, so callers such as tsVector_Add2 may pass a
// dst that is also an operand. Storing straight into dst in those callers could lose that where a
// component feeds more than one result. Returning dst lets them end in a single return.
tsVector2* tsVector_Set2(tsVector2* dst, float x, float y)
{
    dst->x = x;
    dst->y = y;
    return dst;
}

tsVector3* tsVector_Set3(tsVector3* dst, float x, float y, float z)
{
    dst->x = x;
    dst->y = y;
    dst->z = z;
    return dst;
}

tsVector4* tsVector_Set4(tsVector4* dst, float x, float y, float z, float w)
{
    dst->x = x;
    dst->y = y;
    dst->z = z;
    dst->w = w;
    return dst;
}

void tsVector_Copy2(tsVector2* dst, const tsVector2* src)
{
    *dst = *src;
}

void tsVector_Copy3(tsVector3* dst, const tsVector3* src)
{
    *dst = *src;
}

void tsVector_Copy4(tsVector4* dst, const tsVector4* src)
{
    *dst = *src;
}

void tsVector_Neg2(tsVector2* dst, const tsVector2* src)
{
    tsVector_Set2(dst, -src->x, -src->y);
}

void tsVector_Neg3(tsVector3* dst, const tsVector3* src)
{
    tsVector_Set3(dst, -src->x, -src->y, -src->z);
}

void tsVector_Neg4(tsVector4* dst, const tsVector4* src)
{
    tsVector_Set4(dst, -src->x, -src->y, -src->z, -src->w);
}

tsVector2* tsVector_Neg2InPlace(tsVector2* v)
{
    tsVector_Neg2(v, v);
    return v;
}

tsVector3* tsVector_Neg3InPlace(tsVector3* v)
{
    tsVector_Neg3(v, v);
    return v;
}

tsVector4* tsVector_Neg4InPlace(tsVector4* v)
{
    tsVector_Neg4(v, v);
    return v;
}

tsVector2* tsVector_Add2(tsVector2* dst, const tsVector2* a, const tsVector2* b)
{
    return tsVector_Set2(dst, a->x + b->x, a->y + b->y);
}

tsVector3* tsVector_Add3(tsVector3* dst, const tsVector3* a, const tsVector3* b)
{
    return tsVector_Set3(dst, a->x + b->x, a->y + b->y, a->z + b->z);
}

tsVector4* tsVector_Add4(tsVector4* dst, const tsVector4* a, const tsVector4* b)
{
    return tsVector_Set4(dst, a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w);
}

void tsVector_Add2Acc(tsVector2* dst, const tsVector2* src)
{
    tsVector_Add2(dst, dst, src);
}

void tsVector_Add3Acc(tsVector3* dst, const tsVector3* src)
{
    tsVector_Add3(dst, dst, src);
}

void tsVector_Add4Acc(tsVector4* dst, const tsVector4* src)
{
    tsVector_Add4(dst, dst, src);
}

tsVector2* tsVector_Sub2(tsVector2* dst, const tsVector2* a, const tsVector2* b)
{
    return tsVector_Set2(dst, a->x - b->x, a->y - b->y);
}

tsVector3* tsVector_Sub3(tsVector3* dst, const tsVector3* a, const tsVector3* b)
{
    return tsVector_Set3(dst, a->x - b->x, a->y - b->y, a->z - b->z);
}

tsVector4* tsVector_Sub4(tsVector4* dst, const tsVector4* a, const tsVector4* b)
{
    return tsVector_Set4(dst, a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w);
}

// dst is the left operand: the result is dst minus src.
tsVector2* tsVector_Sub2Acc(tsVector2* dst, const tsVector2* src)
{
    return tsVector_Sub2(dst, dst, src);
}

tsVector3* tsVector_Sub3Acc(tsVector3* dst, const tsVector3* src)
{
    return tsVector_Sub3(dst, dst, src);
}

tsVector4* tsVector_Sub4Acc(tsVector4* dst, const tsVector4* src)
{
    return tsVector_Sub4(dst, dst, src);
}

float tsVector_Dot2(const tsVector2* a, const tsVector2* b)
{
    return a->x * b->x + a->y * b->y;
}

float tsVector_Dot3(const tsVector3* a, const tsVector3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float tsVector_Dot4(const tsVector4* a, const tsVector4* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// The operand order sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
// gives (0, 0, -1).
void tsVector_Cross3(tsVector3* dst, const tsVector3* a, const tsVector3* b)
{
    // Every component is formed before any is stored, so dst may alias either operand.
    const float x = a->y * b->z - a->z * b->y;
    const float y = a->z * b->x - a->x * b->z;
    const float z = a->x * b->y - a->y * b->x;
    tsVector_Set3(dst, x, y, z);
}

// v is the left operand, so the result is v cross b.
void tsVector_Cross3InPlace(tsVector3* v, const tsVector3* b)
{
    tsVector_Cross3(v, v, b);
}

// The dot product of a vector with itself is its squared length: (3, 4) gives 9 + 16 = 25, and the
// root is 5.
float tsVector_Length2(const tsVector2* v)
{
    return std::sqrt(tsVector_Dot2(v, v));
}

float tsVector_Length3(const tsVector3* v)
{
    return std::sqrt(tsVector_Dot3(v, v));
}

float tsVector_Length4(const tsVector4* v)
{
    return std::sqrt(tsVector_Dot4(v, v));
}

float tsVector_Normalize2To(tsVector2* dst, const tsVector2* src)
{
    const float length = tsVector_Length2(src);
    // Avoids dividing by zero: a zero vector is copied as it is, and the returned 0 tells the
    // caller that dst is not of unit length. A vector so small that its squares underflow to 0
    // takes this path too.
    if (length == 0.0f)
        *dst = *src;
    else
        tsVector_Scale2(dst, src, 1.0f / length);
    // This is the length before scaling, measured before dst is written, so it stays right when
    // dst and src are the same vector.
    return length;
}

float tsVector_Normalize3To(tsVector3* dst, const tsVector3* src)
{
    const float length = tsVector_Length3(src);
    if (length == 0.0f)
        *dst = *src;
    else
        tsVector_Scale3(dst, src, 1.0f / length);
    return length;
}

float tsVector_Normalize4To(tsVector4* dst, const tsVector4* src)
{
    const float length = tsVector_Length4(src);
    // w counts towards the length and is scaled with the rest, so this is no division by w.
    if (length == 0.0f)
        *dst = *src;
    else
        tsVector_Scale4(dst, src, 1.0f / length);
    return length;
}

float tsVector_Normalize2(tsVector2* v)
{
    return tsVector_Normalize2To(v, v);
}

float tsVector_Normalize3(tsVector3* v)
{
    return tsVector_Normalize3To(v, v);
}

float tsVector_Normalize4(tsVector4* v)
{
    return tsVector_Normalize4To(v, v);
}

float tsVector_NormalizeFast3To(tsVector3* dst, const tsVector3* src)
{
    float largest = std::fabs(src->x);
    float middle = std::fabs(src->y);
    float smallest = std::fabs(src->z);
    // The first two swaps bring the maximum into largest, and the third orders the other two.
    // Magnitudes of 1, 2, 3 become 2, 1, 3, then 3, 1, 2, then 3, 2, 1. The weights depend on this
    // order, not on the axis.
    if (middle > largest) std::swap(middle, largest);
    if (smallest > largest) std::swap(smallest, largest);
    if (smallest > middle) std::swap(smallest, middle);
    const float length = largest + 0.34375f * middle + 0.25f * smallest;
    // Scales src rather than the sorted magnitudes, so the signs and the order of the axes
    // survive.
    tsVector_Scale3(dst, src, 1.0f / length);
    return length;
}

float tsVector_NormalizeFast3(tsVector3* v)
{
    return tsVector_NormalizeFast3To(v, v);
}

tsVector2* tsVector_Scale2(tsVector2* dst, const tsVector2* src, float s)
{
    return tsVector_Set2(dst, s * src->x, s * src->y);
}

tsVector3* tsVector_Scale3(tsVector3* dst, const tsVector3* src, float s)
{
    return tsVector_Set3(dst, s * src->x, s * src->y, s * src->z);
}

tsVector4* tsVector_Scale4(tsVector4* dst, const tsVector4* src, float s)
{
    return tsVector_Set4(dst, s * src->x, s * src->y, s * src->z, s * src->w);
}

tsVector2* tsVector_Scale2InPlace(tsVector2* v, float s)
{
    return tsVector_Scale2(v, v, s);
}

tsVector3* tsVector_Scale3InPlace(tsVector3* v, float s)
{
    return tsVector_Scale3(v, v, s);
}

tsVector4* tsVector_Scale4InPlace(tsVector4* v, float s)
{
    return tsVector_Scale4(v, v, s);
}

void tsVector_Divide2(tsVector2* dst, const tsVector2* src, float s)
{
    // Divides each component directly, while the three and four component forms multiply by a
    // reciprocal, so their last bits can differ from a true division.
    tsVector_Set2(dst, src->x / s, src->y / s);
}

tsVector3* tsVector_Divide3(tsVector3* dst, const tsVector3* src, float s)
{
    // One division and three multiplications; s must not be 0.
    return tsVector_Scale3(dst, src, 1.0f / s);
}

tsVector4* tsVector_Divide4(tsVector4* dst, const tsVector4* src, float s)
{
    return tsVector_Scale4(dst, src, 1.0f / s);
}

tsVector2* tsVector_Divide2InPlace(tsVector2* v, float s)
{
    tsVector_Divide2(v, v, s);
    return v;
}

tsVector3* tsVector_Divide3InPlace(tsVector3* v, float s)
{
    return tsVector_Divide3(v, v, s);
}

tsVector4* tsVector_Divide4InPlace(tsVector4* v, float s)
{
    return tsVector_Divide4(v, v, s);
}

// Builds the matrix anew on each call, so for many vectors with the same angles it is cheaper to
// build it once and transform them with it.
void tsVector_Rotate3(tsVector3* dst, const tsVector3* src, const tsVector3* angles)
{
    tsMatrix34 rotation;
    tsMatrix_BuildRotate34(&rotation, angles);
    tsMatrix_TransformVector34(dst, src, &rotation);
}

void tsVector_Rotate3InPlace(tsVector3* v, const tsVector3* angles)
{
    // Passes v as both source and destination, so this relies on tsMatrix_TransformVector34
    // accepting the same vector for both.
    tsVector_Rotate3(v, v, angles);
}

// dir must be of unit length, because its z goes straight into the arcsine as the sine of the
// pitch. Scaling dir would change the pitch but not the direction that the yaw is taken from.
void tsVector_ToAngles(const tsVector3* dir, tsVector3* angles)
{
    // The arctangent measures the negated angle from its first argument's axis, so handing it the
    // forward component first gives 0 along +y and a positive yaw towards -x.
    const float pitch = stdMath_ArcSin(dir->z);
    const float yaw = stdMath_ArcTan2(dir->y, dir->x);
    // A direction says nothing about the turn around itself, so the third angle is set to 0. Both
    // others are computed before this store, so angles may share storage with dir.
    tsVector_Set3(angles, pitch, yaw, 0.0f);
}
