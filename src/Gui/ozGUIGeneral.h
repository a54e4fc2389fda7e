#pragma once
// The general page of the setup menu: the player's subtitle, overlay-map and cutscene preferences,
// kept in the player's profile.

#include "stdMenu.h"

void ozGUIGeneral_Startup();
void ozGUIGeneral_Shutdown();
// 1 for OK (the profile written), -1 for Cancel or a forced close (nothing changed).
int ozGUIGeneral_Show();
tMenuScreen* ozGUIGeneral_GetScreen();
