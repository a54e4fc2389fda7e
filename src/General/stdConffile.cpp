#include "stdConffile.h"

#include "stdCore.h"
#include "stdString.h"

#include <cstdio>
#include <cstring>

tConffileArgs stdConffile_args;
int stdConffile_lineNumber = 0;
char* stdConffile_line = nullptr;

namespace
{
constexpr const char* CONFFILE_DELIMITERS = ", \t\n\r";
constexpr const char* CONFFILE_PSEUDO_FILE = "none";
constexpr const char* CONFFILE_NOT_OPEN = "NOT_OPEN";

// Everything that belongs to one open input file. The line buffer, line number and tokens live in
// the exported globals while the file is current and are copied here while an inner file is open.
struct tConffileSaved
{
    char name[STDCONFFILE_NAME_SIZE];
    stdFile_t handle;
    int lineNumber;
    char* line;
    bool midLine;
    bool inComment;
    tConffileArgs args;
};

bool readerOpen = false;
stdFile_t readerHandle = 0;
char readerName[STDCONFFILE_NAME_SIZE];
// The last piece read did not end its physical line: the next piece continues it and is not counted
// as a line of its own.
bool readerMidLine = false;
// The rest of the current physical line is comment (a comment or a "#" longer than one piece).
bool readerInComment = false;

tConffileSaved stack[STDCONFFILE_MAX_DEPTH];
int depth = 0;

stdFile_t writeHandle = 0;
char writeName[STDCONFFILE_NAME_SIZE] = "NOT_OPEN";
char printBuffer[STDCONFFILE_PRINT_SIZE];

void SaveReader()
{
    tConffileSaved& saved = stack[depth++];
    std::memcpy(saved.name, readerName, sizeof saved.name);
    saved.handle = readerHandle;
    saved.lineNumber = stdConffile_lineNumber;
    saved.line = stdConffile_line;
    saved.midLine = readerMidLine;
    saved.inComment = readerInComment;
    saved.args = stdConffile_args;
}

void RestoreReader()
{
    const tConffileSaved& saved = stack[--depth];
    std::memcpy(readerName, saved.name, sizeof readerName);
    readerHandle = saved.handle;
    stdConffile_lineNumber = saved.lineNumber;
    stdConffile_line = saved.line;
    readerMidLine = saved.midLine;
    readerInComment = saved.inComment;
    stdConffile_args = saved.args;
    readerOpen = true;
}

bool IsCommentStart(char c)
{
    return c == ';' || c == '#' || c == '\n' || c == '\r' || c == '\0';
}
// A name is remembered whole or the file is not opened: a cut name would name another file.
bool NameFits(const char* name)
{
    if (std::strlen(name) < static_cast<size_t>(STDCONFFILE_NAME_SIZE)) return true;
    STD_REPORT(printError, "A file name longer than %d characters is refused: '%s'.\n",
               STDCONFFILE_NAME_SIZE - 1, name);
    return false;
}

} // namespace

int stdConffile_Open(const char* name)
{
    return stdConffile_OpenMode(name, "r");
}

int stdConffile_OpenMode(const char* name, const char* mode)
{
    if (!name || !mode || !NameFits(name)) return 0;
    const bool saved = readerOpen;
    if (saved)
    {
        if (depth >= STDCONFFILE_MAX_DEPTH) return 0;
        SaveReader();
    }

    stdFile_t handle = 0;
    if (std::strcmp(name, CONFFILE_PSEUDO_FILE) != 0)
    {
        handle = stdCore_host->fileOpen(name, mode);
        if (handle <= 0)
        {
            if (saved) RestoreReader();
            return 0;
        }
    }

    auto* line = static_cast<char*>(stdCore_host->alloc(STDCONFFILE_LINE_SIZE));
    if (!line)
    {
        STD_REPORT(printError, "Out of memory reading '%s'.\n", name);
        if (handle) stdCore_host->fileClose(handle);
        if (saved) RestoreReader();
        return 0;
    }
    line[0] = '\0';

    readerOpen = true;
    readerHandle = handle;
    stdString_SafeCopy(readerName, name, sizeof readerName);
    readerMidLine = false;
    readerInComment = false;
    stdConffile_line = line;
    stdConffile_lineNumber = 0;
    stdConffile_args.count = 0;
    return 1;
}

void stdConffile_Close()
{
    if (!readerOpen) return;
    if (readerHandle) stdCore_host->fileClose(readerHandle);
    stdCore_host->free(stdConffile_line);
    readerHandle = 0;
    if (depth > 0)
    {
        RestoreReader();
        return;
    }
    readerOpen = false;
    readerName[0] = '\0';
    readerMidLine = false;
    readerInComment = false;
    stdConffile_line = nullptr;
    stdConffile_lineNumber = 0;
    stdConffile_args.count = 0;
}

int stdConffile_ReadLine()
{
    if (!readerOpen || !readerHandle) return 0;
    char* const buffer = stdConffile_line;
    size_t pos = 0; // where the next piece goes: past the part of a continued line already read

    while (STDCONFFILE_LINE_SIZE - pos > 1)
    {
        const int room = static_cast<int>(STDCONFFILE_LINE_SIZE - pos);
        char* piece = buffer + pos;
        if (!stdCore_host->fileGets(readerHandle, piece, room))
        {
            // A continued line that meets the end of the file is still a line.
            if (pos > 0)
            {
                buffer[pos] = '\0';
                return 1;
            }
            return 0;
        }
        if (!readerMidLine) ++stdConffile_lineNumber;
        size_t length = std::strlen(piece);
        const bool endsLine = length > 0 && piece[length - 1] == '\n';
        readerMidLine = !endsLine;

        // The rest of an over-long comment is still comment.
        if (readerInComment || IsCommentStart(piece[0]))
        {
            readerInComment = !endsLine;
            piece[0] = '\0';
            continue;
        }

        char* hash = std::strchr(piece, '#');
        if (hash)
        {
            *hash = '\0';
            length = static_cast<size_t>(hash - piece);
            readerInComment = !endsLine;
        }
        stdString_ToLower(piece);

        // Without a "#" cut the piece may end in its line end; a backslash right before it continues
        // the line on the next one.
        if (!hash && endsLine)
        {
            --length;
            if (length > 0 && piece[length - 1] == '\r') --length;
            piece[length] = '\0';
            if (length > 0 && piece[length - 1] == '\\')
            {
                pos += length - 1;
                buffer[pos] = '\0';
                continue;
            }
        }
        return 1;
    }
    // The buffer is full: what came so far is the line, the rest comes with the next read.
    return 1;
}

int stdConffile_ParseArgs(char* text)
{
    stdConffile_args.count = 0;
    if (!text) return 0;
    char* p = text;
    while (stdConffile_args.count < STDCONFFILE_MAX_ARGS)
    {
        p += std::strspn(p, CONFFILE_DELIMITERS);
        if (!*p) break;
        char* token = p;
        p += std::strcspn(p, CONFFILE_DELIMITERS);
        if (*p) *p++ = '\0';
        tConffileArg& arg = stdConffile_args.args[stdConffile_args.count++];
        arg.key = token;
        arg.value = token;
        if (char* equals = std::strchr(token, '='))
        {
            *equals = '\0';
            arg.value = equals + 1;
        }
    }
    return stdConffile_args.count;
}

int stdConffile_ReadArgs()
{
    while (stdConffile_ReadLine())
        if (stdConffile_ParseArgs(stdConffile_line) > 0) return 1;
    return 0;
}

int stdConffile_Read(void* buffer, size_t n)
{
    if (!readerOpen || !readerHandle) return 0;
    if (n == 0) return 1;
    if (!buffer) return 0;
    return stdCore_host->fileRead(readerHandle, buffer, n) == n ? 1 : 0;
}

size_t stdConffile_BytesLeft()
{
    if (!readerOpen || !readerHandle) return 0;
    const long here = stdCore_host->fileTell(readerHandle);
    if (here < 0 || stdCore_host->fileSeek(readerHandle, 0, SEEK_END) != 0) return 0;
    const long end = stdCore_host->fileTell(readerHandle);
    // Back to where the next line starts, whatever the end told us.
    if (stdCore_host->fileSeek(readerHandle, here, SEEK_SET) != 0) return 0;
    return end > here ? static_cast<size_t>(end - here) : 0;
}

int stdConffile_CountFits(long long count, size_t minBytes)
{
    if (count < 0) return 0;
    if (count == 0) return 1;
    const size_t per = minBytes ? minBytes : 1;
    return static_cast<unsigned long long>(count) <= stdConffile_BytesLeft() / per ? 1 : 0;
}

stdFile_t stdConffile_GetFileHandle()
{
    return readerOpen ? readerHandle : 0;
}

const char* stdConffile_GetFileName()
{
    return readerOpen ? readerName : "";
}

int stdConffile_GetDepth()
{
    return depth;
}

int stdConffile_OpenWrite(const char* name)
{
    if (writeHandle || !name || !NameFits(name)) return 0;
    stdFile_t handle = stdCore_host->fileOpen(name, "wb");
    if (handle <= 0) return 0;
    writeHandle = handle;
    stdString_SafeCopy(writeName, name, sizeof writeName);
    return 1;
}

void stdConffile_CloseWrite()
{
    if (!writeHandle) return;
    stdCore_host->fileClose(writeHandle);
    writeHandle = 0;
    stdString_SafeCopy(writeName, CONFFILE_NOT_OPEN, sizeof writeName);
}

int stdConffile_CloseWriteChecked()
{
    if (!writeHandle) return 0;
    const int result = stdCore_host->fileClose(writeHandle);
    writeHandle = 0;
    stdString_SafeCopy(writeName, CONFFILE_NOT_OPEN, sizeof writeName);
    return result == 0 ? 1 : 0;
}

const char* stdConffile_GetWriteName()
{
    return writeName;
}

int stdConffile_Write(const void* data, size_t n)
{
    if (!writeHandle || !data) return 0;
    return stdCore_host->fileWrite(writeHandle, data, n) == n ? 1 : 0;
}

int stdConffile_WriteString(const char* text)
{
    if (!text) return 0;
    return stdConffile_Write(text, std::strlen(text));
}

int stdConffile_PrintfArgs(const char* format, const tFmtArg* args, size_t count)
{
    if (!writeHandle || !format) return 0;
    const int needed = stdFmt_FormatArgs(printBuffer, sizeof printBuffer, format, args, count);
    if (needed < 0) return 0;
    if (static_cast<size_t>(needed) < sizeof printBuffer)
        return stdConffile_Write(printBuffer, static_cast<size_t>(needed));

    // Too long for the buffer: written whole from a block of its own rather than cut.
    const size_t size = static_cast<size_t>(needed) + 1;
    auto* text = static_cast<char*>(stdCore_host->alloc(size));
    if (!text)
    {
        stdConffile_Write(printBuffer, sizeof printBuffer - 1);
        return 0;
    }
    stdFmt_FormatArgs(text, size, format, args, count);
    const int result = stdConffile_Write(text, static_cast<size_t>(needed));
    stdCore_host->free(text);
    return result;
}
