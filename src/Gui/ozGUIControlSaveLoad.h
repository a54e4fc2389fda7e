#pragma once
// Control sets: the engine's bindings kept as named files in the user folder's "controls", and the
// screen that lists them, saves the current bindings as a set and loads one. A set file is a 132-byte
// header (version 1, the set's name in 64 wide characters) followed by the bindings as the engine
// writes them into player profiles.
//
// A set is written beside itself and renamed into place only when every byte went out; a set that
// cannot be read leaves the bindings as they were.

#include "stdBytes.h"
#include "stdMenu.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t OZGUICONTROLSET_VERSION = 1;
constexpr int OZGUICONTROLSET_NAME_SIZE = 64;
constexpr size_t OZGUICONTROLSET_HEADER_SIZE = 132;
constexpr int OZGUICONTROLSET_FILE_SIZE = 128;
constexpr int OZGUICONTROLSET_LIST_CAPACITY = 50;
constexpr int OZGUICONTROLSET_LIST_ID = 12345;

struct ozGUIControlSetHeader
{
    int32_t version;
    char16_t name[OZGUICONTROLSET_NAME_SIZE];
};

// The record behind each listed set: its header and its file name (lower case).
struct ozGUIControlSetItem
{
    ozGUIControlSetHeader header;
    char file[OZGUICONTROLSET_FILE_SIZE];
};

void ozGUIControlSaveLoad_Startup();
void ozGUIControlSaveLoad_Shutdown();

// 1: the set was saved or loaded; -1: cancelled, or a set file could not be read or written.
int ozGUIControlSaveLoad_Show(int save);
tMenuScreen* ozGUIControlSaveLoad_GetScreen();

// The header: 0 when short, of another version, or with a name not terminated inside its field.
int ozGUIControlSaveLoad_ReadHeader(tByteReader* r, ozGUIControlSetHeader* out);
int ozGUIControlSaveLoad_WriteHeader(tByteWriter* w, const char16_t* name);
// Writes the engine's current bindings as a set of that name (at most 63 characters); 1 only once the
// file is in place.
int ozGUIControlSaveLoad_WriteSet(const char* path, const char16_t* name);
// Reads a set into the engine's bindings; 1 ok. On any failure the bindings are those from before.
int ozGUIControlSaveLoad_ReadSet(const char* path, ozGUIControlSetHeader* header);
// The folder of the sets ("<user folder>/controls"), created when missing; 0 when it cannot be named.
int ozGUIControlSaveLoad_GetFolder(char* out, size_t size);
// Fills the list (ended by an empty item) with the sets of the folder, in the folder's order; a record
// per set, which FreeList gives back. Returns the count listed.
int ozGUIControlSaveLoad_FillList(tMenuList* list, const char* folder);
void ozGUIControlSaveLoad_FreeList(tMenuList* list);
