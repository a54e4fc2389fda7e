#pragma once
// The general library's core: start-up and shutdown, the floating-point control words the
// rasterisers are specified against, the default file slots, the error reporter and small helpers.

#include "stdHostServices.h"

#include <cstdint>

// The table given to stdCore_Startup; every std module calls through it.
extern tHostServices* stdCore_host;

// The x87 control word found at start-up, and the three derived from it. Conversions here are done
// by the explicit helpers of stdFloat.h, so nothing loads these into hardware any more; they are
// kept because their documented relations are part of the render library's contract.
extern uint16_t stdCore_fpuSaved;
extern uint16_t stdCore_fpuRoundUp;   // extended precision, round toward +infinity
extern uint16_t stdCore_fpuRoundDown; // extended precision, round toward -infinity
extern uint16_t stdCore_fpuChop;      // single precision, round toward zero

tHostServices* stdCore_InitHostServices(tHostServices* table);
int stdCore_Startup(tHostServices* table);
void stdCore_Shutdown();
int stdCore_IsStarted();

// "file(line): message" through the given printer; nothing when the printer is null. Returns 0.
int stdCore_Report(tPrintFn printer, const char* sourceFile, int line, const char* format, ...) OZ_PRINTF(4, 5);
int stdCore_ConsolePrintf(const char* format, ...) OZ_PRINTF(1, 2);
// The console window registers where the console printer writes; standard error until then.
void stdCore_SetConsoleWriter(void (*writer)(const char* text));

// Reports through a print slot with the caller's own file and line.
#define STD_REPORT(slot, ...) stdCore_Report(stdCore_host->slot, __FILE__, __LINE__, __VA_ARGS__)

// Default file slots: buffered standard streams.
stdFile_t stdCore_FileOpen(const char* name, const char* mode);
int stdCore_FileClose(stdFile_t file);
size_t stdCore_FileRead(stdFile_t file, void* buffer, size_t count);
char* stdCore_FileGets(stdFile_t file, char* buffer, int size);
size_t stdCore_FileWrite(stdFile_t file, const void* buffer, size_t count);
int stdCore_FileEof(stdFile_t file);
long stdCore_FileTell(stdFile_t file);
int stdCore_FileSeek(stdFile_t file, long offset, int origin);
long stdCore_FileSize(const char* name);
int stdCore_FilePrintf(stdFile_t file, const char* format, ...) OZ_PRINTF(2, 3);
char16_t* stdCore_FileGetws(stdFile_t file, char16_t* buffer, int size);

struct tCodeName
{
    int code;
    const char* text;
};

// The same as stdFnames_FilePart, which it forwards to: the text after the last `\` or `/`.
const char* stdCore_FilePart(const char* path);
int stdCore_Log2(int n);
int stdCore_LoadFilePrefix(const char* name, void* buffer, size_t n);
int stdCore_ReadByte(stdFile_t file);
size_t stdCore_WriteByte(stdFile_t file, int byte);
const char* stdCore_CodeToName(int code, const tCodeName* table, int count);
void stdCore_Wait(float seconds);
int stdCore_ReadConfigLine(void* ignored, stdFile_t file, char* buffer, int size);
void* stdCore_DebugAlloc(size_t n);
void stdCore_DebugFree(void* block);
void* stdCore_DebugRealloc(void* block, size_t n);
void stdCore_AssertPrint(const char* message, const char* sourceFile, int line);
