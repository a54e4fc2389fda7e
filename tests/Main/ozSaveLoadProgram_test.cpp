// Saved games and control sets in the real program on the sample level, headless: a game saved from
// the escape menu under a typed name, the player moved on and the save loaded back from the load
// screen (in place: the player stands where it was saved), Escape's Restart going back to the level's
// start save, and a control set saved from the setup menu's control options; at the next start the
// same save loaded from the single-player screen through the saved-game state. Each screen is pinned by a
// frame hash of our own (OZ_PRINT_HASHES=1 prints a run's, OZ_SAVE_FRAMES=FOLDER writes the pictures).

#include "programKit.h"

#include "ozGUIControlOptions.h"
#include "ozGUIControlSaveLoad.h"
#include "ozGUISaveLoad.h"
#include "ozGUISetup.h"
#include "ozGUISingle.h"

#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
using namespace programKit;

constexpr int ESC_LOAD = 4, ESC_SAVE = 5, ESC_RESTART = 6, ESC_SETUP = 7, ESC_RETURN = 3;
constexpr int KEY_W = 0x11;

void Keep(std::map<std::string, uint64_t>* hashes, const std::string& name)
{
    (*hashes)[name] = FrameHash();
    if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/" + name + ".ppm");
}

bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

tsVector3 PlayerAt()
{
    const vornThing* thing = vornWorld_current ? vornWorld_current->localPlayer : nullptr;
    return thing ? thing->position : tsVector3{};
}

float Apart(const tsVector3& a, const tsVector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The Control options sub-tab of the control page on screen, if one is.
tMenuElement* ControlPageTab()
{
    tMenuScreen* screen = stdMenu_loopDepth > 0 ? stdMenu_GetCurrentScreen() : nullptr;
    tMenuElement* tab = screen ? stdMenu_FindElement(screen, OZGUISETUP_CONTROLOPTIONS) : nullptr;
    return tab && tab->visible ? tab : nullptr;
}

// How many pixels of the picture's rectangle `a` have a colour that no pixel of rectangle `b` comes near:
// a colour apart from every one of b's by half the range or more in some channel reads as another hue at
// a glance, where a lighter shade of the same grey does not.
int ColoursApart(const tPlatTestFrame& f, const tRect& a, const tRect& b)
{
    auto rgb = [&f](int x, int y)
    {
        const uint8_t* c = f.palette + 3 * f.pixels[y * f.width + x];
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    std::set<std::array<int, 3>> others;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            others.insert(rgb(x, y));
    int apart = 0;
    for (int y = a.y; y < a.y + a.height; ++y)
        for (int x = a.x; x < a.x + a.width; ++x)
        {
            const std::array<int, 3> c = rgb(x, y);
            apart += std::all_of(others.begin(), others.end(),
                                 [&c](const std::array<int, 3>& o)
                                 {
                                     return std::abs(c[0] - o[0]) >= 128 || std::abs(c[1] - o[1]) >= 128 ||
                                            std::abs(c[2] - o[2]) >= 128;
                                 });
        }
    return apart;
}

// Renewed on purpose: the menu backgrounds' palettes give entry 225, the text boxes' caret, a pale yellow;
// then the small font's second face, a list's chosen row, drawn yellow instead of white.
const std::map<std::string, uint64_t> GOLDEN = {
    {"control set screen", 0x3EF008DEA24CCDC4ull},
    {"load screen", 0xFB3F3E8E865488CFull},
    {"save screen", 0x18DA489AA101D1BDull},
};

TEST_F(ProgramTest, AGameSavedFromTheEscapeMenuLoadsBackAndRestartGoesToTheLevelStart)
{
    std::map<std::string, uint64_t> hashes;
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* saveLoad = ozGUISaveLoad_GetScreen();
    tMenuScreen* setup = ozGUISetup_GetScreen();
    tMenuScreen* options = ozGUIControlOptions_GetScreen();
    tMenuScreen* sets = ozGUIControlSaveLoad_GetScreen();
    int playTicks = 0, walked = -1, afterLoad = 0, afterRestart = 0;
    tsVector3 savedAt{}, walkedTo{}, loadedAt{};
    std::vector<std::u16string> rows;
    std::string lastAfterLoad, lastAfterRestart;
    bool saved = false, loaded = false, restarted = false, setSaved = false;
    int chosenApart = -1;
    auto ticking = [&](int n) { return LevelRunning() && ++playTicks > n; };

    Run::situations = Then(
        IntoANewGame("Ada"),
        {
            {"level open", [&] { return ticking(5); }, [] { Key(KEY_ESCAPE); }},
            {"save", [&] { return On(escape); },
             [&]
             {
                 savedAt = PlayerAt();
                 Centre(&escape->elements[ESC_SAVE]);
             }},
            {"save screen", [&] { return On(saveLoad); },
             [&]
             {
                 Keep(&hashes, "save screen");
                 Text("First");
                 Key(KEY_ENTER);
                 saved = true;
             }},
            {"walk", [&] { return saved && LevelRunning(); },
             [&]
             {
                 walked = Run::ticks;
                 platTest_InjectKey(Window(), KEY_W, 1);
             }},
            {"stop", [&] { return walked >= 0 && Run::ticks - walked > 40; },
             [&]
             {
                 platTest_InjectKey(Window(), KEY_W, 0);
                 walkedTo = PlayerAt();
                 Key(KEY_ESCAPE);
             }},
            {"load", [&] { return walked >= 0 && On(escape); }, [&] { Centre(&escape->elements[ESC_LOAD]); }},
            {"load screen", [&] { return On(saveLoad); },
             [&]
             {
                 Keep(&hashes, "load screen");
                 // The chosen save's row (the list's first, 3 below its top) against the plain label
                 // above the list, drawn in the same small font's first face.
                 tPlatTestFrame f{};
                 if (platTest_GetFrame(&f) && f.bitsPerPixel == 8 && f.palette)
                     chosenApart = ColoursApart(f, {42, 133, 200, 10}, {40, 105, 200, 20});
                 for (const tMenuListItem* item = saveLoad->elements[4].items; item && item->text; ++item)
                     rows.emplace_back(item->text);
                 Key(KEY_ENTER);
                 loaded = true;
             }},
            {"loaded", [&] { return loaded && LevelRunning() && ++afterLoad > 3; },
             [&]
             {
                 loadedAt = PlayerAt();
                 lastAfterLoad = vornPlayer_lastSave;
                 Key(KEY_ESCAPE);
             }},
            {"restart", [&] { return loaded && On(escape); }, [&] { Centre(&escape->elements[ESC_RESTART]); }},
            {"restart confirmed",
             [&] { return stdMenu_loopDepth > 0 && ozGameState_GetState() == OZGAMESTATE_ESCMENU && !On(escape); },
             [&]
             {
                 restarted = true;
                 Key(KEY_ENTER);
             }},
            {"restarted", [&] { return restarted && LevelRunning() && ++afterRestart > 3; },
             [&]
             {
                 lastAfterRestart = vornPlayer_lastSave;
                 Key(KEY_ESCAPE);
             }},
            {"setup", [&] { return restarted && On(escape); }, [&] { Centre(&escape->elements[ESC_SETUP]); }},
            {"controls tab", [&] { return On(setup); },
             [&] { Centre(stdMenu_FindElement(setup, OZGUISETUP_CONTROLS)); }},
            {"control options tab",
             [&] { return !setSaved && !On(options) && ControlPageTab(); },
             [&] { Centre(ControlPageTab()); }},
            {"save a set", [&] { return !setSaved && On(options); },
             [&] { Centre(stdMenu_FindElement(options, OZGUICONTROLOPTIONS_SAVE_SET)); }},
            {"control set screen", [&] { return On(sets); },
             [&]
             {
                 Keep(&hashes, "control set screen");
                 Text("Mine");
                 Key(KEY_ENTER);
                 setSaved = true;
             }},
            {"options again", [&] { return setSaved && On(options); }, [] { Key(KEY_ESCAPE); }},
            {"leave setup", [&] { return setSaved && stdMenu_loopDepth > 0 && !On(options) && !On(escape); },
             [] { Key(KEY_ESCAPE); }},
        });
    Run::situations = Then(Run::situations, OutThroughTheMenus());

    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    // The save is in the player's folder under the first free number; the level-start save beside it
    // is not listed.
    const std::string playerFolder = folder.Path("user/orielzenith/player/Ada/");
    std::string files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path("user")))
        files += entry.path().string().substr(folder.Path().size()) + " ";
    EXPECT_TRUE(std::filesystem::exists(playerFolder + "save0000.ozs")) << files;
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"First"}));
    // A player tells the chosen save from the rest: its letters are of another colour than plain text.
    EXPECT_GT(chosenApart, 20) << "the chosen row is only a shade of the plain texts' colour";
    // Walking moved the player; the load put it back where the save was made, in the same level.
    EXPECT_GT(Apart(savedAt, walkedTo), 0.1f);
    EXPECT_LT(Apart(savedAt, loadedAt), 1e-3f);
    EXPECT_EQ(lastAfterLoad, "save0000.ozs");
    // Restart loads the level-start save.
    EXPECT_EQ(lastAfterRestart.rfind("_OZAUTO_", 0), 0u) << lastAfterRestart;
    // The control set is in the user folder, with its name.
    tMenuList list;
    EXPECT_EQ(ozGUIControlSaveLoad_FillList(&list, folder.Path("user/orielzenith/controls").c_str()), 1);
    const char16_t* setName = stdMenu_ListGetText(&list, 0);
    EXPECT_EQ(std::u16string(setName ? setName : u"(none)"), u"Mine");
    ozGUIControlSaveLoad_FreeList(&list);

    // The next start of the program: the same save loaded from the single-player screen, with no level
    // open, goes through the saved-game state and puts the player where it was saved.
    tMenuScreen* players = ozGUIPlayer_GetListScreen();
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* single = ozGUISingle_GetStartScreen();
    int loadState = -1, inPlay = 0;
    tsVector3 startedAt{};
    bool fromMenu = false;
    Run::situations = Then(
        {
            {"player list", [&] { return On(players); }, [] { Key(KEY_ENTER); }},
            {"main menu", [&] { return On(mainMenu); }, [&] { Centre(&mainMenu->elements[0]); }},
            {"load tab", [&] { return On(single); },
             [&] { Centre(stdMenu_FindElement(single, OZGUISINGLE_LOAD)); }},
            {"load screen", [&] { return On(saveLoad); },
             [&]
             {
                 fromMenu = true;
                 Key(KEY_ENTER);
             }},
            {"saved game state", [&] { return fromMenu && ozGameState_GetState() == OZGAMESTATE_LOADSAVE; },
             [&] { loadState = ozGameState_GetState(); }},
            {"level from the save", [&] { return fromMenu && LevelRunning() && ++inPlay > 3; },
             [&]
             {
                 startedAt = PlayerAt();
                 Key(KEY_ESCAPE);
             }},
        },
        OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    EXPECT_EQ(loadState, OZGAMESTATE_LOADSAVE);
    EXPECT_LT(Apart(savedAt, startedAt), 1e-3f);

    PrintHashes(hashes);
    EXPECT_EQ(hashes, GOLDEN);
    EXPECT_EQ(Run::liveBlocks.size(), 0u) << "blocks taken through the host table and never given back";
}
} // namespace
