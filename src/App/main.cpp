// The process entry: hands the command line to the main-window module. Until the game layer exists,
// a small stand-in game opens the display, shows a test picture with a cycling palette, and ends
// when the window is closed or after "-frames N" pictures.
//
//   orielzenith [-fullscreen] [-frames N]

#include "stdColor.h"
#include "stdCore.h"
#include "stdCpu.h"
#include "stdDisplay.h"
#include "stdMemory.h"
#include "stdWin95.h"
#include "stdWindow.h"

#include "platEvents.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr int FRAME_MS = 16;

tHostServices hostServices;
uint8_t palette[768];
uint8_t cycled[768];
int framesWanted = -1;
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

int Startup(char* commandLine)
{
    int device = STDDISPLAY_DEVICE_WINDOWED;
    for (char* word = std::strtok(commandLine, " \t"); word; word = std::strtok(nullptr, " \t"))
    {
        if (!std::strcmp(word, "-fullscreen"))
            device = 1;
        else if (!std::strcmp(word, "-frames"))
        {
            const char* value = std::strtok(nullptr, " \t");
            char* end = nullptr;
            const long frames = value ? std::strtol(value, &end, 10) : -1;
            if (!value || *end || frames < 0 || frames > 1000000)
            {
                stdCore_host->printError("-frames needs a number of pictures from 0 to 1000000.\n");
                return 0;
            }
            framesWanted = static_cast<int>(frames);
        }
    }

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
    if (++framesShown >= framesWanted && framesWanted >= 0 && !closing)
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

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    stdWindow_SetGame(&GAME);
    const int code = stdWindow_Run(commandLine.data(), "Oriel Zenith");

    stdMemory_Shutdown();
    stdCore_Shutdown();
    return code;
}
