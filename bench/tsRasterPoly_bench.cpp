// Span drawers of the rasteriser without depth buffer on every row of a 640 x 480 8-bit screen, each
// beside a reference loop over the same pixels: memset for solid fills, and a plain texel gather
// (texel load, light-table load, store) for the textured spans. Figures are pixels per second; read
// each drawer as a ratio to its reference.

#include "support/memoryBuffer.h"

#include "tsRasterPoly.h"
#include "tsRasterSpan.h"

#include "stdDisplay.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsSpanBuffer.h"

#include <benchmark/benchmark.h>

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

// The screen as the current camera's canvas, a colormap's tables on 256-byte boundaries and one
// texture, with the rasteriser's texture state loaded for it.
struct Setup
{
    std::vector<uint8_t> screen = std::vector<uint8_t>(WIDTH * HEIGHT);
    std::vector<uint8_t> texels = std::vector<uint8_t>(TEXTURE * TEXTURE);
    std::unique_ptr<uint8_t[]> tables = std::make_unique<uint8_t[]>(64 * 256 + 256 * 256 + 256);
    uint8_t* light;
    uint8_t* trans;
    tVBuffer buffer{};
    tVBuffer mip{};
    tsCanvas canvas{};
    tsCamera camera{};
    tsColormap colormap{};
    tsTexture texture{};
    tsMaterialCel cel{};

    Setup()
    {
        tsSpanBuffer_BuildReciprocalTables();
        const uintptr_t base = reinterpret_cast<uintptr_t>(tables.get());
        light = tables.get() + (256 - base % 256) % 256;
        trans = light + 64 * 256;
        for (int i = 0; i < 64 * 256; ++i)
            light[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);
        for (int i = 0; i < 256 * 256; ++i)
            trans[i] = static_cast<uint8_t>(((i >> 8) + (i & 255)) / 2);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(1 + (i * 2654435761u >> 7) % 255);

        memoryBuffer::Wrap(&buffer, screen.data(), WIDTH, HEIGHT, WIDTH, 8);
        canvas.colourBuffer = &buffer;
        canvas.x2 = WIDTH - 1;
        canvas.y2 = HEIGHT - 1;
        camera.canvas = &canvas;
        tsCamera_SetCurrent(&camera);
        colormap.lightTable = light;
        colormap.translucencyTable = trans;
        tsColormap_display = &colormap;

        memoryBuffer::Wrap(&mip, texels.data(), TEXTURE, TEXTURE, TEXTURE, 8);
        texture.log2Width = LOG2_TEXTURE;
        texture.widthMask = TEXTURE - 1;
        texture.heightMask = TEXTURE - 1;
        texture.mipCount = 1;
        texture.mips[0] = &mip;
        cel.flags = TSMATERIALCEL_TEXTURED;
        cel.texture = &texture;
        cel.colour = 7;

        tsRasterPoly_mipLevel = 0;
        tsRasterPoly_texels = texels.data();
        tsRasterPoly_texRowWidth = TEXTURE;
        tsRasterPoly_texWidthShift = LOG2_TEXTURE;
        tsRasterPoly_texUMask = (TEXTURE - 1) << 16;
        tsRasterPoly_texVMask = (TEXTURE - 1) << LOG2_TEXTURE;
        tsRasterPoly_uBias = TSRASTER_BIAS_UP;
        tsRasterPoly_vBias = TSRASTER_BIAS_UP;
        tsRasterPoly_translucencyTable = trans;
        // Perspective: depth from 1 to 3 across the row, about 0.7 texels a pixel.
        tsRasterPoly_dOozDx = -1.0f / (WIDTH * 1.5f);
        tsRasterPoly_dUozDx = 0.7f;
        tsRasterPoly_dVozDx = 0.1f;
        tsRasterPoly_dOozDx16 = 16 * tsRasterPoly_dOozDx;
        tsRasterPoly_dUozDx16 = 16 * tsRasterPoly_dUozDx;
        tsRasterPoly_dVozDx16 = 16 * tsRasterPoly_dVozDx;
    }
    ~Setup()
    {
        tsCamera_SetCurrent(nullptr);
        tsColormap_display = nullptr;
    }

    // Edges of a whole row: u runs 0.7 texels a pixel, v a little; the light falls from 60 to 10.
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
        left->ooz = 1.0f;
        left->voz = static_cast<float>(y) * 0.5f;
    }
};

void Span(benchmark::State& state, tsRasterSpanFn span, bool gouraud, int colours = 0)
{
    Setup setup;
    // A texture of few colours, as a translucent surface's often is: texel i one of colours from 100.
    if (colours > 0)
        for (size_t i = 0; i < setup.texels.size(); ++i)
            setup.texels[i] = static_cast<uint8_t>(100 + (i * 2654435761u >> 7) % static_cast<uint32_t>(colours));
    tsRasterPoly_lightTable = gouraud ? setup.light : setup.light + 40 * 256;
    std::vector<tsRasterEdge> lefts(HEIGHT), rights(HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        Setup::Row(y, &lefts[y], &rights[y]);
    for (auto _ : state)
    {
        for (int y = 0; y < HEIGHT; ++y)
            span(&lefts[y], &rights[y]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}

// The many-row perspective drawers (as the opaque polygons reach them) on rows of range(0) pixels, in
// batches of 32 rows, each row starting at a column of its own so that the lead and last runs take every
// length (or, when range(2) is 1, at columns that are multiples of a run, so that no row has a lead run);
// range(1) is 0 for flat light, 1 for Gouraud falling from 60 to 10 along every row (each run crosses
// several light rows), 2 for Gouraud falling about 0.44 of a light level a run from a level of each
// row's own, as the Gouraud rows of the sample levels' walks do: about half their runs stay in one
// light row and the rest cross into a second. Times at several row lengths separate the cost of a row
// from that of a pixel.
constexpr int32_t LEVEL_LIKE_FALL = 1802; // 16.16 levels a pixel: 0.44 of a level in a run of 16

void PerspRows(benchmark::State& state)
{
    Setup setup;
    const int32_t length = static_cast<int32_t>(state.range(0));
    const bool gouraud = state.range(1) != 0;
    tsRasterPoly_lightTable = gouraud ? setup.light : setup.light + 40 * 256;
    const int member = tsRasterSpan_FamilyIndex(TEXTURE);
    const tsRasterSpanRowsFn draw = gouraud ? tsRasterSpan_perspGouraudRows[member] : tsRasterSpan_perspFlatRows[member];
    // The same number of rows at every length, few enough for their edges to stay in the cache.
    const int32_t rows = 2048;
    std::vector<tsRasterSpanRow> all(static_cast<size_t>((rows + 31) / 32 * 32));
    uint32_t seed = 12345;
    for (int32_t i = 0; i < rows; ++i)
    {
        const int y = i % HEIGHT;
        Setup::Row(y, &all[i].left, &all[i].right);
        seed = seed * 1664525u + 1013904223u;
        int32_t x0 = static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(WIDTH - length + 1));
        if (state.range(2) != 0) x0 &= ~(TSRASTER_RUN - 1);
        const float p = static_cast<float>(x0);
        if (state.range(1) == 2)
        {
            const int32_t start = (40 << 16) + static_cast<int32_t>(seed >> 16);
            all[i].left.light = start;
            all[i].right.light = start - LEVEL_LIKE_FALL * length;
        }
        all[i].left.x = x0 << 16;
        all[i].right.x = (x0 + length) << 16;
        all[i].left.ooz += p * tsRasterPoly_dOozDx;
        all[i].left.uoz += p * tsRasterPoly_dUozDx;
        all[i].left.voz += p * tsRasterPoly_dVozDx;
    }
    for (auto _ : state)
    {
        for (int32_t i = 0; i < rows; i += 32)
            draw(&all[i], rows - i < 32 ? rows - i : 32);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * rows * length);
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PerspRows)->ArgsProduct({{4, 8, 16, 32, 64, 128}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The reference of the textured spans: a texel load, a light-table load and a store per pixel, u and
// v stepped in 16.16, nothing else.
void ReferenceTexelGather(benchmark::State& state)
{
    Setup setup;
    const uint8_t* row = setup.light + 40 * 256;
    for (auto _ : state)
    {
        for (int y = 0; y < HEIGHT; ++y)
        {
            uint8_t* dest = setup.screen.data() + y * WIDTH;
            uint32_t u = 0, v = static_cast<uint32_t>(y) << 15;
            const uint32_t du = static_cast<uint32_t>(0.7 * 65536), dv = 1 << 14;
            for (int x = 0; x < WIDTH; ++x)
            {
                dest[x] = row[setup.texels[((v >> 10) & ((TEXTURE - 1) << LOG2_TEXTURE)) +
                                           ((u >> 16) & (TEXTURE - 1))]];
                u += du;
                v += dv;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(ReferenceTexelGather);

BENCHMARK_CAPTURE(Span, AffineFlatW64, tsRasterSpan_AffineFlatW64, false);
BENCHMARK_CAPTURE(Span, AffineFlatWAny, tsRasterSpan_AffineFlatWAny, false);
BENCHMARK_CAPTURE(Span, AffineGouraudW64, tsRasterSpan_AffineGouraudW64, true);
BENCHMARK_CAPTURE(Span, AffineFullKeyed, tsRasterPoly_SpanAffineFullKeyed, false);
BENCHMARK_CAPTURE(Span, PerspFullW64, tsRasterSpan_PerspFullW64, false);
BENCHMARK_CAPTURE(Span, PerspFlatW64, tsRasterSpan_PerspFlatW64, false);
BENCHMARK_CAPTURE(Span, PerspGouraudW64, tsRasterSpan_PerspGouraudW64, true);
BENCHMARK_CAPTURE(Span, PerspFlatTranslucent, tsRasterPoly_SpanPerspFlatTranslucent, false);
BENCHMARK_CAPTURE(Span, PerspGouraudTranslucent, tsRasterPoly_SpanPerspGouraudTranslucent, true);
BENCHMARK_CAPTURE(Span, PerspFlatTranslucent4Colours, tsRasterPoly_SpanPerspFlatTranslucent, false, 4);
BENCHMARK_CAPTURE(Span, PerspGouraudTranslucent4Colours, tsRasterPoly_SpanPerspGouraudTranslucent, true, 4);

// Solid fills: the whole screen as one polygon, beside memset of the same bytes.
void SolidFull(benchmark::State& state)
{
    Setup setup;
    tsVector3 vertices[4] = {{0, 0, 1}, {WIDTH, 0, 1}, {WIDTH, HEIGHT, 1}, {0, HEIGHT, 1}};
    tsPolygon polygon{};
    polygon.vertexCount = 4;
    polygon.vertices = vertices;
    polygon.topVertex = 0;
    polygon.bottomVertex = 2;
    polygon.reversed = 1;
    polygon.colormap = &setup.colormap;
    for (auto _ : state)
    {
        tsRasterPoly_FillSolidFull(&polygon, &setup.cel);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(SolidFull);

void SolidReferenceMemset(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state)
    {
        std::memset(setup.screen.data(), 7, WIDTH * HEIGHT);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PIXELS);
}
BENCHMARK(SolidReferenceMemset);
} // namespace
