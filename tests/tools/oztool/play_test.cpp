// oztool play end to end on the sample game folder: a walk along timed input with its status lines,
// the switch's script heard through its print line, the same run twice giving the same lines, and
// each kind of bad input refused with a message that names the line.

#include "runTool.h"

#include "support/sampleGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One status line's fields.
struct Status
{
    float x = 0, y = 0, z = 0;
    int sector = -2;
    float health = -1;
    // The sample's one AI actor, the yard's sentry: its mode word and position.
    unsigned sentryMode = 0;
    float sx = 0, sy = 0, sz = 0;
    // The yard's guard: its mode word (0 once it is dead), position and health.
    unsigned guardMode = 0;
    float gx = 0, gy = 0, gz = 0, guardHealth = -1;
    // The player's weapon bin and the charge it holds.
    int weapon = -1;
    float ammo = -1;
    // The player's velocity.
    float vx = 0, vy = 0, vz = 0;
};

// The status lines of a run by their time, and the other lines in order.
struct Lines
{
    std::map<int, Status> status;
    std::vector<std::string> other;
};

Lines Parse(const std::string& out)
{
    Lines lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
    {
        int t = 0;
        Status s;
        if (std::sscanf(line.c_str(), "t=%d pos=(%f/%f/%f) sector=%d health=%f", &t, &s.x, &s.y, &s.z, &s.sector,
                        &s.health) == 6)
        {
            const size_t ai = line.find(" ai=sentry1:");
            if (ai != std::string::npos)
                std::sscanf(line.c_str() + ai, " ai=sentry1:0x%x:(%f/%f/%f)", &s.sentryMode, &s.sx, &s.sy, &s.sz);
            if (const size_t guard = line.find(",guard:"); guard != std::string::npos)
                std::sscanf(line.c_str() + guard, ",guard:0x%x:(%f/%f/%f):%f", &s.guardMode, &s.gx, &s.gy, &s.gz,
                            &s.guardHealth);
            if (const size_t weapon = line.find(" weapon="); weapon != std::string::npos)
                std::sscanf(line.c_str() + weapon, " weapon=%d ammo=%f", &s.weapon, &s.ammo);
            if (const size_t vel = line.find(" vel=("); vel != std::string::npos)
                std::sscanf(line.c_str() + vel, " vel=(%f/%f/%f)", &s.vx, &s.vy, &s.vz);
            lines.status[t] = s;
        }
        else
            lines.other.push_back(line);
    }
    return lines;
}

class PlayToolTest : public ToolTest
{
protected:
    void SetUp() override { ASSERT_FALSE(sampleGame::Path().empty()) << "the sample game folder could not be built"; }

    ToolRun Play(const std::string& input, std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"play", sampleGame::Path(), "sample.ozl"};
        if (!input.empty()) args.insert(args.end(), {"--input", Put("input.txt", input)});
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(scratch, args);
    }
};

// The start hall: the player starts at (2, 4) facing east towards the door, in line with it; its
// switch is on the east wall a little to the north, at eye height. The player walks 1.3 units a second
// and slides 0.7 of that.
constexpr const char* TO_THE_CORRIDOR = "# slide left, in line with the switch\n"
                                        "200 press -SLIDE\n"
                                        "1220 release -SLIDE\n"
                                        "1720 press FORWARD\n"
                                        "7880 release FORWARD\n"
                                        "7880 press ACTIVATE\n"
                                        "7900 release ACTIVATE\n"
                                        "\n"
                                        "8900 press SLIDE\n"
                                        "9920 release SLIDE\n"
                                        "10420 press forward\n"
                                        "13300 release FORWARD\n";

TEST_F(PlayToolTest, TimedInputWalksThroughTheSwitchedDoorWithAStatusLineEverySecond)
{
    const ToolRun run = Play(TO_THE_CORRIDOR, {"--seconds", "14"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Lines lines = Parse(run.out);
    ASSERT_EQ(lines.status.size(), 15u) << run.out;
    // Standing at the start until the first key.
    const Status& start = lines.status.at(0);
    EXPECT_FLOAT_EQ(start.x, 2.0f);
    EXPECT_FLOAT_EQ(start.y, 4.0f);
    EXPECT_EQ(start.sector, 0);
    EXPECT_FLOAT_EQ(start.health, 100.0f);
    // Slid north (left of east), then walked east up to the wall beside the door.
    EXPECT_GT(lines.status.at(1000).y, 4.4f);
    EXPECT_NEAR(lines.status.at(1000).x, 2.0f, 1e-3f);
    EXPECT_NEAR(lines.status.at(7000).x, 8.0f - 0.25f, 0.01f);
    // The switch opened the door (its script prints nothing), and the walk went through it into the
    // corridor (sector 2), east of the doorway.
    EXPECT_EQ(lines.other, std::vector<std::string>{});
    EXPECT_EQ(lines.status.at(14000).sector, 2);
    EXPECT_GT(lines.status.at(14000).x, 9.5f);
    EXPECT_FLOAT_EQ(lines.status.at(14000).health, 100.0f);
    // Far from the yard's sentry: the footsteps woke it, and it waits where it stands.
    EXPECT_EQ(lines.status.at(14000).sentryMode, 0x4u);
    EXPECT_FLOAT_EQ(lines.status.at(14000).sx, 50.5f);

    // The same input on the same clock, every 20 ms: the same walk, step for step.
    const ToolRun again = Play(TO_THE_CORRIDOR, {"--seconds", "14", "--every", "20"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const Lines fine = Parse(again.out);
    EXPECT_EQ(fine.status.size(), 701u);
    for (const auto& [t, s] : lines.status)
    {
        ASSERT_TRUE(fine.status.count(t)) << t;
        EXPECT_EQ(fine.status.at(t).x, s.x) << t;
        EXPECT_EQ(fine.status.at(t).y, s.y) << t;
        EXPECT_EQ(fine.status.at(t).z, s.z) << t;
        EXPECT_EQ(fine.status.at(t).sector, s.sector) << t;
    }
}

// The whole level: through the switched door, along the corridor and up the stairs, around the pool
// along the hall's north side, onto the lift, its button in the shaft, up, and through the upper room
// into the yard under the sky. Every sector on the way is entered in order.
std::string ToTheYard()
{
    return std::string(TO_THE_CORRIDOR).substr(0, std::string(TO_THE_CORRIDOR).rfind("13300")) +
           "# on along the corridor, up the stairs, over the landing into the pool hall\n"
           "26900 release FORWARD\n"
           "# north of the pool, east along the hall's north wall, south to the shaft\n"
           "27400 press -SLIDE\n30780 release -SLIDE\n"
           "31080 press FORWARD\n35700 release FORWARD\n"
           "36000 press SLIDE\n39380 release SLIDE\n"
           "# onto the lift, up to the button on the shaft's east wall\n"
           "39680 press FORWARD\n43100 release FORWARD\n"
           "43100 press ACTIVATE\n43120 release ACTIVATE\n"
           "# at the top, east through the upper room into the yard\n"
           "49700 press FORWARD\n57400 release FORWARD\n";
}

TEST_F(PlayToolTest, TheRouteThroughTheLevelRidesTheLiftUpToTheSkyYard)
{
    const ToolRun run = Play(ToTheYard(), {"--seconds", "61.5", "--every", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    std::vector<int> entered;
    for (const auto& [t, s] : lines.status)
        if (entered.empty() || entered.back() != s.sector) entered.push_back(s.sector);
    // start, doorway, corridor, every one of the eight steps, landing, pool hall, shaft, upper room, yard.
    EXPECT_EQ(entered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16})) << run.out;
    // Before the button the lift waits at the bottom: the player stands on it at the hall's height.
    EXPECT_NEAR(lines.status.at(43100).z, 1.39f, 0.01f);
    EXPECT_EQ(lines.status.at(43100).sector, 14);
    // The yard's grass, five units up; the sentry's bolts reach the player once it stands in view, and
    // the player is hurt but alive (how many hit is the sentry's aim: a roll of the dice).
    const Status& yard = lines.status.at(58800);
    EXPECT_EQ(yard.sector, 16);
    EXPECT_GT(yard.x, 44.5f);
    EXPECT_NEAR(yard.z, 5.39f, 0.01f);
    const Status& end = lines.status.at(61000);
    EXPECT_LT(end.health, 100.0f);
    EXPECT_GT(end.health, 0.0f);
    EXPECT_FLOAT_EQ(lines.status.at(43100).health, 100.0f) << "whole while out of the sentry's sight";
}

// Straight on from the stairs the walk runs into the pool, where the player floats: let go, it rises
// into the band just under the surface (its middle within 0.05 of it, its eyes well above) and breathes
// there however long it waits, even after a dive to the pool's floor, two units down, from which it
// is up well before its breath runs out at 20 s.
TEST_F(PlayToolTest, AnIdlePlayerFloatsAtThePoolsSurfaceAndKeepsItsHealth)
{
    const std::string input = std::string(TO_THE_CORRIDOR).substr(0, std::string(TO_THE_CORRIDOR).rfind("13300")) +
                              "31000 release FORWARD\n"
                              "# Crouch held dives to the pool's floor\n"
                              "40000 press DUCK\n48000 release DUCK\n";
    const ToolRun run = Play(input, {"--seconds", "110", "--every", "500"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    for (const int t : {39500, 48000, 110000})
        ASSERT_EQ(lines.status.at(t).sector, 13) << t << "\n" << run.out;
    EXPECT_NEAR(lines.status.at(39500).z, 1.0f - 0.01f, 0.005f) << "floating just under the surface";
    EXPECT_LT(lines.status.at(48000).z, -0.5f) << "down on the pool's floor";
    // Let go at the floor it is back at the surface before 20 s have passed, and stays.
    EXPECT_NEAR(lines.status.at(48000 + 19000).z, 1.0f - 0.01f, 0.005f);
    EXPECT_NEAR(lines.status.at(110000).z, 1.0f - 0.01f, 0.005f);
    for (const auto& [t, s] : lines.status)
        EXPECT_FLOAT_EQ(s.health, 100.0f) << t;
}

// Crouch held dives against the water's lift to the pool's floor; Jump held swims up, and at the
// surface the same key, with Forward held, climbs out onto the hall's floor beyond it, long before the
// breath runs out.
TEST_F(PlayToolTest, APlayerDivesWithCrouchHeldSwimsUpWithJumpHeldAndClimbsOut)
{
    const std::string input = std::string(TO_THE_CORRIDOR).substr(0, std::string(TO_THE_CORRIDOR).rfind("13300")) +
                              "31000 release FORWARD\n31000 press DUCK\n"
                              "# on the pool's floor\n"
                              "39000 release DUCK\n39000 press JUMP\n39000 press FORWARD\n"
                              "47000 release JUMP\n47000 release FORWARD\n";
    const ToolRun run = Play(input, {"--seconds", "48", "--every", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    const Status& sunk = lines.status.at(39000);
    EXPECT_EQ(sunk.sector, 13) << run.out;
    EXPECT_LT(sunk.z, -0.5f) << "down on the pool's floor";
    bool rose = false;
    for (const auto& [t, s] : lines.status)
        if (t > 39000 && s.sector == 13 && s.z > 0.0f) rose = true;
    EXPECT_TRUE(rose) << run.out;
    const Status& out = lines.status.at(48000);
    EXPECT_NE(out.sector, 13) << run.out;
    EXPECT_GT(out.z, 1.35f) << "on a floor at the hall's height";
    EXPECT_GT(out.x, 33.0f) << "beyond the pool's east edge";
    EXPECT_FLOAT_EQ(out.health, 100.0f);
}

// The blaster's thirty charges, spent by holding fire, leave the player with the beam in hand rather
// than a weapon that does nothing: the next repeat of the held fire takes up the beam, which shoots at
// once. The beam's ten cells spent in turn hand the blaster back, its charge untouched, at the next
// press.
TEST_F(PlayToolTest, AWeaponThatRunsDryHandsOverToOneWithACharge)
{
    constexpr int BLASTER = 2, BEAM = 5;
    std::string input = "200 press FIRE1\n14000 release FIRE1\n";
    const ToolRun run = Play(input, {"--seconds", "14", "--every", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    int dry = -1, beam = -1;
    for (const auto& [t, s] : lines.status)
    {
        if (dry < 0 && s.weapon == BLASTER && s.ammo == 0.0f) dry = t;
        if (beam < 0 && s.weapon == BEAM) beam = t;
    }
    ASSERT_GT(dry, 0) << run.out;
    ASSERT_GT(beam, dry) << run.out;
    EXPECT_LE(beam - dry, 1500) << "within a repeat of the fire and the weapon's mounting";
    EXPECT_LT(lines.status.at(14000).ammo, 10.0f) << "the held fire shot the beam";

    // The beam's cells, one press at a time (it shoots once a second), then one press more.
    input = "200 press SELECT2\n300 release SELECT2\n";
    for (int i = 0; i < 11; ++i)
        input += std::to_string(1500 + 1500 * i) + " press FIRE1\n" + std::to_string(1600 + 1500 * i) +
                 " release FIRE1\n";
    const ToolRun cells = Play(input, {"--seconds", "19", "--every", "100"});
    ASSERT_EQ(cells.exitCode, 0) << cells.err;
    const Lines back = Parse(cells.out);
    EXPECT_EQ(back.status.at(1400).weapon, BEAM) << cells.out;
    EXPECT_EQ(back.status.at(19000).weapon, BLASTER) << cells.out;
    EXPECT_FLOAT_EQ(back.status.at(19000).ammo, 30.0f) << "the blaster came back with its charge untouched";
}

// Forward and Jump held into the pool. Jump held before the edge: the player drops the 0.39 of its
// middle into the water, where each tick in the band under the surface jumps again, and it hops over
// the pool at no more than about 2 units a second up or down (a landing hurts above 2.5) to the far
// side, whole. Jump held once in the water, looking down 30 degrees: Forward's thrust, turned by the
// look, pulls down less than Jump's half thrust lifts, and the player comes up and out. Looking down
// 60 degrees it pulls down more: held against the pool's east wall the player sinks to the floor, and
// once its 20 s of breath are spent it drowns, 10 health every 2 s (100 to 40 in 30 s).
TEST_F(PlayToolTest, ForwardAndJumpHeldIntoThePoolHopOverItOrSwimUpUnlessTheLookPointsWellDown)
{
    const std::string walk = std::string(TO_THE_CORRIDOR).substr(0, std::string(TO_THE_CORRIDOR).rfind("13300"));
    {
        const ToolRun run = Play(walk + "20000 press JUMP\n", {"--seconds", "31", "--every", "20"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Lines lines = Parse(run.out);
        float fastest = 0.0f;
        for (const auto& [t, s] : lines.status)
        {
            EXPECT_FLOAT_EQ(s.health, 100.0f) << t;
            if (s.sector == 13)
            {
                EXPECT_GT(s.z, 0.9f) << t << " never deeper than the band";
            }
            if (t > 27000) fastest = std::max(fastest, std::fabs(s.vz));
        }
        EXPECT_GT(fastest, 1.5f) << "two jumps in the band: one alone leaves the water at under 1.5";
        EXPECT_LT(fastest, 2.3f) << run.out;
        EXPECT_GT(lines.status.at(31000).x, 33.0f) << "beyond the pool's east edge";
    }
    struct tCase
    {
        int mouseDy; // -100: 30 degrees down, -200: 60
        bool drowns;
    };
    for (const tCase& c : {tCase{-100, false}, tCase{-200, true}})
    {
        const ToolRun run = Play(walk + "28500 mouse 0 " + std::to_string(c.mouseDy) + "\n29000 press JUMP\n",
                                 {"--seconds", "59", "--every", "500"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Lines lines = Parse(run.out);
        const Status& end = lines.status.at(59000);
        if (!c.drowns)
        {
            EXPECT_NE(end.sector, 13) << run.out;
            EXPECT_FLOAT_EQ(end.health, 100.0f);
            continue;
        }
        EXPECT_LT(lines.status.at(32000).vz, 0.0f) << "going down";
        EXPECT_LT(lines.status.at(36000).z, -0.7f) << "on the pool's floor\n" << run.out;
        EXPECT_FLOAT_EQ(lines.status.at(48500).health, 100.0f) << "breath held for 20 s";
        EXPECT_EQ(end.sector, 13);
        EXPECT_FLOAT_EQ(end.health, 40.0f);
    }
}

// A player held down on the pool's floor (Crouch held) drowns, killed by nothing: whole for its first
// 20 s under water, dead some 20 s later; the yard's guard, far away, neither falls nor is said to.
TEST_F(PlayToolTest, APlayerDrownedInThePoolHearsOfNoGuardFalling)
{
    const std::string input = std::string(TO_THE_CORRIDOR).substr(0, std::string(TO_THE_CORRIDOR).rfind("13300")) +
                              "31000 release FORWARD\n31000 press DUCK\n";
    const ToolRun run = Play(input, {"--seconds", "78", "--every", "1000"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    EXPECT_FLOAT_EQ(lines.status.at(50000).health, 100.0f) << run.out;
    const Status& end = lines.status.at(78000);
    EXPECT_EQ(end.sector, 13) << run.out;
    EXPECT_FLOAT_EQ(end.health, 0.0f) << "drowned";
    EXPECT_NE(end.guardMode, 0u);
    EXPECT_NE(run.out.find(",guard:0x4:(51.000/1.000/5.900):30.0,"), std::string::npos) << run.out;
    for (const std::string& line : lines.other)
        EXPECT_EQ(line.find("guard"), std::string::npos) << line;
}

// The yard's sentry sleeps until the player's first footsteps wake it. Awake, it neither attacks nor
// knows of a target while the player is out of its sight, the whole way through the level and up the
// lift (it may walk toward a noise it hears: a roll of the dice); once the player stands at the lift's
// top or in the upper room, in its view, it turns hostile, fires and walks closer, stopping within
// its far distance.
TEST_F(PlayToolTest, TheYardsSentryWakesAtFootstepsAndComesForThePlayerOnlyInSight)
{
    const ToolRun run = Play(ToTheYard(), {"--seconds", "61.5", "--every", "500"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    const Status& start = lines.status.at(0);
    EXPECT_EQ(start.sentryMode, 0x1004u) << run.out; // asleep, searching
    EXPECT_FLOAT_EQ(start.sx, 50.5f);
    EXPECT_FLOAT_EQ(start.sy, 7.2f);
    int outOfSight = 0;
    for (const auto& [t, s] : lines.status)
    {
        // From the lift's top, level with the upper room, the player is in view (the guard's footsteps,
        // as it walks up to the player, may draw the sentry to where it sees the lift's top).
        if (t < 5000 || s.sector >= 15 || s.z > 5.0f) continue;
        ++outOfSight;
        EXPECT_EQ(s.sentryMode & ~0x1u, 0x4u) << t; // awake, searching (perhaps walking), no target
    }
    EXPECT_GT(outOfSight, 50);
    bool fired = false;
    for (const auto& [t, s] : lines.status) fired = fired || (s.sentryMode & 0x400u);
    EXPECT_TRUE(fired) << run.out;
    const Status& end = lines.status.at(61500);
    EXPECT_EQ(end.sentryMode & 0x232u, 0x232u) << run.out; // attacking a target it knows of
    auto distance = [&](const Status& s) { return std::hypot(s.sx - end.x, s.sy - end.y); };
    // The bolts that hit the player push it about, so where it ends varies: the sentry ends within its
    // far distance of it, no farther than it started.
    EXPECT_LT(distance(end), distance(start));
    EXPECT_LE(distance(end), 6.5f);
}

// The yard's guard has no weapon to keep its sight of the player fresh: once it has seen the player
// come into the yard it stays hostile while the player stands in its view, not dropping back to
// searching a few seconds later and turning hostile again at its next look.
TEST_F(PlayToolTest, TheYardsGuardStaysHostileWhileThePlayerStandsInItsView)
{
    const ToolRun run = Play(ToTheYard(), {"--seconds", "85.5", "--every", "500"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    int firstHostile = -1, hostile = 0;
    for (const auto& [t, s] : lines.status)
    {
        ASSERT_NE(s.guardMode, 0u) << t << ": " << run.out;
        if (firstHostile < 0 && (s.guardMode & 0x200u)) firstHostile = t;
        if (firstHostile < 0) continue;
        ++hostile;
        EXPECT_EQ(s.guardMode & 0x222u, 0x222u) << t; // hostile, attacking a target it knows of
        EXPECT_FALSE(s.guardMode & 0x4u) << t;        // not back to searching
    }
    ASSERT_GE(firstHostile, 0) << run.out;
    EXPECT_LT(firstHostile, 60800) << "the guard sees the player come into the yard";
    EXPECT_GT(hostile, 50);
}

// The yard's guard sees the player at the lift's top and walks up to it (it has no weapon). One shot of
// the blaster leaves it under 40 % of its health: it turns to flight and backs away from the player,
// alive, while the player stands its ground.
TEST_F(PlayToolTest, TheYardsGuardWalksUpToThePlayerAndWoundedWithdraws)
{
    // Up the lift, where the player stays; turned a little to the right of east, toward the guard come
    // up to it (some 14 s after the lift's button), it fires one shot. The guard, some 13.6 units off in
    // a dim shaft, notices a player standing still at one look in twenty, a look every half second: a
    // roll of the dice. With the random stream begun from seed 2 it notices the player within a second
    // of the lift's arrival at the top.
    const std::string toTheTop = ToTheYard().substr(0, ToTheYard().find("49700"));
    const ToolRun run = Play(toTheTop + "57300 mouse 20 0\n57500 press FIRE1\n57520 release FIRE1\n",
                             {"--seconds", "73", "--every", "500", "--seed", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    auto apart = [](const Status& s) { return std::hypot(s.gx - s.x, s.gy - s.y); };
    const Status& before = lines.status.at(57500);
    ASSERT_NE(before.guardMode, 0u) << run.out;
    EXPECT_FLOAT_EQ(lines.status.at(0).gx, 51.0f);
    EXPECT_LT(before.gx, 44.0f) << "out of the yard into the upper room";
    EXPECT_LT(apart(before), 4.0f) << "walked up to the player";
    EXPECT_FALSE(before.guardMode & 0x800u) << "not fleeing while whole";
    int fled = -1;
    float farthest = 0.0f;
    for (const auto& [t, s] : lines.status)
    {
        if (t <= 57500) continue;
        ASSERT_NE(s.guardMode, 0u) << t << ": the guard lives: " << run.out;
        EXPECT_GT(s.guardHealth, 0.0f) << t;
        if (fled < 0 && (s.guardMode & 0x800u))
        {
            fled = t;
            EXPECT_LT(s.guardHealth, 0.4f * 30.0f) << t;
        }
        if (fled >= 0) farthest = std::max(farthest, apart(s));
    }
    ASSERT_GE(fled, 0) << "the wounded guard never fled: " << run.out;
    // Its retreat is thought of every 2 s and taken on an even chance: within a few of those thoughts.
    EXPECT_LT(fled, 66000);
    EXPECT_GT(farthest, apart(before) + 3.0f) << "it backed away from the player";
}

// The vaults' crypt guard keeps its post behind a shut door south of the crypt. The player opens the
// gate with its switch and walks east through the hall (its sentry's bolts hurt it on the way) and up
// the stairs into the crypt, where it stops: the guard hears it, walks north, is stopped by the shut
// door, opens it (its class's opendoors instinct uses what is in front of it) and comes out through
// the doorway into the crypt.
TEST_F(PlayToolTest, TheCryptsGuardOpensItsPostsDoorToComeOutToThePlayer)
{
    const std::string input = "200 press -SLIDE\n1220 release -SLIDE\n"
                              "1720 press FORWARD\n7880 release FORWARD\n"
                              "7880 press ACTIVATE\n7900 release ACTIVATE\n"
                              "8900 press SLIDE\n9920 release SLIDE\n"
                              "10420 press FORWARD\n24200 release FORWARD\n";
    const ToolRun run = RunTool(scratch, {"play", sampleGame::Path(), "vaults.ozl", "--input", Put("input.txt", input),
                                          "--seconds", "34", "--every", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct Guard
    {
        float x = 0, y = 0;
    };
    std::map<int, Guard> guard;
    std::map<int, int> sector;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line))
    {
        int t = 0, s = -2;
        Guard g;
        const size_t at = line.find(",guard:0x");
        if (std::sscanf(line.c_str(), "t=%d pos=(%*f/%*f/%*f) sector=%d", &t, &s) == 2 && at != std::string::npos &&
            std::sscanf(line.c_str() + at, ",guard:0x%*x:(%f/%f/", &g.x, &g.y) == 2)
        {
            guard[t] = g;
            sector[t] = s;
        }
    }
    ASSERT_EQ(guard.size(), 341u) << run.out;
    // At its post, south of the door (the doorway spans y -1 to 0, the door stands at y -0.5).
    EXPECT_FLOAT_EQ(guard.at(0).x, 25.0f);
    EXPECT_FLOAT_EQ(guard.at(0).y, -3.0f);
    int entered = -1, stopped = -1, out = -1;
    for (const auto& [t, g] : guard)
    {
        if (entered < 0 && sector.at(t) == 10) entered = t;
        // Against the shut door: its body's sphere (0.25) meets the door's face, 0.05 south of y -0.5;
        // it stands there (not moving) from one status line to the next.
        if (stopped < 0 && g.y > -0.9f && g.y < -0.7f && guard.count(t + 100) &&
            std::fabs(guard.at(t + 100).y - g.y) < 0.005f)
            stopped = t;
        if (out < 0 && g.y > 0.5f) out = t;
    }
    ASSERT_GE(entered, 0) << "the player came into the crypt: " << run.out;
    for (const auto& [t, g] : guard)
    {
        if (t >= entered) break;
        EXPECT_FLOAT_EQ(g.y, -3.0f) << t << ": the guard keeps its post until it hears the player";
    }
    ASSERT_GE(stopped, entered) << "the shut door stopped the guard: " << run.out;
    ASSERT_GT(out, stopped) << "the guard never came out into the crypt: " << run.out;
    EXPECT_LT(out - stopped, 3000) << "it opened the door within its instinct's second or so";
    EXPECT_NEAR(guard.at(out).x, 25.0f, 0.3f) << "straight through the doorway";
}

TEST_F(PlayToolTest, TheMouseTurnsTheWalk)
{
    // The default mouse turns left for motion to the left: after the turn a walk heads north of east.
    const ToolRun run = Play("100 mouse -60 0\n200 press FORWARD\n1200 release FORWARD\n", {"--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Status end = Parse(run.out).status.at(2000);
    EXPECT_GT(end.y - 4.0f, 0.2f);
    EXPECT_GT(end.x - 2.0f, 0.2f);
}

TEST_F(PlayToolTest, BadInputEndsTheRunNamingTheLine)
{
    struct Case
    {
        const char* input;
        const char* message; // after "FILE(LINE): "
    };
    const Case cases[] = {
        {"100 press FORWARD\n200 jump FORWARD\n", "(2): a line is 'MS press FUNCTION'"},
        {"100 press WALK\n", "(1): no control function of that name"},
        {"100 press CAMERAMODE\n", "(1): no control function of that name has a key"},
        {"# a comment\nsoon press FORWARD\n", "(2): the line's time is no number"},
        {"-5 press FORWARD\n", "(1): the line's time is no number"},
        {"500 press FORWARD\n400 release FORWARD\n", "(2): the line's time is earlier"},
        {"100 mouse 3\n", "(1): a line is"},
        {"100 mouse 3 down\n", "(1): a mouse motion is two whole numbers"},
        {"100 press FORWARD now\n", "(1): a line is"},
        {"100 console\n", "(1): a console line has the text to run"},
        {"100 console   \n", "(1): a console line has the text to run"},
    };
    for (const Case& c : cases)
    {
        const ToolRun run = Play(c.input, {"--seconds", "1"});
        EXPECT_EQ(run.exitCode, 1) << c.input;
        EXPECT_NE(run.err.find(Path("input.txt") + c.message), std::string::npos) << c.input << run.err;
        EXPECT_EQ(run.out, "") << c.input;
    }
}

TEST_F(PlayToolTest, ABadGameFolderLevelOrOptionEndsTheRun)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string game = sampleGame::Path();
    const Case cases[] = {
        {{"play", scratch.string(), "sample.ozl"}, "is no game folder"},
        {{"play", game, "nowhere.ozl"}, "no episode of the game folder names the level 'nowhere.ozl'"},
        {{"play", game, "sample.ozl", "--input", Path("missing.txt")}, "cannot read the input file"},
        {{"play", game, "sample.ozl", "--every", "30"}, "--every is a whole number of 20 ms steps"},
        {{"play", game, "sample.ozl", "--difficulty", "3"}, "--difficulty takes a whole number from 0 to 2"},
        {{"play", game, "sample.ozl", "--seconds", "ten"}, "--seconds takes a number"},
        {{"play", game}, "usage: oztool play GAME LEVEL"},
    };
    for (const Case& c : cases)
    {
        const ToolRun run = RunTool(scratch, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}
} // namespace

// The status line's weapon fields: the level hands over the blaster (bin 2) with 30 charges; holding
// the primary fire for half a second sends a bolt at once and another after the 0.4 s repeat, each
// spending a charge, and the bolts bursting on the door far ahead leave the player unhurt.
TEST_F(PlayToolTest, TheStatusLineShowsTheWeaponItsChargesAndTheHealth)
{
    const ToolRun run = Play("1000 press FIRE1\n1500 release FIRE1\n", {"--seconds", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<int, std::pair<int, float>> weapons;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line))
    {
        int t = 0, weapon = -2;
        float ammo = -1.0f;
        const size_t at = line.find("weapon=");
        if (std::sscanf(line.c_str(), "t=%d", &t) == 1 && at != std::string::npos &&
            std::sscanf(line.c_str() + at, "weapon=%d ammo=%f", &weapon, &ammo) == 2)
            weapons[t] = {weapon, ammo};
    }
    ASSERT_EQ(weapons.size(), 4u) << run.out;
    EXPECT_EQ(weapons.at(1000), std::make_pair(2, 30.0f));
    EXPECT_EQ(weapons.at(2000), std::make_pair(2, 28.0f));
    EXPECT_EQ(weapons.at(3000), std::make_pair(2, 28.0f));
    EXPECT_FLOAT_EQ(Parse(run.out).status.at(3000).health, 100.0f);
}

// Every press of the blaster's fire sends one bolt, not only the first: a tap a second after an
// earlier press (whose repeat time had long come) spends one charge, and a press held 0.9 s spends
// three, at once and after each 0.4 s repeat.
TEST_F(PlayToolTest, EachPressOfTheBlastersFireSpendsOneChargeAndHeldFireOneARepeat)
{
    const ToolRun run = Play("1000 press FIRE1\n1020 release FIRE1\n"
                             "2000 press FIRE1\n2020 release FIRE1\n"
                             "3000 press FIRE1\n3020 release FIRE1\n"
                             "4000 press FIRE1\n4900 release FIRE1\n",
                             {"--seconds", "6", "--every", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    const std::pair<int, float> charges[] = {{900, 30.0f}, {1900, 29.0f}, {2900, 28.0f}, {3900, 27.0f}, {6000, 24.0f}};
    for (const auto& [t, ammo] : charges)
        EXPECT_FLOAT_EQ(lines.status.at(t).ammo, ammo) << t << "\n" << run.out;
}

// The status line's bins: sliding to the south wall and walking east along it, the player passes over
// the health pack (bin 40) and then the key card (bin 46); each script puts its item into its bin and
// the item goes.
TEST_F(PlayToolTest, WalkingOverTheItemsPutsThemIntoTheirBins)
{
    // South along the west side at the walking pace (1.3 units a second, 0.7 of that sideways) to the
    // line of the pack and the card, then east over them.
    const ToolRun run = Play("0 press SLIDE\n2770 release SLIDE\n3570 press FORWARD\n8190 release FORWARD\n",
                             {"--seconds", "9"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<int, std::string> bins;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line))
    {
        int t = 0;
        const size_t at = line.find(" bins=");
        if (std::sscanf(line.c_str(), "t=%d", &t) == 1 && at != std::string::npos)
            bins[t] = line.substr(at + 6, line.find(' ', at + 1) - (at + 6));
    }
    ASSERT_EQ(bins.size(), 10u) << run.out;
    EXPECT_EQ(bins.at(3000), "-");
    // The items' spheres reach the player's within 0.6 of its middle: the pack at x 3 is taken early in
    // the walk east, the card at x 6 after some 3 s of it.
    EXPECT_EQ(bins.at(5000), "40:1") << run.out;
    EXPECT_EQ(bins.at(7000), "40:1,46:1");
    EXPECT_EQ(bins.at(9000), "40:1,46:1");
}

// Console lines of the input run as typed commands; their output comes with the status lines.
TEST_F(PlayToolTest, ConsoleLinesRunAsTypedCommands)
{
    const ToolRun run = Play("500 console version\n520 console  nosuchword here\n540 console help\n",
                             {"--seconds", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Lines lines = Parse(run.out);
    ASSERT_GE(lines.other.size(), 2u) << run.out;
    EXPECT_EQ(lines.other[0].rfind("Oriel Zenith v1.0", 0), 0u) << run.out;
    EXPECT_EQ(lines.other[1], "Console command nosuchword not recognized.");
    // Outside developer mode "help" is no command.
    EXPECT_EQ(lines.other.size(), 3u) << run.out;
    EXPECT_EQ(lines.other[2], "Console command help not recognized.");
}
