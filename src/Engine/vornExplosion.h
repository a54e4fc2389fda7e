#pragma once
// Explosions: things of type explosion, usually made from the explode template of a shot, an actor or
// another explosion. One lives for its lifetime, may run its sprite's cels once over it, brightens and
// fades its light, and at its blast time damages and pushes what lies within its range and in its
// sight, damages the surfaces there and throws its debris.

#include <cstdint>

struct vornThing;

// Explosion type flags.
constexpr uint32_t VORNEXPLOSION_ANIMATE = 0x1;
constexpr uint32_t VORNEXPLOSION_BLAST_PENDING = 0x2;
constexpr uint32_t VORNEXPLOSION_DAMAGES = 0x4;
constexpr uint32_t VORNEXPLOSION_EXPANDING_LIGHT = 0x10;
constexpr uint32_t VORNEXPLOSION_RANDOM_ROLL = 0x20;
constexpr uint32_t VORNEXPLOSION_SPARES_PARENT = 0x40;
constexpr uint32_t VORNEXPLOSION_FLASH = 0x100;

constexpr float VORNEXPLOSION_MIN_SHARE = 0.25f; // the blast's floor at the edge of its range
constexpr float VORNEXPLOSION_LOUDNESS = 3.0f;
constexpr uint32_t VORNEXPLOSION_SEARCH_FLAGS = 0x482; // overlaps, spheres only, no crossings
constexpr uint32_t VORNEXPLOSION_CEL_ONCE = 0x200000;   // the cel animation runs once

// Start-up installs the explosion keywords, the creation set-up and the per-frame step into the thing
// hooks; 0 when already started. The shutdown takes them out again.
int vornExplosion_Startup();
void vornExplosion_Shutdown();

void vornExplosion_Init(vornThing* thing);
void vornExplosion_Tick(vornThing* thing);
void vornExplosion_Blast(vornThing* thing);
// The share of the damage and force at a distance from the centre: 1 - (distance / range)^2, kept
// between the floor and 1.
float vornExplosion_Share(float distance, float range);
int vornExplosion_ParseParam(vornThing* thing, int keyword, const char* value);
