#pragma once
// Anim classes (.pup, in "misc\pup"), the keyframe cache, and the per-thing puppet state (below). An
// anim class tells, for each of six modes, which keyframe a thing plays in each of 42 named situations
// (submodes), with its playing flags and priorities, and which model nodes are the thing's joints. Both kinds are cached per world by the
// shared rule: a name hash shared by the current and the static world, an array in the loading world
// sized by its section, and indices with VORNRESOURCE_STATIC_INDEX for the static world.

#include "stdHooks.h"
#include "tsPuppet.h"

#include <cstddef>
#include <cstdint>

struct tsKeyframe;
struct vornThing;
struct vornWorld;

constexpr int VORNPUPPET_MODES = 6;          // 0..2 the armed modes, 3..5 their swimming counterparts
constexpr int VORNPUPPET_SWIM_MODE = 3;      // added to an armed mode under water
constexpr int VORNPUPPET_SUBMODES = 43;      // ids 1..42; entry 0 is never filled from a file
constexpr int VORNPUPPET_JOINTS = 10;
constexpr int VORNPUPPET_NAME_SIZE = 32;
constexpr int VORNPUPPET_CLASS_HASH_SIZE = 64;
constexpr int VORNPUPPET_KEYFRAME_HASH_SIZE = 256;
constexpr int VORNPUPPET_SUBMODE_HASH_SIZE = 86;
constexpr const char* VORNPUPPET_FOLDER = "misc\\pup";
constexpr const char* VORNPUPPET_KEYFRAME_FOLDER = "3do\\key";

// Joints the engine reads by number.
constexpr int VORNPUPPET_JOINT_HEAD_PITCH = 7;
constexpr int VORNPUPPET_JOINT_HEAD_YAW = 8;

// Playing flags of a submode entry.
constexpr uint32_t VORNPUPPET_PLAY_BY_MOVEMENT = 0x1; // the track advances with the thing's movement
constexpr uint32_t VORNPUPPET_PLAY_END_STOP = 0x2;
constexpr uint32_t VORNPUPPET_PLAY_END_HOLD = 0x4;
constexpr uint32_t VORNPUPPET_PLAY_RESTART = 0x8; // a track already playing the keyframe restarts
constexpr uint32_t VORNPUPPET_PLAY_NO_FADE_IN = 0x10;
constexpr uint32_t VORNPUPPET_PLAY_FAST_FADE_OUT = 0x20;

struct vornAnimSubmode
{
    tsKeyframe* keyframe; // or null
    uint32_t flags;       // VORNPUPPET_PLAY_
    int32_t lowPriority;
    int32_t highPriority;
};

struct vornAnimClass
{
    char name[VORNPUPPET_NAME_SIZE];
    vornAnimSubmode modes[VORNPUPPET_MODES][VORNPUPPET_SUBMODES];
    int32_t joints[VORNPUPPET_JOINTS]; // model node numbers, -1 when not given
};

// Creates the three hashes (the submode names with their ids among them) and becomes the render
// library's keyframe loader (the cache owns every keyframe, so the library's free request does
// nothing). On failure prints "Could not allocate memory of puppets." and returns 0.
int vornPuppet_Startup();
void vornPuppet_Shutdown();

// A submode's id (1..42) by its name, or 0; the name of an id, or null.
int vornPuppet_FindSubmode(const char* name);
const char* vornPuppet_SubmodeName(int id);

// A hash hit, else the file from "misc\pup" in the loading world's next slot. Null when the loading
// world has no room or the file cannot be opened (the slot is then used by the next load).
vornAnimClass* vornPuppet_LoadAnimClass(const char* name);
// Reads a puppet file into a record (joints -1 first). 0 only when the file cannot be opened.
int vornPuppet_ReadAnimClass(vornAnimClass* animClass, const char* path);
void vornPuppet_FreeAnimClasses(vornWorld* world);
vornAnimClass* vornPuppet_GetAnimClassByIndex(int32_t index);
int32_t vornPuppet_GetAnimClassIndex(const vornAnimClass* animClass);

// A hash hit, else the file from "3do\key" in the loading world's next slot; null when the loading
// world has no keyframe room or the file does not load.
tsKeyframe* vornPuppet_LoadKeyframe(const char* name);
tsKeyframe* vornPuppet_GetKeyframeByIndex(int32_t index);
int32_t vornPuppet_GetKeyframeIndex(const tsKeyframe* keyframe);
void vornPuppet_FreeKeyframes(vornWorld* world);
size_t vornPuppet_KeyframeMemSize(const tsKeyframe* keyframe);

// The "animclass" and "keyframes" sections.
int vornPuppet_ReadAnimClasses(vornWorld* world, int mode);
int vornPuppet_ReadKeyframes(vornWorld* world, int mode);

// --- Puppet state: the submode a thing plays by its motion, and the tracks it plays on its mixer ---
//
// A thing with an anim class and a track mixer (tsPuppet, its render thing's: thing->render.puppet,
// posing thing->render's joints) gets a puppet state. Each
// frame the motion logic chooses the submode that fits the thing's motion and plays its keyframe as the
// motion track; scripts, weapons, AI and actors play other submodes on top through the same entry
// points. Keyframe markers call back for footsteps, swim strokes, jumps and flags.

// Submodes the engine plays by number.
constexpr int VORNPUPPET_STAND = 1;
constexpr int VORNPUPPET_WALK = 2;
constexpr int VORNPUPPET_RUN = 3;
constexpr int VORNPUPPET_WALKBACK = 4;
constexpr int VORNPUPPET_STRAFELEFT = 5;
constexpr int VORNPUPPET_STRAFERIGHT = 6;
constexpr int VORNPUPPET_RISING = 14;
constexpr int VORNPUPPET_DROP = 17;
constexpr int VORNPUPPET_FALL = 19;
constexpr int VORNPUPPET_LAND = 20;
constexpr int VORNPUPPET_CROUCHFORWARD = 21;
constexpr int VORNPUPPET_CROUCHBACK = 22;
constexpr int VORNPUPPET_LEAP = 26;
constexpr int VORNPUPPET_TURNLEFT = 31;
constexpr int VORNPUPPET_TURNRIGHT = 32;
constexpr int VORNPUPPET_FIDGET = 33;
constexpr int VORNPUPPET_FIDGET2 = 34;

// Marker types of the keyframes (handed to the marker callback; 0 = the track ended).
constexpr int VORNPUPPET_MARKER_END = 0;
constexpr int VORNPUPPET_MARKER_STEP_LEFT = 1;
constexpr int VORNPUPPET_MARKER_STEP_RIGHT = 2;
constexpr int VORNPUPPET_MARKER_FIRE = 3;
constexpr int VORNPUPPET_MARKER_FLAG_ON = 4;
constexpr int VORNPUPPET_MARKER_FLAG_OFF = 5;
constexpr int VORNPUPPET_MARKER_SWIM_LEFT = 6;
constexpr int VORNPUPPET_MARKER_TREAD = 7;
constexpr int VORNPUPPET_MARKER_RUN_LEFT = 8;
constexpr int VORNPUPPET_MARKER_RUN_RIGHT = 9;
constexpr int VORNPUPPET_MARKER_CORPSE_HIT = 10;
constexpr int VORNPUPPET_MARKER_JUMP = 11;
constexpr int VORNPUPPET_MARKER_JUMP_HIGH = 12;
constexpr int VORNPUPPET_MARKER_SWIM_RIGHT = 13;
constexpr int VORNPUPPET_MARKER_GAME_FLAG = 14;

// Sound-class modes the markers and the motion play.
constexpr int VORNPUPPET_SND_STEP_HARD = 6;   // + step index 0..3 (left walk, right walk, left run, right run)
constexpr int VORNPUPPET_SND_STEP_METAL = 10;
constexpr int VORNPUPPET_SND_STEP_WATER = 14;
constexpr int VORNPUPPET_SND_STEP_PUDDLE = 18;
constexpr int VORNPUPPET_SND_STEP_EARTH = 22;
constexpr int VORNPUPPET_SND_SWIM_SURFACE = 30; // + 0 left stroke, 1 right stroke, 2 tread
constexpr int VORNPUPPET_SND_SWIM_UNDER = 33;
constexpr int VORNPUPPET_SND_FALLING = 54;
constexpr int VORNPUPPET_SND_CORPSE_HIT = 55;

constexpr uint32_t VORNPUPPET_ACTOR_FALLING = 0x10000; // actor type flag: its falling sound plays
constexpr uint32_t VORNPUPPET_AI_TURNING = 0x8;        // AI actor flag read by the motion logic
constexpr uint32_t VORNPUPPET_AI_JUMPED = 0x1;         // AI actor flag set by a jump marker
constexpr uint32_t VORNPUPPET_GAME_FLAG_2 = 0x2;       // game flags the markers set and clear
constexpr uint32_t VORNPUPPET_GAME_FLAG_40 = 0x40;
constexpr float VORNPUPPET_FIDGET_MS = 30000.0f;       // idle time before a standing thing fidgets
constexpr float VORNPUPPET_MOVE_FRAMES = 280.0f;       // keyframe frames per unit moved, for tracks that follow movement

struct vornPuppetState
{
    int32_t baseMode;       // the armed mode 0..2
    int32_t swimming;       // 1 in a water sector
    int32_t currentMode;    // base mode + 3 x swimming
    int32_t currentSubmode; // the last one chosen by the motion logic
    vornAnimSubmode* currentEntry; // the entry now playing as the motion track
    int32_t motionTrack;    // -1 none
    int32_t spareTrack;
    int32_t fidgetTrack;
    uint32_t lastActionMs;  // game time of the last submode change or action
};

// What the puppet state needs of the engine above the world, registered at the engine's start-up: its
// clock, and the AI and player actions the markers start. Null slots: time and frame 0, no action.
struct vornPuppetHooks
{
    uint32_t (*gameTimeMs)();
    uint32_t (*frameCounter)();
    uint32_t* (*aiActorFlags)(vornThing* thing); // an AI-driven thing's actor flags, or null
    void (*aiFire)(vornThing* thing);            // fire the weapon at the target
    void (*jump)(vornThing* thing, float factor);
};
inline constexpr stdHookSlot VORNPUPPET_HOOK_SLOTS[] = {
    STD_HOOK(vornPuppetHooks, gameTimeMs),
    STD_HOOK(vornPuppetHooks, frameCounter),
    STD_HOOK(vornPuppetHooks, aiActorFlags),
    STD_HOOK(vornPuppetHooks, aiFire),
    STD_HOOK(vornPuppetHooks, jump),
};
inline constexpr stdHookTable vornPuppet_hookTable = STD_HOOK_TABLE("vornPuppetHooks", vornPuppetHooks, VORNPUPPET_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornPuppet_hookTable));
void vornPuppet_SetHooks(const vornPuppetHooks* hooks);
const vornPuppetHooks* vornPuppet_GetHooks();

void vornPuppet_NewState(vornThing* thing);
void vornPuppet_FreeState(vornThing* thing);
void vornPuppet_SetSwimming(vornThing* thing, int on);
// Modes outside 0..2 are ignored.
void vornPuppet_SetArmedMode(vornThing* thing, int mode);
// The track, or -1. A null callback takes the default marker callback.
int vornPuppet_PlaySubmode(vornThing* thing, int submode, tsPuppetCallback markerCallback);
int vornPuppet_PlayKeyframe(tsPuppet* mixer, tsKeyframe* keyframe, int32_t lowPriority, int32_t highPriority,
                            uint32_t flags, tsPuppetCallback markerCallback);
// 0 when the track is not playing; else fades it out (or stops it at once for 0 seconds); 1.
int vornPuppet_StopTrack(tsPuppet* mixer, int track, float fadeSeconds);
void vornPuppet_StopAllTracks(vornThing* thing);
void vornPuppet_Tick(vornThing* thing, float frameSeconds);
// The default marker callback; owner is the world thing.
void vornPuppet_MarkerCallback(void* owner, int track, int markerType);
