#pragma once
// The resource layer: the game's data appears as one tree of relative names ("ui\ozstrings.uni",
// "episode.oz", a material in "mat") although it lies in several folders and GOB archives. The layer
// replaces the eleven file slots of the shared host table with versions that search, in order: the
// name as given, then five search lists, each list's folder first and then its archives in the order
// they were opened. It also lists the available episodes and mounts the one being played.

#include "stdGob.h"
#include "stdHostServices.h"

#include <cstdint>

constexpr int OZRES_LIST_PATH = 0;       // the "-path" folder and every GOB in it
constexpr int OZRES_LIST_EPISODE = 1;    // "episode\<name>" and "episode\<name>.gob"
constexpr int OZRES_LIST_CDEPISODE = 2;  // the disc's episode, below the CD path
constexpr int OZRES_LIST_RESOURCE = 3;   // "resource" and every GOB in it
constexpr int OZRES_LIST_CDRESOURCE = 4; // the disc's resource folder
constexpr int OZRES_NUM_LISTS = 5;

constexpr int OZRES_PATH_SIZE = 128; // 127 characters and a terminator
constexpr int OZRES_MAX_GOBS = 64;   // per list
constexpr int OZRES_MAX_FILES = 32;  // files open through the layer at once
constexpr int OZRES_GOB_HANDLES = 16;
constexpr int OZRES_NAME_SIZE = 32; // an episode's name
constexpr int OZRES_MAX_EPISODES = 64;
constexpr int OZRES_TITLE_SIZE = 64;

struct ozResSearchList
{
    char folder[OZRES_PATH_SIZE]; // empty: the list is skipped
    uint32_t gobCount;
    tGobArchive* gobs[OZRES_MAX_GOBS];
};

struct ozEpisodeInfo
{
    char name[OZRES_NAME_SIZE]; // folder or archive name without extension
    char16_t title[OZRES_TITLE_SIZE];
    int type;
};

// The lists, in search order (read by tests and the tools).
extern ozResSearchList ozRes_lists[OZRES_NUM_LISTS];
// The mounted episode's name (read by the save hook and the host and single-player screens).
extern char ozRes_episodeName[OZRES_NAME_SIZE];
// The episode list filled by ozRes_ScanEpisodes.
extern int ozRes_numEpisodes;
extern ozEpisodeInfo ozRes_episodes[OZRES_MAX_EPISODES];

// Starts and stops the GOB module with the shared table (before the slots are replaced).
int ozRes_Startup(tHostServices* table);
void ozRes_Shutdown();

// Replaces the file slots of the shared table and mounts the "-path" folder (list 0, set with
// ozRes_SetExtraPath before) and "resource" (list 3). 0 when already open.
int ozRes_Open(tHostServices* table);
// Puts the plain slots back and frees every mounted archive; open files are not closed.
void ozRes_Close();

// The "-path" folder of the command line, mounted by the next open (empty: none).
void ozRes_SetExtraPath(const char* folder);
// Keeps the CD path and mounts the disc's resource folder (list 4).
void ozRes_SetCdPath(const char* path);
// Mounts an episode by name (lists 1 and 2); an empty name, or one that is not a plain folder name
// (separators, "..", a drive), leaves no episode mounted.
void ozRes_MountEpisode(const char* name);
// Sets a list's folder and, with openGobs, opens the folder's archives.
void ozRes_MountFolder(int list, const char* folder, int openGobs);
// Fills the episode list; the last episode listed stays mounted.
void ozRes_ScanEpisodes();
// What the last scan found wrong, for the player: the archive loader's first message (a damaged
// archive), an episode without its episode file, or no episode at all. "" when all was well.
const char* ozRes_ScanProblem();
// 1 with the path under which the name was found in out (size - 1 characters at most), else 0.
int ozRes_ResolvePath(const char* name, char* out, size_t size);
// The same for a file that must be read from disk by another reader (the music stream): 0 as well when
// the name is found only inside an archive.
int ozRes_ResolveOnDisk(const char* name, char* out, size_t size);

// Where the engine hears which episode the next world load belongs to (registered by the engine's
// start-up; null: nobody listens).
void ozRes_SetEpisodeNameHook(void (*hook)(const char* name));

// The replacement file slots.
stdFile_t ozRes_FileOpen(const char* name, const char* mode);
int ozRes_FileClose(stdFile_t file);
size_t ozRes_FileRead(stdFile_t file, void* buffer, size_t count);
char* ozRes_FileGets(stdFile_t file, char* buffer, int size);
size_t ozRes_FileWrite(stdFile_t file, const void* buffer, size_t count);
int ozRes_FileEof(stdFile_t file);
long ozRes_FileTell(stdFile_t file);
int ozRes_FileSeek(stdFile_t file, long offset, int origin);
long ozRes_FileSize(const char* name);
int ozRes_FilePrintf(stdFile_t file, const char* format, ...) OZ_PRINTF(2, 3);
char16_t* ozRes_FileGetws(stdFile_t file, char16_t* buffer, int size);
