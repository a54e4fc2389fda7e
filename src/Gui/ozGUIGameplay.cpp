/*
 * Shows the weapon, aiming, crosshair and saber camera options as check boxes and writes them back
 * when the page is accepted. A constant table ties each weapon row to one bit in a single-player
 * word and in a multiplayer word, and the same table drives layout, loading and saving. The
 * elements are built at compile time and copied behind the common setup frame by
 * ozGUIGameplay_Startup, which must run before ozGUIGameplay_Show. The boxes hold the edits while
 * the page runs, so the option words change only afterwards.
 */
#include "ozGUIGameplay.h"

#include "ozGUISetup.h"
#include "ozPlayer.h"

#include "vornWeapon.h"

namespace
{
constexpr int ROWS = 8;

// A row of the weapon grid: its label, the bit it edits, and which pair of words holds it.
struct tRow
{
    int y;
    int labelX;
    const char* label;
    const char* hint;
    // Pointers to members, so one loop can serve every row whichever word its bit lives in.
    int32_t vornWeaponOptions::*single;
    int32_t vornWeaponOptions::*multi;
    int32_t bit;
};
// Several rows share a word and differ only in their bit. Labels at x 420 are indented by 20 under
// the switch at 400 that they refine.
constexpr tRow GRID[ROWS] = {
    {170, 400, "GUI_AUTOPICKUP", "GUI_AUTOPICKUP_HINT", &vornWeaponOptions::autoPickup,
     &vornWeaponOptions::multiAutoPickup, VORNWEAPON_PICKUP_ON},
    {190, 420, "GUI_NODANGER", "GUI_NODANGER_HINT", &vornWeaponOptions::autoPickup,
     &vornWeaponOptions::multiAutoPickup, VORNWEAPON_PICKUP_NO_DANGER},
    {210, 420, "GUI_NOWEAKER", "GUI_NOWEAKER_HINT", &vornWeaponOptions::autoPickup,
     &vornWeaponOptions::multiAutoPickup, VORNWEAPON_PICKUP_NO_WEAKER},
    {230, 420, "GUI_KEEPSABER", "GUI_KEEPSABER_HINT", &vornWeaponOptions::autoPickup,
     &vornWeaponOptions::multiAutoPickup, VORNWEAPON_PICKUP_KEEP_SABER},
    {270, 400, "GUI_AUTOSWITCH", "GUI_AUTOSWITCH_HINT", &vornWeaponOptions::autoSwitch,
     &vornWeaponOptions::multiAutoSwitch, VORNWEAPON_SWITCH_ON},
    {290, 420, "GUI_NODANGER", "GUI_NODANGER_HINT", &vornWeaponOptions::autoSwitch,
     &vornWeaponOptions::multiAutoSwitch, VORNWEAPON_SWITCH_NO_DANGER},
    {330, 400, "GUI_AUTORELOAD", "GUI_AUTORELOAD_HINT", &vornWeaponOptions::autoReload,
     &vornWeaponOptions::multiAutoReload, VORNWEAPON_RELOAD_ON},
    {350, 420, "GUI_KEEPSABER", "GUI_KEEPSABER_HINT", &vornWeaponOptions::autoReload,
     &vornWeaponOptions::multiAutoReload, VORNWEAPON_RELOAD_KEEP_SABER},
};

// Numbering continues after the shared frame. Labels, single-player boxes and multiplayer boxes
// form three blocks of ROWS elements, so row r sits at the start of a block plus r.
enum : int
{
    E_AUTOAIM = OZGUISETUP_FRAME_SIZE,
    E_CROSSHAIR,
    E_SABERCAM,
    E_SINGLE_HEADING,
    E_MP_HEADING,
    E_LABELS,
    E_SINGLE_BOXES = E_LABELS + ROWS,
    E_MP_BOXES = E_SINGLE_BOXES + ROWS,
    E_OK = E_MP_BOXES + ROWS,
    E_CANCEL,
    E_OWN_END
};

constexpr std::array<tMenuElement, E_OWN_END - OZGUISETUP_FRAME_SIZE> Own()
{
    std::array<tMenuElement, E_OWN_END - OZGUISETUP_FRAME_SIZE> own{};
    // The array holds only the page's own elements, so the frame size is taken off the page-wide
    // index.
    auto at = [&own](int element) -> tMenuElement& { return own[static_cast<size_t>(element - OZGUISETUP_FRAME_SIZE)]; };
    at(E_AUTOAIM) = ozGUISetup_Check(30, 170, 270, 20, "GUI_AUTOAIM", "GUI_AUTOAIM_HINT");
    at(E_CROSSHAIR) = ozGUISetup_Check(30, 200, 270, 20, "GUI_CROSSHAIR", "GUI_CROSSHAIR_HINT");
    at(E_SABERCAM) = ozGUISetup_Check(30, 230, 270, 20, "GUI_SABERCAM", "GUI_SABERCAM_HINT");
    at(E_SINGLE_HEADING) = ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 310, 130, 50, 20, "GUI_SINGLE");
    at(E_MP_HEADING) = ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 360, 130, 50, 20, "GUI_MP");
    for (int r = 0; r < ROWS; ++r)
    {
        const tRow& row = GRID[r];
        at(E_LABELS + r) = ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, row.labelX, row.y, 640 - row.labelX, 20, row.label);
        // The two boxes carry no text because the row's label stands for both; they share its hint
        // as well.
        at(E_SINGLE_BOXES + r) = ozGUISetup_Check(320, row.y, 40, 20, nullptr, row.hint);
        at(E_MP_BOXES + r) = ozGUISetup_Check(360, row.y, 40, 20, nullptr, row.hint);
    }
    at(E_OK) = ozGUISetup_Button(1, 440, 200, "GUI_OK");
    at(E_CANCEL) = ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL");
    return own;
}

constexpr std::array OWN = Own();
std::array<tMenuElement, E_OWN_END + 1> elements{};
tMenuScreen screen;
} // namespace

void ozGUIGameplay_Startup()
{
    for (int i = 0; i < OZGUISETUP_FRAME_SIZE; ++i)
        elements[static_cast<size_t>(i)] = OZGUISETUP_FRAME[static_cast<size_t>(i)];
    for (size_t i = 0; i < OWN.size(); ++i)
        elements[OZGUISETUP_FRAME_SIZE + i] = OWN[i];
    elements[E_OWN_END].kind = STDMENU_END;
    ozGUISetup_InitPage(&screen, elements.data());
}

void ozGUIGameplay_Shutdown() {}

tMenuScreen* ozGUIGameplay_GetScreen()
{
    return &screen;
}

// Any nonzero multiplayer value selects the second column. A row outside 0 to 7 gives null, which
// the loops in ozGUIGameplay_Show never ask for.
tMenuElement* ozGUIGameplay_GetOptionBox(int row, int multiplayer)
{
    if (row < 0 || row >= ROWS) return nullptr;
    return &elements[static_cast<size_t>((multiplayer ? E_MP_BOXES : E_SINGLE_BOXES) + row)];
}

int ozGUIGameplay_Show()
{
    vornWeaponOptions& words = vornWeapon_options;
    for (int r = 0; r < ROWS; ++r)
    {
        // The member access binds tighter than the &, so the word is fetched first and then masked
        // down to the row's bit.
        ozGUIGameplay_GetOptionBox(r, 0)->value = (words.*GRID[r].single & GRID[r].bit) ? 1 : 0;
        ozGUIGameplay_GetOptionBox(r, 1)->value = (words.*GRID[r].multi & GRID[r].bit) ? 1 : 0;
    }
    elements[E_AUTOAIM].value = (words.autoAim & VORNWEAPON_AUTOAIM_ON) ? 1 : 0;
    elements[E_CROSSHAIR].value = ozPlayer_options.crosshair ? 1 : 0;
    elements[E_SABERCAM].value = ozPlayer_options.saberCam ? 1 : 0;
    ozGUISetup_PreparePage(&screen, OZGUISETUP_GAMEPLAY, 0, &elements[E_OK], &elements[E_CANCEL]);
    const int result = stdMenu_RunScreen(&screen);
    // Leaving here keeps the option words as they were; the boxes are filled afresh at the next
    // visit. Any other result, not just OK, goes on to save.
    if (result == -1) return -1;
    // Each word is rebuilt from its boxes alone: bits the page does not show are cleared.
    words.autoPickup = words.autoSwitch = words.autoReload = 0;
    words.multiAutoPickup = words.multiAutoSwitch = words.multiAutoReload = 0;
    for (int r = 0; r < ROWS; ++r)
    {
        // Rows add their bits with |= since they share words: ticking rows 0 and 2 gives
        // VORNWEAPON_PICKUP_ON | VORNWEAPON_PICKUP_NO_WEAKER. This relies on the words having been
        // zeroed above.
        if (ozGUIGameplay_GetOptionBox(r, 0)->value) words.*GRID[r].single |= GRID[r].bit;
        if (ozGUIGameplay_GetOptionBox(r, 1)->value) words.*GRID[r].multi |= GRID[r].bit;
    }
    words.autoAim = elements[E_AUTOAIM].value ? VORNWEAPON_AUTOAIM_ON : 0;
    ozPlayer_options.crosshair = elements[E_CROSSHAIR].value;
    ozPlayer_options.saberCam = elements[E_SABERCAM].value;
    ozPlayer_WritePlayerFile(ozPlayer_name);
    return result;
}
