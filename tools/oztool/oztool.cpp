// oztool: writes and inspects every data format of the game with the engine's own loaders and writers.
// Each verb lives in its own file and registers itself in the verb table below.

#include "oztool.h"

#include "stdCore.h"
#include "stdMemory.h"

#include <cstdio>
#include <cstring>

namespace
{
void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: oztool <verb> [arguments]\n"
                      "       oztool --help\n\n"
                      "Writes and inspects the game's data formats.\n");
    if (ozTool_verbCount == 0)
    {
        std::fprintf(out, "\nNo verbs yet.\n");
        return;
    }
    std::fprintf(out, "\nverbs:\n");
    for (int i = 0; i < ozTool_verbCount; ++i)
        std::fprintf(out, "  %-10s %s\n", ozTool_verbs[i].name, ozTool_verbs[i].usage);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }

    static tHostServices hostServices;
    stdCore_InitHostServices(&hostServices);
    stdCore_Startup(&hostServices);
    stdMemory_Startup();

    int result = -1;
    for (int i = 0; i < ozTool_verbCount; ++i)
        if (std::strcmp(argv[1], ozTool_verbs[i].name) == 0)
            result = ozTool_verbs[i].run(argc - 2, argv + 2);
    if (result < 0)
    {
        std::fprintf(stderr, "oztool: unknown verb '%s'\n", argv[1]);
        PrintUsage(stderr);
        result = 1;
    }

    stdMemory_Shutdown();
    stdCore_Shutdown();
    return result;
}
