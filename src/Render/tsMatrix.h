#pragma once
// Orientation-and-position matrices and 4x4 matrices, with the system's one angle convention.
//
// A tsMatrix34 holds the images of the local right (x), forward (y) and up (z) axes, then the
// position: a point p maps to p.x right + p.y forward + p.z up + pos. A tsMatrix44 keeps the same
// rows with a fourth column (0 for the axes, 1 for the position); a 4-vector v maps to
// v.x row0 + v.y row1 + v.z row2 + v.w row3. A product a.b means "apply b, then a".
//
// Angle triples are (pitch, yaw, roll) in degrees: pitch turns the forward axis up towards +z, yaw
// turns it from +y towards -x, roll turns the right and up axes about the forward axis. All
// trigonometry goes through the general library's tables and series.
//
// Every result is formed completely before it is stored, so an output may alias an input.

#include "tsVector.h"

struct tsMatrix34
{
    tsVector3 right;
    tsVector3 forward;
    tsVector3 up;
    tsVector3 pos;
};

struct tsMatrix44
{
    tsVector4 rows[4];
};

static_assert(sizeof(tsMatrix34) == 12 * sizeof(float));
static_assert(sizeof(tsMatrix44) == 16 * sizeof(float));

void tsMatrix_Identity34(tsMatrix34* m);
void tsMatrix_Identity44(tsMatrix44* m);
void tsMatrix_Copy34(tsMatrix34* dst, const tsMatrix34* src);
void tsMatrix_Copy44(tsMatrix44* dst, const tsMatrix44* src);
void tsMatrix_Convert34To44(tsMatrix44* dst, const tsMatrix34* src);
void tsMatrix_Convert44To34(tsMatrix34* dst, const tsMatrix44* src);
void tsMatrix_Transpose44(tsMatrix44* dst, const tsMatrix44* src);

// Rows 0..3; any other index is ignored (and GetRow leaves out untouched).
void tsMatrix_SetRow34(tsMatrix34* m, int i, const tsVector3* v);
void tsMatrix_SetRow44(tsMatrix44* m, int i, const tsVector4* v);
void tsMatrix_GetRow34(const tsMatrix34* m, int i, tsVector3* out);
void tsMatrix_GetRow44(const tsMatrix44* m, int i, tsVector3* out); // the first three floats

void tsMatrix_BuildRotate34(tsMatrix34* m, const tsVector3* angles);
void tsMatrix_BuildRotate44(tsMatrix44* m, const tsVector3* angles);
void tsMatrix_BuildFromAnglesAndPos34(tsMatrix34* m, const tsVector3* angles, const tsVector3* pos);
void tsMatrix_BuildFromAnglesAndPos44(tsMatrix44* m, const tsVector3* angles, const tsVector3* pos);
void tsMatrix_BuildInverseRotate34(tsMatrix34* m, const tsVector3* angles);
// The transposed rotation with position -pos: the position is negated, not turned.
void tsMatrix_BuildInverseFromAnglesAndPos34(tsMatrix34* m, const tsVector3* angles, const tsVector3* pos);
void tsMatrix_BuildTranslate34(tsMatrix34* m, const tsVector3* v);
void tsMatrix_BuildTranslate44(tsMatrix44* m, const tsVector3* v);
void tsMatrix_BuildScale34(tsMatrix34* m, const tsVector3* v);
void tsMatrix_BuildScale44(tsMatrix44* m, const tsVector3* v);
// Right-handed rotation by angle degrees about a unit axis; zero position.
void tsMatrix_BuildRotateAxis34(tsMatrix34* m, const tsVector3* axis, float angle);
// Axes from an unnormalised forward vector with z up; the position row is left as it was.
void tsMatrix_BuildFromLook34(tsMatrix34* m, const tsVector3* forward);
// Looking from eye at target, rolled by roll degrees; position = eye.
void tsMatrix_BuildLookAt34(tsMatrix34* m, const tsVector3* eye, const tsVector3* target, float roll);

// The angle triple of an orthonormal matrix; yaw and roll in (-180, 180].
void tsMatrix_ExtractAngles34(const tsMatrix34* m, tsVector3* angles);
// Keeps the forward direction exactly and rebuilds the other two axes square to it.
void tsMatrix_Orthonormalize34(tsMatrix34* m);
void tsMatrix_InvertOrtho34(tsMatrix34* dst, const tsMatrix34* src);

void tsMatrix_Multiply34(tsMatrix34* dst, const tsMatrix34* a, const tsMatrix34* b);
void tsMatrix_Multiply44(tsMatrix44* dst, const tsMatrix44* a, const tsMatrix44* b);
void tsMatrix_MultiplyRight34(tsMatrix34* m, const tsMatrix34* b); // m = m.b
void tsMatrix_MultiplyRight44(tsMatrix44* m, const tsMatrix44* b);
void tsMatrix_MultiplyLeft34(tsMatrix34* m, const tsMatrix34* a); // m = a.m
void tsMatrix_MultiplyLeft44(tsMatrix44* m, const tsMatrix44* a);

// Pre: in the matrix's own frame (m = m.X). Post: about the parent origin (m = X.m).
void tsMatrix_PreRotate34(tsMatrix34* m, const tsVector3* angles);
void tsMatrix_PreRotate44(tsMatrix44* m, const tsVector3* angles);
void tsMatrix_PostRotate34(tsMatrix34* m, const tsVector3* angles);
void tsMatrix_PostRotate44(tsMatrix44* m, const tsVector3* angles);
void tsMatrix_PreTranslate34(tsMatrix34* m, const tsVector3* v);
void tsMatrix_PreTranslate44(tsMatrix44* m, const tsVector3* v);
void tsMatrix_PostTranslate34(tsMatrix34* m, const tsVector3* v);
void tsMatrix_PostTranslate44(tsMatrix44* m, const tsVector3* v);
void tsMatrix_PreScale34(tsMatrix34* m, const tsVector3* v);
void tsMatrix_PreScale44(tsMatrix44* m, const tsVector3* v);
void tsMatrix_PostScale34(tsMatrix34* m, const tsVector3* v);
void tsMatrix_PostScale44(tsMatrix44* m, const tsVector3* v);

// Directions: rotation only. The inverse form assumes orthonormal axes.
void tsMatrix_TransformVector34(tsVector3* dst, const tsVector3* v, const tsMatrix34* m);
void tsMatrix_TransformVector34InPlace(tsVector3* v, const tsMatrix34* m);
void tsMatrix_TransformVectorInverse34(tsVector3* dst, const tsVector3* v, const tsMatrix34* m);
void tsMatrix_TransformPoint34(tsVector3* dst, const tsVector3* p, const tsMatrix34* m);
void tsMatrix_TransformPoint34InPlace(tsVector3* p, const tsMatrix34* m);
void tsMatrix_TransformPoints34(const tsMatrix34* m, const tsVector3* src, tsVector3* dst, int count);

void tsMatrix_TransformVector44(tsVector4* dst, const tsVector4* q, const tsMatrix44* m);
void tsMatrix_TransformVector44InPlace(tsVector4* q, const tsMatrix44* m);
// The point (p, 1) through the matrix, all four result components.
void tsMatrix_TransformPoint44(tsVector4* dst, const tsVector3* p, const tsMatrix44* m);
// q's first three components taken as a point with w = 1.
void tsMatrix_TransformPoint44InPlace(tsVector4* q, const tsMatrix44* m);
// Three result components per point.
void tsMatrix_TransformPoints44(const tsMatrix44* m, const tsVector3* src, tsVector3* dst, int count);
