/*
 * Collects keyboard, mouse and game controller input for callers that read it when they choose.
 * The platInput_On* handlers record key and button changes in a state table and, while the device
 * is acquired, in a buffer of timed events; mouse motion and wheel steps are summed instead.
 * Handlers and readers first check the focus, so its loss releases everything before either goes
 * on. Controllers are not buffered: they are found by polling and read directly from SDL. Nothing
 * is locked, so all calls belong on one thread.
 */
#include "platInput.h"

#include "platTest.h"
#include "platWindow.h"

#include <SDL.h>

#include <cstring>

namespace
{
// Events in order of arrival, the oldest at index 0. When it is full the newest are dropped, not
// the oldest, and overflow tells the reader to fall back on the state table.
struct tBuffer
{
    tPlatInputEvent events[PLATINPUT_BUFFER_SIZE];
    int count;
    bool overflow;

    void Push(int code, int down)
    {
        if (count == PLATINPUT_BUFFER_SIZE)
        {
            overflow = true;
            return;
        }
        events[count++] = {code, down, platTest_TimeMs()};
    }

    // Moves up to max events out and closes the gap. With 5 waiting and max 3, three are copied
    // and the last two move to the front. A negative max takes none. The overflow flag is reset
    // even if lost is null.
    int Take(tPlatInputEvent* out, int max, int* lost)
    {
        const int n = max < count ? (max < 0 ? 0 : max) : count;
        std::memcpy(out, events, sizeof(tPlatInputEvent) * static_cast<size_t>(n));
        // The two ranges can overlap, which memcpy does not allow.
        std::memmove(events, events + n, sizeof(tPlatInputEvent) * static_cast<size_t>(count - n));
        count -= n;
        if (lost) *lost = overflow ? 1 : 0;
        overflow = false;
        return n;
    }

    void Clear()
    {
        count = 0;
        overflow = false;
    }
};

bool started;
// Kept apart from started, because keyboard and mouse work without the controller subsystem.
bool controllersStarted;
bool wasForeground = true;

bool keyboardAcquired;
tBuffer keyboard;
// 0x80 for a key that is down, 0 for up. Kept up to date even while the keyboard is not acquired.
uint8_t keyState[256];

bool mouseAcquired;
tBuffer mouse;
uint8_t mouseState[PLATINPUT_MOUSE_BUTTONS];
// Movement summed since the last read, not a position.
int32_t mouseDx, mouseDy, mouseWheel;

// A null entry is a free slot. A controller keeps its slot while it stays attached, whatever
// happens to the others.
SDL_GameController* controllers[PLATINPUT_JOYSTICKS];

// The controller's buttons in the order a joystick numbers them: the four face buttons, the
// shoulders, back and start first, since only the first eight are read.
constexpr SDL_GameControllerButton BUTTONS[PLATINPUT_JOY_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,        SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_GUIDE};

// X and Y the left stick, Z and R the right one, U and V the triggers.
constexpr SDL_GameControllerAxis AXES[PLATINPUT_JOY_AXES] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

// Losing the focus lets go of everything at once; the readers learn of it as of an overflow and read
// the (all released) state.
void CheckFocus()
{
    const bool foreground = platInput_IsForeground() != 0;
    // Acts only on the change from foreground to background, so repeated calls in the background
    // do not raise the overflow again.
    if (wasForeground && !foreground)
    {
        std::memset(keyState, 0, sizeof keyState);
        std::memset(mouseState, 0, sizeof mouseState);
        keyboard.Clear();
        mouse.Clear();
        // Has to follow Clear, which resets the flag. A device that is not acquired has no reader
        // to tell.
        keyboard.overflow = keyboardAcquired;
        mouse.overflow = mouseAcquired;
        mouseDx = mouseDy = mouseWheel = 0;
    }
    wasForeground = foreground;
}

// Compares instance ids, which stay with a controller while it is connected; SDL's device indexes
// shift as others come and go. Gives -1 if no slot holds it.
int SlotOf(SDL_JoystickID id)
{
    for (int i = 0; i < PLATINPUT_JOYSTICKS; ++i)
        if (controllers[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controllers[i])) == id) return i;
    return -1;
}
} // namespace

// Returns 1 even if the controller subsystem fails to start; the joystick calls then find nothing.
int platInput_Startup()
{
    if (started) return 1;
    controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(mouseState, 0, sizeof mouseState);
    keyboard.Clear();
    mouse.Clear();
    mouseDx = mouseDy = mouseWheel = 0;
    wasForeground = platInput_IsForeground() != 0;
    started = true;
    platInput_PollJoysticks();
    return 1;
}

// Controllers are closed before their subsystem is shut down, and releasing the mouse also ends
// relative mode.
void platInput_Shutdown()
{
    if (!started) return;
    for (SDL_GameController*& c : controllers)
        if (c)
        {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    platInput_AcquireMouse(0);
    keyboardAcquired = false;
    if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllersStarted = false;
    started = false;
}

// With no window there is no focus to lose, so that counts as foreground.
int platInput_IsForeground()
{
    return !platWindow_First() || platWindow_GetActive() ? 1 : 0;
}

// Buffered events are dropped on acquiring as well as on releasing, so a reader never gets those
// from an earlier acquisition.
void platInput_AcquireKeyboard(int on)
{
    keyboardAcquired = on != 0;
    keyboard.Clear();
}

int platInput_ReadKeyboard(tPlatInputEvent* events, int max, int* overflow)
{
    CheckFocus();
    return keyboard.Take(events, max, overflow);
}

void platInput_GetKeyboardState(uint8_t state[256])
{
    CheckFocus();
    std::memcpy(state, keyState, sizeof keyState);
}

void platInput_FlushKeyboard()
{
    CheckFocus();
    keyboard.Clear();
}

// Asking for the state already in force changes nothing, so pending events and motion survive a
// repeated call.
void platInput_AcquireMouse(int on)
{
    if ((on != 0) == mouseAcquired) return;
    mouseAcquired = on != 0;
    mouse.Clear();
    mouseDx = mouseDy = mouseWheel = 0;
    if (platWindow_IsStarted()) SDL_SetRelativeMouseMode(mouseAcquired ? SDL_TRUE : SDL_FALSE);
}

void platInput_ReadMouseMotion(int32_t* dx, int32_t* dy, int32_t* wheel)
{
    CheckFocus();
    *dx = mouseDx;
    *dy = mouseDy;
    *wheel = mouseWheel;
    // Each movement is handed out once: motions of 3 and 4 read as 7, and the next read gives 0.
    mouseDx = mouseDy = mouseWheel = 0;
}

int platInput_ReadMouseButtons(tPlatInputEvent* events, int max, int* overflow)
{
    CheckFocus();
    return mouse.Take(events, max, overflow);
}

void platInput_GetMouseButtons(uint8_t state[PLATINPUT_MOUSE_BUTTONS])
{
    CheckFocus();
    std::memcpy(state, mouseState, sizeof mouseState);
}

void platInput_FlushMouse()
{
    CheckFocus();
    mouse.Clear();
    mouseDx = mouseDy = mouseWheel = 0;
}

// Returns a mask with bit i set for each slot that lost or gained a controller; slots 0 and 2
// changing gives 5.
uint32_t platInput_PollJoysticks()
{
    if (!controllersStarted) return 0;
    SDL_GameControllerUpdate();
    uint32_t changed = 0;
    // Detached controllers go first, so their slots are free for the new ones below.
    for (int i = 0; i < PLATINPUT_JOYSTICKS; ++i)
        if (controllers[i] && !SDL_GameControllerGetAttached(controllers[i]))
        {
            SDL_GameControllerClose(controllers[i]);
            controllers[i] = nullptr;
            changed |= 1u << i;
        }
    const int count = SDL_NumJoysticks();
    for (int d = 0; d < count; ++d)
    {
        if (!SDL_IsGameController(d) || SlotOf(SDL_JoystickGetDeviceInstanceID(d)) >= 0) continue;
        int slot = 0;
        while (slot < PLATINPUT_JOYSTICKS && controllers[slot])
            ++slot;
        // All slots are taken; further controllers wait until a later poll finds one free.
        if (slot == PLATINPUT_JOYSTICKS) break;
        controllers[slot] = SDL_GameControllerOpen(d);
        // If opening fails, the slot stays empty and unreported, and the next poll tries again.
        if (controllers[slot]) changed |= 1u << slot;
    }
    return changed;
}

int platInput_GetJoystickCaps(int slot, tPlatJoyCaps* caps)
{
    if (slot < 0 || slot >= PLATINPUT_JOYSTICKS || !controllers[slot]) return 0;
    caps->buttons = PLATINPUT_JOY_BUTTONS;
    caps->axes = 0;
    for (int a = 0; a < PLATINPUT_JOY_AXES; ++a)
        if (SDL_GameControllerHasAxis(controllers[slot], AXES[a])) caps->axes |= 1u << a;
    // The up direction stands for the whole directional pad.
    caps->hasHat = SDL_GameControllerHasButton(controllers[slot], SDL_CONTROLLER_BUTTON_DPAD_UP) ? 1 : 0;
    return 1;
}

int platInput_ReadJoystick(int slot, tPlatJoyState* state)
{
    if (slot < 0 || slot >= PLATINPUT_JOYSTICKS || !controllers[slot]) return 0;
    SDL_GameController* c = controllers[slot];
    SDL_GameControllerUpdate();
    // Leaves the closing to platInput_PollJoysticks, which also reports the change.
    if (!SDL_GameControllerGetAttached(c)) return 0;
    for (int a = 0; a < PLATINPUT_JOY_AXES; ++a)
    {
        // Axes come out unsigned: a centred stick gives 32768, its ends 0 and 65535, and a fully
        // pulled trigger 65534.
        const int32_t v = SDL_GameControllerGetAxis(c, AXES[a]);
        // Sticks span -32768..32767; triggers rest at 0 and reach 32767, as a throttle rests at its
        // low end.
        state->axes[a] = a < 4 ? v + 32768 : v * 2;
    }
    state->buttons = 0;
    for (int b = 0; b < PLATINPUT_JOY_BUTTONS; ++b)
        if (SDL_GameControllerGetButton(c, BUTTONS[b])) state->buttons |= 1u << b;
    const bool up = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    const bool down = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool left = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool right = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // Opposite directions held together cancel out.
    const int x = (right ? 1 : 0) - (left ? 1 : 0), y = (up ? 1 : 0) - (down ? 1 : 0);
    // Hundredths of a degree clockwise from up, by x + 1 and then y + 1. Right and up together
    // give [2][2], 4500; left alone gives [0][1], 27000.
    static constexpr uint32_t ANGLE[3][3] = {{22500, 27000, 31500}, {18000, PLATINPUT_HAT_CENTRED, 0}, {13500, 9000, 4500}};
    state->hat = ANGLE[x + 1][y + 1];
    return 1;
}

// Ignores key codes outside 1 to 255 and anything that arrives in the background. The state table
// changes even when the keyboard is not acquired; only the event is then left out.
void platInput_OnKey(int keyCode, int down)
{
    CheckFocus();
    if (keyCode <= 0 || keyCode > 255 || !wasForeground) return;
    // The system repeats a held key; the device reports only changes.
    if ((keyState[keyCode] != 0) == (down != 0)) return;
    keyState[keyCode] = down ? 0x80 : 0;
    if (keyboardAcquired) keyboard.Push(keyCode, down != 0);
}

void platInput_OnMouseButton(int button, int down)
{
    CheckFocus();
    if (button < 0 || button >= PLATINPUT_MOUSE_BUTTONS || !wasForeground) return;
    // Without a change there is no event, so a release whose press was wiped by a loss of focus is
    // dropped.
    if ((mouseState[button] != 0) == (down != 0)) return;
    mouseState[button] = down ? 0x80 : 0;
    if (mouseAcquired) mouse.Push(button, down != 0);
}

// Counted only while acquired and in the foreground, so a new acquisition starts from zero.
void platInput_OnMouseMotion(int dx, int dy)
{
    CheckFocus();
    if (!mouseAcquired || !wasForeground) return;
    mouseDx += dx;
    mouseDy += dy;
}

void platInput_OnMouseWheel(int steps)
{
    CheckFocus();
    if (!mouseAcquired || !wasForeground) return;
    mouseWheel += steps;
}
