/*
 * Plays scripted keys and clicks into the setup menu and checks which page each one leads to, what
 * stays in the shared option globals and what reaches Kyle's profile. A test queues its steps
 * first and then opens a page through RunInMenu or Show; the steps run while that menu loop is
 * live, so the last of them has to leave it. Checks placed after the loop look at what the closed
 * menu left behind. Several tests then read the profile back, which tells a value that was saved
 * from one that merely stayed in memory.
 */
#include "setupKit.h"

using namespace setupKit;

namespace
{
// One tab number is looked up on different pages, for example TAB_CONTROLS on the setup, sound and
// gameplay screens, so these hold only while the pages number their tabs alike.
constexpr int TAB_GENERAL = 2, TAB_GAMEPLAY = 3, TAB_SOUND = 5, TAB_CONTROLS = 6, SUB_KEYBOARD = 7, SUB_MOUSE = 8;
constexpr int GENERAL_FULLSUB = 7, GENERAL_OK = 10, GENERAL_CANCEL = 11;
constexpr int GAMEPLAY_AUTOAIM = 7;
constexpr int CONTROLOPTIONS_FREELOOK = 11, CONTROLOPTIONS_ALWAYSRUN = 13;

class SetupMenu : public SetupTest
{
protected:
    void Show()
    {
        RunInMenu([] { ozGUISetup_Show(); });
    }
};

TEST_F(SetupMenu, TabsOpenPagesAndTheControlsPageLeavesTheWholeMenu)
{
    // The steps capture these locals by reference and run inside Show(), so the locals have to
    // live until it returns.
    tMenuScreen* setup = ozGUISetup_GetScreen();
    tMenuScreen* controls = ozGUISetup_GetControlsScreen();
    Steps({[&] { Centre(El(setup, TAB_GENERAL)); },
           [&]
           {
               tMenuScreen* general = ozGUIGeneral_GetScreen();
               EXPECT_EQ(stdMenu_GetCurrentScreen(), general);
               // The page's own tab is a label; the others stay live.
               EXPECT_EQ(El(general, TAB_GENERAL)->kind, STDMENU_TEXT);
               EXPECT_EQ(El(general, TAB_SOUND)->disabled, 0);
               // The strip holds 640 x 40 = 25600 pixels. Asking for more than 6400 in the setup
               // background's colour proves the picture is there and leaves room for the tabs
               // drawn over it.
               EXPECT_GT(CountColor({0, 0, 640, 40}, BACKGROUND_COLOR + OZGUI_BM_SETUP), 640 * 10);
               Key(KEY_ESCAPE);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), setup);
               Centre(El(setup, TAB_CONTROLS));
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), controls);
               Centre(El(controls, SUB_KEYBOARD));
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), ozGUIKeyboard_GetScreen());
               Key(KEY_ESCAPE);
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), controls);
               Key(KEY_ESCAPE); // leaves the whole menu, not only the controls page
           }});
    Show();
    EXPECT_EQ(stdMenu_loopDepth, 0);
    // An empty queue proves that the whole script ran. A menu that closed too early would skip the
    // remaining steps, and their checks would fail to run without a word.
    EXPECT_TRUE(Script::steps.empty());
}

TEST_F(SetupMenu, ATabOnAPageKeepsItsChangesAndOpensThatTabsPage)
{
    tMenuScreen* setup = ozGUISetup_GetScreen();
    tMenuScreen* controls = ozGUISetup_GetControlsScreen();
    // Taken before the menu opens. One click flips the box, so the later checks expect the
    // negation of this value.
    const int fullSubtitles = ozPlayer_options.fullSubtitles;
    // Each step checks the page the last click opened, then clicks the next tab.
    struct Hop
    {
        // A function, not a screen pointer, so the page is looked up when the step runs.
        tMenuScreen* (*on)();
        int tab;
    };
    const Hop hops[] = {
        {ozGUIGeneral_GetScreen, TAB_SOUND},      // a main page to a main page
        {ozGUISound_GetScreen, TAB_CONTROLS},     // a main page to the controls page
        {ozGUISetup_GetControlsScreen, SUB_MOUSE},
        {ozGUIMouse_GetScreen, SUB_KEYBOARD},     // a sub-page to a sub-page
        {ozGUIKeyboard_GetScreen, TAB_GAMEPLAY},  // a sub-page to a main page
        {ozGUIGameplay_GetScreen, TAB_CONTROLS},
    };
    std::vector<std::function<void()>> steps = {[&] { Centre(El(setup, TAB_GENERAL)); },
                                                [&]
                                                {
                                                    Centre(&ozGUIGeneral_GetScreen()->elements[GENERAL_FULLSUB]);
                                                }};
    // The first hop leaves the general page through a tab right after its box was clicked, with no
    // OK in between; that is the change whose survival is tested. Capturing h by reference works
    // because hops outlives Show().
    for (const Hop& h : hops)
        steps.push_back(
            [&h]
            {
                tMenuScreen* on = h.on();
                EXPECT_EQ(stdMenu_GetCurrentScreen(), on) << "before tab " << h.tab;
                Centre(El(on, h.tab));
            });
    steps.push_back(
        [&]
        {
            EXPECT_EQ(stdMenu_GetCurrentScreen(), controls);
            // What the general page's box was left with is kept, as OK keeps it.
            EXPECT_EQ(ozPlayer_options.fullSubtitles, !fullSubtitles);
            Key(KEY_ESCAPE);
        });
    for (auto& s : steps)
        Script::steps.push_back(std::move(s));
    Show();
    EXPECT_EQ(stdMenu_loopDepth, 0);
    EXPECT_TRUE(Script::steps.empty());
    // Loads the file into the globals again, so the next check sees the stored value and not the
    // one left in memory.
    ASSERT_EQ(ozPlayer_ReadPlayerFile(u"Kyle"), 1);
    EXPECT_EQ(ozPlayer_options.fullSubtitles, !fullSubtitles) << "written to the profile";
}

TEST_F(SetupMenu, ProfilePagesKeepOkAndForgetCancel)
{
    struct Case
    {
        const char* name;
        int (*show)();
        tMenuScreen* (*screen)();
        tMenuElement* (*box)();
        // Gives 0 or 1 for each page, so it can be compared with the box's value and negated. The
        // control flag is a bit in a word and is turned into 0 or 1 for that reason.
        int (*read)();
    };
    const Case cases[] = {
        {"general", ozGUIGeneral_Show, ozGUIGeneral_GetScreen,
         [] { return &ozGUIGeneral_GetScreen()->elements[GENERAL_FULLSUB]; }, [] { return ozPlayer_options.fullSubtitles; }},
        {"gameplay", ozGUIGameplay_Show, ozGUIGameplay_GetScreen,
         [] { return &ozGUIGameplay_GetScreen()->elements[GAMEPLAY_AUTOAIM]; }, [] { return vornWeapon_options.autoAim; }},
        {"control options", ozGUIControlOptions_Show, ozGUIControlOptions_GetScreen,
         [] { return &ozGUIControlOptions_GetScreen()->elements[CONTROLOPTIONS_ALWAYSRUN]; },
         [] { return (vornControl_flags & VORNCONTROL_ALWAYS_RUN) ? 1 : 0; }},
    };
    for (const Case& c : cases)
    {
        // Cancel goes first and must leave the setting alone; the OK pass then flips it.
        for (const bool ok : {false, true})
        {
            // Neither start value is a valid outcome: a page returns 1 or -1, and a box holds 0 or
            // 1. The setting is read inside the step, when the page is already up.
            int before = -1, result = 0;
            Steps({[&]
                   {
                       EXPECT_EQ(stdMenu_GetCurrentScreen(), c.screen()) << c.name;
                       before = c.read();
                       EXPECT_EQ(c.box()->value, before) << c.name;
                       Centre(c.box());
                   },
                   [&] { Key(ok ? KEY_ENTER : KEY_ESCAPE); }});
            RunInMenu([&] { result = c.show(); });
            EXPECT_EQ(result, ok ? 1 : -1) << c.name;
            EXPECT_EQ(c.read(), ok ? !before : before) << c.name;
            // What OK stored is what the profile gives back.
            const int shown = c.read();
            ASSERT_EQ(ozPlayer_ReadPlayerFile(u"Kyle"), 1);
            EXPECT_EQ(c.read(), shown) << c.name;
        }
    }
}

TEST_F(SetupMenu, GameplayWordsAreRebuiltFromTheirBoxes)
{
    // Multiplayer auto-pickup off while "no danger" stays on stores 2; bits the page does not show go.
    Steps({[] { Centre(ozGUIGameplay_GetOptionBox(0, 1)); },
           [] { Centre(ozGUIGameplay_GetOptionBox(2, 1)); },
           [] { Centre(ozGUIGameplay_GetOptionBox(3, 1)); },
           [] { Key(KEY_ENTER); }});
    int result = 0;
    RunInMenu(
        [&]
        {
            // Set inside the callback, right before the page opens. The word starts as 15 + 64;
            // the three clicks take away 1, 4 and 8, which leaves 2, and the 64 has no box and is
            // dropped. None of the clicks touches autoSwitch, so 3 + 16 comes back as 3.
            vornWeapon_options.multiAutoPickup = 15 | 64;
            vornWeapon_options.autoSwitch = 3 | 16;
            result = ozGUIGameplay_Show();
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(vornWeapon_options.multiAutoPickup, 2);
    EXPECT_EQ(vornWeapon_options.autoSwitch, 3);
    // The line end in the search text keeps a longer number such as 20 from matching.
    EXPECT_NE(KylesProfile().find("multiAutoPickup 2\n"), std::string::npos);
}

TEST_F(SetupMenu, ControlOptionsRewriteOnlyTheLowByte)
{
    Steps({[] { Centre(&ozGUIControlOptions_GetScreen()->elements[CONTROLOPTIONS_FREELOOK]); },
           [] { Key(KEY_ENTER); }});
    RunInMenu(
        []
        {
            // The mouse-look bit is set, so the box starts ticked and the click clears it. The
            // bits of 0x1200 lie above the low byte and must survive, unlike the unknown bits on
            // the gameplay page.
            vornControl_flags = 0x1200 | VORNCONTROL_ALWAYS_MLOOK;
            ozGUIControlOptions_Show();
        });
    EXPECT_EQ(vornControl_flags, 0x1200u);
}

TEST_F(SetupMenu, AProfileIsReplacedOnlyWhenWhollyWritten)
{
    std::string good, after;
    RunInMenu(
        [&]
        {
            ozPlayer_options.fullSubtitles = 1;
            ozPlayer_WritePlayerFile(u"Kyle");
            good = KylesProfile();
            // A block that cannot be written leaves the profile as it was.
            ozPlayerEngineHooks failing = PLAYER_HOOKS;
            failing.writeBindings = [] { return 0; };
            ozPlayer_SetEngineHooks(&failing);
            // Differs from the stored 1, so a profile replaced by the failed write would no longer
            // equal the good copy.
            ozPlayer_options.fullSubtitles = 0;
            ozPlayer_WritePlayerFile(u"Kyle");
            after = KylesProfile();
            // The failing hooks are a local of this callback, so the normal ones go back before it
            // ends.
            ozPlayer_SetEngineHooks(&PLAYER_HOOKS);
        });
    // Checked first, because two empty strings would also compare equal below.
    EXPECT_NE(good.find("fullsubtitles 1\n"), std::string::npos);
    EXPECT_EQ(after, good);
    EXPECT_FALSE(std::filesystem::exists(game.Path(Profile("Kyle") + ".tmp")));
}
} // namespace
