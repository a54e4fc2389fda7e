/*
 * Turns force stars into power levels on a menu screen and writes the result straight into the
 * local player's bins. ozGUIForce_Show sets the mode globals, prepares stars, titles and open
 * powers, then loops in stdMenu_RunScreen, while the click handlers, the star row's draw routine
 * and the idle routine work on the same globals. The meter position and the visibility of the
 * power buttons are derived from the bins, so code that changes a bin has to refresh them and
 * redraw. At a decision the idle routine gives one side's levels back as stars, step by step.
 * ozGUIForce_Startup must run first, because it sets up the screen and loads its pictures.
 */
#include "ozGUIForce.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUITally.h"
#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "stdCore.h"
#include "stdFloat.h"
#include "stdFont.h"
#include "stdString.h"
#include "stdWide.h"

#include "vornPlayer.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int BM_FORCE = 9; // "bkForce.bm" among the menu bitmaps
// The screen's own pictures, in their load order.
const char* const BITMAP_FILES[OZGUIFORCE_NUM_BITMAPS] = {
    "foAbsorb.bm", "foBlinding.bm", "foDeadlySight.bm", "foDestruction.bm", "foGrip.bm",  "foHealth.bm",
    "foJump.bm",   "foPersuasion.bm", "foProtection.bm", "foPull.bm",       "foSeeing.bm", "foSpeed.bm",
    "foThrow.bm",  "foThunderBolt.bm", "foStars.bm",     "forceMeter.bm",   "forceMeterBack.bm"};
// Indexes into BITMAP_FILES and, once loaded, into bitmaps, so the order must match the file list.
// The power buttons and the meter name their pictures by these numbers.
enum : int
{
    PIC_ABSORB,
    PIC_BLINDING,
    PIC_DEADLY_SIGHT,
    PIC_DESTRUCTION,
    PIC_GRIP,
    PIC_HEALTH,
    PIC_JUMP,
    PIC_PERSUASION,
    PIC_PROTECTION,
    PIC_PULL,
    PIC_SEEING,
    PIC_SPEED,
    PIC_THROW,
    PIC_THUNDERBOLT,
    PIC_STARS,
    PIC_METER,
    PIC_METER_BACK,
};
// The star is frame 0 of the stars picture; the level marks of levels 1 to 4 follow from frame 0 for
// the neutral powers, from 4 for the light ones and from 8 for the dark ones.
constexpr int MARK_LIGHT = 4;
constexpr int MARK_DARK = 8;
constexpr int MARK_GAP = 19;
constexpr int MARK_DROP = 3;
// Buttons starting at or beyond this x get their level mark on the right, the others on the left.
constexpr int SCREEN_MIDDLE = 320;
// The slider runs from 0 to 200 with 100 as the neutral middle; SetMeter maps the alignment onto
// it.
constexpr int METER_RANGE = 200;
constexpr const char* LIGHT_SOUND = "ForceBlind01.wav";
constexpr const char* DARK_SOUND = "ForcePersuas01.wav";
constexpr int TEXT_SIZE = 64;

int ClickPower(tMenuElement* e, tMenuScreen* screen, int, int, int);
int ClickReset(tMenuElement* e, tMenuScreen* screen, int, int, int);
void DrawStarRow(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);
void Convert(tMenuScreen* screen);

// The element's id is the bin number of its power, which is how the click handlers, RefreshButtons
// and the level marks get from a button to the player's data.
tMenuElement Power(int bin, int picture, const char* hint)
{
    return {.kind = STDMENU_PICBUTTON, .id = bin, .value = picture, .rect = {-1, -1, -1, -1}, .visible = 1,
            .activate = ClickPower, .hintKey = hint};
}

constexpr int PICTURES[2] = {PIC_METER_BACK, PIC_METER}; // the meter's track and thumb

// Positions in forceElements, so both must be kept in the same order. The static_assert below
// catches a missing or extra element, but not two that were swapped.
enum : int
{
    E_HINT,
    E_TITLE1,
    E_TITLE2,
    E_FIRST_POWER,
    E_OK = E_FIRST_POWER + OZGUIFORCE_NUM_POWERS,
    E_RESET,
    E_QUIT,
    E_STARS,
    E_LIGHT,
    E_DARK,
    E_METER,
    E_END
};
// The ids 1 and -1 of OK and Quit are the results that the loop in ozGUIForce_Show tests. The two
// custom elements without a draw routine split the meter's 340 pixels into halves of 170, so that
// each side has its own hint.
tMenuElement forceElements[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {160, 320, 320, 30}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {10, 15, 620, 30}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {10, 46, 620, 30}, .visible = 1},
    Power(28, PIC_ABSORB, "GUI_HINT_ABSORB"),
    Power(27, PIC_BLINDING, "GUI_HINT_BLINDING"),
    Power(33, PIC_DESTRUCTION, "GUI_HINT_DESTRUCTION"),
    Power(31, PIC_GRIP, "GUI_HINT_GRIP"),
    Power(25, PIC_HEALTH, "GUI_HINT_HEALING"),
    Power(21, PIC_JUMP, "GUI_HINT_JUMP"),
    Power(26, PIC_PERSUASION, "GUI_HINT_PERSUASION"),
    Power(24, PIC_PULL, "GUI_HINT_PULL"),
    Power(23, PIC_SEEING, "GUI_HINT_SEEING"),
    Power(22, PIC_SPEED, "GUI_HINT_SPEED"),
    Power(30, PIC_THROW, "GUI_HINT_THROW"),
    Power(32, PIC_THUNDERBOLT, "GUI_HINT_LIGHTNING"),
    Power(29, PIC_PROTECTION, "GUI_HINT_PROTECTION"),
    Power(34, PIC_DEADLY_SIGHT, "GUI_HINT_DEADLYSIGHT"),
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {550, 420, 80, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_TEXTBUTTON, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {270, 350, 100, 30}, .visible = 1,
     .activate = ClickReset, .textKey = "GUI_RESET"},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 420, 100, 40},
     .visible = 1, .textKey = "GUI_QUIT"},
    {.kind = STDMENU_CUSTOM, .font = 2, .rect = {0, 390, 640, 30}, .visible = 1, .draw = DrawStarRow},
    {.kind = STDMENU_CUSTOM, .rect = {150, 418, 170, 40}, .visible = 1, .hintKey = "GUI_LIGHTSIDE"},
    {.kind = STDMENU_CUSTOM, .rect = {320, 418, 170, 40}, .visible = 1, .hintKey = "GUI_DARKSIDE"},
    {.kind = STDMENU_SLIDER, .value2 = METER_RANGE, .rect = {150, 418, 340, 40}, .visible = 1, .disabled = 1,
     .pictures = PICTURES},
    {.kind = STDMENU_END},
};
static_assert(std::size(forceElements) == E_END + 1);

tMenuScreen forceScreen;
tBitmap* bitmaps[OZGUIFORCE_NUM_BITMAPS];

// The screen's state while it is shown.
int spending;
int rankMode;
// Together with levelAtOpen this is the snapshot that ClickReset restores. It is taken after the
// level's earned stars were added, so a reset does not lose them.
int starsAtOpen;
float levelAtOpen[OZGUIFORCE_NUM_POWERS];
// Zero, or the OZPLAYER_SIDE_ value the player is moving to; Convert does nothing while it is zero
// and clears it when it has finished.
int convertingPath;
float nextStepMs; // moved on only by the steps: a conversion's first step comes at the first idle call
char16_t title1[TEXT_SIZE], title2[TEXT_SIZE];

// The two top powers lie inside the bin range but cannot be bought with stars: they are granted in
// rank mode or at a decision. Clicks, resets and level marks skip them through this test.
bool Bought(int bin)
{
    return bin >= OZPLAYER_BIN_FIRST_POWER && bin <= OZPLAYER_BIN_DARK_TOP && bin != OZPLAYER_BIN_LIGHT_TOP &&
           bin != OZPLAYER_BIN_DARK_TOP;
}

// Without a local player slot every power counts as closed, which hides its button.
bool Open(int bin)
{
    const vornPlayerInfo* local = vornPlayer_GetLocalSlot();
    return local && (local->inventory[bin].flags & OZPLAYER_POWER_OPEN);
}

int Level(int bin)
{
    return std::clamp(ozPlayer_GetBinInt(bin), 0, OZPLAYER_MAX_POWER_LEVEL);
}

int Stars()
{
    return std::max(0, ozPlayer_GetBinInt(OZPLAYER_BIN_STARS));
}

// Light lies on the left and dark on the right: an alignment of 100 gives 0, 0 gives 100 and -100
// gives 200. Values beyond that range stop at the ends of the slider.
void SetMeter(float alignment)
{
    forceElements[E_METER].value = std::clamp(100 - truncToInt(alignment), 0, METER_RANGE);
}

// Changes only the visible fields; the caller has to redraw the screen afterwards.
void RefreshButtons()
{
    for (int i = 0; i < OZGUIFORCE_NUM_POWERS; ++i)
    {
        tMenuElement& button = forceElements[E_FIRST_POWER + i];
        button.visible = Open(button.id) ? 1 : 0;
    }
}

// The top power and the side closed from rank 7 on follow every change of the powers in rank mode.
void RecomputeRankPowers()
{
    if (!rankMode) return;
    ozPlayer_GrantTopPower();
    ozPlayer_CloseOppositePowers(ozPlayer_GetForceRank());
    RefreshButtons();
}

void SetTitle(char16_t* out, const char16_t* text)
{
    stdWide_SafeCopy(out, text ? text : u"", TEXT_SIZE);
}

// Moves one star into the clicked power: 3 stars and level 1 become 2 stars and level 2. When the
// level is at its maximum or no star is left, rank mode refunds the whole power instead, so 0
// stars and level 3 become 3 stars and level 0. Outside rank mode such a click leaves the bins
// alone.
int ClickPower(tMenuElement* e, tMenuScreen* screen, int, int, int)
{
    if (!spending || !Bought(e->id)) return 0;
    stdMenu_PlaySound(screen->activateSound);
    const int stars = Stars(), level = Level(e->id);
    if (level < OZPLAYER_MAX_POWER_LEVEL && stars > 0)
    {
        vornPlayer_SetBinAmount(e->id, static_cast<float>(level + 1));
        vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS, static_cast<float>(stars - 1));
    }
    else if (rankMode)
    {
        // A character gives back every star of a power it no longer wants.
        vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS, static_cast<float>(stars + level));
        vornPlayer_SetBinAmount(e->id, 0.0f);
        RecomputeRankPowers();
    }
    SetMeter(ozPlayer_ComputeAlignment(rankMode));
    stdMenu_RedrawScreen(screen);
    return 0;
}

int ClickReset(tMenuElement*, tMenuScreen* screen, int, int, int)
{
    if (!spending) return 0;
    stdMenu_PlaySound(screen->activateSound);
    vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS, static_cast<float>(starsAtOpen));
    for (int i = 0; i < OZGUIFORCE_NUM_POWERS; ++i)
    {
        const int bin = forceElements[E_FIRST_POWER + i].id;
        // The top powers are left out of the restore; in rank mode RecomputeRankPowers works them
        // out again, which is why it runs only after the bought levels are back.
        if (Bought(bin)) vornPlayer_SetBinAmount(bin, levelAtOpen[i]);
    }
    RecomputeRankPowers();
    SetMeter(ozPlayer_ComputeAlignment(rankMode));
    stdMenu_RedrawScreen(screen);
    return 0;
}

// One step a second of a decision: a level of the forsaken side's powers goes back to the stars.
void Convert(tMenuScreen* screen)
{
    if (!convertingPath) return;
    const float now = static_cast<float>(stdCore_host->getTimeMs());
    // A step at 5000 ms sets the next time to 6000, and idle calls up to and including 6000 return
    // here.
    if (!(now > nextStepMs)) return;
    nextStepMs = now + OZGUIFORCE_STEP_MS;
    // Going dark empties the light powers and going light the dark ones. Each step takes one level
    // from the first of the four bins that still has any: levels 2, 0, 1, 0 need three steps, and
    // a fourth finds nothing left and falls through to the end.
    const bool dark = convertingPath == OZPLAYER_SIDE_DARK;
    const int first = dark ? OZPLAYER_BIN_FIRST_LIGHT : OZPLAYER_BIN_FIRST_DARK;
    for (int bin = first; bin < first + 4; ++bin)
    {
        // Done before the level test, so a power without levels loses its new mark too.
        vornPlayer_SetBinNew(bin, 0);
        const int level = ozPlayer_GetBinInt(bin);
        if (level <= 0) continue;
        vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS, static_cast<float>(Stars() + 1));
        vornPlayer_SetBinAmount(bin, static_cast<float>(level - 1));
        stdMenu_PlaySound(dark ? LIGHT_SOUND : DARK_SOUND);
        SetMeter(ozPlayer_ComputeAlignment(rankMode));
        RefreshButtons();
        stdMenu_RedrawScreen(screen);
        return;
    }
    // Reached only when all four bins are empty: the side is recorded after the last level has
    // gone back to the stars.
    ozPlayer_SetAlignmentSide(convertingPath);
    convertingPath = 0;
    SetMeter(ozPlayer_ComputeAlignment(0));
    RefreshButtons();
    stdMenu_RedrawScreen(screen);
}

// Answers null for an index out of range, a picture that is not loaded or a frame past its end, so
// a computed frame number cannot read outside the array.
const tVBuffer* Picture(int index, int frame)
{
    const tBitmap* bitmap = index >= 0 && index < OZGUIFORCE_NUM_BITMAPS ? bitmaps[index] : nullptr;
    return bitmap && frame >= 0 && frame < bitmap->numFrames ? bitmap->frames[frame] : nullptr;
}

void DrawStarRow(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    // Only the row's own rectangle is restored. The level marks drawn below lie outside it, so a
    // change of level needs the whole screen redrawn, as the click handlers do.
    if (erase) stdMenu_DrawElementBackground(screen, &e->rect);
    const int stars = ozPlayer_GetBinInt(OZPLAYER_BIN_STARS);
    const tFont* font = ozGUI_fonts[e->font];
    if (stars <= 0 && font)
        stdFont_DrawCentered(buffer, font, e->rect.x, e->rect.y, e->rect.width, e->rect.height, OZGUI_ALIGN_BOTH,
                             ozGUI_GetText("GUI_NO_STARS"), STDDISPLAY_COPY_KEYED);
    else
        ozGUITally_DrawStars(buffer, bitmaps[PIC_STARS], stars, &e->rect);
    // The marks stand beside the pictures, outside the row.
    const tRect whole = {0, 0, 640, 480};
    for (int i = 0; i < OZGUIFORCE_NUM_POWERS; ++i)
    {
        const int bin = forceElements[E_FIRST_POWER + i].id;
        int frame = 0, x = 0, y = 0;
        if (ozGUIForce_GetLevelMark(bin, Level(bin), &frame, &x, &y))
            stdMenu_DrawPicture(buffer, Picture(PIC_STARS, frame), x, y, &whole);
    }
}
} // namespace

void ozGUIForce_Startup()
{
    ozGUI_InitScreen(&forceScreen, forceElements, E_HINT);
    ozGUI_LocaliseScreen(&forceScreen, ozGUI_bitmaps[BM_FORCE]);
    for (int i = 0; i < OZGUIFORCE_NUM_BITMAPS; ++i)
    {
        char path[64];
        stdString_Format(path, sizeof path, "ui\\bm\\%s", BITMAP_FILES[i]);
        bitmaps[i] = ozGUI_LoadBitmap(path);
    }
    // The buttons and the meter hold indexes into this array, so it has to be in place before the
    // screen is shown.
    forceScreen.bitmaps = bitmaps;
    forceScreen.idle = Convert;
    convertingPath = 0;
    nextStepMs = 0.0f;
}

void ozGUIForce_Shutdown()
{
    for (tBitmap*& bitmap : bitmaps)
    {
        stdBitmap_Free(bitmap);
        // Cleared so that Picture answers null instead of handing out a freed frame.
        bitmap = nullptr;
    }
}

tMenuScreen* ozGUIForce_GetScreen()
{
    return &forceScreen;
}

tMenuElement* ozGUIForce_GetPowerButton(int bin)
{
    for (int i = 0; i < OZGUIFORCE_NUM_POWERS; ++i)
        if (forceElements[E_FIRST_POWER + i].id == bin) return &forceElements[E_FIRST_POWER + i];
    return nullptr;
}

tMenuElement* ozGUIForce_GetMeter()
{
    return &forceElements[E_METER];
}

int ozGUIForce_GetConvertingPath()
{
    return convertingPath;
}

// A light power at level 3 uses frame 4 + 3 - 1 = 6. A button at x 400 with width 50 gets its mark
// at 400 + 50 + 19 = 469; one at x 100 with a mark 16 wide gets it at 100 - 16 - 19 = 65. When 0
// is returned the outputs are left untouched.
int ozGUIForce_GetLevelMark(int bin, int level, int* frame, int* x, int* y)
{
    const tMenuElement* button = ozGUIForce_GetPowerButton(bin);
    if (!button || !Bought(bin) || level <= 0) return 0;
    level = std::min(level, OZPLAYER_MAX_POWER_LEVEL);
    // The dark bins are numbered above the light ones, so dark has to be tested first.
    const int first = bin >= OZPLAYER_BIN_FIRST_DARK ? MARK_DARK : bin >= OZPLAYER_BIN_FIRST_LIGHT ? MARK_LIGHT : 0;
    *frame = first + level - 1;
    const tVBuffer* mark = Picture(PIC_STARS, *frame);
    const int width = mark ? mark->format.width : 0;
    *x = button->rect.x >= SCREEN_MIDDLE ? button->rect.x + button->rect.width + MARK_GAP
                                         : button->rect.x - width - MARK_GAP;
    *y = button->rect.y + MARK_DROP;
    return 1;
}

int ozGUIForce_Show(int spend, int rank, int decision, const char16_t* title, int* chosenPath, int quitShown)
{
    spending = spend;
    rankMode = rank;
    forceElements[E_RESET].visible = spend ? 1 : 0;
    forceElements[E_QUIT].visible = quitShown ? 1 : 0;
    stdMenu_SetEnterElement(&forceScreen, &forceElements[E_OK]);
    // With Quit hidden, Escape acts as OK, so the key never points at an invisible button.
    stdMenu_SetEscapeElement(&forceScreen, &forceElements[quitShown ? E_QUIT : E_OK]);
    ozGUI_OpenDisplay(forceScreen.palette);

    SetTitle(title1, ozPlayer_name);
    const float alignment = ozPlayer_ComputeAlignment(rankMode);
    SetTitle(title2, ozGUITally_RankText(alignment));
    forceElements[E_TITLE1].text = title1;
    forceElements[E_TITLE2].text = title2;
    // Only a screen that spends takes the level's stars: looking at the powers from the escape menu in
    // the middle of a level must leave the stars earned there for the tally.
    if (!decision && spend)
    {
        // With 2 stars kept and 3 earned, the player has 5 to spend and the earned bin drops to 0,
        // so the same stars are not added again at the next visit.
        vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS,
                              vornPlayer_GetBinAmount(OZPLAYER_BIN_STARS) + vornPlayer_GetBinAmount(OZPLAYER_BIN_EARNED));
        vornPlayer_SetBinAmount(OZPLAYER_BIN_EARNED, 0.0f);
    }
    starsAtOpen = Stars();
    SetMeter(alignment);
    if (rankMode)
    {
        // Opening by rank comes before closing by rank, so a side that must be shut is not opened
        // again afterwards.
        const int rankNow = ozPlayer_GetForceRank();
        ozPlayer_OpenPowersForRank(rankNow);
        ozPlayer_GrantTopPower();
        ozPlayer_CloseOppositePowers(rankNow);
        SetTitle(title1, title);
    }
    for (int i = 0; i < OZGUIFORCE_NUM_POWERS; ++i)
        levelAtOpen[i] = vornPlayer_GetBinAmount(forceElements[E_FIRST_POWER + i].id);
    RefreshButtons();

    int chosen = 1;
    convertingPath = 0;
    if (decision)
    {
        const int committed = ozPlayer_GetCommittedPath();
        // An alignment of exactly 0 counts as light.
        const bool dark = alignment < 0.0f;
        SetTitle(title2, ozGUI_GetText(dark ? "GUI_PATH_DARK" : "GUI_PATH_LIGHT"));
        const int side = dark ? OZPLAYER_SIDE_DARK : OZPLAYER_SIDE_LIGHT;
        // The top power is given at full level only if the player was already committed to the
        // side the alignment shows now.
        if (committed == side)
        {
            const int top = dark ? OZPLAYER_BIN_DARK_TOP : OZPLAYER_BIN_LIGHT_TOP;
            vornPlayer_SetBinNew(top, 1);
            vornPlayer_SetBinAmount(top, static_cast<float>(OZPLAYER_MAX_POWER_LEVEL));
        }
        // Hands the rest to Convert, which runs from the menu's idle calls inside the loop below.
        convertingPath = side;
        chosen = dark ? 0 : 1;
    }

    int result = 0;
    for (;;)
    {
        result = stdMenu_RunScreen(&forceScreen);
        // The forced close is tested before the Quit question, so it leaves without asking.
        // Answering no to the question runs the screen again.
        if (result == 1 || stdMenu_abortLoops) break;
        if (result == -1 &&
            ozGUIDialog_YesNo(ozGUI_GetText("GUI_ABORT_GAME"), ozGUI_GetText("GUI_CONFIRM_ABORTCD")))
            break;
    }
    // A forced close overrides even an OK, so the caller sees -1.
    if (stdMenu_abortLoops) result = -1;
    convertingPath = 0;
    // Unspent stars do not outlive a rank-mode visit, however the screen was left.
    if (rankMode)
    {
        vornPlayer_SetBinAmount(OZPLAYER_BIN_EARNED, 0.0f);
        vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS, 0.0f);
    }
    ozGUI_CloseDisplay();
    if (chosenPath) *chosenPath = chosen;
    return result;
}
