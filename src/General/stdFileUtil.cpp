#include "stdFileUtil.h"

#include "stdCore.h"

#include "platFile.h"

#include <cstdio>
#include <cstring>

namespace
{
// "folder\name" in a new host block, or null.
char* JoinNew(const char* folder, const char* name)
{
    const size_t size = std::strlen(folder) + 1 + std::strlen(name) + 1;
    auto* path = static_cast<char*>(stdCore_host->alloc(size));
    if (path) std::snprintf(path, size, "%s\\%s", folder, name);
    return path;
}

// Names whose deletion could never mean what was asked: nothing, a root, or a climb.
bool RefusedTree(const char* folder)
{
    if (!folder) return true;
    const char* end = folder + std::strlen(folder);
    while (end > folder && platFile_IsSeparator(end[-1]))
        --end;
    if (end == folder) return true;
    const char* last = end;
    while (last > folder && !platFile_IsSeparator(last[-1]))
        --last;
    const size_t length = static_cast<size_t>(end - last);
    return (length == 1 && last[0] == '.') || (length == 2 && last[0] == '.' && last[1] == '.');
}

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}
} // namespace

tFileSearch* stdFileUtil_NewFind(const char* folder, int mode, const char* extension)
{
    if (!folder) return nullptr;
    auto* search = static_cast<tFileSearch*>(stdCore_host->alloc(sizeof(tFileSearch)));
    if (!search) return nullptr;
    std::memset(search, 0, sizeof *search);
    int length = 0;
    if (mode >= 0 && mode <= 2)
        length = std::snprintf(search->pattern, sizeof search->pattern, "%s\\*.*", folder);
    else if (mode == STDFILEUTIL_FIND_EXTENSION)
    {
        const char* bare = extension ? extension : "";
        if (*bare == '.') ++bare;
        length = std::snprintf(search->pattern, sizeof search->pattern, "%s\\*.%s", folder, bare);
    }
    if (length < 0 || static_cast<size_t>(length) >= sizeof search->pattern)
    {
        stdCore_host->free(search);
        return nullptr;
    }
    return search;
}

int stdFileUtil_FindNext(tFileSearch* search, tFindEntry* entry)
{
    if (!search || !entry) return 0;
    if (search->callCount++ == 0)
        search->handle = search->pattern[0] ? platFile_FindOpen(search->pattern, PLATFILE_TRUSTED) : nullptr;
    tPlatFindEntry found;
    if (!platFile_FindNext(search->handle, &found)) return 0;
    std::snprintf(entry->name, sizeof entry->name, "%s", found.name);
    entry->isDirectory = (found.attributes & PLATFILE_ATTR_DIRECTORY) ? STDFILEUTIL_DIRECTORY : 0;
    entry->writeTime = found.writeTime;
    return 1;
}

void stdFileUtil_CloseFind(tFileSearch* search)
{
    if (!search) return;
    if (search->callCount > 0) platFile_FindClose(search->handle);
    search->handle = nullptr;
    search->callCount = 0;
}

void stdFileUtil_DisposeFind(tFileSearch* search)
{
    if (!search) return;
    stdFileUtil_CloseFind(search);
    stdCore_host->free(search);
}

int stdFileUtil_FindFirstOnce(const char* folder, int mode, const char* extension, tFindEntry* entry)
{
    tFileSearch* search = stdFileUtil_NewFind(folder, mode, extension);
    if (!search) return 0;
    const int found = stdFileUtil_FindNext(search, entry);
    stdFileUtil_DisposeFind(search);
    return found;
}

int stdFileUtil_CountMatches(const char* folder, int mode, const char* extension)
{
    tFileSearch* search = stdFileUtil_NewFind(folder, mode, extension);
    if (!search) return 0;
    int count = 0;
    tFindEntry entry;
    while (stdFileUtil_FindNext(search, &entry))
        ++count;
    stdFileUtil_DisposeFind(search);
    return count;
}

int stdFileUtil_MkDir(const char* path)
{
    return platFile_MkDir(path);
}

int stdFileUtil_RmDir(const char* path)
{
    return platFile_RmDir(path);
}

int stdFileUtil_DelFile(const char* path)
{
    return platFile_Remove(path);
}

int stdFileUtil_Rename(const char* from, const char* to)
{
    return platFile_Rename(from, to);
}

int stdFileUtil_DeleteTree(const char* folder)
{
    if (RefusedTree(folder)) return 0;
    char* pattern = JoinNew(folder, "*.*");
    if (!pattern) return 0;
    // The folder is listed only when it is a real folder, not a link: a link's target is not ours.
    tPlatFind* find = platFile_FindOpen(pattern, PLATFILE_NO_LINK);
    stdCore_host->free(pattern);
    if (!find) return 0;
    bool failed = false;
    tPlatFindEntry entry;
    while (!failed && platFile_FindNext(find, &entry))
    {
        // Only a plain folder is descended into; a link, even to a folder, is deleted as a file,
        // which removes the link alone.
        const bool subFolder = entry.attributes == PLATFILE_ATTR_DIRECTORY;
        if (subFolder && IsDotEntry(entry.name)) continue;
        // The host allows a backslash inside a name, where it would read as a separator here
        // ("..\x" would name something outside the tree): such an entry cannot be deleted.
        char* path = std::strchr(entry.name, '\\') ? nullptr : JoinNew(folder, entry.name);
        failed = !path || !(subFolder ? stdFileUtil_DeleteTree(path) : platFile_Remove(path));
        if (path) stdCore_host->free(path);
    }
    platFile_FindClose(find);
    return failed ? 0 : platFile_RmDir(folder);
}
