/*
 * Walks the single-player menu from its start screen through the episode list to the level list,
 * with scripted input, and checks which game action comes out at the end. The tests set up the
 * installed episodes, the level sequence and the service flags, queue their steps and then call
 * ShowSingle. Game actions are recorded as strings in calls, in the order they were made, so a
 * test can tell a new game from a mounted episode with a chosen level. The result is 1 when a game
 * was started and -1 when the player left.
 */
#include "guiKit.h"

using namespace guiKit;

namespace
{
constexpr int NEW_GAME = 2, LOAD = 3, DEBUG_PLAY = 4, LIST = 6, OK = 7, CANCEL = 8;

class SinglePlayer : public GuiTest
{
protected:
    tMenuScreen* start = ozGUISingle_GetStartScreen();
    tMenuScreen* episodes = ozGUISingle_GetEpisodeScreen();
    tMenuScreen* levels = ozGUISingle_GetLevelScreen();
    // Starts as 0, which no test expects, so a menu that was not shown cannot pass for one that
    // was.
    int result = 0;

    void ShowSingle()
    {
        RunInMenu([this] { result = ozGUISingle_Show(); });
    }
};

TEST_F(SinglePlayer, SeveralEpisodesAreListedAndCancelReturnsToTheStart)
{
    // The last number is the episode's type. Types 1 and 3 appear in the New game list and type 2
    // does not, so the second row is ep2 although it was installed third.
    installed = {Episode("ep1", u"The First", 1), Episode("mp", u"Arena", 2), Episode("ep2", u"Second", 3)};
    Steps({[&] { Centre(El(start, NEW_GAME)); },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), episodes);
               // Only single-player episodes; the New game tab is highlighted (a plain text now).
               EXPECT_EQ(Rows(El(episodes, LIST)), (std::vector<std::u16string>{u"The First", u"Second"}));
               EXPECT_EQ(El(episodes, NEW_GAME)->kind, STDMENU_TEXT);
               EXPECT_EQ(El(episodes, LOAD)->kind, STDMENU_TEXTBUTTON);
               Key(KEY_ESCAPE);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), start);
               // The highlight belongs to the episode screen; back on the start screen the tab has
               // to be a live button again.
               EXPECT_EQ(El(start, NEW_GAME)->kind, STDMENU_TEXTBUTTON);
               Key(KEY_ENTER);
           },
           [&]
           {
               // A double click on a row acts as OK.
               const tRect r = El(episodes, LIST)->rect;
               // 3 + 10 + 5 = 18 pixels below the list's top lies in the second row, which is why
               // ep2 is expected to start.
               Click(r.x + 20, r.y + 3 + 10 + 5);
               // The test clock moves between the clicks, so they are two separate presses yet
               // close enough to count as a double click.
               platTest_AdvanceClock(100);
               Click(r.x + 20, r.y + 3 + 10 + 5);
           }});
    ShowSingle();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"newGame:ep2"}));
}

TEST_F(SinglePlayer, NoEpisodeShowsAnEmptyListWhoseOkDoesNothing)
{
    // The fixture comes with an episode installed, as the tests that expect ep1 without setting a
    // list rely on.
    installed.clear();
    Steps({[] { Key(KEY_ENTER); },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), episodes);
               EXPECT_TRUE(Rows(El(episodes, LIST)).empty());
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), episodes);
               Key(KEY_ESCAPE);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), start);
               Key(KEY_ESCAPE);
           }});
    ShowSingle();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SinglePlayer, AnEpisodeThatDoesNotStartReturnsToTheStartScreen)
{
    // The new game reports failure, but the attempt is still recorded in calls. With one episode
    // installed, Enter starts it directly and no list is shown.
    newGameResult = 0;
    Steps({[] { Key(KEY_ENTER); },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), start);
               Centre(El(start, LOAD)); // no save/load screen yet: back to the start screen
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), start);
               Key(KEY_ESCAPE);
           }});
    ShowSingle();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"newGame:ep1"}));
}

TEST_F(SinglePlayer, DebugPlayNeedsDevModeAndListsTheSequenceWithoutALevelFolder)
{
    // Checked before developer mode is switched on below; the same loop inside the first step then
    // expects the button on all three screens.
    for (tMenuScreen* screen : {start, episodes, levels})
        EXPECT_EQ(El(screen, DEBUG_PLAY)->visible, 0);
    services.devMode = 1;
    installed = {Episode("ep1", u"The First", 1), Episode("mp", u"Arena", 4)};
    // A level without a text is listed by its file name in upper case without the extension, so
    // one.ozl becomes ONE, while two.ozl finds the text under TWO.
    sequence = {"one.ozl", "two.ozl"};
    texts["TWO"] = u"Level Two";
    Steps({[&]
           {
               for (tMenuScreen* screen : {start, episodes, levels})
                   EXPECT_EQ(El(screen, DEBUG_PLAY)->visible, 1);
               Centre(El(start, DEBUG_PLAY));
           },
           [&]
           {
               EXPECT_EQ(Rows(El(episodes, LIST)).size(), 2u); // any type
               Key(KEY_DOWN);
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), levels);
               EXPECT_EQ(Rows(El(levels, LIST)), (std::vector<std::u16string>{u"ONE", u"Level Two"}));
               Key(KEY_DOWN);
               Key(KEY_ENTER);
           }});
    ShowSingle();
    EXPECT_EQ(result, 1);
    // Debug play mounts the chosen episode and starts the level by its file name, in that order,
    // and does not go through newGame.
    EXPECT_EQ(calls, (std::vector<std::string>{"mount:mp", "startLevel:two.ozl"}));
}

TEST_F(SinglePlayer, TheLevelFolderWinsOverTheSequence)
{
    services.devMode = 1;
    sequence = {"one.ozl"};
    // Written out of order and with mixed case: the list has to come out sorted as A, B, accept
    // .OZL like .ozl and leave out notes.txt. The sequence's one.ozl must not appear, since the
    // folder has levels.
    game.Write("episode/ep1/ozl/b.ozl", "x");
    game.Write("episode/ep1/ozl/a.OZL", "x");
    game.Write("episode/ep1/ozl/notes.txt", "x");
    Steps({[&] { Centre(El(start, DEBUG_PLAY)); }, // one episode: chosen at once
           [&]
           {
               EXPECT_EQ(Rows(El(levels, LIST)), (std::vector<std::u16string>{u"A", u"B"}));
               Centre(El(levels, NEW_GAME)); // a tab on the level screen
           },
           [&]
           {
               EXPECT_EQ(calls, (std::vector<std::string>{"mount:ep1", "newGame:ep1"}));
           }});
    ShowSingle();
    EXPECT_EQ(result, 1);
}
} // namespace
