#pragma once
// The game layer's one link step. Every table of functions through which the game layer, the menu
// screens and the engine reach each other (the game's screens and engine for the state machine, the
// frame hooks, the hot keys, the player profile's engine blocks, the script verbs' messages, the
// saved game's game block, the console's game commands, the screens' game services, ...) is filled
// here, in one place, with designated initialisers, every slot of it; a test starts the real program
// and names any slot or start-up row left empty. The engine joins the same way on its side
// (vornLink.h).

#include <string>
#include <vector>

// Fills every table of the game layer from the modules' own entry points. The program's start-up
// calls it before any module starts, and so does ozMain_StartGameModules (oztool, the fuzz targets);
// tests that start pieces by hand call it themselves.
void ozLink_Install();
// "table.slot" for every slot of the game layer's tables that is null now, the single hooks the link
// step sets, and the empty rows of the start-up table as "start-up.name".
void ozLink_ListEmptySlots(std::vector<std::string>* out);
