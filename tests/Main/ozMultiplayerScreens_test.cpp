// The multiplayer screens as the real program shows them, headless, in the sample game folder: the
// multiplayer menu, a character made from it (the new character screen, the editor with its model
// turning in the preview, the list), the
// provider and the game list (at an address that names no machine, so it lists nothing), the host
// settings and their Advanced page. Each picture is pinned by its hash (goldens of our own;
// OZ_PRINT_HASHES=1 prints the ones a run makes, OZ_SAVE_FRAMES=FOLDER keeps the pictures) and by
// what must be in it.

#include "programKit.h"

#include "ozGUICharEdit.h"
#include "ozGUICharacters.h"
#include "ozGUIHost.h"
#include "ozGUINet.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
using namespace programKit;

constexpr int MENU_INK = 12;     // small0 and med0, the sample's plain texts
constexpr int SELECTED_INK = 19;  // small1, a list's chosen row: the pressed buttons' yellow

// Renewed on purpose: the menu backgrounds' palettes give entry 225, the text boxes' caret, a pale yellow;
// then the small font's second face (a list's chosen row, the character screens' names and values) drawn
// yellow instead of white, so that a short list's choice shows. The host settings renewed on purpose: the
// arena's level is listed by its title ("The Arena") where its file's upper-cased name stood. The game
// list renewed on purpose: nothing found at the typed address, which names no machine, now says so on
// the first info line ("No game answered at that address.").
const std::map<std::string, uint64_t> GOLDEN = {
    {"multiplayer menu", 0xD86AC759DE41E9A4ull},
    {"new character", 0x208E703AE4243201ull},
    {"editor", 0x5F7CBD3D4860E79Eull},
    {"characters", 0xF8F6581E48C4C49Aull},
    {"provider", 0x80EF3EACC82AEFB6ull},
    {"game list", 0x93CC6A6D533A4B2Dull},
    {"host settings", 0x418C656E249BDDD8ull},
    {"advanced", 0xD934A179863D18A7ull},
};

TEST_F(ProgramTest, TheMultiplayerScreensAsTheProgramShowsThem)
{
    struct Seen
    {
        std::map<std::string, uint64_t> hashes;
        std::map<std::string, int> counts;
        int step = 0;
        uint64_t preview = 0; // the editor's preview first shown
        bool done = false;
    };
    auto seen = std::make_shared<Seen>();
    constexpr tRect PREVIEW = {315, 115, 260, 260};
    auto picture = [seen](const std::string& name, std::vector<std::pair<tRect, int>> parts)
    {
        tPlatTestFrame f{};
        if (!platTest_GetFrame(&f) || f.width != 640 || f.height != 480 || f.bitsPerPixel != 8) return;
        seen->hashes[name] = FrameHash();
        if (const char* folder = std::getenv("OZ_SAVE_FRAMES")) SaveFrame(std::string(folder) + "/" + name + ".ppm");
        for (size_t i = 0; i < parts.size(); ++i)
            seen->counts[name + " " + std::to_string(i)] = CountInFrame(f, parts[i].first, parts[i].second);
    };
    tMenuScreen* mainMenu = ozGUIMain_GetScreen();
    tMenuScreen* menu = ozGUINet_GetMenuScreen();
    tMenuScreen* provider = ozGUINet_GetProviderScreen();
    tMenuScreen* games = ozGUINet_GetGameListScreen();
    tMenuScreen* host = ozGUIHost_GetScreen();
    tMenuScreen* advanced = ozGUIHost_GetAdvancedScreen();
    tMenuScreen* newCharacter = ozGUICharacters_GetNewScreen();
    tMenuScreen* editor = ozGUICharEdit_GetScreen();
    tMenuScreen* characters = ozGUICharacters_GetListScreen();
    auto At = [seen](int n) { return seen->step == n; };
    auto Next = [seen] { ++seen->step; };
    ozGUINet_SetAddress("nowhere");
    Run::situations = {
        {"new player", [=] { return On(ozGUIPlayer_GetNewScreen()); },
         []
         {
             Text("Pics");
             Key(KEY_ENTER);
         }},
        {"main menu", [=] { return At(0) && On(mainMenu); }, [=] { Next(), Centre(&mainMenu->elements[1]); }},
        {"multiplayer menu", [=] { return At(1) && On(menu); },
         [=]
         {
             Next();
             picture("multiplayer menu", {{{170, 120, 300, 40}, MENU_INK}});
             Centre(&menu->elements[3]);
         }},
        {"new character", [=] { return At(2) && On(newCharacter); },
         [=]
         {
             Next();
             picture("new character", {{{344, 270, 192, 30}, MENU_INK}});
             Text("Pic");
             Key(KEY_ENTER);
         }},
        {"editor", [=] { return At(3) && On(editor) && !seen->preview; },
         [=]
         {
             // The first saber's picture: its green blade.
             picture("editor", {{{80, 115, 50, 260}, 124}, {{336, 380, 216, 30}, MENU_INK}});
             // The preview: the figure drawn over its black picture.
             tPlatTestFrame f{};
             if (platTest_GetFrame(&f)) seen->counts["editor figure"] = 260 * 260 - CountInFrame(f, PREVIEW, 0);
             seen->preview = AreaHash(PREVIEW);
         }},
        // The figure turning in the preview as the player sees it: each turn is shown as it is drawn.
        {"editor turning", [=] { return At(3) && On(editor) && seen->preview && AreaHash(PREVIEW) != seen->preview; },
         [=] { Next(), Key(KEY_ENTER); }},
        {"characters", [=] { return At(4) && On(characters); },
         [=]
         {
             Next();
             picture("characters", {{{280, 100, 320, 40}, SELECTED_INK}, {{0, 150, 200, 40}, SELECTED_INK}});
             Key(KEY_ESCAPE);
         }},
        {"join", [=] { return At(5) && On(menu); }, [=] { Next(), Centre(&menu->elements[1]); }},
        {"provider", [=] { return At(6) && On(provider); },
         [=]
         {
             Next();
             picture("provider", {{{100, 180, 440, 30}, SELECTED_INK}});
             Key(KEY_ENTER);
         }},
        // After the list's first refresh: nothing found at an address that names no machine.
        {"game list",
         [=] { return At(7) && On(games) && games->elements[3].items && games->elements[3].items[0].text; },
         [=]
         {
             Next();
             picture("game list", {});
             EXPECT_EQ(std::u16string(games->elements[3].items[0].text), u"No games to join");
             EXPECT_TRUE(games->elements[3].disabled); // and drawn as such
             Key(KEY_ESCAPE);
         }},
        {"start", [=] { return At(8) && On(menu); }, [=] { Next(), Centre(&menu->elements[2]); }},
        {"provider again", [=] { return At(9) && On(provider); }, [=] { Next(), Key(KEY_ENTER); }},
        {"host settings", [=] { return At(10) && On(host); },
         [=]
         {
             Next();
             // The arena listed under the multiplayer episodes.
             picture("host settings", {{{310, 175, 320, 30}, SELECTED_INK}, {{20, 125, 270, 20}, MENU_INK}});
             // The arena's level by its title, not by its file's upper-cased name.
             const tMenuListItem* levels = host->elements[21].items;
             EXPECT_EQ(std::u16string(levels && levels[0].text ? levels[0].text : u"(none)"), u"The Arena");
             Centre(&host->elements[22]);
         }},
        {"advanced", [=] { return At(11) && On(advanced); },
         [=]
         {
             Next();
             picture("advanced", {{{280, 240, 50, 20}, MENU_INK}});
             Key(KEY_ESCAPE);
         }},
        {"host settings again", [=] { return At(12) && On(host); }, [=] { Next(), Key(KEY_ESCAPE); }},
        {"out", [=] { return At(13) && On(menu); }, [=] { Next(), Key(KEY_ESCAPE); }},
        {"main menu again", [=] { return At(14) && On(mainMenu); }, [=] { Next(), Key(KEY_ESCAPE); }},
        {"quit confirmed", [=] { return At(15) && stdMenu_loopDepth > 0 && !On(mainMenu); },
         [=]
         {
             seen->done = true;
             Key(KEY_ENTER);
         }},
    };
    EXPECT_EQ(Run::Program({}), 0);
    ozGUINet_SetAddress("");
    EXPECT_TRUE(seen->done);
    for (const auto& [name, count] : seen->counts)
        EXPECT_GT(count, 0) << name;
    ExpectPictures(seen->hashes, GOLDEN);
}
} // namespace
