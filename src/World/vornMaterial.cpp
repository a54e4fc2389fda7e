#include "vornMaterial.h"

#include "vornResource.h"
#include "vornScan.h"
#include "vornWorld.h"

#include "tsMaterial.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdFnames.h"
#include "stdHashTable.h"
#include "stdString.h"

#include <cstring>

namespace
{
constexpr int MATERIAL_FOLDER_SIZE = 128;
constexpr int MATERIAL_LINE_WORDS = 4; // index, name, scale x, scale y

tHashTable* hash = nullptr;
tsMaterialLoadHook previousLoader = nullptr;
tsMaterialFreeHook previousUnloader = nullptr;
bool hooked = false;
tsMaterial** list = nullptr;
int32_t listCount = 0;

bool IsMaterialOf(const vornWorld* world, const tsMaterial* material)
{
    if (!world || !world->materials || !material) return false;
    const auto address = reinterpret_cast<uintptr_t>(material);
    const auto first = reinterpret_cast<uintptr_t>(world->materials);
    return address >= first && address < first + world->materialCount * sizeof(tsMaterial) &&
           (address - first) % sizeof(tsMaterial) == 0;
}

// Tries each folder of the search list for the file; the slot holds the material on success and is
// emptied again after every failed attempt.
bool LoadFromFolders(tsMaterial* slot, const char* name, int flagA, int flagB)
{
    // A name from data is looked for in the resource folders only (vornResource_MakePath says so once).
    char path[VORNRESOURCE_PATH_SIZE];
    if (!vornResource_MakePath(path, sizeof path, "", name)) return false;
    char folder[MATERIAL_FOLDER_SIZE];
    for (const char* rest = VORNMATERIAL_FOLDERS; (rest = vornResource_NextFolder(rest, folder, sizeof folder));)
    {
        if (!folder[0] || !vornResource_MakePath(path, sizeof path, folder, name)) continue;
        if (tsMaterial_LoadEntry(path, slot, flagA, flagB)) return true;
        tsMaterial_FreeEntry(slot);
        *slot = tsMaterial{};
    }
    return false;
}

tsMaterial* LoadHook(const char* name, int flagA, int flagB)
{
    return vornMaterial_Load(name, flagA, flagB);
}

// Cached materials belong to their world; they go when it is freed.
void FreeHook(tsMaterial*) {}
} // namespace

int vornMaterial_Startup()
{
    if (!hash) hash = stdHashTable_New(VORNMATERIAL_HASH_SIZE);
    if (!hash) return 0;
    if (!hooked)
    {
        previousLoader = tsMaterial_RegisterLoader(LoadHook);
        previousUnloader = tsMaterial_RegisterUnloader(FreeHook);
        hooked = true;
    }
    return 1;
}

void vornMaterial_Shutdown()
{
    vornMaterial_FreeList();
    if (hooked)
    {
        tsMaterial_RegisterLoader(previousLoader);
        tsMaterial_RegisterUnloader(previousUnloader);
        hooked = false;
    }
    if (hash) stdHashTable_Free(hash);
    hash = nullptr;
}

tsMaterial* vornMaterial_Load(const char* name, int flagA, int flagB)
{
    if (!name || !*name || !hash) return nullptr;
    // Records are hashed under their own name field: the file part, cut as the record cuts it.
    char key[TSMATERIAL_NAME_SIZE];
    stdString_SafeCopy(key, stdFnames_FilePart(name), sizeof key);
    if (auto* hit = static_cast<tsMaterial*>(stdHashTable_Find(hash, key))) return hit;

    vornWorld* world = vornWorld_loading;
    if (!world || !world->materials || world->materialCount >= world->materialCapacity) return nullptr;
    tsMaterial* slot = &world->materials[world->materialCount];
    if (LoadFromFolders(slot, name, flagA, flagB))
    {
        if (stdHashTable_Add(hash, slot->name, slot))
        {
            ++world->materialCount;
            return slot;
        }
        tsMaterial_FreeEntry(slot);
        *slot = tsMaterial{};
        return nullptr;
    }
    if (std::strcmp(key, VORNMATERIAL_FALLBACK) != 0)
        return vornMaterial_Load(VORNMATERIAL_FALLBACK, flagA, flagB);
    return nullptr;
}

tsMaterial* vornMaterial_GetByIndex(int32_t index)
{
    if (index < 0) return nullptr;
    const vornWorld* world = (index & VORNMATERIAL_STATIC_INDEX) ? vornWorld_static : vornWorld_current;
    index &= ~VORNMATERIAL_STATIC_INDEX;
    if (!world || static_cast<uint32_t>(index) >= world->materialCount) return nullptr;
    return &world->materials[index];
}

int32_t vornMaterial_GetIndex(const tsMaterial* material)
{
    if (IsMaterialOf(vornWorld_current, material))
        return static_cast<int32_t>(material - vornWorld_current->materials);
    if (IsMaterialOf(vornWorld_static, material))
        return static_cast<int32_t>(material - vornWorld_static->materials) | VORNMATERIAL_STATIC_INDEX;
    return -1;
}

void vornMaterial_FreeWorld(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; world->materials && i < world->materialCount; ++i)
    {
        tsMaterial* material = &world->materials[i];
        if (hash && stdHashTable_Find(hash, material->name) == material)
            stdHashTable_Remove(hash, material->name);
        tsMaterial_FreeEntry(material);
    }
    if (world->materials) stdCore_host->free(world->materials);
    if (world->materialScales) stdCore_host->free(world->materialScales);
    world->materials = nullptr;
    world->materialScales = nullptr;
    world->materialCount = 0;
    world->materialCapacity = 0;
}

size_t vornMaterial_MemSize(const tsMaterial* material)
{
    if (!material) return 0;
    size_t size = sizeof(tsMaterial) + static_cast<size_t>(material->celCount) * sizeof(tsMaterialCel);
    if (material->palette) size += 768;
    for (int32_t t = 0; material->textures && t < material->textureCount; ++t)
    {
        const tsTexture& texture = material->textures[t];
        size += sizeof(tsTexture);
        for (int32_t level = 0; level < texture.mipCount && level < TSMATERIAL_MAX_MIPS; ++level)
            if (const tVBuffer* mip = texture.mips[level])
                size +=
                    static_cast<size_t>(mip->format.bytesPerRow) * static_cast<size_t>(mip->format.height);
    }
    return size;
}

void vornMaterial_RefreshAll()
{
    const vornWorld* world = vornWorld_current;
    for (uint32_t i = 0; world && world->materials && i < world->materialCount; ++i)
        tsMaterial_ResetCache(&world->materials[i]);
}

int vornMaterial_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->materials || list) return vornWorld_LineError("a second materials section");
    int32_t count = 0;
    // The count is the capacity of the world's whole material cache (models and sprites add theirs),
    // not the number of lines that follow; still, every material is brought in by some name in the
    // rest of the file, so a count larger than the bytes left is damage.
    if (vornWorld_ScanLine(" world materials %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world materials N'");
    vornWorld_ReportProgress(5.0f);

    const size_t n = static_cast<size_t>(count);
    world->materials = static_cast<tsMaterial*>(vornWorld_AllocArray(n, sizeof(tsMaterial)));
    world->materialScales = static_cast<tsVector2*>(vornWorld_AllocArray(n, sizeof(tsVector2)));
    list = static_cast<tsMaterial**>(vornWorld_AllocArray(n, sizeof(tsMaterial*)));
    if (count > 0 && (!world->materials || !world->materialScales || !list))
    {
        vornMaterial_FreeList();
        vornMaterial_FreeWorld(world);
        return vornWorld_LineError("out of memory for the materials");
    }
    world->materialCapacity = static_cast<uint32_t>(count);
    listCount = count;

    int32_t position = 0;
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the materials section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (std::strcmp(args.args[0].key, "end") == 0) break;
        if (args.count < MATERIAL_LINE_WORDS)
            return vornWorld_LineError("expected 'N: material scale scale'");
        if (position >= count) return vornWorld_LineError("more material lines than the section's count");
        tsVector2 scale{};
        if (!vornScan_Float(args.args[2].key, &scale.x) || !vornScan_Float(args.args[3].key, &scale.y))
            return vornWorld_LineError("a material's scale is not a number");
        const uint32_t slotsBefore = world->materialCount;
        tsMaterial* material = vornMaterial_Load(args.args[1].key, 0, 0);
        if (!material)
        {
            STD_REPORT(printError, "Material '%s' could not be loaded.\n", args.args[1].key);
            return vornWorld_LineError("a material that does not load");
        }
        // The pair belongs to the slot the material sits in, not to the line's position: a name
        // repeated (or one the static world already holds) takes no new slot and must not shift the
        // pairs of the lines after it. The line that filled a slot gives the slot its pair.
        if (world->materialCount > slotsBefore && IsMaterialOf(world, material))
            world->materialScales[material - world->materials] = scale;
        list[position++] = material;
        vornWorld_ReportProgress(5.0f + 45.0f * static_cast<float>(position) / static_cast<float>(count));
    }
    vornWorld_ReportProgress(50.0f);
    return 1;
}

int32_t vornMaterial_GetListCount()
{
    return list ? listCount : 0;
}

tsMaterial* vornMaterial_GetListed(int32_t position)
{
    if (!list || position < 0 || position >= listCount) return nullptr;
    return list[position];
}

void vornMaterial_FreeList()
{
    if (list) stdCore_host->free(list);
    list = nullptr;
    listCount = 0;
}
