#include "vornIntersect.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsFace.h"
#include "tsMatrix.h"
#include "tsModel3.h"

#include <cmath>

namespace
{
// The two axes a face is projected to, chosen so that every face runs the same way round in its
// projection whatever side of the dominant axis its normal points to.
struct tProjection
{
    int u, v;
};

float Axis(tsVector3 p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

tProjection Project(tsVector3 n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az) return n.x > 0.0f ? tProjection{2, 1} : tProjection{1, 2};
    if (ay > az) return n.y > 0.0f ? tProjection{0, 2} : tProjection{2, 0};
    return n.z > 0.0f ? tProjection{1, 0} : tProjection{0, 1};
}

// How far the projected point lies on the inner side of the projected edge (negative: outside); with
// unit set, the edge is normalised first so that the value is a distance in the projection.
float EdgeSide(const tProjection& axes, tsVector3 p, tsVector3 a, tsVector3 b, bool unit)
{
    float eu = Axis(b, axes.u) - Axis(a, axes.u), ev = Axis(b, axes.v) - Axis(a, axes.v);
    if (unit)
    {
        const float length = std::sqrt(eu * eu + ev * ev);
        if (length > 0.0f)
        {
            eu /= length;
            ev /= length;
        }
    }
    const float qu = Axis(p, axes.u) - Axis(a, axes.u), qv = Axis(p, axes.v) - Axis(a, axes.v);
    return qu * ev - qv * eu;
}

bool FaceUsable(const tsFace* face, const tsVector3* vertices)
{
    return face && vertices && face->vertexIndices && face->vertexCount > 0;
}

tsVector3 Vertex(const tsFace* face, const tsVector3* vertices, int i)
{
    return vertices[face->vertexIndices[i]];
}

const tsGeoset* Geoset(const tsModel3* model)
{
    if (!model || model->geosetCount <= 0) return nullptr;
    const int32_t g = model->defaultGeoset >= 0 && model->defaultGeoset < model->geosetCount ? model->defaultGeoset : 0;
    return &model->geosets[g];
}

bool IsZero(tsVector3 v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Where a node stands in its model at rest, built as the drawn joints are (its angles and position,
// its pivot applied before its rotation, measured from its parent's pivot). False when the node and its
// ancestors are all unmoved: the mesh is then met in the model's own frame, exactly as it is stored.
bool NodePlacement(const tsModel3* model, const tsHierarchyNode* node, tsMatrix34* out)
{
    bool moved = false;
    tsMatrix_Identity34(out);
    // The chain is walked from the node up, so each step's frame goes in front of what was built; the
    // node count bounds the walk for a hierarchy that is not a tree.
    for (int32_t steps = 0; node && steps < model->nodeCount; ++steps, node = node->parent)
    {
        const bool parentPivot = node->parent && !IsZero(node->parent->pivot);
        if (IsZero(node->rot) && IsZero(node->pos) && IsZero(node->pivot) && !parentPivot) continue;
        moved = true;
        tsMatrix34 local;
        tsMatrix_BuildFromAnglesAndPos34(&local, &node->rot, &node->pos);
        tsMatrix_PreTranslate34(&local, &node->pivot);
        if (node->parent) local.pos = tsVector_Sub(local.pos, node->parent->pivot);
        tsMatrix34 placed;
        tsMatrix_Multiply34(&placed, &local, out);
        *out = placed;
    }
    return moved;
}

// The node that carries the mesh of the given index, or null.
const tsHierarchyNode* MeshNode(const tsModel3* model, int32_t mesh)
{
    if (!model->nodes) return nullptr;
    for (int32_t n = 0; n < model->nodeCount; ++n)
        if (model->nodes[n].mesh == mesh) return &model->nodes[n];
    return nullptr;
}

bool IsShot(const vornThing* mover)
{
    return mover && mover->type == VORNTHING_WEAPON;
}

const tsModel3* BodyModel(const vornThing* mover, const vornThing* other, int flags)
{
    if (!(IsShot(mover) || (flags & VORNINTERSECT_STRIKE)) || !other || other->collideType != VORNINTERSECT_COLLIDE_BODY) return nullptr;
    if (other->render.kind != TS_THING_MODEL || !other->render.model) return nullptr;
    const tsModel3* model = other->render.model;
    return Geoset(model) ? model : nullptr;
}
} // namespace

int vornIntersect_PointInSector(const tsVector3* point, float radius, const vornSector* sector)
{
    if (!point || !sector) return 0;
    const tsVector3 p = *point;
    if (sector->flags & VORNSECTOR_COLLIDE_BOX)
    {
        const tsVector3 lo = sector->collideBox[0], hi = sector->collideBox[1];
        if (p.x - radius > lo.x && p.x + radius < hi.x && p.y - radius > lo.y && p.y + radius < hi.y &&
            p.z - radius > lo.z && p.z + radius < hi.z)
            return 1;
    }
    const vornWorld* world = vornWorld_current;
    if (!world || !world->vertices || !sector->firstSurface) return 1;
    for (uint32_t i = 0; i < sector->surfaceCount; ++i)
    {
        const vornSurface& surface = sector->firstSurface[i];
        if (!FaceUsable(&surface.face, world->vertices)) continue;
        const float d = vornIntersect_Tiny(tsVector_Dot(tsVector_Sub(p, Vertex(&surface.face, world->vertices, 0)), surface.face.normal));
        if (!(d < radius)) continue;
        // Only walls and openings bound the sector; asked only of the planes the point is behind.
        const bool wall = (surface.flags & VORNSURFACE_SOLID) != 0;
        const bool opening = surface.adjoin && (surface.adjoin->flags & VORNADJOIN_PASSABLE);
        if (wall || opening) return 0;
    }
    return 1;
}

int vornIntersect_SweepFacePlane(const tsVector3* from, const tsVector3* dir, float length, float radius,
                                 const tsVector3* normal, const tsVector3* planePoint, float* distOut, int flags)
{
    float h = vornIntersect_Tiny(tsVector_Dot(tsVector_Sub(*from, *planePoint), *normal));
    if (h < 0.0f) return 0;
    h -= radius;
    if (h > length) return 0;
    const float approach = -tsVector_Dot(*dir, *normal);
    if (h < 0.0f)
    {
        *distOut = (flags & VORNINTERSECT_ANY_SIDE) ? h + radius : 0.0f;
        return 1;
    }
    if (approach <= 0.0f || approach * length < h) return 0;
    const float d = h / approach;
    *distOut = d < 0.0f ? 0.0f : d;
    return 1;
}

namespace
{
template <int A>
float Coordinate(const tsVector3& p)
{
    if constexpr (A == 0)
        return p.x;
    else if constexpr (A == 1)
        return p.y;
    else
        return p.z;
}

// The inside test for one projection, its axes known when compiled so that each coordinate is one load:
// EdgeSide's arithmetic with each vertex projected once, an edge starting where the last one ended.
template <int U, int V>
int ContainsProjected(const tsVector3& point, float radius, const tsFace* face, const tsVector3* vertices,
                      vornEdgeMask* edgeMaskOut)
{
    const int n = face->vertexCount;
    const int32_t* index = face->vertexIndices;
    const float pu = Coordinate<U>(point), pv = Coordinate<V>(point);
    float au = Coordinate<U>(vertices[index[0]]), av = Coordinate<V>(vertices[index[0]]);
    // The edge from vertex i to b: 1 when the point lies inside it or within the radius outside (its bit
    // set), 0 when it lies farther out.
    auto edge = [&](int i, const tsVector3& b)
    {
        const float bu = Coordinate<U>(b), bv = Coordinate<V>(b);
        const float side = (pu - au) * (bv - av) - (pv - av) * (bu - au);
        au = bu;
        av = bv;
        if (side >= 0.0f) return 1;
        if (radius == 0.0f || !edgeMaskOut) return 0;
        if (EdgeSide(tProjection{U, V}, point, vertices[index[i]], b, true) < -radius) return 0;
        const int bit = i < VORNINTERSECT_MASK_BITS - 1 ? i : VORNINTERSECT_MASK_BITS - 1;
        *edgeMaskOut |= vornEdgeMask{1} << bit;
        return 1;
    };
    if (n == 4)
    {
        // The quadrilaterals most levels are made of, without the loop.
        if (!edge(0, vertices[index[1]]) || !edge(1, vertices[index[2]]) || !edge(2, vertices[index[3]])) return 0;
        return edge(3, vertices[index[0]]);
    }
    for (int i = 0; i + 1 < n; ++i)
        if (!edge(i, vertices[index[i + 1]])) return 0;
    return edge(n - 1, vertices[index[0]]);
}

// The inside test of a face whose vertices the caller checked.
int Contains(const tsVector3& point, float radius, const tsFace* face, const tsVector3* vertices,
             vornEdgeMask* edgeMaskOut)
{
    const tProjection axes = Project(face->normal);
    switch (axes.u * 3 + axes.v)
    {
    case 2 * 3 + 1: return ContainsProjected<2, 1>(point, radius, face, vertices, edgeMaskOut);
    case 1 * 3 + 2: return ContainsProjected<1, 2>(point, radius, face, vertices, edgeMaskOut);
    case 0 * 3 + 2: return ContainsProjected<0, 2>(point, radius, face, vertices, edgeMaskOut);
    case 2 * 3 + 0: return ContainsProjected<2, 0>(point, radius, face, vertices, edgeMaskOut);
    case 1 * 3 + 0: return ContainsProjected<1, 0>(point, radius, face, vertices, edgeMaskOut);
    default: return ContainsProjected<0, 1>(point, radius, face, vertices, edgeMaskOut);
    }
}
} // namespace

int vornIntersect_FaceContainsPoint(const tsVector3* point, float radius, const tsFace* face,
                                    const tsVector3* vertices, vornEdgeMask* edgeMaskOut)
{
    if (edgeMaskOut) *edgeMaskOut = 0;
    if (!point || !FaceUsable(face, vertices)) return 0;
    return Contains(*point, radius, face, vertices, edgeMaskOut);
}

int vornIntersect_NearestEdgePoint(const tsVector3* point, float radius, const tsFace* face,
                                   const tsVector3* vertices, vornEdgeMask edgeMask, tsVector3* closestOut)
{
    if (!point || !FaceUsable(face, vertices)) return 0;
    const tsVector3 p = *point;
    const tProjection axes = Project(face->normal);
    const int n = face->vertexCount;
    float best = radius + 1.0f;
    int code = 0;
    for (int i = 0; i < n; ++i)
    {
        const tsVector3 a = Vertex(face, vertices, i), b = Vertex(face, vertices, i + 1 < n ? i + 1 : 0);
        if (i < VORNINTERSECT_MASK_BITS - 1)
        {
            if (!(edgeMask & (vornEdgeMask{1} << i))) continue;
        }
        else
        {
            // The shared top bit: only the edges the point really lies outside of count.
            if (!(edgeMask & (vornEdgeMask{1} << (VORNINTERSECT_MASK_BITS - 1)))) continue;
            if (EdgeSide(axes, p, a, b, false) >= 0.0f) continue;
        }
        tsVector3 e = tsVector_Sub(b, a);
        const float length = tsVector_Length(e);
        if (length > 0.0f) e = tsVector_Scale(e, 1.0f / length);
        const float t = tsVector_Dot(tsVector_Sub(p, a), e);
        if (t < -radius || t - radius > length) continue;
        tsVector3 closest;
        int kind = VORNINTERSECT_EDGE;
        if (t < 0.0f)
        {
            closest = a;
            kind = VORNINTERSECT_VERTEX;
        }
        else if (t > length)
        {
            closest = b;
            kind = VORNINTERSECT_VERTEX;
        }
        else
            closest = tsVector_Add(a, tsVector_Scale(e, t));
        const float d = tsVector_Length(tsVector_Sub(p, closest));
        if (d <= radius && d < best)
        {
            best = d;
            code = kind;
            if (closestOut) *closestOut = closest;
        }
    }
    return code;
}

int vornIntersect_SweepFace(const tsVector3* from, const tsVector3* dir, float length, float radius,
                            const tsFace* face, const tsVector3* vertices, float* distOut, tsVector3* normalOut,
                            int flags)
{
    if (!FaceUsable(face, vertices)) return 0;
    const tsVector3 planePoint = Vertex(face, vertices, 0);
    float dist = 0.0f;
    if (!vornIntersect_SweepFacePlane(from, dir, length, radius, &face->normal, &planePoint, &dist, flags)) return 0;
    if (!(flags & VORNINTERSECT_ANY_SIDE) && tsVector_Dot(face->normal, *dir) >= 0.0f) return 0;
    tsVector3 p = dist != 0.0f ? tsVector_Add(*from, tsVector_Scale(*dir, dist)) : *from;
    const float off = vornIntersect_Tiny(tsVector_Dot(tsVector_Sub(p, planePoint), face->normal));
    if (off != 0.0f) p = tsVector_Sub(p, tsVector_Scale(face->normal, off));
    vornEdgeMask mask = 0;
    if (!Contains(p, radius, face, vertices, &mask)) return 0;
    int code = VORNINTERSECT_FACE;
    tsVector3 closest{};
    if (mask) code = vornIntersect_NearestEdgePoint(&p, radius, face, vertices, mask, &closest);
    if (code == 0) return 0;
    *distOut = dist;
    if (normalOut)
    {
        if (code == VORNINTERSECT_FACE)
            *normalOut = face->normal;
        else
        {
            tsVector3 n = tsVector_Sub(*from, closest);
            const float l = tsVector_Length(n);
            *normalOut = l > 0.0f ? tsVector_Scale(n, 1.0f / l) : face->normal;
        }
    }
    return code;
}

int vornIntersect_SweepFaceEdges(const tsVector3* from, const tsVector3* dir, float length, float radius,
                                 const tsFace* face, const tsVector3* vertices, float* distOut, int flags)
{
    if (!FaceUsable(face, vertices)) return 0;
    const tsVector3 planePoint = Vertex(face, vertices, 0);
    float dist = 0.0f;
    if (!vornIntersect_SweepFacePlane(from, dir, length, radius, &face->normal, &planePoint, &dist, flags)) return 0;
    *distOut = dist;
    if (radius != 0.0f) return VORNINTERSECT_FACE;
    const tsVector3 p = tsVector_Add(*from, tsVector_Scale(*dir, dist));
    vornEdgeMask mask = 0;
    if (!vornIntersect_FaceContainsPoint(&p, 0.0f, face, vertices, &mask)) return 0;
    if (!mask) return VORNINTERSECT_FACE;
    tsVector3 closest;
    return vornIntersect_NearestEdgePoint(&p, 0.0f, face, vertices, mask, &closest);
}

int vornIntersect_SweepSphere(const tsVector3* from, const tsVector3* dir, float length, float radius,
                              const tsVector3* centre, float otherRadius, float* distOut, int allowInside,
                              int flags)
{
    const float r = radius + otherRadius;
    const tsVector3 w = tsVector_Sub(*centre, *from);
    if (length != 0.0f)
    {
        const float t = tsVector_Dot(*dir, w);
        if (t >= 0.0f && t <= r + length)
        {
            const float c = tsVector_Length(tsVector_Sub(*centre, tsVector_Add(*from, tsVector_Scale(*dir, t))));
            if (c >= r) return 0;
            const float entry = t - std::sqrt(r * r - c * c);
            // A start inside the sphere, and an entry beyond the travel, count as a touch at 0.
            *distOut = entry >= 0.0f && entry <= length ? entry : 0.0f;
            return 1;
        }
        if (!allowInside) return 0;
    }
    const float d = tsVector_Length(w);
    if (d >= r) return 0;
    *distOut = (flags & VORNINTERSECT_ANY_SIDE) ? d : 0.0f;
    return 1;
}

int vornIntersect_SweepMesh(const tsVector3* from, const tsVector3* dir, float length, float radius,
                            const tsMesh* mesh, float* distOut, const tsFace** faceOut, tsVector3* normalOut)
{
    if (!mesh || !mesh->faces || !mesh->vertices) return 0;
    float best = length, bestDot = 1.0f;
    int bestCode = 0;
    for (int32_t i = 0; i < mesh->faceCount; ++i)
    {
        const tsFace* face = &mesh->faces[i];
        // A damaged index would read outside the mesh's vertices.
        bool inRange = face->vertexIndices != nullptr;
        for (int32_t k = 0; inRange && k < face->vertexCount; ++k)
            inRange = face->vertexIndices[k] >= 0 && face->vertexIndices[k] < mesh->vertexCount;
        if (!inRange) continue;
        float d = 0.0f;
        tsVector3 n{};
        const int r = vornIntersect_SweepFace(from, dir, best, radius, face, mesh->vertices, &d, &n, 0);
        if (!r) continue;
        const float facing = tsVector_Dot(face->normal, *dir);
        if (d < best || (bestCode != VORNINTERSECT_FACE && r == VORNINTERSECT_FACE) || facing < bestDot)
        {
            best = d;
            bestDot = facing;
            bestCode = r;
            if (faceOut) *faceOut = face;
            if (normalOut) *normalOut = n;
        }
    }
    if (bestCode && distOut) *distOut = best;
    return bestCode;
}

const tsModel3* vornIntersect_FaceModel(const vornThing* thing)
{
    if (!thing || thing->collideType != VORNINTERSECT_COLLIDE_FACES) return nullptr;
    if (thing->render.kind != TS_THING_MODEL || !thing->render.model) return nullptr;
    const tsModel3* model = thing->render.model;
    return Geoset(model) ? model : nullptr;
}

const tsModel3* vornIntersect_OtherModel(const vornThing* mover, const vornThing* other, int flags)
{
    const tsModel3* model = vornIntersect_FaceModel(other);
    return model ? model : BodyModel(mover, other, flags);
}

float vornIntersect_ReachSize(const vornThing* mover, const vornThing* other, int flags)
{
    if (!other) return 0.0f;
    const tsModel3* body = BodyModel(mover, other, flags);
    return body && body->radius > other->collideSize ? body->radius : other->collideSize;
}

int vornIntersect_SweepModel(const vornThing* mover, const tsVector3* from, const tsVector3* dir, float length,
                             float radius, const vornThing* other, int flags, float* distOut,
                             const tsMesh** meshOut, const tsFace** faceOut, tsVector3* normalOut)
{
    if (!other) return 0;
    // A thing of the face collide type that has no model to collide with keeps its bounding sphere.
    const tsModel3* otherModel = vornIntersect_OtherModel(mover, other, flags);
    const tsModel3* moverModel = vornIntersect_FaceModel(mover);
    const bool faces = !(flags & VORNINTERSECT_SPHERES_ONLY) && (otherModel || moverModel);
    // A body's sphere is smaller than its model: a shot looks for its faces within the model's radius.
    const float otherSize = faces ? vornIntersect_ReachSize(mover, other, flags) : other->collideSize;
    float dist = 0.0f;
    if (!vornIntersect_SweepSphere(from, dir, length, radius, &other->position, otherSize, &dist,
                                   faces ? 1 : 0, flags))
        return 0;
    if (!faces)
    {
        tsVector3 n = tsVector_Sub(tsVector_Add(*from, tsVector_Scale(*dir, dist)), other->position);
        tsVector_Normalize3(&n);
        *distOut = dist;
        if (normalOut) *normalOut = n;
        return 1;
    }

    // Into the frame of the thing whose model is used: its own model, or the mover's with the roles of the
    // two spheres exchanged.
    const vornThing* owner = otherModel ? other : mover;
    const tsModel3* model = otherModel ? otherModel : moverModel;
    tsMatrix34 frame = owner->orientation;
    frame.pos = otherModel ? other->position : *from;
    tsMatrix34 inverse;
    tsMatrix_InvertOrtho34(&inverse, &frame);
    tsVector3 localFrom, localDir;
    float localRadius = radius;
    if (otherModel)
    {
        tsMatrix_TransformPoint34(&localFrom, from, &inverse);
        tsMatrix_TransformVector34(&localDir, dir, &inverse);
    }
    else
    {
        const tsVector3 back = tsVector_Scale(*dir, -1.0f);
        tsMatrix_TransformPoint34(&localFrom, &other->position, &inverse);
        tsMatrix_TransformVector34(&localDir, &back, &inverse);
        localRadius = other->collideSize;
    }
    const tsGeoset* geoset = Geoset(model);
    float best = length;
    int code = 0;
    tsVector3 normal{};
    for (int32_t m = 0; m < geoset->meshCount; ++m)
    {
        const tsMesh* mesh = &geoset->meshes[m];
        // A mesh is stored in its node's frame: the sweep is brought there, and its normal back.
        tsMatrix34 placement;
        const bool placed = NodePlacement(model, MeshNode(model, m), &placement);
        tsVector3 meshFrom = localFrom, meshDir = localDir;
        if (placed)
        {
            tsMatrix34 toMesh;
            tsMatrix_InvertOrtho34(&toMesh, &placement);
            tsMatrix_TransformPoint34(&meshFrom, &localFrom, &toMesh);
            tsMatrix_TransformVector34(&meshDir, &localDir, &toMesh);
        }
        float d = 0.0f;
        const tsFace* face = nullptr;
        tsVector3 n{};
        const int r = vornIntersect_SweepMesh(&meshFrom, &meshDir, best, localRadius, mesh, &d, &face, &n);
        if (!r) continue;
        if (placed)
        {
            const tsVector3 meshNormal = n;
            tsMatrix_TransformVector34(&n, &meshNormal, &placement);
        }
        best = d;
        code = r;
        normal = n;
        if (meshOut) *meshOut = mesh;
        if (faceOut) *faceOut = face;
    }
    if (!code) return 0;
    tsVector3 world;
    tsMatrix_TransformVector34(&world, &normal, &frame);
    if (!otherModel) world = tsVector_Scale(world, -1.0f);
    *distOut = best;
    if (normalOut) *normalOut = world;
    return code | 1;
}
