#pragma once
// What the mouse and joystick pages of the setup menu share: they list the physical inputs (axes,
// buttons, hat directions) with the control function bound to each, and let the player pick the
// function for an input from a list, remove it, tune an axis binding (reverse, raw input,
// sensitivity) or restore the defaults. Bindings change in the engine at once; OK keeps them in the
// player's profile, Cancel reads the profile back.

#include "stdMenu.h"

#include <cstdint>

// One physical input of a page.
struct ozGUIInput
{
    int code; // axis number for an axis row, else the key code
    const char* name;
    int axis;      // 1 for an axis row
    int joystick;  // 0 or 1 for a joystick input, -1 for the mouse
    int index;     // axis 0..5, button 0..7 or hat direction 0..3 of that joystick
    int hat;       // 1 for a hat direction
};

// The page elements the shared code drives, by index into the page's element array.
struct ozGUIInputElements
{
    int inputs, axisFunctions, buttonFunctions, add, edit, remove, reverse, raw, sensitivityLabel, sensitivity, ok,
        cancel, defaults;
};

struct ozGUIInputPage
{
    tMenuScreen* screen;
    tMenuElement* elements;
    ozGUIInputElements at;
    const ozGUIInput* inputs;
    int count;
    int subTab;
    int joystickPage; // the joystick page's differences
    void (*resetBindings)();
    // The joystick page's own step before the shared update (shows its message instead of the lists);
    // 1 when the page is in its empty or disabled state.
    int (*beforeUpdate)(int redraw);
    int (*busy)(); // 1 while every handler must do nothing (the joystick test)
};

// The sensitivity a slider value 0..100 stands for (0.25 .. 1 .. 4), and back.
float ozGUIInputPage_SliderToSensitivity(int value);
int ozGUIInputPage_SensitivityToSlider(float sensitivity, int rounded);

// The handlers, to be set on the page's elements.
int ozGUIInputPage_ActivateInputs(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateAxisFunctions(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateButtonFunctions(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateAddOrEdit(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateRemove(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateOk(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateCancel(tMenuElement*, tMenuScreen*, int, int, int);
int ozGUIInputPage_ActivateDefaults(tMenuElement*, tMenuScreen*, int, int, int);

// The showing: 1 (OK) or -1. `afterRun` runs after the loop, before the profile is written or read.
int ozGUIInputPage_Show(ozGUIInputPage* page, void (*afterRun)());
// Refills the lists and forgets the last shown row; then updates.
void ozGUIInputPage_Refresh(int redraw);
void ozGUIInputPage_Update(int redraw);
// The input rows listed (for tests and the joystick page): 0 when the page has none.
int ozGUIInputPage_ListedInputs();
int ozGUIInputPage_EditMode();
