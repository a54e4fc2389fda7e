#include "ozGUISetup.h"

#include "ozGUIControlOptions.h"
#include "ozGUIDisplay.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIJoystick.h"
#include "ozGUIKeyboard.h"
#include "ozGUIMouse.h"
#include "ozGUISound.h"

namespace
{
// The two dispatcher pages end with one button that both Enter and Escape press.
constexpr tMenuElement SETUP_OWN[] = {ozGUISetup_Button(-1, 440, 200, "GUI_OK")};
std::array setupElements = ozGUISetup_Page<OZGUISETUP_FRAME_SIZE>(SETUP_OWN);
std::array controlsElements = ozGUISetup_Page<OZGUISETUP_CONTROL_FRAME_SIZE>(SETUP_OWN);
tMenuScreen setupScreen, controlsScreen;

int ShowPage(int id)
{
    switch (id)
    {
    case OZGUISETUP_GENERAL:
        return ozGUIGeneral_Show();
    case OZGUISETUP_GAMEPLAY:
        return ozGUIGameplay_Show();
    case OZGUISETUP_DISPLAY:
        return ozGUIDisplay_Show();
    case OZGUISETUP_SOUND:
        return ozGUISound_Show();
    case OZGUISETUP_KEYBOARD:
        return ozGUIKeyboard_Show();
    case OZGUISETUP_MOUSE:
        return ozGUIMouse_Show();
    case OZGUISETUP_JOYSTICK:
        return ozGUIJoystick_Show();
    case OZGUISETUP_CONTROLOPTIONS:
        return ozGUIControlOptions_Show();
    default:
        return -1;
    }
}

int RunDispatcher(tMenuScreen* screen, tMenuElement* ok)
{
    ozGUISetup_ClearHint(screen);
    stdMenu_SetEnterElement(screen, ok);
    stdMenu_SetEscapeElement(screen, ok);
    return stdMenu_RunScreen(screen);
}

// The controls page and its sub-pages; its own OK (or Escape) leaves the whole menu (-1), a main tab
// switches to that page.
int RunControls()
{
    tMenuElement* ok = &controlsElements[OZGUISETUP_CONTROL_FRAME_SIZE];
    for (;;)
    {
        ozGUI_SelectTab(&controlsScreen, OZGUISETUP_KEYBOARD, OZGUISETUP_CONTROLOPTIONS, 0);
        ozGUI_SelectTab(&controlsScreen, OZGUISETUP_DISPLAY, OZGUISETUP_JOYSTICK, OZGUISETUP_CONTROLS);
        const int result = RunDispatcher(&controlsScreen, ok);
        if (result < OZGUISETUP_KEYBOARD || result > OZGUISETUP_CONTROLOPTIONS || stdMenu_abortLoops)
            return stdMenu_abortLoops ? -1 : result;
        ShowPage(result);
    }
}
} // namespace

void ozGUISetup_InitPage(tMenuScreen* screen, tMenuElement* elements)
{
    ozGUI_InitScreen(screen, elements, OZGUISETUP_HINT_ELEMENT);
    ozGUI_LocaliseScreen(screen, ozGUI_bitmaps[OZGUI_BM_SETUP]);
    ozGUISetup_ClearHint(screen);
}

void ozGUISetup_ClearHint(tMenuScreen* screen)
{
    // The hint line points at the last hovered element's hint, which a new start of the screens frees.
    screen->elements[OZGUISETUP_HINT_ELEMENT].text = u"";
}

void ozGUISetup_PreparePage(tMenuScreen* screen, int tab, int subTab, tMenuElement* ok, tMenuElement* cancel)
{
    ozGUI_SelectTab(screen, OZGUISETUP_GENERAL, OZGUISETUP_CONTROLS, tab);
    if (subTab) ozGUI_SelectTab(screen, OZGUISETUP_KEYBOARD, OZGUISETUP_CONTROLOPTIONS, subTab);
    ozGUI_DisableTabs(screen, subTab ? 1 : 0);
    ozGUISetup_ClearHint(screen);
    stdMenu_SetEnterElement(screen, ok);
    stdMenu_SetEscapeElement(screen, cancel);
}

void ozGUISetup_Startup()
{
    ozGUISetup_InitPage(&setupScreen, setupElements.data());
    ozGUISetup_InitPage(&controlsScreen, controlsElements.data());
}

void ozGUISetup_Shutdown() {}

tMenuScreen* ozGUISetup_GetScreen()
{
    return &setupScreen;
}

tMenuScreen* ozGUISetup_GetControlsScreen()
{
    return &controlsScreen;
}

void ozGUISetup_Show()
{
    const tBitmap* background = ozGUI_bitmaps[OZGUI_BM_SETUP];
    ozGUI_OpenDisplay(background ? background->palette : nullptr);
    tMenuElement* ok = &setupElements[OZGUISETUP_FRAME_SIZE];
    ozGUI_SelectTab(&setupScreen, OZGUISETUP_GENERAL, OZGUISETUP_CONTROLS, 0);
    for (bool leave = false; !leave && !stdMenu_abortLoops;)
    {
        int result = RunDispatcher(&setupScreen, ok);
        if (result < OZGUISETUP_GENERAL || result > OZGUISETUP_CONTROLS) break;
        while (!leave && result >= OZGUISETUP_GENERAL && result <= OZGUISETUP_CONTROLS && !stdMenu_abortLoops)
        {
            if (result == OZGUISETUP_CONTROLS)
            {
                result = RunControls();
                leave = result == -1;
                continue;
            }
            result = ShowPage(result);
            ozGUI_SelectTab(&setupScreen, OZGUISETUP_GENERAL, OZGUISETUP_CONTROLS, result);
        }
    }
    ozGUI_CloseDisplay();
}
