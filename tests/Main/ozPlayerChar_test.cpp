// Characters and force ranks: the arithmetic on the local player's force bins as tables of cases, and
// the character files read back, clamped, refused and written whole.

#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "vornPlayer.h"

#include "support/scopedEnv.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
using Bins = std::map<int, float>;

// The functions under test work on the player that vornPlayer_local points to, here a record owned
// by the fixture. In the tables bin 20 is the rank, 21 to 24 the neutral powers, 25 to 28 the
// light ones, 30 to 33 the dark ones, 29 and 34 the top powers of light and dark, and 17 the spare
// stars.
class ForceBins : public ::testing::Test
{
protected:
    vornPlayerInfo info{};

    void SetUp() override { vornPlayer_local = &info; }
    // The record dies with the fixture, so the global pointer must not outlive it.
    void TearDown() override { vornPlayer_local = nullptr; }

    // Empties every slot first, flags included, so nothing carries over from one case to the next
    // and a bin that is not listed holds 0. Flags a case needs must therefore be set after this
    // call.
    void Set(const Bins& bins)
    {
        for (auto& slot : info.inventory)
            slot = {};
        for (const auto& [bin, amount] : bins)
            info.inventory[bin].amount = amount;
    }
    float Bin(int bin) const { return info.inventory[bin].amount; }
    // Tests the open bit alone; a power may be open without being available, and the other way
    // round.
    bool IsOpen(int bin) const { return info.inventory[bin].flags & OZPLAYER_POWER_OPEN; }
    // Runs from the rank bin to the last top power in ascending order, the order the expected
    // lists must have too.
    std::vector<int> OpenBins() const
    {
        std::vector<int> open;
        for (int bin = 20; bin <= 34; ++bin)
            if (IsOpen(bin)) open.push_back(bin);
        return open;
    }
};

TEST_F(ForceBins, TheAlignment)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Bins bins;
        // With 0, single play, a base of 20 is added to what the powers give; with 1 an empty set
        // of powers comes to 0.
        int characterForm;
        float alignment;
        float bin75; // what bin 75 holds after (it starts at 7)
    };
    // Each light level adds 6.25 and each dark level takes 6.25 away. In single play 20 is added
    // and 100 times bin 72 over bin 73 taken off: four light powers at 1 with 1 of 4 give 25 + 20
    // - 25 = 20. Sums are held within 100 either way, so 100 + 20 stays 100. A side chosen in bin
    // 18 decides alone: the second case is -100 despite its light levels.
    const Case cases[] = {
        {"a chosen light side", {{18, 1}}, 1, 100, 7},
        {"a chosen dark side", {{18, 2}, {25, 4}}, 0, -100, 7},
        {"light powers at 1, a character", {{25, 1}, {26, 1}, {27, 1}, {28, 1}}, 1, 25, 25},
        {"light powers at 1, single play", {{25, 1}, {26, 1}, {27, 1}, {28, 1}, {72, 1}, {73, 4}}, 0, 20, 20},
        {"dark powers at 4, a character", {{30, 4}, {31, 4}, {32, 4}, {33, 4}}, 1, -100, -100},
        {"dark powers at 4, single play", {{30, 4}, {31, 4}, {32, 4}, {33, 4}}, 0, -80, -80},
        {"nothing, single play", {}, 0, 20, 20},
        {"bin 73 at 0 leaves bin 72 out", {{72, 5}}, 0, 20, 20},
        {"past the light end", {{25, 4}, {26, 4}, {27, 4}, {28, 4}}, 0, 100, 100},
        {"neutral and top powers count for nothing", {{21, 4}, {29, 4}, {34, 4}}, 1, 0, 0},
        {"a NaN from a script leans nowhere", {{25, nan}}, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Set(c.bins);
        // Has to follow Set, which would zero it. No case computes 7, so a 7 left afterwards shows
        // that nothing was stored, as happens when the side was chosen.
        info.inventory[75].amount = 7;
        EXPECT_FLOAT_EQ(ozPlayer_ComputeAlignment(c.characterForm), c.alignment) << c.what;
        EXPECT_FLOAT_EQ(Bin(75), c.bin75) << c.what;
    }
}

TEST_F(ForceBins, TheCommittedPath)
{
    // A path needs the powers of one side only and an alignment leaning the same way, reckoned as
    // in single play. One light level gives 6.25 + 20 = 26.25 and commits to the light; with bins
    // 72 and 73 both at 1 another 100 comes off, and it no longer does.
    const std::pair<Bins, int> cases[] = {
        {{{30, 4}}, OZPLAYER_SIDE_DARK},           // -25 + 20 < 0
        {{{30, 1}}, OZPLAYER_SIDE_NONE},           // dark powers only, yet 13.75 in single play
        {{{25, 1}}, OZPLAYER_SIDE_LIGHT},
        {{{25, 1}, {72, 1}, {73, 1}}, OZPLAYER_SIDE_NONE}, // light powers only, yet -73.75
        {{{25, 4}, {30, 4}}, OZPLAYER_SIDE_NONE},
        {{}, OZPLAYER_SIDE_NONE},
    };
    for (const auto& [bins, path] : cases)
    {
        Set(bins);
        // The cases have no names, so the bins themselves are printed on a failure.
        EXPECT_EQ(ozPlayer_GetCommittedPath(), path) << ::testing::PrintToString(bins);
    }
}

TEST_F(ForceBins, EachRankOpensItsPowers)
{
    const std::vector<int> neutral = {21, 22, 23, 24};
    // The neutral powers open together at rank 1. From rank 4 each step shown brings one light
    // power and its dark counterpart: 25 with 30, then 26 with 31, then 27 with 32. The top powers
    // stay closed even at rank 8.
    const std::pair<int, std::vector<int>> cases[] = {
        {0, {}},
        {1, neutral},
        {3, neutral},
        {4, {21, 22, 23, 24, 25, 30}},
        {5, {21, 22, 23, 24, 25, 26, 30, 31}},
        {6, {21, 22, 23, 24, 25, 26, 27, 30, 31, 32}},
        {8, {21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33}},
    };
    for (const auto& [rank, open] : cases)
    {
        Set({});
        // Whatever was open before is closed first, the top powers and the rank bin among them.
        for (int bin : {20, 29, 34, 33})
            info.inventory[bin].flags = OZPLAYER_POWER_OPEN;
        ozPlayer_OpenPowersForRank(rank);
        std::vector<int> expected = open;
        // The rank bin is open at every rank tried, 0 included, so the table leaves it out and it
        // goes in front here to keep the order ascending.
        expected.insert(expected.begin(), 20);
        EXPECT_EQ(OpenBins(), expected) << rank;
    }
}

TEST_F(ForceBins, BalancingGivesTheRankItsStarsAndTakesBackTheRest)
{
    struct Case
    {
        const char* what;
        Bins bins;
        Bins after;
    };
    // A rank is worth three stars, and spare stars and power levels both count against them. In
    // the first case rank 2 allows 6 and 2 + 1 are held, so the spare stars are set to the missing
    // 3, not raised by 3. In the second rank 1 allows 3 and 5 are held: one spare star goes, then
    // one level of bin 33.
    const Case cases[] = {
        {"too few: the spare stars become the shortfall", {{20, 2}, {17, 2}, {21, 1}}, {{17, 3}, {21, 1}}},
        {"too many: the spare stars go first, then the strongest dark power",
         {{20, 1}, {17, 1}, {33, 4}},
         {{17, 0}, {33, 3}}},
        {"the order of taking", {{20, 1}, {33, 1}, {28, 2}, {32, 1}, {21, 3}}, {{33, 0}, {28, 0}, {32, 0}, {21, 3}}},
        {"just right", {{20, 3}, {17, 4}, {25, 2}, {30, 3}}, {{17, 4}, {25, 2}, {30, 3}}},
        {"the rank bin and the top powers are no stars", {{20, 1}, {29, 4}, {34, 4}, {17, 3}}, {{29, 4}, {34, 4}, {17, 3}}},
        // A billion spare stars go in one step, not a billion.
        {"a script's billion stars", {{20, 8}, {17, 1e9f}, {21, 4}}, {{17, 20}, {21, 4}}},
        {"a rank past the ranks counts as the top one", {{20, 1e9f}}, {{17, 24}}},
        {"an unreadable amount holds no stars", {{20, 1}, {17, std::numeric_limits<float>::quiet_NaN()}}, {{17, 3}}},
    };
    for (const Case& c : cases)
    {
        Set(c.bins);
        ozPlayer_BalanceStars();
        // Looks only at the bins a case names in its after list.
        for (const auto& [bin, amount] : c.after)
            EXPECT_FLOAT_EQ(Bin(bin), amount) << c.what << ", bin " << bin;
    }
}

TEST_F(ForceBins, TheTopPowerGoesToAWholeSideAtTheTopRank)
{
    const Bins lightFull = {{20, 8}, {25, 4}, {26, 4}, {27, 4}, {28, 4}};
    const Bins darkFull = {{20, 8}, {30, 4}, {31, 4}, {32, 4}, {33, 4}};
    struct Case
    {
        const char* what;
        Bins bins;
        // 0 when no top power is granted, 1 for the light one, 2 for the dark one.
        int result;
        float light, dark; // bins 29 and 34 after
    };
    // Each variant breaks one condition of a full side: a single level in a neutral power, a
    // single level in a dark one, or a rank one short of 8.
    Bins lightAndNeutral = lightFull;
    lightAndNeutral[22] = 1;
    Bins lightAndDark = lightFull;
    lightAndDark[30] = 1;
    Bins belowTop = darkFull;
    belowTop[20] = 7;
    // A level already in the top power, to show that below rank 8 it is neither raised nor taken
    // away.
    belowTop[29] = 3;
    const Case cases[] = {
        {"the light side whole", lightFull, 1, 4, 0},
        {"the dark side whole", darkFull, 2, 0, 4},
        {"one neutral power at 1 as well", lightAndNeutral, 0, 0, 0},
        {"a dark power beside the light ones", lightAndDark, 0, 0, 0},
        {"rank 7 changes nothing", belowTop, 0, 3, 0},
    };
    for (const Case& c : cases)
    {
        Set(c.bins);
        // Both start open, so that the refusals at rank 8 have something to close.
        info.inventory[29].flags = info.inventory[34].flags = OZPLAYER_POWER_OPEN;
        EXPECT_EQ(ozPlayer_GrantTopPower(), c.result) << c.what;
        EXPECT_FLOAT_EQ(Bin(29), c.light) << c.what;
        EXPECT_FLOAT_EQ(Bin(34), c.dark) << c.what;
        // Below the top rank the flags are left out of the check. Every case must list bin 20,
        // since at() throws for a missing key.
        if (c.bins.at(20) != 8) continue;
        EXPECT_EQ(IsOpen(29), c.result == 1) << c.what;
        EXPECT_EQ(IsOpen(34), c.result == 2) << c.what;
    }
}

TEST_F(ForceBins, FromRankSevenTheSideLeftBehindCloses)
{
    struct Case
    {
        int rank;
        Bins bins;
        bool light, dark; // open after
    };
    // At rank 6 the call changes no flag. From 7 on, a side with any level in it is opened whole
    // and a side with none is closed; when both sides hold levels, both are open.
    const Case cases[] = {
        {6, {{25, 2}}, false, false},
        {7, {{25, 2}}, true, false},
        {7, {{30, 1}}, false, true},
        {8, {{25, 2}, {30, 2}}, true, true},
    };
    for (const Case& c : cases)
    {
        Set(c.bins);
        // Set has just cleared every flag, so a side found open afterwards was opened by this
        // call.
        ozPlayer_CloseOppositePowers(c.rank);
        // Walks the light and dark powers in pairs, 25 with 30 up to 28 with 33; the top powers 29
        // and 34 are not looked at.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(IsOpen(25 + i), c.light) << c.rank;
            EXPECT_EQ(IsOpen(30 + i), c.dark) << c.rank;
        }
    }
}

TEST_F(ForceBins, APowerIsAvailableWhenHeldAndOpen)
{
    // One bin for each combination: 21 held and open, 22 held but closed, 23 open but empty, 34 a
    // top power held and open, and 20 the rank, which must not be treated as a power.
    Set({{20, 3}, {21, 1}, {22, 1}, {23, 0}, {34, 4}});
    info.inventory[20].flags = OZPLAYER_POWER_OPEN;
    info.inventory[21].flags = OZPLAYER_POWER_OPEN;
    info.inventory[22].flags = OZPLAYER_POWER_AVAILABLE;
    info.inventory[23].flags = OZPLAYER_POWER_OPEN | OZPLAYER_POWER_AVAILABLE;
    info.inventory[34].flags = OZPLAYER_POWER_OPEN;
    // The available bit is worked out afresh, so a stale one is taken away as well as a missing
    // one set: bins 22 and 23 start with it and lose it. The open bit is only read.
    ozPlayer_RefreshPowerAvailability();
    EXPECT_EQ(info.inventory[20].flags, OZPLAYER_POWER_OPEN); // the rank is no power
    EXPECT_EQ(info.inventory[21].flags, OZPLAYER_POWER_OPEN | OZPLAYER_POWER_AVAILABLE);
    EXPECT_EQ(info.inventory[22].flags, 0u);
    EXPECT_EQ(info.inventory[23].flags, OZPLAYER_POWER_OPEN);
    EXPECT_EQ(info.inventory[34].flags, OZPLAYER_POWER_OPEN | OZPLAYER_POWER_AVAILABLE);
    // Empties bins 21 to 34, top powers included, and leaves the rank.
    ozPlayer_ClearPowers();
    for (int bin = 21; bin <= 34; ++bin)
        EXPECT_EQ(Bin(bin), 0.0f) << bin;
    EXPECT_EQ(Bin(20), 3.0f);
}

// Character files ------------------------------------------------------------------------------------

class Characters : public ForceBins
{
protected:
    TestHost host;
    TestFolder folder;
    // Must be declared after folder: members are built in the order of declaration, and this one
    // asks folder for its path.
    ScopedEnv data{"XDG_DATA_HOME", folder.Path("data").c_str()};

    void SetUp() override
    {
        // Overriding SetUp replaces the base one, so it is called by hand; without it there would
        // be no local player for the bins.
        ForceBins::SetUp();
        // The chosen character lives outside the fixture and would otherwise carry over from the
        // test before.
        ozPlayer_ClearCharacter();
        std::filesystem::create_directories(folder.Path("data/orielzenith/player/Kyle"));
    }
    // Relative to the test folder, as folder.Read, folder.Write and folder.Path take it.
    std::string File(const std::string& name) const { return "data/orielzenith/player/Kyle/" + name + ".mpc"; }

    // A character file with the powers' lines given.
    static std::string Text(const std::string& powers)
    {
        return "version 1\nmodel: Figure.3do\nsoundclass: walker.snd\nsidemat: side.mat\ntipmat: tip.mat\n\nforcepowers:\n" +
               powers;
    }
    // The position in the list gives the bin: values[0] goes to bin 20 and values[14] to bin 34. A
    // shorter list makes a block that ends early, and empty stars leave that line out altogether.
    static std::string PowerLines(const std::vector<std::string>& values, const std::string& stars)
    {
        std::string text;
        for (size_t i = 0; i < values.size(); ++i)
            text += "bin: " + std::to_string(20 + i) + " value: " + values[i] + "\n";
        return stars.empty() ? text : text + "spendable stars: " + stars + "\n";
    }
};

TEST_F(Characters, ACharacterIsWrittenAndReadBack)
{
    ozPlayer_SetCharacter(u"Jan", "Figure.3do", "walker.snd", "side.mat", "tip.mat");
    Set({{20, 5}, {21, 2}, {25, 3}, {30, 1}, {34, 4}, {17, 6}});
    ASSERT_EQ(ozPlayer_WriteCharacterFile(u"Kyle", u"Jan"), 1);
    // Compared as a whole, so order and number format are fixed too. Bins 20 to 34 are written
    // even when they hold 0, and bin 17 comes last under its own wording.
    EXPECT_EQ(folder.Read(File("Jan")),
              "version 1\nmodel: Figure.3do\nsoundclass: walker.snd\nsidemat: side.mat\ntipmat: tip.mat\n\nforcepowers:\n"
              "bin: 20 value: 5.000000\nbin: 21 value: 2.000000\nbin: 22 value: 0.000000\nbin: 23 value: 0.000000\n"
              "bin: 24 value: 0.000000\nbin: 25 value: 3.000000\nbin: 26 value: 0.000000\nbin: 27 value: 0.000000\n"
              "bin: 28 value: 0.000000\nbin: 29 value: 0.000000\nbin: 30 value: 1.000000\nbin: 31 value: 0.000000\n"
              "bin: 32 value: 0.000000\nbin: 33 value: 0.000000\nbin: 34 value: 4.000000\nspendable stars: 6.000000\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path(File("Jan") + ".tmp")));

    // Bins and character are both emptied first, so whatever is found below can only have come
    // from the file.
    Set({});
    ozPlayer_ClearCharacter();
    ozPlayerCharacterEntry entry{};
    ASSERT_EQ(ozPlayer_ReadCharacterFile(&entry, u"Kyle", u"Jan", 1), 1);
    EXPECT_EQ(std::u16string(entry.name), u"Jan");
    // The reader lowers the case of every line.
    EXPECT_STREQ(entry.model, "figure.3do");
    EXPECT_STREQ(entry.soundClass, "walker.snd");
    EXPECT_STREQ(entry.sideMat, "side.mat");
    EXPECT_STREQ(entry.tipMat, "tip.mat");
    EXPECT_EQ(entry.rank, 5);
    const Bins expected = {{20, 5}, {21, 2}, {25, 3}, {30, 1}, {34, 4}, {17, 6}, {22, 0}};
    for (const auto& [bin, amount] : expected)
        EXPECT_FLOAT_EQ(Bin(bin), amount) << bin;
    // Reading the powers opens every bin from the rank to the last top power, those with a level
    // of 0 among them.
    for (int bin = 20; bin <= 34; ++bin)
        EXPECT_TRUE(IsOpen(bin)) << bin;
    // Each field holds 31 characters and the closing zero.
    char16_t name[32];
    char model[32], sound[32], side[32], tip[32];
    EXPECT_EQ(ozPlayer_GetCharacter(name, model, sound, side, tip), 1);
    EXPECT_EQ(std::u16string(name), u"Jan");
    EXPECT_STREQ(tip, "tip.mat");

    // Without the powers the bins stay; the entry's rank is the rank the player holds now.
    Set({{20, 2}});
    ASSERT_EQ(ozPlayer_ReadCharacterFile(&entry, u"Kyle", u"Jan", 0), 1);
    EXPECT_EQ(entry.rank, 2);
    // The file gives this bin 2, so a 0 shows that the powers were left unread.
    EXPECT_FLOAT_EQ(Bin(21), 0.0f);
}

// Whatever a file in the player's folder says, the bins get what the rules allow: no rank or star count
// that would keep the balancing busy for a billion steps.
TEST_F(Characters, ValuesReadAreClampedToTheRules)
{
    std::vector<std::string> values(15, "1");
    values[0] = "1e9";  // rank
    values[1] = "7";    // a level past 4
    values[2] = "-3";
    values[3] = "2.75"; // whole levels only
    values[14] = "inf";
    folder.Write(File("Big"), Text(PowerLines(values, "1000000000")));
    // The entry may be null when only the bins and the character are wanted.
    ASSERT_EQ(ozPlayer_ReadCharacterFile(nullptr, u"Kyle", u"Big", 1), 1);
    EXPECT_FLOAT_EQ(Bin(20), 8);
    EXPECT_FLOAT_EQ(Bin(21), 4);
    EXPECT_FLOAT_EQ(Bin(22), 0);
    EXPECT_FLOAT_EQ(Bin(23), 2);
    EXPECT_FLOAT_EQ(Bin(34), 4);
    // The most that the top rank is worth, 8 times 3 stars.
    EXPECT_FLOAT_EQ(Bin(17), 24);

    // A name wider than its field is cut to 31 characters.
    const std::string wide(60, 'm');
    // There is no forcepowers block at all here; the read still succeeds because the last argument
    // does not ask for the powers.
    folder.Write(File("Wide"), "version 1\nmodel: " + wide + "\nsoundclass: s\nsidemat: a\ntipmat: b\n");
    ozPlayerCharacterEntry entry{};
    ASSERT_EQ(ozPlayer_ReadCharacterFile(&entry, u"Kyle", u"Wide", 0), 1);
    EXPECT_EQ(std::string(entry.model), wide.substr(0, 31));
}

TEST_F(Characters, AShortOrDamagedPowerBlockKeepsWhatCameBefore)
{
    struct Case
    {
        const char* what;
        std::string powers;
        int lastRead; // the last bin given its value from the file
        float stars;  // bin 17 after (it starts at 9)
    };
    std::vector<std::string> ten(10, "1"), all(15, "1"), withNan(15, "1");
    withNan[5] = "nan";
    // Reading stops at the first line that does not fit, and nothing after it counts. The NaN
    // stands at index 5, which is bin 25, so 24 is the last bin read and the stars line behind it
    // is never reached: bin 17 keeps its 9.
    const Case cases[] = {
        {"ten lines", PowerLines(ten, ""), 29, 9},
        {"no stars line", PowerLines(all, ""), 34, 9},
        {"a line without its value", "bin: 20 value: 1\nbin: 21\n", 20, 9},
        {"a NaN is no value", PowerLines(withNan, "2"), 24, 9},
        {"the whole block", PowerLines(all, "2"), 34, 2},
    };
    for (const Case& c : cases)
    {
        Set({{17, 9}});
        folder.Write(File("Short"), Text(c.powers));
        // A power block that breaks off is no failure: the result is 1 as long as the header lines
        // were good.
        EXPECT_EQ(ozPlayer_ReadCharacterFile(nullptr, u"Kyle", u"Short", 1), 1) << c.what;
        for (int bin = 20; bin <= 34; ++bin)
            EXPECT_FLOAT_EQ(Bin(bin), bin <= c.lastRead ? 1.0f : 0.0f) << c.what << ", bin " << bin;
        EXPECT_FLOAT_EQ(Bin(17), c.stars) << c.what;
    }
}

TEST_F(Characters, BadFilesAndNamesAreRefused)
{
    // The first line must say version 1 and all four names must follow. In the last case the field
    // keeps 31 characters, the thirty letters and the first backslash, so the cut name ends in a
    // backslash though the name in the file does not.
    const std::pair<const char*, std::string> files[] = {
        {"NoVersion", "model: a\nsoundclass: b\nsidemat: c\ntipmat: d\n"},
        {"Version2", "version 2\nmodel: a\nsoundclass: b\nsidemat: c\ntipmat: d\n"},
        {"NoTip", "version 1\nmodel: a\nsoundclass: b\nsidemat: c\n"},
        {"Empty", ""},
        // Names ending in a backslash, whole or cut to their field, would join their line to the next
        // when written back.
        {"EndsInBackslash", "version 1\nmodel: a\\ b\nsoundclass: b\nsidemat: c\ntipmat: d\n"},
        {"CutAtBackslash",
         "version 1\nmodel: a\nsoundclass: " + std::string(30, 's') + "\\\\x\nsidemat: c\ntipmat: d\n"},
    };
    for (const auto& [name, text] : files)
    {
        folder.Write(File(name), text);
        // Widens character by character, which is enough because the names are plain ASCII.
        const std::u16string wide(name, name + std::strlen(name));
        ozPlayerCharacterEntry entry{};
        EXPECT_EQ(ozPlayer_ReadCharacterFile(&entry, u"Kyle", wide.c_str(), 0), 0) << name;
        // The name is taken before anything is opened.
        EXPECT_EQ(std::u16string(entry.name), wide) << name;
    }
    EXPECT_EQ(ozPlayer_ReadCharacterFile(nullptr, u"Kyle", u"Missing", 0), 0);
    // The fields read before the failure keep their new values.
    folder.Write(File("Half"), "version 1\nmodel: half.3do\nsoundclass:\n");
    // The model line is good and the sound class has no value, so the read fails after the model
    // has already been stored.
    EXPECT_EQ(ozPlayer_ReadCharacterFile(nullptr, u"Kyle", u"Half", 0), 0);
    char16_t name[32];
    char model[32] = "";
    EXPECT_EQ(ozPlayer_GetCharacter(name, model, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(model, ""); // not chosen: the names are not handed out
    // Marks a character as chosen with the model "a". The failed read that follows replaces the
    // model but does not undo the choice, so the names are now handed out, with the file's model
    // among them.
    ozPlayer_SetCharacter(u"x", "a", "b", "c", "d");
    EXPECT_EQ(ozPlayer_ReadCharacterFile(nullptr, u"Kyle", u"Half", 0), 0);
    EXPECT_EQ(ozPlayer_GetCharacter(name, model, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(model, "half.3do");

    // Names that fail the rule never reach the file system.
    char path[512];
    for (const char16_t* bad : {u"..", u"a/b", u"x.mpc", u"", u"end "})
    {
        // The rule holds for the player's name as for the character's, so each bad name is tried
        // in both places.
        EXPECT_EQ(ozPlayer_GetCharacterPath(u"Kyle", bad, path, sizeof path), 0);
        EXPECT_EQ(ozPlayer_GetCharacterPath(bad, u"Jan", path, sizeof path), 0);
        EXPECT_EQ(ozPlayer_WriteCharacterFile(bad, u"Jan"), 0);
    }
}

// A write that fails leaves the character as it was: the file is written beside itself and renamed
// into place only when every byte went out, the last buffered ones at the close included.
TEST_F(Characters, AFailedWriteLeavesTheOldFile)
{
    ozPlayer_SetCharacter(u"Jan", "old.3do", "s", "a", "b");
    ASSERT_EQ(ozPlayer_WriteCharacterFile(u"Kyle", u"Jan"), 1);
    const std::string before = folder.Read(File("Jan"));
    // A different model, so that a write which did reach the old file would show in its text.
    ozPlayer_SetCharacter(u"Jan", "new.3do", "s", "a", "b");

    const std::filesystem::path temporary = folder.Path(File("Jan") + ".tmp");
    // A directory under the temporary name cannot be opened as a file for writing, so the write
    // fails at its very first step.
    std::filesystem::create_directory(temporary); // the temporary file cannot be made
    EXPECT_EQ(ozPlayer_WriteCharacterFile(u"Kyle", u"Jan"), 0);
    EXPECT_EQ(folder.Read(File("Jan")), before);
    // Frees the name for the link made below.
    std::filesystem::remove(temporary);

    // This part is skipped on systems without the device.
    if (std::filesystem::exists("/dev/full"))
    {
        // The device can be opened but refuses every byte with "no space left". A text this short
        // may stay in the buffer until the file is closed, so the result of the close has to be
        // checked as well.
        std::filesystem::create_symlink("/dev/full", temporary); // a disk with no room left
        EXPECT_EQ(ozPlayer_WriteCharacterFile(u"Kyle", u"Jan"), 0);
        EXPECT_EQ(folder.Read(File("Jan")), before);
        // After a failure the temporary file is removed. is_symlink looks at the link itself and
        // not at the device behind it, which still exists.
        EXPECT_FALSE(std::filesystem::is_symlink(temporary));
    }
}
} // namespace
