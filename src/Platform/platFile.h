#pragma once
// Files and folders of the host.
//
// Names may separate their components with `\` or `/`, and every component is matched without
// regard to case: a folder `Misc/AI/Default.AI` is found as `misc\ai\default.ai`. An exact match
// always wins over a case-blind one. When a file or folder is created, the folders leading to it are
// matched the same way and a new last component keeps the case it was given.
//
// A mode without 'b' opens in text mode: reading drops a CR that comes right before a LF, so files
// with CRLF line ends read like LF files; writing stores LF as it is.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct tPlatFile;

// Both `\` and `/` separate the components of a name, here and in every module that takes names apart.
constexpr bool platFile_IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// How a name may be taken apart (flags). Names the program builds itself may climb with `..` and
// start anywhere; names read from data files or received from peers are relative to the game folder
// (the working directory) and stay inside it.
constexpr int PLATFILE_TRUSTED = 0;
constexpr int PLATFILE_FROM_DATA = 1; // refuses what platFile_IsSafeName refuses: `..`, absolute, ':'
constexpr int PLATFILE_NO_LINK = 2;   // a search refuses to list a folder that is a symbolic link

// Opens with a C library mode string ("r", "rb", "rt", "r+b", "w", "wb", "wt", "w+", "a", ...);
// null when the name is refused or the file does not open. The open never waits: a file opened for
// reading only must be a plain file, one opened for writing a plain file or a device; a folder, a
// pipe or a socket is refused before a byte is read or written.
tPlatFile* platFile_Open(const char* name, const char* mode);
tPlatFile* platFile_OpenEx(const char* name, const char* mode, int flags);
// Opens a name that came from data or a peer: as platFile_OpenEx with PLATFILE_FROM_DATA.
tPlatFile* platFile_OpenSafe(const char* name, const char* mode);
// The one safe-name rule for names that come from data, saves or peers: 1 when the name may be joined
// to a trusted folder: not empty, relative (no leading separator), no colon (a drive "X:" or a stream)
// and no `..` component.
int platFile_IsSafeName(const char* name);

// Closes the file; 0 on success, -1 when flushing failed. A null file is ignored (0).
int platFile_Close(tPlatFile* file);
size_t platFile_Read(tPlatFile* file, void* buffer, size_t count);
size_t platFile_Write(tPlatFile* file, const void* buffer, size_t count);
// Reads one line of at most size - 1 characters keeping its newline; null at end of file.
char* platFile_Gets(tPlatFile* file, char* buffer, int size);
// One byte 0..255, or -1 at end of file.
int platFile_Getc(tPlatFile* file);
// One 16-bit little-endian character, or -1 at end of file (a lone final byte is no character).
int platFile_GetWide(tPlatFile* file);
// Non-zero once a read has hit the end of the file.
int platFile_Eof(tPlatFile* file);
long platFile_Tell(tPlatFile* file);
constexpr int PLATFILE_SEEK_SET = 0;
constexpr int PLATFILE_SEEK_CUR = 1;
constexpr int PLATFILE_SEEK_END = 2;
// 0 on success, -1 on failure (unknown origin included).
int platFile_Seek(tPlatFile* file, long offset, int origin);
int platFile_Flush(tPlatFile* file);

// Finds the host path a name stands for (see the matching rules above). Components that do not
// exist are kept as given, so the path of a file about to be created comes back too. 1 with the
// path in `path` (cut paths are refused), 0 when the name is empty or refused by `flags`.
int platFile_Resolve(const char* name, char* path, size_t size, int flags);

// Attributes, as the folder searches report them.
constexpr int PLATFILE_ATTR_DIRECTORY = 0x10; // a folder, or a link to one
constexpr int PLATFILE_ATTR_LINK = 0x400;     // a symbolic link (never followed by deletions)

struct tPlatFileInfo
{
    int attributes;    // PLATFILE_ATTR_* bits; 0 for a plain file
    int64_t size;      // bytes (of the link itself for a link)
    int64_t writeTime; // last write, seconds since 1970-01-01 UTC
};

// Describes the named entry itself (a link is not followed); 0 when it does not exist.
int platFile_GetInfo(const char* name, tPlatFileInfo* info);

// Folder and file management; each returns 1 on success and 0 on failure.
int platFile_MkDir(const char* name);
int platFile_RmDir(const char* name);    // an empty folder
int platFile_Remove(const char* name);   // a file or a link (the link goes, never its target); no folder
// Puts the file in the place of `to` in one step (a file already there is replaced). The file's
// bytes are flushed to the disk first (0, and nothing renamed, when that fails) and the folder's new
// entry after, so a power cut leaves the old file or the new one.
int platFile_Rename(const char* from, const char* to);
int platFile_MkDirAll(const char* name); // the folder and every missing folder above it

// Folder searches. The pattern is a folder, a separator and a wildcard for the names ('*' any run,
// '?' one character, matched without regard to case; "*.*" and "*" take every entry, "." and ".."
// included). Entries come in name order, compared without regard to case (upper-case fold, then
// byte order to settle ties), and are listed when the search opens.
struct tPlatFind;

struct tPlatFindEntry
{
    char name[256];
    int attributes;    // PLATFILE_ATTR_* bits
    int64_t size;      // bytes
    int64_t writeTime; // seconds since 1970-01-01 UTC
};

// Null when the folder cannot be listed (or the pattern is refused by `flags`).
tPlatFind* platFile_FindOpen(const char* pattern, int flags);
// 1 with the next entry, 0 when there are no more (or the search is null).
int platFile_FindNext(tPlatFind* find, tPlatFindEntry* entry);
void platFile_FindClose(tPlatFind* find);

// A folder named by an environment variable (HOME, XDG_*): null when it is unset, empty or relative,
// which the base-directory rules say to ignore: a relative one would put the user's files under
// whatever folder the program was started in.
const char* platFile_FolderFromEnv(const char* variable);

// The folder where the program writes what it keeps for the player: $XDG_DATA_HOME/orielzenith, or
// $HOME/.local/share/orielzenith, each taken only when absolute (platFile_FolderFromEnv). It is
// created when missing. Null when there is no home to put it in or it cannot be created.
const char* platFile_UserFolder();
// Why the last platFile_UserFolder found none ("" when it found one), for the messages that say so.
const char* platFile_UserFolderProblem();

// Makes a folder of the host and every missing folder above it, the new ones with the permission
// bits given. The path is the host's own (`/` between folders, taken as it stands, as
// platFile_Resolve gives it). 1 when the folder exists at the end.
int platFile_MakeHostFolders(const char* hostPath, unsigned mode);

// Whether two names are the same without regard to ASCII case, the way this layer matches names.
bool platFile_SameNameBlind(std::string_view a, std::string_view b);
