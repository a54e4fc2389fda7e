// The host settings screen: what it puts into the record from what was typed (every number within
// the screen's limits), the Advanced page's update period, the rank arrows that stop at 0 and 8, and
// the kept values read back from the settings within the same limits.

#include "guiKit.h"

#include "ozGUIHost.h"

#include "stdComm.h"
#include "stdRegistry.h"

#include "platSettings.h"

#include <climits>

using namespace guiKit;

namespace
{
// Indexes into the host screen's elements. The score and time limits each have a check box
// directly before their number box.
enum : int
{
    H_NAME = 3,
    H_PLAYERS = 5,
    H_SCORE_CHECK = 6,
    H_SCORE = 7,
    H_TIME_CHECK = 8,
    H_TIME = 9,
    H_TEAMS = 10,
    H_RANK = 13,
    H_RANK_DOWN = 14,
    H_RANK_UP = 15,
    H_ADVANCED = 22,
};

// Starts each test from the same kept settings, one solo and one multiplayer episode, and a player
// named Kyle, whose name goes into the default game name.
class HostScreen : public GuiTest
{
protected:
    ozGUIHostSettings record{};
    int result = 0;
    void SetUp() override
    {
        GuiTest::SetUp();
        // In order: highest rank, players, game flags, score limit, time limit in milliseconds,
        // session flags and update period.
        ozMain_hostSettings = {4, 4, 0x90, 100, 30, 0, 180};
        installed = {Episode("solo", u"Alone", 1), Episode("mp", u"Arena Games", 2)};
        sequence = {"arena.ozl"};
        texts["GUI_RANK"] = u"%d %ls";
        texts["RANK_0_L"] = u"Seeker";
        texts["RANK_8_L"] = u"Paragon";
        texts["GUI_DEFAULT_GAME_NAME"] = u"%ls's game";
        stdWide_SafeCopy(ozPlayer_name, u"Kyle", 32);
    }
    static tMenuElement* H(int i) { return El(ozGUIHost_GetScreen(), i); }
    // A text box keeps its character limit in `value`, so the copy is given one more for the
    // terminator.
    static void Set(int i, const char16_t* text) { stdWide_SafeCopy(H(i)->buffer, text, H(i)->value + 1); }
};

// One case: the texts typed into the three number boxes and the values the record must then hold,
// with the time in milliseconds.
struct Typed
{
    const char16_t *players, *score, *minutes;
    int maxPlayers, scoreLimit, timeLimit;
};

TEST_F(HostScreen, TypedNumbersAreClampedToTheScreensLimits)
{
    // Players are held to 1 to 32, the score to 0 to 999 and the minutes to 1 to 100. So 0 minutes
    // becomes 1, or 60000 ms, 500 becomes 100, or 6000000 ms, and 7 passes as 420000 ms.
    const Typed cases[] = {
        {u"0", u"-5", u"0", 1, 0, 60000},
        {u"99", u"1000", u"500", 32, 999, 6000000},
        {u"abc", u"12x", u"7", 1, 12, 420000}, // text that is no number reads as 0
        {u"8", u"0", u"100", 8, 0, 6000000},
    };
    std::vector<ozGUIHostSettings> records;
    // All cases are queued ahead. Enter closes the screen at the end of each step, so the next
    // step meets the screen opened by the next ozGUIHost_Show.
    for (const Typed& c : cases)
        Steps({[c]
               {
                   Set(H_PLAYERS, c.players);
                   Set(H_SCORE, c.score);
                   Set(H_TIME, c.minutes);
                   Key(KEY_ENTER);
               }});
    EXPECT_EQ(RunInMenu(
                  [&]
                  {
                      for (size_t i = 0; i < std::size(cases); ++i)
                      {
                          // A fresh record for each case, so that no value can be left over from
                          // the one before.
                          ozGUIHostSettings r{};
                          EXPECT_EQ(ozGUIHost_Show(&r), 1);
                          records.push_back(r);
                      }
                  }),
              0);
    // Checked with ASSERT because the loop below indexes `records` by case.
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].maxPlayers, cases[i].maxPlayers);
        EXPECT_EQ(records[i].scoreLimit, cases[i].scoreLimit);
        EXPECT_EQ(records[i].timeLimit, cases[i].timeLimit);
    }
    // The last values stay as the next game's.
    EXPECT_EQ(ozMain_hostSettings.maxPlayers, 8);
    EXPECT_EQ(ozMain_hostSettings.timeLimit, 6000000);
}

TEST_F(HostScreen, TheRecordCarriesNameFlagsEpisodeAndLevelAndAColonBecomesAHyphen)
{
    Steps({[&]
           {
               EXPECT_EQ(std::u16string(H(H_NAME)->buffer), u"Kyle's game");
               // The start value of 30 ms lies below the screen's one minute: read back, it became a minute.
               EXPECT_EQ(std::u16string(H(H_TIME)->buffer), u"1");
               EXPECT_EQ(H(H_SCORE_CHECK)->value, 1);                // 0x90: score limit and single level
               EXPECT_EQ(H(H_TIME_CHECK)->value, 0);
               Set(H_NAME, u"a:b:c");
               H(H_TEAMS)->value = 1;
               H(H_TIME_CHECK)->value = 1;
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUIHost_Show(&record); }), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::u16string(record.gameName), u"a-b-c");
    EXPECT_STREQ(record.episode, "mp"); // only the multiplayer episodes are listed
    EXPECT_STREQ(record.levelFile, "arena.ozl");
    // Together 0x19B, the same value that ozGUIHost_ClampKept leaves when every flag bit is set.
    EXPECT_EQ(record.gameFlags, 0x103u | 0x8u | 0x10u | 0x80u);
    EXPECT_EQ(record.maxRank, 4);
    // Untouched on the page, so it is the period the fixture put into the kept settings.
    EXPECT_EQ(record.updatePeriod, 180);
}

// The command line's -host NAME opens the screen with NAME, not with the name the last game kept; a
// screen opened without one offers the kept name.
TEST_F(HostScreen, TheNameGivenToTheScreenComesBeforeTheKeptOne)
{
    struct Case
    {
        const char16_t* given;
        const char16_t* shown;
    };
    // The order matters, since each accepted name becomes the kept one. The first row shows the
    // default built from the player's name; the last two, with no name and an empty one, must show
    // the "Lobby game" kept by the third.
    const Case cases[] = {{nullptr, u"Kyle's game"}, {u"Last saved", u"Last saved"}, {u"Lobby game", u"Lobby game"},
                          {nullptr, u"Lobby game"}, {u"", u"Lobby game"}};
    for (const Case& c : cases)
        Steps({[&]
               {
                   EXPECT_EQ(std::u16string(H(H_NAME)->buffer), c.shown) << (c.given ? "given" : "none given");
                   Key(KEY_ENTER);
               }});
    EXPECT_EQ(RunInMenu(
                  [&]
                  {
                      for (const Case& c : cases)
                      {
                          EXPECT_EQ(ozGUIHost_Show(&record, c.given), 1);
                          EXPECT_EQ(std::u16string(record.gameName), c.shown);
                          EXPECT_EQ(std::u16string(ozGUIHost_GetKeptName()), c.shown);
                      }
                  }),
              0);
}


TEST_F(HostScreen, AdvancedClampsTheUpdatePeriodAndKeepsItEvenWhenTheSettingsAreCancelled)
{
    // Each typed value needs three steps: open Advanced, type and accept there, then cancel the
    // host screen beneath. The loop over ozGUIHost_Show below opens the screen once for each
    // value.
    for (const char16_t* typed : {u"50", u"1000"})
        Steps({[] { Centre(H(H_ADVANCED)); },
               [typed]
               {
                   tMenuElement* box = El(ozGUIHost_GetAdvancedScreen(), 3);
                   stdWide_SafeCopy(box->buffer, typed, 33);
                   Key(KEY_ENTER);
               },
               [] { Key(KEY_ESCAPE); }});
    std::vector<int> periods;
    EXPECT_EQ(RunInMenu(
                  [&]
                  {
                      for (int i = 0; i < 2; ++i)
                      {
                          EXPECT_EQ(ozGUIHost_Show(&record), -1);
                          periods.push_back(ozMain_hostSettings.tickRate);
                      }
                  }),
              0);
    // 50 is raised to 100 and 1000 cut to 300, and both survive although the host screen returned
    // -1.
    EXPECT_EQ(periods, (std::vector<int>{100, 300}));
    EXPECT_EQ(ozMain_hostSettings.maxPlayers, 4); // the cancelled screen kept the rest
}

TEST_F(HostScreen, RankArrowsStopAtZeroAndEight)
{
    // One above the lower end, so the first click reaches 0 and the second must change nothing.
    ozMain_hostSettings.maxRank = 1;
    Steps({[] { Centre(H(H_RANK_DOWN)); },
           [] { Centre(H(H_RANK_DOWN)); },
           [&]
           {
               EXPECT_EQ(ozMain_hostSettings.maxRank, 0);
               EXPECT_EQ(Shown(H(H_RANK)), u"0 Seeker");
               // Set directly while the screen is up, which saves the clicks from 0 to 7; the next
               // click reaches 8 and the one after it must stop there.
               ozMain_hostSettings.maxRank = 7;
               Centre(H(H_RANK_UP));
           },
           [] { Centre(H(H_RANK_UP)); },
           [&]
           {
               EXPECT_EQ(ozMain_hostSettings.maxRank, 8);
               EXPECT_EQ(Shown(H(H_RANK)), u"8 Paragon");
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUIHost_Show(&record); }), 0);
    EXPECT_EQ(result, -1);
}

TEST(HostKept, ValuesFromTheSettingsFileComeBackWithinTheScreensLimits)
{
    // These tests run without the fixture, so they put the global settings back themselves at the
    // end.
    const tOzHostSettings saved = ozMain_hostSettings;
    // Values beyond the limits in every field: too low for rank and update period, too high for
    // players, score and time, and more bits than are kept in both flag fields.
    ozMain_hostSettings = {-3, 99, static_cast<int>(0xFFFFFFFF), 5000, INT_MAX, 7, 20};
    ozGUIHost_ClampKept();
    // A reference, so the checks further down see each later assignment and clamp without reading
    // the global again.
    const tOzHostSettings& k = ozMain_hostSettings;
    EXPECT_EQ(k.maxRank, 0);
    EXPECT_EQ(k.maxPlayers, 32);
    EXPECT_EQ(k.gameFlags, 0x19B);
    EXPECT_EQ(k.scoreLimit, 999);
    EXPECT_EQ(k.timeLimit, 6000000);
    EXPECT_EQ(k.tickRate, 100);
    // 7 is binary 111; the bit worth 4 is dropped and 3 remains.
    EXPECT_EQ(k.sessionFlags, 3);
    // Every bit set: the session wrapper's own bits (no joining among them) are dropped.
    ozMain_hostSettings.sessionFlags = -1;
    ozGUIHost_ClampKept();
    EXPECT_EQ(static_cast<uint32_t>(k.sessionFlags), ~(STDCOMM_FLAG_0x04 | STDCOMM_FLAG_NO_JOIN | STDCOMM_FLAGS_HOSTED));
    // The opposite ends: rank 9 becomes 8, no players become 1, score -1 becomes 0, 30 ms becomes
    // one minute and the period 9000 becomes 300.
    ozMain_hostSettings = {9, 0, 0, -1, 30, 0, 9000};
    ozGUIHost_ClampKept();
    EXPECT_EQ(k.maxRank, 8);
    EXPECT_EQ(k.maxPlayers, 1);
    EXPECT_EQ(k.scoreLimit, 0);
    EXPECT_EQ(k.timeLimit, 60000);
    EXPECT_EQ(k.tickRate, 300);
    ozMain_hostSettings = saved;
}

TEST(HostKept, TypedNumbersReadAsDecimalAndSaturate)
{
    struct
    {
        // Leading blanks and a sign are accepted and reading stops at the first character that is
        // no digit, so "3abc" gives 3. Text with no number at its start gives 0, and numbers too
        // large for an int stop at its ends.
        const char16_t* text;
        int value;
    } cases[] = {{u"12", 12},       {u" 7", 7},           {u"-4", -4},       {u"x9", 0},
                 {u"", 0},          {u"3abc", 3},         {u"+5", 5},        {u"99999999999", INT_MAX},
                 {u"-99999999999", INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(ozGUIHost_ReadNumber(c.text), c.value) << stdWide_ToUtf8(c.text);
}
} // namespace

// What the host chose comes back in the next run of the program: the screens' shutdown writes the kept
// values to the settings file, and the next start-up reads them from the file into the screen.
TEST_F(HostScreen, TheChosenSettingsComeBackThroughTheSettingsFile)
{
    // The settings file lies in the test's own game directory, and it has to be chosen before the
    // registry starts.
    const std::string file = game.Path("config/settings");
    platSettings_SetFile(file.c_str());
    ASSERT_EQ(stdRegistry_Startup(), 1);
    // Used for both runs, so the second opens the very key the first wrote to.
    auto open = [] { return stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "Software\\Oz\\HostTest", "0.1"); };
    ASSERT_EQ(open(), 1);
    Steps({[&]
           {
               Set(H_NAME, u"Evening duel");
               Set(H_PLAYERS, u"7");
               Set(H_SCORE, u"25");
               Set(H_TIME, u"12");
               H(H_SCORE_CHECK)->value = 0;
               H(H_TIME_CHECK)->value = 1;
               H(H_TEAMS)->value = 1;
               // One click takes the rank from the fixture's 4 to 5. Enter waits for the next
               // step, so the click is handled while the screen is still open.
               Click(H(H_RANK_UP)->rect.x + 2, H(H_RANK_UP)->rect.y + 2);
           },
           [] { Key(KEY_ENTER); }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUIHost_Show(&record); }), 0);
    ASSERT_EQ(result, 1);
    // A copy, because the global is emptied below and then filled again from the file.
    const tOzHostSettings chosen = ozMain_hostSettings;
    EXPECT_EQ(chosen.maxPlayers, 7);
    EXPECT_EQ(chosen.scoreLimit, 25);
    EXPECT_EQ(chosen.timeLimit, 12 * 60000);
    EXPECT_EQ(chosen.maxRank, 5);

    // The next run: the kept values forgotten, the file read afresh.
    stdRegistry_Close();
    // With the values in memory gone, what the second screen shows can only have come from the
    // file.
    ozMain_hostSettings = {};
    ASSERT_EQ(open(), 1);
    // This time nothing is typed: the step compares the boxes with what was entered in the first
    // run and then cancels.
    Steps({[&]
           {
               EXPECT_EQ(std::u16string(H(H_NAME)->buffer), u"Evening duel");
               EXPECT_EQ(std::u16string(H(H_PLAYERS)->buffer), u"7");
               EXPECT_EQ(std::u16string(H(H_SCORE)->buffer), u"25");
               EXPECT_EQ(std::u16string(H(H_TIME)->buffer), u"12");
               EXPECT_EQ(H(H_SCORE_CHECK)->value, 0);
               EXPECT_EQ(H(H_TIME_CHECK)->value, 1);
               EXPECT_EQ(H(H_TEAMS)->value, 1);
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUIHost_Show(&record); }), 0);
    // Cancelling keeps the values that were read, so the whole set can be compared with the first
    // run's, including the session flags and update period, which no box above shows.
    const tOzHostSettings& read = ozMain_hostSettings;
    EXPECT_EQ(read.maxPlayers, chosen.maxPlayers);
    EXPECT_EQ(read.scoreLimit, chosen.scoreLimit);
    EXPECT_EQ(read.timeLimit, chosen.timeLimit);
    EXPECT_EQ(read.gameFlags, chosen.gameFlags);
    EXPECT_EQ(read.maxRank, chosen.maxRank);
    EXPECT_EQ(read.sessionFlags, chosen.sessionFlags);
    EXPECT_EQ(read.tickRate, chosen.tickRate);
    // Shuts the registry down and then drops the file name, so that tests which follow do not work
    // on this one's settings file.
    stdRegistry_Shutdown();
    platSettings_SetFile(nullptr);
}
