/*
 * Keeps two screens on display while a world loads and moves their progress bars from the loader's
 * callback. Both Show functions go through Enter, which opens the display, records the mode and
 * installs ozGUITitle_LoadProgress as the callback; the mode then decides which bar a report
 * moves. ozGUITitle_Close takes all of this down again. Titles and story lines are copied into
 * strings kept here, where DrawLevelText finds them at each redraw.
 */
#include "ozGUITitle.h"

#include "ozGUI.h"

#include "vornWorld.h"

#include "stdDisplay.h"
#include "stdFmt.h"
#include "stdFnames.h"
#include "stdMenu.h"
#include "stdString.h"
#include "stdWide.h"
#include "stdWindow.h"

#include <cmath>
#include <string>

namespace
{
constexpr int BAR_COLOR = 225;
constexpr int VERSION_SIZE = 16;

void DrawProgress(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);
void DrawLevelText(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase);

// Indices into titleElements, in the order of its rows.
enum : int
{
    T_LOADING,
    T_BAR,
    T_NOTICE1,
    T_NOTICE2,
    T_VERSION,
    T_END
};
// In both tables a bar element carries its percentage in value and its fill colour in value2.
tMenuElement titleElements[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {60, 280, 520, 30}, .visible = 1,
     .textKey = "GUI_LOADING"},
    {.kind = STDMENU_CUSTOM, .value2 = BAR_COLOR, .rect = {220, 240, 200, 20}, .visible = 1, .draw = DrawProgress},
    {.kind = STDMENU_TEXT, .font = 1, .value = OZGUI_ALIGN_CENTER, .rect = {10, 420, 620, 30}, .visible = 1,
     .textKey = "GUI_TITLE_NOTICE1"},
    {.kind = STDMENU_TEXT, .font = 1, .value = OZGUI_ALIGN_CENTER, .rect = {10, 440, 620, 30}, .visible = 1,
     .textKey = "GUI_TITLE_NOTICE2"},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {560, 440, 70, 30}, .visible = 1},
    {.kind = STDMENU_END},
};

// Indices into loadingElements, in the order of its rows.
enum : int
{
    L_TITLE,
    L_BAR,
    L_LOADING,
    L_TEXT,
    L_END
};
tMenuElement loadingElements[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {250, 50, 390, 80}, .visible = 1},
    {.kind = STDMENU_CUSTOM, .value2 = BAR_COLOR, .rect = {330, 131, 240, 20}, .visible = 1, .draw = DrawProgress},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {330, 152, 240, 20}, .visible = 1,
     .textKey = "GUI_LOADING"},
    {.kind = STDMENU_CUSTOM, .font = 8, .rect = {310, 200, 280, 275}, .visible = 1, .draw = DrawLevelText},
    {.kind = STDMENU_END},
};
tMenuScreen titleScreen, loadingScreen;

int mode;
// The last whole percent reported; -1 lets the first report through, even one of 0.
int lastPercent = -1;
char16_t versionText[VERSION_SIZE];
// Each entry points into the string of the same index in lineTexts, or is null when the level has
// no such line.
const char16_t* textLines[OZGUITITLE_TEXT_LINES];
std::u16string titleText;
std::u16string lineTexts[OZGUITITLE_TEXT_LINES];

void DrawProgress(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    if (!stdWindow_active) return;
    // The clamped value is written back to the element, so callers may store anything, as
    // LoadProgress does on the title screen.
    e->value = e->value < 0 ? 0 : e->value > 100 ? 100 : e->value;
    if (erase) stdMenu_DrawElementBackground(screen, &e->rect);
    stdMenu_DrawRectOutline(buffer, &e->rect, screen->outlineColor);
    // The fill stays 3 pixels inside the outline on each side: a 200 x 20 bar at 50 gets (200 - 6)
    // * 50 / 100 = 97 by 14. At 0 only the outline is drawn.
    const int width = (e->rect.width - 6) * e->value / 100, height = e->rect.height - 6;
    if (width > 0 && height > 0)
    {
        const tRect fill = {e->rect.x + 3, e->rect.y + 3, width, height};
        stdDisplay_VBufferFill(buffer, e->value2, &fill);
    }
}

// Stacks the story lines from the top of the element downwards, each wrapped to its width,
// skipping the null ones.
void DrawLevelText(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    if (erase) stdMenu_DrawElementBackground(screen, &e->rect);
    tRect rect = e->rect;
    for (const char16_t* line : textLines)
    {
        if (!line) continue;
        // A leading '^' selects the font two places further on (8 becomes 10 for this element) and
        // is not itself drawn.
        const bool highlighted = line[0] == u'^';
        const tFont* font = screen->fonts[highlighted ? e->font + 2 : e->font];
        if (highlighted) ++line;
        if (!font) continue;
        stdFont_DrawWrapped(buffer, font, rect.y, &rect, 0, line, STDDISPLAY_COPY_KEYED);
        const int step = stdFont_MeasureWrapped(font, line, &rect);
        const int lineHeight = font->strip && font->strip->numFrames > 0
                                   ? font->strip->frames[0]->format.height + font->spacing
                                   : 0;
        // Three quarters of a line are added as a gap between paragraphs, in whole pixels: a line
        // height of 12 adds 9. A font without a strip adds none.
        rect.y += step + lineHeight * 3 / 4;
        // The bottom edge stays that of the element while the top moves down; once no height is
        // left, the remaining lines are dropped.
        rect.height = e->rect.y + e->rect.height - rect.y;
        if (rect.height <= 0) break;
    }
}

void Enter(int newMode)
{
    const tBitmap* main = ozGUI_bitmaps[OZGUI_BM_MAIN];
    // Both screens open with the main bitmap's palette, or with none when that bitmap is missing.
    ozGUI_OpenDisplay(main ? main->palette : nullptr);
    mode = newMode;
    // Forgets the previous load, whose last percent could otherwise swallow the first report of
    // this one.
    lastPercent = -1;
    vornWorld_SetProgressCallback(ozGUITitle_LoadProgress);
}
} // namespace

void ozGUITitle_Startup()
{
    ozGUI_InitScreen(&titleScreen, titleElements, -1);
    ozGUI_InitScreen(&loadingScreen, loadingElements, -1);
    titleScreen.hoverSound = titleScreen.activateSound = nullptr;
    loadingScreen.hoverSound = loadingScreen.activateSound = nullptr;
    ozGUI_LocaliseScreen(&titleScreen, ozGUI_bitmaps[OZGUI_BM_MAIN]);
    ozGUI_LocaliseScreen(&loadingScreen, ozGUI_bitmaps[OZGUI_BM_LOADING]);
}

void ozGUITitle_Shutdown() {}

void ozGUITitle_UpperCase(char* text)
{
    // Only ASCII letters change ('a', 97, becomes 'A', 65); other bytes stay, and a null text is
    // accepted.
    for (; text && *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
}

// Looks up the title and refreshes all the story lines as a side effect, so a lookup for another
// level replaces what the loading screen draws. The returned pointer holds until the next call.
const char16_t* ozGUITitle_GetLevelText(const tStrTable* table, const char* levelFile)
{
    char key[OZGUITITLE_KEY_SIZE];
    stdFnames_BaseName(key, sizeof key, levelFile ? levelFile : "");
    ozGUITitle_UpperCase(key);
    const char16_t* title = table ? stdStrTable_GetString(table, key) : nullptr;
    titleText = title ? title : ozGUI_GetText(key);
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    // The story lines prefer the game's script strings; the table passed in serves them only when
    // that service is absent. The title always tries the passed table first.
    const tStrTable* script = services->scriptStrings ? services->scriptStrings() : table;
    for (int i = 0; i < OZGUITITLE_TEXT_LINES; ++i)
    {
        // The suffix "_TEXT_00" needs 8 characters and a terminator, so the 16 extra bytes hold it
        // behind the longest key.
        char lineKey[OZGUITITLE_KEY_SIZE + 16];
        stdString_Format(lineKey, sizeof lineKey, "%s_TEXT_%02d", key, i);
        const char16_t* line = script ? stdStrTable_GetString(script, lineKey) : nullptr;
        lineTexts[i] = line ? line : u"";
        // Taken after the assignment, which may move the string's storage.
        textLines[i] = line ? lineTexts[i].c_str() : nullptr;
    }
    return titleText.c_str();
}

const char16_t* ozGUITitle_GetTextLine(int index)
{
    return index >= 0 && index < OZGUITITLE_TEXT_LINES ? textLines[index] : nullptr;
}

void ozGUITitle_ShowVersion()
{
    Enter(OZGUITITLE_MODE_TITLE);
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    // The localised text is itself the format and receives the three version numbers.
    stdFmt_Format(versionText, VERSION_SIZE, ozGUI_GetText("GUI_VERSION"), services->versionMajor,
                  services->versionMinor, services->versionRelease);
    titleElements[T_VERSION].text = versionText;
    titleElements[T_BAR].value = 0;
    stdMenu_OpenScreen(&titleScreen);
}

void ozGUITitle_ShowLoading(const char* levelFile, const char16_t* title)
{
    Enter(OZGUITITLE_MODE_LOADING);
    stdMenu_SetCursorVisible(0);
    loadingElements[L_BAR].value = 0;
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    // Called even when the caller brings a title, because it also loads the story lines for this
    // screen.
    const char16_t* found = ozGUITitle_GetLevelText(services->scriptStrings ? services->scriptStrings() : nullptr,
                                                    levelFile);
    // A caller's title is kept as a pointer, not copied: it has to stay valid while the screen is
    // up and for as long as GetLoadingTitle is used.
    loadingElements[L_TITLE].text = title ? title : found;
    stdMenu_OpenScreen(&loadingScreen);
}

const char16_t* ozGUITitle_GetLoadingTitle()
{
    return loadingElements[L_TITLE].text;
}

void ozGUITitle_Close()
{
    ozGUI_CloseDisplay();
    vornWorld_SetProgressCallback(nullptr);
    stdMenu_CloseScreen();
    // With mode 0 a late progress report moves neither bar.
    mode = 0;
}

void ozGUITitle_LoadProgress(float percent)
{
    const int p = static_cast<int>(std::trunc(percent));
    // Reports within the same whole percent, such as 41.2 and 41.9, cost no redraw.
    if (p == lastPercent) return;
    lastPercent = p;
    if (mode == OZGUITITLE_MODE_TITLE)
    {
        // The title bar spans only the part of the load from 60 to 80 percent: 70 gives 50 and 80
        // gives 100. Early reports are held at 5, and larger results are cut to 100 when drawn.
        int value = static_cast<int>(std::trunc((percent - 60.0f) * 0.05f * 100.0f));
        titleElements[T_BAR].value = value < 5 ? 5 : value;
        stdMenu_RedrawElement(&titleElements[T_BAR], &titleScreen, 1);
    }
    else if (mode == OZGUITITLE_MODE_LOADING)
    {
        loadingElements[L_BAR].value = p;
        stdMenu_RedrawElement(&loadingElements[L_BAR], &loadingScreen, 1);
    }
}

int ozGUITitle_GetBarValue()
{
    // With no screen up this reads the loading bar.
    return mode == OZGUITITLE_MODE_TITLE ? titleElements[T_BAR].value : loadingElements[L_BAR].value;
}

int ozGUITitle_GetMode()
{
    return mode;
}
