// The puppet state on the sample episode's jointed figure: its model and its walk and idle keyframes
// built from data/sample by oztool, with a few more keyframes of the test's own, played through an anim
// class by the motion logic, the markers and the submode entry points.

#include "vornPuppet.h"

#include "physicsTest.h"
#include "support/testFolder.h"
#include "tools/oztool/runTool.h"

#include "vornSound.h"
#include "vornSoundClass.h"

#include "tsKeyframe.h"
#include "tsMaterial.h"
#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsRender.h"
#include "tsThing.h"

#include "stdRandom.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string root;
stdFile_t (*realOpen)(const char*, const char*);
stdFile_t FolderOpen(const char* name, const char* mode)
{
    if (!name || name[0] == '/') return realOpen(name, mode);
    return realOpen((root + "/" + name).c_str(), mode);
}

uint32_t gameMs = 0;
uint32_t frame = 0;
uint32_t GameMs()
{
    return gameMs;
}
uint32_t FrameCount()
{
    return frame;
}

// The sound modes played, by the index of the fake sound each mode's variant names.
vornSound sounds[VORNSOUNDCLASS_MODES];
std::vector<int> played;
vornSoundChannel* PlayOnThing(vornSound* sound, vornThing*, float, float, float, uint32_t)
{
    played.push_back(static_cast<int>(sound - sounds));
    return nullptr;
}

std::vector<std::pair<vornThing*, float>> jumps;

// The figure's materials are not what these tests look at: every name gives one flat record.
tsMaterial flatMaterial{};
tsMaterial* LoadMaterial(const char*, int, int)
{
    return &flatMaterial;
}
void FreeMaterial(tsMaterial*) {}

const char* const EXTRA_KEYS[][2] = {
    {"run", "frames 8\nfps 16\ntype 0x4\njoints 6\nmarker 0 8\nmarker 4 9\nnode 4 leftleg\n"
            "entry 0 -0.1 0 0 40 0 0\nentry 4 -0.1 0 0 -40 0 0\n"},
    {"fall", "frames 10\nfps 10\ntype 0x2\njoints 6\nnode 2 leftarm\nentry 0 -0.27 0 0.56 0 0 -60\n"},
    {"rise", "frames 10\nfps 10\ntype 0x2\njoints 6\nnode 2 leftarm\nentry 0 -0.27 0 0.56 0 0 -30\n"},
    {"land", "frames 5\nfps 10\ntype 0x4\njoints 6\nnode 4 leftleg\nentry 0 -0.1 0 0 -20 0 0\n"},
    {"swim", "frames 20\nfps 10\ntype 0x7\njoints 6\nmarker 0 6\nmarker 10 13\nnode 0 torso\n"
             "entry 0 0 0 0.9 -80 0 0\n"},
    {"crouch", "frames 16\nfps 16\ntype 0x4\njoints 6\nnode 0 torso\nentry 0 0 0 0.6 0 0 0\n"},
    {"fidget", "frames 4\nfps 10\ntype 0x1\njoints 6\nnode 1 head\nentry 0 0 0 0.62 0 40 0\n"},
    // The root slides one unit along x over its first ten frames.
    {"slide", "frames 20\nfps 10\ntype 0x1\njoints 6\nnode 0 torso\nentry 0 0 0 0 0 0 0\nentry 10 1 0 0 0 0 0 hold\n"},
};

const char* const PUP = "mode=0\n"
                        "stand idle.key 0x0 0 0\n"
                        "fidget fidget.key 0x2 1 1\n"
                        "walk walk.key 0x1 1 1\n"
                        "run run.key 0x1 1 1\n"
                        "walkback walk.key 0x1 1 1\n"
                        "strafeleft walk.key 0x1 1 1\n"
                        "straferight walk.key 0x1 1 1\n"
                        "crouchforward crouch.key 0x1 1 1\n"
                        "crouchback crouch.key 0x1 1 1\n"
                        "turnleft idle.key 0x0 0 0\n"
                        "turnright idle.key 0x0 0 0\n"
                        "rising rise.key 0x0 1 1\n"
                        "leap rise.key 0x0 1 1\n"
                        "drop fall.key 0x0 1 1\n"
                        "fall fall.key 0x0 1 1\n"
                        "land land.key 0x12 2 3\n"
                        "activate slide.key 0x4 1 1\n"
                        "fire run.key 0x8 1 1\n"
                        "hit none\n"
                        "mode=1 basedon=0\n"
                        "mode=3 basedon=0\n"
                        "stand swim.key 0x0 0 0\n"
                        "walk swim.key 0x0 1 1\n"
                        "run swim.key 0x0 1 1\n"
                        "mode=4 basedon=3\n";
} // namespace

class PuppetFigureTest : public PhysicsTest
{
protected:
    // The model and keyframes are built once for the suite (oztool runs take a while) into a folder
    // of their own, which the tests only read.
    static void SetUpTestSuite()
    {
        assets = new TestFolder;
        const std::string sample = OZ_SAMPLE_DIR;
        assets->Write("3do/key/.keep", "");
        Tool({"model", "make", sample + "/models/figure.txt", "figure.3do"});
        Tool({"key", "make", sample + "/keys/walk.txt", "3do/key/walk.key"});
        Tool({"key", "make", sample + "/keys/idle.txt", "3do/key/idle.key"});
        for (const char* key : {"hit", "death", "death2"})
            Tool({"key", "make", sample + "/keys/" + key + ".txt", std::string("3do/key/") + key + ".key"});
        for (const auto& key : EXTRA_KEYS)
        {
            assets->Write(std::string(key[0]) + ".txt", key[1]);
            Tool({"key", "make", std::string(key[0]) + ".txt", std::string("3do/key/") + key[0] + ".key"});
        }
        assets->Write("misc/pup/figure.pup", PUP);
    }

    static void TearDownTestSuite()
    {
        delete assets;
        assets = nullptr;
    }

    static void Tool(const std::vector<std::string>& args)
    {
        const ToolRun run = RunTool(assets->Path(), args);
        ASSERT_EQ(0, run.exitCode) << run.err;
    }

    PuppetFigureTest()
    {
        root = assets->Path();
        realOpen = host.table.fileOpen;
        host.table.fileOpen = FolderOpen;
        tsRender_Startup(&host.table);
        previousLoader = tsMaterial_RegisterLoader(LoadMaterial);
        previousUnloader = tsMaterial_RegisterUnloader(FreeMaterial);
        vornPuppet_Startup();
        vornSoundClass_Startup();
        vornSoundClassPlayer player{};
        player.playOnThing = PlayOnThing;
        vornSoundClass_SetPlayer(&player);
        vornPuppetHooks hooks{};
        hooks.gameTimeMs = GameMs;
        hooks.frameCounter = FrameCount;
        hooks.jump = [](vornThing* t, float factor) { jumps.emplace_back(t, factor); };
        vornPuppet_SetHooks(&hooks);
        gameMs = 1000;
        frame = 0;
        played.clear();
        jumps.clear();

        Build(levelKit::Row(2));
        world->sectors[1].flags |= VORNSECTOR_UNDERWATER;
        world->keyframes = static_cast<tsKeyframe*>(vornWorld_AllocArray(16, sizeof(tsKeyframe)));
        world->keyframeCapacity = 16;
        world->animClasses = static_cast<vornAnimClass*>(vornWorld_AllocArray(1, sizeof(vornAnimClass)));
        world->animClassCapacity = 1;
        vornWorld_loading = world;
        animClass = vornPuppet_LoadAnimClass("figure.pup");
        EXPECT_NE(nullptr, animClass) << TestHost::errors;
        EXPECT_EQ(1, tsModel3_LoadEntry((root + "/figure.3do").c_str(), &model)) << TestHost::errors;

        for (int m = 1; m < VORNSOUNDCLASS_MODES; ++m)
        {
            variants[m].sound = &sounds[m];
            variants[m].volume = 1.0f;
            variants[m].variantCount = 1;
            soundClass.modes[m] = &variants[m];
        }
    }

    ~PuppetFigureTest() override
    {
        // The figures' joints and mixers go with their things.
        vornWorld_Delete(vornWorld_current);
        tsModel3_FreeEntry(&model);
        vornPuppet_SetHooks(nullptr);
        vornSoundClass_SetPlayer(nullptr);
        vornSoundClass_Shutdown();
        vornPuppet_Shutdown();
        tsMaterial_RegisterLoader(previousLoader);
        tsMaterial_RegisterUnloader(previousUnloader);
        tsRender_Shutdown();
        host.table.fileOpen = realOpen;
    }

    // A figure standing on the floor of room 0 (or in the water of room 1), its render thing with the
    // model's joints and a track mixer, its puppet state made as a new thing's is.
    vornThing* Figure(uint32_t type = VORNTHING_PLAYER, tsVector3 at = {1, 2, 0.25f})
    {
        vornThing* thing = Make(Body(type), at, at.x < 4 ? 0 : 1);
        EXPECT_NE(nullptr, thing);
        tsThing* drawable = &thing->render;
        EXPECT_EQ(1, tsThing_SetModel(drawable, &model));
        tsPuppet* mixer = tsPuppet_New(drawable);
        EXPECT_NE(nullptr, mixer);
        figures.emplace_back(thing, drawable);
        thing->animClass = animClass;
        vornPuppet_NewState(thing);
        if (at.x < 4) Stand(thing);
        return thing;
    }

    void Stand(vornThing* thing)
    {
        thing->attachFlags = VORNTHING_ON_SURFACE;
        thing->attachedTo = &world->surfaces[0];
    }

    static tsPuppet* Mixer(vornThing* thing) { return thing->render.puppet; }

    static const char* MotionKey(vornThing* thing)
    {
        const int track = thing->puppet->motionTrack;
        if (track < 0 || !Mixer(thing)->tracks[track].flags) return "(none)";
        return Mixer(thing)->tracks[track].keyframe->name;
    }

    // Ticks the figure alone; the frame counter steps so that the at-rest choice is made every time.
    static void Tick(vornThing* thing, float seconds = 0.02f, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            frame = (4 - thing->index % 4) % 4 + 4 * (frame / 4 + 1);
            gameMs += static_cast<uint32_t>(seconds * 1000.0f + 0.5f);
            vornPuppet_Tick(thing, seconds);
        }
    }

    static int Heard(int mode) { return static_cast<int>(std::count(played.begin(), played.end(), mode)); }

    static inline TestFolder* assets = nullptr;
    tsMaterialLoadHook previousLoader = nullptr;
    tsMaterialFreeHook previousUnloader = nullptr;
    tsModel3 model{};
    vornAnimClass* animClass = nullptr;
    vornSoundClass soundClass{};
    vornSoundVariant variants[VORNSOUNDCLASS_MODES]{};
    std::vector<std::pair<vornThing*, tsThing*>> figures;
};

TEST_F(PuppetFigureTest, SubmodesFollowTheFiguresMotionWithTheirTracks)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        tsVector3 velocity; // in the figure's frame: x sideways, y forward, z up
        bool onGround;
        uint32_t physicsFlags;
        int submode;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"rest", VORNTHING_PLAYER, {0, 0, 0}, true, 0, VORNPUPPET_STAND, "idle.key"},
        {"walk", VORNTHING_PLAYER, {0, 0.6f, 0}, true, 0, VORNPUPPET_WALK, "walk.key"},
        {"player runs at 1", VORNTHING_PLAYER, {0, 1.0f, 0}, true, 0, VORNPUPPET_RUN, "run.key"},
        {"player walks below 1", VORNTHING_PLAYER, {0, 0.99f, 0}, true, 0, VORNPUPPET_WALK, "walk.key"},
        {"actor runs at 0.5", VORNTHING_ACTOR, {0, 0.5f, 0}, true, 0, VORNPUPPET_RUN, "run.key"},
        {"actor walks below 0.5", VORNTHING_ACTOR, {0, 0.49f, 0}, true, 0, VORNPUPPET_WALK, "walk.key"},
        {"back", VORNTHING_PLAYER, {0.1f, -0.6f, 0}, true, 0, VORNPUPPET_WALKBACK, "walk.key"},
        {"right", VORNTHING_PLAYER, {0.6f, 0.1f, 0}, true, 0, VORNPUPPET_STRAFERIGHT, "walk.key"},
        {"left", VORNTHING_PLAYER, {-0.6f, -0.59f, 0}, true, 0, VORNPUPPET_STRAFELEFT, "walk.key"},
        {"creep", VORNTHING_PLAYER, {0, 0.015f, 0}, true, 0, VORNPUPPET_STAND, "idle.key"},
        {"fall", VORNTHING_PLAYER, {0, 0, -3.5f}, false, 0, VORNPUPPET_FALL, "fall.key"},
        {"drop", VORNTHING_PLAYER, {0, 0.5f, -2.9f}, false, 0, VORNPUPPET_DROP, "fall.key"},
        {"rise", VORNTHING_PLAYER, {0, 0, 2}, false, 0, VORNPUPPET_RISING, "rise.key"},
        {"leap", VORNTHING_PLAYER, {0, 0.5f, 2}, false, 0, VORNPUPPET_LEAP, "rise.key"},
        {"air, ground rule", VORNTHING_PLAYER, {0, 0.6f, -3.5f}, false, 0x2000, VORNPUPPET_WALK, "walk.key"},
        {"crouch", VORNTHING_PLAYER, {0, 0.6f, 0}, true, VORNPHYS_CROUCHING, VORNPUPPET_CROUCHFORWARD, "crouch.key"},
        {"crouch back", VORNTHING_PLAYER, {0, -0.6f, 0}, true, VORNPHYS_CROUCHING, VORNPUPPET_CROUCHBACK, "crouch.key"},
        {"slowed, still", VORNTHING_PLAYER, {0, 0, 0}, true, VORNPHYS_SLOWED, VORNPUPPET_CROUCHFORWARD, "crouch.key"},
        {"sideways crouch", VORNTHING_PLAYER, {-0.6f, 0, 0}, true, VORNPHYS_CROUCHING, VORNPUPPET_CROUCHFORWARD, "crouch.key"},
    };
    for (const Case& c : cases)
    {
        vornThing* figure = Figure(c.type);
        // Turned a quarter to the left: the motion is read in the figure's own frame.
        const tsVector3 yaw{0, 90, 0};
        tsMatrix_BuildRotate34(&figure->orientation, &yaw);
        tsMatrix_TransformVector34(&figure->physics.velocity, &c.velocity, &figure->orientation);
        figure->physics.flags |= c.physicsFlags;
        if (!c.onGround) figure->attachFlags = 0;
        Tick(figure);
        EXPECT_EQ(c.submode, figure->puppet->currentSubmode) << c.what;
        EXPECT_EQ(&animClass->modes[0][c.submode], figure->puppet->currentEntry) << c.what;
        EXPECT_STREQ(c.key, MotionKey(figure)) << c.what;
        vornThing_FreeNow(figure);
    }
}

TEST_F(PuppetFigureTest, AChangeOfKeyframeFadesTheOldTrackAndTheWalkAdvancesWithMovement)
{
    vornThing* figure = Figure();
    Tick(figure, 0.02f, 10);
    const int stand = figure->puppet->motionTrack;
    ASSERT_GE(stand, 0);
    EXPECT_EQ(1.0f, Mixer(figure)->tracks[stand].weight);
    figure->physics.velocity = {0, 0.5f, 0};
    Tick(figure);
    const int walk = figure->puppet->motionTrack;
    ASSERT_GE(walk, 0);
    EXPECT_NE(stand, walk);
    const tsPuppetTrack& old = Mixer(figure)->tracks[stand];
    EXPECT_TRUE(old.flags & TS_TRACK_FADE_OUT);
    EXPECT_FLOAT_EQ(10.0f, old.fadeSpeed); // out over 0.1 s
    EXPECT_NEAR(0.8f, old.weight, 1e-4f);
    const tsPuppetTrack& track = Mixer(figure)->tracks[walk];
    EXPECT_EQ(0.0f, track.speed); // the walk follows the figure's movement, not the clock
    EXPECT_EQ(static_cast<int32_t>(walk + 1) | (1 << 16), track.callerWord);
    // Each tick moves it 0.5 x 0.02 x 280 frames.
    EXPECT_NEAR(2.8f, track.time, 1e-3f);
    Tick(figure, 0.02f, 2);
    EXPECT_NEAR(8.4f, track.time, 1e-3f);
    EXPECT_NEAR(0.6f, track.weight, 1e-3f); // fading in over 0.1 s
    EXPECT_NEAR(0.4f, old.weight, 1e-3f);     // while the stand fades out
    // Walking on: the same entry stays and its track is not restarted.
    figure->physics.velocity = {0, 0.7f, 0};
    Tick(figure);
    EXPECT_EQ(walk, figure->puppet->motionTrack);
    // Running plays the run keyframe, backwards the same walk keyframe goes on in its own entry.
    figure->physics.velocity = {0, -0.7f, 0};
    Tick(figure);
    EXPECT_EQ(walk, figure->puppet->motionTrack);
    EXPECT_EQ(&animClass->modes[0][VORNPUPPET_WALKBACK], figure->puppet->currentEntry);
}

TEST_F(PuppetFigureTest, FootstepMarkersOfTheWalkSoundByWhatTheFigureStandsOn)
{
    vornThing* figure = Figure();
    figure->soundClass = &soundClass;
    // Sixteen seconds at half a unit a second: eight units, over six strides of the sample's walk (1.3
    // units each), a footfall every 0.65 unit, left and right in turn.
    figure->physics.velocity = {0, 0.5f, 0};
    Tick(figure, 0.02f, 800);
    const int footfalls = Heard(VORNPUPPET_SND_STEP_HARD) + Heard(VORNPUPPET_SND_STEP_HARD + 1);
    EXPECT_GE(footfalls, 11);
    EXPECT_LE(footfalls, 13);
    EXPECT_LE(std::abs(Heard(VORNPUPPET_SND_STEP_HARD) - Heard(VORNPUPPET_SND_STEP_HARD + 1)), 1);
    const size_t heardWalking = played.size();
    EXPECT_EQ(heardWalking, static_cast<size_t>(Heard(6) + Heard(7)));

    // The marker table itself: the step index by marker, the mode by floor.
    const int track = figure->puppet->motionTrack;
    struct Case
    {
        uint32_t surfaceFlags;
        int marker;
        int mode;
    };
    const std::vector<Case> cases = {
        {0, 1, 6},           {0, 2, 7},        {0, 8, 8},         {0, 9, 9},
        {0x10000, 1, 10},    {0x20000, 2, 15}, {0x40000, 8, 20},  {0x80000, 9, 25},
        {0x100000, 1, 22},   {0x30000, 1, 10}, {0x60000, 1, 14},
    };
    for (const Case& c : cases)
    {
        played.clear();
        world->surfaces[0].flags = VORNSURFACE_FLOOR | c.surfaceFlags;
        vornPuppet_MarkerCallback(figure, track, c.marker);
        EXPECT_EQ(std::vector<int>{c.mode}, played) << std::hex << c.surfaceFlags << " " << c.marker;
    }
    world->surfaces[0].flags = VORNSURFACE_FLOOR;

    // On a thing's face the carrier's landing flags choose.
    vornThing* crate = Make(levelKit::Template(VORNTHING_COG, 0.5f), {3, 2, 0.5f}, 0);
    figure->attachFlags = VORNTHING_ON_FACE;
    figure->attachedTo = crate;
    for (const auto& [flags, mode] : std::vector<std::pair<uint32_t, int>>{
             {0, 7}, {VORNTHING_LANDS_METAL, 11}, {VORNTHING_LANDS_EARTH, 23}})
    {
        played.clear();
        crate->flags = flags;
        vornPuppet_MarkerCallback(figure, track, 2);
        EXPECT_EQ(std::vector<int>{mode}, played) << flags;
    }

    // No step without weight, in the air, dead, as a corpse or without a sound class.
    played.clear();
    Stand(figure);
    Mixer(figure)->tracks[track].weight = 0.49f;
    vornPuppet_MarkerCallback(figure, track, 1);
    Mixer(figure)->tracks[track].weight = 1.0f;
    figure->attachFlags = 0;
    vornPuppet_MarkerCallback(figure, track, 1);
    Stand(figure);
    figure->flags |= VORNTHING_DEAD;
    vornPuppet_MarkerCallback(figure, track, 1);
    figure->flags &= ~VORNTHING_DEAD;
    figure->type = VORNTHING_CORPSE;
    vornPuppet_MarkerCallback(figure, track, 1);
    figure->type = VORNTHING_PLAYER;
    figure->soundClass = nullptr;
    vornPuppet_MarkerCallback(figure, track, 1);
    EXPECT_TRUE(played.empty());
}

TEST_F(PuppetFigureTest, OtherMarkersSwimJumpAndSetTheGameFlags)
{
    vornThing* figure = Figure();
    figure->soundClass = &soundClass;
    Tick(figure);
    const int track = figure->puppet->motionTrack;
    Mixer(figure)->tracks[track].weight = 1.0f;
    for (int marker : {6, 13, 7})
        vornPuppet_MarkerCallback(figure, track, marker);
    figure->physics.flags |= VORNPHYS_AT_WATER_SURFACE;
    for (int marker : {6, 13, 7})
        vornPuppet_MarkerCallback(figure, track, marker);
    vornPuppet_MarkerCallback(figure, track, 10);
    EXPECT_EQ((std::vector<int>{33, 34, 35, 30, 31, 32, 55}), played);

    vornPuppet_MarkerCallback(figure, track, 4);
    vornPuppet_MarkerCallback(figure, track, 14);
    EXPECT_EQ(0x42u, figure->gameFlags);
    vornPuppet_MarkerCallback(figure, track, 5);
    EXPECT_EQ(0x40u, figure->gameFlags);

    vornPuppet_MarkerCallback(figure, track, 11);
    vornPuppet_MarkerCallback(figure, track, 12);
    figure->attachFlags = 0;
    vornPuppet_MarkerCallback(figure, track, 11); // only from the ground
    ASSERT_EQ(2u, jumps.size());
    EXPECT_EQ(1.0f, jumps[0].second);
    EXPECT_EQ(2.0f, jumps[1].second);
}

TEST_F(PuppetFigureTest, ALandingPlaysTheLandTrackAtOnceAboveTheMotion)
{
    vornThing* figure = Figure(VORNTHING_PLAYER, {1, 2, 1.5f});
    figure->attachFlags = 0;
    figure->physics.velocity = {0, 0, -4};
    Tick(figure);
    EXPECT_EQ(VORNPUPPET_FALL, figure->puppet->currentSubmode);
    // The thing module lands it and asks for the land submode through the thing hooks.
    figure->position.z = 0.25f;
    vornThing_PlaceChanged(figure);
    figure->physics.velocity = {0, 0, 0};
    vornThing_AttachToSurface(figure, &world->surfaces[0], 0);
    int land = -1;
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
        if (Mixer(figure)->tracks[i].flags && std::string(Mixer(figure)->tracks[i].keyframe->name) == "land.key")
            land = i;
    ASSERT_GE(land, 0);
    const tsPuppetTrack& track = Mixer(figure)->tracks[land];
    EXPECT_EQ(1.0f, track.weight); // no fade in
    EXPECT_TRUE(track.flags & TS_TRACK_END_STOP);
    EXPECT_EQ(2, track.lowPriority);
    EXPECT_EQ(3, track.highPriority);
    EXPECT_EQ(gameMs, figure->puppet->lastActionMs);
    Tick(figure);
    EXPECT_EQ(VORNPUPPET_STAND, figure->puppet->currentSubmode);
    Tick(figure, 0.1f, 6); // the land keyframe runs half a second and is gone
    EXPECT_EQ(0u, Mixer(figure)->tracks[land].flags & TS_TRACK_END_STOP);
}

TEST_F(PuppetFigureTest, SwimmingSwitchesEachArmedModeToItsWaterModeAndBack)
{
    vornThing* figure = Figure();
    vornPuppet_SetArmedMode(figure, 1);
    EXPECT_EQ(1, figure->puppet->currentMode);
    vornPuppet_SetArmedMode(figure, 3); // not an armed mode: ignored
    EXPECT_EQ(1, figure->puppet->baseMode);
    Tick(figure);
    EXPECT_STREQ("idle.key", MotionKey(figure));

    // Into the water of room 1: the thing module moves it and the motion logic swims.
    vornThing_MoveToSector(figure, &world->sectors[1], 1);
    vornThing_SetPosition(figure, {5, 2, 1});
    figure->attachFlags = 0;
    EXPECT_EQ(1, figure->puppet->swimming);
    EXPECT_EQ(4, figure->puppet->currentMode);
    figure->physics.velocity = {0, 0.3f, 0};
    Tick(figure);
    EXPECT_EQ(VORNPUPPET_WALK, figure->puppet->currentSubmode);
    EXPECT_EQ(&animClass->modes[4][VORNPUPPET_WALK], figure->puppet->currentEntry);
    EXPECT_STREQ("swim.key", MotionKey(figure));
    figure->physics.velocity = {0, 0.5f, 0}; // in water 0.5 is a run, for a player too
    Tick(figure);
    EXPECT_EQ(VORNPUPPET_RUN, figure->puppet->currentSubmode);

    vornThing_MoveToSector(figure, &world->sectors[0], 1);
    vornThing_SetPosition(figure, {1, 2, 0.25f});
    Stand(figure);
    EXPECT_EQ(1, figure->puppet->currentMode);
    figure->physics.velocity = {0, 0.6f, 0};
    Tick(figure);
    EXPECT_STREQ("walk.key", MotionKey(figure));

    // A figure made in the water starts in its water mode.
    vornThing* diver = Figure(VORNTHING_PLAYER, {6, 2, 1});
    EXPECT_EQ(1, diver->puppet->swimming);
    EXPECT_EQ(3, diver->puppet->currentMode);
}

TEST_F(PuppetFigureTest, AFigureStandingIdleFidgetsAfterThirtySeconds)
{
    // A seed whose first draw is below 0.3, and one whose first draw is 0.6 or more.
    uint32_t fidgetSeed = 0, quietSeed = 0;
    for (uint32_t seed = 1; seed < 0x7FFF0000u && (!fidgetSeed || !quietSeed); seed += 0x10001u)
    {
        stdRandom_Seed(seed);
        const float r = static_cast<float>(stdRandom_Next()) / 32767.0f;
        if (r < 0.3f && !fidgetSeed) fidgetSeed = seed;
        if (r >= 0.6f && !quietSeed) quietSeed = seed;
    }
    ASSERT_NE(0u, fidgetSeed);
    ASSERT_NE(0u, quietSeed);

    vornThing* figure = Figure();
    Tick(figure);
    ASSERT_EQ(VORNPUPPET_STAND, figure->puppet->currentSubmode);
    gameMs += 29000;
    stdRandom_Seed(fidgetSeed);
    Tick(figure);
    EXPECT_EQ(-1, figure->puppet->fidgetTrack); // not yet 30 s
    gameMs += 1000;
    stdRandom_Seed(quietSeed);
    Tick(figure);
    EXPECT_EQ(-1, figure->puppet->fidgetTrack); // checked, no luck
    stdRandom_Seed(fidgetSeed);
    Tick(figure);
    const int fidget = figure->puppet->fidgetTrack;
    ASSERT_GE(fidget, 0);
    EXPECT_STREQ("fidget.key", Mixer(figure)->tracks[fidget].keyframe->name);
    EXPECT_EQ(gameMs, figure->puppet->lastActionMs);
    // The fidget stops at its end, and its slot empties with it.
    Tick(figure, 0.1f, 5);
    EXPECT_EQ(-1, figure->puppet->fidgetTrack);

    // Any other submode played stops a running fidget.
    gameMs += 31000;
    stdRandom_Seed(fidgetSeed);
    Tick(figure);
    ASSERT_GE(figure->puppet->fidgetTrack, 0);
    EXPECT_GE(vornPuppet_PlaySubmode(figure, vornPuppet_FindSubmode("fire"), nullptr), 0);
    EXPECT_EQ(-1, figure->puppet->fidgetTrack);
}

TEST_F(PuppetFigureTest, PlayingSubmodesAndKeyframesHonoursTheEntryFlags)
{
    vornThing* figure = Figure();
    Tick(figure);
    tsPuppet* mixer = Mixer(figure);
    const tsPuppet before = *mixer;
    // No keyframe, no anim class, a submode out of range: no track, the running ones untouched.
    EXPECT_EQ(-1, vornPuppet_PlaySubmode(figure, vornPuppet_FindSubmode("hit"), nullptr));
    EXPECT_EQ(-1, vornPuppet_PlaySubmode(figure, 43, nullptr));
    EXPECT_EQ(-1, vornPuppet_PlaySubmode(figure, -1, nullptr));
    for (int i = 0; i < TSPUPPET_MAX_TRACKS; ++i)
        EXPECT_EQ(before.tracks[i].flags, mixer->tracks[i].flags);

    // Restart (0x8): a second play of a playing keyframe takes its track back to the start.
    const int fire = vornPuppet_PlaySubmode(figure, vornPuppet_FindSubmode("fire"), nullptr);
    ASSERT_GE(fire, 0);
    tsPuppet_AdvanceTrack(mixer, fire, 3.0f);
    EXPECT_EQ(fire, vornPuppet_PlaySubmode(figure, vornPuppet_FindSubmode("fire"), nullptr));
    EXPECT_EQ(0.0f, mixer->tracks[fire].time);

    // End behaviour by the entry's flags.
    tsKeyframe* key = animClass->modes[0][VORNPUPPET_FALL].keyframe;
    struct Case
    {
        uint32_t flags;
        uint32_t trackFlags;
    };
    for (const Case& c : std::vector<Case>{{0x2, TS_TRACK_END_STOP},
                                           {0x22, TS_TRACK_END_STOP},
                                           {0x20, TS_TRACK_END_FADE},
                                           {0x24, TS_TRACK_END_FADE},
                                           {0x4, TS_TRACK_END_HOLD},
                                           {0x0, 0}})
    {
        const int track = vornPuppet_PlayKeyframe(mixer, key, 1, 1, c.flags, nullptr);
        ASSERT_GE(track, 0) << c.flags;
        EXPECT_EQ(c.trackFlags, mixer->tracks[track].flags & (TS_TRACK_END_STOP | TS_TRACK_END_FADE | TS_TRACK_END_HOLD))
            << c.flags;
        EXPECT_EQ(1, vornPuppet_StopTrack(mixer, track, 0.0f));
        EXPECT_EQ(0, vornPuppet_StopTrack(mixer, track, 0.0f));
    }

    vornPuppet_StopAllTracks(figure);
    for (const tsPuppetTrack& t : mixer->tracks)
        EXPECT_EQ(0u, t.flags);
    EXPECT_EQ(-1, figure->puppet->motionTrack);
    EXPECT_EQ(nullptr, figure->puppet->currentEntry);
}

TEST_F(PuppetFigureTest, APathMoversKeyframeCarriesTheThingAndTheModelDrawsWhereItIs)
{
    vornThing* figure = Figure();
    figure->moveType = VORNTHING_MOVE_PATH;
    figure->attachFlags = 0;
    vornThing_SetPosition(figure, {1, 2, 1});
    figure->path.startOrientation.pos = figure->position;
    const int track = vornPuppet_PlaySubmode(figure, vornPuppet_FindSubmode("activate"), nullptr);
    ASSERT_GE(track, 0);
    Tick(figure, 0.1f, 5); // five frames of ten: half way
    tsThing* drawable = figures.back().second;
    EXPECT_NEAR(1.5f, figure->position.x, 0.06f);
    EXPECT_NEAR(2.0f, figure->position.y, 1e-4f);
    EXPECT_NEAR(figure->position.x, drawable->joints[0].pos.x, 1e-4f);
    Tick(figure, 0.1f, 10); // the root holds at its last entry
    EXPECT_NEAR(2.0f, figure->position.x, 1e-3f);
    EXPECT_NEAR(figure->position.x, drawable->joints[0].pos.x, 1e-4f);
}

TEST_F(PuppetFigureTest, NothingMovesWithoutAnAnimClassOrInThePuppetDebugMode)
{
    vornThing* figure = Figure();
    vornMode_block.debugFlags |= 0x2;
    figure->physics.velocity = {0, 0.6f, 0};
    Tick(figure);
    EXPECT_EQ(-1, figure->puppet->motionTrack);
    vornMode_block.debugFlags = 0;
    figure->animClass = nullptr;
    Tick(figure);
    EXPECT_EQ(-1, figure->puppet->motionTrack);
    EXPECT_EQ(-1, vornPuppet_PlaySubmode(figure, VORNPUPPET_WALK, nullptr));
    figure->animClass = animClass;
    Tick(figure);
    EXPECT_STREQ("walk.key", MotionKey(figure));
}

// The sample's figures as they are seen in play: the walk swings the legs, a hit jerks the upper body,
// and both deaths end with the figure lying on the floor, on its back and on its face. The picture is
// where the figure's joints stand after the keyframe has played as its anim class plays it.
TEST_F(PuppetFigureTest, TheSampleFiguresWalkFlinchAndFallToLieOnTheFloor)
{
    struct Pose
    {
        std::vector<tsVector3> joints;
        std::vector<tsVector3> ups;
    };
    // The figure on the floor of room 0; its joints relative to its feet.
    auto pose = [&](const char* key, uint32_t flags, float seconds)
    {
        vornThing* figure = Figure();
        if (key)
        {
            tsKeyframe* keyframe = vornPuppet_LoadKeyframe(key);
            EXPECT_NE(nullptr, keyframe) << key;
            EXPECT_GE(vornPuppet_PlayKeyframe(Mixer(figure), keyframe, 4, 4, flags, nullptr), 0) << key;
        }
        Tick(figure, 0.02f, static_cast<int>(seconds / 0.02f + 0.5f));
        Pose p;
        const tsVector3 feet = {figure->position.x, figure->position.y, figure->position.z - 0.9f};
        // The joints placed as the thing pass places them before it draws the model.
        tsMatrix34 placement = figure->orientation;
        placement.pos = figure->position;
        tsPuppet_BuildJoints(&figure->render, &placement);
        const tsThing* drawable = &figure->render;
        for (int n = 0; n < 6; ++n)
        {
            const tsMatrix34& j = drawable->joints[n];
            p.joints.push_back({j.pos.x - feet.x, j.pos.y - feet.y, j.pos.z - feet.z});
            p.ups.push_back(j.up);
        }
        return p;
    };
    // The sample's anim classes play these keyframes for these submodes, for the sentry and the guard
    // (figure.pup) and for the duellist and the player (duelist.pup).
    for (const char* pup : {"/pup/figure.pup", "/pup/duelist.pup"})
    {
        std::ifstream in(std::string(OZ_SAMPLE_DIR) + pup);
        std::map<std::string, std::string> mode0;
        for (std::string line; std::getline(in, line) && line.rfind("mode=1", 0) != 0;)
        {
            std::istringstream words(line);
            std::string submode, key;
            if (words >> submode >> key && submode[0] != '#') mode0[submode] = key;
        }
        EXPECT_EQ(mode0["walk"], "walk.key") << pup;
        EXPECT_EQ(mode0["hit"], "hit.key") << pup;
        EXPECT_EQ(mode0["death"], "death.key") << pup;
        EXPECT_EQ(mode0["death2"], "death2.key") << pup;
    }
    constexpr int TORSO = 0, HEAD = 1, LEFT_LEG = 4;
    const Pose standing = pose(nullptr, 0, 0.5f);
    EXPECT_GT(standing.joints[HEAD].z, 1.4f) << "the head stands on the shoulders";

    // The walk: the left leg swings from forward to back over a stride.
    const Pose stepA = pose("walk.key", VORNPUPPET_PLAY_RESTART, 0.02f);
    const Pose stepB = pose("walk.key", VORNPUPPET_PLAY_RESTART, 0.5f);
    EXPECT_GT(std::fabs(stepA.ups[LEFT_LEG].y - stepB.ups[LEFT_LEG].y), 0.3f) << "the legs swing";

    // A hit: a tenth of a second in, the torso leans back and the head has moved.
    const Pose hit = pose("hit.key", VORNPUPPET_PLAY_END_STOP | VORNPUPPET_PLAY_NO_FADE_IN, 0.1f);
    EXPECT_GT(std::hypot(hit.joints[HEAD].y - standing.joints[HEAD].y, hit.joints[HEAD].z - standing.joints[HEAD].z),
              0.1f);

    // Both deaths end lying: every joint near the floor, the head a body's length from the hips along
    // the ground, behind the figure (on its back) for death, ahead of it (on its face) for death2.
    for (const char* key : {"death.key", "death2.key"})
    {
        const Pose dead = pose(key, VORNPUPPET_PLAY_END_HOLD | VORNPUPPET_PLAY_NO_FADE_IN, 2.0f);
        for (int n = 0; n < 6; ++n)
            EXPECT_LT(dead.joints[n].z, 0.45f) << key << " joint " << n;
        const float along = dead.joints[HEAD].y - dead.joints[TORSO].y;
        EXPECT_GT(std::fabs(along), 0.5f) << key;
        EXPECT_LT(std::fabs(dead.joints[HEAD].z - dead.joints[TORSO].z), 0.3f) << key;
        if (std::string(key) == "death.key")
            EXPECT_LT(along, 0.0f) << "on its back";
        else
            EXPECT_GT(along, 0.0f) << "on its face";
    }
}
