#pragma once
// The two screens the state machine shows outside play: the main menu (single player, multiplayer,
// quit, choose player, cutscenes, setup, credits) and the cutscene viewer listing the cutscenes the
// current player has seen.

#include "stdMenu.h"

void ozGUIMain_Startup();
void ozGUIMain_Shutdown();

// Returns when a game or another state has been requested or the program is closing.
void ozGUIMain_Show();
// Returns after requesting the next state.
void ozGUIMain_ShowCutscenes();

// The screens, for tests; and the first-showing mark (set again for a new run).
tMenuScreen* ozGUIMain_GetScreen();
tMenuScreen* ozGUIMain_GetCutsceneScreen();
void ozGUIMain_ResetFirstShowing();
