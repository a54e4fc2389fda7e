#pragma once
// The player's multiplayer characters: listed, created, edited and removed, and chosen before joining
// or hosting a game (only characters whose rank lies within the game's limits can be chosen).

#include "ozPlayerChar.h"

#include "stdMenu.h"

constexpr int OZGUICHARACTERS_MAX = 32;
constexpr int OZGUICHARACTERS_NEW = 100;
constexpr int OZGUICHARACTERS_EDIT = 101;
constexpr int OZGUICHARACTERS_REMOVE = 102;
constexpr int OZGUICHARACTERS_RANK_DOWN = 103;
constexpr int OZGUICHARACTERS_RANK_UP = 104;
constexpr int OZGUICHARACTERS_NAME_CAPACITY = 16;

void ozGUICharacters_Startup();
void ozGUICharacters_Shutdown();

int ozGUICharacters_Show();
// 1 when a character was chosen (read into the entry and made current).
int ozGUICharacters_Choose(ozPlayerCharacterEntry* entry, const char* episodeName, const char* levelFile,
                           int lowestRank, int highestRank);
// 1 when a character was created, -1 when cancelled.
int ozGUICharacters_New(int maximumRank, int noValidCharacter);
int ozGUICharacters_FillList(tMenuList* list, tMenuElement* listElement, int lowestRank, int highestRank,
                             int selectedRow);
// A model's name as the screens show it: the file name without folder and extension, at most 15
// characters, in lower case.
void ozGUICharacters_ModelName(const char* modelFile, char16_t* out, int size);
// The rank the new-character arrows give: one down or up, wrapping between 0 and 8.
int ozGUICharacters_StepRank(int rank, int step);

tMenuScreen* ozGUICharacters_GetListScreen();
tMenuScreen* ozGUICharacters_GetLoadScreen();
tMenuScreen* ozGUICharacters_GetNewScreen();
