#pragma once
// The scores at the end of a multiplayer level: in a team game first the teams' scores, then the
// players' (16 rows a page, a second page past 16 players). With the countdown the screens close by
// themselves 30 seconds after they opened, so that the game can move on; Quit asks whether to leave.

#include "stdMenu.h"

#include <cstdint>

constexpr int OZGUISCORE_ROWS = 16;
constexpr int OZGUISCORE_TEAMS = 5;
constexpr uint32_t OZGUISCORE_COUNTDOWN_MS = 30000;

// What a row shows of a player.
struct ozGUIScoreEntry
{
    const char16_t* name;
    uint32_t flags; // slot flags: 0x2 and 0x4 both set when the player takes part
    int team, score, kills, killed, suicides;
};

void ozGUIScore_Startup();
void ozGUIScore_Shutdown();
// 1 when closed by OK or the countdown, -1 when the user chose to leave the game. It shows the scores
// kept as the level closed, when they were (and forgets them), else the player slots as they are now.
int ozGUIScore_Show(int countdown);
// Keeps the scores of every slot, its names, flags and the teams' scores, before the level's close
// unbinds the slots and the session's end frees them.
void ozGUIScore_Keep();

// The order of the rows: players taking part first, then by score and kills (highest first), then
// by deaths and suicides (lowest first). The number taking part.
int ozGUIScore_Sort(ozGUIScoreEntry* entries, int count);
// The order of the team rows: present teams first, then by score. A team number out of 0..4 (from a
// peer) counts as team 0. Fills order[5] with team numbers and present[5]; the number present.
int ozGUIScore_SortTeams(const ozGUIScoreEntry* players, int count, const int32_t* teamScores, int* order,
                         int* present);
// The text of a team's name key ("GUI_RED" for team 1 ... "GUI_NONE" otherwise).
const char* ozGUIScore_TeamKey(int team);

tMenuScreen* ozGUIScore_GetScreen();
tMenuScreen* ozGUIScore_GetTeamScreen();
