#include "tsClip.h"

#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsMatrix.h"

#include "stdFloat.h"

#include <cmath>
#include <cstring>

uint32_t tsClip_report;
int8_t tsClip_edgeSource[TSCLIP_MAX_VERTICES];

namespace
{
enum class tPlaneKind
{
    Slope, // perspective side plane: coordinate against slope x depth
    Limit, // near, far or an orthographic bound: coordinate against a constant
};

enum : int
{
    TSCLIP_X = 0,
    TSCLIP_Y = 1,
    TSCLIP_Z = 2,
};

struct tPlane
{
    tPlaneKind kind;
    int axis;           // the coordinate tested
    float value;        // slope or limit
    bool insideIsBelow; // inside when the coordinate is at most the limit (right, top, far)
    uint32_t bit;
};

float Get(const tsVector3& v, int axis)
{
    return axis == TSCLIP_X ? v.x : (axis == TSCLIP_Y ? v.y : v.z);
}

void Set(tsVector3& v, int axis, float f)
{
    if (axis == TSCLIP_X)
        v.x = f;
    else if (axis == TSCLIP_Y)
        v.y = f;
    else
        v.z = f;
}

float Limit(const tPlane& p, const tsVector3& v)
{
    return p.kind == tPlaneKind::Slope ? p.value * v.y : p.value;
}

// NaN is neither inside nor on the plane.
bool Inside(const tPlane& p, const tsVector3& v)
{
    const float c = Get(v, p.axis), limit = Limit(p, v);
    return p.insideIsBelow ? c <= limit : c >= limit;
}

// Inside() of every vertex into in[]; true when all of them are inside.
bool InsideFlags(const tPlane& p, const tsVector3* v, int n, bool* in)
{
    float tsVector3::*const coordinate =
        p.axis == TSCLIP_X ? &tsVector3::x : (p.axis == TSCLIP_Y ? &tsVector3::y : &tsVector3::z);
    const bool slope = p.kind == tPlaneKind::Slope;
    bool all = true;
    for (int i = 0; i < n; ++i)
    {
        const float c = v[i].*coordinate, limit = slope ? p.value * v[i].y : p.value;
        in[i] = p.insideIsBelow ? c <= limit : c >= limit;
        all = all && in[i];
    }
    return all;
}

bool OnPlane(const tPlane& p, const tsVector3& v)
{
    return Get(v, p.axis) == Limit(p, v);
}

// The polygons on both sides of an edge walk it in opposite directions. Where the edge meets a plane
// the point is worked out from its ends in one order whichever way it is walked, so both polygons get
// the same point to the last bit and their shared edge stays one line on the screen.
bool WalkedBackward(const tsVector3& a, const tsVector3& b)
{
    if (a.x != b.x) return b.x < a.x;
    if (a.y != b.y) return b.y < a.y;
    return b.z < a.z;
}

// The parameter along the edge a -> b of the point at depth y on a slope plane: taken along whichever
// coordinate changes more, for precision.
float SlopeT(const tPlane& p, const tsVector3& a, const tsVector3& b, float y)
{
    const float c0 = Get(a, p.axis), c1 = Get(b, p.axis);
    const float dy = b.y - a.y, dc = c1 - c0;
    return std::fabs(dy) > std::fabs(dc) ? (y - a.y) / dy : (p.value * y - c0) / dc;
}

// The point where the edge a -> b meets the plane; returns the parameter t along the edge with which
// the carried attributes are interpolated.
float Cross(const tPlane& p, const tsVector3& a, const tsVector3& b, tsVector3* out)
{
    const bool backward = WalkedBackward(a, b);
    const tsVector3& first = backward ? b : a;
    const tsVector3& last = backward ? a : b;
    const float c0 = Get(a, p.axis), c1 = Get(b, p.axis);
    if (p.kind == tPlaneKind::Slope)
    {
        // The depth comes from the edge's own line equation, so the crossing lies exactly on the
        // plane; it is the same for either direction.
        const int other = TSCLIP_Z - p.axis; // x <-> z
        const float k = p.value;
        const float dy = b.y - a.y, dc = c1 - c0;
        float y = c0 * b.y - a.y * c1;
        const float denom = k * dy - dc;
        if (denom != 0.0f) y /= denom;
        const float t = SlopeT(p, a, b, y);
        const float tFirst = backward ? SlopeT(p, first, last, y) : t;
        const float q0 = Get(first, other), q1 = Get(last, other);
        out->y = y;
        Set(*out, p.axis, k * y);
        Set(*out, other, q0 + tFirst * (q1 - q0));
        return t;
    }
    const float t = (p.value - c0) / (c1 - c0);
    const float tFirst = backward ? (p.value - c1) / (c0 - c1) : t;
    *out = {first.x + tFirst * (last.x - first.x), first.y + tFirst * (last.y - first.y),
            first.z + tFirst * (last.z - first.z)};
    Set(*out, p.axis, p.value);
    return t;
}

constexpr int TSCLIP_MAX_PLANES = 6;

struct tPlanes
{
    tPlane plane[TSCLIP_MAX_PLANES];
    int count;
};

enum class tFrustumKind
{
    Exact,
    Wide,
    Ortho,
};

// Left, right, top, bottom, near, far: the order of the polygon clips.
tPlanes PolygonPlanes(const tsClipFrustum* f, tFrustumKind kind)
{
    tPlanes p{};
    if (kind == tFrustumKind::Ortho)
    {
        p.plane[0] = {tPlaneKind::Limit, TSCLIP_X, f->orthoLeft, false, TSCLIP_LEFT};
        p.plane[1] = {tPlaneKind::Limit, TSCLIP_X, f->orthoRight, true, TSCLIP_RIGHT};
        p.plane[2] = {tPlaneKind::Limit, TSCLIP_Z, f->orthoTop, true, TSCLIP_TOP};
        p.plane[3] = {tPlaneKind::Limit, TSCLIP_Z, f->orthoBottom, false, TSCLIP_BOTTOM};
    }
    else
    {
        const bool wide = kind == tFrustumKind::Wide;
        p.plane[0] = {tPlaneKind::Slope, TSCLIP_X, wide ? f->leftWide : f->left, false, TSCLIP_LEFT};
        p.plane[1] = {tPlaneKind::Slope, TSCLIP_X, f->right, true, TSCLIP_RIGHT};
        p.plane[2] = {tPlaneKind::Slope, TSCLIP_Z, wide ? f->topWide : f->top, true, TSCLIP_TOP};
        p.plane[3] = {tPlaneKind::Slope, TSCLIP_Z, f->bottom, false, TSCLIP_BOTTOM};
    }
    p.plane[4] = {tPlaneKind::Limit, TSCLIP_Y, f->nearDist, false, TSCLIP_NEAR};
    p.plane[5] = {tPlaneKind::Limit, TSCLIP_Y, f->farDist, true, TSCLIP_FAR};
    p.count = f->farPlane ? 6 : 5;
    return p;
}

// The other half of every pass's double buffer.
tsVector3 scratchPositions[TSCLIP_MAX_VERTICES];
tsVector2 scratchTex[TSCLIP_MAX_VERTICES];
float scratchIntensities[TSCLIP_MAX_VERTICES];
int8_t scratchSources[TSCLIP_MAX_VERTICES];

struct tBuffers
{
    tsVector3* positions;
    tsVector2* tex;     // null when not carried
    float* intensities; // null when not carried
    int8_t* sources;
};

int ClipPolygon(const tsClipFrustum* frustum, tFrustumKind kind, tsVector3* positions, tsVector2* tex,
                float* intensities, int count)
{
    tsClip_report = 0;
    if (!frustum || !positions || count <= 0 || count > TSCLIP_MAX_VERTICES) return 0;
    const tPlanes planes = PolygonPlanes(frustum, kind);
    const tBuffers caller{positions, tex, intensities, tsClip_edgeSource};
    const tBuffers scratch{scratchPositions, tex ? scratchTex : nullptr,
                           intensities ? scratchIntensities : nullptr, scratchSources};
    tBuffers src = caller, dst = scratch;
    int n = count;
    bool sourcesSet = false;

    bool in[TSCLIP_MAX_VERTICES];
    for (int pi = 0; pi < planes.count; ++pi)
    {
        const tPlane& plane = planes.plane[pi];
        // Most polygons lie wholly inside most planes; such a pass would copy every vertex unchanged, so
        // it is skipped, and each vertex is tested once rather than as both ends of two edges.
        if (InsideFlags(plane, src.positions, n, in) && n >= 3) continue;
        if (!sourcesSet)
        {
            // Named only once a plane may cut: a polygon wholly inside keeps its edges.
            for (int i = 0; i < n; ++i)
                src.sources[i] = static_cast<int8_t>(i);
            sourcesSet = true;
        }
        int m = 0;
        int prev = n - 1;
        // Set when the edge leaving the last vertex leaves the plane at that vertex: from there the
        // polygon runs along the plane.
        bool lastLeavesOnPlane = false;
        for (int cur = 0; cur < n; ++cur)
        {
            const tsVector3& a = src.positions[prev];
            const tsVector3& b = src.positions[cur];
            const bool prevIn = in[prev], curIn = in[cur];
            if (prevIn && !curIn && OnPlane(plane, a))
            {
                if (cur == 0)
                    lastLeavesOnPlane = true;
                else if (m > 0)
                    dst.sources[m - 1] = -1;
            }
            if (prevIn || curIn)
            {
                if ((!prevIn || !curIn) && !OnPlane(plane, a) && !OnPlane(plane, b))
                {
                    // Only a polygon that was not convex, or larger than any face, gets here.
                    if (m == TSCLIP_MAX_VERTICES) return 0;
                    // Coming in, the new vertex starts what is left of the edge; going out, it starts
                    // the run along the plane.
                    dst.sources[m] = curIn ? src.sources[prev] : -1;
                    const float t = Cross(plane, a, b, &dst.positions[m]);
                    if (dst.tex)
                    {
                        const tsVector2& ta = src.tex[prev];
                        const tsVector2& tb = src.tex[cur];
                        dst.tex[m] = {ta.x + t * (tb.x - ta.x), ta.y + t * (tb.y - ta.y)};
                    }
                    if (dst.intensities)
                    {
                        const float ia = src.intensities[prev], ib = src.intensities[cur];
                        dst.intensities[m] = ia + t * (ib - ia);
                    }
                    ++m;
                    tsClip_report |= plane.bit;
                }
                if (curIn)
                {
                    if (m == TSCLIP_MAX_VERTICES) return 0;
                    dst.positions[m] = b;
                    if (dst.tex) dst.tex[m] = src.tex[cur];
                    if (dst.intensities) dst.intensities[m] = src.intensities[cur];
                    dst.sources[m] = src.sources[cur];
                    ++m;
                }
            }
            prev = cur;
        }
        if (lastLeavesOnPlane && m > 0) dst.sources[m - 1] = -1;
        n = m;
        const tBuffers swap = src;
        src = dst;
        dst = swap;
        if (n < 3)
        {
            if (plane.bit == TSCLIP_NEAR) tsClip_report |= TSCLIP_NEAR_REJECT;
            return n;
        }
    }

    if (src.positions != positions)
    {
        std::memcpy(positions, src.positions, sizeof(tsVector3) * static_cast<size_t>(n));
        if (tex) std::memcpy(tex, src.tex, sizeof(tsVector2) * static_cast<size_t>(n));
        if (intensities) std::memcpy(intensities, src.intensities, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(tsClip_edgeSource, src.sources, static_cast<size_t>(n));
    }
    return n;
}

bool CurrentIsOrtho()
{
    return tsCamera_current && tsCamera_current->projectionType == TSCAMERA_ORTHOGRAPHIC;
}

// Near, far (when enabled), left, right, top, bottom: the order of the segment clips.
int ClipSegment(const tsClipFrustum* f, bool ortho, tsVector3* p0, tsVector3* p1, int* moved0, int* moved1)
{
    if (!f || !p0 || !p1) return 0;
    const tPlanes polygonPlanes = PolygonPlanes(f, ortho ? tFrustumKind::Ortho : tFrustumKind::Exact);
    const tPlane order[TSCLIP_MAX_PLANES] = {polygonPlanes.plane[4], polygonPlanes.plane[5],
                                             polygonPlanes.plane[0], polygonPlanes.plane[1],
                                             polygonPlanes.plane[2], polygonPlanes.plane[3]};
    for (const tPlane& plane : order)
    {
        if (plane.bit == TSCLIP_FAR && !f->farPlane) continue;
        const bool in0 = Inside(plane, *p0), in1 = Inside(plane, *p1);
        if (!in0 && !in1) return 0;
        if (!in0)
        {
            tsVector3 c;
            Cross(plane, *p0, *p1, &c);
            *p0 = c;
            if (moved0) *moved0 = 1;
        }
        else if (!in1)
        {
            tsVector3 c;
            Cross(plane, *p0, *p1, &c);
            *p1 = c;
            if (moved1) *moved1 = 1;
        }
    }
    return 1;
}

// Pixel coordinates truncated toward zero, refused when they are not finite numbers within the
// integer range.
bool ToScreen(const tsVector3& projected, tsScreenPoint* out)
{
    const int32_t x = truncToInt(projected.x), y = truncToInt(projected.y);
    if (x == STDFLOAT_INDEFINITE || y == STDFLOAT_INDEFINITE) return false;
    out->x = x;
    out->y = y;
    out->depth = projected.z;
    return true;
}
} // namespace

int tsClip_EdgePersp(const tsClipFrustum* frustum, tsVector3* p0, tsVector3* p1)
{
    if (!frustum || !p0 || !p1) return 0;
    // Most edges lie wholly inside: the tests of Inside() on the widened planes, written out.
    const auto inside = [frustum](const tsVector3& v)
    {
        return v.x >= frustum->leftWide * v.y && v.x <= frustum->right * v.y && v.z <= frustum->topWide * v.y &&
               v.z >= frustum->bottom * v.y && v.y >= frustum->nearDist &&
               (!frustum->farPlane || v.y <= frustum->farDist);
    };
    if (inside(*p0) && inside(*p1)) return 1;
    const tPlanes planes = PolygonPlanes(frustum, tFrustumKind::Wide);
    for (int pi = 0; pi < planes.count; ++pi)
    {
        const tPlane& plane = planes.plane[pi];
        const bool in0 = Inside(plane, *p0), in1 = Inside(plane, *p1);
        if (!in0 && !in1) return 0;
        if (in0 && in1) continue;
        // An end on the plane with the other beyond it leaves a point, which the polygon clip keeps
        // without a crossing.
        if (OnPlane(plane, in0 ? *p0 : *p1)) return 0;
        tsVector3 c;
        Cross(plane, *p0, *p1, &c);
        (in0 ? *p1 : *p0) = c;
    }
    return 1;
}

int tsClip_FacePersp(const tsClipFrustum* frustum, tsVector3* positions, int count)
{
    return ClipPolygon(frustum, tFrustumKind::Exact, positions, nullptr, nullptr, count);
}

int tsClip_FacePerspAlt(const tsClipFrustum* frustum, tsVector3* positions, int count)
{
    return ClipPolygon(frustum, tFrustumKind::Wide, positions, nullptr, nullptr, count);
}

int tsClip_FaceOrtho(const tsClipFrustum* frustum, tsVector3* positions, int count)
{
    return ClipPolygon(frustum, tFrustumKind::Ortho, positions, nullptr, nullptr, count);
}

int tsClip_FaceIntensityPersp(const tsClipFrustum* frustum, tsVector3* positions, float* intensities,
                              int count)
{
    if (!intensities) return tsClip_report = 0;
    return ClipPolygon(frustum, tFrustumKind::Wide, positions, nullptr, intensities, count);
}

int tsClip_FaceIntensityOrtho(const tsClipFrustum* frustum, tsVector3* positions, float* intensities,
                              int count)
{
    if (!intensities) return tsClip_report = 0;
    return ClipPolygon(frustum, tFrustumKind::Ortho, positions, nullptr, intensities, count);
}

int tsClip_FaceTexPersp(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices, int count)
{
    if (!texVertices) return tsClip_report = 0;
    return ClipPolygon(frustum, tFrustumKind::Wide, positions, texVertices, nullptr, count);
}

int tsClip_FaceTexOrtho(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices, int count)
{
    if (!texVertices) return tsClip_report = 0;
    return ClipPolygon(frustum, tFrustumKind::Ortho, positions, texVertices, nullptr, count);
}

int tsClip_FaceTexIntensityPersp(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices,
                                 float* intensities, int count)
{
    if (!texVertices || !intensities) return tsClip_report = 0;
    return ClipPolygon(frustum, tFrustumKind::Wide, positions, texVertices, intensities, count);
}

int tsClip_FaceTexIntensityOrtho(const tsClipFrustum* frustum, tsVector3* positions, tsVector2* texVertices,
                                 float* intensities, int count)
{
    if (!texVertices || !intensities) return tsClip_report = 0;
    return ClipPolygon(frustum, tFrustumKind::Ortho, positions, texVertices, intensities, count);
}

uint32_t tsClip_OutCode(const tsCanvas* canvas, int32_t x, int32_t y)
{
    if (!canvas) return 0;
    uint32_t code = 0;
    if (x < canvas->x1)
        code |= TSCLIP_OUT_LEFT;
    else if (x > canvas->x2)
        code |= TSCLIP_OUT_RIGHT;
    if (y < canvas->y1)
        code |= TSCLIP_OUT_ABOVE;
    else if (y > canvas->y2)
        code |= TSCLIP_OUT_BELOW;
    return code;
}

int tsClip_Line2(const tsCanvas* canvas, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1)
{
    if (!canvas || !x0 || !y0 || !x1 || !y1) return 0;
    uint32_t code0 = tsClip_OutCode(canvas, *x0, *y0);
    uint32_t code1 = tsClip_OutCode(canvas, *x1, *y1);
    if (!code0 && !code1) return 1;

    float fx0 = static_cast<float>(*x0), fy0 = static_cast<float>(*y0);
    float fx1 = static_cast<float>(*x1), fy1 = static_cast<float>(*y1);
    // Each move puts an end point on a boundary, so a handful of moves settle any line; the bound
    // only guards against float rounding bouncing a point between two boundaries.
    for (int moves = 0; code0 || code1; ++moves)
    {
        if ((code0 & code1) || moves == 16) return 0;
        const bool first = code0 != 0;
        const uint32_t code = first ? code0 : code1;
        float x, y;
        if (code & (TSCLIP_OUT_ABOVE | TSCLIP_OUT_BELOW))
        {
            y = static_cast<float>((code & TSCLIP_OUT_ABOVE) ? canvas->y1 : canvas->y2);
            x = fy1 != fy0 ? fx0 + (fx1 - fx0) * (y - fy0) / (fy1 - fy0) : fx0;
        }
        else
        {
            x = static_cast<float>((code & TSCLIP_OUT_LEFT) ? canvas->x1 : canvas->x2);
            y = fx1 != fx0 ? fy0 + (fy1 - fy0) * (x - fx0) / (fx1 - fx0) : fy0;
        }
        if (first)
        {
            fx0 = x;
            fy0 = y;
            code0 = tsClip_OutCode(canvas, truncToInt(x), truncToInt(y));
        }
        else
        {
            fx1 = x;
            fy1 = y;
            code1 = tsClip_OutCode(canvas, truncToInt(x), truncToInt(y));
        }
    }
    *x0 = truncToInt(fx0);
    *y0 = truncToInt(fy0);
    *x1 = truncToInt(fx1);
    *y1 = truncToInt(fy1);
    return 1;
}

int tsClip_Point3(const tsClipFrustum* f, const tsVector3* point)
{
    if (!f || !point) return 0;
    const tsVector3& p = *point;
    if (!(p.y >= f->nearDist)) return 0;
    if (f->farPlane && !(p.y <= f->farDist)) return 0;
    if (CurrentIsOrtho())
        return p.x >= f->orthoLeft && p.x <= f->orthoRight && p.z >= f->orthoBottom && p.z <= f->orthoTop;
    return p.x >= f->left * p.y && p.x <= f->right * p.y && p.z >= f->bottom * p.y && p.z <= f->top * p.y;
}

int tsClip_Line3Persp(const tsClipFrustum* frustum, tsVector3* p0, tsVector3* p1, int* moved0, int* moved1)
{
    return ClipSegment(frustum, false, p0, p1, moved0, moved1);
}

int tsClip_Line3Ortho(const tsClipFrustum* frustum, tsVector3* p0, tsVector3* p1, int* moved0, int* moved1)
{
    return ClipSegment(frustum, true, p0, p1, moved0, moved1);
}

int tsClip_Line3Project(const tsClipFrustum* frustum, const tsVector3* p0, const tsVector3* p1,
                        tsScreenPoint* out0, tsScreenPoint* out1, int* moved0, int* moved1)
{
    const tsCamera* camera = tsCamera_current;
    if (!camera || !camera->project || !frustum || !p0 || !p1) return 0;
    tsVector3 c0, c1;
    tsMatrix_TransformPoint34(&c0, p0, &camera->viewMatrix);
    tsMatrix_TransformPoint34(&c1, p1, &camera->viewMatrix);
    if (!ClipSegment(frustum, CurrentIsOrtho(), &c0, &c1, moved0, moved1)) return 0;
    tsVector3 s0, s1;
    camera->project(&s0, &c0);
    camera->project(&s1, &c1);
    tsScreenPoint q0, q1;
    if (!ToScreen(s0, &q0) || !ToScreen(s1, &q1)) return 0;
    if (out0) *out0 = q0;
    if (out1) *out1 = q1;
    return 1;
}

int tsClip_SphereInView(const tsClipFrustum* f, const tsVector3* centre, float r)
{
    if (!f || !centre) return TSCLIP_SPHERE_OUTSIDE;
    const float x = centre->x, y = centre->y, z = centre->z;
    const bool ortho = CurrentIsOrtho();
    // Each side plane bounds the sphere at its nearest and its farthest depth.
    auto limits = [&](float slope, float bound, float* a, float* b)
    {
        if (ortho)
        {
            *a = *b = bound;
        }
        else
        {
            *a = slope * (y - r);
            *b = slope * (y + r);
        }
    };
    bool inside = y - r >= f->nearDist;
    if (y + r < f->nearDist) return TSCLIP_SPHERE_OUTSIDE;
    if (f->farPlane)
    {
        if (y - r > f->farDist) return TSCLIP_SPHERE_OUTSIDE;
        if (y + r > f->farDist) inside = false;
    }
    float l1, l2;
    limits(f->top, f->orthoTop, &l1, &l2);
    if (z - r > l1 && z - r > l2) return TSCLIP_SPHERE_OUTSIDE;
    if (z + r > l1 || z + r > l2) inside = false;
    limits(f->bottom, f->orthoBottom, &l1, &l2);
    if (z + r < l1 && z + r < l2) return TSCLIP_SPHERE_OUTSIDE;
    if (z - r < l1 || z - r < l2) inside = false;
    limits(f->left, f->orthoLeft, &l1, &l2);
    if (x + r < l1 && x + r < l2) return TSCLIP_SPHERE_OUTSIDE;
    if (x - r < l1 || x - r < l2) inside = false;
    limits(f->right, f->orthoRight, &l1, &l2);
    if (x - r > l1 && x - r > l2) return TSCLIP_SPHERE_OUTSIDE;
    if (x + r > l1 || x + r > l2) return TSCLIP_SPHERE_CROSSING;
    return inside ? TSCLIP_SPHERE_INSIDE : TSCLIP_SPHERE_CROSSING;
}
