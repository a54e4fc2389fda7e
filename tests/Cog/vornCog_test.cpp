/*
 * Checks a Cog script engine with GoogleTest, from its start-up symbol table to the running of
 * scripts in a small level. The first group of tests works on vornCog_globalTable: which symbols
 * it holds after start-up, how names and verb indices are found again, and what a full table
 * refuses. The second group compiles script text into instances, fills in their value texts, opens
 * the level so that texts become values and links, then sends messages and compares printed output
 * and answers. Order matters there, because texts are converted and links made during
 * vornCog_Open. The engine's state is global, so each check builds on the calls before it in its
 * test.
 */
#include "cogTest.h"

#include <bit>
#include <fstream>

#include "vornCogBridge.h"
#include "vornCogPlayerVerbs.h"
#include "vornCogSectorVerbs.h"
#include "vornCogSoundVerbs.h"
#include "vornCogSurfaceVerbs.h"
#include "vornCogThingVerbs.h"

#include "stdConffile.h"
#include "stdCore.h"
#include "stdString.h"
#include <string>

namespace
{
// Gives the symbol table tests their own suite name. The tests expect the fixture to have started
// the engine already: they read vornCog_globalTable without calling vornCog_Startup first.
class CogCoreTest : public CogTest
{
};

int verbCalls = 0;
// The tests compare this verb and OtherVerb by address, as returned from vornCog_GetVerb, and do
// not run them. Their bodies differ, so even a linker that folds identical functions keeps two
// distinct addresses.
int CountingVerb(vornCogInstance*)
{
    return ++verbCalls;
}
int OtherVerb(vornCogInstance*)
{
    return 0;
}

// The documented registration order of the general group: it fixes every verb's symbol id, which
// compiled code, saved games and peers rely on.
constexpr const char* generalVerbs[] = {
    "sleep", "rand", "randvec", "getsenderref", "getsendertype", "getsenderid", "getsourcetype", "getsourceref",
    "getthingcount", "getgravity", "setgravity", "getleveltime", "getgametime", "getflexgametime",
    "getthingtemplatecount", "setpulse", "settimer", "settimerex", "killtimerex", "reset", "materialanim",
    "stopanim", "stopsurfaceanim", "getsurfaceanim", "surfaceanim", "getkeylen", "loadtemplate", "loadkeyframe",
    "loadmodel", "print", "printint", "printflex", "printvector", "vectoradd", "vectorsub", "vectordot",
    "vectorcross", "vectorset", "vectorlen", "vectorscale", "vectordist", "vectorx", "vectory", "vectorz",
    "vectornorm", "getvornmode", "getdifficulty", "setsubmodeflags", "getsubmodeflags", "clearsubmodeflags",
    "setdebugmodeflags", "getdebugmodeflags", "cleardebugmodeflags", "bitset", "bittest", "bitclear",
    "fireprojectile", "activateweapon", "deactivateweapon", "setmountwait", "setfirewait", "selectweapon",
    "assignweapon", "autoselectweapon", "getweaponpriority", "setcurweapon", "getcurweapon", "getcurweaponmode",
    "changefirerate", "sendmessage", "sendmessageex", "returnex", "getparam", "setparam", "enableirmode",
    "disableirmode", "setinvflags", "setmapmodeflags", "getmapmodeflags", "clearmapmodeflags", "newcoloreffect",
    "freecoloreffect", "modifycoloreffect", "adddynamictint", "adddynamicadd", "getmaterialcel", "setmaterialcel",
    "setcamerafocus", "getprimaryfocus", "getsecondaryfocus", "setcurrentcamera", "getcurrentcamera",
    "cyclecamera", "setpovshake", "setcamerastateflags", "getcamerastateflags", "heapnew", "heapset", "heapget",
    "heapfree", "getselfcog", "getmastercog", "setmastercog", "setmultimodeflags", "getmultimodeflags",
    "clearmultimodeflags", "ismulti", "isserver", "setteamscore", "getteamscore", "settimelimit", "gettimelimit",
    "setscorelimit", "getscorelimit", "sendtrigger", "autosavegame",
};
// The groups after the general one: things, AI, surfaces, sounds, sectors and players.
constexpr const char* aiVerbs[] = {
    "aigetmode",     "aisetmode",      "aiclearmode",    "aigetmovepos",    "aisetmovepos",      "firstthinginview",
    "nextthinginview", "thingviewdot", "aisetfiretarget", "aisetmovething", "aisetlookpos",      "aisetmovespeed",
    "aisetlookframe", "aisetmoveframe", "isaitargetinsight", "aiflee",      "aisetclass",        "aijump",
};
// Registry indices start at 1, so this sum is also the index of the last built-in verb, and the
// first verb a test registers gets verbCount + 1.
constexpr uint32_t verbCount = std::size(generalVerbs) + VORNCOG_THING_VERB_COUNT + std::size(aiVerbs) +
                               VORNCOG_SURFACE_VERB_COUNT + VORNCOG_SOUND_VERB_COUNT + VORNCOG_SECTOR_VERB_COUNT +
                               VORNCOG_PLAYER_VERB_COUNT;
// Start-up adds 41 message names and the 16 symbols global0 to global15 after the verbs. These
// take table entries but no verb index.
constexpr uint32_t startupCount = verbCount + 41 + 16;

// Builds the expected names after the general group, in registration order. Apart from the AI
// group, the names come from the verb modules themselves, so the start-up test checks the order
// and size of those groups but would not notice a renamed verb in them.
std::vector<std::string> LaterVerbs()
{
    std::vector<std::string> names;
    for (int i = 0; i < VORNCOG_THING_VERB_COUNT; ++i)
        names.push_back(vornCogThingVerbs_GetName(i));
    // The AI verbs belong between things and surfaces; moving this line would shift the expected
    // position of every verb after it.
    names.insert(names.end(), std::begin(aiVerbs), std::end(aiVerbs));
    for (int i = 0; i < VORNCOG_SURFACE_VERB_COUNT; ++i)
        names.push_back(vornCogSurfaceVerbs_GetName(i));
    for (int i = 0; i < VORNCOG_SOUND_VERB_COUNT; ++i)
        names.push_back(vornCogSoundVerbs_GetName(i));
    for (int i = 0; i < VORNCOG_SECTOR_VERB_COUNT; ++i)
        names.push_back(vornCogSectorVerbs_GetName(i));
    for (int i = 0; i < VORNCOG_PLAYER_VERB_COUNT; ++i)
        names.push_back(vornCogPlayerVerbs_GetName(i));
    return names;
}

// Walks the table once with a single running position through verbs, messages and globals. A
// symbol inserted anywhere but at the end therefore fails at the first place where the order
// breaks, and SCOPED_TRACE names the entry.
TEST_F(CogCoreTest, StartupRegistersVerbsThenMessagesThenGlobals)
{
    // The length is pinned as a number because verbCount is computed from the array itself: adding
    // a verb both here and in the engine would otherwise pass, although it moves the ids of all
    // later symbols.
    ASSERT_EQ(std::size(generalVerbs), 116u);
    // Listed in registration order, which is not the order of the message ids: "removed" has id 2
    // but comes 23rd. "activate" and "activated" share id 1, so 41 names cover the ids 1 to 40.
    const struct
    {
        const char* name;
        int32_t id;
    } messages[] = {
        {"activate", 1},   {"activated", 1}, {"startup", 3},     {"timer", 4},       {"blocked", 5},
        {"entered", 6},    {"exited", 7},    {"crossed", 8},     {"sighted", 9},     {"damaged", 10},
        {"arrived", 11},   {"killed", 12},   {"pulse", 13},      {"touched", 14},    {"created", 15},
        {"loading", 16},   {"selected", 17}, {"deselected", 18}, {"changed", 20},    {"deactivated", 21},
        {"shutdown", 22},  {"respawn", 23},  {"removed", 2},     {"autoselect", 19}, {"aievent", 24},
        {"skill", 25},     {"taken", 26},    {"user0", 27},      {"user1", 28},      {"user2", 29},
        {"user3", 30},     {"user4", 31},    {"user5", 32},      {"user6", 33},      {"user7", 34},
        {"newplayer", 35}, {"fire", 36},     {"join", 37},       {"leave", 38},      {"splash", 39},
        {"trigger", 40},
    };
    const vornCogSymbolTable* table = vornCog_globalTable;
    ASSERT_NE(table, nullptr);
    // Ids of global symbols start at 256, so entry p has id 256 + p and the 512 entries span 256
    // to 767. Lower ids are left to a script's own symbols.
    EXPECT_EQ(table->idBase, 256);
    EXPECT_EQ(table->capacity, 512u);
    // This has to stop the test on a mismatch, since the loops below index entries by position
    // without checking the count.
    ASSERT_EQ(table->count, startupCount);
    uint32_t position = 0;
    for (const char* verb : generalVerbs)
    {
        SCOPED_TRACE(verb);
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_STREQ(symbol.name, verb);
        EXPECT_EQ(symbol.id, 256 + static_cast<int32_t>(position));
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_VERB);
        // The verb index is one more than the position because index 0 names no verb. "sleep" at
        // position 0 has id 256 and index 1, "rand" has id 257 and index 2.
        EXPECT_EQ(symbol.value.data0, position + 1);
        EXPECT_NE(vornCog_GetVerb(symbol.value.data0), nullptr);
        ++position;
    }
    for (const std::string& verb : LaterVerbs())
    {
        SCOPED_TRACE(verb);
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_EQ(symbol.name, verb);
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_VERB);
        EXPECT_EQ(symbol.value.data0, position + 1);
        ++position;
    }
    EXPECT_EQ(position, verbCount);
    for (const auto& message : messages)
    {
        SCOPED_TRACE(message.name);
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_STREQ(symbol.name, message.name);
        EXPECT_EQ(symbol.id, 256 + static_cast<int32_t>(position));
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_INT);
        EXPECT_EQ(vornCogValue_GetInt(symbol.value), message.id);
        // Comparing addresses shows that the lookup reaches this very entry. If a verb registered
        // earlier had the same name, the lookup would return that one instead.
        EXPECT_EQ(vornCogParse_FindSymbol(table, message.name), &symbol);
        ++position;
    }
    // The script globals close the table, as flex values that start at zero.
    for (int i = 0; i < 16; ++i, ++position)
    {
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_EQ(std::string(symbol.name), "global" + std::to_string(i));
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_FLEX);
        EXPECT_EQ(vornCogValue_GetFlex(symbol.value), 0.0f);
    }
    // Two names carry id 1, and the one registered first is the answer. Id 41 is the first one
    // past the known messages.
    EXPECT_STREQ(vornCog_GetMessageName(1), "activate");
    EXPECT_STREQ(vornCog_GetMessageName(40), "trigger");
    EXPECT_EQ(vornCog_GetMessageName(41), nullptr);
}

TEST_F(CogCoreTest, StartupTwiceKeepsOneTable)
{
    vornCogSymbolTable* table = vornCog_globalTable;
    // A second start succeeds but keeps the existing table, so pointers into it stay valid and
    // nothing is registered twice.
    EXPECT_TRUE(vornCog_Startup());
    EXPECT_EQ(vornCog_globalTable, table);
    EXPECT_EQ(table->count, startupCount);
    vornCog_Shutdown();
    EXPECT_EQ(vornCog_globalTable, nullptr);
    EXPECT_FALSE(vornCog_IsStarted());
    // Starting again after a shutdown gives the same count, so no symbols of the earlier run are
    // carried over.
    ASSERT_TRUE(vornCog_Startup());
    EXPECT_EQ(vornCog_globalTable->count, startupCount);
}

// A verb value holds the verb's index in the registry, never its address: whatever a saved game or a
// peer hands back can at most name another registered verb.
TEST_F(CogCoreTest, VerbsAreRegistryIndices)
{
    ASSERT_TRUE(vornCog_RegisterVerb(vornCog_globalTable, CountingVerb, "count"));
    ASSERT_TRUE(vornCog_RegisterVerb(vornCog_globalTable, OtherVerb, "other"));
    const vornCogSymbol* count = vornCogParse_FindSymbol(vornCog_globalTable, "count");
    const vornCogSymbol* other = vornCogParse_FindSymbol(vornCog_globalTable, "other");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(count->value.type, VORNCOG_TYPE_VERB);
    // Table position and verb index part ways here. The new symbol sits behind the 57 messages and
    // globals, at position verbCount + 57, but its index follows directly on the last built-in
    // verb.
    EXPECT_EQ(count->value.data0, verbCount + 1);
    EXPECT_EQ(other->value.data0, verbCount + 2);
    // The registry now ends at verbCount + 2, which makes verbCount + 3 in the list below the
    // first index past its end.
    EXPECT_EQ(vornCog_GetVerbCount(), static_cast<int>(verbCount + 2));
    EXPECT_EQ(vornCog_GetVerb(count->value.data0), &CountingVerb);
    EXPECT_EQ(vornCog_GetVerb(other->value.data0), &OtherVerb);
    // A zeroed value (type verb, index 0) and indices the registry does not hold name nothing.
    for (uint32_t index :
         {0u, verbCount + 3, 512u, 0xFFFFFFFFu, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&CountingVerb))})
        EXPECT_EQ(vornCog_GetVerb(index), nullptr);
}

// A duplicate name is accepted and takes its own table entry, hence the count of startupCount + 2,
// but a lookup by name still finds the first one.
TEST_F(CogCoreTest, FirstRegistrationOfANameStays)
{
    ASSERT_TRUE(vornCog_RegisterVerb(vornCog_globalTable, CountingVerb, "dup"));
    ASSERT_TRUE(vornCog_RegisterVerb(vornCog_globalTable, OtherVerb, "dup"));
    const vornCogSymbol* found = vornCogParse_FindSymbol(vornCog_globalTable, "dup");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(vornCog_GetVerb(found->value.data0), &CountingVerb);
    EXPECT_EQ(vornCog_globalTable->count, startupCount + 2);
}

TEST_F(CogCoreTest, FullGlobalTableRefusesRegistration)
{
    // Fills the remaining entries with globals, which use no verb indices, so the verb count
    // checked at the end can still be the one from start-up.
    for (uint32_t i = vornCog_globalTable->count; i < 512; ++i)
        ASSERT_TRUE(vornCog_RegisterGlobal(vornCog_globalTable, ("g" + std::to_string(i)).c_str(),
                                           std::bit_cast<uint32_t>(1.0f)));
    // Filling the last free entry is not an error; the message must come from the registration
    // after it.
    EXPECT_EQ(TestHost::errors, "");
    EXPECT_FALSE(vornCog_RegisterVerb(vornCog_globalTable, CountingVerb, "toomany"));
    EXPECT_NE(TestHost::errors.find("No space for COG symbol toomany."), std::string::npos);
    EXPECT_FALSE(vornCog_RegisterMessage(vornCog_globalTable, 41, "late"));
    // The refused verb must not leave an index behind in the registry, or later verbs would be
    // numbered differently from the table.
    EXPECT_EQ(vornCog_GetVerbCount(), static_cast<int>(verbCount));
    EXPECT_EQ(vornCogParse_FindSymbol(vornCog_globalTable, "toomany"), nullptr);
}

TEST_F(CogCoreTest, RegisteredVerbsAreCalledByName)
{
    const vornCogSymbol* sleep = vornCogParse_FindSymbol(vornCog_globalTable, "sleep");
    const vornCogSymbol* sender = vornCogParse_FindSymbol(vornCog_globalTable, "getsenderref");
    // Arguments are pushed before the verb's symbol, and an assignment pushes its target before
    // the value. The script's own x has id 0, while the verbs have table ids: 256 for sleep at
    // position 0 and 259 for getsenderref at position 3. The source text uses mixed case, yet
    // resolves to the lower-case names.
    const std::string code = "pushflex 0.5; pushsymbol " + std::to_string(sleep->id) +
                             " (sleep); callverb; pushsymbol 0 (x); pushsymbol " +
                             std::to_string(sender->id) + " (getsenderref); callverb; assign; ret";
    EXPECT_EQ(CodeOf("Sleep(0.5); x = GetSenderRef();"), code);
    // A message line naming a verb declares nothing.
    EXPECT_EQ(CodeOf(";", "message sleep\n"), "ret");
    // The script compiled last is the one with the message line, and it has ended up with no
    // handler.
    EXPECT_EQ(scripts.back()->handlerCount, 0u);
}
} // namespace

#include "cogWorld.h"

#include <filesystem>

namespace
{
// Names the suite for tests that need a world. They use the fixture's things, level and temporary
// folder, Make to build an instance from source, and Take to fetch and clear the printed output.
class CogLevelTest : public CogWorldTest
{
};

// Value texts become symbol values by kind; references link by link id and mask unless nolink or
// local; a line with fewer texts than references leaves the rest to their default texts.
TEST_F(CogLevelTest, ReferencesResolveAndLink)
{
    // The handlers make delivery visible: "touched" prints the link id and the source, "entered"
    // prints the sender reference times 100 plus the link id, and "damaged" answers half of its
    // first parameter.
    const std::string source = "symbols\n"
                               "thing t0=2\nthing t1 linkid=5 mask=0x8\nthing t2 nolink\nthing t3=4 local\n"
                               "thing gone\nsector s0\nsurface f0\nflex f\nvector v\nvector w\nint n\ncog c\n"
                               "thing late=6\n"
                               "message touched\nmessage entered\nmessage damaged\nend\ncode\n"
                               "touched: printint(getsenderid()); printint(getsourceref()); return;\n"
                               "entered: printint(getsenderref() * 100 + getsenderid()); return;\n"
                               "damaged: returnex(getparam(0) / 2); return;\nend\n";
    vornCogInstance* instance = Make(source, "refs.cog");
    ASSERT_NE(instance, nullptr);
    // t0, t1, t2, gone, s0, f0, f, v, w, n, c; none for late.
    const char* texts[] = {"1", "3", "5", "7", "1", "2", "1", "(1/2/3)", "1 2 3", "12", "32768"};
    // Texts are matched to the references in order, and a local symbol takes none. The fourth
    // text, 7, therefore goes to "gone" and not to t3, which keeps its default 4.
    for (size_t i = 0; i < std::size(texts); ++i)
        stdString_SafeCopy(instance->valueTexts[i], texts[i], VORNCOG_NAME_SIZE);
    things[7].type = 0; // "gone" names a free slot
    // The same file name gives the same compiled script, but each instance has its own copy of the
    // symbols, so the two can hold different values.
    vornCogInstance* twin = Make(source, "refs.cog");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->script, instance->script);
    EXPECT_NE(twin->symbols, instance->symbols);

    // Opening converts the texts and makes the links, so both the texts and the freed slot must be
    // in place before it. A second open is refused while the level is open.
    ASSERT_TRUE(vornCog_Open());
    EXPECT_FALSE(vornCog_Open());
    // A script symbol's id serves directly as its index in the instance's table, since script ids
    // start at 0. The name is looked up in the script, the value read from the instance.
    auto value = [&](const char* name) { return vornCogParse_FindSymbol(instance->script->symbols, name)->id; };
    auto symbol = [&](const char* name) { return instance->symbols->entries[value(name)].value; };
    EXPECT_EQ(vornCogValue_GetInt(symbol("t0")), 1);
    EXPECT_EQ(vornCogValue_GetInt(symbol("t3")), 4);
    EXPECT_EQ(vornCogValue_GetFlex(symbol("f")), 1.0f);
    EXPECT_EQ(symbol("v").type, VORNCOG_TYPE_VECTOR);
    // A vector keeps its components as float bit patterns in data0 to data2, so "(1/2/3)" puts 3.0
    // in data2.
    EXPECT_EQ(std::bit_cast<float>(symbol("v").data2), 3.0f);
    EXPECT_EQ(std::bit_cast<float>(symbol("w").data0), 0.0f); // blanks instead of slashes
    EXPECT_EQ(vornCogValue_GetInt(symbol("n")), 12);
    EXPECT_EQ(vornCogValue_GetInt(symbol("c")), 32768);
    EXPECT_EQ(vornCogValue_GetInt(symbol("late")), 6); // no text: its default
    // The twin had no texts: t0 falls back to 2; t3 stays local.
    EXPECT_EQ(vornCogValue_GetInt(twin->symbols->entries[value("t0")].value), 2);

    // Links: t0, t1 (linkid 5), late, s0, f0 of the first; of the twin, whose texts are empty, the
    // default of t0, late, and index 0 for t1, gone, s0 and f0. Never t2, t3 or a free thing.
    EXPECT_EQ(vornCog_GetLinkCount(VORNCOG_KIND_THING), 7);
    // The 7 thing links are three of the first instance (things 1, 3 and 6) and four of the twin
    // (things 2 and 6, and index 0 twice). Sectors and surfaces get one link from each instance.
    EXPECT_EQ(vornCog_GetLinkCount(VORNCOG_KIND_SECTOR), 2);
    EXPECT_EQ(vornCog_GetLinkCount(VORNCOG_KIND_SURFACE), 2);
    EXPECT_TRUE(things[1].flags & VORNCOG_THING_LINKED);
    // Thing 5 is t2 with nolink and thing 4 below is the local t3: both resolve to a value without
    // being linked.
    EXPECT_FALSE(things[5].flags & VORNCOG_THING_LINKED);
    EXPECT_TRUE(vornCog_IsThingLinked(AsThing(&things[3])));
    EXPECT_FALSE(vornCog_IsThingLinked(AsThing(&things[4])));
    EXPECT_TRUE(level->sectors[1].flags & VORNSECTOR_REPORTS);
    EXPECT_TRUE(level->surfaces[2].flags & VORNSURFACE_REPORTS);

    // The default mask lets a player (type 10) or no source through; mask 0x8 only things of type 3.
    FakeThing player = {0, 1, 10, 0, nullptr, {}};
    // The mask has one bit per thing type: type 3 is bit 0x8, which t1 asks for, while the
    // player's type 10 would need 0x400.
    FakeThing actor = {4, 1, 3, 0, nullptr, {}};
    // Clears earlier output, so that the next Take holds only what these messages print.
    Take();
    vornCog_ThingMessage(AsThing(&things[1]), AsThing(&player), VORNCOG_MSG_TOUCHED);
    vornCog_ThingMessage(AsThing(&things[1]), AsThing(&actor), VORNCOG_MSG_TOUCHED);
    vornCog_ThingMessage(AsThing(&things[3]), AsThing(&player), VORNCOG_MSG_TOUCHED);
    vornCog_ThingMessage(AsThing(&things[3]), AsThing(&actor), VORNCOG_MSG_TOUCHED);
    vornCog_ThingMessage(AsThing(&things[3]), nullptr, VORNCOG_MSG_TOUCHED);
    vornCog_ThingMessage(AsThing(&things[1]), nullptr, VORNCOG_MSG_TOUCHED);
    // Three of the six messages get through. "00" is t0 with link id 0 and source 0, "54" is t1
    // with link id 5 and source 4, and "0-1" is t0 again, where -1 stands for no source.
    EXPECT_EQ(Take(), "00" "54" "0-1");
    // A reused slot (a new signature) no longer reaches the old links.
    things[1].signature = 999;
    vornCog_ThingMessage(AsThing(&things[1]), nullptr, VORNCOG_MSG_TOUCHED);
    EXPECT_EQ(Take(), "");
    vornCog_SectorMessage(&level->sectors[1], nullptr, VORNCOG_MSG_ENTERED);
    vornCog_SurfaceMessage(&level->surfaces[2], nullptr, VORNCOG_MSG_ENTERED);
    // Sector 1 prints 1 * 100 + 0 and surface 2 prints 2 * 100 + 0.
    EXPECT_EQ(Take(), "100200");

    // The damage chain: the thing "late" is linked by both instances, each halving what it gets.
    EXPECT_EQ(vornCog_ThingMessageEx(AsThing(&things[6]), nullptr, VORNCOG_MSG_DAMAGED, 10, 0, 0, 0), 2.5f);
    // Without a link the damage comes back unchanged for a thing, whereas the unlinked sector
    // below answers 0. Sector 1 has a single link, so 10 is halved once to 5.
    EXPECT_EQ(vornCog_ThingMessageEx(AsThing(&things[5]), nullptr, VORNCOG_MSG_DAMAGED, 10, 0, 0, 0), 10.0f);
    EXPECT_EQ(vornCog_SectorMessageEx(&level->sectors[2], nullptr, VORNCOG_MSG_DAMAGED, 10, 0, 0, 0), 0.0f);
    EXPECT_EQ(vornCog_SectorMessageEx(&level->sectors[1], nullptr, VORNCOG_MSG_DAMAGED, 10, 0, 0, 0), 5.0f);

    vornCog_Close();
    EXPECT_EQ(vornCog_GetLinkCount(VORNCOG_KIND_THING), 0);
    // Instances are numbered from 0, so with two of them 2 is out of range and 1 is the twin.
    vornCog_CmdStatus("2");
    EXPECT_EQ(Take(), "Error, bad parameters.\n");
    vornCog_CmdStatus("1");
    // Searching backwards from position 0 makes this a test of how the output begins. The twin
    // still shows its resolved value 2, so closing drops the links but keeps the symbol values.
    EXPECT_EQ(Take().rfind("Cog #1: Name:refs.cog  Script refs.cog\n  Symbol 0: 't0'  = 2\n", 0), 0u);
}

// The sections read their count lines, compile each script once and refuse a cogs line without a
// script name.
// An extended message answers what its handler returned with returnex, or the no-value marker when
// the handler returned nothing this time, never what an earlier delivery left behind.
TEST_F(CogLevelTest, AnExtendedMessageWithoutReturnexAnswersNoValue)
{
    // The user0 handler calls returnex only for a positive parameter and user1 never does, which
    // gives both ways of ending without an answer.
    vornCogInstance* instance = Make("symbols\nmessage user0\nmessage user1\nend\ncode\n"
                                     "user0: if (getparam(0) > 0) returnex(getparam(0)); return;\n"
                                     "user1: return;\nend\n",
                                     "answers.cog");
    ASSERT_NE(instance, nullptr);
    const int32_t user0 = VORNCOG_MSG_USER0, user1 = VORNCOG_MSG_USER0 + 1;
    struct Case
    {
        int32_t id;
        float param, answer;
    };
    // The order of the cases matters: 0 comes right after 5, so a leftover answer would show up as
    // 5 instead of the marker. The next 3 shows that the handler can answer again afterwards.
    for (const Case& c : {Case{user0, 5.0f, 5.0f}, Case{user0, 0.0f, VORNCOG_NO_VALUE}, Case{user0, 3.0f, 3.0f},
                          Case{user1, 7.0f, VORNCOG_NO_VALUE}})
        EXPECT_EQ(vornCog_SendMessageEx(instance, c.id, 0, 0, 0, 0, 0, c.param, 0.0f, 0.0f, 0.0f), c.answer)
            << c.id << " " << c.param;
    // A plain message leaves the last answer as it stood.
    EXPECT_EQ(vornCog_SendMessageEx(instance, user0, 0, 0, 0, 0, 0, 4.0f, 0.0f, 0.0f, 0.0f), 4.0f);
    // The user1 handler sets no answer, so the 4 that is still there shows that a plain send does
    // not reset returnValue, as an extended one does.
    vornCog_SendMessage(instance, user1, 0, 0, 0, 0, 0);
    EXPECT_EQ(instance->returnValue, 4.0f);
}

TEST_F(CogLevelTest, SectionsOfTheWorldFile)
{
    std::filesystem::create_directories(folder.Path("cog"));
    // Of the three symbols only t and f take a text from a cogs line; u is local. The second
    // script has no code section and serves as one that fails to load.
    std::ofstream(folder.Path("cog/a.cog")) << "symbols\nthing t\nthing u local\nflex f\nend\ncode\nreturn;\nend\n";
    std::ofstream(folder.Path("cog/bad.cog")) << "symbols\nend\n";
    const std::filesystem::path here = std::filesystem::current_path();
    // The readers find "a.cog" in the cog folder below the current directory, so the test moves
    // into its temporary folder, where section.txt is written too.
    std::filesystem::current_path(folder.Path());
    vornWorld* world = vornWorld_New();
    // Writes the text to a file, opens it and runs one reader on it. The -1 for a file that does
    // not open stays distinct from the readers' own 0 and 1.
    auto section = [&](const std::string& text, int (*reader)(vornWorld*, int))
    {
        std::ofstream("section.txt") << text;
        if (!stdConffile_Open("section.txt")) return -1;
        const int result = reader(world, 0);
        stdConffile_Close();
        return result;
    };
    // A script that fails to load is skipped without failing the section, and the repeated a.cog
    // is not stored again: three lines leave one script, while the capacity follows the count
    // line.
    EXPECT_EQ(section("world scripts 3\n0: a.cog\n1: bad.cog\n2: a.cog\nend\n", vornCog_ReadScriptsSection), 1);
    EXPECT_EQ(world->scriptCount, 1u);
    EXPECT_EQ(world->scriptCapacity, 3u);
    // A count of zero succeeds without an end line, even though a script is already loaded.
    EXPECT_EQ(section("world scripts 0\n", vornCog_ReadScriptsSection), 1);
    // The line with bad.cog creates no instance and leaves no gap, so the a.cog line after it
    // becomes instance 1. "extra" has no symbol left to go to and is dropped.
    EXPECT_EQ(section("world cogs 4\n0: a.cog 5 1.5 extra\n1: bad.cog 3\n1: a.cog\nend\n", vornCog_ReadCogsSection), 1);
    ASSERT_EQ(world->instanceCount, 2u);
    EXPECT_STREQ(world->instances[0].valueTexts[0], "5");
    EXPECT_STREQ(world->instances[0].valueTexts[1], "1.5"); // the local reference takes none
    EXPECT_STREQ(world->instances[0].valueTexts[2], "");
    EXPECT_EQ(world->instances[1].index, 1);
    EXPECT_EQ(world->instances[0].script, world->instances[1].script);
    // Empties the world but keeps the object for the next section. Without this the next cogs
    // section would be refused as a second one.
    vornCog_FreeWorld(world);
    EXPECT_EQ(section("world cogs 2\n0:\nend\n", vornCog_ReadCogsSection), 0);
    vornCog_FreeWorld(world);
    // The header must name the reader's own section; "things" is refused.
    EXPECT_EQ(section("world things 2\n", vornCog_ReadCogsSection), 0);
    // A count far beyond what the file could describe allocates for the file, not for the count,
    // also where the size of the file by name is not known (an archive member answers 0).
    const auto fileSize = stdCore_host->fileSize;
    // The host table is shared by the whole process, so the original function is saved above and
    // put back once both readers have run with an unknown size.
    stdCore_host->fileSize = [](const char*) -> long { return 0; };
    EXPECT_EQ(section("world cogs 3000\nend\n", vornCog_ReadCogsSection), 1);
    EXPECT_LT(world->instanceCapacity, 100u);
    vornCog_FreeWorld(world);
    EXPECT_EQ(section("world scripts 3000\nend\n", vornCog_ReadScriptsSection), 1);
    EXPECT_LT(world->scriptCapacity, 100u);
    stdCore_host->fileSize = fileSize;
    // The same limit with the real file size: a count of one million in a file of a few bytes
    // still gives fewer than 100 entries.
    EXPECT_EQ(section("world cogs 1000000\nend\n", vornCog_ReadCogsSection), 1);
    EXPECT_LT(world->instanceCapacity, 100u);
    EXPECT_EQ(vornCog_ReadCogsSection(world, 1), 0);
    // A second section of either kind is refused and leaves the first as it was.
    EXPECT_EQ(section("world cogs 2\n0: a.cog\nend\n", vornCog_ReadCogsSection), 0);
    // The sections read before had no entries, yet they count as the first of their kind, so a
    // later one is refused.
    EXPECT_EQ(section("world scripts 2\n0: bad.cog\nend\n", vornCog_ReadScriptsSection), 0);
    EXPECT_EQ(world->scriptCount, 0u);
    vornWorld_Delete(world);
    // The current directory belongs to the process, and later tests would otherwise start in this
    // test's temporary folder.
    std::filesystem::current_path(here);
}
} // namespace
