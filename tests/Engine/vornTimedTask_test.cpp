/*
 * Tests the timed task module, which serves periodic callbacks and one-off events queued by due
 * time. Record callbacks log their calls in a shared list, and a test moves the game time by hand
 * with At, which also ticks. The tests then compare the log, the queue and the pending count with
 * what they scheduled. The fixture starts and opens the module before each test and closes it
 * before shutting it down.
 */
#include "vornTimedTask.h"

#include "vornTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Call
{
    int slot;
    uint32_t elapsed;
    uint32_t word0; // the payload's first word, or ~0 for a periodic run
};
std::vector<Call> calls;
// Zero means the callback refuses the run, and the module then leaves the slot's last run time as
// it was.
int answer = 1; // what the periodic callbacks return

// The callback signature carries no slot number, so each slot gets its own instance with the
// number compiled in.
template <int Slot> int Record(uint32_t elapsed, const uint32_t* payload)
{
    calls.push_back({Slot, elapsed, payload ? payload[0] : ~0u});
    return answer;
}

// Writes the game time directly instead of ticking the clock, so a test can land on an exact
// millisecond without frame clamping.
void At(uint32_t ms)
{
    vornTime_gameTimeMs = ms;
    vornTimedTask_Tick();
}

uint32_t Words(uint32_t first)
{
    return first;
}
} // namespace

class vornTimedTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vornTime_gameTimeMs = 0;
        calls.clear();
        answer = 1;
        ASSERT_EQ(1, vornTimedTask_Startup());
        vornTimedTask_Open();
    }
    void TearDown() override
    {
        vornTimedTask_Close();
        vornTimedTask_Shutdown();
    }

    static int Schedule(int slot, uint32_t word, uint32_t delay)
    {
        // This array dies when the function returns, yet later checks read its words from the
        // event, so an event must hold its own copy. The second word is always 2, which the queue
        // test checks.
        const uint32_t payload[4] = {Words(word), 2, 3, 4};
        return vornTimedTask_Schedule(slot, payload, delay);
    }
};

TEST_F(vornTimedTaskTest, APeriodicSlotRunsOncePastItsPeriodAndRetriesUntilItsCallbackAgrees)
{
    ASSERT_EQ(1, vornTimedTask_Set(1, Record<1>, 1000, VORNTIMEDTASK_PERIODIC));
    At(1000); // exactly one period: not yet
    EXPECT_TRUE(calls.empty());
    answer = 0;
    At(1001);
    At(1011); // refused last time: tried again every frame
    answer = 1;
    At(1021);
    // The agreed run at 1021 is the new base: 2000 - 1021 = 979 is too early, while 2022 - 1021 =
    // 1001 is past the period. The refused runs at 1001 and 1011 left the base at 0, hence their
    // elapsed values.
    At(2000); // 979 ms since the agreed run
    At(2022);
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(1001u, calls[0].elapsed);
    EXPECT_EQ(~0u, calls[0].word0);
    EXPECT_EQ(1011u, calls[1].elapsed);
    EXPECT_EQ(1021u, calls[2].elapsed);
    EXPECT_EQ(1001u, calls[3].elapsed);
    EXPECT_EQ(2022u, vornTimedTask_GetSlot(1)->lastRunMs);
}

TEST_F(vornTimedTaskTest, OnlySlotsOneToFourEnabledWithExactlyOneRunPeriodically)
{
    // With a period of 0, 50 ms is late enough for any slot, so only the slot number and the
    // enable value decide who runs. Slot 2 is the one that meets both conditions.
    vornTimedTask_Set(0, Record<0>, 0, VORNTIMEDTASK_PERIODIC);
    vornTimedTask_Set(2, Record<2>, 0, VORNTIMEDTASK_PERIODIC);
    vornTimedTask_Set(3, Record<3>, 0, 0);
    vornTimedTask_Set(4, Record<4>, 0, 2); // the scripts' event slot
    EXPECT_EQ(0, vornTimedTask_Set(5, Record<4>, 0, 1));
    EXPECT_EQ(0, vornTimedTask_Set(-1, Record<4>, 0, 1));
    At(50);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(2, calls[0].slot);
}

TEST_F(vornTimedTaskTest, EventsFireStrictlyAfterTheirDueTimeInTheOrderTheyWereScheduled)
{
    vornTimedTask_Set(4, Record<4>, 0, 2);
    // An enable value of 0 stops periodic runs but not events: this slot's event still reaches its
    // callback below.
    vornTimedTask_Set(3, Record<3>, 0, 0);
    vornTime_gameTimeMs = 100;
    // The four due times are 150, 120, 150 and 100. At 120 only the last is strictly past; at 151
    // the rest fire as words 2, 1, 3, with the tie at 150 settled by scheduling order.
    ASSERT_EQ(1, Schedule(4, 1, 50));
    ASSERT_EQ(1, Schedule(3, 2, 20));
    ASSERT_EQ(1, Schedule(4, 3, 50)); // same due time as the first: after it
    ASSERT_EQ(1, Schedule(4, 4, 0));  // due now: waits for the next frame
    vornTimedTask_Tick();
    EXPECT_TRUE(calls.empty());
    At(120); // the delay-0 event fires; the one due exactly now waits
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(4u, calls[0].word0);
    EXPECT_EQ(0u, calls[0].elapsed);
    At(151);
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(2u, calls[1].word0);
    EXPECT_EQ(3, calls[1].slot);
    EXPECT_EQ(1u, calls[2].word0);
    EXPECT_EQ(3u, calls[3].word0);
    EXPECT_EQ(0, vornTimedTask_GetPendingCount());
}

TEST_F(vornTimedTaskTest, TheQueueStaysSortedAndTakesEventsFromIndexZeroUp)
{
    // The game time is 0, so each due time equals its delay and the sorted queue reads 0, 10, 10,
    // 20, 30, 40.
    const uint32_t delays[] = {30, 10, 20, 10, 40, 0};
    for (uint32_t d : delays)
        ASSERT_EQ(1, Schedule(4, d, d));
    uint32_t previous = 0;
    int n = 0;
    for (vornTimedEvent* e = vornTimedTask_GetQueue(); e; e = e->next, ++n)
    {
        EXPECT_GE(e->dueMs, previous);
        previous = e->dueMs;
    }
    EXPECT_EQ(6, n);
    // The first two 10 ms events keep their order: the earlier one took the lower event.
    vornTimedEvent* first = vornTimedTask_GetQueue()->next;
    EXPECT_EQ(10u, first->dueMs);
    EXPECT_LT(first, first->next);
    EXPECT_EQ(2u, first->payload[1]);
}

TEST_F(vornTimedTaskTest, The257thPendingEventAndBadSlotsAreRefused)
{
    // Fills the whole pool; one more event must be refused without changing the count.
    for (int i = 0; i < VORNTIMEDTASK_MAX_EVENTS; ++i)
        ASSERT_EQ(1, Schedule(4, static_cast<uint32_t>(i), 10)) << i;
    EXPECT_EQ(0, Schedule(4, 999, 10));
    EXPECT_EQ(VORNTIMEDTASK_MAX_EVENTS, vornTimedTask_GetPendingCount());
    vornTimedTask_Reset();
    EXPECT_EQ(0, vornTimedTask_GetPendingCount());
    EXPECT_EQ(0, Schedule(5, 1, 10));
    EXPECT_EQ(0, Schedule(-1, 1, 10));
    EXPECT_EQ(0, vornTimedTask_GetPendingCount());
}

TEST_F(vornTimedTaskTest, AnEventForASlotWithoutCallbackIsDroppedAndItsEventReused)
{
    // No callback is set for slot 2 in this test. The event still leaves the queue once due, so it
    // can't hold a pool entry for good.
    ASSERT_EQ(1, Schedule(2, 7, 0));
    At(10);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(0, vornTimedTask_GetPendingCount());
    EXPECT_EQ(nullptr, vornTimedTask_GetQueue());
}

TEST_F(vornTimedTaskTest, FreeingAnEventTakesItOutOfTheQueueOnce)
{
    vornTimedTask_Set(4, Record<4>, 0, 2);
    Schedule(4, 1, 10);
    Schedule(4, 2, 20);
    vornTimedEvent* first = vornTimedTask_GetQueue();
    vornTimedTask_FreeEvent(first);
    // Freeing twice must not lower the count again or push the event on the free stack twice. The
    // stranger lies outside the pool and null is no event, so both are ignored as well.
    vornTimedTask_FreeEvent(first); // already free
    vornTimedEvent stranger{};
    vornTimedTask_FreeEvent(&stranger);
    vornTimedTask_FreeEvent(nullptr);
    EXPECT_EQ(1, vornTimedTask_GetPendingCount());
    At(30);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(2u, calls[0].word0);
    // Both events are free again; the free stack gives back the one freed last.
    Schedule(4, 3, 5);
    // The first event was freed by hand and its neighbour later, when it ran at 30, so the
    // neighbour is on top of the stack.
    EXPECT_EQ(first + 1, vornTimedTask_GetQueue());
}

TEST_F(vornTimedTaskTest, ClosingDropsEventsOnlyWhileOpenAndStartingTwiceIsRefused)
{
    EXPECT_EQ(0, vornTimedTask_Startup());
    Schedule(4, 1, 10);
    vornTimedTask_Close();
    EXPECT_EQ(0, vornTimedTask_GetPendingCount());
    // Scheduling works while closed, which leaves an event for the second close to ignore.
    Schedule(4, 1, 10);
    vornTimedTask_Close(); // not open: nothing happens
    EXPECT_EQ(1, vornTimedTask_GetPendingCount());
}

TEST_F(vornTimedTaskTest, RemovingEventsTakesOnlyTheMatchingOnesOfTheSlotAndFreesThem)
{
    vornTimedTask_Set(1, Record<1>, 0, 2);
    vornTimedTask_Set(2, Record<2>, 0, 2);
    for (uint32_t word = 10; word < 14; ++word)
        ASSERT_EQ(1, Schedule(1, word, 5));
    ASSERT_EQ(1, Schedule(2, 11, 5));
    // Asks for removal of odd first words and counts its calls through the context. Of 10 to 13 in
    // slot 1 it takes 11 and 13; slot 2 also holds an 11, which must survive, leaving 5 - 2 = 3.
    auto odd = [](const uint32_t* payload, void* context) -> int {
        ++*static_cast<int*>(context);
        return payload[0] & 1;
    };
    int asked = 0;
    EXPECT_EQ(2, vornTimedTask_RemoveEvents(1, odd, &asked));
    EXPECT_EQ(4, asked); // the other slot's event is never offered
    EXPECT_EQ(3, vornTimedTask_GetPendingCount());
    // Without a predicate nothing matches, so nothing is removed.
    EXPECT_EQ(0, vornTimedTask_RemoveEvents(1, nullptr, nullptr));
    At(6);
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(10u, calls[0].word0);
    EXPECT_EQ(12u, calls[1].word0);
    EXPECT_EQ(2, calls[2].slot);
    EXPECT_EQ(0, vornTimedTask_GetPendingCount());
}

// A callback may drop every event (a level ends or restarts inside a timer): the event that ran is
// then already free, and the tick must not give it back a second time.
TEST_F(vornTimedTaskTest, ACallbackThatDropsEveryEventLeavesTheFreeStackWhole)
{
    // Static, so the lambda below can use it without a capture; only a captureless lambda converts
    // to a plain function pointer.
    static void (*drop)() = nullptr;
    const struct
    {
        const char* name;
        void (*drop)();
    } cases[] = {{"reset", vornTimedTask_Reset}, {"close", vornTimedTask_Close}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Closing drops events only while the module is open, so the close case depends on this.
        vornTimedTask_Open();
        drop = c.drop;
        vornTimedTask_Set(
            3,
            [](uint32_t, const uint32_t*)
            {
                drop();
                return 1;
            },
            0, 2);
        ASSERT_EQ(1, Schedule(3, 1, 0));
        // A second due event is still queued when the first one's callback empties the queue, so
        // the tick must not go on to it from a stale link.
        ASSERT_EQ(1, Schedule(3, 2, 0));
        At(vornTime_gameTimeMs + 10);
        EXPECT_EQ(0, vornTimedTask_GetPendingCount());
        // Counts the free stack by using it up: exactly the maximum must fit. An event freed twice
        // would be handed out twice and let one more in.
        for (int i = 0; i < VORNTIMEDTASK_MAX_EVENTS; ++i)
            ASSERT_EQ(1, Schedule(4, static_cast<uint32_t>(i), 10)) << i;
        EXPECT_EQ(0, Schedule(4, 999, 10));
        vornTimedTask_Reset();
    }
}
