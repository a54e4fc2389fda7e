#pragma once
// The inventory and items on the verb groups' generated level: the real inventory module behind the
// script bridge, one player thing bound to player slot 0 as the local player, and bin scripts that
// print the messages they receive ("changed 40" with the bin as link id, the others by name).

#include "Cog/verbWorld.h"

#include "vornCogBridge.h"
#include "vornControl.h"
#include "vornInventory.h"
#include "vornItem.h"
#include "vornLink.h"
#include "vornMultiplayer.h"
#include "vornPlayer.h"
#include "vornWeapon.h"

#include <cstring>

class InventoryTest : public VerbTest
{
protected:
    vornThing* player = nullptr;

    void SetUp() override
    {
        VerbTest::SetUp();
        vornPlayer_Startup();
        vornControl_Startup();
        vornMultiplayer_Startup();
        vornWeapon_SetDefaults();
        ASSERT_TRUE(vornInventory_Startup());
        ASSERT_TRUE(vornItem_Startup());
        // The engine's inventory and item slots behind the verb group's bridge.
        vornCogBridgeHooks bridge = *vornCogBridge_GetHooks();
        const vornCogBridgeHooks& engine = *vornLink_GetBridge();
        bridge.invGetAmount = engine.invGetAmount;
        bridge.invSetAmount = engine.invSetAmount;
        bridge.invChangeAmount = engine.invChangeAmount;
        bridge.invGetMin = engine.invGetMin;
        bridge.invGetMax = engine.invGetMax;
        bridge.invGetBinCog = engine.invGetBinCog;
        bridge.invGetCurWeapon = engine.invGetCurWeapon;
        bridge.invSetCurWeapon = engine.invSetCurWeapon;
        bridge.itemTaken = engine.itemTaken;
        vornCogBridge_SetHooks(&bridge);
        level->templates[0] = levelKit::Template(VORNTHING_PLAYER, 0.2f);
        player = MakeThing(0, {1, 1, 0.2f}, 0);
        ASSERT_NE(player, nullptr);
        vornPlayer_OpenLevel(level);
        vornPlayer_SetLocal(0);
        vornPlayer_slots[0].flags |= VORNPLAYER_IN_USE;
        ASSERT_EQ(player->actor.player, &vornPlayer_slots[0]);
    }

    void TearDown() override
    {
        vornItem_Shutdown();
        vornInventory_Shutdown();
        vornMultiplayer_Shutdown();
        vornControl_Shutdown();
        vornPlayer_Shutdown();
        vornMode_Clear();
        VerbTest::TearDown();
    }

    // A bin script that prints each message it gets.
    vornCogInstance* BinScript()
    {
        static const char* const names[] = {"changed",     "selected", "deselected", "activated",
                                            "deactivated", "fire",     "killed",     "user0"};
        std::string declarations, code;
        for (const char* name : names)
        {
            declarations += std::string("message ") + name + "\n";
            code += std::string(name) + ": print(\"" + name + "\");";
            if (std::strcmp(name, "changed") == 0) code += " printint(getsenderid());";
            code += " return;\n";
        }
        vornWorld_loading = level;
        const std::string source = "symbols\n" + declarations + "end\ncode\n" + code + "end\n";
        return vornCog_CreateInstanceFromPath(WriteFile("bin" + std::to_string(scriptCount++) + ".cog", source).c_str());
    }

    // Defines a bin that the player carries (available) with a printing script.
    vornCogInstance* Define(int bin, float min, float max, uint32_t flags, bool available = true)
    {
        vornCogInstance* script = BinScript();
        EXPECT_NE(script, nullptr) << TestHost::errors;
        vornInventory_DefineBin(bin, script, "bin", min, max, flags);
        if (available) vornInventory_SetAvailable(player, bin, 1);
        return script;
    }

    static std::string Heard()
    {
        std::string text = console;
        console.clear();
        return text;
    }
};
