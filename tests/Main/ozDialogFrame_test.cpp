// The message boxes' frame as the real program draws it, headless: the quit question of the main menu
// shows the sample's dialog bitmap at the bitmap's own position, around the box's elements (placed for
// 640 x 480), over the main menu. Pinned by the frame's hash (a golden of our own; OZ_PRINT_HASHES=1
// prints the one a run makes) and by the frame's corners.

#include "programKit.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace
{
using namespace programKit;

// The outer frame's colour in the dialog's description (ui/dialog/bkDialog.txt) and where it lies.
constexpr uint8_t FRAME_INK = 188;
constexpr int LEFT = 110, TOP = 125, WIDTH = 420, HEIGHT = 225;
// Renewed on purpose: the menu backgrounds' palettes give entry 225, the text boxes' caret, a pale yellow.
constexpr uint64_t GOLDEN = 0x4AE0915AD25B921Eull;

TEST_F(ProgramTest, TheQuitQuestionDrawsTheDialogFrameAroundItsElements)
{
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    struct Seen
    {
        bool asked = false, up = false, drawn = false;
        uint64_t hash = 0;
        uint8_t corners[4] = {}, outside[4] = {};
    };
    auto seen = std::make_shared<Seen>();
    auto at = [](const tPlatTestFrame& f, int x, int y) { return f.pixels[y * f.width + x]; };
    // A first run asks for a player's name; then the main menu's Escape asks whether to quit.
    Run::situations = Then({IntoANewGame("Dialog").front()},
                           {
                               {"main menu", [=] { return On(mainMenu); },
                                [=]
                                {
                                    seen->asked = true;
                                    Key(KEY_ESCAPE);
                                }},
                               {"the box is up", [=] { return seen->asked && stdMenu_loopDepth > 0 && !On(mainMenu); },
                                [=]
                                {
                                    seen->up = true;
                                }},
                               {"the box is drawn",
                                [=]
                                {
                                    tPlatTestFrame f{};
                                    // The tick after the box came up: its screen has been shown.
                                    return seen->up && !On(mainMenu) && platTest_GetFrame(&f);
                                },
                                [=]
                                {
                                    tPlatTestFrame f{};
                                    platTest_GetFrame(&f);
                                    seen->drawn = f.width == 640 && f.height == 480 && f.bitsPerPixel == 8;
                                    if (!seen->drawn) return;
                                    seen->hash = FrameHash();
                                    const int xs[2] = {LEFT, LEFT + WIDTH - 1}, ys[2] = {TOP, TOP + HEIGHT - 1};
                                    for (int i = 0; i < 4; ++i)
                                    {
                                        seen->corners[i] = at(f, xs[i % 2], ys[i / 2]);
                                        seen->outside[i] = at(f, xs[i % 2] + (i % 2 ? 1 : -1), ys[i / 2] + (i / 2 ? 1 : -1));
                                    }
                                    Key(KEY_ENTER);
                                }},
                           });
    EXPECT_EQ(Run::Program({}), 0);
    ASSERT_TRUE(seen->drawn) << "no picture of the box";
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(seen->corners[i], FRAME_INK) << "corner " << i;
        EXPECT_NE(seen->outside[i], FRAME_INK) << "beyond corner " << i;
    }
    if (std::getenv("OZ_PRINT_HASHES")) std::printf("    0x%016" PRIX64 "ull\n", seen->hash);
    EXPECT_EQ(seen->hash, GOLDEN);
}
} // namespace
