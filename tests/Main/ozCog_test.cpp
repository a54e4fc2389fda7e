// The game's script verbs, run by scripts on the script core's generated level: the game flags and
// what they send, the text buffer and its bound, formats taken from a script, and the second name of
// the core's local-player verb.

#include "ozCog.h"
#include "ozHud.h"
#include "ozSaber.h"

#include "Cog/verbWorld.h"

#include "vornCogParse.h"

#include <string>

namespace
{
class GameVerbTest : public VerbTest
{
protected:
    static inline int texts = 0;
    static inline int endings = 0;

    void SetUp() override
    {
        VerbTest::SetUp();
        ozCog_Startup();
        texts = endings = 0;
        ozCogNetHooks net{};
        net.sendText = [](int, int) { ++texts; };
        net.sendEndLevel = [](int) { ++endings; };
        ozCog_SetNetHooks(&net);
    }
    void TearDown() override
    {
        ozCog_SetNetHooks(nullptr);
        ozCog_Shutdown();
        VerbTest::TearDown();
    }
    static std::u16string Text() { return ozCog_GetTextBuffer(); }
};

TEST_F(GameVerbTest, SettingFlagsAlreadySetMarksNothingForTheOtherMachines)
{
    syncOn = 1;
    actor->gameFlags = 0x3;
    const int before = vornThing_GetSyncCount();
    Run("ozsetflags(2, 3);");
    EXPECT_EQ(vornThing_GetSyncCount(), before);
    EXPECT_EQ(actor->gameFlags, 0x3u);
    Run("ozsetflags(2, 4);");
    EXPECT_EQ(vornThing_GetSyncCount(), before + 1);
    EXPECT_EQ(Run("ozclearflags(2, 5); printint(ozgetflags(2)); printint(ozgetflags(99));"), "2 0");
    EXPECT_EQ(vornThing_GetSyncCount(), before + 1); // the same thing, marked already
    syncOn = 0;
}

TEST_F(GameVerbTest, TheTextBufferTakesAPieceOnlyWhenAllOfItFits)
{
    // 120 characters, then a number of 9 digits (too long), then one of 8 (just fits).
    std::string code = "ozstringclear();";
    for (int i = 0; i < 12; ++i)
        code += " ozstringconcatasciistring(\"0123456789\");";
    code += " ozstringconcatint(123456789); ozstringconcatint(12345678);";
    Run(code);
    EXPECT_EQ(Text().size(), 128u);
    EXPECT_EQ(Text().substr(120), u"12345678");
    Run("ozstringconcatspace();");
    EXPECT_EQ(Text().size(), 128u);
}

struct FormatCase
{
    const char* code;
    const char16_t* text;
};

// A format from a script goes through the type-checked formatter: a conversion that does not match
// the one number (a string, %n, a second number) is printed as it stands and reads nothing.
TEST_F(GameVerbTest, FormatsFromAScriptReadOnlyTheOneNumberGiven)
{
    const FormatCase cases[] = {
        {"ozstringconcatformattedint(42, \"[%04d]\");", u"[0042]"},
        {"ozstringconcatformattedint(42, \"%s\");", u"%s"},
        {"ozstringconcatformattedint(42, \"%d %d %n\");", u"42 %d %n"},
        {"ozstringconcatformattedflex(1.5, \"%.2f\");", u"1.50"},
        {"ozstringconcatformattedflex(1.5, \"%s%p\");", u"%s%p"},
        {"ozstringconcatflex(0.25);", u"0.250000"},
        {"ozstringconcatvector('1 2 3');", u"<1.000000 2.000000 3.000000>"},
        {"ozstringconcatvector(5);", u"<Bad Vector>"},
    };
    for (const FormatCase& c : cases)
    {
        Run(std::string("ozstringclear(); ") + c.code);
        EXPECT_EQ(Text(), std::u16string(c.text)) << c.code;
    }
}

TEST_F(GameVerbTest, OzGetLocalPlayerIsASecondNameOfTheCoresHandler)
{
    const vornCogSymbol* core = vornCogParse_FindSymbol(vornCog_globalTable, "getlocalplayerthing");
    const vornCogSymbol* game = vornCogParse_FindSymbol(vornCog_globalTable, "ozgetlocalplayer");
    ASSERT_NE(core, nullptr);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(vornCog_GetVerb(game->value.data0), vornCog_GetVerb(core->value.data0));
    // A second start-up registers nothing over the core's own names.
    EXPECT_EQ(Run("printint(ozgetlocalplayer() == getlocalplayerthing());"), "1");
}

// The table's order fixes the symbol ids: the target marker's three sit between the super flags and
// the text buffer, and the colours are named from the outer circle in.
TEST_F(GameVerbTest, TheTargetMarkersVerbsHaveTheirPlaceInTheTable)
{
    const char* order[] = {"ozgetsuperflags", "ozsettarget", "ozendtarget", "ozsettargetcolors", "ozstringclear"};
    const vornCogSymbol* first = vornCogParse_FindSymbol(vornCog_globalTable, order[0]);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 5; ++i)
    {
        const vornCogSymbol* verb = vornCogParse_FindSymbol(vornCog_globalTable, order[i]);
        ASSERT_NE(verb, nullptr) << order[i];
        EXPECT_EQ(verb->value.data0, first->value.data0 + i) << order[i];
    }
    Run("ozsettargetcolors(7, 8, 9);");
    int colours[3] = {};
    ozHud_GetTargetColors(colours);
    EXPECT_EQ(colours[0], 9);
    EXPECT_EQ(colours[1], 8);
    EXPECT_EQ(colours[2], 7);
}

TEST_F(GameVerbTest, APrintedTextGoesWhereItsDestinationSays)
{
    // A thing that is no player's is no player: the text is shown here and sent nowhere.
    Run("ozprintunistring(2, 7);");
    EXPECT_EQ(texts, 0);
    syncOn = 1;
    Run("ozprintunistring(-3, 7);");
    EXPECT_EQ(texts, 1);
    Run("ozprintunistring(-1, 7);");
    EXPECT_EQ(texts, 1);
    syncOn = 0;
}

TEST_F(GameVerbTest, InvisibilityAndInvulnerabilityFollowTheirSwitch)
{
    actor->render.baseGeometryMode = 4;
    actor->render.geometryMode = 4;
    Run("ozsetinvis(2, 1); ozsetinvulnerable(2, 1);");
    EXPECT_EQ(actor->render.geometryMode, 1);
    EXPECT_TRUE(actor->actor.typeFlags & OZCOG_TYPE_INVULNERABLE);
    Run("ozsetinvis(2, 0); ozsetinvulnerable(2, 0);");
    EXPECT_EQ(actor->render.geometryMode, 4);
    EXPECT_FALSE(actor->actor.typeFlags & OZCOG_TYPE_INVULNERABLE);
}

TEST_F(GameVerbTest, ABladeBuiltByAScriptKeepsItsLengthAndTakesItsValues)
{
    ozPlayerInfo rec{};
    rec.owner = actor;
    actor->gameData = &rec;
    rec.bladeBeam.length = 0.05f;
    // A material the level does not have: the verb does nothing (no invisible blade that still strikes).
    for (const char* line : {"ozsetsaberinfo(2, -1, 1, 0.01, 0.02, 0.3, 1, -1, 3);",
                             "ozsetsaberinfo(2, 0, 7, 0.01, 0.02, 0.3, 1, -1, 3);"})
    {
        Run(line);
        EXPECT_FLOAT_EQ(rec.fullLength, 0.0f) << line;
    }
    // With both: the blade keeps its length and takes the values.
    Run("ozsetsaberinfo(2, 0, 1, 0.01, 0.02, 0.3, 1, -1, 3); ozsetpersuasioninfo(2, 4, 9);");
    EXPECT_FLOAT_EQ(ozSaber_GetLength(&rec), 0.05f);
    EXPECT_FLOAT_EQ(rec.fullLength, 0.3f);
    EXPECT_EQ(rec.bloodSparks, nullptr);
    EXPECT_EQ(rec.twinkleMin, 4);
    EXPECT_EQ(rec.twinkleMax, 9);
    ozSaber_FreeBlade(&rec);
    actor->gameData = nullptr;
}
} // namespace
