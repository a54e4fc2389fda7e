#pragma once
// The host-services table: the one door through which every module reaches printing, assertions,
// memory, the clock and files. The game start-up fills it with the platform defaults, reroutes the
// printers, and the resource layer later swaps the eleven file slots for archive-aware ones.

#include <cstddef>
#include <cstdint>

#define OZ_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
// The assert slot never returns. The standard attribute cannot mark a function pointer, so the slot
// and every handler installed in it carry the compilers' own, which is part of the type.
#define OZ_NORETURN __attribute__((noreturn))

// A file handle is an opaque non-zero word; whoever installs the file slots decides what it means.
using stdFile_t = intptr_t;

// Printers take a printf format; the compiler checks every literal format against its arguments.
typedef int (*tPrintFn)(const char* format, ...) OZ_PRINTF(1, 2);
typedef int (*tFilePrintFn)(stdFile_t file, const char* format, ...) OZ_PRINTF(2, 3);

struct tHostServices
{
    float ticksPerSecond;
    tPrintFn printMessage;
    tPrintFn printStatus;
    tPrintFn printWarning;
    tPrintFn printError;
    tPrintFn printDebug; // may be null: callers test it before every use
    void (*assertFail)(const char* message, const char* sourceFile, int line) OZ_NORETURN;
    intptr_t reserved;

    void* (*alloc)(size_t size);
    void (*free)(void* block);
    void* (*realloc)(void* block, size_t size);
    uint32_t (*getTimeMs)();

    stdFile_t (*fileOpen)(const char* name, const char* mode);
    int (*fileClose)(stdFile_t file);
    size_t (*fileRead)(stdFile_t file, void* buffer, size_t count);
    char* (*fileGets)(stdFile_t file, char* buffer, int size);
    size_t (*fileWrite)(stdFile_t file, const void* buffer, size_t count);
    int (*fileEof)(stdFile_t file);
    long (*fileTell)(stdFile_t file);
    int (*fileSeek)(stdFile_t file, long offset, int origin);
    long (*fileSize)(const char* name);
    tFilePrintFn filePrintf;
    char16_t* (*fileGetws)(stdFile_t file, char16_t* buffer, int size);

    // Movable-memory slots: nothing in the system calls them; they exist for a host that needs them.
    intptr_t (*handleAlloc)(size_t size);
    void (*handleFree)(intptr_t handle);
    intptr_t (*handleRealloc)(intptr_t handle, size_t size);
    void* (*handleLock)(intptr_t handle);
    void (*handleUnlock)(intptr_t handle);
};

// File seek origins, as the file slots take them.
constexpr int STDFILE_SEEK_SET = 0;
constexpr int STDFILE_SEEK_CUR = 1;
constexpr int STDFILE_SEEK_END = 2;
