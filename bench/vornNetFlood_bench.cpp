// The host's own work in one tick of a game under a flood from a machine that holds a player slot,
// beside the same tick in a quiet game. Host and client are nodes of this process over UDP on
// loopback; the client's messages are ones the host takes from any joined machine, and the handler
// reads every payload field as a handler of the game does. Between two ticks (not timed) the client
// sends what it would send in that time, paced in real time so that the host's rate rule sees what a
// real game sees; each timed iteration is the host's tick receive path: the message stream's receive
// pass over the session and the transport.
//   Quiet:     one message a tick, an honest player's position.
//   NearTheRate: 60 messages a tick (3000 a second), near the most a machine may send and stay
//              connected (4000 a second; the pacing's jitter bunches ticks, so 3900 gets cut off).
//   Burst:     1900 messages at once every half second, as a flood arrives in the second before
//              the machine is cut off: what waits is bounded, and one pass takes at most its budget.

#include "benchNetHooks.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "stdComm.h"

#include "platNet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
constexpr uint16_t FLOOD_ID = 39; // taken from any machine with a slot
constexpr uint32_t PAYLOAD = 64;

int32_t& floodId = benchNetClientId;
int64_t handled = 0;
float sink = 0;


int ReadEveryField(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    float sum = 0;
    for (uint32_t i = 0; i < PAYLOAD / 4; ++i)
        sum += stdBytes_ReadF32(&r);
    sink += sum;
    ++handled;
    return vornNetMsg_ReadAll(&r);
}

struct tFloodPair
{
    bool ok = false;

    tFloodPair()
    {
        vornNetMsg_Startup();
        vornNetSession_Startup();
        vornNetMsg_SetHooks(&BENCH_NET_HOOKS);
        const vornNetMsgTransport transport = {.send = vornNetSession_Send, .receive = vornNetSession_Receive};
        vornNetMsg_SetTransport(&transport);
        vornNetMsg_SetHandler(FLOOD_ID, ReadEveryField);
        platNet_SelectNode(0);
        stdComm_SetHostPort(0);
        vornNetSession_OpenConnection(0);
        tCommSession session{};
        session.maxPlayers = 4;
        if (vornNetSession_HostSession(&session) != 0) return;
        platNetSession hosted{};
        platNet_GetSession(&hosted);
        platNet_SelectNode(1);
        platNetSession found[1];
        int count = 0;
        platNet_FindSessions("127.0.0.1", hosted.port, hosted.application, 2000, found, 1, &count);
        if (count != 1 || platNet_Join(&found[0], nullptr) != PLATNET_OK) return;
        floodId = platNet_CreatePlayer(u"flood", nullptr);
        platNet_SelectNode(0);
        vornNetMsg_syncMode = VORNNETMSG_NETWORK;
        vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
        ok = floodId != 0;
    }

    ~tFloodPair()
    {
        vornNetMsg_syncMode = 0;
        vornNetMsg_receiveEnabled = 0;
        platNet_SelectNode(1);
        platNet_Close();
        platNet_SelectNode(0);
        vornNetMsg_SetHooks(nullptr);
        vornNetMsg_SetTransport(nullptr);
        vornNetSession_Shutdown();
        vornNetMsg_Shutdown();
    }

    // The client's messages of one interval, sent as the stream frames them.
    static void Send(int messages)
    {
        platNet_SelectNode(1);
        uint8_t frame[4 + PAYLOAD];
        frame[0] = FLOOD_ID & 0xFF;
        frame[1] = FLOOD_ID >> 8;
        frame[2] = frame[3] = 0;
        for (int i = 0; i < messages; ++i)
        {
            for (uint32_t b = 0; b < PAYLOAD; ++b)
                frame[4 + b] = static_cast<uint8_t>(b + i);
            platNet_Send(floodId, 0, frame, sizeof frame);
        }
        platNet_Flush();
        platNet_SelectNode(0);
    }
};

// args: messages sent between two ticks, the interval in ms
void HostTick(benchmark::State& state)
{
    const int perInterval = static_cast<int>(state.range(0));
    const auto interval = std::chrono::milliseconds(state.range(1));
    tFloodPair pair;
    if (!pair.ok) return state.SkipWithError("the pair did not connect");
    handled = 0;
    int64_t ticks = 0;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        state.PauseTiming();
        tFloodPair::Send(perInterval);
        next += interval;
        std::this_thread::sleep_until(next);
        platNet_SelectNode(0);
        state.ResumeTiming();
        vornNetMsg_ReceiveAll();
        ++ticks;
    }
    platNet_SelectNode(0);
    const platNetStats* stats = platNet_GetStats();
    state.counters["handled_per_tick"] = static_cast<double>(handled) / static_cast<double>(ticks);
    state.counters["cut_off"] = stats->disconnected;
    state.counters["dropped_waiting"] = stats->overQueue;
}
} // namespace

BENCHMARK(HostTick)->Name("HostTick/Quiet")->Args({1, 20})->Iterations(250);
BENCHMARK(HostTick)->Name("HostTick/NearTheRate")->Args({60, 20})->Iterations(250);
BENCHMARK(HostTick)->Name("HostTick/Burst")->Args({1900, 500})->Iterations(16);
