#pragma once
// The keyboard page of the setup menu: every control function with the keys bound to it; a key is
// added by pressing it, a binding removed, or the default keys restored. Changes reach the engine's
// binding table at once; OK keeps them in the player's profile, Cancel reads the profile back.
//
// Also the names by which the three binding pages show keys, buttons and axes (string-table keys
// such as "DIK_SPACE", "KEY_JOY1_B1", "AXIS_MOUSE_X") and the texts of the control functions.

#include "stdMenu.h"

#include <cstdint>
#include <string>

// The string-table key naming a key code (a keyboard scan code, a joystick button or hat direction,
// a mouse button): "KEY_UNKNOWN" for a code without a name.
const char* ozGUIKeyboard_KeyName(int code);
// The key naming an axis 0..14: "AXIS_UNKNOWN" otherwise.
const char* ozGUIKeyboard_AxisName(int axis);
// A function's text (null when its name has no text), and for an axis function the text of the
// kind of binding after it: "_A" an axis, "_R" an inverted key, "_K" another key.
const char16_t* ozGUIKeyboard_FunctionText(const char* name);
std::u16string ozGUIKeyboard_BindingKindText(const char* name, uint32_t functionFlags, uint32_t bindingFlags);

void ozGUIKeyboard_Startup();
void ozGUIKeyboard_Shutdown();
// 1 for OK (the profile written), -1 for Cancel (the profile's bindings read back).
int ozGUIKeyboard_Show();
tMenuScreen* ozGUIKeyboard_GetScreen();
// The binding list, for tests.
tMenuElement* ozGUIKeyboard_GetList();
int ozGUIKeyboard_IsCapturing();
