// oztool game check reads the game layer's tables with the game's own readers: the item list, the AI
// classes, the string tables and the character editor's lists; a damaged one fails the check by name.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

class GameTablesTest : public ToolTest
{
};

TEST_F(GameTablesTest, TheCheckReadsTheGameLayersTablesAndNamesADamagedOne)
{
    const fs::path game = scratch / "game";
    ToolRun build = RunTool(scratch, {"game", "build", OZ_SAMPLE_DIR, game.string()});
    ASSERT_EQ(0, build.exitCode) << build.err;

    ToolRun check = RunTool(scratch, {"game", "check", game.string(), "sample"});
    ASSERT_EQ(0, check.exitCode) << check.out << check.err;
    for (const char* line : {"items items.dat: reads\n", "ai default.ai: 7 instincts\n", "ai duelist.ai: 3 instincts\n",
                             "ai sentry.ai: 5 instincts\n", "strings ui\\cutStrings.uni: ", "strings ui\\credits.uni: ",
                             "strings misc\\cogStrings.uni: ", "characters models.dat: 5 models, sabers.dat: 2 sabers\n"})
        EXPECT_NE(std::string::npos, check.out.find(line)) << line << "\n" << check.out;

    // Loose files of the game folder come before its archives: each damaged copy is what the game
    // would read.
    struct Damage
    {
        const char* file;
        const char* text;
        const char* named;
    };
    const Damage damages[] = {
        {"misc/items.dat", "medkit 40\n", "the item list 'misc\\items.dat' does not read"},
        {"misc/ai/sentry.ai", "", "AI class 'sentry.ai' does not read"},
        {"ui/credits.uni", "MSGS 2\n\"A\" 0\n", "string table 'ui\\credits.uni' does not read"},
        {"misc/models.dat", "", "'misc\\models.dat' does not read"},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.file);
        const fs::path loose = game / d.file;
        fs::create_directories(loose.parent_path());
        std::ofstream(loose, std::ios::binary) << d.text;
        ToolRun damaged = RunTool(scratch, {"game", "check", game.string(), "sample"});
        EXPECT_EQ(1, damaged.exitCode) << damaged.out;
        EXPECT_NE(std::string::npos, damaged.err.find(d.named)) << damaged.err;
        fs::remove(loose);
    }
}
} // namespace
