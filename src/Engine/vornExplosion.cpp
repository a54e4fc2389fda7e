/*
 * Runs explosion things from their template parameters to their blast. Parsing fills the explosion
 * part of a thing, the start hook saves its lifetime and light and sets up cel animation and roll,
 * and the tick follows the remaining lifetime, which triggers the blast once and drives the light
 * up and down. The blast damages and pushes what a search from its centre finds, then creates the
 * debris. Startup and shutdown put these functions into the world's thing hooks and take them out;
 * the tick relies on values the start hook saved.
 */
#include "vornExplosion.h"

#include "vornActor.h"
#include "vornCollide.h"
#include "vornPhysics.h"
#include "vornValueAnim.h"

#include "vornAIAlert.h"

#include "vornScan.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMaterial.h"
#include "tsSprite.h"
#include "tsThing.h"

#include "stdRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
// True while the hooks are installed; it keeps them from being installed or removed twice.
bool started = false;

// Drops the frame time: the tick works from the thing's remaining lifetime alone.
void HookTick(vornThing* thing, float)
{
    vornExplosion_Tick(thing);
}

int HookParam(vornThing* thing, int keyword, const char* value)
{
    return vornExplosion_ParseParam(thing, keyword, value);
}

void Install(bool on)
{
    // Works on a copy of the whole table, so the hooks of other modules are kept; nothing takes
    // effect until the copy is set at the end.
    vornWorldHooks world = *vornWorld_GetHooks();
    vornThingHooks& things = world.things;
    stdHooks_Swap(things.readParam[VORNTHING_READ_EXPLOSION], HookParam, on);
    stdHooks_Swap(things.explosionStart, vornExplosion_Init, on);
    stdHooks_Swap(things.explosionTick, HookTick, on);
    vornWorld_SetHooks(&world);
}

float RandomAngle()
{
    return stdRandom_NextFloat() * 360.0f;
}

// Gives 0 for a thing that is no sprite or has no material, which vornExplosion_Init treats as
// nothing to animate.
int CelCount(const vornThing* e)
{
    if (e->render.kind != TS_THING_SPRITE || !e->render.sprite) return 0;
    const auto* material = static_cast<const tsMaterial*>(e->render.sprite->face.material);
    return material ? material->celCount : 0;
}
} // namespace

int vornExplosion_Startup()
{
    if (started) return 0;
    Install(true);
    started = true;
    return 1;
}

void vornExplosion_Shutdown()
{
    if (started) Install(false);
    started = false;
}

void vornExplosion_Init(vornThing* e)
{
    if (!e) return;
    vornThingExplosion& x = e->explosion;
    // Saved because lifetimeMs is the time still left: the light ramp needs the full length and
    // the light the thing began with.
    x.initialLifetimeMs = e->lifetimeMs;
    x.baseLight = e->light;
    if (x.typeFlags & VORNEXPLOSION_ANIMATE)
    {
        // The cels are spread over the whole lifetime, as a rate per second: 8 cels in 2000 ms
        // make 4 a second.
        const int cels = CelCount(e);
        // Without a lifetime the cels have no time to run over.
        if (cels < 2 || x.initialLifetimeMs == 0)
            x.typeFlags &= ~VORNEXPLOSION_ANIMATE;
        else
            vornValueAnim_CelThing(e, static_cast<float>(cels) / static_cast<float>(x.initialLifetimeMs) * 1000.0f,
                                   VORNEXPLOSION_CEL_ONCE);
    }
    if (x.typeFlags & VORNEXPLOSION_RANDOM_ROLL)
    {
        const tsVector3 roll{0.0f, 0.0f, RandomAngle()};
        tsMatrix_PreRotate34(&e->orientation, &roll);
    }
}

float vornExplosion_Share(float distance, float range)
{
    // Written as a negated test so that a range that is not a number also ends here, as does zero,
    // before the division.
    if (!(range > 0.0f)) return VORNEXPLOSION_MIN_SHARE;
    // The share falls with the square of the distance: at 5 of 10 it is 1 - 0.25 = 0.75 before the
    // clamp. At the full range and beyond, the minimum share is left.
    const float r = distance / range;
    return std::clamp(1.0f - r * r, VORNEXPLOSION_MIN_SHARE, 1.0f);
}

void vornExplosion_Tick(vornThing* e)
{
    if (!e) return;
    vornThingExplosion& x = e->explosion;
    const uint32_t remaining = e->lifetimeMs;
    if ((x.typeFlags & VORNEXPLOSION_BLAST_PENDING) && remaining <= x.blastTimeMs)
    {
        // Cleared before the blast, so it runs once, even if its damage leads back to this
        // explosion.
        x.typeFlags &= ~VORNEXPLOSION_BLAST_PENDING;
        vornExplosion_Blast(e);
    }
    if (!(x.typeFlags & VORNEXPLOSION_EXPANDING_LIGHT) || !(e->flags & VORNTHING_EMITS_LIGHT)) return;
    // Each ramp divides by its own length: a ramp of no length is already at its end.
    float f = 0.0f;
    // The light rises until the blast and falls after it. With a lifetime of 1000 ms and a blast
    // time of 400, the rise lasts 600: at 700 left, 300 / 600 gives half; at 200 left, 200 / 400
    // gives half again on the way down.
    if (x.blastTimeMs < remaining)
    {
        // Both differences are unsigned, so they are compared first; otherwise a blast time longer
        // than the lifetime would wrap to a huge number.
        const uint32_t rise = x.initialLifetimeMs > x.blastTimeMs ? x.initialLifetimeMs - x.blastTimeMs : 0;
        const uint32_t risen = x.initialLifetimeMs > remaining ? x.initialLifetimeMs - remaining : 0;
        f = rise ? static_cast<float>(risen) / static_cast<float>(rise) : 1.0f;
    }
    else
        f = x.blastTimeMs ? static_cast<float>(remaining) / static_cast<float>(x.blastTimeMs) : 0.0f;
    e->light = x.maxLight * std::clamp(f, 0.0f, 1.0f) + x.baseLight;
}

void vornExplosion_Blast(vornThing* e)
{
    if (!e) return;
    const vornThingExplosion& x = e->explosion;
    if (x.range > 0.0f && (x.damage > 0.0f || x.force > 0.0f) && e->sector)
    {
        vornAIAlert_Add(e->sector, &e->position, VORNAIALERT_DANGER, VORNEXPLOSION_LOUDNESS, e);
        const tsVector3 dir = e->orientation.forward;
        // The search is opened here, emptied by the loop and closed after it; a return from inside
        // the loop would leave it open.
        vornCollide_Search(e->sector, nullptr, &e->position, &dir, 0.0f, x.range, VORNEXPLOSION_SEARCH_FLAGS);
        while (vornCollideHit* hit = vornCollide_NextHit())
        {
            const float k = vornExplosion_Share(hit->distance, x.range);
            if ((hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing)
            {
                vornThing* t = hit->thing;
                if (t == e) continue;
                // The signature is compared as well as the pointer, so another thing now found at
                // the parent's address is not spared.
                if ((x.typeFlags & VORNEXPLOSION_SPARES_PARENT) && t == e->parent && t->signature == e->parentSignature)
                    continue;
                // Whatever hides a thing from the explosion shields it from both push and damage.
                if (!vornCollide_CanSee(e, t, 1)) continue;
                if (x.force != 0.0f && t->moveType == VORNTHING_MOVE_PHYSICS &&
                    (t->physics.flags & VORNPHYS_EXPLOSION_PUSH))
                {
                    // The sign turns the hit's normal round: a share of 0.75 and a force of 40
                    // scale it by -30.
                    const tsVector3 push = tsVector_Scale(hit->normal, -(k * x.force));
                    vornPhysics_ApplyImpulse(t, &push);
                }
                if (x.damage != 0.0f) vornThing_Damage(t, e, k * x.damage, x.damageClass);
            }
            else if ((hit->flags & VORNCOLLIDE_HIT_SURFACE) && hit->surface)
                vornSurface_Damage(hit->surface, e, k * x.damage, x.damageClass);
        }
        vornCollide_EndSearch();
    }
    // Debris does not depend on range or damage, so an explosion without either still throws it.
    // Each filled slot is a template, created at the centre with a random orientation.
    for (vornThing* debris : x.debris)
    {
        if (!debris) continue;
        tsMatrix34 orientation;
        const tsVector3 angles{RandomAngle(), RandomAngle(), RandomAngle()};
        tsMatrix_BuildRotate34(&orientation, &angles);
        vornThing_CreateFromTemplate(debris, &e->position, &orientation, e->sector, nullptr);
    }
}

int vornExplosion_ParseParam(vornThing* thing, int keyword, const char* value)
{
    if (!thing || !value || keyword <= 0) return 0;
    auto is = [keyword](const char* name) { return vornThing_FindKeyword(name) == keyword; };
    vornThingExplosion& x = thing->explosion;
    if (is("typeflags") || is("damageclass"))
    {
        // The value replaces the whole word, so a "typeflags" read after "damage" or "range" drops
        // the bits those have set. Text that is no hex number counts as 0 and is still accepted.
        uint32_t& field = is("typeflags") ? x.typeFlags : x.damageClass;
        if (!vornScan_Hex(value, &field)) field = 0;
        return 1;
    }
    struct tNumber
    {
        const char* name;
        float* field;
        uint32_t sets;
        bool signedOk; // a negative force pulls, a negative damage heals, a negative light darkens
    };
    // Any finite force, damage or light is taken; a negative range reaches nothing and is refused, and
    // a number that is not finite never is.
    const tNumber numbers[] = {
        {"damage", &x.damage, VORNEXPLOSION_BLAST_PENDING | VORNEXPLOSION_DAMAGES, true},
        {"force", &x.force, VORNEXPLOSION_BLAST_PENDING, true},
        {"range", &x.range, VORNEXPLOSION_BLAST_PENDING, false},
        {"maxlight", &x.maxLight, VORNEXPLOSION_EXPANDING_LIGHT, true},
    };
    for (const tNumber& number : numbers)
        if (is(number.name))
        {
            // A refused number returns before its flags are set, so it does not switch on a blast
            // or a light.
            if (!(number.signedOk ? vornScan_Float(value, number.field) : vornScan_NonNegative(value, number.field)))
                return 0;
            x.typeFlags |= number.sets;
            return 1;
        }
    if (is("blasttime"))
    {
        float seconds = 0.0f;
        // The blast time becomes milliseconds: refused beyond what they can hold.
        if (!vornScan_NonNegative(value, &seconds) || seconds > 4.0e6f) return 0;
        // 1.5 seconds become 1500; the limit of 4.0e6 gives 4000000000, still below the 4294967295
        // that 32 bits hold.
        x.blastTimeMs = static_cast<uint32_t>(seconds * 1000.0f);
        x.typeFlags |= VORNEXPLOSION_BLAST_PENDING;
        return 1;
    }
    if (is("flashrgb"))
    {
        // Read into a local array first, so an incomplete colour leaves the old one whole.
        int32_t rgb[3];
        if (vornScan_Line(value, "(%d/%d/%d)", &rgb[0], &rgb[1], &rgb[2]) != 3) return 0;
        std::copy(rgb, rgb + 3, x.flashRgb);
        return 1;
    }
    if (is("debris"))
    {
        // Each "debris" line takes the first free slot; once all are taken, further lines are
        // accepted without effect.
        for (vornThing*& slot : x.debris)
            if (!slot)
            {
                slot = vornTemplate_GetByName(value);
                break;
            }
        return 1;
    }
    return 0;
}
