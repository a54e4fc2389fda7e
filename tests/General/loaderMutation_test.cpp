// The general library's readers of outside input fed damaged copies of good files: text data files,
// GOB archives and string tables. Each copy must be read or refused cleanly, and what a reader hands
// over as read must be whole: tokens inside the line buffer, archive members that read back exactly the
// bytes the directory promises, string tables whose every key finds its text.

#include "stdConffile.h"
#include "stdGob.h"
#include "stdStrTable.h"

#include "support/mutation.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using mutation::Mutant;

std::string FixtureText(const std::string& name)
{
    const char* root = std::getenv("OZ_FIXTURES");
    std::ifstream in(std::string(root ? root : "tests/fixtures") + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoaderMutation : public ::testing::Test
{
protected:
    TestHost host;
    mutation::CountingAllocator counting{&host.table};
    TestFolder folder;

    std::string Save(const std::string& name, const std::string& bytes)
    {
        folder.Write(name, bytes);
        return folder.Path(name);
    }
};

// Reads every token line of the open file, checking what the reader promises of each: a terminated
// line that fits its buffer, lower case, at most 128 tokens, each inside the line. Gives the lines.
int ReadWholeFile(const char* what)
{
    int lines = 0;
    int lastNumber = stdConffile_lineNumber;
    while (stdConffile_ReadArgs() && lines <= 100000) // a reader that never ends is a fault of its own
    {
        ++lines;
        const char* line = stdConffile_line;
        const char* const bufferEnd = line + STDCONFFILE_LINE_SIZE;
        // Splitting cut the line into its tokens: each must be a terminated text inside the buffer.
        auto inside = [&](const char* text)
        {
            return text >= line && text < bufferEnd &&
                   strnlen(text, bufferEnd - text) < static_cast<size_t>(bufferEnd - text);
        };
        auto lower = [](const char* text)
        {
            for (; *text; ++text)
                if (*text >= 'A' && *text <= 'Z') return false;
            return true;
        };
        bool tokensInside = stdConffile_args.count >= 1 && stdConffile_args.count <= STDCONFFILE_MAX_ARGS;
        bool lowerCase = true;
        for (int i = 0; tokensInside && i < stdConffile_args.count; ++i)
        {
            const tConffileArg& arg = stdConffile_args.args[i];
            tokensInside = inside(arg.key) && inside(arg.value);
            lowerCase = lowerCase && tokensInside && lower(arg.key) && lower(arg.value);
        }
        const size_t length = strnlen(line, STDCONFFILE_LINE_SIZE);
        if (length >= static_cast<size_t>(STDCONFFILE_LINE_SIZE) || stdConffile_lineNumber < lastNumber ||
            !tokensInside || !lowerCase)
        {
            ADD_FAILURE() << what << ": line " << stdConffile_lineNumber << " '" << std::string(line, length)
                          << "' with " << stdConffile_args.count << " tokens";
            break;
        }
        lastNumber = stdConffile_lineNumber;
    }
    EXPECT_LE(lines, 100000) << what;
    return lines;
}

TEST_F(LoaderMutation, DataFilesReadWholeLinesOrEndInsideAnOuterFile)
{
    const std::string good = FixtureText("stdConffile/tokens.txt") + FixtureText("stdConffile/crlf.txt") +
                             "Key=Value Count=12 Scale=1.5e3 Flags=0x1F\nLong \\\n";
    std::vector<Mutant> cases = mutation::TextMutants(good, {});
    mutation::BinaryPlan plan;
    plan.header = 48;
    plan.stride = 5;
    plan.cutStride = 7;
    plan.randomCases = 8;
    for (Mutant& m : mutation::BinaryMutants(good, plan))
        cases.push_back(std::move(m));

    const std::string outer = Save("outer.txt", "Outer Line=2\nthird\n");
    for (const Mutant& c : cases)
    {
        const std::string path = Save("damaged.txt", c.bytes);
        ASSERT_EQ(stdConffile_Open(path.c_str()), 1) << c.what;
        ReadWholeFile(c.what.c_str());
        stdConffile_Close();

        // The same file opened inside another: the outer file's line and tokens come back.
        ASSERT_EQ(stdConffile_Open(outer.c_str()), 1);
        ASSERT_EQ(stdConffile_ReadArgs(), 1);
        ASSERT_EQ(stdConffile_Open(path.c_str()), 1) << c.what;
        EXPECT_EQ(stdConffile_GetDepth(), 1);
        ReadWholeFile(c.what.c_str());
        stdConffile_Close();
        ASSERT_EQ(stdConffile_args.count, 2) << c.what;
        EXPECT_STREQ(stdConffile_args.args[1].key, "line") << c.what;
        EXPECT_STREQ(stdConffile_args.args[1].value, "2") << c.what;
        EXPECT_EQ(ReadWholeFile(c.what.c_str()), 1) << c.what;
        stdConffile_Close();
        EXPECT_EQ(stdConffile_GetDepth(), 0) << c.what;
        EXPECT_EQ(counting.Live(), 0) << c.what;
    }
}

// The raw bytes of member `entry` as the archive file holds them.
std::string MemberBytes(const std::string& file, const tGobEntry& entry)
{
    return file.substr(static_cast<size_t>(entry.offset), static_cast<size_t>(entry.size));
}

// Opens every member an archive lists and reads it three ways; each must stay inside the member.
void ReadEveryMember(tGobArchive* archive, const std::string& file, const std::string& what)
{
    for (int i = 0; i < archive->entryCount; ++i)
    {
        const tGobEntry& entry = archive->entries[i];
        ASSERT_GE(entry.offset, 0) << what;
        ASSERT_GE(entry.size, 0) << what;
        ASSERT_LE(static_cast<size_t>(entry.offset) + entry.size, file.size()) << what;
        ASSERT_LT(strnlen(entry.name, sizeof entry.name), sizeof entry.name) << what;
        tGobFile* member = stdGob_FileOpen(archive, entry.name);
        if (!member) continue; // a name stored twice reaches only its first entry; an empty one none
        const std::string expected = MemberBytes(file, *member->entry);

        std::string read;
        char chunk[37];
        size_t got;
        while ((got = stdGob_FileRead(member, chunk, sizeof chunk)) > 0 && read.size() <= expected.size())
            read.append(chunk, got);
        EXPECT_TRUE(read == expected) << what << ": member " << entry.name;

        // Lines: each read is terminated inside the buffer and together they are the member, up to
        // any 0 byte a line held.
        ASSERT_EQ(stdGob_FileSeek(member, 0, STDFILE_SEEK_SET), 1);
        char line[24];
        size_t total = 0;
        int reads = 0;
        while (stdGob_FileGets(member, line, sizeof line) && reads++ <= static_cast<int>(expected.size()))
        {
            const size_t length = strnlen(line, sizeof line);
            ASSERT_LT(length, sizeof line) << what;
            total += length;
        }
        EXPECT_LE(total, expected.size()) << what;
        EXPECT_LE(reads, static_cast<int>(expected.size())) << what;

        ASSERT_EQ(stdGob_FileSeek(member, 0, STDFILE_SEEK_SET), 1);
        char16_t wide[9];
        reads = 0;
        while (stdGob_FileGetws(member, wide, 9) && reads++ <= static_cast<int>(expected.size()))
        {
            int length = 0;
            while (length < 9 && wide[length])
                ++length;
            ASSERT_LT(length, 9) << what;
        }
        EXPECT_LE(reads, static_cast<int>(expected.size() / 2)) << what;
        stdGob_FileClose(member);
    }
}

TEST_F(LoaderMutation, ArchivesLoadOnlyWithADirectoryThatFitsTheFile)
{
    stdGob_Startup(&host.table);
    const std::string text = "first line\nsecond line, longer than the line buffer of the test\n\nlast";
    const char16_t wideText[] = u"wide\nlines\n";
    const std::string wide(reinterpret_cast<const char*>(wideText), sizeof wideText - 2);
    std::string raw;
    for (int i = 0; i < 40; ++i)
        raw += static_cast<char>(i * 37);
    const tGobWriteMember members[] = {{"readme.txt", text.data(), text.size()},
                                       {"Strings/Wide.UNI", wide.data(), wide.size()},
                                       {"empty", nullptr, 0},
                                       {"bin\\raw.dat", raw.data(), raw.size()}};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(stdGob_WriteBytes(&bytes, members, 4), 1);
    const std::string good(bytes.begin(), bytes.end());
    const size_t directory = STDGOB_HEADER_SIZE + text.size() + wide.size() + raw.size();

    mutation::BinaryPlan plan;
    plan.header = STDGOB_HEADER_SIZE;
    plan.stride = 13;
    plan.cutStride = 29;
    std::vector<Mutant> cases = mutation::BinaryMutants(good, plan);
    // Every field of the directory: the count, and each entry's offset, size and the ends of its name.
    for (size_t at = directory; at < directory + 4; ++at)
        mutation::AddOverwrites(&cases, good, at);
    for (int i = 0; i < 4; ++i)
    {
        const size_t entry = directory + 4 + static_cast<size_t>(i) * STDGOB_ENTRY_SIZE;
        for (size_t at = entry; at < entry + 8 + 12; ++at)
            mutation::AddOverwrites(&cases, good, at);
        for (size_t at = entry + STDGOB_ENTRY_SIZE - 2; at < entry + STDGOB_ENTRY_SIZE; ++at)
            mutation::AddOverwrites(&cases, good, at);
    }

    int loaded = 0;
    for (const Mutant& c : cases)
    {
        const std::string path = Save("damaged.gob", c.bytes);
        TestHost::Clear();
        tGobArchive* archive = stdGob_Load(path.c_str(), 2, 0);
        if (archive)
        {
            ++loaded;
            ReadEveryMember(archive, c.bytes, c.what);
            stdGob_Free(archive);
        }
        else
            EXPECT_NE(TestHost::errors, "") << c.what << ": refused without a word";
        EXPECT_EQ(counting.Live(), 0) << c.what;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, static_cast<int>(cases.size()));
    stdGob_Shutdown();
}

TEST_F(LoaderMutation, StringTablesAreWholeWheneverTheyAreTagged)
{
    const std::string good = FixtureText("stdStrTable/good.uni");
    std::vector<Mutant> cases = mutation::TextMutants(good, {});
    mutation::BinaryPlan plan;
    plan.header = 64; // the comments, the header line and the first entry
    plan.stride = 5;
    plan.cutStride = 7;
    for (Mutant& m : mutation::BinaryMutants(good, plan))
        cases.push_back(std::move(m));

    int whole = 0;
    for (const Mutant& c : cases)
    {
        const std::string path = Save("damaged.uni", c.bytes);
        TestHost::Clear();
        tStrTable table{};
        const int result = stdStrTable_Load(&table, path.c_str());
        if (result)
        {
            EXPECT_EQ(table.tag, STDSTRTABLE_TAG) << c.what;
        }
        if (table.tag == STDSTRTABLE_TAG)
        {
            whole += result;
            ASSERT_GE(table.count, 0) << c.what;
            ASSERT_LE(table.count, STDSTRTABLE_MAX_ENTRIES) << c.what;
            for (int i = 0; i < table.count; ++i)
            {
                const tStrTableEntry& entry = table.entries[i];
                EXPECT_EQ(entry.key == nullptr, entry.text == nullptr) << c.what;
                if (!entry.key) continue;
                EXPECT_LT(std::strlen(entry.key), static_cast<size_t>(STDSTRTABLE_FIELD_SIZE)) << c.what;
                EXPECT_NE(stdStrTable_GetString(&table, entry.key), nullptr) << c.what;
                EXPECT_NE(stdStrTable_GetStringOrKey(&table, entry.key), nullptr) << c.what;
            }
        }
        else
            EXPECT_NE(TestHost::errors, "") << c.what << ": refused without a word";
        if (!result)
        {
            EXPECT_NE(TestHost::errors, "") << c.what << ": a failure without a word";
        }
        stdStrTable_Free(&table);
        EXPECT_EQ(counting.Live(), 0) << c.what;
    }
    EXPECT_GT(whole, 0);
}
} // namespace
