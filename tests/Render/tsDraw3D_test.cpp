#include "tsDraw3D.h"

#include "support/testHost.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsDraw2D.h"
#include "tsFace.h"
#include "tsRender.h"

#include "stdDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int TEST_WIDTH = 64;
constexpr int TEST_HEIGHT = 48;

// A 90-degree camera on a 64 x 48 8-bit buffer, looking along +y from the origin (its view matrix is
// the identity, so world space is camera space).
struct Draw3DTest : ::testing::Test
{
    Draw3DTest()
    {
        tsRender_Startup(&host.table);
        pixels.assign(TEST_WIDTH * TEST_HEIGHT, 0);
        buffer.format.width = TEST_WIDTH;
        buffer.format.height = TEST_HEIGHT;
        buffer.format.bytesPerRow = TEST_WIDTH;
        buffer.format.pixelsPerRow = TEST_WIDTH;
        buffer.format.colorFormat.bitsPerPixel = 8;
        buffer.pixels = pixels.data();
        tsCanvas_Init(&canvas, 0, &buffer, nullptr, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
        camera = tsCamera_New(90.0f, 1, 1.0f, 100.0f, 1.0f);
        tsCamera_SetCanvas(camera, &canvas);
        tsCamera_SetCurrent(camera);
    }
    ~Draw3DTest() override
    {
        tsCamera_Free(camera);
        tsRender_Shutdown();
    }

    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * TEST_WIDTH + x)]; }
    int Count() const
    {
        int n = 0;
        for (uint8_t p : pixels)
            n += p != 0;
        return n;
    }

    TestHost host;
    std::vector<uint8_t> pixels;
    tVBuffer buffer{};
    tsCanvas canvas{};
    tsCamera* camera = nullptr;
};

TEST_F(Draw3DTest, PointsProjectOrStayUntouched)
{
    const tsVector3 ahead{0, 10, 0};
    tsScreenPoint s{-1, -1, 0};
    ASSERT_EQ(1, tsDraw3D_ProjectPoint(&ahead, &s));
    EXPECT_EQ(32, s.x);
    EXPECT_EQ(24, s.y);
    EXPECT_FLOAT_EQ(10.0f, s.depth);
    EXPECT_EQ(0, Count());

    const tsVector3 behind{0, -10, 0};
    tsScreenPoint t{7, 8, 9};
    EXPECT_EQ(0, tsDraw3D_ProjectPoint(&behind, &t));
    EXPECT_EQ(7, t.x);
    EXPECT_EQ(8, t.y);
    EXPECT_EQ(9.0f, t.depth);
    EXPECT_EQ(0, tsDraw3D_Point(&behind, nullptr, 5));
    EXPECT_EQ(0, Count());

    ASSERT_EQ(1, tsDraw3D_Point(&ahead, nullptr, 0x105));
    EXPECT_EQ(0x05, At(32, 24));
    EXPECT_EQ(1, Count());

    tsCamera_SetCurrent(nullptr);
    EXPECT_EQ(0, tsDraw3D_ProjectPoint(&ahead, &t));
    EXPECT_EQ(0, tsDraw3D_Point(&ahead, &t, 5));
}

TEST_F(Draw3DTest, LinesClipProjectAndDraw)
{
    // Half the view's width at depth 10 is 10; the ends land at 32 -+ 31.5 / 2.
    const tsVector3 a{-5, 10, 0}, b{5, 10, 0};
    tsScreenPoint s0{}, s1{};
    ASSERT_EQ(1, tsDraw3D_Line(&a, &b, &s0, &s1, nullptr, nullptr, 3, TSDRAW2D_SOLID));
    EXPECT_EQ(16, s0.x);
    EXPECT_EQ(47, s1.x);
    EXPECT_EQ(24, s0.y);
    for (int x = 0; x < TEST_WIDTH; ++x)
        EXPECT_EQ((x >= 16 && x <= 47) ? 3 : 0, At(x, 24)) << x;
    EXPECT_EQ(32, Count());

    // Wider than the view: clipped at the side planes to the canvas's first and last column.
    std::fill(pixels.begin(), pixels.end(), 0);
    const tsVector3 c{-50, 10, 0}, d{50, 10, 0};
    int moved0 = 0, moved1 = 0;
    ASSERT_EQ(1, tsDraw3D_Line(&c, &d, nullptr, nullptr, &moved0, &moved1, 3, TSDRAW2D_SOLID));
    EXPECT_EQ(1, moved0);
    EXPECT_EQ(1, moved1);
    EXPECT_EQ(TEST_WIDTH, Count());

    // Outside: nothing drawn, outputs untouched.
    std::fill(pixels.begin(), pixels.end(), 0);
    const tsVector3 e{-50, -10, 0}, f{50, -10, 0};
    tsScreenPoint keep{1, 2, 3};
    EXPECT_EQ(0, tsDraw3D_Line(&e, &f, &keep, nullptr, nullptr, nullptr, 3, TSDRAW2D_SOLID));
    EXPECT_EQ(1, keep.x);
    EXPECT_EQ(0, Count());
}

TEST_F(Draw3DTest, OrthographicCamerasClipLinesByTheirBounds)
{
    // The orthographic frustum has bounds, not slopes; clipped by the perspective rule this line
    // would shrink to the single column where x = 0.
    tsCamera_SetProjection(camera, TSCAMERA_ORTHOGRAPHIC);
    const tsVector3 a{-100, 10, 0}, b{100, 10, 0};
    tsScreenPoint s0{}, s1{};
    ASSERT_EQ(1, tsDraw3D_Line(&a, &b, &s0, &s1, nullptr, nullptr, 3, TSDRAW2D_SOLID));
    EXPECT_EQ(0, s0.x);
    EXPECT_EQ(63, s1.x);
    EXPECT_EQ(TEST_WIDTH, Count());
    for (int x = 0; x < TEST_WIDTH; ++x)
        EXPECT_EQ(3, At(x, 24)) << x;
}

TEST_F(Draw3DTest, CirclesFaceTheCamera)
{
    // Radius 2 at depth 10 is 6.3 pixels; the four chord ends of a 90-degree step lie 6 or 7 pixels
    // from the centre pixel (32, 24), the negative side rounded toward the centre.
    const tsVector3 centre{0, 10, 0};
    tsDraw3D_Circle(&centre, 2.0f, 90.0f, 4, TSDRAW2D_SOLID);
    EXPECT_EQ(4, At(38, 24));
    EXPECT_EQ(4, At(32, 30));
    EXPECT_EQ(4, At(27, 24));
    EXPECT_EQ(4, At(32, 19));
    EXPECT_EQ(0, At(32, 24));

    std::fill(pixels.begin(), pixels.end(), 0);
    const tsVector3 behind{0, -10, 0}, onEye{0, 0, 0};
    tsDraw3D_Circle(&behind, 2.0f, 90.0f, 4, TSDRAW2D_SOLID);
    tsDraw3D_Circle(&onEye, 2.0f, 90.0f, 4, TSDRAW2D_SOLID);
    EXPECT_EQ(0, Count());
}

// The vertex pipeline.
struct Draw3DFaceTest : Draw3DTest
{
    Draw3DFaceTest()
    {
        face.vertexCount = 3;
        face.vertexIndices = indices;
        face.texVertexIndices = texIndices;
        face.positions = positions;
        face.texVertices = uvs;
        face.vertexLights = lights;
        out.positions = outPositions;
        out.texVertices = outUvs;
        out.intensities = outIntensities;
        for (float& f : outIntensities)
            f = -7.0f;
        for (tsVector2& uv : outUvs)
            uv = {-7.0f, -7.0f};
    }

    int32_t indices[3] = {2, 0, 1};
    int32_t texIndices[3] = {1, 1, 0};
    tsVector3 positions[3] = {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}};
    tsVector2 uvs[2] = {{10, 4}, {1, 2}};
    float lights[3] = {0.1f, 0.2f, 0.8f};
    tsDraw3DFace face{};
    tsVector3 outPositions[TSCLIP_MAX_VERTICES];
    tsVector2 outUvs[TSCLIP_MAX_VERTICES];
    float outIntensities[TSCLIP_MAX_VERTICES];
    tsDraw3DVertices out{};
};

TEST_F(Draw3DFaceTest, GathersWhatTheModesNeed)
{
    const float faceIntensities[3] = {0.5f, -0.5f, 0.0f};
    face.faceIntensities = faceIntensities;
    const tsVector2 offset{0.5f, -2.0f};
    ASSERT_EQ(3, tsDraw3D_ClipFaceAttrs(TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 0, &face, &out, &offset));
    EXPECT_EQ(3, out.vertexCount);
    // Gathered by the face's vertex indices 2, 0, 1.
    EXPECT_EQ(1.0f, outPositions[0].z);
    EXPECT_EQ(0.0f, outPositions[1].x);
    EXPECT_EQ(1.0f, outPositions[2].x);
    // Texture vertex (1, 2) plus the offset, then (10, 4) plus the offset.
    EXPECT_FLOAT_EQ(1.5f, outUvs[0].x);
    EXPECT_FLOAT_EQ(0.0f, outUvs[0].y);
    EXPECT_FLOAT_EQ(10.5f, outUvs[2].x);
    EXPECT_FLOAT_EQ(2.0f, outUvs[2].y);
    // 0.8 + 0.5 clamped to 1, 0.1 - 0.5 clamped to 0, 0.2 + 0.
    EXPECT_FLOAT_EQ(1.0f, outIntensities[0]);
    EXPECT_FLOAT_EQ(0.0f, outIntensities[1]);
    EXPECT_FLOAT_EQ(0.2f, outIntensities[2]);

    struct Case
    {
        int32_t geometry, lighting;
        bool uv, intensity;
    };
    const Case cases[] = {
        {TS_GEOMETRY_WIREFRAME, TS_LIGHTING_GOURAUD, false, false},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_GOURAUD, false, true},
        {TS_GEOMETRY_SOLID, TS_LIGHTING_DIFFUSE, false, false},
        {TS_GEOMETRY_TEXTURE, TS_LIGHTING_NONE, true, false},
        {TS_GEOMETRY_NONE, TS_LIGHTING_GOURAUD, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "geometry " << c.geometry << " lighting " << c.lighting);
        outUvs[0] = {-7.0f, -7.0f};
        outIntensities[0] = -7.0f;
        outPositions[0] = {};
        ASSERT_EQ(3, tsDraw3D_ClipFaceAttrs(c.geometry, c.lighting, 0, &face, &out, nullptr));
        EXPECT_EQ(1.0f, outPositions[0].z);
        EXPECT_EQ(c.uv, outUvs[0].x != -7.0f);
        EXPECT_EQ(c.intensity, outIntensities[0] != -7.0f);
    }

    // Modes outside the table and faces larger than the arrays gather nothing.
    out.vertexCount = 9;
    EXPECT_EQ(0, tsDraw3D_ClipFaceAttrs(TS_GEOMETRY_SOLID, 4, 0, &face, &out, nullptr));
    EXPECT_EQ(0, out.vertexCount);
    EXPECT_EQ(0, tsDraw3D_ClipFaceAttrs(5, 0, 0, &face, &out, nullptr));
    face.vertexCount = TSCLIP_MAX_VERTICES + 1;
    EXPECT_EQ(0, tsDraw3D_ClipFaceAttrs(TS_GEOMETRY_SOLID, 0, 0, &face, &out, nullptr));
    EXPECT_EQ(0, out.vertexCount);
}

TEST_F(Draw3DFaceTest, ClipsWithTheRoutineOfModeAndProjection)
{
    // Screen x 0, half a pixel outside the exact left plane but inside the widened one.
    const float x = -32.0f * 10.0f / camera->focalLength;
    tsVector3 edge[3] = {{x, 10, 0}, {5, 10, 0}, {0, 10, 3}};
    face.positions = edge;
    int32_t order[3] = {0, 1, 2};
    face.vertexIndices = order;
    // Points and wireframe use the exact frustum, filled polygons the widened one.
    EXPECT_EQ(4, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_WIREFRAME, 0, 0, &face, &out, nullptr));
    EXPECT_EQ(4, out.vertexCount);
    EXPECT_EQ(3, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_SOLID, 0, 0, &face, &out, nullptr));
    EXPECT_EQ(3, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 0, &face, &out,
                                   nullptr));

    // An orthographic camera clips by its bounds: this triangle lies off the perspective slopes
    // (which are 0 for it) but well inside its 64 x 48 units.
    tsCamera_SetProjection(camera, TSCAMERA_ORTHOGRAPHIC);
    tsVector3 ortho[3] = {{10, 10, 0}, {20, 10, 0}, {10, 10, 5}};
    face.positions = ortho;
    EXPECT_EQ(3, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_SOLID, 0, 0, &face, &out, nullptr));
    EXPECT_EQ(3, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_TEXTURE, 3, 0, &face, &out, nullptr));
    EXPECT_EQ(3, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_WIREFRAME, 0, 0, &face, &out, nullptr));

    // Wholly behind the near plane.
    tsCamera_SetProjection(camera, TSCAMERA_PERSPECTIVE);
    tsVector3 near[3] = {{0, 0.5f, 0}, {0.1f, 0.5f, 0}, {0, 0.5f, 0.1f}};
    face.positions = near;
    EXPECT_EQ(0, tsDraw3D_ClipFace(camera->frustum, TS_GEOMETRY_SOLID, 0, 0, &face, &out, nullptr));
    EXPECT_EQ(0, out.vertexCount);
}

TEST_F(Draw3DFaceTest, ModelFacesGatherFromTheirOwnLists)
{
    tsFace modelFace{};
    tsFace_Init(&modelFace);
    int32_t vi[3] = {0, 1, 2};
    int32_t ti[3] = {0, 1, 0};
    modelFace.vertexCount = 3;
    modelFace.vertexIndices = vi;
    modelFace.texVertexIndices = ti;
    const tsDraw3DMesh mesh{positions, uvs, lights, nullptr};
    ASSERT_EQ(
        3, tsDraw3D_CopyFaceVertices(&modelFace, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 0, &mesh, &out));
    EXPECT_FLOAT_EQ(10.0f, outUvs[0].x);
    EXPECT_FLOAT_EQ(1.0f, outUvs[1].x);
    EXPECT_FLOAT_EQ(0.8f, outIntensities[2]);
    EXPECT_EQ(3,
              tsDraw3D_ClipFaceVertices(camera->frustum, TS_GEOMETRY_TEXTURE, TS_LIGHTING_GOURAUD, 0, &out));

    // A textured mode on a face without texture-vertex lists gathers coordinates of 0.
    modelFace.texVertexIndices = nullptr;
    ASSERT_EQ(3, tsDraw3D_CopyFaceVertices(&modelFace, TS_GEOMETRY_TEXTURE, 0, 0, &mesh, &out));
    EXPECT_EQ(0.0f, outUvs[1].x);
}
} // namespace
