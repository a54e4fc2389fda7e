// The .key keyframe reader.
#include "fuzzSupport.h"

#include "tsKeyframe.h"
#include "tsRender.h"

// Loads the input as a keyframe and frees the result unchecked, so a failed load's return value
// also goes through the free call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (tsRender_Startup(Fuzz_Host()), true);
    (void)started;
    const std::string path = Fuzz_WriteFile("input.key", data, size);
    const int before = Fuzz_LiveBlocks();
    tsKeyframe_Free(tsKeyframe_Load(path.c_str()));
    Fuzz_CheckBalance(before, "tsKeyframe");
    return 0;
}
