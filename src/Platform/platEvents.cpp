/*
 * Turns SDL events into queued window messages that carry PC scan codes and virtual keys.
 * platEvents_Peek drains SDL into the queue and hands out the front message; a posted quit waits
 * until the queue is empty. The handlers for keys and mouse also tell platInput and record what is
 * held down, which later messages report in their flags. A caller takes a message, may pass it to
 * platEvents_Translate, then dispatches it; translating before the next peek makes the typed
 * character come next. The state is shared by the whole file without locks, so the calls belong on
 * one thread.
 */
#include "platEvents.h"

#include "platInput.h"
#include "platSurface.h"
#include "platTest.h"
#include "platWindow.h"

#include <SDL.h>

#include <deque>

namespace
{
// Both lookups scan the table from the top. Scan codes are distinct in it, but virtual keys
// repeat: the two shifts share 0x10, so only keyCode tells left from right.
struct tKeyName
{
    SDL_Scancode sdl;
    uint8_t keyCode; // set-1 scan code, 0x80 for extended keys
    uint8_t virtualKey;
};

// The keyboard as the program knows it: a PC keyboard's scan codes and virtual keys.
constexpr tKeyName KEYS[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},
    {SDL_SCANCODE_1, 0x02, '1'},
    {SDL_SCANCODE_2, 0x03, '2'},
    {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'},
    {SDL_SCANCODE_5, 0x06, '5'},
    {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'},
    {SDL_SCANCODE_8, 0x09, '8'},
    {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, 0xBD},
    {SDL_SCANCODE_EQUALS, 0x0D, 0xBB},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08},
    {SDL_SCANCODE_TAB, 0x0F, 0x09},
    {SDL_SCANCODE_Q, 0x10, 'Q'},
    {SDL_SCANCODE_W, 0x11, 'W'},
    {SDL_SCANCODE_E, 0x12, 'E'},
    {SDL_SCANCODE_R, 0x13, 'R'},
    {SDL_SCANCODE_T, 0x14, 'T'},
    {SDL_SCANCODE_Y, 0x15, 'Y'},
    {SDL_SCANCODE_U, 0x16, 'U'},
    {SDL_SCANCODE_I, 0x17, 'I'},
    {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0xDD},
    {SDL_SCANCODE_RETURN, 0x1C, 0x0D},
    {SDL_SCANCODE_LCTRL, 0x1D, 0x11},
    {SDL_SCANCODE_A, 0x1E, 'A'},
    {SDL_SCANCODE_S, 0x1F, 'S'},
    {SDL_SCANCODE_D, 0x20, 'D'},
    {SDL_SCANCODE_F, 0x21, 'F'},
    {SDL_SCANCODE_G, 0x22, 'G'},
    {SDL_SCANCODE_H, 0x23, 'H'},
    {SDL_SCANCODE_J, 0x24, 'J'},
    {SDL_SCANCODE_K, 0x25, 'K'},
    {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 0xDE},
    {SDL_SCANCODE_GRAVE, 0x29, 0xC0},
    {SDL_SCANCODE_LSHIFT, 0x2A, 0x10},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0xDC},
    {SDL_SCANCODE_Z, 0x2C, 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'X'},
    {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_V, 0x2F, 'V'},
    {SDL_SCANCODE_B, 0x30, 'B'},
    {SDL_SCANCODE_N, 0x31, 'N'},
    {SDL_SCANCODE_M, 0x32, 'M'},
    {SDL_SCANCODE_COMMA, 0x33, 0xBC},
    {SDL_SCANCODE_PERIOD, 0x34, 0xBE},
    {SDL_SCANCODE_SLASH, 0x35, 0xBF},
    {SDL_SCANCODE_RSHIFT, 0x36, 0x10},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x6A},
    {SDL_SCANCODE_LALT, 0x38, 0x12},
    {SDL_SCANCODE_SPACE, 0x39, 0x20},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, 0x14},
    {SDL_SCANCODE_F1, 0x3B, 0x70},
    {SDL_SCANCODE_F2, 0x3C, 0x71},
    {SDL_SCANCODE_F3, 0x3D, 0x72},
    {SDL_SCANCODE_F4, 0x3E, 0x73},
    {SDL_SCANCODE_F5, 0x3F, 0x74},
    {SDL_SCANCODE_F6, 0x40, 0x75},
    {SDL_SCANCODE_F7, 0x41, 0x76},
    {SDL_SCANCODE_F8, 0x42, 0x77},
    {SDL_SCANCODE_F9, 0x43, 0x78},
    {SDL_SCANCODE_F10, 0x44, 0x79},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0x91},
    {SDL_SCANCODE_KP_7, 0x47, 0x67},
    {SDL_SCANCODE_KP_8, 0x48, 0x68},
    {SDL_SCANCODE_KP_9, 0x49, 0x69},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 0x6D},
    {SDL_SCANCODE_KP_4, 0x4B, 0x64},
    {SDL_SCANCODE_KP_5, 0x4C, 0x65},
    {SDL_SCANCODE_KP_6, 0x4D, 0x66},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0x6B},
    {SDL_SCANCODE_KP_1, 0x4F, 0x61},
    {SDL_SCANCODE_KP_2, 0x50, 0x62},
    {SDL_SCANCODE_KP_3, 0x51, 0x63},
    {SDL_SCANCODE_KP_0, 0x52, 0x60},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0xE2},
    {SDL_SCANCODE_F11, 0x57, 0x7A},
    {SDL_SCANCODE_F12, 0x58, 0x7B},
    {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D},
    {SDL_SCANCODE_RCTRL, 0x9D, 0x11},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7, 0x2C},
    {SDL_SCANCODE_RALT, 0xB8, 0x12},
    {SDL_SCANCODE_PAUSE, 0xC5, 0x13},
    {SDL_SCANCODE_HOME, 0xC7, 0x24},
    {SDL_SCANCODE_UP, 0xC8, 0x26},
    {SDL_SCANCODE_PAGEUP, 0xC9, 0x21},
    {SDL_SCANCODE_LEFT, 0xCB, 0x25},
    {SDL_SCANCODE_RIGHT, 0xCD, 0x27},
    {SDL_SCANCODE_END, 0xCF, 0x23},
    {SDL_SCANCODE_DOWN, 0xD0, 0x28},
    {SDL_SCANCODE_PAGEDOWN, 0xD1, 0x22},
    {SDL_SCANCODE_INSERT, 0xD2, 0x2D},
    {SDL_SCANCODE_DELETE, 0xD3, 0x2E},
    {SDL_SCANCODE_LGUI, 0xDB, 0x5B},
    {SDL_SCANCODE_RGUI, 0xDC, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0xDD, 0x5D},
};

// Messages not yet taken, oldest first. Additions go to the back, except the characters of
// platEvents_Translate.
std::deque<tPlatMessage> queue;
// Kept outside the queue so that messages posted after the quit are still delivered before it.
bool quitPosted;
int quitCode;
// Indexed by keyCode with its 0x80 bit, so left control (0x1D) and right control (0x9D) are
// tracked apart.
bool keyDown[256];
// Button bits only; MouseFlags adds shift and control from keyDown when a message is made.
uintptr_t mouseButtons;
intptr_t lastKeyBits; // the bits of the last key pressed, carried by the characters it types

const tKeyName* FindKey(SDL_Scancode sdl)
{
    for (const tKeyName& k : KEYS)
        if (k.sdl == sdl) return &k;
    return nullptr;
}

// Stamps the message with the clock at the moment it is made, not with the time SDL gave the
// event.
tPlatMessage Make(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam)
{
    return {window, kind, wParam, lParam, platTest_TimeMs()};
}

// Reads the state as it stands now, so callers update mouseButtons first: a button's press then
// carries its own flag and its release does not.
uintptr_t MouseFlags()
{
    uintptr_t flags = mouseButtons;
    if (keyDown[0x2A] || keyDown[0x36]) flags |= PLATMK_SHIFT;
    if (keyDown[0x1D] || keyDown[0x9D]) flags |= PLATMK_CONTROL;
    return flags;
}

// Packs x into the low 16 bits and y into the next 16. The masks keep a negative x from spilling
// into y: (-1, 2) gives 0x0002FFFF, and a reader must sign-extend each half to get -1 back.
intptr_t MousePosition(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF)
                                                                           << 16);
}

void Utf8ToChars(tPlatWindow* window, const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        uint32_t c = *p++;
        if (c >= 0x80 && c < 0xC0) continue; // a stray continuation byte types nothing
        // The lead byte tells how many continuation bytes follow, and the mask below strips its
        // length marker. For E2 82 AC that is 2: E2 leaves 2, then 0x82, then 0x20AC.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        // The terminating zero is not a continuation byte, so a sequence cut short ends the loop
        // without reading past the text. The byte that broke it is then decoded afresh as a start.
        for (; more && (*p & 0xC0) == 0x80; --more)
            c = c << 6 | (*p++ & 0x3F);
        if (more || c > 0x10FFFF) continue; // a broken sequence types nothing
        if (c >= 0x10000)
        {
            // Beyond 16 bits a character takes two messages, a UTF-16 surrogate pair with the high
            // half first. 0x1F600 becomes 0xF600 here, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            queue.push_back(Make(window, PLATMSG_CHAR, 0xD800 | c >> 10, lastKeyBits));
            queue.push_back(Make(window, PLATMSG_CHAR, 0xDC00 | (c & 0x3FF), lastKeyBits));
        }
        else
            queue.push_back(Make(window, PLATMSG_CHAR, c, lastKeyBits));
    }
}

// Focus moves are seen as a loss on one window and a gain on another; the pair is settled once the
// whole batch of events has been read, so that a move between our own windows is not mistaken for
// the application losing the focus.
void PumpSystemEvents()
{
    // Without a started window system there are no events to read, but messages already in the
    // queue are still handed out by the caller.
    if (!platWindow_IsStarted()) return;
    bool focusEvent = false;
    tPlatWindow* gained = nullptr;
    tPlatWindow* lost = nullptr;
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
        case SDL_QUIT:
            // SDL turns SIGTERM and SIGINT into this event (the last window closing does not: see
            // platWindow_Startup): the program is asked to end, whatever it is showing.
            if (tPlatWindow* main = platWindow_First())
                queue.push_back(Make(main, PLATMSG_CLOSE, PLATCLOSE_END, 0));
            break;
        case SDL_WINDOWEVENT:
        {
            tPlatWindow* w = platWindow_FromId(e.window.windowID);
            if (!w) break;
            switch (e.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE:
                queue.push_back(Make(w, PLATMSG_CLOSE, 0, 0));
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focusEvent = true;
                gained = w;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focusEvent = true;
                lost = w;
                // A window that gains and then loses the focus within one batch must not be
                // activated at the end.
                if (gained == w) gained = nullptr;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                platWindow_Invalidate(w);
                break;
            default:
                break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Keys outside the table are dropped. The window may be null here: platInput still
            // hears of the key, and dispatching the message does nothing.
            if (const tKeyName* k = FindKey(e.key.keysym.scancode))
                platEvents_OnKey(platWindow_FromId(e.key.windowID), k->keyCode, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            platEvents_OnText(platWindow_FromId(e.text.windowID), e.text.text);
            break;
        case SDL_MOUSEMOTION:
            // Relative motion goes to platInput, while the position in the window becomes a
            // message.
            platInput_OnMouseMotion(e.motion.xrel, e.motion.yrel);
            platEvents_OnMouseMove(platWindow_FromId(e.motion.windowID), e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEWHEEL:
            // With flipped scrolling SDL reports the opposite sign, so it is turned back.
            platInput_OnMouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            // SDL numbers the middle button 2 and the right one 3; here right is 2 and middle 3,
            // matching the arrays in platEvents_OnMouseButton. Other buttons give 0 and make no
            // message.
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 1
                               : e.button.button == SDL_BUTTON_RIGHT  ? 2
                               : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                      : 0;
            // The first extra button reaches platInput as number 3, after the three from
            // platEvents_OnMouseButton (0 to 2), and has no window message.
            if (e.button.button == SDL_BUTTON_X1) platInput_OnMouseButton(3, e.type == SDL_MOUSEBUTTONDOWN);
            if (button)
                platEvents_OnMouseButton(platWindow_FromId(e.button.windowID), button,
                                         e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
            break;
        }
        default:
            break;
        }
    }
    // A gain outweighs a loss: losing A and gaining B in one batch activates B directly. A loss
    // alone counts only when that window is still the active one, so a late loss for another
    // window changes nothing.
    if (focusEvent)
    {
        if (gained)
            platWindow_Activate(gained);
        else if (lost && lost == platWindow_GetActive())
            platWindow_Activate(nullptr);
    }
}
} // namespace

// Returns 1 with a message, 0 when there is none. With remove 0 the message stays in place and the
// next call returns it again.
int platEvents_Peek(tPlatMessage* message, int remove)
{
    PumpSystemEvents();
    platSurface_Flush();
    if (queue.empty())
    {
        // Reached only with an empty queue, so the quit comes after everything else. Taking it
        // clears the flag, which makes one post yield one quit message.
        if (!quitPosted) return 0;
        *message = Make(nullptr, PLATMSG_QUIT, static_cast<uintptr_t>(quitCode), 0);
        if (remove) quitPosted = false;
        return 1;
    }
    *message = queue.front();
    if (remove)
    {
        queue.pop_front();
        // Taking a paint message marks the window as valid; merely looking at it does not.
        if (message->kind == PLATMSG_PAINT) platWindow_Validate(message->window);
    }
    return 1;
}

void platEvents_Wait(uint32_t ms)
{
    // Returns at once when a message or a quit is already pending, and under the virtual clock,
    // where no real time should pass. SDL's own events are not looked at here, so one that arrives
    // during the sleep is seen at the next peek.
    if (!ms || !queue.empty() || quitPosted || platTest_VirtualClockOn()) return;
    // A plain sleep: the callers' waits are short (a menu step, the rest of a world step), and the
    // system's wait for an event polls every millisecond on drivers that cannot block, which costs
    // more than the spinning it replaces.
    SDL_Delay(ms > 1000 ? 1000 : ms);
}

int platEvents_Post(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam)
{
    // A quit becomes the flag instead of a queue entry, so it keeps its place behind the queued
    // messages. The window and lParam are not kept.
    if (kind == PLATMSG_QUIT)
    {
        platEvents_PostQuit(static_cast<int>(wParam));
        return 1;
    }
    queue.push_back(Make(window, kind, wParam, lParam));
    return 1;
}

void platEvents_PostQuit(int code)
{
    // A second post before the first is taken replaces its code.
    quitPosted = true;
    quitCode = code;
}

int platEvents_Translate(const tPlatMessage* message)
{
    if (message->kind != PLATMSG_KEYDOWN) return 0;
    switch (message->wParam)
    {
    case PLATVK_BACK:
    case PLATVK_TAB:
    case PLATVK_RETURN:
    case PLATVK_ESCAPE:
        // SDL sends no text event for these four keys, so their characters are made here; making
        // them for letters too would type those twice. The front of the queue puts the character
        // ahead of input that was already waiting.
        queue.push_front(Make(message->window, PLATMSG_CHAR, message->wParam, message->lParam));
        return 1;
    default:
        return 0;
    }
}

intptr_t platEvents_Dispatch(const tPlatMessage* message)
{
    // Messages without a window, such as the quit, have no receiver.
    if (!message->window) return 0;
    return platWindow_Send(message->window, message->kind, message->wParam, message->lParam);
}

int platEvents_DialogMessage(tPlatWindow* dialog, const tPlatMessage* message)
{
    // Returns 0 for a message of another window or a dialog that no longer exists, which leaves
    // the message to the caller. A 1 means it has been dispatched here and must not be dispatched
    // again.
    if (!dialog || message->window != dialog || !platWindow_IsWindow(dialog)) return 0;
    platEvents_Dispatch(message);
    return 1;
}

void platEvents_Clear()
{
    queue.clear();
    quitPosted = false;
    quitCode = 0;
    mouseButtons = 0;
    lastKeyBits = 0;
    // Held keys are forgotten too, so a repeat from a key still down counts as a first press.
    for (bool& k : keyDown)
        k = false;
}

int platEvents_VirtualKey(int keyCode)
{
    for (const tKeyName& k : KEYS)
        if (k.keyCode == keyCode) return k.virtualKey;
    return 0;
}

// Takes a scan code from the table; others change nothing. Right control (0x9D) is reported as
// scan code 0x1D with the extended bit, the same scan code as left control.
void platEvents_OnKey(tPlatWindow* window, int keyCode, int down)
{
    if (keyCode <= 0 || keyCode > 255) return;
    const int virtualKey = platEvents_VirtualKey(keyCode);
    if (!virtualKey) return;
    intptr_t bits = 1 | static_cast<intptr_t>(keyCode & 0x7F) << PLATKEY_SCAN_SHIFT;
    if (keyCode & 0x80) bits |= PLATKEY_EXTENDED;
    // Must be read before keyDown is updated below: it tells a repeat from a first press, and a
    // release normally carries it as well.
    if (keyDown[keyCode]) bits |= PLATKEY_PREVIOUS;
    if (!down) bits |= PLATKEY_TRANSITION;
    keyDown[keyCode] = down != 0;
    // Text arrives as a separate event after the press, so the bits are saved for its characters.
    // Releases leave them alone.
    if (down) lastKeyBits = bits;
    platInput_OnKey(keyCode, down);
    queue.push_back(
        Make(window, down ? PLATMSG_KEYDOWN : PLATMSG_KEYUP, static_cast<uintptr_t>(virtualKey), bits));
}

void platEvents_OnText(tPlatWindow* window, const char* utf8)
{
    if (utf8) Utf8ToChars(window, utf8);
}

void platEvents_OnMouseMove(tPlatWindow* window, int x, int y)
{
    // The cursor request is sent to the window immediately, while the move itself waits in the
    // queue. Its lParam holds the hit-test code in the low half and the mouse message in the high
    // half.
    if (window) platWindow_Send(window, PLATMSG_SETCURSOR, 0, PLATHT_CLIENT | PLATMSG_MOUSEMOVE << 16);
    queue.push_back(Make(window, PLATMSG_MOUSEMOVE, MouseFlags(), MousePosition(x, y)));
}

void platEvents_OnMouseButton(tPlatWindow* window, int button, int down, int x, int y)
{
    // Both arrays are indexed by button 1 to 3, with entry 0 as filler; the range check below
    // guards them.
    static constexpr uintptr_t FLAG[] = {0, PLATMK_LBUTTON, PLATMK_RBUTTON, PLATMK_MBUTTON};
    static constexpr uint32_t KIND[] = {0, PLATMSG_LBUTTONDOWN, PLATMSG_RBUTTONDOWN, PLATMSG_MBUTTONDOWN};
    if (button < 1 || button > 3) return;
    // platInput counts buttons from 0, so left is 0, right 1 and middle 2.
    platInput_OnMouseButton(button - 1, down);
    if (down)
        mouseButtons |= FLAG[button];
    else
        mouseButtons &= ~FLAG[button];
    // Relies on each release message being numbered one above its press message.
    const uint32_t kind = KIND[button] + (down ? 0 : 1);
    if (window)
        platWindow_Send(window, PLATMSG_SETCURSOR, 0, PLATHT_CLIENT | static_cast<intptr_t>(kind) << 16);
    queue.push_back(Make(window, kind, MouseFlags(), MousePosition(x, y)));
}
