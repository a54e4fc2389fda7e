/*
 * Implements the script verbs for players: inventory bins and goals, counters and teams, backpacks
 * and weapon options. A handler takes its arguments from vornCogArgs, tests them, calls the
 * inventory, player, multiplayer or weapon module, and pushes any result onto the calling cog's
 * stack through vornCogVM. Record is the usual gate, since it yields null unless the argument is a
 * player. verbTable binds script names and argument signatures to handlers, several of them
 * templates that serve more than one verb. The state lives outside, mainly in vornPlayer_slots and
 * vornWeapon_options.
 */
#include "vornCogPlayerVerbs.h"

#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornInventory.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornWeapon.h"

#include "vornThing.h"

#include "stdFloat.h"

#include <cmath>

namespace
{
// Serves as null check and type check in one: the result is null for no thing, for a thing that is
// not a player, and for a player thing with no record attached. The type is tested before
// actor.player is read, because that field is only meaningful here for players.
vornPlayerInfo* Record(const vornThing* thing)
{
    return thing && thing->type == VORNTHING_PLAYER ? thing->actor.player : nullptr;
}

// Accepts bins 0 to VORNINV_BIN_COUNT - 1, so a script's number is checked before it reaches the
// flag functions.
bool InBins(int32_t bin)
{
    return bin >= 0 && bin < VORNINV_BIN_COUNT;
}

// Turns a thing into the number scripts use for it; -1 stands for a null or no longer valid thing.
int32_t IndexOf(const vornThing* thing)
{
    return vornThing_IsValid(thing) ? static_cast<int32_t>(thing->index) : -1;
}

// The slots a session of the current size can hold.
int SessionSlots()
{
    const int32_t max = vornMultiplayer_maxPlayers;
    // Callers use the result as the upper bound when they index vornPlayer_slots, so it is held
    // within 0 to VORNPLAYER_MAX whatever the session setting says. A setting of -1 gives 0 and
    // the loops do not run.
    return max < 0 ? 0 : max > VORNPLAYER_MAX ? VORNPLAYER_MAX : max;
}

bool InUse(const vornPlayerInfo& p)
{
    return (p.flags & VORNPLAYER_IN_USE) != 0;
}

// Inventory bins and goals ------------------------------------------------------------------------------

template <void (*Set)(vornThing*, int, int)> void SetSlotFlag(vornCogInstance*, const vornCogArgs& a)
{
    // The third argument is reduced to 0 or 1, so 5 sets the flag just as 1 does. A non-player or
    // a bin out of range leaves everything as it was.
    if (Record(a.thing(0)) && InBins(a.i[1])) Set(a.thing(0), a.i[1], a.i[2] != 0);
}

template <int (*Is)(const vornThing*, int)> void IsSlotFlag(vornCogInstance* self, const vornCogArgs& a)
{
    if (Record(a.thing(0)) && InBins(a.i[1])) vornCogVM_PushInt(self, Is(a.thing(0), a.i[1]));
}

// Goal flags live in a float amount: its integer part holds the bits. An amount that is no integer
// the machine can hold counts as no bits at all.
template <bool Set> void GoalFlags(vornCogInstance*, const vornCogArgs& a)
{
    // Reads the amount, changes the bits and writes the sum back as a float. With goal 3 the bin
    // is 103; if it holds 5.0 (bits 4 and 1), setting 2 stores 7.0, and clearing 1 from that
    // stores 6.0.
    vornThing* thing = a.thing(0);
    const int32_t goal = a.i[1];
    // The goal is checked before the first-bin offset is added, which keeps a bad number from
    // landing in a bin that is not a goal.
    if (!Record(thing) || goal < 0 || goal >= VORNCOG_GOAL_COUNT) return;
    const int bin = VORNCOG_GOAL_FIRST_BIN + goal;
    int32_t bits = truncToInt(static_cast<double>(vornInventory_GetAmount(thing, bin)));
    // This marker is what the truncation gives for an amount it cannot convert; without the reset
    // its bits would be merged into the goal.
    if (bits == STDFLOAT_INDEFINITE) bits = 0;
    bits = Set ? bits | a.i[2] : bits & ~a.i[2];
    vornInventory_SetAmount(thing, bin, static_cast<float>(bits));
}

void ActivateBin(vornCogInstance* self, const vornCogArgs& a)
{
    // NaN and negative values already fail the comparison; isfinite is there to stop positive
    // infinity.
    if (Record(a.thing(0)) && a.f[1] >= 0.0f && std::isfinite(a.f[1]))
        vornInventory_ActivateBin(a.thing(0), self, a.f[1], a.i[2]);
}

void DeactivateBin(vornCogInstance* self, const vornCogArgs& a)
{
    // A thing that is not a player answers -1.0, without the inventory being asked.
    vornCogVM_PushFloat(self, Record(a.thing(0)) ? vornInventory_DeactivateBin(a.thing(0), self, a.i[1]) : -1.0f);
}

void SetBinWait(vornCogInstance*, const vornCogArgs& a)
{
    // A wait that never ends (or a NaN) would lock the bin for good: only finite waits are taken.
    const float seconds = a.f[2];
    // Values down to and including -1 pass, so -0.5 is handed on while -2 is ignored.
    if (Record(a.thing(0)) && seconds >= -1.0f && std::isfinite(seconds))
        vornInventory_SetBinWait(a.thing(0), a.i[1], seconds);
}

// Players ---------------------------------------------------------------------------------------------

void NumPlayers(vornCogInstance* self, const vornCogArgs&)
{
    // Only slots below the session size are looked at, and of those only the ones flagged in use.
    int count = 0;
    for (int i = 0; i < SessionSlots(); ++i)
        if (InUse(vornPlayer_slots[i])) ++count;
    vornCogVM_PushInt(self, count);
}

void MaxPlayers(vornCogInstance* self, const vornCogArgs&)
{
    // Pushes the setting as stored, not the clamped figure that SessionSlots works with.
    vornCogVM_PushInt(self, vornMultiplayer_maxPlayers);
}

void AbsoluteMaxPlayers(vornCogInstance* self, const vornCogArgs&)
{
    vornCogVM_PushInt(self, VORNMULTIPLAYER_ABSOLUTE_MAX_PLAYERS);
}

void LocalPlayerThing(vornCogInstance* self, const vornCogArgs&)
{
    vornCogVM_PushInt(self, IndexOf(vornPlayer_localThing));
}

void PlayerThing(vornCogInstance* self, const vornCogArgs& a)
{
    const int32_t n = a.i[0];
    // The range test comes first because n indexes the slot array. An empty slot, whose thing is
    // null or invalid, also ends as -1 through IndexOf.
    vornCogVM_PushInt(self, n >= 0 && n < SessionSlots() ? IndexOf(vornPlayer_slots[n].thing) : -1);
}

void PlayerNum(vornCogInstance* self, const vornCogArgs& a)
{
    const vornThing* thing = a.thing(0);
    // Only the type is required here, not an attached record, since the number comes from
    // vornPlayer_GetIndexOfThing.
    const bool player = thing && thing->type == VORNTHING_PLAYER;
    vornCogVM_PushInt(self, player ? vornPlayer_GetIndexOfThing(thing) : -1);
}

// The member pointer picks the field at compile time, so a single body reads team, score, kills,
// killed and suicides. A stored -1 cannot be told from the -1 given for a non-player.
template <int32_t vornPlayerInfo::*Field> void GetCounter(vornCogInstance* self, const vornCogArgs& a)
{
    const vornPlayerInfo* p = Record(a.thing(0));
    vornCogVM_PushInt(self, p ? p->*Field : -1);
}

// The host publishes teams and scores: a client's change would be undone by the next settings message.
// Suicides are counted on every machine.
template <int32_t vornPlayerInfo::*Field, bool HostOnly> void SetCounter(vornCogInstance*, const vornCogArgs& a)
{
    vornPlayerInfo* p = Record(a.thing(0));
    const bool multiplayer = vornMultiplayer_IsMultiplayer();
    // In a multiplayer game a client's setplayerscore stops here, while its setplayersuicides
    // continues because HostOnly is false. Outside multiplayer the host test does not apply and
    // the write goes through.
    if (!p || (HostOnly && multiplayer && !vornMultiplayer_IsHost())) return;
    p->*Field = a.i[1];
    // Requested after the field is written, so the settings that go out can carry the new value.
    if (multiplayer) vornMultiplayer_RequestSettingsSend();
}

void NumPlayersInTeam(vornCogInstance* self, const vornCogArgs& a)
{
    // Walks the whole slot array instead of stopping at SessionSlots, and relies on the in-use
    // flag to skip stale teams.
    int count = 0;
    for (const vornPlayerInfo& p : vornPlayer_slots)
        if (InUse(p) && p.team == a.i[0]) ++count;
    vornCogVM_PushInt(self, count);
}

void AddScoreToTeam(vornCogInstance*, const vornCogArgs& a)
{
    // The sum is done in unsigned arithmetic because signed overflow is undefined in C++; a score
    // of 2147483647 plus 1 wraps to -2147483648. Nothing is sent from here: a script can adjust
    // several teams and then call syncscores once.
    for (vornPlayerInfo& p : vornPlayer_slots)
        if (InUse(p) && p.team == a.i[0])
            p.score = static_cast<int32_t>(static_cast<uint32_t>(p.score) + static_cast<uint32_t>(a.i[1]));
}

void SyncScores(vornCogInstance*, const vornCogArgs&)
{
    // Outside multiplayer there is nobody to send to, so the verb does nothing.
    if (vornMultiplayer_IsMultiplayer()) vornMultiplayer_RequestSettingsSend();
}

void GetRespawnMask(vornCogInstance* self, const vornCogArgs& a)
{
    const vornPlayerInfo* p = Record(a.thing(0));
    // The mask is passed bit for bit as a signed number, so a mask with all bits set reads as -1,
    // the same as no player.
    vornCogVM_PushInt(self, p ? static_cast<int32_t>(p->respawnMask) : -1);
}

void SetRespawnMask(vornCogInstance*, const vornCogArgs& a)
{
    if (vornPlayerInfo* p = Record(a.thing(0))) p->respawnMask = static_cast<uint32_t>(a.i[1]);
}

// Backpacks -------------------------------------------------------------------------------------------

void CreateBackpack(vornCogInstance* self, const vornCogArgs& a)
{
    // IndexOf turns a drop that yields no valid thing into -1.
    if (Record(a.thing(0))) vornCogVM_PushInt(self, IndexOf(vornInventory_DropBackpack(a.thing(0))));
}

void PickupBackpack(vornCogInstance*, const vornCogArgs& a)
{
    // Both ends are checked: the first argument must be a player and the second a backpack, or
    // nothing is picked up.
    if (Record(a.thing(0)) && vornInventory_IsBackpack(a.thing(1))) vornInventory_PickupBackpack(a.thing(0), a.thing(1));
}

void NumBackpackItems(vornCogInstance* self, const vornCogArgs& a)
{
    if (vornInventory_IsBackpack(a.thing(0))) vornCogVM_PushInt(self, vornInventory_GetBackpackCount(a.thing(0)));
}

void NthBackpackBin(vornCogInstance* self, const vornCogArgs& a)
{
    if (vornInventory_IsBackpack(a.thing(0))) vornCogVM_PushInt(self, vornInventory_GetBackpackBin(a.thing(0), a.i[1]));
}

void NthBackpackValue(vornCogInstance* self, const vornCogArgs& a)
{
    if (vornInventory_IsBackpack(a.thing(0)))
        vornCogVM_PushFloat(self, vornInventory_GetBackpackAmount(a.thing(0), a.i[1]));
}

// Weapon options: the multiplayer word in a multiplayer game ----------------------------------------------

using Option = int32_t vornWeaponOptions::*;

// Returning a reference lets the getter and the setter share one choice of word. The choice is
// made on each call, so the same verb follows the game mode in force at that moment.
template <Option Single, Option Multi> int32_t& OptionWord()
{
    return vornWeapon_options.*(vornMultiplayer_IsMultiplayer() ? Multi : Single);
}

template <Option Single, Option Multi> void GetOption(vornCogInstance* self, const vornCogArgs&)
{
    vornCogVM_PushInt(self, OptionWord<Single, Multi>());
}

template <Option Single, Option Multi> void SetOption(vornCogInstance*, const vornCogArgs& a)
{
    // The value is stored as given, without being reduced to 0 or 1.
    OptionWord<Single, Multi>() = a.i[0];
}

using P = vornPlayerInfo;
using W = vornWeaponOptions;

// Registration order fixes the symbol ids.
constexpr vornCogVerbEntry verbTable[] = {
    {"setinvactivated", "tii", SetSlotFlag<vornInventory_SetActivated>},
    {"setinvavailable", "tii", SetSlotFlag<vornInventory_SetAvailable>},
    {"isinvactivated", "ti", IsSlotFlag<vornInventory_IsActivated>},
    {"isinvavailable", "ti", IsSlotFlag<vornInventory_IsAvailable>},
    {"setgoalflags", "tii", GoalFlags<true>},
    {"cleargoalflags", "tii", GoalFlags<false>},
    {"getnumplayers", "", NumPlayers},
    {"getmaxplayers", "", MaxPlayers},
    {"getabsolutemaxplayers", "", AbsoluteMaxPlayers},
    {"getlocalplayerthing", "", LocalPlayerThing},
    {"getplayerthing", "i", PlayerThing},
    {"getplayernum", "t", PlayerNum},
    {"getplayerteam", "t", GetCounter<&P::team>},
    {"setplayerteam", "ti", SetCounter<&P::team, true>},
    {"getplayerscore", "t", GetCounter<&P::score>},
    {"setplayerscore", "ti", SetCounter<&P::score, true>},
    {"getplayerkills", "t", GetCounter<&P::kills>},
    {"setplayerkills", "ti", SetCounter<&P::kills, true>},
    {"getplayerkilled", "t", GetCounter<&P::killed>},
    {"setplayerkilled", "ti", SetCounter<&P::killed, true>},
    {"getplayersuicides", "t", GetCounter<&P::suicides>},
    {"setplayersuicides", "ti", SetCounter<&P::suicides, false>},
    {"pickupbackpack", "tt", PickupBackpack},
    {"createbackpack", "t", CreateBackpack},
    {"nthbackpackbin", "ti", NthBackpackBin},
    {"nthbackpackvalue", "ti", NthBackpackValue},
    {"numbackpackitems", "t", NumBackpackItems},
    {"getautoswitch", "", GetOption<&W::autoSwitch, &W::multiAutoSwitch>},
    {"setautoswitch", "i", SetOption<&W::autoSwitch, &W::multiAutoSwitch>},
    {"getautopickup", "", GetOption<&W::autoPickup, &W::multiAutoPickup>},
    {"setautopickup", "i", SetOption<&W::autoPickup, &W::multiAutoPickup>},
    {"getautoreload", "", GetOption<&W::autoReload, &W::multiAutoReload>},
    {"setautoreload", "i", SetOption<&W::autoReload, &W::multiAutoReload>},
    {"getrespawnmask", "t", GetRespawnMask},
    {"setrespawnmask", "ti", SetRespawnMask},
    {"activatebin", "tfi", ActivateBin},
    {"deactivatebin", "ti", DeactivateBin},
    {"setbinwait", "tif", SetBinWait},
    {"getnumplayersinteam", "i", NumPlayersInTeam},
    {"addscoretoteammembers", "ii", AddScoreToTeam},
    {"syncscores", "", SyncScores},
};
// Adding or removing a verb means changing the header's count too. vornCogPlayerVerbs_GetName uses
// that count as its bound, so a mismatch would hide names or read past the table.
static_assert(std::size(verbTable) == VORNCOG_PLAYER_VERB_COUNT);
} // namespace

// Hands the table to the bridge as a template argument; its order must stay put, because the
// symbol ids follow from it.
void vornCogPlayerVerbs_Register(vornCogSymbolTable* table)
{
    vornCogBridge_Register<verbTable>(table);
}

// Negative positions give null as well, so a caller can count up from 0 until null comes back.
const char* vornCogPlayerVerbs_GetName(int position)
{
    return position >= 0 && position < VORNCOG_PLAYER_VERB_COUNT ? verbTable[position].name : nullptr;
}
