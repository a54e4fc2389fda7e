/*
 * Brings up the setup menu for a test in one fixed sequence and takes it down again. SetUp only
 * installs texts and two Script hooks; the real work happens when the startup hook runs
 * StartSetup, which opens the settings, then the GUI, the controls and weapons, the player hooks,
 * the pages and finally a player. StopSetup undoes this from the shutdown hook. Tests then inspect
 * the outcome through the saved profile text or the live bindings.
 */
#pragma once
// The setup menu's pages headless: the menu fixture with the settings file, the input layer, the
// engine's control bindings and weapon options, a current player with a profile, and every setup
// page started.

#include "guiKit.h"

#include "ozGUIControlOptions.h"
#include "ozGUIDisplay.h"
#include "ozGUIGameplay.h"
#include "ozGUIGeneral.h"
#include "ozGUIJoystick.h"
#include "ozGUIKeyboard.h"
#include "ozGUIMouse.h"
#include "ozGUISetup.h"
#include "ozGUISound.h"
#include "ozGame.h"
#include "ozHudInv.h"
#include "ozWinMain.h"

#include "stdControl.h"
#include "stdRegistry.h"
#include "vornControl.h"
#include "vornWeapon.h"

#include "platSettings.h"

namespace setupKit
{
using namespace guiKit;

// Designated initializers must follow the order in which ozPlayerEngineHooks declares its members.
inline const ozPlayerEngineHooks PLAYER_HOOKS = {
    .writeWeaponConfig = vornWeapon_WriteConfig,
    .readWeaponConfig = vornWeapon_ReadConfig,
    .writeBindings = vornControl_WriteBindings,
    .readBindings = vornControl_ReadBindings,
    .setDefaultBindings = vornControl_SetDefaultBindings,
    .setDefaultWeapons = vornWeapon_SetDefaults,
    .bindForceKeys = ozHudInv_BindForceKeys,
    .clearRankAndSide = nullptr,
    .setDifficulty = nullptr,
    .controlIsOpen = nullptr,
    .controlClose = nullptr,
    .controlOpen = nullptr,
    .setPlayerName = nullptr,
};

class SetupTest : public GuiTest
{
protected:
    // Initialized from the base fixture's game folder, which is constructed first. It owns the
    // characters handed to platSettings_SetFile, so it must outlive that use.
    std::string settings = game.Path("settings");
    // Written into the settings file before the pages start (the values a former run left).
    std::function<void()> before;

    void SetUp() override
    {
        GuiTest::SetUp();
        texts["GUI_HIT_KEY_TO_ATTACH"] = u"Press a key for %s";
        texts["GUI_ALREADY_BOUND_Q"] = u"Bound to %s";
        // The list's type is spelled out because a range-for cannot deduce one from nested braces.
        for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char16_t*>>{
                 {"FORWARD", u"Forward"}, {"FORWARD_K", u" on"}, {"FORWARD_R", u" back"}, {"FORWARD_A", u" axis"},
                 {"TURN", u"Turn"}, {"TURN_K", u" left"}, {"TURN_R", u" right"}, {"TURN_A", u" axis"},
                 {"JUMP", u"Jump"}, {"DUCK", u"Duck"}, {"FIRE1", u"Fire"}, {"DIK_SPACE", u"Space"},
                 {"DIK_K", u"K"}, {"DIK_C", u"C"}, {"DIK_UP", u"Up"}, {"DIK_DOWN", u"Down"},
                 {"AXIS_MOUSE_X", u"Mouse X"}, {"AXIS_MOUSE_Y", u"Mouse Y"}, {"AXIS_MOUSE_Z", u"Wheel"},
                 {"KEY_MOUSE_B1", u"Mouse 1"}, {"GUI_NO_JOYSTICK", u"No joystick"}})
            texts[key] = text;
        // Captures this because StartSetup reads settings and before; a test may still assign
        // before until the hook runs.
        Script::startup = [this] { return StartSetup(); };
        Script::shutdown = [] { StopSetup(); };
    }
    void TearDown() override
    {
        GuiTest::TearDown();
        platSettings_SetFile(nullptr);
    }

    int StartSetup()
    {
        platSettings_SetFile(settings.c_str());
        stdRegistry_Startup();
        stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, OZWINMAIN_REGISTRY_PATH, OZWINMAIN_REGISTRY_VERSION);
        // Called with the registry already open, so it can store values there. The check matters:
        // calling an empty std::function throws.
        if (before) before();
        if (!StartGui()) return 0;
        stdControl_Startup();
        vornControl_Startup();
        vornWeapon_SetDefaults();
        // Installed ahead of ozPlayer_CreatePlayer, so the engine functions are in place when the
        // player is made.
        ozPlayer_SetEngineHooks(&PLAYER_HOOKS);
        ozGame_SetDefaultSettings();
        ozGUISetup_Startup();
        if (!ozGUIDisplay_Startup()) return 0;
        ozGUISound_Startup();
        ozGUIKeyboard_Startup();
        ozGUIJoystick_Startup();
        ozGUIMouse_Startup();
        ozGUIControlOptions_Startup();
        ozGUIGeneral_Startup();
        ozGUIGameplay_Startup();
        ozPlayer_CreatePlayer(u"Kyle");
        return 1;
    }
    static void StopSetup()
    {
        // Roughly the reverse of StartSetup: pages, then controls, then the GUI, with the registry
        // closed last.
        ozGUISound_Shutdown();
        ozGUIDisplay_Shutdown();
        vornControl_Shutdown();
        stdControl_Shutdown();
        ozPlayer_SetEngineHooks(nullptr);
        StopGui();
        stdRegistry_Shutdown();
    }

    // The name must match the one StartSetup gives ozPlayer_CreatePlayer.
    std::string KylesProfile() { return game.Read(Profile("Kyle")); }
    // The bindings of a function as (code, flags) pairs.
    static std::vector<std::pair<int, uint32_t>> Bindings(int function)
    {
        std::vector<std::pair<int, uint32_t>> out;
        // Keeps vornControl's index order, so tests can compare positions; a function with no
        // bindings gives an empty vector.
        for (int i = 0; i < vornControl_GetBindingCount(function); ++i)
            out.emplace_back(vornControl_GetBinding(function, i)->code, vornControl_GetBinding(function, i)->flags);
        return out;
    }
};
} // namespace setupKit
