/*
 * Holds the behaviours an AI actor is built from, and the table that gives each its name, the
 * modes it runs in and the events it is offered. A handler reads its class parameters and a small
 * state of its own, then acts by changing mode bits, setting look and move goals, or firing.
 * Handlers do not call each other; they work together through the actor's mode, target, follow and
 * fleeFrom. Senses move a searching actor to hostile or fleeing, and the attack, movement and
 * escape handlers act on those bits until one of them sends it back to searching.
 */
#include "vornAIInstincts.h"

#include "vornAIAlert.h"
#include "vornAIClass.h"

#include "vornActor.h"
#include "vornCollide.h"
#include "vornPlayerAction.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornPuppet.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMatrix.h"
#include "tsVector.h"

#include "stdFloat.h"
#include "stdRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t THING_GONE = VORNTHING_REMOVE | VORNTHING_DEAD;
constexpr uint32_t LOST_BITS = VORNAI_MODE_ATTACKING | VORNAI_MODE_HASTARGET | VORNAI_MODE_HOSTILE | VORNAI_MODE_FIRING;
constexpr uint32_t HOSTILE_BITS = VORNAI_MODE_ATTACKING | VORNAI_MODE_SIGHTED | VORNAI_MODE_HASTARGET | VORNAI_MODE_HOSTILE;
// Unlike LOST_BITS this leaves FIRING as it is.
constexpr uint32_t DISENGAGE_BITS = VORNAI_MODE_ATTACKING | VORNAI_MODE_HASTARGET | VORNAI_MODE_HOSTILE;
constexpr uint32_t DEFAULT_WAIT_MS = 5000;
constexpr float DEFAULT_FLIGHT_S = 10.0f;

// The parameters of the class's entry, P and I as the class files give them.
struct tParams
{
    const vornAIClassInstinct& c;
    float P(int k) const { return c.params[k]; }
    int32_t I(int k) const { return c.intParams[k]; }
};

uint32_t Now()
{
    return vornTime_gameTimeMs;
}

float NowSeconds()
{
    return static_cast<float>(vornTime_gameTimeMs) / 1000.0f;
}

float R()
{
    return stdRandom_NextFloat();
}

bool Has(const vornAIActor* a, uint32_t bits)
{
    // True when at least one of the given bits is set, not when all are.
    return (a->mode & bits) != 0;
}

// A wait given in data, added to now; negative waits count as none.
uint32_t After(int32_t ms)
{
    // A wait of 250 at time 10000 gives 10250; clamping comes before the cast, since a negative
    // number cast to unsigned would become a huge wait.
    return Now() + static_cast<uint32_t>(std::max(ms, 0));
}

// The next run after a wait whose 0 means the default.
uint32_t AfterOr(int32_t ms, uint32_t fallback)
{
    // Only 0 selects the fallback. A negative wait goes through After and means "now".
    return ms != 0 ? After(ms) : Now() + fallback;
}

void TargetLost(vornAIActor* a)
{
    // The target reference is kept; only the mode changes. SEARCHING coming back on is what lets
    // the senses work again.
    a->mode = (a->mode & ~LOST_BITS) | VORNAI_MODE_SEARCHING;
}

void TurnHostile(vornAIActor* a)
{
    // Clearing SEARCHING silences Listen and SenseDanger, which return early without it.
    a->mode = (a->mode & ~VORNAI_MODE_SEARCHING) | HOSTILE_BITS;
}

void StartFleeing(vornAIActor* a)
{
    a->mode = (a->mode & ~VORNAI_MODE_SEARCHING) | VORNAI_MODE_FLEEING;
}

void StopFleeing(vornAIActor* a)
{
    // HOSTILE goes too, so an actor that has escaped must find its target again before it fights.
    a->mode = (a->mode & ~(VORNAI_MODE_FLEEING | VORNAI_MODE_HOSTILE)) | VORNAI_MODE_SEARCHING;
}

vornThing* LocalPlayer()
{
    return vornWorld_current ? vornWorld_current->localPlayer : nullptr;
}

bool Gone(const vornThing* t)
{
    return (t->flags & THING_GONE) != 0;
}

// The target as the fire instincts see it: a remembered thing that went away altogether is as dead as
// one that is dying, so an actor never stays hostile toward nothing.
enum class eTarget
{
    NONE,
    DEAD,
    ALIVE
};
eTarget TargetState(const vornAIActor* a, vornThing** out)
{
    vornThing* t = vornAI_GetThing(a->target);
    *out = t;
    // Tests the reference, not the resolved pointer: a negative index means no target was set,
    // while a set reference that no longer resolves is DEAD. The out pointer can thus be null in
    // both of those states and may be used only for ALIVE.
    if (a->target.index < 0) return eTarget::NONE;
    return !t || Gone(t) ? eTarget::DEAD : eTarget::ALIVE;
}

bool MovesByPhysics(const vornThing* t)
{
    return t->moveType == VORNTHING_MOVE_PHYSICS;
}

bool IsZero(const tsVector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool Flies(const vornThing* t)
{
    return (t->physics.flags & VORNAI_PHYS_FLYING) != 0;
}

tsVector3 Unit(tsVector3 v)
{
    tsVector_Normalize3(&v);
    return v;
}

tsVector3 Turned(const tsVector3& v, float pitch, float yaw)
{
    // Angles are in degrees, pitch first and yaw second, with no roll.
    const tsVector3 angles{pitch, yaw, 0.0f};
    tsVector3 out;
    tsVector_Rotate3(&out, &v, &angles);
    return out;
}

tsVector3 Along(const tsVector3& from, const tsVector3& direction, float length)
{
    return tsVector_Add(from, tsVector_Scale(direction, length));
}

void LookAt(vornAIActor* a, const tsVector3& p)
{
    vornAI_SetLookPos(a, &p);
}

void MoveTo(vornAIActor* a, const tsVector3& p, float speed)
{
    vornAI_SetMovePos(a, &p, speed);
}

void Victory(vornAIActor* a)
{
    // Only an actor that was firing celebrates. Callers must run this before TargetLost, which
    // clears FIRING.
    if (!Has(a, VORNAI_MODE_FIRING)) return;
    vornSoundClass_PlayMode(a->thing, VORNAI_SND_VICTORY);
    vornPuppet_PlaySubmode(a->thing, VORNAI_SUBMODE_VICTORY, nullptr);
}

// A health fraction; a thing without a maximum counts as whole.
float HealthFraction(const vornThing* t)
{
    return t->actor.maxHealth > 0.0f ? t->actor.health / t->actor.maxHealth : 1.0f;
}

// A projectile straight along a direction, as the turret and the blind shot fire them.
void Shoot(vornAIActor* a, vornThing* templ, const tsVector3& aim, const tsVector3& from, int soundMode, int submode)
{
    vornSoundClass_PlayModeFirst(a->thing, soundMode);
    vornAI_Launch(a, templ, &aim, &from, submode, 1.0f, 0);
}

// Away from a thing, scattered over a half turn (and, for flyers, up or down); or, for the events that
// mean the way ahead is bad, the move direction turned to a side.
tsVector3 EscapeDirection(vornAIActor* a, const tsVector3& toward, int event)
{
    // A draw of 0.75 turns the direction away from the threat by 45 degrees, and a flyer's pitch
    // by 22.5. Each axis makes its own draw, so yaw and pitch vary independently.
    if (event == VORNAI_EVENT_TIMER || event == VORNAI_EVENT_MODECHANGED || event == VORNAI_EVENT_ARRIVED)
    {
        const tsVector3 away = tsVector_Scale(toward, -1.0f);
        const float yaw = (R() - 0.5f) * 180.0f;
        const float pitch = Flies(a->thing) ? (R() - 0.5f) * 90.0f : 0.0f;
        return Turned(away, pitch, yaw);
    }
    // The threat's direction plays no part here: the actor turns off at a right angle to the way
    // it was going, left or right at even odds.
    return Turned(a->moveDirection, 0.0f, R() >= 0.5f ? -90.0f : 90.0f);
}

// ---- senses ----

int Listen(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int arg)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    if (!Has(a, VORNAI_MODE_SEARCHING)) return 0;
    if (event == VORNAI_EVENT_DAMAGED || event == VORNAI_EVENT_TOUCHED)
    {
        // s0 is 0 until something has been noticed. Nothing in this handler sets it back to 0, so
        // the startled sound plays only if no touch, hit or heard alert came before.
        if (s->s0 == 0.0f)
        {
            vornSoundClass_PlayMode(thing, event == VORNAI_EVENT_DAMAGED ? VORNAI_SND_SURPRISE : VORNAI_SND_CURIOUS);
            s->s0 = 0.1f;
        }
        vornThing* other = vornAI_EventThing(arg);
        if (!other) return 0;
        LookAt(a, other->position);
        // P1 is the length of a step toward the other thing, not a distance to keep from it; 0
        // means the actor only looks.
        if (!Has(a, VORNAI_MODE_MOVING) && p.P(1) != 0.0f)
            MoveTo(a, Along(thing->position, Unit(tsVector_Sub(other->position, thing->position)), p.P(1)), 2.5f);
        // About one hit in ten from an actor or player starts a fight. Both target and follow are
        // set, because the fire handlers use the first and the movement handlers the second.
        if (event == VORNAI_EVENT_DAMAGED && R() < 0.1f &&
            (other->type == VORNTHING_ACTOR || other->type == VORNTHING_PLAYER))
        {
            vornAI_SetThing(a->target, other);
            vornAI_SetThing(a->follow, other);
            TurnHostile(a);
        }
        return 0;
    }
    if (event != VORNAI_EVENT_ALERTED) return 0;
    const vornAIAlertSector* rec = vornAIAlert_GetSector(thing->sector);
    if (!rec) return 0;
    const vornAIClassRecord& cls = *a->aiClass;
    // Kinds are tried from projectile down to noise, and the first one the actor can hear ends the
    // search, so a danger outranks a louder plain noise.
    for (int k = VORNAIALERT_KINDS - 1; k >= 0; --k)
    {
        if (rec->loudness[k] == 0.0f) continue;
        tsVector3 direction{};
        float distance = 0.0f;
        // The view cone is -1, so an alert behind the actor counts as well. Sight distance limits
        // the test, and hearing distance is applied separately below.
        const int sight = vornAI_SightToPos(thing, &thing->position, &rec->position[k], -1.0f, cls.sightDistance,
                                            0.0f, &direction, &distance);
        if (distance > cls.hearDistance) continue;
        // An alert out of sight is still heard when it is closer than 1 and roughly ahead; a dot
        // product above 0.5 means within 60 degrees of the forward direction.
        if (sight != VORNAI_SIGHT_VISIBLE &&
            !(distance < 1.0f && tsVector_Dot(thing->orientation.forward, direction) > 0.5f))
            continue;
        a->heardPosition = rec->position[k];
        s->s0 = std::max(s->s0, rec->loudness[k]);
        // P0 is the chance of walking over to the sound. An actor already on the move only turns
        // its look.
        if (R() < p.P(0) && !Has(a, VORNAI_MODE_MOVING))
        {
            MoveTo(a, a->heardPosition, 1.0f);
            vornSoundClass_PlayMode(thing, VORNAI_SND_CURIOUS);
        }
        const vornThing* source = vornAIAlert_GetSource(thing->sector, k);
        // Looks at where the source is now, which may differ from where the alert was raised;
        // without a usable source the heard position serves.
        LookAt(a, source && source->type != VORNTHING_FREE ? source->position : a->heardPosition);
        return 0;
    }
    return 0;
}

// Works in two halves: a hostile actor is checked for having lost its target, a searching one
// looks for the local player.
int LookForTarget(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    if (vornMode_block.debugFlags & VORNAI_DEBUG_NO_TARGET) return 0;
    if (Has(a, VORNAI_MODE_HOSTILE))
    {
        // I1 is the patience in milliseconds, and 0 means the actor does not give up. Last seen at
        // 10000 with I1 = 5000, the target counts as lost from 15001 on.
        if (p.I(1) != 0 && a->targetLastSeenMs + static_cast<uint32_t>(p.I(1)) < Now())
        {
            TargetLost(a);
            const tsVector3 level{};
            vornActor_SetHeadPitch(a->thing, &level);
            return 1;
        }
        return 0;
    }
    if (!Has(a, VORNAI_MODE_SEARCHING)) return 0;
    vornThing* player = LocalPlayer();
    // Set before the player is known to be visible, because the sight check below works on the
    // actor's target.
    vornAI_SetThing(a->target, player);
    // The next look is scheduled before the tests that can return, so a failed look waits I0 as
    // well.
    s->nextRunMs = After(p.I(0));
    if (!player || Gone(player)) return 0;
    vornAI_CheckTargetSight(a);
    if (a->targetSight != VORNAI_SIGHT_VISIBLE) return 0;
    TurnHostile(a);
    vornSoundClass_PlayMode(a->thing, VORNAI_SND_ALERT);
    vornSoundClass_PlayModeFirst(a->thing, VORNAI_SND_ACTIVATE);
    // The player is given as the source, so others that hear this noise turn their look toward the
    // player, which is how one actor's sighting alerts its neighbours.
    vornAIAlert_Add(player->sector, &a->thing->position, VORNAIALERT_NOISE, 3.0f, player);
    vornAI_SetThing(a->follow, player);
    return 1;
}

// Three ways lead to fleeing: seeing the player when P1 is not 0, being hurt, and a danger alert
// louder than P0. Each needs a searching actor that is not fleeing yet.
int SenseDanger(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int arg)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    if (Has(a, VORNAI_MODE_FLEEING) || !Has(a, VORNAI_MODE_SEARCHING)) return 0;
    if (event == VORNAI_EVENT_TIMER)
    {
        if (p.P(1) != 0.0f)
        {
            vornThing* player = LocalPlayer();
            vornAI_SetThing(a->target, player);
            if (!player || Gone(player)) return 0;
            vornAI_CheckTargetSight(a);
            if (a->targetSight == VORNAI_SIGHT_VISIBLE)
            {
                StartFleeing(a);
                vornSoundClass_PlayMode(thing, VORNAI_SND_FEAR);
                // The danger alert names this actor as its source, so others may take fright and
                // run from where it stands.
                vornAIAlert_Add(thing->sector, &thing->position, VORNAIALERT_DANGER, 3.0f, thing);
                vornAI_SetThing(a->fleeFrom, player);
                return 1;
            }
        }
        s->nextRunMs = Now() + 1000;
        return 0;
    }
    if (event == VORNAI_EVENT_DAMAGED)
    {
        vornSoundClass_PlayMode(thing, VORNAI_SND_SURPRISE);
        // The root parent is taken so that the actor runs from whoever fired and not from the
        // projectile. With no attacker to be had, the earlier fleeFrom stays.
        if (vornThing* attacker = vornAI_EventThing(arg)) vornAI_SetThing(a->fleeFrom, vornThing_GetRootParent(attacker));
        StartFleeing(a);
        return 1;
    }
    if (event != VORNAI_EVENT_ALERTED) return 0;
    const vornAIAlertSector* rec = vornAIAlert_GetSector(thing->sector);
    vornThing* source = vornAIAlert_GetSource(thing->sector, VORNAIALERT_DANGER);
    if (!rec || !source || !(p.P(0) < rec->loudness[VORNAIALERT_DANGER])) return 0;
    const int sight = vornAI_SightToThing(thing, &thing->position, source, -1.0f, a->aiClass->hearDistance, nullptr,
                                          nullptr);
    // Only range and blocked sight rule the danger out. The cone is -1, so a danger behind the
    // actor frightens it too.
    if (sight == VORNAI_SIGHT_RANGE || sight == VORNAI_SIGHT_BLOCKED) return 0;
    vornAI_SetThing(a->fleeFrom, source);
    if (!Has(a, VORNAI_MODE_FLEEING))
    {
        vornSoundClass_PlayMode(thing, VORNAI_SND_FEAR);
        vornAIAlert_Add(thing->sector, &thing->position, VORNAIALERT_DANGER, 4.0f, thing);
    }
    StartFleeing(a);
    return 1;
}

// ---- attack ----

int PrimaryFire(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    if (event == VORNAI_EVENT_MODECHANGED)
    {
        if (Has(a, VORNAI_MODE_HOSTILE))
        {
            vornPuppet_SetArmedMode(a->thing, 1);
            // Turning hostile starts a full burst, and I5 delays the first shot.
            s->s0 = p.P(8);
            s->nextRunMs = After(p.I(5));
        }
        else
            vornPuppet_SetArmedMode(a->thing, 0);
        return 0;
    }
    vornThing* target = nullptr;
    const eTarget state = TargetState(a, &target);
    if (state == eTarget::NONE) return 0;
    if (state == eTarget::DEAD)
    {
        Victory(a);
        s->s0 = p.P(8);
        TargetLost(a);
        return 1;
    }
    // Zero turns the option off without a draw; otherwise P6 is the chance of leading the target,
    // and P7 that of using the second weapon.
    const bool lead = p.P(6) != 0.0f && R() <= p.P(6);
    const bool secondary = p.P(7) != 0.0f && R() <= p.P(7);
    if (vornAI_Fire(a, p.P(4), p.P(2), p.P(1), p.P(3), secondary ? 1 : 0, lead ? VORNAI_FIRE_LEAD : 0))
    {
        a->mode |= VORNAI_MODE_FIRING;
        // With P8 = 2 a burst is three shots: the count goes from 2 to 1 and from 1 to 0, each
        // with the short wait I9, and the shot made at 0 refills it and takes the long wait.
        if (s->s0 != 0.0f)
        {
            s->nextRunMs = After(p.I(9));
            s->s0 -= 1.0f;
        }
        else
        {
            s->s0 = p.P(8);
            // The long wait varies by a fifth either way: P0 = 1000 gives 800 to 1200 ms.
            s->nextRunMs = After(truncToInt(static_cast<double>(p.P(0)) * (0.8 + 0.4 * static_cast<double>(R()))));
        }
        return 0;
    }
    // A failed attempt breaks the burst, so the next success starts a full one.
    s->s0 = p.P(8);
    // The reason for the failure picks the remedy: turn toward a target outside the cone, look
    // half a second ahead of a visible moving one, and drop FIRING when the view is blocked.
    // Dropping FIRING is also what lets BlindFire run, as the table excludes it while that bit is
    // set.
    if (a->targetSight == VORNAI_SIGHT_CONE)
        LookAt(a, a->targetPosition);
    else if (a->targetSight == VORNAI_SIGHT_VISIBLE && MovesByPhysics(target))
        LookAt(a, Along(a->targetPosition, target->physics.velocity, 0.5f));
    else if (a->targetSight == VORNAI_SIGHT_BLOCKED)
        a->mode &= ~VORNAI_MODE_FIRING;
    s->nextRunMs = Now() + 250;
    return 0;
}

int LobFire(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    if (event == VORNAI_EVENT_MODECHANGED)
    {
        vornPuppet_SetArmedMode(a->thing, Has(a, VORNAI_MODE_HOSTILE) ? 1 : 0);
        s->nextRunMs = Now() + 1000;
        return 0;
    }
    vornThing* target = nullptr;
    const eTarget state = TargetState(a, &target);
    if (state == eTarget::NONE) return 0;
    if (state == eTarget::DEAD)
    {
        Victory(a);
        TargetLost(a);
        return 1;
    }
    const int weapon = R() < p.P(5) ? 1 : 0;
    const int fired = vornAI_Fire(a, p.P(2), p.P(3), p.P(1), p.P(4), weapon, VORNAI_FIRE_LOB);
    // Set whether or not a shot left, unlike PrimaryFire, which sets it only after a success.
    a->mode |= VORNAI_MODE_FIRING;
    if (fired)
        s->nextRunMs = a->nextFireMs = After(p.I(0));
    else
    {
        LookAt(a, target->position);
        s->nextRunMs = Now() + 500;
    }
    return 0;
}

int BlindFire(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    // P1 is the chance per try. A failed draw, or a weapon still waiting, puts the next try off by
    // a second.
    if (R() > p.P(1) || Now() < a->nextFireMs)
    {
        s->nextRunMs = Now() + 1000;
        return 0;
    }
    s->nextRunMs = After(p.I(0));
    const int weapon = p.I(2) != 0 ? 1 : 0;
    vornThing* templ = weapon ? thing->actor.weapon2 : thing->actor.weapon;
    if (!vornAI_GetThing(a->target) || !templ)
    {
        // Clearing ATTACKING takes the actor out of the only mode this handler runs in, so it does
        // not come back here every run.
        a->mode &= ~VORNAI_MODE_ATTACKING;
        return 1;
    }
    tsVector3 direction{};
    float distance = 0.0f;
    // Aims at where the target was last seen, not where it is, and only within 10 units. The
    // template's moveSize is passed as well, where the other position tests here pass 0.
    if (vornAI_SightToPos(thing, &thing->position, &a->targetLastSeen, p.P(3), 10.0f, templ->moveSize, &direction,
                          &distance) != VORNAI_SIGHT_VISIBLE)
        return 0;
    // P4 is the least distance for a blind shot; closer than that the actor holds its fire.
    if (distance < p.P(4)) return 0;
    // The scatter shrinks with the distance; at no distance there is nothing to scatter over.
    if (distance != 0.0f && p.P(5) != 0.0f) vornAI_JitterDirection(&direction, p.P(5) / distance);
    if (vornMode_block.debugFlags & VORNAI_DEBUG_NO_SHOTS) return 0;
    Shoot(a, templ, direction, vornAI_UpdateFirePoint(a), weapon ? VORNAI_SND_FIRE2 : VORNAI_SND_FIRE1,
          weapon ? VORNAI_SUBMODE_FIRE3 : VORNAI_SUBMODE_FIRE);
    return 0;
}

// A head angle brought into (-180, 180].
float Wrap180(float angle)
{
    while (angle > 180.0f) angle -= 360.0f;
    while (angle <= -180.0f) angle += 360.0f;
    return angle;
}

// The direction the head points in: the body's orientation turned by the head angles. A copy is
// turned, so the thing's own orientation does not change.
tsVector3 HeadLook(const vornThing* thing)
{
    tsMatrix34 m = thing->orientation;
    tsMatrix_PreRotate34(&m, &thing->actor.headAngles);
    return m.forward;
}

// Turns the head toward the target at a limited speed and shoots along the head, not along the
// line to the target. Badly damaged, it goes wild instead: it shoots at random and then destroys
// itself. s0 is the time of the next shot and s1 that of the self-destruction, both in seconds.
int TurretFire(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    // The table offers MODECHANGED to this handler, but it acts on the timer alone.
    if (event != VORNAI_EVENT_TIMER) return 0;
    vornThing* thing = a->thing;
    vornThing* templ = thing->actor.weapon;
    vornThing* target = nullptr;
    const eTarget state = TargetState(a, &target);
    if (state == eTarget::NONE || !templ)
    {
        a->mode &= ~VORNAI_MODE_ATTACKING;
        return 1;
    }
    if (state == eTarget::DEAD)
    {
        a->mode = (a->mode & ~DISENGAGE_BITS) | VORNAI_MODE_SEARCHING;
        return 1;
    }
    vornPuppet_SetArmedMode(thing, 1);
    tsVector3& head = thing->actor.headAngles;
    const float nowS = NowSeconds();
    // P5 is a share of full health, and 0 turns the wild phase off. With a maximum of 100 and P5 =
    // 0.25 it begins below 25.
    if (p.P(5) != 0.0f && thing->actor.health < thing->actor.maxHealth * p.P(5))
    {
        // s1 is 0 until the wild phase starts, then holds the end time, P7 ms ahead. s0 is put in
        // the past so that the first wild shot is due at once.
        if (s->s1 == 0.0f)
        {
            s->s1 = nowS + p.P(7) * 0.001f;
            s->s0 = nowS - 1.0f;
        }
        else if (s->s1 < nowS)
        {
            if (const vornAIHooks* hooks = vornAI_GetHooks(); hooks->killActor)
                hooks->killActor(thing, thing, VORNAI_DAMAGE_SELF);
            return 0;
        }
        // Picks an angle between -P2 and P2: with P2 = 90, a draw of 0.25 gives -45.
        const float wildYaw = R() * 2.0f * p.P(2) - p.P(2);
        const tsVector3 wild{R() * 2.0f * p.P(3) - p.P(3), wildYaw, head.z};
        vornActor_SetHeadPitch(thing, &wild);
        vornActor_ApplyAimJoints(thing);
        if (s->s0 < nowS)
        {
            Shoot(a, templ, HeadLook(thing), thing->position, VORNAI_SND_FIRE1, VORNAI_SUBMODE_FIRE);
            s->s0 = nowS + p.P(6) * 0.001f;
        }
        // A new wild direction follows about every 50 ms, while P6 paces the shots separately.
        s->nextRunMs = Now() + 50;
        return 0;
    }
    vornAI_CheckTargetSight(a);
    if (a->targetSight != VORNAI_SIGHT_VISIBLE)
    {
        a->mode = (a->mode & ~DISENGAGE_BITS) | VORNAI_MODE_SEARCHING;
        return 1;
    }
    // P1 is a turning speed per second, so the step depends on the frame time: 90 over a frame of
    // 0.05 s allows 4.5 degrees.
    const float step = p.P(1) * vornTime_frameSeconds;
    tsVector3 aim = a->targetDirection;
    // P8 is the chance of leading a moving target. The aim is stretched to the shot's forward
    // speed and the target's velocity added: at shot speed 4, a target crossing at 1 moves the aim
    // about 14 degrees.
    if (R() < p.P(8) && MovesByPhysics(target) && !IsZero(target->physics.velocity))
        aim = Unit(tsVector_Add(tsVector_Scale(aim, templ->physics.velocity.y), target->physics.velocity));
    tsVector3 local{};
    // Brings the aim into the body's own frame, because head angles are relative to the body.
    tsMatrix_TransformVectorInverse34(&local, &aim, &thing->orientation);
    tsVector3 angles{};
    tsVector_ToAngles(&local, &angles);
    // P2 and P3 limit yaw and pitch to either side. They must not be negative, as std::clamp needs
    // its low bound not to exceed its high one.
    float yaw = std::clamp(angles.y, -p.P(2), p.P(2));
    const float pitch = std::clamp(angles.x, -p.P(3), p.P(3));
    if (yaw != head.y || pitch != head.x)
    {
        // A turret that can turn all the way round takes the shorter way. With the head at 170 and
        // the target at -170, yaw becomes 190, so the head turns 20 degrees on instead of 340
        // back, and Wrap180 brings the result back into range. A turret with narrower limits must
        // not do this, since the short way could cross the arc it is barred from.
        if (p.P(2) >= 180.0f)
        {
            if (yaw - head.y > 180.0f) yaw -= 360.0f;
            else if (head.y - yaw > 180.0f) yaw += 360.0f;
        }
        const tsVector3 turned{std::clamp(pitch, head.x - step, head.x + step),
                               Wrap180(std::clamp(yaw, head.y - step, head.y + step)), head.z};
        vornActor_SetHeadPitch(thing, &turned);
        vornActor_ApplyAimJoints(thing);
    }
    // The shot does not wait for the head to finish turning; it goes wherever the head points when
    // it is due.
    if (s->s0 < nowS && !(vornMode_block.debugFlags & VORNAI_DEBUG_NO_SHOTS))
    {
        Shoot(a, templ, HeadLook(thing), vornAI_UpdateFirePoint(a), VORNAI_SND_FIRE1, VORNAI_SUBMODE_FIRE);
        s->s0 = nowS + p.P(0) * 0.001f;
    }
    // One millisecond lets the handler run again almost at once, which keeps the head turning
    // smoothly.
    s->nextRunMs = Now() + 1;
    return 1;
}

int Crouch(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    s->nextRunMs = After(p.I(0));
    uint32_t& flags = a->thing->physics.flags;
    // Crouches only while standing still and firing. The flag is cleared in all other cases, so an
    // actor that starts to move stands up at the next run or mode change.
    if (Has(a, VORNAI_MODE_ATTACKING) && Has(a, VORNAI_MODE_FIRING) && !Has(a, VORNAI_MODE_MOVING))
        flags |= VORNAI_PHYS_CROUCHING;
    else
        flags &= ~VORNAI_PHYS_CROUCHING;
    return 0;
}

int Talk(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    s->nextRunMs = After(p.I(0));
    // The table runs this in all modes, but only a hostile actor speaks, with chance P1 per try.
    if (!(R() < p.P(1)) || !Has(a, VORNAI_MODE_HOSTILE)) return 0;
    const float h = HealthFraction(a->thing);
    int mode = 0;
    // Fleeing is tested before firing and so decides when both are set. A firing actor at 20 of
    // 100 health has a fraction of 0.2 and sounds afraid, while at 25 it still boasts.
    if (Has(a, VORNAI_MODE_FLEEING)) mode = h > 0.5f ? VORNAI_SND_GLOAT : VORNAI_SND_FEAR;
    else if (Has(a, VORNAI_MODE_FIRING)) mode = h >= 0.25f ? VORNAI_SND_BOAST : VORNAI_SND_FEAR;
    else mode = h >= 0.5f ? VORNAI_SND_HAPPY : VORNAI_SND_SEARCH;
    vornSoundClass_PlayMode(a->thing, mode);
    return 0;
}

// ---- movement ----

int Follow(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    vornThing* f = vornAI_GetThing(a->follow);
    if (event == VORNAI_EVENT_TIMER)
    {
        if (!f) return 0;
        s->nextRunMs = Now() + 1000;
        vornAI_CheckFollowSight(a);
        if (a->followSight == VORNAI_SIGHT_RANGE || a->followSight == VORNAI_SIGHT_BLOCKED)
        {
            // Only one trip is made for each loss of sight, as s0 blocks another until the thing
            // is seen again. Actors flagged POOR_NOTICE make none.
            if ((thing->actor.typeFlags & VORNAI_ACTOR_POOR_NOTICE) || s->s0 != 0.0f) return 0;
            s->s0 = 1.0f;
            MoveTo(a, a->followLastSeen, 2.0f);
            LookAt(a, a->followLastSeen);
            return 0;
        }
        s->s0 = 0.0f;
        LookAt(a, f->position);
        const float d = a->followDistance;
        float m = 0.0f;
        // With P0 = 2, P1 = 5 and P2 = 3, a distance of 8 gives a move of 3 toward the thing, 3
        // gives no move, and 1 gives -2, which backs off to a distance of 3. With P2 at 0 it backs
        // off to P0.
        if (d > p.P(1)) m = d - p.P(1);
        else if (d >= p.P(0)) return 0;
        else m = d - (p.P(2) != 0.0f ? p.P(2) : p.P(0));
        tsVector3 destination = Along(thing->position, a->followDirection, m);
        // Flyers aim slightly above the followed thing and swimmers at its height. Others keep
        // their own height, so the goal is not put up in the air or under the floor.
        destination.z = Flies(thing)                          ? f->position.z + 0.02f
                        : (thing->flags & VORNTHING_UNDERWATER) ? f->position.z
                                                                : thing->position.z;
        // Unless P3 is set, the goal must be visible from the followed thing, which keeps the
        // actor from choosing a spot behind a wall.
        if (p.P(3) == 0.0f && vornAI_SightToPos(thing, &f->position, &destination, -1.0f, a->aiClass->sightDistance,
                                                0.0f, nullptr, nullptr) != VORNAI_SIGHT_VISIBLE)
            return 0;
        MoveTo(a, destination, 1.5f);
        return 0;
    }
    if (event == VORNAI_EVENT_ARRIVED)
    {
        // Applies to a hostile actor that has reached the last seen place without finding
        // anything: it takes short steps of 0.7, up to 45 degrees off its facing or off the follow
        // direction, until sight returns.
        if (!Has(a, VORNAI_MODE_HOSTILE) || s->s0 == 0.0f) return 0;
        const float yaw = (R() - 0.5f) * 90.0f;
        tsVector3 base = thing->orientation.forward;
        if (R() >= 0.5f)
        {
            vornAI_CheckFollowSight(a);
            base = a->followDirection;
        }
        const tsVector3 point = Along(thing->position, Turned(base, 0.0f, yaw), 0.7f);
        LookAt(a, point);
        MoveTo(a, point, 2.0f);
        return 0;
    }
    if (event != VORNAI_EVENT_HITSURFACE && event != VORNAI_EVENT_BLOCKED) return 0;
    if (!Has(a, VORNAI_MODE_MOVING) || !Has(a, VORNAI_MODE_HOSTILE)) return 0;
    // Brushing a wall while still getting closer is ignored; a blocked way is not.
    if (event != VORNAI_EVENT_BLOCKED && tsVector_Dot(thing->physics.velocity, a->followDirection) > 0.03f) return 0;
    const tsVector3 side = Turned(a->moveDirection, 0.0f, R() > 0.5f ? 45.0f : -45.0f);
    MoveTo(a, Along(thing->position, side, a->moveDistance), a->moveSpeed);
    // Without this wait the next timer run could replace the sidestep with the straight path that
    // failed.
    s->nextRunMs = Now() + 1000;
    return 1;
}

int CircleStrafe(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    s->nextRunMs = After(p.I(0));
    vornThing* f = vornAI_GetThing(a->follow);
    if (!f) return 0;
    vornAI_CheckFollowSight(a);
    if (a->followDistance > p.P(2) || a->followSight != VORNAI_SIGHT_VISIBLE) return 0;
    // Points from the followed thing to the actor. Turning it about that thing gives a new place
    // at the same distance, which makes the path a circle.
    const tsVector3 v = tsVector_Scale(a->followDirection, -a->followDistance);
    const bool random = p.I(4) != 0;
    // Unless I4 asks for random moves, the actor circles only while the followed thing is facing
    // it.
    if (!random && tsVector_Dot(f->orientation.forward, v) < 0.0f) return 0;
    // s0 is the side, 1 or -1. It is kept from run to run and flips when the new place is not
    // visible, so the next try goes the other way round; random mode draws it anew each time.
    if (s->s0 == 0.0f || random) s->s0 = R() >= 0.5f ? 1.0f : -1.0f;
    // Random mode turns by half to one and a half times P1: 20 to 60 degrees for P1 = 40.
    const float yaw = random ? (R() + 0.5f) * s->s0 * p.P(1) : p.P(1) * s->s0;
    const tsVector3 destination = tsVector_Add(f->position, Turned(v, 0.0f, yaw));
    if (vornAI_SightToPos(a->thing, &f->position, &destination, -1.0f, a->aiClass->sightDistance, 0.0f, nullptr,
                          nullptr) == VORNAI_SIGHT_VISIBLE)
    {
        MoveTo(a, destination, 0.5f);
        LookAt(a, f->position);
        s->nextRunMs = After(p.I(3));
    }
    else
        s->s0 = -s->s0;
    return 0;
}

int OpenDoors(vornAIActor* a, vornAIClassInstinct*, vornAIInstinctState* s, int, int)
{
    if (!Has(a, VORNAI_MODE_MOVING)) return 0;
    vornPlayerAction_Activate(a->thing);
    // Without the pause a moving actor would activate again at the very next run, perhaps undoing
    // what it just did.
    s->nextRunMs = Now() + 1000;
    return 0;
}

int Jump(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    // Needs ground under it, a move in progress and hardly any headway toward the followed thing;
    // an actor that gets closer has no need to jump.
    if (!thing->attachFlags || !Has(a, VORNAI_MODE_MOVING) ||
        tsVector_Dot(a->followDirection, thing->physics.velocity) > 0.02f)
        return 0;
    // s0 is the earliest time of the next attempt, here in milliseconds. It is set before the
    // probing, so an attempt that finds nothing to jump to also uses up the wait P0.
    if (static_cast<float>(Now()) < s->s0) return 0;
    s->s0 = static_cast<float>(Now()) + p.P(0);
    int other = 0;
    if (event == VORNAI_EVENT_TOUCHED || event == VORNAI_EVENT_HITSURFACE)
    {
        if (!thing->sector) return 0;
        // Looks for a ledge: first straight up by P1, then slightly forward from there. If either
        // trace yields no sector, the jump is dropped.
        tsVector3 up = Along(thing->position, tsVector3{0.0f, 0.0f, 1.0f}, p.P(1));
        vornSector* upSector = vornCollide_TraceToSector(thing->sector, &thing->position, &up, 0.0f);
        if (!upSector) return 0;
        tsVector3 ahead{up.x + a->moveDirection.x * 0.1f, up.y + a->moveDirection.y * 0.1f, up.z};
        vornSector* aheadSector = vornCollide_TraceToSector(upSector, &up, &ahead, 0.0f);
        if (!aheadSector) return 0;
        if (vornAI_ProbeGroundAt(a, &ahead, aheadSector, &other) == 1 && other != 0) vornAI_Jump(a, &ahead, 1.0f);
        return 1;
    }
    if (event != VORNAI_EVENT_BLOCKED) return 0;
    // The way ahead is blocked, so the ground is probed P2 further along; if the probe finds some,
    // the actor gets a small push forward and jumps toward its move goal.
    const tsVector3 across = Along(thing->position, a->moveDirection, p.P(2));
    if (vornAI_ProbeGround(a, &across, &other) != 0)
    {
        thing->physics.velocity = Along(thing->physics.velocity, a->moveDirection, 0.1f);
        const tsVector3 goal = a->moveTarget;
        vornAI_Jump(a, &goal, 1.0f);
    }
    return 1;
}

int RandomTurn(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    s->nextRunMs = AfterOr(p.I(0), DEFAULT_WAIT_MS);
    if (!Has(a, VORNAI_MODE_SEARCHING)) return 0;
    // The direction is drawn from a fixed world axis, so it does not depend on where the actor is
    // facing.
    const tsVector3 direction = Turned(tsVector3{0.0f, 1.0f, 0.0f}, 0.0f, R() * 360.0f);
    const tsVector3 point = Along(a->thing->position, direction, p.P(1));
    const int sight = vornAI_SightToPos(a->thing, &a->thing->position, &point, -1.0f, p.P(1), 0.0f, nullptr, nullptr);
    if (sight == VORNAI_SIGHT_VISIBLE) LookAt(a, point);
    return sight;
}

int Roam(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    s->nextRunMs = After(p.I(0));
    if (Has(a, VORNAI_MODE_ATTACKING)) return 0;
    const tsVector3 d = Turned(a->thing->orientation.forward, 0.0f, (R() - 0.5f) * 360.0f);
    const float reach = R();
    // The sign of P1 chooses the centre. A positive value roams around home and keeps the actor
    // near it; a negative one roams around where it stands, so it can drift away. P1 = -4 with a
    // reach of 0.5 gives a point 2 away.
    const tsVector3 point = p.P(1) > 0.0f ? Along(a->homePosition, d, reach * p.P(1))
                                          : Along(a->thing->position, d, reach * -p.P(1));
    LookAt(a, point);
    MoveTo(a, point, 1.0f);
    return 0;
}

// ---- escape ----

int Flee(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    if (!Has(a, VORNAI_MODE_FLEEING)) return 0;
    const float nowS = NowSeconds();
    // s0 is the start of this flight in seconds, and 0 means none has begun.
    if (s->s0 == 0.0f) s->s0 = nowS;
    vornThing* from = vornAI_GetThing(a->fleeFrom);
    const float flight = p.P(2) != 0.0f ? p.P(2) : DEFAULT_FLIGHT_S;
    // The flight goes on while the threat exists, is visible within P0 and P2 seconds have not
    // passed, or 10 if P2 is 0. When one of these fails, the code below ends it.
    if (from && nowS <= s->s0 + flight)
    {
        a->mode &= ~VORNAI_MODE_ATTACKING;
        s->nextRunMs = AfterOr(p.I(1), DEFAULT_WAIT_MS);
        tsVector3 toward{};
        if (vornAI_SightToThing(thing, &thing->position, from, -1.0f, p.P(0), &toward, nullptr) == VORNAI_SIGHT_VISIBLE)
        {
            // On the timer an actor still in view keeps the goal it has. New goals come from
            // events such as a mode change, an arrival or a blocked way.
            if (event == VORNAI_EVENT_TIMER) return 0;
            const tsVector3 point = Along(thing->position, EscapeDirection(a, toward, event), p.P(0));
            MoveTo(a, point, 2.5f);
            LookAt(a, point);
            return 0;
        }
    }
    if (from) LookAt(a, from->position);
    a->fleeFrom = vornAIThingRef{};
    StopFleeing(a);
    // Cleared so that the next flight measures its time afresh.
    s->s0 = 0.0f;
    return 1;
}

int Withdraw(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    if (!Has(a, VORNAI_MODE_FLEEING)) return 0;
    vornThing* from = vornAI_GetThing(a->fleeFrom);
    // With nothing left to flee from only FLEEING is dropped, and the other mode bits stay.
    if (!from)
    {
        a->mode &= ~VORNAI_MODE_FLEEING;
        return 0;
    }
    s->nextRunMs = AfterOr(p.I(0), DEFAULT_WAIT_MS);
    tsVector3 toward{};
    // Unlike Flee this has no time limit and also picks a new goal on the timer; it ends when the
    // threat is out of sight or beyond the class's sight distance.
    if (vornAI_SightToThing(thing, &thing->position, from, -1.0f, a->aiClass->sightDistance, &toward, nullptr) ==
        VORNAI_SIGHT_VISIBLE)
    {
        MoveTo(a, Along(thing->position, EscapeDirection(a, toward, event), p.P(1)), 1.5f);
        return 0;
    }
    StopFleeing(a);
    return 1;
}

int HitAndRun(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    // Running while FLEEING is set means the wait P1 given at the start of the flight is over, so
    // the actor returns to the fight.
    if (Has(a, VORNAI_MODE_FLEEING))
    {
        a->mode &= ~VORNAI_MODE_FLEEING;
        return 1;
    }
    if (Has(a, VORNAI_MODE_FIRING))
    {
        const float t = s->s0 + 1000.0f;
        // s0 adds up the firing time in steps of a second. With P0 = 3000 the runs reach 1000,
        // 2000 and 3000, and the fourth, at 4000, starts the flight.
        if (t > p.P(0))
        {
            s->s0 = 0.0f;
            a->mode |= VORNAI_MODE_FLEEING;
            a->fleeFrom = a->target;
            s->nextRunMs = After(floorToInt(static_cast<double>(p.P(1))));
            return 1;
        }
        s->s0 = t;
        s->nextRunMs = Now() + 1000;
        return 1;
    }
    s->s0 = 0.0f;
    s->nextRunMs = Now() + 1000;
    return 0;
}

int Retreat(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const tParams p{*ci};
    // P3 limits the number of retreats, with 0 for no limit. The count must exceed it: with P3 = 2
    // the instinct switches itself off after the third.
    if (p.P(3) != 0.0f && s->s0 > p.P(3))
    {
        s->flags |= VORNAI_STATE_OFF;
        return 0;
    }
    // P0 is a share of full health and P1 the chance of retreating at each run below it. The table
    // excludes this handler while FLEEING, so one retreat is not counted twice.
    if (a->thing->actor.health < p.P(0) * a->thing->actor.maxHealth)
    {
        if (R() < p.P(1))
        {
            s->s0 += 1.0f;
            vornSoundClass_PlayMode(a->thing, VORNAI_SND_FLEE);
            a->mode |= VORNAI_MODE_FLEEING;
            a->fleeFrom = a->target;
            return 1;
        }
        if (R() < 0.1f) vornSoundClass_PlayMode(a->thing, VORNAI_SND_FEAR);
    }
    s->nextRunMs = After(p.I(2));
    return 0;
}

int ReturnHome(vornAIActor* a, vornAIClassInstinct*, vornAIInstinctState*, int event, int arg)
{
    if (!Has(a, VORNAI_MODE_SEARCHING)) return 0;
    // The argument is read as mode bits. The walk home starts only if it lacks SEARCHING while the
    // actor's mode has it, so other changes during a search do not restart the walk.
    if (event == VORNAI_EVENT_MODECHANGED && !(static_cast<uint32_t>(arg) & VORNAI_MODE_SEARCHING))
    {
        MoveTo(a, a->homePosition, 1.0f);
        LookAt(a, a->homePosition);
    }
    else if (event == VORNAI_EVENT_ARRIVED)
        LookAt(a, tsVector_Add(a->thing->position, a->homeLook));
    return 0;
}

// Answers three events in different ways: a hit makes the actor step back P1 from the attacker, an
// incoming shot makes it swerve, and a projectile alert makes it back off by P0. A parameter of 0
// turns its part off.
int Dodge(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState*, int event, int arg)
{
    const tParams p{*ci};
    vornThing* thing = a->thing;
    const vornAIClassRecord& cls = *a->aiClass;
    if (event == VORNAI_EVENT_DAMAGED)
    {
        vornThing* attacker = vornAI_EventThing(arg);
        if (p.P(1) == 0.0f || !attacker || Has(a, VORNAI_MODE_MOVING)) return 0;
        MoveTo(a, Along(thing->position, Unit(tsVector_Sub(attacker->position, thing->position)), -p.P(1)), 2.5f);
        a->moveLockMs = Now() + 1000;
        return 0;
    }
    if (event == VORNAI_EVENT_INCOMING)
    {
        vornThing* shot = vornAI_EventThing(arg);
        tsVector3 toward{};
        // The class's own view cone applies, so a shot from behind is not dodged.
        if (!Has(a, VORNAI_MODE_HOSTILE) || p.P(1) == 0.0f || !shot ||
            vornAI_SightToThing(thing, &thing->position, shot, cls.fovCos, cls.sightDistance, &toward, nullptr) !=
                VORNAI_SIGHT_VISIBLE)
            return 0;
        // A draw of 0.5 gives 67.5 degrees to one side. The step length below is negative, so the
        // actor moves sideways and somewhat away from the shot.
        float yaw = 45.0f + R() * 45.0f;
        if (R() < 0.5f) yaw = -yaw;
        MoveTo(a, Along(thing->position, Turned(toward, 0.0f, yaw), -p.P(1)), 2.5f);
        return 0;
    }
    if (event != VORNAI_EVENT_ALERTED || !Has(a, VORNAI_MODE_HOSTILE) || p.P(0) == 0.0f) return 0;
    vornThing* shot = vornAIAlert_GetSource(thing->sector, VORNAIALERT_PROJECTILE);
    // The actor's own shots in flight are no danger to it.
    if (!shot || vornThing_GetRootParent(shot) == thing || shot->type != VORNTHING_WEAPON || !MovesByPhysics(shot))
        return 0;
    tsVector3 toward{};
    // Only a projectile within 1 unit and inside the view cone matters here.
    if (vornAI_SightToThing(thing, &thing->position, shot, cls.fovCos, 1.0f, &toward, nullptr) != VORNAI_SIGHT_VISIBLE)
        return 0;
    MoveTo(a, Along(thing->position, toward, -p.P(0)), 2.5f);
    a->moveLockMs = Now() + 1000;
    vornSoundClass_PlayMode(thing, VORNAI_SND_CURIOUS);
    return 0;
}

// The masks in the names of the modes and events they test.
constexpr uint32_t EVENTS_ONLY = 0; // the timer never runs it
constexpr uint32_t EVERY_MODE = 0xffff;
constexpr uint32_t NO_MODE = 0;
constexpr uint32_t NO_EVENT = 0;
constexpr uint32_t ATTACKING = VORNAI_MODE_ATTACKING;
constexpr uint32_t SEARCHING = VORNAI_MODE_SEARCHING;
constexpr uint32_t HOSTILE = VORNAI_MODE_HOSTILE;
constexpr uint32_t FIRING = VORNAI_MODE_FIRING;
constexpr uint32_t FLEEING = VORNAI_MODE_FLEEING;
constexpr uint32_t DAMAGED = VORNAI_EVENT_DAMAGED;
constexpr uint32_t ALERTED = VORNAI_EVENT_ALERTED;
constexpr uint32_t TOUCHED = VORNAI_EVENT_TOUCHED;
constexpr uint32_t MODECHANGED = VORNAI_EVENT_MODECHANGED;
constexpr uint32_t HITSURFACE = VORNAI_EVENT_HITSURFACE;
constexpr uint32_t BLOCKED = VORNAI_EVENT_BLOCKED;
constexpr uint32_t ARRIVED = VORNAI_EVENT_ARRIVED;
constexpr uint32_t INCOMING = VORNAI_EVENT_INCOMING;
constexpr uint32_t SENSED = DAMAGED | ALERTED | TOUCHED;
// Lacks ALERTED and INCOMING, so noises and shots passing by do not make a fleeing actor choose a
// new way.
constexpr uint32_t UPSET = DAMAGED | TOUCHED | MODECHANGED | HITSURFACE | BLOCKED | ARRIVED;

//                                  name            handler        runs in             excluded by        offered
constexpr vornAIInstinctEntry instinctRows[] = {
    {"listen",        Listen,       EVENTS_ONLY,        NO_MODE,           SENSED},
    {"lookfortarget", LookForTarget, HOSTILE | SEARCHING, NO_MODE,          NO_EVENT},
    {"primaryfire",   PrimaryFire,  ATTACKING,          NO_MODE,           MODECHANGED},
    {"follow",        Follow,       ATTACKING,          FLEEING,           HITSURFACE | BLOCKED | ARRIVED},
    {"turretfire",    TurretFire,   ATTACKING,          FLEEING,           MODECHANGED},
    {"opendoors",     OpenDoors,    ATTACKING,          NO_MODE,           NO_EVENT},
    {"jump",          Jump,         EVENTS_ONLY,        NO_MODE,           TOUCHED | HITSURFACE | BLOCKED},
    {"randomturn",    RandomTurn,   SEARCHING,          NO_MODE,           NO_EVENT},
    {"roam",          Roam,         SEARCHING,          NO_MODE,           NO_EVENT},
    {"flee",          Flee,         FLEEING,            NO_MODE,           UPSET},
    {"sensedanger",   SenseDanger,  SEARCHING,          FLEEING,           SENSED},
    {"hitandrun",     HitAndRun,    FIRING | FLEEING,   NO_MODE,           NO_EVENT},
    {"retreat",       Retreat,      ATTACKING,          FLEEING,           NO_EVENT},
    {"circlestrafe",  CircleStrafe, ATTACKING,          FLEEING,           NO_EVENT},
    {"blindfire",     BlindFire,    ATTACKING,          FIRING | FLEEING,  NO_EVENT},
    {"returnhome",    ReturnHome,   EVENTS_ONLY,        NO_MODE,           MODECHANGED | ARRIVED},
    {"lobfire",       LobFire,      ATTACKING,          NO_MODE,           MODECHANGED},
    {"talk",          Talk,         EVERY_MODE,         NO_MODE,           NO_EVENT},
    {"crouch",        Crouch,       ATTACKING,          NO_MODE,           MODECHANGED},
    {"withdraw",      Withdraw,     FLEEING,            NO_MODE,           UPSET},
    {"dodge",         Dodge,        EVENTS_ONLY,        NO_MODE,           DAMAGED | ALERTED | INCOMING},
};
} // namespace

const std::span<const vornAIInstinctEntry> vornAIInstincts_table{instinctRows};

// Has to run before class files are read: a class line whose instinct name is not found is passed
// over, and the class would load without it.
int vornAIInstincts_Register()
{
    return vornAI_RegisterInstincts(vornAIInstincts_table);
}
