/*
 * Runs the start screen of single player and chains its tabs: new game, load and debug play each
 * return a result that either ends the pass or names the next tab to open. A new game picks an
 * episode by name and hands it to the game services. Debug play also mounts and loads the episode,
 * then offers its levels. Both choosers fill a list whose rows carry a pointer as data, run the
 * screen through one shared loop, and copy the chosen string out before the list is freed. Startup
 * must have set up the three screens before any of them runs.
 */
#include "ozGUISingle.h"

#include "ozGUI.h"
#include "ozGUITitle.h"

#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdStrTable.h"
#include "stdString.h"

#include <string>

namespace
{
constexpr int MAX_EPISODES = 64;
constexpr int EPISODE_LIST_CAPACITY = 10;
constexpr int LEVEL_LIST_CAPACITY = 10;
constexpr int NAME_SIZE = 128;
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

// Indexes into the element arrays, so the order must match the macros below: the tabs macro fills
// 0 to 4, the list macro 5 to 8. The start screen shares only the first five.
enum : int
{
    S_HINT,
    S_TITLE,
    S_NEW,
    S_LOAD,
    S_DEBUG,
    S_LABEL,
    S_LIST,
    S_OK,
    S_CANCEL,
};

#define OZ_SINGLE_TABS                                                                                              \
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},          \
        {.kind = STDMENU_TEXT, .font = 6, .value = OZGUI_ALIGN_BOTH, .rect = {190, 40, 440, 40}, .visible = 1,      \
         .textKey = "GUI_SINGLEPLAYER"},                                                                            \
        {.kind = STDMENU_TEXTBUTTON, .id = OZGUISINGLE_NEWGAME, .font = 2, .value = OZGUI_ALIGN_BOTH,               \
         .rect = {190, 90, 210, 40}, .visible = 1, .textKey = "GUI_NEWGAME"},                                       \
        {.kind = STDMENU_TEXTBUTTON, .id = OZGUISINGLE_LOAD, .font = 2, .value = OZGUI_ALIGN_BOTH,                  \
         .rect = {430, 90, 200, 40}, .visible = 1, .textKey = "GUI_LOAD"},                                          \
        {.kind = STDMENU_TEXTBUTTON, .id = OZGUISINGLE_DEBUGPLAY, .font = 2, .value = OZGUI_ALIGN_BOTH,             \
         .rect = {8, 90, 180, 40}, .visible = 1, .textKey = "GUI_DEBUG_PLAY"}

// The list box and OK share id 1, so a result of 1 from either is treated alike. Cancel gives -1,
// and tab ids begin at 100, which keeps the three kinds of result apart.
#define OZ_SINGLE_LIST(label)                                                                                       \
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = {250, 170, 320, 20}, .visible = 1,       \
     .textKey = label},                                                                                             \
        {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {250, 210, 320, 170}, .visible = 1,                   \
         .pictures = ARROWS},                                                                                       \
        {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {400, 430, 200, 40},    \
         .visible = 1, .textKey = "GUI_OK"},                                                                        \
        {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {200, 430, 200, 40},   \
         .visible = 1, .textKey = "GUI_CANCEL"},                                                                    \
        {.kind = STDMENU_END}

tMenuElement startElements[] = {
    OZ_SINGLE_TABS,
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {200, 430, 200, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_END},
};
tMenuElement episodeElements[] = {OZ_SINGLE_TABS, OZ_SINGLE_LIST("GUI_CHOOSEEPISODE")};
tMenuElement levelElements[] = {OZ_SINGLE_TABS, OZ_SINGLE_LIST("GUI_CHOOSELEVEL")};
#undef OZ_SINGLE_TABS
#undef OZ_SINGLE_LIST

tMenuScreen startScreen, episodeScreen, levelScreen;
// Episode rows hold pointers into this array. The next listing scans into it again, so a chosen
// record should be copied before episodes are listed once more.
ozGUIEpisode episodes[MAX_EPISODES];

// Runs a list screen until OK names a row or another button is pressed; the chosen row's data.
int RunListScreen(tMenuScreen* screen, tMenuElement* elements, tMenuList* list, intptr_t* chosen)
{
    for (;;)
    {
        const int result = stdMenu_RunScreen(screen);
        if (result != 1) return result;
        // A negative value means no row is selected. The closing row that the list builders add
        // has a null text, so it is refused below just like a missing item.
        const tMenuListItem* item = elements[S_LIST].value >= 0 ? stdMenu_ListGetItem(list, elements[S_LIST].value)
                                                                : nullptr;
        // OK on an empty list has no row to take: the screen stays.
        if (item && item->text)
        {
            *chosen = item->data;
            return 1;
        }
    }
}

// An episode chosen from the episode screen (or at once when it is the only one); its name.
int ChooseEpisode(int typeMask, char* name)
{
    tMenuList list;
    stdMenu_ListNew(&list, EPISODE_LIST_CAPACITY, 0);
    const int count = ozGUISingle_ListEpisodes(&list, &episodeElements[S_LIST], typeMask);
    int result;
    intptr_t chosen = 0;
    // A single match skips the screen. Row 0 is the right one even if the episode is not first in
    // the scan: with types 2, 1, 2 and mask 1, row 0 points at the second record. With no match
    // the screen still opens, and only Cancel or a tab leaves it.
    if (count == 1)
    {
        result = 1;
        chosen = stdMenu_ListGetData(&list, 0);
    }
    else
        result = RunListScreen(&episodeScreen, episodeElements, &list, &chosen);
    // The name is written only for a result of 1; with any other result the caller's buffer stays
    // uninitialised and must not be read.
    if (result == 1) stdString_SafeCopy(name, reinterpret_cast<const ozGUIEpisode*>(chosen)->name, NAME_SIZE);
    stdMenu_ListFree(&list);
    return result;
}

int NewGame()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    ozGUI_SelectTab(&episodeScreen, OZGUISINGLE_NEWGAME, OZGUISINGLE_DEBUGPLAY, OZGUISINGLE_NEWGAME);
    char name[NAME_SIZE];
    int result = ChooseEpisode(OZGUISINGLE_TYPE_SINGLE, name);
    // A missing service or a refused start becomes -1, which brings the user back to the start
    // screen. A tab id passes through unchanged for the caller to open.
    if (result == 1 && !(services->newGame && services->newGame(name))) result = -1;
    return result;
}

int DebugPlay()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    ozGUI_SelectTab(&episodeScreen, OZGUISINGLE_NEWGAME, OZGUISINGLE_DEBUGPLAY, OZGUISINGLE_DEBUGPLAY);
    char name[NAME_SIZE];
    int result = ChooseEpisode(OZGUISINGLE_TYPE_ANY, name);
    if (result != 1) return result;
    // The order matters: loading runs only after the mount succeeded, and both come before the
    // level list, which is built from the mounted episode.
    if (!services->mountEpisode || !services->loadEpisode || !services->mountEpisode(name) || !services->loadEpisode())
    {
        ozGUI_ErrorBox("ERR_CANNOT_LOAD_FILE %s", name);
        return -1;
    }
    ozGUI_SelectTab(&levelScreen, OZGUISINGLE_NEWGAME, OZGUISINGLE_DEBUGPLAY, OZGUISINGLE_DEBUGPLAY);
    tMenuList list;
    stdMenu_ListNew(&list, LEVEL_LIST_CAPACITY, 1);
    ozGUISingle_ListLevels(&list, &levelElements[S_LIST], 0, name);
    intptr_t chosen = 0;
    result = RunListScreen(&levelScreen, levelElements, &list, &chosen);
    char level[NAME_SIZE] = "";
    // The chosen data is a string owned by the list, so it is copied here, before the rows are
    // freed. The level starts only after that cleanup.
    if (result == 1) stdString_SafeCopy(level, reinterpret_cast<const char*>(chosen), sizeof level);
    ozGUISingle_FreeLevels(&list);
    stdMenu_ListFree(&list);
    if (result == 1 && services->startLevelFile) services->startLevelFile(level);
    return result;
}

void InitScreen(tMenuScreen* screen, tMenuElement* elements, int devMode)
{
    ozGUI_InitScreen(screen, elements, S_HINT);
    ozGUI_LocaliseScreen(screen, ozGUI_bitmaps[OZGUI_BM_SINGLE]);
    // Developer mode is read once at startup, so a later change shows only when the screens are
    // set up again.
    elements[S_DEBUG].visible = devMode;
}
} // namespace

void ozGUISingle_Startup()
{
    const int devMode = ozGUI_GetGameServices()->devMode ? 1 : 0;
    InitScreen(&startScreen, startElements, devMode);
    InitScreen(&episodeScreen, episodeElements, devMode);
    InitScreen(&levelScreen, levelElements, devMode);
    stdMenu_SetEnterElement(&startScreen, &startElements[S_NEW]);
    // Element 5 is Cancel on the start screen, right after the five shared elements. On the two
    // list screens the same index is the label.
    stdMenu_SetEscapeElement(&startScreen, &startElements[5]);
    stdMenu_SetEnterElement(&episodeScreen, &episodeElements[S_OK]);
    stdMenu_SetEscapeElement(&episodeScreen, &episodeElements[S_CANCEL]);
    stdMenu_SetEnterElement(&levelScreen, &levelElements[S_OK]);
    stdMenu_SetEscapeElement(&levelScreen, &levelElements[S_CANCEL]);
}

void ozGUISingle_Shutdown() {}

tMenuScreen* ozGUISingle_GetStartScreen()
{
    return &startScreen;
}

tMenuScreen* ozGUISingle_GetEpisodeScreen()
{
    return &episodeScreen;
}

tMenuScreen* ozGUISingle_GetLevelScreen()
{
    return &levelScreen;
}

int ozGUISingle_ListEpisodes(tMenuList* list, tMenuElement* listElement, int typeMask)
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    stdMenu_ListClear(list);
    const int total = services->scanEpisodes ? services->scanEpisodes(episodes, MAX_EPISODES) : 0;
    int count = 0;
    // The second bound protects the array should the scan report more episodes than fit. An
    // episode of type 0 matches no mask, not even the one for any type.
    for (int i = 0; i < total && i < MAX_EPISODES; ++i)
        if (episodes[i].type & typeMask)
        {
            stdMenu_ListAddText(list, episodes[i].title, reinterpret_cast<intptr_t>(&episodes[i]));
            ++count;
        }
    // The null text closes the list; this row is not part of the returned count.
    stdMenu_ListAddText(list, nullptr, 0);
    stdMenu_ListAttach(listElement, list);
    listElement->value = 0;
    return count;
}

// Frees the data of each row, so it may be used only on an empty list or one filled with levels.
// Episode rows point into a static array and must never reach it. The closing row has data 0 and
// is skipped.
void ozGUISingle_FreeLevels(tMenuList* list)
{
    for (int i = 0; i < stdMenu_ListCount(list); ++i)
        if (void* copy = reinterpret_cast<void*>(stdMenu_ListGetData(list, i))) stdCore_host->free(copy);
    stdMenu_ListClear(list);
}

void ozGUISingle_ListLevels(tMenuList* list, tMenuElement* listElement, int selectedRow, const char* episodeName)
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    tStrTable strings{};
    stdStrTable_Load(&strings, "misc\\cogStrings.uni");
    ozGUISingle_FreeLevels(list);
    auto add = [&](const char* file)
    {
        const char16_t* title = ozGUITitle_GetLevelText(&strings, file);
        char* copy = stdString_Dup(file);
        // A row that was added owns its copy of the file name. If adding fails nobody else would
        // free the copy, so it is freed here.
        if (!stdMenu_ListAddText(list, title, reinterpret_cast<intptr_t>(copy)) && copy) stdCore_host->free(copy);
    };
    // The fixed part of the path takes 12 characters and the terminator one, so a name of up to
    // 127 characters needs 140 of the 144 available.
    char folder[NAME_SIZE + 16];
    stdString_Format(folder, sizeof folder, "episode\\%s\\ozl", episodeName ? episodeName : "");
    tFileSearch* search = stdFileUtil_NewFind(folder, STDFILEUTIL_FIND_EXTENSION, "OZL");
    tFindEntry entry;
    int found = 0;
    while (search && stdFileUtil_FindNext(search, &entry))
        if (!entry.isDirectory)
        {
            add(entry.name);
            ++found;
        }
    stdFileUtil_DisposeFind(search);
    // The sequence is asked only when the folder held no level file, so the two sources never mix
    // in one list.
    if (!found && services->sequenceLevelCount && services->sequenceLevel)
        for (int i = 0; i < services->sequenceLevelCount(); ++i)
            if (const char* file = services->sequenceLevel(i)) add(file);
    stdMenu_ListAddText(list, nullptr, 0);
    stdMenu_ListAttach(listElement, list);
    listElement->value = selectedRow;
    stdStrTable_Free(&strings);
}

int ozGUISingle_Show()
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    for (;;)
    {
        // A tab highlighted by an earlier pass would be a plain text here: every tab can be pressed.
        ozGUI_SelectTab(&startScreen, OZGUISINGLE_NEWGAME, OZGUISINGLE_DEBUGPLAY, 0);
        int result = stdMenu_RunScreen(&startScreen);
        if (result == -1) return -1;
        // Each tab's result may be another tab: clicking debug play in the episode list of a new
        // game returns 102, and the loop opens it without going through the start screen.
        while (result >= OZGUISINGLE_NEWGAME && result <= OZGUISINGLE_DEBUGPLAY)
        {
            if (result == OZGUISINGLE_NEWGAME)
                result = NewGame();
            else if (result == OZGUISINGLE_LOAD)
            {
                // Until the save/load screen is registered the tab leads back to the start screen.
                const int loaded = services->showSaveLoad ? services->showSaveLoad(0) : -1;
                // Results 1 and 34 both count as a loaded game; anything else, such as a tab id,
                // is passed on as it is.
                result = loaded == 1 || loaded == 34 ? 1 : loaded;
            }
            else
                result = DebugPlay();
            if (result < OZGUISINGLE_NEWGAME) break;
            ozGUI_SelectTab(&startScreen, OZGUISINGLE_NEWGAME, OZGUISINGLE_DEBUGPLAY, result);
            stdMenu_RedrawScreen(&startScreen);
        }
        // Reached after a tab ended without naming another. Success leaves with 1; a cancelled or
        // failed choice goes round to the start screen, unless the menus are being aborted.
        stdMenu_ClearScreen();
        if (result == 1) return 1;
        if (stdMenu_abortLoops) return -1;
    }
}
