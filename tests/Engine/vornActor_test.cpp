// The actor keywords of templates and thing lines: their values, what is refused, and the routing of
// actors' and players' parameters to the reader once the actors are started.

#include "vornActor.h"

#include "Engine/engineKit.h"
#include "physicsTest.h"

#include "vornTemplate.h"

#include "stdConffile.h"

#include <vector>

// The tests hand text values to the actor keyword reader, contacts to the collision handlers, and
// blows, air time and skill to the actor rules, then read back return codes, fields, sounds and
// told events. The fixture starts the template module but leaves the actor module stopped, because
// the routing test has to see the reader missing before the start-up. Keyword tests call the
// reader directly with a keyword number, except the routing test, which goes through the thing
// module. The contact test records events in a shared list that has to be emptied before each
// contact. The later tests run on the engine and combat fixtures, with sounds gathered in a shared
// list that is likewise cleared between cases.
class vornActorTest : public PhysicsTest
{
protected:
    vornActorTest() { vornTemplate_Startup(); }
    // The actor shutdown runs after every test on this fixture, also where the actors were never
    // started or the test has already shut them down, so it has to cope with both. It comes before
    // the templates go, and the base fixture is torn down last.
    ~vornActorTest() override
    {
        vornActor_Shutdown();
        vornTemplate_Shutdown();
    }
};

TEST_F(vornActorTest, ActorKeywordsReadTheirValuesAndRefuseTheRest)
{
    vornThing t = levelKit::Template(VORNTHING_PLAYER, 0.25f);
    // The max health starts below the 120 that the health line gives, so the raise to 120 can be
    // seen.
    t.actor.maxHealth = 50.0f;
    struct Case
    {
        const char* key;
        const char* value;
        int taken;
    };
    // All rows write to the same thing in order, so a refused row such as health -1 comes after
    // the good one and would spoil its value if it were stored. An offset is refused with a number
    // short or with text after the closing bracket. An unknown weapon name still counts as taken,
    // while surfdrag and size are refused although their values are plain numbers, because they
    // are not actor keywords.
    const Case cases[] = {
        {"typeflags", "0x41", 1},        {"health", "120", 1},           {"health", "-1", 0},
        {"maxthrust", "6", 1},           {"maxthrust", "-6", 0},         {"maxrotthrust", "180", 1},
        {"jumpspeed", "1.5", 1},         {"jumpspeed", "high", 0},       {"eyeoffset", "(0/0.1/0.75)", 1},
        {"eyeoffset", "(0/0.75)", 0},    {"eyeoffset", "(0/0/1)x", 0},   {"fireoffset", "(0.1/0.2/0.3)", 1},
        {"minheadpitch", "-80", 1},      {"maxheadpitch", "80", 1},      {"chance", "-0.5", 1},
        {"fov", "0.7", 1},               {"error", "0.25", 1},           {"weapon", "none", 1},
        {"weapon2", "nosuchgun", 1},     {"surfdrag", "3", 0},           {"size", "1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.taken, vornActor_ParseParam(&t, vornThing_FindKeyword(c.key), c.value)) << c.key << "=" << c.value;
    // The flags are read as hexadecimal with the 0x prefix.
    EXPECT_EQ(0x41u, t.actor.typeFlags);
    // Health above the max health raises it; a refused value leaves the field as it was.
    EXPECT_FLOAT_EQ(120.0f, t.actor.health);
    EXPECT_FLOAT_EQ(120.0f, t.actor.maxHealth);
    EXPECT_FLOAT_EQ(6.0f, t.actor.maxThrust);
    EXPECT_FLOAT_EQ(180.0f, t.actor.maxRotThrust);
    EXPECT_FLOAT_EQ(1.5f, t.actor.jumpSpeed);
    EXPECT_FLOAT_EQ(0.1f, t.actor.eyeOffset.y);
    EXPECT_FLOAT_EQ(0.75f, t.actor.eyeOffset.z);
    EXPECT_FLOAT_EQ(0.3f, t.actor.fireOffset.z);
    EXPECT_FLOAT_EQ(-80.0f, t.actor.minHeadPitch);
    EXPECT_FLOAT_EQ(80.0f, t.actor.maxHeadPitch);
    EXPECT_FLOAT_EQ(-0.5f, t.actor.chance);
    EXPECT_FLOAT_EQ(0.7f, t.actor.fov);
    EXPECT_FLOAT_EQ(0.25f, t.actor.error);
    EXPECT_EQ(nullptr, t.actor.weapon);
    EXPECT_EQ(nullptr, t.actor.weapon2);

    // A max health below the health does not lower the health.
    EXPECT_EQ(1, vornActor_ParseParam(&t, vornThing_FindKeyword("maxhealth"), "100"));
    EXPECT_FLOAT_EQ(100.0f, t.actor.maxHealth);
    EXPECT_FLOAT_EQ(120.0f, t.actor.health);

    // A light on the actor makes the thing give light.
    EXPECT_EQ(0u, t.flags & VORNTHING_EMITS_LIGHT);
    EXPECT_EQ(1, vornActor_ParseParam(&t, vornThing_FindKeyword("lightintensity"), "0.4"));
    EXPECT_NE(0u, t.flags & VORNTHING_EMITS_LIGHT);
    // The flag is cleared so that the check after the offset line cannot pass on the bit the
    // intensity line set.
    t.flags = 0;
    EXPECT_EQ(1, vornActor_ParseParam(&t, vornThing_FindKeyword("lightoffset"), "(0/0/1)"));
    EXPECT_NE(0u, t.flags & VORNTHING_EMITS_LIGHT);
    EXPECT_FLOAT_EQ(1.0f, t.actor.lightOffset.z);
    // Reading the offset leaves the intensity from the earlier line in place.
    EXPECT_FLOAT_EQ(0.4f, t.actor.lightIntensity);
}

TEST_F(vornActorTest, TheThingModuleRoutesActorsAndPlayersToTheReaderOnceStarted)
{
    char key[] = "maxthrust";
    char value[] = "4";
    tConffileArg arg{key, value};
    vornThing player = levelKit::Template(VORNTHING_PLAYER, 0.25f);
    EXPECT_EQ(0, vornThing_ParseParam(&arg, &player)) << "no reader before the start-up";
    EXPECT_FLOAT_EQ(0.0f, player.actor.maxThrust);

    EXPECT_EQ(1, vornActor_Startup());
    // The refused second call leaves the reader installed, as the loop below still gets its values
    // through.
    EXPECT_EQ(0, vornActor_Startup()) << "a second start-up is refused";
    for (uint32_t type : {VORNTHING_PLAYER, VORNTHING_ACTOR})
    {
        vornThing t = levelKit::Template(type, 0.25f);
        EXPECT_EQ(1, vornThing_ParseParam(&arg, &t)) << type;
        EXPECT_FLOAT_EQ(4.0f, t.actor.maxThrust) << type;
    }
    // Other types' blocks are not an actor's.
    vornThing crate = levelKit::Template(VORNTHING_DEBRIS, 0.5f);
    EXPECT_EQ(0, vornThing_ParseParam(&arg, &crate));

    vornActor_Shutdown();
    // A fresh template is used, and the same key and value that were taken a moment ago are now
    // refused, so the shutdown alone makes the difference.
    vornThing again = levelKit::Template(VORNTHING_PLAYER, 0.25f);
    EXPECT_EQ(0, vornThing_ParseParam(&arg, &again));
}

// The numbers that may not be negative take 0 and refuse anything below it or not a number, leaving the
// field as it stood.
TEST_F(vornActorTest, NonNegativeNumbersTakeZeroAndRefuseBelowIt)
{
    struct Case
    {
        const char* key;
        // A pointer to member ties each keyword to the field it fills, so one loop can check all
        // five.
        float vornThingActor::*field;
    };
    const Case cases[] = {{"health", &vornThingActor::health},
                          {"maxhealth", &vornThingActor::maxHealth},
                          {"maxthrust", &vornThingActor::maxThrust},
                          {"maxrotthrust", &vornThingActor::maxRotThrust},
                          {"jumpspeed", &vornThingActor::jumpSpeed}};
    for (const Case& c : cases)
    {
        vornThing t = levelKit::Template(VORNTHING_ACTOR, 0.25f);
        const int keyword = vornThing_FindKeyword(c.key);
        // A keyword number of 0 or less is refused whatever its value, so without this check a
        // misspelt key would make the refusals below pass for the wrong reason.
        ASSERT_GT(keyword, 0) << c.key;
        // 7 is none of the values tried below, so any write to the field shows.
        t.actor.*c.field = 7.0f;
        for (const char* refused : {"-0.01", "-3", "fast", ""})
        {
            EXPECT_EQ(0, vornActor_ParseParam(&t, keyword, refused)) << c.key << "=" << refused;
            EXPECT_FLOAT_EQ(7.0f, t.actor.*c.field) << c.key << "=" << refused;
        }
        // Zero is the lowest value taken: -0.01 was refused just above, and 0 has to replace the
        // 7.
        EXPECT_EQ(1, vornActor_ParseParam(&t, keyword, "0")) << c.key;
        EXPECT_FLOAT_EQ(0.0f, t.actor.*c.field) << c.key;
        EXPECT_EQ(1, vornActor_ParseParam(&t, keyword, "2.5")) << c.key;
        EXPECT_FLOAT_EQ(2.5f, t.actor.*c.field) << c.key;
    }
}

// The offsets want all three numbers in their brackets; the light keywords make the thing give light
// only when their value was taken; the other numbers take any value but a non-number.
TEST_F(vornActorTest, MalformedValuesAreRefusedWithoutSideEffects)
{
    vornThing t = levelKit::Template(VORNTHING_ACTOR, 0.25f);
    t.actor.lightIntensity = 0.5f;
    // The three components differ from each other and from the numbers in the refused offsets, so
    // a value stored halfway through a bad offset would show. For example, "(1/2)" would turn x
    // from 9 into 1 if the numbers were written as they were read.
    const tsVector3 mark{9.0f, 8.0f, 7.0f};
    t.actor.eyeOffset = t.actor.fireOffset = t.actor.lightOffset = mark;
    struct Case
    {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"eyeoffset", "0/0/1"},        {"eyeoffset", "(0/0/1"},       {"eyeoffset", "(a/0/1)"},
        {"fireoffset", "(1/2)"},       {"fireoffset", "(1/2/3"},      {"lightoffset", "(1/2)"},
        {"lightoffset", "bright"},     {"lightintensity", "bright"},  {"lightintensity", ""},
        {"minheadpitch", "down"},      {"maxheadpitch", "up"},        {"error", "x"},
        {"fov", "wide"},               {"chance", "?"},               {"typeflags", "zz"},
    };
    // The block is copied after the marks are set and before the first refused line, as the state
    // the later checks compare with.
    const vornThingActor before = t.actor;
    for (const Case& c : cases)
        EXPECT_EQ(0, vornActor_ParseParam(&t, vornThing_FindKeyword(c.key), c.value)) << c.key << "=" << c.value;
    // Two bad offsets and two bad intensities were tried, and none of them may switch the light
    // on: the value has to be accepted before the flag is set.
    EXPECT_EQ(0u, t.flags & VORNTHING_EMITS_LIGHT);
    EXPECT_FLOAT_EQ(0.5f, t.actor.lightIntensity);
    for (const tsVector3* v : {&t.actor.eyeOffset, &t.actor.fireOffset, &t.actor.lightOffset})
    {
        EXPECT_FLOAT_EQ(mark.x, v->x);
        EXPECT_FLOAT_EQ(mark.z, v->z);
    }
    EXPECT_EQ(before.typeFlags, t.actor.typeFlags);
    EXPECT_FLOAT_EQ(before.minHeadPitch, t.actor.minHeadPitch);
    EXPECT_FLOAT_EQ(before.maxHeadPitch, t.actor.maxHeadPitch);
    EXPECT_FLOAT_EQ(before.fov, t.actor.fov);

    // Nothing to read, or no actor keyword at all.
    EXPECT_EQ(0, vornActor_ParseParam(&t, 0, "1"));
    EXPECT_EQ(0, vornActor_ParseParam(&t, -1, "1"));
    EXPECT_EQ(0, vornActor_ParseParam(nullptr, vornThing_FindKeyword("health"), "1"));
    // A null value has to be refused before it is read, for plain numbers, template names and
    // bracketed offsets alike.
    for (const char* key : {"health", "weapon", "explode", "eyeoffset"})
        EXPECT_EQ(0, vornActor_ParseParam(&t, vornThing_FindKeyword(key), nullptr)) << key;
}

namespace
{
// One call of the event hook. The thing pointers are only compared with those of the test's own
// things.
struct AIEvent
{
    vornThing* thing;
    int event;
    vornThing* other;
};
// The hook captures nothing, so it needs a list outside the test to write to.
std::vector<AIEvent> aiEvents;
} // namespace

// A contact that the bounce handled tells each AI-driven party (control type AI with an AI block) of
// the other; a thing without either hears nothing, and neither does anyone when the bounce declined.
TEST_F(vornActorTest, ContactsTellOnlyAIDrivenActors)
{
    Build(levelKit::Row(1));
    vornCollideHooks hooks{};
    hooks.aiSendEvent = [](vornThing* thing, int event, vornThing* other) { aiEvents.push_back({thing, event, other}); };
    vornCollide_SetHooks(&hooks);
    // The test puts no AI data here. The block only gives the things a non-null AI pointer with
    // suitable alignment.
    alignas(8) unsigned char brain[64] = {};
    vornAIActor* ai = reinterpret_cast<vornAIActor*>(brain);

    vornThing body = Body(VORNTHING_ACTOR);
    body.physics.flags = 0;
    // The two stand half a unit apart along x in the same sector, so a reaches b by moving towards
    // +x.
    vornThing* a = Make(body, {1, 2, 1.5f}, 0);
    vornThing* b = Make(body, {1.5f, 2, 1.5f}, 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    struct Setup
    {
        int32_t control;
        bool brain;
    };
    // Only the first of each pair counts as AI-driven.
    const Setup setups[] = {{VORNTHING_CONTROL_AI, true}, {VORNTHING_CONTROL_AI, false}, {VORNTHING_CONTROL_NONE, true}};
    for (const Setup& s : setups)
    {
        // Both conditions are needed: the AI control type without a block, or a block without the
        // control type, leaves the actor silent.
        const bool driven = s.control == VORNTHING_CONTROL_AI && s.brain;
        for (vornThing* t : {a, b})
        {
            t->controlType = s.control;
            t->aiActor = s.brain ? ai : nullptr;
        }
        // a moves into b.
        auto meet = [&](int reversed)
        {
            // The velocities and the remaining move are set afresh on each call, so that a contact
            // handled earlier cannot leave the pair already parting.
            a->physics.velocity = {2, 0, 0};
            b->physics.velocity = {-2, 0, 0};
            vornCollideHit hit{};
            hit.flags = VORNCOLLIDE_HIT_THING;
            hit.thing = b;
            // The normal points from b back to a. The velocity of a relative to b is 2 - (-2) = 4
            // along x, which gives -4 along the normal, so they are closing.
            hit.normal = {-1, 0, 0};
            hit.distance = 0.1f;
            a->moveRemaining = {0.05f, 0, 0};
            aiEvents.clear();
            // The hit describes a running into b in both orders. When b is passed first, the last
            // argument is 1 to say that the two are swapped.
            return reversed ? vornActor_CollideThing(b, a, &hit, 1) : vornActor_CollideThing(a, b, &hit, 0);
        };
        for (int reversed : {0, 1})
        {
            EXPECT_EQ(1, meet(reversed));
            if (driven)
            {
                // The size is asserted before the entries are read. Which party is told first is
                // left open: the checks only ask that each hears of the other and that they are
                // two different things.
                ASSERT_EQ(2u, aiEvents.size());
                EXPECT_EQ(VORNACTOR_EVENT_TOUCHED, aiEvents[0].event);
                EXPECT_EQ(VORNACTOR_EVENT_TOUCHED, aiEvents[1].event);
                EXPECT_EQ(aiEvents[0].thing, aiEvents[1].other);
                EXPECT_EQ(aiEvents[1].thing, aiEvents[0].other);
                EXPECT_NE(aiEvents[0].thing, aiEvents[1].thing);
            }
            else
                EXPECT_TRUE(aiEvents.empty()) << s.control << " " << s.brain;
        }
        // Only b driven: b alone hears, of a.
        a->controlType = VORNTHING_CONTROL_NONE;
        // Only a loses its AI here, while b keeps what the setup gave it, which shows that each
        // party is judged on its own.
        a->aiActor = nullptr;
        EXPECT_EQ(1, meet(0));
        if (driven)
        {
            ASSERT_EQ(1u, aiEvents.size());
            EXPECT_EQ(b, aiEvents[0].thing);
            EXPECT_EQ(a, aiEvents[0].other);
        }
        // Moving apart: the bounce declines and nobody hears.
        for (vornThing* t : {a, b})
        {
            // a gets its AI back first, since silence from an undriven actor would prove nothing
            // about a declined bounce.
            t->controlType = s.control;
            t->aiActor = s.brain ? ai : nullptr;
        }
        // The velocity of a relative to b is now -2 - 3 = -5 along x, or +5 along the normal, so
        // the pair is separating and the handler returns 0.
        a->physics.velocity = {-2, 0, 0};
        b->physics.velocity = {3, 0, 0};
        vornCollideHit apart{};
        apart.flags = VORNCOLLIDE_HIT_THING;
        apart.thing = b;
        apart.normal = {-1, 0, 0};
        apart.distance = 0.1f;
        aiEvents.clear();
        EXPECT_EQ(0, vornActor_CollideThing(a, b, &apart, 0));
        EXPECT_TRUE(aiEvents.empty());
    }

    // A wall: the driven actor hears it is blocked, with no other thing.
    vornSurface* wall = &world->surfaces[0];
    for (const Setup& s : setups)
    {
        a->controlType = s.control;
        a->aiActor = s.brain ? ai : nullptr;
        // Against the normal (-1, 0, 0) this velocity gives -0.5, so the actor is moving into the
        // wall.
        a->physics.velocity = {0.5f, 0, 0};
        a->moveRemaining = {0.05f, 0, 0};
        vornCollideHit hit{};
        hit.flags = VORNCOLLIDE_HIT_SURFACE;
        hit.surface = wall;
        hit.normal = {-1, 0, 0};
        hit.distance = 0.1f;
        aiEvents.clear();
        EXPECT_EQ(1, vornActor_CollideSurface(a, wall, &hit));
        if (s.control == VORNTHING_CONTROL_AI && s.brain)
        {
            ASSERT_EQ(1u, aiEvents.size());
            EXPECT_EQ(a, aiEvents[0].thing);
            EXPECT_EQ(VORNACTOR_EVENT_BLOCKED, aiEvents[0].event);
            // The event carries null in place of the other thing, so whoever receives a blocked
            // event cannot count on one.
            EXPECT_EQ(nullptr, aiEvents[0].other);
        }
        else
            EXPECT_TRUE(aiEvents.empty());
        // Leaving the wall: nothing to handle, nothing told.
        a->physics.velocity = {-0.5f, 0, 0};
        // The hit is the same as before and only the motion is turned round: +0.5 along the normal
        // means leaving.
        a->moveRemaining = {-0.05f, 0, 0};
        aiEvents.clear();
        EXPECT_EQ(0, vornActor_CollideSurface(a, wall, &hit));
        EXPECT_TRUE(aiEvents.empty());
    }
    for (vornThing* t : {a, b})
    {
        // The AI pointers lead to an array local to this test, so they are cleared before it goes
        // out of scope while the things are still waiting for the fixture's teardown.
        t->controlType = VORNTHING_CONTROL_NONE;
        t->aiActor = nullptr;
    }
}

// Template names in a level: a known one is that template, an unknown one or "none" leaves the actor
// without it, whatever an earlier line gave.
TEST_F(EngineTest, ActorTemplateKeywordsFindTheLevelsTemplatesByName)
{
    WriteAssets();
    // The order of the templates matters: gun and boom stand before guard, which names them, and
    // guard stands before scout, which is based on it. Scout overrides the weapon, the second
    // weapon and the explosion but gives no health, so the 40 has to come from guard.
    WriteBox("level.ozl", {"--rooms", "1", "--template", "gun none type=weapon", "--template",
                           "boom none type=explosion", "--template",
                           "guard none type=actor weapon=gun weapon2=gun explode=boom health=40", "--template",
                           "scout guard weapon=nosuchgun weapon2=none explode=nothing", "--thing", "guard a 0"});
    StartEngine();
    ASSERT_EQ(1, vornMain_OpenWorld("level.ozl")) << TestHost::errors;
    const vornThing* gun = vornTemplate_GetByName("gun");
    const vornThing* boom = vornTemplate_GetByName("boom");
    const vornThing* guard = vornTemplate_GetByName("guard");
    const vornThing* scout = vornTemplate_GetByName("scout");
    ASSERT_NE(nullptr, gun);
    ASSERT_NE(nullptr, boom);
    ASSERT_NE(nullptr, guard);
    ASSERT_NE(nullptr, scout);
    // The pointers are compared, so the keyword has to yield the level's own template and not an
    // equal copy.
    EXPECT_EQ(gun, guard->actor.weapon);
    EXPECT_EQ(gun, guard->actor.weapon2);
    EXPECT_EQ(boom, guard->actor.explode);
    EXPECT_FLOAT_EQ(40.0f, guard->actor.health);
    EXPECT_FLOAT_EQ(40.0f, scout->actor.health) << "the base template's values are kept";
    // Scout began with guard's gun, gun and boom. An unknown name, "none" and another unknown name
    // each have to replace the inherited pointer with null, not just leave it alone.
    EXPECT_EQ(nullptr, scout->actor.weapon);
    EXPECT_EQ(nullptr, scout->actor.weapon2);
    EXPECT_EQ(nullptr, scout->actor.explode);
    // The level's thing copies its template's actor block.
    const vornThing* a = vornThing_GetByIndex(0);
    ASSERT_NE(nullptr, a);
    // The thing's block holds the same pointers as its template's, so both refer to one gun and
    // one boom.
    EXPECT_EQ(gun, a->actor.weapon);
    EXPECT_EQ(boom, a->actor.explode);
}

// --- damage, death, breathing ---

#include "combatKit.h"

#include "vornTime.h"
#include "vornPuppet.h"
#include "tsKeyframe.h"
#include "tsPuppet.h"

using combatKit::Count;
using combatKit::played;

TEST_F(CombatTest, SkillScalesHealthAndMaxHealth)
{
    Build(levelKit::Row(1));
    const struct
    {
        int32_t skill;
        float health;
    } cases[] = {{0, 80.0f}, {1, 100.0f}, {2, 120.0f}};
    // The factors are 0.8, 1 and 1.2, so 100 becomes 80, 100 or 120.
    for (const auto& c : cases)
    {
        vornMode_block.difficulty = c.skill;
        // Each skill gets a new actor because scaling works on the current health: applied again
        // to the first one, the factors would multiply. The difficulty is set before the scaling
        // that depends on it.
        vornThing* t = Actor(100.0f);
        vornActor_ScaleForSkill(t);
        EXPECT_FLOAT_EQ(c.health, t->actor.health) << c.skill;
        EXPECT_FLOAT_EQ(c.health, t->actor.maxHealth) << c.skill;
    }
}

// Who hurts whom and how much counts: actors hurt each other at a tenth, falls and drowning count in
// full, an actor that takes only fall damage refuses the rest, and a dead one changes no more.
TEST_F(CombatTest, DamageCountsByAttackerClassAndTypeFlags)
{
    Build(levelKit::Row(1));
    struct Case
    {
        const char* name;
        uint32_t victimFlags;
        bool actorAttacker;
        uint32_t attackerFlags;
        uint32_t damageClass;
        // Both the value the call returns and the health the victim loses.
        float counted;
    };
    // Each blow is 20. From an actor it counts 20 x 0.1 = 2 and leaves 98, unless the attacker
    // carries the full-damage flag. Falls and drowning skip the tenth even when an actor is named
    // as the attacker.
    const Case cases[] = {
        {"shot by an actor", 0, true, 0, VORNDAMAGE_IMPACT, 2.0f},
        {"shot by a full-damage actor", 0, true, VORNACTOR_FULL_DAMAGE, VORNDAMAGE_IMPACT, 20.0f},
        {"a fall", 0, false, 0, VORNDAMAGE_FALL, 20.0f},
        {"an actor's fall", 0, true, 0, VORNDAMAGE_FALL, 20.0f},
        {"drowning by an actor", 0, true, 0, VORNDAMAGE_DROWNING, 20.0f},
        {"energy on a fall-only actor", VORNACTOR_FALL_DAMAGE_ONLY, false, 0, VORNDAMAGE_ENERGY, 0.0f},
        {"a fall on a fall-only actor", VORNACTOR_FALL_DAMAGE_ONLY, false, 0, VORNDAMAGE_FALL, 20.0f},
    };
    for (const Case& c : cases)
    {
        vornThing* victim = Actor(100.0f);
        victim->actor.typeFlags = c.victimFlags;
        // Without an actor attacker the call gets null, which stands for damage nobody dealt, and
        // the tenth does not apply.
        vornThing* attacker = c.actorAttacker ? Actor(100.0f, {1, 1, 1.5f}) : nullptr;
        if (attacker) attacker->actor.typeFlags = c.attackerFlags;
        const float counted = vornActor_Damage(victim, attacker, 20.0f, c.damageClass);
        EXPECT_FLOAT_EQ(c.counted, counted) << c.name;
        EXPECT_FLOAT_EQ(100.0f - c.counted, victim->actor.health) << c.name;
    }
    // A shot's damage is the shooter's: the root parent decides the tenth.
    vornThing* shooter = Actor(100.0f, {1, 1, 1.5f});
    vornThing* victim = Actor(100.0f);
    vornThing shotTemplate = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    vornThing* shot = Make(shotTemplate, {3, 3, 1.5f}, 0);
    shot->parent = shooter;
    // The signature is set along with the parent pointer, so that the link names this very
    // shooter.
    shot->parentSignature = shooter->signature;
    // The two damage calls return different things. A tenth of 30 is 3, so the health drops to 97
    // and this call returns the remaining 27, while the actor's own call returns what counted.
    EXPECT_FLOAT_EQ(27.0f, vornThing_Damage(victim, shot, 30.0f, VORNDAMAGE_IMPACT)) << "what is left of the amount";
    EXPECT_FLOAT_EQ(97.0f, victim->actor.health);

    // The dead take nothing more, and their health stays.
    victim->actor.health = 0.0f;
    // The call still returns the full 5 although the health does not move, so for a dead actor the
    // result is not the health lost.
    EXPECT_FLOAT_EQ(5.0f, vornActor_Damage(victim, nullptr, 5.0f, VORNDAMAGE_IMPACT));
    EXPECT_FLOAT_EQ(0.0f, victim->actor.health);
}

TEST_F(CombatTest, DrowningHitsAfterTwentySecondsThenEveryTwo)
{
    Build(levelKit::Row(1));
    world->sectors[0].flags |= VORNSECTOR_UNDERWATER;
    vornThing* t = Actor(100.0f);
    // The actor has to be below the surface, not floating at it, for its air to run out.
    t->physics.flags &= ~VORNPHYS_AT_WATER_SURFACE;
    std::vector<uint32_t> hits;
    uint32_t ms = 0;
    float health = t->actor.health;
    // The loop runs 225 ticks of 100 ms, long enough for the second hit but ending before a third
    // could fall due.
    for (; ms < 22500; ms += 100)
    {
        vornActor_AirTick(t, 100);
        if (t->actor.health != health)
        {
            EXPECT_FLOAT_EQ(health - 10.0f, t->actor.health);
            // The counter holds the start of the tick, so 100 is added to note the time at its
            // end.
            hits.push_back(ms + 100);
            health = t->actor.health;
        }
    }
    // After 200 ticks the air time is exactly 20000 ms and nothing happens yet. The 201st tick
    // passes the limit and hits at 20100, and twenty more ticks lead to the hit at 22100.
    EXPECT_EQ((std::vector<uint32_t>{20100, 22100}), hits) << "the first hit just past 20 s, the next 2 s later";
    EXPECT_EQ(2, Count(VORNACTOR_SND_DROWNING)) << "each hit is heard";

    // Breathing again: the sound says how long the breath was held.
    world->sectors[0].flags &= ~VORNSECTOR_UNDERWATER;
    const struct
    {
        uint32_t heldMs;
        // How many sounds of each kind one surfacing should play: the long holds give a gasp, the
        // middle ones a breath and the short ones neither.
        int gasps, breaths;
    } surfacings[] = {{19000, 1, 0}, {18001, 1, 0}, {12000, 0, 1}, {10001, 0, 1}, {10000, 0, 0}, {5000, 0, 0}};
    for (const auto& s : surfacings)
    {
        played.clear();
        // The held time is set directly instead of being ticked up. The 20 ms of the tick that
        // surfaces is not added to it, or the 10000 case would pass the ten-second limit and play
        // a breath.
        t->actor.airTimeMs = s.heldMs;
        vornActor_AirTick(t, 20);
        EXPECT_EQ(s.gasps, Count(VORNACTOR_SND_GASP)) << s.heldMs;
        EXPECT_EQ(s.breaths, Count(VORNACTOR_SND_BREATH)) << s.heldMs;
        // Surfacing empties the timer even when no sound is played, so the next dive starts from
        // zero.
        EXPECT_EQ(0u, t->actor.airTimeMs);
    }
    // Things that do not breathe never drown.
    world->sectors[0].flags |= VORNSECTOR_UNDERWATER;
    t->actor.typeFlags |= VORNACTOR_NO_BREATH;
    // One tick of 30 s is well past the drowning limit, yet the timer does not even start for an
    // actor with this flag.
    vornActor_AirTick(t, 30000);
    EXPECT_EQ(0u, t->actor.airTimeMs);
}

TEST_F(CombatTest, PainPicksItsVariantByTheHitAgainstTheHealthLeft)
{
    Build(levelKit::Row(1));
    vornThing* t = Actor(200.0f);
    const struct
    {
        float amount;
        uint32_t damageClass;
        int mode;
        // The fraction is 1.5 x amount / health, capped at 1. With 200 health, 30 gives 0.225, 50
        // gives 0.375, and 200 would give 1.5 and is cut to 1. The same actor serves all rows, so
        // playing the sound must not take any health.
        float fraction; // < 0: nothing plays
    } cases[] = {
        {30.0f, VORNDAMAGE_IMPACT, VORNACTOR_SND_HURT_IMPACT, 0.225f},
        {2.0f, VORNDAMAGE_IMPACT, VORNACTOR_SND_HURT_IMPACT, -1.0f},
        {3.0f, VORNDAMAGE_FIRE, VORNACTOR_SND_HURT_FIRE, 0.0225f},
        {200.0f, VORNDAMAGE_ENERGY, VORNACTOR_SND_HURT_ENERGY, 1.0f},
        {50.0f, VORNDAMAGE_DROWNING, VORNACTOR_SND_DROWNING, 0.375f},
        {50.0f, VORNDAMAGE_FALL, VORNACTOR_SND_HURT_IMPACT, 0.375f},
    };
    for (const auto& c : cases)
    {
        played.clear();
        vornActor_PainSound(t, c.amount, c.damageClass);
        if (c.fraction < 0.0f)
        {
            EXPECT_TRUE(played.empty()) << c.amount;
            continue;
        }
        // Stops the test when nothing was played, before the first entry is read.
        ASSERT_EQ(1u, played.size()) << c.amount;
        EXPECT_EQ(c.mode, played[0].mode);
        // The expected variant comes from the same chooser with the same variants, so this checks
        // the fraction passed to it and not how the chooser divides its range.
        EXPECT_EQ(vornSoundClass_ChooseByFraction(combatKit::VARIANTS, c.fraction), played[0].variant) << c.amount;
    }
}

TEST_F(CombatTest, DeathSoundAndSubmodeFollowTheHealthTheBlowLeft)
{
    Build(levelKit::Row(1));
    // A puppet whose two deaths are keyframes of their own, so the track the death plays tells which.
    tsKeyframe deaths[2]{};
    for (tsKeyframe& k : deaths)
    {
        // Ten frames at 15 per second give each death a length of two thirds of a second.
        k.fps = 15.0f;
        k.frames = 10;
    }
    vornAnimClass puppet{};
    puppet.modes[0][VORNACTOR_PUPPET_DEATH].keyframe = &deaths[0];
    puppet.modes[0][VORNACTOR_PUPPET_DEATH2].keyframe = &deaths[1];
    const struct
    {
        // The choice follows health minus blow before it is held at 0: 10 - 15 = -5 is the first
        // death, 10 - 25 = -15 the second, and the switch lies just below -10. Drowning and falls
        // have sounds of their own and show the second death.
        float health, blow;
        uint32_t damageClass;
        int sound;
        int death; // 0: "death", 1: "death2"
    } cases[] = {
        {10.0f, 25.0f, VORNDAMAGE_IMPACT, VORNACTOR_SND_DEATH2, 1},
        {10.0f, 15.0f, VORNDAMAGE_IMPACT, VORNACTOR_SND_DEATH1, 0},
        {10.0f, 20.0f, VORNDAMAGE_IMPACT, VORNACTOR_SND_DEATH1, 0}, // exactly -10 is still the first death
        {10.0f, 20.01f, VORNDAMAGE_IMPACT, VORNACTOR_SND_DEATH2, 1},
        {10.0f, 50.0f, VORNDAMAGE_DROWNING, VORNACTOR_SND_DROWNED, 1},
        {10.0f, 50.0f, VORNDAMAGE_FALL, VORNACTOR_SND_SPLATTERED, 1},
    };
    for (const auto& c : cases)
    {
        played.clear();
        vornThing* t = Actor(c.health);
        // The class is set before the puppet state is made, and the mixer and the thing's render
        // part are linked to each other before the blow, so that the death has a track to play on.
        t->animClass = &puppet;
        vornPuppet_NewState(t);
        tsPuppet mixer{};
        mixer.thing = &t->render;
        t->render.puppet = &mixer;
        // The result is the full blow, 25 for example, although the actor had only 10 health to
        // lose.
        const float counted = vornActor_Damage(t, nullptr, c.blow, c.damageClass);
        EXPECT_FLOAT_EQ(c.blow, counted) << "the whole blow counts";
        EXPECT_FLOAT_EQ(0.0f, t->actor.health);
        EXPECT_EQ(1, Count(c.sound)) << c.blow;
        EXPECT_EQ(VORNACTOR_DYING_MS, t->lifetimeMs) << "dying, a corpse after a second";
        EXPECT_EQ(VORNTHING_ACTOR, t->type);
        // The track number is checked against the range before it is used as an index, so a death
        // that started no animation shows up as a mismatch instead of a stray read.
        const int track = t->puppet ? t->puppet->spareTrack : -1;
        const tsKeyframe* shown = track >= 0 && track < TSPUPPET_MAX_TRACKS ? mixer.tracks[track].keyframe : nullptr;
        EXPECT_EQ(&deaths[c.death], shown) << c.blow;
        // The state is freed while its class is still set. The pointers are cleared afterwards
        // because the mixer ends with this pass of the loop and the class with the test, while the
        // thing stays in the world.
        vornPuppet_FreeState(t);
        t->animClass = nullptr;
        t->render.puppet = nullptr;
    }
}

// Dying ends in a corpse; a corpse that runs out while in view stays another 3 s, again and again,
// and goes once it was not drawn in the previous frame.
TEST_F(CombatTest, ACorpseVanishesOnlyOutOfSight)
{
    Build(levelKit::Row(1));
    vornThing* t = Actor(5.0f);
    vornActor_Damage(t, nullptr, 10.0f, VORNDAMAGE_IMPACT);
    // The dying time has to run out first, as the blow leaves the thing an actor and only the
    // expiry turns it into a corpse.
    Run(100, 10);
    ASSERT_EQ(VORNTHING_CORPSE, t->type);
    EXPECT_NE(0u, t->flags & VORNTHING_DEAD);
    // The corpse has its own full lifetime, of which less than a second may have gone by now.
    EXPECT_GT(t->lifetimeMs, VORNACTOR_CORPSE_MS - 1000u);
    // Kept because a freed slot can be used again: the pointer alone does not tell whether this is
    // still the same corpse.
    const uint32_t signature = t->signature;
    // In view for three retries.
    t->lifetimeMs = 1;
    for (int retry = 0; retry < 3; ++retry)
    {
        // A corpse drawn one frame back counts as in view. The mark is renewed before each run,
        // since the frame counter moves on.
        t->lastDrawnFrame = vornTime_frameCounter - 1;
        Run(1, 1);
        ASSERT_EQ(signature, t->signature);
        EXPECT_EQ(VORNACTOR_CORPSE_RETRY_MS, t->lifetimeMs) << retry;
        // Brings the corpse back to the brink of expiry, for the next retry and, after the last
        // one, for the unseen case below.
        t->lifetimeMs = 1;
    }
    // Five frames back is no longer the previous frame, so this time the expiry removes the
    // corpse.
    t->lastDrawnFrame = vornTime_frameCounter - 5;
    Run(1, 2);
    // Either an invalid slot or one with another signature counts as gone.
    EXPECT_FALSE(vornThing_IsValid(t) && t->signature == signature) << "gone once unseen";
}
