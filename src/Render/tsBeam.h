#pragma once
// Beams: a straight glowing band from a thing's position along the thing's forward axis, drawn as a
// screen-aligned quad whose width may differ at its two ends, with a camera-facing square cap at each
// end. The game layer builds its beams (the blade) and draws them as render things of kind
// TS_THING_BEAM, choosing the cel with the thing's cel override.

#include "tsFace.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsThing;

constexpr int TSBEAM_NAME_SIZE = 32;

struct tsBeam
{
    char name[TSBEAM_NAME_SIZE];
    float length;    // from the base (the thing's position) along its local +y to the tip
    float baseWidth; // half-width of the band at the base, and half size of the base cap
    float tipWidth;  // the same at the tip
    int32_t geometryMode; // kept; drawing uses the faces' modes
    int32_t lightingMode;
    int32_t textureMode;
    tsFace bodyFace; // four vertices, the body material
    tsFace capFace;  // four vertices, the cap material
    tsVector2* bodyTexVertices; // four (u, v) pairs with geometry mode 4 or more; else null
    tsVector2* capTexVertices;
};

tsBeam* tsBeam_New(const char* name, const char* bodyMaterialName, const char* capMaterialName, float length,
                   float baseWidth, float tipWidth, int32_t geometryMode, int32_t lightingMode, int32_t textureMode,
                   float extraLight);
// Sets the beam up with the two materials of those names (tsMaterial_Load). 0, owning nothing, when a
// material does not load, an array cannot be allocated, or a textured beam's material has no textured
// cel 0 to take its texture coordinates from.
int tsBeam_Init(tsBeam* beam, const char* name, const char* bodyMaterialName, const char* capMaterialName,
                float length, float baseWidth, float tipWidth, int32_t geometryMode, int32_t lightingMode,
                int32_t textureMode, float extraLight);
// The arrays and the record; nothing for null. The materials belong to whoever loaded them.
void tsBeam_Free(tsBeam* beam);
// The four index arrays and the two texture-coordinate arrays.
void tsBeam_FreeEntry(tsBeam* beam);
// Queues the tip cap, the base cap and the body, in that order. 1.
int tsBeam_Draw(tsThing* thing, const tsMatrix34* placement);
// One face of the beam from four camera-space corners: the submit result, or 0.
int tsBeam_DrawFace(tsThing* thing, const tsFace* face, const tsVector3* corners, const tsVector2* texVertices);
