// The scores at the end of a multiplayer level: the order of the rows, the pages past 16 players, the
// 30-second countdown that closes them by themselves, Quit and its question, and the team rows.

#include "guiKit.h"

#include "ozGUIScore.h"

#include "vornMultiplayer.h"
#include "vornPlayer.h"

#include "platTest.h"

#include <string>

using namespace guiKit;

namespace
{
constexpr uint32_t PLAYING = VORNPLAYER_IN_USE | VORNPLAYER_HAS_THING | VORNPLAYER_NETWORK;
constexpr int NAME_ROW = 7;   // the first row of the name column
constexpr int SCORE_ROW = 23; // ... of the score column
constexpr int PAGE = 87, COUNTDOWN = 88, QUIT = 89;

class ScoreScreens : public GuiTest
{
protected:
    int result = 0;
    void SetUp() override
    {
        GuiTest::SetUp();
        for (vornPlayerInfo& p : vornPlayer_slots)
            p = {};
        vornMultiplayer_gameFlags = 0;
        for (int32_t& s : vornMultiplayer_teamScores)
            s = 0;
        texts["GUI_PAGE1"] = u"Page 1";
        texts["GUI_PAGE2"] = u"Page 2";
        texts["GUI_RED"] = u"Red";
        texts["GUI_GOLD"] = u"Gold";
        texts["GUI_BLUE"] = u"Blue";
        texts["GUI_GREEN"] = u"Green";
        texts["GUI_NONE"] = u"None";
        texts["GUI_CONFIRM_ABORT"] = u"Leave the game?";
    }
    void TearDown() override
    {
        for (vornPlayerInfo& p : vornPlayer_slots)
            p = {};
        vornMultiplayer_gameFlags = 0;
        GuiTest::TearDown();
    }
    // n players taking part, named P00.., player i scoring i.
    static void Players(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            vornPlayerInfo& p = vornPlayer_slots[i];
            p.flags = PLAYING;
            const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
            stdWide_FromUtf8(p.name, VORNPLAYER_NAME_SIZE, name.c_str());
            p.score = i;
        }
    }
    static tMenuElement* Row(int first, int k) { return El(ozGUIScore_GetScreen(), first + k); }
};

TEST(ScoreOrder, PlayersTakingPartComeFirstThenScoreKillsFewerDeathsFewerSuicides)
{
    ozGUIScoreEntry e[] = {
        {u"watcher", VORNPLAYER_IN_USE, 0, 99, 0, 0, 0}, // not taking part, however high its score
        {u"b", PLAYING, 0, 5, 3, 2, 0},
        {u"a", PLAYING, 0, 5, 3, 1, 0}, // equal score and kills: killed less often comes first
        {u"c", PLAYING, 0, 5, 4, 9, 0},
        {u"d", PLAYING, 0, 7, 0, 0, 0},
        {u"e", PLAYING, 0, 5, 3, 1, 1},
    };
    EXPECT_EQ(ozGUIScore_Sort(e, 6), 5);
    std::u16string order;
    for (const auto& x : e)
        order += std::u16string(x.name) + u" ";
    EXPECT_EQ(order, u"d c a e b watcher ");
}

TEST(ScoreOrder, TeamsPresentComeFirstByScoreAndAStrayTeamNumberCountsAsNoTeam)
{
    const int32_t scores[5] = {0, 5, 40, 9, 1};
    ozGUIScoreEntry players[] = {
        {u"r", PLAYING, 1, 0, 0, 0, 0},
        {u"b", PLAYING, 3, 0, 0, 0, 0},
        {u"x", PLAYING, 77, 0, 0, 0, 0},  // from a peer: out of 0..4
        {u"y", PLAYING, -3, 0, 0, 0, 0},
        {u"g", VORNPLAYER_IN_USE, 2, 0, 0, 0, 0}, // in no network slot: its team is not present
    };
    int order[5], present[5];
    EXPECT_EQ(ozGUIScore_SortTeams(players, 5, scores, order, present), 3);
    EXPECT_EQ(std::vector<int>(order, order + 5), (std::vector<int>{3, 1, 0, 2, 4}));
    EXPECT_EQ(std::vector<int>(present, present + 5), (std::vector<int>{1, 1, 1, 0, 0}));
    const char* keys[] = {ozGUIScore_TeamKey(0), ozGUIScore_TeamKey(1), ozGUIScore_TeamKey(2),
                          ozGUIScore_TeamKey(3), ozGUIScore_TeamKey(4), ozGUIScore_TeamKey(5)};
    EXPECT_STREQ(keys[0], "GUI_NONE");
    EXPECT_STREQ(keys[1], "GUI_RED");
    EXPECT_STREQ(keys[2], "GUI_GOLD");
    EXPECT_STREQ(keys[3], "GUI_BLUE");
    EXPECT_STREQ(keys[4], "GUI_GREEN");
    EXPECT_STREQ(keys[5], "GUI_NONE");
}

TEST_F(ScoreScreens, SeventeenPlayersMakeTwoPagesTheSecondWithOneRow)
{
    Players(17);
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUIScore_GetScreen());
               EXPECT_EQ(Shown(Row(NAME_ROW, 0)), u"P16");
               EXPECT_EQ(Shown(Row(SCORE_ROW, 0)), u"16");
               EXPECT_EQ(Shown(Row(NAME_ROW, 15)), u"P01");
               EXPECT_EQ(Shown(El(ozGUIScore_GetScreen(), PAGE)), u"Page 1");
               EXPECT_FALSE(El(ozGUIScore_GetScreen(), QUIT)->visible); // no countdown, no Quit
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(Shown(Row(NAME_ROW, 0)), u"P00");
               EXPECT_EQ(Shown(Row(SCORE_ROW, 0)), u"0");
               EXPECT_EQ(Shown(Row(NAME_ROW, 1)), u"");
               EXPECT_EQ(Shown(El(ozGUIScore_GetScreen(), PAGE)), u"Page 2");
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Run([&] { result = ozGUIScore_Show(0); }), 0);
    EXPECT_EQ(result, 1);
}

TEST_F(ScoreScreens, TheCountdownClosesThePageAfterThirtySecondsAndTheSecondAtOnce)
{
    Players(17);
    Steps({[&]
           {
               EXPECT_EQ(Shown(El(ozGUIScore_GetScreen(), COUNTDOWN)), u"30");
               EXPECT_TRUE(El(ozGUIScore_GetScreen(), QUIT)->visible);
               platTest_AdvanceClock(29500);
           },
           [&]
           {
               EXPECT_EQ(Shown(El(ozGUIScore_GetScreen(), COUNTDOWN)), u"1");
               platTest_AdvanceClock(500); // 30000 exactly: not yet
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUIScore_GetScreen());
               EXPECT_EQ(Shown(El(ozGUIScore_GetScreen(), PAGE)), u"Page 1");
               EXPECT_EQ(Shown(El(ozGUIScore_GetScreen(), COUNTDOWN)), u"0");
               platTest_AdvanceClock(1);
           }});
    EXPECT_EQ(Run([&] { result = ozGUIScore_Show(1); }), 0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Script::steps.empty());
}

TEST_F(ScoreScreens, QuitAnsweredNoStaysOnThePageAndYesLeavesTheGame)
{
    Players(3);
    Steps({[] { Key(KEY_ESCAPE); },
           [] {
               EXPECT_EQ(Shown(El(stdMenu_GetCurrentScreen(), 1)), u"Leave the game?");
               Key(KEY_ESCAPE); // No
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUIScore_GetScreen());
               EXPECT_EQ(Shown(Row(NAME_ROW, 0)), u"P02");
               Key(KEY_ESCAPE);
           },
           [] { Key(KEY_ENTER); }}); // Yes
    EXPECT_EQ(Run([&] { result = ozGUIScore_Show(1); }), 0);
    EXPECT_EQ(result, -1);
}

TEST_F(ScoreScreens, ATeamGameShowsTheTeamsFirstAndThePlayerScreenCountsFromTheTeamScreensStart)
{
    Players(2);
    vornPlayer_slots[0].team = 1;
    vornPlayer_slots[1].team = 9; // a stray number from a peer: no team
    vornMultiplayer_teamScores[1] = 12;
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_TEAMS;
    tMenuScreen* teams = ozGUIScore_GetTeamScreen();
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), teams);
               EXPECT_EQ(Shown(El(teams, 4)), u"Red");
               EXPECT_EQ(Shown(El(teams, 9)), u"12");
               EXPECT_EQ(Shown(El(teams, 5)), u"None");
               EXPECT_EQ(Shown(El(teams, 10)), u"0");
               EXPECT_EQ(Shown(El(teams, 6)), u""); // teams without players: listed last, empty
               EXPECT_EQ(Shown(El(teams, 11)), u"");
               platTest_AdvanceClock(30001);
           }});
    // The team screen timed out: the player screen counts from the same start and closes at once.
    EXPECT_EQ(Run([&] { result = ozGUIScore_Show(1); }), 0);
    EXPECT_EQ(result, 1);
}
} // namespace

// The scores kept as the level closed are what the screen shows, though the slots were unbound and
// freed since; shown once, they are forgotten and the next screen reads the slots again.
TEST_F(ScoreScreens, TheScoresKeptAsTheLevelClosedAreShownOnce)
{
    Players(2);
    vornPlayer_slots[1].kills = 3;
    ozGUIScore_Keep();
    for (vornPlayerInfo& p : vornPlayer_slots)
        p = {};
    Steps({[&]
           {
               EXPECT_EQ(Shown(Row(NAME_ROW, 0)), u"P01");
               EXPECT_EQ(Shown(Row(SCORE_ROW + 16, 0)), u"3"); // the kills column
               EXPECT_EQ(Shown(Row(NAME_ROW, 1)), u"P00");
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(Shown(Row(NAME_ROW, 0)), u"");
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Run(
                  [&]
                  {
                      result = ozGUIScore_Show(0);
                      ozGUIScore_Show(0);
                  }),
              0);
    EXPECT_EQ(result, 1);
}
