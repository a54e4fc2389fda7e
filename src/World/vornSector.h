#pragma once
// Sectors: the convex cells a level's space is cut into, each bounded by a consecutive run of
// surfaces and joined to its neighbours by adjoins. This module reads the "sectors" section, frees
// the sectors, answers lookups, switches a sector's adjoins off and on, and queues changed sectors
// for the multiplayer state stream.

#include "tsVector.h"

#include <cstdint>

struct tsColormap;
struct vornAdjoin;
struct vornSound;
struct vornSurface;
struct vornThing;
struct vornWorld;

constexpr uint32_t VORNSECTOR_NO_GRAVITY = 0x1;
constexpr uint32_t VORNSECTOR_UNDERWATER = 0x2;
constexpr uint32_t VORNSECTOR_REPORTS = 0x4; // entering and leaving things are reported to its scripts
constexpr uint32_t VORNSECTOR_THRUST = 0x8;
constexpr uint32_t VORNSECTOR_ADJOINS_OFF = 0x80;
constexpr uint32_t VORNSECTOR_COLLIDE_BOX = 0x1000;
constexpr uint32_t VORNSECTOR_SEEN = 0x4000; // the world render driver has reached it this level
constexpr uint32_t VORNSECTOR_CHANGED = 0x8000;

constexpr int VORNSECTOR_SYNC_QUEUE = 16;
// The messages the state stream sends for a queued sector: its full state, or its flags alone.
constexpr int VORNSECTOR_MSG_FULL = 18;
constexpr int VORNSECTOR_MSG_FLAGS = 3;
constexpr uint32_t VORNSECTOR_SYNC_FULL = 0x1; // mask bit asking for the full state

// What a collision search reads of each thing in a sector before it looks at the thing itself: its
// place and its collision size, kept in arrays beside the sector's thing list (one array a field, so
// that a search tests four things at once) and a search passes over a crowded sector without touching
// the thing records. The arrays keep the order in which the things entered, the reverse of the list's
// (a thing enters at the list's head); every write of a linked thing's place or size goes through the
// thing module, which keeps its entry in step.
struct vornSectorThings
{
    float* x; // capacity entries each, in one block from the host allocator (x's address)
    float* y;
    float* z;
    float* size;
    vornThing** owners; // the thing of each entry
    uint32_t count;
    uint32_t capacity; // a multiple of 4
    // Set when the arrays could not grow: the searches then walk the thing list of this sector.
    int32_t listOnly;
};

struct vornSector
{
    uint32_t index;
    float ambientLight;
    float extraLight;
    tsColormap* colormap;
    tsVector3 tint; // red, green, blue
    uint32_t vertexCount;
    int32_t* vertexIndices; // into the world's vertices; owned by the sector
    uint32_t surfaceCount;
    vornSurface* firstSurface; // the sector's surfaces follow it in the world's array
    vornAdjoin* firstAdjoin;   // linked through vornAdjoin::next by the world's finalise
    vornThing* firstThing;
    uint32_t flags; // VORNSECTOR_ flags
    tsVector3 center;
    tsVector3 thrust;
    vornSound* ambientSound;
    float ambientSoundVolume;
    tsVector3 collideBox[2]; // two corners, in file order
    tsVector3 boundBox[2];
    float radius;
    uint32_t visStamp; // the visibility frame in which the render driver last reached it
    uint32_t renderWork[2];
    vornSectorThings things; // beside firstThing; owned by the sector
};

int vornSector_ReadSection(vornWorld* world, int mode);
void vornSector_FreeWorld(vornWorld* world);
// Gives back the sector's array of thing entries (the world's free does it for every sector).
void vornSector_FreeThings(vornSector* sector);

// Non-zero when the pointer is one of the current world's sectors.
int vornSector_IsValid(const vornSector* sector);
vornSector* vornSector_GetByIndex(int32_t index);

void vornSector_AdjoinsOff(vornSector* sector);
void vornSector_AdjoinsOn(vornSector* sector);

// Sets VORNSECTOR_CHANGED for non-zero bits and, while the multiplayer sync switch is on, ORs the
// bits into the sector's queue entry (a full queue ignores further sectors).
void vornSector_MarkChanged(vornSector* sector, uint32_t bits);
// Hands each queued sector to the sender with the message it needs, then empties the queue.
void vornSector_SyncChanged();

// The multiplayer rules turn the state stream on and install the sender.
using vornSectorSyncFn = void (*)(vornSector* sector, int message);
void vornSector_SetSync(int on, vornSectorSyncFn sender);
int vornSector_GetQueuedCount();
