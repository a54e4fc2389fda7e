#pragma once
// The game's script verbs and the script string table "misc\cogStrings.uni", whose "COG_%05d" entries
// hold the texts scripts show by number and whose other keys give levels their titles and story lines.
// The table is read at start-up and again after every episode read, so an episode's own copy of the
// file takes effect.
//
// The verbs drive the first-person weapon, the blade, invisibility and invulnerability, the game flags
// of things, the end of the level and texts built piece by piece in one buffer of 128 characters. A
// verb that changes what the other machines see sends it through the game's messages, under the
// verbs' synchronisation rule (vornCogBridge_SyncAllowed).

#include "stdHooks.h"
#include "stdStrTable.h"

#include <cstddef>

struct vornThing;

constexpr const char* OZCOG_STRINGS_FILE = "misc\\cogStrings.uni";
constexpr int OZCOG_TEXT_SIZE = 128;       // characters of the text buffer
constexpr int OZCOG_PIECE_SIZE = 130;      // a formatted piece, before it is appended
constexpr int OZCOG_SEND_SIZE = 128;       // 127 8-bit characters and a terminator
constexpr int OZCOG_VERB_COUNT = 37;
constexpr int OZCOG_DEST_EVERYONE = -3;
constexpr int OZCOG_DEST_LOCAL = -1;
constexpr int OZCOG_BIN_SIDE = 18;
constexpr uint32_t OZCOG_TYPE_INVULNERABLE = 0x8;
constexpr uint32_t OZCOG_SYNC_STATE = 0x2;

// The game's messages the verbs send; filled by the module that writes them. Null slots send nothing.
struct ozCogNetHooks
{
    void (*sendSaberState)(vornThing* thing);  // the sweep's values
    void (*sendSaberInfo)(vornThing* thing);   // the blade's materials, sizes and sparks
    void (*sendCharacter)(vornThing* thing);
    void (*sendWeaponMesh)(vornThing* thing);  // with the twinkle counts
    void (*sendText)(int destination, int text); // a player slot, or -1 for everyone
    void (*sendEndLevel)(int success);
    void (*sendChat)(const char* text, int destination, int sender); // -1: everyone
};
inline constexpr stdHookSlot OZCOG_NET_SLOTS[] = {
    STD_HOOK(ozCogNetHooks, sendSaberState),
    STD_HOOK(ozCogNetHooks, sendSaberInfo),
    STD_HOOK(ozCogNetHooks, sendCharacter),
    STD_HOOK(ozCogNetHooks, sendWeaponMesh),
    STD_HOOK(ozCogNetHooks, sendText),
    STD_HOOK(ozCogNetHooks, sendEndLevel),
    STD_HOOK(ozCogNetHooks, sendChat),
};
inline constexpr stdHookTable ozCog_netTable = STD_HOOK_TABLE("ozCogNetHooks", ozCogNetHooks, OZCOG_NET_SLOTS);
static_assert(stdHooks_Covers(ozCog_netTable));
void ozCog_SetNetHooks(const ozCogNetHooks* hooks);
const ozCogNetHooks* ozCog_GetNetHooks();

// Registers the verbs (the script core must be started), loads the string table and hands it to the
// game's strings as their fallback. Returns 1.
int ozCog_Startup();
void ozCog_Shutdown();
// Frees the table and reads it again; the load's result.
int ozCog_LoadStrings();
// The table (empty when the file is missing); never null.
const tStrTable* ozCog_GetStrings();
// The text of a number: "COG_%05d" in the script table, else the game's strings (never null).
const char16_t* ozCog_GetText(int number);

// The text buffer the string verbs build.
const char16_t* ozCog_GetTextBuffer();
// Appends a piece when the whole of it fits in the 128 characters; 1 when it was appended.
int ozCog_AppendText(const char16_t* piece);
