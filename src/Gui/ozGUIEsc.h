#pragma once
// The escape menu: the menu over a running level when the player presses Escape. From it the player
// returns to the game, restarts the level, aborts to the main menu, or reaches the objectives, the
// map, the force powers, loading, saving and setup (each through the game services; a screen not
// registered yet leaves its button doing nothing).

#include "stdMenu.h"

enum : int
{
    OZGUIESC_RETURN = 1,
    OZGUIESC_OBJECTIVES = 10,
    OZGUIESC_MAP = 11,
    OZGUIESC_POWERS = 12,
    OZGUIESC_LOAD = 13,
    OZGUIESC_RESTART = 14,
    OZGUIESC_SAVE = 15,
    OZGUIESC_SETUP = 16,
    OZGUIESC_ABORT = 17,
};

void ozGUIEsc_Startup();
void ozGUIEsc_Shutdown();

// Returns after requesting the next state, or when a forced close (-1) ends the loop.
int ozGUIEsc_Show();

tMenuScreen* ozGUIEsc_GetScreen();
