#pragma once
// Script activity over the message stream: a script message forwarded from a client to the host for an
// instance the client does not run (8), and an instance's whole running state (13), which saved games
// carry so that scripts resume where they were.
//
// A state message restores numbers only. Each symbol keeps the type its script compiled it with: a
// numeric symbol takes an int, flex or vector; a string, verb or symbol-reference symbol keeps this
// machine's own value (its words name this machine's tables, never the sender's). The program counter
// must lie inside the script's code and the execution state must be one the machine knows; anything
// else drops the whole message with the instance untouched.

#include "vornNetMsg.h"

struct vornCogInstance;

constexpr uint16_t VORNNETCOG_MSG_MESSAGE = 8;
constexpr uint16_t VORNNETCOG_MSG_STATE = 13;
// "touched" goes plain, as it repeats while the touch lasts, except an item's, which a player walking
// over it reports once: that goes reliable, and the host drops one of an item already taken.
constexpr int32_t VORNNETCOG_TOUCHED = 14;

// Puts this module's handlers into the stream's table (the stream's start-up calls it).
void vornNetCog_Register();

int vornNetCog_SendMessage(vornCogInstance* instance, int32_t messageId, int32_t senderType, int32_t sender,
                           int32_t sourceType, int32_t source, int32_t linkId, float p0, float p1, float p2,
                           float p3, int32_t target);
int vornNetCog_HandleMessage(vornNetMsg* msg);
int vornNetCog_SendState(vornCogInstance* instance, int32_t target, uint32_t channelMask);
int vornNetCog_HandleState(vornNetMsg* msg);
