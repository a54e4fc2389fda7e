// The pool allocator against the system allocator, on the same request sizes in the same order.
// Each pool figure sits beside its malloc/free reference, so the ratio is read from one run.

#include "stdMemory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A fixed mix of small record sizes (8..512 bytes, biased small), as a level's names, entries and
// script values would ask for.
std::vector<size_t> RequestSizes(size_t count)
{
    std::vector<size_t> sizes(count);
    uint32_t seed = 12345;
    for (size_t& size : sizes)
    {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = (seed >> 16) & 0x7FFF;
        size = 8 + (r % 4 == 0 ? r % 505 : r % 57);
    }
    return sizes;
}

// Keeps `live` blocks allocated and replaces one per step, so frees land between live neighbours.
template <void* (*Alloc)(size_t), void (*Free)(void*)> void Churn(benchmark::State& state)
{
    const size_t live = static_cast<size_t>(state.range(0));
    const std::vector<size_t> sizes = RequestSizes(4096);
    std::vector<void*> slots(live, nullptr);
    for (size_t i = 0; i < live; i++)
        slots[i] = Alloc(sizes[i]);

    size_t step = 0;
    for (auto _ : state)
    {
        const size_t slot = (step * 7) % live;
        Free(slots[slot]);
        slots[slot] = Alloc(sizes[step % sizes.size()]);
        benchmark::DoNotOptimize(slots[slot]);
        step++;
    }
    for (void* p : slots)
        Free(p);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// One allocation and its free, nothing else alive.
template <void* (*Alloc)(size_t), void (*Free)(void*)> void Pair(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = Alloc(size);
        benchmark::DoNotOptimize(p);
        Free(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void* SystemAlloc(size_t size)
{
    return malloc(size);
}

void SystemFree(void* p)
{
    free(p);
}

void BM_MemoryPoolChurn(benchmark::State& state)
{
    Churn<stdMemory_Alloc, stdMemory_Free>(state);
}
void BM_MemoryMallocChurn(benchmark::State& state)
{
    Churn<SystemAlloc, SystemFree>(state);
}
void BM_MemoryPoolPair(benchmark::State& state)
{
    Pair<stdMemory_Alloc, stdMemory_Free>(state);
}
void BM_MemoryMallocPair(benchmark::State& state)
{
    Pair<SystemAlloc, SystemFree>(state);
}
} // namespace

BENCHMARK(BM_MemoryPoolChurn)->Arg(16)->Arg(256)->Arg(2048);
BENCHMARK(BM_MemoryMallocChurn)->Arg(16)->Arg(256)->Arg(2048);
BENCHMARK(BM_MemoryPoolPair)->Arg(24)->Arg(4096)->Arg(8192);
BENCHMARK(BM_MemoryMallocPair)->Arg(24)->Arg(4096)->Arg(8192);
