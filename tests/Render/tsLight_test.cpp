#include "tsLight.h"

#include "support/testHost.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Lights of the given intensities, with ranges as a camera with the default divisors would set them.
struct Lights
{
    explicit Lights(std::vector<float> intensities)
    {
        records.resize(intensities.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            tsLight_Init(&records[i]);
            records[i].intensity = intensities[i];
            records[i].range = intensities[i] / 0.2f;
            records[i].flatRange = intensities[i] / 0.1f;
            pointers.push_back(&records[i]);
        }
    }
    std::vector<tsLight> records;
    std::vector<tsLight*> pointers;
};

constexpr float ATTENUATION = 0.2f;

TEST(TsLight, NewLightHasItsCreationValues)
{
    TestHost host;
    tsRender_Startup(&host.table);
    tsLight* light = tsLight_New();
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(2, light->type);
    EXPECT_EQ(1, light->active);
    EXPECT_EQ(1.0f, light->intensity);
    EXPECT_EQ(0xFFFFFFu, light->colour);
    EXPECT_EQ(0.0f, light->spare[2]);
    EXPECT_EQ(0.0f, light->range);
    tsLight_FreeEntry(light); // a light owns nothing: the record stays as it was
    EXPECT_EQ(1.0f, light->intensity);
    tsLight_FreeEntry(nullptr);
    tsLight_Free(light);
    tsLight_Free(nullptr);
    tsRender_Shutdown();
}

TEST(TsLight, VertexLightFallsOffLinearlyAndIsWeightedByTheNormal)
{
    Lights lights({1.0f});
    const tsVector3 vertex{0.0f, 0.0f, 0.0f};
    const float base = 0.0f;

    struct Case
    {
        tsVector3 lightPos, normal;
        float expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 2.5f}, {0.0f, 0.0f, 1.0f}, 0.5f},  // range 5, half way along the normal
        {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},  // exactly at the range: nothing
        {{0.0f, 0.0f, -2.5f}, {0.0f, 0.0f, 1.0f}, 0.0f}, // behind
        {{0.0f, 2.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},  // grazing
        {{0.0f, 1.5f, 2.0f}, {0.0f, 0.0f, 1.0f}, 0.8f * (1.0f - 0.2f * 2.5f)},
    };
    for (const Case& c : cases)
    {
        float out = -1.0f;
        tsLight_CalcVertexIntensities(lights.pointers.data(), &c.lightPos, 1, &c.normal, &vertex, &base, &out,
                                      1, ATTENUATION);
        EXPECT_NEAR(c.expected, out, 1e-6f) << c.lightPos.y << " " << c.lightPos.z;
    }
}

TEST(TsLight, AccumulationStopsOnceFullyLit)
{
    Lights lights({1.0f, 1.0f, 1.0f});
    // Each light 1 unit straight above: 1 - 0.2 = 0.8 apiece.
    const tsVector3 positions[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const tsVector3 normals[2] = {{0, 0, 1}, {0, 0, 1}};
    const tsVector3 vertices[2] = {{0, 0, 0}, {0, 0, 0}};
    const float base[2] = {0.0f, 1.0f};
    float out[2];
    tsLight_CalcVertexIntensities(lights.pointers.data(), positions, 3, normals, vertices, base, out, 2,
                                  ATTENUATION);
    EXPECT_FLOAT_EQ(1.6f, out[0]); // the third light is not consulted
    EXPECT_EQ(1.0f, out[1]);       // already fully lit: nothing added

    tsLight_CalcVertexIntensitiesFlat(lights.pointers.data(), positions, 3, vertices, base, out, 2,
                                      ATTENUATION);
    EXPECT_FLOAT_EQ(1.6f, out[0]);
    EXPECT_EQ(1.0f, out[1]);
}

TEST(TsLight, FlatVertexLightUsesTheFlatRange)
{
    Lights lights({1.0f}); // flat range 10
    const tsVector3 vertex{0, 0, 0};
    const float base = 0.25f;
    const tsVector3 near{0.0f, 3.0f, 4.0f}, edge{0.0f, 0.0f, 10.0f};
    float out;
    tsLight_CalcVertexIntensitiesFlat(lights.pointers.data(), &near, 1, &vertex, &base, &out, 1, ATTENUATION);
    EXPECT_FLOAT_EQ(0.25f + 1.0f - 0.2f * 5.0f, out);
    tsLight_CalcVertexIntensitiesFlat(lights.pointers.data(), &edge, 1, &vertex, &base, &out, 1, ATTENUATION);
    EXPECT_EQ(0.25f, out);
}

struct FaceFixture : ::testing::Test
{
    FaceFixture()
    {
        tsFace_Init(&face);
        face.vertexCount = 3;
        face.vertexIndices = indices;
        face.normal = {0.0f, 0.0f, 1.0f};
    }
    int32_t indices[3] = {1, 2, 3};
    tsVector3 vertices[4] = {{99, 99, 99}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    tsFace face;
};

TEST_F(FaceFixture, FaceLightMeasuresFromThePlane)
{
    Lights lights({1.0f});
    const tsVector3 normal{0.0f, 0.0f, 1.0f};
    // Far to the side but 1 above the plane: within range by plane distance though 30 away.
    const tsVector3 beside{30.0f, 0.0f, 1.0f};
    const float b = 1.0f / std::sqrt(901.0f);
    EXPECT_NEAR(
        b * (1.0f - 0.2f * 1.0f),
        tsLight_CalcFaceIntensity(lights.pointers.data(), &beside, 1, &face, &normal, vertices, ATTENUATION),
        1e-6f);

    // Behind the face: passes the range test but adds nothing.
    const tsVector3 behind{0.0f, 0.0f, -1.0f};
    EXPECT_EQ(0.0f, tsLight_CalcFaceIntensity(lights.pointers.data(), &behind, 1, &face, &normal, vertices,
                                              ATTENUATION));

    // An inactive light is skipped.
    const tsVector3 above{0.0f, 0.0f, 2.5f};
    lights.records[0].active = 0;
    EXPECT_EQ(0.0f, tsLight_CalcFaceIntensity(lights.pointers.data(), &above, 1, &face, &normal, vertices,
                                              ATTENUATION));
    lights.records[0].active = 1;
    EXPECT_FLOAT_EQ(0.5f, tsLight_CalcFaceIntensity(lights.pointers.data(), &above, 1, &face, &normal,
                                                    vertices, ATTENUATION));
}

TEST_F(FaceFixture, FlatFaceLightIgnoresLightsBehindThePlane)
{
    Lights lights({1.0f, 1.0f});
    const tsVector3 positions[2] = {{0.0f, 0.0f, -3.0f}, {7.0f, 7.0f, 2.0f}};
    EXPECT_FLOAT_EQ(1.0f - 0.2f * 2.0f, tsLight_CalcFaceIntensityFlat(lights.pointers.data(), positions, 2,
                                                                      &face, vertices, ATTENUATION));
}

TEST_F(FaceFixture, FaceLightRulesOfBothFormulas)
{
    // Both face formulas stop adding once the sum reaches 1, skip inactive lights and lights at or
    // beyond their range (the normal-weighted one its range, the flat one its flat range), measured
    // from the face's plane. Ranges here are set short of where attenuation alone would end a light.
    const tsVector3 normal{0.0f, 0.0f, 1.0f};
    auto face3 = [&](Lights& l, const tsVector3* p, int n)
    { return tsLight_CalcFaceIntensity(l.pointers.data(), p, n, &face, &normal, vertices, ATTENUATION); };
    auto flat3 = [&](Lights& l, const tsVector3* p, int n)
    { return tsLight_CalcFaceIntensityFlat(l.pointers.data(), p, n, &face, vertices, ATTENUATION); };
    for (int flat = 0; flat < 2; ++flat)
    {
        auto light = [&](Lights& l, const tsVector3* p, int n) { return flat ? flat3(l, p, n) : face3(l, p, n); };
        SCOPED_TRACE(flat ? "flat" : "normal-weighted");

        Lights three({1.0f, 1.0f, 1.0f});
        const tsVector3 above[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        EXPECT_FLOAT_EQ(1.6f, light(three, above, 3)); // 0.8 + 0.8: the third is not consulted

        Lights one({1.0f});
        const tsVector3 at2{0, 0, 2}, at3{0, 0, 3}, at1{0, 0, 1};
        (flat ? one.records[0].flatRange : one.records[0].range) = 2.0f;
        EXPECT_EQ(0.0f, light(one, &at2, 1)); // exactly at the range
        EXPECT_EQ(0.0f, light(one, &at3, 1));
        EXPECT_FLOAT_EQ(0.8f, light(one, &at1, 1));
        // The other formula's range does not apply.
        (flat ? one.records[0].range : one.records[0].flatRange) = 0.5f;
        EXPECT_FLOAT_EQ(0.8f, light(one, &at1, 1));

        one.records[0].active = 0;
        EXPECT_EQ(0.0f, light(one, &at1, 1));
    }
}

TEST_F(FaceFixture, FaceWithoutVerticesGetsNoLight)
{
    Lights lights({1.0f});
    const tsVector3 above{0.0f, 0.0f, 1.0f};
    face.vertexCount = 0;
    EXPECT_EQ(0.0f, tsLight_CalcFaceIntensity(lights.pointers.data(), &above, 1, &face, &face.normal,
                                              vertices, ATTENUATION));
    EXPECT_EQ(0.0f, tsLight_CalcFaceIntensityFlat(lights.pointers.data(), &above, 1, nullptr, vertices,
                                                  ATTENUATION));
}
} // namespace
