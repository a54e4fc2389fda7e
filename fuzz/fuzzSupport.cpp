/*
 * Builds one process-wide host table on first use, then lends it to the engine and the targets.
 * Its allocator slots keep a running count of live blocks, which a target samples before an input
 * and compares afterwards. Input files go into a randomly named folder, and the open slot can be
 * redirected there so that relative names resolve inside it.
 */
#include "fuzzSupport.h"

#include "stdCore.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace
{
tHostServices table;
bool started;
std::filesystem::path folder;
int live;
// The open slot's earlier function, saved by Fuzz_UseFolderAsGameFolder; FolderOpen must not run
// before that.
stdFile_t (*realOpen)(const char*, const char*);

int Quiet(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return 1;
}

// An assertion reached from an input is a finding: stop where the fuzzer records the input.
OZ_NORETURN void Assert(const char* message, const char* sourceFile, int line)
{
    std::fprintf(stderr, "ASSERT: %s(%d): %s\n", sourceFile ? sourceFile : "", line, message ? message : "");
    std::abort();
}

void* Alloc(size_t size)
{
    void* block = std::malloc(size);
    if (block) ++live;
    return block;
}

void Free(void* block)
{
    if (block) --live;
    std::free(block);
}

// The slot's contract: null grows from nothing, a size of 0 frees and gives null.
void* Realloc(void* block, size_t size)
{
    if (!block) return Alloc(size);
    if (size == 0)
    {
        Free(block);
        return nullptr;
    }
    // A resize leaves the count alone: one block stays one block, and on failure the old one is
    // still live.
    return std::realloc(block, size);
}

stdFile_t FolderOpen(const char* name, const char* mode)
{
    if (!name || name[0] == '/') return realOpen(name, mode);
    return realOpen((folder / name).c_str(), mode);
}

void RemoveFolder()
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
} // namespace

tHostServices* Fuzz_Host()
{
    if (started) return &table;
    started = true;
    stdCore_InitHostServices(&table);
    table.printMessage = Quiet;
    table.printStatus = Quiet;
    table.printWarning = Quiet;
    table.printError = Quiet;
    table.printDebug = Quiet;
    table.assertFail = Assert;
    table.alloc = Alloc;
    table.free = Free;
    table.realloc = Realloc;
    stdCore_Startup(&table);

    std::random_device random;
    folder = std::filesystem::temp_directory_path() / ("ozfuzz_" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    // Exit handlers run in reverse order, so shutdowns registered later still find the folder; an
    // abort skips them and leaves it behind.
    std::atexit(RemoveFolder);
    return &table;
}

std::string Fuzz_Path(const std::string& relative)
{
    Fuzz_Host();
    return (folder / relative).string();
}

std::string Fuzz_WriteFile(const std::string& relative, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Fuzz_Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the bytes before a loader opens the path.
    out.close();
    return path.string();
}

void Fuzz_UseFolderAsGameFolder()
{
    Fuzz_Host();
    // A second pass would save FolderOpen as realOpen, and it would then call itself without end.
    if (table.fileOpen == FolderOpen) return;
    realOpen = table.fileOpen;
    table.fileOpen = FolderOpen;
}

int Fuzz_LiveBlocks()
{
    return live;
}

void Fuzz_CheckBalance(int before, const char* target)
{
    // Fewer blocks stop the run too: 5 before and 4 after fails just like 6.
    if (live == before) return;
    std::fprintf(stderr, "%s: %d blocks live after the input, %d before\n", target, live, before);
    std::abort();
}
