// The single-player screens of the force powers as the real program shows them, headless, in the
// sample episode: the field log and the force powers from the escape menu, then at the end of the
// level the tally and the force-power screen, where the level's two stars buy a level of healing (the
// power the level's episode entry opens). Each picture is pinned by its hash (goldens of our own;
// OZ_PRINT_HASHES=1 prints the ones a run makes, OZ_SAVE_FRAMES=FOLDER keeps the pictures) and by what
// must be in it.

#include "programKit.h"

#include "ozGUIForce.h"
#include "ozGUIObjectives.h"
#include "ozGUITally.h"
#include "ozPlayerChar.h"

#include "vornMain.h"
#include "vornPlayer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
using namespace programKit;

// Colours of the sample's pictures and fonts (data/sample/ui/force, game.txt).
constexpr int STAR_INK = 72;       // the star's disc
constexpr int GOAL_INK = 255;      // FLFont0: white on the field log's green
constexpr int CHECK_INK = 12;      // an open goal's box
constexpr int HEALING_INK = 159;   // the healing button's cross
constexpr int NO_STARS_INK = 12;   // med0, the star row's "no stars"
// The field log renewed on purpose: the sample level's second goal reads "Ride the lift in the shaft
// beyond the pool up to the upper room.", where the lift arrives (its later goals show only further on).
const std::map<std::string, uint64_t> GOLDEN = {
    {"field log", 0xF9A9CC666152DDB0ull},
    {"powers from the menu", 0x1C50EF47368C6D8Bull},
    {"tally", 0x355303E2252B75F4ull},
    {"force at the level end", 0xDFB6FACEE1520129ull},
};

TEST_F(ProgramTest, TheLevelEndsWithTheTallyAndTheForcePowers)
{
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* fieldLog = ozGUIObjectives_GetScreen();
    tMenuScreen* force = ozGUIForce_GetScreen();
    tMenuScreen* tally = ozGUITally_GetScreen();
    struct Seen
    {
        std::map<std::string, uint64_t> hashes;
        std::map<std::string, int> counts;
        int step = 0; // the situations after the way in happen in their order
        float healing = -1, stars = -1, earned = -1;
        bool ended = false;
    };
    auto seen = std::make_shared<Seen>();
    auto At = [](const std::shared_ptr<Seen>& s, int step) { return s->step == step; };
    auto Next = [](const std::shared_ptr<Seen>& s) { ++s->step; };
    // A picture of what is shown now, and the pixels of one colour in a part of it.
    auto picture = [seen](const std::string& name, std::vector<std::pair<tRect, int>> parts)
    {
        tPlatTestFrame f{};
        if (!platTest_GetFrame(&f) || f.width != 640 || f.height != 480 || f.bitsPerPixel != 8) return;
        seen->hashes[name] = FrameHash();
        if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/" + name + ".ppm");
        for (size_t i = 0; i < parts.size(); ++i)
            seen->counts[name + " " + std::to_string(i)] = CountInFrame(f, parts[i].first, parts[i].second);
    };
    Run::situations = Then(
        IntoANewGame("Force"),
        {
            {"playing", [=] { return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning() && Run::ticks > 200; },
             [=] { Next(seen), Key(KEY_ESCAPE); }},
            {"escape menu", [=] { return At(seen, 1) && On(escape); }, [=] { Next(seen), Centre(&escape->elements[0]); }},
            {"field log", [=] { return At(seen, 2) && On(fieldLog); },
             [=]
             {
                 Next(seen);
                 // The two goals' texts, each with its box, from the element's top.
                 picture("field log", {{{70, 110, 200, 30}, GOAL_INK}, {{40, 104, 16, 40}, CHECK_INK}});
                 Key(KEY_ESCAPE);
             }},
            {"escape menu again", [=] { return At(seen, 3) && On(escape); }, [=] { Next(seen), Centre(&escape->elements[2]); }},
            {"powers from the menu", [=] { return At(seen, 4) && On(force); },
             [=]
             {
                 Next(seen);
                 // Nothing open yet, nothing to spend: the row says so.
                 picture("powers from the menu", {{{0, 390, 640, 30}, NO_STARS_INK}});
                 Key(KEY_ESCAPE);
             }},
            {"back to the level", [=] { return At(seen, 5) && On(escape); }, [=] { Next(seen), Centre(&escape->elements[3]); }},
            {"the level ends", [=] { return At(seen, 6) && ozGameState_GetState() == OZGAMESTATE_PLAY && stdMenu_loopDepth == 0; },
             [=] { Next(seen), vornMain_RequestEndLevel(); }},
            {"tally", [=] { return At(seen, 7) && On(tally); },
             [=]
             {
                 Next(seen);
                 // The two stars earned, side by side in the middle of their row.
                 picture("tally", {{{304, 220, 32, 16}, STAR_INK}});
                 seen->earned = vornPlayer_GetBinAmount(OZPLAYER_BIN_EARNED);
                 Key(KEY_ENTER);
             }},
            {"force at the level end", [=] { return At(seen, 8) && On(force); },
             [=]
             {
                 Next(seen);
                 picture("force at the level end", {{{304, 390, 32, 16}, STAR_INK}, {{100, 90, 40, 40}, HEALING_INK}});
                 Centre(ozGUIForce_GetPowerButton(25));
             }},
            {"healing bought", [=] { return At(seen, 9) && On(force) && vornPlayer_GetBinAmount(25) > 0; },
             [=]
             {
                 Next(seen);
                 seen->healing = vornPlayer_GetBinAmount(25);
                 seen->stars = vornPlayer_GetBinAmount(OZPLAYER_BIN_STARS);
                 Key(KEY_ENTER);
             }},
            {"the video after the level", [=] { return At(seen, 10) && ozGameState_GetState() == OZGAMESTATE_LEVELVIDEO; },
             [=]
             {
                 seen->ended = true;
                 stdMenu_abortLoops = 1;
                 platEvents_Post(stdWin95_GetWindow(), PLATMSG_CLOSE, 0, 0);
             }},
        });
    Run::Program({});
    EXPECT_TRUE(seen->ended);
    EXPECT_EQ(seen->earned, 2.0f);
    EXPECT_EQ(seen->healing, 1.0f);
    EXPECT_EQ(seen->stars, 1.0f);
    for (const auto& [name, count] : seen->counts)
        EXPECT_GT(count, 0) << name;
    ExpectPictures(seen->hashes, GOLDEN);
}
} // namespace
