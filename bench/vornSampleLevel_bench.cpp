// Frames of the sample level at 640 x 480 along a fixed camera path (the start hall, through the door and
// the corridor, up the stairs, over the pool, up the shaft and out into the yard under the sky), drawn
// by the world render driver with each rasteriser: flat (no depth buffer), depth (the depth-buffered
// fillers for everything) and span (the span buffer for the sector surfaces). The game folder is built
// from data/sample by oztool game build and unpacked from its archives. Beside them the plain texel
// gather (texel load, light-table load, store) over the same pixel count.

#include "support/memoryBuffer.h"

#include "benchReference.h"

#include "vornCamera.h"
#include "vornRender.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornModel.h"
#include "vornParticle.h"
#include "vornPuppet.h"
#include "vornSector.h"
#include "vornSprite.h"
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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int64_t PIXELS = int64_t{WIDTH} * HEIGHT;

uint32_t Le32(const std::vector<char>& bytes, size_t at)
{
    if (at + 4 > bytes.size()) return 0;
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Writes every member of a GOB archive under the folder, "\" in member names becoming folders.
bool Unpack(const std::filesystem::path& archive, const std::filesystem::path& folder)
{
    std::ifstream in(archive, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "GOB ", 4) != 0) return false;
    const size_t directory = Le32(bytes, 8);
    const uint32_t count = Le32(bytes, directory);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t entry = directory + 4 + size_t{i} * 136;
        if (entry + 136 > bytes.size()) return false;
        const uint32_t offset = Le32(bytes, entry), size = Le32(bytes, entry + 4);
        if (size_t{offset} + size > bytes.size()) return false;
        std::string name(bytes.data() + entry + 8, strnlen(bytes.data() + entry + 8, 128));
        std::replace(name.begin(), name.end(), '\\', '/');
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary).write(bytes.data() + offset, size);
    }
    return true;
}

// The sample game folder, built once per benchmark and unpacked; the working folder while it runs.
struct SampleGame
{
    std::filesystem::path folder, previous;
    bool ok = false;
    SampleGame()
    {
        folder = std::filesystem::temp_directory_path() / ("oz_bench_sample_" + std::to_string(getpid()));
        const std::string build = std::string("'") + OZTOOL_PATH + "' game build '" + OZ_SAMPLE_DIR + "' '" +
                                  (folder / "game").string() + "' >/dev/null";
        ok = std::system(build.c_str()) == 0 &&
             Unpack(folder / "game" / "resource" / "sample.gob", folder / "loose") &&
             Unpack(folder / "game" / "episode" / "sample.gob", folder / "loose");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder / "loose");
    }
    ~SampleGame()
    {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

enum eMode
{
    MODE_FLAT,
    MODE_DEPTH,
    MODE_SPAN
};

int QuietMessage(const char*, ...)
{
    return 1;
}

struct Engine
{
    tHostServices host{};
    std::vector<uint8_t> colour = std::vector<uint8_t>(PIXELS);
    std::vector<uint16_t> depth = std::vector<uint16_t>(PIXELS);
    tVBuffer colourBuffer{}, depthBuffer{};
    tsCanvas canvas{};
    vornWorld* world = nullptr;
    bool ok = false;
    bool clearsDepth = false;

    explicit Engine(eMode mode)
    {
        stdPlatform_FillHostServices(&host);
        host.printMessage = QuietMessage; // the loader's timing lines
        stdCore_Startup(&host);
        tsRender_Startup(&host);
        vornMode_Clear();
        vornWorld_Startup();
        vornMaterial_Startup();
        vornModel_Startup();
        vornPuppet_Startup();
        vornThing_Startup();
        vornSprite_Startup();
        vornParticle_Startup();
        vornTemplate_Startup();
        vornRender_Startup();
        vornCamera_Startup();
        tsRender_Open(0);
        memoryBuffer::Wrap(&colourBuffer, colour.data(), WIDTH, HEIGHT, WIDTH, 8);
        memoryBuffer::Wrap(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH,
                           16);
        tsCanvas_Init(&canvas, mode == MODE_FLAT ? 0 : TSCANVAS_DEPTH_BUFFER, &colourBuffer,
                      mode == MODE_FLAT ? nullptr : &depthBuffer, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
        world = vornWorld_New();
        vornWorld_current = world;
        ok = world && vornWorld_Load(world, "sample.ozl") && world->sectorCount >= 12;
        vornRender_Open();
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS |
                            (mode == MODE_SPAN ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
        vornCamera_Open(&canvas, 1.0f);
        clearsDepth = mode == MODE_DEPTH;
    }
    ~Engine()
    {
        vornRender_Close();
        vornCamera_Close();
        vornCamera_Shutdown();
        vornRender_Shutdown();
        vornWorld_Shutdown();
        vornTemplate_Shutdown();
        vornParticle_Shutdown();
        vornSprite_Shutdown();
        vornThing_Shutdown();
        vornPuppet_Shutdown();
        vornModel_Shutdown();
        vornMaterial_Shutdown();
        tsRender_Close();
        tsRender_Shutdown();
        stdCore_Shutdown();
    }

    // The sector whose surfaces all face the point.
    vornSector* SectorAt(const tsVector3& p) const
    {
        for (uint32_t s = 0; s < world->sectorCount; ++s)
        {
            vornSector* sector = &world->sectors[s];
            bool inside = sector->surfaceCount > 0;
            for (uint32_t i = 0; inside && i < sector->surfaceCount; ++i)
            {
                const tsFace& face = sector->firstSurface[i].face;
                const tsVector3& v = world->vertices[face.vertexIndices[0]];
                inside =
                    (p.x - v.x) * face.normal.x + (p.y - v.y) * face.normal.y + (p.z - v.z) * face.normal.z >=
                    0;
            }
            if (inside) return sector;
        }
        return nullptr;
    }

    // The game's own path, the span buffer, writes the depth of every pixel it draws without testing
    // it, and the game never clears the depth buffer between frames; only the depth mode's testing
    // fillers need a cleared buffer, as the world shots that use them clear it.
    void Frame(const tsVector3& at, vornSector* sector, float yaw, float pitch)
    {
        if (clearsDepth) std::fill(depth.begin(), depth.end(), 0);
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{pitch, yaw, 0.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        held->eyeSector = sector;
        vornCamera_SetCurrent(held);
        vornRender_NextVisFrame();
        vornCamera_Update(held);
        vornCamera_ApplyCurrent();
    }
};

struct PathPoint
{
    tsVector3 at;
    float yaw, pitch;
};
// Eye height above each floor; yaw 0 looks north, -90 east (the level runs east).
const PathPoint PATH[] = {
    {{2.0f, 2.0f, 1.6f}, -45.0f, 0.0f},    // the start hall, towards the door
    {{6.0f, 4.0f, 1.6f}, -90.0f, 0.0f},    // at the door
    {{8.5f, 4.0f, 1.6f}, -90.0f, 0.0f},    // in the doorway
    {{12.0f, 4.0f, 1.6f}, -90.0f, 0.0f},   // down the corridor
    {{16.0f, 4.0f, 1.6f}, -90.0f, 10.0f},  // at the foot of the stairs
    {{19.5f, 4.0f, 2.4f}, -90.0f, 5.0f},   // on the stairs
    {{24.0f, 4.0f, 2.6f}, -90.0f, 0.0f},   // the landing, towards the pool hall
    {{28.0f, 4.0f, 2.6f}, -90.0f, -15.0f}, // over the edge of the pool
    {{31.0f, 1.0f, 2.6f}, -30.0f, -20.0f}, // along the pool
    {{34.0f, 4.0f, 2.6f}, -90.0f, 0.0f},   // at the shaft
    {{36.5f, 4.0f, 6.6f}, -90.0f, 0.0f},   // up the shaft
    {{41.0f, 4.0f, 6.6f}, -90.0f, 0.0f},   // the upper room, towards the yard
    {{46.0f, 1.0f, 6.6f}, -30.0f, 25.0f},  // the yard, up at the sky
    {{50.0f, 7.0f, 6.6f}, 135.0f, 10.0f},  // the yard, looking back
};
constexpr int PATH_POINTS = static_cast<int>(sizeof PATH / sizeof PATH[0]);

void SampleLevelFrame(benchmark::State& state)
{
    SampleGame game;
    if (!game.ok)
    {
        state.SkipWithError("oztool could not build the sample game folder");
        return;
    }
    Engine engine(static_cast<eMode>(state.range(0)));
    if (!engine.ok)
    {
        state.SkipWithError("the sample level did not load");
        return;
    }
    vornSector* sectors[PATH_POINTS];
    for (int i = 0; i < PATH_POINTS; ++i)
        if (!(sectors[i] = engine.SectorAt(PATH[i].at)))
        {
            state.SkipWithError("a camera point lies in no sector");
            return;
        }
    int point = 0;
    for (auto _ : state)
    {
        engine.Frame(PATH[point].at, sectors[point], PATH[point].yaw, PATH[point].pitch);
        point = (point + 1) % PATH_POINTS;
        benchmark::ClobberMemory();
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(state.range(0) == MODE_FLAT ? "flat" : state.range(0) == MODE_DEPTH ? "depth" : "span");
}
BENCHMARK(SampleLevelFrame)->DenseRange(MODE_FLAT, MODE_SPAN)->Unit(benchmark::kMillisecond);

// A texel load, a light-table load and a store per pixel of the same frame size, nothing else.
void SampleLevelReferenceTexelGather(benchmark::State& state)
{
    benchReference_TexelGather(state, WIDTH, HEIGHT);
}
BENCHMARK(SampleLevelReferenceTexelGather)->Unit(benchmark::kMillisecond);
} // namespace
