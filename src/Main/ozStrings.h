#pragma once
// The game's string table: every text the game shows is a key ("GUI_...", "ERR_...", "HUD_...")
// looked up when it is shown, in the game table first and in the script string table second, so
// scripts and episodes can bring texts of their own. The table is read through the host file slots,
// so an episode archive or the "-path" folder can replace it.

#include "stdStrTable.h"

constexpr const char* OZSTRINGS_FILE = "ui\\ozstrings.uni";

// Loads the game table; a missing or damaged file leaves it empty (the loader reports it). Returns 1.
int ozStrings_Startup();
void ozStrings_Shutdown();

// The script string table belongs to the game's script verbs, which load it at start-up and after
// every episode read; they hand it here so lookups fall back on it (null: none).
void ozStrings_SetScriptTable(const tStrTable* table);

// The text of the key, game table first; null when neither table has it.
const char16_t* ozStrings_FindText(const char* key);
// The same, never null: a missing key comes back as itself, widened into the string-table module's
// one shared buffer (63 characters), which the next miss overwrites.
const char16_t* ozStrings_GetText(const char* key);
