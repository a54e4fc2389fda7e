// The screens a player reads in the middle of a level, as the real program draws them on the sample
// level, headless: the objectives and the setup pages (general, gameplay, display, sound, keyboard),
// and the tally at the level's end. Pinned by frame hashes of our own (OZ_PRINT_HASHES=1 prints the ones a run makes,
// to renew them on purpose; OZ_SAVE_FRAMES=FOLDER writes the pictures).

#include "programKit.h"

#include "ozGUIDisplay.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIObjectives.h"
#include "ozGUISetup.h"
#include "ozGUISound.h"
#include "ozGUIForce.h"
#include "ozGUIKeyboard.h"
#include "ozGUITally.h"
#include "ozCutscene.h"

#include "stdFont.h"
#include "stdWide.h"

#include <cinttypes>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace programKit;

bool LevelRunning()
{
    return ozGameState_GetState() == OZGAMESTATE_PLAY && ozGameState_LevelRunning();
}

const tMenuElement* ById(tMenuScreen* screen, int id)
{
    for (const tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
        if (e->id == id && e->kind == STDMENU_TEXTBUTTON && e->visible) return e;
    return nullptr;
}

// The texts of a screen wider than their boxes: a word too wide for its box runs over its neighbours.
std::vector<std::string> Overflows(const tMenuScreen* screen)
{
    std::vector<std::string> wide;
    for (const tMenuElement* e = screen->elements; e && e->kind != STDMENU_END; ++e)
    {
        if (!e->visible || !e->text || (e->kind != STDMENU_TEXT && e->kind != STDMENU_TEXTBUTTON)) continue;
        const tFont* font = screen->fonts && e->font >= 0 ? screen->fonts[e->font] : nullptr;
        const int width = font ? stdFont_MeasureWrappedWidth(font, e->text, &e->rect) : 0;
        if (width > e->rect.width)
            wide.push_back(stdWide_ToUtf8(e->text) + " " + std::to_string(width) + " > " +
                           std::to_string(e->rect.width));
    }
    return wide;
}

// Renewed on purpose: the menu backgrounds' palettes give entry 225, the text boxes' caret, a pale yellow.
// The gameplay page renewed on purpose: its multiplayer column heading reads "Multi", which fits the
// column, where "Multiplayer" ran into the single-player heading. The display and keyboard pages renewed
// on purpose: a list's chosen row (the screen size, the binding) draws yellow instead of white. The
// objectives renewed on purpose: the sample level's second goal names the upper room, where the lift
// arrives.
const std::map<std::string, uint64_t> GOLDEN = {
    {"display", 0x99BA7D718E33DBE7ull},
    {"gameplay", 0x822362F15E8312AFull},
    {"general", 0x4DF33A8503E51D8Bull},
    {"keyboard", 0xBEF43A9678B6D3C7ull},
    {"objectives", 0xF9A9CC666152DDB0ull},
    {"sound", 0x6785A7251FEEB263ull},
};

TEST_F(ProgramTest, TheObjectivesAndTheSetupPagesAsDrawn)
{
    auto hashes = std::make_shared<std::map<std::string, uint64_t>>();
    auto keep = [=](const std::string& name)
    {
        (*hashes)[name] = FrameHash();
        if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/" + name + ".ppm");
    };
    auto started = std::make_shared<int>(-1);
    auto done = std::make_shared<bool>(false);
    tMenuScreen* escape = ozGUIEsc_GetScreen();
    tMenuScreen* objectives = ozGUIObjectives_GetScreen();
    tMenuScreen* setup = ozGUISetup_GetScreen();
    tMenuScreen* general = ozGUIGeneral_GetScreen();
    tMenuScreen* gameplay = ozGUIGameplay_GetScreen();
    tMenuScreen* display = ozGUIDisplay_GetScreen();
    tMenuScreen* sound = ozGUISound_GetScreen();
    tMenuScreen* controls = ozGUISetup_GetControlsScreen();
    tMenuScreen* keyboard = ozGUIKeyboard_GetScreen();
    // A page is kept the tick after it came up (its picture has been shown), then the next tab.
    auto wide = std::make_shared<std::map<std::string, std::vector<std::string>>>();
    auto page = [=](const char* name, tMenuScreen* screen, int nextTab)
    {
        return Situation{name, [=] { return On(screen); },
                         [=]
                         {
                             keep(name);
                             if (std::vector<std::string> w = Overflows(screen); !w.empty()) (*wide)[name] = w;
                             if (nextTab) Centre(ById(screen, nextTab));
                             else
                                 Key(KEY_ESCAPE);
                         }};
    };
    Run::situations = Then(
        IntoANewGame("Pia"),
        {
            {"level open", [] { return LevelRunning(); }, [=] { *started = Run::ticks; }},
            {"in play", [=] { return LevelRunning() && Run::ticks - *started == 3; }, [] { Key(KEY_ESCAPE); }},
            {"escape menu", [=] { return On(escape); }, [=] { Centre(ById(escape, OZGUIESC_OBJECTIVES)); }},
            {"objectives", [=] { return On(objectives); },
             [=]
             {
                 keep("objectives");
                 Key(KEY_ENTER);
             }},
            {"escape menu again", [=] { return On(escape); }, [=] { Centre(ById(escape, OZGUIESC_SETUP)); }},
            {"setup", [=] { return On(setup); }, [=] { Centre(ById(setup, OZGUISETUP_GENERAL)); }},
            page("general", general, 0),
            {"setup for gameplay", [=] { return On(setup); }, [=] { Centre(ById(setup, OZGUISETUP_GAMEPLAY)); }},
            page("gameplay", gameplay, 0),
            {"setup for display", [=] { return On(setup); }, [=] { Centre(ById(setup, OZGUISETUP_DISPLAY)); }},
            page("display", display, 0),
            {"setup for sound", [=] { return On(setup); }, [=] { Centre(ById(setup, OZGUISETUP_SOUND)); }},
            // From a page straight to another tab's page.
            page("sound", sound, OZGUISETUP_CONTROLS),
            {"controls", [=] { return On(controls); }, [=] { Centre(ById(controls, OZGUISETUP_KEYBOARD)); }},
            page("keyboard", keyboard, 0),
            {"controls again", [=] { return On(controls); },
             [=]
             {
                 *done = true;
                 Key(KEY_ESCAPE); // the controls page's OK leaves the whole menu
             }},
        });
    std::vector<Situation> out = OutThroughTheMenus();
    for (Situation& s : out)
    {
        auto applies = s.applies;
        s.applies = [done, applies] { return *done && applies(); };
    }
    Run::situations = Then(Run::situations, out);

    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    PrintHashes(*hashes);
    EXPECT_EQ(*hashes, GOLDEN);
    // Every heading, label and button of the setup pages fits its box with the sample's own texts.
    EXPECT_EQ(*wide, (std::map<std::string, std::vector<std::string>>{}));
    EXPECT_EQ(Run::liveBlocks.size(), 0u) << "blocks taken through the host table and never given back";
}

TEST_F(ProgramTest, TheTallyAsDrawn)
{
    const uint64_t golden = 0x04B2DA4103A04145ull;
    auto hash = std::make_shared<uint64_t>(0);
    auto started = std::make_shared<int>(-1);
    auto cutscene = std::make_shared<bool>(false);
    tMenuScreen* tally = ozGUITally_GetScreen();
    tMenuScreen* force = ozGUIForce_GetScreen();
    Run::situations = Then(
        IntoANewGame("Tia"),
        {
            {"level open", [] { return LevelRunning(); }, [=] { *started = Run::ticks; }},
            // The level ends as its exit ends it, at once: the tally of a level just begun.
            {"in play", [=] { return LevelRunning() && Run::ticks - *started == 3; }, [] { ozGameState_EndLevel(1); }},
            {"tally", [=] { return On(tally); },
             [=]
             {
                 *hash = FrameHash();
                 if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/tally.ppm");
                 Key(KEY_ENTER);
             }},
            {"force powers", [=] { return On(force); }, [] { Key(KEY_ENTER); }},
            {"cutscene", [] { return ozGameState_GetState() == OZGAMESTATE_LEVELVIDEO && ozCutscene_IsPlaying(); },
             [=]
             {
                 *cutscene = true;
                 Key(KEY_ESCAPE);
             }},
            {"second level open", [=] { return *cutscene && LevelRunning(); }, [=] { *started = Run::ticks; }},
            {"second level in play", [=] { return *cutscene && LevelRunning() && Run::ticks - *started == 3; },
             [] { Key(KEY_ESCAPE); }},
        });
    Run::situations = Then(Run::situations, OutThroughTheMenus());
    EXPECT_EQ(Run::Program({}), 0);
    EXPECT_EQ(Run::errors, "");
    if (std::getenv("OZ_PRINT_HASHES")) std::printf("    tally 0x%016" PRIX64 "ull\n", *hash);
    EXPECT_EQ(*hash, golden);
    EXPECT_EQ(Run::liveBlocks.size(), 0u);
}
} // namespace
