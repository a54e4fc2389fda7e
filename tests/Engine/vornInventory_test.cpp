// The inventory on the generated level: amounts and their clamps, the "changed" message, selection and
// its walks, repeats, the level reset, hot keys, backpacks, and that no entry point accepts a bin
// outside 0..199.

#include "inventoryWorld.h"

#include "vornActor.h"
#include "vornTemplate.h"

#include "stdConffile.h"
#include "stdControl.h"

#include "platEvents.h"
#include "platTest.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The controls opened with the use-item control on T alone.
bool BindUseKeyAlone()
{
    if (vornControl_Open() != 1) return false;
    vornControl_ClearBindings();
    return vornControl_BindKey(VORNCONTROL_USEINV, STDKEY_T, 0) != nullptr;
}

// One 20 ms frame of the player's inventory controls, T pressed (1), let go (0) or left as it is (-1).
void UseKeyFrame(vornThing* player, int down)
{
    if (down >= 0) platTest_InjectKey(nullptr, STDKEY_T, down);
    stdControl_ReadAll();
    vornInventory_ControlHandler(player, 0.02f);
}

TEST_F(InventoryTest, AmountsStayWithinTheLimitsAndOnlyARealChangeIsReported)
{
    Define(40, 0.0f, 100.0f, VORNBIN_ITEM);
    vornInventory_SetAmount(player, 40, 30.0f);
    Heard();
    const struct
    {
        bool change;
        float value;
        float stored;
        const char* heard;
    } cases[] = {
        {false, 150.0f, 100.0f, "changed 40"},
        {false, 150.0f, 100.0f, ""}, // already at the maximum: nothing changed, nothing said
        {true, 5.0f, 100.0f, ""},
        {true, -500.0f, 0.0f, "changed 40"},
        {false, NaN, 0.0f, ""}, // a NaN passes both comparisons: it is stored as the minimum
        {false, 20.0f, 20.0f, "changed 40"},
        {false, NaN, 0.0f, "changed 40"},
        {true, INF, 100.0f, "changed 40"},
        {true, -INF, 0.0f, "changed 40"},
        {true, 0.5f, 0.5f, "changed 40"},
    };
    for (const auto& c : cases)
    {
        const float result = c.change ? vornInventory_ChangeAmount(player, 40, c.value)
                                      : vornInventory_SetAmount(player, 40, c.value);
        EXPECT_EQ(result, c.stored) << c.value;
        EXPECT_EQ(vornInventory_GetAmount(player, 40), c.stored) << c.value;
        EXPECT_EQ(Heard(), c.heard) << c.value;
    }
    EXPECT_TRUE(vornPlayer_slots[0].inventory[40].flags & VORNINV_CHANGED);
    // No player record, an undefined bin: nothing is stored or said.
    EXPECT_EQ(vornInventory_SetAmount(crate, 40, 3.0f), 0.0f);
    EXPECT_EQ(vornInventory_SetAmount(player, 41, 3.0f), 0.0f);
    EXPECT_EQ(vornPlayer_slots[0].inventory[41].amount, 0.0f);
    EXPECT_EQ(Heard(), "");
}

TEST_F(InventoryTest, LimitsThatAreNoNumbersAreRefused)
{
    EXPECT_EQ(vornInventory_DefineBin(3, nullptr, "a", 0.0f, NaN, 0), 0);
    EXPECT_EQ(vornInventory_DefineBin(3, nullptr, "a", -INF, 1.0f, 0), 0);
    EXPECT_EQ(vornInventory_BinAt(3)->flags, 0u);
    const std::string longName(300, 'n');
    EXPECT_EQ(vornInventory_DefineBin(3, nullptr, longName.c_str(), 0.0f, 1.0f, 0x2), 1);
    EXPECT_EQ(std::strlen(vornInventory_BinAt(3)->name), 127u);
    EXPECT_EQ(vornInventory_BinAt(3)->flags, VORNBIN_DEFINED | VORNBIN_ITEM);
}

// Every entry point that takes a bin, driven with bins outside 0..199: the bin table and every player
// slot stay as they were.
TEST_F(InventoryTest, BinsOutsideTheTableChangeNothing)
{
    for (int bin : {0, 199})
        Define(bin, 0.0f, 10.0f, VORNBIN_ITEM | VORNBIN_POWER | VORNBIN_BACKPACK | VORNBIN_HOTKEY);
    vornInventory_SetAmount(player, 0, 5.0f);
    vornInventory_AssignHotkeys();
    vornCogInstance* script = vornInventory_BinAt(0)->script;
    using Call = std::function<void(int)>;
    const Call calls[] = {
        [&](int b) { vornInventory_DefineBin(b, script, "x", 0.0f, 1.0f, 0x2); },
        [&](int b) { vornInventory_SetBinFlags(player, b, 0xFFFF); },
        [&](int b) { vornInventory_SetAmount(player, b, 3.0f); },
        [&](int b) { vornInventory_ChangeAmount(player, b, 3.0f); },
        [&](int b) { vornInventory_SetActivated(player, b, 1); },
        [&](int b) { vornInventory_SetAvailable(player, b, 1); },
        [&](int b) { vornInventory_SetNew(player, b, 1); },
        [&](int b) { vornInventory_ActivateBin(player, script, 1.0f, b); },
        [&](int b) { vornInventory_DeactivateBin(player, script, b); },
        [&](int b) { vornInventory_SetBinWait(player, b, 2.0f); },
        [&](int b) { vornInventory_SetCurWeapon(player, b); },
        [&](int b) { vornInventory_SelectPower(player, b); },
        [&](int b) { if (b != -1) vornInventory_SelectItem(player, b); }, // -1 selects no item
        [&](int b) { vornPlayer_SetBinAmount(b, 7.0f); },
        [&](int b) { vornPlayer_SetBinNew(b, 1); },
        [&](int b) { Run("setinv(" + std::to_string(player->index) + ", " + std::to_string(b) + ", 4);"); },
        [&](int b) { Run("changeinv(" + std::to_string(player->index) + ", " + std::to_string(b) + ", 4);"); },
        [&](int b) { Run("setinvactivated(" + std::to_string(player->index) + ", " + std::to_string(b) + ", 1);"); },
        [&](int b) { Run("setinvavailable(" + std::to_string(player->index) + ", " + std::to_string(b) + ", 1);"); },
        [&](int b) { Run("activatebin(" + std::to_string(player->index) + ", 1, " + std::to_string(b) + ");"); },
        [&](int b) { Run("setbinwait(" + std::to_string(player->index) + ", " + std::to_string(b) + ", 1);"); },
        [&](int b) { Run("setgoalflags(" + std::to_string(player->index) + ", " + std::to_string(b) + ", 1);"); },
    };
    std::vector<vornItemBin> table(VORNINV_BIN_COUNT);
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
        table[bin] = *vornInventory_BinAt(bin);
    std::vector<vornPlayerInfo> slots(std::begin(vornPlayer_slots), std::end(vornPlayer_slots));
    const vornInvHotkey firstKey = *vornInventory_GetHotkey(0);
    for (const int bin : {-1, 200, 1000000000, -2147483647 - 1})
        for (size_t i = 0; i < std::size(calls); ++i)
        {
            calls[i](bin);
            for (int b = 0; b < VORNINV_BIN_COUNT; ++b)
                ASSERT_EQ(std::memcmp(&table[b], vornInventory_BinAt(b), sizeof table[b]), 0) << i << " " << bin;
            ASSERT_EQ(std::memcmp(slots.data(), vornPlayer_slots, sizeof vornPlayer_slots), 0) << i << " " << bin;
            ASSERT_EQ(std::memcmp(&firstKey, vornInventory_GetHotkey(0), sizeof firstKey), 0) << i;
        }
    EXPECT_EQ(vornInventory_BinAt(-1), nullptr);
    EXPECT_EQ(vornInventory_BinAt(200), nullptr);
    EXPECT_EQ(vornInventory_NextBin(player, 200, 0x2), -1);
    EXPECT_EQ(vornInventory_PrevBin(player, -2, 0x2), -1);
}

TEST_F(InventoryTest, CyclingNeverPicksTheCurrentItemAndStopsAfterOneRound)
{
    Define(10, 0.0f, 5.0f, VORNBIN_ITEM);
    Define(20, 0.0f, 5.0f, VORNBIN_ITEM);
    Define(30, 0.0f, 5.0f, VORNBIN_ITEM, false); // carried but not available
    Define(40, 0.0f, 5.0f, VORNBIN_POWER);
    const struct
    {
        int from;
        int next;
        int prev;
    } cases[] = {{-1, 10, 20}, {10, 20, 20}, {20, 10, 10}, {0, 10, 20}, {199, 10, 20}, {30, 10, 20}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(vornInventory_NextBin(player, c.from, VORNBIN_ITEM), c.next) << c.from;
        EXPECT_EQ(vornInventory_PrevBin(player, c.from, VORNBIN_ITEM), c.prev) << c.from;
    }
    // With one usable item only, the walk from it finds nothing: the selection becomes -1.
    vornInventory_SetAvailable(player, 20, 0);
    EXPECT_EQ(vornInventory_NextBin(player, 10, VORNBIN_ITEM), -1);
    EXPECT_EQ(vornInventory_PrevBin(player, 10, VORNBIN_ITEM), -1);
    EXPECT_EQ(vornInventory_NextBin(player, -1, 0), -1); // no mask: nothing, after one round
    vornInventory_SelectItem(player, 10);
    EXPECT_EQ(Heard(), "selected");
    vornInventory_SelectItem(player, vornInventory_NextBin(player, 10, VORNBIN_ITEM));
    EXPECT_EQ(vornInventory_GetCurItem(player), -1);
    EXPECT_EQ(Heard(), "deselected");
    // Powers: an unusable or negative bin is not selected.
    vornInventory_SelectPower(player, 30);
    vornInventory_SelectPower(player, -1);
    EXPECT_EQ(vornInventory_GetCurPower(player), 0);
    vornInventory_NextPower(player);
    EXPECT_EQ(vornInventory_GetCurPower(player), 40);
    vornInventory_NextPower(player); // the only power: no change
    EXPECT_EQ(vornInventory_GetCurPower(player), 40);
    // From no bin the walk forward starts at the first bin, and the walk backward at the last.
    Define(0, 0.0f, 5.0f, VORNBIN_ITEM);
    EXPECT_EQ(vornInventory_NextBin(player, -1, VORNBIN_ITEM), 0);
    EXPECT_EQ(vornInventory_PrevBin(player, -1, VORNBIN_ITEM), 10);
}

TEST_F(InventoryTest, ActivationRepeatsFireAndDeactivationReportsTheTimeHeld)
{
    vornCogInstance* script = Define(45, 0.0f, 1.0f, VORNBIN_POWER);
    vornTime_gameTimeSeconds = 10.0f;
    // Never activated: 0 seconds.
    EXPECT_EQ(vornInventory_DeactivateBin(player, script, 45), 0.0f);
    EXPECT_EQ(vornInventory_ActivateBin(player, script, 0.5f, 45), 1);
    EXPECT_EQ(Heard(), ""); // no fire time was set: the repeats begin with the next frame
    vornInventory_TickRepeats(player);
    EXPECT_EQ(Heard(), "fire");
    vornTime_gameTimeSeconds = 10.25f;
    vornInventory_TickRepeats(player);
    EXPECT_EQ(Heard(), "");
    vornTime_gameTimeSeconds = 10.5f;
    vornInventory_TickRepeats(player);
    EXPECT_EQ(Heard(), "fire");
    vornTime_gameTimeSeconds = 12.0f;
    EXPECT_FLOAT_EQ(vornInventory_DeactivateBin(player, script, 45), 2.0f);
    vornInventory_TickRepeats(player);
    EXPECT_EQ(Heard(), "");
    // A wait set beforehand: activation fires at once when it has passed.
    vornInventory_SetBinWait(player, 45, -1.0f);
    EXPECT_EQ(vornInventory_ActivateBin(player, script, 1.0f, 45), 1);
    EXPECT_EQ(Heard(), "fire");
    EXPECT_EQ(vornInventory_ActivateBin(crate, script, 1.0f, 45), 0);
    EXPECT_EQ(vornInventory_ActivateBin(player, script, 1.0f, 46), 0);
}

TEST_F(InventoryTest, TheLevelResetEmptiesLevelBinsAndANewGameEmptiesEverything)
{
    Define(12, 0.0f, 9.0f, VORNBIN_ITEM | VORNBIN_LEVEL_RESET);
    Define(13, 0.0f, 9.0f, VORNBIN_ITEM);
    Define(14, 0.0f, 9.0f, VORNBIN_ITEM | VORNBIN_AVAILABLE_AT_RESET, false);
    for (int bin : {12, 13, 14})
    {
        vornInventory_SetAmount(player, bin, 4.0f);
        vornInventory_SetActivated(player, bin, 1);
    }
    vornPlayer_slots[0].currentItem = 13;
    vornInventory_ResetForLevel(player);
    EXPECT_EQ(vornInventory_GetAmount(player, 12), 0.0f);
    EXPECT_EQ(vornInventory_IsAvailable(player, 12), 0);
    EXPECT_EQ(vornInventory_GetAmount(player, 13), 4.0f);
    EXPECT_EQ(vornInventory_IsAvailable(player, 13), 1);
    EXPECT_EQ(vornInventory_IsActivated(player, 13), 0);
    EXPECT_EQ(vornInventory_GetCurItem(player), 0);

    vornInventory_SetNewGame(1);
    vornInventory_ResetForLevel(player);
    EXPECT_EQ(vornInventory_GetNewGame(), 0);
    EXPECT_EQ(vornInventory_GetAmount(player, 13), 0.0f);
    EXPECT_EQ(vornInventory_IsAvailable(player, 13), 0);
    EXPECT_EQ(vornInventory_IsAvailable(player, 14), 1);
}

TEST_F(InventoryTest, OnlyTheFirstTwentyHotKeyBinsGetFunctions)
{
    for (int bin = 100; bin < 122; ++bin)
        vornInventory_DefineBin(bin, nullptr, "hot", 0.0f, 1.0f, VORNBIN_HOTKEY);
    vornInventory_DefineBin(5, nullptr, "plain", 0.0f, 1.0f, VORNBIN_ITEM);
    EXPECT_EQ(vornInventory_AssignHotkeys(), 20);
    for (int n = 0; n < VORNINV_HOTKEYS; ++n)
    {
        EXPECT_EQ(vornInventory_GetHotkey(n)->bin, 100 + n);
        EXPECT_EQ(vornInventory_GetHotkey(n)->used, 1);
        EXPECT_NE(vornControl_GetFunctionFlags(VORNCONTROL_ACTIVATE0 + n), 0u) << n;
    }
    for (int n = VORNINV_HOTKEYS; n < 32; ++n)
        EXPECT_EQ(vornControl_GetFunctionFlags(VORNCONTROL_ACTIVATE0 + n), 0u) << n;
    EXPECT_EQ(vornInventory_GetHotkey(20), nullptr);
}

TEST_F(InventoryTest, ABackpackHoldsSixteenEntriesAndSkipsEmptyBins)
{
    for (int bin = 50; bin < 70; ++bin)
    {
        Define(bin, 0.0f, 100.0f, VORNBIN_BACKPACK);
        vornInventory_SetAmount(player, bin, bin == 52 ? 0.0f : static_cast<float>(bin));
    }
    // Outside multiplayer no backpack is made.
    EXPECT_EQ(vornInventory_DropBackpack(player), nullptr);

    ASSERT_TRUE(vornTemplate_Startup());
    level->templateCount = 3; // the backpack template takes the actor's place
    char line[] = "+backpack none type=item collide=0";
    stdConffile_ParseArgs(line);
    ASSERT_NE(vornTemplate_ReadLine(level), nullptr);
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    vornThing* pack = vornInventory_DropBackpack(player);
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(vornInventory_GetBackpackCount(pack), 16);
    int expected = 50;
    for (int n = 0; n < 16; ++n, ++expected)
    {
        if (expected == 52) ++expected;
        EXPECT_EQ(vornInventory_GetBackpackBin(pack, n), expected) << n;
        EXPECT_EQ(vornInventory_GetBackpackAmount(pack, n), static_cast<float>(expected)) << n;
    }
    for (int n : {-1, 16, 1000})
    {
        EXPECT_EQ(vornInventory_GetBackpackBin(pack, n), -1);
        EXPECT_EQ(vornInventory_GetBackpackAmount(pack, n), -1.0f);
    }
    // A count from a peer larger than the record is held to the record; bins it names are checked.
    pack->item.backpackCount = 40000;
    pack->item.backpack[0].bin = 1000000;
    EXPECT_EQ(vornInventory_GetBackpackCount(pack), 16);
    vornInventory_PickupBackpack(player, pack);
    EXPECT_EQ(vornInventory_GetAmount(player, 51), 100.0f);
    vornThing_FreeNow(pack);
    vornTemplate_Shutdown();
}

// In a network game a bin changed here of a player that another machine drives is owed to that
// machine: the changes of one frame go once, as the bin stands at the send (the amount and the
// availability together), in the order first changed; the local player's bins and a thing gone since
// are not sent, and outside a network game nothing is owed.
std::vector<std::string> sentBins;

TEST_F(InventoryTest, BinsChangedForAnotherMachinesPlayerGoToItOncePerFrame)
{
    Define(40, 0.0f, 10.0f, VORNBIN_ITEM);
    Define(41, 0.0f, 10.0f, VORNBIN_ITEM);
    vornInventoryNetHooks hooks = *vornInventory_GetNetHooks();
    hooks.sendBin = [](vornThing* thing, int bin)
    {
        const vornInvSlot& slot = thing->actor.player->inventory[bin];
        sentBins.push_back(std::to_string(bin) + ":" + std::to_string(static_cast<int>(slot.amount)) +
                           ((slot.flags & VORNINV_AVAILABLE) ? "+" : ""));
    };
    vornInventory_SetNetHooks(&hooks);
    vornInventory_SetAvailable(player, 40, 0);
    sentBins.clear();

    // Outside a network game, and for the local player, nothing is owed.
    player->flags |= VORNTHING_REMOTE;
    vornInventory_ChangeAmount(player, 40, 1.0f);
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    player->flags &= ~VORNTHING_REMOTE;
    vornInventory_ChangeAmount(player, 40, 1.0f);
    vornInventory_SendChangedRemoteBins();
    EXPECT_TRUE(sentBins.empty());

    player->flags |= VORNTHING_REMOTE;
    vornInventory_ChangeAmount(player, 41, 2.0f);
    vornInventory_ChangeAmount(player, 40, 1.0f);
    vornInventory_SetAvailable(player, 40, 1);
    vornInventory_SetAvailable(player, 40, 1); // no change: nothing more owed
    vornInventory_SendChangedRemoteBins();
    EXPECT_EQ(sentBins, (std::vector<std::string>{"41:2+", "40:3+"}));
    sentBins.clear();
    vornInventory_SendChangedRemoteBins();
    EXPECT_TRUE(sentBins.empty()) << "each change goes once";
    // A later change of a bin already sent is owed again: the list sent last frame holds nothing.
    vornInventory_ChangeAmount(player, 41, 1.0f);
    vornInventory_SendChangedRemoteBins();
    EXPECT_EQ(sentBins, (std::vector<std::string>{"41:3+"}));
    sentBins.clear();

    // A thing freed before the frame's end is not sent.
    vornInventory_ChangeAmount(player, 40, 1.0f);
    const uint32_t signature = player->signature;
    player->signature = signature + 1;
    vornInventory_SendChangedRemoteBins();
    player->signature = signature;
    EXPECT_TRUE(sentBins.empty());
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
    player->flags &= ~VORNTHING_REMOTE;
}
// What a player takes from a blow: its damaged bins' scripts answer with the amount (0 takes nothing),
// and in a team game a teammate's blow takes nothing at all.
TEST_F(InventoryTest, DamagedBinsDecideWhatAPlayerTakesAndATeammatesBlowTakesNothing)
{
    const struct
    {
        const char* answer;
        float taken;
    } answers[] = {{"0", 0.0f}, {"5", 5.0f}, {"12.5", 12.5f}};
    for (const auto& a : answers)
    {
        vornWorld_loading = level;
        const std::string source = std::string("symbols\nmessage damaged\nend\ncode\ndamaged: returnex(") + a.answer +
                                   "); return;\nend\n";
        vornCogInstance* script = vornCog_CreateInstanceFromPath(
            WriteFile("damaged" + std::to_string(scriptCount++) + ".cog", source).c_str());
        ASSERT_NE(script, nullptr) << TestHost::errors;
        vornInventory_DefineBin(40, script, "shield", 0.0f, 1.0f, VORNBIN_ITEM | VORNACTOR_BIN_DAMAGED);
        vornInventory_SetAvailable(player, 40, 1);
        player->actor.health = 100.0f;
        EXPECT_FLOAT_EQ(a.taken, vornActor_Damage(player, nullptr, 20.0f, VORNDAMAGE_IMPACT)) << a.answer;
        EXPECT_FLOAT_EQ(100.0f - a.taken, player->actor.health) << a.answer;
    }
    vornInventory_SetAvailable(player, 40, 0);

    // Another player's blow, by the game's kind and the two players' teams.
    vornThing* other = MakeThing(0, {3, 1, 0.2f}, 0);
    ASSERT_NE(other, nullptr);
    other->actor.player = &vornPlayer_slots[1];
    const struct
    {
        const char* name;
        bool multiplayer;
        uint32_t gameFlags;
        int32_t team, otherTeam;
        float taken;
    } blows[] = {
        {"teammates", true, VORNMULTIPLAYER_TEAMS, 1, 1, 0.0f},
        {"other teams", true, VORNMULTIPLAYER_TEAMS, 1, 2, 20.0f},
        {"no team game", true, 0, 1, 1, 20.0f},
        {"without teams", true, VORNMULTIPLAYER_TEAMS, 0, 0, 20.0f},
        {"single player", false, VORNMULTIPLAYER_TEAMS, 1, 1, 20.0f},
    };
    for (const auto& b : blows)
    {
        if (b.multiplayer)
            vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
        else
            vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
        vornMultiplayer_gameFlags = b.gameFlags;
        vornPlayer_slots[0].team = b.team;
        vornPlayer_slots[1].team = b.otherTeam;
        player->actor.health = 100.0f;
        EXPECT_FLOAT_EQ(b.taken, vornActor_Damage(player, other, 20.0f, VORNDAMAGE_IMPACT)) << b.name;
        EXPECT_FLOAT_EQ(100.0f - b.taken, player->actor.health) << b.name;
    }
    vornMode_block.submodeFlags &= ~VORNMODE_SUBMODE_MULTIPLAYER;
    vornMultiplayer_gameFlags = 0;
    vornPlayer_slots[0].team = vornPlayer_slots[1].team = 0;
}
} // namespace

// A hot key's release tells its bin "deactivated" only while the bin is still the current item (an
// item bin) or the current power (a power bin): a key held while another bin was taken up releases
// quietly.
TEST_F(InventoryTest, AHotKeysReleaseDeactivatesItsBinOnlyWhileItIsCurrent)
{
    Define(30, 0.0f, 5.0f, VORNBIN_ITEM | VORNBIN_HOTKEY);
    Define(31, 0.0f, 5.0f, VORNBIN_POWER | VORNBIN_HOTKEY);
    Define(32, 0.0f, 5.0f, VORNBIN_ITEM);
    Define(33, 0.0f, 5.0f, VORNBIN_POWER);
    for (int bin : {30, 31, 32, 33}) vornInventory_SetAmount(player, bin, 1.0f);
    ASSERT_EQ(1, vornControl_Open());
    vornControl_ClearBindings();
    ASSERT_EQ(2, vornInventory_AssignHotkeys());
    ASSERT_NE(nullptr, vornControl_BindKey(VORNCONTROL_ACTIVATE0, STDKEY_F, 0));
    ASSERT_NE(nullptr, vornControl_BindKey(VORNCONTROL_ACTIVATE0 + 1, STDKEY_G, 0));
    const auto frame = [&](int key, int down)
    {
        if (key) platTest_InjectKey(nullptr, key, down);
        stdControl_ReadAll();
        vornInventory_ControlHandler(player, 0.02f);
    };
    const struct
    {
        int key;
        bool power;
        int takenMeanwhile; // the bin made current while the key is held, -1 none
        const char* released;
    } cases[] = {
        {STDKEY_F, false, -1, "deactivated"}, {STDKEY_F, false, 32, ""}, {STDKEY_F, false, 33, "deactivated"},
        {STDKEY_G, true, -1, "deactivated"},  {STDKEY_G, true, 33, ""},  {STDKEY_G, true, 32, "deactivated"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.key << " meanwhile " << c.takenMeanwhile);
        frame(c.key, 1);
        EXPECT_EQ(c.power ? 31 : 30, c.power ? vornInventory_GetCurPower(player) : vornInventory_GetCurItem(player));
        if (c.takenMeanwhile == 32) vornInventory_SelectItem(player, 32);
        if (c.takenMeanwhile == 33) vornInventory_SelectPower(player, 33);
        Heard();
        frame(c.key, 0);
        EXPECT_EQ(c.released, Heard());
        EXPECT_EQ(0, vornInventory_GetHotkey(c.power ? 1 : 0)->pressed);
        vornPlayer_slots[0].currentItem = vornPlayer_slots[0].currentPower = -1;
    }
    vornControl_Close();
    platEvents_Clear();
}

// Holding the use key activates the current item once, on the press; every frame it stays held says
// nothing more, and the release deactivates it.
TEST_F(InventoryTest, AHeldUseKeyActivatesItsItemOnceAndItsReleaseDeactivatesIt)
{
    Define(32, 0.0f, 5.0f, VORNBIN_ITEM);
    vornInventory_SetAmount(player, 32, 1.0f);
    vornInventory_SelectItem(player, 32);
    ASSERT_TRUE(BindUseKeyAlone());
    const auto frame = [&](int down) { UseKeyFrame(player, down); };
    Heard();
    frame(1);
    EXPECT_EQ(Heard(), "activated");
    for (int held = 0; held < 3; ++held)
    {
        frame(-1);
        EXPECT_EQ(Heard(), "") << "held frame " << held;
    }
    frame(0);
    EXPECT_EQ(Heard(), "deactivated");
    frame(-1);
    EXPECT_EQ(Heard(), "");
    vornPlayer_slots[0].currentItem = -1;
    vornControl_Close();
    platEvents_Clear();
}

// Each cycling key shows its own list on the bar: the item keys the items, the power keys the powers.
TEST_F(InventoryTest, EachCyclingKeyShowsItsOwnListOnTheBar)
{
    Define(32, 0.0f, 5.0f, VORNBIN_ITEM);
    Define(33, 0.0f, 5.0f, VORNBIN_POWER);
    for (int bin : {32, 33}) vornInventory_SetAmount(player, bin, 1.0f);
    ASSERT_EQ(1, vornControl_Open());
    vornControl_ClearBindings();
    const struct
    {
        int function;
        int key;
        int items, powers;
    } cases[] = {
        {VORNCONTROL_NEXTINV, STDKEY_Q, 1, 0},
        {VORNCONTROL_PREVINV, STDKEY_W, 1, 0},
        {VORNCONTROL_NEXTSKILL, STDKEY_E, 0, 1},
        {VORNCONTROL_PREVSKILL, STDKEY_R, 0, 1},
    };
    for (const auto& c : cases) ASSERT_NE(nullptr, vornControl_BindKey(c.function, c.key, 0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "function " << c.function);
        vornInventory_bar = vornInventoryBar{};
        for (int down : {1, 0})
        {
            platTest_InjectKey(nullptr, c.key, down);
            stdControl_ReadAll();
            vornInventory_ControlHandler(player, 0.02f);
        }
        EXPECT_EQ(c.items, vornInventory_bar.showItems);
        EXPECT_EQ(c.powers, vornInventory_bar.showPowers);
    }
    vornPlayer_slots[0].currentItem = vornPlayer_slots[0].currentPower = -1;
    vornControl_Close();
    platEvents_Clear();
}

// A use ends for good when the player is frozen or a level starts: the frozen player's item hears
// "deactivated" once, not on every frozen frame nor again on the key's release, and after the level
// start the release of a key held across it deactivates nothing.
TEST_F(InventoryTest, AFreezeOrALevelStartEndsAUseOnce)
{
    Define(0, 0.0f, 5.0f, VORNBIN_ITEM); // the level start makes bin 0 current: it must hear nothing
    Define(32, 0.0f, 5.0f, VORNBIN_ITEM);
    vornInventory_SetAmount(player, 32, 1.0f);
    ASSERT_TRUE(BindUseKeyAlone());
    const auto frame = [&](int down) { UseKeyFrame(player, down); };
    const struct
    {
        const char* name;
        bool freeze;
        const char* atTheEnd; // heard on the frame that ends the use, or at the level start
    } cases[] = {{"frozen", true, "deactivated"}, {"level start", false, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vornInventory_SelectItem(player, 32);
        Heard();
        frame(1);
        EXPECT_EQ("activated", Heard());
        if (c.freeze)
        {
            player->actor.typeFlags |= VORNPLAYER_TYPE_FROZEN;
            frame(-1);
            EXPECT_EQ(c.atTheEnd, Heard());
            frame(-1);
            EXPECT_EQ("", Heard()) << "a second frozen frame";
            player->actor.typeFlags &= ~VORNPLAYER_TYPE_FROZEN;
        }
        else
        {
            vornInventory_ResetForLevel(player);
            EXPECT_EQ(c.atTheEnd, Heard());
        }
        frame(0);
        EXPECT_EQ("", Heard()) << "the release after the use ended";
        vornPlayer_slots[0].currentItem = -1;
    }
    vornControl_Close();
    platEvents_Clear();
}

// A player's death is told to the script of every bin it can use, and to no other: a bin it does not
// carry stays silent, and a bin without a script is passed over.
TEST_F(InventoryTest, OnlyTheBinsAPlayerCanUseHearOfItsDeath)
{
    Define(40, 0.0f, 5.0f, VORNBIN_ITEM);
    Define(41, 0.0f, 5.0f, VORNBIN_ITEM, false);
    vornInventory_DefineBin(42, nullptr, "plain", 0.0f, 5.0f, VORNBIN_ITEM);
    vornInventory_SetAvailable(player, 42, 1);
    Define(43, 0.0f, 5.0f, VORNBIN_POWER);
    Heard();
    vornInventory_NotifyKilled(player, nullptr);
    EXPECT_EQ("killed killed", Heard());
    vornInventory_SetAvailable(player, 43, 0);
    vornInventory_NotifyKilled(player, crate);
    EXPECT_EQ("killed", Heard());
}
