// Frames of the sample episode's levels at 640 x 480, drawn by the world render driver with each
// rasteriser: flat (no depth buffer), depth (the depth-buffered fillers for everything) and span (the
// span buffer for the sector surfaces, the game's software path), and through the hardware path (the
// OpenGL device, Mesa's llvmpipe where there is no GPU, timed by the wall clock as the device draws on
// threads of its own). SampleLevelFrame follows a fixed camera path through the first level; LevelFrame
// runs every single-player level that the built episode file lists, along a path through its sectors.
// The game folder is built from data/sample by oztool game build and unpacked from its archives.
// Beside them the plain texel gather (texel load, light-table load, store) over the same pixel count.

#include "support/memoryBuffer.h"

#include "benchReference.h"

#include "ozEpisode.h"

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
#include "tsColormap.h"
#include "tsRender.h"

#include "std3D.h"
#include "stdCore.h"
#include "stdDisplay.h"
#include "stdHostServices.h"
#include "stdPlatform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// The sample game folder, built and unpacked once for the whole program, removed at its end.
struct SampleGame
{
    std::filesystem::path folder, loose;
    bool ok = false;
    SampleGame()
    {
        folder = std::filesystem::temp_directory_path() / ("oz_bench_sample_" + std::to_string(getpid()));
        loose = folder / "loose";
        const std::string build = std::string("'") + OZTOOL_PATH + "' game build '" + OZ_SAMPLE_DIR + "' '" +
                                  (folder / "game").string() + "' >/dev/null";
        ok = std::system(build.c_str()) == 0 && Unpack(folder / "game" / "resource" / "sample.gob", loose) &&
             Unpack(folder / "game" / "episode" / "sample.gob", loose);
    }
    ~SampleGame()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

const SampleGame& Game()
{
    static const SampleGame game;
    return game;
}

// The game folder as the working folder while a benchmark runs.
struct InGame
{
    std::filesystem::path previous = std::filesystem::current_path();
    InGame() { std::filesystem::current_path(Game().loose); }
    ~InGame() { std::filesystem::current_path(previous); }
};

int QuietMessage(const char*, ...)
{
    return 1;
}

// The single-player levels of the sample episode, in the order its file lists them, read by the
// game's own episode reader.
std::vector<std::string> EpisodeLevels()
{
    std::vector<std::string> levels;
    if (!Game().ok) return levels;
    const InGame in;
    tHostServices host{};
    stdPlatform_FillHostServices(&host);
    host.printMessage = QuietMessage;
    stdCore_Startup(&host);
    ozEpisodeSeq seq{};
    if (ozEpisode_Load(&seq))
        for (int i = 0; i < seq.count; ++i)
            if (seq.entries[i].kind == OZEPISODE_KIND_LEVEL &&
                std::find(levels.begin(), levels.end(), seq.entries[i].fileName) == levels.end())
                levels.emplace_back(seq.entries[i].fileName);
    ozEpisode_Free(&seq);
    stdCore_Shutdown();
    return levels;
}

enum eMode
{
    MODE_FLAT,
    MODE_DEPTH,
    MODE_SPAN,
    MODE_HARDWARE
};
constexpr const char* MODE_NAMES[] = {"flat", "depth", "span", "hardware"};

// The display mode of the frame's size and the OpenGL device over it, as the game opens them.
bool OpenDevice()
{
    if (!stdDisplay_Startup() || !stdDisplay_OpenDevice(0)) return false;
    bool set = false;
    for (int i = 0; i < stdDisplay_numModes && !set; ++i)
    {
        const tVideoFormat& f = stdDisplay_modes[i].format;
        if (f.width == WIDTH && f.height == HEIGHT && f.colorFormat.bitsPerPixel == 16)
            set = stdDisplay_SetMode(i, nullptr, 0) != 0;
    }
    std3D_SetDriver(nullptr);
    return set && std3D_EnumerateDevices() && std3D_OpenDevice(0, 1);
}

void CloseDevice()
{
    std3D_CloseDevice();
    std3D_ReleaseDirect3D();
    stdDisplay_CloseAll();
    stdDisplay_Shutdown();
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
    bool started = false;
    bool clearsDepth = false;

    bool hardware = false;

    Engine(eMode mode, const char* level)
    {
        stdPlatform_FillHostServices(&host);
        host.printMessage = QuietMessage; // the loader's timing lines
        stdCore_Startup(&host);
        tsRender_Startup(&host);
        hardware = mode == MODE_HARDWARE;
        if (hardware && !OpenDevice()) return;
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
        tsRender_Open(hardware ? 1 : 0);
        memoryBuffer::Wrap(&colourBuffer, colour.data(), WIDTH, HEIGHT, WIDTH, 8);
        memoryBuffer::Wrap(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH,
                           16);
        // The hardware path draws into the device and keeps its depth there; the canvas only frames it.
        if (hardware)
            tsCanvas_Init(&canvas, TSCANVAS_DEPTH_BUFFER, &stdDisplay_backBuffer, nullptr, 0, 0, 0, 0,
                          TSCANVAS_DEPTH_SHIFT);
        else
            tsCanvas_Init(&canvas, mode == MODE_FLAT ? 0 : TSCANVAS_DEPTH_BUFFER, &colourBuffer,
                          mode == MODE_FLAT ? nullptr : &depthBuffer, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
        world = vornWorld_New();
        vornWorld_current = world;
        ok = world && vornWorld_Load(world, level) && world->sectorCount > 0;
        vornRender_Open();
        if (hardware)
        {
            const tRect viewport{0, 0, WIDTH, HEIGHT};
            std3D_SetViewport(&viewport);
            vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | VORN_RENDER_SPLIT_SURFACES | VORN_RENDER_NO_SPAN_BUFFER);
            vornRender_RefreshColormaps(nullptr);
            tsRender_SetFlags(tsRender_GetFlags() | TS_RENDER_CLEAR_DEPTH);
        }
        else
            vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS |
                                (mode == MODE_SPAN ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
        vornCamera_Open(&canvas, 1.0f);
        clearsDepth = mode == MODE_DEPTH;
        started = true;
    }
    ~Engine()
    {
        if (started)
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
        }
        if (hardware) CloseDevice();
        tsRender_Shutdown();
        stdCore_Shutdown();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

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
    // fillers need a cleared buffer, as the world shots that use them clear it. The hardware path
    // clears the device's depth and brings its picture into the display's back buffer, as the game's
    // frame does.
    void Frame(const tsVector3& at, vornSector* sector, float yaw, float pitch)
    {
        if (clearsDepth) std::fill(depth.begin(), depth.end(), 0);
        if (hardware) tsRender_BeginFrame();
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{pitch, yaw, 0.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        held->eyeSector = sector;
        vornCamera_SetCurrent(held);
        vornRender_NextVisFrame();
        vornCamera_Update(held);
        vornCamera_ApplyCurrent();
        if (hardware) tsRender_EndFrame();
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
struct Stop
{
    vornSector* sector;
    PathPoint point;
};

// Counts the frames and the pixels of a frame benchmark.
void Count(benchmark::State& state, const char* label)
{
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * PIXELS);
    state.SetLabel(label);
}

void Run(benchmark::State& state, Engine& engine, const std::vector<Stop>& stops)
{
    // One untimed pass: the device's textures are made at a material's first drawing, as they stay
    // resident in the game.
    for (const Stop& stop : stops)
        engine.Frame(stop.point.at, stop.sector, stop.point.yaw, stop.point.pitch);
    size_t at = 0;
    for (auto _ : state)
    {
        const Stop& stop = stops[at];
        engine.Frame(stop.point.at, stop.sector, stop.point.yaw, stop.point.pitch);
        at = (at + 1) % stops.size();
        benchmark::ClobberMemory();
    }
}

void SampleLevelFrame(benchmark::State& state)
{
    if (!Game().ok)
    {
        state.SkipWithError("oztool could not build the sample game folder");
        return;
    }
    const InGame in;
    const std::vector<std::string> levels = EpisodeLevels();
    Engine engine(static_cast<eMode>(state.range(0)), levels.empty() ? "" : levels[0].c_str());
    if (!engine.ok || engine.world->sectorCount < 12)
    {
        state.SkipWithError("the sample level did not load");
        return;
    }
    std::vector<Stop> stops;
    for (const PathPoint& p : PATH)
    {
        vornSector* sector = engine.SectorAt(p.at);
        if (!sector)
        {
            state.SkipWithError("a camera point lies in no sector");
            return;
        }
        stops.push_back({sector, p});
    }
    Run(state, engine, stops);
    Count(state, MODE_NAMES[state.range(0)]);
}
BENCHMARK(SampleLevelFrame)->DenseRange(MODE_FLAT, MODE_SPAN)->Unit(benchmark::kMillisecond);

// A walk through any level: from the middle of each sector in turn towards the middle of the next,
// looking no more than 30 degrees up or down (yaw 0 looks along +y, -90 along +x).
std::vector<Stop> SectorWalk(const Engine& engine)
{
    std::vector<Stop> stops;
    const vornWorld* world = engine.world;
    for (uint32_t s = 0; s < world->sectorCount; ++s)
    {
        const tsVector3 at = world->sectors[s].center;
        const tsVector3 to = world->sectors[(s + 1) % world->sectorCount].center;
        const float dx = to.x - at.x, dy = to.y - at.y, dz = to.z - at.z;
        const float flat = std::sqrt(dx * dx + dy * dy);
        const float yaw = flat > 0.0f ? std::atan2(-dx, dy) * 57.29578f : 0.0f;
        const float pitch = std::clamp(std::atan2(dz, flat) * 57.29578f, -30.0f, 30.0f);
        if (vornSector* sector = engine.SectorAt(at)) stops.push_back({sector, {at, yaw, pitch}});
    }
    return stops;
}

void LevelFrame(benchmark::State& state, const std::string& level, eMode mode)
{
    const InGame in;
    Engine engine(mode, level.c_str());
    if (mode == MODE_HARDWARE && !engine.started)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    if (!engine.ok)
    {
        state.SkipWithError("the level did not load");
        return;
    }
    const std::vector<Stop> stops = SectorWalk(engine);
    if (stops.empty())
    {
        state.SkipWithError("no sector holds its own middle");
        return;
    }
    Run(state, engine, stops);
    // The stop count goes in the label: the CSV report wants the same counters on every benchmark.
    Count(state, (level + " " + MODE_NAMES[mode] + ", " + std::to_string(stops.size()) + " stops").c_str());
}

// Every level of the episode in every mode, registered when the program starts, so that a level the
// episode file gains is measured without naming it here.
const int registered = []
{
    const std::vector<std::string> levels = EpisodeLevels();
    if (levels.empty())
        benchmark::RegisterBenchmark("LevelFrame", [](benchmark::State& state)
                                     { state.SkipWithError("the sample episode lists no level"); });
    for (const std::string& level : levels)
        for (const eMode mode : {MODE_FLAT, MODE_DEPTH, MODE_SPAN, MODE_HARDWARE})
        {
            auto* b = benchmark::RegisterBenchmark(("LevelFrame/" + level + "/" + MODE_NAMES[mode]).c_str(),
                                                   [level, mode](benchmark::State& state)
                                                   { LevelFrame(state, level, mode); });
            b->Unit(benchmark::kMillisecond);
            if (mode == MODE_HARDWARE) b->UseRealTime();
        }
    return static_cast<int>(levels.size());
}();

// A texel load, a light-table load and a store per pixel of the same frame size, nothing else.
void SampleLevelReferenceTexelGather(benchmark::State& state)
{
    benchReference_TexelGather(state, WIDTH, HEIGHT);
}
BENCHMARK(SampleLevelReferenceTexelGather)->Unit(benchmark::kMillisecond);
} // namespace
