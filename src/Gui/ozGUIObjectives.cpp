/*
 * Shows the level's goals, its title and the secrets found on one menu screen, run as a modal
 * loop. Each showing first looks up the goal texts and fills the title and secrets buffers, then
 * points the elements at them and runs the menu. The goal list paints itself through a draw
 * callback that joins those cached texts with the state bins. The bins are read at every draw, the
 * texts once per showing. Startup must have set up the screen before it is shown.
 */
#include "ozGUIObjectives.h"

#include "ozGUI.h"
#include "ozGUITally.h"
#include "ozPlayerChar.h"

#include "stdFont.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int BM_FIELD_LOG = 6;    // "bkFieldLog.bm" among the menu bitmaps
constexpr int BM_CHECK = 16;       // "objectivescheck.bm": frame 0 open, 1 done
constexpr int BM_OK = 20;          // "flOk.bm"
constexpr int FONT_SECOND_FACE = 10;
constexpr int GOAL_SHOWN = 0x1;
constexpr int GOAL_DONE = 0x2;
constexpr int GOAL_SECOND_FACE = 0x4;
constexpr int TEXT_INDENT = 30;
constexpr int TITLE_SIZE = 128;

void DrawGoals(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);

// Indices into objectiveElements, so the order here and the order of the table must stay the same.
enum : int
{
    E_HEADING,
    E_TITLE,
    E_GOALS,
    E_SECRETS,
    E_OK,
    E_END
};
tMenuElement objectiveElements[] = {
    {.kind = STDMENU_TEXT, .font = 11, .rect = {50, 50, 500, 20}, .visible = 1, .textKey = "GUI_OBJECTIVES"},
    {.kind = STDMENU_TEXT, .font = 9, .rect = {50, 80, 500, 20}, .visible = 1},
    {.kind = STDMENU_CUSTOM, .font = 8, .rect = {40, 110, 520, 290}, .visible = 1, .draw = DrawGoals},
    {.kind = STDMENU_TEXT, .font = 8, .rect = {40, 400, 520, 20}, .visible = 1},
    // Its size comes from the picture.
    {.kind = STDMENU_PICBUTTON, .id = 1, .value = BM_OK, .rect = {580, 420, -1, -1}, .visible = 1},
    {.kind = STDMENU_END},
};
tMenuScreen objectivesScreen;
// Borrowed from the script string table and not freed here; they stay until the next showing looks
// them up again.
const char16_t* goalTexts[OZGUIOBJECTIVES_GOALS];
char16_t secretsText[OZGUITALLY_TEXT_SIZE];
char16_t titleText[TITLE_SIZE];

const tFont* Font(int index)
{
    return index >= 0 && index < OZGUI_NUM_FONTS ? ozGUI_fonts[index] : nullptr;
}

// The height of the font's first strip frame plus its spacing, or 0 when the font or its strip is
// missing.
int LineHeight(const tFont* font)
{
    const tVBuffer* strip = font && font->strip && font->strip->numFrames > 0 ? font->strip->frames[0] : nullptr;
    return strip ? strip->format.height + font->spacing : 0;
}

void DrawGoals(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    if (erase) stdMenu_DrawElementBackground(screen, &e->rect);
    const tRect textRect = {e->rect.x + TEXT_INDENT, e->rect.y, e->rect.width - TEXT_INDENT, e->rect.height};
    const tBitmap* check = ozGUI_bitmaps[BM_CHECK];
    int y = e->rect.y;
    bool drawn = false;
    for (int i = 0; i < OZGUIOBJECTIVES_GOALS; ++i)
    {
        // State 3 is a shown goal that is done; state 2 is done but not shown, so it is passed
        // over.
        const int state = ozPlayer_GetBinInt(OZGUIOBJECTIVES_BIN_FIRST_GOAL + i);
        // Goals not shown leave no gap.
        if (!(state & GOAL_SHOWN) || !goalTexts[i]) continue;
        const tFont* font = Font(state & GOAL_SECOND_FACE ? FONT_SECOND_FACE : e->font);
        if (!font) continue;
        stdFont_DrawWrappedLines(buffer, font, textRect.x, y, &textRect, goalTexts[i], STDDISPLAY_COPY_KEYED);
        // Measured with the same font and rectangle as the drawing, so both wrap alike and the
        // next goal starts below the last line.
        const int height = stdFont_MeasureWrapped(font, goalTexts[i], &textRect);
        const int frame = state & GOAL_DONE ? 1 : 0;
        if (check && frame < check->numFrames)
        {
            const tVBuffer* mark = check->frames[frame];
            // A box taller than its line stands out of the list's top rather than losing its edge.
            const tRect screenRect = {0, 0, buffer->format.width, buffer->format.height};
            // Centres the box on the whole wrapped text: a 20 high box beside 40 of text starts 10
            // below y, a 30 high box beside 20 starts 5 above it.
            stdMenu_DrawPicture(buffer, mark, e->rect.x, y + (height - mark->format.height) / 2, &screenRect);
        }
        // The gap is one line of the list's own font, even after a goal drawn in the second face.
        y += height + LineHeight(Font(e->font));
        drawn = true;
    }
    if (!drawn && Font(e->font))
        stdFont_Draw(buffer, Font(e->font), textRect.x, e->rect.y, textRect.width, ozGUI_GetText("GUI_NO_OBJECTIVES"),
                     STDDISPLAY_COPY_KEYED);
}

// The goal texts of the level, from the number its scripts put in bin 99.
void FindGoalTexts()
{
    // Cleared before the early return below, so a level without goals does not show those of the
    // level before.
    std::fill(std::begin(goalTexts), std::end(goalTexts), nullptr);
    const int first = ozPlayer_GetBinInt(OZGUIOBJECTIVES_BIN_FIRST_TEXT);
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    const tStrTable* table = services->scriptStrings ? services->scriptStrings() : nullptr;
    // 0 means the level has no goals; an unreadable number (INT32_MIN) none either.
    if (first == 0 || first == INT32_MIN || !table) return;
    for (int i = 0; i < OZGUIOBJECTIVES_GOALS; ++i)
    {
        char key[32];
        // With 1200 in the bin, goal 3 looks up "GOAL_01203". The sum is made in 64 bits because a
        // number near INT32_MAX would overflow an int.
        stdString_Format(key, sizeof key, "GOAL_%05lld", static_cast<long long>(first) + i);
        goalTexts[i] = stdStrTable_GetString(table, key);
    }
}
} // namespace

void ozGUIObjectives_Startup()
{
    ozGUI_InitScreen(&objectivesScreen, objectiveElements, -1);
    ozGUI_LocaliseScreen(&objectivesScreen, ozGUI_bitmaps[BM_FIELD_LOG]);
}

void ozGUIObjectives_Shutdown() {}

tMenuScreen* ozGUIObjectives_GetScreen()
{
    return &objectivesScreen;
}

const char16_t* ozGUIObjectives_GetGoalText(int goal)
{
    return goal >= 0 && goal < OZGUIOBJECTIVES_GOALS ? goalTexts[goal] : nullptr;
}

int ozGUIObjectives_Show()
{
    FindGoalTexts();
    ozGUITally_SecretsText(secretsText);
    objectiveElements[E_SECRETS].text = secretsText;
    stdWide_SafeCopy(titleText, ozGUI_GetLevelText(), TITLE_SIZE);
    // The element keeps a pointer, not a copy, which is why the text lives in a file-level buffer.
    objectiveElements[E_TITLE].text = titleText;
    stdMenu_SetEnterElement(&objectivesScreen, &objectiveElements[E_OK]);
    stdMenu_SetEscapeElement(&objectivesScreen, &objectiveElements[E_OK]);
    ozGUI_OpenDisplay(objectivesScreen.palette);
    const int result = stdMenu_RunScreen(&objectivesScreen);
    ozGUI_CloseDisplay();
    // Only -1 is passed on, so the caller can tell a forced end from an ordinary close.
    return result == -1 ? -1 : 1;
}
