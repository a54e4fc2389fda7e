/*
 * Declares the mouse page as data and leaves its running to the shared input page code. The
 * inputs, the screen's elements and the positions of those elements are gathered in one page
 * record, which ozGUIInputPage_Show works from when the page is shown. The buttons and lists call
 * the shared ozGUIInputPage handlers directly. Startup has to run before the page is shown, as it
 * ties the element array to the screen.
 */
#include "ozGUIMouse.h"

#include "ozGUIInputPage.h"
#include "ozGUISetup.h"

#include "stdControl.h"
#include "vornControl.h"

namespace
{
// The third value tells axes (1) from buttons (0), and the fifth counts from 0 within each kind:
// KEY_MOUSE_B3 is STDCONTROL_MOUSE_BUTTONS + 2 and has 2 there.
constexpr ozGUIInput INPUTS[] = {
    {STDCONTROL_AXIS_MOUSE_X, "AXIS_MOUSE_X", 1, -1, 0, 0},
    {STDCONTROL_AXIS_MOUSE_Y, "AXIS_MOUSE_Y", 1, -1, 1, 0},
    {STDCONTROL_AXIS_MOUSE_WHEEL, "AXIS_MOUSE_Z", 1, -1, 2, 0},
    {STDCONTROL_MOUSE_BUTTONS, "KEY_MOUSE_B1", 0, -1, 0, 0},
    {STDCONTROL_MOUSE_BUTTONS + 1, "KEY_MOUSE_B2", 0, -1, 1, 0},
    {STDCONTROL_MOUSE_BUTTONS + 2, "KEY_MOUSE_B3", 0, -1, 2, 0},
    {STDCONTROL_MOUSE_BUTTONS + 3, "KEY_MOUSE_B4", 0, -1, 3, 0},
};

enum : int
{
    // The page's own elements follow the setup frame's, so their indices start at the frame's
    // size. The order must match OWN.
    E_INPUTS = OZGUISETUP_CONTROL_FRAME_SIZE,
    E_AXIS_FUNCTIONS,
    E_BUTTON_FUNCTIONS,
    E_ADD,
    E_EDIT,
    E_REMOVE,
    E_REVERSE,
    E_RAW,
    E_SENSITIVITY_LABEL,
    E_SENSITIVITY,
    E_OK,
    E_CANCEL,
    E_DEFAULTS
};

constexpr tMenuElement With(tMenuElement e, tMenuActivateFn fn)
{
    e.activate = fn;
    return e;
}

// The two function lists share one rectangle, as do Add and Edit, so only one of each pair can
// usefully be visible at a time.
constexpr tMenuElement OWN[] = {
    With(ozGUISetup_List(20, 170, 380, 141, "GUI_CONTROLSLIST_HINT"), ozGUIInputPage_ActivateInputs),
    With(ozGUISetup_List(420, 170, 200, 141, "GUI_CONTROLSLIST_HINT"), ozGUIInputPage_ActivateAxisFunctions),
    With(ozGUISetup_List(420, 170, 200, 141, "GUI_CONTROLSLIST_HINT"), ozGUIInputPage_ActivateButtonFunctions),
    With(ozGUISetup_Tab(0, 420, 190, 200, "GUI_ADD_CONTROL", "GUI_MOUSE_ADD_HINT"), ozGUIInputPage_ActivateAddOrEdit),
    With(ozGUISetup_Tab(0, 420, 190, 200, "GUI_EDIT_CONTROL", "GUI_EDIT_CONTROL_HINT"), ozGUIInputPage_ActivateAddOrEdit),
    With(ozGUISetup_Tab(0, 420, 230, 200, "GUI_REMOVE_CONTROL", "GUI_MOUSE_REMOVE_HINT"), ozGUIInputPage_ActivateRemove),
    ozGUISetup_Check(320, 335, 300, 20, "GUI_REVERSE_AXIS", "GUI_REVERSE_HINT"),
    ozGUISetup_Check(320, 365, 300, 20, "GUI_CONTROL_RAW", "GUI_RAW_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 50, 335, 170, 20, "GUI_SENSITIVITY"),
    {.kind = STDMENU_SLIDER, .value = 50, .value2 = 100, .rect = {60, 355, 205, 30}, .visible = 1,
     .pictures = OZGUISETUP_WIDE_SLIDER, .hintKey = "GUI_SENSITIVITY_HINT"},
    With(ozGUISetup_Button(1, 440, 200, "GUI_OK"), ozGUIInputPage_ActivateOk),
    With(ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"), ozGUIInputPage_ActivateCancel),
    With(ozGUISetup_Button(0, 200, 240, "GUI_RESTORE_DEFAULTS"), ozGUIInputPage_ActivateDefaults),
};
std::array elements = ozGUISetup_Page<OZGUISETUP_CONTROL_FRAME_SIZE>(OWN);
tMenuScreen screen;
constexpr int TAB_STOPS[] = {200, 0};

// The indices in .at are positional, so they must stay in the order the input page code expects.
ozGUIInputPage page = {
    .screen = &screen,
    .elements = elements.data(),
    .at = {E_INPUTS, E_AXIS_FUNCTIONS, E_BUTTON_FUNCTIONS, E_ADD, E_EDIT, E_REMOVE, E_REVERSE, E_RAW,
           E_SENSITIVITY_LABEL, E_SENSITIVITY, E_OK, E_CANCEL, E_DEFAULTS},
    .inputs = INPUTS,
    .count = static_cast<int>(std::size(INPUTS)),
    .subTab = OZGUISETUP_MOUSE,
    .joystickPage = 0,
    .resetBindings = vornControl_ResetMouseBindings,
    .beforeUpdate = nullptr,
    .busy = nullptr,
};
} // namespace

void ozGUIMouse_Startup()
{
    ozGUISetup_InitPage(&screen, elements.data());
    screen.tabStops = TAB_STOPS;
}

void ozGUIMouse_Shutdown() {}

tMenuScreen* ozGUIMouse_GetScreen()
{
    return &screen;
}

int ozGUIMouse_Show()
{
    return ozGUIInputPage_Show(&page, nullptr);
}
