/*
 * Reads and writes one-line sprite files and caches the sprites made from them by name. Startup
 * creates the hash and hooks the loader into the world's thing hooks; before that, loading gives
 * null. A new sprite goes into the next slot of the loading world's array, which the section
 * reader must have allocated, while the hash serves the current and the static world together.
 * Freeing a world takes its sprites out of the hash before their array goes.
 */
#include "vornSprite.h"

#include "vornResource.h"
#include "vornScan.h"
#include "vornWorld.h"

#include "tsSprite.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdString.h"

#include <cstring>
#include <initializer_list>

namespace
{
tHashTable* hash = nullptr;

void* ThingSprite(const char* name)
{
    return vornSprite_Load(name);
}

// The hooks are copied, changed in one place and set again as a whole, so the other hooks keep
// their values.
bool InstallThingHook(bool on)
{
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.loadSprite, ThingSprite, on);
    vornWorld_SetHooks(&hooks);
    return true;
}
} // namespace

int vornSprite_Startup()
{
    if (!hash) hash = stdHashTable_New(VORNSPRITE_HASH_SIZE);
    if (!hash) return STD_REPORT(printError, "Failed to allocate memory for sprites.\n");
    // Installed only once the hash exists, as Load gives null without it.
    InstallThingHook(true);
    return 1;
}

// The hook goes before the hash is freed. Sprites stay with their worlds, and FreeWorld accepts a
// null hash, so it can still run afterwards.
void vornSprite_Shutdown()
{
    if (hash)
    {
        InstallThingHook(false);
        stdHashTable_Free(hash);
    }
    hash = nullptr;
}

int vornSprite_ReadLine(vornSpriteFile* file)
{
    if (!file || !stdConffile_ReadArgs()) return 0;
    const tConffileArgs& args = stdConffile_args;
    if (args.count < VORNSPRITE_WORDS) return 0;
    // Filled in place of the caller's struct, which stays untouched unless the whole line is
    // valid.
    vornSpriteFile read{};
    stdString_SafeCopy(read.material, args.args[0].key, sizeof read.material);
    const bool numbers =
        vornScan_Int(args.args[1].key, &read.type) && vornScan_Float(args.args[2].key, &read.width) &&
        vornScan_Float(args.args[3].key, &read.height) && vornScan_Int(args.args[4].key, &read.geometryMode) &&
        vornScan_Int(args.args[5].key, &read.lightingMode) && vornScan_Int(args.args[6].key, &read.textureMode) &&
        vornScan_Float(args.args[7].key, &read.extraLight) && vornScan_Float(args.args[8].key, &read.offset[0]) &&
        vornScan_Float(args.args[9].key, &read.offset[1]) && vornScan_Float(args.args[10].key, &read.offset[2]);
    // The negated comparisons also refuse a NaN width or height, which a plain "<= 0" test would
    // let through.
    if (!numbers || read.type < 0 || read.type > VORNSPRITE_MAX_TYPE || !(read.width > 0.0f) ||
        !(read.height > 0.0f))
        return 0;
    *file = read;
    return 1;
}

// Keeps -1 (not opened) apart from 0 (opened but not valid), because Load uses the fallback sprite
// only for -1.
int vornSprite_ReadFile(const char* path, vornSpriteFile* file)
{
    if (!path || !file || !stdConffile_Open(path)) return -1;
    const int ok = vornSprite_ReadLine(file);
    stdConffile_Close();
    return ok;
}

int vornSprite_WriteFile(const char* path, const vornSpriteFile* file, const char* sourceName)
{
    if (!path || !file || !stdConffile_OpenWrite(path)) return 0;
    // The words must stand in the order in which ReadLine takes them. A failed write skips the
    // remaining ones, but the file is still closed.
    const int ok = stdConffile_Printf("# SPR '%s' created from '%s'\n", stdCore_FilePart(path),
                                      sourceName ? sourceName : "") &&
                   stdConffile_WriteString("# material type width height geometry lighting texture light "
                                           "offset-x offset-y offset-z\n") &&
                   stdConffile_Printf("%s %d %.6f %.6f %d %d %d %.6f %.6f %.6f %.6f\n", file->material, file->type,
                                      file->width, file->height, file->geometryMode, file->lightingMode,
                                      file->textureMode, file->extraLight, file->offset[0], file->offset[1],
                                      file->offset[2]);
    stdConffile_CloseWrite();
    return ok ? 1 : 0;
}

tsSprite* vornSprite_Load(const char* name)
{
    if (!name || !*name || !hash) return nullptr;
    char key[TSSPRITE_NAME_SIZE];
    vornResource_Key(key, sizeof key, name);
    // A hit needs neither a loading world nor a free slot.
    if (auto* hit = static_cast<tsSprite*>(stdHashTable_Find(hash, key))) return hit;

    vornWorld* world = vornWorld_loading;
    if (!world || !world->sprites || world->spriteCount >= world->spriteCapacity) return nullptr;
    char path[VORNRESOURCE_PATH_SIZE];
    vornSpriteFile file{};
    // A path that cannot be made counts as a file that cannot be opened. The fallback is cached
    // under its own name, so many missing sprites share one slot, and each further request for a
    // missing name tries its file again.
    const int read = vornResource_MakePath(path, sizeof path, VORNSPRITE_FOLDER, name) ? vornSprite_ReadFile(path, &file) : -1;
    if (read < 0)
        return std::strcmp(key, VORNSPRITE_FALLBACK) != 0 ? vornSprite_Load(VORNSPRITE_FALLBACK) : nullptr;
    if (read == 0) return nullptr;

    tsSprite* slot = &world->sprites[world->spriteCount];
    const tsVector3 offset{file.offset[0], file.offset[1], file.offset[2]};
    // The slot is counted only when the sprite is set up and hashed; otherwise it is released and
    // reset below for the next load.
    if (tsSprite_Init(slot, key, file.type, file.material, file.width, file.height, file.geometryMode,
                      file.lightingMode, file.textureMode, file.extraLight, &offset) &&
        stdHashTable_Add(hash, slot->name, slot))
    {
        ++world->spriteCount;
        return slot;
    }
    tsSprite_FreeEntry(slot);
    *slot = tsSprite{};
    return nullptr;
}

tsSprite* vornSprite_GetByIndex(int32_t index)
{
    uint32_t slot = 0;
    const vornWorld* world = vornResource_WorldOf(index, &slot);
    // Tested against the sprites loaded, not the capacity, so a slot still unfilled gives null.
    if (!world || !world->sprites || slot >= world->spriteCount) return nullptr;
    return &world->sprites[slot];
}

// Searches the current world, then the static one; a sprite in neither gives -1, even if it is in
// a world still loading.
int32_t vornSprite_GetIndex(const tsSprite* sprite)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
    {
        if (!world) continue;
        const int32_t slot = vornResource_SlotOf(sprite, world->sprites, world->spriteCount);
        if (slot >= 0) return slot | vornResource_StaticBit(world);
    }
    return -1;
}

void vornSprite_FreeWorld(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; world->sprites && i < world->spriteCount; ++i)
    {
        tsSprite* sprite = &world->sprites[i];
        // An entry of this name that points to another sprite is left in place, since the hash is
        // shared by the worlds.
        if (hash && stdHashTable_Find(hash, sprite->name) == sprite) stdHashTable_Remove(hash, sprite->name);
        tsSprite_FreeEntry(sprite);
    }
    if (world->sprites) stdCore_host->free(world->sprites);
    world->sprites = nullptr;
    world->spriteCount = 0;
    world->spriteCapacity = 0;
}

int vornSprite_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->sprites) return vornWorld_LineError("a second sprites section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world sprites %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world sprites N'");
    if (count == 0) return 1;
    world->sprites = static_cast<tsSprite*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(tsSprite)));
    if (!world->sprites)
        return STD_REPORT(printError, "Memory error while reading sprites, line %d.\n", stdConffile_lineNumber);
    world->spriteCapacity = static_cast<uint32_t>(count);
    // Loading sprites covers 70 to 80 of the progress scale, in steps of 10 / count: with 4
    // sprites it reports 72.5, 75, 77.5 and 80.
    float progress = 70.0f;
    vornWorld_ReportProgress(progress);
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the sprites section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (std::strcmp(args.args[0].key, "end") == 0) break;
        // A line beyond the count finds the array full and fails like a sprite that does not load.
        if (args.count < 2 || !vornSprite_Load(args.args[1].key))
            return STD_REPORT(printError, "Parse error while reading sprites, line %d.\n", stdConffile_lineNumber);
        progress += 10.0f / static_cast<float>(count);
        vornWorld_ReportProgress(progress);
    }
    // Reported outright, because a section with fewer lines than its count ends below 80.
    vornWorld_ReportProgress(80.0f);
    return 1;
}
