#pragma once
// Actors: what is particular to things of type actor and player. Damage and its pain sounds and hit
// reactions, death with its sounds, animation and alert, the corpse that follows and its removal out of
// sight, breathing under water, the difficulty scaling of health, the head's pitch bending the neck and
// torso joints, the deflection of projectiles, the collision handlers and the actor keywords. An actor
// meets things and surfaces as any physics thing does, and an AI-driven one is told of the contact so
// that its instincts can react.

#include "tsMatrix.h"
#include "tsVector.h"

#include <cstdint>

struct vornCollideHit;
struct vornSurface;
struct vornThing;

// AI events of a contact.
constexpr int VORNACTOR_EVENT_TOUCHED = 0x4;
constexpr int VORNACTOR_EVENT_BLOCKED = 0x200;

// Difficulty scaling, once for every actor when a level starts: easy 0.8 and hard 1.2 times health and
// max health; medium leaves them.
constexpr float VORNACTOR_EASY_HEALTH = 0.8f;
constexpr float VORNACTOR_HARD_HEALTH = 1.2f;
void vornActor_ScaleForSkill(vornThing* thing);

// Actor type flags.
constexpr uint32_t VORNACTOR_FALL_DAMAGE_ONLY = 0x8;
constexpr uint32_t VORNACTOR_HEAD_FREE = 0x10; // cleared when the head pitch is set
constexpr uint32_t VORNACTOR_EXPLODES = 0x20;
constexpr uint32_t VORNACTOR_NO_BREATH = 0x40;
constexpr uint32_t VORNACTOR_CAN_DEFLECT = 0x2000;
constexpr uint32_t VORNACTOR_NO_WEAPONS = 0x200000;
constexpr uint32_t VORNACTOR_FULL_DAMAGE = 0x1000000; // its hits on other actors are not reduced

// Damage classes.
constexpr uint32_t VORNDAMAGE_IMPACT = 0x1;
constexpr uint32_t VORNDAMAGE_ENERGY = 0x2;
constexpr uint32_t VORNDAMAGE_FIRE = 0x4;
constexpr uint32_t VORNDAMAGE_MAGIC = 0x8;
constexpr uint32_t VORNDAMAGE_SPECIAL = 0x10;
constexpr uint32_t VORNDAMAGE_DROWNING = 0x20;
constexpr uint32_t VORNDAMAGE_FALL = 0x40;

// Sound-class modes and puppet submodes of damage and death.
constexpr int VORNACTOR_SND_DEFLECTED = 49;
constexpr int VORNACTOR_SND_HURT_IMPACT = 56;
constexpr int VORNACTOR_SND_HURT_ENERGY = 57;
constexpr int VORNACTOR_SND_HURT_FIRE = 58;
constexpr int VORNACTOR_SND_HURT_MAGIC = 59;
constexpr int VORNACTOR_SND_HURT_SPECIAL = 60;
constexpr int VORNACTOR_SND_DROWNING = 61;
constexpr int VORNACTOR_SND_DEATH1 = 63;
constexpr int VORNACTOR_SND_DEATH2 = 64;
constexpr int VORNACTOR_SND_DEATH_UNDER = 65;
constexpr int VORNACTOR_SND_DROWNED = 66;
constexpr int VORNACTOR_SND_SPLATTERED = 67;
constexpr int VORNACTOR_SND_BREATH = 69;
constexpr int VORNACTOR_SND_GASP = 70;
constexpr int VORNACTOR_PUPPET_DEATH = 7;
constexpr int VORNACTOR_PUPPET_DEATH2 = 11;
constexpr int VORNACTOR_PUPPET_HIT = 12;
constexpr int VORNACTOR_PUPPET_BLOCK = 29;
constexpr int VORNACTOR_PUPPET_BLOCK2 = 30;

// AI events: attacked (the source is the attacker).
constexpr int VORNACTOR_EVENT_ATTACKED = 0x1;

constexpr float VORNACTOR_ACTOR_DAMAGE = 0.1f;    // what an actor's hit on another actor counts
constexpr float VORNACTOR_DEATH2_HEALTH = -10.0f; // a blow leaving less plays the harder death
constexpr uint32_t VORNACTOR_DYING_MS = 1000;
constexpr uint32_t VORNACTOR_CORPSE_MS = 20000;
constexpr uint32_t VORNACTOR_CORPSE_RETRY_MS = 3000; // a corpse in view waits this long again
constexpr uint32_t VORNACTOR_AIR_MS = 20000;          // breath held under water before drowning starts
constexpr uint32_t VORNACTOR_DROWN_PERIOD_MS = 2000;
constexpr float VORNACTOR_DROWN_DAMAGE = 10.0f;
constexpr uint32_t VORNACTOR_GASP_MS = 18001;
constexpr uint32_t VORNACTOR_BREATH_MS = 10001;
constexpr int VORNACTOR_DEATH_CAMERA = 5;
constexpr float VORNACTOR_TINT_PER_POINT = 0.04f; // the local player's red flash per point of damage
constexpr float VORNACTOR_HIT_CHANCE = 0.05f;     // per point: the chance of a hit reaction
constexpr float VORNACTOR_PAIN_MIN = 3.0f;        // smaller hits make no sound
constexpr float VORNACTOR_DEATH_LOUDNESS = 5.0f;
constexpr float VORNACTOR_DEAD_BUOYANCY = 0.3f;
constexpr uint32_t VORNACTOR_BIN_DAMAGED = 0x10; // bins told of the player's damage, which may lessen it
// Weapon type flag 0x1: a shot does not meet its parent; a deflection or bounce clears it.
constexpr uint32_t VORNACTOR_WEAPON_SPARES_PARENT = 0x1;

// The damage an actor or player takes (after its scripts had their say): the amount counted, 0 when
// refused. Health below 1 kills.
float vornActor_Damage(vornThing* thing, vornThing* attacker, float amount, uint32_t damageClass);
void vornActor_Kill(vornThing* thing, vornThing* killer, uint32_t damageClass);
void vornActor_PainSound(vornThing* thing, float amount, uint32_t damageClass);
void vornActor_AirTick(vornThing* thing, uint32_t frameMs);
void vornActor_BecomeCorpse(vornThing* thing);
void vornActor_DelayRemove(vornThing* thing);
void vornActor_SetHeadPitch(vornThing* thing, const tsVector3* angles);
void vornActor_ApplyAimJoints(vornThing* thing);
// A projectile meets an actor that may turn it away: 1 when it was deflected.
int vornActor_DeflectHit(vornThing* weapon, vornThing* actor, vornCollideHit* hit);
// A shot's orientation after its velocity: forward along it, right level, up from the two.
void vornActor_AlignToVelocity(vornThing* thing);
// The view matrix of an actor or player: its orientation turned by its head angles.
void vornActor_GetViewMatrix(const vornThing* thing, tsMatrix34* out);

int vornActor_CollideThing(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed);
int vornActor_CollideSurface(vornThing* thing, vornSurface* surface, vornCollideHit* hit);

// Puts the actor keywords' reader, the damage, breathing and the ends of dying and of corpses into the
// thing module's hooks; 0 when already started. The shutdown takes them out again.
int vornActor_Startup();
void vornActor_Shutdown();
// One actor keyword (its id among the thing keywords) with its value text: 1 when taken, 0 when the
// keyword is not an actor's or the value is refused (a negative health, thrust or jump speed, an
// offset without its three numbers).
int vornActor_ParseParam(vornThing* thing, int keyword, const char* value);
