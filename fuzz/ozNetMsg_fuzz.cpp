// The message stream's handlers, the game's own among them (blades, weapon meshes, the first-person
// model, characters, texts, the end of the level, team changes), fed arbitrary records into the sample
// level as a hostile peer or a damaged save would feed them. The sample game folder (made by fuzz/seed)
// is opened as the game opens it and the engine and the game's modules start from their one start-up
// table each. The input's first byte chooses the kind of game (single play, host or client), who sends
// (the host or the other player) and the multiplayer game flags; every record after it is handled as
// received. Afterwards the world must still hold together (every thing in use in one of the level's
// sectors, listed there once), every blade's length must be a number, and every thing in use that
// points at a game record must point into the records' arrays, at the record that names it.
#include "fuzzGame.h"
#include "fuzzWorld.h"

#include "ozPlayer.h"
#include "ozSaber.h"

#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBytes.h"

#include <cmath>

namespace
{
constexpr int32_t HOST = 100, OTHER = 200;
constexpr const char* TARGET = "ozNetMsg";
vornNetMsgHooks single{};

bool Start()
{
    FuzzGame_Start(TARGET);
    single = *vornNetMsg_GetHooks();
    return true;
}

void OpenLevel()
{
    if (!vornMain_IsWorldOpen()) FuzzGame_OpenLevel(TARGET);
}

// A two-player game: this machine is the host (slot 0) or the other player (slot 1).
void Multiplayer(bool host, uint32_t gameFlags)
{
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    vornMultiplayer_host = host ? 1 : 0;
    vornMultiplayer_hostId = HOST;
    vornMultiplayer_gameFlags = gameFlags;
    vornNetMsgHooks hooks = single;
    hooks.playerOfNetId = [](int32_t id) { return id == HOST ? 0 : id == OTHER ? 1 : -1; };
    hooks.netIdOfSlot = [](int slot) { return slot == 0 ? HOST : slot == 1 ? OTHER : 0; };
    vornNetMsg_SetHooks(&hooks);
}

void Single()
{
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
    vornMultiplayer_host = 0;
    vornMultiplayer_hostId = 0;
    vornMultiplayer_gameFlags = 0;
    vornNetMsg_SetHooks(&single);
}

bool IsRecord(const void* p)
{
    const auto* rec = static_cast<const ozPlayerInfo*>(p);
    return (rec >= ozPlayer_records && rec < ozPlayer_records + OZPLAYER_MAX_RECORDS) ||
           (rec >= ozPlayer_armed && rec < ozPlayer_armed + OZPLAYER_MAX_ARMED);
}

// A record may outlive its thing (the engine frees things under the level's records); what must hold
// is that every thing in use that points at a record is that record's thing.
void CheckGame(const vornWorld* world)
{
    FuzzWorld_CheckThings(world, TARGET);
    for (const ozPlayerInfo* records : {ozPlayer_records, ozPlayer_armed})
        for (int i = 0; i < (records == ozPlayer_records ? OZPLAYER_MAX_RECORDS : OZPLAYER_MAX_ARMED); ++i)
            FuzzWorld_Check(std::isfinite(records[i].fullLength) && std::isfinite(records[i].bladeBeam.length), TARGET,
                            "a blade's length is not a number");
    FuzzWorld_Check(ozPlayer_recordCount >= 0 && ozPlayer_recordCount <= OZPLAYER_MAX_RECORDS &&
                        ozPlayer_armedCount >= 0 && ozPlayer_armedCount <= OZPLAYER_MAX_ARMED,
                    TARGET, "a record count past its array");
    for (int32_t i = 0; world->things && i <= world->highestThing; ++i)
    {
        const vornThing& thing = world->things[i];
        if (thing.type == VORNTHING_FREE || !thing.gameData) continue;
        FuzzWorld_Check(IsRecord(thing.gameData), TARGET, "a thing points at something that is no game record");
        FuzzWorld_Check(static_cast<const ozPlayerInfo*>(thing.gameData)->owner == &thing, TARGET,
                        "a thing points at a record that serves another thing");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    OpenLevel();
    if (size < 1) return 0;
    // Bits 0-1: single play, host, other player; bit 2: the host sends; bits 3-7: game flags 0x1, 0x20,
    // 0x100 and two more of the rules'.
    const uint8_t mode = data[0];
    const uint32_t flags = ((mode & 0x08) ? 0x1u : 0) | ((mode & 0x10) ? 0x20u : 0) | ((mode & 0x20) ? 0x100u : 0) |
                           ((mode & 0x40) ? 0x4u : 0) | ((mode & 0x80) ? 0x8u : 0);
    if ((mode & 3) == 1 || (mode & 3) == 2) Multiplayer((mode & 3) == 1, flags);
    const int32_t sender = (mode & 4) ? HOST : OTHER;

    tByteReader r = stdBytes_Reader(data + 1, size - 1);
    vornNetMsg* msg = &vornNetMsg_buffer;
    for (int records = 0; records < 64 && vornNetMsg_ReadRecordForm(&r, msg); ++records)
    {
        msg->sender = sender;
        vornNetMsg_Dispatch(msg);
        if (!vornWorld_current) break;
        vornThing_TickAll(0.01f, 10);
        CheckGame(vornWorld_current);
    }
    Single();
    // A frame of the whole engine, in single play, with what the messages left behind.
    if (vornWorld_current)
    {
        FuzzGame_now += 20;
        vornMain_Tick();
        if (vornWorld_current) CheckGame(vornWorld_current);
    }
    return 0;
}
