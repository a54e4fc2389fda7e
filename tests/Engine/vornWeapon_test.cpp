// Shots: rays and their decay and trails, catch-up shots of repeated fire, sticking, arming, bouncing,
// deflection and expiry; the weapon keywords; the fire control's messages to the weapon scripts, the
// selection, the next/previous search and the option lines of a player profile.

#include "combatKit.h"
#include "inventoryWorld.h"

#include "vornTime.h"

#include "vornAI.h"
#include "vornCamera.h"
#include "vornMode.h"

#include "vornTemplate.h"

#include "stdConffile.h"
#include "stdRandom.h"
#include "stdControl.h"

#include "platEvents.h"
#include "platTest.h"

#include "support/testFolder.h"

#include <cmath>
#include <fstream>

namespace
{
using combatKit::Count;

struct Fired
{
    vornThing* projectile;
    float late;
    bool sound;
};
std::vector<Fired> fired;

class WeaponTest : public CombatTest
{
protected:
    WeaponTest()
    {
        fired.clear();
        vornWeaponNetHooks hooks{};
        hooks.syncMode = [] { return 1; };
        hooks.sendFire = [](vornThing*, vornThing*, const tsVector3*, const tsVector3*, vornSound* sound, int, float,
                            uint32_t, float late, vornThing* projectile) { fired.push_back({projectile, late, sound != nullptr}); };
        vornWeapon_SetNetHooks(&hooks);
        vornWeapon_ResetState();
        vornTime_gameTimeSeconds = 100.0f;
    }
    ~WeaponTest() override { vornWeapon_SetNetHooks(nullptr); }

    // A shot template that does not move by itself.
    static vornThing Shot(uint32_t typeFlags)
    {
        vornThing t = levelKit::Template(VORNTHING_WEAPON, 0.0f);
        t.moveType = VORNTHING_MOVE_NONE;
        t.weapon.typeFlags = typeFlags;
        return t;
    }

    vornThing* Ray(float damage, float rate, float minDamage, float range)
    {
        vornThing shot = Shot(VORNWEAPON_RAY | VORNWEAPON_DECAYS);
        shot.weapon.damage = damage;
        shot.weapon.rate = rate;
        shot.weapon.minDamage = minDamage;
        shot.weapon.range = range;
        shot.weapon.damageClass = VORNDAMAGE_ENERGY;
        templates.push_back(shot);
        tsMatrix34 along;
        const tsVector3 x{1, 0, 0};
        tsMatrix_BuildFromLook34(&along, &x);
        const tsVector3 from{0.5f, 2, 1.5f};
        return vornThing_CreateFromTemplate(&templates.back(), &from, &along, &world->sectors[0], nullptr);
    }
};
} // namespace

// A projectile in flight loses its rate per second down to its floor only when it decays.
TEST_F(WeaponTest, AProjectilesDamageDecaysInFlightOnlyWithTheDecayFlag)
{
    Build(levelKit::Row(1, 16, 4, 3));
    const struct
    {
        uint32_t flags;
        float damage, after; // min damage 4, rate 3 per second, one second in flight
    } cases[] = {{VORNWEAPON_DECAYS, 10.0f, 7.0f}, {VORNWEAPON_DECAYS, 5.0f, 4.0f}, {VORNWEAPON_DECAYS, 3.0f, 3.0f},
                 {0, 10.0f, 10.0f}};
    for (const auto& c : cases)
    {
        vornThing shot = Shot(c.flags);
        shot.weapon.damage = c.damage;
        shot.weapon.rate = 3.0f;
        shot.weapon.minDamage = 4.0f;
        templates.push_back(shot);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        const tsVector3 at{0.5f, 2, 1.5f};
        vornThing* w = vornThing_CreateFromTemplate(&templates.back(), &at, &identity, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, w);
        vornWeapon_ThingTick(w, 1.0f);
        EXPECT_FLOAT_EQ(c.after, w->weapon.damage) << c.flags << " " << c.damage;
        vornThing_Destroy(w);
    }
}

// A decaying ray loses its rate per unit of distance down to its floor.
TEST_F(WeaponTest, RayDamageDecaysWithDistanceToItsFloor)
{
    Build(levelKit::Row(1, 16, 4, 3));
    const struct
    {
        float distance; // from the ray's start to the victim's surface
        float damage;
    } cases[] = {{6.0f, 8.0f}, {10.0f, 5.0f}, {2.0f, 16.0f}};
    for (const auto& c : cases)
    {
        vornThing* victim = Actor(100.0f, {0.5f + c.distance + 0.2f, 2, 1.5f});
        vornThing* ray = Ray(20.0f, 2.0f, 5.0f, 15.0f);
        ASSERT_NE(nullptr, ray);
        vornWeapon_ThingTick(ray, 0.02f);
        EXPECT_NEAR(100.0f - c.damage, victim->actor.health, 1e-3f) << c.distance;
        EXPECT_NE(0u, ray->flags & VORNTHING_REMOVE) << "a ray lives one frame";
        Run(20, 1);
        vornThing_Destroy(victim);
        Run(20, 1);
    }
}

// A trail whose element size would never let the walk end makes nothing, and a long one is capped, the
// wandering ray's chain (which starts at the muzzle) as the straight trail.
TEST_F(WeaponTest, TrailsSkipTinyElementsAndCapTheirCount)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(1, 16, 4, 3);
    level.thingCapacity = 400;
    Build(level);
    vornThing element = Shot(0);
    element.type = VORNTHING_DEBRIS;
    templates.push_back(element);
    vornThing* trailThing = &templates.back();
    const struct
    {
        bool wandering;
        float size;
        int made;
    } cases[] = {{false, 0.0f, 0},  {false, -1.0f, 0}, {false, std::nanf(""), 0}, {false, 1.0f, 14},
                 {false, 0.01f, VORNWEAPON_MAX_ELEMENTS},  {true, 0.0f, 0},   {true, 1.0f, 15},
                 {true, 0.01f, VORNWEAPON_MAX_ELEMENTS}};
    for (const auto& c : cases)
    {
        vornThing* ray = Ray(0.0f, 0.0f, 0.0f, 15.0f);
        ray->weapon.typeFlags |= VORNWEAPON_TRAIL;
        ray->weapon.trailThing = trailThing;
        ray->weapon.elementSize = c.size;
        ray->weapon.trailCylRadius = 10.0f; // a wandering chain never heads back: it runs along the ray
        ray->weapon.trailRandAngle = 0.0f;
        int count = 0;
        if (c.wandering) vornWeapon_FireWanderingRay(ray);
        else vornWeapon_FireRay(ray);
        for (int32_t i = 0; i <= world->highestThing; ++i)
            if (vornThing* t = vornThing_GetByIndex(i); t && t->type == VORNTHING_DEBRIS && !(t->flags & VORNTHING_REMOVE))
            {
                ++count;
                vornThing_Destroy(t);
            }
        EXPECT_EQ(c.made, count) << c.size << (c.wandering ? " wandering" : "");
        Run(20, 1);
    }
}

// A wandering ray's chain crosses into the next room with the ray: each element is filed in the sector
// that holds it, found from the ray's own stretch.
TEST_F(WeaponTest, AWanderingRaysTrailIsFiledInTheSectorThatHoldsEachElement)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(2, 8, 4, 3);
    level.thingCapacity = 100;
    Build(level);
    vornThing element = Shot(0);
    element.type = VORNTHING_DEBRIS;
    templates.push_back(element);
    vornThing* trailThing = &templates.back();
    vornThing* ray = Ray(0.0f, 0.0f, 0.0f, 14.0f);
    ray->weapon.typeFlags |= VORNWEAPON_TRAIL | VORNWEAPON_WANDERING_RAY;
    ray->weapon.trailThing = trailThing;
    ray->weapon.elementSize = 1.0f;
    ray->weapon.trailCylRadius = 10.0f; // the chain never heads back: it runs along the ray
    ray->weapon.trailRandAngle = 0.0f;
    vornWeapon_FireWanderingRay(ray);
    int inFirst = 0, inSecond = 0;
    for (int32_t i = 0; i <= world->highestThing; ++i)
        if (vornThing* t = vornThing_GetByIndex(i); t && t->type == VORNTHING_DEBRIS && !(t->flags & VORNTHING_REMOVE))
        {
            ASSERT_NE(nullptr, t->sector);
            EXPECT_EQ(t->position.x < 8.0f ? 0u : 1u, t->sector->index) << t->position.x;
            (t->sector->index == 0 ? inFirst : inSecond) += 1;
        }
    EXPECT_GT(inFirst, 0);
    EXPECT_GT(inSecond, 0);
}

// Three and a half intervals after the previous shot, two catch-up shots go out 1.5 and 0.5 intervals
// late before the main shot, which starts with the last one; a tiny rate asks for no more than the cap.
TEST_F(WeaponTest, RepeatFireCatchesUpMissedShotsWithinACap)
{
    Build(levelKit::Row(1));
    vornThing* shooter = Actor(100.0f);
    templates.push_back(Shot(0));
    vornThing* shot = &templates.back();
    vornWeapon_SetFireRate(shooter, 0.1f);
    ASSERT_NE(nullptr, vornWeapon_FireAimed(shooter, shot, nullptr, -1, nullptr, nullptr, 1.0f, VORNWEAPON_FIRE_REPEAT,
                                            0.0f, 0.0f));
    ASSERT_EQ(1u, fired.size());
    fired.clear();
    vornTime_gameTimeSeconds += 0.35f;
    vornWeapon_FireAimed(shooter, shot, nullptr, -1, nullptr, nullptr, 1.0f, VORNWEAPON_FIRE_REPEAT, 0.0f, 0.0f);
    ASSERT_EQ(3u, fired.size());
    EXPECT_NEAR(0.15f, fired[0].late, 1e-4f);
    EXPECT_NEAR(0.05f, fired[1].late, 1e-4f);
    EXPECT_NEAR(0.05f, fired[2].late, 1e-4f) << "the main shot starts with the last catch-up shot";

    fired.clear();
    vornWeapon_SetFireRate(shooter, 0.0001f);
    vornTime_gameTimeSeconds += 1.0f;
    vornWeapon_FireAimed(shooter, shot, nullptr, -1, nullptr, nullptr, 1.0f, VORNWEAPON_FIRE_REPEAT, 0.0f, 0.0f);
    EXPECT_EQ(static_cast<size_t>(VORNWEAPON_MAX_CATCH_UP + 1), fired.size());

    // Without the repeat flag the previous shot is forgotten: no catch-up next time.
    fired.clear();
    vornWeapon_FireAimed(shooter, shot, nullptr, -1, nullptr, nullptr, 1.0f, 0, 0.0f, 0.0f);
    vornWeapon_SetFireRate(shooter, 0.1f);
    vornTime_gameTimeSeconds += 1.0f;
    vornWeapon_FireAimed(shooter, shot, nullptr, -1, nullptr, nullptr, 1.0f, VORNWEAPON_FIRE_REPEAT, 0.0f, 0.0f);
    EXPECT_EQ(2u, fired.size());
}

// A shot that arms on touch goes on moving, and goes off 550 ms later with its explode template.
TEST_F(WeaponTest, AGrenadeArmsOnTouchAndGoesOffLater)
{
    Build(levelKit::Row(1));
    vornThing* victim = Actor(100.0f);
    vornThing blast = levelKit::Template(VORNTHING_EXPLOSION, 0.0f);
    blast.moveType = VORNTHING_MOVE_NONE;
    blast.lifetimeMs = 10000;
    templates.push_back(blast);
    vornThing grenade = Shot(VORNWEAPON_ARMS_ON_TOUCH);
    grenade.weapon.explode = &templates.back();
    grenade.collideSize = 0.05f;
    vornThing_PlaceChanged(&grenade);
    vornThing* g = Make(grenade, {1, 2, 1.5f}, 0);
    vornCollideHit hit{};
    hit.flags = VORNCOLLIDE_HIT_THING;
    hit.thing = victim;
    hit.normal = {-1, 0, 0};
    EXPECT_EQ(0, vornWeapon_HitThing(g, victim, &hit, 0)) << "the move goes on";
    EXPECT_EQ(VORNWEAPON_ARMED_MS, g->lifetimeMs);
    EXPECT_FLOAT_EQ(0.0f, g->collideSize);
    auto explosions = [&]
    {
        int n = 0;
        for (int32_t i = 0; i <= world->highestThing; ++i)
            if (vornThing* t = vornThing_GetByIndex(i); t && t->type == VORNTHING_EXPLOSION) ++n;
        return n;
    };
    Run(50, 10);
    EXPECT_EQ(0, explosions());
    Run(50, 2);
    EXPECT_EQ(1, explosions());

    // Without the flag a lifetime's end only removes the shot.
    vornThing* plain = Make(Shot(0), {1, 2, 1.5f}, 0);
    plain->lifetimeMs = 40;
    Run(50, 2);
    EXPECT_EQ(1, explosions());
    EXPECT_FALSE(vornThing_IsValid(plain) && plain->type == VORNTHING_WEAPON);
}

// A sticky shot that reaches a wall ends attached to it, its up axis along the wall's normal, and
// sector thrust no longer moves it.
TEST_F(WeaponTest, AStickyShotEndsAttachedAndAligned)
{
    Build(levelKit::Row(1));
    vornThing sticky = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    sticky.weapon.typeFlags = VORNWEAPON_STICKS;
    // Its floor is whatever its up axis turned to, within its height: the wall it stuck to.
    sticky.physics.flags = VORNPHYS_ORIENTED_FLOOR_SEARCH;
    sticky.physics.height = 0.05f;
    vornThing* s = Make(sticky, {2, 3.5f, 1.5f}, 0);
    s->physics.velocity = {0, 4, 0};
    Run(20, 20);
    ASSERT_NE(0u, s->attachFlags & VORNTHING_ON_SURFACE)
        << s->position.x << " " << s->position.y << " " << s->physics.velocity.y << " " << s->attachFlags;
    const auto* wall = static_cast<const vornSurface*>(s->attachedTo);
    EXPECT_NEAR(-1.0f, wall->face.normal.y, 1e-4f);
    EXPECT_NEAR(wall->face.normal.y, s->orientation.up.y, 1e-3f);
    EXPECT_NE(0u, s->physics.flags & VORNPHYS_NO_SECTOR_THRUST);
    EXPECT_FLOAT_EQ(0.0f, tsVector_Length(s->physics.velocity));
}

// A sticky shot that strikes a wall or a thing stops its "create" sound alone: its other sounds (its
// armed hum) go on.
TEST_F(WeaponTest, AStickyShotStopsOnlyItsCreateSound)
{
    static std::vector<std::pair<vornThing*, vornSound*>> stopped;
    stopped.clear();
    vornSoundClassPlayer player = *vornSoundClass_GetPlayer();
    player.stopThingSounds = [](vornThing* thing, vornSound* sound) { stopped.push_back({thing, sound}); };
    vornSoundClass_SetPlayer(&player);
    Build(levelKit::Row(1));
    vornSurface* wall = nullptr;
    for (uint32_t i = 0; i < world->sectors[0].surfaceCount && !wall; ++i)
        if (world->sectors[0].firstSurface[i].face.normal.x < -0.5f) wall = &world->sectors[0].firstSurface[i];
    ASSERT_NE(nullptr, wall);
    vornThing* target = Make(levelKit::Template(VORNTHING_DEBRIS, 0.2f), {2, 2, 1.5f}, 0); // not an actor
    const vornSound* create = ear.soundClass.modes[VORNWEAPON_SND_CREATE]->sound;
    for (const bool onWall : {true, false})
    {
        stopped.clear();
        vornThing* w = Make(Shot(VORNWEAPON_STICKS), {3.5f, 2, 1.5f}, 0);
        w->moveType = VORNTHING_MOVE_PHYSICS;
        w->soundClass = &ear.soundClass;
        vornCollideHit hit{};
        if (onWall)
        {
            hit.flags = VORNCOLLIDE_HIT_SURFACE;
            hit.surface = wall;
            hit.normal = wall->face.normal;
            vornWeapon_HitSurface(w, wall, &hit);
        }
        else
        {
            hit.flags = VORNCOLLIDE_HIT_THING;
            hit.thing = target;
            hit.normal = {1, 0, 0};
            vornWeapon_HitThing(w, target, &hit, 0);
        }
        ASSERT_EQ(1u, stopped.size()) << onWall;
        EXPECT_EQ(w, stopped[0].first);
        EXPECT_EQ(create, stopped[0].second) << "only the first sound of \"create\"";
    }
    vornSoundClass_SetPlayer(nullptr);
}

// Bouncing off any surface happens twice; after that the shot does what it would without the flag.
TEST_F(WeaponTest, BouncesAreCounted)
{
    Build(levelKit::Row(1));
    vornSurface* wall = nullptr;
    for (uint32_t i = 0; i < world->sectors[0].surfaceCount && !wall; ++i)
        if (world->sectors[0].firstSurface[i].face.normal.x < -0.5f) wall = &world->sectors[0].firstSurface[i];
    ASSERT_NE(nullptr, wall);
    const struct
    {
        uint32_t flags;
        uint32_t wallFlags;
        int bounces;
    } cases[] = {{VORNWEAPON_BOUNCES_TWICE | VORNWEAPON_EXPLODES, 0, 2},
                 {VORNWEAPON_DEFLECTABLE | VORNWEAPON_EXPLODES, VORNWEAPON_SURFACE_BOUNCE, 6},
                 {VORNWEAPON_DEFLECTABLE | VORNWEAPON_EXPLODES, 0, 0}};
    for (const auto& c : cases)
    {
        const uint32_t flags = wall->flags;
        wall->flags |= c.wallFlags;
        vornThing* w = Make(Shot(c.flags | VORNWEAPON_SPARES_PARENT), {3.5f, 2, 1.5f}, 0);
        w->moveType = VORNTHING_MOVE_PHYSICS;
        int bounced = 0;
        for (int i = 0; i < 10 && !(w->flags & VORNTHING_REMOVE); ++i)
        {
            w->physics.velocity = {3, 0, 0};
            vornCollideHit hit{};
            hit.flags = VORNCOLLIDE_HIT_SURFACE;
            hit.surface = wall;
            hit.normal = wall->face.normal;
            vornWeapon_HitSurface(w, wall, &hit);
            if (!(w->flags & VORNTHING_REMOVE)) ++bounced;
        }
        EXPECT_EQ(c.bounces, bounced) << c.flags;
        if (c.bounces)
        {
            EXPECT_EQ(0u, w->weapon.typeFlags & VORNWEAPON_SPARES_PARENT) << "a bounce clears it";
        }
        wall->flags = flags;
        Run(20, 1);
    }
}

// An actor with chance 1 and fov -1 turns every deflectable shot back and becomes its parent.
TEST_F(WeaponTest, AFullChanceActorDeflectsEveryShot)
{
    Build(levelKit::Row(1));
    vornThing* guard = Actor(100.0f);
    guard->actor.typeFlags = VORNACTOR_CAN_DEFLECT;
    guard->actor.chance = 1.0f;
    guard->actor.fov = -1.0f;
    for (int i = 0; i < 20; ++i)
    {
        vornThing* w = Make(Shot(VORNWEAPON_DEFLECTABLE | VORNWEAPON_SPARES_PARENT), {1.7f, 2, 1.5f}, 0);
        w->moveType = VORNTHING_MOVE_PHYSICS;
        w->weapon.damage = 10.0f;
        w->physics.mass = 0.1f;
        w->physics.velocity = {3, 0.5f, 0};
        w->moveRemaining = {0.05f, 0, 0};
        vornCollideHit hit{};
        hit.flags = VORNCOLLIDE_HIT_THING;
        hit.thing = guard;
        hit.normal = {-1, 0, 0};
        ASSERT_EQ(1, vornWeapon_HitThing(w, guard, &hit, 0)) << i;
        EXPECT_FLOAT_EQ(-3.0f, w->physics.velocity.x) << i;
        EXPECT_EQ(guard, w->parent);
        EXPECT_EQ(guard->signature, w->parentSignature);
        EXPECT_EQ(0u, w->weapon.typeFlags & VORNWEAPON_SPARES_PARENT);
        EXPECT_GT(0.0f, w->orientation.forward.x) << "it faces where it flies";
        vornThing_Destroy(w);
        Run(20, 1);
    }
    EXPECT_FLOAT_EQ(100.0f, guard->actor.health);
    // With no chance the shot hurts.
    guard->actor.chance = 0.0f;
    vornThing* w = Make(Shot(VORNWEAPON_DEFLECTABLE), {1.7f, 2, 1.5f}, 0);
    w->moveType = VORNTHING_MOVE_PHYSICS;
    w->weapon.damage = 10.0f;
    w->physics.mass = 0.1f;
    w->physics.velocity = {3, 0, 0};
    w->moveRemaining = {0.05f, 0, 0};
    vornCollideHit hit{};
    hit.flags = VORNCOLLIDE_HIT_THING;
    hit.thing = guard;
    hit.normal = {-1, 0, 0};
    vornWeapon_HitThing(w, guard, &hit, 0);
    EXPECT_FLOAT_EQ(90.0f, guard->actor.health);
}

// A guard turns a shot aside only within its view and only when its roll comes up within its chance:
// a shot from behind, or one whose roll is lost, hurts. The roll is the generator's next number, kept
// against the chance (a roll equal to the chance still turns the shot).
TEST_F(WeaponTest, AGuardDeflectsOnlyShotsWithinItsViewThatWinTheRoll)
{
    Build(levelKit::Row(1));
    vornThing* guard = Actor(100.0f);
    guard->actor.typeFlags = VORNACTOR_CAN_DEFLECT;
    guard->actor.fov = 0.3f;
    const tsVector3 east{1, 0, 0};
    tsMatrix_BuildFromLook34(&guard->orientation, &east);
    stdRandom_Seed(11);
    const float roll = stdRandom_NextFloat();
    const struct
    {
        float from;   // the shot's x; the guard stands at 2 facing east
        float chance; // against the roll
        bool deflected;
    } cases[] = {{2.3f, roll, true}, {2.3f, 1.0f, true}, {1.7f, 1.0f, false}, {2.3f, roll - 0.01f, false},
                 {2.3f, 0.0f, false}};
    for (const auto& c : cases)
    {
        guard->actor.chance = c.chance;
        guard->actor.health = 100.0f;
        vornThing* w = Make(Shot(VORNWEAPON_DEFLECTABLE), {c.from, 2, 1.5f}, 0);
        w->moveType = VORNTHING_MOVE_PHYSICS;
        w->weapon.damage = 10.0f;
        w->physics.mass = 0.1f;
        const float toward = c.from > 2.0f ? -3.0f : 3.0f;
        w->physics.velocity = {toward, 0, 0};
        w->moveRemaining = {toward / 60.0f, 0, 0};
        vornCollideHit hit{};
        hit.flags = VORNCOLLIDE_HIT_THING;
        hit.thing = guard;
        hit.normal = {-toward / 3.0f, 0, 0};
        stdRandom_Seed(11);
        vornWeapon_HitThing(w, guard, &hit, 0);
        EXPECT_EQ(c.deflected ? 100.0f : 90.0f, guard->actor.health) << c.from << " " << c.chance;
        if (c.deflected)
        {
            EXPECT_EQ(-toward, w->physics.velocity.x) << c.from << " " << c.chance;
        }
        vornThing_Destroy(w);
        Run(20, 1);
    }
}

TEST_F(WeaponTest, WeaponKeywordsRefuseNegativeAndNonFiniteAmounts)
{
    vornThing t = Shot(0);
    const struct
    {
        const char* key;
        const char* value;
        int taken;
    } cases[] = {
        {"typeflags", "0x2000", 1}, {"typeflags", "junk", 1},   {"damageclass", "2", 1}, {"damage", "25", 1},
        {"damage", "-5", 0},        {"damage", "nan", 0},        {"range", "inf", 0},     {"range", "-1", 0},
        {"range", "12", 1},         {"rate", "-2", 0},           {"rate", "2", 1},        {"mindamage", "-1", 0},
        {"elementsize", "-0.1", 0}, {"elementsize", "0.5", 1},   {"force", "-3", 1},      {"trailrandangle", "30", 1},
        {"explode", "nosuch", 1},   {"health", "10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.taken, vornWeapon_ParseParam(&t, vornThing_FindKeyword(c.key), c.value)) << c.key << "=" << c.value;
    EXPECT_EQ(0u, t.weapon.typeFlags) << "an unreadable value is 0";
    EXPECT_EQ(2u, t.weapon.damageClass);
    EXPECT_FLOAT_EQ(25.0f, t.weapon.damage);
    EXPECT_FLOAT_EQ(12.0f, t.weapon.range);
    EXPECT_FLOAT_EQ(2.0f, t.weapon.rate);
    EXPECT_FLOAT_EQ(0.5f, t.weapon.elementSize);
    EXPECT_FLOAT_EQ(-3.0f, t.weapon.force);
    EXPECT_EQ(nullptr, t.weapon.explode);
}

// Auto-aim turns the shot toward the target nearest the middle of a cone whose angles the skill widens
// (1.5 at easy) or narrows (0.5 at hard), doubled again from the external camera (slot 1); a target
// outside the scaled cone leaves the aim as it was.
TEST_F(WeaponTest, AutoAimsConeFollowsTheSkillAndTheExternalCamera)
{
    Build(levelKit::Row(1));
    vornThing* shooter = Actor(100.0f, {0.5f, 2, 1.5f});
    const tsVector3 east{1, 0, 0};
    tsMatrix34 view;
    tsMatrix_BuildFromLook34(&view, &east);
    view.pos = {};
    const struct
    {
        int difficulty;
        bool external;
        float yaw, pitch; // the target's angles off the view, degrees
        bool aimed;
    } cases[] = {
        {1, false, 15, 0, true},  {1, false, 25, 0, false}, {0, false, 25, 0, true},  {0, false, 35, 0, false},
        {2, false, 8, 0, true},   {2, false, 15, 0, false}, {1, true, 35, 0, true},   {1, true, 45, 0, false},
        {0, true, 55, 0, true},   {2, true, 15, 0, true},   {2, true, 25, 0, false},  {1, false, 0, 15, true},
        {1, false, 0, 25, false}, {0, false, 0, 25, true},  {2, false, 0, 15, false}, {1, true, 0, 35, true},
    };
    const int difficulty = vornMode_block.difficulty;
    vornCameraRec* const camera = vornCamera_current;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skill " << c.difficulty << " external " << c.external << " at " << c.yaw
                                        << "/" << c.pitch);
        const float yaw = c.yaw * 3.14159265f / 180.0f, pitch = c.pitch * 3.14159265f / 180.0f;
        const tsVector3 at{0.5f + 2.0f * std::cos(yaw) * std::cos(pitch), 2 + 2.0f * std::sin(yaw),
                           1.5f + 2.0f * std::sin(pitch)};
        vornThing* target = Actor(100.0f, at);
        vornMode_block.difficulty = c.difficulty;
        vornCamera_current = c.external ? vornCamera_GetSlot(1) : vornCamera_GetSlot(0);
        tsMatrix34 aimed{};
        vornWeapon_AutoAim(shooter, &view, &shooter->position, 40.0f, 40.0f, &aimed);
        if (c.aimed)
        {
            tsVector3 toward = tsVector_Sub(at, shooter->position);
            tsVector_Normalize3(&toward);
            EXPECT_NEAR(1.0f, tsVector_Dot(aimed.forward, toward), 1e-4f);
        }
        else
            EXPECT_FLOAT_EQ(1.0f, aimed.forward.x);
        vornThing_FreeNow(target);
    }
    // No angles: no search at all.
    vornThing* ahead = Actor(100.0f, {2.5f, 2.2f, 1.5f});
    tsMatrix34 aimed{};
    vornWeapon_AutoAim(shooter, &view, &shooter->position, 0.0f, 0.0f, &aimed);
    EXPECT_FLOAT_EQ(1.0f, aimed.forward.x);
    vornThing_FreeNow(ahead);
    vornMode_block.difficulty = difficulty;
    vornCamera_current = camera;
}

// Of the targets in the cone auto-aim takes the one with the largest |direction . forward| (nearest the
// middle), the first found of equals; the shooter itself, targets flagged 0x100000 and those it cannot
// see are passed over.
TEST_F(WeaponTest, AutoAimTakesTheTargetNearestTheMiddleAndTheFirstOfEquals)
{
    Build(levelKit::Row(1));
    vornThing* shooter = Actor(100.0f, {0.5f, 2, 1.5f});
    const tsVector3 east{1, 0, 0};
    tsMatrix34 view;
    tsMatrix_BuildFromLook34(&view, &east);
    view.pos = {};
    const int difficulty = vornMode_block.difficulty;
    vornMode_block.difficulty = 1;
    const auto aimAt = [&]
    {
        tsMatrix34 aimed{};
        vornWeapon_AutoAim(shooter, &view, &shooter->position, 60.0f, 60.0f, &aimed);
        return aimed.forward;
    };
    const auto toward = [&](const vornThing* t)
    {
        tsVector3 d = tsVector_Sub(t->position, shooter->position);
        tsVector_Normalize3(&d);
        return d;
    };
    // Off the middle and near it, either order of making.
    for (const bool nearFirst : {true, false})
    {
        vornThing* a = Actor(100.0f, nearFirst ? tsVector3{2.5f, 2.3f, 1.5f} : tsVector3{2.5f, 2.9f, 1.5f});
        vornThing* b = Actor(100.0f, nearFirst ? tsVector3{2.5f, 2.9f, 1.5f} : tsVector3{2.5f, 2.3f, 1.5f});
        vornThing* middle = nearFirst ? a : b;
        EXPECT_NEAR(1.0f, tsVector_Dot(aimAt(), toward(middle)), 1e-4f) << nearFirst;
        // Flagged to be ignored: the other one.
        middle->actor.typeFlags |= VORNWEAPON_AIM_IGNORED;
        EXPECT_NEAR(1.0f, tsVector_Dot(aimAt(), toward(nearFirst ? b : a)), 1e-4f) << nearFirst;
        vornThing_FreeNow(a);
        vornThing_FreeNow(b);
    }
    // Two at the same angle either side: the first the view search finds.
    vornThing* left = Actor(100.0f, {2.5f, 2.5f, 1.5f});
    vornThing* right = Actor(100.0f, {2.5f, 1.5f, 1.5f});
    tsMatrix34 cone = view;
    cone.pos = shooter->position;
    vornThing* found[VORNWEAPON_AIM_CANDIDATES] = {};
    const int count = vornAI_FindThingsInView(shooter->sector, &cone, 60.0f, 60.0f, VORNWEAPON_AIM_CANDIDATES, found,
                                              (1u << VORNTHING_ACTOR) | (1u << VORNTHING_PLAYER), VORNWEAPON_AIM_DISTANCE);
    ASSERT_EQ(3, count);
    vornThing* first = found[0] == shooter ? found[1] : found[0];
    ASSERT_TRUE(first == left || first == right);
    EXPECT_NEAR(1.0f, tsVector_Dot(aimAt(), toward(first)), 1e-4f);
    vornMode_block.difficulty = difficulty;
}

// A shot with the damage fuse (0x200) goes off within 250 ms once damaged by more than 1: a longer or
// endless lifetime is cut to 250 ms, a shorter one is kept.
TEST_F(WeaponTest, ADamagedFuseShotGoesOffWithinAQuarterSecond)
{
    Build(levelKit::Row(1));
    const struct
    {
        uint32_t flags;
        float amount;
        uint32_t lifetime, after;
    } cases[] = {
        {VORNWEAPON_DAMAGE_FUSE, 2.0f, 0, 250},    {VORNWEAPON_DAMAGE_FUSE, 2.0f, 1000, 250},
        {VORNWEAPON_DAMAGE_FUSE, 2.0f, 251, 250},  {VORNWEAPON_DAMAGE_FUSE, 2.0f, 250, 250},
        {VORNWEAPON_DAMAGE_FUSE, 2.0f, 100, 100},  {VORNWEAPON_DAMAGE_FUSE, 2.0f, 1, 1},
        {VORNWEAPON_DAMAGE_FUSE, 1.0f, 1000, 1000}, {VORNWEAPON_DAMAGE_FUSE, 1.01f, 1000, 250},
        {VORNWEAPON_DAMAGE_FUSE, 1.0f, 0, 0},      {0, 50.0f, 1000, 1000},
        {0, 50.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        vornThing* w = Make(Shot(c.flags), {1, 2, 1.5f}, 0);
        w->lifetimeMs = c.lifetime;
        vornWeapon_Damaged(w, c.amount);
        EXPECT_EQ(c.after, w->lifetimeMs) << c.flags << " " << c.amount << " " << c.lifetime;
        // The same through the engine's damage of a thing.
        w->lifetimeMs = c.lifetime;
        vornThing_Damage(w, nullptr, c.amount, VORNDAMAGE_ENERGY);
        EXPECT_EQ(c.after, w->lifetimeMs) << "through the thing's damage";
        vornThing_FreeNow(w);
    }
}

// A flesh-hit shot (0x8) that strikes an actor leaves its flesh-hit template, or its explode template
// when the actor's type flags have 0x100; what it leaves is another machine's (0x100) when the shot was.
// Struck elsewhere an exploding shot (0x4) leaves the explode template.
TEST_F(WeaponTest, AFleshHitShotLeavesTheFleshHitUnlessTheVictimAsksForTheExplosion)
{
    Build(levelKit::Row(1));
    vornThing blast = levelKit::Template(VORNTHING_EXPLOSION, 0.0f);
    blast.moveType = VORNTHING_MOVE_NONE;
    blast.lifetimeMs = 10000;
    templates.push_back(blast);
    vornThing* const explode = &templates.back();
    vornThing splash = levelKit::Template(VORNTHING_DEBRIS, 0.0f);
    splash.moveType = VORNTHING_MOVE_NONE;
    splash.lifetimeMs = 10000;
    templates.push_back(splash);
    vornThing* const flesh = &templates.back();
    const auto made = [&](uint32_t type, uint32_t* flags)
    {
        int n = 0;
        for (int32_t i = 0; i <= world->highestThing; ++i)
            if (vornThing* t = vornThing_GetByIndex(i); t && t->type == type && !(t->flags & VORNTHING_REMOVE))
            {
                ++n;
                *flags = t->flags;
                vornThing_FreeNow(t);
            }
        return n;
    };
    const struct
    {
        uint32_t shotFlags;
        bool actor;
        uint32_t victimFlags;
        bool remote;
        int explosions, fleshHits;
    } cases[] = {
        {VORNWEAPON_FLESH_HIT, true, 0, false, 0, 1},
        {VORNWEAPON_FLESH_HIT, true, VORNWEAPON_ACTOR_EXPLODE_HIT, false, 1, 0},
        {VORNWEAPON_FLESH_HIT, true, 0, true, 0, 1},
        {VORNWEAPON_FLESH_HIT, true, VORNWEAPON_ACTOR_EXPLODE_HIT, true, 1, 0},
        {VORNWEAPON_EXPLODES, false, 0, false, 1, 0},
        {VORNWEAPON_EXPLODES, false, 0, true, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shotFlags << " actor " << c.actor << " victim " << c.victimFlags
                                        << " remote " << c.remote);
        vornThing* victim = c.actor ? Actor(100.0f, {2, 2, 1.5f})
                                    : Make(levelKit::Template(VORNTHING_ITEM, 0.2f), {2, 2, 1.5f}, 0);
        if (c.actor) victim->actor.typeFlags = c.victimFlags;
        victim->physics.mass = 0.0f; // the shot does not shove it: the hit goes on to the damage
        vornThing shot = Shot(c.shotFlags);
        shot.weapon.damage = 5.0f;
        shot.weapon.explode = explode;
        shot.weapon.fleshHit = flesh;
        shot.collideSize = 0.05f;
        vornThing* w = Make(shot, {1.6f, 2, 1.5f}, 0);
        if (c.remote) w->flags |= VORNTHING_REMOTE;
        vornCollideHit hit{};
        hit.flags = VORNCOLLIDE_HIT_THING;
        hit.thing = victim;
        hit.normal = {-1, 0, 0};
        EXPECT_EQ(1, vornWeapon_HitThing(w, victim, &hit, 0));
        uint32_t flags = 0;
        EXPECT_EQ(c.explosions, made(VORNTHING_EXPLOSION, &flags));
        uint32_t fleshFlags = 0;
        EXPECT_EQ(c.fleshHits, made(VORNTHING_DEBRIS, &fleshFlags));
        EXPECT_EQ(c.remote, ((flags | fleshFlags) & VORNTHING_REMOTE) != 0);
        vornThing_FreeNow(victim);
        if (vornThing_IsValid(w) && w->type == VORNTHING_WEAPON) vornThing_FreeNow(w);
    }
}

// --- fire control ---

namespace
{
class FireControlTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        vornWeapon_ResetState();
        vornTime_gameTimeSeconds = 10.0f;
    }

    // A weapon script that prints each message with its sender index and answers autoselect with the
    // given value.
    vornCogInstance* WeaponScript(int answer)
    {
        static const char* const names[] = {"selected", "deselected", "activated", "deactivated", "fire"};
        std::string declarations = "message autoselect\n", code;
        for (const char* name : names)
        {
            declarations += std::string("message ") + name + "\n";
            code += std::string(name) + ": print(\"" + name + "\"); printint(getsenderref()); return;\n";
        }
        code += "autoselect: print(\"autoselect\"); returnex(" + std::to_string(answer) + "); return;\n";
        vornWorld_loading = level;
        const std::string source = "symbols\n" + declarations + "end\ncode\n" + code + "end\n";
        return vornCog_CreateInstanceFromPath(WriteFile("w" + std::to_string(scriptCount++) + ".cog", source).c_str());
    }

    void Weapon(int bin, int answer, float amount = 1.0f)
    {
        vornCogInstance* script = WeaponScript(answer);
        ASSERT_NE(nullptr, script) << TestHost::errors;
        vornInventory_DefineBin(bin, script, "weapon", 0.0f, 10.0f, VORNBIN_WEAPON);
        vornInventory_SetAvailable(player, bin, 1);
        vornInventory_SetAmount(player, bin, amount);
    }
};
} // namespace

// Pressing the secondary fire while the primary is held hands the fire over and back.
TEST_F(FireControlTest, SecondFireTakesOverWhileTheFirstIsHeld)
{
    Weapon(3, 1);
    vornInventory_SetCurWeapon(player, 3);
    Heard();
    vornWeapon_FireKeys(player, 1, 0);
    EXPECT_EQ("activated 0", Heard());
    vornWeapon_FireKeys(player, 1, 1);
    EXPECT_EQ("deactivated 0 activated 1", Heard());
    vornWeapon_FireKeys(player, 1, 0);
    EXPECT_EQ("deactivated 1 activated 0", Heard());
    vornWeapon_FireKeys(player, 0, 0);
    EXPECT_EQ("deactivated 0", Heard());
}

// Held fire repeats every interval; after the release no key is read for that interval.
TEST_F(FireControlTest, ActivationRepeatsAndReleaseWaitsAnInterval)
{
    Weapon(3, 1);
    vornInventory_SetCurWeapon(player, 3);
    vornCogInstance* script = vornInventory_BinAt(3)->script;
    Heard();
    vornWeapon_SetFireWait(player, 0.5f);
    vornWeapon_Activate(player, script, 0.5f, 0);
    EXPECT_EQ(0, vornWeapon_GetCurMode());
    vornWeapon_ControlTick(player);
    EXPECT_EQ("", Heard());
    vornTime_gameTimeSeconds += 0.5f;
    vornWeapon_ControlTick(player);
    EXPECT_EQ("fire 0", Heard());
    vornTime_gameTimeSeconds += 0.25f;
    EXPECT_FLOAT_EQ(0.75f, vornWeapon_Deactivate(player, script, 0));
    EXPECT_EQ(-1, vornWeapon_GetCurMode());
    vornWeapon_FireKeys(player, 0, 0);
    Heard();
    // Within the interval the handler reads no fire key.
    EXPECT_EQ(0, vornWeapon_ControlHandler(player, 0.02f));
    vornTime_gameTimeSeconds += 0.4f;
    vornWeapon_FireKeys(player, 0, 0);
    EXPECT_EQ("", Heard());
}

// The weapon keys: the next- and previous-weapon keys wrap round the weapon bins, the fists in bin 0
// among them (asking the weapon found before its selection asks again); a number key selects the
// n-th weapon bin.
TEST_F(FireControlTest, WeaponKeysSelectByNumberAndWrapRoundToTheFistsInBinZero)
{
    Weapon(0, 1);
    Weapon(3, 1);
    ASSERT_EQ(1, vornControl_Open());
    const char* const searched = "autoselect autoselect deselected -1";
    const char* const chosen = "autoselect deselected -1";
    const struct
    {
        int function, current, selected;
        const char* heard;
    } cases[] = {{VORNCONTROL_NEXTWEAPON, 3, 0, searched}, {VORNCONTROL_PREVWEAPON, 3, 0, searched},
                 {VORNCONTROL_NEXTWEAPON, 0, 3, searched}, {VORNCONTROL_SELECT1, 3, 0, chosen},
                 {VORNCONTROL_SELECT1 + 1, 0, 3, chosen}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.function << " from " << c.current);
        vornWeapon_ResetState();
        vornInventory_SetCurWeapon(player, c.current);
        vornControl_ClearBindings();
        ASSERT_NE(nullptr, vornControl_BindKey(c.function, STDKEY_G, 0));
        platTest_InjectKey(nullptr, STDKEY_G, 1);
        platTest_InjectKey(nullptr, STDKEY_G, 0);
        vornControl_ReadInput();
        Heard();
        vornWeapon_ControlHandler(player, 0.02f);
        EXPECT_EQ(c.heard, Heard());
        vornWeaponSyncState state{};
        vornWeapon_GetSyncState(&state);
        EXPECT_EQ(c.selected, state.pendingBin);
    }
    vornControl_ClearBindings();
    vornControl_ReadInput();
    vornControl_Close();
}

TEST_F(FireControlTest, SelectionHandshakeAndItsRefusals)
{
    Weapon(2, 1);
    Weapon(3, 1);
    Weapon(4, 1, 0.0f); // carried, but none of it
    Weapon(5, -1);
    vornInventory_SetCurWeapon(player, 2);
    Heard();
    EXPECT_EQ(0, vornWeapon_Select(player, 2, 0)) << "the current weapon";
    EXPECT_EQ(0, vornWeapon_Select(player, 4, 0)) << "no ammunition";
    EXPECT_EQ(0, vornWeapon_Select(player, 5, 0)) << "its script refuses";
    EXPECT_EQ(0, vornWeapon_Select(player, 300, 0)) << "no such bin";
    Heard();
    vornWeapon_SetMountWait(player, 0.3f);
    EXPECT_EQ(1, vornWeapon_Select(player, 3, 1));
    EXPECT_EQ("autoselect deselected -1", Heard());
    EXPECT_EQ(0, vornWeapon_Select(player, 3, 0)) << "another selection is pending";
    vornWeapon_ControlTick(player);
    EXPECT_EQ("", Heard()) << "the mount wait is not over";
    vornTime_gameTimeSeconds += 0.3f;
    vornWeapon_ControlTick(player);
    EXPECT_EQ("selected 1", Heard());
}

// The digit keys count the weapon bins from the first: key 1 takes up the first weapon bin, key 2 the
// second (the same count as the scripts' setcurweapon).
TEST_F(FireControlTest, TheDigitKeysTakeUpTheWeaponBinsFromTheFirst)
{
    Weapon(2, 1);
    Weapon(3, 1);
    ASSERT_EQ(1, vornControl_Open());
    vornControl_SetDefaultBindings();
    const auto pendingAfterKey = [&](int key)
    {
        stdControl_ReadAll();
        platTest_InjectKey(nullptr, key, 1);
        stdControl_ReadAll();
        vornWeapon_ControlHandler(player, 0.02f);
        platTest_InjectKey(nullptr, key, 0);
        vornWeaponSyncState state{};
        vornWeapon_GetSyncState(&state);
        return state.pendingBin;
    };
    vornInventory_SetCurWeapon(player, 3);
    EXPECT_EQ(2, pendingAfterKey(STDKEY_1));
    vornWeapon_ResetState();
    vornInventory_SetCurWeapon(player, 2);
    EXPECT_EQ(3, pendingAfterKey(STDKEY_1 + 1));
    vornWeapon_ResetState();
    EXPECT_EQ(-1, pendingAfterKey(STDKEY_1 + 2)) << "no third weapon";
    vornControl_Close();
    platEvents_Clear();
}

// The next weapon skips those answering -1 and stops at one answering -2 (whose selection is then
// refused); when every weapon answers -1 the search ends after one round.
TEST_F(FireControlTest, NextWeaponSearchEndsAfterOneRound)
{
    Weapon(1, 1);
    Weapon(2, -1);
    Weapon(3, -2);
    vornInventory_SetCurWeapon(player, 1);
    EXPECT_EQ(-1, vornWeapon_AutoSelect(player, 0) == 1 ? -1 : 0);
    EXPECT_EQ(1, vornWeapon_AutoSelect(player, 0));
    EXPECT_EQ(-2, vornWeapon_GetPriority(player, 3, 0));
    EXPECT_EQ(-1, vornWeapon_GetPriority(player, 9, 0)) << "not carried";

    vornInventory_DefineBin(3, vornInventory_BinAt(2)->script, "weapon", 0.0f, 10.0f, VORNBIN_WEAPON);
    vornInventory_DefineBin(1, vornInventory_BinAt(2)->script, "weapon", 0.0f, 10.0f, VORNBIN_WEAPON);
    Heard();
    // Every weapon answers -1: nothing is selected, and the search stops.
    EXPECT_EQ(0, vornWeapon_ControlHandler(player, 0.02f));
    EXPECT_EQ(-1, vornWeapon_AutoSelect(player, 0));
}

TEST_F(FireControlTest, OptionLinesRoundTripAndStopAtTheFirstMisplacedLine)
{
    TestFolder folder;
    const std::string path = folder.Path() + "/options.plr";
    vornWeapon_options = {5, 6, 7, 8, 9, 10, 11};
    ASSERT_TRUE(stdConffile_OpenWrite(path.c_str()));
    EXPECT_EQ(1, vornWeapon_WriteConfig());
    stdConffile_CloseWrite();
    {
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ("autoPickup 5\nautoSwitch 6\nautoReload 7\nmultiAutoPickup 8\nmultiAutoSwitch 9\n"
                  "multiAutoReload 10\nautoAim 11\n",
                  text);
    }
    vornWeapon_SetDefaults();
    ASSERT_TRUE(stdConffile_Open(path.c_str()));
    EXPECT_EQ(1, vornWeapon_ReadConfig());
    stdConffile_Close();
    EXPECT_EQ(11, vornWeapon_options.autoAim);
    EXPECT_EQ(5, vornWeapon_options.autoPickup);

    // The third line out of its place: the first two are kept, the rest stay.
    {
        std::ofstream out(path);
        out << "autoPickup 1\nautoSwitch 2\nautoAim 3\nautoReload 4\n";
    }
    vornWeapon_options = {0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(stdConffile_Open(path.c_str()));
    EXPECT_EQ(0, vornWeapon_ReadConfig());
    stdConffile_Close();
    EXPECT_EQ(1, vornWeapon_options.autoPickup);
    EXPECT_EQ(2, vornWeapon_options.autoSwitch);
    EXPECT_EQ(0, vornWeapon_options.autoAim);
    EXPECT_EQ(0, vornWeapon_options.autoReload);
}
