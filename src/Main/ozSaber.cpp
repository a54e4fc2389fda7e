/*
 * Runs a blade carried by a thing: it grows or shrinks it, sets its light, and searches along the
 * weapon joints for what it strikes. The tick hands lit things to ozSaber_Update, which moves the
 * length and then sweeps once per armed hand; a sweep deals damage, plays parries and throws
 * sparks. The state lies in the thing's gameFlags and in the player record behind gameData, which
 * also remembers what has been hit so that a target is hurt once until the lists are cleared.
 * ozSaber_Setup gives the record its blade and sparks, and ozSaber_EnableSweep must arm it before
 * a sweep can hit.
 */
#include "ozSaber.h"

#include "ozGameState.h"
#include "ozPlayer.h"

#include "vornCollide.h"
#include "vornPlayer.h"
#include "vornPuppet.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsRender.h"

#include "stdRandom.h"

#include <cmath>

namespace
{
constexpr uint32_t DYING = VORNTHING_DEAD;

// Bodies can parry and, unless flagged for sparks only, give no wall sparks. A corpse is not one
// of them.
bool IsBody(const vornThing* t)
{
    return t->type == VORNTHING_ACTOR || t->type == VORNTHING_PLAYER;
}

// A node's joint matrix at a placement; 0 for a node the thing's model does not have (an anim class
// or a first-person model may name one that is not there).
int Joint(tsThing* drawable, const tsMatrix34& placement, int node, tsMatrix34* out)
{
    if (node < 0 || drawable->kind != TS_THING_MODEL || !drawable->model || node >= drawable->model->nodeCount)
        return 0;
    return tsModel3_GetJointMatrix(drawable, &placement, node, out);
}

// Both index and signature must match, so a thing that took over an index under another signature
// counts as a new target.
bool InThingList(const ozPlayerInfo& rec, const vornThing* t)
{
    for (uint32_t i = 0; i < rec.thingHitCount && i < OZSABER_MAX_HITS; ++i)
        if (rec.thingsHit[i].index == static_cast<int32_t>(t->index) && rec.thingsHit[i].signature == t->signature)
            return true;
    return false;
}

bool InSurfaceList(const ozPlayerInfo& rec, const vornSurface* s)
{
    for (uint32_t i = 0; i < rec.surfaceHitCount && i < OZSABER_MAX_HITS; ++i)
        if (rec.surfacesHit[i] == s) return true;
    return false;
}

// One spark of a kind: all kinds share the one interval.
void Spark(ozPlayerInfo& rec, vornThing* templ, const tsVector3& at, vornSector* sector)
{
    // The unsigned difference stays right when the millisecond counter wraps. The time is stored
    // only after a spark was really made, so a failed creation does not use up the interval.
    const uint32_t now = vornTime_gameTimeMs;
    if (now - rec.lastSparkMs < OZSABER_SPARK_MS || !templ || !sector) return;
    tsMatrix34 identity;
    tsMatrix_Identity34(&identity);
    vornThing* spark = vornThing_CreateFromTemplate(templ, &at, &identity, sector, nullptr);
    if (!spark) return;
    vornThing* owner = rec.owner;
    // The signature goes along with the pointer, so that a later reader can tell whether the owner
    // is still the same thing.
    spark->parent = owner;
    spark->parentSignature = owner ? owner->signature : 0;
    rec.lastSparkMs = now;
}

// The parry test of a guard struck at h.
bool Parried(vornThing* attacker, vornThing* guard, const tsVector3& h)
{
    // Points from the guard's position to the struck point; at unit length its dot product with
    // the look direction is the cosine of the angle between them.
    tsVector3 v = tsVector_Sub(h, guard->position);
    tsVector_Normalize3(&v);
    tsMatrix34 view = guard->orientation;
    view.pos = {0.0f, 0.0f, 0.0f};
    // Turns the body's orientation by the head angles, so it is where the guard looks, not where
    // the body faces, that decides. The position is zeroed because only the direction is used.
    tsMatrix_PreRotate34(&view, &guard->actor.headAngles);
    tsVector3 look = view.forward;
    tsVector_Normalize3(&look);
    // fov is compared as a cosine: at 0.5 a blow within 60 degrees of the look direction can be
    // parried. Written as a negated test so that a NaN means no parry.
    if (!(tsVector_Dot(look, v) >= guard->actor.fov)) return false;
    // Drawn only after the look test has passed, so a blow from behind uses up no random number
    // here.
    if (!(stdRandom_NextFloat() < guard->actor.chance)) return false;
    return !(attacker->actor.typeFlags & OZSABER_TYPE_NO_PARRY);
}

// What the sweep does to the thing it reached; the search ends after it.
void StrikeThing(vornThing* attacker, ozPlayerInfo& rec, vornThing* t, const tsVector3& h, vornSector* sparkSector)
{
    const bool body = IsBody(t);
    // Taken before the blow, which may end the thing.
    const ozSaberThingRef struck{static_cast<int32_t>(t->index), t->signature};
    // Comes before the hit list is checked, so a blade resting on such a thing keeps sparking. A
    // spark made here also starts the shared interval, which holds back the blood spark tried
    // below in the same call.
    if ((t->actor.typeFlags & OZSABER_TYPE_SPARKS_ONLY) || !body) Spark(rec, rec.wallSparks, h, sparkSector);
    // A thing already listed takes nothing more, and a full list stops new damage until the hits
    // are reset.
    if (rec.thingHitCount >= OZSABER_MAX_HITS || InThingList(rec, t)) return;
    if (body && (t->actor.typeFlags & OZSABER_TYPE_GUARD) && Parried(attacker, t, h))
    {
        // The sound comes from the attacker, while the guard plays one of two block moves with
        // even odds.
        vornSoundClass_PlayMode(attacker, OZSABER_SND_PARRY);
        vornPuppet_PlaySubmode(t, stdRandom_NextFloat() < 0.5f ? OZSABER_SUBMODE_BLOCK : OZSABER_SUBMODE_BLOCK2,
                               nullptr);
        Spark(rec, rec.saberSparks, h, sparkSector);
        const vornWorldHooks* world = vornWorld_GetHooks();
        if (world && world->things.thingMessage)
            world->things.thingMessage(OZSABER_MSG_BLOCKED, t, attacker, 0.0f, 0.0f);
    }
    else
    {
        Spark(rec, rec.bloodSparks, h, sparkSector);
        vornThing_Damage(t, attacker, rec.damage, OZSABER_DAMAGE_CLASS);
    }
    // Reached after a parry too, so a blocked target gets no second test in the same swing.
    rec.thingsHit[rec.thingHitCount++] = struck;
}

// Whether a render frame started since the engine's previous frame. The joints a sweep reads are built
// by the frame's drawing; in headless play no frame is ever drawn, and they would stay where the first
// build left them.
bool FrameDrawnSinceLastTick()
{
    // Shared by all sabers. The first call in an engine frame compares the stamps and the later
    // ones reuse its answer; comparing again would match the stamp just stored and wrongly report
    // that nothing was drawn.
    static uint32_t engineFrame = UINT32_MAX, renderStamp = UINT32_MAX;
    static bool drawn = false;
    if (vornTime_frameCounter != engineFrame)
    {
        const uint32_t stamp = tsRender_GetFrameStamp();
        drawn = stamp != renderStamp;
        renderStamp = stamp;
        engineFrame = vornTime_frameCounter;
    }
    return drawn;
}
} // namespace

ozPlayerInfo* ozSaber_GetRecord(const vornThing* thing)
{
    return thing ? static_cast<ozPlayerInfo*>(thing->gameData) : nullptr;
}

int ozSaber_HasBlade(const ozPlayerInfo* rec)
{
    return rec && rec->blade.kind == TS_THING_BEAM && rec->blade.beam ? 1 : 0;
}

float ozSaber_GetLength(const ozPlayerInfo* rec)
{
    return rec ? rec->bladeBeam.length : 0.0f;
}

float ozSaber_LightFor(float length, float fullLength)
{
    // Written so that zero, negative, NaN and infinite lengths all give no light and never reach
    // the division. Otherwise light follows length: half the full length gives half the full
    // light.
    if (!(fullLength > 0.0f) || !std::isfinite(fullLength)) return 0.0f;
    return length / fullLength * OZSABER_FULL_LIGHT;
}

int ozSaber_Startup()
{
    // The per-frame hook (ozSaber_ThingTick) reaches the things through the game's link step.
    return 1;
}

void ozSaber_FreeBlade(ozPlayerInfo* rec)
{
    if (!rec) return;
    // The drawable goes first because it refers to the beam freed next. Resetting the beam also
    // sets the length to 0, so a caller that wants to keep the length must read it beforehand.
    if (ozSaber_HasBlade(rec)) tsThing_FreeEntry(&rec->blade);
    tsBeam_FreeEntry(&rec->bladeBeam);
    rec->bladeBeam = tsBeam{};
    rec->blade = tsThing{};
}

void ozSaber_Setup(vornThing* thing, const char* sideMaterial, const char* tipMaterial, float baseWidth,
                   float tipWidth, float length, vornThing* wallSparks, vornThing* bloodSparks,
                   vornThing* saberSparks)
{
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec) return;
    // Read before the blade is freed, so changing the saber's look keeps a lit blade at its
    // present length.
    const float lengthNow = ozSaber_GetLength(rec);
    ozSaber_FreeBlade(rec);
    if (tsBeam_Init(&rec->bladeBeam, "Saber", sideMaterial, tipMaterial, lengthNow, baseWidth, tipWidth, 4, 0, 0,
                    0.0f))
    {
        tsThing_Init(&rec->blade, thing);
        tsThing_SetBeam(&rec->blade, &rec->bladeBeam);
    }
    else
    {
        // A blade whose materials are missing is not drawn, yet it grows, lights and strikes.
        rec->bladeBeam = tsBeam{};
        rec->bladeBeam.length = lengthNow;
    }
    rec->wallSparks = wallSparks;
    rec->bloodSparks = bloodSparks;
    rec->saberSparks = saberSparks;
    // Sets just the target length; ozSaber_Update brings the blade there, by growing or at once.
    rec->fullLength = length;
}

void ozSaber_EnableSweep(vornThing* thing, float damage, float range, float extra)
{
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec) return;
    // Arming also begins a new swing: with both lists cleared, targets hit before can be hurt
    // again. Hits still need OZSABER_MAY_HIT on the thing.
    rec->sweepOn = 1;
    rec->damage = damage;
    rec->range = range;
    rec->extra = extra;
    rec->thingHitCount = 0;
    rec->surfaceHitCount = 0;
    for (ozSaberThingRef& ref : rec->thingsHit)
        ref = {-1, 0};
    for (vornSurface*& s : rec->surfacesHit)
        s = nullptr;
    rec->lastSparkMs = 0;
}

void ozSaber_DisableSweep(vornThing* thing)
{
    // Damage, range and the hit lists stay as they are; the next enable overwrites them.
    if (ozPlayerInfo* rec = ozSaber_GetRecord(thing)) rec->sweepOn = 0;
}

void ozSaber_Update(vornThing* thing)
{
    if (!thing) return;
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec)
    {
        // Without a record there is nothing to animate, and clearing the flag stops the tick from
        // coming back.
        thing->gameFlags &= ~OZSABER_LIT;
        return;
    }
    uint32_t& flags = thing->gameFlags;
    // Set again on each update of a dead thing, yet growing is tested first and clears it, so a
    // blade still growing at death reaches full length before it shrinks.
    if ((thing->flags & DYING) || thing->type == VORNTHING_CORPSE) flags |= OZSABER_SHRINKING;
    // Scaled by the frame's seconds, so the blade takes the same time at different frame rates.
    const float step = OZSABER_GROW_SPEED * vornTime_frameSeconds;
    float& length = rec->bladeBeam.length;
    float& light = thing->actor.light2Intensity;
    const float full = rec->fullLength;
    if (flags & OZSABER_GROWING)
    {
        flags &= ~OZSABER_SHRINKING;
        length += step;
        light = ozSaber_LightFor(length, full);
        // Stops exactly at full length: with a full length of 1.0, 0.9 and a step of 0.25, the
        // blade ends at 1.0 and not at 1.15.
        if (length >= full)
        {
            length = full;
            light = OZSABER_FULL_LIGHT;
            flags &= ~OZSABER_GROWING;
        }
    }
    else if (flags & OZSABER_SHRINKING)
    {
        flags &= ~OZSABER_GROWING;
        length -= step;
        light = ozSaber_LightFor(length, full);
        if (length <= 0.0f)
        {
            length = 0.0f;
            light = 0.0f;
            // The blade goes dark only here, at length 0, so the tick keeps calling until it has
            // shrunk away.
            flags &= ~(OZSABER_SHRINKING | OZSABER_LIT);
        }
    }
    else if (flags & OZSABER_FULL_AT_ONCE)
    {
        // Applies when the blade neither grows nor shrinks. The request flag is not cleared here,
        // so it holds the blade at full length for as long as it is set.
        length = full;
        light = OZSABER_FULL_LIGHT;
        flags = (flags & ~(OZSABER_GROWING | OZSABER_SHRINKING)) | OZSABER_LIT;
    }
    const vornAnimClass* anim = thing->animClass;
    if (!anim) return;
    const int hand = anim->joints[OZSABER_JOINT_WEAPON_HAND];
    const int second = anim->joints[OZSABER_JOINT_SECOND_HAND];
    if (hand >= 0) ozSaber_Sweep(thing, hand);
    // The second blade shares the hit lists and the spark interval with the first, so a target met
    // by both is hurt once.
    if ((flags & OZSABER_SECOND_BLADE) && second >= 0) ozSaber_Sweep(thing, second);
}

void ozSaber_Sweep(vornThing* thing, int joint)
{
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (!rec) return;
    tsMatrix34 placement = thing->orientation;
    placement.pos = thing->position;
    // The puppets stand still under the escape menu, and headless play draws no frames: the joints are
    // built here instead.
    const bool stale = ozGameState_GetState() == OZGAMESTATE_ESCMENU || !FrameDrawnSinceLastTick();
    if (stale && thing->render.kind == TS_THING_MODEL) tsPuppet_BuildJoints(&thing->render, &placement);
    tsMatrix34 j;
    if (!Joint(&thing->render, placement, joint, &j)) return;
    const tsVector3 start = j.pos;
    tsVector3 dir = j.forward;
    // Puts the light at the blade's tip, before the tests for striking, so it follows a blade that
    // cannot hit. With two blades the later sweep's tip remains.
    thing->actor.light2Offset = tsVector_Add(start, tsVector_Scale(dir, rec->bladeBeam.length));
    uint32_t& flags = thing->gameFlags;
    // Handled before the test below, so a reset asked for while the blade may not hit is not lost.
    if (flags & OZSABER_RESET_HITS)
    {
        flags &= ~OZSABER_RESET_HITS;
        rec->thingHitCount = 0;
        rec->surfaceHitCount = 0;
    }
    if (!(flags & OZSABER_MAY_HIT) || !rec->sweepOn) return;
    const float range = rec->range;
    // The reach is the armed range and not the drawn length, so a blade that is still growing
    // strikes at full range.
    if (!(range > 0.0f) || !std::isfinite(range)) return;
    // The hand may be in another sector than the body, so the trace from the body's position finds
    // the sector where the search has to start. It works on a copy, which leaves start unchanged.
    tsVector3 to = start;
    vornSector* sector = thing->sector ? vornCollide_TraceToSector(thing->sector, &thing->position, &to, 0.0f) : nullptr;
    if (!sector) return;
    vornSector* sparkSector = sector;
    // A blade strikes as a shot does: it meets a body at its figure, not only at the sphere about its
    // middle, so that walkers standing at different heights above their floors meet each other's blades.
    vornCollide_Search(sector, thing, &start, &dir, range, 0.0f, VORNCOLLIDE_STRIKE);
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & (VORNCOLLIDE_HIT_CROSSING | VORNCOLLIDE_HIT_ADJOIN))
        {
            // Follows the blade through openings, so a spark is created in the sector where the
            // blade ended up and not in the hand's. This relies on hits arriving nearest first.
            if (hit->surface && hit->surface->adjoin && hit->surface->adjoin->sector)
                sparkSector = hit->surface->adjoin->sector;
            continue;
        }
        if (hit->flags & VORNCOLLIDE_HIT_THING)
        {
            vornThing* t = hit->thing;
            // Items, explosions and particles do not stop the blade; the search goes on behind
            // them.
            if (!t || t->type == VORNTHING_ITEM || t->type == VORNTHING_EXPLOSION || t->type == VORNTHING_PARTICLE)
                continue;
            const tsVector3 h = tsVector_Add(start, tsVector_Scale(dir, hit->distance));
            StrikeThing(thing, *rec, t, h, sparkSector);
            break;
        }
        if (hit->surface)
        {
            // Pulled back a little so the spark lies in front of the surface and not in it: a hit
            // at 2.0 sparks at 1.999.
            const tsVector3 h = tsVector_Add(start, tsVector_Scale(dir, hit->distance - 0.001f));
            Spark(*rec, rec->wallSparks, h, sparkSector);
            // The surface is damaged once per swing, while the spark above may repeat as often as
            // the interval allows.
            if (rec->surfaceHitCount < OZSABER_MAX_HITS && !InSurfaceList(*rec, hit->surface))
            {
                vornSurface_Damage(hit->surface, thing, rec->damage, OZSABER_DAMAGE_CLASS);
                rec->surfacesHit[rec->surfaceHitCount++] = hit->surface;
            }
            break;
        }
    }
    // The loop is left by break and never by return, so that the search is closed on every way
    // out.
    vornCollide_EndSearch();
}

void ozSaber_DrawPovBlade(const tsMatrix34* placement)
{
    ozPlayerInfo* rec = ozPlayer_GetLocalRecord();
    // Works on the local player's record: the first-person model gives the joint, and the blade is
    // the same one that ozSaber_Update lengthens, so both views agree in length.
    if (!rec || !placement || !rec->owner || !(rec->owner->gameFlags & OZSABER_LIT)) return;
    tsThing& pov = rec->povModel;
    if (pov.kind != TS_THING_MODEL || !pov.model || !ozSaber_HasBlade(rec)) return;
    tsMatrix34 j;
    // The joint matrix is built for this frame's placement when it is stale.
    if (!Joint(&pov, *placement, OZSABER_POV_JOINT, &j)) return;
    tsThing_Draw(&rec->blade, &j);
}

void ozSaber_ThingTick(vornThing* thing)
{
    if (thing && (thing->gameFlags & OZSABER_LIT)) ozSaber_Update(thing);
}
