#include "vornNetWorld.h"

#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornTimedTask.h"
#include "vornTime.h"

#include "vornMaterial.h"
#include "vornResource.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsVector.h"

#include <cmath>

namespace
{
constexpr int TIMED_SLOT_FIRST = 1; // slot 0 is the engine's own periodic work, never an event's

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

// The adjoins follow the flag that switches them, and switch only when it changes.
void SetSectorFlags(vornSector* sector, uint32_t flags)
{
    const uint32_t old = sector->flags;
    sector->flags = flags;
    if ((flags & VORNSECTOR_ADJOINS_OFF) && !(old & VORNSECTOR_ADJOINS_OFF))
        vornSector_AdjoinsOff(sector);
    else if (!(flags & VORNSECTOR_ADJOINS_OFF) && (old & VORNSECTOR_ADJOINS_OFF))
        vornSector_AdjoinsOn(sector);
}

int Send(vornNetMsg* msg, const tByteWriter* w, int32_t target, uint32_t channelMask, int reliable)
{
    if (!vornNetMsg_End(msg, w)) return 0;
    return vornNetMsg_Send(msg, target, channelMask, reliable);
}

// The surface and sector modules hand their changed elements over here.
void SyncSurface(vornSurface* surface, int)
{
    vornNetWorld_SendSurface(surface, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}

void SyncSector(vornSector* sector, int message)
{
    if (message == VORNSECTOR_MSG_FULL)
        vornNetWorld_SendSector(sector, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    else
        vornNetWorld_SendSectorFlags(sector, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}
} // namespace

void vornNetWorld_Register()
{
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_SECTOR_FLAGS, vornNetWorld_HandleSectorFlags);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_SURFACE, vornNetWorld_HandleSurface);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_SECTOR, vornNetWorld_HandleSector);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_TIMED_EVENT, vornNetWorld_HandleTimedEvent);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_INVENTORY_BIN, vornNetWorld_HandleInventoryBin);
    vornSurface_SetSync(0, SyncSurface);
    vornSector_SetSync(0, SyncSector);
}

void vornNetWorld_SetSync(int on)
{
    vornSurface_SetSync(on, SyncSurface);
    vornSector_SetSync(on, SyncSector);
}

int vornNetWorld_SendSectorFlags(vornSector* sector, int32_t target, uint32_t channelMask)
{
    if (!vornSector_IsValid(sector)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_SECTOR_FLAGS);
    stdBytes_WriteI16(&w, static_cast<int16_t>(sector->index));
    stdBytes_WriteU32(&w, sector->flags);
    // Switching adjoins off goes plain: a later state message carries it anyway.
    return Send(msg, &w, target, channelMask, (sector->flags & VORNSECTOR_ADJOINS_OFF) ? 0 : 1);
}

int vornNetWorld_HandleSectorFlags(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    vornSector* sector = vornSector_GetByIndex(index);
    if (!vornNetMsg_ReadAll(&r) || !sector) return 0;
    SetSectorFlags(sector, flags);
    return 1;
}

int vornNetWorld_SendSurface(vornSurface* surface, int32_t target, uint32_t channelMask)
{
    if (!vornSurface_IsValid(surface)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_SURFACE);
    const tsFace& face = surface->face;
    stdBytes_WriteI16(&w, static_cast<int16_t>(surface->index));
    stdBytes_WriteU32(&w, surface->flags);
    stdBytes_WriteI32(&w, face.material ? vornMaterial_GetIndex(face.material) : -1);
    stdBytes_WriteI16(&w, static_cast<int16_t>(face.cel));
    stdBytes_WriteF32(&w, face.textureOffset.x);
    stdBytes_WriteF32(&w, face.textureOffset.y);
    stdBytes_WriteF32(&w, face.extraLight);
    stdBytes_WriteI32(&w, face.type);
    stdBytes_WriteI32(&w, face.geometryMode);
    stdBytes_WriteI32(&w, face.lightingMode);
    stdBytes_WriteI32(&w, face.textureMode);
    if (surface->adjoin) stdBytes_WriteU32(&w, surface->adjoin->flags);
    return Send(msg, &w, target, channelMask, 1);
}

int vornNetWorld_HandleSurface(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const int32_t materialIndex = stdBytes_ReadI32(&r);
    int32_t cel = stdBytes_ReadI16(&r);
    tsVector2 offset;
    offset.x = stdBytes_ReadF32(&r);
    offset.y = stdBytes_ReadF32(&r);
    const float extraLight = stdBytes_ReadF32(&r);
    const int32_t faceType = stdBytes_ReadI32(&r);
    const int32_t geometryMode = stdBytes_ReadI32(&r);
    const int32_t lightingMode = stdBytes_ReadI32(&r);
    const int32_t textureMode = stdBytes_ReadI32(&r);
    vornSurface* surface = vornSurface_GetByIndex(index);
    if (!surface) return 0;
    // The adjoin flags are there exactly when this world's surface has an adjoin.
    const uint32_t adjoinFlags = surface->adjoin ? stdBytes_ReadU32(&r) : 0;
    if (!vornNetMsg_ReadAll(&r)) return 0;
    tsMaterial* material = nullptr;
    if (materialIndex != -1)
    {
        material = vornMaterial_GetByIndex(materialIndex);
        if (!material) return 0;
    }
    if (cel != -1 && (!material || cel < 0 || cel >= material->celCount)) cel = -1;
    surface->flags = flags;
    tsFace& face = surface->face;
    face.material = material;
    face.cel = cel;
    face.textureOffset = offset;
    face.extraLight = extraLight;
    face.type = faceType;
    face.geometryMode = geometryMode;
    face.lightingMode = lightingMode;
    face.textureMode = textureMode;
    if (surface->adjoin) surface->adjoin->flags = adjoinFlags;
    return 1;
}

int vornNetWorld_SendSector(vornSector* sector, int32_t target, uint32_t channelMask)
{
    if (!vornSector_IsValid(sector) || !vornWorld_current) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_SECTOR);
    const int32_t colormap = vornResource_SlotOf(sector->colormap, vornWorld_current->colormaps,
                                                 vornWorld_current->colormapCount);
    stdBytes_WriteI16(&w, static_cast<int16_t>(sector->index));
    stdBytes_WriteI16(&w, static_cast<int16_t>(colormap < 0 ? 0 : colormap));
    stdBytes_WriteU32(&w, sector->flags);
    stdBytes_WriteF32(&w, sector->ambientLight);
    stdBytes_WriteF32(&w, sector->extraLight);
    if (sector->flags & VORNSECTOR_THRUST) WriteVector(&w, sector->thrust);
    WriteVector(&w, sector->tint);
    return Send(msg, &w, target, channelMask, 1);
}

int vornNetWorld_HandleSector(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const int16_t colormap = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const float ambient = stdBytes_ReadF32(&r);
    const float extra = stdBytes_ReadF32(&r);
    const tsVector3 thrust = (flags & VORNSECTOR_THRUST) ? ReadVector(&r) : tsVector3{};
    const tsVector3 tint = ReadVector(&r);
    vornSector* sector = vornSector_GetByIndex(index);
    vornWorld* world = vornWorld_current;
    if (!vornNetMsg_ReadAll(&r) || !sector || !world || colormap < 0 ||
        static_cast<uint32_t>(colormap) >= world->colormapCount)
        return 0;
    sector->colormap = &world->colormaps[colormap];
    SetSectorFlags(sector, flags);
    sector->ambientLight = ambient;
    sector->extraLight = extra;
    sector->thrust = thrust;
    sector->tint = tint;
    return 1;
}

int vornNetWorld_SendTimedEvent(const vornTimedEvent* event, int32_t target, uint32_t channelMask)
{
    if (!event) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_TIMED_EVENT);
    stdBytes_WriteI32(&w, static_cast<int32_t>(event->dueMs - vornTime_gameTimeMs));
    for (uint32_t word : event->payload)
        stdBytes_WriteU32(&w, word);
    stdBytes_WriteI16(&w, static_cast<int16_t>(event->slot));
    return Send(msg, &w, target, channelMask, 1);
}

int vornNetWorld_HandleTimedEvent(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t left = stdBytes_ReadI32(&r);
    uint32_t payload[VORNTIMEDTASK_PAYLOAD_WORDS];
    for (uint32_t& word : payload)
        word = stdBytes_ReadU32(&r);
    const int16_t slot = stdBytes_ReadI16(&r);
    if (!vornNetMsg_ReadAll(&r) || slot < TIMED_SLOT_FIRST || slot >= VORNTIMEDTASK_SLOTS) return 0;
    const vornTimedTaskSlot* task = vornTimedTask_GetSlot(slot);
    if (!task || !task->callback) return 0;
    // An event already overdue when it was written runs at the next tick.
    return vornTimedTask_Schedule(slot, payload, left > 0 ? static_cast<uint32_t>(left) : 0);
}

namespace
{
// The player record of an actor or player thing, or null.
vornPlayerInfo* PlayerOf(vornThing* thing)
{
    if (!thing || (thing->type != VORNTHING_ACTOR && thing->type != VORNTHING_PLAYER)) return nullptr;
    return thing->actor.player;
}
} // namespace

int vornNetWorld_SendInventoryBin(vornThing* thing, int32_t bin, int32_t target, uint32_t channelMask)
{
    vornPlayerInfo* player = PlayerOf(thing);
    if (!vornThing_IsValid(thing) || !player || bin < 0 || bin >= VORNPLAYER_BINS) return 0;
    const vornInvSlot& slot = player->inventory[bin];
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_INVENTORY_BIN);
    stdBytes_WriteI16(&w, static_cast<int16_t>(thing->index));
    stdBytes_WriteI16(&w, static_cast<int16_t>(bin));
    stdBytes_WriteF32(&w, slot.amount);
    stdBytes_WriteU32(&w, slot.flags);
    stdBytes_WriteU32(&w, slot.second);
    stdBytes_WriteF32(&w, slot.activationTime);
    stdBytes_WriteF32(&w, slot.repeatInterval);
    stdBytes_WriteF32(&w, slot.nextFireTime);
    return Send(msg, &w, target, channelMask, 1);
}

int vornNetWorld_HandleInventoryBin(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const int16_t bin = stdBytes_ReadI16(&r);
    vornInvSlot slot;
    slot.amount = stdBytes_ReadF32(&r);
    slot.flags = stdBytes_ReadU32(&r);
    slot.second = stdBytes_ReadU32(&r);
    slot.activationTime = stdBytes_ReadF32(&r);
    slot.repeatInterval = stdBytes_ReadF32(&r);
    slot.nextFireTime = stdBytes_ReadF32(&r);
    vornPlayerInfo* player = PlayerOf(vornThing_GetByIndex(index));
    if (!vornNetMsg_ReadAll(&r) || !player || bin < 0 || bin >= VORNPLAYER_BINS || !std::isfinite(slot.amount) ||
        !std::isfinite(slot.activationTime) || !std::isfinite(slot.repeatInterval) || !std::isfinite(slot.nextFireTime))
        return 0;
    // Inventory is the host's to change: a client takes it from the host alone.
    if (vornMultiplayer_IsClient())
    {
        const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
        if (!hooks->playerOfNetId || hooks->playerOfNetId(msg->sender) != 0) return 0;
    }
    player->inventory[bin] = slot;
    return 1;
}
