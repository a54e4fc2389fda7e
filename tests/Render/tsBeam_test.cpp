// Beams built from in-memory records: the set-up, the two caps and the body, the band's direction
// across the screen in every quadrant, the end-on beam, lighting and the picture.

#include "tsBeam.h"

#include "drawKit.h"
#include "tsThing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int BODY = 5;
constexpr int CAP = 9;

struct BeamTest : ::testing::Test
{
    drawKit::Scene s;
    drawKit::Material body{"body.mat", {BODY}};
    drawKit::Material cap{"cap.mat", {CAP}};
    drawKit::Material textured{"tex.mat", 1, 4};
    tsBeam beam{};
    tsThing thing{};
    tsMatrix34 placement{};

    BeamTest()
    {
        s.Add(body);
        s.Add(cap);
        s.Add(textured);
        tsThing_Init(&thing, nullptr);
        tsMatrix_Identity34(&placement);
    }
    ~BeamTest() override { tsBeam_FreeEntry(&beam); }

    void Make(float length, float baseWidth, float tipWidth, int32_t lighting = TS_LIGHTING_FULL)
    {
        ASSERT_EQ(1, tsBeam_Init(&beam, "blade", "body.mat", "cap.mat", length, baseWidth, tipWidth, 3, lighting, 0,
                                 0.0f));
        tsThing_SetBeam(&thing, &beam);
    }
    // From `from` pointing along `towards` (the thing's +y).
    void Aim(tsVector3 from, tsVector3 towards)
    {
        tsMatrix_Identity34(&placement);
        tsMatrix_BuildFromLook34(&placement, &towards);
        placement.pos = from;
    }
    int Draw() { return tsThing_Draw(&thing, &placement); }
    tsVector3 Screen(tsVector3 c)
    {
        tsVector3 out;
        s.Camera()->project(&out, &c);
        return out;
    }
};

// Twice the signed area on the screen; negative for the winding the rasterisers take as not reversed.
float Shoelace(const tsPolygon* p)
{
    float sum = 0.0f;
    for (int i = 0; i < p->vertexCount; ++i)
    {
        const tsVector3& a = p->vertices[i];
        const tsVector3& b = p->vertices[(i + 1) % p->vertexCount];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

TEST_F(BeamTest, TheSetUp)
{
    ASSERT_EQ(1, tsBeam_Init(&beam, "blade", "tex.mat", "tex.mat", 2.0f, 0.1f, 0.05f, 4, 0, 1, 0.5f));
    EXPECT_STREQ("blade", beam.name);
    EXPECT_EQ(0, beam.bodyFace.type);
    EXPECT_EQ(4, beam.capFace.vertexCount);
    EXPECT_FLOAT_EQ(0.5f, beam.capFace.extraLight);
    ASSERT_NE(nullptr, beam.bodyTexVertices);
    // The 16 x 16 texture, kept just inside its last row and column.
    const float m = 16.0f - 0.0099999998f;
    const float want[4][2] = {{m, 0.0f}, {0.0f, 0.0f}, {0.0f, m}, {m, m}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(want[i][0], beam.bodyTexVertices[i].x) << i;
        EXPECT_FLOAT_EQ(want[i][1], beam.capTexVertices[i].y) << i;
        EXPECT_EQ(i, beam.capFace.texVertexIndices[i]);
    }
    tsBeam_FreeEntry(&beam);
    EXPECT_EQ(nullptr, beam.bodyTexVertices);

    // A solid beam has no texture coordinates; a missing material, or a textured beam whose material
    // has no texture to measure, fails and keeps nothing.
    ASSERT_EQ(1, tsBeam_Init(&beam, "blade", "body.mat", "cap.mat", 2.0f, 0.1f, 0.05f, 3, 0, 1, 0.0f));
    EXPECT_EQ(nullptr, beam.capTexVertices);
    EXPECT_EQ(nullptr, beam.capFace.texVertexIndices);
    tsBeam_FreeEntry(&beam);
    EXPECT_EQ(0, tsBeam_Init(&beam, "blade", "body.mat", "missing.mat", 2.0f, 0.1f, 0.05f, 3, 0, 1, 0.0f));
    EXPECT_EQ(0, tsBeam_Init(&beam, "blade", "tex.mat", "cap.mat", 2.0f, 0.1f, 0.05f, 4, 0, 1, 0.0f));
    EXPECT_EQ(nullptr, beam.bodyFace.vertexIndices);
    EXPECT_EQ(nullptr, beam.bodyTexVertices);
    EXPECT_EQ(nullptr, tsBeam_New("x", "body.mat", "missing.mat", 1, 1, 1, 3, 0, 0, 0));
    tsBeam* made = tsBeam_New("x", "tex.mat", "tex.mat", 1, 1, 1, 4, 0, 0, 0);
    ASSERT_NE(nullptr, made);
    tsBeam_Free(made);
    tsBeam_Free(nullptr);
}

TEST_F(BeamTest, CapsFirstTipFirstThenTheBodyStraightUpTheScreen)
{
    // Base (0, 5, 0) pointing up: tip (0, 5, 2). The body's corners lie at x +- the widths.
    Make(2.0f, 0.3f, 0.1f);
    Aim({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_EQ(1, Draw());
    const auto q = s.Queued();
    ASSERT_EQ(3u, q.size());
    EXPECT_EQ(cap.get(), q[0]->material);
    EXPECT_EQ(cap.get(), q[1]->material);
    EXPECT_EQ(body.get(), q[2]->material);
    EXPECT_FLOAT_EQ(5.001f, q[0]->vertices[0].z);
    const float f = s.Camera()->focalLength;
    // Tip cap: half size 0.1 around the tip; base cap: 0.3 around the base.
    EXPECT_NEAR(Screen({-0.1f, 5.001f, 1.9f}).x, q[0]->vertices[0].x, 1e-3f);
    EXPECT_NEAR(Screen({-0.1f, 5.001f, 1.9f}).y, q[0]->vertices[0].y, 1e-3f);
    EXPECT_NEAR(Screen({0.3f, 5.001f, 0.3f}).y, q[1]->vertices[2].y, 1e-3f);
    const tsVector3 corners[4] = {{0.1f, 5, 2}, {-0.1f, 5, 2}, {-0.3f, 5, 0}, {0.3f, 5, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(Screen(corners[k]).x, q[2]->vertices[k].x, 1e-3f) << k;
        EXPECT_NEAR(Screen(corners[k]).y, q[2]->vertices[k].y, 1e-3f) << k;
    }
    EXPECT_NEAR(f * 0.6f / 5.0f, q[2]->vertices[3].x - q[2]->vertices[2].x, 1e-3f);
    for (const tsPolygon* p : q)
    {
        EXPECT_LT(Shoelace(p), 0.0f);
        EXPECT_EQ(0, p->reversed);
    }
}

TEST_F(BeamTest, TheBandLiesAcrossTheBeamInEveryDirection)
{
    Make(2.0f, 0.3f, 0.2f);
    const float f = s.Camera()->focalLength;
    for (int degrees = 0; degrees < 360; degrees += 30)
    {
        SCOPED_TRACE(degrees);
        const float a = static_cast<float>(degrees) * 3.14159265f / 180.0f;
        // In the plane of depth 5, and also leaning away from the camera.
        for (float lean : {0.0f, 1.5f})
        {
            const tsVector3 base{0.3f, 5.0f, -0.2f};
            Aim(base, {std::cos(a), lean, std::sin(a)});
            tsCache_Reset();
            ASSERT_EQ(1, Draw());
            ASSERT_EQ(3u, s.Queued().size());
            const tsPolygon* p = s.Queued()[2];
            ASSERT_EQ(4, p->vertexCount);
            // The band's ends are centred on the projected tip and base, and lie across the line
            // between them on the screen.
            tsVector3 tip;
            const tsVector3 along{0.0f, 2.0f, 0.0f};
            tsMatrix_TransformPoint34(&tip, &along, &placement);
            const tsVector3 st = Screen(tip), sb = Screen(base);
            EXPECT_NEAR(st.x, (p->vertices[0].x + p->vertices[1].x) / 2, 1e-3f);
            EXPECT_NEAR(st.y, (p->vertices[0].y + p->vertices[1].y) / 2, 1e-3f);
            EXPECT_NEAR(sb.x, (p->vertices[2].x + p->vertices[3].x) / 2, 1e-3f);
            EXPECT_NEAR(sb.y, (p->vertices[2].y + p->vertices[3].y) / 2, 1e-3f);
            const float lx = st.x - sb.x, ly = st.y - sb.y;
            const float ex = p->vertices[0].x - p->vertices[1].x, ey = p->vertices[0].y - p->vertices[1].y;
            EXPECT_NEAR(0.0f, (lx * ex + ly * ey) / (std::hypot(lx, ly) * std::hypot(ex, ey)), 1e-3f);
            EXPECT_NEAR(f * 0.4f / tip.y, std::hypot(ex, ey), 1e-2f);
            EXPECT_LT(Shoelace(p), 0.0f);
        }
    }
}

TEST_F(BeamTest, ATipOfWidthZeroMakesATriangleAndAnEndOnBeamHasNoBody)
{
    Make(2.0f, 0.3f, 0.0f);
    Aim({0.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    Draw();
    // The tip cap has no area and is not queued; the body's tip corners coincide.
    const auto q = s.Queued();
    ASSERT_EQ(2u, q.size());
    EXPECT_EQ(body.get(), q[1]->material);
    EXPECT_EQ(q[1]->vertices[0].x, q[1]->vertices[1].x);
    EXPECT_EQ(q[1]->vertices[0].y, q[1]->vertices[1].y);
    tsCache_Reset();

    // Pointing straight away along the view axis: the caps show the beam, and nothing divides by 0.
    tsBeam_FreeEntry(&beam);
    Make(2.0f, 0.3f, 0.2f);
    Aim({0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(1, Draw());
    ASSERT_EQ(2u, s.Queued().size());
    EXPECT_EQ(cap.get(), s.Queued()[1]->material);
}

TEST_F(BeamTest, AnOrthographicCameraClipsByItsBounds)
{
    // Scale 8: the view spans x within +-3.9375. A beam from the middle to beyond the right edge.
    tsCamera_SetProjection(s.Camera(), TSCAMERA_ORTHOGRAPHIC);
    tsCamera_SetOrthoScale(s.Camera(), 8.0f);
    Make(6.0f, 0.5f, 0.5f);
    Aim({0.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(1, Draw());
    const auto q = s.Queued();
    ASSERT_EQ(2u, q.size()); // the tip cap lies beyond the bound
    EXPECT_EQ(body.get(), q[1]->material);
    float left = 1e9f, right = -1e9f;
    for (int k = 0; k < q[1]->vertexCount; ++k)
    {
        left = std::min(left, q[1]->vertices[k].x);
        right = std::max(right, q[1]->vertices[k].x);
    }
    EXPECT_FLOAT_EQ(32.0f, left);
    EXPECT_FLOAT_EQ(63.5f, right);
}

TEST_F(BeamTest, LightingAndTheCel)
{
    // Faces without vertex light: a gouraud beam is drawn with one level per face.
    Make(2.0f, 0.3f, 0.2f, TS_LIGHTING_GOURAUD);
    Aim({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    thing.celOverride = 0;
    tsRender_SetFlags(TS_RENDER_AMBIENT_FLOOR);
    tsCamera_SetAmbientLight(s.Camera(), 0.5f);
    Draw();
    for (const tsPolygon* p : s.Queued())
    {
        EXPECT_EQ(TS_LIGHTING_DIFFUSE, p->lightingMode);
        EXPECT_EQ(0.0f, p->faceLight);
        EXPECT_EQ(0.5f, p->ambient);
        EXPECT_EQ(0, p->celIndex);
    }
    EXPECT_EQ(0u, tsCache_intensityPoolUsed);
    tsCache_Reset();

    tsCamera_SetAmbientLight(s.Camera(), 1.0f);
    Draw();
    for (const tsPolygon* p : s.Queued())
        EXPECT_EQ(TS_LIGHTING_FULL, p->lightingMode);
}

TEST_F(BeamTest, TheBeamJoinsItsEndPointsOnTheScreen)
{
    Make(3.0f, 0.35f, 0.25f);
    const tsVector3 base{-1.5f, 4.0f, -1.0f};
    Aim(base, {1.0f, 1.0f, 0.8f});
    tsVector3 tip;
    const tsVector3 along{0.0f, 3.0f, 0.0f};
    tsMatrix_TransformPoint34(&tip, &along, &placement);
    const tsVector3 sb = Screen(base), st = Screen(tip);
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        Draw();
        s.Flush(r);
        // Every pixel corner nearest the segment between the projected ends is painted.
        for (int i = 0; i <= 40; ++i)
        {
            const float t = static_cast<float>(i) / 40.0f;
            const int x = static_cast<int>(std::lround(sb.x + (st.x - sb.x) * t));
            const int y = static_cast<int>(std::lround(sb.y + (st.y - sb.y) * t));
            const int c = s.scene.At(x, y);
            EXPECT_TRUE(c == BODY || c == CAP) << x << "," << y << "\n"
                                               << s.scene.Picture({{0, '.'}, {BODY, '#'}, {CAP, 'o'}});
        }
        EXPECT_TRUE(s.scene.GuardIntact());
    }
}
} // namespace
