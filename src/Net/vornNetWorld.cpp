/*
 * Carries world state between machines and dumps the shared part of it as text. Each sender writes
 * its fields into the one vornNetMsg_buffer and hands it to vornNetMsg_SendWritten; the matching
 * handler reads the same fields in the same order, so the two must be changed together. Pointers
 * travel as indices and are looked up again on arrival. A handler checks a message in full before
 * it touches the world, and returns 0 when it refuses one. vornNetWorld_Register connects the
 * handlers and the change callbacks, and vornNetWorld_DumpState prints the state in a fixed order
 * so that two machines' dumps can be compared.
 */
#include "vornNetWorld.h"

#include "vornCodec.h"

#include "vornNetThing.h"

#include "vornCamera.h"
#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornMusic.h"
#include "vornRender.h"
#include "vornValueAnim.h"
#include "vornWeapon.h"

#include "vornAI.h"
#include "vornAIClass.h"
#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornPuppet.h"
#include "vornPlayer.h"
#include "vornTimedTask.h"
#include "vornTime.h"

#include "vornMaterial.h"
#include "vornResource.h"
#include "vornSector.h"
#include "vornSoundClass.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdPalEffects.h"

#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsMatrix.h"
#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsSprite.h"
#include "tsThing.h"
#include "tsVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int TIMED_SLOT_FIRST = 1; // slot 0 is the engine's own periodic work, never an event's

// The adjoins follow the flag that switches them, and switch only when it changes.
void SetSectorFlags(vornSector* sector, uint32_t flags)
{
    // The old flags are kept because the adjoin calls depend on the change, not on the new value:
    // a sector that had adjoins off and still has them off calls neither function.
    const uint32_t old = sector->flags;
    sector->flags = flags;
    if ((flags & VORNSECTOR_ADJOINS_OFF) && !(old & VORNSECTOR_ADJOINS_OFF))
        vornSector_AdjoinsOff(sector);
    else if (!(flags & VORNSECTOR_ADJOINS_OFF) && (old & VORNSECTOR_ADJOINS_OFF))
        vornSector_AdjoinsOn(sector);
}

// The surface and sector modules hand their changed elements over here.
void SyncSurface(vornSurface* surface, int)
{
    vornNetWorld_SendSurface(surface, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}

// Unlike the surface and sector callbacks, this one passes on the channel mask it is given instead
// of sending on all channels.
void SyncAnim(const vornValueAnimSlot* slot, int, uint32_t channelMask)
{
    vornNetWorld_SendAnim(slot, VORNNETMSG_TO_ALL, channelMask);
}

// A full message carries light, tint, thrust and colormap as well; any other message value sends
// just the flags.
void SyncSector(vornSector* sector, int message)
{
    if (message == VORNSECTOR_MSG_FULL)
        vornNetWorld_SendSector(sector, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
    else
        vornNetWorld_SendSectorFlags(sector, VORNNETMSG_TO_ALL, VORNNETMSG_ALL_CHANNELS);
}
} // namespace

// Ties each message number to its handler and hands the change callbacks to the animation, surface
// and sector modules. The surface and sector callbacks go in with their switch at 0, the same
// argument that vornNetWorld_SetSync sets later; the animation callback goes in for all channels.
void vornNetWorld_Register()
{
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_SECTOR_FLAGS, vornNetWorld_HandleSectorFlags);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_SURFACE, vornNetWorld_HandleSurface);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_SECTOR, vornNetWorld_HandleSector);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_TIMED_EVENT, vornNetWorld_HandleTimedEvent);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_INVENTORY_BIN, vornNetWorld_HandleInventoryBin);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_AI_BLOCK, vornNetWorld_HandleAIBlock);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_ANIM, vornNetWorld_HandleAnim);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_PUPPET_TRACKS, vornNetWorld_HandlePuppetTracks);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_CAMERA, vornNetWorld_HandleCamera);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_PAL_EFFECTS, vornNetWorld_HandlePalEffects);
    vornNetMsg_SetHandler(VORNNETWORLD_MSG_GLOBAL_STATE, vornNetWorld_HandleGlobalState);
    vornValueAnim_SetSync(VORNNETMSG_ALL_CHANNELS, SyncAnim);
    vornSurface_SetSync(0, SyncSurface);
    vornSector_SetSync(0, SyncSector);
}

// Switches surface and sector syncing together by handing over the same callbacks with a new
// switch value. The animation callback set at registration is not touched, so value animations do
// not follow this switch.
void vornNetWorld_SetSync(int on)
{
    vornSurface_SetSync(on, SyncSurface);
    vornSector_SetSync(on, SyncSector);
}

// The smallest sector message: index and flags. It is enough when lights, tint, thrust and
// colormap have not changed. Returns 0 without sending when the sector is not valid.
int vornNetWorld_SendSectorFlags(vornSector* sector, int32_t target, uint32_t channelMask)
{
    if (!vornSector_IsValid(sector)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_SECTOR_FLAGS);
    // Indices are narrowed to a signed 16-bit word here and read back as one, so they have to stay
    // at or below 32767: 32768 would arrive as -32768.
    stdBytes_WriteI16(&w, static_cast<int16_t>(sector->index));
    stdBytes_WriteU32(&w, sector->flags);
    // Switching adjoins off goes plain: a later state message carries it anyway.
    return vornNetMsg_SendWritten(msg, &w, target, channelMask,
                                  (sector->flags & VORNSECTOR_ADJOINS_OFF) ? 0 : 1);
}

// Applies flags through SetSectorFlags rather than storing them directly, so that the adjoins on
// this machine are switched along with the bit.
int vornNetWorld_HandleSectorFlags(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    vornSector* sector = vornSector_GetByIndex(index);
    // Both fields are read before anything is tested, and the sector is left alone unless the read
    // and the lookup have both succeeded.
    if (!vornNetMsg_ReadAll(&r) || !sector) return 0;
    SetSectorFlags(sector, flags);
    return 1;
}

// Sends the whole changeable state of a surface, not a difference, so a later message replaces an
// earlier one completely. The adjoin flags come last because they are the one field that may be
// absent.
int vornNetWorld_SendSurface(vornSurface* surface, int32_t target, uint32_t channelMask)
{
    if (!vornSurface_IsValid(surface)) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_SURFACE);
    const tsFace& face = surface->face;
    stdBytes_WriteI16(&w, static_cast<int16_t>(surface->index));
    stdBytes_WriteU32(&w, surface->flags);
    // A material pointer means nothing on another machine, so its index goes instead, with -1 for
    // a face without a material.
    stdBytes_WriteI32(&w, face.material ? vornMaterial_GetIndex(face.material) : -1);
    stdBytes_WriteI16(&w, static_cast<int16_t>(face.cel));
    stdBytes_WriteF32(&w, face.textureOffset.x);
    stdBytes_WriteF32(&w, face.textureOffset.y);
    stdBytes_WriteF32(&w, face.extraLight);
    stdBytes_WriteI32(&w, face.type);
    stdBytes_WriteI32(&w, face.geometryMode);
    stdBytes_WriteI32(&w, face.lightingMode);
    stdBytes_WriteI32(&w, face.textureMode);
    // Nothing in the message says whether this field follows. The receiver decides by its own
    // surface, so both machines must have loaded the same level geometry.
    if (surface->adjoin) stdBytes_WriteU32(&w, surface->adjoin->flags);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Reads everything into locals, then resolves the material, then corrects the cel, and writes the
// surface last. A refusal on the way leaves the surface as it was.
int vornNetWorld_HandleSurface(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const int32_t materialIndex = stdBytes_ReadI32(&r);
    // Read as a signed word and widened, so the -1 that stands for no particular cel stays -1.
    int32_t cel = stdBytes_ReadI16(&r);
    tsVector2 offset;
    offset.x = stdBytes_ReadF32(&r);
    offset.y = stdBytes_ReadF32(&r);
    const float extraLight = stdBytes_ReadF32(&r);
    const int32_t faceType = stdBytes_ReadI32(&r);
    const int32_t geometryMode = stdBytes_ReadI32(&r);
    const int32_t lightingMode = stdBytes_ReadI32(&r);
    const int32_t textureMode = stdBytes_ReadI32(&r);
    // The lookup happens in the middle of reading because the surface decides whether one more
    // field is to be read.
    vornSurface* surface = vornSurface_GetByIndex(index);
    if (!surface) return 0;
    // The adjoin flags are there exactly when this world's surface has an adjoin.
    const uint32_t adjoinFlags = surface->adjoin ? stdBytes_ReadU32(&r) : 0;
    if (!vornNetMsg_ReadAll(&r)) return 0;
    tsMaterial* material = nullptr;
    if (materialIndex != -1)
    {
        // An index other than -1 that names no material here refuses the whole message, so the
        // face is not left without a material by mistake.
        material = vornMaterial_GetByIndex(materialIndex);
        if (!material) return 0;
    }
    // A cel that does not fit is replaced rather than refused. With a material of 4 cels, 3 is
    // kept and 4 becomes -1; without a material every cel becomes -1. The material has to be
    // resolved before this test.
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
    // The flags are stored on this world's own adjoin; when there is none, adjoinFlags is the 0
    // from above and is not used.
    if (surface->adjoin) surface->adjoin->flags = adjoinFlags;
    return 1;
}

// Sends the full sector. A current world is needed because the colormap goes as its place in that
// world's array.
int vornNetWorld_SendSector(vornSector* sector, int32_t target, uint32_t channelMask)
{
    if (!vornSector_IsValid(sector) || !vornWorld_current) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_SECTOR);
    const int32_t colormap = vornResource_SlotOf(sector->colormap, vornWorld_current->colormaps,
                                                 vornWorld_current->colormapCount);
    stdBytes_WriteI16(&w, static_cast<int16_t>(sector->index));
    // A colormap that is not found in the array has a negative slot. It goes as 0, the first
    // colormap, since the handler refuses negative numbers.
    stdBytes_WriteI16(&w, static_cast<int16_t>(colormap < 0 ? 0 : colormap));
    stdBytes_WriteU32(&w, sector->flags);
    stdBytes_WriteF32(&w, sector->ambientLight);
    stdBytes_WriteF32(&w, sector->extraLight);
    // The flags are already in the message at this point, so the reader can tell from the same bit
    // whether a thrust vector follows. Moving the flags behind it would break that.
    if (sector->flags & VORNSECTOR_THRUST) vornCodec_WriteVector(&w, sector->thrust);
    vornCodec_WriteVector(&w, sector->tint);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Takes over the full sector state. As in the flags message, the flags go through SetSectorFlags
// so that the adjoins follow.
int vornNetWorld_HandleSector(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t index = stdBytes_ReadI16(&r);
    const int16_t colormap = stdBytes_ReadI16(&r);
    const uint32_t flags = stdBytes_ReadU32(&r);
    const float ambient = stdBytes_ReadF32(&r);
    const float extra = stdBytes_ReadF32(&r);
    // Without the thrust bit there is no vector to read and the thrust becomes zero, which also
    // clears a thrust the sector had here before.
    const tsVector3 thrust = (flags & VORNSECTOR_THRUST) ? vornCodec_ReadVector(&r) : tsVector3{};
    const tsVector3 tint = vornCodec_ReadVector(&r);
    vornSector* sector = vornSector_GetByIndex(index);
    vornWorld* world = vornWorld_current;
    // The order of the tests matters: the world must be known to exist before its colormap count
    // is read, and a negative index is turned away before the cast to unsigned.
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

// The due time goes as time left, because each machine counts its own game time. An event due at
// 5000 ms, sent at 4200 ms, travels as 800; one that was due at 4100 ms travels as -100.
int vornNetWorld_SendTimedEvent(const vornTimedEvent* event, int32_t target, uint32_t channelMask)
{
    if (!event) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_TIMED_EVENT);
    stdBytes_WriteI32(&w, static_cast<int32_t>(event->dueMs - vornTime_gameTimeMs));
    for (uint32_t word : event->payload)
        stdBytes_WriteU32(&w, word);
    stdBytes_WriteI16(&w, static_cast<int16_t>(event->slot));
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Schedules the event again on this machine's clock and returns what the scheduler returns, so a 0
// may come from there as well as from the checks here.
int vornNetWorld_HandleTimedEvent(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t left = stdBytes_ReadI32(&r);
    uint32_t payload[VORNTIMEDTASK_PAYLOAD_WORDS];
    for (uint32_t& word : payload)
        word = stdBytes_ReadU32(&r);
    const int16_t slot = stdBytes_ReadI16(&r);
    // The slot must pass the range test before it is used for the lookup. Slot 0 is refused as
    // well, since TIMED_SLOT_FIRST is 1.
    if (!vornNetMsg_ReadAll(&r) || slot < TIMED_SLOT_FIRST || slot >= VORNTIMEDTASK_SLOTS) return 0;
    // The message carries data but no function, so the event can run just in a slot that already
    // has its callback on this machine.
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
    // The type is tested before the actor part is read, because other kinds of things keep other
    // data; items, for one, use thing.item.
    if (!thing || (thing->type != VORNTHING_ACTOR && thing->type != VORNTHING_PLAYER)) return nullptr;
    return thing->actor.player;
}
} // namespace

// Sends one bin of one player's inventory, all fields of the slot together, so that the receiver
// can replace its slot outright. The player is named by the index of the thing, not by a player
// number.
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
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Fills a fresh slot from the message and copies it over the bin in one assignment at the end, so
// a refused message cannot leave a bin half changed.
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
    // The bin has to be in range before it indexes the inventory. Amounts and times must be finite
    // because a NaN compares false with everything, so later comparisons with it would go wrong
    // without any sign.
    if (!vornNetMsg_ReadAll(&r) || !player || bin < 0 || bin >= VORNPLAYER_BINS || !std::isfinite(slot.amount) ||
        !std::isfinite(slot.activationTime) || !std::isfinite(slot.repeatInterval) || !std::isfinite(slot.nextFireTime))
        return 0;
    // Inventory is the host's to change: a client takes it from the host alone.
    if (vornMultiplayer_IsClient())
    {
        const vornNetMsgHooks* hooks = vornNetMsg_GetHooks();
        // The sender's net id is turned into a player number, and the host is number 0. Without
        // the hook the sender cannot be told, so a client then refuses the change.
        if (!hooks->playerOfNetId || hooks->playerOfNetId(msg->sender) != 0) return 0;
    }
    player->inventory[bin] = slot;
    return 1;
}

// --- AI blocks, value animations, keyframe tracks, cameras, palette effects, global state ----------

namespace
{
bool FiniteVector(const tsVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A thing named by its place in the array: -1 is none, anything else must be a thing in use.
bool ThingAt(int32_t index, vornThing** out)
{
    *out = nullptr;
    // Here a null thing is a success. Callers must judge by the return value and not by the
    // pointer, which is null both for none and for a bad index.
    if (index == -1) return true;
    vornThing* thing = vornThing_GetByIndex(index);
    if (!thing || thing->type == VORNTHING_FREE) return false;
    *out = thing;
    return true;
}

int32_t IndexOfThing(const vornThing* thing)
{
    return thing ? static_cast<int32_t>(thing->index) : -1;
}

void WriteRef(tByteWriter* w, const vornAIThingRef& ref)
{
    // A reference whose thing can no longer be found goes as -1, so a stale target arrives as no
    // target instead of as whatever now uses that slot.
    stdBytes_WriteI16(w, static_cast<int16_t>(vornAI_GetThing(ref) ? ref.index : -1));
}

// A remembered thing comes back as the thing now in that slot, with its signature.
bool ReadRef(tByteReader* r, vornAIThingRef* ref)
{
    // The thing is looked up before the reference is cleared, so a refused index leaves the
    // caller's reference as it was.
    vornThing* thing = nullptr;
    if (!ThingAt(stdBytes_ReadI16(r), &thing)) return false;
    *ref = vornAIThingRef{};
    if (thing) vornAI_SetThing(*ref, thing);
    return true;
}

// The general template has no body on purpose of type: float and tsVector3 are the kinds that
// exist, and a call with another type does not link. Both store the value even when they return
// false, so callers must look at the result before using it.
template <typename T> bool ReadFinite(tByteReader* r, T* out);
template <> bool ReadFinite<float>(tByteReader* r, float* out)
{
    *out = stdBytes_ReadF32(r);
    return std::isfinite(*out);
}
template <> bool ReadFinite<tsVector3>(tByteReader* r, tsVector3* out)
{
    *out = vornCodec_ReadVector(r);
    return FiniteVector(*out);
}
} // namespace

namespace
{
// The two directions of the AI block's field list: each field kind is written, or read and checked
// (non-finite numbers and things not in use are refused).
struct tWriteFields : vornCodecWriteIo
{
    // Writing cannot be refused, but the field list joins its steps with &&, so each step has to
    // yield true.
    bool Ref(vornAIThingRef& ref) { return WriteRef(w, ref), true; }
    bool Frames(vornAIActor& a)
    {
        // The count follows the array and not frameCount alone: with no array it is 0, so the
        // number written always matches the vectors that come after it.
        const uint32_t count = a.frames ? a.frameCount : 0;
        stdBytes_WriteI32(w, static_cast<int32_t>(count));
        for (uint32_t i = 0; i < count; ++i)
            vornCodec_WriteVector(w, a.frames[i]);
        return true;
    }
};

// AIBlockFields is a template on the io type, so these members are picked at compile time over any
// of the same name in the base. U32 and I32 are not redefined here because every bit pattern is a
// valid integer.
struct tReadFields : vornCodecReadIo
{
    std::vector<tsVector3> frames; // the actor's own array is replaced only when the whole block is good
    bool F32(float& v) { return ReadFinite(r, &v); }
    bool Vector(tsVector3& v) { return ReadFinite(r, &v); }
    bool Ref(vornAIThingRef& ref) { return ReadRef(r, &ref); }
    bool Frames(vornAIActor&)
    {
        // A frame takes 12 bytes. A count of 10 needs 120 bytes still unread, and with 119 left it
        // is refused before any memory is taken for it.
        const int32_t count = stdBytes_ReadI32(r);
        // The count is believed only when the message holds that many frames.
        if (!stdBytes_ReaderOk(r) || count < 0 || count > VORNAI_MAX_FRAMES ||
            static_cast<size_t>(count) * 12 > stdBytes_Remaining(r))
            return false;
        frames.resize(static_cast<size_t>(count));
        bool ok = true;
        // Reading stops at the first bad frame. That is harmless because the whole block is then
        // refused and the local list is dropped.
        for (tsVector3& f : frames)
            ok = ok && ReadFinite(r, &f);
        return ok;
    }
};

// The AI block after its thing and class, in its order: the one list both the writer and the reader
// walk, so that no field is written and not read. Where it walks to, where it looks and what it flees
// travel whatever the mode: a mode bit switched back on later finds them as they were. The instinct
// states are the class's count.
template <typename Io> bool AIBlockFields(Io& io, vornAIActor& a)
{
    // Evaluation runs from left to right and stops at the first failure, so the order written here
    // is the order in the message. A field added, removed or moved changes both directions at
    // once, but also what other machines must be able to read.
    bool ok = io.U32(a.mode) && io.U32(a.nextThinkMs) && io.Ref(a.target) && io.Vector(a.targetPosition) &&
              io.Vector(a.targetDirection) && io.I32(a.targetSight) && io.Ref(a.follow) &&
              io.Vector(a.followPosition) && io.Vector(a.followDirection) && io.I32(a.followSight) &&
              io.F32(a.targetDistance) && io.Vector(a.moveTarget) && io.Vector(a.lookDirection) &&
              io.Ref(a.fleeFrom) && io.Vector(a.homePosition) && io.Vector(a.homeLook);
    // The count itself is not in the message. It is limited to the size of the states array, and
    // the two sides agree on it as long as both have the same class under the same index.
    const uint32_t instincts = std::min<uint32_t>(a.instinctCount, VORNAICLASS_MAX_INSTINCTS);
    for (uint32_t i = 0; ok && i < instincts; ++i)
    {
        vornAIInstinctState& s = a.states[i];
        ok = io.U32(s.flags) && io.U32(s.nextRunMs) && io.F32(s.s0) && io.F32(s.s1) && io.F32(s.s2) && io.F32(s.s3);
    }
    // The frame list sits in the middle of the block. It carries its own count, so the reader
    // knows where the fields after it begin.
    ok = ok && io.U32(a.nextFireMs) && io.U32(a.moveLockMs) && io.Frames(a);
    // The rest of the block, for an actor that goes on exactly where it was.
    ok = ok && io.Vector(a.moveDirection) && io.F32(a.moveDistance) && io.F32(a.moveSpeed) &&
         io.Vector(a.heardPosition) && io.U32(a.targetCheckFrame) && io.Vector(a.targetLastSeen) &&
         io.U32(a.targetLastSeenMs) && io.Vector(a.firePoint) && io.U32(a.followCheckFrame) &&
         io.F32(a.followDistance) && io.Vector(a.followLastSeen) && io.U32(a.followLastSeenMs) &&
         io.F32(a.pendingFireSpread) && io.U32(a.pendingFireFlags) && io.I32(a.pendingFireWeapon);
    // The loop goes on after a failure without reading more, since ok stays false once it has
    // become false.
    for (int32_t& mood : a.moods)
        ok = ok && io.I32(mood);
    return ok;
}
} // namespace

// Writes the thing and the class by index ahead of the field list, because the reader needs them
// first: the thing to find the actor, the class to know how many instinct states follow.
int vornNetWorld_SendAIBlock(const vornAIActor* actor, int32_t target, uint32_t channelMask)
{
    if (!actor || !actor->thing || !actor->aiClass) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_AI_BLOCK);
    vornAIActor a = *actor; // the walk takes its fields by reference; the writer leaves them as they are
    stdBytes_WriteI16(&w, static_cast<int16_t>(a.thing->index));
    stdBytes_WriteI16(&w, static_cast<int16_t>(a.aiClass->index));
    tWriteFields io{{&w}};
    AIBlockFields(io, a);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Replaces the mind of an actor that already exists here. The thing must be in use, under AI
// control and have its actor block; the message does not create one. Times such as nextFireMs are
// taken as they were stored by the sender, not as time left.
int vornNetWorld_HandleAIBlock(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    vornThing* thing = vornThing_GetByIndex(stdBytes_ReadI16(&r));
    const int16_t classIndex = stdBytes_ReadI16(&r);
    if (!thing || thing->type == VORNTHING_FREE || thing->controlType != VORNTHING_CONTROL_AI || !thing->aiActor)
        return 0;
    vornAIClassRecord* aiClass = vornAIClass_GetByIndex(classIndex);
    if (!aiClass) return 0;
    // Everything is read into a copy; the actor changes only when the whole block is good.
    vornAIActor a = *thing->aiActor;
    a.aiClass = aiClass;
    // This has to be set before the fields are walked, because the walk uses it to decide how many
    // instinct states to read. A negative class count becomes 0 and one above the limit becomes
    // the limit.
    a.instinctCount = static_cast<uint32_t>(std::clamp(aiClass->instinctCount, 0, VORNAICLASS_MAX_INSTINCTS));
    tReadFields io{{&r}, {}};
    // On failure the copy may be partly overwritten, but it is simply dropped. Its frames pointer
    // still refers to the actor's own array, so it must not be freed here.
    if (!AIBlockFields(io, a) || !vornNetMsg_ReadAll(&r)) return 0;
    tsVector3* array = nullptr;
    if (!io.frames.empty())
    {
        // The array is taken from the host's allocator because the actor's frames are given back
        // through the same allocator. The vector in io is temporary and cannot be handed over.
        array = static_cast<tsVector3*>(stdCore_host->alloc(io.frames.size() * sizeof(tsVector3)));
        if (array) std::copy(io.frames.begin(), io.frames.end(), array);
    }
    vornAIActor& actor = *thing->aiActor;
    // The old array is released once nothing can refuse the message any more. The copy in a still
    // points to it, so its pointer is replaced before the copy is stored.
    if (actor.frames) stdCore_host->free(actor.frames);
    a.frames = array;
    // Count and capacity stay in step with the pointer. If the allocation failed, the actor gets
    // no frames, while the rest of the block is still applied.
    a.frameCount = a.frameCapacity = array ? static_cast<uint32_t>(io.frames.size()) : 0;
    a.thing = thing;
    actor = a;
    return 1;
}

// Writes the id and the flags, then just the parts the flags call for. A slot with flags 0
// therefore sends these two words alone, and the receiver takes that as the order to stop the
// animation.
int vornNetWorld_SendAnim(const vornValueAnimSlot* slot, int32_t target, uint32_t channelMask)
{
    if (!slot) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_ANIM);
    const uint32_t f = slot->flags;
    stdBytes_WriteU32(&w, slot->id);
    stdBytes_WriteU32(&w, f);
    if (f & (VORNVALUEANIM_THING_LIGHT | VORNVALUEANIM_THING_CEL))
    {
        // The signature goes along with the index because thing slots are reused: the index alone
        // could name a different thing on arrival.
        stdBytes_WriteI32(&w, vornThing_IsValid(slot->thing) ? static_cast<int32_t>(slot->thing->index) : -1);
        stdBytes_WriteU32(&w, slot->thingSignature);
    }
    // The parts follow in a set order: thing, surface, slide, cel, light, material, sector. The
    // handler walks the same order, and nothing in the message marks where a part begins.
    if (f & VORNVALUEANIM_SURFACE)
        stdBytes_WriteI32(&w, vornSurface_IsValid(slot->surface) ? static_cast<int32_t>(slot->surface->index) : -1);
    if (f & VORNVALUEANIM_SLIDE)
    {
        vornCodec_WriteVector(&w, slot->direction);
        stdBytes_WriteF32(&w, slot->speedU);
        stdBytes_WriteF32(&w, slot->speedV);
    }
    if (f & VORNVALUEANIM_CEL)
    {
        stdBytes_WriteU32(&w, slot->nextDueMs);
        stdBytes_WriteU32(&w, slot->periodMs);
        stdBytes_WriteI32(&w, slot->cel);
    }
    if (f & VORNVALUEANIM_LIGHT)
    {
        stdBytes_WriteF32(&w, slot->rate);
        stdBytes_WriteF32(&w, slot->start);
        stdBytes_WriteF32(&w, slot->target);
        stdBytes_WriteF32(&w, slot->value);
    }
    if (f & VORNVALUEANIM_MATERIAL)
        stdBytes_WriteI32(&w, slot->material ? vornMaterial_GetIndex(slot->material) : -1);
    if (f & VORNVALUEANIM_SECTOR)
        stdBytes_WriteI32(&w, vornSector_IsValid(slot->sector) ? static_cast<int32_t>(slot->sector->index) : -1);
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Builds a complete slot in a local, then puts it under its id. An id already running here is
// overwritten, so sending an animation twice does not start a second one.
int vornNetWorld_HandleAnim(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    // Starts out zeroed, because parts that the flags leave out are not read and must not hold
    // chance values when the slot is copied.
    vornValueAnimSlot s{};
    s.id = stdBytes_ReadU32(&r);
    s.flags = stdBytes_ReadU32(&r);
    const uint32_t f = s.flags;
    // Only what the starters make: a kind with its one way of changing, and the cel options.
    constexpr uint32_t KINDS[] = {
        VORNVALUEANIM_SURFACE | VORNVALUEANIM_SLIDE,      VORNVALUEANIM_HORIZON_SKY | VORNVALUEANIM_SLIDE,
        VORNVALUEANIM_CEILING_SKY | VORNVALUEANIM_SLIDE,  VORNVALUEANIM_THING_CEL | VORNVALUEANIM_CEL,
        VORNVALUEANIM_SURFACE | VORNVALUEANIM_CEL,        VORNVALUEANIM_MATERIAL | VORNVALUEANIM_CEL,
        VORNVALUEANIM_SURFACE | VORNVALUEANIM_LIGHT,      VORNVALUEANIM_SECTOR | VORNVALUEANIM_LIGHT,
        VORNVALUEANIM_THING_LIGHT | VORNVALUEANIM_LIGHT};
    constexpr uint32_t OPTIONS = VORNVALUEANIM_LOOP | VORNVALUEANIM_FIRST_CEL_1 | VORNVALUEANIM_FIRST_CEL_2 |
                                 VORNVALUEANIM_END_ON_CEL_0;
    // The flags are judged in halves: the low 16 bits may hold just the options, and the high 16
    // bits must equal one entry of the table. A surface with slide passes, a surface with slide
    // and light together matches no entry and is refused. Flags of 0 pass as the stop message.
    bool ok = f == 0 || ((f & 0xFFFF & ~OPTIONS) == 0 && std::find(std::begin(KINDS), std::end(KINDS),
                                                                    f & 0xFFFF0000u) != std::end(KINDS));
    if (f & (VORNVALUEANIM_THING_LIGHT | VORNVALUEANIM_THING_CEL))
    {
        vornThing* thing = vornThing_GetByIndex(stdBytes_ReadI32(&r));
        s.thingSignature = stdBytes_ReadU32(&r);
        // The thing must be the one the slot was started on: its slot and its signature. The kind's
        // check above still stands.
        ok = ok && thing && thing->type != VORNTHING_FREE && thing->signature == s.thingSignature;
        s.thing = thing;
        if (ok && (f & VORNVALUEANIM_THING_CEL))
        {
            // A cel animation on a thing works on its sprite, so a model is refused. The material
            // is taken from the sprite here and is not part of the message.
            ok = thing->render.kind == TS_THING_SPRITE && thing->render.sprite;
            if (ok) s.material = thing->render.sprite->face.material;
        }
    }
    if (ok && (f & VORNVALUEANIM_SURFACE))
    {
        s.surface = vornSurface_GetByIndex(stdBytes_ReadI32(&r));
        ok = s.surface != nullptr;
        // This is the material of the face as it stands in this world, and it may be null. That is
        // accepted for a slide or a light; for a cel animation the later check refuses it.
        if (ok) s.material = s.surface->face.material;
    }
    if (ok && (f & VORNVALUEANIM_SLIDE))
        ok = ReadFinite(&r, &s.direction) && ReadFinite(&r, &s.speedU) && ReadFinite(&r, &s.speedV);
    if (ok && (f & VORNVALUEANIM_CEL))
    {
        s.nextDueMs = stdBytes_ReadU32(&r);
        s.periodMs = stdBytes_ReadU32(&r);
        s.cel = stdBytes_ReadI32(&r);
        // Just the lower bound can be tested here. The upper one needs the material, and for a
        // material animation its index comes later in the message.
        ok = s.cel >= 0;
    }
    if (ok && (f & VORNVALUEANIM_LIGHT))
        ok = ReadFinite(&r, &s.rate) && ReadFinite(&r, &s.start) && ReadFinite(&r, &s.target) &&
             ReadFinite(&r, &s.value);
    if (ok && (f & VORNVALUEANIM_MATERIAL))
    {
        s.material = vornMaterial_GetByIndex(stdBytes_ReadI32(&r));
        ok = s.material != nullptr;
    }
    if (ok && (f & VORNVALUEANIM_SECTOR))
    {
        s.sector = vornSector_GetByIndex(stdBytes_ReadI32(&r));
        ok = s.sector != nullptr;
    }
    // A cel animation steps a material's cels: it needs one, and a cel it has.
    if (ok && (f & VORNVALUEANIM_CEL)) ok = s.material && s.cel < s.material->celCount;
    if (!ok || !vornNetMsg_ReadAll(&r)) return 0;
    vornValueAnimSlot* slot = vornValueAnim_FindById(s.id);
    // A stop for an id that is not running here counts as success, since the wanted state already
    // holds.
    if (f == 0)
    {
        if (slot) vornValueAnim_Stop(slot);
        return 1;
    }
    // A new slot is taken only for an unknown id. When none is to be had, the message is refused
    // with nothing changed.
    if (!slot) slot = vornValueAnim_AllocSlot();
    if (!slot) return 0;
    *slot = s;
    return 1;
}

// Sends the tracks of a thing's mixer and, when the thing has a puppet state, the words that say
// which track plays which part. Returns 0 for a thing without a mixer.
int vornNetWorld_SendPuppetTracks(vornThing* thing, int32_t target, uint32_t channelMask)
{
    const tsPuppet* mixer = vornThing_IsValid(thing) ? thing->render.puppet : nullptr;
    if (!mixer) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_PUPPET_TRACKS);
    stdBytes_WriteI32(&w, static_cast<int32_t>(thing->index));
    for (const tsPuppetTrack& t : mixer->tracks)
    {
        // A zero word stands for an unused track, and a track without a keyframe is sent the same
        // way. The reader skips the body on zero, just as the next line does here.
        stdBytes_WriteU32(&w, t.keyframe ? t.flags : 0);
        if (!t.flags || !t.keyframe) continue;
        // The keyframe goes by index beside the track, because the track itself holds a pointer.
        vornCodec_WriteTrack(&w, t, vornPuppet_GetKeyframeIndex(t.keyframe));
        // A fade under way and the play handle go on as they were.
        stdBytes_WriteF32(&w, t.fadeSpeed);
        stdBytes_WriteI32(&w, t.callerWord);
    }
    if (const vornPuppetState* state = thing->puppet)
    {
        stdBytes_WriteU32(&w, state->lastActionMs);
        stdBytes_WriteI16(&w, static_cast<int16_t>(state->baseMode));
        stdBytes_WriteI16(&w, static_cast<int16_t>(state->swimming));
        stdBytes_WriteI32(&w, state->currentSubmode);
        stdBytes_WriteI32(&w, state->motionTrack);
        stdBytes_WriteI32(&w, state->spareTrack);
        stdBytes_WriteI32(&w, state->fidgetTrack);
    }
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Rebuilds the mixer from the message. Tracks are gathered in a local array first, so the thing
// goes on playing its old tracks if any part is refused.
int vornNetWorld_HandlePuppetTracks(vornNetMsg* msg)
{
    // The nine lowest bits are accepted; a track with any higher bit, such as 0x200, refuses the
    // message.
    constexpr uint32_t KNOWN_TRACK_FLAGS = 0x1FF;
    tByteReader r = vornNetMsg_Reader(msg);
    vornThing* thing = vornThing_GetByIndex(stdBytes_ReadI32(&r));
    tsPuppet* mixer = thing && thing->type != VORNTHING_FREE ? thing->render.puppet : nullptr;
    // All three are needed later: the mixer for the tracks, the puppet state for its words, and
    // the animation class for the table the current entry points into.
    if (!mixer || !thing->animClass || !thing->puppet) return 0;
    tsPuppetTrack tracks[TSPUPPET_MAX_TRACKS]{};
    bool ok = true;
    for (tsPuppetTrack& t : tracks)
    {
        t.flags = stdBytes_ReadU32(&r);
        if (!t.flags) continue;
        int32_t keyframe = 0;
        const bool finite = vornCodec_ReadTrack(&r, &t, &keyframe) && ReadFinite(&r, &t.fadeSpeed);
        t.keyframe = vornPuppet_GetKeyframeByIndex(keyframe);
        // Failures are collected instead of returned at once, and one bad track refuses them all.
        ok = ok && finite && t.keyframe && !(t.flags & ~KNOWN_TRACK_FLAGS);
        t.callerWord = stdBytes_ReadI32(&r);
        // A function pointer cannot travel, so each used track gets this machine's marker
        // callback.
        t.callback = vornPuppet_MarkerCallback;
    }
    const uint32_t lastAction = stdBytes_ReadU32(&r);
    const int16_t armed = stdBytes_ReadI16(&r);
    const int16_t swimming = stdBytes_ReadI16(&r);
    const int32_t submode = stdBytes_ReadI32(&r);
    int32_t trackWords[3];
    for (int32_t& word : trackWords)
    {
        word = stdBytes_ReadI32(&r);
        // Each word is a track number or -1, so it can later be used as an index into the mixer's
        // tracks once -1 has been ruled out.
        ok = ok && word >= -1 && word < TSPUPPET_MAX_TRACKS;
    }
    // The base mode must lie below the swim mode, as swimming comes in its own word of 0 or 1. The
    // submode is checked because it indexes the mode table below.
    if (!ok || !vornNetMsg_ReadAll(&r) || armed < 0 || armed >= VORNPUPPET_SWIM_MODE || swimming < 0 ||
        swimming > 1 || submode < 0 || submode >= VORNPUPPET_SUBMODES)
        return 0;
    // The mixer is set up afresh before the tracks are copied in; the other way round, the setup
    // would come after them and could undo them.
    tsPuppet_Init(mixer, &thing->render);
    std::copy(std::begin(tracks), std::end(tracks), mixer->tracks);
    vornPuppetState* state = thing->puppet;
    // Mode and swimming go through their setters first. The fields written directly afterwards
    // then hold the message's values, whatever the setters did to them.
    vornPuppet_SetArmedMode(thing, armed);
    vornPuppet_SetSwimming(thing, swimming);
    state->lastActionMs = lastAction;
    state->currentSubmode = submode;
    // The entry is a pointer, so it is worked out again from this thing's own class. The current
    // mode is not in the message, which is why it is read after the setters; a mode outside the
    // table gives no entry.
    state->currentEntry = state->currentMode >= 0 && state->currentMode < VORNPUPPET_MODES
                              ? &thing->animClass->modes[state->currentMode][submode]
                              : nullptr;
    state->motionTrack = trackWords[0];
    state->spareTrack = trackWords[1];
    state->fidgetTrack = trackWords[2];
    return 1;
}

// Sends the view: which camera slot is current, the shake with its decay, the focus things and fov
// of every slot, and the local player's two tint effects.
int vornNetWorld_SendCamera(int32_t target, uint32_t channelMask)
{
    const int current = vornCamera_GetSlotIndex(vornCamera_current);
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_CAMERA);
    stdBytes_WriteI16(&w, static_cast<int16_t>(current));
    stdBytes_WriteI32(&w, vornCamera_GetStateFlags());
    stdBytes_WriteI32(&w, vornCamera_GetCycleIndex());
    tsVector3 shakePosition, shakeAngles;
    float positionDecay = 0, angleDecay = 0;
    vornCamera_GetPovShake(&shakePosition, &shakeAngles);
    vornCamera_GetPovShakeDecay(&positionDecay, &angleDecay);
    vornCodec_WriteVector(&w, shakePosition);
    vornCodec_WriteVector(&w, shakeAngles);
    stdBytes_WriteF32(&w, positionDecay);
    stdBytes_WriteF32(&w, angleDecay);
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        const vornCameraRec* camera = vornCamera_GetSlot(i);
        stdBytes_WriteI32(&w, IndexOfThing(vornCamera_GetPrimaryFocus(camera)));
        stdBytes_WriteI32(&w, IndexOfThing(vornCamera_GetSecondaryFocus(camera)));
        stdBytes_WriteF32(&w, camera->fov);
    }
    const vornPlayerInfo* local = vornPlayer_local;
    // With no local player, -1 goes in place of each effect, a value the handler accepts.
    stdBytes_WriteI16(&w, static_cast<int16_t>(local ? local->tintEffect : -1));
    stdBytes_WriteI16(&w, static_cast<int16_t>(local ? local->sectorTintEffect : -1));
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Reads the whole view into locals, checks it, and then sets it slot by slot. The number of slots
// is not in the message, so both sides must be built with the same VORNCAMERA_SLOTS.
int vornNetWorld_HandleCamera(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    vornCameraRec* current = vornCamera_GetSlot(stdBytes_ReadI16(&r));
    const int32_t stateFlags = stdBytes_ReadI32(&r);
    const int32_t cycle = stdBytes_ReadI32(&r);
    tsVector3 shakePosition{}, shakeAngles{};
    float positionDecay = 0, angleDecay = 0;
    bool ok = ReadFinite(&r, &shakePosition) && ReadFinite(&r, &shakeAngles) && ReadFinite(&r, &positionDecay) &&
              ReadFinite(&r, &angleDecay);
    vornThing* focus[VORNCAMERA_SLOTS][2] = {};
    float fov[VORNCAMERA_SLOTS] = {};
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        // The call stands to the left of ok so that it is carried out even after an earlier
        // failure, and both focus words are read on each pass.
        ok = ThingAt(stdBytes_ReadI32(&r), &focus[i][0]) && ok;
        ok = ThingAt(stdBytes_ReadI32(&r), &focus[i][1]) && ok;
        // A slot never set up has no fov (0).
        ok = ReadFinite(&r, &fov[i]) && fov[i] >= 0.0f && fov[i] < 180.0f && ok;
    }
    const int16_t tint = stdBytes_ReadI16(&r);
    const int16_t sectorTint = stdBytes_ReadI16(&r);
    // Accepts -1 for no effect up to the last effect slot, so the stored numbers can serve as slot
    // numbers.
    auto effectOk = [](int16_t e) { return e >= -1 && e < STDPALEFFECTS_NUM_SLOTS; };
    // The camera that is to become current must exist and have a kind other than 0, which keeps a
    // slot never set up from being chosen.
    if (!ok || !vornNetMsg_ReadAll(&r) || !current || !current->kind || stateFlags < 0 || stateFlags > 2 ||
        cycle < 0 || cycle > 1 || !effectOk(tint) || !effectOk(sectorTint))
        return 0;
    vornCamera_SetStateFlags(stateFlags);
    vornCamera_SetCycleIndex(cycle);
    vornCamera_SetPovShake(&shakePosition, &shakeAngles, positionDecay, angleDecay);
    for (int i = 0; i < VORNCAMERA_SLOTS; ++i)
    {
        vornCameraRec* camera = vornCamera_GetSlot(i);
        vornCamera_SetFocus(camera, focus[i][0], focus[i][1]);
        camera->fov = fov[i];
    }
    // Without a local player the two tints are dropped, and the rest of the message still applies.
    if (vornPlayer_local)
    {
        vornPlayer_local->tintEffect = tint;
        vornPlayer_local->sectorTintEffect = sectorTint;
    }
    // The saved camera wins over whichever one this world made current.
    vornCamera_current = nullptr;
    // With the current camera cleared first, this call starts from none, even when the saved
    // camera was already the current one.
    vornCamera_SetCurrent(current);
    return 1;
}

// Sends the palette effect stages and each effect slot, in slot order. The count of used slots
// goes first as a cross-check for the reader, which does not need it to find its way.
int vornNetWorld_SendPalEffects(int32_t target, uint32_t channelMask)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_PAL_EFFECTS);
    stdBytes_WriteI16(&w, static_cast<int16_t>(stdPalEffects_GetUsedCount()));
    const tPalEffectState* state = stdPalEffects_GetState();
    for (int32_t enabled : state->enabled)
        stdBytes_WriteU8(&w, enabled ? 1 : 0);
    for (int i = 0; i < STDPALEFFECTS_NUM_SLOTS; ++i)
    {
        const int owner = stdPalEffects_GetOwner(i);
        const tPalEffect* p = stdPalEffects_GetEffect(i);
        const bool used = stdPalEffects_IsUsed(i) != 0;
        // Every slot sends this word, used or not, so the slot number follows from the position.
        // An unused slot ends here.
        stdBytes_WriteI16(&w, used ? 1 : 0);
        if (!used) continue;
        // The three filters are packed as bits: filters set for 0 and 2 but not for 1 give 0x5.
        stdBytes_WriteI16(&w, static_cast<int16_t>((p->filter[0] ? 0x1 : 0) | (p->filter[1] ? 0x2 : 0) |
                                                   (p->filter[2] ? 0x4 : 0)));
        // The components go in the order 0, 2, 1, here and for add below. The handler reads them
        // back in that order, so a change on one side alone would swap two colours.
        stdBytes_WriteF32(&w, p->tint[0]);
        stdBytes_WriteF32(&w, p->tint[2]);
        stdBytes_WriteF32(&w, p->tint[1]);
        stdBytes_WriteI32(&w, p->add[0]);
        stdBytes_WriteI32(&w, p->add[2]);
        stdBytes_WriteI32(&w, p->add[1]);
        stdBytes_WriteF32(&w, p->fade);
        stdBytes_WriteI16(&w, static_cast<int16_t>(owner));
    }
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Fills a local table of all slots first and applies it afterwards, so a damaged message does not
// leave the screen with half of its effects changed.
int vornNetWorld_HandlePalEffects(vornNetMsg* msg)
{
    struct tSlot
    {
        bool used;
        int owner;
        tPalEffect params;
    };
    tByteReader r = vornNetMsg_Reader(msg);
    const int16_t count = stdBytes_ReadI16(&r);
    int32_t enabled[STDPALEFFECTS_NUM_STAGES];
    bool ok = true;
    for (int32_t& e : enabled)
    {
        const uint8_t b = stdBytes_ReadU8(&r);
        ok = ok && b <= 1;
        e = b;
    }
    tSlot slots[STDPALEFFECTS_NUM_SLOTS]{};
    int used = 0;
    for (tSlot& s : slots)
    {
        const int16_t flag = stdBytes_ReadI16(&r);
        ok = ok && (flag == 0 || flag == 1);
        s.used = flag == 1;
        // After a failure nothing more is read from the slots; the message is already lost, and
        // the count of used slots no longer matters.
        if (!ok || !s.used) continue;
        ++used;
        const int16_t filter = stdBytes_ReadI16(&r);
        // Just the three filter bits may be set; a value of 0x8, for example, refuses the message.
        ok = (filter & ~0x7) == 0;
        tPalEffect& p = s.params;
        p.filter[0] = filter & 0x1 ? 1 : 0;
        p.filter[1] = filter & 0x2 ? 1 : 0;
        p.filter[2] = filter & 0x4 ? 1 : 0;
        ok = ok && ReadFinite(&r, &p.tint[0]) && ReadFinite(&r, &p.tint[2]) && ReadFinite(&r, &p.tint[1]);
        p.add[0] = stdBytes_ReadI32(&r);
        p.add[2] = stdBytes_ReadI32(&r);
        p.add[1] = stdBytes_ReadI32(&r);
        ok = ok && ReadFinite(&r, &p.fade);
        s.owner = stdBytes_ReadI16(&r);
    }
    // The count is the number of used slots the message carries, or the message is damaged.
    if (!ok || !vornNetMsg_ReadAll(&r) || count != used) return 0;
    // The four stages are spelled out, so a change to STDPALEFFECTS_NUM_STAGES has to be made in
    // this call too.
    stdPalEffects_EnableStages(enabled[0], enabled[1], enabled[2], enabled[3]);
    for (int i = 0; i < STDPALEFFECTS_NUM_SLOTS; ++i)
    {
        // This runs for unused slots as well, so an effect that is active here but not in the
        // message is ended. The parameters are copied after the slot has been marked, so that they
        // are the last thing written to it.
        stdPalEffects_SetUsed(i, slots[i].used, slots[i].owner);
        if (!slots[i].used) continue;
        tPalEffect* p = stdPalEffects_GetEffect(i);
        *p = slots[i].params;
    }
    // The palette is refreshed once, after all slots are in place, rather than after each effect.
    stdPalEffects_RefreshPalette();
    return 1;
}

// Sends the state that belongs to no single thing: master cog, weapon timing, the local player's
// selected bins, inventory switches and bar, render effects and music. The module states are
// fetched as plain structs and written field by field.
int vornNetWorld_SendGlobalState(int32_t target, uint32_t channelMask)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETWORLD_MSG_GLOBAL_STATE);
    const vornCogInstance* master = vornCog_masterCog;
    stdBytes_WriteI32(&w, master ? master->index : -1);
    vornWeaponSyncState weapon{};
    vornWeapon_GetSyncState(&weapon);
    for (int i = 0; i < VORNWEAPON_MODES; ++i)
    {
        stdBytes_WriteU32(&w, weapon.held[i]);
        stdBytes_WriteF32(&w, weapon.fireStart[i]);
    }
    stdBytes_WriteI32(&w, weapon.pendingArgument);
    stdBytes_WriteF32(&w, weapon.previousShot);
    stdBytes_WriteF32(&w, weapon.nextFire);
    stdBytes_WriteF32(&w, weapon.mountWait);
    stdBytes_WriteU32(&w, weapon.mounting);
    stdBytes_WriteF32(&w, weapon.interval);
    stdBytes_WriteI32(&w, weapon.currentMode);
    stdBytes_WriteI32(&w, weapon.pendingBin);
    const vornPlayerInfo* local = vornPlayer_local;
    // These three go as -1 when there is no local player, which the reader accepts as nothing
    // selected.
    stdBytes_WriteI32(&w, local ? local->currentItem : -1);
    stdBytes_WriteI32(&w, local ? local->currentWeapon : -1);
    stdBytes_WriteI32(&w, local ? local->currentPower : -1);
    vornInventorySyncState inventory{};
    vornInventory_GetSyncState(&inventory);
    for (int32_t pressed : inventory.pressed)
        stdBytes_WriteI32(&w, pressed);
    stdBytes_WriteI32(&w, inventory.itemInUse);
    stdBytes_WriteI32(&w, inventory.powerInUse);
    stdBytes_WriteI32(&w, inventory.newGame);
    stdBytes_WriteI32(&w, vornInventory_bar.showItems);
    stdBytes_WriteI32(&w, vornInventory_bar.showPowers);
    stdBytes_WriteI32(&w, vornInventory_bar.close);
    vornRenderSyncState render{};
    vornRender_GetSyncState(&render);
    stdBytes_WriteI32(&w, render.irOn);
    stdBytes_WriteF32(&w, render.irSurface);
    stdBytes_WriteF32(&w, render.irThing);
    stdBytes_WriteI32(&w, render.wobbling);
    vornMusicState music{};
    vornMusic_GetState(&music);
    stdBytes_WriteU8(&w, music.playing ? 1 : 0);
    stdBytes_WriteF32(&w, music.scriptVolume);
    // Track numbers follow just while music plays. Three bytes go, the first two alike; the
    // handler restores from the second and third.
    if (music.playing)
    {
        stdBytes_WriteU8(&w, static_cast<uint8_t>(music.firstTrack));
        stdBytes_WriteU8(&w, static_cast<uint8_t>(music.firstTrack));
        stdBytes_WriteU8(&w, static_cast<uint8_t>(music.lastTrack));
    }
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

// Reads everything into locals and module structs, and hands them to their modules after the last
// check. Since the setters come at the end, a refused message leaves weapons, inventory, render
// and music untouched together.
int vornNetWorld_HandleGlobalState(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t masterIndex = stdBytes_ReadI32(&r);
    vornCogInstance* master = masterIndex == -1 ? nullptr : vornCog_GetInstance(masterIndex);
    // An index of -1 is a valid message for no master cog; any other index must name a cog that
    // exists here.
    bool ok = masterIndex == -1 || master;
    vornWeaponSyncState weapon{};
    for (int i = 0; i < VORNWEAPON_MODES; ++i)
    {
        weapon.held[i] = stdBytes_ReadU32(&r);
        // The read stands before ok so that it happens on every pass, which keeps the fields after
        // it lined up.
        ok = ReadFinite(&r, &weapon.fireStart[i]) && ok;
    }
    weapon.pendingArgument = stdBytes_ReadI32(&r);
    ok = ReadFinite(&r, &weapon.previousShot) && ReadFinite(&r, &weapon.nextFire) &&
         ReadFinite(&r, &weapon.mountWait) && ok;
    weapon.mounting = stdBytes_ReadU32(&r);
    ok = ReadFinite(&r, &weapon.interval) && ok;
    weapon.currentMode = stdBytes_ReadI32(&r);
    weapon.pendingBin = stdBytes_ReadI32(&r);
    // A bin is -1 for none or a valid place in the inventory, because these numbers are later used
    // to pick a bin.
    auto binOk = [](int32_t bin) { return bin >= -1 && bin < VORNPLAYER_BINS; };
    ok = ok && weapon.currentMode >= -1 && weapon.currentMode < VORNWEAPON_MODES && binOk(weapon.pendingBin);
    int32_t current[3];
    for (int32_t& bin : current)
    {
        bin = stdBytes_ReadI32(&r);
        ok = ok && binOk(bin);
    }
    // The switches are 0 or 1; anything else is damage.
    auto flag = [&ok, &r]
    {
        // Reads the next word and records a bad one in ok, so the switches can be assigned one
        // after the other without a test at each. The calls must stay in message order.
        const int32_t v = stdBytes_ReadI32(&r);
        ok = ok && (v == 0 || v == 1);
        return v;
    };
    vornInventorySyncState inventory{};
    for (int32_t& pressed : inventory.pressed)
        pressed = flag();
    inventory.itemInUse = flag();
    inventory.powerInUse = flag();
    inventory.newGame = flag();
    vornInventoryBar bar;
    bar.showItems = flag();
    bar.showPowers = flag();
    bar.close = flag();
    vornRenderSyncState render{};
    render.irOn = flag();
    ok = ReadFinite(&r, &render.irSurface) && ReadFinite(&r, &render.irThing) && ok;
    render.wobbling = flag();
    const uint8_t playing = stdBytes_ReadU8(&r);
    float scriptVolume = 0;
    ok = ReadFinite(&r, &scriptVolume) && ok && playing <= 1;
    uint8_t tracks[3] = {0, 0, 0};
    // A playing byte above 1 also leads into this loop, but ok is false by then and the message is
    // refused below.
    if (playing)
        for (uint8_t& t : tracks)
            t = stdBytes_ReadU8(&r);
    if (!ok || !vornNetMsg_ReadAll(&r)) return 0;
    vornCog_masterCog = master;
    vornWeapon_SetSyncState(&weapon);
    if (vornPlayer_local)
    {
        vornPlayer_local->currentItem = current[0];
        vornPlayer_local->currentWeapon = current[1];
        vornPlayer_local->currentPower = current[2];
    }
    vornInventory_SetSyncState(&inventory);
    vornInventory_bar = bar;
    vornRender_SetSyncState(&render);
    vornMusic_SetScriptVolume(scriptVolume);
    // This is called for silence as well: with playing 0 the tracks are all 0, and the call tells
    // the music module that nothing is to play.
    vornMusic_Restore(playing, tracks[1], tracks[2]);
    return 1;
}

// --- the shared state as text ------------------------------------------------------------------

namespace
{
// A number as text at a fixed precision, where a value that rounds to zero is "0" whatever its sign:
// two machines may reach the same rest from either side of it.
std::string Num(float v, int decimals)
{
    // Large enough for the longest finite float at the 3 decimals used here: a sign, 39 digits, a
    // point and 3 decimals make 44 characters, and the end mark makes 45.
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
    // The test is made on the printed text, after rounding. With 2 decimals, -0.004 prints as
    // -0.00, has no digit from 1 to 9, and loses its sign; -0.006 prints as -0.01 and keeps it.
    bool zero = true;
    for (const char* c = text; *c; ++c)
        if (*c >= '1' && *c <= '9') zero = false;
    if (zero && text[0] == '-') return text + 1;
    return text;
}

std::string Vec(const tsVector3& v, int decimals)
{
    // There are no blanks inside a vector, so it stays one field in a line whose fields are parted
    // by blanks.
    return "(" + Num(v.x, decimals) + "/" + Num(v.y, decimals) + "/" + Num(v.z, decimals) + ")";
}

std::string Narrow(const char16_t* text, int size)
{
    std::string out;
    // Stops at the end mark or at size, whichever comes first, so a name that fills its array
    // without an end mark is not read past its end. Each 16-bit unit outside ASCII becomes one
    // question mark.
    for (int i = 0; i < size && text[i]; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

// Whether a thing is part of the state the session shares. Left out, each by design this machine's
// own: cameras (each machine's view); weapons (a fired projectile flies on each machine from the fire
// message, for a moment, and its effects reach the world as their own messages); debris, explosions
// and particles (the effects of those shots and hits, made and timed on each machine).
bool Shared(const vornThing& thing)
{
    switch (thing.type)
    {
    case VORNTHING_FREE:
    case VORNTHING_CAMERA:
    case VORNTHING_WEAPON:
    case VORNTHING_DEBRIS:
    case VORNTHING_EXPLOSION:
    case VORNTHING_PARTICLE:
        return false;
    // A type not listed above counts as shared, so a new kind that is local to each machine must
    // be added to the list.
    default:
        return true;
    }
}

// What a thing stands on: a surface by index, a thing by network id.
std::string Attachment(const vornThing& thing)
{
    if (!thing.attachFlags) return "-";
    std::string out = Hex(thing.attachFlags);
    // The flags tell what attachedTo points to, and the cast relies on them, with the surface flag
    // tested first. Flags without a pointer print as the bare number.
    if ((thing.attachFlags & VORNTHING_ON_SURFACE) && thing.attachedTo)
        out += ":surface" + std::to_string(static_cast<const vornSurface*>(thing.attachedTo)->index);
    else if ((thing.attachFlags & (VORNTHING_ON_THING | VORNTHING_ON_FACE | VORNTHING_HELD)) && thing.attachedTo)
        out += ":thing" + std::to_string(static_cast<const vornThing*>(thing.attachedTo)->netId);
    return out;
}

// Formats one thing as a line of named fields. A missing template, model or sound class prints as
// a dash and a missing sector as -1, so those fields keep their place and two dumps can be
// compared line by line.
std::string ThingLine(const vornThing& thing)
{
    tsVector3 angles;
    vornNetThing_Angles(&thing.orientation, &angles);
    std::string out = "thing " + std::to_string(thing.netId) + " type=" + std::to_string(thing.type);
    out += std::string(" templ=") + (thing.templ ? thing.templ->name : "-");
    out += std::string(" model=") +
           (thing.render.kind == TS_THING_MODEL && thing.render.model ? thing.render.model->name : "-");
    out += std::string(" snd=") + (thing.soundClass ? thing.soundClass->name : "-");
    out += " sector=" + std::to_string(thing.sector ? static_cast<int>(thing.sector->index) : -1);
    // Rounding hides small drift between machines: 1.234 and 1.231 both print as 1.23. Values on
    // either side of a rounding step still differ.
    out += " pos=" + Vec(thing.position, 2) + " pyr=" + Vec(angles, 1);
    // Who drives the thing is each machine's own knowledge.
    out += " flags=" + Hex(thing.flags & ~VORNTHING_REMOTE);
    out += " attach=" + Attachment(thing);
    out += " light=" + Num(thing.light, 2) + " geo=" + std::to_string(thing.render.geometryMode);
    if (thing.type == VORNTHING_ACTOR || thing.type == VORNTHING_PLAYER || thing.type == VORNTHING_CORPSE)
        out += " health=" + Num(thing.actor.health, 1) + "/" + Num(thing.actor.maxHealth, 1) +
               " typeflags=" + Hex(thing.actor.typeFlags);
    if (thing.type == VORNTHING_ITEM)
    {
        out += " typeflags=" + Hex(thing.item.typeFlags);
        // The count is limited to the array's size before it is used. Bins 3 and 7 holding 1 and
        // 25 print as backpack=3:1.0,7:25.0, and an empty backpack leaves the field out.
        const uint32_t count = std::min<uint32_t>(thing.item.backpackCount, VORNTHING_BACKPACK_SIZE);
        for (uint32_t i = 0; i < count; ++i)
            out += (i ? "," : " backpack=") + std::to_string(thing.item.backpack[i].bin) + ":" +
                   Num(thing.item.backpack[i].amount, 1);
    }
    return out;
}
} // namespace

// Writes the shared state of the current world through the callback, one call for each line:
// level, game, players, things, sectors, surfaces. Nothing is changed on the way.
void vornNetWorld_DumpState(void (*line)(const char* text, void* context), void* context)
{
    const vornWorld* world = vornWorld_current;
    // The text belongs to a string that lives until the call returns, so a callback that wants to
    // keep the line has to copy it.
    auto put = [&](const std::string& text) { line(text.c_str(), context); };
    if (!world)
    {
        put("no world");
        return;
    }
    put(std::string("level ") + world->fileName);

    // The host's settings and player table, which message 32 mirrors on every machine.
    std::string teams;
    // The upper bound is included, so there is one score more than VORNMULTIPLAYER_TEAMS_COUNT,
    // beginning with index 0.
    for (int t = 0; t <= VORNMULTIPLAYER_TEAMS_COUNT; ++t)
        teams += (t ? "," : "") + std::to_string(vornMultiplayer_teamScores[t]);
    put("game flags=" + Hex(vornMultiplayer_gameFlags) + " players=" + std::to_string(vornPlayer_count) +
        " teams=" + teams);
    for (int i = 0; i < vornPlayer_count && i < VORNPLAYER_MAX; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        put("player " + std::to_string(i) + " flags=" + Hex(p.flags) + " netid=" + std::to_string(p.netId) +
            " name=" + Narrow(p.name, VORNPLAYER_NAME_SIZE) + " team=" + std::to_string(p.team) +
            " kills=" + std::to_string(p.kills) + " killed=" + std::to_string(p.killed) +
            " suicides=" + std::to_string(p.suicides) + " score=" + std::to_string(p.score) +
            " thing=" + (p.thing ? std::to_string(p.thing->netId) : std::string("-")));
    }

    // Things by network id: a thing made during play has its maker's id, whatever its slot here.
    std::vector<const vornThing*> things;
    // highestThing is an index and not a count, hence the inclusive test; the capacity is a second
    // limit on the same walk.
    for (int32_t i = 0; i <= world->highestThing && i < static_cast<int32_t>(world->thingCapacity); ++i)
        if (Shared(world->things[i])) things.push_back(&world->things[i]);
    // Slot order can differ between machines, so the things are sorted by the id they share. The
    // pointers are sorted, and the world's array stays as it is.
    std::sort(things.begin(), things.end(),
              [](const vornThing* a, const vornThing* b) { return a->netId < b->netId; });
    for (const vornThing* thing : things)
        put(ThingLine(*thing));

    // Sectors and surfaces as scripts leave them; the changed mark is the host's note of what a joiner
    // must be sent.
    for (uint32_t i = 0; i < world->sectorCount; ++i)
    {
        const vornSector& s = world->sectors[i];
        // The colormap is printed as its place in the world's array, since an address would differ
        // from machine to machine.
        const int32_t colormap = vornResource_SlotOf(s.colormap, world->colormaps, world->colormapCount);
        put("sector " + std::to_string(i) + " flags=" + Hex(s.flags & ~VORNSECTOR_CHANGED) +
            " ambient=" + Num(s.ambientLight, 3) + " extra=" + Num(s.extraLight, 3) + " tint=" + Vec(s.tint, 3) +
            " thrust=" + Vec(s.thrust, 3) + " colormap=" + std::to_string(colormap));
    }
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
    {
        const vornSurface& s = world->surfaces[i];
        const tsFace& f = s.face;
        // The changed mark is masked out for the reason given for sectors. Material goes by name,
        // and a surface without an adjoin prints a dash, which tells it apart from an adjoin whose
        // flags are 0.
        put("surface " + std::to_string(i) + " flags=" + Hex(s.flags & ~VORNSURFACE_CHANGED) +
            " material=" + (f.material ? f.material->name : "-") + " cel=" + std::to_string(f.cel) +
            " offset=(" + Num(f.textureOffset.x, 3) + "/" + Num(f.textureOffset.y, 3) + ")" +
            " extra=" + Num(f.extraLight, 3) + " face=" + std::to_string(f.type) + "/" +
            std::to_string(f.geometryMode) + "/" + std::to_string(f.lightingMode) + "/" +
            std::to_string(f.textureMode) + " adjoin=" + (s.adjoin ? Hex(s.adjoin->flags) : std::string("-")));
    }
}
