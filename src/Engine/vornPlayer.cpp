/*
 * Keeps a fixed table of player records, ties it to the player things of the open level, and
 * carries the local player through screen fades, death and the return to play. OpenLevel binds
 * things to slots and records their starts; SetLocal then picks the slot that is played here, and
 * Close drops the pointers into the world but keeps the inventories. The world and thing code
 * reach this module through hooks that Startup installs, while weapons, saves and the network are
 * reached through a separate table whose entries may be null. Killed begins a death and
 * FinishDeath ends it; for the local thing the latter goes on to Restart, which either respawns at
 * a start or loads a save.
 */
#include "vornPlayer.h"

#include "vornMain.h"

#include "vornCamera.h"
#include "vornCollide.h"
#include "vornControl.h"
#include "vornMusic.h"
#include "vornPhysics.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdPalEffects.h"
#include "stdRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

vornPlayerInfo vornPlayer_slots[VORNPLAYER_MAX];
// How many slots OpenLevel bound, so slots 0 to count - 1 are the ones with a start in this level.
int vornPlayer_count;
// Outlives Close, unlike the two pointers below, so GetLocalSlot can still find the record between
// levels.
int vornPlayer_localSlot;
vornPlayerInfo* vornPlayer_local;
vornThing* vornPlayer_localThing;
uint32_t vornPlayer_respawnAllowedTime;
// An empty name means there is no last save, and Restart goes straight to the level's own one.
char vornPlayer_lastSave[VORNPLAYER_SAVE_NAME_SIZE];

namespace
{
constexpr int EYE_CAMERA = 0;
constexpr int EXTERNAL_CAMERA = 1;
constexpr int EFFECT_OWNER_TINT = 1;
constexpr int EFFECT_OWNER_SECTOR_TINT = 2;
constexpr uint32_t THING_NOT_HERE = VORNTHING_REMOVE | VORNTHING_DEAD;

bool started;
// Startup clears this table, so other modules must register theirs after it.
vornPlayerHooks hooks;
// Kept apart from the slots because Startup and ResetSlot wipe the slot names; SetLocal copies
// these back in.
char16_t profileName[VORNPLAYER_NAME_SIZE];
char16_t lobbyName[VORNPLAYER_NAME_SIZE];

bool Multiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) != 0;
}

// Copies at most 31 characters and then terminates, so a longer name is cut; a null source gives
// an empty name.
void CopyName(char16_t* to, const char16_t* from)
{
    int i = 0;
    if (from)
        for (; i < VORNPLAYER_NAME_SIZE - 1 && from[i]; ++i)
            to[i] = from[i];
    to[i] = 0;
}

// Exact, case-sensitive comparison that stops at the shared terminator, so stale characters after
// it do not matter.
bool SameName(const char16_t* a, const char16_t* b)
{
    for (int i = 0; i < VORNPLAYER_NAME_SIZE; ++i)
    {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Null when there is no local player, for instance after Close; callers also treat a null from the
// effect lookup as nothing to draw on.
tPalEffect* LocalEffect(bool sector)
{
    if (!vornPlayer_local) return nullptr;
    return stdPalEffects_GetEffect(sector ? vornPlayer_local->sectorTintEffect : vornPlayer_local->tintEffect);
}

void PlayerTickHook(vornThing* thing, float seconds)
{
    if (thing->actor.player) vornPlayer_Tick(thing->actor.player, seconds);
}

// A level file's players: every slot but the first starts afresh, and the first plays here with its
// inventory carried over from the last level.
void SetupPlayers(vornWorld*)
{
    for (int i = 1; i < vornPlayer_count; ++i)
        vornPlayer_ResetSlot(i);
    // SetLocal has to come first: InitEffects stores its new handles in the local record and
    // creates none without one.
    vornPlayer_SetLocal(0);
    vornPlayer_slots[0].flags |= VORNPLAYER_IN_USE;
    vornPlayer_InitEffects();
}

int LocalSlot()
{
    return vornPlayer_localSlot;
}

// A freed thing is no player's any more: every record and the local player let go of it.
void ThingFreed(vornThing* thing)
{
    for (vornPlayerInfo& p : vornPlayer_slots)
        if (p.thing == thing) p.thing = nullptr;
    if (vornPlayer_localThing == thing) vornPlayer_localThing = nullptr;
}

// Works on a copy of the world's whole table and writes it back, so entries that belong to other
// modules pass through unchanged. The same list serves both directions, which keeps install and
// removal matched.
void InstallHooks(bool on)
{
    vornWorldHooks world = *vornWorld_GetHooks();
    stdHooks_Swap(world.findPlayers, vornPlayer_OpenLevel, on);
    stdHooks_Swap(world.setupPlayers, SetupPlayers, on);
    stdHooks_Swap(world.installPlayerEffects, vornPlayer_InitEffects, on);
    stdHooks_Swap(world.things.playerTick, PlayerTickHook, on);
    stdHooks_Swap(world.things.localPlayerSlot, LocalSlot, on);
    stdHooks_Swap(world.things.thingFreed, ThingFreed, on);
    vornWorld_SetHooks(&world);
}

void StopAndDisarm(vornThing* thing)
{
    vornPhysics_StopMotion(thing);
    if (hooks.weaponDeactivate) hooks.weaponDeactivate(thing);
}

// A set bit bars a start: mask 0x5 bars slots 0 and 2 and leaves 1 free. The test on 32 comes
// first because shifting a 32-bit value that far is undefined.
bool BitAllowed(uint32_t mask, int j)
{
    return j >= 32 || !(mask & (1u << j));
}

// A start is taken when a living player other than the one respawning stands within reach of it.
bool Occupied(const vornPlayerInfo& start, vornThing* thing)
{
    // A slot without a start sector counts as free here; Respawn itself turns such a start down.
    if (!start.startSector) return false;
    const tsVector3 dir{0.0f, 0.0f, 1.0f};
    const tsVector3 at = start.startPlacement.pos;
    vornCollide_Search(start.startSector, thing, &at, &dir, 0.0f, thing->moveSize, 0x482);
    bool taken = false;
    // The break leaves only the loop, so the search is closed on both outcomes. Dead or removed
    // players are passed over, so a body lying on a start does not block it.
    while (vornCollideHit* hit = vornCollide_NextHit())
        if ((hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing && hit->thing != thing &&
            hit->thing->type == VORNTHING_PLAYER && !(hit->thing->flags & THING_NOT_HERE))
        {
            taken = true;
            break;
        }
    vornCollide_EndSearch();
    return taken;
}

// Either puts the player back into the running level or loads a save. The last save is tried
// first, and the level's own save is used when there is no last one or it could not be opened.
void Restart(vornThing* thing)
{
    if (vornPlayer_RestartRespawns())
        vornPlayer_Respawn(thing);
    else
    {
        const bool loaded = hooks.loadGame && vornPlayer_lastSave[0] && hooks.loadGame(vornPlayer_lastSave);
        if (!loaded && hooks.loadGame && vornWorld_current)
        {
            // The save written when the level started.
            char name[VORNPLAYER_SAVE_NAME_SIZE];
            vornMain_AutoSaveName(name, sizeof name, vornWorld_current->fileName);
            hooks.loadGame(name);
        }
    }
    vornMusic_Update(1);
    thing->type = VORNTHING_PLAYER;
    thing->lifetimeMs = 0;
}
} // namespace

int vornPlayer_Startup()
{
    if (started) return 0;
    for (vornPlayerInfo& p : vornPlayer_slots)
    {
        p = vornPlayerInfo{};
        // The value initialisation leaves 0 in both handles, so they are set to -1, the mark for
        // no effect that Close also writes.
        p.tintEffect = p.sectorTintEffect = -1;
    }
    vornPlayer_count = 0;
    vornPlayer_localSlot = 0;
    vornPlayer_local = nullptr;
    vornPlayer_localThing = nullptr;
    vornPlayer_respawnAllowedTime = 0;
    vornPlayer_lastSave[0] = 0;
    hooks = vornPlayerHooks{};
    InstallHooks(true);
    started = true;
    return 1;
}

void vornPlayer_Shutdown()
{
    if (!started) return;
    // Frees the local player's effects and lets go of the world's things while the module still
    // counts as started.
    vornPlayer_Close();
    InstallHooks(false);
    // The names go with the engine: the next start names no player until one is chosen, as in a new
    // process (the local slot takes them again, and the saves' folder is named after them).
    profileName[0] = lobbyName[0] = 0;
    started = false;
}

void vornPlayer_SetHooks(const vornPlayerHooks* table)
{
    hooks = table ? *table : vornPlayerHooks{};
}

const vornPlayerHooks* vornPlayer_GetHooks()
{
    return &hooks;
}

void vornPlayer_SetNames(const char16_t* profile, const char16_t* lobby)
{
    CopyName(profileName, profile);
    // Both names are stored even before Startup; the wipe of the slots there does not touch them,
    // and the next SetLocal brings them back.
    CopyName(lobbyName, lobby);
    // The local slot carries the names from the start, not only from the next level: the player's
    // folder (saves) is named after it before any level is open.
    vornPlayerInfo& local = vornPlayer_slots[std::clamp(vornPlayer_localSlot, 0, VORNPLAYER_MAX - 1)];
    CopyName(local.name, profileName);
    CopyName(local.secondName, lobbyName);
}

const char16_t* vornPlayer_GetName(int second)
{
    return second ? lobbyName : profileName;
}

// Binds player things to slots in order of their index, so the first one found becomes slot 0. At
// most 32 are bound. A null world, or one without things, binds none and so clears the thing and
// start of every slot.
void vornPlayer_OpenLevel(vornWorld* world)
{
    // The static world holds shared resources, never a level's players; finalising it must not unbind
    // the slots of a level already open.
    if (world && (world->flags & VORNWORLD_STATIC)) return;
    int bound = 0;
    if (world && world->things)
        for (int32_t i = 0; i <= world->highestThing && bound < VORNPLAYER_MAX; ++i)
        {
            vornThing* t = &world->things[i];
            if (t->type != VORNTHING_PLAYER) continue;
            vornPlayerInfo& p = vornPlayer_slots[bound++];
            p.thing = t;
            t->actor.player = &p;
            // Each player starts out as remote; SetLocal clears the flag on the one played here.
            t->flags |= VORNTHING_REMOTE;
            p.flags |= VORNPLAYER_HAS_THING;
            p.startPlacement = t->orientation;
            // The stored matrix holds orientation and position together, taken before the player
            // moves, and serves later as the respawn point.
            p.startPlacement.pos = t->position;
            p.startSector = t->sector;
        }
    vornPlayer_count = bound;
    // Slots past the last bound one may still point at things and sectors of the previous level.
    // Their inventories and names are left alone.
    for (int i = bound; i < VORNPLAYER_MAX; ++i)
    {
        vornPlayer_slots[i].thing = nullptr;
        vornPlayer_slots[i].startSector = nullptr;
        vornPlayer_slots[i].flags &= ~VORNPLAYER_HAS_THING;
    }
}

void vornPlayer_Close()
{
    // The effects are freed before the pointer is dropped, since the handles are reached through
    // it.
    if (vornPlayer_local)
    {
        stdPalEffects_FreeEffect(vornPlayer_local->tintEffect);
        stdPalEffects_FreeEffect(vornPlayer_local->sectorTintEffect);
        vornPlayer_local->tintEffect = vornPlayer_local->sectorTintEffect = -1;
    }
    vornPlayer_local = nullptr;
    vornPlayer_localThing = nullptr;
    // The level's things are gone with it: no slot may keep pointing into the freed world.
    for (vornPlayerInfo& p : vornPlayer_slots)
    {
        p.thing = nullptr;
        p.startSector = nullptr;
        p.flags &= ~VORNPLAYER_HAS_THING;
    }
}

// Makes the slot local and keeps the record, the thing, the world's player and the camera focus in
// step. A slot without a thing is accepted and leaves those three things null. The result is the
// number of bound slots, also when the slot is out of range and nothing changes.
int vornPlayer_SetLocal(int slot)
{
    if (slot < 0 || slot >= VORNPLAYER_MAX) return vornPlayer_count;
    vornPlayer_localSlot = slot;
    vornPlayer_local = &vornPlayer_slots[slot];
    vornPlayer_localThing = vornPlayer_local->thing;
    if (vornWorld_current)
    {
        vornWorld_current->localPlayer = vornPlayer_localThing;
        vornWorld_current->cameraFocus = vornPlayer_localThing;
    }
    if (vornPlayer_localThing) vornPlayer_localThing->flags &= ~VORNTHING_REMOTE;
    CopyName(vornPlayer_local->name, profileName);
    CopyName(vornPlayer_local->secondName, lobbyName);
    // The former local player becomes remote again, so no more than one bound thing is without the
    // flag.
    for (int i = 0; i < vornPlayer_count; ++i)
        if (i != slot && vornPlayer_slots[i].thing) vornPlayer_slots[i].thing->flags |= VORNTHING_REMOTE;
    return vornPlayer_count;
}

void vornPlayer_InitEffects()
{
    // Frees all palette effects, not only this player's two, so any handle obtained earlier is
    // void after this call.
    stdPalEffects_FreeAll();
    if (!vornPlayer_local) return;
    vornPlayer_local->tintEffect = stdPalEffects_NewEffect(EFFECT_OWNER_TINT);
    vornPlayer_local->sectorTintEffect = stdPalEffects_NewEffect(EFFECT_OWNER_SECTOR_TINT);
}

// Clears who plays in the slot and the counters, but keeps its thing and start, which belong to
// the level. The bins are emptied only through the inventory hook, and only when the slot has a
// thing.
void vornPlayer_ResetSlot(int slot)
{
    if (slot < 0 || slot >= VORNPLAYER_MAX) return;
    vornPlayerInfo& p = vornPlayer_slots[slot];
    p.team = p.kills = p.killed = p.suicides = p.score = 0;
    // No bit set means that every start is allowed.
    p.respawnMask = 0;
    p.netId = 0;
    p.name[0] = p.secondName[0] = 0;
    if (p.thing && hooks.inventoryResetBins) hooks.inventoryResetBins(p.thing);
    if (&p == vornPlayer_local) vornPlayer_InitEffects();
    p.flags &= ~(VORNPLAYER_IN_USE | VORNPLAYER_NETWORK);
}

// The thing stays bound and only goes dormant, with its template's model put back, so AttachSlot
// can later wake it for another player.
void vornPlayer_FreeSlot(int slot)
{
    if (slot < 0 || slot >= VORNPLAYER_MAX) return;
    vornPlayerInfo& p = vornPlayer_slots[slot];
    p.flags &= ~VORNPLAYER_IN_USE;
    p.netId = 0;
    if (vornWorld_current && p.thing)
    {
        if (p.thing->templ && p.thing->templ->render.kind == TS_THING_MODEL)
            vornThing_SetModel(p.thing, p.thing->templ->render.model);
        p.thing->flags |= VORNTHING_DORMANT;
    }
}

// Gives a network player the slot and wakes its thing. Returns 0 and changes nothing when the
// level has no thing for that slot.
int vornPlayer_AttachSlot(int slot, int32_t netId)
{
    if (slot < 0 || slot >= VORNPLAYER_MAX || !vornPlayer_slots[slot].thing) return 0;
    vornPlayerInfo& p = vornPlayer_slots[slot];
    p.flags |= VORNPLAYER_IN_USE | VORNPLAYER_NETWORK;
    p.netId = netId;
    p.thing->flags &= ~VORNTHING_DORMANT;
    return 1;
}

int vornPlayer_GetIndexOfNetId(int32_t netId)
{
    // Zero is what freed and reset slots hold, so looking it up would match an empty slot.
    if (!netId) return -1;
    for (int i = 0; i < vornPlayer_count; ++i)
        if (vornPlayer_slots[i].netId == netId) return i;
    return -1;
}

int vornPlayer_GetIndexOfThing(const vornThing* thing)
{
    if (!thing || thing->type != VORNTHING_PLAYER) return -1;
    // Single play has one player, so a player thing is slot 0 without a search or a look at the
    // slot's flags.
    if (!Multiplayer()) return 0;
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
        if ((vornPlayer_slots[i].flags & VORNPLAYER_IN_USE) && vornPlayer_slots[i].thing == thing) return i;
    return -1;
}

int vornPlayer_GetIndexOfThingId(int32_t thingIndex)
{
    // In single play the answer is 0 for whatever index is passed; the index is not checked.
    if (!Multiplayer()) return 0;
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
    {
        const vornPlayerInfo& p = vornPlayer_slots[i];
        if ((p.flags & VORNPLAYER_IN_USE) && p.thing && static_cast<int32_t>(p.thing->index) == thingIndex) return i;
    }
    return -1;
}

int vornPlayer_GetIndexOfName(const char16_t* name)
{
    if (!name) return -1;
    for (int i = 0; i < VORNPLAYER_MAX; ++i)
        if ((vornPlayer_slots[i].flags & VORNPLAYER_IN_USE) && SameName(vornPlayer_slots[i].name, name)) return i;
    return -1;
}

int vornPlayer_IsTeammate(const vornThing* a, const vornThing* b)
{
    // Game flag 0x1 (teams) lives with the multiplayer rules; read through the mode block's submode.
    if (!a || !b || a == b || a->type != VORNTHING_PLAYER || b->type != VORNTHING_PLAYER) return 0;
    if (!a->actor.player || !b->actor.player) return 0;
    if (!(vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER)) return 0;
    // Team 0 means no team, so two players who both have 0 are not teammates, while two who both
    // have 2 are.
    return a->actor.player->team && a->actor.player->team == b->actor.player->team ? 1 : 0;
}

vornPlayerInfo* vornPlayer_GetLocalSlot()
{
    if (vornPlayer_local) return vornPlayer_local;
    return vornPlayer_localSlot >= 0 && vornPlayer_localSlot < VORNPLAYER_MAX ? &vornPlayer_slots[vornPlayer_localSlot]
                                                                              : nullptr;
}

float vornPlayer_GetBinAmount(int bin)
{
    vornPlayerInfo* local = vornPlayer_GetLocalSlot();
    if (!local || bin < 0 || bin >= VORNPLAYER_BINS) return 0.0f;
    return local->inventory[bin].amount;
}

void vornPlayer_SetBinAmount(int bin, float amount)
{
    vornPlayerInfo* local = vornPlayer_GetLocalSlot();
    if (!local || bin < 0 || bin >= VORNPLAYER_BINS) return;
    local->inventory[bin].amount = amount;
}

void vornPlayer_SetBinNew(int bin, int on)
{
    vornPlayerInfo* local = vornPlayer_GetLocalSlot();
    if (!local || bin < 0 || bin >= VORNPLAYER_BINS) return;
    if (on)
        local->inventory[bin].flags |= VORNINV_NEW;
    else
        local->inventory[bin].flags &= ~VORNINV_NEW;
}

// Adds to the tint already showing, which Tick then fades. Red and green stop at 1.0 but blue at
// 0.5: a red of 0.8 plus 0.5 gives 1.0, a blue of 0.4 plus 0.3 gives 0.5.
void vornPlayer_AddTint(float r, float g, float b)
{
    tPalEffect* e = LocalEffect(false);
    if (!e) return;
    e->tint[0] = Clamp(e->tint[0] + r, 0.0f, 1.0f);
    e->tint[1] = Clamp(e->tint[1] + g, 0.0f, 1.0f);
    e->tint[2] = Clamp(e->tint[2] + b, 0.0f, 0.5f);
}

// Adds to the flash already showing and returns the effect's handle, or -1 without an effect. Only
// the top is capped, so 200 plus 100 gives 255; a sum below zero is brought to 0 by the next Tick.
int vornPlayer_AddFlash(int r, int g, int b)
{
    tPalEffect* e = LocalEffect(false);
    if (!e) return -1;
    const int add[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
    {
        const int v = e->add[c] + add[c];
        e->add[c] = v > 255 ? 255 : v;
    }
    return vornPlayer_local->tintEffect;
}

// Replaces the tint instead of adding to it. It lives in its own effect, which Tick does not fade,
// so it holds until the next call or until the effects are made anew.
void vornPlayer_SetSectorTint(float r, float g, float b)
{
    if (!vornPlayer_localThing || !(vornPlayer_localThing->type & 0xA)) return;
    tPalEffect* e = LocalEffect(true);
    if (!e) return;
    e->tint[0] = Clamp(r, 0.0f, 1.0f);
    e->tint[1] = Clamp(g, 0.0f, 1.0f);
    e->tint[2] = Clamp(b, 0.0f, 1.0f);
}

// Per-frame step of the local player; a call for another record does nothing. The screen effects
// fade even when the record has no thing, and the rest needs one.
void vornPlayer_Tick(vornPlayerInfo* player, float frameSeconds)
{
    if (!player || player != vornPlayer_local) return;
    vornThing* thing = player->thing;
    if (tPalEffect* e = LocalEffect(false))
    {
        // A tint loses 0.4 a second, so a full 1.0 is gone after 2.5 seconds.
        for (float& t : e->tint)
            if (t != 0.0f) t = Clamp(t - frameSeconds * 0.4f, 0.0f, 1.0f);
        // The flash is a whole number, so the drop is rounded: a frame of 0.02 s gives 5.12, which
        // becomes 5, and a flash of 255 lasts 51 such frames, about a second.
        const int drop = static_cast<int>(frameSeconds * 256.0f + 0.5f);
        for (int32_t& a : e->add)
            if (a != 0) a = ClampInt(a - drop, 0, 255);
    }
    if (!thing) return;
    if (hooks.weaponControlTick) hooks.weaponControlTick(thing, frameSeconds);
    if (hooks.inventoryTickRepeats) hooks.inventoryTickRepeats(thing);

    uint32_t& typeFlags = thing->actor.typeFlags;
    // The fall begins once, as the falling flag is part of the test. The player must be
    // unattached, in a pit sector and dropping faster than 3 units a second: -3.5 starts it, -3.0
    // does not.
    if (!thing->attachFlags && !(typeFlags & VORNPLAYER_TYPE_FALLING) && thing->moveType == VORNTHING_MOVE_PHYSICS &&
        thing->physics.velocity.z < VORNPLAYER_PIT_SPEED && thing->sector && (thing->sector->flags & VORNPLAYER_SECTOR_PIT))
    {
        typeFlags |= VORNPLAYER_TYPE_FALLING;
        thing->flags |= VORNTHING_DEAD;
        vornCameraRec* external = vornCamera_GetSlot(EXTERNAL_CAMERA);
        // The external camera takes over to watch the fall; its secondary focus is passed back in
        // so that it is kept.
        vornCamera_SetFocus(external, thing, vornCamera_GetSecondaryFocus(external));
        vornCamera_SetCurrent(external);
    }
    if (typeFlags & VORNPLAYER_TYPE_FALLING)
    {
        tPalEffect* e = LocalEffect(false);
        if (e) e->fade -= frameSeconds * 0.7f;
        // The death ends when the fade reaches zero. Without an effect there is no fade to wait
        // for, so it ends at once instead of leaving the player falling for good.
        if (!e || !(e->fade > 0.0f)) vornPlayer_FinishDeath(thing);
    }
}

// Begins a death: the body gets gravity, aligns to surfaces instead of standing upright, stops and
// puts its weapon away. It does not restart the player; for the local one it only sets the time
// from which a restart is taken.
void vornPlayer_Killed(vornThing* thing, vornThing* killer)
{
    if (!thing) return;
    thing->physics.flags |= VORNPHYS_GRAVITY | VORNPHYS_ALIGN_SURFACE;
    thing->physics.flags &= ~(VORNPHYS_ALIGNED | VORNPHYS_ALIGN_WORLD_UP);
    thing->flags |= VORNTHING_DEAD;
    thing->actor.typeFlags &= ~VORNPLAYER_TYPE_0x2000;
    StopAndDisarm(thing);
    if (hooks.binsKilled) hooks.binsKilled(thing, killer);
    if (Multiplayer() && hooks.multiplayerDied) hooks.multiplayerDied(thing->actor.player, thing, killer);
    if (thing == vornPlayer_localThing)
    {
        // The controls show the restart prompt, and take the restart, from then on.
        vornPlayer_respawnAllowedTime = vornTime_gameTimeMs + VORNPLAYER_RESPAWN_DELAY_MS;
        vornControl_respawnPromptTime = vornPlayer_respawnAllowedTime;
    }
}

void vornPlayer_FinishDeath(vornThing* thing)
{
    if (!thing) return;
    const bool local = thing == vornPlayer_localThing;
    if (local && hooks.sendDeath) hooks.sendDeath(thing);
    const auto message = vornWorld_GetHooks()->things.thingMessage;
    if (thing->classCog && message)
    {
        message(VORNPLAYER_MSG_KILLED, thing, thing, 0.0f, 0.0f);
        // The thing's own script may have removed it while handling the message, and then nothing
        // below may touch it or restart it.
        if (thing->flags & VORNTHING_REMOVE) return;
    }
    if (hooks.stopSounds) hooks.stopSounds(thing);
    vornThing_DetachAll(thing);
    thing->actor.headAngles = {0.0f, 0.0f, 0.0f};
    thing->physics.flags |= VORNPHYS_GRAVITY | VORNPHYS_ALIGN_SURFACE;
    // Goes further than Killed by ending a crouch too. The rest is repeated because a pit fall
    // gets here without passing through Killed.
    thing->physics.flags &= ~(VORNPHYS_ALIGNED | VORNPHYS_ALIGN_WORLD_UP | VORNPHYS_CROUCHING);
    thing->actor.typeFlags &= ~VORNPLAYER_TYPE_0x2000;
    StopAndDisarm(thing);
    // No killer is known on this path, so the thing is passed as its own.
    if (Multiplayer() && hooks.multiplayerDied) hooks.multiplayerDied(thing->actor.player, thing, thing);
    if (local) Restart(thing);
}

int vornPlayer_RestartRespawns()
{
    return Multiplayer() || (vornMode_block.debugFlags & VORNPLAYER_DEBUG_RESPAWN) ? 1 : 0;
}

void vornPlayer_RestartAfterDeath(vornThing* thing)
{
    if (thing) Restart(thing);
}

// Works in two stages: first the thing is brought back to life with its template's health, then it
// is moved to a start. In multiplayer a machine places only its own player, so remote things leave
// early.
void vornPlayer_Respawn(vornThing* thing)
{
    if (!thing) return;
    if (hooks.stopTrack) hooks.stopTrack(thing);
    if (Multiplayer() && (thing->flags & VORNTHING_REMOTE)) return;
    const bool local = thing == vornPlayer_localThing;
    if (thing->templ)
    {
        thing->actor.health = thing->templ->actor.health;
        // Undoes what Killed and FinishDeath did to the alignment, but only for a template that
        // stands upright.
        if (thing->templ->physics.flags & VORNPHYS_ALIGN_WORLD_UP)
        {
            thing->physics.flags |= VORNPHYS_ALIGN_WORLD_UP;
            thing->physics.flags &= ~VORNPHYS_ALIGN_SURFACE;
        }
    }
    thing->actor.headAngles = {0.0f, 0.0f, 0.0f};
    if (local)
    {
        // Both cameras are pointed at the player again, since a pit fall leaves the external one
        // current.
        for (const int c : std::array<int, 2>{EYE_CAMERA, EXTERNAL_CAMERA})
        {
            vornCameraRec* camera = vornCamera_GetSlot(c);
            vornCamera_SetFocus(camera, thing, vornCamera_GetSecondaryFocus(camera));
        }
        vornCamera_ApplyCycle();
        if (tPalEffect* e = LocalEffect(false)) stdPalEffects_ResetParams(e);
    }
    thing->flags &= ~(VORNTHING_REMOVE | VORNTHING_DEAD);
    // If this flag stayed set, Tick would go on with the fade and finish the death again.
    thing->actor.typeFlags &= ~VORNPLAYER_TYPE_FALLING;
    thing->lifetimeMs = 0;
    if (Multiplayer() && !local) return;

    const int start = vornMultiplayer_PickStartPoint(thing);
    const vornPlayerInfo& s = vornPlayer_slots[start];
    // Without a start the player is revived where it lies, and the steps below, including the
    // messages, are skipped.
    if (!s.startSector) return;
    vornThing_Detach(thing);
    // The thing leaves its old sector before its position changes and enters the new one
    // afterwards, so its sector and position agree once the move is done.
    vornThing_LeaveSector(thing);
    tsMatrix34 orientation = s.startPlacement;
    // The position is handed over separately, so the matrix must carry orientation only.
    orientation.pos = {0.0f, 0.0f, 0.0f};
    vornThing_SetPosOrient(thing, &s.startPlacement.pos, &orientation);
    vornThing_EnterSector(thing, s.startSector, 0, 1);
    if (vornCamera_current) vornCamera_Update(vornCamera_current);
    // Speed left over from the death must not carry the player off the start.
    StopAndDisarm(thing);
    if (hooks.broadcast) hooks.broadcast(VORNPLAYER_MSG_NEWPLAYER, thing);
    if (Multiplayer() && hooks.sendState) hooks.sendState(thing);
}

int vornPlayer_StartTaken(int slot, vornThing* thing)
{
    if (slot < 0 || slot >= VORNPLAYER_MAX || !thing) return 0;
    return Occupied(vornPlayer_slots[slot], thing) ? 1 : 0;
}

// Draws a random start among those the player's mask allows and walks on from there until one is
// free. With none allowed the answer is slot 0, and a sole candidate is returned without checking
// whether it is taken.
int vornMultiplayer_PickStartPoint(vornThing* thing)
{
    const uint32_t mask = thing && thing->actor.player ? thing->actor.player->respawnMask : 0;
    int candidates[VORNPLAYER_MAX];
    int count = 0;
    for (int j = 0; j < vornPlayer_count; ++j)
        if (BitAllowed(mask, j)) candidates[count++] = j;
    if (count == 0) return 0;
    if (count == 1) return candidates[0];
    // Scales the random number to 0 up to count. With 4 candidates 16384 gives 2, while 32767
    // gives about 4, one past the end, which the next line brings down to 3.
    const int drawn = static_cast<int>(static_cast<float>(count) * static_cast<float>(stdRandom_Next()) * (1.0f / 32767.0f));
    int c = drawn < count - 1 ? drawn : count - 1;
    for (int tried = 0; tried < count; ++tried)
    {
        if (!thing || !Occupied(vornPlayer_slots[candidates[c]], thing)) return candidates[c];
        // Does not step on after the last try, so when all are taken the last one tried is
        // returned: with 3 candidates drawn at 2, the order is 2, 0, 1 and candidate 1 is used.
        if (tried + 1 < count) c = (c + 1) % count;
    }
    return candidates[c];
}
