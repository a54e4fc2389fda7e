// The blade of a thing's game record: growth, shrinking and its tip light, and the hit sweep in a
// generated room, with its hit lists, its shared spark interval and the guard's parry.

#include "ozSaber.h"

#include "Engine/physicsTest.h"

#include "vornPuppet.h"

#include "stdRandom.h"
#include "tsModel3.h"
#include "tsRender.h"
#include "tsThing.h"

#include <array>
#include <cmath>
#include <deque>

namespace
{
// A model of five nodes under one root; node 3 (the weapon hand) stands 0.3 to the thing's right.
struct HandModel
{
    tsModel3 model{};
    std::array<tsHierarchyNode, 5> nodes{};

    HandModel()
    {
        for (int i = 0; i < 5; ++i)
        {
            nodes[i].index = i;
            nodes[i].mesh = -1;
        }
        nodes[0].child = &nodes[1];
        nodes[0].childCount = 4;
        for (int i = 1; i < 5; ++i)
        {
            nodes[i].parent = &nodes[0];
            nodes[i].sibling = i < 4 ? &nodes[i + 1] : nullptr;
        }
        nodes[3].pos = {0.3f, 0.0f, 0.0f};
        nodes[4].pos = {-0.3f, 0.0f, 0.0f};
        model.nodeCount = 5;
        model.nodes = nodes.data();
    }
};

class SaberTest : public PhysicsTest
{
protected:
    HandModel hand;
    vornAnimClass anim{};
    std::deque<ozPlayerInfo> records;
    vornThing* attacker = nullptr;
    vornThing* spark = nullptr; // the template of every spark kind

    SaberTest()
    {
        tsRender_Startup(&host.table);
        Build(levelKit::Row(1, 8.0f, 8.0f, 3.0f));
        for (int32_t& joint : anim.joints)
            joint = -1;
        anim.joints[3] = 3;
        anim.joints[4] = 4;
        templates.push_back(levelKit::Template(VORNTHING_DEBRIS, 0.01f));
        templates.back().collideType = 0;
        spark = &templates.back();
        attacker = Armed(VORNTHING_PLAYER, {2.0f, 2.0f, 1.0f});
        ozPlayerInfo* rec = ozSaber_GetRecord(attacker);
        rec->fullLength = 0.12f;
        rec->wallSparks = rec->bloodSparks = rec->saberSparks = spark;
        vornTime_gameTimeMs = 100000;
        vornTime_frameSeconds = 0.02f;
    }
    ~SaberTest() override
    {
        for (ozPlayerInfo& rec : records)
            ozSaber_FreeBlade(&rec);
        for (int32_t i = 0; i <= world->highestThing; ++i)
            tsThing_FreeEntry(&world->things[i].render);
        tsRender_Shutdown();
    }

    // A thing with the hand model, the anim class and a game record.
    vornThing* Armed(uint32_t type, tsVector3 at)
    {
        vornThing* t = Make(levelKit::Template(type, 0.2f), at, 0);
        t->animClass = &anim;
        tsThing_SetModel(&t->render, &hand.model);
        t->render.kind = TS_THING_MODEL;
        records.emplace_back();
        records.back().owner = t;
        t->gameData = &records.back();
        return t;
    }

    vornThing* Target(tsVector3 at, uint32_t type = VORNTHING_ACTOR)
    {
        vornThing body = levelKit::Template(type, 0.2f);
        body.actor.health = body.actor.maxHealth = 100.0f;
        return Make(body, at, 0);
    }

    // The blade lit at full length with its sweep on, swept once per 20 ms frame.
    void Swing(float damage = 10.0f)
    {
        attacker->gameFlags = OZSABER_LIT | OZSABER_MAY_HIT;
        ozSaber_GetRecord(attacker)->bladeBeam.length = 0.12f;
        ozSaber_EnableSweep(attacker, damage, 0.5f, 0.0f);
    }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            vornTime_gameTimeMs += 20;
            ++vornTime_frameCounter;
            // A new render frame: the joints are built again where the thing stands now.
            attacker->render.jointStamp = UINT32_MAX;
            ozSaber_Update(attacker);
        }
    }

    int Damaged(const vornThing* t) const
    {
        int n = 0;
        for (const physicsTest::Damage& d : physicsTest::damage)
            n += d.thing == t && d.damageClass == OZSABER_DAMAGE_CLASS;
        return n;
    }
    int Sparks() const
    {
        int n = 0;
        for (int32_t i = 0; i <= world->highestThing; ++i)
            n += world->things[i].type != VORNTHING_FREE && world->things[i].templ == spark;
        return n;
    }
    float Length() const { return ozSaber_GetLength(ozSaber_GetRecord(attacker)); }
    float Light() const { return attacker->actor.light2Intensity; }
};

TEST_F(SaberTest, ABladeGrowsToFullLengthInFourTenthsOfASecondWithItsLight)
{
    attacker->gameFlags = OZSABER_LIT | OZSABER_GROWING;
    Frame(10);
    EXPECT_NEAR(Length(), 0.06f, 1e-5f);
    EXPECT_NEAR(Light(), 0.3f, 1e-4f); // length / full x 0.6
    Frame(9);
    EXPECT_LT(Length(), 0.12f);
    EXPECT_TRUE(attacker->gameFlags & OZSABER_GROWING);
    Frame(2);
    EXPECT_FLOAT_EQ(Length(), 0.12f);
    EXPECT_FLOAT_EQ(Light(), 0.6f);
    EXPECT_EQ(attacker->gameFlags & (OZSABER_GROWING | OZSABER_LIT), OZSABER_LIT);
}

// A full length of 0 (from a script or a message) would divide by zero: the light stays a number.
TEST_F(SaberTest, AZeroOrNaNFullLengthNeverMakesTheLightNaN)
{
    for (float full : {0.0f, std::nanf("")})
    {
        ozSaber_GetRecord(attacker)->fullLength = full;
        ozSaber_GetRecord(attacker)->bladeBeam.length = 0.0f;
        for (uint32_t grow : {OZSABER_GROWING, OZSABER_SHRINKING})
        {
            attacker->gameFlags = OZSABER_LIT | grow;
            Frame(3);
            EXPECT_TRUE(std::isfinite(Light())) << full;
        }
    }
    EXPECT_FLOAT_EQ(ozSaber_LightFor(0.06f, 0.12f), 0.3f);
    EXPECT_EQ(ozSaber_LightFor(0.06f, 0.0f), 0.0f);
}

TEST_F(SaberTest, ACorpsesBladeShrinksAndGoesOutByItself)
{
    for (uint32_t type : {uint32_t{VORNTHING_CORPSE}, uint32_t{VORNTHING_PLAYER}})
    {
        attacker->type = type;
        attacker->flags = type == VORNTHING_PLAYER ? attacker->flags | VORNTHING_DEAD : attacker->flags;
        attacker->gameFlags = OZSABER_LIT;
        ozSaber_GetRecord(attacker)->bladeBeam.length = 0.12f;
        Frame(10);
        EXPECT_NEAR(Length(), 0.06f, 1e-5f);
        Frame(12);
        EXPECT_EQ(Length(), 0.0f);
        EXPECT_EQ(Light(), 0.0f);
        EXPECT_EQ(attacker->gameFlags & (OZSABER_LIT | OZSABER_SHRINKING), 0u);
    }
}

TEST_F(SaberTest, FullAtOnceLightsTheBladeWholeInOneFrame)
{
    attacker->gameFlags = OZSABER_FULL_AT_ONCE;
    ozSaber_Update(attacker);
    EXPECT_FLOAT_EQ(Length(), 0.12f);
    EXPECT_FLOAT_EQ(Light(), 0.6f);
    EXPECT_TRUE(attacker->gameFlags & OZSABER_LIT);
}

TEST_F(SaberTest, AThingWithoutARecordLosesItsLitFlag)
{
    attacker->gameData = nullptr;
    attacker->gameFlags = OZSABER_LIT | OZSABER_MAY_HIT;
    ozSaber_ThingTick(attacker);
    EXPECT_EQ(attacker->gameFlags, OZSABER_MAY_HIT);
}

TEST_F(SaberTest, WithTheSweepOffNothingIsHitYetTheTipLightFollowsTheHand)
{
    vornThing* target = Target({2.3f, 2.3f, 1.0f});
    attacker->gameFlags = OZSABER_LIT | OZSABER_MAY_HIT;
    ozSaber_GetRecord(attacker)->bladeBeam.length = 0.12f;
    Frame(3);
    EXPECT_EQ(Damaged(target), 0);
    // The hand is node 3, 0.3 to the right; the blade runs along the hand's forward axis.
    EXPECT_NEAR(attacker->actor.light2Offset.x, 2.3f, 1e-5f);
    EXPECT_NEAR(attacker->actor.light2Offset.y, 2.12f, 1e-5f);
    attacker->position.x = 3.0f;
    vornThing_PlaceChanged(attacker);
    Frame();
    EXPECT_NEAR(attacker->actor.light2Offset.x, 3.3f, 1e-5f);
}

// Headless play draws no frames: the sweep builds the joints itself, so the blade follows the hand.
TEST_F(SaberTest, WithoutADrawnFrameTheBladeStillFollowsTheHand)
{
    attacker->gameFlags = OZSABER_LIT | OZSABER_MAY_HIT;
    ozSaber_GetRecord(attacker)->bladeBeam.length = 0.12f;
    Frame();
    for (const float x : {3.0f, 4.0f})
    {
        attacker->position.x = x;
        vornTime_gameTimeMs += 20;
        ++vornTime_frameCounter;
        ozSaber_Update(attacker); // no render frame in between
        EXPECT_NEAR(attacker->actor.light2Offset.x, x + 0.3f, 1e-5f);
    }
}

TEST_F(SaberTest, AThingIsHitOnceUntilTheListsAreResetAndTwoHitsWithin200MsMakeOneSpark)
{
    vornThing* target = Target({2.3f, 2.3f, 1.0f});
    Swing();
    Frame();
    EXPECT_EQ(Damaged(target), 1);
    EXPECT_EQ(Sparks(), 1);
    Frame(2);
    EXPECT_EQ(Damaged(target), 1); // in the list
    // Reset: a second blow, but the spark interval still runs.
    attacker->gameFlags |= OZSABER_RESET_HITS;
    Frame();
    EXPECT_EQ(Damaged(target), 2);
    EXPECT_EQ(Sparks(), 1);
    Frame(5);
    attacker->gameFlags |= OZSABER_RESET_HITS;
    Frame(); // 180 ms after the spark
    EXPECT_EQ(Damaged(target), 3);
    EXPECT_EQ(Sparks(), 1);
    attacker->gameFlags |= OZSABER_RESET_HITS;
    Frame(); // 200 ms after it
    EXPECT_EQ(Damaged(target), 4);
    EXPECT_EQ(Sparks(), 2);
}

TEST_F(SaberTest, TheSeventhDistinctThingIsNotDamagedUntilTheListsAreReset)
{
    std::vector<vornThing*> targets;
    for (int i = 0; i < 7; ++i)
        targets.push_back(Target({5.0f + 0.5f * static_cast<float>(i), 6.0f, 1.0f}));
    Swing();
    const tsVector3 inFront{2.3f, 2.3f, 1.0f};
    for (vornThing* t : targets)
    {
        const tsVector3 home = t->position;
        vornThing_SetPosition(t, inFront);
        Frame();
        vornThing_SetPosition(t, home);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Damaged(targets[i]), 1) << i;
    EXPECT_EQ(Damaged(targets[6]), 0);
    vornThing_SetPosition(targets[6], inFront);
    attacker->gameFlags |= OZSABER_RESET_HITS;
    Frame();
    EXPECT_EQ(Damaged(targets[6]), 1);
}

// The lists keep index and signature: a thing freed and a new one made in its slot is a new thing.
TEST_F(SaberTest, ANewThingInTheSlotOfOneAlreadyHitIsHit)
{
    vornThing* first = Target({2.3f, 2.3f, 1.0f});
    const uint32_t index = first->index;
    Swing();
    Frame();
    ASSERT_EQ(Damaged(first), 1);
    vornThing_FreeNow(first);
    vornThing* second = Target({2.3f, 2.3f, 1.0f});
    ASSERT_EQ(second->index, index);
    Frame();
    EXPECT_EQ(Damaged(second), 2); // the same slot: both blows are recorded against it
}

struct ParryCase
{
    const char* what;
    float fov;
    float chance;
    uint32_t attackerFlags;
    float aside; // the guard stands this far to the side of the blade
    bool parried;
};

TEST_F(SaberTest, AGuardParriesByItsViewAndItsChance)
{
    const ParryCase cases[] = {
        {"facing the blow, sure", -1.0f, 2.0f, 0, 0.05f, true},
        {"chance 0", -1.0f, 0.0f, 0, 0.0f, false},
        {"attacker never parried", -1.0f, 2.0f, OZSABER_TYPE_NO_PARRY, 0.0f, false},
        {"view 1.0, blow exactly in front", 1.0f, 2.0f, 0, 0.0f, true},
        {"view 1.0, blow not exactly in front", 1.0f, 2.0f, 0, 0.05f, false},
    };
    for (const ParryCase& c : cases)
    {
        physicsTest::damage.clear();
        physicsTest::heard.clear();
        vornThing* guard = Target({2.3f + c.aside, 2.3f, 1.0f});
        guard->actor.typeFlags = OZSABER_TYPE_GUARD;
        guard->actor.fov = c.fov;
        guard->actor.chance = c.chance;
        // The guard looks back along the blade, toward the attacker.
        const tsVector3 angles{0.0f, 180.0f, 0.0f};
        tsMatrix_BuildRotate34(&guard->orientation, &angles);
        attacker->actor.typeFlags = c.attackerFlags;
        Swing();
        Frame();
        EXPECT_EQ(Damaged(guard), c.parried ? 0 : 1) << c.what;
        const std::string blocked = "thing5:" + std::to_string(guard->index);
        EXPECT_EQ(std::count(physicsTest::heard.begin(), physicsTest::heard.end(), blocked), c.parried ? 1 : 0)
            << c.what;
        vornThing_FreeNow(guard);
    }
}

TEST_F(SaberTest, AWallTakesTheBlowWhenNothingStandsInTheWay)
{
    vornThing_SetPosition(attacker, {2.0f, 7.75f, 1.0f}); // the hand 0.25 from the far wall
    Swing();
    Frame(3);
    EXPECT_EQ(physicsTest::damage.size(), 0u);
    EXPECT_EQ(Sparks(), 1);
    // Struck once: the wall stays in the surface list for the frames after.
    EXPECT_EQ(ozSaber_GetRecord(attacker)->surfaceHitCount, 1u);
}

// A sweep starts its spark interval at game time 0: a blow at 180 ms throws no spark, one at 200 ms does.
TEST_F(SaberTest, TheSparkIntervalOfANewSweepRunsFromGameTimeZero)
{
    vornThing* target = Target({2.3f, 2.3f, 1.0f});
    for (const uint32_t blowAt : {180u, 200u})
    {
        vornTime_gameTimeMs = blowAt - 20;
        Swing();
        Frame();
        EXPECT_EQ(Sparks(), blowAt >= OZSABER_SPARK_MS ? 1 : 0) << blowAt;
    }
    EXPECT_EQ(Damaged(target), 2);
}

// An anim class may name a joint the model does not have.
TEST_F(SaberTest, AJointTheModelLacksStopsTheSweep)
{
    vornThing* target = Target({2.3f, 2.3f, 1.0f});
    anim.joints[3] = 9;
    Swing();
    attacker->actor.light2Offset = {-1.0f, -1.0f, -1.0f};
    Frame(2);
    EXPECT_EQ(Damaged(target), 0);
    EXPECT_EQ(attacker->actor.light2Offset.x, -1.0f);
}

// Which spark a blow throws: a wall spark for a thing with type flag 0x100 or one that is no actor or
// player (and it still takes the blow), a blood spark for a body that takes it, a saber spark for a
// parry. The three kinds share the interval, so the wall spark leaves no room for the blood spark.
TEST_F(SaberTest, EachBlowThrowsTheSparkOfWhatItStruck)
{
    templates.push_back(levelKit::Template(VORNTHING_DEBRIS, 0.01f));
    templates.back().collideType = 0;
    vornThing* wall = &templates.back();
    templates.push_back(templates.back());
    vornThing* blood = &templates.back();
    templates.push_back(templates.back());
    vornThing* saber = &templates.back();
    ozPlayerInfo* rec = ozSaber_GetRecord(attacker);
    rec->wallSparks = wall;
    rec->bloodSparks = blood;
    rec->saberSparks = saber;
    auto count = [&](const vornThing* kind)
    {
        int n = 0;
        for (int32_t i = 0; i <= world->highestThing; ++i)
            n += world->things[i].type != VORNTHING_FREE && world->things[i].templ == kind;
        return n;
    };
    struct Case
    {
        const char* what;
        uint32_t type, typeFlags;
        float chance;
        int walls, bloods, sabers, blows;
    };
    const Case cases[] = {
        {"an actor", VORNTHING_ACTOR, 0, 0.0f, 0, 1, 0, 1},
        {"a player", VORNTHING_PLAYER, 0, 0.0f, 0, 1, 0, 1},
        {"an actor that only sparks", VORNTHING_ACTOR, OZSABER_TYPE_SPARKS_ONLY, 0.0f, 1, 0, 0, 1},
        {"a weapon thing", VORNTHING_WEAPON, 0, 0.0f, 1, 0, 0, -1}, // (no body: its damage is not counted here)
        {"a guard that parries", VORNTHING_ACTOR, OZSABER_TYPE_GUARD, 2.0f, 0, 0, 1, 0},
        {"a guard that misses", VORNTHING_ACTOR, OZSABER_TYPE_GUARD, 0.0f, 0, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        physicsTest::damage.clear();
        vornThing* target = Target({2.3f, 2.3f, 1.0f}, c.type);
        target->actor.typeFlags = c.typeFlags;
        target->actor.fov = -1.0f;
        target->actor.chance = c.chance;
        const tsVector3 angles{0.0f, 180.0f, 0.0f};
        tsMatrix_BuildRotate34(&target->orientation, &angles);
        const int walls = count(wall), bloods = count(blood), sabers = count(saber);
        vornTime_gameTimeMs += 1000; // past the spark interval
        attacker->gameFlags |= OZSABER_RESET_HITS;
        Swing();
        Frame();
        EXPECT_EQ(c.walls, count(wall) - walls) << c.what;
        EXPECT_EQ(c.bloods, count(blood) - bloods) << c.what;
        EXPECT_EQ(c.sabers, count(saber) - sabers) << c.what;
        if (c.blows >= 0)
        {
            EXPECT_EQ(c.blows, Damaged(target)) << c.what;
        }
        vornThing_FreeNow(target);
    }
}

// The blade stops at the end it reaches, also on a frame that takes no time (the game paused): at full
// length growing is over, at 0 the blade is out.
TEST_F(SaberTest, ABladeThatIsAtItsEndStopsThereInAFrameOfNoTime)
{
    vornTime_frameSeconds = 0.0f;
    struct Case
    {
        uint32_t moving;
        float length;
        uint32_t flagsAfter;
        float light;
    };
    const Case cases[] = {
        {OZSABER_GROWING, 0.12f, OZSABER_LIT, 0.6f},
        {OZSABER_SHRINKING, 0.0f, 0u, 0.0f},
        {OZSABER_GROWING, 0.06f, OZSABER_LIT | OZSABER_GROWING, 0.3f},
        {OZSABER_SHRINKING, 0.06f, OZSABER_LIT | OZSABER_SHRINKING, 0.3f},
    };
    for (const Case& c : cases)
    {
        attacker->gameFlags = OZSABER_LIT | c.moving;
        ozSaber_GetRecord(attacker)->bladeBeam.length = c.length;
        ozSaber_Update(attacker);
        EXPECT_EQ(c.flagsAfter, attacker->gameFlags & (OZSABER_LIT | OZSABER_GROWING | OZSABER_SHRINKING)) << c.length;
        EXPECT_FLOAT_EQ(c.length, Length());
        EXPECT_NEAR(c.light, Light(), 1e-5f) << c.length;
    }
}

// Items, explosions and particles do not stop the blade: the thing behind them takes the blow. Any
// other thing in front (a weapon thing here) stops it.
TEST_F(SaberTest, ItemsExplosionsAndParticlesLetTheBladeThrough)
{
    const std::pair<uint32_t, bool> cases[] = {
        {VORNTHING_ITEM, true}, {VORNTHING_EXPLOSION, true}, {VORNTHING_PARTICLE, true}, {VORNTHING_WEAPON, false}};
    for (const auto& [type, through] : cases)
    {
        physicsTest::damage.clear();
        vornThing* front = Target({2.3f, 2.25f, 1.0f}, type);
        vornThing* behind = Target({2.3f, 2.45f, 1.0f});
        attacker->gameFlags |= OZSABER_RESET_HITS;
        Swing();
        Frame();
        EXPECT_EQ(0, Damaged(front)) << type;
        EXPECT_EQ(through ? 1 : 0, Damaged(behind)) << type;
        vornThing_FreeNow(front);
        vornThing_FreeNow(behind);
    }
}

// The blade hits only while both its flag (the puppet's strike frames) and the sweep are on; a wall's
// spark stands a thousandth short of the wall, inside the room.
TEST_F(SaberTest, TheBladeHitsOnlyWithItsFlagAndTheSweepOnAndAWallsSparkStaysInside)
{
    vornThing* target = Target({2.3f, 2.3f, 1.0f});
    Swing();
    attacker->gameFlags &= ~OZSABER_MAY_HIT;
    Frame(2);
    EXPECT_EQ(0, Damaged(target));
    attacker->gameFlags |= OZSABER_MAY_HIT;
    Frame();
    EXPECT_EQ(1, Damaged(target));
    vornThing_FreeNow(target);
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (world->things[i].type != VORNTHING_FREE && world->things[i].templ == spark)
            vornThing_FreeNow(&world->things[i]);

    vornThing_SetPosition(attacker, {2.0f, 7.75f, 1.0f}); // the hand 0.25 from the far wall at y = 8
    vornTime_gameTimeMs += 1000;
    Frame();
    const vornThing* thrown = nullptr;
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (world->things[i].type != VORNTHING_FREE && world->things[i].templ == spark) thrown = &world->things[i];
    ASSERT_NE(nullptr, thrown);
    EXPECT_NEAR(7.999f, thrown->position.y, 2e-4f);
}
} // namespace
