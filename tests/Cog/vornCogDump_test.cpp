// The scripts of tests/fixtures/cog compile to the listings kept beside them (NAME.listing, the
// compiler's own earlier output), compiled against the real global table. After a deliberate change
// of the compiler or of the registered verbs, run the tests once with OZ_REGENERATE=1 to rewrite the
// listings, and review the diff.

#include "cogTest.h"

#include "vornCogDump.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Turns a compiled script into one string, so that a whole listing can be compared or written to
// disk at once.
class CogFixtureTest : public CogTest
{
protected:
    static std::string Listing(const vornCogScript* script)
    {
        std::string text;
        // The callback captures nothing and reaches the string through the context pointer. It
        // ends each line with a line break, the last one too.
        vornCogDump_Script(
            script,
            [](void* context, const char* line)
            { *static_cast<std::string*>(context) += line + std::string("\n"); },
            &text);
        return text;
    }
};

TEST_F(CogFixtureTest, ScriptsCompileToTheirListings)
{
    // Without OZ_FIXTURES the test fails instead of passing with nothing compared.
    const char* fixtures = std::getenv("OZ_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "cog";
    // Only the presence of the variable counts, so setting it to 0 also rewrites the listings.
    const bool regenerate = std::getenv("OZ_REGENERATE") != nullptr;
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".cog") continue;
        SCOPED_TRACE(entry.path().filename().string());
        // Errors are cleared for each script, so the check below sees only those of the current
        // one.
        TestHost::Clear();
        vornCogScript script{};
        ASSERT_TRUE(vornCogParse_Load(entry.path().c_str(), &script, 0)) << TestHost::errors;
        EXPECT_EQ(TestHost::errors, "");
        const std::string listing = Listing(&script);
        // The listing is already a string of its own, so the script can be freed before the checks
        // that may leave the test early.
        vornCogParse_FreeScript(&script);

        std::filesystem::path expectedPath = entry.path();
        expectedPath.replace_extension(".listing");
        // The temporary stream closes at the end of this statement, so the read below finds the
        // complete file. Binary mode on both sides keeps line breaks unchanged.
        if (regenerate) std::ofstream(expectedPath, std::ios::binary) << listing;
        std::ifstream in(expectedPath, std::ios::binary);
        ASSERT_TRUE(in.good()) << "missing " << expectedPath;
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(listing, expected.str());
        ++compared;
    }
    // Catches a wrong or nearly empty folder, where the loop would otherwise succeed without
    // comparing much.
    EXPECT_GE(compared, 4);
}

TEST_F(CogFixtureTest, ValuesAsText)
{
    // Compiled only for its symbol table: string 1 is found there and shown as "txt", while 9 is
    // not and falls back to its number.
    const vornCogScript* script = CompileCode("s = \"txt\";");
    ASSERT_NE(script, nullptr);
    const struct
    {
        vornCogValue value;
        const char* text;
    } cases[] = {
        {vornCogValue_Int(-4), "int -4"},
        {vornCogValue_Flex(0.1f), "flex 0.1"},
        {vornCogValue_Vector(1, -2, 0.5f), "vector (1 -2 0.5)"},
        {vornCogValue_Symbol(3), "symbol 3"},
        {{VORNCOG_TYPE_VERB, 4, 0, 0}, "verb #4"},
        {{VORNCOG_TYPE_STRING, 1, 0, 0}, "string \"txt\""},
        {{VORNCOG_TYPE_STRING, 9, 0, 0}, "string #9"},
        {{77, 0, 0, 0}, "type 77"},
    };
    for (const auto& c : cases)
    {
        char text[64];
        vornCogDump_Value(&c.value, script->symbols, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_STREQ(vornCogDump_KindName(VORNCOG_KIND_AI), "ai");
    // A kind number without a name gives "?" and not null, so the result can be printed directly.
    EXPECT_STREQ(vornCogDump_KindName(14), "?");
}
} // namespace
