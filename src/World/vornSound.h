#pragma once
// The sound cache. Every sound a level or a sound class names is a vornSound that knows its WAVE
// file's format and length from the header alone and loads its samples into a sound buffer only
// when it is first played. Loaded samples count against a budget; a sound that would pass it first
// unloads older sounds that are idle, round-robin over the current and the static world, sparing
// each recently used one once. Names hash into one table shared by both worlds; a sound's index is
// its slot, with VORNSOUND_STATIC_INDEX set in the static world.
//
// Names come from world files and sound classes: they are looked up only inside the game's sound
// folders ("sound", then "voice"); a name that climbs out with ".." or is absolute is refused.

#include "stdSound.h"

#include <cstdint>

struct vornWorld;

constexpr int VORNSOUND_NAME_SIZE = 32;
constexpr int VORNSOUND_HASH_SIZE = 256;
constexpr int32_t VORNSOUND_STATIC_INDEX = 0x8000;
constexpr uint32_t VORNSOUND_LOADED = 0x1;
constexpr uint32_t VORNSOUND_BUDGET = 4194304;
constexpr uint32_t VORNSOUND_RECLAIM_SLACK = 102400; // freed beyond what the new sound needs
constexpr uint32_t VORNSOUND_MIN_RATE = 1000;
constexpr uint32_t VORNSOUND_RECORD_BYTES = 76; // what a sound costs in the memory statistics
constexpr const char* VORNSOUND_FOLDERS = "sound;voice";

struct vornSound
{
    char name[VORNSOUND_NAME_SIZE]; // also the hash key
    uint32_t index;                 // slot, with VORNSOUND_STATIC_INDEX in the static world
    uint32_t flags;                 // VORNSOUND_LOADED
    uint32_t dataBytes;
    uint32_t sampleRate;
    uint32_t bitsPerSample;
    uint32_t stereo;
    uint32_t lengthMs;
    uint32_t dataOffset;
    uint32_t inUse;        // channels playing it; never unloaded while non-zero
    uint32_t recentlyUsed; // spares it once from unloading
    tSoundBuffer* buffer;  // the loaded samples; channels play duplicates of it
};

// Starts the sound device; only with a device does the cache start (else every load gives null).
int vornSound_StartupCache();
int vornSound_ShutdownCache();
int vornSound_IsStarted();

// Null when not started, for "none", for a name not found in the sound folders, a header that is no
// playable WAVE (no data, a rate below 1000 Hz) or a full array of the loading world. A name already
// cached is returned, its samples loaded first when loadData is set.
vornSound* vornSound_Load(const char* name, int loadData);
vornSound* vornSound_GetByIndex(int32_t index);
// 1 when loaded now; 0 when loaded already or the load failed (the sound then stays unloaded).
int vornSound_LoadData(vornSound* sound);
int vornSound_Unload(vornSound* sound);
// Unloads idle sounds until bytesNeeded are freed or three worlds' walks are done; the bytes freed.
uint32_t vornSound_Reclaim(uint32_t bytesNeeded);
// Loads the samples when needed and hands out a duplicate of the buffer to play; null on failure.
tSoundBuffer* vornSound_EnsureLoaded(vornSound* sound);
void vornSound_FreeWorld(vornWorld* world);
// A buffer outside the cache from the "sound" folder, filled and ready to play; null on failure.
tSoundBuffer* vornSound_LoadBuffer(const char* name);

// Bytes of samples loaded now, and the budget (tests lower it).
uint32_t vornSound_GetLoadedBytes();
void vornSound_SetBudget(uint32_t bytes);

// "sounds" section: "world sounds N", then a file name per line (a further word asks for its
// samples), then "end".
int vornSound_ReadSection(vornWorld* world, int mode);
