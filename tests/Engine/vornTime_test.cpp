/*
 * Tests the game clock against a fake host clock that moves only when a test changes fakeNow.
 * Frame advances that clock and ticks once, after which the tests read the published frame and
 * game times. Clamping, clock wrap, slow motion, pausing and restarting are each covered.
 */
#include "vornTime.h"

#include "support/testHost.h"

#include "vornMode.h"

#include <gtest/gtest.h>

namespace
{
uint32_t fakeNow = 0;
uint32_t FakeClock()
{
    return fakeNow;
}
} // namespace

class vornTimeTest : public ::testing::Test
{
protected:
    vornTimeTest()
    {
        host.table.getTimeMs = FakeClock;
        vornMode_Clear();
        fakeNow = 100000;
        // The pause state outlives a single test, so a leftover pause is ended first; the reset
        // then measures from the new fakeNow.
        if (vornTime_IsPaused()) vornTime_Resume();
        vornTime_Reset();
    }
    ~vornTimeTest() override { vornMode_Clear(); }

    // Advances the host clock by ms and ticks once.
    void Frame(uint32_t ms)
    {
        fakeNow += ms;
        vornTime_Tick();
    }

    TestHost host;
};

TEST_F(vornTimeTest, FramesAreClampedToTenThroughFiveHundredMilliseconds)
{
    struct Case
    {
        uint32_t real, counted;
    } cases[] = {{0, 10}, {3, 10}, {10, 10}, {33, 33}, {500, 500}, {501, 500}, {2000, 500}};
    uint32_t total = 0;
    for (const Case& c : cases)
    {
        Frame(c.real);
        EXPECT_EQ(c.counted, vornTime_frameMs) << c.real;
        EXPECT_FLOAT_EQ(c.counted * 0.001f, vornTime_frameSeconds) << c.real;
        EXPECT_FLOAT_EQ(1.0f / (c.counted * 0.001f), vornTime_framesPerSecond) << c.real;
        total += c.counted;
        EXPECT_EQ(total, vornTime_gameTimeMs);
    }
    EXPECT_FLOAT_EQ(total * 0.001f, vornTime_gameTimeSeconds);
}

TEST_F(vornTimeTest, AHostClockThatWrapsStillGivesTheTrueStep)
{
    // This start is 16 ms short of the 32-bit limit, so 40 ms later the clock reads 24; unsigned
    // subtraction still gives 40.
    fakeNow = 0xFFFFFFF0u;
    vornTime_Reset();
    Frame(40);
    EXPECT_EQ(40u, vornTime_frameMs);
}

TEST_F(vornTimeTest, SlowMotionRunsAtAFifth)
{
    vornMode_block.debugFlags = VORNMODE_DEBUG_SLOW_MOTION;
    Frame(10);
    EXPECT_EQ(2u, vornTime_frameMs);
    // The clamp comes before the slowdown: 1000 becomes 500, and a fifth of that is 100. The game
    // time below is 2 + 100 + 7 = 109.
    Frame(1000);
    EXPECT_EQ(100u, vornTime_frameMs);
    Frame(37);
    EXPECT_EQ(7u, vornTime_frameMs); // floor(37 * 0.2)
    EXPECT_EQ(109u, vornTime_gameTimeMs);
}

TEST_F(vornTimeTest, APausedSpanIsNotCountedAsAFrame)
{
    Frame(20);
    // These 5 ms pass without a tick, so they are still owed when the pause begins and join the
    // first frame after it.
    fakeNow += 5;
    EXPECT_EQ(fakeNow, vornTime_Pause());
    const uint32_t pausedAt = fakeNow;
    fakeNow += 5000;
    EXPECT_EQ(pausedAt, vornTime_Pause()); // a second pause keeps the first time
    vornTime_Resume();
    EXPECT_EQ(0, vornTime_IsPaused());
    Frame(25);
    EXPECT_EQ(30u, vornTime_frameMs); // 5 before the pause and 25 after it
    vornTime_Resume();                // resuming again changes nothing
    Frame(15);
    EXPECT_EQ(15u, vornTime_frameMs);
}

TEST_F(vornTimeTest, ResetAndSetStartTheGameTimeAfresh)
{
    Frame(100);
    Frame(100);
    // These 300 ms are never ticked; setting the time discards them.
    fakeNow += 300;
    vornTime_Set(12345);
    EXPECT_EQ(12345u, vornTime_gameTimeMs);
    EXPECT_FLOAT_EQ(12.345f, vornTime_gameTimeSeconds);
    EXPECT_EQ(0u, vornTime_frameMs);
    EXPECT_FLOAT_EQ(0.0f, vornTime_framesPerSecond);
    Frame(50);
    EXPECT_EQ(50u, vornTime_frameMs); // measured from the set, not from the last tick
    EXPECT_EQ(12395u, vornTime_gameTimeMs);

    fakeNow += 400;
    vornTime_Reset();
    EXPECT_EQ(0u, vornTime_gameTimeMs);
    EXPECT_FLOAT_EQ(0.0f, vornTime_frameSeconds);
    Frame(60);
    EXPECT_EQ(60u, vornTime_gameTimeMs);
}
