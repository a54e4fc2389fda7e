#pragma once
// AI actors: the 256 actor blocks that drive non-player things, the instinct registry, the timer pass
// (think) and the event pass that hand work to a class's instincts, and the operations instincts act
// through: turning and walking toward goals, jumping, the sight and notice tests, the view pyramid and
// firing. A thing whose template names an AI class gets a block when it is created; the block goes when
// the thing goes.
//
// Things an actor remembers across frames (its target, the thing it follows, the thing it flees) are
// kept as index and signature and looked up afresh at each use, so a thing that went away is simply
// gone rather than a dangling pointer.

#include "vornAIClass.h"

#include "stdHooks.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>
#include <span>

struct vornSector;
struct vornThing;

constexpr int VORNAI_MAX_ACTORS = 256;
constexpr int VORNAI_MAX_INSTINCTS = 32;
constexpr int VORNAI_INSTINCT_NAME_SIZE = 32;
constexpr uint32_t VORNAI_THINK_LIMIT_MS = 5000; // an actor thinks at least this often
constexpr uint32_t VORNAI_INSTINCT_PERIOD_MS = 1000;
constexpr float VORNAI_MOVE_SPEED = 1.5f;
// A handler that flips the mode on every run would restart a think (or repeat an event pass) forever:
// after this many restarts in one think, or repeats of one event pass, the pass ends.
constexpr int VORNAI_MAX_RESTARTS = 16;
// Frames a thing's "numframes" may ask for; more is damage.
constexpr int32_t VORNAI_MAX_FRAMES = 256;
constexpr int VORNAI_PARAM_FRAME = 33;     // thing keyword ids of the two parameters AI things read
constexpr int VORNAI_PARAM_NUMFRAMES = 34;

// Mode bits.
constexpr uint32_t VORNAI_MODE_MOVING = 0x1;
constexpr uint32_t VORNAI_MODE_ATTACKING = 0x2;
constexpr uint32_t VORNAI_MODE_SEARCHING = 0x4;
constexpr uint32_t VORNAI_MODE_TURNING = 0x8;
constexpr uint32_t VORNAI_MODE_SIGHTED = 0x10;
constexpr uint32_t VORNAI_MODE_HASTARGET = 0x20;
constexpr uint32_t VORNAI_MODE_NOSTEPCHECK = 0x40;
constexpr uint32_t VORNAI_MODE_HOSTILE = 0x200;
constexpr uint32_t VORNAI_MODE_FIRING = 0x400;
constexpr uint32_t VORNAI_MODE_FLEEING = 0x800;
constexpr uint32_t VORNAI_MODE_SLEEPING = 0x1000;
constexpr uint32_t VORNAI_MODE_DISABLED = 0x2000;
constexpr uint32_t VORNAI_MODE_NEW = VORNAI_MODE_SLEEPING | VORNAI_MODE_SEARCHING;

// Events.
constexpr int VORNAI_EVENT_TIMER = 0;
constexpr int VORNAI_EVENT_DAMAGED = 0x1;
constexpr int VORNAI_EVENT_ALERTED = 0x2;
constexpr int VORNAI_EVENT_TOUCHED = 0x4;
constexpr int VORNAI_EVENT_MODECHANGED = 0x100;
constexpr int VORNAI_EVENT_HITSURFACE = 0x200;
constexpr int VORNAI_EVENT_BLOCKED = 0x400;
constexpr int VORNAI_EVENT_ARRIVED = 0x800;
constexpr int VORNAI_EVENT_INCOMING = 0x1000;
constexpr float VORNAI_MODECHANGED_PARAM = 256.0f; // first parameter of the scripts' aievent

constexpr uint32_t VORNAI_STATE_OFF = 0x1; // the instinct is switched off for this actor

// Sight results.
constexpr int VORNAI_SIGHT_VISIBLE = 0;
constexpr int VORNAI_SIGHT_RANGE = 1;
constexpr int VORNAI_SIGHT_CONE = 2;
constexpr int VORNAI_SIGHT_BLOCKED = 3;

// Fire flags.
constexpr uint32_t VORNAI_FIRE_LEAD = 0x1;
constexpr uint32_t VORNAI_FIRE_LOB = 0x2;
constexpr uint32_t VORNAI_FIRE_PENDING = 0x8;
// The projectile routine takes scale flags: a lob asks for the speed factor to be applied.
constexpr uint32_t VORNAI_SCALE_SPEED = 0x1;

// Actor type flags the AI reads.
constexpr uint32_t VORNAI_ACTOR_PITCH_HEAD = 0x1;
constexpr uint32_t VORNAI_ACTOR_ALWAYS_NOTICED = 0x4;
constexpr uint32_t VORNAI_ACTOR_FLY_IN_WATER = 0x40;
constexpr uint32_t VORNAI_ACTOR_HARD_TO_NOTICE = 0x80;
constexpr uint32_t VORNAI_ACTOR_POOR_NOTICE = 0x800;
constexpr uint32_t VORNAI_ACTOR_SEES_HIDDEN = 0x8000;
constexpr uint32_t VORNAI_ACTOR_PUPPET_FIRE = 0x20000;
constexpr uint32_t VORNAI_ACTOR_NO_WALK = 0x40000;
constexpr uint32_t VORNAI_ACTOR_NO_FIRE_IN_WATER = 0x80000;
constexpr uint32_t VORNAI_ACTOR_SEES_IN_DARK = 0x2000000;

// Physics, game and surface flags of things the AI reads.
constexpr uint32_t VORNAI_PHYS_FLYING = 0x2000;
constexpr uint32_t VORNAI_PHYS_CROUCHING = 0x10000;
constexpr uint32_t VORNAI_PHYS_SURFACE_SWIM = 0x100000;
constexpr uint32_t VORNAI_GAME_SABER_LIT = 0x1;
constexpr uint32_t VORNAI_SURFACE_NO_GROUND = 0x8;

constexpr int VORNAI_SUBMODE_FIRE = 8;
constexpr int VORNAI_SUBMODE_FIRE2 = 18;
constexpr int VORNAI_SUBMODE_JUMP = 27;
constexpr int VORNAI_SND_MOVING = 5;
constexpr int VORNAI_SND_FIRE1 = 71;
constexpr uint32_t VORNAI_JUMP_LOCK_MS = 2000;
constexpr int VORNAI_VIEW_MAX_SECTORS = 128;
constexpr uint32_t VORNAI_DEBUG_NO_SHOTS = 0x80; // engine debug bit of "noaishots"

struct vornAIInstinct
{
    char name[VORNAI_INSTINCT_NAME_SIZE];
    vornAIInstinctFn handler;
    uint32_t runMask;
    uint32_t excludeMask;
    uint32_t eventMask;
};

// One row of an instinct table, as a module hands it to vornAI_RegisterInstincts: the name classes use,
// the handler, the modes in which the timer runs it (any of them; with none only events reach it), the modes
// that keep it from running, and the events it is offered.
struct vornAIInstinctEntry
{
    const char* name;
    vornAIInstinctFn handler;
    uint32_t runMask;
    uint32_t excludeMask;
    uint32_t eventMask;
};

struct vornAIInstinctState
{
    uint32_t flags;
    uint32_t nextRunMs;
    float s0, s1, s2, s3;
};

// A thing remembered across frames; index -1 is none.
struct vornAIThingRef
{
    int32_t index = -1;
    uint32_t signature = 0;
};

struct vornAIActor
{
    vornThing* thing;
    vornAIClassRecord* aiClass;
    uint32_t mode;
    vornAIInstinctState states[VORNAICLASS_MAX_INSTINCTS];
    uint32_t instinctCount;
    uint32_t nextThinkMs;
    tsVector3 lookDirection;
    tsVector3 moveTarget;
    tsVector3 moveDirection;
    float moveDistance;
    float moveSpeed;
    vornAIThingRef fleeFrom;
    tsVector3 heardPosition;
    vornAIThingRef target;
    tsVector3 targetPosition;
    uint32_t targetCheckFrame;
    tsVector3 targetDirection;
    float targetDistance;
    int32_t targetSight;
    tsVector3 targetLastSeen;
    uint32_t targetLastSeenMs;
    tsVector3 firePoint;
    vornAIThingRef follow;
    tsVector3 followPosition;
    uint32_t followCheckFrame;
    tsVector3 followDirection;
    float followDistance;
    int32_t followSight;
    tsVector3 followLastSeen;
    uint32_t followLastSeenMs;
    tsVector3 homePosition;
    tsVector3 homeLook;
    float pendingFireSpread;
    uint32_t pendingFireFlags;
    int32_t pendingFireWeapon;
    int32_t moods[3];
    uint32_t nextFireMs;
    uint32_t moveLockMs;
    tsVector3* frames;
    uint32_t frameCount;
    uint32_t frameCapacity;
};

// What the AI needs of the engine modules above it, filled by the engine's link step. Null slots (an
// AI run alone, as its tests run it) are answered as the comments say.
struct vornAIHooks
{
    // The weapons module's projectile routine: a new projectile, or null (none: nothing is fired).
    vornThing* (*fireProjectile)(vornThing* thing, vornThing* projectileTemplate, const tsVector3* aim,
                                 const tsVector3* firePoint, int submode, float speedFactor, uint32_t scaleFlags);
    // The actors' death routine (a killer and a damage class); null: nothing dies.
    void (*killActor)(vornThing* thing, vornThing* killer, uint32_t damageClass);
};
inline constexpr stdHookSlot VORNAI_HOOK_SLOTS[] = {
    STD_HOOK(vornAIHooks, fireProjectile),
    STD_HOOK(vornAIHooks, killActor),
};
inline constexpr stdHookTable vornAI_hookTable = STD_HOOK_TABLE("vornAIHooks", vornAIHooks, VORNAI_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornAI_hookTable));
void vornAI_SetHooks(const vornAIHooks* hooks);
const vornAIHooks* vornAI_GetHooks();

// Blocks as the tick, the alerts and the console see them: block i (null outside 0..highest).
vornAIActor* vornAI_GetActor(int index);
int vornAI_GetHighestActor();
int vornAI_IsOpen();

int vornAI_Startup();
void vornAI_Shutdown();
int vornAI_Open();
void vornAI_Close();

vornAIInstinct* vornAI_RegisterInstinct(const char* name, vornAIInstinctFn handler, uint32_t runMask,
                                        uint32_t excludeMask, uint32_t eventMask);
// Registers every row in order; the number registered.
int vornAI_RegisterInstincts(std::span<const vornAIInstinctEntry> rows);
vornAIInstinct* vornAI_FindInstinct(const char* name);
int vornAI_GetInstinctCount();
// The instinct registered at a position (0 to the count less one), or null.
const vornAIInstinct* vornAI_GetInstinct(int position);

void vornAI_CreateActor(vornThing* thing);
void vornAI_FreeActor(vornThing* thing);
void vornAI_Tick();

// What the engine's link step hands to the collision search, the puppets and the renderer: a
// collision event for the thing's actor, the actor's mode word, the fire a keyframe marker asks for,
// and the first drawing of the thing.
void vornAI_CollideEvent(vornThing* thing, int event, vornThing* other);
uint32_t* vornAI_PuppetModeWord(vornThing* thing);
void vornAI_PuppetFire(vornThing* thing);
void vornAI_Sighted(vornThing* thing);
void vornAI_Think(vornAIActor* actor);
// The argument of the damaged, touched and incoming events is the other thing's index (-1: none); of the
// mode-changed event the mode word before the change.
void vornAI_SendEvent(vornAIActor* actor, int event, int arg);
int vornAI_ParseThingParam(const char* value, vornThing* thing, int keyword);

// Remembered things.
vornThing* vornAI_GetThing(const vornAIThingRef& ref);
void vornAI_SetThing(vornAIThingRef& ref, const vornThing* thing);

// Movement, sight and targeting.
void vornAI_TickMovement(vornThing* thing, float frameSeconds);
void vornAI_Turn(vornAIActor* actor, float frameSeconds);
void vornAI_Walk(vornAIActor* actor, float frameSeconds);
void vornAI_SetLookPos(vornAIActor* actor, const tsVector3* point);
void vornAI_SetMovePos(vornAIActor* actor, const tsVector3* point, float speed);
void vornAI_Jump(vornAIActor* actor, const tsVector3* point, float factor);
void vornAI_CheckTargetSight(vornAIActor* actor);
void vornAI_CheckFollowSight(vornAIActor* actor);
int vornAI_SightToThing(vornThing* thing, const tsVector3* from, vornThing* other, float fovCos, float maxDistance,
                        tsVector3* outDirection, float* outDistance);
int vornAI_SightToPos(vornThing* thing, const tsVector3* from, const tsVector3* point, float fovCos,
                      float maxDistance, float radius, tsVector3* outDirection, float* outDistance);
int vornAI_ProbeGround(vornAIActor* actor, const tsVector3* point, int* outOther);
int vornAI_ProbeGroundAt(vornAIActor* actor, const tsVector3* point, vornSector* sector, int* outOther);
int vornAI_NoticeCheck(vornAIActor* actor, vornThing* target, float distance);
// The chance NoticeCheck draws against, for the same arguments.
float vornAI_NoticeChance(const vornAIActor* actor, const vornThing* target, float distance);
int vornAI_FindThingsInView(vornSector* sector, const tsMatrix34* view, float horizontalFov, float verticalFov,
                            int maxCount, vornThing** outList, uint32_t typeMask, float maxDistance);
void vornAI_JitterDirection(tsVector3* vector, float amount);
int vornAI_Fire(vornAIActor* actor, float minDistance, float maxDistance, float aimCone, float spread, int weapon,
                uint32_t fireFlags);
// The thing's fire offset turned by its orientation and added to its position, kept as the fire point.
const tsVector3& vornAI_UpdateFirePoint(vornAIActor* actor);
// Hands a projectile of the template to the weapons module; a projectile made tells the thing's scripts
// (`fire`). The projectile, or null.
vornThing* vornAI_Launch(vornAIActor* actor, vornThing* projectileTemplate, const tsVector3* aim,
                         const tsVector3* from, int submode, float speedFactor, uint32_t scaleFlags);
// The thing an event's argument names (an index; -1 none), or null.
vornThing* vornAI_EventThing(int arg);

// Console commands (their argument text, or null): 1 when they did their work.
int vornAI_CmdList(const char* argument);
int vornAI_CmdStatus(const char* argument);
