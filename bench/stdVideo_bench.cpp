// Decoding a 640 x 480 cutscene: every frame of a video opened from memory, decoded and copied into a
// screen-sized destination, beside a plain memcpy of the same picture bytes into the same screen.
// Arg 0: rings moving outwards (every pixel changes, in runs of about ten); arg 1: a disc moving over a
// still background (a small part changes).

#include "stdCore.h"
#include "stdVideo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr uint32_t FRAMES = 24;
constexpr size_t PIXELS = size_t{WIDTH} * HEIGHT;

void StartHost()
{
    static tHostServices host;
    static bool started = false;
    if (started) return;
    stdCore_InitHostServices(&host);
    stdCore_Startup(&host);
    started = true;
}

std::vector<uint8_t> Pictures(int kind)
{
    std::vector<uint8_t> pictures(PIXELS * FRAMES);
    for (uint32_t f = 0; f < FRAMES; ++f)
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
            {
                const double d = std::hypot(x - WIDTH / 2.0, y - HEIGHT / 2.0);
                const double ox = WIDTH / 2.0 + 150 * std::cos(f * 0.2), oy = HEIGHT / 2.0 + 100 * std::sin(f * 0.2);
                uint8_t v = kind == 0 ? static_cast<uint8_t>((static_cast<int>(d / 10 - f * 0.5) & 31) * 8)
                                      : static_cast<uint8_t>(32 + y / 3);
                if (kind == 1 && std::hypot(x - ox, y - oy) < 60) v = 255;
                pictures[f * PIXELS + static_cast<size_t>(y) * WIDTH + x] = v;
            }
    return pictures;
}

std::vector<uint8_t> File(int kind)
{
    const std::vector<uint8_t> pictures = Pictures(kind);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i / 3);
    std::vector<tVideoFrameIn> frames(FRAMES);
    for (uint32_t f = 0; f < FRAMES; ++f)
        frames[f] = {&pictures[f * PIXELS], f == 0 ? palette.data() : nullptr, 0, nullptr, 0};
    const tVideoInfo info = {WIDTH, HEIGHT, FRAMES, 66666, 0, 0, 0};
    std::vector<uint8_t> file;
    stdVideo_Encode(&file, &info, frames.data(), FRAMES);
    return file;
}

void Decode(benchmark::State& state)
{
    StartHost();
    const std::vector<uint8_t> file = File(static_cast<int>(state.range(0)));
    std::vector<uint8_t> screen(PIXELS);
    for (auto _ : state)
    {
        tVideo* video = stdVideo_OpenMemory(file.data(), file.size());
        stdVideo_ToBuffer(video, 0, 0, WIDTH, WIDTH, HEIGHT, screen.data());
        for (uint32_t f = 0; f < FRAMES; ++f)
        {
            stdVideo_DoFrame(video);
            stdVideo_NextFrame(video);
        }
        benchmark::ClobberMemory();
        stdVideo_Close(video);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PIXELS * FRAMES));
    state.counters["fileBytes"] = static_cast<double>(file.size());
}
BENCHMARK(Decode)->Arg(0)->Arg(1);

// The same pictures' bytes copied to the screen, frame after frame.
void DecodeReferenceMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> pictures = Pictures(static_cast<int>(state.range(0)));
    std::vector<uint8_t> screen(PIXELS);
    for (auto _ : state)
    {
        for (uint32_t f = 0; f < FRAMES; ++f)
        {
            std::memcpy(screen.data(), &pictures[f * PIXELS], PIXELS);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PIXELS * FRAMES));
}
BENCHMARK(DecodeReferenceMemcpy)->Arg(0)->Arg(1);
} // namespace
