/*
 * Runs palette effects through their public calls and judges them by the 768-byte palettes that
 * reach a display callback. The fixture starts the module with Capture as the callback and shuts
 * it down after the test. A test takes slots, sets filters, tints, adds or fades on them, and runs
 * an update over a ramp palette, whose captured copy is then compared with values worked out by
 * hand. The captures sit in file-level variables that outlive a test, so the list is cleared
 * before an update whose output is counted.
 */
#include "stdPalEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::vector<std::vector<uint8_t>> shown;
// Compared by address only, to tell the caller's own palette from a computed one; it means
// something only after a capture in the same test.
const uint8_t* lastPointer;

int Capture(const uint8_t* palette)
{
    // Copies all 256 entries of three channels, so the checks do not depend on what the buffer
    // holds later.
    shown.emplace_back(palette, palette + 768);
    lastPointer = palette;
    return 1;
}

// Every channel of entry i holds i, so a channel value v is found at entry v.
class PalEffects : public ::testing::Test
{
protected:
    // Channel c of entry v is byte v * 3 + c: p[100 * 3 + 1] is the green of entry 100, which
    // starts out as 100.
    uint8_t ramp[768];

    void SetUp() override
    {
        for (int i = 0; i < 768; ++i)
            ramp[i] = static_cast<uint8_t>(i / 3);
        shown.clear();
        stdPalEffects_Startup(Capture);
    }
    void TearDown() override { stdPalEffects_Shutdown(); }

    // The one palette the update put on the display.
    const std::vector<uint8_t>& UpdateOnce()
    {
        // The returned reference points into shown, so it dies with the next clear or capture; a
        // test that clears shown while still needing the palette has to copy it.
        shown.clear();
        stdPalEffects_Update(ramp);
        EXPECT_EQ(shown.size(), 1u);
        // EXPECT_EQ does not stop the test, so a black palette is added to keep back() valid when
        // no capture came.
        if (shown.empty()) shown.emplace_back(768, 0);
        return shown.back();
    }
};

TEST_F(PalEffects, AddSaturates)
{
    stdPalEffects_SetAdd(stdPalEffects_NewEffect(0), 40, 0, 0);
    const std::vector<uint8_t>& p = UpdateOnce();
    for (int v = 0; v < 256; ++v)
    {
        // 215 + 40 reaches 255 exactly; from 216 on the sum would be 256 or more and is held at
        // 255 instead of wrapping.
        EXPECT_EQ(p[v * 3], v < 216 ? v + 40 : 255) << v;
        EXPECT_EQ(p[v * 3 + 1], v);
        EXPECT_EQ(p[v * 3 + 2], v);
    }
}

TEST_F(PalEffects, FilterQuartersTheOtherChannels)
{
    stdPalEffects_SetFilter(stdPalEffects_NewEffect(0), 1, 0, 0);
    const std::vector<uint8_t>& p = UpdateOnce();
    for (int v = 0; v < 256; ++v)
    {
        EXPECT_EQ(p[v * 3], v);
        EXPECT_EQ(p[v * 3 + 1], v >> 2);
        EXPECT_EQ(p[v * 3 + 2], v >> 2);
    }
}

TEST_F(PalEffects, TintRaisesOneChannelAndLowersTheOthers)
{
    stdPalEffects_SetTint(stdPalEffects_NewEffect(0), 0.5f, 0.0f, 0.0f);
    const std::vector<uint8_t>& p = UpdateOnce();
    // Red by factor 0.5, green and blue by -0.25; each change is value * factor + 0.5 truncated.
    struct Case
    {
        int v, red, other;
    };
    // For 100, red is 100 + 50 (50.5 truncated) and the others are 100 - 24 (-24.5 truncated
    // toward zero), giving 76. For 170 red lands on 255 exactly, and for 255 it would be 383 and
    // is clamped.
    const Case cases[] = {{0, 0, 0},      {1, 2, 1},       {3, 5, 3},      {100, 150, 76},
                          {101, 152, 77}, {170, 255, 128}, {255, 255, 192}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(p[c.v * 3], c.red) << c.v;
        EXPECT_EQ(p[c.v * 3 + 1], c.other) << c.v;
        EXPECT_EQ(p[c.v * 3 + 2], c.other) << c.v;
    }
}

TEST_F(PalEffects, FadesTakeTheSmallest)
{
    stdPalEffects_SetFade(stdPalEffects_NewEffect(0), 0.5f);
    stdPalEffects_SetFade(stdPalEffects_NewEffect(0), 0.8f);
    const std::vector<uint8_t>& p = UpdateOnce();
    EXPECT_EQ(stdPalEffects_GetState()->combined.fade, 0.5f); // not 0.4
    EXPECT_EQ(p[101 * 3], 51);                                // 50.5 + 0.5
    EXPECT_EQ(p[100 * 3], 50);
    // 127.5 + 0.5 is exactly 128, so the rounding carries up here, while entry 100 gives 50.5 and
    // drops to 50.
    EXPECT_EQ(p[255 * 3 + 2], 128);
}

TEST_F(PalEffects, StagesCombineInOrder)
{
    const int a = stdPalEffects_NewEffect(1);
    const int b = stdPalEffects_NewEffect(2);
    stdPalEffects_SetFilter(a, 0, 1, 0);
    // Blue of entry 200 is filtered to 50 and then falls to -250, which must clamp to 0 rather
    // than wrap into a bright value.
    stdPalEffects_SetAdd(a, 10, 0, -300);
    stdPalEffects_SetAdd(b, 20, 0, 0);
    stdPalEffects_SetFade(b, 0.5f);
    // Bound before the update and read after it, so the checks rely on GetState pointing at the
    // live state and not at a snapshot.
    const tPalEffect& c = stdPalEffects_GetState()->combined;
    const std::vector<uint8_t>& p = UpdateOnce();
    EXPECT_EQ(c.add[0], 30);
    EXPECT_EQ(c.filter[1], 1);
    // Filter, then add, then fade: red (200 >> 2) + 30 = 80 -> 40; green 200 -> 100; blue to 0.
    EXPECT_EQ(p[200 * 3], 40);
    EXPECT_EQ(p[200 * 3 + 1], 100);
    EXPECT_EQ(p[200 * 3 + 2], 0);
}

TEST_F(PalEffects, UpdatesOnlyOnChange)
{
    stdPalEffects_Update(ramp); // nothing active, nothing changed
    EXPECT_TRUE(shown.empty());

    const int slot = stdPalEffects_NewEffect(0);
    stdPalEffects_SetAdd(slot, 0, 0, 5);
    UpdateOnce();
    EXPECT_EQ(stdPalEffects_GetState()->changed, 1);
    shown.clear();
    stdPalEffects_Update(ramp); // same combination
    EXPECT_TRUE(shown.empty());

    // Freeing the only effect puts the plain palette back once and clears the changed flag.
    stdPalEffects_FreeEffect(slot);
    const std::vector<uint8_t>& p = UpdateOnce();
    EXPECT_EQ(std::memcmp(p.data(), ramp, 768), 0);
    // With no effect left the update hands on the caller's pointer itself, not a copy with equal
    // bytes.
    EXPECT_EQ(lastPointer, ramp);
    EXPECT_EQ(stdPalEffects_GetState()->changed, 0);
    shown.clear();
    stdPalEffects_Update(ramp);
    EXPECT_TRUE(shown.empty());

    // A refresh puts the plain palette on the display without any effect.
    stdPalEffects_RefreshPalette();
    UpdateOnce();
    EXPECT_EQ(lastPointer, ramp);
}

TEST_F(PalEffects, AReplacedCallbackTakesTheNextPalette)
{
    // Static because a lambda must capture nothing to convert to a plain function pointer; it is
    // reset below since a static keeps its value if the test is repeated.
    static int replacedCalls;
    replacedCalls = 0;
    stdPalEffects_SetPaletteCallback(
        [](const uint8_t*)
        {
            ++replacedCalls;
            return 1;
        });
    const int slot = stdPalEffects_NewEffect(0);
    stdPalEffects_SetAdd(slot, 0, 0, 5);
    shown.clear();
    stdPalEffects_Update(ramp);
    EXPECT_EQ(replacedCalls, 1);
    EXPECT_TRUE(shown.empty());
    stdPalEffects_SetPaletteCallback(Capture);
    // The value has to differ from the 5 already shown, or the update would find the same
    // combination and call nobody.
    stdPalEffects_SetAdd(slot, 0, 0, 6);
    UpdateOnce();
    EXPECT_EQ(replacedCalls, 1);
}

TEST_F(PalEffects, DisabledStagesWait)
{
    stdPalEffects_EnableStages(0, 1, 1, 1);
    stdPalEffects_SetFilter(stdPalEffects_NewEffect(0), 1, 0, 0);
    stdPalEffects_Update(ramp);
    EXPECT_TRUE(shown.empty());
    // The dirty mark survives an update while the stage is off; that is how switching the stage on
    // later still brings the filter to the display.
    EXPECT_EQ(stdPalEffects_GetState()->dirty[STDPALEFFECTS_FILTER], 1);
    stdPalEffects_EnableStages(1, 1, 1, 1);
    const std::vector<uint8_t>& p = UpdateOnce();
    EXPECT_EQ(p[100 * 3 + 1], 25);
    EXPECT_EQ(stdPalEffects_GetState()->dirty[STDPALEFFECTS_FILTER], 0);
}

TEST_F(PalEffects, ThirtyTwoSlots)
{
    for (int i = 0; i < STDPALEFFECTS_NUM_SLOTS; ++i)
        EXPECT_EQ(stdPalEffects_NewEffect(i), i);
    // With all slots taken the answer is -1, whatever the argument.
    EXPECT_EQ(stdPalEffects_NewEffect(99), -1);
    stdPalEffects_FreeEffect(7);
    stdPalEffects_FreeEffect(7); // a free slot stays free
    EXPECT_EQ(stdPalEffects_NewEffect(99), 7);
    const tPalEffect* e = stdPalEffects_GetEffect(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fade, 1.0f); // neutral again
    stdPalEffects_FreeAll();
    EXPECT_EQ(stdPalEffects_NewEffect(0), 0);
}

TEST_F(PalEffects, SlotNumbersOutsideTheTableAreIgnored)
{
    // Slot numbers reach here from scripts; a wrong one must not write beside the table.
    const int bad[] = {-1, STDPALEFFECTS_NUM_SLOTS, 1000, std::numeric_limits<int>::min()};
    for (int slot : bad)
    {
        EXPECT_EQ(stdPalEffects_GetEffect(slot), nullptr);
        stdPalEffects_SetFilter(slot, 1, 1, 1);
        stdPalEffects_SetTint(slot, 1, 1, 1);
        stdPalEffects_SetAdd(slot, 1, 1, 1);
        stdPalEffects_SetFade(slot, 0.0f);
        stdPalEffects_FreeEffect(slot);
    }
    // Had one of the calls landed in a slot, the combination would differ from neutral (a fade of
    // 0 alone blackens everything) and a palette would have been shown.
    stdPalEffects_Update(ramp);
    EXPECT_TRUE(shown.empty());
}

TEST_F(PalEffects, ATintThatIsNoNumberTintsNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const int bad = stdPalEffects_NewEffect(0);
    stdPalEffects_SetTint(bad, nan, inf, -inf);
    // Several frames are needed because NaN is unequal even to itself: one kept in the combination
    // would look like a change on every update.
    for (int frame = 0; frame < 3; ++frame)
        stdPalEffects_Update(ramp);
    EXPECT_TRUE(shown.empty()); // nothing changed, nothing put on the display
    EXPECT_EQ(stdPalEffects_GetState()->changed, 0);

    // Beside a real tint it adds nothing: the palette is the real tint's, put there once.
    stdPalEffects_SetTint(stdPalEffects_NewEffect(0), 0.5f, 0.0f, 0.0f);
    // A copy, not a reference, as shown is cleared further down.
    const std::vector<uint8_t> tinted = UpdateOnce();
    EXPECT_EQ(tinted[100 * 3], 150);
    EXPECT_EQ(tinted[100 * 3 + 1], 76); // -25 + 0.5 truncated toward zero
    EXPECT_EQ(tinted[100 * 3 + 2], 76);
    shown.clear();
    stdPalEffects_Update(ramp);
    stdPalEffects_Update(ramp);
    EXPECT_TRUE(shown.empty());
}

TEST_F(PalEffects, WildValuesStayInRange)
{
    const int a = stdPalEffects_NewEffect(0);
    const int b = stdPalEffects_NewEffect(0);
    stdPalEffects_SetTint(a, 1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f);
    stdPalEffects_SetAdd(a, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0);
    // Together with the add on the other slot red sums to 4294967294, beyond what an int holds, so
    // the combining must not overflow.
    stdPalEffects_SetAdd(b, std::numeric_limits<int>::max(), 0, 0);
    stdPalEffects_SetFade(b, -2.0f);
    const std::vector<uint8_t>& p = UpdateOnce();
    for (uint8_t v : p)
        EXPECT_EQ(v, 0); // the negative fade clamps everything to black
}
} // namespace
