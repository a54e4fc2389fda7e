// The sample episode played from a new player to the credits by the real program, headless, on the
// virtual clock, with every move made at the keyboard and through the menus (pilotKit.h): in the first
// level the items picked up, the chat line used as the console, the switch, the lift, the sentry and
// the guard shot down, the game saved in the yard and the program quit; then the program started
// again, the save loaded, the duellist fought, the player healed with a kit's hot key and the level
// left through the passage; its end screens and the cutscene lead into the vaults, fought through to
// their exit, and the closing cutscene and the credits end the episode. A second test has the player
// killed and restored from its last save. Frames are hashed at fixed times of each run
// (OZ_PRINT_HASHES=1 prints them, OZ_SAVE_FRAMES=FOLDER writes the pictures, OZ_TRACE_PLAY=1 traces
// the plan's steps).

#include "pilotKit.h"

#include "ozCredits.h"
#include "ozCutscene.h"
#include "ozDevConsole.h"
#include "ozGUIForce.h"
#include "ozGUISaveLoad.h"
#include "ozGUISingle.h"
#include "ozGUITally.h"
#include "ozHud.h"

#include "stdWide.h"
#include "vornInventory.h"
#include "vornPlayer.h"
#include "vornStrings.h"

#include <algorithm>
#include <map>

namespace
{
using namespace pilotKit;

constexpr int ESC_SAVE = 5;
constexpr int KEY_NEXT_ITEM = 0x13, KEY_USE_ITEM = 0x1C; // R, Enter


// From the start room to the upper room: the items along the south wall, the console line in the
// corridor, the switch and the door, the stairs, round the pool to the lift and up.
std::vector<Step> ToTheYard()
{
    const std::vector<Step> console = {
        Press("open the chat line", KEY_T),
        Do("type a console command", [] { return InPlay() && ozHud_ChatIsOpen(); },
           []
           {
               TypeLine("coords");
               Key(KEY_ENTER);
           }),
        Until("the console answers", [] { return !ozHud_ChatIsOpen(); }, 2000),
    };
    return Joined({StartRoomToTheCorridor(), console, CorridorToTheUpperRoom()});
}

// In the yard: the sentry (woken by now) and the guard shot down with the blaster, the player sliding
// from side to side as it fights.
std::vector<Step> TheYard()
{
    return {
        WalkTo("into the yard", 45.0f, 4.0f),
        ShootDown("shoot the sentry", "sentry1", 700),
        ShootDown("shoot the guard", "guard", 700),
    };
}

// The second level, the vaults, from its start to its exit: the gate's switch, the hall's sentry, the
// hidden vault's energy cell and health pack (the secret), the crypt's guard and its health pack, the
// sanctum's sentry, a kit used from the inventory bar's item (Enter), and into the exit.
std::vector<Step> TheVaults()
{
    const std::vector<Step> sanctum = {
        // The sentries step aside from the player's bolts, which spoils their own aim: the player stands
        // in the sanctum's door until the sentry's bolts have hurt it, so that it has a use for a kit,
        // then shoots it down, standing its ground while the sentry's last bolts land.
        Until("struck in the sanctum", [] { return InPlay() && Player()->actor.health < 100.0f; }, 20000),
        ShootDown("shoot the sanctum's sentry", "sentry2"),
        Wait("the last bolts land", 1500),
        Press("the next item: the kits", KEY_NEXT_ITEM),
        Press("use the kit", KEY_USE_ITEM),
        Wait("the kit works", 300),
    };
    return Joined({
        {Until("the vaults open",
               [] { return InPlay() && std::string(ozGameState_GetLevelFile()) == "vaults.ozl"; })},
        VaultsGateToTheHiddenVaultAndBack(),
        VaultsHallToTheSanctum(),
        sanctum,
    });
}

// The game saved from the escape menu under a typed name, back in play after.
std::vector<Step> SaveAs(const char* name)
{
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* saveLoad = ozGUISaveLoad_GetScreen();
    const std::string typed = name;
    return {
        Wait("come to rest", 1500),
        Press("escape for the save", KEY_ESCAPE),
        Do("save", [=] { return On(escape); }, [=] { Centre(&escape->elements[ESC_SAVE]); }),
        Do("name the save", [=] { return On(saveLoad); },
           [=]
           {
               Text(typed.c_str());
               Key(KEY_ENTER);
           }),
        Until("back in play", InPlay, 5000),
    };
}

// Out of the level and the program: the escape menu's Abort, confirmed, then Escape in the main menu
// and its Quit, confirmed.
std::vector<Step> LeaveTheProgram()
{
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    return {
        Press("escape to leave", KEY_ESCAPE),
        Do("abort", [=] { return On(escape); }, [=] { Centre(&escape->elements[8]); }),
        Do("abort confirmed",
           [=] { return stdMenu_loopDepth > 0 && ozGameState_GetState() == OZGAMESTATE_ESCMENU && !On(escape); },
           [] { Key(KEY_ENTER); }),
        Do("main menu again", [=] { return On(mainMenu); }, [] { Key(KEY_ESCAPE); }),
        Do("quit confirmed", [=] { return stdMenu_loopDepth > 0 && !On(mainMenu); }, [] { Key(KEY_ENTER); }),
    };
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (const std::vector<Step>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The way in to a saved game at a new start of the program: the player chosen from the list, the
// main menu's first button, the load tab of the single-player screen and its first save.
std::vector<Situation> IntoTheSavedGame()
{
    tMenuScreen* players = ozGUIPlayer_GetListScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* single = ozGUISingle_GetStartScreen();
    tMenuScreen* saveLoad = ozGUISaveLoad_GetScreen();
    return {
        {"player list", [=] { return On(players); }, [] { Key(KEY_ENTER); }},
        {"main menu", [=] { return On(mainMenu); }, [=] { Centre(&mainMenu->elements[0]); }},
        {"load tab", [=] { return On(single); }, [=] { Centre(stdMenu_FindElement(single, OZGUISINGLE_LOAD)); }},
        {"load screen", [=] { return On(saveLoad); }, [] { Key(KEY_ENTER); }},
    };
}

// What a run of the program saw, and the pictures it took at fixed times of play.
struct Seen
{
    bool playing = false;
    uint32_t levelStart = 0;
    std::map<std::string, uint64_t> hashes;
    float lowestHealth = 1000.0f;
};

// The plan runs once the level is running; frames are hashed every 10.5 s of the run's clock from the
// level's start, while play is shown.
void Drive(Plan& plan, Seen& seen, const std::string& run)
{
    Run::everyTick = [&plan, &seen, run]
    {
        if (!seen.playing && InPlay())
        {
            seen.playing = true;
            seen.levelStart = platTest_TimeMs();
        }
        if (!seen.playing) return;
        plan.Tick();
        const uint32_t t = platTest_TimeMs() - seen.levelStart;
        if (InPlay() && t % 10500 == 0)
        {
            const std::string name = run + " " + std::to_string(t);
            seen.hashes[name] = FrameHash();
            if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/" + name + ".ppm");
        }
        if (const vornThing* p = Player(); p && InPlay()) seen.lowestHealth = std::min(seen.lowestHealth, p->actor.health);
    };
}

// A message line starting with the text is up.
bool MessageShown(const std::string& start)
{
    for (int i = 0; i < ozDevConsole_GetLineCount(); ++i)
        if (stdWide_ToUtf8(ozDevConsole_GetLine(i)->text).rfind(start, 0) == 0) return true;
    return false;
}

// Our own earlier pictures (renewed on purpose with OZ_PRINT_HASHES=1): the start room; the corridor
// after the console line; the pool hall; the lift; the yard with the sentry fallen; after the load in
// the yard; in the court with the duellist close; the vaults' hall, hidden vault and crypt, and the way
// out. Renewed when the sentries came to step aside from shots and every run began the random stream anew,
// and again when the guards came to walk up to the player (the yard's guard comes toward the lift, so
// the yard and everything after it changed), and when the player came to stand lower (its eyes where they
// were) and the stairs to have steps of 0.125: every picture after the start room moved, and the longer
// climbs add a picture at 52500. Renewed when the crypt's guard came to keep a post behind a door south
// of the crypt, coming out when the player enters: every picture of the vaults moved; and when a model
// face cut by the top or left of the view stopped vanishing (the pool hall's lamp at the left edge, the
// duellist close in the court), and when polygons meeting along a line came to cover each pixel once (pixels
// along nearly level edges changed owner); and when the pool hall's secret nook and its gap came to stand
// tall enough for the player's eyes (the pool hall's picture shows the taller gap in its north wall);
// and when surfaces meeting along a line came to hold the same vertices along it (a corner of one on
// the other's edge is a corner of both): pixels along such lines are drawn where none was or change
// owner, and a surface's smooth light passes through the light at that corner. Renewed when an edge
// that the frustum of an opening shortened came to be drawn along the whole edge's line (the corridor
// after the console line: one pixel on such a line, drawn before, changes owner). Renewed when the
// player came to walk at 1.3 units a second rather than 2 (so that its run, twice that, meets a wall
// unhurt): at each fixed time it stands elsewhere along the same way, its hand sways with the slower
// walk, and the longer walks add pictures at first 52500 and second 63000 and 73500. Renewed when the
// lift's slab became a floor that carries its rider (its middle 0.39 above the top, as on a floor, not
// held up as a sphere at 0.25): the rider steps off onto the upper room's floor at its own height
// instead of settling 0.14 up, a frame sooner, so the way into the yard (first 52500) is a step
// further along; the rolls of the yard's fight fall otherwise from there (its speed standing on the
// slab is 0 rather than a leftover 8e-6 up, which halves the chance that a watcher notices it), so the
// player ends the fight elsewhere and less hale (85 health, not 90) and the save made there, from
// which every picture of the second run is taken, lies elsewhere. The second run's pictures were
// renewed again when the blaster came to send one bolt a press instead of two after the first: the
// fights go otherwise (the counter shows other charges, the vaults' sentries hit the player once more).
// First 21000 and 42000 changed when a button for riding the lift down came on the shaft's north wall,
// which they show.
const std::map<std::string, uint64_t> GOLDEN = {
    {"first 0", 0xA4AEF2C31CE94754ull},
    {"first 10500", 0xE923033EA09BE18Dull},
    {"first 21000", 0x82F24C72BE332287ull},
    {"first 31500", 0xA0CCEFEA739B7391ull},
    {"first 42000", 0x52959FD33417EE7Eull},
    {"first 52500", 0xA2D8D2A180DE4333ull},
    {"second 0", 0x2327DCC66B186B43ull},
    {"second 10500", 0x8156CD9D6E8ACC34ull},
    {"second 21000", 0xF8ED0D2B1C61FC74ull},
    {"second 31500", 0x05CC05A2AD2F8D38ull},
    {"second 42000", 0x0CE4AE6AE5FF5216ull},
    {"second 52500", 0x332746E7E8F97057ull},
    {"second 63000", 0x969B3D9375CC8F4Eull},
    {"second 73500", 0xD20AEB96F206EF05ull},
};

TEST_F(ProgramTest, ANewPlayerPlaysTheEpisodeToTheCreditsSavingQuittingAndLoadingOnTheWay)
{
    // The first start: a new player, a new game, the level up to the yard won, the game saved, quit.
    float kitsAfterPickUp = -1, cardsAfterPickUp = -1;
    bool consoleAnswered = false;
    int weaponBeforeChat = -1, weaponAfterChat = -2;
    tsVector3 savedAt{};
    std::vector<Step> first = Join({
        ToTheYard(),
        TheYard(),
        SaveAs("Yard"),
        LeaveTheProgram(),
    });
    // The checks along the way, each after the step it follows.
    for (size_t i = 0; i < first.size(); ++i)
    {
        auto check = [&](const char* after, std::function<void()> look)
        {
            if (first[i].name != after) return;
            auto run = first[i].run;
            first[i].run = [run, look](Hands& hands, uint32_t ms)
            {
                if (!run(hands, ms)) return false;
                look();
                return true;
            };
        };
        check("to the key card", [&]
              {
                  kitsAfterPickUp = vornInventory_GetAmount(Player(), 40);
                  cardsAfterPickUp = vornInventory_GetAmount(Player(), 46);
              });
        check("into the corridor", [&] { weaponBeforeChat = vornInventory_GetCurWeapon(Player()); });
        check("the console answers", [&]
              {
                  consoleAnswered = MessageShown("Pos: (");
                  weaponAfterChat = vornInventory_GetCurWeapon(Player());
              });
        check("escape for the save", [&] { savedAt = Player()->position; });
    }
    Plan plan(first);
    Seen seen;
    Drive(plan, seen, "first");
    Run::situations = IntoANewGame("Jan");
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(plan.Done(), plan.Names());
    EXPECT_EQ(kitsAfterPickUp, 1.0f);
    EXPECT_EQ(cardsAfterPickUp, 1.0f);
    EXPECT_TRUE(consoleAnswered) << "the chat line ran the console's coords";
    EXPECT_EQ(weaponAfterChat, weaponBeforeChat) << "the keys typed on the chat line worked the controls";
    EXPECT_NE(Run::messages.find("The guard falls."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.Path("user/orielzenith/player/Jan/save0000.ozs")));
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
    std::map<std::string, uint64_t> hashes = seen.hashes;

    // The second start: the save loaded; the sentry and the guard stay down; the duellist fought in
    // the court, the player hurt, healed with a kit and out through the passage: the tally, the force
    // powers, the cutscene and the credits, and the main menu again.
    tsVector3 loadedAt{};
    bool sentryDown = false, guardDown = false;
    float healthBeforeKit = -1, healthAfterKit = -1, kitsAfterUse = -1;
    std::vector<std::string> ending;
    std::vector<Step> second = {
        Do("loaded", InPlay,
           [&]
           {
               loadedAt = Player()->position;
               const vornThing* sentry = Named("sentry1");
               const vornThing* guard = Named("guard");
               sentryDown = !sentry || sentry->actor.health <= 0.0f;
               guardDown = !guard || guard->actor.health <= 0.0f;
           }),
        Wait("look around", 500),
        Press("take up the beam", KEY_2),
        WalkTo("through the gap", 52.5f, 4.0f),
        WalkTo("along the court's north side", 56.0f, 5.5f),
        WalkTo("past the duellist", 59.0f, 5.0f),
        Face("face the duellist", 57.0f, 4.0f),
        Until("struck", [] { return InPlay() && Player()->actor.health < 100.0f; }, 20000),
        ShootDown("fight the duellist", "duelist", 700),
        Do("hurt", InPlay, [&] { healthBeforeKit = Player()->actor.health; }),
        Press("use a kit", KEY_F5),
        Wait("the kit works", 300),
        Do("healed", InPlay,
           [&]
           {
               healthAfterKit = Player()->actor.health;
               kitsAfterUse = vornInventory_GetAmount(Player(), 40);
           }),
        WalkUntil("into the passage", 61.5f, 4.0f, [] { return ozGameState_GetState() != OZGAMESTATE_PLAY; }),
    };
    for (Step& step : TheVaults())
        second.push_back(step);
    second.push_back(WalkUntil("into the vaults' exit", 37.5f, 3.0f, [] { return ozGameState_GetState() != OZGAMESTATE_PLAY; }));
    float chargesBeforeCell = -1, cellCharges = -1, secrets = -1, vaultsHealthBefore = -1, vaultsHealthAfter = -1;
    for (Step& step : second)
    {
        auto after = [&step](std::function<void()> look)
        {
            auto run = step.run;
            step.run = [run, look](Hands& hands, uint32_t ms)
            {
                if (!run(hands, ms)) return false;
                look();
                return true;
            };
        };
        if (step.name == "into the hidden vault") after([&] { chargesBeforeCell = vornInventory_GetAmount(Player(), 11); });
        if (step.name == "take the energy cell") after([&] { cellCharges = vornInventory_GetAmount(Player(), 11); });
        if (step.name == "back into the hall") after([&] { secrets = vornInventory_GetAmount(Player(), 70); });
        if (step.name == "the next item: the kits") after([&] { vaultsHealthBefore = Player()->actor.health; });
        if (step.name == "the kit works") after([&] { vaultsHealthAfter = Player()->actor.health; });
    }
    Plan plan2(second);
    Seen seen2;
    Drive(plan2, seen2, "second");
    Run::situations = Then(IntoTheSavedGame(), TheEpisodesEnd(&ending));
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(plan2.Done(), plan2.Names());
    EXPECT_LT(std::hypot(loadedAt.x - savedAt.x, loadedAt.y - savedAt.y), 0.1f);
    EXPECT_TRUE(sentryDown);
    EXPECT_TRUE(guardDown);
    EXPECT_LT(seen2.lowestHealth, 100.0f) << "the duellist never struck";
    EXPECT_GT(healthAfterKit, healthBeforeKit);
    EXPECT_EQ(kitsAfterUse, 0.0f);
    // The vaults: the cell's fifteen charges (on what the hall's sentry, stepping aside from some bolts,
    // left), the hidden vault counted as the level's secret, a kit used from the inventory bar's item.
    EXPECT_GT(chargesBeforeCell, 0.0f);
    EXPECT_EQ(cellCharges, std::min(50.0f, chargesBeforeCell + 15.0f));
    EXPECT_EQ(secrets, 1.0f);
    EXPECT_LT(vaultsHealthBefore, 100.0f);
    EXPECT_EQ(vaultsHealthAfter, std::min(100.0f, vaultsHealthBefore + 25.0f));
    EXPECT_EQ(ending, (std::vector<std::string>{"tally", "force", "cutscene", "tally", "force", "cutscene", "credits"}));
    EXPECT_EQ(Run::met.back(), "quit confirmed");
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
    hashes.insert(seen2.hashes.begin(), seen2.hashes.end());
    PrintHashes(hashes);
    EXPECT_EQ(hashes, GOLDEN);
}

// A player killed in single play is restored from its last save: the game saved in the pool hall, the
// player rides up to the yard and stands there without fighting until the sentry has killed it; the
// restart prompt shows and Space (the activate key) loads the save: alive again, in the pool hall, at
// full health, the sentry back asleep in its corner.
TEST_F(ProgramTest, APlayerKilledInSinglePlayIsRestoredFromItsLastSave)
{
    std::vector<Step> route = ToTheYard();
    const auto lift = std::find_if(route.begin(), route.end(), [](const Step& s) { return s.name == "onto the lift"; });
    ASSERT_NE(lift, route.end());
    std::vector<Step> beforeTheLift(route.begin(), lift), fromTheLift(lift, route.end());
    tsVector3 savedAt{}, restoredAt{};
    float healthRestored = -1, sentryX = -1;
    std::string lastSave;
    std::vector<Step> steps = Join({
        beforeTheLift,
        {Wait("stand still", 1500), Do("where the save is made", InPlay, [&] { savedAt = Player()->position; })},
        SaveAs("Hall"),
        fromTheLift,
        {
            WalkTo("into the yard", 46.0f, 4.0f),
            Until("killed", [] { return Player() && (Player()->flags & VORNTHING_DEAD); }, 120000),
            // The prompt names the save, not the level's start: the string table's text for it.
            Until("the restart prompt", [] { return MessageShown(stdWide_ToUtf8(vornStrings_Get("PRESS_ACTIVATE_TO_RESTORE"))); },
                  10000),
            Press("restart", KEY_SPACE),
            Until("restored", [] { return InPlay() && Player() && !(Player()->flags & VORNTHING_DEAD); }, 5000),
            Do("where the player is", InPlay,
               [&]
               {
                   restoredAt = Player()->position;
                   healthRestored = Player()->actor.health;
                   lastSave = vornPlayer_lastSave;
                   if (const vornThing* sentry = Named("sentry1")) sentryX = sentry->position.x;
               }),
        },
        LeaveTheProgram(),
    });
    Plan plan(steps);
    Seen seen;
    Drive(plan, seen, "killed");
    Run::situations = IntoANewGame("Kai");
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(plan.Done(), plan.Names());
    EXPECT_LT(seen.lowestHealth, 1.0f);
    EXPECT_LT(std::hypot(restoredAt.x - savedAt.x, restoredAt.y - savedAt.y), 0.15f);
    EXPECT_EQ(healthRestored, 100.0f);
    EXPECT_EQ(lastSave, "save0000.ozs");
    EXPECT_FLOAT_EQ(sentryX, 50.5f);
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
    PrintHashes(seen.hashes);
    // Our own earlier pictures: the route as before; the yard, where the sentry's bolts wear the player
    // down five points at a time until it dies (renewed when the guard came to walk up to the player, and
    // when the player came to stand lower and the stairs to have steps of 0.125: the longer climb adds a
    // picture at 73500, when a model face cut by the top or left of the view stopped vanishing,
    // and when polygons meeting along a line came to cover each pixel once (pixels along nearly level edges
    // changed owner)); when the pool hall's secret nook and its gap came to stand tall enough for the
    // player's eyes (the pool hall's pictures show the taller gap in its north wall); and when polygons
    // reaching past the top or left of the picture came to be cut along its border rather than have
    // vertices pulled onto it (pictures changed along such edges)); and when surfaces meeting along a
    // line came to hold the same vertices along it (pixels along such lines drawn where none was or
    // changing owner, smooth light passing through the light at such a corner); and when an edge that
    // an opening's frustum shortened came to be drawn along the whole edge's line (one pixel of the
    // corridor changes owner); and when the player came to walk at 1.3 units a second rather than 2: at
    // each fixed time it stands elsewhere along the same way, its hand swaying with the slower walk;
    // and when the lift's slab became a floor that carries its rider (0.39 above the top rather than
    // held up as a sphere at 0.25, its speed standing on the slab 0 rather than a leftover 8e-6 up,
    // which halves the chance that the guard, watching from the yard, notices it there): the rider
    // reaches the upper room a frame sooner and the guard sets out later, so the upper room's and the
    // yard's pictures change and the sentry takes longer to kill the player, adding one at 84000.
    const std::map<std::string, uint64_t> golden = {
        {"killed 0", 0xA4AEF2C31CE94754ull},
        {"killed 10500", 0xE923033EA09BE18Dull},
        {"killed 21000", 0x82F24C72BE332287ull},
        {"killed 31500", 0xA0CCEFEA739B7391ull},
        {"killed 42000", 0x3DA80FEB34F7ABA9ull},
        {"killed 52500", 0xB846403B9A5016EBull},
        {"killed 63000", 0x1DF87C171FCC0E54ull},
        {"killed 73500", 0xBE3B44E5D390430Cull},
        {"killed 84000", 0xDE947FA3B42F610Bull},
    };
    EXPECT_EQ(seen.hashes, golden);
}
} // namespace
