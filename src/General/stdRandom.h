#pragma once
// The seedable 15-bit random generator, identical on every machine and every peer: a 32-bit linear
// congruential state of which bits 16..30 are the result. The module keeps one stream for the
// engine; a tRandomState keeps an independent one (a test, a tool, a preview that must not disturb
// the game's sequence).

#include <cstdint>

constexpr int STDRANDOM_MAX = 32767;
constexpr uint32_t STDRANDOM_MULTIPLIER = 214013;
constexpr uint32_t STDRANDOM_INCREMENT = 2531011;
constexpr uint32_t STDRANDOM_DEFAULT_SEED = 1; // the module's stream before any seed

struct tRandomState
{
    uint32_t state = STDRANDOM_DEFAULT_SEED;
};

void stdRandom_Seed(uint32_t seed);
int stdRandom_Next();        // 0 .. STDRANDOM_MAX
float stdRandom_NextFloat(); // stdRandom_Next() / 32767: 0.0 .. 1.0 inclusive

// The whole stream state, for saves and for peers that must continue the same sequence.
uint32_t stdRandom_GetState();
void stdRandom_SetState(uint32_t state);

void stdRandom_SeedState(tRandomState* stream, uint32_t seed);
int stdRandom_NextState(tRandomState* stream);
float stdRandom_NextFloatState(tRandomState* stream);
