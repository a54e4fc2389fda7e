// The real program's videos and credits on the virtual clock: the sample's intro plays with its
// scenes' palettes and subtitles, Space pauses it under a banner and Escape ends it; the main menu's
// cutscene viewer lists what the player has seen and plays it; the credits scroll and come back to the
// main menu. What the screen shows at fixed ticks of the intro is pinned by its hash.

#include "programKit.h"

#include "ozCredits.h"
#include "ozCutscene.h"

#include "stdSmack.h"
#include "stdVideo.h"

#include "platSurface.h"

#include <cstring>
#include <map>

namespace
{
using namespace programKit;

constexpr int KEY_SPACE = 0x39;

// Pixels of the last picture shown that are not colour 0, inside the rectangle.
int Drawn(const tRect& r)
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8) return -1;
    int drawn = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            drawn += frame.pixels[y * frame.width + x] != 0;
    return drawn;
}

uint32_t IntroFrame()
{
    const tVideo* video = stdSmack_GetVideo();
    return video ? video->currentFrame : 0;
}

std::vector<uint8_t> ShownPalette()
{
    const uint8_t* p = platSurface_GetPalette();
    return p ? std::vector<uint8_t>(p, p + 768) : std::vector<uint8_t>();
}

void CloseFromTheMenus()
{
    stdMenu_abortLoops = 1;
    platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
}

TEST_F(ProgramTest, TheIntroShowsItsScenesAndSubtitlesPausesOnSpaceAndEndsOnEscape)
{
    std::vector<std::vector<uint8_t>> palettes; // each palette the intro put on the screen, in turn
    std::map<int, uint64_t> hashes;             // the screen at fixed ticks of the intro
    uint32_t pausedAt = 0, frameAfterPause = 0;
    int pausedTicks = 0, firstSubtitle = 0, banner = 0, secondSubtitle = -1, bannerAfter = -1;
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    Run::everyTick = [&] {
        if (ozGameState_GetState() != OZGAMESTATE_INTRO) return;
        const std::vector<uint8_t> shown = ShownPalette();
        if (palettes.empty() || shown != palettes.back()) palettes.push_back(shown);
        if (Run::ticks == 12 || Run::ticks == 24) hashes[Run::ticks] = FrameHash();
        if (ozCutscene_IsPaused()) ++pausedTicks;
    };
    Run::situations = {
        {"first scene", [] { return ozCutscene_IsPlaying() && IntroFrame() >= 12; },
         [&] {
             // Its subtitle always shows: the first scene's word has bit 31.
             firstSubtitle = Drawn(OZCUTSCENE_SUBTITLE_RECT);
             Type(KEY_SPACE, " ");
         }},
        {"paused a while", [&] { return ozCutscene_IsPaused() && pausedTicks > 40; },
         [&] {
             pausedAt = IntroFrame();
             banner = Drawn(OZCUTSCENE_BANNER_RECT);
             Type(KEY_SPACE, " ");
         }},
        {"second scene", [] { return ozCutscene_IsPlaying() && !ozCutscene_IsPaused() && IntroFrame() >= 26; },
         [&] {
             frameAfterPause = IntroFrame();
             // The second scene's word lacks bit 31, and full subtitles are off: the line is cleared.
             secondSubtitle = Drawn(OZCUTSCENE_SUBTITLE_RECT);
             bannerAfter = Drawn(OZCUTSCENE_BANNER_RECT);
             Key(KEY_ESCAPE);
         }},
        {"after the intro", [=] { return On(newPlayer); }, [] { CloseFromTheMenus(); }},
    };
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::met, (std::vector<std::string>{"first scene", "paused a while", "second scene", "after the intro"}));
    EXPECT_EQ(Run::errors, "");
    EXPECT_GT(firstSubtitle, 100);
    EXPECT_GT(banner, 100) << "\"Paused\" over the picture";
    EXPECT_EQ(pausedAt, 12u) << "a paused video holds its frame";
    EXPECT_EQ(secondSubtitle, 0);
    EXPECT_EQ(bannerAfter, 0) << "resuming clears the banner";
    EXPECT_GE(frameAfterPause, 26u);
    // The first scene's palette with its first picture, then the second scene's.
    ASSERT_EQ(palettes.size(), 2u);
    EXPECT_EQ(palettes[0][3 * 255 + 2], 255) << "the first scene goes up to 120,200,255";
    EXPECT_EQ(palettes[1][3 * 255], 255) << "the second scene goes up to 255,220,120";
    EXPECT_EQ(palettes[1][3 * 255 + 2], 120);
    // Our own pictures at two fixed ticks, guarding against change.
    EXPECT_EQ(hashes[12], 8727113921556918487ull);
    EXPECT_EQ(hashes[24], 6246609604912601039ull);
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
}

TEST_F(ProgramTest, TheViewerPlaysASeenCutsceneAndTheCreditsScrollBackToTheMainMenu)
{
    tMenuScreen* newPlayer = ozGUIPlayer_GetNewScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* viewer = ozGUIMain_GetCutsceneScreen();
    struct Seen
    {
        bool viewed = false, credits = false, quitting = false;
        std::u16string listed;
        int rows = 0, creditTicks = 0, textShown = 0;
        uint64_t firstCredits = 0, laterCredits = 0;
        std::vector<uint8_t> creditsPalette;
    };
    auto seen = std::make_shared<Seen>();
    Run::everyTick = [seen] {
        if (ozGameState_GetState() == OZGAMESTATE_CREDITS && ozCredits_IsRunning())
        {
            ++seen->creditTicks;
            if (seen->creditTicks == 60) seen->firstCredits = FrameHash();
            if (seen->creditTicks == 64) seen->laterCredits = FrameHash();
            seen->textShown = std::max(seen->textShown, Drawn({0, 40, 640, 400}));
            seen->creditsPalette = ShownPalette();
        }
    };
    Run::situations = {
        {"intro", [] { return ozCutscene_IsPlaying() && IntroFrame() >= 2; }, [] { Key(KEY_ESCAPE); }},
        {"new player", [=] { return On(newPlayer); },
         [] {
             Text("Ana");
             Key(KEY_ENTER);
         }},
        {"main menu", [=] { return On(mainMenu); }, [=] { Centre(&mainMenu->elements[4]); }},
        {"viewer", [=] { return On(viewer); },
         [=] {
             const tMenuListItem* items = viewer->elements[1].items;
             for (; items && items[seen->rows].text; ++seen->rows)
                 if (seen->rows == 0) seen->listed = items[0].text;
             Key(KEY_ENTER);
         }},
        {"viewer video", [] { return ozGameState_GetState() == OZGAMESTATE_VIEWERVIDEO && IntroFrame() >= 5; },
         [seen] {
             seen->viewed = true;
             Key(KEY_ESCAPE);
         }},
        {"viewer again", [=] { return seen->viewed && On(viewer); }, [] { Key(KEY_ESCAPE); }},
        {"main menu again", [=] { return seen->viewed && On(mainMenu); }, [=] { Centre(&mainMenu->elements[6]); }},
        {"credits over", [=] { return seen->creditTicks > 0 && On(mainMenu); },
         [seen] {
             seen->quitting = true;
             Key(KEY_ESCAPE);
         }},
        {"quit confirmed", [=] { return seen->quitting && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [] { Key(KEY_ENTER); }},
    };
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::met, (std::vector<std::string>{"intro", "new player", "main menu", "viewer", "viewer video",
                                                  "viewer again", "main menu again", "credits over",
                                                  "quit confirmed"}));
    EXPECT_EQ(Run::errors, "");
    // A new player has seen the intro, and only that, listed by its title from the game's strings.
    EXPECT_EQ(seen->rows, 1);
    EXPECT_EQ(seen->listed, u"The last gate");
    // The credits ran by themselves to their end: their entries and a screen of blank rows at 40
    // pixels a second, with their text on the screen on the way.
    EXPECT_GT(seen->creditTicks, 480 * 1000 / 40 / static_cast<int>(TICK_MS));
    EXPECT_GT(seen->textShown, 500);
    EXPECT_NE(seen->firstCredits, seen->laterCredits) << "a few ticks later the credits have moved";
    uint8_t palette[768];
    ozCredits_BuildPalette(palette);
    EXPECT_EQ(seen->creditsPalette, std::vector<uint8_t>(palette, palette + 768));
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
}
} // namespace
