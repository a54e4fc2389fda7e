// oztool pup: shows what the engine's anim-class reader makes of a puppet file (.pup). Puppet files
// are text written by hand; their keyframes are looked for in the game folder's "3do\key", as the
// engine does, and one that cannot be had is shown as "none".

#include "oztool.h"
#include "toolGameFolder.h"

#include "vornPuppet.h"
#include "vornWorld.h"

#include "tsKeyframe.h"
#include "tsRender.h"

#include "stdCore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t DUMP_KEYFRAMES = 256;

void Print(const vornAnimClass& animClass)
{
    std::printf("anim class: %s\n", animClass.name);
    std::printf("joints:");
    for (int i = 0; i < VORNPUPPET_JOINTS; ++i)
        if (animClass.joints[i] != -1) std::printf(" %d=%d", i, animClass.joints[i]);
    std::printf("\n");
    for (int mode = 0; mode < VORNPUPPET_MODES; ++mode)
    {
        int used = 0;
        for (int id = 1; id < VORNPUPPET_SUBMODES; ++id)
        {
            const vornAnimSubmode& entry = animClass.modes[mode][id];
            if (!entry.keyframe && !entry.flags && !entry.lowPriority && !entry.highPriority) continue;
            if (used++ == 0) std::printf("mode %d:\n", mode);
            std::printf("  %-14s %-16s flags 0x%x priority %d %d\n", vornPuppet_SubmodeName(id),
                        entry.keyframe ? entry.keyframe->name : "none", entry.flags, entry.lowPriority,
                        entry.highPriority);
        }
    }
}

int Dump(int argc, char** argv)
{
    std::string path;
    if (const int entered = ozTool_EnterGameFolder(argc, argv, &path); entered != 0) return entered;
    const fs::path file = path;

    // A world of its own holds the keyframes the class names while it is shown.
    vornPuppet_Startup();
    vornWorld* world = vornWorld_New();
    int result = 1;
    if (world)
    {
        world->keyframes = static_cast<tsKeyframe*>(vornWorld_AllocArray(DUMP_KEYFRAMES, sizeof(tsKeyframe)));
        world->keyframeCapacity = world->keyframes ? DUMP_KEYFRAMES : 0;
        vornWorld_loading = world;
        vornAnimClass animClass{};
        const std::string name = file.filename().string();
        std::snprintf(animClass.name, sizeof animClass.name, "%s", name.c_str());
        if (vornPuppet_ReadAnimClass(&animClass, file.string().c_str()))
        {
            Print(animClass);
            result = 0;
        }
        else
            std::fprintf(stderr, "oztool: cannot read '%s'\n", argv[argc - 1]);
        vornPuppet_FreeKeyframes(world);
        vornWorld_loading = nullptr;
        stdCore_host->free(world);
    }
    vornPuppet_Shutdown();
    return result;
}
} // namespace

int ozTool_PupMain(int argc, char** argv)
{
    int result = OZTOOL_USAGE;
    tsRender_Startup(stdCore_host);
    if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) result = Dump(argc - 1, argv + 1);
    tsRender_Shutdown();
    return result;
}
