/*
 * Runs a settings page where each present input is a row showing its bound function, and lets the
 * player rebind it. ozGUIInputPage_Show keeps the page description in a file-level pointer that
 * the handlers work through, so one page runs at a time. FillLists rebuilds three lists and the
 * per-input state from the engine's bindings; ozGUIInputPage_Update then decides what is visible.
 * Handlers change a binding or the edit mode and call it again. Since the state holds binding
 * pointers, each bind or remove must be followed by FillLists before the state is used.
 */
#include "ozGUIInputPage.h"

#include "ozGUIDialog.h"
#include "ozGUIKeyboard.h"
#include "ozGUISetup.h"
#include "ozPlayer.h"

#include "stdControl.h"
#include "vornControl.h"

#include "platEvents.h"

#include <algorithm>
#include <string>

namespace
{
// One slot is kept back for the empty row that ends a list, so at most 63 functions fit.
constexpr int LIST_CAPACITY = 64;
// Marks a button-list row that binds the function inverted. Function numbers must stay below this
// bit, because both share one data value.
constexpr intptr_t INVERTED_ENTRY = intptr_t{1} << 31;
constexpr int MAX_INPUTS = 40; // the joystick page's 36 and room

// What the engine has bound to one input, indexed like page->inputs and reset by FillLists. The
// binding pointer and index are only good until the next bind or remove.
struct tInputState
{
    int function; // -1: none
    uint32_t functionFlags;
    vornControlBinding* binding;
    int bindingIndex;
    int functionRow; // the function's row in its function list
};

ozGUIInputPage* page;
tInputState state[MAX_INPUTS];
tMenuList inputList, axisList, buttonList;
bool listsMade;
bool editMode;
// An index into page->inputs, not a list row; -1 means that no input's controls are on screen to
// be stored.
int lastRow = -1;
bool lastEdit;
// The input for which edit mode was opened; selecting another one ends the mode.
int editRow = -1;
// These gate StoreControls: a hidden box or slider may hold another binding's value and must not
// be written.
bool reverseShown, rawShown, sensitivityShown;
bool inputWasOpen;

tMenuElement& El(int i)
{
    return page->elements[i];
}

bool Busy()
{
    return page->busy && page->busy();
}

// Returns the row of the entry with this data, adding it when new, so a function with several
// bindings is listed once. A full list gives -1.
int AddFunction(tMenuList* list, const std::u16string& text, intptr_t data)
{
    const int count = stdMenu_ListCount(list);
    for (int i = 0; i < count; ++i)
        if (stdMenu_ListGetData(list, i) == data) return i;
    if (count >= LIST_CAPACITY - 1) return -1;
    stdMenu_ListAddText(list, text.c_str(), data);
    return count;
}

// Enumeration callback: puts the function in the axis or button list and, when a real binding
// comes with it, records that binding for the matching input.
int Collect(int function, const char* name, uint32_t functionFlags, int bindingIndex, int code, uint32_t bindingFlags,
            vornControlBinding* binding, void*)
{
    const char16_t* text = ozGUIKeyboard_FunctionText(name);
    if (!text) return 1;
    const bool axisCall = (bindingFlags & VORNCONTROL_BIND_AXIS) != 0;
    const std::u16string shown = text + ozGUIKeyboard_BindingKindText(name, functionFlags, bindingFlags);
    int row;
    if (axisCall)
    {
        if (!(functionFlags & VORNCONTROL_FN_ANALOG)) return 1;
        row = AddFunction(&axisList, shown, function);
    }
    else
    {
        // An inverted analog function gets a row of its own: function 5 appears as 5 and,
        // inverted, as 5 with bit 31 set.
        const bool inverted = (functionFlags & VORNCONTROL_FN_ANALOG) && (bindingFlags & VORNCONTROL_BIND_INVERTED);
        row = AddFunction(&buttonList, shown, function | (inverted ? INVERTED_ENTRY : 0));
    }
    // Without a binding the function is still offered in the list, but belongs to no input.
    if (bindingIndex < 0 || !binding) return 1;
    for (int i = 0; i < page->count; ++i)
    {
        const ozGUIInput& input = page->inputs[i];
        if (input.code != code || (input.axis != 0) != axisCall) continue;
        // If several bindings name the same input, the last one enumerated is the one shown and
        // edited.
        state[i] = {function, functionFlags, binding, bindingIndex, row};
    }
    return 1;
}

// Tells whether the hardware has this input. Mouse buttons count as present; joystick buttons are
// checked against the number the device reports.
bool InputExists(const ozGUIInput& input)
{
    if (input.axis)
    {
        const tControlAxis* axis = stdControl_GetAxisRecord(input.code);
        return axis && (axis->flags & STDCONTROL_AXIS_PRESENT);
    }
    if (input.joystick < 0) return true;
    const tControlJoystick joystick = stdControl_GetJoystick(input.joystick);
    if (!joystick.present) return false;
    return input.hat ? joystick.hasHat != 0 : input.index < joystick.buttons;
}

void FreeLists()
{
    if (!listsMade) return;
    stdMenu_ListFree(&inputList);
    stdMenu_ListFree(&axisList);
    stdMenu_ListFree(&buttonList);
    listsMade = false;
}

// Rebuilds everything from the engine. The state is cleared before the enumeration fills it, and
// the function lists come before the input rows, which take their text from them.
void FillLists()
{
    const int selected = El(page->at.inputs).value;
    FreeLists();
    stdMenu_ListNew(&inputList, LIST_CAPACITY, 1);
    stdMenu_ListNew(&axisList, LIST_CAPACITY, 1);
    stdMenu_ListNew(&buttonList, LIST_CAPACITY, 1);
    listsMade = true;
    for (int i = 0; i < page->count; ++i)
        state[i] = {-1, 0, nullptr, -1, -1};
    vornControl_EnumBindings(Collect, 0, page->joystickPage, page->joystickPage ? 0 : 1, nullptr);
    for (int i = 0; i < page->count; ++i)
    {
        const ozGUIInput& input = page->inputs[i];
        if (!InputExists(input)) continue;
        std::u16string text = ozGUI_GetText(input.name);
        text += u"\t";
        const tInputState& s = state[i];
        tMenuList* functions = input.axis ? &axisList : &buttonList;
        const char16_t* bound = s.function >= 0 && s.functionRow >= 0 ? stdMenu_ListGetText(functions, s.functionRow)
                                                                      : nullptr;
        text += bound ? bound : u"--";
        // The row carries the input's index because absent inputs are skipped: if input 0 is
        // missing, row 0 stands for input 1.
        stdMenu_ListAddText(&inputList, text.c_str(), i);
    }
    // The empty end row is counted by stdMenu_ListCount, which is why the code here subtracts one
    // from the count.
    for (tMenuList* list : {&inputList, &axisList, &buttonList})
        stdMenu_ListAddText(list, nullptr, 0);
    stdMenu_ListAttach(&El(page->at.inputs), &inputList);
    stdMenu_ListAttach(&El(page->at.axisFunctions), &axisList);
    stdMenu_ListAttach(&El(page->at.buttonFunctions), &buttonList);
    const int rows = stdMenu_ListCount(&inputList) - 1;
    // Keeps the selection across a refill: with 5 rows left, an old selection of 9 becomes 4. No
    // rows gives -1, which SelectedInput reports as no input.
    El(page->at.inputs).value = rows > 0 ? std::clamp(selected, 0, rows - 1) : -1;
}

// The input the selected row of the input list stands for, or -1.
int SelectedInput()
{
    const tMenuElement& list = El(page->at.inputs);
    if (list.value < 0 || list.value >= stdMenu_ListCount(&inputList) - 1) return -1;
    return static_cast<int>(stdMenu_ListGetData(&inputList, list.value));
}

// Writes the visible boxes and slider into the input's binding. It does nothing for an input that
// has none.
void StoreControls(int input)
{
    if (input < 0 || input >= page->count) return;
    vornControlBinding* b = state[input].binding;
    if (!b) return;
    if (sensitivityShown) b->sensitivity = ozGUIInputPage_SliderToSensitivity(El(page->at.sensitivity).value);
    if (rawShown)
        b->flags = El(page->at.raw).value ? b->flags | VORNCONTROL_BIND_RELATIVE : b->flags & ~VORNCONTROL_BIND_RELATIVE;
    // The box works the other way round from the flag: checked clears VORNCONTROL_BIND_INVERTED,
    // unchecked sets it.
    if (reverseShown)
        b->flags = El(page->at.reverse).value ? b->flags & ~VORNCONTROL_BIND_INVERTED : b->flags | VORNCONTROL_BIND_INVERTED;
}

void Show(int element, bool visible)
{
    El(element).visible = visible ? 1 : 0;
}

void RefuseBinding()
{
    ozGUIDialog_Ok(ozGUI_GetText("ERROR"), ozGUI_GetText("ERR_CANNOT_BIND_CONTROL"));
}

// Replaces the selected axis's binding, carrying its sensitivity and inversion over to the new
// function.
void BindAxisFunction(int function)
{
    const int input = SelectedInput();
    if (input < 0 || !page->inputs[input].axis) return;
    tInputState& s = state[input];
    float sensitivity = 1.0f;
    uint32_t inverted = 0;
    bool raw = false;
    if (s.binding)
    {
        sensitivity = s.binding->sensitivity;
        inverted = s.binding->flags & VORNCONTROL_BIND_INVERTED;
        raw = (s.functionFlags & VORNCONTROL_FN_MOUSE_MOTION) != 0;
        // The old values are copied out first, since the binding must not be read once it is
        // removed.
        vornControl_RemoveBinding(s.function, s.bindingIndex);
    }
    vornControlBinding* b = vornControl_BindAxis(function, page->inputs[input].code, inverted);
    // The old binding is gone by now, so the lists are refilled on this path too; otherwise the
    // state would still point at it.
    if (!b)
    {
        RefuseBinding();
        FillLists();
        return;
    }
    b->sensitivity = sensitivity;
    b->flags &= ~VORNCONTROL_BIND_RELATIVE;
    if (!page->joystickPage && raw) b->flags |= VORNCONTROL_BIND_RELATIVE;
    FillLists();
}

void BindButtonFunction(intptr_t entry)
{
    const int input = SelectedInput();
    if (input < 0 || page->inputs[input].axis) return;
    tInputState& s = state[input];
    if (s.binding) vornControl_RemoveBinding(s.function, s.bindingIndex);
    // Takes the entry apart again: bit 31 with 5 becomes function 5 bound with
    // VORNCONTROL_BIND_INVERTED.
    const int function = static_cast<int>(entry & ~INVERTED_ENTRY);
    const uint32_t flags = (entry & INVERTED_ENTRY) ? VORNCONTROL_BIND_INVERTED : 0;
    if (!vornControl_BindKey(function, page->inputs[input].code, flags))
    {
        RefuseBinding();
        FillLists();
        // This path leaves edit mode and redraws by itself: the caller's later update finds the
        // same input and mode as here and returns early.
        editMode = false;
        ozGUIInputPage_Update(0);
        stdMenu_RedrawScreen(page->screen);
        return;
    }
    FillLists();
}

// Binds from whichever function list is up.
void BindFromShownList()
{
    const int input = SelectedInput();
    if (input < 0) return;
    tMenuElement& list = El(page->inputs[input].axis ? page->at.axisFunctions : page->at.buttonFunctions);
    tMenuList* items = page->inputs[input].axis ? &axisList : &buttonList;
    // The last row is the empty end row and binds nothing.
    if (list.value < 0 || list.value >= stdMenu_ListCount(items) - 1) return;
    const intptr_t data = stdMenu_ListGetData(items, list.value);
    if (page->inputs[input].axis)
        BindAxisFunction(static_cast<int>(data));
    else
        BindButtonFunction(data);
}
} // namespace

// Two straight pieces that meet at 50, giving finer steps below 1: slider 25 gives 0.625, slider
// 75 gives 2.5.
float ozGUIInputPage_SliderToSensitivity(int value)
{
    return value <= 50 ? static_cast<float>(value) * 0.015f + 0.25f : static_cast<float>(value - 50) * 0.06f + 1.0f;
}

int ozGUIInputPage_SensitivityToSlider(float sensitivity, int rounded)
{
    // A binding's sensitivity 0 means 1 to the engine: shown as such, so that the page never turns a
    // binding it only looked at into the slowest one.
    if (sensitivity == 0.0f) sensitivity = 1.0f;
    // Inverse of the two pieces above. Sensitivity 1.7 gives about 61.67, so 62 when rounded and
    // 61 when cut off; 5.0 would give about 116 and is clamped to 100.
    const float v = sensitivity > 1.0f ? (sensitivity - 1.0f) * 16.666666f + 50.0f : (sensitivity - 0.25f) * 66.666664f;
    return std::clamp(static_cast<int>(rounded ? v + 0.5f : v), 0, 100);
}

int ozGUIInputPage_ListedInputs()
{
    return listsMade ? stdMenu_ListCount(&inputList) - 1 : 0;
}

int ozGUIInputPage_EditMode()
{
    return editMode ? 1 : 0;
}

// Forgetting the last row keeps the update from storing the old controls into a refilled binding,
// and from returning early when an input is selected.
void ozGUIInputPage_Refresh(int redraw)
{
    FillLists();
    lastRow = -1;
    ozGUIInputPage_Update(redraw);
}

// Brings the elements in line with the selected input and the mode. The page's own step runs
// first, even if nothing changed, and can take over the whole update.
void ozGUIInputPage_Update(int redraw)
{
    const ozGUIInputElements& at = page->at;
    if (page->beforeUpdate && page->beforeUpdate(redraw)) return;
    const int input = SelectedInput();
    if (input == lastRow && editMode == lastEdit) return;
    // The controls still show the input being left, so they are saved before the code below loads
    // them for the new one.
    if (lastRow >= 0 && (reverseShown || rawShown || sensitivityShown)) StoreControls(lastRow);
    if (editMode && input != editRow) editMode = false;
    const tInputState* s = input >= 0 ? &state[input] : nullptr;
    const bool axis = input >= 0 && page->inputs[input].axis;
    if (!editMode)
    {
        Show(at.axisFunctions, false);
        Show(at.buttonFunctions, false);
        const bool bound = s && s->function >= 0;
        Show(at.add, input >= 0 && !bound);
        Show(at.edit, bound);
        Show(at.remove, bound);
        Show(at.defaults, true);
        stdMenu_SetFocus(page->screen, &El(at.inputs));
    }
    else
    {
        Show(at.defaults, false);
        Show(at.add, false);
        Show(at.edit, false);
        Show(at.remove, false);
        const int list = axis ? at.axisFunctions : at.buttonFunctions;
        Show(at.axisFunctions, axis);
        Show(at.buttonFunctions, !axis);
        tMenuList* items = axis ? &axisList : &buttonList;
        // Built the same way as the row data in Collect so that the bound function can be found.
        // With no binding it matches nothing and row 0 is selected.
        intptr_t current = -1;
        if (s && s->function >= 0)
            current = s->function | (!axis && s->binding && (s->functionFlags & VORNCONTROL_FN_ANALOG) &&
                                             (s->binding->flags & VORNCONTROL_BIND_INVERTED)
                                         ? INVERTED_ENTRY
                                         : 0);
        int row = 0;
        for (int i = 0; i + 1 < stdMenu_ListCount(items); ++i)
            if (stdMenu_ListGetData(items, i) == current) row = i;
        El(list).value = row;
        stdMenu_SetFocus(page->screen, &El(list));
    }
    // Only a bound axis can be tuned, and not while a function is being picked.
    const bool controls = !editMode && axis && s && s->binding;
    reverseShown = controls;
    rawShown = controls && (s->functionFlags & VORNCONTROL_FN_MOUSE_MOTION);
    sensitivityShown = controls;
    Show(at.reverse, reverseShown);
    Show(at.raw, rawShown);
    Show(at.sensitivityLabel, sensitivityShown);
    Show(at.sensitivity, sensitivityShown);
    if (controls)
    {
        El(at.reverse).value = (s->binding->flags & VORNCONTROL_BIND_INVERTED) ? 0 : 1;
        El(at.raw).value = (s->binding->flags & VORNCONTROL_BIND_RELATIVE) ? 1 : 0;
        // The joystick page rounds to the nearest step; the mouse page cuts the fraction off.
        El(at.sensitivity).value = ozGUIInputPage_SensitivityToSlider(s->binding->sensitivity, page->joystickPage);
    }
    if (redraw)
    {
        tMenuScreen* screen = page->screen;
        // Add and Edit may just have been hidden under the pointer, so the hover is dropped and
        // worked out again from the mouse position.
        if (screen->hovered == &El(at.add) || screen->hovered == &El(at.edit)) screen->hovered = nullptr;
        stdMenu_RedrawScreen(screen);
        int x = 0, y = 0;
        stdMenu_GetMousePos(&x, &y);
        stdMenu_UpdateHover(screen, x, y);
    }
    lastRow = input;
    lastEdit = editMode;
}

// A click only moves the selection; a double click opens the function list for that input.
int ozGUIInputPage_ActivateInputs(tMenuElement*, tMenuScreen* screen, int, int, int doubleClick)
{
    if (Busy()) return 0;
    if (doubleClick && SelectedInput() >= 0)
    {
        stdMenu_PlaySound(screen->activateSound);
        editMode = true;
        editRow = SelectedInput();
    }
    ozGUIInputPage_Update(1);
    return 0;
}

int ozGUIInputPage_ActivateAxisFunctions(tMenuElement*, tMenuScreen* screen, int, int, int doubleClick)
{
    if (Busy()) return 0;
    if (doubleClick)
    {
        stdMenu_PlaySound(screen->activateSound);
        // With no row selected, the first function is taken.
        BindAxisFunction(static_cast<int>(
            stdMenu_ListGetData(&axisList, std::max(0, El(page->at.axisFunctions).value))));
        // The mode now differs from the last one shown, which is what lets the update below
        // proceed for the same input.
        editMode = false;
    }
    ozGUIInputPage_Update(1);
    return 0;
}

int ozGUIInputPage_ActivateButtonFunctions(tMenuElement*, tMenuScreen* screen, int, int, int doubleClick)
{
    if (Busy()) return 0;
    if (doubleClick)
    {
        stdMenu_PlaySound(screen->activateSound);
        BindButtonFunction(stdMenu_ListGetData(&buttonList, std::max(0, El(page->at.buttonFunctions).value)));
        editMode = false;
    }
    ozGUIInputPage_Update(1);
    return 0;
}

// Serves both Add and Edit: the update preselects the bound function if there is one.
int ozGUIInputPage_ActivateAddOrEdit(tMenuElement*, tMenuScreen* screen, int, int, int)
{
    if (Busy() || SelectedInput() < 0) return 0;
    stdMenu_PlaySound(screen->activateSound);
    editMode = true;
    editRow = SelectedInput();
    ozGUIInputPage_Update(1);
    return 0;
}

int ozGUIInputPage_ActivateRemove(tMenuElement*, tMenuScreen* screen, int, int, int)
{
    if (Busy()) return 0;
    stdMenu_PlaySound(screen->activateSound);
    const int input = SelectedInput();
    if (input >= 0 && state[input].binding) vornControl_RemoveBinding(state[input].function, state[input].bindingIndex);
    // The controls belonged to the removed binding and must not be stored any more.
    reverseShown = rawShown = sensitivityShown = false;
    ozGUIInputPage_Refresh(1);
    return 0;
}

// In edit mode OK binds the highlighted function and stays on the page; otherwise 1 ends the page.
int ozGUIInputPage_ActivateOk(tMenuElement*, tMenuScreen* screen, int, int, int)
{
    if (Busy()) return 0;
    stdMenu_PlaySound(screen->activateSound);
    if (!editMode) return 1;
    // While the joystick page shows its message the input list is hidden, and nothing is bound.
    if (!page->joystickPage || El(page->at.inputs).visible) BindFromShownList();
    editMode = false;
    ozGUIInputPage_Update(1);
    return 0;
}

// The first Cancel only closes the function list, keeping the binding as it was; outside edit mode
// -1 ends the page.
int ozGUIInputPage_ActivateCancel(tMenuElement*, tMenuScreen* screen, int, int, int)
{
    if (Busy()) return 0;
    stdMenu_PlaySound(screen->activateSound);
    if (!editMode) return -1;
    editMode = false;
    ozGUIInputPage_Update(1);
    return 0;
}

int ozGUIInputPage_ActivateDefaults(tMenuElement*, tMenuScreen* screen, int, int, int)
{
    if (Busy()) return 0;
    stdMenu_PlaySound(screen->activateSound);
    if (ozGUIDialog_YesNo(ozGUI_GetText("GUI_RESTORE_DEFAULTS"), ozGUI_GetText("GUI_RESTORE_DEFAULTS_Q")))
    {
        if (page->resetBindings) page->resetBindings();
        reverseShown = rawShown = sensitivityShown = false;
        FillLists();
        lastRow = -1;
        // Updates without drawing, because the redraw below is needed after the dialog whichever
        // answer was given.
        ozGUIInputPage_Update(0);
    }
    stdMenu_RedrawScreen(screen);
    return 0;
}

// Runs the page and returns the chosen tab, 1 or -1. A missing page, or one with more inputs than
// the state array holds, gives -1 without showing.
int ozGUIInputPage_Show(ozGUIInputPage* shown, void (*afterRun)())
{
    if (!shown || shown->count > MAX_INPUTS) return -1;
    page = shown;
    const ozGUIInputElements& at = page->at;
    inputWasOpen = stdControl_IsOpen() != 0;
    // Set before FillLists, which reads it as the selection to keep.
    El(at.inputs).value = 0;
    FillLists();
    ozGUI_SelectTab(page->screen, OZGUISETUP_GENERAL, OZGUISETUP_CONTROLS, OZGUISETUP_CONTROLS);
    ozGUI_SelectTab(page->screen, OZGUISETUP_KEYBOARD, OZGUISETUP_CONTROLOPTIONS, page->subTab);
    Show(at.axisFunctions, true);
    Show(at.buttonFunctions, false);
    El(at.axisFunctions).value = El(at.buttonFunctions).value = 0;
    editMode = lastEdit = false;
    lastRow = editRow = -1;
    reverseShown = rawShown = sensitivityShown = false;
    ozGUIInputPage_Update(0);
    stdMenu_SetHotKey(&El(at.add), PLATVK_INSERT);
    stdMenu_SetHotKey(&El(at.remove), PLATVK_DELETE);
    stdMenu_SetEnterElement(page->screen, &El(at.ok));
    stdMenu_SetEscapeElement(page->screen, &El(at.cancel));
    ozGUISetup_ClearHint(page->screen);
    // A tab leaves the page as OK does.
    const int ran = stdMenu_RunScreen(page->screen);
    const int result = ozGUISetup_IsTab(ran) ? ran : ran == 1 ? 1 : -1;
    // The update stores controls only when the selection or mode changes, so the last input's
    // values are saved here, before the profile is written.
    StoreControls(SelectedInput());
    if (afterRun) afterRun();
    if (result != -1)
        ozPlayer_WritePlayerFile(ozPlayer_name);
    else
        ozPlayer_ReadPlayerFile(ozPlayer_name);
    FreeLists();
    // The elements must not keep pointing at the freed lists.
    for (int e : {at.inputs, at.axisFunctions, at.buttonFunctions})
        El(e).items = nullptr;
    return result;
}
