// Depth-tested span drawers on every row of a 640 x 480 8-bit screen with its 16-bit depth buffer, beside
// a plain texel gather with a depth compare over the same pixels (depth value, compare, texel load,
// colour and depth stores). Each pass first restores the depth buffer from a copy, in the reference as
// in the drawers, so every pass meets the same depths. The argument chooses what they are: 0 every
// pixel passes, 1 every pixel is hidden, 2 stripes of 8 passing and 8 hidden pixels. Figures are
// pixels per second; read each drawer as a ratio to the reference of the same argument.

#include "support/memoryBuffer.h"

#include "tsRasterPolyZ.h"
#include "tsRasterSpanZ.h"

#include "stdDisplay.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsSpanBuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int LOG2_TEXTURE = 6; // 64 x 64 texels
constexpr int TEXTURE = 1 << LOG2_TEXTURE;
constexpr int64_t PIXELS = int64_t{WIDTH} * HEIGHT;

// The screen and its depth buffer as the current camera's canvas, a light table on a 256-byte
// boundary and one texture, with the depth rasteriser's texture state loaded for it.
struct Setup
{
    std::vector<uint8_t> screen = std::vector<uint8_t>(WIDTH * HEIGHT);
    std::vector<uint16_t> depth = std::vector<uint16_t>(WIDTH * HEIGHT);
    std::vector<uint16_t> stored = std::vector<uint16_t>(WIDTH * HEIGHT);
    std::vector<uint8_t> texels = std::vector<uint8_t>(TEXTURE * TEXTURE);
    std::unique_ptr<uint8_t[]> tables = std::make_unique<uint8_t[]>(64 * 256 + 256);
    uint8_t* light;
    tVBuffer buffer{};
    tVBuffer depthBuffer{};
    tsCanvas canvas{};
    tsCamera camera{};

    explicit Setup(int64_t pattern)
    {
        tsSpanBuffer_BuildReciprocalTables();
        const uintptr_t base = reinterpret_cast<uintptr_t>(tables.get());
        light = tables.get() + (256 - base % 256) % 256;
        for (int i = 0; i < 64 * 256; ++i)
            light[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(1 + (i * 2654435761u >> 7) % 255);
        for (int i = 0; i < WIDTH * HEIGHT; ++i)
        {
            const bool hidden = pattern == 1 || (pattern == 2 && (i & 8));
            stored[i] = hidden ? 0xFFFF : 0;
        }

        memoryBuffer::Wrap(&buffer, screen.data(), WIDTH, HEIGHT, WIDTH, 8);
        memoryBuffer::Wrap(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH,
                           16);
        canvas.colourBuffer = &buffer;
        canvas.depthBuffer = &depthBuffer;
        canvas.depthShift = TSCANVAS_DEPTH_SHIFT;
        canvas.x2 = WIDTH - 1;
        canvas.y2 = HEIGHT - 1;
        camera.canvas = &canvas;
        tsCamera_SetCurrent(&camera);

        tsRasterPolyZ_depthShift = TSCANVAS_DEPTH_SHIFT;
        tsRasterPolyZ_mipLevel = 0;
        tsRasterPolyZ_texels = texels.data();
        tsRasterPolyZ_texWidth = TEXTURE;
        tsRasterPolyZ_log2Width = LOG2_TEXTURE;
        tsRasterPolyZ_uMask = (TEXTURE - 1) << 16;
        tsRasterPolyZ_vMask = (TEXTURE - 1) << LOG2_TEXTURE;
        tsRasterPolyZ_uBias = TSRASTER_BIAS_UP;
        tsRasterPolyZ_vBias = TSRASTER_BIAS_UP;
        // Perspective at one depth, so that every drawer meets the same depth values: about 0.7
        // texels a pixel.
        tsRasterPolyZ_dInvZdx = 0.0f;
        tsRasterPolyZ_dUZdx = 0.7f;
        tsRasterPolyZ_dVZdx = 0.1f;
        tsRasterPolyZ_dInvZdxFixed = 0;
        tsRasterPolyZ_dInvZdx16 = 0.0f;
        tsRasterPolyZ_dUZdx16 = 16 * tsRasterPolyZ_dUZdx;
        tsRasterPolyZ_dVZdx16 = 16 * tsRasterPolyZ_dVZdx;
    }
    ~Setup() { tsCamera_SetCurrent(nullptr); }

    void RestoreDepth() { std::memcpy(depth.data(), stored.data(), depth.size() * sizeof(uint16_t)); }

    // Edges of a whole row at 1/z = 1: u runs 0.7 texels a pixel, v a little; the light falls from 60
    // to 10.
    static void Row(int y, tsRasterEdge* left, tsRasterEdge* right)
    {
        *left = tsRasterEdge{};
        *right = tsRasterEdge{};
        left->row = right->row = y;
        right->x = WIDTH << 16;
        right->u = static_cast<int32_t>(WIDTH * 0.7 * 65536);
        left->v = y << 15;
        right->v = (y << 15) + (WIDTH << 14);
        left->light = 60 << 16;
        right->light = 10 << 16;
        left->ooz = right->ooz = 1.0f;
        left->voz = static_cast<float>(y) * 0.5f;
    }
};

void Span(benchmark::State& state, tsRasterSpanFn span, bool gouraud)
{
    Setup setup(state.range(0));
    tsRasterPolyZ_lightRow = gouraud ? setup.light : setup.light + 40 * 256;
    std::vector<tsRasterEdge> lefts(HEIGHT), rights(HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        Setup::Row(y, &lefts[y], &rights[y]);
    for (auto _ : state)
    {
        setup.RestoreDepth();
        for (int y = 0; y < HEIGHT; ++y)
            span(&lefts[y], &rights[y]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}

// The reference: per pixel a depth value, an unsigned compare and, where it passes, a texel load and
// the colour and depth stores; u, v and the depth stepped by additions.
void ReferenceTexelGatherWithCompare(benchmark::State& state)
{
    Setup setup(state.range(0));
    for (auto _ : state)
    {
        setup.RestoreDepth();
        for (int y = 0; y < HEIGHT; ++y)
        {
            uint8_t* dest = setup.screen.data() + y * WIDTH;
            uint16_t* depth = setup.depth.data() + y * WIDTH;
            uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
            const uint32_t du = static_cast<uint32_t>(0.7 * 65536), dv = 1 << 14;
            int32_t z = 65536; // 1/z = 1, as the drawers' rows
            const int32_t dz = 0;
            for (int x = 0; x < WIDTH; ++x)
            {
                const uint32_t d = static_cast<uint32_t>(z >> 6);
                if (d > depth[x])
                {
                    dest[x] = setup.texels[((v >> 10) & ((TEXTURE - 1) << LOG2_TEXTURE)) +
                                           ((u >> 16) & (TEXTURE - 1))];
                    depth[x] = static_cast<uint16_t>(d);
                }
                z += dz;
                u += du;
                v += dv;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(ReferenceTexelGatherWithCompare)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_CAPTURE(Span, AffineFullW64, tsRasterSpanZ_AffineFullW64, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, AffineFullWAny, tsRasterSpanZ_AffineFullWAny, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, AffineFlatW64, tsRasterSpanZ_AffineFlatW64, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, AffineGouraudW64, tsRasterSpanZ_AffineGouraudW64, true)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, PerspFullW64, tsRasterSpanZ_PerspFullW64, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, PerspGouraudW64, tsRasterSpanZ_PerspGouraudW64, true)->Arg(0)->Arg(1)->Arg(2);

// The perspective family members of a 64-texel texture (as the world's polygons reach them) on rows of
// range(0) pixels, each row starting at a column of its own so that the head and tail runs take every
// length (or, when range(2) is 1, at columns that are multiples of a run); range(1) is 0 for flat light,
// 1 for Gouraud, 2 for the translucent Gouraud filler's sixteen-lane span (blending through a table of
// its own). Every pixel passes: each pass draws one depth step nearer than the last (the depth
// buffer is cleared again before the nearest value is reached). Times at several row lengths separate
// the cost of a row from that of a pixel; PerspRows of the rasteriser without depth buffer is the same
// work without the depth test. The rows go to the member as the fillers hand them over: a batch at a
// time where it has a batched form.
void PerspRowsZ(benchmark::State& state)
{
    Setup setup(0);
    setup.RestoreDepth();
    const int32_t length = static_cast<int32_t>(state.range(0));
    const bool gouraud = state.range(1) != 0, translucent = state.range(1) == 2;
    tsRasterPolyZ_lightRow = gouraud ? setup.light : setup.light + 40 * 256;
    const int member = tsRasterSpanZ_WidthIndex(TEXTURE);
    tsRasterSpanFn draw = gouraud ? tsRasterSpanZ_perspGouraud[member] : tsRasterSpanZ_perspFlat[member];
    tsRasterSpanZ_RowsFn batches =
        tsRasterSpanZ_PerspRows(gouraud ? tsRasterLight::Gouraud : tsRasterLight::Flat, member);
    std::vector<uint8_t> blend(256 * 256);
    if (translucent)
    {
        draw = tsRasterSpanZ_PerspGouraudTranslucent();
        batches = tsRasterSpanZ_PerspGouraudTranslucentRows();
        if (!draw)
        {
            state.SkipWithError("the processor has no 512-bit vector unit");
            return;
        }
        for (size_t i = 0; i < blend.size(); ++i)
            blend[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3);
        tsRasterPolyZ_translucency = blend.data();
    }
    const int32_t rows = 2048;
    std::vector<tsRasterEdge> lefts(rows), rights(rows);
    uint32_t seed = 12345;
    for (int32_t i = 0; i < rows; ++i)
    {
        Setup::Row(i % HEIGHT, &lefts[i], &rights[i]);
        seed = seed * 1664525u + 1013904223u;
        int32_t x0 = static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(WIDTH - length + 1));
        if (state.range(2) != 0) x0 &= ~(TSRASTER_RUN - 1);
        lefts[i].x = x0 << 16;
        rights[i].x = (x0 + length) << 16;
        lefts[i].uoz += static_cast<float>(x0) * tsRasterPolyZ_dUZdx;
        lefts[i].voz += static_cast<float>(x0) * tsRasterPolyZ_dVZdx;
    }
    // 1/z = 1 stores 1024; each pass adds one.
    int32_t pass = 0;
    for (auto _ : state)
    {
        if (++pass == 60000)
        {
            setup.RestoreDepth();
            pass = 1;
        }
        const float ooz = 1.0f + static_cast<float>(pass) * (1.0f / 1024.0f);
        if (batches)
        {
            // As the fillers hand their rows over where the member has a batched form.
            tsRasterSpanZ_Rows batch{};
            for (int32_t i = 0; i < rows; i += TSRASTERSPANZ_ROWS)
            {
                batch.count = std::min(TSRASTERSPANZ_ROWS, rows - i);
                for (int32_t k = 0; k < batch.count; ++k)
                {
                    lefts[i + k].ooz = ooz;
                    tsRasterSpanZ_SetRow(&batch, k, &lefts[i + k], &rights[i + k]);
                }
                batches(&batch);
            }
        }
        else
            for (int32_t i = 0; i < rows; ++i)
            {
                lefts[i].ooz = ooz;
                draw(&lefts[i], &rights[i]);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * rows * length);
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PerspRowsZ)->ArgsProduct({{4, 8, 16, 32, 64, 128}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The fillers' own per-pixel spans, for the gain of the blocks.
BENCHMARK_CAPTURE(Span, AffineFullAnyShift, tsRasterPolyZ_SpanAffineFull, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, PerspFullAnyShift, tsRasterPolyZ_SpanPerspFull, false)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(Span, AffineFullKeyed, tsRasterPolyZ_SpanAffineFullKeyed, false)->Arg(0)->Arg(1)->Arg(2);

// The translucent Gouraud span at the depth pattern of the first argument: the fillers' own (second
// argument 0) and its sixteen-lane form (1), blending through a table of its own.
void TranslucentGouraudSpan(benchmark::State& state)
{
    const tsRasterSpanFn span = state.range(1) ? tsRasterSpanZ_PerspGouraudTranslucent()
                                               : tsRasterPolyZ_SpanPerspGouraudTranslucent;
    if (!span)
    {
        state.SkipWithError("the processor has no 512-bit vector unit");
        return;
    }
    std::vector<uint8_t> blend(256 * 256);
    for (size_t i = 0; i < blend.size(); ++i)
        blend[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3);
    tsRasterPolyZ_translucency = blend.data();
    Span(state, span, true);
}
BENCHMARK(TranslucentGouraudSpan)->ArgsProduct({{0, 1, 2}, {0, 1}});
} // namespace
