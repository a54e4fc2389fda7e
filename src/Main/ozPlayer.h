#pragma once
// The current player's profile: the name the game runs under, the difficulty, six display options,
// the list of cutscenes already seen, and the profile file "player\NAME\NAME.plr" in the player's own
// folder, with the engine's weapon options and control bindings inside it. Player folders live in
// the user folder (never the game folder, which may be read-only), and every name is checked by the
// player-name rule before it becomes part of a path.

#include "stdHooks.h"
#include <cstddef>
#include <cstdint>

constexpr int OZPLAYER_NAME_SIZE = 32; // 31 characters and a terminator
constexpr int OZPLAYER_MAX_SEEN = 32;
constexpr int OZPLAYER_FILE_VERSION = 1;
constexpr int OZPLAYER_PATH_SIZE = 512;
// The local player's bins that the game layer gives a meaning: the chosen side and the force rank.
constexpr int OZPLAYER_BIN_SIDE = 18;
constexpr int OZPLAYER_BIN_RANK = 20;

struct ozPlayerOptions
{
    int fullSubtitles;
    int disableCutscenes;
    int rotateOverlayMap;
    int drawStatus;
    int crosshair;
    int saberCam;
};

struct ozSeenCutscene
{
    char fileName[OZPLAYER_NAME_SIZE];
    int disc;
};

// The engine's blocks inside a profile and the engine state a new profile resets, registered by the
// program's start-up; a slot left null is skipped (a profile then holds no such block).
struct ozPlayerEngineHooks
{
    int (*writeWeaponConfig)();  // the weapon-option lines, on the open output file
    int (*readWeaponConfig)();   // reads on from the current line of the open input file
    int (*writeBindings)();
    int (*readBindings)();
    void (*setDefaultBindings)();
    void (*setDefaultWeapons)();
    void (*bindForceKeys)();     // the game's extra keys, F1..F8
    void (*clearRankAndSide)();  // the local player's rank and chosen side bins to 0
    void (*setDifficulty)(int difficulty);
    int (*controlIsOpen)();
    void (*controlClose)();
    void (*controlOpen)();
};
inline constexpr stdHookSlot OZPLAYER_ENGINE_SLOTS[] = {
    STD_HOOK(ozPlayerEngineHooks, writeWeaponConfig),
    STD_HOOK(ozPlayerEngineHooks, readWeaponConfig),
    STD_HOOK(ozPlayerEngineHooks, writeBindings),
    STD_HOOK(ozPlayerEngineHooks, readBindings),
    STD_HOOK(ozPlayerEngineHooks, setDefaultBindings),
    STD_HOOK(ozPlayerEngineHooks, setDefaultWeapons),
    STD_HOOK(ozPlayerEngineHooks, bindForceKeys),
    STD_HOOK(ozPlayerEngineHooks, clearRankAndSide),
    STD_HOOK(ozPlayerEngineHooks, setDifficulty),
    STD_HOOK(ozPlayerEngineHooks, controlIsOpen),
    STD_HOOK(ozPlayerEngineHooks, controlClose),
    STD_HOOK(ozPlayerEngineHooks, controlOpen),
};
inline constexpr stdHookTable ozPlayer_engineTable = STD_HOOK_TABLE("ozPlayerEngineHooks", ozPlayerEngineHooks, OZPLAYER_ENGINE_SLOTS);
static_assert(stdHooks_Covers(ozPlayer_engineTable));
void ozPlayer_SetEngineHooks(const ozPlayerEngineHooks* hooks);
// The profile's difficulty (clamped to 0..2), given to the engine's mode block at once.
void ozPlayer_SetDifficulty(int difficulty);
const ozPlayerEngineHooks* ozPlayer_GetEngineHooks();

// The current player.
extern char16_t ozPlayer_name[OZPLAYER_NAME_SIZE];
extern int ozPlayer_difficulty; // 0 easy, 1 medium, 2 hard
extern ozPlayerOptions ozPlayer_options;
extern ozSeenCutscene ozPlayer_seen[OZPLAYER_MAX_SEEN];
extern int ozPlayer_numSeen;

// The options' defaults.
void ozPlayer_ResetOptions();

// The player-name rule, which every profile and character name passes before it is used: not empty,
// at most 31 characters, only the allowed characters (printable ASCII except \ / : * ? " < . > | and
// a set of Latin-1 letters), not blank only and not ending in a blank.
int ozPlayer_IsValidName(const char16_t* name);
int ozPlayer_IsValidNameAscii(const char* name);

// Paths in the user folder: "player", "player\NAME", "player\NAME\NAME.plr". 0 when there is no user
// folder or the name fails the rule.
int ozPlayer_GetPlayerRoot(char* path, size_t size);
int ozPlayer_GetPlayerFolder(const char16_t* name, char* path, size_t size);
int ozPlayer_GetProfilePath(const char16_t* name, char* path, size_t size);

// Narrows a name to at most 31 8-bit characters (above 255: '?').
void ozPlayer_NarrowName(char* out, const char16_t* name);

int ozPlayer_CreatePlayer(const char16_t* name);
int ozPlayer_ReadPlayerFile(const char16_t* name);
void ozPlayer_WritePlayerFile(const char16_t* name);
int ozPlayer_AddSeenCutscene(int disc, const char* fileName);

// The blocks alone, on the already open output or input file.
int ozPlayer_WriteOptions();
int ozPlayer_ReadOptions();
int ozPlayer_WriteCutsceneList();
int ozPlayer_ReadCutsceneList();
