#pragma once
// Player selection: choose the profile the game runs under, create one with a name and a difficulty,
// or remove one. The main menu shows it at its first showing in a run (a form that cannot be
// cancelled) and whenever Choose Player is pressed.

#include "stdMenu.h"

void ozGUIPlayer_Startup();
void ozGUIPlayer_Shutdown();

// Returns when a profile has been chosen or created (or the list was left with Cancel).
void ozGUIPlayer_Show(int firstTime);
// (Re)builds the list of profiles: "name<tab>difficulty" rows; returns the number of profiles.
int ozGUIPlayer_FillList(tMenuList* list, tMenuElement* listElement);

// The screens, for tests.
tMenuScreen* ozGUIPlayer_GetListScreen();
tMenuScreen* ozGUIPlayer_GetNewScreen();
