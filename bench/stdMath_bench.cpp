// Table sine and cosine against the C library's, over the same angles. The plain loop that only reads
// the angles and writes two results per angle is the floor every variant is measured against.

#include "stdMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Three float arrays of this length come to 48 KiB, which is the memory each pass walks: the
// angles and the two result arrays.
constexpr int STDMATH_BENCH_ANGLES = 4096;
constexpr float STDMATH_BENCH_RADIANS_PER_DEGREE = 0.017453292f;

// Builds the angles on the first call and returns the same vector afterwards. The fixed seed makes
// every run and every variant work on identical input.
const std::vector<float>& Angles()
{
    static const std::vector<float> angles = []
    {
        std::vector<float> a(STDMATH_BENCH_ANGLES);
        std::mt19937 random(5);
        // Two full turns either way, so negative angles and angles beyond 360 degrees are part of
        // the measured work.
        std::uniform_real_distribution<float> degrees(-720.0f, 720.0f);
        for (float& x : a)
            x = degrees(random);
        return a;
    }();
    return angles;
}

void BM_SinCosReferenceLoop(benchmark::State& state)
{
    const std::vector<float>& angles = Angles();
    std::vector<float> sines(angles.size()), cosines(angles.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < angles.size(); ++i)
        {
            sines[i] = angles[i];
            cosines[i] = -angles[i];
        }
        // Passing the pointers out makes the compiler treat the arrays as visible elsewhere, and
        // the clobber then forces the stores to happen. Without the pair the loop could be dropped
        // as having no effect.
        benchmark::DoNotOptimize(sines.data());
        benchmark::DoNotOptimize(cosines.data());
        benchmark::ClobberMemory();
    }
    // One item is one angle with both its results, so the rates of the three benchmarks compare
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_SinCosReferenceLoop);

void BM_SinCosTable(benchmark::State& state)
{
    const std::vector<float>& angles = Angles();
    std::vector<float> sines(angles.size()), cosines(angles.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < angles.size(); ++i)
            stdMath_SinCos(angles[i], &sines[i], &cosines[i]);
        benchmark::DoNotOptimize(sines.data());
        benchmark::DoNotOptimize(cosines.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_SinCosTable);

void BM_SinCosLibrary(benchmark::State& state)
{
    const std::vector<float>& angles = Angles();
    std::vector<float> sines(angles.size()), cosines(angles.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < angles.size(); ++i)
        {
            // The angles are in degrees and the library takes radians, so this conversion is timed
            // too: 90 becomes about 1.5708.
            const float radians = angles[i] * STDMATH_BENCH_RADIANS_PER_DEGREE;
            sines[i] = std::sin(radians);
            cosines[i] = std::cos(radians);
        }
        benchmark::DoNotOptimize(sines.data());
        benchmark::DoNotOptimize(cosines.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}
BENCHMARK(BM_SinCosLibrary);
} // namespace
