#pragma once
// The game layer's messages on the engine's message stream: what the game keeps of a thing beyond the
// engine's own records (the blade, the weapon mesh, the first-person model and its tracks, the
// character's model and sound class), the waggle and the target marker, script texts, the end of the
// level and team changes. The same stream is what a saved game is made of, so the game's part of a
// save is written here too: the game records of the players and armed actors go in as these messages
// after the world, and the mounted episode and its entry go into the save's game-data block.
//
// Peers and save files are outside input. Every handler reads through the bounds-checked byte reader,
// takes exactly the length its message has, checks every index where it is used, accepts a name only
// when it ends inside its field and is a plain, safe file name, and returns 0 (the message is dropped,
// a save load fails) for anything else. What rewrites another machine's view of the game (the end of
// the level, a character) is taken from the host alone.

#include "stdBytes.h"
#include "stdHooks.h"

#include <cstdint>

struct vornNetMsg;
struct vornThing;
struct ozPlayerInfo;

constexpr uint16_t OZNETMSG_SABER_STATE = 48;
constexpr uint16_t OZNETMSG_SABER_INFO = 49;
constexpr uint16_t OZNETMSG_POV_STATE = 50;
constexpr uint16_t OZNETMSG_POV_KEYFRAME = 51;
constexpr uint16_t OZNETMSG_TARGET = 53;
constexpr uint16_t OZNETMSG_WAGGLE = 54;
constexpr uint16_t OZNETMSG_TEXT = 55;
constexpr uint16_t OZNETMSG_END_LEVEL = 56;
constexpr uint16_t OZNETMSG_CHARACTER_REQUEST = 57;
constexpr uint16_t OZNETMSG_CHARACTER = 58;
constexpr uint16_t OZNETMSG_WEAPON_MESH = 59;
constexpr uint16_t OZNETMSG_TEAM = 60;

constexpr int OZNETMSG_NAME_SIZE = 32;        // every name field: 31 characters and a terminator
constexpr int OZNETMSG_EPISODE_SIZE = 32;     // the episode's name in a save's game data
constexpr uint32_t OZNETMSG_END_DELAY_MS = 10000;
constexpr int OZNETMSG_END_REPEATS = 3;
constexpr int OZNETMSG_END_REASON = 1; // the engine's level-end timer: the level ends
constexpr uint32_t OZNETMSG_NO_CHARACTERS = 0x20; // game flag: characters are not changed
constexpr uint32_t OZNETMSG_TEAM_MODELS = 0x100;  // game flag: every player wears the team model
constexpr uint32_t OZNETMSG_TEAM_PLAY = 0x1;
constexpr const char* OZNETMSG_TEAM_SOUND = "qv.snd";
constexpr int OZNETMSG_RECORD_PLAYER = 0;
constexpr int OZNETMSG_RECORD_ARMED = 1;

// A character: the model, the sound class and the blade's two materials, by file name.
struct ozNetMsgCharacter
{
    char model[OZNETMSG_NAME_SIZE];
    char soundClass[OZNETMSG_NAME_SIZE];
    char sideMaterial[OZNETMSG_NAME_SIZE];
    char tipMaterial[OZNETMSG_NAME_SIZE];
};

// What the multiplayer screens give these messages. Null slots: no join screen to tell, no character
// chosen (nothing is sent at a multiplayer start).
struct ozNetMsgHooks
{
    int (*joinProgress)(vornNetMsg* msg);                   // message 36, for the join screen
    int (*gameCharacter)(ozNetMsgCharacter* out);           // the character chosen for this game; 0: none
};
inline constexpr stdHookSlot OZNETMSG_HOOK_SLOTS[] = {
    STD_HOOK(ozNetMsgHooks, joinProgress),
    STD_HOOK(ozNetMsgHooks, gameCharacter),
};
inline constexpr stdHookTable ozNetMsg_hookTable = STD_HOOK_TABLE("ozNetMsgHooks", ozNetMsgHooks, OZNETMSG_HOOK_SLOTS);
static_assert(stdHooks_Covers(ozNetMsg_hookTable));
void ozNetMsg_SetHooks(const ozNetMsgHooks* hooks);
const ozNetMsgHooks* ozNetMsg_GetHooks();

// Installs the handlers, the save hooks and the join hook; 1.
int ozNetMsg_Startup();
void ozNetMsg_Shutdown();

// Senders. Each writes the engine's one message buffer and sends it; 1 when sent (or when the sync
// mode sends nowhere), 0 when there was nothing to send or the send failed.
int ozNetMsg_SendSaberFlags(vornThing* thing);
int ozNetMsg_SendSaberInfo(vornThing* thing);
int ozNetMsg_SendPovState(ozPlayerInfo* rec);
int ozNetMsg_SendText(int number, int player); // player < 0: everyone
int ozNetMsg_SendEndLevel();
int ozNetMsg_RequestCharacter(vornThing* thing, const char* model, const char* soundClass, const char* sideMaterial,
                              const char* tipMaterial);
int ozNetMsg_SendGameCharacter();
int ozNetMsg_SendCharacter(vornThing* thing);
int ozNetMsg_SendWeaponMesh(vornThing* thing);
int ozNetMsg_SendTeamChange(int team);
// A chat line to everyone (destination -1) or one player slot; the engine's chat message.
void ozNetMsg_SendChat(const char* text, int destination, int sender);

// Handlers (also reached through the stream's dispatch).
int ozNetMsg_HandleSaberState(vornNetMsg* msg);
int ozNetMsg_HandleSaberInfo(vornNetMsg* msg);
int ozNetMsg_HandlePovState(vornNetMsg* msg);
int ozNetMsg_HandlePovKeyframe(vornNetMsg* msg);
int ozNetMsg_HandleTarget(vornNetMsg* msg);
int ozNetMsg_HandleWaggle(vornNetMsg* msg);
int ozNetMsg_HandleText(vornNetMsg* msg);
int ozNetMsg_HandleEndLevel(vornNetMsg* msg);
int ozNetMsg_HandleCharacter(vornNetMsg* msg); // 57 and 58
int ozNetMsg_HandleWeaponMesh(vornNetMsg* msg);
int ozNetMsg_HandleTeamChange(vornNetMsg* msg);

// The save hooks.
void ozNetMsg_SaveGameState();
void ozNetMsg_LoadResetPlayers();
void ozNetMsg_LoadDone();
int ozNetMsg_WriteSaveData();
int ozNetMsg_ReadSaveData(tByteReader* r);
// After a player joined: the pending level end, then the local thing's blade and character.
void ozNetMsg_OnPlayerJoined();

// A name from a peer or a save: not empty, ends inside its field, and a plain file name (no folder,
// no "..", no drive). Empty names pass only where allowEmpty says so.
int ozNetMsg_IsSafeName(const char* field, int size, int allowEmpty);
