#pragma once
// The engine's console commands: player and network information, debug switches, script tracing,
// memory statistics and moving the local player. Seven are always there; the rest only in developer
// mode (engine debug flag VORNDEVCMD_DEVELOPER when the console starts).

#include "stdHooks.h"

#include <cstdint>

struct vornConsoleCommand;

constexpr uint32_t VORNDEVCMD_DEVELOPER = 0x100; // engine debug flag: developer mode
constexpr int VORNDEVCMD_ALWAYS_COUNT = 7;
constexpr int VORNDEVCMD_MAX_BIN = 199;
constexpr const char* VORNDEVCMD_MEMDUMP_FILE = "memdump.txt";

// The commands whose work lives in other modules, filled by the engine's link step. A null slot: the
// command prints "Not available." (in single play the network commands do nothing, as in any single
// game). The script and AI commands return their command's result.
struct vornDevCmdHooks
{
    void (*ping)(const char* name);     // the network session
    void (*kick)(const char* name);     // the network session
    void (*tick)(const char* args);     // the network session
    void (*session)();                  // the network session
    int (*cogStatus)(const char* args); // the script status dump
    int (*aiStatus)(const char* args);  // the AI
    int (*aiList)(const char* args);    // the AI
};
inline constexpr stdHookSlot VORNDEVCMD_HOOK_SLOTS[] = {
    STD_HOOK(vornDevCmdHooks, ping),      STD_HOOK(vornDevCmdHooks, kick),     STD_HOOK(vornDevCmdHooks, tick),
    STD_HOOK(vornDevCmdHooks, session),   STD_HOOK(vornDevCmdHooks, cogStatus), STD_HOOK(vornDevCmdHooks, aiStatus),
    STD_HOOK(vornDevCmdHooks, aiList),
};
inline constexpr stdHookTable vornDevCmd_hookTable = STD_HOOK_TABLE("vornDevCmdHooks", vornDevCmdHooks, VORNDEVCMD_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornDevCmd_hookTable));
void vornDevCmd_SetHooks(const vornDevCmdHooks* hooks);
const vornDevCmdHooks* vornDevCmd_GetHooks();

// Registers the commands with the console (called by the console's start-up).
void vornDevCmd_Register();

// The switch commands: data 0 AI off, 1 outlines, 2 puppets off, 3 shots tracked, 4 AI does not
// shoot, 5 the local player invulnerable, 6 no target, 7 slow motion. "on"/"1" sets, "off"/"0"
// clears, anything else only shows the state as "%s_IS_%s". 0 for invulnerability without a player.
int vornDevCmd_ToggleFlag(vornConsoleCommand* command, const char* args);
// The commands the game's hidden commands share.
int vornDevCmd_Fly(vornConsoleCommand* command, const char* args);
// "x y z [pitch yaw roll]": refuses fewer than three numbers and any number that is not finite.
int vornDevCmd_Warp(vornConsoleCommand* command, const char* args);
// "n": item bin 0..199 with a script and available to the local player gets "activated".
int vornDevCmd_Activate(vornConsoleCommand* command, const char* args);
// "n": the local player to player start n - 1, when the world has that start.
int vornDevCmd_Jump(vornConsoleCommand* command, const char* args);
