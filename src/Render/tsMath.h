#pragma once
// Small geometric helpers of the render library: surface normals, plane distances, angles between
// directions and colinearity.

#include "tsVector.h"

// Unit normal of the triangle a, b, c, on the side from which they run counter-clockwise; each
// component below 1e-6 in magnitude is returned as exactly 0.
void tsMath_CalcSurfaceNormal(tsVector3* out, const tsVector3* a, const tsVector3* b, const tsVector3* c);

// (p - q) . normal: the signed distance of p from the plane through q.
float tsMath_DistancePointPlane(const tsVector3* p, const tsVector3* normal, const tsVector3* q);

// Degrees between two unit vectors, 0 when their dot product is exactly 1.
float tsMath_AngleBetween(const tsVector3* a, const tsVector3* b);

// Degrees between two unit vectors, positive when (a x b) . axis > 0 and negative otherwise.
float tsMath_SignedAngle(const tsVector3* a, const tsVector3* b, const tsVector3* axis);

// Sets each component whose magnitude is below threshold to 0.
void tsMath_ClipSmall(tsVector3* v, float threshold);

// 1 when the three points lie on one line, else 0.
int tsMath_Colinear(const tsVector3* a, const tsVector3* b, const tsVector3* c);
