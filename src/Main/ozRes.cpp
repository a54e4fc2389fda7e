/*
 * Puts a search through folders and archives behind the file slots of a shared service table,
 * while a private copy of the plain slots does the real disk work. After ozRes_Open an open call
 * claims an entry in a fixed table of files and returns its index plus one; the other file calls
 * turn that handle back into the entry and pass the work to the disk or to an archive member.
 * Mounting fills the search lists, and the episode scan mounts the episodes in turn to read their
 * heads through the same slots. ozRes_Open must come before mounting or scanning, since it empties
 * the lists and takes the copy.
 */
#include "ozRes.h"

#include "ozEpisode.h"

#include "ozStrings.h"
#include "ozWinMain.h"

#include "stdFileUtil.h"
#include "stdFmt.h"
#include "stdString.h"
#include "stdWide.h"

#include "platFile.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// The index is the search priority: ozRes_FileOpen walks from 0 upwards and stops at the first
// match, so a file in the "-path" list hides the same name in an episode, and an episode's file
// hides the one in "resource".
ozResSearchList ozRes_lists[OZRES_NUM_LISTS];
char ozRes_episodeName[OZRES_NAME_SIZE];
int ozRes_numEpisodes;
ozEpisodeInfo ozRes_episodes[OZRES_MAX_EPISODES];

namespace
{
// One file open through the layer. onDisk decides which of plain and member counts; the other
// stays empty. The entry's index plus one is the handle callers hold, which leaves 0 free to mean
// failure.
struct ozResFile
{
    uint32_t inUse;
    char name[OZRES_PATH_SIZE]; // the path under which the file was found
    uint32_t onDisk;            // 1 a plain file, 0 an archive member
    stdFile_t plain;
    tGobFile* member;
};

// Copied whole from the table before the replacements go in, so a call through it reaches the disk
// and cannot come back into the layer.
tHostServices saved; // the plain slots the layer itself uses
// The caller's own table, not a copy. Calls made through it while the layer is open take the
// replaced slots and so see the search lists.
tHostServices* shared;
// Raised with the replacements and lowered when the plain slots return. The opened flag refuses a
// second open, so this stays 0 or 1.
int depth;
int opened;
int started;
ozResFile files[OZRES_MAX_FILES];
char extraPath[OZRES_PATH_SIZE];
char cdPath[OZRES_PATH_SIZE];
void (*episodeNameHook)(const char*);
// What the last scan of the episodes found wrong: the first message of the archive loader, or of the
// scan itself (empty when every episode read).
std::string scanProblem;
// True just while ozRes_ScanEpisodes runs. It lets AppendGob catch loader messages during a scan
// and leave them alone during an ordinary mount.
bool scanning;
tPrintFn loaderPrintError;

// A problem the scan finds by itself, told where errors go like the loader's.
void ScanProblem(const std::string& text)
{
    // Replaces whatever text is there, so both callers first test that scanProblem is empty; that
    // is what keeps the earliest message.
    scanProblem = text;
    if (shared && shared->printError) shared->printError("%s\n", text.c_str());
}

// The archive loader's error printer while a scan mounts the episodes: the message still goes where
// errors go, and the first one is kept for the player.
int CaptureLoaderError(const char* format, ...) OZ_PRINTF(1, 2);
int CaptureLoaderError(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (scanProblem.empty()) scanProblem = text;
    // The finished text goes on as an argument of "%s", so a percent sign in a file name is not
    // taken for a format a second time.
    return loaderPrintError ? loaderPrintError("%s", text) : 1;
}

// The slots listed here and in RestorePlain must stay the same set, or closing would leave a slot
// pointing into the layer.
void InstallReplacements()
{
    shared->fileOpen = ozRes_FileOpen;
    shared->fileClose = ozRes_FileClose;
    shared->fileRead = ozRes_FileRead;
    shared->fileGets = ozRes_FileGets;
    shared->fileWrite = ozRes_FileWrite;
    shared->fileEof = ozRes_FileEof;
    shared->fileTell = ozRes_FileTell;
    shared->fileSeek = ozRes_FileSeek;
    shared->fileSize = ozRes_FileSize;
    shared->filePrintf = ozRes_FilePrintf;
    shared->fileGetws = ozRes_FileGetws;
}

// Goes slot by slot instead of copying the whole table back, so other slots that changed since the
// open, printError for one, keep their present value.
void RestorePlain()
{
    shared->fileOpen = saved.fileOpen;
    shared->fileClose = saved.fileClose;
    shared->fileRead = saved.fileRead;
    shared->fileGets = saved.fileGets;
    shared->fileWrite = saved.fileWrite;
    shared->fileEof = saved.fileEof;
    shared->fileTell = saved.fileTell;
    shared->fileSeek = saved.fileSeek;
    shared->fileSize = saved.fileSize;
    shared->filePrintf = saved.filePrintf;
    shared->fileGetws = saved.fileGetws;
}

// "folder\name" when it fits in 127 characters; a path that does not fit is never cut, since a cut
// path names another file.
bool JoinPath(char* out, const char* folder, const char* name)
{
    // snprintf returns the length it wanted to write: 127 still fits with the terminator, 128 does
    // not. On failure out may hold a cut path, so a caller must drop it, as ozRes_MountEpisode
    // does by emptying the folder.
    const int n = std::snprintf(out, OZRES_PATH_SIZE, "%s\\%s", folder, name);
    return n > 0 && n < OZRES_PATH_SIZE;
}

// Asks the disk through the saved slots, without the search lists. A file that exists but cannot
// be opened for reading counts as absent.
bool PlainExists(const char* path)
{
    const stdFile_t file = saved.fileOpen(path, "rb");
    if (!file) return false;
    saved.fileClose(file);
    return true;
}

// Empties the archives but leaves the folder name, so loose files in that folder are still found
// until the folder is cleared or replaced.
void FreeGobs(ozResSearchList* list)
{
    for (uint32_t i = 0; i < list->gobCount; ++i)
        stdGob_Free(list->gobs[i]);
    list->gobCount = 0;
}

// Adds an archive at the end of the list, which makes it the last one searched there. A full list
// or an archive that fails to load leaves the list as it was, so the entries below gobCount are
// loaded archives.
void AppendGob(ozResSearchList* list, const char* path)
{
    if (list->gobCount >= OZRES_MAX_GOBS) return;
    // The comparison keeps CaptureLoaderError from being stored as its own forwarding target,
    // which would make it call itself without end.
    const bool capture = scanning && shared && shared->printError != CaptureLoaderError;
    if (capture)
    {
        loaderPrintError = shared->printError;
        shared->printError = CaptureLoaderError;
    }
    tGobArchive* gob = stdGob_Load(path, OZRES_GOB_HANDLES, 0);
    if (capture) shared->printError = loaderPrintError;
    if (gob) list->gobs[list->gobCount++] = gob;
}

// Maps handles 1 to 32 to entries 0 to 31. Zero, a number out of range and a handle already closed
// all give null, and the file calls turn that into their failure answer.
ozResFile* SlotOf(stdFile_t file)
{
    if (file < 1 || file > OZRES_MAX_FILES) return nullptr;
    ozResFile* slot = &files[file - 1];
    return slot->inUse ? slot : nullptr;
}

// An episode name is one folder name below "episode": a safe name that is never a path of its own.
bool IsPlainName(const char* name)
{
    // "." has no separator, yet it would name the "episode" folder itself, so it is refused
    // separately.
    if (!platFile_IsSafeName(name) || std::strcmp(name, ".") == 0) return false;
    for (const char* c = name; *c; ++c)
        if (platFile_IsSeparator(*c)) return false;
    return true;
}

// Adds a name once: an episode present both as a folder and as "NAME.gob" gets a single entry, at
// the place where it was first met. Names beyond the 64th are ignored.
void AddEpisodeName(const char* name)
{
    if (ozRes_numEpisodes >= OZRES_MAX_EPISODES || !IsPlainName(name)) return;
    for (int i = 0; i < ozRes_numEpisodes; ++i)
        if (stdString_SameBlindField(ozRes_episodes[i].name, name, OZRES_NAME_SIZE)) return;
    ozEpisodeInfo& info = ozRes_episodes[ozRes_numEpisodes++];
    // A rescan resets just the count, so the title and type of an earlier scan are wiped here.
    info = ozEpisodeInfo{};
    stdString_SafeCopy(info.name, name, sizeof info.name);
}

void ListEpisodes(const char* folder, bool folders)
{
    tFileSearch* search = stdFileUtil_NewFind(folder, folders ? 2 : STDFILEUTIL_FIND_EXTENSION, "gob");
    tFindEntry entry;
    while (stdFileUtil_FindNext(search, &entry))
    {
        // Skips "." and "..", which a folder search may return, together with other names that
        // begin with a dot.
        if (entry.name[0] == '.') continue;
        if (folders)
        {
            if (entry.isDirectory) AddEpisodeName(entry.name);
        }
        else if (!entry.isDirectory)
        {
            char name[STDFILEUTIL_NAME_SIZE];
            stdString_SafeCopy(name, entry.name, sizeof name);
            // Cuts at the last dot, so "a.b.gob" is listed as "a.b".
            if (char* dot = std::strrchr(name, '.')) *dot = 0;
            AddEpisodeName(name);
        }
    }
    stdFileUtil_DisposeFind(search);
}

char* ReadHeadLine(stdFile_t file, char* line, int size)
{
    return ozEpisode_ReadLine(shared, file, line, size);
}

// Needs the episode mounted beforehand: "episode.oz" is a relative name, and the search lists
// decide whose file it is.
void ReadEpisodeInfo(ozEpisodeInfo* info)
{
    const stdFile_t file = shared->fileOpen("episode.oz", "rt");
    if (!file)
    {
        // The title becomes an error text carrying the episode's name, so the entry stays in the
        // list. Its type stays 0, as AddEpisodeName left it.
        if (scanProblem.empty()) ScanProblem("The episode '" + std::string(info->name) + "' has no readable episode.oz.");
        char16_t name[OZRES_NAME_SIZE];
        stdString_CharToWide(name, info->name, OZRES_NAME_SIZE - 1);
        // Ends the text by hand, so a name filling all 31 characters is terminated too.
        name[OZRES_NAME_SIZE - 1] = 0;
        const tFmtArg arg = stdFmt_MakeArg(static_cast<const char16_t*>(name));
        const std::u16string title = stdFmt_WideArgs(ozStrings_GetText("ERR_INVALID_EPISODE %s"), &arg, 1);
        stdWide_SafeCopy(info->title, title.c_str(), OZRES_TITLE_SIZE);
        return;
    }
    char line[64];
    if (ReadHeadLine(file, line, sizeof line))
    {
        // The first line holds a quoted key, not the title itself; the string table supplies the
        // text shown.
        char key[64] = "";
        stdString_QuotedToken(line, key, sizeof key);
        stdWide_SafeCopy(info->title, ozStrings_GetText(key), OZRES_TITLE_SIZE);
    }
    // Set before the parse because sscanf leaves the value alone when nothing matches: "TYPE 2"
    // gives 2, while a missing or different line leaves 1.
    info->type = 1;
    if (ReadHeadLine(file, line, sizeof line)) std::sscanf(line, "TYPE %d", &info->type);
    shared->fileClose(file);
}
} // namespace

int ozRes_Startup(tHostServices* table)
{
    stdGob_Startup(table);
    started = 1;
    return 1;
}

void ozRes_Shutdown()
{
    stdGob_Shutdown();
    started = 0;
}

void ozRes_SetExtraPath(const char* folder)
{
    stdString_SafeCopy(extraPath, folder ? folder : "", sizeof extraPath);
}

int ozRes_Open(tHostServices* table)
{
    if (opened) return 0;
    // Must come before InstallReplacements. Copied later, saved.fileOpen would be ozRes_FileOpen
    // itself, and the first open would never return.
    saved = *table;
    shared = table;
    // Drops whatever was mounted earlier, so ozRes_SetCdPath and ozRes_MountEpisode take lasting
    // effect only when called after the open.
    for (ozResSearchList& list : ozRes_lists)
        list = ozResSearchList{};
    if (depth == 0) InstallReplacements();
    ++depth;
    if (extraPath[0])
    {
        FreeGobs(&ozRes_lists[OZRES_LIST_PATH]);
        ozRes_MountFolder(OZRES_LIST_PATH, extraPath, 1);
    }
    ozRes_MountFolder(OZRES_LIST_RESOURCE, "resource", 1);
    for (ozResFile& file : files)
        file = ozResFile{};
    opened = 1;
    return 1;
}

void ozRes_Close()
{
    if (!opened) return;
    if (depth > 0)
    {
        // The plain slots return before the archives are freed, so an open through the table no
        // longer searches lists that are being emptied. The extra path and the CD path are kept;
        // the next open mounts the first again, but the disc's resource list needs a new
        // ozRes_SetCdPath.
        RestorePlain();
        --depth;
    }
    for (ozResSearchList& list : ozRes_lists)
        FreeGobs(&list);
    opened = 0;
}

void ozRes_MountFolder(int list, const char* folder, int openGobs)
{
    if (list < 0 || list >= OZRES_NUM_LISTS) return;
    ozResSearchList& target = ozRes_lists[list];
    stdString_SafeCopy(target.folder, folder ? folder : "", sizeof target.folder);
    // Zeroes the count without freeing, so a caller reusing a list must run FreeGobs first, as
    // ozRes_SetCdPath does. With openGobs 0 the folder still serves its loose files.
    target.gobCount = 0;
    if (!openGobs || !target.folder[0]) return;
    tFileSearch* search = stdFileUtil_NewFind(target.folder, STDFILEUTIL_FIND_EXTENSION, "gob");
    tFindEntry entry;
    char path[OZRES_PATH_SIZE];
    // Archives are searched in the order the folder search returns them. A path that does not fit
    // is passed over, and the loop ends at 64 archives.
    while (target.gobCount < OZRES_MAX_GOBS && stdFileUtil_FindNext(search, &entry))
        if (entry.name[0] != '.' && !entry.isDirectory && JoinPath(path, target.folder, entry.name))
            AppendGob(&target, path);
    stdFileUtil_DisposeFind(search);
}

void ozRes_SetCdPath(const char* path)
{
    stdString_SafeCopy(cdPath, path ? path : "", sizeof cdPath);
    ozResSearchList& list = ozRes_lists[OZRES_LIST_CDRESOURCE];
    FreeGobs(&list);
    if (!cdPath[0]) return;
    char folder[OZRES_PATH_SIZE];
    if (std::snprintf(folder, sizeof folder, "%s\\gamedata\\resource", cdPath) >= OZRES_PATH_SIZE) return;
    // Install type 9 gets the folder's loose files without its archives.
    ozRes_MountFolder(OZRES_LIST_CDRESOURCE, folder, ozWinMain_installType != 9);
}

void ozRes_SetEpisodeNameHook(void (*hook)(const char* name))
{
    episodeNameHook = hook;
}

void ozRes_MountEpisode(const char* name)
{
    // A refused name is treated as the empty one: the hook hears "", the archives are freed and
    // both folders are cleared.
    if (!name || !IsPlainName(name)) name = "";
    if (episodeNameHook) episodeNameHook(name);
    // Both lists are emptied before the new name is looked at, so the archives of two episodes are
    // never mounted together.
    FreeGobs(&ozRes_lists[OZRES_LIST_EPISODE]);
    FreeGobs(&ozRes_lists[OZRES_LIST_CDEPISODE]);
    stdString_SafeCopy(ozRes_episodeName, name, sizeof ozRes_episodeName);
    if (!ozRes_episodeName[0])
    {
        // No folder either: an episode that cannot be mounted must not leave the last one's loose
        // files in the search.
        ozRes_lists[OZRES_LIST_EPISODE].folder[0] = 0;
        ozRes_lists[OZRES_LIST_CDEPISODE].folder[0] = 0;
        return;
    }
    char gobName[OZRES_PATH_SIZE], path[OZRES_PATH_SIZE];
    ozResSearchList& episode = ozRes_lists[OZRES_LIST_EPISODE];
    if (!JoinPath(episode.folder, "episode", ozRes_episodeName)) episode.folder[0] = 0;
    std::snprintf(gobName, sizeof gobName, "%s.gob", ozRes_episodeName);
    // The folder is set whether or not it exists, but the archive is tried only when its file
    // opens, so the loader is not asked for the archive of an episode kept as a loose folder.
    if (JoinPath(path, "episode", gobName) && PlainExists(path)) AppendGob(&episode, path);

    ozResSearchList& cdEpisode = ozRes_lists[OZRES_LIST_CDEPISODE];
    cdEpisode.folder[0] = 0;
    // The disc serves an episode only for install types below 1. With the CD path "D:" and the
    // episode "demo", the folder becomes "D:\gamedata\episode\demo".
    if (cdPath[0] && ozWinMain_installType < 1)
    {
        char folder[OZRES_PATH_SIZE];
        const int n = std::snprintf(folder, sizeof folder, "%s\\gamedata\\episode", cdPath);
        if (n > 0 && n < OZRES_PATH_SIZE)
        {
            if (!JoinPath(cdEpisode.folder, folder, ozRes_episodeName)) cdEpisode.folder[0] = 0;
            if (JoinPath(path, folder, gobName) && PlainExists(path)) AppendGob(&cdEpisode, path);
        }
    }
}

void ozRes_ScanEpisodes()
{
    scanProblem.clear();
    scanning = true;
    ozRes_numEpisodes = 0;
    // Folders come first, then archives, then the disc's archives; AddEpisodeName drops repeats,
    // so this order is also the order of the list.
    ListEpisodes("episode", true);
    ListEpisodes("episode", false);
    if (cdPath[0])
    {
        char folder[OZRES_PATH_SIZE];
        const int n = std::snprintf(folder, sizeof folder, "%s\\gamedata\\episode", cdPath);
        if (n > 0 && n < OZRES_PATH_SIZE) ListEpisodes(folder, false);
    }
    for (int i = 0; i < ozRes_numEpisodes; ++i)
    {
        // Mounting replaces the previous episode and must precede the read. The name hook is
        // therefore called once for every episode listed.
        ozRes_MountEpisode(ozRes_episodes[i].name);
        ReadEpisodeInfo(&ozRes_episodes[i]);
    }
    scanning = false;
    if (ozRes_numEpisodes == 0 && scanProblem.empty())
        ScanProblem("No episode was found: the game folder's 'episode' folder holds no episode archive.");
}

const char* ozRes_ScanProblem()
{
    // The pointer belongs to the string and holds until the next scan changes it.
    return scanProblem.c_str();
}

int ozRes_ResolvePath(const char* name, char* out, size_t size)
{
    const stdFile_t file = ozRes_FileOpen(name, "r");
    if (!file) return 0;
    // Read before the close, which clears the entry. For an archive member this is the name asked
    // for, since a member has no path on disk.
    if (out && size) stdString_SafeCopy(out, files[file - 1].name, size);
    ozRes_FileClose(file);
    return 1;
}

int ozRes_ResolveOnDisk(const char* name, char* out, size_t size)
{
    const stdFile_t file = ozRes_FileOpen(name, "rb");
    if (!file) return 0;
    const int onDisk = files[file - 1].onDisk;
    // out is left untouched when the name was found inside an archive.
    if (onDisk && out && size) stdString_SafeCopy(out, files[file - 1].name, size);
    ozRes_FileClose(file);
    return onDisk;
}

// The replacement slots ---------------------------------------------------------------------------

stdFile_t ozRes_FileOpen(const char* name, const char* mode)
{
    if (!name || !mode) return 0;
    // Takes the lowest free entry. With all 32 in use the open fails even for a file that exists.
    int index = 0;
    while (index < OZRES_MAX_FILES && files[index].inUse)
        ++index;
    if (index == OZRES_MAX_FILES) return 0;
    ozResFile& slot = files[index];

    auto takePlain = [&](stdFile_t plain, const char* foundAs) {
        slot.inUse = 1;
        slot.onDisk = 1;
        slot.plain = plain;
        slot.member = nullptr;
        stdString_SafeCopy(slot.name, foundAs, sizeof slot.name);
        return static_cast<stdFile_t>(index + 1);
    };
    // The name as given is tried first and with the caller's mode, so a file opened for writing is
    // created there if the disk allows it, before any search list is looked at.
    if (const stdFile_t plain = saved.fileOpen(name, mode)) return takePlain(plain, name);

    // Inside the resource locations a name may not climb out of them or start somewhere else.
    if (!platFile_IsSafeName(name)) return 0;
    char path[OZRES_PATH_SIZE];
    // Archives store names lower case with "\" between folders; either separator finds them.
    char memberName[STDGOB_NAME_SIZE];
    stdGob_NormalizeName(memberName, name, sizeof memberName);
    for (ozResSearchList& list : ozRes_lists)
    {
        if (!list.folder[0]) continue;
        // Within one list a loose file wins over the same name in that list's archives.
        if (JoinPath(path, list.folder, name))
            if (const stdFile_t plain = saved.fileOpen(path, mode)) return takePlain(plain, path);
        // The mode plays no part for members: they can be read, while ozRes_FileWrite and
        // ozRes_FilePrintf refuse them.
        for (uint32_t g = 0; g < list.gobCount; ++g)
            if (tGobFile* member = stdGob_FileOpen(list.gobs[g], memberName))
            {
                slot.inUse = 1;
                slot.onDisk = 0;
                slot.plain = 0;
                slot.member = member;
                stdString_SafeCopy(slot.name, name, sizeof slot.name);
                return index + 1;
            }
    }
    return 0;
}

// Clearing the entry makes the handle invalid and its index free for the next open. Closing a
// member or an unknown handle gives 0.
int ozRes_FileClose(stdFile_t file)
{
    ozResFile* slot = SlotOf(file);
    if (!slot) return 0;
    int result = 0;
    if (slot->onDisk)
        result = saved.fileClose(slot->plain); // a write that failed at the end shows here
    else
        stdGob_FileClose(slot->member);
    *slot = ozResFile{};
    return result;
}

size_t ozRes_FileRead(stdFile_t file, void* buffer, size_t count)
{
    ozResFile* slot = SlotOf(file);
    if (!slot) return 0;
    return slot->onDisk ? saved.fileRead(slot->plain, buffer, count) : stdGob_FileRead(slot->member, buffer, count);
}

char* ozRes_FileGets(stdFile_t file, char* buffer, int size)
{
    ozResFile* slot = SlotOf(file);
    if (!slot) return nullptr;
    return slot->onDisk ? saved.fileGets(slot->plain, buffer, size) : stdGob_FileGets(slot->member, buffer, size);
}

char16_t* ozRes_FileGetws(stdFile_t file, char16_t* buffer, int size)
{
    ozResFile* slot = SlotOf(file);
    if (!slot) return nullptr;
    return slot->onDisk ? saved.fileGetws(slot->plain, buffer, size) : stdGob_FileGetws(slot->member, buffer, size);
}

size_t ozRes_FileWrite(stdFile_t file, const void* buffer, size_t count)
{
    ozResFile* slot = SlotOf(file);
    if (!slot || !slot->onDisk) return 0; // archives are read-only
    return saved.fileWrite(slot->plain, buffer, count);
}

int ozRes_FileEof(stdFile_t file)
{
    ozResFile* slot = SlotOf(file);
    // An unknown handle reports the end of the file, so a loop that reads until then stops.
    if (!slot) return 1;
    return slot->onDisk ? saved.fileEof(slot->plain) : stdGob_FileEof(slot->member);
}

long ozRes_FileTell(stdFile_t file)
{
    ozResFile* slot = SlotOf(file);
    if (!slot) return -1;
    return slot->onDisk ? saved.fileTell(slot->plain) : stdGob_FileTell(slot->member);
}

int ozRes_FileSeek(stdFile_t file, long offset, int origin)
{
    ozResFile* slot = SlotOf(file);
    if (!slot) return -1;
    if (slot->onDisk) return saved.fileSeek(slot->plain, offset, origin);
    // The slot answers as the C library does (0 on success) for members too.
    return stdGob_FileSeek(slot->member, offset, origin) ? 0 : -1;
}

// Found as ozRes_FileOpen finds it (the search folders and archives too); 0 when it is not found.
long ozRes_FileSize(const char* name)
{
    const stdFile_t file = ozRes_FileOpen(name, "rb");
    if (!file) return 0;
    long size = 0;
    // Measures by seeking to the end of the opened file. The open borrows an entry for a moment,
    // so a full table gives 0 as well, and 0 does not tell an empty file from a missing one.
    if (ozRes_FileSeek(file, 0, STDFILE_SEEK_END) == 0) size = ozRes_FileTell(file);
    ozRes_FileClose(file);
    return size < 0 ? 0 : size;
}

int ozRes_FilePrintf(stdFile_t file, const char* format, ...)
{
    ozResFile* slot = SlotOf(file);
    if (!slot || !slot->onDisk) return 0;
    // Text beyond 1023 characters is cut. The result is 0 whether or not anything was written, so
    // it is no count.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    saved.fileWrite(slot->plain, text, std::strlen(text));
    return 0;
}
