/*
 * Turns AI class files into records in the world's class array and finds them again by name
 * through a hash. Startup makes the hash, registers the section reader and installs the hooks; the
 * section reader then allocates the array and loads the listed names into it, and things may ask
 * for more names while the world loads. The array does not grow, so record pointers hold until the
 * world is freed. The hash outlives a world, which is why freeing a world first takes its records
 * out of the hash.
 */
#include "vornAIClass.h"

#include "vornAI.h"

#include "vornMode.h"
#include "vornScan.h"
#include "vornWorld.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFloat.h"
#include "stdHashTable.h"
#include "stdMath.h"
#include "stdString.h"

#include "platFile.h"

#include <cstring>
#include <iterator>

namespace
{
constexpr int CLASS_PATH_SIZE = 160;

tHashTable* classHash = nullptr;

// Covers the fields this module starts at something other than the caller's value; the rest keep
// what was there, which is zero when Load calls. A fovCos of 0 is the cosine of a right angle, so
// a class without a "fov" key sees the half space in front of it.
void SetDefaults(vornAIClassRecord* record)
{
    record->maxStep = VORNAICLASS_DEFAULT_MAXSTEP;
    record->sightDistance = VORNAICLASS_DEFAULT_SIGHT;
    record->hearDistance = VORNAICLASS_DEFAULT_HEAR;
    record->fovCos = 0.0f;
    record->accuracy = VORNAICLASS_DEFAULT_ACCURACY;
}

// The keys of the first line; any other key is passed over.
struct tKey
{
    const char* name;
    float vornAIClassRecord::*field;
};
constexpr tKey keys[] = {
    {"alignment", &vornAIClassRecord::alignment},   {"rank", &vornAIClassRecord::rank},
    {"maxstep", &vornAIClassRecord::maxStep},       {"sightdist", &vornAIClassRecord::sightDistance},
    {"heardist", &vornAIClassRecord::hearDistance}, {"wakeupdist", &vornAIClassRecord::wakeupDistance},
    {"fov", &vornAIClassRecord::fovCos},            {"accuracy", &vornAIClassRecord::accuracy},
};

void ApplyKey(vornAIClassRecord* record, const char* key, const char* value)
{
    if (!key || !value) return;
    for (const tKey& k : keys)
    {
        if (std::strcmp(k.name, key) != 0) continue;
        float number = 0.0f;
        // A value that is not a number leaves the field at its default.
        if (!vornScan_Float(value, &number)) return;
        if (k.field == &vornAIClassRecord::fovCos)
        {
            // The file gives the whole angle; the sight tests want the cosine of half of it.
            float sine = 0.0f;
            stdMath_SinCos(number * 0.5f, &sine, &number);
        }
        record->*k.field = number;
        return;
    }
}

// Takes the instinct's name from the first word and the parameters from the words after it, in
// order. An unknown name uses no slot, and lines past the last slot are dropped. The words "follow
// 2.5 4" give P0 = 2.5, I0 = 2 and P1 = 4.
void ReadInstinct(vornAIClassRecord* record, const tConffileArgs& args)
{
    if (args.count < 1 || record->instinctCount >= VORNAICLASS_MAX_INSTINCTS) return;
    const vornAIInstinct* entry = vornAI_FindInstinct(args.args[0].key);
    if (!entry) return;
    vornAIClassInstinct& instinct = record->instincts[record->instinctCount];
    // Parameters missing from the line stay 0, which many handlers take as "off" or as their
    // default.
    instinct = vornAIClassInstinct{};
    instinct.runMask = entry->runMask;
    instinct.excludeMask = entry->excludeMask;
    instinct.eventMask = entry->eventMask;
    instinct.handler = entry->handler;
    for (int k = 0; k < VORNAICLASS_PARAMS && k + 1 < args.count; ++k)
    {
        float p = 0.0f;
        if (!vornScan_Float(args.args[k + 1].key, &p)) p = 0.0f;
        instinct.params[k] = p;
        instinct.intParams[k] = floorToInt(p);
    }
    ++record->instinctCount;
}

int OpenClassFile(const char* path)
{
    char variant[CLASS_PATH_SIZE];
    const int difficulty = vornMode_block.difficulty;
    if (difficulty >= 0 && difficulty <= 9)
    {
        // The digit goes after the whole path: "guard.ai" at difficulty 2 is tried as "guard.ai2",
        // then as "guard.ai".
        stdString_Format(variant, sizeof variant, "%s%d", path, difficulty);
        if (stdConffile_Open(variant)) return 1;
    }
    return stdConffile_Open(path);
}
} // namespace

namespace
{
// The world reaches the classes through its section table and its hooks: things load a class by name
// and the world's free releases the array.
void Link(bool on)
{
    // The table is copied, changed in two entries and set back, so the hooks other modules put
    // there are kept.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.loadAIClass, vornAIClass_Load, on);
    stdHooks_Swap(hooks.freeAIClasses, vornAIClass_FreeWorld, on);
    vornWorld_SetHooks(&hooks);
}
} // namespace

int vornAIClass_Startup()
{
    if (!classHash) classHash = stdHashTable_New(VORNAICLASS_HASH_SIZE);
    if (!classHash) return 0;
    vornWorld_RegisterSection("aiclass", vornAIClass_ReadSection);
    Link(true);
    return 1;
}

void vornAIClass_Shutdown()
{
    // The hooks go before the hash they depend on. With the hash null, Load returns null and
    // freeing a world skips the name removal.
    Link(false);
    if (classHash) stdHashTable_Free(classHash);
    classHash = nullptr;
}

const char* vornAIClass_GetKeyName(int position)
{
    return position >= 0 && position < static_cast<int>(std::size(keys)) ? keys[position].name : nullptr;
}

int vornAIClass_Read(const char* path, vornAIClassRecord* record)
{
    if (!path || !record || !OpenClassFile(path)) return 0;
    // Set after the open succeeds, so a missing file leaves the record untouched, and before the
    // first line, whose keys overwrite the defaults.
    SetDefaults(record);
    if (!stdConffile_ReadArgs())
    {
        stdConffile_Close();
        return 0;
    }
    for (int i = 0; i < stdConffile_args.count; ++i)
        ApplyKey(record, stdConffile_args.args[i].key, stdConffile_args.args[i].value);
    while (stdConffile_ReadArgs()) ReadInstinct(record, stdConffile_args);
    stdConffile_Close();
    return 1;
}

vornAIClassRecord* vornAIClass_Load(const char* name)
{
    // The default is tried at most once: a second miss ends the search instead of asking again. An empty
    // name is a class that cannot be read like any other, so it too gets the default.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        vornWorld* world = vornWorld_loading;
        if (!classHash || !name || !world || !world->aiClasses) return nullptr;
        char key[VORNAICLASS_NAME_SIZE];
        // Cut to the same size as the record's own name, so lookup and insertion work with the
        // same string.
        stdString_SafeCopy(key, name, sizeof key);
        if (auto* hit = static_cast<vornAIClassRecord*>(stdHashTable_Find(classHash, key))) return hit;
        // Tested after the lookup, so a full array still serves the names it already has.
        if (world->aiClassCount >= world->aiClassCapacity) return nullptr;
        vornAIClassRecord* record = &world->aiClasses[world->aiClassCount];
        *record = vornAIClassRecord{};
        stdString_SafeCopy(record->name, name, sizeof record->name);
        char path[CLASS_PATH_SIZE];
        stdString_Format(path, sizeof path, "%s\\%s", VORNAICLASS_FOLDER, name);
        // Adding to the hash comes last and the count rises only after it succeeds. The hash
        // therefore holds no record from a slot that was given up, and a failed slot is reused by
        // the next attempt.
        if (platFile_IsSafeName(name) && vornAIClass_Read(path, record) && stdHashTable_Add(classHash, record->name, record))
        {
            record->index = static_cast<int32_t>(world->aiClassCount);
            ++world->aiClassCount;
            return record;
        }
        *record = vornAIClassRecord{};
        if (std::strcmp(name, VORNAICLASS_DEFAULT) == 0) return nullptr;
        // The second round starts at the lookup again, so classes that fail share one default
        // record. The failed name itself is not cached.
        name = VORNAICLASS_DEFAULT;
    }
    return nullptr;
}

int vornAIClass_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->aiClasses) return vornWorld_LineError("a second aiclass section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world aiclasses %d", &count) != 1) return 0;
    if (count == 0) return 1;
    // A count the rest of the file cannot hold (or a negative one) is damage, refused before allocating.
    if (!vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world aiclasses N'");
    world->aiClasses =
        static_cast<vornAIClassRecord*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornAIClassRecord)));
    if (!world->aiClasses)
        return STD_REPORT(printError, "Memory error while reading aiclasses, line %d.\n", stdConffile_lineNumber);
    world->aiClassCapacity = static_cast<uint32_t>(count);
    world->aiClassCount = 0;
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the aiclass section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (args.count < 1) continue;
        if (std::strcmp(args.args[0].key, "end") == 0) return 1;
        // The index column is not used: a record's index is its load order, and a name listed
        // twice takes one slot.
        if (args.count < 2 || !vornAIClass_Load(args.args[1].key))
            return STD_REPORT(printError, "Parse error while reading aiclasses, line %d.\n", stdConffile_lineNumber);
    }
}

void vornAIClass_FreeWorld(vornWorld* world)
{
    if (!world) return;
    if (world->aiClasses)
    {
        for (uint32_t i = 0; i < world->aiClassCount; ++i)
        {
            vornAIClassRecord* record = &world->aiClasses[i];
            // The name is removed only if it leads to this very record; another world's class of
            // the same name keeps its entry.
            if (classHash && stdHashTable_Find(classHash, record->name) == record)
                stdHashTable_Remove(classHash, record->name);
        }
        stdCore_host->free(world->aiClasses);
    }
    world->aiClasses = nullptr;
    world->aiClassCount = 0;
    world->aiClassCapacity = 0;
}

vornAIClassRecord* vornAIClass_GetByIndex(int32_t index)
{
    // Looks in the current world, whereas Load works on the one being loaded.
    const vornWorld* world = vornWorld_current;
    if (!world || !world->aiClasses || index < 0 || static_cast<uint32_t>(index) >= world->aiClassCount) return nullptr;
    return &world->aiClasses[index];
}
