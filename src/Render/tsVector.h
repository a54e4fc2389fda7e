#pragma once
// Vectors of two, three and four floats. World, model and camera space are right-handed with x to
// the right, y forward (the depth in camera space) and z up. An angle triple is a tsVector3 read as
// (pitch, yaw, roll) in degrees.
//
// These sit on the per-vertex paths of model drawing: no operation allocates, none checks its
// pointers, and every result is computed in single precision.

#include <cmath>

struct tsVector2
{
    float x;
    float y;
};

struct tsVector3
{
    float x;
    float y;
    float z;
};

struct tsVector4
{
    float x;
    float y;
    float z;
    float w;
};

// Value forms of the common operations, for arithmetic written as expressions: the same single
// precision steps as the pointer forms below.
inline tsVector3 tsVector_Add(tsVector3 a, tsVector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline tsVector3 tsVector_Sub(tsVector3 a, tsVector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline tsVector3 tsVector_Scale(tsVector3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline float tsVector_Dot(tsVector3 a, tsVector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float tsVector_Length(tsVector3 a)
{
    return std::sqrt(tsVector_Dot(a, a));
}

inline tsVector3 tsVector_Cross(tsVector3 a, tsVector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

tsVector2* tsVector_Set2(tsVector2* dst, float x, float y);
tsVector3* tsVector_Set3(tsVector3* dst, float x, float y, float z);
tsVector4* tsVector_Set4(tsVector4* dst, float x, float y, float z, float w);

void tsVector_Copy2(tsVector2* dst, const tsVector2* src);
void tsVector_Copy3(tsVector3* dst, const tsVector3* src);
void tsVector_Copy4(tsVector4* dst, const tsVector4* src);

void tsVector_Neg2(tsVector2* dst, const tsVector2* src);
void tsVector_Neg3(tsVector3* dst, const tsVector3* src);
void tsVector_Neg4(tsVector4* dst, const tsVector4* src);
tsVector2* tsVector_Neg2InPlace(tsVector2* v);
tsVector3* tsVector_Neg3InPlace(tsVector3* v);
tsVector4* tsVector_Neg4InPlace(tsVector4* v);

tsVector2* tsVector_Add2(tsVector2* dst, const tsVector2* a, const tsVector2* b);
tsVector3* tsVector_Add3(tsVector3* dst, const tsVector3* a, const tsVector3* b);
tsVector4* tsVector_Add4(tsVector4* dst, const tsVector4* a, const tsVector4* b);
void tsVector_Add2Acc(tsVector2* dst, const tsVector2* src);
void tsVector_Add3Acc(tsVector3* dst, const tsVector3* src);
void tsVector_Add4Acc(tsVector4* dst, const tsVector4* src);

tsVector2* tsVector_Sub2(tsVector2* dst, const tsVector2* a, const tsVector2* b);
tsVector3* tsVector_Sub3(tsVector3* dst, const tsVector3* a, const tsVector3* b);
tsVector4* tsVector_Sub4(tsVector4* dst, const tsVector4* a, const tsVector4* b);
tsVector2* tsVector_Sub2Acc(tsVector2* dst, const tsVector2* src);
tsVector3* tsVector_Sub3Acc(tsVector3* dst, const tsVector3* src);
tsVector4* tsVector_Sub4Acc(tsVector4* dst, const tsVector4* src);

float tsVector_Dot2(const tsVector2* a, const tsVector2* b);
float tsVector_Dot3(const tsVector3* a, const tsVector3* b);
float tsVector_Dot4(const tsVector4* a, const tsVector4* b);

// a x b; dst may be a or b.
void tsVector_Cross3(tsVector3* dst, const tsVector3* a, const tsVector3* b);
void tsVector_Cross3InPlace(tsVector3* v, const tsVector3* b);

float tsVector_Length2(const tsVector2* v);
float tsVector_Length3(const tsVector3* v);
float tsVector_Length4(const tsVector4* v);

// dst = src / length, or a copy of src when the length is 0. Return the length.
float tsVector_Normalize2To(tsVector2* dst, const tsVector2* src);
float tsVector_Normalize3To(tsVector3* dst, const tsVector3* src);
float tsVector_Normalize4To(tsVector4* dst, const tsVector4* src);
// In place; a zero vector stays as it is. Return the old length.
float tsVector_Normalize2(tsVector2* v);
float tsVector_Normalize3(tsVector3* v);
float tsVector_Normalize4(tsVector4* v);

// Normalises by the estimate L = largest + 0.34375 middle + 0.25 smallest of the absolute
// components and returns L. For direction vectors where speed matters more than accuracy; the
// vector must not be zero.
float tsVector_NormalizeFast3To(tsVector3* dst, const tsVector3* src);
float tsVector_NormalizeFast3(tsVector3* v);

tsVector2* tsVector_Scale2(tsVector2* dst, const tsVector2* src, float s);
tsVector3* tsVector_Scale3(tsVector3* dst, const tsVector3* src, float s);
tsVector4* tsVector_Scale4(tsVector4* dst, const tsVector4* src, float s);
tsVector2* tsVector_Scale2InPlace(tsVector2* v, float s);
tsVector3* tsVector_Scale3InPlace(tsVector3* v, float s);
tsVector4* tsVector_Scale4InPlace(tsVector4* v, float s);

// The two-component forms divide each component; the others multiply by 1/s.
void tsVector_Divide2(tsVector2* dst, const tsVector2* src, float s);
tsVector3* tsVector_Divide3(tsVector3* dst, const tsVector3* src, float s);
tsVector4* tsVector_Divide4(tsVector4* dst, const tsVector4* src, float s);
tsVector2* tsVector_Divide2InPlace(tsVector2* v, float s);
tsVector3* tsVector_Divide3InPlace(tsVector3* v, float s);
tsVector4* tsVector_Divide4InPlace(tsVector4* v, float s);

// Turns src by the rotation of an angle triple (tsMatrix_BuildRotate34).
void tsVector_Rotate3(tsVector3* dst, const tsVector3* src, const tsVector3* angles);
void tsVector_Rotate3InPlace(tsVector3* v, const tsVector3* angles);

// (pitch, yaw, 0) of a unit direction: pitch = arcsin z, yaw in [-180, 180) with 0 along +y and 90
// along -x.
void tsVector_ToAngles(const tsVector3* dir, tsVector3* angles);
