#pragma once
// Things: every object of a level (the player, actors, projectiles, items, explosions, debris,
// particle clouds, cameras, script anchors) lives in one fixed-capacity array of the current world.
// This module holds the record every engine module reads, the array with its free stack, the three
// identities of a thing (array index, network id, signature), creation from a template and removal,
// the key=value parameters of the world file's "things" and "templates" lines, the "things" section,
// the per-frame update, and how things enter and leave sectors and attach to surfaces and carriers.
//
// The modules that sit above the world (physics, puppets, scripts, AI, players, sound, the network)
// are reached through the thing hooks of the world's hook table; an empty hook skips its step.

#include "stdHooks.h"
#include "tsMatrix.h"
#include "tsThing.h"
#include "tsVector.h"

#include <cstdint>

struct tConffileArg;
struct tsFace;
struct tsModel3;
struct tsParticle;
struct vornAIActor;
struct vornAIClassRecord;
struct vornAnimClass;
struct vornCogInstance;
struct vornPlayerInfo;
struct vornPuppetState;
struct vornSector;
struct vornSoundClass;
struct vornSurface;
struct vornThing;
struct vornWorld;

// What a thing is.
enum eThingType : uint32_t
{
    VORNTHING_FREE = 0,
    VORNTHING_CAMERA = 1,
    VORNTHING_ACTOR = 2,
    VORNTHING_WEAPON = 3,
    VORNTHING_DEBRIS = 4,
    VORNTHING_ITEM = 5,
    VORNTHING_EXPLOSION = 6,
    VORNTHING_COG = 7,
    VORNTHING_GHOST = 8,
    VORNTHING_CORPSE = 9,
    VORNTHING_PLAYER = 10,
    VORNTHING_PARTICLE = 11,
    VORNTHING_TYPE_COUNT = 12
};

constexpr int32_t VORNTHING_MOVE_NONE = 0;
constexpr int32_t VORNTHING_MOVE_PHYSICS = 1;
constexpr int32_t VORNTHING_MOVE_PATH = 2;

constexpr int32_t VORNTHING_CONTROL_NONE = 0;
constexpr int32_t VORNTHING_CONTROL_AI = 2;
constexpr int32_t VORNTHING_CONTROL_EXPLOSION = 6;
constexpr int32_t VORNTHING_CONTROL_PARTICLE = 7;

// Thing flags. Bits not named here are carried and saved but mean nothing to the engine.
constexpr uint32_t VORNTHING_EMITS_LIGHT = 0x1;
constexpr uint32_t VORNTHING_REMOVE = 0x2; // freed when the per-frame update reaches it
constexpr uint32_t VORNTHING_BOUNCE_OFF = 0x4;
constexpr uint32_t VORNTHING_WITH_SURFACES = 0x8;
constexpr uint32_t VORNTHING_NOT_DRAWN = 0x10;
constexpr uint32_t VORNTHING_SEARCH_0x40 = 0x40;
constexpr uint32_t VORNTHING_SEARCH_0x80 = 0x80;
constexpr uint32_t VORNTHING_REMOTE = 0x100; // driven by another machine
constexpr uint32_t VORNTHING_DEAD = 0x200;
constexpr uint32_t VORNTHING_HAS_COG = 0x400;
constexpr uint32_t VORNTHING_NO_CRUSH = 0x800;
constexpr uint32_t VORNTHING_NOT_EASY = 0x1000; // left out at difficulty 0; 0x2000 at 1, 0x4000 at 2
constexpr uint32_t VORNTHING_NOT_MULTIPLAYER = 0x8000;
constexpr uint32_t VORNTHING_NOT_SINGLE = 0x10000;
constexpr uint32_t VORNTHING_PULSE = 0x20000;
constexpr uint32_t VORNTHING_TIMER = 0x40000;
constexpr uint32_t VORNTHING_DORMANT = 0x80000;
constexpr uint32_t VORNTHING_SIGHTED = 0x100000;
constexpr uint32_t VORNTHING_GAME_DRAW = 0x200000;
constexpr uint32_t VORNTHING_LANDS_METAL = 0x400000;
constexpr uint32_t VORNTHING_LANDS_EARTH = 0x800000;
constexpr uint32_t VORNTHING_UNDERWATER = 0x2000000;
constexpr uint32_t VORNTHING_SMOOTH = 0x4000000;
constexpr uint32_t VORNTHING_DIES_IN_WATER = 0x8000000;
constexpr uint32_t VORNTHING_DIES_OUT_OF_WATER = 0x10000000;
constexpr uint32_t VORNTHING_REPORTS_SPLASH = 0x20000000;

// Attach flags.
constexpr uint32_t VORNTHING_ON_SURFACE = 0x1;
constexpr uint32_t VORNTHING_ON_FACE = 0x2;
constexpr uint32_t VORNTHING_ON_THING = 0x4;
constexpr uint32_t VORNTHING_HELD = 0x8; // at a fixed offset from its carrier, moved only with it

// Physics flags the thing module itself reads.
constexpr uint32_t VORNPHYS_FLOOR_STICK_0x40 = 0x40;
constexpr uint32_t VORNPHYS_FLOOR_STICK_0x80 = 0x80;
constexpr uint32_t VORNPHYS_LANDED = 0x100;
constexpr uint32_t VORNPHYS_NO_LAND_ANIM = 0x10000;
constexpr uint32_t VORNPHYS_WORLD_VELOCITY = 0x20000;

// Identity checks of the scripts and the network accept indices below this, so no world may hold more
// things.
constexpr uint32_t VORNTHING_MAX = 640;
constexpr uint32_t VORNTHING_WORLD_ID_LIMIT = 0x10000; // net ids of world-file things stay below
constexpr int VORNTHING_NAME_SIZE = 32;
constexpr int VORNTHING_RECLAIM_SLOTS = 12; // slots a full array looks at for things it may free
constexpr int VORNTHING_SYNC_SLOTS = 16;
constexpr uint32_t VORNTHING_SYNC_POSITION = 0x1;
constexpr uint32_t VORNTHING_SYNC_STATE = 0x2;
constexpr uint32_t VORNTHING_SYNC_FULL = 0x4;
constexpr int VORNTHING_KEYWORD_COUNT = 72;
constexpr int32_t VORNTEMPLATE_STATIC_INDEX = 0x8000;
constexpr int VORNTEMPLATE_HASH_SIZE = 512;

// The script messages the thing module sends.
constexpr int VORNTHING_MSG_REMOVED = 2;
constexpr int VORNTHING_MSG_ENTERED = 6;
constexpr int VORNTHING_MSG_EXITED = 7;
constexpr int VORNTHING_MSG_DAMAGED = 10;
constexpr int VORNTHING_MSG_CREATED = 15;
constexpr int VORNTHING_MSG_SPLASH = 39;
constexpr int VORNTHING_SENDER_THING = 3; // sender type of a thing

// Sound-class modes the thing module plays.
constexpr int VORNTHING_SND_CREATE = 1;
constexpr int VORNTHING_SND_ENTER_WATER = 26;
constexpr int VORNTHING_SND_ENTER_WATER_SLOW = 27;
constexpr int VORNTHING_SND_EXIT_WATER = 28;
constexpr int VORNTHING_SND_EXIT_WATER_SLOW = 29;
constexpr int VORNTHING_SND_LAND_HARD = 40;
constexpr int VORNTHING_SND_LAND_METAL = 41;
constexpr int VORNTHING_SND_LAND_WATER = 42;
constexpr int VORNTHING_SND_LAND_PUDDLE = 43;
constexpr int VORNTHING_SND_LAND_EARTH = 44;
constexpr int VORNTHING_SND_LAND_HURT = 45;
constexpr int VORNTHING_PUPPET_LAND = 20; // the puppet submode of a landing
constexpr float VORNTHING_FALL_DAMAGE_IMPACT = 2.5f;

struct vornThingActor
{
    uint32_t typeFlags;
    float health;
    float maxHealth;
    float jumpSpeed;
    float maxThrust;
    float maxRotThrust;
    vornThing* weapon; // templates
    vornThing* weapon2;
    vornThing* explode;
    tsVector3 headAngles;
    tsVector3 eyeOffset;
    float minHeadPitch;
    float maxHeadPitch;
    tsVector3 fireOffset;
    tsVector3 lightOffset;
    float lightIntensity;
    float chance;
    float fov;
    float error;
    vornPlayerInfo* player;
    float speedBonus;
    tsVector3 light2Offset;
    float light2Intensity;
    uint32_t voiceBusyUntilMs;
    uint32_t airTimeMs; // spent under water since the last breath
};

struct vornThingWeapon
{
    uint32_t typeFlags;
    uint32_t damageClass;
    float scaleTarget; // multiplied by the launch scale with scale flag 0x8
    float damage;
    vornThing* explode; // templates
    vornThing* fleshHit;
    uint32_t bounceCount;
    float rate;
    float minDamage;
    vornThing* trailThing;
    float elementSize;
    float trailCylRadius;
    float trailRandAngle;
    float range;
    float force;
};

constexpr int VORNTHING_BACKPACK_SIZE = 16;

struct vornThingItem
{
    uint32_t typeFlags;
    float respawnSeconds;
    tsVector3 spawnPosition;
    vornSector* spawnSector;
    uint32_t nextTouchMs; // game time before which a touch is not reported again
    uint32_t backpackCount;
    struct
    {
        int32_t bin;
        float amount;
    } backpack[VORNTHING_BACKPACK_SIZE];
};

constexpr int VORNTHING_DEBRIS_TEMPLATES = 4;

struct vornThingExplosion
{
    uint32_t typeFlags;
    uint32_t initialLifetimeMs;
    float baseLight; // the light it was made with; the expanding light adds to it
    float range;
    float force;
    uint32_t blastTimeMs;
    float maxLight;
    float damage;
    uint32_t damageClass;
    int32_t flashRgb[3];
    vornThing* debris[VORNTHING_DEBRIS_TEMPLATES];
};

struct vornThingParticle
{
    uint32_t typeFlags;
    int32_t count;
    void* material; // tsMaterial
    float elementSize;
    float growthSpeed;
    float minSize;
    float range;
    float pitchRange;
    float yawRange;
    float rate;
    float sizeFactor;
    float age;
    tsParticle* cloud; // owned: the thing's own copy of the cloud it shows, moved and grown per frame
};

struct vornThingPhysics
{
    uint32_t flags; // VORNPHYS_ flags
    tsVector3 velocity;
    tsVector3 angularVelocity;
    tsVector3 thrust;
    tsVector3 rotThrust;
    float mass;
    float height;
    float airDrag;
    float surfaceDrag;
    float staticDrag;
    float maxRotVelocity;
    float maxVelocity;
    float orientSpeed;
    float buoyancy;
    tsVector3 gravityChange;
    tsVector3 displacement; // this frame's move, computed by physics
    float stepRemainder;    // time a player in flight carries to its next fixed step
    // The hardest approach a collision of this move took off the velocity (where a fall may hurt); the
    // landing that follows in the same move hears it, since the velocity it sees is already stopped.
    float landingSpeed;
};

// One key position of a path: where and how the thing stands.
struct vornPathFrame
{
    tsVector3 position;
    tsVector3 angles; // pitch, yaw, roll
};

struct vornThingPath
{
    uint32_t frameCapacity;
    uint32_t frameCount;
    vornPathFrame* frames; // owned by each thing and template
    uint32_t flags;        // VORNPATH_ flags (vornPathMove)
    tsVector3 direction;   // unit, toward the frame being approached
    float remainingTime;   // seconds of travel left on the current leg
    float speed;           // units per second
    // The orientation when the current rotation began; its position row holds the offset from the pivot
    // of a pivot rotation, else 0.
    tsMatrix34 startOrientation;
    float rotationRate; // 1 / the rotation's time in seconds
    tsVector3 pivot;
    tsVector3 rotationAmount; // pitch, yaw, roll for the whole rotation
    tsVector3 targetAngles;   // the frame orientation a frame rotation ends on
    float rotationProgress;   // 0..1
    uint32_t blockedCount;    // passes cut short on the current leg
    int32_t currentFrame;     // -1 after a pivot rotation or a spin
    int32_t nextFrame;
    int32_t goalFrame;
    // The last path command taken from another machine: its sender and that sender's frame counter.
    uint32_t commandApplied;
    int32_t commandSender;
    uint32_t commandCounter;
};

struct vornThing
{
    // What a collision search reads of every thing in a sector it walks comes first, in one cache line:
    // a search passes over far more things than it tests.
    uint32_t flags; // VORNTHING_ flags
    uint32_t type;  // eThingType
    int32_t collideType;
    float collideSize;
    tsVector3 position;
    vornThing* nextInSector;
    float moveSize;
    uint32_t index;   // place in its array; kept when the record is cleared
    uint32_t netId;   // ~0 in a free slot
    int32_t moveType; // VORNTHING_MOVE_
    int32_t controlType;
    uint32_t lifetimeMs; // time left before it expires; 0 = none
    uint32_t timerDueMs;
    uint32_t pulsePeriodMs;
    uint32_t nextPulseMs;

    // The attachment block, cleared whole on detach.
    uint32_t attachFlags; // VORNTHING_ON_ and VORNTHING_HELD
    tsVector3 contactPoint;
    tsFace* attachedFace;
    float waterDistance;
    tsVector3 relativeOffset;
    void* attachedTo; // a vornSurface (on a surface) or a vornThing (on a face or a thing)

    vornSector* sector;
    vornThing* prevInSector;
    uint32_t sectorSlot; // its entry in the sector's array of thing entries while it is linked
    vornThing* firstAttached;
    vornThing* nextAttached;
    vornThing* prevAttached;

    uint32_t signature; // never 0 while in use
    vornThing* templ;
    vornThing* createThing; // template made together with this one
    vornThing* parent;
    uint32_t parentSignature;
    tsMatrix34 orientation; // right, look, up; the translation row stays zero
    tsThing render; // what it looks like; owns its joint matrices and track mixer
    tsVector3 viewPosition;
    float light;
    float currentLight;
    uint32_t lastDrawnFrame;
    vornSoundClass* soundClass;
    vornAnimClass* animClass;
    vornPuppetState* puppet;

    vornThingActor actor; // actors and players
    vornThingWeapon weapon;
    vornThingItem item;
    vornThingExplosion explosion;
    vornThingParticle particle;

    vornThingPhysics physics;
    vornThingPath path;
    float moveDistance;     // how far the last move went
    tsVector3 moveRemaining; // what is left of this frame's move, shortened by collisions

    vornAIClassRecord* aiClass;
    vornAIActor* aiActor;
    char name[VORNTHING_NAME_SIZE];
    vornCogInstance* classCog;
    vornCogInstance* captureCog;
    void* gameData;
    uint32_t gameFlags;
    float userValue;
    float forceSpeed; // the game layer's force-speed factor
};

// The readers a parameter is routed to after the generic one.
enum eThingParamReader
{
    VORNTHING_READ_ACTOR,
    VORNTHING_READ_WEAPON,
    VORNTHING_READ_ITEM,
    VORNTHING_READ_EXPLOSION,
    VORNTHING_READ_PARTICLE,
    VORNTHING_READ_PHYSICS,
    VORNTHING_READ_PATH,
    VORNTHING_READ_AI,
    VORNTHING_READER_COUNT
};

// What the thing module needs of the modules above the world, filled by them at their start-up
// (part of the world's hook table). Every slot may be null: its step is skipped.
struct vornThingHooks
{
    // Parameters: the type, movement and AI readers (keyword id, value text); non-zero = taken.
    int (*readParam[VORNTHING_READER_COUNT])(vornThing* thing, int keyword, const char* value);
    // Resources named by parameters; null when not found.
    void* (*loadModel)(const char* name, float* radius);
    void* (*loadSprite)(const char* name);
    void* (*loadParticle)(const char* name);
    vornSoundClass* (*loadSoundClass)(const char* name);
    vornAnimClass* (*loadAnimClass)(const char* name);
    vornAIClassRecord* (*loadAIClass)(const char* name);
    vornCogInstance* (*createCog)(const char* name);
    void (*setAIClass)(vornThing* thing, vornAIClassRecord* aiClass); // an existing AI actor takes it

    // Type set-up and the free steps.
    void (*itemSetup)(vornThing* thing);
    void (*explosionStart)(vornThing* thing);
    void (*particleSetup)(vornThing* thing);
    void (*particleFree)(vornThing* thing);
    void (*puppetNew)(vornThing* thing);
    void (*puppetFree)(vornThing* thing);
    void (*aiActorNew)(vornThing* thing);
    void (*aiActorFree)(vornThing* thing);
    void (*attachToFloor)(vornThing* thing, int force);
    void (*releaseSound)(vornThing* thing);
    void (*recordRemoved)(vornThing* thing); // a multiplayer host remembers removed world things
    void (*thingFreed)(vornThing* thing);    // the players let go of a thing whose slot is freed
    int (*isHost)();
    int (*localPlayerSlot)();

    // Scripts.
    float (*thingMessage)(int message, vornThing* thing, vornThing* source, float param0, float param1);
    void (*sectorMessage)(int message, vornSector* sector, vornThing* thing);
    void (*surfaceMessage)(int message, vornSurface* surface, vornThing* thing);
    // A surface's message with two values (the damage and its class).
    void (*surfaceMessageEx)(int message, vornSurface* surface, vornThing* thing, float param0, float param1);
    void (*cogMessage)(vornCogInstance* cog, int message, int senderType, int senderIndex, int sourceType,
                       int sourceIndex);
    void (*cogTickThing)(vornThing* thing);

    // Sound and puppets.
    uint32_t (*soundMode)(vornThing* thing, int mode); // the channel's play handle, 0 when nothing played
    void (*puppetSwim)(vornThing* thing, int swimming);
    int (*puppetPlay)(vornThing* thing, int submode); // the track, or -1
    void (*puppetTick)(vornThing* thing, float seconds);

    // Expiry by type, and the per-frame steps by control type, type and movement.
    void (*expireActor)(vornThing* thing); // becomes a corpse
    void (*expireWeapon)(vornThing* thing);
    void (*expireItem)(vornThing* thing); // respawns or goes
    void (*expireCorpse)(vornThing* thing);
    void (*expireParticle)(vornThing* thing);
    void (*aiTick)(vornThing* thing, float seconds);
    void (*explosionTick)(vornThing* thing, float seconds);
    void (*particleTick)(vornThing* thing, float seconds);
    void (*actorAirTick)(vornThing* thing, uint32_t ms);
    void (*weaponTick)(vornThing* thing, float seconds);
    void (*playerTick)(vornThing* thing, float seconds);
    void (*physicsTick)(vornThing* thing, float seconds);
    void (*pathTick)(vornThing* thing, float seconds);
    // Moves along a unit direction with collision; returns the distance moved.
    float (*collideMove)(vornThing* thing, const tsVector3* direction, float length, int flags);
    void (*surfaceSlide)(const vornSurface* surface, tsVector3* out);
    void (*fallDamage)(vornThing* thing, float impact);
    // Damage the actors' and weapons' own handlers take; returns what is left.
    float (*actorDamage)(vornThing* thing, vornThing* source, float amount, uint32_t damageClass);
    float (*weaponDamage)(vornThing* thing, vornThing* source, float amount, uint32_t damageClass);
    vornSector* (*traceToSector)(const tsVector3* from, vornSector* sector, const tsVector3* to);
    // The multiplayer state stream.
    void (*sendSync)(vornThing* thing, uint32_t mask);
};
inline constexpr stdHookSlot VORNTHING_HOOK_SLOTS[] = {
    STD_HOOK(vornThingHooks, readParam),
    STD_HOOK(vornThingHooks, loadModel),
    STD_HOOK(vornThingHooks, loadSprite),
    STD_HOOK(vornThingHooks, loadParticle),
    STD_HOOK(vornThingHooks, loadSoundClass),
    STD_HOOK(vornThingHooks, loadAnimClass),
    STD_HOOK(vornThingHooks, loadAIClass),
    STD_HOOK(vornThingHooks, createCog),
    STD_HOOK(vornThingHooks, setAIClass),
    STD_HOOK(vornThingHooks, itemSetup),
    STD_HOOK(vornThingHooks, explosionStart),
    STD_HOOK(vornThingHooks, particleSetup),
    STD_HOOK(vornThingHooks, particleFree),
    STD_HOOK(vornThingHooks, puppetNew),
    STD_HOOK(vornThingHooks, puppetFree),
    STD_HOOK(vornThingHooks, aiActorNew),
    STD_HOOK(vornThingHooks, aiActorFree),
    STD_HOOK(vornThingHooks, attachToFloor),
    STD_HOOK(vornThingHooks, releaseSound),
    STD_HOOK(vornThingHooks, recordRemoved),
    STD_HOOK(vornThingHooks, thingFreed),
    STD_HOOK(vornThingHooks, isHost),
    STD_HOOK(vornThingHooks, localPlayerSlot),
    STD_HOOK(vornThingHooks, thingMessage),
    STD_HOOK(vornThingHooks, sectorMessage),
    STD_HOOK(vornThingHooks, surfaceMessage),
    STD_HOOK(vornThingHooks, surfaceMessageEx),
    STD_HOOK(vornThingHooks, cogMessage),
    STD_HOOK(vornThingHooks, cogTickThing),
    STD_HOOK(vornThingHooks, soundMode),
    STD_HOOK(vornThingHooks, puppetSwim),
    STD_HOOK(vornThingHooks, puppetPlay),
    STD_HOOK(vornThingHooks, puppetTick),
    STD_HOOK(vornThingHooks, expireActor),
    STD_HOOK(vornThingHooks, expireWeapon),
    STD_HOOK(vornThingHooks, expireItem),
    STD_HOOK(vornThingHooks, expireCorpse),
    STD_HOOK(vornThingHooks, expireParticle),
    STD_HOOK(vornThingHooks, aiTick),
    STD_HOOK(vornThingHooks, explosionTick),
    STD_HOOK(vornThingHooks, particleTick),
    STD_HOOK(vornThingHooks, actorAirTick),
    STD_HOOK(vornThingHooks, weaponTick),
    STD_HOOK(vornThingHooks, playerTick),
    STD_HOOK(vornThingHooks, physicsTick),
    STD_HOOK(vornThingHooks, pathTick),
    STD_HOOK(vornThingHooks, collideMove),
    STD_HOOK(vornThingHooks, surfaceSlide),
    STD_HOOK(vornThingHooks, fallDamage),
    STD_HOOK(vornThingHooks, actorDamage),
    STD_HOOK(vornThingHooks, weaponDamage),
    STD_HOOK(vornThingHooks, traceToSector),
    STD_HOOK(vornThingHooks, sendSync),
};
inline constexpr stdHookTable vornThing_hookTable = STD_HOOK_TABLE("vornThingHooks", vornThingHooks, VORNTHING_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornThing_hookTable));

using vornThingGameTickFn = void (*)(vornThing* thing);

int vornThing_Startup();
void vornThing_Shutdown();
// The game layer's step for things with game flags, set by its link step (a null is ignored).
void vornThing_SetGameTickHook(vornThingGameTickFn fn);
vornThingGameTickFn vornThing_GetGameTickHook();

// Lookups: the current world's thing at an index (null for a free slot or out of range), by network
// id, and whether a pointer is a live slot of the current world's array.
vornThing* vornThing_GetByIndex(int32_t index);
vornThing* vornThing_GetById(int32_t id);
int vornThing_IsValid(const vornThing* thing);
// A thing by index and signature: null unless the slot still holds that incarnation.
vornThing* vornThing_GetBySignature(int32_t index, uint32_t signature);
vornThing* vornThing_GetRootParent(vornThing* thing);
int vornThing_IsLasting(const vornThing* thing);
const char* vornThing_TypeName(uint32_t type);

void vornThing_Clear(vornThing* thing);
// 1, or 0 when a copy of the template's owned data could not be made (the thing is then cleared).
int vornThing_CopyTemplate(vornThing* thing, vornThing* templ);
// Shows another model: 0 for no model or when the render thing shows that model already; else its
// joints are made anew for the model and its track mixer is kept.
int vornThing_SetModel(vornThing* thing, tsModel3* model);
void vornThing_SetPosOrient(vornThing* thing, const tsVector3* position, const tsMatrix34* orientation);
void vornThing_TypeSetup(vornThing* thing);
vornThing* vornThing_CreateFromTemplate(vornThing* templ, const tsVector3* position,
                                        const tsMatrix34* orientation, vornSector* sector, vornThing* parent);
vornThing* vornThing_CreateAtThing(vornThing* templ, vornThing* other);
void vornThing_Destroy(vornThing* thing);
void vornThing_FreeNow(vornThing* thing);
float vornThing_Damage(vornThing* thing, vornThing* source, float amount, uint32_t damageClass);
void vornThing_FreeWorld(vornWorld* world);
void vornThing_FreeAll(vornWorld* world);
void vornThing_RebuildFreeList();
void vornThing_MarkSync(vornThing* thing, uint32_t mask);
void vornThing_SendSync();
int vornThing_GetSyncCount();

// The signature serial and the 16-bit network serial (tests and saved games set them).
void vornThing_SetSignatureSerial(uint32_t serial);
void vornThing_SetNetSerial(uint16_t serial);

// Parameters and the "things" section.
int vornThing_ParseParam(const tConffileArg* arg, vornThing* thing);
int vornThing_FindKeyword(const char* key); // 1..72, or 0
int vornThing_ReadSection(vornWorld* world, int mode);

// The per-frame update, sectors, water and attachment.
void vornThing_TickAll(float frameSeconds, uint32_t frameMs);
// Things freed since the last per-frame update began; the play display's statistics line reads it.
extern uint32_t vornThing_freedInFrame;
void vornThing_MoveStep(vornThing* thing, float frameSeconds, uint32_t frameMs);
void vornThing_MoveToSector(vornThing* thing, vornSector* sector, int quiet);
// Every write of a thing's place goes through here (or is followed by vornThing_PlaceChanged), so that
// the entry the collision searches read in its sector's array stays in step with the thing.
void vornThing_SetPosition(vornThing* thing, const tsVector3& position);
// The thing's place or collision size was written directly: its sector entry takes them again.
void vornThing_PlaceChanged(vornThing* thing);
// 1 when every entry of the sector (null: of every sector of the current world) holds its thing's place
// and size, in the list's order, and every linked thing has its entry (the tests' and the debug
// build's check).
int vornThing_CheckSectorEntries(const vornSector* sector);
void vornThing_LeaveSector(vornThing* thing);
void vornThing_EnterSector(vornThing* thing, vornSector* sector, int noWaterMessages, int noEnteredMessage);
void vornThing_EnterWater(vornThing* thing, int quiet);
void vornThing_LeaveWater(vornThing* thing, int quiet);
void vornThing_AttachToSurface(vornThing* thing, vornSurface* surface, int quiet);
void vornThing_AttachToThingFace(vornThing* thing, vornThing* carrier, tsFace* face,
                                 const tsVector3* carrierVertices, int quiet);
void vornThing_AttachToThing(vornThing* thing, vornThing* carrier);
void vornThing_Detach(vornThing* thing);
void vornThing_DetachAll(vornThing* carrier);
