#pragma once
// The multiplayer game's values that the rest of the engine and the scripts read: whether this
// machine hosts, the game flags, the session's player limit, and the request to send the game
// settings and player list again on the next frame. The multiplayer rules that publish and mirror
// them join this module when the network lands; until then a single-play run keeps its defaults.

#include <cstdint>

constexpr int VORNMULTIPLAYER_ABSOLUTE_MAX_PLAYERS = 32;
constexpr uint32_t VORNMULTIPLAYER_TEAMS = 0x1; // game flag: team play

extern int vornMultiplayer_host;
extern uint32_t vornMultiplayer_gameFlags;
extern int32_t vornMultiplayer_maxPlayers; // as hosted; 1 in single play
extern int vornMultiplayer_settingsResend;
// The rules' values: the scores of teams 1 to 4 (slot 0 unused), the time limit and the score limit.
constexpr int VORNMULTIPLAYER_TEAMS_COUNT = 4;
extern int32_t vornMultiplayer_teamScores[VORNMULTIPLAYER_TEAMS_COUNT + 1];
extern uint32_t vornMultiplayer_timeLimitMs;
extern int32_t vornMultiplayer_scoreLimit;

// The defaults of single play: no host role, no game flags, one player.
int vornMultiplayer_Startup();
void vornMultiplayer_Shutdown();

int vornMultiplayer_IsMultiplayer();
int vornMultiplayer_IsHost();
// A machine in a multiplayer game that is not its host.
int vornMultiplayer_IsClient();
int vornMultiplayer_IsTeamGame();
// One send of the game settings and player list on the next frame.
void vornMultiplayer_RequestSettingsSend();
