#include "stdRandom.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(stdRandom, SequenceIsFixedForEverySeed)
{
    // The first values of the stream seeded with 1: any change to the generator changes them, and
    // with them every recorded demo and every peer's simulation.
    tRandomState stream;
    stdRandom_SeedState(&stream, 1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(stdRandom_NextState(&stream), value);

    // The state wraps in 32 bits: computed here in 64 bits and reduced.
    uint64_t state = 0xFFFFFFFFu;
    stdRandom_SeedState(&stream, 0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i)
    {
        state = (state * STDRANDOM_MULTIPLIER + STDRANDOM_INCREMENT) & 0xFFFFFFFFu;
        ASSERT_EQ(stdRandom_NextState(&stream), static_cast<int>((state >> 16) & 0x7FFF));
    }
}

TEST(stdRandom, ModuleStreamAndPrivateStreamsAreIndependent)
{
    stdRandom_Seed(1234);
    const int first = stdRandom_Next();
    const uint32_t saved = stdRandom_GetState();
    const int second = stdRandom_Next();

    tRandomState other;
    stdRandom_SeedState(&other, 99);
    stdRandom_NextState(&other); // must not disturb the module's stream

    stdRandom_SetState(saved);
    EXPECT_EQ(stdRandom_Next(), second);
    stdRandom_Seed(1234);
    EXPECT_EQ(stdRandom_Next(), first);
    EXPECT_EQ(stdRandom_NextState(nullptr), 0);
}

TEST(stdRandom, ValuesCoverTheWholeRange)
{
    tRandomState stream;
    stdRandom_SeedState(&stream, 7);
    int low = STDRANDOM_MAX, high = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int v = stdRandom_NextState(&stream);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, STDRANDOM_MAX);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, STDRANDOM_MAX);

    stdRandom_SeedState(&stream, 7);
    tRandomState twin = stream;
    for (int i = 0; i < 100; ++i)
    {
        const float f = stdRandom_NextFloatState(&stream);
        EXPECT_EQ(f, static_cast<float>(stdRandom_NextState(&twin)) / 32767.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

} // namespace
