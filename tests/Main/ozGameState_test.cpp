// The game state machine: its transitions, requests, the 20 ms gate and the inactive-window rules,
// driven tick by tick on a virtual clock with recording screens, engine and play display.

#include "ozGameState.h"

#include "ozEpisode.h"
#include "ozMain.h"
#include "ozPlayer.h"
#include "ozRes.h"
#include "ozWinMain.h"

#include "gameTest.h"
#include "support/testHost.h"

#include "stdWindow.h"

#include "platSystem.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string calls; // every recorded call, in order, separated by blanks

void Log(const std::string& call)
{
    calls += call + " ";
}

// What the recorders answer.
struct Answers
{
    int menuDepth = 0;
    int menuAbort = 0;
    int cutsceneStarts = 1;
    int cutsceneEnds = 1;
    int creditsStart = 1;
    int creditsEnd = 0;
    int force = 1;
    int tally = 1;
    int openWorld = 1;
    int displayFailures = 0;
    int endLevel = 0;
    int modeWord = 0;
    int multiplayer = 0;
    int controlOpen = 1;
    int score = 1;
    int endLevelMessage = 0;
    int host = 0;
    float bins[40] = {};
} answers;

const tOzGameScreens SCREENS = {
    [] { return answers.menuDepth; },
    [](int abort) { answers.menuAbort = abort; },
    [] { Log("title"); },
    [] { Log("titleClose"); },
    [] { Log("loading"); },
    [] { Log("loadingClose"); },
    [](const char* name) { Log(std::string("levelName(") + name + ")"); },
    [] {
        Log("mainMenu");
        return 0;
    },
    [] {
        Log("viewer");
        return 0;
    },
    [] { Log("menuDisplay"); },
    [] { Log("menuDisplayClose"); },
    [] {
        Log("escMenu");
        return 0;
    },
    [] {
        Log("tally");
        return answers.tally;
    },
    [](int decision) {
        Log(decision ? "decision" : "powers");
        return answers.force;
    },
    [](const char16_t* caption, const char16_t* text) {
        Log("ok(" + std::string(caption, caption + std::char_traits<char16_t>::length(caption)) + "," +
            std::string(text, text + std::char_traits<char16_t>::length(text)) + ")");
        return 1;
    },
    [] {
        Log("sync");
        return 1;
    },
    [] {
        Log("score");
        return answers.score;
    },
    [] { Log("keepScore"); },
    [] {
        Log("applyMode");
        return 1;
    },
    [](const char* path) {
        Log(std::string("video(") + path + ")");
        return answers.cutsceneStarts;
    },
    [] { return answers.cutsceneEnds; },
    [] { Log("videoStop"); },
    [] { Log("videoPaused"); },
    [] {
        Log("credits");
        return answers.creditsStart;
    },
    [] { return answers.creditsEnd; },
    [] { Log("creditsStop"); },
    [](const char* name) {
        Log(std::string("items(") + name + ")");
        return 1;
    },
    [](int disc, const char* name) { Log("seen(" + std::to_string(disc) + "," + name + ")"); },
    [](int active) { Log(active ? "input" : "noInput"); },
    [] { Log("flush"); },
};

const uint8_t PALETTE[768] = {};

const tOzGameEngine ENGINE = {
    [](const char* file) {
        Log(std::string("open(") + file + ")");
        return answers.openWorld;
    },
    [](const char* file) {
        Log(std::string("openNet(") + file + ")");
        return answers.openWorld;
    },
    [](const char* file, int, int) {
        Log(std::string("load(") + file + ")");
        return answers.openWorld;
    },
    // As the engine's does, closing the world forgets that it was a multiplayer game.
    [] {
        Log("closeWorld");
        answers.multiplayer = 0;
    },
    [] { Log("startLevel"); },
    [](const char* file) {
        Log(std::string("static(") + file + ")");
        return 1;
    },
    [] {
        Log("tick");
        return 0;
    },
    [] { return answers.modeWord; },
    [] {
        const int ended = answers.endLevel;
        answers.endLevel = 0;
        return ended;
    },
    [] {
        const int pending = answers.endLevelMessage;
        answers.endLevelMessage = 0;
        return pending;
    },
    [] { return answers.multiplayer; },
    [] { return answers.host; },
    [] { return 0; },
    [] { Log("leave"); },
    [] { Log("endNet"); },
    [] { Log("pauseTime"); },
    [] { Log("resumeTime"); },
    [] { Log("pauseSound"); },
    [] { Log("resumeSound"); },
    [](int on) { Log(on ? "newGame" : "oldGame"); },
    [](int bin) { return bin >= 0 && bin < 40 ? answers.bins[bin] : 0.0f; },
    [](int bin) { Log("granted(" + std::to_string(bin) + ")"); },
    [] { return PALETTE; },
    [] { return "level.ozl"; },
    [] { Log("cameras"); },
    [] { Log("players"); },
    [] { Log("sabers"); },
    [] { Log("freePlayers"); },
    [] { return answers.controlOpen; },
    [] {
        answers.controlOpen = 0;
        Log("controlClose");
    },
    [] {
        answers.controlOpen = 1;
        Log("controlOpen");
    },
    [](int success) { Log(success ? "sendEndLevel" : "sendEndLevel 0"); },
};

const tOzPlayDisplay DISPLAY = {
    [](const uint8_t* palette) {
        Log(palette == PALETTE ? "display" : "display(?)");
        return answers.displayFailures-- > 0 ? 0 : 1;
    },
    [] { Log("displayClose"); },
    [] { Log("redraw"); },
    [] { Log("draw"); },
    [] {
        Log("lastGood");
        return 1;
    },
    [] { return 0; },
    [] { return 640; },
    [] { return 480; },
};

std::string boxes;

class GameState : public ::testing::Test
{
protected:
    GameFolder game;
    TestHost host;

    void SetUp() override
    {
        answers = Answers{};
        calls.clear();
        boxes.clear();
        host.table.getTimeMs = platTest_TimeMs;
        platTest_UseVirtualClock(1, 100000);
        platSystem_SetMessageBoxHandler([](const char*, const char* text, int) {
            boxes += std::string(text) + "\n";
            return PLATMB_OK;
        });
        stdWindow_active = 1;
        ozMain_ResetPlayerOptions();
        ozMain_lobbyLaunch = nullptr;
        ozRes_Startup(&host.table);
        ozRes_Open(&host.table);
        ozGameState_SetScreens(&SCREENS);
        ozGameState_SetEngine(&ENGINE);
        ozGameState_SetPlayDisplay(&DISPLAY);
        ozGameState_Startup();
    }
    void TearDown() override
    {
        ozGameState_Shutdown();
        ozWinMain_RemoveGameHook();
        ozGameState_SetScreens(nullptr);
        ozGameState_SetEngine(nullptr);
        ozGameState_SetPlayDisplay(nullptr);
        ozRes_MountEpisode("");
        ozRes_Close();
        ozRes_Shutdown();
        platSystem_SetMessageBoxHandler(nullptr);
        platTest_UseVirtualClock(0, 0);
        stdWindow_active = 0;
    }
    // One tick; returns what it called.
    static std::string Tick(uint32_t ms = 0)
    {
        platTest_AdvanceClock(ms);
        calls.clear();
        ozGameState_Tick();
        if (!calls.empty()) calls.pop_back();
        return calls;
    }
    // Ticks until the state is reached (at most 20 ticks); what they called.
    static std::string TickTo(int state)
    {
        std::string all;
        for (int i = 0; i < 20 && !(ozGameState_GetState() == state && !ozGameState_SwitchPending()); ++i)
        {
            const std::string one = Tick(30);
            all += (all.empty() || one.empty() ? "" : " ") + one;
        }
        EXPECT_EQ(ozGameState_GetState(), state) << all;
        return all;
    }
    void Episode(const std::string& entries, int count)
    {
        game.Write("episode/demo/episode.oz",
                   "\"T\"\nTYPE 1\nSEQ " + std::to_string(count) + "\n" + entries + "end\n");
    }
};

TEST_F(GameState, IntroThenStartUpThenMainMenu)
{
    game.Write("video/01-02a.smk", "video");
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_INTRO);
    answers.cutsceneEnds = 0;
    EXPECT_EQ(Tick(), "flush video(video\\01-02a.smk)");
    EXPECT_EQ(Tick(), "");
    answers.cutsceneEnds = 1;
    EXPECT_EQ(Tick(), ""); // the end of the video requests the start-up
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_STARTUP);
    // A plain enter is followed by its update in the same tick.
    EXPECT_EQ(Tick(), "videoStop title static(static.ozl) items(misc\\items.dat) titleClose");
    EXPECT_EQ(Tick(), "mainMenu");
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_MAINMENU);
    EXPECT_EQ(boxes, "");
}

TEST_F(GameState, TheIntroIsSkippedWhenItCannotBeShown)
{
    // No video, cutscenes off, a lobby launch: straight to the start-up.
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_STARTUP);
    game.Write("video/01-02a.smk", "video");
    ozPlayer_options.disableCutscenes = 1;
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_STARTUP);
    ozPlayer_options.disableCutscenes = 0;
    ozMain_lobbyLaunch = [] { return 1; };
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_STARTUP);
    ozMain_lobbyLaunch = nullptr;

    // A video that is there but cannot play (no player yet): the box, then the start-up.
    ozGameState_RequestFirstState(OZGAMESTATE_INTRO_VIDEO);
    answers.cutsceneStarts = 0;
    EXPECT_EQ(Tick(), "flush video(video\\01-02a.smk)");
    EXPECT_EQ(boxes, "ERR_CANNOT_LOAD_FILE video\\01-02a.smk\n");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_STARTUP);
    TickTo(OZGAMESTATE_MAINMENU);
}

TEST_F(GameState, RequestsWaitForTheMenuLoopsAndTheLastOneWins)
{
    ozGameState_Request(OZGAMESTATE_CREDITS);
    ozGameState_RequestMainMenu();
    ozGameState_RequestEscapeMenu(); // ignored while a switch is pending
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    Tick();
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_MAINMENU);

    // A menu loop is open: the request aborts it and the switch waits until it has returned.
    answers.menuDepth = 1;
    ozGameState_RequestCredits();
    EXPECT_EQ(answers.menuAbort, 1);
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_MAINMENU);
    answers.menuDepth = 0;
    EXPECT_EQ(Tick(), "credits");
    EXPECT_EQ(answers.menuAbort, 0);
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_CREDITS);
    // Credits that end go back to the menu; credits that cannot start do at once.
    answers.creditsEnd = 1;
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(Tick(), "creditsStop mainMenu");
    answers.creditsStart = 0;
    ozGameState_RequestCredits();
    EXPECT_EQ(Tick(), "credits");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
}

TEST_F(GameState, PlayTicksTheWorldOnAScheduleOfTwentyMillisecondStepsAndDrawsOncePerTick)
{
    ozGameState_StartLevelFile("a.ozl");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_PLAY);
    EXPECT_EQ(Tick(), "flush levelName(a.ozl) loading open(a.ozl) loadingClose players cameras sabers startLevel display "
                      "input flush draw tick draw");
    EXPECT_EQ(ozWinMain_GameHookInstalled(), 1);
    // Between steps nothing is drawn: the loop may sleep to the next step.
    stdWindow_WaitAfterTick(0);
    EXPECT_EQ(Tick(10), "");
    EXPECT_EQ(stdWindow_GetWaitAfterTick(), 10u);
    EXPECT_EQ(Tick(9), "");
    EXPECT_EQ(stdWindow_GetWaitAfterTick(), 1u);
    stdWindow_WaitAfterTick(0);
    EXPECT_EQ(Tick(1), "tick draw"); // 20 ms: the step
    EXPECT_EQ(stdWindow_GetWaitAfterTick(), 0u);
    // A late frame keeps the schedule: the next step is 20 ms after the last one was due.
    EXPECT_EQ(Tick(25), "tick draw");
    EXPECT_EQ(Tick(14), "");
    EXPECT_EQ(Tick(1), "tick draw");
    EXPECT_EQ(Tick(0), "");
    // Two steps late, the schedule starts afresh from now.
    EXPECT_EQ(Tick(40), "tick draw");
    EXPECT_EQ(Tick(19), "");
    EXPECT_EQ(Tick(1), "tick draw");
    // The clock wraps: the comparison is unsigned.
    platTest_UseVirtualClock(1, 0xFFFFFFF0u);
    EXPECT_EQ(Tick(0), "tick draw");
    EXPECT_EQ(Tick(15), "");
    EXPECT_EQ(Tick(5), "tick draw");
    stdWindow_WaitAfterTick(0);

    // The engine asks for the menus.
    answers.modeWord = 5;
    EXPECT_EQ(Tick(30), "tick");
    EXPECT_EQ(Tick(30), "displayClose freePlayers closeWorld mainMenu");
    EXPECT_EQ(ozWinMain_GameHookInstalled(), 0);
    EXPECT_EQ(ozGameState_LevelRunning(), 0);
}

TEST_F(GameState, AnInactiveWindowFreezesASingleLevelAndRepaintsOnReturn)
{
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    stdWindow_active = 0;
    EXPECT_EQ(Tick(30), "noInput");
    EXPECT_EQ(Tick(30), "");
    stdWindow_active = 1;
    EXPECT_EQ(Tick(30), "input redraw flush tick draw");

    // A multiplayer level keeps ticking without drawing.
    answers.multiplayer = 1;
    stdWindow_active = 0;
    EXPECT_EQ(Tick(30), "noInput tick");
    EXPECT_EQ(Tick(30), "tick");
    EXPECT_EQ(Tick(10), "");
    stdWindow_active = 1;
    EXPECT_EQ(Tick(30), "input redraw flush tick draw");
}

// The engine's pending end of a multiplayer level goes out as the host's end-of-level message; a
// client leaves it to the host.
TEST_F(GameState, OnlyTheHostSendsTheEndOfAMultiplayerLevel)
{
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    answers.multiplayer = 1;
    answers.endLevelMessage = 1;
    EXPECT_EQ(Tick(30), "tick draw");
    answers.host = 1;
    answers.endLevelMessage = 1;
    EXPECT_EQ(Tick(30), "tick sendEndLevel draw");
    EXPECT_EQ(Tick(30), "tick draw");
    answers.host = 0;
}

TEST_F(GameState, TheEscapeMenuPausesAndResumesTheLevel)
{
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    ozGameState_RequestEscapeMenu();
    // The engine's controls close for the menu: the time spent in it is not idle time in play.
    EXPECT_EQ(Tick(30), "noInput controlClose pauseSound displayClose pauseTime menuDisplay escMenu");
    EXPECT_EQ(Tick(30), ""); // single play: the world waits
    ozGameState_RequestPlay();
    // Back to the level without loading it again; the controls open again, their idle count afresh.
    EXPECT_EQ(Tick(30), "resumeTime menuDisplayClose controlOpen resumeSound display input flush draw tick draw");
    EXPECT_EQ(answers.controlOpen, 1);
    ozGameState_RequestEscapeMenu();
    Tick(30);
    EXPECT_EQ(answers.controlOpen, 0);
    ozGameState_RequestMainMenu();
    // The level's close closes the engine's controls itself: nothing is opened for the main menu.
    EXPECT_EQ(Tick(30), "resumeTime freePlayers closeWorld menuDisplayClose mainMenu");
}

// Restart without a level-start save to load: the escape menu closes the level and play opens it again
// from its file, from its start. In play itself (no escape menu to close it) there is nothing to do.
TEST_F(GameState, RestartOpensTheLevelAgainFromItsFile)
{
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    answers.openWorld = 0; // no level-start save loads
    EXPECT_EQ(ozGameState_RestartLevel(), 0);
    EXPECT_FALSE(ozGameState_SwitchPending());
    ozGameState_RequestEscapeMenu();
    Tick(30);
    calls.clear();
    EXPECT_EQ(ozGameState_RestartLevel(), 1);
    EXPECT_EQ(calls, "load(_OZAUTO_level.ozs) ");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_PLAY);
    answers.openWorld = 1;
    EXPECT_EQ(Tick(30), "resumeTime freePlayers closeWorld menuDisplayClose levelName(level.ozl) loading "
                        "open(level.ozl) loadingClose players cameras sabers startLevel display input flush draw tick draw");
    EXPECT_EQ(ozGameState_LevelRunning(), 1);
    // A second escape and return goes back to the same level without loading it.
    ozGameState_RequestEscapeMenu();
    Tick(30);
    ozGameState_RequestPlay();
    EXPECT_EQ(Tick(30), "resumeTime menuDisplayClose controlOpen resumeSound display input flush draw tick draw");

    // In a multiplayer game there is no restart from the file.
    answers.multiplayer = 1;
    ozGameState_RequestEscapeMenu();
    Tick(30);
    answers.openWorld = 0;
    EXPECT_EQ(ozGameState_RestartLevel(), 0);
}

// Leaving a multiplayer level shows the score screen; leaving it with -1 leaves the game.
TEST_F(GameState, LeavingAMultiplayerLevelShowsTheScoreScreen)
{
    answers.multiplayer = 1;
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    ozGameState_EndLevel(1);
    const std::string next = Tick(30);
    // The scores are kept before the level's close unbinds its players.
    EXPECT_NE(next.find("keepScore displayClose freePlayers closeWorld leave score"), std::string::npos) << next;

    answers.score = -1;
    answers.multiplayer = 1; // the next level is a multiplayer one again
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    ozGameState_RequestEscapeMenu();
    Tick(30);
    ozGameState_RequestCredits();
    const std::string out = Tick(30);
    EXPECT_NE(out.find("endNet score leave"), std::string::npos) << out;
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
}

// A multiplayer game that ends through the score screen and the credits leaves its session on the way
// back to the menu, so that the next game can be hosted or joined; the menu reached again leaves nothing.
TEST_F(GameState, EveryWayBackToTheMenuLeavesTheMultiplayerSession)
{
    answers.multiplayer = 1;
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    ozGameState_RequestCredits();
    const std::string end = Tick(30);
    EXPECT_NE(end.find("endNet score"), std::string::npos) << end;
    EXPECT_EQ(end.find("leave"), std::string::npos) << end;
    answers.multiplayer = 0;
    answers.creditsEnd = 1;
    std::string back;
    for (int i = 0; i < 4 && ozGameState_GetState() != OZGAMESTATE_MAINMENU; ++i)
        back += Tick(30);
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_MAINMENU);
    EXPECT_NE(back.find("leave mainMenu"), std::string::npos) << back;
    answers.creditsEnd = 0;
    ozGameState_RequestCredits();
    Tick(30);
    answers.creditsEnd = 1;
    back.clear();
    for (int i = 0; i < 4 && ozGameState_GetState() != OZGAMESTATE_MAINMENU; ++i)
        back += Tick(30);
    EXPECT_EQ(back.find("leave"), std::string::npos) << back;
    answers.creditsEnd = 0;
}

TEST_F(GameState, ALevelThatDoesNotLoadGoesBackToTheMenu)
{
    answers.openWorld = 0;
    ozGameState_StartLevelFile("missing.ozl");
    EXPECT_EQ(Tick(), "flush levelName(missing.ozl) loading open(missing.ozl) loadingClose ok(ERROR,ERR_CANNOT_LOAD_LEVEL)");
    EXPECT_EQ(Tick(), "mainMenu");

    // A display that does not open is tried again with the last settings that did.
    answers.openWorld = 1;
    answers.displayFailures = 2;
    ozGameState_StartLevelFile("a.ozl");
    const std::string play = Tick();
    // The controls let go of the input while each box is up; after the second failure they stay closed.
    EXPECT_NE(play.find("display controlClose ok(ERR_CHANGING_VIDEO_MODE,ERR_CHANGING_VIDEO_DESC) controlOpen "
                        "lastGood applyMode display controlClose ok(ERR_CHANGING_VIDEO_MODE,ERR_CHANGING_VIDEO_ABORT)"),
              std::string::npos)
        << play;
    EXPECT_EQ(Tick(), "freePlayers closeWorld mainMenu");
    answers.displayFailures = 1;
    ozGameState_StartLevelFile("a.ozl");
    answers.controlOpen = 1;
    EXPECT_NE(Tick().find("display controlClose ok(ERR_CHANGING_VIDEO_MODE,ERR_CHANGING_VIDEO_DESC) controlOpen "
                          "lastGood applyMode display input flush draw"),
              std::string::npos);
    EXPECT_EQ(ozGameState_PlayDisplayOpen(), 1);
}

TEST_F(GameState, AnEpisodeRunsLevelCutsceneDecisionAndCredits)
{
    Episode("10: 1 1 level one.ozl 25 26 20 -1\n"
            "20: 1 1 cut end1.smk 0 0 30 -1\n"
            "30: 1 2 decide x 0 0 40 50\n"
            "40: 1 2 level light.ozl 0 0 -1 -1\n"
            "50: 1 2 level dark.ozl 0 0 60 -1\n",
            5);
    game.Write("video/end1.smk", "video");
    ASSERT_EQ(ozGameState_NewGame("demo"), 1);
    EXPECT_STREQ(ozGameState_GetLevelFile(), "one.ozl");
    TickTo(OZGAMESTATE_PLAY);

    // The level ends: its powers are granted and the video of the same level follows the level's close.
    answers.endLevel = 1;
    EXPECT_EQ(Tick(30), "tick granted(25) granted(26) draw");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_ADVANCE);
    EXPECT_EQ(Tick(30), "displayClose freePlayers closeWorld seen(1,end1.smk)");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_ENDVIDEO);
    EXPECT_EQ(Tick(30), "video(video\\end1.smk)");
    // After the video: the level number changes, so the level end (tally) comes before the decision.
    EXPECT_EQ(Tick(30), "videoStop tally");
    EXPECT_EQ(Tick(30), "decision");
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_CHOICE);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_PLAY);
    EXPECT_STREQ(ozGameState_GetLevelFile(), "light.ozl");
    TickTo(OZGAMESTATE_PLAY);
    answers.endLevel = 1;
    Tick(30);
    // The last entry's goto A is -1: the credits.
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_CREDITS);
    EXPECT_EQ(Tick(30), "displayClose freePlayers closeWorld credits");
    EXPECT_EQ(boxes, "");
}

// A level's end grants its light and dark power bins only when they lie in 20..34, and each only while
// the path bin (18) has not chosen the other side: 1 is light, 2 is dark.
TEST_F(GameState, TheLevelEndGrantsOnlyPowerBinsInRangeAndOnThePathTaken)
{
    struct Case
    {
        int light, dark;
        float path;
        const char* granted;
    };
    const Case cases[] = {
        {20, 34, 0.0f, "granted(20) granted(34)"}, {19, 35, 0.0f, ""},
        {-1, 0, 0.0f, ""},                         {21, 33, 1.0f, "granted(21)"},
        {21, 33, 2.0f, "granted(33)"},             {21, 33, 3.0f, "granted(21) granted(33)"},
    };
    for (const Case& c : cases)
    {
        Episode("10: 1 1 level one.ozl " + std::to_string(c.light) + " " + std::to_string(c.dark) + " -1 -1\n", 1);
        ASSERT_EQ(ozGameState_NewGame("demo"), 1);
        TickTo(OZGAMESTATE_PLAY);
        answers.bins[18] = c.path;
        calls.clear();
        ozGameState_EndLevel(1);
        std::string granted;
        for (size_t at = calls.find("granted("); at != std::string::npos; at = calls.find("granted(", at + 1))
            granted += (granted.empty() ? "" : " ") + calls.substr(at, calls.find(')', at) - at + 1);
        EXPECT_EQ(granted, c.granted) << c.light << " " << c.dark << " on path " << c.path;
        answers.bins[18] = 0.0f;
        Tick(30);
    }
}

TEST_F(GameState, AnEpisodeVideoThatCannotPlayIsPassedOnce)
{
    // The video's file is there but no player can show it: the box, then the entry after the video,
    // not the one after that (the video's leave advances the episode; its enter must not as well).
    Episode("10: 1 1 level one.ozl 0 0 20 -1\n"
            "20: 1 1 cut end1.smk 0 0 30 -1\n"
            "30: 1 1 level two.ozl 0 0 40 -1\n"
            "40: 1 1 level three.ozl 0 0 -1 -1\n",
            4);
    game.Write("video/end1.smk", "video");
    answers.cutsceneStarts = 0;
    ASSERT_EQ(ozGameState_NewGame("demo"), 1);
    TickTo(OZGAMESTATE_PLAY);
    answers.endLevel = 1;
    Tick(30);
    Tick(30); // the level closes; the advance asks for the video
    Tick(30);
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_ENDVIDEO);
    EXPECT_EQ(boxes, "ERR_CANNOT_LOAD_FILE video\\end1.smk\n");
    TickTo(OZGAMESTATE_PLAY);
    EXPECT_STREQ(ozGameState_GetLevelFile(), "two.ozl");
}

// A level followed by a cutscene of the same level number and another level of that number: the level
// closes into the end video, and the video's leave advances the episode, so the next level starts at
// once, without the level end's tally and force screens (they come only when the number changes).
TEST_F(GameState, TheEndVideosLeaveStartsTheNextLevelOfTheSameNumberWithoutTheLevelEnd)
{
    Episode("10: 1 1 level one.ozl 0 0 20 -1\n"
            "20: 1 1 cut end1.smk 0 0 30 -1\n"
            "30: 1 1 level two.ozl 0 0 -1 -1\n",
            3);
    game.Write("video/end1.smk", "video");
    ASSERT_EQ(ozGameState_NewGame("demo"), 1);
    TickTo(OZGAMESTATE_PLAY);
    answers.endLevel = 1;
    Tick(30);
    answers.endLevel = 0;
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_ADVANCE);
    Tick(30);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_ENDVIDEO);
    EXPECT_EQ(Tick(30), "video(video\\end1.smk)");
    // The video ends: its update asks for the level end, its leave advances to the next level instead.
    const std::string after = TickTo(OZGAMESTATE_PLAY);
    EXPECT_EQ(after.find("tally"), std::string::npos) << after;
    EXPECT_EQ(after.find("force"), std::string::npos) << after;
    EXPECT_EQ(after.rfind("videoStop", 0), 0u) << after;
    EXPECT_STREQ(ozGameState_GetLevelFile(), "two.ozl");
    EXPECT_EQ(boxes, "");
}

TEST_F(GameState, TheDarkPathOfADamagedEpisodeGoesBackToTheMenu)
{
    Episode("30: 1 2 decide x 0 0 40 50\n"
            "40: 1 2 level light.ozl 0 0 -1 -1\n"
            "50: 1 2 level dark.ozl 0 0 60 -1\n",
            3);
    ASSERT_EQ(ozGameState_NewGame("demo"), 1);
    answers.force = 0;
    EXPECT_EQ(Tick(), "flush decision");
    EXPECT_STREQ(ozGameState_GetLevelFile(), "dark.ozl");
    TickTo(OZGAMESTATE_PLAY);
    // Line 60 is not in the sequence: a box, and the menu (never the credits, never the end of the
    // program).
    answers.endLevel = 1;
    Tick(30);
    EXPECT_EQ(boxes, "ERR_BAD_EPISODE_FILE 2 60\n");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    EXPECT_EQ(Tick(30), "displayClose freePlayers closeWorld mainMenu");
}

TEST_F(GameState, EpisodesThatCannotBeReadStayInTheMenu)
{
    ozGameState_RequestMainMenu();
    Tick();
    // No episode file.
    EXPECT_EQ(ozGameState_NewGame("nothing"), 0);
    EXPECT_EQ(boxes, "ERR_CANNOT_LOAD_FILE nothing\n");
    EXPECT_EQ(ozGameState_SwitchPending(), 0);
    // A damaged entry: the episode loads with no entries and the sequencing goes back to the menu.
    Episode("10: 1 1 level\n", 1);
    EXPECT_EQ(ozGameState_NewGame("demo"), 0);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    // A sequence whose count runs past its lines.
    Episode("10: 1 1 level a.ozl 0 0 20 -1\n", 4);
    EXPECT_EQ(ozGameState_NewGame("demo"), 0);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    EXPECT_EQ(Tick(), "mainMenu");
}

TEST_F(GameState, MissingCutscenesAreSkippedAndJumpsRestartTheEntry)
{
    Episode("10: 1 1 cut intro.smk 0 0 20 -1\n"
            "20: 1 1 level one.ozl 0 0 30 -1\n"
            "30: 1 2 level two.ozl 0 0 -1 -1\n",
            3);
    ozGameState_RequestMainMenu();
    Tick();
    calls.clear();
    ASSERT_EQ(ozGameState_NewGame("demo"), 1);
    // The intro of the episode is not there: it is marked seen and skipped.
    EXPECT_EQ(calls, "newGame seen(1,intro.smk) ");
    EXPECT_STREQ(ozGameState_GetLevelFile(), "one.ozl");
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_PLAY);
    EXPECT_EQ(ozGameState_JumpToLevel(2), 1);
    EXPECT_STREQ(ozGameState_GetLevelFile(), "two.ozl");
    EXPECT_EQ(ozGameState_JumpToLevel(9), 1); // no such level: the current entry again
    EXPECT_STREQ(ozGameState_GetLevelFile(), "two.ozl");
}

// Shutdown runs no state's leave handler: a level still open (the program ended by a termination
// signal in play) has its play display and world closed and nothing else of leaving it happens.
TEST_F(GameState, ShutdownRunsNoLeaveHandlerAndClosesALevelStillOpen)
{
    ozGameState_Shutdown();
    EXPECT_EQ(calls, "");
    ozGameState_Startup();
    ozGameState_StartLevelFile("a.ozl");
    Tick();
    calls.clear();
    ozGameState_Shutdown();
    EXPECT_EQ(calls, "displayClose freePlayers closeWorld ");
    calls.clear();
    ozGameState_Shutdown();
    EXPECT_EQ(calls, "") << "closed once";
}
} // namespace
