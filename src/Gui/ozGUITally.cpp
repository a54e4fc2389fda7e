/*
 * Runs the screen that closes a level: text lines, a row of stars and two buttons, drawn from one
 * static element table. Startup loads the star picture and binds the table to its screen, so it
 * has to come before Show. Show fills the text buffers, points the elements at them and loops
 * until a button settles the result. The star row is a custom element that reads its count afresh
 * at each draw.
 */
#include "ozGUITally.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>

namespace
{
constexpr int BM_TALLY = 10; // "bkTally.bm" among the menu bitmaps
constexpr const char* STARS_FILE = "ui\\bm\\foStars.bm";

void DrawEarned(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);

// Indices into tallyElements, row for row; a row added or moved there needs the same change here,
// or Show writes its texts into the wrong elements.
enum : int
{
    E_NAME,
    E_RANK,
    E_SECRETS,
    E_STARS_TITLE,
    E_STARS,
    E_QUIT,
    E_OK,
    E_END
};
// The button ids -1 and 1 are the results that Show tests for after the menu loop.
tMenuElement tallyElements[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 20, 640, 40}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 60, 640, 40}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 120, 640, 40}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 180, 640, 40}, .visible = 1,
     .textKey = "GUI_STARS_EARNED"},
    {.kind = STDMENU_CUSTOM, .font = 2, .rect = {0, 220, 640, 40}, .visible = 1, .draw = DrawEarned},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 420, 150, 40},
     .visible = 1, .textKey = "GUI_QUIT"},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {490, 420, 150, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_END},
};
tMenuScreen tallyScreen;
tBitmap* stars;
// The elements keep only pointers to these buffers, so they have to outlive the call that fills
// them.
char16_t nameText[OZPLAYER_NAME_SIZE];
char16_t secretsText[OZGUITALLY_TEXT_SIZE];
char16_t rankText[OZGUITALLY_TEXT_SIZE];

void DrawEarned(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    if (erase) stdMenu_DrawElementBackground(screen, &e->rect);
    ozGUITally_DrawStars(buffer, stars, ozPlayer_GetBinInt(OZPLAYER_BIN_EARNED), &e->rect);
}
} // namespace

void ozGUITally_Startup()
{
    // Without the picture the row of stars stays empty; the tally itself still shows.
    stars = stdBitmap_Load(STARS_FILE, 0, 0);
    ozGUI_InitScreen(&tallyScreen, tallyElements, -1);
    ozGUI_LocaliseScreen(&tallyScreen, ozGUI_bitmaps[BM_TALLY]);
}

void ozGUITally_Shutdown()
{
    stdBitmap_Free(stars);
    // With the pointer null, DrawStars takes its early return and does not read a freed picture.
    stars = nullptr;
}

tMenuScreen* ozGUITally_GetScreen()
{
    return &tallyScreen;
}

void ozGUITally_SecretsText(char16_t* out)
{
    const int hidden = ozPlayer_GetBinInt(OZGUITALLY_BIN_SECRETS);
    const char16_t* found = ozGUI_GetText("GUI_SECRETS_FOUND");
    // An unreadable count (a NaN from a script) counts as no secrets at all.
    if (hidden <= 0)
        stdFmt_Format(out, OZGUITALLY_TEXT_SIZE, u"%ls %ls", found, ozGUI_GetText("GUI_NO_SECRETS"));
    else
        stdFmt_Format(out, OZGUITALLY_TEXT_SIZE, u"%ls %d/%d", found, ozPlayer_GetBinInt(OZGUITALLY_BIN_SECRETS_FOUND),
                      hidden);
}

const char16_t* ozGUITally_RankText(float alignment)
{
    char key[32];
    // Clamped so that the key names a rank in range; an alignment of exactly 0 takes L. Rank 0
    // with alignment -5 gives "RANK_0_D".
    const int rank = std::clamp(ozPlayer_GetForceRank(), 0, OZPLAYER_MAX_RANK);
    stdString_Format(key, sizeof key, "RANK_%d_%c", rank, alignment >= 0.0f ? 'L' : 'D');
    return ozGUI_GetText(key);
}

void ozGUITally_DrawStars(tVBuffer* buffer, const tBitmap* star, int n, const tRect* rect)
{
    // A missing picture, or one of zero width, ends the call before the division by the width
    // below.
    const tVBuffer* picture = star && star->numFrames > 0 ? star->frames[0] : nullptr;
    if (!picture || n <= 0 || picture->format.width <= 0) return;
    // A count from a script may be anything: the row holds no more stars than fit in it.
    n = std::min(n, rect->width / picture->format.width);
    const int width = picture->format.width;
    // In a 640-wide row with 40-pixel stars at most 16 fit; three of them start at (640 - 120) / 2
    // = 260.
    const int left = rect->x + (rect->width - n * width) / 2;
    for (int i = 0; i < n; ++i)
        stdMenu_DrawPicture(buffer, picture, left + i * width, rect->y, rect);
}

int ozGUITally_Show()
{
    // Paired with ozGUI_CloseDisplay below; the loop is left by break alone, so the close is
    // reached.
    ozGUI_OpenDisplay(tallyScreen.palette);
    stdMenu_SetEnterElement(&tallyScreen, &tallyElements[E_OK]);
    stdMenu_SetEscapeElement(&tallyScreen, &tallyElements[E_QUIT]);
    stdWide_SafeCopy(nameText, ozPlayer_name, OZPLAYER_NAME_SIZE);
    tallyElements[E_NAME].text = nameText;
    stdWide_SafeCopy(rankText, ozGUITally_RankText(ozPlayer_ComputeAlignment(0)), OZGUITALLY_TEXT_SIZE);
    tallyElements[E_RANK].text = rankText;
    ozGUITally_SecretsText(secretsText);
    tallyElements[E_SECRETS].text = secretsText;
    int result = 0;
    for (;;)
    {
        result = stdMenu_RunScreen(&tallyScreen);
        // A request from elsewhere ends every loop: no box is asked then.
        if (result == 1 || stdMenu_abortLoops) break;
        // Quit counts only once confirmed; after a No the screen simply runs again.
        if (result == -1 &&
            ozGUIDialog_YesNo(ozGUI_GetText("GUI_ABORT_GAME"), ozGUI_GetText("GUI_CONFIRM_ABORTCD")))
            break;
    }
    // An abort request overrides even an OK, so the caller sees -1.
    if (stdMenu_abortLoops) result = -1;
    ozGUI_CloseDisplay();
    return result;
}
