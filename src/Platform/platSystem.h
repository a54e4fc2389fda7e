#pragma once
// The process-level services of the host: debugger output, message boxes, the millisecond clock,
// process exit. Message boxes print to standard error until the window module installs its dialog.

#include <cstdint>

// Writes a text where a developer sees it (standard error).
void platSystem_DebugOutput(const char* text);

// Message box answers and styles, as the general library asks for them.
constexpr int PLATMB_OK = 1;
constexpr int PLATMB_CANCEL = 2;
constexpr int PLATMB_YES = 6;
constexpr int PLATMB_NO = 7;
constexpr int PLATMB_STYLE_OK = 0x0;
constexpr int PLATMB_STYLE_OKCANCEL = 0x1;
constexpr int PLATMB_STYLE_YESNO = 0x4;
constexpr int PLATMB_ICON_ERROR = 0x10;
constexpr int PLATMB_TASKMODAL = 0x2000;

// Shows a modal message box and returns the answer. Without a display (headless runs, or before
// the window exists) it prints the texts and returns the default answer: OK, or YES for a yes/no box.
int platSystem_MessageBox(const char* title, const char* text, int style);

// Lets the window layer put up real message boxes once it has started.
using tPlatMessageBoxFn = int (*)(const char* title, const char* text, int style);
void platSystem_SetMessageBoxHandler(tPlatMessageBoxFn handler);

// Milliseconds from an arbitrary origin, monotonic, wrapping at 2^32.
uint32_t platSystem_TimeMs();

// The local calendar time (a test may set the clock: platTest_SetLocalTime).
struct tPlatLocalTime
{
    int year;   // e.g. 2026
    int month;  // 1..12
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
    int second; // 0..60
};
void platSystem_LocalTime(tPlatLocalTime* out);

// Stops in the debugger when one is attached; nothing otherwise.
void platSystem_BreakDebugger();

// Ends the process at once with the given code, after flushing the standard streams.
[[noreturn]] void platSystem_Exit(int code);
