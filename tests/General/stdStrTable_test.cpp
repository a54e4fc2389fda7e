/*
 * Loads small string table files and checks the return value, the stored entries, the lookups and
 * the exact messages. Load fills the fixture's single table and hands back the path, from which a
 * test rebuilds the message it expects in TestHost::errors. That text gathers across loads, so
 * tests that compare it whole after several loads clear it first. TearDown frees the table and
 * checks that no memory pool is left, which covers failed loads as well.
 */
#include "stdStrTable.h"

#include "stdMemory.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
std::string Fixture(const char* name)
{
    // Without the variable the path is relative, so the tests must then run from the directory
    // that holds tests/fixtures.
    const char* root = std::getenv("OZ_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/stdStrTable/" + name;
}

std::u16string Text(const tStrTable& table, const char* key)
{
    // A null result becomes a visible marker, which keeps a missing key apart from a key with an
    // empty text and avoids building a string from null.
    const char16_t* text = stdStrTable_GetString(&table, key);
    return text ? std::u16string(text) : u"<missing>";
}

int Number(const tStrTable& table, const char* key)
{
    // Reads the entries directly, as a line that was not understood leaves an entry with a null
    // key, which has to be passed over. The first match wins.
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].key && std::string(table.entries[i].key) == key) return table.entries[i].number;
    return -999;
}

class StrTableTest : public ::testing::Test
{
protected:
    TestHost host;
    // Starts zeroed, so its tag is 0 and freeing it does nothing even if a test never loads a
    // file.
    tStrTable table{};

    void TearDown() override
    {
        // Also runs after tests that freed the table themselves; the cleared tag turns the second
        // call into a no-op.
        stdStrTable_Free(&table);
        EXPECT_EQ(table.tag, 0u);
        EXPECT_EQ(stdMemory_LivePools(), 0) << "the table left blocks behind";
    }

    // The fixture's path as the loader's messages show it.
    std::string Load(const char* name, int expected)
    {
        const std::string path = Fixture(name);
        EXPECT_EQ(stdStrTable_Load(&table, path.c_str()), expected) << name << "\n" << TestHost::errors;
        return path;
    }
};

TEST_F(StrTableTest, LoadsEveryFormOfEntryLine)
{
    Load("good.uni", 1);
    EXPECT_EQ(table.tag, STDSTRTABLE_TAG);
    ASSERT_EQ(table.count, 8);
    EXPECT_EQ(TestHost::errors, "");

    struct Case
    {
        const char* key;
        int number;
        std::u16string text;
    };
    const Case cases[] = {
        {"GUI_OK", 1, u"OK"},
        {"GUI_CANCEL", 2, u"Cancel"}, // what follows the text is ignored
        {"ERR_SPACED", -17, u"Leading blanks and a negative number"},
        {"NO_TEXT", 5, u""}, // key and number without a text
        {"", 0, u"stored under the empty key"},
        {"GUI_QUOTE", 3, u"He said "}, // no escapes: the text ends at the next quote
        {"HUD_PERCENT", 4, u"100%s %d%%"},
        {"GUI_EMPTY_TEXT", 6, u""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(table, c.key), c.text) << c.key;
        EXPECT_EQ(Number(table, c.key), c.number) << c.key;
    }
    EXPECT_EQ(stdStrTable_GetString(&table, "gui_ok"), nullptr) << "keys compare exactly";
    EXPECT_EQ(stdStrTable_GetString(&table, "MISSING"), nullptr);
    EXPECT_EQ(stdStrTable_GetString(&table, nullptr), nullptr);
    EXPECT_EQ(stdStrTable_GetString(nullptr, "GUI_OK"), nullptr);
    EXPECT_EQ(std::u16string(stdStrTable_GetStringOrKey(&table, "GUI_OK")), u"OK");
}

TEST_F(StrTableTest, MissingKeyComesBackAsItselfCutTo63)
{
    Load("good.uni", 1);
    // Seven characters over the limit, so the tail is dropped, while the 8 characters of ERR_NOPE
    // come back whole.
    const std::string key(70, 'K');
    EXPECT_EQ(std::u16string(stdStrTable_GetStringOrKey(&table, key.c_str())), std::u16string(63, u'K'));
    EXPECT_EQ(std::u16string(stdStrTable_GetStringOrKey(&table, "ERR_NOPE")), u"ERR_NOPE");
    EXPECT_EQ(std::u16string(stdStrTable_GetStringOrKey(&table, nullptr)), u"");
}

TEST_F(StrTableTest, TextsAreWidenedByteByByteAndLineEndsDoNotMatter)
{
    Load("latin.uni", 1);
    // One byte 0xE9 becomes the one unit 0x00E9. Decoding as UTF-8 would not give this, and
    // widening through a signed char would give 0xFFE9.
    EXPECT_EQ(Text(table, "LATIN"), u"caf\u00e9");
    // Empties the table between the loads, so the second one starts from an untagged table.
    stdStrTable_Free(&table);

    Load("crlf.uni", 1);
    EXPECT_EQ(Text(table, "CRLF_ONE"), u"one");
    EXPECT_EQ(Text(table, "CRLF_TWO"), u"two");
}

TEST_F(StrTableTest, BadHeadersAreRefusedWithTheHeaderMessage)
{
    // A negative or absurd count is damage and is refused like any other bad header, without
    // asking for memory.
    for (const char* name :
         {"lowercase_header.uni", "negative_count.uni", "absurd_count.uni", "no_header.uni"})
    {
        TestHost::Clear();
        const std::string path = Load(name, 0);
        // Compared whole, so exactly one message is allowed, and without the source file prefix
        // that the duplicate key report carries.
        EXPECT_EQ(TestHost::errors, "Bad 'MSG n' line in string table file '" + path + "'\n") << name;
        EXPECT_EQ(table.tag, 0u) << name;
        EXPECT_EQ(table.count, 0) << name;
        EXPECT_EQ(stdStrTable_GetString(&table, "A"), nullptr);
    }
}

TEST_F(StrTableTest, MissingFileFailsQuietly)
{
    Load("absent.uni", 0);
    // A file that cannot be found also returns 0; only the absence of a message sets it apart from
    // a bad header.
    EXPECT_EQ(TestHost::errors, "");
    EXPECT_EQ(table.tag, 0u);
}

TEST_F(StrTableTest, EmptyTableHasNoStrings)
{
    Load("zero.uni", 1);
    EXPECT_EQ(table.tag, STDSTRTABLE_TAG);
    // The empty key is a legal key, as good.uni shows, so it must not match by accident in a table
    // without entries.
    EXPECT_EQ(stdStrTable_GetString(&table, ""), nullptr);
    EXPECT_EQ(std::u16string(stdStrTable_GetStringOrKey(&table, "GUI_OK")), u"GUI_OK");
}

TEST_F(StrTableTest, DuplicateKeyKeepsTheFirstAndIsReportedOnce)
{
    const std::string path = Load("duplicate.uni", 1);
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(Text(table, "DUP"), u"first");
    EXPECT_EQ(Text(table, "OTHER"), u"other");
    const std::string message =
        "The key 'DUP' is in the string table '" + path + "' more than once.\n   >>>\"DUP\" 3 \"second\"\n";
    ASSERT_NE(TestHost::errors.find(message), std::string::npos) << TestHost::errors;
    // The first and the last occurrence are at the same position, so the message is there exactly
    // once.
    EXPECT_EQ(TestHost::errors.find(message), TestHost::errors.rfind(message));
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(TestHost::errors.rfind("stdStrTable.cpp(", 0), 0u) << "reported with the source file and line";
}

TEST_F(StrTableTest, EarlyEndsKeepWhatWasRead)
{
    struct Case
    {
        const char* file;
        int count;
        std::string message; // the path is inserted after its first part
        std::string after;
    };
    // The three ways a count can disagree with the file: END comes too soon, the file stops
    // without it, or the announced lines are read and no END follows.
    const Case cases[] = {
        {"premature_end.uni", 2, "Premature 'END' found after only 2 lines in '",
         "'.  Check number in 'MSG xxx' header.\n"},
        {"truncated.uni", 2, "Premature end of file after only 2 lines in '",
         "'.  Check number in 'MSG xxx' header.\n"},
        {"missing_end.uni", 1, "'END' not found in '", "'.  Enlarge number in 'MSG xxx' header.\n"},
    };
    for (const Case& c : cases)
    {
        TestHost::Clear();
        const std::string path = Load(c.file, 0);
        EXPECT_EQ(table.tag, STDSTRTABLE_TAG) << c.file << ": usable after a late error";
        // The count drops to the entries actually read, so loops over the table do not run into
        // unfilled ones.
        EXPECT_EQ(table.count, c.count) << c.file;
        EXPECT_EQ(Text(table, "ONE"), u"one") << c.file;
        EXPECT_EQ(TestHost::errors, c.message + path + c.after) << c.file;
        // Unlike a refused header, a late error returns 0 with a tagged table that still owns its
        // memory, so a failed load has to be freed too.
        stdStrTable_Free(&table);
    }
    TestHost::Clear();
    Load("truncated.uni", 0);
    EXPECT_EQ(Text(table, "TWO"), u"two");
}

TEST_F(StrTableTest, LinesNotUnderstoodAreReportedAndSkipped)
{
    const std::string path = Load("unparsable.uni", 1);
    EXPECT_EQ(table.count, 4);
    // A rejected line keeps its place in the table with a null key, so FINE is entry 3 and the
    // load still returns 1.
    EXPECT_EQ(table.entries[0].key, nullptr);
    EXPECT_EQ(table.entries[1].key, nullptr);
    EXPECT_EQ(table.entries[2].key, nullptr);
    EXPECT_EQ(Text(table, "FINE"), u"fine");
    EXPECT_EQ(Number(table, "FINE"), 7);
    EXPECT_EQ(stdStrTable_GetString(&table, "KEY_ONLY"), nullptr);
    // The report shows the line as it stands in the file, trailing blanks included.
    for (const char* line : {"No quotes here", "\"KEY_ONLY\"", "\"KEY_BLANK\"   "})
    {
        const std::string message =
            "Cannot understand this line in string table '" + path + "'.\n   >>> " + line + "\n";
        EXPECT_NE(TestHost::errors.find(message), std::string::npos) << line << "\n" << TestHost::errors;
    }
}

TEST_F(StrTableTest, OnlyTheStartOfALongLineIsLookedAt)
{
    Load("long_lines.uni", 1);
    EXPECT_EQ(table.count, 3);
    // The key and number were complete before the cut, so the entry is kept with an empty text; a
    // key that is cut itself leaves only a null key.
    EXPECT_EQ(Text(table, "LONG_TEXT"), u"") << "the text's closing quote was past the part looked at";
    EXPECT_EQ(Number(table, "LONG_TEXT"), 1);
    EXPECT_EQ(table.entries[1].key, nullptr) << "the key's closing quote was past it too";
    // If the tail of a long line were read as a line of its own, it would use up an entry and
    // AFTER would not fit in the count of 3.
    EXPECT_EQ(Text(table, "AFTER"), std::u16string(240, u'y')) << "the rest of a long line is skipped";
    EXPECT_NE(TestHost::errors.find("Cannot understand"), std::string::npos);
}

TEST_F(StrTableTest, FreeIgnoresUntaggedTables)
{
    tStrTable other{};
    stdStrTable_Free(&other);
    stdStrTable_Free(nullptr);
    Load("good.uni", 1);
    stdStrTable_Free(&table);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.tag, 0u);
    // A table already freed has tag 0 and is ignored like one that was never loaded.
    stdStrTable_Free(&table);
}
} // namespace
