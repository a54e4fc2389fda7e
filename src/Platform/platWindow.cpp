#include "platWindow.h"

#include "platEvents.h"
#include "platFile.h"
#include "platSurface.h"
#include "platSystem.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

struct tPlatWindow
{
    SDL_Window* sdl; // null for the stand-in of a message box
    tPlatWindowProc proc;
    bool paintPending;
};

namespace
{
bool started;
std::vector<tPlatWindow*> windows; // in creation order: the first is the program's main window
tPlatWindow* active;
bool appActive;
int cursorCount;
int cursorShape = PLATCURSOR_ARROW;
std::string instanceFolder;
int instanceLock = -1;

void ApplyCursor()
{
    if (started)
        SDL_ShowCursor(cursorCount >= 0 && cursorShape != PLATCURSOR_NONE ? SDL_ENABLE : SDL_DISABLE);
}

void Forget(tPlatWindow* window)
{
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i] == window)
        {
            windows.erase(windows.begin() + static_cast<long>(i));
            break;
        }
    if (active == window)
    {
        active = nullptr;
        appActive = false;
    }
}

void Release(tPlatWindow* window)
{
    platSurface_Detach(window);
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    delete window;
}

// What a dialog box's buttons answer, in the order the style lists them.
int ShowSdlBox(tPlatWindow* owner, const char* title, const char* text, int style)
{
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    switch (style & 0xF)
    {
    case PLATMB_STYLE_OKCANCEL:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PLATMB_OK, "OK"};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLATMB_CANCEL, "Cancel"};
        break;
    case PLATMB_STYLE_YESNO:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PLATMB_YES, "Yes"};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PLATMB_NO, "No"};
        break;
    default:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                            PLATMB_OK, "OK"};
        break;
    }
    SDL_MessageBoxData data{};
    data.flags = (style & PLATMB_ICON_ERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.window = owner && owner->sdl ? owner->sdl : nullptr;
    data.title = title ? title : "";
    data.message = text ? text : "";
    data.numbuttons = count;
    data.buttons = buttons;
    int answer = buttons[0].buttonid;
    if (SDL_ShowMessageBox(&data, &answer) != 0)
    {
        // No box could be shown (a desktop without a message system): the text goes to the log, as
        // a headless run's does, so that it is not lost, and the first button answers for the player.
        platSystem_DebugOutput((std::string("[") + data.title + "] " + data.message + " (no message box: " +
                                SDL_GetError() + ")\n").c_str());
        answer = buttons[0].buttonid;
    }
    if (answer < 0) answer = buttons[0].buttonid;
    return answer;
}

bool IsHeadlessDriver(const char* driver)
{
    return !driver || !SDL_strcasecmp(driver, "dummy") || !SDL_strcasecmp(driver, "offscreen");
}

// Whether the run named this driver itself: SDL_VIDEODRIVER or the hint, a list separated by commas.
bool DriverAsked(const char* driver)
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver || !asked) return false;
    const size_t length = std::strlen(driver);
    for (const char* p = asked; *p;)
    {
        const char* end = std::strchr(p, ',');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == length && !SDL_strncasecmp(p, driver, n)) return true;
        p += n + (end ? 1 : 0);
    }
    return false;
}

int MessageBoxForSystem(const char* title, const char* text, int style)
{
    return platWindow_MessageBox(platWindow_First(), title, text, style);
}

} // namespace

int platWindow_Startup()
{
    if (started) return 1;
    // A covering window that minimises whenever another window takes the focus would hide our own
    // message boxes; the last window closing is reported as its own close, not as a second quit.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL catches SIGTERM and SIGINT and reports them as its quit event, which the event pump turns
    // into a close that ends the program at its next step. A signal the program was started with
    // ignored (a script's background job is started with SIGINT ignored) stays ignored, as its starter
    // asked.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    // The mouse's relative motion is the device's counts, whatever the picture's magnification in its
    // window: the library would otherwise scale it to the picture's pixels (a 640 x 480 picture on a
    // 1024 x 768 screen took 5 counts of every 8), so that the same hand move turned the view by an
    // amount that depended on the screen's size and the mode.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        platSystem_DebugOutput("No display: ");
        platSystem_DebugOutput(SDL_GetError());
        platSystem_DebugOutput("\n");
        return 0;
    }
    // When no window system answers, SDL falls back on a driver that shows nothing: a program that
    // nobody can see or close would then run until killed. Only a run that asked for such a driver
    // (tests, servers) gets one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsHeadlessDriver(driver) && !DriverAsked(driver))
    {
        platSystem_DebugOutput("No display: no window system could be reached (set SDL_VIDEODRIVER=dummy "
                               "or offscreen to run without one)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(0) == 0) SDL_Quit();
        return 0;
    }
    started = true;
    cursorCount = 0;
    cursorShape = PLATCURSOR_ARROW;
    if (!platWindow_IsHeadless()) platSystem_SetMessageBoxHandler(MessageBoxForSystem);
    return 1;
}

void platWindow_Shutdown()
{
    if (!started) return;
    while (!windows.empty())
    {
        tPlatWindow* w = windows.back();
        windows.pop_back();
        Release(w);
    }
    active = nullptr;
    appActive = false;
    platSystem_SetMessageBoxHandler(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
    started = false;
}

int platWindow_IsStarted()
{
    return started;
}

int platWindow_IsHeadless()
{
    if (!started) return 1;
    return IsHeadlessDriver(SDL_GetCurrentVideoDriver());
}

void platWindow_ScreenSize(int* width, int* height)
{
    SDL_DisplayMode mode{};
    if (!started || SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = 640, mode.h = 480;
    *width = mode.w;
    *height = mode.h;
}

int platWindow_DisplayCount()
{
    const int count = started ? SDL_GetNumVideoDisplays() : 1;
    return count > 0 ? count : 1;
}

void platWindow_DisplayName(int display, char* name, size_t size)
{
    if (!name || size == 0) return;
    const char* found = started && display >= 0 && display < SDL_GetNumVideoDisplays() ? SDL_GetDisplayName(display) : nullptr;
    std::snprintf(name, size, "%s", found ? found : "");
}

int platWindow_DisplayModes(int display, int* widths, int* heights, int max)
{
    if (!started || !widths || !heights || display < 0 || display >= SDL_GetNumVideoDisplays()) return 0;
    const int listed = SDL_GetNumDisplayModes(display);
    int count = 0;
    for (int i = 0; i < listed && count < max; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        // The list repeats a size once per refresh rate and pixel format.
        bool seen = false;
        for (int j = 0; j < count && !seen; ++j)
            seen = widths[j] == mode.w && heights[j] == mode.h;
        if (seen) continue;
        widths[count] = mode.w;
        heights[count] = mode.h;
        ++count;
    }
    return count;
}

void platWindow_MoveToDisplay(tPlatWindow* window, int display)
{
    if (!platWindow_IsWindow(window) || !window->sdl || display < 0 || display >= SDL_GetNumVideoDisplays())
        return;
    SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

tPlatWindow* platWindow_Create(const char* title, uint32_t style, int width, int height, tPlatWindowProc proc)
{
    if (!started) return nullptr;
    Uint32 flags = (style & PLATWINDOW_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (style & PLATWINDOW_POPUP)
    {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        platWindow_ScreenSize(&width, &height);
    }
    else
        flags |= SDL_WINDOW_RESIZABLE;
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
    if (!sdl) return nullptr;
    auto* window = new tPlatWindow{sdl, proc, false};
    windows.push_back(window);
    platWindow_Send(window, PLATMSG_CREATE, 0, 0);
    if (platWindow_IsWindow(window) && (style & PLATWINDOW_VISIBLE)) platWindow_Activate(window);
    return platWindow_IsWindow(window) ? window : nullptr;
}

void platWindow_Destroy(tPlatWindow* window)
{
    if (!platWindow_IsWindow(window)) return;
    platWindow_Send(window, PLATMSG_DESTROY, 0, 0);
    if (!platWindow_IsWindow(window)) return; // destroyed again from its own procedure
    Forget(window);
    Release(window);
}

int platWindow_IsWindow(const tPlatWindow* window)
{
    if (!window) return 0;
    for (const tPlatWindow* w : windows)
        if (w == window) return 1;
    return 0;
}

void platWindow_SetProc(tPlatWindow* window, tPlatWindowProc proc)
{
    if (platWindow_IsWindow(window)) window->proc = proc;
}

int platWindow_SetStyle(tPlatWindow* window, uint32_t style, int width, int height)
{
    if (!platWindow_IsWindow(window) || !window->sdl) return 0;
    if (style & PLATWINDOW_POPUP)
    {
        // A covering window without a frame, made so by its place and size rather than by asking the
        // window manager for full screen: without a window manager to grant that request a shown
        // window keeps its frame's size while the library takes it for the screen's, and the picture
        // comes out laid out for the screen inside the old frame. A window made full screen when it
        // was created is one already.
        if (!(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN))
        {
            SDL_Rect bounds{};
            const int display = SDL_GetWindowDisplayIndex(window->sdl);
            if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return 0;
            SDL_SetWindowResizable(window->sdl, SDL_FALSE);
            SDL_SetWindowBordered(window->sdl, SDL_FALSE);
            SDL_SetWindowSize(window->sdl, bounds.w, bounds.h);
            SDL_SetWindowPosition(window->sdl, bounds.x, bounds.y);
        }
    }
    else
    {
        SDL_SetWindowFullscreen(window->sdl, 0);
        SDL_SetWindowBordered(window->sdl, SDL_TRUE);
        SDL_SetWindowResizable(window->sdl, SDL_TRUE);
        if (width > 0 && height > 0)
        {
            int w = 0, h = 0;
            SDL_GetWindowSize(window->sdl, &w, &h);
            SDL_SetWindowSize(window->sdl, width, height);
            // A window that covered the screen comes back in the middle of it.
            if (w != width || h != height)
                SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    platWindow_Invalidate(window);
    return 1;
}

void platWindow_Show(tPlatWindow* window, int show)
{
    if (!platWindow_IsWindow(window) || !window->sdl) return;
    if (show)
        SDL_ShowWindow(window->sdl);
    else
        SDL_HideWindow(window->sdl);
}

int platWindow_IsShown(const tPlatWindow* window)
{
    if (!platWindow_IsWindow(window) || !window->sdl) return 0;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? 1 : 0;
}

intptr_t platWindow_Send(tPlatWindow* window, uint32_t kind, uintptr_t wParam, intptr_t lParam)
{
    if (!platWindow_IsWindow(window)) return 0;
    return window->proc ? window->proc(window, kind, wParam, lParam)
                        : platWindow_DefaultProc(window, kind, wParam, lParam);
}

intptr_t platWindow_DefaultProc(tPlatWindow* window, uint32_t kind, uintptr_t, intptr_t lParam)
{
    switch (kind)
    {
    case PLATMSG_CLOSE:
        platWindow_Destroy(window);
        return 0;
    case PLATMSG_SETCURSOR:
        if ((lParam & 0xFFFF) != PLATHT_CLIENT) return 0;
        platWindow_SetCursor(PLATCURSOR_ARROW);
        return 1;
    case PLATMSG_ERASEBKGND:
        platSurface_Erase(window);
        return 1;
    case PLATMSG_PAINT:
        platWindow_Send(window, PLATMSG_ERASEBKGND, 0, 0);
        platSurface_Refresh(window);
        platWindow_Validate(window);
        return 0;
    default:
        return 0;
    }
}

void platWindow_Activate(tPlatWindow* window)
{
    if (window && !platWindow_IsWindow(window)) return;
    tPlatWindow* from = platWindow_IsWindow(active) ? active : nullptr;
    if (from == window) return;
    // Procedures may create or destroy windows while they are told; walk a copy.
    const std::vector<tPlatWindow*> told = windows;
    if (!window)
    {
        active = nullptr;
        if (appActive)
        {
            appActive = false;
            for (tPlatWindow* w : told)
                platWindow_Send(w, PLATMSG_ACTIVATEAPP, 0, 0);
        }
        platWindow_Send(from, PLATMSG_ACTIVATE, PLATWA_INACTIVE, 0);
        return;
    }
    if (!appActive)
    {
        appActive = true;
        for (tPlatWindow* w : told)
            platWindow_Send(w, PLATMSG_ACTIVATEAPP, 1, 0);
    }
    active = window;
    platWindow_Send(from, PLATMSG_ACTIVATE, PLATWA_INACTIVE, reinterpret_cast<intptr_t>(window));
    platWindow_Send(window, PLATMSG_ACTIVATE, PLATWA_ACTIVE, reinterpret_cast<intptr_t>(from));
}

tPlatWindow* platWindow_GetActive()
{
    return platWindow_IsWindow(active) ? active : nullptr;
}

void platWindow_Invalidate(tPlatWindow* window)
{
    if (!platWindow_IsWindow(window) || window->paintPending) return;
    window->paintPending = true;
    platEvents_Post(window, PLATMSG_PAINT, 0, 0);
}

void platWindow_Validate(tPlatWindow* window)
{
    if (platWindow_IsWindow(window)) window->paintPending = false;
}

int platWindow_DesktopBitsPerPixel()
{
    SDL_DisplayMode mode;
    if (!started || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

int platWindow_ShowCursor(int show)
{
    cursorCount += show ? 1 : -1;
    ApplyCursor();
    return cursorCount;
}

void platWindow_SetCursor(int shape)
{
    cursorShape = shape;
    ApplyCursor();
}

int platWindow_GetCursor()
{
    return cursorShape;
}

int platWindow_MessageBox(tPlatWindow* owner, const char* title, const char* text, int style)
{
    // Headless, no handler is installed: the system's default prints the box and answers for it.
    if (platWindow_IsHeadless()) return platSystem_MessageBox(title, text, style);
    // The box is a window of ours while it is up: its owner is deactivated in its favour, as by any
    // other window of the program, and activated again when it closes.
    tPlatWindow* previous = platWindow_GetActive();
    auto* box = new tPlatWindow{nullptr, nullptr, false};
    windows.push_back(box);
    platWindow_Activate(box);
    const int answer = ShowSdlBox(platWindow_IsWindow(owner) ? owner : nullptr, title, text, style);
    platWindow_Activate(platWindow_IsWindow(previous) ? previous : platWindow_First());
    if (platWindow_IsWindow(box))
    {
        Forget(box);
        delete box;
    }
    return answer;
}

void platWindow_SetInstanceFolder(const char* folder)
{
    instanceFolder = folder ? folder : "";
}

int platWindow_ClaimInstance(const char* name)
{
    const char* folder = instanceFolder.empty() ? platFile_UserFolder() : instanceFolder.c_str();
    if (!folder)
    {
        platSystem_DebugOutput((std::string("No user folder to keep the instance lock in (") +
                                platFile_UserFolderProblem() +
                                "): a second copy of the program is not kept from starting.\n")
                                   .c_str());
        return 1;
    }
    std::string file = std::string(folder) + "/";
    for (const char* p = name && *name ? name : "instance"; *p; ++p)
    {
        const char c = *p;
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        file += plain ? c : '_';
    }
    file += ".lock";
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        platSystem_DebugOutput(("Cannot create the instance lock " + file + "\n").c_str());
        return 1;
    }
    // The lock belongs to this open file: the system drops it when the process ends, however it ends.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? 0 : 1;
    }
    if (instanceLock >= 0) close(instanceLock);
    instanceLock = fd;
    return 1;
}

void platWindow_ReleaseInstance()
{
    if (instanceLock < 0) return;
    close(instanceLock);
    instanceLock = -1;
}

tPlatWindow* platWindow_First()
{
    for (tPlatWindow* w : windows)
        if (w->sdl) return w;
    return nullptr;
}

tPlatWindow* platWindow_FromId(uint32_t sdlWindowId)
{
    for (tPlatWindow* w : windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == sdlWindowId) return w;
    return nullptr;
}

SDL_Window* platWindow_SdlWindow(tPlatWindow* window)
{
    return platWindow_IsWindow(window) ? window->sdl : nullptr;
}
