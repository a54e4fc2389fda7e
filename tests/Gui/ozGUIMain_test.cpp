#include "guiKit.h"

using namespace guiKit;

namespace
{
class MainMenu : public GuiTest
{
};

// The first main menu of a run with no player at all: the new-player form without Cancel, a name
// typed, the single-player screen, and a new game of the only episode.
TEST_F(MainMenu, FirstRunCreatesAPlayerAndStartsTheOnlyEpisode)
{
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), newPlayer);
               EXPECT_EQ(El(newPlayer, 9)->visible, 0); // no Cancel
               EXPECT_EQ(El(newPlayer, 6)->value, 1);   // Medium
               EXPECT_GT(CountColor({0, 0, 640, 100}, BACKGROUND_COLOR), 1000);
               Key(KEY_ESCAPE); // does nothing here
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), newPlayer);
               Centre(El(newPlayer, 7)); // Hard
           },
           [&]
           {
               EXPECT_EQ(El(newPlayer, 6)->value, 0);
               EXPECT_EQ(El(newPlayer, 7)->value, 1);
               Text("Kyle");
           },
           [&]
           {
               // What was typed shows in the box, in its font.
               EXPECT_GT(CountColor({203, 243, 4 * GLYPH_WIDTH, 10}, FONT_COLOR), 200);
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUIMain_GetScreen());
               EXPECT_TRUE(game.Exists(Profile("Kyle")));
               Centre(El(ozGUIMain_GetScreen(), 0)); // Single player
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUISingle_GetStartScreen());
               EXPECT_EQ(El(ozGUISingle_GetStartScreen(), 4)->visible, 0); // no debug play without -devMode
               Key(KEY_ENTER);                                              // New game
           }});
    EXPECT_EQ(Run([] { ozGUIMain_Show(); }), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"newGame:ep1"}));
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Kyle");
    EXPECT_EQ(ozPlayer_difficulty, 2);
    EXPECT_NE(game.Read(Profile("Kyle")).find("diff 2\n"), std::string::npos);
    EXPECT_FALSE(ozGUI_IsDisplayOpen());
}

TEST_F(MainMenu, QuitAsksAndNoReturnsToTheMenu)
{
    WriteProfile("Jan", "version 1\ndiff 0\n");
    tMenuScreen* main = ozGUIMain_GetScreen();
    Steps({[] { Key(KEY_ENTER); }, // the player list: OK
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), main);
               Key(KEY_ESCAPE); // Escape is Quit
           },
           [&]
           {
               EXPECT_NE(stdMenu_GetCurrentScreen(), main);
               EXPECT_EQ(stdMenu_loopDepth, 1); // the box, after the menu's loop ended with Quit
               Key(KEY_ESCAPE); // the box's Escape answers No
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), main);
               Centre(El(main, 1)); // Multiplayer: not there yet, nothing visible happens
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), main);
               Centre(El(main, 5)); // Setup: the same
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), main);
               Centre(El(main, 2)); // Quit
           },
           [] { Key(KEY_ENTER); }}); // Yes: the close message ends the program
    EXPECT_EQ(Run([] { ozGUIMain_Show(); }), 0);
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Jan");
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainMenu, CutsceneAndCreditsButtonsRequestTheirStates)
{
    WriteProfile("Jan", "version 1\ndiff 0\n");
    Steps({[] { Key(KEY_ENTER); }, [] { Centre(El(ozGUIMain_GetScreen(), 4)); }});
    Run([] { ozGUIMain_Show(); });
    Steps({[] { Centre(El(ozGUIMain_GetScreen(), 6)); }});
    Run([] { ozGUIMain_Show(); }); // the second showing skips the player selection
    EXPECT_EQ(calls, (std::vector<std::string>{"cutscenes", "credits"}));
}

TEST_F(MainMenu, CutsceneViewerListsTheSeenCutscenesAndPlaysOne)
{
    WriteProfile("Jan", "version 1\ndiff 0\nfullsubtitles 0\ndisablecutscenes 0\nrotateoverlaymap 1\n"
                        "drawstatus 1\ncrosshair 0\nsabercam 0\nnumcutscenes 2\n01-02a.smk 1\nmissing.smk 1\n");
    game.Write("video/01-02a.smk", "x");
    texts["01-02a"] = u"The start";
    stdWide_SafeCopy(ozPlayer_name, u"Jan", OZPLAYER_NAME_SIZE);
    tMenuScreen* viewer = ozGUIMain_GetCutsceneScreen();
    Steps({[&]
           {
               EXPECT_EQ(Rows(El(viewer, 1)), (std::vector<std::u16string>{u"The start", u"missing"}));
               Key(KEY_DOWN);
               Key(KEY_ENTER); // missing: reported, the list stays
           },
           [&]
           {
               EXPECT_NE(TestHost::errors.find("Cannot find cutscene 'missing.smk'."), std::string::npos);
               EXPECT_EQ(stdMenu_GetCurrentScreen(), viewer);
               Key(KEY_UP);
               Key(KEY_ENTER);
           }});
    Run([] { ozGUIMain_ShowCutscenes(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"play:video\\01-02a.smk"}));

    calls.clear();
    WriteProfile("Jan", "version 1\ndiff 0\n"); // nothing seen
    ozPlayer_numSeen = 0;
    Steps({[&]
           {
               EXPECT_TRUE(Rows(El(viewer, 1)).empty());
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), viewer);
               Key(KEY_ESCAPE);
           }});
    Run([] { ozGUIMain_ShowCutscenes(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"mainMenu"}));
}
} // namespace
