#pragma once
// The game's script verbs and the script string table "misc\cogStrings.uni", whose "COG_%05d" entries
// hold the texts scripts show by number and whose other keys give levels their titles and story lines.
// The table is read at start-up and again after every episode read, so an episode's own copy of the
// file takes effect. (The verbs themselves join with the module's later work.)

#include "stdStrTable.h"

constexpr const char* OZCOG_STRINGS_FILE = "misc\\cogStrings.uni";

// Loads the string table and hands it to the game's strings as their fallback. Returns 1.
int ozCog_Startup();
void ozCog_Shutdown();
// Frees the table and reads it again; the load's result.
int ozCog_LoadStrings();
// The table (empty when the file is missing); never null.
const tStrTable* ozCog_GetStrings();
