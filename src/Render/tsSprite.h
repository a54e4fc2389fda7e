#pragma once
// Sprites: a flat rectangle that always faces the camera, painted with a material, at a fixed offset
// from its thing's position in camera space. The engine builds sprites from its sprite files and draws
// them as render things of kind TS_THING_SPRITE, choosing the cel with the thing's cel override.

#include "tsFace.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsThing;

constexpr int TSSPRITE_NAME_SIZE = 32;

struct tsSprite
{
    char name[TSSPRITE_NAME_SIZE];
    int32_t type;  // kept for the engine
    float radius;  // the culling sphere: the half diagonal
    float width;   // world units
    float height;
    float halfWidth;
    float halfHeight;
    tsFace face;              // double-sided, four vertices, the material, modes and extra light
    tsVector2* texVertices;   // four (u, v) pairs, with geometry mode 4 or more; else null
    tsVector3 offset;         // added to the thing's position in camera space
};

tsSprite* tsSprite_New(int32_t type, const char* name, const char* materialName, float width, float height,
                       int32_t geometryMode, int32_t lightingMode, int32_t textureMode, float extraLight,
                       const tsVector3* offset);
// Sets the sprite up with the material of that name (tsMaterial_Load). 0, owning nothing, when the
// material does not load, an array cannot be allocated, or a textured sprite's material has no
// textured cel 0 to take its texture coordinates from.
int tsSprite_Init(tsSprite* sprite, const char* name, int32_t type, const char* materialName, float width,
                  float height, int32_t geometryMode, int32_t lightingMode, int32_t textureMode, float extraLight,
                  const tsVector3* offset);
// The arrays and the record; nothing for null. The material belongs to whoever loaded it.
void tsSprite_Free(tsSprite* sprite);
// The texture coordinates and the face's index arrays.
void tsSprite_FreeEntry(tsSprite* sprite);
// Queues the rectangle; 1 when a polygon was queued, else 0.
int tsSprite_Draw(tsThing* thing, const tsMatrix34* placement);

// The texel size of level 0 of cel 0's texture, for the texture coordinates of sprites and beams; 0
// when the material has no such texture.
struct tsMaterial;
int tsSprite_CelSize(const tsMaterial* material, float* width, float* height);
