// oztool uni: shows what the string-table loader makes of a .uni file.

#include "oztool.h"

#include "stdCore.h"
#include "stdStrTable.h"
#include "stdWide.h"

#include <cstdio>
#include <cstring>

namespace
{
int Dump(const char* path)
{
    stdFile_t file = stdCore_host->fileOpen(path, "rt");
    if (file <= 0)
    {
        std::fprintf(stderr, "oztool: cannot open '%s'\n", path);
        return 1;
    }
    stdCore_host->fileClose(file);

    tStrTable table;
    const int loaded = stdStrTable_Load(&table, path);
    for (int i = 0; i < table.count; ++i)
    {
        const tStrTableEntry& entry = table.entries[i];
        if (!entry.key) continue; // a line the loader did not understand (it said so)
        std::printf("%s\t%d\t%s\n", entry.key, entry.number, stdWide_ToUtf8(entry.text).c_str());
    }
    stdStrTable_Free(&table);
    return loaded ? 0 : 1;
}
} // namespace

int ozTool_UniMain(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return Dump(argv[1]);
    return OZTOOL_USAGE;
}
