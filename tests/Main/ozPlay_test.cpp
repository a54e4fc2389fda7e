// The sample level played end to end by the real program, headless, on the virtual clock: through
// the menus to a new game, keys held along a route through the level, then out through the escape
// menu and the main menu. What it drew is checked by frame hashes at fixed virtual times of play,
// golden ones of our own (OZ_PRINT_HASHES=1 prints the ones a run makes, to renew them on purpose).

#include "programKit.h"

#include "support/sampleRoute.h"

#include "vornMain.h"
#include "vornPathMove.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
using namespace programKit;

const vornThing* ThingNamed(const char* name)
{
    const vornWorld* world = vornWorld_current;
    if (!world || !world->things) return nullptr;
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (world->things[i].type != 0 && std::strcmp(world->things[i].name, name) == 0)
            return &world->things[i];
    return nullptr;
}

int LocalSector()
{
    const vornWorld* world = vornWorld_current;
    const vornThing* player = world ? world->localPlayer : nullptr;
    return player && player->sector ? static_cast<int>(player->sector->index) : -1;
}

// The one surface of the start room whose scripts hear of it: the switch.
const vornSurface* Switch()
{
    const vornWorld* world = vornWorld_current;
    if (!world || world->sectorCount <= sampleRoute::START) return nullptr;
    const vornSector& start = world->sectors[sampleRoute::START];
    const vornSurface* found = nullptr;
    for (uint32_t i = 0; i < start.surfaceCount; ++i)
        if (start.firstSurface[i].flags & VORNSURFACE_REPORTS)
        {
            if (found) return nullptr;
            found = &start.firstSurface[i];
        }
    return found;
}

// What one play of the level saw.
struct Play
{
    uint32_t startMs = 0;
    bool started = false, walked = false;
    std::string levelFile, episode;
    int worldOpen = 0;
    std::vector<int> sectors;     // the local player's sectors in the order entered
    std::vector<int> stepSectors; // where it stood after each step of the route
    std::vector<int> doorFrames;  // the door's path frame after each step
    std::map<uint32_t, uint64_t> hashes;
    float doorStartY = 0, doorEndY = 0;
    int switchCelBefore = -2, switchCelAfter = -2;
    bool underwater = false, dead = false;
    int openDoorwayFrames = 0; // pictures taken in the doorway with the door open
    int doorPixelsShown = 0;   // their pixels in the door's colours
};

// The door's checker and all its light levels lie in one green ramp of the palette, which nothing
// else seen from the doorway uses.
constexpr int DOOR_RAMP_FIRST = 96, DOOR_RAMP_LAST = 111;
constexpr int DOORWAY = 1;

int DoorPixels()
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8) return 0;
    int n = 0;
    for (int i = 0; i < frame.width * frame.height; ++i)
        n += frame.pixels[i] >= DOOR_RAMP_FIRST && frame.pixels[i] <= DOOR_RAMP_LAST;
    return n;
}

// The shared route through the level, as the engine's test walks it. The program's play frames are a
// millisecond longer than the route's (the play state ticks the world once more than 20 ms have
// passed) and each step ends on the program tick after its time: the walk keeps to the route's sectors
// all the same.
std::vector<HeldKeys> SharedRoute()
{
    std::vector<HeldKeys> route;
    for (const sampleRoute::Step& step : sampleRoute::STEPS)
    {
        HeldKeys held{step.what, {}, step.ms};
        for (int key : step.keys)
            if (key) held.keys.push_back(key);
        route.push_back(held);
    }
    return route;
}

// Frames hashed at these virtual times after the level started (multiples of the program's tick): at
// the start, facing the switch shut and open, the door open, in the corridor, in the pool hall, falling
// towards the pool, under water at the end (the pool's tint on the view).
const uint32_t HASH_TIMES[] = {0, 21 * 340, 21 * 390, 21 * 455, 21 * 630, 21 * 1280, 21 * 1350, 21 * 1651};
// Every frame shows the player's hand on its hilt in the lower right, swaying as it walks. Renewed on
// purpose when the player came to stand lower and the stairs to have eight steps, which take longer to
// climb: the pictures from the door on, the last three 1.6 s later than before; and again when polygons
// meeting along a line came to cover each pixel once (pixels along nearly level edges changed owner); and
// when the pool hall's secret nook and its gap came to stand tall enough for the player's eyes: the two
// pool hall pictures show the taller gap in its north wall; and when surfaces meeting along a line came
// to hold the same vertices along it (a corner of one on the other's edge is a corner of both): pixels
// along such lines are drawn where none was or change owner, and a surface's smooth light passes
// through the light at that corner (the picture in the corridor); and when the player came to walk at
// 1.3 units a second rather than 2 (so that its run, twice that, meets a wall unhurt): the route takes
// longer, the pictures after the first are taken later, where the player stands as it stood before, and
// its hand sways with the slower walk; under water, pulled down by a tenth of gravity rather than a
// quarter, it has sunk less far by the last picture; and when the player came to float (an idle
// swimmer breathes at the surface): the route ends diving with Crouch held, and the last picture,
// taken 2 s later than before, sees the pool's east wall from under the surface.
const std::map<uint32_t, uint64_t> GOLDEN = {
    {0, 0xA4AEF2C31CE94754ull},     {7140, 0x011DA7A565868606ull},  {8190, 0xEB59DA156B59BE70ull},
    {9555, 0x7837A5671C9C10DAull},  {13230, 0xA6834ACDC164AE25ull}, {26880, 0xB13C8141E424B14Aull},
    {28350, 0x7331D91C424B4EDAull}, {34671, 0x6219FEA57DAA7DE0ull},
};

TEST_F(ProgramTest, PlaysTheSampleLevelAndLeavesThroughTheMenus)
{
    Play play;
    KeyRoute route;
    route.Set(SharedRoute());

    Run::situations = Then(
        Then(IntoANewGame("Ada"),
             {
                 {"level open",
                  [&] { return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning(); },
                  [&]
                  {
                      play.started = true;
                      play.startMs = platTest_TimeMs();
                      play.levelFile = ozGameState_GetLevelFile();
                      play.episode = ozGameState_GetEpisodeName();
                      play.worldOpen = vornMain_IsWorldOpen();
                      if (const vornThing* door = ThingNamed("door")) play.doorStartY = door->position.y;
                      if (const vornSurface* button = Switch()) play.switchCelBefore = button->face.cel;
                  }},
                 {"walked", [&] { return play.walked; },
                  [&]
                  {
                      if (const vornThing* door = ThingNamed("door")) play.doorEndY = door->position.y;
                      if (const vornSurface* button = Switch()) play.switchCelAfter = button->face.cel;
                      if (const vornThing* player =
                              vornWorld_current ? vornWorld_current->localPlayer : nullptr)
                      {
                          play.underwater = (player->flags & VORNTHING_UNDERWATER) && player->sector &&
                                            (player->sector->flags & VORNSECTOR_UNDERWATER);
                          play.dead = (player->flags & VORNTHING_DEAD) != 0;
                      }
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    Run::everyTick = [&]
    {
        if (!play.started || play.walked || ozGameState_GetState() != OZGAMESTATE_PLAY) return;
        const uint32_t t = platTest_TimeMs() - play.startMs;
        const int sector = LocalSector();
        if (play.sectors.empty() || play.sectors.back() != sector) play.sectors.push_back(sector);
        for (uint32_t at : HASH_TIMES)
            if (t == at)
            {
                play.hashes[at] = FrameHash();
                if (const char* folder = std::getenv("OZ_SAVE_FRAMES"))
                    SaveFrame(std::string(folder) + "/play" + std::to_string(at) + ".ppm");
            }
        // The open door lies inside the doorway's wall: nothing of it shows from the doorway.
        if (const vornThing* door = ThingNamed("door");
            door && sector == DOORWAY && door->path.currentFrame == 1 && !(door->path.flags & VORNPATH_MOVING))
        {
            ++play.openDoorwayFrames;
            play.doorPixelsShown += DoorPixels();
        }
        const char* trace = std::getenv("OZ_TRACE_PLAY");
        if (trace && t % (std::atoi(trace) > 1 ? TICK_MS : 250) == 0)
            if (const vornThing* p = vornWorld_current ? vornWorld_current->localPlayer : nullptr)
                std::printf(
                    "%5" PRIu32 " %-8s sector %2d at %6.2f %6.2f %6.2f facing %6.1f v %5.2f %5.2f %5.2f\n", t,
                    route.CurrentName(), sector, static_cast<double>(p->position.x),
                    static_cast<double>(p->position.y), static_cast<double>(p->position.z),
                    std::atan2(static_cast<double>(p->orientation.forward.y),
                               static_cast<double>(p->orientation.forward.x)) *
                        180.0 / 3.14159265358979,
                    static_cast<double>(p->physics.velocity.x), static_cast<double>(p->physics.velocity.y),
                    static_cast<double>(p->physics.velocity.z));
        const int before = route.Current();
        const bool routeDone = route.Step(t);
        if (before >= 0 && route.Current() != before)
        {
            play.stepSectors.push_back(sector);
            const vornThing* door = ThingNamed("door");
            play.doorFrames.push_back(door ? door->path.currentFrame : -1);
        }
        play.walked = routeDone && t >= HASH_TIMES[std::size(HASH_TIMES) - 1];
    };

    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(Run::met, (std::vector<std::string>{"new player", "main menu", "single player", "level open",
                                                  "walked", "escape menu", "abort confirmed",
                                                  "main menu again", "quit confirmed"}));
    EXPECT_EQ(play.episode, "sample");
    EXPECT_EQ(play.levelFile, "sample.ozl");
    EXPECT_EQ(play.worldOpen, 1);
    // Through the menus to the route's end, in the sectors the route names after each step.
    std::vector<int> stepSectors, doorFrames;
    for (const sampleRoute::Step& step : sampleRoute::STEPS)
    {
        stepSectors.push_back(step.sector);
        doorFrames.push_back(doorFrames.size() > 4 ? 1 : 0); // the switch is pressed in the fifth step
    }
    EXPECT_EQ(play.stepSectors, stepSectors);
    EXPECT_EQ(play.sectors, std::vector<int>(std::begin(sampleRoute::PASSES), std::end(sampleRoute::PASSES)));
    // The switch's script ran: its second cel shows and the door slid into the wall; nothing of it is
    // printed to the player.
    EXPECT_EQ(play.doorFrames, doorFrames);
    EXPECT_EQ(play.switchCelBefore, -1);
    EXPECT_EQ(play.switchCelAfter, 1);
    EXPECT_FLOAT_EQ(play.doorStartY, 3.5f);
    EXPECT_NEAR(play.doorEndY, 2.4f, 1e-3f);
    EXPECT_EQ(Run::messages.find("door stopped"), std::string::npos);
    EXPECT_GT(play.openDoorwayFrames, 10);
    EXPECT_EQ(play.doorPixelsShown, 0) << "the open door shows through the doorway's wall";
    // In the pool, under water, alive.
    EXPECT_TRUE(play.underwater);
    EXPECT_FALSE(play.dead);

    if (std::getenv("OZ_PRINT_HASHES"))
        for (const auto& [at, hash] : play.hashes)
            std::printf("    {%" PRIu32 ", 0x%016" PRIX64 "ull},\n", at, hash);
    EXPECT_EQ(play.hashes.size(), std::size(HASH_TIMES));
    EXPECT_EQ(play.hashes, GOLDEN);

    EXPECT_EQ(vornMain_IsWorldOpen(), 0);
    EXPECT_EQ(Run::liveBlocks.size(), 0u) << "blocks taken through the host table and never given back";
}
} // namespace
