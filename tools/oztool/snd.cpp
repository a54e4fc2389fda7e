// oztool snd: shows what the engine's sound-class reader takes from a .snd file: each line's mode
// (by id and name) and variant parameters, in file order, with the lines it would skip.

#include "oztool.h"

#include "vornScan.h"
#include "vornSoundClass.h"

#include "stdConffile.h"

#include <cstdio>
#include <cstring>

namespace
{
int Dump(const char* path)
{
    if (!stdConffile_Open(path))
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    while (stdConffile_ReadArgs())
    {
        const tConffileArgs& args = stdConffile_args;
        if (args.count < 2) continue;
        const int mode = vornSoundClass_FindMode(args.args[0].key);
        if (!mode)
        {
            std::printf("line %d: skipped: '%s' is no mode\n", stdConffile_lineNumber, args.args[0].key);
            continue;
        }
        uint32_t flags = VORNSOUNDCLASS_DEFAULT_FLAGS;
        float minDistance = 0.5f, maxDistance = 2.5f, volume = 1.0f;
        if (args.count > 2) vornScan_Hex(args.args[2].key, &flags);
        if (args.count > 3) vornScan_Float(args.args[3].key, &minDistance);
        if (args.count > 4) vornScan_Float(args.args[4].key, &maxDistance);
        if (args.count > 5) vornScan_Float(args.args[5].key, &volume);
        std::printf("%2d %-14s %-20s flags 0x%x min %g max %g volume %g\n", mode, vornSoundClass_ModeName(mode),
                    args.args[1].key, flags, minDistance, maxDistance, volume);
    }
    stdConffile_Close();
    return 0;
}
} // namespace

int ozTool_SndMain(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[0], "dump") != 0) return OZTOOL_USAGE;
    vornSoundClass_Startup();
    const int result = Dump(argv[1]);
    vornSoundClass_Shutdown();
    return result;
}
