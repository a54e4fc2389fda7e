#pragma once
// Folder searches and folder and file management. These go to the host's file system directly, not
// through the host file slots, so they see only real folders, never the contents of archives.
// Entries come in name order (compared without regard to case).

#include <cstdint>

// A folder, a backslash and the pattern. Longer than the paths of the system's own days: the host's
// user folder alone may take much of the old 128 characters, and a cut pattern would search
// another folder.
constexpr int STDFILEUTIL_PATTERN_SIZE = 512;
constexpr int STDFILEUTIL_NAME_SIZE = 260;
constexpr int STDFILEUTIL_DIRECTORY = 0x10;

struct tPlatFind;

// One folder listing in progress.
struct tFileSearch
{
    int callCount; // FindNext calls made
    char pattern[STDFILEUTIL_PATTERN_SIZE];
    tPlatFind* handle; // the host's search, once callCount is above 0 (null when it did not start)
};

// One entry a search returns.
struct tFindEntry
{
    char name[STDFILEUTIL_NAME_SIZE];
    int isDirectory;   // STDFILEUTIL_DIRECTORY for a folder (or a link to one), 0 otherwise
    int64_t writeTime; // last write, seconds since 1970-01-01 UTC
};

// Search modes: 0, 1 and 2 list everything ("*.*"); 3 lists "*.extension" (a leading dot of the
// extension is skipped); any other mode leaves the pattern empty, and the search finds nothing.
constexpr int STDFILEUTIL_FIND_ALL = 0;
constexpr int STDFILEUTIL_FIND_EXTENSION = 3;

// A new zeroed search from the host allocator; null when it fails, the folder is null, or the
// pattern would not fit.
tFileSearch* stdFileUtil_NewFind(const char* folder, int mode, const char* extension);
// The first call starts the search, later ones go on with it: 1 with the entry filled, 0 when there
// are no more (or the search is null). "." and ".." are returned like any other entry.
int stdFileUtil_FindNext(tFileSearch* search, tFindEntry* entry);
// Closes the host search when one was started and frees the record; null is ignored.
void stdFileUtil_DisposeFind(tFileSearch* search);
// Closes the host search and resets the call count, so the next FindNext starts over.
void stdFileUtil_CloseFind(tFileSearch* search);
// NewFind, one FindNext, DisposeFind: 1 with the first entry, or 0.
int stdFileUtil_FindFirstOnce(const char* folder, int mode, const char* extension, tFindEntry* entry);
// The number of entries a search returns (0 when the folder does not exist).
int stdFileUtil_CountMatches(const char* folder, int mode, const char* extension);

// Each non-zero on success.
int stdFileUtil_MkDir(const char* path);
int stdFileUtil_RmDir(const char* path); // an empty folder
int stdFileUtil_DelFile(const char* path);
int stdFileUtil_Rename(const char* from, const char* to); // replaces what `to` names
// Deletes a folder with everything in it, stopping at the first failure (what remains stays).
// A symbolic link met inside is removed as a link; what it points to is never touched, and a folder
// that is itself a link is not deleted (0). An empty name, a name of separators only, and a last
// component "." or ".." are refused (0).
int stdFileUtil_DeleteTree(const char* folder);
