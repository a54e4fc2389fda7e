// The sector verbs on the generated level: each verb's effect and failure value, the sync they queue,
// and that a verb always takes all of its arguments.

#include "verbWorld.h"

#include "vornCogSectorVerbs.h"

namespace
{
// Runs short scripts against the generated level and compares what they print, or what reaches the
// sync hook, with literal text. The table test rebuilds the level for each row, whereas the adjoin
// and sync tests keep one level, so there the order of the Run calls matters. Sync is seen in two
// steps: a verb marks a sector while syncOn is set, and Drain then flushes the marks through the
// hook into queued.
class SectorVerbTest : public VerbTest
{
};

TEST_F(SectorVerbTest, EffectsAndFailureValues)
{
    // Out-of-range parts are clamped or refused depending on the verb: the tint '2 -1 0.5' is
    // stored as 1, 0, 0.5, while a light of -1 leaves 0.7 standing. A light with a time of 2 still
    // reads 0 right after the call, because the change is left to an animation. Thrust is
    // direction times strength, so '0 0 1' with 2 gives 0 0 2 and sets flag 8; a zero vector
    // clears that flag.
    const VerbCase cases[] = {
        {"printint(getsectorcount());", "3"},
        {"printvector(getsectortint(1));", "<0.000000 0.000000 0.000000>"},
        {"setsectortint(1, '2 -1 0.5'); printvector(getsectortint(1));", "<1.000000 0.000000 0.500000>"},
        {"setsectortint(1, 5); printvector(getsectortint(1));", "<0.000000 0.000000 0.000000>"},
        {"setsectortint(7, '1 1 1'); printvector(getsectortint(7));", "<0.000000 0.000000 0.000000>"},
        {"printflex(getsectorlight(0)); printflex(getsectorlight(-1));", "0.000000 0.000000"},
        {"setsectorlight(0, 0.7, 0); printflex(getsectorlight(0));", "0.700000"},
        {"sectorlight(0, 0.7, 0); sectorlight(0, -1, 0); printflex(getsectorlight(0));", "0.700000"},
        {"sectorlight(0, 0.5, 2); printflex(getsectorlight(0));", "0.000000"},
        {"printint(getsectorcolormap(2)); setcolormap(2, 1); printint(getcolormap(2));", "-1 1"},
        {"setsectorcolormap(2, 1); setsectorcolormap(2, 2); setcolormap(2, -1); printint(getsectorcolormap(2));",
         "1"},
        {"sectorthrust(0, '0 0 1', 2); printvector(getsectorthrust(0)); printint(getsectorflags(0) & 8);",
         "<0.000000 0.000000 2.000000> 8"},
        {"sectorthrust(0, '0 0 1', 2); setsectorthrust(0, '0 0 0', 5); printvector(getsectorthrust(0)); "
         "printint(getsectorflags(0) & 8);",
         "<0.000000 0.000000 0.000000> 0"},
        {"sectorthrust(0, '0 0 1', 2); setsectorthrust(0, 3, 5); printvector(getsectorthrust(0));",
         "<0.000000 0.000000 2.000000>"},
        {"setsectorflags(0, 0x40); printint(getsectorflags(0)); clearsectorflags(0, 0x41); "
         "printint(getsectorflags(0)); printint(getsectorflags(5));",
         "64 0 -1"},
        {"printint(getsectorthingcount(1)); printint(sectorthingcount(0)); printint(getsectorplayercount(1)); "
         "printint(sectorplayercount(9)); printint(getsectorthingcount(3));",
         "2 1 0 -1 -1"},
        {"printvector(getsectorcenter(1)); printvector(getsectorcenter(3));",
         "<6.000000 2.000000 1.500000> <0.000000 0.000000 0.000000>"},
        {"printint(getnumsectorvertices(1)); printint(getnumsectorvertices(0)); printint(getnumsectorvertices(-2));",
         "4 0 -1"},
        {"printvector(getsectorvertexpos(1, 1)); printvector(getsectorvertexpos(1, -1)); "
         "printvector(getsectorvertexpos(1, 4));",
         "<8.000000 0.000000 0.000000> <0.000000 0.000000 0.000000> <0.000000 0.000000 0.000000>"},
        {"printint(getnumsectorsurfaces(1)); printint(getsectorsurfaceref(1, 0)); printint(getsectorsurfaceref(1, 5)); "
         "printint(getsectorsurfaceref(1, 6)); printint(getsectorsurfaceref(1, -1)); printint(getnumsectorsurfaces(3));",
         "6 6 11 -1 -1 -1"},
        // Every argument is taken, also by a verb that refuses them: the 7 stays the left operand.
        {"printint(7 + getsectorsurfaceref(99, 1)); printint(7 - getsectorcolormap(9));", "6 8"},
    };
    for (const VerbCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The fixture is already set up when the loop starts, so a row first tears down and then
        // builds anew. The last SetUp is matched by the framework's own TearDown. Without the
        // rebuild a tint or flag from one row would show up in the next.
        TearDown();
        SetUp();
        EXPECT_EQ(Run(c.code), c.printed);
    }
}

TEST_F(SectorVerbTest, AdjoinsSwitchOffAndOnOnce)
{
    vornSector& middle = level->sectors[1];
    // Bit 0x80 (128) of the sector flags records that the adjoins are switched off, so it is set
    // exactly when the adjoins in the list lose VORNADJOIN_VISIBLE.
    EXPECT_EQ(Run("setsectoradjoins(1, 0); printint(getsectorflags(1) & 0x80);"), "128");
    for (vornAdjoin* adjoin = middle.firstAdjoin; adjoin; adjoin = adjoin->next)
        EXPECT_FALSE(adjoin->flags & VORNADJOIN_VISIBLE);
    EXPECT_EQ(Run("sectoradjoins(1, 1); printint(getsectorflags(1) & 0x80);"), "0");
    for (vornAdjoin* adjoin = middle.firstAdjoin; adjoin; adjoin = adjoin->next)
        EXPECT_TRUE(adjoin->flags & VORNADJOIN_VISIBLE);
}

struct Queued
{
    uint32_t sector;
    int message;
};
// Kept at namespace scope because the hook is a lambda without captures and can reach nothing
// local to the test.
std::vector<Queued> queued;

// Flushes the pending marks and returns them as "sector:message" pairs in the order they arrive,
// for example "1:18 2:3". Flushing uses the marks up, so a second call without new changes gives
// an empty string.
std::string Drain()
{
    queued.clear();
    vornSector_SyncChanged();
    std::string text;
    for (const Queued& q : queued)
        text += (text.empty() ? "" : " ") + std::to_string(q.sector) + ":" + std::to_string(q.message);
    return text;
}

// Full state (message 18) or flags only (3), only under the sync rule; syncsector whatever the rule.
TEST_F(SectorVerbTest, ChangesQueueTheSectorSync)
{
    vornSector_SetSync(1, [](vornSector* s, int message) { queued.push_back({s->index, message}); });
    Run("setsectortint(1, '1 1 1'); setsectorflags(2, 1); setsectorlight(0, 0.5, 0);");
    EXPECT_EQ(Drain(), "");
    syncOn = 1;
    Run("setsectortint(1, '1 1 1'); setsectorflags(2, 1);");
    EXPECT_EQ(Drain(), "1:18 2:3");
    // None of these marks a sector: a light that changes over 3 seconds, an empty flag mask, a
    // number where the thrust needs a vector, and a colormap out of range.
    Run("setsectorlight(0, 0.5, 3); setsectorflags(0, 0); setsectorthrust(0, 4, 1); setcolormap(0, 5);");
    EXPECT_EQ(Drain(), "");
    // The expected order 0, 2, 1 is the order of the changes, not of the sector numbers.
    Run("setsectorlight(0, 0.5, 0); setcolormap(2, 0); sectorthrust(1, '1 0 0', 1);");
    EXPECT_EQ(Drain(), "0:18 2:18 1:18");
    Run("setsectoradjoins(1, 0);");
    EXPECT_EQ(Drain(), "1:3");
    // The adjoins are already off, so switching them off again changes nothing and queues nothing.
    Run("setsectoradjoins(1, 0);");
    EXPECT_EQ(Drain(), "");
    syncOn = 0;
    Run("syncsector(2); syncsector(-1);");
    EXPECT_EQ(Drain(), "2:18");
}

TEST_F(SectorVerbTest, NamesInRegistrationOrder)
{
    const char* expected[] = {"getsectortint", "setsectortint", "setsectoradjoins", "sectoradjoins", "getsectorlight",
                              "setsectorlight", "sectorlight", "getcolormap", "getsectorcolormap", "setcolormap",
                              "setsectorcolormap", "getsectorthrust", "setsectorthrust", "sectorthrust",
                              "getsectorflags", "setsectorflags", "clearsectorflags", "getsectorthingcount",
                              "sectorthingcount", "getsectorplayercount", "sectorplayercount", "getsectorcount",
                              "getsectorcenter", "getnumsectorvertices", "getsectorvertexpos",
                              "getnumsectorsurfaces", "getsectorsurfaceref", "syncsector"};
    // Fatal on a mismatch, because the loop below indexes expected up to the verb count.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(VORNCOG_SECTOR_VERB_COUNT));
    for (int i = 0; i < VORNCOG_SECTOR_VERB_COUNT; ++i)
        EXPECT_STREQ(vornCogSectorVerbs_GetName(i), expected[i]);
    EXPECT_EQ(vornCogSectorVerbs_GetName(VORNCOG_SECTOR_VERB_COUNT), nullptr);
}
} // namespace
