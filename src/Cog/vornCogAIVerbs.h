#pragma once
// The AI verb group: level scripts read and change an AI actor's mode word, give it move and look goals,
// make it jump, flee or attack a target, swap its AI class, and ask what a thing can see. Registered
// after the thing verbs and before the surface verbs. None of these send anything to other machines:
// the AI runs on every machine and its state travels with the engine's AI state.

#include "vornCogTypes.h"

constexpr int VORNCOG_AI_VERB_COUNT = 18;
// Things the view queries collect at most.
constexpr int VORNCOG_VIEW_MAX = 32;

void vornCogAIVerbs_Register(vornCogSymbolTable* table);
const char* vornCogAIVerbs_GetName(int position);
