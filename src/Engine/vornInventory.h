#pragma once
// What players carry. The game layer defines the 200 item bins once from its item list (weapons,
// items to use, powers, keys, goals, ammunition), each with limits, flags and the script that
// implements it; every player slot keeps an amount and a few flags per bin. This module changes
// amounts within the limits and tells the bin's script, selects and uses the local player's current
// item and power from the controls and hot keys, repeats the "fire" message of activated bins, resets
// bins per level and packs a dead player's backpack bins into a backpack thing in multiplayer.
//
// Bins arrive from scripts, the console and peers: every entry point refuses a bin outside 0..199
// itself (reads answer as for an undefined bin, writes change nothing).

#include "stdHooks.h"

#include <cstdint>

struct vornCogInstance;
struct vornInvSlot;
struct vornThing;

constexpr int VORNINV_BIN_COUNT = 200;
constexpr int VORNINV_NAME_SIZE = 128; // 127 characters and a terminator
constexpr int VORNINV_HOTKEYS = 20;
constexpr int VORNINV_BACKPACK_SIZE = 16;
constexpr const char* VORNINV_BACKPACK_TEMPLATE = "+backpack";

// Bin definition flags; other bits are the game layer's.
constexpr uint32_t VORNBIN_DEFINED = 0x1;
constexpr uint32_t VORNBIN_ITEM = 0x2;
constexpr uint32_t VORNBIN_WEAPON = 0x4;
constexpr uint32_t VORNBIN_POWER = 0x8;
constexpr uint32_t VORNBIN_AVAILABLE_AT_RESET = 0x20;
constexpr uint32_t VORNBIN_LEVEL_RESET = 0x40; // emptied and made unavailable at every level start
constexpr uint32_t VORNBIN_BACKPACK = 0x80;
constexpr uint32_t VORNBIN_HOTKEY = 0x100;

// Item type flag of a backpack thing.
constexpr uint32_t VORNITEM_BACKPACK = 0x4;

struct vornItemBin
{
    uint32_t flags; // VORNBIN_ flags
    char name[VORNINV_NAME_SIZE];
    float min;
    float max;
    vornCogInstance* script;
};

struct vornInvHotkey
{
    int used;
    int bin;
    int pressed;
};

// What the inventory bar is asked to show; the game layer's bar reads and clears the requests.
struct vornInventoryBar
{
    int showItems;
    int showPowers;
    int close; // a hot key used an item or power: the selection bar goes away
};
extern vornInventoryBar vornInventory_bar;

// The multiplayer messages the inventory sends, filled by the message stream when it lands. Nothing
// is sent while the sync mode is 0 (single play) or a slot is empty.
struct vornInventoryNetHooks
{
    int (*syncMode)();
    void (*sendCreate)(vornThing* thing); // message 29 to all, reliable
    void (*sendState)(vornThing* thing);  // message 11 to all
    // One bin of a player driven by another machine, to that machine (message 16, reliable); the host's
    // scripts change what every player carries, and the owner must carry it too.
    void (*sendBin)(vornThing* thing, int bin);
};
inline constexpr stdHookSlot VORNINVENTORY_NET_HOOK_SLOTS[] = {
    STD_HOOK(vornInventoryNetHooks, syncMode),
    STD_HOOK(vornInventoryNetHooks, sendCreate),
    STD_HOOK(vornInventoryNetHooks, sendState),
    STD_HOOK(vornInventoryNetHooks, sendBin),
};
inline constexpr stdHookTable vornInventory_netHookTable =
    STD_HOOK_TABLE("vornInventoryNetHooks", vornInventoryNetHooks, VORNINVENTORY_NET_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornInventory_netHookTable));
void vornInventory_SetNetHooks(const vornInventoryNetHooks* hooks);
// Sends the bins changed since the last call of players driven by other machines, each once as it
// stands now (the multiplayer rules call it every frame); changes of one frame travel together, so a
// late copy of an earlier change cannot undo a later one of the same frame.
void vornInventory_SendChangedRemoteBins();
const vornInventoryNetHooks* vornInventory_GetNetHooks();

// What a saved game keeps of the inventory beside the bins: the hot keys' pressed words, the item and
// power in use and the first-time reset flag.
struct vornInventorySyncState
{
    int32_t pressed[VORNINV_HOTKEYS];
    int32_t itemInUse;
    int32_t powerInUse;
    int32_t newGame;
};
void vornInventory_GetSyncState(vornInventorySyncState* out);
void vornInventory_SetSyncState(const vornInventorySyncState* in);

// Start-up empties the bin table and joins the players' step, the script bridge and the controls'
// hot keys; shutdown undoes it.
int vornInventory_Startup();
void vornInventory_Shutdown();

// Definitions. DefineBin keeps 127 characters of the name and ORs in VORNBIN_DEFINED; 0 for a bin
// outside 0..199 or limits that are not finite numbers.
int vornInventory_DefineBin(int bin, vornCogInstance* script, const char* name, float min, float max, uint32_t flags);
vornItemBin* vornInventory_BinAt(int bin);
// Null unless the thing has a player record and the bin is defined.
vornItemBin* vornInventory_GetBin(const vornThing* thing, int bin);
vornInvSlot* vornInventory_GetSlot(const vornThing* thing, int bin);
float vornInventory_GetMin(const vornThing* thing, int bin);
float vornInventory_GetMax(const vornThing* thing, int bin);
void vornInventory_SetBinFlags(const vornThing* thing, int bin, uint32_t flags);
// Defined, carried by a player, and available to it.
int vornInventory_IsUsable(const vornThing* thing, int bin);

// Amounts: clamped to the bin's limits (a NaN becomes the minimum); "changed" goes to the bin's script
// only when the stored amount differs. The new amount, or 0 when nothing could be stored.
float vornInventory_GetAmount(const vornThing* thing, int bin);
float vornInventory_SetAmount(vornThing* thing, int bin, float value);
float vornInventory_ChangeAmount(vornThing* thing, int bin, float delta);

void vornInventory_SetActivated(vornThing* thing, int bin, int on);
int vornInventory_IsActivated(const vornThing* thing, int bin);
void vornInventory_SetAvailable(vornThing* thing, int bin, int on);
int vornInventory_IsAvailable(const vornThing* thing, int bin);
void vornInventory_SetNew(vornThing* thing, int bin, int on);
int vornInventory_IsNew(const vornThing* thing, int bin);

// Repeated use. Times are game seconds; -1 means unset.
int vornInventory_ActivateBin(vornThing* thing, vornCogInstance* script, float interval, int bin);
float vornInventory_DeactivateBin(vornThing* thing, vornCogInstance* script, int bin);
void vornInventory_SetBinWait(vornThing* thing, int bin, float seconds);
void vornInventory_TickRepeats(vornThing* thing);

int vornInventory_GetCurWeapon(const vornThing* thing);
void vornInventory_SetCurWeapon(vornThing* thing, int bin);
int vornInventory_GetCurItem(const vornThing* thing);
int vornInventory_GetCurPower(const vornThing* thing);
// The n-th defined weapon bin in bin order, or -1.
int vornInventory_GetWeaponBin(int n);
// The next (previous) usable bin with a bit of mask, searched once round from the bin after (before)
// the given one and never the given one itself; bin -1 searches the whole table. -1 when none.
int vornInventory_NextBin(const vornThing* thing, int bin, uint32_t mask);
int vornInventory_PrevBin(const vornThing* thing, int bin, uint32_t mask);
void vornInventory_SelectItem(vornThing* thing, int bin);
void vornInventory_SelectPower(vornThing* thing, int bin);
void vornInventory_NextPower(vornThing* thing);
void vornInventory_PrevPower(vornThing* thing);

// A message through every usable bin with a bit of flagMask that has a script, in bin order, each
// answer becoming the next one's value; the last value.
float vornInventory_SendToBins(vornThing* thing, int sourceType, int source, int message, uint32_t flagMask,
                               float value, float p1, float p2, float p3);
void vornInventory_NotifyKilled(vornThing* thing, vornThing* killer);
void vornInventory_ResetBins(vornThing* thing);
// The new-game flag: the next single-play level start gives the local player an empty inventory.
void vornInventory_SetNewGame(int on);
int vornInventory_GetNewGame();
void vornInventory_ResetForLevel(vornThing* thing);

// Backpacks (multiplayer): a thing holding up to 16 (bin, amount) entries.
vornThing* vornInventory_DropBackpack(vornThing* thing);
void vornInventory_PickupBackpack(vornThing* thing, const vornThing* backpack);
int vornInventory_IsBackpack(const vornThing* thing);
int vornInventory_GetBackpackBin(const vornThing* backpack, int n);    // -1 outside the entries
float vornInventory_GetBackpackAmount(const vornThing* backpack, int n); // -1 outside the entries
int vornInventory_GetBackpackCount(const vornThing* backpack);

// The third control handler (after the player's and the weapons'): use, cycle and hot keys.
int vornInventory_ControlHandler(vornThing* thing, float frameSeconds);
// Gives the first 20 hot-key bins (flag 0x100, bin order) the functions ACTIVATE0..ACTIVATE19; the count.
int vornInventory_AssignHotkeys();
const vornInvHotkey* vornInventory_GetHotkey(int entry);
