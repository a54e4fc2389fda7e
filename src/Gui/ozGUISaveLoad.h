#pragma once
// The saved-game screen: the saves in the local player's folder listed by their names (sorted without
// regard to case, the level-start saves left out), with the episode, level, health and shields of the
// chosen one; in save mode the current game is saved under a typed name, in load mode the chosen save
// is loaded. Reading and writing the saves themselves is the engine's; this screen reads only each
// save's header.
//
// The rules the screen applies are functions of their own, so that they can be tested without it.

#include "vornSaveGame.h"

#include "stdMenu.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int OZGUISAVELOAD_LIST_CAPACITY = 50;
constexpr int OZGUISAVELOAD_FILE_SIZE = 128;
constexpr int OZGUISAVELOAD_NAME_SIZE = 256;
// Results of the screen besides 1 and -1: a double click on the list, and a save of another level on
// its way through the saved-game state.
constexpr int OZGUISAVELOAD_LIST_ID = 12345;
constexpr int OZGUISAVELOAD_STARTED = 34;
// The header's shields: bin 60 of the local player's inventory.
constexpr int OZGUISAVELOAD_SHIELDS_BIN = 60;

// The record behind each listed save: its header and its file name (lower case).
struct ozGUISaveItem
{
    vornSaveHeader header;
    char file[OZGUISAVELOAD_FILE_SIZE];
};

void ozGUISaveLoad_Startup();
void ozGUISaveLoad_Shutdown();

// 1: the game was saved, or a save of the open level was loaded into it; 34: a save of another level
// is being started; -1: nothing happened (cancelled, nothing to load, or the save failed).
int ozGUISaveLoad_Show(int save);

tMenuScreen* ozGUISaveLoad_GetScreen();

// The rules.
// Texts compared without regard to case; a missing text sorts after every other.
int ozGUISaveLoad_CompareTexts(const char16_t* a, const char16_t* b);
// Whether a save of that file name is listed: not one of the level-start saves.
int ozGUISaveLoad_Listed(const char* file);
// Whether a listed save may be deleted: not the quick save.
int ozGUISaveLoad_Deletable(const char* file);
// The save's name in the list: the description after its "~" (null when it has none).
const char16_t* ozGUISaveLoad_SaveName(const char16_t* description);
// The smallest number n from 0 for which the format (one %04d) names no file in names[0..count) and
// no file in the folder on disk: a damaged file that is not listed is never overwritten. 0 when every
// number to 9999 is taken.
int ozGUISaveLoad_FreeFileName(char* out, size_t size, const char* format, const char* const* names, int count,
                               const char* folder);
// The row of the save named exactly so (case counts), or -1.
int ozGUISaveLoad_FindName(tMenuList* list, const char16_t* name);

// Fills the list (ended by an empty item) with the saves of the folder: a record per save, which
// FreeList gives back. Returns the count listed.
int ozGUISaveLoad_FillList(tMenuList* list, const char* folder);
// Frees the records of a list filled by either screen (host blocks), then the list.
void ozGUISaveLoad_FreeList(tMenuList* list);
// For each file of the folder with that extension (the folder's order) whose first headerSize bytes
// read whole: make(the file name in lower case, those bytes) gives its record from the host allocator, or null
// to leave the file out. The records in order; empty without a folder.
using ozGUIFileRecordFn = void* (*)(const char* file, const uint8_t* head);
std::vector<void*> ozGUISaveLoad_ReadHeaders(const char* folder, const char* extension, size_t headerSize,
                                             ozGUIFileRecordFn make);
// The folder of the saves without a trailing separator; 0 when it cannot be named.
int ozGUISaveLoad_GetFolder(char* out, size_t size);
