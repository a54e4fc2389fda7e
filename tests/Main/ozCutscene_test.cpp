// Cutscenes and credits in the sample game folder, driven update by update on the virtual clock: which
// subtitle a word shows, the subtitle line cleared, drawn once and held back without full subtitles,
// the pause banner and Escape; the credits' quiet second update within 25 ms, a stall, their end once
// the last entry has left the screen, and their palette and fade rules.

#include "gameTest.h"

#include "ozCommandLine.h"
#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozPlayer.h"

#include "stdDisplay.h"
#include "stdSmack.h"
#include "stdMenu.h"
#include "stdVideo.h"
#include "stdWindow.h"

#include "System/videoKit.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace videoKit;

class Cutscene : public SampleGameTest
{
protected:
    void SetUp() override
    {
        SampleGameTest::SetUp();
        ASSERT_EQ(StartProgram(), 1);
        ozPlayer_options.fullSubtitles = 0;
    }
    void TearDown() override
    {
        ozMain_Shutdown();
        SampleGameTest::TearDown();
    }
    static int Drawn(const tRect& r)
    {
        tVBuffer* front = &stdDisplay_frontBuffer;
        stdDisplay_VBufferLock(front);
        int drawn = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                drawn += front->pixels[static_cast<size_t>(y) * front->format.bytesPerRow + x] != 0;
        stdDisplay_VBufferUnlock(front);
        return drawn;
    }
    static void Char(int (*hook)(tPlatWindow*, uint32_t, uintptr_t, intptr_t, intptr_t*), uintptr_t c)
    {
        intptr_t answer = 0;
        hook(nullptr, PLATMSG_CHAR, c, 0, &answer);
    }
};

TEST_F(Cutscene, AWordShowsTheEntryAtItsPlaceWhenAlwaysOrWithFullSubtitles)
{
    const char16_t* GATE = u"The gate of the hall opens for the last time.";
    const char16_t* DAWN = u"Morning light reaches the lower levels.";
    const char16_t* HOME = u"The city sleeps beneath the stars.";
    const char16_t* END = u"Your part in this is over. Thank you for playing.";
    struct Case
    {
        uint32_t word;
        int full;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, 1, nullptr},                   // none
        {0x80000000u, 1, nullptr},         // always, but no entry
        {1, 0, nullptr},                   // not always, full subtitles off
        {1, 1, GATE},                      // the entry at place 1 (place 0 is never shown)
        {0x80000001u, 0, GATE},            // always
        {5, 1, DAWN},                      // an entry in the middle
        {7, 1, HOME},                      // an entry further on
        {11, 1, END},                      // the last entry
        {12, 1, nullptr},                  // one past the table
        {0x8000000Cu, 0, nullptr},         // one past, always
        {0x7FFFFFFFu, 1, nullptr},         // far past
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        ozPlayer_options.fullSubtitles = c.full;
        const char16_t* text = ozCutscene_SubtitleText(c.word);
        if (!c.text)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_EQ(std::u16string(text ? text : u""), std::u16string(c.text));
    }
}

TEST_F(Cutscene, TheSubtitleLineIsClearedByWordZeroDrawnOnceAndHeldBackWithoutFullSubtitles)
{
    const int w = 64, h = 32;
    const std::vector<Frame> frames = {{Solid(w, h, 3), Grey(0), 0x80000001u}, {Solid(w, h, 3), {}, 0},
                                       {Solid(w, h, 3), {}, 2},                 {Solid(w, h, 3), {}, 0x80000002u},
                                       {Solid(w, h, 3), {}, 0x80000002u},       {Solid(w, h, 3)}};
    const std::vector<uint8_t> file = Encode(Info(w, h, 6), frames);
    game.Write("video/words.smk", std::string(file.begin(), file.end()));
    ASSERT_EQ(ozCutscene_Start("video\\words.smk"), 1);
    const tRect& line = OZCUTSCENE_SUBTITLE_RECT;
    EXPECT_EQ(ozCutscene_Update(), 0);
    EXPECT_GT(Drawn(line), 100) << "word 1 with bit 31";
    platTest_AdvanceClock(50);
    EXPECT_EQ(ozCutscene_Update(), 0);
    EXPECT_EQ(Drawn(line), 0) << "word 0 clears the line";
    platTest_AdvanceClock(50);
    EXPECT_EQ(ozCutscene_Update(), 0);
    EXPECT_EQ(Drawn(line), 0) << "word 2 without bit 31 and without full subtitles";
    platTest_AdvanceClock(50);
    EXPECT_EQ(ozCutscene_Update(), 0);
    const int drawn = Drawn(line);
    EXPECT_GT(drawn, 100);
    // A mark in the line: the same word on the next frame does not draw the line again.
    const tRect mark = {line.x, line.y + line.height - 4, 4, 4};
    stdDisplay_VBufferFill(&stdDisplay_frontBuffer, 7, &mark);
    platTest_AdvanceClock(50);
    EXPECT_EQ(ozCutscene_Update(), 0);
    EXPECT_EQ(stdSmack_GetVideo()->currentFrame, 5u);
    EXPECT_EQ(Drawn(line), drawn + 16);
    platTest_AdvanceClock(50);
    EXPECT_EQ(ozCutscene_Update(), 1) << "the closing frame ends it";
    EXPECT_EQ(ozCutscene_IsPlaying(), 0);
    EXPECT_EQ(ozCutscene_Update(), 1);
}

TEST_F(Cutscene, APausedVideoShowsTheBannerHoldsItsFrameAndEscapeEndsItAtOnce)
{
    ASSERT_EQ(ozCutscene_Start("video\\01-02a.smk"), 1);
    EXPECT_EQ(ozCutscene_Start("video\\01-02a.smk"), 0) << "one at a time";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ozCutscene_Update(), 0);
        platTest_AdvanceClock(70);
    }
    const uint32_t frame = stdSmack_GetVideo()->currentFrame;
    EXPECT_EQ(Drawn(OZCUTSCENE_BANNER_RECT), 0);
    Char(ozCutscene_MessageHook, PLATVK_SPACE);
    EXPECT_EQ(ozCutscene_IsPaused(), 1);
    EXPECT_GT(Drawn(OZCUTSCENE_BANNER_RECT), 100) << "GUI_PAUSED";
    for (int i = 0; i < 10; ++i)
    {
        platTest_AdvanceClock(500);
        EXPECT_EQ(ozCutscene_Update(), 0);
    }
    EXPECT_EQ(stdSmack_GetVideo()->currentFrame, frame);
    Char(ozCutscene_MessageHook, PLATVK_ESCAPE);
    EXPECT_EQ(ozCutscene_IsPlaying(), 0);
    EXPECT_EQ(ozCutscene_Update(), 1);
    EXPECT_EQ(ozCutscene_Stop(), 0);
    EXPECT_EQ(ozCutscene_Start("video\\missing.smk"), 0);
}

// A video keeps the menus' pace: between its frames the loop sleeps until the next frame is due, a
// menu step at most, and shows nothing new; a paused video sleeps a menu step.
TEST_F(Cutscene, BetweenFramesTheLoopSleepsToTheNextFrameAMenuStepAtMostAndPresentsNothing)
{
    ozCommandLine_options.windowGUI = 1;
    platTest_CaptureFrames(1);
    const int w = 64, h = 32;
    const std::vector<Frame> frames = {{Ramp(w, h, 0), Grey(0)}, {Ramp(w, h, 1)}, {Ramp(w, h, 2)}, {Ramp(w, h, 3)}};
    const std::vector<uint8_t> file = Encode(Info(w, h, 4, 50000), frames);
    game.Write("video/paced.smk", std::string(file.begin(), file.end()));
    ASSERT_EQ(ozCutscene_Start("video\\paced.smk"), 1);
    auto update = [](uint32_t* wait)
    {
        stdWindow_WaitAfterTick(0);
        const int ended = ozCutscene_Update();
        *wait = stdWindow_GetWaitAfterTick();
        return ended;
    };
    tPlatTestFrame shot{};
    uint32_t wait = 0;
    EXPECT_EQ(update(&wait), 0);
    EXPECT_EQ(wait, STDMENU_IDLE_STEP_MS) << "the next frame is 50 ms away";
    ASSERT_EQ(platTest_GetFrame(&shot), 1);
    const int shown = shot.shown;
    const uint32_t frame = stdSmack_GetVideo()->currentFrame;
    for (const uint32_t step : {20u, 20u, 7u, 2u})
    {
        platTest_AdvanceClock(step);
        EXPECT_EQ(update(&wait), 0);
        EXPECT_EQ(stdSmack_GetVideo()->currentFrame, frame);
        platTest_GetFrame(&shot);
        EXPECT_EQ(shot.shown, shown) << "no new frame, nothing presented";
    }
    EXPECT_EQ(wait, 1u) << "49 ms of 50: the loop wakes when the frame is due, not after";
    platTest_AdvanceClock(1);
    EXPECT_EQ(update(&wait), 0);
    EXPECT_EQ(stdSmack_GetVideo()->currentFrame, frame + 1);
    platTest_GetFrame(&shot);
    EXPECT_EQ(shot.shown, shown + 1);
    Char(ozCutscene_MessageHook, PLATVK_SPACE);
    ASSERT_EQ(ozCutscene_IsPaused(), 1);
    platTest_AdvanceClock(500);
    EXPECT_EQ(update(&wait), 0);
    EXPECT_EQ(wait, STDMENU_IDLE_STEP_MS) << "paused";
    EXPECT_EQ(ozCutscene_Stop(), 1);
    platTest_CaptureFrames(0);
    ozCommandLine_options.windowGUI = 0;
}

TEST_F(Cutscene, CreditsScrollOncePer25MsSurviveAStallAndEndWhenTheLastEntryHasLeft)
{
    platTest_CaptureFrames(1);
    ASSERT_EQ(ozCredits_Start(), 1);
    EXPECT_EQ(ozCredits_Start(), 0);
    tPlatTestFrame frame{};
    platTest_AdvanceClock(25);
    EXPECT_EQ(ozCredits_Update(), 0);
    ASSERT_EQ(platTest_GetFrame(&frame), 1);
    const int shown = frame.shown;
    platTest_AdvanceClock(24);
    EXPECT_EQ(ozCredits_Update(), 0);
    platTest_GetFrame(&frame);
    EXPECT_EQ(frame.shown, shown) << "the second update within the same 25 ms does nothing";
    platTest_AdvanceClock(1);
    EXPECT_EQ(ozCredits_Update(), 0);
    platTest_GetFrame(&frame);
    EXPECT_EQ(frame.shown, shown + 1);

    // A minute's stall scrolls less than a screen at once, inside the screen.
    platTest_AdvanceClock(60000);
    ozCredits_Update();
    // Then on to the end: text on the way, an empty screen when the credits are over.
    int text = 0, updates = 0;
    while (!ozCredits_Update() && updates < 100000)
    {
        platTest_AdvanceClock(25);
        ++updates;
        text = std::max(text, Drawn({0, 32, 640, 416}));
    }
    EXPECT_GT(text, 500);
    EXPECT_EQ(Drawn({0, 0, 640, 480}), 0) << "the last entry has left the screen";
    Char(ozCredits_MessageHook, PLATVK_ESCAPE);
    EXPECT_EQ(ozCredits_Stop(), 1);
    EXPECT_EQ(ozCredits_Stop(), 0);
    platTest_CaptureFrames(0);
}

TEST_F(Cutscene, EscapeEndsTheCreditsSpaceDoesNot)
{
    ASSERT_EQ(ozCredits_Start(), 1);
    Char(ozCredits_MessageHook, PLATVK_SPACE);
    EXPECT_EQ(ozCredits_Update(), 0);
    Char(ozCredits_MessageHook, PLATVK_ESCAPE);
    EXPECT_NE(ozCredits_Update(), 0);
    // Shutdown with the credits still running gives their buffers back (no state's leave runs then).
}

TEST(Credits, PaletteAndFadeTable)
{
    uint8_t palette[768], fade[OZCREDITS_FADE_SIZE];
    ozCredits_BuildPalette(palette);
    for (int i : {0, 1, 222, 223})
        EXPECT_EQ(palette[3 * i] | palette[3 * i + 1] | palette[3 * i + 2], 0) << i;
    // Both ramps run from black up to a pale blue.
    const int ramp[][4] = {{2, 0, 0, 0},          {2 + 110, 88, 98, 128}, {221, 176, 196, 255},
                           {224, 0, 0, 0},        {224 + 15, 85, 94, 123}, {255, 176, 196, 255}};
    for (const auto& r : ramp)
    {
        EXPECT_EQ(palette[3 * r[0]], r[1]) << r[0];
        EXPECT_EQ(palette[3 * r[0] + 1], r[2]) << r[0];
        EXPECT_EQ(palette[3 * r[0] + 2], r[3]) << r[0];
    }
    // The text's full colour reads on the black screen: a contrast of at least 7 to 1 (relative
    // luminance of the sRGB colour against black's).
    auto linear = [](int v)
    {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(palette[3 * 255]) + 0.7152 * linear(palette[3 * 255 + 1]) +
                             0.0722 * linear(palette[3 * 255 + 2]);
    EXPECT_GE((luminance + 0.05) / 0.05, 7.0);
    ozCredits_BuildFadeTable(fade);
    const int cells[][3] = {{0, 255, 2}, {31, 224, 2}, {16, 240, 2 + 220 * 16 * 16 / 961}, {31, 254, 2 + 220 * 31 * 30 / 961},
                            {31, 255, 221}, {5, 100, 0}, {31, 223, 0}};
    for (const auto& c : cells)
        EXPECT_EQ(fade[c[0] * 256 + c[1]], c[2]) << c[0] << " " << c[1];
}
} // namespace
