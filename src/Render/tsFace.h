#pragma once
// A polygon face of a model mesh; every world surface embeds one as well.

#include "tsVector.h"

#include <cstdint>

struct tsMaterial;

constexpr int32_t TSFACE_DOUBLE_SIDED = 0x1; // drawn from behind with its winding reversed
constexpr int32_t TSFACE_TRANSLUCENT = 0x2;  // copied to the queued polygon's face flags

struct tsFace
{
    int32_t number; // position in its mesh
    int32_t type;   // TSFACE_ flags
    int32_t geometryMode;
    int32_t lightingMode;
    int32_t textureMode;
    int32_t vertexCount;       // 1..24
    int32_t* vertexIndices;    // into the mesh's vertices
    int32_t* texVertexIndices; // into the texture vertices; null when the material is not textured
    tsMaterial* material;      // or null
    int32_t cel;               // -1: the material's current cel
    tsVector2 textureOffset;   // added to every texture coordinate (scrolling surfaces)
    float extraLight;          // light the face gets whatever the lights around it
    tsVector3 normal;          // unit normal
};

tsFace* tsFace_New();
// Zeros with cel -1. Returns 1.
int tsFace_Init(tsFace* face);
// The index arrays (allocated through the host table) and the record; null is ignored.
void tsFace_Free(tsFace* face);
// The index arrays only, which are nulled.
void tsFace_FreeEntry(tsFace* face);
