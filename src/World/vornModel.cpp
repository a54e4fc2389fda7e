/*
 * Caches models by name in one hash whose entries point into the arrays of the worlds. Requests
 * from the render library, from the things' parameter and from the models section all end in
 * vornModel_Load, which answers from the hash or fills the loading world's next slot.
 * vornModel_ReadSection allocates that array once at its full capacity, because the hash and the
 * callers hold pointers into it and it must not move. vornModel_Startup has to come before any
 * load, and vornModel_FreeWorld takes a world's entries out of the hash before its array goes.
 */
#include "vornModel.h"

#include "vornResource.h"
#include "vornScan.h"
#include "vornWorld.h"

#include "tsModel3.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"

#include <cstring>
#include <initializer_list>

namespace
{
tHashTable* hash = nullptr;
tsModel3LoadHook previousLoader = nullptr;
tsModel3FreeHook previousUnloader = nullptr;
bool hooked = false;

tsModel3* LoadHook(const char* name, int flags)
{
    // The library's flags arrive as isFallback, so a non-zero value turns off the second try with
    // the fallback model.
    return vornModel_Load(name, flags);
}

// Cached models belong to their world; they go when it is freed.
void FreeHook(tsModel3*) {}

// The things' "model3d" parameter: the model, and its radius for a thing that has no size of its own.
void* ThingModel(const char* name, float* radius)
{
    tsModel3* model = vornModel_Load(name, 0);
    // The radius is left untouched when no model was found, so the caller's value stands.
    if (model && radius) *radius = model->radius;
    return model;
}

// Makes a slot reusable after a failed load: what the entry holds is released first, since the
// assignment then overwrites its pointers.
void Empty(tsModel3* slot)
{
    tsModel3_FreeEntry(slot);
    *slot = tsModel3{};
}
} // namespace

int vornModel_Startup()
{
    if (!hash) hash = stdHashTable_New(VORNMODEL_HASH_SIZE);
    if (!hash) return 0;
    // Registering twice would record LoadHook as its own predecessor, and the shutdown would then
    // put back the wrong hook.
    if (!hooked)
    {
        previousLoader = tsModel3_RegisterLoader(LoadHook);
        previousUnloader = tsModel3_RegisterUnloader(FreeHook);
        hooked = true;
    }
    // The hook table is copied, changed in one entry and set again, so the other hooks keep their
    // values.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.loadModel, ThingModel, true);
    vornWorld_SetHooks(&hooks);
    return 1;
}

void vornModel_Shutdown()
{
    if (hooked)
    {
        tsModel3_RegisterLoader(previousLoader);
        tsModel3_RegisterUnloader(previousUnloader);
        hooked = false;
    }
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.loadModel, ThingModel, false);
    vornWorld_SetHooks(&hooks);
    // With the hash null, vornModel_Load refuses every name and vornModel_FreeWorld skips the
    // removal, so a world can still be freed afterwards.
    if (hash) stdHashTable_Free(hash);
    hash = nullptr;
}

tsModel3* vornModel_Load(const char* name, int isFallback)
{
    if (!name || !*name || !hash) return nullptr;
    char key[TSMODEL3_NAME_SIZE];
    vornResource_Key(key, sizeof key, name);
    // The hash is asked before the loading world, so a cached model is found even when no world is
    // loading or its array is full.
    if (auto* hit = static_cast<tsModel3*>(stdHashTable_Find(hash, key))) return hit;

    vornWorld* world = vornWorld_loading;
    // A full array returns here without trying the fallback, which would need a slot too unless
    // already cached.
    if (!world || !world->models || world->modelCount >= world->modelCapacity) return nullptr;
    tsModel3* slot = &world->models[world->modelCount];
    char path[VORNRESOURCE_PATH_SIZE];
    if (vornResource_MakePath(path, sizeof path, VORNMODEL_FOLDER, name) && tsModel3_LoadEntry(path, slot))
    {
        // The count rises only once the hash has taken the entry. Until then the slot is not part
        // of the cache, and the next load uses it again.
        if (stdHashTable_Add(hash, slot->name, slot))
        {
            ++world->modelCount;
            return slot;
        }
    }
    Empty(slot);
    // Passing 1 ends the recursion after one more try, even if the fallback itself does not load.
    if (!isFallback) return vornModel_Load(VORNMODEL_FALLBACK, 1);
    return nullptr;
}

tsModel3* vornModel_GetByIndex(int32_t index)
{
    uint32_t slot = 0;
    const vornWorld* world = vornResource_WorldOf(index, &slot);
    if (!world || !world->models || slot >= world->modelCount) return nullptr;
    return &world->models[slot];
}

int32_t vornModel_GetIndex(const tsModel3* model)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
    {
        if (!world) continue;
        const int32_t slot = vornResource_SlotOf(model, world->models, world->modelCount);
        // Slot 3 of the current world gives 3, and slot 3 of the static world gives 3 with the
        // static bit set.
        if (slot >= 0) return slot | vornResource_StaticBit(world);
    }
    return -1;
}

void vornModel_FreeWorld(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; world->models && i < world->modelCount; ++i)
    {
        tsModel3* model = &world->models[i];
        // The pointer is compared because the name may lead to another world's model, whose entry
        // must stay. This needs the model's name, so it comes before the entry is freed.
        if (hash && stdHashTable_Find(hash, model->name) == model) stdHashTable_Remove(hash, model->name);
        tsModel3_FreeEntry(model);
    }
    if (world->models) stdCore_host->free(world->models);
    world->models = nullptr;
    world->modelCount = 0;
    world->modelCapacity = 0;
}

size_t vornModel_MemSize(const tsModel3* model)
{
    if (!model) return 0;
    size_t size = sizeof(tsModel3) + static_cast<size_t>(model->nodeCount) * sizeof(tsHierarchyNode) +
                  static_cast<size_t>(model->materialCount) * sizeof(tsMaterial*);
    for (int32_t g = 0; g < model->geosetCount && g < TSMODEL3_MAX_GEOSETS; ++g)
    {
        const tsGeoset& geoset = model->geosets[g];
        for (int32_t m = 0; geoset.meshes && m < geoset.meshCount; ++m)
        {
            const tsMesh& mesh = geoset.meshes[m];
            const auto vertices = static_cast<size_t>(mesh.vertexCount);
            size += sizeof(tsMesh) + vertices * (2 * sizeof(tsVector3) + 2 * sizeof(float)) +
                    static_cast<size_t>(mesh.texVertexCount) * sizeof(tsVector2);
            for (int32_t f = 0; mesh.faces && f < mesh.faceCount; ++f)
            {
                const tsFace& face = mesh.faces[f];
                // A face of four vertices adds 16 bytes of indices, or 32 when it has texture
                // indices as well.
                size += sizeof(tsFace) + static_cast<size_t>(face.vertexCount) * sizeof(int32_t) *
                                             (face.texVertexIndices ? 2 : 1);
            }
        }
    }
    return size;
}

int vornModel_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->models) return vornWorld_LineError("a second models section");
    int32_t count = 0;
    // The count is the capacity of the world's model cache (templates and scripts add to it), which
    // names from the rest of the file fill: a count beyond the bytes left is damage.
    if (vornWorld_ScanLine(" world models %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world models N'");
    // No array is made for a zero count, so later loads into this world give null unless the name
    // is already cached.
    if (count == 0) return 1;
    world->models = static_cast<tsModel3*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(tsModel3)));
    if (!world->models)
        return STD_REPORT(printError, "Memory error while reading models, line %d.\n", stdConffile_lineNumber);
    // Set only after the allocation succeeded, so the capacity never promises slots that do not
    // exist.
    world->modelCapacity = static_cast<uint32_t>(count);

    vornWorld_ReportProgress(60.0f);
    float progress = 60.0f;
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the models section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (std::strcmp(args.args[0].key, "end") == 0) break;
        if (args.count < 2) return vornWorld_LineError("expected 'N: model'");
        // Lines beyond the count find the array full: vornModel_Load refuses them like any model that
        // does not load, and the level goes on without it.
        vornModel_Load(args.args[1].key, 0);
        // The section covers 60 to 70 percent: with a count of 4, each line adds 2.5.
        progress += 10.0f / static_cast<float>(count);
        vornWorld_ReportProgress(progress);
    }
    vornWorld_ReportProgress(70.0f);
    return 1;
}
