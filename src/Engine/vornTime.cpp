/*
 * Turns the host's millisecond clock into clamped frame steps and a running game time that other
 * modules read as globals. Each tick measures from realTimeBase and then moves it to now; reset,
 * set and resume move it too, so loading or pausing adds no time. The tick does not look at the
 * pause flag, so callers must not tick between pause and resume.
 */
#include "vornTime.h"

#include "vornMode.h"

#include "stdCore.h"

uint32_t vornTime_frameMs = 0;
float vornTime_frameSeconds = 0.0f;
float vornTime_framesPerSecond = 0.0f;
uint32_t vornTime_gameTimeMs = 0;
float vornTime_gameTimeSeconds = 0.0f;
uint32_t vornTime_frameCounter = 0;

namespace
{
uint32_t realTimeBase = 0;
uint32_t pauseTime = 0;
bool paused = false;

uint32_t Now()
{
    return stdCore_host->getTimeMs();
}

void ClearFrame()
{
    vornTime_frameMs = 0;
    vornTime_frameSeconds = 0.0f;
    vornTime_framesPerSecond = 0.0f;
}
} // namespace

void vornTime_Tick()
{
    const uint32_t now = Now();
    uint32_t frame = now - realTimeBase; // unsigned: a wrapped host clock still gives the true step
    if (frame < VORNTIME_MIN_FRAME_MS) frame = VORNTIME_MIN_FRAME_MS;
    if (frame > VORNTIME_MAX_FRAME_MS) frame = VORNTIME_MAX_FRAME_MS;
    realTimeBase = now;
    // Divided after the clamp, so a 3 ms step becomes 10, then 2. It is never 0, which the frame
    // rate division below relies on.
    if (vornMode_block.debugFlags & VORNMODE_DEBUG_SLOW_MOTION) frame /= VORNTIME_SLOW_MOTION_DIVISOR;

    vornTime_frameMs = frame;
    vornTime_gameTimeMs += frame;
    vornTime_frameSeconds = static_cast<float>(frame) * 0.001f;
    vornTime_framesPerSecond = 1.0f / vornTime_frameSeconds;
    vornTime_gameTimeSeconds = static_cast<float>(vornTime_gameTimeMs) * 0.001f;
}

void vornTime_Reset()
{
    vornTime_gameTimeMs = 0;
    vornTime_gameTimeSeconds = 0.0f;
    ClearFrame();
    realTimeBase = Now();
}

void vornTime_Set(uint32_t ms)
{
    vornTime_gameTimeMs = ms;
    vornTime_gameTimeSeconds = static_cast<float>(ms) * 0.001f;
    ClearFrame();
    realTimeBase = Now();
}

uint32_t vornTime_Pause()
{
    if (!paused)
    {
        pauseTime = Now();
        paused = true;
    }
    return pauseTime;
}

void vornTime_Resume()
{
    if (!paused) return;
    // Base 1000, paused at 1200 and resumed at 5000 gives base 4800: the 200 ms before the pause
    // still count.
    realTimeBase += Now() - pauseTime;
    paused = false;
}

int vornTime_IsPaused()
{
    return paused ? 1 : 0;
}
