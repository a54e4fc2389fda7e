/*
 * Runs the life of actors and players: damage, pain, death, corpses, breath, head angles,
 * deflected shots and template parameters. vornActor_Startup swaps the damage, air, expiry and
 * parameter functions into the world's hook table, and vornActor_Shutdown swaps them out. Damage
 * lowers health and hands over to vornActor_Kill once it drops below 1. For a non-player, Kill
 * then destroys the actor, makes it a corpse at once, or sets a lifetime, and the expiry hooks
 * take it on to corpse and removal. In multiplayer, things flagged remote skip the health
 * arithmetic and only show the hit reaction.
 */
#include "vornActor.h"

#include "vornCamera.h"
#include "vornCollide.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornPhysics.h"
#include "vornPlayer.h"
#include "vornSoundMixer.h"
#include "vornTime.h"

#include "vornAI.h"
#include "vornAIAlert.h"
#include "vornCog.h"
#include "vornCogTypes.h"

#include "vornNetThing.h"

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornScan.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsModel3.h"

#include "stdRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
// The control type alone is not enough: the thing must also have its AI record before events go to
// it.
bool AIDriven(const vornThing* thing)
{
    return thing->controlType == VORNTHING_CONTROL_AI && thing->aiActor;
}

// Does nothing when no event hook is set or the thing is not AI driven, so callers need not test
// either.
void Tell(vornThing* thing, int event, vornThing* other)
{
    const auto send = vornCollide_GetHooks()->aiSendEvent;
    if (send && AIDriven(thing)) send(thing, event, other);
}
// Guards the hook swap, so that a repeated startup or shutdown leaves the table as it is.
bool started = false;

int HookParam(vornThing* thing, int keyword, const char* value)
{
    return vornActor_ParseParam(thing, keyword, value);
}

float HookDamage(vornThing* thing, vornThing* source, float amount, uint32_t damageClass)
{
    return vornActor_Damage(thing, source, amount, damageClass);
}

// Works on a copy of the whole hook table and writes it back, so hooks belonging to other modules
// keep their values. The same list serves both directions, which keeps installing and removing in
// step.
void Install(bool on)
{
    vornWorldHooks hooks = *vornWorld_GetHooks();
    vornThingHooks& things = hooks.things;
    stdHooks_Swap(things.readParam[VORNTHING_READ_ACTOR], HookParam, on);
    stdHooks_Swap(things.actorDamage, HookDamage, on);
    stdHooks_Swap(things.actorAirTick, vornActor_AirTick, on);
    stdHooks_Swap(things.expireActor, vornActor_BecomeCorpse, on);
    stdHooks_Swap(things.expireCorpse, vornActor_DelayRemove, on);
    vornWorld_SetHooks(&hooks);
}

bool IsActor(const vornThing* thing)
{
    return thing && (thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER);
}

bool Multiplayer()
{
    return vornMultiplayer_IsMultiplayer() != 0;
}

bool IsLocalPlayer(const vornThing* thing)
{
    return thing && vornWorld_current && vornWorld_current->localPlayer == thing;
}

// Gives 0 when there is no message hook or the thing has no cog attached. The handler may change
// or remove the thing, so callers that go on using it must check it again.
float ThingMessage(int message, vornThing* thing, vornThing* source)
{
    const auto send = vornWorld_GetHooks()->things.thingMessage;
    if (!send || !(thing->flags & VORNTHING_HAS_COG)) return 0.0f;
    return send(message, thing, source, 0.0f, 0.0f);
}

void Alert(vornThing* at, int kind, float loudness, vornThing* source)
{
    vornAIAlert_Add(at->sector, &at->position, kind, loudness, source);
}

// The forward axis turned by the head angles, for actors and players.
tsVector3 ViewForward(const vornThing* thing)
{
    tsMatrix34 view;
    vornActor_GetViewMatrix(thing, &view);
    return view.forward;
}
} // namespace

// Returns 1 when the hooks go in and 0 when they were in already.
int vornActor_Startup()
{
    if (started) return 0;
    Install(true);
    started = true;
    return 1;
}

void vornActor_Shutdown()
{
    if (started) Install(false);
    started = false;
}

// Actors and players get their head angles applied on top of the body orientation; any other type,
// including a corpse, gets the plain orientation.
void vornActor_GetViewMatrix(const vornThing* thing, tsMatrix34* out)
{
    *out = thing->orientation;
    if (IsActor(thing)) tsMatrix_PreRotate34(out, &thing->actor.headAngles);
}

// Returns the damage that counted, 0 when it was refused or absorbed. The order matters: refusals
// come first, then the player's inventory may alter the amount, then actor scaling and the team
// check, and only then does health change.
float vornActor_Damage(vornThing* t, vornThing* attacker, float amount, uint32_t damageClass)
{
    if (!t) return 0.0f;
    vornThingActor& actor = t->actor;
    const bool remote = Multiplayer() && (t->flags & VORNTHING_REMOTE);
    if (!remote)
    {
        if ((actor.typeFlags & VORNACTOR_FALL_DAMAGE_ONLY) && damageClass != VORNDAMAGE_FALL) return 0.0f;
        // An actor with no health left is not killed a second time; the amount is returned without
        // sound or animation.
        if (actor.health <= 0.0f) return amount;
        if (t->type == VORNTHING_PLAYER)
        {
            const int32_t source = attacker ? static_cast<int32_t>(attacker->index) : -1;
            // The inventory's answer replaces the amount, so an item can reduce the hit or swallow
            // it. A result of 0 ends the call before any event, tint or pain sound.
            amount = vornInventory_SendToBins(t, VORNCOG_KIND_THING, source, VORNCOG_MSG_DAMAGED, VORNACTOR_BIN_DAMAGED,
                                              amount, static_cast<float>(damageClass), 0.0f, 0.0f);
            if (amount == 0.0f) return 0.0f;
        }
        if (attacker)
        {
            // The AI is told of the direct attacker, before it is replaced by its root parent
            // below.
            if (attacker != t) Tell(t, VORNACTOR_EVENT_ATTACKED, attacker);
            // Follows a shot back to whoever launched it, so that scaling, the team check and the
            // kill credit apply to the owner and not to the projectile.
            vornThing* root = vornThing_GetRootParent(attacker);
            if (root && root->type == VORNTHING_ACTOR && !(root->actor.typeFlags & VORNACTOR_FULL_DAMAGE) &&
                t->type == VORNTHING_ACTOR && damageClass != VORNDAMAGE_DROWNING && damageClass != VORNDAMAGE_FALL)
                amount *= VORNACTOR_ACTOR_DAMAGE;
            if (Multiplayer() && vornMultiplayer_IsTeamGame() && root && vornPlayer_IsTeammate(t, root)) return 0.0f;
            attacker = root;
        }
        actor.health -= amount;
        if (IsLocalPlayer(t)) vornPlayer_AddTint(amount * VORNACTOR_TINT_PER_POINT, 0.0f, 0.0f);
        // Anything below one whole point counts as dead: 20.5 health less 20 leaves 0.5, which
        // kills.
        if (actor.health < 1.0f)
        {
            if (Multiplayer())
                vornNetThing_SendDeath(t, attacker, VORNNETTHING_DEATH_KILLED, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
            vornActor_Kill(t, attacker, damageClass);
            return amount - actor.health;
        }
    }
    // The chance of a flinch grows with the amount, so light hits often pass without the
    // animation. Remote things reach this point too, with the amount unscaled.
    if (t->animClass && attacker != t && stdRandom_NextFloat() < amount * VORNACTOR_HIT_CHANCE)
        vornPuppet_PlaySubmode(t, VORNACTOR_PUPPET_HIT, nullptr);
    vornActor_PainSound(t, amount, damageClass);
    return amount;
}

// Volume follows the hit's size against the health that remains. After a hit of 20 on 60 health,
// 40 remains and the fraction is 20 / 40 * 1.5 = 0.75; large hits are clamped to 1. Results under
// 0.01 are silent, and so is a target without health, which also avoids dividing by zero.
void vornActor_PainSound(vornThing* t, float amount, uint32_t damageClass)
{
    if (!t || !(t->actor.health > 0.0f) || amount < VORNACTOR_PAIN_MIN) return;
    const float f = amount / t->actor.health * 1.5f;
    if (f < 0.01f) return;
    int mode = VORNACTOR_SND_HURT_IMPACT;
    switch (damageClass)
    {
    case VORNDAMAGE_ENERGY: mode = VORNACTOR_SND_HURT_ENERGY; break;
    case VORNDAMAGE_FIRE: mode = VORNACTOR_SND_HURT_FIRE; break;
    case VORNDAMAGE_MAGIC: mode = VORNACTOR_SND_HURT_MAGIC; break;
    case VORNDAMAGE_SPECIAL: mode = VORNACTOR_SND_HURT_SPECIAL; break;
    case VORNDAMAGE_DROWNING: mode = VORNACTOR_SND_DROWNING; break;
    default: break;
    }
    vornSoundClass_PlayModeFraction(t, mode, std::clamp(f, 0.0f, 1.0f));
}

void vornActor_Kill(vornThing* t, vornThing* killer, uint32_t damageClass)
{
    if (!t || (t->flags & VORNTHING_DEAD)) return;
    // Kept before health is zeroed, because how far it fell picks between the two death sounds and
    // the two death animations further down.
    const float h = t->actor.health;
    t->actor.health = 0.0f;
    // The killed message can run a script that removes this thing or lets its slot be reused. A
    // changed signature or the remove flag means it is no longer the same actor, and the rest must
    // not touch it.
    const uint32_t signature = t->signature;
    ThingMessage(VORNCOG_MSG_KILLED, t, killer);
    if (t->signature != signature || (t->flags & VORNTHING_REMOVE)) return;
    vornSoundMixer_StopThingSounds(t, nullptr);

    // Drowning and falling override the sound chosen by health, and being under water does so for
    // the other damage classes.
    int sound = h >= VORNACTOR_DEATH2_HEALTH ? VORNACTOR_SND_DEATH1 : VORNACTOR_SND_DEATH2;
    if (damageClass == VORNDAMAGE_DROWNING)
        sound = VORNACTOR_SND_DROWNED;
    else if (damageClass == VORNDAMAGE_FALL)
        sound = VORNACTOR_SND_SPLATTERED;
    else if (t->flags & VORNTHING_UNDERWATER)
        sound = VORNACTOR_SND_DEATH_UNDER;
    vornSoundClass_PlayMode(t, sound);

    // Zero angles straighten the head and undo the neck and torso bends before the death animation
    // starts.
    const tsVector3 level{};
    vornActor_SetHeadPitch(t, &level);
    Alert(t, VORNAIALERT_NOISE, VORNACTOR_DEATH_LOUDNESS, killer);
    if (t->type == VORNTHING_PLAYER) vornPlayer_Killed(t, killer);
    if (IsLocalPlayer(t)) vornCamera_SetCurrent(vornCamera_GetSlot(VORNACTOR_DEATH_CAMERA));
    if (t->animClass)
    {
        vornPuppet_StopAllTracks(t);
        const int track =
            vornPuppet_PlaySubmode(t, h >= VORNACTOR_DEATH2_HEALTH ? VORNACTOR_PUPPET_DEATH : VORNACTOR_PUPPET_DEATH2, nullptr);
        if (t->puppet) t->puppet->spareTrack = track;
    }
    t->physics.flags &= ~VORNPHYS_CROUCHING;
    // Players stop here: they keep their type and get no corpse or lifetime from this function.
    if (t->type == VORNTHING_PLAYER) return;

    if ((t->actor.typeFlags & VORNACTOR_EXPLODES) && t->actor.explode)
    {
        // The explosion takes the actor's place, so the actor is destroyed and leaves no corpse.
        vornThing_CreateFromTemplate(t->actor.explode, &t->position, &t->orientation, t->sector, nullptr);
        vornThing_Destroy(t);
        return;
    }
    if (t->actor.typeFlags & VORNACTOR_NO_BREATH) t->physics.buoyancy = VORNACTOR_DEAD_BUOYANCY;
    // Actors with this flag turn into a corpse immediately. The others stay actors for the dying
    // time, and vornActor_BecomeCorpse, installed as the expiry hook, finishes the change.
    if (t->physics.flags & VORNPHYS_FOLLOW_ROTATION)
        vornActor_BecomeCorpse(t);
    else
        t->lifetimeMs = VORNACTOR_DYING_MS;
}

// The dead flag set here makes vornActor_Kill and vornActor_AirTick ignore the thing from now on.
// Old attachments are dropped first and the floor is attached last, once the flags that align the
// body to the surface are in place.
void vornActor_BecomeCorpse(vornThing* t)
{
    if (!t) return;
    t->flags |= VORNTHING_DEAD;
    vornThing_DetachAll(t);
    t->type = VORNTHING_CORPSE;
    t->physics.flags &= ~(VORNPHYS_ORIENTED_FLOOR_SEARCH | VORNPHYS_ALIGNED | VORNPHYS_ALIGN_WORLD_UP |
                          VORNPHYS_FOLLOW_ROTATION);
    t->physics.flags |= VORNPHYS_GRAVITY | VORNPHYS_ALIGN_SURFACE | VORNPHYS_FLOOR_SNAP;
    t->lifetimeMs = VORNACTOR_CORPSE_MS;
    vornPhysics_AttachToFloor(t, 0);
}

// A corpse drawn in the previous frame gets a short new lifetime and is tried again later; one
// that was out of view is destroyed.
void vornActor_DelayRemove(vornThing* t)
{
    if (!t) return;
    // A corpse does not vanish before the player's eyes.
    if (t->lastDrawnFrame + 1 == vornTime_frameCounter)
        t->lifetimeMs = VORNACTOR_CORPSE_RETRY_MS;
    else
        vornThing_Destroy(t);
}

// Counts the time spent under water; floating at the surface counts as breathing. Actors that need
// no breath and things dead or being removed are skipped.
void vornActor_AirTick(vornThing* t, uint32_t ms)
{
    if (!t || (t->actor.typeFlags & VORNACTOR_NO_BREATH) || (t->flags & (VORNTHING_REMOVE | VORNTHING_DEAD))) return;
    uint32_t& air = t->actor.airTimeMs;
    const bool submerged = t->sector && (t->sector->flags & VORNSECTOR_UNDERWATER) &&
                           !(t->physics.flags & VORNPHYS_AT_WATER_SURFACE);
    if (submerged)
    {
        air += ms;
        if (air > VORNACTOR_AIR_MS)
        {
            // The thing is its own attacker, so vornActor_Damage sends it no attacked event.
            vornThing_Damage(t, t, VORNACTOR_DROWN_DAMAGE, VORNDAMAGE_DROWNING);
            // Takes off one period instead of clearing the counter, so the next damage follows
            // after about one more period and not after a whole breath.
            air -= VORNACTOR_DROWN_PERIOD_MS;
        }
        return;
    }
    if (!air) return;
    // The first tick out of the water picks the sound by how long the dive lasted, then clears the
    // counter so that it plays once.
    if (air >= VORNACTOR_GASP_MS)
        vornSoundClass_PlayMode(t, VORNACTOR_SND_GASP);
    else if (air >= VORNACTOR_BREATH_MS)
        vornSoundClass_PlayMode(t, VORNACTOR_SND_BREATH);
    air = 0;
}

// Stores the angles even when there is no model to bend. With a pitch of 40, joints 1 and 2 get 20
// and joints 5 and 6 get 12.
void vornActor_SetHeadPitch(vornThing* t, const tsVector3* angles)
{
    if (!t || !angles) return;
    t->actor.typeFlags &= ~VORNACTOR_HEAD_FREE;
    t->actor.headAngles = *angles;
    const tsThing& drawable = t->render;
    if (!t->animClass || drawable.kind != TS_THING_MODEL || !drawable.model || !drawable.extraAngles) return;
    struct tBend
    {
        int joint;
        float share;
    };
    // The neck takes half the head's pitch, the torso less, so that the body leans into the look.
    constexpr tBend bends[] = {{1, 0.5f}, {2, 0.5f}, {5, 0.3f}, {6, 0.3f}};
    for (const tBend& bend : bends)
    {
        // A joint may have no node in this model, so the index is checked against both ends before
        // use.
        const int node = t->animClass->joints[bend.joint];
        if (node >= 0 && node < drawable.model->nodeCount) drawable.extraAngles[node].x = angles->x * bend.share;
    }
}

// Copies the stored head angles unscaled, pitch to joint 7 and yaw to joint 8, so it must run
// after they have been updated.
void vornActor_ApplyAimJoints(vornThing* t)
{
    if (!t || !t->animClass) return;
    const tsThing& drawable = t->render;
    if (drawable.kind != TS_THING_MODEL || !drawable.model || !drawable.extraAngles) return;
    const int pitchNode = t->animClass->joints[7];
    const int yawNode = t->animClass->joints[8];
    if (pitchNode >= 0 && pitchNode < drawable.model->nodeCount)
        drawable.extraAngles[pitchNode].x = t->actor.headAngles.x;
    if (yawNode >= 0 && yawNode < drawable.model->nodeCount) drawable.extraAngles[yawNode].y = t->actor.headAngles.y;
}

// Returns 1 when the shot was thrown back. The chance and facing tests come before the bounce, so
// failing either leaves both things untouched.
int vornActor_DeflectHit(vornThing* w, vornThing* a, vornCollideHit* hit)
{
    if (!w || !a) return 0;
    if (stdRandom_NextFloat() > a->actor.chance) return 0;
    tsVector3 d = tsVector_Sub(w->position, a->position);
    tsVector_Normalize3(&d);
    // The field of view is compared with a dot product, so it is a cosine: 0.5 accepts shots
    // within 60 degrees of the view direction, and larger values narrow the arc.
    if (tsVector_Dot(ViewForward(a), d) < a->actor.fov) return 0;
    // Saved first because the bounce may change the velocity. The shot is sent back along its old
    // path, so (0, 5, 0) becomes (0, -5, 0) whatever the bounce computed.
    const tsVector3 before = w->physics.velocity;
    if (!vornCollide_BounceThings(w, a, hit, 0)) return 0;
    tsVector3 v = tsVector_Scale(before, -1.0f);
    if (stdRandom_NextFloat() < a->actor.error)
    {
        // A faulty deflection strays by up to 45 either way in pitch and yaw: a random 0.75 gives
        // 22.5.
        tsVector3 turn{(stdRandom_NextFloat() - 0.5f) * 90.0f, (stdRandom_NextFloat() - 0.5f) * 90.0f, 0.0f};
        tsVector_Rotate3InPlace(&v, &turn);
    }
    w->physics.velocity = v;
    vornActor_AlignToVelocity(w);
    vornSoundClass_PlayMode(w, VORNACTOR_SND_DEFLECTED);
    if (a->animClass)
        vornPuppet_PlaySubmode(a, tsVector_Dot(a->orientation.up, d) > 0.0f ? VORNACTOR_PUPPET_BLOCK
                                                                             : VORNACTOR_PUPPET_BLOCK2,
                               nullptr);
    w->weapon.typeFlags &= ~VORNACTOR_WEAPON_SPARES_PARENT;
    // The deflector becomes the owner, so later damage from this shot is traced to it. The
    // signature is stored along with the pointer to tell a reused slot from the same actor.
    w->parent = a;
    w->parentSignature = a->signature;
    ThingMessage(VORNCOG_MSG_BLOCKED, a, w);
    return 1;
}

// Rebuilds the three axes from the direction of travel and leaves a motionless thing as it was.
// Moving along (0, 1, 0) gives right (1, 0, 0) and up (0, 0, 1).
void vornActor_AlignToVelocity(vornThing* w)
{
    tsVector3 forward = w->physics.velocity;
    if (!(tsVector_Normalize3(&forward) > 0.0f)) return;
    tsVector3 right = tsVector_Cross(forward, tsVector3{0.0f, 0.0f, 1.0f});
    // Straight up or down the world's up gives no right axis: keep the old one.
    if (!(tsVector_Normalize3(&right) > 0.0f)) right = w->orientation.right;
    w->orientation.right = right;
    w->orientation.forward = forward;
    w->orientation.up = tsVector_Cross(right, forward);
}

// Returns 1 when the keyword was recognised and its value accepted, otherwise 0.
int vornActor_ParseParam(vornThing* thing, int keyword, const char* value)
{
    if (!thing || !value || keyword <= 0) return 0;
    auto is = [keyword](const char* name) { return vornThing_FindKeyword(name) == keyword; };
    vornThingActor& actor = thing->actor;
    struct tNumber
    {
        const char* name;
        float* field;
    };
    const tNumber numbers[] = {{"maxhealth", &actor.maxHealth},
                               {"maxthrust", &actor.maxThrust},
                               {"maxrotthrust", &actor.maxRotThrust},
                               {"jumpspeed", &actor.jumpSpeed}};
    for (const tNumber& number : numbers)
        if (is(number.name)) return vornScan_NonNegative(value, number.field) ? 1 : 0;
    if (is("health"))
    {
        if (!vornScan_NonNegative(value, &actor.health)) return 0;
        // Raises the maximum to fit: health 150 over a maximum of 100 makes both 150. A later
        // maxhealth line still overwrites the maximum and does not lower health.
        if (actor.maxHealth < actor.health) actor.maxHealth = actor.health;
        return 1;
    }
    if (is("typeflags")) return vornScan_Hex(value, &actor.typeFlags) ? 1 : 0;
    // An unknown template name leaves the actor without that weapon rather than refusing the line.
    if (is("weapon")) return actor.weapon = vornTemplate_GetByName(value), 1;
    if (is("weapon2")) return actor.weapon2 = vornTemplate_GetByName(value), 1;
    if (is("explode")) return actor.explode = vornTemplate_GetByName(value), 1;
    if (is("eyeoffset")) return vornScan_Vector(value, &actor.eyeOffset) ? 1 : 0;
    if (is("fireoffset")) return vornScan_Vector(value, &actor.fireOffset) ? 1 : 0;
    if (is("lightoffset"))
    {
        if (!vornScan_Vector(value, &actor.lightOffset)) return 0;
        // Giving a light offset or intensity is what turns the light on, and only after the value
        // has been read successfully.
        thing->flags |= VORNTHING_EMITS_LIGHT;
        return 1;
    }
    if (is("lightintensity"))
    {
        if (!vornScan_Float(value, &actor.lightIntensity)) return 0;
        thing->flags |= VORNTHING_EMITS_LIGHT;
        return 1;
    }
    // Unlike the first table these may be negative, as a lower pitch limit needs.
    const tNumber anyNumbers[] = {{"minheadpitch", &actor.minHeadPitch}, {"maxheadpitch", &actor.maxHeadPitch},
                                  {"error", &actor.error},               {"fov", &actor.fov},
                                  {"chance", &actor.chance}};
    for (const tNumber& number : anyNumbers)
        if (is(number.name)) return vornScan_Float(value, number.field) ? 1 : 0;
    return 0;
}

// Events go out only when the bounce was handled, and each side is told about the other.
int vornActor_CollideThing(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed)
{
    const int handled = vornCollide_BounceThings(thing, other, hit, reversed);
    if (!handled) return 0;
    Tell(thing, VORNACTOR_EVENT_TOUCHED, other);
    Tell(other, VORNACTOR_EVENT_TOUCHED, thing);
    return handled;
}

int vornActor_CollideSurface(vornThing* thing, vornSurface* surface, vornCollideHit* hit)
{
    const int handled = vornCollide_BounceSurface(thing, surface, hit);
    if (!handled) return 0;
    Tell(thing, VORNACTOR_EVENT_BLOCKED, nullptr);
    return handled;
}

// Multiplies the current values, so it must run once per thing; a second call would scale again.
// Health and maximum change together, which keeps their ratio. Difficulties other than 0 and 2
// leave both unchanged.
void vornActor_ScaleForSkill(vornThing* thing)
{
    if (!thing) return;
    const int32_t skill = vornMode_block.difficulty;
    const float scale = skill == 0 ? VORNACTOR_EASY_HEALTH : skill == 2 ? VORNACTOR_HARD_HEALTH : 1.0f;
    thing->actor.health *= scale;
    thing->actor.maxHealth *= scale;
}
