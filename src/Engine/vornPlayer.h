#pragma once
// Players: the 32 engine player slots, who plays in each, which player thing of the level it drives,
// where it starts, its inventory, its two palette effects and its multiplayer counters. One slot is
// the local player. The module binds the level's player things to slots when a level opens, runs the
// local player's per-frame step (fading screen effects, weapon and bin repeats, falling to death) and
// handles a player's death, the end of dying, the restart after death and the respawn at a start.

#include "stdHooks.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct vornSector;
struct vornThing;
struct vornWorld;

constexpr int VORNPLAYER_MAX = 32;
constexpr int VORNPLAYER_NAME_SIZE = 32;
constexpr int VORNPLAYER_BINS = 200;
constexpr int VORNPLAYER_SAVE_NAME_SIZE = 128;

// Slot flags.
constexpr uint32_t VORNPLAYER_IN_USE = 0x1;
constexpr uint32_t VORNPLAYER_HAS_THING = 0x2;
constexpr uint32_t VORNPLAYER_NETWORK = 0x4;

// Inventory slot flags.
constexpr uint32_t VORNINV_CHANGED = 0x1;
constexpr uint32_t VORNINV_ACTIVATED = 0x2;
constexpr uint32_t VORNINV_AVAILABLE = 0x4;
constexpr uint32_t VORNINV_NEW = 0x8;

// Actor type flags the player code reads and writes.
constexpr uint32_t VORNPLAYER_TYPE_HEAD_PITCH = 0x1;
constexpr uint32_t VORNPLAYER_TYPE_CENTERING = 0x2;
constexpr uint32_t VORNPLAYER_TYPE_CENTERED = 0x10;
constexpr uint32_t VORNPLAYER_TYPE_0x2000 = 0x2000;
constexpr uint32_t VORNPLAYER_TYPE_FROZEN = 0x200000;  // no movement from the controls
constexpr uint32_t VORNPLAYER_TYPE_FALLING = 0x400000; // falling to its death
constexpr uint32_t VORNPLAYER_TYPE_NO_IDLE = 0x800000;

constexpr uint32_t VORNPLAYER_SECTOR_PIT = 0x40;    // a sector whose fall kills
constexpr float VORNPLAYER_PIT_SPEED = -3.0f;        // vertical speed below which the pit takes a player
constexpr uint32_t VORNPLAYER_RESPAWN_DELAY_MS = 3000;
constexpr uint32_t VORNPLAYER_DEBUG_RESPAWN = 0x100; // engine debug flag: a death respawns in single play
constexpr int VORNPLAYER_MSG_KILLED = 12;
constexpr int VORNPLAYER_MSG_NEWPLAYER = 35;
constexpr const char* VORNPLAYER_AUTOSAVE_PREFIX = "_OZAUTO_";

struct vornInvSlot
{
    float amount;
    uint32_t second;
    uint32_t flags; // VORNINV_ flags
    float activationTime;
    float repeatInterval;
    float nextFireTime;
};

struct vornPlayerInfo
{
    char16_t name[VORNPLAYER_NAME_SIZE];
    char16_t secondName[VORNPLAYER_NAME_SIZE];
    uint32_t flags; // VORNPLAYER_ slot flags
    int32_t netId;
    vornInvSlot inventory[VORNPLAYER_BINS];
    int32_t currentItem, currentWeapon, currentPower;
    vornThing* thing;
    tsMatrix34 startPlacement;
    vornSector* startSector;
    uint32_t respawnMask;
    int32_t tintEffect;
    int32_t sectorTintEffect;
    int32_t team, kills, killed, suicides, score;
    uint32_t lastHeard;
};

// What the player code needs of modules that are not part of it (weapons, inventory, saved games,
// the network, scripts, puppets, sound, the console); registered by them, each slot may be null.
struct vornPlayerHooks
{
    void (*weaponControlTick)(vornThing* thing, float seconds);
    void (*weaponDeactivate)(vornThing* thing);
    void (*inventoryTickRepeats)(vornThing* thing);
    void (*inventoryResetBins)(vornThing* thing);
    // Every available bin's script hears of the death.
    void (*binsKilled)(vornThing* thing, vornThing* killer);
    void (*multiplayerDied)(vornPlayerInfo* player, vornThing* thing, vornThing* killer);
    // Loads a saved game; 0 when it could not be opened.
    int (*loadGame)(const char* fileName);
    void (*sendDeath)(vornThing* thing);          // message 5, code 1, to all
    void (*sendState)(vornThing* thing);          // message 11, to all
    void (*broadcast)(int message, vornThing* thing); // a script message to every script
    void (*stopTrack)(vornThing* thing);          // the puppet's keyframe track, at once
    void (*stopSounds)(vornThing* thing);
};
inline constexpr stdHookSlot VORNPLAYER_HOOK_SLOTS[] = {
    STD_HOOK(vornPlayerHooks, weaponControlTick),
    STD_HOOK(vornPlayerHooks, weaponDeactivate),
    STD_HOOK(vornPlayerHooks, inventoryTickRepeats),
    STD_HOOK(vornPlayerHooks, inventoryResetBins),
    STD_HOOK(vornPlayerHooks, binsKilled),
    STD_HOOK(vornPlayerHooks, multiplayerDied),
    STD_HOOK(vornPlayerHooks, loadGame),
    STD_HOOK(vornPlayerHooks, sendDeath),
    STD_HOOK(vornPlayerHooks, sendState),
    STD_HOOK(vornPlayerHooks, broadcast),
    STD_HOOK(vornPlayerHooks, stopTrack),
    STD_HOOK(vornPlayerHooks, stopSounds),
};
inline constexpr stdHookTable vornPlayer_hookTable = STD_HOOK_TABLE("vornPlayerHooks", vornPlayerHooks, VORNPLAYER_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornPlayer_hookTable));

extern vornPlayerInfo vornPlayer_slots[VORNPLAYER_MAX];
extern int vornPlayer_count;
extern int vornPlayer_localSlot;
extern vornPlayerInfo* vornPlayer_local;
extern vornThing* vornPlayer_localThing;
extern uint32_t vornPlayer_respawnAllowedTime;
extern char vornPlayer_lastSave[VORNPLAYER_SAVE_NAME_SIZE];

// Start-up installs the world's player hooks (finding the player things, the local player's effects)
// and the thing update's player step; the shutdown takes them out.
int vornPlayer_Startup();
void vornPlayer_Shutdown();
void vornPlayer_SetHooks(const vornPlayerHooks* hooks);
const vornPlayerHooks* vornPlayer_GetHooks();
// The names a local slot takes: the profile's player name and the lobby's.
void vornPlayer_SetNames(const char16_t* profileName, const char16_t* lobbyName);
// The profile's name (second 0) or the lobby's (second 1).
const char16_t* vornPlayer_GetName(int second);

void vornPlayer_OpenLevel(vornWorld* world);
void vornPlayer_Close();
int vornPlayer_SetLocal(int slot);
void vornPlayer_InitEffects();
void vornPlayer_ResetSlot(int slot);
void vornPlayer_FreeSlot(int slot);
int vornPlayer_AttachSlot(int slot, int32_t netId);

int vornPlayer_GetIndexOfNetId(int32_t netId);
int vornPlayer_GetIndexOfThing(const vornThing* thing);
int vornPlayer_GetIndexOfThingId(int32_t thingIndex);
int vornPlayer_GetIndexOfName(const char16_t* name);
int vornPlayer_IsTeammate(const vornThing* a, const vornThing* b);

// The local player's slot: the one in play, or between levels the slot it played in, whose bins (the
// stars, the force powers, the goals of the level just ended) the tally, the force-power screen and a
// decision read and change while no world is open.
vornPlayerInfo* vornPlayer_GetLocalSlot();

// The local player's bins (of its slot, between levels too). A bin outside 0..199 reads 0 and is
// never written.
float vornPlayer_GetBinAmount(int bin);
void vornPlayer_SetBinAmount(int bin, float amount);
void vornPlayer_SetBinNew(int bin, int on);

void vornPlayer_AddTint(float r, float g, float b);
int vornPlayer_AddFlash(int r, int g, int b);
void vornPlayer_SetSectorTint(float r, float g, float b);

void vornPlayer_Tick(vornPlayerInfo* player, float frameSeconds);
void vornPlayer_Killed(vornThing* thing, vornThing* killer);
void vornPlayer_FinishDeath(vornThing* thing);
void vornPlayer_RestartAfterDeath(vornThing* thing);
// 1 when the restart after a death puts the player back into the running level (multiplayer, or single
// play under debug flag VORNPLAYER_DEBUG_RESPAWN), 0 when it loads a save; the death prompt says which.
int vornPlayer_RestartRespawns();
void vornPlayer_Respawn(vornThing* thing);
// The start slot chosen for a respawn.
int vornMultiplayer_PickStartPoint(vornThing* thing);
// Whether another living player stands on the slot's start (thing, the one asking, does not count).
int vornPlayer_StartTaken(int slot, vornThing* thing);
