// An anim class (.pup) as a level loads it: the input is "misc\pup\input.pup"; the keyframes it names
// load from "3do\key" of a game folder that holds one (walk.key). The class is read through the world's
// animclass section into a loading world with room for keyframes, and freed with it.
#include "fuzzSections.h"

#include "vornMaterial.h"
#include "vornMode.h"
#include "vornPuppet.h"
#include "vornWorld.h"

#include "tsRender.h"

#include <cstdlib>
#include <string>

namespace
{
constexpr const char* WALK = "SECTION: HEADER\nFLAGS 0\nTYPE 0x1\nFRAMES 10\nFPS 15.0\nJOINTS 2\n\n"
                             "SECTION: MARKERS\nMARKERS 1\n2.5 1\n\n"
                             "SECTION: KEYFRAME NODES\nNODES 1\n\nNODE 0\nMESH NAME body\nENTRIES 2\n"
                             " 0: 0 0x0 0 0 0 0 0 0\n    0 0 0 0 0 0\n"
                             " 1: 5 0x0 1 0 0 0 90 0\n    0 0 0 0 0 0\n";

bool Start()
{
    tsRender_Startup(Fuzz_Host());
    Fuzz_UseFolderAsGameFolder();
    vornMode_Clear();
    vornWorld_Startup();
    vornMaterial_Startup();
    vornPuppet_Startup();
    Fuzz_WriteFile("3do/key/walk.key", reinterpret_cast<const uint8_t*>(WALK),
                   std::char_traits<char>::length(WALK));
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    Fuzz_WriteFile("misc/pup/input.pup", data, size);
    const int before = Fuzz_LiveBlocks();
    vornWorld* world = vornWorld_New();
    if (!world) std::abort();
    vornWorld_loading = world;
    Fuzz_ReadSection(world, vornPuppet_ReadKeyframes, "world keyframes 8", "0: walk.key\n");
    Fuzz_ReadSection(world, vornPuppet_ReadAnimClasses, "world puppets 2", "0: input.pup\n1: input.pup\n");
    vornWorld_Delete(world);
    vornWorld_loading = nullptr;
    Fuzz_CheckBalance(before, "vornPuppet");
    return 0;
}
