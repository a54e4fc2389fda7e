#pragma once
// The sound channels: 32 channels, each playing a sound of the cache globally, at a fixed point or on
// a thing, with its own volume, distance range, fades and pitch. Only so many buffers play at once
// (the player's "numChannels"); at the limit a running one-shot sound is taken over. Volume, pan and
// rear damping come from the current camera (or the device places 3-D buffers itself); positional
// sounds start and stop as they come into and go out of range; each sector's ambient sound
// cross-fades as the camera moves. Ticked once per engine frame; everything is silent while closed.
//
// The camera, AI alerts and the network sit elsewhere; they reach the channels through the hooks
// registered at start-up, each of which may be null.

#include "stdHooks.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include "stdSound.h"

#include <cstdint>

struct vornSector;
struct vornSound;
struct vornThing;

constexpr int VORNSOUNDMIXER_CHANNELS = 32;
constexpr int VORNSOUNDMIXER_DEFAULT_LIMIT = 16;
constexpr float VORNSOUNDMIXER_MAX_VOLUME = 1.5f;
constexpr float VORNSOUNDMIXER_BUFFER_SCALE = 0.75f; // what the device gets of a channel's volume
constexpr float VORNSOUNDMIXER_AMBIENT_FADE = 0.5f;  // seconds
constexpr float VORNSOUNDMIXER_REAR_DAMPING = 0.3f;
constexpr float VORNSOUNDMIXER_WATER_DISTANCE = 1.5f; // through the water surface a sound seems farther
constexpr float VORNSOUNDMIXER_LOOP_START_DISTANCE = 50.0f;
// A sound raises a noise alert as loud as 0.6 of its hearing range: loudness is spent as world units of
// adjoin distance, so it is measured in distance, not in volume (a volume of at most 1.5 would barely
// cross one adjoin).
constexpr float VORNSOUNDMIXER_ALERT_LOUDNESS = 0.6f;
constexpr float VORNSOUNDMIXER_DEVICE_SCALE = 10.0f; // world units to the device's 3-D units
constexpr float VORNSOUNDMIXER_WATER_ABSORPTION = 2.0f;
constexpr float VORNSOUNDMIXER_AIR_ABSORPTION = 1.0f;

// Channel flags.
constexpr uint32_t VORNSOUNDMIXER_LOOP = 0x1;
constexpr uint32_t VORNSOUNDMIXER_FREE_AT_ZERO = 0x2;
constexpr uint32_t VORNSOUNDMIXER_NO_PAN = 0x4;
constexpr uint32_t VORNSOUNDMIXER_FOLLOW_VELOCITY = 0x8;
constexpr uint32_t VORNSOUNDMIXER_FADING_UP = 0x10;
constexpr uint32_t VORNSOUNDMIXER_FADING_DOWN = 0x20;
constexpr uint32_t VORNSOUNDMIXER_AT_POSITION = 0x40;
constexpr uint32_t VORNSOUNDMIXER_ON_THING = 0x80;
constexpr uint32_t VORNSOUNDMIXER_NO_TAKEOVER = 0x100;
constexpr uint32_t VORNSOUNDMIXER_NO_VOICE_GUARD = 0x200;
constexpr uint32_t VORNSOUNDMIXER_PITCH_SLIDING = 0x1000;
constexpr uint32_t VORNSOUNDMIXER_UNDERWATER = 0x2000;
constexpr uint32_t VORNSOUNDMIXER_VOICE = 0x10000;
constexpr uint32_t VORNSOUNDMIXER_PLAYING = 0x20000;
constexpr uint32_t VORNSOUNDMIXER_PAUSED = 0x40000;
constexpr uint32_t VORNSOUNDMIXER_OWN = 0x80000;

struct vornSoundChannel
{
    tSoundBuffer* buffer; // none while the channel waits (out of range, or over the limit)
    tSound3DBuffer* buffer3D;
    vornSound* sound; // none marks a free channel
    uint32_t flags;
    int index; // kept when the channel is cleared
    float volume;
    float pan; // a sound that plays everywhere: its pan, -1 left to 1 right
    float minDistance;
    float maxDistance;
    float falloff;
    float fadeRate;
    float fadeTarget;
    float pitch;
    float pitchRate;
    float pitchTarget;
    float distance;
    tsVector3 direction;
    vornThing* thing;
    tsVector3 position;
    uint32_t handle;
};

// What the channels hear from: the current camera.
struct vornSoundView
{
    tsVector3 position;
    tsMatrix34 orientation; // right, look, up
    vornSector* sector;     // the eye's sector
    int kind;               // below 4: a first-person camera
};

struct vornSoundMixerHooks
{
    int (*getCamera)(vornSoundView* view); // 0 when there is no current camera
    void (*aiAlert)(vornSector* sector, const tsVector3* position, float loudness, vornThing* source);
    int (*isMultiplayer)();
    int (*localPlayerSlot)();
    // A looping channel for a save: where and how it plays, its volume and pan among it.
    void (*sendSound)(const vornSoundChannel* channel);
};
inline constexpr stdHookSlot VORNSOUNDMIXER_HOOK_SLOTS[] = {
    STD_HOOK(vornSoundMixerHooks, getCamera),
    STD_HOOK(vornSoundMixerHooks, aiAlert),
    STD_HOOK(vornSoundMixerHooks, isMultiplayer),
    STD_HOOK(vornSoundMixerHooks, localPlayerSlot),
    STD_HOOK(vornSoundMixerHooks, sendSound),
};
inline constexpr stdHookTable vornSoundMixer_hookTable = STD_HOOK_TABLE("vornSoundMixerHooks", vornSoundMixerHooks, VORNSOUNDMIXER_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornSoundMixer_hookTable));

int vornSoundMixer_Startup();
void vornSoundMixer_Shutdown();
// Plugs the channels into the thing hooks (sound classes by name, a thing's mode sounds, a thing that
// goes away) and takes them out again; the engine's start-up table calls both.
void vornSoundMixer_Register();
void vornSoundMixer_Unregister();
void vornSoundMixer_SetHooks(const vornSoundMixerHooks* hooks);
const vornSoundMixerHooks* vornSoundMixer_GetHooks();

int vornSoundMixer_Open();
void vornSoundMixer_Close();
int vornSoundMixer_IsOpen();
// The most buffers that play at once ("numChannels").
void vornSoundMixer_SetLimit(int limit);
int vornSoundMixer_GetLimit();
int vornSoundMixer_GetPlayingCount();

vornSoundChannel* vornSoundMixer_PlayGlobal(vornSound* sound, float volume, float pan, uint32_t flags);
vornSoundChannel* vornSoundMixer_PlayAtPos(vornSound* sound, const tsVector3* position, vornSector* sector,
                                           float volume, float minDistance, float maxDistance, uint32_t flags);
vornSoundChannel* vornSoundMixer_PlayOnThing(vornSound* sound, vornThing* thing, float volume, float minDistance,
                                             float maxDistance, uint32_t flags);
void vornSoundMixer_SetPitch(vornSoundChannel* channel, float pitch, float seconds);
int vornSoundMixer_SetPitchNow(vornSoundChannel* channel, float pitch);
void vornSoundMixer_FadeVolume(vornSoundChannel* channel, float volume, float seconds);
void vornSoundMixer_SetVolume(vornSoundChannel* channel, float volume);

int vornSoundMixer_FindPlaying(vornThing* thing, vornSound* sound);
vornSoundChannel* vornSoundMixer_FindChannel(uint32_t handle);
vornSoundChannel* vornSoundMixer_GetChannel(int index);
vornSoundChannel* vornSoundMixer_GetAmbient();

void vornSoundMixer_StopChannel(vornSoundChannel* channel);
void vornSoundMixer_StopThingSounds(vornThing* thing, vornSound* sound);
void vornSoundMixer_ReleaseThing(vornThing* thing);
void vornSoundMixer_StopAll();
void vornSoundMixer_PauseAll();
void vornSoundMixer_ResumeAll();
void vornSoundMixer_SetSectorSound(vornSector* sector, vornSound* sound, float volume);
void vornSoundMixer_SyncLooping();
void vornSoundMixer_Tick(float frameSeconds);

// The distance rule: the channel volume at a distance, before the device's scale.
float vornSoundMixer_DistanceVolume(float volume, float distance, float minDistance, float falloff);
