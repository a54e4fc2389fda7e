/*
 * Runs the main menu and the list of cutscenes the player has seen. ozGUIMain_Show loops on the id
 * of the chosen button until a choice leaves the menu, and its first run puts the player page and
 * a possible lobby start before that. The game's side is reached through the services table, whose
 * entries are tested for null before each call. ozGUIMain_ShowCutscenes is a separate screen with
 * its own loop, entered by the game rather than called from the main menu. Both open the display
 * on entry and close it on the way out, and ozGUIMain_Startup must have set up their screens
 * first.
 */
#include "ozGUIMain.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"
#include "ozPlayer.h"

#include "stdCore.h"
#include "stdFnames.h"
#include "stdString.h"
#include "stdWin95.h"

#include "platEvents.h"

#include <cstring>
#include <string>

namespace
{
constexpr int CUTSCENE_LIST_CAPACITY = 32;
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

// Used as element ids and returned by stdMenu_RunScreen when the button is chosen. They differ
// from the 1 and -1 that mean OK and Cancel on the other screen.
enum : int
{
    RESULT_SINGLE = 10,
    RESULT_MULTI = 11,
    RESULT_QUIT = 12,
    RESULT_SETUP = 13,
    RESULT_PLAYER = 14,
    RESULT_CUTSCENES = 15,
    RESULT_CREDITS = 16,
};

// Positions in mainElements, which must keep this order; they are not the result codes above,
// whose order differs.
enum : int
{
    M_SINGLE,
    M_MULTI,
    M_QUIT,
    M_PLAYER,
    M_CUTSCENES,
    M_SETUP,
    M_CREDITS,
    M_END
};
tMenuElement mainElements[] = {
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_SINGLE, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 160, 640, 60},
     .visible = 1, .textKey = "GUI_SINGLEPLAYER"},
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_MULTI, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 220, 640, 60},
     .visible = 1, .textKey = "GUI_MULTIPLAYER"},
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_QUIT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 280, 640, 60},
     .visible = 1, .textKey = "GUI_QUIT"},
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_PLAYER, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {20, 380, 150, 40}, .visible = 1, .textKey = "GUI_CHOOSEPLAYER"},
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_CUTSCENES, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {250, 380, 150, 40}, .visible = 1, .textKey = "GUI_VIEWCUTSCENES"},
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_SETUP, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {470, 380, 150, 40}, .visible = 1, .textKey = "GUI_SETUP"},
    {.kind = STDMENU_TEXTBUTTON, .id = RESULT_CREDITS, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {250, 420, 150, 40}, .visible = 1, .textKey = "GUI_CREDITS"},
    {.kind = STDMENU_END},
};

enum : int
{
    C_TITLE,
    C_LIST,
    C_OK,
    C_CANCEL,
    C_END
};
// The list has the same id as OK, so choosing a row there gives the same result 1 as the button.
tMenuElement cutsceneElements[] = {
    {.kind = STDMENU_TEXT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 50, 640, 60}, .visible = 1,
     .textKey = "GUI_VIEWCUTSCENES"},
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 2, .rect = {160, 135, 320, 240}, .visible = 1, .pictures = ARROWS},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {340, 400, 140, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {150, 400, 180, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_END},
};
tMenuScreen mainScreen, cutsceneScreen;
bool firstShowing = true;
// The cutscene screen gets its texts and bitmap on first use; ozGUIMain_Startup clears the flag
// because it initialises the screen anew.
bool viewerLocalised;

// Null when the main bitmap is not loaded.
const uint8_t* MenuPalette()
{
    return ozGUI_bitmaps[OZGUI_BM_MAIN] ? ozGUI_bitmaps[OZGUI_BM_MAIN]->palette : nullptr;
}

// The player's name is held in wide characters, while the error text takes a narrow %s, hence the
// conversion.
void CannotSetPlayer()
{
    char narrow[OZPLAYER_NAME_SIZE];
    ozPlayer_NarrowName(narrow, ozPlayer_name);
    ozGUI_ErrorBox("ERR_CANNOT_SET_PLAYER %s", narrow);
}
} // namespace

void ozGUIMain_Startup()
{
    ozGUI_InitScreen(&mainScreen, mainElements, -1);
    ozGUI_LocaliseScreen(&mainScreen, ozGUI_bitmaps[OZGUI_BM_MAIN]);
    ozGUI_InitScreen(&cutsceneScreen, cutsceneElements, -1);
    viewerLocalised = false;
}

void ozGUIMain_Shutdown() {}

tMenuScreen* ozGUIMain_GetScreen()
{
    return &mainScreen;
}

tMenuScreen* ozGUIMain_GetCutsceneScreen()
{
    return &cutsceneScreen;
}

// Makes the next ozGUIMain_Show start with the player page and the lobby check again.
void ozGUIMain_ResetFirstShowing()
{
    firstShowing = true;
}

void ozGUIMain_Show()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    ozGUI_OpenDisplay(MenuPalette());
    if (firstShowing)
    {
        firstShowing = false;
        ozGUIPlayer_Show(1);
        const int lobby = services->lobbyMode ? services->lobbyMode() : 0;
        // Only a result of 1 means that the lobby game has started and the menu is not needed.
        // This early way out has to close the display itself.
        if (lobby && services->startFromLobby && services->startFromLobby() == 1)
        {
            ozGUI_CloseDisplay();
            return;
        }
        // A -host or -join of the command line that could not be made (no game at the address, a port
        // another program holds) says so before the main menu, rather than leaving the player to wonder.
        const int asked = services->lobbyAsked ? services->lobbyAsked() : 0;
        // 1 stands for a failed host, any other nonzero value for a failed join. Nothing is shown
        // when a lobby start was tried.
        if (!lobby && asked)
            ozGUIDialog_Ok(ozGUI_GetText(asked == 1 ? "GUINET_HOSTERROR" : "GUINET_JOINERROR"),
                           ozGUI_GetText(asked == 1 ? "GUINET_NOCONNECT" : "GUINET_NOGAMECONNECT"));
    }
    // Escape acts as the Quit button and so still asks for confirmation.
    stdMenu_SetEscapeElement(&mainScreen, &mainElements[M_QUIT]);
    for (bool leave = false; !leave && !stdMenu_abortLoops;)
    {
        switch (stdMenu_RunScreen(&mainScreen))
        {
        case RESULT_SINGLE:
            // -1 means the player backed out, which shows the main menu again; any other result
            // leaves it.
            leave = ozGUISingle_Show() != -1;
            break;
        case RESULT_MULTI:
            // Until the multiplayer screens are registered the button leaves the menu as it is.
            leave = services->showMultiplayer && services->showMultiplayer() != -1;
            break;
        case RESULT_QUIT:
            if (ozGUIDialog_YesNo(ozGUI_GetText("GUI_QUITCONFIRM"), ozGUI_GetText("GUI_QUITCONFIRM_Q")))
            {
                // Quitting is only posted to the window as a close message; this function then
                // leaves the loop and closes the display as usual.
                platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
                leave = true;
            }
            break;
        case RESULT_SETUP:
            if (services->showSetup) services->showSetup();
            break;
        case RESULT_PLAYER:
            ozGUIPlayer_Show(0);
            break;
        case RESULT_CUTSCENES:
            // Only a request: the menu leaves its loop and closes the display, and it does so even
            // when the service is not registered.
            if (services->requestCutsceneViewer) services->requestCutsceneViewer();
            leave = true;
            break;
        case RESULT_CREDITS:
            if (services->requestCredits) services->requestCredits();
            leave = true;
            break;
        default:
            break;
        }
    }
    ozGUI_CloseDisplay();
}

void ozGUIMain_ShowCutscenes()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    if (!viewerLocalised)
    {
        ozGUI_LocaliseScreen(&cutsceneScreen, ozGUI_bitmaps[OZGUI_BM_SETUP]);
        viewerLocalised = true;
    }
    ozGUI_OpenDisplay(MenuPalette());
    // Refreshes the list of seen cutscenes from the profile. A failure is reported, and the page
    // goes on with whatever list is in memory.
    if (!ozPlayer_ReadPlayerFile(ozPlayer_name)) CannotSetPlayer();
    tMenuList list;
    stdMenu_ListNew(&list, CUTSCENE_LIST_CAPACITY, 1);
    for (int i = 0; i < ozPlayer_numSeen; ++i)
    {
        char base[64];
        stdFnames_BaseName(base, sizeof base, ozPlayer_seen[i].fileName);
        // Titles are looked up by the lower-case base name, so the case of the stored file name
        // does not matter.
        for (char* c = base; *c; ++c)
            *c = stdString_LowerChar(*c);
        // A cutscene without a title of its own is listed by its name (a null text would end the list).
        const char16_t* text = ozGUI_FindText(base);
        std::u16string shown = text ? std::u16string(text) : std::u16string(base, base + std::strlen(base));
        // The item's data is a private copy of the full file name, because the shown text may be a
        // title. The list does not own it; the loop at the end frees it.
        stdMenu_ListAddText(&list, shown.c_str(), reinterpret_cast<intptr_t>(stdString_Dup(ozPlayer_seen[i].fileName)));
    }
    stdMenu_ListAddText(&list, nullptr, 0);
    stdMenu_ListAttach(&cutsceneElements[C_LIST], &list);
    cutsceneElements[C_LIST].value = 0;
    stdMenu_SetEnterElement(&cutsceneScreen, &cutsceneElements[C_OK]);
    stdMenu_SetEscapeElement(&cutsceneScreen, &cutsceneElements[C_CANCEL]);
    for (bool leave = false; !leave;)
    {
        const int result = stdMenu_RunScreen(&cutsceneScreen);
        if (result == 1)
        {
            const int row = cutsceneElements[C_LIST].value;
            const char* file = row >= 0 ? reinterpret_cast<const char*>(stdMenu_ListGetData(&list, row)) : nullptr;
            char path[128];
            // A stored name "intro.smk" gives "video\intro.smk". If that file does not exist, the
            // error is reported and the list stays open for another choice.
            stdString_Format(path, sizeof path, "video%c%s", '\\', file ? file : "");
            if (file && stdString_FileExists(path))
            {
                if (services->playViewerCutscene) services->playViewerCutscene(path);
                leave = true;
            }
            else
                STD_REPORT(printError, "Cannot find cutscene '%s'.\n", file ? file : "");
        }
        else if (result == -1)
        {
            if (services->requestMainMenu) services->requestMainMenu();
            leave = true;
        }
    }
    // The copies must be released before stdMenu_ListFree, which takes away the items that point
    // to them. An entry with zero data, such as the closing one, is skipped.
    for (int i = 0; i < stdMenu_ListCount(&list); ++i)
        if (void* copy = reinterpret_cast<void*>(stdMenu_ListGetData(&list, i))) stdCore_host->free(copy);
    stdMenu_ListFree(&list);
    ozGUI_CloseDisplay();
}
