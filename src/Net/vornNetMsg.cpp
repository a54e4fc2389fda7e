#include "vornNetMsg.h"

#include "vornNetCog.h"
#include "vornNetThing.h"
#include "vornNetWorld.h"


#include "vornPlayer.h"

#include "vornThing.h"

#include "stdBytes.h"
#include "stdConffile.h"

#include <array>
#include <cstring>

vornNetMsg vornNetMsg_buffer;
uint32_t vornNetMsg_syncMode = 0;
uint32_t vornNetMsg_receiveEnabled = 0;

namespace
{
// Every message id: its name, the module that sends and handles it, and who may send it. The rules
// follow who sends each message in play: the host alone speaks for the world, for things no player
// drives and for the session; a machine speaks for its own player; the join request and the
// acknowledgement come before a machine has a slot.
using S = vornNetMsgSender;
using J = vornNetMsgSubject;
constexpr std::array<vornNetMsgRow, VORNNETMSG_HANDLERS> TABLE = [] {
    std::array<vornNetMsgRow, VORNNETMSG_HANDLERS> t{};
    t[1] = {"position", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    // The speaker is the slot the transport names, whatever the text's own field says.
    t[2] = {"chat", "vornMultiplayer", S::JOINED, J::NONE, false};
    t[3] = {"sector flags", "vornNetWorld", S::HOST, J::NONE, false};
    t[4] = {"fire", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[5] = {"death", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[6] = {"damage", "vornNetThing", S::HOST, J::NONE, false};
    t[7] = {"model", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    // The handler checks that the thing named as the source is the sender's own.
    t[8] = {"script message", "vornNetCog", S::JOINED, J::NONE, false};
    t[9] = {"keyframe", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[10] = {"sound", "vornNetThing", S::OWNER, J::SOUND_THING, true};
    t[11] = {"thing state", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[12] = {"full thing", "vornNetThing", S::HOST, J::NONE, false};
    t[13] = {"script state", "vornNetCog", S::HOST, J::NONE, false};
    t[14] = {"surface", "vornNetWorld", S::HOST, J::NONE, false};
    t[15] = {"AI block", "vornNetWorld", S::HOST, J::NONE, false};
    t[16] = {"inventory bin", "vornNetWorld", S::HOST, J::NONE, false};
    t[17] = {"value animation", "vornNetWorld", S::HOST, J::NONE, false};
    t[18] = {"sector", "vornNetWorld", S::HOST, J::NONE, false};
    t[19] = {"submode", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[20] = {"path move", "vornNetThing", S::HOST, J::NONE, false};
    t[21] = {"puppet tracks", "vornNetWorld", S::HOST, J::NONE, false};
    t[22] = {"attach", "vornNetThing", S::HOST, J::NONE, false};
    t[23] = {"timed event", "vornNetWorld", S::HOST, J::NONE, false};
    t[24] = {"camera", "vornNetWorld", S::HOST, J::NONE, false};
    t[25] = {"take request", "vornNetThing", S::OWNER, J::THING_ID_AT_4, false};
    t[26] = {"taken", "vornNetThing", S::HOST, J::NONE, false};
    t[27] = {"stop keyframe", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[28] = {"stop sound", "vornNetThing", S::JOINED, J::NONE, false};
    t[29] = {"create", "vornNetThing", S::HOST, J::NONE, false};
    t[30] = {"palette effects", "vornNetWorld", S::HOST, J::NONE, false};
    t[31] = {"global state", "vornNetWorld", S::HOST, J::NONE, false};
    t[32] = {"settings", "vornMultiplayer", S::HOST, J::NONE, false};
    t[33] = {"player information", "vornMultiplayer", S::HOST, J::NONE, false};
    t[34] = {"join request", "vornMultiplayer", S::STRANGER, J::NONE, false};
    t[35] = {"remove", "vornNetThing", S::HOST, J::NONE, false};
    t[36] = {"join status", "ozGUINet", S::HOST, J::NONE, false};
    t[37] = {"sound mode", "vornNetThing", S::OWNER, J::THING_ID_AT_0, false};
    t[38] = {"ping", "vornMultiplayer", S::JOINED, J::NONE, false};
    t[39] = {"ping reply", "vornMultiplayer", S::JOINED, J::NONE, false};
    t[40] = {"acknowledgement", "vornNetMsg", S::STRANGER, J::NONE, false};
    t[41] = {"player list", "vornNetSession", S::HOST, J::NONE, false};
    t[42] = {"eject", "vornMultiplayer", S::HOST, J::NONE, false};
    // The world state's followers: a looping sound's volume, an actor's maximum health.
    t[43] = {"sound volume", "vornNetThing", S::HOST, J::NONE, false};
    t[44] = {"actor limits", "vornNetThing", S::HOST, J::NONE, false};
    t[48] = {"saber state", "ozNetMsg", S::OWNER, J::THING_INDEX_AT_0, false};
    t[49] = {"saber information", "ozNetMsg", S::OWNER, J::THING_ID_AT_4, false};
    t[50] = {"first-person state", "ozNetMsg", S::OWNER, J::SLOT_AT_0, false};
    t[51] = {"first-person keyframe", "ozNetMsg", S::NOBODY, J::NONE, false};
    t[53] = {"target marker", "ozNetMsg", S::NOBODY, J::NONE, false};
    t[54] = {"waggle", "ozNetMsg", S::NOBODY, J::NONE, false};
    t[55] = {"script text", "ozNetMsg", S::HOST, J::NONE, false};
    t[56] = {"end of level", "ozNetMsg", S::HOST, J::NONE, false};
    t[57] = {"character request", "ozNetMsg", S::OWNER, J::THING_ID_AT_0, false};
    t[58] = {"character", "ozNetMsg", S::HOST, J::NONE, false};
    t[59] = {"weapon mesh", "ozNetMsg", S::OWNER, J::THING_ID_AT_0, false};
    t[60] = {"team change", "ozNetMsg", S::OWNER, J::SLOT16_AT_0, false};
    return t;
}();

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
// Each player may be owed VORNNETMSG_PENDING copies, whoever else is owed them too: one machine that
// never acknowledges can only push out its own copies.
vornNetMsg pending[VORNNETMSG_PENDING_POOL];
int pendingCount = 0;
int owed[VORNPLAYER_MAX]; // copies in the pool that each player slot still has to acknowledge
vornNetMsg ackBuffer;
vornNetMsgTransport transport{};

// The hooks as the link step (or a test) set them, and the copy the stream calls: an empty slot
// answers as if no one were there (no player, no host, time 0).
vornNetMsgHooks given{};
constexpr vornNetMsgHooks NOBODY = {
    .playerOfNetId = [](int32_t) { return -1; },
    .netIdOfSlot = [](int) { return int32_t{0}; },
    .slotInUse = [](int) { return 0; },
    .playerCount = [] { return 0; },
    .localSlot = [] { return 0; },
    .heard = [](int, uint32_t) {},
    .isHost = [] { return 0; },
    .synchronising = [] { return 0; },
    .hostNetId = [] { return int32_t{0}; },
    .eject = [](int32_t) {},
    .now = [] { return uint32_t{0}; },
};
vornNetMsgHooks hooks = NOBODY;

template <typename Slot> void Fill(Slot& slot, Slot value, Slot otherwise)
{
    slot = value ? value : otherwise;
}

int Players()
{
    const int n = hooks.playerCount ? hooks.playerCount() : 0;
    return n < 0 ? 0 : (n > VORNPLAYER_MAX ? VORNPLAYER_MAX : n);
}

int TransportSend(const vornNetMsg* msg, int32_t target)
{
    return transport.send ? transport.send(msg, target) : 0;
}

void ClearBit(vornNetMsg* copy, int slot)
{
    const uint32_t bit = 1u << slot;
    if (!(copy->ackMask & bit)) return;
    copy->ackMask &= ~bit;
    --owed[slot];
}

void FreeSlot(vornNetMsg* slot)
{
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
        ClearBit(slot, i);
    std::memset(slot, 0, sizeof *slot);
    --pendingCount;
}

// One more transmission of a pending copy to every player that still owes its acknowledgement (or to
// the one slot given); a player that left (no network id) is struck off instead.
void Transmit(vornNetMsg* copy, uint32_t now, int only = -1)
{
    ++copy->resendCount;
    copy->sendTime = now;
    const int players = Players();
    for (int i = 0; i < players; ++i)
    {
        if (!(copy->ackMask & (1u << i)) || (only >= 0 && i != only)) continue;
        const int32_t netId = hooks.netIdOfSlot(i);
        if (!netId)
            ClearBit(copy, i);
        else
            TransportSend(copy, netId);
    }
}

// The oldest copy (the first of equal ones; the first when none is earlier than now) among those the
// filter accepts.
template <typename Accept> vornNetMsg* Oldest(uint32_t now, Accept accept)
{
    vornNetMsg* oldest = nullptr;
    uint32_t earliest = now;
    for (vornNetMsg& copy : pending)
    {
        if (!copy.sequence || !accept(copy)) continue;
        if (!oldest) oldest = &copy;
        if (copy.timeStamp < earliest)
        {
            earliest = copy.timeStamp;
            oldest = &copy;
        }
    }
    return oldest;
}

// A free copy for a message owed by the players of mask. A player already owed its full share gives
// up its oldest copy: one last transmission to it, and it is struck off that copy.
vornNetMsg* TakePendingSlot(uint32_t mask, uint32_t now)
{
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
    {
        if (!(mask & (1u << i)) || owed[i] < VORNNETMSG_PENDING) continue;
        const uint32_t bit = 1u << i;
        vornNetMsg* oldest = Oldest(now, [bit](const vornNetMsg& c) { return (c.ackMask & bit) != 0; });
        if (!oldest) continue;
        Transmit(oldest, now, i);
        ClearBit(oldest, i);
        if (!oldest->ackMask) FreeSlot(oldest);
    }
    for (vornNetMsg& slot : pending)
        if (!slot.sequence)
        {
            ++pendingCount;
            return &slot;
        }
    // Every share is full: the oldest copy of all gets one last transmission and gives up its place.
    vornNetMsg* oldest = Oldest(now, [](const vornNetMsg&) { return true; });
    Transmit(oldest, now);
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
        ClearBit(oldest, i);
    return oldest;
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

// The host as the sender of a message that arrived here: it holds slot 0, and a joiner that has no
// player table yet knows it from the session. The host itself hears no host.
bool FromHost(int32_t sender, int slot)
{
    if (hooks.isHost && hooks.isHost()) return false;
    if (slot == 0) return true;
    const int32_t host = hooks.hostNetId ? hooks.hostNetId() : 0;
    return host != 0 && sender == host;
}

// An unknown machine may only ask to join (and acknowledge) unless a join is being synchronised; the
// host is known to a joiner before its player table is.
bool AcceptedFromStranger(const vornNetMsg* msg)
{
    const vornNetMsgRow* row = vornNetMsg_GetRow(msg->id);
    return (row && row->sender == vornNetMsgSender::STRANGER) || FromHost(msg->sender, -1) ||
           (hooks.synchronising && hooks.synchronising());
}

// The slot whose player drives the thing (-1: no player does).
int DriverSlot(const vornThing* thing)
{
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
        if (vornPlayer_slots[i].thing == thing && (vornPlayer_slots[i].flags & VORNPLAYER_IN_USE)) return i;
    return -1;
}

// Whether the thing or player the message names is the sending slot's own.
bool SubjectIsSenders(const vornNetMsgRow& row, const vornNetMsg* msg, int slot)
{
    tByteReader r = vornNetMsg_Reader(msg);
    const vornThing* thing = nullptr;
    switch (row.subject)
    {
    case vornNetMsgSubject::NONE: return row.othersFromAnyPeer;
    case vornNetMsgSubject::SLOT_AT_0:
    {
        const int32_t named = stdBytes_ReadI32(&r);
        return stdBytes_ReaderOk(&r) && named == slot;
    }
    case vornNetMsgSubject::SLOT16_AT_0:
    {
        const int32_t named = stdBytes_ReadI16(&r);
        return stdBytes_ReaderOk(&r) && named == slot;
    }
    case vornNetMsgSubject::THING_INDEX_AT_0:
    {
        const int32_t index = stdBytes_ReadU16(&r);
        if (!stdBytes_ReaderOk(&r)) return false;
        thing = vornThing_GetByIndex(index);
        break;
    }
    case vornNetMsgSubject::THING_ID_AT_4: stdBytes_ReadI32(&r); [[fallthrough]];
    case vornNetMsgSubject::THING_ID_AT_0:
    {
        const int32_t id = stdBytes_ReadI32(&r);
        if (!stdBytes_ReaderOk(&r)) return false;
        thing = vornThing_GetById(id);
        break;
    }
    case vornNetMsgSubject::SOUND_THING:
    {
        constexpr uint32_t ON_THING = 0x80;
        const uint32_t flags = stdBytes_ReadU32(&r);
        stdBytes_Skip(&r, 10); // two distances (or volume and pan) and the sound index
        if (!stdBytes_ReaderOk(&r)) return false;
        if (!(flags & ON_THING)) return row.othersFromAnyPeer;
        const int32_t id = stdBytes_ReadI32(&r);
        if (!stdBytes_ReaderOk(&r)) return false;
        thing = vornThing_GetById(id);
        break;
    }
    }
    if (!thing || thing->type == VORNTHING_FREE) return false;
    const int driver = DriverSlot(thing);
    return driver >= 0 ? driver == slot : row.othersFromAnyPeer;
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

const vornNetMsgRow* vornNetMsg_GetRow(int id)
{
    return id >= 0 && id <= VORNNETMSG_MAX_ID ? &TABLE[static_cast<size_t>(id)] : nullptr;
}

int vornNetMsg_MayApply(const vornNetMsg* msg)
{
    const vornNetMsgRow* row = msg ? vornNetMsg_GetRow(msg->id) : nullptr;
    if (!row || msg->sender == 0) return 0;
    const int slot = hooks.playerOfNetId ? hooks.playerOfNetId(msg->sender) : -1;
    const bool host = FromHost(msg->sender, slot);
    switch (row->sender)
    {
    case vornNetMsgSender::NOBODY: return 0;
    case vornNetMsgSender::HOST: return host ? 1 : 0;
    case vornNetMsgSender::OWNER: return host || (slot >= 0 && SubjectIsSenders(*row, msg, slot)) ? 1 : 0;
    case vornNetMsgSender::JOINED: return host || slot >= 0 ? 1 : 0;
    case vornNetMsgSender::STRANGER: return 1;
    }
    return 0;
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

const vornNetMsgTransport* vornNetMsg_GetTransport()
{
    return &transport;
}

void vornNetMsg_SetHooks(const vornNetMsgHooks* h)
{
    given = h ? *h : vornNetMsgHooks{};
    Fill(hooks.playerOfNetId, given.playerOfNetId, NOBODY.playerOfNetId);
    Fill(hooks.netIdOfSlot, given.netIdOfSlot, NOBODY.netIdOfSlot);
    Fill(hooks.slotInUse, given.slotInUse, NOBODY.slotInUse);
    Fill(hooks.playerCount, given.playerCount, NOBODY.playerCount);
    Fill(hooks.localSlot, given.localSlot, NOBODY.localSlot);
    Fill(hooks.heard, given.heard, NOBODY.heard);
    Fill(hooks.isHost, given.isHost, NOBODY.isHost);
    Fill(hooks.synchronising, given.synchronising, NOBODY.synchronising);
    Fill(hooks.hostNetId, given.hostNetId, NOBODY.hostNetId);
    Fill(hooks.eject, given.eject, NOBODY.eject);
    Fill(hooks.now, given.now, NOBODY.now);
    static_assert(std::size(VORNNETMSG_HOOK_SLOTS) == 11, "every slot is filled above");
}

const vornNetMsgHooks* vornNetMsg_GetHooks()
{
    return &given;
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
                vornNetMsg* copy = TakePendingSlot(msg->ackMask, now);
                *copy = *msg;
                for (int i = 0; i < VORNPLAYER_MAX; ++i)
                    if (copy->ackMask & (1u << i)) ++owed[i];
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
    while (count < VORNNETMSG_RECEIVE_BUDGET && transport.receive && transport.receive(msg))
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
            if (!AcceptedFromStranger(msg))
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
        if (msg->id <= VORNNETMSG_MAX_ID && handlers[msg->id] && vornNetMsg_MayApply(msg)) handlers[msg->id](msg);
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
    std::memset(owed, 0, sizeof owed);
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
        ClearBit(&copy, slot);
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

int vornNetMsg_GetOwed(int slot)
{
    return slot >= 0 && slot < VORNPLAYER_MAX ? owed[slot] : 0;
}

const vornNetMsg* vornNetMsg_GetPending(int slot)
{
    return slot >= 0 && slot < VORNNETMSG_PENDING_POOL ? &pending[slot] : nullptr;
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

int vornNetMsg_SendWritten(vornNetMsg* msg, const tByteWriter* w, int32_t target, uint32_t channelMask,
                           int reliable)
{
    if (!vornNetMsg_End(msg, w)) return 0;
    return vornNetMsg_Send(msg, target, channelMask, reliable);
}

tByteReader vornNetMsg_Reader(const vornNetMsg* msg)
{
    return stdBytes_Reader(msg->payload, msg->length > VORNNETMSG_PAYLOAD_SIZE ? 0 : msg->length);
}

int vornNetMsg_ReadAll(const tByteReader* r)
{
    return stdBytes_ReaderOk(r) && stdBytes_Remaining(r) == 0;
}
