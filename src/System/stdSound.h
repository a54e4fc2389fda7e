#pragma once
// The sound device and its sound buffers, in the terms the engine thinks in: volumes in hundredths
// of a decibel, pans -10000..10000, a 3-D listener, and buffers that are created, duplicated (a
// duplicate shares the sample memory), played, stopped and released. The host's device (platAudio)
// is the 3-D audio provider: with the use-3D flag set, buffers get 3-D controls and the listener
// places them.
//
// Engine vectors (x, y, z with z up) reach the device as (x, z, y).
//
// Without a device every operation does nothing and returns 0 or null.

#include "stdHostServices.h"

#include <cstdint>

struct tPlatAudioBuffer;
struct tPlatAudio3D;
using tSoundBuffer = tPlatAudioBuffer;
using tSound3DBuffer = tPlatAudio3D;

constexpr int STDSOUND_RATE = 22050;
constexpr int STDSOUND_LOW_RATE = 11025;

constexpr int STDSOUND_3D_NORMAL = 0;
constexpr int STDSOUND_3D_HEADRELATIVE = 1;
constexpr int STDSOUND_3D_DISABLE = 2;

// Set by the sound set-up screen before the start-up ("bLowRes", "b3DSound"); the start-up clears
// the use-3D flag when there is no device. The engine reads the use-3D flag.
extern int stdSound_lowRate;
extern int stdSound_use3D;
// "sfxVolume", 0..1, applied by the start-up and stdSound_SetMasterVolume.
extern float stdSound_masterVolume;

// 1 when a device exists (one the host already opened, a test's loopback device, is taken as it is).
int stdSound_Startup();
void stdSound_Shutdown();
int stdSound_IsStarted();

// Primary volume (1 - v)^2 * -5000, truncated.
void stdSound_SetMasterVolume(float v);
int stdSound_SetPrimaryFormat(int bits, int rate);

tSoundBuffer* stdSound_BufferCreate(int stereo, int rate, int bits, uint32_t size);
tSoundBuffer* stdSound_BufferDuplicate(tSoundBuffer* buffer);
tSound3DBuffer* stdSound_Get3DBuffer(tSoundBuffer* buffer);
int stdSound_BufferPlay(tSoundBuffer* buffer, int loop);
int stdSound_BufferStop(tSoundBuffer* buffer);
int stdSound_BufferPause(tSoundBuffer* buffer);
// Pan x * 2000, truncated (x in -1..1).
void stdSound_BufferSetPan(tSoundBuffer* buffer, float x);
// v clamped into 0..1; volume (1 - v)^2 * -2500, and 200 lower without 3-D sound.
void stdSound_BufferSetVolume(tSoundBuffer* buffer, float v);
// Silences a buffer (the volume scale's lowest step is still audible, about -27 dB).
void stdSound_BufferMute(tSoundBuffer* buffer);
void stdSound_BufferSetFrequency(tSoundBuffer* buffer, uint32_t hz);
// The hundredths of a decibel a volume gives (what stdSound_BufferSetVolume sets).
int stdSound_VolumeToHundredths(float v);

// Engine vectors. The device applies every setting at once, so nothing waits for a commit.
void stdSound_3DSetPosition(tSound3DBuffer* buffer, const float position[3]);
void stdSound_3DSetVelocity(tSound3DBuffer* buffer, const float velocity[3]);
void stdSound_3DSetMode(tSound3DBuffer* buffer, int mode);
// Listener position, look and up axes (engine vectors); nothing without 3-D sound.
void stdSound_SetListener(const float position[3], const float front[3], const float top[3]);
void stdSound_CommitDeferred();
// The provider's high-frequency absorption (under water), when 3-D sound is on.
void stdSound_SetProviderSetting(float value);

// 1 playing (with the play position in bytes when asked), 0 not playing, -1 when the query fails.
int stdSound_BufferIsPlaying(tSoundBuffer* buffer, uint32_t* position);
// n bytes from offset 0, only when the buffer can hand them over in one piece; null otherwise, with
// the buffer left unlocked.
void* stdSound_BufferLock(tSoundBuffer* buffer, uint32_t n);
int stdSound_BufferUnlock(tSoundBuffer* buffer, void* data, uint32_t n);
void stdSound_BufferRelease(tSoundBuffer* buffer);
void stdSound_3DRelease(tSound3DBuffer* buffer);

// Reads a RIFF WAVE header through the host file slots, walking its chunk list to "fmt " and "data".
// Returns the data size with the file positioned at the samples, or 0 when the file is not a WAVE
// this system can play: no format before the data, no channels or more than two, samples other than
// 8 or 16 bits, or data running past the end of the file.
uint32_t stdSound_ReadWaveHeader(stdFile_t file, uint32_t* rate, uint32_t* bits, int* stereo,
                                 uint32_t* dataOffset);
