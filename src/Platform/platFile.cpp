#include "platFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct tPlatFile
{
    FILE* stream;
    bool text; // drop CR before LF on reading
};

struct tPlatFind
{
    std::vector<tPlatFindEntry> entries;
    size_t next = 0;
};

namespace
{
char FoldUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}


// The order of folder listings: case-blind first, bytes to settle names that differ only in case.
bool NameBefore(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const auto ca = static_cast<unsigned char>(FoldUpper(*a));
        const auto cb = static_cast<unsigned char>(FoldUpper(*b));
        if (ca != cb) return ca < cb;
        if (!*a) break;
    }
    return std::strcmp(a, b) < 0;
}

// Splits a name into its components; empty and "." components say nothing and are dropped.
std::vector<std::string_view> Components(std::string_view name)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && !platFile_IsSeparator(name[end]))
            ++end;
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Looks a component up in a folder without regard to case. Several names may differ only in case;
// the smallest by bytes is taken so that the choice never depends on the folder's own order.
bool FindBlind(const std::string& folder, std::string_view part, std::string& found)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (const dirent* entry = readdir(dir))
    {
        if (platFile_SameNameBlind(entry->d_name, part) && (!any || std::strcmp(entry->d_name, found.c_str()) < 0))
        {
            found = entry->d_name;
            any = true;
        }
    }
    closedir(dir);
    return any;
}

bool Resolve(const char* name, std::string& path, int flags = PLATFILE_TRUSTED)
{
    if (!name || !*name) return false;
    // A name from data is relative to the game folder: it may neither climb out of it nor start
    // somewhere else.
    if ((flags & PLATFILE_FROM_DATA) && !platFile_IsSafeName(name)) return false;
    const bool absolute = platFile_IsSeparator(name[0]);
    const auto parts = Components(name);
    path = absolute ? "/" : "";
    bool lost = false; // once a folder is missing nothing below it can be looked up
    for (std::string_view part : parts)
    {
        std::string next = path;
        if (!next.empty() && next.back() != '/') next += '/';
        std::string chosen(part);
        if (!lost && part != ".." && !Exists(next + chosen))
        {
            std::string found;
            if (FindBlind(path, part, found))
                chosen = found;
            else
                lost = true;
        }
        path = next + chosen;
    }
    if (path.empty()) path = ".";
    return true;
}

bool TextMode(const char* mode)
{
    return !std::strchr(mode, 'b');
}

// The C library's mode without our 't' (the host has no text translation), with close-on-exec.
bool HostMode(const char* mode, char* out, size_t size)
{
    if (!mode || !mode[0] || !std::strchr("rwa", mode[0])) return false;
    size_t n = 0;
    out[n++] = mode[0];
    for (const char* m = mode + 1; *m; ++m)
    {
        if (*m == 't') continue;
        if (!std::strchr("+b", *m) || n + 2 >= size) return false;
        out[n++] = *m;
    }
    out[n++] = 'e';
    out[n] = '\0';
    return true;
}

// After looking one character ahead at the end of the file, the end indicator says more than the
// caller has read; only a read that itself hits the end may set it.
void UndoPeekAtEnd(FILE* stream)
{
    if (!std::ferror(stream)) std::clearerr(stream);
}

size_t ReadText(FILE* stream, char* out, size_t count)
{
    size_t got = 0;
    while (got < count)
    {
        const size_t n = std::fread(out + got, 1, count - got, stream);
        if (n == 0) break;
        size_t write = got;
        const size_t end = got + n;
        for (size_t i = got; i < end; ++i)
        {
            char c = out[i];
            if (c == '\r')
            {
                if (i + 1 < end)
                {
                    if (out[i + 1] == '\n') continue;
                }
                else
                {
                    const int next = std::getc(stream);
                    if (next == '\n')
                        c = '\n';
                    else if (next != EOF)
                        std::ungetc(next, stream);
                    else
                        UndoPeekAtEnd(stream);
                }
            }
            out[write++] = c;
        }
        got = write;
    }
    return got;
}

bool MatchWild(const char* pattern, const char* name)
{
    // Iterative match with one backtrack point: enough for '*' and '?'.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name)
    {
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == '?' || (*pattern && FoldUpper(*pattern) == FoldUpper(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
            return false;
    }
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

int Attributes(const struct stat& st, int dirFd, const char* name)
{
    if (S_ISDIR(st.st_mode)) return PLATFILE_ATTR_DIRECTORY;
    if (S_ISLNK(st.st_mode))
    {
        struct stat target;
        const bool toFolder = (dirFd >= 0 ? fstatat(dirFd, name, &target, 0) : stat(name, &target)) == 0 &&
                              S_ISDIR(target.st_mode);
        return PLATFILE_ATTR_LINK | (toFolder ? PLATFILE_ATTR_DIRECTORY : 0);
    }
    return 0;
}

std::string userFolder;
std::string userFolderProblem; // why the last look for the user folder found none
} // namespace

int platFile_Resolve(const char* name, char* path, size_t size, int flags)
{
    std::string resolved;
    if (!path || size == 0 || !Resolve(name, resolved, flags) || resolved.size() >= size) return 0;
    std::memcpy(path, resolved.c_str(), resolved.size() + 1);
    return 1;
}

int platFile_IsSafeName(const char* name)
{
    if (!name || !*name || platFile_IsSeparator(name[0])) return 0;
    // A colon names a drive ("C:x") or a stream of another file on the systems the data was made for.
    if (std::strchr(name, ':')) return 0;
    for (std::string_view part : Components(name))
        if (part == "..") return 0;
    return 1;
}

tPlatFile* platFile_OpenEx(const char* name, const char* mode, int flags)
{
    char hostMode[8];
    std::string path;
    if (!HostMode(mode, hostMode, sizeof hostMode) || !Resolve(name, path, flags)) return nullptr;
    // The kind of file is looked at before anything reads or writes it, and the open never waits: a
    // pipe named like a save would otherwise hold the program until someone writes to it.
    const bool update = std::strchr(mode, '+') != nullptr;
    int openFlags = O_CLOEXEC | O_NONBLOCK | (update ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY));
    if (mode[0] == 'w') openFlags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') openFlags |= O_CREAT | O_APPEND;
    const int fd = open(path.c_str(), openFlags, 0666);
    if (fd < 0) return nullptr;
    // What is read is a plain file; what is written may also be a device (a terminal, a full disk's
    // stand-in), never a folder, a pipe or a socket.
    struct stat st;
    const bool reading = mode[0] == 'r' && !update;
    const bool fits = fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (!reading && S_ISCHR(st.st_mode)));
    if (!fits || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return nullptr;
    }
    hostMode[std::strlen(hostMode) - 1] = '\0'; // the descriptor has close-on-exec already
    FILE* stream = fdopen(fd, hostMode);
    if (!stream)
    {
        close(fd);
        return nullptr;
    }
    auto* file = new (std::nothrow) tPlatFile{stream, TextMode(mode)};
    if (!file) std::fclose(stream);
    return file;
}

tPlatFile* platFile_Open(const char* name, const char* mode)
{
    return platFile_OpenEx(name, mode, PLATFILE_TRUSTED);
}

tPlatFile* platFile_OpenSafe(const char* name, const char* mode)
{
    return platFile_OpenEx(name, mode, PLATFILE_FROM_DATA);
}

int platFile_Close(tPlatFile* file)
{
    if (!file) return 0;
    const int result = std::fclose(file->stream);
    delete file;
    return result == 0 ? 0 : -1;
}

size_t platFile_Read(tPlatFile* file, void* buffer, size_t count)
{
    if (!file || !buffer) return 0;
    if (file->text) return ReadText(file->stream, static_cast<char*>(buffer), count);
    return std::fread(buffer, 1, count, file->stream);
}

size_t platFile_Write(tPlatFile* file, const void* buffer, size_t count)
{
    if (!file || !buffer) return 0;
    return std::fwrite(buffer, 1, count, file->stream);
}

char* platFile_Gets(tPlatFile* file, char* buffer, int size)
{
    if (!file || !buffer || size <= 0) return nullptr;
    if (!std::fgets(buffer, size, file->stream)) return nullptr;
    if (file->text)
    {
        const size_t length = std::strlen(buffer);
        if (length >= 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n')
        {
            buffer[length - 2] = '\n';
            buffer[length - 1] = '\0';
        }
        else if (length >= 1 && buffer[length - 1] == '\r')
        {
            // The buffer filled up right after a CR: its LF belongs to this line.
            const int next = std::getc(file->stream);
            if (next == '\n')
                buffer[length - 1] = '\n';
            else if (next != EOF)
                std::ungetc(next, file->stream);
            else
                UndoPeekAtEnd(file->stream);
        }
    }
    return buffer;
}

int platFile_Getc(tPlatFile* file)
{
    if (!file) return -1;
    const int c = std::getc(file->stream);
    if (c == EOF) return -1;
    if (c == '\r' && file->text)
    {
        const int next = std::getc(file->stream);
        if (next == '\n') return '\n';
        if (next != EOF)
            std::ungetc(next, file->stream);
        else
            UndoPeekAtEnd(file->stream);
    }
    return c;
}

int platFile_GetWide(tPlatFile* file)
{
    if (!file) return -1;
    const int low = std::getc(file->stream);
    if (low == EOF) return -1;
    const int high = std::getc(file->stream);
    if (high == EOF) return -1;
    const int c = low | (high << 8);
    if (c == '\r' && file->text)
    {
        const long mark = std::ftell(file->stream);
        const int nextLow = std::getc(file->stream);
        const int nextHigh = nextLow == EOF ? EOF : std::getc(file->stream);
        if (nextLow == '\n' && nextHigh == 0) return '\n';
        // fseek also clears an end indicator set by looking ahead.
        std::fseek(file->stream, mark, SEEK_SET);
    }
    return c;
}

int platFile_Eof(tPlatFile* file)
{
    return file ? std::feof(file->stream) : 1;
}

long platFile_Tell(tPlatFile* file)
{
    return file ? std::ftell(file->stream) : -1;
}

int platFile_Seek(tPlatFile* file, long offset, int origin)
{
    static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!file || origin < PLATFILE_SEEK_SET || origin > PLATFILE_SEEK_END) return -1;
    return std::fseek(file->stream, offset, WHENCE[origin]) == 0 ? 0 : -1;
}

int platFile_Flush(tPlatFile* file)
{
    return file && std::fflush(file->stream) == 0 ? 1 : 0;
}

int platFile_GetInfo(const char* name, tPlatFileInfo* info)
{
    std::string path;
    struct stat st;
    if (!info || !Resolve(name, path) || lstat(path.c_str(), &st) != 0) return 0;
    info->attributes = Attributes(st, -1, path.c_str());
    info->size = st.st_size;
    info->writeTime = st.st_mtime;
    return 1;
}

int platFile_MkDir(const char* name)
{
    std::string path;
    return Resolve(name, path) && mkdir(path.c_str(), 0777) == 0;
}

int platFile_MkDirAll(const char* name)
{
    std::string path;
    if (!Resolve(name, path)) return 0;
    return platFile_MakeHostFolders(path.c_str(), 0777);
}

int platFile_RmDir(const char* name)
{
    std::string path;
    return Resolve(name, path) && rmdir(path.c_str()) == 0;
}

int platFile_Remove(const char* name)
{
    std::string path;
    return Resolve(name, path) && unlink(path.c_str()) == 0;
}

int platFile_Rename(const char* from, const char* to)
{
    std::string source, target;
    if (!Resolve(from, source) || !Resolve(to, target)) return 0;
    // The new file's bytes reach the disk before its name replaces the old file, and the folder's new
    // entry after: a power cut leaves the old file or the new one, never an empty one under the name.
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0)
    {
        struct stat st;
        const bool synced = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fsync(fd) == 0 || errno == EINVAL;
        close(fd);
        if (!synced) return 0;
    }
    if (rename(source.c_str(), target.c_str()) != 0) return 0;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd); // the rename is done: a folder that cannot be synced does not undo it
        close(folderFd);
    }
    return 1;
}

tPlatFind* platFile_FindOpen(const char* pattern, int flags)
{
    if (!pattern) return nullptr;
    const std::string_view whole(pattern);
    size_t cut = whole.size();
    while (cut > 0 && !platFile_IsSeparator(whole[cut - 1]))
        --cut;
    const std::string wild(whole.substr(cut));
    if (wild.empty()) return nullptr;
    std::string folder;
    if (cut == 0)
        folder = ".";
    else if (!Resolve(std::string(whole.substr(0, cut)).c_str(), folder, flags))
        return nullptr;

    int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (flags & PLATFILE_NO_LINK) openFlags |= O_NOFOLLOW;
    const int fd = open(folder.c_str(), openFlags);
    if (fd < 0) return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir)
    {
        close(fd);
        return nullptr;
    }
    auto* find = new (std::nothrow) tPlatFind;
    if (!find)
    {
        closedir(dir);
        return nullptr;
    }
    const bool everything = wild == "*.*" || wild == "*";
    while (const dirent* entry = readdir(dir))
    {
        if (!everything && !MatchWild(wild.c_str(), entry->d_name)) continue;
        struct stat st;
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the folder was read
        tPlatFindEntry item{};
        std::snprintf(item.name, sizeof item.name, "%s", entry->d_name);
        item.attributes = Attributes(st, fd, entry->d_name);
        item.size = st.st_size;
        item.writeTime = st.st_mtime;
        find->entries.push_back(item);
    }
    closedir(dir);
    std::sort(find->entries.begin(), find->entries.end(),
              [](const tPlatFindEntry& a, const tPlatFindEntry& b) { return NameBefore(a.name, b.name); });
    return find;
}

int platFile_FindNext(tPlatFind* find, tPlatFindEntry* entry)
{
    if (!find || !entry || find->next >= find->entries.size()) return 0;
    *entry = find->entries[find->next++];
    return 1;
}

void platFile_FindClose(tPlatFind* find)
{
    delete find;
}

const char* platFile_FolderFromEnv(const char* variable)
{
    const char* value = variable ? std::getenv(variable) : nullptr;
    return value && value[0] == '/' ? value : nullptr;
}

const char* platFile_UserFolder()
{
    const char* data = platFile_FolderFromEnv("XDG_DATA_HOME");
    const char* home = platFile_FolderFromEnv("HOME");
    if (data)
        userFolder = std::string(data) + "/orielzenith";
    else if (home)
        userFolder = std::string(home) + "/.local/share/orielzenith";
    else
    {
        userFolderProblem = "neither XDG_DATA_HOME nor HOME names a folder";
        return nullptr;
    }
    // The base folders are the user's own: those we have to make are private, as is usual for them.
    if (!platFile_MakeHostFolders(userFolder.c_str(), 0700))
    {
        userFolderProblem = userFolder + " cannot be made a folder";
        return nullptr;
    }
    userFolderProblem.clear();
    return userFolder.c_str();
}

const char* platFile_UserFolderProblem()
{
    return userFolderProblem.c_str();
}

int platFile_MakeHostFolders(const char* hostPath, unsigned mode)
{
    if (!hostPath || !hostPath[0]) return 0;
    const std::string path = hostPath;
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
        {
            // The first folder that cannot be made leaves the rest unmade.
            if (mkdir(path.substr(0, i).c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) break;
        }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool platFile_SameNameBlind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldUpper(a[i]) != FoldUpper(b[i])) return false;
    return true;
}
