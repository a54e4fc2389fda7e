// The whole game layer over the real engine, headless: the program's start-up in the sample game
// folder, a new game of the sample episode whose level opens, ticks and draws through the play display
// (view sizes, gamma levels, a screenshot into the user folder), ends into the credits and closes
// again; a second round takes no more memory than the first.

#include "ozDevConsole.h"
#include "ozGame.h"
#include "ozGameState.h"
#include "ozHotkeys.h"
#include "ozMain.h"
#include "ozWinMain.h"

#include "gameTest.h"
#include "programKit.h"
#include "support/countingAllocator.h"
#include "support/sampleGame.h"
#include "support/scopedEnv.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdWindow.h"
#include "vornControl.h"
#include "vornMain.h"
#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsCanvas.h"
#include "tsMatrix.h"

#include "platInput.h"
#include "platSystem.h"
#include "platTest.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
class Level : public SampleGameTest
{
protected:
    // The program started with the words after its name, its frames kept, and its display device open
    // with the mode a display setup would have chosen, 640 x 480 in 8 bits: 1 when all went well.
    int StartAt640By480(std::vector<std::string> words = {})
    {
        if (StartProgram(std::move(words)) != 1) return 0;
        platTest_CaptureFrames(1);
        if (!stdDisplay_deviceOpen && stdDisplay_OpenDevice(0) != 1) return 0;
        ozDisplaySettings.modeIndex = ModeIndex(640, 480);
        return ozDisplaySettings.modeIndex >= 0;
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
        ASSERT_NE(NewSampleGame(), nullptr);
        ASSERT_EQ(ozGame_IsOpen(), 1);
        EXPECT_STREQ(vornWorld_current->fileName, "sample.ozl");
        for (int i = 0; i < 10; ++i)
            Tick(25);
        ASSERT_NE(vornWorld_current->localPlayer, nullptr);
        // View 5 of 640 x 480: the world inside the view rectangle, outside it nothing but the head-up
        // display's two panels of 120 x 60 in the bottom corners.
        EXPECT_GT(Drawn(90, 0, 549, 344), 1000) << round;
        EXPECT_EQ(Drawn(0, 0, 89, 419), 0) << round;
        EXPECT_EQ(Drawn(0, 345, 639, 419), 0) << round;
        EXPECT_EQ(Drawn(120, 420, 519, 479), 0) << round;
        EXPECT_EQ(Drawn(0, 420, 119, 479), 120 * 60) << round;
        EXPECT_EQ(Drawn(520, 420, 639, 479), 120 * 60) << round;

        ozGame_GrowView();
        ozGame_GrowView();
        Tick(25);
        EXPECT_EQ(ozDisplaySettings.viewSize, 7);
        EXPECT_GT(Drawn(40, 30, 599, 449), 200000) << round; // 560 x 420 at the centre
        EXPECT_EQ(Drawn(0, 0, 39, 419), 0) << round;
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

        // The level asks to end: its end screens and the cutscene after it, then the second level,
        // whose end leads through the closing cutscene to the credits (the last entry's goto is -1).
        vornMain_RequestEndLevel();
        Tick(25);
        LeaveThroughTheVaultsToTheCredits();
        EXPECT_EQ(vornMain_IsWorldOpen(), 0);
        EXPECT_EQ(ozGame_IsOpen(), 0);
        EXPECT_EQ(ozWinMain_GameHookInstalled(), 0);
    }
};

TEST_F(Level, ASampleLevelOpensPlaysDrawsAndCloses)
{
    ASSERT_EQ(StartAt640By480(), 1);

    // The first state: the intro video, left for the start-up with the static world.
    PastTheIntro();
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

// The statistics line of "-dispStats" counts what the frame drew: it changes with what the player
// looks at, and it counts the things the tick freed.
namespace
{
std::vector<std::string> statsLines;

struct Stats
{
    float rate = 0;
    int share = 0, sectors = -1, withSurfaces = -1, things = -1, polygons = -1, sector = -2, freed = -1;
};

Stats Parse(const std::string& line)
{
    Stats s;
    const int read =
        std::sscanf(line.c_str(), "%f (%d%%)f %ds %da %dz %dp %d curSector %d fo", &s.rate, &s.share,
                    &s.sectors, &s.withSurfaces, &s.things, &s.polygons, &s.sector, &s.freed);
    EXPECT_EQ(read, 8) << line;
    return s;
}
} // namespace

TEST_F(Level, TheStatisticsLineCountsWhatTheFrameDrew)
{
    ASSERT_EQ(StartAt640By480({"-dispStats"}), 1);
    // The engine draws the world as the program has it; the line is recorded instead of shown.
    static const tOzFrameHooks hooks = {vornMain_DrawFrame,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        [](const char* text) { statsLines.push_back(text); },
                                        nullptr,
                                        nullptr};
    ozGame_SetFrameHooks(&hooks);
    statsLines.clear();
    PastTheIntro();
    vornThing* player = NewSampleGame();
    ASSERT_NE(player, nullptr);

    // Puts the player near the first room's corner, turned to the yaw, and plays until the next line;
    // more than a second passes per line.
    auto lineFacing = [&](float yaw)
    {
        tsMatrix34 m;
        const tsVector3 angles{0.0f, yaw, 0.0f};
        const tsVector3 zero{};
        const tsVector3 nearCorner{2.0f, 2.0f, 0.9f};
        tsMatrix_BuildFromAnglesAndPos34(&m, &angles, &zero);
        vornThing_SetPosOrient(player, &nearCorner, &m);
        statsLines.clear();
        for (int i = 0; i < 60 && statsLines.empty(); ++i)
            Tick(25);
        EXPECT_EQ(statsLines.size(), 1u);
        return statsLines.empty() ? Stats{} : Parse(statsLines.back());
    };
    // Into the corner of the first room: its walls alone. Toward the crate, the lamp and the door: more
    // of the level and its things.
    const Stats corner = lineFacing(135.0f);
    const Stats open = lineFacing(-45.0f);
    EXPECT_EQ(corner.sectors, 1);
    EXPECT_EQ(corner.things, 0);
    EXPECT_GT(open.sectors, corner.sectors); // the doorway and the corridor beyond it
    EXPECT_EQ(open.withSurfaces, 0);         // the door slides into a wall: it is depth-tested
    EXPECT_GE(open.things, 3);               // the crate, the lamp and the door in the thing pass
    EXPECT_GT(corner.polygons, 0);
    EXPECT_NE(open.polygons, corner.polygons);
    EXPECT_GT(open.rate, 30.0f); // a frame every 25 ms
    for (const Stats& s : {corner, open})
    {
        EXPECT_EQ(s.sector, static_cast<int>(player->sector->index));
        EXPECT_EQ(s.freed, 0);
    }

    // A thing removed just before the frame that shows the next line: that frame's tick frees it. A
    // line came with the last frame, so the next one comes 41 frames of 25 ms later.
    vornThing* crate = nullptr;
    for (int32_t i = 0; i <= vornWorld_current->highestThing; ++i)
        if (vornWorld_current->things[i].type != VORNTHING_FREE && &vornWorld_current->things[i] != player &&
            vornWorld_current->things[i].type != VORNTHING_PLAYER)
        {
            crate = &vornWorld_current->things[i];
            break;
        }
    ASSERT_NE(crate, nullptr);
    statsLines.clear();
    for (int i = 0; i < 40; ++i)
        Tick(25);
    EXPECT_TRUE(statsLines.empty());
    vornThing_Destroy(crate);
    Tick(25);
    ASSERT_EQ(statsLines.size(), 1u);
    EXPECT_EQ(Parse(statsLines[0]).freed, 1) << statsLines[0];

    ozGame_SetFrameHooks(nullptr);
    ozMain_Shutdown();
}
} // namespace

// The hot keys in play: each shows its message line (GAME_SCREENSIZE, GAME_GAMMA, GAME_SCREENSHOT) on
// the frame, pinned by frame hashes of our own (OZ_PRINT_HASHES=1 prints a run's, to renew them on
// purpose). With the view made smaller the lines stand above it, outside what the world redraws: five
// seconds on they have gone and their rows show the fill colour again.
namespace
{
// The key of a control function's first plain key binding, -1 when it has none.
int KeyOf(int function)
{
    for (int i = 0; i < vornControl_GetBindingCount(function); ++i)
    {
        const vornControlBinding* b = vornControl_GetBinding(function, i);
        if ((b->flags & VORNCONTROL_BIND_KEY) && !(b->flags & VORNCONTROL_BIND_INVERTED) && b->code < 256)
            return b->code;
    }
    return -1;
}
} // namespace

TEST_F(Level, TheHotKeysShowTheirMessageLinesAndTheLinesGoAgain)
{
    ASSERT_EQ(StartAt640By480(), 1);
    PastTheIntro();
    ASSERT_NE(NewSampleGame(), nullptr);
    // The pictures below are of the level as it stands after its first quarter second of play.
    for (int i = 0; i < 9; ++i)
        Tick(25);
    // No player profile chose a control set: the default one.
    vornControl_SetDefaultBindings();
    std::map<std::string, uint64_t> hashes;
    auto press = [&](int function, const char* what)
    {
        const int key = KeyOf(function);
        ASSERT_GE(key, 0) << what;
        platInput_OnKey(key, 1);
        Tick(25);
        platInput_OnKey(key, 0);
        Tick(25);
        Tick(25);
        hashes[what] = programKit::FrameHash();
    };
    press(OZHOTKEY_DECREASE, "smaller");
    press(OZHOTKEY_DECREASE, "smaller again");
    EXPECT_EQ(ozDisplaySettings.viewSize, 3);
    press(OZHOTKEY_GAMMA, "gamma");
    EXPECT_EQ(ozDisplaySettings.gammaLevel, 1);
    press(OZHOTKEY_SCREENSHOT, "screenshot");
    EXPECT_TRUE(game.Exists("user/orielzenith/OSHOT000.PCX"));
    const tsCanvas* view = ozGame_GetCanvas();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->y1, 40);
    // Three lines above the view now, centred.
    EXPECT_GT(Drawn(0, 0, 639, view->y1 - 1), 0);
    for (int i = 0; i < 5 * 40 + 10; ++i)
        Tick(25);
    EXPECT_EQ(ozDevConsole_GetLineCount(), 0);
    EXPECT_EQ(Drawn(0, 0, 639, view->y1 - 1), 0) << "a line outlived its time above the view";
    hashes["gone"] = programKit::FrameHash();

    programKit::PrintHashes(hashes, "        ");
    // Renewed on purpose when the player came to stand lower with its first-person hilt raised to its eyes,
    // and when polygons meeting along a line came to cover each pixel once (pixels along nearly level edges
    // changed owner).
    const std::map<std::string, uint64_t> golden = {
        {"gamma", 0x76E10F8AE1BC8EBAull},      {"gone", 0x08E770A27B02F57Dull},
        {"screenshot", 0xD3F5CCEBDE6C6FBFull}, {"smaller", 0x2D28E5CE6443792Cull},
        {"smaller again", 0xF4E144FB1BD265A5ull},
    };
    EXPECT_EQ(hashes, golden);
    ozMain_Shutdown();
    platTest_CaptureFrames(0);
}
