#include "stdString.h"

#include "stdCore.h"

#include <cstring>
#include <string>

namespace
{

void* HostAlloc(size_t bytes)
{
    return stdCore_host && stdCore_host->alloc ? stdCore_host->alloc(bytes) : nullptr;
}

bool HostFileExists(const char* name)
{
    if (!stdCore_host || !stdCore_host->fileOpen) return false;
    const stdFile_t file = stdCore_host->fileOpen(name, "r");
    if (!file) return false;
    if (stdCore_host->fileClose) stdCore_host->fileClose(file);
    return true;
}

} // namespace

char* stdString_Dup(const char* text)
{
    if (!text) return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(HostAlloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

int stdString_FormatArgs(char* buffer, size_t size, const char* format, const tFmtArg* args, size_t count)
{
    if (!buffer || size == 0) return -1;
    const int wanted = stdFmt_FormatArgs(buffer, size, format, args, count);
    buffer[size - 1] = 0;
    return static_cast<size_t>(wanted) >= size ? -1 : wanted;
}

int stdString_SafeCopy(char* dest, const char* source, size_t size)
{
    if (!dest || size == 0) return 0;
    size_t n = 0;
    if (source)
        while (n < size - 1 && source[n])
        {
            dest[n] = source[n];
            ++n;
        }
    dest[n] = 0;
    return !source || source[n] == 0;
}

const char* stdString_NextToken(const char* text, char* buffer, size_t size, const char* delimiters)
{
    if (buffer && size > 0) buffer[0] = 0;
    if (!text) return nullptr;
    const char* set = delimiters ? delimiters : "";
    text += std::strspn(text, set);
    const size_t length = std::strcspn(text, set);
    if (buffer && size > 0)
    {
        const size_t kept = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, kept);
        buffer[kept] = 0;
    }
    return text[length] ? text + length : nullptr;
}

const char* stdString_QuotedToken(const char* text, char* buffer, size_t size)
{
    if (buffer && size > 0) buffer[0] = 0;
    const char* open = text ? std::strchr(text, '"') : nullptr;
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) return nullptr;
    if (buffer && size > 0)
    {
        const size_t length = static_cast<size_t>(close - open - 1);
        const size_t kept = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, open + 1, kept);
        buffer[kept] = 0;
    }
    return close + 1;
}

size_t stdString_CharToWide(char16_t* dest, const char* source, size_t n)
{
    if (!dest || !source) return 0;
    size_t i = 0;
    for (; i < n && source[i]; ++i)
        dest[i] = static_cast<unsigned char>(source[i]);
    if (i < n) dest[i] = 0;
    return i;
}

size_t stdString_WideToChar(char* dest, const char16_t* source, size_t n)
{
    if (!dest || !source) return 0;
    size_t i = 0;
    for (; i < n && source[i]; ++i)
        dest[i] = source[i] > 255 ? '?' : static_cast<char>(source[i]);
    if (i < n) dest[i] = 0;
    return i;
}

char16_t* stdString_NewWide(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char16_t* wide = static_cast<char16_t*>(HostAlloc((length + 1) * sizeof(char16_t)));
    if (wide) stdString_CharToWide(wide, text, length + 1);
    return wide;
}

char* stdString_NewNarrow(const char16_t* text)
{
    if (!text) return nullptr;
    size_t length = 0;
    while (text[length])
        ++length;
    char* narrow = static_cast<char*>(HostAlloc(length + 1));
    if (narrow) stdString_WideToChar(narrow, text, length + 1);
    return narrow;
}

void stdString_WideDelete(char16_t* text, size_t index, size_t count)
{
    if (!text) return;
    size_t length = 0;
    while (text[length])
        ++length;
    if (index >= length) return;
    if (count > length - index) count = length - index;
    // The terminator moves with the tail.
    std::memmove(text + index, text + index + count, (length - index - count + 1) * sizeof(char16_t));
}

void stdString_WideInsert(char16_t* text, size_t capacity, size_t index, const char16_t* insert)
{
    if (!text || capacity == 0) return;
    const size_t last = capacity - 1;
    size_t length = 0;
    while (length < last && text[length])
        ++length;
    if (index > length) index = length;

    size_t insertLength = 0;
    if (insert)
        while (insertLength < last - index && insert[insertLength])
            ++insertLength;

    const size_t tail = length - index;
    const size_t tailRoom = last - index - insertLength;
    const size_t tailKept = tail < tailRoom ? tail : tailRoom;
    std::memmove(text + index + insertLength, text + index, tailKept * sizeof(char16_t));
    std::memcpy(text + index, insert ? insert : u"", insertLength * sizeof(char16_t));
    text[index + insertLength + tailKept] = 0;
    text[last] = 0;
}

char* stdString_ToLower(char* text)
{
    if (text)
        for (char* c = text; *c; ++c)
            *c = stdString_LowerChar(*c);
    return text;
}

bool stdString_SameBlind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (stdString_LowerChar(a[i]) != stdString_LowerChar(b[i])) return false;
    return true;
}

bool stdString_SameBlindField(const char* a, const char* b, size_t n)
{
    return stdString_SameBlind({a, strnlen(a, n)}, {b, strnlen(b, n)});
}

int stdString_FileExists(const char* name)
{
    return name && *name && HostFileExists(name) ? 1 : 0;
}

int stdString_FindFileInPathList(char* result, size_t size, const char* name, const char* folders)
{
    if (result && size > 0) result[0] = 0;
    if (!result || size == 0 || !name || !folders) return 0;

    const size_t nameLength = std::strlen(name);
    for (const char* element = folders; element;)
    {
        const char* end = std::strchr(element, ';');
        const char* next = end ? end + 1 : nullptr;
        if (!end) end = element + std::strlen(element);
        while (element < end && (*element == ' ' || *element == '\t'))
            ++element;

        // Every folder is taken whole, however long: a cut one would name another folder.
        const size_t folderLength = static_cast<size_t>(end - element);
        if (folderLength > 0)
        {
            const bool needSeparator = element[folderLength - 1] != '\\';
            std::string path(element, folderLength);
            if (needSeparator) path += '\\';
            path.append(name, nameLength);
            if (HostFileExists(path.c_str()))
            {
                // A cut name would point somewhere else: report it as not found instead.
                if (path.size() >= size) return 0;
                std::memcpy(result, path.c_str(), path.size() + 1);
                return 1;
            }
        }
        element = next;
    }
    return 0;
}
