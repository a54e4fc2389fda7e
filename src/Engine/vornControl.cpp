/*
 * Maps keys, buttons and axes to numbered game functions and turns device state into values the
 * game can read. Each function owns a small packed list of bindings, filled from the defaults,
 * from a configuration file or by single bind calls, and the read functions combine that list into
 * one number. Startup must come before binding, since it sets which functions accept bindings, and
 * Open before Tick does any work. Tick measures how long the player has been idle, switches to and
 * from the orbit camera, then reads the devices and offers the input to the registered handlers in
 * order.
 */
#include "vornControl.h"

#include "vornCamera.h"
#include "vornMusic.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornScan.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdControl.h"

#include "stdConffile.h"

#include <cstdlib>
#include <cstring>

// Indexed by function number, so the order has to match the VORNCONTROL_ constants. The extra last
// entry stands at the index equal to the function count and is not reached by
// vornControl_EnumBindings.
const char* const vornControl_functionNames[VORNCONTROL_NUM_FUNCTIONS + 1] = {
    "FORWARD",     "TURN",        "SLIDE",       "SLIDETOGGLE", "JUMP",        "DUCK",        "FAST",
    "SLOW",        "PITCH",       "CENTER",      "FIRE1",       "FIRE2",       "ACTIVATE",    "SELECT1",
    "SELECT2",     "SELECT3",     "SELECT4",     "SELECT5",     "SELECT6",     "SELECT7",     "SELECT8",
    "SELECT9",     "SELECT0",     "GAMESAVE",    "DEBUG",       "NEXTINV",     "PREVINV",     "USEINV",
    "NEXTWEAPON",  "PREVWEAPON",  "NEXTSKILL",   "PREVSKILL",   "USESKILL",    "MAP",         "INCREASE",
    "DECREASE",    "MLOOK",       "CAMERAMODE",  "TALK",        "GAMMA",       "SCREENSHOT",  "TALLY",
    "ACTIVATE0",   "ACTIVATE1",   "ACTIVATE2",   "ACTIVATE3",   "ACTIVATE4",   "ACTIVATE5",   "ACTIVATE6",
    "ACTIVATE7",   "ACTIVATE8",   "ACTIVATE9",   "ACTIVATE10",  "ACTIVATE11",  "ACTIVATE12",  "ACTIVATE13",
    "ACTIVATE14",  "ACTIVATE15",  "ACTIVATE16",  "ACTIVATE17",  "ACTIVATE18",  "ACTIVATE19",  "ACTIVATE20",
    "ACTIVATE21",  "ACTIVATE22",  "ACTIVATE23",  "ACTIVATE24",  "ACTIVATE25",  "ACTIVATE26",  "ACTIVATE27",
    "ACTIVATE28",  "ACTIVATE29",  "ACTIVATE30",  "ACTIVATE31",  "MAXFUNCTIONS"};

// Saved as the first line of the bindings file and restored from it. Skipped tests it on each
// read, so switching the joystick off takes effect without touching the bindings.
uint32_t vornControl_flags;
uint32_t vornControl_respawnPromptTime;

namespace
{
// Live bindings fill slots 0 to count - 1 without gaps, and flags decide whether new ones are
// accepted.
struct tFunction
{
    uint32_t flags;
    int32_t count;
    vornControlBinding bindings[VORNCONTROL_MAX_BINDINGS];
};

bool started;
bool opened;
tFunction functions[VORNCONTROL_NUM_FUNCTIONS];
// Called in the order they were added; the first to return non-zero keeps the later ones from
// running that tick.
vornControlHandlerFn handlers[VORNCONTROL_MAX_HANDLERS];
int handlerCount;
// Milliseconds without input, summed from the frame times passed to vornControl_Tick.
uint32_t idleTime;

bool ValidFunction(int function)
{
    return function >= 0 && function < VORNCONTROL_NUM_FUNCTIONS;
}

bool IsJoystickAxis(int axis)
{
    return axis >= 0 && axis < STDCONTROL_AXIS_MOUSE_X;
}

// Key codes share one number range: keyboard first, then joystick buttons, then mouse buttons.
// Axis codes are a separate range, with the joystick axes below the mouse axes, so a code means
// nothing until the binding's kind is known.
bool IsJoystickKey(int code)
{
    return code >= STDCONTROL_JOY_BUTTONS && code < STDCONTROL_MOUSE_BUTTONS;
}

// Bindings of joystick axes and buttons, while the joystick is switched off.
bool Skipped(const vornControlBinding& b)
{
    if (!(vornControl_flags & VORNCONTROL_JOYSTICK_OFF)) return false;
    return (b.flags & VORNCONTROL_BIND_AXIS) ? IsJoystickAxis(b.code) : IsJoystickKey(b.code);
}

// Closes the gap and keeps the order of the rest. Pointers handed out by the bind calls or
// vornControl_GetBinding point into this array, so after a removal they may show a different
// binding or an empty one. The index must be below count.
void RemoveAt(tFunction& f, int index)
{
    for (int i = index; i + 1 < f.count; ++i)
        f.bindings[i] = f.bindings[i + 1];
    --f.count;
    f.bindings[f.count] = vornControlBinding{};
}

// The first binding anywhere of this kind and code is taken away.
void RemoveFirst(uint32_t kind, int code)
{
    // One match is enough for keys, because vornControl_BindKey calls this before each append and
    // so keeps a key code with a single owner.
    for (tFunction& f : functions)
        for (int i = 0; i < f.count; ++i)
            if ((f.bindings[i].flags & kind) && f.bindings[i].code == code)
            {
                RemoveAt(f, i);
                return;
            }
}

// The caller must have checked that the list has room. A sensitivity of 0 means unscaled: the
// readers skip the multiplication instead of silencing the binding.
vornControlBinding* Append(int function, int code, uint32_t flags)
{
    tFunction& f = functions[function];
    vornControlBinding& b = f.bindings[f.count++];
    b = {code, flags, 0.0f};
    return &b;
}

float Clamp1(float v)
{
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

// A relative axis gives movement per frame, so multiplying by the frame rate turns it into a rate
// that does not depend on frame length. For an axis value of 0.01 at 60 frames per second,
// inverted, with sensitivity 0.4: 0.01 becomes 0.6, then -0.6, then -0.24.
float Term(const vornControlBinding& b)
{
    float v = (b.flags & VORNCONTROL_BIND_AXIS) ? stdControl_GetAxis(b.code) : stdControl_GetKeyDownFraction(b.code);
    if (b.flags & VORNCONTROL_BIND_RELATIVE) v *= vornTime_framesPerSecond;
    if (v == 0.0f) return 0.0f;
    if (b.flags & VORNCONTROL_BIND_INVERTED) v = -v;
    if (b.sensitivity != 0.0f) v *= b.sensitivity;
    return v;
}

// DEBUG is bindable only in developer mode.
void SetDebugFunctionFlags()
{
    // Zero flags make vornControl_BindKey refuse the function, so outside developer mode the
    // default key for DEBUG is quietly dropped.
    functions[VORNCONTROL_DEBUG].flags =
        (vornMode_block.debugFlags & VORNCONTROL_DEBUG_DEVELOPER) ? VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_BUTTON : 0;
}

void SetFunctionFlags()
{
    // Functions after TALLY start without flags and refuse bindings until
    // vornControl_EnableFunction is called for them. The four analog functions are set after the
    // loop because it writes the whole flag word.
    for (int i = 0; i < VORNCONTROL_NUM_FUNCTIONS; ++i)
        functions[i].flags = i <= VORNCONTROL_TALLY ? VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_BUTTON : 0;
    functions[VORNCONTROL_FORWARD].flags = VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_ANALOG;
    functions[VORNCONTROL_SLIDE].flags = VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_ANALOG;
    functions[VORNCONTROL_TURN].flags = VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_ANALOG | VORNCONTROL_FN_MOUSE_MOTION;
    functions[VORNCONTROL_PITCH].flags = VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_ANALOG | VORNCONTROL_FN_MOUSE_MOTION;
    SetDebugFunctionFlags();
}

// An inverted key contributes a negative value, which lets two keys drive one analog function in
// opposite directions.
struct tDefaultKey
{
    int function;
    int code;
    bool inverted;
};

// No key appears twice: a later entry would take the key away from the earlier one. For TURN the
// left keys are the positive direction, while for SLIDE the left keys are the inverted ones.
constexpr tDefaultKey DEFAULT_KEYS[] = {
    {VORNCONTROL_FORWARD, STDKEY_UP, false},        {VORNCONTROL_FORWARD, STDKEY_DOWN, true},
    {VORNCONTROL_FORWARD, STDKEY_W, false},         {VORNCONTROL_FORWARD, STDKEY_S, true},
    {VORNCONTROL_FORWARD, STDKEY_NUMPAD8, false},   {VORNCONTROL_FORWARD, STDKEY_NUMPAD2, true},
    {VORNCONTROL_TURN, STDKEY_LEFT, false},         {VORNCONTROL_TURN, STDKEY_RIGHT, true},
    {VORNCONTROL_TURN, STDKEY_NUMPAD4, false},      {VORNCONTROL_TURN, STDKEY_NUMPAD6, true},
    {VORNCONTROL_SLIDE, STDKEY_A, true},            {VORNCONTROL_SLIDE, STDKEY_D, false},
    {VORNCONTROL_SLIDE, STDKEY_NUMPAD1, true},      {VORNCONTROL_SLIDE, STDKEY_NUMPAD3, false},
    {VORNCONTROL_SLIDETOGGLE, STDKEY_RMENU, false}, {VORNCONTROL_SLIDETOGGLE, STDKEY_LMENU, false},
    {VORNCONTROL_JUMP, STDKEY_ADD, false},          {VORNCONTROL_JUMP, STDKEY_X, false},
    {VORNCONTROL_DUCK, STDKEY_C, false},            {VORNCONTROL_FAST, STDKEY_LSHIFT, false},
    {VORNCONTROL_FAST, STDKEY_RSHIFT, false},       {VORNCONTROL_SLOW, STDKEY_CAPITAL, false},
    {VORNCONTROL_PITCH, STDKEY_PRIOR, true},        {VORNCONTROL_PITCH, STDKEY_NEXT, false},
    {VORNCONTROL_CENTER, STDKEY_HOME, false},       {VORNCONTROL_CENTER, STDKEY_NUMPAD5, false},
    {VORNCONTROL_FIRE1, STDKEY_RCONTROL, false},    {VORNCONTROL_FIRE1, STDKEY_LCONTROL, false},
    {VORNCONTROL_FIRE2, STDKEY_Z, false},           {VORNCONTROL_FIRE2, STDKEY_NUMPAD0, false},
    {VORNCONTROL_ACTIVATE, STDKEY_SPACE, false},    {VORNCONTROL_GAMESAVE, STDKEY_F9, false},
    {VORNCONTROL_DEBUG, STDKEY_BACK, false},        {VORNCONTROL_NEXTINV, STDKEY_R, false},
    {VORNCONTROL_NEXTINV, STDKEY_RBRACKET, false},  {VORNCONTROL_PREVINV, STDKEY_LBRACKET, false},
    {VORNCONTROL_USEINV, STDKEY_RETURN, false},     {VORNCONTROL_NEXTWEAPON, STDKEY_SLASH, false},
    {VORNCONTROL_NEXTWEAPON, STDKEY_G, false},      {VORNCONTROL_PREVWEAPON, STDKEY_PERIOD, false},
    {VORNCONTROL_NEXTSKILL, STDKEY_APOSTROPHE, false}, {VORNCONTROL_NEXTSKILL, STDKEY_E, false},
    {VORNCONTROL_PREVSKILL, STDKEY_SEMICOLON, false}, {VORNCONTROL_PREVSKILL, STDKEY_Q, false},
    {VORNCONTROL_USESKILL, STDKEY_F, false},        {VORNCONTROL_MAP, STDKEY_TAB, false},
    {VORNCONTROL_INCREASE, STDKEY_EQUALS, false},   {VORNCONTROL_DECREASE, STDKEY_MINUS, false},
    {VORNCONTROL_MLOOK, STDKEY_V, false},           {VORNCONTROL_TALK, STDKEY_T, false},
    {VORNCONTROL_GAMMA, STDKEY_F11, false},         {VORNCONTROL_SCREENSHOT, STDKEY_F12, false},
    {VORNCONTROL_TALLY, STDKEY_GRAVE, false},
};

void BindDefaultKey(int function, int code, bool inverted)
{
    vornControl_BindKey(function, code, inverted ? VORNCONTROL_BIND_INVERTED : 0);
}

// Relies on the SELECT functions and the digit key codes both running 1 to 9 and then 0, so n = 9
// pairs SELECT0 with the 0 key.
void DefaultKeyboard()
{
    for (const tDefaultKey& k : DEFAULT_KEYS)
        BindDefaultKey(k.function, k.code, k.inverted);
    // The digit keys 1..9 and 0 select the ten weapons.
    for (int n = 0; n < 10; ++n)
        BindDefaultKey(VORNCONTROL_SELECT1 + n, STDKEY_1 + n, false);
}

// An axis the device does not have is refused by vornControl_BindAxis and simply left out. Buttons
// are checked only against the code range, so they are bound with or without a joystick.
void DefaultJoystick()
{
    vornControl_BindAxis(VORNCONTROL_FORWARD, 1, VORNCONTROL_BIND_INVERTED);
    vornControl_BindAxis(VORNCONTROL_TURN, 0, VORNCONTROL_BIND_INVERTED);
    const int b = STDCONTROL_JOY_BUTTONS;
    BindDefaultKey(VORNCONTROL_FIRE1, b + 0, false);
    BindDefaultKey(VORNCONTROL_FIRE2, b + 1, false);
    BindDefaultKey(VORNCONTROL_ACTIVATE, b + 2, false);
    BindDefaultKey(VORNCONTROL_JUMP, b + 3, false);
    BindDefaultKey(VORNCONTROL_PITCH, b + 9, true);
    BindDefaultKey(VORNCONTROL_PITCH, b + 11, false);
    BindDefaultKey(VORNCONTROL_SLIDE, b + 8, true);
    BindDefaultKey(VORNCONTROL_SLIDE, b + 10, false);
    BindDefaultKey(VORNCONTROL_NEXTINV, b + 4, false);
    BindDefaultKey(VORNCONTROL_USEINV, b + 6, false);
}

void DefaultMouse()
{
    // The bind returns null when the axis is missing, hence the test before the sensitivity is
    // set.
    if (vornControlBinding* x = vornControl_BindAxis(VORNCONTROL_TURN, STDCONTROL_AXIS_MOUSE_X,
                                                     VORNCONTROL_BIND_RELATIVE | VORNCONTROL_BIND_INVERTED))
        x->sensitivity = 0.4f;
    if (vornControlBinding* y = vornControl_BindAxis(VORNCONTROL_PITCH, STDCONTROL_AXIS_MOUSE_Y, VORNCONTROL_BIND_RELATIVE))
        y->sensitivity = 0.3f;
    // Bound without the relative flag, so the wheel is not scaled by the frame rate and
    // vornControl_ReadRelativeAxis leaves it out. With sensitivity 4 an axis value of 0.25 already
    // reaches the limit of 1 in vornControl_ReadAxis.
    if (vornControlBinding* w = vornControl_BindAxis(VORNCONTROL_PITCH, STDCONTROL_AXIS_MOUSE_WHEEL, 0))
        w->sensitivity = 4.0f;
    BindDefaultKey(VORNCONTROL_FIRE1, STDCONTROL_MOUSE_BUTTONS + 0, false);
    BindDefaultKey(VORNCONTROL_JUMP, STDCONTROL_MOUSE_BUTTONS + 1, false);
    BindDefaultKey(VORNCONTROL_FIRE2, STDCONTROL_MOUSE_BUTTONS + 2, false);
}

// Takes every binding for which the test holds out of the table.
template <typename Test> void RemoveWhere(Test test)
{
    // The index stays put after a removal, because the next binding has just slid into that slot.
    for (tFunction& f : functions)
        for (int i = 0; i < f.count;)
            if (test(f.bindings[i]))
                RemoveAt(f, i);
            else
                ++i;
}

// The whole text must be a number: "1f" and "0x1f" both give 31, while "12g" is refused. The
// output is written only on success.
bool ParseHex(const char* text, uint32_t* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 16);
    if (end == text || *end) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Unlike ParseHex this writes the output even when it fails, so the value counts only after a true
// result.
bool ParseInt(const char* text, long* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    *out = std::strtol(text, &end, 10);
    return end != text && !*end;
}

bool LocalPlayerCannotIdle(const vornThing* player)
{
    // The null test comes first because the other tests read the player.
    return !player || (player->actor.typeFlags & 0x800000) || (player->flags & (VORNTHING_REMOVE | VORNTHING_DEAD)) ||
           (vornCamera_GetStateFlags() & VORNCAMERA_STATE_NO_IDLE);
}

bool OrbitCurrent()
{
    // Without the first test, no current camera and an empty orbit slot would compare equal and
    // pass for the orbit camera.
    return vornCamera_current && vornCamera_current == vornCamera_GetSlot(VORNCONTROL_ORBIT_CAMERA);
}
} // namespace

int vornControl_Startup()
{
    // A second start, or a failed device layer, returns before anything here is changed.
    if (started || !stdControl_Startup()) return 0;
    vornControl_flags = 0;
    vornControl_respawnPromptTime = 0;
    for (tFunction& f : functions)
        f = tFunction{};
    // Has to follow the reset above, which also clears the flags.
    SetFunctionFlags();
    stdControl_DisableAllAxes();
    handlerCount = 0;
    idleTime = 0;
    opened = false;
    // The music checks for the end of its tracks only while the player is idle.
    vornMusic_SetIdleQuery([]() -> unsigned { return idleTime; });
    started = true;
    return 1;
}

void vornControl_Shutdown()
{
    if (!started) return;
    stdControl_Shutdown();
    // Takes the callback back so that the music no longer asks for the idle time after shutdown.
    // The bindings themselves stay in the table until the next start clears them.
    vornMusic_SetIdleQuery(nullptr);
    handlerCount = 0;
    opened = false;
    started = false;
}

int vornControl_Open()
{
    if (!stdControl_Open()) return 0;
    // Developer mode may have been switched since start-up. The other flags stay as they are: the
    // hot-key functions the inventory enabled once (ACTIVATE0 and on) keep working after the game
    // closes and opens the control input around its menus and between levels.
    SetDebugFunctionFlags();
    idleTime = 0;
    opened = true;
    return 1;
}

int vornControl_Close()
{
    // If the device layer fails to close, the input still counts as open and vornControl_Tick goes
    // on working.
    if (!opened || !stdControl_Close()) return 0;
    opened = false;
    return 1;
}

int vornControl_IsOpen()
{
    return opened ? 1 : 0;
}

uint32_t vornControl_GetFunctionFlags(int function)
{
    return ValidFunction(function) ? functions[function].flags : 0;
}

// Replaces the flags instead of adding to them: calling it for TURN would drop its analog and
// mouse-motion flags. It has to run before bindings for the function are added or read from the
// file.
void vornControl_EnableFunction(int function)
{
    if (ValidFunction(function)) functions[function].flags = VORNCONTROL_FN_BINDABLE | VORNCONTROL_FN_BUTTON;
}

int vornControl_GetBindingCount(int function)
{
    return ValidFunction(function) ? functions[function].count : 0;
}

vornControlBinding* vornControl_GetBinding(int function, int index)
{
    if (!ValidFunction(function) || index < 0 || index >= functions[function].count) return nullptr;
    return &functions[function].bindings[index];
}

// Moves the key to this function: binding W to JUMP takes it from FORWARD. All refusals come
// before the removal, so a failed call leaves the table as it was; it also means a full function
// refuses a code it already holds. The flags are forced to the key kind, without the axis and
// relative bits, because the readers tell the two kinds apart by them.
vornControlBinding* vornControl_BindKey(int function, int code, uint32_t flags)
{
    if (!ValidFunction(function) || code < 0 || code >= STDCONTROL_NUM_KEYS) return nullptr;
    if (!(functions[function].flags & VORNCONTROL_FN_BINDABLE)) return nullptr;
    if (functions[function].count >= VORNCONTROL_MAX_BINDINGS) return nullptr;
    RemoveFirst(VORNCONTROL_BIND_KEY, code);
    // Taking the code away may have shortened this very function.
    return Append(function, code,
                  (flags & ~(VORNCONTROL_BIND_AXIS | VORNCONTROL_BIND_RELATIVE)) | VORNCONTROL_BIND_KEY);
}

// Accepts only axes the device reports as present. The result points into the table, so a caller
// can set the sensitivity straight away, as DefaultMouse does, but should not keep the pointer
// across removals.
vornControlBinding* vornControl_BindAxis(int function, int axis, uint32_t flags)
{
    const tControlAxis* record = stdControl_GetAxisRecord(axis);
    if (!record || !(record->flags & STDCONTROL_AXIS_PRESENT) || !ValidFunction(function)) return nullptr;
    if (!(functions[function].flags & VORNCONTROL_FN_BINDABLE)) return nullptr;
    if (functions[function].count >= VORNCONTROL_MAX_BINDINGS) return nullptr;
    // An axis that is already enabled may belong to another function, which loses it here.
    if (record->flags & STDCONTROL_AXIS_ENABLED) RemoveFirst(VORNCONTROL_BIND_AXIS, axis);
    // Done before the append, so an axis that cannot be enabled gets no new binding.
    if (!stdControl_EnableAxis(axis)) return nullptr;
    if (flags & VORNCONTROL_BIND_NO_DEAD_ZONE) stdControl_SetAxisNoDeadZone(axis, 1);
    return Append(function, axis, (flags & ~VORNCONTROL_BIND_KEY) | VORNCONTROL_BIND_AXIS);
}

// Removing an axis binding leaves the axis itself enabled in the device layer; only
// vornControl_ClearBindings switches the axes off.
void vornControl_RemoveBinding(int function, int index)
{
    if (!ValidFunction(function) || index < 0 || index >= functions[function].count) return;
    RemoveAt(functions[function], index);
}

void vornControl_UnbindCode(uint32_t flagMask, int code)
{
    // The mask picks the kind, key or axis, since the same number can be a valid code in both
    // ranges.
    RemoveFirst(flagMask, code);
}

// The function flags survive, so the same functions can be bound again at once. Axes are disabled
// along with their bindings, and vornControl_BindAxis enables them again one by one.
void vornControl_ClearBindings()
{
    for (tFunction& f : functions)
    {
        f.count = 0;
        for (vornControlBinding& b : f.bindings)
            b = vornControlBinding{};
    }
    stdControl_DisableAllAxes();
}

// Order of registration is order of priority. Startup and Shutdown empty the list, so handlers
// have to be added after each start; one added twice takes two slots.
int vornControl_AddHandler(vornControlHandlerFn handler)
{
    if (!handler || handlerCount >= VORNCONTROL_MAX_HANDLERS) return 0;
    handlers[handlerCount++] = handler;
    return 1;
}

float vornControl_ReadAxis(int function)
{
    if (!ValidFunction(function)) return 0.0f;
    const tFunction& f = functions[function];
    float sum = 0.0f;
    // Each binding is limited before the sum, so one strong source cannot drown the others: 1.8
    // and -0.5 give 1.0 - 0.5 = 0.5, where limiting only the total would give 1. Opposite keys
    // held fully down cancel to 0.
    for (int i = 0; i < f.count; ++i)
        if (!Skipped(f.bindings[i])) sum += Clamp1(Term(f.bindings[i]));
    return Clamp1(sum);
}

// Neither the terms nor the sum are limited, so two bound keys held fully down give 2. Relative
// bindings are left out and have their own reader below.
float vornControl_ReadAbsoluteAxis(int function)
{
    if (!ValidFunction(function)) return 0.0f;
    const tFunction& f = functions[function];
    float sum = 0.0f;
    for (int i = 0; i < f.count; ++i)
        if (!(f.bindings[i].flags & VORNCONTROL_BIND_RELATIVE) && !Skipped(f.bindings[i])) sum += Term(f.bindings[i]);
    return sum;
}

float vornControl_ReadRelativeAxis(int function)
{
    if (!ValidFunction(function)) return 0.0f;
    const tFunction& f = functions[function];
    float sum = 0.0f;
    for (int i = 0; i < f.count; ++i)
    {
        const vornControlBinding& b = f.bindings[i];
        if (!(b.flags & VORNCONTROL_BIND_RELATIVE) || !(b.flags & VORNCONTROL_BIND_AXIS) || Skipped(b)) continue;
        // Uses raw counts without the frame rate, so the result is the movement itself and not a
        // speed. Ten counts on an inverted axis with sensitivity 0.4 give -4.
        float v = static_cast<float>(stdControl_GetAxisRaw(b.code));
        if (b.flags & VORNCONTROL_BIND_INVERTED) v = -v;
        if (b.sensitivity != 0.0f) v *= b.sensitivity;
        sum += v;
    }
    return sum;
}

int vornControl_ReadKeys(int function, int* presses)
{
    // Cleared before the function is checked, so the caller gets a defined count even for an
    // invalid function.
    if (presses) *presses = 0;
    if (!ValidFunction(function)) return 0;
    const tFunction& f = functions[function];
    int anyDown = 0;
    for (int i = 0; i < f.count; ++i)
    {
        const vornControlBinding& b = f.bindings[i];
        if (!(b.flags & VORNCONTROL_BIND_KEY) || Skipped(b)) continue;
        // The loop does not stop at the first key that is down, so the remaining keys are still
        // queried with the same press counter.
        if (stdControl_GetKey(b.code, presses)) anyDown = 1;
    }
    return anyDown;
}

void vornControl_SetDefaultBindings()
{
    // Clearing first matters for more than the old bindings: it empties the lists, so the defaults
    // are not refused for lack of room.
    vornControl_ClearBindings();
    vornControl_flags = VORNCONTROL_DEFAULT_FLAGS;
    DefaultKeyboard();
    DefaultJoystick();
    DefaultMouse();
}

void vornControl_ResetKeyboardBindings()
{
    // Takes out keys the player added as well as the defaults; rebinding alone would leave keys
    // that are not in the default table. Joystick and mouse bindings of the same functions stay.
    RemoveWhere([](const vornControlBinding& b) { return (b.flags & VORNCONTROL_BIND_KEY) && b.code < 256; });
    DefaultKeyboard();
}

void vornControl_ResetJoystickBindings()
{
    RemoveWhere([](const vornControlBinding& b)
                { return (b.flags & VORNCONTROL_BIND_KEY) ? IsJoystickKey(b.code) : IsJoystickAxis(b.code); });
    DefaultJoystick();
}

void vornControl_ResetMouseBindings()
{
    RemoveWhere([](const vornControlBinding& b)
                {
                    // One lower bound is enough, because the mouse codes come last in both the key
                    // range and the axis range.
                    return (b.flags & VORNCONTROL_BIND_KEY) ? b.code >= STDCONTROL_MOUSE_BUTTONS
                                                            : b.code >= STDCONTROL_AXIS_MOUSE_X;
                });
    DefaultMouse();
}

// Functions are stored by number, not by name, so renumbering them would change the meaning of
// saved files. Each binding is one line: function, code, hexadecimal flags and, only when it is
// not 0, the sensitivity, so 0.4 is written as 0.400000. The first failed write ends the work with
// 0 and leaves the output incomplete.
int vornControl_WriteBindings()
{
    if (!stdConffile_Printf("flags=%x\n", vornControl_flags)) return 0;
    for (int fn = 0; fn < VORNCONTROL_NUM_FUNCTIONS; ++fn)
        for (int i = 0; i < functions[fn].count; ++i)
        {
            const vornControlBinding& b = functions[fn].bindings[i];
            if (!stdConffile_Printf("bind %d %d 0x%x", fn, static_cast<int>(b.code), b.flags)) return 0;
            if (b.sensitivity != 0.0f && !stdConffile_Printf(" %f", static_cast<double>(b.sensitivity))) return 0;
            if (!stdConffile_Printf("\n")) return 0;
        }
    return stdConffile_Printf("end.\n");
}

int vornControl_ReadBindings()
{
    // Clears before reading, so a missing or bad first line returns 0 with nothing bound, and the
    // caller has to supply bindings itself. vornControl_flags keeps its old value in that case.
    vornControl_ClearBindings();
    if (!stdConffile_ReadArgs()) return 0;
    uint32_t flags = 0;
    if (std::strcmp(stdConffile_args.args[0].key, "flags") != 0 || !ParseHex(stdConffile_args.args[0].value, &flags))
        return 0;
    vornControl_flags = flags;
    while (stdConffile_ReadArgs())
    {
        const tConffileArgs& a = stdConffile_args;
        // Tested before the argument count, because the end line has a single word and would
        // otherwise be skipped as too short. Running out of lines also ends the loop and still
        // counts as success.
        if (std::strcmp(a.args[0].key, "end.") == 0) break;
        if (std::strcmp(a.args[0].key, "axis") == 0 || a.count < 4) continue;
        long function = 0, code = 0;
        uint32_t bindFlags = 0;
        if (!ParseInt(a.args[1].value, &function) || !ParseInt(a.args[2].value, &code)) continue;
        // Checked while still a long, before the value is used as an index or narrowed to int.
        if (function < 0 || function >= VORNCONTROL_NUM_FUNCTIONS) continue;
        // Lines for functions that are not bindable right now are passed over, such as DEBUG
        // outside developer mode or a hot-key function that has not been enabled yet.
        if (!(functions[function].flags & VORNCONTROL_FN_BINDABLE)) continue;
        if (!ParseHex(a.args[3].value, &bindFlags)) continue;
        // The data files' number rule: a sensitivity that is not a finite float (nan, inf, 1e39) would
        // turn every later orientation into NaN, so its line is dropped.
        float sensitivity = 0.0f;
        if (a.count > 4 && !vornScan_Float(a.args[4].value, &sensitivity)) continue;
        // A line without the key flag is taken as an axis, and the code is then checked against
        // the range of its own kind.
        if (!(bindFlags & VORNCONTROL_BIND_KEY))
        {
            if (code < 0 || code >= STDCONTROL_NUM_AXES) continue;
            vornControlBinding* b = vornControl_BindAxis(static_cast<int>(function), static_cast<int>(code), bindFlags);
            // The bind is null when this machine lacks the axis; the line then has no effect and
            // reading goes on.
            if (b && sensitivity != 0.0f) b->sensitivity = sensitivity;
        }
        else
        {
            if (code < 0 || code >= STDCONTROL_NUM_KEYS) continue;
            vornControl_BindKey(static_cast<int>(function), static_cast<int>(code), bindFlags);
        }
    }
    return 1;
}

// Reports the bindings of the chosen devices, then a row with index -1 and a null binding for each
// kind of slot still empty. Empty is judged after the filter: with only the keyboard chosen and
// default bindings, TURN gives its four keys and then an empty axis row, even if a mouse axis is
// bound. A callback that returns 0 ends the whole walk. One that removes the binding it was given
// makes the loop miss the next, which slides into its place.
void vornControl_EnumBindings(vornControlEnumFn callback, int keyboard, int joystick, int mouse, void* user)
{
    if (!callback) return;
    for (int fn = 0; fn < VORNCONTROL_NUM_FUNCTIONS; ++fn)
    {
        tFunction& f = functions[fn];
        if (!(f.flags & VORNCONTROL_FN_BINDABLE)) continue;
        const char* name = vornControl_functionNames[fn];
        bool axisSeen = false, plainKeySeen = false, invertedKeySeen = false;
        for (int i = 0; i < f.count; ++i)
        {
            vornControlBinding& b = f.bindings[i];
            const bool isAxis = (b.flags & VORNCONTROL_BIND_AXIS) != 0;
            const bool joy = isAxis ? IsJoystickAxis(b.code) : IsJoystickKey(b.code);
            const bool mouseCode = isAxis ? b.code >= STDCONTROL_AXIS_MOUSE_X : b.code >= STDCONTROL_MOUSE_BUTTONS;
            // Whatever is neither joystick nor mouse counts as keyboard; only key bindings can get
            // that far.
            const bool wanted = joy ? joystick : mouseCode ? mouse : keyboard;
            if (!wanted) continue;
            if (isAxis)
                axisSeen = true;
            else if (b.flags & VORNCONTROL_BIND_INVERTED)
                invertedKeySeen = true;
            else
                plainKeySeen = true;
            if (!callback(fn, name, f.flags, i, b.code, b.flags, &b, user)) return;
        }
        const bool analog = (f.flags & VORNCONTROL_FN_ANALOG) != 0;
        if (analog && !axisSeen && !callback(fn, name, f.flags, -1, 0, 1, nullptr, user)) return;
        if ((!plainKeySeen || f.count == 0) && !callback(fn, name, f.flags, -1, 0, 2, nullptr, user)) return;
        if (analog && !invertedKeySeen && !callback(fn, name, f.flags, -1, 0, 6, nullptr, user)) return;
    }
}

void vornControl_Tick(float frameSeconds, uint32_t frameMs)
{
    if (!opened) return;
    vornThing* player = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    if (LocalPlayerCannotIdle(player))
    {
        // The orbit view is left at once when the player can no longer idle. The idle time is not
        // reset on this path, it just stops growing.
        if (OrbitCurrent()) vornCamera_ApplyCycle();
    }
    else if (stdControl_IsIdle())
    {
        idleTime += frameMs;
        // The time keeps growing while the orbit camera is shown, so the second test prevents
        // setting the camera again each frame.
        if (idleTime > VORNCONTROL_IDLE_ORBIT_MS && !OrbitCurrent())
            vornCamera_SetCurrent(vornCamera_GetSlot(VORNCONTROL_ORBIT_CAMERA));
    }
    else
    {
        idleTime = 0;
        if (OrbitCurrent()) vornCamera_ApplyCycle();
    }

    if (!player || !handlerCount) return;
    // The devices are read once for all handlers, so they see the same state. The break leaves
    // only the loop, which means stdControl_PostRead still follows when a handler takes the input.
    stdControl_ReadAll();
    for (int i = 0; i < handlerCount; ++i)
        if (handlers[i](player, frameSeconds)) break;
    stdControl_PostRead();
}

// Refreshes the device state alone: no handlers, no idle time and no stdControl_PostRead.
void vornControl_ReadInput()
{
    stdControl_ReadAll();
}

uint32_t vornControl_GetIdleTime()
{
    return idleTime;
}
