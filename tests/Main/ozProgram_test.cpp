// The real program, headless and in the process: its own start-up, tick and shutdown over the sample
// episode's game folder, driven through its menus by injected input, as a player would.

#include "programKit.h"

#include "ozGUIDialog.h"

#include "stdRandom.h"
#include "stdStrTable.h"
#include "stdString.h"
#include "vornMain.h"
#include "vornWorld.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/testHost.h"

namespace
{
using namespace programKit;

// The conversions of a format, in order ("%02d of %s" -> "ds").
std::string Conversions(const char16_t* text)
{
    std::string kinds;
    for (const char16_t* c = text; *c; ++c)
        if (*c == u'%')
        {
            ++c;
            while (*c && ((*c >= u'0' && *c <= u'9') || *c == u'.'))
                ++c;
            if (!*c) break;
            kinds += static_cast<char>(*c);
        }
    return kinds;
}

// The game looks its formatted texts up by keys that carry their arguments ("ERR_CANNOT_LOAD_FILE %s"):
// the sample's string table must hold those very keys, each text taking the arguments the game gives.
TEST(SampleStrings, HoldTheKeysTheGameLooksUpWithTheirArguments)
{
    TestHost host;
    tStrTable table{};
    ASSERT_EQ(stdStrTable_Load(&table, OZ_SAMPLE_DIR "/ui/ozstrings.uni"), 1);
    EXPECT_EQ(TestHost::errors, "");
    const std::pair<const char*, const char*> keys[] = {
        {"ERR_CANNOT_LOAD_FILE %s", "s"}, {"ERR_CANNOT_SET_PLAYER %s", "s"},
        {"ERR_INVALID_EPISODE %s", "s"},  {"ERR_BAD_EPISODE_FILE %d %d", "dd"},
        {"GUI_VERSION", "ddc"},           {"GUI_TITLE_NOTICE1", ""},
        {"GUI_TITLE_NOTICE2", ""},        {"GUI_ABORT_GAME", ""},
        {"GUI_CONFIRM_ABORT", ""},        {"GUI_RETURN_TO_GAME", ""},
        {"GUI_QUITCONFIRM", ""}};
    for (const auto& [key, conversions] : keys)
    {
        const char16_t* text = stdStrTable_GetString(&table, key);
        ASSERT_NE(text, nullptr) << key;
        EXPECT_EQ(Conversions(text), conversions) << key;
    }
    // The keys without their arguments are gone: the game never looks them up.
    for (const char* key :
         {"ERR_CANNOT_LOAD_FILE", "ERR_CANNOT_SET_PLAYER", "ERR_INVALID_EPISODE", "ERR_BAD_EPISODE_FILE"})
        EXPECT_EQ(stdStrTable_GetString(&table, key), nullptr) << key;
    stdStrTable_Free(&table);
}

// What the network boxes and the game list tell a player are sentences of the sample's own, never a
// bare word left in place of one: each text has words and ends with a full stop.
TEST(SampleStrings, TellThePlayerEveryNetworkFaultInASentence)
{
    TestHost host;
    tStrTable table{};
    ASSERT_EQ(stdStrTable_Load(&table, OZ_SAMPLE_DIR "/ui/ozstrings.uni"), 1);
    for (const char* key : {"GUINET_NOTAVAIL", "GUINET_NOCONNECT", "GUINET_NOGAMECONNECT", "GUINET_USERCANCEL",
                            "GUINET_GAMEFULL", "GUINET_WRONGPASSWORD", "GUINET_WRONGVERSION", "GUINET_WRONGLEVEL",
                            "GUINET_WRONGCHECKSUM", "GUINET_JOINCANCEL", "GUINET_BADADDRESS", "GUINET_NOANSWER"})
    {
        const char16_t* text = stdStrTable_GetString(&table, key);
        ASSERT_NE(text, nullptr) << key;
        const std::u16string sentence(text);
        EXPECT_NE(sentence.find(u' '), std::u16string::npos) << key;
        EXPECT_EQ(sentence.back(), u'.') << key;
    }
    stdStrTable_Free(&table);
}

// The cutscene viewer lists each seen cutscene by the text its video's name (lower case) finds in the
// game's strings, and by the bare name ("01-03a") when there is none: every video of the sample has a
// title of its own.
TEST(SampleStrings, TitleEveryCutsceneForTheViewer)
{
    TestHost host;
    tStrTable table{};
    ASSERT_EQ(stdStrTable_Load(&table, OZ_SAMPLE_DIR "/ui/ozstrings.uni"), 1);
    int videos = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OZ_SAMPLE_DIR "/video"))
    {
        std::string name = entry.path().stem().string();
        for (char& c : name)
            c = stdString_LowerChar(c);
        ++videos;
        const char16_t* title = stdStrTable_GetString(&table, name.c_str());
        ASSERT_NE(title, nullptr) << name;
        EXPECT_GT(std::char_traits<char16_t>::length(title), name.size()) << name << ": a title, not the name again";
    }
    EXPECT_EQ(videos, 3);
    stdStrTable_Free(&table);
}

TEST_F(ProgramTest, ReachesTheMainMenuCreatesAPlayerStartsANewGameAndQuitsFromTheMenus)
{
    int playTicks = 0;
    std::string levelFile, episode, worldFile;
    int worldOpen = 0;

    Run::situations =
        Then(Then(IntoANewGame("Kyle"), {{"level open",
                                          [&] {
                                              return ozGameState_GetState() == OZGAMESTATE_PLAY &&
                                                     ozGameState_LevelRunning() && ++playTicks > 20;
                                          },
                                          [&]
                                          {
                                              levelFile = ozGameState_GetLevelFile();
                                              episode = ozGameState_GetEpisodeName();
                                              worldOpen = vornMain_IsWorldOpen();
                                              worldFile =
                                                  vornWorld_current ? vornWorld_current->fileName : "";
                                              Key(KEY_ESCAPE);
                                          }}}),
             OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(Run::met, (std::vector<std::string>{"new player", "main menu", "single player", "level open",
                                                  "escape menu", "abort confirmed", "main menu again",
                                                  "quit confirmed"}));
    EXPECT_EQ(episode, "sample");
    EXPECT_EQ(levelFile, "sample.ozl");
    EXPECT_EQ(worldOpen, 1);
    EXPECT_EQ(worldFile, "sample.ozl");
    // The level is closed and the engine stopped with the program.
    EXPECT_EQ(vornMain_IsWorldOpen(), 0);
    EXPECT_EQ(Run::liveBlocks.size(), 0u) << "blocks taken through the host table and never given back";
    EXPECT_TRUE(std::filesystem::exists(Profile("Kyle")));
    // The new player's profile carries the engine's default keys (Up walks forward) and the game's
    // own (F1 the camera mode): without them held keys would move nobody.
    std::ifstream in(Profile("Kyle"));
    std::stringstream profile;
    profile << in.rdbuf();
    for (const char* line :
         {"\nflags=", "\nbind 0 200 0x2\n", "\nbind 37 59 0x2\n", "\nend.\nnumCutscenes 1\n"})
        EXPECT_NE(profile.str().find(line), std::string::npos) << line << "\n" << profile.str();
    EXPECT_FALSE(std::filesystem::exists(sampleGame::Path() + "/player")); // never in the game folder
}

// Each run of the program in one process draws the random numbers a new process would: the stream
// is where a fresh start leaves it at the first tick, whatever was drawn before the run.
TEST_F(ProgramTest, EveryRunStartsTheRandomStreamAsANewProcessDoes)
{
    std::vector<uint32_t> states;
    for (size_t run = 0; run < 2; ++run)
    {
        Run::everyTick = [&states, run]
        {
            if (states.size() != run) return;
            states.push_back(stdRandom_GetState());
            stdMenu_abortLoops = 1;
            platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
        };
        stdRandom_Next(); // as an earlier test's draws would
        Run::Program({});
    }
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], states[1]);
}

// A termination signal ends the program at its next step, in the menus as in play: the level is
// closed, the engine stopped and every block given back, as when the player quits. A menu loop that
// sees the program's end ends the process itself once the window's shutdown has run, so each case
// runs in a process of its own and says what it saw on its error output. That process is this test
// program run again (a fork of a process whose earlier runs left threads could hang); it works in this
// test's folders (support/testFolder.h), which this process removes however the other ended.
// A signal ignored by whoever started the tests stays ignored in that process (a script's background
// job is started with SIGINT ignored), and the window system's library leaves an ignored signal alone:
// the signal raised would be lost and the program run on. Each case gives the program the two signals
// as a program started from a terminal has them; the cases are started here with both ignored, so that
// a case that relies on how the tests were started fails wherever they run.
TEST_F(ProgramTest, ATerminationSignalEndsTheProgramCleanlyInTheMenusAndInPlay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct IgnoredWhileStarting
    {
        void (*interrupt)(int) = std::signal(SIGINT, SIG_IGN);
        void (*terminate)(int) = std::signal(SIGTERM, SIG_IGN);
        ~IgnoredWhileStarting()
        {
            std::signal(SIGINT, interrupt);
            std::signal(SIGTERM, terminate);
        }
    } ignored;
    const struct
    {
        const char* what;
        int signal;
        bool inPlay;
    } cases[] = {{"SIGINT in the main menu", SIGINT, false}, {"SIGTERM in play", SIGTERM, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto run = [&]
        {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            // Each case as a first start: user folders of its own inside the test's.
            const std::string own = folder.Path(c.inPlay ? "in play" : "in the menus");
            setenv("XDG_DATA_HOME", (own + "/user").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (own + "/config").c_str(), 1);
            int playTicks = 0;
            std::vector<Situation> way = IntoANewGame(c.inPlay ? "Jan" : "Kim");
            const auto signal = [&]
            {
                std::fprintf(stderr, "signalled\n");
                std::raise(c.signal);
            };
            if (c.inPlay)
                way.push_back({"level open",
                               [&] {
                                   return ozGameState_GetState() == OZGAMESTATE_PLAY &&
                                          ozGameState_LevelRunning() && ++playTicks > 5;
                               },
                               signal});
            else
            {
                way.resize(1); // the new player only
                way.push_back({"main menu signalled", [] { return On(ozGUIMain_GetScreen()); }, signal});
            }
            Run::situations = way;
            const int code = Run::Program({});
            // Only play comes back here: the menus end the process on their own.
            const bool clean = code == 0 && !Run::givenUp && Run::met.back() == "level open" &&
                               vornMain_IsWorldOpen() == 0 && Run::liveBlocks.empty();
            std::fprintf(stderr, "%s: code %d, given up %d, last met '%s', world open %d, live blocks %zu\n",
                         clean ? "ended cleanly" : "did not end cleanly", code, Run::givenUp ? 1 : 0,
                         Run::met.empty() ? "" : Run::met.back().c_str(), vornMain_IsWorldOpen(),
                         Run::liveBlocks.size());
            std::exit(clean ? 0 : 1);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), c.inPlay ? "signalled\n(.|\n)*ended cleanly" : "signalled");
    }
}
} // namespace
