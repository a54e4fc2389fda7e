#include "vornAutomap.h"

#include "physicsTest.h"

#include "vornCamera.h"
#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"

#include "stdDisplay.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsRender.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
constexpr int SIZE = 200;
// The fixture's player (collision size 0.2) is eight times the nominal figure: a scale of 80 draws 10
// pixels a unit around it, so rooms of 4 units are 40 pixels.
constexpr float SCALE = 80.0f;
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

// The scale is made for the nominal figure: around a larger player the overlay draws fewer pixels a
// unit, in proportion to its collision size; a smaller player, a size that is no number and no player
// take the scale as it is.
TEST_F(vornAutomapTest, ALargerPlayerSeesTheMapSmallerInProportionToItsSize)
{
    struct Case
    {
        float size, pixelsPerUnit;
    };
    const Case cases[] = {
        {0.25f, 10.0f},  // the sample's walkers: ten times the nominal figure
        {0.2f, 12.5f},   // the fixture's player
        {VORNCAMERA_NOMINAL_SIZE, 100.0f},
        {0.01f, 100.0f},
        {std::numeric_limits<float>::quiet_NaN(), 100.0f},
    };
    vornAutomap_SetScale(100.0f);
    vornThing thing{};
    for (const Case& c : cases)
    {
        thing.collideSize = c.size;
        EXPECT_FLOAT_EQ(c.pixelsPerUnit, vornAutomap_PixelsPerUnit(&thing)) << c.size;
    }
    EXPECT_FLOAT_EQ(100.0f, vornAutomap_PixelsPerUnit(nullptr));
    // Drawn: room 0's west wall, two units west of a player of size 0.25, lies 20 pixels left of the centre.
    Level(levelKit::Row(1), 0.5f);
    player->collideSize = 0.25f;
    ASSERT_EQ(1, vornAutomap_OpenOverlay(&settings));
    vornAutomap_SetScale(100.0f);
    if (!vornAutomap_IsShown()) vornAutomap_Toggle();
    stdDisplay_VBufferFill(buffer, 0, nullptr);
    vornAutomap_DrawOverlay(canvas);
    EXPECT_EQ(31, Column(80, NEAR_COLOUR));
    EXPECT_EQ(0, Column(0, NEAR_COLOUR));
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

// The map screen: a camera straight above the rooms looks down on their floors (only the floors have a
// face to draw), so that a floor at height 0 is drawn at a fixed number of pixels a unit, and the row
// of rooms runs across the picture, room k over its own band of columns.
class vornAutomapScreenTest : public vornAutomapTest
{
protected:
    static constexpr int WIDTH = 520, HEIGHT = 120;
    static constexpr float UNITS = 3.0f; // pixels a unit at floor height
    tVBuffer* picture = nullptr;
    tsCanvas pictureCanvas{};
    tsCamera* camera = nullptr;
    float middle = 0.0f; // the x of the world drawn at the picture's centre
    vornAutomapScreenSettings screen{};
    const float farLimit[1] = {1000.0f};
    const uint32_t farColour[1] = {NEAR_COLOUR};

    vornAutomapScreenTest()
    {
        tsRender_Startup(&host.table);
        tVideoFormat format{};
        format.width = WIDTH;
        format.height = HEIGHT;
        format.bytesPerRow = format.pixelsPerRow = WIDTH;
        format.size = WIDTH * HEIGHT;
        format.colorFormat.bitsPerPixel = 8;
        picture = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
        tsCanvas_Init(&pictureCanvas, 0, picture, nullptr, 0, 0, 0, 0, 0);
        camera = tsCamera_New(90.0f, 0, 0.2f, 1000.0f, 1.0f);
        tsCamera_SetCanvas(camera, &pictureCanvas);
        tsCamera_SetCurrent(camera);
        tsMatrix34 eye{};
        tsMatrix_Identity34(&eye);
        tsCamera_Update(&eye);
        screen.bands = {1, farLimit, farColour};
        screen.playerColour = PLAYER;
    }
    ~vornAutomapScreenTest() override
    {
        vornAutomap_CloseScreenMap();
        tsCamera_SetCurrent(nullptr);
        tsCamera_Free(camera);
        stdDisplay_VBufferFree(picture);
        tsRender_Shutdown();
    }

    // The rooms with drawable floors, the player in room `at`.
    void Rooms(std::vector<levelKit::Room> rooms, int at)
    {
        Build(rooms);
        for (uint32_t i = 0; i < world->sectorCount; ++i)
        {
            vornSector& sector = world->sectors[i];
            sector.flags |= VORNSECTOR_SEEN;
            for (uint32_t k = 0; k < sector.surfaceCount; ++k)
            {
                vornSurface& surface = sector.firstSurface[k];
                surface.face.geometryMode = (surface.flags & VORNSURFACE_FLOOR) && !surface.adjoin ? 4 : 0;
            }
        }
        const levelKit::Room& room = rooms[static_cast<size_t>(at)];
        player = Make(levelKit::Player(), {(room.x0 + room.x1) / 2.0f, 2.0f, room.floor0 + 0.5f}, at);
        world->localPlayer = player;
        middle = (rooms.front().x0 + rooms.back().x1) / 2.0f;
    }

    // The world turned so that up faces the camera, which sits high enough above the floors that they
    // are drawn at UNITS pixels a unit; y = 2 (the rooms' middle) on the picture's middle row.
    void Draw()
    {
        const float height = camera->focalLength / UNITS;
        const tsMatrix34 placement{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {-middle, height, -2.0f}};
        ASSERT_EQ(1, vornAutomap_OpenScreenMap(&screen));
        stdDisplay_VBufferFill(picture, 0, nullptr);
        vornAutomap_DrawScreenMap(camera, &placement);
    }

    int Column(float x) const { return static_cast<int>(std::lround(pictureCanvas.centreX + UNITS * (x - middle))); }
    // Band-coloured pixels in the columns from world x0 to x1 (both inside), over the whole height or
    // only between the floors' long sides (y = 0 and 4, 6 pixels either side of the middle row).
    int Lines(float x0, float x1, bool between = false) const
    {
        int n = 0;
        const int middleRow = static_cast<int>(pictureCanvas.centreY);
        for (int y = between ? middleRow - 4 : 0; y < (between ? middleRow + 5 : HEIGHT); ++y)
            for (int x = Column(x0); x <= Column(x1); ++x)
                n += picture->pixels[y * WIDTH + x] == NEAR_COLOUR;
        return n;
    }
    // The rooms whose floor outline shows inside their own columns.
    std::set<int> DrawnRooms(const std::vector<levelKit::Room>& rooms) const
    {
        std::set<int> drawn;
        for (size_t k = 0; k < rooms.size(); ++k)
            if (Lines(rooms[k].x0 + 1.0f, rooms[k].x1 - 1.0f) > 0) drawn.insert(static_cast<int>(k));
        return drawn;
    }
};

TEST_F(vornAutomapScreenTest, TwentySectorsOnTheWalksPathAreDrawnAndTheCountFallsAsTheWalkReturns)
{
    struct Case
    {
        int rooms, at, first, last; // the rooms drawn are first..last
    };
    const Case cases[] = {
        {25, 0, 0, 19},  // along one path: the twentieth is the last
        {41, 20, 1, 39}, // back from the left end, the right side starts from one again
        {19, 0, 0, 18},  // fewer than twenty: all
    };
    for (const Case& c : cases)
    {
        const std::vector<levelKit::Room> rooms = levelKit::Row(c.rooms);
        Rooms(rooms, c.at);
        Draw();
        std::set<int> want;
        for (int k = c.first; k <= c.last; ++k)
            want.insert(k);
        EXPECT_EQ(want, DrawnRooms(rooms)) << c.rooms << " rooms from room " << c.at;
    }
}

TEST_F(vornAutomapScreenTest, AnEdgeBetweenNearlyCoplanarFloorsIsLeftOut)
{
    // Room 1's floor rises from room 0's towards room 2, which goes on at its top; the edges at x = 4
    // and x = 8 are drawn only when the faces' normals differ by more than the 0.98 their dot product
    // allows. The rise over the room's 4 units whose normal has the dot product d with the flat floor's
    // is 4 tan(acos(d)).
    auto rise = [](double dot) { return static_cast<float>(4.0 * std::tan(std::acos(dot))); };
    struct Case
    {
        float rise;
        float split; // room 0's floor made of two faces meeting at this x (0: one face)
        int edges;   // of x = 4 and x = 8, how many are drawn
        bool splitDrawn;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0, false},
        {rise(0.985), 0.0f, 0, false},
        {rise(0.975), 0.0f, 2, false},
        {rise(0.5), 0.0f, 2, false},
        {0.0f, 2.0f, 0, false}, // two faces of one sector meet on a line that is no edge of the map
    };
    for (const Case& c : cases)
    {
        std::vector<levelKit::Room> rooms = levelKit::Row(3);
        rooms[1].floor1 = rooms[2].floor0 = rooms[2].floor1 = c.rise;
        rooms[0].floorSplit = c.split;
        Rooms(rooms, 0);
        Draw();
        // The floors at 0 and at the rise are drawn at slightly different sizes: a band of columns.
        const int edges = (Lines(3.5f, 4.5f, true) > 0) + (Lines(7.5f, 8.8f, true) > 0);
        EXPECT_EQ(c.edges, edges) << "rise " << c.rise;
        EXPECT_EQ(c.splitDrawn, Lines(1.5f, 2.5f, true) > 0) << "split " << c.split;
        EXPECT_GT(Lines(-0.4f, 0.4f, true), 0); // the outer edge is always there
    }
}
