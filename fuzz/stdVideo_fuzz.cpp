// The cutscene video reader: a video that opens is played to its end into a destination smaller than
// its picture and placed partly outside it, so a count the reader believed and should not have is a
// write the sanitizer sees. Sound is on (OpenAL's silent output), so a video with sound builds its
// sound buffer from every frame's sound as the game's does.
#include "fuzzSupport.h"

#include "stdSound.h"
#include "stdVideo.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = []
    {
        Fuzz_Host();
        setenv("ALSOFT_DRIVERS", "null", 0);
        stdSound_Startup();
        // The device's stream thread must be stopped before the program's own exit ends it.
        std::atexit([] { stdSound_Shutdown(); });
        return true;
    }();
    (void)started;
    Fuzz_Host();
    const int before = Fuzz_LiveBlocks();
    if (tVideo* video = stdVideo_OpenMemory(data, size))
    {
        std::vector<uint8_t> screen(200 * 120);
        stdVideo_ToBuffer(video, -7, 13, 200, 200, 120, screen.data());
        for (uint32_t i = 0; i < video->info.frameCount && stdVideo_DoFrame(video); ++i)
        {
            tVideoFrameInfo info{};
            stdVideo_GetFrameInfo(video, i, &info);
            stdVideo_NextFrame(video);
        }
        stdVideo_Close(video);
    }
    Fuzz_CheckBalance(before, "stdVideo");
    return 0;
}
