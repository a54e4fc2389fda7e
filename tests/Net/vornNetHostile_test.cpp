// A hostile peer against a host with a level open: a second machine in this process joins the session
// over UDP and sends every message id with empty, short, long, out-of-range and spoofed payloads,
// datagrams under 4 and over 2052 bytes, and the messages only the host may send. The host keeps
// running (under the sanitizers nothing is read out of bounds), drops what it must, and the player
// table, the game's settings and the world are unchanged by every message it refused. A machine that
// joined the game with the real request and holds a place floods the host, and the others play on.

#include "Engine/engineKit.h"
#include "support/playersLevel.h"

#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"
#include "vornNetWorld.h"

#include "vornPlayer.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBytes.h"
#include "stdComm.h"

#include "platNet.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace
{
class HostileTest : public EngineTest
{
protected:
    explicit HostileTest(int players = 2)
    {
        StartEngine();
        level.players = players;
        world = level.Build();
        std::strcpy(world->fileName, "hostile.ozl");

        platNet_SelectNode(0);
        stdComm_SetHostPort(0);
        // The profile's name and a lobby's name for the same player: the session knows the first.
        vornPlayer_SetNames(u"Jan", u"Jan of the lobby");
        vornNetSession_OpenConnection(0);
        EXPECT_EQ(vornMultiplayer_Host(u"host", u"pw", "ep", "hostile.ozl", 4, 0, 0, 180, 0), 0);
        vornMultiplayer_StartWorld();
        port = stdComm_GetHostedPort();
    }
    ~HostileTest() override
    {
        for (int node = 1; node < PLATNET_NODES; ++node)
        {
            platNet_SelectNode(node);
            platNet_Close();
        }
        platNet_SelectNode(0);
        vornMultiplayer_Leave();
        vornNetMsg_ClearPending(); // the joins' reliable copies go with the session
        vornMode_block.submodeFlags = 0;
        vornPlayer_Close();
        for (vornPlayerInfo& p : vornPlayer_slots)
            p = vornPlayerInfo{};
        vornPlayer_count = 0;
        vornWorld_current = nullptr;
        vornWorld_Delete(world);
        stdComm_SetHostPort(STDCOMM_DEFAULT_PORT);
    }

    // The hostile machine joins (node 1, or another) and creates its player; the engine stays on node 0.
    int32_t JoinAsStranger(int node = 1, const char16_t* name = u"mallory")
    {
        platNet_SelectNode(node);
        platNetSession found[2];
        int count = 0;
        const uint8_t* app = nullptr;
        platNetSession mine{};
        platNet_SelectNode(0);
        EXPECT_EQ(platNet_GetSession(&mine), 1);
        app = mine.application;
        uint8_t application[PLATNET_GUID_BYTES];
        std::memcpy(application, app, sizeof application);
        platNet_SelectNode(node);
        EXPECT_EQ(platNet_FindSessions("127.0.0.1", port, application, 3000, found, 2, &count), PLATNET_OK);
        EXPECT_EQ(platNet_Join(&found[0], u"pw"), PLATNET_OK);
        const int32_t id = platNet_CreatePlayer(name, nullptr);
        platNet_SelectNode(0);
        Serve();
        return id;
    }

    // The host's frames for a while: everything waiting is received and dispatched.
    void Serve(int ms = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            platNet_Service();
            platNet_SelectNode(0);
            vornNetMsg_ReceiveAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void Send(int32_t from, uint16_t id, uint16_t sequence, const std::vector<uint8_t>& payload, int node = 1)
    {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                      static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8)};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        platNet_SelectNode(node);
        platNet_Send(from, 0, bytes.data(), bytes.size());
        platNet_SelectNode(0);
    }

    // Every payload a hostile peer might try for one id: empty, one byte, a few, the sizes the
    // messages use, filled with 0xFF (every count and index at its largest) or with random bytes, the
    // host's id and the hostile player's own id in every word, and the largest a message may be.
    std::vector<std::vector<uint8_t>> Payloads(int32_t hostId, int32_t ownId)
    {
        std::vector<std::vector<uint8_t>> out = {{}, {0}, {1, 2, 3}};
        for (size_t size : {4u, 8u, 12u, 33u, 40u, 132u, 300u, 2048u})
        {
            out.push_back(std::vector<uint8_t>(size, 0xFF));
            std::vector<uint8_t> random(size);
            for (uint8_t& b : random)
                b = static_cast<uint8_t>(rng());
            out.push_back(random);
            for (int32_t word : {hostId, ownId})
            {
                std::vector<uint8_t> spoof(size);
                for (size_t i = 0; i < size; ++i)
                    spoof[i] = static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * (i % 4)));
                out.push_back(spoof);
            }
        }
        return out;
    }

    struct tState
    {
        std::vector<vornPlayerInfo> table;
        uint32_t flags;
        int32_t hostId;
        uint32_t checksum;
        int count;
    };
    tState State() const
    {
        return {std::vector<vornPlayerInfo>(vornPlayer_slots, vornPlayer_slots + VORNPLAYER_MAX), vornMultiplayer_gameFlags,
                vornMultiplayer_hostId, vornWorld_Checksum(world, 7), vornPlayer_count};
    }
    static void ExpectSame(const tState& a, const tState& b, const char* what)
    {
        EXPECT_EQ(a.flags, b.flags) << what;
        EXPECT_EQ(a.hostId, b.hostId) << what;
        EXPECT_EQ(a.checksum, b.checksum) << what;
        EXPECT_EQ(a.count, b.count) << what;
        for (int i = 0; i < VORNPLAYER_MAX; ++i)
        {
            EXPECT_EQ(a.table[i].flags, b.table[i].flags) << what << " slot " << i;
            EXPECT_EQ(a.table[i].netId, b.table[i].netId) << what << " slot " << i;
            EXPECT_EQ(std::u16string(a.table[i].name), std::u16string(b.table[i].name)) << what << " slot " << i;
            EXPECT_EQ(a.table[i].team, b.table[i].team) << what << " slot " << i;
        }
    }

    levelKit::PlayersLevel level;
    vornWorld* world = nullptr;
    uint16_t port = 0;
    std::mt19937 rng{20261215};
};
} // namespace

TEST_F(HostileTest, TheHostOnlyMessagesChangeNothingAndNothingBreaksTheHost)
{
    ASSERT_NE(port, 0);
    const int32_t hostId = vornNetSession_GetLocalId();
    const int32_t mallory = JoinAsStranger();
    ASSERT_NE(mallory, 0);

    // Datagrams outside 4..2052 bytes are dropped before the stream sees them.
    // (One at a time, before any flood: the transport may itself throttle one.)
    const uint32_t droppedBefore = platNet_GetStats()->dropped;
    for (size_t size : {0u, 1u, 3u, 2053u, 3000u})
    {
        std::vector<uint8_t> frame(4 + size, 0x20);
        std::memset(frame.data(), 0, 4);
        platNet_SelectNode(1);
        platNet_SendRaw(frame.data(), frame.size(), 0);
        platNet_SelectNode(0);
        Serve(100);
    }
    EXPECT_EQ(platNet_GetStats()->dropped - droppedBefore, 5u);

    // As a stranger: everything but the join request and acknowledgements is ignored, and the host
    // ejects the sender.
    const tState before = State();
    for (uint16_t id = 0; id <= 70; ++id)
    {
        if (id == 34 || id == 40) continue;
        for (const std::vector<uint8_t>& payload : Payloads(hostId, mallory))
            Send(mallory, id, static_cast<uint16_t>(rng()), payload);
        Serve(5); // in rounds, so that the transport passes them on rather than throttling a flood
    }
    Serve(300);
    ExpectSame(before, State(), "a stranger");

    // Given a slot of its own, what only the host may say is still refused: the settings and the
    // player table (32, 33), the player list (41) and the eject (42), however they are dressed up.
    ASSERT_EQ(vornPlayer_AttachSlot(1, mallory), 1);
    const tState seated = State();
    for (uint16_t id : {32, 33, 41, 42})
    {
        for (const std::vector<uint8_t>& payload : Payloads(hostId, mallory))
        {
            Send(mallory, id, 0, payload);
            Send(mallory, id, static_cast<uint16_t>(1 + rng() % 65535), payload);
        }
        Serve(20);
    }
    Serve(300);
    ExpectSame(seated, State(), "a seated client's host-only messages");

    // Every other id with every payload: the host's rules may take some (the client's own thing may
    // move), but nothing crashes or reads past a payload, and the host is still the host.
    for (uint16_t id = 0; id <= 70; ++id)
    {
        for (const std::vector<uint8_t>& payload : Payloads(hostId, mallory))
            Send(mallory, id, static_cast<uint16_t>(rng()), payload);
        Serve(5);
    }
    Serve(500);
    EXPECT_EQ(vornMultiplayer_IsHost(), 1);
    EXPECT_EQ(vornMultiplayer_hostId, hostId);
    EXPECT_EQ(vornPlayer_slots[0].netId, hostId);
    EXPECT_NE(vornPlayer_slots[0].flags & VORNPLAYER_IN_USE, 0u);
}

TEST_F(HostileTest, AWrongPasswordIsRefusedBeforeAnythingIsSent)
{
    platNetSession mine{};
    ASSERT_EQ(platNet_GetSession(&mine), 1);
    platNet_SelectNode(1);
    platNetSession found[2];
    int count = 0;
    ASSERT_EQ(platNet_FindSessions("127.0.0.1", port, mine.application, 3000, found, 2, &count), PLATNET_OK);
    EXPECT_EQ(found[0].password[0], 0);
    EXPECT_EQ(platNet_Join(&found[0], u"guess"), PLATNET_ERR_PASSWORD);
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 0) << "not even the players' names were told";
    platNet_SelectNode(0);
    Serve();
    platNetPlayer host{};
    EXPECT_EQ(platNet_GetPlayers(&host, 1), 1);
    EXPECT_EQ(std::u16string(u"Jan"), std::u16string(host.shortName));
}

// The engine of a second machine finds the session by its address and joins it: its session player
// is a new player of the host's session, and it is no longer the host.
TEST_F(HostileTest, TheEngineJoinsAListedSessionAsANewPlayerOfIt)
{
    const int32_t hostPlayer = vornNetSession_GetLocalId();
    ASSERT_NE(0, hostPlayer);
    char address[32];
    std::snprintf(address, sizeof address, "127.0.0.1:%u", static_cast<unsigned>(port));
    platNet_SelectNode(1);
    ASSERT_EQ(1, stdComm_SetAddress(address));
    ASSERT_EQ(0, vornNetSession_EnumSessions(0, nullptr));
    ASSERT_EQ(1, stdComm_sessionCount);
    EXPECT_EQ(0, vornNetSession_Join(0, u"pw"));
    const int32_t joiner = vornNetSession_GetLocalId();
    EXPECT_NE(0, joiner);
    EXPECT_NE(hostPlayer, joiner);
    EXPECT_EQ(1, vornNetSession_IsJoined());
    platNet_SelectNode(0);
    Serve();
    platNetPlayer players[4]{};
    const int count = platNet_GetPlayers(players, 4);
    ASSERT_EQ(2, count);
    EXPECT_TRUE(players[0].id == joiner || players[1].id == joiner);
    platNet_SelectNode(1);
    vornNetSession_LeaveSession();
    EXPECT_EQ(1, stdComm_SetAddress(""));
    platNet_SelectNode(0);
}

namespace
{
// Three player places: the host's, a flooder's and an honest player's, both of whom join the game
// with the real request (the level, their names and the world's checksum) and are given a slot.
class SlottedFloodTest : public HostileTest
{
protected:
    SlottedFloodTest() : HostileTest(3) {}

    // The host's frames: everything waiting is received, and the rules tick (the join's transfer).
    void Tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            platNet_Service();
            platNet_SelectNode(0);
            const int taken = vornNetMsg_ReceiveAll();
            mostTaken = std::max(mostTaken, taken);
            vornMultiplayer_Tick(VORNMULTIPLAYER_JOIN_STEP_MS);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Message 34 as a joiner sends it: the level, the player's name and the world's checksum.
    std::vector<uint8_t> Request(const char16_t* name, uint32_t checksumChange = 0) const
    {
        std::vector<uint8_t> request(132, 0);
        std::strcpy(reinterpret_cast<char*>(request.data()), world->fileName);
        for (size_t i = 0; name[i]; ++i)
            request[32 + 2 * i] = static_cast<uint8_t>(name[i]);
        const uint32_t checksum = vornWorld_Checksum(world, vornNetSession_GetSessionId()) ^ checksumChange;
        for (int b = 0; b < 4; ++b)
            request[128 + b] = static_cast<uint8_t>(checksum >> (8 * b));
        return request;
    }

    // The messages node n has received: id and payload.
    static std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Received(int node)
    {
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
        platNet_Service();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < end)
        {
            platNet_Service();
            platNet_SelectNode(node);
            uint8_t bytes[PLATNET_MAX_MESSAGE];
            size_t size = sizeof bytes;
            int32_t from = 0;
            const int kind = platNet_Receive(&from, bytes, &size);
            platNet_SelectNode(0);
            if (kind == PLATNET_NOTHING)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            else if (kind == PLATNET_MESSAGE && size >= 4)
                out.push_back({static_cast<uint16_t>(bytes[0] | bytes[1] << 8), std::vector<uint8_t>(bytes + 4, bytes + size)});
        }
        return out;
    }

    // The join statuses (message 36) among them, as status and progress.
    static std::vector<std::pair<int32_t, float>> Statuses(int node)
    {
        std::vector<std::pair<int32_t, float>> out;
        for (const auto& [id, payload] : Received(node))
            if (id == VORNMULTIPLAYER_MSG_JOIN_STATUS && payload.size() == 8)
            {
                int32_t status = 0;
                float progress = 0;
                std::memcpy(&status, payload.data(), 4);
                std::memcpy(&progress, payload.data() + 4, 4);
                out.push_back({status, progress});
            }
        return out;
    }

    // Joins the session as `name` on `node` and asks the host for a place; the slot it was given.
    int Seat(int node, const char16_t* name, int32_t* id)
    {
        *id = JoinAsStranger(node, name);
        Send(*id, VORNMULTIPLAYER_MSG_JOIN_REQUEST, 0, Request(name), node);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (vornPlayer_GetIndexOfNetId(*id) < 0 && std::chrono::steady_clock::now() < until)
            Tick();
        return vornPlayer_GetIndexOfNetId(*id);
    }

    // A position report of a player's thing: standing still at x, y on the first room's floor.
    static std::vector<uint8_t> Standing(const vornThing* thing, float x, float y)
    {
        std::vector<uint8_t> out;
        tByteWriter w = stdBytes_Writer(&out);
        stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
        stdBytes_WriteI16(&w, 0);
        stdBytes_WriteI16(&w, 0);
        for (float v : {x, y, 0.5f, 0.0f, 0.0f, 0.0f})
            stdBytes_WriteF32(&w, v);
        stdBytes_WriteU32(&w, thing->physics.flags);
        for (int i = 0; i < 7; ++i)
            stdBytes_WriteF32(&w, 0.0f); // no velocity, no turning, head level
        return out;
    }

    static size_t HeapInUse()
    {
        return mallinfo2().uordblks;
    }

    int mostTaken = 0;
};
} // namespace

// A machine with a place in the game floods the host with reports it takes from that machine (its own
// player's position): the host never takes more than a pass's budget in a tick, what waits from the
// flooder stays within its bound, the heap grows by no more than a few megabytes, the flooder is cut
// off and its place freed, and the honest player keeps playing: its reports are taken during the
// flood and after it.
TEST_F(SlottedFloodTest, AFloodFromAPlayerWithAPlaceIsCutOffAndTheOthersPlayOn)
{
    int32_t mallory = 0, bob = 0;
    const int flooderSlot = Seat(1, u"mallory", &mallory);
    ASSERT_GT(flooderSlot, 0) << "the flooder was given a place with the real request";
    const int honestSlot = Seat(2, u"bob", &bob);
    ASSERT_GT(honestSlot, 0);
    ASSERT_NE(flooderSlot, honestSlot);
    const vornThing* flooderThing = vornPlayer_slots[flooderSlot].thing;
    const vornThing* honestThing = vornPlayer_slots[honestSlot].thing;
    ASSERT_NE(flooderThing, nullptr);
    ASSERT_NE(honestThing, nullptr);
    Tick(5);

    // Reports the host takes: the flooder's player moves to where it says.
    const std::vector<uint8_t> flood = Standing(flooderThing, 1.5f, 1.5f);
    Send(mallory, 1, 0, flood);
    const auto taken = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flooderThing->position.x != 1.5f && std::chrono::steady_clock::now() < taken)
        Tick();
    ASSERT_EQ(flooderThing->position.x, 1.5f) << "the flood is of messages the host takes and handles";

    const size_t heapBefore = HeapInUse();
    size_t heapMost = heapBefore, mostWaiting = 0;
    int honestSeen = 0;
    float lastX = honestThing->position.x;
    bool cut = false;
    mostTaken = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; !cut && std::chrono::steady_clock::now() < end; ++round)
    {
        platNet_SelectNode(1);
        for (int i = 0; i < 500; ++i) // above the rate a machine may keep, however slow a round
            Send(mallory, 1, 0, flood);
        platNet_SelectNode(1);
        platNet_Flush();
        // The honest player walks along the room's south wall, a report a round.
        const float x = 0.5f + 0.01f * static_cast<float>(round % 300);
        Send(bob, 1, 0, Standing(honestThing, x, 0.5f), 2);
        platNet_SelectNode(2);
        platNet_Flush();
        Tick();
        // A report taken moves the honest player on the host (it may be a round behind the flood).
        honestSeen += honestThing->position.x != lastX;
        lastX = honestThing->position.x;
        platNet_SelectNode(0);
        mostWaiting = std::max(mostWaiting, platNet_GetWaiting());
        heapMost = std::max(heapMost, HeapInUse());
        cut = vornPlayer_GetIndexOfNetId(mallory) < 0;
    }
    EXPECT_TRUE(cut) << "the flooder keeps its place";
    EXPECT_LE(mostTaken, VORNNETMSG_RECEIVE_BUDGET);
    EXPECT_LE(mostWaiting, PLATNET_PEER_QUEUE + 8) << "the flooder's and the honest player's";
    EXPECT_LT(heapMost - heapBefore, size_t{16} << 20) << "bytes the heap grew by during the flood";
    EXPECT_GT(honestSeen, 0) << "none of the honest player's reports was taken during the flood";
    EXPECT_EQ(vornPlayer_slots[flooderSlot].netId, 0) << "the flooder's place is free again";

    // After the flood the honest player is still in its place and heard.
    EXPECT_EQ(vornPlayer_GetIndexOfNetId(bob), honestSlot);
    const auto after = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (honestThing->position.x != 3.5f && std::chrono::steady_clock::now() < after)
    {
        Send(bob, 1, 0, Standing(honestThing, 3.5f, 0.5f), 2);
        Tick(3);
    }
    EXPECT_EQ(honestThing->position.x, 3.5f);
    EXPECT_EQ(vornMultiplayer_IsHost(), 1);
    EXPECT_EQ(vornPlayer_slots[0].netId, vornNetSession_GetLocalId());
}

// The host's answers to join requests and its transfer, as a joiner sees them: a wrong checksum is
// refused (4); the accepted joiner hears 0 with 0.25, and again 0 with 0.5 when it asks during its
// transfer, while another machine hears busy (1); the transfer runs one step per 60 ms of frame time
// and keeps the remainder, so frames of 59 ms take the step count's worth of time plus one frame; the
// world-file things removed while hosting reach each joiner as removals, in their order.
TEST_F(SlottedFloodTest, TheJoinAnswersAndTheTransferStepsAsTheJoinerSeesThem)
{
    const int32_t removedIds[] = {0x1234, 0x2345};
    for (int32_t id : removedIds)
        vornMultiplayer_NoteRemovedThing(id);
    // The first and last sectors and surfaces changed since the level opened: the transfer sends each.
    vornWorld* world = vornWorld_current;
    ASSERT_TRUE(world && world->sectorCount >= 2 && world->surfaceCount >= 2);
    const int16_t lastSector = static_cast<int16_t>(world->sectorCount - 1);
    const int16_t lastSurface = static_cast<int16_t>(world->surfaceCount - 1);
    for (int16_t i : {int16_t{0}, lastSector})
        world->sectors[i].flags |= VORNSECTOR_CHANGED;
    for (int16_t i : {int16_t{0}, lastSurface})
        world->surfaces[i].flags |= VORNSURFACE_CHANGED;
    const int32_t first = JoinAsStranger(1, u"anna");
    const int32_t second = JoinAsStranger(2, u"bob");
    Statuses(1);
    Statuses(2);

    auto ask = [this](int node, int32_t id, uint32_t checksumChange = 0) {
        Send(id, VORNMULTIPLAYER_MSG_JOIN_REQUEST, 0, Request(node == 1 ? u"anna" : u"bob", checksumChange), node);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::pair<int32_t, float>> got;
        while (got.empty() && std::chrono::steady_clock::now() < until)
        {
            platNet_Service();
            platNet_SelectNode(0);
            vornNetMsg_ReceiveAll();
            got = Statuses(node);
        }
        return got;
    };
    using tAnswers = std::vector<std::pair<int32_t, float>>;
    EXPECT_EQ(ask(2, second, 0x1), (tAnswers{{VORNMULTIPLAYER_JOIN_CHECKSUM, 0.0f}}));
    EXPECT_EQ(vornMultiplayer_IsJoinInProgress(), 0);
    EXPECT_EQ(ask(1, first), (tAnswers{{VORNMULTIPLAYER_JOIN_OK, 0.25f}}));
    ASSERT_EQ(vornMultiplayer_IsJoinInProgress(), 1);
    EXPECT_EQ(ask(2, second), (tAnswers{{VORNMULTIPLAYER_JOIN_BUSY, 0.0f}}));
    // Another machine leaving ends nothing: only the joiner's own leaving ends its join.
    vornMultiplayer_PlayerLeft(second);
    EXPECT_EQ(vornMultiplayer_IsJoinInProgress(), 1);
    EXPECT_EQ(ask(1, first), (tAnswers{{VORNMULTIPLAYER_JOIN_OK, 0.5f}}));

    // Frames of 60 ms: one step each.
    int steps = 0;
    while (vornPlayer_GetIndexOfNetId(first) < 0 && steps < 1000)
    {
        vornMultiplayer_Tick(60);
        ++steps;
    }
    ASSERT_GE(vornPlayer_GetIndexOfNetId(first), 0);
    std::vector<int32_t> removals;
    const auto received = Received(1);
    for (const auto& [id, payload] : received)
        if (id == 35 && payload.size() == 4)
        {
            int32_t removedId = 0;
            std::memcpy(&removedId, payload.data(), 4);
            removals.push_back(removedId);
        }
    EXPECT_EQ(removals, std::vector<int32_t>(std::begin(removedIds), std::end(removedIds)));
    // Each changed element went once, and only those (whole sectors and surfaces, each message beginning
    // with the index).
    std::vector<int16_t> sectors, surfaces;
    for (const auto& [id, payload] : received)
        if ((id == VORNNETWORLD_MSG_SECTOR || id == VORNNETWORLD_MSG_SURFACE) && payload.size() >= 2)
        {
            const int16_t index = static_cast<int16_t>(payload[0] | payload[1] << 8);
            (id == VORNNETWORLD_MSG_SECTOR ? sectors : surfaces).push_back(index);
        }
    EXPECT_EQ(sectors, (std::vector<int16_t>{0, lastSector}));
    EXPECT_EQ(surfaces, (std::vector<int16_t>{0, lastSurface}));

    // Frames of 59 ms: the remainder carries over, so the same steps take one frame more.
    EXPECT_EQ(ask(2, second), (tAnswers{{VORNMULTIPLAYER_JOIN_OK, 0.25f}}));
    int frames = 0;
    while (vornPlayer_GetIndexOfNetId(second) < 0 && frames < 1000)
    {
        vornMultiplayer_Tick(59);
        ++frames;
    }
    EXPECT_EQ(frames, steps + 1) << steps << " steps";
    EXPECT_EQ(vornMultiplayer_IsJoinInProgress(), 0);
}

// While this machine synchronises a join (the wait for a host's world state), the session's reports
// of players who come and go are consumed without effect: a leaver keeps its place and a newcomer is
// sent no settings. Outside that wait a leaver's place is freed and a newcomer is sent the settings.
TEST_F(SlottedFloodTest, ReportsOfPlayersComingAndGoingAreConsumedWhileSynchronising)
{
    int32_t anna = 0, bob = 0;
    const int annaSlot = Seat(1, u"anna", &anna);
    const int bobSlot = Seat(2, u"bob", &bob);
    ASSERT_GT(annaSlot, 0);
    ASSERT_GT(bobSlot, 0);
    auto settingsReached = [](int node) {
        for (const auto& [id, payload] : Received(node))
            if (id == VORNMULTIPLAYER_MSG_SETTINGS) return true;
        return false;
    };
    auto serve = [this](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            Tick();
    };

    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
    platNet_SelectNode(1);
    platNet_Close();
    platNet_SelectNode(0);
    JoinAsStranger(3, u"cleo");
    serve(1500);
    EXPECT_FALSE(settingsReached(3)) << "a newcomer's report was taken";
    EXPECT_EQ(vornPlayer_GetIndexOfNetId(anna), annaSlot) << "a leaver's report was taken";
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_AWAIT_STATE;

    platNet_SelectNode(2);
    platNet_Close();
    platNet_SelectNode(3);
    platNet_Close();
    platNet_SelectNode(0);
    JoinAsStranger(3, u"dora");
    bool settings = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!settings || vornPlayer_GetIndexOfNetId(bob) >= 0) && std::chrono::steady_clock::now() < until)
    {
        serve(50);
        settings = settings || settingsReached(3);
    }
    EXPECT_TRUE(settings);
    EXPECT_LT(vornPlayer_GetIndexOfNetId(bob), 0);
    EXPECT_EQ(vornPlayer_GetIndexOfNetId(anna), annaSlot);
}
