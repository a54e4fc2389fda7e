// Explosions: the blast's share by distance with its floor, who is spared, hidden or pushed, the wall
// behind which an actor is safe, the light's ramps without a zero length to divide by, and the keywords.

#include "combatKit.h"

#include "vornTime.h"

namespace
{
struct SurfaceHit
{
    uint32_t surface;
    float amount;
    uint32_t damageClass;
};
std::vector<SurfaceHit> surfaceHits;

class ExplosionTest : public CombatTest
{
protected:
    ExplosionTest()
    {
        surfaceHits.clear();
        vornWorldHooks hooks = *vornWorld_GetHooks();
        hooks.things.surfaceMessageEx = [](int message, vornSurface* s, vornThing*, float amount, float damageClass)
        {
            if (message == VORNTHING_MSG_DAMAGED)
                surfaceHits.push_back({s->index, amount, static_cast<uint32_t>(damageClass)});
        };
        vornWorld_SetHooks(&hooks);
    }

    // A blast of damage 100, range 2 at a point of room 0, going off in its first frame.
    vornThing* Blast(tsVector3 at, uint32_t typeFlags = 0, float force = 0.0f)
    {
        vornThing e = levelKit::Template(VORNTHING_EXPLOSION, 0.0f);
        e.moveType = VORNTHING_MOVE_NONE;
        e.collideType = 0;
        e.controlType = VORNTHING_CONTROL_EXPLOSION;
        e.lifetimeMs = 1000;
        e.explosion.typeFlags = typeFlags | VORNEXPLOSION_BLAST_PENDING;
        e.explosion.damage = 100.0f;
        e.explosion.range = 2.0f;
        e.explosion.force = force;
        e.explosion.blastTimeMs = 1000;
        e.explosion.damageClass = VORNDAMAGE_FIRE;
        return Make(e, at, 0);
    }
};
} // namespace

TEST(vornExplosionShare, HalfTheRangeIsThreeQuartersAndTheEdgeIsTheFloor)
{
    const struct
    {
        float distance, range, share;
    } cases[] = {{0.0f, 2.0f, 1.0f}, {1.0f, 2.0f, 0.75f}, {1.8f, 2.0f, 0.25f}, {1.5f, 2.0f, 0.4375f},
                 {3.0f, 2.0f, 0.25f}, {1.0f, 0.0f, 0.25f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.share, vornExplosion_Share(c.distance, c.range)) << c.distance << "/" << c.range;
}

// The share is taken at the distance between the centres.
TEST_F(ExplosionTest, BlastDamagesBySharedDistanceAndSparesItsParent)
{
    Build(levelKit::Row(1, 8, 4, 3));
    vornThing* near = Actor(1000.0f, {2, 2, 1.5f});
    vornThing* half = Actor(1000.0f, {3, 2, 1.5f});
    vornThing* edge = Actor(1000.0f, {2, 3.8f, 1.5f});
    vornThing* blast = Blast({2, 2, 1.5f});
    Run(20, 1);
    EXPECT_FLOAT_EQ(900.0f, near->actor.health);
    EXPECT_FLOAT_EQ(925.0f, half->actor.health);
    EXPECT_FLOAT_EQ(975.0f, edge->actor.health) << "the floor, not 19%";
    EXPECT_EQ(0u, blast->explosion.typeFlags & VORNEXPLOSION_BLAST_PENDING) << "one blast only";
    Run(20, 5);
    EXPECT_FLOAT_EQ(975.0f, edge->actor.health);

    // The thrower is spared with 0x40.
    vornThing* spared = Blast({3, 2, 1.5f}, VORNEXPLOSION_SPARES_PARENT);
    spared->parent = half;
    spared->parentSignature = half->signature;
    Run(20, 1);
    EXPECT_FLOAT_EQ(925.0f, half->actor.health);
    EXPECT_LT(near->actor.health, 900.0f);
}

// Only physics things that take explosion pushes are pushed; the others are hurt just the same.
TEST_F(ExplosionTest, OnlyPushableThingsArePushed)
{
    Build(levelKit::Row(1, 8, 4, 3));
    vornThing* pushed = Actor(1000.0f, {3, 2, 1.5f});
    pushed->physics.flags = VORNPHYS_EXPLOSION_PUSH;
    vornThing* still = Actor(1000.0f, {1, 2, 1.5f});
    still->physics.flags = 0;
    Blast({2, 2, 1.5f}, 0, 10.0f);
    Run(20, 1);
    EXPECT_GT(pushed->physics.velocity.x, 0.0f) << "away from the blast";
    EXPECT_FLOAT_EQ(0.0f, tsVector_Length(still->physics.velocity));
    EXPECT_FLOAT_EQ(925.0f, still->actor.health);
}

// Behind a wall an actor within range takes nothing; the wall, which reports damage, is hit.
TEST_F(ExplosionTest, AWallShieldsAndIsDamaged)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(2, 2, 4, 3);
    Build(level);
    // Close the opening between the rooms into a reporting wall.
    vornSurface* wall = nullptr;
    for (uint32_t i = 0; i < world->sectors[0].surfaceCount; ++i)
    {
        vornSurface& s = world->sectors[0].firstSurface[i];
        if (s.adjoin)
        {
            s.adjoin->flags &= ~VORNADJOIN_PASSABLE;
            s.adjoin->mirror->flags &= ~VORNADJOIN_PASSABLE;
            s.flags |= VORNSURFACE_SOLID | VORNSURFACE_REPORTS;
            wall = &s;
        }
    }
    ASSERT_NE(nullptr, wall);
    vornThing* hidden = Actor(1000.0f, {1, 2, 1.5f});
    vornThing_MoveToSector(hidden, &world->sectors[0], 1);
    vornThing_SetPosition(hidden, {2.5f, 2, 1.5f});
    vornThing_MoveToSector(hidden, &world->sectors[1], 1);
    Blast({1.5f, 2, 1.5f});
    Run(20, 1);
    EXPECT_FLOAT_EQ(1000.0f, hidden->actor.health);
    bool wallHit = false;
    for (const SurfaceHit& h : surfaceHits)
        if (h.surface == wall->index)
        {
            wallHit = true;
            EXPECT_FLOAT_EQ(vornExplosion_Share(0.5f, 2.0f) * 100.0f, h.amount);
            EXPECT_EQ(VORNDAMAGE_FIRE, h.damageClass);
        }
    EXPECT_TRUE(wallHit);
}

// The light rises to the blast and falls after it; ramps of no length do not divide by zero.
TEST_F(ExplosionTest, LightRampsWithoutDividingByZero)
{
    Build(levelKit::Row(1));
    const struct
    {
        uint32_t lifetime, blast, remaining;
        float light;
    } cases[] = {{1000, 500, 1000, 0.0f}, {1000, 500, 750, 1.0f},  {1000, 500, 500, 2.0f}, {1000, 500, 250, 1.0f},
                 {1000, 0, 1000, 0.0f},   {1000, 0, 500, 1.0f},    {1000, 1000, 1000, 2.0f}, {0, 0, 0, 0.0f},
                 {500, 1000, 400, 0.8f}};
    for (const auto& c : cases)
    {
        vornThing* e = Blast({2, 2, 1.5f});
        e->flags |= VORNTHING_EMITS_LIGHT;
        e->explosion.typeFlags = VORNEXPLOSION_EXPANDING_LIGHT;
        e->explosion.maxLight = 2.0f;
        e->explosion.baseLight = 0.0f;
        e->explosion.initialLifetimeMs = c.lifetime;
        e->explosion.blastTimeMs = c.blast;
        e->lifetimeMs = c.remaining;
        vornExplosion_Tick(e);
        EXPECT_TRUE(std::isfinite(e->light));
        EXPECT_FLOAT_EQ(c.light, e->light) << c.lifetime << " " << c.blast << " " << c.remaining;
        vornThing_Destroy(e);
        Run(20, 1);
    }
}

TEST_F(ExplosionTest, KeywordsSetTheirFlagsAndAFifthDebrisIsIgnored)
{
    vornThing e = levelKit::Template(VORNTHING_EXPLOSION, 0.0f);
    vornThing debris = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
    (void)debris;
    const struct
    {
        const char* key;
        const char* value;
        int taken;
        uint32_t flags; // after the line
    } cases[] = {
        {"typeflags", "0x21", 1, 0x21},      {"range", "2.5", 1, 0x23},       {"range", "-1", 0, 0x23},
        {"damage", "nan", 0, 0x23},          {"damage", "40", 1, 0x27},       {"maxlight", "0.8", 1, 0x37},
        {"blasttime", "0.3", 1, 0x37},       {"blasttime", "-1", 0, 0x37},    {"flashrgb", "(255/128/0)", 1, 0x37},
        {"flashrgb", "(1/2)", 0, 0x37},      {"damageclass", "4", 1, 0x37},   {"debris", "a", 1, 0x37},
        {"debris", "b", 1, 0x37},            {"debris", "c", 1, 0x37},        {"debris", "d", 1, 0x37},
        {"debris", "e", 1, 0x37},            {"health", "3", 0, 0x37},
        // A pulling blast, a healing one and a darkening light take negative numbers; only numbers that
        // are not finite are refused.
        {"force", "-3", 1, 0x37},            {"force", "inf", 0, 0x37},       {"maxlight", "-0.5", 1, 0x37},
        {"maxlight", "nan", 0, 0x37},        {"damage", "-2", 1, 0x37},       {"damage", "-inf", 0, 0x37},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.taken, vornExplosion_ParseParam(&e, vornThing_FindKeyword(c.key), c.value)) << c.key << "=" << c.value;
        EXPECT_EQ(c.flags, e.explosion.typeFlags) << c.key << "=" << c.value;
    }
    EXPECT_FLOAT_EQ(2.5f, e.explosion.range);
    EXPECT_FLOAT_EQ(-2.0f, e.explosion.damage);
    EXPECT_FLOAT_EQ(-3.0f, e.explosion.force);
    EXPECT_FLOAT_EQ(-0.5f, e.explosion.maxLight);
    EXPECT_EQ(300u, e.explosion.blastTimeMs);
    EXPECT_EQ(255, e.explosion.flashRgb[0]);
    EXPECT_EQ(4u, e.explosion.damageClass);

    // Without cels to run the animation flag goes.
    vornThing plain = levelKit::Template(VORNTHING_EXPLOSION, 0.0f);
    plain.explosion.typeFlags = VORNEXPLOSION_ANIMATE;
    plain.lifetimeMs = 500;
    vornExplosion_Init(&plain);
    EXPECT_EQ(0u, plain.explosion.typeFlags & VORNEXPLOSION_ANIMATE);
    EXPECT_EQ(500u, plain.explosion.initialLifetimeMs);
}
