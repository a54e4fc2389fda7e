/*
 * Runs the control options page over the engine's flag word. Showing it sets the tick boxes from
 * that word, then runs the screen until something other than the two control-set buttons ends it.
 * On any result but -1 the boxes are folded back into the word and the profile is written. One
 * table ties each box to its bit, so both directions of the copy agree.
 */
#include "ozGUIControlOptions.h"

#include "ozGUISetup.h"
#include "ozPlayer.h"

#include "vornControl.h"

namespace
{
enum : int
{
    // Starts where the shared setup frame ends, because the page's own elements follow it; the
    // order from here on must match OWN, or the wrong boxes and buttons are addressed.
    E_FREELOOK = OZGUISETUP_CONTROL_FRAME_SIZE,
    E_VIEWCENTER,
    E_ALWAYSRUN,
    E_LOAD,
    E_SAVE,
    E_OK,
    E_CANCEL
};
constexpr tMenuElement OWN[] = {
    ozGUISetup_Check(40, 230, 360, 20, "GUI_FREELOOK", "GUI_FREELOOK_HINT"),
    ozGUISetup_Check(40, 260, 360, 20, "GUI_VIEWCENTER", "GUI_VIEWCENTER_HINT"),
    ozGUISetup_Check(40, 290, 360, 20, "GUI_ALWAYSRUN", "GUI_ALWAYSRUN_HINT"),
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUICONTROLOPTIONS_LOAD_SET, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {0, 170, 320, 50}, .visible = 1, .textKey = "GUI_LOADCONFIG", .hintKey = "GUI_LOADCONFIG_HINT"},
    {.kind = STDMENU_TEXTBUTTON, .id = OZGUICONTROLOPTIONS_SAVE_SET, .font = 2, .value = OZGUI_ALIGN_BOTH,
     .rect = {320, 170, 320, 50}, .visible = 1, .textKey = "GUI_SAVECONFIG", .hintKey = "GUI_SAVECONFIG_HINT"},
    ozGUISetup_Button(1, 440, 200, "GUI_OK"),
    ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"),
};
std::array elements = ozGUISetup_Page<OZGUISETUP_CONTROL_FRAME_SIZE>(OWN);
tMenuScreen screen;

struct tFlagBox
{
    int element;
    uint32_t flag;
};
constexpr tFlagBox BOXES[] = {{E_FREELOOK, VORNCONTROL_ALWAYS_MLOOK},
                              {E_VIEWCENTER, VORNCONTROL_CENTER_WHEN_WALKING},
                              {E_ALWAYSRUN, VORNCONTROL_ALWAYS_RUN}};
} // namespace

void ozGUIControlOptions_Startup()
{
    ozGUISetup_InitPage(&screen, elements.data());
}

void ozGUIControlOptions_Shutdown() {}

tMenuScreen* ozGUIControlOptions_GetScreen()
{
    return &screen;
}

int ozGUIControlOptions_Show()
{
    // Filled on each showing, since the elements are static and still hold the ticks of an
    // earlier, cancelled visit.
    for (const tFlagBox& box : BOXES)
        elements[static_cast<size_t>(box.element)].value = (vornControl_flags & box.flag) ? 1 : 0;
    ozGUISetup_PreparePage(&screen, OZGUISETUP_CONTROLS, OZGUISETUP_CONTROLOPTIONS, &elements[E_OK],
                           &elements[E_CANCEL]);
    int result;
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    for (;;)
    {
        result = stdMenu_RunScreen(&screen);
        if (result != OZGUICONTROLOPTIONS_SAVE_SET && result != OZGUICONTROLOPTIONS_LOAD_SET) break;
        // The control-set screen belongs to the saved games; until it is registered the buttons do nothing.
        if (services->showControlSets) services->showControlSets(result == OZGUICONTROLOPTIONS_SAVE_SET ? 1 : 0);
    }
    if (result == -1) return -1;
    // Only the low byte of the flag word is the page's.
    uint32_t low = vornControl_flags & 0xFF;
    for (const tFlagBox& box : BOXES)
        low = elements[static_cast<size_t>(box.element)].value ? low | box.flag : low & ~box.flag;
    // Bits above the low byte pass through: a word of 0x305 with a new low byte of 0x01 becomes
    // 0x301.
    vornControl_flags = (vornControl_flags & ~0xFFu) | low;
    ozPlayer_WritePlayerFile(ozPlayer_name);
    return result;
}
