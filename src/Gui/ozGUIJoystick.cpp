/*
 * Supplies the joystick page: a table of 36 inputs for two joysticks, the screen elements, and the
 * steps that the shared input page calls back. BeforeUpdate swaps the lists for a message when
 * there is nothing to bind or joysticks are off. The capture test is a small state machine: its
 * button only sets a flag, the screen's idle call starts the test and polls the devices, and
 * Escape or leaving the page ends it. While it runs, Busy makes the shared handlers do nothing.
 * ozGUIJoystick_Startup must run before the page is shown.
 */
#include "ozGUIJoystick.h"

#include "ozGUIDialog.h"
#include "ozGUIInputPage.h"
#include "ozGUISetup.h"

#include "stdControl.h"
#include "vornControl.h"

#include <cmath>

namespace
{
constexpr int AXES = 12;
// Twelve axes plus, for each of two joysticks, eight buttons and four hat directions: 12 + 2 * 12
// = 36.
constexpr int INPUT_COUNT = 36;
// How far an axis must be from its rest value to count: from 0.05 to 0.3 is 0.25 and counts, to
// 0.2 is 0.15 and does not.
constexpr float MOVED = 0.2f;
constexpr int KEY_ESCAPE_CODE = 1;

// The order must match the indices Inputs() computes: all axes first, then each joystick's buttons
// followed by its hat directions.
constexpr const char* NAMES[INPUT_COUNT] = {
    "AXIS_JOY1_X",   "AXIS_JOY1_Y",   "AXIS_JOY1_Z",    "AXIS_JOY1_R",    "AXIS_JOY1_U",    "AXIS_JOY1_V",
    "AXIS_JOY2_X",   "AXIS_JOY2_Y",   "AXIS_JOY2_Z",    "AXIS_JOY2_R",    "AXIS_JOY2_U",    "AXIS_JOY2_V",
    "KEY_JOY1_B1",   "KEY_JOY1_B2",   "KEY_JOY1_B3",    "KEY_JOY1_B4",    "KEY_JOY1_B5",    "KEY_JOY1_B6",
    "KEY_JOY1_B7",   "KEY_JOY1_B8",   "KEY_JOY1_HLEFT", "KEY_JOY1_HUP",   "KEY_JOY1_HRIGHT", "KEY_JOY1_HDOWN",
    "KEY_JOY2_B1",   "KEY_JOY2_B2",   "KEY_JOY2_B3",    "KEY_JOY2_B4",    "KEY_JOY2_B5",    "KEY_JOY2_B6",
    "KEY_JOY2_B7",   "KEY_JOY2_B8",   "KEY_JOY2_HLEFT", "KEY_JOY2_HUP",   "KEY_JOY2_HRIGHT", "KEY_JOY2_HDOWN"};

constexpr std::array<ozGUIInput, INPUT_COUNT> Inputs()
{
    std::array<ozGUIInput, INPUT_COUNT> inputs{};
    // Axis 7 becomes joystick 1, axis 1, named "AXIS_JOY2_Y".
    for (int i = 0; i < AXES; ++i)
        inputs[static_cast<size_t>(i)] = {i, NAMES[i], 1, i / 6, i % 6, 0};
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < STDCONTROL_JOY_KEYS_EACH; ++k)
        {
            // For the second joystick (j = 1) and k = 9 this is 12 + 12 + 9 = 33, "KEY_JOY2_HUP",
            // stored as hat direction 1.
            const int i = AXES + j * STDCONTROL_JOY_KEYS_EACH + k;
            const bool hat = k >= STDCONTROL_JOY_HAT_LEFT;
            inputs[static_cast<size_t>(i)] = {STDCONTROL_JOY_BUTTONS + j * STDCONTROL_JOY_KEYS_EACH + k, NAMES[i], 0, j,
                                              hat ? k - STDCONTROL_JOY_HAT_LEFT : k, hat ? 1 : 0};
        }
    return inputs;
}
constexpr std::array INPUTS = Inputs();

// The order must match OWN. BeforeUpdate hides everything from E_INPUTS to E_SENSITIVITY as one
// range, so an element added between them is hidden with it.
enum : int
{
    E_INPUTS = OZGUISETUP_CONTROL_FRAME_SIZE,
    E_AXIS_FUNCTIONS,
    E_BUTTON_FUNCTIONS,
    E_ADD,
    E_EDIT,
    E_REMOVE,
    E_CAPTURE,
    E_CALIBRATE,
    E_REVERSE,
    E_RAW,
    E_SENSITIVITY_LABEL,
    E_SENSITIVITY,
    E_OK,
    E_CANCEL,
    E_DEFAULTS,
    E_DISABLE,
    E_INSTRUCTIONS,
    E_MESSAGE,
    E_LINES,
    E_LAST = E_LINES + 2
};

int ActivateCapture(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateCalibrate(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateDisable(tMenuElement*, tMenuScreen*, int, int, int);

constexpr tMenuElement With(tMenuElement e, tMenuActivateFn fn)
{
    e.activate = fn;
    return e;
}

// Both function lists share one rectangle, as do Add and Edit, and the lists also cover the
// buttons beside the inputs. Visibility decides which of them is seen.
constexpr tMenuElement OWN[] = {
    With(ozGUISetup_List(20, 170, 380, 141, "GUI_CONTROLSLIST_HINT"), ozGUIInputPage_ActivateInputs),
    With(ozGUISetup_List(420, 170, 200, 141, "GUI_CONTROLSLIST_HINT"), ozGUIInputPage_ActivateAxisFunctions),
    With(ozGUISetup_List(420, 170, 200, 141, "GUI_CONTROLSLIST_HINT"), ozGUIInputPage_ActivateButtonFunctions),
    With(ozGUISetup_Tab(0, 420, 165, 200, "GUI_ADD_CONTROL", "GUI_MOUSE_ADD_HINT"), ozGUIInputPage_ActivateAddOrEdit),
    With(ozGUISetup_Tab(0, 420, 165, 200, "GUI_EDIT_CONTROL", "GUI_EDIT_CONTROL_HINT"), ozGUIInputPage_ActivateAddOrEdit),
    With(ozGUISetup_Tab(0, 420, 205, 200, "GUI_REMOVE_CONTROL", "GUI_MOUSE_REMOVE_HINT"), ozGUIInputPage_ActivateRemove),
    With(ozGUISetup_Tab(0, 420, 245, 200, "GUI_CAPTURE", "GUI_CAPTURE_HINT"), ActivateCapture),
    With(ozGUISetup_Tab(0, 420, 285, 200, "GUI_CALIBRATE_JOYSTICK", "GUI_CALIBRATE_JOYSTICK_HINT"), ActivateCalibrate),
    ozGUISetup_Check(320, 355, 300, 20, "GUI_REVERSE_AXIS", "GUI_REVERSE_HINT"),
    ozGUISetup_Check(320, 375, 300, 20, "GUI_CONTROL_RAW", "GUI_RAW_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 50, 335, 170, 20, "GUI_SENSITIVITY"),
    {.kind = STDMENU_SLIDER, .value = 50, .value2 = 100, .rect = {60, 355, 205, 30}, .visible = 1,
     .pictures = OZGUISETUP_WIDE_SLIDER, .hintKey = "GUI_SENSITIVITY_HINT"},
    With(ozGUISetup_Button(1, 440, 200, "GUI_OK"), ozGUIInputPage_ActivateOk),
    With(ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"), ozGUIInputPage_ActivateCancel),
    With(ozGUISetup_Button(0, 200, 240, "GUI_RESTORE_DEFAULTS"), ozGUIInputPage_ActivateDefaults),
    With(ozGUISetup_Check(320, 335, 300, 20, "GUI_DISABLE_JOYSTICK", "GUI_DISABLE_JOYSTICK_HINT"), ActivateDisable),
    ozGUISetup_Text(2, OZGUI_ALIGN_BOTH, 50, 180, 320, 120, "GUI_CAPTURE_TEXT"),
    ozGUISetup_Text(2, OZGUI_ALIGN_BOTH, 50, 180, 540, 120, "GUI_NO_JOYSTICK"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 20, 310, 380, 25, nullptr),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 20, 335, 380, 25, nullptr),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 20, 360, 380, 25, nullptr),
};
std::array elements = ozGUISetup_Page<OZGUISETUP_CONTROL_FRAME_SIZE>(OWN);
tMenuScreen screen;
constexpr int TAB_STOPS[] = {200, 0};

// testing is set by the button, testStarted once the idle call has prepared the devices; between
// the two the handlers are already blocked.
bool testing, testStarted, inputWasOpen;
bool axisWasEnabled[AXES];
// Each axis's value on the first turn of the test, so that a stick or throttle that does not rest
// at zero is not reported as moved.
float rest[AXES];
int testTurns;

int BeforeUpdate(int redraw);
int Busy()
{
    return testing ? 1 : 0;
}

ozGUIInputPage page = {
    .screen = &screen,
    .elements = elements.data(),
    .at = {E_INPUTS, E_AXIS_FUNCTIONS, E_BUTTON_FUNCTIONS, E_ADD, E_EDIT, E_REMOVE, E_REVERSE, E_RAW,
           E_SENSITIVITY_LABEL, E_SENSITIVITY, E_OK, E_CANCEL, E_DEFAULTS},
    .inputs = INPUTS.data(),
    .count = INPUT_COUNT,
    .subTab = OZGUISETUP_JOYSTICK,
    .joystickPage = 1,
    .resetBindings = vornControl_ResetJoystickBindings,
    .beforeUpdate = BeforeUpdate,
    .busy = Busy,
};

tMenuElement& El(int i)
{
    return elements[static_cast<size_t>(i)];
}

void ShowLines(bool visible)
{
    for (int i = E_LINES; i <= E_LAST; ++i)
        El(i).visible = visible ? 1 : 0;
}

// With no joystick, or joysticks switched off, a message stands where the lists were.
int BeforeUpdate(int redraw)
{
    const bool none = ozGUIInputPage_ListedInputs() == 0;
    const bool disabled = El(E_DISABLE).value != 0;
    if (!none && !disabled)
    {
        El(E_INPUTS).visible = 1;
        El(E_MESSAGE).visible = 0;
        const bool edit = ozGUIInputPage_EditMode() != 0;
        // In edit mode the function list takes the place of these two buttons.
        El(E_CAPTURE).visible = El(E_CALIBRATE).visible = edit ? 0 : 1;
        El(E_OK).visible = El(E_DISABLE).visible = 1;
        return 0;
    }
    for (int i = E_INPUTS; i <= E_SENSITIVITY; ++i)
        El(i).visible = 0;
    El(E_DEFAULTS).visible = 0;
    El(E_INSTRUCTIONS).visible = 0;
    ShowLines(false);
    El(E_MESSAGE).visible = 1;
    El(E_MESSAGE).text = ozGUI_GetText(none ? "GUI_NO_JOYSTICK" : "GUI_JOYSTICK_DISABLED");
    // When joysticks are only switched off, the check box must stay so that the player can switch
    // them on again; with none present there is nothing to confirm.
    El(E_OK).visible = El(E_DISABLE).visible = none ? 0 : 1;
    if (redraw) stdMenu_RedrawScreen(&screen);
    // Tells the shared update to stop, which would otherwise show the lists' buttons again.
    return 1;
}

int ActivateDisable(tMenuElement* e, tMenuScreen* s, int, int, int)
{
    if (testing) return 0;
    stdMenu_PlaySound(s->activateSound);
    e->value = !e->value;
    // Only the box has changed so far; BeforeUpdate reads it during this refresh, and AfterRun
    // carries it into the engine's flags.
    ozGUIInputPage_Refresh(1);
    return 0;
}

int ActivateCalibrate(tMenuElement*, tMenuScreen* s, int, int, int)
{
    if (testing) return 0;
    stdMenu_PlaySound(s->activateSound);
    // The system's joystick panel does not exist here: the player hears so instead of nothing happening.
    ozGUIDialog_Ok(ozGUI_GetText("GUI_CALIBRATE_JOYSTICK"), ozGUI_GetText("GUI_NO_JOYSTICK_PANEL"));
    stdMenu_RedrawScreen(s);
    return 0;
}

int ActivateCapture(tMenuElement*, tMenuScreen* s, int, int, int)
{
    if (testing) return 0;
    stdMenu_PlaySound(s->activateSound);
    // Only requests the test; Idle starts it on its next call.
    testing = true;
    testStarted = false;
    return 0;
}

void StartTest()
{
    testStarted = true;
    testTurns = 0;
    El(E_INSTRUCTIONS).visible = 1;
    ShowLines(true);
    for (int i = E_LINES; i <= E_LAST; ++i)
        El(i).text = u"";
    for (int i : {E_INPUTS, E_DISABLE, E_REVERSE, E_RAW, E_SENSITIVITY_LABEL, E_SENSITIVITY})
        El(i).visible = 0;
    // Input is opened only if it was closed when the page came up, and EndTest undoes just that.
    if (!inputWasOpen) stdControl_Open();
    stdControl_SetActive(1);
    stdControl_Flush();
    for (int a = 0; a < AXES; ++a)
    {
        const tControlAxis* axis = stdControl_GetAxisRecord(a);
        // Remembered before every axis is switched on, so that axes without a binding can be
        // tested too and restored afterwards.
        axisWasEnabled[a] = axis && (axis->flags & STDCONTROL_AXIS_ENABLED);
        stdControl_EnableAxis(a);
    }
    stdMenu_RedrawScreen(&screen);
    stdMenu_SetCursorVisible(0);
}

void EndTest()
{
    testing = false;
    stdMenu_PlaySound(screen.activateSound);
    El(E_INSTRUCTIONS).visible = 0;
    ShowLines(false);
    El(E_INPUTS).visible = El(E_DISABLE).visible = 1;
    // Refills the lists and shows again whatever the selected input needs, since the start of the
    // test hid those controls directly.
    ozGUIInputPage_Refresh(0);
    // Axes the bindings did not use go back to being off.
    for (int a = 0; a < AXES; ++a)
        if (!axisWasEnabled[a]) stdControl_DisableAxis(a);
    if (inputWasOpen)
        stdControl_SetActive(0);
    else
        stdControl_Close();
    stdMenu_RedrawScreen(&screen);
    stdMenu_SetCursorVisible(1);
}

// One turn of the test: reads the devices and names up to three inputs that are moved or pressed,
// in table order.
void TestStep()
{
    stdControl_ReadAll();
    int presses = 0;
    stdControl_GetKey(KEY_ESCAPE_CODE, &presses);
    if (presses)
    {
        EndTest();
        return;
    }
    int line = 0;
    for (int i = 0; i < INPUT_COUNT && line < 3; ++i)
    {
        const ozGUIInput& input = INPUTS[static_cast<size_t>(i)];
        bool moved;
        if (input.axis)
        {
            const float value = stdControl_GetAxis(input.code);
            // On the first turn the difference is zero, so no axis fills a line. As the axes come
            // first in the table, the limit of three cannot end the loop before each has its rest
            // value.
            if (testTurns == 0) rest[i] = value;
            moved = std::fabs(value - rest[i]) > MOVED;
        }
        else
        {
            int count = 0;
            stdControl_GetKey(input.code, &count);
            moved = count > 0;
        }
        if (moved) El(E_LINES + line++).text = ozGUI_GetText(input.name);
    }
    // Clears the lines left over from a turn with more inputs.
    for (int i = line; i < 3; ++i)
        El(E_LINES + i).text = u"";
    ++testTurns;
    for (int i = E_LINES; i <= E_LAST; ++i)
        stdMenu_RedrawElement(&El(i), &screen, 1);
    stdControl_PostRead();
}

void Idle(tMenuScreen*)
{
    if (!testing) return;
    // The first step follows the start in the same call.
    if (!testStarted) StartTest();
    TestStep();
}

void AfterRun()
{
    // If the page was left in the middle of a test, the axes, the input state and the cursor still
    // have to be put back.
    if (testing) EndTest();
    // Only the low byte of the flag word is the page's.
    uint32_t low = vornControl_flags & 0xFF;
    // This runs before the profile is written or read, so OK saves the new switch and Cancel
    // replaces it with what the profile holds.
    low = El(E_DISABLE).value ? low | VORNCONTROL_JOYSTICK_OFF : low & ~VORNCONTROL_JOYSTICK_OFF;
    vornControl_flags = (vornControl_flags & ~0xFFu) | low;
}
} // namespace

void ozGUIJoystick_Startup()
{
    ozGUISetup_InitPage(&screen, elements.data());
    screen.tabStops = TAB_STOPS;
    screen.idle = Idle;
}

void ozGUIJoystick_Shutdown() {}

tMenuScreen* ozGUIJoystick_GetScreen()
{
    return &screen;
}

int ozGUIJoystick_Show()
{
    testing = testStarted = false;
    inputWasOpen = stdControl_IsOpen() != 0;
    // Must be set before the page is shown, because its first update already reads the box to
    // choose between lists and message.
    El(E_DISABLE).value = (vornControl_flags & VORNCONTROL_JOYSTICK_OFF) ? 1 : 0;
    El(E_INSTRUCTIONS).visible = 0;
    El(E_MESSAGE).visible = 0;
    ShowLines(false);
    return ozGUIInputPage_Show(&page, AfterRun);
}
