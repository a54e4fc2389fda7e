#pragma once
// Windows on SDL: creation with a window procedure, sent messages, activation, the counted cursor,
// message boxes, and the lock that keeps a second copy of the program from starting.

#include <cstddef>
#include <cstdint>

struct tPlatWindow;
struct SDL_Window;

using tPlatWindowProc = intptr_t (*)(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam);

// Window styles.
constexpr uint32_t PLATWINDOW_POPUP = 0x1;  // borderless, covering the screen
constexpr uint32_t PLATWINDOW_FRAMED = 0x2; // a title bar and border around a client area of the given size
constexpr uint32_t PLATWINDOW_VISIBLE = 0x10;

// Starts the system's video and events; 0 when there is no display to open windows on. A driver
// that shows nothing (dummy, offscreen) counts as a display only when the run asked for it by name
// (SDL_VIDEODRIVER, or platTest_SetHeadless).
int platWindow_Startup();
// Destroys what windows are left without sending them anything, and stops the video.
void platWindow_Shutdown();
int platWindow_IsStarted();
// 1 under the offscreen and dummy drivers, where nothing is shown and nobody answers a dialog.
int platWindow_IsHeadless();
void platWindow_ScreenSize(int* width, int* height);
// The displays the system shows pictures on (1 before the video starts), and a display's name (an
// empty text when it has none or does not exist).
int platWindow_DisplayCount();
void platWindow_DisplayName(int display, char* name, size_t size);
// The distinct picture sizes a display lists, largest first, at most max of them; 0 before the video
// starts or for a display that does not exist.
int platWindow_DisplayModes(int display, int* widths, int* heights, int max);
// Puts the window on a display, centred, before it covers the screen there.
void platWindow_MoveToDisplay(tPlatWindow* window, int display);

// Sends PLATMSG_CREATE during creation; a visible window is then activated. The size is the client
// area's for framed windows and ignored for popups. Null when not started or on failure.
tPlatWindow* platWindow_Create(const char* title, uint32_t style, int width, int height,
                               tPlatWindowProc proc);
// Sends PLATMSG_DESTROY, then the window is gone; its handle stays comparable but unusable.
void platWindow_Destroy(tPlatWindow* window);
// 1 for a live window of this program (any other handle, null included, gives 0).
int platWindow_IsWindow(const tPlatWindow* window);
void platWindow_SetProc(tPlatWindow* window, tPlatWindowProc proc);
int platWindow_SetStyle(tPlatWindow* window, uint32_t style, int width, int height);
void platWindow_Show(tPlatWindow* window, int show);
// 1 while the window is shown (any other handle gives 0).
int platWindow_IsShown(const tPlatWindow* window);

// Calls the window's procedure now.
intptr_t platWindow_Send(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam);
// Closing destroys, the set-cursor request sets the arrow, erasing clears the backing to black,
// painting erases (unless the procedure says it did) and shows the screen's last picture again.
intptr_t platWindow_DefaultProc(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam);

// Moves the focus to one of our windows, or away from the program when null, sending the activation
// messages: ACTIVATEAPP to every window when the program gains or loses the focus, ACTIVATE inactive
// to the window losing it and active to the one gaining it, each naming the other window.
void platWindow_Activate(tPlatWindow* window);
tPlatWindow* platWindow_GetActive();

// A paint message follows once; taking it from the queue validates the window again.
void platWindow_Invalidate(tPlatWindow* window);
void platWindow_Validate(tPlatWindow* window);

// The counted cursor: visible while the count is at least 0. Returns the new count.
int platWindow_ShowCursor(int show);
constexpr int PLATCURSOR_NONE = 0;
constexpr int PLATCURSOR_ARROW = 1;
void platWindow_SetCursor(int shape);
int platWindow_GetCursor();

// A modal box with the PLATMB_* styles and answers of platSystem. The owner loses the activation
// while it is up. Headless runs print it and take the default answer.
int platWindow_MessageBox(tPlatWindow* owner, const char* title, const char* text, int style);

// One copy of the program at a time: a lock file in the user folder (platFile_UserFolder), or in
// the folder set here (an existing one; null goes back to the user folder). 1 when claimed, 0 when
// another process holds it; a lock that cannot be made does not stop the program (1).
void platWindow_SetInstanceFolder(const char* folder);
int platWindow_ClaimInstance(const char* name);
void platWindow_ReleaseInstance();

// Bits per pixel of the desktop the window shows on; 0 when the host cannot tell (no video yet).
int platWindow_DesktopBitsPerPixel();

// For the other stand-ins.
tPlatWindow* platWindow_First();
tPlatWindow* platWindow_FromId(uint32_t sdlWindowId);
SDL_Window* platWindow_SdlWindow(tPlatWindow* window);
