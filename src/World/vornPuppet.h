#pragma once
// Anim classes (.pup, in "misc\pup") and the keyframe cache. An anim class tells, for each of six
// modes, which keyframe a thing plays in each of 42 named situations (submodes), with its playing flags
// and priorities, and which model nodes are the thing's joints. Both kinds are cached per world by the
// shared rule: a name hash shared by the current and the static world, an array in the loading world
// sized by its section, and indices with VORNRESOURCE_STATIC_INDEX for the static world.

#include <cstddef>
#include <cstdint>

struct tsKeyframe;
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
