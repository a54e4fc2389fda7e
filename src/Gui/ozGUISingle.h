#pragma once
// Starting a single-player game from the main menu: a new game of an episode, a saved game, or with
// -devMode any level of any episode (debug play). The episode and level list builders serve the host
// settings screen too.

#include "stdMenu.h"

constexpr int OZGUISINGLE_NEWGAME = 100;
constexpr int OZGUISINGLE_LOAD = 101;
constexpr int OZGUISINGLE_DEBUGPLAY = 102;
constexpr int OZGUISINGLE_TYPE_SINGLE = 1;
constexpr int OZGUISINGLE_TYPE_ANY = 0xFFFF;

void ozGUISingle_Startup();
void ozGUISingle_Shutdown();

// 1 when a game has been started or loaded, -1 when the user backed out to the main menu.
int ozGUISingle_Show();
// Rescans the episodes and lists those whose type has a bit of the mask (data: the episode record).
int ozGUISingle_ListEpisodes(tMenuList* list, tMenuElement* listElement, int typeMask);
// The levels of the mounted episode: its level folder's files, else its sequence's levels (data: an
// allocated copy of the file name, freed by ozGUISingle_FreeLevels).
void ozGUISingle_ListLevels(tMenuList* list, tMenuElement* listElement, int selectedRow, const char* episodeName);
void ozGUISingle_FreeLevels(tMenuList* list);

tMenuScreen* ozGUISingle_GetStartScreen();
tMenuScreen* ozGUISingle_GetEpisodeScreen();
tMenuScreen* ozGUISingle_GetLevelScreen();
