// The message lines and the development console: the lines' own rules in a table, then the real
// program started with -devMode -windowGUI running what is typed on its standard input.

#include "ozDevConsole.h"

#include "ozCommandLine.h"
#include "ozMain.h"
#include "programKit.h"
#include "vornConsole.h"

#include "platTest.h"
#include "stdWide.h"

#include "support/testHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
uint32_t now;

struct MessageLines : ::testing::Test
{
    TestHost host;
    void SetUp() override
    {
        now = 1000;
        host.table.getTimeMs = [] { return now; };
        ozDevConsole_ClearMessages();
    }
    void TearDown() override { ozDevConsole_ClearMessages(); }

    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < ozDevConsole_GetLineCount(); ++i)
            texts.push_back(stdWide_ToUtf8(ozDevConsole_GetLine(i)->text));
        return texts;
    }
};

TEST_F(MessageLines, ASixthPlainLinePushesOutTheOldestPlainOneAndPinnedLinesStay)
{
    ozDevConsole_AddMessage(u"a");
    ozDevConsole_SetMessage(7, u"pinned");
    ozDevConsole_AddMessage(u"b");
    ozDevConsole_AddMessage(u"c");
    ozDevConsole_AddMessage(u"d");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "pinned", "b", "c", "d"}));
    ozDevConsole_AddMessage(u"e");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"pinned", "b", "c", "d", "e"}));
    ozDevConsole_AddMessage(u"f");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"pinned", "c", "d", "e", "f"}));
    // Setting the pinned line changes it in place.
    ozDevConsole_SetMessageAscii(7, "changed");
    EXPECT_EQ(Texts()[0], "changed");
    // All five pinned: the first goes.
    ozDevConsole_ClearMessages();
    for (int id = 1; id <= 5; ++id)
        ozDevConsole_SetMessageAscii(id, std::to_string(id).c_str());
    ozDevConsole_AddMessage(u"plain");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"2", "3", "4", "5", "plain"}));
}

TEST_F(MessageLines, ALineIsDroppedExactlyAtItsExpiryAndRemovedPinnedLinesGoAtTheNextDraw)
{
    ozDevConsole_AddMessage(u"first"); // expires at 6000
    now = 2000;
    ozDevConsole_AddMessage(u"second"); // at 7000
    ozDevConsole_SetMessageAscii(OZDEVCONSOLE_STATS_ID, "stats");
    const std::pair<uint32_t, std::vector<std::string>> steps[] = {
        {5999, {"first", "second", "stats"}},
        {6000, {"second", "stats"}},
        {6999, {"second", "stats"}},
        {7000, {"stats"}},
        {0xFFFFFFFE, {"stats"}},
    };
    for (const auto& [time, texts] : steps)
    {
        now = time;
        ozDevConsole_DrawMessages();
        EXPECT_EQ(Texts(), texts) << time;
    }
    ozDevConsole_RemoveMessage(OZDEVCONSOLE_STATS_ID);
    EXPECT_EQ(Texts().size(), 1u);
    ozDevConsole_DrawMessages();
    EXPECT_TRUE(Texts().empty());
}

TEST_F(MessageLines, TextsAreCutTo127Characters)
{
    const std::string longText(300, 'w');
    ozDevConsole_Print(longText.c_str());
    ozDevConsole_SetMessageAscii(3, longText.c_str());
    ozDevConsole_AddMessage(std::u16string(200, u'v').c_str());
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(127, 'w'));
    EXPECT_EQ(texts[1], std::string(127, 'w'));
    EXPECT_EQ(texts[2], std::string(127, 'v'));
}

TEST_F(MessageLines, TheGamesCommandsJoinTheEnginesConsole)
{
    ozCommandLine_options = tOzCommandLine{};
    ASSERT_EQ(ozDevConsole_Startup(), 1);
    // The console's output reaches the game's lines as the game's link step connects them.
    vornConsole_SetDisplayCallbacks(ozDevConsole_Print, [](const char16_t* text) { ozDevConsole_AddMessage(text); });
    EXPECT_EQ(vornConsole_Exec("Version"), 1);
    const std::string expected = std::string("Oriel Zenith v1.0  ") + __DATE__ + " " + __TIME__ + "\n";
    ASSERT_EQ(ozDevConsole_GetLineCount(), 1);
    EXPECT_EQ(stdWide_ToUtf8(ozDevConsole_GetLine(0)->text).substr(0, 18), expected.substr(0, 18));
    // The timing lines toggle; the second toggle takes the statistics line away.
    EXPECT_EQ(vornConsole_Exec("dispstats"), 1);
    EXPECT_EQ(ozCommandLine_options.dispStats, 1);
    ozDevConsole_SetMessageAscii(OZDEVCONSOLE_STATS_ID, "stats");
    EXPECT_EQ(vornConsole_Exec("dispstats"), 1);
    ozDevConsole_DrawMessages();
    EXPECT_EQ(ozDevConsole_GetLineCount(), 1);
    // Outside developer mode there is no help, and the line tells so.
    EXPECT_EQ(vornConsole_Exec("help"), 0);
    EXPECT_EQ(stdWide_ToUtf8(ozDevConsole_GetLine(1)->text), "Console command help not recognized.");
    // Single play: team and endlevel accept and do nothing.
    EXPECT_EQ(vornConsole_Exec("team 5"), 1);
    EXPECT_EQ(vornConsole_Exec("endlevel"), 1);
    ozDevConsole_Shutdown();
    EXPECT_EQ(vornConsole_IsStarted(), 0);
}

using namespace programKit;

// The terminal stands in for the console window: lines typed on standard input run as commands in
// the idle step, their output goes to the window's list (and standard output), and the end of the
// input ends nothing.
TEST_F(ProgramTest, WithDevModeAndWindowGUITypedLinesRunAsConsoleCommands)
{
    std::vector<std::string> list;
    int playTicks = 0;
    bool typed = false;
    // The last typed line's answer is in the window's list: every line before it has run.
    const auto answered = []
    {
        for (int i = 0; i < ozDevConsole_GetListCount(); ++i)
            if (std::string(ozDevConsole_GetListLine(i)).rfind("Console command frobnicate not recognized.", 0) == 0)
                return true;
        return false;
    };
    Run::situations = Then(Then(IntoANewGame("Kyle"),
                                {{"level open",
                                  [&] {
                                      return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning() &&
                                             ++playTicks > 20;
                                  },
                                  [&] {
                                      typed = true;
                                      platTest_InjectConsoleInput("version\nhelp\ncoords\nFrobnicate now\n");
                                      platTest_EndConsoleInput();
                                  }},
                                 {"commands ran",
                                  [&] { return typed && answered(); },
                                  [&] {
                                      for (int i = 0; i < ozDevConsole_GetListCount(); ++i)
                                          list.emplace_back(ozDevConsole_GetListLine(i));
                                      Key(KEY_ESCAPE);
                                  }}}),
                           OutThroughTheMenus());
    EXPECT_EQ(Run::Program({"-devMode", "-windowGUI"}), 0);
    platTest_InjectConsoleInput(nullptr);
    EXPECT_EQ(Run::errors, "");
    ASSERT_FALSE(list.empty());
    auto has = [&](const std::string& start) {
        for (const std::string& line : list)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has(">version"));
    EXPECT_TRUE(has("Oriel Zenith v1.0"));
    EXPECT_TRUE(has("The following commands are available:"));
    EXPECT_TRUE(has("players        coords "));
    EXPECT_TRUE(has("Pos: ("));
    EXPECT_TRUE(has("Console command frobnicate not recognized."));
    EXPECT_EQ(Run::met.back(), "quit confirmed");
}
} // namespace
