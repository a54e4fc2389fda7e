// The sample's player as its template makes it, played with oztool play in a small level of two floors:
// a room and, east of it, a ledge half a unit up. The template's lines are taken from the sample level
// as it ships, so a change of its height, sphere or jump is measured here. From the 20 ms status lines:
// how high a jump rises, whether a walking jump ends on the ledge, and how long after a landing the
// player stands at its standing height again (the eye follows the body's middle).

#include "runTool.h"

#include "support/sampleGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Sample
{
    int t = 0;
    float x = 0, z = 0;
    int sector = -1;
};

std::vector<Sample> Trace(const std::string& out)
{
    std::vector<Sample> trace;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
    {
        Sample s;
        float y = 0;
        if (std::sscanf(line.c_str(), "t=%d pos=(%f/%f/%f) sector=%d", &s.t, &s.x, &y, &s.z, &s.sector) == 5)
            trace.push_back(s);
    }
    return trace;
}

// The sample level's `_walker` and `player` template lines, each joined across its '\' breaks.
std::string SampleTemplates()
{
    std::ifstream in(std::string(OZ_SAMPLE_DIR) + "/level/sample.txt");
    std::string text, line;
    while (std::getline(in, line))
        text += line + "\n";
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        else
            joined += text[i];
    std::string templates;
    std::istringstream lines(joined);
    while (std::getline(lines, line))
        if (line.rfind("template _walker ", 0) == 0 || line.rfind("template player ", 0) == 0) templates += line + "\n";
    return templates;
}

// The last value of KEY= on the template lines (the player's own comes after its base's).
float TemplateValue(const std::string& templates, const std::string& key)
{
    float value = -1;
    for (size_t at = templates.find(" " + key + "="); at != std::string::npos;
         at = templates.find(" " + key + "=", at + 1))
        value = std::stof(templates.substr(at + key.size() + 2));
    return value;
}

// A landing as the trace shows it: the standing step brings the body to its standing height at exactly
// half a unit a second (0.01 a 20 ms step, the last one shorter), so the landing is where that run of
// steps begins, and it ends on the first frame at the standing height after the body left it.
struct Landing
{
    int at = -1, settled = -1;
};
Landing Land(const std::vector<Sample>& trace, float standing)
{
    Landing l;
    bool left = false;
    size_t i = 0;
    for (; i < trace.size(); ++i)
    {
        if (std::fabs(trace[i].z - standing) > 0.02f) left = true;
        if (left && std::fabs(trace[i].z - standing) < 1e-3f) break;
    }
    if (i == trace.size() || i < 2) return l;
    l.settled = trace[i].t;
    size_t k = i - 1;
    while (k >= 1 && std::fabs(std::fabs(trace[k].z - trace[k - 1].z) - 0.01f) < 2e-4f)
        --k;
    l.at = trace[k].t;
    return l;
}

class PlayerJumpTest : public ToolTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sampleGame::CopyTo((scratch / "game").string()));
        fs::create_directories(scratch / "game" / "ozl");
        templates = SampleTemplates();
        ASSERT_NE(templates.find("template player "), std::string::npos) << templates;
        height = TemplateValue(templates, "height");
        moveSize = TemplateValue(templates, "movesize");
        ASSERT_GT(height, 0.0f);
        ASSERT_GT(moveSize, 0.0f);
        const std::string level = "colormap dflt.cmp\ntexels 32\n"
                                  "sector room   0 0 0     6 4 4   floor=tiles.mat walls=bricks.mat ceiling=plaster.mat\n"
                                  "sector ledge  6 0 0.5   9 4 4   floor=stone.mat walls=bricks.mat ceiling=plaster.mat\n"
                                  "models figure.3do duelist.3do povsaber.3do\npuppets figure.pup duelist.pup\n"
                                  "soundclasses walker.snd\n" +
                                  templates + "thing player player 2 2 " + std::to_string(height) + " pyr=0,-90,0\n";
        const ToolRun make = RunTool(scratch, {"level", "make", Put("ledge.txt", level),
                                               (scratch / "game" / "ozl" / "ledge.ozl").string(), "--materials",
                                               std::string(OZ_SAMPLE_DIR) + "/mat"});
        ASSERT_EQ(make.exitCode, 0) << make.err;
        std::ofstream(scratch / "game" / "episode.oz") << "\"EPISODE_SAMPLE_TITLE\"\nTYPE 1\nSEQ 1\n"
                                                          "10: 1 1 level ledge.ozl 25 30 -1 -1\nend\n";
    }

    std::vector<Sample> Play(const std::string& input, const char* seconds)
    {
        const ToolRun run = RunTool(scratch, {"play", (scratch / "game").string(), "ledge.ozl", "--input",
                                              Put("input.txt", input), "--seconds", seconds, "--every", "20"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Trace(run.out);
    }

    std::string templates;
    float height = 0, moveSize = 0;
};

// Jump in place: the sphere's lowest point rises above a 0.5 step, and after the fall the player stands
// at its height again within 0.3 s (the old template rose 0.23 and stood again only 1.3 s later).
TEST_F(PlayerJumpTest, AJumpInPlaceRisesAboveAHalfUnitStepAndItsLandingSettlesWithinAThirdOfASecond)
{
    const std::vector<Sample> trace = Play("500 press JUMP\n520 release JUMP\n", "3");
    ASSERT_GT(trace.size(), 100u);
    const float standing = trace.front().z;
    EXPECT_NEAR(standing, height, 1e-3f) << "placed at its standing height";
    size_t apex = 0;
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i].z > trace[apex].z) apex = i;
    const float rise = trace[apex].z - standing;
    EXPECT_GT(trace[apex].z - moveSize, 0.5f) << "rise " << rise << ": the sphere's lowest point must pass 0.5";
    const Landing landing = Land(trace, standing);
    ASSERT_GE(landing.at, 0);
    ASSERT_GE(landing.settled, 0) << "the player never stood again";
    EXPECT_LT(landing.settled - landing.at, 300) << "landed at " << landing.at << ", stood at " << landing.settled;
    for (const Sample& s : trace)
        EXPECT_GT(s.z, standing - (height - moveSize) - 1e-3f) << "t=" << s.t << ": below the sphere's resting depth";
}

// Walking east and jumping before the ledge's edge (at x 5, a unit short of it, at the walking pace of
// 1.3 units a second) lands the player on the ledge, standing its height above it within 0.3 s of the
// landing.
TEST_F(PlayerJumpTest, AWalkingJumpLandsOnAHalfUnitLedgeAndStandsAgainWithinAThirdOfASecond)
{
    const std::vector<Sample> trace =
        Play("200 press FORWARD\n2840 press JUMP\n2860 release JUMP\n4400 release FORWARD\n", "5");
    ASSERT_GT(trace.size(), 150u);
    const Sample& end = trace.back();
    EXPECT_EQ(end.sector, 1) << "on the ledge";
    EXPECT_NEAR(end.z, 0.5f + height, 1e-3f);
    std::vector<Sample> onTheLedge;
    for (const Sample& s : trace)
        if (s.t >= 2840) onTheLedge.push_back(s); // from the jump on, measured against the ledge's height
    const Landing landing = Land(onTheLedge, 0.5f + height);
    ASSERT_GE(landing.at, 0);
    ASSERT_GE(landing.settled, 0);
    EXPECT_LT(landing.settled - landing.at, 300) << "landed at " << landing.at << ", stood at " << landing.settled;

    // Walking on into the ledge's east wall without a jump leaves the player below it.
    const std::vector<Sample> walk = Play("200 press FORWARD\n4400 release FORWARD\n", "5");
    ASSERT_FALSE(walk.empty());
    EXPECT_NEAR(walk.back().x, 6.0f - moveSize, 0.01f) << "against the ledge's wall";
    EXPECT_EQ(walk.back().sector, 0) << "a 0.5 step is not walked up";
}
} // namespace
