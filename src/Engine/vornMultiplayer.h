#pragma once
// The game-wide rules of a multiplayer level, on top of the message stream and the network session:
// hosting and joining as host or client, the start and the end of the multiplayer side of a level,
// the game settings and player table the host publishes (message 32) and every peer mirrors, player
// announcements (33), chat (2), ping (38, 39), ejection (42), the heartbeat that keeps positions
// flowing and drops silent peers, deaths and scores, the time and score limits, the timed end of the
// level, and the host's side of a join (the request, 34, and the staged transfer of the world).
//
// The host is always player slot 0 and the only machine that applies the rules. Whatever rewrites the
// settings or the player table (32, 33, 41) is taken from the host's player alone, as the transport
// names the sender; every count and index in them is checked before any of it is applied.
//
// In single play the values keep their defaults: no host role, no game flags, one player.

#include <cstdint>

struct tCommSession;
struct vornNetMsg;
struct vornPlayerInfo;
struct vornThing;

constexpr int VORNMULTIPLAYER_ABSOLUTE_MAX_PLAYERS = 32;
constexpr uint32_t VORNMULTIPLAYER_TEAMS = 0x1;       // game flag: team play
constexpr uint32_t VORNMULTIPLAYER_SCRIPT_SCORES = 0x4;
constexpr uint32_t VORNMULTIPLAYER_TIME_LIMIT = 0x8;
constexpr uint32_t VORNMULTIPLAYER_SCORE_LIMIT = 0x10;
constexpr uint32_t VORNMULTIPLAYER_AUTO_TEAMS = 0x100;
constexpr int VORNMULTIPLAYER_MAX_TEAM = 4;
constexpr uint32_t VORNMULTIPLAYER_DEFAULT_PERIOD = 180;
constexpr uint32_t VORNMULTIPLAYER_SILENCE_MS = 45000;
constexpr uint32_t VORNMULTIPLAYER_END_DELAY_MS = 5000;
constexpr uint32_t VORNMULTIPLAYER_REFRESH_MS = 10000;
constexpr int VORNMULTIPLAYER_CHAT_MAX = 127;
constexpr int VORNMULTIPLAYER_HEARTBEAT_TASK = 2;
constexpr uint32_t VORNMULTIPLAYER_JOIN_STEP_MS = 60;
constexpr int VORNMULTIPLAYER_REMOVED_MAX = 256;

// Message ids of the rules.
constexpr uint16_t VORNMULTIPLAYER_MSG_CHAT = 2;
constexpr uint16_t VORNMULTIPLAYER_MSG_SETTINGS = 32;
constexpr uint16_t VORNMULTIPLAYER_MSG_PLAYER_INFO = 33;
constexpr uint16_t VORNMULTIPLAYER_MSG_JOIN_REQUEST = 34;
constexpr uint16_t VORNMULTIPLAYER_MSG_JOIN_STATUS = 36;
constexpr uint16_t VORNMULTIPLAYER_MSG_PING = 38;
constexpr uint16_t VORNMULTIPLAYER_MSG_PING_REPLY = 39;
constexpr uint16_t VORNMULTIPLAYER_MSG_EJECT = 42;
// A machine that already owns a slot and asks to join again gets its player information again, at
// most once in this time.
constexpr uint32_t VORNMULTIPLAYER_JOIN_REPEAT_MS = 2000;

// Join statuses (message 36).
constexpr int32_t VORNMULTIPLAYER_JOIN_OK = 0;
constexpr int32_t VORNMULTIPLAYER_JOIN_BUSY = 1;
constexpr int32_t VORNMULTIPLAYER_JOIN_CANCEL = 3;
constexpr int32_t VORNMULTIPLAYER_JOIN_CHECKSUM = 4;
constexpr int32_t VORNMULTIPLAYER_JOIN_FULL = 5;
constexpr int32_t VORNMULTIPLAYER_JOIN_WRONG_LEVEL = 6;

extern int vornMultiplayer_host;
extern uint32_t vornMultiplayer_gameFlags;
extern int32_t vornMultiplayer_maxPlayers; // as hosted; 1 in single play
extern int vornMultiplayer_settingsResend;
// The scores of teams 0 to 4, the time limit (game time) and the score limit.
constexpr int VORNMULTIPLAYER_TEAMS_COUNT = 4;
extern int32_t vornMultiplayer_teamScores[VORNMULTIPLAYER_TEAMS_COUNT + 1];
extern uint32_t vornMultiplayer_timeLimitMs;
extern int32_t vornMultiplayer_scoreLimit;
extern int vornMultiplayer_on;
extern int32_t vornMultiplayer_hostId;
extern uint32_t vornMultiplayer_updatePeriod;
extern int vornMultiplayer_levelOver;

int vornMultiplayer_Startup();
void vornMultiplayer_Shutdown();
// Installs the rules' message handlers (after the message stream has started).
void vornMultiplayer_Register();

int vornMultiplayer_IsMultiplayer();
int vornMultiplayer_IsHost();
// A machine in a multiplayer game that is not its host.
int vornMultiplayer_IsClient();
int vornMultiplayer_IsTeamGame();
// One send of the game settings and player list on the next frame.
void vornMultiplayer_RequestSettingsSend();

int vornMultiplayer_Host(const char16_t* name, const char16_t* password, const char* levelFolder,
                         const char* levelFile, int32_t maxPlayers, uint32_t sessionFlags, uint32_t gameFlags,
                         uint32_t updatePeriod, int32_t userValue);
void vornMultiplayer_InitClient(uint32_t updatePeriod);
int vornMultiplayer_StartWorld();
void vornMultiplayer_Leave();
void vornMultiplayer_Tick(uint32_t frameMs);
void vornMultiplayer_EndLevel();

int vornMultiplayer_SendSettings(int32_t target, int reliable);
int vornMultiplayer_HandleSettings(vornNetMsg* msg);
int vornMultiplayer_SendPlayerInfo(int32_t netId, int slot, int32_t target);
int vornMultiplayer_HandlePlayerInfo(vornNetMsg* msg);
int vornMultiplayer_SendChat(const char* text, int32_t recipient, int32_t senderSlot);
int vornMultiplayer_HandleChat(vornNetMsg* msg);
int vornMultiplayer_SendPing(int32_t target);
int vornMultiplayer_HandlePing(vornNetMsg* msg);
int vornMultiplayer_HandlePingReply(vornNetMsg* msg);
int vornMultiplayer_SendEject(int32_t netId);
int vornMultiplayer_HandleEject(vornNetMsg* msg);
void vornMultiplayer_PlayerLeft(int32_t netId);
// The client's session with the host is gone: the host is treated as a player that left.
void vornMultiplayer_HostLost();
void vornMultiplayer_PlayerDied(vornPlayerInfo* victim, vornThing* victimThing, vornThing* killerThing);
void vornMultiplayer_UpdateScores();
void vornMultiplayer_SetEndTimer(uint32_t timeMs, int reason);
void vornMultiplayer_SetJoinHook(void (*fn)());

int vornMultiplayer_SendJoinRequest(int32_t hostId);
int vornMultiplayer_HandleJoinRequest(vornNetMsg* msg);
int vornMultiplayer_SendJoinStatus(int32_t target, int32_t status, float progress);
void vornMultiplayer_NoteRemovedThing(int32_t netId);
int vornMultiplayer_IsJoinInProgress();

// The console's network commands.
void vornMultiplayer_CommandPing(const char* name);
void vornMultiplayer_CommandKick(const char* name);
void vornMultiplayer_CommandTick(const char* args);
void vornMultiplayer_CommandSession();
