// The hot keys over a recording control module, with the play display open headless; and the
// world-file section "oz".

#include "ozHotkeys.h"

#include "ozGame.h"
#include "ozMain.h"
#include "ozSection.h"
#include "ozStrings.h"

#include "gameTest.h"
#include "support/scopedEnv.h"
#include "support/testHost.h"

#include "stdDisplay.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::map<int, int> presses;
std::string messages;
int mapShown;
int saves;
int submode;
int saveAccepted = 1; // what the quick save request gives
int saveOutcome = 1;  // what the save's result hook gives: -1 pending, 1 written, 0 failed

std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

const tOzHotkeyHooks HOOKS = {
    [](int function, int* count) {
        *count = presses[function];
        presses[function] = 0;
        return *count;
    },
    [](vornThing*) { return 0; },
    [](vornThing*) { return 0; },
    [] { return submode; },
    [](const char16_t* description) {
        messages += "save(" + Narrow(description) + ") ";
        ++saves;
        return saveAccepted;
    },
    [] { return saveOutcome; },
    [](const char16_t* text) { messages += "show(" + Narrow(text) + ") "; },
    [](const char16_t* text) { messages += Narrow(text) + " "; },
    [] { return 0; },
    [] { messages += "chat "; },
    [] { return mapShown; },
    [] { messages += "camera "; },
    [] { return 1; },
    [] { messages += "score "; },
    [] { return u"Level One"; },
};

class Hotkeys : public ::testing::Test
{
protected:
    GameFolder game;
    ScopedEnv data{"XDG_DATA_HOME", game.Path("data").c_str()};
    TestHost host;
    uint8_t palette[768] = {};

    void SetUp() override
    {
        presses.clear();
        messages.clear();
        mapShown = 0;
        saves = 0;
        submode = 0;
        saveAccepted = 1;
        saveOutcome = 1;
        ozHotkeys_SetHooks(&HOOKS);
        // The play display alone, without the game's panels: a program run earlier in this process
        // leaves its link step's frame hooks, whose panels need the sample's fonts.
        ozGame_SetFrameHooks(nullptr);
        game.Write("ui/ozstrings.uni", "MSGS 2\n\"GAME_SCREENSIZE\" 0 \"Size %d\"\n\"GAME_GAMMA\" 0 \"Gamma %d\"\nEND\n");
        ozStrings_Startup();
        ozGame_SetDefaultSettings();
        tsRender_Startup(&host.table);
        ASSERT_EQ(ozGame_Startup(), 1);
        for (int i = 0; i < stdDisplay_numModes; ++i)
            if (stdDisplay_modes[i].format.width == 640 && stdDisplay_modes[i].format.colorFormat.bitsPerPixel == 8)
                ozDisplaySettings.modeIndex = i;
        ASSERT_EQ(ozGame_Open(palette), 1);
    }
    void TearDown() override
    {
        ozGame_Close();
        ozGame_Shutdown();
        stdDisplay_CloseAll();
        tsRender_Shutdown();
        ozHotkeys_SetHooks(nullptr);
        ozStrings_Shutdown();
    }
};

TEST_F(Hotkeys, ViewSizeGammaScreenshotAndTheRest)
{
    ozDisplaySettings.viewSize = 9;
    presses[OZHOTKEY_INCREASE] = 2;
    presses[OZHOTKEY_GAMMA] = 1;
    presses[OZHOTKEY_SCREENSHOT] = 2;
    EXPECT_EQ(ozHotkeys_Handle(nullptr, 0.02f), 0);
    // Two presses at 9: the second finds the full view and says so again.
    EXPECT_EQ(messages, "Size 10 Size 10 Gamma 1 GAME_SCREENSHOT ");
    EXPECT_EQ(ozDisplaySettings.viewSize, 10);
    EXPECT_EQ(ozGame_GetScreenshotNumber(), 1); // two presses, one picture
    EXPECT_TRUE(game.Exists("data/orielzenith/OSHOT000.PCX"));

    messages.clear();
    mapShown = 1; // the map zooms with the same keys
    presses[OZHOTKEY_DECREASE] = 3;
    presses[OZHOTKEY_TALK] = 1;
    presses[OZHOTKEY_TALLY] = 1;
    presses[OZHOTKEY_CAMERAMODE] = 2;
    presses[OZHOTKEY_GAMESAVE] = 1;
    ozHotkeys_Handle(nullptr, 0.02f);
    EXPECT_EQ(ozDisplaySettings.viewSize, 10);
    EXPECT_EQ(messages, "chat save(GUI_SLQUICKSAVE~Level One) camera GAME_EXTERNALCAM "
                        "camera GAME_EXTERNALCAM score ");
    mapShown = 0;
    messages.clear();
    presses[OZHOTKEY_DECREASE] = 1;
    ozHotkeys_Handle(nullptr, 0.02f);
    EXPECT_EQ(messages, "show(GUI_SLGAMEQUICKSAVED) Size 9 ");
}

// "Game quick-saved" is shown once the save is in place (the end of the tick that asked for it), the
// failure when the file could not be written or the request was refused, and nothing while it waits.
TEST_F(Hotkeys, TheQuickSaveTellsWhatBecameOfTheSave)
{
    struct Case
    {
        int accepted;
        std::vector<int> outcomes; // the result hook frame by frame after the request
        std::string shown;
    };
    const Case cases[] = {
        {1, {1}, "show(GUI_SLGAMEQUICKSAVED) "},
        {1, {-1, -1, 1}, "show(GUI_SLGAMEQUICKSAVED) "},
        {1, {0}, "show(ERR_CANNOT_SAVE_GAME) "},
        {1, {-1, 0}, "show(ERR_CANNOT_SAVE_GAME) "},
        {0, {}, "show(ERR_CANNOT_SAVE_GAME) "},
    };
    for (const Case& c : cases)
    {
        messages.clear();
        saveAccepted = c.accepted;
        presses[OZHOTKEY_GAMESAVE] = 1;
        ozHotkeys_Handle(nullptr, 0.02f);
        std::string shown = messages.substr(messages.find(')') + 2);
        for (int outcome : c.outcomes)
        {
            EXPECT_EQ(shown, "") << c.shown << ": nothing is told before the save is written";
            saveOutcome = outcome;
            messages.clear();
            ozHotkeys_Handle(nullptr, 0.02f);
            shown += messages;
        }
        EXPECT_EQ(shown, c.shown);
        messages.clear();
        ozHotkeys_Handle(nullptr, 0.02f);
        EXPECT_EQ(messages, "") << "told once";
    }
}

// The sample's own texts show the view size and the brightness with their numbers, never a bare word.
TEST_F(Hotkeys, TheSamplesTextsSayTheViewSizeAndTheBrightness)
{
    std::ifstream in(OZ_SAMPLE_DIR "/ui/ozstrings.uni");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    ozStrings_Shutdown();
    game.Write("ui/ozstrings.uni", text.str());
    ozStrings_Startup();
    ozDisplaySettings.viewSize = 5;
    ozDisplaySettings.gammaLevel = 0;
    presses[OZHOTKEY_DECREASE] = 1;
    presses[OZHOTKEY_GAMMA] = 1;
    ozHotkeys_Handle(nullptr, 0.02f);
    EXPECT_EQ(messages, "View size 4 Brightness 1 ");
}

// The quick save is refused only while the submode's bit 0 forbids saving; the other bits do not.
TEST_F(Hotkeys, TheQuickSaveKeyIsRefusedOnlyUnderTheNoSaveBit)
{
    for (const auto& [flags, saved] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 1}, std::pair{0x41, 0}, std::pair{0xFE, 1}})
    {
        submode = flags;
        saves = 0;
        presses[OZHOTKEY_GAMESAVE] = 1;
        ozHotkeys_Handle(nullptr, 0.02f);
        EXPECT_EQ(saves, saved) << flags;
    }
}

TEST(Section, AcceptsTheSectionAndReadsNothing)
{
    EXPECT_EQ(ozSection_Parse(nullptr, 0), 1);
    EXPECT_EQ(ozSection_Parse(nullptr, 1), 0);
}
} // namespace
