/*
 * Path-name helpers that scan a path for its separators and last dot, then return a pointer into
 * it, edit it in place or write a cut copy to a caller's buffer. stdFnames_FilePart isolates the
 * part after the last separator and stdFnames_FindExtension searches only there, so the extension
 * functions agree on which dot counts. The copying and joining functions pass their text through
 * CopyCut and AppendCut, which keep results terminated within the given size. No state is kept
 * between calls.
 */
#include "stdFnames.h"

#include "platFile.h"

#include <cstring>

namespace
{
// Copies at most size - 1 of the n characters and a terminator.
void CopyCut(char* buffer, size_t size, const char* text, size_t n)
{
    // The size must be at least 1, since 0 would wrap to a huge limit; callers check this first.
    // With size 4 and the six characters of "abcdef", n becomes 3 and the buffer holds "abc".
    if (n > size - 1) n = size - 1;
    std::memmove(buffer, text, n);
    buffer[n] = '\0';
}

// The length of a text, looking no further than `size` characters.
size_t BoundedLength(const char* text, size_t size)
{
    const void* end = std::memchr(text, '\0', size);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size;
}

// Appends within the size; a buffer that is already full (or unterminated within it) is left alone.
void AppendCut(char* buffer, size_t size, const char* text)
{
    const size_t used = BoundedLength(buffer, size);
    if (!text || used >= size) return;
    CopyCut(buffer + used, size - used, text, std::strlen(text));
}

char* LastDotOfFilePart(char* path)
{
    // Goes through an offset to turn the const result into a writable pointer: in "a\b.c" the
    // extension starts at 4, so the dot is at 3.
    const char* extension = stdFnames_FindExtension(path);
    return extension ? path + (extension - path) - 1 : nullptr;
}
} // namespace

const char* stdFnames_FilePart(const char* path)
{
    if (!path) return nullptr;
    // A path ending in a separator gives the empty text at its terminator, not null.
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (platFile_IsSeparator(*p)) part = p + 1;
    return part;
}

const char* stdFnames_FindExtension(const char* path)
{
    const char* part = stdFnames_FilePart(path);
    if (!part) return nullptr;
    // "name." has an extension, the empty text after its dot, so the result is not null; ".cfg"
    // counts as extension "cfg" with an empty stem.
    const char* dot = std::strrchr(part, '.');
    return dot ? dot + 1 : nullptr;
}

int stdFnames_AddExtension(char* path, size_t size, const char* extension)
{
    if (!path || !extension || stdFnames_FindExtension(path)) return 0;
    const size_t length = std::strlen(path);
    // The 1 is the dot, and >= leaves room for the terminator: "map" with "gob" makes 7
    // characters, so size 8 is enough and 7 is refused.
    if (length + 1 + std::strlen(extension) >= size) return 0;
    path[length] = '.';
    std::strcpy(path + length + 1, extension);
    return 1;
}

void stdFnames_StripExtension(char* path)
{
    if (char* dot = path ? LastDotOfFilePart(path) : nullptr) *dot = '\0';
}

char* stdFnames_CutAfterDot(char* path)
{
    char* dot = path ? LastDotOfFilePart(path) : nullptr;
    if (!dot) return nullptr;
    dot[1] = '\0';
    return dot + 1;
}

int stdFnames_ChangeExtension(char* path, size_t size, const char* extension)
{
    if (!path || !extension) return 0;
    const char* dot = LastDotOfFilePart(path);
    // Without a dot the stem is the whole path, so the extension is simply appended. The old one
    // stays until the size test passes, which is what keeps a refused path unchanged.
    const size_t stem = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    if (stem + 1 + std::strlen(extension) >= size) return 0;
    path[stem] = '.';
    std::strcpy(path + stem + 1, extension);
    return 1;
}

void stdFnames_NameOnly(char* path)
{
    if (!path) return;
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (platFile_IsSeparator(*p) || *p == ':') start = p + 1;
    const char* dot = std::strrchr(start, '.');
    const size_t length = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
    // Source and target overlap in the same buffer, hence memmove. "C:\dir\map.gob" becomes "map";
    // the result is never longer than the input, so no size is needed.
    std::memmove(path, start, length);
    path[length] = '\0';
}

int stdFnames_CopyExtension(char* buffer, size_t size, const char* path)
{
    if (!buffer || size == 0) return 0;
    const char* extension = stdFnames_FindExtension(path);
    CopyCut(buffer, size, extension ? extension : "", extension ? std::strlen(extension) : 0);
    return extension ? 1 : 0;
}

char* stdFnames_CopyFilePart(char* buffer, size_t size, const char* path)
{
    if (!buffer || size == 0 || !path) return nullptr;
    const char* part = stdFnames_FilePart(path);
    CopyCut(buffer, size, part, std::strlen(part));
    return buffer;
}

char* stdFnames_CopyFolder(char* buffer, size_t size, const char* path)
{
    if (!buffer || size == 0 || !path) return nullptr;
    // The separator search runs on the cut copy, so a small buffer can end at an earlier folder
    // than the full path would.
    CopyCut(buffer, size, path, std::strlen(path));
    char* cut = nullptr;
    for (char* p = buffer; *p; ++p)
        if (platFile_IsSeparator(*p)) cut = p;
    if (cut) *cut = '\0';
    return cut;
}

char* stdFnames_BaseName(char* buffer, size_t size, const char* path)
{
    if (!stdFnames_CopyFilePart(buffer, size, path)) return nullptr;
    stdFnames_StripExtension(buffer);
    return buffer;
}

char* stdFnames_Append(char* folder, const char* name, size_t size)
{
    if (!folder || size == 0) return folder;
    const size_t length = BoundedLength(folder, size);
    if (length >= size) return folder; // no terminator within the size: nothing can be added safely
    // A backslash goes in only if a terminator still fits behind it: "dir" with "a.txt" in size 6
    // gives "dir\a", while in size 4 "dir" stays as it is.
    if (length > 0 && !platFile_IsSeparator(folder[length - 1]) && length + 1 < size)
    {
        folder[length] = '\\';
        folder[length + 1] = '\0';
    }
    AppendCut(folder, size, name);
    return folder;
}

char* stdFnames_Join(char* buffer, size_t size, const char* folder, const char* name)
{
    if (!buffer || size == 0) return nullptr;
    CopyCut(buffer, size, folder ? folder : "", folder ? std::strlen(folder) : 0);
    return stdFnames_Append(buffer, name, size);
}

char* stdFnames_Concat(char* buffer, size_t size, const char* first, const char* second, const char* third)
{
    if (!buffer || size == 0) return nullptr;
    CopyCut(buffer, size, first ? first : "", first ? std::strlen(first) : 0);
    AppendCut(buffer, size, second);
    AppendCut(buffer, size, third);
    return buffer;
}
