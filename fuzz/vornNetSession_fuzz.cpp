// Arbitrary datagrams to a host with a level open, as a hostile peer would send them. The engine is
// started through its one start-up table; a level of two rooms with two player things and a crate is
// built in memory, this machine hosts it in slot 0 and a client sits in slot 1. The input is a run of
// datagrams, each a sender byte (this machine's client, a stranger, or nobody), a 16-bit length and
// that many bytes; each is taken as the session takes a datagram (under 4 or over 2052 bytes dropped)
// and handed to the message stream's receive loop, and the multiplayer rules tick between them.
// Afterwards the host must still be the host, in slot 0, with its player table in bounds.
#include "fuzzEngine.h"

#include "support/playersLevel.h"

#include "vornMain.h"
#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"
#include "vornPlayer.h"

#include "vornMode.h"
#include "vornThing.h"
#include "vornTimedTask.h"

#include "stdBytes.h"

#include <cstdlib>
#include <deque>
#include <vector>

namespace
{
constexpr int32_t HOST = 100;
constexpr int32_t CLIENT = 200;
constexpr int32_t STRANGER = 300;

bool Start()
{
    FuzzEngine_Start();
    return true;
}

struct tDatagram
{
    int32_t from;
    std::vector<uint8_t> bytes;
};
std::deque<tDatagram> waiting;

int Send(const vornNetMsg*, int32_t)
{
    return 1;
}

int Receive(vornNetMsg* msg)
{
    while (!waiting.empty())
    {
        const tDatagram d = std::move(waiting.front());
        waiting.pop_front();
        if (vornNetSession_TakeDatagram(d.bytes.data(), d.bytes.size(), d.from, msg)) return 1;
    }
    return 0;
}

constexpr vornNetMsgTransport fuzzTransport = {.send = Send, .receive = Receive};

void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "vornNetSession: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    levelKit::PlayersLevel level;
    vornWorld* world = level.Build();

    // This machine hosts: slot 0 is its player, slot 1 a client's.
    vornNetMsg_SetTransport(&fuzzTransport);
    vornNetSession_SetHostPlayerId(HOST);
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    vornNetMsg_syncMode = VORNNETMSG_NETWORK;
    vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
    vornMultiplayer_host = 1;
    vornMultiplayer_on = 1;
    vornMultiplayer_hostId = HOST;
    vornPlayer_AttachSlot(0, HOST);
    vornPlayer_SetLocal(0);
    vornPlayer_AttachSlot(1, CLIENT);

    tByteReader r = stdBytes_Reader(data, size);
    for (int datagrams = 0; datagrams < 64 && stdBytes_Remaining(&r) >= 3; ++datagrams)
    {
        const uint8_t who = stdBytes_ReadU8(&r);
        const uint16_t length = stdBytes_ReadU16(&r);
        const size_t take = length < stdBytes_Remaining(&r) ? length : stdBytes_Remaining(&r);
        tDatagram d{who % 3 == 0 ? CLIENT : who % 3 == 1 ? STRANGER : 0, std::vector<uint8_t>(take)};
        stdBytes_ReadBytes(&r, d.bytes.data(), take);
        waiting.push_back(std::move(d));
        vornNetMsg_ReceiveAll();
        vornMultiplayer_Tick(20);
        vornThing_TickAll(0.02f, 20);
        Check(vornMultiplayer_host == 1 && vornMultiplayer_hostId == HOST, "the host stopped being the host");
        Check(vornPlayer_slots[0].netId == HOST, "slot 0 lost the host's id");
        Check(vornPlayer_count >= 0 && vornPlayer_count <= VORNPLAYER_MAX, "the player count left the table");
    }

    waiting.clear();
    vornTimedTask_Reset();
    vornTimedTask_Set(2, nullptr, 0, 0);
    vornNetMsg_ClearPending();
    vornNetMsg_SetTransport(nullptr);
    vornNetMsg_syncMode = 0;
    vornNetMsg_receiveEnabled = 0;
    vornMultiplayer_host = 0;
    vornMultiplayer_on = 0;
    vornMode_block.submodeFlags = 0;
    vornPlayer_Close();
    for (vornPlayerInfo& p : vornPlayer_slots)
        p = vornPlayerInfo{};
    vornPlayer_count = 0;
    vornWorld_Delete(world);
    vornWorld_current = nullptr;
    return 0;
}
