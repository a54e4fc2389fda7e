// The force-power screen in its four uses: spending the level's stars, a decision point converting
// the forsaken side's powers, looking from the escape menu, and a character's powers in rank mode.

#include "guiKit.h"

#include "ozGUIForce.h"
#include "ozPlayerChar.h"

#include "vornPlayer.h"

using namespace guiKit;

namespace
{
class ForceScreen : public GuiTest
{
protected:
    vornPlayerInfo info{};
    int result = 0;
    int path = -5;

    void SetUp() override
    {
        GuiTest::SetUp();
        vornPlayer_local = &info;
        stdWide_SafeCopy(ozPlayer_name, u"Kyle", 32);
        texts["RANK_2_L"] = u"Apprentice";
        texts["GUI_PATH_DARK"] = u"The dark path";
        texts["GUI_PATH_LIGHT"] = u"The light path";
        texts["GUI_NO_STARS"] = u"No stars";
    }
    void TearDown() override
    {
        vornPlayer_local = nullptr;
        GuiTest::TearDown();
    }
    void Bin(int bin, float amount) { info.inventory[bin].amount = amount; }
    float Bin(int bin) const { return info.inventory[bin].amount; }
    void Open(std::initializer_list<int> bins)
    {
        for (int bin : bins)
            info.inventory[bin].flags |= OZPLAYER_POWER_OPEN;
    }
    static tMenuScreen* Screen() { return ozGUIForce_GetScreen(); }
    static tMenuElement* Button(int bin) { return ozGUIForce_GetPowerButton(bin); }
    int Show(int spend, int rankMode, int decision, const char16_t* title, int quitShown)
    {
        return RunInMenu([=, this]
                         { result = ozGUIForce_Show(spend, rankMode, decision, title, decision ? &path : nullptr, quitShown); });
    }
    // The colour of a power's level mark where the star row draws it.
    static int MarkColor(int bin, int level)
    {
        int frame = 0, x = 0, y = 0;
        if (!ozGUIForce_GetLevelMark(bin, level, &frame, &x, &y)) return -1;
        return Pixel(x + 2, y + 2) == STAR_COLOR + frame ? frame : -2;
    }
};

// The level end: the earned stars join the spare ones; a click buys a level for a star; a power at 4
// ignores clicks; the marks show each level beside its picture; Reset restores the opening exactly.
TEST_F(ForceScreen, TheLevelEndSpendsTheStars)
{
    Bin(OZPLAYER_BIN_EARNED, 2);
    Bin(OZPLAYER_BIN_STARS, 1);
    Bin(21, 4);
    Open({21, 25, 30});
    Steps({[&]
           {
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 3.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_EARNED), 0.0f);
               EXPECT_EQ(Shown(El(Screen(), 1)), u"Kyle");
               EXPECT_EQ(Button(21)->visible + Button(25)->visible + Button(30)->visible, 3);
               EXPECT_EQ(Button(22)->visible + Button(29)->visible + Button(34)->visible, 0);
               // Where its picture says.
               EXPECT_EQ(Button(25)->rect.x, 100);
               EXPECT_EQ(Pixel(105, 95), FORCE_COLOR + 4);
               EXPECT_EQ(CountColor({0, 390, 640, 30}, STAR_COLOR), 300);
               // Meter: 100 - 20 in single play.
               EXPECT_EQ(ozGUIForce_GetMeter()->value, 80);
               Centre(Button(25));
           },
           [&] { Centre(Button(25)); },
           [&] { Centre(Button(30)); },
           [&]
           {
               EXPECT_EQ(Bin(25), 2.0f);
               EXPECT_EQ(Bin(30), 1.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 0.0f);
               EXPECT_EQ(ozGUIForce_GetMeter()->value, 100 - 26); // 12.5 - 6.25 + 20
               // A light mark to the left of a picture left of the middle, a dark one to the right.
               EXPECT_EQ(MarkColor(25, 2), 4 + 1);
               EXPECT_EQ(MarkColor(30, 1), 8 + 0);
               EXPECT_EQ(MarkColor(21, 4), 3);
               EXPECT_EQ(CountColor({0, 390, 640, 30}, STAR_COLOR), 0); // no stars left: the text
               Centre(Button(25)); // no star left: nothing
           },
           [&]
           {
               EXPECT_EQ(Bin(25), 2.0f);
               Bin(OZPLAYER_BIN_STARS, 1);
               Centre(Button(21)); // at 4 already
           },
           [&]
           {
               EXPECT_EQ(Bin(21), 4.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 1.0f);
               Centre(El(Screen(), 3 + 14 + 1)); // Reset
           },
           [&]
           {
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 3.0f);
               EXPECT_EQ(Bin(25), 0.0f);
               EXPECT_EQ(Bin(30), 0.0f);
               EXPECT_EQ(Bin(21), 4.0f);
               EXPECT_EQ(ozGUIForce_GetMeter()->value, 80);
               Key(KEY_ENTER);
           }});
    EXPECT_EQ(Show(1, 0, 0, nullptr, 1), 0);
    EXPECT_EQ(result, 1);
}

// A dark decision with two light powers at 2 and 1: three stars come back one a second, and the side
// is stored at the step after the last.
TEST_F(ForceScreen, ADarkDecisionConvertsTheLightPowersOneASecond)
{
    Bin(25, 2);
    Bin(26, 1);
    Bin(30, 4);
    Bin(31, 4);
    Bin(OZPLAYER_BIN_EARNED, 5);
    Open({25, 26, 30, 31});
    Steps({[&]
           {
               // The first step came at the screen's first idle call.
               EXPECT_EQ(Shown(El(Screen(), 2)), u"The dark path");
               EXPECT_EQ(ozGUIForce_GetConvertingPath(), 2);
               EXPECT_EQ(Bin(25), 1.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 1.0f);
               EXPECT_EQ(Button(25)->visible, 0); // no longer open
               platTest_AdvanceClock(1000);
           },
           [&]
           {
               EXPECT_EQ(Bin(25), 1.0f); // not past the second yet
               platTest_AdvanceClock(1);
           },
           [&]
           {
               EXPECT_EQ(Bin(25), 0.0f);
               EXPECT_EQ(Bin(26), 1.0f);
               platTest_AdvanceClock(1001);
           },
           [&]
           {
               EXPECT_EQ(Bin(26), 0.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 3.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_SIDE), 0.0f);
               platTest_AdvanceClock(1001);
           },
           [&]
           {
               EXPECT_EQ(Bin(OZPLAYER_BIN_SIDE), 2.0f);
               EXPECT_EQ(ozGUIForce_GetConvertingPath(), 0);
               EXPECT_EQ(ozGUIForce_GetMeter()->value, 200);
               EXPECT_EQ(Bin(34), 0.0f); // light powers were held: the dark path is not committed
               Key(KEY_ENTER);
           }});
    Show(0, 0, 1, nullptr, 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, 0);
    EXPECT_EQ(Bin(OZPLAYER_BIN_EARNED), 5.0f); // a decision spends nothing
}

TEST_F(ForceScreen, ACommittedPathGrantsItsTopPower)
{
    struct Case
    {
        int power, top, side, path;
    };
    for (const Case& c : {Case{30, 34, 2, 0}, Case{25, 29, 1, 1}})
    {
        for (auto& slot : info.inventory)
            slot = {};
        Bin(c.power, 4);
        Steps({[&]
               {
                   EXPECT_EQ(Bin(c.top), 4.0f);
                   EXPECT_TRUE(info.inventory[c.top].flags & OZPLAYER_POWER_OPEN);
               },
               [&]
               {
                   // Nothing of the other side to convert: the side is stored at the first step.
                   EXPECT_EQ(Bin(OZPLAYER_BIN_SIDE), static_cast<float>(c.side));
                   EXPECT_EQ(Bin(c.power), 4.0f);
                   Key(KEY_ENTER);
               }});
        Show(0, 0, 1, nullptr, 1);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(ForceScreen, QuittingAsksFirst)
{
    Steps({[&] { Key(KEY_ESCAPE); },
           [&]
           {
               EXPECT_NE(stdMenu_GetCurrentScreen(), Screen());
               Key(KEY_ESCAPE); // No
           },
           [&]
           {
               EXPECT_EQ(stdMenu_GetCurrentScreen(), Screen());
               Key(KEY_ESCAPE);
           },
           [&] { Key(KEY_ENTER); }}); // Yes
    Show(1, 0, 0, nullptr, 1);
    EXPECT_EQ(result, -1);
}

// From the escape menu the screen is only looked at: no Reset, no Quit, clicks buy nothing.
TEST_F(ForceScreen, TheEscapeMenuOnlyShowsThePowers)
{
    Bin(OZPLAYER_BIN_STARS, 2);
    Bin(OZPLAYER_BIN_EARNED, 3); // the level's, for its tally: not moved by looking
    Open({22});
    Steps({[&]
           {
               EXPECT_EQ(El(Screen(), 3 + 14 + 1)->visible, 0);
               EXPECT_EQ(El(Screen(), 3 + 14 + 2)->visible, 0);
               Centre(Button(22));
           },
           [&]
           {
               EXPECT_EQ(Bin(22), 0.0f);
               Key(KEY_ESCAPE);
           }});
    Show(0, 0, 0, nullptr, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 2.0f);
    EXPECT_EQ(Bin(OZPLAYER_BIN_EARNED), 3.0f);
}

// The character editor: the rank opens its powers; a click on a power at 4, or with no star left,
// gives back its stars; the top power follows a whole side; the stars are gone after.
TEST_F(ForceScreen, RankModeRefundsAndGrantsTheTopPower)
{
    Bin(OZPLAYER_BIN_RANK, 8);
    for (int bin = 25; bin <= 28; ++bin)
        Bin(bin, 4);
    Bin(21, 1);
    Bin(OZPLAYER_BIN_EARNED, 3);
    Steps({[&]
           {
               EXPECT_EQ(Shown(El(Screen(), 1)), u"Jan");
               EXPECT_EQ(Button(29)->visible, 0); // a neutral power held: no top power
               EXPECT_EQ(Button(30)->visible, 0); // the dark side closed from rank 7 on
               EXPECT_EQ(Button(21)->visible, 1);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 3.0f);
               Centre(Button(21)); // a star left: bought
           },
           [&]
           {
               EXPECT_EQ(Bin(21), 2.0f);
               Bin(OZPLAYER_BIN_STARS, 0);
               Centre(Button(21)); // no star left: its two come back
           },
           [&]
           {
               EXPECT_EQ(Bin(21), 0.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 2.0f);
               EXPECT_EQ(Bin(29), 4.0f);
               EXPECT_EQ(Button(29)->visible, 1);
               Centre(Button(26)); // at 4: its four come back
           },
           [&]
           {
               EXPECT_EQ(Bin(26), 0.0f);
               EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 6.0f);
               EXPECT_EQ(Bin(29), 0.0f);
               Key(KEY_ENTER);
           }});
    Show(1, 1, 0, u"Jan", 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Bin(OZPLAYER_BIN_STARS), 0.0f);
    EXPECT_EQ(Bin(OZPLAYER_BIN_EARNED), 0.0f);
}
} // namespace
