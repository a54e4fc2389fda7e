#pragma once
// Scalar math of the engine and the render library. Angles are in degrees. Sine, cosine and tangent
// come from quarter-wave tables with linear interpolation, inverse functions are short series, and
// vector lengths have cheap estimates for places where one is enough. Everything is single precision
// and every intermediate result is a float.

#include <array>
#include <cstdint>

constexpr int STDMATH_TABLE_SIZE = 4096;                     // entries per quarter wave
constexpr int STDMATH_CIRCLE_STEPS = 4 * STDMATH_TABLE_SIZE; // table steps per full turn
constexpr float STDMATH_SIN_STEPS_PER_DEGREE = 45.511112f;   // 4096 / 90
constexpr float STDMATH_TAN_CIRCLE_STEPS = 16384.0f;
constexpr float STDMATH_ARCSIN_SPLIT = 0.70710677f; // sin 45: beyond it the series runs on the cosine
constexpr float STDMATH_DEGREES_PER_RADIAN = 57.29578f;

// Quarter-wave tables, read-only data: entry k is the sine (rounded to six decimals) and the tangent
// of k * 90/4096 degrees.
extern const std::array<float, STDMATH_TABLE_SIZE> stdMath_sinTable;
extern const std::array<float, STDMATH_TABLE_SIZE> stdMath_tanTable;

float stdMath_WrapAngle360(float angle);             // into [0, 360)
float stdMath_NormalizeAngle(float angle);           // into (-180, 180]
float stdMath_AngleDifference(float from, float to); // to - from, into [-180, 180]

void stdMath_SinCos(float angle, float* sine, float* cosine);
float stdMath_Tan(float angle);

// Arcsine in degrees; arguments beyond [-1, 1] count as +-1.
float stdMath_ArcSinFast(float x);
float stdMath_ArcSinMedium(float x);
float stdMath_ArcSin(float x);

// The negated angle of the point (x, y) in degrees: 0 on the positive x axis, -90 on the positive
// y axis, -180 on the negative x axis, 90 on the negative y axis. (0, 0) gives 0.
float stdMath_ArcTan2Fast(float x, float y);
float stdMath_ArcTan2Medium(float x, float y);
float stdMath_ArcTan2Fine(float x, float y);
float stdMath_ArcTan2(float x, float y);

float stdMath_Pow(float x, int n); // x for n <= 1, x multiplied by itself n times otherwise

// Quotient rounded toward minus infinity and the remainder that goes with it (in [0, b) for b > 0,
// in (b, 0] for b < 0), so a == quotient * b + remainder. b == 0 gives quotient 0 and remainder a.
// Either output may be null. Returns the quotient.
int stdMath_FloorDivMod(int a, int b, int* quotient, int* remainder);

float stdMath_Floor(float x);
float stdMath_Sqrt(float x);

// Length estimates of (x, y): with M and m the larger and smaller absolute value,
// 1: M + m/2, 2: M + m/4, 3: M + 0.375 m, 4: the larger of M and 0.875 M + m/2.
float stdMath_Dist2DApprox1(float x, float y);
float stdMath_Dist2DApprox2(float x, float y);
float stdMath_Dist2DApprox3(float x, float y);
float stdMath_Dist2DApprox4(float x, float y);

// Length estimates of (x, y, z) from the sorted absolute values L >= M >= S:
// Dist3D: L + M/2 + S/2, Approx2: L + 0.3125 M + S/2, Approx3: L + 0.34375 M + S/2.
float stdMath_Dist3D(float x, float y, float z);
float stdMath_Dist3DApprox2(float x, float y, float z);
float stdMath_Dist3DApprox3(float x, float y, float z);
