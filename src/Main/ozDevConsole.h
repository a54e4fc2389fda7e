#pragma once
// The development console and the message lines. The engine's console gets its two outputs here and
// the game's own commands ("version", "team", "framerate", "dispstats", "kill", "endlevel"); the
// message lines at the top of the play view are where the engine, the scripts, the hot keys and the
// statistics line talk to the player. The chat line has 18 further commands of its own for single
// play (the cheats), whose words the program keeps only in a transformed form.
//
// With -devMode and -windowGUI the terminal the program was started from stands in for the console
// window: each line typed on standard input is echoed as ">line" and run as a console command from
// the idle step; the console's output goes to a list of the last 50 lines and to standard output.

#include "stdHooks.h"

#include <cstdint>

constexpr int OZDEVCONSOLE_MAX_LINES = 5;
constexpr int OZDEVCONSOLE_TEXT_SIZE = 128; // 127 characters and a terminator
constexpr uint32_t OZDEVCONSOLE_SHOW_MS = 5000;
constexpr uint32_t OZDEVCONSOLE_PINNED = 0xFFFFFFFF;
constexpr int OZDEVCONSOLE_STATS_ID = 100;
constexpr int OZDEVCONSOLE_LIST_LINES = 50;
constexpr int OZDEVCONSOLE_INPUT_SIZE = 1023; // a typed line, as the window's edit box held it
constexpr int OZDEVCONSOLE_HIDDEN_COUNT = 18;
constexpr int OZDEVCONSOLE_HIDDEN_TABLE = 64;

struct ozDevConsoleLine
{
    char16_t text[OZDEVCONSOLE_TEXT_SIZE];
    uint32_t expiry; // system ms; OZDEVCONSOLE_PINNED until removed
    int id;          // 0 for plain lines
    int width;       // drawn width in pixels
    int redraw[2];   // set to 2 on a change, one per page
};

// What the game commands reach in other modules; null slots do nothing.
struct ozDevConsoleHooks
{
    void (*damageLocalPlayer)(float amount, int damageClass); // "kill"
    void (*sendTeamChange)(int team);                        // "team" (the game's network messages)
    void (*sendEndLevel)(int reason);                        // "endlevel" (the game's network messages)
};
inline constexpr stdHookSlot OZDEVCONSOLE_HOOK_SLOTS[] = {
    STD_HOOK(ozDevConsoleHooks, damageLocalPlayer),
    STD_HOOK(ozDevConsoleHooks, sendTeamChange),
    STD_HOOK(ozDevConsoleHooks, sendEndLevel),
};
inline constexpr stdHookTable ozDevConsole_hookTable =
    STD_HOOK_TABLE("ozDevConsoleHooks", ozDevConsoleHooks, OZDEVCONSOLE_HOOK_SLOTS);
static_assert(stdHooks_Covers(ozDevConsole_hookTable));
void ozDevConsole_SetHooks(const ozDevConsoleHooks* hooks);
const ozDevConsoleHooks* ozDevConsole_GetHooks();

// Starts the engine's console (its commands and its 16-line log) with this module's outputs and
// commands; with -devMode and -windowGUI the terminal stand-in too.
int ozDevConsole_Startup();
void ozDevConsole_Shutdown();
// The idle step: runs the lines typed on standard input while the terminal stand-in is on.
void ozDevConsole_Idle();
// Echoes and runs one line through the engine's console as the console window's Enter does (also
// what the idle step runs with each line typed on the terminal).
int ozDevConsole_RunTyped(const char* line);
// 1 when the line's first word (any case) names a hidden command, which then ran with the rest of the
// line (in a multiplayer game they all do nothing); 0 otherwise.
int ozDevConsole_RunHiddenCommand(const char* line);
// What the chat line does with a line it does not send: a hidden command, else the engine's console.
int ozDevConsole_RunChatLine(const char* line);
// The window's output list, oldest first (at most OZDEVCONSOLE_LIST_LINES).
int ozDevConsole_GetListCount();
const char* ozDevConsole_GetListLine(int index);

// The console's outputs: text (widened to 127 characters) and wide messages, each a plain line.
void ozDevConsole_Print(const char* text);
int ozDevConsole_AddMessage(const char16_t* text);
// Pinned lines by id.
void ozDevConsole_SetMessage(int id, const char16_t* text);
void ozDevConsole_SetMessageAscii(int id, const char* text);
void ozDevConsole_RemoveMessage(int id);
// The lines as they stand (after the last compaction), for the display and the tests.
int ozDevConsole_GetLineCount();
const ozDevConsoleLine* ozDevConsole_GetLine(int index);
void ozDevConsole_ClearMessages();

// With the play display: 1, or 0 when open already.
int ozDevConsole_OpenMessages();
void ozDevConsole_CloseMessages();
// Before the world is drawn: drops expired lines. After the head-up display: draws the lines,
// centred, one message-font line apart from y 4.
void ozDevConsole_DrawMessages();
void ozDevConsole_BlitMessages();
