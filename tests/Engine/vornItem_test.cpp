// Items on the generated level: the keywords, touches reported at most every half second, the take,
// and the return to the spawn point after the respawn time.

#include "inventoryWorld.h"

#include <limits>

namespace
{
// Fixture with one item that returns in single play after 30 seconds. The tests call the item
// functions directly or let Ticks run the clock, then read what the item's script printed through
// Heard.
class ItemTest : public InventoryTest
{
protected:
    vornThing* item = nullptr;

    void SetUp() override
    {
        InventoryTest::SetUp();
        item = MakeThing(1, {3, 1, 0.3f}, 0);
        ASSERT_NE(item, nullptr);
        item->type = VORNTHING_ITEM;
        item->moveType = VORNTHING_MOVE_NONE;
        item->item.typeFlags = VORNITEM_RETURNS_SINGLE;
        item->item.respawnSeconds = 30.0f;
        vornItem_Init(item);
        item->classCog = Make("", "message touched\nmessage taken\nmessage respawn\n");
        ASSERT_NE(item->classCog, nullptr);
    }

    // Replaces the class script by one that prints what the item hears.
    void Listen()
    {
        vornWorld_loading = level;
        item->classCog = vornCog_CreateInstanceFromPath(
            WriteFile("item.cog", "symbols\nmessage touched\nmessage taken\nmessage respawn\nend\ncode\n"
                                  "touched: print(\"touched\"); return;\ntaken: print(\"taken\"); return;\n"
                                  "respawn: print(\"respawn\"); return;\nend\n")
                .c_str());
        ASSERT_NE(item->classCog, nullptr);
    }

    // Runs n frames of ms each. The clock moves before the things tick and the frame counter after
    // them, so during a tick the counter still holds the value the test saw before the call.
    static void Ticks(uint32_t ms, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            vornTime_gameTimeMs += ms;
            vornThing_TickAll(static_cast<float>(ms) * 0.001f, ms);
            ++vornTime_frameCounter;
        }
    }
};

TEST_F(ItemTest, TheKeywordsRefuseARespawnTimeThatIsNegativeOrEndless)
{
    const int respawn = vornThing_FindKeyword("respawn");
    // A refused value returns 0 and leaves the field alone. An oversized finite number such as
    // 1e30 is accepted but cut to the maximum, while infinity is refused.
    const struct
    {
        const char* value;
        int taken;
        float stored;
    } cases[] = {{"12.5", 1, 12.5f}, {"0", 1, 0.0f}, {"-1", 0, 7.0f},     {"nan", 0, 7.0f},
                 {"inf", 0, 7.0f},   {"1e30", 1, VORNITEM_MAX_RESPAWN_SECONDS}, {"x", 0, 7.0f}};
    for (const auto& c : cases)
    {
        // No accepted case stores 7, so finding it afterwards proves that a refused value wrote
        // nothing.
        item->item.respawnSeconds = 7.0f;
        EXPECT_EQ(vornItem_ParseParam(item, respawn, c.value), c.taken) << c.value;
        EXPECT_EQ(item->item.respawnSeconds, c.stored) << c.value;
    }
    EXPECT_EQ(vornItem_ParseParam(item, vornThing_FindKeyword("typeflags"), "0x5"), 1);
    EXPECT_EQ(item->item.typeFlags, 0x5u);
    // The item parser answers 0 for a keyword that is not one of its own.
    EXPECT_EQ(vornItem_ParseParam(item, vornThing_FindKeyword("health"), "5"), 0);
}

TEST_F(ItemTest, TwoTouchesWithinHalfASecondAreReportedOnce)
{
    Listen();
    vornTime_gameTimeMs = 1000;
    // The touch at 1000 is reported; 1200 and 1499 fall 200 and 499 ms later and stay silent. 1500
    // is exactly 500 ms on and is reported, which restarts the wait: 1700 is silent, 2100 is
    // heard.
    const uint32_t times[] = {1000, 1200, 1499, 1500, 1700, 2100};
    std::string heard;
    for (uint32_t t : times)
    {
        vornTime_gameTimeMs = t;
        EXPECT_EQ(vornItem_Touched(item, player), 0); // a touch never stops the player
        // The dot closes each touch, so a silent one shows up as a bare dot.
        heard += Heard() + ".";
    }
    EXPECT_EQ(heard, "touched...touched..touched.");
    // The handler of the pair is the item's, in both orders.
    int reversed = 0;
    EXPECT_EQ(vornCollide_GetPairHandler(VORNTHING_PLAYER, VORNTHING_ITEM, &reversed), vornItem_CollideThing);
    EXPECT_EQ(reversed, 1);
}

TEST_F(ItemTest, ATakenItemComesBackAtItsSpawnPointAfterItsRespawnTime)
{
    Listen();
    const tsVector3 spawn = item->position;
    vornItem_Taken(item, player, 0);
    EXPECT_EQ(Heard(), "taken");
    EXPECT_TRUE(item->flags & VORNTHING_DORMANT);
    // The hidden item counts down its respawn time in lifetimeMs: 30 seconds become 30000 ms.
    EXPECT_EQ(item->lifetimeMs, 30000u);
    // Taken again while hidden: nothing.
    vornItem_Taken(item, player, 0);
    EXPECT_EQ(Heard(), "");
    // Moved while away.
    vornThing_SetPosition(item, {5, 1, 0.3f});
    // Position and sector both change here, so the return has to restore both.
    vornThing_MoveToSector(item, &level->sectors[1], 1);
    // 29 of the 30 seconds pass, leaving 1000 ms; the single tick further down uses them up and
    // brings the item back.
    Ticks(1000, 29);
    EXPECT_TRUE(item->flags & VORNTHING_DORMANT);
    EXPECT_EQ(Heard(), "");
    Ticks(1000, 1);
    EXPECT_FALSE(item->flags & VORNTHING_DORMANT);
    EXPECT_EQ(Heard(), "respawn");
    EXPECT_EQ(item->position.x, spawn.x);
    EXPECT_EQ(item->position.y, spawn.y);
    EXPECT_EQ(item->position.z, spawn.z);
    EXPECT_EQ(item->sector, &level->sectors[0]);
    EXPECT_EQ(item->lifetimeMs, 0u);
}

TEST_F(ItemTest, AnItemThatDoesNotReturnStaysWhileInViewThenGoes)
{
    item->item.typeFlags = 0;
    item->lifetimeMs = 100;
    const uint32_t signature = item->signature;
    item->lastDrawnFrame = vornTime_frameCounter - 1; // drawn in the frame before the expiry
    // The 100 ms tick uses up the whole lifetime, but an item just seen gets a further delay
    // instead of being removed.
    Ticks(100, 1);
    EXPECT_EQ(item->lifetimeMs, VORNITEM_IN_VIEW_DELAY_MS);
    // Nothing here updates lastDrawnFrame while Ticks counts frames on, so the item is out of view
    // when the delay ends.
    Ticks(1000, 3);
    // The thing's slot may already have been cleared or reused, so a changed signature counts as
    // removal too.
    EXPECT_TRUE((item->flags & VORNTHING_REMOVE) || item->signature != signature);
    // Taken in single play without the return flag: removed.
    vornThing* other = MakeThing(1, {3, 2, 0.3f}, 0);
    other->type = VORNTHING_ITEM;
    vornItem_Taken(other, player, 0);
    EXPECT_TRUE(other->flags & VORNTHING_REMOVE);
}
} // namespace
