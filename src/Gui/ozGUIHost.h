#pragma once
// The settings screen of a hosted multiplayer game: game name, maximum players, score and time
// limits, team and single-level switches, the highest force rank of the players' characters, a
// password, the episode and level; its Advanced page sets the update period. The last values stay as
// the next game's defaults and in the settings file, from which they are read back within the
// screen's own limits (a hand-edited value can never reach the host call out of range).

#include "stdMenu.h"

#include <cstdint>

constexpr int OZGUIHOST_NAME_SIZE = 32;
constexpr int OZGUIHOST_LEVEL_SIZE = 128;
constexpr int OZGUIHOST_MIN_PLAYERS = 1;
constexpr int OZGUIHOST_MAX_PLAYERS = 32;
constexpr int OZGUIHOST_MAX_RANK = 8;
constexpr int OZGUIHOST_MAX_SCORE = 999;
constexpr int OZGUIHOST_MIN_MINUTES = 1;
constexpr int OZGUIHOST_MAX_MINUTES = 100;
constexpr int OZGUIHOST_MINUTE_MS = 60000;
constexpr int OZGUIHOST_MIN_PERIOD = 100;
constexpr int OZGUIHOST_MAX_PERIOD = 300;
constexpr int OZGUIHOST_ADVANCED = 200;

// Game flags the screen sets.
constexpr uint32_t OZGUIHOST_FLAG_TEAMS = 0x103;
constexpr uint32_t OZGUIHOST_FLAG_TIME_LIMIT = 0x8;
constexpr uint32_t OZGUIHOST_FLAG_SCORE_LIMIT = 0x10;
constexpr uint32_t OZGUIHOST_FLAG_SINGLE_LEVEL = 0x80;

struct ozGUIHostSettings
{
    char16_t gameName[OZGUIHOST_NAME_SIZE]; // ':' replaced by '-'
    char episode[OZGUIHOST_NAME_SIZE];
    char levelFile[OZGUIHOST_LEVEL_SIZE];
    int maxPlayers;
    char16_t password[OZGUIHOST_NAME_SIZE];
    int sessionFlags;
    uint32_t gameFlags;
    int maxRank;
    int timeLimit; // ms
    int scoreLimit;
    int updatePeriod; // ms
};

void ozGUIHost_Startup();
void ozGUIHost_Shutdown();
// 1 with the record filled, -1 when cancelled. The name box starts with startName when one is given
// (the command line's -host NAME), otherwise with the kept or default name.
int ozGUIHost_Show(ozGUIHostSettings* record, const char16_t* startName = nullptr);

// A typed number: optional sign and decimal digits, saturating; 0 for text that is no number.
int ozGUIHost_ReadNumber(const char16_t* text);
// The kept values brought within the screen's limits (what the settings file gave may be anything).
void ozGUIHost_ClampKept();
// "GUI_RANK" formatted with the rank and the text of "RANK_%d_L".
void ozGUIHost_RankText(int rank, char16_t* out, int size);
// The game name the screen starts with: the kept one, or the default made from the player's name.
void ozGUIHost_DefaultGameName(char16_t* out, int size);
const char16_t* ozGUIHost_GetKeptName();

tMenuScreen* ozGUIHost_GetScreen();
tMenuScreen* ozGUIHost_GetAdvancedScreen();
