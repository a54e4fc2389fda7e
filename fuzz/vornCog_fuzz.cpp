// The script compiler: a script is compiled from its source file, and every instruction of the code it
// makes is listed, so code that runs past its end or names a symbol that is not there is seen.
#include "fuzzSupport.h"

#include "vornCog.h"
#include "vornCogParse.h"
#include "vornCogVM.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (Fuzz_Host(), vornCog_Startup() != 0);
    (void)started;
    const std::string path = Fuzz_WriteFile("input.cog", data, size);
    const int before = Fuzz_LiveBlocks();
    vornCogScript script;
    if (vornCogParse_Load(path.c_str(), &script, 1))
    {
        char text[256];
        for (uint32_t pc = 0; pc < script.codeLength;)
        {
            const uint32_t length = vornCogVM_InstructionLength(script.code, script.codeLength, pc);
            if (length == 0 || pc + length > script.codeLength)
            {
                std::fprintf(stderr, "vornCog: the instruction at %u runs past the end of the code\n", pc);
                std::abort();
            }
            vornCogVM_Disassemble(script.code, script.codeLength, pc, script.symbols, text, sizeof text);
            pc += length;
        }
        vornCogParse_FreeScript(&script);
    }
    // The parse-tree pool is kept between scripts; let it go so that every block is counted.
    vornCogParse_Shutdown();
    Fuzz_CheckBalance(before, "vornCog");
    return 0;
}
