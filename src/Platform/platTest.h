#pragma once
// What a test needs to drive the real program without a person or a screen: headless drivers, a
// clock that moves only when told, input and window events fed in as if the system had sent them,
// and the last picture the screen showed.

#include "platSystem.h"

#include <cstdint>

struct tPlatWindow;

// Chooses SDL's video driver ("offscreen" or "dummy") and the silent audio driver, with software
// rendering; call before platWindow_Startup.
void platTest_SetHeadless(const char* videoDriver);
// Asks for a video driver by name as SDL_VIDEODRIVER does; null asks for none (the environment's
// SDL_VIDEODRIVER, if any, then decides).
void platTest_SetVideoDriver(const char* videoDriver);
// Takes back platTest_SetHeadless's software-rendering choice: the window's renderer is then the one
// the program itself asks SDL for.
void platTest_UseProgramRenderer();

// The test clock. While it runs, platTest_TimeMs (which fits the host table's getTimeMs slot) and
// the message times read it; otherwise they read the system's monotonic clock.
void platTest_UseVirtualClock(int on, uint32_t startMs);
void platTest_AdvanceClock(uint32_t ms);
uint32_t platTest_TimeMs();
int platTest_VirtualClockOn();

// The calendar clock. While one is set, platSystem_LocalTime reads it; null goes back to the
// system's own.
void platTest_SetLocalTime(const tPlatLocalTime* time);
int platTest_LocalTime(tPlatLocalTime* out); // 1 with the time set, 0 when none is

// While a hook is set, platSystem_Exit asks it for the code the process ends with (it is given the
// program's own): a test ends its process with a failure's code when the program it drives quits in
// the middle of a failed test. Null takes the hook away.
void platTest_SetExitHook(int (*hook)(int code));
int platTest_ExitCode(int code); // the hook's code, or `code` with no hook set

// Input as the system would deliver it. Key codes are set-1 scan codes, 0x80 for extended keys.
void platTest_InjectKey(tPlatWindow* window, int keyCode, int down);
void platTest_InjectText(tPlatWindow* window, const char* utf8);
void platTest_InjectMouseMove(tPlatWindow* window, int x, int y);
void platTest_InjectMouseButton(tPlatWindow* window, int button, int down, int x,
                                int y); // 1 left, 2 right, 3 middle
// Relative mouse motion and wheel steps, as the input devices read them while the mouse is acquired.
void platTest_InjectMouseMotion(int dx, int dy);
void platTest_InjectMouseWheel(int steps);
// A game controller plugged in (a virtual one of the system's joystick layer): its handle, or -1
// when the system cannot make one. Axes as the system gives them (-32768..32767, triggers
// 0..32767); buttons and the pad by the system's game-controller numbers. Removing unplugs it.
int platTest_AttachGamepad();
int platTest_SetGamepadAxis(int pad, int axis, int value);
int platTest_SetGamepadButton(int pad, int button, int down);
void platTest_DetachGamepad(int pad);
// The system's numbers for the pads' controls the tests name.
enum : int
{
    PLATTEST_PAD_AXIS_LEFTX = 0,
    PLATTEST_PAD_AXIS_LEFTY = 1,
    PLATTEST_PAD_BUTTON_A = 0,
    PLATTEST_PAD_BUTTON_B = 1,
    PLATTEST_PAD_BUTTON_X = 2,
    PLATTEST_PAD_BUTTON_Y = 3,
    PLATTEST_PAD_BUTTON_DPAD_UP = 11,
    PLATTEST_PAD_BUTTON_DPAD_DOWN = 12,
    PLATTEST_PAD_BUTTON_DPAD_LEFT = 13,
    PLATTEST_PAD_BUTTON_DPAD_RIGHT = 14,
};
// The focus moves to one of our windows, or to another program when null.
void platTest_InjectFocus(tPlatWindow* window);
// The user closes the window (its close box, or the window manager).
void platTest_InjectClose(tPlatWindow* window);

// The same input and window events as real events of the system, put in its event queue: the next
// message-queue peek reads them as it reads everything the system sends.
enum : int
{
    PLATTEST_EVENT_KEY,          // code: the key's USB usage id (the system's scan code); down
    PLATTEST_EVENT_TEXT,         // text: UTF-8
    PLATTEST_EVENT_MOUSE_MOTION, // x, y; dx, dy: the device's relative counts
    PLATTEST_EVENT_MOUSE_BUTTON, // code: the system's button (1 left, 2 middle, 3 right, 4...); down; x, y
    PLATTEST_EVENT_FOCUS_GAINED,
    PLATTEST_EVENT_FOCUS_LOST,
    PLATTEST_EVENT_EXPOSED,
    PLATTEST_EVENT_RESIZED, // x, y: the new size
    PLATTEST_EVENT_CLOSE,
    PLATTEST_EVENT_QUIT, // the system asks the program to end (no window)
};
struct tPlatTestEvent
{
    int kind;
    tPlatWindow* window; // null: a window the program does not have
    int code;
    int down;
    int x, y;
    const char* text;
    int dx, dy;
};
// 1 when the event was queued (the video must be started).
int platTest_PushSystemEvent(const tPlatTestEvent* event);

// Frame capture: while on, every picture the screen shows is kept (the last one only).
void platTest_CaptureFrames(int on);

// Standard input as a developer would type it (platConsole): the bytes are read as if typed, and the
// process's own standard input is left alone until null is given. Ending makes it as if the input
// had reached its end.
void platTest_InjectConsoleInput(const char* bytes);
void platTest_EndConsoleInput();

struct tPlatTestFrame
{
    int32_t shown; // pictures shown since capture was switched on
    int32_t width, height, bitsPerPixel;
    const uint8_t* pixels;  // width * height * bitsPerPixel / 8 bytes, rows packed
    const uint8_t* palette; // 768 bytes: the screen's palette at the time
    const uint32_t* rgb;    // width * height pixels as 0xAARRGGBB: what went to the window
};
// 0 when nothing was shown since capture was switched on.
int platTest_GetFrame(tPlatTestFrame* frame);

// What the window shows at (x, y) of its client area, as 0xAARRGGBB: 1 when it could be read (a
// window shown through the software renderer, as platTest_SetHeadless sets up).
int platTest_ReadWindowPixel(tPlatWindow* window, int x, int y, uint32_t* argb);

// Called by the screen for every picture it shows.
void platTest_RecordFrame(int width, int height, int bitsPerPixel, const void* pixels, int pitch,
                          const uint8_t* palette, const uint32_t* rgb);
