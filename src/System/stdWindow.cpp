/*
 * Runs the program's main window from start to end: claims the single instance, creates the
 * window, starts the game and pumps messages until a quit is taken. A pass of the pump either runs
 * one game tick, when no message waits, or empties the queue, offering messages to the dialogs
 * before the window procedure. That procedure tracks activation, asks the registered handlers and
 * then falls back to the platform's default. Destroying the window shuts the game down and posts
 * the quit that ends the loop.
 */
#include "stdWindow.h"

#include "stdWin95.h"

#include "platSystem.h"
#include "platWindow.h"

#include <cstdio>

int stdWindow_active;
int stdWindow_fullScreen = 1;

namespace
{
constexpr const char* STDWINDOW_CLASS = "wKernel";

// Slots are freed in place and the first free one is reused, so a handler added later may be asked
// before older ones.
struct tHandlerSlot
{
    tWindowMessageHandler handler;
    int used;
};

const tWindowGame* game;
tPlatWindow* mainWindow;
int windowActive;
int appActive;
int running;
int quit;
int quitCode;
// Set between a suspend and its resume, so the two callbacks run in pairs.
int suspended;
uint32_t waitAfterTick; // the longest wait for a message after the tick under way
tWindowCallback suspendCallback;
tWindowCallback resumeCallback;
tHandlerSlot handlers[STDWINDOW_MAX_HANDLERS];
int numHandlers;
tPlatWindow* dialogs[STDWINDOW_MAX_DIALOGS];
int numDialogs;

int OfferToDialogs(const tPlatMessage* message)
{
    for (int i = 0; i < numDialogs; ++i)
        if (platEvents_DialogMessage(dialogs[i], message)) return 1;
    return 0;
}

int HandleWaiting()
{
    tPlatMessage message;
    while (platEvents_Peek(&message, PLATEVENTS_REMOVE))
    {
        // Returns at once and leaves later messages in the queue. The code may be 0, the same as
        // for no quit, so stdWindow_QuitTaken is what tells them apart.
        if (message.kind == PLATMSG_QUIT)
        {
            quit = 1;
            quitCode = static_cast<int>(message.wParam);
            return quitCode;
        }
        // A message that a dialog takes is neither translated nor dispatched.
        if (OfferToDialogs(&message)) continue;
        platEvents_Translate(&message);
        platEvents_Dispatch(&message);
    }
    return 0;
}

void Activated(uintptr_t wParam, intptr_t lParam)
{
    const uintptr_t state = wParam & 0xFFFF;
    if (state == PLATWA_ACTIVE || state == PLATWA_CLICKACTIVE)
    {
        windowActive = 1;
        if (suspended)
        {
            // Cleared before the callback, so an activation that arrives during it does not resume
            // twice.
            suspended = 0;
            if (resumeCallback) resumeCallback();
        }
        return;
    }
    // Only a window of the program itself (a dialog or a message box) suspends the display: losing
    // the focus to another program is seen through the application's own deactivation.
    auto* other = reinterpret_cast<tPlatWindow*>(lParam);
    if (stdWindow_fullScreen && running && appActive && !suspended && platWindow_IsWindow(other))
    {
        suspended = 1;
        if (suspendCallback) suspendCallback();
    }
    windowActive = 0;
}
} // namespace

void stdWindow_SetGame(const tWindowGame* newGame)
{
    game = newGame;
}

int stdWindow_Run(int argc, char** argv, const char* title)
{
    // Handlers and dialogs added before the run are dropped here; the game has to add its own from
    // startup onwards.
    for (tHandlerSlot& slot : handlers)
        slot = {};
    numHandlers = 0;
    numDialogs = 0;
    quit = 0;
    quitCode = 0;
    waitAfterTick = 0;
    running = 0;
    suspended = 0;
    if (!title) title = "";

    char lockName[160];
    std::snprintf(lockName, sizeof lockName, "%s-%s", STDWINDOW_CLASS, title);
    if (!platWindow_ClaimInstance(lockName))
    {
        platSystem_DebugOutput("Another copy of the program is running.\n");
        platSystem_Exit(-1);
    }

    // Without a window nobody could see the program or close it: it stops before the game starts.
    stdWindow_fullScreen = 1;
    mainWindow = nullptr;
    if (platWindow_Startup())
        mainWindow = platWindow_Create(title, PLATWINDOW_POPUP | PLATWINDOW_VISIBLE, 0, 0, stdWindow_WndProc);
    // Published before the game's startup, which can then ask stdWin95 for the window.
    stdWin95_SetWindow(mainWindow);

    int result = STDWINDOW_EXIT_FAILURE;
    if (!mainWindow)
        platSystem_DebugOutput("The program cannot run without a window of its own.\n");
    else if (game && game->startup && game->startup(argc, argv))
    {
        // Set only after startup succeeds, so activation changes during startup do not suspend the
        // display.
        running = 1;
        while (!quit)
            stdWindow_PumpMessages();
        result = quitCode;
    }

    // A window that outlived the loop (a failed start-up) goes without telling the game.
    if (platWindow_IsWindow(mainWindow))
    {
        platWindow_SetProc(mainWindow, nullptr);
        platWindow_Destroy(mainWindow);
    }
    mainWindow = nullptr;
    stdWin95_SetWindow(nullptr);
    platWindow_Shutdown();
    platEvents_Clear();
    platWindow_ReleaseInstance();
    // The quit belonged to this run: a menu loop run after it (another run of the game in the same
    // process) must not take it for its own and end the process.
    quit = 0;
    quitCode = 0;
    running = 0;
    windowActive = appActive = stdWindow_active = 0;
    return result;
}

int stdWindow_PumpMessages()
{
    tPlatMessage message;
    // Only looks at the queue; HandleWaiting takes the message out.
    if (!platEvents_Peek(&message, PLATEVENTS_NOREMOVE))
    {
        if (game && game->tick) game->tick();
        // A wait holds for one tick: if the tick asks for 16 ms, this pass waits with 16 and the
        // next with 0 unless it is asked for again.
        const uint32_t wait = waitAfterTick;
        waitAfterTick = 0;
        platEvents_Wait(wait);
        return 0;
    }
    return HandleWaiting();
}

void stdWindow_WaitAfterTick(uint32_t ms)
{
    waitAfterTick = ms;
}

uint32_t stdWindow_GetWaitAfterTick()
{
    return waitAfterTick;
}

int stdWindow_QuitTaken()
{
    return quit;
}

int stdWindow_SetWindowed(int fullScreen, int width, int height)
{
    stdWindow_fullScreen = fullScreen;
    // Going back to full screen restores the covering window, so that a display set-up can switch
    // both ways.
    if (fullScreen)
        platWindow_SetStyle(mainWindow, PLATWINDOW_POPUP, 0, 0);
    else
        platWindow_SetStyle(mainWindow, PLATWINDOW_FRAMED, width, height);
    return 1;
}

// Gives 0 when all slots are taken. The same handler can be added twice and is then called twice;
// each removal takes out one.
int stdWindow_AddMessageHandler(tWindowMessageHandler handler)
{
    for (tHandlerSlot& slot : handlers)
    {
        if (slot.used) continue;
        slot = {handler, 1};
        ++numHandlers;
        return 1;
    }
    return 0;
}

int stdWindow_RemoveMessageHandler(tWindowMessageHandler handler)
{
    for (tHandlerSlot& slot : handlers)
    {
        if (!slot.used || slot.handler != handler) continue;
        slot = {};
        --numHandlers;
        break;
    }
    // Also 1 when the handler was not found.
    return 1;
}

int stdWindow_AddDialog(tPlatWindow* dialog)
{
    if (numDialogs >= STDWINDOW_MAX_DIALOGS) return 0;
    dialogs[numDialogs++] = dialog;
    return 1;
}

int stdWindow_RemoveDialog(tPlatWindow* dialog)
{
    for (int i = 0; i < numDialogs; ++i)
    {
        if (dialogs[i] != dialog) continue;
        // Closes the gap in order, so entries 0 to numDialogs - 1 stay in use and are still asked
        // in the order they were added.
        for (int j = i + 1; j < numDialogs; ++j)
            dialogs[j - 1] = dialogs[j];
        --numDialogs;
        return 1;
    }
    return 0;
}

void stdWindow_SetSuspendResume(tWindowCallback suspend, tWindowCallback resume)
{
    suspendCallback = suspend;
    resumeCallback = resume;
}

void stdWindow_GetSuspendResume(tWindowCallback* suspend, tWindowCallback* resume)
{
    if (suspend) *suspend = suspendCallback;
    if (resume) *resume = resumeCallback;
}

void stdWindow_Show()
{
    platWindow_Show(mainWindow, 1);
}

void stdWindow_Hide()
{
    platWindow_Show(mainWindow, 0);
}

intptr_t stdWindow_WndProc(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message)
    {
    case PLATMSG_CREATE:
        windowActive = appActive = 0;
        break;
    case PLATMSG_DESTROY:
        // Cleared before the shutdown so that activation changes while the game closes do not call
        // the suspend callback. This case returns directly: the registered handlers do not see the
        // destroy message.
        running = 0;
        if (game && game->shutdown) game->shutdown();
        platEvents_PostQuit(0);
        stdWindow_active = appActive && windowActive;
        return platWindow_DefaultProc(window, message, wParam, lParam);
    case PLATMSG_ACTIVATEAPP:
        appActive = wParam != 0;
        break;
    case PLATMSG_ACTIVATE:
        Activated(wParam, lParam);
        break;
    default:
        break;
    }
    // Worked out before the handlers run, so they already see the new state; both the program and
    // its window must be active.
    stdWindow_active = appActive && windowActive;

    for (const tHandlerSlot& slot : handlers)
    {
        if (!slot.used) continue;
        intptr_t result = 0;
        // The first handler to return non-zero ends the search, and its result becomes the answer
        // to the message.
        if (slot.handler(window, message, wParam, lParam, &result)) return result;
    }
    return platWindow_DefaultProc(window, message, wParam, lParam);
}
