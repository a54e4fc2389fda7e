#pragma once
// The player verb group: inventory bins and goals, players, teams and scores, backpacks, the weapon
// options and repeated use of bins. Registered last of the groups, after the sector group and before
// the message names.

#include "vornCogTypes.h"

constexpr int VORNCOG_PLAYER_VERB_COUNT = 41;
constexpr int VORNCOG_GOAL_COUNT = 100;
constexpr int VORNCOG_GOAL_FIRST_BIN = 100; // goal n is bin 100 + n

void vornCogPlayerVerbs_Register(vornCogSymbolTable* table);
// The group's names in registration order; null past the end.
const char* vornCogPlayerVerbs_GetName(int position);
