#pragma once
// The sample game as the targets that replay saves and messages into its level start it: the sample
// game folder (made by fuzz/seed) is the working folder and is opened as the game opens it, the engine
// and the game's modules start from their one start-up table each, the static world is loaded, what
// the game writes goes to a user folder of the target's own, and the clock is one the target moves.
// Everything stops when the fuzzer's process ends. A target built on it is given OZ_FUZZ_SAMPLE_GAME.

#include "fuzzSupport.h"

#include "ozMain.h"
#include "ozRes.h"

#include "vornCamera.h"
#include "vornMain.h"

#include "tsRender.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The time the host's clock gives; a target moves it on between frames.
inline uint32_t FuzzGame_now = 1000;

inline uint32_t FuzzGame_Clock()
{
    return FuzzGame_now;
}

[[noreturn]] inline void FuzzGame_Fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline void FuzzGame_Stop()
{
    vornMain_CloseWorld();
    vornMain_FreeStaticWorld();
    ozMain_StopGameModules();
    vornMain_Shutdown();
    tsRender_Shutdown();
    ozRes_Close();
    ozRes_Shutdown();
}

inline void FuzzGame_Start(const char* target)
{
    tHostServices* host = Fuzz_Host();
    host->getTimeMs = FuzzGame_Clock;
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("XDG_DATA_HOME", Fuzz_Path("user").c_str(), 1);
    if (chdir(OZ_FUZZ_SAMPLE_GAME) != 0) FuzzGame_Fail(target, "no sample game folder: run fuzz/seed first");
    ozRes_Startup(host);
    ozRes_Open(host);
    tsRender_Startup(host);
    vornMain_Startup(host);
    ozMain_StartGameModules();
    ozRes_ScanEpisodes();
    ozRes_MountEpisode("sample");
    vornMain_SetEpisodeName("sample");
    vornMain_LoadStaticWorld("static.ozl");
    std::atexit(FuzzGame_Stop);
}

// Opens and starts the sample episode's level.
inline void FuzzGame_OpenLevel(const char* target)
{
    if (!vornMain_OpenWorld("sample.ozl")) FuzzGame_Fail(target, "the sample level does not open");
    vornCamera_ResetForLevel();
    vornMain_StartLevel();
}
