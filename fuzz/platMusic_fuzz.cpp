// A music file as the disc's stand-in plays it: the input is track 2 of the music folder, an Ogg Vorbis
// file or (when it starts "RIFF") a WAVE file. The disc is opened, the track played and rendered for a
// while through OpenAL's loopback device, and the disc closed.
#include "fuzzSupport.h"

#include "platAudio.h"
#include "platMusic.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool audio = []
    {
        Fuzz_Host();
        return platAudio_StartupLoopback(22050) == 1;
    }();
    if (!audio) return 0;
    const bool wave = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
    std::filesystem::remove_all(Fuzz_Path("music"));
    Fuzz_WriteFile(wave ? "music/track02.wav" : "music/track02.ogg", data, size);
    if (platMusic_Startup(Fuzz_Path("music").c_str()))
    {
        platMusic_HasTrack(2);
        if (platMusic_Play(2, 0))
        {
            std::vector<float> out(2 * 2048);
            for (int i = 0; i < 8 && platMusic_IsPlaying(); ++i)
                platAudio_Render(out.data(), 2048);
        }
        platMusic_Stop();
        platMusic_Shutdown();
    }
    return 0;
}
