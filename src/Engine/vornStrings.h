#pragma once
// The engine's own string table ("misc\vornStrings.uni"): texts the engine shows the player, looked up
// by key. A missing table is no error: every lookup then gives its key back.

constexpr const char* VORNSTRINGS_FILE = "misc\\vornStrings.uni";

// Always 1.
int vornStrings_Startup();
void vornStrings_Shutdown();
// The text of the key, or the key itself widened (in a buffer the next such call reuses).
const char16_t* vornStrings_Get(const char* key);
