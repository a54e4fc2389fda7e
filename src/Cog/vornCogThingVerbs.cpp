/*
 * Lets scripts create, move, attach, animate, damage and inspect things, and handle their
 * inventory, physics and linked scripts. A table maps script names to handlers, and registration
 * passes it to the bridge. A handler checks its thing's type or move type before using the data
 * that belongs to it in most cases, acts directly or through an optional bridge hook, and pushes
 * any result to the calling script. Changes that other machines must learn of go out as a message
 * or as a sync mark on the thing. Scripts know things by index, with -1 for none.
 */
#include "vornCogThingVerbs.h"

#include "vornCodec.h"

#include "vornCog.h"
#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornCollide.h"
#include "vornModel.h"
#include "vornPhysics.h"
#include "vornPuppet.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornTime.h"
#include "vornWorld.h"

#include "tsMatrix.h"
#include "tsModel3.h"
#include "tsSprite.h"
#include "tsVector.h"

#include "stdConffile.h"
#include "stdString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Used as the fallback of vector readers and to clear the position row of orientations, since a
// thing keeps its position in a field of its own.
constexpr tsVector3 ZERO{};
// Factor between a script's path speed and the engine's: 10 in a script becomes 1.
constexpr float SCRIPT_SPEED_SCALE = 0.1f;
// Already in engine units, so PathSpeed returns it without scaling.
constexpr float DEFAULT_PATH_SPEED = 0.5f;
// Bits of path.flags. WaitForStop and IsMoving test both together, as a path thing can turn
// without travelling.
constexpr uint32_t PATH_MOVING = 0x1;
constexpr uint32_t PATH_ROTATING = 0x2;
constexpr uint32_t PHYS_CROUCHING = 0x10000;
// These three values travel in the path message as its command. The first two also choose the hook
// that MoveToFrame calls.
constexpr int32_t PATH_COMMAND_STEPS = 0;
constexpr int32_t PATH_COMMAND_STRAIGHT = 1;
constexpr int32_t PATH_COMMAND_STOP = 2;
// Number of armed modes, so valid ones are 0 to 2.
constexpr int32_t ARMED_MODES = 3;
// Number of collide types, so valid ones are 0 to 3.
constexpr int32_t COLLIDE_TYPES = 4;
// Limit for indexing the joint table of an animation class.
constexpr int32_t JOINTS = 10;
// A carrier chain longer than this is taken for a loop.
constexpr int MAX_CARRIER_DEPTH = 64;

const vornCogBridgeHooks* Bridge()
{
    return vornCogBridge_GetHooks();
}

void Print(const char* format, auto... args)
{
    char text[256];
    stdString_Format(text, sizeof text, format, args...);
    vornCog_Print(text);
}

void PushVector(vornCogInstance* self, const tsVector3& v)
{
    const float out[3] = {v.x, v.y, v.z};
    vornCogVM_PushVector(self, out);
}

// Gives scripts their number for a thing. Null becomes -1, so callers can pass the result of a
// creation or a list link without testing it.
int32_t IndexOf(const vornThing* thing)
{
    return thing ? static_cast<int32_t>(thing->index) : -1;
}

// Players count as actors here, because both keep health, weapons and head light in the same actor
// data.
bool IsActor(const vornThing* t)
{
    return t && (t->type == VORNTHING_ACTOR || t->type == VORNTHING_PLAYER);
}

// Guards access to thing->physics, which is meaningful for this move type. Null gives false, so
// callers need no test of their own.
bool IsPhysics(const vornThing* t)
{
    return t && t->moveType == VORNTHING_MOVE_PHYSICS;
}

// Guards access to thing->path in the same way; null gives false.
bool IsPath(const vornThing* t)
{
    return t && t->moveType == VORNTHING_MOVE_PATH;
}

// True when the frame can be read from the thing's path. Frames count from 0, so a path of 4
// frames accepts 0 to 3. The sign is tested before the cast to unsigned.
bool HasFrame(const vornThing* t, int32_t frame)
{
    return IsPath(t) && t->path.frames && frame >= 0 && static_cast<uint32_t>(frame) < t->path.frameCount;
}


// Finds the flag word that belongs to the thing's type, as each kind of data holds its own. Null
// means that the type has none, which callers must test. The thing itself must not be null.
uint32_t* TypeFlags(vornThing* t)
{
    switch (t->type)
    {
    case VORNTHING_ACTOR:
    case VORNTHING_PLAYER: return &t->actor.typeFlags;
    case VORNTHING_WEAPON: return &t->weapon.typeFlags;
    case VORNTHING_ITEM: return &t->item.typeFlags;
    case VORNTHING_EXPLOSION: return &t->explosion.typeFlags;
    case VORNTHING_PARTICLE: return &t->particle.typeFlags;
    default: return nullptr;
    }
}

// Starts a message with every other field zeroed, so a sender fills in just what its message id
// needs.
vornCogNetMessage Message(int32_t id, vornThing* thing, int reliable)
{
    vornCogNetMessage message{};
    message.id = id;
    message.thing = thing;
    message.reliable = reliable;
    return message;
}

// Sends the attach flags as they are at this moment, so callers change the attachment first. The
// defaults are a reliable message that is not forced; SyncAttachment asks for the opposite of
// both.
void SendAttach(vornCogInstance* self, vornThing* thing, int reliable = 1, int force = 0)
{
    vornCogNetMessage message = Message(VORNCOG_NET_ATTACH, thing, reliable);
    message.ints[0] = static_cast<int32_t>(thing->attachFlags);
    vornCogBridge_Send(self, message, force);
}

// Shared by moves and stops. The speed is the one already scaled by PathSpeed; a stop passes 0 for
// both frame and speed.
void SendPathMove(vornCogInstance* self, vornThing* thing, int32_t command, int32_t frame, float speed)
{
    vornCogNetMessage message = Message(VORNCOG_NET_PATHMOVE, thing, 1);
    message.ints[0] = command;
    message.ints[1] = frame;
    message.flexes[0] = speed;
    vornCogBridge_Send(self, message);
}

// Creation, damage, path moves and light ---------------------------------------------------------

void GetType(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? static_cast<int32_t>(a.thing(0)->type) : -1);
}

// Creates a thing from a template at the place of another thing, which must be in a sector. The
// result is the new index, or -1 if an argument is unusable or the creation fails; a message is
// sent only after success.
template <int Reliable> void CreateAtThing(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* templ = a.thing(0);
    vornThing* place = a.thing(1);
    vornThing* made = templ && place && place->sector ? vornThing_CreateAtThing(templ, place) : nullptr;
    if (made)
    {
        vornCogNetMessage message = Message(VORNCOG_NET_CREATE, made, Reliable);
        message.templ = templ;
        message.other = place;
        vornCogBridge_Send(self, message);
    }
    vornCogVM_PushInt(self, IndexOf(made));
}

// Creates a thing from a template at a point and angles in a given sector. Both vectors must be
// finite, or nothing is made and the script gets -1.
template <int Reliable> void CreateAtPos(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* templ = a.thing(0);
    vornSector* sector = a.sector(1);
    if (!templ || !sector || !a.finite(2) || !a.finite(3))
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    tsMatrix34 orientation{};
    tsMatrix_BuildRotate34(&orientation, &a.v[3]);
    // The matrix is to hold the rotation alone; the position is passed to the creation separately.
    orientation.pos = ZERO;
    // The template's insert offset, turned with the new thing, keeps its model or sprite where the
    // script put its origin.
    tsVector3 offset = ZERO;
    // The render kind is tested before the pointer, so the model or the sprite is read only when
    // it is the one in use. Other kinds keep a zero offset.
    if (templ->render.kind == TS_THING_MODEL && templ->render.model)
        offset = templ->render.model->insertOffset;
    else if (templ->render.kind == TS_THING_SPRITE && templ->render.sprite)
        offset = templ->render.sprite->offset;
    tsVector3 turned{};
    // The offset is given in the template's own axes, so it has to be turned by the script's
    // angles before it can be added to a world position.
    tsVector_Rotate3(&turned, &offset, &a.v[3]);
    const tsVector3 position{a.v[2].x + turned.x, a.v[2].y + turned.y, a.v[2].z + turned.z};
    vornThing* made = vornThing_CreateFromTemplate(templ, &position, &orientation, sector, nullptr);
    if (made)
    {
        vornCogNetMessage message = Message(VORNCOG_NET_CREATE, made, Reliable);
        message.templ = templ;
        message.sector = sector;
        // The message carries the script's own point and angles, not the position with the turned
        // offset added.
        message.position = a.v[2];
        message.angles = a.v[3];
        vornCogBridge_Send(self, message);
    }
    vornCogVM_PushInt(self, IndexOf(made));
}

// Applies damage and pushes what vornThing_Damage returns. Without a target or with damage that is
// not above 0 the script gets -1; the comparison is written so that NaN is refused as well.
void DamageThing(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* target = a.thing(0);
    const float damage = a.f[1];
    if (!target || !(damage > 0.0f))
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    // Damage without a named source is put down to the target itself, so the call below has a
    // source to work with.
    vornThing* source = a.thing(3) ? a.thing(3) : target;
    const vornCogHooks* hooks = vornCog_GetHooks();
    // Only the host announces the damage, and on the host channel. The damage is then applied on
    // this machine whether or not a message went out.
    if (hooks->isHost && hooks->isHost())
    {
        vornCogNetMessage message = Message(VORNCOG_NET_DAMAGE, target, 1);
        message.hostChannelOnly = 1;
        message.other = source;
        message.flexes[0] = damage;
        message.ints[0] = a.i[2];
        vornCogBridge_Send(self, message);
    }
    vornCogVM_PushFloat(self, vornThing_Damage(target, source, damage, static_cast<uint32_t>(a.i[2])));
}

// Adds health up to the actor's maximum: 90 plus 25 with a maximum of 100 gives 100. Things that
// are not actors and amounts not above 0 are ignored.
void HealThing(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const float amount = a.f[1];
    if (!IsActor(thing) || !(amount > 0.0f)) return;
    thing->actor.health = std::min(thing->actor.health + amount, thing->actor.maxHealth);
}

void GetHealth(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushFloat(self, IsActor(a.thing(0)) ? a.thing(0)->actor.health : -1.0f);
}

// Stores the value directly, without the limit at maxHealth that HealThing applies.
void SetHealth(vornCogInstance*, const vornCogArgs& a)
{
    if (IsActor(a.thing(0))) a.thing(0)->actor.health = a.f[1];
}

// The message has to be built and sent while the thing still exists, since it holds both its
// pointer and its net id. The destruction therefore comes last.
void DestroyThing(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    vornCogNetMessage message = Message(VORNCOG_NET_REMOVE, thing, 1);
    message.ints[0] = static_cast<int32_t>(thing->netId);
    vornCogBridge_Send(self, message);
    vornThing_Destroy(thing);
}

// Puts a path thing on one of its frames at once, with no travel in between. The sector argument
// is optional: without it the thing is not taken out of its present sector here.
void JumpToFrame(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    vornSector* sector = a.sector(2);
    if (!HasFrame(thing, a.i[1])) return;
    const vornPathFrame frame = thing->path.frames[a.i[1]];
    // Leaves the old sector when the target is another one, which clears the way for the entry at
    // the end.
    if (sector && thing->sector && thing->sector != sector) vornThing_LeaveSector(thing);
    // Detached before the move, so that it no longer hangs on its old carrier or surface at the
    // new place.
    if (thing->attachFlags) vornThing_Detach(thing);
    tsMatrix_BuildRotate34(&thing->orientation, &frame.angles);
    thing->orientation.pos = ZERO;
    vornThing_SetPosition(thing, frame.position);
    // Enters the given sector only if the thing is in none by now, so it is not linked into a
    // sector list twice.
    if (!thing->sector && sector) vornThing_EnterSector(thing, sector, 0, 0);
}

// Scales a script speed and replaces 0 by the default: 10 gives 1, and 0 gives 0.5 rather than a
// move that would not advance.
float PathSpeed(float speed)
{
    const float scaled = speed * SCRIPT_SPEED_SCALE;
    return scaled == 0.0f ? DEFAULT_PATH_SPEED : scaled;
}

// Command is known at compile time and chooses between moving frame by frame and going straight to
// the target. An invalid frame, or a thing that is not on a path, is ignored.
template <int32_t Command> void MoveToFrame(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const int32_t frame = a.i[1];
    if (!HasFrame(thing, frame)) return;
    const float speed = PathSpeed(a.f[2]);
    const auto move = Command == PATH_COMMAND_STEPS ? Bridge()->pathMoveSteps : Bridge()->pathMoveStraight;
    if (move) move(thing, frame, speed);
    // Sent even when no hook is set on this machine, and with the speed after scaling, so a
    // receiver must not scale it again.
    SendPathMove(self, thing, Command, frame, speed);
}

// Turns a path thing around the position of one of its frames, by that frame's angles. The sign of
// the time gives the direction.
void RotatePivot(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!HasFrame(thing, a.i[1]) || !Bridge()->pathRotatePivot) return;
    const vornPathFrame& frame = thing->path.frames[a.i[1]];
    float seconds = a.f[2];
    tsVector3 angles = frame.angles;
    // A time of 0 is taken as one second, which also keeps a zero duration away from the hook.
    if (seconds == 0.0f) seconds = 1.0f;
    if (seconds < 0.0f)
    {
        // A negative time means the reverse turn: angles (0, 90, 0) with -2 seconds become (0,
        // -90, 0) over 2 seconds.
        angles = {-angles.x, -angles.y, -angles.z};
        seconds = -seconds;
    }
    Bridge()->pathRotatePivot(thing, &frame.position, &angles, seconds);
}

void Rotate(vornCogInstance*, const vornCogArgs& a)
{
    if (IsPath(a.thing(0)) && a.finite(1) && Bridge()->pathRotate) Bridge()->pathRotate(a.thing(0), &a.v[1]);
}

void GetLight(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushFloat(self, a.thing(0) ? a.thing(0)->light : -1.0f);
}

// With a time of 0 the light is stored at once; with any other time the target and time are handed
// to the animation hook. Negative light is ignored.
void SetLight(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const float light = a.f[1], seconds = a.f[2];
    if (!thing || light < 0.0f) return;
    if (seconds != 0.0f)
    {
        if (Bridge()->animThingLight) Bridge()->animThingLight(thing, light, seconds, 0);
        return;
    }
    thing->light = light;
    // A light above 0 also needs the flag set. Going to 0 leaves the flag as it is.
    if (light != 0.0f) thing->flags |= VORNTHING_EMITS_LIGHT;
}

// Sets the low value first and has the hook run towards the high one. It pushes the animation's
// id, or -1 when high is below low, the period is not above 0, or there is no hook.
void LightAnim(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const float low = a.f[1], high = a.f[2], period = a.f[3];
    int32_t id = -1;
    if (thing && high >= low && period > 0.0f)
    {
        thing->light = low;
        // Half the period is the time for one way: a period of 3 seconds passes 1.5.
        if (Bridge()->animThingLight) id = Bridge()->animThingLight(thing, high, period * 0.5f, 1);
    }
    vornCogVM_PushInt(self, id);
}

// Puts the calling script to sleep until the path thing has stopped. If the thing is already
// still, or not on a path, the state is left alone and the script runs on.
void WaitForStop(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    if (!IsPath(thing) || !(thing->path.flags & (PATH_MOVING | PATH_ROTATING))) return;
    self->execState = VORNCOG_EXEC_WAITING;
    // The index tells later code which thing this script waits for. It belongs with the waiting
    // state, so the two are set together.
    self->waitArg = static_cast<int32_t>(thing->index);
    if (self->flags & VORNCOG_FLAG_TRACE)
        Print("Cog %s: Waiting for stop on object %d.\n", self->name, static_cast<int>(thing->index));
}

void GetSector(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    vornCogVM_PushInt(self, thing && thing->sector ? static_cast<int32_t>(thing->sector->index) : -1);
}

// Goal chooses between the frame being headed for and the current one. A thing that is not on a
// path gives 0, which is also a valid frame number.
template <bool Goal> void GetFrame(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    const auto read = Goal ? Bridge()->pathGoalFrame : Bridge()->pathCurrentFrame;
    vornCogVM_PushInt(self, IsPath(thing) && read ? read(thing) : 0);
}

// A physics thing is stopped directly and no message is sent from here. A path thing is stopped
// through the hook and the stop is sent on. Other move types are left alone.
void StopThing(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (IsPhysics(thing))
        vornPhysics_StopMotion(thing);
    else if (IsPath(thing))
    {
        if (Bridge()->pathStop) Bridge()->pathStop(thing);
        SendPathMove(self, thing, PATH_COMMAND_STOP, 0, 0.0f);
    }
}

// Physics things give 1 when any part of the velocity is not exactly 0. Path things give their
// flag bits, so the result can be 1 for moving, 2 for rotating or 3 for both; scripts should test
// for nonzero, not for 1.
void IsMoving(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    int32_t moving = 0;
    if (IsPhysics(thing))
    {
        const tsVector3& v = thing->physics.velocity;
        moving = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f ? 1 : 0;
    }
    else if (IsPath(thing))
        moving = static_cast<int32_t>(thing->path.flags & (PATH_MOVING | PATH_ROTATING));
    vornCogVM_PushInt(self, moving);
}

// Timers, capture, position and motion -------------------------------------------------------------

void SetPulse(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    if (a.f[1] != 0.0f)
    {
        thing->flags |= VORNTHING_PULSE;
        // The period is kept besides the next due time, because the pulse repeats. At game time
        // 10000 with a period of 500 ms, the first pulse is due at 10500.
        thing->pulsePeriodMs = static_cast<uint32_t>(vornCogBridge_SecondsToMs(a.f[1]));
        thing->nextPulseMs = vornTime_gameTimeMs + thing->pulsePeriodMs;
    }
    else
    {
        // A time of 0 switches the pulse off. The flag and both times are cleared together, so no
        // old due time is left for a later start.
        thing->flags &= ~VORNTHING_PULSE;
        thing->pulsePeriodMs = 0;
        thing->nextPulseMs = 0;
    }
}

// The single-shot counterpart of SetPulse: it stores just a due time and no period. Calling it
// again replaces the running timer, and a time of 0 cancels it.
void SetTimer(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    if (a.f[1] != 0.0f)
    {
        thing->flags |= VORNTHING_TIMER;
        thing->timerDueMs = vornTime_gameTimeMs + static_cast<uint32_t>(vornCogBridge_SecondsToMs(a.f[1]));
    }
    else
    {
        thing->flags &= ~VORNTHING_TIMER;
        thing->timerDueMs = 0;
    }
}

// Makes the calling script the capturer of the thing, replacing any earlier one, as there is one
// slot. The flag records that the thing has a script to be told of events.
void Capture(vornCogInstance* self, const vornCogArgs& a)
{
    if (!a.thing(0)) return;
    a.thing(0)->captureCog = self;
    a.thing(0)->flags |= VORNTHING_HAS_COG;
}

// Clears the capture slot whichever script held it.
void Release(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    thing->captureCog = nullptr;
    // The flag is shared by all ways a script can be tied to a thing. It may go only when no class
    // script and no link remains, or those would be cut off too.
    if (!thing->classCog && !vornCog_IsThingLinked(thing)) thing->flags &= ~VORNTHING_HAS_COG;
}

// Pushes the root of the parent chain as vornThing_GetRootParent finds it, not the nearest parent.
void GetParent(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? IndexOf(vornThing_GetRootParent(a.thing(0))) : -1);
}

void GetPos(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.thing(0) ? a.thing(0)->position : ZERO);
}

// Moves a thing and sends the new position on. It pushes 1 after a move and 0 when the thing is
// missing or the vector is not finite.
void SetPos(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing || !a.finite(1))
    {
        vornCogVM_PushInt(self, 0);
        return;
    }
    vornThing_SetPosition(thing, a.v[1]);
    vornCogNetMessage message = Message(VORNCOG_NET_POSITION, thing, 1);
    message.position = a.v[1];
    vornCogBridge_Send(self, message);
    vornCogVM_PushInt(self, 1);
}

// Physics things store a velocity; for path things it is worked out from direction and speed, so
// (0, 1, 0) at 0.5 gives (0, 0.5, 0). Other move types give zero.
void GetVel(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    tsVector3 v = ZERO;
    if (IsPhysics(thing))
        v = thing->physics.velocity;
    else if (IsPath(thing))
        tsVector_Scale3(&v, &thing->path.direction, thing->path.speed);
    PushVector(self, v);
}

// Op is 0 to replace the velocity, 1 to apply an impulse and 2 to add to the velocity. Only
// physics things take part, and a vector that is not finite is refused before it can get into the
// motion.
template <int Op> void ChangeVel(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!IsPhysics(thing) || !a.finite(1)) return;
    if (Op == 0)
        thing->physics.velocity = a.v[1];
    else if (Op == 1)
        vornPhysics_ApplyImpulse(thing, &a.v[1]);
    else
        thing->physics.velocity = tsVector_Add(thing->physics.velocity, a.v[1]);
    // A velocity change is marked as a position change, the sync group that the rotation verbs use
    // as well.
    vornCogBridge_MarkThing(self, thing, VORNTHING_SYNC_POSITION);
}

// Row selects the forward, up or right axis of the orientation, so three script names share this
// body.
template <tsVector3 tsMatrix34::*Row> void GetVec(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.thing(0) ? a.thing(0)->orientation.*Row : ZERO);
}

// Attachment, puppets and models -----------------------------------------------------------------------

void Detach(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing) return;
    vornThing_Detach(thing);
    SendAttach(self, thing);
}

void GetAttachFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? static_cast<int32_t>(a.thing(0)->attachFlags) : -1);
}

// Attaches the thing to a surface and then tells the others. Both arguments must resolve, or
// nothing happens.
void AttachToSurface(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    vornSurface* surface = a.surface(1);
    if (!thing || !surface) return;
    vornThing_AttachToSurface(thing, surface, 1);
    SendAttach(self, thing);
}

// A carrier that rides, however indirectly, on the thing itself would make a loop of carriers.
bool CarriedBy(const vornThing* carrier, const vornThing* thing)
{
    // Walks from the proposed carrier up through whatever each thing rides on. If A rides on B and
    // B is now to be attached to A, the walk starts at A, reaches B and returns true.
    const vornThing* at = carrier;
    for (int depth = 0; at && depth < MAX_CARRIER_DEPTH; ++depth)
    {
        if (at == thing) return true;
        // attachedTo is read as a thing only when one of these two flags says that it is one. A
        // thing standing on a world surface ends the chain.
        if (!(at->attachFlags & (VORNTHING_ON_THING | VORNTHING_ON_FACE))) return false;
        at = static_cast<const vornThing*>(at->attachedTo);
    }
    // Reached either at the end of the chain, where at is null and the result is false, or after
    // the depth limit with more still to come, which counts as a loop and refuses the attachment.
    return at != nullptr;
}

// Ex adds the script's extra attach flags. They are set after the attachment has written its own,
// and before the message, so that it carries both.
template <bool Ex> void AttachToThing(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    vornThing* carrier = a.thing(1);
    if (!thing || !carrier || CarriedBy(carrier, thing)) return;
    vornThing_AttachToThing(thing, carrier);
    if (Ex) thing->attachFlags |= static_cast<uint32_t>(a.i[2]);
    SendAttach(self, thing);
}

// Used before playing submodes and reading the major mode, which need the puppet as well as the
// animation class.
bool HasPuppet(const vornThing* thing)
{
    return thing && thing->puppet && thing->animClass;
}

// Plays a submode on the thing's puppet and pushes the track, or -1 when nothing was started. The
// submode is checked against its range before the hook sees it.
void PlayMode(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const int32_t submode = a.i[1];
    // Stays -1 unless all conditions hold and the hook starts a track, so the one test below
    // covers every failure.
    int32_t track = -1;
    if (submode >= 0 && submode <= VORNCOG_MAX_SUBMODE && HasPuppet(thing) && Bridge()->puppetPlaySubmode)
        track = Bridge()->puppetPlaySubmode(thing, submode);
    if (track >= 0)
    {
        vornCogNetMessage message = Message(VORNCOG_NET_SUBMODE, thing, 0);
        message.ints[0] = submode;
        // The keyframe is asked for after the start, since it depends on the track that was given
        // out. It is -1 when the hook for it is not set.
        message.ints[1] = Bridge()->puppetTrackKeyframe ? Bridge()->puppetTrackKeyframe(thing, track) : -1;
        message.ints[2] = track;
        vornCogBridge_Send(self, message);
    }
    vornCogVM_PushInt(self, track);
}

// Plays a given keyframe on the thing and pushes the track, or -1 if the thing, its render puppet,
// the keyframe or the hook is missing.
void PlayKey(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    tsKeyframe* keyframe = a.keyframe(1);
    const int32_t priority = a.i[2], flags = a.i[3];
    if (!thing || !keyframe || !thing->render.puppet || !Bridge()->puppetPlayKeyframe)
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    // Two priorities go to the puppet, the second 2 above the first: a script priority of 3 passes
    // 3 and 5.
    const int32_t track = Bridge()->puppetPlayKeyframe(thing, keyframe, priority, priority + 2, flags);
    if (IsPath(thing))
    {
        // A path thing that is travelling is stopped first, so path and keyframe do not both move
        // it.
        if ((thing->path.flags & PATH_MOVING) && Bridge()->pathStop) Bridge()->pathStop(thing);
        // Takes the present position as the base of the path's start orientation. This happens for
        // every path thing, moving or not, and even if no track was started.
        thing->path.startOrientation.pos = thing->position;
    }
    // Without a track there is nothing for the other machines to play, so no message is sent.
    if (track >= 0)
    {
        vornCogNetMessage message = Message(VORNCOG_NET_KEYFRAME, thing, 0);
        message.keyframe = keyframe;
        message.ints[0] = flags;
        message.ints[1] = priority;
        message.ints[2] = track;
        vornCogBridge_Send(self, message);
    }
    vornCogVM_PushInt(self, track);
}

// Stops one track, fading out over the given time. The track must be in range because it indexes
// the puppet's tracks below, and the fade must be 0 or more, which also rules out NaN.
void StopKey(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const int32_t track = a.i[1];
    const float fade = a.f[2];
    if (!thing || track < 0 || track >= VORNCOG_PUPPET_TRACKS || !(fade >= 0.0f) || !Bridge()->puppetStopTrack)
        return;
    // The other machines know the track by its play handle, which a stop at once clears.
    const int32_t handle = thing->render.puppet ? thing->render.puppet->tracks[track].callerWord : 0;
    // If the hook reports that it stopped nothing, the others are not told either.
    if (!Bridge()->puppetStopTrack(thing, track, fade)) return;
    vornCogNetMessage message = Message(VORNCOG_NET_STOPKEY, thing, 1);
    message.ints[0] = track;
    message.ints[1] = handle;
    message.flexes[0] = fade;
    vornCogBridge_Send(self, message);
}

// Index of the model a thing is drawn with, or -1 if it is drawn as something else. The kind is
// checked before the model pointer is read.
int32_t ModelIndex(const vornThing* thing)
{
    if (!thing || thing->render.kind != TS_THING_MODEL || !thing->render.model) return -1;
    return vornModel_GetIndex(thing->render.model);
}

// Changes the model and pushes the old one's index. The result is -1 on failure, but also when the
// thing had no model before.
void SetModel(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    tsModel3* model = a.model(1);
    // Read before vornThing_SetModel, which replaces the pointer that this index comes from.
    const int32_t old = ModelIndex(thing);
    if (!thing || !model || !vornThing_SetModel(thing, model))
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    vornCogNetMessage message = Message(VORNCOG_NET_MODEL, thing, 1);
    message.ints[0] = vornModel_GetIndex(model);
    vornCogBridge_Send(self, message);
    vornCogVM_PushInt(self, old);
}

void GetModel(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, ModelIndex(a.thing(0)));
}

// Modes outside 0 to 2 are ignored. The state is marked for sync even when no puppet hook is set.
void SetArmedMode(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const int32_t mode = a.i[1];
    if (!thing || mode < 0 || mode >= ARMED_MODES) return;
    if (Bridge()->puppetSetArmedMode) Bridge()->puppetSetArmedMode(thing, mode);
    vornCogBridge_MarkThing(self, thing, VORNTHING_SYNC_STATE);
}

// Flags, type, teleporting and the things of a sector -----------------------------------------------

void GetFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? static_cast<int32_t>(a.thing(0)->flags) : -1);
}

// Set chooses between adding and removing the bits of the mask. A mask of 0 returns early, so no
// sync is marked for an unchanged thing.
template <bool Set> void ChangeFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    if (!thing || bits == 0) return;
    if (Set)
        thing->flags |= bits;
    else
        thing->flags &= ~bits;
    vornCogBridge_MarkThing(self, thing, VORNTHING_SYNC_STATE);
}

// Puts a thing at the position, orientation and sector of another one. The steps build on each
// other: the old attachment goes first, then the thing is placed, and only then can it look for a
// floor.
void Teleport(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const vornThing* destination = a.thing(1);
    if (!thing || !destination) return;
    if (thing->attachFlags) vornThing_Detach(thing);
    thing->orientation = destination->orientation;
    vornThing_SetPosition(thing, destination->position);
    // A destination that is in no sector leaves the sector step out.
    if (destination->sector) vornThing_MoveToSector(thing, destination->sector, 0);
    // Things that stick to the floor are attached again at the new place, as the old attachment
    // was dropped above.
    if (IsPhysics(thing) && (thing->physics.flags & VORNPHYS_FLOOR_STICK_0x40)) vornPhysics_AttachToFloor(thing, 0);
    // If the local player was moved, the camera is updated right away instead of still showing the
    // old place.
    if (vornWorld_current && vornWorld_current->localPlayer == thing && Bridge()->updateCamera)
        Bridge()->updateCamera();
    vornCogNetMessage message = Message(VORNCOG_NET_POSITION, thing, 1);
    // Sends the position read back from the thing after all the steps, not the destination's, as
    // the floor attachment comes in between.
    message.position = thing->position;
    vornCogBridge_Send(self, message);
}

// Type 0 marks a free slot: a script making a live thing "free" would leave it linked in its sector
// and attachments while the array hands its slot out again, so only the real types are taken.
void SetType(vornCogInstance*, const vornCogArgs& a)
{
    const int32_t type = a.i[1];
    // Both ends are excluded, so a number outside the known types changes nothing.
    if (a.thing(0) && type > static_cast<int32_t>(VORNTHING_FREE) && type < static_cast<int32_t>(VORNTHING_TYPE_COUNT))
        a.thing(0)->type = static_cast<uint32_t>(type);
}

void GetCollide(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? a.thing(0)->collideType : -1);
}

// Takes types 0 to 3 and ignores others, leaving the thing as it was and unmarked.
void SetCollide(vornCogInstance* self, const vornCogArgs& a)
{
    const int32_t type = a.i[1];
    if (!a.thing(0) || type < 0 || type >= COLLIDE_TYPES) return;
    a.thing(0)->collideType = type;
    vornCogBridge_MarkThing(self, a.thing(0), VORNTHING_SYNC_STATE);
}

// Start of a walk through a sector's things, continued with StepInSector. An empty sector gives
// -1.
void FirstInSector(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.sector(0) ? IndexOf(a.sector(0)->firstThing) : -1);
}

// Next chooses the direction. The end of the list gives -1, which ends a script's loop. The link
// is read at the time of the call, so a script that moves or destroys the thing should fetch its
// neighbour first.
template <bool Next> void StepInSector(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    vornCogVM_PushInt(self, thing ? IndexOf(Next ? thing->nextInSector : thing->prevInSector) : -1);
}

// Inventory --------------------------------------------------------------------------------------------

void GetInv(vornCogInstance* self, const vornCogArgs& a)
{
    // The thing and the bin number are checked together before the inventory is asked. On refusal
    // the amount is 0, the same as for an empty bin.
    const bool ok = vornCogBridge_IsInventoryArg(a.thing(0), a.i[1]) && Bridge()->invGetAmount;
    vornCogVM_PushFloat(self, ok ? Bridge()->invGetAmount(a.thing(0), a.i[1]) : 0.0f);
}

void SetInv(vornCogInstance*, const vornCogArgs& a)
{
    if (vornCogBridge_IsInventoryArg(a.thing(0), a.i[1]) && Bridge()->invSetAmount)
        Bridge()->invSetAmount(a.thing(0), a.i[1], a.f[2]);
}

// Adds the given amount to the bin and pushes what the hook returns, or 0 if the arguments are
// refused.
void ChangeInv(vornCogInstance* self, const vornCogArgs& a)
{
    const bool ok = vornCogBridge_IsInventoryArg(a.thing(0), a.i[1]) && Bridge()->invChangeAmount;
    vornCogVM_PushFloat(self, ok ? Bridge()->invChangeAmount(a.thing(0), a.i[1], a.f[2]) : 0.0f);
}

// Pushes the index of the script tied to an inventory bin. A bin without one, bad arguments and a
// missing hook all give -1.
void GetInvCog(vornCogInstance* self, const vornCogArgs& a)
{
    const bool ok = vornCogBridge_IsInventoryArg(a.thing(0), a.i[1]) && Bridge()->invGetBinCog;
    const vornCogInstance* cog = ok ? Bridge()->invGetBinCog(a.thing(0), a.i[1]) : nullptr;
    vornCogVM_PushInt(self, cog ? cog->index : -1);
}

// Max picks the upper or the lower limit. Failure gives -1 here, unlike the 0 of GetInv, so it can
// be told from a limit of 0.
template <bool Max> void GetInvLimit(vornCogInstance* self, const vornCogArgs& a)
{
    const auto read = Max ? Bridge()->invGetMax : Bridge()->invGetMin;
    const bool ok = vornCogBridge_IsInventoryArg(a.thing(0), a.i[1]) && read;
    vornCogVM_PushFloat(self, ok ? read(a.thing(0), a.i[1]) : -1.0f);
}

template <bool Resume> void PathPause(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const auto step = Resume ? Bridge()->pathResume : Bridge()->pathPause;
    // The tests run from left to right, so the hook is called only for a path thing. The thing's
    // own index reports success, and -1 a thing that could not be paused or resumed.
    vornCogVM_PushInt(self, IsPath(thing) && step && step(thing) ? IndexOf(thing) : -1);
}

// Pushes the value it has just stored, not the previous one, or -1 when the thing is not an actor.
void SetHeadLight(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!IsActor(thing))
    {
        vornCogVM_PushFloat(self, -1.0f);
        return;
    }
    thing->actor.lightIntensity = a.f[1];
    vornCogVM_PushFloat(self, a.f[1]);
}

void GetHeadLight(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushFloat(self, IsActor(a.thing(0)) ? a.thing(0)->actor.lightIntensity : -1.0f);
}

void IsVisible(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    // Counts a thing as visible if it was drawn in this frame or the one before, since a script
    // may run before the current frame is drawn. At frame 100 a thing last drawn in 99 passes, and
    // one from 98 does not.
    vornCogVM_PushInt(self, thing && thing->lastDrawnFrame + 1 >= vornTime_frameCounter ? 1 : 0);
}

void SetCurWeapon(vornCogInstance*, const vornCogArgs& a)
{
    if (vornCogBridge_IsInventoryArg(a.thing(0), a.i[1]) && Bridge()->invSetCurWeapon)
        Bridge()->invSetCurWeapon(a.thing(0), a.i[1]);
}

void GetCurWeapon(vornCogInstance* self, const vornCogArgs& a)
{
    // There is no bin argument here, so 0 is passed as the bin and the check comes down to the
    // thing.
    const bool ok = vornCogBridge_IsInventoryArg(a.thing(0), 0) && Bridge()->invGetCurWeapon;
    vornCogVM_PushInt(self, ok ? Bridge()->invGetCurWeapon(a.thing(0)) : -1);
}

// Render modes, speed, lifetime, thrust, weapons -----------------------------------------------------------

template <int32_t tsThing::*Mode, bool Mark> void SetRenderMode(vornCogInstance* self, const vornCogArgs& a)
{
    if (!a.thing(0)) return;
    a.thing(0)->render.*Mode = a.i[1];
    if (Mark) vornCogBridge_MarkThing(self, a.thing(0), VORNTHING_SYNC_STATE);
}

template <int32_t tsThing::*Mode> void GetRenderMode(vornCogInstance* self, const vornCogArgs& a)
{
    if (a.thing(0)) vornCogVM_PushInt(self, a.thing(0)->render.*Mode);
}

void SetExtraSpeed(vornCogInstance*, const vornCogArgs& a)
{
    if (a.thing(0)) a.thing(0)->actor.speedBonus = a.f[1];
}

// Pushes the index of the template the thing was made from, or -1 when there is no thing.
void GetTemplate(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? vornCodec_TemplateIndex(a.thing(0)->templ) : -1);
}

void SetLifeLeft(vornCogInstance* self, const vornCogArgs& a)
{
    // Written as a negated comparison so that NaN is refused together with negative times.
    if (!a.thing(0) || !(a.f[1] >= 0.0f)) return;
    const int32_t ms = vornCogBridge_SecondsToMs(a.f[1]);
    // A conversion result that is not above 0 is stored as 0, as a negative number cast to
    // unsigned would become a very long lifetime.
    a.thing(0)->lifetimeMs = ms > 0 ? static_cast<uint32_t>(ms) : 0u;
    vornCogBridge_MarkThing(self, a.thing(0), VORNTHING_SYNC_STATE);
}

void GetLifeLeft(vornCogInstance* self, const vornCogArgs& a)
{
    // Back from milliseconds to script seconds: 2500 gives 2.5.
    if (a.thing(0)) vornCogVM_PushFloat(self, static_cast<float>(a.thing(0)->lifetimeMs) * 0.001f);
}

void SetThrust(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!IsPhysics(thing) || !a.finite(1)) return;
    // The old thrust is pushed before it is overwritten, so a script can put it back later.
    PushVector(self, thing->physics.thrust);
    thing->physics.thrust = a.v[1];
}

void GetThrust(vornCogInstance* self, const vornCogArgs& a)
{
    if (IsPhysics(a.thing(0))) PushVector(self, a.thing(0)->physics.thrust);
}

// Hides the model node that stands for a joint. Scripts name joints by number, and the animation
// class translates that into the node of this model.
void AmputateJoint(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const int32_t joint = a.i[1];
    if (!thing || !thing->animClass || joint < 0 || joint >= JOINTS) return;
    const int32_t node = thing->animClass->joints[joint];
    // A negative entry means that this class has no node for the joint, so nothing is hidden.
    if (node >= 0 && Bridge()->hideNode) Bridge()->hideNode(thing, node);
}

// The second argument is the weapon slot, 1 or 2; other numbers change nothing. What is stored is
// a template, and one that resolves to null empties the slot.
void SetActorWeapon(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!IsActor(thing)) return;
    if (a.i[1] == 1) thing->actor.weapon = a.thing(2);
    if (a.i[1] == 2) thing->actor.weapon2 = a.thing(2);
}

// Reads back what SetActorWeapon stored, as a template index. A thing that is no actor or a slot
// other than 1 or 2 leaves the -1.
void GetActorWeapon(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    int32_t index = -1;
    if (IsActor(thing) && a.i[1] == 1) index = vornCodec_TemplateIndex(thing->actor.weapon);
    if (IsActor(thing) && a.i[1] == 2) index = vornCodec_TemplateIndex(thing->actor.weapon2);
    vornCogVM_PushInt(self, index);
}

void GetPhysicsFlags(vornCogInstance* self, const vornCogArgs& a)
{
    // Flags are read only for physics things; all others give -1.
    vornCogVM_PushInt(self, IsPhysics(a.thing(0)) ? static_cast<int32_t>(a.thing(0)->physics.flags) : -1);
}

template <bool Set> void ChangePhysicsFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    if (!IsPhysics(thing) || bits == 0) return;
    if (Set)
    {
        thing->physics.flags |= bits;
        vornCogBridge_MarkThing(self, thing, VORNTHING_SYNC_STATE);
    }
    else
        thing->physics.flags &= ~bits;
}

// Scripts of a thing -------------------------------------------------------------------------------------

void SkillTarget(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* target = a.thing(0);
    const vornThing* source = a.thing(1);
    if (!target || !source || !target->classCog)
    {
        vornCogVM_PushFloat(self, -1.0f);
        return;
    }
    const vornCogHooks* hooks = vornCog_GetHooks();
    const bool multiplayer = hooks->isMultiplayer && hooks->isMultiplayer();
    int32_t machine = 0;
    // In multiplayer a player's script may have to run on that player's machine. If playerTarget
    // names no machine, the call falls through and the message is handled here.
    if (multiplayer && target->type == VORNTHING_PLAYER && hooks->playerTarget && hooks->playerTarget(target, &machine))
    {
        const float params[4] = {a.f[2], a.f[3], 0.0f, 0.0f};
        if (hooks->sendRemote)
            hooks->sendRemote(target->classCog->index, VORNCOG_MSG_SKILL, VORNCOG_KIND_THING, IndexOf(target),
                              VORNCOG_KIND_THING, IndexOf(source), 0, params, machine);
        // The remote script's answer is not available at this point, so the script gets 0 and must
        // not take it for the real result.
        vornCogVM_PushFloat(self, 0.0f);
        return;
    }
    // Runs the class script right here, with the script's two numbers as the first parameters and
    // 0 for the other two.
    const float result = vornCog_SendMessageEx(target->classCog, VORNCOG_MSG_SKILL, VORNCOG_KIND_THING, IndexOf(target),
                                               VORNCOG_KIND_THING, IndexOf(source), 0, a.f[2], a.f[3], 0.0f, 0.0f);
    vornCogVM_PushFloat(self, result);
}

// A script may change a live thing's type, but never make it a free slot: "type=free", and any name
// the reader does not know (which it takes as free), are dropped.
bool IsLiveParameter(const tConffileArg& arg)
{
    // Only the type parameter is restricted; any other key passes.
    if (std::strcmp(arg.key, "type") != 0) return true;
    // Starts one above the free type and compares the names exactly. A missing value matches none
    // of them and is dropped as well.
    for (uint32_t type = VORNTHING_FREE + 1; type < VORNTHING_TYPE_COUNT; ++type)
        if (arg.value && std::strcmp(arg.value, vornThing_TypeName(type)) == 0) return true;
    return false;
}

// Applies template-style parameters from a script string to a live thing, one after the other in
// the order of the text.
void ParseArg(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    if (!thing || !a.s[1]) return;
    char text[VORNCOG_PARSEARG_SIZE];
    // The parser gets a local copy limited to the buffer's size, so the script's own string is not
    // handed to it.
    stdString_SafeCopy(text, a.s[1], sizeof text);
    const int count = stdConffile_ParseArgs(text);
    // The tokens are copied out first: a parameter reader may read a file of its own.
    tConffileArg args[STDCONFFILE_MAX_ARGS];
    // Both loops stop at the array size as well as at the count, so neither can run past args.
    for (int n = 0; n < count && n < STDCONFFILE_MAX_ARGS; ++n)
        args[n] = stdConffile_args.args[n];
    // Entries without a key and types that would free the slot are skipped; the remaining ones
    // still apply.
    for (int n = 0; n < count && n < STDCONFFILE_MAX_ARGS; ++n)
        if (args[n].key && IsLiveParameter(args[n])) vornThing_ParseParam(&args[n], thing);
}

// Only physics things have an angular velocity. A vector that is not finite is refused and the old
// spin stays.
void SetRotVel(vornCogInstance* self, const vornCogArgs& a)
{
    if (!IsPhysics(a.thing(0)) || !a.finite(1)) return;
    a.thing(0)->physics.angularVelocity = a.v[1];
    vornCogBridge_MarkThing(self, a.thing(0), VORNTHING_SYNC_POSITION);
}

void GetRotVel(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, IsPhysics(a.thing(0)) ? a.thing(0)->physics.angularVelocity : ZERO);
}

// A zero look has no direction to build an orientation from: it is refused, not normalised into NaN.
void SetLook(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const tsVector3& look = a.v[1];
    // The length serves both to check the vector and to normalise it: (0, 3, 4) has length 5 and
    // becomes (0, 0.6, 0.8).
    const float length = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    // The finite test on the length also catches large components whose squares overflow to
    // infinity.
    if (!thing || !a.vectorOk[1] || !(length > 0.0f) || !std::isfinite(length)) return;
    const tsVector3 unit{look.x / length, look.y / length, look.z / length};
    tsMatrix_BuildFromLook34(&thing->orientation, &unit);
    // The position row is cleared again, as the thing's place is held in its own position field.
    thing->orientation.pos = ZERO;
    vornCogBridge_MarkThing(self, thing, VORNTHING_SYNC_POSITION);
}

// Gives 1 or 0 for physics things and -1 for the rest, so a plain test for nonzero would take -1
// as crouching.
void IsCrouching(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    vornCogVM_PushInt(self, IsPhysics(thing) ? ((thing->physics.flags & PHYS_CROUCHING) ? 1 : 0) : -1);
}

// Cog selects the class or the capture script. A thing without one and a missing thing both give
// -1.
template <vornCogInstance* vornThing::*Cog> void GetCog(vornCogInstance* self, const vornCogArgs& a)
{
    const vornCogInstance* cog = a.thing(0) ? a.thing(0)->*Cog : nullptr;
    vornCogVM_PushInt(self, cog ? cog->index : -1);
}

template <vornCogInstance* vornThing::*Cog> void SetCog(vornCogInstance*, const vornCogArgs& a)
{
    // A script argument that resolves to null is ignored, so the link can be replaced this way but
    // not cleared.
    if (a.thing(0) && a.cog(1)) a.thing(0)->*Cog = a.cog(1);
}

void GetRespawn(vornCogInstance* self, const vornCogArgs& a)
{
    if (a.thing(0) && a.thing(0)->type == VORNTHING_ITEM) vornCogVM_PushFloat(self, a.thing(0)->item.respawnSeconds);
}

void GetSignature(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.thing(0) ? static_cast<int32_t>(a.thing(0)->signature) : -1);
}

// Changes the flag bits alone, without attaching or detaching anything, and then sends the new
// flags. An empty mask sends nothing.
template <bool Set> void ChangeAttachFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    if (!thing || bits == 0) return;
    if (Set)
        thing->attachFlags |= bits;
    else
        thing->attachFlags &= ~bits;
    SendAttach(self, thing);
}

// Field picks the particle value. The type is checked first because the particle data belongs to
// that type; other things give -1.
template <float vornThingParticle::*Field> void GetParticle(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    vornCogVM_PushFloat(self, thing && thing->type == VORNTHING_PARTICLE ? thing->particle.*Field : -1.0f);
}

template <float vornThingParticle::*Field> void SetParticle(vornCogInstance*, const vornCogArgs& a)
{
    // Things of another type are left untouched, since for them this data has no meaning.
    if (a.thing(0) && a.thing(0)->type == VORNTHING_PARTICLE) a.thing(0)->particle.*Field = a.f[1];
}

// The names for actor, weapon, item, explosion and particle flags all lead here. The thing's real
// type decides which word is read, not the name the script used; a type without flags gives -1.
void GetTypeFlags(vornCogInstance* self, const vornCogArgs& a)
{
    const uint32_t* flags = a.thing(0) ? TypeFlags(a.thing(0)) : nullptr;
    vornCogVM_PushInt(self, flags ? static_cast<int32_t>(*flags) : -1);
}

template <bool Set> void ChangeTypeFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornThing* thing = a.thing(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    if (!thing || bits == 0) return;
    // A type without a flag word is skipped, but the sync mark below is still made.
    if (uint32_t* flags = TypeFlags(thing))
    {
        if (Set)
            *flags |= bits;
        else
            *flags &= ~bits;
    }
    vornCogBridge_MarkThing(self, thing, VORNTHING_SYNC_STATE);
}

// The first argument must be an item and the second is the thing that takes it. What taking means
// is left to the hook.
void TakeItem(vornCogInstance*, const vornCogArgs& a)
{
    vornThing* item = a.thing(0);
    if (item && item->type == VORNTHING_ITEM && a.thing(1) && Bridge()->itemTaken) Bridge()->itemTaken(item, a.thing(1));
}

// Has three results: 1 when the first thing sees the second, 0 when it does not, and -1 when
// either is missing.
void HasLos(vornCogInstance* self, const vornCogArgs& a)
{
    if (!a.thing(0) || !a.thing(1))
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    vornCogVM_PushInt(self, vornCollide_CanSee(a.thing(0), a.thing(1), 0) ? 1 : 0);
}

void GetFireOffset(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.thing(0) ? a.thing(0)->actor.fireOffset : ZERO);
}

void SetFireOffset(vornCogInstance*, const vornCogArgs& a)
{
    if (a.thing(0) && a.finite(1)) a.thing(0)->actor.fireOffset = a.v[1];
}

// One reader for several float fields of a thing, chosen by Field. -1 stands for a missing thing.
template <float vornThing::*Field> void GetFlex(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushFloat(self, a.thing(0) ? a.thing(0)->*Field : -1.0f);
}

template <float vornThing::*Field> void SetFlex(vornCogInstance*, const vornCogArgs& a)
{
    if (a.thing(0)) a.thing(0)->*Field = a.f[1];
}

void GetMass(vornCogInstance* self, const vornCogArgs& a)
{
    if (a.thing(0)) vornCogVM_PushFloat(self, IsPhysics(a.thing(0)) ? a.thing(0)->physics.mass : 0.0f);
}

// Mass exists only for physics things, so others are skipped. The change is marked as state, not
// as position.
void SetMass(vornCogInstance* self, const vornCogArgs& a)
{
    if (!IsPhysics(a.thing(0))) return;
    a.thing(0)->physics.mass = a.f[1];
    vornCogBridge_MarkThing(self, a.thing(0), VORNTHING_SYNC_STATE);
}

// Mask is the sync group, fixed by the script name. The thing is marked directly, without naming
// the calling script.
template <uint32_t Mask> void SyncThing(vornCogInstance*, const vornCogArgs& a)
{
    if (a.thing(0)) vornThing_MarkSync(a.thing(0), Mask);
}

void SyncAttachment(vornCogInstance* self, const vornCogArgs& a)
{
    // Sends the current attach flags without changing them, as an unreliable but forced message.
    if (a.thing(0)) SendAttach(self, a.thing(0), 0, 1);
}

// Needs the puppet in the render data as well as what HasPuppet checks, and a hook to read it;
// otherwise the result is -1.
void GetMajorMode(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    const auto read = Bridge()->puppetMajorMode;
    vornCogVM_PushInt(self, HasPuppet(thing) && thing->render.puppet && read ? read(thing) : -1);
}

using R = tsThing;
using P = vornThingParticle;
using T = vornThing;
using X = tsMatrix34;

// Registration order fixes the symbol ids.
constexpr vornCogVerbEntry verbTable[] = {
    {"getthingtype", "t", GetType},
    {"creatething", "Tt", CreateAtThing<1>},
    {"createthingnr", "Tt", CreateAtThing<1>},
    {"createthingatpos", "TSvv", CreateAtPos<1>},
    {"createthingatposnr", "TSvv", CreateAtPos<0>},
    {"damagething", "tfit", DamageThing},
    {"healthing", "tf", HealThing},
    {"getthinghealth", "t", GetHealth},
    {"gethealth", "t", GetHealth},
    {"setthinghealth", "tf", SetHealth},
    {"sethealth", "tf", SetHealth},
    {"destroything", "t", DestroyThing},
    {"jumptoframe", "tiS", JumpToFrame},
    {"movetoframe", "tif", MoveToFrame<PATH_COMMAND_STEPS>},
    {"skiptoframe", "tif", MoveToFrame<PATH_COMMAND_STRAIGHT>},
    {"rotatepivot", "tif", RotatePivot},
    {"rotate", "tv", Rotate},
    {"getthinglight", "t", GetLight},
    {"setthinglight", "tff", SetLight},
    {"thinglight", "tff", SetLight},
    {"thinglightanim", "tfff", LightAnim},
    {"waitforstop", "t", WaitForStop},
    {"getthingsector", "t", GetSector},
    {"getcurframe", "t", GetFrame<false>},
    {"getgoalframe", "t", GetFrame<true>},
    {"stopthing", "t", StopThing},
    {"isthingmoving", "t", IsMoving},
    {"ismoving", "t", IsMoving},
    {"setthingpulse", "tf", SetPulse},
    {"setthingtimer", "tf", SetTimer},
    {"capturething", "t", Capture},
    {"releasething", "t", Release},
    {"getthingparent", "t", GetParent},
    {"getthingpos", "t", GetPos},
    {"setthingpos", "tv", SetPos},
    {"getthingvel", "t", GetVel},
    {"setthingvel", "tv", ChangeVel<0>},
    {"applyforce", "tv", ChangeVel<1>},
    {"addthingvel", "tv", ChangeVel<2>},
    {"getthinglvec", "t", GetVec<&X::forward>},
    {"getthinguvec", "t", GetVec<&X::up>},
    {"getthingrvec", "t", GetVec<&X::right>},
    {"detachthing", "t", Detach},
    {"getattachflags", "t", GetAttachFlags},
    {"getthingattachflags", "t", GetAttachFlags},
    {"attachthingtosurf", "tu", AttachToSurface},
    {"attachthingtothing", "tt", AttachToThing<false>},
    {"attachthingtothingex", "tti", AttachToThing<true>},
    {"playmode", "ti", PlayMode},
    {"playkey", "tkii", PlayKey},
    {"stopkey", "tif", StopKey},
    {"setthingmodel", "tM", SetModel},
    {"getthingmodel", "t", GetModel},
    {"setarmedmode", "ti", SetArmedMode},
    {"getthingflags", "t", GetFlags},
    {"setthingflags", "ti", ChangeFlags<true>},
    {"clearthingflags", "ti", ChangeFlags<false>},
    {"teleportthing", "tt", Teleport},
    {"setthingtype", "ti", SetType},
    {"getcollidetype", "t", GetCollide},
    {"setcollidetype", "ti", SetCollide},
    {"firstthinginsector", "S", FirstInSector},
    {"nextthinginsector", "t", StepInSector<true>},
    {"prevthinginsector", "t", StepInSector<false>},
    {"getinv", "ti", GetInv},
    {"setinv", "tif", SetInv},
    {"changeinv", "tif", ChangeInv},
    {"getinvcog", "ti", GetInvCog},
    {"getinvmin", "ti", GetInvLimit<false>},
    {"getinvmax", "ti", GetInvLimit<true>},
    {"pathmovepause", "t", PathPause<false>},
    {"pathmoveresume", "t", PathPause<true>},
    {"setheadlightintensity", "tf", SetHeadLight},
    {"getheadlightintensity", "tf", GetHeadLight},
    {"isthingvisible", "t", IsVisible},
    {"setcurinvweapon", "ti", SetCurWeapon},
    {"getcurinvweapon", "t", GetCurWeapon},
    {"setthinggeomode", "ti", SetRenderMode<&R::baseGeometryMode, false>},
    {"getthinggeomode", "t", GetRenderMode<&R::baseGeometryMode>},
    {"setthinglightmode", "ti", SetRenderMode<&R::baseLightingMode, false>},
    {"getthinglightmode", "t", GetRenderMode<&R::baseLightingMode>},
    {"setthingtexmode", "ti", SetRenderMode<&R::baseTextureMode, false>},
    {"getthingtexmode", "t", GetRenderMode<&R::baseTextureMode>},
    {"setthingcurgeomode", "ti", SetRenderMode<&R::geometryMode, true>},
    {"getthingcurgeomode", "t", GetRenderMode<&R::geometryMode>},
    {"setthingcurlightmode", "ti", SetRenderMode<&R::lightingMode, false>},
    {"getthingcurlightmode", "t", GetRenderMode<&R::lightingMode>},
    {"setthingcurtexmode", "ti", SetRenderMode<&R::textureMode, false>},
    {"getthingcurtexmode", "t", GetRenderMode<&R::textureMode>},
    {"setactorextraspeed", "tf", SetExtraSpeed},
    {"getthingtemplate", "t", GetTemplate},
    {"setlifeleft", "tf", SetLifeLeft},
    {"getlifeleft", "t", GetLifeLeft},
    {"setthingthrust", "tv", SetThrust},
    {"getthingthrust", "t", GetThrust},
    {"amputatejoint", "ti", AmputateJoint},
    {"setactorweapon", "tiT", SetActorWeapon},
    {"getactorweapon", "ti", GetActorWeapon},
    {"getphysicsflags", "t", GetPhysicsFlags},
    {"setphysicsflags", "ti", ChangePhysicsFlags<true>},
    {"clearphysicsflags", "ti", ChangePhysicsFlags<false>},
    {"skilltarget", "ttff", SkillTarget},
    {"parsearg", "ts", ParseArg},
    {"setthingrotvel", "tv", SetRotVel},
    {"getthingrotvel", "t", GetRotVel},
    {"setthinglook", "tv", SetLook},
    {"isthingcrouching", "t", IsCrouching},
    {"iscrouching", "t", IsCrouching},
    {"getthingclasscog", "t", GetCog<&T::classCog>},
    {"setthingclasscog", "tc", SetCog<&T::classCog>},
    {"getthingcapturecog", "t", GetCog<&T::captureCog>},
    {"setthingcapturecog", "tc", SetCog<&T::captureCog>},
    {"getthingrespawn", "t", GetRespawn},
    {"getthingsignature", "t", GetSignature},
    {"setthingattachflags", "ti", ChangeAttachFlags<true>},
    {"clearthingattachflags", "ti", ChangeAttachFlags<false>},
    {"getparticlesize", "t", GetParticle<&P::elementSize>},
    {"setparticlesize", "tf", SetParticle<&P::elementSize>},
    {"getparticlegrowthspeed", "t", GetParticle<&P::growthSpeed>},
    {"setparticlegrowthspeed", "tf", SetParticle<&P::growthSpeed>},
    {"getparticletimeoutrate", "t", GetParticle<&P::rate>},
    {"setparticletimeoutrate", "tf", SetParticle<&P::rate>},
    {"gettypeflags", "t", GetTypeFlags},
    {"getactorflags", "t", GetTypeFlags},
    {"getweaponflags", "t", GetTypeFlags},
    {"getexplosionflags", "t", GetTypeFlags},
    {"getitemflags", "t", GetTypeFlags},
    {"getparticleflags", "t", GetTypeFlags},
    {"settypeflags", "ti", ChangeTypeFlags<true>},
    {"setactorflags", "ti", ChangeTypeFlags<true>},
    {"setweaponflags", "ti", ChangeTypeFlags<true>},
    {"setexplosionflags", "ti", ChangeTypeFlags<true>},
    {"setitemflags", "ti", ChangeTypeFlags<true>},
    {"setparticleflags", "ti", ChangeTypeFlags<true>},
    {"cleartypeflags", "ti", ChangeTypeFlags<false>},
    {"clearactorflags", "ti", ChangeTypeFlags<false>},
    {"clearweaponflags", "ti", ChangeTypeFlags<false>},
    {"clearexplosionflags", "ti", ChangeTypeFlags<false>},
    {"clearitemflags", "ti", ChangeTypeFlags<false>},
    {"clearparticleflags", "ti", ChangeTypeFlags<false>},
    {"takeitem", "tt", TakeItem},
    {"haslos", "tt", HasLos},
    {"getthingfireoffset", "t", GetFireOffset},
    {"setthingfireoffset", "tv", SetFireOffset},
    {"getthinguserdata", "t", GetFlex<&T::userValue>},
    {"setthinguserdata", "tf", SetFlex<&T::userValue>},
    {"getthingcollidesize", "t", GetFlex<&T::collideSize>},
    {"setthingcollidesize", "tf", SetFlex<&T::collideSize>},
    {"getthingmovesize", "t", GetFlex<&T::moveSize>},
    {"setthingmovesize", "tf", SetFlex<&T::moveSize>},
    {"getthingmass", "t", GetMass},
    {"setthingmass", "tf", SetMass},
    {"syncthingpos", "t", SyncThing<VORNTHING_SYNC_POSITION>},
    {"syncthingattachment", "t", SyncAttachment},
    {"syncthingstate", "t", SyncThing<VORNTHING_SYNC_STATE>},
    {"getmajormode", "t", GetMajorMode},
};
// Ties the table to the count in the header. vornCogThingVerbs_GetName checks positions against
// that count, so the two must change together.
static_assert(std::size(verbTable) == VORNCOG_THING_VERB_COUNT);
} // namespace

void vornCogThingVerbs_Register(vornCogSymbolTable* table)
{
    vornCogBridge_Register<verbTable>(table);
}

const char* vornCogThingVerbs_GetName(int position)
{
    // A position is a row of the table counted from 0, so the last valid one is the count minus 1.
    // Others give null.
    return position >= 0 && position < VORNCOG_THING_VERB_COUNT ? verbTable[position].name : nullptr;
}
