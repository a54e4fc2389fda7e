/*
 * Runs the in-game menu and turns each button into a call on the game's service table.
 * ozGUIEsc_Show first sets which buttons are visible, then loops: a sub-page that ends without
 * leaving the menu brings the player back to it, while returning, loading, saving, restarting or
 * aborting can end the loop. Before leaving this way it asks the game for the next state where one
 * is needed and clears the menu picture. The service pointers are optional, and each is tested
 * before it is called.
 */
#include "ozGUIEsc.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"

namespace
{
// Indexes into escElements, in the same order as the table. The ids in the table are separate
// numbers: they are what the menu loop returns and the switch tests.
enum : int
{
    E_OBJECTIVES,
    E_MAP,
    E_POWERS,
    E_RETURN,
    E_LOAD,
    E_SAVE,
    E_RESTART,
    E_SETUP,
    E_ABORT,
    E_END
};
tMenuElement escElements[] = {
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_OBJECTIVES, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {0, 50, 400, 40}, .visible = 1, .textKey = "GUI_OBJECTIVES"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_MAP, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 100, 400, 40},
     .visible = 1, .textKey = "GUI_MAP"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_POWERS, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {0, 150, 400, 40}, .visible = 1, .textKey = "GUI_ORIELPOWERS"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_RETURN, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {0, 240, 400, 40}, .visible = 1, .textKey = "GUI_RETURN_TO_GAME"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_LOAD, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {400, 270, 240, 40}, .visible = 1, .textKey = "GUI_LOAD"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_SAVE, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {400, 320, 240, 40}, .visible = 1, .textKey = "GUI_SAVE"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_RESTART, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {400, 220, 240, 40}, .visible = 1, .textKey = "GUI_RESTART"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_SETUP, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {400, 370, 240, 40}, .visible = 1, .textKey = "GUI_SETUP"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUIESC_ABORT, .font = 5, .value = OZGUI_ALIGN_BOTH,
     .rect = {400, 420, 240, 40}, .visible = 1, .textKey = "GUI_ABORT"},
    {.kind = STDMENU_END},
};
tMenuScreen escScreen;
int started;

// Back to the level: the state machine is asked for play and the menu picture goes.
int BackToPlay(const ozGUIGameServices* services)
{
    if (services->requestPlay) services->requestPlay();
    stdMenu_ClearScreen();
    return 1;
}
} // namespace

void ozGUIEsc_Startup()
{
    ozGUI_InitScreen(&escScreen, escElements, -1);
    // Takes the escape menu's bitmap from ozGUI_bitmaps, so the bitmaps have to be loaded before
    // this runs.
    ozGUI_LocaliseScreen(&escScreen, ozGUI_bitmaps[OZGUI_BM_ESC]);
    started = 1;
}

void ozGUIEsc_Shutdown()
{
    started = 0;
}

tMenuScreen* ozGUIEsc_GetScreen()
{
    return &escScreen;
}

int ozGUIEsc_Show()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    // Without the service the game counts as single player.
    const bool multiplayer = services->isMultiplayer && services->isMultiplayer();
    // Set again on every opening, because the table is static and keeps the values of the last
    // game.
    escElements[E_LOAD].visible = escElements[E_OBJECTIVES].visible = escElements[E_RESTART].visible =
        multiplayer ? 0 : 1;
    // The whole "or" is the condition: the save button is hidden in multiplayer or when the game
    // forbids saving, and the second question is not asked in multiplayer.
    escElements[E_SAVE].visible = multiplayer || (services->saveForbidden && services->saveForbidden()) ? 0 : 1;
    // Escape acts as the return button, so it also goes through BackToPlay.
    stdMenu_SetEscapeElement(&escScreen, &escElements[E_RETURN]);
    for (;;)
    {
        const int result = stdMenu_RunScreen(&escScreen);
        switch (result)
        {
        case OZGUIESC_RETURN:
            return BackToPlay(services);
        case OZGUIESC_OBJECTIVES:
            if (services->showObjectives) services->showObjectives();
            break;
        case OZGUIESC_MAP:
            if (services->showMap) services->showMap();
            break;
        case OZGUIESC_POWERS:
            if (services->showForcePowers) services->showForcePowers();
            break;
        case OZGUIESC_LOAD:
        {
            // The argument chooses the page's use: 0 to load here, 1 to save below. A missing
            // service gives -1, which keeps the menu open.
            const int loaded = services->showSaveLoad ? services->showSaveLoad(0) : -1;
            if (loaded == 1) return BackToPlay(services);
            // BackToPlay is not used here, because its request for play would come on top of the
            // state already requested.
            if (loaded == 34)
            {
                // The saved game's own state has been requested.
                stdMenu_ClearScreen();
                return 1;
            }
            break;
        }
        case OZGUIESC_SAVE:
            // Only a result of 1 goes back to the level; after anything else the menu is shown
            // again.
            if (services->showSaveLoad && services->showSaveLoad(1) == 1) return BackToPlay(services);
            break;
        case OZGUIESC_RESTART:
            // No and Escape both give 0, so the menu simply runs again.
            if (ozGUIDialog_YesNo(ozGUI_GetText("GUI_RESTART_MISSION"), ozGUI_GetText("GUI_CONFIRM_RESTART")))
            {
                // The restart is asked for before BackToPlay requests play.
                if (services->restartLevel) services->restartLevel();
                return BackToPlay(services);
            }
            break;
        case OZGUIESC_SETUP:
            if (services->showSetup) services->showSetup();
            break;
        case OZGUIESC_ABORT:
            if (ozGUIDialog_YesNo(ozGUI_GetText("GUI_ABORT_GAME"), ozGUI_GetText("GUI_CONFIRM_ABORT")))
            {
                // Asks for the main menu in place of play, so the picture is cleared here and not
                // through BackToPlay.
                if (services->requestMainMenu) services->requestMainMenu();
                stdMenu_ClearScreen();
                return 1;
            }
            break;
        // A forced close requests no state and leaves the picture alone; the caller learns of it
        // from the -1.
        case -1:
            return -1;
        default:
            break;
        }
        // A request from elsewhere (the window closing) ends the loop as a forced close does.
        if (stdMenu_abortLoops) return -1;
    }
}
