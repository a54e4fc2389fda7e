#pragma once
// The game's hot keys: the last control handler of the engine's per-frame chain turns the control
// functions for quick save, camera, view size, gamma, screenshot, chat and score table into game
// actions. It never consumes the input.

#include "stdHooks.h"

struct vornThing;

// Control functions by number.
constexpr int OZHOTKEY_GAMESAVE = 23;
constexpr int OZHOTKEY_INCREASE = 34;
constexpr int OZHOTKEY_DECREASE = 35;
constexpr int OZHOTKEY_CAMERAMODE = 37;
constexpr int OZHOTKEY_TALK = 38;
constexpr int OZHOTKEY_GAMMA = 39;
constexpr int OZHOTKEY_SCREENSHOT = 40;
constexpr int OZHOTKEY_TALLY = 41;

// What the handler reads and calls of other modules (the control module, saves, the
// head-up display, the message lines). Null slots: nothing pressed / nothing done.
struct tOzHotkeyHooks
{
    int (*readKeys)(int function, int* count); // new presses of the keys bound to a function
    int (*thingTypeFlags)(vornThing* thing);
    int (*thingFlags)(vornThing* thing);
    int (*submodeFlags)();
    int (*quickSave)(const char16_t* description); // requests the save: 0 when refused
    int (*saveResult)(); // the requested save: -1 still to be written, 1 in place, 0 failed
    void (*showMessage)(const char16_t* text); // the engine's on-screen message
    void (*addMessage)(const char16_t* text);  // a message line
    int (*chatIsOpen)();
    void (*chatOpen)();
    int (*overlayMapShown)();
    void (*cycleExternalCamera)();
    int (*externalCamera)(); // the current camera's kind has a bit of 0xFC
    void (*stepScore)();
    const char16_t* (*levelTitle)();
};
inline constexpr stdHookSlot OZHOTKEY_HOOK_SLOTS[] = {
    STD_HOOK(tOzHotkeyHooks, readKeys),
    STD_HOOK(tOzHotkeyHooks, thingTypeFlags),
    STD_HOOK(tOzHotkeyHooks, thingFlags),
    STD_HOOK(tOzHotkeyHooks, submodeFlags),
    STD_HOOK(tOzHotkeyHooks, quickSave),
    STD_HOOK(tOzHotkeyHooks, saveResult),
    STD_HOOK(tOzHotkeyHooks, showMessage),
    STD_HOOK(tOzHotkeyHooks, addMessage),
    STD_HOOK(tOzHotkeyHooks, chatIsOpen),
    STD_HOOK(tOzHotkeyHooks, chatOpen),
    STD_HOOK(tOzHotkeyHooks, overlayMapShown),
    STD_HOOK(tOzHotkeyHooks, cycleExternalCamera),
    STD_HOOK(tOzHotkeyHooks, externalCamera),
    STD_HOOK(tOzHotkeyHooks, stepScore),
    STD_HOOK(tOzHotkeyHooks, levelTitle),
};
inline constexpr stdHookTable ozHotkeys_hookTable = STD_HOOK_TABLE("tOzHotkeyHooks", tOzHotkeyHooks, OZHOTKEY_HOOK_SLOTS);
static_assert(stdHooks_Covers(ozHotkeys_hookTable));
void ozHotkeys_SetHooks(const tOzHotkeyHooks* hooks);
const tOzHotkeyHooks* ozHotkeys_GetHooks();

// After the engine's start-up (which starts the control module): puts the handlers in the control
// chain, the player's controls, then the hot keys; the input layer's system-command filter joins the window's chain.
int ozHotkeys_Startup();
// The quick save is written at the end of the tick that asked for it: the handler tells the player
// "Game quick-saved" only once the file is in place, and that it could not be saved otherwise.
int ozHotkeys_Handle(vornThing* thing, float frameTime);

