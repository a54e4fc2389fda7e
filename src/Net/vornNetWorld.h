#pragma once
// The messages of the world around the things: sector flags (3), a surface's state (14), a player's
// inventory bin (16), a sector's state (18) and a timed event (23). Every handler reads the whole
// message first, checks every index where it uses it and changes nothing unless the whole message is
// good; it returns 1 when applied, 0 when the message is malformed or names something this world does
// not have.

#include "vornNetMsg.h"

struct vornSector;
struct vornSurface;
struct vornThing;
struct vornTimedEvent;

constexpr uint16_t VORNNETWORLD_MSG_SECTOR_FLAGS = 3;
constexpr uint16_t VORNNETWORLD_MSG_SURFACE = 14;
constexpr uint16_t VORNNETWORLD_MSG_INVENTORY_BIN = 16;
constexpr uint16_t VORNNETWORLD_MSG_SECTOR = 18;
constexpr uint16_t VORNNETWORLD_MSG_TIMED_EVENT = 23;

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
