// An episode file ("episode.oz") as the game reads it when an episode starts: the input is the file;
// the sequence is loaded, walked through its current entry and freed.
#include "fuzzSupport.h"

#include "ozEpisode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = []
    {
        Fuzz_UseFolderAsGameFolder();
        return true;
    }();
    (void)started;
    Fuzz_WriteFile("episode.oz", data, size);
    const int before = Fuzz_LiveBlocks();
    ozEpisodeSeq seq{};
    ozEpisode_Load(&seq);
    ozEpisode_GetCurrent(&seq);
    ozEpisode_Free(&seq);
    Fuzz_CheckBalance(before, "ozEpisode");
    return 0;
}
