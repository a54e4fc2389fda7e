/*
 * Creates and flies weapon shots, settles what they hit, and runs the local player's fire control.
 * The fire path goes from aiming to making a shot, optionally reported to a network hook; later
 * ticks and collisions decay, bounce, stick, explode or destroy it. Key handling and weapon
 * scripts talk through messages: keys send activate and deactivate, and the scripts' replies and
 * the control functions update one shared state record. That record holds the pending weapon, the
 * active fire mode and several game times, and the control tick turns it into select, activate and
 * fire messages. Start-up installs the thing hooks and resets the record, so it must come before
 * play, and shutdown takes the hooks out again.
 */
#include "vornWeapon.h"

#include "vornActor.h"
#include "vornCamera.h"
#include "vornCollide.h"
#include "vornConsole.h"
#include "vornControl.h"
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

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornScan.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMaterial.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdRandom.h"

#include <cmath>
#include <cstring>

vornWeaponOptions vornWeapon_options;

namespace
{
// Marks a time in the fire state as not set. It is compared for exact equality, so code that
// clears a time must store this very constant.
constexpr float UNSET = -1.0f;
constexpr float EASY_AIM = 1.5f;
constexpr float HARD_AIM = 0.5f;
constexpr float EXTERNAL_AIM = 2.0f;
constexpr int EXTERNAL_CAMERA = 1;
constexpr float FIRE_LOUDNESS = 4.0f;
constexpr float FLIGHT_LOUDNESS = 2.0f;
constexpr float HIT_LOUDNESS = 2.0f;
// One bit per thing type, so that auto-aim asks the view search for actors and players only.
constexpr uint32_t AIM_TYPES = (1u << VORNTHING_ACTOR) | (1u << VORNTHING_PLAYER);

// The local player's fire control.
struct tState
{
    // Bin chosen by vornWeapon_Select and not mounted yet, -1 for none. While it is set, further
    // selections are refused and the fire keys are not read.
    int32_t pendingBin;
    // 0 or 1, handed to the new weapon's script with the selected message.
    int32_t pendingArgument;
    // 1 for each mode whose key was down when vornWeapon_FireKeys last looked; changes against it
    // are what produce messages.
    uint32_t held[VORNWEAPON_MODES];
    // Set once the selected message is out, cleared when the wait after it has ended and the held
    // mode, if one is active, was activated.
    uint32_t mounting;
    // Fire mode last activated, -1 for none; the repeat fire in vornWeapon_ControlTick needs it.
    int32_t currentMode;
    // Game time before which no weapon is mounted and the weapon keys are ignored.
    float mountWait;
    // Game time at which each mode was activated, or UNSET while it is not active.
    // vornWeapon_Deactivate derives the held time from it.
    float fireStart[VORNWEAPON_MODES];
    // Game time of the next fire message; UNSET stops the repeat.
    float nextFire;
    // Seconds between repeated shots; 0 means no repeat.
    float interval;
    // Game time of the last shot fired with the repeat flag, from which vornWeapon_FireAimed works
    // out how many shots a long frame missed.
    float previousShot;
};
// The values are given by position, so a field added to tState needs its reset value at the same
// place here.
constexpr tState RESET_STATE = {-1, 0, {0, 0}, 0, -1, 0.0f, {UNSET, UNSET}, UNSET, 0.0f, UNSET};
tState state = RESET_STATE;
vornWeaponNetHooks net{};
bool started = false;

float Now()
{
    return vornTime_gameTimeSeconds;
}

bool SyncOn()
{
    return net.syncMode && net.syncMode();
}

// Scripts get things by index, with -1 standing for a missing or no longer valid thing.
int32_t IndexOf(const vornThing* thing)
{
    return vornThing_IsValid(thing) ? static_cast<int32_t>(thing->index) : -1;
}

bool IsActor(const vornThing* thing)
{
    return thing && (thing->type == VORNTHING_ACTOR || thing->type == VORNTHING_PLAYER);
}

bool IsLocalPlayer(const vornThing* thing)
{
    return thing && vornWorld_current && vornWorld_current->localPlayer == thing;
}

bool Single()
{
    return !vornMultiplayer_IsMultiplayer();
}

vornCogInstance* BinScript(int bin)
{
    const vornItemBin* def = vornInventory_BinAt(bin);
    return def ? def->script : nullptr;
}

// Null when the selected bin is not available to the thing, so messages to a weapon that was taken
// away are dropped by Send.
vornCogInstance* CurrentScript(vornThing* thing)
{
    const int bin = vornInventory_GetCurWeapon(thing);
    return vornInventory_IsAvailable(thing, bin) ? BinScript(bin) : nullptr;
}

void Send(vornCogInstance* script, int message, int mode, vornThing* thing)
{
    if (script)
        vornCog_SendMessage(script, message, VORNWEAPON_SENDER_MODE, mode, VORNCOG_KIND_THING, IndexOf(thing), 0);
}

// The script's answer to the autoselect message is a rating. The callers treat -1 as a refusal,
// and vornWeapon_Select refuses on any negative answer.
float Ask(vornCogInstance* script, int senderType, int mode, vornThing* thing)
{
    return vornCog_SendMessageEx(script, VORNCOG_MSG_AUTOSELECT, senderType, mode, VORNCOG_KIND_THING, IndexOf(thing),
                                 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

void Alert(vornThing* at, int kind, float loudness, vornThing* source)
{
    if (at && at->sector) vornAIAlert_Add(at->sector, &at->position, kind, loudness, source);
}

// Reaches only things under AI control that have an AI actor, and does nothing while the hook is
// not installed.
void TellAI(vornThing* thing, int event, vornThing* other)
{
    const auto send = vornCollide_GetHooks()->aiSendEvent;
    if (send && thing && thing->controlType == VORNTHING_CONTROL_AI && thing->aiActor) send(thing, event, other);
}

// The explode (or flesh-hit) template where the shot is, parented to the shooter at its root so that
// the blast knows whom it spares and whom to blame.
vornThing* Explode(vornThing* w, vornThing* templ)
{
    if (!templ) return nullptr;
    tsMatrix34 level;
    tsMatrix_Identity34(&level);
    vornThing* root = vornThing_GetRootParent(w);
    vornThing* made = vornThing_CreateFromTemplate(templ, &w->position, &level, w->sector, root);
    if (!made) return nullptr;
    // Only a blast caused by the local player raises a noise alert here, blamed on the player
    // rather than on the shot.
    if (IsLocalPlayer(root)) Alert(made, VORNAIALERT_NOISE, HIT_LOUDNESS, root);
    // The blast inherits the remote mark, so what a remote shot leaves behind counts as remote as
    // well.
    made->flags |= w->flags & VORNTHING_REMOTE;
    return made;
}

// A shot stops and rides on what it hit; held things fall with their carrier.
void Stick(vornThing* w)
{
    vornPhysics_StopMotion(w);
    w->physics.flags |= VORNPHYS_GRAVITY;
}

// At once. A shot flying into a wall looks along the normal's opposite, where turning the up axis
// alone has no right axis to keep: the new frame is built around the normal instead.
void TurnUpTo(vornThing* w, const tsVector3* normal)
{
    // The look frame has the normal as its forward axis; swapping forward and up puts the normal
    // on up. A swap of two axes alone would mirror the frame, so right is computed anew from the
    // other two. For a floor with normal (0, 0, 1) the thing's up axis becomes (0, 0, 1).
    tsMatrix34 look;
    tsMatrix_BuildFromLook34(&look, normal);
    tsMatrix34& m = w->orientation;
    m.up = look.forward;
    m.forward = look.up;
    m.right = tsVector_Cross(m.forward, m.up);
    w->physics.flags |= VORNPHYS_ALIGNED;
}

// The count goes up only when a bounce is wanted, because the test before it cuts the expression
// short. Starting from 0, a shot gets exactly VORNWEAPON_MAX_BOUNCES bounces, after which the
// caller goes on to its ordinary hit handling.
bool BounceLimit(vornThing* w, bool wanted)
{
    return wanted && w->weapon.bounceCount++ < VORNWEAPON_MAX_BOUNCES;
}

void HookExpire(vornThing* w)
{
    vornWeapon_Expire(w);
}

void HookTick(vornThing* w, float seconds)
{
    vornWeapon_ThingTick(w, seconds);
}

// The shot's fuse sees the damage, but the amount is passed back unchanged.
float HookDamage(vornThing* w, vornThing*, float amount, uint32_t)
{
    vornWeapon_Damaged(w, amount);
    return amount;
}

int HookParam(vornThing* thing, int keyword, const char* value)
{
    return vornWeapon_ParseParam(thing, keyword, value);
}

void Install(bool on)
{
    // The whole hook table is copied, four entries are swapped and the table is set again, so
    // entries belonging to other modules stay as they were.
    vornWorldHooks world = *vornWorld_GetHooks();
    vornThingHooks& things = world.things;
    stdHooks_Swap(things.readParam[VORNTHING_READ_WEAPON], HookParam, on);
    stdHooks_Swap(things.weaponTick, HookTick, on);
    stdHooks_Swap(things.weaponDamage, HookDamage, on);
    stdHooks_Swap(things.expireWeapon, HookExpire, on);
    vornWorld_SetHooks(&world);
}
} // namespace

void vornWeapon_PlayerTick(vornThing* thing, float)
{
    vornWeapon_ControlTick(thing);
}

// Passing null empties the table, after which SyncOn answers false and no fire message is sent.
void vornWeapon_SetNetHooks(const vornWeaponNetHooks* hooks)
{
    net = hooks ? *hooks : vornWeaponNetHooks{};
}

const vornWeaponNetHooks* vornWeapon_GetNetHooks()
{
    return &net;
}

int vornWeapon_Startup()
{
    // A second start without a shutdown between returns 0 and leaves both the hooks and the fire
    // state alone.
    if (started) return 0;
    Install(true);
    vornWeapon_ResetState();
    started = true;
    return 1;
}

void vornWeapon_Shutdown()
{
    if (started) Install(false);
    started = false;
}

void vornWeapon_SetDefaults()
{
    vornWeapon_options = VORNWEAPON_DEFAULT_OPTIONS;
}

void vornWeapon_ResetState()
{
    state = RESET_STATE;
}

// Copies the fire state out field by field. The times in it are game times, so they have meaning
// only against the game clock they were taken from.
void vornWeapon_GetSyncState(vornWeaponSyncState* out)
{
    if (!out) return;
    for (int i = 0; i < VORNWEAPON_MODES; ++i)
    {
        out->held[i] = state.held[i];
        out->fireStart[i] = state.fireStart[i];
    }
    out->pendingArgument = state.pendingArgument;
    out->previousShot = state.previousShot;
    out->nextFire = state.nextFire;
    out->mountWait = state.mountWait;
    out->mounting = state.mounting;
    out->interval = state.interval;
    out->currentMode = state.currentMode;
    out->pendingBin = state.pendingBin;
}

// Counterpart of vornWeapon_GetSyncState and must cover the same fields: a field missing in either
// one would keep its old value after a restore.
void vornWeapon_SetSyncState(const vornWeaponSyncState* in)
{
    if (!in) return;
    for (int i = 0; i < VORNWEAPON_MODES; ++i)
    {
        state.held[i] = in->held[i];
        state.fireStart[i] = in->fireStart[i];
    }
    state.pendingArgument = in->pendingArgument;
    state.previousShot = in->previousShot;
    state.nextFire = in->nextFire;
    state.mountWait = in->mountWait;
    state.mounting = in->mounting;
    state.interval = in->interval;
    state.currentMode = in->currentMode;
    state.pendingBin = in->pendingBin;
}

// --- shots ---

vornThing* vornWeapon_CreateProjectile(vornThing* t, vornThing* templ, const tsVector3* dir, const tsVector3* firePoint,
                                       vornSound* sound, int submode, float scale, uint32_t scaleFlags, float late)
{
    // Without a template no shot is made, but the sound and the animation further down still play
    // and the result is null. When a given template fails to produce a shot, the function leaves
    // before both.
    if (!t || !dir) return nullptr;
    vornThing* w = nullptr;
    if (templ)
    {
        tsMatrix34 orientation;
        tsMatrix_BuildFromLook34(&orientation, dir);
        // The shot starts at the shooter's own position, not at the fire point. The collision move
        // below takes it there, so a wall or thing between the two is hit instead of being
        // skipped.
        w = vornThing_CreateFromTemplate(templ, &t->position, &orientation, t->sector, t);
        if (!w) return nullptr;
        if (scaleFlags & VORNWEAPON_SCALE_VELOCITY) w->physics.velocity = tsVector_Scale(w->physics.velocity, scale);
        if (scaleFlags & VORNWEAPON_SCALE_DAMAGE) w->weapon.damage *= scale;
        if (scaleFlags & VORNWEAPON_SCALE_DAMAGE2) w->weapon.damage *= scale;
        if (scaleFlags & VORNWEAPON_SCALE_TARGET) w->weapon.scaleTarget *= scale;
        if (firePoint)
        {
            tsVector3 step = tsVector_Sub(*firePoint, t->position);
            const float length = tsVector_Normalize3(&step);
            if (length > 0.0f) vornCollide_MoveThing(w, &step, length, 0);
        }
        // Any collision move may destroy the shot, and its slot may then hold another thing. The
        // signature tells the two apart, so the pointer must not be used after a move without
        // asking gone.
        const uint32_t signature = w->signature;
        auto gone = [&] { return !vornThing_IsValid(w) || w->signature != signature || (w->flags & VORNTHING_REMOVE); };
        // A shot that was due earlier is flown ahead by that time, with collisions, to where it
        // would be by now. At 20 units per second, 0.05 seconds late puts it about 1 unit further
        // on.
        if (!gone() && late > VORNWEAPON_LATE_MIN && std::isfinite(late))
        {
            vornPhysics_Tick(w, late);
            tsVector3 step = w->physics.displacement;
            const float length = tsVector_Normalize3(&step);
            if (!gone() && length > 0.0f) vornCollide_MoveThing(w, &step, length, 0);
        }
        // Callers see null for a shot that already ended on its way out, so nothing is sent for
        // it.
        if (gone()) w = nullptr;
        // Only in single player above the lowest difficulty does the local player's shot warn the
        // AI in its path.
        if (w && Single() && vornMode_block.difficulty != 0 && IsLocalPlayer(t) &&
            (w->weapon.typeFlags & VORNWEAPON_WARNS))
        {
            tsVector3 path = w->physics.velocity;
            const float speed = tsVector_Normalize3(&path);
            if (speed > 0.0f && w->sector)
            {
                // Looks ahead as far as the shot flies in 3 seconds, capped by the warning
                // distance: at speed 5 that is 15 units, unless the cap is smaller.
                vornCollide_Search(w->sector, w, &w->position, &path, std::fmin(3.0f * speed, VORNWEAPON_WARN_DISTANCE),
                                   0.0f, VORNCOLLIDE_NO_CROSSINGS);
                // Only the nearest hit counts, so a surface in front of an actor keeps it from
                // being warned. The search is closed before the event goes out, so the AI's
                // handler does not run inside it.
                vornCollideHit* hit = vornCollide_NextHit();
                vornThing* warned = hit && (hit->flags & VORNCOLLIDE_HIT_THING) ? hit->thing : nullptr;
                vornCollide_EndSearch();
                TellAI(warned, VORNWEAPON_EVENT_WARNING, w);
            }
        }
    }
    if (sound) vornSoundMixer_PlayOnThing(sound, t, 1.0f, 1.0f, 4.0f, 0x180);
    // A negative submode means no animation; things without an animation class are skipped too.
    if (submode >= 0 && t->animClass) vornPuppet_PlaySubmode(t, submode, nullptr);
    return w;
}

vornThing* vornWeapon_FireProjectile(vornThing* t, vornThing* templ, const tsVector3* dir, const tsVector3* firePoint,
                                     vornSound* sound, int submode, float scale, uint32_t scaleFlags, float late)
{
    // Only a shot with a sound raises the danger alert, so the silent catch-up shots of
    // vornWeapon_FireAimed do not add alerts.
    if (sound) Alert(t, VORNAIALERT_DANGER, FIRE_LOUDNESS, t);
    vornThing* w = vornWeapon_CreateProjectile(t, templ, dir, firePoint, sound, submode, scale, scaleFlags, late);
    // The fire message of an existing shot; a removed, unparsed launch is not sent.
    if (w && SyncOn() && net.sendFire) net.sendFire(t, templ, dir, firePoint, sound, submode, scale, scaleFlags, late, w);
    return w;
}

// Turns the aim toward the target closest to the line of sight within a view of ax by az. With no
// target the result is the given matrix, apart from the cleared position.
void vornWeapon_AutoAim(vornThing* t, const tsMatrix34* m, const tsVector3* p, float ax, float az, tsMatrix34* out)
{
    *out = *m;
    if (ax == 0.0f && az == 0.0f) return;
    // Difficulty 0 widens the search angles by 1.5 and 2 halves them. The external camera doubles
    // that again, so an angle of 10 becomes 30 at difficulty 0 and stays 10 at difficulty 2.
    float factor = vornMode_block.difficulty == 0 ? EASY_AIM : vornMode_block.difficulty == 2 ? HARD_AIM : 1.0f;
    if (vornCamera_current && vornCamera_current == vornCamera_GetSlot(EXTERNAL_CAMERA)) factor *= EXTERNAL_AIM;
    ax *= factor;
    az *= factor;
    // The view search works from the matrix position, so the fire point is put in for its duration
    // and cleared again at the end, leaving a pure rotation.
    out->pos = *p;
    vornThing* found[VORNWEAPON_AIM_CANDIDATES];
    const int count = t->sector ? vornAI_FindThingsInView(t->sector, out, ax, az, VORNWEAPON_AIM_CANDIDATES, found,
                                                          AIM_TYPES, VORNWEAPON_AIM_DISTANCE)
                                : 0;
    vornThing* best = nullptr;
    float bestDot = 0.0f;
    for (int i = 0; i < count && i < VORNWEAPON_AIM_CANDIDATES; ++i)
    {
        vornThing* o = found[i];
        if (!o || o == t || (IsActor(o) && (o->actor.typeFlags & VORNWEAPON_AIM_IGNORED))) continue;
        if (!vornCollide_CanSee(t, o, 0)) continue;
        tsVector3 d = tsVector_Sub(o->position, *p);
        // Written as a negated comparison so that a length that is not a number is skipped as
        // well, along with targets too near to give a usable direction.
        if (!(tsVector_Normalize3(&d) > VORNWEAPON_AIM_MIN_DISTANCE)) continue;
        // The direction has unit length, so the dot product measures how well the target lines up
        // with the aim. A far target at 0.99 beats a near one at 0.95: alignment decides, not
        // distance.
        const float dot = std::fabs(tsVector_Dot(d, out->forward));
        if (!best || dot > bestDot)
        {
            best = o;
            bestDot = dot;
        }
    }
    if (best) tsMatrix_BuildLookAt34(out, p, &best->position, 0.0f);
    out->pos = {};
}

vornThing* vornWeapon_FireAimed(vornThing* t, vornThing* templ, vornSound* sound, int submode, const tsVector3* offset,
                                const tsVector3* err, float scale, uint32_t flags, float ax, float az)
{
    if (!t) return nullptr;
    tsMatrix34 m;
    vornActor_GetViewMatrix(t, &m);
    // Only the rotation is wanted here; the fire point is kept separately and starts from the
    // thing's position.
    m.pos = {};
    tsVector3 firePoint = t->position;
    if (offset && (offset->x != 0.0f || offset->y != 0.0f || offset->z != 0.0f))
    {
        tsVector3 turned;
        tsMatrix_TransformVector34(&turned, offset, &m);
        firePoint = tsVector_Add(firePoint, turned);
    }
    tsMatrix34 aimed = m;
    // Three things must agree: the player's option, the weapon's own flag and, in multiplayer, a
    // second flag that allows it there.
    if ((vornWeapon_options.autoAim & VORNWEAPON_AUTOAIM_ON) && (flags & VORNWEAPON_FIRE_AUTOAIM) &&
        (Single() || (flags & VORNWEAPON_FIRE_AUTOAIM_MULTI)))
        vornWeapon_AutoAim(t, &m, &firePoint, ax, az, &aimed);
    // The error is applied after auto-aim, so a shot's spread also remains when a target was
    // found.
    if (err && (err->x != 0.0f || err->y != 0.0f || err->z != 0.0f)) tsMatrix_PreRotate34(&aimed, err);
    const tsVector3 dir = aimed.forward;

    float late = 0.0f;
    if (flags & VORNWEAPON_FIRE_REPEAT)
    {
        const float now = Now();
        // c holds the intervals passed since the last shot, less the one that is normal. With the
        // last shot at 10.0, an interval of 0.1 and a time of 10.35 it is 2.5, so the loop fires
        // two extra shots, 0.15 and 0.05 seconds late. The starting value of 1 means no extra
        // shots for the first shot of a series.
        float c = 1.0f;
        if (state.previousShot != UNSET && state.interval > 0.0f)
            c = (now - state.previousShot) / state.interval - 1.0f;
        state.previousShot = now;
        // A frame that covers many repeat intervals fires a handful of catch-up shots, not one for every
        // interval a tiny fire rate would ask for.
        for (int shots = 0; c > 1.0f && shots < VORNWEAPON_MAX_CATCH_UP; ++shots)
        {
            c -= 1.0f;
            late = c * state.interval;
            // Extra shots carry no sound and no animation; those belong to the one regular shot
            // below, so a slow frame does not stack them.
            vornWeapon_FireProjectile(t, templ, &dir, &firePoint, nullptr, -1, scale, 0, late);
        }
    }
    else
        state.previousShot = UNSET;
    if (sound) Alert(t, VORNAIALERT_DANGER, FIRE_LOUDNESS, t);
    vornThing* w = vornWeapon_CreateProjectile(t, templ, &dir, &firePoint, sound, submode, scale, 0, late);
    if (w && SyncOn() && net.sendFire) net.sendFire(t, templ, &dir, &firePoint, sound, submode, scale, 0, late, w);
    return w;
}

void vornWeapon_ThingTick(vornThing* w, float s)
{
    if (!w) return;
    vornThingWeapon& weapon = w->weapon;
    // Both ray kinds do all their work in a single tick and destroy the shot, so nothing after
    // these calls may touch it.
    if (weapon.typeFlags & VORNWEAPON_RAY)
    {
        vornWeapon_FireRay(w);
        return;
    }
    if (weapon.typeFlags & VORNWEAPON_WANDERING_RAY)
    {
        vornWeapon_FireWanderingRay(w);
        return;
    }
    // In flight, rate is damage lost per second: 50 damage at rate 20 is 48 after a tick of 0.1
    // seconds. It does not fall below the minimum.
    if ((weapon.typeFlags & VORNWEAPON_DECAYS) && weapon.damage > weapon.minDamage)
        weapon.damage = std::fmax(weapon.damage - weapon.rate * s, weapon.minDamage);
    // Each shot alerts in one frame out of eight, and adding the index spreads the shots over
    // different frames. Index 3 alerts at frame counts 5, 13 and so on.
    if ((weapon.typeFlags & VORNWEAPON_ALERTS) && ((w->index + vornTime_frameCounter) & 7) == 0)
        Alert(w, VORNAIALERT_PROJECTILE, FLIGHT_LOUDNESS, w);
}

namespace
{
// What ends a ray: the damage at that distance, an impulse on a physics victim, the explosion.
void RayImpact(vornThing* w, vornCollideHit* hit, vornSector* sector)
{
    const vornThingWeapon& weapon = w->weapon;
    float d = weapon.damage;
    // A ray has no flight time, so rate means damage lost per unit of distance here: 50 damage at
    // rate 2 gives 30 at a distance of 10.
    if (weapon.typeFlags & VORNWEAPON_DECAYS) d = std::fmax(d - weapon.rate * hit->distance, weapon.minDamage);
    const tsVector3 forward = w->orientation.forward;
    if ((hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing)
    {
        vornThing* victim = hit->thing;
        vornThing_Damage(victim, w, d, weapon.damageClass);
        // The push goes along the ray and reaches only victims moved by physics.
        if (weapon.force != 0.0f && victim->moveType == VORNTHING_MOVE_PHYSICS)
        {
            const tsVector3 push = tsVector_Scale(forward, weapon.force);
            vornPhysics_ApplyImpulse(victim, &push);
        }
    }
    else if (hit->surface)
        vornSurface_Damage(hit->surface, w, d, weapon.damageClass);
    if (weapon.explode)
    {
        // The explosion is placed at the hit distance on the ray, since the shot itself has not
        // moved from where it was created.
        const tsVector3 at = tsVector_Add(w->position, tsVector_Scale(forward, hit->distance));
        tsMatrix34 level;
        tsMatrix_Identity34(&level);
        vornThing_CreateFromTemplate(weapon.explode, &at, &level, sector, vornThing_GetRootParent(w));
    }
}

// The trail elements of a straight ray, from next up to (not including) the distance.
struct tTrail
{
    vornThing* w;
    // Distance of the next element from the ray's start. It carries over from one stretch to the
    // next, so the spacing stays even across sector borders.
    float next;
    int made;
    bool on;

    // The trail begins one element away from the shot, not on it. Sizes under the minimum switch
    // it off, because they would ask for a huge number of elements or never advance.
    tTrail(vornThing* weapon)
        : w(weapon), next(weapon->weapon.elementSize), made(0),
          on((weapon->weapon.typeFlags & VORNWEAPON_TRAIL) && weapon->weapon.trailThing &&
             weapon->weapon.elementSize >= VORNWEAPON_MIN_ELEMENT)
    {
    }

    void Run(float distance, vornSector* sector)
    {
        // With an element size of 2 and stretches ending at 5 and 9, the first call places
        // elements at 2 and 4 and the second at 6 and 8, each in its own stretch's sector.
        for (; on && next < distance && made < VORNWEAPON_MAX_ELEMENTS; next += w->weapon.elementSize, ++made)
        {
            const tsVector3 at = tsVector_Add(w->position, tsVector_Scale(w->orientation.forward, next));
            vornThing_CreateFromTemplate(w->weapon.trailThing, &at, &w->orientation, sector, nullptr);
        }
    }
};

// Walks the ray's hits nearest first: crossings move the sector on, anything else ends the ray.
// Returns the distance the ray ran; each stretch of the path is handed to the trail.
template <typename Trail> float WalkRay(vornThing* w, Trail&& trail)
{
    vornSector* sector = w->sector;
    const float range = w->weapon.range;
    // The negated test also turns away a range that is not a number. Such a ray gets no trail and
    // hits nothing.
    if (!sector || !(range > 0.0f) || !std::isfinite(range)) return 0.0f;
    tsVector3 forward = w->orientation.forward;
    vornCollide_Search(sector, w, &w->position, &forward, range, w->moveSize, 0);
    float end = range;
    bool ended = false;
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        // The stretch up to this hit still lies in the old sector, so the trail must run before
        // the crossing changes it.
        trail(hit->distance, sector);
        if (hit->flags & VORNCOLLIDE_HIT_CROSSING)
        {
            if (hit->surface && hit->surface->adjoin && hit->surface->adjoin->sector)
                sector = hit->surface->adjoin->sector;
            continue;
        }
        end = hit->distance;
        ended = true;
        RayImpact(w, hit, sector);
        break;
    }
    vornCollide_EndSearch();
    // A ray that met nothing still gets its trail to full range, but no impact and so no
    // explosion.
    if (!ended) trail(range, sector);
    return end;
}
} // namespace

void vornWeapon_FireRay(vornThing* w)
{
    if (!w) return;
    tTrail trail(w);
    WalkRay(w, [&trail](float distance, vornSector* sector) { trail.Run(distance, sector); });
    vornThing_Destroy(w);
}

void vornWeapon_FireWanderingRay(vornThing* w)
{
    if (!w) return;
    const vornThingWeapon& weapon = w->weapon;
    const bool on = weapon.trailThing && weapon.elementSize >= VORNWEAPON_MIN_ELEMENT;
    // c is the point where the next element goes and r the direction it faces. Both persist
    // between stretches, so the chain continues unbroken when the ray crosses into another sector.
    tsVector3 c = w->position;
    tsMatrix34 r = w->orientation;
    int made = 0;
    const tsVector3 forward = w->orientation.forward;
    // The ray point a lies on the stretch the walk reports, so the walk's sector holds it; the element
    // goes into the sector reached from there to the chain point.
    auto chain = [&](float distance, vornSector* sector)
    {
        while (on && made < VORNWEAPON_MAX_ELEMENTS)
        {
            // Progress is measured along the straight ray, not along the crooked chain. As the
            // chain can advance slowly, the element limit is what bounds the loop.
            const float d = tsVector_Dot(tsVector_Sub(c, w->position), forward);
            if (!(d < distance)) break;
            const tsVector3 a = tsVector_Add(w->position, tsVector_Scale(forward, d));
            // Within the cylinder around the ray the chain turns at random, by up to the spread
            // either way on each axis: a random 0.75 gives half the spread. A turn that would lead
            // backward is replaced by the shot's own orientation.
            if (tsVector_Length(tsVector_Sub(a, c)) <= weapon.trailCylRadius)
            {
                const float spread = weapon.trailRandAngle;
                const tsVector3 turn{(stdRandom_NextFloat() * 2.0f - 1.0f) * spread,
                                     (stdRandom_NextFloat() * 2.0f - 1.0f) * spread,
                                     (stdRandom_NextFloat() * 2.0f - 1.0f) * spread};
                tsMatrix_PreRotate34(&r, &turn);
                if (tsVector_Dot(r.forward, forward) < 0.0f) r = w->orientation;
            }
            else
            {
                // Outside the cylinder the chain is steered back: u points from it to the ray, and
                // k, from 0 to 0.5, blends u with the forward direction. Forward keeps at least
                // half the weight, so the chain still gains ground.
                tsVector3 u = tsVector_Sub(a, c);
                tsVector_Normalize3(&u);
                const float k = stdRandom_NextFloat() * 0.5f;
                tsVector3 look = tsVector_Add(tsVector_Scale(forward, 1.0f - k), tsVector_Scale(u, k));
                tsVector_Normalize3(&look);
                tsMatrix_BuildFromLook34(&r, &look);
            }
            r.pos = {};
            // The chain may have wandered through a wall or border, so its sector is found by
            // tracing from the ray point, whose sector is known. If the trace gives none, the
            // ray's sector is used.
            const auto trace = vornWorld_GetHooks()->things.traceToSector;
            vornSector* from = sector ? sector : w->sector;
            vornSector* at = trace && from ? trace(&a, from, &c) : nullptr;
            if (!at) at = from;
            vornThing_CreateFromTemplate(weapon.trailThing, &c, &r, at, nullptr);
            // The element was placed before this step, so the first one sits at the shot's own
            // position.
            c = tsVector_Add(c, tsVector_Scale(r.forward, weapon.elementSize));
            ++made;
        }
    };
    WalkRay(w, chain);
    vornThing_Destroy(w);
}

// The shot is destroyed whether or not it has an explosion to leave behind.
void vornWeapon_Expire(vornThing* w)
{
    if (!w) return;
    if (w->weapon.typeFlags & VORNWEAPON_EXPIRE_EXPLODES) Explode(w, w->weapon.explode);
    vornThing_Destroy(w);
}

void vornWeapon_Damaged(vornThing* w, float amount)
{
    // Damage of 1 or less does not light the fuse.
    if (!w || !(w->weapon.typeFlags & VORNWEAPON_DAMAGE_FUSE) || !(amount > 1.0f)) return;
    // The fuse can only shorten a life: a longer one, or 0 for no limit, becomes the fuse time,
    // while a shot already closer to its end keeps its own.
    if (w->lifetimeMs == 0 || w->lifetimeMs > VORNWEAPON_FUSE_MS) w->lifetimeMs = VORNWEAPON_FUSE_MS;
}

// Settles a shot's contact with a thing, in a fixed order: arming, deflection, actors, then
// everything else. Each branch that destroys the shot returns at once, so it is not used
// afterwards.
int vornWeapon_HitThing(vornThing* w, vornThing* o, vornCollideHit* hit, int reversed)
{
    if (!w || !o) return 0;
    vornThingWeapon& weapon = w->weapon;
    if (weapon.typeFlags & VORNWEAPON_ARMS_ON_TOUCH)
    {
        // The first touch trades the arming bit for exploding on expiry, so this branch runs once
        // per shot. With its collide size at 0 and a new short life, the shot then waits for
        // vornWeapon_Expire.
        weapon.typeFlags = (weapon.typeFlags & ~VORNWEAPON_ARMS_ON_TOUCH) | VORNWEAPON_EXPIRE_EXPLODES;
        w->collideSize = 0.0f;
        vornThing_PlaceChanged(w);
        w->lifetimeMs = VORNWEAPON_ARMED_MS;
        vornSoundClass_PlayModeFirst(w, VORNWEAPON_SND_ACTIVATE);
        return 0;
    }
    const bool deflects = (weapon.typeFlags & VORNWEAPON_DEFLECTABLE) && (o->flags & VORNTHING_BOUNCE_OFF);
    // Script-driven things turn such a shot back only for its first few bounces; after that it
    // takes the ordinary path below.
    const bool twice = o->type == VORNTHING_COG && (weapon.typeFlags & VORNWEAPON_BOUNCES_TWICE) &&
                       weapon.bounceCount < VORNWEAPON_TWICE_BOUNCES;
    if (BounceLimit(w, deflects || twice))
    {
        // Saved before the bounce call, which may change the velocity; the deflected course is
        // worked out from the incoming one.
        const tsVector3 v = w->physics.velocity;
        if (!vornCollide_BounceThings(w, o, hit, 0)) return 0;
        const float sign = reversed ? -1.0f : 1.0f;
        const tsVector3 n = hit->normal;
        w->physics.velocity = tsVector_Sub(v, tsVector_Scale(n, sign * 2.0f * tsVector_Dot(v, n)));
        vornActor_AlignToVelocity(w);
        vornSoundClass_PlayMode(w, VORNWEAPON_SND_DEFLECTED);
        // From its first deflection on, the shot no longer carries the bit that spares its parent.
        weapon.typeFlags &= ~VORNWEAPON_SPARES_PARENT;
        return 1;
    }
    const auto damage = [&]
    {
        if (weapon.damage != 0.0f) vornThing_Damage(o, w, weapon.damage, weapon.damageClass);
    };
    if (IsActor(o))
    {
        // Deflecting needs a living actor that can do it and a shot that allows it. The local
        // player must also not be waiting for the next shot, so firing and deflecting exclude each
        // other.
        if ((o->actor.typeFlags & VORNACTOR_CAN_DEFLECT) && (weapon.typeFlags & VORNWEAPON_DEFLECTABLE) &&
            !(o->flags & (VORNTHING_REMOVE | VORNTHING_DEAD)) && (!IsLocalPlayer(o) || !vornWeapon_FireIsWaiting()) &&
            vornActor_DeflectHit(w, o, hit))
            return 1;
        // A shot with no damage, no flesh effect and no sticking has nothing to do to an actor, so
        // the contact is reported as not handled.
        if (weapon.damage == 0.0f && !(weapon.typeFlags & (VORNWEAPON_FLESH_HIT | VORNWEAPON_STICKS_TO_ACTORS)))
            return 0;
        // For actors the bounce comes first, and damage follows only if it took place; other
        // things below are damaged before any bounce.
        if (!vornCollide_BounceThings(w, o, hit, reversed)) return 0;
        damage();
        if (weapon.typeFlags & VORNWEAPON_FLESH_HIT)
        {
            // Actors with the explode bit get the ordinary explosion instead of the flesh one. A
            // missing template leaves no effect, but the shot is destroyed all the same.
            Explode(w, (o->actor.typeFlags & VORNWEAPON_ACTOR_EXPLODE_HIT) ? weapon.explode : weapon.fleshHit);
            vornThing_Destroy(w);
            return 1;
        }
        if (weapon.typeFlags & VORNWEAPON_STICKS_TO_ACTORS)
        {
            Stick(w);
            vornThing_AttachToThing(w, o);
            w->attachFlags |= VORNTHING_HELD;
        }
        return 1;
    }
    damage();
    if (weapon.typeFlags & VORNWEAPON_EXPLODES)
    {
        Explode(w, weapon.explode);
        vornThing_Destroy(w);
        return 1;
    }
    if (weapon.typeFlags & VORNWEAPON_STICKS)
    {
        // Motion is stopped before attaching, so the shot does not go on moving against its new
        // carrier. The held bit is added after the attach call, so it stays whatever that call
        // writes to the attach flags.
        Stick(w);
        vornSoundClass_StopMode(w, VORNWEAPON_SND_CREATE);
        vornSoundClass_PlayModeFirst(w, VORNWEAPON_SND_HIT_HARD);
        w->moveSize = 0.0f;
        vornThing_AttachToThing(w, o);
        TurnUpTo(w, &hit->normal);
        w->attachFlags |= VORNTHING_HELD;
        return 1;
    }
    return vornCollide_BounceThings(w, o, hit, reversed);
}

int vornWeapon_HitSurface(vornThing* w, vornSurface* surface, vornCollideHit* hit)
{
    if (!w || !surface || w->moveType != VORNTHING_MOVE_PHYSICS) return 0;
    vornThingWeapon& weapon = w->weapon;
    if (vornMode_block.debugFlags & VORNWEAPON_DEBUG_HITS)
    {
        const tsMaterial* material = static_cast<const tsMaterial*>(surface->face.material);
        vornConsole_Printf("Weapon hit surface %d, sector %d, material '%s'.\n", static_cast<int>(surface->index),
                   surface->sector ? static_cast<int>(surface->sector->index) : -1,
                   material ? material->name : "none");
    }
    // A shot that reaches the sky vanishes without explosion, damage or bounce.
    if (surface->flags & (VORNSURFACE_HORIZON_SKY | VORNSURFACE_CEILING_SKY))
    {
        vornThing_Destroy(w);
        return 1;
    }
    const bool deflects = (weapon.typeFlags & VORNWEAPON_DEFLECTABLE) && (surface->flags & VORNWEAPON_SURFACE_BOUNCE);
    const bool twice = (weapon.typeFlags & VORNWEAPON_BOUNCES_TWICE) && weapon.bounceCount < VORNWEAPON_TWICE_BOUNCES;
    if (BounceLimit(w, deflects || twice))
    {
        // The bounce bit is forced on for this one call and then put back as it was. Only that bit
        // is restored, so other physics flags the bounce changes are kept.
        const uint32_t flags = w->physics.flags;
        w->physics.flags |= VORNPHYS_BOUNCE;
        vornCollide_BounceSurface(w, surface, hit);
        w->physics.flags = (w->physics.flags & ~VORNPHYS_BOUNCE) | (flags & VORNPHYS_BOUNCE);
        vornActor_AlignToVelocity(w);
        weapon.typeFlags &= ~VORNWEAPON_SPARES_PARENT;
        vornSoundClass_PlayMode(w, VORNWEAPON_SND_DEFLECTED);
        return 1;
    }
    if (weapon.damage != 0.0f) vornSurface_Damage(surface, w, weapon.damage, weapon.damageClass);
    if (weapon.typeFlags & VORNWEAPON_EXPLODES)
    {
        Explode(w, weapon.explode);
        vornThing_Destroy(w);
        return 1;
    }
    if (weapon.typeFlags & VORNWEAPON_STICKS)
    {
        // The bounce call handles the contact first, and the motion it leaves is then stopped, so
        // the shot stays where it struck.
        vornCollide_BounceSurface(w, surface, hit);
        vornPhysics_StopMotion(w);
        vornSoundClass_StopMode(w, VORNWEAPON_SND_CREATE);
        w->moveSize = 0.0f;
        vornThing_AttachToSurface(w, surface, 0);
        TurnUpTo(w, &surface->face.normal);
        w->physics.flags |= VORNPHYS_NO_SECTOR_THRUST;
        return 1;
    }
    return vornCollide_BounceSurface(w, surface, hit);
}

int vornWeapon_ParseParam(vornThing* thing, int keyword, const char* value)
{
    // Keywords of 0 or below are refused, so they cannot match a name whose lookup gives such a
    // value.
    if (!thing || !value || keyword <= 0) return 0;
    auto is = [keyword](const char* name) { return vornThing_FindKeyword(name) == keyword; };
    vornThingWeapon& weapon = thing->weapon;
    if (is("typeflags") || is("damageclass"))
    {
        uint32_t& field = is("typeflags") ? weapon.typeFlags : weapon.damageClass;
        // Unreadable hex text sets the field to 0 and still counts as read, unlike the number
        // fields below, which report failure.
        if (!vornScan_Hex(value, &field)) field = 0;
        return 1;
    }
    struct tNumber
    {
        const char* name;
        float* field;
    };
    // What becomes a count, a time or a distance must be a finite number not below 0: a negative range
    // or rate, or a NaN damage, would turn every hit and every trail into nonsense.
    const tNumber numbers[] = {{"damage", &weapon.damage},
                               {"mindamage", &weapon.minDamage},
                               {"range", &weapon.range},
                               {"rate", &weapon.rate},
                               {"elementsize", &weapon.elementSize},
                               {"trailcylradius", &weapon.trailCylRadius}};
    for (const tNumber& number : numbers)
        if (is(number.name)) return vornScan_NonNegative(value, number.field) ? 1 : 0;
    // A push or a turn may point either way, so these two accept negative values.
    const tNumber anyNumbers[] = {{"force", &weapon.force}, {"trailrandangle", &weapon.trailRandAngle}};
    for (const tNumber& number : anyNumbers)
        if (is(number.name)) return vornScan_Float(value, number.field) ? 1 : 0;
    // The comma makes the assignment and then returns 1, so the keyword counts as read whatever
    // the template lookup gave.
    if (is("explode")) return weapon.explode = vornTemplate_GetByName(value), 1;
    if (is("trailthing")) return weapon.trailThing = vornTemplate_GetByName(value), 1;
    if (is("fleshhit")) return weapon.fleshHit = vornTemplate_GetByName(value), 1;
    return 0;
}

// --- fire control ---

int vornWeapon_FireIsWaiting()
{
    return state.nextFire != UNSET && state.nextFire > Now() ? 1 : 0;
}

int vornWeapon_GetCurMode()
{
    return state.currentMode;
}

// Gives -1 for a bin without a script or not available, the same value as a script's refusal.
// Fractions are cut off, so an answer of 2.9 becomes 2.
int vornWeapon_GetPriority(vornThing* thing, int bin, int mode)
{
    vornCogInstance* script = BinScript(bin);
    if (!script || !vornInventory_IsAvailable(thing, bin)) return -1;
    return static_cast<int>(Ask(script, VORNWEAPON_SENDER_MODE, mode, thing));
}

int vornWeapon_AutoSelect(vornThing* thing, int mode)
{
    int best = -1;
    float bestAnswer = -1.0f;
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        const vornItemBin* def = vornInventory_BinAt(bin);
        if (!def || !(def->flags & VORNBIN_DEFINED) || !def->script || !vornInventory_IsAvailable(thing, bin)) continue;
        const float answer = Ask(def->script, VORNWEAPON_SENDER_MODE, mode, thing);
        // Starting from -1 and asking for strictly more means that a weapon answering -1 is not
        // chosen, and that a tie goes to the lower bin: answers 3, 5, 5 from bins 1, 2, 4 select
        // bin 2.
        if (answer > bestAnswer)
        {
            best = bin;
            bestAnswer = answer;
        }
    }
    return best;
}

// Only queues the change and tells the old weapon; vornWeapon_ControlTick mounts the new one. It
// returns 1 when the change was queued and 0 when it was refused.
int vornWeapon_Select(vornThing* t, int bin, int argument)
{
    if (!t || bin < 0 || bin >= VORNINV_BIN_COUNT) return 0;
    const int current = vornInventory_GetCurWeapon(t);
    if (bin == current || !(vornInventory_GetAmount(t, bin) > 0.0f) || !vornInventory_IsAvailable(t, bin) ||
        state.pendingBin != -1)
        return 0;
    if (vornCogInstance* script = BinScript(bin))
    {
        // The script answers as for a manual choice: the automatic switch's own bit is out of play.
        const int32_t single = vornWeapon_options.autoSwitch, multi = vornWeapon_options.multiAutoSwitch;
        vornWeapon_options.autoSwitch &= ~VORNWEAPON_SWITCH_NO_DANGER;
        vornWeapon_options.multiAutoSwitch &= ~VORNWEAPON_SWITCH_NO_DANGER;
        const float answer = Ask(script, VORNWEAPON_SENDER_MODE, -1, t);
        // Restored before the answer is looked at, so a refusal cannot leave the player's options
        // changed.
        vornWeapon_options.autoSwitch = single;
        vornWeapon_options.multiAutoSwitch = multi;
        if (answer < 0.0f) return 0;
    }
    // The old weapon must hear of this now, while it is still the current one. It gets the
    // deselected message first, then a deactivated message for each mode still active.
    if (vornCogInstance* old = CurrentScript(t))
    {
        Send(old, VORNCOG_MSG_DESELECTED, -1, t);
        for (int mode = 0; mode < VORNWEAPON_MODES; ++mode)
            if (state.fireStart[mode] != UNSET) Send(old, VORNCOG_MSG_DEACTIVATED, mode, t);
    }
    state.pendingBin = bin;
    state.pendingArgument = argument != 0;
    return 1;
}

// Takes at most one step per call: mount the pending weapon, activate the held mode, or fire a
// repeat. The order keeps a weapon from firing before it was mounted.
void vornWeapon_ControlTick(vornThing* p)
{
    if (!p) return;
    const float now = Now();
    if (state.pendingBin != -1 && now >= state.mountWait)
    {
        const int bin = state.pendingBin;
        // Cleared before the script is told, so the script can select another weapon from its
        // handler. If the bin has become unavailable meanwhile, the request is simply dropped.
        state.pendingBin = -1;
        if (vornCogInstance* script = vornInventory_IsAvailable(p, bin) ? BinScript(bin) : nullptr)
        {
            state.previousShot = UNSET;
            Send(script, VORNCOG_MSG_SELECTED, state.pendingArgument, p);
            state.mounting = 1;
        }
    }
    else if (state.mounting && now >= state.mountWait)
    {
        // When a fire key was held through the change, the new weapon takes up the same mode.
        if (vornCogInstance* script = CurrentScript(p); script && state.currentMode != -1)
            Send(script, VORNCOG_MSG_ACTIVATE, state.currentMode, p);
        state.mounting = 0;
    }
    else if (state.currentMode != -1 && state.interval > 0.0f && state.nextFire != UNSET && state.nextFire <= now)
    {
        if (vornCogInstance* script = CurrentScript(p))
        {
            // Set before the message, so a wait the script sets while handling it is not
            // overwritten.
            state.nextFire = now + state.interval;
            Send(script, VORNCOG_MSG_FIRE, state.currentMode, p);
        }
    }
}

void vornWeapon_Activate(vornThing* t, vornCogInstance* script, float interval, int mode)
{
    if (mode < 0 || mode >= VORNWEAPON_MODES) return;
    const float now = Now();
    state.interval = interval;
    state.currentMode = mode;
    state.fireStart[mode] = now;
    if (interval <= 0.0f) state.nextFire = UNSET;
    if (state.nextFire != UNSET && state.nextFire <= now)
    {
        Send(script, VORNCOG_MSG_FIRE, mode, t);
        state.nextFire = now + interval;
    }
}

// Returns how long the mode was active in seconds, 0 if it was not, or -1 for a mode out of range.
float vornWeapon_Deactivate(vornThing*, vornCogInstance*, int mode)
{
    if (mode < 0 || mode >= VORNWEAPON_MODES) return -1.0f;
    const float now = Now();
    const float held = state.fireStart[mode] != UNSET ? now - state.fireStart[mode] : 0.0f;
    state.fireStart[mode] = UNSET;
    // A repeating weapon blocks mounting and the weapon keys for one more interval, so a quick
    // change or new press cannot skip the pause between shots.
    if (state.interval > 0.0f) state.mountWait = now + state.interval;
    state.previousShot = UNSET;
    state.interval = 0.0f;
    // The mode stays while the other key is held, because vornWeapon_FireKeys hands the fire to
    // that mode next.
    if (!state.held[0] && !state.held[1]) state.currentMode = -1;
    return held;
}

void vornWeapon_SetFireWait(vornThing*, float s)
{
    // Exactly -1 ends the repeat; other values set both the interval and the time of the next
    // shot.
    if (s == -1.0f)
    {
        state.nextFire = UNSET;
        state.interval = 0.0f;
        return;
    }
    state.interval = s;
    state.nextFire = Now() + s;
}

void vornWeapon_SetMountWait(vornThing*, float s)
{
    state.mountWait = Now() + s;
}

void vornWeapon_SetFireRate(vornThing*, float s)
{
    // Changes the spacing only; a next shot already scheduled keeps its time.
    state.interval = s;
}

void vornWeapon_DeactivateCurrent(vornThing* t)
{
    if (state.currentMode != -1) Send(CurrentScript(t), VORNCOG_MSG_DEACTIVATED, state.currentMode, t);
}

namespace
{
int Presses(int function)
{
    int presses = 0;
    vornControl_ReadKeys(function, &presses);
    return presses;
}

// The next (previous) weapon that does not answer -1, once round at most: with every weapon answering
// -1, or none at all, the search ends where it began.
int NextWeapon(vornThing* p, int direction)
{
    const int current = vornInventory_GetCurWeapon(p);
    int bin = current;
    for (int step = 0; step < VORNINV_BIN_COUNT; ++step)
    {
        const int from = bin;
        bin = direction > 0 ? vornInventory_NextBin(p, bin, VORNBIN_WEAPON) : vornInventory_PrevBin(p, bin, VORNBIN_WEAPON);
        // Past the last bin the search starts again from the open end, which is what lets it go
        // round.
        if (bin < 0) bin = direction > 0 ? vornInventory_NextBin(p, -1, VORNBIN_WEAPON)
                                         : vornInventory_PrevBin(p, -1, VORNBIN_WEAPON);
        // Either there is no weapon at all or the search did not move, so going on could not find
        // another one.
        if (bin < 0 || bin == from) return -1;
        vornCogInstance* script = BinScript(bin);
        // A weapon without a script cannot refuse and is accepted.
        const float answer = script ? Ask(script, 0, 0, p) : 0.0f;
        if (answer != -1.0f) return bin;
        if (bin == current) return -1;
    }
    return -1;
}
} // namespace

// Turns the local player's keys into weapon changes and fire messages. Every path returns 0.
int vornWeapon_ControlHandler(vornThing* p, float)
{
    if (!p || (p->flags & VORNTHING_DEAD)) return 0;
    if (p->actor.typeFlags & VORNACTOR_NO_WEAPONS)
    {
        // Modes held when weapons become forbidden are released with a message, so their scripts
        // do not go on as if the key were down.
        for (int mode = 0; mode < VORNWEAPON_MODES; ++mode)
            if (state.held[mode])
            {
                state.held[mode] = 0;
                Send(CurrentScript(p), VORNCOG_MSG_DEACTIVATED, mode, p);
            }
        return 0;
    }
    if (Now() < state.mountWait) return 0;
    for (int n = 0; n < 10; ++n)
        if (Presses(VORNCONTROL_SELECT1 + n))
        {
            // The lookup counts the weapon bins from 0 (as the scripts' setcurweapon does): key 1 is
            // the first weapon, key 0 the tenth.
            const int bin = vornInventory_GetWeaponBin(n);
            // A successful choice ends the handler for this frame; a refused one lets the
            // remaining number keys be tried.
            if (bin >= 0 && vornWeapon_Select(p, bin, 0)) return 0;
        }
    for (int direction : {1, -1})
        if (Presses(direction > 0 ? VORNCONTROL_NEXTWEAPON : VORNCONTROL_PREVWEAPON))
        {
            const int bin = NextWeapon(p, direction);
            if (bin >= 0) vornWeapon_Select(p, bin, 0);
        }
    // While a change is pending the held marks stay as they are, so a key released meanwhile is
    // noticed on the first read after it.
    if (state.pendingBin == -1)
    {
        int presses = 0;
        const int fire1 = vornControl_ReadKeys(VORNCONTROL_FIRE1, &presses);
        const int fire2 = vornControl_ReadKeys(VORNCONTROL_FIRE2, &presses);
        vornWeapon_FireKeys(p, fire1, fire2);
    }
    return 0;
}

void vornWeapon_FireKeys(vornThing* p, int fire1Down, int fire2Down)
{
    // The secondary fire first: pressed while the primary is held, it takes over, and its release
    // hands the fire back.
    for (int mode : {1, 0})
    {
        const int other = 1 - mode;
        const bool down = (mode ? fire2Down : fire1Down) != 0;
        // Looked up again for each mode, since a message sent in the first pass may have changed
        // the weapon.
        vornCogInstance* script = CurrentScript(p);
        if (!down && state.held[mode])
        {
            // The mark is cleared before the message because vornWeapon_Deactivate, if the script
            // calls it, reads the marks to decide whether a mode is still active. With both keys
            // down, releasing the secondary sends deactivated for mode 1, then activate for mode
            // 0.
            state.held[mode] = 0;
            Send(script, VORNCOG_MSG_DEACTIVATED, mode, p);
            if (state.held[other]) Send(script, VORNCOG_MSG_ACTIVATE, other, p);
        }
        else if (down && !state.held[mode])
        {
            state.held[mode] = 1;
            if (state.held[other]) Send(script, VORNCOG_MSG_DEACTIVATED, other, p);
            Send(script, VORNCOG_MSG_ACTIVATE, mode, p);
        }
    }
}

// --- options ---

namespace
{
struct tOption
{
    const char* written;
    const char* read;
    // Points at the option's field, so writing and reading share one loop over the table.
    int32_t vornWeaponOptions::*field;
};
// The order of the rows is the order of lines in the configuration, and reading insists on it. The
// two spellings differ in case because the read name is compared exactly with the parsed key.
constexpr tOption OPTIONS[] = {
    {"autoPickup", "autopickup", &vornWeaponOptions::autoPickup},
    {"autoSwitch", "autoswitch", &vornWeaponOptions::autoSwitch},
    {"autoReload", "autoreload", &vornWeaponOptions::autoReload},
    {"multiAutoPickup", "multiautopickup", &vornWeaponOptions::multiAutoPickup},
    {"multiAutoSwitch", "multiautoswitch", &vornWeaponOptions::multiAutoSwitch},
    {"multiAutoReload", "multiautoreload", &vornWeaponOptions::multiAutoReload},
    {"autoAim", "autoaim", &vornWeaponOptions::autoAim},
};
} // namespace

// Stops at the first line that cannot be written and returns 0, leaving the earlier ones written.
int vornWeapon_WriteConfig()
{
    for (const tOption& option : OPTIONS)
        if (!stdConffile_Printf("%s %d\n", option.written, static_cast<int>(vornWeapon_options.*option.field)))
            return 0;
    return 1;
}

// Expects the lines in the table's order and fails at the first that is missing, named differently
// or not a whole number. Options read before that point keep their new values.
int vornWeapon_ReadConfig()
{
    for (const tOption& option : OPTIONS)
    {
        if (!stdConffile_ReadArgs()) return 0;
        const tConffileArgs& a = stdConffile_args;
        int32_t value = 0;
        if (a.count < 2 || std::strcmp(a.args[0].key, option.read) != 0 || !vornScan_Int(a.args[1].value, &value))
            return 0;
        vornWeapon_options.*option.field = value;
    }
    return 1;
}
