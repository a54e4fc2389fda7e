#pragma once
// A pair of machines in one process, joined by two queues of datagrams in the network form: what one
// side sends, the other receives, with the sender's network id as the transport names it. It stands in
// for the network session where a world is sent to another world in memory (a state copy, the tests),
// and it lets a caller drop, repeat or forge datagrams on the way.

#include "vornNetMsg.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int VORNNETLOOP_SIDES = 2;

// Empties both queues and names the two sides' network ids.
void vornNetLoop_Open(int32_t netId0, int32_t netId1);
void vornNetLoop_Close();
// The side this process acts as from now on: sends go to the other side's queue, receives read its own.
void vornNetLoop_SetSide(int side);
// The transport table of the loop, for vornNetMsg_SetTransport.
const vornNetMsgTransport* vornNetLoop_Transport();

// A datagram as it waits in a queue.
struct vornNetLoopDatagram
{
    int32_t sender;
    int32_t target;
    std::vector<uint8_t> bytes;
};
// The queue a side receives from (the caller may change it: drop, repeat, reorder, forge).
std::vector<vornNetLoopDatagram>* vornNetLoop_Queue(int side);
