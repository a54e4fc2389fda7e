// The player verbs with the real inventory behind them: goals, players and scores, the weapon options,
// backpacks and repeated use, their failure values, and the group's order.

#include "Engine/inventoryWorld.h"

#include "vornCogPlayerVerbs.h"

namespace
{
// Puts the indices of two things into script text: P() gives the player's and C() the crate's, a
// thing that is no player and so draws the failure values. Both are read at each call, from the
// world InventoryTest sets up.
class PlayerVerbTest : public InventoryTest
{
protected:
    std::string P() const
    {
        return std::to_string(player->index);
    }
    std::string C() const
    {
        return std::to_string(crate->index);
    }
};

// The rows share one world and run in order, so each starts from what the earlier ones left: the
// score of 7 set in one row becomes 12 in the next, when team 3 gets 5 more.
TEST_F(PlayerVerbTest, GoalsInventoryFlagsAndPlayers)
{
    vornInventory_DefineBin(103, nullptr, "goal3", 0.0f, 16777215.0f, 0);
    // Goal 3 keeps its flags as the amount of bin 103. From 1, setting 4 gives 5 and clearing 1
    // gives 4; goal 100, goal -1 and the crate then change nothing.
    vornInventory_SetAmount(player, 103, 1.0f);
    vornInventory_DefineBin(7, nullptr, "seven", 0.0f, 5.0f, 0);
    const VerbCase cases[] = {
        {"setgoalflags(@, 3, 4); printflex(getinv(@, 103));", "5.000000"},
        {"cleargoalflags(@, 3, 1); printflex(getinv(@, 103));", "4.000000"},
        {"setgoalflags(@, 100, 1); setgoalflags(@, -1, 1); setgoalflags(#, 3, 1); printflex(getinv(@, 103));",
         "4.000000"},
        {"setinvavailable(@, 7, 1); printint(isinvavailable(@, 7)); setinvactivated(@, 7, 5); "
         "printint(isinvactivated(@, 7)); setinvactivated(@, 7, 0); printint(isinvactivated(@, 7));",
         "1 1 0"},
        {"printint(getplayerthing(-1)); printint(getplayerthing(0)); printint(getplayerthing(1));", "-1 @ -1"},
        {"printint(getabsolutemaxplayers()); printint(getmaxplayers()); printint(getnumplayers());", "32 1 1"},
        {"printint(getlocalplayerthing()); printint(getplayernum(@)); printint(getplayernum(#));", "@ 0 -1"},
        {"setplayerscore(@, 7); setplayerkills(@, 2); setplayerteam(@, 3); printint(getplayerscore(@)); "
         "printint(getplayerkills(@)); printint(getplayerteam(@)); printint(getplayerscore(#));",
         "7 2 3 -1"},
        {"addscoretoteammembers(3, 5); printint(getplayerscore(@)); printint(getnumplayersinteam(3));", "12 1"},
        {"setrespawnmask(@, 6); printint(getrespawnmask(@)); printint(getrespawnmask(#));", "6 -1"},
        {"printflex(deactivatebin(#, 7)); printflex(deactivatebin(@, 7));", "-1.000000 0.000000"},
    };
    for (const VerbCase& c : cases)
    {
        // In the code and in the expected text alike, @ becomes the player's index and # the
        // crate's. The inner loop replaces one sign at a time and ends because an index contains
        // neither.
        std::string code = c.code, printed = c.printed;
        for (auto* text : {&code, &printed})
            for (size_t at; (at = text->find('@')) != std::string::npos || (at = text->find('#')) != std::string::npos;)
                text->replace(at, 1, (*text)[at] == '@' ? P() : C());
        EXPECT_EQ(Run(code), printed) << c.code;
    }
    // Single play: no settings re-send is asked for.
    EXPECT_EQ(vornMultiplayer_settingsResend, 0);
}

TEST_F(PlayerVerbTest, AClientLeavesTheHostsCountersAloneButCountsSuicides)
{
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    vornMultiplayer_maxPlayers = 4;
    // Multiplayer is on and this machine is not the host: the score of 9 is dropped and stays 0,
    // while the 2 suicides are kept.
    EXPECT_EQ(Run("setplayerscore(" + P() + ", 9); setplayersuicides(" + P() + ", 2); printint(getplayerscore(" + P() +
                  ")); printint(getplayersuicides(" + P() + "));"),
              "0 2");
    EXPECT_EQ(vornMultiplayer_settingsResend, 1);
    // Reset by hand, so that the 1 seen after the host's run is a new request.
    vornMultiplayer_settingsResend = 0;
    vornMultiplayer_host = 1;
    EXPECT_EQ(Run("setplayerscore(" + P() + ", 9); printint(getplayerscore(" + P() + ")); syncscores();"), "9");
    EXPECT_EQ(vornMultiplayer_settingsResend, 1);
    // 4 is the limit set above; the absolute maximum is 32 here as it is in single play.
    EXPECT_EQ(Run("printint(getmaxplayers()); printint(getabsolutemaxplayers());"), "4 32");
}

TEST_F(PlayerVerbTest, WeaponOptionsTakeTheWordOfTheKindOfGame)
{
    EXPECT_EQ(Run("printint(getautopickup()); printint(getautoswitch()); printint(getautoreload());"), "1 3 0");
    // In single play only that game's own word changes: 9 is read back while multiAutoPickup keeps
    // 15.
    EXPECT_EQ(Run("setautopickup(9); printint(getautopickup()); printint(getautoswitch());"), "9 3");
    EXPECT_EQ(vornWeapon_options.multiAutoPickup, 15);
    // From here the same verbs use the multiplayer words, which is why setautoreload(1) reads back
    // as 1 although autoReload stays 0.
    vornMode_block.submodeFlags |= VORNMODE_SUBMODE_MULTIPLAYER;
    EXPECT_EQ(Run("printint(getautopickup()); printint(getautoswitch()); printint(getautoreload());"), "15 3 3");
    EXPECT_EQ(Run("setautoreload(1); printint(getautoreload());"), "1");
    EXPECT_EQ(vornWeapon_options.autoReload, 0);
    EXPECT_EQ(vornWeapon_options.autoAim, 1);
}

TEST_F(PlayerVerbTest, BackpackVerbsAnswerOnlyForBackpacks)
{
    vornThing* pack = MakeThing(1, {3, 1, 0.3f}, 0);
    // An ordinary thing is turned into a backpack by hand, holding 4 of bin 30 and 2.5 of bin 31.
    pack->type = VORNTHING_ITEM;
    pack->item.typeFlags = VORNITEM_BACKPACK;
    pack->item.backpackCount = 2;
    pack->item.backpack[0] = {30, 4.0f};
    pack->item.backpack[1] = {31, 2.5f};
    // Bin 30 has room for 10, so the pickup below can put all 4 cells into the player's inventory.
    vornInventory_DefineBin(30, nullptr, "cells", 0.0f, 10.0f, VORNBIN_BACKPACK);
    const std::string k = std::to_string(pack->index);
    // Entries below 0 are refused as those past the end are.
    EXPECT_EQ(Run("printint(numbackpackitems(" + k + ")); printint(nthbackpackbin(" + k + ", 1)); printint(nthbackpackbin(" +
                  k + ", -1)); printflex(nthbackpackvalue(" + k + ", -5)); printflex(nthbackpackvalue(" + k + ", 0));"),
              "2 31 -1 -1.000000 4.000000");
    // A thing that is no backpack: the five push nothing (the print takes what lies beneath).
    EXPECT_EQ(Run("printint(createbackpack(" + P() + ")); pickupbackpack(" + P() + ", " + k + "); printflex(getinv(" +
                  P() + ", 30));"),
              "-1 4.000000");
}

TEST_F(PlayerVerbTest, ActivateBinFiresForTheCallingScript)
{
    vornCogInstance* bin = Define(45, 0.0f, 1.0f, VORNBIN_POWER);
    // The time has to be set first, since setbinwait counts from it: 3 + 2 = 5 for the next
    // firing.
    vornTime_gameTimeSeconds = 3.0f;
    // A wait below -1 and a negative interval are refused.
    EXPECT_EQ(Run("setbinwait(" + P() + ", 45, 2); setbinwait(" + P() + ", 45, -5); activatebin(" + P() +
                  ", -1, 45);"),
              "");
    // Still 5, so the wait of -5 changed nothing. The activation time of -1 shows that the
    // activation with interval -1 did not take hold either.
    EXPECT_EQ(vornPlayer_slots[0].inventory[45].nextFireTime, 5.0f);
    EXPECT_EQ(vornPlayer_slots[0].inventory[45].activationTime, -1.0f);
    EXPECT_EQ(Run("activatebin(" + P() + ", 0.5, 45);"), "");
    EXPECT_EQ(vornPlayer_slots[0].inventory[45].repeatInterval, 0.5f);
    // The bin is active now but not due before 5, so a tick at 3 must stay silent.
    vornInventory_TickRepeats(player);
    EXPECT_EQ(Heard(), "");
    vornTime_gameTimeSeconds = 5.0f;
    vornInventory_TickRepeats(player);
    EXPECT_EQ(Heard(), "fire");
    // After firing, the next time is one interval later: 5 + 0.5 = 5.5.
    EXPECT_EQ(vornPlayer_slots[0].inventory[45].nextFireTime, 5.5f);
    ASSERT_NE(bin, nullptr);
}

TEST_F(PlayerVerbTest, NamesInRegistrationOrder)
{
    // A verb's index is its place in this list, so a verb added, removed or moved in the group
    // needs the same change here.
    const char* expected[] = {
        "setinvactivated",  "setinvavailable",   "isinvactivated",  "isinvavailable",     "setgoalflags",
        "cleargoalflags",   "getnumplayers",     "getmaxplayers",   "getabsolutemaxplayers", "getlocalplayerthing",
        "getplayerthing",   "getplayernum",      "getplayerteam",   "setplayerteam",      "getplayerscore",
        "setplayerscore",   "getplayerkills",    "setplayerkills",  "getplayerkilled",    "setplayerkilled",
        "getplayersuicides", "setplayersuicides", "pickupbackpack", "createbackpack",     "nthbackpackbin",
        "nthbackpackvalue", "numbackpackitems",  "getautoswitch",   "setautoswitch",      "getautopickup",
        "setautopickup",    "getautoreload",     "setautoreload",   "getrespawnmask",     "setrespawnmask",
        "activatebin",      "deactivatebin",     "setbinwait",      "getnumplayersinteam", "addscoretoteammembers",
        "syncscores"};
    // Asserted before the loop, which runs to the group's count and would read past the end of a
    // shorter list.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(VORNCOG_PLAYER_VERB_COUNT));
    for (int i = 0; i < VORNCOG_PLAYER_VERB_COUNT; ++i)
        EXPECT_STREQ(vornCogPlayerVerbs_GetName(i), expected[i]);
    // The count itself is the first index out of range and gives null instead of a name.
    EXPECT_EQ(vornCogPlayerVerbs_GetName(VORNCOG_PLAYER_VERB_COUNT), nullptr);
}
} // namespace
