/*
 * Lets the player bind keys to control functions on one page of the setup menu. ozGUIKeyboard_Show
 * fills the list from the engine's bindings, runs the screen and, once it ends, writes or re-reads
 * the player's profile. In between, the activate handlers change bindings directly and rebuild the
 * list, whose items run parallel to the rows vector. Adding a key spans several turns:
 * StartCapture arms the capture, Idle calls ScanKeys until a key is pressed, and EndCapture gives
 * the input back. The lookups at the end turn codes and binding kinds into string-table names and
 * texts.
 */
#include "ozGUIKeyboard.h"

#include "ozGUIDialog.h"
#include "ozGUISetup.h"
#include "ozHudInv.h"
#include "ozPlayer.h"

#include "stdControl.h"
#include "stdFmt.h"
#include "vornControl.h"

#include "platEvents.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <vector>

namespace
{
struct tKeyName
{
    int code;
    const char* name;
};
// The keyboard's scan codes by the names the string table gives them.
constexpr tKeyName KEY_NAMES[] = {
    {1, "DIK_ESCAPE"},
    {2, "DIK_1"},
    {3, "DIK_2"},
    {4, "DIK_3"},
    {5, "DIK_4"},
    {6, "DIK_5"},
    {7, "DIK_6"},
    {8, "DIK_7"},
    {9, "DIK_8"},
    {10, "DIK_9"},
    {11, "DIK_0"},
    {12, "DIK_MINUS"},
    {13, "DIK_EQUALS"},
    {14, "DIK_BACK"},
    {15, "DIK_TAB"},
    {16, "DIK_Q"},
    {17, "DIK_W"},
    {18, "DIK_E"},
    {19, "DIK_R"},
    {20, "DIK_T"},
    {21, "DIK_Y"},
    {22, "DIK_U"},
    {23, "DIK_I"},
    {24, "DIK_O"},
    {25, "DIK_P"},
    {26, "DIK_LBRACKET"},
    {27, "DIK_RBRACKET"},
    {28, "DIK_RETURN"},
    {29, "DIK_LCONTROL"},
    {30, "DIK_A"},
    {31, "DIK_S"},
    {32, "DIK_D"},
    {33, "DIK_F"},
    {34, "DIK_G"},
    {35, "DIK_H"},
    {36, "DIK_J"},
    {37, "DIK_K"},
    {38, "DIK_L"},
    {39, "DIK_SEMICOLON"},
    {40, "DIK_APOSTROPHE"},
    {41, "DIK_GRAVE"},
    {42, "DIK_LSHIFT"},
    {43, "DIK_BACKSLASH"},
    {44, "DIK_Z"},
    {45, "DIK_X"},
    {46, "DIK_C"},
    {47, "DIK_V"},
    {48, "DIK_B"},
    {49, "DIK_N"},
    {50, "DIK_M"},
    {51, "DIK_COMMA"},
    {52, "DIK_PERIOD"},
    {53, "DIK_SLASH"},
    {54, "DIK_RSHIFT"},
    {55, "DIK_MULTIPLY"},
    {56, "DIK_LMENU"},
    {57, "DIK_SPACE"},
    {58, "DIK_CAPITAL"},
    {59, "DIK_F1"},
    {60, "DIK_F2"},
    {61, "DIK_F3"},
    {62, "DIK_F4"},
    {63, "DIK_F5"},
    {64, "DIK_F6"},
    {65, "DIK_F7"},
    {66, "DIK_F8"},
    {67, "DIK_F9"},
    {68, "DIK_F10"},
    {69, "DIK_NUMLOCK"},
    {70, "DIK_SCROLL"},
    {71, "DIK_NUMPAD7"},
    {72, "DIK_NUMPAD8"},
    {73, "DIK_NUMPAD9"},
    {74, "DIK_SUBTRACT"},
    {75, "DIK_NUMPAD4"},
    {76, "DIK_NUMPAD5"},
    {77, "DIK_NUMPAD6"},
    {78, "DIK_ADD"},
    {79, "DIK_NUMPAD1"},
    {80, "DIK_NUMPAD2"},
    {81, "DIK_NUMPAD3"},
    {82, "DIK_NUMPAD0"},
    {83, "DIK_DECIMAL"},
    {87, "DIK_F11"},
    {88, "DIK_F12"},
    {100, "DIK_F13"},
    {101, "DIK_F14"},
    {102, "DIK_F15"},
    {112, "DIK_KANA"},
    {121, "DIK_CONVERT"},
    {123, "DIK_NOCONVERT"},
    {125, "DIK_YEN"},
    {141, "DIK_NUMPADEQUALS"},
    {144, "DIK_CIRCUMFLEX"},
    {145, "DIK_AT"},
    {146, "DIK_COLON"},
    {147, "DIK_UNDERLINE"},
    {148, "DIK_KANJI"},
    {149, "DIK_STOP"},
    {150, "DIK_AX"},
    {151, "DIK_UNLABELED"},
    {156, "DIK_NUMPADENTER"},
    {157, "DIK_RCONTROL"},
    {179, "DIK_NUMPADCOMMA"},
    {181, "DIK_DIVIDE"},
    {183, "DIK_SYSRQ"},
    {184, "DIK_RMENU"},
    {199, "DIK_HOME"},
    {200, "DIK_UP"},
    {201, "DIK_PRIOR"},
    {203, "DIK_LEFT"},
    {205, "DIK_RIGHT"},
    {207, "DIK_END"},
    {208, "DIK_DOWN"},
    {209, "DIK_NEXT"},
    {210, "DIK_INSERT"},
    {211, "DIK_DELETE"},
    {219, "DIK_LWIN"},
    {220, "DIK_RWIN"},
    {221, "DIK_APPS"},};
// A row lost or doubled in an edit changes the count and stops the build; a wrong code or name
// does not.
static_assert(std::size(KEY_NAMES) == 120);

// The codes after the keyboard's: twelve per joystick, then the mouse buttons.
constexpr const char* EXTRA_KEY_NAMES[] = {
    "KEY_JOY1_B1", "KEY_JOY1_B2", "KEY_JOY1_B3", "KEY_JOY1_B4", "KEY_JOY1_B5", "KEY_JOY1_B6",
    "KEY_JOY1_B7", "KEY_JOY1_B8", "KEY_JOY1_HLEFT", "KEY_JOY1_HUP", "KEY_JOY1_HRIGHT", "KEY_JOY1_HDOWN",
    "KEY_JOY2_B1", "KEY_JOY2_B2", "KEY_JOY2_B3", "KEY_JOY2_B4", "KEY_JOY2_B5", "KEY_JOY2_B6",
    "KEY_JOY2_B7", "KEY_JOY2_B8", "KEY_JOY2_HLEFT", "KEY_JOY2_HUP", "KEY_JOY2_HRIGHT", "KEY_JOY2_HDOWN",
    "KEY_MOUSE_B1", "KEY_MOUSE_B2", "KEY_MOUSE_B3", "KEY_MOUSE_B4"};
// ozGUIKeyboard_KeyName indexes this table with code - STDCONTROL_JOY_BUTTONS, so it needs one
// name for each code below STDCONTROL_NUM_KEYS; a shorter table would be read past its end.
static_assert(std::size(EXTRA_KEY_NAMES) == STDCONTROL_NUM_KEYS - STDCONTROL_JOY_BUTTONS);

// Indexed by axis number, so the order is fixed: 0 to 5 the first joystick, 6 to 11 the second, 12
// to 14 the mouse. If STDCONTROL_NUM_AXES grew without new names, the added entries would be null.
constexpr const char* AXIS_NAMES[STDCONTROL_NUM_AXES] = {
    "AXIS_JOY1_X", "AXIS_JOY1_Y", "AXIS_JOY1_Z", "AXIS_JOY1_R", "AXIS_JOY1_U", "AXIS_JOY1_V", "AXIS_JOY2_X", "AXIS_JOY2_Y",
    "AXIS_JOY2_Z", "AXIS_JOY2_R", "AXIS_JOY2_U", "AXIS_JOY2_V", "AXIS_MOUSE_X", "AXIS_MOUSE_Y", "AXIS_MOUSE_Z"};

// Includes the null entry that closes the list, so FillList stops at 99 rows.
constexpr int LIST_CAPACITY = 100;
constexpr int KEY_ESCAPE_CODE = 1;

// Indices into elements, where the shared control frame comes first and OWN follows. The order
// must match OWN entry for entry, since El finds elements by these numbers alone.
enum : int
{
    E_PROMPT = OZGUISETUP_CONTROL_FRAME_SIZE,
    E_LIST,
    E_ADD,
    E_REMOVE,
    E_OK,
    E_CANCEL,
    E_DEFAULTS
};

// A handler that returns 0 keeps the page running; the 1 of OK and the -1 of Cancel end it and
// become the result of ozGUIKeyboard_Show.
int ActivateList(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateAdd(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateRemove(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateOk(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateCancel(tMenuElement*, tMenuScreen*, int, int, int);
int ActivateDefaults(tMenuElement*, tMenuScreen*, int, int, int);

constexpr tMenuElement Button(int id, int x, int y, int width, const char* text, const char* hint, tMenuActivateFn fn)
{
    tMenuElement e = ozGUISetup_Tab(id, x, y, width, text, hint);
    e.activate = fn;
    return e;
}

// The prompt lies inside the list's rectangle (y 220 to 300 within 170 to 386), so only one of the
// two may be visible at a time. It starts hidden, and Idle swaps them.
constexpr tMenuElement OWN[] = {
    {.kind = STDMENU_TEXT, .font = 2, .value = OZGUI_ALIGN_BOTH, .rect = {50, 220, 320, 80}},
    {.kind = STDMENU_LISTBOX, .rect = {20, 170, 370, 216}, .visible = 1, .activate = ActivateList,
     .pictures = OZGUISETUP_ARROWS, .hintKey = "GUI_CONTROLSLIST_HINT"},
    Button(0, 420, 210, 210, "GUI_ADD_CONTROL", "GUI_ADD_CONTROL_HINT", ActivateAdd),
    Button(0, 420, 250, 210, "GUI_REMOVE_CONTROL", "GUI_REMOVE_CONTROL_HINT", ActivateRemove),
    Button(1, 440, 430, 200, "GUI_OK", nullptr, ActivateOk),
    Button(-1, 0, 430, 200, "GUI_CANCEL", nullptr, ActivateCancel),
    Button(0, 200, 430, 240, "GUI_RESTORE_DEFAULTS", nullptr, ActivateDefaults),
};
std::array elements = ozGUISetup_Page<OZGUISETUP_CONTROL_FRAME_SIZE>(OWN);
tMenuScreen screen;
constexpr int TAB_STOPS[] = {170, 0};

// What a list row stands for.
struct tRow
{
    int function;
    // Means something only when binding is not -1, which is why RowBoundTo tests binding first.
    int code;
    int binding; // -1: the function has no key of this kind
    uint32_t kindBits; // binding flags 1 and 4: axis and inverted
    // Handed on by StartCapture, so that a key added from an inverted row is bound inverted too.
    uint32_t inverted;
    uint32_t axisFunction;
};

// Item i of list shows rows[i]. FillList rebuilds both together, and anything that changes one
// alone breaks the link from selection to binding.
tMenuList list;
std::vector<tRow> rows;
bool listMade;
// True while the page waits for a key. ScanKeys clears it while a question box is open and sets it
// again if the answer is No.
bool capturing;
// What the screen shows, as opposed to what capturing asks for; Idle redraws when the two differ.
bool promptShown;
// Whether stdControl was open before the page ran; EndCapture then only deactivates it instead of
// closing it.
bool inputWasOpen;
int captureFunction;
// The key that ended a capture reaches the menu as well, a loop turn later: for that long the page's
// buttons ignore it (Escape would cancel the page, Enter press OK, Insert start another capture).
int quietTurns;
uint32_t captureInverted;
char16_t prompt[256];

tMenuElement& El(int i)
{
    return elements[static_cast<size_t>(i)];
}

// Keeps a row with its text while GroupRows reorders them, so that the two cannot drift apart.
struct tEnumRow
{
    tRow row;
    std::u16string text;
};

// Appends one row per binding to the vector passed as user. The text is the function's name and
// kind, a tab, then the key's text, or "--" for a function without a key. Functions without a text
// and axis bindings are left out; the null test must come before the string is built from text.
int CollectRow(int function, const char* name, uint32_t functionFlags, int bindingIndex, int code,
               uint32_t bindingFlags, vornControlBinding*, void* user)
{
    const char16_t* text = ozGUIKeyboard_FunctionText(name);
    if (!text || (bindingFlags & VORNCONTROL_BIND_AXIS)) return 1;
    std::u16string shown = text + ozGUIKeyboard_BindingKindText(name, functionFlags, bindingFlags) + u"\t";
    shown += bindingIndex < 0 ? std::u16string(u"--") : std::u16string(ozGUI_GetText(ozGUIKeyboard_KeyName(code)));
    auto* out = static_cast<std::vector<tEnumRow>*>(user);
    out->push_back({{function, code, bindingIndex, bindingFlags & 5u, bindingFlags & VORNCONTROL_BIND_INVERTED,
                     functionFlags & VORNCONTROL_FN_ANALOG},
                    std::move(shown)});
    return 1;
}

// Repeated keys of one function follow the first row of their kind with an empty name column.
void GroupRows(std::vector<tEnumRow>& all)
{
    // Relies on the rows of one function arriving next to each other; runStart is the first row of
    // the current function.
    size_t runStart = 0;
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].row.function != all[runStart].row.function)
        {
            runStart = i;
            continue;
        }
        if (i == runStart) continue;
        // last == i stands for "no earlier row of this kind". Otherwise it ends as the last such
        // row, behind which row i belongs.
        size_t last = i;
        for (size_t j = runStart; j < i; ++j)
            if (all[j].row.kindBits == all[i].row.kindBits) last = j;
        if (last == i) continue;
        tEnumRow moved = std::move(all[i]);
        const size_t tab = moved.text.find(u'\t');
        // The tab itself stays: it keeps the key in its column, and GroupName recognises a
        // nameless row by it.
        if (tab != std::u16string::npos) moved.text.erase(0, tab);
        // last lies before i, so erasing row i does not shift it. Plain, inverted, plain at 0, 1,
        // 2 gives last = 0 for i = 2, and the third row moves to index 1. Index i then holds a row
        // already handled, so the loop can go on. A row directly behind its match returns to its
        // place and only loses its name.
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(moved));
    }
}

// Null when nothing valid is selected. The pointer is into rows, so it must not be used after a
// Refill.
const tRow* SelectedRow()
{
    const int selected = El(E_LIST).value;
    return selected >= 0 && selected < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(selected)] : nullptr;
}

void ShowRemoveBySelection()
{
    const tRow* row = SelectedRow();
    El(E_REMOVE).visible = row && row->binding >= 0 ? 1 : 0;
}

void FillList()
{
    std::vector<tEnumRow> all;
    vornControl_EnumBindings(CollectRow, 1, 0, 0, &all);
    GroupRows(all);
    if (listMade) stdMenu_ListFree(&list);
    stdMenu_ListNew(&list, LIST_CAPACITY, 1);
    listMade = true;
    rows.clear();
    for (const tEnumRow& r : all)
    {
        // Leaves room for the closing null entry; bindings beyond the 99th row are not shown.
        if (static_cast<int>(rows.size()) >= LIST_CAPACITY - 1) break;
        stdMenu_ListAddText(&list, r.text.c_str(), static_cast<intptr_t>(rows.size()));
        rows.push_back(r.row);
    }
    stdMenu_ListAddText(&list, nullptr, 0);
    stdMenu_ListAttach(&El(E_LIST), &list);
    ShowRemoveBySelection();
}

// Keeps the selection by index across a rebuild. If ten rows shrink to nine with row 9 selected,
// min(9, 8) selects the new last row; an empty list gives -1, which SelectedRow answers with null.
// The Remove button is set again because FillList judged it by the selection before the clamp.
void Refill()
{
    const int selected = El(E_LIST).value;
    FillList();
    El(E_LIST).value = std::min(selected, static_cast<int>(rows.size()) - 1);
    ShowRemoveBySelection();
}

// Enter, Escape and hot keys activate an element at its corner (stdMenu's convention); a click comes
// with the mouse position.
bool FromKey(const tMenuElement* e, int a, int b)
{
    return a == e->rect.x + 1 && b == e->rect.y + 1;
}

// During a capture this blocks clicks as well as keys; in the quiet turns after it, only
// activations that came from a key.
bool Quiet(const tMenuElement* e, int a, int b)
{
    return capturing || (quietTurns > 0 && FromKey(e, a, b));
}

// Undoes the opening and activating done by StartCapture. The prompt stays on screen until Idle
// notices that capturing is false.
void EndCapture()
{
    stdControl_PostRead();
    if (inputWasOpen)
        stdControl_SetActive(0);
    else
        stdControl_Close();
    capturing = false;
}

void StartCapture()
{
    stdMenu_PlaySound(screen.activateSound);
    const tRow* row = SelectedRow();
    if (!row) return;
    captureFunction = row->function;
    captureInverted = row->inverted;
    capturing = true;
    if (!inputWasOpen) stdControl_Open();
    stdControl_SetActive(1);
    // Reads and discards pending input, so that the press that started the capture is not taken
    // for the key to bind.
    stdControl_ReadAll();
    stdControl_Flush();
    // The prompt names the function as its row does (the text before the tab).
    const char16_t* text = stdMenu_ListGetText(&list, El(E_LIST).value);
    std::u16string name = text ? text : u"";
    name = name.substr(0, name.find(u'\t'));
    stdFmt_Format(prompt, std::size(prompt), ozGUI_GetText("GUI_HIT_KEY_TO_ATTACH"), name.c_str());
    // The element keeps only the pointer, hence the static buffer. Idle makes the prompt visible.
    El(E_PROMPT).text = prompt;
}

// The name column of the group a row belongs to: the nearest row at or above it that shows one.
std::u16string GroupName(int row)
{
    for (; row >= 0; --row)
    {
        const char16_t* text = stdMenu_ListGetText(&list, row);
        if (text && text[0] != u'\t') return std::u16string(text).substr(0, std::u16string(text).find(u'\t'));
    }
    return u"";
}

// Returns the first listed row that uses the key, or -1. Axis bindings and rows cut off by the
// capacity are not in rows and so are not found.
int RowBoundTo(int code)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].binding >= 0 && rows[i].code == code) return static_cast<int>(i);
    return -1;
}

// One scan of the keys pressed this frame (joystick and mouse buttons never bind here).
void ScanKeys()
{
    stdControl_SetActive(1);
    stdControl_ReadAll();
    for (int code = 0; code < STDCONTROL_JOY_BUTTONS && capturing; ++code)
    {
        int presses = 0;
        // The press count decides, not whether the key is held, so a quick tap between two turns
        // is still seen.
        stdControl_GetKey(code, &presses);
        if (!presses) continue;
        quietTurns = 2; // this turn's and the next
        // Escape ends the capture, so it cannot be bound on this page.
        if (code == KEY_ESCAPE_CODE)
        {
            EndCapture();
            return;
        }
        // The capture is suspended and the input deactivated while a box may be open; a No to the
        // question resumes both and the scan goes on with the next code.
        capturing = false;
        stdControl_SetActive(0);
        const int bound = RowBoundTo(code);
        if (bound >= 0)
        {
            char16_t question[256];
            const std::u16string name = GroupName(bound);
            stdFmt_Format(question, std::size(question), ozGUI_GetText("GUI_ALREADY_BOUND_Q"), name.c_str());
            if (!ozGUIDialog_YesNo(ozGUI_GetText("GUI_ALREADY_BOUND"), question))
            {
                stdMenu_RedrawScreen(&screen);
                stdControl_SetActive(1);
                capturing = true;
                continue;
            }
        }
        if (vornControl_BindKey(captureFunction, code, VORNCONTROL_BIND_KEY | captureInverted))
            Refill();
        else
            ozGUIDialog_Ok(ozGUI_GetText("ERROR"), ozGUI_GetText("ERR_CANNOT_BIND_CONTROL"));
        stdMenu_RedrawScreen(&screen);
        // capturing is already false here; the call is needed to finish the read and put the input
        // back as it was.
        EndCapture();
        return;
    }
    // The keyboard stays acquired until the capture ends: a key pressed between two turns must reach it.
    stdControl_PostRead();
}

void Idle(tMenuScreen*)
{
    // Counted down before the scan: a 2 set by ScanKeys below lasts through this turn, is 1 in the
    // next and 0 in the one after.
    if (quietTurns > 0) --quietTurns;
    if (capturing) ScanKeys();
    // Acts only on a change, so the screen is redrawn once when a capture starts and once when it
    // ends.
    if (capturing && !promptShown)
    {
        promptShown = true;
        El(E_PROMPT).visible = 1;
        El(E_LIST).visible = 0;
        stdMenu_RedrawScreen(&screen);
        stdMenu_SetCursorVisible(0);
    }
    else if (!capturing && promptShown)
    {
        promptShown = false;
        El(E_PROMPT).visible = 0;
        El(E_LIST).visible = 1;
        stdMenu_RedrawScreen(&screen);
        stdMenu_SetCursorVisible(1);
    }
}

int ActivateList(tMenuElement* e, tMenuScreen* s, int a, int, int doubleClick)
{
    if (capturing || (quietTurns > 0 && a == e->rect.x + 1)) return 0;
    ShowRemoveBySelection();
    stdMenu_RedrawElement(&El(E_REMOVE), s, 1);
    if (doubleClick) StartCapture();
    return 0;
}

int ActivateAdd(tMenuElement* e, tMenuScreen*, int a, int b, int)
{
    if (!Quiet(e, a, b)) StartCapture();
    return 0;
}

int ActivateRemove(tMenuElement* e, tMenuScreen* s, int a, int b, int)
{
    if (Quiet(e, a, b)) return 0;
    stdMenu_PlaySound(s->activateSound);
    const tRow* row = SelectedRow();
    if (row && row->binding >= 0)
    {
        // binding is an index noted when the list was filled. The refill must follow at once, or
        // later removals would work with outdated indices.
        vornControl_RemoveBinding(row->function, row->binding);
        Refill();
        stdMenu_RedrawScreen(s);
        return 0;
    }
    ozGUIDialog_Ok(ozGUI_GetText("ERROR"), ozGUI_GetText("ERR_REMOVING_CONTROL"));
    stdMenu_RedrawScreen(s);
    ozGUI_Beep();
    return 0;
}

int ActivateOk(tMenuElement* e, tMenuScreen* s, int a, int b, int)
{
    if (Quiet(e, a, b)) return 0;
    stdMenu_PlaySound(s->activateSound);
    return 1;
}

int ActivateCancel(tMenuElement* e, tMenuScreen* s, int a, int b, int)
{
    // Does not use Quiet, which would refuse clicks during a capture, when Cancel has to work.
    if (quietTurns > 0 && FromKey(e, a, b)) return 0;
    stdMenu_PlaySound(s->activateSound);
    if (!capturing) return -1;
    // Cancel during a capture ends the capture only.
    EndCapture();
    return 0;
}

int ActivateDefaults(tMenuElement* e, tMenuScreen* s, int a, int b, int)
{
    if (Quiet(e, a, b)) return 0;
    stdMenu_PlaySound(s->activateSound);
    if (ozGUIDialog_YesNo(ozGUI_GetText("GUI_RESTORE_DEFAULTS"), ozGUI_GetText("GUI_RESTORE_DEFAULTS_Q")))
    {
        // The force keys are bound after the reset so that it cannot undo them, and the list is
        // refilled last to show the result of both.
        vornControl_ResetKeyboardBindings();
        ozHudInv_BindForceKeys();
        Refill();
    }
    stdMenu_RedrawScreen(s);
    return 0;
}
} // namespace

const char* ozGUIKeyboard_KeyName(int code)
{
    if (code >= STDCONTROL_JOY_BUTTONS && code < STDCONTROL_NUM_KEYS)
        return EXTRA_KEY_NAMES[code - STDCONTROL_JOY_BUTTONS];
    // Scan codes have gaps, so they are searched rather than indexed: 57 gives "DIK_SPACE", while
    // 84 has no entry and gives "KEY_UNKNOWN".
    for (const tKeyName& k : KEY_NAMES)
        if (k.code == code) return k.name;
    return "KEY_UNKNOWN";
}

const char* ozGUIKeyboard_AxisName(int axis)
{
    return axis >= 0 && axis < STDCONTROL_NUM_AXES ? AXIS_NAMES[axis] : "AXIS_UNKNOWN";
}

const char16_t* ozGUIKeyboard_FunctionText(const char* name)
{
    return ozGUI_FindText(name);
}

std::u16string ozGUIKeyboard_BindingKindText(const char* name, uint32_t functionFlags, uint32_t bindingFlags)
{
    if (!(functionFlags & VORNCONTROL_FN_ANALOG)) return u"";
    char key[40];
    // The axis flag is tested first, so an inverted axis still gets "_A".
    const char* suffix = (bindingFlags & VORNCONTROL_BIND_AXIS)       ? "_A"
                         : (bindingFlags & VORNCONTROL_BIND_INVERTED) ? "_R"
                                                                      : "_K";
    // The name is cut to 31 characters; with the two of the suffix and the terminator that makes
    // 34 at most, so the suffix is not lost in the 40-byte buffer.
    std::snprintf(key, sizeof key, "%.31s%s", name, suffix);
    return ozGUI_GetText(key);
}

void ozGUIKeyboard_Startup()
{
    ozGUISetup_InitPage(&screen, elements.data());
    screen.tabStops = TAB_STOPS;
    screen.idle = Idle;
}

void ozGUIKeyboard_Shutdown() {}

tMenuScreen* ozGUIKeyboard_GetScreen()
{
    return &screen;
}

tMenuElement* ozGUIKeyboard_GetList()
{
    return &El(E_LIST);
}

int ozGUIKeyboard_IsCapturing()
{
    return capturing ? 1 : 0;
}

int ozGUIKeyboard_Show()
{
    // Must be read before any capture can open the input itself.
    inputWasOpen = stdControl_IsOpen() != 0;
    capturing = promptShown = false;
    quietTurns = 0;
    El(E_PROMPT).visible = 0;
    El(E_LIST).visible = 1;
    FillList();
    El(E_LIST).value = 0;
    // Needed again, as FillList judged the button by the selection left from the previous visit.
    ShowRemoveBySelection();
    ozGUISetup_PreparePage(&screen, OZGUISETUP_CONTROLS, OZGUISETUP_KEYBOARD, &El(E_OK), &El(E_CANCEL));
    stdMenu_SetHotKey(&El(E_ADD), PLATVK_INSERT);
    stdMenu_SetHotKey(&El(E_REMOVE), PLATVK_DELETE);
    const int result = stdMenu_RunScreen(&screen);
    // The screen can end with a capture still running; the input must not stay acquired after the
    // page.
    if (capturing) EndCapture();
    // A tab leaves the page as OK does.
    if (result == 1 || ozGUISetup_IsTab(result))
        ozPlayer_WritePlayerFile(ozPlayer_name);
    else
        ozPlayer_ReadPlayerFile(ozPlayer_name);
    stdMenu_ListFree(&list);
    listMade = false;
    rows.clear();
    // The list is freed, so the element must not keep pointing at its items.
    El(E_LIST).items = nullptr;
    return result;
}
