/*
 * Runs the menu screen that saves the current game or loads a saved one. ozGUISaveLoad_Show fills
 * the list through Rebuild, runs the screen in a loop and hands an accepted choice to Save or
 * Load, while Idle, ListActivate and DeleteActivate refresh the details between input events. All
 * of them share one static list, whose rows carry heap records made by FillList and given back by
 * FreeList. A record pointer is therefore good only until the next Rebuild or the end of the
 * showing. Startup must set up the screen before the first Show.
 */
#include "ozGUISaveLoad.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUITitle.h"
#include "ozRes.h"

#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdFloat.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

namespace
{
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};
constexpr int DETAIL_SIZE = 256;

int ListActivate(tMenuElement* element, tMenuScreen* screen, int a, int b, int doubleClick);
int DeleteActivate(tMenuElement* element, tMenuScreen* screen, int a, int b, int c);

// These values index elements, so the two must keep the same order and length. A new element needs
// its place in both.
enum : int
{
    E_TITLE,
    E_ENTER_NAME,
    E_NAME,
    E_SELECT,
    E_LIST,
    E_EPISODE_LABEL,
    E_EPISODE,
    E_LEVEL_LABEL,
    E_LEVEL,
    E_HEALTH,
    E_SHIELDS,
    E_OK,
    E_CANCEL,
    E_DELETE,
    E_END
};
// The text box edits this buffer in place. Save reads the name to save under from here.
char16_t nameBuffer[OZGUISAVELOAD_NAME_SIZE];
char16_t episodeText[DETAIL_SIZE], levelText[DETAIL_SIZE], healthText[DETAIL_SIZE], shieldsText[DETAIL_SIZE];
tMenuElement elements[] = {
    {.kind = STDMENU_TEXT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {50, 50, 500, 30}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {400, 130, 200, 40}, .visible = 1, .textKey = "GUI_SLENTERGAMENAME"},
    {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = nameBuffer, .value = OZGUISAVELOAD_NAME_SIZE,
     .rect = {400, 175, 200, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {40, 105, 330, 20}, .visible = 1, .textKey = "GUI_SLGAMESELECT"},
    {.kind = STDMENU_LISTBOX, .id = OZGUISAVELOAD_LIST_ID, .font = 0, .rect = {40, 130, 330, 271}, .visible = 1,
     .activate = ListActivate, .pictures = ARROWS},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {400, 210, 200, 20}, .visible = 1, .textKey = "GUI_SLEPISODE"},
    {.kind = STDMENU_TEXT, .font = 0, .text = episodeText, .rect = {420, 230, 200, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {400, 260, 200, 20}, .visible = 1, .textKey = "GUI_SLLEVEL"},
    {.kind = STDMENU_TEXT, .font = 0, .text = levelText, .rect = {420, 280, 200, 40}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .text = healthText, .rect = {400, 330, 200, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .text = shieldsText, .rect = {400, 360, 200, 20}, .visible = 1},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {440, 430, 200, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 430, 200, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_TEXTBUTTON, .id = 0, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {230, 430, 180, 40},
     .visible = 1, .activate = DeleteActivate, .textKey = "GUI_SLDELETE"},
    {.kind = STDMENU_END},
};
tMenuScreen screen;
ozGUIEpisode scanned[OZRES_MAX_EPISODES]; // the scan's own copy; the details read the resource layer's list

// One showing's state.
tMenuList list;
int saveMode;
// Number of real saves in the list, without the empty item that ends it. Selected uses it as its
// bound, so the end item is never taken for a record.
int listed;
const tMenuElement* lastFocused;

// Folds one UTF-16 unit at a time by the C locale's rules, so a character stored as a surrogate
// pair is compared as it stands.
char16_t Lower(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool BeginsBlind(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its own terminating zero, so nothing past its end is
    // read.
    for (; *prefix; ++text, ++prefix)
        if (stdString_LowerChar(*text) != stdString_LowerChar(*prefix)) return false;
    return true;
}

const ozGUISaveItem* Selected()
{
    // The row comes from the list box and may be out of range, for example when the list is empty.
    // Callers get null then and must check for it. The pointer belongs to the list.
    const int row = elements[E_LIST].value;
    if (listed <= 0 || row < 0 || row >= listed) return nullptr;
    return reinterpret_cast<const ozGUISaveItem*>(stdMenu_ListGetData(&list, row));
}

// The title of the available episode of that name, else the name.
void EpisodeTitle(char16_t* out, const char* name)
{
    // Names match without regard to case, and the first match wins. An episode that is not in the
    // list still shows something: its bare name.
    for (int i = 0; i < ozRes_numEpisodes; ++i)
        if (stdString_SameBlind(ozRes_episodes[i].name, name))
        {
            stdWide_SafeCopy(out, ozRes_episodes[i].title, DETAIL_SIZE);
            return;
        }
    // The conversion is limited to one unit less than the buffer and the last unit is set to zero
    // by hand, so a name that fills the buffer still ends.
    stdString_CharToWide(out, name, DETAIL_SIZE - 1);
    out[DETAIL_SIZE - 1] = 0;
}

// A float of a header as the integer it shows: cut toward zero (a damaged value shows as 0).
int Shown(float value)
{
    // 99.7 shows as 99 and -0.5 as 0. INT32_MIN is the one result taken as the mark of a value
    // that does not convert.
    const int32_t n = truncToInt(value);
    return n == INT32_MIN ? 0 : n;
}

void SetNumbers(float health, float maxHealth, float shields)
{
    stdFmt_Format(healthText, DETAIL_SIZE, ozGUI_GetText("GUI_SLHEALTH"), Shown(health), Shown(maxHealth));
    stdFmt_Format(shieldsText, DETAIL_SIZE, ozGUI_GetText("GUI_SLSHIELDS"), Shown(shields));
}

const char16_t* CurrentLevelTitle()
{
    // Both the string table and the world may be absent. The lookup then gets null or an empty
    // file name, so this can be called with no level open.
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    const vornWorld* world = vornWorld_current;
    return ozGUITitle_GetLevelText(services->scriptStrings ? services->scriptStrings() : nullptr,
                                   world ? world->fileName : "");
}

void ShowDetails(bool redraw)
{
    const ozGUISaveItem* item = Selected();
    // Focus decides the source in save mode: on the name box the open world supplies the details,
    // anywhere else the selected row does. Load mode uses the row throughout.
    if (saveMode && screen.focused == &elements[E_NAME])
    {
        // The game that would be saved.
        const vornWorld* world = vornWorld_current;
        // Without a world or a local player the health figures fall back to 0.
        const vornThing* thing = world ? world->localPlayer : nullptr;
        stdWide_SafeCopy(levelText, CurrentLevelTitle(), DETAIL_SIZE);
        EpisodeTitle(episodeText, world ? world->episodeName : "");
        SetNumbers(thing ? thing->actor.health : 0.0f, thing ? thing->actor.maxHealth : 0.0f,
                   vornPlayer_GetBinAmount(OZGUISAVELOAD_SHIELDS_BIN));
    }
    else if (!item)
        episodeText[0] = levelText[0] = healthText[0] = shieldsText[0] = 0;
    else
    {
        if (const char16_t* name = ozGUISaveLoad_SaveName(item->header.description))
            stdWide_SafeCopy(nameBuffer, name, OZGUISAVELOAD_NAME_SIZE);
        // The level's title: the description up to its "~".
        const char16_t* description = item->header.description;
        // Copies at most 255 units, leaving room for the zero. "Canyon~before the bridge" gives
        // the level text "Canyon", while ozGUISaveLoad_SaveName returns the other half.
        size_t n = 0;
        while (description[n] && description[n] != u'~' && n + 1 < DETAIL_SIZE)
        {
            levelText[n] = description[n];
            ++n;
        }
        levelText[n] = 0;
        EpisodeTitle(episodeText, item->header.episodeName);
        SetNumbers(item->header.health, item->header.maxHealth, item->header.bins[OZGUISAVELOAD_SHIELDS_BIN]);
    }
    // Delete follows the selected row, not the focus: it is hidden with no row selected or when
    // the row is the quick save.
    elements[E_DELETE].visible = item && ozGUISaveLoad_Deletable(item->file) ? 1 : 0;
    // Callers pass false when a full draw follows anyway: Show before the screen runs,
    // DeleteActivate before it redraws everything.
    if (!redraw) return;
    for (int e : {E_DELETE, E_NAME, E_EPISODE, E_LEVEL, E_HEALTH, E_SHIELDS})
        stdMenu_RedrawElement(&elements[e], &screen, 1);
}

// The details follow the focus: in save mode the name box stands for the game being saved.
void Idle(tMenuScreen* s)
{
    // Runs repeatedly while the screen is open, so the details are rebuilt only when the focus has
    // really moved.
    if (s->focused == lastFocused) return;
    lastFocused = s->focused;
    ShowDetails(true);
}

int ListActivate(tMenuElement* element, tMenuScreen* s, int, int, int doubleClick)
{
    // A double click on a filled list returns the list's id, which Show accepts just as it does
    // OK. A single click only refreshes the details and returns 0. On an empty list a double click
    // counts as a single one.
    if (doubleClick && listed > 0)
    {
        stdMenu_PlaySound(s->activateSound);
        return element->id;
    }
    ShowDetails(true);
    return 0;
}

void Rebuild()
{
    // The old records are freed first, so a pointer obtained from Selected before this call must
    // not be used after it.
    ozGUISaveLoad_FreeList(&list);
    char folder[OZGUISAVELOAD_FILE_SIZE * 4];
    // If the folder cannot be named, null is passed on and the list comes out with no saves, only
    // its end item.
    listed = ozGUISaveLoad_FillList(&list, ozGUISaveLoad_GetFolder(folder, sizeof folder) ? folder : nullptr);
    stdMenu_ListAttach(&elements[E_LIST], &list);
    // The former row may no longer exist after a deletion, so the selection returns to the top.
    elements[E_LIST].value = 0;
    // Saving is possible with an empty list, loading is not, so OK disappears only in load mode
    // with nothing listed.
    elements[E_OK].visible = saveMode || listed > 0 ? 1 : 0;
}

int DeleteActivate(tMenuElement*, tMenuScreen* s, int, int, int)
{
    stdMenu_PlaySound(s->activateSound);
    const ozGUISaveItem* item = Selected();
    // Deletability is tested again here, so the quick save is kept even if this handler is reached
    // while it is selected.
    if (item && ozGUISaveLoad_Deletable(item->file) &&
        ozGUIDialog_YesNo(ozGUI_GetText("GUI_SLDELETE"), ozGUI_GetText("GUI_SLCONFIRM_DELETE")))
    {
        char path[OZGUISAVELOAD_FILE_SIZE * 4];
        // The file name lives in the record that Rebuild frees, so the path is made and the file
        // deleted before the list is rebuilt.
        if (vornSaveGame_MakePath(path, sizeof path, item->file)) stdFileUtil_DelFile(path);
        Rebuild();
        ShowDetails(false);
    }
    stdMenu_RedrawScreen(s);
    return 0;
}

// The names of the listed saves' files.
std::vector<const char*> ListedFiles()
{
    // The pointers lead into the list's records and are good only while the list stays as it is.
    // Save uses them at once to look for a free file name.
    std::vector<const char*> files;
    for (int i = 0; i < listed; ++i)
        files.push_back(reinterpret_cast<const ozGUISaveItem*>(stdMenu_ListGetData(&list, i))->file);
    return files;
}

void ErrorBox(const char* key)
{
    ozGUIDialog_Ok(ozGUI_GetText("ERROR"), ozGUI_GetText(key));
}

// Saves the current game under the typed name: 1 once the file is in place, 0 to run the screen
// again, -1 when the save failed.
int Save()
{
    // An existing name reuses that save's file after a question; a new name gets a new file. Case
    // counts here, so "Base" and "base" are two saves with two files.
    const int row = ozGUISaveLoad_FindName(&list, nameBuffer);
    char file[OZGUISAVELOAD_FILE_SIZE];
    if (row >= 0)
    {
        if (!ozGUIDialog_YesNo(ozGUI_GetText("GUI_SLOVERWRITE"), ozGUI_GetText("GUI_SLCONFIRM_OVERWRITE")))
            return 0;
        stdString_SafeCopy(file, reinterpret_cast<const ozGUISaveItem*>(stdMenu_ListGetData(&list, row))->file,
                           sizeof file);
    }
    else
    {
        char folder[OZGUISAVELOAD_FILE_SIZE * 4];
        // Gives the listed files to the search, which also looks on disk for files the list leaves
        // out.
        const std::vector<const char*> files = ListedFiles();
        if (!ozGUISaveLoad_GetFolder(folder, sizeof folder) ||
            !ozGUISaveLoad_FreeFileName(file, sizeof file, "save%04d.ozs", files.data(),
                                        static_cast<int>(files.size()), folder))
        {
            ErrorBox("ERR_CANNOT_SAVE_GAME");
            return -1;
        }
    }
    char16_t description[VORNSAVEGAME_DESCRIPTION_SIZE];
    // The "~" is what FillList needs to list the save again: level title "Canyon" and name "before
    // the bridge" are stored as "Canyon~before the bridge".
    stdFmt_Format(description, VORNSAVEGAME_DESCRIPTION_SIZE, u"%s~%s", CurrentLevelTitle(), nameBuffer);
    // The engine reports a save that did not reach the disk; the screen does not claim it was saved.
    if (!vornSaveGame_Save(file, 1, 1, description))
    {
        ErrorBox("ERR_CANNOT_SAVE_GAME");
        return -1;
    }
    // The request has been accepted at this point. Process runs before the outcome is asked for,
    // since LastSaveWritten reports on the write itself.
    vornSaveGame_Process();
    if (!vornSaveGame_LastSaveWritten())
    {
        ErrorBox("ERR_CANNOT_SAVE_GAME");
        return -1;
    }
    return 1;
}

// Loads the chosen save: into the open world when it is of the same level, else through the
// saved-game state.
int Load(const ozGUISaveItem* item)
{
    const ozGUIGameServices* services = ozGUI_GetGameServices();
    const vornWorld* world = vornWorld_current;
    // Episode and level file must both match, without regard to case. The save then goes into the
    // open world, and a refusal or an unset service gives -1.
    if (world && stdString_SameBlind(world->episodeName, item->header.episodeName) &&
        stdString_SameBlind(world->fileName, item->header.levelFile))
        return services->loadSave && services->loadSave(item->file) ? 1 : -1;
    if (!services->startSavedGame) return -1;
    const char16_t* name = ozGUISaveLoad_SaveName(item->header.description);
    // The start service returns nothing to check, so the caller learns only that the start was
    // asked for.
    services->startSavedGame(item->header.episodeName, item->file, item->header.levelFile, name ? name : u"");
    return OZGUISAVELOAD_STARTED;
}
} // namespace

void ozGUISaveLoad_Startup()
{
    // The background is taken from ozGUI_bitmaps at this moment, so the bitmap table must be
    // filled before Startup runs.
    ozGUI_InitScreen(&screen, elements, -1);
    ozGUI_LocaliseScreen(&screen, ozGUI_bitmaps[OZGUI_BM_SETUP]);
    screen.idle = Idle;
}

void ozGUISaveLoad_Shutdown() {}

tMenuScreen* ozGUISaveLoad_GetScreen()
{
    return &screen;
}

int ozGUISaveLoad_CompareTexts(const char16_t* a, const char16_t* b)
{
    // Two missing texts are equal; a single missing one counts as the greater, which puts it at
    // the end of a sorted list.
    if (!a || !b) return a ? -1 : b ? 1 : 0;
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return Lower(*a) < Lower(*b) ? -1 : 1;
    // One text is the beginning of the other here, or they are equal. The longer sorts later:
    // "base" before "base 2".
    return *a ? 1 : *b ? -1 : 0;
}

int ozGUISaveLoad_Listed(const char* file)
{
    return file && !BeginsBlind(file, "_OZAUTO_") ? 1 : 0;
}

int ozGUISaveLoad_Deletable(const char* file)
{
    return file && !stdString_SameBlind(file, "quicksave.ozs") ? 1 : 0;
}

const char16_t* ozGUISaveLoad_SaveName(const char16_t* description)
{
    // The result points into the description and lives only as long as it does. The first "~"
    // divides, so "Canyon~a~b" gives "a~b", and a description ending in "~" gives an empty name,
    // not null.
    if (!description) return nullptr;
    for (const char16_t* c = description; *c; ++c)
        if (*c == u'~') return c + 1;
    return nullptr;
}

int ozGUISaveLoad_FreeFileName(char* out, size_t size, const char* format, const char* const* names, int count,
                               const char* folder)
{
    // With save0000.ozs and SAVE0001.OZS in names, 0 and 1 are passed over. If save0002.ozs lies
    // unlisted in the folder, the disk check rejects 2 as well and the answer is save0003.ozs.
    for (int n = 0; n <= 9999; ++n)
    {
        char name[OZGUISAVELOAD_FILE_SIZE];
        if (stdString_Format(name, sizeof name, format, n) <= 0) return 0;
        bool taken = false;
        for (int i = 0; i < count && !taken; ++i)
            taken = names[i] && stdString_SameBlind(names[i], name);
        if (taken) continue;
        char path[OZGUISAVELOAD_FILE_SIZE * 4];
        if (folder && stdString_Format(path, sizeof path, "%s/%s", folder, name) > 0 && stdString_FileExists(path))
            continue;
        // The first free number settles it: if the name does not fit into out, the result is 0 and
        // no other number is tried.
        return stdString_SafeCopy(out, name, size) ? 1 : 0;
    }
    return 0;
}

int ozGUISaveLoad_FindName(tMenuList* saves, const char16_t* name)
{
    if (!name) return -1;
    // The walk also covers the end item, which FillList adds with a null text, so each text is
    // checked before it is compared.
    const int count = stdMenu_ListCount(saves);
    for (int i = 0; i < count; ++i)
    {
        const char16_t* text = stdMenu_ListGetText(saves, i);
        if (text && stdWide_Compare(text, name) == 0) return i;
    }
    return -1;
}

int ozGUISaveLoad_GetFolder(char* out, size_t size)
{
    // Asking for the path of an empty file name yields the folder itself, perhaps with separators
    // at its end.
    if (!vornSaveGame_MakePath(out, size, "")) return 0;
    size_t n = std::strlen(out);
    // Removes trailing separators of both kinds, since callers add their own "/". The first
    // character stays in any case, so a root "/" is not cut to nothing.
    while (n > 1 && (out[n - 1] == '/' || out[n - 1] == '\\'))
        out[--n] = 0;
    return 1;
}

std::vector<void*> ozGUISaveLoad_ReadHeaders(const char* folder, const char* extension, size_t headerSize,
                                             ozGUIFileRecordFn make)
{
    std::vector<void*> records;
    // One buffer serves every file, so make must copy whatever it wants to keep out of the bytes
    // it is given.
    std::vector<uint8_t> head(headerSize);
    tFileSearch* search = folder ? stdFileUtil_NewFind(folder, STDFILEUTIL_FIND_EXTENSION, extension) : nullptr;
    tFindEntry entry;
    while (search && stdFileUtil_FindNext(search, &entry))
    {
        char path[OZGUISAVELOAD_FILE_SIZE * 5];
        // A name of 128 characters or more would not fit into a record's file field with its zero
        // and is left out, as are directories.
        if (entry.isDirectory || std::strlen(entry.name) >= OZGUISAVELOAD_FILE_SIZE ||
            stdString_Format(path, sizeof path, "%s/%s", folder, entry.name) <= 0)
            continue;
        const stdFile_t f = stdCore_host->fileOpen(path, "rb");
        if (!f) continue;
        // A file shorter than the header is skipped, so make never sees bytes left over from the
        // previous file.
        const bool whole = stdCore_host->fileRead(f, head.data(), headerSize) == headerSize;
        stdCore_host->fileClose(f);
        if (!whole) continue;
        // The path above was built with the spelling found on disk. Lowering the name only now
        // leaves the open unaffected.
        for (char* c = entry.name; *c; ++c)
            *c = stdString_LowerChar(*c);
        if (void* record = make(entry.name, head.data())) records.push_back(record);
    }
    stdFileUtil_DisposeFind(search);
    return records;
}

int ozGUISaveLoad_FillList(tMenuList* saves, const char* folder)
{
    stdMenu_ListNew(saves, OZGUISAVELOAD_LIST_CAPACITY, 1);
    // Passed as a plain function pointer, so this lambda must not capture anything.
    const auto make = [](const char* file, const uint8_t* head) -> void*
    {
        tByteReader r = stdBytes_Reader(head, VORNSAVEGAME_HEADER_SIZE);
        vornSaveHeader header;
        // Level-start saves, other versions and descriptions without their "~" are no saves of this
        // screen.
        if (!ozGUISaveLoad_Listed(file) || !vornSaveGame_ReadHeader(&r, &header) ||
            !ozGUISaveLoad_SaveName(header.description))
            return nullptr;
        // From here the record belongs to whoever receives it: the list if it takes it, otherwise
        // the code below frees it.
        auto* item = static_cast<ozGUISaveItem*>(stdCore_host->alloc(sizeof(ozGUISaveItem)));
        if (!item) return nullptr;
        item->header = header;
        stdString_SafeCopy(item->file, file, sizeof item->file);
        return item;
    };
    const std::vector<void*> records =
        ozGUISaveLoad_ReadHeaders(folder, "ozs", VORNSAVEGAME_HEADER_SIZE, make);
    std::vector<ozGUISaveItem*> items;
    for (void* record : records)
        items.push_back(static_cast<ozGUISaveItem*>(record));
    // Saves whose names differ only in case compare equal and, the sort being stable, keep the
    // folder's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const ozGUISaveItem* a, const ozGUISaveItem* b)
                     {
                         return ozGUISaveLoad_CompareTexts(ozGUISaveLoad_SaveName(a->header.description),
                                                           ozGUISaveLoad_SaveName(b->header.description)) < 0;
                     });
    // FreeList reaches only records that are in the list, so one the list refuses is freed here or
    // it would leak. The count covers the accepted ones alone.
    int count = 0;
    for (ozGUISaveItem* item : items)
        if (stdMenu_ListAddText(saves, ozGUISaveLoad_SaveName(item->header.description),
                                reinterpret_cast<intptr_t>(item)))
            ++count;
        else
            stdCore_host->free(item);
    // The end item carries no record and is not counted, so the list holds one item more than the
    // number returned.
    stdMenu_ListAddText(saves, nullptr, 0);
    return count;
}

void ozGUISaveLoad_FreeList(tMenuList* saves)
{
    const int count = stdMenu_ListCount(saves);
    // The end item's data is 0 and is passed over. The records must go before the list, which
    // holds the only pointers to them.
    for (int i = 0; i < count; ++i)
        if (void* item = reinterpret_cast<void*>(stdMenu_ListGetData(saves, i))) stdCore_host->free(item);
    stdMenu_ListFree(saves);
}

int ozGUISaveLoad_Show(int save)
{
    // Brought to 0 or 1 because it is also assigned directly to the elements' visible fields
    // below.
    saveMode = save ? 1 : 0;
    // The details name a save's episode by its title from the resource layer's list of available
    // episodes. Play always began from a scan, but the main menu may not have made one yet: scan here
    // when no level is open (with one open, a scan would remount episodes under the running level).
    if (!vornWorld_current)
        if (const ozGUIGameServices* services = ozGUI_GetGameServices(); services && services->scanEpisodes)
            services->scanEpisodes(scanned, OZRES_MAX_EPISODES);
    list = tMenuList{};
    listed = 0;
    Rebuild();
    elements[E_ENTER_NAME].visible = elements[E_NAME].visible = saveMode;
    elements[E_SELECT].visible = !saveMode;
    const char16_t* title = ozGUI_FindText(saveMode ? "GUI_SLSAVEGAME" : "GUI_SLLOADGAME");
    elements[E_TITLE].text = title ? title : u"";
    stdMenu_SetEnterElement(&screen, &elements[E_OK]);
    stdMenu_SetEscapeElement(&screen, &elements[E_CANCEL]);
    nameBuffer[0] = 0;
    screen.focused = saveMode ? &elements[E_NAME] : &elements[E_LIST];
    // Matches the starting focus, so the first Idle does not repeat the work of the ShowDetails
    // call that follows.
    lastFocused = screen.focused;
    ShowDetails(false);
    // In load mode ShowDetails has just copied the selected save's name into the buffer. Clearing
    // it again starts both modes with an empty name.
    nameBuffer[0] = 0;

    int result;
    for (;;)
    {
        result = stdMenu_RunScreen(&screen);
        // Only OK and a double click on the list go on. Any other result, such as Cancel's -1,
        // leaves the loop and is returned as it is.
        if (result != 1 && result != OZGUISAVELOAD_LIST_ID) break;
        // An abort can arrive together with an accepting result, and must not set off a save or a
        // load.
        if (stdMenu_abortLoops)
        {
            result = -1;
            break;
        }
        if (!saveMode)
        {
            const ozGUISaveItem* item = Selected();
            // With nothing to load nothing happened: the caller must not take it for a loaded game.
            result = item ? Load(item) : -1;
            break;
        }
        // An empty name is reported and the screen runs again, so Save is not reached without one.
        if (!nameBuffer[0])
        {
            ErrorBox("GUI_CSLMUSTENTERNAME");
            continue;
        }
        // 0 means the overwrite was declined: the screen runs again with the typed name still in
        // the buffer. 1 and -1 both end the showing.
        result = Save();
        if (result != 0) break;
    }
    // Every way out of the loop passes here, so the records are freed once per showing. The list
    // box then lets go of the items that no longer exist.
    ozGUISaveLoad_FreeList(&list);
    elements[E_LIST].items = nullptr;
    return result;
}
