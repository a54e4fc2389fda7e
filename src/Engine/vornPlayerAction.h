#pragma once
// Actions a player or actor performs: activating what lies right in front of it, jumping, and being
// put at a player start. Player control, the puppets' keyframe markers, the developer commands and
// the AI use them.

#include <cstdint>

struct vornThing;

constexpr int VORNPLAYERACTION_MSG_ACTIVATED = 1;
constexpr int VORNPLAYERACTION_PUPPET_ACTIVATE = 23;
constexpr int VORNPLAYERACTION_SND_JUMP = 36;
constexpr int VORNPLAYERACTION_SND_JUMP_METAL = 37;
constexpr int VORNPLAYERACTION_SND_JUMP_WATER = 38;
constexpr int VORNPLAYERACTION_SND_JUMP_EARTH = 39;
constexpr uint32_t VORNPLAYERACTION_REPEAT_MS = 250; // between activations in a multiplayer game
constexpr float VORNPLAYERACTION_REACH = 0.1f;       // beyond the thing's move size
constexpr float VORNPLAYERACTION_RAY_RADIUS = 0.025f;
constexpr float VORNPLAYERACTION_CROUCH_JUMP = 0.7f;

void vornPlayerAction_Activate(vornThing* thing);
void vornPlayerAction_Jump(vornThing* thing, float factor);
// A start outside the player slots (a negative one included) is refused.
void vornPlayerAction_MoveToStart(vornThing* thing, int start);
// Forgets when the last activation was (a new level or session).
void vornPlayerAction_Reset();
