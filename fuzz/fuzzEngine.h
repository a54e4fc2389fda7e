#pragma once
// The engine as the targets that feed its messages start it: through its one start-up table, on a
// fixed clock, with the silent sound output, the private folder as the game folder, and stopped when
// the fuzzer's process ends.

#include "fuzzSupport.h"

#include "vornMain.h"

#include <cstdlib>

inline uint32_t FuzzEngine_Clock()
{
    return 1000;
}

inline void FuzzEngine_Start()
{
    tHostServices* host = Fuzz_Host();
    host->getTimeMs = FuzzEngine_Clock;
    setenv("ALSOFT_DRIVERS", "null", 0);
    Fuzz_UseFolderAsGameFolder();
    if (!vornMain_Startup(host)) std::abort();
    std::atexit(vornMain_Shutdown);
}
