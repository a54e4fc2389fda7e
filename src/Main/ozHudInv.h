#pragma once
// The item list and the inventory bar. At the start-up load the item definition file
// "misc\items.dat" defines the engine's 200 bins (name, number, limits, flags, scripts) and gives the
// hot-key bins their ACTIVATE functions. During play the module draws the column of active items and
// powers at the right edge, and for five seconds after the player cycles items or powers the
// selection bar at the bottom centre: the current bin and up to two neighbours on each side. What is
// current, and when the bar is asked for, the engine's inventory decides; this module only shows it.

#include <cstdint>

struct tVBuffer;

constexpr int OZHUDINV_ICON_STEP = 28;     // rows of the active column
constexpr int OZHUDINV_COLUMN_TOP = 8;
constexpr int OZHUDINV_COLUMN_RIGHT = 32;  // the column's x is the display width less this
constexpr int OZHUDINV_SHOW_MS = 5000;     // how long a request shows the selection bar
constexpr int OZHUDINV_BRACKET_MS = 100;   // one frame of the bracket's animation

// Reads an item definition file: 1, or 0 when it does not open or a line is malformed (fewer than four
// tokens, a bin outside 0..199, limits that are not numbers); bins defined before a bad line stay.
int ozHudInv_LoadItems(const char* path);
// The start-up load's step: the file, then the hot keys and the list of power bins. 1 or 0.
int ozHudInv_LoadItemList(const char* path);
// The bins flagged as powers, in bin order.
int ozHudInv_GetPowerCount();
int ozHudInv_GetPower(int n);

int ozHudInv_Startup();
void ozHudInv_Shutdown();
// Per display: the bitmaps in the display's colour format (reloaded when it changed), the count font,
// and the positions for the display's size.
void ozHudInv_Open();
void ozHudInv_Close();
// Per frame: the areas left by the bar and the column outside the view, before the world is drawn;
// then the column and the bar after the head-up display.
void ozHudInv_ClearBehind();
void ozHudInv_Draw();

// Where the next frame draws (for tests and the play tests' reports).
struct ozHudInvLayout
{
    int barX, barY;
    int columnX;
    int rows; // icons the column can hold
    int columnCount; // icons the last frame drew in the column
    int shown; // the selection bar is up
};
const ozHudInvLayout* ozHudInv_GetLayout();

// The game's extra keys, F1 to F8: the camera mode and the inventory's hot keys (a new player, and
// the keyboard page's restored defaults).
void ozHudInv_BindForceKeys();
