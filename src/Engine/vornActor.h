#pragma once
// Actors: the collision handlers of actors and the actor keywords of templates and thing lines. An actor
// meets things and surfaces as any physics thing does, and an AI-driven one is told of the contact so
// that its instincts can react.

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

int vornActor_CollideThing(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed);
int vornActor_CollideSurface(vornThing* thing, vornSurface* surface, vornCollideHit* hit);

// Puts the actor keywords' reader into the thing module's hooks, where the parameters of actors and
// players are routed; 0 when already started. The shutdown takes it out again.
int vornActor_Startup();
void vornActor_Shutdown();
// One actor keyword (its id among the thing keywords) with its value text: 1 when taken, 0 when the
// keyword is not an actor's or the value is refused (a negative health, thrust or jump speed, an
// offset without its three numbers).
int vornActor_ParseParam(vornThing* thing, int keyword, const char* value);
