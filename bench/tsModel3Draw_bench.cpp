// One thing pass at 640 x 480: a jointed figure of 6 nodes (textured, gouraud-lit boxes under a light)
// and a cloud of 256 particles, drawn through model and particle drawing into the polygon queue and
// flushed through the depth-buffered rasteriser, as the engine's thing pass draws them. Beside it the
// plain texel gather over every pixel of the screen. Read the frame as a ratio to the gather.

#include "Render/modelKit.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdHostServices.h"
#include "stdPlatform.h"
#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsLight.h"
#include "tsMaterial.h"
#include "tsParticle.h"
#include "tsRender.h"
#include "tsThing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int LOG2_TEXTURE = 6;
constexpr int TEXTURE = 1 << LOG2_TEXTURE;
constexpr int CLOUD_POINTS = 256;

// Describes caller-owned memory as a buffer and resets every other field first; the pixels must
// outlive it. Rows are given in bytes and the pixel pitch is derived from them: the depth buffer's
// 1280 bytes at 16 bits give 1280 * 8 / 16 = 640 pixels.
void MakeBuffer(tVBuffer* buffer, uint8_t* pixels, int width, int height, int bytesPerRow, int bits)
{
    *buffer = tVBuffer{};
    buffer->kind = STDDISPLAY_VBUFFER_MEMORY;
    buffer->lockCount = 1;
    buffer->format.width = width;
    buffer->format.height = height;
    buffer->format.size = bytesPerRow * height;
    buffer->format.bytesPerRow = bytesPerRow;
    buffer->format.pixelsPerRow = bytesPerRow * 8 / bits;
    buffer->format.colorFormat.colorMode = STDCOLOR_INDEXED;
    buffer->format.colorFormat.bitsPerPixel = bits;
    buffer->pixels = pixels;
}

// The whole scene, built once by the constructor and redrawn by Draw. Its members point at one
// another (the material at its cel, the cel at the texture, the texture at the mip) and globals
// point at the colour map, so it has to stay where it was built: a copy would still point into the
// original.
struct Frame
{
    tHostServices host{};
    std::vector<uint8_t> screen = std::vector<uint8_t>(WIDTH * HEIGHT);
    std::vector<uint16_t> depth = std::vector<uint16_t>(WIDTH * HEIGHT);
    std::vector<uint8_t> texels = std::vector<uint8_t>(TEXTURE * TEXTURE);
    // 64 light rows of 256 bytes, with 256 spare bytes so that the table can start on a 256-byte
    // boundary.
    std::unique_ptr<uint8_t[]> tables = std::make_unique<uint8_t[]>(64 * 256 + 256);
    tVBuffer buffer{}, depthBuffer{}, mip{};
    tsCanvas canvas{};
    tsCamera camera{};
    tsColormap colormap{};
    tsTexture texture{};
    tsMaterialCel texturedCel{}, flatCel{};
    tsMaterial textured{}, flat{};
    modelKit::Model figure;
    tsThing figureThing{}, cloudThing{};
    tsParticle* cloud = nullptr;
    tsLight light{};
    tsMatrix34 figurePlacement{}, cloudPlacement{};

    Frame()
    {
        stdPlatform_FillHostServices(&host);
        stdCore_Startup(&host);
        tsRender_Startup(&host);
        tsRender_Open(0);

        const uintptr_t base = reinterpret_cast<uintptr_t>(tables.get());
        // Steps forward to the next multiple of 256. A base ending in 0x10 moves by 240 bytes; an
        // aligned one would move by 256, which the outer remainder turns into 0.
        uint8_t* rows = tables.get() + (256 - base % 256) % 256;
        // Row l holds colour c scaled by l / 63: colour 200 becomes 0 in row 0, 98 in row 31 and
        // stays 200 in row 63.
        for (int i = 0; i < 64 * 256; ++i)
            rows[i] = static_cast<uint8_t>((i & 255) * (i >> 8) / 63);
        colormap.lightTable = rows;
        tsColormap_current = tsColormap_display = &colormap;

        MakeBuffer(&buffer, screen.data(), WIDTH, HEIGHT, WIDTH, 8);
        MakeBuffer(&depthBuffer, reinterpret_cast<uint8_t*>(depth.data()), WIDTH, HEIGHT, 2 * WIDTH, 16);
        // The corners are inclusive, hence 639 and 479 for the full screen.
        tsCanvas_Init(&canvas, TSCANVAS_DEPTH_BUFFER, &buffer, &depthBuffer, 0, 0, WIDTH - 1, HEIGHT - 1,
                      TSCANVAS_DEPTH_SHIFT);
        tsCamera_Init(&camera, 90.0f, 1, 0.2f, 100.0f, 1.0f);
        tsCamera_SetCanvas(&camera, &canvas);
        tsCamera_SetCurrent(&camera);

        // A multiplicative scramble of the index, folded into 1..255 so that no texel is 0: index
        // 0 gives 1 and index 1 gives 160.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(1 + (i * 2654435761u >> 7) % 255);
        MakeBuffer(&mip, texels.data(), TEXTURE, TEXTURE, TEXTURE, 8);
        texture.log2Width = LOG2_TEXTURE;
        // The masks wrap a texel coordinate by a bitwise and, which works only because the side is
        // a power of two: 65 & 63 is 1.
        texture.widthMask = texture.heightMask = TEXTURE - 1;
        texture.mipCount = 1;
        texture.mips[0] = &mip;
        texturedCel.flags = TSMATERIALCEL_TEXTURED;
        texturedCel.texture = &texture;
        textured.type = TSMATERIAL_TEXTURED;
        textured.celCount = 1;
        textured.cels[0] = &texturedCel;
        flatCel.colour = 200;
        flat.celCount = 1;
        flat.cels[0] = &flatCel;

        // The figure: torso, head, two arms and two legs, the limbs turned a little.
        const std::vector<tsMaterial*> skin{&textured};
        // The order of these calls matters: the meshes are added as 0 to 5, the same numbers the
        // AddNode calls below begin with. The two loops therefore supply 2 and 3 for the arms, 4
        // and 5 for the legs.
        figure.AddMesh(0, {0, 0, 0.3f}, {0.2f, 0.11f, 0.3f}, skin, {}, 0.2f);
        figure.AddMesh(0, {0, 0, 0.125f}, {0.11f, 0.11f, 0.125f}, skin, {}, 0.2f);
        for (int i = 0; i < 2; ++i)
            figure.AddMesh(0, {0, 0, -0.29f}, {0.055f, 0.055f, 0.29f}, skin, {}, 0.2f);
        for (int i = 0; i < 2; ++i)
            figure.AddMesh(0, {0, 0, -0.45f}, {0.075f, 0.075f, 0.45f}, skin, {}, 0.2f);
        figure.AddNode(0, -1, {0, 0, 0.9f});
        figure.AddNode(1, 0, {0, 0, 0.62f});
        figure.AddNode(2, 0, {-0.27f, 0, 0.56f}, {20, 0, 0});
        figure.AddNode(3, 0, {0.27f, 0, 0.56f}, {-20, 0, 0});
        figure.AddNode(4, 0, {-0.1f, 0, 0}, {-15, 0, 0});
        figure.AddNode(5, 0, {0.1f, 0, 0}, {15, 0, 0});
        tsThing_Init(&figureThing, nullptr);
        tsThing_SetModel(&figureThing, figure.Finish(2.0f));
        const tsVector3 turn{0, 30, 0}, at{0, 2.2f, -1.0f};
        tsMatrix_BuildFromAnglesAndPos34(&figurePlacement, &turn, &at);

        cloud = tsParticle_New(CLOUD_POINTS, 0.05f, &flat, TS_LIGHTING_DIFFUSE, 1);
        for (int i = 0; i < CLOUD_POINTS; ++i)
        {
            // Spreads the points evenly over a sphere. z falls in equal steps from 0.996 to -0.996
            // and never reaches a pole, r is the circle's radius at that height, and each point
            // turns by the golden angle from the last, so no columns form. The coordinates are
            // then scaled to a radius of 0.6.
            const float z = 1.0f - (2.0f * i + 1.0f) / CLOUD_POINTS, r = std::sqrt(1.0f - z * z);
            const float a = 2.39996323f * static_cast<float>(i);
            cloud->points[i] = {0.6f * r * std::cos(a), 0.6f * r * std::sin(a), 0.6f * z};
        }
        // The points lie 0.6 from the centre, so this bound encloses them with 0.1 to spare.
        cloud->radius = 0.7f;
        tsThing_Init(&cloudThing, nullptr);
        tsThing_SetParticles(&cloudThing, cloud);
        tsMatrix_Identity34(&cloudPlacement);
        cloudPlacement.pos = {0.8f, 3.0f, 0.2f};

        tsLight_Init(&light);
        const tsVector3 lightAt{-1.0f, 1.0f, 1.0f};
        tsCamera_AddLight(&camera, &light, &lightAt);
        tsCamera_SetAmbientLight(&camera, 0.2f);
        tsRender_SetFlags(TS_RENDER_CULL_BACKFACES | TS_RENDER_AMBIENT_FLOOR);
        tsRender_SetDepthMode(TS_DEPTH_TEST);
    }
    // Runs before the members are destroyed, so the host record, buffers and model still exist
    // while the library lets go of them. The colour map globals are cleared because they point
    // into this object, and the renderer is closed and shut down before the core, the reverse of
    // start-up.
    ~Frame()
    {
        tsThing_FreeEntry(&figureThing);
        tsParticle_Free(cloud);
        tsCamera_FreeEntry(&camera);
        tsColormap_current = tsColormap_display = nullptr;
        tsRender_Close();
        tsRender_Shutdown();
        stdCore_Shutdown();
    }

    // Draws one frame: the two things put their polygons in the queue, and the flush rasterises
    // what is queued, so it has to come last. The colour screen is not cleared between frames.
    void Draw()
    {
        tsRender_BeginFrame();
        // Zero is the farthest depth, as nearer surfaces store larger values. Without the clear,
        // each frame after the first would be tested against the depths of the one before and do
        // different work.
        std::memset(depth.data(), 0, depth.size() * sizeof(uint16_t));
        tsThing_Draw(&figureThing, &figurePlacement);
        tsThing_Draw(&cloudThing, &cloudPlacement);
        tsCache_Flush();
    }
};

void FigureAndCloudFrame(benchmark::State& state)
{
    // Built outside the timed loop, so start-up and scene building are not measured.
    Frame frame;
    for (auto _ : state)
    {
        frame.Draw();
        benchmark::ClobberMemory();
    }
    // Read while the frame is alive, before its destructor closes the renderer.
    state.counters["polygons"] = static_cast<double>(tsRender_GetPolygonsDrawn());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FigureAndCloudFrame)->Unit(benchmark::kMicrosecond);

// Every pixel of the screen fetched from a wrapping 64 x 64 texture along a slanted line.
void ReferenceTexelGatherScreen(benchmark::State& state)
{
    std::vector<uint8_t> screen(WIDTH * HEIGHT), texels(TEXTURE * TEXTURE);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 2654435761u >> 7);
    for (auto _ : state)
    {
        for (int y = 0; y < HEIGHT; ++y)
        {
            // Texture coordinates are 16.16 fixed point. Each row starts 1/16 texel further in u
            // and 1/2 texel further in v, so row 2 starts at u = 0.125, v = 1.
            uint32_t u = static_cast<uint32_t>(y) << 12, v = static_cast<uint32_t>(y) << 15;
            uint8_t* row = &screen[static_cast<size_t>(y) * WIDTH];
            for (int x = 0; x < WIDTH; ++x)
            {
                // The shift drops the fraction and the mask wraps the whole part to 0..63. With
                // steps of 0.75 texel in u and 0.125 in v, a row of 640 pixels covers 480 texels
                // across and 80 down, wrapping several times.
                row[x] = texels[((v >> 16) & (TEXTURE - 1)) * TEXTURE + ((u >> 16) & (TEXTURE - 1))];
                u += 0xC000;
                v += 0x2000;
            }
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    // One item is one full screen, the same unit as the frame benchmark's.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReferenceTexelGatherScreen)->Unit(benchmark::kMicrosecond);
} // namespace
