#include "stdSmack.h"

#include "stdCore.h"
#include "stdSound.h"
#include "stdVideo.h"

#include <algorithm>

uint32_t stdSmack_subtitle;

namespace
{
int started;
int open;
int playMode;
int paused;
tVideo* video;
tRect target;    // where the picture goes on the screen
tRect onScreen;  // the part of the target inside the front buffer
tVBuffer* frameBuffer;

void ClearFront()
{
    if (stdDisplay_modeSet) stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 0, nullptr);
}

// Opens the device the criteria find, closing another one that is open. Whether the found device was
// already the open one.
bool ChooseDevice(const tDisplayDeviceCriteria* criteria, bool* kept)
{
    const int device = stdDisplay_FindDevice(criteria);
    *kept = stdDisplay_deviceOpen && stdDisplay_deviceIndex == device;
    if (*kept) return true;
    if (stdDisplay_deviceOpen) stdDisplay_CloseDevice();
    if (stdDisplay_OpenDevice(device)) return true;
    STD_REPORT(printError, "Cannot open display device %d for a video.\n", device);
    return false;
}

bool ChooseMode(const tVideoMode* criteria, bool deviceKept)
{
    const int mode = criteria ? stdDisplay_FindMode(criteria, stdDisplay_modes, stdDisplay_numModes) : -1;
    // The decoder writes palette indices: any other depth would be misread.
    if (mode < 0 || mode >= stdDisplay_numModes || stdDisplay_modes[mode].format.colorFormat.bitsPerPixel != 8)
    {
        STD_REPORT(printError, "No 8-bit display mode for a video.\n");
        return false;
    }
    ClearFront();
    const bool keep = deviceKept && stdDisplay_modeSet && stdDisplay_modeIndex == mode && !stdDisplay_pageFlip;
    static const uint8_t black[768] = {};
    if (!keep && !stdDisplay_SetMode(mode, black, 0))
    {
        STD_REPORT(printError, "Cannot set display mode %d for a video.\n", mode);
        return false;
    }
    ClearFront();
    return true;
}

void SetLowRateFormat(int rate)
{
    if (stdSound_lowRate) stdSound_SetPrimaryFormat(16, rate);
}

// The step's decoding: into the frame buffer (then shown with the frame's palette in one piece) or
// straight into the front buffer. 0 for a damaged frame.
int ShowFrame()
{
    tVBuffer* front = &stdDisplay_frontBuffer;
    if (video->newPalette)
    {
        stdDisplay_VBufferCopy(frameBuffer, front, 0, 0, &onScreen, 0);
        if (!stdDisplay_VBufferLock(frameBuffer)) return 0;
        stdVideo_ToBuffer(video, target.x - onScreen.x, target.y - onScreen.y, frameBuffer->format.bytesPerRow,
                          onScreen.width, onScreen.height, frameBuffer->pixels);
        const int decoded = stdVideo_DoFrame(video);
        stdDisplay_VBufferUnlock(frameBuffer);
        if (!decoded) return 0;
        stdDisplay_WaitVBlank();
        stdDisplay_VBufferFill(front, 0, &onScreen);
        stdDisplay_SetPalette(video->palette);
        stdDisplay_WaitVBlank();
        stdDisplay_VBufferCopy(front, frameBuffer, onScreen.x, onScreen.y, nullptr, 0);
        return 1;
    }
    if (!stdDisplay_VBufferLock(front)) return 0;
    const int32_t pitch = front->format.bytesPerRow;
    stdVideo_ToBuffer(video, target.x - onScreen.x, target.y - onScreen.y, pitch, onScreen.width, onScreen.height,
                      front->pixels + static_cast<ptrdiff_t>(onScreen.y) * pitch + onScreen.x);
    const int decoded = stdVideo_DoFrame(video);
    stdDisplay_VBufferUnlock(front);
    return decoded;
}
} // namespace

int stdSmack_Startup()
{
    started = 1;
    return 1;
}

void stdSmack_Shutdown()
{
    started = 0;
}

int stdSmack_Open(const char* file, int mode, const tDisplayDeviceCriteria* device, const tVideoMode* modeCriteria,
                  const tRect* rect)
{
    if (open || !rect || !device) return 0;
    target = *rect;
    paused = 0;
    bool deviceKept = false;
    if (!ChooseDevice(device, &deviceKept) || !ChooseMode(modeCriteria, deviceKept)) return 0;
    if (mode != STDSMACK_MODE_FULLSCREEN) return 0;

    // The picture is decoded only into the part of the target the screen has: a target reaching past
    // the screen, or a video larger than its target, writes nothing outside either.
    const tVideoFormat& screen = stdDisplay_frontBuffer.format;
    const int64_t x0 = std::max<int64_t>(target.x, 0), y0 = std::max<int64_t>(target.y, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(target.x) + target.width, screen.width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(target.y) + target.height, screen.height);
    if (target.width <= 0 || target.height <= 0 || x1 <= x0 || y1 <= y0)
    {
        STD_REPORT(printError, "The video's rectangle is off the screen.\n");
        return 0;
    }
    onScreen = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                static_cast<int32_t>(y1 - y0)};

    SetLowRateFormat(STDSOUND_RATE);
    video = stdVideo_Open(file);
    tVideoFormat format = screen;
    format.width = onScreen.width;
    format.height = onScreen.height;
    format.bytesPerRow = format.pixelsPerRow = onScreen.width;
    format.size = onScreen.width * onScreen.height;
    frameBuffer = video ? stdDisplay_VBufferNew(&format, 1, 1, nullptr) : nullptr;
    if (!frameBuffer)
    {
        stdVideo_Close(video);
        video = nullptr;
        SetLowRateFormat(STDSOUND_LOW_RATE);
        return 0;
    }
    playMode = mode;
    stdSmack_subtitle = 0;
    open = 1;
    return 1;
}

int stdSmack_Close()
{
    if (!open) return 1;
    if (playMode != STDSMACK_MODE_FULLSCREEN) return 0;
    stdDisplay_VBufferFree(frameBuffer);
    frameBuffer = nullptr;
    ClearFront();
    stdVideo_Close(video);
    video = nullptr;
    SetLowRateFormat(STDSOUND_LOW_RATE);
    open = 0;
    playMode = 0;
    paused = 0;
    return 1;
}

int stdSmack_NextFrame()
{
    if (!open || paused) return 1;
    if (stdVideo_Wait(video)) return 0;
    if (video->currentFrame + 1 >= video->info.frameCount) return 1;
    stdSmack_subtitle = video->subtitle;
    // A damaged frame ends the video where it is: nothing after it can be trusted to fit.
    if (!ShowFrame()) return 1;
    stdVideo_NextFrame(video);
    return 0;
}

void stdSmack_Pause(int pause)
{
    paused = pause ? 1 : 0;
    if (open) stdVideo_SoundOnOff(video, !paused);
}

int stdSmack_IsOpen()
{
    return open;
}

const tVideo* stdSmack_GetVideo()
{
    return open ? video : nullptr;
}
