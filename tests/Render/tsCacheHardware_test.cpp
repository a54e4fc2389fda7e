// The hardware path of the flush, watched through the recording 3-D device.

#include "tsCache.h"

#include "support/rasterKit.h"
#include "support/record3D.h"
#include "support/testHost.h"

#include "std3D.h"
#include "stdDisplay.h"
#include "stdPalEffects.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using record3D::record;
using Triangles = std::vector<std::vector<int>>;

namespace
{
// Far distance given to the camera's frustum. The device depths expected below are (1 / z) / FAR,
// so a vertex at depth 4 comes out as 0.25 / 100 = 0.0025.
constexpr float FAR = 100.0f;

// One corner of a polygon to queue: screen x and y, view depth z, texture coordinates in texels
// and a light level. The defaults let a test give the position alone and get a fully lit corner.
struct V
{
    float x, y, z;
    float u = 0, v = 0;
    float light = 1.0f;
};

// The render library open on the recording device, a camera with a far distance, a colormap whose
// palette entry i is (i, 2i, 255 - i) and whose light row r maps colour c to (c + r) mod 256, and
// materials: a flat colour, two textures (the second colour-keyed).
class Hardware : public ::testing::Test
{
protected:
    // Declared before the device, so it is destroyed after it; tsRender_Startup is handed its
    // table.
    TestHost host;
    std::unique_ptr<record3D::Record3D> device;
    tsClipFrustum frustum{};
    tsCamera camera{};
    tsCanvas canvas{};
    tsColormap colormap{};
    // 64 rows of 256 colours. The colormap keeps a raw pointer to this storage, so the vector must
    // not be resized while the colormap is in use.
    std::vector<uint8_t> light = std::vector<uint8_t>(64 * 256);
    std::unique_ptr<rasterKit::Texture> textureA, textureB;
    tsMaterialCel flatCel{};
    tsMaterial flat{}, materialA{}, materialB{};

    // Every test starts on the default device. A test that needs other capabilities or less
    // texture memory calls Open again, which replaces the device and sets the shared state anew.
    void SetUp() override { Open(record3D::DefaultDevice()); }

    void Open(const tD3DDevice& d, int32_t textureMemory = STD3D_DEFAULT_TEXTURE_MEMORY)
    {
        // make_unique would build the new device before the assignment destroyed the old one.
        // Resetting first means that two recording devices never exist side by side.
        device.reset();
        device = std::make_unique<record3D::Record3D>(320, 240, d, textureMemory);
        ASSERT_TRUE(device->Ok());
        tsRender_Startup(&host.table);
        tsRender_Close();
        // The argument 1 selects the hardware path; the frame test reopens with 0 to compare with
        // software.
        tsRender_Open(1);
        // Flags and depth mode belong to the library, not to the fixture, and several tests change
        // them, so both are put back to known values here.
        tsRender_SetFlags(0);
        tsRender_SetDepthMode(TS_DEPTH_NONE);
        frustum.farDist = FAR;
        camera.frustum = &frustum;
        canvas.flags = TSCANVAS_DEPTH_BUFFER;
        camera.canvas = &canvas;
        tsCamera_SetCurrent(&camera);
        for (int i = 0; i < 256; ++i)
        {
            colormap.palette[i * 3] = static_cast<uint8_t>(i);
            // Green wraps in its byte: entry 200 gets 400 - 256 = 144. The three channels run
            // differently, so an expected colour tells which entry was looked up.
            colormap.palette[i * 3 + 1] = static_cast<uint8_t>(2 * i);
            colormap.palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
        }
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 256; ++c)
                light[r * 256 + c] = static_cast<uint8_t>(c + r);
        colormap.lightTable = light.data();
        colormap.tint[0] = colormap.tint[1] = colormap.tint[2] = 1.0f;
        // Cleared first so that the call below installs this colormap for display as well, with no
        // earlier one left in that place.
        tsColormap_display = nullptr;
        tsColormap_SetCurrent(&colormap); // the display colormap too: its palette feeds the textures
        // Palette entry 10 is (10, 20, 245), which is the 0xFF0A14F5 that the solid colour tests
        // expect.
        flatCel.colour = 10;
        flat.celCount = 1;
        flat.cels[0] = &flatCel;
        // Both textures are 8 x 8 (2 to the power 3). A has two mip levels, 0 and 1, which the mip
        // and caching tests rely on; B has one level and a colour key.
        textureA = std::make_unique<rasterKit::Texture>(3, 3, 2);
        textureB = std::make_unique<rasterKit::Texture>(3, 3, 1, true);
        for (auto [m, t] : {std::pair{&materialA, textureA.get()}, std::pair{&materialB, textureB.get()}})
        {
            m->celCount = 1;
            m->cels[0] = t->get();
        }
        // Drops whatever the set-up itself recorded, so a test can count uploads, batches and
        // clears from zero.
        record.Clear();
    }

    void TearDown() override
    {
        // The order matters. Queued polygons and the current camera and colormaps point at members
        // of this fixture, so they are let go before the library closes, and the device outlives
        // the library calls that may still need it.
        tsCache_Reset();
        tsCamera_SetCurrent(nullptr);
        tsColormap_current = nullptr;
        tsColormap_display = nullptr;
        tsRender_Close();
        // Opened once more with 0, so the last mode the library was opened in is not the hardware
        // one.
        tsRender_Open(0);
        tsRender_Close();
        tsRender_Shutdown();
        device.reset();
    }

    // Queues a polygon with the modes given; returns it.
    tsPolygon* Queue(std::vector<V> vertices, tsMaterial* material, int32_t geometry = TS_GEOMETRY_TEXTURE,
                     int32_t lighting = TS_LIGHTING_FULL, uint32_t faceFlags = 0)
    {
        // Filling a polygon takes two steps: tsCache_AllocPolygon hands out the entry to write,
        // and tsCache_SubmitPolygon puts it in the queue. Until the submit, the entry is not
        // counted in tsCache_polygonCount.
        tsPolygon* p = tsCache_AllocPolygon();
        EXPECT_NE(p, nullptr);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            p->vertices[i] = {vertices[i].x, vertices[i].y, vertices[i].z};
            p->texVertices[i] = {vertices[i].u, vertices[i].v};
            p->intensities[i] = vertices[i].light;
        }
        p->material = material;
        // Names no particular cel. The fixture's materials have a single cel, and its colour or
        // texture is what the tests expect to see.
        p->celIndex = -1;
        p->geometryMode = geometry;
        p->lightingMode = lighting;
        p->faceFlags = faceFlags;
        // The pool flags name the three vertex arrays filled above; the vertex count has to match
        // what was written to them.
        EXPECT_EQ(tsCache_SubmitPolygon(0, static_cast<int32_t>(vertices.size()),
                                        TSCACHE_POOL_VERTICES | TSCACHE_POOL_TEXVERTICES | TSCACHE_POOL_INTENSITIES),
                  1);
        // The last queued entry is returned so that a test can still change fields such as
        // ambient, extraLight or a vertex's z before the flush reads them. The pointer is of no
        // use after the flush, which empties the queue.
        return &tsCache_polygons[tsCache_polygonCount - 1];
    }

    static std::vector<V> Ring(int n, float z = 4.0f)
    {
        // n corners evenly spaced on a circle of radius 40 around (100, 100), starting at (140,
        // 100), all at one depth. This gives a convex polygon for any n from 3 up.
        std::vector<V> v;
        for (int i = 0; i < n; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            v.push_back({100.0f + 40.0f * std::cos(a), 100.0f + 40.0f * std::sin(a), z});
        }
        return v;
    }

    static std::vector<V> Quad(float x, float y, float z = 4.0f)
    {
        // An 8 x 8 pixel square at one texel per pixel, so it spans the full-size texture exactly
        // and its u and v run from 0 to 1 on the device.
        return {{x, y, z, 0, 0}, {x + 8, y, z, 8, 0}, {x + 8, y + 8, z, 8, 8}, {x, y + 8, z, 0, 8}};
    }

    const record3D::Batch& OnlyBatch()
    {
        // EXPECT records a failure and carries on, so a reference must be returned even when
        // nothing was drawn. The static empty batch provides one that outlives the call.
        EXPECT_EQ(record.batches.size(), 1u);
        static const record3D::Batch empty;
        return record.batches.empty() ? empty : record.batches[0];
    }

    // The flag words of the triangles of a batch, in the order drawn, from its state instructions.
    static std::vector<uint32_t> TriangleTextures(const record3D::Batch& b)
    {
        std::vector<uint32_t> out;
        // The values gathered are texture handles. 0 holds until the batch sets a texture, and it
        // is also what untextured triangles are expected to show.
        uint32_t texture = 0;
        for (const tD3DInstruction& in : b.instructions)
        {
            // A texture state stays in force until the next one, so its handle is remembered and
            // then added once for each triangle of every later triangle instruction, whose count
            // is in b.
            if (in.op == PLATGL_OP_STATE && in.a == PLATGL_STATE_TEXTURE) texture = in.b;
            if (in.op == PLATGL_OP_TRIANGLES)
                for (uint32_t t = 0; t < in.b; ++t)
                    out.push_back(texture);
        }
        return out;
    }
};
} // namespace

// A ring of n corners becomes n - 2 triangles that take corners in turn from the low and the high
// end. For the hexagon, counted from its first vertex 12, they are (5, 1, 0), (5, 2, 1), (4, 2, 5)
// and (4, 3, 2). The four rings together give 1 + 2 + 3 + 4 = 10 triangles over 3 + 4 + 5 + 6 = 18
// vertices.
TEST_F(Hardware, TrianglesZigZagBetweenTheEndsOfTheRing)
{
    Queue(Ring(3), &flat, TS_GEOMETRY_SOLID);
    Queue(Ring(4), &flat, TS_GEOMETRY_SOLID);
    Queue(Ring(5), &flat, TS_GEOMETRY_SOLID);
    Queue(Ring(6), &flat, TS_GEOMETRY_SOLID);
    tsCache_Flush();
    EXPECT_EQ(OnlyBatch().Triangles(), (Triangles{{2, 1, 0},
                                                  {6, 4, 3},
                                                  {6, 5, 4},
                                                  {11, 8, 7},
                                                  {11, 9, 8},
                                                  {10, 9, 11},
                                                  {17, 13, 12},
                                                  {17, 14, 13},
                                                  {16, 14, 17},
                                                  {16, 15, 14}}));
    EXPECT_EQ(OnlyBatch().vertices.size(), 18u);
    EXPECT_EQ(tsCache_polygonCount, 0u);
}

TEST_F(Hardware, VertexPositionDepthAndW)
{
    tsPolygon* p = Queue({{10.2f, 20.0f, 4.0f, 4, 2}, {30.5f, 20.0f, 8.0f, 8, 0}, {10.0f, 40.9f, 4.0f}}, &materialA);
    // A vertex at depth 0 cannot be submitted; put one there afterwards, as a damaged caller might.
    p->vertices[2].z = 0.0f;
    tsCache_Flush();
    const std::vector<tD3DVertex>& v = OnlyBatch().vertices;
    ASSERT_EQ(v.size(), 3u);
    // Positions are rounded up to whole pixels: 10.2 becomes 11, 30.5 becomes 31 and 40.9 becomes
    // 41, while 20.0 stays as it is.
    EXPECT_EQ(v[0].x, 11.0f);
    EXPECT_EQ(v[0].y, 20.0f);
    EXPECT_EQ(v[1].x, 31.0f);
    EXPECT_EQ(v[2].y, 41.0f);
    // The device depth is proportional to 1 / z, so nearer vertices get larger values: 0.0025 at
    // depth 4 against 0.00125 at depth 8.
    EXPECT_FLOAT_EQ(v[0].z, 0.25f / FAR);
    EXPECT_FLOAT_EQ(v[1].z, 0.125f / FAR);
    EXPECT_FLOAT_EQ(v[0].rhw, 0.25f * 0.03125f);
    // Depth 0 has no reciprocal. Both z and rhw are expected to be 0 instead of an infinity.
    EXPECT_EQ(v[2].z, 0.0f);
    EXPECT_EQ(v[2].rhw, 0.0f);
    // u and v over the size of the full texture (8 x 8 here).
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.25f);
    EXPECT_EQ(v[0].specular, 0u);
}

TEST_F(Hardware, LessThanDevicesTurnTheDepthAround)
{
    tD3DDevice d = record3D::DefaultDevice();
    // With this set of compare functions the expected depth is flipped to 1 - (1 / z) / FAR, so
    // nearer vertices now get smaller values: 0.9975 at depth 4.
    d.depthCompares = 0x0F;
    Open(d);
    tsPolygon* p = Queue({{10, 20, 4.0f}, {30, 20, 4.0f}, {10, 40, 4.0f}}, &flat, TS_GEOMETRY_SOLID);
    p->vertices[2].z = 0.0f;
    tsCache_Flush();
    const std::vector<tD3DVertex>& v = OnlyBatch().vertices;
    EXPECT_FLOAT_EQ(v[0].z, 1.0f - 0.25f / FAR);
    // The vertex at depth 0 still lands at the far end of the range, which is 1 here where it was
    // 0 before the flip.
    EXPECT_EQ(v[2].z, 1.0f);
}

TEST_F(Hardware, VertexColours)
{
    // Palette entry i is (i, 2i mod 256, 255 - i); light row r maps colour c to c + r.
    const struct
    {
        const char* what;
        int32_t geometry, lighting;
        // Light added by the polygon itself. For the lit solid case 0.5 of the 64 rows gives row
        // 31 (0.5 * 63 = 31.5, cut), so colour 10 becomes 41 and the palette gives (41, 82, 214).
        // For the textured case 0.5 * 255 = 127.5 is cut to 127, or 0x7F.
        float extra;
        uint32_t colour;
    } cases[] = {
        {"solid, full light: the cel's colour", TS_GEOMETRY_SOLID, TS_LIGHTING_FULL, 0.0f, 0xFF0A14F5},
        {"solid, lit: through the light table", TS_GEOMETRY_SOLID, TS_LIGHTING_NONE, 0.5f, 0xFF2952D6},
        {"textured, full light: white", TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, 0.0f, 0xFFFFFFFF},
        {"textured, lit: the level on 0..255", TS_GEOMETRY_TEXTURE, TS_LIGHTING_NONE, 0.5f, 0xFF7F7F7F},
    };
    for (const auto& c : cases)
    {
        record.Clear();
        tsPolygon* p = Queue(Quad(0, 0), c.geometry == TS_GEOMETRY_SOLID ? &flat : &materialA, c.geometry, c.lighting);
        p->extraLight = c.extra;
        tsCache_Flush();
        ASSERT_EQ(record.batches.size(), 1u) << c.what;
        EXPECT_EQ(record.batches[0].vertices[0].colour, c.colour) << c.what << std::hex << " "
                                                               << record.batches[0].vertices[0].colour;
    }
}

// Solid geometry fills with the cel's colour whether or not the cel has a texture, as the software
// fillers do: no texture is loaded and the triangles go untextured.
TEST_F(Hardware, SolidGeometryFillsATexturedCelWithItsColour)
{
    materialA.cels[0]->colour = 10;
    Queue(Quad(0, 0), &materialA, TS_GEOMETRY_SOLID);
    tsCache_Flush();
    // A quad is two triangles, and handle 0 for both means that no texture was set for them.
    EXPECT_EQ(TriangleTextures(OnlyBatch()), std::vector<uint32_t>(2, 0u));
    ASSERT_EQ(OnlyBatch().vertices.size(), 4u);
    EXPECT_EQ(OnlyBatch().vertices[0].colour, 0xFF0A14F5u);
    EXPECT_EQ(textureA->texture.cache[0][0].loaded, 0);
}

TEST_F(Hardware, GouraudLightPerVertexWithTheAmbientFloor)
{
    tsRender_SetFlags(TS_RENDER_AMBIENT_FLOOR);
    std::vector<V> q = Quad(0, 0);
    q[0].light = 1.5f; // clamped to 1
    q[1].light = 0.1f; // raised to the floor
    q[2].light = 0.5f;
    q[3].light = -1.0f;
    tsPolygon* p = Queue(q, &materialA, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD);
    // The floor is read from the polygon, so it is set on the queued entry before the flush.
    p->ambient = 0.2f;
    tsCache_Flush();
    const std::vector<tD3DVertex>& v = OnlyBatch().vertices;
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].colour, 0xFF333333u); // 0.2 * 255 = 51
    // 0.5 is above the floor, so it passes unchanged and is cut from 127.5 to 127.
    EXPECT_EQ(v[2].colour, 0xFF7F7F7Fu);
    EXPECT_EQ(v[3].colour, 0xFF333333u);
}

TEST_F(Hardware, PaletteEffectsAndColormapTints)
{
    tPalEffect neutral;
    stdPalEffects_ResetParams(&neutral);
    // A copy of the struct that shares the light table by pointer, so the tint is the one thing in
    // which it differs from the fixture's colormap.
    tsColormap tinted = colormap; // not the display colormap
    tinted.tint[0] = 2.0f;
    tinted.tint[1] = 0.5f;
    tinted.tint[2] = 1.0f;
    const struct
    {
        const char* what;
        int filter[3];
        // Tint offsets are cut to whole steps before they are added. In the two-channel case red
        // gets -0.1 * 255 = -25.5, cut to -25, and 255 - 25 = 230 (0xE6); blue gets -102, leaving
        // 153 (0x99); green rises past 255 and is clamped.
        float tint[3];
        float fade;
        tsColormap* colormap;
        uint32_t colour;
        // Set where the channels are changed unequally. A fade scales red, green and blue alike,
        // so the vertices stay grey and the flag is not expected.
        uint32_t rgbFlag;
    } cases[] = {
        {"filter (1, 0, 0) keeps red", {1, 0, 0}, {0, 0, 0}, 1.0f, &colormap, 0xFFFF0000, STD3D_RGB},
        {"tint 0.5 red", {0, 0, 0}, {0.5f, 0, 0}, 1.0f, &colormap, 0xFFFFC0C0, STD3D_RGB},
        // Each channel gains its own tint less half the other two: red 0.2 - 0.3, blue 0 - 0.4.
        {"tint of two channels", {0, 0, 0}, {0.2f, 0.6f, 0}, 1.0f, &colormap, 0xFFE6FF99, STD3D_RGB},
        {"fade 0.5", {0, 0, 0}, {0, 0, 0}, 0.5f, &colormap, 0xFF7F7F7F, 0},
        // A tint above 1 is clamped to 255, not wrapped to its low byte (510 would become 254).
        {"colormap tint", {0, 0, 0}, {0, 0, 0}, 1.0f, &tinted, 0xFFFF7FFF, STD3D_RGB},
    };
    for (const auto& c : cases)
    {
        // The device word outlives a flush. Without this reset a case could find its mode already
        // in force, and the batch would then hold no "state mono 0" line to look for.
        std3D_SetRenderState(0x33);
        record.Clear();
        tPalEffect e = neutral;
        for (int i = 0; i < 3; ++i)
        {
            e.filter[i] = c.filter[i];
            e.tint[i] = c.tint[i];
        }
        e.fade = c.fade;
        tsRender_SetPaletteEffect(&e);
        // Assigned directly instead of through tsColormap_SetCurrent, so the display colormap, and
        // with it the texture palettes, stay the fixture's.
        tsColormap_current = c.colormap;
        Queue(Quad(0, 0), &materialA);
        tsCache_Flush();
        ASSERT_EQ(record.batches.size(), 1u);
        EXPECT_EQ(record.batches[0].vertices[0].colour, c.colour) << c.what << std::hex << " "
                                                               << record.batches[0].vertices[0].colour;
        const bool rgb = record.batches[0].Listing().find("state mono 0") != std::string::npos;
        EXPECT_EQ(rgb, c.rgbFlag != 0) << c.what << "\n" << record.batches[0].Listing();
    }
    // The effect is library-wide state and would colour the tests that follow.
    tsRender_SetPaletteEffect(&neutral);
}

TEST_F(Hardware, FlagWordsByDepthModeTranslucencyAndKey)
{
    // Against a device word with depth test and write on, the states each polygon's word changes.
    const std::string depthOff = "state depthFunc 8\nstate depthWrite 0\n";
    // Translucent and colour-keyed polygons both turn blending on; the two strings differ in the
    // textureBlend value alone.
    const std::string blend = "state sourceBlend 5\nstate destBlend 6\nstate textureBlend 2\nstate blend 1\n";
    const std::string keyed = "state sourceBlend 5\nstate destBlend 6\nstate textureBlend 4\nstate blend 1\n";
    const struct
    {
        int32_t depthMode;
        tsMaterial* material;
        uint32_t faceFlags;
        std::string expected;
    } cases[] = {
        {TS_DEPTH_NONE, &materialA, 0, depthOff},
        {TS_DEPTH_WRITE, &materialA, 0, "state depthFunc 8\nstate depthWrite 1\n"},
        {TS_DEPTH_TEST, &materialA, 0, ""},
        {TS_DEPTH_NONE, &materialA, TSPOLYGON_TRANSLUCENT, blend + depthOff},
        {TS_DEPTH_TEST, &materialB, 0, keyed},
    };
    for (const auto& c : cases)
    {
        // The starting word already matches what TS_DEPTH_TEST asks for, which is why that mode
        // with a plain texture is expected to change nothing.
        std3D_SetRenderState(0x33 | 0x1800);
        record.Clear();
        tsRender_SetDepthMode(c.depthMode);
        Queue(Quad(0, 0), c.material, TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, c.faceFlags);
        tsCache_Flush();
        ASSERT_EQ(record.batches.size(), 1u);
        const std::string listing = record.batches[0].Listing();
        // Keeps the states set ahead of the first texture. The space at the end of the search text
        // matters: without it the search would stop at "state textureBlend" and cut the blend
        // lines short.
        EXPECT_EQ(listing.substr(0, listing.find("state texture ")), c.expected) << c.depthMode;
        // The translucent flag lowers the alpha of the vertices. The colour-keyed case blends too,
        // but its vertices stay at 255.
        const uint32_t alpha = c.faceFlags ? 90u : 255u;
        EXPECT_EQ(record.batches[0].vertices[0].colour >> 24, alpha);
    }
}

TEST_F(Hardware, TheVariantIsChosenPolygonByPolygon)
{
    // A device that cannot blend draws a translucent polygon opaque with its texture's variant; the
    // next polygon, not translucent, asks for the plain texture again.
    tD3DDevice d = record3D::DefaultDevice();
    d.canBlend = 0;
    Open(d);
    Queue(Quad(0, 0), &materialA, TS_GEOMETRY_TEXTURE, TS_LIGHTING_FULL, TSPOLYGON_TRANSLUCENT);
    Queue(Quad(20, 0), &materialA);
    tsCache_Flush();
    const tsTexture& t = textureA->texture;
    // The cache is indexed by mip level and then by variant: 1 is the one with alpha, uploaded as
    // ARGB4444, and 0 the plain one, uploaded as RGB565. One texture can have both resident at
    // once, under separate handles.
    EXPECT_EQ(t.cache[0][1].loaded, 1);
    EXPECT_EQ(t.cache[0][0].loaded, 1);
    ASSERT_EQ(record.uploads.size(), 2u);
    EXPECT_EQ(record.uploads[0].format, PLATGL_TEXTURE_ARGB4444);
    EXPECT_EQ(record.uploads[1].format, PLATGL_TEXTURE_RGB565);
    const record3D::Batch& b = OnlyBatch();
    EXPECT_EQ(b.vertices[0].colour >> 24, 255u);
    EXPECT_EQ(TriangleTextures(b), (std::vector<uint32_t>{t.cache[0][1].handle, t.cache[0][1].handle,
                                                          t.cache[0][0].handle, t.cache[0][0].handle}));
}

TEST_F(Hardware, DepthTestingGroupsTexturesWithTheAlphaOnesLast)
{
    // A is plain, B colour-keyed (loaded with alpha). Queue order A B A B.
    for (int32_t mode : {TS_DEPTH_NONE, TS_DEPTH_TEST})
    {
        record.Clear();
        tsRender_SetDepthMode(mode);
        Queue(Quad(0, 0), &materialA);
        Queue(Quad(20, 0), &materialB);
        Queue(Quad(40, 0), &materialA);
        Queue(Quad(60, 0), &materialB);
        tsCache_Flush();
        // Read after the flush, since that is what loads the textures and gives them their
        // handles.
        const uint32_t a = textureA->texture.cache[0][0].handle, b = textureB->texture.cache[0][0].handle;
        // Without a depth test the later polygon must cover the earlier one, so queue order is
        // kept even though the texture changes four times. With the test on, the depth buffer
        // settles what is in front, so triangles can be grouped by texture.
        const std::vector<uint32_t> expected =
            mode == TS_DEPTH_TEST ? std::vector<uint32_t>{a, a, a, a, b, b, b, b}
                                  : std::vector<uint32_t>{a, a, b, b, a, a, b, b};
        EXPECT_EQ(TriangleTextures(OnlyBatch()), expected) << mode;
    }
}

TEST_F(Hardware, UntexturedTrianglesComeFirst)
{
    Queue(Quad(0, 0), &materialA);
    Queue(Quad(20, 0), &flat, TS_GEOMETRY_SOLID);
    tsCache_Flush();
    // The triangles are reordered but the vertices are not: the solid quad was queued second and
    // keeps vertices 4 to 7, yet its triangles are drawn first.
    EXPECT_EQ(OnlyBatch().Triangles(), (Triangles{{7, 5, 4}, {7, 6, 5}, {3, 1, 0}, {3, 2, 1}}));
}

TEST_F(Hardware, ABatchEndsBeforeItWouldReachTheVertexLimit)
{
    tD3DDevice d = record3D::DefaultDevice();
    // Quads bring 4 vertices each: two make 8, and a third would make 12 and pass the limit of 10.
    // Five quads therefore split into batches of 8, 8 and 4, and the indices start again from 0 in
    // each batch.
    d.maxVertexCount = 10;
    Open(d);
    for (int i = 0; i < 5; ++i)
        Queue(Quad(static_cast<float>(10 * i), 0), &flat, TS_GEOMETRY_SOLID);
    tsCache_Flush();
    ASSERT_EQ(record.batches.size(), 3u);
    EXPECT_EQ(record.batches[0].vertices.size(), 8u);
    EXPECT_EQ(record.batches[1].vertices.size(), 8u);
    EXPECT_EQ(record.batches[2].vertices.size(), 4u);
    EXPECT_EQ(record.batches[1].Triangles(), (Triangles{{3, 1, 0}, {3, 2, 1}, {7, 5, 4}, {7, 6, 5}}));
    EXPECT_EQ(record.batches[2].vertices[0].x, 40.0f);
}

TEST_F(Hardware, AFullCardEvictsTheLastBatchsTexturesInANewBatch)
{
    // Room for one 8 x 8 texture: the second texture of the flush cannot evict the first while the
    // batch still uses it, so the batch is drawn and the second goes into a new one.
    Open(record3D::DefaultDevice(), 64);
    Queue(Quad(0, 0), &materialA);
    Queue(Quad(20, 0), &materialB);
    // Called directly, not through tsCache_Flush, so that its result can be checked.
    EXPECT_EQ(tsCache_DrawHardware(), 1);
    ASSERT_EQ(record.batches.size(), 2u);
    EXPECT_EQ(record.batches[0].vertices.size(), 4u);
    EXPECT_EQ(record.batches[1].vertices.size(), 4u);
    EXPECT_EQ(record.releases, std::vector<uint32_t>{1u});
    // The eviction also clears the mark on the texture's own cache entry, so its next use uploads
    // it again instead of drawing with a released handle.
    EXPECT_EQ(textureA->texture.cache[0][0].loaded, 0);
    EXPECT_EQ(textureB->texture.cache[0][0].loaded, 1);
    tsCache_Reset();
}

TEST_F(Hardware, ATextureThatCannotBeLoadedEndsTheFlush)
{
    Queue(Quad(0, 0), &flat, TS_GEOMETRY_SOLID);
    Queue(Quad(20, 0), &materialA);
    Queue(Quad(40, 0), &flat, TS_GEOMETRY_SOLID);
    // The solid quad queued first can still be drawn. The last one needs no texture, but it comes
    // after the failure and is given up with the rest.
    record.failUploads = true;
    EXPECT_EQ(tsCache_DrawHardware(), 0);
    // The batch before the texture was drawn; after the second failure nothing more.
    ASSERT_EQ(record.batches.size(), 1u);
    EXPECT_EQ(record.batches[0].vertices.size(), 4u);
    // A flush empties the queue even when its drawing fails, so the same polygons do not come back
    // in the next frame.
    tsCache_Flush();
    EXPECT_EQ(tsCache_polygonCount, 0u);
}

TEST_F(Hardware, SkipsWhatItCannotDraw)
{
    Queue(Quad(0, 0), nullptr, TS_GEOMETRY_SOLID);           // no material
    Queue(Quad(20, 0), &flat, TS_GEOMETRY_WIREFRAME);        // wireframe
    Queue(Quad(40, 0), &flat, TS_GEOMETRY_SOLID, 7);         // an unknown lighting mode
    Queue(Quad(60, 0), &flat, TS_GEOMETRY_TEXTURE);          // textured geometry, flat cel: solid
    tsCache_Flush();
    // Skipped polygons leave no vertices behind, so the fourth quad supplies the whole batch; its
    // x of 60 tells it from the others.
    EXPECT_EQ(OnlyBatch().vertices.size(), 4u);
    EXPECT_EQ(OnlyBatch().vertices[0].x, 60.0f);
}

TEST_F(Hardware, MipLevelByNearestDepth)
{
    // At depth 30 the half-size level 1 is chosen, and level 0 is never uploaded.
    Queue(Quad(0, 0, 30.0f), &materialA);
    tsCache_Flush();
    const tsTexture& t = textureA->texture;
    EXPECT_EQ(t.cache[1][0].loaded, 1);
    EXPECT_EQ(t.cache[0][0].loaded, 0);
    ASSERT_EQ(record.uploads.size(), 1u);
    EXPECT_EQ(record.uploads[0].width, 4);
    // u over the full-size texture: the level's 4 texels shifted back by its level.
    EXPECT_FLOAT_EQ(OnlyBatch().vertices[1].u, 1.0f);
}

TEST_F(Hardware, CacheTextureTouchesWhatIsResident)
{
    tsTexture& t = textureA->texture;
    std3D_BeginBatch();
    ASSERT_EQ(tsMaterial_CacheTexture(&t, 0, 0), 1);
    ASSERT_EQ(tsMaterial_CacheTexture(&textureB->texture, 0, 0), 1);
    // Both textures were cached in the same batch, so the order of caching decides and A is the
    // oldest.
    EXPECT_EQ(std3D_GetOldestTexture(), &t.cache[0][0]);
    std3D_BeginBatch();
    // A is resident, so this call uploads nothing. It stamps A with the new batch and moves it
    // behind B in age, which makes B the next candidate for eviction.
    EXPECT_EQ(tsMaterial_CacheTexture(&t, 0, 0), 1);
    EXPECT_EQ(record.uploads.size(), 2u);
    EXPECT_EQ(std3D_GetOldestTexture(), &textureB->texture.cache[0][0]);
    EXPECT_EQ(t.cache[0][0].stamp, std3D_GetBatchStamp());
    EXPECT_EQ(tsMaterial_CacheTexture(&t, 2, 0), 0); // no such level
    std3D_PurgeTextureCache();
    tsMaterial_ResetCache(&materialA);
    EXPECT_EQ(t.cache[0][0].loaded, 0);
}

TEST_F(Hardware, FreeingAMaterialTakesItsTexturesOutOfTheCache)
{
    // Built from the library's allocator because tsMaterial_Free gives the memory back to it; the
    // fixture's materials are plain members and could not be passed to it.
    tsMaterial* m = static_cast<tsMaterial*>(tsRender_Alloc(sizeof(tsMaterial)));
    *m = tsMaterial{};
    m->textures = static_cast<tsTexture*>(tsRender_Alloc(sizeof(tsTexture)));
    *m->textures = tsTexture{};
    m->textureCount = 1;
    tVideoFormat f{};
    f.width = f.height = 8;
    f.colorFormat.bitsPerPixel = 8;
    m->textures->mips[0] = stdDisplay_VBufferNew(&f, 0, 0, nullptr);
    m->textures->mipCount = 1;
    ASSERT_EQ(tsMaterial_CacheTexture(m->textures, 0, 0), 1);
    ASSERT_EQ(std3D_GetCachedTextureCount(), 1);
    tsMaterial_Free(m);
    // The cache list points at entries inside the texture itself, as std3D_GetOldestTexture shows.
    // Freeing the material must unlink them first, or the list would be left pointing into freed
    // memory.
    EXPECT_EQ(std3D_GetCachedTextureCount(), 0);
    EXPECT_EQ(std3D_GetOldestTexture(), nullptr);
    EXPECT_EQ(record.releases.size(), 1u);
}

TEST_F(Hardware, FrameBracketsTheSceneAndClearsTheDeviceDepth)
{
    tsRender_SetFlags(TS_RENDER_CLEAR_DEPTH);
    tsRender_BeginFrame();
    Queue(Quad(0, 0), &flat, TS_GEOMETRY_SOLID);
    tsRender_EndFrame();
    EXPECT_EQ(record.scenesBegun, 1);
    EXPECT_EQ(record.scenesEnded, 1);
    EXPECT_EQ(record.clears, std::vector<std::string>{"0 0 320 240 0"});
    // No flush is called here: ending the frame draws what is still queued.
    EXPECT_EQ(record.batches.size(), 1u);

    // In software no scene is made.
    record.Clear();
    tsRender_Close();
    tsRender_Open(0);
    tsRender_BeginFrame();
    tsRender_EndFrame();
    EXPECT_EQ(record.scenesBegun, 0);
    EXPECT_EQ(record.scenesEnded, 0);
    EXPECT_TRUE(record.clears.empty());
}

TEST_F(Hardware, TheDisplayColormapFeedsTheTexturePalettes)
{
    // Texel 1 of the kit's texture through palette entry (1, 2, 254).
    ASSERT_EQ(tsMaterial_CacheTexture(&textureA->texture, 0, 0), 1);
    tColorFormat f;
    // 16-bit pixels with 5 bits of red, 6 of green and 5 of blue, the format in which the plain
    // variant is uploaded.
    stdColor_FormatFromMasks(&f, 16, 0xF800, 0x07E0, 0x001F, 0);
    const uint8_t texel = textureA->At(0, 0, 0);
    EXPECT_EQ(record.uploads.at(0).texels[0], stdColor_PaletteToPixel(texel, colormap.palette, &f));

    // Another display colormap: new tables, and the cached textures go to be made again.
    tsColormap other = colormap;
    // The change has to survive the cut to 5 bits of red. Going from 1 to 255 moves the stored
    // value from 0 to 31, while a small step could vanish and leave both uploads equal.
    other.palette[texel * 3] = 255;
    ASSERT_EQ(tsColormap_SetDisplay(&other), 1);
    EXPECT_EQ(textureA->texture.cache[0][0].loaded, 0);
    ASSERT_EQ(tsMaterial_CacheTexture(&textureA->texture, 0, 0), 1);
    EXPECT_EQ(record.uploads.at(1).texels[0], stdColor_PaletteToPixel(texel, other.palette, &f));
    // The other colormap is local to this test and is gone before TearDown runs, so the library
    // must not keep pointing at it.
    tsColormap_display = nullptr;
}
