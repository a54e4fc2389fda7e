// Whole frames of the world at 640 x 480: a generated level of 50 rooms in a row (oztool world box, with
// a translucent window and a horizon sky), loaded as the engine loads it and drawn by the world render
// driver from several viewpoints (down the whole row, across one room, into a corner), each frame the
// visibility walk, the surface pass through the span buffer, the thing pass and the translucent pass.
// Beside them the plain texel gather (texel load, light-table load, store) over the same pixel count.

#include "support/memoryBuffer.h"

#include "benchReference.h"

#include "vornCamera.h"
#include "vornRender.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsCanvas.h"
#include "tsRender.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdHostServices.h"
#include "stdPlatform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int64_t PIXELS = int64_t{WIDTH} * HEIGHT;

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// The game folder of the level, made once per run in a temporary folder, which is the working folder
// while a benchmark runs (the loader names its files relative to it).
struct Level
{
    std::filesystem::path folder, previous;
    bool ok = false;
    Level()
    {
        folder = std::filesystem::temp_directory_path() / ("oz_bench_world_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "misc" / "cmp");
        std::filesystem::create_directories(folder / "mat");
        std::filesystem::create_directories(folder / "ozl");
        std::ofstream(folder / "wall.txt") << "texture checker 64 64 mips=4 a=40 b=200 size=8\ncel texture 0\n";
        const std::string tool = std::string("cd '") + folder.string() + "' && '" + OZTOOL_PATH + "' ";
        ok = Run(tool + "cmp make --builtin misc/cmp/dflt.cmp >/dev/null") &&
             Run(tool + "mat make wall.txt mat/wall.mat >/dev/null") &&
             Run(tool + "world box --rooms 50 --material wall.mat --texels 64 --window 3 --sky horizon ozl/level.ozl");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    ~Level()
    {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

struct Engine
{
    tHostServices host{};
    std::vector<uint8_t> colour = std::vector<uint8_t>(PIXELS);
    std::vector<uint16_t> depth = std::vector<uint16_t>(PIXELS);
    tVBuffer colourBuffer{}, depthBuffer{};
    tsCanvas canvas{};
    vornWorld* world = nullptr;
    bool ok = false;

    Engine()
    {
        stdPlatform_FillHostServices(&host);
        stdCore_Startup(&host);
        tsRender_Startup(&host);
        vornMode_Clear();
        vornWorld_Startup();
        vornMaterial_Startup();
        vornThing_Startup();
        vornTemplate_Startup();
        vornRender_Startup();
        vornCamera_Startup();
        tsRender_Open(0);
        memoryBuffer::Wrap(&colourBuffer, colour.data(), WIDTH, HEIGHT, WIDTH, 8);
        memoryBuffer::Wrap(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH,
                           16);
        tsCanvas_Init(&canvas, TSCANVAS_DEPTH_BUFFER, &colourBuffer, &depthBuffer, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
        world = vornWorld_New();
        vornWorld_current = world;
        ok = world && vornWorld_Load(world, "level.ozl") && world->sectorCount == 50;
        vornRender_Open();
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS);
        vornCamera_Open(&canvas, 1.0f);
    }
    ~Engine()
    {
        vornCamera_Shutdown();
        vornRender_Shutdown();
        vornWorld_Shutdown();
        vornTemplate_Shutdown();
        vornThing_Shutdown();
        vornMaterial_Shutdown();
        tsRender_Close();
        tsRender_Shutdown();
        stdCore_Shutdown();
    }

    void Frame(const tsVector3& at, float yaw, float pitch)
    {
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{pitch, yaw, 0.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        held->eyeSector = &world->sectors[static_cast<int>(at.x / 4.0f)];
        vornCamera_SetCurrent(held);
        vornRender_NextVisFrame();
        vornCamera_Update(held);
        vornCamera_ApplyCurrent();
    }
};

struct View
{
    tsVector3 at;
    float yaw, pitch;
};
const View VIEWS[] = {
    {{1.0f, 2.0f, 1.5f}, -90.0f, 0.0f},   // down the whole row
    {{5.0f, 1.0f, 1.2f}, -60.0f, -10.0f}, // down the row at an angle, through the window
    {{101.0f, 2.0f, 1.5f}, 0.0f, 20.0f},  // across one room, up at the sky
    {{198.0f, 3.5f, 0.5f}, 45.0f, 30.0f}, // into the corner at the far end
};

void WorldFrame(benchmark::State& state)
{
    Level level;
    if (!level.ok)
    {
        state.SkipWithError("oztool could not make the level");
        return;
    }
    Engine engine;
    if (!engine.ok)
    {
        state.SkipWithError("the level did not load");
        return;
    }
    const View& view = VIEWS[state.range(0)];
    uint32_t sectors = 0;
    for (auto _ : state)
    {
        engine.Frame(view.at, view.yaw, view.pitch);
        sectors = vornRender_GetStats()->sectorsDrawn;
        benchmark::ClobberMemory();
    }
    state.counters["sectors"] = static_cast<double>(sectors);
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(WorldFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A texel load, a light-table load and a store per pixel of the same frame size, nothing else.
void WorldReferenceTexelGather(benchmark::State& state)
{
    benchReference_TexelGather(state, WIDTH, HEIGHT);
}
BENCHMARK(WorldReferenceTexelGather)->Unit(benchmark::kMillisecond);
} // namespace
