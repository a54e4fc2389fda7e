#pragma once
// GOB archives: one file packing many resource files behind a directory of names, sizes and offsets.
// An open archive keeps its directory in memory with a name hash, and a small pool of member handles;
// a member handle reads one packed file like an ordinary file.
//
// The archive files themselves are read through a private copy of the host-services table taken at
// start-up, before the resource layer replaces the file slots with archive-aware ones, so archive
// access never recurses into the archive layer.
//
// File layout (little-endian): "GOB " magic, int32 version 20, int32 directory offset; at the
// directory an int32 entry count and then the entries, each int32 offset, int32 size and a 128-byte
// terminated name. Names are stored lower case with "\" between folders; member data may lie anywhere.

#include "stdHashTable.h"
#include "stdHostServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t STDGOB_MAGIC = 0x20424F47; // "GOB " read as a little-endian word
constexpr int32_t STDGOB_VERSION = 20;
constexpr int STDGOB_HEADER_SIZE = 12;
constexpr int STDGOB_NAME_SIZE = 128;
constexpr int STDGOB_ENTRY_SIZE = 136;
constexpr int STDGOB_PATH_SIZE = 128;
constexpr int STDGOB_HASH_SIZE = 1024; // names the directory hash is created for
constexpr int STDGOB_DEFAULT_FILES = 16;

struct tGobEntry
{
    int32_t offset; // of the member's data from the start of the archive
    int32_t size;
    char name[STDGOB_NAME_SIZE];
};
static_assert(sizeof(tGobEntry) == STDGOB_ENTRY_SIZE);

struct tGobArchive;

// A member handle.
struct tGobFile
{
    int inUse;
    tGobArchive* archive;
    tGobEntry* entry;
    int32_t position; // from the member's start; a seek may put it outside the member
};

struct tGobArchive
{
    char path[STDGOB_PATH_SIZE];
    stdFile_t file;
    int entryCount;
    tGobEntry* entries;
    tHashTable* names; // member name -> its entry; keys are the names inside `entries`
    int fileCount;
    tGobFile* files;
    tGobFile* current; // the member whose read last positioned the archive file
    int mapped;        // always 0: archives are read through the file slots
};

void stdGob_Startup(const tHostServices* host);
void stdGob_Shutdown();

// Loads an archive into a new record (or into the caller's record) with fileCount member handles.
// The mapped flag is accepted and ignored. NULL / 0 on failure, after the error has been printed.
tGobArchive* stdGob_Load(const char* path, int fileCount, int mapped);
int stdGob_Open(tGobArchive* archive, const char* path, int fileCount, int mapped);
// Closes the archive and frees what it holds; Free also frees the record. NULL is ignored.
void stdGob_Free(tGobArchive* archive);
void stdGob_Close(tGobArchive* archive);

// A free member handle on the named member (found without regard to case), or NULL when the name is
// absent or every handle is in use.
tGobFile* stdGob_FileOpen(tGobArchive* archive, const char* name);
void stdGob_FileClose(tGobFile* member);

// Bytes read, never past the member's end.
size_t stdGob_FileRead(tGobFile* member, void* buffer, size_t n);
// One line with its line end as stored, never past the member's end; NULL at the end of the member.
char* stdGob_FileGets(tGobFile* member, char* buffer, int size);
// The same for 16-bit characters (size in characters).
char16_t* stdGob_FileGetws(tGobFile* member, char16_t* buffer, int size);
// Origin 0 start, 1 current, 2 end. 1, or 0 for an unknown origin (nothing changes). The position is
// not clamped to the member: reads outside it give nothing.
int stdGob_FileSeek(tGobFile* member, long offset, int origin);
long stdGob_FileTell(tGobFile* member);
// Non-zero once the position is at or past the member's end (or before its start).
int stdGob_FileEof(tGobFile* member);

// Writing archives --------------------------------------------------------------------------------

struct tGobWriteMember
{
    const char* name; // stored lower case with "\" between folders
    const void* data;
    size_t size;
};

// Lays out an archive of the given members: header, member data in order, then the directory. Names
// that are empty, too long for the directory, or equal once normalised are refused with an error.
// 1 or 0.
int stdGob_WriteBytes(std::vector<uint8_t>* out, const tGobWriteMember* members, int count);
// The same into a file, through the host file slots.
int stdGob_WriteFile(const char* path, const tGobWriteMember* members, int count);

// The name as the directory stores it: lower case, "/" turned into "\"; cut to size - 1.
void stdGob_NormalizeName(char* dest, const char* name, size_t size);
