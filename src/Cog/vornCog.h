#pragma once
// The script core: the global symbol table with every verb, message name and global variable, the
// verb registry behind verb values, and the registration entry points of the verb groups.

#include "vornCogTypes.h"

#include <cstdint>

constexpr int VORNCOG_MAX_VERBS = VORNCOG_GLOBAL_SYMBOLS;
constexpr int VORNCOG_SCRIPT_HASH_HINT = 256;

// Message ids.
constexpr int32_t VORNCOG_MSG_ACTIVATE = 1;
constexpr int32_t VORNCOG_MSG_REMOVED = 2;
constexpr int32_t VORNCOG_MSG_STARTUP = 3;
constexpr int32_t VORNCOG_MSG_TIMER = 4;
constexpr int32_t VORNCOG_MSG_BLOCKED = 5;
constexpr int32_t VORNCOG_MSG_ENTERED = 6;
constexpr int32_t VORNCOG_MSG_EXITED = 7;
constexpr int32_t VORNCOG_MSG_CROSSED = 8;
constexpr int32_t VORNCOG_MSG_SIGHTED = 9;
constexpr int32_t VORNCOG_MSG_DAMAGED = 10;
constexpr int32_t VORNCOG_MSG_ARRIVED = 11;
constexpr int32_t VORNCOG_MSG_KILLED = 12;
constexpr int32_t VORNCOG_MSG_PULSE = 13;
constexpr int32_t VORNCOG_MSG_TOUCHED = 14;
constexpr int32_t VORNCOG_MSG_CREATED = 15;
constexpr int32_t VORNCOG_MSG_LOADING = 16;
constexpr int32_t VORNCOG_MSG_SELECTED = 17;
constexpr int32_t VORNCOG_MSG_DESELECTED = 18;
constexpr int32_t VORNCOG_MSG_AUTOSELECT = 19;
constexpr int32_t VORNCOG_MSG_CHANGED = 20;
constexpr int32_t VORNCOG_MSG_DEACTIVATED = 21;
constexpr int32_t VORNCOG_MSG_SHUTDOWN = 22;
constexpr int32_t VORNCOG_MSG_RESPAWN = 23;
constexpr int32_t VORNCOG_MSG_AIEVENT = 24;
constexpr int32_t VORNCOG_MSG_SKILL = 25;
constexpr int32_t VORNCOG_MSG_TAKEN = 26;
constexpr int32_t VORNCOG_MSG_USER0 = 27; // user0 to user7: 27 to 34
constexpr int32_t VORNCOG_MSG_NEWPLAYER = 35;
constexpr int32_t VORNCOG_MSG_FIRE = 36;
constexpr int32_t VORNCOG_MSG_JOIN = 37;
constexpr int32_t VORNCOG_MSG_LEAVE = 38;
constexpr int32_t VORNCOG_MSG_SPLASH = 39;
constexpr int32_t VORNCOG_MSG_TRIGGER = 40;

// The global table (capacity VORNCOG_GLOBAL_SYMBOLS, ids from VORNCOG_GLOBAL_ID_BASE); null while the
// core is not started.
extern vornCogSymbolTable* vornCog_globalTable;

// Creates the global table and the script-name hash and registers the verb groups, the message names
// and global0 to global15, in that order. 1, or 0 after its message when an allocation fails.
int vornCog_Startup();
void vornCog_Shutdown();
int vornCog_IsStarted();

// Adds name to table holding a verb value: the index of handler in the verb registry. The first
// registration of a name stays the one lookups find. A full table reports "No space for COG symbol
// %s." and the verb does not exist. 1 or 0.
int vornCog_RegisterVerb(vornCogSymbolTable* table, vornCogVerbFn handler, const char* name);
// Adds name holding the message id as an int. 1 or 0.
int vornCog_RegisterMessage(vornCogSymbolTable* table, int32_t id, const char* name);
// Adds name holding a flex given as its bits. 1 or 0.
int vornCog_RegisterGlobal(vornCogSymbolTable* table, const char* name, uint32_t flexBits);

// The handler a verb value's index names; null for an index the registry does not hold. Indices start
// at 1: index 0 names no verb.
vornCogVerbFn vornCog_GetVerb(uint32_t index);
int vornCog_GetVerbCount();

// The first message name registered for an id ("activate" for 1), or null.
const char* vornCog_GetMessageName(int32_t id);
