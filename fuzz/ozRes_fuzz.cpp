// The resource layer reading an episode archive: the input is "episode\fuzz.gob" of a game folder (the
// working directory, as for the game). The episodes are listed, the archive mounted as the current
// episode, and its episode file and level read through the resource layer's file slots, as the game
// reads them; everything is closed again.
#include "fuzzSupport.h"

#include "ozEpisode.h"
#include "ozRes.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
void ReadWhole(const char* name)
{
    const stdFile_t file = ozRes_FileOpen(name, "rb");
    if (!file) return;
    char buffer[512];
    while (ozRes_FileRead(file, buffer, sizeof buffer) > 0)
    {
    }
    ozRes_FileSeek(file, 0, STDFILE_SEEK_SET);
    while (ozRes_FileGets(file, buffer, sizeof buffer))
    {
    }
    ozRes_FileClose(file);
    ozRes_FileSize(name);
}

std::string game, outside;

bool Start()
{
    Fuzz_Host();
    game = Fuzz_Path("game");
    std::filesystem::create_directories(game + "/resource");
    outside = std::filesystem::current_path().string();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    Fuzz_WriteFile("game/episode/fuzz.gob", data, size);
    // The game folder is the working directory while the input runs, and only then: libFuzzer keeps
    // its corpus under names relative to its own.
    if (chdir(game.c_str()) != 0) std::abort();
    const int before = Fuzz_LiveBlocks();
    tHostServices* host = Fuzz_Host();
    if (ozRes_Startup(host) && ozRes_Open(host))
    {
        ozRes_ScanEpisodes();
        ozRes_MountEpisode("fuzz");
        ReadWhole("episode.oz");
        ReadWhole("ozl\\sample.ozl");
        char path[128];
        ozRes_ResolvePath("episode.oz", path, sizeof path);
        ozEpisodeSeq seq{};
        ozEpisode_Load(&seq);
        ozEpisode_Free(&seq);
        ozRes_MountEpisode("");
        ozRes_Close();
    }
    ozRes_Shutdown();
    Fuzz_CheckBalance(before, "ozRes");
    if (chdir(outside.c_str()) != 0) std::abort();
    return 0;
}
