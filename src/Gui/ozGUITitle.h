#pragma once
// The two screens that stay up without a menu loop while a world loads: the title screen with the
// version (while the static world loads at start-up) and the level-loading screen with the level's
// title and story text. Both carry a progress bar the world loader moves. The level titles and text
// lines are looked up here for the other screens too.

#include "stdStrTable.h"

constexpr int OZGUITITLE_MODE_TITLE = 1;
constexpr int OZGUITITLE_MODE_LOADING = 2;
constexpr int OZGUITITLE_TEXT_LINES = 20;
constexpr int OZGUITITLE_KEY_SIZE = 64;

void ozGUITitle_Startup();
void ozGUITitle_Shutdown();

void ozGUITitle_ShowVersion();
void ozGUITitle_ShowLoading(const char* levelFile, const char16_t* title);
void ozGUITitle_Close();
void ozGUITitle_LoadProgress(float percent);

// The level's title: the base name's text in the table, else in the game's strings, else the upper-
// case base name; the text lines "<KEY>_TEXT_00".."_19" of the script strings are kept for drawing.
const char16_t* ozGUITitle_GetLevelText(const tStrTable* table, const char* levelFile);
const char16_t* ozGUITitle_GetTextLine(int index);
void ozGUITitle_UpperCase(char* text);

// For tests: the title the loading screen shows (or showed last), the progress bar's value and the mode.
const char16_t* ozGUITitle_GetLoadingTitle();
int ozGUITitle_GetBarValue();
int ozGUITitle_GetMode();
