/*
 * Creates light records and computes in software how much light reaches vertices and faces. The
 * two vertex functions share one accumulating loop and differ in the rule they hand it; the two
 * face functions loop for themselves and measure distance from the face's plane. In all four a
 * light in range contributes its intensity less attenuation times distance, and gathering stops
 * once the sum reaches 1. Nothing is kept between calls.
 */
#include "tsLight.h"

#include "tsMath.h"

#include "tsRender.h"

namespace
{
constexpr int32_t TSLIGHT_TYPE_DEFAULT = 2;
constexpr uint32_t TSLIGHT_WHITE = 0xFFFFFF;

const tsVector3* FirstVertex(const tsFace* face, const tsVector3* vertices)
{
    if (!face || face->vertexCount < 1 || !face->vertexIndices || !vertices) return nullptr;
    return &vertices[face->vertexIndices[0]];
}
} // namespace

tsLight* tsLight_New()
{
    auto* light = static_cast<tsLight*>(tsRender_Alloc(sizeof(tsLight)));
    if (!light) return nullptr;
    tsLight_Init(light);
    return light;
}

int tsLight_Init(tsLight* light)
{
    if (!light) return 0;
    *light = tsLight{};
    // The ranges stay 0 from the reset, so a new light adds nothing until they are set.
    light->type = TSLIGHT_TYPE_DEFAULT;
    light->active = 1;
    light->intensity = 1.0f;
    light->colour = TSLIGHT_WHITE;
    return 1;
}

void tsLight_Free(tsLight* light)
{
    tsRender_Free(light);
}

// A light points at no memory of its own, so there is nothing to release apart from the record.
void tsLight_FreeEntry(tsLight*) {}

namespace
{
// Every vertex starts from its base level and takes the lights in turn until it is fully lit; the
// rule says what one light within range adds, given the vertex, the unit direction to the light
// and the distance.
template <typename Rule>
void AccumulateVertexLight(tsLight* const* lights, const tsVector3* positions, int lightCount,
                           const tsVector3* vertices, const float* base, float* out, int vertexCount, Rule rule)
{
    for (int v = 0; v < vertexCount; ++v)
    {
        // Read before out[v] is written, so base and out may be the same array.
        float level = base[v];
        // A vertex starting at 0.4 with lights worth 0.5, 0.3 and 0.2 ends at 1.2: the third is
        // not looked at, so the order of the lights matters.
        for (int i = 0; i < lightCount && level < 1.0f; ++i)
        {
            tsVector3 d;
            tsVector_Sub3(&d, &positions[i], &vertices[v]);
            // d still has its full length here; the rule that needs a direction normalises its own
            // copy.
            level += rule(lights[i], v, d, tsVector_Length3(&d));
        }
        out[v] = level;
    }
}
} // namespace

void tsLight_CalcVertexIntensities(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                   const tsVector3* normals, const tsVector3* vertices, const float* base,
                                   float* out, int vertexCount, float attenuation)
{
    AccumulateVertexLight(lights, positions, lightCount, vertices, base, out, vertexCount,
                          [&](const tsLight* light, int v, tsVector3 d, float dist) {
                              // The falloff stays positive only while range fits the attenuation
                              // passed in: intensity 1 and attenuation 0.5 go with range 2, and at
                              // distance 1.5 leave 0.25.
                              if (dist >= light->range) return 0.0f;
                              tsVector_Normalize3(&d);
                              const float f = tsVector_Dot3(&d, &normals[v]);
                              return f > 0.0f ? f * (light->intensity - attenuation * dist) : 0.0f;
                          });
}

void tsLight_CalcVertexIntensitiesFlat(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                       const tsVector3* vertices, const float* base, float* out,
                                       int vertexCount, float attenuation)
{
    AccumulateVertexLight(lights, positions, lightCount, vertices, base, out, vertexCount,
                          [&](const tsLight* light, int, tsVector3, float dist) {
                              return dist < light->flatRange ? light->intensity - attenuation * dist : 0.0f;
                          });
}

float tsLight_CalcFaceIntensity(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                const tsFace* face, const tsVector3* normal, const tsVector3* vertices,
                                float attenuation)
{
    const tsVector3* p = FirstVertex(face, vertices);
    if (!p) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < lightCount && sum < 1.0f; ++i)
    {
        const tsLight* light = lights[i];
        if (!light->active) continue;
        // The distance is taken from the face's plane, so a light beside a large face still
        // reaches all of it.
        const float dist = tsMath_DistancePointPlane(&positions[i], normal, p);
        // dist is signed: a light behind the plane passes this test, but its cosine below is
        // negative and adds nothing.
        if (dist >= light->range) continue;
        tsVector3 u;
        tsVector_Sub3(&u, &positions[i], p);
        tsVector_Normalize3(&u);
        // A light 3 along the normal from the first vertex and 4 to the side has plane distance 3
        // and cosine 0.6; intensity 1 with attenuation 0.1 then gives 0.6 * 0.7 = 0.42.
        const float b = tsVector_Dot3(normal, &u);
        if (b > 0.0f) sum += b * (light->intensity - attenuation * dist);
    }
    return sum;
}

float tsLight_CalcFaceIntensityFlat(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                    const tsFace* face, const tsVector3* vertices, float attenuation)
{
    const tsVector3* p = FirstVertex(face, vertices);
    if (!p) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < lightCount && sum < 1.0f; ++i)
    {
        const tsLight* light = lights[i];
        if (!light->active) continue;
        const float dist = tsMath_DistancePointPlane(&positions[i], &face->normal, p);
        // Without a normal weight a light behind the face would add more the farther it is; the
        // face is not lit from behind.
        if (dist < 0.0f || dist >= light->flatRange) continue;
        sum += light->intensity - attenuation * dist;
    }
    return sum;
}
