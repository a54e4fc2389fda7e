#pragma once
// The sound verb group: sounds played on a thing, at a point or without position, changing and
// stopping a playing channel, sector ambient sounds and CD music. Registered after the surface group.

#include "vornCogTypes.h"

constexpr int VORNCOG_SOUND_VERB_COUNT = 13;

void vornCogSoundVerbs_Register(vornCogSymbolTable* table);
const char* vornCogSoundVerbs_GetName(int position);
