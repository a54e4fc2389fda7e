// The head-up display's rules: gauge frames, the ammunition shown and its text, the crosshair's place
// and size, the target marker's thing and colours, the score tables' steps and the chat line, and the
// status panels on a play display.

#include "ozHud.h"

#include "playDisplayKit.h"
#include "support/menuKit.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include "ozPlayer.h"

#include "vornCamera.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornMode.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <gtest/gtest.h>

#include "stdBitmap.h"
#include "stdColor.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdImage.h"
#include "tsCanvas.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace
{
TEST(HudRules, GaugeFramesCountDownFromFullAndAnEmptyRangeShowsTheLast)
{
    struct Case
    {
        int numerator, denominator, frames, want;
    };
    const Case cases[] = {
        {0, 0, 5, 4},     // health 0 of a maximum of 0: the last (empty) frame
        {100, -5, 5, 4},  // a maximum below 0 likewise
        {0, 100, 5, 0},   // full health
        {100, 100, 5, 4}, // no health
        {50, 100, 5, 2},
        {99, 100, 5, 3},  // integer division
        {200, 200, 1, 0}, // one frame serves every value
        {10, 200, 0, -1}, // a gauge without frames draws nothing
        {0, 0, 0, -1},
        {400, 400, 64, 63},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, ozHud_GaugeFrame(c.numerator, c.denominator, c.frames))
            << c.numerator << "/" << c.denominator << " of " << c.frames;
}

TEST(HudRules, AmmunitionTextIsColonsForNoneAndAtLeastThreeDigits)
{
    const std::pair<int, std::string> cases[] = {
        {OZHUD_NO_AMMO, ":::"}, {1234, "1234"}, {7, "007"}, {0, "000"}, {999, "999"}};
    for (const auto& [ammo, want] : cases)
    {
        char text[16];
        ozHud_FormatAmmo(ammo, text, sizeof text);
        EXPECT_EQ(want, text) << ammo;
    }
}

TEST(HudRules, CrosshairArmsScaleWithTheDisplayWidth)
{
    struct Case
    {
        int width, height;
        float cx, cy;
        ozHudCrosshair want;
    };
    const Case cases[] = {
        {640, 480, 320.0f, 172.8f, {322, 175, 18, 6}},    // view size 5
        {1280, 960, 640.0f, 345.6f, {644, 350, 36, 12}},  // s = 2
        {320, 200, 160.0f, 72.0f, {161, 73, 9, 3}},       // s = 0.5, arms rounded half up
        {800, 600, 400.0f, 300.0f, {403, 303, 23, 8}},    // 22.5 and 7.5 round up
    };
    for (const Case& c : cases)
    {
        const ozHudCrosshair got = ozHud_Crosshair(c.width, c.height, c.cx, c.cy);
        EXPECT_EQ(c.want.x, got.x) << c.width;
        EXPECT_EQ(c.want.y, got.y) << c.width;
        EXPECT_EQ(c.want.outer, got.outer) << c.width;
        EXPECT_EQ(c.want.inner, got.inner) << c.width;
    }
}

// An 8-bit picture of its own, cleared to 0, with a canvas over all of it.
struct Picture
{
    tVBuffer* buffer = nullptr;
    tsCanvas canvas{};
    int width, height;

    Picture(int w, int h) : width(w), height(h)
    {
        tVideoFormat format{};
        format.width = w;
        format.height = h;
        format.bytesPerRow = format.pixelsPerRow = w;
        format.size = w * h;
        format.colorFormat.bitsPerPixel = 8;
        buffer = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
        stdDisplay_VBufferFill(buffer, 0, nullptr);
        tsCanvas_Init(&canvas, 0, buffer, nullptr, 0, 0, 0, 0, 0);
    }
    ~Picture() { stdDisplay_VBufferFree(buffer); }
    uint8_t At(int x, int y) const { return buffer->pixels[y * width + x]; }
    std::set<std::pair<int, int>> Pixels(uint8_t colour) const
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) == colour) out.insert({x, y});
        return out;
    }
};

TEST(HudRules, TheCrosshairIsFourArmsAroundAGapOnlyInTheFirstPersonViewOfALivingPlayer)
{
    constexpr uint8_t CROSSHAIR = 48;
    // 640 x 480: the centre (320, 240) moves to (322, 242); the arms run from 6 to 18 pixels out.
    std::set<std::pair<int, int>> arms;
    for (int d = 6; d <= 18; ++d)
        for (const auto& p : {std::pair{322 - d, 242}, {322 + d, 242}, {322, 242 - d}, {322, 242 + d}})
            arms.insert(p);
    TestHost host;
    vornCameraRec camera{};
    vornThing thing{};
    const int crosshairBefore = ozPlayer_options.crosshair;
    struct Case
    {
        int option, kind;
        uint32_t thingFlags;
        bool withThing, drawn;
    };
    const Case cases[] = {
        {1, 1, 0, true, true},
        {1, 1, 0, false, true},
        {0, 1, 0, true, false},                // the option is off
        {1, 2, 0, true, false},                // another camera than the first-person one
        {1, 1, VORNTHING_DEAD, true, false},   // the player is dead
        {1, 1, 0x100 | 0x400, true, true},     // other flags do not hide it
    };
    for (const Case& c : cases)
    {
        Picture picture(640, 480);
        ozPlayer_options.crosshair = c.option;
        camera.kind = c.kind;
        vornCamera_current = &camera;
        thing.flags = c.thingFlags;
        ozHud_DrawCrosshair(&picture.canvas, 640, 480, c.withThing ? &thing : nullptr);
        const std::set<std::pair<int, int>> want = c.drawn ? arms : std::set<std::pair<int, int>>{};
        EXPECT_EQ(want, picture.Pixels(CROSSHAIR))
            << "option " << c.option << ", camera " << c.kind << ", flags " << c.thingFlags;
    }
    vornCamera_current = nullptr;
    ozPlayer_options.crosshair = crosshairBefore;
}

TEST(HudRules, TargetCirclesPulseAtTwoHundredDegreesASecondATenthApart)
{
    float radii[3];
    ozHud_TargetRadii(0.45f, radii); // 90 degrees
    EXPECT_NEAR(20.0f, radii[0], 1e-3f);
    EXPECT_NEAR(20.0f * std::sin(70.0 * M_PI / 180.0), radii[1], 1e-2f);
    EXPECT_NEAR(20.0f * std::sin(50.0 * M_PI / 180.0), radii[2], 1e-2f);
    ozHud_TargetRadii(0.0f, radii);
    EXPECT_NEAR(0.0f, radii[0], 1e-3f);
    EXPECT_LT(radii[1], 0.0f); // behind the pulse: a circle the drawer mirrors
}

// A world with room for things and the bins the panels read.
class HudWorld : public ::testing::Test
{
protected:
    TestHost host;
    vornWorld* world = nullptr;
    vornPlayerInfo info{};

    HudWorld()
    {
        vornControl_Startup();
        vornInventory_Startup();
        vornWorld_Startup();
        world = vornWorld_New();
        world->thingCapacity = 8;
        world->things = static_cast<vornThing*>(vornWorld_AllocArray(8, sizeof(vornThing)));
        for (uint32_t i = 0; i < 8; ++i)
        {
            vornThing_Clear(&world->things[i]);
            world->things[i].index = i;
        }
        world->highestThing = 7;
        vornWorld_current = world;
        ozHud_Startup();
    }
    ~HudWorld() override
    {
        ozHud_Shutdown();
        vornWorld_Shutdown();
        vornInventory_Shutdown();
        vornControl_Shutdown();
        vornMode_block.submodeFlags = 0;
        vornMultiplayer_gameFlags = 0;
        vornPlayer_count = 0;
        for (vornPlayerInfo& slot : vornPlayer_slots)
            slot = vornPlayerInfo{};
    }

    vornThing* Thing(int index, uint32_t type, uint32_t signature)
    {
        vornThing* thing = &world->things[index];
        thing->type = type;
        thing->signature = signature;
        return thing;
    }
};

TEST_F(HudWorld, AmmunitionComesFromTheCurrentWeaponsBin)
{
    vornThing* player = Thing(1, VORNTHING_PLAYER, 5);
    player->actor.player = &info;
    vornInventory_DefineBin(11, nullptr, "energy", 0, 500, 0);
    vornInventory_DefineBin(12, nullptr, "power", -50, 500, 0);
    vornInventory_DefineBin(15, nullptr, "rail", 0, 5000, 0);
    info.inventory[11].amount = 35.7f;
    info.inventory[12].amount = -5.0f;
    info.inventory[15].amount = 1234.0f;
    struct Case
    {
        int weapon, want;
    };
    const Case cases[] = {
        {0, OZHUD_NO_AMMO}, {1, OZHUD_NO_AMMO}, {2, 35}, {3, 35},   {4, OZHUD_NO_AMMO}, // bin 4 undefined
        {5, 0},             {6, 0},             {9, 0},  {7, 1234}, {10, OZHUD_NO_AMMO},
        {11, OZHUD_NO_AMMO}, {-1, OZHUD_NO_AMMO}, {200, OZHUD_NO_AMMO},
    };
    for (const Case& c : cases)
    {
        info.currentWeapon = c.weapon;
        EXPECT_EQ(c.want, ozHud_GetAmmo(player)) << "weapon " << c.weapon;
    }
    EXPECT_EQ(OZHUD_NO_AMMO, ozHud_GetAmmo(nullptr));
    player->actor.player = nullptr;
}

TEST_F(HudWorld, TheTargetIsForgottenWhenItsThingGoesOrTheLevelCloses)
{
    vornThing* guard = Thing(3, VORNTHING_ACTOR, 77);
    ozHud_SetTarget(guard);
    EXPECT_EQ(guard, ozHud_GetTarget());
    // The slot freed and taken by another thing: its signature differs.
    guard->signature = 78;
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    guard->signature = 77;
    guard->type = VORNTHING_FREE;
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    guard->type = VORNTHING_ACTOR;
    EXPECT_EQ(guard, ozHud_GetTarget());
    ozHud_LevelClosed();
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    ozHud_SetTarget(guard);
    ozHud_EndTarget();
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    // A thing that is no thing of the world is never taken.
    vornThing stray{};
    ozHud_SetTarget(&stray);
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    // Nor is the marker of a closed level left pointing into the next one.
    ozHud_SetTarget(guard);
    vornWorld_current = nullptr;
    EXPECT_EQ(nullptr, ozHud_GetTarget());
    vornWorld_current = world;
}

TEST_F(HudWorld, TargetColoursAreHeldToThePalette)
{
    int colours[3];
    ozHud_GetTargetColors(colours);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), std::vector<int>(colours, colours + 3));
    ozHud_SetTargetColors(-4, 300, 17);
    ozHud_GetTargetColors(colours);
    EXPECT_EQ((std::vector<int>{0, 255, 17}), std::vector<int>(colours, colours + 3));
}

TEST_F(HudWorld, TheScoreKeyStepsThroughTheTablesEightPlayersAtATime)
{
    for (int i = 0; i < 10; ++i)
    {
        vornPlayer_slots[i].flags = VORNPLAYER_IN_USE;
        vornPlayer_slots[i].score = i;
        vornPlayer_slots[i].team = i % 2 ? 99 : -1; // from peers: clamped, never an index
    }
    vornPlayer_count = 10;
    ozHud_StepScores(); // single play: no tables
    EXPECT_EQ(0, ozHud_GetScoreMode());
    vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    ozHud_StepScores();
    EXPECT_EQ(2, ozHud_GetScoreMode());
    EXPECT_EQ(0, ozHud_GetScoreFirstRow());
    EXPECT_EQ(OZHUD_SCORE_ROWS, ozHud_GetScoreRowsShown());
    ozHud_StepScores();
    EXPECT_EQ(2, ozHud_GetScoreMode());
    EXPECT_EQ(8, ozHud_GetScoreFirstRow());
    EXPECT_EQ(2, ozHud_GetScoreRowsShown());
    ozHud_StepScores(); // past the last row: hidden
    EXPECT_EQ(0, ozHud_GetScoreMode());
    // A team game shows the teams first.
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_TEAMS;
    ozHud_StepScores();
    EXPECT_EQ(1, ozHud_GetScoreMode());
    ozHud_StepScores();
    EXPECT_EQ(2, ozHud_GetScoreMode());
    EXPECT_EQ(0, ozHud_GetScoreFirstRow());
}

// A line of text at y seen through three rows of the picture: the row above it, its middle and the
// row below it ('#' the font's colour, the digit of a team colour for a swatch, '.' nothing).
std::string RowAt(const Picture& picture, int y, uint8_t font)
{
    std::string rows;
    for (int at : {y - 1, y + 5, y + 10})
    {
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t p = picture.At(x, at);
            rows += p == 0 ? '.' : p == font ? '#' : p == 6 ? '1' : p == 105 ? '2' : '?';
        }
        rows += '|';
    }
    return rows;
}

// What the rule says a row holds: texts at their columns (a character every two pixels, blanks
// leaving a hole) and swatches 9 pixels wide.
struct Expected
{
    std::string row;
    explicit Expected(int width) : row(static_cast<size_t>(width), '.') {}
    Expected& Text(int x, const std::string& text)
    {
        for (size_t k = 0; k < text.size(); ++k)
            if (text[k] != ' ') row[static_cast<size_t>(x) + 2 * k] = '#';
        return *this;
    }
    Expected& Swatch(int x, char team)
    {
        for (int i = 0; i < 9; ++i)
            row[static_cast<size_t>(x + i)] = team;
        return *this;
    }
    // As RowAt reads it: nothing above or below the line.
    std::string Rows() const
    {
        const std::string blank(row.size(), '.');
        return blank + "|" + row + "|" + blank + "|";
    }
};

TEST_F(HudWorld, TheScoreTablesPutEachColumnAtItsPlace)
{
    constexpr uint8_t INK = 9;
    constexpr int LEFT = 20, WIDTH = 320, STEP = 11; // a line: the font's 10 rows and its spacing
    tFont* font = playDisplayKit::ThinFont(INK);
    const struct
    {
        const char16_t* name;
        int score, team;
    } people[] = {{u"Ann", 7, 1}, {u"Bartholomew-Longname", 1234, 2}, {u"Cy", 12, 0}};
    for (int i = 0; i < 3; ++i)
    {
        vornPlayerInfo& slot = vornPlayer_slots[i];
        slot = vornPlayerInfo{}; // whatever an earlier test left in it, a longer name among it
        slot.flags = VORNPLAYER_IN_USE;
        std::u16string(people[i].name).copy(slot.name, std::u16string(people[i].name).size());
        slot.score = people[i].score;
        slot.team = people[i].team;
    }
    vornPlayer_count = 3;
    vornMultiplayer_teamScores[1] = 5;
    vornMultiplayer_teamScores[2] = 9;
    vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    vornMultiplayer_gameFlags = VORNMULTIPLAYER_TEAMS;
    while (ozHud_GetScoreMode() != 0) // from whatever an earlier run left
        ozHud_StepScores();

    // The teams, best first: a swatch, the name, the players and the score.
    ozHud_StepScores();
    ASSERT_EQ(1, ozHud_GetScoreMode());
    {
        Picture picture(WIDTH, 200);
        ozHud_DrawScores(picture.buffer, font, LEFT);
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 120 - 19, "HUD_TEAMSCORESTITLE").Rows(), RowAt(picture, 60, INK));
        EXPECT_EQ(Expected(WIDTH)
                      .Text(LEFT + 40, "HUD_TEAMNAME")
                      .Text(LEFT + 80, "HUD_TEAMPLAYERS")
                      .Text(LEFT + 140, "HUD_TEAMSCORE")
                      .Rows(),
                  RowAt(picture, 80, INK));
        EXPECT_EQ(Expected(WIDTH).Swatch(LEFT + 20, '2').Text(LEFT + 40, "GUI_GOLD").Text(LEFT + 90, "   1")
                      .Text(LEFT + 150, "   9").Rows(),
                  RowAt(picture, 100, INK));
        EXPECT_EQ(Expected(WIDTH).Swatch(LEFT + 20, '1').Text(LEFT + 40, "GUI_RED").Text(LEFT + 90, "   1")
                      .Text(LEFT + 150, "   5").Rows(),
                  RowAt(picture, 100 + STEP, INK));
        // Team 0's swatch is in colour 0: nothing shows of it.
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 40, "GUI_NONE").Text(LEFT + 90, "   1").Text(LEFT + 150, "   0").Rows(),
                  RowAt(picture, 100 + 2 * STEP, INK));
        EXPECT_EQ(Expected(WIDTH).Rows(), RowAt(picture, 100 + 3 * STEP, INK));
    }
    // The players, best first: a swatch for a team other than 0, the name (16 characters at most),
    // the character in brackets (none here) and the score.
    ozHud_StepScores();
    ASSERT_EQ(2, ozHud_GetScoreMode());
    {
        Picture picture(WIDTH, 200);
        ozHud_DrawScores(picture.buffer, font, LEFT);
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 120 - 16, "HUD_PLAYERSCORES").Rows(), RowAt(picture, 60, INK));
        EXPECT_EQ(Expected(WIDTH).Swatch(LEFT, '2').Text(LEFT + 10, "Bartholomew-Long").Text(LEFT + 130, "()")
                      .Text(LEFT + 190, "1234").Rows(),
                  RowAt(picture, 80, INK));
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 10, "Cy").Text(LEFT + 130, "()").Text(LEFT + 190, "  12").Rows(),
                  RowAt(picture, 80 + STEP, INK));
        EXPECT_EQ(Expected(WIDTH).Swatch(LEFT, '1').Text(LEFT + 10, "Ann").Text(LEFT + 130, "()")
                      .Text(LEFT + 190, "   7").Rows(),
                  RowAt(picture, 80 + 2 * STEP, INK));
    }
    // Outside a team game no swatch; at most eight rows, the next eight after a step.
    vornMultiplayer_gameFlags = 0;
    for (int i = 3; i < 10; ++i)
    {
        vornPlayer_slots[i].flags = VORNPLAYER_IN_USE;
        vornPlayer_slots[i].name[0] = static_cast<char16_t>(u'a' + i);
        vornPlayer_slots[i].score = -i;
        vornPlayer_slots[i].team = 1;
    }
    vornPlayer_count = 10;
    {
        Picture picture(WIDTH, 200);
        ozHud_DrawScores(picture.buffer, font, LEFT);
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 10, "Ann").Text(LEFT + 130, "()").Text(LEFT + 190, "   7").Rows(),
                  RowAt(picture, 80 + 2 * STEP, INK));
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 10, "h").Text(LEFT + 130, "()").Text(LEFT + 190, "  -7").Rows(),
                  RowAt(picture, 80 + 7 * STEP, INK));
        EXPECT_EQ(Expected(WIDTH).Rows(), RowAt(picture, 80 + 8 * STEP, INK)); // the ninth is not shown
    }
    ozHud_StepScores();
    {
        Picture picture(WIDTH, 200);
        ozHud_DrawScores(picture.buffer, font, LEFT);
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 10, "i").Text(LEFT + 130, "()").Text(LEFT + 190, "  -8").Rows(),
                  RowAt(picture, 80, INK));
        EXPECT_EQ(Expected(WIDTH).Text(LEFT + 10, "j").Text(LEFT + 130, "()").Text(LEFT + 190, "  -9").Rows(),
                  RowAt(picture, 80 + STEP, INK));
        EXPECT_EQ(Expected(WIDTH).Rows(), RowAt(picture, 80 + 2 * STEP, INK));
    }
    ozHud_StepScores();
    EXPECT_EQ(0, ozHud_GetScoreMode());
    {
        Picture picture(WIDTH, 200);
        ozHud_DrawScores(picture.buffer, font, LEFT);
        EXPECT_EQ(Expected(WIDTH).Rows(), RowAt(picture, 60, INK));
    }
    vornMultiplayer_teamScores[1] = vornMultiplayer_teamScores[2] = 0;
    stdFont_Free(font);
}

TEST_F(HudWorld, TheChatLineHoldsAHundredAndTwentySevenCharacters)
{
    ozHud_OpenChat();
    EXPECT_EQ(1, ozHud_ChatIsOpen());
    EXPECT_EQ(OZHUD_CHAT_COMMAND, ozHud_GetChatMode());
    ozHud_ChatKey(u'\t'); // single play: stays a command line
    EXPECT_EQ(OZHUD_CHAT_COMMAND, ozHud_GetChatMode());
    for (int i = 0; i < 200; ++i)
        ozHud_ChatKey(u'a');
    EXPECT_EQ(std::string(127, 'a'), ozHud_GetChatText());
    ozHud_ChatKey(u'\b');
    ozHud_ChatKey(u'\x263A'); // not 8-bit text
    EXPECT_EQ(std::string(126, 'a') + "?", ozHud_GetChatText());
    ozHud_CloseChat();
    EXPECT_EQ(0, ozHud_ChatIsOpen());
    EXPECT_EQ(std::string(), ozHud_GetChatText());

    vornMode_block.submodeFlags = VORNMODE_SUBMODE_MULTIPLAYER;
    ozHud_OpenChat();
    EXPECT_EQ(OZHUD_CHAT_ALL, ozHud_GetChatMode());
    ozHud_ChatKey(u'\t');
    EXPECT_EQ(OZHUD_CHAT_COMMAND, ozHud_GetChatMode());
    ozHud_ChatKey(u'\r'); // nothing typed: closes without running anything
    EXPECT_EQ(0, ozHud_ChatIsOpen());
}

// The two status panels on a 640 x 480 8-bit play display. Each panel is one colour, each gauge frame a
// colour of its own at the gauge's place in its panel, and every number font draws a character as a
// column of ink: what a panel shows reads as the set of colours in its corner of the screen.
class HudPanels : public ::testing::Test
{
protected:
    static constexpr uint8_t LEFT = 20, RIGHT = 21, INK = 7;
    static constexpr int WIDTH = 100, HEIGHT = 60;
    TestHost host;
    TestFolder folder;
    uint8_t palette[768]{};
    vornPlayerInfo info{};
    vornThing thing{};
    vornWorld world{};
    int viewSizeBefore = 0;
    int bits = 8;

    void Bitmap(const char* name, int width, int height, std::initializer_list<int> colours, int x = 0, int y = 0)
    {
        tBitmap* bitmap = menuKit::SolidBitmap(width, height, colours, x, y);
        EXPECT_EQ(stdBitmap_Write(folder.Path(std::string("ui/bm/") + name).c_str(), bitmap), 1) << name;
        stdBitmap_Free(bitmap);
    }

    // A one-frame picture of 16-bit pixels, all white.
    void WhiteBitmap16(const char* name, int width, int height)
    {
        tColorFormat format{};
        stdColor_FormatFromMasks(&format, 16, 0xF800, 0x07E0, 0x001F, 0);
        tBitmap* bitmap = stdBitmap_New(1, nullptr, 0, 0, &format);
        tVideoFormat vf{};
        vf.width = width;
        vf.height = height;
        vf.colorFormat = format;
        tVBuffer* frame = stdDisplay_VBufferNew(&vf, 0, 0, nullptr);
        stdDisplay_VBufferFill(frame, 0xFFFF, nullptr);
        stdBitmap_SetFrame(bitmap, 0, frame);
        EXPECT_EQ(stdBitmap_Write(folder.Path(std::string("ui/bm/") + name).c_str(), bitmap), 1) << name;
        stdBitmap_Free(bitmap);
    }

    void SetUp() override
    {
        std::filesystem::create_directories(folder.Path("ui/bm"));
        std::filesystem::create_directories(folder.Path("ui/sft"));
        // The files of a display of more than 8 bits end in "16"; their left panel is a white 16-bit picture.
        for (const char* depth : {"", "16"})
        {
            for (const char* name : {"HelthNum", "ArmorNum", "ArmorNumsSuper", "AmoNums", "AmoNumsSuper", "msgFont"})
                playDisplayKit::WriteThinFont(folder.Path(std::string("ui/sft/") + name + depth + ".sft"), INK);
            auto named = [&](const char* name) { return std::string(name) + depth + ".bm"; };
            if (depth[0])
                WhiteBitmap16(named("statusLeft").c_str(), WIDTH, HEIGHT);
            else
                Bitmap(named("statusLeft").c_str(), WIDTH, HEIGHT, {LEFT});
            Bitmap(named("statusRight").c_str(), WIDTH, HEIGHT, {RIGHT});
            Bitmap(named("stShield").c_str(), 8, 8, {30, 31}, 60, 5);
            Bitmap(named("stHealth").c_str(), 8, 8, {32, 33}, 60, 20);
            Bitmap(named("stBat").c_str(), 8, 8, {34, 35}, 40, 40);
            Bitmap(named("stFieldLite").c_str(), 8, 8, {36, 37}, 55, 40);
            Bitmap(named("stFrc").c_str(), 8, 8, {38, 39}, 70, 40);
            Bitmap(named("stFrcSuper").c_str(), 8, 8, {40}, 70, 40);
        }
        vornControl_Startup();
        vornInventory_Startup();
        playDisplayKit::Open(host, folder.Path(), palette, bits);
        if (HasFatalFailure()) return;
        viewSizeBefore = ozDisplaySettings.viewSize;
        ozDisplaySettings.viewSize = 5;
        ASSERT_EQ(ozHud_Startup(), 1);
        thing.actor.player = &info;
        info.thing = &thing;
        thing.actor.health = 50.0f;
        thing.actor.maxHealth = 100.0f;
        vornWorld_current = &world;
    }

    void TearDown() override
    {
        vornWorld_current = nullptr;
        ozHud_Close();
        ozHud_Shutdown();
        ozDisplaySettings.viewSize = viewSizeBefore;
        playDisplayKit::Close();
        vornInventory_Shutdown();
        vornControl_Shutdown();
    }

    // The colours of the rectangle of the screen.
    static std::set<int> Colours(const tVBuffer* screen, int x0, int y0)
    {
        std::set<int> out;
        for (int y = y0; y < y0 + HEIGHT; ++y)
            for (int x = x0; x < x0 + WIDTH; ++x)
                out.insert(screen->pixels[y * screen->format.bytesPerRow + x]);
        return out;
    }
};

// The numbers and gauges go into the panels only while the world's player thing is a player: a local
// thing of another type, or none, leaves both panels as their pictures are.
TEST_F(HudPanels, TheNumbersAndGaugesAreDrawnOnlyForAPlayerThing)
{
    const std::set<int> leftDrawn{LEFT, INK, 31, 32}; // no shields (the last frame), health half full
    const std::set<int> rightDrawn{RIGHT, INK, 34, 36, 39}; // no battery, light off, no force; ":::"
    struct Case
    {
        const char* what;
        bool local;
        uint32_t type;
        bool drawn;
    };
    const Case cases[] = {
        {"a player", true, VORNTHING_PLAYER, true},
        {"an actor", true, VORNTHING_ACTOR, false},
        {"a corpse", true, VORNTHING_CORPSE, false},
        {"no local thing", false, VORNTHING_PLAYER, false},
    };
    for (const Case& c : cases)
    {
        // Opened afresh: the panels' pictures are clean and nothing counts as shown.
        ozHud_Close();
        ASSERT_EQ(ozHud_Open(), 1) << c.what;
        thing.type = c.type;
        world.localPlayer = c.local ? &thing : nullptr;
        tVBuffer* screen = ozGame_GetDrawBuffer();
        stdDisplay_VBufferFill(screen, 0, nullptr);
        ozHud_Draw();
        EXPECT_EQ(c.drawn ? leftDrawn : std::set<int>{LEFT}, Colours(screen, 0, 480 - HEIGHT)) << c.what;
        EXPECT_EQ(c.drawn ? rightDrawn : std::set<int>{RIGHT}, Colours(screen, 640 - WIDTH, 480 - HEIGHT)) << c.what;
    }
    // A closed HUD draws nothing, not even the panels.
    ozHud_Close();
    world.localPlayer = &thing;
    thing.type = VORNTHING_PLAYER;
    tVBuffer* screen = ozGame_GetDrawBuffer();
    stdDisplay_VBufferFill(screen, 0, nullptr);
    ozHud_Draw();
    EXPECT_EQ(std::set<int>{0}, Colours(screen, 0, 480 - HEIGHT));
    EXPECT_EQ(std::set<int>{0}, Colours(screen, 640 - WIDTH, 480 - HEIGHT));
}

class HudPanels16 : public HudPanels
{
protected:
    HudPanels16() { bits = 16; }
};

// A display of more than 8 bits takes the panels from the files for it: the left panel is the "16"
// file's white picture, not the 8-bit file's.
TEST_F(HudPanels16, ADisplayOfMoreThanEightBitsDrawsThePanelsOfItsOwnFiles)
{
    ASSERT_EQ(ozHud_Open(), 1);
    thing.type = VORNTHING_PLAYER;
    world.localPlayer = &thing;
    tVBuffer* screen = ozGame_GetDrawBuffer();
    ASSERT_EQ(16, screen->format.colorFormat.bitsPerPixel);
    stdDisplay_VBufferFill(screen, 0, nullptr);
    ozHud_Draw();
    int lit = 0;
    for (int y = 480 - HEIGHT; y < 480; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            const uint8_t* p = screen->pixels + y * screen->format.bytesPerRow + 2 * x;
            lit += (p[0] | p[1]) != 0;
        }
    EXPECT_GT(lit, WIDTH * HEIGHT / 2);
}

// Closed, a HUD that was open on a display of more than 8 bits draws in palette indices again: the
// crosshair on an 8-bit picture is its palette colour, not a 16-bit pixel cut to a byte.
TEST_F(HudPanels16, ClosedItDrawsInPaletteIndicesAgain)
{
    constexpr uint8_t CROSSHAIR = 48;
    ASSERT_EQ(ozHud_Open(), 1);
    ozHud_Close();
    const int crosshairBefore = ozPlayer_options.crosshair;
    ozPlayer_options.crosshair = 1;
    vornCameraRec camera{};
    camera.kind = 1;
    vornCamera_current = &camera;
    Picture picture(640, 480);
    ozHud_DrawCrosshair(&picture.canvas, 640, 480, nullptr);
    vornCamera_current = nullptr;
    ozPlayer_options.crosshair = crosshairBefore;
    EXPECT_EQ(4u * 13u, picture.Pixels(CROSSHAIR).size()); // four arms of 13 pixels
}
} // namespace
