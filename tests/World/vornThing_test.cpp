/*
 * Checks the life of things from template and level lines to creation, ticking, movement between
 * sectors, attachment and removal. Load appends template and thing sections to the two-room
 * fixture and loads the result with hooks that write a word into a shared list whenever the module
 * calls out. Tests then act on the world and compare the joined list, which checks both the calls
 * and their order. Others look at slots, signatures and network ids, or count live allocations to
 * see that copies own and return their memory.
 */
#include "vornThing.h"

#include "tsModel3.h"
#include "tsPuppet.h"
#include "tsThing.h"

#include "worldTest.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornTemplate.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdRect.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

using worldTest::EditLine;
using worldTest::Fixture;

namespace
{
// Everything the hooks hear, in order.
std::vector<std::string> heard;

// Load empties the list after loading, so a test that acts on a loaded world starts from silence;
// later stages clear it themselves.
void Hear(const std::string& what)
{
    heard.push_back(what);
}

// Joining with single spaces lets one string comparison catch a missing call, an extra call and a
// wrong order. The list itself is left as it was.
std::string Join()
{
    std::string text;
    for (const std::string& s : heard)
        text += (text.empty() ? "" : " ") + s;
    return text;
}

// A stand-in resource: any non-null pointer the hooks can hand back.
int fakeResource = 0;
// Both fakes point at the same int. They may be compared and handed back to hooks, but reading
// through them as their claimed types would be invalid.
vornSoundClass* const fakeSound = reinterpret_cast<vornSoundClass*>(&fakeResource);
vornCogInstance* const fakeCog = reinterpret_cast<vornCogInstance*>(&fakeResource);

// Hooks not assigned here stay null from the empty initialiser. The lambdas capture nothing, so
// what they hear goes to the file-level list. Tests that need a different hook change a copy and
// install it before loading.
vornThingHooks RecordingHooks()
{
    vornThingHooks h{};
    h.loadSoundClass = [](const char*) { return fakeSound; };
    h.createCog = [](const char*) { return fakeCog; };
    // Writes the message number and the receiver, then the other thing after a "<" if there is
    // one: "thing6:w0<w1" is message 6 to w0 about w1. Returning the first argument unchanged
    // leaves the caller's value alone.
    h.thingMessage = [](int m, vornThing* t, vornThing* s, float a, float) -> float
    {
        Hear("thing" + std::to_string(m) + ":" + t->name + (s ? std::string("<") + s->name : ""));
        return a;
    };
    h.sectorMessage = [](int m, vornSector* sector, vornThing* t)
    { Hear("sector" + std::to_string(m) + ":" + std::to_string(sector->index) + ":" + t->name); };
    h.surfaceMessage = [](int m, vornSurface* s, vornThing* t)
    { Hear("surface" + std::to_string(m) + ":" + std::to_string(s->index) + ":" + t->name); };
    // Keeps the message number with the sender and source indices, as in "cog15:1/1". The two type
    // arguments are dropped; the splash test at the end installs a hook of its own to see them.
    h.cogMessage = [](vornCogInstance*, int m, int, int sender, int, int source)
    { Hear("cog" + std::to_string(m) + ":" + std::to_string(sender) + "/" + std::to_string(source)); };
    h.soundMode = [](vornThing*, int mode) {
        Hear("sound" + std::to_string(mode));
        return 0u;
    };
    h.puppetSwim = [](vornThing*, int on) { Hear(on ? "swim" : "dry"); };
    h.fallDamage = [](vornThing*, float) { Hear("hurt"); };
    h.cogTickThing = [](vornThing*) { Hear("cog"); };
    h.aiTick = [](vornThing*, float) { Hear("ai"); };
    h.actorAirTick = [](vornThing*, uint32_t) { Hear("air"); };
    // Stands in for physics by asking for a move of half a unit upwards, which gives the collision
    // step something to carry out.
    h.physicsTick = [](vornThing* t, float)
    {
        Hear("physics");
        t->physics.displacement = tsVector3{0.0f, 0.0f, 0.5f};
    };
    // Reports the whole requested length as travelled, as if nothing were in the way.
    h.collideMove = [](vornThing*, const tsVector3*, float length, int) -> float
    {
        Hear("move");
        return length;
    };
    h.puppetTick = [](vornThing*, float) { Hear("puppet"); };
    return h;
}

// Seven lines give five templates: the second walker repeats a name, and "nothing" has no type.
// The second word is the base to copy, so walker gets size 0.5, flags 0x400, physics movement and
// the cog through _actor, and must stand after it.
std::string Templates()
{
    return "section: templates\n"
           "world templates 8\n"
           "_base none type=ghost\n"
           "_actor _base type=actor size=0.5 thingflags=0x400 move=physics cog=a.cog\n"
           "walker _actor collide=1 timer=2.5\n"
           "walker _actor size=9\n"
           "nothing none collide=2\n"
           "lamp _base light=0.5 orient=(0/90/0) soundclass=hum.snd\n"
           "rock none type=debris timer=1\n"
           "end\n";
}

// The capacity sets the size of the thing array, so small values are how tests fill it up. Lines
// with an index outside it are skipped.
std::string Things(const std::string& lines, int capacity = 8)
{
    return "section: things\nworld things " + std::to_string(capacity) + "\n" + lines + "end\n";
}

const char* const standardThings = "0: walker w0 1.0 1.0 0.5 0 0 0 0\n"
                                   "1: lamp l1 3.0 1.0 1.0 0 90 0 1 thingflags=0x2000\n"
                                   "2: unknown u2 1 1 1 0 0 0 0\n"
                                   "0: lamp dup 1 1 1 0 0 0 0\n"
                                   "3: walker short 1 1 1 0 0 0\n"
                                   "9: walker out 1 1 1 0 0 0 0\n"
                                   "4: walker far 1 1 1 0 0 0 7\n"
                                   "5: walker w5 1 1 1 0 0 0 1 type=free\n"
                                   "6: lamp l6 3 1 1 0 0 0 1\n";
} // namespace

class vornThingTest : public WorldTest
{
protected:
    // The hooks have to be in place before a world is loaded, because template lines already ask
    // them for sound classes and cogs.
    void SetUp() override
    {
        WriteAssets();
        heard.clear();
        vornWorldHooks hooks{};
        hooks.things = RecordingHooks();
        vornWorld_SetHooks(&hooks);
    }
    void TearDown() override
    {
        // The game layer's hook outlives the module's start-ups and a null is ignored: a hook that does
        // nothing, as none would.
        vornThing_SetGameTickHook([](vornThing*) {});
        WorldTest::TearDown();
    }

    // Loads the fixture with the templates and the given things added; a non-empty edit is
    // replaced by the third argument in the fixture first. What the hooks heard during loading is
    // thrown away, so tests compare only what they cause themselves. Returns null if the load
    // failed.
    vornWorld* Load(const std::string& things, const std::string& edit = "", const std::string& with = "")
    {
        std::string text = Fixture("ozl/tworooms.ozl");
        if (!edit.empty()) text = EditLine(text, edit, with);
        WriteWorld("things.ozl", text + Templates() + things);
        int ok = 0;
        vornWorld* world = LoadCurrent("things.ozl", &ok);
        EXPECT_EQ(1, ok) << TestHost::errors;
        heard.clear();
        return ok ? world : nullptr;
    }

    // Walks the sector's own list rather than the thing array, so a thing that was freed but not
    // unlinked, or linked twice, shows up in the count.
    static int CountIn(const vornSector& sector)
    {
        int n = 0;
        for (vornThing* t = sector.firstThing; t; t = t->nextInSector)
            ++n;
        return n;
    }

    static tsMatrix34 Identity()
    {
        tsMatrix34 m;
        tsMatrix_Identity34(&m);
        return m;
    }
};

TEST_F(vornThingTest, TemplatesCopyTheirBaseSkipRepeatsAndDropLinesWithoutAType)
{
    vornWorld* world = Load(Things(""));
    ASSERT_NE(nullptr, world);
    // The templates take slots in file order: _base 0, _actor 1, walker 2, lamp 3, rock 4. Index 5
    // is thus the first one past the end, although the capacity is 8.
    EXPECT_EQ(5u, world->templateCount);
    EXPECT_EQ(8u, world->templateCapacity);
    vornThing* walker = vornTemplate_GetByName("walker");
    ASSERT_NE(nullptr, walker);
    EXPECT_EQ(VORNTHING_ACTOR, walker->type);
    EXPECT_EQ(VORNTHING_CONTROL_AI, walker->controlType);
    EXPECT_EQ(VORNTHING_MOVE_PHYSICS, walker->moveType);
    EXPECT_FLOAT_EQ(0.5f, walker->moveSize); // the repeated line's size=9 changed nothing
    EXPECT_EQ(1, walker->collideType);
    // The file gives seconds, the field holds milliseconds: timer=2.5 becomes 2500.
    EXPECT_EQ(2500u, walker->lifetimeMs);
    EXPECT_EQ(fakeCog, walker->classCog);
    EXPECT_EQ(0x400u, walker->flags);
    EXPECT_EQ(2u, walker->index);
    EXPECT_EQ(nullptr, vornTemplate_GetByName("nothing"));
    EXPECT_EQ(nullptr, vornTemplate_GetByName("none"));
    // Index 0 is the placeholder that no index lookup returns.
    EXPECT_EQ(nullptr, vornTemplate_GetByIndex(0));
    EXPECT_EQ(nullptr, vornTemplate_GetByIndex(-1));
    EXPECT_EQ(vornTemplate_GetByName("_actor"), vornTemplate_GetByIndex(1));
    EXPECT_EQ(nullptr, vornTemplate_GetByIndex(5));
    vornThing* lamp = vornTemplate_GetByName("lamp");
    // The light parameter sets this flag by itself; the lamp's line has no thingflags.
    EXPECT_EQ(VORNTHING_EMITS_LIGHT, lamp->flags);
    EXPECT_NEAR(1.0f, lamp->orientation.right.y, 1e-5f); // yaw 90
    EXPECT_EQ(fakeSound, lamp->soundClass);
}

TEST_F(vornThingTest, ThingLinesFillTheirSlotsAndBadLinesAreSkipped)
{
    // The lamp in slot 1 carries 0x2000, which leaves it out at difficulty 1, so the setting is
    // fixed before loading.
    vornMode_block.difficulty = 0;
    vornWorld* world = Load(Things(standardThings));
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(8u, world->thingCapacity);
    vornThing* w0 = vornThing_GetByIndex(0);
    ASSERT_NE(nullptr, w0);
    EXPECT_STREQ("w0", w0->name);
    EXPECT_EQ(VORNTHING_ACTOR, w0->type); // the duplicate index did not overwrite it
    // A thing from a level line uses its slot index as its network id, which is 0 here. Things
    // made at run time get ids from 0x10001 up in these tests, so the two kinds do not collide.
    EXPECT_EQ(0u, w0->netId);
    EXPECT_EQ(1u, w0->signature);
    EXPECT_EQ(vornTemplate_GetByName("walker"), w0->templ);
    EXPECT_EQ(&world->sectors[0], w0->sector);
    EXPECT_FLOAT_EQ(0.5f, w0->position.z);
    // Slots 2 to 5 belong to lines that were refused or dropped; slot 7 was not named at all.
    for (int skipped : {2, 3, 4, 5, 7})
        EXPECT_EQ(nullptr, vornThing_GetByIndex(skipped)) << skipped;
    vornThing* l1 = vornThing_GetByIndex(1);
    ASSERT_NE(nullptr, l1);
    EXPECT_EQ(2u, l1->signature);
    EXPECT_NEAR(1.0f, l1->orientation.right.y, 1e-5f);
    // The highest used slot, not a count: three things are left, but the last stands in slot 6.
    EXPECT_EQ(6, world->highestThing);
    EXPECT_EQ(1, CountIn(world->sectors[0]));
    EXPECT_EQ(2, CountIn(world->sectors[1])); // l1 and l6; w5 lost its type and left again
    EXPECT_EQ(world->things[6].signature, 4u); // w5 used serial 3 before it was dropped
    EXPECT_EQ("", TestHost::errors);
}

TEST_F(vornThingTest, DifficultyAndGameKindLeaveThingsOut)
{
    // In these rows 0x2000 removes a thing at difficulty 1 and not at 0 or 2. Of the other two
    // lamps, 0x8000 is left out of multiplayer games and 0x10000 is left out of the rest.
    struct
    {
        int difficulty;
        uint32_t submode;
        bool kept;
    } cases[] = {{0, 0, true}, {1, 0, false}, {2, 0, true}, {0, VORNMODE_SUBMODE_MULTIPLAYER, true}};
    for (const auto& c : cases)
    {
        vornMode_block.difficulty = c.difficulty;
        vornMode_block.submodeFlags = c.submode;
        vornWorld* world = Load(Things("1: lamp l1 3 1 1 0 0 0 1 thingflags=0x2000\n"
                                       "2: lamp mp 3 1 1 0 0 0 1 thingflags=0x8000\n"
                                       "3: lamp sp 3 1 1 0 0 0 1 thingflags=0x10000\n"));
        ASSERT_NE(nullptr, world);
        EXPECT_EQ(c.kept, vornThing_GetByIndex(1) != nullptr) << c.difficulty;
        const bool multi = c.submode != 0;
        EXPECT_EQ(!multi, vornThing_GetByIndex(2) != nullptr) << c.difficulty;
        EXPECT_EQ(multi, vornThing_GetByIndex(3) != nullptr) << c.difficulty;
        // Exactly one of the mp and sp lamps is present in any row, hence the fixed 1. At
        // difficulty 1 the first lamp is gone, so the sector holds 0 + 1 things.
        EXPECT_EQ((c.kept ? 1 : 0) + 1, CountIn(world->sectors[1])) << c.difficulty;
    }
    // The mode block is shared, so the multiplayer flag is cleared here rather than left for
    // whoever loads next.
    vornMode_block.submodeFlags = 0;
}

TEST_F(vornThingTest, CreationTakesTheLowestFreeSlotAndRemovalGivesItBackLastInFirstOut)
{
    vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n"));
    ASSERT_NE(nullptr, world);
    vornThing* walker = vornTemplate_GetByName("walker");
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    vornThing* a = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    vornThing* b = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], a);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Slot 0 is held by w0, so the first free ones are 1 and 2. Signature 1 went to w0 as well,
    // which is why a has signature 2 but network serial 1.
    EXPECT_EQ(1u, a->index);
    EXPECT_EQ(2u, b->index);
    EXPECT_EQ(2u, a->signature);
    EXPECT_EQ(0x10001u, a->netId); // player slot 0: 1 << 16 | the network serial
    EXPECT_EQ(0x10002u, b->netId);
    // 0x10002 - 1 is 0x10001, the id given to a above.
    EXPECT_EQ(a, vornThing_GetById(0x10002 - 1));
    EXPECT_EQ(2, world->highestThing);
    EXPECT_EQ(3, CountIn(world->sectors[0]));
    EXPECT_EQ(a, vornThing_GetRootParent(b));
    // Message 15 goes to the class cog of a new thing, with the thing's index as both sender and
    // source.
    EXPECT_EQ("cog15:1/1 cog15:2/2", Join());

    heard.clear();
    // Destroy sends the removal message and marks the thing, but the slot stays in use until the
    // next tick frees it. FreeNow, used on a further down, gives the slot back at once.
    vornThing_Destroy(b);
    EXPECT_EQ("thing2:walker", Join()); // removed, to a thing with a class cog (named as its template)
    vornThing_TickAll(0.03f, 30);
    EXPECT_EQ(nullptr, vornThing_GetByIndex(2));
    // Freeing the top slot moves the highest index down to the next thing in use, here a in slot
    // 1.
    EXPECT_EQ(1, world->highestThing);
    EXPECT_EQ(2, CountIn(world->sectors[0]));
    vornThing_FreeNow(a);
    EXPECT_EQ(0, world->highestThing);

    // Freed 2, then 1: slot 1 comes back first.
    vornThing* c = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    vornThing* d = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    EXPECT_EQ(1u, c->index);
    EXPECT_EQ(2u, d->index);
    // The stale parent link of the reused slot no longer counts.
    b->parent = a;
    // A parent link is a pointer plus the signature it had. Signatures ran w0 1, a 2, b 3, c 4, d
    // 5, so slot 1 now holds 4 and the remembered 2 no longer matches. With no valid parent, b is
    // its own root.
    b->parentSignature = 2;
    EXPECT_EQ(b, vornThing_GetRootParent(b));
}

TEST_F(vornThingTest, SignaturesAndNetworkSerialsSkipZeroWhenTheyWrap)
{
    vornWorld* world = Load(Things("", 4));
    ASSERT_NE(nullptr, world);
    vornThing* walker = vornTemplate_GetByName("walker");
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    // After 0xFFFFFFFF the counter would reach 0, which is skipped, so b gets 1. The network
    // serial has 16 bits and does the same: 0x1FFFF is followed by 0x10001, not 0x10000.
    vornThing_SetSignatureSerial(0xFFFFFFFFu);
    vornThing_SetNetSerial(0xFFFF);
    vornThing* a = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    vornThing* b = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    EXPECT_EQ(0xFFFFFFFFu, a->signature);
    EXPECT_EQ(1u, b->signature);
    EXPECT_EQ(0x1FFFFu, a->netId);
    EXPECT_EQ(0x10001u, b->netId);
    // The lookup takes a slot index and a signature, and both have to match. Slot 1 with signature
    // 2 finds nothing, which is how a reference to an earlier occupant is turned away.
    EXPECT_EQ(b, vornThing_GetBySignature(1, 1));
    EXPECT_EQ(nullptr, vornThing_GetBySignature(1, 2));
}

TEST_F(vornThingTest, AFullArrayRefusesDebrisButReclaimsPendingSlotsForOthers)
{
    vornWorld* world = Load(Things("", 3));
    ASSERT_NE(nullptr, world);
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    vornThing* rock = vornTemplate_GetByName("rock");
    vornThing* walker = vornTemplate_GetByName("walker");
    // Three rocks fill the array of three. A fourth is refused: debris does not push out other
    // debris.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(nullptr, vornThing_CreateFromTemplate(rock, &at, &m, &world->sectors[0], nullptr));
    EXPECT_EQ(nullptr, vornThing_CreateFromTemplate(rock, &at, &m, &world->sectors[0], nullptr));
    // The rocks have a lifetime left: an actor may take their slots.
    vornThing* taker = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    ASSERT_NE(nullptr, taker);
    EXPECT_EQ(2u, taker->index); // the last reclaimed slot is popped first
    // The walker needed one slot, yet all three rocks are gone from the sector: the reclaim clears
    // out whatever qualifies instead of stopping at the first.
    EXPECT_EQ(1, CountIn(world->sectors[0]));
}

TEST_F(vornThingTest, TheUpdateRunsItsStepsInOrderAndExpiresLifetimes)
{
    vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n1: lamp l1 3 1 1 0 0 0 1 timer=0.04\n"));
    ASSERT_NE(nullptr, world);
    vornThing* w0 = vornThing_GetByIndex(0);
    w0->flags |= VORNTHING_PULSE;
    w0->gameFlags = 1;
    vornThing_SetGameTickHook([](vornThing*) { Hear("game"); });
    // The template's timer of 2.5 seconds is switched off, since 0 means no limit. The walker then
    // stays through all the ticks of this test.
    w0->lifetimeMs = 0;
    vornThing_TickAll(0.03f, 30);
    // The walker goes through the whole chain from cog to puppet. The lamp, which has neither AI
    // nor physics, adds just the last puppet.
    EXPECT_EQ("cog ai air game physics move puppet puppet", Join());
    // The physics hook asked for a move of (0, 0, 0.5) and the collision hook returned its full
    // length, so 0.5 is what gets recorded.
    EXPECT_FLOAT_EQ(0.5f, w0->moveDistance);
    vornThing* l1 = vornThing_GetByIndex(1);
    EXPECT_EQ(10u, l1->lifetimeMs); // 40 - 30
    EXPECT_EQ(0u, l1->flags & VORNTHING_REMOVE);
    heard.clear();
    vornThing_TickAll(0.03f, 30);
    // The lamp had 10 ms left and the frame takes 30. Expiry only marks it; its slot is emptied by
    // the tick after that.
    EXPECT_NE(0u, l1->flags & VORNTHING_REMOVE); // a ghost whose time is up: removed next frame
    vornThing_TickAll(0.03f, 30);
    EXPECT_EQ(nullptr, vornThing_GetByIndex(1));

    // A dormant thing only ages.
    heard.clear();
    // None of the steps that the hooks stand for runs for a dormant thing, although the walker
    // still has its AI, physics and pulse.
    w0->flags |= VORNTHING_DORMANT;
    vornThing_TickAll(0.03f, 30);
    EXPECT_EQ("", Join());
}

TEST_F(vornThingTest, WaterAndReportingSectorsSendTheirMessagesInOrder)
{
    // Sector 1 becomes a reporting water sector; sector 0 reports too.
    vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n"), "flags 0x9", "flags 0x6");
    ASSERT_NE(nullptr, world);
    // A sector sends entered and left messages only with this flag. Sector 1 has it from the
    // edited line, sector 0 gets it here.
    world->sectors[0].flags |= VORNSECTOR_REPORTS;
    vornThing* w0 = vornThing_GetByIndex(0);
    // The walker's template names no sound class, and without one no sound would be heard on
    // entering or leaving the water.
    w0->soundClass = fakeSound;
    w0->physics.velocity = tsVector3{0.0f, 0.0f, -4.0f};
    w0->flags |= VORNTHING_REPORTS_SPLASH;
    // Splash reports go to the class cog of the local player. Here the player is the swimmer
    // itself, so the report names thing 0.
    world->localPlayer = w0;
    w0->classCog = fakeCog;

    vornThing_MoveToSector(w0, &world->sectors[1], 0);
    // The order is left sector 0, splash sound, splash report with source 1 for going in, entered
    // sector 1. Scripts of the old sector hear of the move before any water effect.
    EXPECT_EQ("sector7:0:w0 sound26 cog39:0/1 sector6:1:w0", Join());
    EXPECT_NE(0u, w0->flags & VORNTHING_UNDERWATER);
    // Entering water cuts the fall to a quarter, from -4 to -1.
    EXPECT_FLOAT_EQ(-1.0f, w0->physics.velocity.z);

    heard.clear();
    vornThing_MoveToSector(w0, &world->sectors[1], 0); // already there: nothing
    EXPECT_EQ("", Join());

    w0->physics.velocity = tsVector3{0.0f, 0.0f, 0.5f};
    // The last argument makes the move quiet. The left message and the sound of leaving water
    // still come; the entered message and the splash report do not.
    vornThing_MoveToSector(w0, &world->sectors[0], 1); // quiet: no entered, no splash
    EXPECT_EQ("sector7:1:w0 sound29", Join());
    EXPECT_EQ(0u, w0->flags & VORNTHING_UNDERWATER);

    // A thing that dies in water is marked for removal on the way in.
    heard.clear();
    w0->flags |= VORNTHING_DIES_IN_WATER;
    vornThing_MoveToSector(w0, &world->sectors[1], 0);
    // The removal message comes between left and entered, so sector 1 still hears of a thing
    // already marked for removal. The splash sound and report are skipped.
    EXPECT_EQ("sector7:0:w0 thing2:w0 sector6:1:w0", Join());
    EXPECT_NE(0u, w0->flags & VORNTHING_REMOVE);
}

TEST_F(vornThingTest, LandingsHurtOnlyAboveTheThresholdAndPickTheSurfacesSound)
{
    vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n"));
    ASSERT_NE(nullptr, world);
    vornThing* w0 = vornThing_GetByIndex(0);
    w0->soundClass = fakeSound;
    vornSurface* floor = &world->surfaces[0]; // normal +z
    // The first flag makes the surface send touch messages, the second selects the landing sound:
    // 41 for metal, 40 once the flag is cleared below.
    floor->flags |= VORNSURFACE_REPORTS | VORNSURFACE_METAL;

    // Falling at 2.5 does no harm, while 2.6 further down does. The pair brackets the damage
    // threshold from both sides.
    w0->physics.velocity = tsVector3{0.0f, 0.0f, -2.5f};
    vornThing_AttachToSurface(w0, floor, 0);
    EXPECT_EQ("surface6:0:w0 sound41", Join());
    EXPECT_EQ(VORNTHING_ON_SURFACE, w0->attachFlags);
    EXPECT_EQ(&floor->face, w0->attachedFace);
    // The contact point is taken from the face's first vertex, not from where the thing stands.
    EXPECT_FLOAT_EQ(world->vertices[floor->face.vertexIndices[0]].x, w0->contactPoint.x);

    heard.clear();
    vornThing_AttachToSurface(w0, floor, 0); // already there
    vornThing_Detach(w0);
    // One message for two calls: attaching to the surface it is already on is silent, and the 7
    // comes from the detach.
    EXPECT_EQ("surface7:0:w0", Join());
    EXPECT_EQ(0u, w0->attachFlags);

    heard.clear();
    floor->flags &= ~VORNSURFACE_METAL;
    w0->physics.velocity = tsVector3{0.0f, 0.0f, -2.6f};
    vornThing_AttachToSurface(w0, floor, 0);
    // The damage and its sound 45 come before the ordinary landing sound 40, and the surface hears
    // of the contact before either.
    EXPECT_EQ("surface6:0:w0 hurt sound45 sound40", Join());

    // Moving onto another surface is a transfer, not a landing.
    heard.clear();
    vornThing_AttachToSurface(w0, &world->surfaces[6], 0);
    // The floor is told that it was left. There is neither damage nor a landing sound for the new
    // surface.
    EXPECT_EQ("surface7:0:w0", Join());
}

TEST_F(vornThingTest, ThingsRideCarriersAndAreLetGoWhenTheCarrierGoes)
{
    vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n1: walker w1 1 1 2 0 0 0 0\n"
                                   "2: walker w2 1 1 3 0 0 0 0\n"));
    ASSERT_NE(nullptr, world);
    vornThing* carrier = vornThing_GetByIndex(0);
    vornThing* a = vornThing_GetByIndex(1);
    vornThing* b = vornThing_GetByIndex(2);
    carrier->physics.velocity = tsVector3{1.0f, 0.0f, 0.0f};
    vornThing_AttachToThing(a, carrier);
    vornThing_AttachToThing(b, carrier);
    // New riders go to the front of the carrier's list, so b points on to a.
    EXPECT_EQ(b, carrier->firstAttached); // newest first
    EXPECT_EQ(a, b->nextAttached);
    // The offset is taken from the carrier when attaching: b stands at height 3 and the carrier at
    // 1, which leaves 2.
    EXPECT_FLOAT_EQ(2.0f, b->relativeOffset.z);
    EXPECT_EQ("thing6:w0<w1 thing6:w0<w2", Join());
    heard.clear();
    vornThing_FreeNow(carrier);
    // Riders are released from the front of the list, so the order is the reverse of attaching:
    // w2, then w1.
    EXPECT_EQ("thing7:w0<w2 thing7:w0<w1", Join());
    EXPECT_EQ(0u, a->attachFlags);
    EXPECT_EQ(nullptr, a->attachedTo);
    EXPECT_FLOAT_EQ(1.0f, a->physics.velocity.x); // the carrier's velocity goes with it

    // Closing the level lets riders go without a word to scripts that are closed already.
    vornThing_AttachToThing(b, a);
    heard.clear();
    vornWorld_FreeCurrent();
    EXPECT_EQ("", Join());
}

TEST_F(vornThingTest, EveryCopyOwnsItsJointsMixerAndPathFrames)
{
    vornWorldHooks hooks{};
    hooks.things = RecordingHooks();
    vornWorld_SetHooks(&hooks);
    vornWorld* world = Load(Things("", 4));
    ASSERT_NE(nullptr, world);
    // Taken with the world loaded and the template still bare. The last check wants fewer live
    // blocks than this, so what the test adds to the template must go together with the world.
    const int before = CountingAllocator::Live();

    // A two-node model: the copies share it, each poses it with joints and a mixer of its own.
    tsHierarchyNode nodes[2]{};
    nodes[0].index = 0;
    nodes[0].child = &nodes[1];
    nodes[0].childCount = 1;
    nodes[1].index = 1;
    nodes[1].parent = &nodes[0];
    nodes[1].pos = {0.0f, 0.0f, 1.0f};
    // Model and nodes live on the stack and are shared by pointer. The world is freed before the
    // test ends, so that no thing still refers to them when they go.
    tsModel3 model{};
    model.nodeCount = 2;
    model.nodes = nodes;

    vornThing* templ = vornTemplate_GetByName("walker");
    ASSERT_EQ(1, tsThing_SetModel(&templ->render, &model));
    templ->animClass = reinterpret_cast<vornAnimClass*>(&fakeResource);
    ASSERT_NE(nullptr, tsPuppet_New(&templ->render));
    templ->moveType = VORNTHING_MOVE_PATH;
    templ->path.frameCapacity = 3;
    templ->path.frameCount = 2;
    // Allocated through the host because the world will free it there; the same allocator keeps
    // the live count. Room for three with two in use shows capacity and count as separate values.
    templ->path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(3 * sizeof(vornPathFrame)));
    templ->path.frames[1] = vornPathFrame{{1, 2, 3}, {4, 5, 6}};

    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    vornThing* a = vornThing_CreateFromTemplate(templ, &at, &m, &world->sectors[0], nullptr);
    vornThing* b = vornThing_CreateFromTemplate(templ, &at, &m, &world->sectors[0], nullptr);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    for (vornThing* copy : {a, b})
    {
        EXPECT_EQ(&model, copy->render.model);
        ASSERT_NE(nullptr, copy->render.joints);
        EXPECT_NE(templ->render.joints, copy->render.joints);
        EXPECT_NE(templ->render.hidden, copy->render.hidden);
        EXPECT_FLOAT_EQ(1.0f, copy->render.joints[1].pos.z); // the node's rest place
        ASSERT_NE(nullptr, copy->render.puppet);
        EXPECT_NE(templ->render.puppet, copy->render.puppet);
        // A mixer points back to the render object it poses. If the copy kept the template's
        // pointer, it would drive the template's joints instead.
        EXPECT_EQ(&copy->render, copy->render.puppet->thing);
        EXPECT_EQ(copy, copy->render.owner);
    }
    EXPECT_NE(a->render.joints, b->render.joints);
    EXPECT_NE(a->render.puppet, b->render.puppet);
    EXPECT_NE(templ->path.frames, a->path.frames);
    EXPECT_NE(a->path.frames, b->path.frames);
    // Frame 1 was written with angles {4, 5, 6}, so 5 shows that the contents came along and not
    // just the space.
    EXPECT_FLOAT_EQ(5.0f, b->path.frames[1].angles.y);

    const int withCopies = CountingAllocator::Live();
    vornThing_FreeNow(a);
    vornThing_FreeNow(b);
    // Each copy gave back its three joint arrays, its mixer and its frames.
    EXPECT_EQ(withCopies - 2 * 5, CountingAllocator::Live());
    EXPECT_NE(nullptr, templ->path.frames); // the template keeps its own
    EXPECT_NE(nullptr, templ->render.puppet);
    vornWorld_FreeCurrent();
    EXPECT_LT(CountingAllocator::Live(), before); // the template's blocks went with the world
}

TEST_F(vornThingTest, IdentitiesAnswerOnlyForTheirOwnThing)
{
    vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n3: walker w3 1 1 1 0 0 0 0\n"));
    ASSERT_NE(nullptr, world);
    vornThing* w3 = vornThing_GetByIndex(3);
    // A thing from a level line answers to its slot index as its id, here 3.
    EXPECT_EQ(w3, vornThing_GetById(3));
    EXPECT_EQ(nullptr, vornThing_GetById(-1));
    EXPECT_EQ(1, vornThing_IsValid(w3));
    // Templates are the same struct but live outside the world's thing array, so they do not count
    // as valid things.
    EXPECT_EQ(0, vornThing_IsValid(vornTemplate_GetByName("walker")));
    vornThing_FreeNow(w3);
    EXPECT_EQ(nullptr, vornThing_GetById(3));
    // A run-time thing that takes slot 3 does not answer to the removed world thing's id.
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    vornThing* made = vornThing_CreateFromTemplate(vornTemplate_GetByName("walker"), &at, &m,
                                                   &world->sectors[0], nullptr);
    // The same slot 3 is filled again, so only the id tells the new thing from the old one. The
    // lookup must compare the id it finds in the slot and not treat 3 as a plain index.
    ASSERT_EQ(3u, made->index);
    EXPECT_EQ(nullptr, vornThing_GetById(3));
    EXPECT_EQ(made, vornThing_GetById(static_cast<int32_t>(made->netId)));
    EXPECT_STREQ("--invalid--", vornThing_TypeName(12));
    EXPECT_STREQ("particle", vornThing_TypeName(VORNTHING_PARTICLE));
}

TEST_F(vornThingTest, TheCapacityStopsAtWhatIdentityChecksAllow)
{
    // Asking for 5000 slots is not an error: the capacity is cut to VORNTHING_MAX with a warning
    // and the level still loads, with slot 639 usable.
    vornWorld* world = Load(Things("700: walker far 1 1 1 0 0 0 0\n639: walker last 1 1 1 0 0 0 0\n", 5000));
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(VORNTHING_MAX, world->thingCapacity);
    EXPECT_NE(nullptr, vornThing_GetByIndex(639));
    EXPECT_NE(std::string::npos, TestHost::warnings.find("5000 things asked for"));
}

TEST_F(vornThingTest, TheTemplateChecksumJoinsTheWorldChecksum)
{
    vornWorld* world = Load(Things(""));
    ASSERT_NE(nullptr, world);
    const uint32_t full = vornWorld_Checksum(world, 7);
    uint32_t templates = 0;
    // The vertices come first; each template chains its words on.
    const uint32_t withoutTemplates = [&]
    {
        const uint32_t count = world->templateCount;
        // Hiding the templates for a moment gives the checksum as it stands before they are added.
        // The count has to be back before vornTemplate_ChecksumWorld runs, since it covers the
        // templates in use.
        world->templateCount = 0;
        const uint32_t h = vornWorld_Checksum(world, 7);
        world->templateCount = count;
        return h;
    }();
    // Continuing from the partial value must give the full checksum, which shows that templates
    // are chained on at the end rather than mixed in some other way.
    templates = vornTemplate_ChecksumWorld(world, withoutTemplates);
    EXPECT_EQ(templates, full);
    EXPECT_NE(withoutTemplates, full);

    // One template's words, little-endian, in the documented order.
    const vornThing* walker = vornTemplate_GetByName("walker");
    std::vector<uint8_t> bytes;
    auto word = [&](uint32_t w)
    {
        // The bytes are built by shifting, lowest first, so the expected value is the same
        // whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    auto real = [&](float f)
    {
        uint32_t w = 0;
        // Copies the float's bits as they are; a cast would convert the value and lose the
        // fraction.
        std::memcpy(&w, &f, 4);
        word(w);
    };
    // The sequence is part of the checksum: adding, dropping or swapping a word changes the
    // result, so this list and vornTemplate_Checksum have to change together.
    word(walker->flags);
    word(walker->type);
    word(static_cast<uint32_t>(walker->moveType));
    word(static_cast<uint32_t>(walker->controlType));
    word(walker->physics.flags);
    real(walker->physics.airDrag);
    real(walker->physics.surfaceDrag);
    real(walker->physics.staticDrag);
    real(walker->physics.mass);
    real(walker->physics.height);
    word(walker->actor.typeFlags);
    real(walker->actor.health);
    real(walker->actor.maxHealth);
    real(walker->actor.jumpSpeed);
    real(walker->actor.maxThrust);
    real(walker->actor.maxRotThrust);
    EXPECT_EQ(stdRect_Checksum(bytes.data(), bytes.size(), 3), vornTemplate_Checksum(walker, 3));
}

TEST_F(vornThingTest, ParametersFallThroughToTheReaderOfTheTypeAndMovement)
{
    vornWorldHooks hooks{};
    hooks.things = RecordingHooks();
    // Accepts health and turns down the rest, so the other keywords show what happens after a
    // refusal. The physics reader below accepts whatever reaches it.
    hooks.things.readParam[VORNTHING_READ_ACTOR] = [](vornThing*, int keyword, const char* value)
    {
        Hear("actor" + std::to_string(keyword) + "=" + value);
        return keyword == 23 ? 1 : 0; // health
    };
    hooks.things.readParam[VORNTHING_READ_PHYSICS] = [](vornThing*, int keyword, const char*)
    {
        Hear("physics" + std::to_string(keyword));
        return 1;
    };
    vornWorld_SetHooks(&hooks);
    vornThing thing{};
    vornThing_Clear(&thing);
    // Type and movement come first because they decide which readers the later parameters fall
    // through to. A thing just cleared has neither.
    char line[] = "type=actor move=physics health=5 mass=2 size=-1 collide=4 attach=1 bogus=3 movesize=2";
    const int n = stdConffile_ParseArgs(line);
    int results[16] = {};
    for (int i = 0; i < n; ++i)
        results[i] = vornThing_ParseParam(&stdConffile_args.args[i], &thing);
    // Health is taken by the actor reader, so physics is not asked. Mass is refused there and goes
    // on to physics, as do size=-1, collide=4 and attach. The single 0 is bogus: it is no known
    // keyword, and no reader hears of it.
    const int expected[] = {1, 1, 1, 1, 1, 1, 1, 0, 1};
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(expected[i], results[i]) << stdConffile_args.args[i].key;
    // size=-1 and collide=4 were refused by the generic reader and fell through to physics.
    EXPECT_EQ("actor23=5 actor15=2 physics15 actor4=-1 physics4 actor2=4 physics2 actor8=1 physics8", Join());
    EXPECT_FLOAT_EQ(0.0f, thing.moveSize); // an actor's movesize is accepted and ignored
    // Setting the type to actor also sets the control type; the line does not mention control.
    EXPECT_EQ(VORNTHING_CONTROL_AI, thing.controlType);
    EXPECT_EQ(72, vornThing_FindKeyword("fleshhit"));
    EXPECT_EQ(0, vornThing_FindKeyword("bogus"));
}

TEST_F(vornThingTest, LoadingAndFreeingWorldsWithThingsLeaksNothing)
{
    const int before = CountingAllocator::Live();
    for (int i = 0; i < 3; ++i)
    {
        // The standard lines include refused ones and w5, which is dropped after it was set up, so
        // those paths have to give back their memory too.
        ASSERT_NE(nullptr, Load(Things(standardThings)));
        vornWorld_FreeCurrent();
    }
    // The starting count was taken before the first load, so the current world itself has to go as
    // well before the two can be equal.
    vornWorld_Delete(vornWorld_current);
    EXPECT_EQ(before, CountingAllocator::Live());
}

// A thing made at another stands where their render objects' insertion points meet: the difference
// of the two offsets, turned by the other's orientation.
TEST_F(vornThingTest, CreateAtThingMeetsTheOthersInsertionPoint)
{
    vornWorldHooks hooks{};
    hooks.things = RecordingHooks();
    vornWorld_SetHooks(&hooks);
    vornWorld* world = Load(Things("", 4));
    ASSERT_NE(nullptr, world);

    tsHierarchyNode node{};
    tsModel3 inserted{}, plain{};
    inserted.nodeCount = plain.nodeCount = 1;
    inserted.nodes = plain.nodes = &node;
    // The new thing's offset minus the other's is (1, 0, 0.5) - (0, 0, 0.25) = (1, 0, 0.25).
    // Turned by the other's orientation, right being +y, it becomes (0, 1, 0.25). Added to (2, 2,
    // 1) this gives the expected (2, 3, 1.25).
    inserted.insertOffset = {1.0f, 0.0f, 0.5f};
    plain.insertOffset = {0.0f, 0.0f, 0.25f};

    vornThing* templ = vornTemplate_GetByName("walker");
    ASSERT_EQ(1, tsThing_SetModel(&templ->render, &inserted));
    // The other thing is turned a quarter to the left: its right is +y, its forward -x.
    tsMatrix34 turned = Identity();
    turned.right = {0.0f, 1.0f, 0.0f};
    turned.forward = {-1.0f, 0.0f, 0.0f};
    const tsVector3 at{2.0f, 2.0f, 1.0f};
    vornThing* other = vornThing_CreateFromTemplate(templ, &at, &turned, &world->sectors[0], nullptr);
    ASSERT_NE(nullptr, other);
    // The other thing was copied from the template and shows its model. It needs a different one
    // here, or the two offsets would cancel out.
    ASSERT_EQ(1, tsThing_SetModel(&other->render, &plain));

    vornThing* made = vornThing_CreateAtThing(templ, other);
    ASSERT_NE(nullptr, made);
    EXPECT_FLOAT_EQ(2.0f, made->position.x);
    EXPECT_FLOAT_EQ(3.0f, made->position.y); // one along the other's right
    EXPECT_FLOAT_EQ(1.25f, made->position.z);
    // The new thing takes over the other's orientation along with the place.
    EXPECT_FLOAT_EQ(1.0f, made->orientation.right.y);

    // Without insertion offsets on either side, the other's own position.
    tsThing_FreeEntry(&templ->render);
    tsThing_Init(&templ->render, templ);
    tsThing_FreeEntry(&other->render);
    tsThing_Init(&other->render, other);
    vornThing* bare = vornThing_CreateAtThing(templ, other);
    ASSERT_NE(nullptr, bare);
    EXPECT_FLOAT_EQ(2.0f, bare->position.x);
    EXPECT_FLOAT_EQ(2.0f, bare->position.y);
    EXPECT_FLOAT_EQ(1.0f, bare->position.z);
}

TEST_F(vornThingTest, SetModelMakesNewJointsAndKeepsTheMixer)
{
    vornWorldHooks hooks{};
    hooks.things = RecordingHooks();
    vornWorld_SetHooks(&hooks);
    vornWorld* world = Load(Things("", 4));
    ASSERT_NE(nullptr, world);
    tsHierarchyNode nodes[3]{};
    // Nodes carry their own position in the array. Both models use the same array and differ in
    // how many nodes they claim.
    for (int i = 0; i < 3; ++i)
        nodes[i].index = i;
    tsModel3 one{}, three{};
    one.nodeCount = 1;
    one.nodes = nodes;
    three.nodeCount = 3;
    three.nodes = nodes;
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    vornThing* thing = vornThing_CreateFromTemplate(vornTemplate_GetByName("walker"), &at, &m, &world->sectors[0],
                                                    nullptr);
    ASSERT_NE(nullptr, thing);
    // Counted while the thing exists but has no model. Freeing it later must bring the count back
    // to this, so joints and mixer must both be gone by then.
    const int before = CountingAllocator::Live();
    ASSERT_EQ(1, vornThing_SetModel(thing, &one));
    tsPuppet* mixer = tsPuppet_New(&thing->render);
    ASSERT_NE(nullptr, mixer);
    EXPECT_EQ(0, vornThing_SetModel(thing, &one)); // already shown
    ASSERT_EQ(1, vornThing_SetModel(thing, &three));
    EXPECT_EQ(&three, thing->render.model);
    // The mixer belongs to the thing and not to the model, so the same pointer must survive the
    // change while the joint arrays are made anew.
    EXPECT_EQ(mixer, thing->render.puppet);
    ASSERT_NE(nullptr, thing->render.hidden);
    // Index 2 lies outside the arrays made for the one-node model, so reading it depends on their
    // having been replaced by larger ones.
    EXPECT_EQ(0, thing->render.hidden[2]); // room for every node of the new model
    vornThing_FreeNow(thing);
    EXPECT_EQ(before, CountingAllocator::Live());
    // A freed slot (a stale pointer a message may still name) is given no joints to lose.
    EXPECT_EQ(0, vornThing_SetModel(thing, &three));
    EXPECT_EQ(nullptr, thing->render.joints);
    EXPECT_EQ(before, CountingAllocator::Live());
}

// A lifetime runs out in the frame that uses up its last millisecond: exactly one frame's length left
// expires now, one more millisecond lives on.
TEST_F(vornThingTest, ALifetimeExpiresInTheFrameThatUsesItUp)
{
    struct Case
    {
        uint32_t lifetimeMs, frameMs;
        bool expired;
        uint32_t left;
    };
    // The second row has less time left than the frame takes. The field is unsigned, so 29 - 30
    // would wrap to a huge lifetime; the expected 0 shows that the remainder is held at zero.
    const Case cases[] = {{30, 30, true, 0}, {29, 30, true, 0}, {31, 30, false, 1}, {1, 1, true, 0}};
    for (const Case& c : cases)
    {
        vornWorld* world = Load(Things("0: lamp l0 3 1 1 0 0 0 1\n"));
        ASSERT_NE(nullptr, world);
        vornThing* lamp = vornThing_GetByIndex(0);
        lamp->lifetimeMs = c.lifetimeMs;
        vornThing_TickAll(0.03f, c.frameMs);
        EXPECT_EQ(c.expired, (lamp->flags & VORNTHING_REMOVE) != 0) << c.lifetimeMs << " ms in " << c.frameMs;
        EXPECT_EQ(c.left, lamp->lifetimeMs) << c.lifetimeMs << " ms in " << c.frameMs;
    }
}

// A full array makes room for a lasting thing by freeing, among its first slots, the short-lived ones:
// debris and particles with time left, whatever is pending removal; never an actor, nor a particle
// that lives for good.
TEST_F(vornThingTest, AFullArrayReclaimsOnlyShortLivedOrRemovedThings)
{
    struct Case
    {
        uint32_t type, lifetimeMs, flags;
        bool reclaimed;
    };
    // Type, time left and flags decide together. Five hundred milliseconds make a particle or
    // debris replaceable, but not an actor or a ghost. The removal mark is enough by itself, even
    // for an actor with no time limit.
    const Case cases[] = {
        {VORNTHING_PARTICLE, 500, 0, true},  {VORNTHING_DEBRIS, 500, 0, true},
        {VORNTHING_PARTICLE, 0, 0, false},   {VORNTHING_DEBRIS, 0, 0, false},
        {VORNTHING_ACTOR, 500, 0, false},    {VORNTHING_ACTOR, 0, VORNTHING_REMOVE, true},
        {VORNTHING_GHOST, 500, 0, false},
    };
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    for (const Case& c : cases)
    {
        // With a single slot, the held thing is the only candidate. Whether the walker can be made
        // therefore tells directly if that thing was reclaimed.
        vornWorld* world = Load(Things("0: walker w0 1 1 1 0 0 0 0\n", 1));
        ASSERT_NE(nullptr, world);
        vornThing* held = vornThing_GetByIndex(0);
        held->type = c.type;
        held->lifetimeMs = c.lifetimeMs;
        held->flags |= c.flags;
        vornThing* made = vornThing_CreateFromTemplate(vornTemplate_GetByName("walker"), &at, &m, &world->sectors[0],
                                                       nullptr);
        EXPECT_EQ(c.reclaimed, made != nullptr) << "type " << c.type << ", " << c.lifetimeMs << " ms";
        if (!made) held->type = VORNTHING_ACTOR; // freed as what it was made
    }
}

// The free stack may still name a slot that something else filled since: the next thing takes another
// slot rather than overwrite the live one.
TEST_F(vornThingTest, ASlotFilledSinceItWasFreedIsNotHandedOutAgain)
{
    vornWorld* world = Load(Things("", 4));
    ASSERT_NE(nullptr, world);
    vornThing* walker = vornTemplate_GetByName("walker");
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    vornThing* a = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(0u, a->index);
    vornThing_FreeNow(a); // slot 0 is on top of the stack
    // Filled behind the stack's back, as a sync or a level line does.
    vornThing_CopyTemplate(&world->things[0], walker);
    // Copying a template gives the slot no identity, so index and signature are set by hand. The
    // odd signature 77 makes an overwrite easy to see.
    world->things[0].index = 0;
    world->things[0].signature = 77;
    vornThing* b = vornThing_CreateFromTemplate(walker, &at, &m, &world->sectors[0], nullptr);
    ASSERT_NE(nullptr, b);
    // The stack still offers slot 0 first. Creation has to see that it is occupied and go on to
    // another one, which leaves signature 77 in place.
    EXPECT_NE(0u, b->index);
    EXPECT_EQ(77u, world->things[0].signature);
}

// Type set-up starts an AI actor for an AI-driven thing only.
TEST_F(vornThingTest, OnlyAIDrivenThingsGetAnAIActor)
{
    vornWorldHooks hooks{};
    hooks.things = RecordingHooks();
    hooks.things.aiActorNew = [](vornThing* t) { Hear(std::string("ai:") + t->name); };
    vornWorld_SetHooks(&hooks);
    vornWorld* world = Load(Things("", 4));
    ASSERT_NE(nullptr, world);
    const tsVector3 at{1.0f, 1.0f, 1.0f};
    const tsMatrix34 m = Identity();
    // The walker gets its AI actor before its cog hears message 15. The lamp adds only sound 1,
    // because its template has a sound class but neither AI control nor a cog.
    for (const char* name : {"walker", "lamp"})
        ASSERT_NE(nullptr,
                  vornThing_CreateFromTemplate(vornTemplate_GetByName(name), &at, &m, &world->sectors[0], nullptr));
    EXPECT_EQ("ai:walker cog15:0/0 sound1", Join()); // the actor's control type is AI; the ghost's none
}

// A thing made at another gets the other's path frames, moved to the new place, only when both move
// by path, the other has frames and the new one has none of its own.
TEST_F(vornThingTest, CreateAtThingCopiesPathFramesOnlyBetweenPathMovers)
{
    struct Case
    {
        int32_t madeMove;
        uint32_t otherFrames;
        bool copied;
    };
    // The last row keeps the other thing's frame array but sets its count to 0. Nothing may be
    // copied then, so it is the count that decides and not the pointer.
    const Case cases[] = {
        {VORNTHING_MOVE_PATH, 2, true},
        {VORNTHING_MOVE_NONE, 2, false},
        {VORNTHING_MOVE_PHYSICS, 2, false},
        {VORNTHING_MOVE_PATH, 0, false},
    };
    for (const Case& c : cases)
    {
        vornWorld* world = Load(Things("", 4));
        ASSERT_NE(nullptr, world);
        vornThing* templ = vornTemplate_GetByName("lamp");
        vornThing* otherTempl = vornTemplate_GetByName("walker");
        // Changes the loaded template itself, which is fine here because each pass loads a fresh
        // world and frees it at the end.
        templ->moveType = c.madeMove;
        otherTempl->moveType = VORNTHING_MOVE_PATH;
        const tsVector3 at{1.0f, 1.0f, 1.0f};
        const tsMatrix34 m = Identity();
        vornThing* other = vornThing_CreateFromTemplate(otherTempl, &at, &m, &world->sectors[0], nullptr);
        ASSERT_NE(nullptr, other);
        // The walker template has no path frames, so the other thing is given its own after
        // creation. They come from the host allocator because the thing frees them there.
        other->path.frames = static_cast<vornPathFrame*>(stdCore_host->alloc(4 * sizeof(vornPathFrame)));
        std::memset(other->path.frames, 0, 4 * sizeof(vornPathFrame));
        other->path.frameCapacity = 4;
        other->path.frameCount = c.otherFrames;
        other->path.frames[1].position = {2.0f, 1.0f, 1.0f};
        vornThing* made = vornThing_CreateAtThing(templ, other);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.copied, made->path.frames != nullptr) << "move " << c.madeMove << ", " << c.otherFrames;
        if (c.copied)
        {
            // The frames are a copy. Sharing the array would have both things free the same block.
            EXPECT_NE(other->path.frames, made->path.frames);
            EXPECT_EQ(2u, made->path.frameCount);
            EXPECT_FLOAT_EQ(2.0f, made->path.frames[1].position.x); // made at the other's place: no shift
        }
        vornWorld_FreeCurrent();
    }
}

// The splash report names the thing as sender and no source type; the source index tells in (1) from
// out (0).
TEST_F(vornThingTest, SplashReportsNameTheThingAndWhetherItWentIn)
{
    // Static so that the lambda below can use it without a capture. It is cleared first because it
    // would keep its contents if the test ran again.
    static std::vector<std::array<int, 5>> sent;
    sent.clear();
    vornWorldHooks hooks{};
    hooks.things = RecordingHooks();
    // Replaces the recording hook because that one leaves out the sender and source types, which
    // are what this test is about.
    hooks.things.cogMessage = [](vornCogInstance*, int m, int senderType, int sender, int sourceType, int source)
    { sent.push_back({m, senderType, sender, sourceType, source}); };
    vornWorld_SetHooks(&hooks);
    vornWorld* world = Load(Things("0: lamp l0 1 1 1 0 0 0 0\n1: lamp l1 3 1 1 0 0 0 1\n"));
    ASSERT_NE(nullptr, world);
    vornThing* player = vornThing_GetByIndex(0);
    vornThing* swimmer = vornThing_GetByIndex(1);
    // The report goes to the player's class cog, not to one of the swimmer; the swimmer needs the
    // splash flag and the player needs the cog.
    world->localPlayer = player;
    player->classCog = fakeCog;
    swimmer->flags |= VORNTHING_REPORTS_SPLASH;
    sent.clear();
    vornThing_EnterWater(swimmer, 0);
    vornThing_LeaveWater(swimmer, 0);
    // Sender 1 is the swimmer's slot in both reports. The last number alone differs: 1 for going
    // in, 0 for coming out.
    const std::vector<std::array<int, 5>> want{{VORNTHING_MSG_SPLASH, VORNTHING_SENDER_THING, 1, 0, 1},
                                               {VORNTHING_MSG_SPLASH, VORNTHING_SENDER_THING, 1, 0, 0}};
    EXPECT_EQ(want, sent);
}
