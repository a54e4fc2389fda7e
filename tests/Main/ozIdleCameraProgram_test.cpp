// The idle camera in the real program on the sample level, headless, on the virtual clock: a player who
// leaves the controls alone in play for most of the idle time and then stays long in the escape menu
// (Escape and the clicks there are no play input) comes back to the own view; the outside view circling
// the player starts only after the whole idle time of play that follows.

#include "programKit.h"

#include "vornCamera.h"
#include "vornControl.h"

#include <memory>

namespace
{
using namespace programKit;

constexpr int ESC_RETURN = 3;
// In play before Escape: most of the idle time, not all of it.
constexpr uint32_t IDLE_BEFORE_MENU_MS = 25000;
// In the escape menu: longer than the whole idle time.
constexpr uint32_t IN_MENU_MS = 35000;

bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

bool OrbitShown()
{
    return vornCamera_current && vornCamera_current == vornCamera_GetSlot(VORNCONTROL_ORBIT_CAMERA);
}

// The situations, each of which holds only once `gate` is set.
std::vector<Situation> After(const std::shared_ptr<bool>& gate, std::vector<Situation> situations)
{
    for (Situation& s : situations)
        s.applies = [gate, applies = s.applies] { return *gate && applies(); };
    return situations;
}

TEST_F(ProgramTest, TimeInTheEscapeMenuIsNoIdleTimeAndTheIdleCountStartsAfreshOnReturn)
{
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    uint32_t playFrom = 0, idleAtEscape = 0, menuFrom = 0, backAt = 0, orbitAt = 0;
    bool orbitBeforeMenu = false, returned = false;
    auto leaving = std::make_shared<bool>(false);
    int playTicks = 0;

    Run::everyTick = [&]
    {
        if (!LevelRunning()) return;
        if (!returned && menuFrom == 0 && OrbitShown()) orbitBeforeMenu = true;
        if (returned && backAt == 0) backAt = platTest_TimeMs();
        if (returned && orbitAt == 0 && OrbitShown()) orbitAt = platTest_TimeMs();
    };
    Run::situations = Then(
        IntoANewGame("Ida"),
        {
            {"level open", [&] { return LevelRunning() && ++playTicks > 5; }, [&] { playFrom = platTest_TimeMs(); }},
            {"idle in play",
             [&] { return playFrom && LevelRunning() && platTest_TimeMs() - playFrom >= IDLE_BEFORE_MENU_MS; },
             [&]
             {
                 idleAtEscape = vornControl_GetIdleTime();
                 Key(KEY_ESCAPE);
             }},
            {"escape menu", [&] { return On(escape); }, [&] { menuFrom = platTest_TimeMs(); }},
            {"return", [&] { return On(escape) && platTest_TimeMs() - menuFrom >= IN_MENU_MS; },
             [&]
             {
                 returned = true;
                 Centre(&escape->elements[ESC_RETURN]);
             }},
            {"outside view", [&] { return returned && LevelRunning() && orbitAt != 0; },
             [&]
             {
                 *leaving = true;
                 Key(KEY_ESCAPE);
             }},
        });
    Run::situations = Then(Run::situations, After(leaving, OutThroughTheMenus()));

    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    // The controls were left alone in play for most of the idle time, not all of it.
    EXPECT_GE(idleAtEscape, IDLE_BEFORE_MENU_MS);
    EXPECT_FALSE(orbitBeforeMenu);
    ASSERT_NE(backAt, 0u);
    ASSERT_NE(orbitAt, 0u);
    // The outside view comes after the whole idle time of play since the return (counted from the
    // return's first play tick, seen here just before it runs), and at once then.
    EXPECT_GT(orbitAt - backAt, VORNCONTROL_IDLE_ORBIT_MS - TICK_MS);
    EXPECT_LT(orbitAt - backAt, VORNCONTROL_IDLE_ORBIT_MS + 1000);
}
} // namespace
