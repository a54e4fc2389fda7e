#pragma once
// The surface verb group: a surface's material and cel, flags, adjoin flags, the render modes of its
// face, light, texture scrolling and geometry, and the world's two sky offsets. Registered after the
// AI group.

#include "vornCogTypes.h"

#include "tsVector.h"

struct vornSurface;

constexpr int VORNCOG_SURFACE_VERB_COUNT = 42;
// Sky scroll kinds of the value animations.
constexpr int32_t VORNCOG_SKY_HORIZON = 512;
constexpr int32_t VORNCOG_SKY_CEILING = 1024;

void vornCogSurfaceVerbs_Register(vornCogSymbolTable* table);
const char* vornCogSurfaceVerbs_GetName(int position);

// The surface's centre: the average of its vertices, moved 0.0002 along the normal when that point is
// not inside its sector. 1 when the final point is inside.
int vornCogSurfaceVerbs_GetCenter(const vornSurface* surface, tsVector3* out);
