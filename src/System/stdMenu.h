#pragma once
// The menu toolkit. Every menu screen of the game is static data of the game layer: a tMenuScreen
// with an array of tMenuElement laid out in 640 x 480 menu coordinates. The toolkit draws a screen
// into the menu draw buffer, runs the modal loop that pumps window messages itself (the game tick
// keeps running under a menu), turns mouse and keyboard messages into element events, plays the
// hover and activation sounds, and ends the loop when an activation gives a non-zero result. A
// dialog over a menu nests a second loop.
//
// Element kinds (each supplies an event, a draw and an activate handler; an element's own draw or
// activate handler replaces its kind's) and the item arrays of list boxes are here too.

#include "stdBitmap.h"
#include "stdDarray.h"
#include "stdFont.h"
#include "stdRect.h"

#include <cstdint>

struct tPlatWindow;
struct tMenuScreen;
struct tMenuElement;

// The longest a menu loop sleeps while no message comes (cursor blinks and hover changes wait no longer).
constexpr uint32_t STDMENU_IDLE_STEP_MS = 10;

// Element kinds.
constexpr int STDMENU_TEXTBUTTON = 0;
constexpr int STDMENU_PICBUTTON = 1;
constexpr int STDMENU_TEXT = 2;
constexpr int STDMENU_CHECKBOX = 3;
constexpr int STDMENU_LISTBOX = 4;
constexpr int STDMENU_TEXTBOX = 5;
constexpr int STDMENU_SLIDER = 6;
constexpr int STDMENU_CUSTOM = 7;
constexpr int STDMENU_END = 9; // ends an element array

// Element events (the a and b arguments per event).
constexpr int STDMENU_EVENT_LAYOUT = 0;    // sent to every element when the screen is prepared
constexpr int STDMENU_EVENT_BUTTONDOWN = 1; // pressed element: mouse flags, x | y << 16
constexpr int STDMENU_EVENT_MOUSEMOVE = 3;  // pressed element: mouse flags, x | y << 16
constexpr int STDMENU_EVENT_KEYDOWN = 4;    // focused element: virtual key, key bits
constexpr int STDMENU_EVENT_CHAR = 5;       // focused element: character, key bits

// Results ending a modal loop by convention.
constexpr int STDMENU_RESULT_OK = 1;
constexpr int STDMENU_RESULT_CANCEL = -1; // also what every loop gives when the game aborts them

constexpr int STDMENU_SOUND_CACHE = 4;
constexpr int STDMENU_STATE_WORDS = 9;

// Draw handler: (element, screen, draw buffer, erase first).
using tMenuDrawFn = void (*)(tMenuElement* element, tMenuScreen* screen, tVBuffer* buffer, int erase);
// Activate handler: (element, screen, x, y, double click) from the mouse, or (rect x + 1, rect y + 1,
// 0) from Enter, Escape or a hot key. Its result becomes the screen's result.
using tMenuActivateFn = int (*)(tMenuElement* element, tMenuScreen* screen, int a, int b, int c);
// A screen's idle callback, once per loop turn.
using tMenuIdleFn = void (*)(tMenuScreen* screen);

// An item of a list box; a null text ends the array.
struct tMenuListItem
{
    const char16_t* text;
    intptr_t data;
};

struct tMenuElement
{
    int kind{};
    int id{};   // a button's result
    int font{}; // fonts font, font + 1 and font + 2: normal, hovered, pressed
    // What the element shows, by kind: the wide text (buttons, static texts, check boxes), the items
    // (list boxes), the edit buffer (text boxes). A slider's maximum is value2.
    const char16_t* text{};
    tMenuListItem* items{};
    char16_t* buffer{};
    int value{};  // text flags, bitmap index, checked flag, selected row, buffer capacity, slider value
    int value2{}; // slider maximum; a custom element's own word (a colour)
    tRect rect{};
    int visible{};
    int disabled{};
    const char16_t* hint{};
    tMenuDrawFn draw{};         // null: the kind's
    tMenuActivateFn activate{}; // null: the kind's
    const int* pictures{};      // two bitmap indexes: list arrows up/down, slider track/thumb
    int state[STDMENU_STATE_WORDS]{};
    int hotKey{}; // virtual key activating the element, 0 for none
    // String-table keys of the text and the hint: the game layer puts the localised texts into
    // text and hint from them.
    const char* textKey{};
    const char* hintKey{};
    void* userData{};
};

struct tMenuScreen
{
    tMenuElement* elements{}; // ended by an element of kind STDMENU_END
    int hintElement = -1;     // index of the static text showing the hovered element's hint, or -1
    int caretColor{};
    int outlineColor{};
    int checkBitmap{};        // index of the check-box picture
    tVBuffer* background{};   // copied under the elements, or null
    const uint8_t* palette{}; // 768 bytes, or null
    tBitmap** bitmaps{};
    tFont** fonts{};
    const int* tabStops{}; // for list rows (increasing offsets, ended by 0), or null
    tMenuIdleFn idle{};
    const char* hoverSound{};
    const char* activateSound{};
    // Run-time.
    tMenuElement* focused{};
    tMenuElement* pressed{};
    tMenuElement* hovered{};
    int result{};
    tMenuElement* enterElement{};
    tMenuElement* escapeElement{};
};

// List item arrays.
struct tMenuList
{
    tDarray array; // tMenuListItem
    int ownsCopies;
};

// Module state other modules read or set.
extern int stdMenu_loopDepth;  // modal loops running
extern int stdMenu_abortLoops; // set by the game when every open loop must end with -1; the game clears it

int stdMenu_Startup();
void stdMenu_Shutdown();

// The buffers menus draw into and show from, and the colour the screen is cleared to.
void stdMenu_SetSurfaces(tVBuffer* drawBuffer, tVBuffer* frontBuffer, int clearColor);
void stdMenu_ClearSurfaces();
tVBuffer* stdMenu_GetDrawBuffer();

// The modal loop: returns the screen's result.
int stdMenu_RunScreen(tMenuScreen* screen);
// A screen that stays up without a loop (title and loading screens).
void stdMenu_OpenScreen(tMenuScreen* screen);
void stdMenu_CloseScreen();
int stdMenu_IdleStep();
tMenuScreen* stdMenu_GetCurrentScreen();

void stdMenu_PrepareScreen(tMenuScreen* screen);
void stdMenu_RedrawScreen(tMenuScreen* screen);
void stdMenu_RedrawElement(tMenuElement* element, tMenuScreen* screen, int erase);
tMenuElement* stdMenu_FindElement(tMenuScreen* screen, int id);
void stdMenu_SetHotKey(tMenuElement* element, int key);
void stdMenu_SetEnterElement(tMenuScreen* screen, tMenuElement* element);
void stdMenu_SetEscapeElement(tMenuScreen* screen, tMenuElement* element);
void stdMenu_SetElementVisible(tMenuElement* element, tMenuScreen* screen, int visible);
void stdMenu_SetPalette(const uint8_t* palette);
const uint8_t* stdMenu_GetPalette();
void stdMenu_ClearScreen();
void stdMenu_SetCursorVisible(int visible);
void stdMenu_PlaySound(const char* name);
void stdMenu_Present(tMenuScreen* screen, const tRect* rect);
void stdMenu_GetMousePos(int* x, int* y);
void stdMenu_DrawElementBackground(tMenuScreen* screen, const tRect* rect);
void stdMenu_DrawRectOutline(tVBuffer* buffer, const tRect* rect, int color);
void stdMenu_UpdateHover(tMenuScreen* screen, int x, int y);
void stdMenu_UpdateHint(tMenuScreen* screen);
int stdMenu_CanFocus(const tMenuElement* element);
void stdMenu_SetFocus(tMenuScreen* screen, tMenuElement* element);

// The window-message handler installed while a screen is open, and the suspend/resume callbacks.
int stdMenu_WndProc(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                    intptr_t* result);
int stdMenu_Suspend();
int stdMenu_Resume();

// Dispatch through the kind table.
int stdMenu_SendEvent(tMenuElement* element, tMenuScreen* screen, int event, intptr_t a, intptr_t b);
int stdMenu_ActivateElement(tMenuElement* element, tMenuScreen* screen, int a, int b, int c);

// The sounds cached by stdMenu_PlaySound, most recently loaded first (null for an empty slot).
const char* stdMenu_GetCachedSound(int index);

// List item arrays. Attach after the last append: appending may move the items.
int stdMenu_ListNew(tMenuList* list, int capacity, int ownsCopies);
int stdMenu_ListAddText(tMenuList* list, const char16_t* text, intptr_t data);
int stdMenu_ListAddNarrowText(tMenuList* list, const char* text, intptr_t data);
void stdMenu_ListAttach(tMenuElement* element, tMenuList* list);
const char16_t* stdMenu_ListGetText(tMenuList* list, int n);
intptr_t stdMenu_ListGetData(tMenuList* list, int n);
tMenuListItem* stdMenu_ListGetItem(tMenuList* list, int n);
int stdMenu_ListCount(tMenuList* list); // items stored, the ending item included
void stdMenu_ListClear(tMenuList* list);
void stdMenu_ListFree(tMenuList* list);

// A picture frame at x, y with its colour key, cut to the clip rectangle (the screens' own custom
// elements draw their pictures as the picture buttons do).
void stdMenu_DrawPicture(tVBuffer* buffer, const tVBuffer* frame, int x, int y, const tRect* clip);
