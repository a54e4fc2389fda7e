// The end-of-level tally and the objectives screen (the field log), over the local player's bins.

#include "guiKit.h"

#include "ozGUIObjectives.h"
#include "ozGUITally.h"
#include "ozPlayerChar.h"

#include "stdStrTable.h"
#include "vornPlayer.h"

#include <limits>

using namespace guiKit;

namespace
{
// Puts an empty player in place as the local one, so a test decides what the screens show by
// filling inventory bins.
class TallyScreens : public GuiTest
{
protected:
    vornPlayerInfo info{};
    int result = 0;

    void SetUp() override
    {
        GuiTest::SetUp();
        // The global points into this fixture, so TearDown clears it before the object goes away.
        vornPlayer_local = &info;
        ozPlayer_name[0] = 0;
        stdWide_SafeCopy(ozPlayer_name, u"Kyle", 32);
        texts["GUI_SECRETS_FOUND"] = u"Secrets:";
        texts["GUI_NO_SECRETS"] = u"none";
        // The key carries the rank number and a letter for the side, so rank 3 has one name on the
        // light side and another on the dark side.
        texts["RANK_3_L"] = u"Adept";
        texts["RANK_3_D"] = u"Zealot";
        texts["RANK_8_L"] = u"Paragon";
        texts["GUI_NO_OBJECTIVES"] = u"Nothing to do";
    }
    void TearDown() override
    {
        vornPlayer_local = nullptr;
        GuiTest::TearDown();
    }
    // Amounts are floats, so tests can also store fractions, negative numbers and NaN, which the
    // screens have to cope with.
    void Bin(int bin, float amount) { info.inventory[bin].amount = amount; }
    static tMenuScreen* Tally() { return ozGUITally_GetScreen(); }
    static tMenuElement* TallyEl(int i) { return El(Tally(), i); }
};

// The values count up from 0 in the order of the screen's elements; a name put in the middle would
// shift those after it.
enum : int
{
    T_NAME,
    T_RANK,
    T_SECRETS,
    T_STARS_TITLE,
    T_STARS,
    T_QUIT,
    T_OK
};

TEST_F(TallyScreens, TheTallyShowsNameRankSecretsAndTheStarsEarned)
{
    Bin(OZPLAYER_BIN_RANK, 3);
    Bin(OZPLAYER_BIN_EARNED, 3);
    Bin(OZGUITALLY_BIN_SECRETS_FOUND, 2);
    Bin(OZGUITALLY_BIN_SECRETS, 5);
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Tally());
               EXPECT_EQ(Shown(TallyEl(T_NAME)), u"Kyle");
               EXPECT_EQ(Shown(TallyEl(T_RANK)), u"Adept"); // 20 in single play: the light side
               EXPECT_EQ(Shown(TallyEl(T_SECRETS)), u"Secrets: 2/5");
               // Three stars of 10 x 10 side by side, the row centred at the element's top.
               const tRect& row = TallyEl(T_STARS)->rect;
               EXPECT_EQ(CountColor(row, STAR_COLOR), 300);
               // Three stars are 30 pixels wide, so centred on 320 they cover x from 305 to 334.
               // The probes take the row's top left and bottom right pixels and the first one
               // outside at 304.
               EXPECT_EQ(Pixel(320 - 15, row.y), STAR_COLOR);
               EXPECT_EQ(Pixel(320 + 14, row.y + 9), STAR_COLOR);
               EXPECT_NE(Pixel(320 - 16, row.y), STAR_COLOR);
               // The screen has 640 x 480 = 307200 pixels; the rest may be covered by texts and
               // stars.
               EXPECT_EQ(CountColor({0, 0, 640, 480}, BACKGROUND_COLOR + 10) > 200000, true);
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(RunInMenu([&] { result = ozGUITally_Show(); }), 0);
    EXPECT_EQ(result, 1);
}

TEST_F(TallyScreens, TheRowOfStarsHoldsWhatFits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each star is 100 pixels. At 10 pixels apiece, 64 fill the 640-pixel row, so a huge count
    // stops there. Fractions are cut, 2.9 giving two stars, while negative counts and NaN give
    // none; NaN needs care, since C++ does not define its conversion to an integer.
    const std::pair<float, int> cases[] = {{0, 0}, {-2, 0}, {nan, 0}, {1e9f, 64 * 100}, {2.9f, 200}};
    for (const auto& [earned, pixels] : cases)
    {
        Bin(OZPLAYER_BIN_EARNED, earned);
        Steps({[&]
               {
                   EXPECT_EQ(CountColor(TallyEl(T_STARS)->rect, STAR_COLOR), pixels) << earned;
                   Key(KEY_ENTER);
               }});
        RunInMenu([&] { result = ozGUITally_Show(); });
    }
}

TEST_F(TallyScreens, EscapeOnTheTallyAsksBeforeQuitting)
{
    // Both ways of quitting are tried: Escape opens the question and a second Escape answers No,
    // then the Quit button opens it again and Enter answers Yes. Only the confirmed one ends the
    // tally, with -1.
    Steps({[&] { Key(KEY_ESCAPE); },
           [&]
           {
               EXPECT_NE(stdMenu_GetCurrentScreen(), Tally()); // the Yes/No box
               Key(KEY_ESCAPE);                               // No
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Tally());
               Centre(TallyEl(T_QUIT));
           },
           [&] { Key(KEY_ENTER); }}); // Yes
    RunInMenu([&] { result = ozGUITally_Show(); });
    EXPECT_EQ(result, -1);
}

TEST_F(TallyScreens, TheSecretsLineAndTheRank)
{
    // This test opens no menu and calls the text functions directly, so it sets the services by
    // hand and takes them away again at the end.
    ozGUI_SetGameServices(&services);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float found, hidden;
        std::u16string text;
    };
    // The number of hidden secrets decides the form: zero, negative or NaN reads as none, even
    // with 3 found. Fractions are cut, so 1.9 of 3 shows as 1/3.
    for (const Case& c : {Case{0, 0, u"Secrets: none"}, Case{3, -1, u"Secrets: none"}, Case{0, nan, u"Secrets: none"},
                          Case{1.9f, 3, u"Secrets: 1/3"}, Case{0, 1, u"Secrets: 0/1"}})
    {
        Bin(OZGUITALLY_BIN_SECRETS_FOUND, c.found);
        Bin(OZGUITALLY_BIN_SECRETS, c.hidden);
        char16_t text[OZGUITALLY_TEXT_SIZE];
        ozGUITally_SecretsText(text);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    Bin(OZPLAYER_BIN_RANK, 3);
    EXPECT_EQ(std::u16string(ozGUITally_RankText(0.0f)), u"Adept");
    // A value below zero picks the dark side's name; zero itself still counts as light, as the
    // line above shows.
    EXPECT_EQ(std::u16string(ozGUITally_RankText(-0.5f)), u"Zealot");
    Bin(OZPLAYER_BIN_RANK, 1e9f); // past the ranks: the top one
    EXPECT_EQ(std::u16string(ozGUITally_RankText(1.0f)), u"Paragon");
    ozGUI_SetGameServices(nullptr);
}

// The field log ------------------------------------------------------------------------------------

enum : int
{
    O_HEADING,
    O_TITLE,
    O_GOALS,
    O_SECRETS,
    O_OK
};

class FieldLog : public TallyScreens
{
protected:
    // Static because the lambdas that hand the table out and free it capture nothing and so cannot
    // reach a member of the fixture.
    static inline tStrTable strings{};

    void SetUp() override
    {
        TallyScreens::SetUp();
        // The keys start at 5, not 0, so the tests have to set the first-text bin to match: with 5
        // there, goal 0 is GOAL_00005 and goal 1 is GOAL_00006.
        game.Write("goals.uni", "MSGS 4\n\"GOAL_00005\" 0 \"First\"\n\"GOAL_00006\" 0 \"Second\"\n"
                                "\"GOAL_00007\" 0 \"Third\"\n\"GOAL_00008\" 0 \"Fourth\"\nEND\n");
        services.scriptStrings = [] { return static_cast<const tStrTable*>(&strings); };
        Script::startup = [this]
        {
            // The table is loaded after the GUI is up, and either failure is reported as 0.
            // Shutdown goes the other way round, freeing the table before it stops the GUI.
            if (!StartGui()) return 0;
            return stdStrTable_Load(&strings, "goals.uni");
        };
        Script::shutdown = []
        {
            stdStrTable_Free(&strings);
            StopGui();
        };
    }
    static tMenuScreen* Screen() { return ozGUIObjectives_GetScreen(); }
};

// Goals shown stand one under the other, a hidden goal leaves no gap; each has its check mark (open or
// done) and a goal in the second face draws in font 10.
TEST_F(FieldLog, ShownGoalsStandWithoutGapsWithTheirMarks)
{
    Bin(OZGUIOBJECTIVES_BIN_FIRST_TEXT, 5);
    // The amount is a set of bits: 1 shows the goal, 2 marks it done and 4 picks the second face.
    // So 6 is done and in the second face but hidden, 3 is shown and done, and 5 is shown in the
    // second face.
    Bin(OZGUIOBJECTIVES_BIN_FIRST_GOAL + 0, 1);
    Bin(OZGUIOBJECTIVES_BIN_FIRST_GOAL + 1, 6); // not shown
    Bin(OZGUIOBJECTIVES_BIN_FIRST_GOAL + 2, 3); // done
    Bin(OZGUIOBJECTIVES_BIN_FIRST_GOAL + 3, 5); // second face
    Bin(OZGUITALLY_BIN_SECRETS, 0);
    Steps({[&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               EXPECT_EQ(Shown(El(Screen(), O_SECRETS)), u"Secrets: none");
               // The text of a goal is found by its number whether or not it is shown; goal 1 is
               // the hidden one here.
               EXPECT_EQ(std::u16string(ozGUIObjectives_GetGoalText(1)), u"Second");
               // Lines of 10 pixels, a line's height apart: at 110, 130 and 150.
               EXPECT_EQ(Pixel(75, 112), FONT_COLOR + 8);
               // The third goal takes the second line, since the hidden one uses up no space, and
               // the fourth follows at 150 in font 10. A gap would push it down to 170, where the
               // probe at 172 expects plain background.
               EXPECT_EQ(Pixel(75, 132), FONT_COLOR + 8);
               EXPECT_EQ(Pixel(75, 152), FONT_COLOR + 10);
               EXPECT_EQ(Pixel(75, 172), BACKGROUND_COLOR + 6);
               EXPECT_EQ(Pixel(75, 122), BACKGROUND_COLOR + 6);
               // The marks, centred on their lines at the element's left.
               EXPECT_EQ(Pixel(45, 115), 70);
               // Colour 70 is the open mark and 71 the done one, so only the middle line, the goal
               // with amount 3, shows 71.
               EXPECT_EQ(Pixel(45, 135), 71);
               EXPECT_EQ(Pixel(45, 155), 70);
               EXPECT_EQ(Pixel(45, 166), BACKGROUND_COLOR + 6);
               Key(KEY_ESCAPE);
           }});
    int shown = 0;
    EXPECT_EQ(RunInMenu([&] { shown = ozGUIObjectives_Show(); }), 0);
    EXPECT_EQ(shown, 1);
}

TEST_F(FieldLog, ALevelWithoutGoalsSaysSo)
{
    // Zero and NaN name no first text, and 90 leads to keys that the table does not hold. The
    // first goal's bin is set to shown, so it is the lack of a text that brings up the
    // no-objectives line.
    for (float first : {0.0f, std::numeric_limits<float>::quiet_NaN(), 90.0f})
    {
        Bin(OZGUIOBJECTIVES_BIN_FIRST_TEXT, first);
        Bin(OZGUIOBJECTIVES_BIN_FIRST_GOAL, 1);
        Steps({[&]
               {
                   EXPECT_EQ(Pixel(75, 112), FONT_COLOR + 8) << first; // the no-objectives line
                   // Counts the open mark's colour down the whole column where marks are drawn, so
                   // a stray mark beside any line would be caught.
                   EXPECT_EQ(CountColor({40, 100, 16, 300}, 70), 0) << first;
                   Centre(El(Screen(), O_OK));
               }});
        RunInMenu([&] { ozGUIObjectives_Show(); });
    }
}
} // namespace
