// The item definition file: what each line defines, where a bad line stops the read, and the script
// names that are refused before they reach the resource layer. Then the inventory bar and the active
// column as a play display shows them.

#include "ozHudInv.h"

#include "ozGame.h"
#include "playDisplayKit.h"
#include "support/menuKit.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "vornControl.h"
#include "vornInventory.h"
#include "vornPlayer.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdBitmap.h"
#include "stdDisplay.h"
#include "stdFont.h"
#include "stdImage.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
class ItemListTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;

    ItemListTest()
    {
        vornControl_Startup();
        vornInventory_Startup();
    }
    ~ItemListTest() override
    {
        vornInventory_Shutdown();
        vornControl_Shutdown();
    }

    std::string Write(const std::string& text) const
    {
        const std::string path = folder.Path("items.dat");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The defined bins as "bin:name:min:max:flags" joined by blanks.
    static std::string Defined()
    {
        std::string text;
        for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
        {
            const vornItemBin* def = vornInventory_BinAt(bin);
            if (!(def->flags & VORNBIN_DEFINED)) continue;
            char line[200];
            std::snprintf(line, sizeof line, "%d:%s:%g:%g:%x", bin, def->name, static_cast<double>(def->min),
                          static_cast<double>(def->max), def->flags);
            text += (text.empty() ? "" : " ") + std::string(line);
        }
        return text;
    }
};

TEST_F(ItemListTest, LinesDefineBinsUntilEndOrTheFirstBadLine)
{
    const struct
    {
        const char* text;
        int result;
        const char* defined;
    } cases[] = {
        {"# the list\nEnergy 11 0 500 a0\nkey 46 0 1\nend\nlater 3 0 1 2\n", 1, "11:energy:0:500:a1 46:key:0:1:1"},
        {"a 1 0 2 2\nb 200 0 1 2\nc 3 0 1 2\n", 0, "1:a:0:2:3"},
        {"a 1 0 2 2\nb -1 0 1 2\n", 0, "1:a:0:2:3"},
        {"a 1 0\n", 0, ""},
        {"a 1 0 nan 2\n", 0, ""},
        {"a 1 0 inf 2\n", 0, ""},
        {"a x 0 1 2\n", 0, ""},
        {"a 1 0 1 zz\n", 0, ""},
        {"a 4294967297 0 1 2\n", 0, ""},
        {"a 7 -5 5 100\n", 1, "7:a:-5:5:101"},
        {"", 1, ""},
    };
    for (const auto& c : cases)
    {
        vornInventory_Shutdown();
        vornInventory_Startup();
        EXPECT_EQ(ozHudInv_LoadItems(Write(c.text).c_str()), c.result) << c.text;
        EXPECT_EQ(Defined(), c.defined) << c.text;
    }
    EXPECT_EQ(ozHudInv_LoadItems(folder.Path("missing.dat").c_str()), 0);
}

TEST_F(ItemListTest, ScriptNamesThatLeaveTheResourceFoldersAreRefused)
{
    for (const char* name : {"../x.cog", "/etc/x.cog", "c:x.cog", "a\\..\\..\\x.cog"})
    {
        TestHost::Clear();
        EXPECT_EQ(ozHudInv_LoadItems(Write(std::string("kit 40 0 5 2 cog=") + name + "\n").c_str()), 1) << name;
        EXPECT_EQ(vornInventory_BinAt(40)->script, nullptr) << name;
        EXPECT_NE(TestHost::errors.find("refused script name"), std::string::npos) << name;
    }
}

TEST_F(ItemListTest, TheListGivesHotKeysAndCollectsThePowers)
{
    EXPECT_EQ(ozHudInv_LoadItemList(Write("a 4 0 1 108\nb 9 0 1 8\nc 12 0 1 100\nd 30 0 1 2\n").c_str()), 1);
    EXPECT_EQ(ozHudInv_GetPowerCount(), 2);
    EXPECT_EQ(ozHudInv_GetPower(0), 4);
    EXPECT_EQ(ozHudInv_GetPower(1), 9);
    EXPECT_EQ(ozHudInv_GetPower(2), -1);
    EXPECT_EQ(vornInventory_GetHotkey(0)->bin, 4);
    EXPECT_EQ(vornInventory_GetHotkey(1)->bin, 12);
    EXPECT_EQ(vornInventory_GetHotkey(2)->used, 0);
    EXPECT_EQ(ozHudInv_LoadItemList(Write("a 400 0 1 8\n").c_str()), 0);
}
// The sample's item list defines every bin the force rules and the tally keep their numbers in, so that
// the inventory (the scripts' view of the bins) sees what the rules wrote: a power the rank opened is
// new, a power's level is held, the alignment is stored.
TEST_F(ItemListTest, TheSampleListDefinesTheForceBins)
{
    std::ifstream in(std::string(OZ_SAMPLE_DIR) + "/misc/items.dat", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The weapons' and items' scripts are not what this is about: the list without them.
    std::string plain;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (const size_t cog = line.find("cog="); cog != std::string::npos) line.erase(cog);
        plain += line + "\n";
        at = end + 1;
    }
    ASSERT_EQ(ozHudInv_LoadItems(Write(plain).c_str()), 1);
    for (int bin : {OZPLAYER_BIN_EARNED, OZPLAYER_BIN_STARS, OZPLAYER_BIN_SIDE, OZPLAYER_BIN_RANK,
                    OZPLAYER_BIN_DARK_COUNT, OZPLAYER_BIN_DARK_OF, OZPLAYER_BIN_ALIGNMENT})
        EXPECT_NE(vornInventory_BinAt(bin)->flags & VORNBIN_DEFINED, 0u) << bin;
    for (int bin = OZPLAYER_BIN_FIRST_POWER; bin <= OZPLAYER_BIN_DARK_TOP; ++bin)
    {
        EXPECT_EQ(vornInventory_BinAt(bin)->flags, VORNBIN_DEFINED | VORNBIN_POWER) << bin;
        EXPECT_EQ(vornInventory_BinAt(bin)->max, 4.0f) << bin;
    }

    vornPlayerInfo info{};
    vornThing player{};
    player.actor.player = &info;
    info.thing = &player;
    vornPlayer_local = &info;
    ozPlayer_OpenPowersForRank(4);
    vornPlayer_SetBinAmount(25, 2.0f);
    const float alignment = ozPlayer_ComputeAlignment(1);
    EXPECT_EQ(vornInventory_IsNew(&player, 25), 1);
    EXPECT_EQ(vornInventory_IsNew(&player, 30), 1);
    EXPECT_EQ(vornInventory_IsNew(&player, 26), 0);
    EXPECT_EQ(vornInventory_GetAmount(&player, 25), 2.0f);
    EXPECT_EQ(vornInventory_GetAmount(&player, OZPLAYER_BIN_ALIGNMENT), alignment);
    EXPECT_EQ(alignment, 12.5f);
    vornPlayer_local = nullptr;
}
} // namespace

// The inventory bar and the active column as drawn on a 640 x 480 8-bit play display: every bitmap
// is one colour (an icon per bin, the default icon, the brackets) and the count font draws each digit
// as a one-pixel column, two pixels a character, so a row of the display reads as the bins drawn on it.
namespace
{
constexpr uint8_t DEFAULT_ICON = 200, ITEM_BRACKET = 250, POWER_BRACKET = 252, INK = 7;
uint32_t clockMs;

class InventoryBarTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;
    vornPlayerInfo info{};
    vornThing player{};
    vornWorld world{};
    uint8_t palette[768]{};
    // The bins and the letter each shows as.
    struct Bin
    {
        int bin;
        const char* name;
        uint32_t flags;
        char letter; // 0: no icon of its own
    };
    static constexpr Bin BINS[] = {
        {10, "alpha", VORNBIN_ITEM, 'A'},   {11, "bravo", VORNBIN_ITEM, 'B'},  {12, "charl", VORNBIN_ITEM, 'C'},
        {13, "delta", VORNBIN_ITEM, 'D'},   {14, "echoo", VORNBIN_ITEM, 0},    {20, "power", VORNBIN_POWER, 'P'},
        {21, "quell", VORNBIN_POWER, 'Q'},
    };
    static uint8_t Colour(char letter) { return static_cast<uint8_t>(100 + (letter - 'A')); }

    static void WriteBitmap(const std::string& path, int width, int height, std::initializer_list<int> colours)
    {
        tBitmap* bitmap = menuKit::SolidBitmap(width, height, colours);
        ASSERT_EQ(stdBitmap_Write(path.c_str(), bitmap), 1) << path;
        stdBitmap_Free(bitmap);
    }

    void SetUp() override
    {
        clockMs = 100000;
        host.table.getTimeMs = [] { return clockMs; };
        std::filesystem::create_directories(folder.Path("ui/bm"));
        std::filesystem::create_directories(folder.Path("ui/sft"));
        WriteBitmap(folder.Path("ui/bm/IcDefau8.bm"), 24, 24, {DEFAULT_ICON});
        WriteBitmap(folder.Path("ui/bm/icBrack8.bm"), 10, 30, {ITEM_BRACKET, ITEM_BRACKET + 1});
        WriteBitmap(folder.Path("ui/bm/forceBrack8.bm"), 10, 30, {POWER_BRACKET});
        for (const Bin& b : BINS)
            if (b.letter) WriteBitmap(folder.Path("ui/bm/ic" + std::string(b.name) + "8.bm"), 24, 24, {Colour(b.letter)});
        // Twenty plain items for the column, bins 30..49, letters a..t.
        for (int i = 0; i < 20; ++i)
        {
            const std::string name = "col" + std::string(1, static_cast<char>('a' + i)) + "x";
            WriteBitmap(folder.Path("ui/bm/ic" + name + "8.bm"), 24, 24, {150 + i});
        }
        playDisplayKit::WriteThinFont(folder.Path("ui/sft/HelthNum.sft"), INK);

        vornControl_Startup();
        vornInventory_Startup();
        for (const Bin& b : BINS)
            vornInventory_DefineBin(b.bin, nullptr, b.name, 0, 5000, b.flags);
        for (int i = 0; i < 20; ++i)
            vornInventory_DefineBin(30 + i, nullptr, ("col" + std::string(1, static_cast<char>('a' + i)) + "x").c_str(),
                                    0, 5000, VORNBIN_ITEM);

        playDisplayKit::Open(host, folder.Path(), palette);
        if (HasFatalFailure()) return;
        ASSERT_EQ(ozHudInv_Startup(), 1);
        ASSERT_EQ(ozHudInv_LoadItemList(WriteItems().c_str()), 1);
        ozHudInv_Open();

        player.type = VORNTHING_PLAYER;
        player.actor.player = &info;
        info.thing = &player;
        world.localPlayer = &player;
        vornWorld_current = &world;
    }

    // The list the column walks: the same bins again (the powers' order comes from it).
    std::string WriteItems() const
    {
        std::string text;
        for (const Bin& b : BINS)
            text += std::string(b.name) + " " + std::to_string(b.bin) + " 0 5000 " + (b.flags == VORNBIN_ITEM ? "2" : "8") + "\n";
        for (int i = 0; i < 20; ++i)
            text += "col" + std::string(1, static_cast<char>('a' + i)) + "x " + std::to_string(30 + i) + " 0 5000 2\n";
        const std::string path = folder.Path("items.dat");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void TearDown() override
    {
        vornWorld_current = nullptr;
        ozHudInv_Close();
        ozHudInv_Shutdown();
        playDisplayKit::Close();
        vornInventory_Shutdown();
        vornControl_Shutdown();
    }

    void Have(int bin, float amount, bool activated = false)
    {
        info.inventory[bin].amount = amount;
        info.inventory[bin].flags |= VORNINV_AVAILABLE | (activated ? VORNINV_ACTIVATED : 0);
    }

    // One frame: the screen cleared, the column and the bar drawn.
    tVBuffer* Frame(uint32_t ms)
    {
        clockMs = ms;
        tVBuffer* screen = ozGame_GetDrawBuffer();
        stdDisplay_VBufferFill(screen, 0, nullptr);
        ozHudInv_Draw();
        return screen;
    }

    static char Letter(uint8_t p)
    {
        if (p == 0) return '.';
        if (p == INK) return '#';
        if (p == DEFAULT_ICON) return '*';
        if (p == ITEM_BRACKET || p == ITEM_BRACKET + 1) return '[';
        if (p == POWER_BRACKET) return '{';
        if (p >= 100 && p < 126) return static_cast<char>('A' + (p - 100));
        if (p >= 150 && p < 170) return static_cast<char>('a' + (p - 150));
        return '?';
    }
    // The bar's five places (x 244..395) through the icons' middle row and through the counts.
    static std::string BarRow(const tVBuffer* screen, int y)
    {
        std::string row;
        for (int x = 244; x < 396; ++x)
            row += Letter(screen->pixels[y * screen->format.bytesPerRow + x]);
        return row;
    }
    // What the rule draws there: icons at -64, -32, 0, 32, 64 from x 308, counts from 14 or 18 in.
    static std::string Bar(const std::string& icons, const std::vector<std::string>& counts = {})
    {
        std::string row(152, '.');
        for (size_t k = 0; k < icons.size(); ++k)
        {
            if (icons[k] == ' ') continue;
            for (int i = 0; i < 24; ++i)
                row[32 * k + static_cast<size_t>(i)] = icons[k];
            const std::string count = k < counts.size() ? counts[k] : "";
            const size_t from = 32 * k + (count.size() >= 2 ? 14 : 18);
            for (size_t c = 0; c < count.size(); ++c)
                row[from + 2 * c] = '#';
        }
        return row;
    }
};

TEST_F(InventoryBarTest, TheBarShowsTheCurrentBinAndItsNeighboursUntilTheSidesMeet)
{
    const int ICON_ROW = 444 + 12, COUNT_ROW = 444 + 2 + 5;
    struct Case
    {
        std::vector<int> have;
        int current;
        std::string icons;
        bool bracket; // the bracket shows in the middle
    };
    const Case cases[] = {
        {{10, 11, 12, 13, 14}, 11, "*ABCD", false}, // five: two on each side (14 has only the default icon)
        {{10, 11, 12, 13}, 11, "DABC ", false},     // four: the left side takes the last, the right meets it
        {{10, 11, 12}, 11, " ABC ", false},
        {{10, 11}, 10, " BA  ", false},             // two: the other one left, then the sides meet
        {{11}, 11, "  B  ", false},                 // alone: no neighbour either side
        {{10, 11}, -1, " B A ", true},       // no current bin: nothing in the middle, the walk goes on
        {{10, 11}, 0, "     ", false},       // bin 0 is no item to show: not even the bracket
    };
    for (const Case& c : cases)
    {
        info = vornPlayerInfo{};
        info.thing = &player;
        for (int bin : c.have)
            Have(bin, 1.0f);
        info.currentItem = c.current;
        vornInventory_bar.showItems = 1;
        const tVBuffer* screen = Frame(100000);
        std::string want = Bar(c.icons);
        if (c.bracket) want.replace(315 - 244, 10, 10, '[');
        EXPECT_EQ(want, BarRow(screen, ICON_ROW)) << c.icons;
        EXPECT_EQ(want, BarRow(screen, COUNT_ROW)) << "no count for an amount of 1";
    }
}

TEST_F(InventoryBarTest, CountsStandFurtherLeftFromTenAndAnEmptyBinTakesTheBarAway)
{
    const int ICON_ROW = 444 + 12, COUNT_ROW = 444 + 2 + 5;
    struct Case
    {
        float amounts[3]; // bins 10, 11 (current), 12
        std::string icons;
        std::vector<std::string> counts;
        bool stays; // the bar is still there on the next frame
    };
    const Case cases[] = {
        {{1, 2, 9}, " ABC ", {"", "", "2", "9"}, true},
        {{10, 1234, 99}, " ABC ", {"", "10", "123", "99"}, true}, // three characters at most
        {{5, 7, 0}, " AB  ", {"", "5", "7"}, false},              // the right side runs out: the bar goes
        {{5, 7, 0.5f}, " AB  ", {"", "5", "7"}, false},           // 0.5 counts as 0
        {{0, 7, 5}, "  B  ", {"", "", "7"}, false},               // the left side runs out
        {{5, 0, 5}, "     ", {}, false},                          // the current one runs out: the bracket
        {{5, -3, 5}, "     ", {}, false},                         // drawn before it is all there is
    };
    for (const Case& c : cases)
    {
        info = vornPlayerInfo{};
        info.thing = &player;
        for (int i = 0; i < 3; ++i)
            Have(10 + i, c.amounts[i]);
        info.currentItem = 11;
        vornInventory_bar.showItems = 1;
        tVBuffer* screen = Frame(100000);
        // The bracket (x 315..324) shows where no current icon covers it.
        auto bracketed = [&](std::string row)
        {
            if (c.icons[2] == ' ') row.replace(315 - 244, 10, 10, '[');
            return row;
        };
        EXPECT_EQ(bracketed(Bar(c.icons, c.counts)), BarRow(screen, COUNT_ROW)) << c.icons << " " << c.amounts[1];
        EXPECT_EQ(bracketed(Bar(c.icons)), BarRow(screen, ICON_ROW)) << c.icons;
        screen = Frame(100100);
        EXPECT_EQ(c.stays ? Bar(c.icons) : Bar(""), BarRow(screen, ICON_ROW)) << c.icons << " next frame";
    }
}

TEST_F(InventoryBarTest, TheBarShowsFiveSecondsInTheBracketOfItsKind)
{
    const int ICON_ROW = 444 + 12;
    Have(10, 1.0f);
    Have(20, 3.0f);
    info.currentItem = 10;
    info.currentPower = 20;
    vornInventory_bar.showPowers = 1;
    tVBuffer* screen = Frame(100000);
    EXPECT_EQ(Bar("  P  "), BarRow(screen, ICON_ROW)); // a power's count is not shown
    EXPECT_EQ('{', Letter(screen->pixels[441 * 640 + 315]));
    EXPECT_EQ(Bar("  P  "), BarRow(Frame(105000), ICON_ROW));
    EXPECT_EQ(Bar(""), BarRow(Frame(105001), ICON_ROW));
    vornInventory_bar.showItems = 1;
    screen = Frame(106000);
    EXPECT_EQ(Bar("  A  "), BarRow(screen, ICON_ROW));
    EXPECT_EQ('[', Letter(screen->pixels[441 * 640 + 315]));
    // A hot key closes it at once.
    vornInventory_bar.close = 1;
    EXPECT_EQ(Bar(""), BarRow(Frame(106100), ICON_ROW));
    EXPECT_EQ(0, vornInventory_bar.close);
}

TEST_F(InventoryBarTest, TheColumnShowsActivePowersThenItemsAsManyAsItsRowsHold)
{
    // 480 high: (480 - 76) / 28 = 14 rows, from y 8 every 28 pixels at x 608.
    ASSERT_EQ(14, ozHudInv_GetLayout()->rows);
    auto column = [](const tVBuffer* screen)
    {
        std::string out;
        for (int n = 0; n < 16; ++n)
        {
            const int y = 8 + 28 * n;
            if (y + 12 >= 480) break;
            out += Letter(screen->pixels[(y + 12) * 640 + 608]);
            // The icon stands in its square: nothing just outside it.
            EXPECT_EQ('.', Letter(screen->pixels[(y + 12) * 640 + 607])) << n;
            EXPECT_EQ('.', Letter(screen->pixels[(y + 24) * 640 + 608 + 12])) << n;
        }
        return out;
    };
    Have(21, 1.0f, true);
    Have(10, 1.0f, true);
    Have(14, 1.0f, true); // no icon of its own: not in the column
    Have(12, 1.0f, false);
    EXPECT_EQ("QA" + std::string(14, '.'), column(Frame(100000)));
    EXPECT_EQ(2, ozHudInv_GetLayout()->columnCount);
    for (int i = 0; i < 20; ++i)
        Have(30 + i, 1.0f, true);
    Have(20, 1.0f, true);
    Have(12, 1.0f, true);
    // P Q, then the items in bin order: A C and the column's a b c ...; fourteen rows, no more.
    EXPECT_EQ("PQACabcdefghij..", column(Frame(100000)));
    EXPECT_EQ(14, ozHudInv_GetLayout()->columnCount);
}
} // namespace
