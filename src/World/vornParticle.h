#pragma once
// The particle-cloud cache (.par files from "misc\par") and particle things. The cache follows the
// shared rule: a name hash shared by the current and the static world, and an array of 64 clouds that
// the loading world gets on its first request. A particle thing (type particle, control type 7) shows a
// cloud of its own: a copy of a cloud from a file ("particle"), or one built at creation from its
// parameters with the engine's seeded random stream, so a given seed always gives the same cloud. The
// cloud can grow, advance its cels over the thing's lifetime and thin out when the lifetime ends.

#include <cstdint>

struct tsParticle;
struct vornThing;
struct vornWorld;

constexpr int VORNPARTICLE_HASH_SIZE = 128;
constexpr uint32_t VORNPARTICLE_CAPACITY = 64;
constexpr const char* VORNPARTICLE_FOLDER = "misc\\par";

// Particle type flags.
constexpr uint32_t VORNPARTICLE_GROWS = 0x1;
constexpr uint32_t VORNPARTICLE_RANDOM_CELS = 0x4;
constexpr uint32_t VORNPARTICLE_THINS = 0x8;
constexpr uint32_t VORNPARTICLE_FULL_LIGHT = 0x10;
constexpr uint32_t VORNPARTICLE_CELS_OVER_LIFE = 0x20;

constexpr float VORNPARTICLE_FULL_SPREAD = 720.0f; // degrees, for a pitch or yaw range of 0
constexpr float VORNPARTICLE_MIN_SIZE_FACTOR = 0.01f;
constexpr uint32_t VORNPARTICLE_THIN_DELAY_MS = 100; // the longest pause between two thinnings

// Creates the hash and plugs the particle steps into the thing hooks; on failure prints "Failed to
// allocate memory for particless." and returns 0.
int vornParticle_Startup();
void vornParticle_Shutdown();

// A hash hit; else the file from "misc\par" in the loading world's next slot (the world's array of 64
// is made on the first request). Null when the array is full or the file does not load.
tsParticle* vornParticle_Load(const char* name);
tsParticle* vornParticle_GetByIndex(int32_t index);
int32_t vornParticle_GetIndex(const tsParticle* cloud);
void vornParticle_FreeWorld(vornWorld* world);

// The particle keywords of a thing line (typeflags, count, material, elementsize, maxthrust, minsize,
// range, pitchrange, yawrange, rate): 1 when taken.
int vornParticle_ParseParam(vornThing* thing, int keyword, const char* value);
// At creation: the thing's own cloud, copied from its file's or built from its parameters.
void vornParticle_Create(vornThing* thing);
// The control-type step: age, cels over the lifetime, growth.
void vornParticle_Tick(vornThing* thing, float frameSeconds);
// The lifetime ran out: thin the cloud out (type flag 0x8) or destroy the thing.
void vornParticle_Expire(vornThing* thing);
// Frees the thing's own cloud and clears what its render part shows.
void vornParticle_FreeThing(vornThing* thing);
