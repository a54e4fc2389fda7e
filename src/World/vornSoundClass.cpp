/*
 * Turns sound class files into lists of variants, one list per mode, and plays a variant for a
 * thing through operations that the sound channels register. Startup has to come before a class is
 * read, because the words of a file are matched against the mode hash built there. Loading takes
 * the next slot of the loading world's class array, which the section reader allocates, and enters
 * the class in a hash shared by the worlds. The play functions differ in how they pick a variant
 * and end in one helper that applies the flags and calls the player.
 */
#include "vornSoundClass.h"

#include "vornSound.h"
#include "vornThing.h"
#include "vornWorld.h"
#include "vornScan.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFloat.h"
#include "stdHashTable.h"
#include "stdRandom.h"
#include "stdString.h"

#include "platFile.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int CLASS_PATH_SIZE = 160;
constexpr float DEFAULT_VOLUME = 1.0f;
constexpr float DEFAULT_MIN_DISTANCE = 0.5f;
constexpr float DEFAULT_MAX_DISTANCE = 2.5f;

// The position in this table fixes a mode's id, which is the position plus one: "create" is 1 and
// "reserved8" is 95. Inserting or reordering names shifts the ids that callers pass to the play
// functions.
const char* const modeNames[VORNSOUNDCLASS_MODE_COUNT] = {
    "create",       "activate",       "startmove",    "stopmove",     "moving",       "lwalkhard",
    "rwalkhard",    "lrunhard",       "rrunhard",     "lwalkmetal",   "rwalkmetal",   "lrunmetal",
    "rrunmetal",    "lwalkwater",     "rwalkwater",   "lrunwater",    "rrunwater",    "lwalkpuddle",
    "rwalkpuddle",  "lrunpuddle",     "rrunpuddle",   "lwalkearth",   "rwalkearth",   "lrunearth",
    "rrunearth",    "enterwater",     "enterwaterslow", "exitwater",  "exitwaterslow", "lswimsurface",
    "rswimsurface", "treadsurface",   "lswimunder",   "rswimunder",   "treadunder",   "jump",
    "jumpmetal",    "jumpwater",      "jumpearth",    "landhard",     "landmetal",    "landwater",
    "landpuddle",   "landearth",      "landhurt",     "hithard",      "hitmetal",     "hitearth",
    "deflected",    "scrapehard",     "scrapemetal",  "scrapeearth",  "hitdamaged",   "falling",
    "corpsehit",    "hurtimpact",     "hurtenergy",   "hurtfire",     "hurtmagic",    "hurtspecial",
    "drowning",     "choking",        "death1",       "death2",       "deathunder",   "drowned",
    "splattered",   "pant",           "breath",       "gasp",         "fire1",        "fire2",
    "fire3",        "fire4",          "curious",      "alert",        "idle",         "gloat",
    "fear",         "boast",          "happy",        "victory",      "help",         "flee",
    "search",       "calm",           "surprise",     "reserved1",    "reserved2",    "reserved3",
    "reserved4",    "reserved5",      "reserved6",    "reserved7",    "reserved8"};

// Values point straight into the worlds' class arrays, so an entry has to leave the table before
// its array is freed.
tHashTable* classHash;
tHashTable* modeHash;
// The hash keeps the value as a pointer: the mode id is carried as one.
intptr_t modeIds[VORNSOUNDCLASS_MODE_COUNT];
// All pointers are null until SetPlayer runs. Each use below tests its pointer first, so without a
// player nothing plays.
vornSoundClassPlayer player;
// Asked when a soundclass section is read; null counts as single player.
int (*isMultiplayer)();

// Empties every mode list but keeps the class itself. The sounds belong to the sound cache and are
// not released here.
void FreeVariants(vornSoundClass* soundClass)
{
    for (vornSoundVariant*& first : soundClass->modes)
    {
        for (vornSoundVariant* v = first; v;)
        {
            // The link has to be read before the node that holds it is freed.
            vornSoundVariant* next = v->next;
            stdCore_host->free(v);
            v = next;
        }
        first = nullptr;
    }
}

// A missing or silent variant gives null, as does a repeat that the flags forbid. The factor
// scales the variant's own volume and leaves the distances alone.
vornSoundChannel* PlayVariant(vornThing* thing, const vornSoundVariant* variant, float factor)
{
    if (!variant || !variant->sound) return nullptr;
    vornSound* sound = variant->sound;
    if (variant->flags & VORNSOUNDCLASS_ONCE_ANYWHERE)
    {
        // A null thing asks about the sound on any channel. This test wins when both once-flags
        // are set, and without a findPlaying operation neither flag holds anything back.
        if (player.findPlaying && player.findPlaying(nullptr, sound) >= 0) return nullptr;
    }
    else if ((variant->flags & VORNSOUNDCLASS_ONCE_ON_THING) && player.findPlaying &&
             player.findPlaying(thing, sound) >= 0)
        return nullptr;
    const float volume = variant->volume * factor;
    if (variant->flags & VORNSOUNDCLASS_AT_POSITION)
        return player.playAtPos ? player.playAtPos(sound, &thing->position, thing->sector, volume, variant->minDistance,
                                                   variant->maxDistance, variant->flags)
                                : nullptr;
    return player.playOnThing
               ? player.playOnThing(sound, thing, volume, variant->minDistance, variant->maxDistance, variant->flags)
               : nullptr;
}

// The first variant of a mode the thing's class has, or null for every case where nothing plays.
const vornSoundVariant* FirstVariant(const vornThing* thing, int mode)
{
    // Mode 0 is refused too; it is what FindMode returns for an unknown name.
    if (!thing || !thing->soundClass || mode < 1 || mode >= VORNSOUNDCLASS_MODES) return nullptr;
    return thing->soundClass->modes[mode];
}

// Gives null when the index runs past the end, which PlayVariant takes as nothing to play.
const vornSoundVariant* Nth(const vornSoundVariant* v, int index)
{
    for (; v && index > 0; --index) v = v->next;
    return v;
}
} // namespace

// Can be called again: tables that exist are kept. If either allocation fails, Shutdown releases
// the other table, so both exist afterwards or neither does.
int vornSoundClass_Startup()
{
    if (!classHash) classHash = stdHashTable_New(VORNSOUNDCLASS_HASH_SIZE);
    if (!modeHash)
    {
        modeHash = stdHashTable_New(VORNSOUNDCLASS_MODE_HASH_SIZE);
        for (int i = 0; modeHash && i < VORNSOUNDCLASS_MODE_COUNT; ++i)
        {
            modeIds[i] = i + 1;
            // The table gets the address of the id, so a null find result means an unknown name,
            // and modeIds must live as long as the table.
            stdHashTable_Add(modeHash, modeNames[i], &modeIds[i]);
        }
    }
    if (!classHash || !modeHash)
    {
        STD_REPORT(printError, "Could not allocate hashtable for soundclasses.\n");
        vornSoundClass_Shutdown();
        return 0;
    }
    return 1;
}

// Frees the tables only. Classes and variants stay with their worlds, and FreeWorld accepts a null
// classHash, so it can still run afterwards.
void vornSoundClass_Shutdown()
{
    if (classHash) stdHashTable_Free(classHash);
    if (modeHash) stdHashTable_Free(modeHash);
    classHash = nullptr;
    modeHash = nullptr;
}

// Copies the operations, so the caller's struct need not outlive the call; null clears them all.
void vornSoundClass_SetPlayer(const vornSoundClassPlayer* newPlayer)
{
    player = newPlayer ? *newPlayer : vornSoundClassPlayer{};
}

const vornSoundClassPlayer* vornSoundClass_GetPlayer()
{
    return &player;
}

void vornSoundClass_SetMultiplayerQuery(int (*query)())
{
    isMultiplayer = query;
}

int vornSoundClass_FindMode(const char* name)
{
    if (!modeHash || !name) return 0;
    const auto* id = static_cast<const intptr_t*>(stdHashTable_Find(modeHash, name));
    return id ? static_cast<int>(*id) : 0;
}

const char* vornSoundClass_ModeName(int mode)
{
    return mode >= 1 && mode <= VORNSOUNDCLASS_MODE_COUNT ? modeNames[mode - 1] : nullptr;
}

// The slot is counted only after reading and hashing have both succeeded, so a failed load leaves
// it for the next one. The loading world needs a class array even when the name is already cached.
vornSoundClass* vornSoundClass_Load(const char* name)
{
    if (!classHash || !name || !*name || platFile_SameNameBlind(name, "none")) return nullptr;
    vornWorld* world = vornWorld_loading;
    if (!world || !world->soundClasses) return nullptr;
    char key[VORNSOUNDCLASS_NAME_SIZE];
    // The lookup uses at most 31 characters, so two names that agree in those are one class.
    stdString_SafeCopy(key, name, sizeof key);
    // Looked up before the capacity test, so a full array still gives the classes already loaded.
    if (auto* hit = static_cast<vornSoundClass*>(stdHashTable_Find(classHash, key))) return hit;
    if (world->soundClassCount >= world->soundClassCapacity || !platFile_IsSafeName(name)) return nullptr;

    vornSoundClass* soundClass = &world->soundClasses[world->soundClassCount];
    *soundClass = vornSoundClass{};
    char path[CLASS_PATH_SIZE];
    stdString_Format(path, sizeof path, "%s\\%s", VORNSOUNDCLASS_FOLDER, name);
    if (!vornSoundClass_Read(soundClass, path))
    {
        FreeVariants(soundClass);
        return nullptr;
    }
    stdString_SafeCopy(soundClass->name, name, sizeof soundClass->name);
    if (!stdHashTable_Add(classHash, soundClass->name, soundClass))
    {
        FreeVariants(soundClass);
        return nullptr;
    }
    ++world->soundClassCount;
    return soundClass;
}

// Appends one variant per usable line: mode name, sound, then optionally flags, minimum distance,
// maximum distance and volume. A line with an unknown mode, a sound that does not load or no
// memory for its variant is skipped, and the rest of the file still counts.
int vornSoundClass_Read(vornSoundClass* soundClass, const char* path)
{
    if (!soundClass || !path || !stdConffile_Open(path)) return 0;
    vornSoundVariant* last[VORNSOUNDCLASS_MODES] = {};
    // Starts from the present tail of each list, so reading a second file into the same class adds
    // to its variants.
    for (int m = 0; m < VORNSOUNDCLASS_MODES; ++m)
        for (last[m] = soundClass->modes[m]; last[m] && last[m]->next;) last[m] = last[m]->next;
    while (stdConffile_ReadArgs())
    {
        const tConffileArgs& args = stdConffile_args;
        if (args.count < 2) continue;
        const int mode = vornSoundClass_FindMode(args.args[0].key);
        if (!mode) continue;
        vornSound* sound = nullptr;
        // The word "none" keeps the null sound and still makes a variant, so a random pick can
        // land on silence.
        if (!platFile_SameNameBlind(args.args[1].key, "none"))
        {
            sound = vornSound_Load(args.args[1].key, 0);
            if (!sound) continue;
        }
        auto* v = static_cast<vornSoundVariant*>(stdCore_host->alloc(sizeof(vornSoundVariant)));
        if (!v) continue;
        *v = vornSoundVariant{sound, VORNSOUNDCLASS_DEFAULT_FLAGS, DEFAULT_VOLUME, DEFAULT_MIN_DISTANCE,
                              DEFAULT_MAX_DISTANCE, 0, nullptr};
        // The optional words, in order; a word that is not a number keeps its default.
        if (args.count > 2) vornScan_Hex(args.args[2].key, &v->flags);
        if (args.count > 3) vornScan_Float(args.args[3].key, &v->minDistance);
        if (args.count > 4) vornScan_Float(args.args[4].key, &v->maxDistance);
        if (args.count > 5) vornScan_Float(args.args[5].key, &v->volume);
        // Has to wait until the flags word is read. A word of 4040 is hexadecimal and sets both
        // the preload and the position bit; the default flags do not preload.
        if (sound && (v->flags & VORNSOUNDCLASS_PRELOAD)) vornSound_LoadData(sound);
        if (last[mode]) last[mode]->next = v;
        else soundClass->modes[mode] = v;
        last[mode] = v;
        // Counts on the list's head only. The first variant has just become the head and goes from
        // 0 to 1; a second one raises the head to 2 and keeps its own 0.
        ++soundClass->modes[mode]->variantCount;
    }
    stdConffile_Close();
    return 1;
}

void vornSoundClass_FreeWorld(vornWorld* world)
{
    if (!world) return;
    if (world->soundClasses)
    {
        for (uint32_t i = 0; i < world->soundClassCount; ++i)
        {
            vornSoundClass* soundClass = &world->soundClasses[i];
            // The hash serves both worlds, so an entry of this name that points to another class
            // is left in place.
            if (classHash && stdHashTable_Find(classHash, soundClass->name) == soundClass)
                stdHashTable_Remove(classHash, soundClass->name);
            FreeVariants(soundClass);
        }
        stdCore_host->free(world->soundClasses);
    }
    // ReadSection refuses a world whose array pointer is set, so it must be cleared before the
    // world can be read again.
    world->soundClasses = nullptr;
    world->soundClassCount = 0;
    world->soundClassCapacity = 0;
}

// Returns 1 only on a change. Null takes the class away, after which the play functions do nothing
// for the thing.
int vornSoundClass_SetForThing(vornThing* thing, vornSoundClass* soundClass)
{
    if (!thing || thing->soundClass == soundClass) return 0;
    thing->soundClass = soundClass;
    return 1;
}

// Scales r to 0..n and caps the result at n - 1, since r = 32767 reaches n itself. With n = 3, r =
// 10922 gives 0, 10923 gives 1, and 32767 gives 3, capped to 2. The 64-bit product keeps n times r
// from overflowing.
int vornSoundClass_ChooseRandom(uint32_t n, int r)
{
    if (n <= 1) return 0;
    const int64_t k = static_cast<int64_t>(n) * std::clamp(r, 0, STDRANDOM_MAX) / STDRANDOM_MAX;
    return static_cast<int>(std::min<int64_t>(n - 1, k));
}

int vornSoundClass_ChooseByFraction(uint32_t n, float fraction)
{
    if (n <= 1) return 0;
    // A NaN fraction truncates to the indefinite integer, which picks the first variant.
    const int32_t k = std::min<int32_t>(static_cast<int32_t>(n) - 1, truncToInt(static_cast<double>(n) * fraction));
    // The fraction's variant is one before k from the third on, so the last variant is never chosen.
    return k >= 2 ? k - 1 : 0;
}

// The variant stays owned by the class and is freed with its world; the const is cast away so that
// callers can change it in place.
vornSoundVariant* vornSoundClass_GetVariant(const vornSoundClass* soundClass, int mode, int index)
{
    if (!soundClass || mode < 1 || mode >= VORNSOUNDCLASS_MODES || index < 0) return nullptr;
    return const_cast<vornSoundVariant*>(Nth(soundClass->modes[mode], index));
}

vornSoundChannel* vornSoundClass_PlayMode(vornThing* thing, int mode)
{
    const vornSoundVariant* first = FirstVariant(thing, mode);
    if (!first) return nullptr;
    // A lone variant draws no random number and so does not advance the random sequence.
    const int k = first->variantCount > 1 ? vornSoundClass_ChooseRandom(first->variantCount, stdRandom_Next()) : 0;
    return PlayVariant(thing, Nth(first, k), 1.0f);
}

vornSoundChannel* vornSoundClass_PlayModeFirst(vornThing* thing, int mode)
{
    return PlayVariant(thing, FirstVariant(thing, mode), 1.0f);
}

// Does not choose among variants: it takes the first, and a factor of 1 equals PlayModeFirst.
vornSoundChannel* vornSoundClass_PlayModeVolume(vornThing* thing, int mode, float factor)
{
    return PlayVariant(thing, FirstVariant(thing, mode), factor);
}

vornSoundChannel* vornSoundClass_PlayModeFraction(vornThing* thing, int mode, float fraction)
{
    const vornSoundVariant* first = FirstVariant(thing, mode);
    if (!first) return nullptr;
    return PlayVariant(thing, Nth(first, vornSoundClass_ChooseByFraction(first->variantCount, fraction)), 1.0f);
}

void vornSoundClass_StopMode(vornThing* thing, int mode)
{
    const vornSoundVariant* first = FirstVariant(thing, mode);
    if (first && player.stopThingSounds) player.stopThingSounds(thing, first->sound);
}

int vornSoundClass_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->soundClasses) return vornWorld_LineError("a second soundclass section");
    int32_t count = 0;
    if (vornWorld_ScanLine(" world soundclasses %d", &count) != 1 || count > VORNWORLD_MAX_COUNT)
        return vornWorld_LineError("expected 'world soundclasses N'");
    // An empty section makes no array, so Load gives null for this world.
    if (count <= 0) return 1;
    if (!vornWorld_CountFits(count, vornWorld_MinLineBytes(2)))
        return vornWorld_LineError("expected 'world soundclasses N'");
    // With N = 10 a multiplayer level gets 10 + 32 = 42 slots, which leaves room to load more
    // classes by name after the section's own.
    const uint32_t capacity =
        static_cast<uint32_t>(count) + (isMultiplayer && isMultiplayer() ? VORNSOUNDCLASS_PLAYER_SLOTS : 0);
    world->soundClasses = static_cast<vornSoundClass*>(vornWorld_AllocArray(capacity, sizeof(vornSoundClass)));
    if (!world->soundClasses) return vornWorld_LineError("out of memory for the sound classes");
    world->soundClassCapacity = capacity;
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the soundclass section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (args.count < 1) continue;
        // Has to come before the two-word test, which would skip a lone "end" and read on past the
        // section.
        if (std::strcmp(args.args[0].key, "end") == 0) break;
        if (args.count < 2) continue;
        // A class that does not read is left out; things that name it have no sound class.
        vornSoundClass_Load(args.args[1].key);
    }
    return 1;
}
