/*
 * Lets a test take the place of the system around the program. Simulated input enters at two
 * depths: the key, text and mouse injectors call the platEvents and platInput handlers directly,
 * while platTest_PushSystemEvent and the virtual pads go through SDL itself. Pictures travel the
 * other way: platSurface_Present hands each one to platTest_RecordFrame, which copies it while
 * capture is on, and platTest_GetFrame returns pointers into those copies. The clock, calendar and
 * exit hook are plain shared state that stays in force until a later call changes it.
 */
#include "platTest.h"

#include "platEvents.h"
#include "platInput.h"
#include "platSystem.h"
#include "platWindow.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace
{
bool virtualClock;
uint32_t virtualNow;

bool fixedLocalTime;
int (*exitHook)(int code);
tPlatLocalTime localTime;

bool capturing;
int32_t shown;
int32_t frameWidth, frameHeight, frameBits;
std::vector<uint8_t> framePixels;
uint8_t framePalette[768];
std::vector<uint32_t> frameRgb;
} // namespace

void platTest_SetHeadless(const char* videoDriver)
{
    // Override priority beats both the environment variables and hints set at normal priority, so
    // the plain SDL_SetHint calls in platSurface_Open cannot replace these choices.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, videoDriver, SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // Software drawing straight into the driver's own frame buffer: no GL library is loaded, so the
    // tests see only our own allocations.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
}

void platTest_UseProgramRenderer()
{
    // A reset also drops the override priority, which lets the program's own SDL_SetHint calls
    // take effect again.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
}

void platTest_SetVideoDriver(const char* videoDriver)
{
    if (videoDriver)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, videoDriver, SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

void platTest_UseVirtualClock(int on, uint32_t startMs)
{
    virtualClock = on != 0;
    virtualNow = startMs;
}

void platTest_AdvanceClock(uint32_t ms)
{
    // Unsigned addition wraps at 2^32 as the system clock does: 0xFFFFFFF0 advanced by 0x20 gives
    // 0x10.
    virtualNow += ms;
}

int platTest_VirtualClockOn()
{
    return virtualClock ? 1 : 0;
}

uint32_t platTest_TimeMs()
{
    return virtualClock ? virtualNow : platSystem_TimeMs();
}

void platTest_SetLocalTime(const tPlatLocalTime* time)
{
    // The time is copied, so the caller's structure need not outlive the call. Null only clears
    // the flag and leaves the old value unused.
    fixedLocalTime = time != nullptr;
    if (time) localTime = *time;
}

int platTest_LocalTime(tPlatLocalTime* out)
{
    if (!fixedLocalTime) return 0;
    *out = localTime;
    return 1;
}

void platTest_SetExitHook(int (*hook)(int code))
{
    exitHook = hook;
}

int platTest_ExitCode(int code)
{
    return exitHook ? exitHook(code) : code;
}

void platTest_InjectKey(tPlatWindow* window, int keyCode, int down)
{
    platEvents_OnKey(window, keyCode, down);
}

void platTest_InjectText(tPlatWindow* window, const char* utf8)
{
    platEvents_OnText(window, utf8);
}

void platTest_InjectMouseMove(tPlatWindow* window, int x, int y)
{
    platEvents_OnMouseMove(window, x, y);
}

void platTest_InjectMouseButton(tPlatWindow* window, int button, int down, int x, int y)
{
    platEvents_OnMouseButton(window, button, down, x, y);
}

void platTest_InjectMouseMotion(int dx, int dy)
{
    platInput_OnMouseMotion(dx, dy);
}

void platTest_InjectMouseWheel(int steps)
{
    platInput_OnMouseWheel(steps);
}

namespace
{
struct tPad
{
    SDL_JoystickID id;
    SDL_Joystick* joystick;
};
// A pad's handle is its index here. Detaching keeps the entry and nulls its joystick, so the
// handles of the other pads stay valid and an old handle is not given out again.
std::vector<tPad> pads;

SDL_Joystick* PadJoystick(int pad)
{
    return pad >= 0 && pad < static_cast<int>(pads.size()) ? pads[static_cast<size_t>(pad)].joystick : nullptr;
}
} // namespace

int platTest_AttachGamepad()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return -1;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    // Attaching yields a device index, which can shift as devices come and go; the instance id
    // stored below stays with the joystick.
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    // The subsystem stays counted up while the pad is plugged in; detaching gives it back.
    if (!joystick)
    {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return -1;
    }
    pads.push_back({SDL_JoystickInstanceID(joystick), joystick});
    return static_cast<int>(pads.size()) - 1;
}

int platTest_SetGamepadAxis(int pad, int axis, int value)
{
    SDL_Joystick* j = PadJoystick(pad);
    // The cast keeps 16 bits, so a value outside -32768..32767 wraps: 40000 would arrive as
    // -25536.
    if (!j || SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(value)) != 0) return 0;
    // Setting a virtual control only stores its state; the update makes SDL read it and report the
    // change.
    SDL_JoystickUpdate();
    return 1;
}

int platTest_SetGamepadButton(int pad, int button, int down)
{
    SDL_Joystick* j = PadJoystick(pad);
    if (!j || SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED) != 0) return 0;
    SDL_JoystickUpdate();
    return 1;
}

void platTest_DetachGamepad(int pad)
{
    SDL_Joystick* j = PadJoystick(pad);
    if (!j) return;
    // Detaching needs the current device index, so it is looked up by the stored instance id; -1
    // means the device is no longer listed.
    const int device = [&]
    {
        for (int d = 0; d < SDL_NumJoysticks(); ++d)
            if (SDL_JoystickGetDeviceInstanceID(d) == pads[static_cast<size_t>(pad)].id) return d;
        return -1;
    }();
    SDL_JoystickClose(j);
    // With the pointer nulled, a second detach of the same handle returns early and does not give
    // the subsystem back twice.
    pads[static_cast<size_t>(pad)].joystick = nullptr;
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    SDL_JoystickUpdate();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void platTest_InjectFocus(tPlatWindow* window)
{
    platWindow_Activate(window);
}

void platTest_InjectClose(tPlatWindow* window)
{
    // The close is posted, not carried out here: the window's procedure decides what to do with
    // it, and the default one destroys the window.
    platEvents_Post(window, PLATMSG_CLOSE, 0, 0);
}

int platTest_PushSystemEvent(const tPlatTestEvent* event)
{
    if (!event || !platWindow_IsStarted()) return 0;
    SDL_Window* sdl = platWindow_SdlWindow(event->window);
    // An id no window of ours has stands for someone else's window.
    const Uint32 id = sdl ? SDL_GetWindowID(sdl) : 0xFFFFFFu;
    // Zeroed so that fields a case does not set have a defined value; a text event with null text
    // carries an empty string.
    SDL_Event e{};
    switch (event->kind)
    {
    case PLATTEST_EVENT_KEY:
        e.type = event->down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = event->down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(event->code);
        e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
        break;
    case PLATTEST_EVENT_TEXT:
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        // The event holds a fixed buffer, so longer text is cut to fit, by bytes, with its
        // terminator kept.
        if (event->text) SDL_strlcpy(e.text.text, event->text, sizeof e.text.text);
        break;
    case PLATTEST_EVENT_MOUSE_MOTION:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = event->x;
        e.motion.y = event->y;
        e.motion.xrel = event->dx;
        e.motion.yrel = event->dy;
        break;
    case PLATTEST_EVENT_MOUSE_BUTTON:
        e.type = event->down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = static_cast<Uint8>(event->code);
        e.button.state = event->down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = event->x;
        e.button.y = event->y;
        break;
    case PLATTEST_EVENT_FOCUS_GAINED:
    case PLATTEST_EVENT_FOCUS_LOST:
    case PLATTEST_EVENT_EXPOSED:
    case PLATTEST_EVENT_RESIZED:
    case PLATTEST_EVENT_CLOSE:
    {
        // Indexed by the kind's distance from PLATTEST_EVENT_FOCUS_GAINED, so the order must match
        // the enum: RESIZED is three places after it and picks SDL_WINDOWEVENT_SIZE_CHANGED. A new
        // window event needs its place in both.
        static constexpr Uint8 WINDOW_EVENT[] = {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
                                                 SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED,
                                                 SDL_WINDOWEVENT_CLOSE};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = WINDOW_EVENT[event->kind - PLATTEST_EVENT_FOCUS_GAINED];
        e.window.data1 = event->x;
        e.window.data2 = event->y;
        break;
    }
    case PLATTEST_EVENT_QUIT:
        e.type = SDL_QUIT;
        break;
    default:
        return 0;
    }
    e.common.timestamp = SDL_GetTicks();
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // failure; the last two both become 0.
    return SDL_PushEvent(&e) == 1;
}

void platTest_CaptureFrames(int on)
{
    capturing = on != 0;
    // Switching capture either way restarts the count and empties the copies, so pointers from an
    // earlier platTest_GetFrame must not be used afterwards.
    shown = 0;
    framePixels.clear();
    frameRgb.clear();
}

int platTest_GetFrame(tPlatTestFrame* frame)
{
    // The pointers handed out refer to the shared buffers and hold only until the next recorded
    // picture or capture switch.
    if (!capturing || !shown) return 0;
    *frame = {shown, frameWidth, frameHeight, frameBits, framePixels.data(), framePalette, frameRgb.data()};
    return 1;
}

int platTest_ReadWindowPixel(tPlatWindow* window, int x, int y, uint32_t* argb)
{
    // The software renderer draws into the window's own frame buffer, which keeps the last picture
    // it presented.
    SDL_Window* sdl = platWindow_SdlWindow(window);
    SDL_Surface* surface = sdl ? SDL_GetWindowSurface(sdl) : nullptr;
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
    const int bytes = surface->format->BytesPerPixel;
    const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch +
                       static_cast<ptrdiff_t>(x) * bytes;
    // Pixels narrower than four bytes leave the remaining bytes zero, as SDL_GetRGB takes a whole
    // 32-bit value.
    uint32_t value = 0;
    std::memcpy(&value, p, static_cast<size_t>(bytes > 4 ? 4 : bytes));
    uint8_t r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    *argb = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    return 1;
}

void platTest_RecordFrame(int width, int height, int bitsPerPixel, const void* pixels, int pitch,
                          const uint8_t* palette, const uint32_t* rgb)
{
    if (!capturing) return;
    ++shown;
    frameWidth = width;
    frameHeight = height;
    frameBits = bitsPerPixel;
    const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
    // Rows are packed without the source's padding: 640 x 480 at 16 bits gives 1280 bytes a row
    // and 614400 in all, whatever the pitch. The zero fill is what remains when the screen has no
    // visible memory.
    framePixels.assign(rowBytes * height, 0);
    if (pixels)
        for (int y = 0; y < height; ++y)
            std::memcpy(framePixels.data() + rowBytes * y,
                        static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(pitch) * y, rowBytes);
    std::memcpy(framePalette, palette, sizeof framePalette);
    frameRgb.assign(rgb, rgb + static_cast<size_t>(width) * height);
}
