#include "stdCore.h"

#include "stdFnames.h"
#include "stdPlatform.h"
#include "stdString.h"

#include "platCpu.h"
#include "platFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

tHostServices* stdCore_host = nullptr;

uint16_t stdCore_fpuSaved = 0;
uint16_t stdCore_fpuRoundUp = 0;
uint16_t stdCore_fpuRoundDown = 0;
uint16_t stdCore_fpuChop = 0;

namespace
{
bool started = false;

// Shared by the reporter and the formatted file write; the reporter's text is handed to a printer,
// which composes in the printers' own buffer, so the two never overlap.
char reportBuffer[1024];

// Precision control sits in bits 8-9 and rounding control in bits 10-11 of the x87 control word;
// the low byte holds the exception masks, which every derived word keeps.
constexpr uint16_t FPU_HIGH_ROUND_UP = 0x0B00;   // 64-bit precision, toward +infinity
constexpr uint16_t FPU_HIGH_ROUND_DOWN = 0x0700; // 64-bit precision, toward -infinity
constexpr uint16_t FPU_HIGH_CHOP = 0x0C00;       // 24-bit precision, toward zero

// The default slots' handles are the platform's open files.
tPlatFile* Stream(stdFile_t file)
{
    return reinterpret_cast<tPlatFile*>(file);
}

// Where the console printer's text goes until a console window registers itself.
void (*consoleWriter)(const char* text) = nullptr;
} // namespace

tHostServices* stdCore_InitHostServices(tHostServices* table)
{
    stdPlatform_FillHostServices(table);
    return table;
}

int stdCore_Startup(tHostServices* table)
{
    stdCore_host = table;
    if (!stdPlatform_Startup())
        return 0;
    stdCore_fpuSaved = platCpu_FpuControlWord();
    const uint16_t masks = stdCore_fpuSaved & 0x00FF;
    stdCore_fpuRoundUp = masks | FPU_HIGH_ROUND_UP;
    stdCore_fpuRoundDown = masks | FPU_HIGH_ROUND_DOWN;
    stdCore_fpuChop = masks | FPU_HIGH_CHOP;
    started = true;
    return 1;
}

void stdCore_Shutdown()
{
    platCpu_LoadFpuControlWord(stdCore_fpuSaved);
    started = false;
}

int stdCore_IsStarted()
{
    return started;
}

void stdCore_SetConsoleWriter(void (*writer)(const char* text))
{
    consoleWriter = writer;
}

int stdCore_Report(tPrintFn printer, const char* sourceFile, int line, const char* format, ...)
{
    if (!printer)
        return 0;
    const size_t size = sizeof reportBuffer;
    int used = std::snprintf(reportBuffer, size, "%s(%d): ", stdCore_FilePart(sourceFile ? sourceFile : ""), line);
    if (used < 0)
        used = 0;
    if (static_cast<size_t>(used) < size - 1)
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(reportBuffer + used, size - used, format, args);
        va_end(args);
    }
    reportBuffer[size - 1] = '\0';
    printer("%s", reportBuffer);
    return 0;
}

int stdCore_ConsolePrintf(const char* format, ...)
{
    char* text = stdPlatform_PrintBuffer();
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, STDPLATFORM_PRINT_BUFFER, format, args);
    va_end(args);
    if (consoleWriter)
        consoleWriter(text);
    else
        std::fputs(text, stderr);
    return STDPLATFORM_PRINT_BUFFER;
}

stdFile_t stdCore_FileOpen(const char* name, const char* mode)
{
    return reinterpret_cast<stdFile_t>(platFile_Open(name, mode));
}

int stdCore_FileClose(stdFile_t file)
{
    // A close that could not write the last buffered bytes is told: a writer's success depends on it.
    return platFile_Close(Stream(file));
}

size_t stdCore_FileRead(stdFile_t file, void* buffer, size_t count)
{
    return platFile_Read(Stream(file), buffer, count);
}

char* stdCore_FileGets(stdFile_t file, char* buffer, int size)
{
    return platFile_Gets(Stream(file), buffer, size);
}

size_t stdCore_FileWrite(stdFile_t file, const void* buffer, size_t count)
{
    return platFile_Write(Stream(file), buffer, count);
}

int stdCore_FileEof(stdFile_t file)
{
    return platFile_Eof(Stream(file));
}

long stdCore_FileTell(stdFile_t file)
{
    return platFile_Tell(Stream(file));
}

int stdCore_FileSeek(stdFile_t file, long offset, int origin)
{
    return platFile_Seek(Stream(file), offset, origin);
}

long stdCore_FileSize(const char* name)
{
    tPlatFile* file = platFile_Open(name, "rb");
    if (!file)
        return 0;
    long size = 0;
    if (platFile_Seek(file, 0, PLATFILE_SEEK_END) == 0)
        size = platFile_Tell(file);
    platFile_Close(file);
    return size < 0 ? 0 : size;
}

int stdCore_FilePrintf(stdFile_t file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(reportBuffer, sizeof reportBuffer, format, args);
    va_end(args);
    if (length > 0)
        platFile_Write(Stream(file), reportBuffer, std::min<size_t>(length, sizeof reportBuffer - 1));
    return 0;
}

// Wide text files hold 16-bit little-endian characters; a line ends after its newline character.
char16_t* stdCore_FileGetws(stdFile_t file, char16_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    int count = 0;
    while (count < size - 1)
    {
        const int c = platFile_GetWide(Stream(file));
        if (c < 0)
            break; // the end, or a lone trailing byte, which is no character
        buffer[count++] = static_cast<char16_t>(c);
        if (c == u'\n')
            break;
    }
    if (count == 0)
        return nullptr;
    buffer[count] = 0;
    return buffer;
}

const char* stdCore_FilePart(const char* path)
{
    return stdFnames_FilePart(path);
}

int stdCore_Log2(int n)
{
    int halvings = 0;
    while (n > 1)
    {
        n >>= 1;
        ++halvings;
    }
    return halvings;
}

int stdCore_LoadFilePrefix(const char* name, void* buffer, size_t n)
{
    stdFile_t file = stdCore_host->fileOpen(name, "rb");
    if (!file)
        return 0;
    stdCore_host->fileRead(file, buffer, n);
    stdCore_host->fileClose(file);
    return 1;
}

int stdCore_ReadByte(stdFile_t file)
{
    uint8_t byte = 0;
    stdCore_host->fileRead(file, &byte, 1);
    return byte;
}

size_t stdCore_WriteByte(stdFile_t file, int byte)
{
    const uint8_t value = static_cast<uint8_t>(byte);
    return stdCore_host->fileWrite(file, &value, 1);
}

const char* stdCore_CodeToName(int code, const tCodeName* table, int count)
{
    for (int i = 0; table && i < count; ++i)
        if (table[i].code == code)
            return table[i].text;
    return "Unknown Error";
}

void stdCore_Wait(float seconds)
{
    const uint32_t start = stdCore_host->getTimeMs();
    const uint32_t ticks = static_cast<uint32_t>(seconds * stdCore_host->ticksPerSecond + 0.5f);
    while (stdCore_host->getTimeMs() - start < ticks)
    {
    }
}

int stdCore_ReadConfigLine(void*, stdFile_t file, char* buffer, int size)
{
    while (stdCore_host->fileGets(file, buffer, size))
    {
        const char* p = buffer;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\n' || *p == '#' || *p == '\0')
            continue;
        size_t length = std::strlen(buffer);
        if (length > 0 && buffer[length - 1] == '\n')
            buffer[--length] = '\0';
        stdString_ToLower(buffer);
        return 1;
    }
    return 0;
}

// The debug blocks keep their length in a 16-byte prefix, so the payload stays aligned for any record.
namespace
{
constexpr size_t DEBUG_PREFIX = 16;
constexpr uint8_t DEBUG_FILL_NEW = 0xDD;
constexpr uint8_t DEBUG_FILL_FREED = 0xBB;
} // namespace

void* stdCore_DebugAlloc(size_t n)
{
    if (n > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(n + DEBUG_PREFIX));
    if (!block)
        return nullptr;
    const uint32_t length = static_cast<uint32_t>(n);
    std::memcpy(block, &length, sizeof length);
    std::memset(block + DEBUG_PREFIX, DEBUG_FILL_NEW, n);
    return block + DEBUG_PREFIX;
}

void stdCore_DebugFree(void* payload)
{
    if (!payload)
        return;
    auto* block = static_cast<uint8_t*>(payload) - DEBUG_PREFIX;
    uint32_t length;
    std::memcpy(&length, block, sizeof length);
    std::memset(block, DEBUG_FILL_FREED, DEBUG_PREFIX + length);
    std::free(block);
}

void* stdCore_DebugRealloc(void* payload, size_t n)
{
    if (!payload)
        return stdCore_DebugAlloc(n);
    if (n > UINT32_MAX)
        return nullptr;
    auto* block = static_cast<uint8_t*>(payload) - DEBUG_PREFIX;
    uint32_t oldLength;
    std::memcpy(&oldLength, block, sizeof oldLength);
    auto* grown = static_cast<uint8_t*>(std::realloc(block, n + DEBUG_PREFIX));
    if (!grown)
        return nullptr;
    const uint32_t length = static_cast<uint32_t>(n);
    std::memcpy(grown, &length, sizeof length);
    // Only the new tail is marked: the kept bytes are the caller's data.
    if (n > oldLength)
        std::memset(grown + DEBUG_PREFIX + oldLength, DEBUG_FILL_NEW, n - oldLength);
    return grown + DEBUG_PREFIX;
}

void stdCore_AssertPrint(const char* message, const char* sourceFile, int line)
{
    std::printf("[ASSERT] %s(%d): %s\n", stdCore_FilePart(sourceFile ? sourceFile : ""), line, message ? message : "");
}
