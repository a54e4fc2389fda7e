// Arbitrary saved games replayed into the sample level, as a damaged or hostile .ozs file would be. The
// sample game folder (made by fuzz/seed) is opened as the game opens it, the engine and the game's
// modules start from their one start-up table each, and the level is opened and started. Each input is
// written as a save in the user folder and loaded: a load that fails closes the level (it is opened
// again for the next input); one that succeeds is played for a few frames, after which the world must
// still hold together: every thing in use stands in one of the level's sectors, listed there once, and
// no sector lists a freed thing. The target makes the game folder its working folder: give libFuzzer
// absolute corpus paths (scripts/fuzz does).
#include "fuzzGame.h"
#include "fuzzWorld.h"

#include "ozEpisode.h"
#include "ozHudInv.h"

#include "vornSaveGame.h"

#include "vornThing.h"
#include "vornWorld.h"

#include <cstring>
#include <string>

namespace
{
constexpr const char* TARGET = "vornSaveGame";

bool Start()
{
    FuzzGame_Start(TARGET);
    ozHudInv_LoadItemList("misc\\items.dat");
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
    FuzzGame_OpenLevel(TARGET);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    OpenLevel();
    char path[512];
    if (!vornSaveGame_MakePath(path, sizeof path, "fuzz.ozs")) FuzzGame_Fail(TARGET, "no save path");
    std::string folder(path);
    folder.resize(folder.rfind('/'));
    std::string relative = folder.substr(Fuzz_Path("user").size() + 1) + "/fuzz.ozs";
    Fuzz_WriteFile("user/" + relative, data, size);
    if (vornSaveGame_LoadFile(path))
    {
        for (int i = 0; i < 4; ++i)
        {
            FuzzGame_now += 20;
            vornMain_Tick();
        }
        if (vornWorld_current) FuzzWorld_CheckThings(vornWorld_current, TARGET);
    }
    return 0;
}
