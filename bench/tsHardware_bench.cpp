// One frame of a generated room at 640 x 480, drawn through the hardware path on the OpenGL device
// (Mesa's llvmpipe where there is no GPU) and through the software span buffer, in milliseconds per
// frame of wall-clock time (the device draws on threads of its own). The hardware frame includes the
// copy of its picture into the display's 16-bit back buffer, as the program shows it. Beside them the
// plain loops a frame cannot go below: clearing the 8-bit frame and copying a 32-bit picture once.

#include "support/hardwareKit.h"
#include "support/roomKit.h"

#include "stdCore.h"
#include "stdHostServices.h"
#include "stdPlatform.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

struct Library
{
    tHostServices host{};
    Library()
    {
        stdPlatform_FillHostServices(&host);
        stdCore_Startup(&host);
        tsRender_Startup(&host);
    }
    ~Library()
    {
        tsRender_Shutdown();
        stdCore_Shutdown();
    }
};

void RoomFrame(benchmark::State& state, bool hardware)
{
    Library library;
    hardwareKit::Frames frames(WIDTH, HEIGHT);
    if (!frames.Ok())
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const roomKit::Room room(WIDTH, HEIGHT, hardwareKit::TEXTURE);
    int queued = 0;
    auto queue = [&]
    { queued = room.Queue(&frames.material, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, TS_TEXTURE_PERSPECTIVE); };
    for (auto _ : state)
    {
        if (hardware)
            frames.Hardware(queue, false);
        else
            frames.Software(queue, false);
        benchmark::ClobberMemory();
    }
    state.counters["polygons"] = static_cast<double>(queued);
}
BENCHMARK_CAPTURE(RoomFrame, Hardware, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RoomFrame, Software, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void RoomFrameReferenceMemset(benchmark::State& state)
{
    std::vector<uint8_t> frame(static_cast<size_t>(WIDTH) * HEIGHT);
    for (auto _ : state)
    {
        std::memset(frame.data(), static_cast<int>(state.iterations() & 255), frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RoomFrameReferenceMemset)->Unit(benchmark::kMillisecond)->UseRealTime();

void RoomFrameReferenceCopy32(benchmark::State& state)
{
    std::vector<uint32_t> from(static_cast<size_t>(WIDTH) * HEIGHT, 0x12345678u), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RoomFrameReferenceCopy32)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
