// The whole game layer over the real engine, headless: the program's start-up in the sample game
// folder, a new game of the sample episode whose level opens, ticks and draws through the play display
// (view sizes, gamma levels, a screenshot into the user folder), ends into the credits and closes
// again; a second round takes no more memory than the first.

#include "ozGame.h"
#include "ozGameState.h"
#include "ozMain.h"
#include "ozWinMain.h"

#include "gameTest.h"
#include "support/countingAllocator.h"
#include "support/sampleGame.h"
#include "support/scopedEnv.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdWindow.h"
#include "vornMain.h"
#include "vornWorld.h"

#include "platSystem.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string boxes;

class Level : public ::testing::Test
{
protected:
    GameFolder game;
    ScopedEnv data{"XDG_DATA_HOME", game.Path("user").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", game.Path("config").c_str()};
    ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};

    void SetUp() override
    {
        boxes.clear();
        platSystem_SetMessageBoxHandler([](const char*, const char* text, int) {
            boxes += std::string(text) + "\n";
            return PLATMB_OK;
        });
        ASSERT_TRUE(sampleGame::CopyTo(game.Path()));
    }
    void TearDown() override
    {
        platSystem_SetMessageBoxHandler(nullptr);
        platTest_UseVirtualClock(0, 0);
        stdWindow_active = 0;
    }
    static void Tick(uint32_t ms)
    {
        platTest_AdvanceClock(ms);
        ozGameState_Tick();
    }
    static int ModeIndex(int width, int height)
    {
        for (int i = 0; i < stdDisplay_numModes; ++i)
            if (stdDisplay_modes[i].format.width == width && stdDisplay_modes[i].format.height == height &&
                stdDisplay_modes[i].format.colorFormat.bitsPerPixel == 8)
                return i;
        return -1;
    }
    // Pixels of the last picture shown that differ from the fill colour, inside the rectangle.
    static int Drawn(int x1, int y1, int x2, int y2)
    {
        tPlatTestFrame frame{};
        if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8) return -1;
        int drawn = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                drawn += frame.pixels[y * frame.width + x] != 0;
        return drawn;
    }

    // One round: a new game of the sample episode, played for a while, ended into the credits.
    void PlayRound(int round)
    {
        ASSERT_EQ(ozGameState_NewGame("sample"), 1) << boxes;
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_PLAY);
        Tick(30);
        ASSERT_EQ(ozGameState_GetState(), OZGAMESTATE_PLAY) << boxes;
        ASSERT_EQ(vornMain_IsWorldOpen(), 1);
        ASSERT_EQ(ozGame_IsOpen(), 1);
        EXPECT_STREQ(vornWorld_current->fileName, "sample.ozl");
        for (int i = 0; i < 10; ++i)
            Tick(25);
        ASSERT_NE(vornWorld_current->localPlayer, nullptr);
        // View 5 of 640 x 480: the world inside the view rectangle, nothing outside it.
        EXPECT_GT(Drawn(90, 0, 549, 344), 1000) << round;
        EXPECT_EQ(Drawn(0, 0, 89, 479), 0) << round;
        EXPECT_EQ(Drawn(0, 345, 639, 479), 0) << round;

        ozGame_GrowView();
        ozGame_GrowView();
        Tick(25);
        EXPECT_EQ(ozDisplaySettings.viewSize, 7);
        EXPECT_GT(Drawn(40, 30, 599, 449), 200000) << round; // 560 x 420 at the centre
        EXPECT_EQ(Drawn(0, 0, 39, 479), 0) << round;
        for (int i = 0; i < 5; ++i)
            ozGame_GrowView();
        Tick(25);
        EXPECT_EQ(ozDisplaySettings.viewSize, 10);
        EXPECT_GT(Drawn(0, 0, 39, 479), 0) << round; // the full mode

        const uint8_t before = stdDisplay_GetPalette()[3 * 120];
        for (int i = 0; i < 3; ++i)
            ozGame_CycleGamma();
        Tick(25);
        EXPECT_EQ(stdDisplay_GetGammaLevel(), 3);
        EXPECT_GT(stdDisplay_GetPalette()[3 * 120], before);
        for (int i = 0; i < 7; ++i)
            ozGame_CycleGamma();
        EXPECT_EQ(stdDisplay_GetGammaLevel(), 0);

        ozGame_Screenshot();
        const std::string shot = game.Path("user/orielzenith/OSHOT00" + std::to_string(round) + ".PCX");
        EXPECT_EQ(std::string(ozGame_LastScreenshot()), shot);
        EXPECT_TRUE(game.Exists("user/orielzenith/OSHOT00" + std::to_string(round) + ".PCX"));

        ozDisplaySettings.viewSize = 5;
        ozGame_SetViewRect();

        // The level asks to end: the sequence has no next entry and its goto is -1, so the credits
        // follow once the level is closed.
        vornMain_RequestEndLevel();
        Tick(25);
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_CREDITS);
        Tick(25);
        EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_CREDITS);
        EXPECT_EQ(vornMain_IsWorldOpen(), 0);
        EXPECT_EQ(ozGame_IsOpen(), 0);
        EXPECT_EQ(ozWinMain_GameHookInstalled(), 0);
        // No credits player yet: straight back towards the menu.
        EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);
    }
};

TEST_F(Level, ASampleLevelOpensPlaysDrawsAndCloses)
{
    char name[] = "orielzenith";
    char* argv[] = {name};
    ASSERT_EQ(ozMain_Startup(1, argv), 1);
    ozMain_host->getTimeMs = platTest_TimeMs;
    platTest_UseVirtualClock(1, 50000);
    platTest_CaptureFrames(1);
    stdWindow_active = 1;
    // The display setup would have chosen a mode of the device: 640 x 480 in 8 bits.
    if (!stdDisplay_deviceOpen)
    {
        ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    }
    ozDisplaySettings.modeIndex = ModeIndex(640, 480);
    ASSERT_GE(ozDisplaySettings.modeIndex, 0);

    // The first state: no intro video in the sample, so the start-up with the static world.
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_STARTUP);
    Tick(30);
    EXPECT_EQ(ozGameState_GetState(), OZGAMESTATE_STARTUP);
    EXPECT_EQ(ozGameState_RequestedState(), OZGAMESTATE_MAINMENU);

    PlayRound(0);
    int live = 0;
    {
        CountingAllocator counting(ozMain_host);
        PlayRound(1);
        live = CountingAllocator::Live();
        PlayRound(2);
        // What a round takes it gives back: the third round ends where the second did.
        EXPECT_EQ(CountingAllocator::Live(), live);
    }
    EXPECT_EQ(boxes, "");
    ozMain_Shutdown();
    platTest_CaptureFrames(0);
}
} // namespace
