#include "vornItem.h"

#include "vornMultiplayer.h"
#include "vornCollide.h"
#include "vornPlayer.h"
#include "vornTime.h"

#include "vornCog.h"
#include "vornCogBridge.h"

#include "vornScan.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <cmath>

namespace
{
constexpr int ALL_CHANNELS = 0xFF;

bool started = false;
vornItemNetHooks net{};

bool ReturnsHere(const vornThing* item)
{
    const uint32_t flag = vornMultiplayer_IsMultiplayer() ? VORNITEM_RETURNS_MULTIPLAYER : VORNITEM_RETURNS_SINGLE;
    return (item->item.typeFlags & flag) != 0;
}

uint32_t RespawnMs(float seconds)
{
    // The keyword reader keeps the time within 0..a day; a script's change is held there too.
    if (!(seconds > 0.0f)) return 0;
    if (seconds > VORNITEM_MAX_RESPAWN_SECONDS) seconds = VORNITEM_MAX_RESPAWN_SECONDS;
    return static_cast<uint32_t>(seconds * 1000.0f);
}

void InstallHooks(bool on)
{
    vornWorldHooks hooks = *vornWorld_GetHooks();
    vornThingHooks& t = hooks.things;
    auto set = [on](auto& slot, auto fn) { stdHooks_Swap(slot, fn, on); };
    set(t.readParam[VORNTHING_READ_ITEM], vornItem_ParseParam);
    set(t.itemSetup, vornItem_Init);
    set(t.expireItem, vornItem_Respawn);
    vornWorld_SetHooks(&hooks);
}
} // namespace

void vornItem_SetNetHooks(const vornItemNetHooks* hooks)
{
    net = hooks ? *hooks : vornItemNetHooks{};
}

const vornItemNetHooks* vornItem_GetNetHooks()
{
    return &net;
}

int vornItem_Startup()
{
    if (started) return 0;
    InstallHooks(true);
    started = true;
    return 1;
}

void vornItem_Shutdown()
{
    if (!started) return;
    InstallHooks(false);
    net = vornItemNetHooks{};
    started = false;
}

int vornItem_ParseParam(vornThing* thing, int keyword, const char* value)
{
    if (!thing || !value) return 0;
    if (keyword == vornThing_FindKeyword("typeflags")) return vornScan_Hex(value, &thing->item.typeFlags);
    if (keyword != vornThing_FindKeyword("respawn")) return 0;
    // A negative or endless wait would never bring the item back (or wrap its lifetime): refused.
    float seconds = 0.0f;
    if (!vornScan_Float(value, &seconds) || !std::isfinite(seconds) || seconds < 0.0f) return 0;
    thing->item.respawnSeconds = seconds < VORNITEM_MAX_RESPAWN_SECONDS ? seconds : VORNITEM_MAX_RESPAWN_SECONDS;
    return 1;
}

void vornItem_Init(vornThing* item)
{
    if (!item) return;
    item->item.spawnPosition = item->position;
    item->item.spawnSector = item->sector;
}

int vornItem_Touched(vornThing* item, vornThing* toucher)
{
    if (!item || !toucher) return 0;
    if (vornMultiplayer_IsMultiplayer() && (toucher->flags & VORNTHING_REMOTE)) return 0;
    if (!vornCollide_CanSee(toucher, item, 0)) return 0;
    const uint32_t now = vornTime_gameTimeMs;
    if (now < item->item.nextTouchMs) return 0;
    item->item.nextTouchMs = now + VORNITEM_TOUCH_MS;
    vornCog_ThingMessage(item, toucher, VORNCOG_MSG_TOUCHED);
    return 0;
}

int vornItem_CollideThing(vornThing* item, vornThing* toucher, vornCollideHit*, int)
{
    return vornItem_Touched(item, toucher);
}

void vornItem_Taken(vornThing* item, vornThing* taker, int fromNet)
{
    if (!item || !taker || item->type != VORNTHING_ITEM) return;
    // An item already taken (hidden until it returns) or on its way out cannot be taken again.
    if (item->flags & (VORNTHING_REMOVE | VORNTHING_DORMANT)) return;
    if (vornMultiplayer_IsMultiplayer() && !fromNet)
    {
        if (net.requestTake) net.requestTake(item, taker, ALL_CHANNELS);
        return;
    }
    if (taker == vornPlayer_localThing) vornCog_ThingMessage(item, taker, VORNCOG_MSG_TAKEN);
    if (ReturnsHere(item))
    {
        item->flags |= VORNTHING_DORMANT;
        item->lifetimeMs = RespawnMs(item->item.respawnSeconds);
        // A return with no wait happens on the next frame rather than never.
        if (!item->lifetimeMs) item->lifetimeMs = 1;
    }
    else
        vornThing_Destroy(item);
}

void vornItem_Respawn(vornThing* item)
{
    if (!item) return;
    if (vornMultiplayer_IsClient())
    {
        item->lifetimeMs = 0;
        return;
    }
    if (item->item.spawnSector && ReturnsHere(item))
    {
        item->physics.velocity = {};
        vornThing_LeaveSector(item);
        vornThing_SetPosition(item, item->item.spawnPosition);
        vornThing_EnterSector(item, item->item.spawnSector, 0, 1);
        item->lifetimeMs = 0;
        item->flags &= ~VORNTHING_DORMANT;
        vornCog_ThingMessage(item, item, VORNCOG_MSG_RESPAWN);
    }
    else if (item->lastDrawnFrame + 1 == vornTime_frameCounter)
        item->lifetimeMs = VORNITEM_IN_VIEW_DELAY_MS;
    else
        vornThing_Destroy(item);
    if (net.syncMode && net.syncMode())
    {
        if (net.sendState) net.sendState(item);
        if (net.sendPosition) net.sendPosition(item);
    }
}
