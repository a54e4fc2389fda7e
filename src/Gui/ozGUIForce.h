#pragma once
// The force-power screen: the player spends force stars on powers, watches the light/dark alignment
// meter and, at an episode's decision point, learns which path the choices so far have taken. The
// level end spends the level's stars on it, a decision point shows the path, the escape menu shows it
// to look at, and the multiplayer character editor buys a character's powers in rank mode. What it
// changes lives in the local player's force bins (ozPlayerChar.h).

#include "stdMenu.h"

constexpr int OZGUIFORCE_NUM_BITMAPS = 17;
constexpr int OZGUIFORCE_NUM_POWERS = 14;
constexpr float OZGUIFORCE_STEP_MS = 1000.0f; // one level converted a second at a decision

// Its own 17 pictures, loaded at start-up: a missing one ends the program.
void ozGUIForce_Startup();
void ozGUIForce_Shutdown();

// 1 for OK, -1 when quitting was confirmed (or a request ended every menu loop). At a decision,
// *chosenPath gets 1 for the light path and 0 for the dark one.
int ozGUIForce_Show(int spend, int rankMode, int decision, const char16_t* title, int* chosenPath, int quitShown);

tMenuScreen* ozGUIForce_GetScreen();
// The power button of a bin (21..34), or null.
tMenuElement* ozGUIForce_GetPowerButton(int bin);
tMenuElement* ozGUIForce_GetMeter();
// The path a decision is converting: 0 none, 1 light, 2 dark.
int ozGUIForce_GetConvertingPath();
// Where the star row draws the level mark of a power at a level (its bitmap frame, and its place by
// the picture); 0 when the power is not one of the twelve bought ones or has no level.
int ozGUIForce_GetLevelMark(int bin, int level, int* frame, int* x, int* y);
