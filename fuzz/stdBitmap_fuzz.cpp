// The .bm reader: every frame it hands over must hold the pixels its header promises.
#include "fuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_Host();
    const std::string path = Fuzz_WriteFile("input.bm", data, size);
    const int before = Fuzz_LiveBlocks();
    tBitmap* bitmap = stdBitmap_Load(path.c_str(), 0, 0);
    if (bitmap)
    {
        Fuzz_ReadEveryPixel(bitmap);
        stdBitmap_Free(bitmap);
    }
    Fuzz_CheckBalance(before, "stdBitmap");
    return 0;
}
