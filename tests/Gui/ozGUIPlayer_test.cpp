/*
 * Drives the player list and the new-player form headless and checks which profile folder ends up
 * chosen, made or removed. A test puts its profiles on disk, queues its input with Steps, and only
 * then runs ozGUIPlayer_Show inside RunInMenu, where the queue is played. A step sees what the
 * step before it caused, so a key and the check of its effect sit in neighbouring steps. The
 * outcome is read from ozPlayer_name, ozPlayer_difficulty, the disk and the recorded calls.
 */
#include "guiKit.h"

#include "stdFileUtil.h"

using namespace guiKit;

namespace
{
// Element indices of the list screen. The next line counts the new-player form's own elements, so
// 3 stands for a different element on each screen.
constexpr int LIST = 2, CANCEL = 3, NEW = 4, REMOVE = 5, OK = 6;
constexpr int NAME = 3, ERROR_LINE = 8, NEW_CANCEL = 9;

// The pointers are fetched when the fixture is constructed, before SetUp and before either screen
// is shown.
class PlayerSelection : public GuiTest
{
protected:
    tMenuScreen* list = ozGUIPlayer_GetListScreen();
    tMenuScreen* fresh = ozGUIPlayer_GetNewScreen();
};

TEST_F(PlayerSelection, ListsOnlyProfileFoldersWithTheirDifficulty)
{
    // Difficulties outside 0 to 2 are cut to the nearest end: 7 is listed as Hard and loads as 2,
    // -3 is listed as Easy.
    WriteProfile("Kyle", "version 1\ndiff 7\n");
    WriteProfile("Jan", "version 1\ndiff -3\n");
    // Still listed, but its diff 0 does not count: that would read Easy, and the row says Medium,
    // as for a profile with no diff line.
    WriteProfile("Old", "version 2\ndiff 0\n");
    WriteProfile("Short", "version 1\n");
    WriteProfile(".hidden", "version 1\ndiff 0\n");
    WriteProfile("a.b", "version 1\ndiff 0\n"); // a folder name the player-name rule refuses
    // Neither of these makes a row: a folder without a profile in it, and a profile file lying
    // loose outside a player's folder.
    game.Write("user/orielzenith/player/NoFile/other.txt", "x");
    game.Write("user/orielzenith/player/plain.plr", "version 1\n");
    stdWide_SafeCopy(ozPlayer_name, u"old", OZPLAYER_NAME_SIZE);
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), list);
               EXPECT_EQ(Rows(El(list, LIST)), (std::vector<std::u16string>{u"Jan\tEasy", u"Kyle\tHard",
                                                                             u"Old\tMedium", u"Short\tMedium"}));
               EXPECT_EQ(El(list, LIST)->value, 2); // the current player's row, found without regard to case
               EXPECT_EQ(El(list, CANCEL)->visible, 1);
               // From row 2 (Old) up to row 1 (Kyle), which Enter then takes.
               Key(KEY_UP);
               Key(KEY_ENTER);
           }});
    RunInMenu([] { ozGUIPlayer_Show(0); });
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Kyle");
    EXPECT_EQ(ozPlayer_difficulty, 2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerSelection, AProfileThatCannotBeReadIsReported)
{
    WriteProfile("Jan", "version 1\ndiff 0\n");
    // A missing diff line does not keep a profile off the list; it fails only when chosen.
    WriteProfile("Short", "version 1\n");
    Steps({[] {
        Key(KEY_DOWN);
        Key(KEY_ENTER);
    }});
    RunInMenu([] { ozGUIPlayer_Show(0); });
    EXPECT_EQ(calls, (std::vector<std::string>{"error:Cannot set Short"}));
}

TEST_F(PlayerSelection, NewNamesAreCheckedBeforeTheyBecomeFolders)
{
    WriteProfile("Jan", "version 1\ndiff 0\n");
    auto typeAndOk = [](const char* text)
    {
        return [text]
        {
            // Empties the field before typing; 20 presses are more than the longest name tried
            // here, "blank end " with its 10 characters.
            Key(KEY_END);
            for (int i = 0; i < 20; ++i)
                Key(KEY_BACKSPACE);
            Text(text);
            Key(KEY_ENTER);
        };
    };
    Steps({[&] { Centre(El(list, NEW)); },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), fresh);
               EXPECT_EQ(El(fresh, NEW_CANCEL)->visible, 1); // a profile exists: Cancel is offered
               Key(KEY_ENTER);                               // no name
           },
           [&]
           {
               EXPECT_EQ(Shown(El(fresh, ERROR_LINE)), u"No name");
               // Joined to the player folder, this name would lead to user/orielzenith/x, which is
               // checked at the end.
               typeAndOk("../x")();
           },
           [&]
           {
               EXPECT_EQ(Shown(El(fresh, ERROR_LINE)), u"Bad name");
               typeAndOk("jan")();
           },
           [&]
           {
               // The folder "Jan" is found without regard to case.
               EXPECT_EQ(Shown(El(fresh, ERROR_LINE)), u"Exists");
               typeAndOk("blank end ")();
           },
           [&]
           {
               EXPECT_EQ(Shown(El(fresh, ERROR_LINE)), u"Bad name");
               // The backslash counts as a path separator: taken as one, it would make the folder
               // "ab" that the last check looks for.
               typeAndOk("ab\\cd")();
           },
           [&]
           {
               EXPECT_EQ(Shown(El(fresh, ERROR_LINE)), u"Bad name");
               // A blank inside a name is allowed; only the one at the end was refused.
               typeAndOk("Mara Jade")();
           }});
    RunInMenu([] { ozGUIPlayer_Show(0); });
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Mara Jade");
    EXPECT_TRUE(game.Exists(Profile("Mara Jade")));
    EXPECT_FALSE(game.Exists("user/orielzenith/x"));
    EXPECT_FALSE(game.Exists("user/orielzenith/player/ab"));
}

TEST_F(PlayerSelection, CancelledNewPlayerShowsTheListAgainAndRemoveDeletesTheFolder)
{
    WriteProfile("Jan", "version 1\ndiff 0\n");
    WriteProfile("Kyle", "version 1\ndiff 2\n");
    // A second file beside the profile: removal has to take the folder with all it holds.
    game.Write("user/orielzenith/player/Kyle/save.ozs", "saved");
    Steps({[&] { Centre(El(list, NEW)); },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), fresh);
               Key(KEY_ESCAPE);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), list);
               Key(KEY_DOWN);
               Centre(El(list, REMOVE));
           },
           [&]
           {
               EXPECT_NE(stdMenu_GetCurrentScreen(), list); // the Yes/No box
               Key(KEY_ESCAPE);                              // No
           },
           [&]
           {
               EXPECT_TRUE(game.Exists("user/orielzenith/player/Kyle"));
               EXPECT_EQ(Rows(El(list, LIST)).size(), 2u);
               Key(KEY_DOWN);
               Centre(El(list, REMOVE));
           },
           [] { Key(KEY_ENTER); }, // Yes
           [&]
           {
               EXPECT_FALSE(game.Exists("user/orielzenith/player/Kyle"));
               EXPECT_EQ(Rows(El(list, LIST)), (std::vector<std::u16string>{u"Jan\tEasy"}));
               Key(KEY_ESCAPE); // Cancel: the selected row's profile
           }});
    RunInMenu([] { ozGUIPlayer_Show(0); });
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Jan");
    EXPECT_EQ(ozPlayer_difficulty, 0);
}

// A new player whose profile cannot be written (a full disk) is told so on the game's own screen,
// and plays on as made.
TEST_F(PlayerSelection, ANewPlayerWhoseProfileCannotBeWrittenIsTold)
{
    // With no profile on disk the new-player form opens at once, without the list before it.
    FillTheDisk();
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), fresh);
               Text("Bo");
               Key(KEY_ENTER);
           },
           [&]
           {
               EXPECT_EQ(BoxText(), u"Error: Cannot write Bo.plr");
               Key(KEY_ENTER);
           }});
    RunInMenu([] { ozGUIPlayer_Show(1); });
    // A step left over would mean that the menu ended before the box was shown and answered.
    EXPECT_TRUE(Script::steps.empty());
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Bo");
    EXPECT_FALSE(game.Exists(Profile("Bo")));
    // The failed write leaves no temporary file behind either.
    EXPECT_FALSE(game.Exists(Profile("Bo") + ".tmp"));
}

TEST_F(PlayerSelection, FirstTimeFormCannotBeCancelled)
{
    WriteProfile("Jan", "version 1\ndiff 0\n");
    Steps({[&]
           {
               EXPECT_EQ(El(list, CANCEL)->visible, 0);
               // With Cancel hidden, Escape must do nothing: the next step still finds the list,
               // and OK takes Jan.
               Key(KEY_ESCAPE);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), list);
               Centre(El(list, OK));
           }});
    RunInMenu([] { ozGUIPlayer_Show(1); });
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Jan");
}

TEST_F(PlayerSelection, AForcedCloseEndsTheSelectionEvenWithoutProfiles)
{
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), fresh);
               // Ends the menu loops from outside, the way out of a form that must otherwise be
               // filled in; no player folder is made on the way.
               stdMenu_abortLoops = 1;
           }});
    RunInMenu([] { ozGUIPlayer_Show(1); });
    EXPECT_FALSE(game.Exists("user/orielzenith/player"));
}
} // namespace
