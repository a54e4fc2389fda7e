#pragma once
// What the message tests do with the loopback pair: take what one side sent, read back from its
// network form as the receiving machine reads it, and show a message's payload as hex for the golden
// byte tables.

#include "vornNetLoop.h"
#include "vornNetMsg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace netKit
{
// The loopback pair between the transport ids `side0` and `side1` made the message stream's transport,
// in the network sync mode.
inline void OpenLoop(int32_t side0, int32_t side1)
{
    vornNetLoop_Open(side0, side1);
    vornNetMsg_SetTransport(vornNetLoop_Transport());
    vornNetMsg_syncMode = VORNNETMSG_NETWORK;
}

// And back: no sync mode, no transport, no reliable copies pending, the pair closed.
inline void CloseLoop()
{
    vornNetMsg_syncMode = 0;
    vornNetMsg_SetTransport(nullptr);
    vornNetMsg_ClearPending();
    vornNetLoop_Close();
}

// The datagrams waiting for `side`, decoded, each with the sender the transport names (and its
// target into `targets` when given); the queue is emptied.
inline std::vector<vornNetMsg> Sent(int side = 1, std::vector<int32_t>* targets = nullptr)
{
    std::vector<vornNetMsg> out;
    for (const vornNetLoopDatagram& d : *vornNetLoop_Queue(side))
    {
        out.emplace_back();
        EXPECT_EQ(1, vornNetMsg_ReadNetForm(d.bytes.data(), d.bytes.size(), &out.back()));
        out.back().sender = d.sender;
        if (targets) targets->push_back(d.target);
    }
    vornNetLoop_Queue(side)->clear();
    return out;
}

// The payload, two lower-case hex digits a byte.
inline std::string Hex(const vornNetMsg& m)
{
    std::string s;
    char b[4];
    for (uint32_t i = 0; i < m.length; ++i)
    {
        std::snprintf(b, sizeof b, "%02x", m.payload[i]);
        s += b;
    }
    return s;
}
} // namespace netKit
