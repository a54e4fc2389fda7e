/*
 * Reads a level's adjoins and surfaces into the world's two arrays and, during play, switches
 * adjoins, passes on damage and queues changed surfaces for sending. The adjoin lines come first,
 * because a surface line claims its adjoin by index and sets the link in both directions; a last
 * pass proves that the pairs close. The world's vertices and texture vertices and the materials
 * list must be loaded before, since the lines are checked against them. The queue, its switch and
 * its sender belong to the whole program, not to a world, and freeing a world empties the queue.
 */
#include "vornSurface.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornScan.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMaterial.h"

#include "stdConffile.h"
#include "stdCore.h"

namespace
{
// Words of a surface line before its vertex pairs: index, material, surface flags, face flags,
// geometry, lighting and texture modes, adjoin, extra light and the vertex count.
constexpr int SURFACE_FIXED_WORDS = 10;
// Index, flags, mirror index and distance. The index word is counted but not read: lines are taken
// in order.
constexpr int ADJOIN_WORDS = 4;
// A surface takes its line of at least three vertices and its normal line.
constexpr size_t SURFACE_MIN_BYTES = vornWorld_MinLineBytes(SURFACE_FIXED_WORDS + 3 * VORNSURFACE_MIN_VERTICES) +
                                     vornWorld_MinLineBytes(4);

// Marked surfaces in the order of marking, the first changedCount of them valid. They are bare
// pointers into a world's surface array, so the count must go back to zero when such an array is
// freed.
vornSurface* changed[VORNSURFACE_SYNC_QUEUE];
int changedCount = 0;
bool syncOn = false;
vornSurfaceSyncFn syncSender = nullptr;

// The word at i of the current argument line; null past the end or when a "=" cut it, which no
// word of these lines may hold.
const char* Word(int i)
{
    if (i < 0 || i >= stdConffile_args.count) return nullptr;
    const tConffileArg& arg = stdConffile_args.args[i];
    // Pointers are compared, not text: a word without "=" has key and value naming the same
    // characters.
    return arg.key == arg.value ? arg.key : nullptr;
}

// Reads the count line, then one line for each adjoin. A mirror index becomes a pointer at once
// even if the twin's own line is still to come: the whole array exists by then, so entry 2 can
// point at entry 5 before entry 5 is filled.
int ReadAdjoins(vornWorld* world)
{
    int32_t count = 0;
    if (vornWorld_ScanLine(" world adjoins %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(ADJOIN_WORDS)))
        return vornWorld_LineError("expected 'world adjoins N'");
    world->adjoins =
        static_cast<vornAdjoin*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornAdjoin)));
    // No array is an error only when there was something to hold; a level may have zero adjoins.
    if (count > 0 && !world->adjoins) return vornWorld_LineError("out of memory for the adjoins");
    world->adjoinCount = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        vornAdjoin& adjoin = world->adjoins[i];
        int32_t mirror = 0;
        if (!stdConffile_ReadArgs() || stdConffile_args.count < ADJOIN_WORDS ||
            !vornScan_Hex(Word(1), &adjoin.flags) || !vornScan_Int(Word(2), &mirror) ||
            !vornScan_Float(Word(3), &adjoin.distance))
            return vornWorld_LineError("expected 'N: flags mirror distance'");
        // An adjoin that names itself passes here and is refused later by CheckAdjoinPairs.
        if (mirror < 0 || mirror >= count)
            return vornWorld_LineError("an adjoin's mirror outside the adjoins");
        adjoin.mirror = &world->adjoins[mirror];
    }
    return 1;
}

// Whether the surface's own polygon hides what lies behind its adjoin. No material, geometry mode
// 0 or a translucent face lets the view through. Otherwise the cel decides: one without a texture
// counts as opaque, and a textured one does unless its texture has a colour key, whose keyed
// texels would leave holes.
bool DrawnOpaque(const vornSurface& surface)
{
    const tsFace& face = surface.face;
    if (!face.material || face.geometryMode == 0 || (face.type & TSFACE_TRANSLUCENT)) return false;
    const tsMaterialCel* cel = tsMaterial_GetCel(face.material, face.cel);
    if (!cel || !(cel->flags & TSMATERIALCEL_TEXTURED)) return true;
    return !cel->texture || !(cel->texture->flags & TSTEXTURE_COLOR_KEY);
}

// Fills one surface from its line: fixed words, vertex pairs, intensities, then the link to its
// adjoin. With 4 vertices the pairs are words 10 to 17 and the intensities words 18 to 21, 22
// words in all. On an error the arrays made so far hang on the surface, where
// vornSurface_FreeWorld finds them.
int ReadSurfaceLine(vornWorld* world, vornSurface& surface)
{
    if (!stdConffile_ReadArgs() || stdConffile_args.count < SURFACE_FIXED_WORDS)
        return vornWorld_LineError("a surface line is too short");
    int32_t materialIndex = 0, adjoinIndex = 0, vertexCount = 0;
    uint32_t faceFlags = 0;
    tsFace& face = surface.face;
    if (!vornScan_Int(Word(1), &materialIndex) || !vornScan_Hex(Word(2), &surface.flags) ||
        !vornScan_Hex(Word(3), &faceFlags) || !vornScan_Int(Word(4), &face.geometryMode) ||
        !vornScan_Int(Word(5), &face.lightingMode) || !vornScan_Int(Word(6), &face.textureMode) ||
        !vornScan_Int(Word(7), &adjoinIndex) || !vornScan_Float(Word(8), &face.extraLight) ||
        !vornScan_Int(Word(9), &vertexCount))
        return vornWorld_LineError("a surface line holds a word that is not a number");
    // The range is tested first, so that 3 * vertexCount stays small: 24 vertices need 10 + 72 =
    // 82 words.
    if (vertexCount < VORNSURFACE_MIN_VERTICES || vertexCount > VORNSURFACE_MAX_VERTICES ||
        stdConffile_args.count < SURFACE_FIXED_WORDS + 3 * vertexCount)
        return vornWorld_LineError("a surface's vertex count is out of range or its line too short");

    tsMaterial* material = nullptr;
    // A negative index means a surface without a material, which gets geometry mode 0 below.
    if (materialIndex >= 0)
    {
        if (materialIndex >= vornMaterial_GetListCount())
            return vornWorld_LineError("a material index past the materials section's list");
        material = vornMaterial_GetListed(materialIndex);
    }
    face.type = static_cast<int32_t>(faceFlags);
    if (!(vornMode_block.worldLoadFlags & VORNMODE_LOAD_KEEP_FACE_FLAG4))
        face.type &= ~VORNSURFACE_GATED_FACE_FLAG;
    const bool textured = material && (material->type & TSMATERIAL_TEXTURED);
    if (!material)
        face.geometryMode = 0;
    else if (!textured)
    {
        // An untextured material cannot paint a sky: the surface draws solid.
        face.geometryMode = 3;
        surface.flags &= ~(VORNSURFACE_HORIZON_SKY | VORNSURFACE_CEILING_SKY);
    }
    // Tested after the untextured case has dropped its sky flags, so a surface that was turned
    // solid there keeps its lighting mode.
    if (surface.flags & (VORNSURFACE_HORIZON_SKY | VORNSURFACE_CEILING_SKY)) face.lightingMode = 0;
    face.material = material;

    const size_t n = static_cast<size_t>(vertexCount);
    face.vertexIndices = static_cast<int32_t*>(vornWorld_AllocArray(n, sizeof(int32_t)));
    surface.intensities = static_cast<float*>(vornWorld_AllocArray(n, sizeof(float)));
    // Texture indices exist only for a textured face. For the others the second word of each pair
    // is passed over unchecked.
    if (textured) face.texVertexIndices = static_cast<int32_t*>(vornWorld_AllocArray(n, sizeof(int32_t)));
    if (!face.vertexIndices || !surface.intensities || (textured && !face.texVertexIndices))
        return vornWorld_LineError("out of memory for a surface");
    face.vertexCount = vertexCount;
    for (int32_t k = 0; k < vertexCount; ++k)
    {
        int32_t vertex = 0;
        // Pair k is at words 10 + 2k and 11 + 2k, so for k = 2 the vertex is word 14 and its
        // texture vertex word 15.
        if (!vornScan_Int(Word(SURFACE_FIXED_WORDS + 2 * k), &vertex) || vertex < 0 ||
            static_cast<uint32_t>(vertex) >= world->vertexCount)
            return vornWorld_LineError("a surface vertex index outside the world's vertices");
        face.vertexIndices[k] = vertex;
        if (!textured) continue;
        int32_t texVertex = 0;
        if (!vornScan_Int(Word(SURFACE_FIXED_WORDS + 2 * k + 1), &texVertex) || texVertex < 0 ||
            static_cast<uint32_t>(texVertex) >= world->texVertexCount)
            return vornWorld_LineError("a texture vertex index outside the world's texture vertices");
        face.texVertexIndices[k] = texVertex;
    }
    // The intensities stand behind all the pairs: with 3 vertices they are words 16, 17 and 18.
    for (int32_t k = 0; k < vertexCount; ++k)
        if (!vornScan_Float(Word(SURFACE_FIXED_WORDS + 2 * vertexCount + k), &surface.intensities[k]))
            return vornWorld_LineError("a surface intensity is not a number");

    // -1 is the one value that means no adjoin; other negative numbers are errors.
    if (adjoinIndex != -1)
    {
        if (adjoinIndex < 0 || static_cast<uint32_t>(adjoinIndex) >= world->adjoinCount)
            return vornWorld_LineError("an adjoin index outside the adjoins");
        vornAdjoin& adjoin = world->adjoins[adjoinIndex];
        // The first surface to claim an adjoin sets its owner, so a second claim shows here.
        if (adjoin.surface) return vornWorld_LineError("an adjoin owned by two surfaces");
        adjoin.surface = &surface;
        surface.adjoin = &adjoin;
        // Must come after the face is filled, because DrawnOpaque reads its material, mode and
        // type. An adjoin the view does not pass through counts as opaque whatever its surface
        // looks like.
        if (!(adjoin.flags & VORNADJOIN_VISIBLE) || DrawnOpaque(surface)) adjoin.flags |= VORNADJOIN_OPAQUE;
    }
    return 1;
}

// Every adjoin needs the surface that owns it and a twin that names it back; the finalise and the
// render driver follow both without looking.
int CheckAdjoinPairs(const vornWorld* world)
{
    for (uint32_t i = 0; i < world->adjoinCount; ++i)
    {
        const vornAdjoin& adjoin = world->adjoins[i];
        if (!adjoin.surface) return vornWorld_LineError("an adjoin that no surface owns");
        // ReadAdjoins has set each mirror, so none is null here. 2 to 3 and 3 to 2 pass; 2 to 3
        // with 3 to 4 fails at 2, and so does an adjoin that is its own mirror.
        if (adjoin.mirror == &adjoin || adjoin.mirror->mirror != &adjoin)
            return vornWorld_LineError("an adjoin whose mirror does not name it back");
    }
    return 1;
}
} // namespace

// Reads adjoins, surfaces and then one normal line for each surface, in the order of the file. The
// arrays and counts are put on the world as soon as they exist, so after a 0 vornSurface_FreeWorld
// still knows what there is to free.
int vornSurface_ReadSection(vornWorld* world)
{
    if (!world) return 0;
    if (!ReadAdjoins(world)) return 0;
    int32_t count = 0;
    if (vornWorld_ScanLine(" world surfaces %d", &count) != 1 ||
        !vornWorld_CountFits(count, SURFACE_MIN_BYTES))
        return vornWorld_LineError("expected 'world surfaces N'");
    world->surfaces =
        static_cast<vornSurface*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornSurface)));
    if (count > 0 && !world->surfaces) return vornWorld_LineError("out of memory for the surfaces");
    world->surfaceCount = static_cast<uint32_t>(count);
    // All faces are initialised before the first line is read, so an error on an early line leaves
    // no later face with undefined fields.
    for (int32_t i = 0; i < count; ++i)
    {
        vornSurface& surface = world->surfaces[i];
        tsFace_Init(&surface.face);
        surface.index = static_cast<uint32_t>(i);
        surface.face.number = i;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!ReadSurfaceLine(world, world->surfaces[i])) return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        tsVector3& normal = world->surfaces[i].face.normal;
        // The line's own index is scanned but not used: the i-th normal line goes to surface i.
        if (vornWorld_ScanLine(" %d: %f %f %f", &index, &normal.x, &normal.y, &normal.z) != 4)
            return vornWorld_LineError("expected 'N: normal'");
    }
    // Only after the last surface line can an adjoin without an owner be told from one whose
    // surface has not been read yet.
    if (!CheckAdjoinPairs(world)) return 0;
    // The surfaces hold their material pointers by now, so the list that turned indices into
    // pointers has done its work.
    vornMaterial_FreeList();
    return 1;
}

// Frees the arrays hanging on each surface before the surface array itself, then the adjoins.
// Pointers and counts are cleared, so a second call finds nothing to free. Materials are left
// alone.
void vornSurface_FreeWorld(vornWorld* world)
{
    if (!world) return;
    if (world->surfaces)
    {
        for (uint32_t i = 0; i < world->surfaceCount; ++i)
        {
            vornSurface& surface = world->surfaces[i];
            if (surface.face.vertexIndices) stdCore_host->free(surface.face.vertexIndices);
            if (surface.face.texVertexIndices) stdCore_host->free(surface.face.texVertexIndices);
            if (surface.intensities) stdCore_host->free(surface.intensities);
        }
        stdCore_host->free(world->surfaces);
        world->surfaces = nullptr;
    }
    world->surfaceCount = 0;
    // Queued pointers may name the surfaces just freed, so the whole queue goes.
    changedCount = 0;
    if (world->adjoins)
    {
        stdCore_host->free(world->adjoins);
        world->adjoins = nullptr;
    }
    world->adjoinCount = 0;
}

// Valid means linked to a sector, which the reading above does not do.
int vornSurface_IsValid(const vornSurface* surface)
{
    return surface && surface->sector ? 1 : 0;
}

// A world without surfaces passes; a null world does not.
int vornSurface_AllHaveSectors(const vornWorld* world)
{
    if (!world) return 0;
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
        if (!world->surfaces[i].sector) return 0;
    return 1;
}

vornSurface* vornSurface_GetByIndex(int32_t index)
{
    vornWorld* world = vornWorld_current;
    if (!world || index < 0 || static_cast<uint32_t>(index) >= world->surfaceCount) return nullptr;
    return &world->surfaces[index];
}

// Moves the visible bit into the switched-off bit, which remembers that the view passed here. An
// adjoin that was not visible stays as it is, so vornSurface_AdjoinOn will not open it later: 0x3
// becomes 0x22, while 0x2 stays 0x2.
void vornSurface_AdjoinOff(vornAdjoin* adjoin)
{
    if (!adjoin || !(adjoin->flags & VORNADJOIN_VISIBLE)) return;
    adjoin->flags = (adjoin->flags & ~VORNADJOIN_VISIBLE) | VORNADJOIN_SWITCHED_OFF;
}

void vornSurface_AdjoinOn(vornAdjoin* adjoin)
{
    if (!adjoin || !(adjoin->flags & VORNADJOIN_SWITCHED_OFF)) return;
    adjoin->flags = (adjoin->flags & ~VORNADJOIN_SWITCHED_OFF) | VORNADJOIN_VISIBLE;
}

// The flag is set even when the queue is full, so such a surface is marked as changed though no
// message for it is queued.
void vornSurface_MarkChanged(vornSurface* surface)
{
    if (!surface) return;
    surface->flags |= VORNSURFACE_CHANGED;
    if (changedCount < VORNSURFACE_SYNC_QUEUE) changed[changedCount++] = surface;
}

// With sync off the list is kept for a later call; with sync on but no sender it is emptied
// unsent. The count is read afresh on each turn, so a surface that the sender marks meanwhile goes
// out in the same pass if the queue has room.
void vornSurface_SyncChanged()
{
    if (!syncOn || changedCount == 0) return;
    for (int i = 0; i < changedCount; ++i)
        if (syncSender) syncSender(changed[i], VORNSURFACE_MSG_STATE);
    changedCount = 0;
}

void vornSurface_SetSync(int on, vornSurfaceSyncFn sender)
{
    syncOn = on != 0;
    syncSender = sender;
}

int vornSurface_GetQueuedCount()
{
    return changedCount;
}

// Null is answered for a reporting surface even when no message hook is set. A null thing is not
// remote, so damage without a source reaches the scripts too, and outside multiplayer the remote
// flag holds nothing back.
vornThing* vornSurface_Damage(vornSurface* surface, vornThing* thing, float amount, uint32_t damageClass)
{
    const bool remote = thing && (thing->flags & VORNTHING_REMOTE) &&
                        (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER);
    if (!surface || remote || !(surface->flags & VORNSURFACE_REPORTS)) return thing;
    const auto message = vornWorld_GetHooks()->things.surfaceMessageEx;
    if (message) message(VORNTHING_MSG_DAMAGED, surface, thing, amount, static_cast<float>(damageClass));
    return nullptr;
}
