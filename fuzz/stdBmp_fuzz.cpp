// The .bmp reader, fed through the extension dispatch as every caller reaches it.
#include "fuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Fuzz_LoadImage(".bmp", data, size);
}
