/*
 * Runs menu screens, each an array of elements ended by STDMENU_END: lays them out, draws them
 * into one shared buffer and turns window messages into hover, focus, presses and activation. A
 * screen either blocks in stdMenu_RunScreen or is opened and then polled with stdMenu_IdleStep,
 * and it ends once its result is non-zero. Messages enter at stdMenu_WndProc and reach an element
 * through stdMenu_SendEvent, stdMenu_ActivateElement or a redraw, which pick a handler from tables
 * indexed by the element's kind; an element's own draw or activate function takes precedence.
 * Surfaces must be set before anything is drawn or handled.
 */
#include "stdMenu.h"

#include "stdCore.h"
#include "stdDisplay.h"
#include "stdSound.h"
#include "stdString.h"
#include "stdWide.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platFile.h"
#include "platSurface.h"
#include "platSystem.h"
#include "platWindow.h"

#include <algorithm>
#include <cstring>

// Number of stdMenu_RunScreen loops on the stack; a screen run from another screen's handler makes
// it 2.
int stdMenu_loopDepth;
// While this is non-zero, a running loop ends with the cancel result after its next pump, so
// nested loops unwind one after another. It is only read here: whoever sets it must clear it
// before running another screen.
int stdMenu_abortLoops;

namespace
{
constexpr int DOUBLE_CLICK_DISTANCE = 4; // pixels, exclusive, in x and in y
// Compared with an unsigned difference, which stays right when the millisecond counter wraps.
constexpr uint32_t DOUBLE_CLICK_MS = 300; // exclusive
// Pixels around an element within which the pointer is hidden while the element is redrawn.
constexpr int CURSOR_NEAR = 16;
constexpr int SOUND_NAME_SIZE = 64;
constexpr int TEXT_FLAGS = STDDISPLAY_COPY_KEYED;

// Run-time words of a list box.
constexpr int LIST_ROW_HEIGHT = 0, LIST_COUNT = 1, LIST_ROWS = 2, LIST_FIRST = 3, LIST_ESCAPE = 4,
              LIST_OUTLINE = 5; // 5..8: the outline rectangle
// Run-time words of a text box.
constexpr int TEXT_CARET = 0, TEXT_FIRST = 1, TEXT_OUTLINE = 5;
// Run-time words of a slider.
constexpr int SLIDER_DRAG = 0, SLIDER_START = 1;

// One cached sound. An empty name marks a free slot.
struct tSoundSlot
{
    // The name as passed to stdMenu_PlaySound, without the folder, because lookups compare against
    // that.
    char name[SOUND_NAME_SIZE];
    // Owned by the slot; released when the slot is pushed out of the cache or at shutdown.
    tSoundBuffer* buffer;
};

// State shared by all screens. There is one instance, so a nested screen works on the same
// palette, pointer position and click memory as the one below it.
struct tMenuState
{
    int started;
    // The screen that receives messages. stdMenu_RunScreen saves and restores it;
    // stdMenu_OpenScreen simply replaces it.
    tMenuScreen* current;
    // Counts nested InstallHooks calls; the window hooks are in place while it is above 0.
    int hookDepth;
    // Borrowed, not owned. While it is null nothing is drawn and messages are ignored.
    tVBuffer* drawBuffer;
    tVBuffer* frontBuffer;
    int clearColor;
    int surfacesSet;
    uint8_t palette[768];
    // A real sum is never negative, so -1 makes the first prepared screen count as a palette
    // change.
    long long lastChecksum = -1;
    int suspended;
    tWindowCallback savedSuspend;
    tWindowCallback savedResume;
    // Whether the cursor is wanted at all, as opposed to the short hiding around a redraw, which
    // leaves this flag alone.
    int cursorFlag = 1;
    int mouseX, mouseY;
    // Tracked from the key messages, so that Tab knows which way to move the focus.
    int shiftHeld;
    // Bits 16..23 of lParam from the last key the menu took for itself; the character message with
    // the same bits is then dropped. 0 means there is nothing to drop.
    intptr_t consumedScanBits;
    int lastClickX, lastClickY;
    uint32_t lastClickMs;
    int lastClickValid;
    int scrollDirection; // a list scroll running: its arrow is drawn pressed
    tSoundSlot sounds[STDMENU_SOUND_CACHE];
};

tMenuState menu;

// Gate for drawing and also for stdMenu_WndProc: an inactive or suspended window gets neither
// pictures nor menu input.
bool CanDraw()
{
    return stdWindow_active && !menu.suspended && menu.drawBuffer;
}

// A negative index means no font. The upper end is not checked, because the screen carries no
// count here, so indexes such as font + 2 must exist in its array.
tFont* Font(const tMenuScreen* screen, int index)
{
    return screen->fonts && index >= 0 ? screen->fonts[index] : nullptr;
}

tBitmap* Bitmap(const tMenuScreen* screen, int index)
{
    return screen->bitmaps && index >= 0 ? screen->bitmaps[index] : nullptr;
}

// The frame number is clamped, so a picture with too few frames shows its last one: with 2 frames,
// asking for frame 2 gives frame 1.
tVBuffer* Frame(const tBitmap* bitmap, int frame)
{
    if (!bitmap || bitmap->numFrames <= 0 || !bitmap->frames) return nullptr;
    return bitmap->frames[std::clamp(frame, 0, bitmap->numFrames - 1)];
}

// The height of the font strip's first frame, or 0 without a font, which lets callers feed it
// straight into std::max.
int FontHeight(const tFont* font)
{
    const tVBuffer* strip = font && font->strip ? Frame(font->strip, 0) : nullptr;
    return strip ? strip->format.height : 0;
}

// The right and bottom edges are outside: x 10 with width 5 covers 10..14.
bool Contains(const tRect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

tRect Grown(const tRect& r, int by)
{
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// Views four consecutive state words, starting at the given one, as a rectangle. The assertion
// keeps the view from covering a fifth word.
tRect& StateRect(tMenuElement* element, int first)
{
    static_assert(sizeof(tRect) == 4 * sizeof(int));
    return *reinterpret_cast<tRect*>(&element->state[first]);
}

// A picture frame at x, y, with its colour key, cut to the clip rectangle.
void DrawFrame(tVBuffer* buffer, const tVBuffer* frame, int x, int y, const tRect& clip)
{
    if (!frame) return;
    const int left = std::max(x, clip.x), top = std::max(y, clip.y);
    const int right = std::min(x + frame->format.width, clip.x + clip.width);
    const int bottom = std::min(y + frame->format.height, clip.y + clip.height);
    if (right <= left || bottom <= top) return;
    // The source area is relative to the frame. A frame 20 wide at x 10 with a clip from 15 to 25
    // gives left 15, right 25 and a source area starting at 5, 10 wide.
    const tRect area = {left - x, top - y, right - left, bottom - top};
    stdDisplay_VBufferCopy(buffer, const_cast<tVBuffer*>(frame), left, top, &area, STDDISPLAY_COPY_KEYED);
}

// Text and pictures are drawn with a colour key and leave old pixels showing between them, so the
// background has to be put back first. A whole-screen draw passes 0 because it has just done so.
void EraseUnder(tMenuScreen* screen, const tRect& rect, int erase)
{
    if (erase) stdMenu_DrawElementBackground(screen, &rect);
}

void DrawWrappedText(tVBuffer* buffer, const tFont* font, const tRect& rect, int flags, const char16_t* text)
{
    if (font && text) stdFont_DrawWrapped(buffer, font, rect.y, &rect, flags, text, TEXT_FLAGS);
}

// Cursor display count: shown is exactly 0, hidden exactly -1.
void ShowCursor()
{
    // The count can only be learned by changing it, so the first call may overshoot and the loops
    // correct that: from 0 it goes to 1 and back to 0, from -3 it climbs to 0.
    int count = platWindow_ShowCursor(1);
    while (count > 0)
        count = platWindow_ShowCursor(0);
    while (count < 0)
        count = platWindow_ShowCursor(1);
}

void HideCursor()
{
    // Mirrors ShowCursor: from -1 the first call gives -2 and the second loop returns to -1.
    // Landing on an exact count means repeated hides never pile up.
    int count = platWindow_ShowCursor(0);
    while (count > -1)
        count = platWindow_ShowCursor(0);
    while (count < -1)
        count = platWindow_ShowCursor(1);
}

void ApplyCursorFlag()
{
    if (menu.cursorFlag)
        ShowCursor();
    else
        HideCursor();
}

// Lists and text boxes are the kinds that take keyboard input; buttons are reached by hot keys,
// Enter and Escape instead.
bool Focusable(const tMenuElement* e)
{
    return e->visible && !e->disabled && (e->kind == STDMENU_LISTBOX || e->kind == STDMENU_TEXTBOX);
}

int ElementCount(const tMenuScreen* screen)
{
    int n = 0;
    while (screen->elements && screen->elements[n].kind != STDMENU_END)
        ++n;
    return n;
}

// The first focusable element after `from` (wrapping), never `from` itself.
tMenuElement* NextFocusable(tMenuScreen* screen, tMenuElement* from, int direction)
{
    const int count = ElementCount(screen);
    if (!count) return nullptr;
    // With no focus the search starts after (or before) the first element.
    const int start = from ? static_cast<int>(from - screen->elements) : 0;
    // Goes the full count of steps, so that without a focus element 0, where the search starts, is
    // still tried last.
    for (int step = 1; step <= count; ++step)
    {
        // The remainder of a negative number is negative in C++, hence the second wrap: with 5
        // elements, start 0 and direction -1, -1 becomes 4.
        const int i = ((start + direction * step) % count + count) % count;
        tMenuElement* e = &screen->elements[i];
        if (e != from && Focusable(e)) return e;
    }
    return nullptr;
}

tMenuDrawFn KindDraw(int kind);

// Does not present; the caller does that, so that several elements can go out together.
void DrawElementNow(tMenuElement* element, tMenuScreen* screen, int erase)
{
    tMenuDrawFn draw = element->draw ? element->draw : KindDraw(element->kind);
    if (!draw) return;
    tMenuElement* hovered = screen->hovered;
    // A disabled element must not look hovered. The handlers decide their look from
    // screen->hovered, so it is cleared for the call and put back afterwards.
    if (element->disabled) screen->hovered = nullptr;
    draw(element, screen, menu.drawBuffer, erase);
    screen->hovered = hovered;
}

// The background is laid down once, so elements are drawn without erasing, in array order: a later
// element covers an earlier one. Presenting once at the end keeps half-drawn states off the
// screen.
void DrawWholeScreen(tMenuScreen* screen)
{
    stdMenu_DrawElementBackground(screen, nullptr);
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
        if (e->visible) DrawElementNow(e, screen, 0);
    stdMenu_Present(screen, nullptr);
}

void InstallHooks()
{
    // Only the outermost call saves the window's callbacks. A nested one would save the menu's own
    // pair, and the original pair would be lost.
    if (menu.hookDepth == 0)
    {
        stdWindow_AddMessageHandler(stdMenu_WndProc);
        stdWindow_GetSuspendResume(&menu.savedSuspend, &menu.savedResume);
        stdWindow_SetSuspendResume(stdMenu_Suspend, stdMenu_Resume);
    }
    ++menu.hookDepth;
}

void RemoveHooks()
{
    // The depth test comes first, so a surplus call leaves the count at 0 instead of driving it
    // negative and unbalancing the next install.
    if (menu.hookDepth > 0 && --menu.hookDepth == 0)
    {
        stdWindow_RemoveMessageHandler(stdMenu_WndProc);
        stdWindow_SetSuspendResume(menu.savedSuspend, menu.savedResume);
    }
}

// Hides the cursor during the full draw and then restores it to what the cursor flag asks for.
void ShowNewScreen(tMenuScreen* screen)
{
    if (!CanDraw()) return;
    HideCursor();
    stdDisplay_SetPalette(menu.palette);
    DrawWholeScreen(screen);
    ApplyCursorFlag();
}

// Kind handlers ------------------------------------------------------------------------------------

int LayoutButton(tMenuElement* e, tMenuScreen* screen, int event, intptr_t, intptr_t)
{
    if (event != STDMENU_EVENT_LAYOUT) return 0;
    // A button uses three fonts in a row, for its normal, hovered and pressed look. The rectangle
    // must fit the tallest, since text is drawn and erased within it.
    for (int i = 0; i < 3; ++i)
        e->rect.height = std::max(e->rect.height, FontHeight(Font(screen, e->font + i)));
    return 0;
}

// A negative coordinate or size means "take it from the bitmap". The values found are written back
// into the element, so a later layout sees them as given.
int LayoutPicture(tMenuElement* e, tMenuScreen* screen, int event, intptr_t, intptr_t)
{
    if (event != STDMENU_EVENT_LAYOUT) return 0;
    const tBitmap* bitmap = Bitmap(screen, e->value);
    const tVBuffer* frame = Frame(bitmap, 0);
    if (!bitmap) return 0;
    if (e->rect.x < 0) e->rect.x = bitmap->x;
    if (e->rect.y < 0) e->rect.y = bitmap->y;
    if (frame && e->rect.width < 0) e->rect.width = frame->format.width;
    if (frame && e->rect.height < 0) e->rect.height = frame->format.height;
    return 0;
}

// Three looks in consecutive slots: font when not hovered, font + 1 when hovered, font + 2 when
// hovered and pressed. A pressed button whose pointer has slid off therefore looks normal,
// matching the release there, which activates nothing.
int LookFont(const tMenuElement* e, const tMenuScreen* screen)
{
    if (screen->hovered != e) return e->font;
    return screen->pressed == e ? e->font + 2 : e->font + 1;
}

void DrawTextButton(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    EraseUnder(screen, e->rect, erase);
    DrawWrappedText(buffer, Font(screen, LookFont(e, screen)), e->rect, e->value, e->text);
}

void DrawPicButton(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    EraseUnder(screen, e->rect, erase);
    // Reuses the choice made for fonts, but only as an offset: 0 normal, 1 hovered, 2 pressed.
    const int frame = LookFont(e, screen) - e->font;
    DrawFrame(buffer, Frame(Bitmap(screen, e->value), frame), e->rect.x, e->rect.y, e->rect);
}

void DrawStaticText(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    EraseUnder(screen, e->rect, erase);
    DrawWrappedText(buffer, Font(screen, e->font), e->rect, e->value, e->text);
}

// The id becomes the screen's result, so a button ends its screen unless its id is 0.
int ActivateButton(tMenuElement* e, tMenuScreen* screen, int, int, int)
{
    stdMenu_PlaySound(screen->activateSound);
    return e->id;
}

void DrawCheckBox(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    EraseUnder(screen, e->rect, erase);
    const tVBuffer* picture = Frame(Bitmap(screen, screen->checkBitmap), e->value ? 1 : 0);
    int width = 0;
    if (picture)
    {
        width = picture->format.width;
        DrawFrame(buffer, picture, e->rect.x, e->rect.y + (e->rect.height - picture->format.height) / 2,
                  e->rect);
    }
    // The label starts 4 pixels after the picture: a 16-pixel picture in a rectangle at x 100, 200
    // wide, leaves x 120 and width 180. Without a picture the 4-pixel gap remains.
    const tRect textRect = {e->rect.x + width + 4, e->rect.y, e->rect.width - width - 4, e->rect.height};
    DrawWrappedText(buffer, Font(screen, screen->hovered == e ? e->font + 1 : e->font), textRect,
                    STDFONT_ALIGN_VCENTER, e->text);
}

// Returns 0, so toggling a box leaves the screen running.
int ActivateCheckBox(tMenuElement* e, tMenuScreen* screen, int, int, int)
{
    e->value = !e->value;
    stdMenu_RedrawElement(e, screen, 1);
    return 0;
}

// List boxes.

bool Scrolling(const tMenuElement* e)
{
    return e->state[LIST_COUNT] > e->state[LIST_ROWS];
}

// Counts the items up to the first null text and brings selection and scroll position back into
// range. It runs before the counts are used because the owner may have changed the items or the
// selection in between. LIST_ROWS must already be set by the layout.
void Recount(tMenuElement* e)
{
    int count = 0;
    while (e->items && e->items[count].text)
        ++count;
    e->state[LIST_COUNT] = count;
    // An empty list has selection -1.
    e->value = count ? std::clamp(e->value, 0, count - 1) : -1;
    const int rows = e->state[LIST_ROWS];
    int& first = e->state[LIST_FIRST];
    if (count <= rows)
    {
        first = 0;
        return;
    }
    const int shown = rows - 2; // the top and bottom rows hold the arrows
    // With 10 items and 6 rows, 4 items show at a time and the first can be at most 6, which shows
    // 6..9.
    first = std::max(0, std::min(first, count - rows + 2));
    // The view follows the selection. In the same example, selecting item 9 with first at 0 moves
    // first to 9 - 4 + 1 = 6.
    if (e->value < first) first = e->value;
    if (shown > 0 && e->value >= first + shown) first = e->value - shown + 1;
    // With two rows or fewer the arrows leave no room for items, so the position just follows the
    // selection.
    if (shown <= 0) first = std::max(0, e->value);
}

int LayoutList(tMenuElement* e, tMenuScreen* screen, int event, intptr_t a, intptr_t b);

// Ignores the erase flag: the focus outline lies 2 pixels outside the rectangle, so the background
// under that larger area is restored on each draw. Otherwise an outline would stay after the focus
// moved on.
void DrawList(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int)
{
    const tRect outline = StateRect(e, LIST_OUTLINE);
    stdMenu_DrawElementBackground(screen, &outline);
    if (screen->focused == e) stdMenu_DrawRectOutline(buffer, &outline, screen->outlineColor);
    stdMenu_DrawRectOutline(buffer, &e->rect, screen->outlineColor);
    Recount(e);
    const int count = e->state[LIST_COUNT];
    if (!count) return;
    const int rowHeight = e->state[LIST_ROW_HEIGHT], rows = e->state[LIST_ROWS], first = e->state[LIST_FIRST];
    int y = e->rect.y + 3;
    int itemRows = rows;
    const tRect& r = e->rect;
    // Reads y by reference, so it draws in whichever row y stands at when it is called; the order
    // of the calls and the changes to y matters.
    auto arrow = [&](int pictureSlot, int frame)
    {
        const tBitmap* bitmap = e->pictures ? Bitmap(screen, e->pictures[pictureSlot]) : nullptr;
        const tVBuffer* picture = Frame(bitmap, frame);
        if (picture)
            DrawFrame(buffer, picture, r.x + (r.width - picture->format.width) / 2,
                      y + (rowHeight - picture->format.height) / 2, r);
    };
    if (Scrolling(e))
    {
        // Frame 0 when there is nothing more above, 2 while scrolling up, 1 otherwise. The bottom
        // arrow uses the same frames for the other direction.
        arrow(0, first == 0 ? 0 : menu.scrollDirection < 0 ? 2 : 1);
        y += rowHeight;
        itemRows = rows - 2;
    }
    for (int row = 0; row < itemRows && first + row < count; ++row)
    {
        const int item = first + row;
        // The selected item is shown in the next font.
        const tFont* font = Font(screen, item == e->value ? e->font + 1 : e->font);
        if (font)
            stdFont_DrawTabbed(buffer, font, r.x + 6, y + row * rowHeight, r.width - 6, screen->tabStops,
                               e->items[item].text, TEXT_FLAGS);
    }
    if (Scrolling(e))
    {
        y += itemRows * rowHeight;
        arrow(1, first + itemRows >= count ? 0 : menu.scrollDirection > 0 ? 2 : 1);
    }
}

// The item may be one step past either end, as the arrow keys pass it; Recount clamps it
// afterwards.
void SelectRow(tMenuElement* e, tMenuScreen* screen, int item)
{
    e->value = item;
    stdMenu_RedrawElement(e, screen, 1);
    stdMenu_PlaySound(screen->hoverSound);
}

// Scrolls by a page in single-row steps, redrawing after each, so the movement can be seen.
void ScrollList(tMenuElement* e, tMenuScreen* screen, int direction)
{
    Recount(e);
    if (!Scrolling(e)) return;
    stdMenu_PlaySound(screen->hoverSound);
    const int rows = e->state[LIST_ROWS];
    // A page is one less than the visible items, so one row stays in view: 8 rows show 6 items and
    // move by 5.
    const int steps = rows <= 4 ? 1 : rows - 3;
    bool moved = false;
    for (int i = 0; i < steps; ++i)
    {
        const int before = e->state[LIST_FIRST];
        e->value += direction;
        e->state[LIST_FIRST] += direction;
        Recount(e);
        // Recount clamps the position; if it did not change, the end of the list is reached.
        if (e->state[LIST_FIRST] == before) break;
        moved = true;
        // Set only around the redraw, which is what shows the arrow pressed.
        menu.scrollDirection = direction;
        stdMenu_RedrawElement(e, screen, 1);
        menu.scrollDirection = 0;
    }
    if (!moved)
    {
        // Already at the end, so the selection jumps to the edge instead. Downwards the value may
        // be past the last item, and Recount clamps it: with 10 items, 6 rows and first 6, 11
        // becomes 9.
        e->value = direction < 0 ? e->state[LIST_FIRST] : e->state[LIST_FIRST] + rows - 1;
        Recount(e);
    }
    stdMenu_RedrawElement(e, screen, 1);
}

// A y just inside the selected row, passed to the element's activate function so that a key press
// looks like a click there. Uses the same arrow-row shift as the drawing, and needs an up-to-date
// Recount.
int RowY(tMenuElement* e)
{
    const int rowHeight = e->state[LIST_ROW_HEIGHT];
    int y = e->rect.y + 4 + rowHeight * (e->value - e->state[LIST_FIRST]);
    if (Scrolling(e)) y += rowHeight;
    return y;
}

int LayoutList(tMenuElement* e, tMenuScreen* screen, int event, intptr_t a, intptr_t b)
{
    switch (event)
    {
    case STDMENU_EVENT_LAYOUT:
    {
        int rowHeight = std::max({e->state[LIST_ROW_HEIGHT], FontHeight(Font(screen, e->font)),
                                  FontHeight(Font(screen, e->font + 1))});
        // Row counts and clicks divide by the row height, so it must not be 0.
        if (rowHeight <= 0) rowHeight = 1;
        e->state[LIST_ROW_HEIGHT] = rowHeight;
        // The box is fitted to whole rows: height 100 with 12-pixel rows gives 97 / 12 = 8 rows
        // and a new height of 102. Laying that out again gives 8 rows once more, as long as rows
        // are taller than 3 pixels.
        e->state[LIST_ROWS] = std::max(0, (e->rect.height - 3) / rowHeight);
        e->rect.height = rowHeight * e->state[LIST_ROWS] + 6;
        StateRect(e, LIST_OUTLINE) = Grown(e->rect, 2);
        Recount(e);
        return 0;
    }
    case STDMENU_EVENT_BUTTONDOWN:
    {
        Recount(e);
        const int my = static_cast<int>((b >> 16) & 0xFFFF);
        const int offset = my - e->rect.y - 3;
        const int rowHeight = e->state[LIST_ROW_HEIGHT], rows = e->state[LIST_ROWS];
        if (offset < 0 || rowHeight <= 0) return 0;
        // Rows count from the first row of the box, arrow included: 12-pixel rows and offset 30
        // give row 2, which in a scrolling list with first 5 is item 5 + 2 - 1 = 6.
        const int row = offset / rowHeight;
        if (row >= rows) return 0;
        int item;
        if (Scrolling(e))
        {
            if (row == 0 || row == rows - 1)
            {
                menu.lastClickValid = 0; // an arrow click never counts toward a double click
                ScrollList(e, screen, row == 0 ? -1 : 1);
                return 0;
            }
            item = e->state[LIST_FIRST] + row - 1;
        }
        else
            item = e->state[LIST_FIRST] + row;
        // A click on an empty row below the last item changes nothing.
        if (item < e->state[LIST_COUNT]) SelectRow(e, screen, item);
        return 0;
    }
    // Enter and Escape arrive here only when the screen has no usable enter or escape element and
    // no matching hot key, since MenuKey comes first.
    case STDMENU_EVENT_KEYDOWN:
    {
        Recount(e);
        const int before = e->value;
        const int key = static_cast<int>(a);
        auto callOwn = [&](int c)
        {
            // Calls only the element's own function, not ActivateList; without one, keys just move
            // the selection. The last argument is 1 for Enter, like a double click, and 0
            // otherwise. The return value becomes the screen's result and may end it.
            if (e->activate) screen->result = e->activate(e, screen, e->rect.x + 1, RowY(e), c);
        };
        switch (key)
        {
        case PLATVK_RETURN:
            callOwn(1);
            break;
        case PLATVK_ESCAPE:
            // Opt-in through a state word. stdMenu_PrepareScreen zeroes the state, so the word has
            // to be set after preparing.
            if (e->state[LIST_ESCAPE]) callOwn(0);
            break;
        case PLATVK_PRIOR:
        case PLATVK_NEXT:
            ScrollList(e, screen, key == PLATVK_PRIOR ? -1 : 1);
            break;
        case PLATVK_UP:
        case PLATVK_DOWN:
            SelectRow(e, screen, e->value + (key == PLATVK_UP ? -1 : 1));
            // SelectRow relies on the redraw to clamp the selection, and the redraw is skipped
            // when drawing is not possible, so it is clamped here too before the comparison below.
            Recount(e);
            break;
        default:
            break;
        }
        // Tells the owner that the selection moved; a key at the end of the list that changes
        // nothing stays silent.
        if (e->value != before) callOwn(0);
        return 0;
    }
    default:
        return 0;
    }
}

// A single click has already selected the row on the button press, so only a double click ends the
// screen.
int ActivateList(tMenuElement* e, tMenuScreen* screen, int, int, int doubleClick)
{
    if (!doubleClick) return 0;
    stdMenu_PlaySound(screen->activateSound);
    return e->id;
}

// Text boxes.

int TextLength(const tMenuElement* e)
{
    return e->buffer ? static_cast<int>(stdWide_Len(e->buffer)) : 0;
}

int LayoutTextBox(tMenuElement* e, tMenuScreen* screen, int event, intptr_t a, intptr_t)
{
    if (!e->buffer) return 0;
    int& caret = e->state[TEXT_CARET];
    const int length = TextLength(e);
    // The owner may have shortened the text since the last event, and the caret must not point
    // past its end.
    caret = std::clamp(caret, 0, length);
    switch (event)
    {
    case STDMENU_EVENT_LAYOUT:
        // Room for the text, which is drawn 3 pixels below the top.
        e->rect.height = std::max(e->rect.height, FontHeight(Font(screen, e->font)) + 3);
        StateRect(e, TEXT_OUTLINE) = Grown(e->rect, 2);
        caret = length;
        return 0;
    case STDMENU_EVENT_KEYDOWN:
        switch (static_cast<int>(a))
        {
        case PLATVK_END:
            caret = length;
            break;
        case PLATVK_HOME:
            caret = 0;
            break;
        case PLATVK_LEFT:
            caret = std::max(0, caret - 1);
            break;
        case PLATVK_RIGHT:
            caret = std::min(length, caret + 1);
            break;
        case PLATVK_DELETE:
            if (caret < length) stdString_WideDelete(e->buffer, static_cast<size_t>(caret), 1);
            break;
        default:
            return 0;
        }
        stdMenu_RedrawElement(e, screen, 1);
        return 0;
    case STDMENU_EVENT_CHAR:
    {
        // Backspace comes as a character and Delete as a key, which is why they are handled in
        // different events.
        const char16_t c = static_cast<char16_t>(a);
        if (c == 0x08)
        {
            if (caret > 0)
            {
                stdString_WideDelete(e->buffer, static_cast<size_t>(caret - 1), 1);
                --caret;
            }
        }
        else
        {
            const tFont* font = Font(screen, e->font);
            // Control characters (Enter, Escape, Tab) are never typed into the box.
            if (c < 0x20 || !font || !stdFont_HasGlyph(font, c)) return 0;
            // value is the buffer's size in characters with the terminator, so 16 allows 15 typed
            // ones.
            if (length >= e->value - 1) return 0;
            const char16_t insert[2] = {c, 0};
            stdString_WideInsert(e->buffer, static_cast<size_t>(e->value), static_cast<size_t>(caret), insert);
            caret = std::min(caret + 1, e->value - 1);
        }
        stdMenu_RedrawElement(e, screen, 1);
        return 0;
    }
    default:
        return 0;
    }
}

void DrawTextBox(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int)
{
    const tRect outline = StateRect(e, TEXT_OUTLINE);
    stdMenu_DrawElementBackground(screen, &outline);
    if (screen->focused == e) stdMenu_DrawRectOutline(buffer, &outline, screen->outlineColor);
    stdMenu_DrawRectOutline(buffer, &e->rect, screen->outlineColor);
    const tFont* font = Font(screen, e->font);
    if (!font || !e->buffer) return;
    const int length = TextLength(e);
    const int caret = std::clamp(e->state[TEXT_CARET], 0, length);
    int& first = e->state[TEXT_FIRST];
    // With the caret at the left edge the search restarts from 0, and the loop below finds the
    // smallest offset that fits. Deleting back to the edge thus brings the text before the caret
    // into view again.
    if (first == caret) first = 0;
    if (caret < first) first = caret;
    first = std::clamp(first, 0, length);
    // Keep the text from the first visible character up to and including the caret's inside the box.
    const int room = e->rect.width - 6;
    while (first < caret &&
           stdFont_GetTextWidthN(font, e->buffer + first, std::min(caret + 1, length) - first) > room)
        ++first;
    stdFont_Draw(buffer, font, e->rect.x + 3, e->rect.y + 3, e->rect.width - 3, e->buffer + first, TEXT_FLAGS);
    if (screen->focused == e)
    {
        // The caret's position is the measured width of the text between the first visible
        // character and the caret.
        const int x = e->rect.x + 3 + stdFont_GetTextWidthN(font, e->buffer + first, caret - first);
        if (x < e->rect.x + e->rect.width && e->rect.height - 5 > 0)
        {
            const tRect line = {x, e->rect.y + 3, 1, e->rect.height - 5};
            stdDisplay_VBufferFill(buffer, screen->caretColor, &line);
        }
    }
}

// Sliders.

struct tSliderGeometry
{
    const tBitmap* track;
    const tBitmap* thumb;
    // From the element's left edge to the track, which is centred in the rectangle.
    int trackOffset;
    // The pixels the thumb can travel. 0 or less means that there is no room to slide.
    int length;
};

// Measures frame 0 of both pictures, so hovering cannot change the geometry. In a rectangle 120
// wide, a track of 100 and a thumb of 10 give offset 10 and length 90.
tSliderGeometry SliderGeometry(const tMenuElement* e, const tMenuScreen* screen)
{
    tSliderGeometry g{};
    g.track = e->pictures ? Bitmap(screen, e->pictures[0]) : nullptr;
    g.thumb = e->pictures ? Bitmap(screen, e->pictures[1]) : nullptr;
    const tVBuffer* track = Frame(g.track, 0);
    const tVBuffer* thumb = Frame(g.thumb, 0);
    const int trackWidth = track ? track->format.width : 0;
    g.trackOffset = (e->rect.width - trackWidth) / 2;
    g.length = trackWidth - (thumb ? thumb->format.width : 0);
    return g;
}

int SliderEvent(tMenuElement* e, tMenuScreen* screen, int event, intptr_t, intptr_t b)
{
    // Events other than a press or a move, such as the layout, end a drag.
    if (event != STDMENU_EVENT_BUTTONDOWN && event != STDMENU_EVENT_MOUSEMOVE)
    {
        e->state[SLIDER_DRAG] = 0;
        return 0;
    }
    if (event == STDMENU_EVENT_MOUSEMOVE && !e->state[SLIDER_DRAG]) return 0;
    // Sign-extended, because during a drag the pointer may be left of or above the window.
    const int mx = static_cast<int16_t>(b & 0xFFFF), my = static_cast<int16_t>((b >> 16) & 0xFFFF);
    const int maximum = e->value2;
    const int before = e->value;
    // Remembered so the drag can be called off: more than 32 pixels outside the element the old
    // value comes back, and returning resumes the drag.
    if (event == STDMENU_EVENT_BUTTONDOWN) e->state[SLIDER_START] = e->value;
    if (!Contains(Grown(e->rect, 32), mx, my))
        e->value = e->state[SLIDER_START];
    else
    {
        const tSliderGeometry g = SliderGeometry(e, screen);
        if (g.length > 0 && maximum > 0)
        {
            if (event == STDMENU_EVENT_BUTTONDOWN)
            {
                const tVBuffer* thumb = Frame(g.thumb, 0);
                const int thumbWidth = thumb ? thumb->format.width : 0;
                // Same formula as in DrawSlider: with offset 10, length 90 and maximum 9, value 3
                // puts the thumb 40 pixels from the element's left edge.
                const int thumbX = e->rect.x + g.trackOffset + g.length * e->value / maximum;
                // A drag begins only on the thumb, with 4 pixels of tolerance; a press elsewhere
                // on the track leaves the value alone.
                e->state[SLIDER_DRAG] = mx >= thumbX - 4 && mx <= thumbX + thumbWidth + 4;
            }
            if (e->state[SLIDER_DRAG])
                e->value = std::clamp((mx - e->rect.x - g.trackOffset) * maximum / g.length, 0, maximum);
        }
    }
    if (e->value != before) stdMenu_RedrawElement(e, screen, 1);
    return 0;
}

// The value maps to 0..length pixels along the track, shifted by the thumb bitmap's own x and y. A
// maximum of 0 would divide by zero, so no thumb is drawn then.
void DrawSlider(tMenuElement* e, tMenuScreen* screen, tVBuffer* buffer, int erase)
{
    EraseUnder(screen, e->rect, erase);
    const tSliderGeometry g = SliderGeometry(e, screen);
    const int frame = screen->hovered == e ? 1 : 0;
    const tVBuffer* track = Frame(g.track, frame);
    const tVBuffer* thumb = Frame(g.thumb, frame);
    const int trackHeight = track ? track->format.height : 0;
    const int top = e->rect.y + (e->rect.height - trackHeight) / 2;
    if (track) DrawFrame(buffer, track, e->rect.x + g.trackOffset, top, e->rect);
    if (thumb && e->value2 > 0)
        DrawFrame(buffer, thumb, e->rect.x + g.trackOffset + g.thumb->x + g.length * e->value / e->value2,
                  top + g.thumb->y, e->rect);
}

using tMenuEventFn = int (*)(tMenuElement*, tMenuScreen*, int, intptr_t, intptr_t);

// Indexed by kind, like the two tables below, so the order must match the kind numbers and the
// limit of 10 is repeated wherever they are read. A null entry means the kind has no such
// behaviour of its own.
const tMenuEventFn kindEvent[10] = {LayoutButton, LayoutPicture, nullptr,     nullptr, LayoutList,
                                    LayoutTextBox, SliderEvent,   nullptr,     nullptr, nullptr};
// Arguments are the element, the screen, x, y and the double-click flag; the return value becomes
// the screen's result.
const tMenuActivateFn kindActivate[10] = {ActivateButton, ActivateButton, nullptr, ActivateCheckBox,
                                          ActivateList,   nullptr,        nullptr, nullptr,
                                          nullptr,        nullptr};
const tMenuDrawFn kindDraw[10] = {DrawTextButton, DrawPicButton, DrawStaticText, DrawCheckBox, DrawList,
                                  DrawTextBox,    DrawSlider,    nullptr,        nullptr,      nullptr};

tMenuDrawFn KindDraw(int kind)
{
    return kind >= 0 && kind < 10 ? kindDraw[kind] : nullptr;
}
} // namespace

// Module -------------------------------------------------------------------------------------------

int stdMenu_Startup()
{
    // What the pointer and the keys did in an earlier run of the menus is gone: a new start knows no
    // position, held key or click to pair a double click with.
    menu.mouseX = menu.mouseY = 0;
    menu.shiftHeld = 0;
    menu.consumedScanBits = 0;
    menu.lastClickX = menu.lastClickY = 0;
    menu.lastClickMs = 0;
    menu.lastClickValid = 0;
    menu.scrollDirection = 0;
    menu.started = 1;
    return 1;
}

void stdMenu_Shutdown()
{
    // Slots are emptied as well as released, so a sound played later is loaded afresh instead of
    // using a dead buffer.
    for (tSoundSlot& slot : menu.sounds)
    {
        if (slot.buffer) stdSound_BufferRelease(slot.buffer);
        slot = {};
    }
    menu.started = 0;
}

// The buffers stay the caller's and must outlive their use here; call stdMenu_ClearSurfaces before
// freeing them.
void stdMenu_SetSurfaces(tVBuffer* drawBuffer, tVBuffer* frontBuffer, int clearColor)
{
    menu.drawBuffer = drawBuffer;
    menu.frontBuffer = frontBuffer;
    menu.clearColor = clearColor;
    menu.surfacesSet = 1;
}

void stdMenu_ClearSurfaces()
{
    if (!menu.surfacesSet) return;
    menu.drawBuffer = nullptr;
    menu.frontBuffer = nullptr;
    menu.surfacesSet = 0;
}

tVBuffer* stdMenu_GetDrawBuffer()
{
    return menu.drawBuffer;
}

tMenuScreen* stdMenu_GetCurrentScreen()
{
    return menu.current;
}

// Resets a screen for a new run. The order matters: layout settles the rectangles that the hover
// test needs, and the handlers may draw, so the palette is set before either.
void stdMenu_PrepareScreen(tMenuScreen* screen)
{
    screen->focused = screen->pressed = screen->hovered = nullptr;
    screen->result = 0;
    // A screen without a palette keeps the one already in use.
    if (screen->palette) std::memcpy(menu.palette, screen->palette, sizeof menu.palette);
    // Bytes are weighted by position, so reordered colours change the sum too: 5 at index 1 adds
    // 5, at index 2 it adds 10.
    long long checksum = 0;
    for (int i = 0; i < 768; ++i)
        checksum += static_cast<long long>(i) * menu.palette[i];
    if (checksum != menu.lastChecksum)
    {
        // Clear first, so the old picture never shows in the new colours.
        menu.lastChecksum = checksum;
        if (CanDraw()) stdMenu_ClearScreen();
    }
    stdDisplay_SetPalette(menu.palette);
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
    {
        // Discards scroll positions, carets and drags from an earlier run, along with words a
        // caller had set beforehand.
        std::memset(e->state, 0, sizeof e->state);
        stdMenu_SendEvent(e, screen, STDMENU_EVENT_LAYOUT, 0, 0);
    }
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
        if (Focusable(e))
        {
            screen->focused = e;
            break;
        }
    // The hint line shows what is under the pointer now, not what was hovered when the screen was
    // last left.
    if (screen->hintElement >= 0) screen->elements[screen->hintElement].text = nullptr;
    int x, y;
    // The pointer may not move after the screen opens, so the hover is worked out from the last
    // known position.
    stdMenu_GetMousePos(&x, &y);
    stdMenu_UpdateHover(screen, x, y);
    // The click that opened this screen must not pair with the first click on it.
    menu.lastClickValid = 0;
}

int stdMenu_RunScreen(tMenuScreen* screen)
{
    // Screens nest: a handler may run another screen, and the outer one must get the messages back
    // afterwards.
    tMenuScreen* saved = menu.current;
    menu.current = screen;
    stdMenu_PrepareScreen(screen);
    ++stdMenu_loopDepth;
    InstallHooks();
    ShowNewScreen(screen);
    // A blocking screen starts with the cursor shown, whatever an earlier one asked for.
    menu.cursorFlag = 1;
    ShowCursor();
    while (!screen->result)
    {
        // Nothing in a menu moves faster than its step: with no message waiting the loop sleeps until
        // one comes or the step has passed, instead of spinning a core.
        stdWindow_WaitAfterTick(STDMENU_IDLE_STEP_MS);
        // Message handlers run inside this call and set the result that ends the loop.
        const int code = stdWindow_PumpMessages();
        if (stdMenu_abortLoops)
            screen->result = STDMENU_RESULT_CANCEL;
        else if (stdWindow_QuitTaken())
            platSystem_Exit(code); // the window's shutdown already ran on its destruction
        else if (!screen->result && screen->idle)
            screen->idle(screen);
    }
    RemoveHooks();
    --stdMenu_loopDepth;
    // Only the pointer goes back to the outer screen; its picture is not redrawn here.
    menu.current = saved;
    return screen->result;
}

// Returns at once; messages then arrive through the window hooks. It must be matched by
// stdMenu_CloseScreen, directly or through stdMenu_IdleStep, or the hooks stay installed.
void stdMenu_OpenScreen(tMenuScreen* screen)
{
    menu.current = screen;
    stdMenu_PrepareScreen(screen);
    InstallHooks();
    ShowNewScreen(screen);
}

void stdMenu_CloseScreen()
{
    RemoveHooks();
    menu.current = nullptr;
}

// To be called repeatedly while a screen is open. 0 means still running or none open; a non-zero
// result is returned once, because the screen is closed at that moment.
int stdMenu_IdleStep()
{
    tMenuScreen* screen = menu.current;
    if (!screen) return 0;
    if (!screen->result)
    {
        if (screen->idle) screen->idle(screen);
        return 0;
    }
    const int result = screen->result;
    stdMenu_CloseScreen();
    return result;
}

void stdMenu_RedrawScreen(tMenuScreen* screen)
{
    if (!CanDraw() || !screen) return;
    DrawWholeScreen(screen);
}

void stdMenu_RedrawElement(tMenuElement* element, tMenuScreen* screen, int erase)
{
    if (!element || !screen || !CanDraw()) return;
    int mx, my;
    stdMenu_GetMousePos(&mx, &my);
    // Drawing under a visible pointer could disturb it, so it is hidden when close. A cursor that
    // is switched off is left out, or the end of this function would turn it on.
    const bool hideCursor = Contains(Grown(element->rect, CURSOR_NEAR), mx, my) && menu.cursorFlag;
    if (hideCursor) HideCursor();
    if (element->visible)
        DrawElementNow(element, screen, erase);
    else if (erase)
        stdMenu_DrawElementBackground(screen, &element->rect);
    // Without erase the element only goes into the draw buffer and the caller has to present it.
    if (erase)
    {
        // Lists and text boxes draw outside their rectangle.
        const bool outlined = element->kind == STDMENU_LISTBOX || element->kind == STDMENU_TEXTBOX;
        const tRect shown = outlined ? Grown(element->rect, 2) : element->rect;
        stdMenu_Present(screen, &shown);
    }
    // A hidden element must not keep hover, focus or press, or it would go on receiving input.
    if (!element->visible)
    {
        if (screen->hovered == element) screen->hovered = nullptr;
        if (screen->focused == element)
        {
            tMenuElement* next = NextFocusable(screen, element, 1);
            screen->focused = next;
            // Goes only one level deep: the element found is visible, so it does not enter this
            // branch.
            if (next) stdMenu_RedrawElement(next, screen, 1);
        }
        if (screen->pressed == element) screen->pressed = nullptr;
    }
    if (hideCursor) ShowCursor();
}

tMenuElement* stdMenu_FindElement(tMenuScreen* screen, int id)
{
    for (tMenuElement* e = screen ? screen->elements : nullptr; e && e->kind != STDMENU_END; ++e)
        if (e->id == id) return e;
    return nullptr;
}

void stdMenu_SetHotKey(tMenuElement* element, int key)
{
    if (element) element->hotKey = key;
}

void stdMenu_SetEnterElement(tMenuScreen* screen, tMenuElement* element)
{
    screen->enterElement = element;
}

void stdMenu_SetEscapeElement(tMenuScreen* screen, tMenuElement* element)
{
    screen->escapeElement = element;
}

// The redraw does the rest: it restores the background under a hidden element and moves the focus
// on.
void stdMenu_SetElementVisible(tMenuElement* element, tMenuScreen* screen, int visible)
{
    if (!element || element->visible == visible) return;
    element->visible = visible;
    stdMenu_RedrawElement(element, screen, 1);
}

// Copies 768 bytes but does not touch the display; the colours take effect when a screen is next
// prepared or shown.
void stdMenu_SetPalette(const uint8_t* palette)
{
    if (palette) std::memcpy(menu.palette, palette, sizeof menu.palette);
}

const uint8_t* stdMenu_GetPalette()
{
    return menu.palette;
}

void stdMenu_ClearScreen()
{
    if (!CanDraw()) return;
    stdDisplay_VBufferFill(menu.drawBuffer, menu.clearColor, nullptr);
    stdMenu_Present(nullptr, nullptr);
}

void stdMenu_SetCursorVisible(int visible)
{
    menu.cursorFlag = visible;
    ApplyCursorFlag();
}

// Index 0 is the sound loaded last, not the one played last, since playing a cached sound does not
// move it.
const char* stdMenu_GetCachedSound(int index)
{
    if (index < 0 || index >= STDMENU_SOUND_CACHE || !menu.sounds[index].name[0]) return nullptr;
    return menu.sounds[index].name;
}

void stdMenu_PlaySound(const char* name)
{
    if (!name || !*name) return;
    for (tSoundSlot& slot : menu.sounds)
        if (slot.name[0] && platFile_SameNameBlind(slot.name, name))
        {
            if (slot.buffer)
            {
                // Stopped first, so a sound that is still playing starts again from the beginning.
                stdSound_BufferStop(slot.buffer);
                stdSound_BufferPlay(slot.buffer, 0);
            }
            return;
        }
    char path[SOUND_NAME_SIZE + 8];
    if (!stdString_Format(path, sizeof path, "sound%c%s", '\\', name)) return;
    const stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (!file) return;
    uint32_t rate = 0, bits = 0, offset = 0;
    int stereo = 0;
    // The samples are read right after this without seeking, so the header reader must leave the
    // file at their start.
    const uint32_t size = stdSound_ReadWaveHeader(file, &rate, &bits, &stereo, &offset);
    tSoundBuffer* buffer = size ? stdSound_BufferCreate(stereo, static_cast<int>(rate), static_cast<int>(bits), size)
                                : nullptr;
    bool filled = false;
    if (buffer)
    {
        void* data = stdSound_BufferLock(buffer, size);
        if (data)
        {
            // A short read counts as failure, so a partly filled buffer is never cached or played.
            filled = stdCore_host->fileRead(file, data, size) == size;
            stdSound_BufferUnlock(buffer, data, size);
        }
    }
    stdCore_host->fileClose(file);
    if (!filled)
    {
        if (buffer) stdSound_BufferRelease(buffer);
        return;
    }
    // The sound loaded longest ago makes room, and only now that the new one is complete, so a
    // failed load costs no cached sound. It must be released before the move overwrites its slot.
    tSoundSlot& last = menu.sounds[STDMENU_SOUND_CACHE - 1];
    if (last.buffer) stdSound_BufferRelease(last.buffer);
    std::memmove(&menu.sounds[1], &menu.sounds[0], sizeof(tSoundSlot) * (STDMENU_SOUND_CACHE - 1));
    // After the move slots 0 and 1 hold the same buffer pointer; clearing slot 0 leaves slot 1 as
    // its single owner.
    menu.sounds[0] = {};
    stdString_SafeCopy(menu.sounds[0].name, name, sizeof menu.sounds[0].name);
    menu.sounds[0].buffer = buffer;
    stdSound_BufferPlay(buffer, 0);
}

// A null rectangle presents everything. Only the full-screen path copies just the given part.
void stdMenu_Present(tMenuScreen*, const tRect* rect)
{
    if (!CanDraw()) return;
    if (stdDisplay_device && stdDisplay_device->kind == STDDISPLAY_DEVICE_FULLSCREEN)
    {
        if (!menu.frontBuffer) return;
        // When both buffers share their memory the picture is already in place and needs no copy.
        if (menu.frontBuffer->surface.memory != menu.drawBuffer->surface.memory ||
            menu.frontBuffer->pixels != menu.drawBuffer->pixels)
            stdDisplay_VBufferCopy(menu.frontBuffer, menu.drawBuffer, rect ? rect->x : 0, rect ? rect->y : 0, rect, 0);
        platSurface_Present();
        return;
    }
    stdDisplay_Present();
}

void stdMenu_GetMousePos(int* x, int* y)
{
    *x = menu.mouseX;
    *y = menu.mouseY;
}

// The background is taken to line up with the draw buffer, so a rectangle is copied to the same
// place it came from. Without a background the old pixels stay.
void stdMenu_DrawElementBackground(tMenuScreen* screen, const tRect* rect)
{
    if (!CanDraw() || !screen || !screen->background) return;
    stdDisplay_VBufferCopy(menu.drawBuffer, screen->background, rect ? rect->x : 0, rect ? rect->y : 0, rect, 0);
}

void stdMenu_DrawRectOutline(tVBuffer* buffer, const tRect* rect, int color)
{
    if (!buffer || !rect || rect->width <= 0 || rect->height <= 0) return;
    const int bits = buffer->format.colorFormat.bitsPerPixel;
    if (bits != 8 && bits != 16) return;
    // Each side clipped to the buffer on its own, so a rectangle partly outside keeps its inner sides.
    const tRect sides[4] = {{rect->x, rect->y, rect->width, 1},
                            {rect->x, rect->y + rect->height - 1, rect->width, 1},
                            {rect->x, rect->y, 1, rect->height},
                            {rect->x + rect->width - 1, rect->y, 1, rect->height}};
    for (const tRect& side : sides)
    {
        const int left = std::max(side.x, 0), top = std::max(side.y, 0);
        const int right = std::min(side.x + side.width, static_cast<int>(buffer->format.width));
        const int bottom = std::min(side.y + side.height, static_cast<int>(buffer->format.height));
        if (right <= left || bottom <= top) continue;
        const tRect clipped = {left, top, right - left, bottom - top};
        stdDisplay_VBufferFill(buffer, color, &clipped);
    }
}

// A negative hintElement means the screen has no hint line. Hidden and disabled elements give no
// hint, and the line is then drawn empty.
void stdMenu_UpdateHint(tMenuScreen* screen)
{
    if (screen->hintElement < 0) return;
    tMenuElement* hint = &screen->elements[screen->hintElement];
    const tMenuElement* h = screen->hovered;
    hint->text = h && h->visible && !h->disabled && h->hint ? h->hint : nullptr;
    stdMenu_RedrawElement(hint, screen, 1);
}

void stdMenu_UpdateHover(tMenuScreen* screen, int x, int y)
{
    tMenuElement* old = screen->hovered;
    // The hovered element keeps the hover until the pointer leaves it, even where another one
    // overlaps it.
    if (old && old->visible && Contains(old->rect, x, y)) return;
    tMenuElement* hovered = nullptr;
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
        if (e->visible && Contains(e->rect, x, y))
        {
            hovered = e;
            break;
        }
    if (hovered == old) return;
    // Set before the redraws, because both elements choose their look from it.
    screen->hovered = hovered;
    if (old) stdMenu_RedrawElement(old, screen, 1);
    if (hovered) stdMenu_RedrawElement(hovered, screen, 1);
    stdMenu_UpdateHint(screen);
    if (hovered && !hovered->disabled && hovered->kind != STDMENU_TEXT && hovered->kind != STDMENU_CUSTOM)
        stdMenu_PlaySound(screen->hoverSound);
}

int stdMenu_CanFocus(const tMenuElement* element)
{
    return element && Focusable(element);
}

void stdMenu_SetFocus(tMenuScreen* screen, tMenuElement* element)
{
    if (!stdMenu_CanFocus(element)) return;
    tMenuElement* old = screen->focused;
    // Changed before the redraws, so the old element loses its outline and caret and the new one
    // gains them.
    screen->focused = element;
    if (old) stdMenu_RedrawElement(old, screen, 1);
    stdMenu_RedrawElement(element, screen, 1);
}

int stdMenu_Suspend()
{
    stdDisplay_EnterWindowsMode();
    menu.suspended = 1;
    return 1;
}

int stdMenu_Resume()
{
    stdDisplay_LeaveWindowsMode();
    // Cleared before the window is invalidated: the paint message that follows is ignored while
    // suspended, and the screen would stay undrawn.
    menu.suspended = 0;
    if (tPlatWindow* window = stdWin95_GetWindow()) platWindow_Invalidate(window);
    return 1;
}

namespace
{
bool IsShift(uintptr_t key)
{
    return key == PLATVK_SHIFT || key == PLATVK_LSHIFT || key == PLATVK_RSHIFT;
}

bool Usable(const tMenuElement* e)
{
    return e && e->visible && !e->disabled;
}

// Passes a point just inside the element and no double click, as if it had been clicked once.
void ActivateFromKey(tMenuElement* e, tMenuScreen* screen)
{
    stdMenu_ActivateElement(e, screen, e->rect.x + 1, e->rect.y + 1, 0);
}

// Enter, Escape, Tab and hot keys belong to the menu; 1 when the key was one of them.
bool MenuKey(tMenuScreen* screen, uintptr_t key)
{
    if (key == PLATVK_RETURN && Usable(screen->enterElement))
    {
        ActivateFromKey(screen->enterElement, screen);
        return true;
    }
    if (key == PLATVK_ESCAPE && Usable(screen->escapeElement))
    {
        ActivateFromKey(screen->escapeElement, screen);
        return true;
    }
    if (key == PLATVK_TAB)
    {
        // With no other element to go to, stdMenu_SetFocus refuses the null and the focus stays;
        // Tab is still used up.
        stdMenu_SetFocus(screen, NextFocusable(screen, screen->focused, menu.shiftHeld ? -1 : 1));
        return true;
    }
    // Hot key 0 means none. The first usable match in array order wins.
    for (tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
        if (Usable(e) && e->hotKey && static_cast<uintptr_t>(e->hotKey) == key)
        {
            ActivateFromKey(e, screen);
            return true;
        }
    return false;
}
} // namespace

int stdMenu_WndProc(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t*)
{
    tMenuScreen* screen = menu.current;
    if (!CanDraw() || !screen) return 0;
    switch (message)
    {
    case PLATMSG_PAINT:
        stdMenu_RedrawScreen(screen);
        platWindow_Validate(window);
        return 1;
    case PLATMSG_SETCURSOR:
        platWindow_SetCursor(PLATCURSOR_ARROW);
        return 1;
    case PLATMSG_KEYDOWN:
        if (IsShift(wParam)) menu.shiftHeld = 1;
        if (MenuKey(screen, wParam))
        {
            // The key may also produce a character. Remembering its scan bits keeps, for example,
            // a hot key's letter from being typed into a focused text box.
            menu.consumedScanBits = lParam & 0xFF0000;
            return 1;
        }
        menu.consumedScanBits = 0;
        stdMenu_SendEvent(screen->focused, screen, STDMENU_EVENT_KEYDOWN, static_cast<intptr_t>(wParam), lParam);
        return 0;
    case PLATMSG_KEYUP:
        if (IsShift(wParam)) menu.shiftHeld = 0;
        return 0;
    case PLATMSG_CHAR:
    {
        const intptr_t bits = lParam & 0xFF0000;
        // Matched on the scan bits, since the character code differs from the key code. The memory
        // is cleared either way, so at most one character is dropped.
        const bool consumed = menu.consumedScanBits && bits == menu.consumedScanBits;
        menu.consumedScanBits = 0;
        if (!consumed)
            stdMenu_SendEvent(screen->focused, screen, STDMENU_EVENT_CHAR, static_cast<intptr_t>(wParam), lParam);
        return 0;
    }
    case PLATMSG_MOUSEMOVE:
        // Sign-extended, because positions left of or above the client area are negative.
        menu.mouseX = static_cast<int16_t>(lParam & 0xFFFF);
        menu.mouseY = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
        stdMenu_UpdateHover(screen, menu.mouseX, menu.mouseY);
        // The pressed element gets moves even when the pointer is outside it, which sliders need
        // to follow a drag.
        if (screen->pressed)
            stdMenu_SendEvent(screen->pressed, screen, STDMENU_EVENT_MOUSEMOVE, static_cast<intptr_t>(wParam), lParam);
        return 1;
    case PLATMSG_LBUTTONDOWN:
        screen->pressed = screen->hovered;
        if (!screen->pressed) return 0;
        // Focus moves before the event is sent, so the handler and its redraws already see the
        // element focused.
        if (stdMenu_CanFocus(screen->pressed) && screen->focused != screen->pressed)
            stdMenu_SetFocus(screen, screen->pressed);
        stdMenu_RedrawElement(screen->pressed, screen, 1);
        stdMenu_SendEvent(screen->pressed, screen, STDMENU_EVENT_BUTTONDOWN, static_cast<intptr_t>(wParam), lParam);
        return 0;
    case PLATMSG_LBUTTONUP:
    {
        // Kept in a local because activation may hide the element or start another screen, and
        // either can clear screen->pressed.
        tMenuElement* pressed = screen->pressed;
        if (!pressed) return 0;
        // Releasing the button away from the pressed element cancels the click.
        if (pressed == screen->hovered)
        {
            const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
            const uint32_t now = stdCore_host->getTimeMs();
            // After a click at 100, 50, one at 103, 50 within 299 ms counts as double; at 104 it
            // does not.
            const int doubleClick = menu.lastClickValid && std::abs(x - menu.lastClickX) < DOUBLE_CLICK_DISTANCE &&
                                    std::abs(y - menu.lastClickY) < DOUBLE_CLICK_DISTANCE &&
                                    now - menu.lastClickMs < DOUBLE_CLICK_MS;
            menu.lastClickX = x;
            menu.lastClickY = y;
            menu.lastClickMs = now;
            menu.lastClickValid = 1;
            stdMenu_ActivateElement(pressed, screen, x, y, doubleClick);
        }
        // If activation already took the press away there is nothing left to undo; otherwise the
        // element is drawn unpressed.
        if (screen->pressed == pressed)
        {
            screen->pressed = nullptr;
            if (pressed->visible) stdMenu_RedrawElement(pressed, screen, 1);
        }
        return 0;
    }
    default:
        return 0;
    }
}

int stdMenu_SendEvent(tMenuElement* element, tMenuScreen* screen, int event, intptr_t a, intptr_t b)
{
    if (!element || element->kind < 0 || element->kind >= 10) return 0;
    // The layout also goes to hidden and disabled elements, so their geometry is ready when they
    // are shown or enabled later.
    if (event != STDMENU_EVENT_LAYOUT && (!element->visible || element->disabled)) return 0;
    const tMenuEventFn handler = kindEvent[element->kind];
    return handler ? handler(element, screen, event, a, b) : 0;
}

int stdMenu_ActivateElement(tMenuElement* element, tMenuScreen* screen, int a, int b, int c)
{
    if (!element || !Usable(element)) return 0;
    tMenuActivateFn handler = element->activate;
    if (!handler && element->kind >= 0 && element->kind < 10) handler = kindActivate[element->kind];
    // The return value replaces the screen's result, so a handler that writes screen->result
    // itself and then returns 0 loses what it wrote.
    screen->result = handler ? handler(element, screen, a, b, c) : 0;
    return screen->result;
}

// List item arrays ---------------------------------------------------------------------------------

int stdMenu_ListNew(tMenuList* list, int capacity, int ownsCopies)
{
    // Decides both whether stdMenu_ListAddText copies its text and whether clearing or freeing the
    // list frees the texts.
    list->ownsCopies = ownsCopies;
    return stdDarray_Init(&list->array, sizeof(tMenuListItem), capacity);
}

// In a list that does not own copies the text pointer is stored as it is, so the caller must keep
// it alive. A null text is allowed and marks the end for a list box.
int stdMenu_ListAddText(tMenuList* list, const char16_t* text, intptr_t data)
{
    char16_t* copy = nullptr;
    if (text && list->ownsCopies)
    {
        const size_t length = stdWide_Len(text);
        copy = static_cast<char16_t*>(stdCore_host->alloc((length + 1) * sizeof(char16_t)));
        if (!copy) return 0;
        std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
    }
    auto* item = static_cast<tMenuListItem*>(stdDarray_Append(&list->array));
    if (!item)
    {
        // The item never came to hold the copy, so it has to be freed here.
        if (copy) stdCore_host->free(copy);
        return 0;
    }
    item->text = copy ? copy : text;
    item->data = data;
    return 1;
}

int stdMenu_ListAddNarrowText(tMenuList* list, const char* text, intptr_t data)
{
    // Allocates whether or not the list owns its copies, so it suits owning lists, which free the
    // text again.
    char16_t* wide = text ? stdString_NewWide(text) : nullptr;
    if (text && !wide) return 0;
    auto* item = static_cast<tMenuListItem*>(stdDarray_Append(&list->array));
    if (!item)
    {
        if (wide) stdCore_host->free(wide);
        return 0;
    }
    item->text = wide;
    item->data = data;
    return 1;
}

// The element gets a bare pointer into the array, so attach again after anything that may move the
// array.
void stdMenu_ListAttach(tMenuElement* element, tMenuList* list)
{
    element->items = static_cast<tMenuListItem*>(stdDarray_Get(&list->array, 0));
}

tMenuListItem* stdMenu_ListGetItem(tMenuList* list, int n)
{
    if (n < 0 || n >= list->array.count) return nullptr;
    return static_cast<tMenuListItem*>(stdDarray_Get(&list->array, n));
}

const char16_t* stdMenu_ListGetText(tMenuList* list, int n)
{
    const tMenuListItem* item = stdMenu_ListGetItem(list, n);
    return item ? item->text : nullptr;
}

intptr_t stdMenu_ListGetData(tMenuList* list, int n)
{
    const tMenuListItem* item = stdMenu_ListGetItem(list, n);
    return item ? item->data : 0;
}

int stdMenu_ListCount(tMenuList* list)
{
    return list->array.count;
}

namespace
{
// Must run while the count is still valid. Texts are set to null once freed, so a second pass
// finds nothing to free.
void FreeOwnedTexts(tMenuList* list)
{
    if (!list->ownsCopies) return;
    for (int i = 0; i < list->array.count; ++i)
    {
        tMenuListItem* item = stdMenu_ListGetItem(list, i);
        if (item && item->text) stdCore_host->free(const_cast<char16_t*>(item->text));
        if (item) item->text = nullptr;
    }
}
} // namespace

void stdMenu_ListClear(tMenuList* list)
{
    FreeOwnedTexts(list);
    // Zeroed before the count is lost, so a list box still reading this memory meets a null text
    // first and counts no items.
    if (list->array.data && list->array.count > 0)
        std::memset(list->array.data, 0, static_cast<size_t>(list->array.count) * sizeof(tMenuListItem));
    stdDarray_Clear(&list->array);
}

// An element attached to the list keeps its old pointer; give it other items before it is drawn
// again.
void stdMenu_ListFree(tMenuList* list)
{
    FreeOwnedTexts(list);
    stdDarray_Free(&list->array);
}

void stdMenu_DrawPicture(tVBuffer* buffer, const tVBuffer* frame, int x, int y, const tRect* clip)
{
    // Without a clip rectangle nothing is drawn.
    if (clip) DrawFrame(buffer, frame, x, y, *clip);
}
