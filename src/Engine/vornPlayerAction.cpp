/*
 * Carries out three actions on a thing: activating what its view ray meets, jumping, and moving it
 * to a player start. Activation finds the sector that holds the eye, plays the activate puppet,
 * then walks the hits of a short ray search and sends one message to the first surface or thing
 * that takes it. Jumping adds upward speed according to what the thing stands on or floats in.
 * Sounds, puppets and messages go through the world's hook table, and each slot is tested before
 * use. The only state kept between calls is the time of the last multiplayer activation.
 */
#include "vornPlayerAction.h"

#include "vornCollide.h"
#include "vornPhysics.h"
#include "vornPlayer.h"

#include "vornNetMsg.h"
#include "vornNetThing.h"

#include "vornMode.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMatrix.h"
#include "tsPuppet.h"

#include "stdCore.h"

namespace
{
uint32_t lastActivation;
// Without this flag a zero lastActivation would count as a real time and refuse an activation in
// the first 250 ms of the clock.
bool activatedBefore;

constexpr uint32_t SOUND_SURFACES = VORNSURFACE_METAL | VORNSURFACE_WATER | VORNSURFACE_PUDDLE | VORNSURFACE_EARTH |
                                    VORNSURFACE_EARTH2;

bool Multiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) != 0;
}

bool IsActor(const vornThing* t)
{
    return t->type == VORNTHING_ACTOR || t->type == VORNTHING_PLAYER;
}

const vornThingHooks& Hooks()
{
    return vornWorld_GetHooks()->things;
}

int JumpSound(const vornThing* t)
{
    // The attach flags tell what attachedTo points at, so they must be tested before the cast: a
    // thing here, a surface further down.
    if (t->attachFlags & (VORNTHING_ON_THING | VORNTHING_ON_FACE))
    {
        const auto* under = static_cast<const vornThing*>(t->attachedTo);
        if (under && (under->flags & VORNTHING_LANDS_METAL)) return VORNPLAYERACTION_SND_JUMP_METAL;
        if (under && (under->flags & VORNTHING_LANDS_EARTH)) return VORNPLAYERACTION_SND_JUMP_EARTH;
        return VORNPLAYERACTION_SND_JUMP;
    }
    const auto* surface = static_cast<const vornSurface*>(t->attachedTo);
    const uint32_t flags = surface ? surface->flags : 0;
    if (!(flags & SOUND_SURFACES)) return VORNPLAYERACTION_SND_JUMP;
    // Metal is tested first, then water, then earth, so a surface flagged both metal and water
    // sounds like metal.
    if (flags & VORNSURFACE_METAL) return VORNPLAYERACTION_SND_JUMP_METAL;
    if (flags & (VORNSURFACE_WATER | VORNSURFACE_PUDDLE)) return VORNPLAYERACTION_SND_JUMP_WATER;
    if (flags & VORNSURFACE_EARTH) return VORNPLAYERACTION_SND_JUMP_EARTH;
    return VORNPLAYERACTION_SND_JUMP;
}
} // namespace

void vornPlayerAction_Reset()
{
    lastActivation = 0;
    activatedBefore = false;
}

void vornPlayerAction_Activate(vornThing* t)
{
    if (!t || !t->sector) return;
    if (Multiplayer())
    {
        const uint32_t now = stdCore_host->getTimeMs();
        // The unsigned difference stays right when the millisecond clock wraps. The time is shared
        // by all things, so one thing's activation also holds back another's for 250 ms.
        if (activatedBefore && now - lastActivation < VORNPLAYERACTION_REPEAT_MS) return;
        lastActivation = now;
        activatedBefore = true;
    }
    // A copy, because the head angles are turned into it below and the thing's own orientation
    // must stay as it is.
    tsMatrix34 m = t->orientation;
    tsVector3 eye = t->position;
    if (IsActor(t))
    {
        tsMatrix_PreRotate34(&m, &t->actor.headAngles);
        eye = {eye.x + t->actor.eyeOffset.x, eye.y + t->actor.eyeOffset.y, eye.z + t->actor.eyeOffset.z};
    }
    tsVector3 reached = eye;
    // The eye may lie across a portal from the thing's centre, so the ray has to start in the
    // sector this trace ends in.
    vornSector* sector = vornCollide_TraceToSector(t->sector, &t->position, &reached, 0.0f);
    if (!sector) return;
    if (t->animClass && Hooks().puppetPlay)
    {
        const int track = Hooks().puppetPlay(t, VORNPLAYERACTION_PUPPET_ACTIVATE);
        const tsPuppet* mixer = t->render.puppet;
        // The track number is checked against the mixer's bounds before it is used as an index.
        if (track >= 0 && track < TSPUPPET_MAX_TRACKS && mixer && vornNetMsg_syncMode)
            vornNetThing_SendSubmode(t, VORNPLAYERACTION_PUPPET_ACTIVATE, mixer->tracks[track].callerWord,
                                     VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    }

    const tsVector3 forward = m.forward;
    // With a move size of 0.05 the ray reaches 0.15 from the eye.
    vornCollide_Search(sector, t, &eye, &forward, t->moveSize + VORNPLAYERACTION_REACH, VORNPLAYERACTION_RAY_RADIUS,
                       VORNCOLLIDE_NO_CROSSINGS);
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & VORNCOLLIDE_HIT_SURFACE)
        {
            // A surface that does not report is passed over and the next hit is tried. The first
            // one that reports ends the walk.
            if (!hit->surface || !(hit->surface->flags & VORNSURFACE_REPORTS)) continue;
            if (Hooks().surfaceMessage) Hooks().surfaceMessage(VORNPLAYERACTION_MSG_ACTIVATED, hit->surface, t);
            break;
        }
        if (hit->flags & VORNCOLLIDE_HIT_THING)
        {
            vornThing* other = hit->thing;
            if (!other || other->type == VORNTHING_ITEM || other->type == VORNTHING_WEAPON ||
                !(other->flags & VORNTHING_HAS_COG))
                continue;
            if (Hooks().thingMessage) Hooks().thingMessage(VORNPLAYERACTION_MSG_ACTIVATED, other, t, 0.0f, 0.0f);
            break;
        }
    }
    // Both ways out of the loop lead here. A return inside the loop would leave the search open.
    vornCollide_EndSearch();
}

void vornPlayerAction_Jump(vornThing* t, float factor)
{
    if (!t || !IsActor(t) || (t->actor.typeFlags & VORNPHYS_ACTOR_NO_THRUST)) return;
    float v = t->actor.jumpSpeed * factor;
    // A jump speed of 1.5 at factor 1 becomes 1.05 when crouching.
    if (t->physics.flags & VORNPHYS_CROUCHING) v *= VORNPLAYERACTION_CROUCH_JUMP;
    if (t->physics.flags & VORNPHYS_AT_WATER_SURFACE)
    {
        t->physics.velocity.z += v;
        t->physics.flags &= ~VORNPHYS_AT_WATER_SURFACE;
    }
    else if (t->attachFlags)
    {
        t->physics.velocity.z += v;
        if (t->soundClass && Hooks().soundMode)
        {
            // The sound is chosen before the detach below, since JumpSound reads what the thing is
            // still attached to.
            const int mode = JumpSound(t);
            const uint32_t handle = Hooks().soundMode(t, mode);
            // The other machines pick their own variant.
            if (handle && vornNetMsg_syncMode)
                vornNetThing_SendSoundMode(t, mode, static_cast<int32_t>(handle), -1.0f);
        }
        vornThing_Detach(t);
    }
    else
        return;
    if (Multiplayer()) vornThing_MarkSync(t, VORNTHING_SYNC_POSITION);
}

void vornPlayerAction_MoveToStart(vornThing* t, int n)
{
    if (!t || n < 0 || n >= VORNPLAYER_MAX) return;
    const vornPlayerInfo& start = vornPlayer_slots[n];
    // Without a usable start the thing stays where it is, but a physics thing is still stopped and
    // attached to the floor below.
    if ((start.flags & VORNPLAYER_HAS_THING) && start.startSector)
    {
        tsMatrix34 orientation = start.startPlacement;
        // The position is passed separately, so the orientation goes in with a zero translation.
        orientation.pos = {0.0f, 0.0f, 0.0f};
        vornThing_Detach(t);
        vornThing_SetPosOrient(t, &start.startPlacement.pos, &orientation);
        vornThing_MoveToSector(t, start.startSector, 0);
    }
    if (t->moveType == VORNTHING_MOVE_PHYSICS)
    {
        vornPhysics_StopMotion(t);
        t->physics.flags &= ~VORNPHYS_ALIGNED;
        vornPhysics_AttachToFloor(t, 1);
    }
}
