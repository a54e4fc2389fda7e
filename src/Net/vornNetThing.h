#pragma once
// The messages that describe things: where a thing is and how it moves (1), the damage it takes (6),
// its state (11), its whole record (12), what it is attached to (22), its creation (29) and its removal
// (35). A thing is named on the wire by its network id. Every handler reads the whole message, checks
// the thing, its sector and every count before it changes anything, and returns 1 when applied, 0 when
// the message is malformed or names what this world does not have.
//
// What a thing does while it lives travels as well: the shots it fires (4), its death (5), its model
// (7), the keyframes and submodes it plays and stops (9, 19, 27), its path commands (20), item pick-ups
// (25, 26) and its sound-class modes (37).

#include "vornNetMsg.h"

struct vornCogNetMessage;
struct vornSector;
struct vornSound;
struct vornThing;
struct tsKeyframe;
struct tsVector3;
struct tsMatrix34;
struct vornSoundChannel;

constexpr uint16_t VORNNETTHING_MSG_POSITION = 1;
constexpr uint16_t VORNNETTHING_MSG_DAMAGE = 6;
constexpr uint16_t VORNNETTHING_MSG_STATE = 11;
constexpr uint16_t VORNNETTHING_MSG_FULL = 12;
constexpr uint16_t VORNNETTHING_MSG_ATTACH = 22;
constexpr uint16_t VORNNETTHING_MSG_CREATE = 29;
constexpr uint16_t VORNNETTHING_MSG_REMOVE = 35;
constexpr uint16_t VORNNETTHING_MSG_FIRE = 4;
constexpr uint16_t VORNNETTHING_MSG_DEATH = 5;
constexpr uint16_t VORNNETTHING_MSG_MODEL = 7;
constexpr uint16_t VORNNETTHING_MSG_KEYFRAME = 9;
constexpr uint16_t VORNNETTHING_MSG_SUBMODE = 19;
constexpr uint16_t VORNNETTHING_MSG_PATH_MOVE = 20;
constexpr uint16_t VORNNETTHING_MSG_TAKE_REQUEST = 25;
constexpr uint16_t VORNNETTHING_MSG_TAKEN = 26;
constexpr uint16_t VORNNETTHING_MSG_STOP_KEYFRAME = 27;
constexpr uint16_t VORNNETTHING_MSG_SOUND_MODE = 37;
constexpr uint16_t VORNNETTHING_MSG_ACTOR_LIMITS = 44;

// Path commands on the wire: straight to the frame, through every frame to it, or stop.
constexpr int32_t VORNNETTHING_PATH_SKIP = 0;
constexpr int32_t VORNNETTHING_PATH_MOVE = 1;
constexpr int32_t VORNNETTHING_PATH_STOP = 2;
// Death codes: killed, or a player that has finished dying.
constexpr uint8_t VORNNETTHING_DEATH_KILLED = 0;
constexpr uint8_t VORNNETTHING_DEATH_FINISHED = 1;

// Puts this module's handlers into the stream's table (the stream's start-up calls it).
void vornNetThing_Register();
// The thing module's sync-list hook, put in at the stream's start-up and taken out at its shutdown.
void vornNetThing_SwapHooks(int on);
// Message 11 to every machine (the players module's hook).
void vornNetThing_SendStateToAll(vornThing* thing);

// The pitch, yaw and roll (degrees) that build the orientation again. The engine's own extraction goes
// through the table arc cosine, whose error near 1 reads an upright thing as tilted by a degree; a peer
// builds its copy from the angles it is sent, so they are taken exactly here.
void vornNetThing_Angles(const tsMatrix34* orientation, tsVector3* angles);
int vornNetThing_SendPosition(vornThing* thing, int32_t target, int reliable);
int vornNetThing_HandlePosition(vornNetMsg* msg);
int vornNetThing_SendRemove(int32_t thingId, int32_t target);
int vornNetThing_HandleRemove(vornNetMsg* msg);
// The whole record of the thing in one slot of the array (a free slot travels as its index and type 0).
// Applied only while no multiplayer game runs or during a join: the slot's thing is replaced.
int vornNetThing_SendFull(vornThing* thing, int32_t target, uint32_t channelMask);
int vornNetThing_HandleFull(vornNetMsg* msg);
// Message 44, an actor's limits (reliable; length 10): 0 thing index (int16), 2 signature, 6 maximum
// health (float). Sent after message 12 of every actor, corpse and player, which has no field for it:
// a reader that knows no message 44 passes it over, so saves of version 6 stay readable both ways.
// Taken where message 12 is, for the thing of that index and signature; a maximum that is not finite
// or below 0 is refused.
int vornNetThing_SendActorLimits(const vornThing* thing, int32_t target, uint32_t channelMask);
int vornNetThing_HandleActorLimits(vornNetMsg* msg);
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

// What a thing does while it lives. In a multiplayer game a player's thing is changed only by the
// machine that drives it or by the host; a death of any other thing comes from the host alone.
//
// A shot from the firer (its id, as the transport's sender may drive it) with the projectile's id, to
// all; the copy is made through the weapon's projectile routine and marked as driven from there.
int vornNetThing_SendFire(vornThing* thing, vornThing* templ, const tsVector3* direction, const tsVector3* firePoint,
                          vornSound* sound, int submode, float scale, uint32_t scaleFlags, float lateSeconds,
                          vornThing* projectile);
int vornNetThing_HandleFire(vornNetMsg* msg);
// A death: code 1 finishes a player's dying, anything else dies through the actors' death routine.
int vornNetThing_SendDeath(vornThing* thing, vornThing* killer, uint8_t code, int32_t target, uint32_t channelMask);
int vornNetThing_HandleDeath(vornNetMsg* msg);
// A model thing's model by file name (at most 31 characters; a longer one is not sent). The receiver
// loads it through the world's model cache, whose fallback stands in for one it lacks.
int vornNetThing_SendModel(vornThing* thing, int32_t target);
int vornNetThing_HandleModel(vornNetMsg* msg);
// Keyframes and submodes name their track by the sender's play handle, which the receiver's track
// keeps, so that a stop finds it.
int vornNetThing_SendKeyframe(vornThing* thing, tsKeyframe* keyframe, int32_t priority, int32_t flags,
                              int32_t trackHandle, int32_t target, uint32_t channelMask);
int vornNetThing_HandleKeyframe(vornNetMsg* msg);
int vornNetThing_SendSubmode(vornThing* thing, int32_t submode, int32_t trackHandle, int32_t target,
                             uint32_t channelMask);
int vornNetThing_HandleSubmode(vornNetMsg* msg);
int vornNetThing_SendStopKeyframe(vornThing* thing, int32_t trackHandle, float fadeSeconds, int32_t target,
                                  uint32_t channelMask);
int vornNetThing_HandleStopKeyframe(vornNetMsg* msg);
// A path command with the sender's frame counter: an older command from the same sender than the last
// one applied to the thing is dropped (counters of different machines are not compared).
int vornNetThing_SendPathMove(vornThing* thing, int32_t frame, float speed, int32_t command, int32_t target,
                              uint32_t channelMask);
int vornNetThing_HandlePathMove(vornNetMsg* msg);
// A sound-class mode played on a thing: a fraction of 0..1 picks the variant, a negative one a random
// variant; the channel takes the sender's play handle.
int vornNetThing_SendSoundMode(vornThing* thing, int32_t mode, int32_t playHandle, float fraction);
int vornNetThing_HandleSoundMode(vornNetMsg* msg);
// Item pick-ups: a client asks the host (25); the host alone decides, tells every machine (26) and
// takes the item itself. A request for an item the host no longer has tells the asker to remove it.
void vornNetThing_RequestTakeItem(vornThing* item, vornThing* taker, uint32_t channelMask);
int vornNetThing_HandleTakeItem(vornNetMsg* msg);
// Whether the machine that sent msg may speak for the thing: in a multiplayer game a player's thing
// answers to the machine that drives it and to the host, any other thing to every machine.
int vornNetThing_SenderDrives(const vornNetMsg* msg, const vornThing* thing);
// The script verbs' messages (the script bridge's send slot), each written by its sender above.
void vornNetThing_SendFromScript(const vornCogNetMessage* message);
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
// Message 43, a channel's volume (reliable; length 8): 0 play handle, 4 volume (float, 0 to the mixer's
// largest). Follows message 10 of a looping sound on a thing or at a point in a save, since message 10
// carries only its distances; a reader that knows no message 43 passes it over. A handle no channel
// here has is no fault; a volume that is not finite or below 0 is refused.
constexpr uint16_t VORNNETTHING_MSG_SOUND_VOLUME = 43;
int vornNetThing_SendSoundVolume(const vornSoundChannel* channel, int32_t target, uint32_t channelMask);
int vornNetThing_HandleSoundVolume(vornNetMsg* msg);
