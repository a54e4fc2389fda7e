/*
 * Keeps a table of named commands, runs typed lines against it, and sends text to a display
 * callback or, without one, to a ring of recent lines. Startup allocates the lookup and must
 * succeed before commands can be registered or run. A line enters through vornConsole_Exec, which
 * splits off the first word, finds its entry by hash and calls the handler with the rest. Printed
 * text, the help list included, goes through vornConsole_Print. The log has its own open and
 * close, and Startup and Shutdown leave it as it is.
 */
#include "vornConsole.h"

#include "vornDevCmd.h"

#include "vornSound.h"

#include "stdCore.h"
#include "stdHashTable.h"
#include "stdSound.h"
#include "stdString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* SEPARATORS = ", \t\n\r";

bool started;
std::vector<vornConsoleCommand> commands;
int capacity;
tHashTable* lookup;
vornConsolePrintFn printOutput;
vornConsoleShowFn showOutput;

struct LogLine
{
    char text[VORNCONSOLE_LINE_SIZE];
    uint32_t timeMs;
};
std::vector<LogLine> log;
// Ring positions. Equal oldest and newest mean an empty log, so the slot at oldest holds no
// readable line and a ring of 16 slots gives back at most 15.
int oldest, newest, display;
bool logOpen;
tSoundBuffer* alert;

void AppendLog(const char* text)
{
    if (!logOpen || log.empty()) return;
    const int count = static_cast<int>(log.size());
    // Advances before writing, so the first line lands in slot 1. With 4 slots the fourth line
    // wraps newest to 0, meets oldest and pushes it to 1, which leaves 3 readable lines.
    newest = (newest + 1) % count;
    if (newest == oldest) oldest = (oldest + 1) % count;
    stdString_SafeCopy(log[newest].text, text, VORNCONSOLE_LINE_SIZE);
    log[newest].timeMs = stdCore_host ? stdCore_host->getTimeMs() : 0;
}

bool IsSeparator(char c, const char* set)
{
    // strchr also matches the terminator of the set, so the zero character is ruled out first;
    // otherwise the skipping loops in vornConsole_Exec would run past the end of the line.
    return c && std::strchr(set, c);
}
} // namespace

int vornConsole_Startup(int maxCommands)
{
    if (started || maxCommands <= 0) return 0;
    lookup = stdHashTable_New(maxCommands * 2);
    if (!lookup) return 0;
    commands.clear();
    commands.reserve(static_cast<size_t>(maxCommands));
    capacity = maxCommands;
    // Set before the developer commands register, because vornConsole_RegisterCommand refuses
    // until then.
    started = true;
    vornDevCmd_Register();
    // A missing alert sound only leaves the important messages silent.
    alert = vornSound_LoadBuffer(VORNCONSOLE_ALERT_SOUND);
    if (alert) stdSound_BufferSetVolume(alert, VORNCONSOLE_ALERT_VOLUME);
    return 1;
}

void vornConsole_Shutdown()
{
    if (lookup) stdHashTable_Free(lookup);
    lookup = nullptr;
    commands.clear();
    commands.shrink_to_fit();
    capacity = 0;
    printOutput = nullptr;
    showOutput = nullptr;
    if (alert) stdSound_BufferRelease(alert);
    alert = nullptr;
    started = false;
}

int vornConsole_PlayAlert()
{
    if (!alert) return 0;
    // Stopping rewinds: an alert already sounding starts again from its beginning.
    stdSound_BufferStop(alert);
    return stdSound_BufferPlay(alert, 0);
}

int vornConsole_IsStarted()
{
    return started ? 1 : 0;
}

int vornConsole_RegisterCommand(vornConsoleHandler handler, const char* name, int data)
{
    if (!started || !name || static_cast<int>(commands.size()) >= capacity) return 0;
    // The lookup keeps pointers to the names: the entries never move (capacity is reserved).
    vornConsoleCommand& entry = commands.emplace_back();
    stdString_SafeCopy(entry.name, name, sizeof entry.name);
    entry.handler = handler;
    entry.data = data;
    // A repeated name still takes a slot, is counted and shows in the help list; only the lookup
    // passes over it.
    if (!stdHashTable_Find(lookup, entry.name)) stdHashTable_Add(lookup, entry.name, &entry);
    return 1;
}

int vornConsole_GetCommandCount()
{
    return static_cast<int>(commands.size());
}

const vornConsoleCommand* vornConsole_GetCommand(int index)
{
    return index >= 0 && index < static_cast<int>(commands.size()) ? &commands[static_cast<size_t>(index)] : nullptr;
}

int vornConsole_SetDisplayCallbacks(vornConsolePrintFn print, vornConsoleShowFn show)
{
    printOutput = print;
    showOutput = show;
    return 1;
}

int vornConsole_HasDisplay()
{
    return printOutput && showOutput ? 1 : 0;
}

// Lower-casing covers the arguments too, so handlers do not see the case as typed. For "  Give 10,
// 20\r\n" the word is "give" and the arguments are "10, 20"; a second space after the word would
// stay at the front of the arguments.
int vornConsole_Exec(const char* line)
{
    if (!started || !line) return 0;
    // Lower-cased in a copy of our own: the caller's line may be a literal or its own edit buffer.
    char buffer[VORNCONSOLE_EXEC_SIZE];
    stdString_SafeCopy(buffer, line, sizeof buffer);
    for (char* c = buffer; *c; ++c)
        *c = stdString_LowerChar(*c);

    char* token = buffer;
    while (IsSeparator(*token, SEPARATORS))
        ++token;
    if (!*token) return 0;
    char* end = token;
    while (*end && !IsSeparator(*end, SEPARATORS))
        ++end;
    // The rest of the line, up to its line end, after the one separator that ended the word.
    char* args = nullptr;
    if (*end)
    {
        *end = '\0';
        args = end + 1;
        while (IsSeparator(*args, "\n\r"))
            ++args;
        char* stop = args;
        while (*stop && !IsSeparator(*stop, "\n\r"))
            ++stop;
        *stop = '\0';
        if (!*args) args = nullptr;
    }

    auto* command = static_cast<vornConsoleCommand*>(stdHashTable_Find(lookup, token));
    if (!command)
    {
        vornConsole_Printf("Console command %s not recognized.", token);
        return 0;
    }
    // An entry without a handler still counts as run.
    if (command->handler) command->handler(command, args);
    return 1;
}

void vornConsole_Print(const char* text)
{
    if (!text) return;
    if (printOutput)
        printOutput(text);
    else
        AppendLog(text);
}

void vornConsole_Printf(const char* format, ...)
{
    char text[VORNCONSOLE_EXEC_SIZE];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters here, and AppendLog cuts it again to 127.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vornConsole_Print(text);
}

void vornConsole_ShowMessage(const char16_t* text)
{
    if (showOutput && text) showOutput(text);
}

void vornConsole_OpenLog(int lines)
{
    // Reopening discards the earlier lines. A count of zero or less gives an empty ring, which
    // AppendLog and vornConsole_GetLogLine test for before they divide by its size.
    log.assign(static_cast<size_t>(lines > 0 ? lines : 0), LogLine{});
    oldest = newest = display = 0;
    logOpen = true;
}

void vornConsole_CloseLog()
{
    logOpen = false;
}

void vornConsole_UpdateLog()
{
    display = newest;
}

const char* vornConsole_GetLogLine(int age, uint32_t* timeMs)
{
    const int count = static_cast<int>(log.size());
    if (!logOpen || count == 0 || age < 0) return nullptr;
    // The lines written lie after oldest up to newest (slot 0 is never written before the ring wraps).
    const int used = (newest - oldest + count) % count;
    if (age >= used) return nullptr;
    const LogLine& line = log[static_cast<size_t>((newest - age + count) % count)];
    if (timeMs) *timeMs = line.timeMs;
    return line.text;
}

int vornConsole_Help(vornConsoleCommand*, const char*)
{
    vornConsole_Print("The following commands are available:");
    constexpr int PER_LINE = 5;
    constexpr size_t LINE_LIMIT = 80; // a long name may not push the line past the console's width
    char text[LINE_LIMIT + 1] = "";
    int onLine = 0;
    for (const vornConsoleCommand& entry : commands)
    {
        char column[VORNCONSOLE_NAME_SIZE + 1];
        std::snprintf(column, sizeof column, "%-15s", entry.name);
        const size_t used = std::strlen(text);
        // Five padded columns make 75 characters, which fits. A name of 15 or more characters gets
        // no gap after it and lengthens the line, so the copy is given only the room left in text.
        stdString_SafeCopy(text + used, column, sizeof text - used);
        if (++onLine == PER_LINE)
        {
            vornConsole_Print(text);
            text[0] = '\0';
            onLine = 0;
        }
    }
    // Twelve commands give two full lines and this last one with two names.
    if (onLine) vornConsole_Print(text);
    return 1;
}
