#pragma once
// The sector verb group: tint, light, colormap, thrust, flags and adjoin rendering of a sector, and
// what it holds (things, players, vertices, surfaces). Registered after the sound group.

#include "vornCogTypes.h"

constexpr int VORNCOG_SECTOR_VERB_COUNT = 28;

void vornCogSectorVerbs_Register(vornCogSymbolTable* table);
// The group's names in registration order; null past the end.
const char* vornCogSectorVerbs_GetName(int position);
