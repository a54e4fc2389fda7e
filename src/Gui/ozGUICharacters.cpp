/*
 * Lists a player's character files and lets them be created, edited, removed or chosen for a game.
 * The edit list and the load list share one loop, RunList, which rescans the folder on each pass,
 * so a file added or deleted in one pass shows in the next. Row n of the list box is cache[n].
 * Reading a character file also makes that character the current one in ozPlayer, so a scan leaves
 * the last file read as current, and a selected character has to be read again before it is edited
 * or handed back.
 */
#include "ozGUICharacters.h"

#include "ozGUI.h"
#include "ozGUICharEdit.h"
#include "ozGUIDialog.h"
#include "ozGUIHost.h"
#include "ozGUITitle.h"
#include "ozPlayer.h"

#include "stdFileUtil.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdStrTable.h"
#include "stdWide.h"

#include "vornPlayer.h"

#include <algorithm>

#include <cstring>

namespace
{
constexpr int BM_LOAD = 12; // "bkBuildLoad.bm"
constexpr int BM_LEFT = 33;
constexpr int BM_RIGHT = 34;
constexpr int LIST_CAPACITY = 5;
constexpr int TITLE_SIZE = 64;
constexpr int TEXT_SIZE = 128;
constexpr int MODEL_NAME_SIZE = 16;
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

int ListActivated(tMenuElement* e, tMenuScreen* screen, int a, int b, int c);
int RankArrow(tMenuElement* e, tMenuScreen* screen, int a, int b, int c);

// A label gives a key for its fixed wording, while a changing line gives a buffer that is refilled
// in place.
constexpr tMenuElement Text(int font, int align, tRect rect, const char* key = nullptr, char16_t* text = nullptr)
{
    return {.kind = STDMENU_TEXT, .font = font, .text = text, .value = align, .rect = rect, .visible = 1,
            .textKey = key};
}
// The id is the result that the screen returns for the button, which RunList and
// ozGUICharacters_New then test.
constexpr tMenuElement Button(int id, const char* key, tRect rect)
{
    return {.kind = STDMENU_TEXTBUTTON, .id = id, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = rect, .visible = 1,
            .textKey = key};
}

// Error and title are shared by all three screens, the name, rank and model lines by the two
// lists. Each entry point sets them again, since another screen may have left its own text there.
char16_t errorText[TEXT_SIZE];
char16_t titleText[TITLE_SIZE];
char16_t nameText[OZPLAYER_CHAR_FIELD_SIZE];
char16_t rankText[TEXT_SIZE];
char16_t modelText[MODEL_NAME_SIZE];
char16_t episodeTitle[OZGUI_EPISODE_TITLE_SIZE];
char16_t maxRankText[TEXT_SIZE];
// The text box edits this buffer directly; the extra place is for the terminator.
char16_t newName[OZGUICHARACTERS_NAME_CAPACITY + 1];
char16_t newRankText[TEXT_SIZE];
char16_t newMaxText[TEXT_SIZE];
// The rank shown on the new-character screen, kept from 0 to OZPLAYER_MAX_RANK by
// ozGUICharacters_StepRank.
int newRank;

// Indexes into listElements. The numbers left out, 4, 6 and 8, are fixed labels that no code
// touches.
enum : int
{
    L_ERROR,
    L_HEADING,
    L_TITLE,
    L_LIST,
    L_NAME = 5,
    L_RANK = 7,
    L_MODEL = 9,
    L_DONE,
    L_NEW,
    L_REMOVE,
    L_EDIT,
};
// The Edit button has id 1 here, as OK has on the load screen. RunList tells the two meanings
// apart by whether it was given a place for the chosen character.
tMenuElement listElements[] = {
    Text(0, OZGUI_ALIGN_BOTH, {0, 390, 640, 20}, nullptr, errorText),
    Text(5, OZGUI_ALIGN_BOTH, {240, 20, 400, 40}, "GUI_EDIT_CHARACTER"),
    Text(1, OZGUI_ALIGN_BOTH, {240, 60, 400, 30}, nullptr, titleText),
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {280, 100, 320, 251}, .visible = 1,
     .activate = ListActivated, .pictures = ARROWS},
    Text(2, OZGUI_ALIGN_BOTH, {0, 130, 200, 20}, "GUI_NAME"),
    Text(1, OZGUI_ALIGN_CENTER, {0, 150, 200, 40}, nullptr, nameText),
    Text(2, OZGUI_ALIGN_BOTH, {0, 190, 200, 20}, "GUI_RANKLABEL"),
    Text(1, OZGUI_ALIGN_CENTER, {0, 210, 200, 40}, nullptr, rankText),
    Text(2, OZGUI_ALIGN_BOTH, {0, 250, 200, 20}, "GUI_MODEL"),
    Text(1, OZGUI_ALIGN_CENTER, {0, 270, 200, 40}, nullptr, modelText),
    Button(-1, "GUI_DONE", {30, 430, 128, 40}),
    Button(OZGUICHARACTERS_NEW, "GUI_NEW", {250, 430, 128, 40}),
    Button(OZGUICHARACTERS_REMOVE, "GUI_REMOVE", {380, 430, 128, 40}),
    Button(1, "GUI_EDIT", {510, 430, 130, 40}),
    {.kind = STDMENU_END},
};

// Indexes into loadElements, with the fixed labels left out as above; the two arrays differ in
// layout, so the L_ and C_ names are not interchangeable.
enum : int
{
    C_ERROR,
    C_HEADING,
    C_TITLE,
    C_LIST,
    C_EPISODE = 5,
    C_LEVEL = 7,
    C_MAX = 9,
    C_NAME = 11,
    C_RANK = 13,
    C_MODEL = 15,
    C_CANCEL,
    C_NEW,
    C_REMOVE,
    C_EDIT,
    C_OK,
};
// The level line has neither key nor buffer here; ozGUICharacters_Choose points it at the level's
// title before the screen runs.
tMenuElement loadElements[] = {
    Text(0, OZGUI_ALIGN_BOTH, {0, 390, 640, 20}, nullptr, errorText),
    Text(5, OZGUI_ALIGN_BOTH, {240, 20, 400, 40}, "GUI_LOAD_CHARACTER"),
    Text(1, OZGUI_ALIGN_BOTH, {240, 60, 400, 30}, nullptr, titleText),
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {280, 100, 320, 251}, .visible = 1,
     .activate = ListActivated, .pictures = ARROWS},
    Text(2, OZGUI_ALIGN_BOTH, {0, 30, 200, 20}, "GUI_SLEPISODE"),
    Text(0, OZGUI_ALIGN_CENTER, {0, 50, 200, 40}, nullptr, episodeTitle),
    Text(2, OZGUI_ALIGN_BOTH, {0, 90, 200, 20}, "GUI_SLLEVEL"),
    Text(0, OZGUI_ALIGN_CENTER, {0, 110, 200, 40}),
    Text(2, OZGUI_ALIGN_BOTH, {0, 150, 200, 20}, "GUI_MAXSTARS"),
    Text(0, OZGUI_ALIGN_CENTER, {0, 170, 200, 40}, nullptr, maxRankText),
    Text(2, OZGUI_ALIGN_BOTH, {0, 210, 200, 20}, "GUI_NAME"),
    Text(1, OZGUI_ALIGN_CENTER, {0, 230, 200, 40}, nullptr, nameText),
    Text(2, OZGUI_ALIGN_BOTH, {0, 270, 200, 20}, "GUI_RANKLABEL"),
    Text(1, OZGUI_ALIGN_CENTER, {0, 290, 200, 40}, nullptr, rankText),
    Text(2, OZGUI_ALIGN_BOTH, {0, 330, 200, 20}, "GUI_MODEL"),
    Text(1, OZGUI_ALIGN_CENTER, {0, 350, 200, 40}, nullptr, modelText),
    Button(-1, "GUI_CANCEL", {0, 430, 128, 40}),
    Button(OZGUICHARACTERS_NEW, "GUI_NEW", {128, 430, 128, 40}),
    Button(OZGUICHARACTERS_REMOVE, "GUI_REMOVE", {256, 430, 128, 40}),
    Button(OZGUICHARACTERS_EDIT, "GUI_EDIT", {384, 430, 128, 40}),
    Button(1, "GUI_OK", {512, 430, 128, 40}),
    {.kind = STDMENU_END},
};

// Indexes into newElements, this time with every element named.
enum : int
{
    N_ERROR,
    N_HEADING,
    N_TITLE,
    N_CONFIG,
    N_MAX_LABEL,
    N_MAX,
    N_RANK_LABEL,
    N_RANK,
    N_DOWN,
    N_UP,
    N_NAME_LABEL,
    N_NAME,
    N_CANCEL,
    N_OK,
};
tMenuElement newElements[] = {
    Text(0, OZGUI_ALIGN_BOTH, {230, 410, 410, 20}, nullptr, errorText),
    Text(5, OZGUI_ALIGN_BOTH, {240, 20, 400, 40}, "GUI_NEW_CHARACTER"),
    Text(1, OZGUI_ALIGN_BOTH, {240, 60, 400, 30}, nullptr, titleText),
    Text(2, OZGUI_ALIGN_BOTH, {240, 130, 400, 20}, "GUI_NEW_CHARACTER_CONFIG"),
    Text(2, OZGUI_ALIGN_BOTH, {0, 30, 200, 20}, "GUI_MAXSTARS"),
    Text(0, OZGUI_ALIGN_BOTH, {0, 50, 200, 40}, nullptr, newMaxText),
    Text(2, OZGUI_ALIGN_BOTH, {320, 240, 240, 30}, "GUI_RANKLABEL"),
    Text(0, OZGUI_ALIGN_BOTH, {344, 270, 192, 30}, nullptr, newRankText),
    {.kind = STDMENU_PICBUTTON, .id = OZGUICHARACTERS_RANK_DOWN, .value = BM_LEFT, .rect = {320, 270, 24, 24},
     .visible = 1, .activate = RankArrow},
    {.kind = STDMENU_PICBUTTON, .id = OZGUICHARACTERS_RANK_UP, .value = BM_RIGHT, .rect = {536, 270, 24, 24},
     .visible = 1, .activate = RankArrow},
    Text(2, OZGUI_ALIGN_BOTH, {320, 170, 240, 20}, "GUI_NAME"),
    {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = newName, .value = OZGUICHARACTERS_NAME_CAPACITY,
     .rect = {320, 200, 240, 20}, .visible = 1},
    Button(-1, "GUI_CANCEL", {0, 430, 200, 40}),
    Button(1, "GUI_OK", {460, 430, 180, 40}),
    {.kind = STDMENU_END},
};

tMenuScreen listScreen, loadScreen, newScreen;
// The characters behind the list rows. Only the first cached entries count, and each call of
// ozGUICharacters_FillList overwrites them.
ozPlayerCharacterEntry cache[OZGUICHARACTERS_MAX];
int cached;
// Created and freed by ozGUICharacters_Show and ozGUICharacters_Choose around their loop, so it
// holds nothing usable outside them.
tMenuList list;

bool SameNoCase(const char16_t* a, const char16_t* b)
{
    // Folds the letters A to Z and nothing else, so accented letters match only when they are
    // identical.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (;; ++a, ++b)
    {
        if (lower(*a) != lower(*b)) return false;
        if (!*a) return true;
    }
}

void SetTitle()
{
    stdFmt_Format(titleText, TITLE_SIZE, ozGUI_GetText("GUI_S_MULTIPLAYER_CHARACTERS"), ozPlayer_name);
}

const uint8_t* LoadPalette()
{
    return ozGUI_bitmaps[BM_LOAD] ? ozGUI_bitmaps[BM_LOAD]->palette : nullptr;
}

// The cache entry of the list's selected row, or null.
const ozPlayerCharacterEntry* Selected(const tMenuElement* listElement)
{
    // The pointer leads into the cache and is good only until the next fill; callers that go on to
    // read or edit copy the name first.
    const int row = listElement->value;
    return row >= 0 && row < cached ? &cache[row] : nullptr;
}

// Fills the name, rank and model lines from the selected row, or empties them when there is none.
// A null screen fills the buffers without drawing, as RunList needs before its screen is up.
void ShowDetails(tMenuElement* listElement, tMenuScreen* screen)
{
    const ozPlayerCharacterEntry* entry = Selected(listElement);
    nameText[0] = rankText[0] = modelText[0] = 0;
    if (entry)
    {
        stdWide_SafeCopy(nameText, entry->name, OZPLAYER_CHAR_FIELD_SIZE);
        ozGUIHost_RankText(entry->rank, rankText, TEXT_SIZE);
        ozGUICharacters_ModelName(entry->model, modelText, MODEL_NAME_SIZE);
    }
    // Draws only when the list's own screen is the one on display, since the elements would
    // otherwise be painted over another screen.
    if (!screen || !ozGUI_IsDisplayOpen() || stdMenu_GetCurrentScreen() != screen) return;
    static constexpr int LOAD[] = {C_NAME, C_RANK, C_MODEL};
    static constexpr int LIST[] = {L_NAME, L_RANK, L_MODEL};
    // The same three lines sit at different places in the two screens, so the screen decides which
    // set of indexes applies.
    for (int i : screen == &loadScreen ? LOAD : LIST)
        stdMenu_RedrawElement(&screen->elements[i], screen, 1);
}

int ListActivated(tMenuElement* e, tMenuScreen* screen, int, int, int doubleClick)
{
    ShowDetails(e, screen);
    // A double click gives 1 on both screens, as the list box's own id is 1 too; RunList takes it
    // as Edit or as OK. A single click gives 0 and just updates the details.
    return doubleClick ? (screen == &loadScreen ? 1 : e->id) : 0;
}

int RankArrow(tMenuElement* e, tMenuScreen* screen, int, int, int)
{
    newRank = ozGUICharacters_StepRank(newRank, e->id == OZGUICHARACTERS_RANK_DOWN ? -1 : 1);
    // The player's rank changes with each click, not when OK is pressed.
    ozPlayer_SetForceRank(newRank);
    ozGUIHost_RankText(newRank, newRankText, TEXT_SIZE);
    stdMenu_RedrawElement(&newElements[N_RANK], screen, 1);
    return 0;
}

void SetError(const char* key)
{
    // A null key empties the line, which is how an old error is cleared.
    stdWide_SafeCopy(errorText, key ? ozGUI_GetText(key) : u"", TEXT_SIZE);
}

// Writes the current character under its name; a file that cannot be written (a full disk) is told,
// and the one already there stays as it was.
void WriteCharacter(const char16_t* name)
{
    // The path is worked out only after a failure, for the message; if even that fails the message
    // gets an empty path.
    if (ozPlayer_WriteCharacterFile(ozPlayer_name, name)) return;
    char path[512];
    ozGUIDialog_CannotWrite(ozPlayer_GetCharacterPath(ozPlayer_name, name, path, sizeof path) ? path : "");
}

// The selected character edited and written back; 0 when its name does not pass the rule.
int EditSelected(tMenuElement* listElement)
{
    const ozPlayerCharacterEntry* entry = Selected(listElement);
    if (!entry || !ozPlayer_IsValidName(entry->name))
    {
        SetError("ERR_BAD_PLAYER_NAME");
        return 0;
    }
    char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
    // Copied out of the cache, so the name that is written back later does not depend on the
    // entry.
    stdWide_SafeCopy(name, entry->name, OZPLAYER_CHAR_FIELD_SIZE);
    ozPlayerCharacterEntry read{};
    // Done to make this character the current one, which the editor works on; the entry it fills
    // is not used.
    ozPlayer_ReadCharacterFile(&read, ozPlayer_name, name, 1);
    if (ozGUICharEdit_Show(0) == OZGUICHAREDIT_SAVE) WriteCharacter(name);
    // Also 1 when the editor was cancelled: the result says that the editor was opened, not that
    // anything was saved.
    return 1;
}

// Deletes the file after a question and leaves the list alone; the next pass of RunList drops the
// row.
void RemoveSelected(tMenuElement* listElement)
{
    const ozPlayerCharacterEntry* entry = Selected(listElement);
    if (!entry) return;
    char16_t question[TEXT_SIZE];
    stdFmt_Format(question, TEXT_SIZE, ozGUI_GetText("GUI_CONFIRM_REMOVE_PLAYER"), entry->name);
    if (!ozGUIDialog_YesNo(ozGUI_GetText("GUI_REMOVE"), question)) return;
    char path[512];
    if (ozPlayer_GetCharacterPath(ozPlayer_name, entry->name, path, sizeof path)) stdFileUtil_DelFile(path);
}

// The list screens' shared loop. Returns the loop's last result (1 when a character was chosen).
int RunList(tMenuScreen* screen, tMenuElement* listElement, int lowest, int highest, int maxForNew,
            ozPlayerCharacterEntry* chosen)
{
    // The row to select after the next fill. Editing keeps the place, and removing goes back to
    // the top.
    int row = 0;
    int result = -1;
    for (;;)
    {
        const int count = ozGUICharacters_FillList(&list, listElement, lowest, highest, row);
        ShowDetails(listElement, nullptr);
        // With nothing to list, the screen is not run at all and the loop goes straight to making
        // a new character.
        result = count > 0 ? stdMenu_RunScreen(screen) : OZGUICHARACTERS_NEW;
        // Cleared once the screen has shown it, so an error set further down lasts for exactly the
        // next pass.
        SetError(nullptr);
        if (result == 1 && chosen)
        {
            const ozPlayerCharacterEntry* entry = Selected(listElement);
            if (entry && ozPlayer_IsValidName(entry->name))
            {
                char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
                stdWide_SafeCopy(name, entry->name, OZPLAYER_CHAR_FIELD_SIZE);
                // Read again, because the scan left the last file in the folder as the current
                // character. If the file can no longer be read, the error is set and the list is
                // shown again.
                if (ozPlayer_ReadCharacterFile(chosen, ozPlayer_name, name, 1)) return 1;
            }
            SetError("ERR_BAD_PLAYER_NAME");
            continue;
        }
        // Here 1 comes from the edit list's Edit button or a double click; in the load list a
        // result of 1 was dealt with above.
        if (result == 1 || result == OZGUICHARACTERS_EDIT)
        {
            if (EditSelected(listElement)) row = listElement->value;
        }
        else if (result == OZGUICHARACTERS_NEW)
        {
            // Cancelling the new-character screen with an empty list ends the loop; otherwise the
            // next pass would open that screen again without end. The notice that no character
            // fits is asked for only in the load list.
            if (ozGUICharacters_New(maxForNew, chosen && count == 0 ? 1 : 0) == -1 && count == 0) break;
        }
        else if (result == OZGUICHARACTERS_REMOVE)
        {
            RemoveSelected(listElement);
            row = 0;
        }
        else
            break;
        if (stdMenu_abortLoops) break;
    }
    return result == 1 && chosen ? -1 : result;
}
} // namespace

// Makes a short display name from a model file: "3do\KYLE.3do" loses its folder, stops at the dot,
// is lowered and gives "kyle". At most 15 characters are written whatever the size, a null file
// gives an empty name, and a size of 0 writes nothing.
void ozGUICharacters_ModelName(const char* modelFile, char16_t* out, int size)
{
    const char* base = modelFile ? modelFile : "";
    for (const char* p = base; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    int n = 0;
    for (const char* p = base; *p && *p != '.' && n < size - 1 && n < 15; ++p)
        out[n++] = static_cast<char16_t>(stdString_LowerChar(*p));
    if (size > 0) out[n] = 0;
}

// Steps round a ring: below 0 comes the highest rank, and above the highest comes 0.
int ozGUICharacters_StepRank(int rank, int step)
{
    const int next = rank + step;
    if (next < 0) return OZPLAYER_MAX_RANK;
    if (next > OZPLAYER_MAX_RANK) return 0;
    return next;
}

// Sets up the three screens and has to run before any of them is shown. Enter means Edit, OK and
// OK on the list, load and new screens; Escape means Done or Cancel.
void ozGUICharacters_Startup()
{
    ozGUI_InitScreen(&newScreen, newElements, -1);
    ozGUI_InitScreen(&listScreen, listElements, -1);
    ozGUI_InitScreen(&loadScreen, loadElements, -1);
    for (tMenuScreen* screen : {&newScreen, &listScreen, &loadScreen})
        ozGUI_LocaliseScreen(screen, ozGUI_bitmaps[BM_LOAD]);
    stdMenu_SetEnterElement(&listScreen, &listElements[L_EDIT]);
    stdMenu_SetEscapeElement(&listScreen, &listElements[L_DONE]);
    stdMenu_SetEnterElement(&loadScreen, &loadElements[C_OK]);
    stdMenu_SetEscapeElement(&loadScreen, &loadElements[C_CANCEL]);
    stdMenu_SetEnterElement(&newScreen, &newElements[N_OK]);
    stdMenu_SetEscapeElement(&newScreen, &newElements[N_CANCEL]);
}

void ozGUICharacters_Shutdown() {}

tMenuScreen* ozGUICharacters_GetListScreen()
{
    return &listScreen;
}
tMenuScreen* ozGUICharacters_GetLoadScreen()
{
    return &loadScreen;
}
tMenuScreen* ozGUICharacters_GetNewScreen()
{
    return &newScreen;
}

int ozGUICharacters_FillList(tMenuList* items, tMenuElement* listElement, int lowestRank, int highestRank,
                             int selectedRow)
{
    // The list and the cache are emptied together and then grow together, which keeps a row number
    // valid for both.
    stdMenu_ListClear(items);
    cached = 0;
    int selected = -1;
    char folder[512];
    // If the player's folder cannot be worked out there is no search, and the result is an empty
    // list.
    tFileSearch* search = ozPlayer_GetPlayerFolder(ozPlayer_name, folder, sizeof folder)
                              ? stdFileUtil_NewFind(folder, STDFILEUTIL_FIND_EXTENSION, "mpc")
                              : nullptr;
    tFindEntry found;
    int files = 0;
    // Both limits are needed: one protects the cache, the other bounds how many files are read
    // when most are rejected. They are tested before the next file is fetched.
    while (search && cached < OZGUICHARACTERS_MAX && files < OZGUICHARACTERS_MAX && stdFileUtil_FindNext(search, &found))
    {
        if (found.isDirectory) continue;
        ++files;
        char base[OZPLAYER_CHAR_FIELD_SIZE];
        stdString_SafeCopy(base, found.name, sizeof base);
        // "kyle.mpc" becomes "kyle"; the reader takes a character's name, not a file name.
        if (char* dot = std::strrchr(base, '.')) *dot = 0;
        char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
        stdString_CharToWide(name, base, OZPLAYER_CHAR_FIELD_SIZE - 1);
        // The conversion is given one place less than the buffer holds, and the last place is
        // closed here whatever it wrote.
        name[OZPLAYER_CHAR_FIELD_SIZE - 1] = 0;
        // The file is read straight into the next free slot. A rejected one does not move cached
        // on, so the following file clears and reuses the slot.
        ozPlayerCharacterEntry& entry = cache[cached];
        entry = {};
        if (!ozPlayer_ReadCharacterFile(&entry, ozPlayer_name, name, 1)) continue;
        // The rank is taken from the player state that the read has just set, so this has to come
        // before any other file is read.
        entry.rank = ozPlayer_GetForceRank();
        if (entry.rank < lowestRank || entry.rank > highestRank) continue;
        stdMenu_ListAddText(items, entry.name, 0);
        // A character named like the player is selected in preference to the row asked for.
        if (SameNoCase(entry.name, ozPlayer_name)) selected = cached;
        ++cached;
    }
    stdFileUtil_DisposeFind(search);
    // The entry without text closes the list and is not counted in cached.
    stdMenu_ListAddText(items, nullptr, 0);
    stdMenu_ListAttach(listElement, items);
    // A row that no longer exists falls back to the first: asking for row 4 when three characters
    // are left selects row 0.
    listElement->value = selected >= 0 ? selected : (selectedRow < cached ? selectedRow : 0);
    return cached;
}

int ozGUICharacters_Show()
{
    ozGUI_OpenDisplay(LoadPalette());
    stdMenu_ListNew(&list, LIST_CAPACITY, 1);
    SetError(nullptr);
    SetTitle();
    // Ranks 0 to 9 are listed, the -1 means no upper limit for a new character, and the null
    // pointer puts the loop in its editing mode.
    const int result = RunList(&listScreen, &listElements[L_LIST], 0, 9, -1, nullptr);
    stdMenu_ListFree(&list);
    ozGUI_CloseDisplay();
    return result;
}

// Lets the player pick a character within the rank limits for a given level. Returns 1 with the
// entry filled when one was chosen.
int ozGUICharacters_Choose(ozPlayerCharacterEntry* entry, const char* episodeName, const char* levelFile,
                           int lowestRank, int highestRank)
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    ozGUI_OpenDisplay(LoadPalette());
    stdMenu_ListNew(&list, LIST_CAPACITY, 1);
    SetError(nullptr);
    SetTitle();
    episodeTitle[0] = 0;
    ozGUIEpisode episodes[64];
    const int count = services->scanEpisodes ? services->scanEpisodes(episodes, 64) : 0;
    for (int i = 0; i < count; ++i)
        if (episodeName && std::strcmp(episodes[i].name, episodeName) == 0)
            stdWide_SafeCopy(episodeTitle, episodes[i].title, OZGUI_EPISODE_TITLE_SIZE);
    // Mounted before the string table is loaded, so that the episode's own level names can be
    // found.
    if (services->mountEpisode && episodeName) services->mountEpisode(episodeName);
    tStrTable strings{};
    stdStrTable_Load(&strings, "misc\\cogStrings.uni");
    // Static, because loadElements keeps pointing at it after this function has returned.
    static char16_t levelTitle[TEXT_SIZE];
    // Copied before the string table is freed, as the text may lie inside it.
    stdWide_SafeCopy(levelTitle, ozGUITitle_GetLevelText(&strings, levelFile ? levelFile : ""), TEXT_SIZE);
    stdStrTable_Free(&strings);
    loadElements[C_LEVEL].text = levelTitle;
    ozGUIHost_RankText(highestRank, maxRankText, TEXT_SIZE);
    ozPlayerCharacterEntry chosen{};
    const int result = RunList(&loadScreen, &loadElements[C_LIST], lowestRank, highestRank, highestRank, &chosen);
    // After a cancel the caller's entry stays as it was.
    if (result == 1 && entry) *entry = chosen;
    stdMenu_ListFree(&list);
    ozGUI_CloseDisplay();
    return result;
}

// Asks for a name and a rank, then opens the editor on the new character. Returns -1 when the name
// screen is cancelled and 1 once the editor has run, even if the editor itself was cancelled.
int ozGUICharacters_New(int maximumRank, int noValidCharacter)
{
    newName[0] = 0;
    if (noValidCharacter) ozGUIDialog_Ok(ozGUI_GetText("GUI_NOVALIDCHARTITLE"), ozGUI_GetText("GUI_NOVALIDCHARACTERS"));
    SetTitle();
    // A negative maximum means no limit, so the line that states it is hidden and the rank starts
    // at 0; otherwise the rank starts at the maximum, capped to OZPLAYER_MAX_RANK.
    newElements[N_MAX_LABEL].visible = newElements[N_MAX].visible = maximumRank >= 0 ? 1 : 0;
    if (maximumRank >= 0) ozGUIHost_RankText(maximumRank, newMaxText, TEXT_SIZE);
    newRank = maximumRank >= 0 ? std::min(maximumRank, OZPLAYER_MAX_RANK) : 0;
    ozPlayer_SetForceRank(newRank);
    ozGUIHost_RankText(newRank, newRankText, TEXT_SIZE);
    SetError(nullptr);
    for (;;)
    {
        // Each failed check below sets an error and comes back here, so the loop is left only with
        // a usable name or by cancelling.
        if (stdMenu_RunScreen(&newScreen) != 1) return -1;
        char path[512];
        if (!newName[0])
            SetError("ERR_NO_PLAYER_NAME");
        else if (!ozPlayer_IsValidName(newName))
        {
            // A refused name is blanked, so the next pass starts with an empty box; a name that is
            // merely taken stays there to be changed.
            for (int i = 0; i < 8 && i <= OZGUICHARACTERS_NAME_CAPACITY; ++i)
                newName[i] = 0;
            SetError("ERR_BAD_PLAYER_NAME");
        }
        else if (ozPlayer_GetCharacterPath(ozPlayer_name, newName, path, sizeof path) &&
                 stdString_FileExists(path))
            SetError("ERR_PLAYER_ALREADY_EXISTS");
        else
            break;
    }
    SetError(nullptr);
    // Three stars for each rank, so rank 4 starts with 12. Stars, earned stars and powers are all
    // set afresh, because the list scan may have left another character's values in place.
    vornPlayer_SetBinAmount(OZPLAYER_BIN_STARS, static_cast<float>(newRank * 3));
    vornPlayer_SetBinAmount(OZPLAYER_BIN_EARNED, 0.0f);
    ozPlayer_ClearPowers();
    ozPlayer_SetCharacterName(newName);
    char16_t name[OZPLAYER_CHAR_FIELD_SIZE];
    stdWide_SafeCopy(name, newName, OZPLAYER_CHAR_FIELD_SIZE);
    // The file is written only after Save.
    if (ozGUICharEdit_Show(1) == OZGUICHAREDIT_SAVE) WriteCharacter(name);
    return 1;
}
