#pragma once
// Saved games (.ozs) in the player's folder: a fixed header, the game layer's own data, the level's
// name, the game time and the mode block, then the whole world as records of the message stream,
// written through its save-file channel. A load opens (or resets) the level and replays the records
// through the same handlers that keep multiplayer peers in step.
//
// Saves and loads are requested at any time (menus, hot keys, scripts, a dead player's restart) and
// performed at the end of the next engine tick, so a save never sees a half-updated frame and a load
// never replaces the world while the tick walks it.
//
// A save is written to a temporary file beside its target, every write checked, and renamed over it
// only when all of it reached the disk: a full disk or a crash half way leaves the old save. A load
// reads the file whole and through the bounds-checked byte reader: a record longer than a message, a
// tail too short for a record, a name not terminated inside its field or not safe, a world of another
// level than the header's, and a handler that refuses its message fail the load, and a failed load
// closes the level.
//
// The format (version 6, little-endian): the 1580-byte header; the game layer's block; the level file
// name (32 bytes); the game time (4); the mode block (24); then records, each a message id (2), a
// sequence (2), a payload length (4) and the payload: the message stream's own messages, among them
// message 12 (a thing's whole record), each followed for an actor, corpse or player by message 44 (its
// maximum health, which message 12 has no field for), and message 10 (a looping sound), followed for a
// loop on a thing or at a point by message 43 (its volume). A record of an id no handler takes is
// passed over (told once a load in the log), so files with and without 44 and 43 load alike and the
// version stays 6.
//
// The records end with the end record (id 0, empty), and nothing follows it. A save without it is
// refused: a file cut at a record boundary, even one cut right after its mode block, would otherwise
// load as a whole world with its things missing.

#include "stdBytes.h"
#include "stdHooks.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t VORNSAVEGAME_VERSION = 6;
constexpr int VORNSAVEGAME_NAME_SIZE = 128;
constexpr int VORNSAVEGAME_DESCRIPTION_SIZE = 256;
constexpr int VORNSAVEGAME_BINS = 200;
constexpr size_t VORNSAVEGAME_HEADER_SIZE = 1580;
constexpr size_t VORNSAVEGAME_LEVEL_SIZE = 32;
constexpr size_t VORNSAVEGAME_MODE_SIZE = 24;
// A save larger than this is not one of ours: the load refuses it before reading it into memory.
constexpr size_t VORNSAVEGAME_MAX_FILE = 64u * 1024u * 1024u;

// The last record of every save: id 0 (no message has it), empty. A file without it was cut short.
constexpr uint16_t VORNSAVEGAME_END_ID = 0;

// Pending operations.
constexpr int VORNSAVEGAME_NONE = 0;
constexpr int VORNSAVEGAME_LOAD = 1;
constexpr int VORNSAVEGAME_SAVE = 2;
constexpr int VORNSAVEGAME_LOAD_RESPAWN = 3;

struct vornSaveHeader
{
    int32_t version;
    char episodeName[VORNSAVEGAME_NAME_SIZE];
    char levelFile[VORNSAVEGAME_NAME_SIZE];
    float health;
    float maxHealth;
    float bins[VORNSAVEGAME_BINS];
    char16_t description[VORNSAVEGAME_DESCRIPTION_SIZE];
};

// The game layer's part (each may be null). writeGameData writes its block through the data-file
// writer's output file right after the header and returns 0 when a write failed; readGameData reads
// the same block from the reader and returns 0 when it is damaged (the load then fails).
struct vornSaveGameHooks
{
    void (*afterSave)();
    void (*loadBeforeWorldState)();
    void (*loadDone)();
    int (*writeGameData)();
    int (*readGameData)(tByteReader* r);
};
inline constexpr stdHookSlot VORNSAVEGAME_HOOK_SLOTS[] = {
    STD_HOOK(vornSaveGameHooks, afterSave),
    STD_HOOK(vornSaveGameHooks, loadBeforeWorldState),
    STD_HOOK(vornSaveGameHooks, loadDone),
    STD_HOOK(vornSaveGameHooks, writeGameData),
    STD_HOOK(vornSaveGameHooks, readGameData),
};
inline constexpr stdHookTable vornSaveGame_hookTable =
    STD_HOOK_TABLE("vornSaveGameHooks", vornSaveGameHooks, VORNSAVEGAME_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornSaveGame_hookTable));

int vornSaveGame_Startup();
void vornSaveGame_Shutdown();

void vornSaveGame_SetHooks(const vornSaveGameHooks* hooks);
const vornSaveGameHooks* vornSaveGame_GetHooks();

// The path of a file in the local player's folder of the user folder ("player/<name>/<file>"); an
// empty file gives the folder. 0 when it does not fit or the file name is not a plain, safe name.
int vornSaveGame_MakePath(char* buf, size_t size, const char* file);

// Requests a save; 0 when refused: a multiplayer world runs, the local player is dead, the name is not
// a plain file name, or the file exists and overwrite is 0. description null: the file name.
int vornSaveGame_Save(const char* file, int overwrite, int remember, const char16_t* description);
// Requests a load (3 when respawnAfter: the local player respawns after it); 0 when the file cannot
// be opened (told when something is there under its name: a folder, a pipe). Without an open world it loads at once and returns the load's result.
int vornSaveGame_Load(const char* file, int respawnAfter, int remember);
// Performs the pending operation (the end of every engine tick). 1 after a load, else 0.
int vornSaveGame_Process();
// Whether the last save performed reached the disk (its file renamed into place): the save screen
// tells the player when it did not, rather than closing as if the game were saved.
int vornSaveGame_LastSaveWritten();
int vornSaveGame_GetPending();

// The header of the next save from the world as it stands (a save request fills it itself);
// description null: the file name.
void vornSaveGame_FillHeader(const char16_t* description, const char* file);
// Writes a save file now (the pending save's work); 1 only when the file is in place.
int vornSaveGame_WriteFile(const char* path, int remember);
// Loads a save file now; 1 ok, 0 failed (the level is then closed).
int vornSaveGame_LoadFile(const char* path);
// The world-state records in their order on the given channels; 0 when the mask has no bit of the
// current sync mode.
int vornSaveGame_WriteWorldState(uint32_t channelMask);

// The header of a save read from its first bytes; 0 when short or of another version.
int vornSaveGame_ReadHeader(tByteReader* r, vornSaveHeader* out);
int vornSaveGame_WriteHeader(tByteWriter* w, const vornSaveHeader* header);

// The level-start save's request (the level-start table's row, single play only).
void vornSaveGame_LevelStart();
