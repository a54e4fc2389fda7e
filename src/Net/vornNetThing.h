#pragma once
// The messages that describe things: where a thing is and how it moves (1), its whole record (12) and
// its removal (35). A thing is named on the wire by its network id. Every handler reads the whole
// message, checks the thing, its sector and every count before it changes anything, and returns 1 when
// applied, 0 when the message is malformed or names what this world does not have.
//
// Still to come with their modules: projectiles (4), death (5), damage (6), models (7), keyframes and
// submodes (9, 19, 27), sounds (10, 28, 37), a thing's state (11), path commands (20), attachment (22),
// item pick-ups (25, 26) and creation (29).

#include "vornNetMsg.h"

struct vornThing;

constexpr uint16_t VORNNETTHING_MSG_POSITION = 1;
constexpr uint16_t VORNNETTHING_MSG_FULL = 12;
constexpr uint16_t VORNNETTHING_MSG_REMOVE = 35;

// Puts this module's handlers into the stream's table (the stream's start-up calls it).
void vornNetThing_Register();

int vornNetThing_SendPosition(vornThing* thing, int32_t target, int reliable);
int vornNetThing_HandlePosition(vornNetMsg* msg);
int vornNetThing_SendRemove(int32_t thingId, int32_t target);
int vornNetThing_HandleRemove(vornNetMsg* msg);
// The whole record of the thing in one slot of the array (a free slot travels as its index and type 0).
// Applied only while no multiplayer game runs or during a join: the slot's thing is replaced.
int vornNetThing_SendFull(vornThing* thing, int32_t target, uint32_t channelMask);
int vornNetThing_HandleFull(vornNetMsg* msg);
