#pragma once
// Clipping against the view: polygons, points, 3-D segments and bounding spheres against a camera's
// frustum in camera space (x right, y depth, z up), and integer 2-D lines against a canvas's clip
// rectangle.
//
// Polygons are cut plane by plane (Sutherland-Hodgman) in place, carrying their texture coordinates
// and intensities along. Each routine records which planes cut the polygon in tsClip_report, which
// the engine's portal walk reads. A point exactly on a plane is inside everywhere.

#include "tsVector.h"

#include <cstdint>

struct tsCanvas;
struct tsClipFrustum;

// The largest polygon a clip routine takes or makes; callers' arrays hold this many entries. A convex
// polygon gains at most one vertex per plane, so up to 26 input vertices always fit; a clip that would
// need more is refused (result 0).
constexpr int TSCLIP_MAX_VERTICES = 32;

// tsClip_report: the planes that produced a crossing in the last polygon clip.
constexpr uint32_t TSCLIP_NEAR = 0x01;
constexpr uint32_t TSCLIP_FAR = 0x02;
constexpr uint32_t TSCLIP_TOP = 0x04;
constexpr uint32_t TSCLIP_BOTTOM = 0x08;
constexpr uint32_t TSCLIP_LEFT = 0x10;
constexpr uint32_t TSCLIP_RIGHT = 0x20;
constexpr uint32_t TSCLIP_NEAR_REJECT = 0x40; // fewer than 3 vertices were left after the near plane

// 2-D outcodes against a clip rectangle.
constexpr uint32_t TSCLIP_OUT_LEFT = 0x1;
constexpr uint32_t TSCLIP_OUT_RIGHT = 0x10;
constexpr uint32_t TSCLIP_OUT_BELOW = 0x100;
constexpr uint32_t TSCLIP_OUT_ABOVE = 0x1000;

// tsClip_SphereInView
constexpr int TSCLIP_SPHERE_INSIDE = 0;
constexpr int TSCLIP_SPHERE_CROSSING = 1;
constexpr int TSCLIP_SPHERE_OUTSIDE = 2;

// A projected point: pixel coordinates truncated toward zero and the camera depth.
struct tsScreenPoint
{
    int32_t x;
    int32_t y;
    float depth;
};

extern uint32_t tsClip_report;
// After a polygon clip that cut it (tsClip_report not 0): for each vertex left, the input edge (from
// input vertex i to i + 1) that the edge leaving it lies on, or -1 where it runs along a clip plane.
extern int8_t tsClip_edgeSource[TSCLIP_MAX_VERTICES];

// Polygon clips: in place on the caller's arrays (each with room for TSCLIP_MAX_VERTICES), returning
// the vertices left; below 3 the polygon is not drawn and the arrays hold nothing usable. The
// perspective routines use the frustum's slopes: FacePersp the exact ones, the others the top and left
// planes widened by one pixel. The orthographic ones use its bounds.
int tsClip_FacePersp(const tsClipFrustum* frustum, tsVector3* positions, int count);
int tsClip_FacePerspAlt(const tsClipFrustum* frustum, tsVector3* positions, int count);
int tsClip_FaceOrtho(const tsClipFrustum* frustum, tsVector3* positions, int count);
int tsClip_FaceIntensityPersp(const tsClipFrustum* frustum, tsVector3* positions, float* intensities,
                              int count);
int tsClip_FaceIntensityOrtho(const tsClipFrustum* frustum, tsVector3* positions, float* intensities,
                              int count);
int tsClip_FaceTexPersp(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices,
                        int count);
int tsClip_FaceTexOrtho(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices,
                        int count);
int tsClip_FaceTexIntensityPersp(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices,
                                 float* intensities, int count);
int tsClip_FaceTexIntensityOrtho(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices,
                                 float* intensities, int count);

// A camera-space segment cut in place as the filled polygons' perspective clips cut an edge of
// theirs: the same planes in the same order, each crossing at the same point to the last bit. 0 when
// no length of it is left.
int tsClip_EdgePersp(const tsClipFrustum* frustum, tsVector3* p0, tsVector3* p1);

uint32_t tsClip_OutCode(const tsCanvas* canvas, int32_t x, int32_t y);
// Cohen-Sutherland against the canvas's clip rectangle. 1 with the end points replaced by the
// clipped ones, or 0 when no part of the line is inside (end points may have moved).
int tsClip_Line2(const tsCanvas* canvas, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

// 1 when the camera-space point is inside; slopes or bounds by the current camera's projection.
int tsClip_Point3(const tsClipFrustum* frustum, const tsVector3* point);
// Clip a camera-space segment in place: near, far (when enabled), left, right, top, bottom. A moved
// end point sets its flag to 1 (a null flag is skipped; a flag is never cleared). 0 when the segment
// lies outside.
int tsClip_Line3Persp(const tsClipFrustum* frustum, tsVector3* p0, tsVector3* p1, int* moved0, int* moved1);
int tsClip_Line3Ortho(const tsClipFrustum* frustum, tsVector3* p0, tsVector3* p1, int* moved0, int* moved1);
// World points through the current camera: view transform, the clip of its projection, projection.
// A null output is skipped. 0 without a current camera, when the segment lies outside, or when an
// end point does not project to a finite pixel.
int tsClip_Line3Project(const tsClipFrustum* frustum, const tsVector3* p0, const tsVector3* p1,
                        tsScreenPoint* out0, tsScreenPoint* out1, int* moved0, int* moved1);

// TSCLIP_SPHERE_INSIDE, _CROSSING or _OUTSIDE for a camera-space sphere; conservative near the
// frustum's corners (crossing where it may be outside, never outside where it may be seen).
int tsClip_SphereInView(const tsClipFrustum* frustum, const tsVector3* centre, float radius);
