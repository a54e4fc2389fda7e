// The play picture with the menus in a window ("-windowGUI"), headless: play covers the screen and
// the menus come up in a 640 x 480 window between; after each menu (the escape menu's return, the
// objectives, the map screen) the play picture lies where it lay before it, window and picture alike.

#include "programKit.h"

#include "ozGUIMap.h"
#include "ozGUIObjectives.h"

#include "platSurface.h"

#include <memory>

namespace
{
using namespace programKit;

// Tells nothing of menus lying over play: the tick hook adds the test of stdMenu_loopDepth for
// that.
bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

// All eight numbers are compared exactly, so a picture that shifted inside an unmoved window
// counts as a difference too.
bool Same(const tPlatPlacement& a, const tPlatPlacement& b)
{
    return a.windowX == b.windowX && a.windowY == b.windowY && a.windowWidth == b.windowWidth &&
           a.windowHeight == b.windowHeight && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The list has no count and ends at the STDMENU_END element. Only text buttons match, so an
// element of another kind with the same id is passed over. With no match, or no element list, the
// result is null.
const tMenuElement* ById(tMenuScreen* screen, int id)
{
    for (const tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
        if (e->id == id && e->kind == STDMENU_TEXTBUTTON) return e;
    return nullptr;
}

TEST_F(ProgramTest, WithTheMenusInAWindowThePlayPictureLiesAsBeforeAfterEveryMenu)
{
    // Held through a shared_ptr because the lambdas below capture by value: each copy then writes
    // to the same record, which the test reads once the program has ended.
    struct Seen
    {
        std::vector<tPlatPlacement> play;       // at each return to play
        std::vector<tPlatPlacement> menus;      // the escape menu each time
        // The first entry into the level counts as a return too, so settled(1) is play before any
        // menu and settled(4) is play after the third.
        int backInPlay = 0;
        // Ticks since play came back: 0 on the tick of the return, -1 until the first one.
        int sinceBack = -1;
    };
    auto seen = std::make_shared<Seen>();
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* objectives = ozGUIObjectives_GetScreen();
    tMenuScreen* map = ozGUIMap_GetScreen();
    // A few ticks into play after the n-th return, the placement is taken and Escape pressed.
    auto settled = [=](int n) { return LevelRunning() && seen->backInPlay == n && seen->sinceBack >= 3; };
    // The placement has to be taken before Escape is pressed, as the key ends the stretch of play
    // being measured.
    auto keep = [=]
    {
        tPlatPlacement p{};
        platSurface_GetPlacement(&p);
        seen->play.push_back(p);
        Key(KEY_ESCAPE);
    };
    auto atEscape = [=]
    {
        tPlatPlacement p{};
        platSurface_GetPlacement(&p);
        seen->menus.push_back(p);
    };
    // Counts the changes from "not in play" to "in play", not the ticks in play. Four ticks of
    // play in a row after a menu raise backInPlay by one and take sinceBack through 0, 1, 2 and 3,
    // and on the fourth settled() holds.
    Run::everyTick = [=]
    {
        // Carries the last tick's answer to the next call; the lambda's own captures are const and
        // could not.
        static bool was = false;
        const bool now = LevelRunning() && !stdMenu_loopDepth;
        if (now && !was)
        {
            ++seen->backInPlay;
            seen->sinceBack = 0;
        }
        else if (now)
            ++seen->sinceBack;
        // Set last, since the comparison above needs the value of the tick before.
        was = now;
    };
    Run::situations = Then(
        IntoANewGame("Win"),
        {
            {"play", [=] { return settled(1); }, keep},
            {"escape menu", [=] { return On(escape); },
             [=]
             {
                 // Taken while the menu is still up, before its button takes the program back to
                 // play.
                 atEscape();
                 Centre(ById(escape, OZGUIESC_RETURN));
             }},
            {"returned", [=] { return settled(2); }, keep},
            {"escape menu for the objectives", [=] { return On(escape); },
             [=]
             {
                 atEscape();
                 Centre(ById(escape, OZGUIESC_OBJECTIVES));
             }},
            {"objectives", [=] { return On(objectives); }, [] { Key(KEY_ENTER); }},
            {"escape menu after the objectives", [=] { return On(escape); },
             [=] { Centre(ById(escape, OZGUIESC_RETURN)); }},
            {"after the objectives", [=] { return settled(3); }, keep},
            {"escape menu for the map", [=] { return On(escape); },
             [=]
             {
                 // The third and last placement kept in menus. The escape menus that follow the
                 // objectives and the map, and the one used to leave, are passed through without a
                 // record.
                 atEscape();
                 Centre(ById(escape, OZGUIESC_MAP));
             }},
            {"map", [=] { return On(map); }, [=] { Centre(&map->elements[14]); }},
            {"escape menu after the map", [=] { return On(escape); }, [=] { Centre(ById(escape, OZGUIESC_RETURN)); }},
            {"after the map", [=] { return settled(4); }, keep},
            {"escape menu to leave", [=] { return On(escape); }, [=] { Centre(ById(escape, OZGUIESC_ABORT)); }},
            {"abort confirmed",
             [=] { return stdMenu_loopDepth > 0 && ozGameState_GetState() == OZGAMESTATE_ESCMENU && !On(escape); },
             [] { Key(KEY_ENTER); }},
            {"main menu again", [=] { return On(ozGUIMain_GetScreen()) && seen->play.size() == 4; },
             [] { Key(KEY_ESCAPE); }},
            {"quit confirmed", [=] { return stdMenu_loopDepth > 0 && seen->play.size() == 4 && !On(ozGUIMain_GetScreen()); },
             [] { Key(KEY_ENTER); }},
        });
    // Runs the whole program through the situations above; the checks below look only at what the
    // lambdas recorded meanwhile.
    EXPECT_EQ(Run::Program({"-windowGUI"}), 0);
    // One placement for each of settled(1) to settled(4). The assertion stops the test here when
    // some are missing, since play[0] is read next.
    ASSERT_EQ(seen->play.size(), 4u) << "the run stopped early";
    const tPlatPlacement& first = seen->play[0];
    // Play covers the display, the picture magnified to it.
    EXPECT_EQ(first.windowX, 0);
    EXPECT_EQ(first.windowY, 0);
    // Only a lower bound, so the test does not depend on the size of the display: anything wider
    // than the menus' 640 passes.
    EXPECT_GT(first.windowWidth, 640);
    EXPECT_GT(first.width, 640);
    // Index 0 is the reference itself. The index is then the number of the menu trip: 1 the plain
    // return, 2 the objectives, 3 the map.
    for (size_t i = 1; i < seen->play.size(); ++i)
        EXPECT_TRUE(Same(seen->play[i], first)) << "after menu " << i << ": window " << seen->play[i].windowX << ","
                                                << seen->play[i].windowY << " " << seen->play[i].windowWidth << "x"
                                                << seen->play[i].windowHeight << ", picture " << seen->play[i].x << ","
                                                << seen->play[i].y << " " << seen->play[i].width << "x"
                                                << seen->play[i].height;
    // The menus in their window of 640 x 480, the picture filling it.
    for (const tPlatPlacement& m : seen->menus)
    {
        // Only sizes are compared here; where the menu window lies on the display is left open.
        EXPECT_EQ(m.windowWidth, 640);
        EXPECT_EQ(m.windowHeight, 480);
        EXPECT_EQ(m.width, 640);
        EXPECT_EQ(m.height, 480);
    }
}
} // namespace
