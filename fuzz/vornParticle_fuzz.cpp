// A particle cloud (.par) as a level loads it: the input is "misc\par\input.par" of a game folder that
// holds the materials it may name, loaded into a fresh loading world and freed with it.
#include "fuzzAssets.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornParticle.h"
#include "vornWorld.h"

#include "tsRender.h"

namespace
{
bool Start()
{
    tsRender_Startup(Fuzz_Host());
    Fuzz_UseFolderAsGameFolder();
    vornMode_Clear();
    vornWorld_Startup();
    vornMaterial_Startup();
    vornParticle_Startup();
    Fuzz_WriteGameAssets();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    Fuzz_WriteFile("misc/par/input.par", data, size);
    const int before = Fuzz_LiveBlocks();
    vornWorld* world = vornWorld_New();
    if (!world) std::abort();
    vornWorld_loading = world;
    vornParticle_Load("input.par");
    vornParticle_Load("input.par"); // the second load is a hash hit
    vornWorld_Delete(world);
    vornWorld_loading = nullptr;
    Fuzz_CheckBalance(before, "vornParticle");
    return 0;
}
