/*
 * Drives actors that fight with a saber through instinct handlers registered with the AI. A
 * handler reads its tuning from the class's parameters and sets nextRunMs to choose when it runs
 * again. The swing and the lunge share the actor's nextFireMs, so neither starts during the
 * other's recovery, and they share the guard flag: both drop it on attacking, and SaberFighting
 * raises it again at a later think. Force powers are only requested here, by a message to the
 * scripts.
 */
#include "ozAISaber.h"

#include "ozSaber.h"

#include "vornPuppet.h"

#include "tsPuppet.h"
#include "vornSoundClass.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "stdRandom.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr uint32_t GONE = VORNTHING_REMOVE | VORNTHING_DEAD;
// Cleared together when the target is lost. Dropping the attacking bit also stops these instincts,
// whose run mask it is.
constexpr uint32_t LOST_BITS = VORNAI_MODE_ATTACKING | VORNAI_MODE_HASTARGET | VORNAI_MODE_HOSTILE | VORNAI_MODE_FIRING;
// The puppet submode of each attack, indexed by the result of ozAISaber_ChooseAttack.
constexpr int ATTACK_SUBMODES[OZAISABER_ATTACKS] = {8, 18, 9, 10};

uint32_t Now()
{
    return vornTime_gameTimeMs;
}

// A wait from data, from now; a negative wait is none.
uint32_t After(int32_t ms)
{
    return Now() + static_cast<uint32_t>(std::max(ms, 0));
}

// The signed difference keeps the test right when the millisecond clock wraps: at 0xFFFFFFF0 a
// time of 0x10 lies 32 ms ahead. The two may be at most about 24 days apart.
bool Later(uint32_t time)
{
    return static_cast<int32_t>(time - Now()) > 0;
}

void Guard(vornThing* thing)
{
    thing->actor.typeFlags |= OZSABER_TYPE_GUARD;
}

// Returns 1 only when the target is lost and the mode has changed; every other path returns 0.
int SaberFighting(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int)
{
    vornThing* thing = a->thing;
    ozPlayerInfo* rec = ozSaber_GetRecord(thing);
    if (event != VORNAI_EVENT_TIMER || !rec || a->target.index < 0) return 0;
    // A remembered target that went away altogether is as finished as one that is dying.
    vornThing* target = vornAI_GetThing(a->target);
    if (!target || (target->flags & GONE))
    {
        // Only an actor that was in the middle of its attacks celebrates.
        if (a->mode & VORNAI_MODE_FIRING)
        {
            vornSoundClass_PlayMode(thing, OZAISABER_SND_VICTORY);
            vornPuppet_PlaySubmode(thing, OZAISABER_SUBMODE_VICTORY, nullptr);
        }
        a->mode = (a->mode & ~LOST_BITS) | VORNAI_MODE_SEARCHING;
        return 1;
    }
    if (thing->actor.typeFlags & OZAISABER_TYPE_NO_WALK) return 0;
    // A blade that is not fully out is set growing; the think goes on meanwhile.
    if (ozSaber_GetLength(rec) < rec->fullLength)
    {
        vornPuppet_SetArmedMode(thing, 2);
        thing->gameFlags |= OZSABER_GROWING;
    }
    // The default pace; an attack below replaces it with its own recovery time.
    s->nextRunMs = Now() + OZAISABER_THINK_MS;
    if (Later(a->nextFireMs)) return 0;
    vornAI_CheckTargetSight(a);
    const float* p = ci->params;
    bool attack = false;
    if (a->targetSight == VORNAI_SIGHT_BLOCKED)
    {
        if ((thing->actor.typeFlags & OZAISABER_TYPE_POOR_NOTICE) ||
            (target->actor.typeFlags & OZAISABER_TYPE_HARD_TO_NOTICE))
        {
            // Attacks without sight of the target: distance 0 brings every non-negative reach into
            // play.
            a->targetDistance = 0.0f;
            attack = true;
        }
    }
    else
    {
        vornAI_SetLookPos(a, &a->targetPosition);
        // P0 is the chance of holding back: at 0.3 about 70 percent of the thinks attack, and at 0
        // no number is drawn.
        attack = a->targetSight == VORNAI_SIGHT_VISIBLE && (p[0] == 0.0f || stdRandom_NextFloat() >= p[0]);
    }
    if (attack)
    {
        const float reaches[OZAISABER_ATTACKS] = {p[1], p[4], p[7], p[10]};
        const int k = ozAISaber_ChooseAttack(reaches, a->targetDistance, stdRandom_NextFloat());
        if (k < 0)
            a->mode &= ~VORNAI_MODE_FIRING;
        else
        {
            // Each attack owns three consecutive parameters: for k = 2, P7 is the reach, P8 the
            // damage and I9 the recovery.
            const int first = 1 + 3 * k; // P(first) reach, P(first + 1) damage, I(first + 2) recovery
            thing->actor.typeFlags &= ~OZSABER_TYPE_GUARD;
            a->mode |= VORNAI_MODE_FIRING;
            vornSoundClass_PlayModeFirst(thing, OZAISABER_SND_ATTACK1 + k);
            vornPuppet_PlaySubmode(thing, ATTACK_SUBMODES[k], nullptr);
            ozSaber_EnableSweep(thing, p[first + 1], p[first], 0.0f);
            // Setting nextFireMs as well keeps SpecialAttack from lunging before this swing has
            // recovered.
            s->nextRunMs = a->nextFireMs = After(ci->intParams[first + 2]);
            return 0;
        }
    }
    // Reached when the actor holds back, cannot see its target or has no attack that reaches.
    Guard(thing);
    return 0;
}

// The lunge's track is kept in s0 as track + 1: track 0 is a track like any other, and 0 must mean
// no lunge, or a lunge on track 0 would never end and its sweep would stay on.
bool Lunging(const vornAIInstinctState* s)
{
    return s->s0 != 0.0f;
}

void EndLunge(vornAIActor* a, const vornAIClassInstinct* ci, vornAIInstinctState* s)
{
    vornThing* thing = a->thing;
    // s0 may come from a saved game or a message: only a track the mixer has is stopped.
    const float track = s->s0 - 1.0f;
    // The range is tested before the cast, since converting an out-of-range float to int is
    // undefined; a NaN fails the test too.
    if (thing->render.puppet && track >= 0.0f && track < static_cast<float>(TSPUPPET_MAX_TRACKS))
        vornPuppet_StopTrack(thing->render.puppet, static_cast<int>(track), OZAISABER_LUNGE_FADE);
    ozSaber_DisableSweep(thing);
    s->s0 = 0.0f;
    s->nextRunMs = After(ci->intParams[8]);
}

// Two states, told apart by s0: at rest a timer may start a lunge, and during a lunge the next
// timer ends it. A touch of the local player ends it early.
int SpecialAttack(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int event, int arg)
{
    vornThing* thing = a->thing;
    const float* p = ci->params;
    if (event == VORNAI_EVENT_TOUCHED)
    {
        vornThing* local = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
        if (!Lunging(s) || !local || vornAI_EventThing(arg) != local) return 0;
        vornThing_Damage(local, thing, p[7], OZSABER_DAMAGE_CLASS);
        vornSoundClass_PlayMode(thing, OZAISABER_SND_LUNGE_HIT);
        // Ending the lunge at once makes further touches count for nothing until the next one.
        EndLunge(a, ci, s);
        return 0;
    }
    if (event != VORNAI_EVENT_TIMER) return 0;
    if (Lunging(s))
    {
        EndLunge(a, ci, s);
        return 0;
    }
    if (a->target.index < 0 || !vornAI_GetThing(a->target)) return 0;
    // Set before the tests, so that a failed one is tried again after I0.
    s->nextRunMs = After(ci->intParams[0]);
    // P1 is the chance of a lunge at each try: 0.25 lets about one in four through.
    if (Later(a->nextFireMs) || p[1] < stdRandom_NextFloat()) return 0;
    vornAI_CheckTargetSight(a);
    if (!(p[2] <= a->targetDistance && a->targetDistance <= p[3])) return 0;
    vornSoundClass_PlayMode(thing, OZAISABER_SND_LUNGE);
    thing->actor.typeFlags &= ~OZSABER_TYPE_GUARD;
    const int track = vornPuppet_PlaySubmode(thing, ci->intParams[5], nullptr);
    if (track < 0) return 0;
    s->s0 = static_cast<float>(track + 1);
    ozSaber_EnableSweep(thing, p[7], OZAISABER_LUNGE_REACH, 0.0f);
    vornAI_SetMovePos(a, &a->targetPosition, OZAISABER_LUNGE_SPEED);
    // I4 is how long the lunge lasts if nothing is touched; the same time holds back the swings of
    // SaberFighting.
    s->nextRunMs = a->nextFireMs = After(ci->intParams[4]);
    return 0;
}

int ForcePowers(vornAIActor* a, vornAIClassInstinct* ci, vornAIInstinctState* s, int, int)
{
    const float* p = ci->params;
    s->nextRunMs = After(ci->intParams[0]);
    vornAI_CheckTargetSight(a);
    vornThing* target = vornAI_GetThing(a->target);
    if (!target || a->targetSight != VORNAI_SIGHT_VISIBLE) return 0;
    const float r = stdRandom_NextFloat();
    const float d = a->targetDistance;
    int power = 0;
    // One random number serves all three powers, and the first that fits wins. Power 2 needs r
    // below P8 and a distance within P3..P4, and then waits I11.
    for (int k = 1; k <= 3 && !power; ++k)
        if (r < p[6 + k] && p[2 * k - 1] <= d && d <= p[2 * k]) power = k;
    if (!power) return 0;
    const vornWorldHooks* world = vornWorld_GetHooks();
    if (world && world->things.thingMessage)
        world->things.thingMessage(OZAISABER_MSG_USER0, a->thing, nullptr, static_cast<float>(target->index),
                                   static_cast<float>(power));
    s->nextRunMs = After(ci->intParams[9 + power]);
    return 0;
}

int SaberMove(vornAIActor*, vornAIClassInstinct*, vornAIInstinctState*, int, int)
{
    return 0;
}

// "specialattack" alone also asks for touch events, which its strike depends on.
constexpr vornAIInstinctEntry saberRows[] = {
    {"saberfighting", SaberFighting, OZAISABER_RUN_MASK, 0, 0},
    {"forcepowers", ForcePowers, OZAISABER_RUN_MASK, 0, 0},
    {"sabermove", SaberMove, OZAISABER_RUN_MASK, 0, 0},
    {"specialattack", SpecialAttack, OZAISABER_RUN_MASK, 0, VORNAI_EVENT_TOUCHED},
};
} // namespace

const std::span<const vornAIInstinctEntry> ozAISaber_table{saberRows};

int ozAISaber_Startup()
{
    return vornAI_RegisterInstincts(ozAISaber_table);
}

int ozAISaber_ChooseAttack(const float reaches[OZAISABER_ATTACKS], float distance, float r)
{
    int n = 0;
    // Counting stops at the first reach that is too short, so the reaches work best in falling
    // order: 4, 3, 2, 1 at distance 2.5 gives n = 2.
    while (n < OZAISABER_ATTACKS && reaches[n] >= distance)
        ++n;
    if (n == 0) return -1;
    // With n = 2, r = 0.6 gives attack 1. The cap below matters for n = 4 with r = 1, which would
    // index past the last attack.
    const int d = static_cast<int>(static_cast<float>(n) * r);
    return std::min(d, OZAISABER_ATTACKS - 1);
}
