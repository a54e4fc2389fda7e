// Video-buffer copies and fills of a whole 640 x 480 8-bit screen, each beside the memcpy or memset of
// the same bytes, so the cost of clipping, keying and the row walk is read as a ratio.

#include "stdDisplay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// A memory buffer over a vector, as the display's own buffers are records over memory it owns.
struct Screen
{
    std::vector<uint8_t> memory = std::vector<uint8_t>(WIDTH * HEIGHT);
    tVBuffer buffer{};
    Screen()
    {
        buffer.kind = STDDISPLAY_VBUFFER_MEMORY;
        buffer.lockCount = 1;
        buffer.format.width = WIDTH;
        buffer.format.height = HEIGHT;
        buffer.format.bytesPerRow = WIDTH;
        buffer.format.pixelsPerRow = WIDTH;
        buffer.format.size = WIDTH * HEIGHT;
        buffer.format.colorFormat.bitsPerPixel = 8;
        buffer.pixels = memory.data();
        for (size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i * 7 % 13); // about one pixel in 13 is the key 0
    }
};

void Copy(benchmark::State& state)
{
    Screen src, dst;
    const int flags = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        stdDisplay_VBufferCopy(&dst.buffer, &src.buffer, 0, 0, nullptr, flags);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(Copy)->Arg(0)->Arg(STDDISPLAY_COPY_KEYED);

void CopyReferenceMemcpy(benchmark::State& state)
{
    Screen src, dst;
    for (auto _ : state)
    {
        std::memcpy(dst.memory.data(), src.memory.data(), WIDTH * HEIGHT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(CopyReferenceMemcpy);

void Fill(benchmark::State& state)
{
    Screen dst;
    for (auto _ : state)
    {
        stdDisplay_VBufferFill(&dst.buffer, 3, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(Fill);

void FillReferenceMemset(benchmark::State& state)
{
    Screen dst;
    for (auto _ : state)
    {
        std::memset(dst.memory.data(), 3, WIDTH * HEIGHT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(FillReferenceMemset);
} // namespace
