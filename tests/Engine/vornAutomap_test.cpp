#include "vornAutomap.h"

#include "physicsTest.h"

#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"

#include "stdDisplay.h"
#include "tsCanvas.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int SIZE = 200;
constexpr float SCALE = 10.0f; // rooms of 4 units are 40 pixels
constexpr uint32_t NEAR_COLOUR = 10, FAR_COLOUR = 20, PLAYER = 6, HEADING = 7, OTHER = 48;
const float LIMITS[] = {1.0f, 2.0f};
const uint32_t COLOURS[] = {NEAR_COLOUR, FAR_COLOUR};
} // namespace

// Rooms of 4 x 4 along x drawn at 10 pixels a unit on a 200 x 200 canvas: the player stands in the
// middle of room 0, so room 0 spans columns 80..120, room 1 120..160 and room 2 160..200.
class vornAutomapTest : public PhysicsTest
{
protected:
    tVBuffer* buffer = nullptr;
    tsCanvas view{};
    tsCanvas* canvas = &view;
    vornThing* player = nullptr;
    vornAutomapOverlaySettings settings{};

    vornAutomapTest()
    {
        vornAutomap_Startup();
        tVideoFormat format{};
        format.width = format.height = SIZE;
        format.bytesPerRow = format.pixelsPerRow = SIZE;
        format.size = SIZE * SIZE;
        format.colorFormat.bitsPerPixel = 8;
        buffer = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
        tsCanvas_Init(canvas, 0, buffer, nullptr, 0, 0, 0, 0, 0);
        settings.bands = {2, LIMITS, COLOURS};
        settings.playerColour = PLAYER;
        settings.playerHeadingColour = HEADING;
        settings.otherColour = OTHER;
        settings.itemColour = 11;
        for (int i = 0; i < VORNAUTOMAP_TEAMS; ++i)
            settings.teamColours[i] = 100 + static_cast<uint32_t>(i);
    }
    ~vornAutomapTest() override
    {
        vornAutomap_Shutdown();
        stdDisplay_VBufferFree(buffer);
        vornMultiplayer_gameFlags = 0;
    }

    // The rooms, every one seen unless listed, and the player standing at height z in room 0.
    void Level(std::vector<levelKit::Room> rooms, float z, std::vector<int> unseen = {})
    {
        Build(rooms);
        for (uint32_t i = 0; i < world->sectorCount; ++i)
        {
            world->sectors[i].flags |= VORNSECTOR_SEEN;
            world->sectors[i].radius = 3.0f;
        }
        for (int i : unseen)
            world->sectors[i].flags &= ~VORNSECTOR_SEEN;
        player = Make(levelKit::Player(), {2.0f, 2.0f, z}, 0);
        world->localPlayer = player;
    }

    void Draw()
    {
        ASSERT_EQ(1, vornAutomap_OpenOverlay(&settings));
        vornAutomap_SetScale(SCALE);
        if (!vornAutomap_IsShown()) vornAutomap_Toggle();
        stdDisplay_VBufferFill(buffer, 0, nullptr);
        vornAutomap_DrawOverlay(canvas);
    }

    uint8_t At(int x, int y) const { return buffer->pixels[y * SIZE + x]; }
    // Pixels of a colour down a column, between rows 85 and 115 (clear of the corners).
    int Column(int x, uint32_t colour) const
    {
        int n = 0;
        for (int y = 85; y <= 115; ++y)
            n += At(x, y) == colour;
        return n;
    }
    int Count(int x0, int x1, uint32_t colour) const
    {
        int n = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == colour;
        return n;
    }
};

TEST_F(vornAutomapTest, ZoomStepsGrowWithTheScaleAndStopAtTheLimits)
{
    struct Case
    {
        float from;
        int zoomIn;
        float want;
    };
    const Case cases[] = {
        {10.0f, 1, 11.0f},   // the least step is 1
        {300.0f, 1, 300.0f}, // stays at the top
        {155.0f, 1, 165.0f}, // (155 - 10) / 290 x 20 = 10
        {295.0f, 1, 300.0f}, // cut at 300
        {10.0f, 0, 10.0f},   // stays at the bottom
        {155.0f, 0, 145.0f},
        {11.0f, 0, 10.0f},
    };
    for (const Case& c : cases)
    {
        vornAutomap_SetScale(c.from);
        vornAutomap_ZoomIn(); // hidden: nothing
        vornAutomap_ZoomOut();
        EXPECT_EQ(c.from, vornAutomap_GetScale());
        vornAutomap_Toggle();
        c.zoomIn ? vornAutomap_ZoomIn() : vornAutomap_ZoomOut();
        vornAutomap_Toggle();
        EXPECT_FLOAT_EQ(c.want, vornAutomap_GetScale()) << c.from << (c.zoomIn ? " in" : " out");
    }
}

TEST_F(vornAutomapTest, SettingsWithoutABandOrWithBadLimitsAreRefused)
{
    const float nan[] = {1.0f, std::numeric_limits<float>::quiet_NaN()};
    const float many[VORNAUTOMAP_MAX_BANDS + 1] = {};
    const uint32_t colours[VORNAUTOMAP_MAX_BANDS + 1] = {};
    const vornAutomapBands bad[] = {
        {0, LIMITS, COLOURS}, {-1, LIMITS, COLOURS}, {VORNAUTOMAP_MAX_BANDS + 1, many, colours},
        {2, nullptr, COLOURS}, {2, LIMITS, nullptr}, {2, nan, COLOURS},
    };
    for (const vornAutomapBands& bands : bad)
    {
        settings.bands = bands;
        EXPECT_EQ(0, vornAutomap_OpenOverlay(&settings)) << bands.count;
        vornAutomapScreenSettings screen{};
        screen.bands = bands;
        EXPECT_EQ(0, vornAutomap_OpenScreenMap(&screen));
    }
    settings.bands = {1, LIMITS, COLOURS};
    EXPECT_EQ(1, vornAutomap_OpenOverlay(&settings));
}

TEST_F(vornAutomapTest, BandsPickTheFirstLimitAboveTheHeight)
{
    const vornAutomapBands bands{2, LIMITS, COLOURS};
    const std::pair<float, int> cases[] = {{0.0f, 0}, {-0.99f, 0}, {1.0f, 1}, {-1.5f, 1}, {2.0f, -1}, {7.0f, -1}};
    for (const auto& [height, band] : cases)
        EXPECT_EQ(band, vornAutomap_Band(&bands, height)) << height;
}

TEST_F(vornAutomapTest, FloorEdgesAreWallsLedgesOrNothing)
{
    // Room 1 lies a unit below room 0: room 0's floor ends in a ledge where room 1 begins, room 1's
    // floor meets the step's wall there; room 2 continues room 1's floor.
    std::vector<levelKit::Room> rooms = levelKit::Row(3);
    rooms[1].floor0 = rooms[1].floor1 = rooms[2].floor0 = rooms[2].floor1 = -1.0f;
    Level(rooms, 0.5f);
    auto edgeAt = [&](int sector, float x) -> int
    {
        const vornSector& s = world->sectors[sector];
        const vornSurface* floor = &s.firstSurface[0];
        for (int i = 0; i < floor->face.vertexCount; ++i)
        {
            const int j = (i + 1) % floor->face.vertexCount;
            const tsVector3& a = world->vertices[floor->face.vertexIndices[i]];
            const tsVector3& b = world->vertices[floor->face.vertexIndices[j]];
            if (a.x == x && b.x == x) return vornAutomap_ClassifyFloorEdge(&s, floor, i, j);
        }
        return -1;
    };
    EXPECT_EQ(1, edgeAt(0, 0.0f));  // the outer wall
    EXPECT_EQ(2, edgeAt(0, 4.0f));  // the drop into room 1
    EXPECT_EQ(1, edgeAt(1, 4.0f));  // the step's face, seen from below
    EXPECT_EQ(0, edgeAt(1, 8.0f));  // the floor goes on into room 2
    EXPECT_EQ(0, edgeAt(2, 8.0f));
}

TEST_F(vornAutomapTest, WallsAreSolidInTheirBandAndAFloorThatGoesOnLeavesNoLine)
{
    Level(levelKit::Row(3), 0.5f);
    Draw();
    EXPECT_EQ(31, Column(80, NEAR_COLOUR));  // room 0's outer wall
    EXPECT_EQ(0, Column(120, NEAR_COLOUR));  // the adjoin between rooms 0 and 1
    EXPECT_EQ(0, Column(160, NEAR_COLOUR));
    EXPECT_GT(Count(160, SIZE, NEAR_COLOUR), 30); // room 2 is reached through room 1
    EXPECT_EQ(PLAYER, At(102, 100));             // the player's circle, radius 2 at the centre
}

TEST_F(vornAutomapTest, WithNoBandMetWallsAreDottedInTheLastColourAndLedgesAreLeftOut)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(2);
    rooms[1].floor0 = rooms[1].floor1 = -1.0f;
    // Near the floor: the ledge is drawn in the band three further out (the last here).
    Level(rooms, 0.5f, {1});
    Draw();
    EXPECT_EQ(31, Column(80, NEAR_COLOUR));
    EXPECT_EQ(31, Column(120, FAR_COLOUR));
    // High above it no limit holds: the wall is dotted (two pixels on, two off), the ledge gone.
    Level(rooms, 5.0f, {1});
    Draw();
    const int dots = Column(80, FAR_COLOUR);
    EXPECT_GE(dots, 14);
    EXPECT_LE(dots, 17);
    EXPECT_EQ(0, Column(80, NEAR_COLOUR));
    EXPECT_EQ(0, Column(120, FAR_COLOUR));
}

TEST_F(vornAutomapTest, UnseenSectorsAreNeitherDrawnNorWalkedUnlessTheModeSaysSo)
{
    Level(levelKit::Row(3), 0.5f, {1});
    vornThing* crate = Make(levelKit::Template(VORNTHING_ITEM, 0.5f), {6.0f, 2.0f, 0.5f}, 1);
    ASSERT_NE(nullptr, crate);
    Draw();
    EXPECT_EQ(0, Count(121, SIZE, NEAR_COLOUR)); // room 1 unseen, room 2 behind it
    EXPECT_EQ(0, Count(121, SIZE, OTHER));
    // The developer camera's 0x42: unseen sectors and every thing.
    vornMode_block.mapModeFlags = VORNAUTOMAP_UNSEEN | VORNAUTOMAP_ALL_THINGS;
    Draw();
    EXPECT_GT(Count(160, SIZE, NEAR_COLOUR), 30);
    EXPECT_GT(Count(121, 160, OTHER), 10); // the crate's circle of radius 5 about (140, 100)
    EXPECT_EQ(OTHER, At(145, 100));
    vornMode_block.mapModeFlags = 0;
}

TEST_F(vornAutomapTest, ATeamNumberOutsideTheTableTakesTheNearestColour)
{
    Level(levelKit::Row(1), 0.5f);
    vornPlayerInfo info{};
    player->actor.player = &info;
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_TEAMS;
    const std::pair<int32_t, uint32_t> cases[] = {{2, 102}, {9, 104}, {-3, 100}, {INT32_MAX, 104}};
    for (const auto& [team, colour] : cases)
    {
        info.team = team;
        Draw();
        EXPECT_EQ(colour, At(102, 100)) << team;
    }
    player->actor.player = nullptr;
}

TEST_F(vornAutomapTest, NothingIsDrawnWhileHiddenOrClosed)
{
    Level(levelKit::Row(1), 0.5f);
    Draw();
    EXPECT_GT(Count(0, SIZE, NEAR_COLOUR), 0);
    vornAutomap_Toggle();
    stdDisplay_VBufferFill(buffer, 0, nullptr);
    vornAutomap_DrawOverlay(canvas);
    EXPECT_EQ(0, Count(0, SIZE, NEAR_COLOUR));
    vornAutomap_Toggle();
    vornAutomap_CloseOverlay();
    EXPECT_EQ(0, vornAutomap_IsShown());
    vornAutomap_DrawOverlay(canvas);
    EXPECT_EQ(0, Count(0, SIZE, NEAR_COLOUR));
}
