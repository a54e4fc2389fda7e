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

bool IsControlPage(int id)
{
    return id >= OZGUISETUP_KEYBOARD && id <= OZGUISETUP_CONTROLOPTIONS;
}

// The controls page and its sub-pages, starting with the sub-page `page` (0: the controls page itself).
// Its own OK (or Escape) leaves the whole menu (-1); a main tab, clicked here or on a sub-page, is
// returned for the caller to open. A sub-page left with OK or Cancel comes back to the controls page,
// one left through a sub-tab opens that sub-page.
int RunControls(int page)
{
    tMenuElement* ok = &controlsElements[OZGUISETUP_CONTROL_FRAME_SIZE];
    for (;;)
    {
        while (IsControlPage(page) && !stdMenu_abortLoops)
        {
            const int result = ShowPage(page);
            if (stdMenu_abortLoops) return -1;
            if (ozGUISetup_IsTab(result) && !IsControlPage(result)) return result;
            page = IsControlPage(result) ? result : 0;
        }
        ozGUI_SelectTab(&controlsScreen, OZGUISETUP_KEYBOARD, OZGUISETUP_CONTROLOPTIONS, 0);
        ozGUI_SelectTab(&controlsScreen, OZGUISETUP_DISPLAY, OZGUISETUP_JOYSTICK, OZGUISETUP_CONTROLS);
        const int result = RunDispatcher(&controlsScreen, ok);
        if (!IsControlPage(result) || stdMenu_abortLoops) return stdMenu_abortLoops ? -1 : result;
        page = result;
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
    ozGUISetup_ClearHint(screen);
    stdMenu_SetEnterElement(screen, ok);
    stdMenu_SetEscapeElement(screen, cancel);
}

int ozGUISetup_IsTab(int result)
{
    return result >= OZGUISETUP_GENERAL && result <= OZGUISETUP_CONTROLOPTIONS ? 1 : 0;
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
        while (!leave && ozGUISetup_IsTab(result) && !stdMenu_abortLoops)
        {
            if (result == OZGUISETUP_CONTROLS || IsControlPage(result))
            {
                result = RunControls(result == OZGUISETUP_CONTROLS ? 0 : result);
                leave = result == -1;
                continue;
            }
            result = ShowPage(result);
            ozGUI_SelectTab(&setupScreen, OZGUISETUP_GENERAL, OZGUISETUP_CONTROLS, result);
        }
    }
    ozGUI_CloseDisplay();
}
