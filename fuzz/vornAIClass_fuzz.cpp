// AI class files: a .ai file is read into a class record against the instinct table (the AI's own
// instincts and a few of the fuzzer's); the record must keep at most 16 instincts, each with a handler.
#include "fuzzSupport.h"

#include "vornAI.h"
#include "vornAIClass.h"

#include <cstdio>
#include <cstdlib>

namespace
{
int Handler(vornAIActor*, vornAIClassInstinct*, vornAIInstinctState*, int, int)
{
    return 0;
}

bool Start()
{
    Fuzz_Host();
    if (!vornAI_Startup()) return false;
    for (const char* name : {"listen", "primaryfire", "wander", "lookfortarget"})
        vornAI_RegisterInstinct(name, Handler, 0x4, 0, 0x2);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    const std::string path = Fuzz_WriteFile("input.ai", data, size);
    const int before = Fuzz_LiveBlocks();
    vornAIClassRecord record{};
    if (vornAIClass_Read(path.c_str(), &record))
    {
        if (record.instinctCount < 0 || record.instinctCount > VORNAICLASS_MAX_INSTINCTS)
        {
            std::fprintf(stderr, "vornAIClass: %d instincts\n", record.instinctCount);
            std::abort();
        }
        for (int i = 0; i < record.instinctCount; ++i)
            if (!record.instincts[i].handler)
            {
                std::fprintf(stderr, "vornAIClass: instinct %d has no handler\n", i);
                std::abort();
            }
    }
    Fuzz_CheckBalance(before, "vornAIClass");
    return 0;
}
