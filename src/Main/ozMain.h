#pragma once
// The spine of the program: start-up fills the host-services table, sets the defaults of the shared
// settings, reads the command line, routes the debug output, starts every module in one fixed order
// and requests the first game state; shutdown stops them in a second fixed order (not the mirror of
// the first) and closes the debug output last.

#include "stdHostServices.h"

#include <cstdint>
#include <string>
#include <vector>

struct tOzProgramVersion
{
    int major;
    int minor;
    char release; // a letter, or blank
};
extern const tOzProgramVersion ozProgramVersion;


// The host game settings (owned by the host screen; their defaults are set here).
struct tOzHostSettings
{
    int maxRank;
    int maxPlayers;
    int gameFlags;
    int scoreLimit;
    int timeLimit;
    int sessionFlags;
    int tickRate;
};
extern tOzHostSettings ozMain_hostSettings;

// The one host table of the program (after start-up).
extern tHostServices* ozMain_host;

// Called with the host table as soon as start-up has filled it, before any module reads it; null by
// default. A test that runs the whole program puts its virtual clock and a counting allocator here.
extern void (*ozMain_adjustHost)(tHostServices* host);

// Set by the session layer: 1 when a lobby launched the program (no intro video then). Null: never.
extern int (*ozMain_lobbyLaunch)();

// One module of the game layer's start-up or shutdown order. A row without a function keeps the place
// of a module that has not joined yet.
enum : int
{
    OZMAIN_SCREEN = 0, // a menu screen
    OZMAIN_ENGINE = 1, // the engine and the libraries below the game
    OZMAIN_GAME = 2,   // a game module
    OZMAIN_STATE = 3,  // the game's state machine, last to start and first to stop
};
struct tOzMainModule
{
    const char* name;
    void (*run)();
    int group; // OZMAIN_*
};
// The start-up (shutdown 0) and shutdown (1) tables.
int ozMain_GetModuleCount(int shutdown);
const tOzMainModule* ozMain_GetModule(int shutdown, int index);
// The screens' rows of the two tables, for tests that run the menus without the rest of the program.
void ozMain_StartScreens();
void ozMain_StopScreens();


// The game's own modules that run beside the engine, after its start-up (the game group of the two
// tables: the script verbs, the world-file section, the play display, the hot keys and the control
// handlers they register, ...), in their orders: the program and oztool start and stop the same ones.
void ozMain_StartGameModules();
void ozMain_StopGameModules();

// 1 when the message loop may run. A bad command line ends the process (exit code 3 after the
// banner); a desktop of fewer than 256 colours ends it with exit code 1.
int ozMain_Startup(int argc, char** argv);
void ozMain_Shutdown();
// The idle step: the game tick, and the end of a run that asked for a number of frames.
void ozMain_Tick();


// The player's six options to their defaults (also when a new player is made).
void ozMain_ResetPlayerOptions();
// The log target's printer: writes the text to debug.log and flushes it at once. Returns 1024.
int ozMain_LogPrintf(const char* format, ...) OZ_PRINTF(1, 2);
