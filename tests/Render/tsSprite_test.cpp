// Sprites built from in-memory records: the set-up, the rectangle that faces the camera from every
// eye, culling, lighting and the picture.

#include "tsSprite.h"

#include "drawKit.h"
#include "tsThing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
struct SpriteTest : ::testing::Test
{
    drawKit::Scene s;
    drawKit::Material flat{"flat.mat", {7, 8}};
    drawKit::Material textured{"tex.mat", 2, 3};
    tsSprite sprite{};
    tsThing thing{};
    tsMatrix34 placement{};

    SpriteTest()
    {
        s.Add(flat);
        s.Add(textured);
        tsThing_Init(&thing, nullptr);
        tsMatrix_Identity34(&placement);
    }
    ~SpriteTest() override { tsSprite_FreeEntry(&sprite); }

    void Make(const char* material, float w, float h, int32_t geometry, int32_t lighting, tsVector3 offset = {},
              float extra = 0.0f)
    {
        ASSERT_EQ(1, tsSprite_Init(&sprite, "spark", 2, material, w, h, geometry, lighting, 0, extra, &offset));
        tsThing_SetSprite(&thing, &sprite);
    }
    int Draw() { return tsThing_Draw(&thing, &placement); }
    tsPolygon* Only()
    {
        EXPECT_EQ(1u, s.Queued().size());
        return s.Queued().empty() ? nullptr : s.Queued()[0];
    }
};

TEST_F(SpriteTest, TheSetUp)
{
    const tsVector3 offset{0.0f, -0.1f, 0.0f};
    ASSERT_EQ(1, tsSprite_Init(&sprite, "spark", 2, "flat.mat", 2.0f, 2.0f, 3, 2, 1, 0.5f, &offset));
    EXPECT_STREQ("spark", sprite.name);
    EXPECT_EQ(2, sprite.type);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), sprite.radius);
    EXPECT_FLOAT_EQ(1.0f, sprite.halfHeight);
    EXPECT_EQ(TSFACE_DOUBLE_SIDED, sprite.face.type);
    EXPECT_EQ(flat.get(), sprite.face.material);
    EXPECT_EQ(4, sprite.face.vertexCount);
    EXPECT_EQ(3, sprite.face.vertexIndices[3]);
    EXPECT_EQ(nullptr, sprite.face.texVertexIndices); // geometry 3: a solid rectangle
    EXPECT_EQ(nullptr, sprite.texVertices);
    EXPECT_FLOAT_EQ(0.5f, sprite.face.extraLight);
    EXPECT_FLOAT_EQ(-0.1f, sprite.offset.y);
    tsSprite_FreeEntry(&sprite);

    // Textured: texel coordinates of cel 0's 8 x 8 texture, half a texel in from each edge.
    ASSERT_EQ(1, tsSprite_Init(&sprite, nullptr, 0, "tex.mat", 3.0f, 4.0f, 4, 0, 1, 0.0f, nullptr));
    EXPECT_FLOAT_EQ(2.5f, sprite.radius);
    ASSERT_NE(nullptr, sprite.texVertices);
    const float want[4][2] = {{0.5f, 7.5f}, {7.5f, 7.5f}, {7.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(want[i][0], sprite.texVertices[i].x) << i;
        EXPECT_FLOAT_EQ(want[i][1], sprite.texVertices[i].y) << i;
        EXPECT_EQ(i, sprite.face.texVertexIndices[i]);
    }
    tsSprite_FreeEntry(&sprite);

    // A material that does not load, and a textured sprite without a texture to measure.
    EXPECT_EQ(0, tsSprite_Init(&sprite, "x", 0, "missing.mat", 1, 1, 3, 0, 0, 0, nullptr));
    EXPECT_EQ(0, tsSprite_Init(&sprite, "x", 0, "flat.mat", 1, 1, 4, 0, 0, 0, nullptr));
    EXPECT_EQ(nullptr, sprite.face.vertexIndices);
    EXPECT_EQ(nullptr, tsSprite_New(0, "x", "missing.mat", 1, 1, 3, 0, 0, 0, nullptr));
    tsSprite* made = tsSprite_New(0, "x", "tex.mat", 1, 1, 4, 0, 0, 0, nullptr);
    ASSERT_NE(nullptr, made);
    tsSprite_Free(made);
    tsSprite_Free(nullptr);
}

TEST_F(SpriteTest, TheRectangleFacesTheCameraFromEveryEye)
{
    Make("flat.mat", 2.0f, 1.0f, 3, 0);
    // The thing's own orientation plays no part.
    const tsVector3 turned{30.0f, 70.0f, -20.0f}, origin{};
    tsMatrix_BuildFromAnglesAndPos34(&placement, &turned, &origin);
    const float f = s.Camera()->focalLength;
    const tsVector3 eyes[] = {{0, -6, 0}, {6, 0, 0}, {-3, 4, 2}, {2, 2, -5}, {0.5f, -1, 7}, {-4, -4, -1}};
    int roll = 0;
    for (const tsVector3& at : eyes)
    {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y << "," << at.z);
        tsMatrix34 eye;
        tsMatrix_BuildLookAt34(&eye, &at, &origin, static_cast<float>(roll));
        roll += 25;
        tsCamera_Update(&eye);
        s.Frame();
        ASSERT_EQ(1, Draw());
        tsPolygon* p = Only();
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(4, p->vertexCount);
        const float d = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(d, p->vertices[k].z, 1e-4f);
        // An upright rectangle on the screen, 2 by 1 units at depth d, around the screen centre.
        EXPECT_NEAR(p->vertices[0].y, p->vertices[1].y, 1e-3f);
        EXPECT_NEAR(p->vertices[0].x, p->vertices[3].x, 1e-3f);
        EXPECT_NEAR(f * 2.0f / d, p->vertices[1].x - p->vertices[0].x, 1e-3f);
        EXPECT_NEAR(f * 1.0f / d, p->vertices[0].y - p->vertices[3].y, 1e-3f);
        EXPECT_NEAR(32.0f, (p->vertices[0].x + p->vertices[2].x) / 2.0f, 1e-3f);
        EXPECT_NEAR(24.0f, (p->vertices[0].y + p->vertices[2].y) / 2.0f, 1e-3f);
        EXPECT_EQ(0, p->reversed);
        tsCache_Reset();
    }
}

TEST_F(SpriteTest, TheOffsetMovesTheRectangleInCameraSpace)
{
    // (0, -0.1, 0) pulls it 0.1 towards the camera, however the thing is turned.
    Make("flat.mat", 1.0f, 1.0f, 3, 0, {0.0f, -0.1f, 0.0f});
    const tsVector3 turned{0.0f, 180.0f, 0.0f}, at{0.0f, 5.0f, 0.0f};
    tsMatrix_BuildFromAnglesAndPos34(&placement, &turned, &at);
    Draw();
    ASSERT_NE(nullptr, Only());
    EXPECT_FLOAT_EQ(4.9f, Only()->vertices[0].z);
}

TEST_F(SpriteTest, ASpriteIsCulledOnlyWhenItsWholeSphereIsOutside)
{
    // The 2 x 2 sprite's sphere (radius sqrt 2) against the near plane at 0.5; its offset carries the
    // rectangle itself well in front, so only the cull can drop it.
    Make("flat.mat", 2.0f, 2.0f, 3, 0, {0.0f, 2.0f, 0.0f});
    placement.pos = {0.0f, -0.92f, 0.0f}; // sphere reaches 0.494
    EXPECT_EQ(0, Draw());
    placement.pos = {0.0f, -0.91f, 0.0f}; // 0.504
    EXPECT_EQ(1, Draw());
    tsCache_Reset();
    // Without the object test, the thing's clip state decides.
    tsRender_SetCullFlags(0);
    thing.clipState = TS_THING_CLIP_OUTSIDE;
    EXPECT_EQ(0, Draw());
}

TEST_F(SpriteTest, LightingModesAndTheCel)
{
    struct Case
    {
        const char* what;
        int32_t geometry, lighting;
        bool floor;
        float ambient;
        int32_t wantLighting;
        uint32_t texUsed;
    };
    const Case cases[] = {
        // No vertex light: a gouraud sprite is drawn with one level, lit by its extra light and floor.
        {"gouraud", 3, TS_LIGHTING_GOURAUD, true, 0.5f, TS_LIGHTING_DIFFUSE, 0},
        {"diffuse", 3, TS_LIGHTING_DIFFUSE, false, 0.0f, TS_LIGHTING_DIFFUSE, 0},
        {"none", 3, TS_LIGHTING_NONE, false, 0.0f, TS_LIGHTING_NONE, 0},
        {"full ambient", 4, TS_LIGHTING_GOURAUD, true, 1.0f, TS_LIGHTING_FULL, 4},
        {"full ambient without the floor", 4, TS_LIGHTING_DIFFUSE, false, 1.0f, TS_LIGHTING_DIFFUSE, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tsSprite_FreeEntry(&sprite);
        Make(c.geometry == 4 ? "tex.mat" : "flat.mat", 1.0f, 1.0f, c.geometry, c.lighting, {}, 0.25f);
        thing.celOverride = 1;
        placement.pos = {0.0f, 4.0f, 0.0f};
        tsRender_SetFlags(c.floor ? TS_RENDER_AMBIENT_FLOOR : 0);
        tsCamera_SetAmbientLight(s.Camera(), c.ambient);
        ASSERT_EQ(1, Draw());
        tsPolygon* p = Only();
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.wantLighting, p->lightingMode);
        EXPECT_EQ(c.geometry, p->geometryMode);
        EXPECT_EQ(0.0f, p->faceLight);
        EXPECT_EQ(0.25f, p->extraLight);
        EXPECT_EQ(c.floor ? c.ambient : 0.0f, p->ambient);
        EXPECT_EQ(1, p->celIndex);
        EXPECT_EQ(TSFACE_DOUBLE_SIDED, static_cast<int32_t>(p->faceFlags));
        EXPECT_EQ(c.texUsed, tsCache_texVertexPoolUsed);
        EXPECT_EQ(0u, tsCache_intensityPoolUsed);
        tsCache_Reset();
    }
    // The thing's and the global caps narrow the sprite's modes.
    thing.geometryMode = TS_GEOMETRY_SOLID;
    Draw();
    ASSERT_NE(nullptr, Only());
    EXPECT_EQ(TS_GEOMETRY_SOLID, Only()->geometryMode);
    EXPECT_EQ(0u, tsCache_texVertexPoolUsed);
}

TEST_F(SpriteTest, ASolidSpriteFillsItsRectangleInItsCelsColour)
{
    // 2 x 2 at depth 8 is 8 x 8 pixels; the position puts its edges on half pixels.
    Make("flat.mat", 2.0f, 2.0f, 3, 0);
    placement.pos = {0.125f, 8.0f, 0.125f};
    thing.celOverride = 1;
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        ASSERT_EQ(1, Draw());
        s.Flush(r);
        int drawn = 0;
        for (int y = 0; y < drawKit::Scene::HEIGHT; ++y)
            for (int x = 0; x < drawKit::Scene::WIDTH; ++x)
            {
                const bool inside = x >= 29 && x <= 36 && y >= 20 && y <= 27;
                ASSERT_EQ(inside ? 8 : 0, s.scene.At(x, y)) << x << "," << y;
                drawn += inside;
            }
        EXPECT_EQ(64, drawn);
    }
}
} // namespace
