#pragma once
// Control functions: input mapped to 74 named functions, each with up to eight bindings of a key code
// or an axis of the input module, so that the engine and the game ask for "forward" or "jump" rather
// than for keys. The module keeps the default bindings, writes and reads them as lines of text inside
// player profiles and control-set files, and runs the per-frame control step: the idle orbit view,
// the input read and the registered control handlers (player control first).

#include <cstdint>

struct vornThing;

enum eControlFunction : int
{
    VORNCONTROL_FORWARD,
    VORNCONTROL_TURN,
    VORNCONTROL_SLIDE,
    VORNCONTROL_SLIDETOGGLE,
    VORNCONTROL_JUMP,
    VORNCONTROL_DUCK,
    VORNCONTROL_FAST,
    VORNCONTROL_SLOW,
    VORNCONTROL_PITCH,
    VORNCONTROL_CENTER,
    VORNCONTROL_FIRE1,
    VORNCONTROL_FIRE2,
    VORNCONTROL_ACTIVATE,
    VORNCONTROL_SELECT1, // .. SELECT9, then SELECT0
    VORNCONTROL_SELECT0 = VORNCONTROL_SELECT1 + 9,
    VORNCONTROL_GAMESAVE,
    VORNCONTROL_DEBUG,
    VORNCONTROL_NEXTINV,
    VORNCONTROL_PREVINV,
    VORNCONTROL_USEINV,
    VORNCONTROL_NEXTWEAPON,
    VORNCONTROL_PREVWEAPON,
    VORNCONTROL_NEXTSKILL,
    VORNCONTROL_PREVSKILL,
    VORNCONTROL_USESKILL,
    VORNCONTROL_MAP,
    VORNCONTROL_INCREASE,
    VORNCONTROL_DECREASE,
    VORNCONTROL_MLOOK,
    VORNCONTROL_CAMERAMODE,
    VORNCONTROL_TALK,
    VORNCONTROL_GAMMA,
    VORNCONTROL_SCREENSHOT,
    VORNCONTROL_TALLY,
    VORNCONTROL_ACTIVATE0, // .. ACTIVATE31: the inventory's hot keys
    VORNCONTROL_NUM_FUNCTIONS = VORNCONTROL_ACTIVATE0 + 32
};
static_assert(VORNCONTROL_TALLY == 41 && VORNCONTROL_NUM_FUNCTIONS == 74);

// Function flags.
constexpr uint32_t VORNCONTROL_FN_BINDABLE = 0x1;
constexpr uint32_t VORNCONTROL_FN_ANALOG = 0x2;
constexpr uint32_t VORNCONTROL_FN_BUTTON = 0x4;
constexpr uint32_t VORNCONTROL_FN_MOUSE_MOTION = 0x8;

// Binding flags.
constexpr uint32_t VORNCONTROL_BIND_AXIS = 0x1;
constexpr uint32_t VORNCONTROL_BIND_KEY = 0x2;
constexpr uint32_t VORNCONTROL_BIND_INVERTED = 0x4;
constexpr uint32_t VORNCONTROL_BIND_RELATIVE = 0x8;
constexpr uint32_t VORNCONTROL_BIND_NO_DEAD_ZONE = 0x10;

// Control flags, saved with the bindings.
constexpr uint32_t VORNCONTROL_ALWAYS_RUN = 0x2;
constexpr uint32_t VORNCONTROL_ALWAYS_MLOOK = 0x4;
constexpr uint32_t VORNCONTROL_CENTER_WHEN_WALKING = 0x10;
constexpr uint32_t VORNCONTROL_JOYSTICK_OFF = 0x20;
constexpr uint32_t VORNCONTROL_DEFAULT_FLAGS = 0x24;

constexpr int VORNCONTROL_MAX_BINDINGS = 8;
constexpr int VORNCONTROL_MAX_HANDLERS = 9;
constexpr uint32_t VORNCONTROL_IDLE_ORBIT_MS = 30000;
constexpr int VORNCONTROL_ORBIT_CAMERA = 4;
constexpr uint32_t VORNCONTROL_DEBUG_DEVELOPER = 0x100; // engine debug flag: developer mode

struct vornControlBinding
{
    int32_t code; // a key code 0..283, or an axis 0..14
    uint32_t flags;
    float sensitivity; // 0 means 1
};

using vornControlHandlerFn = int (*)(vornThing* thing, float frameSeconds);
using vornControlEnumFn = int (*)(int function, const char* name, uint32_t functionFlags, int bindingIndex,
                                  int code, uint32_t bindingFlags, vornControlBinding* binding, void* user);

// The 75 names: the functions', then "MAXFUNCTIONS".
extern const char* const vornControl_functionNames[VORNCONTROL_NUM_FUNCTIONS + 1];
extern uint32_t vornControl_flags;
// Engine game time (ms) after which the death prompt is shown; 0 = none.
extern uint32_t vornControl_respawnPromptTime;

int vornControl_Startup();
void vornControl_Shutdown();
int vornControl_Open();
int vornControl_Close();
int vornControl_IsOpen();

uint32_t vornControl_GetFunctionFlags(int function);
void vornControl_EnableFunction(int function);
int vornControl_GetBindingCount(int function);
vornControlBinding* vornControl_GetBinding(int function, int index);

vornControlBinding* vornControl_BindKey(int function, int code, uint32_t flags);
vornControlBinding* vornControl_BindAxis(int function, int axis, uint32_t flags);
void vornControl_RemoveBinding(int function, int index);
void vornControl_UnbindCode(uint32_t flagMask, int code);
void vornControl_ClearBindings();

int vornControl_AddHandler(vornControlHandlerFn handler);

float vornControl_ReadAxis(int function);
float vornControl_ReadAbsoluteAxis(int function);
float vornControl_ReadRelativeAxis(int function);
int vornControl_ReadKeys(int function, int* presses);

void vornControl_SetDefaultBindings();
void vornControl_ResetKeyboardBindings();
void vornControl_ResetJoystickBindings();
void vornControl_ResetMouseBindings();

// The bindings as text through the text data-file module: written into its open output file, read
// from its open input file.
int vornControl_WriteBindings();
int vornControl_ReadBindings();

void vornControl_EnumBindings(vornControlEnumFn callback, int keyboard, int joystick, int mouse, void* user);

void vornControl_Tick(float frameSeconds, uint32_t frameMs);
void vornControl_ReadInput();
uint32_t vornControl_GetIdleTime();
