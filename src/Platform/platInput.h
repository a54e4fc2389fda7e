#pragma once
// The input devices as the input module reads them, once per frame: the keyboard and the mouse
// buttons as small buffers of timed events (with the whole state for when a buffer overflowed), the
// mouse's motion summed since the last read, and up to two game controllers read as joysticks with
// six axes, buttons and a hat. Keys and mouse buttons come from the same events the window message
// queue is made of (real ones and the test hooks' injected ones), so one key table serves both.
//
// While the program has windows and none of them is active, the devices deliver nothing: every held
// key and button is let go and later events are dropped until a window is active again.

#include <cstdint>

constexpr int PLATINPUT_BUFFER_SIZE = 32;
constexpr int PLATINPUT_MOUSE_BUTTONS = 4; // left, right, middle, fourth
constexpr int PLATINPUT_JOYSTICKS = 2;
constexpr int PLATINPUT_JOY_AXES = 6;        // X, Y, Z, R, U, V
constexpr int PLATINPUT_JOY_BUTTONS = 11;    // what a game controller has besides its pad
constexpr int32_t PLATINPUT_JOY_MIN = 0;     // every axis reads 0..65535, centred at 32768
constexpr int32_t PLATINPUT_JOY_MAX = 65535;
constexpr uint32_t PLATINPUT_HAT_CENTRED = 65535;

// One buffered event: a key code (1..255) or a mouse button (0..3), pressed or released, and the
// milliseconds at which it happened (the clock of platTest_TimeMs).
struct tPlatInputEvent
{
    int32_t code;
    int32_t down;
    uint32_t timeMs;
};

struct tPlatJoyCaps
{
    int32_t buttons;
    uint32_t axes; // bit n: axis n (X, Y, Z, R, U, V) is present
    int32_t hasHat;
};

struct tPlatJoyState
{
    int32_t axes[PLATINPUT_JOY_AXES];
    uint32_t buttons;  // bit n: button n + 1 is down
    uint32_t hat;      // hundredths of degrees clockwise from forward, or PLATINPUT_HAT_CENTRED
};

int platInput_Startup();
void platInput_Shutdown();

// 1 while the program has no window or one of its windows is active.
int platInput_IsForeground();

// The keyboard: events are kept only while acquired. Read takes up to max events in order and
// reports through *overflow that events were lost (the buffer filled, or the focus went away), so
// that the caller corrects its state from GetKeyboardState (nonzero bytes for keys down).
void platInput_AcquireKeyboard(int on);
int platInput_ReadKeyboard(tPlatInputEvent* events, int max, int* overflow);
void platInput_GetKeyboardState(uint8_t state[256]);
void platInput_FlushKeyboard();

// The mouse: acquiring hides the cursor and takes relative motion from the window system.
void platInput_AcquireMouse(int on);
// The motion summed since the last call, then cleared.
void platInput_ReadMouseMotion(int32_t* dx, int32_t* dy, int32_t* wheel);
int platInput_ReadMouseButtons(tPlatInputEvent* events, int max, int* overflow);
void platInput_GetMouseButtons(uint8_t state[PLATINPUT_MOUSE_BUTTONS]);
void platInput_FlushMouse();

// Game controllers, hot-plugged: a poll opens newly attached controllers into free slots and closes
// removed ones; it returns a bit per slot whose controller changed.
uint32_t platInput_PollJoysticks();
// 0 when the slot holds no controller.
int platInput_GetJoystickCaps(int slot, tPlatJoyCaps* caps);
int platInput_ReadJoystick(int slot, tPlatJoyState* state);

// What the system's input becomes (platEvents and the test hooks call these).
void platInput_OnKey(int keyCode, int down);
void platInput_OnMouseButton(int button, int down); // 0 left, 1 right, 2 middle, 3 fourth
void platInput_OnMouseMotion(int dx, int dy);
void platInput_OnMouseWheel(int steps);
