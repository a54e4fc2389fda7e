/*
 * Gives each printer slot a plain function that formats its text and appends it to a static
 * string. The strings belong to the process, not to one host, so making or destroying any TestHost
 * empties them for all.
 */
#include "support/testHost.h"

#include "stdCore.h"

#include <cstdarg>
#include <cstdio>

std::string TestHost::messages, TestHost::warnings, TestHost::errors, TestHost::debug;

namespace
{
void Append(std::string& into, const char* format, va_list args)
{
    // Longer output is cut to 4095 characters plus the terminator, so a test cannot match text
    // beyond that.
    char text[4096];
    vsnprintf(text, sizeof text, format, args);
    into += text;
}

#define OZ_CAPTURE(name, into)                                                                               \
    int name(const char* format, ...)                                                                        \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        Append(TestHost::into, format, args);                                                                \
        va_end(args);                                                                                        \
        return 1;                                                                                            \
    }
OZ_CAPTURE(CaptureMessage, messages)
OZ_CAPTURE(CaptureWarning, warnings)
OZ_CAPTURE(CaptureError, errors)
OZ_CAPTURE(CaptureDebug, debug)
#undef OZ_CAPTURE
} // namespace

TestHost::TestHost()
{
    // The defaults go in first; filled in later, they would replace the capturing printers.
    stdCore_InitHostServices(&table);
    table.printMessage = CaptureMessage;
    // Status text joins the messages, in call order.
    table.printStatus = CaptureMessage;
    table.printWarning = CaptureWarning;
    table.printError = CaptureError;
    table.printDebug = CaptureDebug;
    stdCore_Startup(&table);
    // Drops anything printed during startup, so a test begins with empty strings.
    Clear();
}

TestHost::~TestHost()
{
    // Shutdown runs before the clear, so its own output is dropped too.
    stdCore_Shutdown();
    Clear();
}

void TestHost::Clear()
{
    messages.clear();
    warnings.clear();
    errors.clear();
    debug.clear();
}
