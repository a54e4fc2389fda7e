#pragma once
// The window message queue: SDL's events become our own window messages, posted to a queue that the
// main loop peeks, takes and dispatches to the window procedures of platWindow.

#include <cstdint>

struct tPlatWindow;

// Message kinds.
enum : uint32_t
{
    PLATMSG_NULL = 0,
    PLATMSG_CREATE,         // sent while the window is being created
    PLATMSG_DESTROY,        // sent while the window is being destroyed
    PLATMSG_ACTIVATE,       // wParam: PLATWA_*; lParam: the other window (ours), or 0
    PLATMSG_ACTIVATEAPP,    // wParam: 1 when the application gains the focus, 0 when it loses it
    PLATMSG_CLOSE,          // the user asked to close the window; the default procedure destroys it.
                            // wParam PLATCLOSE_END: the system asks the program to end (SIGTERM, SIGINT)
    PLATMSG_QUIT,           // wParam: the exit code; never dispatched
    PLATMSG_PAINT,          // the window must be redrawn
    PLATMSG_ERASEBKGND,     // sent by the default paint; the default answer clears to black
    PLATMSG_SETCURSOR,      // lParam: hit-test code | mouse message << 16; the default sets the arrow
    PLATMSG_SYSCOMMAND,     // wParam: PLATSC_*
    PLATMSG_KEYDOWN = 0x10, // wParam: virtual key; lParam: PLATKEY_* bits
    PLATMSG_KEYUP,
    PLATMSG_CHAR,             // wParam: UTF-16 code unit; lParam: the bits of the key that made it
    PLATMSG_MOUSEMOVE = 0x20, // wParam: PLATMK_* flags; lParam: x | y << 16 in frame pixels
    PLATMSG_LBUTTONDOWN,
    PLATMSG_LBUTTONUP,
    PLATMSG_RBUTTONDOWN,
    PLATMSG_RBUTTONUP,
    PLATMSG_MBUTTONDOWN,
    PLATMSG_MBUTTONUP,
    PLATMSG_USER = 0x400 // first kind free for the program's own messages
};

// PLATMSG_CLOSE's wParam when the system, not the user, asks the program to end: a close that no
// screen may refuse.
constexpr uintptr_t PLATCLOSE_END = 1;

// Activation states in the low word of PLATMSG_ACTIVATE's wParam.
constexpr uintptr_t PLATWA_INACTIVE = 0;
constexpr uintptr_t PLATWA_ACTIVE = 1;
constexpr uintptr_t PLATWA_CLICKACTIVE = 2;

// System commands.
constexpr uintptr_t PLATSC_KEYMENU = 0xF100;
constexpr uintptr_t PLATSC_SCREENSAVE = 0xF140;

// Key message lParam: repeat count in bits 0-15, scan code in 16-23.
constexpr int PLATKEY_SCAN_SHIFT = 16;
constexpr intptr_t PLATKEY_EXTENDED = 1 << 24;    // right-hand Ctrl/Alt, cursor block, keypad Enter and /
constexpr intptr_t PLATKEY_PREVIOUS = 1 << 30;    // the key was down before this message
constexpr intptr_t PLATKEY_TRANSITION = 1u << 31; // set for key up

// Mouse message wParam flags.
constexpr uintptr_t PLATMK_LBUTTON = 0x01;
constexpr uintptr_t PLATMK_RBUTTON = 0x02;
constexpr uintptr_t PLATMK_SHIFT = 0x04;
constexpr uintptr_t PLATMK_CONTROL = 0x08;
constexpr uintptr_t PLATMK_MBUTTON = 0x10;

// Hit-test code of PLATMSG_SETCURSOR for the client area.
constexpr intptr_t PLATHT_CLIENT = 1;

// Virtual keys the program names (letters and digits are their upper-case ASCII codes).
constexpr int PLATVK_BACK = 0x08;
constexpr int PLATVK_TAB = 0x09;
constexpr int PLATVK_RETURN = 0x0D;
constexpr int PLATVK_SHIFT = 0x10;
constexpr int PLATVK_CONTROL = 0x11;
constexpr int PLATVK_MENU = 0x12; // Alt
constexpr int PLATVK_PAUSE = 0x13;
constexpr int PLATVK_ESCAPE = 0x1B;
constexpr int PLATVK_SPACE = 0x20;
constexpr int PLATVK_PRIOR = 0x21;
constexpr int PLATVK_NEXT = 0x22;
constexpr int PLATVK_END = 0x23;
constexpr int PLATVK_HOME = 0x24;
constexpr int PLATVK_LEFT = 0x25;
constexpr int PLATVK_UP = 0x26;
constexpr int PLATVK_RIGHT = 0x27;
constexpr int PLATVK_DOWN = 0x28;
constexpr int PLATVK_INSERT = 0x2D;
constexpr int PLATVK_DELETE = 0x2E;
constexpr int PLATVK_LWIN = 0x5B;
constexpr int PLATVK_RWIN = 0x5C;
constexpr int PLATVK_F1 = 0x70; // F2..F12 follow
constexpr int PLATVK_LSHIFT = 0xA0;
constexpr int PLATVK_RSHIFT = 0xA1;

struct tPlatMessage
{
    tPlatWindow* window; // null for messages to the thread (quit)
    uint32_t kind;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t time; // milliseconds, from the test clock when one is running
};

constexpr int PLATEVENTS_NOREMOVE = 0;
constexpr int PLATEVENTS_REMOVE = 1;

// Gathers the system's events, then reports the first queued message (removing it when asked).
// The quit message comes only once nothing else is queued. 0 when the queue is empty.
int platEvents_Peek(tPlatMessage* message, int remove);

int platEvents_Post(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam);
void platEvents_PostQuit(int code);

// Turns keys that type a control character (Backspace, Tab, Enter, Escape) into a character
// message taken next; text keys arrive as characters from the system's text input.
int platEvents_Translate(const tPlatMessage* message);

// Calls the procedure of the message's window; 0 for a window that no longer exists.
intptr_t platEvents_Dispatch(const tPlatMessage* message);

// A modeless dialog takes the messages addressed to it and handles its keys itself (Enter, Escape
// and Tab are not turned into characters for it): 1 when it took the message.
int platEvents_DialogMessage(tPlatWindow* dialog, const tPlatMessage* message);

// Sleeps the milliseconds (at most a second), unless a message is queued already. On the test clock
// it never sleeps: time moves only when the test moves it.
void platEvents_Wait(uint32_t ms);

// Drops every queued message, the pending quit included.
void platEvents_Clear();

// Key codes are set-1 scan codes with 0x80 for extended keys (0..255); 0 is no key.
int platEvents_VirtualKey(int keyCode);

// What the system's input becomes, for real events and for injected ones alike.
void platEvents_OnKey(tPlatWindow* window, int keyCode, int down);
void platEvents_OnText(tPlatWindow* window, const char* utf8);
void platEvents_OnMouseMove(tPlatWindow* window, int x, int y);
void platEvents_OnMouseButton(tPlatWindow* window, int button, int down, int x,
                              int y); // 1 left, 2 right, 3 middle
