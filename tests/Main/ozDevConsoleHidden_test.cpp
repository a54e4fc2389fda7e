// The chat line's hidden commands on the generated level with the local player: what each does to the
// player's bins and the world, the message it shows, that any case of the word works, that nothing
// happens in a multiplayer game, and that the level jump takes only a level the episode has.

#include "ozDevConsole.h"

#include "ozEpisode.h"
#include "ozGameState.h"
#include "ozCommandLine.h"
#include "ozMain.h"

#include "vornConsole.h"
#include "vornMode.h"
#include "vornMultiplayer.h"

#include "Engine/inventoryWorld.h"

#include <map>
#include <utility>

namespace
{
std::vector<std::string> shown;

constexpr int FIRST_BIN = 3;
constexpr int LAST_BIN = 60;

class HiddenCommands : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        ozCommandLine_options = tOzCommandLine{};
        ASSERT_EQ(ozDevConsole_Startup(), 1);
        vornConsole_SetDisplayCallbacks(nullptr, [](const char16_t* text) {
            std::string narrow;
            for (const char16_t* c = text; *c; ++c)
                narrow += static_cast<char>(*c);
            shown.push_back(narrow);
        });
        shown.clear();
        for (int bin = FIRST_BIN; bin <= LAST_BIN; ++bin)
            vornInventory_DefineBin(bin, nullptr, "bin", 0.0f, 1000.0f, VORNBIN_ITEM);
        Reset();
    }
    void TearDown() override
    {
        ozDevConsole_Shutdown();
        InventoryTest::TearDown();
    }

    // Every bin empty; the powers (21..34) carried, nothing else.
    void Reset()
    {
        for (int bin = FIRST_BIN; bin <= LAST_BIN; ++bin)
        {
            vornInventory_SetAmount(player, bin, 0.0f);
            vornInventory_SetAvailable(player, bin, bin >= 21 && bin <= 34);
        }
        player->actor.maxHealth = 100.0f;
        player->actor.health = 10.0f;
        shown.clear();
    }

    // Each bin that is not empty, or whose availability differs from the reset: bin -> (amount, carried).
    std::map<int, std::pair<float, bool>> Changed() const
    {
        std::map<int, std::pair<float, bool>> changed;
        for (int bin = FIRST_BIN; bin <= LAST_BIN; ++bin)
        {
            const float amount = vornInventory_GetAmount(player, bin);
            const bool carried = vornInventory_IsAvailable(player, bin) != 0;
            if (amount != 0.0f || carried != (bin >= 21 && bin <= 34)) changed[bin] = {amount, carried};
        }
        return changed;
    }
};

using Bins = std::map<int, std::pair<float, bool>>;

// Bins first..last with one amount and availability.
Bins Range(int first, int last, float amount, bool carried)
{
    Bins bins;
    for (int bin = first; bin <= last; ++bin)
        bins[bin] = {amount, carried};
    return bins;
}

Bins operator+(Bins a, const Bins& b)
{
    for (const auto& [bin, value] : b)
        a[bin] = value;
    return a;
}

TEST_F(HiddenCommands, EachCommandChangesTheLocalPlayersBinsAndSaysSo)
{
    // The powers 21..34 are carried at the start of every case: a bin listed as not carried lost it.
    const Bins rank = {{20, {2.0f, false}}, {14, {100.0f, false}}};
    const struct
    {
        const char* line;
        Bins bins;
        const char* message;
    } cases[] = {
        {"arsenal",
         {{3, {1, false}},
          {4, {100, false}},
          {5, {1, false}},
          {6, {1, false}},
          {7, {1, false}},
          {8, {100, false}},
          {9, {1, false}},
          {10, {1, false}},
          {11, {500, false}},
          {12, {500, false}},
          {13, {100, false}},
          {14, {100, false}},
          {15, {100, false}}},
         "GAME_ALLWEAPONS"},
        {"pockets", Bins{{40, {9, true}}} + Range(41, 51, 1, true), "GAME_ALLITEMS"},
        {"PoCkEtS now", Bins{{40, {9, true}}} + Range(41, 51, 1, true), "GAME_ALLITEMS"},
        {"dawn", rank + Range(21, 29, 1, true) + Range(30, 34, 0, false), "GAME_LIGHTMASTER"},
        {"dusk", rank + Range(21, 24, 1, true) + Range(25, 29, 0, false) + Range(30, 34, 1, true),
         "GAME_DARKMASTER"},
        {"twilight", rank + Range(21, 34, 1, true), "GAME_UBERORIEL"},
        {"mend", {{60, {200, false}}}, "GAME_HEAL"},
        {"wellspring", {{14, {400, false}}}, "GAME_MANA"},
    };
    for (const auto& c : cases)
    {
        Reset();
        EXPECT_EQ(ozDevConsole_RunHiddenCommand(c.line), 1) << c.line;
        EXPECT_EQ(Changed(), c.bins) << c.line;
        EXPECT_EQ(shown, std::vector<std::string>{c.message}) << c.line;
    }
    Reset();
    ozDevConsole_RunHiddenCommand("mend");
    EXPECT_EQ(player->actor.health, 100.0f);
}

TEST_F(HiddenCommands, LevelUpCountsOneToFourAndStartsOver)
{
    const float levels[] = {1, 2, 3, 4, 1};
    for (float level : levels)
    {
        shown.clear();
        EXPECT_EQ(ozDevConsole_RunHiddenCommand("ascend"), 1);
        EXPECT_EQ(Changed(), Bins({{20, {2 * level, false}}, {14, {100 * level, false}}}) + Range(21, 34, level, true))
            << level;
        EXPECT_EQ(shown, std::vector<std::string>{"GAME_LEVELUP"});
    }
}

TEST_F(HiddenCommands, TheEnginesCommandsAndTheWorldCommandsRunInSinglePlayOnly)
{
    const struct
    {
        const char* line;
        int sector;        // where the player ends, from room 0
        uint32_t mapFlags; // the map mode flags after the line, from 0
        std::vector<std::string> message;
    } cases[] = {
        {"blink 6 2 1", 1, 0, {}},
        {"blink 6 2", 0, 0, {}}, // three numbers or nothing
        {"cartograph", 0, 0x42, {"GAME_ALLMAP"}},
        {"ironskin on", 0, 0, {"Invul_IS_ON"}},
        {"nobrains", 0, 0, {"Disable AI_IS_OFF"}},
        {"treacle 1", 0, 0, {"Slowmo_IS_ON"}},
        {"wings", 0, 0, {"FLYING_ON"}},
    };
    for (bool multiplayer : {false, true})
        for (const auto& c : cases)
        {
            vornThing_LeaveSector(player);
            const tsVector3 start{1, 1, 0.2f};
            vornThing_SetPosOrient(player, &start, &player->orientation);
            vornThing_EnterSector(player, &level->sectors[0], 0, 1);
            vornMode_Clear();
            if (multiplayer) vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
            shown.clear();
            EXPECT_EQ(ozDevConsole_RunHiddenCommand(c.line), 1) << c.line;
            EXPECT_EQ(static_cast<int>(player->sector->index), multiplayer ? 0 : c.sector) << c.line;
            EXPECT_EQ(vornMode_block.mapModeFlags, multiplayer ? 0u : c.mapFlags) << c.line;
            EXPECT_EQ(shown, multiplayer ? std::vector<std::string>{} : c.message) << c.line;
        }
    // In a multiplayer game nothing reaches the bins either.
    ozDevConsole_RunHiddenCommand("pockets");
    EXPECT_TRUE(Changed().empty());
}

TEST_F(HiddenCommands, OtherLinesAreLeftToTheEnginesConsole)
{
    const char* const lines[] = {"", " , ", "coords", "pocket", "pocketss", "xarsenal", "dawn\tdusk"};
    for (const char* line : lines)
        EXPECT_EQ(ozDevConsole_RunHiddenCommand(line), std::string(line) == "dawn\tdusk" ? 1 : 0) << line;
    EXPECT_EQ(ozDevConsole_RunHiddenCommand(nullptr), 0);
    // The chat line passes them on: an unknown word is the console's to report.
    vornConsole_SetDisplayCallbacks([](const char* text) { shown.emplace_back(text); }, nullptr);
    shown.clear();
    EXPECT_EQ(ozDevConsole_RunChatLine("pocket"), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"Console command pocket not recognized."});
    // A word longer than any command is cut to 31 characters before the lookup, not overrun.
    EXPECT_EQ(ozDevConsole_RunHiddenCommand(std::string(500, 'a').c_str()), 0);
}

// The console window's Enter is the engine's console alone: a hidden word typed there is unknown to
// it and changes nothing, while the chat line still runs it.
TEST_F(HiddenCommands, TheConsoleWindowRunsOnlyTheEnginesConsole)
{
    vornConsole_SetDisplayCallbacks([](const char* text) { shown.emplace_back(text); }, nullptr);
    shown.clear();
    EXPECT_EQ(ozDevConsole_RunTyped("pockets\r"), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{">pockets", "Console command pockets not recognized."}));
    EXPECT_TRUE(Changed().empty());
    EXPECT_EQ(ozDevConsole_RunChatLine("pockets"), 1);
    EXPECT_FALSE(Changed().empty());
}

// "team N" asks for the change only in a multiplayer game with both team flags, 0x1 and 0x100.
TEST_F(HiddenCommands, TheTeamCommandNeedsBothTeamFlags)
{
    static std::vector<int> asked;
    asked.clear();
    ozDevConsoleHooks hooks{};
    hooks.sendTeamChange = [](int team) { asked.push_back(team); };
    ozDevConsole_SetHooks(&hooks);
    const uint32_t savedFlags = vornMultiplayer_gameFlags;
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    const struct
    {
        uint32_t flags;
        const char* line;
        std::vector<int> asked;
    } cases[] = {
        {0x0, "team 2", {}},    {0x1, "team 2", {}},    {0x100, "team 2", {}}, {0x101, "team 2", {2}},
        {0x101, "team 5", {}},  {0x101, "team", {}},    {0x1ff, "team 4", {4}},
    };
    for (const auto& c : cases)
    {
        asked.clear();
        vornMultiplayer_gameFlags = c.flags;
        EXPECT_EQ(vornConsole_Exec(c.line), 1) << c.flags << " " << c.line;
        EXPECT_EQ(asked, c.asked) << c.flags << " " << c.line;
    }
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
    vornMultiplayer_gameFlags = savedFlags;
    ozDevConsole_SetHooks(nullptr);
}

TEST_F(HiddenCommands, TheLevelJumpTakesOnlyALevelTheEpisodeHas)
{
    ozEpisodeEntry entries[3] = {};
    const std::pair<int, const char*> levels[] = {{1, "01first.ozl"}, {2, "02second.ozl"}};
    for (int i = 0; i < 2; ++i)
    {
        entries[i].level = levels[i].first;
        entries[i].kind = OZEPISODE_KIND_LEVEL;
        std::strcpy(entries[i].fileName, levels[i].second);
    }
    const ozEpisodeSeq saved = ozEpisode_current;
    // No episode: nothing.
    ozEpisode_current = ozEpisodeSeq{};
    const std::string before = ozGameState_GetLevelFile();
    EXPECT_EQ(ozDevConsole_RunHiddenCommand("golevel 1"), 1);
    EXPECT_EQ(ozGameState_GetLevelFile(), before);

    ozEpisode_current.count = 2;
    ozEpisode_current.entries = entries;
    const struct
    {
        const char* line;
        int current;
        const char* file;
    } cases[] = {
        {"golevel 3", 0, nullptr}, {"golevel 0", 0, nullptr},  {"golevel -1", 0, nullptr},
        {"golevel", 0, nullptr},   {"golevel x", 0, nullptr},  {"golevel 2", 1, "02second.ozl"},
    };
    for (const auto& c : cases)
    {
        ozEpisode_current.current = 0;
        EXPECT_EQ(ozDevConsole_RunHiddenCommand(c.line), 1) << c.line;
        EXPECT_EQ(ozEpisode_current.current, c.current) << c.line;
        EXPECT_EQ(ozGameState_GetLevelFile(), std::string(c.file ? c.file : before.c_str())) << c.line;
    }
    ozEpisode_current = saved;
}
} // namespace
