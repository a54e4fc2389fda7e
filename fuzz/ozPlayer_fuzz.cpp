// A player profile with its bindings block, as the player list reads it: the input is
// "<user folder>/player/Fuzz/Fuzz.plr", read with the engine's own bindings reader, then written back
// and read again (what the game writes it must read).
#include "fuzzSupport.h"

#include "ozPlayer.h"

#include "vornControl.h"

#include <cstdlib>

namespace
{
bool Start()
{
    Fuzz_Host();
    setenv("XDG_DATA_HOME", Fuzz_Path("data").c_str(), 1);
    vornControl_Startup();
    ozPlayerEngineHooks hooks{};
    hooks.writeBindings = vornControl_WriteBindings;
    hooks.readBindings = vornControl_ReadBindings;
    hooks.setDefaultBindings = vornControl_SetDefaultBindings;
    ozPlayer_SetEngineHooks(&hooks);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    Fuzz_WriteFile("data/orielzenith/player/Fuzz/Fuzz.plr", data, size);
    const int before = Fuzz_LiveBlocks();
    if (ozPlayer_ReadPlayerFile(u"Fuzz"))
    {
        ozPlayer_WritePlayerFile(u"Fuzz");
        if (!ozPlayer_ReadPlayerFile(u"Fuzz")) std::abort();
    }
    Fuzz_CheckBalance(before, "ozPlayer");
    return 0;
}
