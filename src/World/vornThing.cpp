/*
 * Runs the life of a world's things: a slot is taken from a free stack, filled from a template,
 * linked into a sector, ticked each frame, attached to what carries it and at last released. A
 * sector holds its things twice, as a linked list and as packed entries with grid masks, so
 * changes of position, collide size or sector must go through the functions here that keep both in
 * step. Removal normally sets a flag, and the next tick frees the slot. Other systems are reached
 * through hooks, which may move or free the thing in hand.
 */
#include "vornThing.h"

#include "vornMode.h"
#include "vornScan.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornWorld.h"

#include "tsFace.h"
#include "tsModel3.h"
#include "tsParticle.h"
#include "tsPuppet.h"
#include "tsSprite.h"
#include "tsThing.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Counts the slots given back through vornThing_FreeNow since the last vornThing_TickAll began.
uint32_t vornThing_freedInFrame = 0;

namespace
{
constexpr int KEYWORD_HASH_SIZE = 146;
constexpr int THING_LINE_WORDS = 10; // index, template, name, x, y, z, pitch, yaw, roll, sector
// No lookup finds this id: vornThing_GetById refuses negative numbers, so it asks for 0x7FFFFFFF
// at most.
constexpr uint32_t FREE_NET_ID = ~0u;
constexpr int COLLIDE_TYPES = 4;

// The place in this list is the type's number, which is how ReadGeneric turns the word after
// "type=" into a type.
const char* const typeNames[VORNTHING_TYPE_COUNT] = {"free",      "camera", "actor", "weapon",
                                                      "debris",    "item",   "explosion", "cog",
                                                      "ghost",     "corpse", "player",    "particle"};

// Keyword ids are their place in this list, from 1.
const char* const keywords[VORNTHING_KEYWORD_COUNT] = {
    "type",         "collide",       "move",           "size",         "thingflags",   "timer",
    "light",        "attach",        "soundclass",     "model3d",      "sprite",       "surfdrag",
    "airdrag",      "staticdrag",    "mass",           "height",       "physflags",    "maxrotvel",
    "maxvel",       "vel",           "angvel",         "typeflags",    "health",       "maxthrust",
    "maxrotthrust", "jumpspeed",     "weapon",         "weapon2",      "damage",       "mindamage",
    "damageclass",  "explode",       "frame",          "numframes",    "puppet",       "blasttime",
    "force",        "maxlight",      "range",          "flashrgb",     "aiclass",      "cog",
    "respawn",      "material",      "rate",           "count",        "elementsize",  "particle",
    "maxhealth",    "movesize",      "orientspeed",    "buoyancy",     "eyeoffset",    "minheadpitch",
    "maxheadpitch", "fireoffset",    "lightoffset",    "lightintensity", "points",     "debris",
    "creatething",  "trailthing",    "trailcylradius", "trailrandangle", "minsize",    "pitchrange",
    "yawrange",     "error",         "fov",            "chance",       "orient",       "fleshhit"};

// Each number must match the word's place in the list above, counted from 1: "puppet" is the 35th
// word. Numbers without a name belong to keywords that ReadGeneric leaves to the other readers.
enum eKeyword
{
    KW_TYPE = 1,
    KW_COLLIDE,
    KW_MOVE,
    KW_SIZE,
    KW_THINGFLAGS,
    KW_TIMER,
    KW_LIGHT,
    KW_ATTACH,
    KW_SOUNDCLASS,
    KW_MODEL3D,
    KW_SPRITE,
    KW_PUPPET = 35,
    KW_AICLASS = 41,
    KW_COG = 42,
    KW_PARTICLE = 48,
    KW_MOVESIZE = 50,
    KW_CREATETHING = 61,
    KW_ORIENT = 71,
};

tHashTable* keywordHash = nullptr;
// Free slot indices of the current world, the last one pushed being the first taken. An index may
// be out of date, so PopFree checks each one it takes off.
uint32_t freeStack[VORNTHING_MAX];
uint32_t freeCount = 0;
// The signature the next thing gets. 0 is left out because it marks a free slot.
uint32_t signatureSerial = 1;
uint16_t netSerial = 1;
vornThingGameTickFn gameTickHook = nullptr;
struct tSyncEntry
{
    vornThing* thing;
    uint32_t mask;
};
// Things waiting for vornThing_SendSync, each standing once with the parts asked for joined in its
// mask.
tSyncEntry syncList[VORNTHING_SYNC_SLOTS];
int syncCount = 0;
bool started = false;
// Set while a whole world's things go: no script hears of them leaving.
bool quietFree = false;

const vornThingHooks& Hooks()
{
    return vornWorld_GetHooks()->things;
}

vornWorld* World()
{
    return vornWorld_current;
}

// The type alone tells whether a slot is taken. Null counts as not in use.
bool InUse(const vornThing* thing)
{
    return thing && thing->type != VORNTHING_FREE;
}

bool IsPhysics(const vornThing* thing)
{
    return thing->moveType == VORNTHING_MOVE_PHYSICS;
}

// A dormant or remote thing sends no entered messages and no sector exit. Detaching tests the
// remote flag alone.
bool Silent(const vornThing* thing)
{
    return (thing->flags & (VORNTHING_DORMANT | VORNTHING_REMOTE)) != 0;
}

// After 0xFFFFFFFF the count goes on at 1, so that 0 stays the mark of a free slot.
uint32_t NextSignature()
{
    const uint32_t signature = signatureSerial;
    if (++signatureSerial == 0) signatureSerial = 1;
    return signature;
}

// The player slot plus one fills the high 16 bits and the serial the low 16: slot 0 with serial 5
// gives 0x00010005. The serial skips 0 when it wraps, and without the slot hook the slot counts as
// 0.
uint32_t NextNetId()
{
    if (netSerial == 0) netSerial = 1;
    const int slot = Hooks().localPlayerSlot ? Hooks().localPlayerSlot() : 0;
    const uint32_t id = (static_cast<uint32_t>(slot + 1) << 16) | netSerial;
    ++netSerial;
    return id;
}

bool Multiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) != 0;
}

// A vector of the matrix's own frame in world space, and back (the transpose of a rotation).
tsVector3 ToWorld(const tsMatrix34& m, tsVector3 v)
{
    // Turns a direction, so the matrix's pos has no part in it: x runs along right, y along
    // forward, z along up.
    return tsVector_Add(tsVector_Add(tsVector_Scale(m.right, v.x), tsVector_Scale(m.forward, v.y)), tsVector_Scale(m.up, v.z));
}

tsVector3 ToLocal(const tsMatrix34& m, tsVector3 v)
{
    return {tsVector_Dot(m.right, v), tsVector_Dot(m.forward, v), tsVector_Dot(m.up, v)};
}

// What a carrier moves at: its physics velocity, or its path direction times speed.
tsVector3 CarrierVelocity(const vornThing* carrier)
{
    if (carrier->moveType == VORNTHING_MOVE_PHYSICS) return carrier->physics.velocity;
    if (carrier->moveType == VORNTHING_MOVE_PATH) return tsVector_Scale(carrier->path.direction, carrier->path.speed);
    return tsVector3{};
}

// Sets the flag and leaves the slot in use until vornThing_TickAll meets it. The scripts are told
// now, while the thing is still whole and linked.
void MarkRemoved(vornThing* thing)
{
    thing->flags |= VORNTHING_REMOVE;
    if ((thing->flags & VORNTHING_HAS_COG) && !(thing->flags & VORNTHING_REMOTE) && Hooks().thingMessage)
        Hooks().thingMessage(VORNTHING_MSG_REMOVED, thing, nullptr, 0.0f, 0.0f);
}

void PlaySound(vornThing* thing, int mode)
{
    if (thing->soundClass && Hooks().soundMode) Hooks().soundMode(thing, mode);
}

void FreePathFrames(vornThing* thing)
{
    if (thing->path.frames) stdCore_host->free(thing->path.frames);
    thing->path.frames = nullptr;
    thing->path.frameCapacity = 0;
    thing->path.frameCount = 0;
}

// Frees what the render thing owns (joint matrices, track mixer) and leaves it showing nothing.
void FreeRender(vornThing* thing)
{
    // The init after the free matters: it makes the record usable for the next tsThing_SetModel or
    // sprite.
    tsThing_FreeEntry(&thing->render);
    tsThing_Init(&thing->render, thing);
}

// The cell masks of one axis of the block that holds `slot` (see vornSectorThings).
uint64_t* CellMasks(const vornSectorThings& things, uint32_t slot, int axis)
{
    // Each block of 64 slots holds the masks for x, then y, then z. Slot 70 is in block 1, so its
    // z masks start at (1 * 3 + 2) * VORNSECTOR_CELL_MASKS.
    return things.cellMasks + (size_t{slot / 64} * 3 + static_cast<size_t>(axis)) * VORNSECTOR_CELL_MASKS;
}

// An entry's cell along one axis, its bits in the cell masks with it: in every mask above the cell.
// `fresh` when its bits are not yet its own; else only the masks between the old cell and the new
// change (an entry without a cell counts as in the cell past the last, in no mask).
void SetCell(vornSectorThings& things, uint32_t slot, int axis, uint8_t cell, bool fresh)
{
    uint8_t* const cells[3] = {things.cellX, things.cellY, things.cellZ};
    // Clamping turns VORNSECTOR_NO_CELL into the cell past the last, so the loops below need no
    // special case for it.
    const uint32_t before = std::min<uint32_t>(cells[axis][slot], VORNSECTOR_GRID);
    const uint32_t after = std::min<uint32_t>(cell, VORNSECTOR_GRID);
    cells[axis][slot] = cell;
    uint64_t* const masks = CellMasks(things, slot, axis);
    const uint64_t bit = uint64_t{1} << (slot % 64);
    // The bit at this place may be left over from an earlier entry, so each mask is written
    // outright instead of being flipped.
    if (fresh)
    {
        for (uint32_t k = 0; k < VORNSECTOR_CELL_MASKS; ++k)
            masks[k] = (masks[k] & ~bit) | (k > after ? bit : 0u);
        return;
    }
    // Going from cell 2 to cell 5 flips masks 3, 4 and 5. They lie above 2, so they held the bit,
    // but not above 5, so they must lose it. Going back from 5 to 2 flips the same three on again.
    for (uint32_t k = std::min(before, after) + 1; k <= std::max(before, after); ++k)
        masks[k] ^= bit;
}

// The cells of an entry from its place and size; `fresh` when its bits in the cell masks are not yet
// its own (the slot was empty, or the cells were not kept), else only a cell that changed is written.
void SetCells(vornSectorThings& things, uint32_t slot, bool fresh)
{
    const vornSectorPlace& place = things.places[slot];
    const float entry[4] = {place.x, place.y, place.z, place.size};
    // One number that is not finite, the size included, takes the cell away on all three axes.
    // That is why the other functions need to look at cellX alone to see whether an entry has a
    // cell.
    const bool finite =
        std::isfinite(entry[0]) && std::isfinite(entry[1]) && std::isfinite(entry[2]) && std::isfinite(entry[3]);
    const uint8_t* const old[3] = {things.cellX, things.cellY, things.cellZ};
    for (int axis = 0; axis < 3; ++axis)
    {
        const uint8_t cell = finite ? vornSector_GridCell(things, axis, entry[axis]) : VORNSECTOR_NO_CELL;
        if (fresh || old[axis][slot] != cell) SetCell(things, slot, axis, cell, fresh);
    }
    if (finite)
    {
        // The largest size and the box of places only grow here, so they still cover the entries
        // when one moves inward or shrinks. RemoveEntry makes the box anew; the largest size
        // starts again when UpdateGrid next turns the grid on.
        things.largestSize = std::max(things.largestSize, entry[3]);
        for (int axis = 0; axis < 3; ++axis)
        {
            things.placeLow[axis] = std::min(things.placeLow[axis], entry[axis]);
            things.placeHigh[axis] = std::max(things.placeHigh[axis], entry[axis]);
        }
    }
    else
        ++things.noCell;
}

// Writes an entry from its thing; `fresh` for a slot that held no entry before.
void SetEntry(vornSectorThings& things, uint32_t slot, const vornThing* thing, bool fresh = false)
{
    things.places[slot] = {thing->position.x, thing->position.y, thing->position.z, thing->collideSize};
    // Without a grid the cells may be out of date, which does no harm: UpdateGrid writes them all
    // when it turns the grid on.
    if (!things.gridded) return;
    // An entry without a cell is taken off the count before SetCells judges it again and perhaps
    // adds it back. A thing that stays at a place that is not a number is thus counted once.
    if (!fresh && things.cellX[slot] == VORNSECTOR_NO_CELL) --things.noCell;
    SetCells(things, slot, fresh);
}

// The cell masks after the entry at `slot` left and every later one moved down a place: in each block
// from the slot's, the bits from the slot's on take the next bit, the block's last the next block's first.
void CloseMaskGap(vornSectorThings& things, uint32_t slot, uint32_t countBefore)
{
    const uint32_t lastBlock = (countBefore - 1) / 64;
    for (uint32_t block = slot / 64; block <= lastBlock; ++block)
    {
        // The bits below the leaving slot stay where they are, and that concerns the first block
        // alone. Slot 66 is bit 2 of block 1, so keep is 0x3 there and 0 in the blocks after it.
        const uint64_t keep = block == slot / 64 ? (uint64_t{1} << (slot % 64)) - 1u : 0u;
        uint64_t* const masks = things.cellMasks + size_t{block} * 3 * VORNSECTOR_CELL_MASKS;
        for (uint32_t k = 0; k < 3 * VORNSECTOR_CELL_MASKS; ++k)
        {
            // The blocks are done upwards, so the next one is still unshifted when its lowest bit
            // is fetched. The last block has nothing behind it and takes in a 0.
            const uint64_t carried = block < lastBlock ? (masks[k + 3 * VORNSECTOR_CELL_MASKS] & 1u) << 63 : 0u;
            masks[k] = (masks[k] & keep) | ((masks[k] >> 1) & ~keep) | carried;
        }
    }
}

// An empty box of places, which the first place written makes its own.
void ClearPlaces(vornSectorThings& things)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        things.placeLow[axis] = std::numeric_limits<float>::infinity();
        things.placeHigh[axis] = -std::numeric_limits<float>::infinity();
    }
}

// Starts keeping the cells of a sector grown crowded, or stops for one that emptied.
void UpdateGrid(vornSectorThings& things)
{
    // The grid starts above VORNSECTOR_GRID_FROM entries but stops only below half of that, so a
    // sector whose count wavers around the limit does not rebuild its cells each time.
    if (!things.gridded && things.count > VORNSECTOR_GRID_FROM)
    {
        things.gridded = 1;
        things.noCell = 0;
        things.largestSize = 0.0f;
        ClearPlaces(things);
        // Written as fresh, since the masks may hold bits from the last time the grid was on.
        for (uint32_t i = 0; i < things.count; ++i)
            SetCells(things, i, true);
    }
    else if (things.gridded && things.count < VORNSECTOR_GRID_FROM / 2)
        things.gridded = 0;
}

// The sector's entries keep the order in which its things entered: a thing leaving closes the gap, and
// the things after it move down one place.
void RemoveEntry(vornThing* thing)
{
    vornSectorThings& things = thing->sector->things;
    const uint32_t slot = thing->sectorSlot;
    // Asking for the owner matters because sectorSlot goes back to 0 on removal, and slot 0 may
    // well be another thing's. A second removal therefore ends here.
    if (things.listOnly || slot >= things.count || things.owners[slot] != thing) return;
    // Must be read before the loop below writes the next entry over this slot.
    if (things.gridded && things.cellX[slot] == VORNSECTOR_NO_CELL) --things.noCell;
    // With 5 entries and slot 2 leaving, slots 3 and 4 become 2 and 3, and their things learn the
    // new number at once.
    for (uint32_t i = slot + 1; i < things.count; ++i)
    {
        things.places[i - 1] = things.places[i];
        things.cellX[i - 1] = things.cellX[i];
        things.cellY[i - 1] = things.cellY[i];
        things.cellZ[i - 1] = things.cellZ[i];
        things.owners[i - 1] = things.owners[i];
        things.owners[i - 1]->sectorSlot = i - 1;
    }
    // Gets the count from before the removal, so that the block of the last entry is included:
    // with 65 entries that is (65 - 1) / 64 = block 1, though the 64 left fit in block 0.
    if (things.gridded) CloseMaskGap(things, slot, things.count);
    --things.count;
    UpdateGrid(things);
    if (things.gridded)
    {
        // The box of the entries left, so that the places of things long gone or moved on do not
        // keep it wide.
        ClearPlaces(things);
        for (uint32_t i = 0; i < things.count; ++i)
            if (things.cellX[i] != VORNSECTOR_NO_CELL)
                for (int axis = 0; axis < 3; ++axis)
                {
                    // Steps from x to y and z by index, so the three must stay next to each other
                    // in vornSectorPlace.
                    const float place = (&things.places[i].x)[axis];
                    things.placeLow[axis] = std::min(things.placeLow[axis], place);
                    things.placeHigh[axis] = std::max(things.placeHigh[axis], place);
                }
    }
    thing->sectorSlot = 0;
}

// The grid over the sector's bounding box; an axis whose box is empty or not finite has one cell.
void SetGrid(vornSectorThings& things, const vornSector* sector)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // The two corners may come in either order; the smaller value becomes the origin.
        const float a = (&sector->boundBox[0].x)[axis], b = (&sector->boundBox[1].x)[axis];
        const float lo = std::min(a, b), extent = std::max(a, b) - lo;
        const float scale = static_cast<float>(VORNSECTOR_GRID) / extent;
        // An extent of zero, or one so small that the scale overflows, would give an infinite
        // scale. Such an axis gets scale 0 instead and so has a single cell.
        const bool usable = std::isfinite(lo) && std::isfinite(extent) && extent > 0.0f && std::isfinite(scale);
        things.gridOrigin[axis] = usable ? lo : 0.0f;
        things.gridScale[axis] = usable ? scale : 0.0f;
    }
}

// Appends the thing's entry behind the others, growing the arrays when they are full.
// vornThing_EnterSector puts the same thing at the head of the list, so list and entries run in
// opposite order, which vornThing_CheckSectorEntries relies on.
void AddEntry(vornThing* thing, vornSector* sector)
{
    vornSectorThings& things = sector->things;
    if (things.listOnly) return;
    if (things.count == things.capacity)
    {
        // The room goes 8, 16, 32 and so on. For 8 entries the cell arrays are rounded up to 16
        // bytes each.
        const uint32_t capacity = things.capacity ? 2 * things.capacity : 8;
        // The cells' arrays are read sixteen at a time.
        const size_t cells = (size_t{capacity} + 15) & ~size_t{15};
        // One set of masks for each 64 slots begun: capacities from 8 to 64 need one block, 128
        // needs two.
        const size_t masks = (size_t{capacity} + 63) / 64 * 3 * VORNSECTOR_CELL_MASKS;
        // The places from a cache line's start, so that four entries are one line.
        void* block = stdCore_host->alloc(size_t{capacity} * sizeof(vornSectorPlace) + 64);
        // One allocation holds the owners, the three cell arrays and the masks, one behind the
        // other, so the later parts cannot be freed by themselves.
        auto* owners = static_cast<vornThing**>(
            stdCore_host->alloc(capacity * sizeof(vornThing*) + 3 * cells + masks * sizeof(uint64_t)));
        if (!block || !owners)
        {
            // Without room the sector's searches walk its list, as they always could.
            if (block) stdCore_host->free(block);
            if (owners) stdCore_host->free(owners);
            vornSector_FreeThings(sector);
            // From here on AddEntry and RemoveEntry return at once for this sector, and the linked
            // list alone says what is in it.
            sector->things.listOnly = 1;
            return;
        }
        auto* cellBlock = reinterpret_cast<uint8_t*>(owners + capacity);
        std::memset(cellBlock, 0, 3 * cells);
        // Begins as a copy so that the count, grid and bounds carry over; below, the arrays and
        // the capacity are replaced.
        vornSectorThings grown = things;
        grown.placeBlock = block;
        // The 64 extra bytes leave room for rounding up: a block that starts 16 bytes past a
        // line's start is used from 48 bytes further on. placeBlock keeps the address that was
        // allocated, which is the one to free.
        grown.places = reinterpret_cast<vornSectorPlace*>((reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t{63});
        grown.owners = owners;
        grown.cellX = cellBlock;
        grown.cellY = cellBlock + cells;
        grown.cellZ = cellBlock + 2 * cells;
        // After the cells, whose size is a multiple of 16 bytes, so aligned as the owners are.
        grown.cellMasks = reinterpret_cast<uint64_t*>(cellBlock + 3 * cells);
        std::memset(grown.cellMasks, 0, masks * sizeof(uint64_t));
        // Masks are laid out block by block, so the old blocks are the first part of the new ones
        // and can be copied in one piece.
        if (things.capacity != 0)
            std::memcpy(grown.cellMasks, things.cellMasks,
                        size_t{(things.capacity + 63) / 64} * 3 * VORNSECTOR_CELL_MASKS * sizeof(uint64_t));
        grown.capacity = capacity;
        // The grid is laid over the sector when its first entries get room; later growth takes it
        // over with the copy.
        if (things.capacity == 0) SetGrid(grown, sector);
        for (uint32_t i = 0; i < things.count; ++i)
        {
            grown.places[i] = things.places[i];
            grown.cellX[i] = things.cellX[i];
            grown.cellY[i] = things.cellY[i];
            grown.cellZ[i] = things.cellZ[i];
            grown.owners[i] = things.owners[i];
        }
        // The old arrays may go only when all has been copied out of them, and before the
        // assignment, which overwrites the pointers to them.
        vornSector_FreeThings(sector);
        things = grown;
    }
    thing->sectorSlot = things.count;
    SetEntry(things, things.count, thing, true);
    things.owners[things.count] = thing;
    // The count rises before UpdateGrid, so that a grid started now takes in the new entry as
    // well.
    ++things.count;
    UpdateGrid(things);
}

// Takes the thing out of its sector without telling anyone. RemoveEntry goes first because it
// finds the entry through thing->sector. A thing in no sector is left as it is.
void Unlink(vornThing* thing)
{
    if (!thing->sector) return;
    RemoveEntry(thing);
    if (thing->prevInSector)
        thing->prevInSector->nextInSector = thing->nextInSector;
    else
        thing->sector->firstThing = thing->nextInSector;
    if (thing->nextInSector) thing->nextInSector->prevInSector = thing->prevInSector;
    thing->sector = nullptr;
    thing->nextInSector = nullptr;
    thing->prevInSector = nullptr;
}

// Steps 2 to 5 of every removal: links, owned data, identity. The slot keeps its index.
void Release(vornThing* thing)
{
    // Both steps of detaching run while the thing still has its type and motion: it sheds its own
    // carrier, and each rider takes over its velocity on letting go.
    if (thing->attachFlags) vornThing_Detach(thing);
    // Things riding on this one would keep pointing at a free slot.
    vornThing_DetachAll(thing);
    if (thing->sector)
    {
        if (quietFree)
            Unlink(thing);
        else
            vornThing_LeaveSector(thing);
        // A script that moved the thing during its exit message linked it elsewhere: unlink anyway.
        Unlink(thing);
    }
    FreePathFrames(thing);
    // The freeing hooks run before the type is cleared, since type and control type decide which
    // of them are due, and they get the thing as it was.
    if (thing->controlType == VORNTHING_CONTROL_AI && thing->aiActor && Hooks().aiActorFree)
        Hooks().aiActorFree(thing);
    thing->aiActor = nullptr;
    if (thing->type == VORNTHING_PARTICLE && Hooks().particleFree) Hooks().particleFree(thing);
    if (thing->animClass && thing->puppet && Hooks().puppetFree) Hooks().puppetFree(thing);
    thing->puppet = nullptr;
    FreeRender(thing);
    if (Hooks().releaseSound) Hooks().releaseSound(thing);
    // Nothing may keep naming the slot: it is taken again by the next thing made.
    if (Hooks().thingFreed) Hooks().thingFreed(thing);
    if (vornWorld* world = World(); world && world->localPlayer == thing) world->localPlayer = nullptr;
    // Type FREE gives up the slot, and signature 0 breaks the links that name a thing by index or
    // pointer together with its signature. Putting the index on the free stack is left to the
    // caller.
    thing->type = VORNTHING_FREE;
    thing->signature = 0;
    thing->netId = FREE_NET_ID;
}

void PushFree(uint32_t index)
{
    // A push onto a full stack is dropped; the slot comes back with the next
    // vornThing_RebuildFreeList.
    if (freeCount < VORNTHING_MAX) freeStack[freeCount++] = index;
}

// Acts when the highest slot itself was freed, and then walks down to the next one in use. With
// things in slots 0, 3 and 7, freeing 7 gives 3; when none is left the result is -1.
void LowerHighest(vornWorld* world, uint32_t index)
{
    if (world->highestThing != static_cast<int32_t>(index)) return;
    int32_t i = static_cast<int32_t>(index) - 1;
    while (i >= 0 && !InUse(&world->things[i]))
        --i;
    world->highestThing = i;
}

bool PopFree(vornWorld* world, uint32_t* index)
{
    while (freeCount > 0)
    {
        const uint32_t i = freeStack[--freeCount];
        // The stack may hold an index that a world-file line or a rebuild has since filled.
        if (i >= world->thingCapacity || InUse(&world->things[i])) continue;
        // The tick and the id search go no further than highestThing, so it must cover the slot as
        // soon as it is handed out. A slot that is then not filled is taken back with
        // LowerHighest.
        if (static_cast<int32_t>(i) > world->highestThing) world->highestThing = static_cast<int32_t>(i);
        *index = i;
        return true;
    }
    return false;
}

// Finds a slot in the current world. When none is free, debris, explosions and particles go
// without. For other types the first VORNTHING_RECLAIM_SLOTS slots are searched for things to give
// up: those already flagged for removal, and debris or particles with a lifetime. Null when that
// yields nothing either.
vornThing* TakeSlot(uint32_t type)
{
    vornWorld* world = World();
    if (!world || !world->things) return nullptr;
    uint32_t index = 0;
    if (PopFree(world, &index)) return &world->things[index];
    if (type == VORNTHING_DEBRIS || type == VORNTHING_EXPLOSION || type == VORNTHING_PARTICLE) return nullptr;
    const uint32_t last = world->thingCapacity < VORNTHING_RECLAIM_SLOTS ? world->thingCapacity
                                                                          : VORNTHING_RECLAIM_SLOTS;
    for (uint32_t i = 0; i < last; ++i)
    {
        vornThing* t = &world->things[i];
        if (!InUse(t)) continue;
        const bool shortLived =
            (t->type == VORNTHING_DEBRIS || t->type == VORNTHING_PARTICLE) && t->lifetimeMs != 0;
        // Frees all that qualify in the range, not just one, and each index lands on the stack
        // that PopFree reads next.
        if ((t->flags & VORNTHING_REMOVE) || shortLived) vornThing_FreeNow(t);
    }
    if (PopFree(world, &index)) return &world->things[index];
    return nullptr;
}

// --- parameters ---

int ReadGeneric(vornThing* thing, int keyword, const char* value)
{
    // 1 means the parameter was taken. 0 hands it on: vornThing_ParseParam then offers the same
    // keyword to the type, movement and AI readers.
    const vornThingHooks& hooks = Hooks();
    switch (keyword)
    {
    case KW_TYPE:
    {
        // An unknown name leaves VORNTHING_FREE, and the line readers drop such a record
        // afterwards. Three types bring their control type with them; the others keep what the
        // base template gave.
        uint32_t type = VORNTHING_FREE;
        for (uint32_t i = 0; i < VORNTHING_TYPE_COUNT; ++i)
            if (std::strcmp(value, typeNames[i]) == 0) type = i;
        thing->type = type;
        if (type == VORNTHING_ACTOR) thing->controlType = VORNTHING_CONTROL_AI;
        if (type == VORNTHING_EXPLOSION) thing->controlType = VORNTHING_CONTROL_EXPLOSION;
        if (type == VORNTHING_PARTICLE) thing->controlType = VORNTHING_CONTROL_PARTICLE;
        return 1;
    }
    case KW_COLLIDE:
    {
        int32_t collide = 0;
        if (!vornScan_Int(value, &collide) || collide < 0 || collide >= COLLIDE_TYPES) return 0;
        thing->collideType = collide;
        return 1;
    }
    case KW_MOVE:
        if (std::strcmp(value, "physics") == 0)
            thing->moveType = VORNTHING_MOVE_PHYSICS;
        else if (std::strcmp(value, "path") == 0)
            thing->moveType = VORNTHING_MOVE_PATH;
        else if (std::strcmp(value, "none") == 0)
            thing->moveType = VORNTHING_MOVE_NONE;
        else
            return 0;
        return 1;
    case KW_SIZE:
    {
        float size = 0.0f;
        if (!vornScan_NonNegative(value, &size)) return 0;
        thing->moveSize = size;
        thing->collideSize = size;
        // The sector's entry holds a copy of collideSize and has to follow. For a template, which
        // is in no sector, the call does nothing.
        vornThing_PlaceChanged(thing);
        return 1;
    }
    case KW_THINGFLAGS:
        return vornScan_Hex(value, &thing->flags);
    case KW_TIMER:
    {
        float seconds = 0.0f;
        if (!vornScan_NonNegative(value, &seconds)) return 0;
        // In single precision, as the record holds seconds: "timer=0.04" lives 40 ms, not 39.
        const float ms = seconds * 1000.0f;
        // 4294967040 is the largest float below 2 to the 32nd. From there on the lifetime is
        // capped at all ones, because converting a float that does not fit into 32 bits is
        // undefined. "timer=3" gives 3000.
        thing->lifetimeMs = ms >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
        return 1;
    }
    case KW_LIGHT:
    {
        float light = 0.0f;
        if (!vornScan_NonNegative(value, &light)) return 0;
        thing->light = light;
        thing->currentLight = light;
        thing->flags |= VORNTHING_EMITS_LIGHT;
        return 1;
    }
    case KW_SOUNDCLASS:
        thing->soundClass =
            std::strcmp(value, "none") != 0 && hooks.loadSoundClass ? hooks.loadSoundClass(value) : nullptr;
        return 1;
    case KW_MODEL3D:
    {
        // The old look is freed before the new one is loaded, so after a failed load the thing
        // shows nothing.
        FreeRender(thing);
        float radius = 0.0f;
        auto* model = static_cast<tsModel3*>(hooks.loadModel ? hooks.loadModel(value, &radius) : nullptr);
        if (!model || !tsThing_SetModel(&thing->render, model))
            return STD_REPORT(printError, "Could not load model '%s' specified on line %d.\n", value,
                              stdConffile_lineNumber);
        // The model's radius fills in only a size that is still 0, so a size from the base
        // template or from earlier on the line wins.
        if (thing->moveSize == 0.0f) thing->moveSize = radius;
        if (thing->collideSize == 0.0f) thing->collideSize = radius;
        vornThing_PlaceChanged(thing);
        return 1;
    }
    case KW_SPRITE:
    {
        FreeRender(thing);
        auto* sprite = static_cast<tsSprite*>(hooks.loadSprite ? hooks.loadSprite(value) : nullptr);
        if (!sprite || !tsThing_SetSprite(&thing->render, sprite))
            return STD_REPORT(printError, "Could not create sprite %s, line %d.\n", value,
                              stdConffile_lineNumber);
        return 1;
    }
    case KW_PUPPET:
        thing->animClass = hooks.loadAnimClass ? hooks.loadAnimClass(value) : nullptr;
        // A mixer the thing already has is kept.
        if (thing->animClass && !thing->render.puppet) tsPuppet_New(&thing->render);
        return 1;
    case KW_AICLASS:
        thing->controlType = VORNTHING_CONTROL_AI;
        thing->aiClass = hooks.loadAIClass ? hooks.loadAIClass(value) : nullptr;
        // Matters for a thing that already has its actor, as on a world-file line, where
        // vornThing_TypeSetup runs before the parameters. A template has no actor and simply keeps
        // the class.
        if (thing->aiActor && thing->aiClass && hooks.setAIClass) hooks.setAIClass(thing, thing->aiClass);
        return 1;
    case KW_COG:
        thing->classCog = hooks.createCog ? hooks.createCog(value) : nullptr;
        if (thing->classCog) thing->flags |= VORNTHING_HAS_COG;
        return 1;
    case KW_PARTICLE:
    {
        auto* cloud = static_cast<tsParticle*>(hooks.loadParticle ? hooks.loadParticle(value) : nullptr);
        // Here the cloud is loaded first, so a failed load leaves the old look in place.
        if (cloud)
        {
            FreeRender(thing);
            tsThing_SetParticles(&thing->render, cloud);
        }
        return 1;
    }
    case KW_MOVESIZE:
    {
        float size = 0.0f;
        if (!vornScan_NonNegative(value, &size)) return 0;
        // Actors and players keep the move size they have, yet the keyword counts as taken and
        // goes to no other reader. The type has to be known by now, so it must come earlier on the
        // line or from the base.
        if (thing->type != VORNTHING_ACTOR && thing->type != VORNTHING_PLAYER) thing->moveSize = size;
        return 1;
    }
    case KW_CREATETHING:
        // Looked up at once, so the named template must already be defined; otherwise the field
        // becomes null.
        thing->createThing = vornTemplate_GetByName(value);
        return 1;
    case KW_ORIENT:
    {
        tsVector3 angles{};
        int end = 0;
        // `end` is how far the scan came, so value[end] is not zero when text follows the closing
        // bracket: "(0/90/0)x" is refused. Without the bracket `end` stays 0 and the first
        // character refuses it.
        if (vornScan_Line(value, "(%f/%f/%f)%n", &angles.x, &angles.y, &angles.z, &end) != 3 || value[end])
            return 0;
        tsMatrix_BuildRotate34(&thing->orientation, &angles);
        // The matrix is kept as a pure turn; where the thing stands is in thing->position.
        thing->orientation.pos = tsVector3{};
        return 1;
    }
    default:
        return 0;
    }
}

// Chooses the hook that reads a type's own parameters. -1 stands for types without one, such as
// debris and corpses, and Call answers false for it.
int TypeReader(uint32_t type)
{
    switch (type)
    {
    case VORNTHING_ACTOR:
    case VORNTHING_PLAYER: return VORNTHING_READ_ACTOR;
    case VORNTHING_WEAPON: return VORNTHING_READ_WEAPON;
    case VORNTHING_ITEM: return VORNTHING_READ_ITEM;
    case VORNTHING_EXPLOSION: return VORNTHING_READ_EXPLOSION;
    case VORNTHING_PARTICLE: return VORNTHING_READ_PARTICLE;
    default: return -1;
    }
}

bool Call(int reader, vornThing* thing, int keyword, const char* value)
{
    if (reader < 0) return false;
    const auto fn = Hooks().readParam[reader];
    return fn && fn(thing, keyword, value) != 0;
}

// A world-file thing line that must not stand (left out, or a parameter freed its type): unlinked and
// released, its slot free for the rebuild of the free stack.
void DropFromReader(vornThing* thing)
{
    // Release comes first because it works from the links and pointers that vornThing_Clear
    // overwrites.
    Release(thing);
    const uint32_t index = thing->index;
    vornThing_Clear(thing);
    thing->index = index;
    thing->signature = 0;
    thing->netId = FREE_NET_ID;
}
} // namespace

// Gives 0 when already started as well as when the keyword table cannot be made. The serials begin
// at 1, since 0 has its own meaning for signatures and is skipped for net ids.
int vornThing_Startup()
{
    if (started) return 0;
    keywordHash = stdHashTable_New(KEYWORD_HASH_SIZE);
    if (!keywordHash) return 0;
    // The id itself is stored in place of a pointer. Counting from 1 keeps "type" apart from null,
    // the answer for an unknown word.
    for (int i = 0; i < VORNTHING_KEYWORD_COUNT; ++i)
        stdHashTable_Add(keywordHash, keywords[i], reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    signatureSerial = 1;
    netSerial = 1;
    freeCount = 0;
    syncCount = 0;
    started = true;
    return 1;
}

// Frees the keyword table and empties the lists. The things of a world are not touched; they go
// with vornThing_FreeWorld.
void vornThing_Shutdown()
{
    if (keywordHash) stdHashTable_Free(keywordHash);
    keywordHash = nullptr;
    freeCount = 0;
    syncCount = 0;
    started = false;
}

// Null is ignored, so a hook once set can be replaced but not taken away.
void vornThing_SetGameTickHook(vornThingGameTickFn fn)
{
    if (fn) gameTickHook = fn;
}

vornThingGameTickFn vornThing_GetGameTickHook()
{
    return gameTickHook;
}

vornThing* vornThing_GetByIndex(int32_t index)
{
    vornWorld* world = World();
    if (!world || !world->things || index < 0 || static_cast<uint32_t>(index) >= world->thingCapacity)
        return nullptr;
    vornThing* thing = &world->things[index];
    return InUse(thing) ? thing : nullptr;
}

// Searches the current world by net id, not by slot. It tries the slot of the same number first,
// which finds a world-file thing at once, and then walks all slots in use.
vornThing* vornThing_GetById(int32_t id)
{
    vornWorld* world = World();
    if (id < 0 || !world || !world->things) return nullptr;
    const uint32_t wanted = static_cast<uint32_t>(id);
    // A world-file thing sits at its own index; a run-time thing that took a removed one's slot does
    // not answer to the removed one's id.
    if (wanted < VORNTHING_WORLD_ID_LIMIT && wanted < world->thingCapacity)
    {
        vornThing* thing = &world->things[wanted];
        if (InUse(thing) && thing->netId == wanted) return thing;
    }
    for (int32_t i = 0; i <= world->highestThing; ++i)
    {
        vornThing* thing = &world->things[i];
        if (InUse(thing) && thing->netId == wanted) return thing;
    }
    return nullptr;
}

// Tells whether the pointer names a slot of the current world's array. The address is tested for
// range and for the start of a record before anything is read through it, so a pointer to freed or
// foreign memory is not followed. A free slot passes too: this does not ask whether it is in use.
int vornThing_IsValid(const vornThing* thing)
{
    const vornWorld* world = World();
    if (!thing || !world || !world->things) return 0;
    const auto address = reinterpret_cast<uintptr_t>(thing);
    const auto first = reinterpret_cast<uintptr_t>(world->things);
    if (address < first || address >= first + world->thingCapacity * sizeof(vornThing)) return 0;
    if ((address - first) % sizeof(vornThing) != 0) return 0;
    return thing->index < VORNTHING_MAX && &world->things[thing->index] == thing ? 1 : 0;
}

// Index and signature together name one thing through time. When its slot is freed or given to
// another, the signature no longer fits and the answer is null.
vornThing* vornThing_GetBySignature(int32_t index, uint32_t signature)
{
    vornThing* thing = vornThing_GetByIndex(index);
    return thing && signature != 0 && thing->signature == signature ? thing : nullptr;
}

vornThing* vornThing_GetRootParent(vornThing* thing)
{
    // A chain can be at most as long as the array; a damaged one that loops stops there.
    for (uint32_t steps = 0; thing && steps < VORNTHING_MAX; ++steps)
    {
        vornThing* parent = thing->parent;
        // The signature was noted when the child was made. If the parent has gone since, or its
        // slot holds another thing, the chain ends here and the current thing counts as the root.
        if (!parent || parent->signature != thing->parentSignature) break;
        thing = parent;
    }
    return thing;
}

// Answers 0 for a free slot and for debris or particles with a lifetime left, the same kinds that
// TakeSlot gives up when slots run short.
int vornThing_IsLasting(const vornThing* thing)
{
    if (!InUse(thing)) return 0;
    if ((thing->type == VORNTHING_DEBRIS || thing->type == VORNTHING_PARTICLE) && thing->lifetimeMs) return 0;
    return 1;
}

const char* vornThing_TypeName(uint32_t type)
{
    return type < VORNTHING_TYPE_COUNT ? typeNames[type] : "--invalid--";
}

// Overwrites the whole record without freeing or unlinking anything, so what the thing owned must
// be released before. Index and signature survive; netId does not, and callers that need it set it
// again.
void vornThing_Clear(vornThing* thing)
{
    if (!thing) return;
    const uint32_t index = thing->index;
    const uint32_t signature = thing->signature;
    *thing = vornThing{};
    thing->index = index;
    thing->signature = signature;
    tsMatrix_Identity34(&thing->orientation);
    tsThing_Init(&thing->render, thing);
}

// Makes the thing a copy of the template that shares the model but owns its joints, mixer and path
// frames. Index, net id and signature stay its own. The record is overwritten, so it must own
// nothing and stand in no sector beforehand. A null template gives a cleared record and 1. When
// memory runs out, the parts made so far are freed, the record is cleared and the answer is 0.
int vornThing_CopyTemplate(vornThing* thing, vornThing* templ)
{
    if (!thing) return 0;
    if (!templ)
    {
        vornThing_Clear(thing);
        thing->templ = nullptr;
        return 1;
    }
    const uint32_t index = thing->index, netId = thing->netId, signature = thing->signature;
    *thing = *templ;
    thing->index = index;
    thing->netId = netId;
    thing->signature = signature;
    thing->templ = templ;
    // The copy stands nowhere yet, carries nothing and owns nothing of the template's.
    thing->attachFlags = 0;
    thing->attachedTo = nullptr;
    thing->attachedFace = nullptr;
    thing->sector = nullptr;
    thing->nextInSector = thing->prevInSector = nullptr;
    thing->firstAttached = thing->nextAttached = thing->prevAttached = nullptr;
    thing->puppet = nullptr;
    thing->aiActor = nullptr;
    // After the assignment these pointers still name the template's memory. They are set to null
    // before new parts are made, so that freeing the copy cannot free what the template owns.
    tsThing& render = thing->render;
    render.owner = thing;
    render.joints = nullptr;
    render.extraAngles = nullptr;
    render.hidden = nullptr;
    render.puppet = nullptr;
    thing->particle.cloud = nullptr;
    thing->path.frames = nullptr;

    // The model stays shared; the joints it is posed by, and the mixer that poses them, are the copy's.
    bool ok = true;
    if (render.kind == TS_THING_MODEL && render.model) ok = tsThing_SetModel(&render, render.model) != 0;
    // A model of more joints than a mixer drives simply stands still.
    if (ok && thing->animClass) tsPuppet_New(&render);
    // The full capacity is copied, not just the frames in use, because frameCapacity came over
    // with the record and has to be true of the new array.
    if (ok && templ->path.frames && templ->path.frameCapacity > 0)
    {
        const size_t bytes = templ->path.frameCapacity * sizeof(vornPathFrame);
        thing->path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(bytes));
        if (thing->path.frames)
            std::memcpy(thing->path.frames, templ->path.frames, bytes);
        else
            ok = false;
    }
    if (ok) return 1;
    FreePathFrames(thing);
    FreeRender(thing);
    vornThing_Clear(thing);
    return 0;
}

// Swaps the model of a thing in use and keeps its mixer. 0 means that nothing was changed, also
// when the thing shows this model already.
int vornThing_SetModel(vornThing* thing, tsModel3* model)
{
    // A free slot owns nothing: joints posed there would be lost when the slot is taken again.
    if (!thing || !model || thing->type == VORNTHING_FREE) return 0;
    tsThing& render = thing->render;
    if (render.kind == TS_THING_MODEL && render.model == model) return 0;
    // The mixer outlives the joints it poses: it poses the new model's from the next frame on.
    tsPuppet* puppet = render.puppet;
    // Taken off before tsThing_FreeEntry, which would free the mixer along with the joints.
    render.puppet = nullptr;
    tsThing_FreeEntry(&render);
    tsThing_SetModel(&render, model);
    render.puppet = puppet;
    return 1;
}

// Either pointer may be null to leave that part alone. The position goes through
// vornThing_SetPosition so that the sector's entry follows, but the thing stays in its sector.
void vornThing_SetPosOrient(vornThing* thing, const tsVector3* position, const tsMatrix34* orientation)
{
    if (!thing) return;
    if (position) vornThing_SetPosition(thing, *position);
    if (orientation)
    {
        thing->orientation = *orientation;
        thing->orientation.pos = tsVector3{};
    }
}

// Starts the systems that a new thing needs, by its type, mixer and control type. Both makers of
// things call it once the record has its place and has been entered into its sector, since the
// hooks may look at either.
void vornThing_TypeSetup(vornThing* thing)
{
    if (!thing) return;
    const vornThingHooks& hooks = Hooks();
    if (thing->type == VORNTHING_ITEM && hooks.itemSetup) hooks.itemSetup(thing);
    if (thing->type == VORNTHING_EXPLOSION && hooks.explosionStart) hooks.explosionStart(thing);
    if (thing->type == VORNTHING_PARTICLE && hooks.particleSetup) hooks.particleSetup(thing);
    if (thing->render.puppet && hooks.puppetNew) hooks.puppetNew(thing);
    if (thing->controlType == VORNTHING_CONTROL_AI && hooks.aiActorNew) hooks.aiActorNew(thing);
    PlaySound(thing, VORNTHING_SND_CREATE);
    const vornWorld* world = World();
    // In a world not yet finalised no floor is sought, so things set up while it is still being
    // read stay unattached here.
    if (world && (world->flags & VORNWORLD_FINALIZED) && IsPhysics(thing) &&
        (thing->physics.flags & (VORNPHYS_FLOOR_STICK_0x40 | VORNPHYS_FLOOR_STICK_0x80)) && hooks.attachToFloor)
        hooks.attachToFloor(thing, 1);
}

// Makes a thing in the current world: slot, copy, place, sector, set-up, then the created message.
// Without a sector it is made but linked nowhere. Null when there is no slot or the copy fails,
// with the slot given back.
vornThing* vornThing_CreateFromTemplate(vornThing* templ, const tsVector3* position,
                                        const tsMatrix34* orientation, vornSector* sector, vornThing* parent)
{
    if (!templ || !position || !orientation) return nullptr;
    vornThing* thing = TakeSlot(templ->type);
    if (!thing) return nullptr;
    vornWorld* world = World();
    const uint32_t index = thing->index;
    vornThing_Clear(thing);
    thing->index = index;
    thing->signature = NextSignature();
    thing->netId = NextNetId();
    const bool copied = vornThing_CopyTemplate(thing, templ) != 0;
    // A failed copy has freed its own parts already, while a good copy of a template without a
    // type still owns them. In both cases the slot goes back on the stack, and highestThing,
    // raised when the slot was taken, comes down again.
    if (!copied || thing->type == VORNTHING_FREE)
    {
        if (copied)
        {
            FreePathFrames(thing);
            FreeRender(thing);
        }
        thing->type = VORNTHING_FREE;
        thing->signature = 0;
        thing->netId = FREE_NET_ID;
        LowerHighest(world, index);
        PushFree(index);
        return nullptr;
    }
    thing->position = *position;
    // The template's own turn, as from an "orient=" parameter, is combined with the one asked for,
    // not replaced by it.
    tsMatrix_Multiply34(&thing->orientation, orientation, &templ->orientation);
    thing->orientation.pos = tsVector3{};
    // Water is entered quietly, but the scripts of a reporting sector do hear that the thing
    // entered.
    if (sector) vornThing_EnterSector(thing, sector, 1, 0);
    if (parent)
    {
        thing->parent = parent;
        thing->parentSignature = parent->signature;
    }
    vornThing_TypeSetup(thing);
    // A template gives velocity in the thing's own frame, which is known only now: (0, 5, 0)
    // becomes 5 along the thing's forward vector. VORNPHYS_WORLD_VELOCITY marks a velocity already
    // in world axes.
    if (IsPhysics(thing) && !(thing->physics.flags & VORNPHYS_WORLD_VELOCITY))
        thing->physics.velocity = ToWorld(thing->orientation, thing->physics.velocity);
    if (thing->classCog && Hooks().cogMessage)
        Hooks().cogMessage(thing->classCog, VORNTHING_MSG_CREATED, VORNTHING_SENDER_THING,
                           static_cast<int>(thing->index), VORNTHING_SENDER_THING, static_cast<int>(thing->index));
    // The companion is made at the same place with the same parent. A template that names itself
    // is passed over here, since it would go on making things.
    if (templ->createThing && templ->createThing != templ)
    {
        vornThing* child = vornThing_CreateFromTemplate(templ->createThing, position, orientation, sector, parent);
        if (child && (thing->flags & VORNTHING_REMOTE)) child->flags |= VORNTHING_REMOTE;
    }
    return thing;
}

namespace
{
// A model's insertion offset, a sprite's offset, else none.
tsVector3 InsertOffset(const tsThing& render)
{
    if (render.kind == TS_THING_MODEL && render.model) return render.model->insertOffset;
    if (render.kind == TS_THING_SPRITE && render.sprite) return render.sprite->offset;
    return tsVector3{};
}
} // namespace

vornThing* vornThing_CreateAtThing(vornThing* templ, vornThing* other)
{
    if (!templ || !InUse(other)) return nullptr;
    // Where the two render objects are inserted: the new thing's insertion point meets the other's.
    const tsVector3 from = InsertOffset(templ->render), to = InsertOffset(other->render);
    // With an offset of (0, 0, 1) for the new thing and (0, 0, 3) for the other, this is (0, 0,
    // -2): the new thing stands 2 below the other along the other's up axis.
    const tsVector3 local = tsVector_Sub(from, to);
    tsVector3 turned;
    tsMatrix_TransformVector34(&turned, &local, &other->orientation);
    const tsVector3 position = tsVector_Add(other->position, turned);
    vornSector* sector = other->sector;
    // The shift may lead into a neighbouring sector, so the way from the other's place to the new
    // one is traced. Without the hook the other's sector is taken.
    if (Hooks().traceToSector) sector = Hooks().traceToSector(&other->position, other->sector, &position);
    vornThing* thing = vornThing_CreateFromTemplate(templ, &position, &other->orientation, sector, nullptr);
    // A path thing without frames of its own follows a copy of the other's path, moved by the
    // distance between the two: for a shift of (0, 0, -2) a frame at (10, 0, 0) becomes (10, 0,
    // -2). Without memory for the copy it simply has no frames.
    if (thing && thing->moveType == VORNTHING_MOVE_PATH && other->moveType == VORNTHING_MOVE_PATH &&
        other->path.frames && other->path.frameCount > 0 && !thing->path.frames)
    {
        const size_t bytes = other->path.frameCapacity * sizeof(vornPathFrame);
        thing->path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(bytes));
        if (thing->path.frames)
        {
            std::memcpy(thing->path.frames, other->path.frames, bytes);
            thing->path.frameCapacity = other->path.frameCapacity;
            thing->path.frameCount = other->path.frameCount;
            const tsVector3 shift = tsVector_Sub(thing->position, other->position);
            for (uint32_t i = 0; i < thing->path.frameCount; ++i)
                thing->path.frames[i].position = tsVector_Add(thing->path.frames[i].position, shift);
        }
    }
    return thing;
}

// The ordinary way to remove a thing. The slot stays in use until the thing's next tick, so
// pointers held by the running code still name it.
void vornThing_Destroy(vornThing* thing)
{
    if (!InUse(thing)) return;
    MarkRemoved(thing);
}

// Frees the slot at once, so the caller must not use the thing afterwards. It works on the current
// world alone; vornThing_IsValid turns away templates and things of other worlds.
void vornThing_FreeNow(vornThing* thing)
{
    vornWorld* world = World();
    if (!InUse(thing) || !vornThing_IsValid(thing)) return;
    // A multiplayer host notes the loss of a world-file thing, told by its low net id. This must
    // happen before Release, which wipes that id.
    if (Multiplayer() && Hooks().isHost && Hooks().isHost() && thing->netId < VORNTHING_WORLD_ID_LIMIT &&
        Hooks().recordRemoved)
        Hooks().recordRemoved(thing);
    Release(thing);
    // After Release, because LowerHighest finds the end of the used slots by their types.
    LowerHighest(world, thing->index);
    PushFree(thing->index);
    ++vornThing_freedInFrame;
}

// Passes damage to the thing's script first and then to its type's handler, and gives back the
// amount left over.
float vornThing_Damage(vornThing* thing, vornThing* source, float amount, uint32_t damageClass)
{
    // Written as "not greater" so that an amount that is not a number is refused too.
    if (!InUse(thing) || !(amount > 0.0f)) return 0.0f;
    if (thing->flags & (VORNTHING_REMOVE | VORNTHING_DEAD | VORNTHING_DORMANT)) return 0.0f;
    const vornThingHooks& hooks = Hooks();
    // The script's answer replaces the amount, so a script can weaken the damage or cancel it with
    // 0.
    if ((thing->flags & VORNTHING_HAS_COG) && !(thing->flags & VORNTHING_REMOTE) && hooks.thingMessage)
        amount = hooks.thingMessage(VORNTHING_MSG_DAMAGED, thing, source, amount, static_cast<float>(damageClass));
    if (amount > 0.0f)
    {
        // actorDamage answers how much was used up, and that is subtracted: 30 dealt and 20 taken
        // leaves 10. weaponDamage's answer is the result itself.
        if ((thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER) && hooks.actorDamage)
            amount -= hooks.actorDamage(thing, source, amount, damageClass);
        else if (thing->type == VORNTHING_WEAPON && hooks.weaponDamage)
            amount = hooks.weaponDamage(thing, source, amount, damageClass);
    }
    return amount;
}

// Releases each thing, so that owned data and hooks are dealt with, and then frees the array.
// highestThing becomes -1, which keeps loops up to it from running.
void vornThing_FreeWorld(vornWorld* world)
{
    if (!world) return;
    if (world->things)
    {
        quietFree = true;
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
            if (InUse(&world->things[i])) Release(&world->things[i]);
        quietFree = false;
        stdCore_host->free(world->things);
    }
    world->things = nullptr;
    world->thingCapacity = 0;
    world->highestThing = -1;
    // The free stack and the sync list belong to the current world, so freeing another one leaves
    // them as they are.
    if (world == vornWorld_current)
    {
        freeCount = 0;
        syncCount = 0;
    }
}

// Empties the world but keeps its array and capacity. Release pushes no index, so the free stack
// is made anew at the end.
void vornThing_FreeAll(vornWorld* world)
{
    if (!world || !world->things) return;
    quietFree = true;
    for (uint32_t i = 0; i < world->thingCapacity; ++i)
        if (InUse(&world->things[i])) Release(&world->things[i]);
    quietFree = false;
    world->highestThing = -1;
    syncCount = 0;
    if (world == vornWorld_current) vornThing_RebuildFreeList();
}

void vornThing_RebuildFreeList()
{
    vornWorld* world = World();
    freeCount = 0;
    if (!world || !world->things) return;
    world->highestThing = -1;
    // Walks downwards so that the lowest free slot is pushed last and taken first, and the first
    // used slot met is the highest. With five slots and things in 1 and 3, the stack gets 4, 2, 0
    // and highestThing is 3.
    for (int32_t i = static_cast<int32_t>(world->thingCapacity) - 1; i >= 0; --i)
    {
        if (InUse(&world->things[i]))
        {
            if (world->highestThing < 0) world->highestThing = i;
        }
        else
            PushFree(static_cast<uint32_t>(i));
    }
}

// A thing already listed gains the new bits instead of a second entry. When the list is full, a
// thing not yet on it is not added.
void vornThing_MarkSync(vornThing* thing, uint32_t mask)
{
    if (!thing) return;
    for (int i = 0; i < syncCount; ++i)
        if (syncList[i].thing == thing)
        {
            syncList[i].mask |= mask;
            return;
        }
    if (syncCount < VORNTHING_SYNC_SLOTS) syncList[syncCount++] = {thing, mask};
}

// A full update covers state and position, so it is sent alone. The list is emptied even when
// there is no hook to send with.
void vornThing_SendSync()
{
    const auto send = Hooks().sendSync;
    for (int i = 0; i < syncCount && send; ++i)
    {
        const tSyncEntry& entry = syncList[i];
        if (entry.mask & VORNTHING_SYNC_FULL)
            send(entry.thing, VORNTHING_SYNC_FULL);
        else
        {
            if (entry.mask & VORNTHING_SYNC_STATE) send(entry.thing, VORNTHING_SYNC_STATE);
            if (entry.mask & VORNTHING_SYNC_POSITION) send(entry.thing, VORNTHING_SYNC_POSITION);
        }
    }
    syncCount = 0;
}

int vornThing_GetSyncCount()
{
    return syncCount;
}

// 0 would mark a free slot, so it becomes 1. vornThing_SetNetSerial takes 0 as it is, because
// NextNetId corrects it on use.
void vornThing_SetSignatureSerial(uint32_t serial)
{
    signatureSerial = serial ? serial : 1;
}

void vornThing_SetNetSerial(uint16_t serial)
{
    netSerial = serial;
}

int vornThing_FindKeyword(const char* key)
{
    if (!key || !keywordHash) return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(stdHashTable_Find(keywordHash, key)));
}

// Offers a parameter to the readers in turn: generic, type, movement, AI. The first that takes it
// ends the search. Which readers are asked depends on the thing as it is now, so "type=" and
// "move=" have to come before the parameters that belong to them. 0 means that no reader wanted
// it.
int vornThing_ParseParam(const tConffileArg* arg, vornThing* thing)
{
    if (!arg || !arg->key || !arg->value || !thing) return 0;
    const int keyword = vornThing_FindKeyword(arg->key);
    if (keyword == 0) return 0;
    const char* value = arg->value;
    if (ReadGeneric(thing, keyword, value)) return 1;
    if (Call(TypeReader(thing->type), thing, keyword, value)) return 1;
    if (thing->moveType == VORNTHING_MOVE_PHYSICS && Call(VORNTHING_READ_PHYSICS, thing, keyword, value)) return 1;
    if (thing->moveType == VORNTHING_MOVE_PATH && Call(VORNTHING_READ_PATH, thing, keyword, value)) return 1;
    if (thing->controlType == VORNTHING_CONTROL_AI && Call(VORNTHING_READ_AI, thing, keyword, value)) return 1;
    return 0;
}

// Reads the level's things into slots named by their lines. Lines that are too short, garbled, out
// of range or of an unknown template are skipped. The section fails on a bad header, a second
// section, lack of memory or a missing "end".
int vornThing_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->things) return vornWorld_LineError("a second things section");
    signatureSerial = 1;
    int32_t count = 0;
    if (vornWorld_ScanLine(" world things %d", &count) != 1 || count < 0)
        return vornWorld_LineError("expected 'world things N'");
    // The capacity is the level's limit for the whole play, so it is not bounded by the lines that
    // follow; it is bounded by what identity checks accept.
    if (static_cast<uint32_t>(count) > VORNTHING_MAX)
    {
        STD_REPORT(printWarning, "World file '%s': %d things asked for, %u kept.\n", stdConffile_GetFileName(),
                   count, VORNTHING_MAX);
        count = static_cast<int32_t>(VORNTHING_MAX);
    }
    world->highestThing = -1;
    if (count > 0)
    {
        world->things = static_cast<vornThing*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornThing)));
        if (!world->things) return vornWorld_LineError("out of memory for the things");
    }
    world->thingCapacity = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        vornThing* thing = &world->things[i];
        // Set before vornThing_Clear, which keeps the index it finds.
        thing->index = static_cast<uint32_t>(i);
        vornThing_Clear(thing);
        thing->netId = FREE_NET_ID;
    }
    // The world being loaded is the one whose free stack this is.
    vornWorld* const current = vornWorld_current;
    // Several helpers and hooks work on the current world, so it is this one while the lines are
    // read.
    vornWorld_current = world;
    vornThing_RebuildFreeList();

    const int32_t difficulty = vornMode_block.difficulty < 0 ? 0 : vornMode_block.difficulty > 2 ? 2 : vornMode_block.difficulty;
    // The shift picks one of three neighbouring flags: the easy flag for difficulty 0, the next
    // bit for 1 and the one after for 2. A thing that carries that flag, or the one for the
    // present play mode, is left out.
    const uint32_t leaveOut = (VORNTHING_NOT_EASY << difficulty) |
                              (Multiplayer() ? VORNTHING_NOT_MULTIPLAYER : VORNTHING_NOT_SINGLE);
    int result = 1;
    for (;;)
    {
        if (!stdConffile_ReadArgs())
        {
            // Leaves the loop instead of returning, so that the current world is put back and the
            // free stack rebuilt below.
            result = vornWorld_LineError("the things section has no 'end'");
            break;
        }
        const tConffileArgs& args = stdConffile_args;
        if (std::strcmp(args.args[0].key, "end") == 0) break;
        if (args.count < THING_LINE_WORDS) continue;
        int32_t index = -1, sectorIndex = -1;
        tsVector3 position{}, angles{};
        if (vornScan_Line(args.args[0].key, "%d", &index) != 1 || !vornScan_Int(args.args[9].key, &sectorIndex) ||
            !vornScan_Float(args.args[3].key, &position.x) || !vornScan_Float(args.args[4].key, &position.y) ||
            !vornScan_Float(args.args[5].key, &position.z) || !vornScan_Float(args.args[6].key, &angles.x) ||
            !vornScan_Float(args.args[7].key, &angles.y) || !vornScan_Float(args.args[8].key, &angles.z))
            continue;
        if (sectorIndex < 0 || static_cast<uint32_t>(sectorIndex) >= world->sectorCount) continue;
        if (index < 0 || static_cast<uint32_t>(index) >= world->thingCapacity) continue;
        vornThing* thing = &world->things[index];
        // A slot already filled keeps its thing: overwriting it would leave it linked in its sector
        // with its owned data lost.
        if (InUse(thing)) continue;
        // A thing of no known template would be a cleared record of no type linked into a sector.
        vornThing* templ = vornTemplate_GetByName(args.args[1].key);
        if (!templ) continue;
        if (!vornThing_CopyTemplate(thing, templ) || thing->type == VORNTHING_FREE)
        {
            DropFromReader(thing);
            continue;
        }
        thing->position = position;
        tsMatrix_BuildRotate34(&thing->orientation, &angles);
        thing->orientation.pos = tsVector3{};
        // Both message flags are set: a thing that the level starts with does not report entering
        // its sector or water.
        vornThing_EnterSector(thing, &world->sectors[sectorIndex], 1, 1);
        vornThing_TypeSetup(thing);
        thing->signature = NextSignature();
        // The id equals the slot, which is what the quick test in vornThing_GetById relies on, and
        // each machine that reads the same file arrives at the same id.
        thing->netId = static_cast<uint32_t>(index);
        // The parameters come after linking and set-up, so a "size=" here also has to reach the
        // sector's entry, and an "aiclass=" the actor already made.
        for (int i = THING_LINE_WORDS; i < args.count; ++i)
            vornThing_ParseParam(&args.args[i], thing);
        // Judged after the parameters, because the line's own "thingflags=" may bring the
        // leave-out flags and its "type=" may free the type.
        if ((thing->flags & leaveOut) || thing->type == VORNTHING_FREE)
            DropFromReader(thing);
        else
            stdString_SafeCopy(thing->name, args.args[2].key, sizeof thing->name);
    }
    // The lines filled slots by index without going through PopFree, so the stack and highestThing
    // no longer fit. The stack serves the current world, so if that is another one it is rebuilt
    // once more after the switch back.
    vornThing_RebuildFreeList();
    vornWorld_current = current;
    if (current != world && current) vornThing_RebuildFreeList();
    return result;
}

// --- the per-frame update ---

void vornThing_TickAll(float frameSeconds, uint32_t frameMs)
{
    vornThing_freedInFrame = 0;
    vornWorld* world = World();
    if (!world || !world->things) return;
    const vornThingHooks& hooks = Hooks();
    // The end is fixed before the loop. A thing made during it in a higher slot waits for the next
    // frame, while one placed in a free slot not yet reached is ticked in this frame.
    const int32_t last = world->highestThing;
    for (int32_t i = 0; i <= last && static_cast<uint32_t>(i) < world->thingCapacity; ++i)
    {
        vornThing* thing = &world->things[i];
        if (!InUse(thing)) continue;
        // Type alone would not show that a hook freed the thing and another took the same slot;
        // the signature does.
        const uint32_t signature = thing->signature;
        // A step that removed or replaced the thing ends its frame.
        auto gone = [&] { return !InUse(thing) || thing->signature != signature; };
        if (thing->flags & VORNTHING_REMOVE)
        {
            vornThing_FreeNow(thing);
            continue;
        }
        if (thing->lifetimeMs)
        {
            // Expires when the time left is no more than the frame, which also keeps the unsigned
            // subtraction from wrapping. 40 ms at 16 ms a frame goes to 24, then 8, and expires in
            // the third frame.
            if (thing->lifetimeMs > frameMs)
                thing->lifetimeMs -= frameMs;
            else
            {
                // Expired once; the type's handler may give it a new lifetime.
                thing->lifetimeMs = 0;
                auto expire = [thing](void (*fn)(vornThing*))
                {
                    if (fn) fn(thing);
                };
                // The types listed leave their end to a hook, and without one nothing more
                // happens. A player just stops counting. The other types are flagged here and
                // freed at their next tick.
                switch (thing->type)
                {
                case VORNTHING_ACTOR: expire(hooks.expireActor); break;
                case VORNTHING_WEAPON: expire(hooks.expireWeapon); break;
                case VORNTHING_ITEM: expire(hooks.expireItem); break;
                case VORNTHING_CORPSE: expire(hooks.expireCorpse); break;
                case VORNTHING_PARTICLE: expire(hooks.expireParticle); break;
                case VORNTHING_PLAYER: break;
                default: MarkRemoved(thing); break;
                }
                if (gone()) continue;
            }
        }
        // Stands below removal and lifetime, so a dormant thing can still expire and be freed; it
        // just does not act or move.
        if (thing->flags & VORNTHING_DORMANT) continue;
        if ((thing->flags & (VORNTHING_PULSE | VORNTHING_TIMER)) && hooks.cogTickThing) hooks.cogTickThing(thing);
        if (gone()) continue;
        if (thing->controlType == VORNTHING_CONTROL_AI && hooks.aiTick) hooks.aiTick(thing, frameSeconds);
        if (thing->controlType == VORNTHING_CONTROL_EXPLOSION && hooks.explosionTick)
            hooks.explosionTick(thing, frameSeconds);
        if (thing->controlType == VORNTHING_CONTROL_PARTICLE && hooks.particleTick)
            hooks.particleTick(thing, frameSeconds);
        if (gone()) continue;
        if (thing->type == VORNTHING_ACTOR && hooks.actorAirTick) hooks.actorAirTick(thing, frameMs);
        if (thing->type == VORNTHING_WEAPON && hooks.weaponTick) hooks.weaponTick(thing, frameSeconds);
        if (thing->type == VORNTHING_PLAYER)
        {
            if (hooks.playerTick) hooks.playerTick(thing, frameSeconds);
            if (!gone() && hooks.actorAirTick) hooks.actorAirTick(thing, frameMs);
        }
        if (gone()) continue;
        if (gameTickHook && thing->gameFlags) gameTickHook(thing);
        if (gone()) continue;
        // Movement is worked out first, since vornThing_MoveStep carries out the physics
        // displacement it finds in the record.
        if (thing->moveType == VORNTHING_MOVE_PHYSICS && hooks.physicsTick) hooks.physicsTick(thing, frameSeconds);
        if (thing->moveType == VORNTHING_MOVE_PATH && hooks.pathTick) hooks.pathTick(thing, frameSeconds);
        if (gone()) continue;
        vornThing_MoveStep(thing, frameSeconds, frameMs);
        if (gone()) continue;
        if (hooks.puppetTick) hooks.puppetTick(thing, frameSeconds);
    }
}

// Turns this frame's displacement into a direction and a length for the collision hook, and keeps
// that hook's answer as the distance moved. A thing without physics moves here only by the slide
// of a surface it stands on. A held thing is left where it is.
void vornThing_MoveStep(vornThing* thing, float frameSeconds, uint32_t)
{
    if (!InUse(thing) || (thing->attachFlags & VORNTHING_HELD)) return;
    const vornThingHooks& hooks = Hooks();
    const bool physics = IsPhysics(thing);
    tsVector3 d = physics ? thing->physics.displacement : tsVector3{};
    const int flags = physics ? 0 : 4;
    if ((thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo)
    {
        const auto* surface = static_cast<const vornSurface*>(thing->attachedTo);
        if ((surface->flags & VORNSURFACE_SCROLLING) && hooks.surfaceSlide)
        {
            tsVector3 slide{};
            hooks.surfaceSlide(surface, &slide);
            // The slide is a speed, so it is scaled by the frame: 2 along x in a frame of 0.05 s
            // adds 0.1.
            d = tsVector_Add(d, tsVector_Scale(slide, frameSeconds));
        }
    }
    thing->moveRemaining = d;
    // Handled apart because the direction below divides by the length.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
    {
        // A thing that stands still moved nothing in this frame (the weapon view's sway reads it).
        thing->moveDistance = 0.0f;
        // A thing at rest on a path mover has its floor sought again, since the mover may have
        // gone on beneath it.
        if (physics && (thing->attachFlags & (VORNTHING_ON_FACE | VORNTHING_ON_THING)) && thing->attachedTo &&
            static_cast<const vornThing*>(thing->attachedTo)->moveType == VORNTHING_MOVE_PATH && hooks.attachToFloor)
            hooks.attachToFloor(thing, 0);
        return;
    }
    const float length = std::sqrt(tsVector_Dot(d, d));
    const tsVector3 direction = tsVector_Scale(d, 1.0f / length);
    thing->moveDistance = hooks.collideMove ? hooks.collideMove(thing, &direction, length, flags) : 0.0f;
}

// The way to move a thing that stands in a sector. Writing thing->position directly would leave
// the sector's entry at the old place. The sector itself is not changed here.
void vornThing_SetPosition(vornThing* thing, const tsVector3& position)
{
    if (!thing) return;
    thing->position = position;
    vornThing_PlaceChanged(thing);
}

// To be called after each change of position or collideSize, both of which the sector's entry
// copies. It does nothing for a thing in no sector or one whose slot does not hold it.
void vornThing_PlaceChanged(vornThing* thing)
{
    if (!thing || !thing->sector) return;
    vornSectorThings& things = thing->sector->things;
    const uint32_t slot = thing->sectorSlot;
    if (slot < things.count && things.owners[slot] == thing) SetEntry(things, slot, thing);
}

// Compares each sector's entries with its list and with the things themselves, giving 1 if all
// agree and 0 at the first difference. With `only` it looks at that sector alone. Without a world
// there is nothing to compare, which counts as agreement.
int vornThing_CheckSectorEntries(const vornSector* only)
{
    const vornWorld* world = World();
    if (!only && (!world || !world->sectors)) return 1;
    const uint32_t count = only ? 1 : world->sectorCount;
    for (uint32_t s = 0; s < count; ++s)
    {
        const vornSector& sector = only ? *only : world->sectors[s];
        const vornSectorThings& things = sector.things;
        if (things.listOnly) continue;
        // The list from its head is the entries from the last.
        uint32_t left = things.count;
        uint32_t noCell = 0;
        for (const vornThing* t = sector.firstThing; t; t = t->nextInSector)
        {
            if (left == 0) return 0;
            --left;
            if (things.owners[left] != t || t->sectorSlot != left) return 0;
            const vornSectorPlace& place = things.places[left];
            const float entry[4] = {place.x, place.y, place.z, place.size};
            const float own[4] = {t->position.x, t->position.y, t->position.z, t->collideSize};
            // Compares bytes, not numbers, so a place that is not a number still matches its own
            // copy.
            if (std::memcmp(entry, own, sizeof entry) != 0) return 0;
            if (!things.gridded) continue;
            const bool finite = std::isfinite(own[0]) && std::isfinite(own[1]) && std::isfinite(own[2]) &&
                                std::isfinite(own[3]);
            const uint8_t cells[3] = {things.cellX[left], things.cellY[left], things.cellZ[left]};
            for (int axis = 0; axis < 3; ++axis)
            {
                if (cells[axis] != (finite ? vornSector_GridCell(things, axis, own[axis]) : VORNSECTOR_NO_CELL)) return 0;
                const uint64_t* const masks = CellMasks(things, left, axis);
                for (uint32_t k = 0; k < VORNSECTOR_CELL_MASKS; ++k)
                    if (((masks[k] >> (left % 64)) & 1u) != (k > cells[axis] ? 1u : 0u)) return 0;
            }
            noCell += !finite;
            // The largest size and the box need only cover the entries; being wider than needed is
            // no fault.
            if (finite && own[3] > things.largestSize) return 0;
            for (int axis = 0; axis < 3; ++axis)
                if (finite && !(own[axis] >= things.placeLow[axis] && own[axis] <= things.placeHigh[axis])) return 0;
        }
        // A remainder means that there are more entries than things in the list.
        if (left != 0 || (things.gridded && noCell != things.noCell)) return 0;
    }
    return 1;
}

// Leaves the old sector and enters the new one. `quiet` holds back the messages of entering; the
// exit message is sent regardless.
void vornThing_MoveToSector(vornThing* thing, vornSector* sector, int quiet)
{
    if (!thing || !sector || thing->sector == sector) return;
    if (thing->sector)
    {
        vornThing_LeaveSector(thing);
        // Its exit message moved it somewhere already: that move stands.
        if (thing->sector) return;
    }
    vornThing_EnterSector(thing, sector, 0, quiet);
}

// Sends the exit message while the thing is still linked, then unlinks it. If the script changed
// its position or sector, its placement stands and no unlinking follows, so callers have to look
// at thing->sector to see what happened.
void vornThing_LeaveSector(vornThing* thing)
{
    if (!thing || !thing->sector) return;
    vornSector* sector = thing->sector;
    if ((sector->flags & VORNSECTOR_REPORTS) && !Silent(thing) && Hooks().sectorMessage)
    {
        const tsVector3 before = thing->position;
        Hooks().sectorMessage(VORNTHING_MSG_EXITED, sector, thing);
        const tsVector3 after = thing->position;
        if (before.x != after.x || before.y != after.y || before.z != after.z) return;
        if (thing->sector != sector) return;
    }
    Unlink(thing);
}

// Links the thing at the head of the sector's list, adds its entry and then settles water and
// messages. The messages come last because a script may move the thing again, which needs the
// links complete. Either flag also makes the water change quiet.
void vornThing_EnterSector(vornThing* thing, vornSector* sector, int noWaterMessages, int noEnteredMessage)
{
    if (!thing || !sector) return;
    // A thing that still stands in a sector is taken out without an exit message;
    // vornThing_MoveToSector is the way that sends one.
    if (thing->sector) Unlink(thing);
    thing->prevInSector = nullptr;
    thing->nextInSector = sector->firstThing;
    if (sector->firstThing) sector->firstThing->prevInSector = thing;
    sector->firstThing = thing;
    thing->sector = sector;
    AddEntry(thing, sector);
    const int quiet = (noWaterMessages || noEnteredMessage) ? 1 : 0;
    if (sector->flags & VORNSECTOR_UNDERWATER)
    {
        // A physics thing lets go of what it stands on when it gets into water, unless it is held.
        if (IsPhysics(thing) && thing->attachFlags && !(thing->attachFlags & VORNTHING_HELD)) vornThing_Detach(thing);
        if (!(thing->flags & VORNTHING_UNDERWATER)) vornThing_EnterWater(thing, quiet);
    }
    else if (thing->flags & VORNTHING_UNDERWATER)
        vornThing_LeaveWater(thing, quiet);
    if (!noEnteredMessage && (sector->flags & VORNSECTOR_REPORTS) && !Silent(thing) && Hooks().sectorMessage)
        Hooks().sectorMessage(VORNTHING_MSG_ENTERED, sector, thing);
}

namespace
{
void ReportSplash(vornThing* thing, int sourceIndex)
{
    const vornWorld* world = World();
    vornThing* player = world ? world->localPlayer : nullptr;
    if (!player || !(thing->flags & VORNTHING_REPORTS_SPLASH) || (thing->flags & VORNTHING_REMOTE)) return;
    const auto send = Hooks().cogMessage;
    if (!send) return;
    const int index = static_cast<int>(thing->index);
    // The last number is 1 for entering the water and 0 for leaving it. The local player's two
    // scripts are told, not the thing's own.
    if (player->classCog) send(player->classCog, VORNTHING_MSG_SPLASH, VORNTHING_SENDER_THING, index, 0, sourceIndex);
    if (player->captureCog)
        send(player->captureCog, VORNTHING_MSG_SPLASH, VORNTHING_SENDER_THING, index, 0, sourceIndex);
}
} // namespace

// Sets the flag and the swimming pose in any case. A thing that dies in water is flagged for
// removal even when the change is quiet, and makes no sound or splash.
void vornThing_EnterWater(vornThing* thing, int quiet)
{
    if (!thing) return;
    thing->flags |= VORNTHING_UNDERWATER;
    if (thing->animClass && Hooks().puppetSwim) Hooks().puppetSwim(thing, 1);
    if (thing->flags & VORNTHING_DIES_IN_WATER)
    {
        MarkRemoved(thing);
        return;
    }
    if (quiet) return;
    PlaySound(thing, IsPhysics(thing) && thing->physics.velocity.z > -1.0f ? VORNTHING_SND_ENTER_WATER_SLOW
                                                                           : VORNTHING_SND_ENTER_WATER);
    ReportSplash(thing, 1);
    // Water takes three quarters of the vertical speed: -8 becomes -2. This comes after the sound,
    // which is chosen by the full speed: above -1 counts as slow.
    if (IsPhysics(thing)) thing->physics.velocity.z *= 0.25f;
}

// Here the sound and the removal come before the test for quiet, which holds back only the splash
// report. Slow means a total speed below 1 in any direction, not just the vertical part as on
// entering.
void vornThing_LeaveWater(vornThing* thing, int quiet)
{
    if (!thing) return;
    thing->flags &= ~VORNTHING_UNDERWATER;
    if (thing->animClass && Hooks().puppetSwim) Hooks().puppetSwim(thing, 0);
    const tsVector3 v = thing->physics.velocity;
    PlaySound(thing, IsPhysics(thing) && std::sqrt(tsVector_Dot(v, v)) < 1.0f ? VORNTHING_SND_EXIT_WATER_SLOW
                                                                     : VORNTHING_SND_EXIT_WATER);
    if (thing->flags & VORNTHING_DIES_OUT_OF_WATER)
    {
        MarkRemoved(thing);
        return;
    }
    if (quiet) return;
    ReportSplash(thing, 0);
}

namespace
{
// The first match wins in the order metal, water, puddle, earth, so a surface with both the metal
// and the water flag sounds of metal. With none of the five flags the landing is hard.
int LandingSound(uint32_t surfaceFlags)
{
    if (!(surfaceFlags & (VORNSURFACE_METAL | VORNSURFACE_WATER | VORNSURFACE_PUDDLE | VORNSURFACE_EARTH |
                          VORNSURFACE_EARTH2)))
        return VORNTHING_SND_LAND_HARD;
    if (surfaceFlags & VORNSURFACE_METAL) return VORNTHING_SND_LAND_METAL;
    if (surfaceFlags & VORNSURFACE_WATER) return VORNTHING_SND_LAND_WATER;
    if (surfaceFlags & VORNSURFACE_PUDDLE) return VORNTHING_SND_LAND_PUDDLE;
    return VORNTHING_SND_LAND_EARTH;
}

// A landing whose impact exceeds the fall limit hurts. Most landings end a move whose collision already
// stopped the fall and took its damage; those only sound hurt.
void HardLanding(vornThing* thing, tsVector3 normal)
{
    // The speed into the surface: falling at (0, 0, -5) onto a floor with normal (0, 0, 1) gives
    // 5, while moving along it gives 0 and away from it less.
    const float impact = -tsVector_Dot(thing->physics.velocity, normal);
    const float stopped = thing->physics.landingSpeed;
    // Used up here, so that one stopped fall sounds hurt in one landing at most.
    thing->physics.landingSpeed = 0.0f;
    if (impact > VORNTHING_FALL_DAMAGE_IMPACT)
    {
        if (Hooks().fallDamage) Hooks().fallDamage(thing, impact);
        PlaySound(thing, VORNTHING_SND_LAND_HURT);
    }
    else if (stopped > VORNTHING_FALL_DAMAGE_IMPACT)
        PlaySound(thing, VORNTHING_SND_LAND_HURT);
}

// Puts the thing at the head of the carrier's riders. Its old links are overwritten, so it must
// have been detached before. Sets the shared fields; the attach flags and the face are the
// caller's.
void LinkToCarrier(vornThing* thing, vornThing* carrier)
{
    thing->prevAttached = nullptr;
    thing->nextAttached = carrier->firstAttached;
    if (carrier->firstAttached) carrier->firstAttached->prevAttached = thing;
    carrier->firstAttached = thing;
    thing->attachedTo = carrier;
    // Kept in the carrier's own frame, so the offset still holds after the carrier turns.
    thing->relativeOffset = ToLocal(carrier->orientation, tsVector_Sub(thing->position, carrier->position));
    if ((carrier->flags & VORNTHING_HAS_COG) && !Silent(thing) && Hooks().thingMessage)
        Hooks().thingMessage(VORNTHING_MSG_ENTERED, carrier, thing, 0.0f, 0.0f);
}
} // namespace

// Stands the thing on a surface and, if it came from the air, treats that as a landing. Attaching
// again to the same surface does nothing.
void vornThing_AttachToSurface(vornThing* thing, vornSurface* surface, int quiet)
{
    if (!thing || !surface) return;
    if ((thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo == surface) return;
    // Passing from one support to another is no landing, so it brings neither damage nor a landing
    // sound.
    const bool transfer = thing->attachFlags != 0;
    if (transfer) vornThing_Detach(thing);
    thing->attachFlags = VORNTHING_ON_SURFACE;
    const vornWorld* world = World();
    if (world && world->vertices && surface->face.vertexIndices && surface->face.vertexCount > 0)
    {
        // The first vertex serves as a known point in the surface's plane.
        const int32_t v = surface->face.vertexIndices[0];
        if (v >= 0 && static_cast<uint32_t>(v) < world->vertexCount) thing->contactPoint = world->vertices[v];
    }
    thing->attachedFace = &surface->face;
    thing->attachedTo = surface;
    thing->physics.flags &= ~VORNPHYS_LANDED;
    if (IsPhysics(thing) && (surface->flags & VORNSURFACE_SCROLLING) && Hooks().surfaceSlide)
    {
        tsVector3 slide{};
        Hooks().surfaceSlide(surface, &slide);
        // On a scrolling surface velocity is kept relative to it, and vornThing_Detach adds the
        // slide back. A thing moving at 3 onto a slide of 2 gets 1, and on leaving has 3 again.
        thing->physics.velocity = tsVector_Sub(thing->physics.velocity, slide);
    }
    if ((surface->flags & VORNSURFACE_REPORTS) && !Silent(thing) && Hooks().surfaceMessage)
        Hooks().surfaceMessage(VORNTHING_MSG_ENTERED, surface, thing);
    if (quiet || transfer) return;
    HardLanding(thing, surface->face.normal);
    PlaySound(thing, LandingSound(surface->flags));
    if (IsPhysics(thing) && thing->animClass && !(thing->physics.flags & VORNPHYS_NO_LAND_ANIM) && Hooks().puppetPlay)
        Hooks().puppetPlay(thing, VORNTHING_PUPPET_LAND);
}

// Like vornThing_AttachToSurface, but for a face of another thing, whose motion takes the place of
// the slide. carrierVertices may be null, and then no contact point is taken.
void vornThing_AttachToThingFace(vornThing* thing, vornThing* carrier, tsFace* face,
                                 const tsVector3* carrierVertices, int quiet)
{
    if (!thing || !carrier || !face || thing == carrier) return;
    if ((thing->attachFlags & VORNTHING_ON_FACE) && thing->attachedTo == carrier && thing->attachedFace == face)
        return;
    const bool transfer = thing->attachFlags != 0;
    if (transfer) vornThing_Detach(thing);
    thing->attachFlags = VORNTHING_ON_FACE;
    thing->attachedFace = face;
    if (carrierVertices && face->vertexIndices && face->vertexCount > 0 && face->vertexIndices[0] >= 0)
        thing->contactPoint = carrierVertices[face->vertexIndices[0]];
    // From here velocity counts relative to the carrier; vornThing_Detach adds the carrier's
    // velocity of that later moment.
    if (IsPhysics(thing)) thing->physics.velocity = tsVector_Sub(thing->physics.velocity, CarrierVelocity(carrier));
    LinkToCarrier(thing, carrier);
    if (quiet || transfer) return;
    // The face's normal is in the carrier's frame and the velocity is in world axes, so the normal
    // is turned first.
    HardLanding(thing, ToWorld(carrier->orientation, face->normal));
    PlaySound(thing, (carrier->flags & VORNTHING_LANDS_METAL)   ? VORNTHING_SND_LAND_METAL
                     : (carrier->flags & VORNTHING_LANDS_EARTH) ? VORNTHING_SND_LAND_EARTH
                                                                : VORNTHING_SND_LAND_HARD);
}

// Attaches without a face: no landing is judged and no sound is played, there is just the link and
// the carrier's entered message.
void vornThing_AttachToThing(vornThing* thing, vornThing* carrier)
{
    if (!thing || !carrier || thing == carrier) return;
    if ((thing->attachFlags & VORNTHING_ON_THING) && thing->attachedTo == carrier) return;
    if (thing->attachFlags) vornThing_Detach(thing);
    thing->attachFlags = VORNTHING_ON_THING;
    LinkToCarrier(thing, carrier);
}

// Ends an attachment of either kind: gives back the velocity of the support, tells its scripts,
// takes the thing out of the carrier's list and clears the fields. The exit message goes out while
// the thing still counts as attached, and not at all while a whole world is being freed.
void vornThing_Detach(vornThing* thing)
{
    if (!thing || !thing->attachFlags) return;
    const vornThingHooks& hooks = Hooks();
    if ((thing->attachFlags & (VORNTHING_ON_FACE | VORNTHING_ON_THING)) && thing->attachedTo)
    {
        vornThing* carrier = static_cast<vornThing*>(thing->attachedTo);
        if (IsPhysics(thing)) thing->physics.velocity = tsVector_Add(thing->physics.velocity, CarrierVelocity(carrier));
        if ((carrier->flags & VORNTHING_HAS_COG) && !(thing->flags & VORNTHING_REMOTE) && hooks.thingMessage &&
            !quietFree)
            hooks.thingMessage(VORNTHING_MSG_EXITED, carrier, thing, 0.0f, 0.0f);
        // The first rider has none before it, so the carrier's head moves on instead, but only if
        // it does name this thing.
        if (thing->prevAttached)
            thing->prevAttached->nextAttached = thing->nextAttached;
        else if (carrier->firstAttached == thing)
            carrier->firstAttached = thing->nextAttached;
        if (thing->nextAttached) thing->nextAttached->prevAttached = thing->prevAttached;
    }
    else if ((thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo)
    {
        vornSurface* surface = static_cast<vornSurface*>(thing->attachedTo);
        if (IsPhysics(thing) && (surface->flags & VORNSURFACE_SCROLLING) && hooks.surfaceSlide)
        {
            tsVector3 slide{};
            hooks.surfaceSlide(surface, &slide);
            thing->physics.velocity = tsVector_Add(thing->physics.velocity, slide);
        }
        if ((surface->flags & VORNSURFACE_REPORTS) && !(thing->flags & VORNTHING_REMOTE) && hooks.surfaceMessage &&
            !quietFree)
            hooks.surfaceMessage(VORNTHING_MSG_EXITED, surface, thing);
    }
    thing->attachFlags = 0;
    thing->contactPoint = tsVector3{};
    thing->attachedFace = nullptr;
    thing->waterDistance = 0.0f;
    thing->relativeOffset = tsVector3{};
    thing->attachedTo = nullptr;
    thing->nextAttached = nullptr;
    thing->prevAttached = nullptr;
}

void vornThing_DetachAll(vornThing* carrier)
{
    if (!carrier) return;
    // Bounded by the array: a damaged list that loops cannot hang the frame.
    for (uint32_t steps = 0; carrier->firstAttached && steps <= VORNTHING_MAX; ++steps)
    {
        vornThing* rider = carrier->firstAttached;
        vornThing_Detach(rider);
        // vornThing_Detach leaves a rider alone when its attach flags are already zero. The head
        // is then moved on here, so that the loop does not meet the same one again.
        if (carrier->firstAttached == rider) carrier->firstAttached = rider->nextAttached;
    }
}
