// Episode files: the reader and its three lookups, with damaged files of every kind.

#include "ozEpisode.h"

#include "gameTest.h"
#include "support/testHost.h"

#include "platSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// At namespace scope because the handler is a plain function that gets no fixture pointer. SetUp
// empties it, so each test sees its own boxes only.
std::string boxes;
// Answers at once with PLATMB_OK, so no test waits for a click. Each box becomes one "title: text"
// line, the form the tests compare with.
int RecordBox(const char* title, const char* text, int)
{
    boxes += std::string(title) + ": " + text + "\n";
    return PLATMB_OK;
}

class Episode : public ::testing::Test
{
protected:
    GameFolder game;
    TestHost host;
    // Zeroed, because the first Load frees it before anything has been read into it.
    ozEpisodeSeq seq{};

    void SetUp() override
    {
        boxes.clear();
        platSystem_SetMessageBoxHandler(RecordBox);
    }
    void TearDown() override
    {
        ozEpisode_Free(&seq);
        platSystem_SetMessageBoxHandler(nullptr);
    }
    // Frees the previous sequence first, so one test can load many files in turn. The messages are
    // cleared just before the read, so TestHost::errors then holds what this read reported. The
    // reader's 1 does not promise entries: callers check seq.count as well.
    int Load(const std::string& text)
    {
        ozEpisode_Free(&seq);
        game.Write("episode.oz", text);
        TestHost::Clear();
        return ozEpisode_Load(&seq);
    }
};

// A comment, a blank line and an indented title come before TYPE, so every test that starts with
// it also checks that these are passed over.
const std::string HEAD = "# an episode\n\n  \"EPI_TITLE\"\nTYPE 1\n";

TEST_F(Episode, ReadsEveryField)
{
    // The lines differ in form on purpose: a CRLF ending, no blank after "20:", a leading tab, a
    // capital in "Cutscene" and words after END.
    ASSERT_EQ(Load(HEAD + "SEQ 3\n"
                          "# line disc level kind file light dark a b\n"
                          "10: 1 1 level 01start.ozl 20 0 20 -1\r\n"
                          "  20:2 1 Cutscene 01end.smk 0 30 30 -1\n"
                          "\t30: 1 2 choice x 0 0 -1 10\n"
                          "END of the sequence\n"),
              1);
    EXPECT_EQ(TestHost::errors, "");
    EXPECT_EQ(seq.type, 1);
    // Stops the test here on a wrong count, as the entries are indexed below.
    ASSERT_EQ(seq.count, 3);
    const ozEpisodeEntry& a = seq.entries[0];
    EXPECT_EQ(a.lineNumber, 10);
    EXPECT_EQ(a.disc, 1);
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.kind, OZEPISODE_KIND_LEVEL);
    EXPECT_STREQ(a.fileName, "01start.ozl");
    EXPECT_EQ(a.lightBin, 20);
    EXPECT_EQ(a.gotoA, 20);
    EXPECT_EQ(a.gotoB, -1);
    EXPECT_EQ(seq.entries[1].kind, OZEPISODE_KIND_CUTSCENE);
    EXPECT_EQ(seq.entries[1].disc, 2);
    EXPECT_EQ(seq.entries[1].darkBin, 30);
    EXPECT_EQ(seq.entries[2].kind, OZEPISODE_KIND_DECISION);
    // The record past the last entry is allocated and zero.
    EXPECT_EQ(seq.entries[3].lineNumber, 0);
}

TEST_F(Episode, DamagedFilesGiveTheirMessages)
{
    struct Case
    {
        const char* name;
        std::string text;
        int result;
        int count;
        // Part of the expected message is enough, since it is searched for within the errors.
        const char* message; // "" for none
    };
    // Both gotos are -1, so ozEpisode_Next finds nothing even in the cases that keep this entry.
    const std::string entry = "10: 1 1 level a.ozl 0 0 -1 -1\n";
    // Result 0 comes from a bad header or an early end. A bad entry line still gives 1 but leaves
    // no entries, even when a good line came before it: "malformed entry" has one of each and
    // counts 0. A missing END is reported, yet the entry is kept.
    const Case cases[] = {
        {"no title", "", 0, 0, "Bad 'TYPE n' line"},
        {"no type", "\"T\"\nSEQ 1\n", 0, 0, "Bad 'TYPE n' line"},
        {"type not a number", "\"T\"\nTYPE x\n", 0, 0, "Bad 'TYPE n' line"},
        {"no seq", HEAD, 0, 0, "Bad 'SEQ n' line"},
        {"seq not a number", HEAD + "SEQ many\n", 0, 0, "Bad 'SEQ n' line"},
        {"negative seq", HEAD + "SEQ -2\n" + entry + "end\n", 0, 0, "Bad 'SEQ n' line"},
        {"huge seq", HEAD + "SEQ 2000000000\n" + entry + "end\n", 0, 0, "Bad 'SEQ n' line"},
        {"premature end", HEAD + "SEQ 5\n" + entry + entry + entry + entry + "End\n", 0, 0,
         "Premature 'end' found in episode file 'episode.ozl' after 4 lines.\n"},
        {"malformed entry", HEAD + "SEQ 2\n" + entry + "20: 1 1 level b.ozl zero 0 -1 -1\nend\n", 1, 0,
         "Bad line or wrong number of messages in 'episode.ozl'.  Check 'SEQ xxx' header.\n"},
        {"short entry", HEAD + "SEQ 1\n10: 1 1 level\nend\n", 1, 0, "Bad line or wrong number"},
        {"missing lines", HEAD + "SEQ 3\n" + entry, 1, 0, ""},
        {"no end", HEAD + "SEQ 1\n" + entry + "ending\n", 1, 1, "'END' not found in 'episode.ozl'."},
        {"no end at all", HEAD + "SEQ 1\n" + entry, 1, 1, "'END' not found in 'episode.ozl'."},
        {"empty sequence", HEAD + "SEQ 0\nend\n", 1, 0, ""},
        // Names from the file stay inside the resource locations.
        {"climbing name", HEAD + "SEQ 1\n10: 1 1 level ..\\..\\x.ozl 0 0 -1 -1\nend\n", 1, 0, "Bad line"},
        {"absolute name", HEAD + "SEQ 1\n10: 1 1 level /etc/x.ozl 0 0 -1 -1\nend\n", 1, 0, "Bad line"},
        {"drive name", HEAD + "SEQ 1\n10: 1 1 level C:x.ozl 0 0 -1 -1\nend\n", 1, 0, "Bad line"},
        {"long word", HEAD + "SEQ 1\n10: 1 1 level " + std::string(64, 'n') + " 0 0 -1 -1\nend\n", 1, 0,
         "Bad line"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Load(c.text), c.result) << c.name;
        EXPECT_EQ(seq.count, c.count) << c.name;
        // The entries are allocated even for SEQ 0. After a premature end they stay allocated
        // although the read failed, so ozEpisode_Free is needed after a 0 too.
        EXPECT_EQ(seq.entries != nullptr, c.result == 1 || std::string(c.name) == "premature end") << c.name;
        if (*c.message)
        {
            EXPECT_NE(TestHost::errors.find(c.message), std::string::npos) << c.name << ": " << TestHost::errors;
            // With position 0, rfind can match only at the start, so this tests the prefix.
            EXPECT_EQ(TestHost::errors.rfind("ozEpisode(", 0), 0u) << c.name << ": " << TestHost::errors;
        }
        else
            EXPECT_EQ(TestHost::errors, "") << c.name;
        EXPECT_EQ(ozEpisode_GetCurrent(&seq) != nullptr, c.count > 0) << c.name;
        EXPECT_EQ(ozEpisode_Next(&seq, 1), nullptr) << c.name;
    }
    // Damage found while reading goes to the error log alone; a box appears only for a goto that
    // leads nowhere.
    EXPECT_EQ(boxes, "");
}

TEST_F(Episode, NamesAreCutAndLongLinesDropped)
{
    const std::string name(40, 'f');
    // The 40-letter name is shortened to 31 characters, whereas the 64-letter word in the damaged
    // files spoils its line. If the comment's tail were read, "wrong" would take the second place.
    ASSERT_EQ(Load(HEAD + "SEQ 2\n10: 1 1 L " + name + " 0 0 20 -1\n" +
                   // A comment longer than a line: its rest must not be read as an entry.
                   "# " + std::string(200, '#') + " 20: 1 1 L wrong 0 0 -1 -1\n" + "20: 1 1 l b 0 0 -1 -1\nend\n"),
              1);
    ASSERT_EQ(seq.count, 2);
    EXPECT_EQ(std::string(seq.entries[0].fileName), name.substr(0, 31));
    EXPECT_STREQ(seq.entries[1].fileName, "b");
}

TEST_F(Episode, GotosAndSeeks)
{
    ASSERT_EQ(Load(HEAD + "SEQ 5\n"
                          "10: 1 1 level a.ozl 0 0 30 20\n"
                          "20: 1 2 level B.OZL 0 0 -1 -1\n"
                          "30: 1 3 level c.ozl 0 0 20 99\n"
                          "20: 1 4 level dup.ozl 0 0 -1 -1\n"
                          "40: 1 3 level d.ozl 0 0 -1 -1\n"
                          "end\n"),
              1);
    EXPECT_EQ(ozEpisode_GetCurrent(&seq), &seq.entries[0]);
    // A nonzero second argument follows goto A, zero follows goto B.
    EXPECT_EQ(ozEpisode_Next(&seq, 1), &seq.entries[2]);
    EXPECT_EQ(ozEpisode_Next(&seq, 1), &seq.entries[1]); // two line 20s: the first is reached
    EXPECT_EQ(seq.current, 1);
    EXPECT_EQ(ozEpisode_Next(&seq, 0), nullptr); // goto B -1
    EXPECT_EQ(seq.current, 1);

    // Entries 2 and 4 both have level 3; entry 2 is taken. A failed seek leaves the current entry
    // alone.
    EXPECT_EQ(ozEpisode_SeekLevel(&seq, 3), 1);
    EXPECT_EQ(seq.current, 2);
    EXPECT_EQ(ozEpisode_SeekLevel(&seq, 9), 0);
    EXPECT_EQ(seq.current, 2);
    // Case is ignored, but the whole name must match: "b.oz" below finds nothing.
    EXPECT_EQ(ozEpisode_SeekFile(&seq, "b.ozl"), 1);
    EXPECT_EQ(seq.current, 1);
    EXPECT_EQ(ozEpisode_SeekFile(&seq, "b.oz"), 0);
    EXPECT_EQ(seq.current, 1);

    // A goto past the sequence: the box, the damaged mark, no entry; the program goes on.
    ozEpisode_SeekLevel(&seq, 3);
    // The -1 followed earlier is an ordinary end and leaves no damaged mark.
    EXPECT_EQ(ozEpisode_IsDamaged(), 0);
    EXPECT_EQ(ozEpisode_Next(&seq, 0), nullptr);
    EXPECT_EQ(ozEpisode_IsDamaged(), 1);
    EXPECT_EQ(seq.current, 2);
    // The numbers match the current index, 2, and the goto without a line, 99.
    EXPECT_EQ(boxes, "ERROR: ERR_BAD_EPISODE_FILE 2 99\n");
    // A new read clears the mark, which is kept outside the sequence.
    Load(HEAD + "SEQ 0\nend\n");
    EXPECT_EQ(ozEpisode_IsDamaged(), 0);
}

TEST_F(Episode, TheScriptStringsAreReloadedAfterARead)
{
    // Static, so the lambda can count without a capture; it is set to 0 by hand because it
    // outlives a run of the test.
    static int reloads;
    reloads = 0;
    ozEpisode_SetReloadStringsHook([] { ++reloads; });
    Load(HEAD + "SEQ 0\nend\n");
    // The bad line drops the entries, but the read still returns 1 and reloads the strings.
    Load(HEAD + "SEQ 1\nbad\nend\n");
    Load(HEAD + "SEQ 1\nend\n"); // premature: no reload
    // The hook outlasts the fixture, so it is taken out here, before later tests load files.
    ozEpisode_SetReloadStringsHook(nullptr);
    EXPECT_EQ(reloads, 2);
}
} // namespace
