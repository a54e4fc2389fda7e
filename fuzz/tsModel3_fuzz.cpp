// The .3do model reader: a loaded model has its radii and normals worked out again, which walks every
// face's vertex indices, and is checked as the renderer checks it before drawing.
#include "fuzzAssets.h"

#include "tsModel3.h"
#include "tsRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started =
        (tsRender_Startup(Fuzz_Host()), Fuzz_UseFolderAsGameFolder(), Fuzz_WriteGameAssets(), true);
    (void)started;
    const std::string path = Fuzz_WriteFile("input.3do", data, size);
    const int before = Fuzz_LiveBlocks();
    if (tsModel3* model = tsModel3_Load(path.c_str()))
    {
        tsModel3_Validate(model);
        tsModel3_CalcDerived(model);
        tsModel3_ChooseGeoset(model, -1);
        tsModel3_Free(model);
    }
    Fuzz_CheckBalance(before, "tsModel3");
    return 0;
}
