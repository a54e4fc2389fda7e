#pragma once
// Sound classes (.snd): what a thing sounds like in each of 95 named situations (its creation,
// footsteps on each kind of floor, landing, pain, death, speech ...), each a list of variants with
// their playing parameters. A thing carries one class; the engine and scripts ask it to play a mode
// and the class picks a variant and hands it to the sound channels, which sit above the world and
// register their play and stop operations here at start-up.
//
// Class files live in "misc\snd" and load once per world by name (one hash for the current and the
// static world).

#include "stdHooks.h"
#include "tsVector.h"

#include <cstdint>

struct vornSector;
struct vornSound;
struct vornSoundChannel;
struct vornThing;
struct vornWorld;

constexpr int VORNSOUNDCLASS_NAME_SIZE = 32;
constexpr int VORNSOUNDCLASS_MODES = 96; // slot 0 is never used: mode ids start at 1
constexpr int VORNSOUNDCLASS_MODE_COUNT = 95;
constexpr int VORNSOUNDCLASS_HASH_SIZE = 64;
constexpr int VORNSOUNDCLASS_MODE_HASH_SIZE = 192;
constexpr int VORNSOUNDCLASS_PLAYER_SLOTS = 32; // extra slots of a multiplayer level for players' classes
constexpr const char* VORNSOUNDCLASS_FOLDER = "misc\\snd";

// Variant flags the class reads; the other bits go to the sound channels unchanged.
constexpr uint32_t VORNSOUNDCLASS_AT_POSITION = 0x40;   // at the thing's position, not following it
constexpr uint32_t VORNSOUNDCLASS_ONCE_ANYWHERE = 0x400; // only when no channel plays the sound
constexpr uint32_t VORNSOUNDCLASS_ONCE_ON_THING = 0x800; // only when the thing plays no channel of it
constexpr uint32_t VORNSOUNDCLASS_PRELOAD = 0x4000;      // load the samples with the class
constexpr uint32_t VORNSOUNDCLASS_DEFAULT_FLAGS = VORNSOUNDCLASS_AT_POSITION;

struct vornSoundVariant
{
    vornSound* sound; // null: a silent variant
    uint32_t flags;
    float volume;
    float minDistance;
    float maxDistance;
    uint32_t variantCount; // kept in a mode's first variant only
    vornSoundVariant* next;
};

struct vornSoundClass
{
    char name[VORNSOUNDCLASS_NAME_SIZE];
    vornSoundVariant* modes[VORNSOUNDCLASS_MODES];
};

// What the class needs of the sound channels, registered by them.
struct vornSoundClassPlayer
{
    vornSoundChannel* (*playAtPos)(vornSound* sound, const tsVector3* position, vornSector* sector, float volume,
                                   float minDistance, float maxDistance, uint32_t flags);
    vornSoundChannel* (*playOnThing)(vornSound* sound, vornThing* thing, float volume, float minDistance,
                                     float maxDistance, uint32_t flags);
    int (*findPlaying)(vornThing* thing, vornSound* sound); // channel index or -1
    void (*stopThingSounds)(vornThing* thing, vornSound* sound);
};
inline constexpr stdHookSlot VORNSOUNDCLASS_PLAYER_HOOK_SLOTS[] = {
    STD_HOOK(vornSoundClassPlayer, playAtPos),
    STD_HOOK(vornSoundClassPlayer, playOnThing),
    STD_HOOK(vornSoundClassPlayer, findPlaying),
    STD_HOOK(vornSoundClassPlayer, stopThingSounds),
};
inline constexpr stdHookTable vornSoundClass_playerTable = STD_HOOK_TABLE("vornSoundClassPlayer", vornSoundClassPlayer, VORNSOUNDCLASS_PLAYER_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornSoundClass_playerTable));

int vornSoundClass_Startup();
void vornSoundClass_Shutdown();
void vornSoundClass_SetPlayer(const vornSoundClassPlayer* player);
const vornSoundClassPlayer* vornSoundClass_GetPlayer();

// 1..95 for a mode name, 0 for none.
int vornSoundClass_FindMode(const char* name);
const char* vornSoundClass_ModeName(int mode);

vornSoundClass* vornSoundClass_Load(const char* name);
// 0 only when the file cannot be opened.
int vornSoundClass_Read(vornSoundClass* soundClass, const char* path);
void vornSoundClass_FreeWorld(vornWorld* world);
int vornSoundClass_SetForThing(vornThing* thing, vornSoundClass* soundClass);

// Variant choice among n variants; r is a random number 0..32767.
int vornSoundClass_ChooseRandom(uint32_t n, int r);
int vornSoundClass_ChooseByFraction(uint32_t n, float fraction);
// The variant at a 0-based index of the mode's list, or null.
vornSoundVariant* vornSoundClass_GetVariant(const vornSoundClass* soundClass, int mode, int index);

vornSoundChannel* vornSoundClass_PlayMode(vornThing* thing, int mode);
vornSoundChannel* vornSoundClass_PlayModeFirst(vornThing* thing, int mode);
vornSoundChannel* vornSoundClass_PlayModeVolume(vornThing* thing, int mode, float factor);
vornSoundChannel* vornSoundClass_PlayModeFraction(vornThing* thing, int mode, float fraction);
void vornSoundClass_StopMode(vornThing* thing, int mode);

// "soundclass" section: "world soundclasses N", then "index file" lines, then "end".
int vornSoundClass_ReadSection(vornWorld* world, int mode);
// Whether the level being loaded is a multiplayer one (its class array gets the players' slots).
void vornSoundClass_SetMultiplayerQuery(int (*isMultiplayer)());
