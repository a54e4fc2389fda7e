#pragma once
// What the thing, sector, sound and surface verbs share: the table a verb group is written as (name,
// argument kinds, handler), the one place where arguments are popped and world references resolved
// and checked, the synchronisation rule, and the bridge to the engine modules that sit beside the
// script language (path moves, value animations, puppets, inventory, items, the network). Those are
// reached through a hook table their modules fill at start-up; an empty slot makes its verb answer
// with its failure value, so the verbs keep their ids and their argument handling before the module
// behind them exists.

#include "stdHooks.h"
#include "vornCog.h"
#include "vornCogTypes.h"

#include "tsVector.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

struct tsKeyframe;
struct tsMaterial;
struct tsModel3;
struct vornSector;
struct vornSound;
struct vornSurface;
struct vornThing;

// Argument kinds, one letter each in a verb's argument string (source order):
//   i int, f flex, v vector, s string,
//   t thing, T template, S sector, u surface, n sound, m material, M model, k keyframe, c cog, a AI class;
//   x a value of any kind (a verb that keeps what it is given, read by its own handler).
// Arguments are popped last first, every one of them, whatever a handler then makes of them: a verb
// that gave up half way would leave its first arguments under its result, where the expression
// around the call would take them for its own operands.
constexpr int VORNCOG_MAX_VERB_ARGS = 8;

inline bool vornCogBridge_Finite(const tsVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct vornCogArgs
{
    int count;
    int32_t i[VORNCOG_MAX_VERB_ARGS]; // ints; the index given for a reference
    float f[VORNCOG_MAX_VERB_ARGS];
    tsVector3 v[VORNCOG_MAX_VERB_ARGS];
    int vectorOk[VORNCOG_MAX_VERB_ARGS]; // the value was a vector (else v holds zero)
    const char* s[VORNCOG_MAX_VERB_ARGS];
    void* p[VORNCOG_MAX_VERB_ARGS]; // the resolved reference, null when it does not resolve

    // A vector a verb may keep: one whose three numbers are finite. A verb that stores a position,
    // a velocity, a direction or an offset refuses anything else, which would spread NaN.
    bool finite(int n) const { return vectorOk[n] && vornCogBridge_Finite(v[n]); }
    vornThing* thing(int n) const { return static_cast<vornThing*>(p[n]); }
    vornSector* sector(int n) const { return static_cast<vornSector*>(p[n]); }
    vornSurface* surface(int n) const { return static_cast<vornSurface*>(p[n]); }
    vornSound* sound(int n) const { return static_cast<vornSound*>(p[n]); }
    tsMaterial* material(int n) const { return static_cast<tsMaterial*>(p[n]); }
    tsModel3* model(int n) const { return static_cast<tsModel3*>(p[n]); }
    tsKeyframe* keyframe(int n) const { return static_cast<tsKeyframe*>(p[n]); }
    vornCogInstance* cog(int n) const { return static_cast<vornCogInstance*>(p[n]); }
};

using vornCogVerbHandler = void (*)(vornCogInstance* self, const vornCogArgs& args);

struct vornCogVerbEntry
{
    const char* name;
    const char* args; // kinds, see above
    vornCogVerbHandler handler;
};

// Pops the entry's arguments into args and calls its handler.
void vornCogBridge_Run(vornCogInstance* self, const vornCogVerbEntry& entry);

// One registered function per entry of a constexpr table, registered in table order.
template <const auto& Table, size_t I> int vornCogBridge_Call(vornCogInstance* self)
{
    vornCogBridge_Run(self, Table[I]);
    return 1;
}

template <const auto& Table, size_t... I>
void vornCogBridge_RegisterTable(vornCogSymbolTable* table, std::index_sequence<I...>)
{
    (vornCog_RegisterVerb(table, vornCogBridge_Call<Table, I>, Table[I].name, Table[I].args), ...);
}

template <const auto& Table> void vornCogBridge_Register(vornCogSymbolTable* table)
{
    vornCogBridge_RegisterTable<Table>(table, std::make_index_sequence<std::size(Table)>{});
}

// Seconds to milliseconds, cut toward zero (INT32_MIN for what does not fit, as everywhere).
int32_t vornCogBridge_SecondsToMs(float seconds);

// The engine's multiplayer messages the verbs send (also recorded into saved games).
constexpr int32_t VORNCOG_NET_POSITION = 1;
constexpr int32_t VORNCOG_NET_DAMAGE = 6;
constexpr int32_t VORNCOG_NET_MODEL = 7;
constexpr int32_t VORNCOG_NET_KEYFRAME = 9;
constexpr int32_t VORNCOG_NET_SOUND = 10;
constexpr int32_t VORNCOG_NET_STATE = 11;
constexpr int32_t VORNCOG_NET_SUBMODE = 19;
constexpr int32_t VORNCOG_NET_PATHMOVE = 20;
constexpr int32_t VORNCOG_NET_ATTACH = 22;
constexpr int32_t VORNCOG_NET_STOPKEY = 27;
constexpr int32_t VORNCOG_NET_STOPSOUND = 28;
constexpr int32_t VORNCOG_NET_CREATE = 29;
constexpr int32_t VORNCOG_NET_REMOVE = 35;
constexpr int32_t VORNCOG_NET_SOUNDMODE = 37;

// One message for the network layer to write; which fields count depends on the id.
struct vornCogNetMessage
{
    int32_t id;
    int reliable;
    int hostChannelOnly; // the damage message: network channel only, sent by the host
    vornThing* thing;
    vornThing* other; // a source, carrier, place or new thing
    vornThing* templ;
    vornSector* sector;
    vornSound* sound;
    tsKeyframe* keyframe;
    tsVector3 position;
    tsVector3 angles;
    int32_t ints[4];
    float flexes[4];
};

// The engine modules the verbs act through. Every slot may be null.
struct vornCogBridgeHooks
{
    // Non-zero while the engine synchronises (a network session, or a save being recorded).
    int (*syncMode)();
    void (*send)(const vornCogNetMessage* message);

    // Path moves: each returns nothing; pause and resume 1 when they did something.
    void (*pathMoveSteps)(vornThing* thing, int32_t frame, float speed); // through every frame
    void (*pathMoveStraight)(vornThing* thing, int32_t frame, float speed);
    void (*pathRotatePivot)(vornThing* thing, const tsVector3* pivot, const tsVector3* angles, float seconds);
    void (*pathRotate)(vornThing* thing, const tsVector3* rates);
    void (*pathStop)(vornThing* thing);
    int (*pathPause)(vornThing* thing);
    int (*pathResume)(vornThing* thing);
    int32_t (*pathCurrentFrame)(const vornThing* thing);
    int32_t (*pathGoalFrame)(const vornThing* thing);

    // Value animations: the new animation's id, or -1.
    int32_t (*animThingLight)(vornThing* thing, float target, float seconds, int loop);
    int32_t (*animSectorLight)(vornSector* sector, float target, float seconds, int loop);
    int32_t (*animSurfaceLight)(vornSurface* surface, float target, float seconds, int loop);
    int32_t (*animSlideSurface)(vornSurface* surface, const tsVector3* direction);
    int32_t (*animSlideSky)(int32_t kind, float u, float v);

    // Puppets: tracks or -1.
    int32_t (*puppetPlaySubmode)(vornThing* thing, int32_t submode);
    int32_t (*puppetPlayKeyframe)(vornThing* thing, tsKeyframe* keyframe, int32_t low, int32_t high, int32_t flags);
    int (*puppetStopTrack)(vornThing* thing, int32_t track, float fadeSeconds); // 1 when it stopped one
    void (*puppetSetArmedMode)(vornThing* thing, int32_t mode);
    int32_t (*puppetMajorMode)(const vornThing* thing); // -1 without puppet state
    int32_t (*puppetTrackKeyframe)(const vornThing* thing, int32_t track); // keyframe index or -1
    void (*hideNode)(vornThing* thing, int32_t node); // the drawable hides a model node

    // Inventory of a player thing; the bridge has checked the bin already.
    float (*invGetAmount)(vornThing* player, int32_t bin);
    void (*invSetAmount)(vornThing* player, int32_t bin, float amount);
    float (*invChangeAmount)(vornThing* player, int32_t bin, float delta);
    float (*invGetMin)(vornThing* player, int32_t bin);
    float (*invGetMax)(vornThing* player, int32_t bin);
    vornCogInstance* (*invGetBinCog)(vornThing* player, int32_t bin);
    int32_t (*invGetCurWeapon)(vornThing* player);
    void (*invSetCurWeapon)(vornThing* player, int32_t bin);

    // Items, things' parameters and the local player's camera.
    void (*itemTaken)(vornThing* item, vornThing* taker);
    int (*isLocalPlayer)(const vornThing* thing);
    void (*updateCamera)();
    uint32_t (*engineFrame)(); // the frame number drawn things are stamped with
};
inline constexpr stdHookSlot VORNCOGBRIDGE_HOOK_SLOTS[] = {
    STD_HOOK(vornCogBridgeHooks, syncMode),
    STD_HOOK(vornCogBridgeHooks, send),
    STD_HOOK(vornCogBridgeHooks, pathMoveSteps),
    STD_HOOK(vornCogBridgeHooks, pathMoveStraight),
    STD_HOOK(vornCogBridgeHooks, pathRotatePivot),
    STD_HOOK(vornCogBridgeHooks, pathRotate),
    STD_HOOK(vornCogBridgeHooks, pathStop),
    STD_HOOK(vornCogBridgeHooks, pathPause),
    STD_HOOK(vornCogBridgeHooks, pathResume),
    STD_HOOK(vornCogBridgeHooks, pathCurrentFrame),
    STD_HOOK(vornCogBridgeHooks, pathGoalFrame),
    STD_HOOK(vornCogBridgeHooks, animThingLight),
    STD_HOOK(vornCogBridgeHooks, animSectorLight),
    STD_HOOK(vornCogBridgeHooks, animSurfaceLight),
    STD_HOOK(vornCogBridgeHooks, animSlideSurface),
    STD_HOOK(vornCogBridgeHooks, animSlideSky),
    STD_HOOK(vornCogBridgeHooks, puppetPlaySubmode),
    STD_HOOK(vornCogBridgeHooks, puppetPlayKeyframe),
    STD_HOOK(vornCogBridgeHooks, puppetStopTrack),
    STD_HOOK(vornCogBridgeHooks, puppetSetArmedMode),
    STD_HOOK(vornCogBridgeHooks, puppetMajorMode),
    STD_HOOK(vornCogBridgeHooks, puppetTrackKeyframe),
    STD_HOOK(vornCogBridgeHooks, hideNode),
    STD_HOOK(vornCogBridgeHooks, invGetAmount),
    STD_HOOK(vornCogBridgeHooks, invSetAmount),
    STD_HOOK(vornCogBridgeHooks, invChangeAmount),
    STD_HOOK(vornCogBridgeHooks, invGetMin),
    STD_HOOK(vornCogBridgeHooks, invGetMax),
    STD_HOOK(vornCogBridgeHooks, invGetBinCog),
    STD_HOOK(vornCogBridgeHooks, invGetCurWeapon),
    STD_HOOK(vornCogBridgeHooks, invSetCurWeapon),
    STD_HOOK(vornCogBridgeHooks, itemTaken),
    STD_HOOK(vornCogBridgeHooks, isLocalPlayer),
    STD_HOOK(vornCogBridgeHooks, updateCamera),
    STD_HOOK(vornCogBridgeHooks, engineFrame),
};
inline constexpr stdHookTable vornCogBridge_hookTable = STD_HOOK_TABLE("vornCogBridgeHooks", vornCogBridgeHooks, VORNCOGBRIDGE_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornCogBridge_hookTable));

// Replaces the table (null empties it). The engine's modules fill their own slots at start-up (path
// moves, value animations, puppets) and empty them at shutdown.
void vornCogBridge_SetHooks(const vornCogBridgeHooks* hooks);
const vornCogBridgeHooks* vornCogBridge_GetHooks();

// The synchronisation rule of the verbs: the engine synchronises, the instance does not forbid it
// (flag 0x200), and the message being run is neither startup nor shutdown.
int vornCogBridge_SyncAllowed(const vornCogInstance* self);
// Sends when the rule allows (always, with force).
void vornCogBridge_Send(const vornCogInstance* self, const vornCogNetMessage& message, int force = 0);
// The engine's per-frame sync marks, under the same rule.
void vornCogBridge_MarkThing(const vornCogInstance* self, vornThing* thing, uint32_t mask);
void vornCogBridge_MarkSector(const vornCogInstance* self, vornSector* sector, uint32_t bits);
void vornCogBridge_MarkSurface(const vornCogInstance* self, vornSurface* surface);

// Inventory: bins outside 0..199, things that are not players with a player record, and a missing
// inventory module give the failure value.
constexpr int32_t VORNCOG_INVENTORY_BINS = 200;
int vornCogBridge_IsInventoryArg(const vornThing* thing, int32_t bin);
