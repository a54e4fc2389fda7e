// The developer commands that act on a world: activating an item bin, jumping to a player start and
// warping, on the generated three-room level with the local player in the first room, and the memory
// dump, which goes to the user folder.

#include "inventoryWorld.h"

#include "vornConsole.h"
#include "vornDevCmd.h"

#include "vornMaterial.h"
#include "vornWorld.h"

#include "tsMaterial.h"

#include "support/scopedEnv.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// Kept outside the fixture because the display callback is a plain function without captures.
// Tests that look at the output empty it before the command they check.
std::vector<std::string> printed;

// Builds on the inventory tests' world and player, adding a running console whose lines land in
// printed. Commands go in as text through vornConsole_Exec, the way a typed line would.
class DevCmdTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because Place below needs the level and the player it makes.
        InventoryTest::SetUp();
        printed.clear();
        vornMode_block.debugFlags |= VORNDEVCMD_DEVELOPER;
        ASSERT_EQ(vornConsole_Startup(VORNCONSOLE_GAME_COMMANDS), 1);
        vornConsole_SetDisplayCallbacks([](const char* text) { printed.emplace_back(text); }, nullptr);
        // The player stands in the first room (sector 0), on its floor.
        Place({1, 1, 0.2f}, 0);
    }
    void TearDown() override
    {
        // The console stops while the world its commands act on still exists.
        vornConsole_Shutdown();
        InventoryTest::TearDown();
    }

    // The player leaves the old sector before the position changes and enters the new one
    // afterwards, so that it is not listed in a sector its position has already left. Zero angles
    // give an unturned orientation.
    void Place(tsVector3 position, int sector)
    {
        tsMatrix34 orientation{};
        const tsVector3 none{};
        tsMatrix_BuildRotate34(&orientation, &none);
        vornThing_LeaveSector(player);
        vornThing_SetPosOrient(player, &position, &orientation);
        vornThing_EnterSector(player, &level->sectors[sector], 0, 1);
    }

    // -1 stands for a player in no sector, which could otherwise pass for the first room, sector
    // 0.
    int Sector() const { return player->sector ? static_cast<int>(player->sector->index) : -1; }
};

TEST_F(DevCmdTest, ActivateReachesOnlyAnAvailableBinWithAScriptInsideTheTable)
{
    Define(40, 0.0f, 1.0f, VORNBIN_ITEM);
    Define(41, 0.0f, 1.0f, VORNBIN_ITEM, false); // carried by nobody
    // Made available on the next line, so that the null script is the only thing bin 42 lacks.
    vornInventory_DefineBin(42, nullptr, "no script", 0.0f, 1.0f, VORNBIN_ITEM);
    vornInventory_SetAvailable(player, 42, 1);
    // The highest bin number the command accepts, 199, to test both sides of the limit.
    Define(VORNDEVCMD_MAX_BIN, 0.0f, 1.0f, VORNBIN_ITEM);
    // Reading empties what was heard, so the setup's output does not count towards the first case.
    Heard();
    // Bin 43 is not defined at all. 4294967336 is 2^32 + 40, so a number cut to 32 bits would
    // wrongly reach the working bin 40.
    const struct
    {
        const char* line;
        const char* heard;
    } cases[] = {
        {"activate 40", "activated"},
        {"ACTIVATE  40 ", "activated"},
        {"activate 199", "activated"},
        {"activate 41", ""},
        {"activate 42", ""},
        {"activate 43", ""},
        {"activate 200", ""},
        {"activate -1", ""},
        {"activate 4294967336", ""}, // 40 once cut to 32 bits
        {"activate 40x", ""},
        {"activate", ""},
    };
    for (const auto& c : cases)
    {
        // The console returns 1 for a known command even if it refuses its argument, so only what
        // the script said tells the outcomes apart.
        EXPECT_EQ(vornConsole_Exec(c.line), 1) << c.line;
        EXPECT_EQ(Heard(), c.heard) << c.line;
    }
}

TEST_F(DevCmdTest, JumpMovesToTheStartBeforeTheNumberAndOnlyToAStartTheWorldHas)
{
    // Starts are numbered from 1 for the user and from 0 in the table, so "jump 2" reads slot 1
    // and "jump 0" would fall in front of the table.
    vornPlayerInfo& start = vornPlayer_slots[1]; // start 2
    start.flags |= VORNPLAYER_HAS_THING;
    start.startSector = &level->sectors[2];
    const tsVector3 none{};
    tsMatrix_BuildRotate34(&start.startPlacement, &none);
    start.startPlacement.pos = {10.0f, 2.0f, 0.2f};
    const struct
    {
        const char* line;
        int sector;
    } cases[] = {
        {"jump 0", 0},  {"jump -1", 0}, {"jump 3", 0}, // start 3 has no thing
        {"jump 33", 0}, {"jump x", 0},  {"jump", 0},
        {"jump 2", 2},
    };
    for (const auto& c : cases)
    {
        // Back to the first room for each case, so a refused jump must leave the player in sector
        // 0.
        Place({1, 1, 0.2f}, 0);
        vornConsole_Exec(c.line);
        EXPECT_EQ(Sector(), c.sector) << c.line;
        // The x of 10 comes from startPlacement, which shows that the jump takes the stored
        // position and not just the sector.
        if (c.sector == 2)
        {
            EXPECT_FLOAT_EQ(player->position.x, 10.0f) << c.line;
        }
    }
}

TEST_F(DevCmdTest, WarpTakesThreeFiniteNumbersInsideTheWorld)
{
    // The rooms lie along x, with 1, 6 and 10 in sectors 0, 1 and 2. The three angles are optional
    // but must be finite too. Two numbers alone are refused without a word, while no numbers at
    // all print the format.
    const struct
    {
        const char* line;
        int sector;       // where the player ends
        const char* said; // the last line printed, "" none
    } cases[] = {
        {"warp 6 2 1", 1, ""},
        {"warp 10 3 1 0 90 0", 2, ""},
        {"warp 6 2", 0, ""},
        {"warp", 0, "Format: WARP x y z"},
        {"warp 100 2 1", 0, "Position not in world"},
        {"warp nan 2 1", 0, "Position not in world"},
        {"warp 6 inf 1", 0, "Position not in world"},
        {"warp 6 2 1 0 nan 0", 0, "Position not in world"},
        {"warp 1e39 2 1", 0, "Position not in world"},
    };
    for (const auto& c : cases)
    {
        Place({1, 1, 0.2f}, 0);
        printed.clear();
        vornConsole_Exec(c.line);
        EXPECT_EQ(Sector(), c.sector) << c.line;
        // Only the last line is compared, so lines printed before it do not matter; a silent
        // command counts as an empty text.
        EXPECT_EQ(printed.empty() ? "" : printed.back(), c.said) << c.line;
    }
    // The last case was refused and left the player in the first room, so these coordinates can
    // only come from this warp.
    vornConsole_Exec("warp 6 2 1");
    EXPECT_FLOAT_EQ(player->position.x, 6.0f);
    EXPECT_FLOAT_EQ(player->position.y, 2.0f);
    EXPECT_FLOAT_EQ(player->position.z, 1.0f);
}

// matlist: the materials that surfaces wear, the cheapest per face first; an unworn one is left out.
TEST_F(DevCmdTest, MatlistListsTheWornMaterialsByBytesPerFace)
{
    // One surface will wear the first material and three the last.
    ASSERT_GE(level->surfaceCount, 4u);
    // The level's own materials and what its surfaces wear stand aside for the test's three.
    tsMaterial* const ownMaterials = level->materials;
    const uint32_t ownCount = level->materialCount, ownCapacity = level->materialCapacity;
    std::vector<tsMaterial*> worn(level->surfaceCount);
    for (uint32_t i = 0; i < level->surfaceCount; ++i)
    {
        worn[i] = level->surfaces[i].face.material;
        level->surfaces[i].face.material = nullptr;
    }
    // This vector owns the materials that the level points to for the rest of the test.
    std::vector<tsMaterial> mine(3);
    level->materials = mine.data();
    level->materialCount = level->materialCapacity = 3;
    const char* names[] = {"once", "unworn", "thrice"};
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(level->materials[i].name, sizeof level->materials[i].name, "%s", names[i]);
        level->materials[i].celCount = 1 + i;
    }
    level->surfaces[0].face.material = &level->materials[0];
    for (int i = 1; i < 4; ++i)
        level->surfaces[i].face.material = &level->materials[2];
    const int once = static_cast<int>(vornMaterial_MemSize(&level->materials[0]));
    const int thrice = static_cast<int>(vornMaterial_MemSize(&level->materials[2]));
    // Checks the premise of the expected order: the material with more cels must still cost less
    // per face once its size is shared by three faces.
    ASSERT_LT(thrice / 3, once);
    printed.clear();
    EXPECT_EQ(vornConsole_Exec("matlist"), 1);
    char first[128], second[128];
    std::snprintf(first, sizeof first, "%-16s: %d faces, %d bytes, %d bytes/face.", "thrice", 3, thrice, thrice / 3);
    std::snprintf(second, sizeof second, "%-16s: %d faces, %d bytes, %d bytes/face.", "once", 1, once, once);
    EXPECT_EQ(printed, (std::vector<std::string>{first, second}));
    // The level gets its own materials back before the vector is destroyed at the end of the test;
    // otherwise it would keep pointers to freed memory into TearDown.
    for (uint32_t i = 0; i < level->surfaceCount; ++i)
        level->surfaces[i].face.material = worn[i];
    level->materials = ownMaterials;
    level->materialCount = ownCount;
    level->materialCapacity = ownCapacity;
}

// A file that cannot be opened gives an empty string, which then fails the comparison in the test.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DevCmdTest, MemdumpWritesIntoTheUserFolderAndNeverLeavesHalfAFile)
{
    TestFolder user;
    const std::string dump = user.Path("orielzenith/memdump.txt");
    // In the last case a folder with something in it has the dump's name, so the file cannot be
    // put there and the command must fail.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        bool written;
    } cases[] = {
        {"a fresh folder", [] {}, true},
        {"an old dump", [&] { user.Write("orielzenith/memdump.txt", "old"); }, true},
        {"a folder in the way", [&] { std::filesystem::create_directories(dump + "/x"); }, false},
    };
    const std::filesystem::path here = std::filesystem::current_path() / VORNDEVCMD_MEMDUMP_FILE;
    // A dump may already lie in the working folder from elsewhere, so the test asks only that its
    // presence does not change.
    const bool wasHere = std::filesystem::exists(here);
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(user.Path("orielzenith"));
        std::filesystem::create_directories(user.Path("orielzenith"));
        c.prepare();
        // Set for one pass of the loop; the old value returns when the object goes out of scope.
        ScopedEnv data("XDG_DATA_HOME", user.Path().c_str());
        printed.clear();
        vornConsole_Exec("memdump");
        // Checked after success and failure alike: a refused dump must not leave its temporary
        // file behind either.
        EXPECT_FALSE(std::filesystem::exists(dump + ".tmp")) << c.name;
        if (c.written)
        {
            // rfind with position 0 tests whether the text starts with the heading, which the old
            // content would not.
            EXPECT_EQ(Read(dump).rfind("Total Memory allocated: ", 0), 0u) << c.name;
            EXPECT_EQ(printed, std::vector<std::string>{"Memory dump file 'memdump.txt' written."}) << c.name;
        }
        else
        {
            EXPECT_TRUE(std::filesystem::is_directory(dump)) << c.name;
            EXPECT_TRUE(printed.empty()) << c.name;
        }
    }
    EXPECT_EQ(std::filesystem::exists(here), wasHere); // never the working folder
    // No user folder at all: nothing written, nothing claimed.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // HOME has to go as well, since by the XDG standard it supplies the default when XDG_DATA_HOME
    // is not set.
    ScopedEnv home("HOME", nullptr);
    printed.clear();
    vornConsole_Exec("memdump");
    EXPECT_TRUE(printed.empty());
}
} // namespace
