/*
 * Checks sectors from their lines in the world file to their changes at run time. The first tests
 * load a fixture of two rooms, sometimes with lines edited or removed, and look at the fields, the
 * lookups and the switching of adjoins. The last two follow the queue of changed sectors: marking
 * fills it while sync is on, and syncing empties it through a callback that records what was sent.
 * The recorded messages are shared by the tests, so they are cleared before each one.
 */
#include "vornSector.h"

#include "worldTest.h"

#include "vornSurface.h"

#include <vector>

using worldTest::EditLine;
using worldTest::Fixture;

namespace
{
// One call of the send callback, kept so that order and message can be compared afterwards.
struct Sent
{
    vornSector* sector;
    int message;
};
std::vector<Sent> sent;
void RecordSend(vornSector* sector, int message)
{
    sent.push_back({sector, message});
}
} // namespace

class vornSectorTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WriteAssets();
        sent.clear();
    }
    // Sync settings outlive a test, so they are switched off and the callback is removed before
    // the next one.
    void TearDown() override { vornSector_SetSync(0, nullptr); }

    vornWorld* Load(const std::string& text)
    {
        WriteWorld("sectors.ozl", text);
        int ok = 0;
        vornWorld* world = LoadCurrent("sectors.ozl", &ok);
        EXPECT_EQ(1, ok) << TestHost::errors;
        // A failed load gives null, so the caller's assertion stops the test before it reads the
        // world.
        return ok ? world : nullptr;
    }
};

TEST_F(vornSectorTest, OptionalLinesAreReadWhenPresentAndDefaultWhenAbsent)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    // The first room leaves out the optional lines and shows the defaults. The second has them
    // all.
    const vornSector& a = world->sectors[0];
    EXPECT_EQ(0u, a.index);
    EXPECT_EQ(0u, a.flags);
    EXPECT_FLOAT_EQ(0.5f, a.ambientLight);
    EXPECT_FLOAT_EQ(0.0f, a.tint.x);
    EXPECT_FLOAT_EQ(0.0f, a.tint.z);
    EXPECT_FLOAT_EQ(0.0f, a.ambientSoundVolume);
    EXPECT_FLOAT_EQ(2.0f, a.boundBox[1].z);
    EXPECT_FLOAT_EQ(1.8f, a.radius);
    ASSERT_EQ(8u, a.vertexCount);
    EXPECT_EQ(7, a.vertexIndices[7]);
    EXPECT_EQ(&world->colormaps[0], a.colormap);

    const vornSector& b = world->sectors[1];
    EXPECT_EQ(1u, b.index);
    // The file says 0x9. The collide box flag is added because the sector has a collidebox line.
    EXPECT_EQ(0x9u | VORNSECTOR_COLLIDE_BOX, b.flags);
    EXPECT_FLOAT_EQ(0.1f, b.extraLight);
    EXPECT_FLOAT_EQ(0.3f, b.tint.z);
    EXPECT_FLOAT_EQ(2.1f, b.collideBox[0].x);
    EXPECT_FLOAT_EQ(1.9f, b.collideBox[1].z);
    EXPECT_FLOAT_EQ(0.8f, b.ambientSoundVolume);
    EXPECT_EQ(nullptr, b.ambientSound); // no sound cache yet
    EXPECT_FLOAT_EQ(3.0f, b.center.x);
    EXPECT_EQ(11, b.vertexIndices[7]);
}

TEST_F(vornSectorTest, EachOptionalLineAloneIsTakenAndTheOthersFallThrough)
{
    std::string text = Fixture("ozl/tworooms.ozl");
    // An empty replacement takes the line out. The lines after it must still be read, as the
    // collide box flag below shows.
    text = EditLine(text, "tint 0.1", "");
    text = EditLine(text, "sound hum.wav", "");
    vornWorld* world = Load(text);
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(0x9u | VORNSECTOR_COLLIDE_BOX, world->sectors[1].flags);
    EXPECT_FLOAT_EQ(0.0f, world->sectors[1].tint.y);

    text = EditLine(Fixture("ozl/tworooms.ozl"), "collidebox", "");
    text = EditLine(text, "flags 0x9", "flags 0x1001"); // the flag comes from the line, not the word
    world = Load(text);
    ASSERT_NE(nullptr, world);
    // Without a collidebox line the flags are those of the file and nothing is added.
    EXPECT_EQ(0x1001u, world->sectors[1].flags);
    EXPECT_FLOAT_EQ(0.2f, world->sectors[1].tint.y);
    EXPECT_FLOAT_EQ(0.8f, world->sectors[1].ambientSoundVolume);

    // The flags are hexadecimal with or without the prefix.
    text = EditLine(Fixture("ozl/tworooms.ozl"), "flags 0x9", "flags 9");
    world = Load(text);
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(0x9u | VORNSECTOR_COLLIDE_BOX, world->sectors[1].flags);
}

TEST_F(vornSectorTest, LookupsAnswerOnlyForTheCurrentWorldsSectors)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(&world->sectors[1], vornSector_GetByIndex(1));
    EXPECT_EQ(nullptr, vornSector_GetByIndex(2));
    EXPECT_EQ(nullptr, vornSector_GetByIndex(-1));
    EXPECT_NE(0, vornSector_IsValid(&world->sectors[0]));
    EXPECT_EQ(0, vornSector_IsValid(nullptr));
    // The copy has a valid index but lies outside the world's array, so a check of the index alone
    // would accept it.
    vornSector stray = world->sectors[0];
    EXPECT_EQ(0, vornSector_IsValid(&stray));
    // This address lies inside the array but 4 bytes into a sector, so a plain range check would
    // accept it.
    EXPECT_EQ(0, vornSector_IsValid(reinterpret_cast<const vornSector*>(
                     reinterpret_cast<const char*>(&world->sectors[0]) + 4)));
    // The address is right now, but the index no longer matches the place in the array, and that
    // is enough to refuse it.
    world->sectors[1].index = 0;
    EXPECT_EQ(0, vornSector_IsValid(&world->sectors[1]));
    vornWorld_current = nullptr;
    EXPECT_EQ(nullptr, vornSector_GetByIndex(0));
    // The pointer is put back so that the loaded world can be reached again after the test.
    vornWorld_current = world;
}

TEST_F(vornSectorTest, AdjoinsSwitchedOffTwiceAndOnOnceComeBackAsTheyWere)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    vornSector* a = &world->sectors[0];
    vornAdjoin* adjoin = a->firstAdjoin;
    ASSERT_NE(nullptr, adjoin);
    // All flags are kept, so the comparison further down also catches a leftover mark or another
    // bit that changed.
    const uint32_t before = adjoin->flags;
    ASSERT_TRUE(before & VORNADJOIN_VISIBLE);

    vornSector_AdjoinsOff(a);
    EXPECT_EQ(0u, adjoin->flags & VORNADJOIN_VISIBLE);
    EXPECT_NE(0u, adjoin->flags & VORNADJOIN_SWITCHED_OFF);
    EXPECT_NE(0u, a->flags & VORNSECTOR_ADJOINS_OFF);
    // By now the adjoin is already dark. A second call that took this for its original state would
    // lose the fact that it was visible. The calls are not counted either: a single switch back on
    // undoes both.
    vornSector_AdjoinsOff(a);
    vornSector_AdjoinsOn(a);
    EXPECT_EQ(before, adjoin->flags);
    EXPECT_EQ(0u, a->flags & VORNSECTOR_ADJOINS_OFF);

    // An adjoin that did not render before stays dark.
    adjoin->flags &= ~VORNADJOIN_VISIBLE;
    vornSector_AdjoinsOff(a);
    vornSector_AdjoinsOn(a);
    // Switching on gives visibility back only where switching off took it away, and no mark stays
    // behind.
    EXPECT_EQ(0u, adjoin->flags & (VORNADJOIN_VISIBLE | VORNADJOIN_SWITCHED_OFF));
}

TEST_F(vornSectorTest, ChangedSectorsQueueUpToSixteenAndSyncSendsTheirMessages)
{
    // Static storage keeps its values if the test is repeated in one run, so the loop resets the
    // sectors first.
    static vornSector sectors[20];
    for (vornSector& s : sectors)
        s = vornSector{};

    // The sector gets its changed flag even while sync is off, but it is not queued.
    vornSector_MarkChanged(&sectors[0], 0x2);
    EXPECT_NE(0u, sectors[0].flags & VORNSECTOR_CHANGED);
    EXPECT_EQ(0, vornSector_GetQueuedCount()); // the stream is off

    vornSector_SetSync(1, RecordSend);
    // The changed flag is still set from before, and the sector is queued all the same, so the
    // flag does not stand for a place in the queue.
    vornSector_MarkChanged(&sectors[0], 0x2);
    vornSector_MarkChanged(&sectors[0], VORNSECTOR_SYNC_FULL); // ORed into the same entry
    for (int i = 1; i < 20; ++i)
        vornSector_MarkChanged(&sectors[i], 0x2);
    // Twenty sectors are marked for sixteen places. The last four are left out of the queue
    // without an error.
    EXPECT_EQ(VORNSECTOR_SYNC_QUEUE, vornSector_GetQueuedCount());
    EXPECT_NE(0u, sectors[16].flags & VORNSECTOR_CHANGED); // marked, though not queued

    vornSector_SyncChanged();
    ASSERT_EQ(16u, sent.size());
    EXPECT_EQ(&sectors[0], sent[0].sector);
    // The entry holds both 0x2 and the full bit, and the full message wins. One message is sent
    // for the sector, not two.
    EXPECT_EQ(VORNSECTOR_MSG_FULL, sent[0].message);
    EXPECT_EQ(&sectors[15], sent[15].sector);
    // Only 0x2 was marked here, which leads to the smaller flags message.
    EXPECT_EQ(VORNSECTOR_MSG_FLAGS, sent[15].message);
    EXPECT_EQ(0, vornSector_GetQueuedCount());
}

TEST_F(vornSectorTest, FreeingTheWorldEmptiesTheQueueThatPointsIntoIt)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    vornSector_SetSync(1, RecordSend);
    vornSector_MarkChanged(&world->sectors[1], 1);
    ASSERT_EQ(1, vornSector_GetQueuedCount());
    // The queue holds pointers to sectors of this world, so freeing the world has to drop them.
    vornWorld_FreeCurrent();
    EXPECT_EQ(0, vornSector_GetQueuedCount());
    // Syncing an empty queue sends nothing, so no freed sector reaches the callback.
    vornSector_SyncChanged();
    EXPECT_TRUE(sent.empty());
}
