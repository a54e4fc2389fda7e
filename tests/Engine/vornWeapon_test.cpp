// Shots: rays and their decay and trails, catch-up shots of repeated fire, sticking, arming, bouncing,
// deflection and expiry; the weapon keywords; the fire control's messages to the weapon scripts, the
// selection, the next/previous search and the option lines of a player profile.

#include "combatKit.h"
#include "inventoryWorld.h"

#include "vornTime.h"

#include "vornTemplate.h"

#include "stdConffile.h"
#include "stdRandom.h"
#include "stdControl.h"

#include "platEvents.h"
#include "platTest.h"

#include "support/testFolder.h"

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

// A trail whose element size would never let the walk end makes nothing, and a long one is capped.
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
        float size;
        int made;
    } cases[] = {{0.0f, 0}, {-1.0f, 0}, {std::nanf(""), 0}, {1.0f, 14}, {0.01f, VORNWEAPON_MAX_ELEMENTS}};
    for (const auto& c : cases)
    {
        vornThing* ray = Ray(0.0f, 0.0f, 0.0f, 15.0f);
        ray->weapon.typeFlags |= VORNWEAPON_TRAIL;
        ray->weapon.trailThing = trailThing;
        ray->weapon.elementSize = c.size;
        int count = 0;
        vornWeapon_FireRay(ray);
        for (int32_t i = 0; i <= world->highestThing; ++i)
            if (vornThing* t = vornThing_GetByIndex(i); t && t->type == VORNTHING_DEBRIS && !(t->flags & VORNTHING_REMOVE))
            {
                ++count;
                vornThing_Destroy(t);
            }
        EXPECT_EQ(c.made, count) << c.size;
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
