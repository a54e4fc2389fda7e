#include "stdRandom.h"

static tRandomState stdRandom_stream;

void stdRandom_Seed(uint32_t seed)
{
    stdRandom_SeedState(&stdRandom_stream, seed);
}

int stdRandom_Next()
{
    return stdRandom_NextState(&stdRandom_stream);
}

float stdRandom_NextFloat()
{
    return stdRandom_NextFloatState(&stdRandom_stream);
}

uint32_t stdRandom_GetState()
{
    return stdRandom_stream.state;
}

void stdRandom_SetState(uint32_t state)
{
    stdRandom_stream.state = state;
}

void stdRandom_SeedState(tRandomState* stream, uint32_t seed)
{
    if (stream) stream->state = seed;
}

int stdRandom_NextState(tRandomState* stream)
{
    if (!stream) return 0;
    // Unsigned arithmetic: the wrap is part of the sequence.
    stream->state = stream->state * STDRANDOM_MULTIPLIER + STDRANDOM_INCREMENT;
    return static_cast<int>((stream->state >> 16) & 0x7FFF);
}

float stdRandom_NextFloatState(tRandomState* stream)
{
    return static_cast<float>(stdRandom_NextState(stream)) / static_cast<float>(STDRANDOM_MAX);
}
