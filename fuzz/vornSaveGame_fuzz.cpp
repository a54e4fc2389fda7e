// Arbitrary saved games replayed into the sample level, as a damaged or hostile .ozs file would be. The
// sample game folder (made by fuzz/seed) is opened as the game opens it, the engine and the game's
// modules start from their one start-up table each, and the level is opened and started. Each input is
// written as a save in the user folder and loaded: a load that fails closes the level (it is opened
// again for the next input); one that succeeds is played for a few frames, after which the world must
// still hold together: every thing in use stands in one of the level's sectors, listed there once, and
// no sector lists a freed thing. The target makes the game folder its working folder: give libFuzzer
// absolute corpus paths (scripts/fuzz does).
#include "fuzzSupport.h"
#include "fuzzWorld.h"

#include "ozEpisode.h"
#include "ozMain.h"
#include "ozRes.h"
#include "ozHudInv.h"

#include "vornCamera.h"
#include "vornMain.h"
#include "vornSaveGame.h"

#include "vornThing.h"
#include "vornWorld.h"

#include "tsRender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
constexpr const char* LEVEL = "sample.ozl";
uint32_t now = 1000;
uint32_t Clock()
{
    return now;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "vornSaveGame: %s\n", what);
    std::abort();
}

void Stop()
{
    vornMain_CloseWorld();
    vornMain_FreeStaticWorld();
    ozMain_StopGameModules();
    vornMain_Shutdown();
    tsRender_Shutdown();
    ozRes_Close();
    ozRes_Shutdown();
}

bool Start()
{
    tHostServices* host = Fuzz_Host();
    host->getTimeMs = Clock;
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The saves go to a user folder of the target's own; the game folder is the sample's.
    setenv("XDG_DATA_HOME", Fuzz_Path("user").c_str(), 1);
    if (chdir(OZ_FUZZ_SAMPLE_GAME) != 0) Fail("no sample game folder: run fuzz/seed first");
    ozRes_Startup(host);
    ozRes_Open(host);
    tsRender_Startup(host);
    vornMain_Startup(host);
    ozMain_StartGameModules();
    ozRes_ScanEpisodes();
    ozRes_MountEpisode("sample");
    vornMain_SetEpisodeName("sample");
    vornMain_LoadStaticWorld("static.ozl");
    ozHudInv_LoadItemList("misc\\items.dat");
    std::atexit(Stop);
    return true;
}

void OpenLevel()
{
    if (vornMain_IsWorldOpen()) return;
    // A save may name another episode of the game folder: its load mounts that one, and a load that
    // then fails leaves it mounted. Each input starts again from the sample episode.
    if (std::strcmp(ozRes_episodeName, "sample") != 0)
    {
        ozRes_MountEpisode("sample");
        ozEpisode_Free(&ozEpisode_current);
        ozEpisode_Load(&ozEpisode_current);
    }
    vornMain_SetEpisodeName("sample");
    if (!vornMain_OpenWorld(LEVEL)) Fail("the sample level does not open");
    vornCamera_ResetForLevel();
    vornMain_StartLevel();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    OpenLevel();
    char path[512];
    if (!vornSaveGame_MakePath(path, sizeof path, "fuzz.ozs")) Fail("no save path");
    std::string folder(path);
    folder.resize(folder.rfind('/'));
    std::string relative = folder.substr(Fuzz_Path("user").size() + 1) + "/fuzz.ozs";
    Fuzz_WriteFile("user/" + relative, data, size);
    if (vornSaveGame_LoadFile(path))
    {
        for (int i = 0; i < 4; ++i)
        {
            now += 20;
            vornMain_Tick();
        }
        if (vornWorld_current) FuzzWorld_CheckThings(vornWorld_current, "vornSaveGame");
    }
    return 0;
}
