#pragma once
// The engine's one link step. How an engine module joins:
//   1. its _Startup/_Shutdown pair is one row of the start-up table in vornMain.cpp, in its place;
//   2. what it does for each level is one row in each of the per-level tables beside it (open, close,
//      tick, level start), in their places;
//   3. the thing hooks it serves it puts in and takes out itself at its start-up and shutdown, each with
//      stdHooks_Swap;
//   4. every other hook table of the engine (what one module needs of another it must not call
//      directly) is filled here, in one place, with designated initialisers, every slot of it.
// Each hook table names its slots beside its struct (stdHooks.h), so that vornLink_ListEmptySlots can
// name every slot left empty; a test starts the real program and fails on any.

#include <string>
#include <vector>

// After the start-up table has run (a module's start-up may clear its own hooks); the shutdown takes
// every table out again before the modules stop.
void vornLink_Install();
void vornLink_Remove();

// "table.slot" for every engine hook slot that is null now.
void vornLink_ListEmptySlots(std::vector<std::string>* out);

// The script bridge as the link step fills it: for tests that run the verbs over a few engine modules
// started alone.
struct vornCogBridgeHooks;
const vornCogBridgeHooks* vornLink_GetBridge();

