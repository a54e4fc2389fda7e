#include "vornNetMsg.h"

#include "vornNetCog.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"

#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornTime.h"

#include "vornMode.h"

#include "stdBytes.h"
#include "stdConffile.h"

#include <cstring>

vornNetMsg vornNetMsg_buffer;
uint32_t vornNetMsg_syncMode = 0;
uint32_t vornNetMsg_receiveEnabled = 0;

namespace
{
bool saveWriteFailed = false;

struct tFilterEntry
{
    int32_t sender;
    uint16_t sequence;
};

vornNetMsgHandler handlers[VORNNETMSG_HANDLERS];
bool started = false;
bool stopReceive = false;
uint16_t sequenceCounter = 1;
tFilterEntry filter[VORNNETMSG_FILTER];
int filterPos = 0;
vornNetMsg pending[VORNNETMSG_PENDING];
int pendingCount = 0;
vornNetMsg ackBuffer;
vornNetMsgTransport transport{};

// The players module's answers.
int PlayerOfNetId(int32_t netId)
{
    return vornPlayer_GetIndexOfNetId(netId);
}
int32_t NetIdOfSlot(int slot)
{
    return slot >= 0 && slot < VORNPLAYER_MAX ? vornPlayer_slots[slot].netId : 0;
}
int SlotInUse(int slot)
{
    return slot >= 0 && slot < VORNPLAYER_MAX && (vornPlayer_slots[slot].flags & VORNPLAYER_IN_USE);
}
int PlayerCount()
{
    return vornPlayer_count;
}
int LocalSlot()
{
    return vornPlayer_localSlot;
}
void Heard(int slot, uint32_t now)
{
    if (slot >= 0 && slot < VORNPLAYER_MAX) vornPlayer_slots[slot].lastHeard = now;
}
int Synchronising()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_AWAIT_STATE) != 0;
}
uint32_t Now()
{
    return vornTime_gameTimeMs;
}

constexpr vornNetMsgHooks defaultHooks = {
    .playerOfNetId = PlayerOfNetId,
    .netIdOfSlot = NetIdOfSlot,
    .slotInUse = SlotInUse,
    .playerCount = PlayerCount,
    .localSlot = LocalSlot,
    .heard = Heard,
    .isHost = vornMultiplayer_IsHost,
    .synchronising = Synchronising,
    .eject = [](int32_t netId) { vornMultiplayer_SendEject(netId); },
    .now = Now,
};
vornNetMsgHooks hooks = defaultHooks;

int Players()
{
    const int n = hooks.playerCount ? hooks.playerCount() : 0;
    return n < 0 ? 0 : (n > VORNPLAYER_MAX ? VORNPLAYER_MAX : n);
}

int TransportSend(const vornNetMsg* msg, int32_t target)
{
    return transport.send ? transport.send(msg, target) : 0;
}

void FreeSlot(vornNetMsg* slot)
{
    std::memset(slot, 0, sizeof *slot);
    --pendingCount;
}

// One more transmission of a pending copy to every player that still owes its acknowledgement; a
// player that left (no network id) is struck off instead.
void Transmit(vornNetMsg* copy, uint32_t now)
{
    ++copy->resendCount;
    copy->sendTime = now;
    const int players = Players();
    for (int i = 0; i < players; ++i)
    {
        if (!(copy->ackMask & (1u << i))) continue;
        const int32_t netId = hooks.netIdOfSlot(i);
        if (!netId)
            copy->ackMask &= ~(1u << i);
        else
            TransportSend(copy, netId);
    }
}

vornNetMsg* TakePendingSlot(uint32_t now)
{
    for (vornNetMsg& slot : pending)
        if (!slot.sequence)
        {
            ++pendingCount;
            return &slot;
        }
    // All taken: the oldest copy gets one last transmission and gives up its place.
    int oldest = 0;
    uint32_t earliest = now;
    for (int i = 0; i < VORNNETMSG_PENDING; ++i)
        if (pending[i].timeStamp < earliest)
        {
            earliest = pending[i].timeStamp;
            oldest = i;
        }
    Transmit(&pending[oldest], now);
    return &pending[oldest];
}

bool FilterHas(int32_t sender, uint16_t sequence)
{
    for (const tFilterEntry& entry : filter)
        if (entry.sequence == sequence && entry.sender == sender) return true;
    return false;
}

void SendAck(const vornNetMsg* msg)
{
    ackBuffer.id = VORNNETMSG_ID_ACK;
    ackBuffer.sequence = 0;
    ackBuffer.length = 2;
    ackBuffer.payload[0] = static_cast<uint8_t>(msg->sequence & 0xFF);
    ackBuffer.payload[1] = static_cast<uint8_t>(msg->sequence >> 8);
    ackBuffer.target = msg->sender;
    TransportSend(&ackBuffer, msg->sender);
}

// An unknown machine may only ask to join (and acknowledge) unless a join is being synchronised.
bool AcceptedFromStranger(uint16_t id)
{
    return id == 32 || id == 33 || id == 34 || id == VORNNETMSG_ID_ACK ||
           (hooks.synchronising && hooks.synchronising());
}
} // namespace

int vornNetMsg_Startup()
{
    if (started) return 0;
    std::memset(handlers, 0, sizeof handlers);
    std::memset(filter, 0, sizeof filter);
    filterPos = 0;
    sequenceCounter = 1;
    vornNetThing_Register();
    vornNetWorld_Register();
    vornNetCog_Register();
    handlers[VORNNETMSG_ID_ACK] = vornNetMsg_HandleAck;
    vornNetThing_SwapHooks(1);
    started = true;
    return 1;
}

void vornNetMsg_Shutdown()
{
    if (started) vornNetThing_SwapHooks(0);
    started = false;
}

int vornNetMsg_IsStarted()
{
    return started ? 1 : 0;
}

void vornNetMsg_SetHandler(int id, vornNetMsgHandler handler)
{
    if (id >= 0 && id <= VORNNETMSG_MAX_ID) handlers[id] = handler;
}

vornNetMsgHandler vornNetMsg_GetHandler(int id)
{
    return id >= 0 && id <= VORNNETMSG_MAX_ID ? handlers[id] : nullptr;
}

void vornNetMsg_SetTransport(const vornNetMsgTransport* t)
{
    transport = t ? *t : vornNetMsgTransport{};
}

void vornNetMsg_SetHooks(const vornNetMsgHooks* h)
{
    hooks = h ? *h : defaultHooks;
}

const vornNetMsgHooks* vornNetMsg_GetHooks()
{
    return &hooks;
}

int vornNetMsg_Send(vornNetMsg* msg, int32_t target, uint32_t channelMask, int reliable)
{
    const uint32_t channels = channelMask & vornNetMsg_syncMode;
    if (!channels || !msg) return 1;
    if (msg->length > VORNNETMSG_PAYLOAD_SIZE) return 0; // a builder's fault: never past the payload
    const uint32_t now = hooks.now();
    msg->sender = hooks.localSlot();
    msg->timeStamp = now;
    int result = 1;
    if (channels & VORNNETMSG_NETWORK)
    {
        msg->sequence = 0;
        if (reliable)
        {
            const uint16_t sequence = sequenceCounter ? sequenceCounter : 1;
            sequenceCounter = static_cast<uint16_t>(sequence + 1);
            msg->target = target;
            msg->sendTime = now;
            msg->ackMask = 0;
            msg->resendCount = 0;
            const int players = Players();
            const int local = hooks.localSlot();
            for (int i = 0; i < players; ++i)
            {
                if (i == local) continue;
                const bool addressed = target == VORNNETMSG_TO_ALL || target == VORNNETMSG_TO_EACH
                                           ? hooks.slotInUse(i) != 0
                                           : hooks.netIdOfSlot(i) == target;
                if (addressed) msg->ackMask |= 1u << i;
            }
            if (msg->ackMask)
            {
                msg->sequence = sequence;
                *TakePendingSlot(now) = *msg;
            }
        }
        // The transport sends to each player itself for VORNNETMSG_TO_EACH.
        result = TransportSend(msg, target);
    }
    if ((channels & VORNNETMSG_SAVE) && !vornNetMsg_WriteRecord(msg)) saveWriteFailed = true;
    return result;
}

int vornNetMsg_ReceiveAll()
{
    stopReceive = false;
    if (!(vornNetMsg_receiveEnabled & VORNNETMSG_RECEIVING)) return 0;
    int count = 0;
    vornNetMsg* msg = &vornNetMsg_buffer;
    while (transport.receive && transport.receive(msg))
    {
        ++count;
        // Whatever the transport handed over, nothing past the payload is ever looked at.
        if (msg->length > VORNNETMSG_PAYLOAD_SIZE) continue;
        if (msg->sender == 0) continue;
        const uint32_t now = hooks.now();
        msg->timeStamp = now;
        const int slot = hooks.playerOfNetId(msg->sender);
        if (slot < 0)
        {
            if (!AcceptedFromStranger(msg->id))
            {
                if (hooks.isHost() && hooks.eject) hooks.eject(msg->sender);
                continue;
            }
        }
        else if (hooks.heard)
            hooks.heard(slot, now);
        if (msg->sequence)
        {
            SendAck(msg);
            if (FilterHas(msg->sender, msg->sequence)) continue;
            filter[filterPos] = {msg->sender, msg->sequence};
            filterPos = (filterPos + 1) % VORNNETMSG_FILTER;
        }
        if (msg->id <= VORNNETMSG_MAX_ID && handlers[msg->id]) handlers[msg->id](msg);
        if (stopReceive) break;
    }
    vornNetMsg_Resend();
    return count;
}

void vornNetMsg_StopReceive()
{
    stopReceive = true;
}

int vornNetMsg_Dispatch(vornNetMsg* msg)
{
    if (!msg || msg->length > VORNNETMSG_PAYLOAD_SIZE) return 0;
    if (msg->id <= VORNNETMSG_MAX_ID && handlers[msg->id]) return handlers[msg->id](msg);
    return 1;
}

void vornNetMsg_Resend()
{
    if (!pendingCount) return;
    const uint32_t now = hooks.now();
    for (vornNetMsg& copy : pending)
    {
        if (!copy.sequence || copy.sendTime + VORNNETMSG_RESEND_MS > now) continue;
        Transmit(&copy, now);
        if (!copy.ackMask || copy.resendCount >= VORNNETMSG_MAX_RESENDS) FreeSlot(&copy);
    }
}

void vornNetMsg_ClearPending()
{
    std::memset(pending, 0, sizeof pending);
    pendingCount = 0;
}

int vornNetMsg_HandleAck(vornNetMsg* msg)
{
    tByteReader r = stdBytes_Reader(msg->payload, msg->length);
    const uint16_t sequence = stdBytes_ReadU16(&r);
    if (!stdBytes_ReaderOk(&r) || !sequence) return 1;
    const int slot = hooks.playerOfNetId(msg->sender);
    if (slot < 0 || slot >= VORNPLAYER_MAX) return 1;
    for (vornNetMsg& copy : pending)
    {
        if (copy.sequence != sequence) continue;
        copy.ackMask &= ~(1u << slot);
        if (!copy.ackMask) FreeSlot(&copy);
        return 1;
    }
    return 1;
}

int vornNetMsg_WriteNetForm(const vornNetMsg* msg, tByteWriter* w)
{
    if (msg->length > VORNNETMSG_PAYLOAD_SIZE) return 0;
    stdBytes_WriteU16(w, msg->id);
    stdBytes_WriteU16(w, msg->sequence);
    stdBytes_WriteBytes(w, msg->payload, msg->length);
    return stdBytes_WriterOk(w);
}

int vornNetMsg_ReadNetForm(const uint8_t* data, size_t size, vornNetMsg* msg)
{
    if (!data || size < VORNNETMSG_HEADER_SIZE || size > VORNNETMSG_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE)
        return 0;
    tByteReader r = stdBytes_Reader(data, size);
    msg->id = stdBytes_ReadU16(&r);
    msg->sequence = stdBytes_ReadU16(&r);
    msg->length = static_cast<uint32_t>(size - VORNNETMSG_HEADER_SIZE);
    return stdBytes_ReadBytes(&r, msg->payload, msg->length);
}

int vornNetMsg_WriteRecordForm(const vornNetMsg* msg, tByteWriter* w)
{
    if (msg->length > VORNNETMSG_PAYLOAD_SIZE) return 0;
    stdBytes_WriteU16(w, msg->id);
    stdBytes_WriteU16(w, msg->sequence);
    stdBytes_WriteU32(w, msg->length);
    stdBytes_WriteBytes(w, msg->payload, msg->length);
    return stdBytes_WriterOk(w);
}

int vornNetMsg_ReadRecordForm(tByteReader* r, vornNetMsg* msg)
{
    const uint16_t id = stdBytes_ReadU16(r);
    const uint16_t sequence = stdBytes_ReadU16(r);
    const uint32_t length = stdBytes_ReadU32(r);
    // A length past the payload is damage, refused before a byte of it is copied.
    if (!stdBytes_ReaderOk(r) || length > VORNNETMSG_PAYLOAD_SIZE || length > stdBytes_Remaining(r)) return 0;
    msg->id = id;
    msg->sequence = sequence;
    msg->length = length;
    return stdBytes_ReadBytes(r, msg->payload, length);
}

int vornNetMsg_WriteRecord(const vornNetMsg* msg)
{
    uint8_t bytes[VORNNETMSG_RECORD_HEADER_SIZE + VORNNETMSG_PAYLOAD_SIZE];
    tByteWriter w = stdBytes_Writer(bytes, sizeof bytes);
    if (!vornNetMsg_WriteRecordForm(msg, &w)) return 0;
    return stdConffile_Write(bytes, stdBytes_WriterSize(&w));
}

int vornNetMsg_TakeSaveWriteFailure()
{
    const bool failed = saveWriteFailed;
    saveWriteFailed = false;
    return failed ? 1 : 0;
}

int vornNetMsg_GetPendingCount()
{
    return pendingCount;
}

const vornNetMsg* vornNetMsg_GetPending(int slot)
{
    return slot >= 0 && slot < VORNNETMSG_PENDING ? &pending[slot] : nullptr;
}

uint16_t vornNetMsg_GetSequenceCounter()
{
    return sequenceCounter;
}

void vornNetMsg_SetSequenceCounter(uint16_t value)
{
    sequenceCounter = value;
}

tByteWriter vornNetMsg_Begin(vornNetMsg* msg, uint16_t id)
{
    msg->id = id;
    msg->length = 0;
    return stdBytes_Writer(msg->payload, VORNNETMSG_PAYLOAD_SIZE);
}

int vornNetMsg_End(vornNetMsg* msg, const tByteWriter* w)
{
    msg->length = stdBytes_WriterOk(w) ? static_cast<uint32_t>(stdBytes_WriterSize(w)) : 0;
    return stdBytes_WriterOk(w);
}

tByteReader vornNetMsg_Reader(const vornNetMsg* msg)
{
    return stdBytes_Reader(msg->payload, msg->length > VORNNETMSG_PAYLOAD_SIZE ? 0 : msg->length);
}

int vornNetMsg_ReadAll(const tByteReader* r)
{
    return stdBytes_ReaderOk(r) && stdBytes_Remaining(r) == 0;
}
