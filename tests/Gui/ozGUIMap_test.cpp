// The map screen's held buttons and spin, stepped on a clock of the test's own: where zooming, tilting
// and rotating stop, how fast the map spins, and what reset leaves alone; and how far the view stands
// off around a player larger than the nominal figure.

#include "ozGUIMap.h"

#include "vornCamera.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class MapView : public ::testing::Test
{
protected:
    // The screen's step times outlive a test: the clock only goes forward.
    static inline uint32_t now = 1000000;

    MapView()
    {
        now += 10000;
        ozGUIMap_Reset();
        if (View().spinning) ozGUIMap_ToggleSpin();
    }
    static const ozGUIMapView& View() { return *ozGUIMap_GetView(); }
    static float Ahead() { return -View().camera.pos.y; }
    // The button held for a number of steps, one step's time apart.
    void Hold(int id, int steps)
    {
        for (int i = 0; i < steps; ++i, now += OZGUIMAP_STEP_MS)
            ozGUIMap_Step(id, now);
    }
};

TEST_F(MapView, ZoomStopsAtThreeTenthsAheadAndAtTen)
{
    EXPECT_FLOAT_EQ(2.0f, Ahead());
    EXPECT_FLOAT_EQ(0.3f, View().camera.pos.z);
    Hold(OZGUIMAP_ZOOM_IN, 5);
    EXPECT_NEAR(1.5f, Ahead(), 1e-5f);
    Hold(OZGUIMAP_ZOOM_IN, 100);
    EXPECT_LE(Ahead(), 0.3f + 1e-5f);
    EXPECT_GT(Ahead(), 0.2f);
    Hold(OZGUIMAP_ZOOM_OUT, 200);
    EXPECT_GE(Ahead(), 10.0f - 1e-4f);
    EXPECT_LT(Ahead(), 10.1f);
}

TEST_F(MapView, TiltStopsAtNinetyDegreesAndRotationNever)
{
    Hold(OZGUIMAP_TILT_UP, 40);
    EXPECT_FLOAT_EQ(-90.0f, View().angles.x);
    Hold(OZGUIMAP_TILT_DOWN, 60);
    EXPECT_FLOAT_EQ(90.0f, View().angles.x);
    Hold(OZGUIMAP_ROTATE_LEFT, 100);
    EXPECT_FLOAT_EQ(500.0f, View().angles.y);
    Hold(OZGUIMAP_ROTATE_RIGHT, 30);
    EXPECT_FLOAT_EQ(350.0f, View().angles.y);
}

TEST_F(MapView, HeldButtonsStepOnceEveryFiftyMilliseconds)
{
    for (uint32_t t = 0; t < 100; t += 10)
        ozGUIMap_Step(OZGUIMAP_PAN_LEFT, now + t); // steps at 0 and 50
    EXPECT_NEAR(0.2f, View().camera.pos.x, 1e-6f);
    now += 200;
    Hold(OZGUIMAP_PAN_RIGHT, 2);
    Hold(OZGUIMAP_PAN_UP, 3);
    Hold(OZGUIMAP_PAN_DOWN, 1);
    EXPECT_NEAR(0.0f, View().camera.pos.x, 1e-6f);
    EXPECT_NEAR(0.3f - 0.2f, View().camera.pos.z, 1e-6f);
}

TEST_F(MapView, SpinTurnsFiveDegreesEveryFiftyMillisecondsAndResetKeepsItSpinning)
{
    ozGUIMap_Step(0, now);
    EXPECT_FLOAT_EQ(0.0f, View().spin.y); // not spinning
    ozGUIMap_ToggleSpin();
    for (uint32_t t = 0; t < 1000; t += 10)
        ozGUIMap_Step(0, now + t);
    EXPECT_FLOAT_EQ(100.0f, View().spin.y); // a hundred degrees a second
    now += 1000;
    Hold(OZGUIMAP_TILT_UP, 2);
    ozGUIMap_Reset();
    EXPECT_EQ(1, View().spinning);
    EXPECT_FLOAT_EQ(0.0f, View().spin.y);
    EXPECT_FLOAT_EQ(0.0f, View().angles.x);
    EXPECT_FLOAT_EQ(2.0f, Ahead());
    ozGUIMap_ToggleSpin();
    EXPECT_EQ(0, View().spinning);
}

// The view's distances grow with the player's figure: a player of collision size 0.25, ten times the
// nominal figure, sees the map from 20 units back and 3 up, zooms between 3 and 100 units ahead and
// moves a unit a step, so that a level built for it shows as much around it as the nominal figure's.
TEST_F(MapView, ALargerPlayersViewStandsOffInProportionToItsSize)
{
    struct Case
    {
        float size, figure;
    };
    const Case cases[] = {{0.25f, 10.0f}, {VORNCAMERA_NOMINAL_SIZE, 1.0f}, {0.01f, 1.0f}};
    for (const Case& c : cases)
    {
        vornThing player{};
        player.collideSize = c.size;
        vornWorld world{};
        world.localPlayer = &player;
        vornWorld* const before = vornWorld_current;
        vornWorld_current = &world;
        ozGUIMap_Reset();
        EXPECT_FLOAT_EQ(2.0f * c.figure, Ahead()) << c.size;
        EXPECT_FLOAT_EQ(0.3f * c.figure, View().camera.pos.z) << c.size;
        Hold(OZGUIMAP_ZOOM_IN, 5);
        EXPECT_NEAR(1.5f * c.figure, Ahead(), 1e-4f * c.figure) << c.size;
        Hold(OZGUIMAP_ZOOM_IN, 100);
        EXPECT_LE(Ahead(), 0.3f * c.figure + 1e-4f * c.figure) << c.size;
        EXPECT_GT(Ahead(), 0.2f * c.figure) << c.size;
        Hold(OZGUIMAP_ZOOM_OUT, 200);
        EXPECT_GE(Ahead(), 10.0f * c.figure - 1e-3f * c.figure) << c.size;
        EXPECT_LT(Ahead(), 10.1f * c.figure) << c.size;
        Hold(OZGUIMAP_PAN_LEFT, 3);
        EXPECT_NEAR(0.3f * c.figure, View().camera.pos.x, 1e-4f * c.figure) << c.size;
        Hold(OZGUIMAP_PAN_DOWN, 2);
        EXPECT_NEAR(0.5f * c.figure, View().camera.pos.z, 1e-4f * c.figure) << c.size;
        vornWorld_current = before;
        ozGUIMap_Reset();
    }
}
} // namespace
