/*
 * Turns key presses, read on each pass through the control chain, into game actions and on-screen
 * messages. Startup puts the engine's handlers and then ozHotkeys_Handle into the chain. Other
 * modules are reached through the hooks table, which SetHooks copies in; without a readKeys slot
 * nothing counts as pressed. A quick save spans several calls: one requests it, later ones ask for
 * its result, and quickSaveAsked links them.
 */
#include "ozHotkeys.h"

#include "ozGame.h"
#include "ozStrings.h"

#include "stdControl.h"
#include "stdFmt.h"
#include "stdWindow.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornWeapon.h"
#include "vornPlayerControl.h"
#include "stdWide.h"

#include <string>

namespace
{
constexpr int MESSAGE_SIZE = 128;
constexpr int SAVE_DESCRIPTION_SIZE = 256;

int started;
tOzHotkeyHooks hooks;
int quickSaveAsked; // a quick save was requested and its outcome not yet shown

int Presses(int function)
{
    int count = 0;
    if (hooks.readKeys) hooks.readKeys(function, &count);
    return count;
}

void AddMessage(const char* key, int value)
{
    if (!hooks.addMessage) return;
    char16_t text[MESSAGE_SIZE];
    stdFmt_Format(text, MESSAGE_SIZE, ozStrings_GetText(key), value);
    hooks.addMessage(text);
}

void AddMessage(const char* key)
{
    if (hooks.addMessage) hooks.addMessage(ozStrings_GetText(key));
}

// Ends the wait for an outcome, so one request gives one message.
void ShowSaveOutcome(int written)
{
    quickSaveAsked = 0;
    if (hooks.showMessage) hooks.showMessage(ozStrings_GetText(written ? "GUI_SLGAMEQUICKSAVED" : "ERR_CANNOT_SAVE_GAME"));
}
} // namespace

// The table is copied, so the caller's own need not outlive the call; null empties the slots. A
// save still awaiting its outcome is forgotten.
void ozHotkeys_SetHooks(const tOzHotkeyHooks* table)
{
    hooks = table ? *table : tOzHotkeyHooks{};
    quickSaveAsked = 0;
}

const tOzHotkeyHooks* ozHotkeys_GetHooks()
{
    return &hooks;
}

int ozHotkeys_Startup()
{
    // The control module runs from the engine's start-up, which cleared its handlers. The engine's
    // handlers come first (the player's, the weapons', the inventory's); the game's comes last and
    // never consumes the input.
    vornControl_AddHandler(vornPlayerControl_HandleControls);
    vornControl_AddHandler(vornWeapon_ControlHandler);
    vornControl_AddHandler(vornInventory_ControlHandler);
    vornControl_AddHandler(ozHotkeys_Handle);
    stdWindow_AddMessageHandler(stdControl_FilterSysCommand);
    started = 1;
    return 1;
}

int ozHotkeys_Handle(vornThing* thing, float)
{
    // This return comes before any key is read, and a pending save outcome also waits until the
    // bit is gone.
    if (hooks.thingTypeFlags && (hooks.thingTypeFlags(thing) & 0x200000)) return 0;
    const bool chatOpen = hooks.chatIsOpen && hooks.chatIsOpen();
    if (!chatOpen && Presses(OZHOTKEY_TALK) && hooks.chatOpen) hooks.chatOpen();

    if (quickSaveAsked)
    {
        const int result = hooks.saveResult ? hooks.saveResult() : 1;
        // -1 leaves quickSaveAsked set, so the next call asks again; 1 or 0 ends the wait. Without
        // a saveResult hook the save counts as written.
        if (result >= 0) ShowSaveOutcome(result);
    }
    const bool saveForbidden = hooks.submodeFlags && (hooks.submodeFlags() & 1);
    if (!saveForbidden && Presses(OZHOTKEY_GAMESAVE))
    {
        // "%s~%s": what the save list shows, the kind of save and the level's title.
        const std::u16string kind = ozStrings_GetText("GUI_SLQUICKSAVE");
        char16_t description[SAVE_DESCRIPTION_SIZE];
        stdFmt_Format(description, SAVE_DESCRIPTION_SIZE, u"%s~%s", kind.c_str(),
                      hooks.levelTitle ? hooks.levelTitle() : u"");
        // An accepted request shows nothing yet; a refused one, or a missing quickSave hook,
        // reports failure at once.
        if (hooks.quickSave && hooks.quickSave(description))
            quickSaveAsked = 1;
        else
            ShowSaveOutcome(0);
    }

    const int cameraPresses = Presses(OZHOTKEY_CAMERAMODE);
    for (int i = 0; i < cameraPresses; ++i)
    {
        // Either bit drops the remaining presses of this call too, not just the current one.
        if (hooks.thingFlags && (hooks.thingFlags(thing) & 0x202)) break;
        if (hooks.cycleExternalCamera) hooks.cycleExternalCamera();
        AddMessage(hooks.externalCamera && hooks.externalCamera() ? "GAME_EXTERNALCAM" : "GAME_INTERNALCAM");
    }

    // The overlay map zooms with the same functions.
    if (!(hooks.overlayMapShown && hooks.overlayMapShown()))
    {
        // Each press is one step with its own message: three presses call ozGame_GrowView three
        // times and report the size after each.
        const int grow = Presses(OZHOTKEY_INCREASE);
        for (int i = 0; i < grow; ++i)
        {
            ozGame_GrowView();
            AddMessage("GAME_SCREENSIZE", ozDisplaySettings.viewSize);
        }
        const int shrink = Presses(OZHOTKEY_DECREASE);
        for (int i = 0; i < shrink; ++i)
        {
            ozGame_ShrinkView();
            AddMessage("GAME_SCREENSIZE", ozDisplaySettings.viewSize);
        }
    }

    const int gamma = Presses(OZHOTKEY_GAMMA);
    for (int i = 0; i < gamma; ++i)
    {
        ozGame_CycleGamma();
        AddMessage("GAME_GAMMA", ozDisplaySettings.gammaLevel);
    }

    if (Presses(OZHOTKEY_SCREENSHOT) > 0)
    {
        ozGame_Screenshot();
        AddMessage("GAME_SCREENSHOT");
    }
    if (Presses(OZHOTKEY_TALLY) && hooks.stepScore) hooks.stepScore();
    return 0;
}
