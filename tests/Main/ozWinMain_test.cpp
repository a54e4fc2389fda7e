// The shell layer: the colour check, the window hooks, the error boxes; and the game string table
// they look their texts up in.

#include "ozWinMain.h"

#include "ozGameState.h"
#include "ozStrings.h"

#include "gameTest.h"
#include "support/testHost.h"

#include "stdStrTable.h"

#include "platEvents.h"
#include "platSystem.h"
#include "platWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks the shell layer against a throwaway game folder and a test host: error boxes, the colour
// depth check, the string lookup and the message hook used during play. The fixture writes a small
// string table, starts the string module on it and replaces the message box with a recorder, so
// each test compares plain text or return values. The recorder appends to this string, which sits
// outside the fixture because a lambda without captures can't reach a member.
std::string boxes;

class Shell : public ::testing::Test
{
protected:
    GameFolder game;
    TestHost host;
    void SetUp() override
    {
        // The string outlives each test, so boxes from an earlier one would otherwise stay in it.
        boxes.clear();
        platSystem_SetMessageBoxHandler([](const char* title, const char* text, int style) {
            boxes += std::string(title) + "|" + text + "|" + std::to_string(style) + "\n";
            return PLATMB_OK;
        });
        // Written before the string module starts below. A key is the whole quoted text, its
        // conversions included.
        game.Write("ui/ozstrings.uni", "MSGS 4\n"
                                       "\"ERROR\" 0 \"Trouble\"\n"
                                       "\"ERR_CANNOT_LOAD_FILE %s\" 0 \"Cannot load %s (%d)\"\n"
                                       "\"SHARED\" 0 \"from the game\"\n"
                                       "\"ERR_BAD_EPISODE_FILE %d %d\" 0 \"Bad episode %d/%d\"\n"
                                       "END\n");
        ozStrings_Startup();
    }
    void TearDown() override
    {
        // Detached first, since the script table a test sets is a local of that test.
        ozStrings_SetScriptTable(nullptr);
        ozStrings_Shutdown();
        platSystem_SetMessageBoxHandler(nullptr);
    }
};

TEST_F(Shell, ErrorBoxesFormatTheLocalisedText)
{
    // The title is the text of the ERROR key, and both arguments go into the looked-up text, not
    // into the key: %s takes the path and %d the 7.
    ozWinMain_ErrorBox("ERR_CANNOT_LOAD_FILE %s", "video\\a.smk", 7);
    ozWinMain_ErrorBox("ERR_BAD_EPISODE_FILE %d %d", 3, 60);
    // A missing key shows itself; a conversion without its argument stays as it stands.
    ozWinMain_ErrorBox("ERR_UNKNOWN %d");
    EXPECT_EQ(boxes, "Trouble|Cannot load video\\a.smk (7)|16\n"
                     "Trouble|Bad episode 3/60|16\n"
                     "Trouble|ERR_UNKNOWN %d|16\n");
}

TEST_F(Shell, FatalErrorsAndTheColourCheckEndTheProcessWithCodeOne)
{
    // Forked, not re-run: a re-run child would make its own test folder and leave it behind.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EQ(ozWinMain_CheckColorDepthOf(16), 1);
    EXPECT_EQ(ozWinMain_CheckColorDepthOf(8), 1);
    EXPECT_EQ(ozWinMain_CheckColorDepthOf(0), 1); // a depth the host cannot tell passes
    // The exit happens in a child process, so the test itself runs on to the next check.
    EXPECT_EXIT(ozWinMain_CheckColorDepthOf(4), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(ozWinMain_FatalError("ERR_OUT_OF_MEMORY"), ::testing::ExitedWithCode(1), "");
}

TEST_F(Shell, TheGameTableWinsOverTheScriptTable)
{
    game.Write("misc/cog.uni", "MSGS 2\n\"SHARED\" 0 \"from the scripts\"\n\"SCRIPT\" 0 \"script only\"\nEND\n");
    tStrTable scripts{};
    ASSERT_EQ(stdStrTable_Load(&scripts, "misc\\cog.uni"), 1);
    // SHARED is now in both tables with different texts, SCRIPT only in this one.
    ozStrings_SetScriptTable(&scripts);
    EXPECT_EQ(std::u16string(ozStrings_GetText("SHARED")), u"from the game");
    EXPECT_EQ(std::u16string(ozStrings_GetText("SCRIPT")), u"script only");
    EXPECT_EQ(std::u16string(ozStrings_FindText("SCRIPT")), u"script only");
    // Find reports a missing key as null, where Get hands the key itself back.
    EXPECT_EQ(ozStrings_FindText("MISSING"), nullptr);
    const std::string longKey(70, 'K');
    // The key handed back is cut to 63 characters, so 7 of the 70 are lost.
    EXPECT_EQ(std::u16string(ozStrings_GetText(longKey.c_str())), std::u16string(63, u'K'));
    // Must come before the table is freed below; SCRIPT then falls back to its own key.
    ozStrings_SetScriptTable(nullptr);
    EXPECT_EQ(std::u16string(ozStrings_GetText("SCRIPT")), u"SCRIPT");
    stdStrTable_Free(&scripts);
}

TEST_F(Shell, TheInPlayHookKeepsTheLevelOnScreen)
{
    intptr_t result = 0;
    EXPECT_EQ(ozWinMain_HandleEraseBackground(nullptr, PLATMSG_ERASEBKGND, 0, 0, &result), 1);
    EXPECT_EQ(result, 1);
    // Other messages are left unhandled, shown by the 0.
    EXPECT_EQ(ozWinMain_HandleEraseBackground(nullptr, PLATMSG_PAINT, 0, 0, &result), 0);

    ozGameState_Startup();
    // Static so that the captureless hooks below can use them; they are therefore set afresh by
    // assignment.
    static int chatOpen;
    static std::u16string chatText;
    chatOpen = 1;
    chatText.clear();
    const tOzChatHooks chat = {[] { return chatOpen; }, [] { chatOpen = 0; }, [](char16_t c) { chatText += c; }};
    ozWinMain_SetChatHooks(&chat);
    ozWinMain_InstallGameHook(1, 640, 480);
    result = 0;
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_CLOSE, 0, 0, &result), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_SETCURSOR, 0, 0, &result), 1); // full screen
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_CHAR, 'h', 0, &result), 1);
    EXPECT_EQ(chatText, u"h");
    // Escape closes the open chat line and does not ask for the escape menu.
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_KEYDOWN, PLATVK_ESCAPE, 0, &result), 0);
    EXPECT_EQ(chatOpen, 0);
    EXPECT_EQ(ozGameState_SwitchPending(), 0);
    // With the chat closed, the same kind of message that was consumed above is passed on.
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_CHAR, 'i', 0, &result), 0);
    // The second Escape finds no open chat, so this one requests the escape menu.
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_KEYDOWN, PLATVK_ESCAPE, 0, &result), 0);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_ESCMENU);
    // The system keys are swallowed.
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_KEYDOWN, 0x5B, 0, &result), 1);
    EXPECT_EQ(ozWinMain_GameMessageHook(nullptr, PLATMSG_KEYDOWN, 0x5C, 0, &result), 1);
    // Whatever came in, the cursor count ends at -1.
    platWindow_ShowCursor(1);
    // Two shows lift the count from -1 to 1, and the next hook call brings it back to -1.
    platWindow_ShowCursor(1);
    ozWinMain_GameMessageHook(nullptr, PLATMSG_PAINT, 0, 0, &result);
    // Showing returns the new count, so 0 here proves it stood at -1.
    EXPECT_EQ(platWindow_ShowCursor(1), 0);
    platWindow_ShowCursor(0);
    ozWinMain_GameMessageHook(nullptr, PLATMSG_PAINT, 0, 0, &result);
    // Likewise from the other side: one hide from -1 gives -2, and the show after it restores -1.
    EXPECT_EQ(platWindow_ShowCursor(0), -2);
    platWindow_ShowCursor(1);
    ozWinMain_RemoveGameHook();
    EXPECT_EQ(ozWinMain_GameHookInstalled(), 0);
    EXPECT_EQ(platWindow_ShowCursor(0), -1); // the full-screen hide is given back
    platWindow_ShowCursor(1);
    // The hook table is a local of this test, so it is detached before it goes out of scope.
    ozWinMain_SetChatHooks(nullptr);
    ozGameState_Shutdown();
}
} // namespace
