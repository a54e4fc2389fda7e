#pragma once
// The sound device and its sound buffers, over OpenAL Soft.
//
// A buffer is sample memory (PCM, 8 or 16 bits, one or two channels) with a voice that plays it; a
// duplicate shares the sample memory with a voice of its own. Volumes are hundredths of a decibel
// (0 full, -10000 silent), pans -10000 (left only) .. 10000 (right only), each side attenuated by the
// other side's share as the sound system of the design does: a pan of 2000 leaves the right channel
// at full volume and the left one 20 dB lower. Positions and directions are in the design's sound
// coordinates: x right, y up, z forward.
//
// A flat voice plays its left (or only) channel through the left speaker and its right (or only)
// channel through the right one, exactly, with the pan's gains. A spatial voice plays its channel (or
// the mean of its two) from its position around the listener; distance attenuation is the caller's.
// The master volume applies to every voice, never to the music stream.
//
// Without a device (no audio hardware, CI) every operation does nothing, creations return null and
// queries report nothing playing. Tests open a loopback device instead, which renders into memory
// when asked.

#include <cstdint>

struct tPlatAudioBuffer;
// The 3-D controls of a spatial buffer: a view of the buffer itself, valid while the buffer lives.
struct tPlatAudio3D;

// Opens the default output device at that rate (stereo); 0 when there is none.
int platAudio_Startup(int rate);
// Opens a device that renders stereo 32-bit float frames at that rate into memory on request
// (platAudio_Render); 0 when the library lacks the loopback extension (ALC_SOFT_loopback).
int platAudio_StartupLoopback(int rate);
// Releases every buffer that is left, the music stream and the device.
void platAudio_Shutdown();
int platAudio_IsOpen();

// Loopback only: renders `frames` interleaved left/right float frames; 0 without a loopback device.
int platAudio_Render(float* out, int frames);

// The volume every sound and the music are mixed at (hundredths of a decibel).
void platAudio_SetMasterVolume(int hundredths);
int platAudio_GetMasterVolume();

// The listener of spatial voices: position, look direction and up direction.
void platAudio_SetListener(const float position[3], const float front[3], const float top[3]);
// High frequencies lost with distance (0 none .. 10), as under water.
void platAudio_SetAbsorption(float factor);

// A buffer of `bytes` bytes of silence; spatial asks for 3-D controls. Null without a device, for a
// format other than 1 or 2 channels of 8 or 16 bits, or for fewer bytes than one frame.
tPlatAudioBuffer* platAudio_BufferCreate(int channels, int rate, int bits, uint32_t bytes, int spatial);
// A second buffer sharing the sample memory (its volume, pan and frequency start as the original's).
tPlatAudioBuffer* platAudio_BufferDuplicate(tPlatAudioBuffer* buffer);
void platAudio_BufferRelease(tPlatAudioBuffer* buffer);
uint32_t platAudio_BufferSize(const tPlatAudioBuffer* buffer);

// The sample memory from offset 0 for writing: null when `bytes` is more than the buffer holds (the
// buffer then stays unlocked) or the buffer is locked already. The unlock sends what was written to
// the device: 0 when the pointer is not the lock's, or the memory is in use by a duplicate's voice.
void* platAudio_BufferLock(tPlatAudioBuffer* buffer, uint32_t bytes);
int platAudio_BufferUnlock(tPlatAudioBuffer* buffer, void* data, uint32_t bytes);

// Plays from the current position (a playing buffer goes on; only its looping changes).
int platAudio_BufferPlay(tPlatAudioBuffer* buffer, int loop);
// Stops and rewinds to the start.
int platAudio_BufferStop(tPlatAudioBuffer* buffer);
// Stops where it is; the next play goes on from there.
int platAudio_BufferPause(tPlatAudioBuffer* buffer);
// 1 playing, 0 not, -1 for no buffer; the play position in bytes when asked.
int platAudio_BufferStatus(tPlatAudioBuffer* buffer, uint32_t* position);

void platAudio_BufferSetVolume(tPlatAudioBuffer* buffer, int hundredths);
int platAudio_BufferGetVolume(const tPlatAudioBuffer* buffer);
void platAudio_BufferSetPan(tPlatAudioBuffer* buffer, int pan);
int platAudio_BufferGetPan(const tPlatAudioBuffer* buffer);
void platAudio_BufferSetFrequency(tPlatAudioBuffer* buffer, uint32_t hz);
uint32_t platAudio_BufferGetFrequency(const tPlatAudioBuffer* buffer);

// 3-D modes: world position, position relative to the listener, or flat (centred, no 3-D).
constexpr int PLATAUDIO_SILENT = -10000; // the volume (hundredths of a decibel) that is no sound at all
constexpr int PLATAUDIO_3D_NORMAL = 0;
constexpr int PLATAUDIO_3D_HEADRELATIVE = 1;
constexpr int PLATAUDIO_3D_DISABLE = 2;

// Null for a buffer made without 3-D controls.
tPlatAudio3D* platAudio_Get3D(tPlatAudioBuffer* buffer);
void platAudio_3DSetMode(tPlatAudio3D* view, int mode);
void platAudio_3DSetPosition(tPlatAudio3D* view, const float position[3]);
void platAudio_3DSetVelocity(tPlatAudio3D* view, const float velocity[3]);
