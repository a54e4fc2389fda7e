/*
 * Tests an archive format that packs named members into one file: a 12-byte header, the members'
 * data, then a directory that points back into that data. A typical test builds the bytes in
 * memory with the writer, saves them to a scratch folder and loads them again, and patched copies
 * serve as damaged files. The archive layer has to be started before a load. The fixture does
 * that, and afterwards frees the archive, shuts the layer down and checks that no memory blocks
 * remain.
 */
#include "stdGob.h"

#include "stdBytes.h"
#include "stdCore.h"
#include "stdMemory.h"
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
namespace fs = std::filesystem;

struct Member
{
    std::string name;
    std::string data;
};

// The writer gets pointers into `members`, which have to stay alive until it returns. The result
// is checked with EXPECT because ASSERT only works in functions that return void.
std::vector<uint8_t> ArchiveBytes(const std::vector<Member>& members)
{
    std::vector<tGobWriteMember> list;
    // Bound by reference: a copy would die at the end of each pass and leave `list` with dangling
    // pointers.
    for (const Member& m : members)
        list.push_back({m.name.c_str(), m.data.data(), m.data.size()});
    std::vector<uint8_t> bytes;
    EXPECT_EQ(stdGob_WriteBytes(&bytes, list.data(), static_cast<int>(list.size())), 1);
    return bytes;
}

// Overwrites four bytes in place. On a bad position the ASSERT leaves only this helper, so the
// calling test goes on with the bytes unpatched.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    ASSERT_LE(at + 4, bytes.size());
    tByteWriter w = stdBytes_Writer(bytes.data() + at, 4);
    stdBytes_WriteU32(&w, value);
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    tByteReader r = stdBytes_Reader(bytes.data(), bytes.size());
    stdBytes_Skip(&r, at);
    return stdBytes_ReadU32(&r);
}

// Mode of the latest open through RecordingOpen. It is a pointer, not a copy, and the next open
// replaces it, so check it right after the call of interest.
const char* lastOpenMode;
stdFile_t RecordingOpen(const char* name, const char* mode)
{
    lastOpenMode = mode;
    return stdCore_FileOpen(name, mode);
}

stdFile_t FailingOpen(const char*, const char*)
{
    return 0;
}

class GobTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder scratch;
    // Members are initialised in declaration order, so this has to stay below `scratch`, whose
    // path it takes.
    const fs::path folder{scratch.Path()};
    tGobArchive* archive = nullptr;

    void SetUp() override
    {
        // Has to come before the start-up, because later changes to the table do not reach the
        // archive layer.
        host.table.fileOpen = RecordingOpen;
        stdGob_Startup(&host.table);
    }

    void TearDown() override
    {
        // Null when the test loaded nothing, which stdGob_Free accepts. The block count comes last
        // because a live archive still owns memory.
        stdGob_Free(archive);
        stdGob_Shutdown();
        EXPECT_EQ(stdMemory_LivePools(), 0) << "the archive left blocks behind";
    }

    // Returns the full path. The stream closes as the function returns, so the bytes are in the
    // file before a caller loads it. Saving under a used name replaces the old content.
    std::string Save(const std::vector<uint8_t>& bytes, const char* name = "test.gob")
    {
        const fs::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Keeps the result in the fixture so that TearDown frees it. A second call in one test would
    // lose the first archive.
    tGobArchive* Load(const std::vector<Member>& members)
    {
        archive = stdGob_Load(Save(ArchiveBytes(members)).c_str(), STDGOB_DEFAULT_FILES, 0);
        EXPECT_NE(archive, nullptr) << TestHost::errors;
        return archive;
    }

    // Reads from the current position until a read gives 0 bytes. With ten bytes left and a chunk
    // of 3, the reads give 3, 3, 3, 1 and 0.
    static std::string ReadAll(tGobFile* member, size_t chunk)
    {
        std::string text;
        std::vector<char> buffer(chunk);
        size_t got;
        while ((got = stdGob_FileRead(member, buffer.data(), chunk)) > 0)
            text.append(buffer.data(), got);
        return text;
    }
};

TEST_F(GobTest, WriterAndReaderAgreeOnTheFormat)
{
    const std::vector<uint8_t> bytes = ArchiveBytes({{"Misc/ReadMe.TXT", "hello"}, {"empty", ""}});
    // Header, data, then the directory: each field where the format puts it.
    ASSERT_EQ(bytes.size(), 12u + 5 + 4 + 2 * 136);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "GOB ");
    // The version is at 4. The directory starts at 17 because the header takes 12 bytes, "hello"
    // takes 5 and the empty member adds none. The entry count is at 17, and the first entry at 21
    // holds offset 12, size 5 and, at 29, the name.
    EXPECT_EQ(GetU32(bytes, 4), 20u);
    EXPECT_EQ(GetU32(bytes, 8), 17u);
    EXPECT_EQ(GetU32(bytes, 17), 2u);
    EXPECT_EQ(GetU32(bytes, 21), 12u);
    EXPECT_EQ(GetU32(bytes, 25), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[29]), "misc\\readme.txt");

    archive = stdGob_Load(Save(bytes).c_str(), STDGOB_DEFAULT_FILES, 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_STREQ(lastOpenMode, "rb") << "archives are opened read-only";
    ASSERT_EQ(archive->entryCount, 2);
    EXPECT_STREQ(archive->entries[1].name, "empty");

    tGobFile* member = stdGob_FileOpen(archive, "MISC\\README.txt");
    ASSERT_NE(member, nullptr) << "lookups ignore case";
    EXPECT_EQ(ReadAll(member, 100), "hello");
    stdGob_FileClose(member);

    tGobFile* empty = stdGob_FileOpen(archive, "empty");
    ASSERT_NE(empty, nullptr);
    char c;
    EXPECT_EQ(stdGob_FileRead(empty, &c, 1), 0u);
    EXPECT_NE(stdGob_FileEof(empty), 0);
    EXPECT_EQ(stdGob_FileGets(empty, &c, 1), nullptr);
    stdGob_FileClose(empty);

    // Only the writer converts slashes; a lookup takes the name as given, apart from its case.
    EXPECT_EQ(stdGob_FileOpen(archive, "misc/readme.txt"), nullptr) << "stored names use backslashes";
    EXPECT_EQ(stdGob_FileOpen(archive, "missing"), nullptr);
    EXPECT_EQ(stdGob_FileOpen(archive, std::string(300, 'e').c_str()), nullptr);
}

TEST_F(GobTest, ArchiveWithoutMembersOpens)
{
    ASSERT_NE(Load({}), nullptr);
    EXPECT_EQ(archive->entryCount, 0);
    EXPECT_EQ(stdGob_FileOpen(archive, ""), nullptr);
    EXPECT_EQ(stdGob_FileOpen(archive, "anything"), nullptr);
}

TEST_F(GobTest, TenByteMemberEndsAtTen)
{
    // The data of next.bin follows the ten bytes directly, so a read past the member would pick up
    // "NEXT".
    ASSERT_NE(Load({{"ten.bin", "0123456789"}, {"next.bin", "NEXT"}}), nullptr);
    tGobFile* member = stdGob_FileOpen(archive, "ten.bin");
    ASSERT_NE(member, nullptr);
    char buffer[100];
    EXPECT_EQ(stdGob_FileRead(member, buffer, sizeof buffer), 10u) << "never past the member";
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(stdGob_FileRead(member, buffer, sizeof buffer), 0u);
    EXPECT_EQ(stdGob_FileTell(member), 10);

    ASSERT_EQ(stdGob_FileSeek(member, 9, STDFILE_SEEK_SET), 1);
    EXPECT_EQ(stdGob_FileEof(member), 0) << "one byte is still there at 9";
    EXPECT_EQ(stdGob_FileRead(member, buffer, 5), 1u);
    EXPECT_EQ(buffer[0], '9');
    EXPECT_NE(stdGob_FileEof(member), 0);

    // From the end: the last four bytes.
    ASSERT_EQ(stdGob_FileSeek(member, -4, STDFILE_SEEK_END), 1);
    // 10 - 4 = 6. The next read ends at 10 again, so the relative seek of -3 lands on 7, and
    // reading two bytes moves it to 9.
    EXPECT_EQ(stdGob_FileTell(member), 6);
    EXPECT_EQ(stdGob_FileRead(member, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");

    ASSERT_EQ(stdGob_FileSeek(member, -3, STDFILE_SEEK_CUR), 1);
    EXPECT_EQ(stdGob_FileRead(member, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "78");

    // An unknown origin changes nothing.
    EXPECT_EQ(stdGob_FileSeek(member, 0, 3), 0);
    EXPECT_EQ(stdGob_FileSeek(member, 0, -1), 0);
    EXPECT_EQ(stdGob_FileTell(member), 9);

    // Outside the member there is nothing to read, before it as after it.
    ASSERT_EQ(stdGob_FileSeek(member, -5, STDFILE_SEEK_SET), 1);
    // Seeks are not clamped: -5 is kept as the position, and reads there give nothing instead of
    // the archive bytes that precede the member.
    EXPECT_EQ(stdGob_FileTell(member), -5);
    EXPECT_EQ(stdGob_FileRead(member, buffer, 10), 0u);
    EXPECT_EQ(stdGob_FileGets(member, buffer, 10), nullptr);
    EXPECT_NE(stdGob_FileEof(member), 0);
    ASSERT_EQ(stdGob_FileSeek(member, 20, STDFILE_SEEK_SET), 1);
    EXPECT_EQ(stdGob_FileRead(member, buffer, 10), 0u);
    ASSERT_EQ(stdGob_FileSeek(member, 0, STDFILE_SEEK_SET), 1);
    EXPECT_EQ(ReadAll(member, 3), "0123456789");
    stdGob_FileClose(member);
}

TEST_F(GobTest, LineReadsStopAtTheMemberEndAndKeepTheLastCharacter)
{
    // "x" ends its member without a line end; the next member's bytes follow it in the file.
    ASSERT_NE(Load({{"text.txt", "First line\r\nsecond\nx"}, {"after.txt", "AFTER\n"}}), nullptr);
    tGobFile* member = stdGob_FileOpen(archive, "text.txt");
    ASSERT_NE(member, nullptr);
    char line[64];
    ASSERT_NE(stdGob_FileGets(member, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "First line\r\n") << "binary reads keep the carriage return";
    ASSERT_NE(stdGob_FileGets(member, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "second\n");
    EXPECT_EQ(stdGob_FileEof(member), 0);
    ASSERT_NE(stdGob_FileGets(member, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "x") << "the one-character last line is not lost";
    EXPECT_NE(stdGob_FileEof(member), 0);
    EXPECT_EQ(stdGob_FileGets(member, line, sizeof line), nullptr);

    // A short buffer splits a line; the position follows what was read.
    ASSERT_EQ(stdGob_FileSeek(member, 0, STDFILE_SEEK_SET), 1);
    // Size 6 means five characters and the terminator, so the position moves to 5, not to the end
    // of the line.
    ASSERT_NE(stdGob_FileGets(member, line, 6), nullptr);
    EXPECT_STREQ(line, "First");
    EXPECT_EQ(stdGob_FileTell(member), 5);
    EXPECT_EQ(stdGob_FileGets(member, line, 1), nullptr) << "no room for a character";
    stdGob_FileClose(member);
}

TEST_F(GobTest, LineReadOverAZeroByteStillMovesOn)
{
    ASSERT_NE(Load({{"odd.txt", std::string("ab\0cd\nef", 8)}}), nullptr);
    tGobFile* member = stdGob_FileOpen(archive, "odd.txt");
    ASSERT_NE(member, nullptr);
    char line[64];
    ASSERT_NE(stdGob_FileGets(member, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ab");
    // The line is a, b, zero, c, d and the line end: 6 bytes. A position taken from the visible
    // length would stop at 2, and the next read would start on the zero byte and look empty.
    EXPECT_EQ(stdGob_FileTell(member), 6) << "the position follows the bytes the read used";
    ASSERT_NE(stdGob_FileGets(member, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ef");
    EXPECT_EQ(stdGob_FileGets(member, line, sizeof line), nullptr);
    stdGob_FileClose(member);
}

TEST_F(GobTest, WideLineReads)
{
    // u"hi\nyo" as 16-bit little-endian characters, and a member with one odd trailing byte.
    const std::string wide("h\0i\0\n\0y\0o\0", 10);
    // Both members share the first ten bytes, so one set of checks fits them. The 11th byte of
    // odd.txt is only half a character.
    ASSERT_NE(Load({{"wide.txt", wide}, {"odd.txt", wide + "!"}}), nullptr);
    for (const char* name : {"wide.txt", "odd.txt"})
    {
        tGobFile* member = stdGob_FileOpen(archive, name);
        ASSERT_NE(member, nullptr);
        char16_t line[16];
        ASSERT_NE(stdGob_FileGetws(member, line, 16), nullptr);
        EXPECT_EQ(std::u16string(line), u"hi\n");
        EXPECT_EQ(stdGob_FileTell(member), 6);
        ASSERT_NE(stdGob_FileGetws(member, line, 16), nullptr);
        EXPECT_EQ(std::u16string(line), u"yo") << "the last line without a line end";
        EXPECT_EQ(stdGob_FileTell(member), 10);
        // In odd.txt one byte is left at 10, too little for a character, so the read gives null
        // there too.
        EXPECT_EQ(stdGob_FileGetws(member, line, 16), nullptr);
        stdGob_FileClose(member);
    }
}

TEST_F(GobTest, InterleavedMembersEachReadTheirOwnBytes)
{
    std::string a, b;
    for (int i = 0; i < 300; ++i)
    {
        a += static_cast<char>('a' + i % 26);
        b += static_cast<char>('A' + i % 26);
    }
    a += "\nline two of a\n";
    ASSERT_NE(Load({{"a.bin", a}, {"b.bin", b}}), nullptr);
    tGobFile* first = stdGob_FileOpen(archive, "a.bin");
    tGobFile* second = stdGob_FileOpen(archive, "b.bin");
    tGobFile* again = stdGob_FileOpen(archive, "a.bin"); // the same member twice
    ASSERT_TRUE(first && second && again);

    std::string gotA, gotB, gotAgain;
    char buffer[7];
    for (;;)
    {
        // Different chunk sizes put the handles out of step: 315 bytes by 7 take 45 rounds, 300 by
        // 5 take 60, and 315 by 3 take 105.
        size_t n1 = stdGob_FileRead(first, buffer, 7);
        gotA.append(buffer, n1);
        size_t n2 = stdGob_FileRead(second, buffer, 5);
        gotB.append(buffer, n2);
        size_t n3 = stdGob_FileRead(again, buffer, 3);
        gotAgain.append(buffer, n3);
        // A finished handle keeps returning 0 while slower ones go on, so the loop needs all three
        // to be empty.
        if (!n1 && !n2 && !n3) break;
    }
    EXPECT_EQ(gotA, a);
    EXPECT_EQ(gotB, b);
    EXPECT_EQ(gotAgain, a);

    // Line reads and seeks interleave the same way.
    stdGob_FileSeek(first, 300, STDFILE_SEEK_SET);
    // Position 300 in a.bin is its first line end, so the line read gives just that. In b.bin, -2
    // from the end is 298.
    stdGob_FileSeek(second, -2, STDFILE_SEEK_END);
    char line[64];
    ASSERT_NE(stdGob_FileGets(first, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "\n");
    EXPECT_EQ(stdGob_FileRead(second, buffer, 7), 2u);
    EXPECT_EQ(std::string(buffer, 2), b.substr(298));
    ASSERT_NE(stdGob_FileGets(first, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "line two of a\n");
    stdGob_FileClose(first);
    stdGob_FileClose(second);
    stdGob_FileClose(again);
}

TEST_F(GobTest, SixteenHandlesAtATime)
{
    ASSERT_NE(Load({{"one", "1"}}), nullptr);
    std::vector<tGobFile*> open;
    for (int i = 0; i < STDGOB_DEFAULT_FILES; ++i)
    {
        open.push_back(stdGob_FileOpen(archive, "one"));
        ASSERT_NE(open.back(), nullptr) << "handle " << i;
    }
    EXPECT_EQ(stdGob_FileOpen(archive, "one"), nullptr) << "the 17th";
    // Slot 7 is now the only free one, so the next open has to return that same pointer.
    stdGob_FileClose(open[7]);
    tGobFile* reused = stdGob_FileOpen(archive, "ONE");
    ASSERT_EQ(reused, open[7]);
    EXPECT_EQ(stdGob_FileTell(reused), 0);
    open[7] = reused;
    for (tGobFile* member : open)
        stdGob_FileClose(member);
    stdGob_FileClose(nullptr);
}

TEST_F(GobTest, ReadsThroughTheTableItWasStartedWith)
{
    const std::string path = Save(ArchiveBytes({{"kept.txt", "kept"}}));
    // The resource layer replaces the file slots after start-up; the archive layer must not follow.
    host.table.fileOpen = FailingOpen;
    // The load has to succeed although the open slot now fails, and the 4 passed here becomes the
    // number of handles.
    archive = stdGob_Load(path.c_str(), 4, 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->fileCount, 4);

    // TearDown still frees the archive and shuts down a second time, so both have to work after
    // this call.
    stdGob_Shutdown();
    EXPECT_EQ(stdGob_Load(path.c_str(), 4, 0), nullptr);
    EXPECT_NE(TestHost::errors.find("not started"), std::string::npos) << TestHost::errors;
}

TEST_F(GobTest, MissingArchiveIsNullWithoutMessage)
{
    EXPECT_EQ(stdGob_Load((folder / "absent.gob").c_str(), STDGOB_DEFAULT_FILES, 0), nullptr);
    EXPECT_EQ(TestHost::errors, "");
    stdGob_Free(nullptr);
    stdGob_Close(nullptr);
}

TEST_F(GobTest, DamagedArchivesAreRefused)
{
    // 300 bytes: header 12, data 4 + 8, entry count 4 and two entries of 136. The directory is at
    // 24 and the entries at 28 and 164.
    const std::vector<uint8_t> good = ArchiveBytes({{"a.txt", "aaaa"}, {"b.txt", "bbbbbbbb"}});
    const size_t directory = GetU32(good, 8);
    const size_t entry0 = directory + 4;
    const size_t entry1 = entry0 + STDGOB_ENTRY_SIZE;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Works on a copy, so damage from one case does not reach the next. The loader reads these
    // fields as signed: 0xFFFFFFF0 is reported as -16.
    auto patched = [&](size_t at, uint32_t value)
    {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    // Counts are held against the room that is left: 272 bytes follow the count, so 3 entries do
    // not fit, and the cut at entry1 + 60 keeps the count of 2 but only part of the second entry.
    // A size of 0x7FFFFFFF at offset 16 would turn negative in a signed 32-bit sum and slip past a
    // plain comparison with the file size.
    const Case cases[] = {
        {"empty file", {}, "Truncated header"},
        {"short header", cut(8), "Truncated header"},
        {"bad magic", patched(0, 0x21424F47), "Error: Bad signature in header of gob file.\n"},
        {"bad version", patched(4, 21), "Error: Bad version 21 for gob file\n"},
        {"directory past the end", patched(8, static_cast<uint32_t>(good.size())), "Bad directory offset"},
        {"directory inside the header", patched(8, 4), "Bad directory offset"},
        {"negative directory offset", patched(8, 0xFFFFFFF0u), "Bad directory offset -16"},
        {"negative entry count", patched(directory, 0xFFFFFFFFu), "Bad entry count -1"},
        {"entry count beyond the file", patched(directory, 3), "Bad entry count 3"},
        {"huge entry count", patched(directory, 0x7FFFFFFF), "Bad entry count 2147483647"},
        {"truncated directory", cut(entry1 + 60), "Bad entry count 2"},
        {"offset past the end", patched(entry1, static_cast<uint32_t>(good.size())), "lies outside the file"},
        {"negative offset", patched(entry0, 0xFFFFFFFCu), "lies outside the file"},
        {"negative size", patched(entry1 + 4, 0xFFFFFFFFu), "lies outside the file"},
        {"size past the end", patched(entry0 + 4, static_cast<uint32_t>(good.size())),
         "lies outside the file"},
        {"size overflowing the offset", patched(entry1 + 4, 0x7FFFFFFF), "lies outside the file"},
    };
    for (const Case& c : cases)
    {
        TestHost::Clear();
        const std::string path = Save(c.bytes, "damaged.gob");
        EXPECT_EQ(stdGob_Load(path.c_str(), STDGOB_DEFAULT_FILES, 0), nullptr) << c.what;
        EXPECT_NE(TestHost::errors.find(c.message), std::string::npos) << c.what << ": " << TestHost::errors;
        // A refused load has to give back whatever it allocated before it met the damage.
        EXPECT_EQ(stdMemory_LivePools(), 0) << c.what;
    }
}

TEST_F(GobTest, UnterminatedStoredNameIsCutInsideItsField)
{
    std::vector<uint8_t> bytes = ArchiveBytes({{"n", "data"}});
    const size_t name = GetU32(bytes, 8) + 4 + 8;
    // Fills the field to its last byte, so no terminator is left. The loaded name is one character
    // shorter than the field, and lookups have to use that cut name.
    std::memset(&bytes[name], 'q', STDGOB_NAME_SIZE);
    archive = stdGob_Load(Save(bytes).c_str(), STDGOB_DEFAULT_FILES, 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(std::string(archive->entries[0].name), std::string(STDGOB_NAME_SIZE - 1, 'q'));
    tGobFile* member = stdGob_FileOpen(archive, std::string(STDGOB_NAME_SIZE - 1, 'Q').c_str());
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(ReadAll(member, 16), "data");
    stdGob_FileClose(member);
}

TEST_F(GobTest, WriterRefusesNamesTheDirectoryCannotHold)
{
    struct Case
    {
        std::vector<Member> members;
        const char* message;
    };
    // A name of STDGOB_NAME_SIZE characters leaves no room for its terminator. The last pair
    // differs as typed, but both become dir\file once the writer has changed case and slashes, so
    // one would hide the other.
    const Case cases[] = {
        {{{"", "x"}}, "does not fit"},
        {{{std::string(STDGOB_NAME_SIZE, 'n'), "x"}}, "does not fit"},
        {{{"Dir/File", "1"}, {"dir\\FILE", "2"}}, "more than once"},
    };
    for (const Case& c : cases)
    {
        TestHost::Clear();
        std::vector<tGobWriteMember> list;
        for (const Member& m : c.members)
            list.push_back({m.name.c_str(), m.data.data(), m.data.size()});
        std::vector<uint8_t> bytes;
        EXPECT_EQ(stdGob_WriteBytes(&bytes, list.data(), static_cast<int>(list.size())), 0);
        EXPECT_NE(TestHost::errors.find(c.message), std::string::npos) << TestHost::errors;
    }
    const std::string longestName(STDGOB_NAME_SIZE - 1, 'n');
    const tGobWriteMember longest = {longestName.c_str(), "x", 1};
    std::vector<uint8_t> bytes;
    EXPECT_EQ(stdGob_WriteBytes(&bytes, &longest, 1), 1);
    EXPECT_EQ(stdGob_WriteBytes(nullptr, &longest, 1), 0);
}

TEST_F(GobTest, WriteFileGoesThroughTheHostSlots)
{
    const tGobWriteMember members[] = {{"Sub/One.txt", "one\n", 4}, {"two.txt", "two", 3}};
    const std::string path = (folder / "written.gob").string();
    ASSERT_EQ(stdGob_WriteFile(path.c_str(), members, 2), 1);
    // Checked before the load below, which opens the file again and replaces the recorded mode.
    EXPECT_STREQ(lastOpenMode, "wb");
    archive = stdGob_Load(path.c_str(), STDGOB_DEFAULT_FILES, 0);
    ASSERT_NE(archive, nullptr);
    tGobFile* member = stdGob_FileOpen(archive, "sub\\one.txt");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(ReadAll(member, 2), "one\n");
    stdGob_FileClose(member);
    EXPECT_EQ(stdGob_WriteFile((folder / "no-such-folder" / "x.gob").c_str(), members, 2), 0);
    EXPECT_NE(TestHost::errors.find("Cannot create gob file"), std::string::npos);
}
} // namespace
