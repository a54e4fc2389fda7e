// The head-up display, the overlay map and the map screen as the real program shows them on the sample
// level, headless: the panels in the bottom corners at view size 5 on 640 x 480, the overlay map
// toggled and zoomed with the player's keys, the map screen reached from the escape menu and driven
// with its buttons, and -noHUD. What was drawn is pinned by frame hashes of our own (OZ_PRINT_HASHES=1
// prints the ones a run makes, to renew them on purpose; OZ_SAVE_FRAMES=FOLDER writes the pictures).

#include "programKit.h"

#include "ozGUIMap.h"
#include "ozHud.h"
#include "ozPlayer.h"

#include "vornAutomap.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
using namespace programKit;

constexpr int KEY_MINUS = 0x0C, KEY_EQUALS = 0x0D;

void Keep(std::map<std::string, uint64_t>* hashes, const std::string& name)
{
    (*hashes)[name] = FrameHash();
    if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/" + name + ".ppm");
}

// The situations of a list that may act only once the flag is up.
std::vector<Situation> After(std::shared_ptr<bool> flag, std::vector<Situation> situations)
{
    for (Situation& s : situations)
    {
        auto applies = s.applies;
        s.applies = [flag, applies] { return *flag && applies(); };
    }
    return situations;
}

// Every pixel of the rectangle in the last picture equals the colour.
bool AllOf(int x0, int y0, int w, int h, uint8_t colour)
{
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8) return false;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (frame.pixels[y * frame.width + x] != colour) return false;
    return true;
}

bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

// The pictures renewed on purpose when the stairs came to have eight steps of 0.125 (more edges),
// and when polygons meeting along a line came to cover each pixel once (pixels along nearly level edges
// changed owner); and when surfaces meeting along a line came to hold the same vertices along it: the
// zoomed-out overlay draws a floor edge that a step or a wall meets partway as two lines. "map zoomed"
// was renewed when the map screen came to show its picture as it redraws it: the earlier picture was
// the map before the zoom (the redrawn map had not been shown), now it is the map one step nearer.
// The four map pictures were renewed when the maps came to be drawn in the measure of the player's
// figure: the sample's player, ten times the nominal figure, sees the overlay at a tenth of the
// scale's pixels a unit (the start room and the corridor, no longer a few metres of the start room)
// and the map screen from ten times as far (the start room, the corridor and the stairs).
const std::map<std::string, uint64_t> GOLDEN = {
    {"hud", 0xF7C2AF5D169BA368ull},
    {"hud super", 0x9DFC1DF922FCBE8Dull},
    {"map screen", 0x000D2C2432D2348Eull},
    {"map zoomed", 0x468D4FB381394E44ull},
    {"overlay", 0x090904D883296886ull},
    {"overlay zoomed", 0xF79793F954648A05ull},
};

TEST_F(ProgramTest, TheHeadUpDisplayTheOverlayMapAndTheMapScreenOnTheSampleLevel)
{
    std::map<std::string, uint64_t> hashes;
    auto mapClosed = std::make_shared<bool>(false);
    ozHudLayout layout{};
    std::string target = "(none)";
    float scaleBefore = 0, scaleOut = 0, scaleIn = 0;
    int shownAfterToggle = -1, shownAfterSecond = -1;
    float cameraBefore = 0, cameraAfter = 0;
    uint64_t mapBefore = 0, mapWhileHeld = 0;
    int started = -1;
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* map = ozGUIMap_GetScreen();
    auto ticksInPlay = [&] { return started < 0 ? -1 : Run::ticks - started; };

    Run::situations = Then(
        Then(IntoANewGame("Ada"),
             {
                 {"level open", [&] { return LevelRunning(); }, [&] { started = Run::ticks; }},
                 {"hud", [&] { return LevelRunning() && ticksInPlay() == 3; },
                  [&]
                  {
                      Keep(&hashes, "hud");
                      layout = *ozHud_GetLayout();
                      if (const vornThing* thing = ozHud_GetTarget()) target = thing->name;
                      // The scripts' super flags turn the gauges to their other colours.
                      for (int& flag : ozPlayer_GetLocalRecord()->superFlags) flag = 1;
                  }},
                 {"hud super", [&] { return LevelRunning() && ticksInPlay() == 5; },
                  [&]
                  {
                      Keep(&hashes, "hud super");
                      for (int& flag : ozPlayer_GetLocalRecord()->superFlags) flag = 0;
                      Key(KEY_TAB); // MAP
                  }},
                 {"overlay", [&] { return LevelRunning() && ticksInPlay() == 8; },
                  [&]
                  {
                      shownAfterToggle = vornAutomap_IsShown();
                      Keep(&hashes, "overlay");
                      scaleBefore = vornAutomap_GetScale();
                      platTest_InjectKey(menuKit::Window(), KEY_MINUS, 1); // DECREASE held
                  }},
                 {"zoomed out", [&] { return LevelRunning() && ticksInPlay() == 50; },
                  [&]
                  {
                      platTest_InjectKey(menuKit::Window(), KEY_MINUS, 0);
                      scaleOut = vornAutomap_GetScale();
                      platTest_InjectKey(menuKit::Window(), KEY_EQUALS, 1); // INCREASE held
                  }},
                 {"zoomed in", [&] { return LevelRunning() && ticksInPlay() == 53; },
                  [&]
                  {
                      platTest_InjectKey(menuKit::Window(), KEY_EQUALS, 0);
                      scaleIn = vornAutomap_GetScale();
                  }},
                 {"overlay zoomed", [&] { return LevelRunning() && ticksInPlay() == 55; },
                  [&]
                  {
                      Keep(&hashes, "overlay zoomed");
                      Key(KEY_TAB);
                  }},
                 {"overlay off", [&] { return LevelRunning() && ticksInPlay() == 57; },
                  [&]
                  {
                      shownAfterSecond = vornAutomap_IsShown();
                      Key(KEY_ESCAPE);
                  }},
                 {"map button", [&] { return On(escape); }, [&] { Centre(&escape->elements[1]); }},
                 {"map screen", [&] { return On(map); },
                  [&]
                  {
                      Keep(&hashes, "map screen");
                      mapBefore = AreaHash(map->elements[1].rect);
                      cameraBefore = ozGUIMap_GetView()->camera.pos.y;
                      // Zoom in held down for a while.
                      const tMenuElement& plus = map->elements[2];
                      const int x = plus.rect.x + plus.rect.width / 2, y = plus.rect.y + plus.rect.height / 2;
                      platTest_InjectMouseMove(menuKit::Window(), x, y);
                      platTest_InjectMouseButton(menuKit::Window(), 1, 1, x, y);
                  }},
                 {"zoom held", [&] { return On(map) && cameraBefore != ozGUIMap_GetView()->camera.pos.y; },
                  [&]
                  {
                      // The picture shown while the button is still down: the map moved with the camera.
                      mapWhileHeld = AreaHash(map->elements[1].rect);
                      const tMenuElement& plus = map->elements[2];
                      platTest_InjectMouseButton(menuKit::Window(), 1, 0, plus.rect.x + 1, plus.rect.y + 1);
                      cameraAfter = ozGUIMap_GetView()->camera.pos.y;
                  }},
                 {"map zoomed", [&] { return On(map); },
                  [&]
                  {
                      Keep(&hashes, "map zoomed");
                      *mapClosed = true;
                      Centre(&map->elements[14]); // close
                  }},
             }),
        After(mapClosed, OutThroughTheMenus()));

    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(Run::met, (std::vector<std::string>{"new player", "main menu", "single player", "level open", "hud",
                                                  "hud super", "overlay", "zoomed out", "zoomed in", "overlay zoomed", "overlay off",
                                                  "map button", "map screen", "zoom held", "map zoomed",
                                                  "escape menu", "abort confirmed", "main menu again",
                                                  "quit confirmed"}));
    // The panels in the bottom corners of 640 x 480.
    EXPECT_EQ(layout.leftX, 0);
    EXPECT_EQ(layout.leftY, 480 - layout.leftHeight);
    EXPECT_EQ(layout.rightX, 640 - layout.rightWidth);
    EXPECT_EQ(layout.rightY, 480 - layout.rightHeight);
    EXPECT_GT(layout.leftHeight, 0);
    // The level's script put the marker on the guard.
    EXPECT_EQ(target, "guard");
    // MAP shows the overlay and hides it again; DECREASE held zooms it out to the least scale, then
    // INCREASE in again by at least a step of 1 a frame.
    EXPECT_EQ(shownAfterToggle, 1);
    EXPECT_EQ(shownAfterSecond, 0);
    EXPECT_EQ(scaleBefore, VORNAUTOMAP_START_SCALE);
    EXPECT_EQ(scaleOut, VORNAUTOMAP_MIN_SCALE);
    EXPECT_GE(scaleIn, scaleOut + 2.0f);
    // Zoom in moves the map screen's camera forward in steps of 0.1 times the player's figure: a unit
    // for the sample's player, ten times the nominal figure.
    EXPECT_NEAR(cameraAfter - cameraBefore, 1.0f, 1e-4f);
    // ... and the player sees it move at once, not only when a button is next drawn.
    EXPECT_NE(mapBefore, 0u);
    EXPECT_NE(mapWhileHeld, mapBefore) << "the map picture was redrawn but not shown";
    EXPECT_FALSE(ozGUIMap_GetView()->open);

    PrintHashes(hashes);
    EXPECT_NE(hashes["hud"], hashes["hud super"]);
    EXPECT_EQ(hashes, GOLDEN);
    EXPECT_EQ(Run::liveBlocks.size(), 0u) << "blocks taken through the host table and never given back";
}

TEST_F(ProgramTest, NoHudLeavesTheCornersEmptyAndTheOverlayMapShut)
{
    int started = -1;
    bool cornersEmpty = false;
    int shown = -1;
    uint64_t hash = 0;
    Run::situations = Then(
        Then(IntoANewGame("Ada"),
             {
                 {"level open", [&] { return LevelRunning(); }, [&] { started = Run::ticks; }},
                 {"corners", [&] { return LevelRunning() && Run::ticks - started == 3; },
                  [&]
                  {
                      cornersEmpty = AllOf(0, 420, 120, 60, 0) && AllOf(520, 420, 120, 60, 0);
                      Key(KEY_TAB);
                  }},
                 {"no map", [&] { return LevelRunning() && Run::ticks - started == 6; },
                  [&]
                  {
                      shown = vornAutomap_IsShown();
                      hash = FrameHash();
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({"-noHUD"}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_TRUE(cornersEmpty) << "the status panels are drawn with -noHUD";
    // Without the display the overlay map has no settings: MAP shows nothing.
    EXPECT_EQ(shown, 0);
    if (std::getenv("OZ_PRINT_HASHES")) std::printf("    noHUD 0x%016" PRIX64 "ull\n", hash);
    EXPECT_NE(hash, 0u);
    // The option ended with the run: the display answers what comes after (a script's target colours).
    ozHud_SetTargetColors(7, 8, 9);
    int colours[3] = {};
    ozHud_GetTargetColors(colours);
    EXPECT_EQ(colours[0], 7);
    EXPECT_EQ(colours[2], 9);
}
// The chat line takes the keyboard while it is open: keys typed on it (and a walking key let go on
// it) do not reach the controls, which read the keys again once Enter has closed it, with no key left
// held from before it opened.
TEST_F(ProgramTest, KeysTypedOnTheChatLineDoNotWorkTheControls)
{
    constexpr int KEY_W = 0x11, KEY_T = 0x14;
    auto at = [] { return vornWorld_current->localPlayer->position; };
    auto apart = [](const tsVector3& a, const tsVector3& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    int started = -1, opened = -1, closed = -1;
    tsVector3 openPos{}, typedPos{}, closedPos{}, walkedPos{};
    std::string typed;
    const auto since = [](int& mark, int n) { return [&mark, n] { return mark >= 0 && Run::ticks - mark == n; }; };
    Run::situations = Then(
        Then(IntoANewGame("Ida"),
             {
                 {"level open", [&] { return LevelRunning(); }, [&] { started = Run::ticks; }},
                 {"walk", since(started, 5), [] { platTest_InjectKey(Window(), KEY_W, 1); }},
                 {"talk", since(started, 20), [] { platTest_InjectKey(Window(), KEY_T, 1); }},
                 {"talk up", since(started, 23), [] { platTest_InjectKey(Window(), KEY_T, 0); }},
                 {"chat open", [] { return ozHud_ChatIsOpen() != 0; }, [&] { opened = Run::ticks; }},
                 {"let go on the line", since(opened, 40),
                  [&]
                  {
                      openPos = at();
                      platTest_InjectKey(Window(), KEY_W, 0);
                  }},
                 {"type w", since(opened, 42), [] { Type(KEY_W, "w"); }},
                 {"type w again", since(opened, 44), [] { Type(KEY_W, "w"); }},
                 {"type w once more", since(opened, 46), [] { Type(KEY_W, "w"); }},
                 {"send", since(opened, 60),
                  [&]
                  {
                      typedPos = at();
                      typed = ozHud_GetChatText();
                      Key(KEY_ENTER);
                  }},
                 {"chat closed", [&] { return opened >= 0 && !ozHud_ChatIsOpen(); }, [&] { closed = Run::ticks; }},
                 {"walk again", since(closed, 40),
                  [&]
                  {
                      closedPos = at();
                      platTest_InjectKey(Window(), KEY_W, 1);
                  }},
                 {"stop", since(closed, 70),
                  [&]
                  {
                      walkedPos = at();
                      platTest_InjectKey(Window(), KEY_W, 0);
                      Key(KEY_ESCAPE);
                  }},
             }),
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(typed, "www");
    EXPECT_LT(apart(openPos, typedPos), 0.01f) << "typing w on the chat line walked";
    EXPECT_LT(apart(typedPos, closedPos), 0.01f) << "a key let go on the chat line stayed held";
    EXPECT_GT(apart(closedPos, walkedPos), 0.3f) << "the controls did not come back";
}
} // namespace
