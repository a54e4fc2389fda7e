#include "guiKit.h"

#include "stdRegistry.h"

#include "platSettings.h"

#include <cstring>

using namespace guiKit;

namespace
{
class GuiCore : public GuiTest
{
};

TEST_F(GuiCore, DisplayOpensOnceAndClosesWithTheLastClose)
{
    Run([]
        {
            const uint8_t* palette = ozGUI_bitmaps[OZGUI_BM_MAIN]->palette;
            ozGUI_CloseDisplay(); // without an open: nothing
            EXPECT_FALSE(ozGUI_IsDisplayOpen());
            EXPECT_EQ(ozGUI_OpenDisplay(palette), 1);
            EXPECT_EQ(ozGUI_OpenDisplay(palette), 0);
            EXPECT_NE(stdMenu_GetDrawBuffer(), nullptr);
            EXPECT_EQ(stdDisplay_mode->format.width, 640);
            EXPECT_EQ(stdDisplay_mode->format.colorFormat.bitsPerPixel, 8);
            EXPECT_EQ(stdDisplay_device->kind, STDDISPLAY_DEVICE_FULLSCREEN);
            ozGUI_CloseDisplay();
            EXPECT_TRUE(ozGUI_IsDisplayOpen());
            ozGUI_CloseDisplay();
            EXPECT_FALSE(ozGUI_IsDisplayOpen());
            EXPECT_EQ(stdMenu_GetDrawBuffer(), nullptr);
        });
}

TEST_F(GuiCore, WindowGuiAsksForTheWindowedDevice)
{
    services.windowGUI = 1;
    Run([]
        {
            EXPECT_EQ(ozGUI_OpenDisplay(ozGUI_bitmaps[OZGUI_BM_MAIN]->palette), 1);
            EXPECT_EQ(stdDisplay_device->kind, STDDISPLAY_DEVICE_WINDOWED);
            ozGUI_CloseDisplay();
        });
}

TEST_F(GuiCore, LocalisingKeepsKeysWithoutTextAndSelectTabHighlightsOne)
{
    tMenuElement elements[] = {
        {.kind = STDMENU_TEXTBUTTON, .id = 5, .font = 2, .textKey = "GUI_OK", .hintKey = "GUI_YES"},
        {.kind = STDMENU_TEXTBUTTON, .id = 6, .font = 2, .textKey = "GUI_NOSUCHKEY"},
        {.kind = STDMENU_TEXT, .id = 7, .font = 0, .textKey = ""},
        {.kind = STDMENU_LISTBOX, .id = 8, .textKey = "GUI_OK"},
        {.kind = STDMENU_END},
    };
    Run([&]
        {
            tMenuScreen screen{};
            ozGUI_InitScreen(&screen, elements, -1);
            ozGUI_LocaliseScreen(&screen, ozGUI_bitmaps[OZGUI_BM_SINGLE]);
            EXPECT_EQ(screen.background, ozGUI_bitmaps[OZGUI_BM_SINGLE]->frames[0]);
            EXPECT_EQ(screen.palette, ozGUI_bitmaps[OZGUI_BM_SINGLE]->palette);
            EXPECT_EQ(Shown(&elements[0]), u"OK");
            EXPECT_EQ(std::u16string(elements[0].hint), u"Yes");
            EXPECT_EQ(Shown(&elements[1]), u"GUI_NOSUCHKEY");
            EXPECT_EQ(elements[2].text, nullptr);
            EXPECT_EQ(elements[3].text, nullptr); // list items are never localised this way

            screen.hovered = &elements[0];
            ozGUI_SelectTab(&screen, 5, 7, 6);
            EXPECT_EQ(elements[1].kind, STDMENU_TEXT);
            EXPECT_EQ(elements[1].font, 3);
            EXPECT_EQ(elements[0].kind, STDMENU_TEXTBUTTON);
            EXPECT_EQ(elements[2].kind, STDMENU_TEXTBUTTON); // in the range: a plain tab
            EXPECT_EQ(elements[3].kind, STDMENU_LISTBOX);    // outside it: untouched
            EXPECT_EQ(screen.hovered, nullptr);
            ozGUI_SelectTab(&screen, 5, 6, 9);
            EXPECT_EQ(elements[1].kind, STDMENU_TEXTBUTTON);
            EXPECT_EQ(elements[1].font, 2);
        });
}

TEST_F(GuiCore, ThePlayerShortNameIsKeptInTheSettings)
{
    const std::string file = game.Path("settings");
    platSettings_SetFile(file.c_str());
    stdRegistry_Startup();
    ASSERT_EQ(stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "Software\\Test", "0.1"), 1);
    stdWide_SafeCopy(ozPlayer_name, u"Kyle", OZPLAYER_NAME_SIZE);
    Run([] {});
    ozPlayer_name[0] = 0;
    Run([] { EXPECT_EQ(std::u16string(ozPlayer_name), u"Kyle"); });
    char stored[32] = "";
    EXPECT_EQ(stdRegistry_ReadString("playerShortName", stored, sizeof stored, nullptr), 1);
    EXPECT_STREQ(stored, "Kyle");
    stdRegistry_Close();
    stdRegistry_Shutdown();
    platSettings_SetFile(nullptr);
}

TEST_F(GuiCore, MessageBoxesOpenTheDisplayForThemselvesAndAnswerByKey)
{
    int answers[3] = {-5, -5, -5};
    Steps({[] {
               EXPECT_TRUE(ozGUI_IsDisplayOpen());
               // The box over the screen: its frame and its texts.
               EXPECT_GT(CountColor({130, 140, 390, 40}, BACKGROUND_COLOR + 7), 1000);
               EXPECT_GT(CountColor({130, 140, 390, 40}, FONT_COLOR + 2), 100);
               Key(KEY_ESCAPE); // the OK box: Escape is OK
           },
           [] { Key(KEY_ESCAPE); }, // Yes/No: No
           [] { Key(KEY_ENTER); },  // Yes
           [] { stdMenu_abortLoops = 1; }});
    Run([&]
        {
            ozGUIDialog_Ok(u"Title", u"Text");
            EXPECT_FALSE(ozGUI_IsDisplayOpen());
            answers[0] = ozGUIDialog_YesNo(u"Sure", u"Really?");
            answers[1] = ozGUIDialog_YesNo(u"Sure", u"Really?");
            answers[2] = ozGUIDialog_YesNo(u"Sure", u"Really?");
            stdMenu_abortLoops = 0;
        });
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 1);
    EXPECT_EQ(answers[2], 0); // a forced close
}

// A box that opens the display for itself (a level that failed to load) starts from a clear screen,
// not from what the loading screen left in the draw buffer.
TEST_F(GuiCore, ABoxAfterTheLoadingScreenIsDrawnOnAClearScreen)
{
    texts["LEVEL1"] = u"The Level";
    Steps({[]
           {
               EXPECT_EQ(CountColor({250, 50, 390, 80}, FONT_COLOR + 2), 0);
               EXPECT_GT(CountColor({130, 140, 390, 40}, FONT_COLOR + 2), 100);
               Key(KEY_ESCAPE);
           }});
    Run(
        []
        {
            ozGUITitle_ShowLoading("level1.ozl", u"Given");
            EXPECT_GT(CountColor({250, 50, 390, 80}, FONT_COLOR + 2), 0);
            ozGUITitle_Close();
            ozGUIDialog_Ok(u"Title", u"Text");
        });
}

TEST_F(GuiCore, TitleProgressAndLevelTexts)
{
    texts["LEVEL1"] = u"The Level";
    Run([]
        {
            ozGUITitle_ShowVersion();
            EXPECT_EQ(ozGUITitle_GetMode(), OZGUITITLE_MODE_TITLE);
            EXPECT_EQ(stdMenu_GetCurrentScreen()->elements[4].text, std::u16string(u"v1.00b"));
            ozGUITitle_LoadProgress(59.5f);
            EXPECT_EQ(ozGUITitle_GetBarValue(), 5); // never below 5
            ozGUITitle_LoadProgress(70.0f);
            EXPECT_EQ(ozGUITitle_GetBarValue(), 50);
            // The bar: outline, then (200 - 6) * 50 / 100 = 97 pixels of fill colour per row.
            EXPECT_EQ(CountColor({220, 240, 200, 20}, 225), 97 * 14);
            ozGUITitle_LoadProgress(70.9f); // the same whole percent: nothing changes
            EXPECT_EQ(ozGUITitle_GetBarValue(), 50);
            ozGUITitle_LoadProgress(90.0f);
            EXPECT_EQ(ozGUITitle_GetBarValue(), 100); // clamped when drawn
            ozGUITitle_Close();
            EXPECT_FALSE(ozGUI_IsDisplayOpen());
            EXPECT_EQ(stdMenu_GetCurrentScreen(), nullptr);

            ozGUITitle_ShowLoading("ozl\\level1.ozl", nullptr);
            EXPECT_EQ(stdMenu_GetCurrentScreen()->elements[0].text, std::u16string(u"The Level"));
            ozGUITitle_LoadProgress(70.0f);
            EXPECT_EQ(ozGUITitle_GetBarValue(), 70);
            ozGUITitle_Close();
            ozGUITitle_ShowLoading("level1.ozl", u"Given");
            EXPECT_EQ(stdMenu_GetCurrentScreen()->elements[0].text, std::u16string(u"Given"));
            ozGUITitle_Close();
        });
    EXPECT_EQ(std::u16string(ozGUITitle_GetLevelText(nullptr, "episode\\x\\unknown.ozl")), u"UNKNOWN");
    EXPECT_EQ(ozGUITitle_GetTextLine(0), nullptr);
}

TEST_F(GuiCore, LevelTextLinesComeFromTheScriptStrings)
{
    game.Write("strings.uni", "MSGS 3\n\"LVL_TEXT_00\" 0 \"First line\"\n\"LVL_TEXT_02\" 0 \"^Third\"\n"
                              "\"LVL\" 0 \"Level title\"\nEND\n");
    tStrTable table{};
    ASSERT_TRUE(stdStrTable_Load(&table, "strings.uni"));
    EXPECT_EQ(std::u16string(ozGUITitle_GetLevelText(&table, "lvl.ozl")), u"Level title");
    EXPECT_EQ(std::u16string(ozGUITitle_GetTextLine(0)), u"First line");
    EXPECT_EQ(ozGUITitle_GetTextLine(1), nullptr);
    EXPECT_EQ(std::u16string(ozGUITitle_GetTextLine(2)), u"^Third");
    stdStrTable_Free(&table);
    char text[] = "abc-Z9";
    ozGUITitle_UpperCase(text);
    EXPECT_STREQ(text, "ABC-Z9");
}

TEST_F(GuiCore, AMissingMenuFileIsFatal)
{
    std::filesystem::remove(game.Path("ui/bm/check.bm"));
    EXPECT_EXIT(
        {
            ozGUI_SetGameServices(&services);
            ozGUI_Startup();
        },
        testing::ExitedWithCode(1), "");
}
} // namespace

// The menus take the display as they find it where they can: another device is closed and the menu
// device opened in its place; on the menu device a 640 x 480 x 8 mode set for page flipping is kept
// (its picture and palette stay), any other mode is set again (the back buffer is cleared and the
// menus' palette shown).
TEST_F(GuiCore, TheMenuDisplayReopensAnotherDeviceAndKeepsAModeItCanUse)
{
    struct Case
    {
        const char* name;
        int startWindowed;  // the device open before: the windowed one, else the menu (full-screen) one
        int startPageFlip;  // the page-flip option of the 640 x 480 x 8 mode set before
        bool kept;          // the mode found stays as it was
    };
    const Case cases[] = {
        {"another device", 1, 1, false},
        {"the menu device, page flipped", 0, 1, true},
        {"the menu device, not page flipped", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Run([&]
            {
                const uint8_t* menuPalette = ozGUI_bitmaps[OZGUI_BM_MAIN]->palette;
                uint8_t before[768];
                for (int i = 0; i < 768; ++i)
                    before[i] = static_cast<uint8_t>(menuPalette[i] ^ 0x5A);
                tDisplayDeviceCriteria windowed = {1, 0, 0, 1, 0}, fullScreen = {1, 0, 0, 1, 1};
                const int startDevice = stdDisplay_FindDevice(c.startWindowed ? &windowed : &fullScreen);
                if (stdDisplay_deviceOpen) stdDisplay_CloseDevice();
                ASSERT_EQ(stdDisplay_OpenDevice(startDevice), 1);
                tVideoMode wanted{};
                wanted.aspect = 1.0f;
                wanted.format.width = 640;
                wanted.format.height = 480;
                wanted.format.colorFormat.bitsPerPixel = 8;
                ASSERT_EQ(stdDisplay_SetMode(stdDisplay_FindMode(&wanted, stdDisplay_modes, stdDisplay_numModes), before,
                                             c.startPageFlip),
                          1);
                stdDisplay_VBufferFill(&stdDisplay_backBuffer, 77, nullptr);

                EXPECT_EQ(ozGUI_OpenDisplay(menuPalette), 1);
                EXPECT_EQ(stdDisplay_device->kind, STDDISPLAY_DEVICE_FULLSCREEN);
                EXPECT_EQ(stdDisplay_pageFlip, 1);
                ASSERT_EQ(stdDisplay_VBufferLock(&stdDisplay_backBuffer), 1);
                const int corner = stdDisplay_backBuffer.pixels[0];
                stdDisplay_VBufferUnlock(&stdDisplay_backBuffer);
                EXPECT_EQ(corner, c.kept ? 77 : 0);
                EXPECT_EQ(std::memcmp(stdDisplay_GetPalette(), c.kept ? before : menuPalette, 768), 0);
                ozGUI_CloseDisplay();
            });
    }
}

// A setup page's tab row only shows where the player is: the five page tabs (elements 2 to 6) and,
// on the control pages, the four control tabs after them (7 to 10) are disabled; nothing else is.
TEST_F(GuiCore, DisablingTabsTouchesOnlyTheTabRows)
{
    for (int withControlTabs : {0, 1})
    {
        SCOPED_TRACE(withControlTabs);
        tMenuElement elements[13] = {};
        tMenuScreen screen{};
        screen.elements = elements;
        ozGUI_DisableTabs(&screen, withControlTabs);
        const int last = withControlTabs ? 10 : 6;
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(elements[i].disabled, i >= 2 && i <= last ? 1 : 0) << "element " << i;
    }
}
