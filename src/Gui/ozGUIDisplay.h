#pragma once
// The game's display settings and the display page of the setup menu: which display device, video
// mode and 3-D device the game view uses, 3-D hardware on or off, brightness, view size and the
// rendering options. Start-up reads them from the settings file and checks them against the devices
// present (a stored device that is gone falls back to the default device and the software renderer,
// silently); shutdown writes them back. The advanced page (with -displayConfig) picks devices and
// rendering modes directly.

#include "stdMenu.h"

#include <cstdint>

// The software renderer's device number and its identifier in the settings file.
constexpr int OZGUIDISPLAY_SOFTWARE_3D = 69;
extern const uint8_t ozGUIDisplay_softwareGuid[16];

constexpr int OZGUIDISPLAY_ADVANCED = 200;

// 0 when the default mode is not an 8-bit one (the program then ends with "ERR_NEED_256_COLOR").
int ozGUIDisplay_Startup();
void ozGUIDisplay_Shutdown();
// 1 (OK) or -1 (Cancel: everything changed since the page opened is undone).
int ozGUIDisplay_Show();
int ozGUIDisplay_ShowAdvanced();
// The view sizes for the chosen device and mode, after the previous settings were restored. 1.
int ozGUIDisplay_ApplyMode();
// 1 when a mode of the size is one the page offers: one every renderer draws (the software drawers'
// tables bound the canvas), whichever renderer the player picks later.
int ozGUIDisplay_ModeOffered(int width, int height);
// 1 when usable 3-D hardware was found at start-up.
int ozGUIDisplay_Has3DHardware();

tMenuScreen* ozGUIDisplay_GetScreen();
