/*
 * Lists the control sets of a folder and saves, loads or deletes them through one screen with two
 * modes. Showing the screen builds the list, runs it until a button or a double click ends it,
 * then hands the chosen record to the load or save helper and frees the list. Those helpers work
 * out a path and call the public read and write functions, which use the single configuration file
 * the engine's binding routines also work on, so it must be open around them. The list, its count,
 * the mode and the name buffer are static and shared with the click handlers.
 */
#include "ozGUIControlSaveLoad.h"

#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUISaveLoad.h"

#include "vornControl.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdFileUtil.h"
#include "stdString.h"
#include "stdWide.h"

#include "platFile.h"

#include <cstring>
#include <vector>

namespace
{
const int ARROWS[2] = {OZGUI_BM_UP, OZGUI_BM_DOWN};

int ListActivate(tMenuElement* element, tMenuScreen* screen, int a, int b, int doubleClick);
int DeleteActivate(tMenuElement* element, tMenuScreen* screen, int a, int b, int c);

// Indexes into the elements array below; both must keep the same order.
enum : int
{
    E_TITLE,
    E_ENTER_NAME,
    E_NAME,
    E_SELECT,
    E_LIST,
    E_OK,
    E_CANCEL,
    E_DELETE,
    E_END
};
char16_t nameBuffer[OZGUICONTROLSET_NAME_SIZE];
tMenuElement elements[] = {
    {.kind = STDMENU_TEXT, .font = 5, .value = OZGUI_ALIGN_BOTH, .rect = {70, 45, 500, 80}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {400, 160, 200, 40}, .visible = 1, .textKey = "GUI_CSLENTERSETNAME"},
    {.kind = STDMENU_TEXTBOX, .font = 0, .buffer = nameBuffer, .value = OZGUICONTROLSET_NAME_SIZE,
     .rect = {400, 205, 200, 20}, .visible = 1},
    {.kind = STDMENU_TEXT, .font = 0, .rect = {40, 135, 330, 20}, .visible = 1, .textKey = "GUI_CSLSETSELECT"},
    {.kind = STDMENU_LISTBOX, .id = OZGUICONTROLSET_LIST_ID, .font = 0, .rect = {40, 160, 330, 241}, .visible = 1,
     .activate = ListActivate, .pictures = ARROWS},
    {.kind = STDMENU_TEXTBUTTON, .id = 1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {440, 430, 200, 40},
     .visible = 1, .textKey = "GUI_OK"},
    {.kind = STDMENU_TEXTBUTTON, .id = -1, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {0, 430, 200, 40},
     .visible = 1, .textKey = "GUI_CANCEL"},
    {.kind = STDMENU_TEXTBUTTON, .id = 0, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {230, 430, 180, 40},
     .visible = 1, .activate = DeleteActivate, .textKey = "GUI_CSLDELETE"},
    {.kind = STDMENU_END},
};
tMenuScreen screen;

tMenuList list;
int saveMode;
int listed;

// Gives the record of the selected row, or null. The list ends with an empty row that the count
// leaves out: with three sets, rows 0 to 2 give records and row 3 gives null. The list owns the
// record, so the pointer is dead after a rebuild.
const ozGUIControlSetItem* Selected()
{
    const int row = elements[E_LIST].value;
    if (listed <= 0 || row < 0 || row >= listed) return nullptr;
    return reinterpret_cast<const ozGUIControlSetItem*>(stdMenu_ListGetData(&list, row));
}

bool PathOf(const ozGUIControlSetItem* item, char* path, size_t size)
{
    char folder[OZGUICONTROLSET_FILE_SIZE * 4];
    return item && ozGUIControlSaveLoad_GetFolder(folder, sizeof folder) &&
           stdString_Format(path, size, "%s/%s", folder, item->file) > 0;
}

// Frees the old list before filling it again, which is why the list has to be zeroed before the
// first call. The mode must be set by then too, as it decides whether OK shows.
void Rebuild()
{
    ozGUIControlSaveLoad_FreeList(&list);
    char folder[OZGUICONTROLSET_FILE_SIZE * 4];
    listed = ozGUIControlSaveLoad_FillList(&list, ozGUIControlSaveLoad_GetFolder(folder, sizeof folder) ? folder
                                                                                                       : nullptr);
    stdMenu_ListAttach(&elements[E_LIST], &list);
    elements[E_LIST].value = 0;
    // Saving needs only a name, so OK stays with an empty list; loading needs a set to pick.
    elements[E_OK].visible = saveMode || listed > 0 ? 1 : 0;
    elements[E_DELETE].visible = listed > 0 ? 1 : 0;
}

// A single click copies the set's name into the name box and keeps the screen running. A double
// click also returns the list's id, which ends the run and lets the caller tell it from OK.
int ListActivate(tMenuElement* element, tMenuScreen* s, int, int, int doubleClick)
{
    const ozGUIControlSetItem* item = Selected();
    if (!item) return 0;
    stdWide_SafeCopy(nameBuffer, item->header.name, OZGUICONTROLSET_NAME_SIZE);
    stdMenu_RedrawElement(&elements[E_NAME], s, 1);
    if (!doubleClick) return 0;
    stdMenu_PlaySound(s->activateSound);
    return element->id;
}

int DeleteActivate(tMenuElement*, tMenuScreen* s, int, int, int)
{
    stdMenu_PlaySound(s->activateSound);
    const ozGUIControlSetItem* item = Selected();
    char path[OZGUICONTROLSET_FILE_SIZE * 4];
    if (item && ozGUIDialog_YesNo(ozGUI_GetText("GUI_CSLDELETE"), ozGUI_GetText("GUI_CSLCONFIRM_DELETE")) &&
        PathOf(item, path, sizeof path))
    {
        // The path is already built here; the rebuild that follows frees the record it came from.
        stdFileUtil_DelFile(path);
        Rebuild();
    }
    stdMenu_RedrawScreen(s);
    return 0;
}

// The bindings as they stand, to put back when a set turns out damaged half way through.
struct Snapshot
{
    uint32_t flags;
    std::vector<std::pair<int, vornControlBinding>> bindings;
};

// Copies the bindings by value, function by function and in their order, so that clearing the
// engine's table cannot touch them.
Snapshot Take()
{
    Snapshot s{vornControl_flags, {}};
    for (int fn = 0; fn < VORNCONTROL_NUM_FUNCTIONS; ++fn)
        for (int i = 0; i < vornControl_GetBindingCount(fn); ++i)
            if (const vornControlBinding* b = vornControl_GetBinding(fn, i)) s.bindings.emplace_back(fn, *b);
    return s;
}

// Clears first, so that nothing a broken set had already bound stays behind.
void PutBack(const Snapshot& s)
{
    vornControl_ClearBindings();
    vornControl_flags = s.flags;
    for (const auto& [fn, b] : s.bindings)
    {
        vornControlBinding* again = (b.flags & VORNCONTROL_BIND_KEY) ? vornControl_BindKey(fn, b.code, b.flags)
                                                                      : vornControl_BindAxis(fn, b.code, b.flags);
        // The bind calls take no sensitivity, so it is set on the new binding afterwards.
        if (again) again->sensitivity = b.sensitivity;
    }
}

void ErrorBox(const char* key)
{
    ozGUIDialog_Ok(ozGUI_GetText("ERROR"), ozGUI_GetText(key));
}

// Needs a record that is not null, since the error message names its file. On success the bindings
// are already in force.
int Load(const ozGUIControlSetItem* item)
{
    char path[OZGUICONTROLSET_FILE_SIZE * 4];
    ozGUIControlSetHeader header;
    if (PathOf(item, path, sizeof path) && ozGUIControlSaveLoad_ReadSet(path, &header)) return 1;
    ozGUI_ErrorBox("ERR_CANNOT_LOAD_FILE %s", item->file);
    return -1;
}

// With a record it writes over that set's file; with null it looks for an unused numbered name.
// The typed name goes only into the header, so it need not be a valid file name. The path buffer
// holds the longest case: 511 characters of folder, a slash, 127 of file name and the final zero
// make 640.
int Save(const ozGUIControlSetItem* overwrite)
{
    char folder[OZGUICONTROLSET_FILE_SIZE * 4], file[OZGUICONTROLSET_FILE_SIZE], path[OZGUICONTROLSET_FILE_SIZE * 5];
    if (!ozGUIControlSaveLoad_GetFolder(folder, sizeof folder)) return -1;
    if (overwrite)
        stdString_SafeCopy(file, overwrite->file, sizeof file);
    else
    {
        std::vector<const char*> files;
        for (int i = 0; i < listed; ++i)
            files.push_back(reinterpret_cast<const ozGUIControlSetItem*>(stdMenu_ListGetData(&list, i))->file);
        if (!ozGUISaveLoad_FreeFileName(file, sizeof file, "set%04d.ctl", files.data(), static_cast<int>(files.size()),
                                        folder))
            return -1;
    }
    if (stdString_Format(path, sizeof path, "%s/%s", folder, file) > 0 &&
        ozGUIControlSaveLoad_WriteSet(path, nameBuffer))
        return 1;
    // Told on the game's own screen, as a save that failed is: a box of the system may not show over
    // the whole-screen menus.
    ozGUIDialog_CannotWrite(file);
    return -1;
}
} // namespace

void ozGUIControlSaveLoad_Startup()
{
    ozGUI_InitScreen(&screen, elements, -1);
    ozGUI_LocaliseScreen(&screen, ozGUI_bitmaps[OZGUI_BM_SETUP]);
}

void ozGUIControlSaveLoad_Shutdown() {}

tMenuScreen* ozGUIControlSaveLoad_GetScreen()
{
    return &screen;
}

// Reads the whole name field even past its terminator, so that a good header always uses 4 + 64 *
// 2 = 132 bytes. Reader errors are checked once, at the end.
int ozGUIControlSaveLoad_ReadHeader(tByteReader* r, ozGUIControlSetHeader* out)
{
    *out = ozGUIControlSetHeader{};
    out->version = stdBytes_ReadI32(r);
    bool terminated = false;
    for (char16_t& c : out->name)
    {
        c = static_cast<char16_t>(stdBytes_ReadU16(r));
        terminated = terminated || c == 0;
    }
    // Keeps the name terminated for the caller even when the header is refused.
    out->name[OZGUICONTROLSET_NAME_SIZE - 1] = 0;
    return stdBytes_ReaderOk(r) && terminated && out->version == OZGUICONTROLSET_VERSION ? 1 : 0;
}

int ozGUIControlSaveLoad_WriteHeader(tByteWriter* w, const char16_t* name)
{
    stdBytes_WriteI32(w, OZGUICONTROLSET_VERSION);
    stdBytes_WriteWideText(w, name ? name : u"", OZGUICONTROLSET_NAME_SIZE);
    return stdBytes_WriterOk(w);
}

int ozGUIControlSaveLoad_WriteSet(const char* path, const char16_t* name)
{
    char temporary[OZGUICONTROLSET_FILE_SIZE * 6];
    if (!path || stdString_Format(temporary, sizeof temporary, "%s.tmp", path) <= 0 ||
        !stdConffile_OpenWrite(temporary))
        return 0;
    uint8_t head[OZGUICONTROLSET_HEADER_SIZE];
    tByteWriter w = stdBytes_Writer(head, sizeof head);
    // The header must fill its 132 bytes exactly, because the bindings follow directly and a
    // reader takes that many bytes before them.
    bool written = ozGUIControlSaveLoad_WriteHeader(&w, name) && stdBytes_WriterSize(&w) == sizeof head &&
                   stdConffile_Write(head, sizeof head);
    written = written && vornControl_WriteBindings();
    // Closed in a statement of its own, so that it also happens after a failed write; the file has
    // to be closed before it is renamed or deleted.
    const bool closed = stdConffile_CloseWrite() != 0;
    // Only a set that reached the disk whole replaces the old one.
    if (!written || !closed || !stdFileUtil_Rename(temporary, path))
    {
        stdFileUtil_DelFile(temporary);
        STD_REPORT(printError, "Cannot write the control set '%s'.\n", path);
        return 0;
    }
    return 1;
}

int ozGUIControlSaveLoad_ReadSet(const char* path, ozGUIControlSetHeader* header)
{
    if (!path || !stdConffile_OpenMode(path, "rb")) return 0;
    uint8_t head[OZGUICONTROLSET_HEADER_SIZE];
    tByteReader r = stdBytes_Reader(head, sizeof head);
    // The header is judged before the bindings are touched, so a refusal here has nothing to put
    // back.
    if (!stdConffile_Read(head, sizeof head) || !ozGUIControlSaveLoad_ReadHeader(&r, header))
    {
        stdConffile_Close();
        return 0;
    }
    // Must come before the read, which can fail after it has already changed some bindings.
    const Snapshot before = Take();
    const int read = vornControl_ReadBindings();
    stdConffile_Close();
    if (!read) PutBack(before);
    return read;
}

int ozGUIControlSaveLoad_GetFolder(char* out, size_t size)
{
    const char* user = platFile_UserFolder();
    if (!user || stdString_Format(out, size, "%s/controls", user) <= 0) return 0;
    // The user folder comes first because the other lies inside it. Neither result is looked at,
    // so 1 says only that the path could be formed.
    stdFileUtil_MkDir(user);
    stdFileUtil_MkDir(out);
    return 1;
}

int ozGUIControlSaveLoad_FillList(tMenuList* sets, const char* folder)
{
    stdMenu_ListNew(sets, OZGUICONTROLSET_LIST_CAPACITY, 1);
    // Turns one file's header into a record from the host's allocator, or gives null when the
    // header is refused or memory runs out.
    const auto make = [](const char* file, const uint8_t* head) -> void*
    {
        tByteReader r = stdBytes_Reader(head, OZGUICONTROLSET_HEADER_SIZE);
        ozGUIControlSetHeader header;
        if (!ozGUIControlSaveLoad_ReadHeader(&r, &header)) return nullptr;
        auto* item = static_cast<ozGUIControlSetItem*>(stdCore_host->alloc(sizeof(ozGUIControlSetItem)));
        if (!item) return nullptr;
        item->header = header;
        stdString_SafeCopy(item->file, file, sizeof item->file);
        return item;
    };
    int count = 0;
    for (void* record : ozGUISaveLoad_ReadHeaders(folder, "ctl", OZGUICONTROLSET_HEADER_SIZE, make))
    {
        auto* item = static_cast<ozGUIControlSetItem*>(record);
        if (stdMenu_ListAddText(sets, item->header.name, reinterpret_cast<intptr_t>(item)))
            ++count;
        else
            stdCore_host->free(item);
    }
    // The closing empty item is not counted: two sets make three rows and a result of 2.
    stdMenu_ListAddText(sets, nullptr, 0);
    return count;
}

void ozGUIControlSaveLoad_FreeList(tMenuList* sets)
{
    ozGUISaveLoad_FreeList(sets);
}

int ozGUIControlSaveLoad_Show(int save)
{
    saveMode = save ? 1 : 0;
    list = tMenuList{};
    listed = 0;
    Rebuild();
    elements[E_ENTER_NAME].visible = elements[E_NAME].visible = saveMode;
    elements[E_SELECT].visible = !saveMode;
    const char16_t* title = ozGUI_FindText(saveMode ? "GUI_CSLSAVESET" : "GUI_CSLLOADSET");
    elements[E_TITLE].text = title ? title : u"";
    stdMenu_SetEnterElement(&screen, &elements[E_OK]);
    stdMenu_SetEscapeElement(&screen, &elements[E_CANCEL]);
    nameBuffer[0] = 0;

    int result;
    for (;;)
    {
        result = stdMenu_RunScreen(&screen);
        if (result != 1 && result != OZGUICONTROLSET_LIST_ID) break;
        // A forced close overrides OK and the double click, so nothing is loaded or saved on the
        // way out.
        if (stdMenu_abortLoops)
        {
            result = -1;
            break;
        }
        // Fetched after each run of the screen, since a deletion during it replaces the records.
        const ozGUIControlSetItem* item = Selected();
        if (!saveMode)
        {
            result = item ? Load(item) : -1;
            break;
        }
        if (!nameBuffer[0])
        {
            ErrorBox("GUI_CSLMUSTENTERNAME");
            continue;
        }
        // OK always makes a new set; only a double click on a set writes over it.
        result = Save(result == OZGUICONTROLSET_LIST_ID ? item : nullptr);
        break;
    }
    ozGUIControlSaveLoad_FreeList(&list);
    // The element outlives this call and must not keep pointing at the freed items.
    elements[E_LIST].items = nullptr;
    return result;
}
