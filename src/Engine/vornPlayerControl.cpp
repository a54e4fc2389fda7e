/*
 * Turns the state of the control functions into motion and actions of one physics thing per call.
 * vornPlayerControl_HandleControls picks a single path each frame: the free camera in developer
 * mode, the restart prompt when dead, or else looking followed by ground or free movement.
 * Movement does not shift the thing itself; it writes thrust, angular velocity and flags into the
 * physics state. Jumping, activating and moving to a start are handed to the player action
 * functions. The free camera's direction and distance, and the hook table, are the state kept here
 * between frames.
 */
#include "vornPlayerControl.h"

#include "vornActor.h"
#include "vornCamera.h"
#include "vornControl.h"
#include "vornPhysics.h"
#include "vornPlayer.h"
#include "vornPlayerAction.h"
#include "vornStrings.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"

#include "tsMatrix.h"
#include "tsVector.h"

#include <cmath>
#include <cstring>

namespace
{
vornPlayerControlHooks hooks;
// A unit vector from the thing towards the camera. FreeCamera turns it and normalizes it again
// each frame.
tsVector3 freeDirection{0.0f, -1.0f, 0.0f};
// Kept without the focus scale, which is multiplied in only when the camera matrix is built.
float freeDistance = 0.2f;

bool Pressed(int function)
{
    int presses = 0;
    // The press count tells a key that went down from one that is merely held, so an action runs
    // on the press and not on each frame of holding.
    vornControl_ReadKeys(function, &presses);
    return presses > 0;
}

bool Held(int function)
{
    return vornControl_ReadKeys(function, nullptr) != 0;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

bool IsActor(const vornThing* t)
{
    return t->type == VORNTHING_ACTOR || t->type == VORNTHING_PLAYER;
}

void FreeCamera(vornThing* thing, float dt)
{
    if (thing->moveType == VORNTHING_MOVE_PHYSICS) vornPhysics_StopMotion(thing);
    // Relies on the ten select functions having consecutive numbers: VORNCONTROL_SELECT1 + n goes
    // to start n, so the first key means start 0.
    for (int n = 0; n < 10; ++n)
        if (Pressed(VORNCONTROL_SELECT1 + n))
        {
            vornPlayerAction_MoveToStart(thing, n);
            return;
        }
    // A self-damage press or a start press ends the frame's work, so the camera does not move in
    // that call.
    if (Pressed(VORNCONTROL_JUMP))
    {
        vornThing_Damage(thing, thing, VORNPLAYERCONTROL_SELF_DAMAGE, 1);
        return;
    }
    if (Pressed(VORNCONTROL_ACTIVATE))
    {
        vornCameraRec* free = vornCamera_GetSlot(VORNPLAYERCONTROL_FREE_CAMERA);
        // Works as a switch: from any other camera it goes to the free one, and from the free one
        // back to the camera cycle.
        if (vornCamera_current == free)
            vornCamera_ApplyCycle();
        else
            vornCamera_SetCurrent(free);
    }
    // Full deflection turns 90 degrees a second, so a frame of 0.05 s turns 4.5 degrees.
    const tsVector3 turn{vornControl_ReadAbsoluteAxis(VORNCONTROL_PITCH) * 90.0f * dt,
                         vornControl_ReadAbsoluteAxis(VORNCONTROL_TURN) * 90.0f * dt, 0.0f};
    tsMatrix34 rotation;
    tsMatrix_BuildRotate34(&rotation, &turn);
    tsMatrix_TransformVector34InPlace(&freeDirection, &rotation);
    // Repeated rotation lets rounding change the length, which would otherwise creep into the
    // camera distance.
    tsVector_Normalize3(&freeDirection);
    // The distance is kept at the base scale and grows with a large focus like the other outside views:
    // the nearest it comes is still the thing's collision size.
    const float scale = vornCamera_FocusScale(thing);
    const float forward = vornControl_ReadAxis(VORNCONTROL_FORWARD);
    // The lower limit is divided by the scale because the scale is multiplied back in below. With
    // a collision size of 0.1 and a scale of 2, the stored minimum is 0.05 and the real distance
    // 0.1.
    if (forward != 0.0f)
        freeDistance = Clamp(freeDistance - forward * dt * 0.1f, thing->collideSize / scale, 3.0f);
    tsMatrix34* m = vornCamera_GetFreeMatrix();
    // The camera looks back along the direction it stands in, which points it at the thing.
    const tsVector3 look{-freeDirection.x, -freeDirection.y, -freeDirection.z};
    tsMatrix_BuildFromLook34(m, &look);
    const float distance = freeDistance * scale;
    m->pos = {freeDirection.x * distance, freeDirection.y * distance, freeDirection.z * distance};
    if (Pressed(VORNCONTROL_MAP)) vornMode_block.mapModeFlags ^= VORNPLAYERCONTROL_MAP_FLAGS;
}

void Dead(vornThing* thing)
{
    if (thing->actor.typeFlags & VORNPLAYER_TYPE_FALLING) return;
    // Non-zero means that a prompt is still due. Until that time neither key is looked at; once
    // the prompt has been shown it is zero, and later frames go straight to the keys.
    if (vornControl_respawnPromptTime)
    {
        if (vornTime_gameTimeMs < vornControl_respawnPromptTime) return;
        // The prompt names what the restart will do: a respawn in place (multiplayer, or the developer's
        // respawn flag in single play), the level-start save, or the last save.
        const char* key = vornPlayer_RestartRespawns() ? "PRESS_ACTIVATE_TO_RESPAWN"
                          : std::strncmp(vornPlayer_lastSave, VORNPLAYER_AUTOSAVE_PREFIX,
                                         std::strlen(VORNPLAYER_AUTOSAVE_PREFIX)) == 0
                              ? "PRESS_ACTIVATE_TO_RESTART"
                              : "PRESS_ACTIVATE_TO_RESTORE";
        if (hooks.showMessage) hooks.showMessage(vornStrings_Get(key));
        if (hooks.playAlert) hooks.playAlert();
        vornControl_respawnPromptTime = 0;
    }
    // The order matters: both presses are read so that neither counts again next frame.
    const bool activate = Pressed(VORNCONTROL_ACTIVATE);
    const bool fire = Pressed(VORNCONTROL_FIRE1);
    if (activate || fire) vornPlayer_RestartAfterDeath(thing);
}

void TurnAndPitch(vornThing* thing, float dt)
{
    // Written as a negated comparison so that a dt that is not a number is refused as well as zero
    // and negative ones.
    if (!IsActor(thing) || !(dt > 0.0f)) return;
    uint32_t& typeFlags = thing->actor.typeFlags;
    const bool canPitch = (typeFlags & VORNPLAYER_TYPE_HEAD_PITCH) != 0;
    // Under mouse look a look this frame moves the head and stops a centring; a frame without one leaves
    // Centre the view (and a centring under way) working, as without mouse look: a new player's mouse
    // look is always on, and its Home key must still bring the view level.
    if (canPitch && ((vornControl_flags & VORNCONTROL_ALWAYS_MLOOK) || Held(VORNCONTROL_MLOOK)))
    {
        const float relative = vornControl_ReadRelativeAxis(VORNCONTROL_PITCH);
        const float absolute = vornControl_ReadAbsoluteAxis(VORNCONTROL_PITCH);
        if (relative != 0.0f || absolute != 0.0f)
        {
            // The relative axis is already an amount of movement and is added as it stands, while
            // the absolute axis is a deflection and becomes an angle through the rate and dt.
            vornPlayerControl_SetHeadPitch(thing, thing->actor.headAngles.x + relative + dt * 90.0f * absolute);
            typeFlags &= ~VORNPLAYER_TYPE_CENTERING;
            return;
        }
    }
    // The centring flag carries the movement on after the key is released, until the pitch reaches
    // zero.
    if (!Held(VORNCONTROL_CENTER) && !(typeFlags & VORNPLAYER_TYPE_CENTERING)) return;
    if (canPitch)
    {
        float pitch = thing->actor.headAngles.x;
        const float step = VORNPLAYERCONTROL_CENTER_RATE * dt;
        // Steps towards zero without passing it. At dt 0.05 the step is 9 degrees, so a pitch of
        // 20 goes to 11, then 2, then 0.
        pitch = pitch > 0.0f ? (pitch > step ? pitch - step : 0.0f) : (pitch < -step ? pitch + step : 0.0f);
        if (std::fabs(pitch) <= 0.00001f) pitch = 0.0f;
        vornPlayerControl_SetHeadPitch(thing, pitch);
        if (pitch == 0.0f)
        {
            typeFlags &= ~VORNPLAYER_TYPE_CENTERING;
            // GroundMovement reads this flag and does not start another centring while it is set.
            typeFlags |= VORNPLAYER_TYPE_CENTERED;
        }
        else
            typeFlags |= VORNPLAYER_TYPE_CENTERING;
    }
    else if (Held(VORNCONTROL_CENTER))
    {
        const tsVector3 up{0.0f, 0.0f, 1.0f};
        // An actor that cannot pitch its head has its whole body aligned with the world's up
        // direction instead.
        vornPhysics_AlignToNormal(thing, &up, thing->physics.orientSpeed);
    }
}

// The turn rate and sideways thrust both ground and free movement share.
void TurnAndSlide(vornThing* thing, float thrust, float speedLimit, float* sideways)
{
    const float rotThrust = thing->actor.maxRotThrust;
    // While the toggle is held the turn axis slides instead of turning. The sum is clamped, so
    // using both controls gives no more than full sideways thrust.
    if (Held(VORNCONTROL_SLIDETOGGLE))
    {
        thing->physics.angularVelocity.y = 0.0f;
        *sideways = Clamp(vornControl_ReadAxis(VORNCONTROL_SLIDE) - vornControl_ReadAxis(VORNCONTROL_TURN), -1.0f, 1.0f) *
                    thrust * VORNPLAYERCONTROL_SLIDE_FACTOR;
    }
    else
    {
        // A relative movement is the turn wanted within this frame, so it is multiplied by the
        // frame rate to make a speed. At 50 frames a second a movement of 3 becomes 150, which
        // over 0.02 s turns 3 again.
        thing->physics.angularVelocity.y = vornControl_ReadRelativeAxis(VORNCONTROL_TURN) * vornTime_framesPerSecond +
                                           vornControl_ReadAbsoluteAxis(VORNCONTROL_TURN) * rotThrust * speedLimit;
        *sideways = vornControl_ReadAxis(VORNCONTROL_SLIDE) * thrust * VORNPLAYERCONTROL_SLIDE_FACTOR;
    }
}

void GroundMovement(vornThing* thing)
{
    vornThingPhysics& body = thing->physics;
    // Run gives 2, and slow halves it back to 1. Ducking or being slowed sets 0.5 whatever came
    // before, and a slow surface halves the result again, so ducking there gives 0.25.
    float s = ((vornControl_flags & VORNCONTROL_ALWAYS_RUN) || Held(VORNCONTROL_FAST)) ? 2.0f : 1.0f;
    if (Held(VORNCONTROL_SLOW)) s *= 0.5f;
    if (Held(VORNCONTROL_DUCK))
    {
        body.flags |= VORNPHYS_CROUCHING;
        s = 0.5f;
    }
    else
        body.flags &= ~VORNPHYS_CROUCHING;
    if (body.flags & VORNPHYS_SLOWED) s = 0.5f;
    // The flag must be tested first, as only then is attachedTo a surface.
    if ((thing->attachFlags & VORNTHING_ON_SURFACE) && thing->attachedTo &&
        (static_cast<const vornSurface*>(thing->attachedTo)->flags & VORNPLAYERCONTROL_SLOW_SURFACES))
        s *= 0.5f;

    const float thrust = thing->actor.maxThrust + thing->actor.speedBonus;
    float sideways = 0.0f;
    // The limit is capped at 1: slower movement also slows turning, but running does not speed it
    // up.
    TurnAndSlide(thing, thrust, s < 1.0f ? s : 1.0f, &sideways);
    const float input = vornControl_ReadAxis(VORNCONTROL_FORWARD);
    float forward = input * thrust;
    // Walking backwards gets half the thrust. With a thrust of 2 and the run factor of 2, full
    // backward input gives -2 where forward gives 4.
    if (forward < 0.0f) forward *= 0.5f;
    if ((vornControl_flags & VORNCONTROL_CENTER_WHEN_WALKING) && input > 0.2f &&
        !(thing->actor.typeFlags & VORNPLAYER_TYPE_CENTERED))
        thing->actor.typeFlags |= VORNPLAYER_TYPE_CENTERING;
    if (s != 1.0f)
    {
        forward *= s;
        sideways *= s;
    }
    body.thrust = {sideways, forward, 0.0f};
    if (Pressed(VORNCONTROL_JUMP)) vornPlayerAction_Jump(thing, 1.0f);
}

void FreeMovement(vornThing* thing)
{
    vornThingPhysics& body = thing->physics;
    const bool swim = (body.flags & VORNPHYS_FOLLOW_ROTATION) || (thing->sector && (thing->sector->flags & VORNSECTOR_UNDERWATER));
    const float thrust = thing->actor.maxThrust + thing->actor.speedBonus;
    // TurnAndSlide runs later, so the rotation works with the sideways thrust left from the
    // previous frame. Its x result is then replaced by this frame's value, and y and z keep the
    // tilt of the head.
    const float previousSideways = body.thrust.x;
    tsVector3 t{previousSideways, vornControl_ReadAxis(VORNCONTROL_FORWARD) * thrust, 0.0f};
    const tsVector3& head = thing->actor.headAngles;
    // Under water, forward follows where the head points. At the surface it stays level, so
    // looking up or down does not lift or sink the swimmer.
    if (swim && (head.x != 0.0f || head.y != 0.0f || head.z != 0.0f) && !(body.flags & VORNPHYS_AT_WATER_SURFACE) &&
        (t.y != 0.0f || previousSideways != 0.0f))
    {
        tsMatrix34 rotation;
        tsMatrix_BuildRotate34(&rotation, &head);
        tsMatrix_TransformVector34InPlace(&t, &rotation);
    }
    float sideways = 0.0f;
    TurnAndSlide(thing, thrust, 1.0f, &sideways);
    t.x = sideways;
    if (swim)
    {
        // Held rather than pressed, so the swimmer keeps rising. At the surface the same key
        // jumps, which clears the surface flag, and the next frame pushes upward again. Holding
        // jump and duck together cancels out.
        if (Held(VORNCONTROL_JUMP))
        {
            if (body.flags & VORNPHYS_AT_WATER_SURFACE)
                vornPlayerAction_Jump(thing, 1.0f);
            else
                t.z += thing->actor.maxThrust * 0.5f;
        }
        if (Held(VORNCONTROL_DUCK)) t.z -= thing->actor.maxThrust * 0.5f;
    }
    else if (Held(VORNCONTROL_DUCK))
        body.flags |= VORNPHYS_CROUCHING;
    else
        body.flags &= ~VORNPHYS_CROUCHING;
    body.thrust = t;
}
} // namespace

void vornPlayerControl_SetHooks(const vornPlayerControlHooks* table)
{
    // The table is copied, so the caller's need not outlive the call. A null one empties every
    // slot.
    hooks = table ? *table : vornPlayerControlHooks{};
}

const vornPlayerControlHooks* vornPlayerControl_GetHooks()
{
    return &hooks;
}

void vornPlayerControl_Reset()
{
    freeDirection = {0.0f, -1.0f, 0.0f};
    freeDistance = 0.2f;
}

void vornPlayerControl_SetHeadPitch(vornThing* thing, float pitch)
{
    if (!thing) return;
    const tsVector3& head = thing->actor.headAngles;
    // Only the pitch is replaced; the other two head angles are passed on as they are.
    const tsVector3 angles{Clamp(pitch, thing->actor.minHeadPitch, thing->actor.maxHeadPitch), head.y, head.z};
    vornActor_SetHeadPitch(thing, &angles);
}

// Returns 1 only when the free camera took the frame, and 0 in the other cases, including a thing
// that is null or not moved by physics.
int vornPlayerControl_HandleControls(vornThing* thing, float frameSeconds)
{
    if (!thing || thing->moveType != VORNTHING_MOVE_PHYSICS) return 0;
    if ((vornMode_block.debugFlags & VORNCONTROL_DEBUG_DEVELOPER) && Held(VORNCONTROL_DEBUG))
    {
        FreeCamera(thing, frameSeconds);
        return 1;
    }
    if (thing->flags & VORNTHING_DEAD)
    {
        Dead(thing);
        return 0;
    }
    // Runs before the frozen test, so a frozen player can still look up and down but does not
    // move, activate or use the map.
    TurnAndPitch(thing, frameSeconds);
    if (thing->type == VORNTHING_PLAYER && (thing->actor.typeFlags & VORNPLAYER_TYPE_FROZEN)) return 0;
    // Any attachment, to a surface or a thing, counts as ground. Without one the thing is falling,
    // flying or swimming.
    if (thing->attachFlags)
        GroundMovement(thing);
    else
        FreeMovement(thing);
    if (Pressed(VORNCONTROL_ACTIVATE)) vornPlayerAction_Activate(thing);
    int mapPresses = 0;
    vornControl_ReadKeys(VORNCONTROL_MAP, &mapPresses);
    // An even number of presses in one frame cancels out, so two quick presses leave the map as it
    // was.
    if ((mapPresses & 1) && hooks.mapToggle) hooks.mapToggle();
    if (Held(VORNCONTROL_INCREASE) && hooks.mapZoomIn) hooks.mapZoomIn();
    if (Held(VORNCONTROL_DECREASE) && hooks.mapZoomOut) hooks.mapZoomOut();
    return 0;
}
