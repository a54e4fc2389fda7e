#pragma once
// The mouse page of the setup menu: the mouse's axes and buttons with the function bound to each.

#include "stdMenu.h"

void ozGUIMouse_Startup();
void ozGUIMouse_Shutdown();
// 1 for OK (the profile written), -1 for Cancel (the profile's bindings read back).
int ozGUIMouse_Show();
tMenuScreen* ozGUIMouse_GetScreen();
