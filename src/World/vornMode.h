#pragma once
// The engine mode block: six words that scripts, the game layer and the engine read and write, saved
// whole in a saved game. It lives at the bottom of the engine, beside the world record, because the
// world file's own readers already consult it (the surface lines look at the world load flags).

#include <cstdint>

struct vornModeBlock
{
    int32_t engineMode;      // VORNMODE_ENGINE_ values
    uint32_t submodeFlags;   // VORNMODE_SUBMODE_ flags
    uint32_t worldLoadFlags; // VORNMODE_LOAD_ flags
    uint32_t debugFlags;     // VORNMODE_DEBUG_ flags
    int32_t difficulty;      // 0 easy, 1 medium, 2 hard
    uint32_t mapModeFlags;   // owned by the automap
};
static_assert(sizeof(vornModeBlock) == 24, "the mode block is saved as six 32-bit words");

constexpr int32_t VORNMODE_ENGINE_NONE = 0;
constexpr int32_t VORNMODE_ENGINE_PLAYING = 1;
constexpr int32_t VORNMODE_ENGINE_LEAVE = 5;

constexpr uint32_t VORNMODE_SUBMODE_MULTIPLAYER = 0x1;
constexpr uint32_t VORNMODE_SUBMODE_AWAIT_STATE = 0x8; // waiting for the host's world state

constexpr uint32_t VORNMODE_LOAD_KEEP_FACE_FLAG4 = 0x1; // surface lines keep their face flag 0x4

constexpr uint32_t VORNMODE_DEBUG_NO_AI = 0x1;
constexpr uint32_t VORNMODE_DEBUG_SLOW_MOTION = 0x400; // the clock runs at a fifth

extern vornModeBlock vornMode_block;

// Zeroes all six words (engine start-up).
void vornMode_Clear();
