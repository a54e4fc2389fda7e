// AI actors: handing out and taking back blocks, the instinct registry, the timer and event passes
// (with their bound on mode flips), the frame parameters, the console commands, and the movement,
// sight, notice and fire operations.

#include "Ai/aiTest.h"
#include "support/neckKit.h"

#include "vornCog.h"
#include "vornMode.h"
#include "vornRender.h"

#include "tsFace.h"
#include "tsMaterial.h"
#include "tsMatrix.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <utility>
#include <string>

namespace
{
int runs = 0;
int modeEvents = 0;

int Count(vornAIActor*, vornAIClassInstinct*, vornAIInstinctState*, int event, int)
{
    if (event == VORNAI_EVENT_MODECHANGED) ++modeEvents;
    else ++runs;
    return 0;
}

// Flips a free mode bit on every run and asks to run again at once: without a bound, a think would
// restart from the first instinct for ever.
int Flip(vornAIActor* actor, vornAIClassInstinct*, vornAIInstinctState* state, int event, int)
{
    if (event == VORNAI_EVENT_MODECHANGED) ++modeEvents;
    else ++runs;
    actor->mode ^= 0x80;
    state->nextRunMs = 0;
    return 1;
}

std::string printed;
void Capture(const char* text)
{
    printed += text;
}

struct Shot
{
    vornThing* templ;
    tsVector3 aim;
    float speedFactor;
    uint32_t scaleFlags;
};
std::vector<Shot> shots;
vornThing* Projectile(vornThing*, vornThing* templ, const tsVector3* aim, const tsVector3*, int, float speedFactor,
                      uint32_t scaleFlags)
{
    shots.push_back({templ, *aim, speedFactor, scaleFlags});
    return nullptr;
}
} // namespace

class vornAITest : public AITest
{
protected:
    vornAITest()
    {
        runs = modeEvents = 0;
        printed.clear();
        shots.clear();
        vornAI_RegisterInstinct("count", Count, 0xffff, 0, VORNAI_EVENT_ALERTED | VORNAI_EVENT_MODECHANGED);
        vornAI_RegisterInstinct("flip", Flip, 0xffff, 0, 0xffff);
        vornCogHooks cog = *vornCog_GetHooks();
        cog.consolePrint = Capture;
        vornCog_SetHooks(&cog);
        Build(3);
    }
    ~vornAITest() override
    {
        vornCogHooks cog = *vornCog_GetHooks();
        cog.consolePrint = nullptr;
        vornCog_SetHooks(&cog);
        vornAI_SetHooks(nullptr);
    }

    void TickAI(uint32_t ms)
    {
        vornTime_gameTimeMs += ms;
        vornAI_Tick();
    }
};

TEST_F(vornAITest, ANewActorSleepsAndSearchesAndThinksOnlyOnceWoken)
{
    vornAIClassRecord* cls = Class({"count"});
    vornThing* thing = Actor(cls, {1, 1, 0.25f});
    ASSERT_NE(nullptr, thing->aiActor);
    vornAIActor* actor = thing->aiActor;
    EXPECT_EQ(VORNAI_MODE_NEW, actor->mode);
    EXPECT_EQ(0x1004u, actor->mode);
    EXPECT_FLOAT_EQ(1.5f, actor->moveSpeed);
    EXPECT_FLOAT_EQ(1.0f, actor->homePosition.x);
    EXPECT_EQ(0, vornAI_GetHighestActor());
    for (int i = 0; i < 10; ++i) TickAI(1000);
    EXPECT_EQ(0, runs);

    // Events other than an alert do not reach a sleeper; an alert wakes it and the instincts hear it.
    vornAI_SendEvent(actor, VORNAI_EVENT_DAMAGED, 0);
    EXPECT_EQ(VORNAI_MODE_NEW, actor->mode);
    vornAI_SendEvent(actor, VORNAI_EVENT_ALERTED, 0);
    EXPECT_EQ(VORNAI_MODE_SEARCHING, actor->mode);
    EXPECT_EQ(1, runs);     // the alert
    EXPECT_EQ(1, modeEvents); // and the mode change the wake made
    TickAI(1000);
    EXPECT_EQ(2, runs);
    // The next think is due no later than 5000 ms on, and here the instinct's own 1000 ms.
    EXPECT_EQ(vornTime_gameTimeMs + 1000, actor->nextThinkMs);
}

TEST_F(vornAITest, BlocksRunOutAtTheTwoHundredFiftySeventhAndComeBackMostRecentFirst)
{
    vornAIClassRecord* cls = Class();
    std::vector<vornThing*> things;
    for (int i = 0; i < VORNAI_MAX_ACTORS; ++i)
    {
        things.push_back(Actor(cls, {1, 1, 0.25f}));
        ASSERT_NE(nullptr, things.back()->aiActor) << i;
        EXPECT_EQ(vornAI_GetActor(i), things.back()->aiActor);
    }
    vornThing* extra = Actor(cls, {1, 2, 0.25f});
    ASSERT_NE(nullptr, extra);
    EXPECT_EQ(nullptr, extra->aiActor);
    EXPECT_EQ(VORNTHING_CONTROL_NONE, extra->controlType);

    vornAIActor* freed = things[7]->aiActor;
    vornThing_FreeNow(things[7]);
    EXPECT_EQ(nullptr, freed->thing);
    vornThing* again = Actor(cls, {2, 2, 0.25f});
    EXPECT_EQ(freed, again->aiActor);
    // Freeing the highest block lowers the highest index to the highest still owned.
    vornThing_FreeNow(things[255]);
    EXPECT_EQ(254, vornAI_GetHighestActor());
}

TEST_F(vornAITest, TheInstinctTableTakesThirtyTwoAndFindsNamesWithoutRegardToCase)
{
    // Two are registered by the fixture.
    for (int i = vornAI_GetInstinctCount(); i < VORNAI_MAX_INSTINCTS; ++i)
        EXPECT_NE(nullptr, vornAI_RegisterInstinct(("extra" + std::to_string(i)).c_str(), Count, 0, 0, 0));
    EXPECT_EQ(nullptr, vornAI_RegisterInstinct("thirtythird", Count, 0, 0, 0));
    EXPECT_EQ(VORNAI_MAX_INSTINCTS, vornAI_GetInstinctCount());
    EXPECT_EQ(vornAI_FindInstinct("count"), vornAI_FindInstinct("COUNT"));
    EXPECT_EQ(nullptr, vornAI_FindInstinct("thirtythird"));
}

TEST_F(vornAITest, AnInstinctThatFlipsTheModeEveryRunCannotHangAThinkOrAnEventPass)
{
    vornAIClassRecord* cls = Class({"flip"});
    vornAIActor* actor = Actor(cls, {1, 1, 0.25f})->aiActor;
    actor->mode = VORNAI_MODE_SEARCHING;
    vornTime_gameTimeMs = 5000;
    vornAI_Think(actor);
    // The first run and one run per allowed restart; each restart offered the mode change first.
    EXPECT_EQ(1 + VORNAI_MAX_RESTARTS, runs);
    EXPECT_GE(modeEvents, VORNAI_MAX_RESTARTS);

    runs = modeEvents = 0;
    vornAI_SendEvent(actor, VORNAI_EVENT_DAMAGED, 0);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(VORNAI_MAX_RESTARTS, modeEvents);
}

TEST_F(vornAITest, FrameParametersRefuseBadCountsAndStopAtTheCapacity)
{
    vornAIActor* actor = Actor(Class(), {1, 1, 0.25f})->aiActor;
    vornThing* thing = actor->thing;
    struct Case
    {
        const char* value;
        int taken;
    };
    const Case counts[] = {{"-1", 0}, {"0", 0}, {"257", 0}, {"many", 0}, {"2", 1}, {"3", 0}};
    for (const Case& c : counts) EXPECT_EQ(c.taken, vornAI_ParseThingParam(c.value, thing, VORNAI_PARAM_NUMFRAMES)) << c.value;
    EXPECT_EQ(2u, actor->frameCapacity);
    EXPECT_EQ(0, vornAI_ParseThingParam("(1/2)", thing, VORNAI_PARAM_FRAME));
    EXPECT_EQ(1, vornAI_ParseThingParam("(1/2/3)", thing, VORNAI_PARAM_FRAME));
    EXPECT_EQ(1, vornAI_ParseThingParam("(4/5/6)", thing, VORNAI_PARAM_FRAME));
    EXPECT_EQ(0, vornAI_ParseThingParam("(7/8/9)", thing, VORNAI_PARAM_FRAME));
    EXPECT_EQ(2u, actor->frameCount);
    EXPECT_FLOAT_EQ(6.0f, actor->frames[1].z);
    EXPECT_EQ(0, vornAI_ParseThingParam("1", thing, 1));
}

TEST_F(vornAITest, ConsoleCommandsListAndDumpBlocksAndRefuseBadNumbers)
{
    vornThing* thing = Actor(Class({"count"}), {1, 1, 0.25f});
    std::snprintf(thing->name, sizeof thing->name, "guard");
    EXPECT_EQ(1, vornAI_CmdList(nullptr));
    EXPECT_EQ("Active AI things:\nBlock  0: Class 'test1.ai', Owner 'guard' (" + std::to_string(thing->index) +
                  "), Flags 0x1004\n",
              printed);
    for (const char* bad : {"-1", "1", "x", ""})
    {
        printed.clear();
        EXPECT_EQ(0, vornAI_CmdStatus(bad)) << bad;
        EXPECT_EQ("cannot process AIStatus command.\n", printed) << bad;
    }
    printed.clear();
    EXPECT_EQ(1, vornAI_CmdStatus("0"));
    EXPECT_NE(std::string::npos, printed.find("Class 'test1.ai', Flags=0x1004, Moods 0/0/0, NextUpdate=0\n"));
    EXPECT_NE(std::string::npos, printed.find("Instinct 0: Params: 0.000000/0.000000/0.000000/0.000000, nextUpdate=0, mask=0x102, mode=0xffff.\n"));

    vornAI_Close();
    printed.clear();
    EXPECT_EQ(0, vornAI_CmdList(nullptr));
    EXPECT_EQ("AI system not open.\n", printed);
}

TEST_F(vornAITest, RememberedThingsAreGoneOnceTheyAreFreed)
{
    vornAIActor* actor = Actor(Class(), {1, 1, 0.25f})->aiActor;
    vornThing* player = Player({3, 1, 0.25f});
    vornAI_SetThing(actor->target, player);
    EXPECT_EQ(player, vornAI_GetThing(actor->target));
    vornThing_FreeNow(player);
    // The slot may hold another thing at once: the signature tells them apart.
    vornThing* other = Player({3, 2, 0.25f});
    EXPECT_EQ(nullptr, vornAI_GetThing(actor->target));
    EXPECT_NE(nullptr, other);
}

TEST_F(vornAITest, ALookPointStraightAboveChangesOnlyTheHeadPitch)
{
    vornThing* thing = Actor(Class(), {1, 1, 0.25f});
    thing->actor.typeFlags |= VORNAI_ACTOR_PITCH_HEAD;
    NeckKit neck(thing);
    vornAIActor* actor = thing->aiActor;
    const tsVector3 above{1, 1, 2.25f};
    vornAI_SetLookPos(actor, &above);
    EXPECT_FLOAT_EQ(80.0f, thing->actor.headAngles.x); // clamped to the maximum pitch
    // Through the actor's head setter: the neck takes half the pitch, the body less.
    EXPECT_FLOAT_EQ(40.0f, neck[NeckKit::NECK].x);
    EXPECT_FLOAT_EQ(24.0f, neck[NeckKit::BODY].x);
    EXPECT_EQ(0u, actor->mode & VORNAI_MODE_TURNING);
    EXPECT_FLOAT_EQ(0.0f, actor->lookDirection.x);
    EXPECT_FLOAT_EQ(0.0f, actor->lookDirection.y);

    const tsVector3 ahead{3, 1, 0.25f};
    vornAI_SetLookPos(actor, &ahead);
    EXPECT_NEAR(0.0f, thing->actor.headAngles.x, 1e-3);
    EXPECT_NE(0u, actor->mode & VORNAI_MODE_TURNING);
    EXPECT_FLOAT_EQ(1.0f, actor->lookDirection.x);
}

TEST_F(vornAITest, ATargetAtSightDistancePlusTwiceItsSizeIsStillInRange)
{
    vornThing* thing = Actor(Class(), {0.0f, 2, 0.5f});
    vornThing* player = Player({0.0f, 2, 0.5f});
    player->collideSize = 0.25f;
    vornThing_PlaceChanged(player);
    tsVector3 direction{};
    float distance = 0;
    struct Case
    {
        float at; // distance of centres
        int sight;
    };
    // size 0.25: range ends at 10 + 0.5 between centres.
    const Case cases[] = {{10.5f, VORNAI_SIGHT_VISIBLE}, {10.75f, VORNAI_SIGHT_RANGE}};
    for (const Case& c : cases)
    {
        const tsVector3 from{0.0f, 2, 0.5f};
        vornThing_SetPosition(player, {c.at, 2, 0.5f});
        const int sight = vornAI_SightToThing(thing, &from, player, -1.0f, 10.0f, &direction, &distance);
        EXPECT_EQ(c.sight == VORNAI_SIGHT_RANGE, sight == VORNAI_SIGHT_RANGE) << c.at;
    }
}

// A target that is a place, not a thing, is remembered as last seen only while it is in sight.
TEST_F(vornAITest, APlaceAimedAtIsLastSeenOnlyWhileInSight)
{
    vornThing* thing = Actor(Class(), {0.5f, 0.5f, 0.5f});
    vornAIActor* actor = thing->aiActor;
    const tsVector3 earlier{9, 9, 9};
    const struct
    {
        tsVector3 place;
        bool seen;
    } cases[] = {{{0.5f, 3.5f, 0.5f}, true}, {{0.5f, 0.1f, 0.5f}, false}}; // ahead; behind the looker
    for (const auto& c : cases)
    {
        actor->targetPosition = c.place;
        actor->targetLastSeen = earlier;
        actor->targetLastSeenMs = 0;
        vornTime_gameTimeMs += 10;
        ++vornTime_frameCounter;
        vornAI_CheckTargetSight(actor);
        EXPECT_EQ(c.seen, actor->targetSight == VORNAI_SIGHT_VISIBLE) << c.place.y;
        EXPECT_FLOAT_EQ(c.seen ? c.place.y : earlier.y, actor->targetLastSeen.y) << c.place.y;
        EXPECT_EQ(c.seen ? vornTime_gameTimeMs : 0u, actor->targetLastSeenMs) << c.place.y;
    }
}

TEST_F(vornAITest, TheViewConeFollowsTheClassCosine)
{
    vornThing* thing = Actor(Class(), {2, 2, 0.5f});
    struct Case
    {
        float fovCos;
        tsVector3 direction; // from the looker, who looks along +y
        int inCone;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {0.0f, {0.99f, 0.14f, 0}, 1},  {0.0f, {0, -1, 0}, 0},      {0.7071f, {0.28f, 0.96f, 0}, 1},
        {0.7071f, {s, s, 0}, 0},       {-1.0f, {0, -1, 0}, 1},      {-0.5f, {0.8f, -0.6f, 0}, 1},
        {-0.5f, {0.2f, -0.98f, 0}, 0},
    };
    for (const Case& c : cases)
    {
        const tsVector3 point = tsVector_Add(thing->position, tsVector_Scale(c.direction, 1.0f));
        tsVector3 d{};
        float distance = 0;
        const int sight = vornAI_SightToPos(thing, &thing->position, &point, c.fovCos, 20.0f, 0.0f, &d, &distance);
        EXPECT_EQ(c.inCone, sight != VORNAI_SIGHT_CONE) << c.fovCos << " " << c.direction.x << "," << c.direction.y;
    }
}

// The view search looks through an adjoin whose surface shows a colour-keyed cel (a grate) as the
// renderer does; a solid cel stops it.
TEST_F(vornAITest, TheViewSeesThroughAGrateButNotThroughAWall)
{
    Build(2);
    vornThing* looker = Actor(Class(), {2, 2, 0.5f});
    vornThing* player = Player({6, 2, 0.5f}, 1);
    vornAdjoin* opening = world->sectors[0].firstAdjoin;
    ASSERT_NE(opening, nullptr);
    tsTexture texture{};
    tsMaterialCel cel{};
    cel.flags = TSMATERIALCEL_TEXTURED;
    cel.texture = &texture;
    tsMaterial grate{};
    grate.celCount = 1;
    grate.cels[0] = &cel;
    tsFace& face = opening->surface->face;
    face.material = &grate;
    face.geometryMode = 4;
    face.cel = -1;
    tsMatrix34 view{};
    const tsVector3 east{0, -90, 0};
    tsMatrix_BuildRotate34(&view, &east);
    view.pos = looker->position;
    for (const auto& [flags, seen] : {std::pair{TSTEXTURE_COLOR_KEY, 1}, std::pair{0u, 0}})
    {
        texture.flags = flags;
        vornRender_NextVisFrame();
        vornThing* found[16] = {};
        const int count = vornAI_FindThingsInView(&world->sectors[0], &view, 60.0f, 60.0f, 16, found,
                                                  1u << VORNTHING_PLAYER, 20.0f);
        EXPECT_EQ(seen, static_cast<int>(std::count(found, found + count, player))) << flags;
    }
    face.material = nullptr;
}

// A field of view of no width still sees what lies exactly ahead; only a negative one sees nothing.
TEST_F(vornAITest, AViewOfNoWidthSeesStraightAheadAndANegativeOneNothing)
{
    vornThing* looker = Actor(Class(), {2, 0.5f, 0.5f});
    vornThing* player = Player({2, 2.5f, 0.5f});
    tsMatrix34 view{};
    tsMatrix_Identity34(&view); // looks along +y
    view.pos = looker->position;
    const struct
    {
        float horizontal, vertical;
        int count;
    } cases[] = {{0.0f, 0.0f, 1}, {10.0f, 10.0f, 1}, {-1.0f, 10.0f, 0}, {10.0f, -1.0f, 0}};
    for (const auto& c : cases)
    {
        vornThing* found[4] = {};
        EXPECT_EQ(c.count, vornAI_FindThingsInView(&world->sectors[0], &view, c.horizontal, c.vertical, 4, found,
                                                   1u << VORNTHING_PLAYER, 20.0f))
            << c.horizontal << " " << c.vertical;
        if (c.count) { EXPECT_EQ(player, found[0]); }
    }
}

// The AI opens once per level, and again only after it was closed.
TEST_F(vornAITest, TheAIOpensOncePerLevel)
{
    EXPECT_EQ(0, vornAI_Open()) << "already open";
    vornAI_Close();
    EXPECT_EQ(1, vornAI_Open());
}

TEST_F(vornAITest, NoticeChanceInADimSectorIsRaisedToTheFloor)
{
    vornAIActor* actor = Actor(Class(), {0.5f, 2, 0.5f})->aiActor;
    vornThing* player = Player({10.5f, 2, 0.5f}, 2);
    world->sectors[2].ambientLight = 0.1f;
    player->physics.velocity = {};
    // 0.5 x (1 - 0.6) x 0.3 x 0.5 = 0.03, below the floor.
    EXPECT_FLOAT_EQ(0.05f, vornAI_NoticeChance(actor, player, 10.0f));
    actor->mode |= VORNAI_MODE_HOSTILE;
    EXPECT_FLOAT_EQ(0.06f, vornAI_NoticeChance(actor, player, 10.0f));
    player->physics.velocity = {1, 0, 0};
    world->sectors[2].ambientLight = 1.0f;
    EXPECT_FLOAT_EQ(0.8f, vornAI_NoticeChance(actor, player, 4.0f));
    EXPECT_FLOAT_EQ(1.0f, vornAI_NoticeChance(actor, player, 1.0f));
    player->actor.typeFlags |= VORNAI_ACTOR_HARD_TO_NOTICE;
    EXPECT_FLOAT_EQ(0.05f, vornAI_NoticeChance(actor, player, 1.0f));
}

TEST_F(vornAITest, ALobNeedsAForwardSpeedAndAsksForTheSpeedScale)
{
    vornAIHooks table{};
    table.fireProjectile = Projectile;
    vornAI_SetHooks(&table);
    vornThing* thing = Actor(Class(), {0.5f, 0.5f, 0.5f});
    vornAIActor* actor = thing->aiActor;
    vornThing bolt = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    thing->actor.weapon = &bolt;
    actor->targetPosition = {0.5f, 3.5f, 0.5f}; // straight ahead, in view, 3 away
    struct Case
    {
        float forwardSpeed;
        uint32_t flags;
        uint32_t scale;
    };
    const Case cases[] = {{0.0f, VORNAI_FIRE_LOB, 0}, {-3.0f, VORNAI_FIRE_LOB, 0}, {4.0f, VORNAI_FIRE_LOB, VORNAI_SCALE_SPEED},
                          {4.0f, 0, 0}};
    for (const Case& c : cases)
    {
        shots.clear();
        bolt.physics.velocity = {0, c.forwardSpeed, 0};
        ++vornTime_frameCounter;
        EXPECT_EQ(1, vornAI_Fire(actor, 0, 10, 0, 0, 0, c.flags));
        ASSERT_EQ(1u, shots.size());
        EXPECT_EQ(c.scale, shots[0].scaleFlags) << c.forwardSpeed;
        EXPECT_TRUE(std::isfinite(shots[0].aim.z));
        if (c.scale) EXPECT_GT(shots[0].aim.z, 0.0f); // aimed up for the arc
        else EXPECT_FLOAT_EQ(1.0f, shots[0].speedFactor);
    }
    // Without the weapons module nothing is fired, but the shot is still taken.
    vornAI_SetHooks(nullptr);
    ++vornTime_frameCounter;
    EXPECT_EQ(1, vornAI_Fire(actor, 0, 10, 0, 0, 0, 0));
    // Out of range, or "noaishots": no shot.
    ++vornTime_frameCounter;
    EXPECT_EQ(0, vornAI_Fire(actor, 0, 2, 0, 0, 0, 0));
    vornMode_block.debugFlags |= VORNAI_DEBUG_NO_SHOTS;
    EXPECT_EQ(0, vornAI_Fire(actor, 0, 10, 0, 0, 0, 0));
    vornMode_block.debugFlags = 0;
    // Before the next fire time no shot is taken; from that time on it is.
    actor->nextFireMs = vornTime_gameTimeMs + 100;
    ++vornTime_frameCounter;
    EXPECT_EQ(0, vornAI_Fire(actor, 0, 10, 0, 0, 0, 0));
    vornTime_gameTimeMs += 100;
    ++vornTime_frameCounter;
    EXPECT_EQ(1, vornAI_Fire(actor, 0, 10, 0, 0, 0, 0));
}

TEST_F(vornAITest, WalkingArrivesAndTellsTheInstincts)
{
    vornAIClassRecord* cls = Class({"count"});
    cls->instincts[0].eventMask = VORNAI_EVENT_ARRIVED;
    vornThing* thing = Actor(cls, {1, 2, 0.5f});
    vornAIActor* actor = thing->aiActor;
    actor->mode = VORNAI_MODE_SEARCHING;
    const tsVector3 goal{1.1f, 2, 0.5f};
    vornAI_SetMovePos(actor, &goal, 1.0f);
    EXPECT_NE(0u, actor->mode & VORNAI_MODE_MOVING);
    actor->mode |= VORNAI_MODE_NOSTEPCHECK;
    vornAI_TickMovement(thing, 0.02f);
    EXPECT_EQ(0u, actor->mode & VORNAI_MODE_MOVING);
    EXPECT_EQ(1, runs);
    // Within 2000 ms of a jump, a new goal is ignored while the actor still moves.
    vornTime_gameTimeMs = 10000;
    const tsVector3 far{3, 2, 0.5f};
    vornAI_Jump(actor, &far, 1.0f);
    const tsVector3 other{1, 3, 0.5f};
    vornAI_SetMovePos(actor, &other, 1.0f);
    EXPECT_FLOAT_EQ(3.0f, actor->moveTarget.x);
    vornTime_gameTimeMs = 12000;
    vornAI_SetMovePos(actor, &other, 1.0f);
    EXPECT_FLOAT_EQ(3.0f, actor->moveTarget.y);
    // An actor whose thing is gone walks nowhere, nor does one given no point.
    actor->mode = VORNAI_MODE_SEARCHING;
    vornThing* const own = actor->thing;
    actor->thing = nullptr;
    vornAI_SetMovePos(actor, &goal, 1.0f);
    actor->thing = own;
    vornAI_SetMovePos(actor, nullptr, 1.0f);
    EXPECT_EQ(0u, actor->mode & VORNAI_MODE_MOVING);
    EXPECT_FLOAT_EQ(3.0f, actor->moveTarget.y);
}

namespace
{
// A timer handler that asks for its next run `params[0]` ms on (0: keeps the period the think gave it)
// and writes down when it ran.
std::vector<uint32_t> ranAt;
int Schedule(vornAIActor*, vornAIClassInstinct* instinct, vornAIInstinctState* state, int event, int)
{
    if (event != 0) return 0;
    ranAt.push_back(vornTime_gameTimeMs);
    if (instinct->intParams[0] != 0) state->nextRunMs = vornTime_gameTimeMs + static_cast<uint32_t>(instinct->intParams[0]);
    return 0;
}

// An event handler that writes down its id (params[0]) and answers params[1].
std::vector<int> offered;
int Take(vornAIActor*, vornAIClassInstinct* instinct, vornAIInstinctState*, int, int)
{
    offered.push_back(instinct->intParams[0]);
    return instinct->intParams[1];
}
} // namespace

// The timer pass: an instinct due at this very millisecond runs; the next think is the earliest next
// run of an eligible instinct, never later than 5000 ms on, also when none is eligible.
TEST_F(vornAITest, TheNextThinkIsTheEarliestDueInstinctAndNeverMoreThanFiveSecondsOn)
{
    vornAI_RegisterInstinct("schedule", Schedule, VORNAI_MODE_SEARCHING, 0, 0);
    const struct
    {
        uint32_t mode;     // the actor's mode: the instinct runs only while searching
        uint32_t dueIn;    // its next run, from now
        int32_t asks;      // the next run the handler asks for (0: the think's period)
        bool runs;
        uint32_t nextThink; // from now
    } cases[] = {
        {VORNAI_MODE_SEARCHING, 0, 0, true, 1000},     {VORNAI_MODE_SEARCHING, 0, 300, true, 300},
        {VORNAI_MODE_SEARCHING, 0, 20000, true, 5000}, {VORNAI_MODE_SEARCHING, 1, 0, false, 1},
        {VORNAI_MODE_SEARCHING, 4999, 0, false, 4999}, {VORNAI_MODE_SEARCHING, 7000, 0, false, 5000},
        {VORNAI_MODE_ATTACKING, 0, 0, false, 5000},    {VORNAI_MODE_ATTACKING, 100, 0, false, 5000},
    };
    vornAIClassRecord* cls = Class({"schedule"});
    vornAIActor* actor = Actor(cls, {1, 1, 0.25f})->aiActor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " due in " << c.dueIn << " asks " << c.asks);
        ranAt.clear();
        vornTime_gameTimeMs = 40000;
        actor->mode = c.mode;
        cls->instincts[0].intParams[0] = c.asks;
        actor->states[0].nextRunMs = vornTime_gameTimeMs + c.dueIn;
        vornAI_Think(actor);
        EXPECT_EQ(c.runs, ranAt.size() == 1);
        EXPECT_EQ(40000u + c.nextThink, actor->nextThinkMs);
    }
}

// The event pass offers an event in class order to the instincts whose mask has its bit and which are
// not switched off; the first that takes it ends the offer.
TEST_F(vornAITest, TheFirstInstinctThatTakesAnEventEndsTheOffer)
{
    vornAI_RegisterInstinct("take", Take, 0, 0, VORNAI_EVENT_DAMAGED);
    vornAIClassRecord* cls = Class({"take", "take", "take", "take"});
    for (int i = 0; i < 4; ++i) cls->instincts[i].intParams[0] = i;
    vornAIActor* actor = Actor(cls, {1, 1, 0.25f})->aiActor;
    actor->mode = VORNAI_MODE_SEARCHING;
    const struct
    {
        std::array<int, 4> answers;
        std::array<uint32_t, 4> masks;
        std::array<uint32_t, 4> off;
        std::vector<int> offered;
    } cases[] = {
        {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 1, 2, 3}},
        {{0, 1, 1, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 1}},
        {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0}},
        {{1, 1, 0, 1}, {0, 2, 1, 1}, {0, 0, 0, 0}, {2, 3}},
        {{1, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 0, 0}, {2, 3}},
        {{0, 0, 0, 0}, {2, 4, 0, 0x100}, {0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
        {
            cls->instincts[i].intParams[1] = c.answers[i];
            cls->instincts[i].eventMask = c.masks[i];
            actor->states[i].flags = c.off[i];
        }
        offered.clear();
        vornAI_SendEvent(actor, VORNAI_EVENT_DAMAGED, 0);
        EXPECT_EQ(c.offered, offered) << c.answers[0] << c.answers[1] << c.answers[2] << c.answers[3];
    }
}

// Turning: toward a direction off to the side the look vector swings to it; once the side part is
// no more than 0.01 the turn ends when the look vector faces it (a right angle counts), and goes on
// round the right when it faces away.
TEST_F(vornAITest, ATurnEndsOnlyWhenTheSidePartIsSmallAndTheLookFacesTheDirection)
{
    vornThing* thing = Actor(Class(), {1, 2, 0.5f});
    vornAIActor* actor = thing->aiActor;
    actor->mode = VORNAI_MODE_SEARCHING;
    const struct
    {
        tsVector3 direction;
        bool ends;
        float lookX; // the look vector's x after one frame: toward the right (>0), left (<0) or none
    } cases[] = {
        {{0, 1, 0}, true, 0.0f},         {{0.01f, 0.99995f, 0}, true, 0.0f}, {{0, 0, 1}, true, 0.0f},
        {{0.02f, 0.9998f, 0}, false, 1}, {{-1, 0, 0}, false, -1},            {{0, -1, 0}, false, 1},
        {{0.01f, -0.99995f, 0}, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        tsMatrix_Identity34(&thing->orientation);
        actor->lookDirection = c.direction;
        actor->mode |= VORNAI_MODE_TURNING;
        vornAI_Turn(actor, 0.1f);
        EXPECT_EQ(c.ends, (actor->mode & VORNAI_MODE_TURNING) == 0);
        const float x = thing->orientation.forward.x;
        if (c.lookX == 0.0f) { EXPECT_EQ(0.0f, x); }
        else { EXPECT_GT(x * c.lookX, 0.0f); }
    }
}

// A walker's push toward a goal above it stays level on dry ground; in a water sector, or flying, it
// rises toward the goal.
TEST_F(vornAITest, AWalkRisesTowardAGoalAboveOnlyInWaterOrFlying)
{
    const struct
    {
        bool water, flies;
        bool rises;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "water " << c.water << " flies " << c.flies);
        vornThing* thing = Actor(Class(), {1, 2, 0.5f});
        vornAIActor* actor = thing->aiActor;
        actor->mode = VORNAI_MODE_SEARCHING | VORNAI_MODE_NOSTEPCHECK;
        world->sectors[0].flags = c.water ? (world->sectors[0].flags | VORNSECTOR_UNDERWATER)
                                          : (world->sectors[0].flags & ~VORNSECTOR_UNDERWATER);
        thing->physics.flags = c.flies ? VORNAI_PHYS_FLYING : 0;
        thing->actor.typeFlags |= VORNAI_ACTOR_FLY_IN_WATER;
        thing->physics.velocity = {};
        const tsVector3 goal{2, 2, 2.0f};
        vornAI_SetMovePos(actor, &goal, 1.0f);
        vornAI_Walk(actor, 0.1f);
        EXPECT_GT(thing->physics.velocity.x, 0.0f);
        if (c.rises) { EXPECT_GT(thing->physics.velocity.z, 0.0f); }
        else { EXPECT_EQ(0.0f, thing->physics.velocity.z); }
        vornThing_FreeNow(thing);
    }
    world->sectors[0].flags &= ~VORNSECTOR_UNDERWATER;
}

// The view search visits at most 128 sectors: along a row of rooms straight ahead it finds a thing in
// the 128th and none in the 129th.
TEST_F(vornAITest, TheViewSearchStopsAfterOneHundredTwentyEightSectors)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(VORNAI_VIEW_MAX_SECTORS + 3, 1.0f, 4.0f, 3.0f);
    level.thingCapacity = 300;
    Build(level);
    tsMatrix34 view{};
    const tsVector3 east{0, -90, 0};
    tsMatrix_BuildRotate34(&view, &east);
    view.pos = {0.5f, 2, 1.5f};
    for (const int sector : {0, VORNAI_VIEW_MAX_SECTORS - 2, VORNAI_VIEW_MAX_SECTORS - 1, VORNAI_VIEW_MAX_SECTORS,
                             VORNAI_VIEW_MAX_SECTORS + 2})
    {
        vornThing* target = Player({sector + 0.5f, 2, 1.5f}, sector);
        ASSERT_EQ(&world->sectors[sector], target->sector);
        vornThing* found[4] = {};
        const int count = vornAI_FindThingsInView(&world->sectors[0], &view, 30.0f, 30.0f, 4, found,
                                                  1u << VORNTHING_PLAYER, 1000.0f);
        EXPECT_EQ(sector < VORNAI_VIEW_MAX_SECTORS ? 1 : 0, count) << sector;
        vornThing_FreeNow(target);
    }
}
