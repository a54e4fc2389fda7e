// A control-set file as the control-set screen reads it: its header, then the engine's bindings reader.
// A set that reads is written back and must read again (what the game writes it must read), with the
// same bindings.
#include "fuzzSupport.h"

#include "ozGUIControlSaveLoad.h"

#include "vornControl.h"

#include <cstdlib>
#include <vector>

namespace
{
bool Start()
{
    Fuzz_Host();
    vornControl_Startup();
    return true;
}

std::vector<vornControlBinding> Bindings()
{
    std::vector<vornControlBinding> all;
    for (int fn = 0; fn < VORNCONTROL_NUM_FUNCTIONS; ++fn)
        for (int i = 0; i < vornControl_GetBindingCount(fn); ++i)
            all.push_back(*vornControl_GetBinding(fn, i));
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    const std::string path = Fuzz_WriteFile("set0000.ctl", data, size);
    const std::string again = Fuzz_Path("set0001.ctl");
    const int before = Fuzz_LiveBlocks();
    ozGUIControlSetHeader header;
    if (ozGUIControlSaveLoad_ReadSet(path.c_str(), &header))
    {
        const std::vector<vornControlBinding> read = Bindings();
        const uint32_t flags = vornControl_flags;
        if (!ozGUIControlSaveLoad_WriteSet(again.c_str(), header.name)) std::abort();
        ozGUIControlSetHeader second;
        if (!ozGUIControlSaveLoad_ReadSet(again.c_str(), &second) || flags != vornControl_flags) std::abort();
        const std::vector<vornControlBinding> back = Bindings();
        if (back.size() != read.size()) std::abort();
        for (size_t i = 0; i < back.size(); ++i)
            if (back[i].code != read[i].code || back[i].flags != read[i].flags) std::abort();
    }
    Fuzz_CheckBalance(before, "ozControlSet");
    return 0;
}
