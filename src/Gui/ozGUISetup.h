#pragma once
// The setup menu: a page of five tabs (general, gameplay, display, sound, controls) from which each
// settings page opens, and the controls page with its four sub-tabs (keyboard, mouse, joystick,
// control options). Every page of the menu begins with the same frame: the hint line, the title and
// the tab row (the control pages add the sub-tab row); on a page its own tab is a label and every
// other tab leaves the page as OK does and opens that tab's page.

#include "ozGUI.h"
#include "stdMenu.h"

#include <array>
#include <cstddef>

enum : int
{
    OZGUISETUP_GENERAL = 100,
    OZGUISETUP_GAMEPLAY = 101,
    OZGUISETUP_DISPLAY = 102,
    OZGUISETUP_SOUND = 103,
    OZGUISETUP_CONTROLS = 104,
    OZGUISETUP_KEYBOARD = 105,
    OZGUISETUP_MOUSE = 106,
    OZGUISETUP_JOYSTICK = 107,
    OZGUISETUP_CONTROLOPTIONS = 108,
};

constexpr int OZGUISETUP_FRAME_SIZE = 7;          // hint line, title, five tabs
constexpr int OZGUISETUP_CONTROL_FRAME_SIZE = 11; // and the four sub-tabs
constexpr int OZGUISETUP_HINT_ELEMENT = 0;

// Pictures of the page sliders (track, thumb) and the list arrows.
inline constexpr int OZGUISETUP_SLIDER[2] = {18, 17};
inline constexpr int OZGUISETUP_WIDE_SLIDER[2] = {19, 17};
inline constexpr int OZGUISETUP_ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

constexpr tMenuElement ozGUISetup_Tab(int id, int x, int y, int width, const char* text, const char* hint)
{
    tMenuElement e{};
    e.kind = STDMENU_TEXTBUTTON;
    e.id = id;
    e.font = 2;
    e.value = OZGUI_ALIGN_BOTH;
    e.rect = {x, y, width, 40};
    e.visible = 1;
    e.textKey = text;
    e.hintKey = hint;
    return e;
}

constexpr std::array<tMenuElement, OZGUISETUP_CONTROL_FRAME_SIZE> OZGUISETUP_FRAME = {{
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 6, .value = OZGUI_ALIGN_BOTH, .rect = {20, 20, 600, 40}, .visible = 1,
     .textKey = "GUI_SETUP"},
    ozGUISetup_Tab(OZGUISETUP_GENERAL, 20, 80, 120, "GUI_GENERAL", "GUI_GENERAL_HINT"),
    ozGUISetup_Tab(OZGUISETUP_GAMEPLAY, 140, 80, 120, "GUI_GAMEPLAY", "GUI_GAMEPLAY_HINT"),
    ozGUISetup_Tab(OZGUISETUP_DISPLAY, 260, 80, 120, "GUI_DISPLAY", "GUI_DISPLAY_HINT"),
    ozGUISetup_Tab(OZGUISETUP_SOUND, 380, 80, 120, "GUI_SOUND", "GUI_SOUND_HINT"),
    ozGUISetup_Tab(OZGUISETUP_CONTROLS, 500, 80, 120, "GUI_CONTROLS", "GUI_CONTROLS_HINT"),
    ozGUISetup_Tab(OZGUISETUP_KEYBOARD, 40, 120, 140, "GUI_KEYBOARD", "GUI_KEYBOARD_HINT"),
    ozGUISetup_Tab(OZGUISETUP_MOUSE, 180, 120, 140, "GUI_MOUSE", "GUI_MOUSE_HINT"),
    ozGUISetup_Tab(OZGUISETUP_JOYSTICK, 320, 120, 140, "GUI_JOYSTICK", "GUI_JOYSTICK_HINT"),
    ozGUISetup_Tab(OZGUISETUP_CONTROLOPTIONS, 460, 120, 140, "GUI_CONTROLOPTIONS", "GUI_CONTROLOPTIONS_HINT"),
}};

// A page's elements: the frame (with the sub-tabs when `framed` is the control frame's size), the
// page's own elements, and the ending element.
template <int framed, size_t N>
constexpr std::array<tMenuElement, framed + N + 1> ozGUISetup_Page(const tMenuElement (&own)[N])
{
    std::array<tMenuElement, framed + N + 1> page{};
    for (int i = 0; i < framed; ++i)
        page[i] = OZGUISETUP_FRAME[i];
    for (size_t i = 0; i < N; ++i)
        page[framed + i] = own[i];
    page[framed + N].kind = STDMENU_END;
    return page;
}

// The page buttons every page ends with.
constexpr tMenuElement ozGUISetup_Button(int id, int x, int width, const char* text)
{
    tMenuElement e = ozGUISetup_Tab(id, x, 430, width, text, nullptr);
    return e;
}
constexpr tMenuElement ozGUISetup_Check(int x, int y, int width, int height, const char* text, const char* hint)
{
    tMenuElement e{};
    e.kind = STDMENU_CHECKBOX;
    e.rect = {x, y, width, height};
    e.visible = 1;
    e.textKey = text;
    e.hintKey = hint;
    return e;
}
constexpr tMenuElement ozGUISetup_Text(int font, int align, int x, int y, int width, int height, const char* text)
{
    tMenuElement e{};
    e.kind = STDMENU_TEXT;
    e.font = font;
    e.value = align;
    e.rect = {x, y, width, height};
    e.visible = 1;
    e.textKey = text;
    return e;
}
constexpr tMenuElement ozGUISetup_Slider(int x, int y, int width, int maximum, const char* hint,
                                         const int* pictures = OZGUISETUP_SLIDER)
{
    tMenuElement e{};
    e.kind = STDMENU_SLIDER;
    e.value2 = maximum;
    e.rect = {x, y, width, 30};
    e.visible = 1;
    e.hintKey = hint;
    e.pictures = pictures;
    return e;
}
constexpr tMenuElement ozGUISetup_List(int x, int y, int width, int height, const char* hint)
{
    tMenuElement e{};
    e.kind = STDMENU_LISTBOX;
    e.rect = {x, y, width, height};
    e.visible = 1;
    e.hintKey = hint;
    e.pictures = OZGUISETUP_ARROWS;
    return e;
}

// An empty hint line.
void ozGUISetup_ClearHint(tMenuScreen* screen);
// A page's screen with the setup background, localised.
void ozGUISetup_InitPage(tMenuScreen* screen, tMenuElement* elements);
// The common start of a page's showing: the page's tab (and sub-tab) highlighted as a label, the other
// tabs live, Enter and Escape on its OK and Cancel buttons.
void ozGUISetup_PreparePage(tMenuScreen* screen, int tab, int subTab, tMenuElement* ok, tMenuElement* cancel);
// Whether a page's result is a tab (or sub-tab) the player clicked: the page is left as with OK, its
// changes kept, and the dispatcher opens that tab's page.
int ozGUISetup_IsTab(int result);

void ozGUISetup_Startup();
void ozGUISetup_Shutdown();
// Returns when the player leaves the menu.
void ozGUISetup_Show();

tMenuScreen* ozGUISetup_GetScreen();
tMenuScreen* ozGUISetup_GetControlsScreen();
