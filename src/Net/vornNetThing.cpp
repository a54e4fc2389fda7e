#include "vornNetThing.h"

#include "vornMultiplayer.h"
#include "vornPhysics.h"
#include "vornPlayerControl.h"

#include "vornSector.h"
#include "vornThing.h"

#include "tsMatrix.h"

#include <cmath>

namespace
{
tsVector3 ReadVector(tByteReader* r)
{
    tsVector3 v;
    v.x = stdBytes_ReadF32(r);
    v.y = stdBytes_ReadF32(r);
    v.z = stdBytes_ReadF32(r);
    return v;
}

void WriteVector(tByteWriter* w, const tsVector3& v)
{
    stdBytes_WriteF32(w, v.x);
    stdBytes_WriteF32(w, v.y);
    stdBytes_WriteF32(w, v.z);
}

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
    return thing && thing->type != VORNTHING_FREE && vornSector_IsValid(thing->sector) ? thing : nullptr;
}

// On a client, messages that remove things come from the host alone.
bool FromHostIfClient(const vornNetMsg* msg)
{
    if (!vornMultiplayer_IsClient()) return true;
    const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
    const int slot = hooks->playerOfNetId ? hooks->playerOfNetId(msg->sender) : -1;
    return slot == 0; // the host holds slot 0
}
} // namespace

void vornNetThing_Register()
{
    vornNetMsg_SetHandler(VORNNETTHING_MSG_POSITION, vornNetThing_HandlePosition);
    vornNetMsg_SetHandler(VORNNETTHING_MSG_REMOVE, vornNetThing_HandleRemove);
}

int vornNetThing_SendPosition(vornThing* thing, int32_t target, int reliable)
{
    if (!vornThing_IsValid(thing) || thing->type == VORNTHING_FREE || !vornSector_IsValid(thing->sector)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_POSITION);
    tsVector3 angles;
    tsMatrix_ExtractAngles34(&thing->orientation, &angles);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->netId));
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->attachFlags));
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->sector->index));
    WriteVector(&w, thing->position);
    WriteVector(&w, angles);
    if (IsPhysics(thing))
    {
        stdBytes_WriteU32(&w, thing->physics.flags);
        WriteVector(&w, thing->physics.velocity);
        if (!thing->attachFlags) WriteVector(&w, thing->physics.angularVelocity);
    }
    if (thing->type == VORNTHING_PLAYER) stdBytes_WriteF32(&w, thing->actor.headAngles.x);
    if (!vornNetMsg_End(msg, &w)) return 0;
    return vornNetMsg_Send(msg, target, VORNNETMSG_ALL_CHANNELS, reliable);
}

int vornNetThing_HandlePosition(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    const int16_t attachFlags = stdBytes_ReadI16(&r);
    const int16_t sectorIndex = stdBytes_ReadI16(&r);
    const tsVector3 position = ReadVector(&r);
    const tsVector3 angles = ReadVector(&r);
    vornThing* thing = Placed(id);
    vornSector* sector = vornSector_GetByIndex(sectorIndex);
    if (!stdBytes_ReaderOk(&r) || !thing || !sector || !Finite(position) || !Finite(angles)) return 0;
    // Which optional blocks follow is this world's knowledge of the thing, so the length must match it.
    uint32_t physicsFlags = 0;
    tsVector3 velocity{}, angular{};
    if (IsPhysics(thing))
    {
        physicsFlags = stdBytes_ReadU32(&r);
        velocity = ReadVector(&r);
        if (!attachFlags) angular = ReadVector(&r);
    }
    const float headPitch = thing->type == VORNTHING_PLAYER ? stdBytes_ReadF32(&r) : 0.0f;
    if (!vornNetMsg_ReadAll(&r) || !Finite(velocity) || !Finite(angular) || !std::isfinite(headPitch)) return 0;

    if (!attachFlags && thing->attachFlags) vornThing_Detach(thing);
    if (IsPhysics(thing))
    {
        thing->physics.flags = physicsFlags;
        thing->physics.velocity = velocity;
        thing->physics.angularVelocity = angular;
        vornPhysics_ApplyNetCorrection(thing, &position, sector);
    }
    else
    {
        thing->position = position;
        vornThing_MoveToSector(thing, sector, 1);
    }
    tsMatrix34 orientation;
    tsMatrix_BuildRotate34(&orientation, &angles);
    vornThing_SetPosOrient(thing, nullptr, &orientation);
    if (thing->type == VORNTHING_PLAYER) vornPlayerControl_SetHeadPitch(thing, headPitch);
    return 1;
}

int vornNetThing_SendRemove(int32_t thingId, int32_t target)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETTHING_MSG_REMOVE);
    stdBytes_WriteI32(&w, thingId);
    if (!vornNetMsg_End(msg, &w)) return 0;
    return vornNetMsg_Send(msg, target, VORNNETMSG_ALL_CHANNELS, 1);
}

int vornNetThing_HandleRemove(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t id = stdBytes_ReadI32(&r);
    vornThing* thing = vornThing_GetById(id);
    if (!vornNetMsg_ReadAll(&r) || !thing || !FromHostIfClient(msg)) return 0;
    vornThing_Destroy(thing);
    return 1;
}
