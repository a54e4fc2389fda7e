#include "tsClip.h"

#include "support/testHost.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A 90-degree perspective frustum with round numbers: slopes of 1, the widened planes at 1.5, near 1,
// far 100; and orthographic bounds of 10 across and 5 up and down.
tsClipFrustum RoundFrustum(int32_t farPlane = 1)
{
    tsClipFrustum f{};
    f.farPlane = farPlane;
    f.nearDist = 1.0f;
    f.farDist = 100.0f;
    f.orthoLeft = -10.0f;
    f.orthoRight = 10.0f;
    f.orthoTop = 5.0f;
    f.orthoBottom = -5.0f;
    f.top = 1.0f;
    f.bottom = -1.0f;
    f.left = -1.0f;
    f.right = 1.0f;
    f.topWide = 1.5f;
    f.leftWide = -1.5f;
    return f;
}

void ExpectVertices(const std::vector<tsVector3>& expected, const tsVector3* got, int count)
{
    ASSERT_EQ(static_cast<int>(expected.size()), count);
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(expected[i].x, got[i].x);
        EXPECT_FLOAT_EQ(expected[i].y, got[i].y);
        EXPECT_FLOAT_EQ(expected[i].z, got[i].z);
    }
}

struct ClipTest : ::testing::Test
{
    ClipTest()
    {
        tsRender_Startup(&host.table);
        tsCanvas_Init(&canvas, TSCANVAS_EXPLICIT_RECT, nullptr, nullptr, 0, 0, 639, 479, 6);
        camera = tsCamera_New(90.0f, 1, 1.0f, 100.0f, 1.0f);
        tsCamera_SetCanvas(camera, &canvas);
        tsCamera_SetCurrent(camera);
    }
    ~ClipTest() override
    {
        tsCamera_Free(camera);
        tsRender_Shutdown();
    }

    TestHost host;
    tsCanvas canvas{};
    tsCamera* camera = nullptr;
};

TEST_F(ClipTest, PolygonCasesByPlane)
{
    using Clip = int (*)(const tsClipFrustum*, tsVector3*, int);
    struct Case
    {
        const char* what;
        Clip clip;
        int32_t farPlane;
        std::vector<tsVector3> in;
        std::vector<tsVector3> out;
        uint32_t report;
    };
    const Case cases[] = {
        {"wholly inside",
         tsClip_FacePersp,
         1,
         {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}},
         {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}},
         0},
        {"one vertex nearer than near",
         tsClip_FacePersp,
         1,
         {{0, 0.5f, 0}, {2, 4, 0}, {0, 4, 2}},
         {{0, 1, 2.0f / 7.0f}, {2.0f / 7.0f, 1, 0}, {2, 4, 0}, {0, 4, 2}},
         TSCLIP_NEAR},
        {"every vertex nearer than near",
         tsClip_FacePersp,
         1,
         {{0, 0.5f, 0}, {0.1f, 0.5f, 0}, {0, 0.5f, 0.1f}},
         {},
         TSCLIP_NEAR_REJECT},
        // On the plane counts as inside, and no crossing is made beside it.
        {"vertex on the left plane",
         tsClip_FacePersp,
         1,
         {{-5, 5, 0}, {-8, 5, 0}, {0, 5, 3}},
         {{-5, 5, 0}, {-5, 5, 1.125f}, {0, 5, 3}},
         TSCLIP_LEFT},
        {"right plane",
         tsClip_FacePersp,
         1,
         {{0, 5, 0}, {10, 5, 0}, {0, 5, 2}},
         {{0, 5, 0}, {5, 5, 0}, {5, 5, 1}, {0, 5, 2}},
         TSCLIP_RIGHT},
        {"beyond far, far plane off",
         tsClip_FacePersp,
         0,
         {{0, 200, 0}, {1, 200, 0}, {0, 200, 1}},
         {{0, 200, 0}, {1, 200, 0}, {0, 200, 1}},
         0},
        {"beyond far, far plane on", tsClip_FacePersp, 1, {{0, 200, 0}, {1, 200, 0}, {0, 200, 1}}, {}, 0},
        {"across far",
         tsClip_FacePersp,
         1,
         {{0, 50, 0}, {0, 150, 0}, {0, 50, 10}},
         {{0, 50, 0}, {0, 100, 0}, {0, 100, 5}, {0, 50, 10}},
         TSCLIP_FAR},
        // The exact top plane cuts at slope 1, the widened one at 1.5.
        {"top, exact",
         tsClip_FacePersp,
         1,
         {{0, 4, 0}, {1, 4, 0}, {0, 4, 5}},
         {{0, 4, 4}, {0, 4, 0}, {1, 4, 0}, {0.2f, 4, 4}},
         TSCLIP_TOP},
        {"top, widened",
         tsClip_FacePerspAlt,
         1,
         {{0, 4, 0}, {1, 4, 0}, {0, 4, 5}},
         {{0, 4, 0}, {1, 4, 0}, {0, 4, 5}},
         0},
        {"orthographic top",
         tsClip_FaceOrtho,
         1,
         {{0, 5, 0}, {4, 5, 0}, {0, 5, 10}},
         {{0, 5, 5}, {0, 5, 0}, {4, 5, 0}, {2, 5, 5}},
         TSCLIP_TOP},
        {"orthographic, beyond the slopes but inside the bounds",
         tsClip_FaceOrtho,
         1,
         {{8, 2, 0}, {9, 2, 0}, {8, 2, 4}},
         {{8, 2, 0}, {9, 2, 0}, {8, 2, 4}},
         0},
        // Every side plane cuts a triangle much larger than the view; the near plane does not.
        {"every side plane",
         tsClip_FacePersp,
         1,
         {{-100, 10, -100}, {100, 10, -100}, {0, 10, 100}},
         {{-10, 10, 10}, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}},
         TSCLIP_LEFT | TSCLIP_RIGHT | TSCLIP_TOP | TSCLIP_BOTTOM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const tsClipFrustum f = RoundFrustum(c.farPlane);
        tsVector3 v[TSCLIP_MAX_VERTICES] = {};
        for (size_t i = 0; i < c.in.size(); ++i)
            v[i] = c.in[i];
        const int n = c.clip(&f, v, static_cast<int>(c.in.size()));
        EXPECT_EQ(c.report, tsClip_report);
        if (c.out.empty())
            EXPECT_LT(n, 3);
        else
            ExpectVertices(c.out, v, n);
    }
}

TEST_F(ClipTest, AttributesFollowTheCrossings)
{
    const tsClipFrustum f = RoundFrustum();
    tsVector3 v[TSCLIP_MAX_VERTICES] = {{0, 5, 0}, {10, 5, 0}, {0, 5, 2}};
    tsVector2 uv[TSCLIP_MAX_VERTICES] = {{0, 0}, {10, 20}, {0, 4}};
    float light[TSCLIP_MAX_VERTICES] = {0.0f, 1.0f, 0.5f};
    const int n = tsClip_FaceTexIntensityPersp(&f, v, uv, light, 3);
    ExpectVertices({{0, 5, 0}, {5, 5, 0}, {5, 5, 1}, {0, 5, 2}}, v, n);
    const tsVector2 expectUv[] = {{0, 0}, {5, 10}, {5, 12}, {0, 4}};
    const float expectLight[] = {0.0f, 0.5f, 0.75f, 0.5f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expectUv[i].x, uv[i].x);
        EXPECT_FLOAT_EQ(expectUv[i].y, uv[i].y);
        EXPECT_FLOAT_EQ(expectLight[i], light[i]);
    }

    // The orthographic family carries them too.
    tsVector3 o[TSCLIP_MAX_VERTICES] = {{0, 5, 0}, {4, 5, 0}, {0, 5, 10}};
    tsVector2 ouv[TSCLIP_MAX_VERTICES] = {{0, 0}, {8, 0}, {0, 10}};
    ASSERT_EQ(4, tsClip_FaceTexOrtho(&f, o, ouv, 3));
    EXPECT_FLOAT_EQ(5.0f, ouv[0].y);
    EXPECT_FLOAT_EQ(4.0f, ouv[3].x);
    EXPECT_FLOAT_EQ(5.0f, ouv[3].y);
    float ol[TSCLIP_MAX_VERTICES] = {1.0f, 1.0f, 0.0f};
    tsVector3 o2[TSCLIP_MAX_VERTICES] = {{0, 5, 0}, {4, 5, 0}, {0, 5, 10}};
    ASSERT_EQ(4, tsClip_FaceIntensityOrtho(&f, o2, ol, 3));
    EXPECT_FLOAT_EQ(0.5f, ol[0]);
}

// A repeatable stream of floats spread evenly over [lo, hi).
struct Uniform
{
    uint32_t seed;
    float operator()(float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    }
};

// The polygons on both sides of an edge walk it in opposite directions; where it crosses a plane both
// must get the same point to the last bit, or their shared edge becomes two lines on the screen and a
// pixel centre between them is drawn by neither. A triangle and the same triangle wound the other way
// walk each of its edges both ways: clipped, they must give the same points. Triangles of awkward
// sizes reach out of each plane.
TEST_F(ClipTest, AnEdgeCrossingAPlaneIsCutAtOnePointWhicheverWayItIsWalked)
{
    const tsClipFrustum f = RoundFrustum();
    Uniform next{12345};
    // A point outside one plane from a: how far beyond it, b: where along it.
    struct Plane
    {
        const char* name;
        uint32_t bit;
        tsVector3 (*outside)(float y, float a, float b);
    };
    const Plane planes[] = {
        {"left", TSCLIP_LEFT,
         [](float y, float a, float b) {
             return tsVector3{-y * (1 + a), y, y * (b - 0.5f)};
         }},
        {"right", TSCLIP_RIGHT,
         [](float y, float a, float b) {
             return tsVector3{y * (1 + a), y, y * (b - 0.5f)};
         }},
        {"top", TSCLIP_TOP,
         [](float y, float a, float b) {
             return tsVector3{y * (b - 0.5f), y, y * (1 + a)};
         }},
        {"bottom", TSCLIP_BOTTOM,
         [](float y, float a, float b) {
             return tsVector3{y * (b - 0.5f), y, -y * (1 + a)};
         }},
        {"near", TSCLIP_NEAR,
         [](float, float a, float b) {
             return tsVector3{0.04f * a, 0.1f + 0.8f * b, -0.05f * b};
         }},
        {"far", TSCLIP_FAR,
         [](float y, float a, float b) {
             return tsVector3{y * (a - 1), 100 + y, y * (b - 0.5f)};
         }},
    };
    auto sorted = [](const tsVector3* v, int n)
    {
        std::vector<std::array<float, 3>> out;
        for (int i = 0; i < n; ++i)
            out.push_back({v[i].x, v[i].y, v[i].z});
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const Plane& plane : planes)
    {
        int differing = 0;
        for (int i = 0; i < 300; ++i)
        {
            const tsVector3 p = plane.outside(next(2, 60), next(0.1f, 2), next(0, 1));
            const float qy = next(2, 60), ry = next(2, 60);
            const tsVector3 q{qy * next(-0.9f, 0.9f), qy, qy * next(-0.9f, 0.9f)};
            const tsVector3 r{ry * next(-0.9f, 0.9f), ry, ry * next(-0.9f, 0.9f)};
            tsVector3 forward[TSCLIP_MAX_VERTICES] = {p, q, r};
            tsVector3 backward[TSCLIP_MAX_VERTICES] = {r, q, p};
            const int n = tsClip_FacePersp(&f, forward, 3);
            ASSERT_EQ(plane.bit, tsClip_report) << plane.name;
            const int m = tsClip_FacePersp(&f, backward, 3);
            ASSERT_EQ(4, n) << plane.name;
            ASSERT_EQ(4, m) << plane.name;
            differing += sorted(forward, n) != sorted(backward, m);
        }
        EXPECT_EQ(0, differing) << plane.name;
    }
}

// After a clip every edge left either lies on one of the input edges, which it names, or runs along a
// plane (-1). An edge left of an input edge has the ends the segment clip gives that whole edge, to the
// last bit: a polygon sharing the edge but clipped by other planes can draw it along the same line.
TEST_F(ClipTest, EveryEdgeLeftNamesTheEdgeItLiesOnAndTheSegmentClipGivesItsEnds)
{
    const tsClipFrustum f = RoundFrustum();
    Uniform next{777};
    // On some plane of the widened frustum, to a few parts in a million.
    auto onAPlane = [&f](const tsVector3& v)
    {
        const float e = 1e-5f * (std::fabs(v.y) + 1.0f);
        return std::fabs(v.x - f.leftWide * v.y) < e || std::fabs(v.x - f.right * v.y) < e ||
               std::fabs(v.z - f.topWide * v.y) < e || std::fabs(v.z - f.bottom * v.y) < e ||
               std::fabs(v.y - f.nearDist) < e || std::fabs(v.y - f.farDist) < e;
    };
    std::vector<std::vector<tsVector3>> polygons;
    // A vertex on the right plane whose next lies beyond it: the polygon leaves the plane there, and
    // the edge from it runs along the plane, not along the edge to the vertex beyond.
    polygons.push_back({{0, 5, 0}, {5, 5, 0}, {9, 5, -1}, {0, 5, -4}});
    polygons.push_back({{0, 5, 0}, {0, 5, -4}, {9, 5, -1}, {5, 5, 0}});
    for (int i = 0; i < 400; ++i)
    {
        std::vector<tsVector3> polygon;
        const int n = 3 + i % 4;
        const float cx = next(-40, 40), cy = next(-5, 110), cz = next(-40, 40), r = next(1, 60);
        for (int k = 0; k < n; ++k)
        {
            const float a = 6.2831853f * (static_cast<float>(k) + next(0.0f, 0.8f)) / static_cast<float>(n);
            polygon.push_back({cx + r * std::cos(a), cy + next(-r, r) * 0.5f, cz + r * std::sin(a)});
        }
        polygons.push_back(polygon);
    }
    int checked = 0;
    for (size_t p = 0; p < polygons.size(); ++p)
    {
        const std::vector<tsVector3>& input = polygons[p];
        const int count = static_cast<int>(input.size());
        tsVector3 v[TSCLIP_MAX_VERTICES];
        std::copy(input.begin(), input.end(), v);
        const int n = tsClip_FacePerspAlt(&f, v, count);
        if (n < 3 || tsClip_report == 0) continue;
        for (int i = 0; i < n; ++i)
        {
            SCOPED_TRACE(testing::Message() << "polygon " << p << " edge " << i);
            const int source = tsClip_edgeSource[i];
            const tsVector3& a = v[i];
            const tsVector3& b = v[i + 1 < n ? i + 1 : 0];
            ASSERT_GE(source, -1);
            ASSERT_LT(source, count);
            if (source < 0)
            {
                EXPECT_TRUE(onAPlane(a) && onAPlane(b));
                continue;
            }
            tsVector3 e0 = input[source], e1 = input[source + 1 < count ? source + 1 : 0];
            ASSERT_EQ(1, tsClip_EdgePersp(&f, &e0, &e1));
            EXPECT_TRUE(std::memcmp(&a, &e0, sizeof a) == 0);
            EXPECT_TRUE(std::memcmp(&b, &e1, sizeof b) == 0);
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
    // A segment wholly beyond a plane, or touching it at one end only, leaves nothing.
    tsVector3 a{20, 5, 0}, b{30, 5, 0};
    EXPECT_EQ(0, tsClip_EdgePersp(&f, &a, &b));
    a = {5, 5, 0};
    EXPECT_EQ(0, tsClip_EdgePersp(&f, &a, &b));
}

TEST_F(ClipTest, WidenedPlanesKeepHalfAPixelOutside)
{
    // Screen x 0 is half a pixel left of the exact left plane of this 640-pixel view (which meets the
    // screen at x 0.5), and half a pixel inside the widened one; screen y 0 likewise for the top plane.
    // Every perspective clip but the exact one keeps such a polygon whole.
    const float f = camera->focalLength;
    const float x = (0.0f - canvas.centreX) * 10.0f / f;
    const float z = (canvas.centreY - 0.0f) * 10.0f / f;
    const tsVector3 left[3] = {{x, 10, 0}, {5, 10, 0}, {0, 10, 3}};
    const tsVector3 top[3] = {{0, 10, z}, {5, 10, 0}, {-5, 10, 0}};
    using Clip = std::function<int(tsVector3*)>;
    tsVector2 tex[TSCLIP_MAX_VERTICES]{};
    float light[TSCLIP_MAX_VERTICES]{};
    const tsClipFrustum* fr = camera->frustum;
    const std::pair<const char*, Clip> widened[] = {
        {"alt", [&](tsVector3* v) { return tsClip_FacePerspAlt(fr, v, 3); }},
        {"intensity", [&](tsVector3* v) { return tsClip_FaceIntensityPersp(fr, v, light, 3); }},
        {"texture", [&](tsVector3* v) { return tsClip_FaceTexPersp(fr, v, tex, 3); }},
        {"texture and intensity", [&](tsVector3* v) { return tsClip_FaceTexIntensityPersp(fr, v, tex, light, 3); }},
    };
    for (const tsVector3* tri : {left, top})
    {
        const uint32_t plane = tri == left ? TSCLIP_LEFT : TSCLIP_TOP;
        tsVector3 exact[TSCLIP_MAX_VERTICES] = {tri[0], tri[1], tri[2]};
        EXPECT_EQ(4, tsClip_FacePersp(fr, exact, 3));
        EXPECT_EQ(plane, tsClip_report);
        for (const auto& [name, clip] : widened)
        {
            tsVector3 wide[TSCLIP_MAX_VERTICES] = {tri[0], tri[1], tri[2]};
            EXPECT_EQ(3, clip(wide)) << name << " " << plane;
            EXPECT_EQ(0u, tsClip_report) << name << " " << plane;
        }
    }
}

TEST_F(ClipTest, PolygonSizesAndBadArguments)
{
    const tsClipFrustum f = RoundFrustum();
    // A 26-gon wholly inside is clipped without loss; more than 32 vertices are refused.
    tsVector3 v[TSCLIP_MAX_VERTICES + 8];
    for (int i = 0; i < TSCLIP_MAX_VERTICES + 8; ++i)
    {
        const float a = static_cast<float>(i) * 6.2831853f / 26.0f;
        v[i] = {std::cos(a), 10.0f, std::sin(a)};
    }
    EXPECT_EQ(26, tsClip_FacePersp(&f, v, 26));
    EXPECT_EQ(0, tsClip_FacePersp(&f, v, TSCLIP_MAX_VERTICES + 1));
    EXPECT_EQ(0, tsClip_FacePersp(&f, v, 0));
    EXPECT_EQ(0, tsClip_FacePersp(nullptr, v, 3));
    EXPECT_EQ(0, tsClip_FaceTexPersp(&f, v, nullptr, 3));

    // Fewer than three vertices come back as they are after the first plane, whatever lies beyond
    // the later ones (this pair crosses the near plane), with nothing reported.
    tsVector3 pair[2] = {{0.0f, 10.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    EXPECT_EQ(2, tsClip_FacePersp(&f, pair, 2));
    EXPECT_EQ(0u, tsClip_report);
    ExpectVertices({{0.0f, 10.0f, 0.0f}, {0.0f, 0.5f, 0.0f}}, pair, 2);

    // A ring that is not convex could gain a vertex at every crossing; past 32 it is refused rather
    // than written beyond the arrays.
    tsVector3 zigzag[TSCLIP_MAX_VERTICES];
    for (int i = 0; i < TSCLIP_MAX_VERTICES; ++i)
        zigzag[i] = {(i % 2) ? 20.0f : 0.0f, 10.0f, static_cast<float>(i) * 0.1f};
    EXPECT_EQ(0, tsClip_FacePersp(&f, zigzag, TSCLIP_MAX_VERTICES));

    // NaN counts as outside every plane; a NaN vertex ends up refused or cut away, never crashes.
    const float nan = std::nanf("");
    tsVector3 bad[TSCLIP_MAX_VERTICES] = {{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}};
    EXPECT_EQ(0, tsClip_FacePersp(&f, bad, 3));
}

TEST_F(ClipTest, OutCodesAndLine2)
{
    struct Code
    {
        int32_t x, y;
        uint32_t code;
    };
    const Code codes[] = {{0, 0, 0},
                          {639, 479, 0},
                          {-1, 5, TSCLIP_OUT_LEFT},
                          {640, 5, TSCLIP_OUT_RIGHT},
                          {5, -1, TSCLIP_OUT_ABOVE},
                          {5, 480, TSCLIP_OUT_BELOW},
                          {-1, -1, TSCLIP_OUT_LEFT | TSCLIP_OUT_ABOVE},
                          {700, 500, TSCLIP_OUT_RIGHT | TSCLIP_OUT_BELOW}};
    for (const Code& c : codes)
        EXPECT_EQ(c.code, tsClip_OutCode(&canvas, c.x, c.y)) << c.x << "," << c.y;

    struct Line
    {
        int32_t in[4];
        int result;
        int32_t out[4];
    };
    const Line lines[] = {
        {{-10, 5, 10, 5}, 1, {0, 5, 10, 5}},
        {{5, -10, 50, -3}, 0, {}},
        {{1, 2, 3, 4}, 1, {1, 2, 3, 4}},
        {{-10, -10, 700, 700}, 1, {0, 0, 479, 479}},
        {{5, 5, 5, 500}, 1, {5, 5, 5, 479}},
        {{650, 10, 650, 20}, 0, {}},
        // Both ends outside on different sides, the line passing outside the corner.
        {{-10, 5, 5, -10}, 0, {}},
    };
    for (const Line& l : lines)
    {
        SCOPED_TRACE(testing::Message() << l.in[0] << "," << l.in[1] << " - " << l.in[2] << "," << l.in[3]);
        int32_t x0 = l.in[0], y0 = l.in[1], x1 = l.in[2], y1 = l.in[3];
        ASSERT_EQ(l.result, tsClip_Line2(&canvas, &x0, &y0, &x1, &y1));
        if (!l.result) continue;
        EXPECT_EQ(l.out[0], x0);
        EXPECT_EQ(l.out[1], y0);
        EXPECT_EQ(l.out[2], x1);
        EXPECT_EQ(l.out[3], y1);
    }
}

TEST_F(ClipTest, Points)
{
    tsClipFrustum f = RoundFrustum();
    struct Case
    {
        tsVector3 p;
        int persp, ortho;
    };
    const Case cases[] = {
        {{0, 5, 0}, 1, 1},    {{-5, 5, 5}, 1, 1},  {{6, 5, 0}, 0, 1},   {{0, 0.5f, 0}, 0, 0},
        {{0, 1, 0}, 1, 1},    {{0, 100, 0}, 1, 1}, {{0, 101, 0}, 0, 0}, {{0, 50, 20}, 1, 0},
        {{0, 50, -51}, 0, 0}, {{11, 50, 0}, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        tsCamera_SetProjection(camera, TSCAMERA_PERSPECTIVE);
        EXPECT_EQ(c.persp, tsClip_Point3(&f, &c.p));
        tsCamera_SetProjection(camera, TSCAMERA_ORTHOGRAPHIC);
        EXPECT_EQ(c.ortho, tsClip_Point3(&f, &c.p));
    }
    tsCamera_SetProjection(camera, TSCAMERA_PERSPECTIVE);
    f.farPlane = 0;
    const tsVector3 far{0, 1000, 0};
    EXPECT_EQ(1, tsClip_Point3(&f, &far));
}

TEST_F(ClipTest, Segments)
{
    const tsClipFrustum f = RoundFrustum();
    {
        tsVector3 a{0, 0.5f, 0}, b{0.1f, 0.8f, 0};
        EXPECT_EQ(0, tsClip_Line3Persp(&f, &a, &b, nullptr, nullptr));
    }
    {
        // One end nearer than near: moved onto the near plane, its flag set, the other flag untouched.
        tsVector3 a{0, 0, 0}, b{0, 10, 5};
        int moved0 = 0, moved1 = 7;
        ASSERT_EQ(1, tsClip_Line3Persp(&f, &a, &b, &moved0, &moved1));
        EXPECT_FLOAT_EQ(1.0f, a.y);
        EXPECT_FLOAT_EQ(0.5f, a.z);
        EXPECT_EQ(1, moved0);
        EXPECT_EQ(7, moved1);
    }
    {
        // The second end past the right plane.
        tsVector3 a{0, 5, 0}, b{10, 5, 0};
        int moved0 = 0, moved1 = 0;
        ASSERT_EQ(1, tsClip_Line3Persp(&f, &a, &b, &moved0, &moved1));
        EXPECT_FLOAT_EQ(5.0f, b.x);
        EXPECT_EQ(0, moved0);
        EXPECT_EQ(1, moved1);
    }
    {
        // Orthographic bounds instead of slopes.
        tsVector3 a{-20, 5, 0}, b{20, 5, 0};
        int moved0 = 0, moved1 = 0;
        ASSERT_EQ(1, tsClip_Line3Ortho(&f, &a, &b, &moved0, &moved1));
        EXPECT_FLOAT_EQ(-10.0f, a.x);
        EXPECT_FLOAT_EQ(10.0f, b.x);
        EXPECT_EQ(1, moved0);
        EXPECT_EQ(1, moved1);
        tsVector3 c{-20, 5, 6}, d{20, 5, 6};
        EXPECT_EQ(0, tsClip_Line3Ortho(&f, &c, &d, nullptr, nullptr));
    }
}

TEST_F(ClipTest, SegmentsProjectThroughTheCurrentCamera)
{
    // The camera's view is the identity: world space is camera space.
    const tsVector3 a{0, 0.5f, 0}, b{0, 10, 0};
    tsScreenPoint s0{-1, -1, 0}, s1{-1, -1, 0};
    int moved0 = 0, moved1 = 0;
    ASSERT_EQ(1, tsClip_Line3Project(camera->frustum, &a, &b, &s0, &s1, &moved0, &moved1));
    EXPECT_EQ(320, s0.x);
    EXPECT_EQ(240, s0.y);
    EXPECT_FLOAT_EQ(1.0f, s0.depth);
    EXPECT_FLOAT_EQ(10.0f, s1.depth);
    EXPECT_EQ(1, moved0);
    EXPECT_EQ(0, moved1);

    // Behind the eye entirely: refused, outputs untouched.
    const tsVector3 c{0, -5, 0}, d{1, -2, 0};
    tsScreenPoint t{7, 7, 7};
    EXPECT_EQ(0, tsClip_Line3Project(camera->frustum, &c, &d, &t, nullptr, nullptr, nullptr));
    EXPECT_EQ(7, t.x);

    // A near distance of 0 lets an end sit on the eye, where the projection has no pixel.
    camera->frustum->nearDist = 0.0f;
    const tsVector3 e{0, 0, 0}, g{1, 5, 0};
    EXPECT_EQ(0, tsClip_Line3Project(camera->frustum, &e, &g, &t, nullptr, nullptr, nullptr));
    EXPECT_EQ(7, t.x);
}

TEST_F(ClipTest, Spheres)
{
    const tsClipFrustum f = RoundFrustum();
    struct Case
    {
        tsVector3 centre;
        float radius;
        int expected;
    };
    const Case cases[] = {
        {{0, 10, 0}, 1, TSCLIP_SPHERE_INSIDE},
        {{0, 0.5f, 0}, 1, TSCLIP_SPHERE_CROSSING}, // within the side planes, but through the near one
        {{0, -5, 0}, 1, TSCLIP_SPHERE_OUTSIDE},
        {{0, 102, 0}, 1, TSCLIP_SPHERE_OUTSIDE},
        {{0, 100, 0}, 1, TSCLIP_SPHERE_CROSSING},
        {{20, 10, 0}, 1, TSCLIP_SPHERE_OUTSIDE},
        {{10, 10, 0}, 1, TSCLIP_SPHERE_CROSSING},
        {{0, 10, -20}, 1, TSCLIP_SPHERE_OUTSIDE},
        {{0, 10, 9.5f}, 1, TSCLIP_SPHERE_CROSSING},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y << "," << c.centre.z);
        EXPECT_EQ(c.expected, tsClip_SphereInView(&f, &c.centre, c.radius));
    }

    // A sphere of radius 0 agrees with the point test, perspective and orthographic.
    for (int type : {TSCAMERA_PERSPECTIVE, TSCAMERA_ORTHOGRAPHIC})
    {
        tsCamera_SetProjection(camera, type);
        for (float x = -12; x <= 12; x += 1.0f)
            for (float y = -1; y <= 104; y += 3.0f)
                for (float z = -12; z <= 12; z += 1.5f)
                {
                    const tsVector3 p{x, y, z};
                    const int inside = tsClip_Point3(&f, &p);
                    ASSERT_EQ(inside ? TSCLIP_SPHERE_INSIDE : TSCLIP_SPHERE_OUTSIDE,
                              tsClip_SphereInView(&f, &p, 0.0f))
                        << type << ": " << x << "," << y << "," << z;
                }
    }
    tsCamera_SetProjection(camera, TSCAMERA_PERSPECTIVE);
}
} // namespace
