#pragma once
// The joystick page of the setup menu: both joysticks' axes, buttons and hat directions with the
// function bound to each, a switch that turns the joysticks off, and a live test that names the
// inputs being moved. The system's joystick control panel has no counterpart on this platform: its
// button says so in a box.

#include "stdMenu.h"

void ozGUIJoystick_Startup();
void ozGUIJoystick_Shutdown();
// 1 for OK (the profile written), -1 for Cancel (the profile's bindings read back).
int ozGUIJoystick_Show();
tMenuScreen* ozGUIJoystick_GetScreen();
