#include "platConsole.h"

#include "platTest.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace
{
// Bytes read but not yet ended by a line feed; a line longer than this keeps its start only.
constexpr size_t PARTIAL_LIMIT = 4096;

std::string partial;
bool ended;
std::deque<std::string> lines;
bool injecting; // a test feeds the input: the process's own standard input is left alone

void TakeBytes(const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const char c = bytes[i];
        if (c == '\n')
        {
            if (!partial.empty() && partial.back() == '\r') partial.pop_back();
            lines.push_back(partial);
            partial.clear();
        }
        else if (partial.size() < PARTIAL_LIMIT)
            partial.push_back(c); // the tail of an over-long line is dropped up to its line feed
    }
}

void Poll()
{
    if (ended || injecting) return;
    for (;;)
    {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 0);
        if (ready <= 0) return;
        if (pfd.revents & (POLLNVAL | POLLERR))
        {
            ended = true;
            return;
        }
        if (!(pfd.revents & (POLLIN | POLLHUP))) return;
        char bytes[512];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0)
        {
            // The end of the input (or an error) ends the reading; a last line without its line
            // feed still counts.
            if (!partial.empty()) TakeBytes("\n", 1);
            ended = true;
            return;
        }
        TakeBytes(bytes, static_cast<size_t>(got));
        if (static_cast<size_t>(got) < sizeof bytes) return;
    }
}
} // namespace

int platConsole_IsTerminal()
{
    return ::isatty(STDERR_FILENO) ? 1 : 0;
}

void platConsole_Write(const char* text)
{
    std::fputs(text, stderr);
}

void platConsole_Print(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

int platConsole_ReadLine(char* out, int size)
{
    Poll();
    if (lines.empty() || !out || size <= 0) return 0;
    const std::string line = std::move(lines.front());
    lines.pop_front();
    const size_t n = line.size() < static_cast<size_t>(size - 1) ? line.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, line.data(), n);
    out[n] = '\0';
    return 1;
}

void platTest_InjectConsoleInput(const char* bytes)
{
    if (!bytes)
    {
        // Back to the process's own standard input.
        injecting = false;
        ended = false;
        lines.clear();
        partial.clear();
        return;
    }
    if (!injecting)
    {
        lines.clear();
        partial.clear();
    }
    injecting = true;
    TakeBytes(bytes, std::strlen(bytes));
}

void platTest_EndConsoleInput()
{
    injecting = true;
    if (!partial.empty()) TakeBytes("\n", 1);
    ended = true;
}
