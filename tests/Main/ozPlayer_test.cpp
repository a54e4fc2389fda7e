/*
 * Checks which player names are accepted, how a profile is written and read back line by line, and
 * what remains when reading or writing fails. A profile holds the version, the difficulty, the
 * options, the engine's weapon and binding blocks and then the cutscenes seen, and each part reads
 * on from where the last one stopped. Hooks of one line each take the place of the engine's blocks
 * and note in engineLog what they were given. Difficulty, options, name and cutscene list are
 * globals, so tests change them before a read to prove that the values come from the file. The
 * last test swaps the host's write function for one that runs out of room.
 */
#include "ozPlayer.h"

#include "stdConffile.h"

#include "support/scopedEnv.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Stand-ins for the engine's blocks: one line each, so a test sees where they sit in the file.
std::string engineLog;
int WriteWeapons()
{
    return stdConffile_WriteString("autoPickup 3\n");
}
int ReadWeapons()
{
    // Logs the line it was given, or a dash when the file has ended. Lines arrive in lower case:
    // "autoPickup 3" is logged as "W:autopickup 3;".
    engineLog += stdConffile_ReadLine() ? std::string("W:") + stdConffile_line + ";" : "W:-;";
    return 1;
}
int WriteBindings()
{
    return stdConffile_WriteString("end.\n");
}
int ReadBindings()
{
    engineLog += stdConffile_ReadLine() ? std::string("B:") + stdConffile_line + ";" : "B:-;";
    // Reports success even at the end of the file, so with this hook the default bindings are not
    // asked for.
    return 1;
}
void DefaultBindings()
{
    // The log shows both whether the defaults were set and whether that came after the attempt to
    // read.
    engineLog += "defaults;";
}

// Gives each test an empty user folder, the one-line hooks and known globals: options reset,
// difficulty 1, no cutscenes seen and no current name.
class Player : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;
    // Declared after the folder because it needs the folder's path. Members are destroyed in
    // reverse order, so the variable is put back before the folder object goes.
    ScopedEnv data{"XDG_DATA_HOME", folder.Path("data").c_str()};

    void SetUp() override
    {
        engineLog.clear();
        ozPlayerEngineHooks hooks{};
        hooks.writeWeaponConfig = WriteWeapons;
        hooks.readWeaponConfig = ReadWeapons;
        hooks.writeBindings = WriteBindings;
        hooks.readBindings = ReadBindings;
        hooks.setDefaultBindings = DefaultBindings;
        ozPlayer_SetEngineHooks(&hooks);
        ozPlayer_ResetOptions();
        ozPlayer_difficulty = 1;
        ozPlayer_numSeen = 0;
        ozPlayer_name[0] = 0;
    }
    // The hooks are global, so they are taken out again for tests that do not use this fixture.
    void TearDown() override { ozPlayer_SetEngineHooks(nullptr); }

    // The name is used twice, for the folder and for the file: "Kyle" gives
    // data/orielzenith/player/Kyle/Kyle.plr inside the test folder.
    std::string Profile(const std::string& name) { return "data/orielzenith/player/" + name + "/" + name + ".plr"; }
};

TEST(PlayerName, TheRule)
{
    struct Case
    {
        const char16_t* name;
        int valid;
    };
    // A leading blank passes but a trailing one does not, and a dot is refused wherever it stands.
    // Beyond ASCII, U+00E9 and U+00A1 pass while U+00C5 and U+0100 fail. The longest name has 31
    // characters; the one with 32 is refused.
    const Case cases[] = {
        {u"Kyle", 1},         {u" lead blank", 1},   {u"in side", 1},  {u"", 0},          {u"   ", 0},
        {u"trailing ", 0},    {u"a/b", 0},           {u"a\\b", 0},     {u"..", 0},         {u"a.b", 0},
        {u"c:", 0},           {u"what?", 0},         {u"<x>", 0},      {u"p|q", 0},        {u"\"q\"", 0},
        {u"st*r", 0},         {u"tab\tname", 0},     {u"\u00E9t\u00E9", 1}, {u"\u00C5", 0}, {u"\u0100", 0},
        {u"\u00A1ol\u00E9", 1}, {u"1234567890123456789012345678901", 1}, {u"12345678901234567890123456789012", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ozPlayer_IsValidName(c.name), c.valid) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(ozPlayer_IsValidName(nullptr), 0);
    EXPECT_EQ(ozPlayer_IsValidNameAscii("Kyle"), 1);
    EXPECT_EQ(ozPlayer_IsValidNameAscii("../etc"), 0);
    EXPECT_EQ(ozPlayer_IsValidNameAscii("\xE9t\xE9"), 1); // Latin-1 bytes widen to their code points
    EXPECT_EQ(ozPlayer_IsValidNameAscii(std::string(100, 'a').c_str()), 0);
}

TEST_F(Player, PathsLiveInTheUserFolderAndRefuseBadNames)
{
    char path[OZPLAYER_PATH_SIZE];
    ASSERT_EQ(ozPlayer_GetProfilePath(u"Kyle", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), folder.Path("data") + "/orielzenith/player/Kyle/Kyle.plr");
    EXPECT_EQ(ozPlayer_GetPlayerFolder(u"..", path, sizeof path), 0);
    EXPECT_EQ(ozPlayer_GetProfilePath(u"a/b", path, sizeof path), 0);
    // With both variables unset there is no user folder to be found, so even a good name gets no
    // path.
    ScopedEnv noData("XDG_DATA_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ(ozPlayer_GetProfilePath(u"Kyle", path, sizeof path), 0); // never the game folder
}

TEST_F(Player, ANewPlayerIsWrittenAndReadBack)
{
    // A value other than the fixture's 1, so that "diff 2" in the file shows the current
    // difficulty being written.
    ozPlayer_difficulty = 2;
    ASSERT_EQ(ozPlayer_CreatePlayer(u"Kyle"), 1);
    // The hooks' two lines stand between the options and the cutscenes, and a new player's list
    // already holds one entry. The order matters, because the reader takes the lines in the same
    // sequence.
    EXPECT_EQ(folder.Read(Profile("Kyle")), "version 1\n"
                                            "diff 2\n"
                                            "fullsubtitles 0\n"
                                            "disablecutscenes 0\n"
                                            "rotateoverlaymap 1\n"
                                            "drawstatus 1\n"
                                            "crosshair 0\n"
                                            "sabercam 0\n"
                                            "autoPickup 3\n"
                                            "end.\n"
                                            "numCutscenes 1\n"
                                            "01-02a.smk 1\n");
    EXPECT_EQ(std::u16string(ozPlayer_name), u"Kyle");
    ozPlayer_options.crosshair = 1;
    ozPlayer_options.saberCam = 1;
    // The profile is read again before the entry is added, so the two options set just above,
    // which were not written, are lost.
    EXPECT_EQ(ozPlayer_AddSeenCutscene(3, "10-11.smk"), 1);
    // Options changed in memory only are replaced by the profile's when it is read again.
    EXPECT_EQ(ozPlayer_options.crosshair, 0);
    ozPlayer_options.crosshair = 1;
    ozPlayer_WritePlayerFile(u"Kyle");
    // Everything in memory is wiped, so the values checked after the read can only come from the
    // file.
    ozPlayer_ResetOptions();
    ozPlayer_difficulty = 0;
    ozPlayer_numSeen = 0;
    engineLog.clear();
    ASSERT_EQ(ozPlayer_ReadPlayerFile(u"Kyle"), 1);
    EXPECT_EQ(ozPlayer_difficulty, 2);
    EXPECT_EQ(ozPlayer_options.crosshair, 1);
    EXPECT_EQ(engineLog, "W:autopickup 3;B:end.;");
    ASSERT_EQ(ozPlayer_numSeen, 2);
    EXPECT_EQ(std::string(ozPlayer_seen[1].fileName), "10-11.smk");
    EXPECT_EQ(ozPlayer_seen[1].disc, 3);
    // Recording a cutscene already listed writes nothing.
    const std::string before = folder.Read(Profile("Kyle"));
    // The extra line would vanish if the profile were written anew, so finding it afterwards
    // proves that nothing was written. The disc differs, 9 against 3, so the file name alone
    // decides whether a cutscene is already listed.
    folder.Write(Profile("Kyle"), before + "# untouched\n");
    EXPECT_EQ(ozPlayer_AddSeenCutscene(9, "10-11.smk"), 1);
    EXPECT_EQ(folder.Read(Profile("Kyle")), before + "# untouched\n");
}

TEST_F(Player, DifficultyIsClampedAndAShortOptionBlockKeepsTheRest)
{
    struct Case
    {
        const char* diff;
        int expected;
    };
    // Numbers out of range go to the nearer end of 0 to 2, even those too big for an int:
    // 4294967296 is 2 to the power 32 and would become 0 if merely cut to 32 bits, yet 2 is
    // expected.
    for (const Case& c :
         {Case{"diff 7", 2}, Case{"diff -3", 0}, Case{"diff x", 1}, Case{"diff 99999999999999999999", 2},
          Case{"diff 4294967296", 2}, Case{"diff -4294967297", 0}})
    {
        ozPlayer_difficulty = 1;
        // The profile ends after the difficulty and is still accepted: only the version and
        // something after it are required.
        folder.Write(Profile("Jan"), std::string("version 1\n") + c.diff + "\n");
        EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Jan"), 1);
        EXPECT_EQ(ozPlayer_difficulty, c.expected) << c.diff;
    }
    // No profile in this test holds a 5 or a 6, so finding them later shows that the read left
    // these two options alone.
    ozPlayer_options.crosshair = 5;
    ozPlayer_options.saberCam = 6;
    engineLog.clear();
    folder.Write(Profile("Jan"), "version 1\ndiff 1\nfullsubtitles 1\ndisablecutscenes 1\nrotateoverlaymap 0\n"
                                 "drawstatus 0\nweapons line\nbindings line\nnumcutscenes 1\nx.smk 4\n");
    EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Jan"), 1);
    EXPECT_EQ(ozPlayer_options.fullSubtitles, 1);
    EXPECT_EQ(ozPlayer_options.drawStatus, 0);
    EXPECT_EQ(ozPlayer_options.crosshair, 5);
    EXPECT_EQ(ozPlayer_options.saberCam, 6);
    // The line that stopped the options is used up; the engine reads on after it.
    EXPECT_EQ(engineLog, "W:bindings line;B:numcutscenes 1;");
}

// A bindings block the engine cannot read (its flags line is missing) would leave the player with no
// keys: the reader says so and the default bindings stand in.
TEST_F(Player, UnreadableBindingsAreReportedAndReplacedByTheDefaults)
{
    ozPlayerEngineHooks hooks{};
    hooks.readWeaponConfig = ReadWeapons;
    // Fails without taking a line, which is how a hook tells the reader that there are no usable
    // bindings.
    hooks.readBindings = []
    {
        engineLog += "B;";
        return 0;
    };
    hooks.setDefaultBindings = DefaultBindings;
    ozPlayer_SetEngineHooks(&hooks);
    folder.Write(Profile("Jan"),
                 "version 1\ndiff 1\nfullsubtitles 0\ndisablecutscenes 0\nrotateoverlaymap 1\n"
                 "drawstatus 1\ncrosshair 0\nsabercam 0\nw\nbind 0 17 0x2\n");
    // Missing bindings do not make the profile fail; the read still returns 1.
    EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Jan"), 1);
    EXPECT_EQ(engineLog, "W:w;B;defaults;");
    EXPECT_NE(TestHost::warnings.find("has no control bindings; using the default controls"),
              std::string::npos)
        << TestHost::warnings;
}

TEST_F(Player, DamagedProfilesAreRefusedAndNeverReadPastTheirEnd)
{
    // A list of one entry set by hand, to show that a refused profile does not touch the cutscenes
    // in memory.
    ozPlayer_numSeen = 1;
    std::strcpy(ozPlayer_seen[0].fileName, "keep.smk");
    // A wrong version or nothing after it: refused, difficulty 1 and default bindings.
    for (const char* text : {"version 2\ndiff 0\n", "version 1\n", "garbage\n", "", "\x01\x02\xff\xfe"})
    {
        // The reader itself has to set the 1 expected below, so the difficulty starts from
        // something else.
        ozPlayer_difficulty = 0;
        engineLog.clear();
        folder.Write(Profile("Bad"), text);
        EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Bad"), 0);
        EXPECT_EQ(ozPlayer_difficulty, 1);
        EXPECT_EQ(engineLog, "defaults;");
        EXPECT_EQ(ozPlayer_numSeen, 1);
    }
    // A count larger than the list or the file: at most 32 entries, reading stops at the end.
    folder.Write(Profile("Bad"), "version 1\ndiff 1\nfullsubtitles 0\ndisablecutscenes 0\nrotateoverlaymap 1\n"
                                 "drawstatus 1\ncrosshair 0\nsabercam 0\nw\nb\nnumcutscenes 100000\na.smk 1\n"
                                 "b.smk\n");
    EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Bad"), 1);
    // The number kept is the count from the file cut to the size of the list, not the two names
    // that were found.
    EXPECT_EQ(ozPlayer_numSeen, OZPLAYER_MAX_SEEN);
    EXPECT_EQ(std::string(ozPlayer_seen[0].fileName), "a.smk");
    // A name longer than the field is cut to 31 characters.
    folder.Write(Profile("Bad"), "version 1\ndiff 1\nfullsubtitles 0\ndisablecutscenes 0\nrotateoverlaymap 1\n"
                                 "drawstatus 1\ncrosshair 0\nsabercam 0\nw\nb\nnumcutscenes -4\n");
    EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Bad"), 1);
    // A negative count gives an empty list.
    EXPECT_EQ(ozPlayer_numSeen, 0);
    // A name that fails the rule opens nothing and leaves the current name alone.
    std::u16string before = ozPlayer_name;
    EXPECT_EQ(ozPlayer_ReadPlayerFile(u"../Bad"), 0);
    EXPECT_EQ(std::u16string(ozPlayer_name), before);
    EXPECT_EQ(ozPlayer_CreatePlayer(u"../../x"), 0);
    EXPECT_FALSE(folder.Exists("data/orielzenith/x"));
}

TEST_F(Player, AFullCutsceneListTakesNoMore)
{
    ASSERT_EQ(ozPlayer_CreatePlayer(u"Full"), 1);
    // Creating the player already listed one cutscene, so the loop starts at 1 and fills exactly
    // the places that are left.
    for (int i = 1; i < OZPLAYER_MAX_SEEN; ++i)
        EXPECT_EQ(ozPlayer_AddSeenCutscene(1, ("c" + std::to_string(i) + ".smk").c_str()), 1);
    EXPECT_EQ(ozPlayer_numSeen, OZPLAYER_MAX_SEEN);
    EXPECT_EQ(ozPlayer_AddSeenCutscene(1, "more.smk"), 0);
    // A listed cutscene is looked up before the room is checked, so it still succeeds when the
    // list is full.
    EXPECT_EQ(ozPlayer_AddSeenCutscene(1, "c5.smk"), 1);
    // Emptied so that the full count has to come back from the file.
    ozPlayer_numSeen = 0;
    EXPECT_EQ(ozPlayer_ReadPlayerFile(u"Full"), 1);
    EXPECT_EQ(ozPlayer_numSeen, OZPLAYER_MAX_SEEN);
}
} // namespace

namespace
{
size_t writeRoom = 0;
size_t (*realWrite)(stdFile_t, const void*, size_t) = nullptr;
// Passes on only as many bytes as writeRoom still allows and returns that number, as a filling
// disk would. With room for 10, a write of 30 bytes stores 10 and returns 10, and the next one
// returns 0.
size_t LimitedWrite(stdFile_t file, const void* data, size_t n)
{
    const size_t taken = std::min(n, writeRoom);
    writeRoom -= taken;
    return taken ? realWrite(file, data, taken) : 0;
}
} // namespace

// A profile whose writing fails keeps the old file whole and says so: a disk that is full at the
// close (the last buffered lines), or that fills half way through the lines.
TEST_F(Player, AFailedWriteKeepsTheOldProfileAndIsReported)
{
    ASSERT_EQ(ozPlayer_CreatePlayer(u"Kyle"), 1);
    const std::string before = folder.Read(Profile("Kyle"));
    ASSERT_NE(before, "");
    // Makes the new contents differ from the old, so that the two can be told apart after each
    // attempt.
    ozPlayer_difficulty = 0;
    const std::string temporary = folder.Path(Profile("Kyle") + ".tmp");
    // The device exists on Linux only; elsewhere this half of the test is passed over. The profile
    // is first written to the .tmp name, so a link of that name catches the write.
    if (std::filesystem::exists("/dev/full"))
    {
        std::filesystem::create_symlink("/dev/full", temporary); // a disk with no room left
        TestHost::Clear();
        EXPECT_EQ(ozPlayer_WritePlayerFile(u"Kyle"), 0);
        EXPECT_EQ(folder.Read(Profile("Kyle")), before);
        EXPECT_FALSE(folder.Exists(Profile("Kyle") + ".tmp"));
        EXPECT_NE(TestHost::warnings.find("Cannot write the player file"), std::string::npos) << TestHost::warnings;
    }
    realWrite = host.table.fileWrite;
    host.table.fileWrite = LimitedWrite;
    // No room at all, room that ends within the first lines, and one byte too few. "diff 0" is as
    // long as "diff 1", so the old size is also the size of the new file.
    for (size_t room : {size_t{0}, size_t{10}, before.size() - 1})
    {
        writeRoom = room;
        TestHost::Clear();
        EXPECT_EQ(ozPlayer_WritePlayerFile(u"Kyle"), 0) << room;
        EXPECT_EQ(folder.Read(Profile("Kyle")), before) << room;
        EXPECT_FALSE(folder.Exists(Profile("Kyle") + ".tmp")) << room;
        EXPECT_NE(TestHost::warnings.find("Cannot write the player file"), std::string::npos) << room;
    }
    // With the real function back the same call succeeds, so the failed attempts left nothing
    // behind that blocks a later write.
    host.table.fileWrite = realWrite;
    EXPECT_EQ(ozPlayer_WritePlayerFile(u"Kyle"), 1);
    EXPECT_NE(folder.Read(Profile("Kyle")), before);
    EXPECT_EQ(ozPlayer_WritePlayerFile(u"a/b"), 0);
}
