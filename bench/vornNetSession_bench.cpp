// Messages per second through the message stream and the network session over UDP on loopback,
// beside a plain ENet loop sending and receiving the same bytes between two ENet hosts of this
// process. Each round sends 32 messages of 64 payload bytes from the host to the client and takes
// them off the client's side; a message lost on the way is counted as not processed.

#include "benchNetHooks.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "stdComm.h"

#include "platNet.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>
#include <cstring>

namespace
{
constexpr int ROUND = 32;
constexpr uint32_t PAYLOAD = 64;
constexpr int WAIT_MS = 200;

int32_t& clientId = benchNetClientId;


// Takes up to `count` waiting messages off the current node, waiting a little for late ones.
int TakeMessages(int count)
{
    int got = 0;
    uint8_t buffer[PLATNET_MAX_MESSAGE];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (got < count && std::chrono::steady_clock::now() < end)
    {
        size_t size = sizeof buffer;
        int32_t from = 0;
        if (platNet_Receive(&from, buffer, &size) == PLATNET_MESSAGE) ++got;
    }
    return got;
}

void StreamAndSession(benchmark::State& state)
{
    vornNetMsg_Startup();
    vornNetSession_Startup();
    vornNetMsg_SetHooks(&BENCH_NET_HOOKS);
    const vornNetMsgTransport transport = {.send = vornNetSession_Send, .receive = vornNetSession_Receive};
    vornNetMsg_SetTransport(&transport);
    platNet_SelectNode(0);
    stdComm_SetHostPort(0);
    vornNetSession_OpenConnection(0);
    tCommSession session{};
    session.maxPlayers = 4;
    if (vornNetSession_HostSession(&session) != 0) return state.SkipWithError("no session could be hosted");
    platNetSession hosted{};
    platNet_GetSession(&hosted);
    platNet_SelectNode(1);
    platNetSession found[1];
    int count = 0;
    platNet_FindSessions("127.0.0.1", hosted.port, hosted.application, 2000, found, 1, &count);
    if (count != 1 || platNet_Join(&found[0], nullptr) != PLATNET_OK)
        return state.SkipWithError("the client could not join");
    clientId = platNet_CreatePlayer(u"bench", nullptr);
    vornNetMsg_syncMode = VORNNETMSG_NETWORK;

    // The payloads are made once, as the plain loop's bytes are: what is measured is the stream and
    // the session carrying them.
    uint8_t payloads[ROUND][PAYLOAD];
    for (int i = 0; i < ROUND; ++i)
        for (uint32_t b = 0; b < PAYLOAD; ++b)
            payloads[i][b] = static_cast<uint8_t>(b + i);
    vornNetMsg msg{};
    int64_t delivered = 0;
    for (auto _ : state)
    {
        platNet_SelectNode(0);
        for (int i = 0; i < ROUND; ++i)
        {
            tByteWriter w = vornNetMsg_Begin(&msg, 1);
            stdBytes_WriteBytes(&w, payloads[i], PAYLOAD);
            vornNetMsg_End(&msg, &w);
            vornNetMsg_Send(&msg, clientId, VORNNETMSG_NETWORK, 0);
        }
        vornNetSession_Flush(); // once a frame, as the multiplayer rules' tick does
        platNet_SelectNode(1);
        delivered += TakeMessages(ROUND);
    }
    state.SetItemsProcessed(delivered);
    vornNetMsg_syncMode = 0;
    platNet_SelectNode(1);
    platNet_Close();
    platNet_SelectNode(0);
    vornNetMsg_SetHooks(nullptr);
    vornNetMsg_SetTransport(nullptr);
    vornNetSession_Shutdown();
    vornNetMsg_Shutdown();
}

// The reference: two ENet hosts, the same 68 bytes (a message's id, sequence and payload) per packet.
void PlainENet(benchmark::State& state)
{
    enet_initialize();
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    any.port = 0;
    ENetHost* server = enet_host_create(&any, 4, 2, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = bound.port;
    ENetPeer* toServer = enet_host_connect(client, &to, 2, 0);
    ENetPeer* toClient = nullptr;
    ENetEvent ev;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool clientUp = false;
    while ((!toClient || !clientUp) && std::chrono::steady_clock::now() < end)
    {
        if (enet_host_service(server, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) toClient = ev.peer;
        if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) clientUp = true;
    }
    if (!toClient || !clientUp) return state.SkipWithError("the plain ENet pair did not connect");
    (void)toServer;
    uint8_t bytes[4 + PAYLOAD];
    std::memset(bytes, 1, sizeof bytes);
    int64_t delivered = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < ROUND; ++i)
        {
            // The same work the session does per message: the message copied into a frame with the
            // sender's id before it goes out.
            uint8_t frame[4 + sizeof bytes];
            std::memset(frame, 0, 4);
            std::memcpy(frame + 4, bytes, sizeof bytes);
            enet_peer_send(toClient, 1, enet_packet_create(frame, sizeof frame, 0));
        }
        enet_host_flush(server);
        int got = 0;
        const auto wait = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (got < ROUND && std::chrono::steady_clock::now() < wait)
        {
            enet_host_service(server, &ev, 0);
            while (enet_host_service(client, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++got;
                    enet_packet_destroy(ev.packet);
                }
        }
        delivered += got;
    }
    state.SetItemsProcessed(delivered);
    enet_peer_disconnect_now(toClient, 0);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
}
} // namespace

BENCHMARK(StreamAndSession)->UseRealTime();
BENCHMARK(PlainENet)->UseRealTime();
