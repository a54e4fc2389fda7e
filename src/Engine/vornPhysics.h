#pragma once
// Physics: the per-frame motion of every thing that moves by physics. A step updates the velocity, the
// angular velocity and the orientation and leaves this frame's travel in the thing's displacement,
// which the thing update hands to the move with collision. There are four steps, chosen each frame by
// the thing's situation: standing on a surface or a face, under water, a player in flight (fixed
// sub-steps), anything else in flight. The module also finds and attaches the floor under a thing,
// applies impulses, turns a thing's up axis toward a normal and reads the physics keywords.

#include "tsVector.h"

#include <cstdint>

struct vornSector;
struct vornThing;

// Physics flags.
constexpr uint32_t VORNPHYS_GRAVITY = 0x1;
constexpr uint32_t VORNPHYS_USES_THRUST = 0x2;
constexpr uint32_t VORNPHYS_ALIGN_SURFACE = 0x10;
constexpr uint32_t VORNPHYS_BOUNCE = 0x20;
constexpr uint32_t VORNPHYS_FLOOR_SNAP = 0x40;
constexpr uint32_t VORNPHYS_ORIENTED_FLOOR_SEARCH = 0x80;
constexpr uint32_t VORNPHYS_ALIGNED = 0x100;
constexpr uint32_t VORNPHYS_ALIGN_WORLD_UP = 0x800;
constexpr uint32_t VORNPHYS_ANGULAR_THRUST = 0x1000;
constexpr uint32_t VORNPHYS_FOLLOW_ROTATION = 0x2000;
constexpr uint32_t VORNPHYS_EXPLOSION_PUSH = 0x4000;
constexpr uint32_t VORNPHYS_IMPULSE = 0x8000;
constexpr uint32_t VORNPHYS_CROUCHING = 0x10000;
constexpr uint32_t VORNPHYS_HALF_GRAVITY = 0x40000;
constexpr uint32_t VORNPHYS_AT_WATER_SURFACE = 0x100000;
constexpr uint32_t VORNPHYS_SLOWED = 0x200000;
constexpr uint32_t VORNPHYS_NO_SECTOR_THRUST = 0x400000;

constexpr uint32_t VORNPHYS_ACTOR_NO_THRUST = 0x40000; // actor type flag: it cannot thrust
constexpr float VORNPHYS_PLAYER_STEP = 0.02f;          // the fixed sub-step of a player in flight
constexpr float VORNPHYS_WATER_SURFACE_REACH = 0.05f;  // how far above a player the water surface is sought

// Start-up installs the thing hooks of the physics step, the floor attach and the physics keywords, and
// the world's finalise step that puts floor-keeping things on their floors; the shutdown takes them out.
int vornPhysics_Startup();
void vornPhysics_Shutdown();

void vornPhysics_Tick(vornThing* thing, float seconds);
void vornPhysics_AttachToFloor(vornThing* thing, int force);
void vornPhysics_ApplyImpulse(vornThing* thing, const tsVector3* impulse);
void vornPhysics_AlignToNormal(vornThing* thing, const tsVector3* normal, float rate);
void vornPhysics_ApplyNetCorrection(vornThing* thing, const tsVector3* position, vornSector* sector);
// One physics keyword (its id in the thing keyword table) of a template or thing line: 1 when taken.
int vornPhysics_ParseParam(vornThing* thing, int keyword, const char* value);
void vornPhysics_StopMotion(vornThing* thing);
float vornPhysics_GetMoveSize(const vornThing* thing);
void vornPhysics_ApplyDrag(tsVector3* vector, float drag, float staticThreshold, float seconds);
