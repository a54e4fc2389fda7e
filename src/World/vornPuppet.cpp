#include "vornPuppet.h"

#include "vornResource.h"
#include "vornScan.h"
#include "vornWorld.h"

#include "tsKeyframe.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdString.h"

#include <cstring>

namespace
{
constexpr const char* SUBMODE_NAMES[VORNPUPPET_SUBMODES] = {
    nullptr,         "stand",         "walk",       "run",       "walkback",  "strafeleft", "straferight",
    "death",         "fire",          "fire3",      "fire4",     "death2",    "hit",        "hit2",
    "rising",        "toss",          "place",      "drop",      "fire2",     "fall",       "land",
    "crouchforward", "crouchback",    "activate",   "magic",     "choke",     "leap",       "jump",
    "reserved",      "block",         "block2",     "turnleft",  "turnright", "fidget",     "fidget2",
    "magic2",        "magic3",        "victory",    "windup",    "holster",   "drawfists",  "drawgun",
    "drawsaber"};

tHashTable* classHash = nullptr;
tHashTable* keyframeHash = nullptr;
tHashTable* submodeHash = nullptr;
tsKeyframeLoadHook previousLoader = nullptr;
tsKeyframeFreeHook previousUnloader = nullptr;
bool hooked = false;

tsKeyframe* LoadHook(const char* name)
{
    return vornPuppet_LoadKeyframe(name);
}

// Cached keyframes belong to their world; they go when it is freed.
void FreeHook(tsKeyframe*) {}

void FreeHashes()
{
    if (classHash) stdHashTable_Free(classHash);
    if (keyframeHash) stdHashTable_Free(keyframeHash);
    if (submodeHash) stdHashTable_Free(submodeHash);
    classHash = keyframeHash = submodeHash = nullptr;
}

bool IsEnd(const tConffileArgs& args)
{
    return args.count > 0 && std::strcmp(args.args[0].key, "end") == 0;
}

// The optional numbers of a submode line; a word that is no number counts as 0, as it always has.
uint32_t HexOr0(const tConffileArgs& args, int i)
{
    uint32_t value = 0;
    if (i < args.count && !vornScan_Hex(args.args[i].key, &value)) value = 0;
    return value;
}

int32_t IntOr(const tConffileArgs& args, int i, int32_t fallback)
{
    if (i >= args.count) return fallback;
    int32_t value = 0;
    return vornScan_Int(args.args[i].key, &value) ? value : 0;
}

void ReadJointLine(vornAnimClass* animClass, const tConffileArg& token)
{
    // index=node; a word without "=" names no pair.
    if (token.key == token.value) return;
    int32_t index = 0, node = 0;
    if (!vornScan_Int(token.key, &index) || !vornScan_Int(token.value, &node)) return;
    if (index >= 0 && index < VORNPUPPET_JOINTS) animClass->joints[index] = node;
}

void ReadModeLine(vornAnimClass* animClass, const tConffileArgs& args, int* mode)
{
    int32_t value = 0;
    if (!vornScan_Int(args.args[0].value, &value) || value < 0 || value >= VORNPUPPET_MODES) return;
    *mode = value;
    if (args.count < 2 || std::strcmp(args.args[1].key, "basedon") != 0) return;
    int32_t base = 0;
    if (!vornScan_Int(args.args[1].value, &base) || base < 0 || base >= VORNPUPPET_MODES || base == value) return;
    std::memcpy(animClass->modes[value], animClass->modes[base], sizeof animClass->modes[value]);
}

void ReadSubmodeLine(vornAnimClass* animClass, const tConffileArgs& args, int mode)
{
    const int id = vornPuppet_FindSubmode(args.args[0].key);
    if (id <= 0) return;
    vornAnimSubmode& entry = animClass->modes[mode][id];
    const char* keyframe = args.args[1].key;
    entry.keyframe = std::strcmp(keyframe, "none") == 0 ? nullptr : vornPuppet_LoadKeyframe(keyframe);
    entry.flags = HexOr0(args, 2);
    entry.lowPriority = IntOr(args, 3, 0);
    entry.highPriority = IntOr(args, 4, entry.lowPriority);
}

// Reads a keyframe into the loading world's next slot and enters it in the hash.
tsKeyframe* LoadKeyframeFile(vornWorld* world, const char* name)
{
    tsKeyframe* slot = &world->keyframes[world->keyframeCount];
    char path[VORNRESOURCE_PATH_SIZE];
    if (vornResource_MakePath(path, sizeof path, VORNPUPPET_KEYFRAME_FOLDER, name) &&
        tsKeyframe_LoadEntry(path, slot) && stdHashTable_Add(keyframeHash, slot->name, slot))
    {
        ++world->keyframeCount;
        return slot;
    }
    tsKeyframe_FreeEntry(slot);
    *slot = tsKeyframe{};
    return nullptr;
}

template <typename T>
void ForgetAll(tHashTable* table, T* records, uint32_t count)
{
    for (uint32_t i = 0; table && records && i < count; ++i)
        if (stdHashTable_Find(table, records[i].name) == &records[i]) stdHashTable_Remove(table, records[i].name);
}
} // namespace

int vornPuppet_Startup()
{
    if (!classHash) classHash = stdHashTable_New(VORNPUPPET_CLASS_HASH_SIZE);
    if (!keyframeHash) keyframeHash = stdHashTable_New(VORNPUPPET_KEYFRAME_HASH_SIZE);
    if (!submodeHash)
    {
        submodeHash = stdHashTable_New(VORNPUPPET_SUBMODE_HASH_SIZE);
        for (int id = 1; submodeHash && id < VORNPUPPET_SUBMODES; ++id)
            if (!stdHashTable_Add(submodeHash, SUBMODE_NAMES[id], reinterpret_cast<void*>(static_cast<intptr_t>(id))))
            {
                stdHashTable_Free(submodeHash);
                submodeHash = nullptr;
            }
    }
    if (!classHash || !keyframeHash || !submodeHash)
    {
        FreeHashes();
        return STD_REPORT(printError, "Could not allocate memory of puppets.\n");
    }
    if (!hooked)
    {
        previousLoader = tsKeyframe_RegisterLoader(LoadHook);
        previousUnloader = tsKeyframe_RegisterUnloader(FreeHook);
        hooked = true;
    }
    vornWorldHooks hooks = *vornWorld_GetHooks();
    hooks.things.loadAnimClass = vornPuppet_LoadAnimClass;
    vornWorld_SetHooks(&hooks);
    return 1;
}

void vornPuppet_Shutdown()
{
    if (hooked)
    {
        tsKeyframe_RegisterLoader(previousLoader);
        tsKeyframe_RegisterUnloader(previousUnloader);
        hooked = false;
    }
    vornWorldHooks hooks = *vornWorld_GetHooks();
    if (hooks.things.loadAnimClass == vornPuppet_LoadAnimClass)
    {
        hooks.things.loadAnimClass = nullptr;
        vornWorld_SetHooks(&hooks);
    }
    FreeHashes();
}

int vornPuppet_FindSubmode(const char* name)
{
    if (!name || !submodeHash) return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(stdHashTable_Find(submodeHash, name)));
}

const char* vornPuppet_SubmodeName(int id)
{
    return id > 0 && id < VORNPUPPET_SUBMODES ? SUBMODE_NAMES[id] : nullptr;
}

vornAnimClass* vornPuppet_LoadAnimClass(const char* name)
{
    if (!name || !*name || !classHash) return nullptr;
    char key[VORNPUPPET_NAME_SIZE];
    vornResource_Key(key, sizeof key, name);
    if (auto* hit = static_cast<vornAnimClass*>(stdHashTable_Find(classHash, key))) return hit;

    vornWorld* world = vornWorld_loading;
    if (!world || !world->animClasses || world->animClassCount >= world->animClassCapacity) return nullptr;
    vornAnimClass* slot = &world->animClasses[world->animClassCount];
    *slot = vornAnimClass{};
    stdString_SafeCopy(slot->name, key, sizeof slot->name);
    char path[VORNRESOURCE_PATH_SIZE];
    if (!vornResource_MakePath(path, sizeof path, VORNPUPPET_FOLDER, name) ||
        !vornPuppet_ReadAnimClass(slot, path) || !stdHashTable_Add(classHash, slot->name, slot))
    {
        *slot = vornAnimClass{};
        return nullptr;
    }
    ++world->animClassCount;
    return slot;
}

int vornPuppet_ReadAnimClass(vornAnimClass* animClass, const char* path)
{
    if (!animClass || !path) return 0;
    for (int32_t& joint : animClass->joints)
        joint = -1;
    if (!stdConffile_Open(path)) return 0;
    int mode = 0;
    bool inJoints = false;
    while (stdConffile_ReadArgs())
    {
        const tConffileArgs& args = stdConffile_args;
        if (args.count < 1) continue;
        if (inJoints)
        {
            if (IsEnd(args))
                inJoints = false;
            else
                ReadJointLine(animClass, args.args[0]);
        }
        else if (std::strcmp(args.args[0].key, "mode") == 0)
            ReadModeLine(animClass, args, &mode);
        else if (std::strcmp(args.args[0].key, "joints") == 0)
            inJoints = true;
        else if (args.count >= 2)
            ReadSubmodeLine(animClass, args, mode);
    }
    stdConffile_Close();
    return 1;
}

void vornPuppet_FreeAnimClasses(vornWorld* world)
{
    if (!world) return;
    ForgetAll(classHash, world->animClasses, world->animClassCount);
    if (world->animClasses) stdCore_host->free(world->animClasses);
    world->animClasses = nullptr;
    world->animClassCount = 0;
    world->animClassCapacity = 0;
}

vornAnimClass* vornPuppet_GetAnimClassByIndex(int32_t index)
{
    uint32_t slot = 0;
    const vornWorld* world = vornResource_WorldOf(index, &slot);
    if (!world || !world->animClasses || slot >= world->animClassCount) return nullptr;
    return &world->animClasses[slot];
}

int32_t vornPuppet_GetAnimClassIndex(const vornAnimClass* animClass)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
    {
        if (!world) continue;
        const int32_t slot = vornResource_SlotOf(animClass, world->animClasses, world->animClassCount);
        if (slot >= 0) return slot | vornResource_StaticBit(world);
    }
    return -1;
}

tsKeyframe* vornPuppet_LoadKeyframe(const char* name)
{
    if (!name || !*name || !keyframeHash) return nullptr;
    // The shared rule: the hash first, so that a level without keyframes of its own still finds the
    // static world's.
    char key[TSKEYFRAME_NAME_SIZE];
    vornResource_Key(key, sizeof key, name);
    if (auto* hit = static_cast<tsKeyframe*>(stdHashTable_Find(keyframeHash, key))) return hit;
    vornWorld* world = vornWorld_loading;
    if (!world || !world->keyframes || world->keyframeCount >= world->keyframeCapacity) return nullptr;
    return LoadKeyframeFile(world, name);
}

tsKeyframe* vornPuppet_GetKeyframeByIndex(int32_t index)
{
    uint32_t slot = 0;
    const vornWorld* world = vornResource_WorldOf(index, &slot);
    if (!world || !world->keyframes || slot >= world->keyframeCount) return nullptr;
    return &world->keyframes[slot];
}

int32_t vornPuppet_GetKeyframeIndex(const tsKeyframe* keyframe)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
    {
        if (!world) continue;
        const int32_t slot = vornResource_SlotOf(keyframe, world->keyframes, world->keyframeCount);
        if (slot >= 0) return slot | vornResource_StaticBit(world);
    }
    return -1;
}

void vornPuppet_FreeKeyframes(vornWorld* world)
{
    if (!world) return;
    ForgetAll(keyframeHash, world->keyframes, world->keyframeCount);
    for (uint32_t i = 0; world->keyframes && i < world->keyframeCount; ++i)
        tsKeyframe_FreeEntry(&world->keyframes[i]);
    if (world->keyframes) stdCore_host->free(world->keyframes);
    world->keyframes = nullptr;
    world->keyframeCount = 0;
    world->keyframeCapacity = 0;
}

size_t vornPuppet_KeyframeMemSize(const tsKeyframe* keyframe)
{
    if (!keyframe) return 0;
    size_t size = sizeof(tsKeyframe) + static_cast<size_t>(keyframe->nodeCount) * sizeof(tsKeyframeNode);
    for (int32_t i = 0; keyframe->nodes && i < keyframe->nodeCount; ++i)
        size += static_cast<size_t>(keyframe->nodes[i].entryCount) * sizeof(tsKeyframeEntry);
    return size;
}

int vornPuppet_ReadAnimClasses(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->animClasses) return vornWorld_LineError("a second animclass section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world puppets %d", &count) != 1 || !vornWorld_CountFits(count, 1))
        return vornWorld_LineError("expected 'world puppets N'");
    if (count == 0) return 1;
    world->animClasses =
        static_cast<vornAnimClass*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornAnimClass)));
    if (!world->animClasses) return vornWorld_LineError("out of memory for the anim classes");
    world->animClassCapacity = static_cast<uint32_t>(count);
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the animclass section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (IsEnd(args)) break;
        if (args.count < 2) return vornWorld_LineError("expected 'N: puppet'");
        // A missing file, a name already loaded and a full array (lines beyond the count) are all
        // skipped: the things that name the class go without one.
        vornPuppet_LoadAnimClass(args.args[1].key);
    }
    return 1;
}

int vornPuppet_ReadKeyframes(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->keyframes) return vornWorld_LineError("a second keyframes section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world keyframes %d", &count) != 1 || !vornWorld_CountFits(count, 1))
        return vornWorld_LineError("expected 'world keyframes N'");
    if (count == 0) return 1;
    world->keyframes = static_cast<tsKeyframe*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(tsKeyframe)));
    if (!world->keyframes)
        return STD_REPORT(printError, "Memory error while reading keyframes, line %d.\n", stdConffile_lineNumber);
    world->keyframeCapacity = static_cast<uint32_t>(count);
    float progress = 80.0f;
    vornWorld_ReportProgress(progress);
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the keyframes section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (IsEnd(args)) break;
        // A line beyond the count finds the array full and fails like a keyframe that does not load.
        if (args.count < 2 || !vornPuppet_LoadKeyframe(args.args[1].key))
            return STD_REPORT(printError, "Parse error while reading keyframes, line %d.\n", stdConffile_lineNumber);
        progress += 15.0f / static_cast<float>(count);
        if (progress > 95.0f) progress = 95.0f;
        vornWorld_ReportProgress(progress);
    }
    return 1;
}
