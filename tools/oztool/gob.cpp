// oztool gob: packs a folder into a GOB archive and looks inside one, through the archive module's own
// writer and member reads.

#include "oztool.h"

#include "stdCore.h"
#include "stdGob.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct tPackedFile
{
    std::string name; // as the archive stores it
    std::vector<uint8_t> data;
};

// Tries the path through the host's file layer and closes the handle at once, so a path that
// cannot be opened gets its message here. LoadArchive then passes the path, not a handle, to the
// loader.
bool CanOpen(const char* path)
{
    stdFile_t file = stdCore_host->fileOpen(path, "rb");
    if (file <= 0)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return false;
    }
    stdCore_host->fileClose(file);
    return true;
}

// Returns null if the file cannot be opened or the loader gives nothing. The archive module gets
// the host's services before the load. A caller that receives an archive ends with stdGob_Free, on
// its error paths too.
tGobArchive* LoadArchive(const char* path)
{
    if (!CanOpen(path)) return nullptr;
    stdGob_Startup(stdCore_host);
    return stdGob_Load(path, STDGOB_DEFAULT_FILES, 0);
}

int Pack(const char* folder, const char* archivePath)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
    {
        std::fprintf(stderr, "oztool: '%s' is not a folder\n", folder);
        return 1;
    }

    std::vector<tPackedFile> files;
    fs::recursive_directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error))
    {
        std::error_code kindError;
        // The separate error code keeps an entry whose type cannot be read from ending the walk:
        // it is passed over, as folders are.
        if (!it->is_regular_file(kindError)) continue;
        tPackedFile file;
        // Names are relative to the packed folder and use forward slashes before they are
        // normalised: packing "data" turns data/mat/a.mat into "mat/a.mat".
        std::string relative = fs::relative(it->path(), folder, error).generic_string();
        char name[STDGOB_NAME_SIZE * 2];
        stdGob_NormalizeName(name, relative.c_str(), sizeof name);
        file.name = name;
        std::ifstream in(it->path(), std::ios::binary);
        file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that fails to open has its fail bit set without the end bit and stops the pack.
        // An empty file opens normally and becomes a member of zero bytes.
        if (!in.good() && !in.eof())
        {
            std::fprintf(stderr, "oztool: cannot read '%s'\n", it->path().c_str());
            return 1;
        }
        files.push_back(std::move(file));
    }
    if (error)
    {
        std::fprintf(stderr, "oztool: cannot read folder '%s': %s\n", folder, error.message().c_str());
        return 1;
    }

    // Sorted by stored name, so the same folder always packs to the same bytes.
    std::sort(files.begin(), files.end(),
              [](const tPackedFile& a, const tPackedFile& b) { return a.name < b.name; });
    // The members only borrow the name and data pointers held by the files vector. They are
    // therefore collected after the sort, and the vector must stay unchanged until the writer
    // returns.
    std::vector<tGobWriteMember> members;
    for (const tPackedFile& file : files)
        members.push_back({file.name.c_str(), file.data.data(), file.data.size()});
    return stdGob_WriteFile(archivePath, members.data(), static_cast<int>(members.size())) ? 0 : 1;
}

int List(const char* archivePath)
{
    tGobArchive* archive = LoadArchive(archivePath);
    if (!archive) return 1;
    for (int i = 0; i < archive->entryCount; ++i)
        std::printf("%d %s\n", archive->entries[i].size, archive->entries[i].name);
    stdGob_Free(archive);
    return 0;
}

int Cat(const char* archivePath, const char* memberName)
{
    tGobArchive* archive = LoadArchive(archivePath);
    if (!archive) return 1;
    char name[STDGOB_NAME_SIZE];
    // Pack stores normalised names, so the requested name goes through the same function before
    // the lookup.
    stdGob_NormalizeName(name, memberName, sizeof name);
    tGobFile* member = stdGob_FileOpen(archive, name);
    if (!member)
    {
        std::fprintf(stderr, "oztool: no member '%s' in '%s'\n", memberName, archivePath);
        stdGob_Free(archive);
        return 1;
    }
    int result = 0;
    uint8_t buffer[65536];
    for (;;)
    {
        const size_t got = stdGob_FileRead(member, buffer, sizeof buffer);
        if (got == 0) break;
        if (std::fwrite(buffer, 1, got, stdout) != got)
        {
            std::fprintf(stderr, "oztool: cannot write the member to standard output\n");
            result = 1;
            break;
        }
    }
    // A read of zero bytes ends the loop both at the end of the member and on a failure, and this
    // test tells them apart. It is skipped after a failed write, because that leaves the loop
    // before the end.
    if (result == 0 && !stdGob_FileEof(member))
    {
        std::fprintf(stderr, "oztool: cannot read member '%s' of '%s'\n", memberName, archivePath);
        result = 1;
    }
    // The member was opened from the archive, so it is closed before the archive is freed.
    stdGob_FileClose(member);
    stdGob_Free(archive);
    std::fflush(stdout);
    return result;
}
} // namespace

int ozTool_GobMain(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[0], "pack") == 0) return Pack(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[0], "list") == 0) return List(argv[1]);
    if (argc == 3 && std::strcmp(argv[0], "cat") == 0) return Cat(argv[1], argv[2]);
    return OZTOOL_USAGE;
}
