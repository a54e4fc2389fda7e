#pragma once
// Item things: they remember where they were placed, report being touched to their scripts, are
// taken (their scripts decide what the taker gets), and then disappear or wait hidden and come back
// at their spawn point. In multiplayer only the host decides that an item is taken and when it
// returns.

#include "stdHooks.h"

#include <cstdint>

struct vornCollideHit;
struct vornThing;

// Item type flags.
constexpr uint32_t VORNITEM_RETURNS_MULTIPLAYER = 0x1;
constexpr uint32_t VORNITEM_RETURNS_SINGLE = 0x2;
constexpr uint32_t VORNITEM_TOUCH_MS = 500;       // touches closer together are reported once
constexpr uint32_t VORNITEM_IN_VIEW_DELAY_MS = 3000; // a vanishing item still in view waits this long
// A respawn time from data is held to a day, so its milliseconds always fit the lifetime.
constexpr float VORNITEM_MAX_RESPAWN_SECONDS = 86400.0f;

// What items send to other machines, filled by the message stream when it lands. The take request
// belongs to the multiplayer path; the state and position messages wait for a sync mode.
struct vornItemNetHooks
{
    int (*syncMode)();
    void (*requestTake)(vornThing* item, vornThing* taker, int channelMask); // message 25 to the host
    void (*sendState)(vornThing* item);    // message 11 to all
    void (*sendPosition)(vornThing* item); // message 1 to all, reliable
};
inline constexpr stdHookSlot VORNITEM_NET_HOOK_SLOTS[] = {
    STD_HOOK(vornItemNetHooks, syncMode),
    STD_HOOK(vornItemNetHooks, requestTake),
    STD_HOOK(vornItemNetHooks, sendState),
    STD_HOOK(vornItemNetHooks, sendPosition),
};
inline constexpr stdHookTable vornItem_netHookTable = STD_HOOK_TABLE("vornItemNetHooks", vornItemNetHooks, VORNITEM_NET_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornItem_netHookTable));
void vornItem_SetNetHooks(const vornItemNetHooks* hooks);
const vornItemNetHooks* vornItem_GetNetHooks();

// Start-up joins the item keywords, set-up and expiry to the thing hooks and the take verb to the
// script bridge; shutdown takes them out.
int vornItem_Startup();
void vornItem_Shutdown();

// "typeflags" (hexadecimal) and "respawn" (seconds: not negative, finite, at most a day); 1 when the
// keyword is one of them and its value was good.
int vornItem_ParseParam(vornThing* thing, int keyword, const char* value);
void vornItem_Init(vornThing* item);
// The collision response of an item and a player (the item first); never stops the move.
int vornItem_Touched(vornThing* item, vornThing* toucher);
int vornItem_CollideThing(vornThing* item, vornThing* toucher, vornCollideHit* hit, int reversed);
void vornItem_Taken(vornThing* item, vornThing* taker, int fromNet);
void vornItem_Respawn(vornThing* item);
