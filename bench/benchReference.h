// The plain loop every frame benchmark stands beside: a texel gather through a light row over the
// same pixel count, one byte per pixel, with no set-up, clipping or depth.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace benchReference
{
constexpr int TEXTURE = 64;

// One frame of the gather. The loop is so short that where the linker happens to put it decides its
// speed: on the machines this runs on, the same loop starting at some places in a 64-byte line takes
// 1.4 to 1.9 times as long. So it is built at four places 16 bytes apart (a function aligned to 64
// bytes, then 0, 16, 32 or 48 bytes of no-operations), and the reference is the fastest of them: the
// work at its best placement, not at the linker's luck.
template <int Pad>
__attribute__((noinline, aligned(64))) void GatherFrame(uint8_t* colour, const uint8_t* texels, const uint8_t* row,
                                                        int width, int height)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile(".skip %c0, 0x90" ::"i"(Pad));
#endif
    for (int y = 0; y < height; ++y)
    {
        uint8_t* dest = colour + static_cast<size_t>(y) * width;
        uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
        const uint32_t du = static_cast<uint32_t>(0.7 * 65536), dv = 1 << 14;
        for (int x = 0; x < width; ++x)
        {
            dest[x] = row[texels[((v >> 10) & ((TEXTURE - 1) << 6)) + ((u >> 16) & (TEXTURE - 1))]];
            u += du;
            v += dv;
        }
    }
}

using tGatherFrame = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int, int);

// The placement whose best of a few frames is the shortest.
inline tGatherFrame FastestPlacement(uint8_t* colour, const uint8_t* texels, const uint8_t* row, int width, int height)
{
    const tGatherFrame placements[] = {GatherFrame<0>, GatherFrame<16>, GatherFrame<32>, GatherFrame<48>};
    tGatherFrame fastest = placements[0];
    double fastestTime = 0.0;
    for (const tGatherFrame gather : placements)
    {
        double best = 0.0;
        for (int i = 0; i < 20; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            gather(colour, texels, row, width, height);
            benchmark::ClobberMemory();
            const double time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (i == 0 || time < best) best = time;
        }
        if (gather == placements[0] || best < fastestTime)
        {
            fastest = gather;
            fastestTime = best;
        }
    }
    return fastest;
}
} // namespace benchReference

inline void benchReference_TexelGather(benchmark::State& state, int width, int height)
{
    using namespace benchReference;
    const int64_t pixels = int64_t{width} * height;
    std::vector<uint8_t> texels(TEXTURE * TEXTURE), light(64 * 256), colour(static_cast<size_t>(pixels));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(1 + (i * 2654435761u >> 7) % 255);
    for (size_t i = 0; i < light.size(); ++i)
        light[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);
    const uint8_t* row = light.data() + 40 * 256;
    const tGatherFrame gather = FastestPlacement(colour.data(), texels.data(), row, width, height);
    for (auto _ : state)
    {
        gather(colour.data(), texels.data(), row, width, height);
        benchmark::ClobberMemory();
    }
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * pixels);
}
