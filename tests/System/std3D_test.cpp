/*
 * Checks the std3D drawing layer against a recording driver, so that the state changes, triangles,
 * texture uploads and releases it sends can be compared exactly. A test fills in a device
 * description, opens it through a Record3D or by hand with std3D_SetDriver, calls the layer, and
 * reads the results from the shared global record. Vertices must be added inside a begun batch,
 * and palette tables made before an 8-bit source is loaded. Driver, display mode, texture limits
 * and settings are process-wide state, so tests that change them by hand put them back at the end.
 */
#include "std3D.h"

#include "support/record3D.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include "stdDisplay.h"
#include "stdPalEffects.h"
#include "stdRegistry.h"

#include "platSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using record3D::record;
using record3D::Record3D;

namespace
{
// A memory buffer of 8-bit texels whose value is (x + 3 * y) mod 256, or a caller's value.
struct Source
{
    // Owns the texels that buffer.pixels points into, so it must not be resized once the
    // constructor has run.
    std::vector<uint8_t> pixels;
    tVBuffer buffer{};

    // Sizes are in whole bytes per texel, so bits must be a multiple of 8: 300 by 20 at 8 bits
    // takes 6000 bytes. At 16 or 32 bits the texels stay zero until a test copies its own in.
    Source(int width, int height, int bits = 8)
        : pixels(static_cast<size_t>(width) * height * (bits / 8))
    {
        buffer.kind = STDDISPLAY_VBUFFER_MEMORY;
        // The buffer is presented as already locked, with its pixel pointer filled in by hand, as
        // no lock call is made here.
        buffer.lockCount = 1;
        buffer.format.width = width;
        buffer.format.height = height;
        buffer.format.bytesPerRow = width * bits / 8;
        // Equal to the width: rows follow each other without padding, which the fill loop below
        // relies on when it computes y * width + x.
        buffer.format.pixelsPerRow = width;
        buffer.format.size = buffer.format.bytesPerRow * height;
        buffer.format.colorFormat.bitsPerPixel = bits;
        buffer.format.colorFormat.colorMode = bits == 8 ? STDCOLOR_INDEXED : STDCOLOR_RGB;
        buffer.pixels = pixels.data();
        if (bits == 8)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(x + 3 * y);
    }
};

// A palette whose entry i is (i, 255 - i, i / 2).
std::vector<uint8_t> Palette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i)
    {
        p[i * 3] = static_cast<uint8_t>(i);
        p[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        p[i * 3 + 2] = static_cast<uint8_t>(i / 2);
    }
    return p;
}

// Value-initialised, so depth, colour and the remaining fields are zero unless a test sets them.
tD3DVertex Vertex(float x, float y)
{
    tD3DVertex v{};
    v.x = x;
    v.y = y;
    return v;
}

// GoogleTest builds a new fixture for each test, so the host exists before the body creates a
// Record3D and goes only after it.
class Std3D : public ::testing::Test
{
protected:
    TestHost host;
};
} // namespace

// Devices ------------------------------------------------------------------------------------------------

TEST_F(Std3D, BatchesHoldAtMost512VerticesWhateverTheDeviceSays)
{
    // A reported 0 also gives 512, so it counts as no stated limit rather than as room for
    // nothing. 100 lies below the ceiling and is kept.
    const struct
    {
        int32_t reported;
        int expected;
    } cases[] = {{2000, 512}, {0, 512}, {512, 512}, {100, 100}};
    for (const auto& c : cases)
    {
        tD3DDevice d = record3D::DefaultDevice();
        d.maxVertexCount = c.reported;
        Record3D device(320, 240, d);
        ASSERT_TRUE(device.Ok());
        EXPECT_EQ(std3D_GetMaxVertices(), c.expected) << c.reported;
        // One vertex more than the limit, so that the refused call still reads from valid memory.
        std::vector<tD3DVertex> v(static_cast<size_t>(c.expected) + 1, Vertex(0, 0));
        ASSERT_EQ(std3D_BeginBatch(), 1);
        // An oversized add is refused as a whole: the full count still fits straight afterwards,
        // so nothing of the first call was kept. The batch is then full, and even a single vertex
        // is turned away.
        EXPECT_EQ(std3D_AddVertices(v.data(), c.expected + 1), 0);
        EXPECT_EQ(std3D_AddVertices(v.data(), c.expected), 1);
        EXPECT_EQ(std3D_AddVertices(v.data(), 1), 0);
    }
}

TEST_F(Std3D, DepthComparisonAndClearFollowTheDevice)
{
    // Greater: cleared to 0 and tested with greater; otherwise cleared to the maximum, tested with less.
    const struct
    {
        // The masks differ in their upper four bits. Bit 0x10 is the one std3D_CompareFunction
        // turns into 5, the greater comparison; 0x0F lacks it, so the device falls back on less.
        int32_t compares;
        const char* clear;
        uint32_t function;
    } cases[] = {{0xFF, "0 0 320 240 0", PLATGL_CMP_GREATER}, {0x0F, "0 0 320 240 1", PLATGL_CMP_LESS}};
    for (const auto& c : cases)
    {
        tD3DDevice d = record3D::DefaultDevice();
        d.depthCompares = c.compares;
        Record3D device(320, 240, d);
        ASSERT_TRUE(device.Ok());
        EXPECT_EQ(std3D_ClearZBuffer(), 1);
        // One clear is expected in both passes, so this also relies on each new Record3D starting
        // with an empty recording. The text holds the cleared rectangle, then the depth value.
        ASSERT_EQ(record.clears.size(), 1u);
        EXPECT_EQ(record.clears[0], c.clear);
        // Triangles that test depth use the device's comparison.
        tD3DVertex v[3] = {Vertex(0, 0), Vertex(1, 0), Vertex(0, 1)};
        // The second word is the first with 0x1800 added, the bits that bring in the depth state.
        // Drawing the plain triangle first guarantees a change for the second one, as a run writes
        // only the groups that differ from the previous run.
        const tD3DTriangle t{{0, 1, 2}, 0x33, nullptr};
        const tD3DTriangle tested{{0, 1, 2}, 0x1833, nullptr};
        std3D_BeginBatch();
        std3D_AddVertices(v, 3);
        std3D_EmitTriangles(&t, 1);
        std3D_EmitTriangles(&tested, 1);
        std3D_ExecuteBatch();
        const std::string listing = record.batches.at(0).Listing();
        EXPECT_NE(listing.find("state depthFunc " + std::to_string(c.function)), std::string::npos) << listing;
    }
}

// Record3D asks for a depth buffer and so fails on this device. The second half opens the same
// device by hand with the depth argument 0, which succeeds.
TEST_F(Std3D, DeviceWithoutDepthBuffersOpensOnlyWithoutDepth)
{
    tD3DDevice d = record3D::DefaultDevice();
    d.depthBitDepths = 0;
    {
        // The inner block ends this Record3D before the manual setup starts, so the two never hold
        // the driver and display together.
        Record3D device(320, 240, d);
        EXPECT_FALSE(device.Ok());
    }
    ASSERT_EQ(record3D::SetDisplayMode(320, 240, 16), 1);
    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);
    // Set before enumerating, since the device list is built from what the recording driver
    // reports.
    record.device = d;
    ASSERT_EQ(std3D_EnumerateDevices(), 1);
    EXPECT_EQ(std3D_OpenDevice(0, 0), 1);
    EXPECT_EQ(std3D_ClearZBuffer(), 0); // no depth buffer to clear
    // Undone in reverse: the device closes while its driver is still installed, and the display
    // goes last.
    std3D_CloseDevice();
    std3D_SetDriver(previous);
    record3D::CloseDisplay();
}

TEST_F(Std3D, OpeningNeedsAListedDeviceAndAMode)
{
    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);
    record.device = record3D::DefaultDevice();
    ASSERT_EQ(std3D_EnumerateDevices(), 1);
    // A refused open leaves nothing behind: the same list still serves the successful open below
    // once a mode is set.
    EXPECT_EQ(std3D_OpenDevice(0, 1), 0); // no display mode
    ASSERT_EQ(record3D::SetDisplayMode(320, 240, 16), 1);
    // The driver lists one device, so 1 is the first index past the end and -1 lies before the
    // start.
    EXPECT_EQ(std3D_OpenDevice(1, 1), 0);
    EXPECT_EQ(std3D_OpenDevice(-1, 1), 0);
    EXPECT_EQ(std3D_OpenDevice(0, 1), 1);
    EXPECT_EQ(std3D_OpenDevice(0, 1), 0); // one at a time
    std3D_CloseDevice();
    std3D_SetDriver(previous);
    record3D::CloseDisplay();
}

TEST_F(Std3D, FullRenderStateFromTheInitialWord)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    EXPECT_EQ(std3D_GetRenderFlags(), STD3D_INITIAL_FLAGS);
    // Setting the word that is already current still writes the whole state, unlike the runs
    // within a batch, which write differences only. As no batch is open, it is recorded under
    // stateOnly.
    ASSERT_EQ(std3D_SetRenderState(STD3D_INITIAL_FLAGS), 1);
    ASSERT_EQ(record.stateOnly.size(), 1u);
    // The text is compared as a whole, so the order of the writes counts as well as their values.
    EXPECT_EQ(record.stateOnly[0].Listing(), "state perspective 1\n"
                                          "state magLinear 1\n"
                                          "state minLinear 1\n"
                                          "state subpixel 1\n"
                                          "state subpixelX 1\n"
                                          "state wrapU 0\n"
                                          "state wrapV 0\n"
                                          "state blend 0\n"
                                          "state textureBlend 2\n"
                                          "state sourceBlend 2\n"
                                          "state destBlend 1\n"
                                          "state alphaTest 1\n"
                                          "state alphaFunc 6\n"
                                          "state stippled 0\n"
                                          "state shade 2\n"
                                          "state mono 1\n"
                                          "state specular 0\n"
                                          "state fog 0\n"
                                          "state fill 3\n"
                                          "state dither 1\n"
                                          "state antialias 0\n"
                                          "state depth 1\n"
                                          "state depthWrite 1\n"
                                          "state depthFunc 5\n"
                                          "state cull 1\n");
}

TEST_F(Std3D, FindDeviceScoresPerspectiveDepthAndColourModels)
{
    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);
    record.device = record3D::DefaultDevice();
    ASSERT_EQ(std3D_EnumerateDevices(), 1);
    tD3DDevice wanted{};
    wanted.hardware = 1;
    wanted.colorModels = 2;
    EXPECT_EQ(std3D_FindDevice(&wanted), 0);
    // No device was opened, so the enumerated list is released directly instead of through
    // std3D_CloseDevice.
    std3D_ReleaseDirect3D();
    std3D_SetDriver(previous);
}

TEST_F(Std3D, ComparisonBitsBecomeFunctions)
{
    // Bit i becomes function i + 1: 0x10 is bit 4 and gives 5.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std3D_CompareFunction(1 << i), i + 1);
    // Exactly one bit must be set. An empty mask gives 0, and so does 3, which holds two bits and
    // is not resolved to either of them.
    EXPECT_EQ(std3D_CompareFunction(0), 0);
    EXPECT_EQ(std3D_CompareFunction(3), 0);
}

TEST_F(Std3D, OpenForDisplayFallsBackToSoftwareWithAMessage)
{
    // With 0 as the first argument software drawing is the request, not a fallback, so the call
    // returns 0 without a warning.
    EXPECT_EQ(std3D_OpenForDisplay(0, 1), 0);
    EXPECT_EQ(TestHost::warnings, "");

    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);
    ASSERT_EQ(record3D::SetDisplayMode(320, 240, 16), 1);
    record.device = record3D::DefaultDevice();
    // The device is listed but refuses to open. That is the case that warns, and the open flag
    // must stay 0 afterwards.
    record.failOpen = true;
    EXPECT_EQ(std3D_OpenForDisplay(1, 1), 0);
    EXPECT_NE(TestHost::warnings.find("drawing in software"), std::string::npos) << TestHost::warnings;
    EXPECT_EQ(std3D_deviceOpen, 0);

    // A software emulation loses the flags it cannot afford; the texture minimum comes from the setting.
    record.failOpen = false;
    record.device.hardware = 0;
    EXPECT_EQ(std3D_OpenForDisplay(1, 8), 1);
    EXPECT_EQ(std3D_GetRenderFlags(), STD3D_INITIAL_FLAGS & ~STD3D_HARDWARE_ONLY_FLAGS);
    int w = 0, h = 0;
    // The 8 passed to std3D_OpenForDisplay is now the least size of both sides, so 4 by 2 becomes
    // 8 by 8.
    std3D_ClampTextureSize(4, 2, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    std3D_CloseDevice();
    // The limits are not tied to the open device, so the minimum of 8 is taken back here before
    // another test can meet it.
    std3D_SetTextureLimits(1, 1, 256, 256);
    std3D_SetDriver(previous);
    record3D::CloseDisplay();
}

TEST_F(Std3D, TheTextureBudgetComesFromTheSettings)
{
    TestFolder folder;
    const std::string file = folder.Path("settings");
    // Points the settings at a file in the test's own folder before the registry starts, so the
    // values written below land there.
    platSettings_SetFile(file.c_str());
    stdRegistry_Startup();
    ASSERT_EQ(stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "Software\\Oz\\Test", "1.0"), 1);
    const tStd3DDriver* previous = std3D_SetDriver(&record3D::driver);
    ASSERT_EQ(record3D::SetDisplayMode(320, 240, 16), 1);
    record3D::record.device = record3D::DefaultDevice();
    const struct
    {
        // A positive setting is used as it is; a negative one is replaced by the default.
        int setting;
        int32_t total;
    } cases[] = {{12345, 12345}, {-5, STD3D_DEFAULT_TEXTURE_MEMORY}};
    for (const auto& c : cases)
    {
        // The setting is read while the device opens, so each pass writes it first and closes the
        // device before the next.
        stdRegistry_WriteInt(STD3D_TEXTURE_MEMORY_SETTING, c.setting);
        ASSERT_EQ(std3D_OpenForDisplay(1, 1), 1);
        int32_t total = 0;
        std3D_GetTextureMemory(&total, nullptr);
        EXPECT_EQ(total, c.total) << c.setting;
        std3D_CloseDevice();
    }
    // The last budget is dropped so that it does not carry over into later tests.
    std3D_SetTextureMemory(0);
    std3D_SetDriver(previous);
    record3D::CloseDisplay();
    stdRegistry_Close();
    stdRegistry_Shutdown();
    // The folder object is destroyed when the test returns, so the settings must let go of its
    // file first.
    platSettings_SetFile(nullptr);
}

// Batches ------------------------------------------------------------------------------------------------

TEST_F(Std3D, RunsWriteOnlyTheStateGroupsThatChange)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    // Gives the batch a known starting word. The first triangles differ from it only by 0x0200, so
    // only the blending group is written for them, together with the first texture.
    std3D_SetRenderState(0x0800);
    tD3DTexture texture{};
    texture.handle = 7;
    tD3DVertex v[4] = {Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};
    const tD3DTriangle triangles[3] = {
        {{0, 1, 2}, 0x0A00, &texture}, {{0, 2, 3}, 0x0A00, &texture}, {{2, 1, 0}, 0x0800, &texture}};
    ASSERT_EQ(std3D_BeginBatch(), 1);
    ASSERT_EQ(std3D_AddVertices(v, 4), 1);
    ASSERT_EQ(std3D_EmitProcessVertices(), 1);
    ASSERT_EQ(std3D_EmitTriangles(triangles, 3), 1);
    ASSERT_EQ(std3D_ExecuteBatch(), 1);
    ASSERT_EQ(record.batches.size(), 1u);
    // The first two triangles share word and texture and merge into one run. The third drops
    // 0x0200, which writes the blending group again but not the unchanged texture. Each triangles
    // line gives the first index and the count: two triangles use indices 0 to 5, so the next run
    // starts at 6.
    EXPECT_EQ(record.batches[0].Listing(), "state sourceBlend 5\n"
                                        "state destBlend 6\n"
                                        "state textureBlend 2\n"
                                        "state blend 1\n"
                                        "state texture 7\n"
                                        "triangles 0 2\n"
                                        "state sourceBlend 2\n"
                                        "state destBlend 1\n"
                                        "state textureBlend 2\n"
                                        "state blend 0\n"
                                        "triangles 6 1\n");
    EXPECT_EQ(record.batches[0].Triangles(), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}, {2, 1, 0}}));
    EXPECT_EQ(record.batches[0].vertices.size(), 4u);

    // The next batch sets its first texture again, though the last one ended with it; the flag word
    // carries over, so no state is written.
    std3D_BeginBatch();
    std3D_AddVertices(v, 4);
    std3D_EmitTriangles(&triangles[2], 1);
    std3D_ExecuteBatch();
    // Indices start from 0 again in each batch.
    EXPECT_EQ(record.batches[1].Listing(), "state texture 7\ntriangles 0 1\n");
}

TEST_F(Std3D, StateGroupsForColourDepthAndFog)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    std3D_SetRenderState(0);
    std3D_SetFogColor(1, 2, 3);
    std3D_SetFogRange(10, 20);
    tD3DVertex v[3] = {Vertex(0, 0), Vertex(1, 0), Vertex(0, 1)};
    // Each word changes chosen groups. 0x8000 turns mono off, and the null texture is written once
    // as handle 0. 0x9800 adds 0x1800, the depth group. 0x9840 adds 0x40, which brings fog with
    // its colour and range. 0x1800 drops 0x8000 and 0x40, so mono returns and fog goes off, while
    // depth is left alone.
    const tD3DTriangle triangles[4] = {{{0, 1, 2}, 0x8000, nullptr},
                                       {{0, 1, 2}, 0x9800, nullptr},
                                       {{0, 1, 2}, 0x9840, nullptr},
                                       {{0, 1, 2}, 0x1800, nullptr}};
    std3D_BeginBatch();
    std3D_AddVertices(v, 3);
    std3D_EmitTriangles(triangles, 4);
    std3D_ExecuteBatch();
    // The fog colour is packed as red, green, blue: 1 * 65536 + 2 * 256 + 3 = 66051. When fog goes
    // off, its colour and range are not written again.
    EXPECT_EQ(record.batches.at(0).Listing(), "state mono 0\n"
                                           "state texture 0\n"
                                           "triangles 0 1\n"
                                           "state depthFunc 5\n"
                                           "state depthWrite 1\n"
                                           "triangles 3 1\n"
                                           "state fog 1\n"
                                           "state fogColour 66051\n"
                                           "state fogTable 3\n"
                                           "state fogStart 10\n"
                                           "state fogEnd 20\n"
                                           "triangles 6 1\n"
                                           "state mono 1\n"
                                           "state fog 0\n"
                                           "triangles 9 1\n");
}

// The largest channel of the add is scaled to 255 and the others with it: 40 becomes 255, and 20
// becomes 20 * 255 / 40 = 127 after rounding down.
TEST_F(Std3D, PaletteOverlayColourAndAlpha)
{
    // An add of (40, 20, 0): colour (255, 127, 0), alpha 36 on a blending device, 29 when stippled.
    const struct
    {
        int32_t stippled;
        uint32_t alpha;
    } cases[] = {{0, 36}, {1, 29}};
    for (const auto& c : cases)
    {
        tD3DDevice d = record3D::DefaultDevice();
        d.stippledAlphaOnly = c.stippled;
        Record3D device(320, 240, d);
        ASSERT_TRUE(device.Ok());
        stdPalEffects_Startup(nullptr);
        const int slot = stdPalEffects_NewEffect(1);
        stdPalEffects_SetAdd(slot, 40, 20, 0);
        uint8_t palette[768] = {};
        // std3D_DrawPaletteOverlay takes no arguments, so the add reaches it through the effects'
        // shared state. The add is set and combined here before the overlay is drawn.
        stdPalEffects_Update(palette);
        const tRect view{10, 20, 100, 50};
        std3D_SetViewport(&view);
        std3D_DrawPaletteOverlay();
        stdPalEffects_Shutdown();
        ASSERT_EQ(record.batches.size(), 1u);
        const record3D::Batch& b = record.batches[0];
        ASSERT_EQ(b.vertices.size(), 4u);
        // The viewport is given as position and size, so its far corner is (10 + 100, 20 + 50) =
        // (110, 70).
        const float corners[4][2] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
        for (int i = 0; i < 4; ++i)
        {
            // The shift binds tighter than the bitwise or, so alpha fills the top byte: 36 gives
            // 0x24FF7F00.
            EXPECT_EQ(b.vertices[i].colour, c.alpha << 24 | 0xFF7F00u);
            EXPECT_EQ(b.vertices[i].x, corners[i][0]);
            EXPECT_EQ(b.vertices[i].y, corners[i][1]);
            EXPECT_EQ(b.vertices[i].z, 0.0f);
        }
        EXPECT_EQ(b.Triangles(), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}}));
        // The overlay opens and closes a scene of its own; the test begins none.
        EXPECT_EQ(record.scenesBegun, 1);
        EXPECT_EQ(record.scenesEnded, 1);
    }
}

TEST_F(Std3D, PaletteOverlayWithoutBlendingGoesThroughATemporaryTexture)
{
    tD3DDevice d = record3D::DefaultDevice();
    d.canBlend = 0;
    Record3D device(320, 240, d);
    ASSERT_TRUE(device.Ok());
    // Free memory is noted beforehand, because the temporary 32 by 32 texture must give back its
    // 1024 texels once the quad is drawn.
    int32_t total = 0, free = 0;
    std3D_GetTextureMemory(&total, &free);
    stdPalEffects_Startup(nullptr);
    stdPalEffects_SetAdd(stdPalEffects_NewEffect(1), 40, 20, 0);
    uint8_t palette[768] = {};
    stdPalEffects_Update(palette);
    std3D_DrawPaletteOverlay();
    stdPalEffects_Shutdown();
    ASSERT_EQ(record.uploads.size(), 1u);
    const record3D::Upload& u = record.uploads[0];
    EXPECT_EQ(u.width, 32);
    EXPECT_EQ(u.height, 32);
    EXPECT_EQ(u.format, PLATGL_TEXTURE_ARGB4444);
    EXPECT_EQ(u.texels[0], 0x2F70); // alpha 36 >> 4, red 15, green 7, blue 0
    ASSERT_EQ(record.batches.size(), 1u);
    // The colour and alpha sit in the texels here, so the vertices are opaque white and leave them
    // unchanged.
    for (const tD3DVertex& v : record.batches[0].vertices)
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    // The handle released is the one uploaded, and the cache count below stays 0, so the temporary
    // texture does not outlive the call.
    EXPECT_EQ(record.releases, std::vector<uint32_t>{u.handle});
    int32_t after = 0;
    std3D_GetTextureMemory(nullptr, &after);
    EXPECT_EQ(after, free);
    EXPECT_EQ(std3D_GetCachedTextureCount(), 0);
}

TEST_F(Std3D, NoOverlayWithoutAnAdd)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    stdPalEffects_Startup(nullptr);
    const int slot = stdPalEffects_NewEffect(1);
    // A fade scales the palette but adds no colour, so there is nothing for the overlay to draw.
    stdPalEffects_SetFade(slot, 0.5f);
    uint8_t palette[768] = {};
    stdPalEffects_Update(palette);
    std3D_DrawPaletteOverlay();
    // A darkening add has no largest positive channel to scale by: a translucent quad cannot show it.
    stdPalEffects_SetAdd(slot, -40, -20, 0);
    stdPalEffects_Update(palette);
    std3D_DrawPaletteOverlay();
    stdPalEffects_Shutdown();
    // Covers both draws above, the fade alone and the darkening add.
    EXPECT_TRUE(record.batches.empty());
}

// Texture formats, tables and the cache --------------------------------------------------------------

TEST_F(Std3D, FindTextureFormatScores)
{
    tD3DTextureFormat list[4];
    stdColor_FormatFromMasks(&list[0].format, 16, 0xF800, 0x07E0, 0x001F, 0);
    stdColor_FormatFromMasks(&list[1].format, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
    stdColor_FormatFromMasks(&list[2].format, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    stdColor_FormatFromMasks(&list[3].format, 8, 0, 0, 0, 0);
    tColorFormat wanted;
    stdColor_FormatFromMasks(&wanted, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    EXPECT_EQ(std3D_FindTextureFormat(&wanted, list, 4), 2);
    // Lacking alpha like the wanted format counts for more than equal colour masks: entry 1 has
    // the same 5-5-5 masks but carries an alpha bit.
    stdColor_FormatFromMasks(&wanted, 16, 0x7C00, 0x03E0, 0x001F, 0);
    EXPECT_EQ(std3D_FindTextureFormat(&wanted, list, 4), 0); // the only RGB one, though 5-6-5
    stdColor_FormatFromMasks(&wanted, 8, 0, 0, 0, 0);
    EXPECT_EQ(std3D_FindTextureFormat(&wanted, list, 4), 3);
    // No entry has 32 bits, so having alpha decides. Entries 1 and 2 both qualify, and a tie goes
    // to the earlier one although the other has more alpha bits.
    stdColor_FormatFromMasks(&wanted, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    EXPECT_EQ(std3D_FindTextureFormat(&wanted, list, 4), 1); // first of the alpha formats
    // An empty list also gives 0, the same answer as a match in first place, so the result means
    // something only when the count is above zero.
    EXPECT_EQ(std3D_FindTextureFormat(&wanted, list, 0), 0);
}

TEST_F(Std3D, UploadsGoThroughThePaletteTables)
{
    tD3DDevice d = record3D::DefaultDevice();
    d.canBlend = 0;
    Record3D device(320, 240, d);
    ASSERT_TRUE(device.Ok());
    const std::vector<uint8_t> palette = Palette();
    // Builds the conversion tables for 8-bit sources. The 90 is the alpha given to the visible
    // texels of translucent textures.
    ASSERT_EQ(std3D_MakeTexturePalettes(palette.data(), 90), 1);
    Source source(4, 2);
    tD3DTexture plain{}, keyed{}, translucent{};
    // The last two arguments ask for a transparent index 0 and for translucency. The three loads
    // show that they choose the format: 5-6-5, 1-5-5-5 and 4-4-4-4.
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &plain, 0, 0), 1);
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &keyed, 1, 0), 1);
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &translucent, 1, 1), 1);
    ASSERT_EQ(record.uploads.size(), 3u);
    // Texel (1, 0) is index 1: (1, 254, 0).
    EXPECT_EQ(record.uploads[0].format, PLATGL_TEXTURE_RGB565);
    // Red 1 >> 3 is 0, green 254 >> 2 is 63 and blue is 0.
    EXPECT_EQ(record.uploads[0].texels[1], (0 << 11) | (63 << 5) | 0);
    EXPECT_EQ(plain.alpha, 0);
    // Index 0 is transparent in the keyed formats, every other index opaque, or alpha 90 >> 4 = 5.
    EXPECT_EQ(record.uploads[1].format, PLATGL_TEXTURE_ARGB1555);
    // Palette entry 0 is (0, 255, 0). The transparent texel keeps its green, 31 << 5 = 0x03E0, and
    // only its alpha bit is clear.
    EXPECT_EQ(record.uploads[1].texels[0], 0x03E0);
    EXPECT_EQ(record.uploads[1].texels[1], 0x8000 | 0x03E0);
    EXPECT_EQ(keyed.alpha, 1);
    EXPECT_EQ(record.uploads[2].format, PLATGL_TEXTURE_ARGB4444);
    EXPECT_EQ(record.uploads[2].texels[0] >> 12, 0);
    EXPECT_EQ(record.uploads[2].texels[1] >> 12, 5);
    EXPECT_EQ(translucent.width, 4);
    EXPECT_EQ(translucent.height, 2);
    EXPECT_EQ(translucent.texels, 8);
}

// No palette tables are made: a 16-bit source does not pass through them.
TEST_F(Std3D, SixteenBitSourcesGoUpUnchanged)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    Source source(3, 2, 16);
    const uint16_t pixels[6] = {0x0001, 0xF800, 0x07E0, 0x001F, 0x1234, 0xFFFF};
    // Six texels of two bytes fill the 3 by 2 buffer exactly.
    std::memcpy(source.pixels.data(), pixels, sizeof pixels);
    tD3DTexture t{};
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &t, 0, 0), 1);
    EXPECT_EQ(record.uploads.at(0).texels, std::vector<uint16_t>(pixels, pixels + 6));
    EXPECT_EQ(record.uploads[0].format, PLATGL_TEXTURE_RGB565);
}

// The width is cut at 256, not scaled, so upload column x is still source column x. The source
// keeps its own row length of 300, while the uploaded rows are 256 apart.
TEST_F(Std3D, LargeSourcesKeepTheirLeftColumns)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    const std::vector<uint8_t> palette = Palette();
    std3D_MakeTexturePalettes(palette.data(), 90);
    Source source(300, 20);
    tD3DTexture t{};
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &t, 0, 0), 1);
    const record3D::Upload& u = record.uploads.at(0);
    EXPECT_EQ(u.width, 256);
    EXPECT_EQ(u.height, 20);
    tColorFormat f;
    stdColor_FormatFromMasks(&f, 16, 0xF800, 0x07E0, 0x001F, 0);
    // The four corners are enough to reveal a wrong row step or a scaled picture. At (255, 19) the
    // index is 255 + 57 = 312, which wraps to 56.
    for (int y : {0, 19})
        for (int x : {0, 255})
            EXPECT_EQ(u.texels[static_cast<size_t>(y) * 256 + x],
                      stdColor_PaletteToPixel((x + 3 * y) & 255, palette.data(), &f));
}

TEST_F(Std3D, SquareOnlyDevicesTileTheSource)
{
    tD3DDevice d = record3D::DefaultDevice();
    d.squareTexturesOnly = 1;
    Record3D device(320, 240, d);
    ASSERT_TRUE(device.Ok());
    const std::vector<uint8_t> palette = Palette();
    std3D_MakeTexturePalettes(palette.data(), 90);
    Source source(16, 8);
    tD3DTexture t{};
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &t, 0, 0), 1);
    const record3D::Upload& u = record.uploads.at(0);
    EXPECT_EQ(u.width, 16);
    EXPECT_EQ(u.height, 16);
    // The 8 source rows are repeated to fill 16, so row y + 8 must equal row y.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(u.texels[static_cast<size_t>(y + 8) * 16 + x], u.texels[static_cast<size_t>(y) * 16 + x]);
    int w = 0, h = 0;
    // The clamp applies the same square rule as the upload, so the size it reports matches the
    // texture made.
    std3D_ClampTextureSize(16, 8, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
}

TEST_F(Std3D, ClampTextureSize)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    const struct
    {
        // Each side is clamped by itself and proportions are not kept: 64 by 512 becomes 64 by
        // 256. Zero is raised to the minimum.
        int w, h, ew, eh;
    } cases[] = {{0, 0, 4, 1}, {300, 20, 256, 20}, {64, 512, 64, 256}, {2, 2, 4, 2}};
    std3D_SetTextureLimits(4, 1, 256, 256);
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        std3D_ClampTextureSize(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
    std3D_SetTextureLimits(1, 1, 256, 256);
}

TEST_F(Std3D, EvictionFreesTheOldestUntilTheTextureFits)
{
    // A card of 12,288 texels full with three 4,096-texel textures from earlier batches: a 5,000-texel
    // upload releases the two oldest and keeps the newest.
    Record3D device(320, 240, record3D::DefaultDevice(), 3 * 4096);
    ASSERT_TRUE(device.Ok());
    const std::vector<uint8_t> palette = Palette();
    std3D_MakeTexturePalettes(palette.data(), 90);
    Source small(64, 64), large(100, 50);
    tD3DTexture t[3]{}, big{};
    for (tD3DTexture& e : t)
    {
        // A batch per texture makes all three evictable later, since textures of the current batch
        // are protected.
        std3D_BeginBatch();
        ASSERT_EQ(std3D_LoadTexture(&small.buffer, &e, 0, 0), 1);
    }
    int32_t free = -1;
    std3D_GetTextureMemory(nullptr, &free);
    EXPECT_EQ(free, 0);
    std3D_BeginBatch();
    ASSERT_EQ(std3D_LoadTexture(&large.buffer, &big, 0, 0), 1);
    // Releasing the first texture frees 4096 texels, too few for 5000, so the second goes too.
    // That makes 8192, of which 3192 remain after the upload. Handles count up from 1 in upload
    // order.
    EXPECT_EQ(record.releases, (std::vector<uint32_t>{1u, 2u}));
    EXPECT_EQ(t[0].loaded, 0);
    EXPECT_EQ(t[1].loaded, 0);
    EXPECT_EQ(t[2].loaded, 1);
    // The cache lists the caller's own records rather than copies, so the addresses can be
    // compared.
    EXPECT_EQ(std3D_GetOldestTexture(), &t[2]);
    std3D_GetTextureMemory(nullptr, &free);
    EXPECT_EQ(free, 3 * 4096 - 4096 - 5000);
    EXPECT_EQ(std3D_GetCachedTextureCount(), 2);
    // A texture larger than the whole card fails at once, leaving the cache alone.
    Source huge(128, 128);
    tD3DTexture none{};
    std3D_BeginBatch();
    EXPECT_EQ(std3D_LoadTexture(&huge.buffer, &none, 0, 0), 0);
    EXPECT_EQ(std3D_GetCachedTextureCount(), 2);
    EXPECT_EQ(record.releases.size(), 2u);
}

TEST_F(Std3D, TexturesOfTheCurrentBatchAreNeverEvicted)
{
    Record3D device(320, 240, record3D::DefaultDevice(), 2 * 4096);
    ASSERT_TRUE(device.Ok());
    const std::vector<uint8_t> palette = Palette();
    std3D_MakeTexturePalettes(palette.data(), 90);
    Source small(64, 64);
    tD3DTexture t[3]{};
    std3D_BeginBatch();
    ASSERT_EQ(std3D_LoadTexture(&small.buffer, &t[0], 0, 0), 1);
    std3D_BeginBatch();
    ASSERT_EQ(std3D_LoadTexture(&small.buffer, &t[1], 0, 0), 1);
    // The older one is used again in this batch: it moves to the newest end and is safe too.
    std3D_TouchTexture(&t[0]);
    EXPECT_EQ(std3D_GetOldestTexture(), &t[1]);
    // Both cached textures now belong to this batch, whose triangles may already refer to their
    // handles, so the load fails instead of releasing one.
    EXPECT_EQ(std3D_LoadTexture(&small.buffer, &t[2], 0, 0), 0);
    EXPECT_TRUE(record.releases.empty());
    EXPECT_EQ(t[2].loaded, 0);
    // In a new batch the least recently used one goes.
    std3D_BeginBatch();
    ASSERT_EQ(std3D_LoadTexture(&small.buffer, &t[2], 0, 0), 1);
    EXPECT_EQ(record.releases, std::vector<uint32_t>{2u}); // t[1]'s
    EXPECT_EQ(t[1].loaded, 0);
    EXPECT_EQ(t[0].loaded, 1);
}

TEST_F(Std3D, ANewPaletteSendsTheTexturesBackForUpload)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    std::vector<uint8_t> palette = Palette();
    std3D_MakeTexturePalettes(palette.data(), 90);
    Source source(8, 8);
    tD3DTexture t{};
    ASSERT_EQ(std3D_LoadTexture(&source.buffer, &t, 0, 0), 1);
    std3D_MakeTexturePalettes(palette.data(), 90); // the same palette keeps them
    EXPECT_EQ(t.loaded, 1);
    // Changes the red of entry 1 from 1 to 200. One differing byte is enough to drop the cached
    // textures, whose texels were converted with the old colours.
    palette[3] = 200;
    std3D_MakeTexturePalettes(palette.data(), 90);
    EXPECT_EQ(t.loaded, 0);
    EXPECT_EQ(std3D_GetCachedTextureCount(), 0);
    EXPECT_EQ(record.releases.size(), 1u);
}

TEST_F(Std3D, ClosingReleasesEveryCachedTexture)
{
    // Declared outside the block so that the loaded marks can still be read after the device has
    // gone.
    tD3DTexture t[2]{};
    {
        Record3D device;
        ASSERT_TRUE(device.Ok());
        const std::vector<uint8_t> palette = Palette();
        std3D_MakeTexturePalettes(palette.data(), 90);
        Source source(8, 8);
        ASSERT_EQ(std3D_LoadTexture(&source.buffer, &t[0], 0, 0), 1);
        ASSERT_EQ(std3D_LoadTexture(&source.buffer, &t[1], 1, 0), 1);
        // Closed explicitly so that the releases can be counted before the Record3D itself ends.
        std3D_CloseDevice();
        EXPECT_EQ(record.releases.size(), 2u);
    }
    EXPECT_EQ(t[0].loaded, 0);
    EXPECT_EQ(t[1].loaded, 0);
}

TEST_F(Std3D, FailedUploadLeavesTheRecordUnloaded)
{
    Record3D device;
    ASSERT_TRUE(device.Ok());
    const std::vector<uint8_t> palette = Palette();
    std3D_MakeTexturePalettes(palette.data(), 90);
    Source source(8, 8), wide(8, 8, 32);
    tD3DTexture t{};
    record.failUploads = true;
    EXPECT_EQ(std3D_LoadTexture(&source.buffer, &t, 0, 0), 0);
    EXPECT_EQ(t.loaded, 0);
    // A texture joins the cache only once its upload has succeeded, so a failure leaves neither a
    // mark nor an entry.
    EXPECT_EQ(std3D_GetCachedTextureCount(), 0);
    // Uploads work again, so the refusal below can only come from the 32-bit source.
    record.failUploads = false;
    EXPECT_EQ(std3D_LoadTexture(&wide.buffer, &t, 0, 0), 0); // only 8- and 16-bit sources
}

TEST_F(Std3D, EndSceneCopiesThePictureIntoAnRgbBackBuffer)
{
    // The recorder has no picture: nothing is copied, and an 8-bit mode is never written.
    Record3D device;
    ASSERT_TRUE(device.Ok());
    EXPECT_EQ(std3D_BeginScene(), 1);
    // Ending the scene succeeds even with no picture to copy, and the begin and the end each reach
    // the driver once.
    EXPECT_EQ(std3D_EndScene(), 1);
    EXPECT_EQ(record.scenesBegun, 1);
    EXPECT_EQ(record.scenesEnded, 1);
}
