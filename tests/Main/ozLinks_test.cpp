// Every table of functions through which the modules meet, read from the real program and from the
// engine as oztool starts it: each slot still empty must wait for a module that has not joined yet,
// named below. A connection forgotten shows here as a slot that is not on the list; a module that
// joins takes its lines off.

#include "programKit.h"

#include "ozCommandLine.h"
#include "ozLink.h"
#include "ozGUISound.h"
#include "ozGUITitle.h"
#include "ozGame.h"

#include "vornCamera.h"
#include "vornLink.h"
#include "vornMain.h"
#include "vornMode.h"
#include "vornNetMsg.h"
#include "vornPlayer.h"
#include "vornSector.h"
#include "vornSoundMixer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "std3D.h"
#include "stdCore.h"
#include "stdPalEffects.h"
#include "stdSound.h"
#include "tsRender.h"

#include "support/sampleRoute.h"

#include "support/testHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace
{
using namespace programKit;

// The module each slot (or empty row) waits for.
const std::vector<std::pair<std::string, std::vector<std::string>>> WAITING_BY_MODULE = {};

std::map<std::string, std::string> Waiting()
{
    std::map<std::string, std::string> waiting;
    for (const auto& [module, names] : WAITING_BY_MODULE)
        for (const std::string& name : names)
            waiting[name] = module;
    return waiting;
}
const std::map<std::string, std::string> WAITING = Waiting();

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The game layer's tables and start-up rows (the engine's own names begin otherwise).
bool GameLayer(const std::string& name)
{
    for (const char* prefix : {"oz", "tOz", "start-up.oz", "start-up.std"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string Missing(const std::vector<std::string>& empty, bool engineOnly)
{
    std::ostringstream out;
    for (const std::string& name : empty)
        if (!WAITING.count(name)) out << "  not waiting for any module: " << name << "\n";
    for (const auto& [name, module] : WAITING)
        if (std::find(empty.begin(), empty.end(), name) == empty.end() &&
            (!engineOnly || !GameLayer(name)))
            out << "  filled, but still listed as waiting for " << module << ": " << name << "\n";
    return out.str();
}

std::vector<std::string> EngineEmpty()
{
    std::vector<std::string> empty;
    vornLink_ListEmptySlots(&empty);
    vornMain_ListEmptyRows(&empty);
    return empty;
}


TEST_F(ProgramTest, EveryEmptyHookSlotWaitsForANamedModule)
{
    std::vector<std::string> empty;
    bool listed = false;
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    Run::situations = {{"new player", [=] { return On(newPlayer); },
                        [&]
                        {
                            listed = true;
                            empty = EngineEmpty();
                            ozLink_ListEmptySlots(&empty);
                            stdMenu_abortLoops = 1;
                            platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
                        }}};
    Run::Program({});
    // Every module has joined: the program, started, has no empty slot left.
    ASSERT_TRUE(listed) << "the program never got to the new player's screen";
    EXPECT_EQ(Missing(Sorted(empty), false), "");
    EXPECT_TRUE(empty.empty());
}

// oztool starts the engine through the same start-up, and so through the same link step.
TEST(EngineLinks, TheEngineAsTheToolStartsItWaitsForTheSameModules)
{
    TestHost host;
    tsRender_Startup(&host.table);
    ASSERT_EQ(vornMain_Startup(&host.table), 1);
    std::vector<std::string> empty = Sorted(EngineEmpty());
    vornMain_Shutdown();
    tsRender_Shutdown();
    EXPECT_EQ(Missing(empty, true), "");
    EXPECT_TRUE(empty.empty());
}

// The message stream's two tables are in the list: emptied, every slot of theirs shows; the link
// step fills them again.
TEST(EngineLinks, TheMessageStreamsTablesAreListedSlotBySlot)
{
    TestHost host;
    tsRender_Startup(&host.table);
    ASSERT_EQ(vornMain_Startup(&host.table), 1);
    const vornNetMsgHooks hooks = *vornNetMsg_GetHooks();
    const vornNetMsgTransport transport = *vornNetMsg_GetTransport();
    vornNetMsg_SetHooks(nullptr);
    vornNetMsg_SetTransport(nullptr);
    const std::vector<std::string> empty = Sorted(EngineEmpty());
    vornNetMsg_SetHooks(&hooks);
    vornNetMsg_SetTransport(&transport);
    const std::vector<std::string> filled = EngineEmpty();
    vornMain_Shutdown();
    tsRender_Shutdown();
    EXPECT_EQ(empty, Sorted({"vornNetMsgHooks.eject", "vornNetMsgHooks.heard", "vornNetMsgHooks.hostNetId",
                             "vornNetMsgHooks.isHost", "vornNetMsgHooks.localSlot", "vornNetMsgHooks.netIdOfSlot",
                             "vornNetMsgHooks.now", "vornNetMsgHooks.playerCount", "vornNetMsgHooks.playerOfNetId",
                             "vornNetMsgHooks.slotInUse", "vornNetMsgHooks.synchronising",
                             "vornNetMsgTransport.receive", "vornNetMsgTransport.send"}));
    EXPECT_TRUE(filled.empty());
}
} // namespace

// The mends the links bring, each through the real program: a new game of the sample episode, then
// steps in play, each a number of program ticks after the one before.
namespace
{
using namespace programKit;

constexpr int KEY_F1 = 0x3B;
constexpr int KEY_SPACE = 0x39;

struct PlayStep
{
    int ticks; // after the step before (the first: after the level runs)
    std::function<void()> act;
};

class Mends : public ProgramTest
{
protected:
    // A new player (Hard when asked), a new game, the steps, then out through the menus.
    void Play(std::vector<PlayStep> steps, bool hard = false, std::vector<std::string> words = {})
    {
        auto next = std::make_shared<size_t>(0);
        auto waited = std::make_shared<int>(0);
        std::vector<Situation> into = IntoANewGame("Tess");
        if (hard)
        {
            tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
            auto act = into[0].act;
            // The Hard box, then the name and Enter.
            into[0].act = [newPlayer, act]
            {
                Centre(&newPlayer->elements[7]);
                act();
            };
        }
        Run::situations = Then(
            Then(into, {{"steps done",
                         [=]
                         {
                             if (ozGameState_GetState() != OZGAMESTATE_PLAY || !ozGameState_LevelRunning())
                                 return false;
                             if (*next >= steps.size()) return true;
                             if (++*waited < steps[*next].ticks) return false;
                             *waited = 0;
                             steps[(*next)++].act();
                             return false;
                         },
                         [] { Key(KEY_ESCAPE); }}}),
            OutThroughTheMenus());
        EXPECT_EQ(Run::Program(std::move(words)), 0);
        EXPECT_EQ(Run::met.size(), 8u) << Run::errors;
    }

    static vornThing* Player() { return vornWorld_current ? vornWorld_current->localPlayer : nullptr; }
};

TEST_F(Mends, F1ChangesTheCameraAndBackUnlessThePlayerMayNot)
{
    std::vector<int> cycle;
    auto down = [] { platTest_InjectKey(Window(), KEY_F1, 1); };
    auto up = [&cycle]
    {
        platTest_InjectKey(Window(), KEY_F1, 0);
        cycle.push_back(vornCamera_GetCycleIndex());
    };
    uint32_t saved = 0;
    Play({{10, [&] { cycle.push_back(vornCamera_GetCycleIndex()); }},
          {1, down}, {3, up}, {1, down}, {3, up},
          // Frozen (type flag 0x200000), then dead (flag 0x200): the key does nothing.
          {1, [&] { Player()->actor.typeFlags |= 0x200000; down(); }},
          {3, [&] { Player()->actor.typeFlags &= ~0x200000u; up(); }},
          {1, [&] { saved = Player()->flags; Player()->flags |= VORNTHING_DEAD; down(); }},
          {3, [&] { Player()->flags = saved; up(); }}});
    EXPECT_EQ(cycle, (std::vector<int>{0, 1, 0, 0, 0}));
}

TEST_F(Mends, ThePlayerInThePoolSeesThePoolsTint)
{
    tsVector3 before{}, inPool{}, poolTint{};
    auto tint = []
    {
        const tPalEffect* e = vornPlayer_local ? stdPalEffects_GetEffect(vornPlayer_local->sectorTintEffect) : nullptr;
        return e ? tsVector3{e->tint[0], e->tint[1], e->tint[2]} : tsVector3{-1.0f, -1.0f, -1.0f};
    };
    Play({{10, [&] { before = tint(); }},
          {1,
           [&]
           {
               vornSector* pool = &vornWorld_current->sectors[sampleRoute::POOL];
               poolTint = pool->tint;
               vornThing* player = Player();
               // Half a unit below the pool's middle, so that the eyes are under its surface too.
               vornThing_SetPosition(player, {pool->center.x, pool->center.y, pool->center.z - 0.5f});
               vornThing_MoveToSector(player, pool, 1);
           }},
          {10, [&] { inPool = tint(); }}});
    EXPECT_EQ(before.x + before.y + before.z, 0.0f);
    EXPECT_GT(poolTint.z, 0.0f);
    EXPECT_FLOAT_EQ(inPool.x, poolTint.x);
    EXPECT_FLOAT_EQ(inPool.y, poolTint.y);
    EXPECT_FLOAT_EQ(inPool.z, poolTint.z);
}

TEST_F(Mends, ANewPlayerMadeWithHardPlaysAtDifficultyTwo)
{
    int difficulty = -1;
    Play({{5, [&] { difficulty = vornMode_block.difficulty; }}}, true);
    EXPECT_EQ(difficulty, 2);
    std::ifstream in(Profile("Tess"));
    std::string version, diff;
    std::getline(in, version);
    std::getline(in, diff);
    EXPECT_EQ(diff, "diff 2");
}

// A level's title and story lines kept only in the script strings show on the loading screen.
TEST_F(Mends, TheLoadingScreenShowsTheTitleAndLinesOfTheScriptStrings)
{
    // The "-path" folder takes 127 characters: this test's own folder, named from the game folder (the
    // working directory), which lies beside it in the system's temporary folder however deep that is.
    const std::string extra =
        std::filesystem::relative(folder.Path("extra"), std::filesystem::current_path()).string();
    ASSERT_LT(extra.size() + std::strlen("/misc/cogStrings.uni"), static_cast<size_t>(OZCOMMANDLINE_PATH_SIZE)) << extra;
    std::filesystem::create_directories(folder.Path("extra/misc"));
    std::ofstream(extra + "/misc/cogStrings.uni") << "MSGS 2\n"
                                                     "\"SAMPLE\" 0 \"The Drowned Hall\"\n"
                                                     "\"SAMPLE_TEXT_00\" 0 \"Find the way down to the pool.\"\n"
                                                     "END\n";
    std::u16string title, line;
    Play({{1,
           [&]
           {
               title = ozGUITitle_GetLoadingTitle() ? ozGUITitle_GetLoadingTitle() : u"";
               line = ozGUITitle_GetTextLine(0) ? ozGUITitle_GetTextLine(0) : u"";
           }}},
         false, {"-path", extra});
    EXPECT_EQ(title, u"The Drowned Hall");
    EXPECT_EQ(line, u"Find the way down to the pool.");
}

// In single play a dead player restarts the level as it started (its level-start save).
TEST_F(Mends, ADeadPlayerRestartsTheLevelWhenActivateIsPressed)
{
    tsVector3 start{};
    bool deadBefore = false, aliveAfter = false, backAtStart = false, sameWorldFile = false;
    Play({{5,
           [&]
           {
               start = Player()->position;
               Player()->position.x += 0.5f;
               vornThing_PlaceChanged(Player());
               vornPlayer_Killed(Player(), Player());
           }},
          // The prompt waits three seconds of game time.
          {160, [&] { deadBefore = (Player()->flags & VORNTHING_DEAD) != 0; platTest_InjectKey(Window(), KEY_SPACE, 1); }},
          {3, [] { platTest_InjectKey(Window(), KEY_SPACE, 0); }},
          {5,
           [&]
           {
               vornThing* player = Player();
               aliveAfter = player && !(player->flags & VORNTHING_DEAD);
               backAtStart = player && std::fabs(player->position.x - start.x) < 0.1f;
               sameWorldFile = vornWorld_current && std::string(vornWorld_current->fileName) == "sample.ozl";
           }}});
    EXPECT_TRUE(deadBefore);
    EXPECT_TRUE(aliveAfter);
    EXPECT_TRUE(backAtStart);
    EXPECT_TRUE(sameWorldFile);
}

// "b3DAccel" 1 in the settings file asks for the hardware path: it opens, or, without a device that
// offers it, the display settings fall back to software.
TEST_F(Mends, TheSettingsFileReachesTheDisplayAndTheSound)
{
    std::filesystem::create_directories(folder.Path("config/orielzenith"));
    std::ofstream(folder.Path("config/orielzenith/settings"))
        << "[HKEY_LOCAL_MACHINE\\Software\\Fenwarde Entertainment Company\\OrielZenith\\v1.0]\n"
           "int \"b3DAccel\" = 1\n"
           "int \"viewSize\" = 7\n"
           "float \"musicVolume\" = 0.25\n"
           "float \"sfxVolume\" = 0.5\n"
           "int \"numChannels\" = 9\n"
           "int \"b3DSound\" = 1\n";
    int accel = 0, viewSize = 0, limit = 0, hardware = 0;
    float music = 0.0f, sfx = 0.0f;
    Play({{3,
           [&]
           {
               accel = ozDisplaySettings.b3DAccel;
               viewSize = ozDisplaySettings.viewSize;
               hardware = std3D_deviceOpen;
               music = ozGUISound_settings.musicVolume;
               sfx = stdSound_masterVolume;
               limit = vornSoundMixer_GetLimit();
           }}});
    EXPECT_EQ(accel, hardware ? 1 : 0);
    EXPECT_EQ(viewSize, 7);
    EXPECT_FLOAT_EQ(music, 0.25f);
    EXPECT_FLOAT_EQ(sfx, 0.5f);
    EXPECT_EQ(limit, 9);
}
} // namespace
