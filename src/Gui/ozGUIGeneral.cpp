/*
 * Copies three player preferences into check boxes, runs the setup page and, unless it returns -1,
 * copies them back and writes the player file.
 */
#include "ozGUIGeneral.h"

#include "ozGUISetup.h"
#include "ozPlayer.h"

namespace
{
// The order must match OWN, whose elements follow the shared setup frame.
enum : int
{
    E_FULLSUB = OZGUISETUP_FRAME_SIZE,
    E_ROTATE,
    E_NOCUTSCENES,
    E_OK,
    E_CANCEL
};
constexpr tMenuElement OWN[] = {
    ozGUISetup_Check(20, 150, 300, 40, "GUI_FULLSUB", "GUI_FULLSUB_HINT"),
    ozGUISetup_Check(330, 150, 300, 40, "GUI_ROTATEOVERLAY", "GUI_ROTATEOVERLAY_HINT"),
    ozGUISetup_Check(20, 180, 300, 40, "GUI_DISABLECUTSCENES", "GUI_DISABLECUTSCENES_HINT"),
    ozGUISetup_Button(1, 440, 200, "GUI_OK"),
    ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"),
};
std::array elements = ozGUISetup_Page<OZGUISETUP_FRAME_SIZE>(OWN);
tMenuScreen screen;
} // namespace

void ozGUIGeneral_Startup()
{
    ozGUISetup_InitPage(&screen, elements.data());
}

void ozGUIGeneral_Shutdown() {}

tMenuScreen* ozGUIGeneral_GetScreen()
{
    return &screen;
}

int ozGUIGeneral_Show()
{
    ozPlayerOptions& options = ozPlayer_options;
    elements[E_FULLSUB].value = options.fullSubtitles;
    elements[E_ROTATE].value = options.rotateOverlayMap;
    elements[E_NOCUTSCENES].value = options.disableCutscenes;
    ozGUISetup_PreparePage(&screen, OZGUISETUP_GENERAL, 0, &elements[E_OK], &elements[E_CANCEL]);
    const int result = stdMenu_RunScreen(&screen);
    // The boxes are the only thing edited so far, so returning here leaves the options unchanged.
    // Every other result saves, because the page can also end by something other than OK.
    if (result == -1) return -1;
    options.fullSubtitles = elements[E_FULLSUB].value;
    options.rotateOverlayMap = elements[E_ROTATE].value;
    options.disableCutscenes = elements[E_NOCUTSCENES].value;
    ozPlayer_WritePlayerFile(ozPlayer_name);
    return result;
}
