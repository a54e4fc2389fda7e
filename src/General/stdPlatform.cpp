#include "stdPlatform.h"

#include "stdCore.h"
#include "stdMemory.h"

#include "platSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
char printBuffer[STDPLATFORM_PRINT_BUFFER];
bool inAssert = false;

intptr_t HandleAlloc(size_t size)
{
    return reinterpret_cast<intptr_t>(std::malloc(size));
}

void HandleFree(intptr_t handle)
{
    std::free(reinterpret_cast<void*>(handle));
}

intptr_t HandleRealloc(intptr_t handle, size_t size)
{
    return reinterpret_cast<intptr_t>(std::realloc(reinterpret_cast<void*>(handle), size));
}

void* HandleLock(intptr_t handle)
{
    return reinterpret_cast<void*>(handle);
}

void HandleUnlock(intptr_t) {}
} // namespace

int stdPlatform_Startup()
{
    return 1;
}

char* stdPlatform_PrintBuffer()
{
    return printBuffer;
}

void stdPlatform_FillHostServices(tHostServices* table)
{
    *table = tHostServices{};
    table->ticksPerSecond = 1000.0f;
    table->printMessage = stdPlatform_DebugPrintf;
    table->printStatus = stdPlatform_DebugPrintf;
    table->printWarning = stdPlatform_DebugPrintf;
    table->printError = stdPlatform_DebugPrintf;
    table->printDebug = nullptr;
    table->assertFail = stdPlatform_Assert;
    table->reserved = 0;
    table->alloc = stdMemory_Alloc;
    table->free = stdMemory_Free;
    table->realloc = stdMemory_Realloc;
    table->getTimeMs = platSystem_TimeMs;
    table->fileOpen = stdCore_FileOpen;
    table->fileClose = stdCore_FileClose;
    table->fileRead = stdCore_FileRead;
    table->fileGets = stdCore_FileGets;
    table->fileWrite = stdCore_FileWrite;
    table->fileEof = stdCore_FileEof;
    table->fileTell = stdCore_FileTell;
    table->fileSeek = stdCore_FileSeek;
    table->fileSize = stdCore_FileSize;
    table->filePrintf = stdCore_FilePrintf;
    table->fileGetws = stdCore_FileGetws;
    table->handleAlloc = HandleAlloc;
    table->handleFree = HandleFree;
    table->handleRealloc = HandleRealloc;
    table->handleLock = HandleLock;
    table->handleUnlock = HandleUnlock;
}

int stdPlatform_DebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(printBuffer, sizeof printBuffer, format, args);
    va_end(args);
    platSystem_DebugOutput(printBuffer);
    return 1;
}

void stdPlatform_Assert(const char* message, const char* sourceFile, int line)
{
    // An assert raised while the first one is on screen cannot be shown any better than the first.
    if (inAssert)
    {
        platSystem_BreakDebugger();
        platSystem_Exit(1);
    }
    inAssert = true;

    char text[512];
    std::snprintf(text, sizeof text, "%s(%d):  %s\n", stdCore_FilePart(sourceFile ? sourceFile : ""), line,
                  message ? message : "");
    if (stdCore_host && stdCore_host->printError)
        stdCore_host->printError("ASSERT: %s", text);
    else
        platSystem_DebugOutput(text);
    platSystem_MessageBox("Assert Handler", text, PLATMB_STYLE_OK | PLATMB_TASKMODAL);
    platSystem_BreakDebugger();
    platSystem_Exit(1);
}

void stdPlatform_FormatTime(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    tPlatLocalTime now;
    platSystem_LocalTime(&now);
    // A 12-hour clock: midnight and noon show as 12.
    int hour = now.hour % 12;
    if (hour == 0)
        hour = 12;
    std::snprintf(buffer, size, "%d/%d/%02d %d:%02d%s", now.month, now.day, now.year % 100, hour, now.minute,
                  now.hour < 12 ? "am" : "pm");
}
