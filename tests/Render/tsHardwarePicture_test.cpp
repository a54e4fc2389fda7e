// The hardware path on a real OpenGL device (Mesa's llvmpipe in CI, without a display): its pictures
// against the software span buffer's, the palette overlay, and the display setting's choice of path.

#include "support/hardwareKit.h"
#include "support/roomKit.h"
#include "support/testHost.h"

#include "std3D.h"
#include "stdPalEffects.h"

#include <gtest/gtest.h>

using hardwareKit::Frames;

namespace
{
constexpr int W = 320;
constexpr int H = 240;

class HardwarePicture : public ::testing::Test
{
protected:
    TestHost host;
    void SetUp() override { tsRender_Startup(&host.table); }
    void TearDown() override { tsRender_Shutdown(); }
};

// A rectangle in camera space, slanted in depth, projected to the screen (90 degrees across), its
// texture repeated twice each way.
void QueueQuad(Frames& f, int32_t lighting)
{
    const float corners[4][3] = {{-2.0f, -1.2f, 2.5f}, {2.0f, -1.2f, 4.5f}, {2.0f, 1.2f, 4.5f}, {-2.0f, 1.2f, 2.5f}};
    const float u[4] = {0, 128, 128, 0}, v[4] = {0, 0, 128, 128}, light[4] = {1.0f, 0.7f, 0.3f, 0.5f};
    tsPolygon* p = tsCache_AllocPolygon();
    for (int i = 0; i < 4; ++i)
    {
        const float* c = corners[i];
        p->vertices[i] = {W / 2.0f + W / 2.0f * c[0] / c[2], H / 2.0f + W / 2.0f * c[1] / c[2], c[2]};
        p->texVertices[i] = {u[i], v[i]};
        p->intensities[i] = light[i];
    }
    p->material = &f.material;
    p->celIndex = -1;
    p->geometryMode = TS_GEOMETRY_TEXTURE;
    p->lightingMode = lighting;
    p->textureMode = TS_TEXTURE_PERSPECTIVE;
    p->reversed = 1; // clockwise on the screen: rising indices go down the right side
    tsCache_SubmitPolygon(0, 4, TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES | TSCACHE_POOL_INTENSITIES);
}

// A palette of many hues, smooth from one entry to the next.
std::vector<uint8_t> HuePalette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i)
    {
        p[i * 3] = static_cast<uint8_t>(i);
        p[i * 3 + 1] = static_cast<uint8_t>(i < 128 ? 2 * i : 2 * (255 - i));
        p[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    }
    // The background, as the device's picture starts.
    p[0] = p[1] = p[2] = 0;
    return p;
}
} // namespace

TEST_F(HardwarePicture, TexturedLitQuadMatchesTheSoftwarePicture)
{
    // Full light in a palette of many hues: the colours survive the 16-bit texture within its
    // precision. Gouraud light in the grey ramp: the device's smooth light against the light table's
    // 64 steps.
    const std::vector<uint8_t> hues = HuePalette();
    const struct
    {
        const char* what;
        const uint8_t* palette;
        int32_t lighting;
        int tolerance;
    } cases[] = {{"full light, hues", hues.data(), TS_LIGHTING_FULL, 12}, {"gouraud, grey", nullptr, TS_LIGHTING_GOURAUD, 16}};
    for (const auto& c : cases)
    {
        Frames f(W, H, c.palette);
        ASSERT_TRUE(f.Ok()) << platGL_Error();
        const std::vector<uint32_t> software = f.Software([&] { QueueQuad(f, c.lighting); });
        const std::vector<uint32_t> hardware = f.Hardware([&] { QueueQuad(f, c.lighting); });
        const hardwareKit::Difference d = hardwareKit::Compare(software, hardware, W, c.tolerance);
        // Pixels on the quad's edges may fall either way; a few hundred of the 38,000 it covers.
        EXPECT_LT(d.pixels, W * H / 200) << c.what << ": mean " << d.mean;
        EXPECT_LT(d.mean, 4.0) << c.what; // 16-bit textures keep 5 or 6 bits a channel
        // Something was drawn: the middle of the quad is not the black background.
        EXPECT_NE(hardware[static_cast<size_t>(120) * W + 160] & 0xFFFFFF, 0u) << c.what;
    }
}

TEST_F(HardwarePicture, RoomMatchesTheSoftwarePicture)
{
    Frames f(W, H);
    ASSERT_TRUE(f.Ok()) << platGL_Error();
    const roomKit::Room room(W, H, hardwareKit::TEXTURE);
    auto queue = [&] { room.Queue(&f.material, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, TS_TEXTURE_PERSPECTIVE); };
    const std::vector<uint32_t> software = f.Software(queue);
    const std::vector<uint32_t> hardware = f.Hardware(queue);
    const hardwareKit::Difference d = hardwareKit::Compare(software, hardware, W, 16);
    EXPECT_LT(d.pixels, W * H / 50) << "mean " << d.mean;
    EXPECT_LT(d.mean, 10.0); // at the same place: the far, minified texture shimmers either way
}

TEST_F(HardwarePicture, PaletteOverlayShowsAFlashFadingOut)
{
    Frames f(W, H);
    ASSERT_TRUE(f.Ok()) << platGL_Error();
    stdPalEffects_Startup(nullptr);
    const int slot = stdPalEffects_NewEffect(1);
    const size_t middle = static_cast<size_t>(120) * W + 160;
    const uint32_t plain = f.Hardware([&] { QueueQuad(f, TS_LIGHTING_FULL); })[middle];
    int lastRed = 256;
    for (int add : {200, 100, 40})
    {
        stdPalEffects_SetAdd(slot, add, 0, 0);
        stdPalEffects_Update(f.colormap.palette);
        f.Hardware([&] { QueueQuad(f, TS_LIGHTING_FULL); }, false);
        std3D_DrawPaletteOverlay();
        std::vector<uint32_t> picture(static_cast<size_t>(W) * H);
        const tRect all{0, 0, W, H};
        ASSERT_EQ(std3D_ReadPixels(&all, picture.data()), 1);
        // Red over the picture at alpha add x 0.9: the red channel rises, the others fall.
        const double a = std::min(255.0, add * 0.9) / 255.0;
        const int red = static_cast<int>(picture[middle] >> 16 & 255), green = static_cast<int>(picture[middle] >> 8 & 255);
        const int plainRed = static_cast<int>(plain >> 16 & 255), plainGreen = static_cast<int>(plain >> 8 & 255);
        EXPECT_NEAR(red, plainRed * (1 - a) + 255 * a, 3) << add;
        EXPECT_NEAR(green, plainGreen * (1 - a), 3) << add;
        EXPECT_LT(red, lastRed) << add;
        lastRed = red;
    }
    stdPalEffects_Shutdown();
}

TEST_F(HardwarePicture, FadeDimsTheVertexColours)
{
    Frames f(W, H);
    ASSERT_TRUE(f.Ok()) << platGL_Error();
    const size_t middle = static_cast<size_t>(120) * W + 160;
    const uint32_t plain = f.Hardware([&] { QueueQuad(f, TS_LIGHTING_FULL); })[middle];
    tPalEffect e;
    stdPalEffects_ResetParams(&e);
    e.fade = 0.5f;
    tsRender_SetPaletteEffect(&e);
    const uint32_t faded = f.Hardware([&] { QueueQuad(f, TS_LIGHTING_FULL); })[middle];
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>(faded >> shift & 255), static_cast<int>(plain >> shift & 255) * 127 / 255, 2);
}

TEST_F(HardwarePicture, TheDisplaySettingChoosesTheHardwarePath)
{
    Frames f(W, H); // sets the mode and opens the device
    ASSERT_TRUE(f.Ok()) << platGL_Error();
    std3D_CloseDevice();
    EXPECT_EQ(std3D_OpenForDisplay(0, 1), 0);
    EXPECT_EQ(std3D_deviceOpen, 0);
    ASSERT_EQ(std3D_OpenForDisplay(1, 1), 1) << TestHost::warnings;
    EXPECT_STREQ(std3D_device->name, "OpenGL");
    EXPECT_EQ(TestHost::warnings, "");
    // The picture reaches the display's back buffer at the end of the scene.
    f.Hardware([&] { QueueQuad(f, TS_LIGHTING_FULL); }, false);
    stdDisplay_VBufferLock(&stdDisplay_backBuffer);
    const uint8_t* row = stdDisplay_backBuffer.pixels + 120 * stdDisplay_backBuffer.format.bytesPerRow;
    const uint16_t pixel = static_cast<uint16_t>(row[320] | row[321] << 8);
    stdDisplay_VBufferUnlock(&stdDisplay_backBuffer);
    EXPECT_NE(pixel, 0);
}
