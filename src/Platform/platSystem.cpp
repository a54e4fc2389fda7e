/*
 * Carries out process-level requests through the C library and POSIX, with hooks where other code
 * can step in. A message box goes to the installed handler, or to standard error when there is
 * none. Local time and the exit code pass through platTest first, but the millisecond clock does
 * not, because platTest_TimeMs itself falls back on it.
 */
#include "platSystem.h"

#include "platTest.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
tPlatMessageBoxFn messageBoxHandler = nullptr;

bool DebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status))
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return traced;
}
} // namespace

void platSystem_DebugOutput(const char* text)
{
    std::fputs(text, stderr);
}

int platSystem_MessageBox(const char* title, const char* text, int style)
{
    if (messageBoxHandler)
        return messageBoxHandler(title, text, style);
    std::fprintf(stderr, "[%s] %s\n", title, text);
    // The low four bits hold the button set, so other flags do not matter: 0x2014 & 0xF is 4,
    // which answers YES.
    return (style & 0xF) == PLATMB_STYLE_YESNO ? PLATMB_YES : PLATMB_OK;
}

void platSystem_SetMessageBoxHandler(tPlatMessageBoxFn handler)
{
    messageBoxHandler = handler;
}

uint32_t platSystem_TimeMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void platSystem_LocalTime(tPlatLocalTime* out)
{
    if (platTest_LocalTime(out)) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    *out = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void platSystem_BreakDebugger()
{
    // Untraced, an unhandled SIGTRAP would end the process.
    if (DebuggerAttached())
        std::raise(SIGTRAP);
}

void platSystem_Exit(int code)
{
    code = platTest_ExitCode(code);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
