// The actor keywords of templates and thing lines: their values, what is refused, and the routing of
// actors' and players' parameters to the reader once the actors are started.

#include "vornActor.h"

#include "physicsTest.h"

#include "vornTemplate.h"

#include "stdConffile.h"

class vornActorTest : public PhysicsTest
{
protected:
    vornActorTest() { vornTemplate_Startup(); }
    ~vornActorTest() override
    {
        vornActor_Shutdown();
        vornTemplate_Shutdown();
    }
};

TEST_F(vornActorTest, ActorKeywordsReadTheirValuesAndRefuseTheRest)
{
    vornThing t = levelKit::Template(VORNTHING_PLAYER, 0.25f);
    t.actor.maxHealth = 50.0f;
    struct Case
    {
        const char* key;
        const char* value;
        int taken;
    };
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
    t.flags = 0;
    EXPECT_EQ(1, vornActor_ParseParam(&t, vornThing_FindKeyword("lightoffset"), "(0/0/1)"));
    EXPECT_NE(0u, t.flags & VORNTHING_EMITS_LIGHT);
    EXPECT_FLOAT_EQ(1.0f, t.actor.lightOffset.z);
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
    vornThing again = levelKit::Template(VORNTHING_PLAYER, 0.25f);
    EXPECT_EQ(0, vornThing_ParseParam(&arg, &again));
}
