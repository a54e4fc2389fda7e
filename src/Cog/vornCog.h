#pragma once
// The script core: the global symbol table with every verb, message name and global variable, the
// verb registry behind verb values, the registration entry points of the verb groups, the "cogscripts"
// and "cogs" world-file sections, instances, the link tables that bind instances to things, sectors and
// surfaces, level start and end, message delivery, pulses, timers and wake-ups.
//
// The engine and the scripts call each other. The script core calls down into the world and the
// engine's clock and timed tasks directly; what it needs of modules above it or beside it (things,
// templates and other resource caches, the network session, the console) it reaches through the hook
// table the engine registers at start-up, so this library builds and runs without them.

#include "stdHooks.h"
#include "vornCogTypes.h"

#include <cstdint>

struct vornWorld;
struct vornSector;
struct vornSurface;

constexpr int VORNCOG_MAX_VERBS = VORNCOG_GLOBAL_SYMBOLS;
constexpr int VORNCOG_SCRIPT_HASH_HINT = 256;

// Message ids.
constexpr int32_t VORNCOG_MSG_ACTIVATE = 1;
constexpr int32_t VORNCOG_MSG_REMOVED = 2;
constexpr int32_t VORNCOG_MSG_STARTUP = 3;
constexpr int32_t VORNCOG_MSG_TIMER = 4;
constexpr int32_t VORNCOG_MSG_BLOCKED = 5;
constexpr int32_t VORNCOG_MSG_ENTERED = 6;
constexpr int32_t VORNCOG_MSG_EXITED = 7;
constexpr int32_t VORNCOG_MSG_CROSSED = 8;
constexpr int32_t VORNCOG_MSG_SIGHTED = 9;
constexpr int32_t VORNCOG_MSG_DAMAGED = 10;
constexpr int32_t VORNCOG_MSG_ARRIVED = 11;
constexpr int32_t VORNCOG_MSG_KILLED = 12;
constexpr int32_t VORNCOG_MSG_PULSE = 13;
constexpr int32_t VORNCOG_MSG_TOUCHED = 14;
constexpr int32_t VORNCOG_MSG_CREATED = 15;
constexpr int32_t VORNCOG_MSG_LOADING = 16;
constexpr int32_t VORNCOG_MSG_SELECTED = 17;
constexpr int32_t VORNCOG_MSG_DESELECTED = 18;
constexpr int32_t VORNCOG_MSG_AUTOSELECT = 19;
constexpr int32_t VORNCOG_MSG_CHANGED = 20;
constexpr int32_t VORNCOG_MSG_DEACTIVATED = 21;
constexpr int32_t VORNCOG_MSG_SHUTDOWN = 22;
constexpr int32_t VORNCOG_MSG_RESPAWN = 23;
constexpr int32_t VORNCOG_MSG_AIEVENT = 24;
constexpr int32_t VORNCOG_MSG_SKILL = 25;
constexpr int32_t VORNCOG_MSG_TAKEN = 26;
constexpr int32_t VORNCOG_MSG_USER0 = 27; // user0 to user7: 27 to 34
constexpr int32_t VORNCOG_MSG_NEWPLAYER = 35;
constexpr int32_t VORNCOG_MSG_FIRE = 36;
constexpr int32_t VORNCOG_MSG_JOIN = 37;
constexpr int32_t VORNCOG_MSG_LEAVE = 38;
constexpr int32_t VORNCOG_MSG_SPLASH = 39;
constexpr int32_t VORNCOG_MSG_TRIGGER = 40;

// The no-value marker: the preset return value of an extended message, and what extended delivery
// gives back when no handler ran.
constexpr float VORNCOG_NO_VALUE = -9999.987f;

// Messages that arrive while this many handlers are already running, over all instances, are dropped:
// self-messaging and ping-pong handlers end there instead of in a native stack overflow.
constexpr int VORNCOG_MAX_NESTING = 48;

// Timed-task slot of the settimerex events.
constexpr int VORNCOG_TIMER_SLOT = 4;

// Thing flags the script core reads and writes through the hooks.
constexpr uint32_t VORNCOG_THING_LINKED = 0x400;
constexpr uint32_t VORNCOG_THING_PULSE = 0x20000;
constexpr uint32_t VORNCOG_THING_TIMER = 0x40000;

// A thing's own pulse and timer fields.
struct vornCogThingTimers
{
    uint32_t flags; // the thing's flags: VORNCOG_THING_PULSE and VORNCOG_THING_TIMER are looked at
    int32_t pulsePeriod;
    uint32_t nextPulse;
    uint32_t timerDue;
};

// What the script core needs of the modules it does not build against. Every slot may be null: a
// missing object is then simply not found, the game counts as single player and console text goes
// to the host's message printer.
struct vornCogHooks
{
    // The world object of a kind the script core does not own (VORNCOG_KIND_THING, _TEMPLATE, _SOUND,
    // _MODEL, _KEYFRAME, _AI) at an index, checked as the typed pops document; null when none.
    void* (*getObject)(int32_t kind, int32_t index);
    // A resource looked up or loaded by name for a world-file value text: its index (with
    // VORNCOG_STATIC_INDEX in the static world), or -1.
    int32_t (*loadResource)(int32_t kind, const char* name);

    int32_t (*thingIndex)(const vornThing* thing);
    uint32_t (*thingSignature)(const vornThing* thing);
    int32_t (*thingType)(const vornThing* thing);
    vornCogInstance* (*thingClassCog)(const vornThing* thing);
    vornCogInstance* (*thingCaptureCog)(const vornThing* thing);
    void (*markThingLinked)(vornThing* thing); // sets VORNCOG_THING_LINKED
    void (*getThingTimers)(const vornThing* thing, vornCogThingTimers* timers);
    void (*setThingTimers)(vornThing* thing, const vornCogThingTimers* timers);
    // Non-zero once the path move of the thing with that index has ended (or the thing is gone).
    int (*pathMoveEnded)(int32_t thingIndex);

    int (*isMultiplayer)();
    int (*isHost)();
    int32_t (*hostTarget)();       // the session host's network id
    int32_t (*localPlayerThing)(); // index of the local player's thing, -1 when none
    // 1 and the player's network id when the thing is a player with a player record in use.
    int (*playerTarget)(const vornThing* thing, int32_t* target);
    // Sends a script message to another machine (target -1: every other machine); instanceIndex -1
    // addresses every instance there.
    void (*sendRemote)(int32_t instanceIndex, int32_t id, int32_t senderType, int32_t sender,
                       int32_t sourceType, int32_t source, int32_t linkId, const float params[4],
                       int32_t target);

    void (*consolePrint)(const char* text);
};
inline constexpr stdHookSlot VORNCOG_HOOK_SLOTS[] = {
    STD_HOOK(vornCogHooks, getObject),
    STD_HOOK(vornCogHooks, loadResource),
    STD_HOOK(vornCogHooks, thingIndex),
    STD_HOOK(vornCogHooks, thingSignature),
    STD_HOOK(vornCogHooks, thingType),
    STD_HOOK(vornCogHooks, thingClassCog),
    STD_HOOK(vornCogHooks, thingCaptureCog),
    STD_HOOK(vornCogHooks, markThingLinked),
    STD_HOOK(vornCogHooks, getThingTimers),
    STD_HOOK(vornCogHooks, setThingTimers),
    STD_HOOK(vornCogHooks, pathMoveEnded),
    STD_HOOK(vornCogHooks, isMultiplayer),
    STD_HOOK(vornCogHooks, isHost),
    STD_HOOK(vornCogHooks, hostTarget),
    STD_HOOK(vornCogHooks, localPlayerThing),
    STD_HOOK(vornCogHooks, playerTarget),
    STD_HOOK(vornCogHooks, sendRemote),
    STD_HOOK(vornCogHooks, consolePrint),
};
inline constexpr stdHookTable vornCog_hookTable = STD_HOOK_TABLE("vornCogHooks", vornCogHooks, VORNCOG_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornCog_hookTable));

// The global table (capacity VORNCOG_GLOBAL_SYMBOLS, ids from VORNCOG_GLOBAL_ID_BASE); null while the
// core is not started.
extern vornCogSymbolTable* vornCog_globalTable;
// The instance the setmastercog verb named, or null.
extern vornCogInstance* vornCog_masterCog;

// Creates the global table and the script-name hash, registers the verb groups, the message names and
// global0 to global15, in that order, installs the timer-event slot and the world's script sections
// and free hook (the world module must be started). 1, or 0 after its message.
int vornCog_Startup();
void vornCog_Shutdown();
int vornCog_IsStarted();

// Replaces the hook table (null clears it).
void vornCog_SetHooks(const vornCogHooks* hooks);
const vornCogHooks* vornCog_GetHooks();

// Adds name to table holding a verb value: the index of handler in the verb registry. The first
// registration of a name stays the one lookups find. A full table reports "No space for COG symbol
// %s." and the verb does not exist. 1 or 0.
// args, when given, lists the verb's argument kinds in source order (the letters of vornCogBridge.h) for
// the tools that describe the verbs; it must outlive the registry.
int vornCog_RegisterVerb(vornCogSymbolTable* table, vornCogVerbFn handler, const char* name,
                         const char* args = nullptr);
// A verb that computes an int from two ints and touches nothing else (bitset and its kin). Its stack
// form pops b, then a, as ints and pushes compute(a, b); the machine may run compute itself, with the
// values it holds, instead of handing the instance over to the stack form.
using vornCogIntVerbFn = int32_t (*)(int32_t a, int32_t b);
// vornCog_RegisterVerb with handler, which must be the stack form of compute, kept beside it. 1 or 0.
int vornCog_RegisterIntVerb(vornCogSymbolTable* table, vornCogVerbFn handler, vornCogIntVerbFn compute,
                            const char* name, const char* args = nullptr);
// Adds name holding the message id as an int. 1 or 0.
int vornCog_RegisterMessage(vornCogSymbolTable* table, int32_t id, const char* name);
// Adds name holding a flex given as its bits; in the global table, the only kind of entry a script
// may assign to. 1 or 0.
int vornCog_RegisterGlobal(vornCogSymbolTable* table, const char* name, uint32_t flexBits);
// 1 when a script may store into the global entry with that id (a registered global variable).
int vornCog_IsGlobalWritable(int32_t id);

// The handler a verb value's index names; null for an index the registry does not hold. Indices start
// at 1: index 0 names no verb.
vornCogVerbFn vornCog_GetVerb(uint32_t index);
// A verb's handler and, for an int verb, its compute.
struct vornCogVerb
{
    vornCogVerbFn handler;
    vornCogIntVerbFn compute;
    const char* args; // the argument kinds, or null when the registration gave none
};
// The verb of an index, as vornCog_GetVerb; null for an index the registry does not hold.
const vornCogVerb* vornCog_FindVerb(uint32_t index);
int vornCog_GetVerbCount();

// The first message name registered for an id ("activate" for 1), or null.
const char* vornCog_GetMessageName(int32_t id);

// Console text of the scripts (traces, the print verbs, cogstatus).
void vornCog_Print(const char* text);

// Worlds, scripts and instances ---------------------------------------------------------------------

// The compiled script with that index (VORNCOG_STATIC_INDEX selects the static world), or null.
vornCogScript* vornCog_GetScript(int32_t index);
// The text of a string value: looked up in the script that owns it, or in the instance's own table
// when that script is the instance's. Null when the value is no string or its owner is gone.
const char* vornCog_GetStringText(const vornCogInstance* instance, const vornCogValue* value);

// A new instance of the script in the loading world: the script is the one of that name compiled in
// any world, else "cog\<file>" compiled into the next free script slot. Null when the instance array
// or the script array is full or the script does not compile.
vornCogInstance* vornCog_CreateInstance(const char* scriptFile);
// The same for a script at a path of the caller's (tools and tests); the script's name is the path's
// last component.
vornCogInstance* vornCog_CreateInstanceFromPath(const char* path);
// Bit VORNCOG_STATIC_INDEX selects the static world; null outside that world's instances.
vornCogInstance* vornCog_GetInstance(int32_t index);

// A value text of the world file into a reference's symbol (flex, vector "(x/y/z)", resources by
// name, other kinds as a decimal int).
void vornCog_ResolveReference(vornCogInstance* instance, const vornCogReference* reference,
                              vornCogSymbol* symbol, const char* text);
// Appends a link entry for a thing, sector or surface reference; 1 when one was made.
int vornCog_LinkReference(vornCogInstance* instance, const vornCogReference* reference,
                          const vornCogSymbol* symbol);
int vornCog_IsThingLinked(const vornThing* thing);
int vornCog_GetLinkCount(int32_t kind);

int vornCog_ReadScriptsSection(vornWorld* world, int mode);
int vornCog_ReadCogsSection(vornWorld* world, int mode);
void vornCog_FreeWorld(vornWorld* world);
// Chains the world checksum that joining peers compare over the compiled code of every script of the
// world, in order: each code word as its four little-endian bytes.
uint32_t vornCog_ChecksumScripts(const vornWorld* world, uint32_t seed);

// Level start (references resolved and linked, loading to every instance) and end (shutdown to every
// instance, links dropped). Open returns 0 when the level is already open.
int vornCog_Open();
void vornCog_Close();

// The "cogstatus" console command.
int vornCog_CmdStatus(const char* argument);

// Messages ------------------------------------------------------------------------------------------

void vornCog_SendMessage(vornCogInstance* instance, int32_t id, int32_t senderType, int32_t senderIndex,
                         int32_t sourceType, int32_t sourceIndex, int32_t linkId);
float vornCog_SendMessageEx(vornCogInstance* instance, int32_t id, int32_t senderType, int32_t senderIndex,
                            int32_t sourceType, int32_t sourceIndex, int32_t linkId, float p0, float p1,
                            float p2, float p3);
void vornCog_Broadcast(int32_t id, int32_t senderType, int32_t senderIndex, int32_t sourceType,
                       int32_t sourceIndex);
void vornCog_BroadcastEx(int32_t id, int32_t senderType, int32_t senderIndex, int32_t sourceType,
                         int32_t sourceIndex, float p0, float p1, float p2, float p3);
float vornCog_ThingMessage(vornThing* thing, vornThing* source, int32_t id);
float vornCog_ThingMessageEx(vornThing* thing, vornThing* source, int32_t id, float p0, float p1, float p2,
                             float p3);
float vornCog_SectorMessage(vornSector* sector, vornThing* source, int32_t id);
float vornCog_SectorMessageEx(vornSector* sector, vornThing* source, int32_t id, float p0, float p1, float p2,
                              float p3);
float vornCog_SurfaceMessage(vornSurface* surface, vornThing* source, int32_t id);
float vornCog_SurfaceMessageEx(vornSurface* surface, vornThing* source, int32_t id, float p0, float p1,
                               float p2, float p3);

// Per-frame pulse and timer of one thing; wake-ups, pulses and timers of every instance.
void vornCog_TickThing(vornThing* thing);
void vornCog_Tick();
// The timed-task callback of the settimerex events {instance index, id, p0 bits, p1 bits}.
int vornCog_TimerCallback(uint32_t elapsedMs, const uint32_t* payload);
