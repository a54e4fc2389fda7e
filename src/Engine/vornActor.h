#pragma once
// Actors: the collision handlers of actors. An actor meets things and surfaces as any physics thing does,
// and an AI-driven one is told of the contact so that its instincts can react.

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
