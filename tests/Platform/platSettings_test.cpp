/*
 * Drives the settings store through its public calls and checks three results: what a call
 * returns, what text stands in the file, and what reached the warning handler. Each test gets a
 * settings path inside its own test folder. The store keeps what it parsed in memory, so a test
 * that wants to see the disk must set the path again, which makes the next access read the file
 * afresh. The replaced fsync shares two globals with the tests: the list of synced paths, and the
 * switch that makes a sync fail.
 */
#include "platSettings.h"

#include "support/testFolder.h"
#include "support/scopedEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Every sync the program asks of the system, by the path of what was synced: this test program's
// own fsync stands in front of the C library's.
std::vector<std::string> synced;
// While set, every sync fails as on a disk with no room left for what the cache still holds.
bool diskFull = false;

// C linkage gives this definition the same symbol name as the library's fsync, so calls that
// resolve to the program reach it first. The path is noted before the failure switch is looked at,
// so failed syncs are listed too.
extern "C" int fsync(int fd)
{
    std::error_code error;
    // The overload with an error code does not throw: a descriptor whose link cannot be read is
    // listed as an empty path.
    synced.push_back(fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string());
    if (diskFull)
    {
        // The reason has to be in errno on return, because a test expects its strerror text inside
        // the warning.
        errno = ENOSPC;
        return -1;
    }
    using tSync = int (*)(int);
    // RTLD_NEXT looks past this program for the next definition; a default lookup would find this
    // very function and recurse without end. The lookup is done once and kept.
    static const auto real = reinterpret_cast<tSync>(dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : -1;
}

namespace
{
constexpr const char* KEY = "HKEY_LOCAL_MACHINE\\Software\\Test Company\\Product\\v1.0";

// The handler set by the fixture is a lambda without captures, so it can only collect text in a
// variable that is not a member of the test.
std::string warnings;

// Member order matters: the file's path is built from the folder, so the folder must be declared
// first. It is also destroyed last, after the destructor below has taken the path away from the
// store.
class PlatSettings : public ::testing::Test
{
protected:
    TestFolder folder;
    std::string file = folder.Path("config/orielzenith/settings"); // its folders do not exist yet

    PlatSettings()
    {
        warnings.clear();
        platSettings_SetWarningHandler([](const char* text) { warnings += text; });
        platSettings_SetFile(file.c_str());
    }
    // The store's path and handler are global and outlive the test object; without this the next
    // user would inherit them.
    ~PlatSettings() override
    {
        platSettings_SetFile(nullptr);
        platSettings_SetWarningHandler(nullptr);
    }

    // Forgets what was parsed, so the next access reads the file from the disk.
    void Reload() { platSettings_SetFile(file.c_str()); }

    // Puts hand-made text in place of the settings file. The stream is a temporary that closes at
    // the end of its statement, so the whole text is in the file before the store is told to
    // forget what it knew.
    void WriteFile(const std::string& text)
    {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
        Reload();
    }

    // A file that cannot be opened gives an empty string, not an error.
    static std::string ReadFileAt(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string ReadFile() const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The value's type and bytes, "missing" when it is not there.
    std::string Get(const char* name, int* type = nullptr, const char* key = KEY)
    {
        // Anything but a result of 1 counts as missing, so a value longer than these 256 bytes
        // would look absent too.
        char data[256];
        // Goes in as the room in the buffer and comes back as the value's size.
        size_t length = sizeof data;
        int t = 0;
        if (platSettings_Read(key, name, &t, data, &length) != 1) return "missing";
        if (type) *type = t;
        // Built with the length, since values may hold zero bytes, and an int nearly always does.
        return std::string(data, length);
    }
};

// The four bytes of a word, lowest first: 640 is 0x280 and gives 80 02 00 00. Tests that pass the
// address of an integer and compare with this rely on a little-endian machine.
std::string Bytes(uint32_t word)
{
    return {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
            static_cast<char>(word >> 24)};
}

// Copies the float's bits, so nothing is rounded or converted: 1.25f is 0x3FA00000 and gives 00 00
// A0 3F.
std::string FloatBytes(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return Bytes(bits);
}

// Values are compared as bytes because comparing floats would hide losses: minus zero equals zero,
// and a NaN does not even equal itself.
TEST_F(PlatSettings, TypedValuesRoundTripThroughTheFile)
{
    // The values sit at the edges of their types: the lowest int, the smallest float above zero
    // (1.0e-45f rounds to the bit pattern 1), a NaN with extra bits set, and empty data. The
    // binary case gives its length because its first byte is zero and would end a plain C string.
    struct Case
    {
        const char* name;
        int type;
        std::string bytes;
    } cases[] = {
        {"Screen Width", PLATSETTINGS_INT, Bytes(640)},
        {"Negative", PLATSETTINGS_INT, Bytes(static_cast<uint32_t>(INT32_MIN))},
        {"Gamma", PLATSETTINGS_FLOAT, FloatBytes(1.25f)},
        {"Tiny", PLATSETTINGS_FLOAT, FloatBytes(1.0e-45f)},
        {"Third", PLATSETTINGS_FLOAT, FloatBytes(1.0f / 3.0f)},
        {"Minus zero", PLATSETTINGS_FLOAT, FloatBytes(-0.0f)},
        {"Not a number", PLATSETTINGS_FLOAT, Bytes(0x7FC01234)},
        {"Infinite", PLATSETTINGS_FLOAT, Bytes(0xFF800000)},
        {"Sound", PLATSETTINGS_BOOL, Bytes(5)},
        {"Key Map", PLATSETTINGS_BINARY, std::string("\x00\x01\xff\x7f", 4)},
        {"Nothing", PLATSETTINGS_BINARY, ""},
        {"CD Path", PLATSETTINGS_STRING, "C:\\Games\\\"Quoted\" \ttab\nline\x01\x7f caf\xc3\xa9"},
        {"Empty", PLATSETTINGS_STRING, ""},
        {"Name \"with\" \\ odd = chars", PLATSETTINGS_STRING, "x"},
    };
    ASSERT_EQ(1, platSettings_CreateKey(KEY));
    for (const Case& c : cases)
        ASSERT_EQ(1, platSettings_Write(KEY, c.name, c.type, c.bytes.data(), c.bytes.size())) << c.name;
    // Without this the values would come from memory and prove nothing about the file.
    Reload();
    for (const Case& c : cases)
    {
        int type = 0;
        EXPECT_EQ(c.bytes, Get(c.name, &type)) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
    }
    EXPECT_TRUE(warnings.empty()) << warnings;
    // The file is there for people to read, and holds nothing half-written beside it.
    const std::string text = ReadFile();
    EXPECT_NE(std::string::npos, text.find(std::string("[") + KEY + "]\n"));
    EXPECT_NE(std::string::npos, text.find("int \"Screen Width\" = 640\n"));
    EXPECT_NE(std::string::npos, text.find("float \"Gamma\" = 1.25\n"));
    // Infinity is stored as its bit pattern in hex, while an ordinary float such as 1.25 stays
    // decimal.
    EXPECT_NE(std::string::npos, text.find("float \"Infinite\" = 0xFF800000\n"));
    // A bool keeps the number it was given; 5 is not turned into 1.
    EXPECT_NE(std::string::npos, text.find("bool \"Sound\" = 5\n"));
    EXPECT_NE(std::string::npos, text.find("binary \"Key Map\" = 00 01 ff 7f\n"));
    // Backslash and quote get a backslash, tab and newline their letter escapes, the control bytes
    // 01 and 7f a hex escape. The two UTF-8 bytes of the accented letter go in as they are.
    EXPECT_NE(
        std::string::npos,
        text.find(
            "string \"CD Path\" = \"C:\\\\Games\\\\\\\"Quoted\\\" \\ttab\\nline\\x01\\x7f caf\xc3\xa9\"\n"));
    EXPECT_EQ(1,
              std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator()));
}

TEST_F(PlatSettings, AWriteSyncsOnceAndReplacesTheFileWhole)
{
    ASSERT_EQ(platSettings_CreateKey(KEY), 1);
    for (int i = 0; i < 3; ++i)
    {
        // Cleared in each round, so syncs made by the key's creation or an earlier write are not
        // counted.
        synced.clear();
        const uint32_t value = 0x11223344u + static_cast<uint32_t>(i);
        ASSERT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &value, 4), 1);
        // The new text reaches the disk under a name of its own before it takes the file's place:
        // a crash leaves the old file or the new one, never a part.
        ASSERT_EQ(synced.size(), 1u) << i;
        // The link under /proc gives a path with its symbolic links resolved, so the expected path
        // has to be resolved in the same way.
        EXPECT_EQ(synced[0], fs::weakly_canonical(file).string() + ".tmp");
        Reload();
        EXPECT_EQ(Get("Number"), Bytes(value));
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings"}); // no temporary file stays behind
}

// A change that cannot reach the disk (it is full) leaves the file as it was, with nothing beside
// it, and is told with the system's reason: once for a run of such changes (the screens write their
// values one by one at shutdown), and again after a change that went through.
TEST_F(PlatSettings, AChangeThatCannotBeWrittenKeepsTheFileAndIsToldOnce)
{
    ASSERT_EQ(platSettings_CreateKey(KEY), 1);
    const uint32_t first = 1, second = 2, third = 3;
    ASSERT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &first, 4), 1);
    const std::string before = ReadFile();
    warnings.clear();
    // The 0 stands where a line number would: the trouble is with the file as a whole.
    const std::string told =
        file + "(0): the settings cannot be written (" + std::strerror(ENOSPC) + "); the file keeps its earlier values\n";
    // Only EXPECT checks may stand while this is set: a failed ASSERT would return at once and
    // leave the disk full for the tests that follow.
    diskFull = true;
    EXPECT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &second, 4), 0);
    EXPECT_EQ(platSettings_Write(KEY, "Other", PLATSETTINGS_INT, &third, 4), 0);
    EXPECT_EQ(platSettings_DeleteKey(KEY), 0);
    diskFull = false;
    // Three changes failed, two writes and a deletion, yet the text is there once.
    EXPECT_EQ(warnings, told);
    EXPECT_EQ(ReadFile(), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings"});
    // What the program reads back is what the file holds.
    EXPECT_EQ(Get("Number"), Bytes(1));
    EXPECT_EQ(Get("Other"), "missing");
    Reload();
    EXPECT_EQ(Get("Number"), Bytes(1));

    // This success ends the run of failures, so the next failure is told again and the text
    // appears twice in all.
    ASSERT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &third, 4), 1);
    EXPECT_EQ(warnings, told);
    diskFull = true;
    EXPECT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &second, 4), 0);
    diskFull = false;
    EXPECT_EQ(warnings, told + told);
    Reload();
    EXPECT_EQ(Get("Number"), Bytes(3));
}

// A write cut short by a crash leaves one temporary file by one name; the next run removes it when
// it first reads the settings, and writes as before. While the name is taken (another copy of the
// game writing) a write fails rather than share it.
TEST_F(PlatSettings, AStaleTemporaryFromACrashIsRemovedAtStart)
{
    WriteFile("[" + std::string(KEY) + "]\nint \"Number\" = 7\n");
    // Planted after the path was set but before the first access. The Get below triggers the first
    // read, and that is when the leftover is removed.
    std::ofstream(file + ".tmp", std::ios::binary) << "[cut";
    EXPECT_EQ(Get("Number"), Bytes(7));
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    const uint32_t value = 8;
    ASSERT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &value, 4), 1);
    // This time the settings have already been read, so the file is not taken for a leftover and
    // blocks the write.
    std::ofstream(file + ".tmp", std::ios::binary) << "[busy";
    const uint32_t other = 9;
    EXPECT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &other, 4), 0);
    EXPECT_EQ(ReadFileAt(file + ".tmp"), "[busy");
    fs::remove(file + ".tmp");
    // The failed write left no lasting state: once the name is free, the same write goes through
    // without a reload.
    ASSERT_EQ(platSettings_Write(KEY, "Number", PLATSETTINGS_INT, &other, 4), 1);
    Reload();
    EXPECT_EQ(Get("Number"), Bytes(9));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings"});
}

TEST_F(PlatSettings, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling)
{
    ASSERT_EQ(1, platSettings_CreateKey(KEY));
    ASSERT_EQ(1, platSettings_CreateKey(
                     "hkey_local_machine\\SOFTWARE\\test company\\product\\V1.0")); // the same key
    const std::string one = Bytes(1), two = Bytes(2);
    ASSERT_EQ(1, platSettings_Write(KEY, "Screen Width", PLATSETTINGS_INT, one.data(), 4));
    // Finds the entry made by the line above and changes its value, but not its name: the file
    // then says "Screen Width" = 2.
    ASSERT_EQ(1, platSettings_Write(KEY, "SCREEN WIDTH", PLATSETTINGS_INT, two.data(), 4));
    EXPECT_EQ(two, Get("screen width"));
    const std::string text = ReadFile();
    EXPECT_NE(std::string::npos, text.find("int \"Screen Width\" = 2\n"));
    EXPECT_EQ(std::string::npos, text.find("SCREEN"));
}

TEST_F(PlatSettings, WritesNeedTheKeyAndTheRightLength)
{
    const std::string word = Bytes(7);
    EXPECT_EQ(0, platSettings_Write(KEY, "x", PLATSETTINGS_INT, word.data(), 4)); // no key yet
    // The refused write did not create an empty file either.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(1, platSettings_CreateKey(KEY));
    // An int or a float must be exactly 4 bytes: 3 is too few and 8, a double's size, too many.
    EXPECT_EQ(0, platSettings_Write(KEY, "x", PLATSETTINGS_INT, word.data(), 3));
    EXPECT_EQ(0, platSettings_Write(KEY, "x", PLATSETTINGS_FLOAT, word.data(), 8));
    EXPECT_EQ(0, platSettings_Write(KEY, "x", 9, word.data(), 4));
    EXPECT_EQ(0, platSettings_Write(KEY, nullptr, PLATSETTINGS_INT, word.data(), 4));
    // Null data is refused here because the length says there are 4 bytes to copy.
    EXPECT_EQ(0, platSettings_Write(KEY, "x", PLATSETTINGS_BINARY, nullptr, 4));
    EXPECT_EQ(0, platSettings_CreateKey(""));
    // A key's name stands on one line between brackets, so a line break in it would split the
    // heading.
    EXPECT_EQ(0, platSettings_CreateKey("bad\nkey"));
    EXPECT_EQ(0, platSettings_CreateKey(nullptr));
}

TEST_F(PlatSettings, ReadsReportMissingAndTooLongValues)
{
    ASSERT_EQ(1, platSettings_CreateKey(KEY));
    ASSERT_EQ(1, platSettings_Write(KEY, "Long", PLATSETTINGS_STRING, "abcdef", 6));
    // Filled with a marker, without a terminating zero, to show that a value that does not fit
    // leaves the buffer untouched, with no partial copy.
    char data[4] = {'k', 'e', 'e', 'p'};
    size_t length = sizeof data;
    int type = 0;
    EXPECT_EQ(PLATSETTINGS_TOO_LONG, platSettings_Read(KEY, "Long", &type, data, &length));
    // The length now holds the size needed, 6, so a caller can come back with a larger buffer.
    EXPECT_EQ(6u, length);
    EXPECT_EQ(0, std::memcmp(data, "keep", 4));
    length = 0;
    EXPECT_EQ(1, platSettings_Read(KEY, "Long", &type, nullptr, &length)); // only the size is asked for
    EXPECT_EQ(6u, length);
    EXPECT_EQ(PLATSETTINGS_STRING, type);
    // Set again before each call, since the call before has overwritten it with its own result.
    length = sizeof data;
    EXPECT_EQ(0, platSettings_Read(KEY, "Absent", &type, data, &length));
    EXPECT_EQ(0u, length);
    length = sizeof data;
    EXPECT_EQ(0, platSettings_Read("HKEY_LOCAL_MACHINE\\Other", "Long", &type, data, &length));
}

TEST_F(PlatSettings, DeletingAKeyLeavesTheOthers)
{
    const char* other = "HKEY_CURRENT_USER\\Other";
    ASSERT_EQ(1, platSettings_CreateKey(KEY));
    ASSERT_EQ(1, platSettings_CreateKey(other));
    ASSERT_EQ(1, platSettings_Write(KEY, "a", PLATSETTINGS_STRING, "1", 1));
    ASSERT_EQ(1, platSettings_Write(other, "b", PLATSETTINGS_STRING, "2", 1));
    EXPECT_EQ(1, platSettings_DeleteKey(KEY));
    EXPECT_EQ(0, platSettings_KeyExists(KEY));
    EXPECT_EQ("missing", Get("a"));
    // Shows that the deletion was written out with the other key still in the file.
    Reload();
    EXPECT_EQ("2", Get("b", nullptr, other));
    EXPECT_EQ(1, platSettings_DeleteKey(KEY)); // already gone
}

TEST_F(PlatSettings, DamagedLinesAreReportedOnceAndIgnored)
{
    WriteFile("# a comment\r\n"
              "int \"Orphan\" = 1\n" // 2: before any key
              "[HKEY_LOCAL_MACHINE\\Software\\Test Company\\Product\\v1.0]\r\n"
              "int \"Good\" = 42\r\n"               // 4
              "long \"Wrong Type\" = 1\n"           // 5
              "int \"Too Big\" = 4294967296\n"      // 6
              "int \"Not A Number\" = 12abc\n"      // 7
              "binary \"Odd\" = 0a f\n"             // 8
              "string \"Bad Escape\" = \"a\\qb\"\n" // 9
              "string \"Open\" = \"never closed\n"  // 10
              "float \"Word\" = 1.5.5\n"            // 11
              "int Unquoted = 3\n"                  // 12
              "int \"No Equals\" 3\n"               // 13
              "float \"Fine\" = -2.5e3\n"           // 14
              "  ; another comment\n"
              "[broken\n"          // 16
              "int \"Lost\" = 9\n" // 17: under the broken key
              "[HKEY_LOCAL_MACHINE\\Software\\Test Company\\Product\\v1.0]\n"
              "int \"good\" = 43\n" // 19: repeats "Good"
              "binary \"Trailing\" = 01 02\t\n");
    // The later of the two lines wins, although it spells the name with a small g.
    EXPECT_EQ(Bytes(43), Get("Good"));
    EXPECT_EQ(FloatBytes(-2500.0f), Get("Fine"));
    EXPECT_EQ(std::string("\x01\x02", 2), Get("Trailing"));
    for (const char* name : {"Orphan", "Wrong Type", "Too Big", "Not A Number", "Odd", "Bad Escape", "Lost"})
        EXPECT_EQ("missing", Get(name)) << name;
    const std::string expected =
        file + "(2): setting outside a key ignored\n" + //
        file + "(5): setting of unknown type ignored\n" + file + "(6): unreadable setting ignored\n" + file +
        "(7): unreadable setting ignored\n" + file + "(8): unreadable setting ignored\n" + file +
        "(9): unreadable setting ignored\n" + file + "(10): unreadable setting ignored\n" + file +
        "(11): unreadable setting ignored\n" + file + "(12): unreadable setting ignored\n" + file +
        "(13): unreadable setting ignored\n" + file +
        "(16): unreadable key name; its settings are ignored\n" + file +
        "(17): setting outside a key ignored\n" + file + "(19): repeated setting replaces the earlier one\n";
    // All the lookups above add nothing to the text: the file was parsed once, at the first of
    // them.
    EXPECT_EQ(expected, warnings);

    // The next change writes back what could be read; the damage is gone and not reported again.
    ASSERT_EQ(1, platSettings_Write(KEY, "New", PLATSETTINGS_STRING, "n", 1));
    warnings.clear();
    Reload();
    EXPECT_EQ(Bytes(43), Get("Good"));
    EXPECT_EQ("n", Get("New"));
    EXPECT_TRUE(warnings.empty()) << warnings;
}

TEST_F(PlatSettings, AFileThatCannotBeReadIsNeverWrittenOver)
{
    fs::create_directories(file); // a folder where the file should be
    // Creating a key needs the present contents first; as they cannot be read, the change is
    // refused instead of starting from an empty store.
    EXPECT_EQ(0, platSettings_CreateKey(KEY));
    EXPECT_EQ("missing", Get("x"));
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(PlatSettings, AnOversizedFileIsIgnoredAndReplaced)
{
    // One byte over the limit. As a single long comment it would parse without complaint, so the
    // warning below can only come from the size check.
    WriteFile(std::string(PLATSETTINGS_MAX_FILE + 1, '#'));
    EXPECT_EQ(0, platSettings_KeyExists(KEY));
    EXPECT_EQ(file + "(0): settings file too large; all of it ignored\n", warnings);
    // Unlike a file that cannot be read, one that is too large counts as empty and may be
    // replaced.
    EXPECT_EQ(1, platSettings_CreateKey(KEY));
    EXPECT_LT(ReadFile().size(), 1000u);
}

TEST_F(PlatSettings, ALinkedSettingsFileStaysALink)
{
    const std::string target = folder.Path("elsewhere/settings");
    fs::create_directories(folder.Path("elsewhere"));
    std::ofstream(target) << "[" << KEY << "]\nint \"Kept\" = 1\n";
    fs::create_directories(fs::path(file).parent_path());
    // Renaming a new file over this path would replace the link itself and leave the target with
    // the old text, so the store has to work on the file the link leads to.
    fs::create_symlink(target, file);
    Reload();
    ASSERT_EQ(1, platSettings_Write(KEY, "Added", PLATSETTINGS_STRING, "a", 1));
    EXPECT_TRUE(fs::is_symlink(file));
    std::ifstream in(target);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("int \"Kept\" = 1\n"));
    EXPECT_NE(std::string::npos, text.find("string \"Added\" = \"a\"\n"));
}

TEST_F(PlatSettings, TheFileComesFromTheSetterTheEnvironmentOrXdg)
{
    EXPECT_EQ(file, platSettings_File());
    // A path that was set comes before the environment, so it must go before the variables can
    // show.
    platSettings_SetFile(nullptr);
    {
        ScopedEnv named("OZ_SETTINGS_FILE", folder.Path("named").c_str());
        EXPECT_EQ(folder.Path("named"), platSettings_File());
    }
    // Held to the end of the test, because a value in this variable would win over the folders
    // tried below.
    ScopedEnv named("OZ_SETTINGS_FILE", nullptr);
    {
        ScopedEnv config("XDG_CONFIG_HOME", folder.Path("xdg").c_str());
        EXPECT_EQ(folder.Path("xdg/orielzenith/settings"), platSettings_File());
    }
    {
        // A configuration folder that is not an absolute path is passed over, and the home folder
        // is used.
        ScopedEnv config("XDG_CONFIG_HOME", "not/absolute");
        ScopedEnv home("HOME", folder.Path("home").c_str());
        EXPECT_EQ(folder.Path("home/.config/orielzenith/settings"), platSettings_File());
        ASSERT_EQ(1, platSettings_CreateKey(KEY));
        EXPECT_TRUE(fs::is_regular_file(folder.Path("home/.config/orielzenith/settings")));
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        // With no place to put the file there is no path, and changes are refused.
        EXPECT_EQ(nullptr, platSettings_File());
        EXPECT_EQ(0, platSettings_CreateKey(KEY));
    }
    {
        // A relative or empty home is no home: the settings are not written under the working
        // directory.
        const std::string relativeHome = std::filesystem::relative(folder.Path("relhome")).string();
        // Tries all four pairs of an empty or relative configuration folder with a relative or
        // empty home. The relative home leads from the working directory into the test folder, so
        // a file written there by mistake would show up in the check after the loops.
        for (const char* config : {"", "relative/config"})
            for (const char* home : {relativeHome.c_str(), ""})
            {
                ScopedEnv c("XDG_CONFIG_HOME", config);
                ScopedEnv h("HOME", home);
                EXPECT_EQ(nullptr, platSettings_File()) << home;
                EXPECT_EQ(0, platSettings_CreateKey(KEY)) << home;
            }
        EXPECT_FALSE(folder.Exists("relhome"));
        EXPECT_FALSE(std::filesystem::exists("relative"));
    }
}
} // namespace
