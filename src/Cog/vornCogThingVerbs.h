#pragma once
// The thing verb group, the largest: creating, damaging and destroying things, path moves and light,
// per-thing pulse and timer, capture, position and motion, attachment, puppets, models, flags,
// teleporting, the things of a sector, inventory amounts, render modes, physics values, class and
// capture scripts, particles, type flags, items, line of sight, sizes and the explicit sync verbs.
// Registered right after the general group.

#include "vornCogTypes.h"

constexpr int VORNCOG_THING_VERB_COUNT = 156;
constexpr int32_t VORNCOG_MAX_SUBMODE = 42;
constexpr int32_t VORNCOG_PUPPET_TRACKS = 4;
constexpr int VORNCOG_PARSEARG_SIZE = 1024; // 1023 characters and the terminator

void vornCogThingVerbs_Register(vornCogSymbolTable* table);
const char* vornCogThingVerbs_GetName(int position);
