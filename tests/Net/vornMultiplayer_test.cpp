// The multiplayer rules' messages as a client and as a host hear them through the loopback pair:
// the settings and player table (32), player information (33) and the player list (41) taken from
// the host's player alone and only when every count and index reads; teams clamped to 0..4; chat
// spoken by the machine the transport names, bounded and cut to 127; ping and its reply; eject from
// the host only; the join request's fields NUL-terminated inside their fields before they are
// compared; the end timer's rule and the session id drawn from the random number.

#include "Engine/engineKit.h"
#include "support/levelKit.h"
#include "support/netKit.h"

#include "vornMultiplayer.h"
#include "vornNetLoop.h"
#include "vornNetMsg.h"
#include "vornNetSession.h"

#include "vornConsole.h"
#include "vornPlayer.h"
#include "vornTime.h"
#include "vornTimedTask.h"

#include "vornMode.h"
#include "vornWorld.h"

#include "stdBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t LOCAL = 100;  // this machine's player
constexpr int32_t HOST = 200;   // the host's player (the other side of the loop)
constexpr int32_t THIRD = 300;  // another client

std::vector<std::string> printed;
std::vector<std::u16string> shown;

// One datagram as a peer sends it: id, sequence 0 and the payload, from whom the transport says.
void Arrive(int32_t from, uint16_t id, const std::vector<uint8_t>& payload)
{
    vornNetLoopDatagram d{from, LOCAL, {}};
    d.bytes = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0};
    d.bytes.insert(d.bytes.end(), payload.begin(), payload.end());
    vornNetLoop_Queue(0)->push_back(std::move(d));
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& prefix, size_t zeros = 0)
{
    std::vector<uint8_t> out = prefix;
    out.resize(out.size() + zeros, 0);
    return out;
}

struct Writer
{
    std::vector<uint8_t> bytes;
    tByteWriter w = stdBytes_Writer(&bytes);
    Writer& U8(uint8_t v) { return stdBytes_WriteU8(&w, v), *this; }
    Writer& I16(int16_t v) { return stdBytes_WriteI16(&w, v), *this; }
    Writer& I32(int32_t v) { return stdBytes_WriteI32(&w, v), *this; }
    Writer& U32(uint32_t v) { return stdBytes_WriteU32(&w, v), *this; }
    Writer& Text(const char* t, size_t field) { return stdBytes_WriteText(&w, t, field), *this; }
    Writer& Raw(const void* p, size_t n) { return stdBytes_WriteBytes(&w, p, n), *this; }
};

// A settings message: flags, host id, n slot blocks (in use with the network bit), team scores.
std::vector<uint8_t> Settings(uint32_t flags, int32_t hostId, int16_t n, uint8_t team = 2, bool teamScores = false)
{
    Writer m;
    m.U32(flags).I32(hostId).I16(n);
    for (int i = 0; i < n; ++i)
    {
        m.U32(VORNPLAYER_IN_USE | VORNPLAYER_NETWORK).I32(i == 0 ? HOST : 1000 + i);
        char name[16] = {};
        std::snprintf(name, sizeof name, "p%d", i);
        m.Raw(name, 16).U8(team).I16(3).I16(1).I16(0).I16(static_cast<int16_t>(i));
    }
    if (teamScores)
        for (int t = 0; t < 5; ++t)
            m.I16(static_cast<int16_t>(10 * t));
    return m.bytes;
}

class MultiplayerTest : public EngineTest
{
protected:
    MultiplayerTest()
    {
        StartEngine();
        printed.clear();
        shown.clear();
        vornConsole_SetDisplayCallbacks([](const char* t) { printed.emplace_back(t); },
                                        [](const char16_t* t) { shown.emplace_back(t); });
        netKit::OpenLoop(LOCAL, HOST);
        vornNetMsg_receiveEnabled = VORNNETMSG_RECEIVING;
        vornNetSession_SetHostPlayerId(HOST);
        // A client in a three-player game: slot 0 the host, 1 this machine, 2 another client.
        vornMultiplayer_InitClient(180);
        vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
        vornPlayer_count = 3;
        const int32_t ids[3] = {HOST, LOCAL, THIRD};
        const char16_t* names[3] = {u"hostess", u"me", u"third"};
        for (int i = 0; i < 3; ++i)
        {
            vornPlayerInfo& p = vornPlayer_slots[i];
            p.flags = VORNPLAYER_IN_USE | VORNPLAYER_NETWORK;
            p.netId = ids[i];
            std::u16string(names[i]).copy(p.name, 31);
            p.name[std::char_traits<char16_t>::length(names[i])] = 0;
        }
        vornPlayer_localSlot = 1;
    }
    ~MultiplayerTest() override
    {
        for (vornPlayerInfo& p : vornPlayer_slots)
            p = vornPlayerInfo{};
        vornPlayer_count = 0;
        vornPlayer_localSlot = 0;
        vornConsole_SetDisplayCallbacks(nullptr, nullptr);
        vornNetSession_SetHostPlayerId(0);
        vornNetMsg_receiveEnabled = 0;
        netKit::CloseLoop();
    }

    // The other side's sends, as they would reach this machine.
    std::vector<std::vector<uint8_t>> Sent()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const vornNetLoopDatagram& d : *vornNetLoop_Queue(1))
            out.push_back(d.bytes);
        vornNetLoop_Queue(1)->clear();
        return out;
    }

    static std::vector<vornPlayerInfo> Table()
    {
        return std::vector<vornPlayerInfo>(vornPlayer_slots, vornPlayer_slots + VORNPLAYER_MAX);
    }
    static bool SameTable(const std::vector<vornPlayerInfo>& a)
    {
        return std::memcmp(a.data(), vornPlayer_slots, sizeof vornPlayer_slots) == 0;
    }
};
} // namespace

TEST_F(MultiplayerTest, SettingsFromTheHostAreMirroredWithTeamsClamped)
{
    Arrive(HOST, 32, Settings(VORNMULTIPLAYER_TEAMS, HOST, 4, 9, true));
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(vornMultiplayer_gameFlags, VORNMULTIPLAYER_TEAMS);
    EXPECT_EQ(vornMultiplayer_hostId, HOST);
    EXPECT_EQ(vornPlayer_count, 4);
    EXPECT_EQ(vornPlayer_slots[3].netId, 1003);
    EXPECT_EQ(std::u16string(vornPlayer_slots[3].name), u"p3");
    EXPECT_EQ(vornPlayer_slots[3].team, 4) << "a team byte of 9 is team 4";
    EXPECT_EQ(vornPlayer_slots[3].score, 3);
    EXPECT_EQ(vornMultiplayer_teamScores[4], 40);
}

// Each of these leaves the table, the flags and the host id exactly as they were.
TEST_F(MultiplayerTest, SettingsAreRefusedUnlessTheHostSentAllOfThem)
{
    struct tCase
    {
        const char* what;
        int32_t from;
        std::vector<uint8_t> payload;
    };
    std::vector<uint8_t> shortTable = Settings(0, HOST, 3);
    shortTable.pop_back();
    std::vector<uint8_t> longTable = Settings(0, HOST, 3);
    longTable.push_back(0);
    std::vector<uint8_t> noTeamScores = Settings(VORNMULTIPLAYER_TEAMS, HOST, 2, 1, false);
    // The second slot's name fills its 16 bytes with no terminator.
    std::vector<uint8_t> unendedName = Settings(0, HOST, 3);
    std::memset(unendedName.data() + 10 + 33 + 8, 'n', 16); // header 10, a block 33, its name at 8
    const tCase cases[] = {
        {"from a client", THIRD, Settings(0x40, THIRD, 3)},
        {"from a client naming the host", THIRD, Settings(0x40, HOST, 3)},
        {"33 slots", HOST, Settings(0x40, HOST, 33)},
        {"a negative count", HOST, Settings(0x40, HOST, -1)},
        {"a block cut short", HOST, shortTable},
        {"a byte too many", HOST, longTable},
        {"team scores missing", HOST, noTeamScores},
        {"a name without its terminator", HOST, unendedName},
        {"under the header", HOST, Bytes({1, 2, 3})},
    };
    for (const tCase& c : cases)
    {
        const std::vector<vornPlayerInfo> before = Table();
        const int32_t count = vornPlayer_count;
        Arrive(c.from, 32, c.payload);
        vornNetMsg_ReceiveAll();
        EXPECT_TRUE(SameTable(before)) << c.what;
        EXPECT_EQ(vornPlayer_count, count) << c.what;
        EXPECT_EQ(vornMultiplayer_gameFlags, 0u) << c.what;
        EXPECT_EQ(vornMultiplayer_hostId, 0) << c.what;
    }
    // The host never takes settings, not even its own player's.
    vornMultiplayer_host = 1;
    Arrive(HOST, 32, Settings(0x40, HOST, 3));
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(vornMultiplayer_gameFlags, 0u);
    vornMultiplayer_host = 0;
}

TEST_F(MultiplayerTest, PlayerInformationAndTheListComeFromTheHostAndIndicesAreChecked)
{
    auto info = [](int32_t slot, int32_t id) {
        Writer m;
        m.I32(slot).I32(id);
        for (int i = 0; i < 16; ++i)
            m.U8('x').U8(0); // sixteen characters, no terminator of its own
        return m.bytes;
    };
    const std::vector<vornPlayerInfo> before = Table();
    Arrive(THIRD, 33, info(2, THIRD));
    Arrive(HOST, 33, info(32, 555));
    Arrive(HOST, 33, info(-1, 555));
    Arrive(HOST, 33, info(2, 0)); // a slot in the table, but no machine's id
    vornNetMsg_ReceiveAll();
    EXPECT_TRUE(SameTable(before));
    Arrive(HOST, 33, info(2, THIRD));
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(std::u16string(vornPlayer_slots[2].name), u"xxxxxxxxxxxxxxx") << "the name ends inside its field";

    // Message 41 while a join is synchronised: counts over 32 or off the length are not believed.
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
    auto list = [](int count, int ids) {
        Writer m;
        m.U8(static_cast<uint8_t>(count));
        for (int i = 0; i < ids; ++i)
            m.I32(HOST);
        return m.bytes;
    };
    for (const auto& [from, payload] : std::vector<std::pair<int32_t, std::vector<uint8_t>>>{
             {HOST, list(33, 33)}, {HOST, list(2, 1)}, {HOST, list(1, 2)}, {THIRD, list(0, 0)}})
    {
        Arrive(from, 41, payload);
        vornNetMsg_ReceiveAll();
        EXPECT_EQ(vornNetSession_IsVerified(), 0);
    }
    Arrive(HOST, 41, list(0, 0));
    vornNetMsg_ReceiveAll();
    EXPECT_EQ(vornNetSession_IsVerified(), 1);
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_AWAIT_STATE;
}

TEST_F(MultiplayerTest, ChatIsSpokenByTheSenderTheTransportNames)
{
    auto chat = [](int32_t senderSlot, const std::string& text, int32_t length) {
        Writer m;
        m.I32(-1).I32(senderSlot).I32(length).Raw(text.data(), text.size());
        return m.bytes;
    };
    // The payload claims slot 0 (the host) and slot 999; the transport says the third client spoke.
    Arrive(THIRD, 2, chat(0, std::string("hello") + '\0', 6));
    Arrive(THIRD, 2, chat(999, std::string("again") + '\0', 6));
    vornNetMsg_ReceiveAll();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "third says 'hello'");
    EXPECT_EQ(printed[1], "third says 'again'");

    // A text without a speaker is the host's alone; from anyone else it is that one's chat.
    printed.clear();
    Arrive(HOST, 2, chat(-1, std::string("Time is up") + '\0', 11));
    Arrive(THIRD, 2, chat(-1, std::string("I am the host") + '\0', 14));
    vornNetMsg_ReceiveAll();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "Time is up");
    EXPECT_EQ(printed[1], "third says 'I am the host'");

    // Bounds: the NUL forced at 127, lengths off the payload or past 128 refused, a stranger unheard.
    printed.clear();
    const std::string full(128, 'a');
    Arrive(THIRD, 2, chat(2, full, 128));
    Arrive(THIRD, 2, chat(2, std::string(129, 'b'), 129));
    Arrive(THIRD, 2, chat(2, "short", 40));
    Arrive(THIRD, 2, chat(2, "", 0));
    Arrive(4242, 2, chat(2, std::string("ghost") + '\0', 6));
    vornNetMsg_ReceiveAll();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "third says '" + std::string(127, 'a') + "'");

    // The sender's side cuts a long text to 127 characters.
    vornMultiplayer_SendChat(std::string(200, 'c').c_str(), -1, 1);
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    tByteReader r = stdBytes_Reader(sent[0].data() + 4, sent[0].size() - 4);
    stdBytes_Skip(&r, 8);
    EXPECT_EQ(stdBytes_ReadI32(&r), 128);
    EXPECT_EQ(stdBytes_Remaining(&r), 128u);
}

TEST_F(MultiplayerTest, EjectOnlyFromTheHostAndPingRepliesMatchTheLastPing)
{
    auto eject = [](int32_t id) {
        Writer m;
        m.I32(id);
        return m.bytes;
    };
    vornNetMsg msg{};
    msg.id = 42;
    msg.sender = THIRD;
    msg.length = 4;
    std::memcpy(msg.payload, eject(LOCAL).data(), 4);
    EXPECT_EQ(vornMultiplayer_HandleEject(&msg), 0);
    EXPECT_TRUE(shown.empty());
    msg.sender = HOST;
    std::memcpy(msg.payload, eject(THIRD).data(), 4);
    EXPECT_EQ(vornMultiplayer_HandleEject(&msg), 1);
    EXPECT_EQ(vornPlayer_slots[2].flags & VORNPLAYER_IN_USE, 0u) << "the ejected player is gone";
    EXPECT_EQ(vornPlayer_slots[2].netId, 0);
    const size_t shownAfterGone = shown.size();
    EXPECT_EQ(vornMultiplayer_HandleEject(&msg), 1);
    EXPECT_EQ(shown.size(), shownAfterGone) << "a second report for a freed slot shows nothing";

    // Ping: the reply goes back to the sender; a reply that is not the last ping is ignored.
    vornTime_gameTimeMs = 5000;
    vornMultiplayer_SendPing(HOST);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 38);
    vornTime_gameTimeMs = 5040;
    Writer stale, good;
    stale.U32(4999);
    good.U32(5000);
    Arrive(HOST, 39, stale.bytes);
    Arrive(HOST, 39, good.bytes);
    Arrive(HOST, 38, good.bytes);
    vornNetMsg_ReceiveAll();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Ping time to hostess is 40 msec");
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 39) << "a ping is answered with its own bytes";
    vornTime_gameTimeMs = 0;
}

TEST_F(MultiplayerTest, TheConsoleCommandsOfANetworkGame)
{
    vornMultiplayer_CommandPing("bob");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Player bob not found");
    EXPECT_TRUE(Sent().empty()) << "nothing is sent for an unknown name";
    printed.clear();
    vornMultiplayer_updatePeriod = 180;
    vornMultiplayer_CommandTick("50");
    vornMultiplayer_CommandTick("");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "New tick is out of range");
    EXPECT_EQ(printed[1], "Current tick rate is 180 msec");
}

TEST_F(MultiplayerTest, EndTimerAndSessionId)
{
    vornMultiplayer_SetEndTimer(9000, 2);
    vornMultiplayer_SetEndTimer(12000, 2); // later, same reason: kept
    vornTime_gameTimeMs = 9500;
    vornMultiplayer_Tick(10);
    EXPECT_EQ(vornMode_block.engineMode, VORNMODE_ENGINE_LEAVE);
    vornMode_block.engineMode = VORNMODE_ENGINE_PLAYING;
    vornMultiplayer_SetEndTimer(20000, 2);
    vornMultiplayer_SetEndTimer(30000, 1); // another reason replaces it
    vornTime_gameTimeMs = 25000;
    vornMultiplayer_Tick(10);
    EXPECT_EQ(vornMode_block.engineMode, VORNMODE_ENGINE_PLAYING);
    vornTime_gameTimeMs = 0;

    EXPECT_EQ(vornNetSession_RandomId(0), 0u);
    EXPECT_EQ(vornNetSession_RandomId(32767), 4294967292u);
    EXPECT_EQ(vornNetSession_RandomId(16384), 2147549184u);
}

// The host's answer to a join request: the level compared with its NUL forced inside the field, full
// games refused, nothing answered to a request cut short.
TEST_F(MultiplayerTest, JoinRequestsAreReadFieldByField)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(1);
    vornWorld* world = level.Build();
    levelKit::MakeCurrent(world);
    std::strcpy(world->fileName, "duel.ozl");
    vornMultiplayer_host = 1;
    auto request = [](const std::string& file, size_t length = 132) {
        Writer m;
        if (file.size() >= 32)
            m.Raw(file.data(), 32);
        else
            m.Text(file.c_str(), 32);
        m.Raw(std::vector<uint8_t>(96, 0).data(), 96).U32(0);
        m.bytes.resize(length);
        return m.bytes;
    };
    struct tCase
    {
        std::vector<uint8_t> payload;
        int32_t status; // -1: no answer
        const char* level = "duel.ozl";
    };
    // A level name must end inside its 32 bytes: one that fills them is refused unanswered, also when
    // its first 31 letters are the level's own name (read up to the field's last byte it would match).
    const std::string longest = "the_longest_level_name_here.ozl"; // 31 letters, as long as a level's name may be
    const tCase cases[] = {
        {request("other.ozl"), VORNMULTIPLAYER_JOIN_WRONG_LEVEL},
        {request(std::string("duel.ozl") + std::string(24, 'x')), -1},
        {request("DUEL.OZL", 131), -1},
        {request("DUEL.OZL", 133), -1},
        {request("DUEL.OZL"), VORNMULTIPLAYER_JOIN_FULL}, // no free slot with a player thing here
        {request(longest), VORNMULTIPLAYER_JOIN_FULL, longest.c_str()},
        {request(longest + "x"), -1, longest.c_str()},
    };
    for (const tCase& c : cases)
    {
        std::strcpy(world->fileName, c.level);
        vornNetMsg msg{};
        msg.id = 34;
        msg.sender = 777;
        msg.length = static_cast<uint32_t>(c.payload.size());
        std::memcpy(msg.payload, c.payload.data(), c.payload.size());
        EXPECT_EQ(vornMultiplayer_HandleJoinRequest(&msg), 1);
        int32_t status = -1;
        for (const std::vector<uint8_t>& d : Sent())
            if (d.size() == 12 && d[0] == 36) status = d[4] | d[5] << 8 | d[6] << 16 | d[7] << 24;
        EXPECT_EQ(status, c.status) << c.payload.size();
    }
    vornMultiplayer_host = 0;
    vornWorld_current = nullptr;
    vornWorld_Delete(world);
}

// A machine that owns a slot and asks to join again gets its player information again, once per 2 s
// however often it asks: its repeats cannot fill the host's pending copies.
TEST_F(MultiplayerTest, ARepeatedJoinRequestIsAnsweredAtMostOnceEveryTwoSeconds)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(1);
    vornWorld* world = level.Build();
    levelKit::MakeCurrent(world);
    std::strcpy(world->fileName, "duel.ozl");
    vornMultiplayer_host = 1;
    vornMultiplayer_StartWorld();
    vornMultiplayer_host = 1;
    const int savedCount = vornPlayer_count;
    const vornPlayerInfo savedSlot = vornPlayer_slots[1];
    vornPlayer_count = 2;
    vornPlayer_slots[1].flags = VORNPLAYER_IN_USE;
    vornPlayer_slots[1].netId = 777;
    Sent();
    auto ask = [] {
        Writer m;
        m.Text("duel.ozl", 32);
        m.Raw(std::vector<uint8_t>(96, 0).data(), 96).U32(0);
        vornNetMsg msg{};
        msg.id = 34;
        msg.sender = 777;
        msg.length = static_cast<uint32_t>(m.bytes.size());
        std::memcpy(msg.payload, m.bytes.data(), m.bytes.size());
        vornMultiplayer_HandleJoinRequest(&msg);
    };
    auto answers = [this] {
        int n = 0;
        for (const std::vector<uint8_t>& d : Sent())
            n += d.size() >= 4 && d[0] == 33;
        return n;
    };
    const uint32_t start = vornTime_gameTimeMs;
    struct Step
    {
        uint32_t at;
        int asks, answered;
    } steps[] = {{0, 50, 1}, {1999, 50, 0}, {2000, 50, 1}, {2500, 1, 0}, {4000, 1, 1}};
    for (const Step& s : steps)
    {
        vornTime_gameTimeMs = start + s.at;
        for (int i = 0; i < s.asks; ++i)
            ask();
        EXPECT_EQ(answers(), s.answered) << s.at;
    }
    EXPECT_LE(vornNetMsg_GetOwed(1), 3);
    vornTime_gameTimeMs = start;
    vornPlayer_slots[1] = savedSlot;
    vornPlayer_count = savedCount;
    vornMultiplayer_host = 0;
    vornNetMsg_ClearPending();
    vornWorld_current = nullptr;
    vornWorld_Delete(world);
}

// On the host: the time limit fires once, a peer silent for 45 s is ejected and gone, deaths make the
// scores and the score limit ends the game.
TEST_F(MultiplayerTest, TheHostsClockLimitsAndSilence)
{
    vornMultiplayer_host = 1;
    vornMultiplayer_hostId = LOCAL;
    vornPlayer_slots[0].netId = LOCAL;
    vornPlayer_slots[1].netId = HOST; // the other machine sits in slot 1 now
    vornPlayer_localSlot = 0;
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_TIME_LIMIT;
    vornMultiplayer_timeLimitMs = 60000;
    vornTime_gameTimeMs = 60000;
    vornMultiplayer_Tick(20);
    EXPECT_EQ(vornMultiplayer_levelOver, 0) << "not after the limit yet";
    vornTime_gameTimeMs = 60001;
    vornMultiplayer_Tick(20);
    EXPECT_EQ(vornMultiplayer_levelOver, 1);
    EXPECT_EQ(vornMultiplayer_gameFlags & VORNMULTIPLAYER_TIME_LIMIT, 0u);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "MULTI_TIMELIMIT");
    vornMultiplayer_levelOver = 0;
    vornTime_gameTimeMs = 90000;
    vornMultiplayer_Tick(20);
    EXPECT_EQ(vornMultiplayer_levelOver, 0) << "the limit fires once";
    EXPECT_EQ(printed.size(), 1u);
    Sent();

    // Silence: heard 45 s ago exactly is still there; a millisecond more and it is ejected and gone.
    vornMultiplayer_CommandTick("150"); // installs the heartbeat with a new period
    const vornTimedTaskSlot* beat = vornTimedTask_GetSlot(VORNMULTIPLAYER_HEARTBEAT_TASK);
    ASSERT_TRUE(beat && beat->callback);
    EXPECT_EQ(beat->periodMs, 150u);
    vornPlayer_slots[1].lastHeard = 1000;
    vornPlayer_slots[2].lastHeard = 46000;
    vornTime_gameTimeMs = 46000;
    beat->callback(0, nullptr);
    EXPECT_NE(vornPlayer_slots[1].flags & VORNPLAYER_IN_USE, 0u);
    vornTime_gameTimeMs = 46001;
    beat->callback(0, nullptr);
    EXPECT_EQ(vornPlayer_slots[1].flags & VORNPLAYER_IN_USE, 0u);
    EXPECT_NE(vornPlayer_slots[2].flags & VORNPLAYER_IN_USE, 0u);
    bool ejected = false;
    for (const std::vector<uint8_t>& d : Sent())
        ejected = ejected || (d[0] == 42 && d[4] == static_cast<uint8_t>(HOST));
    EXPECT_TRUE(ejected);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), u"me_HAS_LEFT_THE_GAME");

    // Scores: kills less suicides; the score limit is reached by the first to it.
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_SCORE_LIMIT;
    vornMultiplayer_scoreLimit = 2;
    vornPlayer_slots[0].kills = 2;
    vornPlayer_slots[0].suicides = 1;
    vornMultiplayer_UpdateScores();
    EXPECT_EQ(vornPlayer_slots[0].score, 1);
    EXPECT_EQ(vornMultiplayer_levelOver, 0);
    vornPlayer_slots[2].kills = 2;
    vornMultiplayer_UpdateScores();
    EXPECT_EQ(vornMultiplayer_levelOver, 1);
    EXPECT_EQ(printed.back(), "MULTI_SCORELIMIT");
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_SCRIPT_SCORES;
    vornPlayer_slots[2].score = 77;
    vornMultiplayer_UpdateScores();
    EXPECT_EQ(vornPlayer_slots[2].score, 77) << "scripts keep the scores";
    vornTimedTask_Set(VORNMULTIPLAYER_HEARTBEAT_TASK, nullptr, 0, 0);
    vornMultiplayer_host = 0;
    vornTime_gameTimeMs = 0;
}

// A client whose host went away shows the host's message and leaves the level 5 s later.
TEST_F(MultiplayerTest, TheHostLeavingEndsTheClientsGame)
{
    vornMultiplayer_hostId = HOST;
    vornTime_gameTimeMs = 10000;
    vornMode_block.engineMode = VORNMODE_ENGINE_PLAYING;
    vornMultiplayer_HostLost();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"hostess_HAS_LEFT_THE_GAME");
    EXPECT_EQ(shown[1], u"SERVER_LEFT_GAME");
    EXPECT_EQ(vornPlayer_slots[0].flags & VORNPLAYER_IN_USE, 0u);
    vornTime_gameTimeMs = 15000;
    vornMultiplayer_Tick(20);
    EXPECT_EQ(vornMode_block.engineMode, VORNMODE_ENGINE_PLAYING);
    vornTime_gameTimeMs = 15001;
    vornMultiplayer_Tick(20);
    EXPECT_EQ(vornMode_block.engineMode, VORNMODE_ENGINE_LEAVE);
    vornTime_gameTimeMs = 0;
}

// "kick" on the host ejects every player of that name; "session" lists the session's players (none
// without a session).
TEST_F(MultiplayerTest, KickAndSession)
{
    vornMultiplayer_CommandKick("third");
    EXPECT_TRUE(printed.empty()) << "only the host kicks";
    vornMultiplayer_host = 1;
    vornMultiplayer_CommandKick("third");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "Kicked third");
    EXPECT_EQ(vornPlayer_slots[2].flags & VORNPLAYER_IN_USE, 0u);
    bool ejected = false;
    for (const std::vector<uint8_t>& d : Sent())
        ejected = ejected || (d[0] == 42 && d[4] == static_cast<uint8_t>(THIRD) && d[5] == (THIRD >> 8));
    EXPECT_TRUE(ejected);
    printed.clear();
    vornMultiplayer_CommandKick("nobody");
    EXPECT_TRUE(printed.empty());
    vornMultiplayer_CommandSession();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], "0 players in session");
    vornMultiplayer_host = 0;
}

// On the host the heartbeat asks for the settings to go out again only when the system clock is more
// than 10 s past the last refresh: 10 s exactly is not enough.
TEST_F(MultiplayerTest, TheHostRefreshesTheSettingsOnlyMoreThanTenSecondsApart)
{
    vornMultiplayer_host = 1;
    vornMultiplayer_CommandTick("150"); // installs the heartbeat
    const vornTimedTaskSlot* beat = vornTimedTask_GetSlot(VORNMULTIPLAYER_HEARTBEAT_TASK);
    ASSERT_TRUE(beat && beat->callback);
    for (vornPlayerInfo& p : vornPlayer_slots)
        p.lastHeard = 0; // every peer heard just now: nobody is ejected
    // Far from any refresh an earlier test may have left: the first beat refreshes.
    const uint32_t start = 0x40000000u;
    const struct
    {
        uint32_t at;
        int resend;
    } beats[] = {{0, 1}, {9999, 0}, {10000, 0}, {10001, 1}, {20001, 0}, {20002, 1}};
    for (const auto& b : beats)
    {
        engineKit::now = start + b.at;
        vornMultiplayer_settingsResend = 0;
        beat->callback(0, nullptr);
        EXPECT_EQ(vornMultiplayer_settingsResend, b.resend) << b.at;
    }
    vornMultiplayer_settingsResend = 0;
    vornTimedTask_Set(VORNMULTIPLAYER_HEARTBEAT_TASK, nullptr, 0, 0);
    vornMultiplayer_host = 0;
    engineKit::now = 1000;
}
