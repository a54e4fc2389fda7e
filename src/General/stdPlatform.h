#pragma once
// The host's defaults for the host-services table: the debugger printer, the assert handler and
// the slots that stdCore does not provide itself.

#include "stdHostServices.h"

#include <cstddef>

int stdPlatform_Startup();
void stdPlatform_FillHostServices(tHostServices* table);

int stdPlatform_DebugPrintf(const char* format, ...) OZ_PRINTF(1, 2);
OZ_NORETURN void stdPlatform_Assert(const char* message, const char* sourceFile, int line);
void stdPlatform_FormatTime(char* buffer, size_t size);

// The printers' shared 1024-byte text buffer (the debugger printer and the console printer).
constexpr int STDPLATFORM_PRINT_BUFFER = 1024;
char* stdPlatform_PrintBuffer();
