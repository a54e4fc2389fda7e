/*
 * Builds a world's sectors from its text section, releases them, and serves lookups, adjoin
 * switching and change tracking. vornSector_ReadSection allocates the array and has ReadSector
 * take each sector's lines in file order, ending with the vertex list and the surface run. Indices
 * are checked against the world's vertices, colormaps and surfaces, so those must be in place
 * beforehand. An error leaves the partly filled array in the world, where vornSector_FreeWorld can
 * release it. vornSector_MarkChanged fills a queue of plain sector pointers that
 * vornSector_SyncChanged empties.
 */
#include "vornSector.h"

#include "vornScan.h"
#include "vornSound.h"
#include "vornSurface.h"
#include "vornWorld.h"

#include "tsColormap.h"

#include "stdCore.h"

#include <cstring>

namespace
{
// Holds the 63 characters that %63s in ReadSector may store plus the terminator; the two numbers
// have to change together.
constexpr int SECTOR_SOUND_NAME_SIZE = 64;
// The required lines of one sector (sector, flags, ambient light, extra light, colormap, boundbox,
// center, radius, vertices, surfaces), each of a keyword and its numbers.
constexpr size_t SECTOR_MIN_BYTES = vornWorld_MinLineBytes(2) * 5 + vornWorld_MinLineBytes(3) * 3 +
                                    vornWorld_MinLineBytes(7) + vornWorld_MinLineBytes(4);

struct tSectorChange
{
    vornSector* sector;
    uint32_t bits;
};

tSectorChange queue[VORNSECTOR_SYNC_QUEUE];
int queueCount = 0;
bool syncOn = false;
vornSectorSyncFn syncSender = nullptr;

int ReadVertexList(vornWorld* world, vornSector* sector, const char* line)
{
    int32_t count = 0;
    if (vornScan_Line(line, " vertices %d", &count) != 1) return vornWorld_LineError("expected 'vertices N'");
    // Checked before anything is allocated. A negative count fails as well, because the cast turns
    // -1 into 4294967295, above the world's vertexCount.
    if (!vornWorld_CountFits(count, vornWorld_MinLineBytes(2)) || static_cast<uint32_t>(count) > world->vertexCount)
        return vornWorld_LineError("a sector lists more vertices than the world has");
    sector->vertexIndices =
        static_cast<int32_t*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(int32_t)));
    if (count > 0 && !sector->vertexIndices)
        return vornWorld_LineError("out of memory for a sector's vertices");
    sector->vertexCount = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t position = 0, vertex = 0;
        if (vornWorld_ScanLine(" %d: %d", &position, &vertex) != 2)
            return vornWorld_LineError("expected 'N: vertex'");
        if (vertex < 0 || static_cast<uint32_t>(vertex) >= world->vertexCount)
            return vornWorld_LineError("a sector vertex index outside the world's vertices");
        sector->vertexIndices[i] = vertex;
    }
    return 1;
}

int ReadSurfaceRange(vornWorld* world, vornSector* sector)
{
    int32_t first = 0, count = 0;
    if (vornWorld_ScanLine(" surfaces %d %d", &first, &count) != 2)
        return vornWorld_LineError("expected 'surfaces FIRST N'");
    // The sum is made in 64 bits because first 2147483647 with count 1 would overflow 32. In a
    // world of 10 surfaces "8 2" passes, as 8 + 2 is 10, and "8 3" is refused.
    if (first < 0 || count < 0 || int64_t{first} + count > int64_t{world->surfaceCount})
        return vornWorld_LineError("a sector's surfaces lie outside the world's surfaces");
    // A surface claimed by two sectors would break the consecutive runs the adjoin lists rely on.
    for (int32_t i = first; i < first + count; ++i)
        if (world->surfaces[i].sector) return vornWorld_LineError("a surface belongs to two sectors");
    sector->surfaceCount = static_cast<uint32_t>(count);
    // An empty run may start at the very end, as "10 0" does with 10 surfaces; null avoids keeping
    // an address past the array.
    sector->firstSurface = count > 0 ? &world->surfaces[first] : nullptr;
    // This claim is what the test above finds when a later sector lists the same surface, so the
    // sector pointers must start out null.
    for (int32_t i = first; i < first + count; ++i)
        world->surfaces[i].sector = sector;
    return 1;
}

int ReadSector(vornWorld* world, vornSector* sector)
{
    int32_t number = 0;
    if (vornWorld_ScanLine(" sector %d", &number) != 1) return vornWorld_LineError("expected 'sector N'");
    if (vornWorld_ScanLine(" flags %x", &sector->flags) != 1) return vornWorld_LineError("expected 'flags'");
    if (vornWorld_ScanLine(" ambient light %f", &sector->ambientLight) != 1)
        return vornWorld_LineError("expected 'ambient light'");
    if (vornWorld_ScanLine(" extra light %f", &sector->extraLight) != 1)
        return vornWorld_LineError("expected 'extra light'");
    int32_t colormap = 0;
    if (vornWorld_ScanLine(" colormap %d", &colormap) != 1)
        return vornWorld_LineError("expected 'colormap N'");
    if (colormap < 0 || static_cast<uint32_t>(colormap) >= world->colormapCount)
        return vornWorld_LineError("a colormap index outside the world's colormaps");
    sector->colormap = &world->colormaps[colormap];

    // The optional lines: a line that is not the optional item is the next item.
    const char* line = vornWorld_ReadLine();
    tsVector3& tint = sector->tint;
    // Fewer than three numbers leave the line in hand: "tint 0.5 0.5" goes on to the boundbox test
    // and fails there, although x and y were already stored.
    if (line && vornScan_Line(line, " tint %f %f %f", &tint.x, &tint.y, &tint.z) == 3)
        line = vornWorld_ReadLine();
    if (!line) return vornWorld_LineError("expected 'boundbox'");
    tsVector3* b = sector->boundBox;
    if (vornScan_Line(line, " boundbox %f %f %f %f %f %f ", &b[0].x, &b[0].y, &b[0].z, &b[1].x, &b[1].y,
                      &b[1].z) != 6)
        return vornWorld_LineError("expected 'boundbox'");
    line = vornWorld_ReadLine();
    tsVector3* c = sector->collideBox;
    if (line && vornScan_Line(line, " collidebox %f %f %f %f %f %f ", &c[0].x, &c[0].y, &c[0].z, &c[1].x,
                              &c[1].y, &c[1].z) == 6)
    {
        sector->flags |= VORNSECTOR_COLLIDE_BOX;
        line = vornWorld_ReadLine();
    }
    char sound[SECTOR_SOUND_NAME_SIZE];
    if (line && vornScan_Line(line, "sound %63s %f", sound, &sector->ambientSoundVolume) == 2)
    {
        // Looked up without loading its samples: they load when the camera first enters.
        sector->ambientSound = vornSound_Load(sound, 0);
        line = vornWorld_ReadLine();
    }
    tsVector3& center = sector->center;
    if (!line || vornScan_Line(line, " center %f %f %f", &center.x, &center.y, &center.z) != 3)
        return vornWorld_LineError("expected 'center'");
    if (vornWorld_ScanLine(" radius %f", &sector->radius) != 1)
        return vornWorld_LineError("expected 'radius'");
    // Fetched here because ReadVertexList gets its first line from the caller, while
    // ReadSurfaceRange reads its own, which follows the vertex entries in the file.
    line = vornWorld_ReadLine();
    if (!line) return vornWorld_LineError("expected 'vertices N'");
    return ReadVertexList(world, sector, line) && ReadSurfaceRange(world, sector);
}

vornWorld* CurrentWorld()
{
    return vornWorld_current;
}
} // namespace

int vornSector_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->sectors) return vornWorld_LineError("a second sectors section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world sectors %d", &count) != 1 ||
        !vornWorld_CountFits(count, SECTOR_MIN_BYTES))
        return vornWorld_LineError("expected 'world sectors N'");
    world->sectors =
        static_cast<vornSector*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornSector)));
    if (count > 0 && !world->sectors) return vornWorld_LineError("out of memory for the sectors");
    // The full count is stored before any sector is read. After a failure halfway
    // vornSector_FreeWorld also visits the unread sectors, whose owned pointers must be null by
    // then.
    world->sectorCount = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
        world->sectors[i].index = static_cast<uint32_t>(i);
    for (int32_t i = 0; i < count; ++i)
        if (!ReadSector(world, &world->sectors[i])) return 0;
    return 1;
}

void vornSector_FreeWorld(vornWorld* world)
{
    if (!world) return;
    if (world->sectors)
    {
        for (uint32_t i = 0; i < world->sectorCount; ++i)
        {
            vornSector& sector = world->sectors[i];
            if (sector.vertexIndices) stdCore_host->free(sector.vertexIndices);
            vornSector_FreeThings(&sector);
        }
        stdCore_host->free(world->sectors);
        world->sectors = nullptr;
    }
    world->sectorCount = 0;
    // The queue points into the array just freed.
    queueCount = 0;
}

// Frees placeBlock and not places, which is an aligned address inside it; the cells and masks go
// with the owners' block. The reset clears these inner pointers too and lets a second call do
// nothing.
void vornSector_FreeThings(vornSector* sector)
{
    if (!sector) return;
    if (sector->things.placeBlock) stdCore_host->free(sector->things.placeBlock);
    if (sector->things.owners) stdCore_host->free(sector->things.owners);
    sector->things = vornSectorThings{};
}

// Addresses are compared as integers, and the pointer is not followed until it is known to lie on
// an element of the array, so a stale or foreign pointer may be passed in. One that points 4 bytes
// into a sector leaves a remainder of 4 and is refused.
int vornSector_IsValid(const vornSector* sector)
{
    const vornWorld* world = CurrentWorld();
    if (!world || !sector || !world->sectors) return 0;
    const auto address = reinterpret_cast<uintptr_t>(sector);
    const auto first = reinterpret_cast<uintptr_t>(world->sectors);
    if (address < first || address >= first + world->sectorCount * sizeof(vornSector)) return 0;
    if ((address - first) % sizeof(vornSector) != 0) return 0;
    return sector->index < world->sectorCount && &world->sectors[sector->index] == sector ? 1 : 0;
}

vornSector* vornSector_GetByIndex(int32_t index)
{
    vornWorld* world = CurrentWorld();
    if (!world || index < 0 || static_cast<uint32_t>(index) >= world->sectorCount) return nullptr;
    return &world->sectors[index];
}

void vornSector_AdjoinsOff(vornSector* sector)
{
    if (!sector) return;
    for (vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
        if (adjoin->flags & VORNADJOIN_VISIBLE) vornSurface_AdjoinOff(adjoin);
    sector->flags |= VORNSECTOR_ADJOINS_OFF;
}

void vornSector_AdjoinsOn(vornSector* sector)
{
    if (!sector) return;
    // Goes by the switched-off mark and not by missing visibility, so an adjoin that is invisible
    // without the mark stays that way.
    for (vornAdjoin* adjoin = sector->firstAdjoin; adjoin; adjoin = adjoin->next)
        if (adjoin->flags & VORNADJOIN_SWITCHED_OFF) vornSurface_AdjoinOn(adjoin);
    sector->flags &= ~VORNSECTOR_ADJOINS_OFF;
}

void vornSector_MarkChanged(vornSector* sector, uint32_t bits)
{
    if (!sector) return;
    if (bits) sector->flags |= VORNSECTOR_CHANGED;
    if (!syncOn) return;
    // Searching before the room test lets a sector already queued gather bits even when the queue
    // is full. Bits 0x2 followed by 0x1 merge to 0x3, which sends the full state once.
    for (int i = 0; i < queueCount; ++i)
        if (queue[i].sector == sector)
        {
            queue[i].bits |= bits;
            return;
        }
    if (queueCount < VORNSECTOR_SYNC_QUEUE) queue[queueCount++] = {sector, bits};
}

// Sends in the order in which the sectors were first marked. Without a sender the entries are
// dropped; VORNSECTOR_CHANGED stays set either way.
void vornSector_SyncChanged()
{
    for (int i = 0; i < queueCount; ++i)
        if (syncSender)
            syncSender(queue[i].sector,
                       (queue[i].bits & VORNSECTOR_SYNC_FULL) ? VORNSECTOR_MSG_FULL : VORNSECTOR_MSG_FLAGS);
    queueCount = 0;
}

// Switching off discards what is pending, so no old entry is sent after a later switch on.
void vornSector_SetSync(int on, vornSectorSyncFn sender)
{
    syncOn = on != 0;
    syncSender = sender;
    if (!syncOn) queueCount = 0;
}

int vornSector_GetQueuedCount()
{
    return queueCount;
}
