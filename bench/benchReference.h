// The plain loop every frame benchmark stands beside: a texel gather through a light row over the
// same pixel count, one byte per pixel, with no set-up, clipping or depth.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

inline void benchReference_TexelGather(benchmark::State& state, int width, int height)
{
    constexpr int TEXTURE = 64;
    const int64_t pixels = int64_t{width} * height;
    std::vector<uint8_t> texels(TEXTURE * TEXTURE), light(64 * 256), colour(static_cast<size_t>(pixels));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(1 + (i * 2654435761u >> 7) % 255);
    for (size_t i = 0; i < light.size(); ++i)
        light[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);
    const uint8_t* row = light.data() + 40 * 256;
    for (auto _ : state)
    {
        for (int y = 0; y < height; ++y)
        {
            uint8_t* dest = colour.data() + static_cast<size_t>(y) * width;
            uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
            const uint32_t du = static_cast<uint32_t>(0.7 * 65536), dv = 1 << 14;
            for (int x = 0; x < width; ++x)
            {
                dest[x] = row[texels[((v >> 10) & ((TEXTURE - 1) << 6)) + ((u >> 16) & (TEXTURE - 1))]];
                u += du;
                v += dv;
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * pixels);
}
