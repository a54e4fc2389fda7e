#include "vornNetCog.h"

#include "vornCog.h"
#include "vornCogTypes.h"
#include "vornNetThing.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"

#include <cstring>

namespace
{
constexpr uint32_t MESSAGE_LENGTH = 34;

bool IsNumeric(int32_t type)
{
    return type == VORNCOG_TYPE_INT || type == VORNCOG_TYPE_FLEX || type == VORNCOG_TYPE_VECTOR;
}

bool IsKnownType(int32_t type)
{
    return type >= VORNCOG_TYPE_VERB && type <= VORNCOG_TYPE_VECTOR;
}

int32_t ThingIdOf(int32_t type, int32_t index)
{
    if (type != VORNCOG_KIND_THING) return index;
    const vornThing* thing = vornThing_GetByIndex(index);
    return thing ? static_cast<int32_t>(thing->netId) : -1;
}

// A sender or source named by the peer must be one this world has; a thing comes back as its index.
bool Resolve(int32_t type, int32_t* value)
{
    switch (type)
    {
    case VORNCOG_KIND_NONE: return true;
    case VORNCOG_KIND_THING:
    {
        const vornThing* thing = vornThing_GetById(*value);
        if (thing) *value = static_cast<int32_t>(thing->index);
        return true; // an unknown id is kept: the scripts check things at use
    }
    case VORNCOG_KIND_SECTOR: return vornSector_GetByIndex(*value) != nullptr;
    case VORNCOG_KIND_SURFACE: return vornSurface_GetByIndex(*value) != nullptr;
    case VORNCOG_KIND_COG: return vornCog_GetInstance(*value) != nullptr;
    default: return false;
    }
}

// A touch goes out plain where it comes again while it lasts: a thing pushed against reports it every
// frame, a surface every half second. A player walking over an item reports it once (the item's
// touches are half a second apart and the sweep meets it only on the way in), and that one report is
// all the host, which decides every pickup, hears of it: lost, the player walks over the item on its
// own screen and never gets it. So a touch of an item goes reliable.
bool Reliable(int32_t messageId, int32_t senderType, int32_t sender)
{
    if (messageId != VORNNETCOG_TOUCHED) return true;
    const vornThing* thing = senderType == VORNCOG_KIND_THING ? vornThing_GetByIndex(sender) : nullptr;
    return thing && thing->type == VORNTHING_ITEM;
}

// A touch of an item that was taken while the report was on its way (hidden until it returns, or on
// its way out) is one the host's own collisions would never report: run, the item's script would
// hand out what the item holds a second time.
bool TouchOfTakenItem(int32_t id, const vornThing* thing)
{
    return id == VORNNETCOG_TOUCHED && thing->type == VORNTHING_ITEM &&
           (thing->flags & (VORNTHING_DORMANT | VORNTHING_REMOVE));
}
} // namespace

void vornNetCog_Register()
{
    vornNetMsg_SetHandler(VORNNETCOG_MSG_MESSAGE, vornNetCog_HandleMessage);
    vornNetMsg_SetHandler(VORNNETCOG_MSG_STATE, vornNetCog_HandleState);
}

int vornNetCog_SendMessage(vornCogInstance* instance, int32_t messageId, int32_t senderType, int32_t sender,
                           int32_t sourceType, int32_t source, int32_t linkId, float p0, float p1, float p2,
                           float p3, int32_t target)
{
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETCOG_MSG_MESSAGE);
    stdBytes_WriteI32(&w, linkId);
    stdBytes_WriteI16(&w, static_cast<int16_t>(instance ? instance->index : -1));
    stdBytes_WriteU8(&w, static_cast<uint8_t>(senderType));
    stdBytes_WriteU8(&w, static_cast<uint8_t>(sourceType));
    stdBytes_WriteI32(&w, ThingIdOf(senderType, sender));
    stdBytes_WriteI32(&w, ThingIdOf(sourceType, source));
    stdBytes_WriteI16(&w, static_cast<int16_t>(messageId & 0xFF));
    for (float p : {p0, p1, p2, p3})
        stdBytes_WriteF32(&w, p);
    return vornNetMsg_SendWritten(msg, &w, target, VORNNETMSG_NETWORK,
                                  Reliable(messageId, senderType, sender) ? 1 : 0);
}

int vornNetCog_HandleMessage(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t linkId = stdBytes_ReadI32(&r);
    const int16_t index = stdBytes_ReadI16(&r);
    const int32_t senderType = stdBytes_ReadU8(&r);
    const int32_t sourceType = stdBytes_ReadU8(&r);
    int32_t sender = stdBytes_ReadI32(&r);
    int32_t source = stdBytes_ReadI32(&r);
    const int16_t id = stdBytes_ReadI16(&r);
    float p[4];
    for (float& v : p)
        v = stdBytes_ReadF32(&r);
    if (!vornNetMsg_ReadAll(&r) || msg->length != MESSAGE_LENGTH) return 0;
    // An instance, sector or surface this world does not have drops the message.
    if (!Resolve(senderType, &sender) || !Resolve(sourceType, &source)) return 0;
    // The thing a message names as its source is the one that touched, used or struck: a peer speaks for
    // its own player's thing alone, so that it cannot touch, use or strike in another player's name.
    if (sourceType == VORNCOG_KIND_THING)
        if (const vornThing* actor = vornThing_GetByIndex(source); actor && !vornNetThing_SenderDrives(msg, actor))
            return 0;
    // An instance this world lacks is no instance: the message goes to every instance, as -1 does.
    vornCogInstance* instance = index == -1 ? nullptr : vornCog_GetInstance(static_cast<uint16_t>(index));
    if (instance)
    {
        if (senderType == VORNCOG_KIND_THING)
        {
            const vornThing* thing = vornThing_GetByIndex(sender);
            if (!thing || !(thing->flags & VORNTHING_HAS_COG)) return 1;
            if (TouchOfTakenItem(id, thing)) return 1;
        }
        vornCog_SendMessageEx(instance, id, senderType, sender, sourceType, source, linkId, p[0], p[1], p[2], p[3]);
    }
    else
        vornCog_BroadcastEx(id, senderType, sender, sourceType, source, p[0], p[1], p[2], p[3]);
    return 1;
}

int vornNetCog_SendState(vornCogInstance* instance, int32_t target, uint32_t channelMask)
{
    if (!instance || !instance->symbols) return 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    tByteWriter w = vornNetMsg_Begin(msg, VORNNETCOG_MSG_STATE);
    stdBytes_WriteI32(&w, instance->index);
    stdBytes_WriteI32(&w, instance->execState);
    stdBytes_WriteU32(&w, instance->flags);
    if (instance->execState != VORNCOG_EXEC_STOPPED)
    {
        stdBytes_WriteI32(&w, instance->waitArg);
        stdBytes_WriteU32(&w, instance->pc);
        stdBytes_WriteI32(&w, instance->linkId);
        stdBytes_WriteI32(&w, instance->senderIndex);
        stdBytes_WriteI32(&w, instance->senderType);
        stdBytes_WriteI32(&w, instance->sourceIndex);
        stdBytes_WriteI32(&w, instance->sourceType);
    }
    if (instance->flags & VORNCOG_FLAG_PULSE)
    {
        stdBytes_WriteI32(&w, instance->pulsePeriod);
        stdBytes_WriteU32(&w, instance->nextPulse);
    }
    if (instance->flags & VORNCOG_FLAG_TIMER) stdBytes_WriteU32(&w, instance->timerDue);
    const vornCogSymbolTable* table = instance->symbols;
    for (uint32_t i = 0; i < table->count; ++i)
        stdBytes_WriteU8(&w, static_cast<uint8_t>(table->entries[i].value.type));
    for (uint32_t i = 0; i < table->count; ++i)
    {
        const vornCogValue& v = table->entries[i].value;
        stdBytes_WriteU32(&w, v.data0);
        if (v.type == VORNCOG_TYPE_VECTOR)
        {
            stdBytes_WriteU32(&w, v.data1);
            stdBytes_WriteU32(&w, v.data2);
        }
    }
    return vornNetMsg_SendWritten(msg, &w, target, channelMask, 1);
}

int vornNetCog_HandleState(vornNetMsg* msg)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const int32_t index = stdBytes_ReadI32(&r);
    vornCogInstance* instance = vornCog_GetInstance(index);
    if (!stdBytes_ReaderOk(&r) || !instance || !instance->script || !instance->symbols ||
        !instance->script->symbols)
        return 0;
    // Everything is read into a copy first: the instance changes only when the whole message is good.
    vornCogInstance state = *instance;
    state.execState = stdBytes_ReadI32(&r);
    state.flags = stdBytes_ReadU32(&r);
    if (state.execState < VORNCOG_EXEC_STOPPED || state.execState > VORNCOG_EXEC_NESTED) return 0;
    if (state.execState != VORNCOG_EXEC_STOPPED)
    {
        state.waitArg = stdBytes_ReadI32(&r);
        state.pc = stdBytes_ReadU32(&r);
        state.linkId = stdBytes_ReadI32(&r);
        state.senderIndex = stdBytes_ReadI32(&r);
        state.senderType = stdBytes_ReadI32(&r);
        state.sourceIndex = stdBytes_ReadI32(&r);
        state.sourceType = stdBytes_ReadI32(&r);
        if (state.pc >= instance->script->codeLength) return 0;
    }
    if (state.flags & VORNCOG_FLAG_PULSE)
    {
        state.pulsePeriod = stdBytes_ReadI32(&r);
        state.nextPulse = stdBytes_ReadU32(&r);
    }
    if (state.flags & VORNCOG_FLAG_TIMER) state.timerDue = stdBytes_ReadU32(&r);

    vornCogSymbolTable* table = instance->symbols;
    const vornCogSymbolTable* compiled = instance->script->symbols;
    const uint32_t count = table->count;
    if (count > stdBytes_Remaining(&r) || compiled->count < count) return 0;
    uint8_t types[VORNCOG_SCRIPT_SYMBOLS];
    if (count > sizeof types || !stdBytes_ReadBytes(&r, types, count)) return 0;
    vornCogValue values[VORNCOG_SCRIPT_SYMBOLS];
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t sent = types[i];
        const int32_t own = compiled->entries[i].value.type;
        if (!IsKnownType(sent) || IsNumeric(own) != IsNumeric(sent) || (!IsNumeric(own) && sent != own)) return 0;
        vornCogValue v = table->entries[i].value;
        const uint32_t word0 = stdBytes_ReadU32(&r);
        uint32_t word1 = 0, word2 = 0;
        if (sent == VORNCOG_TYPE_VECTOR)
        {
            word1 = stdBytes_ReadU32(&r);
            word2 = stdBytes_ReadU32(&r);
        }
        if (IsNumeric(own)) v = {sent, word0, word1, word2};
        values[i] = v;
    }
    if (!vornNetMsg_ReadAll(&r)) return 0;
    for (uint32_t i = 0; i < count; ++i)
        table->entries[i].value = values[i];
    instance->execState = state.execState;
    instance->flags = state.flags;
    instance->waitArg = state.waitArg;
    instance->pc = state.pc;
    instance->linkId = state.linkId;
    instance->senderIndex = state.senderIndex;
    instance->senderType = state.senderType;
    instance->sourceIndex = state.sourceIndex;
    instance->sourceType = state.sourceType;
    instance->pulsePeriod = state.pulsePeriod;
    instance->nextPulse = state.nextPulse;
    instance->timerDue = state.timerDue;
    return 1;
}
