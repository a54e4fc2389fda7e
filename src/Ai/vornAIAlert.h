#pragma once
// Noise alerts: anything may queue an alert (a noise, a danger, a projectile in flight) at a point of a
// sector with a loudness. Once a second the queued alerts spread from their sectors through the
// adjoins, each adjoin's distance taken off what travels on, and every sector keeps, per kind, the
// loudest alert that reached it in this period; AI actors standing in a reached sector are then told.

#include "vornAI.h"

#include "tsVector.h"

#include <cstdint>

struct vornSector;
struct vornThing;

constexpr int VORNAIALERT_NOISE = 0;
constexpr int VORNAIALERT_DANGER = 1;
constexpr int VORNAIALERT_PROJECTILE = 2;
constexpr int VORNAIALERT_KINDS = 3;
constexpr int VORNAIALERT_QUEUE = 32;
constexpr int VORNAIALERT_TASK_SLOT = 3;
constexpr uint32_t VORNAIALERT_PERIOD_MS = 1000;
// The spread's explicit stack; a spread that would need more (only absurd geometry could) stops there.
constexpr int VORNAIALERT_STACK = 1024;

struct vornAIAlertEntry
{
    vornSector* sector;
    vornAIThingRef source;
    tsVector3 position;
    int32_t kind;
    float loudness;
};

struct vornAIAlertSector
{
    uint32_t period;
    float loudness[VORNAIALERT_KINDS];
    tsVector3 position[VORNAIALERT_KINDS];
    vornAIThingRef source[VORNAIALERT_KINDS];
};

int vornAIAlert_Open();
int vornAIAlert_Close();
// 1 when queued; 0 while the AI is closed, with 32 alerts queued this period, or for a bad sector, kind
// or loudness (not finite, or not above 0).
int vornAIAlert_Add(vornSector* sector, const tsVector3* position, int kind, float loudness, vornThing* source);
int vornAIAlert_Tick();
void vornAIAlert_Spread(const vornAIAlertEntry* entry, vornSector* sector, float level, float remaining);

// A sector's record when it was written in the current period, else null; its source thing (null when
// it went away).
const vornAIAlertSector* vornAIAlert_GetSector(const vornSector* sector);
vornThing* vornAIAlert_GetSource(const vornSector* sector, int kind);
int vornAIAlert_GetQueueCount();

// The sound channels' hook: a sound heard on the local player or a path-moving thing is a noise.
void vornAIAlert_SoundNoise(vornSector* sector, const tsVector3* position, float loudness, vornThing* source);
