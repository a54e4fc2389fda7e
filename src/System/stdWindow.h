#pragma once
// The program's one main window and its message loop. The loop's idle step is the game's tick; the
// window procedure tracks activation, suspends and resumes the display when the program's own
// dialogs take the focus, shuts the game down when the window is destroyed, and offers every other
// message to a chain of up to 16 handlers before the default procedure.

#include "platEvents.h"

#include <cstdint>

struct tPlatWindow;

// The game layer sits above this module and is reached through this table, registered before the
// run: its start-up takes the arguments as the system passed them to the process (argv[0] the
// program's name) and returns 0 to end the program at once; its shutdown runs when the window is
// destroyed; its tick is the idle step.
struct tWindowGame
{
    int (*startup)(int argc, char** argv);
    void (*shutdown)();
    void (*tick)();
};
void stdWindow_SetGame(const tWindowGame* game);

// Returns non-zero when it took the message, after writing the procedure's answer through result.
using tWindowMessageHandler = int (*)(tPlatWindow* window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam, intptr_t* result);
// Suspend and resume callbacks; their results are not used.
using tWindowCallback = int (*)();

constexpr int STDWINDOW_MAX_HANDLERS = 16;
constexpr int STDWINDOW_MAX_DIALOGS = 16;

// 1 while the program is the active application and its window the active window.
extern int stdWindow_active;
// 1 while the window is the borderless window covering the screen, 0 while it is framed.
extern int stdWindow_fullScreen;

// Refuses to run beside another copy of the program with the same title (the process ends with
// exit code -1 before any window exists), opens the window, starts the game and runs the loop until
// the quit message. Returns the quit code, or STDWINDOW_EXIT_FAILURE when there is no display to
// open the window on (the game is not started) or the game's start-up failed.
constexpr int STDWINDOW_EXIT_FAILURE = 1;
int stdWindow_Run(int argc, char** argv, const char* title);

// One turn of the loop for nested loops: the tick when nothing is waiting (result 0); otherwise
// every waiting message is handled, until the queue is empty (0) or the quit message was taken
// (its code; stdWindow_QuitTaken then reports 1).
int stdWindow_PumpMessages();
int stdWindow_QuitTaken();
// Lets the loop wait after the tick under way, for at most the milliseconds, until a message comes:
// the game's and the menus' way of not spinning while nothing changes. A later call in the same tick
// replaces the earlier; the loop forgets it after waiting.
void stdWindow_WaitAfterTick(uint32_t ms);
uint32_t stdWindow_GetWaitAfterTick();

// Full screen: the borderless window covering the screen. Otherwise a framed window whose client
// area is width x height. Returns 1.
int stdWindow_SetWindowed(int fullScreen, int width, int height);

// Handlers are offered messages in slot order; a removal leaves a hole the next addition fills.
// Adding to a full chain changes nothing and returns 0.
int stdWindow_AddMessageHandler(tWindowMessageHandler handler);
int stdWindow_RemoveMessageHandler(tWindowMessageHandler handler);

// Modeless dialogs take their own messages from the loop. 0 when 16 are listed / when not listed.
int stdWindow_AddDialog(tPlatWindow* dialog);
int stdWindow_RemoveDialog(tPlatWindow* dialog);

void stdWindow_SetSuspendResume(tWindowCallback suspend, tWindowCallback resume);
void stdWindow_GetSuspendResume(tWindowCallback* suspend, tWindowCallback* resume);

void stdWindow_Show();
void stdWindow_Hide();

intptr_t stdWindow_WndProc(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
