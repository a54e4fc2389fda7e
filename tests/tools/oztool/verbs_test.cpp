// The command-line rule every oztool verb shares: --help answers with the usage, a missing argument
// or an option-like word where a name belongs is refused with it, and nothing is written either way.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class VerbRuleTest : public ToolTest
{
protected:
    // The scratch folder holds only the tool's own output files.
    std::vector<std::string> Written() const
    {
        // Lists what a run left in scratch besides RunTool's three output files; those names must
        // match the ones in runTool.h. The user data folder RunTool sets also lies inside scratch,
        // so a verb that created it would show up here.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch))
        {
            const std::string name = entry.path().filename().string();
            if (name != "tool.out" && name != "tool.err" && name != "tool.code") names.push_back(name);
        }
        return names;
    }
};

// Both loops below run over this list. A verb added here must answer --help with exit code 0,
// refuse a call without arguments, and begin its usage line with exactly this name.
const char* const VERBS[] = {"gob", "uni", "cmp", "mat", "cog", "image", "bm", "sft", "world", "par", "model", "key", "spr", "pup", "wav", "snd", "level", "picture", "game"};

TEST_F(VerbRuleTest, HelpAnywhereShowsTheUsageAndWritesNothing)
{
    for (const char* verb : VERBS)
    {
        SCOPED_TRACE(verb);
        const ToolRun run = RunTool(scratch, {verb, "--help"});
        EXPECT_EQ(run.exitCode, 0);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // blank after the verb keeps a longer name from passing for it.
        EXPECT_EQ(run.out.rfind(std::string("usage: oztool ") + verb + " ", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // Help is asked for in different places: right after the subcommand, after a complete option,
    // where --material expects its value, and before or after a file name. It has to win over the
    // missing or half-given arguments around it.
    const std::vector<std::vector<std::string>> deeper = {
        {"world", "box", "--help"},
        {"world", "box", "--rooms", "2", "-h"},
        {"world", "box", "--material", "--help"},
        {"gob", "pack", "--help", "out.gob"},
        {"bm", "make", "--help"},
        {"sft", "make", "out.sft", "--help"},
        {"cmp", "make", "--builtin", "--help"},
        {"image", "convert", "--help", "x.bmp"},
    };
    for (const auto& args : deeper)
    {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolRun run = RunTool(scratch, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find("usage: oztool " + args[0]), std::string::npos) << run.out;
    }
    // Nothing is removed between runs, so one look at the end catches a file left by an earlier
    // call.
    EXPECT_TRUE(Written().empty());
}

TEST_F(VerbRuleTest, MissingArgumentsAndOptionLikeNamesAreRefusedWithTheUsage)
{
    for (const char* verb : VERBS)
    {
        SCOPED_TRACE(verb);
        const ToolRun run = RunTool(scratch, {verb});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(std::string("usage: oztool ") + verb + " "), std::string::npos) << run.err;
    }
    struct Case
    {
        // The words after the tool's name, and a text that standard error must contain.
        std::vector<std::string> args;
        const char* message;
    };
    // The order of arguments matters and differs by verb: "world box" takes its options before the
    // file name, while "bm make" and "sft make" want the output name first. An option-like word
    // does not count as a value either, so "--fade --builtin" reports that --fade has none.
    const Case cases[] = {
        {{"world", "box", "--rooms"}, "--rooms needs 1 value"},
        {{"world", "box", "--size", "4", "4"}, "--size needs 3 values"},
        {{"world", "box", "--rooms", "2", "--verbose", "out.ozl"}, "'--verbose' is not an option of 'world'"},
        {{"world", "box", "out.ozl", "--rooms", "2"}, "usage: oztool world box"},
        {{"world", "check", "-path"}, "-path needs 1 value"},
        {{"gob", "list", "-x"}, "'-x' is not an option of 'gob'"},
        {{"bm", "make", "--key", "3", "pic.txt"}, "usage: oztool bm make"},
        {{"bm", "make", "out.bm", "--pos", "1"}, "--pos needs 2 values"},
        {{"sft", "make", "--ink", "3", "out.sft"}, "usage: oztool sft make"},
        {{"cmp", "make", "--fade", "--builtin", "out.cmp"}, "--fade needs 1 value"},
        {{"mat", "dump"}, "usage: oztool mat make"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const ToolRun run = RunTool(scratch, c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(Written().empty());
}

TEST_F(VerbRuleTest, NegativeNumbersAreValuesNotOptions)
{
    // The bare file names below work because RunTool changes into scratch, where Put writes.
    Put("dot.txt", "legend . 0\npixels\n.\n");
    // -3 and -4 start with a dash just as the refused -x does, but --pos must take them as its two
    // values and leave dot.txt as the picture.
    const ToolRun run = RunTool(scratch, {"bm", "make", "dot.bm", "--pos", "-3", "-4", "dot.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Reading the file back shows that the signs were stored, not merely accepted on the command
    // line.
    EXPECT_NE(RunTool(scratch, {"bm", "dump", "dot.bm"}).out.find("position -3 -4"), std::string::npos);
}
} // namespace
