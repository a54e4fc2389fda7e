// The item definition file: every line the reader takes defines a bin inside the table with limits
// that are numbers, the hot keys stay within their twenty entries and the power list within the bins.
#include "fuzzSupport.h"

#include "ozHudInv.h"

#include "vornControl.h"
#include "vornInventory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (Fuzz_Host(), vornControl_Startup() != 0);
    (void)started;
    const std::string path = Fuzz_WriteFile("items.dat", data, size);
    vornInventory_Startup();
    const int before = Fuzz_LiveBlocks();
    ozHudInv_LoadItemList(path.c_str());
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        const vornItemBin* def = vornInventory_BinAt(bin);
        if ((def->flags & VORNBIN_DEFINED) && (!std::isfinite(def->min) || !std::isfinite(def->max)))
        {
            std::fprintf(stderr, "ozHudInv: bin %d was defined with limits that are no numbers\n", bin);
            std::abort();
        }
    }
    if (ozHudInv_GetPowerCount() < 0 || ozHudInv_GetPowerCount() > VORNINV_BIN_COUNT) std::abort();
    for (int n = 0; n < VORNINV_HOTKEYS; ++n)
    {
        const vornInvHotkey* key = vornInventory_GetHotkey(n);
        if (key->used && (key->bin < 0 || key->bin >= VORNINV_BIN_COUNT)) std::abort();
    }
    Fuzz_CheckBalance(before, "ozHudInv");
    vornInventory_Shutdown();
    return 0;
}
