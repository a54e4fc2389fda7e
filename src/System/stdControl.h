#pragma once
// Input devices: the keyboard, the mouse and up to two joysticks, read once per frame into one space
// of key codes and one set of fifteen axes. Callers ask per frame whether a key is down, how often it
// was pressed, for what part of the frame it was held, and where each axis stands; every query
// answers 0 while the module is not acquired (closed, inactive window, menus).

#include <cstdint>

struct tPlatWindow;

// Key codes: 0..255 keyboard scan codes (0x80 for extended keys), then twelve per joystick (buttons 1
// to 8, then the hat pushed left, forward, right and back), then four mouse buttons.
constexpr int STDCONTROL_NUM_KEYS = 284;
constexpr int STDCONTROL_JOY_BUTTONS = 256;
constexpr int STDCONTROL_JOY_KEYS_EACH = 12;
constexpr int STDCONTROL_JOY_HAT_LEFT = 8; // + forward 9, right 10, back 11
constexpr int STDCONTROL_MOUSE_BUTTONS = 280;

// Axes: joystick 1 X, Y, Z, R, U, V; the same for joystick 2; mouse X, Y and wheel.
constexpr int STDCONTROL_NUM_AXES = 15;
constexpr int STDCONTROL_AXIS_JOY2 = 6;
constexpr int STDCONTROL_AXIS_MOUSE_X = 12;
constexpr int STDCONTROL_AXIS_MOUSE_Y = 13;
constexpr int STDCONTROL_AXIS_MOUSE_WHEEL = 14;

constexpr uint32_t STDCONTROL_AXIS_PRESENT = 0x1;
constexpr uint32_t STDCONTROL_AXIS_ENABLED = 0x2;
constexpr uint32_t STDCONTROL_AXIS_NO_DEAD_ZONE = 0x8;

// Joystick read flags: the axes by bit (X 0x1 .. V 0x20), the hat, the buttons, centred values.
constexpr uint32_t STDCONTROL_JOY_READ_HAT = 0x40;
constexpr uint32_t STDCONTROL_JOY_READ_BUTTONS = 0x80;
constexpr uint32_t STDCONTROL_JOY_READ_CENTRED = 0x400;

constexpr int STDCONTROL_MOUSE_SPREAD_MS = 25; // shorter frames spread mouse motion over two

// Keyboard scan codes the engine's default bindings and the game's hot keys name.
enum : int
{
    STDKEY_ESCAPE = 0x01, STDKEY_1 = 0x02, STDKEY_0 = 0x0B, STDKEY_MINUS = 0x0C, STDKEY_EQUALS = 0x0D,
    STDKEY_BACK = 0x0E, STDKEY_TAB = 0x0F, STDKEY_Q = 0x10, STDKEY_W = 0x11, STDKEY_E = 0x12, STDKEY_R = 0x13,
    STDKEY_T = 0x14, STDKEY_LBRACKET = 0x1A, STDKEY_RBRACKET = 0x1B, STDKEY_RETURN = 0x1C, STDKEY_LCONTROL = 0x1D,
    STDKEY_A = 0x1E, STDKEY_S = 0x1F, STDKEY_D = 0x20, STDKEY_F = 0x21, STDKEY_G = 0x22, STDKEY_SEMICOLON = 0x27,
    STDKEY_APOSTROPHE = 0x28, STDKEY_GRAVE = 0x29, STDKEY_LSHIFT = 0x2A, STDKEY_Z = 0x2C, STDKEY_X = 0x2D,
    STDKEY_C = 0x2E, STDKEY_V = 0x2F, STDKEY_PERIOD = 0x34, STDKEY_SLASH = 0x35, STDKEY_RSHIFT = 0x36,
    STDKEY_LMENU = 0x38, STDKEY_SPACE = 0x39, STDKEY_CAPITAL = 0x3A, STDKEY_F9 = 0x43, STDKEY_NUMPAD7 = 0x47,
    STDKEY_NUMPAD8 = 0x48, STDKEY_NUMPAD9 = 0x49, STDKEY_NUMPAD4 = 0x4B, STDKEY_NUMPAD5 = 0x4C,
    STDKEY_NUMPAD6 = 0x4D, STDKEY_ADD = 0x4E, STDKEY_NUMPAD1 = 0x4F, STDKEY_NUMPAD2 = 0x50, STDKEY_NUMPAD3 = 0x51,
    STDKEY_NUMPAD0 = 0x52, STDKEY_F11 = 0x57, STDKEY_F12 = 0x58, STDKEY_RCONTROL = 0x9D, STDKEY_RMENU = 0xB8,
    STDKEY_HOME = 0xC7, STDKEY_UP = 0xC8, STDKEY_PRIOR = 0xC9, STDKEY_LEFT = 0xCB, STDKEY_RIGHT = 0xCD,
    STDKEY_DOWN = 0xD0, STDKEY_NEXT = 0xD1,
};

struct tControlAxis
{
    uint32_t flags; // STDCONTROL_AXIS_ flags
    int32_t min, max;
    int32_t centre;
    int32_t deadZone;
    float scale;
};

int stdControl_Startup();
void stdControl_Shutdown();
int stdControl_Open();
int stdControl_Close();
int stdControl_IsOpen();
void stdControl_SetActive(int active);
int stdControl_IsAcquired();
void stdControl_Flush();

void stdControl_DisableAllAxes();
int stdControl_EnableAxis(int axis);
void stdControl_DisableAxis(int axis);
const tControlAxis* stdControl_GetAxisRecord(int axis); // null outside 0..14

// What is known of joystick 0 or 1: there at all, its buttons (at most eight count as keys) and its hat.
struct tControlJoystick
{
    int32_t present;
    int32_t buttons;
    int32_t hasHat;
};
// All zero for an absent joystick or another number.
tControlJoystick stdControl_GetJoystick(int joystick);
void stdControl_SetAxisNoDeadZone(int axis, int on);

void stdControl_ReadAll();
void stdControl_PostRead();

float stdControl_GetAxis(int axis);
int stdControl_GetAxisRaw(int axis);
float stdControl_GetKeyDownFraction(int code);
int stdControl_GetKey(int code, int* presses);

// Set at every read and cleared by any query that finds input: 1 when the last frame saw none.
int stdControl_IsIdle();
// The game's chat entry takes the keyboard: keys read as up and its events are left unread; they are
// dropped when it gives the keyboard back.
void stdControl_SuspendKeyboard(int suspended);

int stdControl_ShowCursor(int show);
// A window-message handler that keeps the system menu key and the screen saver from breaking in.
int stdControl_FilterSysCommand(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                intptr_t* result);
