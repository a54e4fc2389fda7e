// The sample level played by the real program on the hardware path (OpenGL, llvmpipe where there is
// no graphics card) in a 16-bit display mode, headless: the head-up display of a 16-bit mode loads
// its own pictures and fonts from the sample and draws them over the device's picture.

#include "programKit.h"

#include "ozGame.h"
#include "ozHud.h"

#include "stdDisplay.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <memory>

namespace
{
using namespace programKit;

constexpr int KEY_UP = 0xC8;

int ModeIndex(int width, int height, int bits)
{
    for (int i = 0; i < stdDisplay_numModes; ++i)
    {
        const tVideoFormat& f = stdDisplay_modes[i].format;
        if (f.width == width && f.height == height && f.colorFormat.bitsPerPixel == bits) return i;
    }
    return -1;
}

bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

// Pixels of the captured 16-bit frame in the rectangle that are not black.
int Lit(const tPlatTestFrame& f, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
        {
            const uint8_t* p = f.pixels + (static_cast<size_t>(y) * f.width + x) * 2;
            n += (p[0] | p[1]) != 0;
        }
    return n;
}

TEST_F(ProgramTest, TheSampleLevelPlaysOnTheHardwarePathInASixteenBitModeWithItsHeadUpDisplay)
{
    struct Seen
    {
        int mode = -1, started = -1, hardware = -1, bits = 0, panels = 0, moved = 0;
        ozHudLayout layout{};
        tsVector3 start{};
    };
    auto seen = std::make_shared<Seen>();
    auto inPlay = [=] { return seen->started < 0 ? -1 : Run::ticks - seen->started; };
    auto player = [] { return vornWorld_current ? vornWorld_current->localPlayer : nullptr; };
    std::vector<Situation> in = IntoANewGame("Hal");
    // At the main menu the display settings ask for Hardware 3D in 640 x 480 at 16 bits, as the
    // display page's OK leaves them.
    auto choose = in[1].act;
    in[1].act = [=]
    {
        seen->mode = ModeIndex(640, 480, 16);
        ozDisplaySettings.modeIndex = seen->mode;
        ozDisplaySettings.b3DAccel = 1;
        choose();
    };
    Run::situations = Then(
        in, Then(
                {
                    {"level open", [] { return LevelRunning(); },
                     [=]
                     {
                         seen->started = Run::ticks;
                         seen->hardware = ozGame_IsHardware();
                         if (const vornThing* p = player()) seen->start = p->position;
                         platTest_InjectKey(menuKit::Window(), KEY_UP, 1);
                     }},
                    {"walked", [=] { return LevelRunning() && inPlay() == 40; },
                     [=]
                     {
                         platTest_InjectKey(menuKit::Window(), KEY_UP, 0);
                         tPlatTestFrame f{};
                         if (platTest_GetFrame(&f)) seen->bits = f.bitsPerPixel;
                         seen->layout = *ozHud_GetLayout();
                         const ozHudLayout& l = seen->layout;
                         if (seen->bits == 16 && l.leftHeight > 0 && l.rightHeight > 0)
                             seen->panels = Lit(f, l.leftX, l.leftY, l.leftWidth, l.leftHeight) > 0 &&
                                            Lit(f, l.rightX, l.rightY, l.rightWidth, l.rightHeight) > 0;
                         if (const vornThing* p = player())
                             seen->moved = p->position.x != seen->start.x || p->position.y != seen->start.y;
                         Key(KEY_ESCAPE);
                     }},
                },
                OutThroughTheMenus()));
    EXPECT_EQ(Run::Program({}), 0);
    ASSERT_GE(seen->mode, 0) << "no 640 x 480 16-bit mode";
    if (seen->hardware == 0 && Run::errors.find("not available") != std::string::npos)
        GTEST_SKIP() << "no OpenGL device: " << Run::errors;
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(seen->hardware, 1);
    EXPECT_EQ(seen->bits, 16);
    EXPECT_EQ(seen->layout.leftX, 0);
    EXPECT_EQ(seen->layout.rightX + seen->layout.rightWidth, 640);
    EXPECT_TRUE(seen->panels) << "the panels are not drawn";
    EXPECT_TRUE(seen->moved) << "the player did not walk";
    EXPECT_EQ(Run::met, (std::vector<std::string>{"new player", "main menu", "single player", "level open", "walked",
                                                  "escape menu", "abort confirmed", "main menu again",
                                                  "quit confirmed"}));
}
} // namespace
