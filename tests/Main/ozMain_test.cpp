// The command line: the option table, the banner and the exit codes, in the process and run as a
// user runs the program.

#include "ozCommandLine.h"
#include "ozMain.h"

#include "stdComm.h"
#include "ozPlayer.h"

#include "support/sampleGame.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// argv as the system passes it: the program's name first.
struct Argv
{
    explicit Argv(std::vector<std::string> words) : storage(std::move(words))
    {
        storage.insert(storage.begin(), "orielzenith");
        for (std::string& word : storage)
            pointers.push_back(word.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

class CommandLine : public ::testing::Test
{
protected:
    TestHost host;
    // The options are the program's own: what a test parses here (-noHUD among them) must not reach the
    // tests that run after it in the same process.
    tOzCommandLine before{};
    void SetUp() override
    {
        before = ozCommandLine_options;
        ozCommandLine_options = tOzCommandLine{};
        ozCommandLine_options.framesWanted = -1;
    }
    void TearDown() override { ozCommandLine_options = before; }
    int Parse(std::vector<std::string> words)
    {
        Argv args(std::move(words));
        return ozCommandLine_ParseWords(args.argc(), args.argv());
    }
};

TEST_F(CommandLine, EveryOptionSetsItsFlagWithoutRegardToCase)
{
    struct Case
    {
        std::vector<std::string> words;
        int tOzCommandLine::*flag;
    };
    const Case cases[] = {
        {{"-displayConfig"}, &tOzCommandLine::displayConfig}, {{"/DISPLAYCONFIG"}, &tOzCommandLine::displayConfig},
        {{"-windowGUI"}, &tOzCommandLine::windowGUI},         {{"/windowgui"}, &tOzCommandLine::windowGUI},
        {{"-dispStats"}, &tOzCommandLine::dispStats},         {{"/DispStats"}, &tOzCommandLine::dispStats},
        {{"-frameRate"}, &tOzCommandLine::frameRate},         {{"/framerate"}, &tOzCommandLine::frameRate},
        {{"-noHUD"}, &tOzCommandLine::noHUD},                 {{"/nohud"}, &tOzCommandLine::noHUD},
        {{"-devMode"}, &tOzCommandLine::devMode},             {{"DEVMODE"}, &tOzCommandLine::devMode},
    };
    for (const Case& c : cases)
    {
        SetUp();
        EXPECT_EQ(Parse(c.words), 1) << c.words[0];
        EXPECT_EQ(ozCommandLine_options.*c.flag, 1) << c.words[0];
        int set = 0;
        for (int tOzCommandLine::*f : {&tOzCommandLine::devMode, &tOzCommandLine::displayConfig,
                                      &tOzCommandLine::windowGUI, &tOzCommandLine::frameRate,
                                      &tOzCommandLine::dispStats, &tOzCommandLine::noHUD})
            set += ozCommandLine_options.*f;
        // Development mode turns on the display configuration too; every other option sets one flag.
        EXPECT_EQ(set, c.flag == &tOzCommandLine::devMode ? 2 : 1) << c.words[0];
    }
}

TEST_F(CommandLine, ValuesOfDebugVerboseAndPath)
{
    EXPECT_EQ(Parse({"-DEBUG", "CON"}), 1);
    EXPECT_EQ(ozCommandLine_options.debugTarget, OZ_DEBUG_CONSOLE);
    EXPECT_EQ(Parse({"/debug", "Log"}), 1);
    EXPECT_EQ(ozCommandLine_options.debugTarget, OZ_DEBUG_LOG);
    EXPECT_EQ(Parse({"-debug", "log", "-debug", "none"}), 1); // the last value wins
    EXPECT_EQ(ozCommandLine_options.debugTarget, OZ_DEBUG_NONE);

    const std::pair<const char*, int> verbosity[] = {{"7", 2},
                                                     {"-1", 0},
                                                     {"lots", 0},
                                                     {"1", 1},
                                                     {"2x", 2},
                                                     {"4294967296", 2},
                                                     {"99999999999999999999", 2},
                                                     {"-4294967295", 0}};
    for (const auto& [word, level] : verbosity)
    {
        ozCommandLine_options.verbosity = 5;
        EXPECT_EQ(Parse({"-verbose", word}), 1) << word;
        EXPECT_EQ(ozCommandLine_options.verbosity, level) << word;
    }
    EXPECT_EQ(Parse({"/path", "mods\\extra", "-path", "mods/other"}), 1);
    EXPECT_STREQ(ozCommandLine_options.path, "mods/other");
    const std::string longest(127, 'p');
    EXPECT_EQ(Parse({"-path", longest}), 1);
    EXPECT_EQ(ozCommandLine_options.path, longest);
}

TEST_F(CommandLine, BadLinesAskForTheBanner)
{
    const std::vector<std::vector<std::string>> bad = {
        {"-?"}, {"/?"}, {"--help"}, {"/devMode"}, {"-debug", "console"}, {"-debug"}, {"-verbose"}, {"-path"},
        {"-noHUD", "extra"},
        // A folder that does not fit is refused, never cut into the name of another folder.
        {"-path", std::string(128, 'p')}};
    for (const auto& words : bad)
    {
        TestHost::Clear();
        EXPECT_EQ(Parse(words), 0) << words[0];
    }
    TestHost::Clear();
    Parse({"--help"});
    EXPECT_EQ(TestHost::errors, "Error in arguments.\n");
    TestHost::Clear();
    Parse({"-?"});
    Parse({"-debug", "console"});
    EXPECT_EQ(TestHost::errors, ""); // the banner alone
}

// The lobby start from the command line: a session name, a port, an address with an optional port.
TEST_F(CommandLine, HostJoinAndPort)
{
    EXPECT_EQ(Parse({"-host", "duel", "-port", "4000"}), 1);
    EXPECT_STREQ(ozCommandLine_options.hostName, "duel");
    EXPECT_EQ(ozCommandLine_options.port, 4000);
    EXPECT_EQ(stdComm_GetHostPort(), 4000);
    ozCommandLine_options = tOzCommandLine{};
    EXPECT_EQ(Parse({"-join", "127.0.0.1:4000"}), 1);
    EXPECT_STREQ(ozCommandLine_options.joinAddress, "127.0.0.1:4000");
    EXPECT_EQ(stdComm_GetHostPort(), STDCOMM_DEFAULT_PORT);
    const std::vector<std::vector<std::string>> bad = {
        {"-host"}, {"-host", std::string(32, 'n')}, {"-port", "0"}, {"-port", "65536"}, {"-port", "4x"},
        {"-join", "host:0"}, {"-join", ":4000"}, {"-join"}, {"-host", "a", "-join", "b"}};
    for (const auto& words : bad)
    {
        TestHost::Clear();
        ozCommandLine_options = tOzCommandLine{};
        EXPECT_EQ(Parse(words), 0) << words[0] << (words.size() > 1 ? " " + words[1] : "");
        EXPECT_NE(TestHost::errors, "") << words[0];
    }
    ozCommandLine_options = tOzCommandLine{};
    Parse({});
}

TEST_F(CommandLine, TheBannerEndsTheProcessWithCodeThree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Argv unknown({"-unknown"});
    // The printers are the test host's captured ones: the texts are checked above, the exit here.
    EXPECT_EXIT(ozCommandLine_Parse(unknown.argc(), unknown.argv()), ::testing::ExitedWithCode(3), "");
    Argv question({"-?"});
    EXPECT_EXIT(ozCommandLine_Parse(question.argc(), question.argv()), ::testing::ExitedWithCode(3), "");
}

TEST_F(CommandLine, PlayerOptionDefaults)
{
    ozPlayer_options = {7, 7, 7, 7, 7, 7};
    ozMain_ResetPlayerOptions();
    EXPECT_EQ(ozPlayer_options.fullSubtitles, 0);
    EXPECT_EQ(ozPlayer_options.disableCutscenes, 0);
    EXPECT_EQ(ozPlayer_options.rotateOverlayMap, 1);
    EXPECT_EQ(ozPlayer_options.drawStatus, 1);
    EXPECT_EQ(ozPlayer_options.crosshair, 0);
    EXPECT_EQ(ozPlayer_options.saberCam, 0);
}

// The program itself -------------------------------------------------------------------------------

struct ProgramRun
{
    int code = -1;
    std::string err;
};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ProgramRun RunProgram(const TestFolder& folder, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {})
{
    const std::string err = folder.Path("program.err"), code = folder.Path("program.code");
    std::string command = "cd " + Quote(folder.Path("game")) + " && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          Quote("XDG_DATA_HOME=" + folder.Path("data")) + " " +
                          Quote("XDG_CONFIG_HOME=" + folder.Path("config")) + " ";
    for (const std::string& variable : environment)
        command += Quote(variable) + " ";
    command += "timeout -s KILL 60 " + Quote(OZ_PROGRAM_PATH);
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    command += " >/dev/null 2>" + Quote(err) + "; echo $? >" + Quote(code);
    ProgramRun run;
    if (std::system(command.c_str()) != 0) return run;
    run.code = std::atoi(folder.Read("program.code").c_str());
    run.err = folder.Read("program.err");
    return run;
}

TEST(Program, BannerAndExitCodes)
{
    TestFolder folder;
    ASSERT_TRUE(sampleGame::CopyTo(folder.Path("game")));
    const std::string banner = "\nCobalt Tides II: Oriel Zenith v1.00 \n";
    ProgramRun run = RunProgram(folder, {"-?"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err.rfind(banner, 0), 0u) << run.err;
    run = RunProgram(folder, {"-frames", "2", "-bogus"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err.rfind("Error in arguments.\n" + banner, 0), 0u) << run.err;
    run = RunProgram(folder, {"-debug", "console"});
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err.rfind(banner, 0), 0u) << run.err;
    // A good line runs the game to its main menu, which ends with the window.
    run = RunProgram(folder, {"-frames", "5", "-noHUD", "-verbose", "2", "/windowGUI"});
    EXPECT_EQ(run.code, 0) << run.err;
}

// The log takes errors at every verbosity, messages from verbosity 1 and the debug lines at 2 only.
// The sound device is made to fail, so that every run prints the same message.
TEST(Program, TheDebugLogTakesEachKindOfLineFromItsVerbosity)
{
    TestFolder folder;
    ASSERT_TRUE(sampleGame::CopyTo(folder.Path("game")));
    const std::string message = "No sound device could be opened", debug = "Bitmap successfully freed.";
    struct Case
    {
        const char* verbosity;
        bool messages, debugLines;
    };
    for (const Case& c : {Case{"0", false, false}, Case{"1", true, false}, Case{"2", true, true}})
    {
        const ProgramRun run = RunProgram(folder, {"-debug", "log", "-verbose", c.verbosity, "-frames", "3"},
                                          {"ALSOFT_DRIVERS=none-such"});
        EXPECT_EQ(run.code, 0) << run.err;
        const std::string log = folder.Read("data/orielzenith/debug.log");
        EXPECT_EQ(c.messages, log.find(message) != std::string::npos) << c.verbosity << ":\n" << log;
        EXPECT_EQ(c.debugLines, log.find(debug) != std::string::npos) << c.verbosity;
    }
}

TEST(Program, TheDebugLogGoesToTheUserFolder)
{
    TestFolder folder;
    ASSERT_TRUE(sampleGame::CopyTo(folder.Path("game")));
    // A loose string table beside the archives wins over theirs: a damaged one reports itself.
    folder.Write("game/resource/ui/ozstrings.uni", "MSGS 1\n\"BROKEN\n");
    const ProgramRun run = RunProgram(folder, {"-debug", "log", "-verbose", "0", "-frames", "3"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_FALSE(folder.Exists("game/debug.log"));
    ASSERT_TRUE(folder.Exists("data/orielzenith/debug.log"));
    // Errors reach the log at verbosity 0: the damaged string table reported itself there.
    EXPECT_NE(folder.Read("data/orielzenith/debug.log").find("ozstrings.uni"), std::string::npos)
        << folder.Read("data/orielzenith/debug.log");
}
// Every screen module that keeps something between games lets it go in the shutdown table's screen
// group: the score screen's kept scores would otherwise show in the next game of the process.
TEST(Program, TheScreensShutdownGroupStopsTheScoreScreen)
{
    std::vector<std::string> screens;
    for (int i = 0; i < ozMain_GetModuleCount(1); ++i)
        if (const tOzMainModule* m = ozMain_GetModule(1, i); m->group == OZMAIN_SCREEN && m->run)
            screens.emplace_back(m->name);
    EXPECT_NE(std::find(screens.begin(), screens.end(), "ozGUIScore"), screens.end());
}

// Every module the start-up table starts is stopped by the shutdown table, in the same group; the
// modules with nothing to stop (the saber's instincts and hook, the hot keys, whose handlers stay with
// the control module for the life of the process) are named here.
TEST(Program, EveryModuleStartedIsStoppedInItsGroup)
{
    std::map<std::string, int> stopped;
    for (int i = 0; i < ozMain_GetModuleCount(1); ++i)
        if (const tOzMainModule* m = ozMain_GetModule(1, i); m->run) stopped[m->name] = m->group;
    std::vector<std::string> notStopped;
    for (int i = 0; i < ozMain_GetModuleCount(0); ++i)
    {
        const tOzMainModule* m = ozMain_GetModule(0, i);
        if (!m->run) continue;
        const auto found = stopped.find(m->name);
        if (found == stopped.end() || found->second != m->group) notStopped.emplace_back(m->name);
    }
    EXPECT_EQ(notStopped, (std::vector<std::string>{"ozSaberInstincts", "ozSaber", "ozHotkeys"}));
}
} // namespace
