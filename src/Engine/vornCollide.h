#pragma once
// Collision: what a sphere (or a ray) meets when it moves from a point along a direction for a length,
// starting in a sector, found by walking from sector to sector through the adjoins it passes; the
// thing-type handler matrix that says what happens when a moving thing of one type meets a thing of
// another or a surface; and moving things with collision (bounce, slide, push, carry, crush, impact
// and fall damage), which every mover of the engine goes through.
//
// Searches nest (a collision handler may search while its mover's search is open) on a stack of four
// levels. Every search is closed by vornCollide_EndSearch, also when the caller stops early.

#include "stdHooks.h"
#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct tsFace;
struct tsMesh;
struct vornSector;
struct vornSurface;
struct vornThing;

// Hit flags.
constexpr uint32_t VORNCOLLIDE_HIT_THING = 0x1;
constexpr uint32_t VORNCOLLIDE_HIT_SURFACE = 0x2;  // a solid surface
constexpr uint32_t VORNCOLLIDE_HIT_FACE = 0x4;     // the contact lies inside a face
constexpr uint32_t VORNCOLLIDE_HIT_EDGE = 0x8;     // on a face's edge
constexpr uint32_t VORNCOLLIDE_HIT_VERTEX = 0x10;  // on a face's vertex
constexpr uint32_t VORNCOLLIDE_HIT_CROSSING = 0x20; // the centre crosses an adjoin
constexpr uint32_t VORNCOLLIDE_HIT_ADJOIN = 0x40;   // the sphere touches an adjoin: its far sector joins

// Search flags.
constexpr int VORNCOLLIDE_NO_THINGS = 0x1;
constexpr int VORNCOLLIDE_NO_CROSSINGS = 0x2;
constexpr int VORNCOLLIDE_SECTORS_ONLY = 0x4; // every adjoin passable, no solid surface tested
constexpr int VORNCOLLIDE_THINGFLAG_80 = 0x8;  // only things with thing flag 0x80
constexpr int VORNCOLLIDE_FLOORS = 0x10;       // only things with thing flag 0x40, and floor surfaces
constexpr int VORNCOLLIDE_SIGHT = 0x20;        // set by the line of sight; no effect on a search
constexpr int VORNCOLLIDE_CARRIED = 0x40;      // carried and carrying things are not collected
constexpr int VORNCOLLIDE_SPHERES_ONLY = 0x80;
constexpr int VORNCOLLIDE_VISIBLE_ADJOINS = 0x100; // passable exactly when the adjoin is visible
constexpr int VORNCOLLIDE_PLAYER = 0x200;          // adjoins that block players block
constexpr int VORNCOLLIDE_ANY_SIDE = 0x400;
constexpr int VORNCOLLIDE_NEIGHBOUR_THINGS = 0x800; // things from sectors across passable adjoins too
constexpr int VORNCOLLIDE_NEEDS_VISIBLE = 0x1000;   // an adjoin must be visible as well as passable
constexpr int VORNCOLLIDE_COG_THINGS = 0x2000;      // only things of type cog
constexpr int VORNCOLLIDE_STRIKE = 0x4000;          // a blade's sweep: it meets bodies at their figures, as a shot does

constexpr int VORNCOLLIDE_LEVELS = 4;
constexpr int VORNCOLLIDE_MAX_HITS = 128;
constexpr int VORNCOLLIDE_MAX_SECTORS = 64;
constexpr int VORNCOLLIDE_MAX_PASSES = 4; // collision passes of one move before the mover stops dead

// Physics flags the responses read.
constexpr uint32_t VORNCOLLIDE_PHYS_BOUNCE = 0x20;
constexpr uint32_t VORNCOLLIDE_PHYS_FLOOR_SNAP = 0x40;

// Damage classes.
constexpr uint32_t VORNCOLLIDE_DAMAGE_IMPACT = 0x1;
constexpr uint32_t VORNCOLLIDE_DAMAGE_FALL = 0x40;

// Script messages and sound-class modes of the responses.
constexpr int VORNCOLLIDE_MSG_CROSSED = 8;
constexpr int VORNCOLLIDE_MSG_TOUCHED = 14;
constexpr int VORNCOLLIDE_SND_HIT_HARD = 46;
constexpr int VORNCOLLIDE_SND_HIT_METAL = 47;
constexpr int VORNCOLLIDE_SND_HIT_DAMAGED = 53;

constexpr float VORNCOLLIDE_FALL_SPEED = 2.5f;   // landing speed above which a fall may hurt
constexpr uint32_t VORNCOLLIDE_TOUCH_MS = 500;   // a script-linked surface reports touches this far apart

struct vornCollideHit
{
    uint32_t flags; // VORNCOLLIDE_HIT_ flags
    vornThing* thing;
    vornSurface* surface; // the solid surface, or the adjoin's surface
    const tsFace* face;   // a model face hit
    const tsMesh* mesh;   // the mesh that holds it
    tsVector3 normal;     // from the obstacle toward the moving sphere
    float distance;       // along the direction; 0 = touching at the start
    uint32_t used;
};

// Non-zero when the contact stopped or redirected the mover; 0 lets the move go on.
using vornCollideHandlerFn = int (*)(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed);
// Non-zero when nothing beyond this thing needs searching.
using vornCollideStopFn = int (*)(vornThing* mover, vornThing* other);
using vornCollideSurfaceFn = int (*)(vornThing* thing, vornSurface* surface, vornCollideHit* hit);

// What the responses need of modules above and beside: sound classes and the AI. Null slots skip.
struct vornCollideHooks
{
    void (*playModeVolume)(vornThing* thing, int mode, float volume); // the mode's first sound
    void (*aiSendEvent)(vornThing* thing, int event, vornThing* other);
};
inline constexpr stdHookSlot VORNCOLLIDE_HOOK_SLOTS[] = {
    STD_HOOK(vornCollideHooks, playModeVolume),
    STD_HOOK(vornCollideHooks, aiSendEvent),
};
inline constexpr stdHookTable vornCollide_hookTable = STD_HOOK_TABLE("vornCollideHooks", vornCollideHooks, VORNCOLLIDE_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornCollide_hookTable));

// Start-up also installs the thing hooks of the move with collision, the fall damage and the trace to a
// sector; the shutdown takes them out again.
int vornCollide_Startup();
void vornCollide_Shutdown();
void vornCollide_SetHooks(const vornCollideHooks* hooks);
const vornCollideHooks* vornCollide_GetHooks();

void vornCollide_SetPairHandler(uint32_t typeA, uint32_t typeB, vornCollideHandlerFn handler,
                                vornCollideStopFn stopTest);
void vornCollide_SetSurfaceHandler(uint32_t type, vornCollideSurfaceFn handler);
vornCollideHandlerFn vornCollide_GetPairHandler(uint32_t typeA, uint32_t typeB, int* reversed);

// The searches. mover may be null; dir is a unit vector. Returns the search length after shortening.
float vornCollide_Search(vornSector* sector, vornThing* mover, const tsVector3* from, const tsVector3* dir,
                         float length, float radius, int flags);
vornCollideHit* vornCollide_NextHit();
void vornCollide_EndSearch();
// The open search levels (0 when none), and the sectors the current level walked.
int vornCollide_GetDepth();
int vornCollide_GetSectorCount();
vornSector* vornCollide_GetSector(int index);

// The sector reached going from `from` toward `to`; `to` is cut back to the first blocking contact.
vornSector* vornCollide_TraceToSector(vornSector* sector, const tsVector3* from, tsVector3* to, float radius);
int vornCollide_CanSee(vornThing* thing, vornThing* target, int movementOnly);

// Moving things. dir is a unit vector; returns the distance moved.
float vornCollide_MoveThing(vornThing* thing, const tsVector3* dir, float dist, int flags);
void vornCollide_MoveAttachedThings(vornThing* thing, const tsMatrix34* rotation);
void vornCollide_TransformAttachedThings(vornThing* thing, const tsMatrix34* transform);

// The standard responses.
int vornCollide_RespondToNormal(vornThing* thing, const tsVector3* normal, float hitDistance, int noFallDamage);
int vornCollide_BounceSurface(vornThing* thing, vornSurface* surface, vornCollideHit* hit);
int vornCollide_BounceThings(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed);
int vornCollide_ImpactThing(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed);
void vornCollide_FallDamage(vornThing* thing, float speed);
