#pragma once
// The messages of the world around the things: sector flags (3), a surface's state (14), an AI actor
// block (15), a player's inventory bin (16), a value-animation slot (17), a sector's state (18), a
// thing's keyframe tracks (21), a timed event (23), the cameras (24), the palette-effect slots (30) and
// the global state (31). Every handler reads the whole
// message first, checks every index where it uses it and changes nothing unless the whole message is
// good; it returns 1 when applied, 0 when the message is malformed or names something this world does
// not have.

#include "vornNetMsg.h"

struct vornSector;
struct vornSurface;
struct vornThing;
struct vornTimedEvent;
struct vornAIActor;
struct vornValueAnimSlot;

constexpr uint16_t VORNNETWORLD_MSG_SECTOR_FLAGS = 3;
constexpr uint16_t VORNNETWORLD_MSG_SURFACE = 14;
constexpr uint16_t VORNNETWORLD_MSG_INVENTORY_BIN = 16;
constexpr uint16_t VORNNETWORLD_MSG_SECTOR = 18;
constexpr uint16_t VORNNETWORLD_MSG_TIMED_EVENT = 23;
constexpr uint16_t VORNNETWORLD_MSG_AI_BLOCK = 15;
constexpr uint16_t VORNNETWORLD_MSG_ANIM = 17;
constexpr uint16_t VORNNETWORLD_MSG_PUPPET_TRACKS = 21;
constexpr uint16_t VORNNETWORLD_MSG_CAMERA = 24;
constexpr uint16_t VORNNETWORLD_MSG_PAL_EFFECTS = 30;
constexpr uint16_t VORNNETWORLD_MSG_GLOBAL_STATE = 31;

// Puts this module's handlers into the stream's table (the stream's start-up calls it).
void vornNetWorld_Register();
// The multiplayer rules turn the changed surfaces' and sectors' stream on (1) and off (0).
void vornNetWorld_SetSync(int on);

int vornNetWorld_SendSectorFlags(vornSector* sector, int32_t target, uint32_t channelMask);
int vornNetWorld_SendSurface(vornSurface* surface, int32_t target, uint32_t channelMask);
int vornNetWorld_SendSector(vornSector* sector, int32_t target, uint32_t channelMask);
int vornNetWorld_SendTimedEvent(const vornTimedEvent* event, int32_t target, uint32_t channelMask);

int vornNetWorld_HandleSectorFlags(vornNetMsg* msg);
int vornNetWorld_HandleSurface(vornNetMsg* msg);
int vornNetWorld_HandleSector(vornNetMsg* msg);
int vornNetWorld_HandleTimedEvent(vornNetMsg* msg);
// One bin (0..199) of the inventory of an actor or player thing with a player record, named by the
// thing's place in the array. On a client only the host's is taken.
int vornNetWorld_SendInventoryBin(vornThing* thing, int32_t bin, int32_t target, uint32_t channelMask);
int vornNetWorld_HandleInventoryBin(vornNetMsg* msg);

// An AI actor's whole block, named by its thing's place in the array; the thing must be AI-driven with
// a block, the class one of this world's. Every remembered thing (-1 none) must be a thing in use; the
// frame count is believed only when the message holds that many frames.
int vornNetWorld_SendAIBlock(const vornAIActor* actor, int32_t target, uint32_t channelMask);
int vornNetWorld_HandleAIBlock(vornNetMsg* msg);
// A value-animation slot by its id: flags 0 stop the slot with that id; else the slot is found or
// taken and every group the kind bits name is set, its thing (slot and signature), surface, material
// and sector looked up first.
int vornNetWorld_SendAnim(const vornValueAnimSlot* slot, int32_t target, uint32_t channelMask);
int vornNetWorld_HandleAnim(vornNetMsg* msg);
// The four tracks of a thing's mixer with its puppet state; the thing must have an anim class, a
// puppet state and a mixer, and every track a keyframe of this world.
int vornNetWorld_SendPuppetTracks(vornThing* thing, int32_t target, uint32_t channelMask);
int vornNetWorld_HandlePuppetTracks(vornNetMsg* msg);
// The current camera, the cycle, the shake, each camera's focus things and fov, and the local
// player's two palette-effect slots.
int vornNetWorld_SendCamera(int32_t target, uint32_t channelMask);
int vornNetWorld_HandleCamera(vornNetMsg* msg);
// The 32 palette-effect slots and the stage switches; the used count must match the slots sent.
int vornNetWorld_SendPalEffects(int32_t target, uint32_t channelMask);
int vornNetWorld_HandlePalEffects(vornNetMsg* msg);
// The master script, the local fire control, the local player's current bins, the hot keys and
// inventory flags, the infrared view and the music.
int vornNetWorld_SendGlobalState(int32_t target, uint32_t channelMask);
int vornNetWorld_HandleGlobalState(vornNetMsg* msg);

// The state that the session keeps the same on every machine, as text lines handed one by one to the
// callback (each without its line feed), in an order that does not depend on which machine writes
// them: the game settings and player table, every shared thing by network id, every sector and
// surface. Two machines of one game that have settled write the same lines; a test compares them.
void vornNetWorld_DumpState(void (*line)(const char* text, void* context), void* context);
