// A hostile peer against a host with a level open: a second machine in this process joins the session
// over UDP and sends every message id with empty, short, long, out-of-range and spoofed payloads,
// datagrams under 4 and over 2052 bytes, and the messages only the host may send. The host keeps
// running (under the sanitizers nothing is read out of bounds), drops what it must, and the player
// table, the game's settings and the world are unchanged by every message it refused.

#include "Engine/engineKit.h"
#include "support/playersLevel.h"

#include "vornMultiplayer.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "vornPlayer.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdComm.h"

#include "platNet.h"

#include <gtest/gtest.h>

#include <chrono>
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
    HostileTest()
    {
        StartEngine();
        world = level.Build();
        std::strcpy(world->fileName, "hostile.ozl");

        platNet_SelectNode(0);
        stdComm_SetHostPort(0);
        vornNetSession_OpenConnection(0);
        EXPECT_EQ(vornMultiplayer_Host(u"host", u"pw", "ep", "hostile.ozl", 4, 0, 0, 180, 0), 0);
        vornMultiplayer_StartWorld();
        port = stdComm_GetHostedPort();
    }
    ~HostileTest() override
    {
        platNet_SelectNode(1);
        platNet_Close();
        platNet_SelectNode(0);
        vornMultiplayer_Leave();
        vornMode_block.submodeFlags = 0;
        vornPlayer_Close();
        for (vornPlayerInfo& p : vornPlayer_slots)
            p = vornPlayerInfo{};
        vornPlayer_count = 0;
        vornWorld_current = nullptr;
        vornWorld_Delete(world);
        stdComm_SetHostPort(STDCOMM_DEFAULT_PORT);
    }

    // The hostile machine joins (node 1) and creates its player; the engine stays on node 0.
    int32_t JoinAsStranger()
    {
        platNet_SelectNode(1);
        platNetSession found[2];
        int count = 0;
        const uint8_t* app = nullptr;
        platNetSession mine{};
        platNet_SelectNode(0);
        EXPECT_EQ(platNet_GetSession(&mine), 1);
        app = mine.application;
        uint8_t application[PLATNET_GUID_BYTES];
        std::memcpy(application, app, sizeof application);
        platNet_SelectNode(1);
        EXPECT_EQ(platNet_FindSessions("127.0.0.1", port, application, 3000, found, 2, &count), PLATNET_OK);
        EXPECT_EQ(platNet_Join(&found[0], u"pw"), PLATNET_OK);
        const int32_t id = platNet_CreatePlayer(u"mallory", nullptr);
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

    void Send(int32_t from, uint16_t id, uint16_t sequence, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                      static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8)};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        platNet_SelectNode(1);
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
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 1);
}
