// oztool uni dump, end to end, on the string-table fixtures.

#include "runTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Builds the path of a string-table fixture. RunTool changes into the scratch folder before it
// starts the tool, so OZ_FIXTURES has to hold an absolute path.
std::string Fixture(const char* name)
{
    const char* root = std::getenv("OZ_FIXTURES");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    return std::string(root ? root : "tests/fixtures") + "/stdStrTable/" + name;
}

class UniToolTest : public ToolTest
{
};

TEST_F(UniToolTest, DumpsEveryEntryInUtf8)
{
    ToolRun good = RunTool(scratch, {"uni", "dump", Fixture("good.uni")});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.err, "");
    // Key, number and text are separated by tabs, and both tabs stay when a part is empty: NO_TEXT
    // ends in a tab, and the entry with the empty key begins with one. The percent signs must come
    // out unchanged, which they would not if the text were used as a printf format.
    EXPECT_EQ(good.out, "GUI_OK\t1\tOK\n"
                        "GUI_CANCEL\t2\tCancel\n"
                        "ERR_SPACED\t-17\tLeading blanks and a negative number\n"
                        "NO_TEXT\t5\t\n"
                        "\t0\tstored under the empty key\n"
                        "GUI_QUOTE\t3\tHe said \n"
                        "HUD_PERCENT\t4\t100%s %d%%\n"
                        "GUI_EMPTY_TEXT\t6\t\n");

    ToolRun latin = RunTool(scratch, {"uni", "dump", Fixture("latin.uni")});
    ASSERT_EQ(latin.exitCode, 0) << latin.err;
    // C3 A9 is the two-byte UTF-8 form of U+00E9, which Latin-1 stores as the single byte E9.
    EXPECT_EQ(latin.out, "LATIN\t1\tcaf\xC3\xA9\n");
}

TEST_F(UniToolTest, FailedLoadPrintsWhatWasLoadedAndExitsWithOne)
{
    ToolRun early = RunTool(scratch, {"uni", "dump", Fixture("premature_end.uni")});
    EXPECT_EQ(early.exitCode, 1);
    // The entries read before the failure still reach standard output, so a caller has to look at
    // the exit code to know the list is incomplete.
    EXPECT_EQ(early.out, "ONE\t1\tone\nTWO\t2\ttwo\n");
    EXPECT_NE(early.err.find("Premature 'END' found after only 2 lines in"), std::string::npos) << early.err;

    ToolRun header = RunTool(scratch, {"uni", "dump", Fixture("negative_count.uni")});
    EXPECT_EQ(header.exitCode, 1);
    // A bad count fails in the header, before the first entry, so nothing is printed.
    EXPECT_EQ(header.out, "");
    EXPECT_NE(header.err.find("Bad 'MSG n' line in string table file"), std::string::npos) << header.err;

    // Lines the loader did not understand are reported and left out; the load itself succeeds.
    ToolRun skipped = RunTool(scratch, {"uni", "dump", Fixture("unparsable.uni")});
    EXPECT_EQ(skipped.exitCode, 0);
    EXPECT_EQ(skipped.out, "FINE\t7\tfine\n");
    EXPECT_NE(skipped.err.find("Cannot understand this line"), std::string::npos);

    ToolRun absent = RunTool(scratch, {"uni", "dump", (scratch / "absent.uni").string()});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_NE(absent.err.find("cannot open"), std::string::npos);
}
} // namespace
