#pragma once
// Weapons. Shots are things of type weapon made from templates by the weapons' scripts or by the AI:
// this module launches them (from a thing's eye with auto-aim and catch-up shots, or along a given
// direction), updates them every frame, resolves instant and wandering rays, and decides what a shot
// does when it meets a thing or a surface (damage, bounce, stick, explode, be deflected).
//
// The local player's weapons are inventory bins whose scripts do the actual firing; the engine only
// tells a weapon's script when it is selected or deselected, when a fire mode is activated or
// deactivated, and when a held fire repeats. The control handler reads the fire, select and
// next/previous keys; the selection waits for a mount delay; the option words (bit sets the scripts
// read) live in the player profile.

#include "tsMatrix.h"
#include "tsVector.h"

#include "stdHooks.h"

#include <cstdint>

struct vornCogInstance;
struct vornCollideHit;
struct vornSound;
struct vornSurface;
struct vornThing;

struct vornWeaponOptions
{
    int32_t autoPickup;
    int32_t autoSwitch;
    int32_t autoReload;
    int32_t multiAutoPickup;
    int32_t multiAutoSwitch;
    int32_t multiAutoReload;
    int32_t autoAim;
};
extern vornWeaponOptions vornWeapon_options;

// The bits of the option words (the scripts read the words whole; the gameplay page edits the bits).
constexpr int32_t VORNWEAPON_PICKUP_ON = 0x1;
constexpr int32_t VORNWEAPON_PICKUP_NO_DANGER = 0x2;  // not a weapon that harms its holder
constexpr int32_t VORNWEAPON_PICKUP_NO_WEAKER = 0x4;  // not a weaker weapon than the one in hand
constexpr int32_t VORNWEAPON_PICKUP_KEEP_SABER = 0x8; // not while the saber is in hand
constexpr int32_t VORNWEAPON_SWITCH_ON = 0x1;
constexpr int32_t VORNWEAPON_SWITCH_NO_DANGER = 0x2; // the automatic switch's own bit, out of play for a manual choice
constexpr int32_t VORNWEAPON_RELOAD_ON = 0x1;
constexpr int32_t VORNWEAPON_RELOAD_KEEP_SABER = 0x2;
constexpr int32_t VORNWEAPON_AUTOAIM_ON = 0x1;

// The options at engine start-up and when a new player is made.
inline constexpr vornWeaponOptions VORNWEAPON_DEFAULT_OPTIONS = {
    .autoPickup = VORNWEAPON_PICKUP_ON,
    .autoSwitch = VORNWEAPON_SWITCH_ON | VORNWEAPON_SWITCH_NO_DANGER,
    .autoReload = 0,
    .multiAutoPickup = VORNWEAPON_PICKUP_ON | VORNWEAPON_PICKUP_NO_DANGER | VORNWEAPON_PICKUP_NO_WEAKER |
                       VORNWEAPON_PICKUP_KEEP_SABER,
    .multiAutoSwitch = VORNWEAPON_SWITCH_ON | VORNWEAPON_SWITCH_NO_DANGER,
    .multiAutoReload = VORNWEAPON_RELOAD_ON | VORNWEAPON_RELOAD_KEEP_SABER,
    .autoAim = VORNWEAPON_AUTOAIM_ON,
};

// Weapon type flags.
constexpr uint32_t VORNWEAPON_SPARES_PARENT = 0x1;
constexpr uint32_t VORNWEAPON_EXPLODES = 0x4;        // on a surface or a thing that is not an actor
constexpr uint32_t VORNWEAPON_FLESH_HIT = 0x8;       // explodes on an actor or player
constexpr uint32_t VORNWEAPON_STICKS = 0x80;         // to surfaces and things that are not actors
constexpr uint32_t VORNWEAPON_EXPIRE_EXPLODES = 0x100;
constexpr uint32_t VORNWEAPON_DAMAGE_FUSE = 0x200;
constexpr uint32_t VORNWEAPON_DEFLECTABLE = 0x400;   // bounces off flagged surfaces and things
constexpr uint32_t VORNWEAPON_STICKS_TO_ACTORS = 0x800;
constexpr uint32_t VORNWEAPON_ARMS_ON_TOUCH = 0x1000;
constexpr uint32_t VORNWEAPON_RAY = 0x2000;
constexpr uint32_t VORNWEAPON_DECAYS = 0x4000;
constexpr uint32_t VORNWEAPON_TRAIL = 0x8000;
constexpr uint32_t VORNWEAPON_WANDERING_RAY = 0x10000;
constexpr uint32_t VORNWEAPON_ALERTS = 0x40000;
constexpr uint32_t VORNWEAPON_BOUNCES_TWICE = 0x80000;
constexpr uint32_t VORNWEAPON_WARNS = 0x200000;

// Victim flags read by the shots.
constexpr uint32_t VORNWEAPON_ACTOR_EXPLODE_HIT = 0x100; // actor type flag: the explode template, not the flesh hit
constexpr uint32_t VORNWEAPON_SURFACE_BOUNCE = 0x4000;
constexpr uint32_t VORNWEAPON_AIM_IGNORED = 0x100000; // actor type flag: auto-aim passes over it

// Fire flags of the aimed fire.
constexpr uint32_t VORNWEAPON_FIRE_REPEAT = 0x10;
constexpr uint32_t VORNWEAPON_FIRE_AUTOAIM = 0x20;
constexpr uint32_t VORNWEAPON_FIRE_AUTOAIM_MULTI = 0x40;

// Scale flags of a launch.
constexpr uint32_t VORNWEAPON_SCALE_VELOCITY = 0x1;
constexpr uint32_t VORNWEAPON_SCALE_DAMAGE = 0x2;
constexpr uint32_t VORNWEAPON_SCALE_DAMAGE2 = 0x4;
constexpr uint32_t VORNWEAPON_SCALE_TARGET = 0x8;

constexpr int VORNWEAPON_SND_CREATE = 1;
constexpr int VORNWEAPON_SND_ACTIVATE = 2;
constexpr int VORNWEAPON_SND_HIT_HARD = 46;
constexpr int VORNWEAPON_SND_DEFLECTED = 49;

constexpr int VORNWEAPON_EVENT_WARNING = 0x1000;
constexpr uint32_t VORNWEAPON_ARMED_MS = 550;
constexpr uint32_t VORNWEAPON_FUSE_MS = 250;
constexpr uint32_t VORNWEAPON_MAX_BOUNCES = 6;
constexpr uint32_t VORNWEAPON_TWICE_BOUNCES = 2;
constexpr float VORNWEAPON_LATE_MIN = 0.02f; // seconds late before a shot is moved on
constexpr float VORNWEAPON_WARN_DISTANCE = 5.0f;
constexpr float VORNWEAPON_AIM_DISTANCE = 5.0f;
constexpr float VORNWEAPON_AIM_MIN_DISTANCE = 0.0f;
constexpr int VORNWEAPON_AIM_CANDIDATES = 16;
// Trails: an element shorter than this would never let the walk along the ray end, and one ray makes
// at most this many elements.
constexpr float VORNWEAPON_MIN_ELEMENT = 0.001f;
constexpr int VORNWEAPON_MAX_ELEMENTS = 256;
// Catch-up shots of one repeated fire; a repeat rate set far below a frame would otherwise ask for
// millions.
constexpr int VORNWEAPON_MAX_CATCH_UP = 8;

// The fire modes and the debug flag that reports surface hits.
constexpr int VORNWEAPON_MODES = 2;
constexpr uint32_t VORNWEAPON_DEBUG_HITS = 0x40;
constexpr uint32_t VORNWEAPON_SENDER_MODE = 1; // sender type of a weapon script's fire mode

// What the multiplayer path needs; the message stream fills it. Nothing is sent while syncMode
// answers 0 or the slot is empty.
struct vornWeaponNetHooks
{
    int (*syncMode)();
    // The fire message: the launch's arguments and the projectile made.
    void (*sendFire)(vornThing* thing, vornThing* templ, const tsVector3* direction, const tsVector3* firePoint,
                     vornSound* sound, int submode, float scale, uint32_t scaleFlags, float late,
                     vornThing* projectile);
};
inline constexpr stdHookSlot VORNWEAPON_NET_HOOK_SLOTS[] = {
    STD_HOOK(vornWeaponNetHooks, syncMode),
    STD_HOOK(vornWeaponNetHooks, sendFire),
};
inline constexpr stdHookTable vornWeapon_netHookTable = STD_HOOK_TABLE("vornWeaponNetHooks", vornWeaponNetHooks, VORNWEAPON_NET_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornWeapon_netHookTable));
void vornWeapon_SetNetHooks(const vornWeaponNetHooks* hooks);
const vornWeaponNetHooks* vornWeapon_GetNetHooks();

// Start-up installs the weapon keywords, the shots' per-frame step, damage and expiry into the thing
// hooks, the player's per-frame step and death, and the AI's projectile routine; 0 when already
// started. The shutdown takes them out again.
int vornWeapon_Startup();
void vornWeapon_Shutdown();

// Puts VORNWEAPON_DEFAULT_OPTIONS in place.
void vornWeapon_SetDefaults();
// The local weapon state, cleared when a world opens.
void vornWeapon_ResetState();
// The local fire control as the global-state message carries it, in its order.
struct vornWeaponSyncState
{
    uint32_t held[VORNWEAPON_MODES];
    float fireStart[VORNWEAPON_MODES];
    int32_t pendingArgument;
    float previousShot;
    float nextFire;
    float mountWait;
    uint32_t mounting;
    float interval;
    int32_t currentMode;
    int32_t pendingBin;
};
void vornWeapon_GetSyncState(vornWeaponSyncState* out);
void vornWeapon_SetSyncState(const vornWeaponSyncState* in);

// Shots. sound may be null; submode is a puppet submode (-1 none).
vornThing* vornWeapon_FireAimed(vornThing* thing, vornThing* templ, vornSound* sound, int submode, const tsVector3* offset,
                                const tsVector3* errorAngles, float scale, uint32_t flags, float aimAngleX,
                                float aimAngleZ);
vornThing* vornWeapon_FireProjectile(vornThing* thing, vornThing* templ, const tsVector3* direction,
                                     const tsVector3* firePoint, vornSound* sound, int submode, float scale,
                                     uint32_t scaleFlags, float lateSeconds);
vornThing* vornWeapon_CreateProjectile(vornThing* thing, vornThing* templ, const tsVector3* direction,
                                       const tsVector3* firePoint, vornSound* sound, int submode, float scale,
                                       uint32_t scaleFlags, float lateSeconds);
void vornWeapon_AutoAim(vornThing* thing, const tsMatrix34* view, const tsVector3* firePoint, float aimAngleX,
                        float aimAngleZ, tsMatrix34* out);
void vornWeapon_ThingTick(vornThing* weapon, float seconds);
void vornWeapon_FireRay(vornThing* weapon);
void vornWeapon_FireWanderingRay(vornThing* weapon);
void vornWeapon_Expire(vornThing* weapon);
void vornWeapon_Damaged(vornThing* weapon, float amount);
int vornWeapon_HitThing(vornThing* weapon, vornThing* other, vornCollideHit* hit, int reversed);
int vornWeapon_HitSurface(vornThing* weapon, vornSurface* surface, vornCollideHit* hit);
int vornWeapon_ParseParam(vornThing* thing, int keyword, const char* value);

// Fire control of the local player.
int vornWeapon_ControlHandler(vornThing* player, float frameSeconds);
void vornWeapon_ControlTick(vornThing* player);
// The players' per-frame step of the fire control (the players' hook table).
void vornWeapon_PlayerTick(vornThing* player, float seconds);
// The fire keys' part of the handler: whether a key bound to each fire is down now.
void vornWeapon_FireKeys(vornThing* player, int fire1Down, int fire2Down);
int vornWeapon_Select(vornThing* thing, int bin, int argument);
int vornWeapon_AutoSelect(vornThing* thing, int mode);
int vornWeapon_GetPriority(vornThing* thing, int bin, int mode);
void vornWeapon_Activate(vornThing* thing, vornCogInstance* script, float interval, int mode);
float vornWeapon_Deactivate(vornThing* thing, vornCogInstance* script, int mode);
void vornWeapon_SetMountWait(vornThing* thing, float seconds);
void vornWeapon_SetFireWait(vornThing* thing, float seconds);
void vornWeapon_SetFireRate(vornThing* thing, float seconds);
int vornWeapon_GetCurMode();
void vornWeapon_DeactivateCurrent(vornThing* thing);
// When the local player's next fire time lies ahead (a deflection waits for it).
int vornWeapon_FireIsWaiting();

// The seven option lines of a player profile, through the open output file and the data-file reader.
int vornWeapon_WriteConfig();
int vornWeapon_ReadConfig();
