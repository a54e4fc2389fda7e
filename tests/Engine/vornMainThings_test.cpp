// Things drawn through the engine: a generated level with a crate model (the sample episode's
// description, made by oztool), a sprite and a particle cloud, opened, ticked and drawn headless.

#include "Engine/engineKit.h"

#include "vornMain.h"
#include "vornRender.h"
#include "vornTime.h"

#include "vornThing.h"
#include "vornWorld.h"

#include "tsParticle.h"
#include "tsPuppet.h"
#include "tsRender.h"
#include "tsThing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string SAMPLE = OZ_SAMPLE_DIR;
} // namespace

class ThingDrawTest : public EngineTest
{
protected:
    // Three rooms along +x; in the middle one a crate, a glow sprite and a burst of sparks.
    void WriteLevel()
    {
        WriteAssets();
        folder.Write("3do/.keep", "");
        folder.Write("misc/spr/.keep", "");
        folder.Write("misc/par/.keep", "");
        for (const char* mat : {"crate", "glow", "spark"})
            Tool({"mat", "make", SAMPLE + "/mat/" + mat + ".txt", std::string("mat/") + mat + ".mat"});
        Tool({"model", "make", SAMPLE + "/models/crate.txt", "3do/crate.3do"});
        Tool({"spr", "make", SAMPLE + "/spr/glow.txt", "misc/spr/glow.spr"});
        Tool({"par", "make", SAMPLE + "/par/sparks.txt", "misc/par/sparks.par"});
        WriteBox("things.ozl", {"--rooms", "3", "--model", "crate.3do", "--sprite", "glow.spr", "--template",
                                "crate none type=debris model3d=crate.3do", "--template",
                                "glow none type=debris sprite=glow.spr", "--template",
                                "sparks none type=particle particle=sparks.par", "--thing", "crate crate1 1",
                                "--thing", "glow glow1 1", "--thing", "sparks sparks1 1"});
    }

    // One frame as the game draws it: the render library's frame around the engine's.
    void Frame()
    {
        canvas.Clear(0);
        tsRender_BeginFrame();
        vornMain_DrawFrame();
        tsRender_EndFrame();
    }

    int Differ(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
};

TEST_F(ThingDrawTest, ModelSpriteAndParticleThingsDrawInTheThingPass)
{
    WriteLevel();
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("things.ozl")) << TestHost::errors;
    vornMain_StartLevel();
    vornThing* crate = vornThing_GetByIndex(0);
    vornThing* glow = vornThing_GetByIndex(1);
    vornThing* sparks = vornThing_GetByIndex(2);
    ASSERT_NE(nullptr, crate);
    ASSERT_NE(nullptr, glow);
    ASSERT_NE(nullptr, sparks);
    EXPECT_EQ(TS_THING_MODEL, crate->render.kind);
    EXPECT_NE(nullptr, crate->render.joints);
    EXPECT_EQ(crate, crate->render.owner);
    EXPECT_EQ(TS_THING_SPRITE, glow->render.kind);
    EXPECT_EQ(TS_THING_PARTICLES, sparks->render.kind);
    // The particle thing moves the points of a cloud of its own.
    EXPECT_EQ(sparks->particle.cloud, sparks->render.particles);
    EXPECT_NE(&vornWorld_current->particles[0], sparks->render.particles);

    EXPECT_EQ(0, Tick(20));
    EXPECT_EQ(0, Tick(20));
    // From the doorway of their room, a metre and a half from them.
    HoldCamera({4.5f, 2.0f, 0.4f}, -90.0f, 0.0f);
    vornThing* things[] = {crate, glow, sparks};
    for (vornThing* t : things)
        t->flags |= VORNTHING_NOT_DRAWN;
    Frame();
    EXPECT_EQ(0u, vornRender_GetStats()->thingsDrawn);
    EXPECT_EQ(0, canvas.Count(0));
    const std::vector<uint8_t> empty = canvas.colour;

    for (vornThing* t : things)
    {
        t->flags &= ~VORNTHING_NOT_DRAWN;
        Frame();
        EXPECT_EQ(1u, vornRender_GetStats()->thingsDrawn) << t->name;
        EXPECT_GT(Differ(empty, canvas.colour), 40) << t->name << " left no mark on the picture";
        EXPECT_EQ(vornTime_frameCounter, t->lastDrawnFrame) << t->name;
        EXPECT_TRUE(t->flags & VORNTHING_SIGHTED) << t->name;
        t->flags |= VORNTHING_NOT_DRAWN;
    }

    // The crate hides what is behind it: turned away, nothing of it is drawn.
    crate->flags &= ~VORNTHING_NOT_DRAWN;
    HoldCamera({4.5f, 2.0f, 0.4f}, 90.0f, 0.0f);
    Frame();
    EXPECT_EQ(0u, vornRender_GetStats()->thingsDrawn);
    vornMain_CloseWorld();
}

TEST_F(ThingDrawTest, ThingsGiveBackTheirJointsAndMixersWhenTheLevelCloses)
{
    WriteLevel();
    StartEngine();
    const int before = CountingAllocator::Live();
    ASSERT_EQ(1, vornMain_OpenWorld("things.ozl")) << TestHost::errors;
    vornThing* crate = vornThing_GetByIndex(0);
    ASSERT_NE(nullptr, crate);
    ASSERT_NE(nullptr, tsPuppet_New(&crate->render));
    HoldCamera({1.0f, 2.0f, 0.6f}, -90.0f, 0.0f);
    Frame();
    EXPECT_EQ(3u, vornRender_GetStats()->thingsDrawn);
    vornMain_CloseWorld();
    EXPECT_EQ(before, CountingAllocator::Live());
}

// In software a frame draws at most eight sprites; the ninth and later of the frame are passed over.
TEST_F(ThingDrawTest, TheSoftwarePathDrawsAtMostEightSpritesAFrame)
{
    WriteLevel();
    std::vector<std::string> args{"--rooms", "3", "--sprite", "glow.spr", "--template", "glow none type=debris sprite=glow.spr"};
    for (int i = 0; i < 10; ++i)
    {
        args.push_back("--thing");
        args.push_back("glow glow" + std::to_string(i) + " 1");
    }
    WriteBox("sprites.ozl", args);
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("sprites.ozl")) << TestHost::errors;
    vornMain_StartLevel();
    HoldCamera({4.5f, 2.0f, 0.4f}, -90.0f, 0.0f);
    for (const auto& [shown, drawn] : {std::pair{7, 7u}, std::pair{8, 8u}, std::pair{9, 8u}, std::pair{10, 8u}})
    {
        for (int i = 0; i < 10; ++i)
        {
            vornThing* glow = vornThing_GetByIndex(i);
            ASSERT_NE(nullptr, glow);
            if (i < shown)
                glow->flags &= ~VORNTHING_NOT_DRAWN;
            else
                glow->flags |= VORNTHING_NOT_DRAWN;
        }
        Frame();
        EXPECT_EQ(drawn, vornRender_GetStats()->thingsDrawn) << shown << " sprites in view";
    }
    vornMain_CloseWorld();
}

// A thing in a sector below full light is smooth shaded only while it is nearer than the level's
// Gouraud distance; at that distance and beyond it is lit flat.
TEST_F(ThingDrawTest, ThingsAreSmoothShadedOnlyNearerThanTheGouraudDistance)
{
    WriteLevel();
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("things.ozl")) << TestHost::errors;
    vornMain_StartLevel();
    vornThing* crate = vornThing_GetByIndex(0);
    ASSERT_NE(nullptr, crate);
    vornThing_GetByIndex(1)->flags |= VORNTHING_NOT_DRAWN;
    vornThing_GetByIndex(2)->flags |= VORNTHING_NOT_DRAWN;
    crate->sector->ambientLight = 0.5f;
    crate->sector->extraLight = 0.0f;
    HoldCamera({4.5f, 2.0f, 0.4f}, -90.0f, 0.0f);
    Frame();
    const float z = crate->viewPosition.y;
    ASSERT_GT(z, 0.0f);
    struct Case
    {
        float gouraud;
        int32_t lighting;
    };
    for (const Case& c : {Case{std::nextafter(z, 100.0f), TS_LIGHTING_GOURAUD}, Case{z, TS_LIGHTING_DIFFUSE},
                          Case{z * 0.5f, TS_LIGHTING_DIFFUSE}})
    {
        vornWorld_current->gouraudDistance = c.gouraud;
        Frame();
        ASSERT_EQ(1u, vornRender_GetStats()->thingsDrawn);
        EXPECT_EQ(c.lighting, crate->render.lightingMode) << c.gouraud << " against " << z;
    }
    vornMain_CloseWorld();
}

// The tool draws through the same start-up table and the same frame: the crate shows in its picture.
TEST_F(ThingDrawTest, WorldShotDrawsTheCrate)
{
    WriteLevel();
    WriteBox("bare.ozl", {"--rooms", "3", "--model", "crate.3do"});
    const std::vector<std::string> view{"--at", "1", "2", "0.6", "--look", "-90", "0", "--size", "64", "48"};
    std::vector<std::string> with{"world", "shot", "things.ozl"}, without{"world", "shot", "bare.ozl"};
    with.insert(with.end(), view.begin(), view.end());
    without.insert(without.end(), view.begin(), view.end());
    with.push_back("with.bmp");
    without.push_back("without.bmp");
    Tool(with);
    Tool(without);
    const std::string a = ToolReadFile(folder.Path("with.bmp")), b = ToolReadFile(folder.Path("without.bmp"));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 64u * 48u);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += a[i] != b[i];
    EXPECT_GT(differ, 10);
}
