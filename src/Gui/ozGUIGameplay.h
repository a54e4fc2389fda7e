#pragma once
// The gameplay page of the setup menu: auto-aim, the crosshair and the saber camera, and the weapon
// options (auto-pickup, auto-switch, auto-reload and their refinements) for single play and for
// multiplayer games, each a bit of the engine's option words; kept in the player's profile.

#include "stdMenu.h"

void ozGUIGameplay_Startup();
void ozGUIGameplay_Shutdown();
// 1 for OK (the profile written), -1 for Cancel or a forced close (nothing changed).
int ozGUIGameplay_Show();
tMenuScreen* ozGUIGameplay_GetScreen();
// The page's elements, for tests: the single-player box of a grid row (0..7), the multiplayer one.
tMenuElement* ozGUIGameplay_GetOptionBox(int row, int multiplayer);
