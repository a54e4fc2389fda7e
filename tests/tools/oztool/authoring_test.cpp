// The level author's guide (docs/authoring.md) against the engine: every verb, message, instinct, AI
// class key and control function it lists exists, and its lists are whole; its worked example level
// builds, passes game check and is played to its end by its route. And what oztool play tells an
// author: the player's facing, each actor's health, the level's end, seconds with a fraction.

#include "runTool.h"

#include "support/sampleGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const fs::path SOURCE = fs::path(OZ_SAMPLE_DIR) / ".." / "..";

class AuthoringTest : public ToolTest
{
protected:
    void SetUp() override { ASSERT_FALSE(sampleGame::Path().empty()) << "the sample game folder could not be built"; }
};

// The lines of `oztool cog verbs` whose first word is `kind`, without it.
std::vector<std::string> Names(const std::string& listing, const std::string& kind)
{
    std::vector<std::string> names;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kind + " ", 0) == 0) names.push_back(line.substr(kind.size() + 1));
    return names;
}

// The text between two marker lines of the guide.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from), b = text.find(to);
    if (a == std::string::npos || b == std::string::npos || b < a) return "";
    return text.substr(a + from.size(), b - a - from.size());
}

// The first backticked word of each table row under a heading's table with the given header cell.
std::set<std::string> TableNames(const std::string& text, const std::string& header)
{
    std::set<std::string> names;
    const size_t at = text.find("| " + header + " |");
    if (at == std::string::npos) return names;
    std::istringstream in(text.substr(at));
    std::string line;
    std::getline(in, line);
    std::getline(in, line); // the rule under the header
    while (std::getline(in, line) && line.rfind("| `", 0) == 0)
        names.insert(line.substr(3, line.find('`', 3) - 3));
    return names;
}

TEST_F(AuthoringTest, TheGuideListsEveryNameTheEngineHasAndNoOther)
{
    const std::string guide = ToolReadFile(SOURCE / "docs" / "authoring.md");
    ASSERT_FALSE(guide.empty());
    EXPECT_NE(ToolReadFile(SOURCE / "README.md").find("docs/authoring.md"), std::string::npos);
    const ToolRun run = RunTool(scratch, {"cog", "verbs"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The verbs, messages and globals: the tool's own lines, verbatim and whole.
    std::string expected;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("verb ", 0) == 0 || line.rfind("message ", 0) == 0 || line.rfind("global ", 0) == 0)
            expected += line + "\n";
    EXPECT_GT(Names(run.out, "verb").size(), 300u);
    // Every verb says what it takes, the general verbs and the game's own with more arguments than the
    // bridge carries among them: none is listed as reading arguments the guide cannot name.
    EXPECT_EQ(run.out.find("(...)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("verb vectorset(flex, flex, flex)\n"), std::string::npos);
    EXPECT_NE(run.out.find("verb ozsetsaberinfo(thing, material, material, flex, flex, flex, template, template, template)\n"),
              std::string::npos);
    EXPECT_EQ(Between(guide, "<!-- oztool cog verbs -->\n```\n", "```\n<!-- end of oztool cog verbs -->"), expected)
        << "regenerate the block of docs/authoring.md from 'oztool cog verbs'";

    // Every verb the guide's text calls exists.
    std::set<std::string> verbs;
    for (const std::string& v : Names(run.out, "verb"))
        verbs.insert(v.substr(0, v.find('(')));
    const std::regex call("`([a-z0-9_]+)\\(");
    for (std::sregex_iterator i(guide.begin(), guide.end(), call), end; i != end; ++i)
        EXPECT_TRUE(verbs.count((*i)[1].str())) << (*i)[1].str() << " is no verb";

    // The instincts and the class keys: the tables hold exactly the engine's.
    const std::vector<std::string> instincts = Names(run.out, "instinct"), keys = Names(run.out, "aikey");
    EXPECT_EQ(instincts.size(), 25u);
    EXPECT_EQ(TableNames(guide, "instinct"), std::set<std::string>(instincts.begin(), instincts.end()));
    EXPECT_EQ(TableNames(guide, "key"), std::set<std::string>(keys.begin(), keys.end()));

    // The control functions: each one named is one, and every one is named (ACTIVATE0 to ACTIVATE31
    // as a range).
    const std::string block = Between(guide, "<!-- control functions -->", "<!-- end of control functions -->");
    std::set<std::string> named;
    const std::regex word("`([A-Z0-9]+)`");
    for (std::sregex_iterator i(block.begin(), block.end(), word), end; i != end; ++i)
        named.insert((*i)[1].str());
    const std::vector<std::string> controls = Names(run.out, "control");
    for (const std::string& name : named)
        EXPECT_NE(std::find(controls.begin(), controls.end(), name), controls.end()) << name;
    for (const std::string& control : controls)
    {
        const bool ranged = control.rfind("ACTIVATE", 0) == 0 && control != "ACTIVATE";
        EXPECT_TRUE(ranged || named.count(control)) << control << " is missing from the guide";
    }
    EXPECT_TRUE(named.count("ACTIVATE0") && named.count("ACTIVATE31"));

    // Every file or folder of the sources it sends an author to exists.
    const std::regex path("`((?:data|docs|tools)/[^` ]*)`");
    int paths = 0;
    for (std::sregex_iterator i(guide.begin(), guide.end(), path), end; i != end; ++i, ++paths)
        EXPECT_TRUE(fs::exists(SOURCE / (*i)[1].str())) << (*i)[1].str() << " does not exist";
    EXPECT_GT(paths, 10);
}

TEST_F(AuthoringTest, TheWorkedExampleBuildsChecksAndIsPlayedToItsEnd)
{
    const fs::path game = scratch / "game";
    ASSERT_TRUE(sampleGame::CopyTo(game.string()));
    fs::create_directories(game / "ozl");
    const ToolRun make = RunTool(scratch, {"level", "make", (SOURCE / "docs" / "example" / "example.txt").string(),
                                           (game / "ozl" / "example.ozl").string(), "--materials",
                                           std::string(OZ_SAMPLE_DIR) + "/mat"});
    ASSERT_EQ(make.exitCode, 0) << make.err;
    std::ofstream(game / "episode.oz") << "\"EPISODE_SAMPLE_TITLE\"\nTYPE 1\nSEQ 1\n"
                                          "10: 1 1 level example.ozl 25 30 -1 -1\nend\n";
    const ToolRun check = RunTool(scratch, {"game", "check", game.string(), "sample"});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find("world example.ozl: 5 sectors"), std::string::npos) << check.out;

    const ToolRun play =
        RunTool(scratch, {"play", game.string(), "example.ozl", "--input",
                          (SOURCE / "docs" / "example" / "route.txt").string(), "--seconds", "30", "--every", "500"});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    // The door opened (the pool beyond it is sector 3), the player swam across the pool and the passage
    // ended the level well before the run's 30 seconds.
    EXPECT_NE(play.out.find(" sector=3 "), std::string::npos) << play.out;
    const std::smatch found = [&] {
        std::smatch m;
        std::regex_search(play.out, m, std::regex("end: t=([0-9]+) the level ended\n"));
        return m;
    }();
    ASSERT_FALSE(found.empty()) << play.out;
    EXPECT_LT(std::stoi(found[1].str()), 20000);
    EXPECT_EQ(play.out.substr(play.out.size() - found[0].length()), found[0].str()) << "the run ends there";
    EXPECT_EQ(play.out.find("t=30000 "), std::string::npos);
}

TEST_F(AuthoringTest, PlayStatusGivesTheFacingAndEachActorsHealthAndSecondsTakeAFraction)
{
    const ToolRun run = RunTool(scratch, {"play", sampleGame::Path(), "sample.ozl", "--seconds", "0.5", "--every", "100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << run.out; // t=0 to t=500
    EXPECT_EQ(lines.back().rfind("t=500 ", 0), 0u);
    // The player starts facing east, level; the yard's sentry stands with its full 40 health.
    EXPECT_NE(lines[0].find(" yaw=-90.0 pitch=0.0"), std::string::npos) << lines[0];
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(" ai=[^ ]*sentry1:0x[0-9a-f]+:\\([-0-9./]+\\):40\\.0")))
        << lines[0];
    EXPECT_NE(RunTool(scratch, {"play", sampleGame::Path(), "sample.ozl", "--seconds", "0.5x"}).exitCode, 0);
}
} // namespace
