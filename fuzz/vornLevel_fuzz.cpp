// A whole level as the game plays it: the input is the world file "ozl\input.ozl" of a game folder that
// also holds a colormap, materials and two scripts. The engine is started through its one start-up table
// (every module the game starts), the level is opened, started, ticked through every per-level module
// for a few frames and closed, so the loads a world file asks for (models, sounds, anim classes,
// scripts) and the frames that use them all run. Nothing may be left behind once the level is closed.
#include "fuzzAssets.h"

#include "vornCamera.h"
#include "vornMain.h"

#include "tsCanvas.h"
#include "tsRender.h"

#include "stdDisplay.h"

#include <cstdlib>
#include <string>

namespace
{
constexpr int FRAMES = 8;
constexpr uint32_t FRAME_MS = 50;
uint32_t now = 1000;
uint32_t Clock()
{
    return now;
}

tsCanvas canvas;

tVBuffer* Buffer(int bits)
{
    tVideoFormat format{};
    format.width = 64;
    format.height = 48;
    format.colorFormat.colorMode = STDCOLOR_INDEXED;
    format.colorFormat.bitsPerPixel = bits;
    tVBuffer* buffer = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
    if (!buffer) std::abort();
    return buffer;
}

void WriteText(const char* relative, const std::string& text)
{
    Fuzz_WriteFile(relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool Start()
{
    tHostServices* host = Fuzz_Host();
    host->getTimeMs = Clock;
    // No sound card here: the sound device opens OpenAL's silent output instead of searching.
    setenv("ALSOFT_DRIVERS", "null", 0);
    Fuzz_UseFolderAsGameFolder();
    tsRender_Startup(host);
    tsRender_Open(0);
    Fuzz_WriteGameAssets();
    WriteText("cog/level.cog",
              "symbols\nmessage startup\nmessage pulse\nend\ncode\nstartup:\n    setpulse(0.1);\n"
              "    return;\npulse:\n    printint(getsenderref());\n    return;\nend\n");
    WriteText("cog/thing.cog",
              "symbols\nmessage created\nmessage damaged\nend\ncode\ncreated:\n"
              "    print(\"created\");\n    return;\ndamaged:\n    returnex(0);\n    return;\nend\n");
    if (!vornMain_Startup(host)) std::abort();
    // The sound device's stream thread must be stopped before the program's own exit ends it.
    std::atexit(vornMain_Shutdown);
    vornCamera_Startup();
    // Kept for the whole run, as the game keeps its display: not counted against an input.
    if (!tsCanvas_Init(&canvas, TSCANVAS_DEPTH_BUFFER, Buffer(8), Buffer(16), 0, 0, 0, 0,
                       TSCANVAS_DEPTH_SHIFT))
        std::abort();
    vornCamera_Open(&canvas, 1.0f);
    return true;
}
void PlayLevel()
{
    if (!vornMain_OpenWorld("input.ozl")) return;
    vornMain_StartLevel();
    for (int frame = 0; frame < FRAMES && vornMain_IsWorldOpen(); ++frame)
    {
        now += FRAME_MS;
        vornMain_Tick();
        vornMain_DrawFrame();
    }
    vornMain_CloseWorld();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    Fuzz_WriteFile("ozl/input.ozl", data, size);
    // The level is played twice and only the second time counted: the first may make what the engine
    // keeps for the rest of the run (caches it fills once), a leak happens again.
    PlayLevel();
    const int before = Fuzz_LiveBlocks();
    PlayLevel();
    Fuzz_CheckBalance(before, "vornLevel");
    return 0;
}
