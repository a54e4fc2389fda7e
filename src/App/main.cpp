// The process entry: hands the arguments to the main-window module. Until the game layer exists,
// a small stand-in game opens the display, shows a test picture with a cycling palette, and ends
// when the window is closed or after "-frames N" pictures.
//
//   orielzenith [-fullscreen] [-frames N]
//
// The command line is read as the game's start-up reads it: words compared without regard to
// ASCII case, a value in the next word, and any word it does not know ends the program with
// "Error in arguments.", the banner and exit code 3.

#include "stdColor.h"
#include "stdCore.h"
#include "stdCpu.h"
#include "stdDisplay.h"
#include "stdMemory.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platEvents.h"
#include "platSystem.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int FRAME_MS = 16;
constexpr int EXIT_BANNER = 3;
constexpr int MAX_FRAMES = 1000000;

struct tProgramVersion
{
    int major;
    int minor;
    char release; // a letter, or blank
};
constexpr tProgramVersion PROGRAM_VERSION = {1, 0, ' '};

// What the command line asks for.
struct tCommandLine
{
    int device = STDDISPLAY_DEVICE_WINDOWED;
    int framesWanted = -1; // none: until the window is closed
};

tHostServices hostServices;
uint8_t palette[768];
uint8_t cycled[768];
tCommandLine options;
int framesShown;
uint32_t lastFrameMs;
bool closing;

void DrawTestPicture(tVBuffer* buffer)
{
    stdDisplay_VBufferLock(buffer);
    for (int y = 0; y < buffer->format.height; ++y)
        for (int x = 0; x < buffer->format.width; ++x)
        {
            // Hue bars across the top half, a grey ramp below.
            const int index = y < buffer->format.height / 2 ? x * 240 / buffer->format.width
                                                            : 240 + x * 16 / buffer->format.width;
            buffer->pixels[y * buffer->format.bytesPerRow + x] = static_cast<uint8_t>(index);
        }
    stdDisplay_VBufferUnlock(buffer);
}

// The banner goes through the message printer, which is still the platform's default at this
// point, one line per call.
[[noreturn]] void EndWithBanner()
{
    stdCore_host->printMessage("\n");
    stdCore_host->printMessage("Cobalt Tides II: Oriel Zenith v%d.%02d%c\n", PROGRAM_VERSION.major,
                               PROGRAM_VERSION.minor, PROGRAM_VERSION.release);
    stdCore_host->printMessage("Copyright (c) Fenwarde Entertainment Company. All rights reserved.\n");
    stdCore_host->printMessage("Build %s %s\n", __DATE__, __TIME__);
    stdCore_host->printMessage("\n");
    stdCore_host->printMessage("\n");
    platSystem_Exit(EXIT_BANNER);
}

bool SameWord(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

// The words after the program's name, as the system passed them. A bad command line ends the
// process here.
tCommandLine ParseCommandLine(int argc, char** argv)
{
    tCommandLine parsed;
    for (int i = 1; i < argc; ++i)
    {
        const char* word = argv[i];
        if (SameWord(word, "-fullscreen"))
            parsed.device = 1;
        else if (SameWord(word, "-frames"))
        {
            const char* value = i + 1 < argc ? argv[++i] : nullptr;
            char* end = nullptr;
            const bool digits = value && *value >= '0' && *value <= '9';
            const long frames = digits ? std::strtol(value, &end, 10) : -1;
            if (!digits || *end || frames > MAX_FRAMES)
            {
                stdCore_host->printError("-frames needs a number of pictures from 0 to %d.\n", MAX_FRAMES);
                EndWithBanner();
            }
            parsed.framesWanted = static_cast<int>(frames);
        }
        else
        {
            stdCore_host->printError("Error in arguments.\n");
            EndWithBanner();
        }
    }
    return parsed;
}

int Startup(int argc, char** argv)
{
    options = ParseCommandLine(argc, argv);
    const int device = options.device;

    for (int i = 0; i < 240; ++i)
    {
        float r, g, b;
        stdColor_HsvToRgb(i * 1.5f, 1.0f, 1.0f, &r, &g, &b);
        palette[i * 3] = static_cast<uint8_t>(r);
        palette[i * 3 + 1] = static_cast<uint8_t>(g);
        palette[i * 3 + 2] = static_cast<uint8_t>(b);
    }
    for (int i = 0; i < 16; ++i)
        std::memset(palette + (240 + i) * 3, i * 17, 3);

    tVideoMode wanted{};
    wanted.format.width = 640;
    wanted.format.height = 480;
    wanted.format.colorFormat.bitsPerPixel = 8;
    if (!stdDisplay_Startup() || !stdDisplay_OpenDevice(device)) return 0;
    if (device == STDDISPLAY_DEVICE_WINDOWED) stdWindow_SetWindowed(0, 640, 480);
    if (!stdDisplay_SetMode(stdDisplay_FindMode(&wanted, stdDisplay_modes, stdDisplay_numModes), palette, 0))
        return 0;
    DrawTestPicture(&stdDisplay_backBuffer);
    stdDisplay_Present();
    lastFrameMs = stdCore_host->getTimeMs();
    return 1;
}

void Tick()
{
    const uint32_t now = stdCore_host->getTimeMs();
    if (!stdWindow_active || now - lastFrameMs < FRAME_MS) return;
    lastFrameMs = now;
    // Rotate the hues: the picture changes through the palette alone.
    const int shift = framesShown % 240;
    for (int i = 0; i < 240; ++i)
        std::memcpy(cycled + i * 3, palette + ((i + shift) % 240) * 3, 3);
    std::memcpy(cycled + 240 * 3, palette + 240 * 3, 16 * 3);
    stdDisplay_SetPalette(cycled);
    if (++framesShown >= options.framesWanted && options.framesWanted >= 0 && !closing)
    {
        closing = true;
        platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
    }
}

void Shutdown()
{
    stdDisplay_CloseAll();
    stdDisplay_Shutdown();
}

const tWindowGame GAME = {Startup, Shutdown, Tick};
} // namespace

int main(int argc, char** argv)
{
    stdCpu_Identify(&stdCpu_info);
    stdCore_InitHostServices(&hostServices);
    stdCore_Startup(&hostServices);
    stdMemory_Startup();

    stdWindow_SetGame(&GAME);
    const int code = stdWindow_Run(argc, argv, "Oriel Zenith");

    stdMemory_Shutdown();
    stdCore_Shutdown();
    return code;
}
