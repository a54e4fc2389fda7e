#pragma once
// The thin layer between the game and the shell: the settings read before anything else, the check
// that the desktop can show 256 colours, the window-message handlers the game puts into the main
// window's chain, and the error boxes used throughout the game.

#include "stdHooks.h"
#include "stdFmt.h"

#include <cstdint>

struct tPlatWindow;

// The key every copy of the program opens its settings under.
constexpr const char* OZWINMAIN_REGISTRY_PATH = "Software\\Fenwarde Entertainment Company\\OrielZenith\\v1.0";
constexpr const char* OZWINMAIN_REGISTRY_VERSION = "0.1";
constexpr const char* OZWINMAIN_TITLE = "Oriel Zenith";
constexpr int OZWINMAIN_DEFAULT_INSTALLTYPE = 9;
constexpr int OZWINMAIN_EXIT_FATAL = 1;

// How much of the game was installed to the hard disk ("InstallType"; the resource layer reads it).
extern int ozWinMain_installType;

// Network identifier, "CD Path" (mounted as the disc's resource folder), "InstallType", and the
// erase-background handler. Returns 1.
int ozWinMain_Startup();
void ozWinMain_Shutdown();

// 1 when the desktop shows at least 8 bits per pixel; otherwise the fatal "ERR_NEED_256_COLOR" box
// ends the process. A desktop whose depth the host cannot tell passes.
int ozWinMain_CheckColorDepth();
int ozWinMain_CheckColorDepthOf(int bitsPerPixel);

// Window-message handlers (the shape of the main window's chain).
int ozWinMain_HandleEraseBackground(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    intptr_t* result);
int ozWinMain_GameMessageHook(tPlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t* result);
// The in-play handler, installed by the play state while the play display is open.
void ozWinMain_InstallGameHook(int fullScreen, int width, int height);
void ozWinMain_RemoveGameHook();
int ozWinMain_GameHookInstalled();

// The chat line of the head-up display, reached by the in-play handler (registered by the head-up
// display when it starts; null: no chat line).
struct tOzChatHooks
{
    int (*isOpen)();
    void (*close)();
    void (*key)(char16_t c);
};
inline constexpr stdHookSlot OZWINMAIN_CHAT_SLOTS[] = {
    STD_HOOK(tOzChatHooks, isOpen),
    STD_HOOK(tOzChatHooks, close),
    STD_HOOK(tOzChatHooks, key),
};
inline constexpr stdHookTable ozWinMain_chatTable = STD_HOOK_TABLE("tOzChatHooks", tOzChatHooks, OZWINMAIN_CHAT_SLOTS);
static_assert(stdHooks_Covers(ozWinMain_chatTable));
void ozWinMain_SetChatHooks(const tOzChatHooks* hooks);
const tOzChatHooks* ozWinMain_GetChatHooks();

// The localised text of the key used as a format for the arguments (at most 1024 wide characters),
// shown in a box captioned with the localised "ERROR". Returns when it is closed.
void ozWinMain_ErrorBoxArgs(const char* key, const tFmtArg* args, size_t count);
template <typename... A> void ozWinMain_ErrorBox(const char* key, const A&... args)
{
    const tFmtArg list[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    ozWinMain_ErrorBoxArgs(key, list, sizeof...(A));
}
// The same boxes for a text already localised and formatted.
void ozWinMain_ErrorBoxText(const char16_t* text);
[[noreturn]] void ozWinMain_FatalErrorText(const char16_t* text);

// Closes every display mode and device, shows the box (512 wide characters) and ends the process
// with exit code 1.
[[noreturn]] void ozWinMain_FatalErrorArgs(const char* key, const tFmtArg* args, size_t count);
template <typename... A> [[noreturn]] void ozWinMain_FatalError(const char* key, const A&... args)
{
    const tFmtArg list[] = {stdFmt_MakeArg(args)..., tFmtArg{}};
    ozWinMain_FatalErrorArgs(key, list, sizeof...(A));
}
