/*
 * Gathers keyboard, mouse and joystick input into one table of key codes and one of axes, which
 * the query functions then read. stdControl_Startup finds the devices and sets the axis ranges,
 * stdControl_Open acquires them, and the axes wanted must be enabled. stdControl_ReadAll then runs
 * once a frame: it measures the frame, applies the waiting events through KeyEvent and stores the
 * raw axis values. Queries answer from that snapshot until the next read and give zero while input
 * is not acquired.
 */
#include "stdControl.h"

#include "stdCore.h"

#include "platEvents.h"
#include "platInput.h"
#include "platWindow.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
bool started;
bool opened;
bool acquired;
bool keyboardSuspended;
// Set by stdControl_ReadAll and cleared by a query that finds something active. It therefore
// depends on what was asked since the read, not on the devices alone.
int idle;
bool cursorHidden;

// Milliseconds a key was down within the current frame. Zero while down is set means held for the
// whole frame, since the time is cleared at each read and a held key sends no new press.
int32_t downTime[STDCONTROL_NUM_KEYS];
int32_t down[STDCONTROL_NUM_KEYS];
// Counts presses since the last read began, so a key tapped and released between two reads is
// still noticed.
int32_t presses[STDCONTROL_NUM_KEYS];

tControlAxis axes[STDCONTROL_NUM_AXES];
int32_t raw[STDCONTROL_NUM_AXES];

bool joyPresent[PLATINPUT_JOYSTICKS];
bool hatPresent[PLATINPUT_JOYSTICKS];
int32_t joyButtons[PLATINPUT_JOYSTICKS];
bool joyInUse[PLATINPUT_JOYSTICKS];
bool anyJoyInUse;
// Besides the base flags, the bit with an axis's own number within its joystick tells ReadJoystick
// to take that axis.
uint32_t joyReadFlags[PLATINPUT_JOYSTICKS];
bool mouseInUse;

// The measured frame runs from previousFrameStart to frameStart, so frameStart is the end of the
// time whose events are being handled.
uint32_t frameStart, previousFrameStart;
int32_t frameLength;
float invFrameLength, msFrameLength;
// The motion reported at the previous read, before smoothing, and not a position.
int32_t previousMouseX, previousMouseY;

constexpr uint32_t BASE_READ_FLAGS = STDCONTROL_JOY_READ_BUTTONS | STDCONTROL_JOY_READ_HAT | STDCONTROL_JOY_READ_CENTRED;

// Without a host clock the time stays 0, which gives frames of no length; the divisions by
// frameLength are guarded for that.
uint32_t Now()
{
    return stdCore_host && stdCore_host->getTimeMs ? stdCore_host->getTimeMs() : 0;
}

// Derives centre, dead zone and scale so that max reads as 1.0. A range of 0 to 65535 gives centre
// 32768 and 32767 steps above it, and a factor of 0.1 gives a dead zone of 3276. Flags are added
// to those already set, so an enabled axis stays enabled.
void SetRange(int axis, int32_t min, int32_t max, float deadZoneFactor)
{
    tControlAxis& a = axes[axis];
    a.flags |= STDCONTROL_AXIS_PRESENT;
    a.min = min;
    a.max = max;
    a.centre = min + (max - min + 1) / 2;
    a.deadZone = static_cast<int32_t>(static_cast<float>(a.max - a.centre) * deadZoneFactor);
    // A range without room above its centre gets scale 0 instead of a division by zero.
    a.scale = a.max != a.centre ? 1.0f / static_cast<float>(a.max - a.centre) : 0.0f;
    if (deadZoneFactor == 0.0f) a.flags |= STDCONTROL_AXIS_NO_DEAD_ZONE;
}

void ProbeJoystick(int j)
{
    tPlatJoyCaps caps{};
    const bool present = platInput_GetJoystickCaps(j, &caps) != 0;
    joyPresent[j] = present;
    hatPresent[j] = present && caps.hasHat;
    // Each joystick has a fixed block of key codes, so the count is capped at the size of that
    // block.
    joyButtons[j] = present ? (caps.buttons < STDCONTROL_JOY_KEYS_EACH ? caps.buttons : STDCONTROL_JOY_KEYS_EACH) : 0;
    for (int a = 0; a < PLATINPUT_JOY_AXES; ++a)
    {
        tControlAxis& axis = axes[STDCONTROL_AXIS_JOY2 * j + a];
        // X and Y are always there on a joystick; the others by what the device says it has.
        if (present && (a < 2 || (caps.axes & (1u << a))))
            SetRange(STDCONTROL_AXIS_JOY2 * j + a, PLATINPUT_JOY_MIN, PLATINPUT_JOY_MAX, 0.1f);
        else
            axis = tControlAxis{};
    }
}

// Takes a joystick out of use but leaves its axes marked present. stdControl_EnableAxis must be
// called again before it is read.
void DropJoystick(int j)
{
    for (int a = 0; a < PLATINPUT_JOY_AXES; ++a)
        axes[STDCONTROL_AXIS_JOY2 * j + a].flags &= ~STDCONTROL_AXIS_ENABLED;
    joyInUse[j] = false;
    anyJoyInUse = joyInUse[0] || joyInUse[1];
    joyReadFlags[j] = BASE_READ_FLAGS;
}

// Turns a timed change into time held within the frame; a repeat of the current state is ignored.
// Take a frame from 100 to 120: a press at 105 stores 120 - 105 = 15, and a release at 115 adds
// -5, leaving 10.
void KeyEvent(int code, bool pressed, uint32_t t)
{
    if (pressed && !down[code])
    {
        down[code] = 1;
        downTime[code] = static_cast<int32_t>(frameStart - t);
        ++presses[code];
    }
    else if (!pressed && down[code])
    {
        down[code] = 0;
        // No time stored means the key was down before the frame began, so it starts from the full
        // length. In the same 20 ms frame, a release at 108 leaves 20 - 12 = 8.
        if (downTime[code] == 0) downTime[code] = frameLength;
        downTime[code] += static_cast<int32_t>(t - frameStart);
    }
}

// Releases a key that has no event time. It still counts as held for a frame's length until the
// next stdControl_ReadAll clears the time.
void LetGo(int code)
{
    down[code] = 0;
    if (downTime[code] == 0) downTime[code] = frameLength;
}

// Does nothing when the state is unchanged. The mouse is taken, and its cursor hidden, just when a
// mouse axis is in use; cursorHidden makes sure the window is told once per change.
void Acquire(bool on)
{
    if (on == acquired) return;
    acquired = on;
    platInput_AcquireKeyboard(on);
    platInput_AcquireMouse(on && mouseInUse);
    if ((on && mouseInUse) != cursorHidden)
    {
        cursorHidden = !cursorHidden;
        platWindow_ShowCursor(cursorHidden ? 0 : 1);
    }
}

bool JoystickIgnored(int j)
{
    return !joyInUse[j] || !joyPresent[j];
}

void ReadJoystick(int j)
{
    tPlatJoyState state{};
    // A failed read takes the joystick out of use instead of leaving old values to be read again.
    if (!platInput_ReadJoystick(j, &state))
    {
        DropJoystick(j);
        return;
    }
    const uint32_t flags = joyReadFlags[j];
    raw[STDCONTROL_AXIS_JOY2 * j + 0] = state.axes[0];
    raw[STDCONTROL_AXIS_JOY2 * j + 1] = state.axes[1];
    for (int a = 2; a < PLATINPUT_JOY_AXES; ++a)
        if (flags & (1u << a)) raw[STDCONTROL_AXIS_JOY2 * j + a] = state.axes[a];
    const int base = STDCONTROL_JOY_BUTTONS + STDCONTROL_JOY_KEYS_EACH * j;
    // Buttons are polled and carry no times, so frameStart stands in. A press stores 0 and a
    // release stores the full frame, so both frames count as held throughout.
    for (int b = 0; b < 8; ++b)
        KeyEvent(base + b, (state.buttons >> b) & 1, frameStart);
    if (flags & STDCONTROL_JOY_READ_HAT)
    {
        const uint32_t h = state.hat;
        const bool centred = h == PLATINPUT_HAT_CENTRED;
        // The four ranges share their end values, so a diagonal holds two keys: 4500 presses both
        // the second and the third.
        KeyEvent(base + STDCONTROL_JOY_HAT_LEFT, h >= 22500 && h <= 31500, frameStart);
        // This direction spans the point where the angle wraps to 0, hence the "or". The centred
        // value is excluded first because a large one would pass the upper test.
        KeyEvent(base + STDCONTROL_JOY_HAT_LEFT + 1, !centred && (h >= 31500 || h <= 4500), frameStart);
        KeyEvent(base + STDCONTROL_JOY_HAT_LEFT + 2, h >= 4500 && h <= 13500, frameStart);
        KeyEvent(base + STDCONTROL_JOY_HAT_LEFT + 3, h >= 13500 && h <= 22500, frameStart);
    }
}

void PollHotPlug()
{
    const uint32_t changed = platInput_PollJoysticks();
    for (int j = 0; j < PLATINPUT_JOYSTICKS; ++j)
        if (changed & (1u << j))
        {
            // Dropping comes first so that the old enabled flags are gone before the new
            // capabilities are read. A joystick plugged in again is present but stays unread until
            // an axis is enabled.
            DropJoystick(j);
            ProbeJoystick(j);
        }
}
} // namespace

int stdControl_Startup()
{
    std::memset(downTime, 0, sizeof downTime);
    std::memset(down, 0, sizeof down);
    std::memset(presses, 0, sizeof presses);
    std::memset(raw, 0, sizeof raw);
    for (tControlAxis& a : axes)
        a = tControlAxis{};
    platInput_Startup();
    for (int j = 0; j < PLATINPUT_JOYSTICKS; ++j)
        ProbeJoystick(j);
    // These ranges set the scale and do not limit the motion: 250 steps in one read give 1.0 and
    // 500 give 2.0.
    SetRange(STDCONTROL_AXIS_MOUSE_X, -250, 250, 0.0f);
    SetRange(STDCONTROL_AXIS_MOUSE_Y, -200, 200, 0.0f);
    SetRange(STDCONTROL_AXIS_MOUSE_WHEEL, -20, 20, 0.0f);
    stdControl_DisableAllAxes();
    // Equal times make the first read measure from startup instead of from zero.
    frameStart = previousFrameStart = Now();
    frameLength = 0;
    invFrameLength = msFrameLength = 0.0f;
    previousMouseX = previousMouseY = 0;
    idle = 0;
    keyboardSuspended = false;
    started = true;
    return 1;
}

// Closing first releases the acquired devices while the platform input is still running.
void stdControl_Shutdown()
{
    if (opened) stdControl_Close();
    platInput_Shutdown();
    started = false;
}

int stdControl_Open()
{
    opened = true;
    Acquire(true);
    return 1;
}

int stdControl_Close()
{
    if (!opened) return 0;
    Acquire(false);
    opened = false;
    return 1;
}

int stdControl_IsOpen()
{
    return opened ? 1 : 0;
}

// Gives the devices up or takes them back without closing, so opened stays set and input can
// resume.
void stdControl_SetActive(int active)
{
    if (opened) Acquire(active != 0);
}

int stdControl_IsAcquired()
{
    return acquired ? 1 : 0;
}

void stdControl_Flush()
{
    frameStart = Now();
    platInput_FlushKeyboard();
    // Just the keyboard's 256 codes are let go here. Mouse buttons are matched to their real state
    // below, and joystick keys keep theirs.
    for (int code = 0; code < 256; ++code)
        if (down[code]) LetGo(code);
    if (mouseInUse)
    {
        platInput_FlushMouse();
        uint8_t buttons[PLATINPUT_MOUSE_BUTTONS];
        platInput_GetMouseButtons(buttons);
        for (int b = 0; b < PLATINPUT_MOUSE_BUTTONS; ++b)
        {
            const int code = STDCONTROL_MOUSE_BUTTONS + b;
            if (buttons[b] && !down[code])
            {
                down[code] = 1;
                ++presses[code];
            }
            else if (!buttons[b] && down[code])
                LetGo(code);
        }
    }
}

void stdControl_DisableAllAxes()
{
    for (tControlAxis& a : axes)
        a.flags &= ~STDCONTROL_AXIS_ENABLED;
    mouseInUse = false;
    for (int j = 0; j < PLATINPUT_JOYSTICKS; ++j)
    {
        joyInUse[j] = false;
        joyReadFlags[j] = BASE_READ_FLAGS;
    }
    anyJoyInUse = false;
    // The mouse is given up at once, while the keyboard stays acquired.
    if (acquired) platInput_AcquireMouse(0);
}

int stdControl_EnableAxis(int axis)
{
    if (axis < 0 || axis >= STDCONTROL_NUM_AXES || !(axes[axis].flags & STDCONTROL_AXIS_PRESENT)) return 0;
    axes[axis].flags |= STDCONTROL_AXIS_ENABLED;
    // The mouse axes come after the joysticks' in the table. Enabling one of them turns on reading
    // for the whole mouse, buttons included.
    if (axis >= STDCONTROL_AXIS_MOUSE_X)
    {
        mouseInUse = true;
        if (acquired) platInput_AcquireMouse(1);
    }
    else
    {
        // The quotient is the joystick and the remainder its axis, which becomes the bit in its
        // read flags.
        const int j = axis / STDCONTROL_AXIS_JOY2;
        joyInUse[j] = true;
        anyJoyInUse = true;
        joyReadFlags[j] |= 1u << (axis % STDCONTROL_AXIS_JOY2);
    }
    return 1;
}

// The axis then reads as 0, but its device stays in use, so the buttons go on working.
void stdControl_DisableAxis(int axis)
{
    if (axis >= 0 && axis < STDCONTROL_NUM_AXES) axes[axis].flags &= ~STDCONTROL_AXIS_ENABLED;
}

tControlJoystick stdControl_GetJoystick(int joystick)
{
    if (joystick < 0 || joystick >= PLATINPUT_JOYSTICKS || !joyPresent[joystick]) return {};
    return {1, joyButtons[joystick], hatPresent[joystick] ? 1 : 0};
}

const tControlAxis* stdControl_GetAxisRecord(int axis)
{
    return axis >= 0 && axis < STDCONTROL_NUM_AXES ? &axes[axis] : nullptr;
}

void stdControl_SetAxisNoDeadZone(int axis, int on)
{
    if (axis < 0 || axis >= STDCONTROL_NUM_AXES) return;
    if (on)
        axes[axis].flags |= STDCONTROL_AXIS_NO_DEAD_ZONE;
    else if (axes[axis].deadZone)
        axes[axis].flags &= ~STDCONTROL_AXIS_NO_DEAD_ZONE;
}

void stdControl_ReadAll()
{
    // A skipped read leaves previousFrameStart alone, so the first read after a pause measures the
    // whole pause as one frame.
    if (!acquired) return;
    // Times and press counts belong to one frame and start again here. The down table is kept,
    // because a held key sends no further event to say so.
    std::memset(downTime, 0, sizeof downTime);
    std::memset(presses, 0, sizeof presses);
    idle = 1;
    frameStart = Now();
    frameLength = static_cast<int32_t>(frameStart - previousFrameStart);
    invFrameLength = frameLength ? 1.0f / static_cast<float>(frameLength) : 0.0f;
    msFrameLength = frameLength ? 1000.0f / static_cast<float>(frameLength) : 0.0f;
    std::memset(raw, 0, sizeof raw);

    if (!keyboardSuspended)
    {
        tPlatInputEvent events[PLATINPUT_BUFFER_SIZE];
        int overflow = 0;
        const int n = platInput_ReadKeyboard(events, PLATINPUT_BUFFER_SIZE, &overflow);
        for (int i = 0; i < n; ++i)
            KeyEvent(events[i].code & 0xFF, events[i].down != 0, events[i].timeMs);
        // Events were lost, so the real state decides. A key found down counts as pressed once and
        // held for the whole frame, and one found up is released at frameStart.
        if (overflow)
        {
            uint8_t state[256];
            platInput_GetKeyboardState(state);
            for (int code = 0; code < 256; ++code)
            {
                const bool isDown = state[code] != 0;
                if (isDown == (down[code] != 0)) continue;
                if (isDown)
                {
                    down[code] = 1;
                    downTime[code] = 0;
                    ++presses[code];
                }
                else
                    KeyEvent(code, false, frameStart);
            }
        }
    }

    // Device changes are handled before the joysticks are read, so a removed one is already out of
    // use.
    PollHotPlug();
    if (anyJoyInUse)
        for (int j = 0; j < PLATINPUT_JOYSTICKS; ++j)
            if (!JoystickIgnored(j)) ReadJoystick(j);

    if (mouseInUse)
    {
        int32_t dx = 0, dy = 0, wheel = 0;
        platInput_ReadMouseMotion(&dx, &dy, &wheel);
        int32_t x = dx, y = dy;
        // At high frame rates the mouse reports in bursts; halving over two frames smooths them.
        if (frameLength < STDCONTROL_MOUSE_SPREAD_MS)
        {
            // A motion of 10 followed by 0 gives 5 now and 5 at the next read, so the total is
            // kept.
            x = (dx + previousMouseX) >> 1;
            y = (dy + previousMouseY) >> 1;
        }
        // The unsmoothed motion is stored. Storing x and y would spread one movement over many
        // reads instead of two.
        previousMouseX = dx;
        previousMouseY = dy;
        raw[STDCONTROL_AXIS_MOUSE_X] = x;
        raw[STDCONTROL_AXIS_MOUSE_Y] = y;
        raw[STDCONTROL_AXIS_MOUSE_WHEEL] = wheel;
        tPlatInputEvent events[PLATINPUT_BUFFER_SIZE];
        int overflow = 0;
        const int n = platInput_ReadMouseButtons(events, PLATINPUT_BUFFER_SIZE, &overflow);
        for (int i = 0; i < n; ++i)
            if (events[i].code >= 0 && events[i].code < PLATINPUT_MOUSE_BUTTONS)
                KeyEvent(STDCONTROL_MOUSE_BUTTONS + events[i].code, events[i].down != 0, events[i].timeMs);
        if (overflow)
        {
            uint8_t buttons[PLATINPUT_MOUSE_BUTTONS];
            platInput_GetMouseButtons(buttons);
            for (int b = 0; b < PLATINPUT_MOUSE_BUTTONS; ++b)
            {
                const int code = STDCONTROL_MOUSE_BUTTONS + b;
                if ((buttons[b] != 0) == (down[code] != 0)) continue;
                if (buttons[b])
                {
                    down[code] = 1;
                    downTime[code] = 0;
                    ++presses[code];
                }
                else
                    KeyEvent(code, false, frameStart);
            }
        }
    }
    // The next frame begins exactly where this one ended, so no time is lost between reads.
    previousFrameStart = frameStart;
}

void stdControl_PostRead() {}

float stdControl_GetAxis(int axis)
{
    if (!acquired || axis < 0 || axis >= STDCONTROL_NUM_AXES) return 0.0f;
    const tControlAxis& a = axes[axis];
    if (!(a.flags & STDCONTROL_AXIS_ENABLED)) return 0.0f;
    const int32_t r = raw[axis] - a.centre;
    if (r == 0) return 0.0f;
    // The dead zone cuts but does not shift. With the range 0 to 65535, an offset of 3000 gives 0,
    // while 4000 gives about 0.122 and not a value counted from the zone's edge.
    if (!(a.flags & STDCONTROL_AXIS_NO_DEAD_ZONE) && a.deadZone && std::abs(r) < a.deadZone) return 0.0f;
    const float v = a.scale * static_cast<float>(r);
    if (std::fabs(v) <= 0.00001f) return 0.0f;
    idle = 0;
    return v;
}

// Gives the offset from the centre without scale or dead zone, so even a small joystick drift
// clears idle here.
int stdControl_GetAxisRaw(int axis)
{
    if (!acquired || axis < 0 || axis >= STDCONTROL_NUM_AXES) return 0;
    if (!(axes[axis].flags & STDCONTROL_AXIS_ENABLED)) return 0;
    const int32_t r = raw[axis] - axes[axis].centre;
    if (r) idle = 0;
    return r;
}

float stdControl_GetKeyDownFraction(int code)
{
    if (!acquired || keyboardSuspended || code < 0 || code >= STDCONTROL_NUM_KEYS) return 0.0f;
    // A read at the very moment of the previous one has a frame of no length: a held key then
    // counts as held for all of it rather than dividing by zero.
    if (frameLength <= 0)
    {
        if (!down[code]) return 0.0f;
        idle = 0;
        return 1.0f;
    }
    int32_t t = downTime[code];
    // Resolves the meaning of zero: the full frame for a held key, nothing for one that is up.
    // With a 20 ms frame, a stored 10 gives 0.5.
    if (t == 0) t = down[code] ? frameLength : 0;
    // An event stamped before the frame began could give more than the frame, and one stamped
    // after frameStart a negative time, so the result is kept within 0 to 1.
    if (t > frameLength) t = frameLength;
    if (t <= 0) return 0.0f;
    idle = 0;
    return static_cast<float>(t) * invFrameLength;
}

int stdControl_GetKey(int code, int* pressCount)
{
    if (!acquired || keyboardSuspended || code < 0 || code >= STDCONTROL_NUM_KEYS)
    {
        if (pressCount) *pressCount = 0;
        return 0;
    }
    // Adds to the caller's count, so the presses of several codes can be summed; the caller must
    // set it to 0 first. A tap within one frame shows up here although the returned state is
    // already 0.
    if (pressCount) *pressCount += presses[code];
    if (down[code]) idle = 0;
    return down[code];
}

int stdControl_IsIdle()
{
    return idle;
}

void stdControl_SuspendKeyboard(int suspended)
{
    // Must be worked out before the flag is overwritten, as the steps below belong just to the
    // change from suspended to resumed.
    const bool resumed = keyboardSuspended && !suspended;
    keyboardSuspended = suspended != 0;
    if (!resumed) return;
    // What was typed meanwhile belonged to the chat line: its key events are dropped unread, so none of
    // them acts as a control and none fills the buffer that the keys pressed from now on need. A key
    // held since before goes on being held until it is let go; one pressed meanwhile (the Enter that
    // closed the line) counts only when it is pressed again.
    platInput_FlushKeyboard();
    uint8_t state[256];
    platInput_GetKeyboardState(state);
    for (int code = 0; code < 256; ++code)
        if (down[code] && !state[code]) LetGo(code);
}

int stdControl_ShowCursor(int show)
{
    return platWindow_ShowCursor(show);
}

// Answers 1 with a result of 0 for the menu key and screen saver commands, marking them as
// handled; other messages return 0 and leave result untouched.
int stdControl_FilterSysCommand(tPlatWindow*, uint32_t message, uintptr_t wParam, intptr_t, intptr_t* result)
{
    if (message != PLATMSG_SYSCOMMAND || (wParam != PLATSC_KEYMENU && wParam != PLATSC_SCREENSAVE)) return 0;
    if (result) *result = 0;
    return 1;
}
