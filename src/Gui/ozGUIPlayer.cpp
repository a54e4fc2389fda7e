/*
 * Lets the user pick, create or remove a player profile. Showing it rebuilds the list from the
 * player folders on disk, runs the list screen and acts on the result, going round again until a
 * player is settled or the menus are told to close. Creating one runs a second screen that repeats
 * until the name is acceptable or the user leaves. The two screens share the flag that says no
 * profile exists, which takes away the way to cancel. Startup must have initialised both screens
 * first.
 */
#include "ozGUIPlayer.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozPlayer.h"

#include "stdConffile.h"
#include "stdFileUtil.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>

namespace
{
// Sizes both the name buffer and the text box that writes into it, so the two cannot drift apart.
constexpr int NAME_CAPACITY = 16;
constexpr int LIST_CAPACITY = 5;
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};
const int TAB_STOPS[] = {250, 0};

// Indices into listElements; keep both in the same order.
enum : int
{
    P_HINT,
    P_TITLE,
    P_LIST,
    P_CANCEL,
    P_NEW,
    P_REMOVE,
    P_OK,
    P_END
};
// The ids are the results that ozGUIPlayer_Show switches on. The list box shares id 1 with OK, so
// a result from either is handled as choosing the selected row.
tMenuElement listElements[] = {
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 130, 640, 40}, .visible = 1,
     .textKey = "GUI_CHOOSEPLAYER"},
    {.kind = STDMENU_LISTBOX, .id = 1, .font = 0, .rect = {130, 200, 380, 180}, .visible = 1, .pictures = ARROWS},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 430, 160, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_TEXTBUTTON, .id = 2, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {160, 430, 160, 40},
     .visible = 1, .textKey = "GUI_NEWPLAYER"},
    {.kind = STDMENU_TEXTBUTTON, .id = 3, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {320, 430, 160, 40},
     .visible = 1, .textKey = "GUI_REMOVE"},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {480, 430, 160, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_END},
};

int ChooseDifficulty(tMenuElement* element, tMenuScreen* screen, int, int, int);

// Indices into newElements, in the same order. The three difficulties must also stay next to each
// other, since ChooseDifficulty walks from N_EASY to N_HARD.
enum : int
{
    N_HINT,
    N_TITLE,
    N_NAME_LABEL,
    N_NAME,
    N_DIFF_LABEL,
    N_EASY,
    N_MEDIUM,
    N_HARD,
    N_ERROR,
    N_CANCEL,
    N_OK,
    N_END
};
char16_t nameBuffer[NAME_CAPACITY];
tMenuElement newElements[] = {
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {0, 130, 640, 40}, .visible = 1,
     .textKey = "GUI_NEWPLAYER"},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = {200, 210, 200, 20}, .visible = 1,
     .textKey = "GUI_NAME"},
    {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = nameBuffer, .value = NAME_CAPACITY, .rect = {200, 240, 200, 20},
     .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_MIDDLE, .rect = {200, 280, 200, 20}, .visible = 1,
     .textKey = "GUI_DIFFICULTY"},
    {.kind = STDMENU_CHECKBOX, .font = 0, .rect = {200, 310, 200, 20}, .visible = 1, .activate = ChooseDifficulty,
     .textKey = "GUI_EASY"},
    {.kind = STDMENU_CHECKBOX, .font = 0, .rect = {200, 340, 200, 20}, .visible = 1, .activate = ChooseDifficulty,
     .textKey = "GUI_MED"},
    {.kind = STDMENU_CHECKBOX, .font = 0, .rect = {200, 370, 200, 20}, .visible = 1, .activate = ChooseDifficulty,
     .textKey = "GUI_HARD"},
    {.kind = STDMENU_TEXT, .font = 0, .value = OZGUI_ALIGN_BOTH, .rect = {0, 410, 640, 20}, .visible = 1},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {20, 430, 200, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {420, 430, 200, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_END},
};
tMenuScreen listScreen, newScreen;
// Set when the search finds no profile, which also happens after the last one is removed;
// RunNewPlayer then hides Cancel and gives Escape nothing to press.
bool noProfile;

// Makes the three check boxes act as one choice: picking hard leaves the values 0, 0, 1. All three
// are redrawn because the box that lost its mark has changed too.
int ChooseDifficulty(tMenuElement* element, tMenuScreen* screen, int, int, int)
{
    for (int i = N_EASY; i <= N_HARD; ++i)
        newElements[i].value = &newElements[i] == element;
    for (int i = N_EASY; i <= N_HARD; ++i)
        stdMenu_RedrawElement(&newElements[i], screen, 1);
    return 0;
}

const char* DifficultyKey(int difficulty)
{
    return difficulty == 0 ? "GUI_EASY" : difficulty == 2 ? "GUI_HARD" : "GUI_MED";
}

// The difficulty on a profile's second line; 1 for anything that is not a readable profile.
int ReadDifficulty(const char* path)
{
    int difficulty = 1;
    if (!stdConffile_Open(path)) return difficulty;
    int version = 0, value = 0;
    // The second line is read only after the first has matched, since stdConffile_line holds one
    // line at a time. "version 1" then "diff 7" gives 2 by the clamp; "version 2" leaves the
    // default 1.
    if (stdConffile_ReadLine() && std::sscanf(stdConffile_line, "version %d", &version) == 1 && version == 1 &&
        stdConffile_ReadLine() && std::sscanf(stdConffile_line, "diff %d", &value) == 1)
        difficulty = std::clamp(value, 0, 2);
    stdConffile_Close();
    return difficulty;
}

// Compares names without regard to case. The loop stops at the end of the shorter name, so the
// last test is true only when both end together: "ANN" matches "ann", but "Ann" does not match
// "Anna".
bool SameNameBlind(const char16_t* a, const char16_t* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    return *a == *b;
}

// The name column of a row: the text up to the tab.
std::u16string RowName(const tMenuListItem* item)
{
    if (!item || !item->text) return u"";
    std::u16string text = item->text;
    // "Ann", a tab and "Easy" give "Ann". Without a tab, find returns npos and substr keeps the
    // whole text.
    return text.substr(0, text.find(u'\t'));
}

// A name for which no path can be made counts as not existing.
bool ProfileExists(const char16_t* name)
{
    char path[OZPLAYER_PATH_SIZE];
    return ozPlayer_GetProfilePath(name, path, sizeof path) && stdString_FileExists(path);
}

void CannotSetPlayer()
{
    char narrow[OZPLAYER_NAME_SIZE];
    ozPlayer_NarrowName(narrow, ozPlayer_name);
    ozGUI_ErrorBox("ERR_CANNOT_SET_PLAYER %s", narrow);
}

// 1 when a player was created.
int RunNewPlayer()
{
    newElements[N_CANCEL].visible = !noProfile;
    stdMenu_SetEscapeElement(&newScreen, noProfile ? nullptr : &newElements[N_CANCEL]);
    stdMenu_SetEnterElement(&newScreen, &newElements[N_OK]);
    // The form is reset once per opening, outside the loop, so a refused name and the chosen
    // difficulty are still there for the next try.
    nameBuffer[0] = 0;
    newElements[N_ERROR].text = nullptr;
    newElements[N_EASY].value = 0;
    newElements[N_MEDIUM].value = 1;
    newElements[N_HARD].value = 0;
    for (;;)
    {
        // Any result but 1 leaves without creating, including the one from a forced close of the
        // menus.
        if (stdMenu_RunScreen(&newScreen) != 1) return 0;
        // The checks run from cheap to costly, and the order matters: the name must pass the
        // validity rule before ProfileExists builds a path from it.
        const char* error = nullptr;
        if (!nameBuffer[0])
            error = "ERR_NO_PLAYER_NAME";
        else if (!ozPlayer_IsValidName(nameBuffer))
            error = "ERR_BAD_PLAYER_NAME";
        else if (ProfileExists(nameBuffer))
            error = "ERR_PLAYER_ALREADY_EXISTS";
        if (error)
        {
            // The message takes the same place on screen as the hint line and stays until another
            // error replaces it or the form is opened anew.
            newElements[N_ERROR].text = ozGUI_GetText(error);
            continue;
        }
        // Hard is what remains when neither of the other two boxes is set.
        const int difficulty = newElements[N_EASY].value ? 0 : newElements[N_MEDIUM].value ? 1 : 2;
        // Set before the player is created, so the choice is already in force when
        // ozPlayer_CreatePlayer runs.
        ozPlayer_SetDifficulty(difficulty);
        if (!ozPlayer_CreatePlayer(nameBuffer)) return 0;
        // The player plays on as made, but a profile that did not reach the disk (a full disk) will
        // not be there at the next start: the player is told.
        char path[OZPLAYER_PATH_SIZE];
        if (ozPlayer_GetProfilePath(nameBuffer, path, sizeof path) && !stdString_FileExists(path))
            ozGUIDialog_CannotWrite(path);
        return 1;
    }
}
} // namespace

void ozGUIPlayer_Startup()
{
    // The last argument is the index of the element that serves as the hint line.
    ozGUI_InitScreen(&listScreen, listElements, P_HINT);
    ozGUI_InitScreen(&newScreen, newElements, N_HINT);
    listScreen.tabStops = TAB_STOPS;
    ozGUI_LocaliseScreen(&listScreen, ozGUI_bitmaps[OZGUI_BM_MAIN]);
    ozGUI_LocaliseScreen(&newScreen, ozGUI_bitmaps[OZGUI_BM_MAIN]);
}

void ozGUIPlayer_Shutdown() {}

tMenuScreen* ozGUIPlayer_GetListScreen()
{
    return &listScreen;
}

tMenuScreen* ozGUIPlayer_GetNewScreen()
{
    return &newScreen;
}

// Fills the list with one row per profile, name and difficulty parted by a tab, and selects the
// current player's row. Returns the number of profiles; the closing null row is not counted.
// Without a player root the search is null and the list holds that closing row alone.
int ozGUIPlayer_FillList(tMenuList* list, tMenuElement* listElement)
{
    stdMenu_ListClear(list);
    // The first row is selected unless the current player turns up below.
    listElement->value = 0;
    int count = 0;
    char root[OZPLAYER_PATH_SIZE];
    tFileSearch* search = ozPlayer_GetPlayerRoot(root, sizeof root) ? stdFileUtil_NewFind(root, 2, "") : nullptr;
    tFindEntry entry;
    while (search && stdFileUtil_FindNext(search, &entry))
    {
        // A folder name becomes part of a path only when it passes the player-name rule.
        if (!entry.isDirectory || entry.name[0] == '.' || !ozPlayer_IsValidNameAscii(entry.name)) continue;
        char16_t name[OZPLAYER_NAME_SIZE];
        stdString_CharToWide(name, entry.name, OZPLAYER_NAME_SIZE);
        // Ends the name inside the buffer however long the folder's name was.
        name[OZPLAYER_NAME_SIZE - 1] = 0;
        char path[OZPLAYER_PATH_SIZE];
        // A folder without a profile file in it is not listed.
        if (!ozPlayer_GetProfilePath(name, path, sizeof path) || !stdString_FileExists(path)) continue;
        std::u16string text = name;
        text += u'\t';
        text += ozGUI_GetText(DifficultyKey(ReadDifficulty(path)));
        if (!stdMenu_ListAddText(list, text.c_str(), 0)) break;
        // Before the increment, count is the index of the row just added. A row that could not be
        // added has already ended the loop, so count and rows agree.
        if (SameNameBlind(name, ozPlayer_name)) listElement->value = count;
        ++count;
    }
    stdFileUtil_DisposeFind(search);
    stdMenu_ListAddText(list, nullptr, 0);
    stdMenu_ListAttach(listElement, list);
    return count;
}

void ozGUIPlayer_Show(int firstTime)
{
    tMenuList list;
    stdMenu_ListNew(&list, LIST_CAPACITY, 1);
    noProfile = false;
    for (bool done = false; !done;)
    {
        // Refilled on every round, because creating and removing players change what is on disk.
        const int count = ozGUIPlayer_FillList(&list, &listElements[P_LIST]);
        listElements[P_CANCEL].visible = !firstTime;
        int result;
        std::u16string name;
        if (count == 0)
        {
            // With nothing to choose from, the list screen is skipped and the new player form
            // opens at once, as if its button had been pressed.
            noProfile = true;
            result = 2;
        }
        else
        {
            stdMenu_SetEnterElement(&listScreen, &listElements[P_OK]);
            stdMenu_SetEscapeElement(&listScreen, firstTime ? nullptr : &listElements[P_CANCEL]);
            result = stdMenu_RunScreen(&listScreen);
            const int row = listElements[P_LIST].value;
            // Copied into a string of its own, so the name does not depend on the row, which the
            // next refill clears.
            name = RowName(row >= 0 ? stdMenu_ListGetItem(&list, row) : nullptr);
        }
        switch (result)
        {
        case 1:
            if (!ozPlayer_ReadPlayerFile(name.c_str())) CannotSetPlayer();
            done = true;
            break;
        case 2:
            // Leaving the form brings the list back, or the form again while there is still no
            // profile.
            done = RunNewPlayer() == 1;
            break;
        case 3:
        {
            char16_t text[256];
            stdFmt_Format(text, 256, ozGUI_GetText("GUI_CONFIRM_REMOVE_PLAYER"), name.c_str());
            char folder[OZPLAYER_PATH_SIZE];
            // The folder is deleted only after a yes and only when its path could be made. done
            // stays false, so the list comes back without the removed player.
            if (ozGUIDialog_YesNo(ozGUI_GetText("GUI_REMOVE"), text) &&
                ozPlayer_GetPlayerFolder(name.c_str(), folder, sizeof folder))
                stdFileUtil_DeleteTree(folder);
            break;
        }
        default:
            // Leaving without OK still loads a profile: the selected row's, or the first row's
            // when that cannot be read. The error appears only when both fail. Row 0 exists here,
            // since an empty list takes case 2.
            if (!ozPlayer_ReadPlayerFile(name.c_str()) &&
                !ozPlayer_ReadPlayerFile(RowName(stdMenu_ListGetItem(&list, 0)).c_str()))
                CannotSetPlayer();
            done = true;
            break;
        }
        // A state change closes every menu: nothing here may keep asking.
        if (stdMenu_abortLoops) done = true;
    }
    stdMenu_ListFree(&list);
}
