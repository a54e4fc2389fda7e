/*
 * Ties the game to the main window's message chain and puts localised errors on screen. Startup
 * reads the stored settings and adds the erase handler, which shutdown takes out again. The play
 * hook is added and removed separately and shares the cursor flag with its installer. Every error
 * entry point ends in one text box routine; the fatal ones close the displays before it and exit
 * the process after it.
 */
#include "ozWinMain.h"

#include "ozGameState.h"
#include "ozRes.h"
#include "ozStrings.h"

#include "stdControl.h"
#include "stdDisplay.h"
#include "stdRegistry.h"
#include "stdWide.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platSystem.h"
#include "platWindow.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

int ozWinMain_installType = OZWINMAIN_DEFAULT_INSTALLTYPE;

namespace
{
// Every copy of the program announces itself to its peers with this identifier.
constexpr uint8_t APP_GUID[16] = {0x4f, 0x5a, 0x2d, 0x4f, 0x72, 0x69, 0x65, 0x6c,
                                  0x5a, 0x65, 0x6e, 0x69, 0x74, 0x68, 0x01, 0x00};
constexpr int CD_PATH_SIZE = 128;
constexpr int BOX_TEXT = 1024;
constexpr int FATAL_TEXT = 512;
constexpr int MB_ICONHAND = 0x10;

int started;
int hookInstalled;
int cursorHidden;
tOzChatHooks chat;

void ShowText(std::u16string text, size_t limit)
{
    // The limit counts a terminator, so 1024 leaves 1023 wide units and 512 leaves 511; the cut
    // comes before the conversion to UTF-8, whose bytes are not counted.
    if (text.size() > limit - 1) text.resize(limit - 1);
    const std::string caption = stdWide_ToUtf8(ozStrings_GetText("ERROR"));
    platSystem_MessageBox(caption.c_str(), stdWide_ToUtf8(text).c_str(), MB_ICONHAND);
}

void ShowBox(const char* key, const tFmtArg* args, size_t count, size_t limit)
{
    // The texts are wide formats, whose %s takes wide text: narrow arguments (file names) are
    // widened here so the callers can pass what they have.
    std::vector<tFmtArg> wideArgs(args, args + count);
    // The argument list holds bare pointers into these strings, so the vector gets its full size
    // up front and must live until the text is formatted.
    std::vector<std::u16string> widened(count);
    for (size_t i = 0; i < count; ++i)
        if (wideArgs[i].kind == eFmtArgKind::NarrowText && wideArgs[i].text)
        {
            // The argument's own limit bounds the scan, so text without a terminator is read no
            // further than that.
            const std::string_view narrow(wideArgs[i].text, strnlen(wideArgs[i].text, wideArgs[i].textLimit));
            widened[i].assign(narrow.begin(), narrow.end());
            wideArgs[i].kind = eFmtArgKind::WideText;
            wideArgs[i].wideText = widened[i].c_str();
            // The widened copy is terminated, so it needs no limit of its own.
            wideArgs[i].textLimit = SIZE_MAX;
        }
    ShowText(stdFmt_WideArgs(ozStrings_GetText(key), wideArgs.data(), count), limit);
}
} // namespace

int ozWinMain_Startup()
{
    started = 1;
    stdWin95_SetAppGuid(APP_GUID);
    char cdPath[CD_PATH_SIZE];
    stdRegistry_ReadString("CD Path", cdPath, sizeof cdPath, "");
    // The setting is read before the disc is mounted, so a new value takes effect at once.
    ozWinMain_installType = stdRegistry_ReadInt("InstallType", OZWINMAIN_DEFAULT_INSTALLTYPE);
    ozRes_SetCdPath(cdPath);
    stdWindow_AddMessageHandler(ozWinMain_HandleEraseBackground);
    return 1;
}

void ozWinMain_Shutdown()
{
    stdWindow_RemoveMessageHandler(ozWinMain_HandleEraseBackground);
    stdRegistry_Close();
    started = 0;
}

int ozWinMain_CheckColorDepthOf(int bitsPerPixel)
{
    // Depths of 1 to 7 end the process here; 0, negative values and 8 upwards fall through to the
    // return.
    if (bitsPerPixel > 0 && bitsPerPixel < 8) ozWinMain_FatalError("ERR_NEED_256_COLOR");
    return 1;
}

int ozWinMain_CheckColorDepth()
{
    return ozWinMain_CheckColorDepthOf(platWindow_DesktopBitsPerPixel());
}

int ozWinMain_HandleEraseBackground(tPlatWindow*, uint32_t message, uintptr_t, intptr_t, intptr_t* result)
{
    if (message != PLATMSG_ERASEBKGND) return 0;
    *result = 1;
    // The result answers the message, while the return value tells the chain that it was handled.
    return 1;
}

void ozWinMain_SetChatHooks(const tOzChatHooks* hooks)
{
    // The struct is copied, so the caller's need not outlive the call; null clears all three
    // pointers, which is why the hook tests each before calling it.
    chat = hooks ? *hooks : tOzChatHooks{};
}

const tOzChatHooks* ozWinMain_GetChatHooks()
{
    return &chat;
}

int ozWinMain_GameMessageHook(tPlatWindow*, uint32_t message, uintptr_t wParam, intptr_t, intptr_t* result)
{
    int handled = 0;
    switch (message)
    {
    case PLATMSG_CLOSE:
        // A level on screen cannot be closed from the window's system menu; the system's request to
        // end the program (a termination signal) closes it all the same.
        if (wParam == PLATCLOSE_END) break;
        *result = 1;
        handled = 1;
        break;
    case PLATMSG_SETCURSOR:
        if (cursorHidden)
        {
            platWindow_SetCursor(PLATCURSOR_NONE);
            *result = 1;
            handled = 1;
        }
        break;
    case PLATMSG_KEYDOWN:
        if (wParam == PLATVK_ESCAPE)
        {
            // Escape closes an open chat line, otherwise it asks for the menu; in both cases the
            // key is still reported as unhandled.
            if (chat.isOpen && chat.isOpen())
            {
                if (chat.close) chat.close();
            }
            else
                ozGameState_RequestEscapeMenu();
        }
        else if (wParam == 0x5B || wParam == 0x5C)
        {
            *result = 1;
            handled = 1;
        }
        break;
    case PLATMSG_CHAR:
        if (chat.isOpen && chat.isOpen())
        {
            if (chat.key) chat.key(static_cast<char16_t>(wParam));
            *result = 1;
            handled = 1;
        }
        break;
    default:
        break;
    }
    // Whatever came in, the cursor stays hidden while a level is shown: its count is kept at -1.
    int count = stdControl_ShowCursor(0);
    // If the first call returned -3, two shows bring the count to -1; if it returned 1, the second
    // loop hides twice.
    while (count < -1)
        count = stdControl_ShowCursor(1);
    while (count > -1)
        count = stdControl_ShowCursor(0);
    return handled;
}

void ozWinMain_InstallGameHook(int fullScreen, int width, int height)
{
    hookInstalled = 1;
    cursorHidden = fullScreen;
    if (fullScreen)
        platWindow_ShowCursor(0);
    else
        stdWindow_SetWindowed(0, width, height);
    stdWindow_AddMessageHandler(ozWinMain_GameMessageHook);
}

void ozWinMain_RemoveGameHook()
{
    // A second call does nothing, so the cursor is shown again once per install, and only when
    // that install was full screen.
    if (!hookInstalled) return;
    hookInstalled = 0;
    stdWindow_RemoveMessageHandler(ozWinMain_GameMessageHook);
    if (cursorHidden) platWindow_ShowCursor(1);
}

int ozWinMain_GameHookInstalled()
{
    return hookInstalled;
}

void ozWinMain_ErrorBoxArgs(const char* key, const tFmtArg* args, size_t count)
{
    ShowBox(key, args, count, BOX_TEXT);
}

void ozWinMain_FatalErrorArgs(const char* key, const tFmtArg* args, size_t count)
{
    // The box waits for the user, so the displays have to be closed before it, not after.
    stdDisplay_CloseAll();
    ShowBox(key, args, count, FATAL_TEXT);
    platSystem_Exit(OZWINMAIN_EXIT_FATAL);
}

void ozWinMain_ErrorBoxText(const char16_t* text)
{
    ShowText(text ? text : u"", BOX_TEXT);
}

void ozWinMain_FatalErrorText(const char16_t* text)
{
    stdDisplay_CloseAll();
    ShowText(text ? text : u"", FATAL_TEXT);
    platSystem_Exit(OZWINMAIN_EXIT_FATAL);
}
