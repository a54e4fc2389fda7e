#pragma once
// Shared by the engine tests that run the whole engine: a host whose clock is virtual and whose file
// slots look inside a scratch game folder, every live block counted, the render library and the engine
// started as the game layer starts them (the render library, the engine's one module table, the
// cameras), box worlds made by oztool, and an 8-bit canvas with a depth buffer that the cameras draw
// into.

#include "Engine/renderKit.h"
#include "support/countingAllocator.h"
#include "support/testFolder.h"
#include "support/testHost.h"
#include "tools/oztool/runTool.h"

#include "vornCamera.h"
#include "vornMain.h"
#include "vornRender.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornWorld.h"

#include "tsRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engineKit
{
inline uint32_t now = 0;
inline uint32_t Clock()
{
    return now;
}
} // namespace engineKit

class EngineTest : public ::testing::Test
{
protected:
    EngineTest() : counting(&host.table)
    {
        renderKit::root = folder.Path();
        renderKit::realOpen = host.table.fileOpen;
        host.table.fileOpen = renderKit::FolderOpen;
        engineKit::now = 1000;
        host.table.getTimeMs = engineKit::Clock;
        // No sound card here: the sound device opens OpenAL's silent output instead of searching.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // A level's start save goes to the user's folder: the test's own.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldUserFolder = old;
        setenv("XDG_DATA_HOME", folder.Path("user").c_str(), 1);
        baseline = CountingAllocator::Live();
    }

    ~EngineTest() override
    {
        if (engineStarted) StopEngine();
        vornMode_Clear();
        host.table.fileOpen = renderKit::realOpen;
        if (oldUserFolder.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldUserFolder.c_str(), 1);
    }

    // The order the game layer keeps: the render library, the engine, the cameras on the canvas.
    void StartEngine(int expected = 1)
    {
        tsRender_Startup(&host.table);
        tsRender_Open(0);
        EXPECT_EQ(expected, vornMain_Startup(&host.table));
        vornCamera_Startup();
        vornCamera_Open(&canvas.canvas, 1.0f);
        engineStarted = true;
    }

    void StopEngine()
    {
        vornMain_CloseWorld();
        vornMain_FreeStaticWorld();
        vornCamera_Close();
        vornCamera_Shutdown();
        vornMain_Shutdown();
        tsRender_Close();
        tsRender_Shutdown();
        engineStarted = false;
    }

    void Tool(const std::vector<std::string>& args)
    {
        const ToolRun run = RunTool(folder.Path(), args);
        ASSERT_EQ(0, run.exitCode) << run.err;
    }

    // The builtin colormap and a checker material for the walls.
    void WriteAssets()
    {
        folder.Write("misc/cmp/.keep", "");
        folder.Write("mat/.keep", "");
        folder.Write("ozl/.keep", "");
        Tool({"cmp", "make", "--builtin", "misc/cmp/dflt.cmp"});
        folder.Write("wall.txt", "texture checker 16 16 mips=2 a=40 b=200 size=4\ncel texture 0\n");
        Tool({"mat", "make", "wall.txt", "mat/wall.mat"});
    }

    // ozl/<name> as "world box" writes it with the arguments given and the checker material.
    void WriteBox(const std::string& name, std::vector<std::string> args)
    {
        std::vector<std::string> command{"world", "box", "--material", "wall.mat", "--texels", "16"};
        command.insert(command.end(), args.begin(), args.end());
        command.push_back("ozl/" + name);
        Tool(command);
    }

    // The held camera at a point of the current world, looking along yaw and pitch, made current.
    void HoldCamera(const tsVector3& at, float yaw, float pitch)
    {
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{pitch, yaw, 0.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        held->eyeSector = renderKit::SectorAt(vornWorld_current, at);
        ASSERT_NE(nullptr, held->eyeSector);
        ASSERT_EQ(1, vornCamera_SetCurrent(held));
    }

    // One engine frame on the virtual clock: the clock moves on, the engine ticks.
    int Tick(uint32_t ms)
    {
        engineKit::now += ms;
        return vornMain_Tick();
    }

    TestHost host;
    CountingAllocator counting;
    TestFolder folder;
    renderKit::Canvas canvas{64, 48, true};
    int baseline = 0;
    bool engineStarted = false;
    std::string oldUserFolder;
};
