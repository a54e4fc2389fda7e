/*
 * Loads puppet classes and keyframes into world-owned arrays and animates things with them. A
 * class is a table of modes by submodes, whose entries hold a keyframe, play flags and priorities;
 * the section readers fill the arrays while a world loads. On a tick, the motion logic picks a
 * submode for a physics thing and swaps its motion track when the keyframe changes. The mixer then
 * advances, and keyframe markers come back as sounds, flags and hook calls. The puppet state on
 * the thing carries mode, entry and track numbers from tick to tick. Start-up has to run first,
 * since loading needs its hashes.
 */
#include "vornPuppet.h"

#include "vornMode.h"
#include "vornResource.h"
#include "vornScan.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsKeyframe.h"
#include "tsModel3.h"
#include "tsThing.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdHashTable.h"
#include "stdRandom.h"
#include "stdString.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// A name's position is its submode id and its column in a class's mode table, so "stand" is 1 and
// "run" is 3. Reordering the names would move entries away from the constants the motion logic
// uses. Slot 0 has no name because 0 is the answer for an unknown word.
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
// Guards the saved loader and unloader: registering twice would save this module's own hooks as
// the previous ones.
bool hooked = false;

tsKeyframe* LoadHook(const char* name)
{
    return vornPuppet_LoadKeyframe(name);
}

// Cached keyframes belong to their world; they go when it is freed.
void FreeHook(tsKeyframe*) {}

// The puppet state's thing hooks (with the puppet state, below).
void InstallStateHooks(bool on);

// Frees only the tables. The classes and keyframes they point to stay in their worlds' arrays
// until those are freed.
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

// A missing word gives the fallback, while a word that is present but is no number gives 0.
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
    // A token "3=12" stores 12 in joints[3]. An index outside the table is skipped, and joints no
    // line names keep the -1 set before reading.
    if (index >= 0 && index < VORNPUPPET_JOINTS) animClass->joints[index] = node;
}

// Selects the mode that the submode lines after it fill. A number that is missing or out of range
// leaves the previous selection in force.
void ReadModeLine(vornAnimClass* animClass, const tConffileArgs& args, int* mode)
{
    int32_t value = 0;
    if (!vornScan_Int(args.args[0].value, &value) || value < 0 || value >= VORNPUPPET_MODES) return;
    *mode = value;
    if (args.count < 2 || std::strcmp(args.args[1].key, "basedon") != 0) return;
    int32_t base = 0;
    if (!vornScan_Int(args.args[1].value, &base) || base < 0 || base >= VORNPUPPET_MODES || base == value) return;
    // The copy is taken at this moment, so it holds what the base mode has been given so far.
    // Submode lines that follow replace single entries of the copy. A mode based on itself was
    // turned away above, since memcpy must not be given overlapping memory.
    std::memcpy(animClass->modes[value], animClass->modes[base], sizeof animClass->modes[value]);
}

// The words are submode, keyframe, flags, low priority and high priority. The caller makes sure of
// the first two; the rest are optional.
void ReadSubmodeLine(vornAnimClass* animClass, const tConffileArgs& args, int mode)
{
    const int id = vornPuppet_FindSubmode(args.args[0].key);
    if (id <= 0) return;
    vornAnimSubmode& entry = animClass->modes[mode][id];
    const char* keyframe = args.args[1].key;
    // The word "none" gives a null keyframe, and so does one that cannot be loaded. The entry is
    // kept either way, so the submode plays nothing.
    entry.keyframe = std::strcmp(keyframe, "none") == 0 ? nullptr : vornPuppet_LoadKeyframe(keyframe);
    entry.flags = HexOr0(args, 2);
    entry.lowPriority = IntOr(args, 3, 0);
    // Without a fifth word the high priority follows the low one: a line that ends with a low
    // priority of 3 gets 3 for both.
    entry.highPriority = IntOr(args, 4, entry.lowPriority);
}

// Reads a keyframe into the loading world's next slot and enters it in the hash.
tsKeyframe* LoadKeyframeFile(vornWorld* world, const char* name)
{
    // The caller has checked that the array has room. The slot counts as used only once it is
    // loaded and in the hash, so a failed load leaves it free for the next name.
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

// Removes the hash entries of a world's records before their memory goes. An entry is removed only
// if it points at this very record, so a record of another world with the same name stays
// reachable. A null table or array makes this do nothing, which lets worlds be freed after the
// shutdown.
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
        // Ids are stored as pointer values, and a failed lookup comes back as null, which reads as
        // 0; the ids therefore begin at 1. A failed add drops the table, which ends the loop and
        // makes the start-up fail below.
        for (int id = 1; submodeHash && id < VORNPUPPET_SUBMODES; ++id)
            if (!stdHashTable_Add(submodeHash, SUBMODE_NAMES[id], reinterpret_cast<void*>(static_cast<intptr_t>(id))))
            {
                stdHashTable_Free(submodeHash);
                submodeHash = nullptr;
            }
    }
    // All three tables must exist before any hook is installed. Otherwise the partial set is freed
    // and the hooks stay untouched.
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
    stdHooks_Swap(hooks.things.loadAnimClass, vornPuppet_LoadAnimClass, true);
    vornWorld_SetHooks(&hooks);
    InstallStateHooks(true);
    return 1;
}

// The hooks come out before the hashes are freed, so no load arrives through them while the tables
// go.
void vornPuppet_Shutdown()
{
    if (hooked)
    {
        tsKeyframe_RegisterLoader(previousLoader);
        tsKeyframe_RegisterUnloader(previousUnloader);
        hooked = false;
    }
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.loadAnimClass, vornPuppet_LoadAnimClass, false);
    vornWorld_SetHooks(&hooks);
    InstallStateHooks(false);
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

// Finds the class by name key or reads its file into the loading world's next slot. Null means an
// empty name, no start-up, no room or a file that could not be opened or entered in the hash.
vornAnimClass* vornPuppet_LoadAnimClass(const char* name)
{
    if (!name || !*name || !classHash) return nullptr;
    char key[VORNPUPPET_NAME_SIZE];
    vornResource_Key(key, sizeof key, name);
    if (auto* hit = static_cast<vornAnimClass*>(stdHashTable_Find(classHash, key))) return hit;

    vornWorld* world = vornWorld_loading;
    if (!world || !world->animClasses || world->animClassCount >= world->animClassCapacity) return nullptr;
    // The slot is cleared before reading because vornPuppet_ReadAnimClass sets the joints itself
    // but not the modes; an entry left from a failed attempt would otherwise survive. The count
    // rises only after everything has succeeded.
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

// Reads the lines in order with two pieces of state: the selected mode, which starts at 0, and
// whether a joints block is open. Inside the block, lines are joint pairs until "end"; outside it,
// a line that is neither "mode" nor "joints" is a submode line if it has at least two words. Lines
// that make no sense are skipped, so the result is 0 only when an argument is null or the file
// does not open.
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
    // The hash is cleaned first, because the names it is searched by are stored in the array freed
    // next.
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

// Searches the current world, then the static one, and marks a static slot with its bit so that
// vornPuppet_GetAnimClassByIndex can find the right world again.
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
    // Reached only when the name is not cached, so a repeated name takes no second slot.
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
    // Each keyframe's own data goes before the array that holds the records; the hash was cleaned
    // above while the names could still be read.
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
    // The sizes the "mem" command has always reported: the record, its node slots and their entries.
    size_t size = 132 + 44 * static_cast<size_t>(keyframe->nodeCount > 0 ? keyframe->nodeCount : 0);
    for (int32_t i = 0; keyframe->nodes && i < keyframe->nodeCount; ++i)
        size += 56 * static_cast<size_t>(keyframe->nodes[i].entryCount > 0 ? keyframe->nodes[i].entryCount : 0);
    return size;
}

int vornPuppet_ReadAnimClasses(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->animClasses) return vornWorld_LineError("a second animclass section");
    int32_t count = 0;
    // The count is checked before it is used as an allocation size.
    if (vornWorld_ScanLine(" world puppets %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world puppets N'");
    if (count == 0) return 1;
    world->animClasses =
        static_cast<vornAnimClass*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornAnimClass)));
    if (!world->animClasses) return vornWorld_LineError("out of memory for the anim classes");
    // The capacity is set only once the array exists; vornPuppet_LoadAnimClass relies on it to
    // refuse names that no longer fit.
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
    if (vornWorld_ScanLine(" world keyframes %d", &count) != 1 ||
        !vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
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
        // Keyframes take the progress from 80 to 95: with 30 of them each adds 0.5. Cached names
        // take no slot, so more lines than the count can succeed, and the cap holds the value at
        // 95.
        progress += 15.0f / static_cast<float>(count);
        if (progress > 95.0f) progress = 95.0f;
        vornWorld_ReportProgress(progress);
    }
    return 1;
}

// --- puppet state ---

namespace
{
constexpr uint32_t PHYS_FOLLOWS_GROUND = 0x2000; // physics flag: chooses like a thing on the ground
constexpr uint32_t PHYS_CROUCHING = 0x10000;
constexpr uint32_t PHYS_AT_WATER_SURFACE = 0x100000;
constexpr uint32_t PHYS_SLOWED = 0x200000;
constexpr uint32_t DEBUG_NO_PUPPETS = 0x2; // debug mode flag: puppets stand still
constexpr uint32_t SURFACE_METAL = 0x10000;
constexpr uint32_t SURFACE_WATER = 0x20000;
constexpr uint32_t SURFACE_PUDDLE = 0x40000;
constexpr uint32_t SURFACE_ANY_GROUND = 0x1F0000;
constexpr float MOVING = 0.02f;
constexpr float FALL_SPEED = -3.0f;
constexpr float AI_REST_SPEED = 0.2f;
constexpr float YAW_RATE_SCALE = 0.0002f;
constexpr float TURNING = 0.01f;
constexpr float FADE_SECONDS = 0.1f;
constexpr float MARKER_WEIGHT = 0.5f;
constexpr float FIDGET_CHANCE = 0.3f;
constexpr float FIDGET2_CHANCE = 0.6f;

vornPuppetHooks puppetHooks{};

// Without the hook the time stays at 0, so no idle time builds up and no fidget starts.
uint32_t Now()
{
    return puppetHooks.gameTimeMs ? puppetHooks.gameTimeMs() : 0;
}

uint32_t Frame()
{
    return puppetHooks.frameCounter ? puppetHooks.frameCounter() : 0;
}

tsPuppet* Mixer(const vornThing* thing)
{
    return thing->render.puppet;
}

bool AIDriven(const vornThing* thing)
{
    return thing->controlType == VORNTHING_CONTROL_AI && thing->aiActor;
}

// Null for a thing that no AI drives or when the hook is missing, so callers test the pointer
// before they read or write the flags.
uint32_t* AIFlags(vornThing* thing)
{
    return AIDriven(thing) && puppetHooks.aiActorFlags ? puppetHooks.aiActorFlags(thing) : nullptr;
}

bool InWater(const vornThing* thing)
{
    return thing->sector && (thing->sector->flags & VORNSECTOR_UNDERWATER);
}

int LocalPlayerSlot()
{
    const auto fn = vornWorld_GetHooks()->things.localPlayerSlot;
    return fn ? fn() : 0;
}

// Checks the range before the track is read, because the state uses -1 for no track. A track whose
// flags are 0 counts as unused.
bool TrackLive(const tsPuppet* mixer, int track)
{
    return mixer && track >= 0 && track < TSPUPPET_MAX_TRACKS && mixer->tracks[track].flags != 0;
}

// The number is cleared before the track is removed, so the state does not go on naming a track
// that the mixer may give to another keyframe.
void StopFidget(vornThing* thing)
{
    vornPuppetState* state = thing->puppet;
    if (state->fidgetTrack < 0) return;
    const int track = state->fidgetTrack;
    state->fidgetTrack = -1;
    vornPuppet_StopTrack(Mixer(thing), track, 0.0f);
}

void PlayMode(vornThing* thing, int mode)
{
    if (thing->soundClass) vornSoundClass_PlayMode(thing, mode);
}

// The sound mode of a footstep by what the thing stands on.
int StepMode(const vornThing* thing, int step)
{
    // The attach flags tell what attachedTo points to, a thing or a surface, so each cast has to
    // stay behind its own flag test. Within a branch the first matching material wins: a surface
    // marked both metal and water sounds like metal. With neither flag the result is 0, which the
    // caller takes as no sound.
    if ((thing->attachFlags & VORNTHING_ON_FACE) && thing->attachedTo)
    {
        const uint32_t flags = static_cast<const vornThing*>(thing->attachedTo)->flags;
        if (flags & VORNTHING_LANDS_METAL) return VORNPUPPET_SND_STEP_METAL + step;
        if (flags & VORNTHING_LANDS_EARTH) return VORNPUPPET_SND_STEP_EARTH + step;
        return VORNPUPPET_SND_STEP_HARD + step;
    }
    if ((thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo)
    {
        const uint32_t flags = static_cast<const vornSurface*>(thing->attachedTo)->flags;
        if (flags & SURFACE_METAL) return VORNPUPPET_SND_STEP_METAL + step;
        if (flags & SURFACE_WATER) return VORNPUPPET_SND_STEP_WATER + step;
        if (flags & SURFACE_PUDDLE) return VORNPUPPET_SND_STEP_PUDDLE + step;
        if (flags & SURFACE_ANY_GROUND) return VORNPUPPET_SND_STEP_EARTH + step;
        return VORNPUPPET_SND_STEP_HARD + step;
    }
    return 0;
}

// The motion logic: chooses the submode that fits the thing's motion and makes its entry the motion
// track. Returns the signed speed along the axis it chose.
float ChooseMotion(vornThing* thing)
{
    vornPuppetState* state = thing->puppet;
    const vornThingPhysics& body = thing->physics;
    const bool water = InWater(thing);
    const bool onGround = thing->attachFlags != 0;
    const tsVector3 v = body.velocity;
    bool forwardAxis = false, inAir = false;
    float speed = 0.0f, forward = 0.0f;
    // A thing outside any sector or without velocity keeps a speed of 0 and falls through to the
    // resting choices below.
    if (thing->sector && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f))
    {
        const tsMatrix34& m = thing->orientation;
        const float x = tsVector_Dot(v, m.right);
        const float y = tsVector_Dot(v, m.forward);
        forward = y;
        if (onGround || (body.flags & PHYS_FOLLOWS_GROUND) || water)
        {
            // The larger component decides. A sideways 0.3 and a forward -0.8 choose the forward
            // axis with speed -0.8, which becomes walking back. Equal components count as
            // sideways.
            forwardAxis = std::fabs(y) > std::fabs(x);
            speed = forwardAxis ? y : x;
        }
        else
        {
            inAir = true;
            // In the air the vertical velocity counts instead. The forward part is kept only to
            // tell a leap from a plain rise.
            speed = v.z;
        }
    }

    // This has to come before the entry is looked up, since entering or leaving water changes the
    // mode that is searched.
    vornPuppet_SetSwimming(thing, water ? 1 : 0);
    // A player on land runs from 1.0, while in water, and for other things, running starts at 0.5.
    // At 0.7 a player on land walks and another thing runs.
    const float runSpeed = water || thing->type != VORNTHING_PLAYER ? 0.5f : 1.0f;

    int submode = 0;
    // Crouched or slowed on the ground is tested before the speed, so such a thing keeps a crouch
    // submode even when it rests.
    if (onGround && (body.flags & (PHYS_CROUCHING | PHYS_SLOWED)))
        submode = forwardAxis && speed < 0.0f ? VORNPUPPET_CROUCHBACK : VORNPUPPET_CROUCHFORWARD;
    else if (std::fabs(speed) > MOVING)
    {
        if (inAir)
        {
            if (speed > 0.0f)
                submode = forward > MOVING ? VORNPUPPET_LEAP : VORNPUPPET_RISING;
            else
                submode = speed > FALL_SPEED ? VORNPUPPET_DROP : VORNPUPPET_FALL;
        }
        else if (!forwardAxis)
            submode = speed > 0.0f ? VORNPUPPET_STRAFERIGHT : VORNPUPPET_STRAFELEFT;
        else if (speed < 0.0f)
            submode = VORNPUPPET_WALKBACK;
        else
            submode = speed >= runSpeed ? VORNPUPPET_RUN : VORNPUPPET_WALK;
    }
    else if (AIDriven(thing))
    {
        const uint32_t* flags = AIFlags(thing);
        // The AI's own flag decides here and not the rotation, and both turning directions use the
        // left turn. The speed set next is what the caller gets, so a track driven by movement
        // still advances while the AI stands.
        submode = flags && (*flags & VORNPUPPET_AI_TURNING) ? VORNPUPPET_TURNLEFT : VORNPUPPET_STAND;
        speed = AI_REST_SPEED;
    }
    else
    {
        // At rest the choice is made again on one frame in four only, so turning in place does not
        // flicker between turning and standing.
        if ((thing->index + Frame()) % 4 != 0) return speed;
        // The limit of 0.01 corresponds to an angular velocity of 50: 60 gives 0.012 and turns
        // right, -60 turns left, and 40 stands.
        const float yaw = body.angularVelocity.y * YAW_RATE_SCALE;
        submode = yaw < -TURNING ? VORNPUPPET_TURNLEFT : yaw > TURNING ? VORNPUPPET_TURNRIGHT : VORNPUPPET_STAND;
    }

    state->currentSubmode = submode;
    if (state->currentMode < 0 || state->currentMode >= VORNPUPPET_MODES) return speed;
    vornAnimSubmode* entry = &thing->animClass->modes[state->currentMode][submode];
    // Entries are compared by address, so the same submode in another mode counts as a change.
    // Everything below runs only on such a change.
    if (entry == state->currentEntry) return speed;

    if (submode == VORNPUPPET_FALL)
    {
        // The flag on the actor marks that the falling sound has been started. It keeps the sound
        // from starting twice and tells the branch below when there is one to stop. A dead thing
        // does not start it.
        if (!(thing->flags & VORNTHING_DEAD) && !(thing->actor.typeFlags & VORNPUPPET_ACTOR_FALLING))
        {
            if (thing->soundClass) vornSoundClass_PlayModeFirst(thing, VORNPUPPET_SND_FALLING);
            thing->actor.typeFlags |= VORNPUPPET_ACTOR_FALLING;
        }
    }
    else if (thing->actor.typeFlags & VORNPUPPET_ACTOR_FALLING)
    {
        if (thing->soundClass) vornSoundClass_StopMode(thing, VORNPUPPET_SND_FALLING);
        thing->actor.typeFlags &= ~VORNPUPPET_ACTOR_FALLING;
    }

    const tsKeyframe* previous = state->currentEntry ? state->currentEntry->keyframe : nullptr;
    // Entries that share a keyframe keep the running track, so the motion goes on without a
    // restart. Otherwise the old track fades out while the new one starts, and an entry without a
    // keyframe leaves no motion track.
    if (entry->keyframe != previous)
    {
        tsPuppet* mixer = Mixer(thing);
        state->lastActionMs = Now();
        StopFidget(thing);
        if (state->motionTrack >= 0) vornPuppet_StopTrack(mixer, state->motionTrack, FADE_SECONDS);
        state->motionTrack = entry->keyframe ? vornPuppet_PlayKeyframe(mixer, entry->keyframe, entry->lowPriority,
                                                                        entry->highPriority, entry->flags, nullptr)
                                             : -1;
    }
    state->currentEntry = entry;
    return speed;
}

// A path mover's keyframe moves the thing itself: the root node's travel becomes the thing's, with
// collision, and the model is drawn where the thing then is.
void RootMotion(vornThing* thing)
{
    tsPuppet* mixer = Mixer(thing);
    tsThing* drawable = mixer->thing;
    if (!drawable || drawable->kind != TS_THING_MODEL || !drawable->model || !drawable->joints ||
        drawable->model->nodeCount <= 0)
        return;
    // The pose is built around the origin with the thing's rotation, so the root joint's position
    // is the travel alone and can be added to the start of the path.
    tsMatrix34 placement = thing->orientation;
    placement.pos = tsVector3{};
    tsPuppet_BuildJoints(drawable, &placement);
    const tsVector3 root = drawable->joints[0].pos;
    const tsVector3 motion = tsVector_Sub(tsVector_Add(root, thing->path.startOrientation.pos), thing->position);
    const float length = tsVector_Length(motion);
    const auto move = vornWorld_GetHooks()->things.collideMove;
    if (length != 0.0f && move)
    {
        const tsVector3 dir = tsVector_Scale(motion, 1.0f / length);
        // Collision may stop the thing short of the target, so the position is read again below
        // and not assumed.
        move(thing, &dir, length, 0);
    }
    // The joints were built around the origin. Adding position minus root to each puts the root
    // exactly on the thing and keeps the pose.
    const tsVector3 shift = tsVector_Sub(thing->position, root);
    for (int32_t n = 0; n < drawable->model->nodeCount; ++n)
        drawable->joints[n].pos = tsVector_Add(drawable->joints[n].pos, shift);
}

// Adapts the play function to the hook, which has no callback argument; null selects the standard
// marker callback.
int HookPlay(vornThing* thing, int submode)
{
    return vornPuppet_PlaySubmode(thing, submode, nullptr);
}

// Swaps the five state hooks in a copy of the table and writes it back, leaving the other entries
// as they are.
void InstallStateHooks(bool on)
{
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.puppetNew, vornPuppet_NewState, on);
    stdHooks_Swap(hooks.things.puppetFree, vornPuppet_FreeState, on);
    stdHooks_Swap(hooks.things.puppetSwim, vornPuppet_SetSwimming, on);
    stdHooks_Swap(hooks.things.puppetPlay, HookPlay, on);
    stdHooks_Swap(hooks.things.puppetTick, vornPuppet_Tick, on);
    vornWorld_SetHooks(&hooks);
}
} // namespace

void vornPuppet_SetHooks(const vornPuppetHooks* hooks)
{
    // The table is copied, so the caller's may go away. Null clears all hooks; each use tests its
    // pointer, so a table may be partly filled.
    puppetHooks = hooks ? *hooks : vornPuppetHooks{};
}

const vornPuppetHooks* vornPuppet_GetHooks()
{
    return &puppetHooks;
}

void vornPuppet_NewState(vornThing* thing)
{
    if (!thing) return;
    // An earlier state is released first, so calling this again does not leak it. If the
    // allocation fails, the thing has no state and the functions here that need one return early.
    vornPuppet_FreeState(thing);
    auto* state = static_cast<vornPuppetState*>(stdCore_host->alloc(sizeof(vornPuppetState)));
    if (!state) return;
    *state = vornPuppetState{};
    state->swimming = InWater(thing) ? 1 : 0;
    // The mode follows the swimming it starts with, as it does every change of it.
    state->currentMode = VORNPUPPET_SWIM_MODE * state->swimming;
    // Track 0 is a real track, so no track has to be -1 and the zeroed state is not enough.
    state->motionTrack = -1;
    state->spareTrack = -1;
    state->fidgetTrack = -1;
    thing->puppet = state;
}

void vornPuppet_FreeState(vornThing* thing)
{
    if (!thing || !thing->puppet) return;
    stdCore_host->free(thing->puppet);
    thing->puppet = nullptr;
}

void vornPuppet_SetSwimming(vornThing* thing, int on)
{
    if (!thing || !thing->animClass || !thing->puppet) return;
    vornPuppetState* state = thing->puppet;
    const int32_t swimming = on ? 1 : 0;
    if (state->swimming == swimming) return;
    state->swimming = swimming;
    // The swim modes repeat the armed modes at a fixed offset, so the weapon choice in baseMode
    // survives going in and out of water.
    state->currentMode = state->baseMode + VORNPUPPET_SWIM_MODE * swimming;
}

void vornPuppet_SetArmedMode(vornThing* thing, int mode)
{
    // The mode must lie below the offset of the swim modes; a larger one would land in or beyond
    // them once the swim offset is added.
    if (!thing || !thing->puppet || mode < 0 || mode >= VORNPUPPET_SWIM_MODE) return;
    vornPuppetState* state = thing->puppet;
    state->baseMode = mode;
    state->currentMode = mode + VORNPUPPET_SWIM_MODE * state->swimming;
}

// Plays a submode of the current mode beside the motion track and returns its track, or -1 when
// there is no state, mixer, valid mode or keyframe. The caller keeps the number if it wants to
// stop the track later.
int vornPuppet_PlaySubmode(vornThing* thing, int submode, tsPuppetCallback markerCallback)
{
    if (!thing || !thing->animClass || !thing->puppet || !Mixer(thing)) return -1;
    if (submode < 0 || submode >= VORNPUPPET_SUBMODES) return -1;
    vornPuppetState* state = thing->puppet;
    if (state->currentMode < 0 || state->currentMode >= VORNPUPPET_MODES) return -1;
    const vornAnimSubmode& entry = thing->animClass->modes[state->currentMode][submode];
    if (!entry.keyframe) return -1;
    // Any other action ends a running fidget and restarts the idle time. The fidgets are left out
    // because they are what the idle time leads to.
    if (submode != VORNPUPPET_FIDGET && submode != VORNPUPPET_FIDGET2)
    {
        state->lastActionMs = Now();
        StopFidget(thing);
    }
    return vornPuppet_PlayKeyframe(Mixer(thing), entry.keyframe, entry.lowPriority, entry.highPriority, entry.flags,
                                   markerCallback ? markerCallback : vornPuppet_MarkerCallback);
}

// Starts a keyframe on a mixer and returns its track number, or -1 when the mixer gives none. The
// callback, the end behaviour, the speed and the fade are then set from the flags on the chosen
// track.
int vornPuppet_PlayKeyframe(tsPuppet* mixer, tsKeyframe* keyframe, int32_t lowPriority, int32_t highPriority,
                            uint32_t flags, tsPuppetCallback markerCallback)
{
    if (!mixer || !keyframe) return -1;
    int track = -1;
    // With the restart flag, a live track already playing this keyframe is rewound and used again,
    // so repeats do not pile up. If there is none, a new track is added as usual.
    if (flags & VORNPUPPET_PLAY_RESTART)
    {
        for (int i = 0; i < TSPUPPET_MAX_TRACKS && track < 0; ++i)
            if (mixer->tracks[i].flags != 0 && mixer->tracks[i].keyframe == keyframe) track = i;
        if (track >= 0) tsPuppet_ResetTrack(mixer, track);
    }
    if (track < 0) track = tsPuppet_AddTrack(mixer, keyframe, lowPriority, highPriority);
    if (track < 0) return -1;
    tsPuppet_SetTrackCallback(mixer, track, markerCallback ? markerCallback : vornPuppet_MarkerCallback);
    // The three end behaviours exclude one another; if several flags are set, stopping wins over
    // fading and fading over holding.
    if (flags & VORNPUPPET_PLAY_END_STOP)
        tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_END_STOP);
    else if (flags & VORNPUPPET_PLAY_FAST_FADE_OUT)
        tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_END_FADE);
    else if (flags & VORNPUPPET_PLAY_END_HOLD)
        tsPuppet_SetTrackFlags(mixer, track, TS_TRACK_END_HOLD);
    // At speed 0 the mixer does not move the track by time; vornPuppet_Tick advances the motion
    // track by the distance covered.
    if (flags & VORNPUPPET_PLAY_BY_MOVEMENT) tsPuppet_SetTrackSpeed(mixer, track, 0.0f);
    if (flags & VORNPUPPET_PLAY_NO_FADE_IN)
        tsPuppet_ResumeTrack(mixer, track);
    else
        tsPuppet_FadeInTrack(mixer, track, FADE_SECONDS);
    // Packs the track in the low 16 bits and the local player's slot in the high ones, each plus 1
    // so that neither part is 0 for valid numbers. Track 2 with slot 0 gives 0x10003.
    mixer->tracks[track].callerWord =
        static_cast<int32_t>((static_cast<uint32_t>(track) + 1) | (static_cast<uint32_t>(LocalPlayerSlot() + 1) << 16));
    return track;
}

// Returns 0 for a track that is not live, so callers may pass -1 or a number whose track has
// already ended. Without a fade time the track goes at once.
int vornPuppet_StopTrack(tsPuppet* mixer, int track, float fadeSeconds)
{
    if (!TrackLive(mixer, track)) return 0;
    if (fadeSeconds > 0.0f)
        tsPuppet_FadeOutTrack(mixer, track, fadeSeconds);
    else
        tsPuppet_RemoveTrack(mixer, track);
    return 1;
}

void vornPuppet_StopAllTracks(vornThing* thing)
{
    if (!thing) return;
    if (tsPuppet* mixer = Mixer(thing))
        for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
            vornPuppet_StopTrack(mixer, i, 0.0f);
    if (vornPuppetState* state = thing->puppet)
    {
        // Forgetting the entry makes the next motion choice count as a change, so the motion track
        // is started again.
        state->currentEntry = nullptr;
        state->motionTrack = -1;
        state->spareTrack = -1;
        state->fidgetTrack = -1;
    }
}

void vornPuppet_Tick(vornThing* thing, float frameSeconds)
{
    if (!thing || !thing->animClass || !thing->puppet || !Mixer(thing)) return;
    if (vornMode_block.debugFlags & DEBUG_NO_PUPPETS) return;
    vornPuppetState* state = thing->puppet;
    tsPuppet* mixer = Mixer(thing);
    const bool physics = thing->moveType == VORNTHING_MOVE_PHYSICS;
    if (physics)
    {
        // The choice comes before the advance because it may replace the motion track; the
        // distance then goes to the track that is playing now. The absolute value lets walking
        // back play its keyframe forwards.
        const float speed = ChooseMotion(thing);
        if (state->currentEntry && (state->currentEntry->flags & VORNPUPPET_PLAY_BY_MOVEMENT) && state->motionTrack >= 0)
            tsPuppet_AdvanceTrack(mixer, state->motionTrack, std::fabs(speed * frameSeconds) * VORNPUPPET_MOVE_FRAMES);
    }
    if (physics && state->fidgetTrack < 0 && state->currentSubmode == VORNPUPPET_STAND &&
        static_cast<float>(Now() - state->lastActionMs) > VORNPUPPET_FIDGET_MS)
    {
        // A draw below 0.3 plays the first fidget and one from 0.3 up to 0.6 the second; a higher
        // one starts nothing.
        const float r = static_cast<float>(stdRandom_Next()) / 32767.0f;
        if (r < FIDGET_CHANCE)
        {
            state->fidgetTrack = vornPuppet_PlaySubmode(thing, VORNPUPPET_FIDGET, nullptr);
            state->lastActionMs = Now();
        }
        else if (r < FIDGET2_CHANCE)
            state->fidgetTrack = vornPuppet_PlaySubmode(thing, VORNPUPPET_FIDGET2, nullptr);
    }
    const int active = tsPuppet_Update(mixer, frameSeconds);
    // Root motion reads the pose, so it has to follow the mixer update, and it is skipped when no
    // track is active.
    if (thing->moveType == VORNTHING_MOVE_PATH && active > 0) RootMotion(thing);
}

void vornPuppet_MarkerCallback(void* owner, int track, int markerType)
{
    auto* thing = static_cast<vornThing*>(owner);
    if (!thing || !thing->puppet) return;
    vornPuppetState* state = thing->puppet;
    const tsPuppet* mixer = Mixer(thing);
    // A track that is no longer live counts as weight 0. The sound markers need at least half
    // weight, so a track that is nearly faded out makes no steps beside the one replacing it.
    const float weight = TrackLive(mixer, track) ? mixer->tracks[track].weight : 0.0f;
    const bool attached = thing->attachFlags != 0;
    switch (markerType)
    {
    case VORNPUPPET_MARKER_END:
        // Frees the fidget slot so that a later tick can start another one.
        if (track == state->fidgetTrack) state->fidgetTrack = -1;
        break;
    case VORNPUPPET_MARKER_STEP_LEFT:
    case VORNPUPPET_MARKER_STEP_RIGHT:
    case VORNPUPPET_MARKER_RUN_LEFT:
    case VORNPUPPET_MARKER_RUN_RIGHT:
    {
        if (weight < MARKER_WEIGHT || (thing->flags & VORNTHING_DEAD) || thing->type == VORNTHING_CORPSE || !attached ||
            !thing->soundClass)
            break;
        // Walking and running markers are numbered apart; each subtraction brings its pair to the
        // offset StepMode adds to the base mode of a material.
        const int step = markerType <= VORNPUPPET_MARKER_STEP_RIGHT ? markerType - 1 : markerType - 6;
        if (const int mode = StepMode(thing, step)) PlayMode(thing, mode);
        break;
    }
    case VORNPUPPET_MARKER_FIRE:
        if (AIDriven(thing) && puppetHooks.aiFire) puppetHooks.aiFire(thing);
        break;
    case VORNPUPPET_MARKER_FLAG_ON: thing->gameFlags |= VORNPUPPET_GAME_FLAG_2; break;
    case VORNPUPPET_MARKER_FLAG_OFF: thing->gameFlags &= ~VORNPUPPET_GAME_FLAG_2; break;
    case VORNPUPPET_MARKER_GAME_FLAG: thing->gameFlags |= VORNPUPPET_GAME_FLAG_40; break;
    case VORNPUPPET_MARKER_SWIM_LEFT:
    case VORNPUPPET_MARKER_SWIM_RIGHT:
    case VORNPUPPET_MARKER_TREAD:
    {
        if (weight < MARKER_WEIGHT || !thing->soundClass) break;
        // Left stroke, right stroke and treading become offsets 0, 1 and 2 from the surface or the
        // underwater base mode.
        const int stroke = markerType == VORNPUPPET_MARKER_SWIM_LEFT ? 0 : markerType == VORNPUPPET_MARKER_SWIM_RIGHT ? 1 : 2;
        const int base = (thing->physics.flags & PHYS_AT_WATER_SURFACE) ? VORNPUPPET_SND_SWIM_SURFACE : VORNPUPPET_SND_SWIM_UNDER;
        PlayMode(thing, base + stroke);
        break;
    }
    case VORNPUPPET_MARKER_CORPSE_HIT:
        if (weight >= MARKER_WEIGHT && attached) PlayMode(thing, VORNPUPPET_SND_CORPSE_HIT);
        break;
    case VORNPUPPET_MARKER_JUMP:
    case VORNPUPPET_MARKER_JUMP_HIGH:
        if (!attached) break;
        // The hook gets strength 1 or 2 for the two jump markers. For an AI thing the jump is also
        // noted in its flags, whether or not a jump hook is set.
        if (puppetHooks.jump) puppetHooks.jump(thing, markerType == VORNPUPPET_MARKER_JUMP ? 1.0f : 2.0f);
        if (uint32_t* flags = AIFlags(thing)) *flags |= VORNPUPPET_AI_JUMPED;
        break;
    default: break;
    }
}
