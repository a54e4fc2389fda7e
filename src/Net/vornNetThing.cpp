/*
 * Carries changes to the world's things between machines: each kind of message has a sender that
 * writes it and a handler that applies it to the receiver's copy. The senders are reached from
 * scripts through SendFromScript, from the per-frame sync hook, or directly, and they share
 * vornNetMsg_buffer, so one message is finished before the next begins. A handler reads the fields
 * in the order they were written and checks the length, the things named and the numbers before it
 * changes the world. Some optional blocks are not marked in the bytes, so both machines must agree
 * on a thing's type and way of moving.
 */
#include "vornNetThing.h"

#include "vornCodec.h"

#include "vornActor.h"
#include "vornItem.h"
#include "vornMultiplayer.h"
#include "vornPathMove.h"
#include "vornPhysics.h"
#include "vornPlayerControl.h"
#include "vornSoundMixer.h"
#include "vornTime.h"
#include "vornWeapon.h"

#include "vornCog.h"
#include "vornCogBridge.h"
#include "vornCogThingVerbs.h"
#include "vornCogTypes.h"
#include "vornPlayer.h"
#include "vornPuppet.h"

#include "vornModel.h"
#include "vornSector.h"
#include "vornSound.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"

#include "tsMatrix.h"
#include "tsModel3.h"
#include "tsPuppet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A NaN or an infinity stored in a position or velocity would spread through later arithmetic, so
// the handlers test vectors with this before they apply them.
bool Finite(const tsVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsPhysics(const vornThing* thing)
{
    return thing->moveType == VORNTHING_MOVE_PHYSICS;
}

// A thing that may be moved by a message: in use, in a sector.
vornThing* Placed(int32_t id)
{
    vornThing* thing = vornThing_GetById(id);
    // An unknown id, a free slot and a thing outside the world's sectors all become null, so a
    // handler can look the thing up in the middle of its reading and test it once, together with
    // the message's length.
    return thing && thing->type != VORNTHING_FREE && vornSector_IsValid(thing->sector) ? thing : nullptr;
}

// On a client, messages that remove things come from the host alone.
bool FromHostIfClient(const vornNetMsg* msg)
{
    if (!vornMultiplayer_IsClient()) return true;
    const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
    // Without the hook the slot is -1, which is not the host's, so a client then refuses what only
    // the host may send.
    const int slot = hooks->playerOfNetId ? hooks->playerOfNetId(msg->sender) : -1;
    return slot == 0; // the host holds slot 0
}
} // namespace

void vornNetThing_Register()
{
    vornNetMsg_SetHandler(VORNNETTHING_MSG_POSITION, vornNetThing_HandlePosition);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_REMOVE, vornNetThing_HandleRemove);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_FULL, vornNetThing_HandleFull);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_ACTOR_LIMITS, vornNetThing_HandleActorLimits);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_STATE, vornNetThing_HandleState);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_DAMAGE, vornNetThing_HandleDamage);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_ATTACH, vornNetThing_HandleAttach);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_CREATE, vornNetThing_HandleCreate);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_FIRE, vornNetThing_HandleFire);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_DEATH, vornNetThing_HandleDeath);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_MODEL, vornNetThing_HandleModel);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_KEYFRAME, vornNetThing_HandleKeyframe);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_SUBMODE, vornNetThing_HandleSubmode);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_PATH_MOVE, vornNetThing_HandlePathMove);
    // The request and the host's answer share one handler, which tells them apart by msg->id.
    vornNetMsg_SetHandler(VORNNETTHING_MSG_TAKE_REQUEST, vornNetThing_HandleTakeItem);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_TAKEN, vornNetThing_HandleTakeItem);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_STOP_KEYFRAME, vornNetThing_HandleStopKeyframe);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_SOUND_MODE, vornNetThing_HandleSoundMode);
    vornNetThing_RegisterSounds();
}

// Gives pitch in x, yaw in y and roll in z, in degrees, the form BuildOrientation turns back into
// a matrix. With right (1, 0, 0) and forward (0, 0.8, 0.6), h is 0.8, so the pitch is atan2(0.6,
// 0.8) = 36.87 degrees, and yaw and roll are 0.
void vornNetThing_Angles(const tsMatrix34* m, tsVector3* angles)
{
    constexpr double DEGREES = 180.0 / 3.14159265358979323846;
    const double fx = m->forward.x, fy = m->forward.y, fz = m->forward.z;
    // The length of forward's level part, which for a unit vector is the cosine of the pitch. It
    // divides below, so a near-zero value has to be turned away first.
    const double h = std::sqrt(fx * fx + fy * fy);
    // Looking straight up or down, yaw and roll are one turn: the engine's reading of it serves.
    if (h < 0.001)
    {
        tsMatrix_ExtractAngles34(m, angles);
        return;
    }
    // The right vector's part across the level forward direction is the roll's cosine; its height is the
    // roll's sine scaled by the pitch's cosine (h).
    const double c = (m->right.x * fy - m->right.y * fx) / h;
    angles->x = static_cast<float>(std::atan2(fz, h) * DEGREES);
    angles->y = static_cast<float>(std::atan2(-fx, fy) * DEGREES);
    // Sine and cosine are both freed of the pitch's cosine, so atan2 gives the roll over the full
    // turn; an arc sine alone could not tell 30 degrees from 150.
    angles->z = static_cast<float>(std::atan2(-m->right.z / h, c) * DEGREES);
}

namespace
{
// The orientation of exact angles, as tsMatrix_BuildRotate34 lays it out but without the sine table's
// error, so that a peer's copy stands as the thing does on its own machine.
void BuildOrientation(tsMatrix34* m, const tsVector3& angles)
{
    // Angles come in degrees and the standard functions take radians. The sines and cosines are
    // worked out in double and rounded to float only when they are stored in the matrix.
    constexpr double RADIANS = 3.14159265358979323846 / 180.0;
    const double sp = std::sin(angles.x * RADIANS), cp = std::cos(angles.x * RADIANS);
    const double sy = std::sin(angles.y * RADIANS), cy = std::cos(angles.y * RADIANS);
    const double sr = std::sin(angles.z * RADIANS), cr = std::cos(angles.z * RADIANS);
    auto f = [](double v) { return static_cast<float>(v); };
    m->right = {f(cr * cy - sr * sy * sp), f(cr * sy + sr * cy * sp), f(-sr * cp)};
    // Forward points along +y at zero angles. A yaw of 90 degrees turns it to (-1, 0, 0), which
    // vornNetThing_Angles reads back as atan2(1, 0) = 90.
    m->forward = {f(-sy * cp), f(cy * cp), f(sp)};
    m->up = {f(sr * cy + cr * sy * sp), f(sr * sy - cr * cy * sp), f(cr * cp)};
    m->pos = {0.0f, 0.0f, 0.0f};
}
} // namespace

// The fixed part is 32 bytes: id, attach flags, sector, position and angles. Things moved by
// physics add flags and velocity (16 bytes), and a spin (12) when unattached; a player adds its
// head pitch (4). A player in the air thus takes 64 bytes and one on the floor 52. HandlePosition
// must read the same blocks by the same tests.
int vornNetThing_SendPosition(vornThing* thing, int32_t target, int reliable)
{
    if (!vornThing_IsValid(thing) || thing->type == VORNTHING_FREE || !vornSector_IsValid(thing->sector)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_POSITION);
    tsVector3 angles;
    vornNetThing_Angles(&thing->orientation, &angles);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->attachFlags));
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->sector->index));
    vornCodec_WriteVector(&w, thing->position);
    vornCodec_WriteVector(&w, angles);
    if (IsPhysics(thing))
    {
        stdBytes_WriteU32(&w, thing->physics.flags);
        vornCodec_WriteVector(&w, thing->physics.velocity);
        // An attached thing's spin is left out, and the receiver then sets it to zero.
        if (!thing->attachFlags) vornCodec_WriteVector(&w, thing->physics.angularVelocity);
    }
    if (thing->type == VORNTHING_PLAYER) stdBytes_WriteF32(&w, thing->actor.headAngles.x);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_ALL_CHANNELS, reliable);
}

int vornNetThing_HandlePosition(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int16_t attachFlags = stdBytes_ReadI16(&r);
    const int16_t sectorIndex = stdBytes_ReadI16(&r);
    const tsVector3 position = vornCodec_ReadVector(&r);
    const tsVector3 angles = vornCodec_ReadVector(&r);
    vornThing* thing = Placed(id);
    vornSector* sector = vornSector_GetByIndex(sectorIndex);
    // These fields are checked first because the thing's type and way of moving decide how the
    // rest is read; without a thing there is no telling which blocks follow.
    if (!stdBytes_ReaderOk(&r) || !thing || !sector || !Finite(position) || !Finite(angles)) return 0;
    // Which optional blocks follow is this world's knowledge of the thing, so the length must match it.
    uint32_t physicsFlags = 0;
    tsVector3 velocity{}, angular{};
    if (IsPhysics(thing))
    {
        physicsFlags = stdBytes_ReadU32(&r);
        velocity = vornCodec_ReadVector(&r);
        // The attach flags in the message are tested, not those of the local thing, because the
        // sender decided by them whether to write the spin.
        if (!attachFlags) angular = vornCodec_ReadVector(&r);
    }
    const float headPitch = thing->type == VORNTHING_PLAYER ? stdBytes_ReadF32(&r) : 0.0f;
    // Velocity, spin and head pitch keep their zero values when their block is absent, so one test
    // covers all shapes of the message. Up to here nothing in the world has changed.
    if (!vornNetMsg_ReadAll(&r) || !Finite(velocity) || !Finite(angular) || !std::isfinite(headPitch)) return 0;

    // The sender's thing is loose, so an attachment that remains here is dropped before the new
    // place is applied. What a thing is attached to travels in the attach message.
    if (!attachFlags && thing->attachFlags) vornThing_Detach(thing);
    if (IsPhysics(thing))
    {
        thing->physics.flags = physicsFlags;
        thing->physics.velocity = velocity;
        thing->physics.angularVelocity = angular;
        // A thing its owner reports at rest is put where it stands: the correction's pull on the last
        // few millimetres is weaker than static friction and would leave it short for good.
        if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f)
        {
            // Compared exactly: a thing that already stands on the reported spot and on a floor of
            // the right sector keeps its attachment, and no new floor is looked for.
            const bool moved = thing->position.x != position.x || thing->position.y != position.y ||
                               thing->position.z != position.z;
            // Put somewhere else (a respawn), or standing on a floor of another sector (placed by the
            // join's transfer before its first report), it stands on the floor there.
            const vornSurface* floor = (thing->attachFlags & VORNTHING_ON_SURFACE)
                                           ? static_cast<const vornSurface*>(thing->attachedTo)
                                           : nullptr;
            const bool elsewhere = moved || (floor && floor->sector != sector);
            vornThing_SetPosition(thing, position);
            vornThing_MoveToSector(thing, sector, 0);
            // Only when the sender says that its thing is attached; one at rest but unattached is
            // placed and left loose.
            if (elsewhere && attachFlags) vornPhysics_AttachToFloor(thing, 1);
        }
        else
            vornPhysics_ApplyNetCorrection(thing, &position, sector);
    }
    else
    {
        // Things that physics does not move have no velocity through which a correction could pull
        // them, so they are put in place directly.
        vornThing_SetPosition(thing, position);
        vornThing_MoveToSector(thing, sector, 1);
    }
    tsMatrix34 orientation;
    BuildOrientation(&orientation, angles);
    // The place was settled above, by setting it or by the correction, so only the orientation is
    // passed on.
    vornThing_SetPosOrient(thing, nullptr, &orientation);
    if (thing->type == VORNTHING_PLAYER)
    {
        const tsVector3 head{headPitch, 0.0f, 0.0f};
        vornActor_SetHeadPitch(thing, &head);
    }
    return 1;
}

// Takes an id and not a thing, so it can name a thing that no longer exists here. HandleTakeItem
// relies on this when an asker still shows an item that the host has removed.
int vornNetThing_SendRemove(int32_t thingId, int32_t target)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_REMOVE);
    stdBytes_WriteI32(&w, thingId);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_ALL_CHANNELS, 1);
}

int vornNetThing_HandleRemove(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    vornThing* thing = vornThing_GetById(id);
    // The thing comes from the plain lookup and not from Placed, so one that is in no sector can
    // be removed too.
    if (!vornNetMsg_ReadAll(&r) || !thing || !FromHostIfClient(msg)) return 0;
    vornThing_Destroy(thing);
    return 1;
}

namespace
{
constexpr uint32_t BODY_TYPES = (1u << VORNTHING_ACTOR) | (1u << VORNTHING_CORPSE) | (1u << VORNTHING_PLAYER);
// Palette effect ids run from 0 to 31, with -1 for none; ValidEffect holds message 12 to this
// range.
constexpr int PALETTE_EFFECT_SLOTS = 32;

bool HasBody(uint32_t type)
{
    // The range test comes first because a shift by the width of the integer or more is undefined.
    return type < VORNTHING_TYPE_COUNT && (BODY_TYPES & (1u << type));
}

int32_t CogIndex(const vornCogInstance* cog)
{
    return cog ? cog->index : -1;
}

// -1 for none, else the instance it names; false when it names one this world lacks.
bool ResolveCog(int16_t index, vornCogInstance** out)
{
    *out = index == -1 ? nullptr : vornCog_GetInstance(static_cast<uint16_t>(index));
    return index == -1 || *out;
}

bool ValidEffect(int32_t id)
{
    return id >= -1 && id < PALETTE_EFFECT_SLOTS;
}

// Everything message 12 carries, in the widths it travels in: captured from a thing by the writer,
// read whole by the reader before any of it is applied.
struct FullRecord
{
    int16_t index = 0;
    int16_t type = 0;
    // Here and in the script fields below, -1 stands for none, which the reader accepts; any other
    // index must name something that this world holds.
    int16_t templateIndex = -1;
    uint32_t signature = 0;
    int32_t netId = 0;
    tsVector3 position{};
    tsVector3 rows[3]{};
    int16_t sector = -1;
    uint32_t flags = 0, lifetimeMs = 0, timerDueMs = 0, pulsePeriodMs = 0, nextPulseMs = 0;
    float userValue = 0;
    uint8_t geometryMode = 0;
    int16_t collideType = 0;
    float collideSize = 0, light = 0;
    uint32_t gameFlags = 0;
    // The two scripts travel only when the thing's flags hold VORNTHING_HAS_COG. When they are
    // absent, these defaults make the reader resolve both to null.
    int16_t classCog = -1, captureCog = -1;
    uint32_t typeFlags = 0;
    float health = 0, speedBonus = 0, lightIntensity = 0, damage = 0;
    tsVector3 headAngles{};
    uint32_t voiceBusyUntilMs = 0;
    float bladeLight = 0;
    int16_t bounces = 0;
    // The two effect ids follow only a valid player slot. Without one they stay at -1, which
    // ValidEffect accepts.
    int32_t playerSlot = -1, tintEffect = -1, sectorTintEffect = -1;
    uint32_t physicsFlags = 0;
    tsVector3 velocity{}, angularVelocity{};
    int16_t pathFlags = 0;
    tsVector3 pathDirection{};
    float remainingTime = 0, pathSpeed = 0, rotationRate = 0;
    tsVector3 pivot{}, rotationAmount{};
    float rotationProgress = 0;
    int16_t blockedCount = 0, currentFrame = 0, nextFrame = 0, goalFrame = 0;
    tsVector3 startRows[4]{}; // the start orientation's rows and its position row
    tsVector3 targetAngles{};
    std::vector<vornPathFrame> frames;
};

// The slot's old thing goes with everything that pointed at it: what it carried is set down and a
// player record no longer names it.
void ReleaseSlot(vornThing* slot)
{
    // Does nothing for a slot that is already free, so the reader can call it without asking what
    // the slot held.
    if (slot->type == VORNTHING_FREE) return;
    vornThing_DetachAll(slot);
    // The player's record is cleared only if it still points at this thing; a record that has
    // moved on to another thing keeps its pointer.
    if (HasBody(slot->type) && slot->actor.player && slot->actor.player->thing == slot) slot->actor.player->thing = nullptr;
    vornThing_FreeNow(slot);
}

bool FiniteAll(const tsVector3* v, int count)
{
    for (int i = 0; i < count; ++i)
        if (!Finite(v[i])) return false;
    return true;
}

// The two directions of message 12's field list. The reader checks counts against what the message
// holds; every value is checked once the whole record is read.
struct tWriteFull : vornCodecWriteIo
{
    bool Frames(std::vector<vornPathFrame>& frames)
    {
        stdBytes_WriteI16(w, static_cast<int16_t>(frames.size()));
        for (vornPathFrame& frame : frames)
        {
            vornCodec_WriteVector(w, frame.position);
            vornCodec_WriteVector(w, frame.angles);
        }
        // The writer has nothing to refuse; it returns true so that the shared field list can
        // chain both directions with the same tests.
        return true;
    }
};

struct tReadFull : vornCodecReadIo
{
    bool Frames(std::vector<vornPathFrame>& frames)
    {
        // The count is checked against the bytes that remain before anything is allocated: a count
        // of 32767 would claim 786408 bytes, more than any message brings, and is refused.
        const int16_t count = stdBytes_ReadI16(r);
        // Each frame takes 24 bytes of what is left: a count the message cannot hold allocates nothing.
        if (!stdBytes_ReaderOk(r) || count < 0 || static_cast<size_t>(count) * 24 > stdBytes_Remaining(r)) return false;
        frames.resize(static_cast<size_t>(count));
        for (vornPathFrame& frame : frames)
        {
            frame.position = vornCodec_ReadVector(r);
            frame.angles = vornCodec_ReadVector(r);
        }
        return stdBytes_ReaderOk(r);
    }
};

// Message 12 after the slot's index and type, in its order: the one list the writer and the reader
// both walk, so that no field is written and not read. The common fields come first; the reader
// looks up the template, sector and scripts they name before the blocks that follow.
template <typename Io> bool FullCommonFields(Io& io, FullRecord& f)
{
    // Each call writes a field or reads it, depending on Io. The chain stops at the first call
    // that fails, so the fields after it keep their defaults. With the index and type before it,
    // this part of the message takes 103 bytes, or 107 when scripts follow.
    bool ok = io.I16(f.templateIndex) && io.U32(f.signature) && io.I32(f.netId) && io.Vector(f.position);
    for (tsVector3& row : f.rows)
        ok = ok && io.Vector(row);
    ok = ok && io.I16(f.sector) && io.U32(f.flags) && io.U32(f.lifetimeMs) && io.U32(f.timerDueMs) &&
         io.U32(f.pulsePeriodMs) && io.U32(f.nextPulseMs) && io.F32(f.userValue) && io.U8(f.geometryMode) &&
         io.I16(f.collideType) && io.F32(f.collideSize) && io.F32(f.light) && io.U32(f.gameFlags);
    // The thing's flags decide whether the scripts follow, so the flags have to come earlier in
    // the list; moving them behind this line would break the reader.
    if (ok && (f.flags & VORNTHING_HAS_COG)) ok = io.I16(f.classCog) && io.I16(f.captureCog);
    return ok;
}

// The type's block (bodies, shots, explosions), then the movement block of the template's way of
// moving, which both worlds share. A player slot is -1 or one of the slots.
template <typename Io> bool FullBlockFields(Io& io, FullRecord& f, int32_t moveType)
{
    // The blocks are chosen by the record's own type, which HandleFull has checked against the
    // type count before it comes here.
    const uint32_t type = static_cast<uint32_t>(f.type);
    bool ok = true;
    if (HasBody(type))
    {
        ok = io.U32(f.typeFlags) && io.F32(f.health) && io.F32(f.speedBonus) && io.Vector(f.headAngles) &&
             io.F32(f.bladeLight) && io.F32(f.lightIntensity) && io.U32(f.voiceBusyUntilMs) && io.I32(f.playerSlot);
        // The slot decides whether the effect ids follow: slot 2 brings two more numbers, -1
        // brings none, and any other value outside the table ends the reading, because the rest
        // could not be placed.
        if (ok && f.playerSlot >= 0 && f.playerSlot < VORNPLAYER_MAX)
            ok = io.I32(f.tintEffect) && io.I32(f.sectorTintEffect);
        else if (f.playerSlot != -1)
            return false;
    }
    else if (type == VORNTHING_WEAPON)
        ok = io.U32(f.typeFlags) && io.F32(f.damage) && io.I16(f.bounces);
    else if (type == VORNTHING_EXPLOSION)
        ok = io.U32(f.typeFlags);
    if (!ok) return false;
    // The way of moving is not in the message. The writer passes the thing's own and the reader
    // the template's; if the two differed, the reader would expect a different length and refuse
    // the record.
    if (moveType == VORNTHING_MOVE_PHYSICS)
        return io.U32(f.physicsFlags) && io.Vector(f.velocity) && io.Vector(f.angularVelocity);
    if (moveType != VORNTHING_MOVE_PATH) return true;
    ok = io.I16(f.pathFlags) && io.Vector(f.pathDirection) && io.F32(f.remainingTime) && io.F32(f.pathSpeed) &&
         io.F32(f.rotationRate) && io.Vector(f.pivot) && io.Vector(f.rotationAmount) && io.F32(f.rotationProgress) &&
         io.I16(f.blockedCount) && io.I16(f.currentFrame) && io.I16(f.nextFrame) && io.I16(f.goalFrame);
    for (tsVector3& row : f.startRows)
        ok = ok && io.Vector(row);
    // The frames come last because their number varies; on reading, their count is checked against
    // what is left of the message.
    return ok && io.Vector(f.targetAngles) && io.Frames(f.frames);
}

// What the reader refuses once the whole record is read: numbers that are not finite, a shot's
// negative bounce count, palette effects out of range. (Path frame numbers are checked by the path
// mover wherever it uses one.)
bool FullValuesOk(const FullRecord& f, int32_t moveType)
{
    // Only the blocks that the type and the way of moving brought in are tested; the other fields
    // still hold their defaults.
    const uint32_t type = static_cast<uint32_t>(f.type);
    if (!Finite(f.position) || !FiniteAll(f.rows, 3)) return false;
    if (HasBody(type) &&
        !(std::isfinite(f.health) && std::isfinite(f.speedBonus) && Finite(f.headAngles) && std::isfinite(f.bladeLight) &&
          ValidEffect(f.tintEffect) && ValidEffect(f.sectorTintEffect)))
        return false;
    if (type == VORNTHING_WEAPON && f.bounces < 0) return false;
    if (moveType == VORNTHING_MOVE_PHYSICS) return Finite(f.velocity) && Finite(f.angularVelocity);
    if (moveType != VORNTHING_MOVE_PATH) return true;
    for (const vornPathFrame& frame : f.frames)
        if (!Finite(frame.position) || !Finite(frame.angles)) return false;
    return Finite(f.pathDirection) && Finite(f.pivot) && Finite(f.rotationAmount) && Finite(f.targetAngles) &&
           FiniteAll(f.startRows, 4) && std::isfinite(f.remainingTime) && std::isfinite(f.pathSpeed) &&
           std::isfinite(f.rotationRate) && std::isfinite(f.rotationProgress);
}

// The record of a thing as the writer sends it.
FullRecord Capture(const vornThing* thing)
{
    // Fields of blocks that do not apply keep their defaults and are not written. The record owns
    // what it holds, path frames included, so it does not depend on the thing's memory.
    FullRecord f;
    f.index = static_cast<int16_t>(thing->index);
    f.type = static_cast<int16_t>(thing->type);
    f.templateIndex = static_cast<int16_t>(vornCodec_TemplateIndex(thing->templ));
    f.signature = thing->signature;
    f.netId = static_cast<int32_t>(thing->netId);
    f.position = thing->position;
    f.rows[0] = thing->orientation.right;
    f.rows[1] = thing->orientation.forward;
    f.rows[2] = thing->orientation.up;
    f.sector = static_cast<int16_t>(thing->sector ? static_cast<int32_t>(thing->sector->index) : -1);
    f.flags = thing->flags;
    f.lifetimeMs = thing->lifetimeMs;
    f.timerDueMs = thing->timerDueMs;
    f.pulsePeriodMs = thing->pulsePeriodMs;
    f.nextPulseMs = thing->nextPulseMs;
    f.userValue = thing->userValue;
    f.geometryMode = static_cast<uint8_t>(thing->render.geometryMode);
    f.collideType = static_cast<int16_t>(thing->collideType);
    f.collideSize = thing->collideSize;
    f.light = thing->light;
    f.gameFlags = thing->gameFlags;
    f.classCog = static_cast<int16_t>(CogIndex(thing->classCog));
    f.captureCog = static_cast<int16_t>(CogIndex(thing->captureCog));
    if (HasBody(thing->type))
    {
        const vornThingActor& a = thing->actor;
        f.typeFlags = a.typeFlags;
        f.health = a.health;
        f.speedBonus = a.speedBonus;
        f.headAngles = a.headAngles;
        f.bladeLight = a.light2Intensity; // the game layer's blade light
        f.lightIntensity = a.lightIntensity;
        f.voiceBusyUntilMs = a.voiceBusyUntilMs;
        const vornPlayerInfo* player = a.player;
        // The distance between the player's record and the start of the table is the slot number,
        // which the reader turns back into a pointer into its own table.
        f.playerSlot = player ? static_cast<int32_t>(player - vornPlayer_slots) : -1;
        if (player)
        {
            f.tintEffect = player->tintEffect;
            f.sectorTintEffect = player->sectorTintEffect;
        }
    }
    else if (thing->type == VORNTHING_WEAPON)
    {
        f.typeFlags = thing->weapon.typeFlags;
        f.damage = thing->weapon.damage;
        // Capped at 32767, because a larger count would turn negative in 16 bits and FullValuesOk
        // would refuse the record: 40000 travels as 32767 and not as -25536.
        f.bounces = static_cast<int16_t>(std::min<uint32_t>(thing->weapon.bounceCount, INT16_MAX));
    }
    else if (thing->type == VORNTHING_EXPLOSION)
        f.typeFlags = thing->explosion.typeFlags;
    if (thing->moveType == VORNTHING_MOVE_PHYSICS)
    {
        f.physicsFlags = thing->physics.flags;
        f.velocity = thing->physics.velocity;
        f.angularVelocity = thing->physics.angularVelocity;
    }
    else if (thing->moveType == VORNTHING_MOVE_PATH)
    {
        const vornThingPath& p = thing->path;
        f.pathFlags = static_cast<int16_t>(p.flags);
        f.pathDirection = p.direction;
        f.remainingTime = p.remainingTime;
        f.pathSpeed = p.speed;
        f.rotationRate = p.rotationRate;
        f.pivot = p.pivot;
        f.rotationAmount = p.rotationAmount;
        f.rotationProgress = p.rotationProgress;
        f.blockedCount = static_cast<int16_t>(p.blockedCount);
        f.currentFrame = static_cast<int16_t>(p.currentFrame);
        f.nextFrame = static_cast<int16_t>(p.nextFrame);
        f.goalFrame = static_cast<int16_t>(p.goalFrame);
        f.startRows[0] = p.startOrientation.right;
        f.startRows[1] = p.startOrientation.forward;
        f.startRows[2] = p.startOrientation.up;
        f.startRows[3] = p.startOrientation.pos;
        f.targetAngles = p.targetAngles;
        // Copies the frames in use; frameCapacity is not sent, and the reader makes its capacity
        // equal to the count.
        if (p.frames) f.frames.assign(p.frames, p.frames + p.frameCount);
    }
    return f;
}
} // namespace

int vornNetThing_SendFull(vornThing* thing, int32_t target, uint32_t channelMask)
{
    // A free slot is not refused here: it is sent as index and type alone, which tells the
    // receiver to empty its own slot.
    if (!vornThing_IsValid(thing)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_FULL);
    FullRecord f = Capture(thing);
    stdBytes_WriteI16(&w, f.index);
    stdBytes_WriteI16(&w, f.type);
    if (thing->type != VORNTHING_FREE)
    {
        tWriteFull io{{&w}};
        FullCommonFields(io, f);
        FullBlockFields(io, f, thing->moveType);
    }
    const int sent = vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
    // The limits follow only once the full record has been sent, because the receiver compares
    // their signature with the one the record stores. By then the shared buffer is free for the
    // second message.
    if (!sent || !HasBody(thing->type)) return sent;
    return vornNetThing_SendActorLimits(thing, target, channelMask);
}

// Carries a body's maximum health, which message 12 leaves out. The slot is named by index, and
// the signature shows that it still holds the same thing.
int vornNetThing_SendActorLimits(const vornThing* thing, int32_t target, uint32_t channelMask)
{
    if (!vornThing_IsValid(thing) || !HasBody(thing->type)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_ACTOR_LIMITS);
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->index));
    stdBytes_WriteU32(&w, thing->signature);
    stdBytes_WriteF32(&w, thing->actor.maxHealth);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandleActorLimits(vornNetMsg* msg)
{
    // Where message 12 is taken: a saved-game load or a join.
    const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
    // Outside multiplayer the message is taken at any time. In a multiplayer game it is taken only
    // while the hook reports that this machine is synchronising; a missing hook counts as no.
    if (vornMultiplayer_IsMultiplayer() && !(hooks->synchronising && hooks->synchronising())) return 0;
    vornWorld* world = vornWorld_current;
    if (!world || !world->things) return 0;
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const uint32_t signature = stdBytes_ReadU32(&r);
    const float maxHealth = stdBytes_ReadF32(&r);
    // The bounds are checked before the index is used to form a pointer into the thing array.
    if (!vornNetMsg_ReadAll(&r) || index < 0 || static_cast<uint32_t>(index) >= world->thingCapacity) return 0;
    vornThing* thing = &world->things[index];
    // A different signature means that the slot holds another thing than the one the sender
    // described, and that thing keeps its own limit.
    if (!HasBody(thing->type) || thing->signature != signature || !std::isfinite(maxHealth) || maxHealth < 0.0f)
        return 0;
    thing->actor.maxHealth = maxHealth;
    return 1;
}

// Works in two halves. Up to the release of the slot everything is read, looked up and allocated,
// and a refusal leaves the old thing as it was; after that the slot is emptied, filled from the
// template and overwritten with the record.
int vornNetThing_HandleFull(vornNetMsg* msg)
{
    // A whole record replaces a thing only where nothing runs it yet: a saved-game load or a join.
    const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
    if (vornMultiplayer_IsMultiplayer() && !(hooks->synchronising && hooks->synchronising())) return 0;
    vornWorld* world = vornWorld_current;
    if (!world || !world->things) return 0;
    tByteReader r = vornNetMsg_Reader(msg);
    FullRecord f;
    f.index = stdBytes_ReadI16(&r);
    f.type = stdBytes_ReadI16(&r);
    // The type chooses every block that follows, so it is checked before anything is looked up by it.
    if (!stdBytes_ReaderOk(&r) || f.index < 0 || static_cast<uint32_t>(f.index) >= world->thingCapacity ||
        f.type < 0 || f.type >= static_cast<int16_t>(VORNTHING_TYPE_COUNT))
        return 0;
    // The record goes into the slot with the sender's index, so both machines hold the same things
    // at the same places in the array.
    vornThing* slot = &world->things[f.index];
    if (f.type == VORNTHING_FREE)
    {
        // A free slot's record ends after the type; any byte more makes it malformed, and the slot
        // keeps what it has.
        if (!vornNetMsg_ReadAll(&r)) return 0;
        ReleaseSlot(slot);
        return 1;
    }
    tReadFull io{{&r}};
    // The result is not tested here: a failed read shows in the ReaderOk test below, before any of
    // the values looked up is used.
    FullCommonFields(io, f);
    vornThing* templ = f.templateIndex == -1 ? nullptr : vornTemplate_GetByIndex(static_cast<uint16_t>(f.templateIndex));
    vornSector* sector = vornSector_GetByIndex(f.sector);
    vornCogInstance* classCog = nullptr;
    vornCogInstance* captureCog = nullptr;
    // A template index of -1 is allowed and means none, but a named template, the sector and the
    // named scripts must all be found. A signature of 0 is refused.
    if (!stdBytes_ReaderOk(&r) || (f.templateIndex != -1 && !templ) || !sector || !ResolveCog(f.classCog, &classCog) ||
        !ResolveCog(f.captureCog, &captureCog) || f.signature == 0)
        return 0;
    // CopyTemplate gives the new thing its way of moving, so the template decides which movement
    // block to read. Without a template none is expected.
    const int32_t moveType = templ ? templ->moveType : VORNTHING_MOVE_NONE;
    if (!FullBlockFields(io, f, moveType) || !vornNetMsg_ReadAll(&r) || !FullValuesOk(f, moveType)) return 0;
    vornPathFrame* frames = nullptr;
    if (!f.frames.empty())
    {
        // Allocated before the slot is touched, so that a lack of memory costs only the message.
        // It comes from the host's allocator because that is what later frees a thing's frames.
        frames = static_cast<vornPathFrame*>(stdCore_host->alloc(f.frames.size() * sizeof(vornPathFrame)));
        if (!frames) return 0;
        std::memcpy(frames, f.frames.data(), f.frames.size() * sizeof(vornPathFrame));
    }

    ReleaseSlot(slot);
    vornThing_Clear(slot);
    // The template fills in what the record does not carry, and the record's fields are then laid
    // over it. The reverse order would lose the record's values.
    if (!vornThing_CopyTemplate(slot, templ))
    {
        // The frames still belong to this function, and the slot has been emptied, so the one is
        // freed and the free list rebuilt before giving up.
        if (frames) stdCore_host->free(frames);
        vornThing_RebuildFreeList();
        return 0;
    }
    vornThing* thing = slot;
    thing->type = static_cast<uint32_t>(f.type);
    thing->signature = f.signature;
    thing->netId = static_cast<uint32_t>(f.netId);
    vornThing_SetPosition(thing, f.position);
    tsMatrix34 orientation;
    // Starts from the identity so that the position row is defined; the three rows of the record
    // then replace the rotation.
    tsMatrix_Identity34(&orientation);
    orientation.right = f.rows[0];
    orientation.forward = f.rows[1];
    orientation.up = f.rows[2];
    vornThing_SetPosOrient(thing, nullptr, &orientation);
    thing->flags = f.flags;
    thing->lifetimeMs = f.lifetimeMs;
    thing->timerDueMs = f.timerDueMs;
    thing->pulsePeriodMs = f.pulsePeriodMs;
    thing->nextPulseMs = f.nextPulseMs;
    thing->userValue = f.userValue;
    thing->render.geometryMode = f.geometryMode;
    thing->collideType = f.collideType;
    thing->collideSize = f.collideSize;
    // Position and collide size are both in by now; the size was written straight into the field,
    // so the change is announced here.
    vornThing_PlaceChanged(thing);
    thing->light = f.light;
    thing->gameFlags = f.gameFlags;
    thing->classCog = classCog;
    thing->captureCog = captureCog;
    if (HasBody(thing->type))
    {
        vornThingActor& a = thing->actor;
        a.typeFlags = f.typeFlags;
        a.health = f.health;
        a.speedBonus = f.speedBonus;
        a.headAngles = f.headAngles;
        a.lightIntensity = f.lightIntensity;
        a.voiceBusyUntilMs = f.voiceBusyUntilMs;
        a.light2Intensity = f.bladeLight;
        // Cleared first so that a body without a player slot points at none. With a slot, both
        // directions are joined: the body names the player and the player names the body.
        a.player = nullptr;
        if (f.playerSlot >= 0)
        {
            // The slot is within the table here: FullBlockFields has let through only -1 and valid
            // slots.
            vornPlayerInfo* player = &vornPlayer_slots[f.playerSlot];
            a.player = player;
            player->thing = thing;
            player->tintEffect = f.tintEffect;
            player->sectorTintEffect = f.sectorTintEffect;
        }
    }
    else if (thing->type == VORNTHING_WEAPON)
    {
        thing->weapon.typeFlags = f.typeFlags;
        thing->weapon.damage = f.damage;
        thing->weapon.bounceCount = static_cast<uint32_t>(f.bounces);
    }
    else if (thing->type == VORNTHING_EXPLOSION)
        thing->explosion.typeFlags = f.typeFlags;
    if (thing->moveType == VORNTHING_MOVE_PHYSICS)
    {
        thing->physics.flags = f.physicsFlags;
        thing->physics.velocity = f.velocity;
        thing->physics.angularVelocity = f.angularVelocity;
    }
    else if (thing->moveType == VORNTHING_MOVE_PATH)
    {
        // The template's copy may have given the thing frames of its own. They are freed here,
        // because the whole path structure is replaced below and the pointer would be lost.
        if (thing->path.frames) stdCore_host->free(thing->path.frames);
        // Starting from an empty structure also clears what the record does not carry, such as
        // commandApplied, so the first path command after a load is not measured against an old
        // counter.
        vornThingPath p{};
        const uint32_t count = static_cast<uint32_t>(f.frames.size());
        p.frames = frames;
        // The block was allocated for exactly this many frames, so capacity and count are the
        // same.
        p.frameCount = p.frameCapacity = count;
        p.flags = static_cast<uint16_t>(f.pathFlags);
        p.direction = f.pathDirection;
        p.remainingTime = f.remainingTime;
        p.speed = f.pathSpeed;
        p.rotationRate = f.rotationRate;
        p.pivot = f.pivot;
        p.rotationAmount = f.rotationAmount;
        p.rotationProgress = f.rotationProgress;
        p.blockedCount = static_cast<uint16_t>(f.blockedCount);
        p.currentFrame = f.currentFrame;
        p.nextFrame = f.nextFrame;
        p.goalFrame = f.goalFrame;
        p.startOrientation.right = f.startRows[0];
        p.startOrientation.forward = f.startRows[1];
        p.startOrientation.up = f.startRows[2];
        p.startOrientation.pos = f.startRows[3];
        p.targetAngles = f.targetAngles;
        thing->path = p;
        // The thing owns the frames now; the pointer is cleared so that the release below does not
        // free them a second time.
        frames = nullptr;
    }
    if (frames) stdCore_host->free(frames);
    vornThing_EnterSector(thing, sector, 1, 1);
    // Entering may find water the thing had not met on the writer's side; the record's flags stand.
    thing->flags = f.flags;
    // The slot may have been free before, so the list is built anew to keep it from being handed
    // out as an empty one.
    vornThing_RebuildFreeList();
    vornThing_TypeSetup(thing);
    // The set-up may settle a body on its floor; the record's physics flags stand, as its thing flags do.
    if (thing->moveType == VORNTHING_MOVE_PHYSICS) thing->physics.flags = f.physicsFlags;
    return 1;
}

namespace
{
constexpr uint32_t ITEM_BACKPACK = 0x4; // an item's type flag: it carries the bins of a dropped inventory
constexpr uint32_t TYPE_FLAG_TYPES = BODY_TYPES | (1u << VORNTHING_WEAPON) | (1u << VORNTHING_ITEM);

// The type flags of the types that have them, or null.
uint32_t* TypeFlagsOf(vornThing* thing)
{
    // One mask test turns away the types that have no such flags, and the callers then leave the
    // field out. An explosion has flags too, but they travel only in message 12.
    if (!(TYPE_FLAG_TYPES & (1u << thing->type))) return nullptr;
    if (thing->type == VORNTHING_WEAPON) return &thing->weapon.typeFlags;
    if (thing->type == VORNTHING_ITEM) return &thing->item.typeFlags;
    // What is left are the three body types, which share the actor block.
    return &thing->actor.typeFlags;
}
} // namespace

// Sends the parts of a thing that change during play. The fixed part is 40 bytes, the light
// included; an animation class, type flags and physics add 4 bytes each, so a player with all
// three takes 52. An item with a backpack adds its entries as well.
int vornNetThing_SendState(vornThing* thing, int32_t target, uint32_t channelMask)
{
    if (!vornThing_IsValid(thing) || thing->type == VORNTHING_FREE || !vornSector_IsValid(thing->sector)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_STATE);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteU32(&w, thing->gameFlags);
    stdBytes_WriteU32(&w, thing->lifetimeMs);
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->sector->index));
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->collideType));
    vornCodec_WriteVector(&w, thing->position);
    stdBytes_WriteU32(&w, thing->flags);
    stdBytes_WriteI32(&w, thing->render.geometryMode);
    // The animation class decides, not the puppet: a thing with a class but no puppet writes two
    // zeros, so the length stays what the receiver expects.
    if (thing->animClass)
    {
        stdBytes_WriteI16(&w, static_cast<int16_t>(thing->puppet ? thing->puppet->baseMode : 0));
        stdBytes_WriteI16(&w, static_cast<int16_t>(thing->puppet ? thing->puppet->swimming : 0));
    }
    stdBytes_WriteF32(&w, thing->light);
    if (const uint32_t* typeFlags = TypeFlagsOf(thing))
    {
        stdBytes_WriteU32(&w, *typeFlags);
        if (thing->type == VORNTHING_ITEM && (*typeFlags & ITEM_BACKPACK))
        {
            // Capped at the size of the array, which bounds the loop and keeps the count within
            // what HandleState accepts. Three entries take 2 + 3 * 6 = 20 bytes.
            const uint32_t count = std::min<uint32_t>(thing->item.backpackCount, VORNTHING_BACKPACK_SIZE);
            stdBytes_WriteI16(&w, static_cast<int16_t>(count));
            for (uint32_t i = 0; i < count; ++i)
            {
                stdBytes_WriteI16(&w, static_cast<int16_t>(thing->item.backpack[i].bin));
                stdBytes_WriteF32(&w, thing->item.backpack[i].amount);
            }
        }
    }
    if (IsPhysics(thing)) stdBytes_WriteU32(&w, thing->physics.flags);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Reads everything into locals and applies it only after the last check, so a refused message
// leaves the thing wholly as it was.
int vornNetThing_HandleState(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const uint32_t gameFlags = stdBytes_ReadU32(&r);
    const uint32_t lifetimeMs = stdBytes_ReadU32(&r);
    const int16_t sectorIndex = stdBytes_ReadI16(&r);
    const int16_t collideType = stdBytes_ReadI16(&r);
    const tsVector3 position = vornCodec_ReadVector(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const int32_t geometryMode = stdBytes_ReadI32(&r);
    vornThing* thing = Placed(id);
    vornSector* sector = vornSector_GetByIndex(sectorIndex);
    if (!stdBytes_ReaderOk(&r) || !thing || !sector || !Finite(position) || !FromHostIfClient(msg)) return 0;
    // Which blocks follow is this world's knowledge of the thing, as for the position.
    int16_t armedMode = 0, swimming = 0;
    if (thing->animClass)
    {
        armedMode = stdBytes_ReadI16(&r);
        swimming = stdBytes_ReadI16(&r);
    }
    const float light = stdBytes_ReadF32(&r);
    // Null for types without type flags. The pointer leads into the thing itself and is used again
    // below to store the value.
    uint32_t* typeFlagsAt = TypeFlagsOf(thing);
    const uint32_t typeFlags = typeFlagsAt ? stdBytes_ReadU32(&r) : 0;
    // The flags that arrived are tested, not those the item has here, because the sender decided
    // by them whether to write the entries.
    const bool backpack = thing->type == VORNTHING_ITEM && (typeFlags & ITEM_BACKPACK);
    const int16_t count = backpack ? stdBytes_ReadI16(&r) : 0;
    // The count has to be checked before the loop, since it bounds the writes into the local
    // array.
    if (!stdBytes_ReaderOk(&r) || count < 0 || count > VORNTHING_BACKPACK_SIZE) return 0;
    // Zeroed and later copied whole, so entries beyond the count are cleared in the item and none
    // of an earlier backpack remains.
    decltype(thing->item.backpack) entries{};
    for (int i = 0; i < count; ++i)
    {
        entries[i].bin = stdBytes_ReadI16(&r);
        entries[i].amount = stdBytes_ReadF32(&r);
        if (entries[i].bin < 0 || entries[i].bin >= VORNPLAYER_BINS || !std::isfinite(entries[i].amount)) return 0;
    }
    const uint32_t physicsFlags = IsPhysics(thing) ? stdBytes_ReadU32(&r) : 0;
    // The swimming mode is not accepted as an armed mode, because swimming travels in a field of
    // its own, as 0 or 1.
    if (!vornNetMsg_ReadAll(&r) || armedMode < 0 || armedMode >= VORNPUPPET_SWIM_MODE || swimming < 0 ||
        swimming > 1)
        return 0;

    // Worked out before the flags are overwritten below: the player is dead here and no longer
    // dead at the sender, so it has come back to life.
    const bool restart = thing->type == VORNTHING_PLAYER && (thing->flags & VORNTHING_DEAD) && !(flags & VORNTHING_DEAD);
    thing->gameFlags = gameFlags;
    thing->lifetimeMs = lifetimeMs;
    thing->collideType = collideType;
    vornThing_SetPosition(thing, position);
    vornThing_MoveToSector(thing, sector, 1);
    // Whether this machine or another drives the thing stays this machine's knowledge.
    thing->flags = (flags & ~VORNTHING_REMOTE) | (thing->flags & VORNTHING_REMOTE);
    thing->render.geometryMode = geometryMode;
    // Comes after the new place and flags are stored, so the restart works on a player that is
    // already where it returns and no longer marked dead.
    if (restart) vornPlayer_RestartAfterDeath(thing);
    if (thing->animClass)
    {
        vornPuppet_SetArmedMode(thing, armedMode);
        vornPuppet_SetSwimming(thing, swimming);
    }
    thing->light = light;
    if (typeFlagsAt) *typeFlagsAt = typeFlags;
    if (backpack)
    {
        thing->item.backpackCount = static_cast<uint32_t>(count);
        std::copy(std::begin(entries), std::end(entries), std::begin(thing->item.backpack));
    }
    // Stored last, so that the sender's flags stand over anything the move, the restart or the
    // puppet calls above have set.
    if (IsPhysics(thing)) thing->physics.flags = physicsFlags;
    return 1;
}

int vornNetThing_SendDamage(vornThing* thing, vornThing* attacker, float amount, int32_t damageClass, int32_t target,
                            uint32_t channelMask)
{
    if (!vornThing_IsValid(thing) || thing->type == VORNTHING_FREE) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_DAMAGE);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    // Without an attacker -1 travels, and the receiver then counts the thing as its own attacker.
    stdBytes_WriteI32(&w, attacker ? static_cast<int32_t>(attacker->netId) : -1);
    stdBytes_WriteF32(&w, amount);
    stdBytes_WriteI16(&w, static_cast<int16_t>(damageClass));
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandleDamage(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int32_t attackerId = stdBytes_ReadI32(&r);
    const float amount = stdBytes_ReadF32(&r);
    const int16_t damageClass = stdBytes_ReadI16(&r);
    vornThing* thing = Placed(id);
    if (!vornNetMsg_ReadAll(&r) || !thing || !std::isfinite(amount) || damageClass < 0) return 0;
    // Damage is the host's to deal: from anyone else it is a forgery.
    const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
    // Outside multiplayer the test is passed over. In a multiplayer game a missing hook means that
    // the sender cannot be known as the host, and the message is refused.
    if (vornMultiplayer_IsMultiplayer() && !(hooks->playerOfNetId && hooks->playerOfNetId(msg->sender) == 0)) return 0;
    vornThing* attacker = attackerId == -1 ? nullptr : vornThing_GetById(attackerId);
    // An attacker that is not found here does not stop the damage: the thing itself stands in, as
    // it does for -1.
    vornThing_Damage(thing, attacker ? attacker : thing, amount, static_cast<uint32_t>(damageClass));
    return 1;
}

namespace
{
// The three ways of being attached. VORNTHING_HELD is not among them: it may accompany a way but
// not stand alone.
constexpr uint32_t ATTACH_KINDS = VORNTHING_ON_SURFACE | VORNTHING_ON_FACE | VORNTHING_ON_THING;

// A carrier's faces are numbered through the meshes of the geoset it shows, in mesh order.
tsGeoset* ShownGeoset(vornThing* carrier)
{
    // A thing that shows no model has no faces to number, and both functions below then find
    // nothing.
    if (carrier->render.kind != TS_THING_MODEL || !carrier->render.model) return nullptr;
    return tsModel3_ChooseGeoset(carrier->render.model, carrier->render.geosetOverride);
}

// Turns a pointer, which means nothing on another machine, into a number that does. With meshes of
// 10 and 4 faces, the third face of the second mesh is 10 + 2 = 12. Both machines must show the
// same geoset of the same model for the number to mean the same face.
int32_t FaceNumber(vornThing* carrier, const tsFace* face)
{
    const tsGeoset* geoset = ShownGeoset(carrier);
    int32_t number = 0;
    for (int32_t m = 0; geoset && m < geoset->meshCount; ++m)
    {
        const tsMesh& mesh = geoset->meshes[m];
        if (face >= mesh.faces && face < mesh.faces + mesh.faceCount) return number + static_cast<int32_t>(face - mesh.faces);
        number += mesh.faceCount;
    }
    // The face belongs to none of the shown meshes. The receiver finds no face for -1 and refuses
    // the message.
    return -1;
}

// The reverse of FaceNumber: each mesh that does not hold the number takes its face count off it.
// With meshes of 10 and 4 faces, 12 becomes 2 in the second mesh. The mesh is handed back too,
// because attaching needs its vertices.
tsFace* FaceByNumber(vornThing* carrier, int32_t number, tsMesh** meshOut)
{
    tsGeoset* geoset = ShownGeoset(carrier);
    for (int32_t m = 0; geoset && number >= 0 && m < geoset->meshCount; ++m)
    {
        tsMesh& mesh = geoset->meshes[m];
        if (number < mesh.faceCount)
        {
            *meshOut = &mesh;
            return &mesh.faces[number];
        }
        number -= mesh.faceCount;
    }
    return nullptr;
}
} // namespace

// An unattached thing sends only its id and zero flags, which tells the receiver to detach its
// copy. Otherwise a surface number follows, or the carrier's id with a face number or an offset.
int vornNetThing_SendAttach(vornThing* thing, int32_t target, uint32_t channelMask, int reliable)
{
    if (!vornThing_IsValid(thing) || thing->type == VORNTHING_FREE) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_ATTACH);
    const uint32_t flags = thing->attachFlags;
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI16(&w, static_cast<int16_t>(flags));
    // The flags tell what attachedTo points at, a surface or a thing, so they must be tested
    // before the pointer is cast.
    if (flags & VORNTHING_ON_SURFACE)
        stdBytes_WriteI16(&w, static_cast<int16_t>(static_cast<const vornSurface*>(thing->attachedTo)->index));
    else if (flags & (VORNTHING_ON_FACE | VORNTHING_ON_THING))
    {
        vornThing* carrier = static_cast<vornThing*>(thing->attachedTo);
        stdBytes_WriteI32(&w, static_cast<int32_t>(carrier->netId));
        if (flags & VORNTHING_ON_FACE)
            stdBytes_WriteI16(&w, static_cast<int16_t>(FaceNumber(carrier, thing->attachedFace)));
        else
            vornCodec_WriteVector(&w, thing->relativeOffset);
    }
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, reliable);
}

int vornNetThing_HandleAttach(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int16_t flags = stdBytes_ReadI16(&r);
    vornThing* thing = Placed(id);
    // In the test below, kind & (kind - 1) removes the lowest set bit, so anything left means more
    // than one kind: binary 011 gives 010 and is refused, 010 gives 0 and passes. Flags without a
    // kind are refused unless they are zero.
    const uint32_t kind = static_cast<uint16_t>(flags) & ATTACH_KINDS;
    // One way of being attached at a time, and no bits this world does not know.
    if (!stdBytes_ReaderOk(&r) || !thing || flags < 0 || (flags & ~static_cast<int32_t>(ATTACH_KINDS | VORNTHING_HELD)) ||
        (kind & (kind - 1)) || (!kind && flags))
        return 0;
    vornSurface* surface = nullptr;
    vornThing* carrier = nullptr;
    tsFace* face = nullptr;
    tsMesh* mesh = nullptr;
    tsVector3 offset{};
    if (kind == VORNTHING_ON_SURFACE)
        surface = vornSurface_GetByIndex(stdBytes_ReadI16(&r));
    else if (kind)
    {
        carrier = Placed(stdBytes_ReadI32(&r));
        if (kind == VORNTHING_ON_FACE)
        {
            // Read even when the carrier is unknown, so that the reader stays in step and the
            // length test below still means something.
            const int16_t number = stdBytes_ReadI16(&r);
            face = carrier ? FaceByNumber(carrier, number, &mesh) : nullptr;
        }
        else
            offset = vornCodec_ReadVector(&r);
    }
    if (!vornNetMsg_ReadAll(&r) || !Finite(offset)) return 0;
    // Each kind must have found what it names, and a thing cannot be attached to itself. With zero
    // flags all of these are null and the message passes as a detachment.
    if ((kind == VORNTHING_ON_SURFACE && !surface) || (kind && kind != VORNTHING_ON_SURFACE && !carrier) ||
        (kind == VORNTHING_ON_FACE && !face) || carrier == thing)
        return 0;
    // A carrier may not ride on what it carries: the chain of carriers must not come back to the thing.
    vornThing* c = carrier;
    // If A rides on B and a message would put B on A, the walk starts at A, comes to B and
    // refuses. The step limit ends a walk through a ring that does not contain the thing: a chain
    // of distinct things cannot be longer than VORNTHING_MAX.
    for (uint32_t steps = 0; c && (c->attachFlags & (VORNTHING_ON_FACE | VORNTHING_ON_THING)); ++steps)
    {
        if (steps == VORNTHING_MAX) return 0;
        c = static_cast<vornThing*>(c->attachedTo);
        if (c == thing) return 0;
    }
    if (kind == VORNTHING_ON_SURFACE)
        vornThing_AttachToSurface(thing, surface, 1);
    else if (kind == VORNTHING_ON_FACE)
        vornThing_AttachToThingFace(thing, carrier, face, mesh->vertices, 1);
    else if (kind == VORNTHING_ON_THING)
    {
        vornThing_AttachToThing(thing, carrier);
        // The sender's offset replaces whatever the attach call left there, so the copy rides at
        // the same place on its carrier.
        thing->relativeOffset = offset;
    }
    else if (thing->attachFlags)
        vornThing_Detach(thing);
    // The attach calls above are not told of VORNTHING_HELD, so the flags are stored whole to keep
    // that bit.
    if (kind) thing->attachFlags = static_cast<uint32_t>(flags);
    return 1;
}

// Two forms: at another thing, whose id stands in for a place, or -1 followed by sector, position
// and angles. The first takes 10 bytes and the second 38. In both, the id of the new thing comes
// last.
int vornNetThing_SendCreate(vornThing* templ, vornThing* newThing, vornThing* atThing, vornSector* sector,
                            const tsVector3* position, const tsVector3* angles, uint32_t channelMask, int reliable)
{
    const int32_t templateIndex = vornCodec_TemplateIndex(templ);
    // A template outside the table has no number that a peer could look up, so its things cannot
    // be announced this way.
    if (templateIndex < 0 || !vornThing_IsValid(newThing)) return 0;
    if (!atThing && (!vornSector_IsValid(sector) || !position || !angles)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_CREATE);
    stdBytes_WriteI16(&w, static_cast<int16_t>(templateIndex));
    if (atThing)
        stdBytes_WriteI32(&w, static_cast<int32_t>(atThing->netId));
    else
    {
        stdBytes_WriteI32(&w, -1);
        // Here the sector travels in 32 bits, while the position and state messages use 16;
        // HandleCreate reads it with the same width.
        stdBytes_WriteI32(&w, static_cast<int32_t>(sector->index));
        vornCodec_WriteVector(&w, *position);
        vornCodec_WriteVector(&w, *angles);
    }
    stdBytes_WriteI32(&w, static_cast<int32_t>(newThing->netId));
    return vornNetMsg_SendWritten(msg, &w, VORNNETMSG_TO_ALL, channelMask, reliable);
}

int vornNetThing_HandleCreate(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t templateIndex = stdBytes_ReadI16(&r);
    const int32_t atId = stdBytes_ReadI32(&r);
    vornSector* sector = nullptr;
    tsVector3 position{}, angles{};
    if (atId == -1)
    {
        sector = vornSector_GetByIndex(stdBytes_ReadI32(&r));
        position = vornCodec_ReadVector(&r);
        angles = vornCodec_ReadVector(&r);
    }
    const int32_t newId = stdBytes_ReadI32(&r);
    vornThing* templ = templateIndex < 0 ? nullptr : vornTemplate_GetByIndex(templateIndex);
    // The place comes either from a thing in the world or from the sector read above; the test
    // below asks for the one that this form of the message needs.
    vornThing* at = atId == -1 ? nullptr : Placed(atId);
    // A thing made at run time carries a machine's id above the world file's; one already here would
    // make two things answer to it.
    if (!vornNetMsg_ReadAll(&r) || !templ || (atId == -1 ? !sector : !at) || !Finite(position) || !Finite(angles) ||
        static_cast<uint32_t>(newId) < VORNTHING_WORLD_ID_LIMIT || vornThing_GetById(newId) || !FromHostIfClient(msg))
        return 0;
    vornThing* thing = nullptr;
    if (at)
        thing = vornThing_CreateAtThing(templ, at);
    else
    {
        tsMatrix34 orientation;
        tsMatrix_BuildRotate34(&orientation, &angles);
        thing = vornThing_CreateFromTemplate(templ, &position, &orientation, sector, nullptr);
    }
    if (!thing) return 0;
    // The id that creation gave is replaced by the sender's, so that later messages about the
    // thing find it here.
    thing->netId = static_cast<uint32_t>(newId);
    thing->flags |= VORNTHING_REMOTE;
    return 1;
}

// What a thing does while it lives: shots, deaths, models, keyframes, submodes, path commands, item
// pick-ups and sound-class modes.

namespace
{
int SenderSlot(const vornNetMsg* msg)
{
    const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
    // -1 when the hook is missing. That is not the host's slot, so such a sender does not gain the
    // host's rights.
    return hooks->playerOfNetId ? hooks->playerOfNetId(msg->sender) : -1;
}

int PlayerSlotOf(const vornThing* thing)
{
    if (!HasBody(thing->type) || !thing->actor.player) return -1;
    return static_cast<int>(thing->actor.player - vornPlayer_slots);
}

// In a multiplayer game a player's thing answers to the machine that drives it and to the host; any
// other thing to every machine, or to the host alone where othersFromHostOnly says so.
bool MayChange(const vornNetMsg* msg, const vornThing* thing, bool othersFromHostOnly)
{
    // For the thing of the player in slot 3, messages from slots 3 and 0 pass and those from slot
    // 2 are refused. For a thing without a player, slot 2 passes only where othersFromHostOnly is
    // false.
    if (!vornMultiplayer_IsMultiplayer()) return true;
    const int sender = SenderSlot(msg);
    if (sender == 0) return true; // the host holds slot 0
    const int owner = PlayerSlotOf(thing);
    if (owner >= 0) return sender >= 0 && sender == owner;
    return !othersFromHostOnly;
}

constexpr int32_t NO_INDEX = -1;
constexpr uint32_t MODEL_NAME_BYTES = 32;
constexpr float FIRE_LATE_MAX = 60.0f; // seconds a catch-up shot may be behind: more is no shot of this game

int32_t SoundIndex(const vornSound* sound)
{
    return sound ? static_cast<int32_t>(sound->index) : NO_INDEX;
}

// A thing made at run time carries a machine's id above the world file's; one already here would make
// two things answer to it.
bool FreshId(int32_t id)
{
    // Read as unsigned, a negative id is a very large number, so it does not fall among the world
    // file's ids.
    return static_cast<uint32_t>(id) >= VORNTHING_WORLD_ID_LIMIT && !vornThing_GetById(id);
}

tsPuppet* MixerOf(vornThing* thing)
{
    return thing ? thing->render.puppet : nullptr;
}

// Turns a local track number into the handle that travels. The receiver may play the same keyframe
// on another track, so only the handle, kept in callerWord on both sides, can name it. An idle
// track or one out of range gives 0.
int32_t TrackHandle(vornThing* thing, int32_t track)
{
    const tsPuppet* mixer = MixerOf(thing);
    if (!mixer || track < 0 || track >= TSPUPPET_MAX_TRACKS || !mixer->tracks[track].flags) return 0;
    return mixer->tracks[track].callerWord;
}

bool IsLiveItem(const vornThing* item)
{
    // An item marked for removal or dormant is no longer there to be picked up; this is what
    // settles two requests for the same item.
    return item && item->type == VORNTHING_ITEM && !(item->flags & (VORNTHING_REMOVE | VORNTHING_DORMANT));
}

// Writes the request and the host's answer alike, as the item's id and then the taker's; the
// message id alone tells them apart.
int SendTake(uint16_t id, vornThing* item, vornThing* taker, int32_t target, uint32_t channelMask)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, id);
    stdBytes_WriteI32(&w, static_cast<int32_t>(item->netId));
    stdBytes_WriteI32(&w, static_cast<int32_t>(taker->netId));
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}
} // namespace

int vornNetThing_SenderDrives(const vornNetMsg* msg, const vornThing* thing)
{
    // Gives callers the looser rule of MayChange: a thing that belongs to no player may be changed
    // by any machine. Null arguments give 0.
    return msg && thing && MayChange(msg, thing, false) ? 1 : 0;
}


int vornNetThing_SendFire(vornThing* thing, vornThing* templ, const tsVector3* direction, const tsVector3* firePoint,
                          vornSound* sound, int submode, float scale, uint32_t scaleFlags, float lateSeconds,
                          vornThing* projectile)
{
    // The projectile must exist already, because its id goes into the message and the receivers
    // give that id to their own copy.
    if (!vornThing_IsValid(thing) || !direction || !firePoint || !vornThing_IsValid(projectile)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_FIRE);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI16(&w, static_cast<int16_t>(scaleFlags));
    stdBytes_WriteI16(&w, static_cast<int16_t>(templ ? vornCodec_TemplateIndex(templ) : NO_INDEX));
    stdBytes_WriteI16(&w, static_cast<int16_t>(SoundIndex(sound)));
    stdBytes_WriteI16(&w, static_cast<int16_t>(submode));
    vornCodec_WriteVector(&w, *firePoint);
    vornCodec_WriteVector(&w, *direction);
    stdBytes_WriteF32(&w, scale);
    stdBytes_WriteF32(&w, lateSeconds);
    stdBytes_WriteI32(&w, static_cast<int32_t>(projectile->netId));
    return vornNetMsg_SendWritten(msg, &w, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS, 0);
}

int vornNetThing_HandleFire(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int16_t flags = stdBytes_ReadI16(&r);
    const int16_t templateIndex = stdBytes_ReadI16(&r);
    const int16_t soundIndex = stdBytes_ReadI16(&r);
    const int16_t submode = stdBytes_ReadI16(&r);
    const tsVector3 position = vornCodec_ReadVector(&r);
    const tsVector3 direction = vornCodec_ReadVector(&r);
    const float scale = stdBytes_ReadF32(&r);
    const float late = stdBytes_ReadF32(&r);
    const int32_t projectileId = stdBytes_ReadI32(&r);
    vornThing* thing = Placed(id);
    vornThing* templ = templateIndex == NO_INDEX ? nullptr : vornTemplate_GetByIndex(static_cast<uint16_t>(templateIndex));
    vornSound* sound = soundIndex == NO_INDEX ? nullptr : vornSound_GetByIndex(static_cast<uint16_t>(soundIndex));
    // The lateness is tested as a range that must hold, so a NaN, which fails both comparisons, is
    // refused as well. A submode of -1 is let through as none.
    if (!vornNetMsg_ReadAll(&r) || !thing || (templateIndex != NO_INDEX && !templ) ||
        (soundIndex != NO_INDEX && !sound) || submode < NO_INDEX || submode > VORNCOG_MAX_SUBMODE || flags < 0 ||
        !Finite(position) || !Finite(direction) || !std::isfinite(scale) || !(late >= 0.0f && late <= FIRE_LATE_MAX) ||
        !FreshId(projectileId) || !MayChange(msg, thing, false))
        return 0;
    // Runs the shooter's own routine with the values that travelled, and the lateness is handed on
    // to it as a catch-up time.
    vornThing* shot = vornWeapon_CreateProjectile(thing, templ, &direction, &position, sound, submode, scale,
                                                  static_cast<uint32_t>(flags), late);
    // If no shot comes of it there is nothing to name, and the message still counts as handled.
    if (shot)
    {
        shot->netId = static_cast<uint32_t>(projectileId);
        shot->flags |= VORNTHING_REMOTE;
    }
    return 1;
}

int vornNetThing_SendDeath(vornThing* thing, vornThing* killer, uint8_t code, int32_t target, uint32_t channelMask)
{
    if (!vornThing_IsValid(thing) || thing->type == VORNTHING_FREE) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_DEATH);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, killer ? static_cast<int32_t>(killer->netId) : NO_INDEX);
    stdBytes_WriteU8(&w, code);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandleDeath(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int32_t killerId = stdBytes_ReadI32(&r);
    const uint8_t code = stdBytes_ReadU8(&r);
    vornThing* thing = Placed(id);
    // Only actors and players die; a death of another machine's player is its own or the host's to tell.
    if (!vornNetMsg_ReadAll(&r) || !thing || (thing->type != VORNTHING_ACTOR && thing->type != VORNTHING_PLAYER) ||
        code > VORNNETTHING_DEATH_FINISHED || !MayChange(msg, thing, true))
        return 0;
    // A killer that is unknown here becomes null, the same as none, so the death goes ahead
    // without one.
    vornThing* killer = killerId == NO_INDEX ? nullptr : vornThing_GetById(killerId);
    // Only a player's death has a finishing step. An actor is killed by either code.
    if (thing->type == VORNTHING_PLAYER && code == VORNNETTHING_DEATH_FINISHED)
        vornPlayer_FinishDeath(thing);
    else
        vornActor_Kill(thing, killer, 0);
    return 1;
}

int vornNetThing_SendModel(vornThing* thing, int32_t target)
{
    if (!vornThing_IsValid(thing) || thing->render.kind != TS_THING_MODEL || !thing->render.model) return 0;
    const char* name = thing->render.model->name;
    // The length is looked for only within the name field, so a name that fills it without an end
    // is not read past it.
    const size_t length = strnlen(name, sizeof thing->render.model->name);
    // The field holds 32 bytes with the closing zero, so at most 31 characters can be sent. A
    // longer name is not cut short, since it would then name another model.
    if (length == 0 || length >= MODEL_NAME_BYTES) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_MODEL);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteText(&w, name, MODEL_NAME_BYTES);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_ALL_CHANNELS, 1);
}

int vornNetThing_HandleModel(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    char name[MODEL_NAME_BYTES] = {};
    // The field is read at its full width however short the name is, so the message is 4 + 32 = 36
    // bytes long.
    stdBytes_ReadBytes(&r, name, sizeof name);
    vornThing* thing = Placed(id);
    // The name must end inside its field; the model cache refuses one that reaches outside its folders.
    if (!vornNetMsg_ReadAll(&r) || !thing || thing->render.kind != TS_THING_MODEL || !name[0] ||
        !std::memchr(name, '\0', sizeof name) || !MayChange(msg, thing, false))
        return 0;
    tsModel3* model = vornModel_Load(name, 0);
    if (!model) return 0;
    // The same model is not set again, so a repeated message leaves the thing alone.
    if (thing->render.model != model) vornThing_SetModel(thing, model);
    return 1;
}

int vornNetThing_SendKeyframe(vornThing* thing, tsKeyframe* keyframe, int32_t priority, int32_t flags,
                              int32_t trackHandle, int32_t target, uint32_t channelMask)
{
    // Keyframes travel by index; one that has none cannot be named to a peer and is not sent.
    const int32_t index = vornPuppet_GetKeyframeIndex(keyframe);
    if (!vornThing_IsValid(thing) || index < 0) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_KEYFRAME);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, index);
    stdBytes_WriteI16(&w, static_cast<int16_t>(priority));
    stdBytes_WriteI32(&w, flags);
    stdBytes_WriteI32(&w, trackHandle);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 0);
}

int vornNetThing_HandleKeyframe(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int32_t index = stdBytes_ReadI32(&r);
    const int16_t priority = stdBytes_ReadI16(&r);
    const int32_t flags = stdBytes_ReadI32(&r);
    const int32_t handle = stdBytes_ReadI32(&r);
    vornThing* thing = Placed(id);
    tsKeyframe* keyframe = vornPuppet_GetKeyframeByIndex(index);
    tsPuppet* mixer = MixerOf(thing);
    // An unknown thing has no mixer, so the test of the mixer also covers a missing thing before
    // MayChange looks into it.
    if (!vornNetMsg_ReadAll(&r) || !mixer || !keyframe || flags < 0 || !MayChange(msg, thing, false)) return 0;
    // The second priority is always two above the one that travelled: 3 plays with 3 and 5.
    const int track = vornPuppet_PlayKeyframe(mixer, keyframe, priority, priority + 2, static_cast<uint32_t>(flags), nullptr);
    if (track < 0) return 0;
    // The sender's handle is kept with the track, so that a later stop message can find it
    // whatever track number it got here.
    mixer->tracks[track].callerWord = handle;
    return 1;
}

int vornNetThing_SendSubmode(vornThing* thing, int32_t submode, int32_t trackHandle, int32_t target,
                             uint32_t channelMask)
{
    if (!vornThing_IsValid(thing) || submode < 0 || submode > VORNCOG_MAX_SUBMODE) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_SUBMODE);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, trackHandle);
    stdBytes_WriteI16(&w, static_cast<int16_t>(submode));
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 0);
}

int vornNetThing_HandleSubmode(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int32_t handle = stdBytes_ReadI32(&r);
    const int16_t submode = stdBytes_ReadI16(&r);
    vornThing* thing = Placed(id);
    tsPuppet* mixer = MixerOf(thing);
    if (!vornNetMsg_ReadAll(&r) || !mixer || submode < 0 || submode > VORNCOG_MAX_SUBMODE ||
        !MayChange(msg, thing, false))
        return 0;
    const int track = vornPuppet_PlaySubmode(thing, submode, nullptr);
    if (track < 0) return 0;
    // Marked like a keyframe's track, so HandleStopKeyframe ends a submode by the same handle.
    mixer->tracks[track].callerWord = handle;
    return 1;
}

int vornNetThing_SendStopKeyframe(vornThing* thing, int32_t trackHandle, float fadeSeconds, int32_t target,
                                  uint32_t channelMask)
{
    if (!vornThing_IsValid(thing)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_STOP_KEYFRAME);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, trackHandle);
    stdBytes_WriteF32(&w, fadeSeconds);
    // Sent reliably although the start is not: a lost start costs one animation, but a lost stop
    // could leave a track running.
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandleStopKeyframe(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int32_t handle = stdBytes_ReadI32(&r);
    const float fade = stdBytes_ReadF32(&r);
    vornThing* thing = Placed(id);
    tsPuppet* mixer = MixerOf(thing);
    // Written as a condition that must hold, so that a NaN is refused together with negative and
    // infinite fades.
    if (!vornNetMsg_ReadAll(&r) || !mixer || !(fade >= 0.0f && std::isfinite(fade)) || !MayChange(msg, thing, false))
        return 0;
    // A track that ended here already has nothing left to stop.
    for (int track = 0; track < TSPUPPET_MAX_TRACKS; ++track)
        if (mixer->tracks[track].flags && mixer->tracks[track].callerWord == handle)
        {
            // Only the first running track with this handle is stopped.
            vornPuppet_StopTrack(mixer, track, fade);
            break;
        }
    return 1;
}

int vornNetThing_SendPathMove(vornThing* thing, int32_t frame, float speed, int32_t command, int32_t target,
                              uint32_t channelMask)
{
    if (!vornThing_IsValid(thing) || thing->moveType != VORNTHING_MOVE_PATH || !vornSector_IsValid(thing->sector))
        return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_PATH_MOVE);
    tsVector3 angles;
    // Uses the engine's own pair of functions, ExtractAngles34 here and BuildRotate34 at the
    // receiver, and not the exact pair of the position message.
    tsMatrix_ExtractAngles34(&thing->orientation, &angles);
    stdBytes_WriteI32(&w, command);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    // The frame counter stamps the command, so that a receiver can drop one that arrives after a
    // later command of the same machine.
    stdBytes_WriteU32(&w, vornTime_frameCounter);
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->sector->index));
    vornCodec_WriteVector(&w, thing->position);
    vornCodec_WriteVector(&w, angles);
    stdBytes_WriteI16(&w, static_cast<int16_t>(frame));
    stdBytes_WriteF32(&w, speed);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandlePathMove(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t command = stdBytes_ReadI32(&r);
    const int32_t id = stdBytes_ReadI32(&r);
    const uint32_t counter = stdBytes_ReadU32(&r);
    const int16_t sectorIndex = stdBytes_ReadI16(&r);
    const tsVector3 position = vornCodec_ReadVector(&r);
    const tsVector3 angles = vornCodec_ReadVector(&r);
    const int16_t frame = stdBytes_ReadI16(&r);
    const float speed = stdBytes_ReadF32(&r);
    vornThing* thing = Placed(id);
    vornSector* sector = vornSector_GetByIndex(sectorIndex);
    if (!vornNetMsg_ReadAll(&r) || !thing || thing->moveType != VORNTHING_MOVE_PATH || !sector ||
        command < VORNNETTHING_PATH_SKIP || command > VORNNETTHING_PATH_STOP || !Finite(position) || !Finite(angles) ||
        !std::isfinite(speed))
        return 0;
    // A reference, so that the counters stored below stay with the thing for the next command.
    vornThingPath& path = thing->path;
    // The frame is checked only for the commands that go to one; a stop carries the field too, but
    // its value is not used.
    if (command != VORNNETTHING_PATH_STOP && (frame < 0 || !path.frames || static_cast<uint32_t>(frame) >= path.frameCount))
        return 0;
    // The counters of one machine tell its commands' order; another machine's count from elsewhere.
    if (path.commandApplied && path.commandSender == msg->sender && counter < path.commandCounter) return 1;
    // Remembered for the next command: with 120 stored, 118 from the same sender is dropped, while
    // another 120 is carried out, since one frame may give several commands.
    path.commandApplied = 1;
    path.commandSender = msg->sender;
    path.commandCounter = counter;
    // The mover is first put where the sender's stood, so that the move starts from the same place
    // on both machines.
    vornThing_SetPosition(thing, position);
    vornThing_MoveToSector(thing, sector, 1);
    tsMatrix34 orientation;
    tsMatrix_BuildRotate34(&orientation, &angles);
    vornThing_SetPosOrient(thing, nullptr, &orientation);
    if (command == VORNNETTHING_PATH_SKIP)
        vornPathMove_SkipToFrame(thing, frame, speed);
    else if (command == VORNNETTHING_PATH_MOVE)
        vornPathMove_MoveToFrame(thing, frame, speed);
    else
        vornPathMove_Stop(thing);
    return 1;
}

int vornNetThing_SendSoundMode(vornThing* thing, int32_t mode, int32_t playHandle, float fraction)
{
    // Modes count from 1, so 0 is refused as well as anything above the mode count.
    if (!vornThing_IsValid(thing) || mode < 1 || mode > VORNSOUNDCLASS_MODE_COUNT) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_SOUND_MODE);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI32(&w, playHandle);
    stdBytes_WriteF32(&w, fraction);
    stdBytes_WriteI16(&w, static_cast<int16_t>(mode));
    return vornNetMsg_SendWritten(msg, &w, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS, 0);
}

int vornNetThing_HandleSoundMode(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int32_t handle = stdBytes_ReadI32(&r);
    const float fraction = stdBytes_ReadF32(&r);
    const int16_t mode = stdBytes_ReadI16(&r);
    vornThing* thing = Placed(id);
    // Any negative fraction asks for a random variant; a picked one lies in 0..1.
    if (!vornNetMsg_ReadAll(&r) || !thing || !thing->soundClass || mode < 1 || mode > VORNSOUNDCLASS_MODE_COUNT ||
        std::isnan(fraction) || fraction > 1.0f || !MayChange(msg, thing, false))
        return 0;
    // A fraction from 0 to 1 is handed over so that this machine plays the variant the sender
    // chose; with a negative one each machine picks its own.
    vornSoundChannel* channel = fraction >= 0.0f ? vornSoundClass_PlayModeFraction(thing, mode, fraction)
                                                 : vornSoundClass_PlayMode(thing, mode);
    // The channel takes the sender's handle, by which a later stop or volume message finds it.
    if (channel) channel->handle = static_cast<uint32_t>(handle);
    return 1;
}

// A client only asks and changes nothing; it takes the item when the host's answer arrives. The
// host, or a game without a network, decides at once: it announces the taking and then carries it
// out.
void vornNetThing_RequestTakeItem(vornThing* item, vornThing* taker, uint32_t channelMask)
{
    if (!vornThing_IsValid(item) || !vornThing_IsValid(taker)) return;
    if (vornMultiplayer_IsClient())
    {
        const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
        const int32_t host = hooks->netIdOfSlot ? hooks->netIdOfSlot(0) : 0;
        // With no known host id the request is dropped, and the item stays where it is.
        if (host) SendTake(VORNNETTHING_MSG_TAKE_REQUEST, item, taker, host, channelMask);
        return;
    }
    if (!IsLiveItem(item)) return;
    // Sent before the item is taken, while its record and id are still as the receivers know them.
    SendTake(VORNNETTHING_MSG_TAKEN, item, taker, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    vornItem_Taken(item, taker, 1);
}

int vornNetThing_HandleTakeItem(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t itemId = stdBytes_ReadI32(&r);
    const int32_t takerId = stdBytes_ReadI32(&r);
    if (!vornNetMsg_ReadAll(&r)) return 0;
    const bool request = msg->id == VORNNETTHING_MSG_TAKE_REQUEST;
    // True for a game without a network as well, where this machine decides for itself.
    const bool host = !vornMultiplayer_IsClient();
    const int32_t sender = msg->sender;
    vornThing* item = vornThing_GetById(itemId);
    vornThing* taker = vornThing_GetById(takerId);
    if (!item)
    {
        // The asker still shows an item the host has done with: it goes there too.
        if (host && request && vornMultiplayer_IsMultiplayer()) vornNetThing_SendRemove(itemId, sender);
        return 0;
    }
    if (!taker) return 0;
    if (request)
    {
        // Requests are the host's to decide, and a machine asks for its own player only.
        if (!host || !MayChange(msg, taker, true)) return 0;
        if (!IsLiveItem(item)) return 1;
        SendTake(VORNNETTHING_MSG_TAKEN, item, taker, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    }
    else if (vornMultiplayer_IsMultiplayer() && SenderSlot(msg) != 0)
        return 0; // only the host says that an item is taken, to the host itself as to any client
    // Reached in two ways: on the host after it has announced a granted request, and on a client
    // when that announcement arrives.
    vornItem_Taken(item, taker, 1);
    return 1;
}

void vornNetThing_SendFromScript(const vornCogNetMessage* m)
{
    if (!m) return;
    vornThing* thing = m->thing;
    // One choice for the whole call: the network channel alone, or all channels. The senders that
    // take no channel mask do not use it.
    const uint32_t channels = m->hostChannelOnly ? VORNNETMSG_NETWORK : VORNNETMSG_ALL_CHANNELS;
    switch (m->id)
    {
    case VORNCOG_NET_POSITION: vornNetThing_SendPosition(thing, VORNNETMSG_TO_ALL, m->reliable); break;
    case VORNCOG_NET_DAMAGE:
        vornNetThing_SendDamage(thing, m->other, m->flexes[0], m->ints[0], VORNNETMSG_TO_ALL, channels);
        break;
    case VORNCOG_NET_MODEL: vornNetThing_SendModel(thing, VORNNETMSG_TO_ALL); break;
    case VORNCOG_NET_KEYFRAME:
        // A script names a track by its local number, so it is turned into the handle here, before
        // the message leaves this machine.
        vornNetThing_SendKeyframe(thing, m->keyframe, m->ints[1], m->ints[0], TrackHandle(thing, m->ints[2]),
                                  VORNNETMSG_TO_ALL, channels);
        break;
    case VORNCOG_NET_STATE: vornNetThing_SendState(thing, VORNNETMSG_TO_ALL, channels); break;
    case VORNCOG_NET_SUBMODE:
        vornNetThing_SendSubmode(thing, m->ints[0], TrackHandle(thing, m->ints[2]), VORNNETMSG_TO_ALL, channels);
        break;
    case VORNCOG_NET_PATHMOVE:
    {
        // The verbs number their moves by kind (through every frame 0, straight 1, stop 2); the wire
        // by the receiver's routine (straight 0, through every frame 1, stop 2).
        static constexpr int32_t WIRE[] = {VORNNETTHING_PATH_MOVE, VORNNETTHING_PATH_SKIP, VORNNETTHING_PATH_STOP};
        // The kind is used as an index into the table below it, so anything outside 0..2 has to be
        // turned away first.
        if (m->ints[0] < 0 || m->ints[0] > 2) break;
        vornNetThing_SendPathMove(thing, m->ints[1], m->flexes[0], WIRE[m->ints[0]], VORNNETMSG_TO_ALL, channels);
        break;
    }
    case VORNCOG_NET_ATTACH: vornNetThing_SendAttach(thing, VORNNETMSG_TO_ALL, channels, m->reliable); break;
    case VORNCOG_NET_STOPKEY:
        vornNetThing_SendStopKeyframe(thing, m->ints[1], m->flexes[0], VORNNETMSG_TO_ALL, channels);
        break;
    case VORNCOG_NET_CREATE:
        // For a creation the message's thing is the new one, and other is the thing it was made
        // at; when other is null, the sector, position and angles are used.
        vornNetThing_SendCreate(m->templ, thing, m->other, m->sector, &m->position, &m->angles, channels, m->reliable);
        break;
    // The id comes as a number, so the removal does not depend on a thing that may already be
    // gone.
    case VORNCOG_NET_REMOVE: vornNetThing_SendRemove(m->ints[0], VORNNETMSG_TO_ALL); break;
    case VORNCOG_NET_SOUNDMODE: vornNetThing_SendSoundMode(thing, m->ints[0], m->ints[1], m->flexes[0]); break;
    case VORNCOG_NET_SOUND:
        vornNetThing_SendSound(thing, &m->position, m->sound, m->flexes[0], m->flexes[1], static_cast<uint32_t>(m->ints[0]),
                               static_cast<uint32_t>(m->ints[1]), VORNNETMSG_TO_ALL, channels);
        break;
    case VORNCOG_NET_STOPSOUND:
    {
        // The verb tells before it stops: the channel still plays here under the handle it names.
        const vornSoundChannel* channel = vornSoundMixer_GetChannel(m->ints[0]);
        // The channel may have been given to another sound in the meantime; the handle shows
        // whether it is still the one the script meant.
        if (channel && channel->sound && channel->handle == static_cast<uint32_t>(m->ints[1]))
            vornNetThing_SendStopSound(channel, m->flexes[0], VORNNETMSG_TO_ALL, channels);
        break;
    }
    default: break;
    }
}

namespace
{
// The thing module's per-frame sync list, sent to every machine.
void SendSync(vornThing* thing, uint32_t mask)
{
    // One message per thing and call, the widest one asked for: the state message carries the
    // position too, so state and position together send only the state.
    if (mask & VORNTHING_SYNC_FULL)
        vornNetThing_SendFull(thing, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    else if (mask & VORNTHING_SYNC_STATE)
        vornNetThing_SendState(thing, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    else if (mask & VORNTHING_SYNC_POSITION)
        vornNetThing_SendPosition(thing, VORNNETMSG_TO_ALL, 0);
}
} // namespace

void vornNetThing_SwapHooks(int on)
{
    // Works on a copy of the whole table: only sendSync is swapped, and the world's other hooks go
    // back as they were.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.sendSync, SendSync, on != 0);
    vornWorld_SetHooks(&hooks);
}

void vornNetThing_SendStateToAll(vornThing* thing)
{
    vornNetThing_SendState(thing, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}

// --- sounds played and stopped (10, 28) ----------------------------------------------------------

namespace
{
// What a sender may ask of a channel; the channel's own state bits (playing, fading, paused) are its
// receiver's business.
constexpr uint32_t SOUND_REQUEST_FLAGS = VORNSOUNDMIXER_LOOP | VORNSOUNDMIXER_NO_PAN | VORNSOUNDMIXER_FOLLOW_VELOCITY |
                                         VORNSOUNDMIXER_AT_POSITION | VORNSOUNDMIXER_ON_THING |
                                         VORNSOUNDMIXER_NO_TAKEOVER | VORNSOUNDMIXER_NO_VOICE_GUARD |
                                         VORNSOUNDMIXER_VOICE;
} // namespace

// Sends flags, the two values a and b, the sound's index, then a thing's id, a position or nothing
// as the flags say, and last the handle. The flags are the first field because the receiver needs
// them to know what follows.
int vornNetThing_SendSound(vornThing* thing, const tsVector3* position, vornSound* sound, float a, float b,
                           uint32_t flags, uint32_t playHandle, int32_t target, uint32_t channelMask)
{
    if (!sound) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_SOUND);
    if (flags & VORNSOUNDMIXER_ON_THING)
    {
        if (!vornThing_IsValid(thing)) return 0;
        // A sound on a thing takes its place from the thing, so the position flag is dropped; the
        // message then carries one source and never both.
        flags &= ~VORNSOUNDMIXER_AT_POSITION;
    }
    else if ((flags & VORNSOUNDMIXER_AT_POSITION) && !position)
        return 0;
    // Bits outside the permitted set are removed here, since the receiver refuses a message that
    // has any of them.
    stdBytes_WriteI32(&w, static_cast<int32_t>(flags & SOUND_REQUEST_FLAGS));
    stdBytes_WriteF32(&w, a);
    stdBytes_WriteF32(&w, b);
    stdBytes_WriteU16(&w, static_cast<uint16_t>(sound->index));
    if (flags & VORNSOUNDMIXER_ON_THING)
        stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    else if (flags & VORNSOUNDMIXER_AT_POSITION)
        vornCodec_WriteVector(&w, *position);
    stdBytes_WriteU32(&w, playHandle);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 0);
}

int vornNetThing_HandleSound(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const float a = stdBytes_ReadF32(&r);
    const float b = stdBytes_ReadF32(&r);
    vornSound* sound = vornSound_GetByIndex(stdBytes_ReadU16(&r));
    vornThing* thing = nullptr;
    tsVector3 position{};
    if (flags & VORNSOUNDMIXER_ON_THING)
        thing = Placed(stdBytes_ReadI32(&r));
    else if (flags & VORNSOUNDMIXER_AT_POSITION)
        position = vornCodec_ReadVector(&r);
    const uint32_t handle = stdBytes_ReadU32(&r);
    // The flags are checked after the reading, but nothing is played until they have passed. A
    // thing that is asked for and not found refuses the message.
    if (!vornNetMsg_ReadAll(&r) || !sound || (flags & ~SOUND_REQUEST_FLAGS) || !std::isfinite(a) ||
        !std::isfinite(b) || !Finite(position) || ((flags & VORNSOUNDMIXER_ON_THING) && !thing))
        return 0;
    vornSoundChannel* channel = nullptr;
    // The same order of tests as in the reading above, so the call that plays matches the source
    // that was read.
    if (flags & VORNSOUNDMIXER_ON_THING)
        channel = vornSoundMixer_PlayOnThing(sound, thing, 1.0f, a, b, flags);
    else if (flags & VORNSOUNDMIXER_AT_POSITION)
        channel = vornSoundMixer_PlayAtPos(sound, &position, nullptr, 1.0f, a, b, flags);
    else
        channel = vornSoundMixer_PlayGlobal(sound, a, b, flags);
    // A sound that does not start here (out of range, no device) is no fault of the message.
    if (channel) channel->handle = handle;
    return 1;
}

int vornNetThing_SendStopSound(const vornSoundChannel* channel, float fadeSeconds, int32_t target,
                               uint32_t channelMask)
{
    if (!channel || !channel->sound) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_STOP_SOUND);
    // The handle and not the channel's number is sent, because the sound may play on another
    // channel at the receiver.
    stdBytes_WriteU32(&w, channel->handle);
    stdBytes_WriteF32(&w, fadeSeconds);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandleStopSound(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const uint32_t handle = stdBytes_ReadU32(&r);
    const float fade = stdBytes_ReadF32(&r);
    if (!vornNetMsg_ReadAll(&r) || !std::isfinite(fade)) return 0;
    vornSoundChannel* channel = vornSoundMixer_FindChannel(handle);
    // The sound may have ended here or never started, so there is nothing to stop and the message
    // counts as handled.
    if (!channel) return 1;
    if (fade > 0.0f)
    {
        // The channel goes on playing while it fades. The flag set with it has the channel freed
        // once it is silent; without a fade it is stopped at once.
        vornSoundMixer_FadeVolume(channel, 0.0f, fade);
        channel->flags |= VORNSOUNDMIXER_FREE_AT_ZERO;
    }
    else
        vornSoundMixer_StopChannel(channel);
    return 1;
}

int vornNetThing_SendSoundVolume(const vornSoundChannel* channel, int32_t target, uint32_t channelMask)
{
    if (!channel || !channel->sound) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_SOUND_VOLUME);
    stdBytes_WriteU32(&w, channel->handle);
    stdBytes_WriteF32(&w, channel->volume);
    // Sent reliably, since a lost change would leave the sound at its old volume here until
    // another one arrived.
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetThing_HandleSoundVolume(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const uint32_t handle = stdBytes_ReadU32(&r);
    const float volume = stdBytes_ReadF32(&r);
    if (!vornNetMsg_ReadAll(&r) || !std::isfinite(volume) || volume < 0.0f) return 0;
    // A handle that no channel holds is passed over, as for a stop. The volume is taken up at
    // once, without a fade.
    if (vornSoundChannel* channel = vornSoundMixer_FindChannel(handle)) vornSoundMixer_SetVolume(channel, volume);
    return 1;
}

// Called at the end of vornNetThing_Register, so registering the thing messages brings these three
// with them.
void vornNetThing_RegisterSounds()
{
    vornNetMsg_SetHandler(VORNNETTHING_MSG_SOUND, vornNetThing_HandleSound);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_STOP_SOUND, vornNetThing_HandleStopSound);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_SOUND_VOLUME, vornNetThing_HandleSoundVolume);
}
