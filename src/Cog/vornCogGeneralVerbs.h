#pragma once
// The general verb group, the first registered into the global table: the verbs that serve the
// language itself (message context, messages, sleeping, pulses and timers, random numbers, vectors,
// bits, console printing, the per-instance heap) and, in the same registration order, the verbs that
// act on the world, the view, weapons and multiplayer. The order fixes every verb's symbol id.

#include "vornCogTypes.h"

#include <cstdint>

// Heap slots one instance may ask for: n x 16 bytes stays far from wrapping.
constexpr int32_t VORNCOG_MAX_HEAP = 0x10000;

// The number of names the group registers.
constexpr int VORNCOG_GENERAL_VERB_COUNT = 116;

void vornCogGeneralVerbs_Register(vornCogSymbolTable* table);
// The group's names in registration order.
