#pragma once
// The track mixer of a model thing: plays up to four keyframes at once, fades them in and out, blends
// them by priority and weight, reports markers through callbacks, and turns the result into the
// thing's joint matrices. Track indices are 0..3 everywhere; an index outside them is ignored (0, or
// -1 where a track index is returned).

#include "tsMatrix.h"

#include <cstdint>

struct tsKeyframe;
struct tsThing;

constexpr int TSPUPPET_MAX_TRACKS = 4;
// A track holds the entry in effect for this many hierarchy nodes: the mixer drives no more.
constexpr int TSPUPPET_MAX_NODES = 64;

constexpr uint32_t TS_TRACK_ACTIVE = 0x1;
constexpr uint32_t TS_TRACK_PLAYING = 0x2;
constexpr uint32_t TS_TRACK_FADE_IN = 0x4;
constexpr uint32_t TS_TRACK_FADE_OUT = 0x8;
constexpr uint32_t TS_TRACK_HELD = 0x10;
constexpr uint32_t TS_TRACK_END_STOP = 0x20;  // at the end: report markers, then free the track
constexpr uint32_t TS_TRACK_END_HOLD = 0x40;  // at the end: stay on the last frame
constexpr uint32_t TS_TRACK_END_FADE = 0x80;  // at the end: hold and fade out in a quarter second
constexpr uint32_t TS_TRACK_FADE_HOLD = 0x100; // a finished fade-out holds instead of freeing

// Called with a marker type, or with 0 when the track ends or is taken away.
using tsPuppetCallback = void (*)(void* owner, int track, int value);

struct tsPuppetTrack
{
    uint32_t flags; // TS_TRACK_; 0 = free
    int32_t kept;   // neither set nor read here; travels with the track's state over the network
    int32_t lowPriority;
    int32_t highPriority;
    float speed;     // keyframe frames per second of mixer time
    float weight;    // 0..1, the share in the blend
    float fadeSpeed; // weight change per second
    int32_t entryIndex[TSPUPPET_MAX_NODES]; // per hierarchy node, the keyframe entry in effect
    float time;     // in frames
    float prevTime; // in frames
    tsKeyframe* keyframe;
    tsPuppetCallback callback;
    int32_t callerWord; // the caller's own (the engine keeps a play identifier there)
};

struct tsPuppet
{
    int32_t disabled; // while nonzero nothing advances and the nodes take their base matrices
    tsThing* thing;
    tsPuppetTrack tracks[TSPUPPET_MAX_TRACKS];
};

// A zeroed mixer attached to the thing (replacing and freeing one it already had); null when the
// thing carries a model of more than 64 nodes or memory runs out.
tsPuppet* tsPuppet_New(tsThing* thing);
// Calls back (owner, track, 0) for every track with a callback, then clears all tracks. Returns 1.
int tsPuppet_Init(tsPuppet* puppet, tsThing* thing);
void tsPuppet_Free(tsPuppet* puppet);

// Starts a keyframe on the first free track (or evicts one fading out without hold flags); weight 0
// until it is faded in or resumed. The track index, or -1.
int tsPuppet_AddTrack(tsPuppet* puppet, tsKeyframe* keyframe, int32_t lowPriority, int32_t highPriority);
int tsPuppet_RemoveTrack(tsPuppet* puppet, int track);
int tsPuppet_SetTrackFlags(tsPuppet* puppet, int track, uint32_t bits);
void tsPuppet_SetTrackCallback(tsPuppet* puppet, int track, tsPuppetCallback callback);
void tsPuppet_SetTrackSpeed(tsPuppet* puppet, int track, float speed);
void tsPuppet_SetTrackWeight(tsPuppet* puppet, int track, float weight);
void tsPuppet_SetTrackPriorities(tsPuppet* puppet, int track, int32_t lowPriority, int32_t highPriority);
// Playing, not held, full weight.
int tsPuppet_ResumeTrack(tsPuppet* puppet, int track);
// Fade speed 1/seconds, or 1 for seconds <= 0.
int tsPuppet_FadeInTrack(tsPuppet* puppet, int track, float seconds);
int tsPuppet_FadeOutTrack(tsPuppet* puppet, int track, float seconds);
// Back to the start: entry indices and times 0, flags active | playing.
void tsPuppet_ResetTrack(tsPuppet* puppet, int track);

// Advances, fades and frees tracks by elapsed seconds; the number of tracks in use (0 when disabled).
int tsPuppet_Update(tsPuppet* puppet, float seconds);
// Moves a track on by a number of frames: looping, end behaviour and marker callbacks.
void tsPuppet_AdvanceTrack(tsPuppet* puppet, int track, float frames);

// Rebuilds the thing's joint matrices from its tracks and places them at the placement.
void tsPuppet_BuildJoints(tsThing* thing, const tsMatrix34* placement);
