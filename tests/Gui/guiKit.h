#pragma once
// The game's menu screens run headless: a game folder of our own with the twelve menu fonts and the
// 35 menu bitmaps (each a solid colour, so a captured frame tells what was drawn), a user folder for
// the player profiles, a string table of the keys the tests look for, and the game-layer services the
// screens call, recorded.

#include "ozMain.h"
#include "ozGUI.h"
#include "ozGUIDialog.h"
#include "ozGUIEsc.h"
#include "ozGUIMain.h"
#include "ozGUIPlayer.h"
#include "ozGUISingle.h"
#include "ozGUITitle.h"
#include "ozPlayer.h"
#include "ozRes.h"

#include "stdDisplay.h"
#include "stdWide.h"

#include "platTest.h"
#include "platWindow.h"

#include "support/menuKit.h"
#include "support/scopedEnv.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace guiKit
{
using namespace menuKit;

// Font i draws in colour FONT_COLOR + i; background bitmap i is filled with BACKGROUND_COLOR + i.
constexpr int FONT_COLOR = 20;
constexpr int BACKGROUND_COLOR = 40;

inline std::map<std::string, std::u16string> texts;
inline std::vector<std::string> calls;
inline std::vector<ozGUIEpisode> installed;
inline std::vector<std::string> sequence;
inline int newGameResult = 1;

inline const char16_t* FindText(const char* key)
{
    auto found = texts.find(key);
    return found == texts.end() ? nullptr : found->second.c_str();
}
inline void ErrorBox(const char16_t* text)
{
    calls.push_back("error:" + stdWide_ToUtf8(text));
}
inline int NewGame(const char* name)
{
    calls.push_back(std::string("newGame:") + name);
    return newGameResult;
}
inline void StartLevelFile(const char* file)
{
    calls.push_back(std::string("startLevel:") + file);
}
inline void RequestCutsceneViewer()
{
    calls.push_back("cutscenes");
}
inline void RequestCredits()
{
    calls.push_back("credits");
}
inline void RequestMainMenu()
{
    calls.push_back("mainMenu");
}
inline void RequestPlay()
{
    calls.push_back("play");
}
inline int RestartLevel()
{
    calls.push_back("restart");
    return 1;
}
inline void PlayViewerCutscene(const char* path)
{
    calls.push_back(std::string("play:") + path);
}
// As the game's scan: the resource layer's list of available episodes is filled too.
inline int ScanEpisodes(ozGUIEpisode* episodes, int capacity)
{
    int n = 0;
    ozRes_numEpisodes = 0;
    for (const ozGUIEpisode& e : installed)
    {
        if (n < capacity) episodes[n++] = e;
        if (ozRes_numEpisodes < OZRES_MAX_EPISODES)
        {
            ozEpisodeInfo& info = ozRes_episodes[ozRes_numEpisodes++];
            info = ozEpisodeInfo{};
            std::snprintf(info.name, sizeof info.name, "%s", e.name);
            stdWide_SafeCopy(info.title, e.title, OZRES_TITLE_SIZE);
            info.type = e.type;
        }
    }
    return n;
}
inline int MountEpisode(const char* name)
{
    calls.push_back(std::string("mount:") + name);
    return 1;
}
inline int LoadEpisode()
{
    return 1;
}
inline int SequenceLevelCount()
{
    return static_cast<int>(sequence.size());
}
inline const char* SequenceLevel(int i)
{
    return sequence[static_cast<size_t>(i)].c_str();
}

inline ozGUIEpisode Episode(const char* name, const char16_t* title, int type)
{
    ozGUIEpisode e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    stdWide_SafeCopy(e.title, title, OZGUI_EPISODE_TITLE_SIZE);
    e.type = type;
    return e;
}

inline ozGUIGameServices Services()
{
    ozGUIGameServices s{};
    s.findText = FindText;
    s.errorBox = ErrorBox;
    s.newGame = NewGame;
    s.startLevelFile = StartLevelFile;
    s.requestCutsceneViewer = RequestCutsceneViewer;
    s.requestCredits = RequestCredits;
    s.requestMainMenu = RequestMainMenu;
    s.requestPlay = RequestPlay;
    s.restartLevel = RestartLevel;
    s.playViewerCutscene = PlayViewerCutscene;
    s.scanEpisodes = ScanEpisodes;
    s.mountEpisode = MountEpisode;
    s.loadEpisode = LoadEpisode;
    s.sequenceLevelCount = SequenceLevelCount;
    s.sequenceLevel = SequenceLevel;
    s.versionMajor = 1;
    s.versionMinor = 0;
    s.versionRelease = 'b';
    return s;
}

inline void WriteBitmap(const std::string& path, int width, int height, std::initializer_list<int> colors,
                        bool palette, int x = 0, int y = 0)
{
    tBitmap* bitmap = SolidBitmap(width, height, colors, x, y);
    if (palette)
    {
        bitmap->palette = stdImage_NewPalette();
        for (int i = 0; i < 256; ++i)
            bitmap->palette[i * 3] = bitmap->palette[i * 3 + 1] = bitmap->palette[i * 3 + 2] = static_cast<uint8_t>(i);
        bitmap->flags |= STDBITMAP_FLAG_PALETTE;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(stdBitmap_Write(path.c_str(), bitmap), 1) << path;
    stdBitmap_Free(bitmap);
}

// The force-power screen's pictures: its power buttons and where they stand.
constexpr int FORCE_COLOR = 120;
constexpr int STAR_COLOR = 140;
constexpr int METER_COLOR = 160;
struct ForcePicture
{
    const char* name;
    int bin, x, y;
};
constexpr ForcePicture FORCE_PICTURES[] = {
    {"foJump", 21, 220, 110},       {"foSpeed", 22, 220, 190},      {"foSeeing", 23, 380, 110},
    {"foPull", 24, 380, 190},       {"foHealth", 25, 100, 90},      {"foPersuasion", 26, 100, 135},
    {"foBlinding", 27, 100, 180},   {"foAbsorb", 28, 100, 225},     {"foProtection", 29, 100, 270},
    {"foThrow", 30, 500, 90},       {"foGrip", 31, 500, 135},       {"foThunderBolt", 32, 500, 180},
    {"foDestruction", 33, 500, 225}, {"foDeadlySight", 34, 500, 270},
};

// The menu data of a game folder.
inline void WriteMenuData(const TestFolder& folder)
{
    const char* fonts[] = {"small0", "small1", "med0",   "med1",    "med2",    "large0",
                           "large1", "large2", "FLFont0", "FLFont1", "FLFont2", "FLTitle"};
    std::filesystem::create_directories(folder.Path("ui/sft"));
    for (int i = 0; i < 12; ++i)
    {
        tFont* font = SolidFont(FONT_COLOR + i);
        const std::string path = folder.Path(std::string("ui/sft/") + fonts[i] + ".sft");
        ASSERT_EQ(stdFont_Write(path.c_str(), font), 1);
        stdFont_Free(font);
    }
    const char* backgrounds[] = {"bkMain",   "bkSingle", "bkMulti",       "bkSetup",      "bkEsc",
                                 "bkLoading", "bkFieldLog", nullptr,      nullptr,        "bkForce",
                                 "bkTally",  "bkBuildMulti", "bkBuildLoad"};
    for (int i = 0; i < 13; ++i)
        if (backgrounds[i])
            WriteBitmap(folder.Path(std::string("ui/bm/") + backgrounds[i] + ".bm"), 640, 480, {BACKGROUND_COLOR + i},
                        true);
    WriteBitmap(folder.Path("ui/bm/bkDialog.bm"), 400, 220, {BACKGROUND_COLOR + 7}, true, 120, 130);
    WriteBitmap(folder.Path("ui/bm/up15.bm"), 8, 8, {60, 61, 62}, false);
    WriteBitmap(folder.Path("ui/bm/down15.bm"), 8, 8, {63, 64, 65}, false);
    WriteBitmap(folder.Path("ui/bm/check.bm"), 10, 10, {66, 67}, false);
    const char* small[] = {"objectivescheck", "sliderThumb", "sliderBack",  "sliderBack200", "flOk",
                           "flRotLef",        "flRotRig",    "flRotUp",     "flRotDow",      "flPlus",
                           "flMinus",         "flTransLeft", "flTransRight", "flTransUp",    "flTransDown",
                           "flSpin",          "flReset",     "arrowLeft",   "arrowRight"};
    for (const char* name : small)
        WriteBitmap(folder.Path(std::string("ui/bm/") + name + ".bm"), 16, 16, {70, 71, 72}, false);
    // The force-power screen's buttons, each where its picture says and in a colour of its own
    // (FORCE_COLOR + its place in this list), its stars and level marks (frame f in colour STAR_COLOR +
    // f) and its meter.
    for (size_t i = 0; i < std::size(FORCE_PICTURES); ++i)
    {
        const ForcePicture& p = FORCE_PICTURES[i];
        const int c = FORCE_COLOR + static_cast<int>(i);
        WriteBitmap(folder.Path(std::string("ui/bm/") + p.name + ".bm"), 20, 20, {c, c, c}, false, p.x, p.y);
    }
    WriteBitmap(folder.Path("ui/bm/foStars.bm"), 10, 10,
                {STAR_COLOR, STAR_COLOR + 1, STAR_COLOR + 2, STAR_COLOR + 3, STAR_COLOR + 4, STAR_COLOR + 5,
                 STAR_COLOR + 6, STAR_COLOR + 7, STAR_COLOR + 8, STAR_COLOR + 9, STAR_COLOR + 10, STAR_COLOR + 11},
                false);
    WriteBitmap(folder.Path("ui/bm/forceMeter.bm"), 8, 16, {METER_COLOR}, false);
    WriteBitmap(folder.Path("ui/bm/forceMeterBack.bm"), 300, 16, {METER_COLOR + 1}, false);
}

// A game folder made current for the test, a user folder, and the GUI modules started in their order.
class GuiTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder game;
    ScopedEnv data{"XDG_DATA_HOME", game.Path("user").c_str()};
    std::filesystem::path here = std::filesystem::current_path();
    ozGUIGameServices services = Services();

    void SetUp() override
    {
        host.table.getTimeMs = platTest_TimeMs;
        platTest_UseVirtualClock(1, 10000);
        platTest_SetHeadless("dummy");
        platWindow_SetInstanceFolder(game.Path().c_str());
        WriteMenuData(game);
        std::filesystem::current_path(game.Path());
        Script::Reset();
        calls.clear();
        installed = {Episode("ep1", u"The First", 1)};
        ozRes_numEpisodes = 0; // nothing scanned yet, as at the program's start
        sequence.clear();
        newGameResult = 1;
        texts = {{"GUI_OK", u"OK"},         {"GUI_YES", u"Yes"},  {"GUI_NO", u"No"},
                 {"GUI_CANCEL", u"Cancel"}, {"GUI_EASY", u"Easy"}, {"GUI_MED", u"Medium"},
                 {"GUI_HARD", u"Hard"},     {"GUI_VERSION", u"v%d.%02d%c"},
                 {"ERR_NO_PLAYER_NAME", u"No name"}, {"ERR_BAD_PLAYER_NAME", u"Bad name"},
                 {"ERR_PLAYER_ALREADY_EXISTS", u"Exists"}, {"ERR_CANNOT_SET_PLAYER %s", u"Cannot set %s"},
                 {"GUI_CONFIRM_REMOVE_PLAYER", u"Remove %s?"}, {"ERR_CANNOT_LOAD_FILE %s", u"Cannot load %s"}};
        ozPlayer_name[0] = 0;
        ozPlayer_numSeen = 0;
        ozGUIMain_ResetFirstShowing();
        Script::startup = [this] { return StartGui(); };
        Script::shutdown = [] { StopGui(); };
    }
    void TearDown() override
    {
        std::filesystem::current_path(here);
        Script::Reset();
        ozGUI_SetGameServices(nullptr);
        platWindow_SetInstanceFolder(nullptr);
        platTest_UseVirtualClock(0, 0);
    }

    int StartGui()
    {
        ozGUI_SetGameServices(&services);
        if (!stdDisplay_Startup()) return 0;
        // The screens of the program's own start-up table, in its order.
        ozMain_StartScreens();
        return 1;
    }
    static void StopGui() { ozMain_StopScreens(); }

    void Steps(std::initializer_list<std::function<void()>> steps)
    {
        for (const auto& s : steps)
            Script::steps.push_back(s);
    }
    int Run(std::function<void()> body)
    {
        Script::body = std::move(body);
        return Script::Run();
    }
    // The same with the menu display open around the body, as the main menu has it for its screens.
    int RunInMenu(std::function<void()> body)
    {
        Script::body = [body]
        {
            ozGUI_OpenDisplay(ozGUI_bitmaps[OZGUI_BM_MAIN]->palette);
            body();
            ozGUI_CloseDisplay();
        };
        return Script::Run();
    }
    std::string Profile(const std::string& name)
    {
        return "user/orielzenith/player/" + name + "/" + name + ".plr";
    }
    void WriteProfile(const std::string& name, const std::string& text) { game.Write(Profile(name), text); }

    static tMenuElement* El(tMenuScreen* screen, int i) { return &screen->elements[i]; }
    static std::u16string Shown(const tMenuElement* e) { return e->text ? std::u16string(e->text) : u"(null)"; }
    // From here on every write of a file goes nowhere, as on a disk with no room left.
    void FillTheDisk()
    {
        host.table.fileWrite = [](stdFile_t, const void*, size_t) -> size_t { return 0; };
        texts["ERROR"] = u"Error";
        texts["ERR_CANNOT_WRITE_FILE %s"] = u"Cannot write %s";
    }
    // The title and the text of the message box on the screen.
    static std::u16string BoxText()
    {
        tMenuScreen* box = stdMenu_GetCurrentScreen();
        return box ? Shown(El(box, 0)) + u": " + Shown(El(box, 1)) : u"(no box)";
    }
    static std::vector<std::u16string> Rows(const tMenuElement* list)
    {
        std::vector<std::u16string> rows;
        for (const tMenuListItem* item = list->items; item && item->text; ++item)
            rows.emplace_back(item->text);
        return rows;
    }
    static void Centre(const tMenuElement* e) { Click(e->rect.x + e->rect.width / 2, e->rect.y + e->rect.height / 2); }
};
} // namespace guiKit
