// Two oztool play runs on this machine's loopback, as two programs meet: one hosts the sample's
// multiplayer level, the other joins it, is given its slot after the host's world has arrived, and
// each sees the other's player move; over a link that loses and reorders a tenth of the messages the
// host still ends with the joiner where the joiner stands; a joiner that opened another level is
// refused with status 6.

#include "runTool.h"

#include "support/sampleGame.h"
#include "support/testPort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
struct Seen
{
    float x = 0, y = 0, z = 0;
    bool peer = false;
    int peerSlot = -1;
    float px = 0, py = 0, pz = 0;
};

struct PeerRun
{
    int exitCode = -1;
    std::string out, err;
    std::map<int, Seen> status;
};

void Parse(PeerRun* run)
{
    std::istringstream in(run->out);
    std::string line;
    while (std::getline(in, line))
    {
        int t = 0;
        Seen s;
        if (std::sscanf(line.c_str(), "t=%d pos=(%f/%f/%f)", &t, &s.x, &s.y, &s.z) != 4) continue;
        const size_t peers = line.find(" peers=");
        if (peers != std::string::npos)
            s.peer = std::sscanf(line.c_str() + peers, " peers=%d:(%f/%f/%f)", &s.peerSlot, &s.px, &s.py, &s.pz) == 4;
        run->status[t] = s;
    }
}

class PlayNetTest : public ToolTest
{
protected:
    void SetUp() override { ASSERT_FALSE(sampleGame::Path().empty()) << "the sample game folder could not be built"; }

    // The host runs hostSeconds in the background; a second later the joiner runs with its own options.
    // A port another program holds is tried again with the next.
    void Meet(int hostSeconds, const std::vector<std::string>& hostExtra, const std::string& joinLevel,
              int joinSeconds, const std::vector<std::string>& joinExtra, const std::string& input,
              const std::string& hostInput = "")
    {
        std::mt19937 random(static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr)));
        const std::string inputPath = Put("walk.txt", input);
        const std::string hostInputPath = Put("host.txt", hostInput);
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const std::string port = std::to_string(testPort::Of(static_cast<uint32_t>(random())));
            auto command = [&](const std::string& role, const std::vector<std::string>& args) {
                std::string c = ToolQuote(OZTOOL_PATH);
                for (const std::string& a : args)
                    c += " " + ToolQuote(a);
                const std::string base = ToolQuote((scratch / role).string());
                return c + " >" + base + ".out 2>" + base + ".err; echo $? >" + base + ".code";
            };
            std::vector<std::string> hostArgs = {"play", sampleGame::Path(), "arena.ozl", "--host", port, "--seconds",
                                                 std::to_string(hostSeconds), "--input", hostInputPath};
            hostArgs.insert(hostArgs.end(), hostExtra.begin(), hostExtra.end());
            std::vector<std::string> joinArgs = {"play",   sampleGame::Path(),   joinLevel, "--join",
                                                 "127.0.0.1:" + port, "--seconds", std::to_string(joinSeconds),
                                                 "--input", inputPath};
            joinArgs.insert(joinArgs.end(), joinExtra.begin(), joinExtra.end());
            const std::string shell = "cd " + ToolQuote(scratch.string()) + " && (" + command("host", hostArgs) +
                                      ") & sleep 1; " + command("join", joinArgs) + "; wait";
            ASSERT_EQ(std::system(shell.c_str()), 0);
            host = Read("host");
            joiner = Read("join");
            if (host.err.find("cannot host") == std::string::npos) return;
        }
    }

    PeerRun Read(const std::string& role) const
    {
        PeerRun run;
        run.exitCode = std::atoi(ToolReadFile(scratch / (role + ".code")).c_str());
        run.out = ToolReadFile(scratch / (role + ".out"));
        run.err = ToolReadFile(scratch / (role + ".err"));
        Parse(&run);
        return run;
    }

    PeerRun host, joiner;
};

// The joiner starts in the west hall's north-west corner facing south-east and walks for 3 seconds,
// late enough that even a slow machine has joined by then (the request goes again every 2 seconds).
constexpr const char* WALK = "4000 press FORWARD\n7000 release FORWARD\n";

// The last status line of a run in which it saw the other player, or null.
const Seen* LastWithPeer(const PeerRun& run)
{
    const Seen* last = nullptr;
    for (const auto& [t, s] : run.status)
        if (s.peer) last = &s;
    return last;
}
} // namespace

TEST_F(PlayNetTest, TwoPeersSeeEachOtherMove)
{
    Meet(12, {}, "arena.ozl", 9, {}, WALK);
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    EXPECT_NE(joiner.out.find("join: slot 1"), std::string::npos) << joiner.out;
    ASSERT_TRUE(joiner.status.count(9000) && joiner.status.count(3000));
    EXPECT_GT(joiner.status.at(9000).x - joiner.status.at(3000).x, 2.0f) << "the joiner walked";
    // The joiner sees the host standing at its start; the host sees the joiner walk.
    const Seen* hostSeen = LastWithPeer(joiner);
    ASSERT_TRUE(hostSeen) << joiner.out;
    EXPECT_EQ(hostSeen->peerSlot, 0);
    EXPECT_NEAR(hostSeen->px, host.status.at(1000).x, 1e-3f);
    bool hostSawWalk = false;
    float firstSeen = -1;
    for (const auto& [t, s] : host.status)
        if (s.peer && s.peerSlot == 1)
        {
            if (firstSeen < 0) firstSeen = s.px;
            hostSawWalk = hostSawWalk || s.px - firstSeen > 2.0f;
        }
    EXPECT_TRUE(hostSawWalk) << host.out;
}

// The arena's script arms the host's player as the level starts: the blaster and its 30 charges, taken
// up; two presses of fire a second apart (the blaster repeats every 0.4 s) shoot, one charge each.
TEST_F(PlayNetTest, TheHostCarriesTheBlasterAndItsShotsSpendItsCharge)
{
    Meet(8, {}, "arena.ozl", 6, {}, "", "4000 press FIRE1\n4100 release FIRE1\n5000 press FIRE1\n5100 release FIRE1\n");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    for (const auto& [t, ammo] : std::vector<std::pair<std::string, std::string>>{{"t=3000 ", "30.0"}, {"t=8000 ", "28.0"}})
    {
        const size_t at = host.out.find(t);
        ASSERT_NE(at, std::string::npos) << host.out;
        const std::string line = host.out.substr(at, host.out.find('\n', at) - at);
        EXPECT_NE(line.find(" weapon=2 ammo=" + ammo + " "), std::string::npos) << line;
    }
}

// With seed 13 the host's player draws the start of slot 1, the slot the joiner is given: the joiner
// takes a free start instead of standing inside the host, and both machines see them apart.
TEST_F(PlayNetTest, AJoinerWhoseStartTheHostDrewStartsOnAFreeOne)
{
    Meet(7, {"--seed", "13"}, "arena.ozl", 4, {}, "");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    ASSERT_TRUE(host.status.count(0));
    EXPECT_NEAR(host.status.at(0).x, 2.0f, 1e-3f) << "the host drew slot 1's start";
    EXPECT_NEAR(host.status.at(0).y, 8.0f, 1e-3f);
    const Seen* seen = LastWithPeer(joiner);
    ASSERT_TRUE(seen) << joiner.out;
    const float apart = std::hypot(seen->x - seen->px, seen->y - seen->py);
    EXPECT_GT(apart, 1.0f) << joiner.out;
    const Seen* fromHost = LastWithPeer(host);
    ASSERT_TRUE(fromHost) << host.out;
    EXPECT_NEAR(fromHost->px, seen->x, 1e-3f);
    EXPECT_NEAR(fromHost->py, seen->y, 1e-3f);
}

TEST_F(PlayNetTest, ALossyLinkStillEndsWithTheSameView)
{
    Meet(13, {"--loss", "10"}, "arena.ozl", 10, {"--loss", "10"}, WALK);
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    EXPECT_NE(joiner.out.find("join: slot 1"), std::string::npos) << joiner.out;
    // The joiner stands still from 7 s on; where the host last saw it is where it stands.
    const Seen& mine = joiner.status.at(10000);
    const Seen* seen = LastWithPeer(host);
    ASSERT_TRUE(seen) << host.out;
    EXPECT_GT(mine.x, 3.0f) << "the joiner walked";
    EXPECT_NEAR(seen->px, mine.x, 0.01f) << host.out << joiner.out;
    EXPECT_NEAR(seen->py, mine.y, 0.01f);
}

TEST_F(PlayNetTest, AJoinerWithAnotherLevelIsRefusedWithStatusSix)
{
    Meet(6, {}, "sample.ozl", 4, {}, "");
    EXPECT_EQ(host.exitCode, 0) << host.err;
    EXPECT_EQ(joiner.exitCode, 1);
    EXPECT_NE(joiner.out.find("join: refused with status 6"), std::string::npos) << joiner.out << joiner.err;
}

// Two minutes over links that each lose and reorder a tenth of the messages. The host walks across
// the west hall's passage, over the health pack (which its script puts into the host's bin 40 and which
// comes back 20 s later), swings its blade and turns; the joiner walks, turns, crosses the passage,
// swings, walks on and backs up, then both stand. The dumps of the shared state that the two runs
// write at the end are equal line for line, and each run's view of the other player is where that
// player stands in its own run. Each walk lasts as long as it takes at the players' walking pace, 1.3
// units a second (2 / 1.3 of its time at 2 units a second), so that it ends where it ended before.
TEST_F(PlayNetTest, TwoMinutesOverALossyLinkEndWithEqualWorldDumps)
{
    constexpr const char* HOST_ROUTE = "3000 press FORWARD\n6460 release FORWARD\n7210 press TURN\n7460 release TURN\n"
                                       "8210 press FORWARD\n15900 release FORWARD\n16900 press TURN\n"
                                       "17400 release TURN\n17900 press FORWARD\n20210 release FORWARD\n"
                                       "21710 press FIRE1\n22010 release FIRE1\n40000 press -TURN\n"
                                       "40500 release -TURN\n";
    constexpr const char* JOIN_ROUTE = "4000 press FORWARD\n7460 release FORWARD\n8210 press TURN\n8460 release TURN\n"
                                       "16000 press FORWARD\n25230 release FORWARD\n26230 press FIRE1\n"
                                       "26530 release FIRE1\n27230 press TURN\n27730 release TURN\n"
                                       "28230 press FORWARD\n31310 release FORWARD\n32310 press TURN\n"
                                       "32810 release TURN\n60000 press FORWARD\n63080 release FORWARD\n"
                                       "90000 press -FORWARD\n91540 release -FORWARD\n";
    const std::string hostDump = (scratch / "host.dump").string(), joinDump = (scratch / "join.dump").string();
    // The host's seconds are the joiner's: it waits for the joiner to leave and dumps as it stood then.
    Meet(120, {"--loss", "10", "--every", "5000", "--dump", hostDump}, "arena.ozl", 120,
         {"--loss", "10", "--every", "5000", "--dump", joinDump}, JOIN_ROUTE, HOST_ROUTE);
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    EXPECT_NE(joiner.out.find("join: slot 1"), std::string::npos) << joiner.out;
    ASSERT_TRUE(joiner.status.count(120000) && joiner.status.count(60000) && host.status.count(120000));
    EXPECT_NE(host.out.find("bins=40:1"), std::string::npos) << "the host picked the health pack up\n" << host.out;
    const Seen& mine = joiner.status.at(120000);
    EXPECT_GT(std::abs(mine.x - joiner.status.at(60000).x) + std::abs(mine.y - joiner.status.at(60000).y), 0.5f)
        << "the joiner walked on after its turn";
    const Seen* hostSeen = LastWithPeer(joiner);
    ASSERT_TRUE(hostSeen) << joiner.out;
    const Seen& hostStands = host.status.at(120000);
    EXPECT_NEAR(hostSeen->px, hostStands.x, 0.01f);
    EXPECT_NEAR(hostSeen->py, hostStands.y, 0.01f);

    const std::string hostText = ToolReadFile(hostDump), joinText = ToolReadFile(joinDump);
    // Both players, both in the game, and the health pack back at its place.
    EXPECT_NE(hostText.find("player 1 flags=0x7"), std::string::npos) << hostText;
    EXPECT_NE(hostText.find("templ=medpack model=pack.3do snd=- sector=1 pos=(12.00/5.00/0.10)"), std::string::npos)
        << hostText;
    std::istringstream hostLines(hostText), joinLines(joinText);
    std::string a, b;
    int line = 0;
    while (true)
    {
        const bool moreA = static_cast<bool>(std::getline(hostLines, a));
        const bool moreB = static_cast<bool>(std::getline(joinLines, b));
        ++line;
        if (!moreA && !moreB) break;
        ASSERT_EQ(a, b) << "line " << line << " of the dumps differs (host first)";
    }
    EXPECT_GT(line, 20);
}

// The network console commands typed on the joiner in a two-peer game: "players" lists both players in
// use, "ping bob" names nobody and sends nothing (the one ping answered is the plain "ping" to the
// host), "tick 50" is refused and keeps the period, "session" lists the session's two players.
TEST_F(PlayNetTest, TheNetworkConsoleCommandsInATwoPeerGame)
{
    Meet(8, {}, "arena.ozl", 8, {},
         "5000 console players\n5100 console ping bob\n5200 console tick 50\n5300 console tick\n"
         "5400 console session\n5500 console ping\n");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    const std::string& out = joiner.out;
    for (const char* line : {"Maxplayers = 4\n", "Player 0:  Name:   Flags: 7  ID: ", "Player 1:  Name:   Flags: 7  ID: ",
                             "Player bob not found\n", "New tick is out of range\n", "Current tick rate is 180 msec\n",
                             "2 players in session\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    size_t pings = 0;
    for (size_t at = out.find("Ping time to "); at != std::string::npos; at = out.find("Ping time to ", at + 1))
        ++pings;
    EXPECT_EQ(pings, 1u) << out;
    // The refused tick came before the question: the period it answers with is the one kept.
    EXPECT_LT(out.find("New tick is out of range"), out.find("Current tick rate is 180 msec"));
}

// The joiner walks over the health pack in the passage. Its script runs on the host, which puts the
// pack into the joiner's bin 40 there; the joiner's own machine, which keeps what its player carries,
// is told and carries it too.
TEST_F(PlayNetTest, AJoinerThatWalksOverTheHealthPackCarriesIt)
{
    // The walks at the players' walking pace, 1.3 units a second.
    Meet(21, {"--loss", "10"}, "arena.ozl", 21, {"--loss", "10"},
         "4000 press FORWARD\n7460 release FORWARD\n8210 press TURN\n8460 release TURN\n9210 press FORWARD\n"
         "18440 release FORWARD\n");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    ASSERT_TRUE(joiner.status.count(21000)) << joiner.out;
    EXPECT_GT(joiner.status.at(21000).x, 14.0f) << "the joiner crossed the passage\n" << joiner.out;
    EXPECT_NE(joiner.out.find("t=21000 pos="), std::string::npos);
    const size_t last = joiner.out.find("t=21000 ");
    EXPECT_NE(joiner.out.find(" bins=40:1 ", last), std::string::npos) << joiner.out;
}

// A team game with automatic teams: the host is on team 1, the joiner on team 2, and each machine shows
// each player in its team's model with the team sound class, whatever character it asked for. The
// host's player was put at a start point far from where the level first stood it; on the joiner it
// stands on the floor there. Both runs end with equal dumps.
TEST_F(PlayNetTest, ATeamGameShowsEachPlayerInItsTeamsModelOnBothMachines)
{
    const std::string hostDump = (scratch / "host.dump").string(), joinDump = (scratch / "join.dump").string();
    Meet(8, {"--teams", "--dump", hostDump}, "arena.ozl", 8, {"--dump", joinDump}, "");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    const std::string hostText = ToolReadFile(hostDump), joinText = ToolReadFile(joinDump);
    EXPECT_EQ(hostText, joinText);
    for (const char* line : {"game flags=0x101 ", "player 0 flags=0x7 netid=", "player 1 flags=0x7 netid=",
                             "thing 0 type=10 templ=player model=qvX0.3do snd=qv.snd ",
                             "thing 1 type=10 templ=player model=qvU0.3do snd=qv.snd "})
        EXPECT_NE(joinText.find(line), std::string::npos) << line << "\n" << joinText;
    EXPECT_NE(joinText.find(" team=1 "), std::string::npos);
    EXPECT_NE(joinText.find(" team=2 "), std::string::npos);
}

// The host, its player named ann, types "kick bob" once the joiner bob is in: bob's machine shows why
// and leaves the game, and the host plays on alone.
TEST_F(PlayNetTest, TheHostKicksAPlayerByNameAndItsGameEnds)
{
    Meet(12, {"--name", "ann"}, "arena.ozl", 20, {"--name", "bob"}, "", "7000 console kick bob\n");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    EXPECT_NE(host.out.find("Kicked bob\n"), std::string::npos) << host.out;
    const size_t ejected = joiner.out.find("You have been ejected from the game.\n");
    ASSERT_NE(ejected, std::string::npos) << joiner.out;
    EXPECT_NE(joiner.out.find("left: the game ended\n", ejected), std::string::npos) << joiner.out;
    EXPECT_FALSE(joiner.status.count(20000)) << "the joiner's run ended with its game\n" << joiner.out;
    EXPECT_FALSE(host.status.at(12000).peer) << host.out;
}

// The host leaves 7 s into its game: the joiner is told the host has left and its game ends.
TEST_F(PlayNetTest, TheHostLeavingEndsTheJoinersGameWithItsMessage)
{
    Meet(20, {}, "arena.ozl", 20, {}, "", "7000 leave\n");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    EXPECT_FALSE(host.status.count(8000)) << "the host's run ended where it left\n" << host.out;
    const size_t told = joiner.out.find("The host has left the game.\n");
    ASSERT_NE(told, std::string::npos) << joiner.out;
    EXPECT_NE(joiner.out.find("left: the game ended\n", told), std::string::npos) << joiner.out;
    EXPECT_FALSE(joiner.status.count(20000)) << joiner.out;
}

// The joiner goes silent 5 s into its game, its connection kept: the host still has it 40 s later and
// has dropped it well before the joiner's own run would end and leave.
TEST_F(PlayNetTest, AJoinerGoneSilentIsDroppedAfterFortyFiveSeconds)
{
    Meet(62, {"--name", "ann"}, "arena.ozl", 75, {"--name", "bob"}, "5000 mute\n");
    ASSERT_EQ(host.exitCode, 0) << host.err;
    ASSERT_EQ(joiner.exitCode, 0) << joiner.err << joiner.out;
    const size_t joined = host.out.find("bob has joined the game.\n");
    ASSERT_NE(joined, std::string::npos) << host.out;
    ASSERT_TRUE(host.status.count(46000) && host.status.count(60000)) << host.out;
    EXPECT_TRUE(host.status.at(46000).peer) << "bob was last heard some 6 s in\n" << host.out;
    EXPECT_FALSE(host.status.at(60000).peer) << host.out;
    EXPECT_NE(host.out.find("bob has left the game.\n", joined), std::string::npos) << host.out;
}
