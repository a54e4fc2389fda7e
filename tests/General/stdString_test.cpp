/*
 * Checks the narrow-string helpers by their return values and by the exact bytes they leave in
 * small buffers, mostly at the edges: a cut, no room for a terminator, a null argument. The tests
 * share one fixture, whose host table supplies the free function and the file slots. Two path
 * tests swap the open and close slots for recorders and then compare the names tried, the modes
 * and the closes. The recorders keep their state in static fields, so UseFakeFiles has to run
 * before anything in them is read. The last test keeps the default slots and works on a real
 * folder.
 */
#include "stdString.h"

#include "stdCore.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class stdStringTest : public testing::Test
{
protected:
    // gtest builds a new fixture, and so a new host, for each test, while the static recorder
    // fields below outlive a test.
    TestHost host;

    // File slots that only record what they were asked and find the names listed in `existing`.
    static inline std::vector<std::string> opened, modes, existing;
    // Counted so that a test can tell that a successful open was closed and that a failed one was
    // not.
    static inline int closes = 0;

    // Notes every request, found or not, before it looks for the name. The handle is the index
    // plus one, which keeps 0 for "not opened": the second name in the list gets 2. Names are
    // compared exactly, so case and separators count.
    static stdFile_t FakeOpen(const char* name, const char* mode)
    {
        opened.push_back(name);
        modes.push_back(mode);
        for (size_t i = 0; i < existing.size(); ++i)
            if (existing[i] == name) return static_cast<stdFile_t>(i + 1);
        return 0;
    }

    static int FakeClose(stdFile_t)
    {
        ++closes;
        return 0;
    }

    // Clears what an earlier test left in the static fields before the slots are replaced. Tests
    // that change `existing` or clear `opened` later do so without calling this again.
    void UseFakeFiles(std::vector<std::string> names)
    {
        opened.clear();
        modes.clear();
        existing = std::move(names);
        closes = 0;
        host.table.fileOpen = FakeOpen;
        host.table.fileClose = FakeClose;
    }

    // Blocks made by stdString_NewWide, stdString_NewNarrow and stdString_Dup go back through the
    // host's table, so they are never mixed with delete or the C library's free.
    void Free(void* block) { host.table.free(block); }
};

TEST_F(stdStringTest, FormatIsCutAndReportedNegative)
{
    char buffer[8];
    // The full text would be 17 + 3 = 20 characters; 7 of them and the terminator fill the 8
    // bytes.
    EXPECT_LT(stdString_Format(buffer, sizeof buffer, "%s%d", "twenty-characters", 123), 0);
    EXPECT_STREQ(buffer, "twenty-");

    EXPECT_EQ(stdString_Format(buffer, sizeof buffer, "%d+%d", 1, 2), 3);
    EXPECT_STREQ(buffer, "1+2");
    // Exactly filling the buffer leaves no room for the terminator: that too is a cut.
    EXPECT_LT(stdString_Format(buffer, sizeof buffer, "%s", "12345678"), 0);
    EXPECT_STREQ(buffer, "1234567");
    // Seven characters and the terminator fit exactly, so this is no cut and the length comes
    // back.
    EXPECT_EQ(stdString_Format(buffer, sizeof buffer, "%s", "1234567"), 7);

    // A format taken from data cannot reach past the arguments given.
    EXPECT_EQ(stdString_Format(buffer, sizeof buffer, "%s%n", 5), 4);
    EXPECT_STREQ(buffer, "%s%n");
    // A null buffer or a size of zero gives a negative result like a cut, with nothing written.
    EXPECT_LT(stdString_Format(static_cast<char*>(nullptr), 4, "x"), 0);
    EXPECT_LT(stdString_Format(buffer, 0, "x"), 0);
}

TEST_F(stdStringTest, SafeCopy)
{
    // Starts without a terminator, so the string comparison below holds only if the call wrote
    // one.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(stdString_SafeCopy(buffer, "abc", sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abc");
    // 0 reports the cut, but the buffer still holds a terminated "abc".
    EXPECT_EQ(stdString_SafeCopy(buffer, "abcd", sizeof buffer), 0);
    EXPECT_STREQ(buffer, "abc");
    // A null source counts as an empty text and is a success; a size of 0 is a failure, since not
    // even the terminator fits.
    EXPECT_EQ(stdString_SafeCopy(buffer, nullptr, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(stdString_SafeCopy(buffer, "a", 0), 0);
}

TEST_F(stdStringTest, NextToken)
{
    char token[16];
    const char* text = ",,abc,def";
    // The two leading commas are skipped and "abc" covers indexes 2 to 4. The result points at the
    // comma at index 5, which the next call skips in turn.
    const char* end = stdString_NextToken(text, token, sizeof token, ",");
    EXPECT_STREQ(token, "abc");
    ASSERT_EQ(end, text + 5);
    // A null result means that the text ran out, not that no token was found: "def" is still
    // delivered. A loop has to use the token before it stops on null.
    EXPECT_EQ(stdString_NextToken(end, token, sizeof token, ","), nullptr);
    EXPECT_STREQ(token, "def");

    EXPECT_EQ(stdString_NextToken("abc", token, sizeof token, ","), nullptr);
    EXPECT_STREQ(token, "abc");

    char small[3];
    const char* line = "  longword rest";
    // Only two characters fit, yet the result lies behind the whole word: 2 blanks + 8 letters =
    // 10. The rest of a cut word is therefore not taken for the next token.
    EXPECT_EQ(stdString_NextToken(line, small, sizeof small, " \t"), line + 10);
    EXPECT_STREQ(small, "lo");
    // Without a buffer the word is passed over in the same way.
    EXPECT_EQ(stdString_NextToken(line, nullptr, 0, " "), line + 10);

    // Old contents show that a text of separators alone really empties the token.
    std::strcpy(token, "stale");
    EXPECT_EQ(stdString_NextToken(",,,", token, sizeof token, ","), nullptr);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(stdString_NextToken(nullptr, token, sizeof token, ","), nullptr);
}

TEST_F(stdStringTest, QuotedToken)
{
    char token[16];
    const char* text = R"(name "the gate" rest)";
    // The opening quote is at index 5 and the closing one at 14, so the result points just behind
    // the pair.
    EXPECT_EQ(stdString_QuotedToken(text, token, sizeof token), text + 15);
    EXPECT_STREQ(token, "the gate");

    char small[4];
    EXPECT_NE(stdString_QuotedToken(text, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "the");

    // An unclosed quote and an empty pair of quotes both leave an empty token; only the returned
    // pointer tells them apart.
    EXPECT_EQ(stdString_QuotedToken(R"(only "one quote)", token, sizeof token), nullptr);
    EXPECT_STREQ(token, "");
    EXPECT_NE(stdString_QuotedToken(R"("")", token, sizeof token), nullptr);
    EXPECT_STREQ(token, "");
}

TEST_F(stdStringTest, NarrowAndWideConvertByCode)
{
    char16_t wide[8];
    // The filler shows which units a call wrote and which it left alone.
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(stdString_CharToWide(wide, "abcde", 3), 3u);
    EXPECT_EQ(std::u16string(wide, 4), u"abc#"); // n reached: no terminator
    // Here the source ends before the limit, so a terminator is written, though the count of 2
    // leaves it out.
    EXPECT_EQ(stdString_CharToWide(wide, "\xE9z", 8), 2u);
    EXPECT_EQ(std::u16string(wide), u"\x00E9z"); // bytes above 127 keep their value

    // 0x263A does not fit in a byte and becomes '?', while 0x00FF just fits and keeps its value.
    const char16_t source[] = {u'a', 0x263A, 0x00FF, 0};
    char narrow[8];
    std::memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(stdString_WideToChar(narrow, source, 8), 3u);
    EXPECT_STREQ(narrow, "a?\xFF");
    std::memset(narrow, '#', sizeof narrow);
    // The limit is reached after two characters, so the third byte keeps its filler and there is
    // no terminator.
    EXPECT_EQ(stdString_WideToChar(narrow, source, 2), 2u);
    EXPECT_EQ(narrow[2], '#');

    char16_t* copy = stdString_NewWide("h\xE9llo");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u"h\x00E9llo");
    Free(copy);
    char* back = stdString_NewNarrow(source);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, "a?\xFF");
    Free(back);
    char* dup = stdString_Dup("duplicate");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "duplicate");
    Free(dup);
    // A null source gives null and not an empty block, so there is nothing to free.
    EXPECT_EQ(stdString_Dup(nullptr), nullptr);
    EXPECT_EQ(stdString_NewWide(nullptr), nullptr);
}

TEST_F(stdStringTest, WideDelete)
{
    struct Case
    {
        const char16_t* text;
        size_t index, count;
        const char16_t* expected;
    };
    // In the first case b and c go and the tail from d moves down to index 1. An index at or
    // behind the end changes nothing.
    const Case cases[] = {
        {u"abcdef", 1, 2, u"adef"}, {u"abcd", 2, 5, u"ab"}, // runs past the end: only what is there goes
        {u"abcd", 4, 1, u"abcd"},   {u"abcd", 9, 1, u"abcd"}, {u"abcd", 0, 0, u"abcd"}, {u"abcd", 0, 4, u""},
    };
    for (const Case& c : cases)
    {
        char16_t buffer[16];
        // std::u16string::copy writes no terminator, so the next line has to.
        std::u16string(c.text).copy(buffer, 16);
        buffer[std::u16string(c.text).size()] = 0;
        stdString_WideDelete(buffer, c.index, c.count);
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.index << "," << c.count;
    }
}

TEST_F(stdStringTest, WideInsertStaysInsideItsBuffer)
{
    struct Case
    {
        const char16_t* text;
        size_t index;
        const char16_t* insert;
        const char16_t* expected;
    };
    // Every buffer holds 6 characters: at most 5 and a terminator.
    const Case cases[] = {
        {u"abc", 1, u"XY", u"aXYbc"},
        {u"abcde", 2, u"X", u"abXcd"},    // full: the tail's last character drops
        {u"abcde", 1, u"WXYZ", u"aWXYZ"}, // the whole tail drops
        {u"ab", 1, u"TOOLONGINSERT", u"aTOOL"},
        {u"ab", 7, u"X", u"abX"}, // past the end: appended, no gap
        {u"", 0, u"XY", u"XY"},
        {u"abcde", 5, u"X", u"abcde"},
    };
    for (const Case& c : cases)
    {
        // Two units more than the capacity passed to the call, so that a write past it shows up in
        // the filler.
        char16_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const std::u16string text(c.text);
        text.copy(buffer, 6);
        buffer[text.size()] = 0;
        stdString_WideInsert(buffer, 6, c.index, c.insert);
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.index;
        EXPECT_EQ(buffer[6], u'#'); // nothing written past the capacity
        // This holds for short results too. "abX" ends at index 3 and index 5 began as '#', so the
        // call itself must put a zero in the last unit.
        EXPECT_EQ(buffer[5], 0);
    }

    // A buffer whose text was never terminated is cut to its capacity first.
    char16_t full[4] = {u'a', u'b', u'c', u'd'};
    // The four letters are first cut to "abc"; X then pushes c out, because three characters and a
    // terminator are all that fit.
    stdString_WideInsert(full, 4, 0, u"X");
    EXPECT_EQ(std::u16string(full), u"Xab");
}

TEST_F(stdStringTest, ToLowerOnlyTouchesAToZ)
{
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges, so a bound that is
    // off by one shows here. The text is changed in place and has to be a writable array.
    char text[] = "MiXeD 123 \xC9[Z]@A`{";
    EXPECT_EQ(stdString_ToLower(text), text);
    EXPECT_STREQ(text, "mixed 123 \xC9[z]@a`{");
    EXPECT_EQ(stdString_ToLower(nullptr), nullptr);
}

TEST_F(stdStringTest, SameBlindFoldsOnlyAsciiLetters)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    // '@' and '`', '[' and '{', and \xc4 and \xe4 differ only in bit 0x20, as a capital and its
    // small letter do. A fold that set this bit without a range check would call them the same.
    const Case cases[] = {
        {"Sector", "sECTOR", true},  {"level.jkl", "LEVEL.JKL", true}, {"", "", true},
        {"abc", "abcd", false},      {"abcd", "abc", false},          {"a@", "a`", false}, // '@' and '`' are not letters
        {"[", "{", false},           {"\xc4", "\xe4", false},        {"Z", "z", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.same, stdString_SameBlind(c.a, c.b)) << c.a << " / " << c.b;
        // 32 is more than any of these texts, so the terminators end the comparison and both
        // functions have to agree.
        EXPECT_EQ(c.same, stdString_SameBlindField(c.a, c.b, 32)) << c.a << " / " << c.b;
    }
    // A field ends at its size: the texts agree on their first four bytes.
    const char jpeg[] = {'J', 'P', 'E', 'G', 'X'};
    EXPECT_TRUE(stdString_SameBlindField(jpeg, "jpeg", 4));
    // The shorter text ends at index 3, where the field still has 'G'. With size 5 below, it is
    // the 'X' that meets the terminator of "jpeg".
    EXPECT_FALSE(stdString_SameBlindField(jpeg, "jpe", 4));
    EXPECT_FALSE(stdString_SameBlindField(jpeg, "jpeg", 5));
}

TEST_F(stdStringTest, FileExistsOpensForReadingAndCloses)
{
    UseFakeFiles({"there.txt"});
    EXPECT_EQ(stdString_FileExists("there.txt"), 1);
    EXPECT_EQ(stdString_FileExists("missing.txt"), 0);
    EXPECT_EQ(stdString_FileExists(nullptr), 0);
    // Two modes for three calls: the null name never reached the open slot.
    EXPECT_EQ(modes, (std::vector<std::string>{"r", "r"}));
    EXPECT_EQ(closes, 1);
}

TEST_F(stdStringTest, FindFileInPathListTriesEachFolderInTurn)
{
    UseFakeFiles({"res\\sub\\a.bm", "third\\a.bm"});
    char result[64];
    const std::string longFolder(200, 'f');
    // Covers leading blanks, an empty element, a folder that already ends in a separator and a
    // folder longer than the result buffer.
    const std::string list = "  first;;res\\sub\\;" + longFolder + ";third";
    EXPECT_EQ(stdString_FindFileInPathList(result, sizeof result, "a.bm", list.c_str()), 1);
    EXPECT_STREQ(result, "res\\sub\\a.bm");
    // The blanks and the empty element are gone, no second backslash follows "sub\", and the
    // search stops at its first hit, so "third" is not tried.
    EXPECT_EQ(opened, (std::vector<std::string>{"first\\a.bm", "res\\sub\\a.bm"}));
    EXPECT_EQ(closes, 1);

    opened.clear();
    existing = {"third\\a.bm"};
    EXPECT_EQ(stdString_FindFileInPathList(result, sizeof result, "a.bm", list.c_str()), 1);
    EXPECT_STREQ(result, "third\\a.bm");
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[2], longFolder + "\\a.bm"); // a long element is tried whole, never cut

    // A failed search empties the result, so the name found before does not linger.
    EXPECT_EQ(stdString_FindFileInPathList(result, sizeof result, "b.bm", list.c_str()), 0);
    EXPECT_STREQ(result, "");
    // Found, but the full name does not fit: a cut name would name another file.
    char tiny[6];
    // "third\a.bm" needs 10 characters and a terminator, and the buffer has 6.
    EXPECT_EQ(stdString_FindFileInPathList(tiny, sizeof tiny, "a.bm", "third"), 0);
    EXPECT_STREQ(tiny, "");
}

TEST_F(stdStringTest, FindFileInPathListThroughTheDefaultFileSlots)
{
    TestFolder scratch;
    const std::filesystem::path folder = scratch.Path("found");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "found.txt") << "x";

    char result[512];
    // The first folder does not exist, so the search has to go on after a real open that fails.
    const std::string list = "nowhere_at_all;" + folder.string();
    EXPECT_EQ(stdString_FindFileInPathList(result, sizeof result, "found.txt", list.c_str()), 1);
    // The name is joined with a backslash whatever separator the folder itself uses, and the
    // default open slot must find the file under that mixed name.
    EXPECT_EQ(std::string(result), folder.string() + "\\found.txt");
    EXPECT_EQ(stdString_FileExists(result), 1);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(stdString_FileExists(result), 0);
}

} // namespace
