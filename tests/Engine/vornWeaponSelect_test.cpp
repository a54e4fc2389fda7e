// A weapon's choice through its script: the script asked whether it may be taken up answers as for a
// choice of the player's own, so the automatic switch's own bit (0x2) is out of play while it answers
// and back once it has.

#include "inventoryWorld.h"

#include "vornTime.h"

#include <algorithm>
#include <string>

namespace
{
class WeaponSelect : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        vornWeapon_ResetState();
        vornTime_gameTimeSeconds = 10.0f;
    }

    // A weapon whose script prints the automatic switch's option as it sees it when asked, and agrees.
    void Weapon(int bin)
    {
        vornWorld_loading = level;
        const std::string source = "symbols\nmessage autoselect\nend\ncode\n"
                                   "autoselect: printint(getautoswitch()); returnex(1); return;\nend\n";
        vornCogInstance* script =
            vornCog_CreateInstanceFromPath(WriteFile("w" + std::to_string(scriptCount++) + ".cog", source).c_str());
        ASSERT_NE(nullptr, script) << TestHost::errors;
        vornInventory_DefineBin(bin, script, "weapon", 0.0f, 10.0f, VORNBIN_WEAPON);
        vornInventory_SetAvailable(player, bin, 1);
        vornInventory_SetAmount(player, bin, 1.0f);
    }
};

TEST_F(WeaponSelect, TheScriptAnswersWithoutTheAutomaticSwitchBitWhichComesBackAfter)
{
    const struct
    {
        int32_t option, seen;
    } cases[] = {{0x0, 0x0}, {0x1, 0x1}, {0x2, 0x0}, {0x3, 0x1}, {0x6, 0x4}, {0x7, 0x5}};
    Weapon(2);
    Weapon(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        vornWeapon_ResetState();
        vornInventory_SetCurWeapon(player, 2);
        vornWeapon_options.autoSwitch = c.option;
        vornWeapon_options.multiAutoSwitch = 0x7;
        Heard();
        ASSERT_EQ(1, vornWeapon_Select(player, 3, 0));
        EXPECT_EQ(std::to_string(c.seen), Heard().substr(0, std::to_string(c.seen).size()));
        EXPECT_EQ(c.option, vornWeapon_options.autoSwitch);
        EXPECT_EQ(0x7, vornWeapon_options.multiAutoSwitch);
    }
}

// The script verbs' choice: selectweapon takes any bin, bin 0 (the fists) among them; assignweapon
// takes none below 1, and the weapon hears which of the two chose it (the selected message's
// sender reference).
TEST_F(WeaponSelect, AssignWeaponTakesNoBinZeroAndTheWeaponHearsWhichVerbChoseIt)
{
    for (int bin : {0, 2, 3})
    {
        vornWorld_loading = level;
        const std::string source = "symbols\nmessage autoselect\nmessage selected\nend\ncode\n"
                                   "autoselect: returnex(1); return;\n"
                                   "selected: print(\"selected\"); printint(getsenderref()); return;\nend\n";
        vornCogInstance* script =
            vornCog_CreateInstanceFromPath(WriteFile("w" + std::to_string(scriptCount++) + ".cog", source).c_str());
        ASSERT_NE(nullptr, script) << TestHost::errors;
        vornInventory_DefineBin(bin, script, "weapon", 0.0f, 10.0f, VORNBIN_WEAPON);
        vornInventory_SetAvailable(player, bin, 1);
        vornInventory_SetAmount(player, bin, 1.0f);
    }
    const struct
    {
        const char* verb;
        int bin;
        const char* heard;
    } cases[] = {
        {"selectweapon", 0, "selected 0"},
        {"assignweapon", 0, ""},
        {"selectweapon", 2, "selected 0"},
        {"assignweapon", 2, "selected 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.verb) + " " + std::to_string(c.bin));
        vornWeapon_ResetState();
        vornInventory_SetCurWeapon(player, 3);
        Run(std::string(c.verb) + "(" + std::to_string(player->index) + ", " + std::to_string(c.bin) + ");");
        Heard();
        vornWeapon_ControlTick(player);
        std::string heard = Heard();
        heard.erase(std::remove(heard.begin(), heard.end(), '\n'), heard.end());
        EXPECT_EQ(c.heard, heard);
    }
}
} // namespace

namespace
{
// The fire and mount waits are the local player's: the verbs change them for no other thing, and take
// no wait below -1 (off).
TEST_F(WeaponSelect, TheScriptsWaitsActOnlyForTheLocalPlayer)
{
    vornThing* other = MakeThing(0, {2, 1, 0.2f}, 0); // a second player thing, not the local one
    ASSERT_NE(nullptr, other);
    const struct
    {
        const char* verb;
        bool local;
        float seconds;
        float nextFire, mountWait, interval; // -1: unset
    } cases[] = {
        {"setfirewait", true, 0.5f, 10.5f, 0.0f, 0.5f},   {"setfirewait", false, 0.5f, -1.0f, 0.0f, 0.0f},
        {"setfirewait", true, -1.0f, -1.0f, 0.0f, 0.0f},  {"setfirewait", true, -2.0f, -1.0f, 0.0f, 0.0f},
        {"setfirewait", true, 0.0f, 10.0f, 0.0f, 0.0f},   {"setmountwait", true, 0.25f, -1.0f, 10.25f, 0.0f},
        {"setmountwait", false, 0.25f, -1.0f, 0.0f, 0.0f}, {"setmountwait", true, -1.0f, -1.0f, 9.0f, 0.0f},
        {"setmountwait", true, -1.5f, -1.0f, 0.0f, 0.0f}, {"changefirerate", true, 0.3f, -1.0f, 0.0f, 0.3f},
        {"changefirerate", false, 0.3f, -1.0f, 0.0f, 0.0f}, {"changefirerate", true, 0.0f, -1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.verb << " local " << c.local << " " << c.seconds);
        vornWeapon_ResetState();
        vornThing* thing = c.local ? player : other;
        Run(std::string(c.verb) + "(" + std::to_string(thing->index) + ", " + std::to_string(c.seconds) + ");");
        vornWeaponSyncState state{};
        vornWeapon_GetSyncState(&state);
        EXPECT_FLOAT_EQ(c.nextFire, state.nextFire);
        EXPECT_FLOAT_EQ(c.mountWait, state.mountWait);
        EXPECT_FLOAT_EQ(c.interval, state.interval);
    }
    // A fire rate of no time, or another thing's, leaves the repeat interval as it was.
    vornWeapon_ResetState();
    const std::string local = std::to_string(player->index), second = std::to_string(other->index);
    Run("setfirewait(" + local + ", 0.5); changefirerate(" + local + ", 0.0); changefirerate(" + second + ", 0.25);");
    vornWeaponSyncState state{};
    vornWeapon_GetSyncState(&state);
    EXPECT_FLOAT_EQ(0.5f, state.interval);
}
} // namespace
