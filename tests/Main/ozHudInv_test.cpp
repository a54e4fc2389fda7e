// The item definition file: what each line defines, where a bad line stops the read, and the script
// names that are refused before they reach the resource layer.

#include "ozHudInv.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include "ozPlayer.h"
#include "ozPlayerChar.h"

#include "vornControl.h"
#include "vornInventory.h"
#include "vornPlayer.h"
#include "vornThing.h"

#include <gtest/gtest.h>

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
