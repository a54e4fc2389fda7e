/*
 * Loads a level from a text file into a vornWorld record, one named section at a time, and later
 * checks, measures, checksums and frees it. Startup fills a table of section handlers, and Load
 * finds each section header, looks its name up there and lets the handler read the lines that
 * follow through the shared line reader. A file read to its end with a matching notice goes on to
 * Finalize, which allocates work arrays, links adjoins and validates; a failure on the way empties
 * the record again. Hooks and callbacks let other modules take part. Startup has to come before
 * Load, because without it no section name is known.
 */
#include "vornWorld.h"

#include "vornMaterial.h"
#include "vornModel.h"
#include "vornMode.h"
#include "vornParticle.h"
#include "vornPuppet.h"
#include "vornResource.h"
#include "vornScan.h"
#include "vornSector.h"
#include "vornSprite.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"

#include "tsColormap.h"
#include "tsKeyframe.h"
#include "tsMaterial.h"
#include "tsModel3.h"
#include "tsSprite.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFnames.h"
#include "stdRect.h"
#include "stdString.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>
#include <cstring>

// Shutdown deletes the current and the static world, so a record stored in either is owned from
// then on. The loading pointer owns nothing: Load sets it, leaves it set afterwards, and Delete
// clears it if it names the deleted record.
vornWorld* vornWorld_current = nullptr;
vornWorld* vornWorld_static = nullptr;
vornWorld* vornWorld_loading = nullptr;

// Our own maker's notice. Each line is exactly VORNWORLD_COPYRIGHT_WIDTH characters, already in the
// lower case the reader turns every line into.
const char* const vornWorld_copyrightNotice[VORNWORLD_COPYRIGHT_LINES] = {
    "********************************", "*                              *",
    "*   oriel zenith  world file   *", "*                              *",
    "*  copyright (c) fenwarde      *", "*  entertainment company.      *",
    "*  all rights reserved.        *", "*                              *",
    "*  this level was made for     *", "*  oriel zenith and is read    *",
    "*  by its engine only. the     *", "*  geometry, lighting, things  *",
    "*  and scripts described in    *", "*  this file belong to its     *",
    "*  makers.                     *", "*                              *",
    "*  you may change this level   *", "*  for your own play and share *",
    "*  your changes with others,   *", "*  free of charge, as long as  *",
    "*  this notice stays with it   *", "*  word for word.              *",
    "*                              *", "*  a level whose notice has    *",
    "*  been altered or removed     *", "*  will not be loaded.         *",
    "*                              *", "*  the engine compares every   *",
    "*  character of these lines.   *", "*                              *",
    "*  fenwarde entertainment      *", "*  company                     *",
    "*                              *", "********************************",
};

namespace
{
constexpr const char* VORNWORLD_FOLDER = "ozl";
constexpr const char* VORNWORLD_COLORMAP_FOLDER = "misc\\cmp";
// Room for folder, separator, file name and terminator; Load and ReadColormaps both build their
// paths in buffers of this size.
constexpr int VORNWORLD_PATH_SIZE = 160;
// Has to stay one more than the width in the "%63s" that fills a buffer of this size.
constexpr int VORNWORLD_COLORMAP_NAME_SIZE = 64;

// Bytes per record that the memory statistics count, as the "mem" command has always reported them.
constexpr uint32_t MEM_VERTEX_BYTES = 52;
constexpr uint32_t MEM_TEXVERTEX_BYTES = 8;
constexpr uint32_t MEM_SURFACE_BYTES = 92;
constexpr uint32_t MEM_SURFACE_VERTEX_BYTES = 12;
constexpr uint32_t MEM_ADJOIN_BYTES = 40;
constexpr uint32_t MEM_SECTOR_BYTES = 152;
constexpr uint32_t MEM_SECTOR_VERTEX_BYTES = 4;
constexpr uint32_t MEM_ANIMCLASS_BYTES = 4200;
constexpr uint32_t MEM_SPRITE_BYTES = 172;
constexpr uint32_t MEM_SPRITE_VERTEX_BYTES = 20;
// Counted for templates as well as for things.
constexpr uint32_t MEM_THING_BYTES = 688;

// Only the first sectionCount entries are in use, and a slot's position does not change until
// Startup clears the table.
vornWorldSection sections[VORNWORLD_MAX_SECTIONS];
int sectionCount = 0;
vornWorldHooks hooks;
vornWorldProgressFn progressCallback = nullptr;
vornWorldSkipFn skipCallback = nullptr;
// Copied into a world when Load is given a file name, so a change here does not reach worlds
// already loaded.
char episodeName[VORNWORLD_NAME_SIZE];
// True only after a load has succeeded for the world that was current when it finished. A new load
// into that world clears it first, so a failed reload does not leave it set.
bool currentLoaded = false;
bool copyrightMatched = false;
bool started = false;

// Plain comparisons accept a char of any value, whereas isspace is undefined for negative ones.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void FreeBlock(void* block)
{
    if (block) stdCore_host->free(block);
}

// Takes the pointer by reference and nulls it, so freeing a world a second time finds nothing
// here, and a record can be filled again.
template <typename T> void FreeArray(T*& array)
{
    FreeBlock(array);
    array = nullptr;
}

// On failure only the contents are freed; the record itself stays with the caller, who still has
// to delete it.
int FinishLoad(vornWorld* world)
{
    if (vornWorld_Finalize(world))
    {
        if (world == vornWorld_current) currentLoaded = true;
        return 1;
    }
    vornWorld_Free(world);
    return 0;
}

// Appends every adjoin to its own sector's list, in surface order, and points it at the sector on the
// other side. A surface or mirror without a sector is left for the validation to refuse.
void LinkAdjoins(vornWorld* world)
{
    // The lists are rebuilt from nothing, so heads left from before must not be followed.
    for (uint32_t i = 0; i < world->sectorCount; ++i)
        world->sectors[i].firstAdjoin = nullptr;
    // The sector of the previous linked surface and the tail of its list. While surfaces of one
    // sector follow each other, an adjoin is appended without walking the list.
    vornSector* runSector = nullptr;
    vornAdjoin* last = nullptr;
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
    {
        vornSurface& surface = world->surfaces[i];
        vornAdjoin* adjoin = surface.adjoin;
        if (!adjoin) continue;
        // The far side is reached through the mirror: its surface's sector is the one this adjoin
        // leads into.
        if (adjoin->mirror && adjoin->mirror->surface) adjoin->sector = adjoin->mirror->surface->sector;
        // Cleared before linking, so the new tail ends the list and the walk below stops there.
        adjoin->next = nullptr;
        vornSector* sector = surface.sector;
        if (!sector) continue;
        // A change of sector means finding the tail again. With surfaces in sectors A, A, B, A,
        // the second append uses the remembered tail, B starts at its own head, and the fourth
        // surface walks A's two adjoins before it is appended.
        if (sector != runSector)
        {
            runSector = sector;
            last = sector->firstAdjoin;
            while (last && last->next)
                last = last->next;
        }
        if (last)
            last->next = adjoin;
        else
            sector->firstAdjoin = adjoin;
        last = adjoin;
    }
}

// Runs after the adjoins are linked and the hooks have placed things, so it judges the world in
// its final form. Each array is tested against its own count, because an empty array is
// legitimately null.
int Validate(const vornWorld* world)
{
    // Measured against the capacity, not the number of things in use.
    if (!world->things && world->thingCapacity)
        return STD_REPORT(printError, "Problem with things array, should not be NULL.\n");
    if (!world->sprites && world->spriteCount)
        return STD_REPORT(printError, "Problem with spriates array, should not be NULL.\n");
    if (!world->models && world->modelCount)
        return STD_REPORT(printError, "Problem with models array, should not be NULL.\n");
    if (!world->sectors || !world->surfaces || !world->vertices)
        return STD_REPORT(printError, "A required geometry section is missing from the level file.\n");
    if (!vornSurface_AllHaveSectors(world))
        return STD_REPORT(printError, "Surface resources did not pass validation.\n");
    return 1;
}

// An entry that shares an earlier entry's tables (a name listed twice); its tables are freed with the
// earlier one.
bool SharesTables(const vornWorld* world, uint32_t index)
{
    // All four pointers have to agree, and only earlier entries are compared, so the first of a
    // group counts as the owner and is the one whose tables get freed.
    const tsColormap& entry = world->colormaps[index];
    for (uint32_t i = 0; i < index; ++i)
    {
        const tsColormap& other = world->colormaps[i];
        if (entry.lightTableBlock == other.lightTableBlock &&
            entry.translucencyTableBlock == other.translucencyTableBlock &&
            entry.lightTable16 == other.lightTable16 && entry.inverseTable == other.inverseTable)
            return true;
    }
    return false;
}

// Reads the count line and then one line per colormap. A name that cannot be loaded does not fail
// the level, but a malformed line or lack of memory does.
int ReadColormaps(vornWorld* world)
{
    int32_t count = 0;
    if (vornWorld_ScanLine(" world colormaps %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world colormaps N'");
    world->colormaps =
        static_cast<tsColormap*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(tsColormap)));
    // The allocator also returns null for a count of zero, so null means failure only when
    // something was asked for.
    if (count > 0 && !world->colormaps) return vornWorld_LineError("out of memory for the colormaps");
    // Counted before the entries are read, so that a failure part-way frees the ones already loaded.
    world->colormapCount = static_cast<uint32_t>(count);
    std::vector<std::string> lineNames;
    for (int32_t i = 0; i < count; ++i)
    {
        // The number in front of an entry has to be present but is not used: entries are stored in
        // the order of their lines.
        int32_t index = 0;
        char name[VORNWORLD_COLORMAP_NAME_SIZE];
        if (vornWorld_ScanLine(" %d: %63s", &index, name) != 2)
            return vornWorld_LineError("expected 'N: colormap'");
        char path[VORNWORLD_PATH_SIZE];
        tsColormap* colormap = &world->colormaps[i];
        // A name listed again shares the first entry's tables: every line of a section naming one file
        // would otherwise cost a full set of tables.
        const size_t first =
            std::find(lineNames.begin(), lineNames.end(), std::string_view(name)) - lineNames.begin();
        // Added only after the search, so a name cannot find itself. One name is added per line,
        // so an unseen name yields a position equal to i. For names a, b, a the positions are 0, 1
        // and 0, and only the third is below its own i and is copied.
        lineNames.emplace_back(name);
        if (first < static_cast<size_t>(i))
        {
            *colormap = world->colormaps[first];
            // This also copies a grey ramp, if that is what the first entry with this name
            // received.
            continue;
        }
        // A name that reaches outside the resource folders is refused like a missing file.
        if (!vornResource_MakePath(path, sizeof path, VORNWORLD_COLORMAP_FOLDER, name))
            stdString_SafeCopy(path, name, sizeof path);
        else if (tsColormap_LoadEntry(path, colormap))
            continue;
        // A missing colormap would leave the rasterisers without tables; the grey ramp keeps the
        // level drawable and the warning names what is missing.
        STD_REPORT(printWarning, "Colormap '%s' not found; using the grey ramp.\n", path);
        *colormap = tsColormap{};
        // The entry has just been reset, so its name has to be written after that.
        stdString_SafeCopy(colormap->name, name, sizeof colormap->name);
        if (!tsColormap_MakeGreyRamp(colormap)) return vornWorld_LineError("out of memory for a colormap");
    }
    return 1;
}

// Follows the same pattern as the colormaps: count line, bounds check, zeroed array, then one line
// per vertex, with the leading number read but ignored.
int ReadVertices(vornWorld* world)
{
    int32_t count = 0;
    if (vornWorld_ScanLine(" world vertices %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(4)))
        return vornWorld_LineError("expected 'world vertices N'");
    world->vertices =
        static_cast<tsVector3*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(tsVector3)));
    if (count > 0 && !world->vertices) return vornWorld_LineError("out of memory for the vertices");
    // Set only once the array exists, so the count does not promise vertices behind a null
    // pointer. If a line fails later, the remaining entries are zeros.
    world->vertexCount = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        tsVector3& v = world->vertices[i];
        if (vornWorld_ScanLine(" %d: %f %f %f", &index, &v.x, &v.y, &v.z) != 4)
            return vornWorld_LineError("expected 'N: x y z'");
    }
    return 1;
}

// A count of zero succeeds here and leaves the array null.
int ReadTexVertices(vornWorld* world)
{
    int32_t count = 0;
    if (vornWorld_ScanLine(" world texture vertices %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(3)))
        return vornWorld_LineError("expected 'world texture vertices N'");
    world->texVertices =
        static_cast<tsVector2*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(tsVector2)));
    if (count > 0 && !world->texVertices)
        return vornWorld_LineError("out of memory for the texture vertices");
    world->texVertexCount = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        tsVector2& v = world->texVertices[i];
        if (vornWorld_ScanLine(" %d: %f %f", &index, &v.x, &v.y) != 3)
            return vornWorld_LineError("expected 'N: u v'");
    }
    return 1;
}

// Chains the checksum over the vertices' little-endian bytes, the same on every peer.
uint32_t ChecksumVertices(const vornWorld* world, uint32_t seed)
{
    // Each vertex's result seeds the next, so the order of vertices matters, and a world without
    // vertices returns the seed unchanged.
    uint32_t h = seed;
    for (uint32_t i = 0; i < world->vertexCount; ++i)
    {
        const float xyz[3] = {world->vertices[i].x, world->vertices[i].y, world->vertices[i].z};
        uint8_t bytes[12];
        for (int c = 0; c < 3; ++c)
        {
            // Works on the bit pattern, not the value: 1.0 is 0x3F800000 and gives the bytes 00 00
            // 80 3F. Values that compare equal, such as 0.0 and -0.0, still give different bytes.
            uint32_t bits = 0;
            std::memcpy(&bits, &xyz[c], sizeof bits);
            for (int b = 0; b < 4; ++b)
                bytes[c * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
        h = stdRect_Checksum(bytes, sizeof bytes, h);
    }
    return h;
}
} // namespace

// Empties the table first, so sections added by other modules have to be registered after this
// call. Hooks and callbacks set earlier are kept.
int vornWorld_Startup()
{
    sectionCount = 0;
    std::memset(sections, 0, sizeof sections);
    vornWorld_RegisterSection("georesource", vornWorld_ReadGeoresource);
    vornWorld_RegisterSection("copyright", vornWorld_ReadCopyright);
    vornWorld_RegisterSection("header", vornWorld_ReadHeader);
    vornWorld_RegisterSection("sectors", vornSector_ReadSection);
    vornWorld_RegisterSection("things", vornThing_ReadSection);
    vornWorld_RegisterSection("templates", vornTemplate_ReadSection);
    vornWorld_RegisterSection("materials", vornMaterial_ReadSection);
    vornWorld_RegisterSection("models", vornModel_ReadSection);
    vornWorld_RegisterSection("sprites", vornSprite_ReadSection);
    vornWorld_RegisterSection("keyframes", vornPuppet_ReadKeyframes);
    vornWorld_RegisterSection("animclass", vornPuppet_ReadAnimClasses);
    vornWorld_RegisterSection("sounds", vornSound_ReadSection);
    vornWorld_RegisterSection("soundclass", vornSoundClass_ReadSection);
    started = true;
    return 1;
}

int vornWorld_IsStarted()
{
    return started ? 1 : 0;
}

// If one record is both current and static, the first Delete clears both pointers and the second
// call receives null, so it is freed once.
void vornWorld_Shutdown()
{
    vornWorld_Delete(vornWorld_current);
    vornWorld_Delete(vornWorld_static);
    vornWorld_current = nullptr;
    vornWorld_static = nullptr;
    vornWorld_loading = nullptr;
    currentLoaded = false;
    // Cleared only after the deletes, because freeing a world calls the script and AI class hooks.
    hooks = vornWorldHooks{};
    started = false;
}

// Registering a known name replaces its handler in the same slot, so a module can override a
// built-in section without using up the table. Returns 0 for a missing name or handler, or when a
// new name finds the table full.
int vornWorld_RegisterSection(const char* name, vornWorldSectionFn handler)
{
    if (!name || !handler) return 0;
    int slot = vornWorld_FindSection(name);
    if (slot < 0)
    {
        if (sectionCount >= VORNWORLD_MAX_SECTIONS) return 0;
        slot = sectionCount++;
    }
    stdString_SafeCopy(sections[slot].name, name, sizeof sections[slot].name);
    sections[slot].handler = handler;
    return 1;
}

int vornWorld_FindSection(const char* name)
{
    if (!name) return -1;
    // A name is stored cut to 31 characters, so a longer one can never be a section's.
    if (std::strlen(name) >= VORNWORLD_SECTION_NAME_SIZE) return -1;
    for (int i = 0; i < sectionCount; ++i)
        if (stdString_SameBlind(sections[i].name, name)) return i;
    return -1;
}

int vornWorld_GetSectionCount()
{
    return sectionCount;
}

// The pointer leads into the table itself, so a later registration under the same name shows
// through it and Startup clears it.
const vornWorldSection* vornWorld_GetSection(int index)
{
    return index >= 0 && index < sectionCount ? &sections[index] : nullptr;
}

// The struct is copied, so the caller's need not outlive the call. Null removes all hooks, and
// each use tests its hook for null first.
void vornWorld_SetHooks(const vornWorldHooks* newHooks)
{
    hooks = newHooks ? *newHooks : vornWorldHooks{};
}

const vornWorldHooks* vornWorld_GetHooks()
{
    return &hooks;
}

void vornWorld_SetEpisodeName(const char* name)
{
    stdString_SafeCopy(episodeName, name, sizeof episodeName);
}

// The record starts zeroed, and Free depends on that: null arrays and zero counts mean there is
// nothing to release. Returns null when memory runs out. Pair it with Delete, which frees through
// the same host.
vornWorld* vornWorld_New()
{
    return static_cast<vornWorld*>(vornWorld_AllocArray(1, sizeof(vornWorld)));
}

// Frees the contents, then drops every global pointer to the record, and only then the record, so
// no global is left pointing at freed memory.
void vornWorld_Delete(vornWorld* world)
{
    if (!world) return;
    vornWorld_Free(world);
    if (world == vornWorld_current)
    {
        vornWorld_current = nullptr;
        currentLoaded = false;
    }
    if (world == vornWorld_static) vornWorld_static = nullptr;
    if (world == vornWorld_loading) vornWorld_loading = nullptr;
    stdCore_host->free(world);
}

// Returns 1 with a finalized world, or 0 with its contents freed and the record still the
// caller's. The record should hold no earlier contents, since nothing is freed before reading
// starts.
int vornWorld_Load(vornWorld* world, const char* fileName)
{
    if (!world) return 0;
    if (world == vornWorld_current) currentLoaded = false;
    // Without a file name nothing is read, and the world is finalized just as the caller has
    // filled it.
    if (!fileName)
    {
        vornWorld_loading = world;
        return FinishLoad(world);
    }

    // The lower-case copy is kept in the record, while the path below is built from the name as
    // given.
    stdString_SafeCopy(world->fileName, fileName, sizeof world->fileName);
    stdString_ToLower(world->fileName);
    stdString_SafeCopy(world->episodeName, episodeName, sizeof world->episodeName);
    vornWorld_loading = world;

    char path[VORNWORLD_PATH_SIZE];
    stdFnames_Join(path, sizeof path, VORNWORLD_FOLDER, fileName);
    copyrightMatched = false;
    bool open = false;
    // Refuses a name that would be cut when joined to the folder. The folder takes 3 characters
    // and the separator 1, so 155 characters fit (159 is below 160) and 156 do not.
    bool ok = std::strlen(fileName) + std::strlen(VORNWORLD_FOLDER) + 1 < sizeof path;
    // Opening is remembered apart from success, so that a file is closed after a failed section
    // but not when it could not be opened.
    if (ok) ok = open = stdConffile_Open(path) != 0;

    while (ok)
    {
        const char* line = vornWorld_ReadLine();
        if (!line) break;
        // A copy is needed because the handler reads further lines into the same buffer, and the
        // name is still used for the timing message.
        char name[VORNWORLD_SECTION_NAME_SIZE];
        int end = 0;
        // Any other line is passed over, which is also how the body of an unknown section is
        // skipped. The position after the name is stored in end without adding to the count of
        // fields. For "section: things" it is 15, the end of the line, so the name was read whole.
        if (vornScan_Line(line, " section: %31s%n", name, &end) != 1) continue;
        // A word longer than a section name can be matches none, and its lines are skipped.
        const int slot = line[end] != '\0' && !IsBlank(line[end]) ? -1 : vornWorld_FindSection(name);
        if (slot < 0)
        {
            if (skipCallback) skipCallback(name);
            continue;
        }
        const uint32_t start = stdCore_host->getTimeMs();
        // The first handler to return 0 ends the reading, and the sections after it are not looked
        // at.
        if (!sections[slot].handler(world, 0))
        {
            ok = false;
            break;
        }
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
        // 0x10 is 32.
        const uint32_t elapsed = stdCore_host->getTimeMs() - start;
        // A developer's measure, not a player's news: only the debug printer (set at the highest
        // verbosity) hears of it.
        if (stdCore_host->printDebug)
            stdCore_host->printDebug("%f seconds to parse section %s.\n", elapsed * 0.001, name);
    }

    if (ok)
    {
        vornWorld_ReportProgress(100.0f);
        // Judged only at the end, so the notice may stand anywhere among the sections. A missing
        // or differing notice ends in the same parse error as a malformed section.
        ok = copyrightMatched;
    }
    // The file is closed and the material list released on success and failure alike, before the
    // world is finalized.
    if (open) stdConffile_Close();
    vornMaterial_FreeList();
    if (ok) return FinishLoad(world);

    STD_REPORT(printError, "Parse problem in file '%s'.\n", path);
    vornWorld_Free(world);
    return 0;
}

// Can be called again at no cost, since the flag ends it at once. A world without vertices skips
// the work arrays, the hooks and the validation and is only marked.
int vornWorld_Finalize(vornWorld* world)
{
    if (!world) return 0;
    if (world->flags & VORNWORLD_FINALIZED) return 1;
    if (world->vertexCount > 0)
    {
        const size_t n = world->vertexCount;
        world->transformedVertices = static_cast<tsVector3*>(vornWorld_AllocArray(n, sizeof(tsVector3)));
        world->vertexWork1 = static_cast<uint32_t*>(vornWorld_AllocArray(n, sizeof(uint32_t)));
        world->vertexWork2 = static_cast<float*>(vornWorld_AllocArray(n, sizeof(float)));
        world->vertexWork3 = static_cast<uint32_t*>(vornWorld_AllocArray(n, sizeof(uint32_t)));
        // Arrays that were allocated stay in the world, and its caller has to free them;
        // FinishLoad does so through vornWorld_Free.
        if (!world->transformedVertices || !world->vertexWork1 || !world->vertexWork2 || !world->vertexWork3)
            return 0;
        // Linked before the hooks run, so that they find each sector's adjoin list complete.
        LinkAdjoins(world);
        if (hooks.findPlayers) hooks.findPlayers(world);
        if (hooks.attachThings) hooks.attachThings(world);
        if (!Validate(world)) return 0;
    }
    world->flags |= VORNWORLD_FINALIZED;
    return 1;
}

// Empties the world but keeps the record, which can then be loaded again. It has to cope with a
// world filled only in part, because Load calls it after a failure at any point.
void vornWorld_Free(vornWorld* world)
{
    if (!world) return;
    if (world->colormaps)
    {
        // Backwards, so an entry is asked about sharing while the earlier ones still hold their tables.
        for (uint32_t i = world->colormapCount; i-- > 0;)
        {
            tsColormap& entry = world->colormaps[i];
            // A sharing entry is blanked first, so freeing it does not touch the tables it
            // borrowed. With entries a, b, a, the third is blanked, then the second and the first
            // free their own.
            if (SharesTables(world, i)) entry = tsColormap{};
            tsColormap_FreeEntry(&entry);
        }
        FreeArray(world->colormaps);
    }
    world->colormapCount = 0;
    vornThing_FreeWorld(world);
    vornSector_FreeWorld(world);
    vornModel_FreeWorld(world);
    vornSprite_FreeWorld(world);
    vornParticle_FreeWorld(world);
    vornPuppet_FreeKeyframes(world);
    vornTemplate_FreeWorld(world);
    FreeArray(world->vertices);
    FreeArray(world->transformedVertices);
    FreeArray(world->vertexWork2);
    FreeArray(world->vertexWork3);
    world->vertexCount = 0;
    FreeArray(world->texVertices);
    world->texVertexCount = 0;
    vornSurface_FreeWorld(world);
    FreeArray(world->vertexWork1);
    vornMaterial_FreeWorld(world);
    vornSound_FreeWorld(world);
    if (hooks.freeScripts) hooks.freeScripts(world);
    vornPuppet_FreeAnimClasses(world);
    if (hooks.freeAIClasses) hooks.freeAIClasses(world);
    vornSoundClass_FreeWorld(world);
    // Without this, a later load into the same record would return early from Finalize and have no
    // work arrays. Other flags are left as they are.
    world->flags &= ~VORNWORLD_FINALIZED;
}

// A current world whose load has not succeeded is left alone, pointer included.
void vornWorld_FreeCurrent()
{
    // The record goes with its arrays: once forgotten, nothing else could free it.
    if (currentLoaded && vornWorld_current) vornWorld_Delete(vornWorld_current);
}

int vornWorld_IsCurrentLoaded()
{
    return currentLoaded && vornWorld_current ? 1 : 0;
}

void vornWorld_SetSkipCallback(vornWorldSkipFn fn)
{
    skipCallback = fn;
}

void vornWorld_SetProgressCallback(vornWorldProgressFn fn)
{
    progressCallback = fn;
}

void vornWorld_ReportProgress(float percent)
{
    if (progressCallback) progressCallback(percent);
}

// Clears the stamps so that no vertex, surface or sector still counts as marked. The work arrays
// exist only once a world with vertices has been finalized, hence the tests for null.
void vornWorld_ResetVisMarks(vornWorld* world)
{
    if (!world) return;
    if (world->vertexWork1) std::memset(world->vertexWork1, 0, world->vertexCount * sizeof(uint32_t));
    if (world->vertexWork3) std::memset(world->vertexWork3, 0, world->vertexCount * sizeof(uint32_t));
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
        world->surfaces[i].visStamp = 0;
    for (uint32_t i = 0; i < world->sectorCount; ++i)
        world->sectors[i].visStamp = 0;
}

// Puts materials back on their first cel and removes tint and thrust from the sectors. The hook
// comes last, so effects it installs are not wiped by the loop.
void vornWorld_ResetSyncMarks(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; i < world->materialCount; ++i)
        world->materials[i].currentCel = 0;
    for (uint32_t i = 0; i < world->sectorCount; ++i)
    {
        world->sectors[i].tint = tsVector3{};
        world->sectors[i].thrust = tsVector3{};
    }
    if (hooks.installPlayerEffects) hooks.installPlayerEffects();
}

// Reports success even when no hook is set.
int vornWorld_SetupPlayers(vornWorld* world)
{
    if (hooks.setupPlayers) hooks.setupPlayers(world);
    return 1;
}

// Each part seeds the next, so the order is part of the result. Peers that compare checksums need
// the same seed, the same script hook and the same static world. A null world returns the seed
// unchanged.
uint32_t vornWorld_Checksum(const vornWorld* world, uint32_t seed)
{
    if (!world) return seed;
    uint32_t h = seed;
    if (hooks.checksumScripts) h = hooks.checksumScripts(world, h);
    h = ChecksumVertices(world, h);
    h = vornTemplate_ChecksumWorld(world, h);
    if (vornWorld_static && hooks.checksumScripts) h = hooks.checksumScripts(vornWorld_static, h);
    return h;
}

// Fills one record with byte totals and one with counts, under the same indices. Both are needed,
// and a null world leaves them at zero. The fixed record sizes are used in place of sizeof, so the
// figures do not follow changes to the structs.
void vornWorld_GetMemStats(const vornWorld* world, vornWorldMemStats* bytes, vornWorldMemStats* counts)
{
    if (!bytes || !counts) return;
    *bytes = vornWorldMemStats{};
    *counts = vornWorldMemStats{};
    if (!world) return;
    uint32_t* b = bytes->values;
    uint32_t* c = counts->values;

    c[VORNWORLD_MEM_MATERIALS] = world->materialCount;
    for (uint32_t i = 0; i < world->materialCount; ++i)
        b[VORNWORLD_MEM_MATERIALS] += static_cast<uint32_t>(vornMaterial_MemSize(&world->materials[i]));
    c[VORNWORLD_MEM_VERTICES] = world->vertexCount;
    b[VORNWORLD_MEM_VERTICES] = world->vertexCount * MEM_VERTEX_BYTES;
    c[VORNWORLD_MEM_TEXVERTICES] = world->texVertexCount;
    b[VORNWORLD_MEM_TEXVERTICES] = world->texVertexCount * MEM_TEXVERTEX_BYTES;
    // Surfaces vary in size with their corners: one with four vertices counts 92 + 4 * 12 = 140
    // bytes.
    c[VORNWORLD_MEM_SURFACES] = world->surfaceCount;
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
        b[VORNWORLD_MEM_SURFACES] +=
            MEM_SURFACE_BYTES +
            MEM_SURFACE_VERTEX_BYTES * static_cast<uint32_t>(world->surfaces[i].face.vertexCount);
    c[VORNWORLD_MEM_ADJOINS] = world->adjoinCount;
    b[VORNWORLD_MEM_ADJOINS] = world->adjoinCount * MEM_ADJOIN_BYTES;
    c[VORNWORLD_MEM_SECTORS] = world->sectorCount;
    for (uint32_t i = 0; i < world->sectorCount; ++i)
        b[VORNWORLD_MEM_SECTORS] +=
            MEM_SECTOR_BYTES + MEM_SECTOR_VERTEX_BYTES * world->sectors[i].vertexCount;
    // The byte totals of sounds and scripts come from their own records.
    c[VORNWORLD_MEM_SOUNDS] = world->soundCount;
    for (uint32_t i = 0; i < world->soundCount; ++i)
        b[VORNWORLD_MEM_SOUNDS] += VORNSOUND_RECORD_BYTES + world->sounds[i].dataBytes;
    // Instances and scripts receive only a count in this function; their byte entries stay zero.
    c[VORNWORLD_MEM_INSTANCES] = world->instanceCount;
    c[VORNWORLD_MEM_SCRIPTS] = world->scriptCount;
    c[VORNWORLD_MEM_MODELS] = world->modelCount;
    for (uint32_t i = 0; i < world->modelCount; ++i)
        b[VORNWORLD_MEM_MODELS] += static_cast<uint32_t>(vornModel_MemSize(&world->models[i]));
    c[VORNWORLD_MEM_KEYFRAMES] = world->keyframeCount;
    for (uint32_t i = 0; i < world->keyframeCount; ++i)
        b[VORNWORLD_MEM_KEYFRAMES] += static_cast<uint32_t>(vornPuppet_KeyframeMemSize(&world->keyframes[i]));
    c[VORNWORLD_MEM_ANIMCLASSES] = world->animClassCount;
    b[VORNWORLD_MEM_ANIMCLASSES] = world->animClassCount * MEM_ANIMCLASS_BYTES;
    c[VORNWORLD_MEM_SPRITES] = world->spriteCount;
    for (uint32_t i = 0; i < world->spriteCount; ++i)
        b[VORNWORLD_MEM_SPRITES] +=
            MEM_SPRITE_BYTES + MEM_SPRITE_VERTEX_BYTES * static_cast<uint32_t>(world->sprites[i].face.vertexCount);
    c[VORNWORLD_MEM_TEMPLATES] = world->templateCount;
    b[VORNWORLD_MEM_TEMPLATES] = world->templateCount * MEM_THING_BYTES;
    // Counts all allocated slots, whether or not a thing occupies them.
    c[VORNWORLD_MEM_THINGS] = world->thingCapacity;
    b[VORNWORLD_MEM_THINGS] = world->thingCapacity * MEM_THING_BYTES;
}

// The four parts have to stand in the file in this order, and the first that fails stops the rest.
int vornWorld_ReadGeoresource(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    // Reading again would overwrite these pointers and lose the arrays behind them, so the section
    // is refused once any of them is set.
    if (world->colormaps || world->vertices || world->texVertices || world->surfaces || world->adjoins)
        return vornWorld_LineError("a second georesource section");
    vornWorld_ReportProgress(50.0f);
    return ReadColormaps(world) && ReadVertices(world) && ReadTexVertices(world) &&
           vornSurface_ReadSection(world);
}

// Fails only if the file ends too soon. A differing notice still returns 1, and Load acts on the
// recorded result. Lines arrive trimmed and blank ones are skipped, so indentation does not affect
// the comparison.
int vornWorld_ReadCopyright(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    char text[VORNWORLD_COPYRIGHT_LINES * VORNWORLD_COPYRIGHT_WIDTH];
    char notice[sizeof text];
    std::memset(text, 0, sizeof text);
    std::memset(notice, 0, sizeof notice);
    for (int i = 0; i < VORNWORLD_COPYRIGHT_LINES; ++i)
    {
        const char* line = vornWorld_ReadLine();
        if (!line) return vornWorld_LineError("the copyright notice ends early");
        // A shorter line is compared with zeros after it, never with what an earlier line left.
        std::strncpy(text + i * VORNWORLD_COPYRIGHT_WIDTH, line, VORNWORLD_COPYRIGHT_WIDTH);
        // The expected text is laid out by the same call, so both blocks are padded alike. A line
        // that fills the width leaves no terminator, which does no harm because the blocks are
        // compared by size, not as strings.
        std::strncpy(notice + i * VORNWORLD_COPYRIGHT_WIDTH, vornWorld_copyrightNotice[i],
                     VORNWORLD_COPYRIGHT_WIDTH);
    }
    copyrightMatched = std::memcmp(text, notice, sizeof text) == 0;
    return 1;
}

// The lines are expected in exactly this order, and none may be left out. Values go straight into
// the world, so a failure part-way leaves the earlier ones set.
int vornWorld_ReadHeader(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    // The version has to be present, but its value is not used.
    int32_t version = 0;
    if (vornWorld_ScanLine(" version %d", &version) != 1) return vornWorld_LineError("expected 'version N'");
    if (vornWorld_ScanLine(" world gravity %f", &world->gravity) != 1)
        return vornWorld_LineError("expected 'world gravity'");
    if (vornWorld_ScanLine(" ceiling sky z %f", &world->ceilingSkyZ) != 1)
        return vornWorld_LineError("expected 'ceiling sky z'");
    if (vornWorld_ScanLine(" horizon distance %f", &world->horizonDistance) != 1)
        return vornWorld_LineError("expected 'horizon distance'");
    if (vornWorld_ScanLine(" horizon pixels per rev %f", &world->horizonPixelsPerRev) != 1)
        return vornWorld_LineError("expected 'horizon pixels per rev'");
    if (vornWorld_ScanLine(" horizon sky offset %f %f", &world->horizonSkyOffset.x,
                           &world->horizonSkyOffset.y) != 2)
        return vornWorld_LineError("expected 'horizon sky offset'");
    if (vornWorld_ScanLine(" ceiling sky offset %f %f", &world->ceilingSkyOffset.x,
                           &world->ceilingSkyOffset.y) != 2)
        return vornWorld_LineError("expected 'ceiling sky offset'");
    // All four distances are required; a line with three fails the section.
    float* m = world->mipmapDistances;
    if (vornWorld_ScanLine(" mipmap distances %f %f %f %f", &m[0], &m[1], &m[2], &m[3]) != 4)
        return vornWorld_LineError("expected 'mipmap distances'");
    float* l = world->lodDistances;
    if (vornWorld_ScanLine(" lod distances %f %f %f %f", &l[0], &l[1], &l[2], &l[3]) != 4)
        return vornWorld_LineError("expected 'lod distances'");
    if (vornWorld_ScanLine(" perspective distance %f", &world->perspectiveDistance) != 1)
        return vornWorld_LineError("expected 'perspective distance'");
    if (vornWorld_ScanLine(" gouraud distance %f", &world->gouraudDistance) != 1)
        return vornWorld_LineError("expected 'gouraud distance'");
    return 1;
}

// Returns the next line that is not empty, trimmed at both ends, or null at the end of the file.
// The result points into the reader's shared buffer, so it holds only until the next read, and a
// caller that needs text for longer has to copy it.
char* vornWorld_ReadLine()
{
    while (stdConffile_ReadLine())
    {
        char* p = stdConffile_line;
        while (IsBlank(*p))
            ++p;
        if (!*p) continue;
        char* end = p + std::strlen(p);
        // Trims in place by moving the terminator: "  3: 1 2 3 \r\n" is returned as "3: 1 2 3".
        while (end > p && IsBlank(end[-1]))
            --end;
        *end = '\0';
        return p;
    }
    return nullptr;
}

// Returns the number of fields stored, which callers compare with the number they need; the end of
// the file counts as none. The line is used up even when it does not match, so a caller cannot try
// a second format on it.
int vornWorld_ScanLine(const char* format, ...)
{
    const char* line = vornWorld_ReadLine();
    if (!line) return 0;
    va_list args;
    va_start(args, format);
    const int stored = vornScan_LineV(line, format, args);
    va_end(args);
    return stored;
}

// Adds the file name and line number, and hands back the report's result so that a reader can
// print and return in one statement.
int vornWorld_LineError(const char* what)
{
    return STD_REPORT(printError, "World file '%s', line %d: %s.\n", stdConffile_GetFileName(),
                      stdConffile_lineNumber, what);
}

// Returns zeroed memory, or null for an empty request, an overflowing size or a failed allocation.
// Callers that allow a count of zero have to tell these apart themselves.
void* vornWorld_AllocArray(size_t count, size_t size)
{
    // Dividing avoids the overflow it tests for. With a 32-bit size_t and 12-byte records,
    // 357913942 items would wrap to 8 bytes; the limit of 357913941 refuses them.
    if (count == 0 || size == 0 || count > SIZE_MAX / size) return nullptr;
    void* block = stdCore_host->alloc(count * size);
    if (block) std::memset(block, 0, count * size);
    return block;
}

// Has to be asked before a count is cast to size_t, where -1 would become a huge number. Zero is
// accepted.
int vornWorld_CountFits(int32_t count, size_t minBytes)
{
    return count >= 0 && count <= VORNWORLD_MAX_COUNT && stdConffile_CountFits(count, minBytes) ? 1 : 0;
}
