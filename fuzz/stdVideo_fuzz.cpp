// The cutscene video reader: a video that opens is played to its end into a destination smaller than
// its picture and placed partly outside it, so a count the reader believed and should not have is a
// write the sanitizer sees.
#include "fuzzSupport.h"

#include "stdVideo.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
