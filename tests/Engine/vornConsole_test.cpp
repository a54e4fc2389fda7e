/*
 * Feeds text lines to the developer console and checks the results through return values, handler
 * calls and printed text. The display callbacks and the Record handler have nowhere of their own
 * to keep what they receive, so they append to three file-level vectors, which ConsoleTest empties
 * before each test. A ConsoleTest body calls Start itself, because it chooses developer mode and
 * registry capacity, and TearDown then shuts down the console, the hooks and the mode flags. The
 * alert test at the end needs an audio device as well, so it has its own fixture and is skipped
 * where a loopback device cannot be started.
 */
#include "vornConsole.h"
#include "vornDevCmd.h"
#include "vornLink.h"

#include "vornMode.h"

#include "World/worldTest.h"
#include "support/testHost.h"
#include "support/waveKit.h"

#include "vornSound.h"

#include "platAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Narrow text from the first display callback; shown takes the UTF-16 text from the second. Both
// keep arrival order, one element per callback call.
std::vector<std::string> printed;
std::vector<std::u16string> shown;
std::vector<std::string> ran; // "name|args" of each handler call

// Handler registered by the tests. It notes the name stored in the command entry, not the word
// typed, so a test can tell which entry was found.
int Record(vornConsoleCommand* command, const char* args)
{
    // args is null when nothing follows the command word. Appending a null pointer to a string is
    // undefined, so a visible marker takes its place.
    ran.push_back(std::string(command->name) + "|" + (args ? args : "<null>"));
    return 1;
}

class ConsoleTest : public ::testing::Test
{
protected:
    TestHost host;
    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only Start, and the
    // calling test body goes on.
    void Start(bool developer, int capacity = VORNCONSOLE_GAME_COMMANDS)
    {
        vornMode_Clear();
        // Must come before vornConsole_Startup, since the set of built-in commands depends on this
        // flag at startup.
        if (developer) vornMode_block.debugFlags |= VORNDEVCMD_DEVELOPER;
        ASSERT_EQ(vornConsole_Startup(capacity), 1);
        vornConsole_SetDisplayCallbacks([](const char* text) { printed.emplace_back(text); },
                                        [](const char16_t* text) { shown.emplace_back(text); });
    }
    void SetUp() override
    {
        printed.clear();
        shown.clear();
        ran.clear();
    }
    void TearDown() override
    {
        vornConsole_Shutdown();
        // Removes any hooks a test installed, so that the next test does not run them.
        vornDevCmd_SetHooks(nullptr);
        vornMode_Clear();
    }
};

TEST_F(ConsoleTest, ExecFindsTheFirstWordInLowerCaseAndHandsOnTheRestOfTheLine)
{
    Start(false);
    ASSERT_EQ(vornConsole_RegisterCommand(Record, "probe", 0), 1);
    struct Case
    {
        const char* line;
        int result;
        const char* ran; // null: nothing ran
    };
    // One separator after the word is dropped and the rest is kept, so two spaces before "two"
    // leave one in the argument. The line ends at the newline, which is why "probe \n" yields null
    // and not an empty string. Arguments are put in lower case as well as the command word.
    const Case cases[] = {
        {"", 0, nullptr},
        {" ,\t\r\n", 0, nullptr},
        {"probe", 1, "probe|<null>"},
        {"PROBE", 1, "probe|<null>"},
        {"  Probe ON", 1, "probe|on"},
        {"probe,1 2 3\nnext line", 1, "probe|1 2 3"},
        {"probe \n", 1, "probe|<null>"},
        {"probe  two", 1, "probe| two"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, or the calls of earlier rows would still be in the comparison.
        ran.clear();
        printed.clear();
        EXPECT_EQ(vornConsole_Exec(c.line), c.result) << c.line;
        if (c.ran)
            EXPECT_EQ(ran, std::vector<std::string>{c.ran}) << c.line;
        else
            EXPECT_TRUE(ran.empty()) << c.line;
        // Blank lines return 0 like unknown words, but without the "not recognized" message.
        EXPECT_TRUE(printed.empty()) << c.line;
    }
}

TEST_F(ConsoleTest, ExecLeavesTheCallersLineAloneAndReportsUnknownWords)
{
    Start(false);
    // A writable array, so that lower-casing done in place would show up in the comparison below.
    char line[] = "NoSuchThing At All";
    EXPECT_EQ(vornConsole_Exec(line), 0);
    EXPECT_STREQ(line, "NoSuchThing At All");
    EXPECT_EQ(printed, std::vector<std::string>{"Console command nosuchthing not recognized."});
}

TEST_F(ConsoleTest, RegistryKeepsItsCapacityAndTheFirstEntryOfANameCutTo31Characters)
{
    // Room for the built-in commands plus two, so the third registration below is the one refused.
    Start(false, VORNDEVCMD_ALWAYS_COUNT + 2);
    // 36 characters, stored as the first 31: the 26 letters and "01234".
    EXPECT_EQ(vornConsole_RegisterCommand(Record, "abcdefghijklmnopqrstuvwxyz0123456789", 1), 1);
    // The same name once cut. It is accepted and takes the last slot, but a search stops at the
    // first entry, so Record runs and this null handler is not reached.
    EXPECT_EQ(vornConsole_RegisterCommand(nullptr, "abcdefghijklmnopqrstuvwxyz01234", 2), 1);
    EXPECT_EQ(vornConsole_RegisterCommand(Record, "extra", 3), 0);
    EXPECT_EQ(vornConsole_GetCommandCount(), VORNDEVCMD_ALWAYS_COUNT + 2);
    EXPECT_STREQ(vornConsole_GetCommand(VORNDEVCMD_ALWAYS_COUNT)->name, "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(vornConsole_Exec("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz01234|<null>"});
    EXPECT_EQ(vornConsole_Exec("extra"), 0);
}

TEST_F(ConsoleTest, DeveloperModeDecidesWhichCommandsExist)
{
    Start(false);
    const char* always[] = {"players", "coords", "trackshots", "ping", "kick", "tick", "session"};
    ASSERT_EQ(vornConsole_GetCommandCount(), VORNDEVCMD_ALWAYS_COUNT);
    for (int i = 0; i < VORNDEVCMD_ALWAYS_COUNT; ++i)
        EXPECT_STREQ(vornConsole_GetCommand(i)->name, always[i]);
    EXPECT_EQ(vornConsole_Exec("help"), 0);
    EXPECT_EQ(printed, std::vector<std::string>{"Console command help not recognized."});
    vornConsole_Shutdown();

    // A second start within one test; the shutdown above has to come first. The developer commands
    // follow the 7 permanent ones, so "help" is at index 7 and "jump" at 28.
    Start(true);
    EXPECT_EQ(vornConsole_GetCommandCount(), VORNDEVCMD_ALWAYS_COUNT + 22);
    EXPECT_STREQ(vornConsole_GetCommand(VORNDEVCMD_ALWAYS_COUNT)->name, "help");
    EXPECT_STREQ(vornConsole_GetCommand(VORNDEVCMD_ALWAYS_COUNT + 21)->name, "jump");
}

TEST_F(ConsoleTest, HelpListsFiveNamesALineIn15CharacterColumns)
{
    Start(true);
    printed.clear();
    EXPECT_EQ(vornConsole_Exec("help"), 1);
    // 29 names: 5 full lines and one of four.
    ASSERT_EQ(printed.size(), 7u);
    EXPECT_EQ(printed[0], "The following commands are available:");
    // Each name is padded to 15 characters, the last on the line included, so the trailing spaces
    // are part of the expected text.
    EXPECT_EQ(printed[1], "players        coords         trackshots     ping           kick           ");
    EXPECT_EQ(printed[2], "tick           session        help           disableai      notarget       ");
    EXPECT_EQ(printed[6], "warp           activate       slowmo         jump           ");
}

TEST_F(ConsoleTest, TheLogDropsItsOldestLineAndCutsLinesTo127Characters)
{
    Start(false);
    vornConsole_SetDisplayCallbacks(nullptr, nullptr);
    vornConsole_OpenLog(VORNCONSOLE_GAME_LOG_LINES);
    // An open but empty log gives null for its newest line.
    EXPECT_EQ(vornConsole_GetLogLine(0, nullptr), nullptr);
    for (int i = 1; i <= 17; ++i)
        vornConsole_Print(("line " + std::to_string(i)).c_str());
    // A ring of 16 holds 15 lines after the slot it starts from; the 17th line pushed out the oldest.
    EXPECT_STREQ(vornConsole_GetLogLine(0, nullptr), "line 17");
    EXPECT_STREQ(vornConsole_GetLogLine(14, nullptr), "line 3");
    EXPECT_EQ(vornConsole_GetLogLine(15, nullptr), nullptr);
    vornConsole_Print(std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(vornConsole_GetLogLine(0, nullptr)), std::string(127, 'x'));
    vornConsole_CloseLog();
}

TEST_F(ConsoleTest, SwitchesTakeOnOffOneAndZeroAndShowTheStateOtherwise)
{
    Start(true);
    struct Case
    {
        const char* line;
        uint32_t flags;
    };
    // The rows share one set of flags, so their order matters. "slowmo maybe" keeps the 0x400 set
    // by the row before, and "notarget 1" gives 0x201 because 0x1 is still set from "disableai
    // on".
    const Case cases[] = {
        {"slowmo on", 0x400}, {"slowmo maybe", 0x400}, {"SLOWMO OFF", 0},       {"slowmo 1", 0x400},
        {"slowmo", 0x400},    {"slowmo 0", 0},         {"disableai on", 0x1}, {"notarget 1", 0x201},
    };
    for (const Case& c : cases)
    {
        shown.clear();
        EXPECT_EQ(vornConsole_Exec(c.line), 1) << c.line;
        // Start(true) set the developer bit, which is masked out so that the table lists only the
        // switches.
        EXPECT_EQ(vornMode_block.debugFlags & ~VORNDEVCMD_DEVELOPER, c.flags) << c.line;
        EXPECT_EQ(shown.size(), 1u) << c.line;
    }
    // Without the engine's string table the keys stand for their texts.
    EXPECT_EQ(shown.back(), u"notarget_IS_ON");
}

TEST_F(ConsoleTest, PlayerCommandsWithoutAWorldSaySoAndBadNumbersAreRefused)
{
    Start(true);
    // The engine's link step fills the commands that live in the script core and the AI.
    vornLink_Install();
    // Removes the links when the test body is left by any route, which happens before the
    // fixture's TearDown.
    struct Unlink
    {
        ~Unlink() { vornLink_Remove(); }
    } unlink;
    // Each list is the complete output expected, so an empty one means that the command prints
    // nothing. "warp" with no numbers gets the format message even without a world, while "warp 1
    // 2" gets as far as the world check.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"coords", {"No world."}},
        {"fly", {"No world."}},
        {"warp 1 2", {"No world."}},
        {"warp", {"Format: WARP x y z"}},
        {"activate 3", {"No world"}},
        {"activate 100000", {"No world"}},
        {"jump 0", {}},
        {"cogtrace 1", {"no world open."}},
        {"coglist", {"No world."}},
        {"aistatus", {"cannot process AIStatus command.\n"}},
        {"ailist", {"AI system not open.\n"}},
        {"cogstatus 0", {"Error, bad parameters.\n"}},
        {"matlist", {"No world."}},
        {"ping bob", {}}, // single play: the network commands do nothing
    };
    for (const auto& [line, expected] : cases)
    {
        printed.clear();
        vornConsole_Exec(line);
        EXPECT_EQ(printed, expected) << line;
    }
}

TEST_F(ConsoleTest, DynamicMemReadsTheAllocatorsCounters)
{
    Start(true);
    printed.clear();
    EXPECT_EQ(vornConsole_Exec("dynamicmem"), 1);
    ASSERT_EQ(printed.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The counts
    // after it vary from run to run.
    EXPECT_EQ(printed[0].rfind("NumAllocs: ", 0), 0u);
}

TEST_F(ConsoleTest, AModuleThatStartsLaterFillsItsCommandsSlots)
{
    Start(true);
    // Static because the hook is a lambda without captures and can reach only variables of static
    // storage.
    static std::string seen;
    vornDevCmdHooks hooks{};
    // The comma operator stores the argument first and then makes 1 the return value.
    hooks.aiList = [](const char* args) { return seen = args ? args : "<null>", 1; };
    vornDevCmd_SetHooks(&hooks);
    printed.clear();
    EXPECT_EQ(vornConsole_Exec("AIList Stormtrooper"), 1);
    EXPECT_EQ(seen, "stormtrooper");
    // The "AI system not open." message is absent once the hook is set.
    EXPECT_TRUE(printed.empty());
    // And a module may add a command of its own.
    EXPECT_EQ(vornConsole_RegisterCommand(Record, "aidump", 0), 1);
    EXPECT_EQ(vornConsole_Exec("aidump 4"), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"aidump|4"});
}
} // namespace

namespace
{
// The alert sound, on a loopback device, from the game folder's sound folder.
class AlertTest : public WorldTest
{
protected:
    void SetUp() override
    {
        if (!platAudio_StartupLoopback(22050)) GTEST_SKIP() << "the OpenAL library has no ALC_SOFT_loopback";
        ASSERT_EQ(1, vornSound_StartupCache());
    }
    void TearDown() override
    {
        // TearDown runs even after a skip in SetUp; the device did not start then, so there is
        // nothing to shut down.
        if (IsSkipped()) return;
        // Reverse of the starting order: the console first, then the sound cache, then the device
        // under both.
        vornConsole_Shutdown();
        vornSound_ShutdownCache();
        platAudio_Shutdown();
    }
};

TEST_F(AlertTest, TheAlertPlaysFromItsStartAgainAndItsAbsenceIsNoError)
{
    ASSERT_EQ(vornConsole_Startup(VORNCONSOLE_GAME_COMMANDS), 1);
    EXPECT_EQ(vornConsole_PlayAlert(), 0); // no sound file: the console starts all the same
    vornConsole_Shutdown();

    // Written while the console is down, so the next startup finds the file in place. The 22050
    // samples last one second at the device's rate.
    folder.Write(std::string("sound/") + VORNCONSOLE_ALERT_SOUND,
                 waveKit::Wave(std::vector<int16_t>(22050, 8000)));
    ASSERT_EQ(vornConsole_Startup(VORNCONSOLE_GAME_COMMANDS), 1);
    EXPECT_EQ(vornConsole_PlayAlert(), 1);
    EXPECT_EQ(vornConsole_PlayAlert(), 1); // still sounding: started over
    vornConsole_Shutdown();
    // Without a running console the call returns 0. TearDown shuts the console down once more, so
    // a repeated shutdown has to be harmless.
    EXPECT_EQ(vornConsole_PlayAlert(), 0);
}
} // namespace
