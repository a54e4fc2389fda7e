/*
 * Plays the escape menu from the player's side: queued steps click its entries while ozGUIEsc_Show
 * runs, and the stubbed services note in `calls` what the menu asked of the game. A test therefore
 * checks three things, namely which screen is up during a step, the result of the menu, and the
 * exact order of the requests. The steps must be queued before Show, and `calls` has to be cleared
 * between the cases of a loop.
 */
#include "guiKit.h"

using namespace guiKit;

namespace
{
// Elements of the escape menu by their place in the screen.
enum : int
{
    // Counting starts at 0 and follows the screen's order; the visibility loop from OBJECTIVES to
    // ABORT relies on there being no gaps.
    OBJECTIVES,
    MAP,
    POWERS,
    RETURN,
    LOAD,
    SAVE,
    RESTART,
    SETUP,
    ABORT
};

class EscapeMenu : public GuiTest
{
protected:
    // Static because the service lambdas capture nothing and can reach only static members. SetUp
    // resets them, so no test inherits another's values.
    static inline int multiplayer, saveForbidden, saveLoadResult;
    int result = 0;

    void SetUp() override
    {
        GuiTest::SetUp();
        multiplayer = saveForbidden = 0;
        saveLoadResult = -1;
        services.isMultiplayer = [] { return multiplayer; };
        services.saveForbidden = [] { return saveForbidden; };
    }
    // Two answers come out of this: the return value is that of RunInMenu, while the menu's own
    // result lands in `result`.
    int Show()
    {
        return RunInMenu([this] { result = ozGUIEsc_Show(); });
    }
    static tMenuScreen* Screen() { return ozGUIEsc_GetScreen(); }
};

TEST_F(EscapeMenu, EscapeReturnsToTheLevel)
{
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               // Over its own background, every entry offered in single play.
               EXPECT_GT(CountColor({0, 0, 640, 40}, BACKGROUND_COLOR + 4), 640 * 30);
               for (int i = OBJECTIVES; i <= ABORT; ++i)
                   EXPECT_EQ(El(Screen(), i)->visible, 1) << i;
               Key(KEY_ESCAPE);
           }});
    EXPECT_EQ(Show(), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"play"}));
}

TEST_F(EscapeMenu, AbortAndRestartAskFirst)
{
    // No keeps the menu; Yes acts and leaves it.
    struct Case
    {
        int button;
        std::vector<std::string> afterYes;
    };
    // Abort asks only for the main menu; Restart asks for the restart first and then for play.
    for (const Case& c : {Case{ABORT, {"mainMenu"}}, Case{RESTART, {"restart", "play"}}})
    {
        calls.clear();
        Steps({[&] { Centre(El(Screen(), c.button)); },
               [&]
               {
                   EXPECT_NE(stdMenu_GetCurrentScreen(), Screen()); // the Yes/No box
                   Key(KEY_ESCAPE);                                 // No
               },
               [&]
               {
                   EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
                   // Refusing must not have sent any request, so the later comparison sees only
                   // what Yes caused.
                   EXPECT_TRUE(calls.empty());
                   Centre(El(Screen(), c.button));
               },
               [] { Key(KEY_ENTER); }}); // Yes
        EXPECT_EQ(Show(), 0) << c.button;
        EXPECT_EQ(result, 1) << c.button;
        EXPECT_EQ(calls, c.afterYes) << c.button;
    }
}

TEST_F(EscapeMenu, MultiplayerAndAForbiddenSaveHideEntries)
{
    struct Case
    {
        int multiplayer, saveForbidden;
        int objectives, load, save, restart;
    };
    // In single play a forbidden save hides just the Save entry. In multiplayer objectives, load,
    // save and restart are hidden whatever saveForbidden says, so the last two rows expect the
    // same.
    const Case cases[] = {{0, 0, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        multiplayer = c.multiplayer;
        saveForbidden = c.saveForbidden;
        Steps({[&]
               {
                   EXPECT_EQ(El(Screen(), OBJECTIVES)->visible, c.objectives);
                   EXPECT_EQ(El(Screen(), LOAD)->visible, c.load);
                   EXPECT_EQ(El(Screen(), SAVE)->visible, c.save);
                   EXPECT_EQ(El(Screen(), RESTART)->visible, c.restart);
                   EXPECT_EQ(El(Screen(), MAP)->visible, 1);
                   EXPECT_EQ(El(Screen(), ABORT)->visible, 1);
                   Key(KEY_ESCAPE);
               }});
        EXPECT_EQ(Show(), 0) << c.multiplayer << c.saveForbidden;
    }
}

TEST_F(EscapeMenu, LoadingAndSavingThroughTheSavedGameScreen)
{
    services.showSaveLoad = [](int saveMode)
    {
        // The text records which mode the menu passed, so a Load button that opened the screen for
        // saving would fail.
        calls.push_back(saveMode ? "save screen" : "load screen");
        return saveLoadResult;
    };
    // The screen's answer: 1 back to the level, 34 a saved game on its way (no play request), anything
    // else the menu again.
    struct Case
    {
        int button, answer;
        std::vector<std::string> calls;
        bool stays;
    };
    // The answer 34 means something only after Load, where it closes the menu without a play
    // request; after Save it counts as any other answer and the menu stays.
    const Case cases[] = {{LOAD, 1, {"load screen", "play"}, false},
                          {LOAD, 34, {"load screen"}, false},
                          {LOAD, -1, {"load screen"}, true},
                          {SAVE, 1, {"save screen", "play"}, false},
                          {SAVE, 34, {"save screen"}, true}};
    for (const Case& c : cases)
    {
        calls.clear();
        saveLoadResult = c.answer;
        Steps({[&] { Centre(El(Screen(), c.button)); }});
        // Queued only where the menu stays up. In the other cases the click already ends the menu
        // and no further step is due.
        if (c.stays)
            Steps({[&]
                   {
                       EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
                       calls.push_back("menu");
                       // No entry is chosen here, so the menu ends with -1 instead of 1.
                       stdMenu_abortLoops = 1; // a forced close
                   }});
        EXPECT_EQ(Show(), 0);
        EXPECT_EQ(result, c.stays ? -1 : 1) << c.button << " " << c.answer;
        std::vector<std::string> wanted = c.calls;
        // The extra entry proves that the second step really ran after the saved game screen had
        // closed.
        if (c.stays) wanted.push_back("menu");
        EXPECT_EQ(calls, wanted) << c.button << " " << c.answer;
        // Cleared for the next case, whose menu loop would otherwise meet the abort request of
        // this one.
        stdMenu_abortLoops = 0;
    }
}

TEST_F(EscapeMenu, EntriesOfScreensNotThereLeaveTheMenuUp)
{
    // Objectives, map, force powers and setup belong to later screens: until those are registered the
    // buttons leave the menu as it is.
    Steps({[&] { Centre(El(Screen(), OBJECTIVES)); }, [&] { Centre(El(Screen(), MAP)); },
           [&] { Centre(El(Screen(), POWERS)); }, [&] { Centre(El(Screen(), SETUP)); },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               EXPECT_TRUE(calls.empty());
               // Return is the one entry here that closes the menu; the single "play" in the end
               // must come from it.
               Centre(El(Screen(), RETURN));
           }});
    EXPECT_EQ(Show(), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"play"}));
}
} // namespace
