// The sample episode's levels drawn by the engine's renderer from views where rooms seen through an
// opening meet other rooms along a shared line: every pixel of such a view is written.
#include "Engine/engineKit.h"

#include "vornCamera.h"
#include "vornMain.h"
#include "vornRender.h"
#include "vornSector.h"
#include "vornWorld.h"

#include "tsMatrix.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class SampleLevelViews : public EngineTest
{
protected:
    // The sample episode built and unpacked into the test's game folder, the engine started.
    void SetUp() override
    {
        Tool({"game", "build", OZ_SAMPLE_DIR, "built"});
        Tool({"game", "unpack", "built", "sample", "."});
        StartEngine();
    }

    // The average of the sector's vertices.
    static tsVector3 Middle(const vornWorld* world, const vornSector* sector)
    {
        tsVector3 at{};
        for (uint32_t v = 0; v < sector->vertexCount; ++v)
        {
            const tsVector3& p = world->vertices[sector->vertexIndices[v]];
            at.x += p.x;
            at.y += p.y;
            at.z += p.z;
        }
        const float n = static_cast<float>(sector->vertexCount);
        return {at.x / n, at.y / n, at.z / n};
    }

    // One frame as the game draws it, from the point in the sector.
    static void Frame(vornSector* sector, const tsVector3& at, float yaw, float pitch)
    {
        vornCameraRec* held = vornCamera_GetSlot(2);
        const tsVector3 angles{pitch, yaw, 0.0f};
        tsMatrix_BuildFromAnglesAndPos34(&held->matrix, &angles, &at);
        held->eyeSector = sector;
        vornCamera_SetCurrent(held);
        tsRender_BeginFrame();
        vornMain_DrawFrame();
        tsRender_EndFrame();
    }
};
} // namespace

// A polygon of a room seen through an opening is cut by the opening's narrower frustum. Where one of
// its edges is shared with a polygon of another room (a wall running on past a step, a doorway's top
// along a ceiling) and the cut shortens it, its ends differ from its neighbour's and lie on their line
// only to single precision; stepped from them, the two edges could leave a pixel centre beside the
// line to neither polygon, which then showed what the frame before left there. From these views such
// a pixel was left in one of the modes or all three. Each view is drawn twice over frames filled with
// different values: a pixel that differs between the two is one no polygon wrote.
TEST_F(SampleLevelViews, APolygonCutByAnOpeningsFrustumLeavesNoPixelUnwrittenAlongAnEdgeItShares)
{
    struct View
    {
        const char* level;
        uint32_t sector;
        float yaw, pitch;
    };
    const View views[] = {{"sample.ozl", 5, 7, 30},
                          {"sample.ozl", 12, 322, 30},
                          {"vaults.ozl", 2, 277, 0},
                          {"vaults.ozl", 7, 232, 30}};
    for (const View& v : views)
    {
        ASSERT_EQ(1, vornMain_OpenWorld(v.level)) << v.level;
        vornWorld* world = vornWorld_current;
        ASSERT_LT(v.sector, world->sectorCount);
        vornSector* sector = &world->sectors[v.sector];
        const tsVector3 at = Middle(world, sector);
        ASSERT_EQ(sector, renderKit::SectorAt(world, at)) << v.level << " " << v.sector;
        for (const std::string mode : {"flat", "depth", "span"})
        {
            renderKit::Canvas picture(640, 480, mode != "flat");
            vornCamera_Close();
            vornCamera_Open(&picture.canvas, 1.0f);
            vornRender_SetFlags(VORN_RENDER_VERTEX_LIGHTS | (mode == "span" ? 0u : VORN_RENDER_NO_SPAN_BUFFER));
            picture.Clear(1);
            Frame(sector, at, v.yaw, v.pitch);
            const std::vector<uint8_t> first = picture.colour;
            picture.Clear(254);
            Frame(sector, at, v.yaw, v.pitch);
            int unwritten = 0;
            for (size_t i = 0; i < first.size(); ++i)
                unwritten += first[i] != picture.colour[i];
            EXPECT_EQ(0, unwritten) << v.level << " sector " << v.sector << " yaw " << v.yaw << " pitch "
                                    << v.pitch << " " << mode;
        }
        vornCamera_Close();
        vornCamera_Open(&canvas.canvas, 1.0f);
        vornMain_CloseWorld();
    }
}
