/*
 * Reads packed archives through member handles and builds new ones in memory or on disk.
 * stdGob_Startup must supply the host table before stdGob_Open, which validates the directory,
 * hashes its names and allocates a pool of handles. stdGob_FileOpen ties a free handle to a
 * directory entry, and reads then go through the archive's one underlying file. As the handles
 * share that file's position, `current` records whose position it matches and PositionFile seeks
 * when another handle takes over. Writing is separate: it checks and places the members first,
 * then emits header, data and directory.
 */
#include "stdGob.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdHostFile.h"
#include "stdString.h"
#include "stdWide.h"

#include <algorithm>
#include <cstring>

namespace
{
// The file slots as they were before the resource layer replaced them with archive-aware ones.
tHostServices gobHost;
// Gates stdGob_Open only; reads and closes of archives already open do not look at it.
bool started = false;

// Scratch for the lowered name in stdGob_FileOpen, shared by all archives; its content matters
// only during one lookup.
char lookupName[STDGOB_NAME_SIZE];

// Member data and the directory must lie inside the file; positions are kept in 32 bits.
constexpr int64_t GOB_MAX_OFFSET = INT32_MAX;

// Also serves a half-built archive after a failed open, which is why fields are tested one by one
// and reset afterwards. The name table goes before the entries because its keys and values point
// into them. Handles given out from this archive become invalid, as they live in `files`.
void ReleaseArchive(tGobArchive* archive)
{
    if (archive->file) gobHost.fileClose(archive->file);
    archive->file = 0;
    stdHashTable_Free(archive->names);
    archive->names = nullptr;
    if (archive->entries) stdCore_host->free(archive->entries);
    archive->entries = nullptr;
    archive->entryCount = 0;
    if (archive->files) stdCore_host->free(archive->files);
    archive->files = nullptr;
    archive->fileCount = 0;
    archive->current = nullptr;
}

// Reads the directory and checks every field of it against the file it came from: the directory is
// input like any other, and a damaged one must never send a member read outside the file.
bool ReadDirectory(tGobArchive* archive)
{
    const stdFile_t file = archive->file;
    // Seeking to the end gives the file size against which the later offsets and counts are
    // checked; the file is then rewound for the header.
    if (gobHost.fileSeek(file, 0, STDFILE_SEEK_END) != 0)
    {
        STD_REPORT(printError, "Error: Cannot read gob file '%s'.\n", archive->path);
        return false;
    }
    const int64_t fileSize = gobHost.fileTell(file);
    if (fileSize < 0 || gobHost.fileSeek(file, 0, STDFILE_SEEK_SET) != 0)
    {
        STD_REPORT(printError, "Error: Cannot read gob file '%s'.\n", archive->path);
        return false;
    }

    uint8_t header[STDGOB_HEADER_SIZE];
    if (!stdHostFile_ReadExact(&gobHost, file, header, sizeof header))
    {
        STD_REPORT(printError, "Error: Truncated header in gob file '%s'.\n", archive->path);
        return false;
    }
    tByteReader r = stdBytes_Reader(header, sizeof header);
    const uint32_t magic = stdBytes_ReadU32(&r);
    const int32_t version = stdBytes_ReadI32(&r);
    const int32_t directoryOffset = stdBytes_ReadI32(&r);
    if (magic != STDGOB_MAGIC)
    {
        STD_REPORT(printError, "Error: Bad signature in header of gob file.\n");
        return false;
    }
    if (version != STDGOB_VERSION)
    {
        STD_REPORT(printError, "Error: Bad version %d for gob file\n", version);
        return false;
    }
    // The directory cannot start inside the 12-byte header, and its 4-byte count must fit before
    // the end of the file. The sum is taken in 64 bits so that an offset near the int32 limit does
    // not overflow.
    if (directoryOffset < STDGOB_HEADER_SIZE || directoryOffset + int64_t{4} > fileSize)
    {
        STD_REPORT(printError, "Error: Bad directory offset %d for gob file '%s'.\n", directoryOffset,
                   archive->path);
        return false;
    }

    uint8_t countBytes[4];
    if (gobHost.fileSeek(file, directoryOffset, STDFILE_SEEK_SET) != 0 ||
        !stdHostFile_ReadExact(&gobHost, file, countBytes, sizeof countBytes))
    {
        STD_REPORT(printError, "Error: Truncated directory in gob file '%s'.\n", archive->path);
        return false;
    }
    r = stdBytes_Reader(countBytes, sizeof countBytes);
    const int32_t count = stdBytes_ReadI32(&r);
    // The number of whole entries that fit behind the count. A 1000-byte file with its directory
    // at 720 leaves 276 bytes, room for 2 entries, so a count of 3 is refused before it can size
    // an allocation.
    const int64_t room = (fileSize - directoryOffset - 4) / STDGOB_ENTRY_SIZE;
    if (count < 0 || count > room)
    {
        STD_REPORT(printError, "Error: Bad entry count %d for gob file '%s'.\n", count, archive->path);
        return false;
    }

    // Sized for 1024 names at least, and for the real count when that is larger.
    archive->names = stdHashTable_New(std::max(STDGOB_HASH_SIZE, static_cast<int>(count)));
    if (count > 0) archive->entries = static_cast<tGobEntry*>(stdCore_host->alloc(sizeof(tGobEntry) * count));
    if (!archive->names || (count > 0 && !archive->entries))
    {
        STD_REPORT(printError, "Error: Out of memory for the directory of gob file '%s'.\n", archive->path);
        return false;
    }

    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t raw[STDGOB_ENTRY_SIZE];
        if (!stdHostFile_ReadExact(&gobHost, file, raw, sizeof raw))
        {
            STD_REPORT(printError, "Error: Truncated directory in gob file '%s'.\n", archive->path);
            return false;
        }
        r = stdBytes_Reader(raw, sizeof raw);
        // Filled in its final place, because the name table and later the handles keep pointers to
        // it; the array must not move while the archive is open.
        tGobEntry& entry = archive->entries[i];
        entry.offset = stdBytes_ReadI32(&r);
        entry.size = stdBytes_ReadI32(&r);
        // The stored name need not be terminated: the reader cuts it inside its field.
        stdBytes_ReadText(&r, entry.name, sizeof entry.name, STDGOB_NAME_SIZE);
        archive->entryCount = i + 1;

        // Added in 64 bits: offset 2147483000 with size 1000 would overflow an int32 and could
        // look valid. An empty member right at the end of the file is accepted.
        if (entry.offset < 0 || entry.size < 0 || int64_t{entry.offset} + entry.size > fileSize)
        {
            STD_REPORT(printError,
                       "Error: Member %d of gob file '%s' lies outside the file (offset %d, size %d).\n", i,
                       archive->path, entry.offset, entry.size);
            return false;
        }
        // A name stored twice keeps its first entry; the second cannot be reached by name.
        if (!stdHashTable_Add(archive->names, entry.name, &entry) &&
            !stdHashTable_Find(archive->names, entry.name))
        {
            // Reached only when the table refused the name and does not hold it either, which
            // separates a failed insertion from a duplicate.
            STD_REPORT(printError, "Error: Out of memory for the directory of gob file '%s'.\n",
                       archive->path);
            return false;
        }
    }
    return true;
}

// Makes the archive file's position the member's: a read of another member may have moved it.
bool PositionFile(tGobFile* member)
{
    tGobArchive* archive = member->archive;
    // The rule behind `current`: while it names a member, the file stands exactly at that member's
    // offset plus position. Whatever moves one without the other must clear it.
    if (archive->current == member) return true;
    // A member at offset 500 with position 20 continues at 520.
    const long at = static_cast<long>(member->entry->offset) + member->position;
    if (gobHost.fileSeek(archive->file, at, STDFILE_SEEK_SET) != 0)
    {
        // After a failed seek the file's position is unknown, so the next read by any handle has
        // to seek again.
        archive->current = nullptr;
        return false;
    }
    archive->current = member;
    return true;
}

// A closed handle keeps its archive and entry pointers; inUse is what makes it unusable.
bool Readable(const tGobFile* member)
{
    return member && member->inUse && member->archive && member->entry;
}

// Bytes a line read consumed. A line read stops at its line end, at its room or at the member's end;
// when the text stops short of all three it held a 0 character, and only the file knows how far the
// read went.
int32_t LineAdvance(tGobFile* member, size_t textBytes, size_t unitBytes, int limit, bool endsLine)
{
    // With 10 bytes left and a large buffer, the limit is 11 and full is 10. If the file holds
    // "ab", a 0 character, "cd" and a line end, the text measures 2, short of both, so the file is
    // asked and reports 6 consumed. Counting only 2 would make the next read repeat data.
    const int64_t left = int64_t{member->entry->size} - member->position;
    const int64_t full = int64_t{limit - 1} * static_cast<int64_t>(unitBytes);
    const int64_t text = static_cast<int64_t>(textBytes);
    if (endsLine || text >= full || text >= left) return static_cast<int32_t>(text);
    const long at = gobHost.fileTell(member->archive->file);
    const int64_t consumed = int64_t{at} - member->entry->offset - member->position;
    // An answer that cannot be right is dropped in favour of the measured text. Clearing `current`
    // forces a seek, so file and member position agree again on the next read.
    if (at < 0 || consumed < text || consumed > full || consumed > left)
    {
        member->archive->current = nullptr;
        return static_cast<int32_t>(text);
    }
    return static_cast<int32_t>(consumed);
}
} // namespace

void stdGob_Startup(const tHostServices* host)
{
    // A null table leaves any earlier copy and the started flag as they were.
    if (!host) return;
    gobHost = *host;
    started = true;
}

void stdGob_Shutdown()
{
    // The copied table stays, so archives still open can be read and closed after this.
    started = false;
}

int stdGob_Open(tGobArchive* archive, const char* path, int fileCount, int)
{
    // The record is overwritten next without being released, so an archive already open in it must
    // be closed beforehand.
    if (!archive || !path) return 0;
    *archive = {};
    // This copy serves the error messages; the file is opened with the caller's full path.
    stdString_SafeCopy(archive->path, path, sizeof archive->path);
    if (!started)
    {
        STD_REPORT(printError, "Error: Gob archives are not started; cannot open '%s'.\n", path);
        return 0;
    }
    if (fileCount <= 0) fileCount = STDGOB_DEFAULT_FILES;

    // Read-only: archives may live in a folder the player cannot write to.
    archive->file = gobHost.fileOpen(path, "rb");
    if (archive->file <= 0)
    {
        // Zero is the mark for "no file" that ReleaseArchive tests.
        archive->file = 0;
        return 0;
    }

    archive->files = static_cast<tGobFile*>(stdCore_host->alloc(sizeof(tGobFile) * fileCount));
    if (!archive->files)
    {
        STD_REPORT(printError, "Error: Out of memory for gob file '%s'.\n", path);
        ReleaseArchive(archive);
        return 0;
    }
    // Zeroed handles have inUse 0, so the whole pool starts out free.
    std::memset(archive->files, 0, sizeof(tGobFile) * fileCount);
    archive->fileCount = fileCount;

    if (!ReadDirectory(archive))
    {
        ReleaseArchive(archive);
        return 0;
    }
    return 1;
}

tGobArchive* stdGob_Load(const char* path, int fileCount, int mapped)
{
    auto* archive = static_cast<tGobArchive*>(stdCore_host->alloc(sizeof(tGobArchive)));
    if (!archive) return nullptr;
    if (!stdGob_Open(archive, path, fileCount, mapped))
    {
        // A failed stdGob_Open has already released what the record held, so only the record
        // itself is left to free.
        stdCore_host->free(archive);
        return nullptr;
    }
    return archive;
}

void stdGob_Close(tGobArchive* archive)
{
    if (archive) ReleaseArchive(archive);
}

void stdGob_Free(tGobArchive* archive)
{
    if (!archive) return;
    ReleaseArchive(archive);
    stdCore_host->free(archive);
}

tGobFile* stdGob_FileOpen(tGobArchive* archive, const char* name)
{
    if (!archive || !name || !archive->names) return nullptr;
    // A name too long for the directory cannot be in it (a cut one might match another member).
    if (!stdString_SafeCopy(lookupName, name, sizeof lookupName)) return nullptr;
    // The directory stores lower-case names, so the request is lowered to match. Nothing here
    // turns "/" into "\", unlike stdGob_NormalizeName, so callers give folders with the stored
    // separator.
    stdString_ToLower(lookupName);
    auto* entry = static_cast<tGobEntry*>(stdHashTable_Find(archive->names, lookupName));
    if (!entry) return nullptr;
    // Takes the first free handle. One member may be open through several handles at once, each
    // with its own position. No file access happens until the first read.
    for (int i = 0; i < archive->fileCount; ++i)
    {
        tGobFile& member = archive->files[i];
        if (member.inUse) continue;
        member.inUse = 1;
        member.archive = archive;
        member.entry = entry;
        member.position = 0;
        return &member;
    }
    return nullptr;
}

void stdGob_FileClose(tGobFile* member)
{
    if (!member) return;
    member->inUse = 0;
    // The slot may be handed out again for another member at the same address. If `current` still
    // pointed to it, PositionFile would skip the seek and the new member would read from the old
    // one's place.
    if (member->archive && member->archive->current == member) member->archive->current = nullptr;
}

size_t stdGob_FileRead(tGobFile* member, void* buffer, size_t n)
{
    if (!Readable(member) || !buffer || n == 0) return 0;
    const int32_t size = member->entry->size;
    if (member->position < 0 || member->position >= size) return 0;
    // Clips the request to the member: at position 90 of 100 bytes, a request for 64 reads 10.
    // Without this the read would run on into whatever follows in the archive.
    const size_t want = std::min(n, static_cast<size_t>(size - member->position));
    if (!PositionFile(member)) return 0;
    const size_t got = gobHost.fileRead(member->archive->file, buffer, want);
    member->position += static_cast<int32_t>(got);
    // A short read leaves the file's position in doubt, so the next read seeks to the position
    // counted here.
    if (got != want) member->archive->current = nullptr;
    return got;
}

char* stdGob_FileGets(tGobFile* member, char* buffer, int size)
{
    // Fewer than two characters cannot hold any text plus a terminator.
    if (!Readable(member) || !buffer || size < 2) return nullptr;
    const int32_t memberSize = member->entry->size;
    if (member->position < 0 || member->position >= memberSize) return nullptr;
    // Room for the rest of the member and a terminator, so the read never passes the member's end.
    const int limit = static_cast<int>(std::min<int64_t>(size, int64_t{memberSize} - member->position + 1));
    if (!PositionFile(member)) return nullptr;
    if (!gobHost.fileGets(member->archive->file, buffer, limit))
    {
        member->archive->current = nullptr;
        return nullptr;
    }
    const size_t length = std::strlen(buffer);
    const bool endsLine = length > 0 && buffer[length - 1] == '\n';
    member->position += LineAdvance(member, length, 1, limit, endsLine);
    return buffer;
}

char16_t* stdGob_FileGetws(tGobFile* member, char16_t* buffer, int size)
{
    if (!Readable(member) || !buffer || size < 2) return nullptr;
    const int32_t memberSize = member->entry->size;
    if (member->position < 0 || member->position >= memberSize) return nullptr;
    // The limit counts characters while the member counts bytes: 7 bytes left give 7 / 2 + 1 = 4,
    // three characters and the terminator, and the odd byte is not read.
    const int limit =
        static_cast<int>(std::min<int64_t>(size, (int64_t{memberSize} - member->position) / 2 + 1));
    if (limit < 2) // a single byte left is not a character
        return nullptr;
    if (!PositionFile(member)) return nullptr;
    if (!gobHost.fileGetws(member->archive->file, buffer, limit))
    {
        member->archive->current = nullptr;
        return nullptr;
    }
    const size_t length = stdWide_Len(buffer);
    const bool endsLine = length > 0 && buffer[length - 1] == u'\n';
    // Lengths are in 16-bit units and the position is in bytes, hence the factor of 2.
    member->position += LineAdvance(member, length * 2, 2, limit, endsLine);
    return buffer;
}

int stdGob_FileSeek(tGobFile* member, long offset, int origin)
{
    if (!Readable(member)) return 0;
    int64_t base;
    switch (origin)
    {
    case STDFILE_SEEK_SET:
        base = 0;
        break;
    case STDFILE_SEEK_CUR:
        base = member->position;
        break;
    case STDFILE_SEEK_END:
        base = member->entry->size;
        break;
    default:
        return 0;
    }
    // Limits the step so that adding the base cannot overflow 64 bits where long is that wide.
    // Four times the int32 range still outreaches any base, so the final clamp gives the same
    // result as the full step would.
    const int64_t step = std::clamp<int64_t>(offset, int64_t{INT32_MIN} * 4, int64_t{INT32_MAX} * 4);
    const int64_t position = std::clamp<int64_t>(base + step, INT32_MIN, INT32_MAX);
    member->position = static_cast<int32_t>(position);
    // Only the stored position changes here; clearing `current` makes the next read do the actual
    // seek.
    if (member->archive->current == member) member->archive->current = nullptr;
    return 1;
}

long stdGob_FileTell(tGobFile* member)
{
    return member ? member->position : 0;
}

int stdGob_FileEof(tGobFile* member)
{
    // An unusable handle reports the end, so a loop that reads until the end stops.
    if (!Readable(member)) return 1;
    return member->position < 0 || member->position >= member->entry->size;
}

// Writing ------------------------------------------------------------------------------------------

void stdGob_NormalizeName(char* dest, const char* name, size_t size)
{
    if (!dest || size == 0) return;
    stdString_SafeCopy(dest, name, size);
    // Works on the copy and leaves the given name alone: "Maps/A.BMP" becomes "maps\a.bmp".
    for (char* c = dest; *c; ++c)
        if (*c == '/') *c = '\\';
    stdString_ToLower(dest);
}

int stdGob_WriteBytes(std::vector<uint8_t>* out, const tGobWriteMember* members, int count)
{
    if (!out || count < 0 || (count > 0 && !members)) return 0;

    tGobEntry* entries = nullptr;
    // A count of 0 is allowed and gives a 16-byte archive, the header and a zero entry count; the
    // table is still asked for at least one name.
    tHashTable* names = stdHashTable_New(std::max(count, 1));
    if (count > 0) entries = static_cast<tGobEntry*>(stdCore_host->alloc(sizeof(tGobEntry) * count));
    if (!names || (count > 0 && !entries))
    {
        STD_REPORT(printError, "Error: Out of memory writing a gob file.\n");
        stdHashTable_Free(names);
        if (entries) stdCore_host->free(entries);
        return 0;
    }

    bool ok = true;
    // The first pass only checks and places the members, so a refused set leaves `out` untouched.
    // Members of 100 and 50 bytes get offsets 12 and 112, and the directory starts at 162.
    int64_t offset = STDGOB_HEADER_SIZE;
    for (int i = 0; ok && i < count; ++i)
    {
        const tGobWriteMember& member = members[i];
        tGobEntry& entry = entries[i];
        entry = {};
        const char* name = member.name ? member.name : "";
        // The longest name has 127 characters, as the field also holds the terminator. Testing
        // here refuses a long name instead of letting the normalising copy cut it.
        if (!*name || std::strlen(name) >= STDGOB_NAME_SIZE)
        {
            STD_REPORT(printError, "Error: Member name '%s' does not fit a gob file.\n", name);
            ok = false;
            break;
        }
        stdGob_NormalizeName(entry.name, name, sizeof entry.name);
        // The normalised name is what gets compared, so "A/b" and "a\B" count as the same member.
        if (!stdHashTable_Add(names, entry.name, &entry))
        {
            STD_REPORT(printError, "Error: Member '%s' is in the gob file more than once.\n", entry.name);
            ok = false;
            break;
        }
        // Null data is accepted for an empty member. The end is compared in 64 bits, before the
        // offset and size are narrowed to int32 below.
        if ((member.size > 0 && !member.data) || offset + static_cast<int64_t>(member.size) > GOB_MAX_OFFSET)
        {
            STD_REPORT(printError, "Error: Member '%s' does not fit a gob file.\n", entry.name);
            ok = false;
            break;
        }
        entry.offset = static_cast<int32_t>(offset);
        entry.size = static_cast<int32_t>(member.size);
        offset += entry.size;
    }
    // Adds the 4-byte count and 136 bytes per entry: two members with the directory at 162 end at
    // 438.
    const int64_t end = offset + 4 + int64_t{STDGOB_ENTRY_SIZE} * count;
    if (ok && end > GOB_MAX_OFFSET)
    {
        STD_REPORT(printError, "Error: Too many members for one gob file.\n");
        ok = false;
    }

    if (ok)
    {
        tByteWriter w = stdBytes_Writer(out);
        stdBytes_WriteU32(&w, STDGOB_MAGIC);
        stdBytes_WriteI32(&w, STDGOB_VERSION);
        // After the first pass the offset stands just behind the last member, which is where the
        // directory goes.
        stdBytes_WriteI32(&w, static_cast<int32_t>(offset));
        // Data must follow in the same order and without padding, because the offsets were
        // computed that way.
        for (int i = 0; i < count; ++i)
            stdBytes_WriteBytes(&w, members[i].data, members[i].size);
        stdBytes_WriteI32(&w, count);
        for (int i = 0; i < count; ++i)
        {
            stdBytes_WriteI32(&w, entries[i].offset);
            stdBytes_WriteI32(&w, entries[i].size);
            stdBytes_WriteText(&w, entries[i].name, STDGOB_NAME_SIZE);
        }
        // Write errors are not checked call by call; the writer is asked once at the end.
        ok = stdBytes_WriterOk(&w);
    }

    // Both outcomes pass through here, and again the table goes before the entries it points into.
    stdHashTable_Free(names);
    if (entries) stdCore_host->free(entries);
    return ok ? 1 : 0;
}

int stdGob_WriteFile(const char* path, const tGobWriteMember* members, int count)
{
    if (!path) return 0;
    std::vector<uint8_t> bytes;
    // The whole archive is built before the file is opened, because "wb" empties an existing file
    // and a refused member set should not cost the old one.
    if (!stdGob_WriteBytes(&bytes, members, count)) return 0;
    // Uses the current host table rather than the private copy, so writing does not depend on
    // stdGob_Startup.
    stdFile_t file = stdCore_host->fileOpen(path, "wb");
    if (file <= 0)
    {
        STD_REPORT(printError, "Error: Cannot create gob file '%s'.\n", path);
        return 0;
    }
    // A partial write counts as failure; the file is closed before the result is examined, so
    // neither path leaves it open.
    const bool written = stdCore_host->fileWrite(file, bytes.data(), bytes.size()) == bytes.size();
    stdCore_host->fileClose(file);
    if (!written)
    {
        STD_REPORT(printError, "Error: Cannot write gob file '%s'.\n", path);
        return 0;
    }
    return 1;
}
