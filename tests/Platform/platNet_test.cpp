// Sessions over UDP on this machine's loopback: a host and its clients live as nodes of one process.
// What the session layer builds on: finding a session by its address, the password refused before
// anything of the session is told, players and their ids, the sender of a message named by the
// connection it came in on (never by its bytes), messages outside 4..2052 bytes dropped, the reports
// of players that come and go and of a lost session, and the bad link that loses and reorders.

#include "platNet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
const uint8_t APP[PLATNET_GUID_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

struct tGot
{
    int kind;
    int32_t from;
    std::vector<uint8_t> bytes;
};

class PlatNetTest : public ::testing::Test
{
protected:
    PlatNetTest() { EXPECT_EQ(platNet_Startup(), 1); }
    ~PlatNetTest() override { platNet_Shutdown(); }

    // Node 0 hosts on a free port; the port is returned.
    uint16_t Host(int32_t maxPlayers, const char16_t* password)
    {
        platNet_SelectNode(0);
        platNetSession s{};
        std::memcpy(s.application, APP, sizeof APP);
        s.maxPlayers = maxPlayers;
        s.user[0] = 77;
        s.user[3] = 180;
        const char16_t name[] = u"arena:mp:duel.ozl";
        std::memcpy(s.name, name, sizeof name);
        if (password) std::memcpy(s.password, password, (std::char_traits<char16_t>::length(password) + 1) * 2);
        EXPECT_EQ(platNet_Host(&s, 0), PLATNET_OK);
        platNetSession hosted{};
        EXPECT_EQ(platNet_GetSession(&hosted), 1);
        return hosted.port;
    }

    platNetSession Find(int node, uint16_t port)
    {
        platNet_SelectNode(node);
        platNetSession found[4]{};
        int count = 0;
        EXPECT_EQ(platNet_FindSessions("127.0.0.1", port, APP, 3000, found, 4, &count), PLATNET_OK);
        EXPECT_EQ(count, 1);
        return found[0];
    }

    // Everything node n receives within ms (the other nodes kept going meanwhile).
    std::vector<tGot> Drain(int node, int ms = 150)
    {
        std::vector<tGot> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            platNet_Service();
            platNet_SelectNode(node);
            uint8_t buffer[4096];
            size_t size = sizeof buffer;
            int32_t from = 0;
            const int kind = platNet_Receive(&from, buffer, &size);
            if (kind == PLATNET_NOTHING)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            got.push_back({kind, from, std::vector<uint8_t>(buffer, buffer + (kind == PLATNET_MESSAGE ? size : 0))});
        }
        return got;
    }

    static int Count(const std::vector<tGot>& got, int kind)
    {
        int n = 0;
        for (const tGot& g : got)
            n += g.kind == kind;
        return n;
    }
};
} // namespace

TEST_F(PlatNetTest, FoundByAddressJoinedWithItsPasswordAndPlayersGetIds)
{
    const uint16_t port = Host(4, u"open sesame");
    const platNetSession found = Find(1, port);
    EXPECT_EQ(found.user[0], 77);
    EXPECT_EQ(found.user[3], 180);
    EXPECT_EQ(found.maxPlayers, 4);
    EXPECT_EQ(found.hasPassword, 1);
    EXPECT_EQ(found.password[0], 0) << "a listing never carries the password";
    EXPECT_EQ(std::u16string(found.name), u"arena:mp:duel.ozl");

    platNet_SelectNode(0);
    const int32_t hostPlayer = platNet_CreatePlayer(u"anna", nullptr);
    ASSERT_NE(hostPlayer, 0);

    // A wrong password is refused before the session tells anything about itself.
    platNet_SelectNode(1);
    EXPECT_EQ(platNet_Join(&found, u"open sesami"), PLATNET_ERR_PASSWORD);
    EXPECT_EQ(platNet_InSession(), 0);
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 0);
    EXPECT_EQ(platNet_Join(&found, nullptr), PLATNET_ERR_PASSWORD);

    ASSERT_EQ(platNet_Join(&found, u"open sesame"), PLATNET_OK);
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 1) << "the players already there come with the acceptance";
    const int32_t clientPlayer = platNet_CreatePlayer(u"bob", u"Robert");
    ASSERT_NE(clientPlayer, 0);
    EXPECT_NE(clientPlayer, hostPlayer);
    platNetPlayer players[4];
    ASSERT_EQ(platNet_GetPlayers(players, 4), 2);
    EXPECT_EQ(players[0].id, hostPlayer);
    EXPECT_EQ(std::u16string(players[1].longName), u"Robert");

    const std::vector<tGot> atHost = Drain(0);
    ASSERT_EQ(Count(atHost, PLATNET_PLAYER_CREATED), 1);
    EXPECT_EQ(atHost[0].from, clientPlayer);
    EXPECT_EQ(Count(Drain(1), PLATNET_PLAYER_CREATED), 0) << "the creator is not told of its own player";

    // Messages both ways, each with its sender as the connection names it.
    platNet_SelectNode(1);
    const uint8_t hello[] = {40, 0, 0, 0, 2, 0};
    EXPECT_EQ(platNet_Send(clientPlayer, 0, hello, sizeof hello), 1);
    EXPECT_EQ(platNet_Send(hostPlayer, 0, hello, sizeof hello), 0) << "only a player of this machine sends";
    std::vector<tGot> got = Drain(0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, clientPlayer);
    EXPECT_EQ(got[0].bytes, std::vector<uint8_t>(hello, hello + sizeof hello));
    platNet_SelectNode(0);
    EXPECT_EQ(platNet_Send(hostPlayer, clientPlayer, hello, 4), 1);
    got = Drain(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, hostPlayer);
    EXPECT_EQ(got[0].bytes.size(), 4u);

    // A client that leaves is reported to the host; a host that leaves ends the session for its clients.
    platNet_SelectNode(1);
    platNet_Close();
    got = Drain(0, 300);
    ASSERT_EQ(Count(got, PLATNET_PLAYER_DESTROYED), 1);
    EXPECT_EQ(got.back().from, clientPlayer);
    platNet_SelectNode(1);
    ASSERT_EQ(platNet_Join(&found, u"open sesame"), PLATNET_OK);
    ASSERT_NE(platNet_CreatePlayer(u"bob", nullptr), 0);
    platNet_SelectNode(0);
    platNet_Close();
    EXPECT_EQ(Count(Drain(1, 400), PLATNET_SESSION_LOST), 1);
    platNet_SelectNode(1);
    EXPECT_EQ(platNet_InSession(), 0);
}

TEST_F(PlatNetTest, RefusalsNameTheirReason)
{
    const uint16_t port = Host(1, nullptr);
    platNet_SelectNode(0);
    ASSERT_NE(platNet_CreatePlayer(u"anna", nullptr), 0);
    const platNetSession found = Find(1, port);
    platNet_SelectNode(1);
    EXPECT_EQ(platNet_Join(&found, nullptr), PLATNET_ERR_FULL);

    platNet_SelectNode(0);
    platNetSession s{};
    ASSERT_EQ(platNet_GetSession(&s), 1);
    s.maxPlayers = 4;
    s.flags |= PLATNET_FLAG_NO_JOIN;
    ASSERT_EQ(platNet_SetSession(&s), 1);
    platNet_SelectNode(1);
    EXPECT_EQ(platNet_Join(&found, nullptr), PLATNET_ERR_NOT_JOINABLE);

    // Nobody at an address: no session, and the search says so.
    platNet_SelectNode(0);
    platNet_Close();
    platNet_SelectNode(1);
    platNetSession none[2];
    int count = 5;
    EXPECT_EQ(platNet_FindSessions("127.0.0.1", port, APP, 200, none, 2, &count), PLATNET_ERR_NO_SESSION);
    EXPECT_EQ(count, 0);
}

// Three machines: what one client sends another arrives with the sender's id as the host saw its
// connection, whatever the bytes say; game messages under 4 or over 2052 bytes never arrive.
TEST_F(PlatNetTest, TheConnectionNamesTheSenderAndSizesAreBounded)
{
    const uint16_t port = Host(8, nullptr);
    platNet_SelectNode(0);
    const int32_t host = platNet_CreatePlayer(u"anna", nullptr);
    int32_t ids[3] = {host, 0, 0};
    for (int node = 1; node <= 2; ++node)
    {
        const platNetSession found = Find(node, port);
        platNet_SelectNode(node);
        ASSERT_EQ(platNet_Join(&found, nullptr), PLATNET_OK);
        ids[node] = platNet_CreatePlayer(node == 1 ? u"bob" : u"cleo", nullptr);
        ASSERT_NE(ids[node], 0);
    }
    Drain(0);
    Drain(1);
    Drain(2);

    // Client 1 to client 2 through the host.
    platNet_SelectNode(1);
    const uint8_t word[] = {1, 0, 0, 0};
    ASSERT_EQ(platNet_Send(ids[1], ids[2], word, sizeof word), 1);
    std::vector<tGot> got = Drain(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, ids[1]);
    EXPECT_TRUE(Drain(0, 50).empty()) << "a message to one player is not shown to the host";

    // Raw game frames from client 1: the first four bytes address, the rest is the message. Only the
    // sizes 4 and 2052 get through; a frame shorter than its address is nothing at all.
    struct tCase
    {
        size_t messageSize;
        bool arrives;
    };
    const tCase cases[] = {{0, false}, {3, false}, {4, true}, {2052, true}, {2053, false}, {4000, false}};
    const uint32_t droppedBefore = [] {
        platNet_SelectNode(0);
        return platNet_GetStats()->dropped;
    }();
    int refused = 0;
    for (const tCase& c : cases)
    {
        std::vector<uint8_t> frame(4 + c.messageSize, 0x5A);
        std::memset(frame.data(), 0, 4); // to every player
        platNet_SelectNode(1);
        ASSERT_EQ(platNet_SendRaw(frame.data(), frame.size(), 0), 1);
        got = Drain(0, 200);
        ASSERT_EQ(got.size(), c.arrives ? 1u : 0u) << c.messageSize;
        if (c.arrives)
        {
            EXPECT_EQ(got[0].from, ids[1]);
            EXPECT_EQ(got[0].bytes.size(), c.messageSize);
        }
        else
            ++refused;
    }
    platNet_SelectNode(0);
    EXPECT_EQ(platNet_GetStats()->dropped - droppedBefore, static_cast<uint32_t>(refused));
    const std::vector<uint8_t> tiny(3, 0), huge(2053, 0);
    EXPECT_EQ(platNet_Send(host, 0, tiny.data(), tiny.size()), 0);
    EXPECT_EQ(platNet_Send(host, 0, huge.data(), huge.size()), 0);

    // Damaged bookkeeping frames (a player destroyed that is not its own, short frames) change nothing.
    platNet_SelectNode(1);
    const uint8_t destroyHost[] = {7, static_cast<uint8_t>(host), static_cast<uint8_t>(host >> 8), 0, 0};
    const uint8_t shortJoin[] = {1, 1, 2};
    const uint8_t unknown[] = {200};
    platNet_SendRaw(destroyHost, sizeof destroyHost, 1);
    platNet_SendRaw(shortJoin, sizeof shortJoin, 1);
    platNet_SendRaw(unknown, sizeof unknown, 1);
    platNet_SendRaw(nullptr, 0, 1);
    Drain(0, 200);
    platNet_SelectNode(0);
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 3);
}

TEST_F(PlatNetTest, TheBadLinkLosesAndReordersButNeverInvents)
{
    const uint16_t port = Host(4, nullptr);
    platNet_SelectNode(0);
    const int32_t host = platNet_CreatePlayer(u"anna", nullptr);
    const platNetSession found = Find(1, port);
    platNet_SelectNode(1);
    ASSERT_EQ(platNet_Join(&found, nullptr), PLATNET_OK);
    ASSERT_NE(platNet_CreatePlayer(u"bob", nullptr), 0);
    platNet_SetFaults(10, 10, 1234);
    Drain(1);

    constexpr int SENT = 1000;
    std::vector<int> order;
    for (int batch = 0; batch < SENT / 50; ++batch)
    {
        platNet_SelectNode(0);
        for (int i = batch * 50; i < (batch + 1) * 50; ++i)
        {
            const uint8_t bytes[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0, 0};
            ASSERT_EQ(platNet_Send(host, 0, bytes, sizeof bytes), 1);
        }
        for (const tGot& g : Drain(1, 30))
            if (g.kind == PLATNET_MESSAGE) order.push_back(g.bytes[0] | g.bytes[1] << 8);
    }
    for (const tGot& g : Drain(1, 200))
        if (g.kind == PLATNET_MESSAGE) order.push_back(g.bytes[0] | g.bytes[1] << 8);
    platNet_SelectNode(1);
    const platNetStats stats = *platNet_GetStats();
    EXPECT_EQ(order.size() + stats.injectedLosses, static_cast<size_t>(SENT));
    EXPECT_GT(stats.injectedLosses, 50u);
    EXPECT_LT(stats.injectedLosses, 150u);
    EXPECT_GT(stats.injectedReorders, 0u);
    int outOfOrder = 0;
    for (size_t i = 1; i < order.size(); ++i)
        outOfOrder += order[i] < order[i - 1];
    EXPECT_GT(outOfOrder, 0);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "nothing arrives twice";

    // A buffer too small for the waiting message fails the receive; nothing waiting is its own answer.
    platNet_SelectNode(0);
    const uint8_t eight[8] = {};
    platNet_Send(host, 0, eight, sizeof eight);
    platNet_Flush();
    platNet_SelectNode(1);
    platNet_SetFaults(0, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platNet_Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platNet_SelectNode(1);
    uint8_t small[4];
    size_t size = sizeof small;
    int32_t from = 0;
    EXPECT_EQ(platNet_Receive(&from, small, &size), PLATNET_FAILED);
    EXPECT_EQ(platNet_Receive(&from, small, &size), PLATNET_NOTHING);
}

// A machine that floods the host: what waits from it is held to its bound, it is cut off when it sends
// faster than any game does, and the others' messages still come through.
// A flood of small messages is cut off by their number, one of large ones by their bytes; what waits
// from the flooder never passes the count or the bytes a machine may have waiting.
class PlatNetFlood : public PlatNetTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(PlatNetFlood, AFloodingMachineIsCutOffAndWhatWaitsFromItIsBounded)
{
    const size_t messageSize = GetParam();
    const uint16_t port = Host(8, nullptr);
    platNet_SelectNode(0);
    platNet_CreatePlayer(u"anna", nullptr);
    int32_t ids[3] = {0, 0, 0};
    for (int node = 1; node <= 2; ++node)
    {
        const platNetSession found = Find(node, port);
        platNet_SelectNode(node);
        ASSERT_EQ(platNet_Join(&found, nullptr), PLATNET_OK);
        ids[node] = platNet_CreatePlayer(node == 1 ? u"bob" : u"cleo", nullptr);
        ASSERT_NE(ids[node], 0);
    }
    Drain(0);
    Drain(1);
    Drain(2);

    std::vector<uint8_t> message(messageSize, 0x33);
    size_t mostWaiting = 0;
    bool cut = false;
    // The flooder keeps to at least 10,000 messages a second by the clock, however slowly a loaded machine
    // turns the rounds, so the host always sees more than its rate allows. The machines are served after
    // every 64 messages: a round's whole burst would overflow the host's socket, and a host that hears only
    // what its socket held would count a slow machine's flood as a trickle.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(20);
    size_t sent = 0;
    while (!cut && std::chrono::steady_clock::now() < end)
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const size_t due = std::max(sent + 200, static_cast<size_t>(ms.count()) * 10);
        while (!cut && sent < due)
        {
            platNet_SelectNode(1);
            for (const size_t chunkEnd = std::min(due, sent + 64); sent < chunkEnd; ++sent)
                platNet_Send(ids[1], 0, message.data(), message.size());
            platNet_Flush();
            platNet_Service();
            platNet_SelectNode(0);
            mostWaiting = std::max(mostWaiting, platNet_GetWaiting());
            cut = platNet_GetStats()->disconnected > 0;
        }
    }
    ASSERT_TRUE(cut);
    EXPECT_LE(mostWaiting, std::min(PLATNET_PEER_QUEUE, PLATNET_PEER_QUEUE_BYTES / messageSize));
    platNet_SelectNode(0);
    EXPECT_GT(platNet_GetStats()->overQueue + platNet_GetStats()->dropped, 0u);

    // The host reports the flooder gone; the honest client is heard.
    platNet_SelectNode(2);
    const uint8_t word[] = {9, 9, 9, 9};
    ASSERT_EQ(platNet_Send(ids[2], 0, word, sizeof word), 1);
    bool destroyed = false, heard = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(destroyed && heard) && std::chrono::steady_clock::now() < until)
        for (const tGot& g : Drain(0, 50))
        {
            destroyed = destroyed || (g.kind == PLATNET_PLAYER_DESTROYED && g.from == ids[1]);
            heard = heard || (g.kind == PLATNET_MESSAGE && g.from == ids[2] && g.bytes.size() == sizeof word);
        }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(heard);
    platNet_SelectNode(0);
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlatNetFlood, ::testing::Values(size_t{32}, size_t{2048}));

// A connection that never joins with its player is closed at the deadline, so idle connections cannot
// hold the host's places; a machine that joins in time stays.
TEST_F(PlatNetTest, AConnectionThatDoesNotJoinInTimeIsClosed)
{
    platNet_SelectNode(0);
    platNet_SetJoinDeadline(300);
    const uint16_t port = Host(8, nullptr);
    platNet_CreatePlayer(u"anna", nullptr);
    const platNetSession idle = Find(1, port);
    platNet_SelectNode(1);
    ASSERT_EQ(platNet_Join(&idle, nullptr), PLATNET_OK); // and no player
    const platNetSession found = Find(2, port);
    platNet_SelectNode(2);
    ASSERT_EQ(platNet_Join(&found, nullptr), PLATNET_OK);
    ASSERT_NE(platNet_CreatePlayer(u"cleo", nullptr), 0);
    bool lost = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!lost && std::chrono::steady_clock::now() < until)
        for (const tGot& g : Drain(1, 50))
            lost = lost || g.kind == PLATNET_SESSION_LOST;
    EXPECT_TRUE(lost);
    platNet_SelectNode(0);
    EXPECT_EQ(platNet_GetStats()->disconnected, 1u);
    EXPECT_EQ(platNet_GetPlayers(nullptr, 0), 2);
    platNet_SetJoinDeadline(0);
}
