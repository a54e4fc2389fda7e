/*
 * Exercises a configuration reader whose current line, tokens and line number are globals. Opening
 * a file while another is open saves these and closing it restores them, so each successful open
 * needs its own close. Reading a line skips comments and joins continued lines, and parsing then
 * splits the text in place into keys and values. Raw reads work on the same open file, while
 * output goes through a separate file, one at a time. After each test the fixture closes what is
 * still open and checks that no saved reader or memory pool remains.
 */
#include "stdConffile.h"

#include "stdMemory.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Without OZ_FIXTURES the path is relative, so the tests must then be started from the folder that
// contains tests/fixtures.
std::string Fixture(const char* name)
{
    const char* root = std::getenv("OZ_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/stdConffile/" + name;
}

// The current tokens as "key=value" texts ("key" alone when both are the same text).
std::vector<std::string> Tokens()
{
    std::vector<std::string> tokens;
    for (int i = 0; i < stdConffile_args.count; ++i)
    {
        const tConffileArg& arg = stdConffile_args.args[i];
        // Compares pointers, not text: a token without "=" has one string serving as both key and
        // value. A token "a=a" would still print in full, and a lone "=" prints as "=" because
        // both its parts are empty.
        if (arg.key == arg.value)
            tokens.push_back(arg.key);
        else
            tokens.push_back(std::string(arg.key) + "=" + arg.value);
    }
    return tokens;
}

// Each test gets a fresh TestHost, and no reader may leak into the next test, since the reader's
// state is global.
class ConffileTest : public ::testing::Test
{
protected:
    TestHost host;

    void TearDown() override
    {
        // A failed ASSERT leaves a test early with files still open. The line is checked as well
        // as the handle because the pseudo-file "none" has handle 0 and would otherwise end the
        // loop too soon.
        while (stdConffile_GetFileHandle() || stdConffile_line)
            stdConffile_Close();
        stdConffile_CloseWrite();
        EXPECT_EQ(stdConffile_GetDepth(), 0);
        // Checked only after everything is closed, since open readers may rightly hold memory.
        EXPECT_EQ(stdMemory_LivePools(), 0) << "the reader left blocks behind";
    }
};

TEST_F(ConffileTest, ReadsTokensLineByLineAsTheFormatSays)
{
    ASSERT_EQ(stdConffile_Open(Fixture("tokens.txt").c_str()), 1);
    struct Expected
    {
        int lineNumber;
        std::vector<std::string> tokens;
    };
    const Expected expected[] = {
        {4, {"name=value", "other"}},       // comments and the empty line are skipped but counted
        {5, {"a", "=", "b"}},               // a lone "=" is an empty key with an empty value
        {6, {"text"}},                      // cut at "#"
        {8, {"joined", "second"}},          // the backslash continues the line
        {9, {"tab", "separated", "comma"}}, // tabs and commas separate too
        {10, {"last"}},                     // the last line has no line feed
    };
    for (const Expected& e : expected)
    {
        ASSERT_EQ(stdConffile_ReadArgs(), 1) << "line " << e.lineNumber;
        EXPECT_EQ(stdConffile_lineNumber, e.lineNumber);
        EXPECT_EQ(Tokens(), e.tokens);
    }
    EXPECT_EQ(stdConffile_ReadArgs(), 0);
    EXPECT_STREQ(stdConffile_line, "last") << "the line buffer keeps the last line read";
    stdConffile_Close();
    EXPECT_EQ(stdConffile_line, nullptr);
}

TEST_F(ConffileTest, ReadLineGivesTheLoweredLineWithoutItsEnd)
{
    ASSERT_EQ(stdConffile_Open(Fixture("tokens.txt").c_str()), 1);
    // The same file seen before parsing: separators and a lone "=" are still in the text, and the
    // space before a removed "#" note stays at the end of "text ".
    const char* lines[] = {"name=value  other",    "a = b", "text ", "joined second",
                           "tab\tseparated,comma", "last"};
    for (const char* line : lines)
    {
        ASSERT_EQ(stdConffile_ReadLine(), 1);
        EXPECT_STREQ(stdConffile_line, line);
    }
    EXPECT_EQ(stdConffile_ReadLine(), 0);
    stdConffile_Close();
}

TEST_F(ConffileTest, ParseArgsSplitsInPlace)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Runs of separators yield no empty tokens, and a text of separators alone yields none at all.
    // "key=" differs from "key": its value is an empty string, not the key again.
    const Case cases[] = {
        {"Name=Value  Other", {"Name=Value", "Other"}}, // only file lines are lowercased
        {"k=v=w", {"k=v=w"}},                           // cut at the first "=" only
        {",, a ,\t\r\nb,,", {"a", "b"}},
        {"key=", {"key="}},
        {"", {}},
        {" \t,", {}},
    };
    for (const Case& c : cases)
    {
        // Parsing writes into its argument, so the literal is first copied to memory that may be
        // changed.
        std::string text = c.text;
        EXPECT_EQ(stdConffile_ParseArgs(text.data()), static_cast<int>(c.tokens.size())) << c.text;
        EXPECT_EQ(Tokens(), c.tokens) << c.text;
    }
    std::string split = "k=v=w";
    stdConffile_ParseArgs(split.data());
    // Tokens() would print "k=v=w" wherever the cut fell, so key and value are checked one by one.
    EXPECT_STREQ(stdConffile_args.args[0].key, "k");
    EXPECT_STREQ(stdConffile_args.args[0].value, "v=w");
    EXPECT_EQ(stdConffile_ParseArgs(nullptr), 0);
}

TEST_F(ConffileTest, NestedFileBringsTheOuterTokensBackExactly)
{
    ASSERT_EQ(stdConffile_Open(Fixture("outer.txt").c_str()), 1);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    // Copies the token pointers, not their text. The checks at the end therefore prove that the
    // outer line kept its own buffer, not merely that equal text came back.
    const tConffileArgs before = stdConffile_args;
    char* const lineBefore = stdConffile_line;
    const stdFile_t handleBefore = stdConffile_GetFileHandle();

    ASSERT_EQ(stdConffile_Open(Fixture("inner.txt").c_str()), 1);
    // Depth counts the readers saved below the current one, so a single open file has depth 0 and
    // a second one makes it 1.
    EXPECT_EQ(stdConffile_GetDepth(), 1);
    EXPECT_EQ(stdConffile_lineNumber, 0);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"inner", "first"}));
    EXPECT_EQ(stdConffile_lineNumber, 2);

    // The pseudo-file "none" nests like a file and has nothing in it.
    ASSERT_EQ(stdConffile_Open("none"), 1);
    // With handle 0, code that uses the handle alone cannot tell "none" from having no file open.
    EXPECT_EQ(stdConffile_GetFileHandle(), 0);
    EXPECT_EQ(stdConffile_ReadArgs(), 0);
    EXPECT_EQ(stdConffile_ReadLine(), 0);
    char byte;
    EXPECT_EQ(stdConffile_Read(&byte, 1), 0);
    stdConffile_Close();
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"inner", "first"}));

    // A missing file leaves the current one exactly as it was.
    EXPECT_EQ(stdConffile_Open(Fixture("no-such-file.txt").c_str()), 0);
    // A failed open must not leave a saved level behind, or the next close would restore the wrong
    // reader.
    EXPECT_EQ(stdConffile_GetDepth(), 1);
    EXPECT_EQ(stdConffile_lineNumber, 2);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"inner", "second"}));
    stdConffile_Close();

    EXPECT_EQ(stdConffile_GetDepth(), 0);
    // The address is compared, so pointers that callers took into the outer line are still good
    // after the nested file is closed.
    EXPECT_EQ(stdConffile_line, lineBefore);
    EXPECT_EQ(stdConffile_GetFileHandle(), handleBefore);
    EXPECT_EQ(stdConffile_lineNumber, 2);
    ASSERT_EQ(stdConffile_args.count, before.count);
    for (int i = 0; i < before.count; ++i)
    {
        EXPECT_EQ(stdConffile_args.args[i].key, before.args[i].key);
        EXPECT_EQ(stdConffile_args.args[i].value, before.args[i].value);
    }
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"outer", "two=2"}));
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"outer", "three"}));
    stdConffile_Close();
}

TEST_F(ConffileTest, TwentySavedReadersAtMost)
{
    const std::string name = Fixture("outer.txt");
    // The first file and 20 saved below the innermost: 21 open at once.
    for (int i = 0; i <= STDCONFFILE_MAX_DEPTH; ++i)
    {
        ASSERT_EQ(stdConffile_Open(name.c_str()), 1) << "open " << i;
        // Reader i reads i % 3 + 1 lines, so neighbouring readers stop at different places and a
        // mix-up would show while unwinding.
        for (int line = 0; line <= i % 3; ++line)
            stdConffile_ReadArgs();
    }
    EXPECT_EQ(stdConffile_GetDepth(), STDCONFFILE_MAX_DEPTH);
    const int lineNumber = stdConffile_lineNumber;
    const stdFile_t handle = stdConffile_GetFileHandle();
    EXPECT_EQ(stdConffile_Open(name.c_str()), 0);
    // The pseudo-file takes a saved level like a real file, so it is refused at the limit too.
    EXPECT_EQ(stdConffile_Open("none"), 0);
    EXPECT_EQ(stdConffile_lineNumber, lineNumber);
    // The refused opens must leave the innermost reader as it was, because the unwinding below
    // starts from it.
    EXPECT_EQ(stdConffile_GetFileHandle(), handle);

    // Unwinding gives every reader back its own place in the file.
    for (int i = STDCONFFILE_MAX_DEPTH; i >= 0; --i)
    {
        EXPECT_EQ(stdConffile_lineNumber, i % 3 + 1) << "reader " << i;
        stdConffile_Close();
    }
    EXPECT_EQ(stdConffile_line, nullptr);
}

TEST_F(ConffileTest, OverLongLinesCommentsAndTokenCounts)
{
    ASSERT_EQ(stdConffile_Open(Fixture("overlong.txt").c_str()), 1);

    // A line longer than the buffer comes in pieces; the pieces are one physical line.
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    // One byte of the buffer goes to the terminator, so the first piece holds
    // STDCONFFILE_LINE_SIZE - 1 characters and the second the rest of the 1500.
    EXPECT_EQ(std::string(stdConffile_line), std::string(STDCONFFILE_LINE_SIZE - 1, 'x'));
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    EXPECT_EQ(std::string(stdConffile_line), std::string(1500 - (STDCONFFILE_LINE_SIZE - 1), 'x'));
    // Still 1 after two reads: the number moves on with line feeds, not with calls.
    EXPECT_EQ(stdConffile_lineNumber, 1);

    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"after", "long"}));

    // The tail of a long comment, or of a long note after "#", is never taken for data.
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"after", "comment"}));
    EXPECT_EQ(stdConffile_lineNumber, 4);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"key"}));
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"after", "note"}));

    // Tokens past the 128th are ignored.
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    // Surplus tokens do not make the read fail, so a full count is the only sign that some may
    // have been dropped.
    ASSERT_EQ(stdConffile_args.count, STDCONFFILE_MAX_ARGS);
    EXPECT_STREQ(stdConffile_args.args[0].key, "t0");
    EXPECT_STREQ(stdConffile_args.args[STDCONFFILE_MAX_ARGS - 1].key, "t127");
    EXPECT_EQ(stdConffile_lineNumber, 7);
    EXPECT_EQ(stdConffile_ReadArgs(), 0);
    stdConffile_Close();
}

TEST_F(ConffileTest, CarriageReturnsAndAContinuationAtTheEnd)
{
    // Binary mode rules out any translation by the C library, so the reader itself has to strip
    // the carriage returns.
    ASSERT_EQ(stdConffile_OpenMode(Fixture("crlf.txt").c_str(), "rb"), 1);
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    EXPECT_STREQ(stdConffile_line, "key=value");
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    // A carriage return must not hide the continuation or remain in the middle of the joined line.
    EXPECT_STREQ(stdConffile_line, "continued line");
    ASSERT_EQ(stdConffile_ReadLine(), 1);
    EXPECT_STREQ(stdConffile_line, "end");
    EXPECT_EQ(stdConffile_lineNumber, 5);
    EXPECT_EQ(stdConffile_ReadLine(), 0);
    stdConffile_Close();

    // A continued last line is still returned when the file ends instead of going on.
    ASSERT_EQ(stdConffile_Open(Fixture("continued_eof.txt").c_str()), 1);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    ASSERT_EQ(stdConffile_ReadArgs(), 1);
    // The file ends where the continuation should follow. The text read so far is returned once,
    // and only the next call reports the end.
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"unfinished"}));
    EXPECT_EQ(stdConffile_ReadArgs(), 0);
    stdConffile_Close();
}

TEST_F(ConffileTest, RawReadsCountWholeRequestsOnly)
{
    ASSERT_EQ(stdConffile_OpenMode(Fixture("raw.bin").c_str(), "rb"), 1);
    EXPECT_NE(stdConffile_GetFileHandle(), 0);
    char bytes[4] = {};
    // Returns 1 for a complete request, not the number of bytes read.
    EXPECT_EQ(stdConffile_Read(bytes, 3), 1);
    EXPECT_EQ(std::string(bytes, 3), "RAW");
    EXPECT_EQ(stdConffile_Read(bytes, 2), 0) << "only one byte was left";
    EXPECT_EQ(stdConffile_Read(nullptr, 1), 0);
    stdConffile_Close();
    EXPECT_EQ(stdConffile_Read(bytes, 1), 0) << "no file open";
    EXPECT_EQ(stdConffile_ReadLine(), 0);
    EXPECT_EQ(stdConffile_ReadArgs(), 0);
    stdConffile_Close(); // nothing open: nothing happens
}

TEST_F(ConffileTest, CountsAreBelievedOnlyWhenTheirRecordsFitInTheRestOfTheFile)
{
    ASSERT_EQ(stdConffile_OpenMode(Fixture("raw.bin").c_str(), "rb"), 1); // "RAW" and one more byte
    // The count starts at the current reading position, so it shrinks with every read.
    EXPECT_EQ(stdConffile_BytesLeft(), 4u);
    // Two records of 2 bytes need exactly the 4 that are left, while three need 6. Checking a
    // count from a file this way keeps a damaged one from causing a huge allocation.
    EXPECT_EQ(stdConffile_CountFits(2, 2), 1);
    EXPECT_EQ(stdConffile_CountFits(3, 2), 0);
    EXPECT_EQ(stdConffile_CountFits(4, 0), 1) << "a record takes at least a byte";
    EXPECT_EQ(stdConffile_CountFits(5, 0), 0);
    // No records fit whatever their size, but a negative count is refused.
    EXPECT_EQ(stdConffile_CountFits(0, 100), 1);
    EXPECT_EQ(stdConffile_CountFits(-1, 1), 0);
    char bytes[3];
    ASSERT_EQ(stdConffile_Read(bytes, 3), 1);
    EXPECT_EQ(stdConffile_BytesLeft(), 1u);
    EXPECT_EQ(stdConffile_Read(bytes, 1), 1) << "asking for the size kept the reading position";
    EXPECT_EQ(stdConffile_BytesLeft(), 0u);
    stdConffile_Close();
    // With no file open nothing is left, so even one record of one byte does not fit.
    EXPECT_EQ(stdConffile_BytesLeft(), 0u);
    EXPECT_EQ(stdConffile_CountFits(1, 1), 0);
}

TEST_F(ConffileTest, OutputFileWritesWholeTexts)
{
    TestFolder folder;
    const fs::path path = folder.Path("out.txt");
    // With no output file the name is a fixed text rather than null, so it can go straight into a
    // message.
    EXPECT_STREQ(stdConffile_GetWriteName(), "NOT_OPEN");
    EXPECT_EQ(stdConffile_WriteString("lost"), 0) << "no output file";
    EXPECT_EQ(stdConffile_Printf("%d", 1), 0);

    ASSERT_EQ(stdConffile_OpenWrite(path.c_str()), 1);
    EXPECT_STREQ(stdConffile_GetWriteName(), path.c_str());
    // The refused second open leaves the first file in use; the writes that follow still land in
    // it.
    EXPECT_EQ(stdConffile_OpenWrite(path.c_str()), 0) << "one output file at a time";
    EXPECT_EQ(stdConffile_WriteString("header\n"), 1);
    EXPECT_EQ(stdConffile_WriteString(nullptr), 0);
    EXPECT_EQ(stdConffile_Write("abc", 3), 1);
    EXPECT_EQ(stdConffile_Write(nullptr, 3), 0);
    EXPECT_EQ(stdConffile_Printf("\n%s=%d %.2f\n", "speed", 12, 0.5), 1);
    const std::string longText(3000, 'z');
    // The std::string is passed as it is, which C's printf could not take, and its 3000 characters
    // must come out uncut.
    EXPECT_EQ(stdConffile_Printf("%s\n", longText), 1);
    EXPECT_EQ(stdConffile_Printf(nullptr), 0);
    // A conversion without its argument prints as it stands rather than reading one.
    EXPECT_EQ(stdConffile_Printf("%d%s\n"), 1);
    stdConffile_CloseWrite();
    EXPECT_STREQ(stdConffile_GetWriteName(), "NOT_OPEN");
    // Closing with no output file open does nothing.
    stdConffile_CloseWrite();

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The whole content is compared, so a refused call that still wrote something, such as "lost"
    // or a null text, would show up here.
    EXPECT_EQ(text.str(), "header\nabc\nspeed=12 0.50\n" + longText + "\n%d%s\n");
}

// A file deep in folders is written and read under its whole name; a name longer than any Linux path
// is refused with a message, never cut (a cut name would be another file).
TEST_F(ConffileTest, LongNamesAreKeptWholeOrRefused)
{
    TestFolder folder;
    // Three folder names of 100 characters push the path beyond 300, enough to expose a name
    // buffer of 256 bytes.
    const fs::path deep =
        fs::path(folder.Path()) / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
    fs::create_directories(deep);
    const std::string path = (deep / "out.txt").string();
    ASSERT_GT(path.size(), 300u);
    ASSERT_EQ(stdConffile_OpenWrite(path.c_str()), 1);
    EXPECT_EQ(std::string(stdConffile_GetWriteName()), path);
    EXPECT_EQ(stdConffile_WriteString("deep=1\n"), 1);
    stdConffile_CloseWrite();
    ASSERT_EQ(stdConffile_Open(path.c_str()), 1);
    // The reader keeps the full name too, so messages that quote it point to the right file.
    EXPECT_EQ(std::string(stdConffile_GetFileName()), path);
    stdConffile_Close();

    // The last part alone has STDCONFFILE_NAME_SIZE characters, which leaves no room for a
    // terminator however short the folder's path is.
    const std::string tooLong = folder.Path() + "/" + std::string(STDCONFFILE_NAME_SIZE, 'n');
    EXPECT_EQ(stdConffile_OpenWrite(tooLong.c_str()), 0);
    EXPECT_EQ(stdConffile_Open(tooLong.c_str()), 0);
    EXPECT_NE(TestHost::errors.find("A file name longer than 4095 characters is refused"), std::string::npos)
        << TestHost::errors;
}
} // namespace
