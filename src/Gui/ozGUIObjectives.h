#pragma once
// The objectives screen (the field log), opened from the escape menu: the level's title, its goals
// with their state and the secrets found. The level scripts keep the goals in the local player's
// bins: bin 99 numbers the first goal text ("GOAL_%05d" in the script string table), bins 100 to 149
// hold each goal's state (bit 0 shown, bit 1 done, bit 2 in the second face).

#include "stdMenu.h"

constexpr int OZGUIOBJECTIVES_GOALS = 50;
constexpr int OZGUIOBJECTIVES_BIN_FIRST_TEXT = 99;
constexpr int OZGUIOBJECTIVES_BIN_FIRST_GOAL = 100;

void ozGUIObjectives_Startup();
void ozGUIObjectives_Shutdown();

// Runs the screen until it is closed; 1, or -1 when a request ended every menu loop.
int ozGUIObjectives_Show();

tMenuScreen* ozGUIObjectives_GetScreen();
// The goal texts the last showing found (null where a goal has none).
const char16_t* ozGUIObjectives_GetGoalText(int goal);
