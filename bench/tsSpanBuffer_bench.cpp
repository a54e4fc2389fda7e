// The span buffer at 640 x 480: a whole flush of a projected room of a few hundred textured quads
// (queue, set-up, row sweep, span drawing and depth write), and single span families on every row of
// the screen, each beside its reference loops over the same pixels: memset of the colour bytes (and
// of the depth bytes the flush also writes) and a plain texel gather (texel load, light-table load,
// store). Read each figure as a ratio to its reference; the flush also reports frames per second.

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
constexpr float FOCAL = 320.0f; // 90 degrees across the screen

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

        Buffer(&colourBuffer, colour.data(), WIDTH, HEIGHT, WIDTH, 8);
        Buffer(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH, 16);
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
            Buffer(&mips[level], texels[level].data(), w, w, w, 8);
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

    static void Buffer(tVBuffer* b, uint8_t* pixels, int w, int h, int bytesPerRow, int bits)
    {
        b->kind = STDDISPLAY_VBUFFER_MEMORY;
        b->lockCount = 1;
        b->format.width = w;
        b->format.height = h;
        b->format.bytesPerRow = bytesPerRow;
        b->format.pixelsPerRow = w;
        b->format.size = bytesPerRow * h;
        b->format.colorFormat.bitsPerPixel = bits;
        b->pixels = pixels;
    }
};

// ---------------------------------------------------------------------------------------------------
// The room: a box seen from inside, its five far faces cut into a grid of quads, with a few pillars
// standing in it. Camera space: x right, y down, z forward.

struct tPoint
{
    float x, y, z, u, v, light;
};
using tFace = std::vector<tPoint>;

// Keeps the part of the face on the inside of the plane a.p + d >= 0.
tFace ClipPlane(const tFace& face, float ax, float ay, float az, float d)
{
    tFace out;
    for (size_t i = 0; i < face.size(); ++i)
    {
        const tPoint& p = face[i];
        const tPoint& q = face[(i + 1) % face.size()];
        const float dp = ax * p.x + ay * p.y + az * p.z + d, dq = ax * q.x + ay * q.y + az * q.z + d;
        if (dp >= 0) out.push_back(p);
        if ((dp >= 0) != (dq >= 0))
        {
            const float t = dp / (dp - dq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z),
                           p.u + t * (q.u - p.u), p.v + t * (q.v - p.v), p.light + t * (q.light - p.light)});
        }
    }
    return out;
}

// The quad's corners a, b, c, d in order, with texture coordinates over tiles of `tile` units.
void AddQuad(std::vector<tFace>& faces, const float* a, const float* b, const float* c, const float* d,
             float tile)
{
    auto point = [&](const float* p, float u, float v)
    { return tPoint{p[0], p[1], p[2], u * TEXTURE / tile, v * TEXTURE / tile, 0.4f + 0.02f * p[2]}; };
    const float ab = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                               (b[2] - a[2]) * (b[2] - a[2]));
    const float ad = std::sqrt((d[0] - a[0]) * (d[0] - a[0]) + (d[1] - a[1]) * (d[1] - a[1]) +
                               (d[2] - a[2]) * (d[2] - a[2]));
    faces.push_back({point(a, 0, 0), point(b, ab, 0), point(c, ab, ad), point(d, 0, ad)});
}

// A face of the box from corner o along edges e1 and e2, cut into n x n quads.
void AddGrid(std::vector<tFace>& faces, const float* o, const float* e1, const float* e2, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            float p[4][3];
            const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c)
                    p[k][c] = o[c] + e1[c] * static_cast<float>(i + di[k]) / n +
                              e2[c] * static_cast<float>(j + dj[k]) / n;
            AddQuad(faces, p[0], p[1], p[2], p[3], 2.0f);
        }
}

// The projected polygons of the room, each with at most 32 vertices, clipped to the view.
struct Room
{
    struct Polygon
    {
        std::vector<tsVector3> xyz;
        std::vector<tsVector2> uv;
        std::vector<float> light;
    };
    std::vector<Polygon> polygons;

    Room()
    {
        std::vector<tFace> faces;
        // The box spans x -8..8, y -5..5 (down), z 0.5..30; the camera stands at its open near end.
        const float n = 0.5f, f = 30.0f;
        const float floorO[3] = {-8, 5, n}, floorE1[3] = {16, 0, 0}, floorE2[3] = {0, 0, f - n};
        const float ceilO[3] = {-8, -5, f}, ceilE1[3] = {16, 0, 0}, ceilE2[3] = {0, 0, n - f};
        const float leftO[3] = {-8, -5, f}, leftE1[3] = {0, 0, n - f}, leftE2[3] = {0, 10, 0};
        const float rightO[3] = {8, -5, n}, rightE1[3] = {0, 0, f - n}, rightE2[3] = {0, 10, 0};
        const float backO[3] = {-8, -5, f}, backE1[3] = {16, 0, 0}, backE2[3] = {0, 10, 0};
        AddGrid(faces, floorO, floorE1, floorE2, 8);
        AddGrid(faces, ceilO, ceilE1, ceilE2, 8);
        AddGrid(faces, leftO, leftE1, leftE2, 8);
        AddGrid(faces, rightO, rightE1, rightE2, 8);
        AddGrid(faces, backO, backE1, backE2, 6);
        // Pillars: the three faces of each box the camera sees.
        for (int k = 0; k < 6; ++k)
        {
            const float x0 = -6.0f + 2.3f * k, z0 = 6.0f + 3.5f * k, s = 1.0f;
            const float a[3] = {x0, -5, z0}, b[3] = {x0 + s, -5, z0}, c[3] = {x0 + s, 5, z0},
                        d[3] = {x0, 5, z0};
            const float a2[3] = {x0, -5, z0 + s}, d2[3] = {x0, 5, z0 + s};
            const float b2[3] = {x0 + s, -5, z0 + s}, c2[3] = {x0 + s, 5, z0 + s};
            AddQuad(faces, a, b, c, d, 2.0f);
            AddQuad(faces, a2, a, d, d2, 2.0f);
            AddQuad(faces, b, b2, c2, c, 2.0f);
        }

        // The view frustum: 90 degrees across, 4:3, near plane 0.25.
        const float tx = WIDTH / 2 / FOCAL, ty = HEIGHT / 2 / FOCAL;
        for (const tFace& face : faces)
        {
            tFace p = ClipPlane(face, 0, 0, 1, -0.25f);
            p = ClipPlane(p, 1, 0, tx, 0);
            p = ClipPlane(p, -1, 0, tx, 0);
            p = ClipPlane(p, 0, 1, ty, 0);
            p = ClipPlane(p, 0, -1, ty, 0);
            if (p.size() < 3 || p.size() > TSCACHE_MAX_VERTICES) continue;
            Polygon out;
            for (const tPoint& q : p)
            {
                // Inside the clipped frustum the screen point lies within 0..640 and 0..480.
                const float sx = std::fmin(std::fmax(WIDTH / 2 + FOCAL * q.x / q.z, 0.0f), WIDTH);
                const float sy = std::fmin(std::fmax(HEIGHT / 2 + FOCAL * q.y / q.z, 0.0f), HEIGHT);
                out.xyz.push_back({sx, sy, q.z});
                out.uv.push_back({q.u, q.v});
                out.light.push_back(q.light);
            }
            polygons.push_back(std::move(out));
        }
    }

    // Queues every polygon through the render library's queue in the given modes.
    int Queue(tsMaterial* material, int32_t geometry, int32_t lighting, int32_t texture) const
    {
        int queued = 0;
        for (const Polygon& p : polygons)
        {
            tsPolygon* entry = tsCache_AllocPolygon();
            if (!entry) break;
            const size_t n = p.xyz.size();
            std::memcpy(entry->vertices, p.xyz.data(), n * sizeof(tsVector3));
            std::memcpy(entry->texVertices, p.uv.data(), n * sizeof(tsVector2));
            std::memcpy(entry->intensities, p.light.data(), n * sizeof(float));
            entry->geometryMode = geometry;
            entry->lightingMode = lighting;
            entry->textureMode = texture;
            entry->material = material;
            entry->celIndex = -1;
            entry->extraLight = 0.1f;
            entry->faceLight = 0.6f;
            // With y down, a positive area runs clockwise: rising indices go down the right side.
            float area = 0.0f;
            for (size_t i = 0; i < n; ++i)
            {
                const tsVector3& a = p.xyz[i];
                const tsVector3& b = p.xyz[(i + 1) % n];
                area += a.x * b.y - b.x * a.y;
            }
            entry->reversed = area > 0.0f ? 1 : 0;
            const uint32_t pools =
                TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES | TSCACHE_POOL_INTENSITIES;
            queued += tsCache_SubmitPolygon(0, static_cast<int32_t>(n), pools);
        }
        return queued;
    }
};

void Flush(benchmark::State& state, int32_t geometry, int32_t lighting, int32_t texture)
{
    Screen screen;
    const Room room;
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
    tsRender_SetSpanBufferMode(0);
    tsRender_SetDepthMode(TS_DEPTH_NONE);
    const Room room;
    int queued = 0;
    for (auto _ : state)
    {
        queued = room.Queue(&screen.material, TS_GEOMETRY_TEXTURE, lighting, TS_TEXTURE_PERSPECTIVE);
        tsCache_Flush();
        benchmark::ClobberMemory();
    }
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
