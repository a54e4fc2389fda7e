#pragma once
// What the game-layer tests share: a folder that is the working directory for the test (the game
// folder), archives packed by oztool, and the sample episode's game folder with the program's user
// folders and message boxes kept to the test.

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozGUIForce.h"
#include "ozGUIMain.h"
#include "ozGUITally.h"
#include "ozGameState.h"
#include "ozMain.h"

#include "stdMenu.h"
#include "stdWin95.h"
#include "stdWindow.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornMain.h"
#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "platEvents.h"
#include "platSystem.h"
#include "platTest.h"

#include "support/sampleGame.h"
#include "support/sampleRoute2.h"
#include "support/scopedEnv.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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
        if (LeaveAnUnwantedMainMenu()) return;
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
    // These tests start their games themselves and never show the main menu: when the program falls
    // back to it (a level or a save that did not start), nothing would ever leave it and the test would
    // wait for ever. The test fails instead, with the boxes the program showed, and every menu loop
    // ends. True when the main menu was met (a window idle hook then leaves the screen alone).
    static bool LeaveAnUnwantedMainMenu()
    {
        const tMenuScreen* screen = stdMenu_loopDepth ? stdMenu_GetCurrentScreen() : nullptr;
        if (!screen || screen != ozGUIMain_GetScreen()) return false;
        if (!stdMenu_abortLoops) ADD_FAILURE() << "the program went back to the main menu; its boxes: " << boxes;
        stdMenu_abortLoops = 1;
        return true;
    }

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
        stdMenu_abortLoops = 0;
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

    // ---- the opening: the program started, past its intro, in a new game of the sample episode ----

    // The game's ticks of 30 ms until it stands in the state, a minute of the virtual clock at most: 1
    // when it does.
    static int TickIntoState(int state)
    {
        for (int i = 0; i < 2000 && ozGameState_GetState() != state; ++i)
            Tick(30);
        return ozGameState_GetState() == state;
    }

    // The intro left, and the start-up ticked into (it asks for the main menu next, which a test that
    // starts a game of its own never lets it show).
    static void PastTheIntro()
    {
        SkipIntro();
        EXPECT_EQ(TickIntoState(OZGAMESTATE_STARTUP), 1) << boxes;
    }

    // A new game of the sample episode ticked into until its first level plays: the local player, or
    // null (the test failed) when the level did not open. No control set gives the player bindings.
    static vornThing* NewSampleGame()
    {
        if (ozGameState_NewGame("sample") != 1)
        {
            ADD_FAILURE() << "the new game did not start; its boxes: " << boxes;
            return nullptr;
        }
        if (!TickIntoState(OZGAMESTATE_PLAY) || !vornMain_IsWorldOpen() || !Player())
        {
            ADD_FAILURE() << "the first level did not open; its boxes: " << boxes;
            return nullptr;
        }
        return Player();
    }

    // The default bindings, when no control set gave the player any (until the game gives a new
    // player them), so that the keys a test presses move it.
    static void GiveDefaultBindings()
    {
        if (!vornControl_GetBindingCount(VORNCONTROL_FORWARD)) vornControl_SetDefaultBindings();
    }

    // The program started with the words after its name, past its intro and in a new game of the
    // sample episode, with the default bindings: the local player, or null (the test failed).
    vornThing* IntoANewSampleGame(std::vector<std::string> words = {})
    {
        if (StartProgram(std::move(words)) != 1)
        {
            ADD_FAILURE() << "the program did not start; its boxes: " << boxes;
            return nullptr;
        }
        PastTheIntro();
        vornThing* player = NewSampleGame();
        GiveDefaultBindings();
        return player;
    }

    // ---- playing a level: the local player, the things by name, keys and engine frames ----

    static vornThing* Player() { return vornWorld_current ? vornWorld_current->localPlayer : nullptr; }

    static int SectorOf(const vornThing* thing)
    {
        return thing && thing->sector ? static_cast<int>(thing->sector->index) : -1;
    }

    static vornThing* ThingNamed(const char* name)
    {
        vornWorld* world = vornWorld_current;
        if (!world) return nullptr;
        for (int32_t i = 0; i <= world->highestThing; ++i)
            if (world->things[i].type != VORNTHING_FREE && std::strcmp(world->things[i].name, name) == 0)
                return &world->things[i];
        return nullptr;
    }

    // A key of the system's key codes goes down or up as the window would deliver it.
    static void Key(int code, int down) { platTest_InjectKey(stdWin95_GetWindow(), code, down); }

    // One engine frame on the virtual clock.
    static void PlayFrame()
    {
        platTest_AdvanceClock(sampleRoute2::FRAME_MS);
        vornMain_Tick();
    }

    // Turns the thing about the up axis to look along (dx, dy), level, as a mouse turns a player.
    static void Face(vornThing* thing, float dx, float dy)
    {
        const float length = std::hypot(dx, dy);
        if (!thing || length < 1e-4f) return;
        dx /= length, dy /= length;
        const tsMatrix34 look{{dy, -dx, 0.0f}, {dx, dy, 0.0f}, {0.0f, 0.0f, 1.0f}, {}};
        vornThing_SetPosOrient(thing, nullptr, &look);
    }

    // A thing remembered by its signature has fallen: dead, dying, or gone from its slot.
    static bool Fallen(const vornThing* thing, uint32_t signature)
    {
        return !thing || thing->signature != signature || thing->type == VORNTHING_FREE ||
               (thing->flags & (VORNTHING_DEAD | VORNTHING_REMOVE)) || thing->actor.health <= 0.0f;
    }

    // One step of the second level's route (support/sampleRoute2.h) played by the local player: 1 when
    // it came to its end (the point reached, the switch pressed, the target fallen, the player hurt; a
    // wait always) within its time, 0 when its time ran out. `everyFrame`, when given, runs after each
    // engine frame.
    template <typename EveryFrame>
    static int PlayVaultsStep(const sampleRoute2::Step& step, EveryFrame everyFrame)
    {
        namespace route = sampleRoute2;
        vornThing* player = Player();
        if (!player) return 0;
        vornThing* target = step.target ? ThingNamed(step.target) : nullptr;
        if (step.kind == route::SHOOT && !target) return 0;
        const uint32_t signature = target ? target->signature : 0;
        const int key = step.kind == route::SHOOT                                                             ? route::KEY_LCONTROL
                        : step.kind == route::WAIT || step.kind == route::HEAL || step.kind == route::HURT ? 0
                                                                                                              : route::KEY_W;
        const float health = player->actor.health;
        int done = 0, still = 0;
        if (key) Key(key, 1);
        for (uint32_t ms = 0; ms < step.ms && !done; ms += route::FRAME_MS)
        {
            if (target && step.kind == route::SHOOT)
                Face(player, target->position.x - player->position.x, target->position.y - player->position.y);
            else if (step.kind == route::WALK || step.kind == route::PRESS)
                Face(player, step.x - player->position.x, step.y - player->position.y);
            const tsVector3 before = player->position;
            PlayFrame();
            everyFrame();
            const float moved = std::hypot(player->position.x - before.x, player->position.y - before.y);
            switch (step.kind)
            {
            case route::WALK:
                done = std::hypot(step.x - player->position.x, step.y - player->position.y) < route::REACH;
                break;
            case route::PRESS:
                // Against the wall the switch is on: the press reaches it.
                still = moved < 1e-3f ? still + 1 : 0;
                done = still >= 5;
                break;
            case route::SHOOT: done = Fallen(target, signature); break;
            case route::WAIT: done = ms + route::FRAME_MS >= step.ms; break;
            case route::HURT: done = player->actor.health < health; break;
            case route::HEAL:
                if (ms == 0)
                {
                    vornInventory_SelectItem(player, route::MEDKIT_BIN);
                    Key(route::KEY_RETURN, 1);
                }
                else
                {
                    Key(route::KEY_RETURN, 0);
                    done = 1;
                }
                break;
            }
        }
        if (key) Key(key, 0);
        if (done && step.kind == route::PRESS)
        {
            Key(route::KEY_SPACE, 1);
            PlayFrame();
            everyFrame();
            Key(route::KEY_SPACE, 0);
        }
        return done;
    }
    static int PlayVaultsStep(const sampleRoute2::Step& step)
    {
        return PlayVaultsStep(step, [] {});
    }

    // The tally and the force-power screen after a level whose end was requested (the request taken
    // by a tick), each left with Enter; then the cutscene of the next chapter starts and is ended with
    // Escape, and the video state's leave advances the episode (its request replaces the update's).
    static void LeaveThroughTheEndScreensAndTheCutscene()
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
        Tick(25);
        Tick(25);
    }

    // The first level of the sample episode has ended: its end screens and the cutscene after it, and
    // the second level, the vaults, opens and plays.
    static void LeaveThroughTheCutsceneIntoTheVaults()
    {
        LeaveThroughTheEndScreensAndTheCutscene();
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_PLAY);
        EXPECT_EQ(vornMain_IsWorldOpen(), 1);
        EXPECT_STREQ(vornWorld_current ? vornWorld_current->fileName : "", sampleRoute2::LEVEL_FILE);
        EXPECT_NE(vornWorld_current ? vornWorld_current->localPlayer : nullptr, nullptr);
    }

    // The second level (the last) has ended: its end screens and the closing cutscene, then the
    // credits follow the last entry and are ended with Escape, and the main menu is requested.
    static void LeaveThroughTheEndVideoAndTheCredits()
    {
        LeaveThroughTheEndScreensAndTheCutscene();
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_CREDITS);
        EXPECT_EQ(ozCredits_IsRunning(), 1);
        intptr_t answer = 0;
        EXPECT_EQ(ozCredits_MessageHook(nullptr, PLATMSG_CHAR, PLATVK_ESCAPE, 0, &answer), 1);
        Tick(25);
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    }

    // The first level has ended: on through the cutscene into the vaults, whose end is asked for at
    // once, and on through the closing cutscene to the credits and the main menu.
    static void LeaveThroughTheVaultsToTheCredits()
    {
        LeaveThroughTheCutsceneIntoTheVaults();
        vornMain_RequestEndLevel();
        Tick(25);
        LeaveThroughTheEndVideoAndTheCredits();
    }
};
