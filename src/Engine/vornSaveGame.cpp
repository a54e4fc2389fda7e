/*
 * Keeps one waiting save or load request in static state and carries it out when
 * vornSaveGame_Process is called. A save request fills the header at once, and the file is written
 * later from that header and the world as it then stands. Writing emits the header, the game
 * layer's block, a fixed block of level, time and mode, and then the records, with the sync mode
 * switched for the duration. Loading reads the same parts in the same order, so a change on one
 * side needs its mirror on the other. What can be checked without a world is checked before the
 * level opens; after that the things are freed and refilled by the message handlers.
 */
#include "vornSaveGame.h"

#include "vornCodec.h"

#include "vornCamera.h"
#include "vornConsole.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornPlayer.h"
#include "vornSoundMixer.h"
#include "vornStrings.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornValueAnim.h"

#include "vornNetCog.h"
#include "vornNetMsg.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"

#include "vornAI.h"
#include "vornCogTypes.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdFnames.h"
#include "stdHostFile.h"
#include "stdPalEffects.h"
#include "stdString.h"
#include "stdWide.h"

#include "platFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The submode bits that belong to this session, never to a file: a multiplayer world and the wait for
// a host's world state would freeze single play; developer mode is the command line's to give.
constexpr uint32_t SESSION_SUBMODES = VORNMODE_SUBMODE_MULTIPLAYER | VORNMODE_SUBMODE_AWAIT_STATE;
// RestoreMode drops the file's value of this bit and keeps the running session's.
constexpr uint32_t SESSION_DEBUG = 0x100;
// Appended to the whole target path, so the temporary file sits in the target's folder and the
// rename never has to cross file systems.
constexpr const char* TEMPORARY_SUFFIX = ".tmp";

bool started = false;
// Only one operation waits at a time: a later request replaces the code, path and remember flag of
// one not yet performed.
int pending = VORNSAVEGAME_NONE;
// 512 bytes. The path buffers of the request functions take their size from this array, so a path
// that vornSaveGame_MakePath accepted fits here uncut.
char pendingPath[VORNSAVEGAME_NAME_SIZE * 4];
int pendingRemember = 0;
// The result of the last save that vornSaveGame_Process performed; a refused request or a load
// leaves it alone.
int lastSaveWritten = 0;
// Filled when a save is requested and written when it is performed, so its health and bins are
// those of the request. A successful load replaces it with the loaded file's header.
vornSaveHeader current{};
vornSaveGameHooks hooks{};

bool Multiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) != 0;
}

// Null without a world as well as without a local player, so callers test the one result for both.
vornThing* LocalThing()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

// A plain name of a file in the player's folder: no folder part, nothing that climbs or is absolute.
bool PlainName(const char* file)
{
    return file && platFile_IsSafeName(file) && !std::strchr(file, '/') && !std::strchr(file, '\\');
}

// Tries a real open, so something that is there but cannot be opened counts as absent;
// vornSaveGame_Load tells the two apart with platFile_GetInfo.
bool Exists(const char* path)
{
    const stdFile_t f = stdCore_host->fileOpen(path, "rb");
    if (!f) return false;
    stdCore_host->fileClose(f);
    return true;
}

// The file part of a path: what follows the last separator.
const char* FilePart(const char* path)
{
    // Both separators count: "u/player/Ann/a.ozs" gives "a.ozs", a path without a separator is
    // returned whole, and one ending in a separator gives an empty string.
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') part = p + 1;
    return part;
}

void RememberLast(const char* path)
{
    // Only the bare name is kept, the form vornSaveGame_MakePath accepts; it refuses a name with a
    // separator.
    stdString_SafeCopy(vornPlayer_lastSave, FilePart(path), sizeof vornPlayer_lastSave);
}

} // namespace

void vornSaveGame_FillHeader(const char16_t* description, const char* file)
{
    // Cleared first, so a missing world, thing or player leaves empty names and zeros instead of
    // the values of an earlier save.
    current = vornSaveHeader{};
    current.version = VORNSAVEGAME_VERSION;
    if (const vornWorld* world = vornWorld_current)
    {
        stdString_SafeCopy(current.episodeName, world->episodeName, sizeof current.episodeName);
        stdString_SafeCopy(current.levelFile, world->fileName, sizeof current.levelFile);
    }
    if (const vornThing* thing = LocalThing())
    {
        current.health = thing->actor.health;
        current.maxHealth = thing->actor.maxHealth;
    }
    if (vornPlayer_local)
        for (int i = 0; i < VORNSAVEGAME_BINS; ++i)
            current.bins[i] = vornPlayer_local->inventory[i].amount;
    if (description)
        stdWide_SafeCopy(current.description, description, VORNSAVEGAME_DESCRIPTION_SIZE);
    else
        stdString_CharToWide(current.description, file ? file : "", VORNSAVEGAME_DESCRIPTION_SIZE - 1);
    // Element 255 is the terminator whichever branch filled the text, so at most 255 characters
    // survive.
    current.description[VORNSAVEGAME_DESCRIPTION_SIZE - 1] = 0;
}

namespace
{

// The file whole, or empty with ok false.
bool ReadWhole(const char* path, std::vector<uint8_t>* bytes)
{
    const stdFile_t f = stdCore_host->fileOpen(path, "rb");
    if (!f) return false;
    const int64_t size = stdHostFile_BytesLeft(stdCore_host, f);
    // The size is judged before the vector grows: exactly 64 MiB still passes, one byte more is
    // refused, and so is a negative size.
    bool ok = size >= 0 && static_cast<uint64_t>(size) <= VORNSAVEGAME_MAX_FILE;
    if (ok)
    {
        bytes->resize(static_cast<size_t>(size));
        // Callers must go by the result, not by the vector: a read that fails here leaves it at
        // its full size.
        ok = stdHostFile_ReadExact(stdCore_host, f, bytes->data(), bytes->size()) != 0;
    }
    stdCore_host->fileClose(f);
    return ok;
}

// Ends a failed load and returns 0, so that callers can return its result directly. The free list
// is rebuilt before the world closes because a load can fail after vornThing_FreeAll and before
// its own rebuild. It also closes a world that was open before the load, even when only the header
// was bad. The line number printed is the same for every failure; the reason text tells them
// apart.
int Fail(const char* path, const char* why)
{
    stdCore_host->printError("%s(%d): Cannot load the saved game '%s': %s.\n", __FILE__, __LINE__, path, why);
    vornThing_RebuildFreeList();
    vornMain_CloseWorld();
    return 0;
}

// Every record whole, none longer than a message, and the end record last: null, or what is wrong.
const char* CheckRecords(tByteReader r)
{
    // The reader is passed by value, so walking it to the end leaves the caller's at the first
    // record. No bytes left before an end record means a cut file; a few bytes, too few for a
    // record header, mean a cut record.
    for (;;)
    {
        if (stdBytes_Remaining(&r) == 0) return "the file is cut short";
        if (stdBytes_Remaining(&r) < VORNNETMSG_RECORD_HEADER_SIZE) return "a record is cut short";
        const uint16_t id = stdBytes_ReadU16(&r);
        stdBytes_ReadU16(&r);
        const uint32_t length = stdBytes_ReadU32(&r);
        if (length > VORNNETMSG_PAYLOAD_SIZE) return "a record is longer than a message";
        // Tested before the skip, so a length that reaches past the end of the file is reported
        // here and the walk never leaves the data.
        if (stdBytes_Remaining(&r) < length) return "a record is cut short";
        stdBytes_Skip(&r, length);
        // The first record with the end id stops the walk, whatever follows. It passes only with
        // length 0 and no byte left after it.
        if (id == VORNSAVEGAME_END_ID) return length == 0 && stdBytes_Remaining(&r) == 0 ? nullptr : "data follows the end";
    }
}

// Opens the named level, or resets the open one when it is the same level.
bool OpenLevel(const char* level)
{
    vornWorld* world = vornWorld_current;
    // The comparison is exact. vornSaveGame_LoadFile passes a lowercased name, so a world whose
    // fileName differs in case is closed and opened again.
    if (vornMain_IsWorldOpen() && world && std::strcmp(world->fileName, level) == 0)
    {
        // The open world is kept, and its things are still in place on return;
        // vornSaveGame_LoadFile frees them before it replays the records.
        vornWorld_ResetSyncMarks(world);
        return true;
    }
    vornMain_CloseWorld();
    return vornMain_OpenWorldForLoad(level) != 0;
}

// The mode block from a file, with this session's own bits kept as they are.
void RestoreMode(const vornModeBlock& saved)
{
    vornModeBlock m = saved;
    // The engine mode is in the file but is not taken from it.
    m.engineMode = vornMode_block.engineMode;
    m.submodeFlags = (saved.submodeFlags & ~SESSION_SUBMODES) | (vornMode_block.submodeFlags & SESSION_SUBMODES);
    // For example, a saved 0x103 in a session with 0x004 gives 0x003: the file's 0x100 is masked
    // out, and the session has none to add.
    m.debugFlags = (saved.debugFlags & ~SESSION_DEBUG) | (vornMode_block.debugFlags & SESSION_DEBUG);
    // A file's value outside 0..2 is pulled to the nearest end: 7 becomes 2 and -1 becomes 0.
    m.difficulty = std::clamp(saved.difficulty, 0, 2);
    vornMode_block = m;
}
} // namespace

int vornSaveGame_Startup()
{
    // A second start returns 0 and leaves a waiting operation untouched.
    if (started) return 0;
    pending = VORNSAVEGAME_NONE;
    pendingPath[0] = 0;
    current = vornSaveHeader{};
    // The hooks are the game's link step's, set before the engine starts.
    started = true;
    return 1;
}

void vornSaveGame_Shutdown()
{
    // A waiting operation is dropped, not performed. The hooks stay set for a later start.
    pending = VORNSAVEGAME_NONE;
    started = false;
}

void vornSaveGame_SetHooks(const vornSaveGameHooks* table)
{
    // The table is copied, so the caller need not keep it; null clears every slot.
    hooks = table ? *table : vornSaveGameHooks{};
}

const vornSaveGameHooks* vornSaveGame_GetHooks()
{
    return &hooks;
}

int vornSaveGame_MakePath(char* buf, size_t size, const char* file)
{
    if (!buf || size == 0 || !file) return 0;
    // Emptied before the checks, so a refused name leaves an empty string and not the buffer's old
    // content.
    buf[0] = 0;
    // The empty name passes on purpose: it asks for the folder itself.
    if (*file && !PlainName(file)) return 0;
    const char* user = platFile_UserFolder();
    if (!user) return 0;
    // The player's name narrowed as the player folders are named.
    const vornPlayerInfo& player = vornPlayer_slots[std::clamp(vornPlayer_localSlot, 0, VORNPLAYER_MAX - 1)];
    char name[VORNPLAYER_NAME_SIZE];
    int i = 0;
    // Characters up to 255 keep their value as one byte and higher ones become '?', so different
    // names can narrow to the same folder name.
    for (; player.name[i] && i < VORNPLAYER_NAME_SIZE - 1; ++i)
        name[i] = player.name[i] > 255 ? '?' : static_cast<char>(player.name[i]);
    name[i] = 0;
    // No profile named yet: the saves go straight into the players' folder.
    if (*name && !PlainName(name)) return 0;
    // With user folder "u", player "Ann" and file "a.ozs" this gives "u/player/Ann/a.ozs"; without
    // a player name "u/player/a.ozs"; with an empty file "u/player/Ann/".
    const int n = *name ? stdString_Format(buf, size, "%s/player/%s/%s", user, name, file)
                        : stdString_Format(buf, size, "%s/player/%s", user, file);
    // A length equal to size is already too long, since the terminator needs a place. The buffer
    // is emptied so that no shortened path, which would name another file, can be used.
    if (n <= 0 || static_cast<size_t>(n) >= size)
    {
        buf[0] = 0;
        return 0;
    }
    return 1;
}

int vornSaveGame_Save(const char* file, int overwrite, int remember, const char16_t* description)
{
    const vornThing* local = LocalThing();
    // vornSaveGame_WriteFile tests for a dead player again, because the player can die between the
    // request and its processing.
    if (Multiplayer() || (local && (local->flags & VORNTHING_DEAD))) return 0;
    char path[sizeof pendingPath];
    if (!file || !*file || !vornSaveGame_MakePath(path, sizeof path, file)) return 0;
    if (!overwrite && Exists(path)) return 0;
    char folder[sizeof pendingPath];
    if (vornSaveGame_MakePath(folder, sizeof folder, ""))
    {
        // The player's folder and the one above it; either may exist already.
        char root[sizeof pendingPath];
        // The upper folder is made first, since the player's folder cannot be created without it.
        // The results are not tested: a folder that is really missing shows when the temporary
        // file cannot be opened.
        stdString_Format(root, sizeof root, "%s/player", platFile_UserFolder());
        stdFileUtil_MkDir(root);
        stdFileUtil_MkDir(folder);
    }
    vornSaveGame_FillHeader(description, file);
    pending = VORNSAVEGAME_SAVE;
    stdString_SafeCopy(pendingPath, path, sizeof pendingPath);
    pendingRemember = remember;
    return 1;
}

int vornSaveGame_Load(const char* file, int respawnAfter, int remember)
{
    char path[sizeof pendingPath];
    if (!file || !*file || !vornSaveGame_MakePath(path, sizeof path, file)) return 0;
    if (!Exists(path))
    {
        // A save that is not there is a normal answer (a restart without its level-start save); one
        // that is there and cannot be read (a folder or a pipe under its name) is told.
        tPlatFileInfo info;
        if (platFile_GetInfo(path, &info))
            stdCore_host->printError("%s(%d): Cannot read the saved game '%s'.\n", __FILE__, __LINE__, path);
        return 0;
    }
    if (!vornMain_IsWorldOpen()) return vornSaveGame_LoadFile(path);
    pending = respawnAfter ? VORNSAVEGAME_LOAD_RESPAWN : VORNSAVEGAME_LOAD;
    stdString_SafeCopy(pendingPath, path, sizeof pendingPath);
    pendingRemember = remember;
    return 1;
}

int vornSaveGame_GetPending()
{
    return pending;
}

int vornSaveGame_Process()
{
    const int op = pending;
    // Cleared before the work starts, so a request made by a hook or handler during it stays for
    // the next call, and a failed operation is not repeated.
    pending = VORNSAVEGAME_NONE;
    switch (op)
    {
    case VORNSAVEGAME_SAVE:
        lastSaveWritten = vornSaveGame_WriteFile(pendingPath, pendingRemember);
        // The return value tells whether a load was performed, not whether the save succeeded;
        // that is kept in lastSaveWritten.
        return 0;
    case VORNSAVEGAME_LOAD:
    case VORNSAVEGAME_LOAD_RESPAWN:
        if (!vornSaveGame_LoadFile(pendingPath))
        {
            // A failed load also returns 1, because the world the caller was working with may have
            // been closed.
            vornMain_SetLevelEnded();
            return 1;
        }
        // The thing is looked up after the load, since the one from before it has been freed or
        // replaced.
        if (op == VORNSAVEGAME_LOAD_RESPAWN && LocalThing()) vornPlayer_Respawn(LocalThing());
        return 1;
    default:
        return 0;
    }
}

int vornSaveGame_LastSaveWritten()
{
    return lastSaveWritten;
}

// The fields add up to VORNSAVEGAME_HEADER_SIZE: 4 for the version, 2 * 128 for the names, 2 * 4
// for health, 200 * 4 for the bins and 256 * 2 for the description make 1580. A changed field
// changes the size and the format.
int vornSaveGame_WriteHeader(tByteWriter* w, const vornSaveHeader* h)
{
    stdBytes_WriteI32(w, h->version);
    vornCodec_WriteName(w, h->episodeName, VORNSAVEGAME_NAME_SIZE);
    vornCodec_WriteName(w, h->levelFile, VORNSAVEGAME_NAME_SIZE);
    stdBytes_WriteF32(w, h->health);
    stdBytes_WriteF32(w, h->maxHealth);
    for (float amount : h->bins)
        stdBytes_WriteF32(w, amount);
    for (int i = 0; i < VORNSAVEGAME_DESCRIPTION_SIZE; ++i)
        stdBytes_WriteU16(w, i < VORNSAVEGAME_DESCRIPTION_SIZE - 1 ? static_cast<uint16_t>(h->description[i]) : 0);
    return stdBytes_WriterOk(w);
}

int vornSaveGame_ReadHeader(tByteReader* r, vornSaveHeader* h)
{
    *h = vornSaveHeader{};
    h->version = stdBytes_ReadI32(r);
    // When the first name is bad the second is not read, and the fields after it come from the
    // wrong place. The result is then 0, so the caller must not use the header.
    const bool names = vornCodec_ReadName(r, h->episodeName, VORNSAVEGAME_NAME_SIZE) &&
                       vornCodec_ReadName(r, h->levelFile, VORNSAVEGAME_NAME_SIZE);
    h->health = stdBytes_ReadF32(r);
    h->maxHealth = stdBytes_ReadF32(r);
    for (float& amount : h->bins)
        amount = stdBytes_ReadF32(r);
    for (char16_t& c : h->description)
        c = static_cast<char16_t>(stdBytes_ReadU16(r));
    // The file may hold 256 units without a zero; this bounds the text all the same.
    h->description[VORNSAVEGAME_DESCRIPTION_SIZE - 1] = 0;
    return stdBytes_ReaderOk(r) && names && h->version == VORNSAVEGAME_VERSION ? 1 : 0;
}

int vornSaveGame_WriteFile(const char* path, int remember)
{
    const vornThing* local = LocalThing();
    if (!path || (local && (local->flags & VORNTHING_DEAD)) || !vornWorld_current) return 0;
    char temporary[sizeof pendingPath + 8];
    if (stdString_Format(temporary, sizeof temporary, "%s%s", path, TEMPORARY_SUFFIX) <= 0 ||
        !stdConffile_OpenWrite(temporary))
        return 0;
    // From here to the line that restores the mode there must be no early return, or the session
    // would stay in save mode. Failures are therefore gathered in written.
    const uint32_t syncMode = vornNetMsg_syncMode;
    vornNetMsg_syncMode = VORNNETMSG_SAVE;
    // Takes away a failure left from earlier, so that the test after the records speaks of this
    // file alone.
    vornNetMsg_TakeSaveWriteFailure();

    uint8_t head[VORNSAVEGAME_HEADER_SIZE];
    tByteWriter w = stdBytes_Writer(head, sizeof head);
    bool written = vornSaveGame_WriteHeader(&w, &current) && stdConffile_Write(head, sizeof head);
    written = written && (!hooks.writeGameData || hooks.writeGameData());
    // 32 bytes of level name, 4 of game time and six mode values of 4 bytes each: 60 bytes, which
    // vornSaveGame_LoadFile reads back in this order.
    uint8_t block[VORNSAVEGAME_LEVEL_SIZE + 4 + VORNSAVEGAME_MODE_SIZE];
    w = stdBytes_Writer(block, sizeof block);
    vornCodec_WriteName(&w, vornWorld_current->fileName, VORNSAVEGAME_LEVEL_SIZE);
    stdBytes_WriteU32(&w, vornTime_gameTimeMs);
    const vornModeBlock& m = vornMode_block;
    stdBytes_WriteI32(&w, m.engineMode);
    stdBytes_WriteU32(&w, m.submodeFlags);
    stdBytes_WriteU32(&w, m.worldLoadFlags);
    stdBytes_WriteU32(&w, m.debugFlags);
    stdBytes_WriteI32(&w, m.difficulty);
    stdBytes_WriteU32(&w, m.mapModeFlags);
    written = written && stdBytes_WriterOk(&w) && stdConffile_Write(block, sizeof block);
    if (written)
    {
        vornSaveGame_WriteWorldState(VORNNETMSG_SAVE);
        // Called before the end record, so that a record written by the hook still lies inside the
        // part a load accepts.
        if (hooks.afterSave) hooks.afterSave();
        // The end record: a file cut at a record boundary is told from a whole one.
        vornNetMsg end{};
        end.id = VORNSAVEGAME_END_ID;
        written = vornNetMsg_WriteRecord(&end) != 0;
    }
    // The failure flag is taken first, so it is cleared even when written is already false.
    written = !vornNetMsg_TakeSaveWriteFailure() && written;
    vornNetMsg_syncMode = syncMode;

    // Only a file that reached the disk whole replaces the old save.
    const bool closed = stdConffile_CloseWrite() != 0;
    // The file is closed before this test in every case, so the rename and the deletion below work
    // on a closed file.
    if (!written || !closed || !stdFileUtil_Rename(temporary, path))
    {
        stdFileUtil_DelFile(temporary);
        stdCore_host->printError("%s(%d): Cannot write the saved game '%s'.\n", __FILE__, __LINE__, path);
        return 0;
    }
    RememberLast(path);
    if (remember) vornConsole_ShowMessage(vornStrings_Get("GAME_SAVED"));
    return 1;
}

int vornSaveGame_WriteWorldState(uint32_t channelMask)
{
    // The senders' channel has to match the mode set by the caller; vornSaveGame_WriteFile sets
    // VORNNETMSG_SAVE before it calls this.
    if (!(channelMask & vornNetMsg_syncMode)) return 0;
    vornWorld* world = vornWorld_current;
    if (!world) return 1;
    const int32_t target = VORNNETMSG_TO_ALL;
    // highestThing is an index, not a count, so the loop includes it.
    for (int32_t i = 0; world->things && i <= world->highestThing; ++i)
    {
        vornThing* thing = &world->things[i];
        if (!vornThing_IsLasting(thing)) continue;
        vornNetThing_SendFull(thing, target, channelMask);
        if (thing->render.puppet && thing->animClass && thing->puppet)
            vornNetWorld_SendPuppetTracks(thing, target, channelMask);
    }
    // A second pass, so that every lasting thing's full record precedes the first attachment. In
    // one pass, thing 3 attached to thing 10 would have its attachment replayed before thing 10 is
    // there.
    for (int32_t i = 0; world->things && i <= world->highestThing; ++i)
    {
        vornThing* thing = &world->things[i];
        if (!vornThing_IsLasting(thing) || !thing->attachFlags) continue;
        // A thing moved by physics gets an attachment record only when bit 0x8 is set; with
        // another move type, being attached is enough.
        if ((thing->attachFlags & 0x8) || thing->moveType != VORNTHING_MOVE_PHYSICS)
            vornNetThing_SendAttach(thing, target, channelMask, 1);
    }
    for (int i = 0; i <= vornAI_GetHighestActor(); ++i)
    {
        const vornAIActor* actor = vornAI_GetActor(i);
        if (actor && actor->thing && vornThing_IsLasting(actor->thing))
            vornNetWorld_SendAIBlock(actor, target, channelMask);
    }
    // Instances of the static world are written too, after those of the level; either world may be
    // null.
    for (const vornWorld* w : {world, vornWorld_static})
        for (uint32_t i = 0; w && w->instances && i < w->instanceCount; ++i)
            vornNetCog_SendState(&w->instances[i], target, channelMask);
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
        vornNetWorld_SendSurface(&world->surfaces[i], target, channelMask);
    for (uint32_t i = 0; i < world->sectorCount; ++i)
        vornNetWorld_SendSector(&world->sectors[i], target, channelMask);
    if (vornThing* local = LocalThing())
        for (int bin = 0; bin < VORNSAVEGAME_BINS; ++bin)
            if (const vornItemBin* b = vornInventory_BinAt(bin); b && (b->flags & VORNBIN_DEFINED))
                vornNetWorld_SendInventoryBin(local, bin, target, channelMask);
    vornValueAnim_SyncAll(channelMask);
    for (const vornTimedEvent* e = vornTimedTask_GetQueue(); e; e = e->next)
        vornNetWorld_SendTimedEvent(e, target, channelMask);
    vornNetWorld_SendPalEffects(target, channelMask);
    vornNetWorld_SendCamera(target, channelMask);
    vornSoundMixer_SyncLooping();
    vornNetWorld_SendGlobalState(target, channelMask);
    return 1;
}

int vornSaveGame_LoadFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!path || !ReadWhole(path, &bytes))
    {
        // Nothing has been touched yet, so this path does not go through Fail and an open world
        // stays open.
        stdCore_host->printError("%s(%d): Cannot read the saved game '%s'.\n", __FILE__, __LINE__, path ? path : "");
        return 0;
    }
    tByteReader r = stdBytes_Reader(bytes.data(), bytes.size());
    vornSaveHeader header;
    if (!vornSaveGame_ReadHeader(&r, &header)) return Fail(path, "not a saved game of this version");
    // The block carries no length that is read here, so the hook must consume exactly what
    // writeGameData wrote: the level name is read from where it stops.
    if (hooks.readGameData && !hooks.readGameData(&r)) return Fail(path, "the game's data is damaged");
    char level[VORNSAVEGAME_LEVEL_SIZE];
    if (!vornCodec_ReadName(&r, level, sizeof level)) return Fail(path, "the level name is damaged");
    stdString_ToLower(level);
    if (!*level || !platFile_IsSafeName(level)) return Fail(path, "the level name is not a safe name");
    // The header names the level the save screens show and choose by: a world of another level is
    // not this save's.
    if (!platFile_SameNameBlind(level, header.levelFile)) return Fail(path, "the world is of another level than the header's");
    const uint32_t time = stdBytes_ReadU32(&r);
    vornModeBlock mode;
    mode.engineMode = stdBytes_ReadI32(&r);
    mode.submodeFlags = stdBytes_ReadU32(&r);
    mode.worldLoadFlags = stdBytes_ReadU32(&r);
    mode.debugFlags = stdBytes_ReadU32(&r);
    mode.difficulty = stdBytes_ReadI32(&r);
    mode.mapModeFlags = stdBytes_ReadU32(&r);
    // One test covers the time and all six mode values; none of them is used before it.
    if (!stdBytes_ReaderOk(&r)) return Fail(path, "the file is cut short");
    // The records' framing is checked whole before the level is touched.
    if (const char* why = CheckRecords(r)) return Fail(path, why);
    // From here on the running world changes, and a failure can no longer leave the earlier game
    // in place.
    if (!OpenLevel(level)) return Fail(path, "the level does not open");

    vornSoundMixer_StopAll();
    vornValueAnim_Reset();
    vornTimedTask_Reset();
    stdPalEffects_FreeAll();
    stdPalEffects_EnableStages(1, 1, 1, 1);
    if (hooks.loadBeforeWorldState) hooks.loadBeforeWorldState();
    // Set before the replay because each message is stamped with the game time, and set again at
    // the end so that the game resumes at the saved time whatever the replay did to the clock.
    vornTime_Set(time);
    RestoreMode(mode);
    // A record carries no name: a slot that comes back with the same incarnation (its signature) keeps
    // the name the world file gave it.
    struct tName
    {
        uint32_t signature;
        char name[sizeof vornThing::name];
    };
    std::vector<tName> names;
    if (vornWorld* world = vornWorld_current; world && world->things)
        for (int32_t i = 0; i <= world->highestThing; ++i)
        {
            // A free slot is noted with signature 0, which the restoring loop skips.
            tName n{world->things[i].type != VORNTHING_FREE ? world->things[i].signature : 0, {}};
            std::memcpy(n.name, world->things[i].name, sizeof n.name);
            names.push_back(n);
        }
    // Must follow the gathering of the names, which reads the slots that this frees.
    vornThing_FreeAll(vornWorld_current);

    vornNetMsg* msg = &vornNetMsg_buffer;
    bool ended = false;
    // Records no handler knows (a later version's, or damage that kept the framing) are skipped; the
    // log says so once for the file.
    int unknown = 0;
    uint16_t firstUnknown = 0;
    while (!ended)
    {
        if (stdBytes_Remaining(&r) == 0) return Fail(path, "the file is cut short");
        // A record cut short, a length past a message's payload and a tail too short for a record
        // header all fail here, before any byte reaches the message.
        if (!vornNetMsg_ReadRecordForm(&r, msg)) return Fail(path, "a record is damaged");
        if (msg->id == VORNSAVEGAME_END_ID)
        {
            if (msg->length != 0 || stdBytes_Remaining(&r) != 0) return Fail(path, "data follows the end");
            ended = true;
            continue;
        }
        msg->sender = 0;
        msg->timeStamp = vornTime_gameTimeMs;
        // Copied because msg is the shared message buffer, which a handler may fill again before
        // the refusal text needs the id.
        const uint16_t id = msg->id;
        // The count rises only for ids without a handler, and the id is kept only while the count
        // was still 0: unknown ids 90, 91, 90 give a count of 3 and a first of 90.
        if (!vornNetMsg_GetHandler(id) && !unknown++) firstUnknown = id;
        if (!vornNetMsg_Dispatch(msg))
        {
            char why[64];
            stdString_Format(why, sizeof why, "message %d was refused", static_cast<int>(id));
            return Fail(path, why);
        }
    }
    if (unknown)
        stdCore_host->printWarning("%s(%d): The saved game '%s' holds %d record(s) of unknown ids (the first: %d); "
                                   "they were skipped.\n",
                                   __FILE__, __LINE__, path, unknown, static_cast<int>(firstUnknown));
    // The records have filled slots by index since everything was freed, so the free list is built
    // anew from what is now in use.
    vornThing_RebuildFreeList();
    // The replay can change highestThing, so the loop stops at the shorter of the old and the new
    // range.
    for (size_t i = 0; i < names.size() && static_cast<int32_t>(i) <= vornWorld_current->highestThing; ++i)
    {
        vornThing& thing = vornWorld_current->things[i];
        // The same index is not enough: a slot with signature 77 before and 78 now holds another
        // thing and keeps the name it has.
        if (thing.type != VORNTHING_FREE && names[i].signature && thing.signature == names[i].signature)
            std::memcpy(thing.name, names[i].name, sizeof thing.name);
    }
    vornPlayer_SetLocal(0);
    if (hooks.loadDone) hooks.loadDone();
    // Taken over only now, so a failed load leaves the previous header in place.
    current = header;
    RememberLast(path);
    vornTime_Set(time);
    if (vornCamera_current) vornCamera_SetCurrent(vornCamera_current);
    return 1;
}

void vornSaveGame_LevelStart()
{
    if (Multiplayer() || !vornWorld_current) return;
    char name[VORNSAVEGAME_NAME_SIZE];
    vornMain_AutoSaveName(name, sizeof name, vornWorld_current->fileName);
    // Overwrites this level's earlier start save, shows no message, and lets the file name serve
    // as description. This is only a request; the file is written by the next
    // vornSaveGame_Process.
    vornSaveGame_Save(name, 1, 0, nullptr);
}
