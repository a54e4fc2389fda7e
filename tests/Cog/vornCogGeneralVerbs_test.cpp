// The general verbs that act on the world and the engine: world values, texture animations and
// keyframes, the multiplayer rules' values, the palette effects scripts own, and the checks each verb
// makes before it acts, with the value it pushes when a check fails.

#include "verbWorld.h"

#include "vornMultiplayer.h"
#include "vornValueAnim.h"

#include "stdPalEffects.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
class GeneralVerbTest : public VerbTest
{
protected:
    void SetUp() override
    {
        VerbTest::SetUp();
        vornMultiplayer_Startup();
        vornValueAnim_Startup();
        vornValueAnim_Open();
        stdPalEffects_FreeAll();
    }
    void TearDown() override
    {
        stdPalEffects_FreeAll();
        vornValueAnim_Close();
        vornValueAnim_Shutdown();
        vornMultiplayer_Shutdown();
        VerbTest::TearDown();
    }
};

TEST_F(GeneralVerbTest, RulesValuesAndTheirChecks)
{
    const VerbCase cases[] = {
        {"printint(getteamscore(0)); printint(getteamscore(5)); printint(getteamscore(1));", "-999999 -999999 0"},
        {"setteamscore(4, 12); setteamscore(5, 3); setteamscore(0, 3); printint(getteamscore(4));", "12"},
        {"settimelimit(2.5); printflex(gettimelimit());", "2.500000"},
        {"settimelimit(2); settimelimit(-1); printflex(gettimelimit());", "2.000000"},
        // Far beyond what the millisecond count holds: the limit is the largest count, not a wrapped one.
        {"settimelimit(1e30); printint(gettimelimit() > 71582);", "1"},
        {"setscorelimit(20); printint(getscorelimit());", "20"},
        // A new session starts without the limits and rules an earlier one set.
        {"printflex(gettimelimit()); printint(getscorelimit()); printint(getmultimodeflags());", "0.000000 0 0"},
        {"setmultimodeflags(0x6); clearmultimodeflags(0x2); printint(getmultimodeflags());", "4"},
        {"printint(getcurrentcamera()); printint(getprimaryfocus(7)); printint(getprimaryfocus(-1));", "-1 -1 -1"},
        {"printflex(getkeylen(-1)); printint(getcurweaponmode()); printint(getcurweapon(0));", "0.000000 -1 -1"},
        {"printint(autoselectweapon(0, 3)); printflex(getweaponpriority(0, 1, 0));", "-1 -1.000000"},
        {"printflex(deactivateweapon(0, 2)); printint(fireprojectile(-1, -1, -1, -1, '0 0 0', '0 0 0', 1, 0, 0, 0));",
         "-1.000000 -1"},
        // Every argument is taken, also when the check fails: the 7 stays the left operand.
        {"printint(7 + getteamscore(9)); printint(7 - autoselectweapon(-1, 5));", "-999992 8"},
    };
    for (const VerbCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.code), c.printed);
    }
}

// A script reaches only the palette effects scripts made: slots out of range and another owner's
// slots are left alone.
TEST_F(GeneralVerbTest, ColorEffectsCheckTheirSlotAndOwner)
{
    const int tint = stdPalEffects_NewEffect(1); // the player's tint, not a script's
    ASSERT_EQ(0, tint);
    EXPECT_EQ("1", Run("printint(newcoloreffect(1, 0, 0, 0.5, 0.5, 0.5, 10, 0, 0, 1));"));
    EXPECT_EQ(10, stdPalEffects_GetEffect(1)->add[0]);
    Run("modifycoloreffect(1, 0, 1, 0, 0.1, 0.2, 0.3, 0, 20, 0, 0.5);");
    EXPECT_EQ(20, stdPalEffects_GetEffect(1)->add[1]);
    Run("modifycoloreffect(0, 0, 1, 0, 0.1, 0.2, 0.3, 0, 99, 0, 0.5); freecoloreffect(0); freecoloreffect(40); "
        "freecoloreffect(-3);");
    EXPECT_EQ(1, stdPalEffects_GetOwner(0)) << "another owner's slot is untouched";
    EXPECT_NE(99, stdPalEffects_GetEffect(0)->add[1]);
    Run("freecoloreffect(1);");
    EXPECT_EQ(-1, stdPalEffects_GetOwner(1));
    // All 32 taken: -1 and nothing set.
    for (int i = 0; i < STDPALEFFECTS_NUM_SLOTS; ++i)
        stdPalEffects_NewEffect(1);
    EXPECT_EQ("-1", Run("printint(newcoloreffect(1, 0, 0, 0.5, 0.5, 0.5, 10, 0, 0, 1));"));
}

TEST_F(GeneralVerbTest, SurfaceAnimationsRunAtFifteenWithoutARate)
{
    EXPECT_EQ("-1", Run("printint(surfaceanim(9999, 10, 0));"));
    const std::string id = Run("printint(surfaceanim(0, 0, 0));");
    ASSERT_NE("-1", id);
    const vornValueAnimSlot* slot = vornValueAnim_FindById(static_cast<uint32_t>(std::stoi(id)));
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(1000u / 15u, slot->periodMs);
    EXPECT_EQ(std::to_string(std::stoi(id) & 0xFFFF), Run("printint(getsurfaceanim(0));"));
    Run("stopsurfaceanim(0);");
    EXPECT_EQ("-1", Run("printint(getsurfaceanim(0));"));
}

// A stopped animation goes to the other machines as its id without flags, only while the verbs may
// synchronise; an id that names no animation sends nothing.
TEST_F(GeneralVerbTest, StoppingAnAnimationIsSentWhileSynchronising)
{
    static std::vector<std::pair<uint32_t, uint32_t>> sent; // id, flags
    sent.clear();
    vornValueAnim_SetSync(0x3, [](const vornValueAnimSlot* slot, int, uint32_t) { sent.push_back({slot->id, slot->flags}); });
    for (const int sync : {0, 1})
    {
        syncOn = sync;
        sent.clear();
        const uint32_t first = static_cast<uint32_t>(std::stoi(Run("printint(surfaceanim(0, 0, 0));")));
        const uint32_t second = static_cast<uint32_t>(std::stoi(Run("printint(surfaceanim(1, 0, 0));")));
        Run("stopanim(" + std::to_string(first) + "); stopsurfaceanim(1); stopanim(" + std::to_string(first) + ");");
        const std::vector<std::pair<uint32_t, uint32_t>> expected =
            sync ? std::vector<std::pair<uint32_t, uint32_t>>{{first, 0u}, {second, 0u}}
                 : std::vector<std::pair<uint32_t, uint32_t>>{};
        EXPECT_EQ(sent, expected) << sync;
    }
    syncOn = 0;
    vornValueAnim_SetSync(0, nullptr);
}
} // namespace
