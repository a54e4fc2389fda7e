// The world file reader, as the engine loads a level: the input is the world file "ozl\input.ozl" of a
// game folder that holds the colormap and the two materials the sample worlds name. A loaded world is
// deleted again, and so is a refused one, without a block left behind.
#include "fuzzAssets.h"

#include "vornMaterial.h"
#include "vornMode.h"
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
    vornWorld_SetEpisodeName("");
    Fuzz_WriteGameAssets();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    Fuzz_WriteFile("ozl/input.ozl", data, size);
    const int before = Fuzz_LiveBlocks();
    vornWorld* world = vornWorld_New();
    if (!world) std::abort();
    vornWorld_current = world;
    if (vornWorld_Load(world, "input.ozl")) vornWorld_ResetVisMarks(world);
    vornWorld_Delete(world);
    vornWorld_current = nullptr;
    Fuzz_CheckBalance(before, "vornWorld");
    return 0;
}
