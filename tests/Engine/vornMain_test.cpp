#include "Engine/engineKit.h"

#include "support/waveKit.h"
#include "vornActor.h"
#include "vornCamera.h"
#include "vornMain.h"
#include "vornMusic.h"
#include "vornRender.h"
#include "vornSoundMixer.h"
#include "vornTime.h"

#include "vornCogBridge.h"

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornSector.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdConffile.h"
#include "stdCore.h"

#include "platAudio.h"
#include "platMusic.h"

#include "tsKeyframe.h"
#include "tsPuppet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>

namespace
{
std::vector<std::string> traced;

void Record(const char* name, int starting)
{
    traced.push_back(std::string(starting ? "+" : "-") + name);
}

// The engine's modules in their start-up order; the rows of modules still to come keep their places.
const std::vector<std::string> engineOrder = {
    "strings",   "timed tasks", "world",     "render",     "automap",    "collision",        "physics",
    "path moves", "things",     "actors",     "players",   "controls",   "inventory", "items", "multiplayer",
    "weapons", "explosions", "message stream", "network session", "saved games", "scripts",   "ai",  "sprites",
    "particles", "puppets",     "ai classes", "sound classes", "materials", "templates",     "models",
    "value animations", "sound cache", "sound channels", "music"};
const std::vector<std::string> waiting = {};
} // namespace

TEST_F(EngineTest, StartupRunsTheModuleTableInOrderAndShutdownReversesIt)
{
    traced.clear();
    vornMain_SetTrace(Record);
    StartEngine();
    EXPECT_EQ(1, vornMain_IsStarted());
    StopEngine();
    vornMain_SetTrace(nullptr);
    EXPECT_EQ(0, vornMain_IsStarted());

    // The rows still waiting for their modules are skipped both ways.
    std::vector<std::string> running;
    for (const std::string& name : engineOrder)
        if (std::find(waiting.begin(), waiting.end(), name) == waiting.end()) running.push_back(name);
    ASSERT_EQ(2 * running.size(), traced.size());
    for (size_t i = 0; i < running.size(); ++i)
    {
        EXPECT_EQ("+" + running[i], traced[i]);
        EXPECT_EQ("-" + running[i], traced[traced.size() - 1 - i]);
    }
    ASSERT_EQ(engineOrder.size(), static_cast<size_t>(vornMain_GetModuleCount()));
    for (size_t i = 0; i < engineOrder.size(); ++i)
    {
        const vornMainModule* module = vornMain_GetModule(static_cast<int>(i));
        EXPECT_EQ(engineOrder[i], module->name);
        const bool waits = std::find(waiting.begin(), waiting.end(), engineOrder[i]) != waiting.end();
        EXPECT_EQ(waits, module->startup == nullptr) << engineOrder[i];
    }
    // Only the sound device and the music may be missing without failing the start-up.
    for (int i = 0; i < vornMain_GetModuleCount(); ++i)
    {
        const std::string name = vornMain_GetModule(i)->name;
        const bool optional = name == "sound cache" || name == "sound channels" || name == "music";
        EXPECT_EQ(optional ? 0 : 1, vornMain_GetModule(i)->counted) << name;
    }
    EXPECT_EQ(nullptr, vornMain_GetModule(-1));
    EXPECT_EQ(nullptr, vornMain_GetModule(vornMain_GetModuleCount()));
    EXPECT_EQ(baseline, CountingAllocator::Live());
}

namespace
{
std::vector<std::string> calls;
int results[4];

template <int N>
int Start()
{
    calls.push_back("start" + std::to_string(N));
    return results[N];
}

template <int N>
void Stop()
{
    calls.push_back("stop" + std::to_string(N));
}

const vornMainModule fakes[] = {
    {"a", Start<0>, Stop<0>, 1},
    {"b", Start<1>, Stop<1>, 1},
    {"c", Start<2>, Stop<2>, 0},
    {"d", Start<3>, Stop<3>, 0},
};
} // namespace

// Every start-up runs even after a failure; only the counted ones decide the result, and the mode
// block is cleared either way.
TEST(vornMainModules, StartupRulesOverATableOfOurOwn)
{
    TestHost host;
    struct Case
    {
        int r[4];
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, 1},
        {{0, 1, 1, 1}, 0},
        {{1, 0, 1, 1}, 0},
        {{1, 1, 0, 0}, 1}, // the sound cache and music may fail
    };
    vornMain_SetModules(fakes, 4);
    for (const Case& c : cases)
    {
        std::copy(std::begin(c.r), std::end(c.r), results);
        calls.clear();
        vornMode_block.engineMode = 5;
        vornMode_block.difficulty = 2;
        EXPECT_EQ(c.expected, vornMain_Startup(&host.table));
        EXPECT_EQ(c.expected, vornMain_IsStarted());
        EXPECT_EQ(0, vornMode_block.engineMode);
        EXPECT_EQ(0, vornMode_block.difficulty);
        vornMain_Shutdown();
        EXPECT_EQ(0, vornMain_IsStarted());
        const std::vector<std::string> expectedCalls = {"start0", "start1", "start2", "start3",
                                                        "stop3",  "stop2",  "stop1",  "stop0"};
        EXPECT_EQ(expectedCalls, calls);
    }
    vornMain_SetModules(nullptr, 0);
    EXPECT_STREQ("strings", vornMain_GetModule(0)->name);
}

TEST_F(EngineTest, StaticWorldLoadsOnceWithItsBitAndFreesAgain)
{
    WriteAssets();
    WriteBox("static.ozl", {"--rooms", "1", "--template", "crate none type=debris"});
    StartEngine();
    EXPECT_EQ(0, vornMain_LoadStaticWorld("missing.ozl"));
    EXPECT_EQ(nullptr, vornWorld_static);

    ASSERT_EQ(1, vornMain_LoadStaticWorld("static.ozl"));
    ASSERT_NE(nullptr, vornWorld_static);
    EXPECT_TRUE(vornWorld_static->flags & VORNWORLD_STATIC);
    EXPECT_EQ(nullptr, vornWorld_current);
    // Its templates are found by name beside a level's.
    const vornThing* crate = vornTemplate_GetByName("crate");
    ASSERT_NE(nullptr, crate);
    EXPECT_GE(crate, vornWorld_static->templates);
    EXPECT_LT(crate, vornWorld_static->templates + vornWorld_static->templateCount);
    vornMain_FreeStaticWorld();
    EXPECT_EQ(nullptr, vornWorld_static);
    StopEngine();
    EXPECT_EQ(baseline, CountingAllocator::Live());
}

TEST_F(EngineTest, ALevelOpensTicksDrawsAndClosesWithoutLeaks)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "3"});
    StartEngine();
    vornMain_SetEpisodeName("an episode name longer than thirty-one characters");
    EXPECT_STREQ("an episode name longer than thi", vornMain_GetEpisodeName());
    const int beforeOpen = CountingAllocator::Live();

    for (int round = 0; round < 2; ++round)
    {
        vornTime_frameCounter = 77;
        ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
        EXPECT_EQ(1, vornMain_IsWorldOpen());
        EXPECT_EQ(VORNMODE_ENGINE_PLAYING, vornMode_block.engineMode);
        ASSERT_NE(nullptr, vornWorld_current);
        EXPECT_STREQ("an episode name longer than thi", vornWorld_current->episodeName);
        EXPECT_EQ(0u, vornTime_frameCounter);
        EXPECT_EQ(1u, vornRender_visFrame);
        vornMain_StartLevel();
        EXPECT_EQ(0u, vornTime_gameTimeMs);

        // Ticks on the virtual clock: 3 ms counts as 10, a 2 s stall as 500.
        const uint32_t steps[] = {20, 3, 2000, 40};
        const uint32_t counted[] = {20, 10, 500, 40};
        uint32_t gameTime = 0;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(0, Tick(steps[i]));
            gameTime += counted[i];
            EXPECT_EQ(counted[i], vornTime_frameMs);
            EXPECT_EQ(gameTime, vornTime_gameTimeMs);
            EXPECT_EQ(static_cast<uint32_t>(i + 1), vornTime_frameCounter);
            EXPECT_EQ(static_cast<uint32_t>(i + 2), vornRender_visFrame);
        }

        // A frame drawn headless into the canvas: every pixel of the closed room is written.
        HoldCamera({2.0f, 2.0f, 1.5f}, -90.0f, 0.0f);
        canvas.Clear(0);
        const uint32_t visBefore = vornRender_visFrame;
        vornMain_DrawFrame();
        EXPECT_EQ(visBefore + 1, vornRender_visFrame);
        EXPECT_EQ(0, canvas.Count(0));
        EXPECT_GE(vornRender_GetStats()->sectorsDrawn, 2u);

        vornMain_SetLevelEnded();
        EXPECT_EQ(VORNMODE_ENGINE_LEAVE, vornMode_block.engineMode);
        vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
        vornMain_CloseWorld();
        EXPECT_EQ(0, vornMain_IsWorldOpen());
        EXPECT_EQ(nullptr, vornWorld_current);
        EXPECT_EQ(VORNMODE_ENGINE_NONE, vornMode_block.engineMode);
        EXPECT_EQ(0u, vornMode_block.submodeFlags);
        EXPECT_EQ(beforeOpen, CountingAllocator::Live()) << "round " << round;
    }
    StopEngine();
    EXPECT_EQ(baseline, CountingAllocator::Live());
}

TEST_F(EngineTest, AFailedOpenLeavesNoWorldAndClosingThenDoesNothing)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1"});
    folder.Write("ozl/broken.ozl", "section: sectors\nworld sectors 1\nsector 0\nflags banana\n");
    StartEngine();
    ASSERT_EQ(1, vornMain_LoadStaticWorld("level.ozl"));
    const int before = CountingAllocator::Live();
    for (const char* name : {"missing.ozl", "broken.ozl"})
    {
        EXPECT_EQ(0, vornMain_OpenWorld(name)) << name;
        EXPECT_EQ(0, vornMain_IsWorldOpen());
        EXPECT_EQ(nullptr, vornWorld_current);
        EXPECT_EQ(VORNMODE_ENGINE_NONE, vornMode_block.engineMode);
        EXPECT_EQ(before, CountingAllocator::Live()) << name;
    }
    vornMode_block.engineMode = 5;
    vornMain_CloseWorld();
    EXPECT_EQ(5, vornMode_block.engineMode);
    EXPECT_NE(nullptr, vornWorld_static);
}

TEST_F(EngineTest, WhileWaitingForTheHostStateTheTickIsReducedAndNothingIsDrawn)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1"});
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorldMultiplayer("level.ozl"));
    HoldCamera({2.0f, 2.0f, 1.5f}, 0.0f, 0.0f);
    EXPECT_EQ(0, Tick(20));
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_AWAIT_STATE;
    const uint32_t frame = vornTime_frameCounter, vis = vornRender_visFrame, time = vornTime_gameTimeMs;
    EXPECT_EQ(1, Tick(30));
    EXPECT_EQ(frame, vornTime_frameCounter);
    EXPECT_EQ(vis, vornRender_visFrame);
    EXPECT_EQ(time + 30, vornTime_gameTimeMs); // the clock still runs
    canvas.Clear(0);
    vornMain_DrawFrame();
    EXPECT_EQ(canvas.width * canvas.height, canvas.Count(0));
    EXPECT_EQ(vis, vornRender_visFrame);

    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_AWAIT_STATE;
    EXPECT_EQ(0, Tick(20));
    EXPECT_EQ(frame + 1, vornTime_frameCounter);
    vornMain_DrawFrame();
    EXPECT_EQ(0, canvas.Count(0));
}

// The saved-game open leaves the clock to the saved game; the level open starts it again at 0.
TEST_F(EngineTest, TheOpensDifferInTheirClockResets)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1"});
    StartEngine();
    vornTime_Set(12345);
    ASSERT_EQ(1, vornMain_OpenWorldForLoad("level.ozl"));
    EXPECT_EQ(12345u, vornTime_gameTimeMs);
    vornMain_CloseWorld();
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
    EXPECT_EQ(0u, vornTime_gameTimeMs);
    vornMain_CloseWorld();
    vornTime_Set(12345);
    ASSERT_EQ(1, vornMain_OpenWorldMultiplayer("level.ozl"));
    EXPECT_EQ(0u, vornTime_gameTimeMs);
}

TEST_F(EngineTest, TheEndLevelRequestWaitsForTheGameLayer)
{
    StartEngine();
    EXPECT_EQ(0, vornMain_endLevelRequest);
    vornMain_RequestEndLevel();
    EXPECT_EQ(1, vornMain_endLevelRequest);
    vornMain_endLevelRequest = 0; // the game layer clears it when it ends the level
    vornMain_RequestEndLevel();
    vornMain_Shutdown();
    EXPECT_EQ(1, vornMain_endLevelRequest); // only a start-up forgets it
    EXPECT_EQ(1, vornMain_Startup(&host.table));
    EXPECT_EQ(0, vornMain_endLevelRequest);
}

TEST_F(EngineTest, TheVisibilityFrameNeverStandsAtZero)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "2"});
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
    vornWorld_current->sectors[1].visStamp = 0xFFFFFFF0u;
    vornRender_visFrame = 0xFFFFFFFFu;
    vornMain_NextVisFrame();
    EXPECT_EQ(1u, vornRender_visFrame);
    EXPECT_EQ(0u, vornWorld_current->sectors[1].visStamp);
    vornRender_visFrame = 0xFFFFFFFFu;
    EXPECT_EQ(0, Tick(20));
    EXPECT_EQ(1u, vornRender_visFrame);
}

TEST_F(EngineTest, StartLevelScalesActorsHealthByDifficulty)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1", "--template", "guard none type=actor", "--template",
                           "box none type=debris", "--thing", "guard a 0", "--thing", "box b 0"});
    StartEngine();
    const float expected[] = {80.0f, 100.0f, 120.0f};
    for (int skill = 0; skill < 3; ++skill)
    {
        ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
        vornMode_block.difficulty = skill;
        for (int i = 0; i < 2; ++i)
        {
            vornThing* thing = vornThing_GetByIndex(i);
            ASSERT_NE(nullptr, thing);
            thing->actor.health = thing->actor.maxHealth = 100.0f;
        }
        vornMain_StartLevel();
        EXPECT_FLOAT_EQ(expected[skill], vornThing_GetByIndex(0)->actor.health) << skill;
        EXPECT_FLOAT_EQ(expected[skill], vornThing_GetByIndex(0)->actor.maxHealth) << skill;
        EXPECT_FLOAT_EQ(100.0f, vornThing_GetByIndex(1)->actor.health) << "not an actor";
        vornMain_CloseWorld();
    }
}

TEST(vornMainNames, TheLevelStartSaveIsNamedAfterTheWorldFile)
{
    char name[64];
    vornMain_AutoSaveName(name, sizeof name, "level1.ozl");
    EXPECT_STREQ("_OZAUTO_level1.ozs", name);
    vornMain_AutoSaveName(name, sizeof name, "noext");
    EXPECT_STREQ("_OZAUTO_noext.ozs", name);
}

TEST_F(EngineTest, TheStartUpConnectsTheScriptBridgeToPathMovesAnimationsAndPuppets)
{
    StartEngine();
    const vornCogBridgeHooks* bridge = vornCogBridge_GetHooks();
    EXPECT_NE(nullptr, bridge->pathMoveSteps);
    EXPECT_NE(nullptr, bridge->animSlideSurface);
    EXPECT_NE(nullptr, bridge->puppetPlaySubmode);
    EXPECT_NE(nullptr, bridge->puppetMajorMode);
    EXPECT_NE(nullptr, vornPuppet_GetHooks()->gameTimeMs);
    vornTime_gameTimeMs = 4321;
    EXPECT_EQ(4321u, vornPuppet_GetHooks()->gameTimeMs());
    StopEngine();
    EXPECT_EQ(nullptr, bridge->pathMoveSteps);
    EXPECT_EQ(nullptr, bridge->animSlideSurface);
    EXPECT_EQ(nullptr, bridge->puppetPlaySubmode);
    EXPECT_EQ(nullptr, vornPuppet_GetHooks()->gameTimeMs);
}

// The link step tells the sound classes whether a multiplayer game runs: a multiplayer level's section
// keeps 32 spare slots for the players' own classes, a single-player level's none.
TEST_F(EngineTest, AMultiplayerLevelKeepsSoundClassSlotsForThePlayers)
{
    StartEngine();
    folder.Write("section.txt", "world soundclasses 2\n0: missing.snd\nend\n");
    for (const bool multiplayer : {false, true})
    {
        vornMode_block.submodeFlags = multiplayer ? VORNMODE_SUBMODE_MULTIPLAYER : 0;
        vornWorld* fresh = vornWorld_New();
        vornWorld_loading = fresh;
        ASSERT_EQ(1, stdConffile_Open(folder.Path("section.txt").c_str()));
        EXPECT_EQ(1, vornSoundClass_ReadSection(fresh, 0));
        stdConffile_Close();
        EXPECT_EQ(multiplayer ? 2u + VORNSOUNDCLASS_PLAYER_SLOTS : 2u, fresh->soundClassCapacity) << multiplayer;
        vornWorld_loading = nullptr;
        vornWorld_Delete(fresh);
    }
    vornMode_block.submodeFlags = 0;
    StopEngine();
}

// A game layer that stops without closing its level loses nothing: the worlds go before the caches.
TEST_F(EngineTest, ShutdownWithALevelStillOpenFreesBothWorlds)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "2", "--template", "crate none type=debris", "--thing", "crate a 1"});
    StartEngine();
    ASSERT_EQ(1, vornMain_LoadStaticWorld("level.ozl"));
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
    vornCamera_Close();
    vornCamera_Shutdown();
    vornMain_Shutdown();
    EXPECT_EQ(0, vornMain_IsWorldOpen());
    EXPECT_EQ(nullptr, vornWorld_current);
    EXPECT_EQ(nullptr, vornWorld_static);
    tsRender_Close();
    tsRender_Shutdown();
    engineStarted = false;
    EXPECT_EQ(baseline, CountingAllocator::Live());
}

// Level start: every script hears startup, then each thing with a script hears created from itself,
// in index order.
TEST_F(EngineTest, StartLevelSendsStartupThenCreatedToEachThingWithAScript)
{
    WriteAssets();
    folder.Write("cog/level.cog", "symbols\nmessage startup\nend\ncode\nstartup:\n    print(\"level startup\");\n"
                                  "    printint(getsendertype());\n    printint(getsenderref());\n    printint(getsourcetype());\n"
                                  "    printint(getsourceref());\n    return;\nend\n");
    folder.Write("cog/thing.cog", "symbols\nmessage created\nend\ncode\ncreated:\n    print(\"created by\");\n"
                                  "    printint(getsenderref());\n    printint(getsendertype());\n    return;\nend\n");
    // The tool writes the scripts' sections before the templates that name one, with room for their
    // instances.
    WriteBox("level.ozl", {"--rooms", "1", "--cog", "level.cog", "--template", "plain none type=debris",
                           "--template", "scripted none type=debris cog=thing.cog", "--thing", "plain a 0",
                           "--thing", "scripted b 0", "--thing", "scripted c 0"});

    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl")) << TestHost::errors;
    TestHost::Clear();
    vornMain_StartLevel();
    // Script console lines reach the host printer as they stand (the console joins later).
    EXPECT_EQ("level startup0000created by13created by23", TestHost::messages);
    EXPECT_EQ("", TestHost::errors);
    vornMain_CloseWorld();
}

// The sound channels hear from the engine's current camera: without one a positional sound is refused.
TEST_F(EngineTest, TheSoundChannelsListenFromTheCurrentCamera)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1"});
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
    if (!vornSoundMixer_IsOpen()) GTEST_SKIP() << "no sound device";
    vornSound sound{};
    std::strcpy(sound.name, "quiet.wav");
    const tsVector3 near{2.5f, 2.0f, 1.5f};
    vornSector* sector = &vornWorld_current->sectors[0];
    vornCamera_current = nullptr;
    EXPECT_EQ(nullptr, vornSoundMixer_PlayAtPos(&sound, &near, sector, 1.0f, 1.0f, 10.0f, 0));
    HoldCamera({2.0f, 2.0f, 1.5f}, 0.0f, 0.0f);
    vornSoundChannel* channel = vornSoundMixer_PlayAtPos(&sound, &near, sector, 1.0f, 1.0f, 10.0f, 0);
    ASSERT_NE(nullptr, channel);
    EXPECT_NEAR(0.5f, channel->distance, 0.05f);
    vornSoundMixer_StopChannel(channel);
}

// The host table given to the start-up is the one every engine module reaches; without one the
// engine keeps the table the process already runs on.
TEST(vornMainModules, TheStartupKeepsTheHostTable)
{
    TestHost host;
    vornMain_SetModules(fakes, 4);
    results[0] = results[1] = results[2] = results[3] = 1;
    EXPECT_EQ(1, vornMain_Startup(&host.table));
    EXPECT_EQ(&host.table, vornMain_host);
    vornMain_Shutdown();
    EXPECT_EQ(1, vornMain_Startup(nullptr));
    EXPECT_EQ(stdCore_host, vornMain_host);
    vornMain_Shutdown();
    // A table of no modules is a table; no table (or a count below 0) is the engine's own again.
    vornMain_SetModules(fakes, 0);
    EXPECT_EQ(0, vornMain_GetModuleCount());
    EXPECT_EQ(nullptr, vornMain_GetModule(0));
    vornMain_SetModules(fakes, -1);
    EXPECT_STREQ("strings", vornMain_GetModule(0)->name);
    vornMain_SetModules(fakes, 4);
    vornMain_SetModules(nullptr, 4);
    EXPECT_STREQ("strings", vornMain_GetModule(0)->name);
    vornMain_SetModules(nullptr, 0);
}

// An open while a level is open closes that level first: nothing of it is left behind.
TEST_F(EngineTest, OpeningOverAnOpenLevelClosesItFirst)
{
    WriteAssets();
    WriteBox("one.ozl", {"--rooms", "1"});
    WriteBox("two.ozl", {"--rooms", "3"});
    StartEngine();
    const int beforeOpen = CountingAllocator::Live();
    ASSERT_EQ(1, vornMain_OpenWorld("one.ozl"));
    vornWorld* first = vornWorld_current;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, first->sectorCount);
    vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    for (int (*open)(const char*) : {vornMain_OpenWorld, vornMain_OpenWorldForLoad, vornMain_OpenWorldMultiplayer})
    {
        ASSERT_EQ(1, open("two.ozl"));
        EXPECT_EQ(1, vornMain_IsWorldOpen());
        ASSERT_NE(nullptr, vornWorld_current);
        EXPECT_EQ(3u, vornWorld_current->sectorCount);
        // The close cleared the submode flags; a multiplayer open's start sets its own again.
        EXPECT_EQ(open == vornMain_OpenWorldMultiplayer ? VORNMODE_SUBMODE_MULTIPLAYER : 0u, vornMode_block.submodeFlags)
            << "the close cleared the submode flags";
        EXPECT_EQ(VORNMODE_ENGINE_PLAYING, vornMode_block.engineMode);
        vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    }
    vornMain_CloseWorld();
    EXPECT_EQ(beforeOpen, CountingAllocator::Live());
    // A failed open over an open level leaves none open.
    ASSERT_EQ(1, vornMain_OpenWorld("one.ozl"));
    EXPECT_EQ(0, vornMain_OpenWorld("missing.ozl"));
    EXPECT_EQ(0, vornMain_IsWorldOpen());
    EXPECT_EQ(nullptr, vornWorld_current);
    EXPECT_EQ(VORNMODE_ENGINE_NONE, vornMode_block.engineMode);
    EXPECT_EQ(beforeOpen, CountingAllocator::Live());
}

// The cameras outlive a level: its close leaves none of them pointing into the freed world.
TEST_F(EngineTest, ClosingALevelMakesEveryCameraForgetIt)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1", "--template", "crate none type=debris", "--thing", "crate a 0"});
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
    vornThing* crate = vornThing_GetByIndex(0);
    ASSERT_NE(nullptr, crate);
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        vornCameraRec* camera = vornCamera_GetSlot(i);
        ASSERT_NE(nullptr, camera) << i;
        camera->eyeSector = &vornWorld_current->sectors[0];
        camera->primaryFocus = crate;
        camera->secondaryFocus = crate;
    }
    vornMain_CloseWorld();
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        const vornCameraRec* camera = vornCamera_GetSlot(i);
        EXPECT_EQ(nullptr, camera->eyeSector) << i;
        EXPECT_EQ(nullptr, camera->primaryFocus) << i;
        EXPECT_EQ(nullptr, camera->secondaryFocus) << i;
    }
}

// The level start runs on a fresh clock whatever time passed since the open; without a level it does
// nothing harmful.
TEST_F(EngineTest, StartLevelStartsTheClockAgain)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1"});
    StartEngine();
    vornMain_StartLevel();
    EXPECT_EQ(0u, vornTime_gameTimeMs);
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl"));
    EXPECT_EQ(0, Tick(40));
    EXPECT_EQ(0, Tick(40));
    EXPECT_EQ(80u, vornTime_gameTimeMs);
    vornMain_StartLevel();
    EXPECT_EQ(0u, vornTime_gameTimeMs);
    EXPECT_EQ(0u, vornTime_frameMs);
    // The next frame counts from the level start.
    EXPECT_EQ(0, Tick(30));
    EXPECT_EQ(30u, vornTime_frameMs);
    EXPECT_EQ(30u, vornTime_gameTimeMs);
}

// The level-start save's name is cut to the caller's buffer, always terminated.
TEST(vornMainNames, TheLevelStartSaveNameFitsItsBuffer)
{
    for (int size : {1, 4, 9, 12, 20})
    {
        std::vector<char> name(static_cast<size_t>(size) + 1, '#');
        vornMain_AutoSaveName(name.data(), size, "level1.ozl");
        const size_t length = std::strlen(name.data());
        EXPECT_LT(length, static_cast<size_t>(size)) << size;
        EXPECT_EQ('#', name[static_cast<size_t>(size)]) << size;
        EXPECT_EQ(0, std::string("_OZAUTO_level1.ozs").compare(0, std::min<size_t>(length, 8), name.data(), std::min<size_t>(length, 8)));
    }
    char untouched[4] = "abc";
    vornMain_AutoSaveName(untouched, 0, "level1.ozl");
    EXPECT_STREQ("abc", untouched);
    vornMain_AutoSaveName(nullptr, 16, "level1.ozl");
}

// The script bridge's puppet readers: the major mode only with puppet state, a track's keyframe only for
// a track within the mixer that is in use.
TEST_F(EngineTest, TheScriptBridgeReadsPuppetModesAndTracksWithinTheMixer)
{
    StartEngine();
    const vornCogBridgeHooks* bridge = vornCogBridge_GetHooks();
    ASSERT_NE(nullptr, bridge->puppetMajorMode);
    ASSERT_NE(nullptr, bridge->puppetTrackKeyframe);
    vornThing thing{};
    EXPECT_EQ(-1, bridge->puppetMajorMode(&thing));
    vornPuppetState state{};
    state.currentMode = 4;
    thing.puppet = &state;
    EXPECT_EQ(4, bridge->puppetMajorMode(&thing));
    thing.puppet = nullptr;
    EXPECT_EQ(-1, bridge->puppetTrackKeyframe(&thing, 0)) << "no mixer";

    // Keyframes of a world of our own; the mixer is followed by a track in use, which a read past its
    // last track would find.
    static tsKeyframe keyframes[3]{};
    vornWorld world{};
    world.keyframes = keyframes;
    world.keyframeCount = 3;
    vornWorld_current = &world;
    struct MixerAndBeyond
    {
        tsPuppet mixer;
        tsPuppetTrack beyond;
    };
    static MixerAndBeyond pair{};
    static_assert(offsetof(MixerAndBeyond, beyond) ==
                  offsetof(tsPuppet, tracks) + TSPUPPET_MAX_TRACKS * sizeof(tsPuppetTrack));
    tsPuppet& mixer = pair.mixer;
    constexpr int last = TSPUPPET_MAX_TRACKS - 1;
    mixer.tracks[0].flags = 1;
    mixer.tracks[0].keyframe = &keyframes[2];
    mixer.tracks[last].flags = 1;
    mixer.tracks[last].keyframe = &keyframes[1];
    pair.beyond.flags = 1;
    pair.beyond.keyframe = &keyframes[0];
    thing.render.puppet = &mixer;
    EXPECT_EQ(2, bridge->puppetTrackKeyframe(&thing, 0));
    EXPECT_EQ(1, bridge->puppetTrackKeyframe(&thing, last));
    for (int track : {-1, TSPUPPET_MAX_TRACKS, TSPUPPET_MAX_TRACKS + 1})
        EXPECT_EQ(-1, bridge->puppetTrackKeyframe(&thing, track)) << track;
    if (last > 1)
    {
        mixer.tracks[1].keyframe = &keyframes[0];
        EXPECT_EQ(-1, bridge->puppetTrackKeyframe(&thing, 1)) << "a free track";
    }
    thing.render.puppet = nullptr;
    vornWorld_current = nullptr;
}

// The tick's look at the music is the idle-gated one: a looping range is looked at once its check falls
// due, every five seconds of game time, not every frame.
TEST_F(EngineTest, TheTickLooksAtTheMusicOnlyWhenItsCheckFallsDue)
{
    WriteAssets();
    WriteBox("level.ozl", {"--rooms", "1"});
    folder.Write("music/track02.wav", waveKit::Wave(waveKit::Tone(2205, 441.0, 22050, 0.3)));
    StartEngine();
    if (!platAudio_IsOpen()) GTEST_SKIP() << "no sound device";
    // The disc of the test's folder, taken by the music module started again.
    ASSERT_EQ(1, platMusic_Startup(folder.Path("music").c_str()));
    vornMusic_Shutdown();
    ASSERT_EQ(1, vornMusic_Startup());
    if (vornMusic_IsPresent() && vornMain_OpenWorld("level.ozl") && vornMusic_PlayTracks(2, 2, 2, 1))
    {
        // A player idle long enough for the music to be looked at.
        vornMusic_SetIdleQuery([]() { return 2 * VORNMUSIC_IDLE_MS; });
        vornMusicState state;
        vornMusic_GetState(&state);
        const float due = state.nextCheck;
        EXPECT_FLOAT_EQ(VORNMUSIC_CHECK_SECONDS, due);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(0, Tick(100));
            vornMusic_GetState(&state);
            EXPECT_FLOAT_EQ(due, state.nextCheck) << i;
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(0, Tick(500));
        vornMusic_GetState(&state);
        EXPECT_GT(state.nextCheck, due) << "the check ran once due";
        EXPECT_TRUE(state.loop);
    }
    else
        ADD_FAILURE() << "no music: " << TestHost::errors;
    // The disc goes before the sound device does.
    vornMusic_SetIdleQuery(nullptr);
    vornMusic_Shutdown();
    platMusic_Shutdown();
    StopEngine();
}
