#pragma once
// The engine clock. Each tick measures the real time since the last one through the host clock and
// clamps it, so a stall never becomes a giant step and a fast machine never a zero one; slow motion
// runs the clock at a fifth. The game layer pauses the clock while the escape menu is up.

#include <cstdint>

constexpr uint32_t VORNTIME_MIN_FRAME_MS = 10;
constexpr uint32_t VORNTIME_MAX_FRAME_MS = 500;
constexpr uint32_t VORNTIME_SLOW_MOTION_DIVISOR = 5;

// Read directly by every module that moves something.
extern uint32_t vornTime_frameMs;      // the current frame after clamping
extern float vornTime_frameSeconds;    // frame ms * 0.001
extern float vornTime_framesPerSecond; // 1 / frame seconds; 0 right after a reset
extern uint32_t vornTime_gameTimeMs;   // every frame ms since the last reset or set
extern float vornTime_gameTimeSeconds; // game time ms * 0.001
// The engine frame counter: advanced once per full tick, 0 when a level opens. Work that runs on one
// frame in several (re-orthonormalising turning things) staggers itself by it.
extern uint32_t vornTime_frameCounter;

void vornTime_Tick();
// Game time and frame values to 0; the next frame is measured from now.
void vornTime_Reset();
// A saved game's time: game time = ms, frame values 0, measured from now.
void vornTime_Set(uint32_t ms);
// Returns the pause time (the host clock when the clock was paused).
uint32_t vornTime_Pause();
// The paused span is taken out of the next frame.
void vornTime_Resume();
int vornTime_IsPaused();
