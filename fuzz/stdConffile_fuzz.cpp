// The text data file reader: every line is read and cut into tokens, once on its own and once inside
// an outer file whose line must come back intact.
#include "fuzzSupport.h"

#include "stdConffile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void ReadWhole()
{
    for (int lines = 0; stdConffile_ReadArgs() && lines < 100000; ++lines)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string outer = []
    {
        const char text[] = "Outer Line=2\nthird\n";
        return Fuzz_WriteFile("outer.txt", reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
    }();
    const std::string path = Fuzz_WriteFile("input.txt", data, size);
    const int before = Fuzz_LiveBlocks();
    if (stdConffile_Open(path.c_str()))
    {
        ReadWhole();
        stdConffile_Close();
    }
    if (stdConffile_Open(outer.c_str()))
    {
        if (stdConffile_ReadArgs() && stdConffile_Open(path.c_str()))
        {
            ReadWhole();
            stdConffile_Close();
            if (stdConffile_args.count != 2 || std::strcmp(stdConffile_args.args[1].value, "2") != 0)
            {
                std::fprintf(stderr, "stdConffile: the outer file's tokens were not given back\n");
                std::abort();
            }
        }
        stdConffile_Close();
    }
    Fuzz_CheckBalance(before, "stdConffile");
    return 0;
}
