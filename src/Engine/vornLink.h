#pragma once
// The engine's one link step. How an engine module joins:
//   1. its _Startup/_Shutdown pair is one row of the start-up table in vornMain.cpp, in its place;
//   2. what it does for each level is one row in each of the per-level tables beside it (open, close,
//      tick, level start), in their places;
//   3. the thing hooks it serves it puts in and takes out itself at its start-up and shutdown, each with
//      vornWorld_SwapHook;
//   4. every other hook table of the engine (what one module needs of another it must not call
//      directly) is filled here, in one place, with designated initialisers. A slot that waits for a
//      module not written yet stays null with the module's name beside it.
// Each hook table names its slots beside its struct (stdHooks.h), so that vornLink_ListEmptySlots can
// name every slot still empty; a test holds that list to the short one of modules still to come.

#include <string>
#include <vector>

// After the start-up table has run (a module's start-up may clear its own hooks); the shutdown takes
// every table out again before the modules stop.
void vornLink_Install();
void vornLink_Remove();

// "table.slot" for every engine hook slot that is null now.
void vornLink_ListEmptySlots(std::vector<std::string>* out);

