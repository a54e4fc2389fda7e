#pragma once
// The messages that describe things: where a thing is and how it moves (1), the damage it takes (6),
// its state (11), its whole record (12), what it is attached to (22), its creation (29) and its removal
// (35). A thing is named on the wire by its network id. Every handler reads the whole message, checks
// the thing, its sector and every count before it changes anything, and returns 1 when applied, 0 when
// the message is malformed or names what this world does not have.
//
// Still to come with their modules: projectiles (4), death (5), models (7), keyframes and submodes (9,
// 19, 27), sound-class modes (37), path commands (20) and item pick-ups (25, 26).

#include "vornNetMsg.h"

struct vornSector;
struct vornThing;
struct tsVector3;
struct vornSound;
struct vornSoundChannel;

constexpr uint16_t VORNNETTHING_MSG_POSITION = 1;
constexpr uint16_t VORNNETTHING_MSG_DAMAGE = 6;
constexpr uint16_t VORNNETTHING_MSG_STATE = 11;
constexpr uint16_t VORNNETTHING_MSG_FULL = 12;
constexpr uint16_t VORNNETTHING_MSG_ATTACH = 22;
constexpr uint16_t VORNNETTHING_MSG_CREATE = 29;
constexpr uint16_t VORNNETTHING_MSG_REMOVE = 35;

// Puts this module's handlers into the stream's table (the stream's start-up calls it).
void vornNetThing_Register();
// The thing module's sync-list hook, put in at the stream's start-up and taken out at its shutdown.
void vornNetThing_SwapHooks(int on);
// Message 11 to every machine (the players module's hook).
void vornNetThing_SendStateToAll(vornThing* thing);

int vornNetThing_SendPosition(vornThing* thing, int32_t target, int reliable);
int vornNetThing_HandlePosition(vornNetMsg* msg);
int vornNetThing_SendRemove(int32_t thingId, int32_t target);
int vornNetThing_HandleRemove(vornNetMsg* msg);
// The whole record of the thing in one slot of the array (a free slot travels as its index and type 0).
// Applied only while no multiplayer game runs or during a join: the slot's thing is replaced.
int vornNetThing_SendFull(vornThing* thing, int32_t target, uint32_t channelMask);
int vornNetThing_HandleFull(vornNetMsg* msg);
// What changes of a thing while it lives: flags, lifetime, place, puppet mode, light, type flags, a
// backpack's bins and the physics flags. On a client only the host's is taken.
int vornNetThing_SendState(vornThing* thing, int32_t target, uint32_t channelMask);
int vornNetThing_HandleState(vornNetMsg* msg);
// Damage dealt by the host; in a multiplayer game any other sender's is refused. An attacker unknown
// here leaves the thing hurting itself.
int vornNetThing_SendDamage(vornThing* thing, vornThing* attacker, float amount, int32_t damageClass, int32_t target,
                            uint32_t channelMask);
int vornNetThing_HandleDamage(vornNetMsg* msg);
// What a thing stands on or rides: a surface, a face of a carrier's model (numbered through the meshes
// of the geoset it shows) or a carrier at an offset; none detaches it. A carrier that rides on the
// thing itself is refused.
int vornNetThing_SendAttach(vornThing* thing, int32_t target, uint32_t channelMask, int reliable);
int vornNetThing_HandleAttach(vornNetMsg* msg);
// A thing a script made, at another thing or at a place, to all. The copy takes the sent id (a run-time
// id no thing here has) and is marked as driven by another machine; on a client only the host's is taken.
int vornNetThing_SendCreate(vornThing* templ, vornThing* newThing, vornThing* atThing, vornSector* sector,
                            const tsVector3* position, const tsVector3* angles, uint32_t channelMask, int reliable);
int vornNetThing_HandleCreate(vornNetMsg* msg);

// Sounds played (10) and stopped (28). A sound plays on a thing (named by its id), at a position or
// everywhere (a is then its volume, b its pan); the channel started takes the sender's play handle. A
// stop names the handle: a fade above 0 fades it out and frees it when silent, else it stops at once;
// a handle no channel here has is no fault.
constexpr uint16_t VORNNETTHING_MSG_SOUND = 10;
constexpr uint16_t VORNNETTHING_MSG_STOP_SOUND = 28;
void vornNetThing_RegisterSounds();
int vornNetThing_SendSound(vornThing* thing, const tsVector3* position, vornSound* sound, float a, float b,
                           uint32_t flags, uint32_t playHandle, int32_t target, uint32_t channelMask);
int vornNetThing_HandleSound(vornNetMsg* msg);
int vornNetThing_SendStopSound(const vornSoundChannel* channel, float fadeSeconds, int32_t target,
                               uint32_t channelMask);
int vornNetThing_HandleStopSound(vornNetMsg* msg);
