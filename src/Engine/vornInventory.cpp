/*
 * Keeps what players carry: one table of bin definitions shared by all players, and in each
 * player's record a slot per bin with its amount, flags and times. Amounts of defined bins change
 * through Store, which clamps them, tells the bin's script and, in multiplayer, queues changes to
 * remote players until vornInventory_SendChangedRemoteBins passes them to the net hooks. The local
 * player's keys enter at vornInventory_ControlHandler, which selects items and powers and messages
 * their scripts. The times set by the activation, deactivation and wait calls decide when a key
 * may activate a bin again and when vornInventory_TickRepeats fires it. Bins must be defined
 * before their slots can be reached or hot keys assigned.
 */
#include "vornInventory.h"

#include "vornControl.h"
#include "vornPlayer.h"
#include "vornTime.h"

#include "vornCog.h"
#include "vornCogBridge.h"

#include "vornMode.h"
#include "vornTemplate.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdString.h"

#include <cmath>

vornInventoryBar vornInventory_bar;

namespace
{
constexpr int32_t SENDER_NONE = 0;
constexpr int32_t SENDER_BIN = 1; // sender type 1: the bin number is the sender
constexpr int32_t KIND_THING = VORNCOG_KIND_THING;
constexpr float UNSET = -1.0f;

bool started = false;
// Indexed by bin number and shared by all players; the amounts and flags of one player live in
// that player's record.
vornItemBin bins[VORNINV_BIN_COUNT];
vornInvHotkey hotkeys[VORNINV_HOTKEYS];
// Whether the use key's press has been taken for the current item, and below for the current
// power. There is one copy per machine, since only the local player's keys are read here.
int itemInUse = 0;
int powerInUse = 0;
int newGame = 0;
vornInventoryNetHooks net{};

bool ValidBin(int bin)
{
    return bin >= 0 && bin < VORNINV_BIN_COUNT;
}

vornPlayerInfo* Record(const vornThing* thing)
{
    return thing ? thing->actor.player : nullptr;
}

// Scripts receive things by index; -1 stands for no thing, such as a death without a killer.
int32_t IndexOf(const vornThing* thing)
{
    return thing ? static_cast<int32_t>(thing->index) : -1;
}

float Now()
{
    return vornTime_gameTimeSeconds;
}

// An unset time (-1) lies before every game time, so it has always come.
bool HasCome(float time)
{
    return time <= Now();
}

bool Multiplayer()
{
    return (vornMode_block.submodeFlags & VORNMODE_SUBMODE_MULTIPLAYER) != 0;
}

// True only when the hook is installed and reports a mode other than 0, so without hooks nothing
// is synced.
bool Syncing()
{
    return net.syncMode && net.syncMode() != 0;
}

vornCogInstance* Script(int bin)
{
    return ValidBin(bin) ? bins[bin].script : nullptr;
}

// A bin's script hears about the thing with the bin as sender.
void TellBin(int bin, int32_t message, const vornThing* thing)
{
    if (vornCogInstance* script = Script(bin))
        vornCog_SendMessage(script, message, SENDER_BIN, bin, KIND_THING, IndexOf(thing), 0);
}

float Clamp(float value, const vornItemBin& def)
{
    // Written so that a NaN, which fails every comparison, ends at the minimum.
    if (!(value >= def.min)) return def.min;
    if (value > def.max) return def.max;
    return value;
}

// Bins changed on this machine of players that other machines drive, owed to their owners.
struct tOwedBin
{
    // The thing's signature is kept beside the pointer so that the send can tell whether the
    // pointer still stands for the same thing.
    vornThing* thing;
    uint32_t signature;
    int bin;
};
constexpr int OWED_BINS = 64;
tOwedBin owed[OWED_BINS];
int owedCount = 0;

// Notes that a remote player's bin has changed. Only the pair of thing and bin is kept, not the
// amount, so several changes before the next send become one entry and one call of the hook.
void Owe(vornThing* thing, int bin)
{
    if (!Multiplayer() || !net.sendBin || !(thing->flags & VORNTHING_REMOTE)) return;
    for (int i = 0; i < owedCount; ++i)
        if (owed[i].thing == thing && owed[i].bin == bin) return;
    if (owedCount < OWED_BINS) owed[owedCount++] = {thing, thing->signature, bin};
}

// Sets the amount of a defined bin within its limits and returns what was stored, or 0 when the
// thing has no such slot.
float Store(vornThing* thing, int bin, float value)
{
    vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    if (!slot) return 0.0f;
    const float amount = Clamp(value, bins[bin]);
    // Compared after clamping, so adding to a full bin raises no message. It also ends the
    // recursion when a script answers the change message by setting the same amount again.
    if (amount != slot->amount)
    {
        // Written before the message goes out, so a script that reads the amount while handling it
        // finds the new one.
        slot->amount = amount;
        slot->flags |= VORNINV_CHANGED;
        Owe(thing, bin);
        // Unlike TellBin, this message has no sender and carries the bin number as its parameter.
        if (vornCogInstance* script = Script(bin))
            vornCog_SendMessage(script, VORNCOG_MSG_CHANGED, SENDER_NONE, 0, KIND_THING, IndexOf(thing), bin);
    }
    return amount;
}

void SetSlotFlag(vornThing* thing, int bin, uint32_t flag, int on)
{
    vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    if (!slot) return;
    const uint32_t before = slot->flags;
    if (on)
        slot->flags |= flag;
    else
        slot->flags &= ~flag;
    // Only a real change of the flags is owed to the owner, and unlike an amount it sends the
    // script no message.
    if (slot->flags != before) Owe(thing, bin);
}

int SlotFlag(const vornThing* thing, int bin, uint32_t flag)
{
    const vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    return slot && (slot->flags & flag) ? 1 : 0;
}

// One round of the table from next to the given bin, never the given bin itself. step is +1 or -1.
int Walk(const vornThing* thing, int bin, uint32_t mask, int step)
{
    if (bin < -1 || bin >= VORNINV_BIN_COUNT) return -1;
    // Without a current bin the walk starts just outside the table and tries every bin: forwards
    // from -1 the first one tried is 0, backwards from the count it is the last. With a current
    // bin one try fewer is made, which leaves that bin out.
    int at = bin < 0 ? (step > 0 ? -1 : VORNINV_BIN_COUNT) : bin;
    for (int n = bin < 0 ? VORNINV_BIN_COUNT : VORNINV_BIN_COUNT - 1; n > 0; --n)
    {
        // Adding the count keeps the sum from going negative: from bin 0 with step -1 it gives the
        // count minus 1, the last bin.
        at = (at + step + VORNINV_BIN_COUNT) % VORNINV_BIN_COUNT;
        if ((bins[at].flags & mask) && vornInventory_IsUsable(thing, at)) return at;
    }
    return -1;
}

// The change of the current item or power: the old one is put away (deactivated first when in use),
// the new one taken up.
void Select(vornThing* thing, int32_t& current, int& inUse, int bin)
{
    // The old script hears DESELECTED first and then, if its use key was taken, DEACTIVATED.
    // Selecting the bin that is already current runs through the same messages again.
    if (current >= 0 && Script(current))
    {
        TellBin(current, VORNCOG_MSG_DESELECTED, thing);
        if (inUse)
        {
            TellBin(current, VORNCOG_MSG_DEACTIVATED, thing);
            // With the mark cleared, a use key that is still held counts as a new press at the
            // next UseKey and activates the newly selected bin.
            inUse = 0;
        }
    }
    // A bin of -1 has no script, so choosing nothing sends no SELECTED. The current bin is
    // replaced last, so scripts asking for it during these messages still get the old one.
    if (Script(bin)) TellBin(bin, VORNCOG_MSG_SELECTED, thing);
    current = bin;
}

bool NextFireCome(const vornThing* thing, int bin)
{
    const vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    return slot && HasCome(slot->nextFireTime);
}

// Holding a use key: activated once on the press, deactivated on the release.
void UseKey(vornThing* thing, int function, int current, int& inUse)
{
    const int held = vornControl_ReadKeys(function, nullptr);
    if (held && !inUse)
    {
        // The press is marked as taken even when the bin is unusable or still waiting. Holding the
        // key through the wait therefore does not activate it; the key must be released and
        // pressed again.
        inUse = 1;
        if (NextFireCome(thing, current) && vornInventory_IsUsable(thing, current))
            TellBin(current, VORNCOG_MSG_ACTIVATE, thing);
    }
    else if (!held && inUse)
    {
        inUse = 0;
        TellBin(current, VORNCOG_MSG_DEACTIVATED, thing);
    }
}

// ReadKeys returns whether the function is held and writes the number of presses through its
// second argument; next and previous act on presses so that holding the key does not keep
// stepping.
int Presses(int function)
{
    int presses = 0;
    vornControl_ReadKeys(function, &presses);
    return presses;
}

void Hotkeys(vornThing* thing)
{
    vornPlayerInfo* p = Record(thing);
    for (int n = 0; n < VORNINV_HOTKEYS; ++n)
    {
        vornInvHotkey& key = hotkeys[n];
        if (!key.used || !ValidBin(key.bin)) continue;
        const uint32_t flags = bins[key.bin].flags;
        const int held = vornControl_ReadKeys(VORNCONTROL_ACTIVATE0 + n, nullptr);
        if (held && !key.pressed)
        {
            // Marked before the flag test, so one press is handled once, even for a bin that does
            // not have the hot key flag.
            key.pressed = 1;
            if (!(flags & VORNBIN_HOTKEY)) continue;
            vornInventory_bar.close = 1;
            // A bin flagged as both power and item is selected as a power. Selection comes before
            // activation, so the script hears SELECTED before ACTIVATE.
            if (flags & VORNBIN_POWER)
                vornInventory_SelectPower(thing, key.bin);
            else if (flags & VORNBIN_ITEM)
                vornInventory_SelectItem(thing, key.bin);
            if (NextFireCome(thing, key.bin) && vornInventory_IsUsable(thing, key.bin))
                TellBin(key.bin, VORNCOG_MSG_ACTIVATE, thing);
        }
        else if (!held && key.pressed)
        {
            key.pressed = 0;
            // The release is passed on only while the bin is still the current power or item; if
            // another was chosen during the hold, this key no longer speaks for it.
            const bool current = ((flags & VORNBIN_POWER) && p->currentPower == key.bin) ||
                                 ((flags & VORNBIN_ITEM) && p->currentItem == key.bin);
            if ((flags & VORNBIN_HOTKEY) && current && vornInventory_IsUsable(thing, key.bin))
                TellBin(key.bin, VORNCOG_MSG_DEACTIVATED, thing);
        }
    }
}

// Every use stops at once: held hot keys and the items and powers in use are deactivated.
void ReleaseAll(vornThing* thing)
{
    // Runs on every handler call while the player is frozen, but the marks it clears let each use
    // be deactivated only once. A use key still held when the freeze ends counts as a new press.
    vornPlayerInfo* p = Record(thing);
    for (vornInvHotkey& key : hotkeys)
        if (key.used && key.pressed)
        {
            key.pressed = 0;
            if (vornInventory_IsUsable(thing, key.bin)) TellBin(key.bin, VORNCOG_MSG_DEACTIVATED, thing);
        }
    if (itemInUse) TellBin(p->currentItem, VORNCOG_MSG_DEACTIVATED, thing);
    if (powerInUse) TellBin(p->currentPower, VORNCOG_MSG_DEACTIVATED, thing);
    itemInUse = powerInUse = 0;
}

// Slot times start unset: a bin never activated has been held for no time.
void UnsetTimes(vornInvSlot& slot)
{
    slot.activationTime = slot.repeatInterval = slot.nextFireTime = UNSET;
}

// Used at both start-up and shutdown. For the player slots it resets only the times; amounts and
// flags stay.
void Clear()
{
    owedCount = 0;
    for (vornPlayerInfo& p : vornPlayer_slots)
        for (vornInvSlot& slot : p.inventory)
            UnsetTimes(slot);
    for (vornItemBin& def : bins)
        def = vornItemBin{};
    for (vornInvHotkey& key : hotkeys)
        key = vornInvHotkey{};
    itemInUse = powerInUse = 0;
    newGame = 0;
    vornInventory_bar = vornInventoryBar{};
}
} // namespace

// Leaves the net hooks alone, so hooks installed before start-up remain in force; shutdown removes
// them.
int vornInventory_Startup()
{
    if (started) return 0;
    Clear();
    started = true;
    return 1;
}

void vornInventory_Shutdown()
{
    if (!started) return;
    Clear();
    net = vornInventoryNetHooks{};
    started = false;
}

void vornInventory_SendChangedRemoteBins()
{
    // Taken whole first: a send may not come back here, but the list is this frame's alone.
    const int count = owedCount;
    owedCount = 0;
    for (int i = 0; i < count; ++i)
    {
        vornThing* thing = owed[i].thing;
        // The thing may have been destroyed, or its place reused, since the change was noted; a
        // different signature means another thing, which is owed nothing.
        if (net.sendBin && vornThing_IsValid(thing) && thing->signature == owed[i].signature && Record(thing))
            net.sendBin(thing, owed[i].bin);
    }
}

// The hooks are copied, so the caller's structure need not outlive the call; null removes them
// all.
void vornInventory_SetNetHooks(const vornInventoryNetHooks* hooks)
{
    net = hooks ? *hooks : vornInventoryNetHooks{};
}

const vornInventoryNetHooks* vornInventory_GetNetHooks()
{
    return &net;
}

int vornInventory_DefineBin(int bin, vornCogInstance* script, const char* name, float min, float max, uint32_t flags)
{
    // A NaN limit would fail both comparisons in Clamp, so limits that are not finite are refused
    // and the bin stays as it was.
    if (!ValidBin(bin) || !std::isfinite(min) || !std::isfinite(max)) return 0;
    vornItemBin& def = bins[bin];
    stdString_SafeCopy(def.name, name ? name : "", sizeof def.name);
    def.script = script;
    def.min = min;
    def.max = max;
    def.flags = flags | VORNBIN_DEFINED;
    return 1;
}

// Reaches a definition without a player and also returns bins not yet defined;
// vornInventory_GetBin refuses both cases.
vornItemBin* vornInventory_BinAt(int bin)
{
    return ValidBin(bin) ? &bins[bin] : nullptr;
}

// The thing only serves as a check that there is a player record; the definition returned is the
// same for all players.
vornItemBin* vornInventory_GetBin(const vornThing* thing, int bin)
{
    if (!Record(thing) || !ValidBin(bin) || !(bins[bin].flags & VORNBIN_DEFINED)) return nullptr;
    return &bins[bin];
}

// The gate for nearly all slot access: null for a thing without a player record, a bin number
// outside the table or an undefined bin, and callers turn that into 0 or no action.
vornInvSlot* vornInventory_GetSlot(const vornThing* thing, int bin)
{
    return vornInventory_GetBin(thing, bin) ? &Record(thing)->inventory[bin] : nullptr;
}

float vornInventory_GetMin(const vornThing* thing, int bin)
{
    const vornItemBin* def = vornInventory_GetBin(thing, bin);
    return def ? def->min : 0.0f;
}

float vornInventory_GetMax(const vornThing* thing, int bin)
{
    const vornItemBin* def = vornInventory_GetBin(thing, bin);
    return def ? def->max : 0.0f;
}

// Adds flags to the shared definition, so the change holds for all players, whichever thing was
// given; flags cannot be taken away here.
void vornInventory_SetBinFlags(const vornThing* thing, int bin, uint32_t flags)
{
    if (vornItemBin* def = vornInventory_GetBin(thing, bin)) def->flags |= flags;
}

int vornInventory_IsUsable(const vornThing* thing, int bin)
{
    return SlotFlag(thing, bin, VORNINV_AVAILABLE);
}

float vornInventory_GetAmount(const vornThing* thing, int bin)
{
    const vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    return slot ? slot->amount : 0.0f;
}

float vornInventory_SetAmount(vornThing* thing, int bin, float value)
{
    return Store(thing, bin, value);
}

// With limits 0 and 100, adding 25 to 90 asks for 115 and stores and returns 100. The result is
// the new amount, not the part that was added.
float vornInventory_ChangeAmount(vornThing* thing, int bin, float delta)
{
    const vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    return slot ? Store(thing, bin, slot->amount + delta) : 0.0f;
}

void vornInventory_SetActivated(vornThing* thing, int bin, int on)
{
    SetSlotFlag(thing, bin, VORNINV_ACTIVATED, on);
}

int vornInventory_IsActivated(const vornThing* thing, int bin)
{
    return SlotFlag(thing, bin, VORNINV_ACTIVATED);
}

void vornInventory_SetAvailable(vornThing* thing, int bin, int on)
{
    SetSlotFlag(thing, bin, VORNINV_AVAILABLE, on);
}

int vornInventory_IsAvailable(const vornThing* thing, int bin)
{
    return SlotFlag(thing, bin, VORNINV_AVAILABLE);
}

void vornInventory_SetNew(vornThing* thing, int bin, int on)
{
    SetSlotFlag(thing, bin, VORNINV_NEW, on);
}

int vornInventory_IsNew(const vornThing* thing, int bin)
{
    return SlotFlag(thing, bin, VORNINV_NEW);
}

// Starts the holding time and, with an interval above 0, the repeats. On a fresh slot with
// interval 0.5 at time 10 nothing fires here: the next fire time is still unset, so
// vornInventory_TickRepeats finds a power due at its next call and then waits its interval.
int vornInventory_ActivateBin(vornThing* thing, vornCogInstance* script, float interval, int bin)
{
    vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    if (!slot) return 0;
    slot->activationTime = Now();
    slot->repeatInterval = interval;
    // No interval means no repeats, and it also drops any wait that was set earlier.
    if (!(interval > 0.0f)) slot->nextFireTime = UNSET;
    if (slot->nextFireTime != UNSET && HasCome(slot->nextFireTime))
    {
        if (script) vornCog_SendMessage(script, VORNCOG_MSG_FIRE, SENDER_BIN, bin, KIND_THING, IndexOf(thing), 0);
        slot->nextFireTime = Now() + interval;
    }
    return 1;
}

// Returns the seconds since activation: activated at 12 and released at 14.5 gives 2.5, and a bin
// never activated gives 0. All three times are unset, including a wait, so a pause after release
// must be set after this call.
float vornInventory_DeactivateBin(vornThing* thing, vornCogInstance*, int bin)
{
    vornInvSlot* slot = vornInventory_GetSlot(thing, bin);
    if (!slot) return 0.0f;
    const float held = slot->activationTime < 0.0f ? 0.0f : Now() - slot->activationTime;
    UnsetTimes(*slot);
    return held;
}

// Sets one time with two uses: until it comes, key presses do not activate the bin and a repeating
// power does not fire.
void vornInventory_SetBinWait(vornThing* thing, int bin, float seconds)
{
    if (vornInvSlot* slot = vornInventory_GetSlot(thing, bin)) slot->nextFireTime = Now() + seconds;
}

void vornInventory_TickRepeats(vornThing* thing)
{
    vornPlayerInfo* p = Record(thing);
    if (!p) return;
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        const vornItemBin& def = bins[bin];
        vornInvSlot& slot = p->inventory[bin];
        // Only powers with a script repeat here; a repeat interval on any other bin has no effect
        // in this step.
        if (!(def.flags & VORNBIN_DEFINED) || !(def.flags & VORNBIN_POWER) || !def.script) continue;
        if (!(slot.repeatInterval > 0.0f) || !HasCome(slot.nextFireTime)) continue;
        // Counted from now rather than from the due time, so a late call fires once without
        // catching up: due at 10.5, called at 10.75 with interval 0.5, the next is 11.25. Set
        // before the message, so a script that deactivates the bin or sets a wait while handling
        // it is not overruled.
        slot.nextFireTime = Now() + slot.repeatInterval;
        vornCog_SendMessage(def.script, VORNCOG_MSG_FIRE, SENDER_BIN, bin, KIND_THING, IndexOf(thing), 0);
    }
}

int vornInventory_GetCurWeapon(const vornThing* thing)
{
    return Record(thing) ? Record(thing)->currentWeapon : -1;
}

void vornInventory_SetCurWeapon(vornThing* thing, int bin)
{
    if (Record(thing) && ValidBin(bin)) Record(thing)->currentWeapon = bin;
}

int vornInventory_GetCurItem(const vornThing* thing)
{
    return Record(thing) ? Record(thing)->currentItem : -1;
}

int vornInventory_GetCurPower(const vornThing* thing)
{
    return Record(thing) ? Record(thing)->currentPower : -1;
}

// Counts defined weapon bins from 0 in table order; n goes down only at a weapon bin. With weapons
// in bins 2, 5 and 9, n = 1 gives bin 5.
int vornInventory_GetWeaponBin(int n)
{
    if (n < 0) return -1;
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
        if ((bins[bin].flags & VORNBIN_DEFINED) && (bins[bin].flags & VORNBIN_WEAPON) && n-- == 0) return bin;
    return -1;
}

int vornInventory_NextBin(const vornThing* thing, int bin, uint32_t mask)
{
    return Walk(thing, bin, mask, 1);
}

int vornInventory_PrevBin(const vornThing* thing, int bin, uint32_t mask)
{
    return Walk(thing, bin, mask, -1);
}

void vornInventory_SelectItem(vornThing* thing, int bin)
{
    vornPlayerInfo* p = Record(thing);
    // -1 is allowed and puts the current item away without taking up another. Powers differ:
    // SelectPower demands a usable bin, so it refuses -1.
    if (!p || bin < -1 || bin >= VORNINV_BIN_COUNT) return;
    Select(thing, p->currentItem, itemInUse, bin);
}

void vornInventory_SelectPower(vornThing* thing, int bin)
{
    vornPlayerInfo* p = Record(thing);
    if (!p || !vornInventory_IsUsable(thing, bin)) return;
    Select(thing, p->currentPower, powerInUse, bin);
}

void vornInventory_NextPower(vornThing* thing)
{
    const int bin = vornInventory_NextBin(thing, vornInventory_GetCurPower(thing), VORNBIN_POWER);
    if (bin >= 0) vornInventory_SelectPower(thing, bin);
}

void vornInventory_PrevPower(vornThing* thing)
{
    const int bin = vornInventory_PrevBin(thing, vornInventory_GetCurPower(thing), VORNBIN_POWER);
    if (bin >= 0) vornInventory_SelectPower(thing, bin);
}

// The value passes through the scripts in bin order, each receiving what the one before returned,
// so several bins can reduce or raise it in turn. With no matching bin it comes back unchanged.
float vornInventory_SendToBins(vornThing* thing, int sourceType, int source, int message, uint32_t flagMask,
                               float value, float p1, float p2, float p3)
{
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
        if ((bins[bin].flags & flagMask) && bins[bin].script && vornInventory_IsUsable(thing, bin))
            value = vornCog_SendMessageEx(bins[bin].script, message, KIND_THING, IndexOf(thing), sourceType, source, -1,
                                          value, p1, p2, p3);
    return value;
}

void vornInventory_NotifyKilled(vornThing* thing, vornThing* killer)
{
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
        if (bins[bin].script && vornInventory_IsUsable(thing, bin))
            vornCog_SendMessage(bins[bin].script, VORNCOG_MSG_KILLED, KIND_THING, IndexOf(thing), KIND_THING,
                                IndexOf(killer), 0);
}

void vornInventory_ResetBins(vornThing* thing)
{
    vornPlayerInfo* p = Record(thing);
    if (!p) return;
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        vornInvSlot& slot = p->inventory[bin];
        const vornItemBin& def = bins[bin];
        if (!(def.flags & VORNBIN_DEFINED))
        {
            // Store refuses undefined bins, so their leftover amount is cleared directly and no
            // script hears of it.
            slot.amount = 0.0f;
            continue;
        }
        // Asks for 0 but is clamped like any other amount: a bin with minimum 5 is reset to 5.
        Store(thing, bin, 0.0f);
        UnsetTimes(slot);
        slot.flags &= ~(VORNINV_ACTIVATED | VORNINV_NEW | VORNINV_AVAILABLE);
        if (def.flags & VORNBIN_AVAILABLE_AT_RESET) slot.flags |= VORNINV_AVAILABLE;
    }
}

void vornInventory_SetNewGame(int on)
{
    newGame = on ? 1 : 0;
}

int vornInventory_GetNewGame()
{
    return newGame;
}

// Prepares a player's slots for a level. Amounts carry over from the level before, except in bins
// flagged for level reset or when a new single-player game clears everything.
void vornInventory_ResetForLevel(vornThing* thing)
{
    vornPlayerInfo* p = Record(thing);
    if (!p) return;
    if (!Multiplayer() && newGame)
    {
        vornInventory_ResetBins(thing);
        // The mark is used up here, so the following levels of the same game keep the inventory.
        newGame = 0;
    }
    for (int bin = 0; bin < VORNINV_BIN_COUNT; ++bin)
    {
        const vornItemBin& def = bins[bin];
        if (!(def.flags & VORNBIN_DEFINED)) continue;
        vornInvSlot& slot = p->inventory[bin];
        if (def.flags & VORNBIN_LEVEL_RESET)
        {
            slot.flags &= ~VORNINV_AVAILABLE;
            Store(thing, bin, 0.0f);
        }
        slot.nextFireTime = UNSET;
        slot.flags &= ~VORNINV_ACTIVATED;
    }
    // Set directly, without Select, so no script hears DESELECTED or DEACTIVATED for what was
    // current.
    p->currentItem = p->currentWeapon = p->currentPower = 0;
    itemInUse = powerInUse = 0;
    vornInventory_bar = vornInventoryBar{};
}

// Creates a pack at the thing and lists the amounts above 0 of the bins flagged for it, in bin
// order until the pack is full. The thing's own slots are not changed. Null outside multiplayer,
// for a thing without a player record or when no pack can be made.
vornThing* vornInventory_DropBackpack(vornThing* thing)
{
    if (!Multiplayer() || !Record(thing)) return nullptr;
    vornThing* templ = vornTemplate_GetByName(VORNINV_BACKPACK_TEMPLATE);
    vornThing* pack = templ ? vornThing_CreateAtThing(templ, thing) : nullptr;
    if (!pack) return nullptr;
    pack->item.typeFlags |= VORNITEM_BACKPACK;
    pack->item.backpackCount = 0;
    for (int bin = 0; bin < VORNINV_BIN_COUNT && pack->item.backpackCount < VORNINV_BACKPACK_SIZE; ++bin)
    {
        if (!(bins[bin].flags & VORNBIN_DEFINED) || !(bins[bin].flags & VORNBIN_BACKPACK)) continue;
        const float amount = Record(thing)->inventory[bin].amount;
        if (!(amount > 0.0f)) continue;
        pack->item.backpack[pack->item.backpackCount++] = {bin, amount};
    }
    // Comes after the filling, so the hooks receive the pack with its contents, its creation
    // before its state.
    if (Syncing())
    {
        if (net.sendCreate) net.sendCreate(pack);
        if (net.sendState) net.sendState(pack);
    }
    return pack;
}

int vornInventory_IsBackpack(const vornThing* thing)
{
    return thing && thing->type == VORNTHING_ITEM && (thing->item.typeFlags & VORNITEM_BACKPACK) ? 1 : 0;
}

int vornInventory_GetBackpackCount(const vornThing* backpack)
{
    if (!vornInventory_IsBackpack(backpack)) return 0;
    // The count may come from a peer: never believe more entries than the record holds.
    const uint32_t count = backpack->item.backpackCount;
    return count < VORNINV_BACKPACK_SIZE ? static_cast<int>(count) : VORNINV_BACKPACK_SIZE;
}

int vornInventory_GetBackpackBin(const vornThing* backpack, int n)
{
    // A null thing or one that is no backpack has count 0, so this range test covers those cases
    // too.
    if (n < 0 || n >= vornInventory_GetBackpackCount(backpack)) return -1;
    return backpack->item.backpack[n].bin;
}

float vornInventory_GetBackpackAmount(const vornThing* backpack, int n)
{
    if (n < 0 || n >= vornInventory_GetBackpackCount(backpack)) return -1.0f;
    return backpack->item.backpack[n].amount;
}

void vornInventory_PickupBackpack(vornThing* thing, const vornThing* backpack)
{
    const int count = vornInventory_GetBackpackCount(backpack);
    for (int n = 0; n < count; ++n)
    {
        const int bin = backpack->item.backpack[n].bin;
        // The bin number comes from the pack's record, so it is checked before it indexes the
        // table. The amount is added within the bin's limits; what exceeds the maximum is lost,
        // and the bin's available flag is not touched.
        if (ValidBin(bin) && (bins[bin].flags & VORNBIN_DEFINED) && (bins[bin].flags & VORNBIN_BACKPACK))
            vornInventory_ChangeAmount(thing, bin, backpack->item.backpack[n].amount);
    }
}

// Acts only for the living local player. Use keys are read before the selection keys, so when both
// are pressed in one call the use goes to the item held before the change.
int vornInventory_ControlHandler(vornThing* thing, float)
{
    vornPlayerInfo* p = Record(thing);
    if (!p || thing != vornPlayer_localThing || thing->type != VORNTHING_PLAYER || (thing->flags & VORNTHING_DEAD))
        return 0;
    if (thing->actor.typeFlags & VORNPLAYER_TYPE_FROZEN)
    {
        ReleaseAll(thing);
        return 0;
    }
    UseKey(thing, VORNCONTROL_USEINV, p->currentItem, itemInUse);
    UseKey(thing, VORNCONTROL_USESKILL, p->currentPower, powerInUse);
    Hotkeys(thing);
    if (Presses(VORNCONTROL_NEXTINV))
    {
        // With no other usable item NextBin gives -1, which puts the current item away; the next
        // press searches the whole table from -1 and takes it up again. NextPower instead keeps
        // the current power.
        vornInventory_SelectItem(thing, vornInventory_NextBin(thing, p->currentItem, VORNBIN_ITEM));
        vornInventory_bar.showItems = 1;
    }
    if (Presses(VORNCONTROL_PREVINV))
    {
        vornInventory_SelectItem(thing, vornInventory_PrevBin(thing, p->currentItem, VORNBIN_ITEM));
        vornInventory_bar.showItems = 1;
    }
    if (Presses(VORNCONTROL_NEXTSKILL))
    {
        vornInventory_NextPower(thing);
        vornInventory_bar.showPowers = 1;
    }
    if (Presses(VORNCONTROL_PREVSKILL))
    {
        vornInventory_PrevPower(thing);
        vornInventory_bar.showPowers = 1;
    }
    return 0;
}

// Gives the flagged bins entries in table order: the first answers ACTIVATE0, the second the
// function after it. Must run again after bins or their hot key flags change, and returns the
// number of entries given out.
int vornInventory_AssignHotkeys()
{
    for (vornInvHotkey& key : hotkeys)
        key.used = 0;
    int count = 0;
    for (int bin = 0; bin < VORNINV_BIN_COUNT && count < VORNINV_HOTKEYS; ++bin)
        if (bins[bin].flags & VORNBIN_HOTKEY)
        {
            vornControl_EnableFunction(VORNCONTROL_ACTIVATE0 + count);
            hotkeys[count++] = {1, bin, 0};
        }
    return count;
}

const vornInvHotkey* vornInventory_GetHotkey(int entry)
{
    return entry >= 0 && entry < VORNINV_HOTKEYS ? &hotkeys[entry] : nullptr;
}

void vornInventory_GetSyncState(vornInventorySyncState* out)
{
    if (!out) return;
    for (int i = 0; i < VORNINV_HOTKEYS; ++i)
        out->pressed[i] = hotkeys[i].pressed;
    out->itemInUse = itemInUse;
    out->powerInUse = powerInUse;
    out->newGame = newGame;
}

// Restores the held marks so that a key already down is not taken for a new press. The key
// assignments are not included, and AssignHotkeys clears the marks of the entries it fills, so
// restore after assigning.
void vornInventory_SetSyncState(const vornInventorySyncState* in)
{
    if (!in) return;
    for (int i = 0; i < VORNINV_HOTKEYS; ++i)
        hotkeys[i].pressed = in->pressed[i];
    itemInUse = in->itemInUse;
    powerInUse = in->powerInUse;
    newGame = in->newGame;
}
