/*
 * Caches sounds by name: the records sit in the worlds' sound arrays, and their sample buffers
 * come and go under a byte budget. Once vornSound_StartupCache has succeeded, vornSound_Load finds
 * a record or makes one from a wave header for the world being loaded. vornSound_EnsureLoaded
 * later gets the samples through vornSound_LoadData, which calls vornSound_Reclaim when the budget
 * would be passed, and returns a duplicate of the buffer. The hash table points into the arrays,
 * so vornSound_FreeWorld takes a world's records out before it frees them.
 */
#include "vornSound.h"

#include "vornWorld.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFnames.h"
#include "stdHashTable.h"
#include "stdString.h"

#include "platFile.h"

#include <cstring>

namespace
{
constexpr int SOUND_PATH_SIZE = 160;
constexpr int SOUND_FOLDER_SIZE = 32;
constexpr int RECLAIM_WALKS = 3;
constexpr const char* SINGLE_FOLDER = "sound";

bool started;
tHashTable* hash;
// The sum of dataBytes over the records marked VORNSOUND_LOADED, raised by vornSound_LoadData and
// lowered by vornSound_Unload; duplicates and the buffers of vornSound_LoadBuffer are not counted.
uint32_t loadedBytes;
uint32_t budget = VORNSOUND_BUDGET;
// Where the last reclaiming pass stopped: the static world or the current one, and the slot.
bool cursorStatic;
uint32_t cursorIndex;

bool IsNone(const char* name)
{
    return platFile_SameNameBlind(name, "none");
}

// Opens the name in the first folder of the list that has it; the search stays inside the folders.
stdFile_t OpenInFolders(const char* folders, const char* name)
{
    if (!name || !*name || !platFile_IsSafeName(name)) return 0;
    while (folders && *folders)
    {
        char folder[SOUND_FOLDER_SIZE];
        folders = stdString_NextToken(folders, folder, sizeof folder, ";");
        if (folders && *folders) ++folders;
        if (!folder[0]) continue;
        char path[SOUND_PATH_SIZE];
        // The 2 is for the backslash and the terminator: folder "sound" with a 153-character name
        // needs exactly 160 and fits, one character more skips the folder.
        if (std::strlen(folder) + std::strlen(name) + 2 > sizeof path) continue;
        stdString_Format(path, sizeof path, "%s\\%s", folder, name);
        if (stdFile_t file = stdCore_host->fileOpen(path, "rb")) return file;
    }
    return 0;
}

bool ReadSamples(stdFile_t file, uint32_t offset, tSoundBuffer* buffer, uint32_t bytes)
{
    if (stdCore_host->fileSeek(file, static_cast<long>(offset), STDFILE_SEEK_SET) != 0) return false;
    void* samples = stdSound_BufferLock(buffer, bytes);
    // Nothing is written unless the buffer handed over the whole region.
    if (!samples) return false;
    const bool read = stdCore_host->fileRead(file, samples, bytes) == bytes;
    // Unlocks after a short read too, so the buffer is not left locked when the caller releases
    // it.
    const bool unlocked = stdSound_BufferUnlock(buffer, samples, bytes) != 0;
    return read && unlocked;
}

vornWorld* CursorWorld(bool isStatic)
{
    return isStatic ? vornWorld_static : vornWorld_current;
}

// Bytes divided by whole kHz give the length of 8-bit mono, halved for 16 bits and again for
// stereo. 176400 bytes of 44100 Hz 16-bit stereo give 176400 / 44 = 4009, then 2004, then 1002 ms.
// A rate under 1000 would divide by zero; vornSound_Load tests the rate first.
uint32_t LengthMs(uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t stereo)
{
    // The rate is divided down to kHz first, in integers, as the original arithmetic did.
    uint32_t length = bytes / (rate / 1000);
    if (bits == 16) length /= 2;
    if (stereo) length /= 2;
    return length;
}
} // namespace

int vornSound_StartupCache()
{
    if (started) return 1;
    if (!stdSound_Startup()) return 0;
    hash = stdHashTable_New(VORNSOUND_HASH_SIZE);
    if (!hash)
    {
        stdSound_Shutdown();
        return 0;
    }
    loadedBytes = 0;
    cursorStatic = false;
    cursorIndex = 0;
    started = true;
    return 1;
}

int vornSound_ShutdownCache()
{
    if (!started) return 0;
    stdSound_Shutdown();
    stdHashTable_Free(hash);
    hash = nullptr;
    started = false;
    return 1;
}

int vornSound_IsStarted()
{
    return started ? 1 : 0;
}

vornSound* vornSound_Load(const char* name, int loadData)
{
    if (!started || !name || !*name || IsNone(name)) return nullptr;
    char key[VORNSOUND_NAME_SIZE];
    stdString_SafeCopy(key, name, sizeof key);
    if (auto* hit = static_cast<vornSound*>(stdHashTable_Find(hash, key)))
    {
        if (loadData && !(hit->flags & VORNSOUND_LOADED)) vornSound_LoadData(hit);
        return hit;
    }

    // New records are made only while a world is loading and has room. The array must not be moved
    // to make more, as the hash table holds pointers into it.
    vornWorld* world = vornWorld_loading;
    if (!world || !world->sounds || world->soundCount >= world->soundCapacity) return nullptr;
    const stdFile_t file = OpenInFolders(VORNSOUND_FOLDERS, name);
    if (!file) return nullptr;

    // The slot is taken only by the increment at the end, so a failure on the way leaves it for
    // the next sound.
    vornSound* sound = &world->sounds[world->soundCount];
    uint32_t rate = 0, bits = 0, offset = 0;
    int stereo = 0;
    const uint32_t bytes = stdSound_ReadWaveHeader(file, &rate, &bits, &stereo, &offset);
    stdCore_host->fileClose(file);
    if (bytes == 0 || rate < VORNSOUND_MIN_RATE) return nullptr;

    *sound = vornSound{};
    stdString_SafeCopy(sound->name, name, sizeof sound->name);
    sound->index = world->soundCount | ((world->flags & VORNWORLD_STATIC) ? VORNSOUND_STATIC_INDEX : 0);
    sound->dataBytes = bytes;
    sound->sampleRate = rate;
    sound->bitsPerSample = bits;
    sound->stereo = stereo ? 1 : 0;
    sound->lengthMs = LengthMs(bytes, rate, bits, sound->stereo);
    sound->dataOffset = offset;
    sound->recentlyUsed = 1;
    if (!stdHashTable_Add(hash, sound->name, sound)) return nullptr;
    ++world->soundCount;
    return sound;
}

vornSound* vornSound_GetByIndex(int32_t index)
{
    const vornWorld* world = (index & VORNSOUND_STATIC_INDEX) ? vornWorld_static : vornWorld_current;
    index &= ~VORNSOUND_STATIC_INDEX;
    if (!world || !world->sounds || index < 0 || static_cast<uint32_t>(index) >= world->soundCount) return nullptr;
    return &world->sounds[index];
}

int vornSound_LoadData(vornSound* sound)
{
    if (!started || !sound || (sound->flags & VORNSOUND_LOADED)) return 0;
    // Asks for the whole size plus slack, not just the excess: with a budget of 1000 and 900
    // loaded, a sound of 200 asks for 200 plus the slack. The result is not checked, so loading
    // goes on above the budget when too little could be freed.
    if (loadedBytes + sound->dataBytes > budget) vornSound_Reclaim(sound->dataBytes + VORNSOUND_RECLAIM_SLACK);

    tSoundBuffer* buffer =
        stdSound_BufferCreate(sound->stereo ? 1 : 0, static_cast<int>(sound->sampleRate),
                              static_cast<int>(sound->bitsPerSample), sound->dataBytes);
    if (!buffer) return 0;
    const stdFile_t file = OpenInFolders(VORNSOUND_FOLDERS, sound->name);
    const bool ok = file && ReadSamples(file, sound->dataOffset, buffer, sound->dataBytes);
    if (file) stdCore_host->fileClose(file);
    if (!ok)
    {
        stdSound_BufferRelease(buffer);
        return 0;
    }
    sound->buffer = buffer;
    loadedBytes += sound->dataBytes;
    sound->flags |= VORNSOUND_LOADED;
    return 1;
}

int vornSound_Unload(vornSound* sound)
{
    if (!sound || !(sound->flags & VORNSOUND_LOADED)) return 0;
    stdSound_BufferRelease(sound->buffer);
    sound->buffer = nullptr;
    sound->flags &= ~VORNSOUND_LOADED;
    loadedBytes -= sound->dataBytes;
    return 1;
}

uint32_t vornSound_Reclaim(uint32_t bytesNeeded)
{
    uint32_t freed = 0;
    bool isStatic = cursorStatic && vornWorld_static;
    uint32_t index = cursorIndex;
    // A recently used sound loses its mark and is passed over once, then goes on the next visit if
    // still unused. With the cursor at slot 5 of 8 in the current world, the walks cover slots 5
    // to 7, the static world, then slots 0 to 7, so sounds unmarked in the first walk can be
    // dropped in the third.
    for (int walk = 0; walk < RECLAIM_WALKS; ++walk)
    {
        vornWorld* world = CursorWorld(isStatic);
        for (; world && world->sounds && index < world->soundCount; ++index)
        {
            vornSound* sound = &world->sounds[index];
            // The loaded test comes first because an unloaded record has no buffer to ask about.
            if (!(sound->flags & VORNSOUND_LOADED) || sound->inUse ||
                stdSound_BufferIsPlaying(sound->buffer, nullptr) == 1)
                continue;
            if (sound->recentlyUsed)
            {
                sound->recentlyUsed = 0;
                continue;
            }
            freed += sound->dataBytes;
            vornSound_Unload(sound);
            if (freed >= bytesNeeded)
            {
                cursorStatic = isStatic;
                cursorIndex = index;
                return freed;
            }
        }
        // On to the start of the other world (the same one again when there is no static world).
        isStatic = !isStatic && vornWorld_static;
        index = 0;
    }
    cursorStatic = isStatic;
    cursorIndex = 0;
    return freed;
}

tSoundBuffer* vornSound_EnsureLoaded(vornSound* sound)
{
    if (!sound) return nullptr;
    if (!(sound->flags & VORNSOUND_LOADED) && !vornSound_LoadData(sound)) return nullptr;
    sound->recentlyUsed = 1;
    return stdSound_BufferDuplicate(sound->buffer);
}

void vornSound_FreeWorld(vornWorld* world)
{
    if (!world) return;
    if (world->sounds)
    {
        for (uint32_t i = 0; i < world->soundCount; ++i)
        {
            vornSound* sound = &world->sounds[i];
            vornSound_Unload(sound);
            // Only an entry that leads to this very record is removed. After
            // vornSound_ShutdownCache the table is null and there is nothing to remove.
            if (hash && stdHashTable_Find(hash, sound->name) == sound) stdHashTable_Remove(hash, sound->name);
        }
        stdCore_host->free(world->sounds);
    }
    world->sounds = nullptr;
    world->soundCount = 0;
    world->soundCapacity = 0;
    if (CursorWorld(cursorStatic) == world) cursorIndex = 0;
}

// Works beside the cache: no record is made, one folder is searched, and the caller has to release
// the buffer.
tSoundBuffer* vornSound_LoadBuffer(const char* name)
{
    if (!started) return nullptr;
    const stdFile_t file = OpenInFolders(SINGLE_FOLDER, name);
    if (!file) return nullptr;
    uint32_t rate = 0, bits = 0, offset = 0;
    int stereo = 0;
    const uint32_t bytes = stdSound_ReadWaveHeader(file, &rate, &bits, &stereo, &offset);
    tSoundBuffer* buffer =
        bytes ? stdSound_BufferCreate(stereo, static_cast<int>(rate), static_cast<int>(bits), bytes) : nullptr;
    if (buffer && !ReadSamples(file, offset, buffer, bytes))
    {
        stdSound_BufferRelease(buffer);
        buffer = nullptr;
    }
    stdCore_host->fileClose(file);
    return buffer;
}

uint32_t vornSound_GetLoadedBytes()
{
    return loadedBytes;
}

// Nothing is freed here; a lower budget takes effect at the next vornSound_LoadData.
void vornSound_SetBudget(uint32_t bytes)
{
    budget = bytes;
}

int vornSound_ReadSection(vornWorld* world, int mode)
{
    if (!world || mode != 0) return 0;
    if (world->sounds) return vornWorld_LineError("a second sounds section");
    vornWorld_ReportProgress(0.0f);
    int32_t count = 0;
    if (vornWorld_ScanLine(" world sounds %d", &count) != 1 || !vornWorld_CountFits(count, 1))
        return vornWorld_LineError("expected 'world sounds N'");
    if (count == 0) return 1;
    world->sounds = static_cast<vornSound*>(vornWorld_AllocArray(static_cast<size_t>(count), sizeof(vornSound)));
    if (!world->sounds) return vornWorld_LineError("out of memory for the sounds");
    world->soundCapacity = static_cast<uint32_t>(count);
    // The count only sets the capacity; the list runs to 'end'. With "world sounds 2" and three
    // new names the third finds no room and is left out, without an error. vornSound_Load adds to
    // vornWorld_loading, so that must be this world.
    for (;;)
    {
        if (!stdConffile_ReadArgs()) return vornWorld_LineError("the sounds section has no 'end'");
        const tConffileArgs& args = stdConffile_args;
        if (args.count < 1) continue;
        if (std::strcmp(args.args[0].key, "end") == 0) break;
        // A sound that is missing or damaged is left out: what names it plays nothing.
        vornSound_Load(args.args[0].key, args.count > 1 ? 1 : 0);
    }
    return 1;
}
