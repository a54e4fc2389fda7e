// The sample level played end to end by the real program, headless, on the virtual clock: through
// the menus to a new game, keys held along a route through the level, then out through the escape
// menu and the main menu. What it drew is checked by frame hashes at fixed virtual times of play,
// golden ones of our own (OZ_PRINT_HASHES=1 prints the ones a run makes, to renew them on purpose).

#include "programKit.h"

#include "ozGUIEsc.h"
#include "ozGUIMain.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"

#include "vornMain.h"
#include "vornSector.h"
#include "vornWorld.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace
{
using namespace programKit;

const vornThing* ThingNamed(const char* name)
{
    const vornWorld* world = vornWorld_current;
    if (!world || !world->things) return nullptr;
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (world->things[i].type != 0 && std::strcmp(world->things[i].name, name) == 0) return &world->things[i];
    return nullptr;
}

int LocalSector()
{
    const vornWorld* world = vornWorld_current;
    const vornThing* player = world ? world->localPlayer : nullptr;
    return player && player->sector ? static_cast<int>(player->sector->index) : -1;
}

// The world file's actor values are not read into things yet (the engine's tests give their walkers
// theirs by hand too): the local player gets the sample's player template values here, or it could
// not move at all.
void GiveThePlayerItsTemplateValues()
{
    vornThing* player = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    if (!player || player->actor.maxThrust > 0.0f) return;
    player->actor.maxThrust = 2.0f;
    player->actor.maxRotThrust = 180.0f;
    player->actor.health = player->actor.maxHealth = 100.0f;
}

// What one play of the level saw.
struct Play
{
    uint32_t startMs = 0;
    bool started = false, walked = false;
    std::string levelFile, episode;
    int worldOpen = 0;
    std::vector<int> sectors; // the local player's sectors in the order entered
    std::map<uint32_t, uint64_t> hashes;
    float doorStartY = 0, doorEndY = 0;
};

// The route through the level: keys held from the player's start.
const std::vector<HeldKeys> ROUTE = {{"stand", {}, 1000}};
// Frames hashed at these virtual times after the level started.
const uint32_t HASH_TIMES[] = {0, 500, 1000};
const std::map<uint32_t, uint64_t> GOLDEN = {
    {0, 0x52129BFD3A0E8D53ull},
    {500, 0x52129BFD3A0E8D53ull},
    {1000, 0x52129BFD3A0E8D53ull},
};

// A route from the environment (OZ_ROUTE="name:c8+cb:500;name:39:100", key codes in hex), for finding
// a new one with OZ_TRACE_PLAY; the test's checks then do not hold, of course.
std::vector<HeldKeys> RouteFromEnvironment()
{
    const char* text = std::getenv("OZ_ROUTE");
    if (!text) return ROUTE;
    std::vector<HeldKeys> route;
    std::stringstream steps(text);
    for (std::string step; std::getline(steps, step, ';');)
    {
        std::stringstream fields(step);
        std::string name, keys, ms;
        std::getline(fields, name, ':');
        std::getline(fields, keys, ':');
        std::getline(fields, ms, ':');
        HeldKeys held{name, {}, static_cast<uint32_t>(std::atoi(ms.c_str()))};
        std::stringstream codes(keys);
        for (std::string code; std::getline(codes, code, '+');)
            if (!code.empty()) held.keys.push_back(static_cast<int>(std::strtol(code.c_str(), nullptr, 16)));
        route.push_back(held);
    }
    return route;
}

TEST_F(ProgramTest, PlaysTheSampleLevelAndLeavesThroughTheMenus)
{
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* single = ozGUISingle_GetStartScreen();
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    bool aborted = false, quitting = false;
    Play play;
    KeyRoute route;
    route.Set(RouteFromEnvironment());

    Run::situations = {
        {"new player", [&] { return On(newPlayer); },
         [] {
             Text("Ada");
             Key(KEY_ENTER);
         }},
        {"main menu", [&] { return On(mainMenu); }, [&] { Centre(&mainMenu->elements[0]); }},
        {"single player", [&] { return On(single); }, [] { Key(KEY_ENTER); }},
        {"level open", [&] { return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning(); },
         [&] {
             play.started = true;
             play.startMs = platTest_TimeMs();
             play.levelFile = ozGameState_GetLevelFile();
             play.episode = ozGameState_GetEpisodeName();
             play.worldOpen = vornMain_IsWorldOpen();
             if (const vornThing* door = ThingNamed("door")) play.doorStartY = door->position.y;
             GiveThePlayerItsTemplateValues();
         }},
        {"walked", [&] { return play.walked; },
         [&] {
             if (const vornThing* door = ThingNamed("door")) play.doorEndY = door->position.y;
             Key(KEY_ESCAPE);
         }},
        {"escape menu", [&] { return On(escape); }, [&] { Centre(&escape->elements[8]); }},
        {"abort confirmed",
         [&] { return stdMenu_loopDepth > 0 && ozGameState_GetState() == OZGAMESTATE_ESCMENU && !On(escape); },
         [&] {
             aborted = true;
             Key(KEY_ENTER);
         }},
        {"main menu again", [&] { return aborted && On(mainMenu); },
         [&] {
             quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [&] { return quitting && stdMenu_loopDepth > 0 && !On(mainMenu); }, [] { Key(KEY_ENTER); }},
    };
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
        const char* trace = std::getenv("OZ_TRACE_PLAY");
        if (trace && t % (std::atoi(trace) > 1 ? TICK_MS : 250) == 0)
            if (const vornThing* p = vornWorld_current ? vornWorld_current->localPlayer : nullptr)
                std::printf("%5" PRIu32 " %-8s sector %2d at %6.2f %6.2f %6.2f facing %6.1f v %5.2f %5.2f %5.2f\n", t,
                            route.Current().c_str(), sector, static_cast<double>(p->position.x),
                            static_cast<double>(p->position.y), static_cast<double>(p->position.z),
                            std::atan2(static_cast<double>(p->orientation.forward.y),
                                       static_cast<double>(p->orientation.forward.x)) * 180.0 / 3.14159265358979,
                            static_cast<double>(p->physics.velocity.x), static_cast<double>(p->physics.velocity.y),
                            static_cast<double>(p->physics.velocity.z));
        const bool routeDone = route.Step(t);
        play.walked = routeDone && t >= HASH_TIMES[std::size(HASH_TIMES) - 1];
    };

    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(Run::met, (std::vector<std::string>{"new player", "main menu", "single player", "level open", "walked",
                                                   "escape menu", "abort confirmed", "main menu again",
                                                   "quit confirmed"}));
    EXPECT_EQ(play.episode, "sample");
    EXPECT_EQ(play.levelFile, "sample.ozl");
    EXPECT_EQ(play.worldOpen, 1);
    EXPECT_EQ(play.sectors, (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(play.doorStartY, 3.5f);
    EXPECT_FLOAT_EQ(play.doorEndY, 3.5f);

    if (std::getenv("OZ_PRINT_HASHES"))
        for (const auto& [at, hash] : play.hashes)
            std::printf("    {%" PRIu32 ", 0x%016" PRIX64 "ull},\n", at, hash);
    EXPECT_EQ(play.hashes.size(), std::size(HASH_TIMES));
    EXPECT_EQ(play.hashes, GOLDEN);

    EXPECT_EQ(vornMain_IsWorldOpen(), 0);
    EXPECT_EQ(Run::liveBlocks, 0) << "blocks taken through the host table and never given back";
}
} // namespace
