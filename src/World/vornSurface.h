#pragma once
// Surfaces and adjoins. Every wall, floor and ceiling polygon of a level is a surface: a render face on
// the world's vertices with the engine's own flags, its sector and, where it opens onto a neighbouring
// sector, an adjoin. Adjoins come in mirrored pairs, one on each side. The surface and adjoin lines
// are the second half of the "georesource" section.

#include "tsFace.h"

#include <cstdint>

struct vornSector;
struct vornThing;
struct vornWorld;

constexpr uint32_t VORNSURFACE_FLOOR = 0x1;
constexpr uint32_t VORNSURFACE_REPORTS = 0x2; // entered, exited and damaged go to its scripts
constexpr uint32_t VORNSURFACE_SOLID = 0x4;
constexpr uint32_t VORNSURFACE_NO_FALL_DAMAGE = 0x80;
constexpr uint32_t VORNSURFACE_HORIZON_SKY = 0x200;
constexpr uint32_t VORNSURFACE_CEILING_SKY = 0x400;
constexpr uint32_t VORNSURFACE_SCROLLING = 0x800;
constexpr uint32_t VORNSURFACE_SLIPPERY = 0x1000;
constexpr uint32_t VORNSURFACE_VERY_SLIPPERY = 0x2000;
constexpr uint32_t VORNSURFACE_BOUNCE = 0x4000;
constexpr uint32_t VORNSURFACE_CHANGED = 0x8000;
constexpr uint32_t VORNSURFACE_METAL = 0x10000;
constexpr uint32_t VORNSURFACE_WATER = 0x20000;
constexpr uint32_t VORNSURFACE_PUDDLE = 0x40000;
constexpr uint32_t VORNSURFACE_EARTH = 0x80000;
constexpr uint32_t VORNSURFACE_EARTH2 = 0x100000;

// The face flag a surface line keeps only when the world load flags ask for it.
constexpr int32_t VORNSURFACE_GATED_FACE_FLAG = 0x4;

constexpr uint32_t VORNADJOIN_VISIBLE = 0x1; // the view passes through it
constexpr uint32_t VORNADJOIN_PASSABLE = 0x2;
constexpr uint32_t VORNADJOIN_BLOCKS_PLAYERS = 0x10;
constexpr uint32_t VORNADJOIN_SWITCHED_OFF = 0x20; // VORNADJOIN_VISIBLE moved here while switched off
constexpr uint32_t VORNADJOIN_OPAQUE = 0x80;       // its own surface hides what lies behind it

constexpr int VORNSURFACE_MIN_VERTICES = 3;
constexpr int VORNSURFACE_MAX_VERTICES = 24;
constexpr int VORNSURFACE_SYNC_QUEUE = 32;
constexpr int VORNSURFACE_MSG_STATE = 14;

struct vornAdjoin;

struct vornSurface
{
    uint32_t index;
    uint32_t visStamp;
    vornSector* sector;
    vornAdjoin* adjoin; // or null
    uint32_t flags;     // VORNSURFACE_ flags
    tsFace face;
    float* intensities; // one per vertex
    uint32_t lastTouchMs; // when its scripts were last told that something touched it
};

struct vornAdjoin
{
    uint32_t flags;       // VORNADJOIN_ flags
    vornSector* sector;   // the sector on the other side
    vornSurface* surface; // the surface that owns it
    vornAdjoin* mirror;   // its twin on the other side
    vornAdjoin* next;     // the next adjoin of the same sector
    float distance;
    uint32_t renderWork[4]; // the world render driver's
};

// The adjoin and surface lines of the "georesource" section. 1, or 0 with nothing half-linked left
// behind for the world's free to trip over.
int vornSurface_ReadSection(vornWorld* world);
void vornSurface_FreeWorld(vornWorld* world);

int vornSurface_IsValid(const vornSurface* surface);
int vornSurface_AllHaveSectors(const vornWorld* world);
vornSurface* vornSurface_GetByIndex(int32_t index);

void vornSurface_AdjoinOff(vornAdjoin* adjoin);
void vornSurface_AdjoinOn(vornAdjoin* adjoin);

// Sets VORNSURFACE_CHANGED and appends the surface to the changed list (32 entries; a surface may
// stand twice; further ones are not queued).
// Damage dealt to a surface by a thing (a shot, a blast, a blade): a surface that reports (flag 0x2)
// tells its scripts "damaged" with the amount and class and answers null (handled); any other surface,
// and damage from a thing another machine drives, answers the thing back (not handled).
vornThing* vornSurface_Damage(vornSurface* surface, vornThing* thing, float amount, uint32_t damageClass);

void vornSurface_MarkChanged(vornSurface* surface);
// While the sync switch is on: hands each listed surface to the sender, then empties the list.
void vornSurface_SyncChanged();

using vornSurfaceSyncFn = void (*)(vornSurface* surface, int message);
void vornSurface_SetSync(int on, vornSurfaceSyncFn sender);
int vornSurface_GetQueuedCount();
