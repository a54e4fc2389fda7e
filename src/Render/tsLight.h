#pragma once
// Point lights and the intensity formulas of model lighting. Light falls off linearly with
// distance, is weighted by the cosine between the surface normal and the direction to the light,
// and a point stops gathering light once it is fully lit.

#include "tsFace.h"
#include "tsVector.h"

#include <cstdint>

struct tsLight
{
    int32_t index;    // position in the camera's light list, set when it is added
    int32_t type;     // 2 at creation; the engine's
    int32_t active;   // the face formulas skip a light whose word is 0
    float spare[3];   // zero at creation; not read here
    float intensity;  // light at distance 0
    uint32_t colour;  // 0xRRGGBB; the software formulas do not use it
    int32_t words[2]; // zero at creation
    float range;      // intensity / the camera's first attenuation divisor: where the light ends
    float flatRange;  // intensity / the second divisor, for the formulas without normals
};

tsLight* tsLight_New();
int tsLight_Init(tsLight* light);
void tsLight_Free(tsLight* light);
void tsLight_FreeEntry(tsLight* light);

// Light i of the lights array sits at positions[i]; positions, normals and vertices are all in one
// space. Each out[v] starts at base[v]; lights are taken in order while the value is below 1, and
// the result is not clamped.
void tsLight_CalcVertexIntensities(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                   const tsVector3* normals, const tsVector3* vertices, const float* base,
                                   float* out, int vertexCount, float attenuation);
void tsLight_CalcVertexIntensitiesFlat(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                       const tsVector3* vertices, const float* base, float* out,
                                       int vertexCount, float attenuation);

// The light a face gathers at its first vertex, the distance measured from the face's plane. The
// first form weights by the given normal; the flat form uses the face's own normal for the distance
// only. Inactive lights are skipped. Not clamped; 0 for a face without vertices.
float tsLight_CalcFaceIntensity(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                const tsFace* face, const tsVector3* normal, const tsVector3* vertices,
                                float attenuation);
float tsLight_CalcFaceIntensityFlat(tsLight* const* lights, const tsVector3* positions, int lightCount,
                                    const tsFace* face, const tsVector3* vertices, float attenuation);
