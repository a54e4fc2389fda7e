#pragma once
// AI classes (.ai text files in "misc\ai"): what a kind of AI actor senses (sight and hearing
// distances, field of view), how high it steps, how well it aims, and the ordered list of instincts it
// uses with their numeric parameters. A class loads once per world through a name cache; things name
// it by their "aiclass" parameter and the world file lists classes in its "aiclass" section.

#include <cstdint>

struct vornAIActor;
struct vornAIInstinctState;
struct vornAIClassInstinct;
struct vornWorld;

constexpr int VORNAICLASS_NAME_SIZE = 32;
constexpr int VORNAICLASS_MAX_INSTINCTS = 16;
constexpr int VORNAICLASS_PARAMS = 16;
constexpr int VORNAICLASS_HASH_SIZE = 64;
constexpr const char* VORNAICLASS_FOLDER = "misc\\ai";
constexpr const char* VORNAICLASS_DEFAULT = "default.ai";

// An instinct's handler: non-zero when it took the event (event 0 is the timer).
using vornAIInstinctFn = int (*)(vornAIActor* actor, vornAIClassInstinct* instinct, vornAIInstinctState* state,
                                 int event, int arg);

struct vornAIClassInstinct
{
    uint32_t runMask;
    uint32_t excludeMask;
    uint32_t eventMask;
    float params[VORNAICLASS_PARAMS];     // P0..P15
    int32_t intParams[VORNAICLASS_PARAMS]; // I0..I15: each P rounded toward minus infinity
    vornAIInstinctFn handler;
};

struct vornAIClassRecord
{
    int32_t index; // place in the world's class array: what scripts hold as a class value
    float alignment;
    float rank;
    float maxStep;
    float sightDistance;
    float hearDistance;
    float fovCos; // cosine of half the file's angle; -1 means no view cone at all
    float wakeupDistance;
    float accuracy;
    int32_t instinctCount;
    vornAIClassInstinct instincts[VORNAICLASS_MAX_INSTINCTS];
    char name[VORNAICLASS_NAME_SIZE];
};

constexpr float VORNAICLASS_DEFAULT_MAXSTEP = 0.5f;
constexpr float VORNAICLASS_DEFAULT_SIGHT = 20.0f;
constexpr float VORNAICLASS_DEFAULT_HEAR = 10.0f;
constexpr float VORNAICLASS_DEFAULT_ACCURACY = 0.5f;

// The process-wide name hash; 0 when it cannot be made.
int vornAIClass_Startup();
void vornAIClass_Shutdown();

// The class of a file name for the world being loaded: the cached record, else a new one read from
// "misc\ai\<name>"; a class that does not read is replaced by "default.ai" (once). Null when the world
// has no class array, the array is full, the name is unsafe, or not even the default reads.
vornAIClassRecord* vornAIClass_Load(const char* name);
// Reads one .ai file (the difficulty's variant "<path><digit>" first) into the record: 1, or 0 when
// neither file opens or the file has no first line.
int vornAIClass_Read(const char* path, vornAIClassRecord* record);
// The keys a class file's first line may set, by position from 0 ("sightdist", ...); null past the last.
const char* vornAIClass_GetKeyName(int position);
// The "aiclass" world-file section: "world aiclasses N", then "index file" lines, then "end".
int vornAIClass_ReadSection(vornWorld* world, int mode);
void vornAIClass_FreeWorld(vornWorld* world);
// The class at an index of the current world, or null.
vornAIClassRecord* vornAIClass_GetByIndex(int32_t index);
