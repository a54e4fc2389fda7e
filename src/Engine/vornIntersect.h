#pragma once
// The geometric tests under the collision search: a sphere (a ray when its radius is 0) swept along a
// unit direction for a length against a plane, a face, an adjoin face, another sphere and a model's
// meshes, and whether a point lies in a sector. Every test is a pure function of its arguments.
//
// A sweep answers whether the moving sphere touches the obstacle within its travel and at which
// distance along the direction the first contact happens (0: touching already at the start).

#include "tsVector.h"

#include <bit>
#include <cmath>
#include <cstdint>

struct tsFace;
struct tsMesh;
struct tsModel3;
struct vornSector;
struct vornThing;

// Result codes, also the hit flags of a collision search: where on the face the contact lies.
constexpr int VORNINTERSECT_NONE = 0;
constexpr int VORNINTERSECT_FACE = 0x4;
constexpr int VORNINTERSECT_EDGE = 0x8;
constexpr int VORNINTERSECT_VERTEX = 0x10;

// The search flags these tests read.
constexpr int VORNINTERSECT_SPHERES_ONLY = 0x80; // things by bounding sphere, never by model faces
// A strike that is not a shot (a blade): like a shot, it meets a body at its drawn figure.
constexpr int VORNINTERSECT_STRIKE = 0x4000;
constexpr int VORNINTERSECT_ANY_SIDE = 0x400;    // back faces too, overlap distances instead of 0

// The collide type of a thing that collides by its model's faces.
constexpr int32_t VORNINTERSECT_COLLIDE_FACES = 3;
// The collide type of a body: moving things meet its sphere, while a shot (a moving weapon) meets the
// faces of its model as drawn, within the model's radius. A walker's sphere, small enough for doorways
// and for walking up to things, lies well below its head; a shot must strike what the eye sees.
constexpr int32_t VORNINTERSECT_COLLIDE_BODY = 2;

// A plane distance or vector component at most this far from 0 counts as 0.
constexpr float VORNINTERSECT_EPSILON = 0.00001f;

inline float vornIntersect_Tiny(float value)
{
    return std::fabs(value) <= VORNINTERSECT_EPSILON ? 0.0f : value;
}

// Whether some component of the vector is not 0, as `x != 0.0f || y != 0.0f || z != 0.0f` answers it (a
// NaN counts, -0 does not), read from the bits at once: those comparisons, one branch each, go either
// way as the things move.
inline bool vornIntersect_NonZero(const tsVector3& a)
{
    return ((std::bit_cast<uint32_t>(a.x) | std::bit_cast<uint32_t>(a.y) | std::bit_cast<uint32_t>(a.z)) << 1) != 0;
}

// A test made of several comparisons, kept whole: the compiler may not split it back into a branch for
// each part. For tests whose parts are hard to predict one by one while the whole nearly always goes one
// way; the value is unchanged.
inline bool vornIntersect_Whole(bool value)
{
#if defined(__GNUC__)
    asm("" : "+r"(value));
#endif
    return value;
}

// The edges of a face that a point lies outside of but within the radius. Bit i stands for the edge from
// vertex i to vertex i + 1; the top bit stands for that edge and every later one, which the nearest
// edge search then tests one by one, so a face of any size is handled exactly.
using vornEdgeMask = uint64_t;
constexpr int VORNINTERSECT_MASK_BITS = 64;

int vornIntersect_PointInSector(const tsVector3* point, float radius, const vornSector* sector);

int vornIntersect_SweepFacePlane(const tsVector3* from, const tsVector3* dir, float length, float radius,
                                 const tsVector3* normal, const tsVector3* planePoint, float* distOut, int flags);

// A result code; normalOut may be null.
int vornIntersect_SweepFace(const tsVector3* from, const tsVector3* dir, float length, float radius,
                            const tsFace* face, const tsVector3* vertices, float* distOut, tsVector3* normalOut,
                            int flags);

// The adjoin test: for a sphere the plane alone decides; a ray must pass through the face.
int vornIntersect_SweepFaceEdges(const tsVector3* from, const tsVector3* dir, float length, float radius,
                                 const tsFace* face, const tsVector3* vertices, float* distOut, int flags);

// 1 when the point lies inside the face or within the radius outside some of its edges (those edges'
// bits are set in the mask, which may be null), 0 otherwise. The point is taken on the face's plane.
int vornIntersect_FaceContainsPoint(const tsVector3* point, float radius, const tsFace* face,
                                    const tsVector3* vertices, vornEdgeMask* edgeMaskOut);

// Among the masked edges, the nearest point within the radius: VORNINTERSECT_EDGE, VORNINTERSECT_VERTEX
// (the nearest point is an end of the edge) or 0 when none lies within it.
int vornIntersect_NearestEdgePoint(const tsVector3* point, float radius, const tsFace* face,
                                   const tsVector3* vertices, vornEdgeMask edgeMask, tsVector3* closestOut);

// A sphere of the given radius against one of otherRadius at centre.
int vornIntersect_SweepSphere(const tsVector3* from, const tsVector3* dir, float length, float radius,
                              const tsVector3* centre, float otherRadius, float* distOut, int allowInside,
                              int flags);

// The result code of the face chosen among the mesh's faces; distOut, faceOut and normalOut are
// written only for a contact.
int vornIntersect_SweepMesh(const tsVector3* from, const tsVector3* dir, float length, float radius,
                            const tsMesh* mesh, float* distOut, const tsFace** faceOut, tsVector3* normalOut);

// Against a thing: 0, 1 for a bounding-sphere contact, or a face result code | 1 for a model face. mover
// may be null. The outputs are written only for a contact (mesh and face only for a face contact). Each
// mesh of a model is met where its node places it at rest (the model's joints as built, before any
// keyframe turns them), so that every machine finds the same contacts, drawn or not.
int vornIntersect_SweepModel(const vornThing* mover, const tsVector3* from, const tsVector3* dir, float length,
                             float radius, const vornThing* other, int flags, float* distOut,
                             const tsMesh** meshOut, const tsFace** faceOut, tsVector3* normalOut);

// The model a thing collides with by its faces: its drawn model when its collide type asks for faces,
// else null.
const tsModel3* vornIntersect_FaceModel(const vornThing* thing);

// The model a mover meets a thing's faces of: the thing's face model, or, for a strike meeting a body
// (VORNINTERSECT_COLLIDE_BODY), the body's drawn model; else null. A strike is a shot (a weapon mover)
// or a sweep with VORNINTERSECT_STRIKE in its flags. mover may be null.
const tsModel3* vornIntersect_OtherModel(const vornThing* mover, const vornThing* other, int flags = 0);

// The radius of the sphere around a thing that a mover cannot meet it outside of: its collision size,
// or for a strike meeting a body, the larger of that and its model's radius. mover may be null.
float vornIntersect_ReachSize(const vornThing* mover, const vornThing* other, int flags = 0);
