#pragma once
// The one stream of engine messages: every peer of a multiplayer game keeps its world in step through
// it, and saved games are made of it. A message is an id (0..64), a payload of at most 2048 bytes and
// the handler registered under its id. A send goes to up to two channels at once: the network (through
// the transport the session installs) and the save file (a record appended to the data-file writer's
// open output file). Reliable network messages carry a sequence number, are acknowledged by every
// receiver, wait in a table of pending copies (each player is owed 32 at most, so a machine that never
// acknowledges pushes out only its own) and are resent until acknowledged; receivers drop repeats
// through a 128-entry filter. Loading a saved game replays its records through the same handlers: a
// handler that refuses a record (returns 0) aborts the whole load, which fails naming the refused
// message. New fields go into the records without changing the save's version (6): the loader and the
// save screen take version 6 only, so a field is added where today's readers tolerate it (a record of
// an id without a handler is passed over) and today's files still load.
//
// Every id has one row in the table of messages (vornNetMsg_GetRow): its name, its module and who may
// send it. The receive loop applies that rule before a handler runs, with the sender the transport
// names; a thing's owner is the player slot whose player drives it. One receive pass takes at most
// VORNNETMSG_RECEIVE_BUDGET messages, so a flood cannot stall a tick.
//
// Everything that reaches a handler has been through the bounds-checked byte reader: a network form
// or a save record whose length does not fit the payload is refused before any byte is copied.

#include "stdBytes.h"
#include "stdHooks.h"

#include <cstddef>
#include <cstdint>

constexpr int VORNNETMSG_MAX_ID = 64;
constexpr int VORNNETMSG_HANDLERS = VORNNETMSG_MAX_ID + 1;
constexpr uint32_t VORNNETMSG_PAYLOAD_SIZE = 2048;
constexpr uint32_t VORNNETMSG_HEADER_SIZE = 4;        // id and sequence in the network form
constexpr uint32_t VORNNETMSG_RECORD_HEADER_SIZE = 8; // id, sequence and length in a save record
constexpr int VORNNETMSG_PENDING = 32;      // pending copies each player may be owed
constexpr int VORNNETMSG_PENDING_POOL = VORNNETMSG_PENDING * 32; // for every player slot
constexpr int VORNNETMSG_RECEIVE_BUDGET = 1024; // messages one receive pass takes; the rest wait
constexpr int VORNNETMSG_FILTER = 128;
constexpr uint32_t VORNNETMSG_RESEND_MS = 1700;
constexpr uint32_t VORNNETMSG_MAX_RESENDS = 6;

// Channel bits of the sync mode and of a send's channel mask.
constexpr uint32_t VORNNETMSG_NETWORK = 0x1;
constexpr uint32_t VORNNETMSG_SAVE = 0x4;
constexpr uint32_t VORNNETMSG_ALL_CHANNELS = 0xFF;
constexpr uint32_t VORNNETMSG_RECEIVING = 0x1; // bit of the receive-enabled word

// Targets of a send besides a player's network id.
constexpr int32_t VORNNETMSG_TO_ALL = 0;     // the transport's own broadcast
constexpr int32_t VORNNETMSG_TO_EACH = -1;   // every player, one by one

constexpr uint16_t VORNNETMSG_ID_ACK = 40;

// Who may send a message over the network. A save replays its own records and asks no one.
enum class vornNetMsgSender : uint8_t
{
    NOBODY,   // never over the network: save records, or an id nothing sends
    HOST,     // the machine that hosts the game, and no other
    OWNER,    // the host, or the machine that drives the thing or player the message names
    JOINED,   // any machine with a player slot, and the host
    STRANGER, // any machine, also one that has not joined yet
};

// What a message is about, read from its payload, for the owner rule: a thing by network id or by
// its index in the array, a player slot, or the thing of a sound played on a thing.
enum class vornNetMsgSubject : uint8_t
{
    NONE,
    THING_ID_AT_0,
    THING_ID_AT_4,
    THING_INDEX_AT_0, // uint16
    SLOT_AT_0,        // int32
    SLOT16_AT_0,      // int16
    SOUND_THING,      // the thing id after the sound index when the play flags say "on a thing"
};

// One row per message id. A thing that no player drives (or a subject the payload does not name)
// answers to the host alone unless othersFromAnyPeer is set.
struct vornNetMsgRow
{
    const char* name;   // null: the id is free
    const char* module; // the module that sends and handles it
    vornNetMsgSender sender;
    vornNetMsgSubject subject;
    bool othersFromAnyPeer;
};

struct vornNetMsg
{
    uint32_t timeStamp;
    int32_t target;
    uint32_t sendTime;
    uint32_t ackMask;
    uint32_t resendCount;
    int32_t sender;
    uint32_t length;
    uint16_t id;
    uint16_t sequence;
    uint8_t payload[VORNNETMSG_PAYLOAD_SIZE];
};

// Handler of one id: nonzero when the message was applied.
using vornNetMsgHandler = int (*)(vornNetMsg* msg);

// What carries the network channel: the engine's link step puts the network session's; tests and the
// loopback pair put their own. send: 1 sent, 0 failed. receive: the next waiting player message into msg (sender, id,
// sequence, length and payload set), 1; 0 when nothing waits or a system message ended this round.
struct vornNetMsgTransport
{
    int (*send)(const vornNetMsg* msg, int32_t target);
    int (*receive)(vornNetMsg* msg);
};
inline constexpr stdHookSlot VORNNETMSG_TRANSPORT_SLOTS[] = {
    STD_HOOK(vornNetMsgTransport, send),
    STD_HOOK(vornNetMsgTransport, receive),
};
inline constexpr stdHookTable vornNetMsg_transportTable =
    STD_HOOK_TABLE("vornNetMsgTransport", vornNetMsgTransport, VORNNETMSG_TRANSPORT_SLOTS);
static_assert(stdHooks_Covers(vornNetMsg_transportTable));

// Who is who on this machine: the players module answers and the multiplayer rules eject, as the
// engine's link step joins them. A slot left empty answers "nobody" (no player, time 0).
struct vornNetMsgHooks
{
    int (*playerOfNetId)(int32_t netId); // slot or -1
    int32_t (*netIdOfSlot)(int slot);    // 0 for a slot without a network id
    int (*slotInUse)(int slot);
    int (*playerCount)();
    int (*localSlot)();
    void (*heard)(int slot, uint32_t now);
    int (*isHost)();
    int (*synchronising)(); // a join is waiting for the host's world state
    int32_t (*hostNetId)(); // the host's network id as the session names it (0: not known)
    void (*eject)(int32_t netId);
    uint32_t (*now)();
};
inline constexpr stdHookSlot VORNNETMSG_HOOK_SLOTS[] = {
    STD_HOOK(vornNetMsgHooks, playerOfNetId), STD_HOOK(vornNetMsgHooks, netIdOfSlot),
    STD_HOOK(vornNetMsgHooks, slotInUse),     STD_HOOK(vornNetMsgHooks, playerCount),
    STD_HOOK(vornNetMsgHooks, localSlot),     STD_HOOK(vornNetMsgHooks, heard),
    STD_HOOK(vornNetMsgHooks, isHost),        STD_HOOK(vornNetMsgHooks, synchronising),
    STD_HOOK(vornNetMsgHooks, hostNetId),     STD_HOOK(vornNetMsgHooks, eject),
    STD_HOOK(vornNetMsgHooks, now),
};
inline constexpr stdHookTable vornNetMsg_hookTable = STD_HOOK_TABLE("vornNetMsgHooks", vornNetMsgHooks, VORNNETMSG_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornNetMsg_hookTable));

extern vornNetMsg vornNetMsg_buffer; // the shared message every builder writes and the receive fills
extern uint32_t vornNetMsg_syncMode;
extern uint32_t vornNetMsg_receiveEnabled;

int vornNetMsg_Startup();
void vornNetMsg_Shutdown();

// The table of message ids; null for an id above 64. Its sender rule is applied by the receive loop
// to every message before its handler runs.
const vornNetMsgRow* vornNetMsg_GetRow(int id);
// 1 when the message as received (sender = the transport's network id) may be applied by its handler.
int vornNetMsg_MayApply(const vornNetMsg* msg);

void vornNetMsg_SetHandler(int id, vornNetMsgHandler handler);
vornNetMsgHandler vornNetMsg_GetHandler(int id);
// Both tables are copied; null empties them.
void vornNetMsg_SetTransport(const vornNetMsgTransport* transport);
const vornNetMsgTransport* vornNetMsg_GetTransport();
void vornNetMsg_SetHooks(const vornNetMsgHooks* hooks);
const vornNetMsgHooks* vornNetMsg_GetHooks();

int vornNetMsg_Send(vornNetMsg* msg, int32_t target, uint32_t channelMask, int reliable);
int vornNetMsg_ReceiveAll();
void vornNetMsg_StopReceive();
int vornNetMsg_Dispatch(vornNetMsg* msg);
void vornNetMsg_Resend();
void vornNetMsg_ClearPending();
int vornNetMsg_HandleAck(vornNetMsg* msg);
// Appends msg as a save record to the data-file writer's open output file, whatever the sync mode.
// 1, or 0 when the write failed.
int vornNetMsg_WriteRecord(const vornNetMsg* msg);
// 1 when a record sent to the save file since the last call could not be written; clears the mark.
int vornNetMsg_TakeSaveWriteFailure();

// The two outside forms, through the byte reader and writer. A network form is the id, the sequence
// and then the payload to the end of the datagram; a record carries its own length. A read refuses
// (0, msg untouched past id) a form too short for its header, a payload above 2048 bytes or a record
// whose payload is not all there.
int vornNetMsg_WriteNetForm(const vornNetMsg* msg, tByteWriter* w);
int vornNetMsg_ReadNetForm(const uint8_t* data, size_t size, vornNetMsg* msg);
int vornNetMsg_WriteRecordForm(const vornNetMsg* msg, tByteWriter* w);
int vornNetMsg_ReadRecordForm(tByteReader* r, vornNetMsg* msg);

// For the message builders and handlers: a writer over msg's payload with the id set; the length
// taken from the writer (0 when it ran past the payload, and nothing is then sent); a reader over the
// payload; and the test of a handler that read all it needs: nothing failed and nothing is left over.
tByteWriter vornNetMsg_Begin(vornNetMsg* msg, uint16_t id);
int vornNetMsg_End(vornNetMsg* msg, const tByteWriter* w);
// vornNetMsg_End, then vornNetMsg_Send when the writer held: what most builders end with.
int vornNetMsg_SendWritten(vornNetMsg* msg, const tByteWriter* w, int32_t target, uint32_t channelMask,
                           int reliable);
tByteReader vornNetMsg_Reader(const vornNetMsg* msg);
int vornNetMsg_ReadAll(const tByteReader* r);

// Inspection for the tests and the console.
int vornNetMsg_GetPendingCount();
int vornNetMsg_GetOwed(int slot); // pending copies player slot `slot` has not acknowledged
const vornNetMsg* vornNetMsg_GetPending(int slot);
uint16_t vornNetMsg_GetSequenceCounter();
void vornNetMsg_SetSequenceCounter(uint16_t value);
