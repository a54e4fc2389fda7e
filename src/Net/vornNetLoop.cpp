/*
 * Send and Receive act for one shared current side, so a caller opens the loop with two ids, then
 * plays both machines by switching sides between calls.
 */
#include "vornNetLoop.h"

#include "stdBytes.h"

namespace
{
std::vector<vornNetLoopDatagram> queues[VORNNETLOOP_SIDES];
int32_t netIds[VORNNETLOOP_SIDES];
int side = 0;

int Send(const vornNetMsg* msg, int32_t target)
{
    vornNetLoopDatagram datagram{netIds[side], target, {}};
    tByteWriter w = stdBytes_Writer(&datagram.bytes);
    if (!vornNetMsg_WriteNetForm(msg, &w)) return 0;
    // Side 0 pushes to queues[1] and side 1 to queues[0]; the target is recorded but does not
    // steer the datagram.
    queues[1 - side].push_back(std::move(datagram));
    return 1;
}

// Datagrams the network form refuses are dropped here as the session drops them.
int Receive(vornNetMsg* msg)
{
    std::vector<vornNetLoopDatagram>& queue = queues[side];
    while (!queue.empty())
    {
        const vornNetLoopDatagram datagram = std::move(queue.front());
        queue.erase(queue.begin());
        if (!vornNetMsg_ReadNetForm(datagram.bytes.data(), datagram.bytes.size(), msg)) continue;
        // The network form carries no sender, so the id stored at sending fills it in.
        msg->sender = datagram.sender;
        return 1;
    }
    return 0;
}

constexpr vornNetMsgTransport loopTransport = {.send = Send, .receive = Receive};
} // namespace

void vornNetLoop_Open(int32_t netId0, int32_t netId1)
{
    for (auto& queue : queues)
        queue.clear();
    // Both ids should be nonzero, as vornNetMsg_ReceiveAll skips a message whose sender is 0.
    netIds[0] = netId0;
    netIds[1] = netId1;
    side = 0;
}

void vornNetLoop_Close()
{
    for (auto& queue : queues)
        queue = {};
}

void vornNetLoop_SetSide(int s)
{
    // An index out of range leaves the current side unchanged.
    if (s >= 0 && s < VORNNETLOOP_SIDES) side = s;
}

const vornNetMsgTransport* vornNetLoop_Transport()
{
    return &loopTransport;
}

std::vector<vornNetLoopDatagram>* vornNetLoop_Queue(int s)
{
    return s >= 0 && s < VORNNETLOOP_SIDES ? &queues[s] : nullptr;
}
