#pragma once
// The engine's text console: a registry of named commands, the execution of a typed line, a ring of
// recent lines with their times (the message log), and the two outputs the game layer gives it (a
// print for text, a show for wide on-screen messages).
//
// Any module may register its commands once the console is started; the game layer starts it (with
// VORNCONSOLE_GAME_COMMANDS) after the engine, and the developer commands register themselves then.

#include <cstdint>

constexpr int VORNCONSOLE_NAME_SIZE = 32;  // 31 characters and a terminator
constexpr int VORNCONSOLE_LINE_SIZE = 128; // a log line: 127 characters and a terminator
constexpr int VORNCONSOLE_EXEC_SIZE = 1024; // a command line is cut to 1023 characters
constexpr int VORNCONSOLE_GAME_COMMANDS = 64;
constexpr int VORNCONSOLE_GAME_LOG_LINES = 16;
constexpr const char* VORNCONSOLE_ALERT_SOUND = "set_vlo2.wav";
constexpr float VORNCONSOLE_ALERT_VOLUME = 0.8f;

struct vornConsoleCommand;
// Called with its entry and the rest of the line after the command word (null when nothing follows).
// The result is the command's own (the hidden commands use it); the console does not.
using vornConsoleHandler = int (*)(vornConsoleCommand* command, const char* args);

struct vornConsoleCommand
{
    char name[VORNCONSOLE_NAME_SIZE];
    vornConsoleHandler handler;
    int32_t data;
};

using vornConsolePrintFn = void (*)(const char* text);
using vornConsoleShowFn = void (*)(const char16_t* text);

// 1, or 0 when the tables cannot be allocated (nothing kept). Clears both outputs and registers the
// developer commands.
int vornConsole_Startup(int maxCommands);
void vornConsole_Shutdown();
int vornConsole_IsStarted();

// 0 when the table is full (or the console is not started); the name is cut to 31 characters. A name
// registered twice keeps its first entry for lookups.
int vornConsole_RegisterCommand(vornConsoleHandler handler, const char* name, int data);
int vornConsole_GetCommandCount();
const vornConsoleCommand* vornConsole_GetCommand(int index);

// Where printed lines and shown messages go; the game layer's link step sets them, the shutdown forgets them.
int vornConsole_SetDisplayCallbacks(vornConsolePrintFn print, vornConsoleShowFn show);
// 1 while both callbacks are set.
int vornConsole_HasDisplay();

// Runs a command line: the first word (separators ", \t\n\r", compared in lower case) names the
// command. 1 when a command ran; an unknown word prints "Console command %s not recognized." and
// gives 0, an empty line gives 0 and prints nothing. The caller's line is never changed.
int vornConsole_Exec(const char* line);

// Text to the print output, or into the log without one.
void vornConsole_Print(const char* text);
void vornConsole_Printf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void vornConsole_ShowMessage(const char16_t* text);
// The short alert that goes with an important message, from its beginning even when still sounding:
// 1 when it plays, 0 without the sound (the console loads it at start-up; none is no error).
int vornConsole_PlayAlert();

// The message log: a ring of lines; the newest drops the oldest once all are used.
void vornConsole_OpenLog(int lines);
void vornConsole_CloseLog();
// Per engine tick: the display position follows the newest line.
void vornConsole_UpdateLog();
// The log line age lines before the newest (0 the newest), with its time; null past the oldest.
const char* vornConsole_GetLogLine(int age, uint32_t* timeMs);

// The "help" command: the registered names, five to a line of 15-character columns.
int vornConsole_Help(vornConsoleCommand* command, const char* args);
