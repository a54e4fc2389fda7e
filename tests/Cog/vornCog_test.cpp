#include "cogTest.h"

#include <bit>
#include <string>

namespace
{
class CogCoreTest : public CogTest
{
};

int verbCalls = 0;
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
constexpr uint32_t startupCount = std::size(generalVerbs) + 41 + 16;

TEST_F(CogCoreTest, StartupRegistersVerbsThenMessagesThenGlobals)
{
    ASSERT_EQ(std::size(generalVerbs), 116u);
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
    EXPECT_EQ(table->idBase, 256);
    EXPECT_EQ(table->capacity, 512u);
    ASSERT_EQ(table->count, startupCount);
    uint32_t position = 0;
    for (const char* verb : generalVerbs)
    {
        SCOPED_TRACE(verb);
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_STREQ(symbol.name, verb);
        EXPECT_EQ(symbol.id, 256 + static_cast<int32_t>(position));
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_VERB);
        EXPECT_EQ(symbol.value.data0, position + 1);
        EXPECT_NE(vornCog_GetVerb(symbol.value.data0), nullptr);
        ++position;
    }
    for (const auto& message : messages)
    {
        SCOPED_TRACE(message.name);
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_STREQ(symbol.name, message.name);
        EXPECT_EQ(symbol.id, 256 + static_cast<int32_t>(position));
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_INT);
        EXPECT_EQ(vornCogValue_GetInt(symbol.value), message.id);
        EXPECT_EQ(vornCogParse_FindSymbol(table, message.name), &symbol);
        ++position;
    }
    for (int i = 0; i < 16; ++i, ++position)
    {
        const vornCogSymbol& symbol = table->entries[position];
        EXPECT_EQ(std::string(symbol.name), "global" + std::to_string(i));
        EXPECT_EQ(symbol.value.type, VORNCOG_TYPE_FLEX);
        EXPECT_EQ(vornCogValue_GetFlex(symbol.value), 0.0f);
    }
    EXPECT_STREQ(vornCog_GetMessageName(1), "activate");
    EXPECT_STREQ(vornCog_GetMessageName(40), "trigger");
    EXPECT_EQ(vornCog_GetMessageName(41), nullptr);
}

TEST_F(CogCoreTest, StartupTwiceKeepsOneTable)
{
    vornCogSymbolTable* table = vornCog_globalTable;
    EXPECT_TRUE(vornCog_Startup());
    EXPECT_EQ(vornCog_globalTable, table);
    EXPECT_EQ(table->count, startupCount);
    vornCog_Shutdown();
    EXPECT_EQ(vornCog_globalTable, nullptr);
    EXPECT_FALSE(vornCog_IsStarted());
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
    EXPECT_EQ(count->value.data0, 117u);
    EXPECT_EQ(other->value.data0, 118u);
    EXPECT_EQ(vornCog_GetVerbCount(), 118);
    EXPECT_EQ(vornCog_GetVerb(count->value.data0), &CountingVerb);
    EXPECT_EQ(vornCog_GetVerb(other->value.data0), &OtherVerb);
    // A zeroed value (type verb, index 0) and indices the registry does not hold name nothing.
    for (uint32_t index :
         {0u, 119u, 512u, 0xFFFFFFFFu, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&CountingVerb))})
        EXPECT_EQ(vornCog_GetVerb(index), nullptr);
}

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
    for (uint32_t i = vornCog_globalTable->count; i < 512; ++i)
        ASSERT_TRUE(vornCog_RegisterGlobal(vornCog_globalTable, ("g" + std::to_string(i)).c_str(),
                                           std::bit_cast<uint32_t>(1.0f)));
    EXPECT_EQ(TestHost::errors, "");
    EXPECT_FALSE(vornCog_RegisterVerb(vornCog_globalTable, CountingVerb, "toomany"));
    EXPECT_NE(TestHost::errors.find("No space for COG symbol toomany."), std::string::npos);
    EXPECT_FALSE(vornCog_RegisterMessage(vornCog_globalTable, 41, "late"));
    EXPECT_EQ(vornCog_GetVerbCount(), 116);
    EXPECT_EQ(vornCogParse_FindSymbol(vornCog_globalTable, "toomany"), nullptr);
}

TEST_F(CogCoreTest, RegisteredVerbsAreCalledByName)
{
    const vornCogSymbol* sleep = vornCogParse_FindSymbol(vornCog_globalTable, "sleep");
    const vornCogSymbol* sender = vornCogParse_FindSymbol(vornCog_globalTable, "getsenderref");
    const std::string code = "pushflex 0.5; pushsymbol " + std::to_string(sleep->id) +
                             " (sleep); callverb; pushsymbol 0 (x); pushsymbol " +
                             std::to_string(sender->id) + " (getsenderref); callverb; assign; ret";
    EXPECT_EQ(CodeOf("Sleep(0.5); x = GetSenderRef();"), code);
    // A message line naming a verb declares nothing.
    EXPECT_EQ(CodeOf(";", "message sleep\n"), "ret");
    EXPECT_EQ(scripts.back()->handlerCount, 0u);
}
} // namespace
