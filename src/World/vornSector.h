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
// place and its collision size, kept in an array beside the sector's thing list (an entry's four
// numbers side by side, four entries to a cache line, which a search turns into one register a field to
// test four things at once), so that a search passes over a crowded sector without touching the thing
// records. The arrays keep the order in which the things entered, the reverse of the list's
// (a thing enters at the list's head); every write of a linked thing's place or size goes through the
// thing module, which keeps its entry in step.
//
// Each entry also has its cell in a grid of VORNSECTOR_GRID cells a side laid over the sector's bounding
// box, one byte an axis, and a bit in the cell masks of its block of 64 entries: per axis, mask k holds
// the entries whose cell is below k (k from 0 to VORNSECTOR_GRID), so that the entries of a block whose
// cells lie within lo..hi on an axis are mask hi + 1 less mask lo. A search takes only the entries whose
// cells its reach overlaps, 64 at a time, without reading their places. A cell is the place scaled and cut to the grid (places outside the
// box fall in the edge cells), a rounding that never turns the order of two places round, so an entry
// inside a range of places is inside the range of their cells. A place or size that is not a finite
// number has no cell (VORNSECTOR_NO_CELL); while the sector holds such an entry its searches read every
// entry. A few entries are read faster than the grid is used, so the cells are kept only while a sector
// is crowded: from more than VORNSECTOR_GRID_FROM entries until it has fewer than half as many.
constexpr int VORNSECTOR_GRID = 16;
constexpr uint32_t VORNSECTOR_GRID_FROM = 40;
constexpr uint8_t VORNSECTOR_NO_CELL = 0xFF;
// The cell masks of one axis of a block (see above); an entry without a cell is in none of them.
constexpr uint32_t VORNSECTOR_CELL_MASKS = VORNSECTOR_GRID + 1;

struct vornSectorPlace
{
    float x, y, z, size;
};

struct vornSectorThings
{
    vornSectorPlace* places; // capacity entries, from a 64-byte boundary of placeBlock
    void* placeBlock;        // what the host allocator gave
    vornThing** owners; // the thing of each entry; its block (owners' address) holds the cells after it
    uint8_t* cellX;     // capacity entries each, rounded up to 16 so that a search reads 16 at once
    uint8_t* cellY;
    uint8_t* cellZ;
    // The cell masks: per block of 64 entries up to the capacity, per axis, VORNSECTOR_CELL_MASKS of them;
    // in the owners' block after the cells. Kept, as the cells are, while the sector is gridded.
    uint64_t* cellMasks;
    uint32_t count;
    uint32_t capacity; // a multiple of 4
    // Set when the arrays could not grow: the searches then walk the thing list of this sector.
    int32_t listOnly;
    int32_t gridded;   // the cells, noCell and largestSize are kept
    uint32_t noCell;   // entries without a cell
    float largestSize; // no entry's size is larger (it only grows while the cells are kept)
    // While the cells are kept, every entry's place lies within this box (it only grows as places are
    // written, and shrinks to the entries' own box when an entry leaves): a search whose box misses it
    // finds nothing among the entries without reading their cells.
    float placeLow[3];
    float placeHigh[3];
    // The grid: cell = (place - gridOrigin) * gridScale cut to 0..VORNSECTOR_GRID-1, an axis at a time;
    // set when the arrays are first made, from the sector's bounding box.
    float gridOrigin[3];
    float gridScale[3];
};

// The cell of a place along one axis of a sector's grid (see vornSectorThings).
inline uint8_t vornSector_GridCell(const vornSectorThings& things, int axis, float place)
{
    const float c = (place - things.gridOrigin[axis]) * things.gridScale[axis];
    if (!(c >= 1.0f)) return 0;
    if (c >= static_cast<float>(VORNSECTOR_GRID - 1)) return VORNSECTOR_GRID - 1;
    return static_cast<uint8_t>(c);
}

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
