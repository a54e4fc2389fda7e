// The sample episode finished as a new player finishes it, in a window (-windowGUI) through the real
// window code path on SDL's dummy driver, at the default difficulty: only keys and the mouse, no
// console, no warp, no invulnerability (pilotKit.h). Both levels are played to their exits, their
// enemies fought; in the middle of each level the escape menu, the map screen, the objectives and a save
// are opened and left, and the play picture is laid out as before them; the head-up display's
// ammunition and health are read from the digits it drew (its number fonts against the picture), and
// seen to change as the player shoots, picks up a cell and is hurt; the level ends, the cutscenes and
// the credits follow. The first level's objectives lead along its whole way: each goal shows as the
// player gets on and is marked done as it gets there.

#include "pilotKit.h"

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozGUIForce.h"
#include "ozGUIMap.h"
#include "ozGUIObjectives.h"
#include "ozGUISaveLoad.h"
#include "ozGUITally.h"
#include "ozHud.h"

#include "stdDisplay.h"
#include "stdFont.h"
#include "stdRandom.h"
#include "vornPlayer.h"

#include <algorithm>
#include <map>

namespace
{
using namespace pilotKit;

constexpr int ESC_OBJECTIVES = 0, ESC_MAP = 1, ESC_RETURN = 3, ESC_SAVE = 5;
constexpr int MAP_CLOSE = 14;
constexpr int KEY_5 = 0x06;

// The palette indices the sample's number fonts draw in (data/sample/game.txt): health and ammunition.
constexpr int HEALTH_INK = 46, AMMO_INK = 19;

// A number the head-up display drew: its digits found in the picture at a place of a panel, each
// glyph's inked pixels matched against the font's strip; -1 when no digit matches.
int ReadNumber(const tFont* font, int ink, int x, int y, int digits)
{
    tPlatTestFrame frame{};
    if (!font || !font->strip || !platTest_GetFrame(&frame) || frame.bitsPerPixel != 8) return -1;
    const tVBuffer* strip = font->strip->frames[0];
    int value = 0;
    for (int d = 0; d < digits; ++d)
    {
        int found = -1, foundWidth = 0;
        for (int c = '0'; c <= '9' && found < 0; ++c)
        {
            int gx = 0, gw = 0;
            if (!stdFont_GetGlyph(font, static_cast<uint16_t>(c), &gx, &gw)) continue;
            bool same = gw > 0;
            for (int j = 0; same && j < strip->format.height; ++j)
                for (int i = 0; same && i < gw; ++i)
                {
                    const int fx = x + i, fy = y + j;
                    if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) return -1;
                    const bool inked = strip->pixels[j * strip->format.bytesPerRow + gx + i] !=
                                       static_cast<uint8_t>(strip->colorKey);
                    same = inked == (frame.pixels[fy * frame.width + fx] == ink);
                }
            if (same)
            {
                found = c - '0';
                foundWidth = gw;
            }
        }
        if (found < 0) return -1;
        value = value * 10 + found;
        x += foundWidth + font->spacing;
    }
    return value;
}

// What the head-up display shows: health at (13, 35) of the left panel, ammunition at (13, 19) of the
// right one, read with the fonts it draws them in, loaded from the game folder as it loads them.
struct Shown
{
    int health = -1, ammo = -1;
};

Shown ReadHud()
{
    tFont* health = stdFont_Load("ui\\sft\\HelthNum.sft", 0, 0);
    tFont* ammo = stdFont_Load("ui\\sft\\AmoNums.sft", 0, 0);
    const ozHudLayout* layout = ozHud_GetLayout();
    const Shown shown = {ReadNumber(health, HEALTH_INK, layout->leftX + 13, layout->leftY + 35, 3),
                         ReadNumber(ammo, AMMO_INK, layout->rightX + 13, layout->rightY + 19, 3)};
    if (health) stdFont_Free(health);
    if (ammo) stdFont_Free(ammo);
    return shown;
}

// The play picture's layout: its size and the two panels' pixels where they stand at the bottom
// corners of the picture.
struct Layout
{
    int width = 0, height = 0;
    std::vector<uint8_t> panels;
    bool operator==(const Layout&) const = default;
};

Layout TakeLayout()
{
    Layout l;
    tPlatTestFrame frame{};
    if (!platTest_GetFrame(&frame) || frame.bitsPerPixel != 8) return l;
    l.width = frame.width;
    l.height = frame.height;
    const ozHudLayout* h = ozHud_GetLayout();
    for (const tRect r : {tRect{h->leftX, h->leftY, h->leftWidth, h->leftHeight},
                          tRect{h->rightX, h->rightY, h->rightWidth, h->rightHeight}})
        for (int y = std::max(0, r.y); y < std::min(frame.height, r.y + r.height); ++y)
            for (int x = std::max(0, r.x); x < std::min(frame.width, r.x + r.width); ++x)
                l.panels.push_back(frame.pixels[y * frame.width + x]);
    return l;
}

// The first level's five goals as their bins hold them: 0 hidden, 1 shown, 3 shown and done.
using Goals = std::vector<int>;
Goals ReadGoals()
{
    Goals goals;
    for (int i = 0; i < 5; ++i)
        goals.push_back(static_cast<int>(vornPlayer_GetBinAmount(OZGUIOBJECTIVES_BIN_FIRST_GOAL + i)));
    return goals;
}

const tMenuElement* PictureButton(tMenuScreen* screen)
{
    for (const tMenuElement* e = screen->elements; e->kind != STDMENU_END; ++e)
        if (e->kind == STDMENU_PICBUTTON) return e;
    return nullptr;
}

// In the middle of a level: standing still, the escape menu opened and left, the map screen, the
// objectives and a save opened from it and left, back in play; the picture's layout before and after.
std::vector<Step> TheMenus(const std::string& level, std::map<std::string, Layout>& layouts,
                           std::vector<std::string>& opened, std::map<std::string, std::u16string>& firstGoal)
{
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* map = ozGUIMap_GetScreen();
    tMenuScreen* objectives = ozGUIObjectives_GetScreen();
    tMenuScreen* saveLoad = ozGUISaveLoad_GetScreen();
    const std::string name = level;
    return {
        Wait(level + ": come to rest", 600),
        Do(level + ": the picture before", InPlay, [&layouts, name] { layouts[name + " before"] = TakeLayout(); }),
        Press(level + ": escape", KEY_ESCAPE),
        Do(level + ": the map", [=] { return On(escape); },
           [=, &opened]
           {
               opened.push_back(name + " escape");
               Centre(&escape->elements[ESC_MAP]);
           }),
        Do(level + ": the map closed", [=] { return On(map); },
           [=, &opened]
           {
               opened.push_back(name + " map");
               Centre(&map->elements[MAP_CLOSE]);
           }),
        Do(level + ": the objectives", [=] { return On(escape); }, [=] { Centre(&escape->elements[ESC_OBJECTIVES]); }),
        Do(level + ": the objectives closed", [=] { return On(objectives); },
           [=, &opened, &firstGoal]
           {
               opened.push_back(name + " objectives");
               const char16_t* text = ozGUIObjectives_GetGoalText(0);
               firstGoal[name] = text ? text : u"";
               if (const tMenuElement* ok = PictureButton(objectives)) Centre(ok);
           }),
        Do(level + ": the save", [=] { return On(escape); }, [=] { Centre(&escape->elements[ESC_SAVE]); }),
        Do(level + ": the save named", [=] { return On(saveLoad); },
           [=, &opened]
           {
               opened.push_back(name + " save");
               Text(name.c_str());
               Key(KEY_ENTER);
           }),
        Until(level + ": back in play after the save", InPlay, 5000),
        Press(level + ": escape again", KEY_ESCAPE),
        Do(level + ": return to the game", [=] { return On(escape); }, [=] { Centre(&escape->elements[ESC_RETURN]); }),
        Until(level + ": back in play", InPlay, 5000),
        Wait(level + ": a frame drawn", 200),
        Do(level + ": the picture after", InPlay, [&layouts, name] { layouts[name + " after"] = TakeLayout(); }),
    };
}

// A look round with the mouse: the view turned right and back left by the mouse's motion.
Step LookRound(const std::string& name, float* turned)
{
    auto startYaw = std::make_shared<float>(0.0f);
    return {name, [=](Hands& hands, uint32_t ms)
            {
                const vornThing* p = Player();
                if (!p || !InPlay()) return false;
                hands.LetGo();
                const float yaw = static_cast<float>(std::atan2(p->orientation.forward.y, p->orientation.forward.x));
                if (ms == 0) *startYaw = yaw;
                if (ms < 400)
                    platTest_InjectMouseMotion(8, 0);
                else if (ms < 800)
                    platTest_InjectMouseMotion(-8, 0);
                if (ms >= 300 && ms < 400) *turned = std::max(*turned, std::fabs(yaw - *startYaw));
                return ms >= 1000;
            }};
}

TEST_F(ProgramTest, ANewPlayerFinishesTheEpisodeWithKeysAndMouseInAWindow)
{
    stdRandom_SetState(tRandomState{}.state);
    std::map<std::string, Shown> seen;
    std::map<std::string, Layout> layouts;
    std::vector<std::string> opened;
    std::map<std::string, std::u16string> firstGoal;
    std::map<std::string, Goals> goals;
    float mouseTurn = 0.0f;
    auto read = [&](const std::string& name) { return Do("read the HUD: " + name, InPlay, [&, name] { seen[name] = ReadHud(); }); };
    auto readGoals = [&](const std::string& name, std::function<bool()> when = InPlay)
    { return Do("read the goals: " + name, when, [&, name] { goals[name] = ReadGoals(); }); };

    std::vector<Step> plan = {
        Until("the first level", InPlay),
        Wait("the first frames", 300),
        read("start"),
        LookRound("look round with the mouse", &mouseTurn),
        // An energy cell in the start room's corner.
        WalkTo("to the energy cell", 1.3f, 6.7f, 0.25f),
        Wait("the cell taken", 200),
        read("cell taken"),
        readGoals("start"),
    };
    auto add = [&plan](const std::vector<Step>& steps) { plan.insert(plan.end(), steps.begin(), steps.end()); };
    add(StartRoomToTheCorridor());
    add(TheMenus("first", layouts, opened, firstGoal));
    add(CorridorToTheUpperRoom());
    add({
        readGoals("upper room"),
        WalkTo("into the yard", 45.0f, 4.0f),
        read("before the fight"),
        ShootDown("shoot the sentry", "sentry1", 700),
        ShootDown("shoot the guard", "guard", 700),
        read("after the yard"),
        Press("take up the beam", KEY_2),
        WalkTo("through the gap", 52.5f, 4.0f),
        WalkTo("along the court's north side", 56.0f, 5.5f),
        readGoals("court"),
        WalkTo("past the duellist", 59.0f, 5.0f),
        Face("face the duellist", 57.0f, 4.0f),
        Until("struck", [] { return InPlay() && Player()->actor.health < 100.0f; }, 20000),
        ShootDown("fight the duellist", "duelist", 700),
        read("after the duellist"),
        readGoals("after the duellist"),
        Press("use a kit", KEY_F5),
        Wait("the kit works", 300),
        Press("take up the blaster", KEY_1),
        WalkUntil("into the passage", 61.5f, 4.0f, [] { return ozGameState_GetState() != OZGAMESTATE_PLAY; }),
        readGoals("the level's end", [] { return true; }),
        // The vaults.
        Until("the vaults open", [] { return InPlay() && std::string(ozGameState_GetLevelFile()) == "vaults.ozl"; }, 120000),
        Wait("the vaults' first frames", 300),
        read("vaults start"),
    });
    add(VaultsGateToTheHiddenVaultAndBack());
    add(TheMenus("second", layouts, opened, firstGoal));
    add(VaultsHallToTheSanctum());
    add({
        ShootDown("shoot the sanctum's sentry", "sentry2"),
        read("after the sanctum"),
        WalkUntil("into the vaults' exit", 37.5f, 3.0f, [] { return ozGameState_GetState() != OZGAMESTATE_PLAY; }),
    });
    Plan pilot(plan);
    Run::everyTick = [&pilot] { pilot.Tick(); };

    std::vector<std::string> ending;
    Run::situations = Then(IntoANewGame("Nia"), TheEpisodesEnd(&ending));
    EXPECT_EQ(Run::Program({"-windowGUI"}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(pilot.Done(), pilot.Names());
    EXPECT_EQ(ending, (std::vector<std::string>{"tally", "force", "cutscene", "tally", "force", "cutscene", "credits"}));
    EXPECT_EQ(Run::met.back(), "quit confirmed");
    EXPECT_GT(mouseTurn, 0.2f) << "the mouse turned the view";

    // The head-up display as drawn: full health and the blaster's 30 charges at the start, 15 more
    // from the cell; charges spent on the yard's sentry and guard; health lost to the duellist; the
    // vaults start again with 30.
    EXPECT_EQ(seen["start"].health, 100);
    EXPECT_EQ(seen["start"].ammo, 30);
    EXPECT_EQ(seen["cell taken"].ammo, 45);
    EXPECT_EQ(seen["before the fight"].ammo, 45);
    EXPECT_GT(seen["after the yard"].ammo, 0);
    EXPECT_LT(seen["after the yard"].ammo, 45);
    EXPECT_GE(seen["after the duellist"].health, 0);
    EXPECT_LT(seen["after the duellist"].health, 100);
    EXPECT_EQ(seen["vaults start"].ammo, 30);
    EXPECT_GE(seen["after the sanctum"].health, 1);

    // The first level's goals along its way: the door and the lift from the start; the way across the
    // yard shown in the upper room, once the lift has brought the player up; in the court that one
    // done and the duellist and the way out shown; each of those done as the duellist falls and the
    // player steps into the passage. Each level's objectives page shows its own goals' texts.
    EXPECT_EQ(goals["start"], (Goals{1, 1, 0, 0, 0}));
    EXPECT_EQ(goals["upper room"], (Goals{3, 3, 1, 0, 0}));
    EXPECT_EQ(goals["court"], (Goals{3, 3, 3, 1, 1}));
    EXPECT_EQ(goals["after the duellist"], (Goals{3, 3, 3, 3, 1}));
    EXPECT_EQ(goals["the level's end"], (Goals{3, 3, 3, 3, 3}));
    EXPECT_EQ(firstGoal["first"], u"Open the door beside the start hall with its wall switch.");
    EXPECT_EQ(firstGoal["second"], u"Open the gate of the vaults with the switch beside it.");

    // Every menu opened in the middle of both levels; the play picture laid out as before them.
    EXPECT_EQ(opened, (std::vector<std::string>{"first escape", "first map", "first objectives", "first save",
                                                 "second escape", "second map", "second objectives", "second save"}));
    for (const std::string level : {"first", "second"})
    {
        const Layout& before = layouts[level + " before"];
        EXPECT_EQ(before.width, 640) << level;
        EXPECT_EQ(before.height, 480) << level;
        EXPECT_FALSE(before.panels.empty()) << level;
        EXPECT_TRUE(before == layouts[level + " after"]) << level << ": the picture after the menus differs";
    }
    EXPECT_TRUE(std::filesystem::exists(folder.Path("user/orielzenith/player/Nia/save0000.ozs")));
    EXPECT_TRUE(std::filesystem::exists(folder.Path("user/orielzenith/player/Nia/save0001.ozs")));
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
}
} // namespace
