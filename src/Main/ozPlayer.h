#pragma once
// The current player's profile: the name the game runs under, the difficulty, six display options,
// the list of cutscenes already seen, and the profile file "player\NAME\NAME.plr" in the player's own
// folder, with the engine's weapon options and control bindings inside it. Player folders live in
// the user folder (never the game folder, which may be read-only), and every name is checked by the
// player-name rule before it becomes part of a path.

#include "ozSaber.h"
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

// The profile's options, each an int used as a flag, in the order of the option block.
struct ozPlayerOptions
{
    int fullSubtitles;    // every cutscene subtitle, not only those marked as always shown
    int disableCutscenes; // the episode's cutscenes are skipped
    int rotateOverlayMap; // handed to the overlay map when the head-up display opens
    int drawStatus;       // kept and written back only: no screen of this game reads it
    int crosshair;        // the crosshair is drawn
    int saberCam;         // for the scripts' "ozgetsabercam"
};
// At program start and for a new player.
inline constexpr ozPlayerOptions OZPLAYER_DEFAULT_OPTIONS = {
    .fullSubtitles = 0,
    .disableCutscenes = 0,
    .rotateOverlayMap = 1,
    .drawStatus = 1,
    .crosshair = 0,
    .saberCam = 0,
};
// The option block is six lines in this order, and a line that does not parse ends it with the line
// used up: a seventh line in the block would make today's profiles lose their first weapon word and
// with it the weapon block (and an older program would lose the same reading a new profile). A new
// option therefore goes after the cutscene list, read only when it is there: an old profile keeps
// every value and takes the new option's default, and an older program stops reading before it.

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
    // The engine's player takes the profile's name: its saves go to that player's folder.
    void (*setPlayerName)(const char16_t* name);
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
    STD_HOOK(ozPlayerEngineHooks, setPlayerName),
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
// 1 when the profile is in place; 0 (the old file kept, the failure logged) when a write, the close
// or the rename failed. A profile whose file cannot be opened is left alone.
int ozPlayer_WritePlayerFile(const char16_t* name);
int ozPlayer_AddSeenCutscene(int disc, const char* fileName);

// The blocks alone, on the already open output or input file.
int ozPlayer_WriteOptions();
int ozPlayer_ReadOptions();
int ozPlayer_WriteCutsceneList();
int ozPlayer_ReadCutsceneList();

// The game records of the running level -------------------------------------------------------------
// One record per engine player slot (slot i owns record i) and one for each of the first 16 armed
// actors (actors with type flag 0x200) in the world's thing order; later armed actors get none and
// never show or swing a blade. A linked thing points to its record and carries thing flag 0x200000.

struct tsModel3;
struct vornThing;

constexpr int OZPLAYER_MAX_RECORDS = 32;
constexpr int OZPLAYER_MAX_ARMED = 16;
constexpr int OZPLAYER_TWINKLE_MIN = 8;
constexpr int OZPLAYER_TWINKLE_MAX = 16;
constexpr uint32_t OZPLAYER_TWINKLE_PERIOD_MS = 2000; // between bursts
constexpr uint32_t OZPLAYER_TWINKLE_STEP_MS = 40;     // between the twinkles of a burst
constexpr const char* OZPLAYER_TWINKLE_TEMPLATE = "+twinkle";
constexpr int OZPLAYER_BIN_SEE_PERSUADED = 23; // while active, persuaded things show as themselves
constexpr float OZPLAYER_WAGGLE_MAX_STEP = 0.02f;
constexpr int OZPLAYER_FIRST_PERSON_CAMERAS = 4; // camera kinds below this show the weapon view

// The default blade.
constexpr const char* OZPLAYER_SABER_SIDE = "sabergreen1.mat";
constexpr const char* OZPLAYER_SABER_TIP = "sabergreen0.mat";
constexpr float OZPLAYER_SABER_BASE_WIDTH = 0.0032f;
constexpr float OZPLAYER_SABER_TIP_WIDTH = 0.0018f;
constexpr float OZPLAYER_SABER_LENGTH = 0.12f;
constexpr const char* OZPLAYER_SPARKS_WALL = "+ssparks_wall";
constexpr const char* OZPLAYER_SPARKS_BLOOD = "+ssparks_blood";
constexpr const char* OZPLAYER_SPARKS_SABER = "+ssparks_saber";

extern ozPlayerInfo ozPlayer_records[OZPLAYER_MAX_RECORDS];
extern int ozPlayer_recordCount;
extern ozPlayerInfo ozPlayer_armed[OZPLAYER_MAX_ARMED];
extern int ozPlayer_armedCount;

// Links the records, then the waggle rotation to the identity.
void ozPlayer_OpenLevel();
void ozPlayer_LinkRecords();
// Every player record gets its owner, the twinkle counts 8 and 16, no super flags and the default blade.
void ozPlayer_SetupDefaultSabers();
// Releases the records' render data, unlinks their things and zeroes every record.
void ozPlayer_FreeRecords();
// The local player's record (null when the local slot has none).
ozPlayerInfo* ozPlayer_GetLocalRecord();
// The local player's super flags as bits (1 ammunition, 2 health, 4 force); 0 without a record.
uint32_t ozPlayer_GetSuperFlags();

// The first-person weapon view ----------------------------------------------------------------------

struct ozPlayerWaggle
{
    tsVector3 vector; // amplitudes in degrees: pitch, yaw, roll
    float speed;
    float phase; // degrees
    tsVector3 angles; // of the rotation: pitch, yaw, roll
    tsMatrix34 rotation;
};
extern ozPlayerWaggle ozPlayer_waggle;

void ozPlayer_SetPovModel(ozPlayerInfo* rec, tsModel3* model);
void ozPlayer_SetWaggle(vornThing* thing, const tsVector3* vector, float speed);
// One step of the waggle for the owner's last move: the phase moves on, the rotation follows.
void ozPlayer_StepWaggle(const vornThing* owner);
void ozPlayer_DrawWeaponView();
void ozPlayer_DrawThingHook(vornThing* thing);
// One frame of a persuaded thing's twinkles (the thing is unseen by the local player).
void ozPlayer_Twinkle(vornThing* thing, ozPlayerInfo* rec);
