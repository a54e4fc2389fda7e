#pragma once
// The engine's top level. The game layer starts and stops the engine once per run, loads the static
// world once, opens and closes each level (from a level file, from a saved game, or as a multiplayer
// level), runs one engine tick per play frame and draws the world from the current camera.
//
// The engine's modules start in one fixed order, kept in one table that the program, oztool and the
// tests all start from; they shut down in exactly the reverse order. Every start-up runs even when an
// earlier one failed, so a failed start-up leaves the other modules usable for a message and a clean
// shutdown.

#include <cstdint>
#include <string>
#include <vector>

struct tHostServices;

// One engine module in the start-up order. A row without a start-up keeps the place of a module that
// has not joined yet: it is skipped, not counted.
struct vornMainModule
{
    const char* name;
    int (*startup)(); // 1 or 0
    void (*shutdown)();
    int counted; // 1 when its result decides the start-up's; the sound cache and music are not counted
};

// One module's step in a per-level table (open, close, tick, level start). A step without a function
// keeps the place of a module that has not joined yet.
struct vornMainLevelStep
{
    const char* name;
    void (*run)();
    int reduced; // tick: runs in the reduced tick too, while the engine waits for the host's world state
};

enum : int
{
    VORNMAIN_LEVEL_OPEN = 0,
    VORNMAIN_LEVEL_CLOSE = 1,
    VORNMAIN_LEVEL_TICK = 2,
    VORNMAIN_LEVEL_START = 3,
    VORNMAIN_LEVEL_TABLES = 4,
};

constexpr int VORNMAIN_SAVE_NAME_SIZE = 128;

// The host table given to vornMain_Startup, for every engine module.
extern tHostServices* vornMain_host;
// Set by vornMain_RequestEndLevel; the game layer reads it after each tick, clears it and ends the
// level (advancing the episode).
extern int vornMain_endLevelRequest;

// Starts the modules of the table in order, sets the weapon options to their defaults and clears the
// engine mode block. 1 when every counted start-up returned 1; on 0 nothing is undone.
int vornMain_Startup(tHostServices* host);
// Closes a level still open and frees the worlds still loaded, then shuts every module of the table
// down in the reverse order.
void vornMain_Shutdown();
int vornMain_IsStarted();

// The module table (the one the start-up runs), and a replacement for it: tests run the start-up's
// rules over modules of their own; null restores the engine's.
int vornMain_GetModuleCount();
const vornMainModule* vornMain_GetModule(int index);
void vornMain_SetModules(const vornMainModule* modules, int count);
// "start-up.name" and "open.name" (close, tick, start) for every row still waiting for its module.
void vornMain_ListEmptyRows(std::vector<std::string>* out);
// Told the name of each module just before its start-up (starting 1) or shutdown (starting 0).
using vornMainTraceFn = void (*)(const char* name, int starting);
void vornMain_SetTrace(vornMainTraceFn fn);

// The static world: "static.ozl" once at the game's start-up state. 1, or 0 with no static world.
int vornMain_LoadStaticWorld(const char* fileName);
void vornMain_FreeStaticWorld();

// The three opens of a level. 1, or 0 after the loader's message with no world open and nothing of
// the per-level opens run.
int vornMain_OpenWorld(const char* fileName);
// The saved-game loader's open: the clock is left to the saved game.
int vornMain_OpenWorldForLoad(const char* fileName);
int vornMain_OpenWorldMultiplayer(const char* fileName);
// Once after a successful open of a level file or a multiplayer level (a saved game replays its own
// state instead): the scripts' startup and created messages, actors' health by difficulty, the
// level-start save.
void vornMain_StartLevel();
// Nothing unless a world is open.
void vornMain_CloseWorld();
int vornMain_IsWorldOpen();

// The per-frame update. 1 when it ran the reduced tick (waiting for the host's world state), else 0.
int vornMain_Tick();
// Draws the world from the current camera; nothing while the engine waits for the host's world state.
void vornMain_DrawFrame();
// Advances the visibility frame; it never stands at 0 (on the wrap the world's marks are reset).
void vornMain_NextVisFrame();

void vornMain_RequestEndLevel();
// Engine mode 5: the game layer returns to the main menu after the tick.
void vornMain_SetLevelEnded();
// Up to 31 characters, copied into every world loaded afterwards.
void vornMain_SetEpisodeName(const char* name);
const char* vornMain_GetEpisodeName();

// The level-start save's name for a world file: "_OZAUTO_" and the file name with the extension "ozs".
void vornMain_AutoSaveName(char* out, int size, const char* worldFile);
