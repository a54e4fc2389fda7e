/*
 * Checks the core helpers, from reports and rounding control words to file access, config lines
 * and debug memory, and the platform functions for debug text, time text and asserts. The core
 * tests share a fixture with a running host and a scratch folder. Text sent to the host's printers
 * collects in static strings, which the tests compare, and a test can swap an entry of the host's
 * function table, such as the clock, before the call that uses it. Asserts that end the process
 * run in a child.
 */
#include "stdCore.h"
#include "stdPlatform.h"

#include "platCpu.h"
#include "platSystem.h"
#include "platTest.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The core is already started when a test body begins: the control word test finds
// stdCore_IsStarted() true without calling stdCore_Startup.
class StdCore : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;

    // A file of the test's own folder; its path.
    std::string WriteFile(const char* name, const std::string& bytes)
    {
        folder.Write(name, bytes);
        return folder.Path(name);
    }
};

TEST_F(StdCore, ReportComposesFileLineAndMessage)
{
    struct Case
    {
        const char* source;
        const char* expected;
    } cases[] = {
        {"C:\\src\\General\\stdGob.cpp", "stdGob.cpp(42): cannot open 'a.gob'\n"},
        {"/work/src/General/stdGob.cpp", "stdGob.cpp(42): cannot open 'a.gob'\n"},
        {"stdGob.cpp", "stdGob.cpp(42): cannot open 'a.gob'\n"},
    };
    for (const Case& c : cases)
    {
        TestHost::Clear();
        EXPECT_EQ(0, stdCore_Report(host.table.printError, c.source, 42, "cannot open '%s'\n", "a.gob"));
        EXPECT_EQ(c.expected, TestHost::errors) << c.source;
    }
}

TEST_F(StdCore, ReportWithoutPrinterPrintsNothing)
{
    EXPECT_EQ(0, stdCore_Report(nullptr, "x.cpp", 1, "text\n"));
    EXPECT_TRUE(TestHost::errors.empty() && TestHost::messages.empty() && TestHost::warnings.empty());
}

TEST_F(StdCore, ReportPrintsPercentSignsOfTheComposedTextAsTheyStand)
{
    // The argument puts percent signs into the finished text. Were that text handed on as a
    // format, %s and %d would fetch arguments nobody passed.
    stdCore_Report(host.table.printWarning, "x.cpp", 7, "%s", "100%s done %d\n");
    EXPECT_EQ("x.cpp(7): 100%s done %d\n", TestHost::warnings);
}

TEST_F(StdCore, ReportCutsLongMessagesAndStaysTerminated)
{
    std::string longText(3000, 'a');
    stdCore_Report(host.table.printError, "x.cpp", 1, "%s", longText.c_str());
    // A 1024-byte text including its terminator leaves 1023 characters: the 10 of "x.cpp(1): " and
    // 1013 of the 3000 letters.
    ASSERT_EQ(1023u, TestHost::errors.size());
    EXPECT_EQ("x.cpp(1): ", TestHost::errors.substr(0, 10));
    EXPECT_EQ(std::string(1013, 'a'), TestHost::errors.substr(10));
}

TEST_F(StdCore, ControlWordsKeepTheMasksAndSetTheDocumentedHighByte)
{
    // Each derived word keeps the low byte of the saved one, which holds the exception masks, and
    // replaces the high byte. A saved 0x027F, for example, gives 0x0B7F for up, 0x077F for down
    // and 0x0C7F for chop; bits 10 and 11 select the rounding.
    EXPECT_EQ((stdCore_fpuSaved & 0x00FF) | 0x0B00, stdCore_fpuRoundUp);
    EXPECT_EQ((stdCore_fpuSaved & 0x00FF) | 0x0700, stdCore_fpuRoundDown);
    EXPECT_EQ((stdCore_fpuSaved & 0x00FF) | 0x0C00, stdCore_fpuChop);
    // Infinity control and the three top bits are clear in every derived word.
    for (uint16_t word : {stdCore_fpuRoundUp, stdCore_fpuRoundDown, stdCore_fpuChop})
        EXPECT_EQ(0, word & 0xF000);
    EXPECT_TRUE(stdCore_IsStarted());
}

TEST_F(StdCore, ShutdownRestoresTheSavedWord)
{
    const uint16_t saved = stdCore_fpuSaved;
    // Whatever word a conversion left loaded, the unit goes back to the one found at start-up.
    platCpu_LoadFpuControlWord(stdCore_fpuChop);
    // Proves that the unit really holds the chop word; otherwise the restore check could pass
    // without anything being restored.
    ASSERT_EQ(platCpu_FpuControlWord(), stdCore_fpuChop);
    stdCore_Shutdown();
    EXPECT_EQ(platCpu_FpuControlWord(), saved);
    EXPECT_FALSE(stdCore_IsStarted());
    EXPECT_EQ(saved, stdCore_fpuSaved);
    stdCore_Startup(&host.table); // the fixture shuts down again
    EXPECT_EQ(saved, stdCore_fpuSaved);
}

TEST_F(StdCore, Log2CountsHalvings)
{
    // Numbers below 2 give 0, negative ones included. Otherwise the result is rounded down: 15
    // goes to 7, 3 and 1, which is three halvings, the same as for 8.
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0},  {1, 0},     {2, 1},          {3, 1},
                                         {8, 3},  {15, 3}, {1024, 10}, {0x7FFFFFFF, 30}};
    for (auto [n, expected] : cases)
        EXPECT_EQ(expected, stdCore_Log2(n)) << n;
}

TEST_F(StdCore, FileSizeOfMissingEmptyAndFilledFiles)
{
    // A missing file and an empty one both give 0, so the size alone does not tell a caller
    // whether the file exists.
    EXPECT_EQ(0, stdCore_FileSize(folder.Path("no such file.bin").c_str()));
    EXPECT_EQ(0, stdCore_FileSize(WriteFile("core_empty.bin", "").c_str()));
    EXPECT_EQ(5, stdCore_FileSize(WriteFile("core_five.bin", "12345").c_str()));
}

TEST_F(StdCore, FileSlotsRoundTripThroughTheTable)
{
    const std::string path = folder.Path("core_slots.txt");
    stdFile_t f = host.table.fileOpen(path.c_str(), "wb");
    ASSERT_NE(0, f);
    EXPECT_EQ(6u, host.table.fileWrite(f, "line1\n", 6));
    EXPECT_EQ(0, host.table.filePrintf(f, "%s=%d\n", "two", 2));
    EXPECT_EQ(1u, stdCore_WriteByte(f, 0x1FF)); // only the low byte is written
    EXPECT_EQ(0, host.table.fileClose(f));

    f = host.table.fileOpen(path.c_str(), "rb");
    ASSERT_NE(0, f);
    // Room for three characters and the terminator, so the six characters of "line1\n" take
    // exactly two calls.
    char line[4];
    // A line longer than the buffer comes back in pieces of size - 1.
    ASSERT_NE(nullptr, host.table.fileGets(f, line, sizeof line));
    EXPECT_STREQ("lin", line);
    ASSERT_NE(nullptr, host.table.fileGets(f, line, sizeof line));
    EXPECT_STREQ("e1\n", line);
    EXPECT_EQ(0, host.table.fileSeek(f, 0, STDFILE_SEEK_END));
    // The 6 bytes of "line1\n", the 6 of "two=2\n" and the single byte make 13; binary mode keeps
    // the newlines from being widened.
    EXPECT_EQ(13, host.table.fileTell(f));
    EXPECT_EQ(0, host.table.fileEof(f)); // only a read that hits the end sets it
    EXPECT_EQ(0, host.table.fileSeek(f, -1, STDFILE_SEEK_END));
    // The byte comes back unsigned: 0xFF reads as 255 and not as -1. It is the last byte, yet end
    // of file is not flagged, since the read was satisfied.
    EXPECT_EQ(0xFF, stdCore_ReadByte(f));
    EXPECT_EQ(0, host.table.fileEof(f));
    char spare;
    EXPECT_EQ(0u, host.table.fileRead(f, &spare, 1));
    EXPECT_NE(0, host.table.fileEof(f));
    host.table.fileClose(f);
}

TEST_F(StdCore, BackslashesSeparateFolders)
{
    WriteFile("core_slash.bin", "abc");
    EXPECT_EQ(3, stdCore_FileSize((folder.Path() + "\\.\\core_slash.bin").c_str()));
}

TEST_F(StdCore, WideLinesAreLittleEndianAndKeepTheirNewline)
{
    const char bytes[] = {'h', 0, 'i', 0, '\n', 0, 0x3A, 0x26, 'x'}; // "hi\n", U+263A, a stray byte
    stdFile_t f =
        host.table.fileOpen(WriteFile("core_wide.bin", std::string(bytes, sizeof bytes)).c_str(), "rb");
    char16_t line[8];
    ASSERT_NE(nullptr, host.table.fileGetws(f, line, 8));
    EXPECT_EQ(std::u16string(u"hi\n"), line);
    ASSERT_NE(nullptr, host.table.fileGetws(f, line, 8));
    EXPECT_EQ(std::u16string(u"\u263A"), line);
    // Only half a character is left, and the odd byte does not count as a line, so the result is
    // null as at the end of a file.
    EXPECT_EQ(nullptr, host.table.fileGetws(f, line, 8));
    host.table.fileClose(f);
}

TEST_F(StdCore, LoadFilePrefix)
{
    const std::string path = WriteFile("core_prefix.bin", "ABCDEFG");
    char buffer[4] = {};
    EXPECT_EQ(1, stdCore_LoadFilePrefix(path.c_str(), buffer, 3));
    EXPECT_STREQ("ABC", buffer);
    EXPECT_EQ(0, stdCore_LoadFilePrefix(folder.Path("missing.bin").c_str(), buffer, 3));
}

TEST_F(StdCore, ReadConfigLineSkipsBlankAndCommentLinesAndLowercases)
{
    const std::string path =
        WriteFile("core_config.txt", "# comment\n\n   \t# indented comment\n  Key = VALUE\nlast");
    stdFile_t f = host.table.fileOpen(path.c_str(), "r");
    char line[64];
    // The two leading spaces stay, the newline goes, and the letters are lowered.
    ASSERT_EQ(1, stdCore_ReadConfigLine(nullptr, f, line, sizeof line));
    EXPECT_STREQ("  key = value", line);
    ASSERT_EQ(1, stdCore_ReadConfigLine(nullptr, f, line, sizeof line));
    EXPECT_STREQ("last", line);
    EXPECT_EQ(0, stdCore_ReadConfigLine(nullptr, f, line, sizeof line));
    host.table.fileClose(f);
}

TEST_F(StdCore, CodeToNameAndFilePart)
{
    const tCodeName table[] = {{1, "one"}, {2, "two"}, {1, "again"}};
    EXPECT_STREQ("one", stdCore_CodeToName(1, table, 3));
    EXPECT_STREQ("two", stdCore_CodeToName(2, table, 3));
    EXPECT_STREQ("Unknown Error", stdCore_CodeToName(3, table, 3));
    EXPECT_STREQ("Unknown Error", stdCore_CodeToName(1, nullptr, 0));

    EXPECT_STREQ("rock.mat", stdCore_FilePart("mat\\sub\\rock.mat"));
    EXPECT_STREQ("rock.mat", stdCore_FilePart("rock.mat"));
    EXPECT_STREQ("", stdCore_FilePart("mat\\"));
}

TEST_F(StdCore, AssertPrintWritesFileLineAndMessageToStandardOutput)
{
    testing::internal::CaptureStdout();
    stdCore_AssertPrint("index out of range", "vornThing.cpp", 42);
    stdCore_AssertPrint(nullptr, nullptr, 7);
    std::fflush(stdout);
    EXPECT_EQ("[ASSERT] vornThing.cpp(42): index out of range\n[ASSERT] (7): \n",
              testing::internal::GetCapturedStdout());
}

TEST_F(StdCore, WaitLastsTheRoundedNumberOfTicks)
{
    // Static because a lambda turned into a plain function pointer cannot capture. It keeps its
    // value between runs, hence the reset to 100.
    static uint32_t now;
    now = 100;
    host.table.getTimeMs = [] { return now++; };
    // The first read returns 100 as the start; the read that returns 110 shows ten ticks elapsed
    // and leaves the counter at 111.
    stdCore_Wait(0.0104f); // 10.4 ticks round to 10
    EXPECT_EQ(111u, now);  // ten ticks elapsed, one more read sees it
}

TEST_F(StdCore, DebugBlocksArePatternFilledAndKeepDataOnResize)
{
    auto* p = static_cast<uint8_t*>(stdCore_DebugAlloc(4));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0xDD, p[i]);
    p[0] = 1;
    // Growing may move the block, so the old pointer is given up. Existing bytes are carried over
    // and the added tail gets the pattern.
    p = static_cast<uint8_t*>(stdCore_DebugRealloc(p, 8));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, p[0]);
    EXPECT_EQ(0xDD, p[7]);
    stdCore_DebugFree(p);
}

TEST(StdPlatform, DebugPrintfCutsAtTheBufferAndReturnsOne)
{
    testing::internal::CaptureStderr();
    std::string longText(2000, 'z');
    EXPECT_EQ(1, stdPlatform_DebugPrintf("%s", longText.c_str()));
    EXPECT_EQ(std::string(1023, 'z'), testing::internal::GetCapturedStderr());
}

TEST(StdPlatform, FormatTimeHasTheDocumentedShapeAndIsCut)
{
    char text[32];
    stdPlatform_FormatTime(text, sizeof text);
    int month, day, year, hour, minute;
    char suffix[3];
    // No time is set here, so only shape and ranges can be checked: six conversions, the last
    // filling suffix with two letters and a terminator.
    ASSERT_EQ(6, std::sscanf(text, "%d/%d/%d %d:%d%2s", &month, &day, &year, &hour, &minute, suffix));
    EXPECT_TRUE(hour >= 1 && hour <= 12);
    EXPECT_TRUE(std::string(suffix) == "am" || std::string(suffix) == "pm");
    char tiny[4];
    stdPlatform_FormatTime(tiny, sizeof tiny);
    EXPECT_EQ(3u, std::strlen(tiny));
}

TEST(StdPlatform, FormatTimeShowsTheHourOnATwelveHourClock)
{
    struct Case
    {
        int hour;
        const char* text;
    };
    const Case cases[] = {
        {0, "3/9/07 12:05am"}, {1, "3/9/07 1:05am"},  {11, "3/9/07 11:05am"}, {12, "3/9/07 12:05pm"},
        {13, "3/9/07 1:05pm"}, {23, "3/9/07 11:05pm"},
    };
    for (const Case& c : cases)
    {
        // Minute 5 must become 05 while month and day stay unpadded, and the 59 seconds must
        // neither show nor round the minute up.
        const tPlatLocalTime at{2007, 3, 9, c.hour, 5, 59};
        platTest_SetLocalTime(&at);
        char text[32];
        stdPlatform_FormatTime(text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.hour;
    }
    const tPlatLocalTime newYear{2100, 12, 31, 0, 0, 0};
    platTest_SetLocalTime(&newYear);
    char text[32];
    stdPlatform_FormatTime(text, sizeof text);
    EXPECT_STREQ(text, "12/31/00 12:00am");
    platTest_SetLocalTime(nullptr);
}

TEST(StdPlatformDeathTest, AssertPrintsShowsTheBoxAndExitsWithOne)
{
    TestHost host;
    // The statement runs in a child process, so its exit does not end the test run. The pattern is
    // matched against the child's stderr, with the parentheses escaped to be taken literally.
    EXPECT_EXIT(stdPlatform_Assert("x > 0", "C:\\src\\thing.cpp", 12), testing::ExitedWithCode(1),
                "\\[Assert Handler\\] thing.cpp\\(12\\):  x > 0");
}

TEST(StdPlatformDeathTest, SecondAssertWhileTheFirstIsShownEndsAtOnce)
{
    TestHost host;
    // The box of the first assert raises a second one; that one must end the process without a box.
    platSystem_SetMessageBoxHandler(
        [](const char*, const char* text, int)
        {
            std::fprintf(stderr, "box: %s", text);
            stdPlatform_Assert("second", "b.cpp", 2);
            std::fprintf(stderr, "second assert returned\n");
            return 1;
        });
    // Anchored at both ends, so a second box or the "returned" line would spoil the match.
    EXPECT_EXIT(stdPlatform_Assert("first", "a.cpp", 1), testing::ExitedWithCode(1),
                "^box: a.cpp\\(1\\):  first\n$");
    // The handler was installed in this process too, not only in the child that exits, so it must
    // not stay for later tests.
    platSystem_SetMessageBoxHandler(nullptr);
}
} // namespace
