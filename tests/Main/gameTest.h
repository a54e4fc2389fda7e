#pragma once
// What the game-layer tests share: a folder that is the working directory for the test (the game
// folder), archives packed by oztool, and the sample episode's game folder with the program's user
// folders and message boxes kept to the test.

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozGUIForce.h"
#include "ozGUITally.h"
#include "ozGameState.h"
#include "ozMain.h"

#include "stdMenu.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platSystem.h"
#include "platTest.h"

#include "support/sampleGame.h"
#include "support/scopedEnv.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The game folder of one test: made the working directory while the test runs.
class GameFolder : public TestFolder
{
public:
    GameFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(Path()); }
    ~GameFolder() { std::filesystem::current_path(previous); }

    // Packs the members (name, bytes) into an archive at the relative path with oztool.
    void Gob(const std::string& relative,
             const std::vector<std::pair<std::string, std::string>>& members) const
    {
        const std::string staging = Path("staging_" + std::to_string(++packed));
        for (const auto& [name, bytes] : members)
            Write("staging_" + std::to_string(packed) + "/" + name, bytes);
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        const std::string command =
            std::string(OZTOOL_PATH) + " gob pack '" + staging + "' '" + Path(relative) + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::filesystem::remove_all(staging);
    }

private:
    std::filesystem::path previous;
    mutable int packed = 0;
};

// The sample game folder as the working directory, the user and settings folders inside it, sound on
// the silent driver; every message box's text is kept in `boxes` and answered with OK. The screens at
// a level's end (the tally and the force powers), which run menu loops of their own, are left with
// Enter as they come up, each noted in `endScreens`.
class SampleGameTest : public ::testing::Test
{
protected:
    static inline std::string endScreens;
    // The window's idle tick inside a menu loop: the only tick a menu sees in these tests, which call
    // the game's tick themselves. There is no window taking keys here: each screen is left as its OK
    // button leaves it.
    static void AnswerEndScreens()
    {
        tMenuScreen* screen = stdMenu_loopDepth ? stdMenu_GetCurrentScreen() : nullptr;
        const char* name = !screen                           ? nullptr
                           : screen == ozGUITally_GetScreen() ? "tally"
                           : screen == ozGUIForce_GetScreen() ? "force"
                                                              : nullptr;
        if (!name || screen->result) return;
        endScreens += std::string(name) + " ";
        screen->result = STDMENU_RESULT_OK;
    }
    static inline const tWindowGame answerer = {nullptr, nullptr, AnswerEndScreens};

    GameFolder game;
    ScopedEnv data{"XDG_DATA_HOME", game.Path("user").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", game.Path("config").c_str()};
    ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
    static inline std::string boxes;
    // The command line stays while the program runs: it keeps pointers into it.
    std::vector<std::string> programWords;
    std::vector<char*> programArgs;

    void SetUp() override
    {
        boxes.clear();
        endScreens.clear();
        stdWindow_SetGame(&answerer);
        platSystem_SetMessageBoxHandler(
            [](const char*, const char* text, int)
            {
                boxes += std::string(text) + "\n";
                return PLATMB_OK;
            });
        ASSERT_TRUE(sampleGame::CopyTo(game.Path()));
    }
    void TearDown() override
    {
        platSystem_SetMessageBoxHandler(nullptr);
        stdWindow_SetGame(nullptr);
        platTest_UseVirtualClock(0, 0);
        stdWindow_active = 0;
    }

    // The program's start-up with the words after its name; then its clock is the virtual one from
    // 50 s and its window is active. 1 when the start-up succeeded.
    int StartProgram(std::vector<std::string> words = {})
    {
        programWords = std::move(words);
        programWords.insert(programWords.begin(), "orielzenith");
        programArgs.clear();
        for (std::string& word : programWords)
            programArgs.push_back(word.data());
        if (ozMain_Startup(static_cast<int>(programArgs.size()), programArgs.data()) != 1) return 0;
        ozMain_host->getTimeMs = platTest_TimeMs;
        platTest_UseVirtualClock(1, 50000);
        stdWindow_active = 1;
        return 1;
    }

    // The game's own tick after the virtual clock moved on by the milliseconds.
    static void Tick(uint32_t ms)
    {
        platTest_AdvanceClock(ms);
        ozGameState_Tick();
    }

    // The intro the start-up asks for is left at once: the start-up follows as after its end.
    static void SkipIntro()
    {
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_INTRO);
        ozGameState_Request(OZGAMESTATE_STARTUP);
    }

    // The sample level has ended (its request taken by a tick): the tally and the force-power screen
    // show (each left with Enter) and the level closes, the cutscene after it starts and is ended with
    // Escape, the credits follow the last entry and are ended with Escape too, and the main menu is
    // requested.
    static void LeaveThroughTheEndVideoAndTheCredits()
    {
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_LEVELEND);
        Tick(25);
        EXPECT_EQ(endScreens, "tally force ");
        endScreens.clear();
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_LEVELEND);
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_LEVELVIDEO);
        Tick(25);
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_LEVELVIDEO);
        EXPECT_EQ(ozCutscene_IsPlaying(), 1);
        intptr_t answer = 0;
        EXPECT_EQ(ozCutscene_MessageHook(nullptr, PLATMSG_CHAR, PLATVK_ESCAPE, 0, &answer), 1);
        // The update reports the end; the video state's leave advances the episode, whose request
        // replaces the update's.
        Tick(25);
        Tick(25);
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_CREDITS);
        EXPECT_EQ(ozCredits_IsRunning(), 1);
        EXPECT_EQ(ozCredits_MessageHook(nullptr, PLATMSG_CHAR, PLATVK_ESCAPE, 0, &answer), 1);
        Tick(25);
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    }
};
