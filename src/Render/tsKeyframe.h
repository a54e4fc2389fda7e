#pragma once
// Keyframes (.key): one animation of a hierarchical model. For each hierarchy node it drives, a list
// of timed entries giving the node's position and orientation with per-frame rates of change, and up
// to eight markers, points in time at which the animation reports an event to whoever plays it. The
// track mixer (tsPuppet) plays them; the engine loads them once per world through the load hook.
//
// Read with the text data-file reader: keywords are case-insensitive, names come out lower case.

#include "tsVector.h"

#include <cstdint>

constexpr int TSKEYFRAME_NAME_SIZE = 32;
constexpr int TSKEYFRAME_MESH_NAME_SIZE = 32;
constexpr int TSKEYFRAME_MAX_MARKERS = 8;
// Limits the file format leaves open; a count beyond them is refused as damaged.
constexpr int TSKEYFRAME_MAX_JOINTS = 256;
constexpr int TSKEYFRAME_MAX_ENTRIES = 4096;

constexpr uint32_t TSKEYFRAME_ENTRY_MOVES = 0x1; // the position changes at its rate until the next entry
constexpr uint32_t TSKEYFRAME_ENTRY_TURNS = 0x2; // the orientation does

struct tsKeyframeEntry
{
    float frame; // where the entry starts; entries run in increasing frame order
    uint32_t flags;
    tsVector3 pos;
    tsVector3 rot; // pitch, yaw, roll
    tsVector3 dpos; // per frame
    tsVector3 drot; // per frame
};

// One slot per joint; a slot the file does not mention stays zero and drives nothing.
struct tsKeyframeNode
{
    char meshName[TSKEYFRAME_MESH_NAME_SIZE];
    int32_t nodeIndex;
    int32_t entryCount;
    tsKeyframeEntry* entries;
};

struct tsKeyframe
{
    char name[TSKEYFRAME_NAME_SIZE];
    uint32_t flags; // as read; the engine's anim classes give them meaning
    int32_t joints; // node slots
    uint32_t type;  // hierarchy nodes whose type shares a bit take the track's high priority
    float fps;      // frames per second at speed 1, above 0
    int32_t frames; // the length in frames, above 0
    int32_t nodeCount; // = joints
    tsKeyframeNode* nodes; // slot k drives the model's hierarchy node k
    int32_t markerCount;   // 0..8
    float markerTimes[TSKEYFRAME_MAX_MARKERS]; // in frames
    int32_t markerTypes[TSKEYFRAME_MAX_MARKERS]; // handed to the track callback
};

using tsKeyframeLoadHook = tsKeyframe* (*)(const char* name);
using tsKeyframeFreeHook = void (*)(tsKeyframe* keyframe);

// Each returns the hook it replaces.
tsKeyframeLoadHook tsKeyframe_RegisterLoader(tsKeyframeLoadHook hook);
tsKeyframeFreeHook tsKeyframe_RegisterUnloader(tsKeyframeFreeHook hook);

// Through the load hook when one is set; otherwise allocates a record and reads the file.
tsKeyframe* tsKeyframe_Load(const char* name);
// Parses a .key file into a caller's record. 0 for a missing or damaged file, with a message naming
// it; what was built is left for the caller to free (tsKeyframe_FreeEntry).
int tsKeyframe_LoadEntry(const char* path, tsKeyframe* keyframe);
// Nothing for null; through the free hook when set, else the entries, the nodes and the record.
void tsKeyframe_Free(tsKeyframe* keyframe);
// The entries and the node array; the record stays.
void tsKeyframe_FreeEntry(tsKeyframe* keyframe);
// Zeros and the name "UNKNOWN".
void tsKeyframe_Init(tsKeyframe* keyframe);
// Writes the keyframe as a .key text file that its reader reads back unchanged. 1 or 0.
int tsKeyframe_Write(const char* path, const tsKeyframe* keyframe, const char* sourceName);
