// The screens a player reads in the middle of a level, as the real program draws them on the sample
// level, headless: the objectives and the setup pages (general, gameplay,
// display, sound). Pinned by frame hashes of our own (OZ_PRINT_HASHES=1 prints the ones a run makes,
// to renew them on purpose; OZ_SAVE_FRAMES=FOLDER writes the pictures).

#include "programKit.h"

#include "ozGUIDisplay.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIObjectives.h"
#include "ozGUISetup.h"
#include "ozGUISound.h"

#include <cinttypes>
#include <cstdlib>
#include <map>
#include <memory>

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

const std::map<std::string, uint64_t> GOLDEN = {
    {"display", 0x46B0192D1F6E11CAull},
    {"gameplay", 0xDE37490BB2D77D97ull},
    {"general", 0xEACF6EA8FC0FBB80ull},
    {"objectives", 0xAC75FC71BE56E778ull},
    {"sound", 0x2EEDB1C29D3C71FDull},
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
    // A page is kept the tick after it came up (its picture has been shown), then the next tab.
    auto page = [=](const char* name, tMenuScreen* screen, int nextTab)
    {
        return Situation{name, [=] { return On(screen); },
                         [=]
                         {
                             keep(name);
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
            page("sound", sound, 0),
            {"setup again", [=] { return On(setup); },
             [=]
             {
                 *done = true;
                 Key(KEY_ESCAPE);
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
    if (std::getenv("OZ_PRINT_HASHES"))
        for (const auto& [name, hash] : *hashes)
            std::printf("    {\"%s\", 0x%016" PRIX64 "ull},\n", name.c_str(), hash);
    EXPECT_EQ(*hashes, GOLDEN);
    EXPECT_EQ(Run::liveBlocks.size(), 0u) << "blocks taken through the host table and never given back";
}
} // namespace
