// The world renderer through the hardware path on a real OpenGL device (Mesa's llvmpipe in CI, without a
// display): a room of a generated level against the software span buffer's picture, and the colormap
// refresh that purges the device's textures and rebuilds its texture palettes.

#include "renderKit.h"
#include "support/hardwareKit.h"

#include "vornRender.h"

#include "std3D.h"
#include "tsCache.h"
#include "tsColormap.h"

#include "platGL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int W = 320;
constexpr int H = 240;
// Rooms are 4 x 4 x 3 along +x; yaw -90 looks along +x.
const tsVector3 EYE{1.0f, 1.0f, 1.5f};

// The built-in device with a count of the textures it holds; put back when it goes (after the device
// that a kit declared later has closed).
struct CountingDevice
{
    static inline const tStd3DDriver* real = nullptr;
    static inline int held = 0;
    static inline tStd3DDriver table{};
    static int Create(int w, int h, int format, const uint16_t* texels, uint32_t* handle)
    {
        const int ok = real->createTexture(w, h, format, texels, handle);
        if (ok) ++held;
        return ok;
    }
    static void Release(uint32_t handle)
    {
        --held;
        real->releaseTexture(handle);
    }
    // Reopens the open device through the counting table.
    static bool Install()
    {
        std3D_CloseDevice();
        real = std3D_SetDriver(nullptr);
        table = *real;
        table.createTexture = Create;
        table.releaseTexture = Release;
        held = 0;
        std3D_SetDriver(&table);
        return std3D_EnumerateDevices() && std3D_OpenDevice(0, 1);
    }
    ~CountingDevice() { std3D_SetDriver(nullptr); }
};

class vornRenderHardwareTest : public RenderTest
{
protected:
    // The software frame, as the palette of the world's colormap shows it.
    std::vector<uint32_t> Software(renderKit::Canvas& canvas, const tsColormap& colormap)
    {
        tsRender_Close();
        tsRender_Open(0);
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS);
        vornRender_RefreshColormaps(colormap.palette);
        canvas.Clear(0);
        Shot(EYE, -70.0f, -10.0f);
        std::vector<uint32_t> out(canvas.colour.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            const uint8_t* p = &colormap.palette[canvas.colour[i] * 3];
            out[i] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
        return out;
    }

    // The same frame through the 3-D device, the settings the game layer gives it there.
    std::vector<uint32_t> Hardware(const uint8_t* palette)
    {
        if (tsRender_GetDisplayKind() != 1)
        {
            tsRender_Close();
            tsRender_Open(1);
        }
        vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | VORN_RENDER_NO_SPAN_BUFFER);
        vornRender_RefreshColormaps(palette);
        tsRender_SetFlags(TS_RENDER_CLEAR_DEPTH);
        tsRender_SetSpanBufferMode(0);
        tsRender_SetDepthMode(TS_DEPTH_TEST);
        tsRender_BeginFrame();
        Shot(EYE, -70.0f, -10.0f);
        tsRender_EndFrame();
        std::vector<uint32_t> out(static_cast<size_t>(W) * H);
        const tRect all{0, 0, W, H};
        EXPECT_EQ(1, std3D_ReadPixels(&all, out.data()));
        return out;
    }

    // A generated level of box rooms in a row, its surfaces in a checker of large squares, each surface
    // spanning one 64-texel texture of one level. The two paths sample half a texel apart (the software
    // rounds coordinates to the nearest texel, the device takes the texel they fall in), which moves a
    // square's border by half a texel of the level drawn: the squares are wide against that.
    vornWorld* Level(renderKit::Canvas* canvas, const char* rooms, int mips = 1)
    {
        folder.Write("misc/cmp/.keep", "");
        folder.Write("mat/.keep", "");
        folder.Write("ozl/.keep", "");
        Tool({"cmp", "make", "--builtin", "misc/cmp/dflt.cmp"});
        folder.Write("wall.txt", "texture checker 64 64 mips=" + std::to_string(mips) + " a=40 b=200 size=16\ncel texture 0\n");
        Tool({"mat", "make", "wall.txt", "mat/wall.mat"});
        Tool({"world", "box", "--material", "wall.mat", "--texels", "64", "--rooms", rooms, "ozl/level.ozl"});
        vornWorld* world = vornWorld_New();
        vornWorld_current = world;
        EXPECT_EQ(1, vornWorld_Load(world, "level.ozl"));
        vornRender_Open();
        vornCamera_Close();
        vornCamera_Open(&canvas->canvas, 1.0f);
        return world;
    }

    // Every cache entry of the world's materials that holds a device texture.
    int Resident() const
    {
        int count = 0;
        const vornWorld* world = vornWorld_current;
        for (uint32_t m = 0; world && m < world->materialCount; ++m)
        {
            const tsMaterial& material = world->materials[m];
            for (int t = 0; material.textures && t < material.textureCount; ++t)
                for (const auto& entries : material.textures[t].cache)
                    for (const tD3DTexture& entry : entries)
                        if (entry.loaded || entry.handle || entry.older || entry.newer) ++count;
        }
        return count;
    }
};
} // namespace

TEST_F(vornRenderHardwareTest, ARoomOfAGeneratedLevelMatchesTheSoftwarePicture)
{
    hardwareKit::Frames device(W, H);
    ASSERT_TRUE(device.Ok()) << platGL_Error();
    // Texels as the software rasteriser takes them: the nearest, not a blend of four.
    ASSERT_EQ(1, std3D_SetRenderState(std3D_GetRenderFlags() & ~(STD3D_BILINEAR_MAG | STD3D_BILINEAR_MIN)));
    renderKit::Canvas canvas(W, H, true);
    vornWorld* world = Level(&canvas, "3");
    ASSERT_NE(nullptr, world);
    ASSERT_GT(world->colormapCount, 0u);
    const tsColormap& colormap = world->colormaps[0];

    const std::vector<uint32_t> software = Software(canvas, colormap);
    const std::vector<uint32_t> hardware = Hardware(colormap.palette);
    const hardwareKit::Difference d = hardwareKit::Compare(software, hardware, W, 16);
    // Edges and the far, minified checker may fall either way; the rest agrees within the tolerance.
    EXPECT_LT(d.pixels, W * H / 50) << "mean " << d.mean;
    EXPECT_LT(d.mean, 10.0);
    // The room fills the view: no background left in either picture's middle.
    int dark = 0;
    for (size_t i = 0; i < hardware.size(); ++i)
        if ((hardware[i] & 0xFFFFFF) == 0) ++dark;
    EXPECT_LT(dark, W * H / 100);
}

TEST_F(vornRenderHardwareTest, RefreshingTheColormapsPurgesTheTexturesAndRebuildsTheirPalettes)
{
    CountingDevice counting;
    hardwareKit::Frames device(W, H);
    ASSERT_TRUE(device.Ok()) << platGL_Error();
    ASSERT_TRUE(CountingDevice::Install()) << platGL_Error();
    renderKit::Canvas canvas(W, H, true);
    // Near and far walls take different levels: more than one texture is held.
    vornWorld* world = Level(&canvas, "2", 4);
    ASSERT_NE(nullptr, world);
    const std::vector<uint8_t> original(world->colormaps[0].palette, world->colormaps[0].palette + 768);

    // In software the refresh leaves the device alone; through the device its textures go, all of them.
    Hardware(original.data());
    int32_t total = 0, free = 0;
    ASSERT_EQ(1, std3D_GetTextureMemory(&total, &free));
    ASSERT_LT(free, total);
    const int resident = Resident();
    ASSERT_GT(resident, 1);
    ASSERT_EQ(resident, CountingDevice::held);
    tsRender_Close();
    tsRender_Open(0);
    vornRender_RefreshColormaps(original.data());
    EXPECT_EQ(resident, Resident());
    tsRender_Close();
    tsRender_Open(1);
    // The same palette: nothing about the tables changed, the purge is the refresh's own.
    vornRender_RefreshColormaps(original.data());
    std3D_GetTextureMemory(&total, &free);
    EXPECT_EQ(total, free);
    EXPECT_EQ(0, Resident());
    EXPECT_EQ(0, CountingDevice::held); // the device let go of every one
    EXPECT_EQ(&world->colormaps[0], tsColormap_current);
    EXPECT_EQ(&world->colormaps[0], tsColormap_display);

    // A palette of reds only: the textures come back through it.
    std::vector<uint8_t> reds(768, 0);
    for (int i = 0; i < 256; ++i)
        reds[i * 3] = static_cast<uint8_t>(i);
    const std::vector<uint32_t> red = Hardware(reds.data());
    int lit = 0, other = 0;
    for (uint32_t p : red)
    {
        if ((p >> 16 & 255) > 8) ++lit;
        if ((p >> 8 & 255) > 8 || (p & 255) > 8) ++other;
    }
    EXPECT_GT(lit, W * H / 2);
    EXPECT_EQ(0, other);
    // And back: with no palette given, the display colormap's own.
    Hardware(nullptr);
    const std::vector<uint32_t> again = Hardware(nullptr);
    int coloured = 0;
    for (uint32_t p : again)
        if ((p >> 8 & 255) > 8) ++coloured;
    EXPECT_GT(coloured, W * H / 2);
}
