// The message stream between machines joined by the loopback pair: sequences, the pending table and
// its resends, acknowledgements, the duplicate filter, strangers, and the two outside forms (the
// network datagram and the save record) with the lengths they must refuse.

#include "vornNetLoop.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "stdBytes.h"
#include "stdConffile.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// The players this machine knows: slot i has network id netIds[i] (0: none).
struct Players
{
    int count = 3;
    int local = 0;
    int32_t netIds[32] = {100, 200, 300};
    bool host = false;
    bool synchronising = false;
    int32_t hostNetId = 0; // the host as the session names it
    uint32_t now = 10000;
    std::vector<int32_t> ejected;
};
Players players;

// Payloads handled under id 7 (sent and replayed from a save) or PEER_ID, a message any machine with a
// slot may send.
constexpr uint16_t PEER_ID = 39;
std::vector<std::vector<uint8_t>> handled;
int stopAfter = 0;

int Handle7(vornNetMsg* msg)
{
    handled.emplace_back(msg->payload, msg->payload + msg->length);
    if (stopAfter && static_cast<int>(handled.size()) == stopAfter) vornNetMsg_StopReceive();
    return 1;
}

const vornNetMsgHooks testHooks = {
    .playerOfNetId =
        [](int32_t id) {
            for (int i = 0; i < players.count; ++i)
                if (id && players.netIds[i] == id) return i;
            return -1;
        },
    .netIdOfSlot = [](int slot) { return slot >= 0 && slot < 32 ? players.netIds[slot] : 0; },
    .slotInUse = [](int slot) { return slot >= 0 && slot < 32 && players.netIds[slot] != 0 ? 1 : 0; },
    .playerCount = [] { return players.count; },
    .localSlot = [] { return players.local; },
    .heard = nullptr,
    .isHost = [] { return players.host ? 1 : 0; },
    .synchronising = [] { return players.synchronising ? 1 : 0; },
    .hostNetId = [] { return players.hostNetId; },
    .eject = [](int32_t id) { players.ejected.push_back(id); },
    .now = [] { return players.now; },
};

class NetMsgTest : public ::testing::Test
{
protected:
    NetMsgTest()
    {
        players = Players{};
        handled.clear();
        stopAfter = 0;
        // The shared buffer as a fresh process has it: a save-only send records the sequence the
        // buffer holds, which an earlier test's reliable send would otherwise have left there.
        vornNetMsg_buffer = vornNetMsg{};
        vornNetMsg_Startup();
        vornNetMsg_SetHooks(&testHooks);
        vornNetMsg_SetTransport(vornNetLoop_Transport());
        vornNetMsg_SetHandler(7, Handle7);
        vornNetMsg_SetHandler(PEER_ID, Handle7);
        vornNetMsg_ClearPending();
        vornNetLoop_Open(100, 200);
        vornNetMsg_syncMode = VORNNETMSG_NETWORK;
        vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
    }
    ~NetMsgTest() override
    {
        vornNetMsg_Shutdown();
        vornNetMsg_SetHooks(nullptr);
        vornNetMsg_SetTransport(nullptr);
        vornNetMsg_ClearPending();
        vornNetMsg_syncMode = 0;
        vornNetMsg_receiveEnabled = 0;
        vornNetLoop_Close();
    }

    static int Send(uint16_t id, uint8_t byte, int32_t target, int reliable)
    {
        vornNetMsg& msg = vornNetMsg_buffer;
        msg.id = id;
        msg.length = 1;
        msg.payload[0] = byte;
        return vornNetMsg_Send(&msg, target, VORNNETMSG_ALL_CHANNELS, reliable);
    }
    static std::vector<vornNetLoopDatagram>& Outbox() { return *vornNetLoop_Queue(1); }
    static std::vector<vornNetLoopDatagram>& Inbox() { return *vornNetLoop_Queue(0); }

    // A datagram from `sender` arriving here.
    static void Arrive(int32_t sender, uint16_t id, uint16_t sequence, std::vector<uint8_t> payload = {1})
    {
        vornNetLoopDatagram d{sender, 100, {}};
        tByteWriter w = stdBytes_Writer(&d.bytes);
        stdBytes_WriteU16(&w, id);
        stdBytes_WriteU16(&w, sequence);
        stdBytes_WriteBytes(&w, payload.data(), payload.size());
        Inbox().push_back(d);
    }
    // The acknowledgements in the outbox, by sequence.
    static std::vector<uint16_t> AcksSent()
    {
        std::vector<uint16_t> acks;
        for (const auto& d : Outbox())
        {
            vornNetMsg m{};
            if (vornNetMsg_ReadNetForm(d.bytes.data(), d.bytes.size(), &m) && m.id == VORNNETMSG_ID_ACK)
                acks.push_back(static_cast<uint16_t>(m.payload[0] | m.payload[1] << 8));
        }
        return acks;
    }
    TestHost host;
};
} // namespace

TEST_F(NetMsgTest, AReliableSendToNobodyButTheLocalPlayerGoesPlainAndWaitsForNothing)
{
    players.count = 1;
    EXPECT_EQ(1, Send(7, 1, VORNNETMSG_TO_ALL, 1));
    ASSERT_EQ(1u, Outbox().size());
    EXPECT_EQ(0, vornNetMsg_buffer.sequence);
    EXPECT_EQ(0, vornNetMsg_GetPendingCount());
    // The counter was still taken.
    EXPECT_EQ(2, vornNetMsg_GetSequenceCounter());
    // Addressed to one player, only that player owes an acknowledgement.
    players.count = 3;
    Send(7, 2, 300, 1);
    EXPECT_EQ(1, vornNetMsg_GetPendingCount());
    EXPECT_EQ(0x4u, vornNetMsg_GetPending(0)->ackMask);
}

TEST_F(NetMsgTest, TheSequenceCounterSkipsZeroWhenItWraps)
{
    // After 65535 the counter goes on at 1: 0 is never a sequence.
    vornNetMsg_SetSequenceCounter(65534);
    std::vector<uint16_t> sent;
    for (int i = 0; i < 4; ++i)
    {
        Send(7, 0, VORNNETMSG_TO_ALL, 1);
        sent.push_back(vornNetMsg_buffer.sequence);
    }
    EXPECT_EQ(std::vector<uint16_t>({65534, 65535, 1, 2}), sent);
}

TEST_F(NetMsgTest, AThirtyThirdPendingSendResendsTheOldestAndTakesItsSlot)
{
    for (int i = 0; i < VORNNETMSG_PENDING; ++i)
    {
        players.now = 10000 + static_cast<uint32_t>(i == 5 ? 0 : 10 + i); // slot 5 is the oldest
        Send(7, static_cast<uint8_t>(i), VORNNETMSG_TO_ALL, 1);
    }
    EXPECT_EQ(32, vornNetMsg_GetPendingCount());
    const uint16_t oldSequence = vornNetMsg_GetPending(5)->sequence;
    Outbox().clear();
    players.now = 20000;
    Send(7, 99, VORNNETMSG_TO_ALL, 1);
    EXPECT_EQ(32, vornNetMsg_GetPendingCount());
    EXPECT_EQ(99, vornNetMsg_GetPending(5)->payload[0]);
    EXPECT_EQ(0u, vornNetMsg_GetPending(5)->resendCount);
    // The oldest went once more to both other players, then the new one to everybody.
    ASSERT_EQ(3u, Outbox().size());
    for (int i = 0; i < 2; ++i)
    {
        vornNetMsg m{};
        ASSERT_EQ(1, vornNetMsg_ReadNetForm(Outbox()[i].bytes.data(), Outbox()[i].bytes.size(), &m));
        EXPECT_EQ(oldSequence, m.sequence);
        EXPECT_EQ(5, m.payload[0]);
    }
    EXPECT_EQ(std::vector<int32_t>({200, 300}),
              std::vector<int32_t>({Outbox()[0].target, Outbox()[1].target}));
}

TEST_F(NetMsgTest, ResendsComeAtLeast1700MsApartAndAtMostSixTimes)
{
    Send(7, 1, 200, 1);
    struct Step
    {
        uint32_t at;
        size_t sent;  // datagrams out after this pass
        int pending;
    } steps[] = {{11699, 0, 1}, {11700, 1, 1}, {13000, 1, 1}, {13400, 2, 1}, {15100, 3, 1},
                 {16800, 4, 1}, {18500, 5, 1}, {20200, 6, 0}, {30000, 6, 0}};
    Outbox().clear();
    for (const Step& s : steps)
    {
        players.now = s.at;
        vornNetMsg_Resend();
        EXPECT_EQ(s.sent, Outbox().size()) << s.at;
        EXPECT_EQ(s.pending, vornNetMsg_GetPendingCount()) << s.at;
    }
}

TEST_F(NetMsgTest, AnAcknowledgementFreesTheCopyOnlyWhenEveryAddresseeHasAnswered)
{
    Send(7, 1, VORNNETMSG_TO_ALL, 1);
    const uint16_t sequence = vornNetMsg_buffer.sequence;
    Arrive(200, VORNNETMSG_ID_ACK, 0, {static_cast<uint8_t>(sequence), 0});
    Arrive(200, VORNNETMSG_ID_ACK, 0, {static_cast<uint8_t>(sequence + 7), 0}); // not pending: ignored
    Arrive(999, VORNNETMSG_ID_ACK, 0, {static_cast<uint8_t>(sequence), 0});     // no player: nothing
    vornNetMsg_ReceiveAll();
    ASSERT_EQ(1, vornNetMsg_GetPendingCount());
    EXPECT_EQ(0x4u, vornNetMsg_GetPending(0)->ackMask);
    Arrive(300, VORNNETMSG_ID_ACK, 0, {static_cast<uint8_t>(sequence), 0});
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(0, vornNetMsg_GetPendingCount());
    // A player who left is struck off at the next transmission; nobody left frees the copy.
    Send(7, 2, VORNNETMSG_TO_ALL, 1);
    players.netIds[1] = players.netIds[2] = 0;
    players.now += VORNNETMSG_RESEND_MS;
    Outbox().clear();
    vornNetMsg_Resend();
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(0, vornNetMsg_GetPendingCount());
}

TEST_F(NetMsgTest, ARepeatIsAcknowledgedAgainButHandledOnlyAfter128NewerOnes)
{
    Arrive(200, PEER_ID, 42, {1});
    Arrive(200, PEER_ID, 42, {2});
    Arrive(300, PEER_ID, 42, {3}); // another sender's 42 is another message
    EXPECT_EQ(3, vornNetMsg_ReceiveAll());
    ASSERT_EQ(2u, handled.size());
    EXPECT_EQ(1, handled[0][0]);
    EXPECT_EQ(3, handled[1][0]);
    EXPECT_EQ(std::vector<uint16_t>({42, 42, 42}), AcksSent());

    for (int i = 0; i < 126; ++i)
        Arrive(200, PEER_ID, static_cast<uint16_t>(1000 + i));
    Arrive(200, PEER_ID, 42, {4}); // 127 newer entries: still known
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(128u, handled.size());
    Arrive(200, PEER_ID, 2000);
    Arrive(200, PEER_ID, 42, {5}); // 128 newer: forgotten, handled again
    vornNetMsg_ReceiveAll();
    ASSERT_EQ(130u, handled.size());
    EXPECT_EQ(5, handled.back()[0]);
}

TEST_F(NetMsgTest, IdsAbove64AreAcknowledgedAndIgnored)
{
    for (uint16_t id : {65, 100, 0xFFFF})
        Arrive(200, id, static_cast<uint16_t>(id - 50));
    EXPECT_EQ(3, vornNetMsg_ReceiveAll());
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(std::vector<uint16_t>({15, 50, 0xFFCD}), AcksSent());
    vornNetMsg m{};
    m.id = 65;
    EXPECT_EQ(1, vornNetMsg_Dispatch(&m));
}

TEST_F(NetMsgTest, StrangersMayOnlyAskToJoinAndAreEjectedByTheHost)
{
    players.host = true;
    // The host takes no settings or player information from anyone.
    for (int id : {int{PEER_ID}, 32, 33, 34, 40})
        Arrive(555, static_cast<uint16_t>(id), 9);
    Arrive(0, PEER_ID, 0); // the transport's own sender id: ignored
    EXPECT_EQ(6, vornNetMsg_ReceiveAll());
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(std::vector<int32_t>({555, 555, 555}), players.ejected);
    // Only the accepted ones were acknowledged (the same sequence each time, the first is remembered).
    EXPECT_EQ(2u, AcksSent().size());
    // A joiner waiting for the world takes what its host sends, known from the session before the
    // player table names it, and nothing from another stranger.
    players.host = false;
    players.synchronising = true;
    players.hostNetId = 555;
    Arrive(555, PEER_ID, 10);
    Arrive(556, PEER_ID, 10);
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(1u, handled.size());
}

TEST_F(NetMsgTest, AStoppingHandlerLeavesTheRestForTheNextTickButResendsStillRun)
{
    Send(7, 1, 200, 1);
    Outbox().clear();
    for (uint8_t i = 0; i < 4; ++i)
        Arrive(200, PEER_ID, 0, {i});
    stopAfter = 2;
    players.now += VORNNETMSG_RESEND_MS;
    EXPECT_EQ(2, vornNetMsg_ReceiveAll());
    EXPECT_EQ(1u, Outbox().size()); // the resend
    EXPECT_EQ(2u, Inbox().size());
    stopAfter = 0;
    EXPECT_EQ(2, vornNetMsg_ReceiveAll());
    EXPECT_EQ(4u, handled.size());
    // Nothing is received while receiving is off.
    Arrive(200, PEER_ID, 0);
    vornNetMsg_receiveEnabled = 0;
    EXPECT_EQ(0, vornNetMsg_ReceiveAll());
}

TEST_F(NetMsgTest, OnlyTheChannelsTheSyncModeAllowsAreUsed)
{
    vornNetMsg_syncMode = 0;
    EXPECT_EQ(1, Send(7, 1, VORNNETMSG_ALL_CHANNELS, 1));
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(1, vornNetMsg_GetSequenceCounter());
    vornNetMsg_syncMode = VORNNETMSG_NETWORK;
    vornNetMsg_buffer.length = 0;
    EXPECT_EQ(1, vornNetMsg_Send(&vornNetMsg_buffer, 0, VORNNETMSG_SAVE, 1));
    EXPECT_TRUE(Outbox().empty());
}

TEST_F(NetMsgTest, TheSaveChannelAppendsRecordsThatReadBackThroughTheSameHandlers)
{
    TestFolder folder;
    const std::string path = folder.Path("save.bin");
    ASSERT_EQ(1, stdConffile_OpenWrite(path.c_str()));
    vornNetMsg_syncMode = VORNNETMSG_SAVE;
    Send(7, 0xAB, VORNNETMSG_TO_ALL, 1);
    vornNetMsg& msg = vornNetMsg_buffer;
    msg.id = 7;
    msg.length = VORNNETMSG_PAYLOAD_SIZE;
    std::memset(msg.payload, 0x5A, msg.length);
    vornNetMsg_Send(&msg, 0, VORNNETMSG_SAVE, 0);
    stdConffile_CloseWrite();
    EXPECT_TRUE(Outbox().empty());

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> head = {7, 0, 0, 0, 1, 0, 0, 0, 0xAB};
    ASSERT_EQ(head.size() + 8 + VORNNETMSG_PAYLOAD_SIZE, bytes.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    tByteReader r = stdBytes_Reader(bytes);
    vornNetMsg back{};
    while (stdBytes_Remaining(&r))
    {
        ASSERT_EQ(1, vornNetMsg_ReadRecordForm(&r, &back));
        EXPECT_EQ(1, vornNetMsg_Dispatch(&back));
    }
    EXPECT_EQ(2u, handled.size());
    EXPECT_EQ(std::vector<uint8_t>(VORNNETMSG_PAYLOAD_SIZE, 0x5A), handled[1]);
}

TEST_F(NetMsgTest, OutsideFormsWhoseLengthDoesNotFitAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
        int ok;
    } records[] = {
        {"header only", {7, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"short header", {7, 0, 0, 0, 0, 0}, 0},
        {"payload missing", {7, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3}, 0},
        {"length 2049", {7, 0, 0, 0, 0x01, 0x08, 0, 0}, 0},
        {"huge length", {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
    };
    for (const Case& c : records)
    {
        std::vector<uint8_t> bytes = c.record;
        if (std::string(c.what) == "length 2049") bytes.resize(8 + 2049, 0);
        tByteReader r = stdBytes_Reader(bytes);
        vornNetMsg msg{};
        msg.length = 77;
        EXPECT_EQ(c.ok, vornNetMsg_ReadRecordForm(&r, &msg)) << c.what;
        if (!c.ok) { EXPECT_EQ(77u, msg.length) << c.what; }
    }
    std::vector<uint8_t> datagram(VORNNETMSG_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE + 1, 0);
    vornNetMsg msg{};
    EXPECT_EQ(0, vornNetMsg_ReadNetForm(datagram.data(), datagram.size(), &msg));
    EXPECT_EQ(1, vornNetMsg_ReadNetForm(datagram.data(), datagram.size() - 1, &msg));
    EXPECT_EQ(VORNNETMSG_PAYLOAD_SIZE, msg.length);
    EXPECT_EQ(0, vornNetMsg_ReadNetForm(datagram.data(), 3, &msg));
    // The session takes a datagram only when its form fits, and counts the others as dropped.
    const uint32_t dropped = vornNetSession_dropped;
    vornNetMsg taken{};
    EXPECT_EQ(0, vornNetSession_TakeDatagram(datagram.data(), datagram.size(), 555, &taken));
    EXPECT_EQ(0, vornNetSession_TakeDatagram(datagram.data(), 3, 555, &taken));
    EXPECT_EQ(dropped + 2, vornNetSession_dropped);
    EXPECT_EQ(0, taken.sender);
    EXPECT_EQ(1, vornNetSession_TakeDatagram(datagram.data(), datagram.size() - 1, 555, &taken));
    EXPECT_EQ(555, taken.sender);
    EXPECT_EQ(dropped + 2, vornNetSession_dropped);
    // A message whose own length is past its payload is never written nor dispatched.
    msg.length = VORNNETMSG_PAYLOAD_SIZE + 1;
    std::vector<uint8_t> out;
    tByteWriter w = stdBytes_Writer(&out);
    EXPECT_EQ(0, vornNetMsg_WriteNetForm(&msg, &w));
    EXPECT_EQ(0, vornNetMsg_WriteRecordForm(&msg, &w));
    EXPECT_EQ(0, vornNetMsg_Dispatch(&msg));
    EXPECT_EQ(0, vornNetMsg_Send(&msg, 0, VORNNETMSG_ALL_CHANNELS, 0));
}

TEST_F(NetMsgTest, AMachineThatNeverAcknowledgesPushesOutOnlyItsOwnCopies)
{
    Send(7, 0xEE, 300, 1); // owed by slot 2 alone
    for (int i = 0; i < 100; ++i)
    {
        players.now += 1;
        Send(7, static_cast<uint8_t>(i), 200, 1); // slot 1 never answers
    }
    EXPECT_EQ(32, vornNetMsg_GetOwed(1));
    EXPECT_EQ(1, vornNetMsg_GetOwed(2));
    EXPECT_EQ(33, vornNetMsg_GetPendingCount());
    bool kept = false;
    for (int i = 0; i < VORNNETMSG_PENDING_POOL; ++i)
        if (const vornNetMsg* m = vornNetMsg_GetPending(i); m->sequence && m->ackMask == 0x4u && m->payload[0] == 0xEE)
            kept = true;
    EXPECT_TRUE(kept);
    // Slot 1 keeps its 32 newest copies.
    int newest = 0;
    for (int i = 0; i < VORNNETMSG_PENDING_POOL; ++i)
        if (const vornNetMsg* m = vornNetMsg_GetPending(i); m->sequence && m->ackMask == 0x2u && m->payload[0] >= 68)
            ++newest;
    EXPECT_EQ(32, newest);
    // A copy to everybody counts for both; an acknowledgement from one leaves the other's share.
    Send(7, 0xAA, VORNNETMSG_TO_ALL, 1);
    EXPECT_EQ(32, vornNetMsg_GetOwed(1));
    EXPECT_EQ(2, vornNetMsg_GetOwed(2));
    Arrive(300, VORNNETMSG_ID_ACK, 0, {static_cast<uint8_t>(vornNetMsg_buffer.sequence), 0});
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(1, vornNetMsg_GetOwed(2));
}

TEST_F(NetMsgTest, OneReceivePassTakesAtMostItsBudgetAndLeavesTheRest)
{
    const int flood = VORNNETMSG_RECEIVE_BUDGET + 300;
    for (int i = 0; i < flood; ++i)
        Arrive(200, PEER_ID, 0);
    EXPECT_EQ(VORNNETMSG_RECEIVE_BUDGET, vornNetMsg_ReceiveAll());
    EXPECT_EQ(static_cast<size_t>(VORNNETMSG_RECEIVE_BUDGET), handled.size());
    EXPECT_EQ(300, vornNetMsg_ReceiveAll());
}

TEST_F(NetMsgTest, TheLoopHasTwoSidesAndASideOutsideThemChangesNothing)
{
    for (int side : {-1, VORNNETLOOP_SIDES, VORNNETLOOP_SIDES + 1})
        EXPECT_EQ(nullptr, vornNetLoop_Queue(side)) << side;
    // Acting as the second machine, what it sends waits in the first one's queue under the second's
    // network id; a side that does not exist leaves it the second machine.
    vornNetLoop_SetSide(1);
    for (int side : {-1, VORNNETLOOP_SIDES})
        vornNetLoop_SetSide(side);
    EXPECT_EQ(1, Send(7, 5, 100, 0));
    ASSERT_EQ(1u, Inbox().size());
    EXPECT_EQ(200, Inbox()[0].sender);
    EXPECT_TRUE(Outbox().empty());
}
