// The span buffer at 640 x 480: a whole flush of a projected room of a few hundred textured quads
// (queue, set-up, row sweep, span drawing and depth write), and single span families on every row of
// the screen, each beside its reference loops over the same pixels: memset of the colour bytes (and
// of the depth bytes the flush also writes) and a plain texel gather (texel load, light-table load,
// store). Read each figure as a ratio to its reference; the flush also reports frames per second.

#include "support/memoryBuffer.h"
#include "support/roomKit.h"

#include "tsRasterPoly.h"
#include "tsSpanBuffer.h"
#include "tsSpanBufferDraw.h"

#include "stdDisplay.h"
#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int LOG2_TEXTURE = 6; // 64 x 64 texels at level 0
constexpr int TEXTURE = 1 << LOG2_TEXTURE;
constexpr int MIPS = 4;
constexpr int64_t PIXELS = int64_t{WIDTH} * HEIGHT;

// A 640 x 480 canvas with a depth buffer as the current camera's, a colormap with its tables on
// 256-byte boundaries (current and display), and one mip-mapped texture in a one-cel material.
struct Screen
{
    std::vector<uint8_t> colour = std::vector<uint8_t>(WIDTH * HEIGHT);
    std::vector<uint16_t> depth = std::vector<uint16_t>(WIDTH * HEIGHT);
    std::vector<uint8_t> texels[MIPS];
    std::unique_ptr<uint8_t[]> tables = std::make_unique<uint8_t[]>(64 * 256 + 256);
    uint8_t* light;
    tVBuffer colourBuffer{};
    tVBuffer depthBuffer{};
    tVBuffer mips[MIPS]{};
    tsCanvas canvas{};
    tsCamera camera{};
    tsColormap colormap{};
    tsTexture texture{};
    tsMaterialCel cel{};
    tsMaterial material{};

    Screen()
    {
        tsSpanBuffer_BuildReciprocalTables();
        const uintptr_t base = reinterpret_cast<uintptr_t>(tables.get());
        light = tables.get() + (256 - base % 256) % 256;
        for (int i = 0; i < 64 * 256; ++i)
            light[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);

        memoryBuffer::Wrap(&colourBuffer, colour.data(), WIDTH, HEIGHT, WIDTH, 8);
        memoryBuffer::Wrap(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH,
                           16);
        tsCanvas_Init(&canvas, TSCANVAS_DEPTH_BUFFER, &colourBuffer, &depthBuffer, 0, 0, 0, 0,
                      TSCANVAS_DEPTH_SHIFT);
        camera.canvas = &canvas;
        tsCamera_SetCurrent(&camera);
        colormap.lightTable = light;
        tsColormap_current = &colormap;
        tsColormap_display = &colormap;

        for (int level = 0; level < MIPS; ++level)
        {
            const int w = TEXTURE >> level;
            texels[level].resize(static_cast<size_t>(w) * w);
            for (size_t i = 0; i < texels[level].size(); ++i)
                texels[level][i] = static_cast<uint8_t>(1 + ((i + level) * 2654435761u >> 7) % 255);
            memoryBuffer::Wrap(&mips[level], texels[level].data(), w, w, w, 8);
            texture.mips[level] = &mips[level];
        }
        texture.log2Width = LOG2_TEXTURE;
        texture.widthMask = TEXTURE - 1;
        texture.heightMask = TEXTURE - 1;
        texture.mipCount = MIPS;
        cel.flags = TSMATERIALCEL_TEXTURED;
        cel.texture = &texture;
        cel.colour = 7;
        material.celCount = 1;
        material.cels[0] = &cel;

        tsRender_SetSpanBufferMode(1);
        tsRender_SetDepthMode(TS_DEPTH_WRITE);
    }
    ~Screen()
    {
        tsCache_Reset();
        tsCamera_SetCurrent(nullptr);
        tsColormap_current = nullptr;
        tsColormap_display = nullptr;
    }
};

// The room (roomKit): a box seen from inside, its far faces cut into grids of quads, with pillars
// standing in it, projected to the screen; one texture covers 2 x 2 units.
using Room = roomKit::Room;

void Flush(benchmark::State& state, int32_t geometry, int32_t lighting, int32_t texture)
{
    Screen screen;
    const Room room(WIDTH, HEIGHT, TEXTURE);
    int queued = 0;
    for (auto _ : state)
    {
        queued = room.Queue(&screen.material, geometry, lighting, texture);
        tsCache_Flush();
        benchmark::ClobberMemory();
    }
    state.counters["polygons"] = static_cast<double>(queued);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK_CAPTURE(Flush, RoomPerspFull, TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, TS_TEXTURE_PERSPECTIVE);
BENCHMARK_CAPTURE(Flush, RoomPerspGouraud, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, TS_TEXTURE_PERSPECTIVE);
BENCHMARK_CAPTURE(Flush, RoomAffineDiffuse, TS_GEOMETRY_TEXTURE, TS_LIGHTING_DIFFUSE, TS_TEXTURE_AFFINE);
BENCHMARK_CAPTURE(Flush, RoomSolidGouraud, TS_GEOMETRY_SOLID, TS_LIGHTING_GOURAUD, TS_TEXTURE_AFFINE);

// The same room through the rasteriser without a depth buffer, polygon by polygon, far to near.
void FlushFlat(benchmark::State& state, int32_t lighting)
{
    Screen screen;
    tsRasterPoly_Startup();
    tsRender_SetSpanBufferMode(0);
    tsRender_SetDepthMode(TS_DEPTH_NONE);
    const Room room(WIDTH, HEIGHT, TEXTURE);
    int queued = 0;
    for (auto _ : state)
    {
        queued = room.Queue(&screen.material, TS_GEOMETRY_TEXTURE, lighting, TS_TEXTURE_PERSPECTIVE);
        tsCache_Flush();
        benchmark::ClobberMemory();
    }
    tsRasterPoly_Shutdown();
    tsRender_SetSpanBufferMode(1);
    tsRender_SetDepthMode(TS_DEPTH_WRITE);
    state.counters["polygons"] = static_cast<double>(queued);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK_CAPTURE(FlushFlat, RoomPerspFull, TS_LIGHTING_FULL);
BENCHMARK_CAPTURE(FlushFlat, RoomPerspGouraud, TS_LIGHTING_GOURAUD);

// ---------------------------------------------------------------------------------------------------
// References: what drawing every pixel once costs at the least.

// memset of the colour bytes and of the depth bytes of one frame.
void SpanBufferReferenceMemset(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state)
    {
        std::memset(screen.colour.data(), 7, screen.colour.size());
        std::memset(screen.depth.data(), 0x12, screen.depth.size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(SpanBufferReferenceMemset);

// A texel load, a light-table load and a store per pixel, u and v stepped in 16.16, nothing else.
void SpanBufferReferenceTexelGather(benchmark::State& state)
{
    Screen screen;
    const uint8_t* row = screen.light + 40 * 256;
    const uint8_t* texels = screen.texels[0].data();
    for (auto _ : state)
    {
        for (int y = 0; y < HEIGHT; ++y)
        {
            uint8_t* dest = screen.colour.data() + y * WIDTH;
            uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
            const uint32_t du = static_cast<uint32_t>(0.7 * 65536), dv = 1 << 14;
            for (int x = 0; x < WIDTH; ++x)
            {
                dest[x] =
                    row[texels[((v >> 10) & ((TEXTURE - 1) << LOG2_TEXTURE)) + ((u >> 16) & (TEXTURE - 1))]];
                u += du;
                v += dv;
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(SpanBufferReferenceTexelGather);

// ---------------------------------------------------------------------------------------------------
// Span families on every row of the screen, with the module texture state loaded as a list drawer
// loads it.

void Family(benchmark::State& state, tsSpanBufferDrawSpanFn span, bool gouraud)
{
    Screen screen;
    tsSpanBufferDraw_mipLevel = 0;
    tsSpanBufferDraw_texels = screen.texels[0].data();
    tsSpanBufferDraw_log2Width = LOG2_TEXTURE;
    tsSpanBufferDraw_texWidth = TEXTURE;
    tsSpanBufferDraw_uMask = (TEXTURE - 1) << 16;
    tsSpanBufferDraw_vMask = (TEXTURE - 1) << LOG2_TEXTURE;
    tsSpanBufferDraw_uBias = 0x8000;
    tsSpanBufferDraw_vBias = 0x8000;
    tsSpanBufferDraw_lightRow = gouraud ? screen.light : screen.light + 40 * 256;
    tsSpanBufferDraw_dInvZdxFixed = -44;
    // Perspective: depth from 1 to 3 across the row, about 0.7 texels a pixel.
    tsSpanBufferDraw_dInvZdx = -1.0f / (WIDTH * 1.5f);
    tsSpanBufferDraw_dUZdx = 0.7f;
    tsSpanBufferDraw_dVZdx = 0.1f;
    tsSpanBufferDraw_dInvZdx16 = 16 * tsSpanBufferDraw_dInvZdx;
    tsSpanBufferDraw_dUZdx16 = 16 * tsSpanBufferDraw_dUZdx;
    tsSpanBufferDraw_dVZdx16 = 16 * tsSpanBufferDraw_dVZdx;

    std::vector<tsSpan> rows(HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
    {
        tsSpan& s = rows[y];
        s = tsSpan{};
        s.x = 0;
        s.count = WIDTH;
        s.y = y;
        s.invZ = 1.0f;
        if (span == tsSpanBufferDraw_SpanAffineFlatW64 || span == tsSpanBufferDraw_SpanAffineGouraudW64 ||
            span == tsSpanBufferDraw_SpanAffineFullKeyed)
        {
            s.u = 0;
            s.du = static_cast<int32_t>(0.7 * 65536);
            s.v = y << 15;
            s.dv = 1 << 14;
        }
        else
        {
            s.uOverZ = 0.0f;
            s.vOverZ = static_cast<float>(y) * 0.5f;
        }
        s.light = 60 << 16;
        s.dLight = -(50 << 16) / WIDTH;
    }
    for (auto _ : state)
    {
        for (const tsSpan& s : rows)
            span(&s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK_CAPTURE(Family, AffineFlatW64, tsSpanBufferDraw_SpanAffineFlatW64, false);
BENCHMARK_CAPTURE(Family, AffineGouraudW64, tsSpanBufferDraw_SpanAffineGouraudW64, true);
BENCHMARK_CAPTURE(Family, AffineFullKeyed, tsSpanBufferDraw_SpanAffineFullKeyed, false);
BENCHMARK_CAPTURE(Family, PerspFullW64, tsSpanBufferDraw_SpanPerspFullW64, false);
BENCHMARK_CAPTURE(Family, PerspFlatW64, tsSpanBufferDraw_SpanPerspFlatW64, false);
BENCHMARK_CAPTURE(Family, PerspFlatWAny, tsSpanBufferDraw_SpanPerspFlatWAny, false);
BENCHMARK_CAPTURE(Family, PerspGouraudW64, tsSpanBufferDraw_SpanPerspGouraudW64, true);
BENCHMARK_CAPTURE(Family, PerspFullKeyed, tsSpanBufferDraw_SpanPerspFullKeyed, false);

// A record's plain perspective spans through its list drawer, one span a row on every row of the
// screen, `len` pixels long, starting on a 16-pixel run boundary (aligned 1) or five pixels past one:
// a span's fixed cost (its set-up and its partial first and last runs) against its pixels. light 0
// is flat-lit; 1 Gouraud, its light crossing a light-table row on about one span in four at 64 pixels;
// 2 Gouraud crossing a row every 32 pixels, as steep as the sample level's lit walls.
// Items are rows; SpanRowsReference below is the plain gather of the same pixels.
void SpanRows(benchmark::State& state)
{
    const int32_t len = static_cast<int32_t>(state.range(0));
    const bool gouraud = state.range(1) != 0;
    const int32_t pixelsPerRow = state.range(1) == 2 ? 32 : 256;
    const int32_t x0 = state.range(2) != 0 ? 32 : 37;
    Screen screen;
    tsSpanPoly record{};
    record.mipLevel = 0;
    record.texels = screen.texels[0].data();
    record.log2Width = LOG2_TEXTURE;
    record.texWidth = TEXTURE;
    record.uMask = (TEXTURE - 1) << 16;
    record.vMask = (TEXTURE - 1) << LOG2_TEXTURE;
    record.uBias = 0x8000;
    record.vBias = 0x8000;
    record.lightRow = gouraud ? screen.light : screen.light + 40 * 256;
    record.dInvZdxFixed = -44;
    // Depth from 1 to 3 across the screen, about 0.7 texels a pixel.
    record.dInvZdx = -1.0f / (WIDTH * 1.5f);
    record.dUZdx = 0.7f;
    record.dVZdx = 0.1f;
    record.dInvZdx16 = 16 * record.dInvZdx;
    record.dUZdx16 = 16 * record.dUZdx;
    record.dVZdx16 = 16 * record.dVZdx;
    std::vector<tsSpan> rows(HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
    {
        tsSpan& s = rows[y];
        s = tsSpan{};
        s.x = x0;
        s.count = len;
        s.y = y;
        s.invZ = 1.0f + static_cast<float>(x0) * record.dInvZdx;
        s.uOverZ = static_cast<float>(x0) * record.dUZdx;
        s.vOverZ = static_cast<float>(y) * 0.5f;
        s.light = (20 << 16) + (y % 16) * 0x4000;
        s.dLight = 0x10000 / pixelsPerRow;
        s.next = y + 1 < HEIGHT ? &rows[y + 1] : nullptr;
    }
    record.spanHead = rows.data();
    record.spanTail = &rows.back();
    const tsSpanDrawListFn draw = gouraud ? tsSpanBufferDraw_DrawListPerspGouraud : tsSpanBufferDraw_DrawListPerspFlat;
    for (auto _ : state)
    {
        draw(&record);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * HEIGHT);
}
BENCHMARK(SpanRows)->ArgNames({"len", "light", "aligned"})->ArgsProduct({{4, 8, 16, 32, 64, 128}, {0, 1, 2}, {0, 1}});

// SpanRows's reference: the same rows gathered as SpanBufferReferenceTexelGather gathers, a texel
// load, a light-table load and a store per pixel, with no depth and no division.
void SpanRowsReference(benchmark::State& state)
{
    const int32_t len = static_cast<int32_t>(state.range(0));
    Screen screen;
    const uint8_t* row = screen.light + 40 * 256;
    const uint8_t* texels = screen.texels[0].data();
    for (auto _ : state)
    {
        for (int y = 0; y < HEIGHT; ++y)
        {
            uint8_t* dest = screen.colour.data() + y * WIDTH + 37;
            uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
            const uint32_t du = static_cast<uint32_t>(0.7 * 65536), dv = 1 << 14;
            for (int32_t x = 0; x < len; ++x)
            {
                dest[x] =
                    row[texels[((v >> 10) & ((TEXTURE - 1) << LOG2_TEXTURE)) + ((u >> 16) & (TEXTURE - 1))]];
                u += du;
                v += dv;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * HEIGHT);
}
BENCHMARK(SpanRowsReference)->ArgName("len")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128);

// The depth pass of the plain modes, every row, beside the memset of the same depth bytes above.
void DepthWrite(benchmark::State& state)
{
    Screen screen;
    tsSpanBufferDraw_dInvZdxFixed = -44;
    std::vector<tsSpan> rows(HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
    {
        rows[y] = tsSpan{};
        rows[y].count = WIDTH;
        rows[y].y = y;
        rows[y].invZ = 0.9f;
    }
    for (auto _ : state)
    {
        for (const tsSpan& s : rows)
            tsSpanBufferDraw_WriteSpanDepth(&s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(DepthWrite);
} // namespace
