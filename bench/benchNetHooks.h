// The message stream's hooks of a benchmark's host whose one client holds slot 1: its id is
// benchNetClientId, the host is slot 0, every slot is in use and the clock stands still.

#pragma once

#include "vornNetMsg.h"
#include "vornNetSession.h"

#include <cstdint>

inline int32_t benchNetClientId = 0;

inline const vornNetMsgHooks BENCH_NET_HOOKS = {
    .playerOfNetId = [](int32_t id) { return id == benchNetClientId ? 1 : id ? 0 : -1; },
    .netIdOfSlot = [](int slot) { return slot == 1 ? benchNetClientId : vornNetSession_GetLocalId(); },
    .slotInUse = [](int) { return 1; },
    .playerCount = [] { return 2; },
    .localSlot = [] { return 0; },
    .heard = nullptr,
    .isHost = [] { return 1; },
    .synchronising = [] { return 0; },
    .hostNetId = vornNetSession_GetLocalId,
    .eject = nullptr,
    .now = [] { return 0u; },
};
