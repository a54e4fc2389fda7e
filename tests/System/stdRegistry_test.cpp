/*
 * Exercises the typed settings layer on top of the platform's settings file, each test with a file
 * in its own temporary folder. Values go in through the stdRegistry writers, Reopen forces a fresh
 * read from disk, and the readers must give them back. Some tests go underneath, through
 * platSettings or the raw text, to set up states the upper layer would not write itself. The
 * version passed on opening decides whether the old values of the key survive.
 */
#include "stdRegistry.h"

#include "platSettings.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace
{
constexpr const char* PATH = "Software\\Fenwarde Entertainment Company\\OrielZenith\\v1.0";
// The same key as PATH with the root spelled out, which is the form platSettings takes and the
// section heading in the file shows.
constexpr const char* KEY = "HKEY_LOCAL_MACHINE\\Software\\Fenwarde Entertainment Company\\OrielZenith\\v1.0";

class StdRegistry : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;
    // Built from folder, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string file = folder.Path("settings");

    StdRegistry()
    {
        // The file is chosen before the layer starts, and the destructor undoes the two steps in
        // reverse, so that no later test keeps using this folder.
        platSettings_SetFile(file.c_str());
        stdRegistry_Startup();
    }
    ~StdRegistry() override
    {
        stdRegistry_Shutdown();
        platSettings_SetFile(nullptr);
    }

    // Reopens as the next run of the program would, reading the file afresh.
    int Reopen(const char* version)
    {
        stdRegistry_Close();
        // Naming the same file again is what drops the values held in memory; without it a test
        // could pass on values that never reached the disk.
        platSettings_SetFile(file.c_str());
        return stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, version);
    }

    std::string Version()
    {
        char text[64];
        // With no default the buffer is left unset on failure, so the text is used only when the
        // read reports success.
        return stdRegistry_ReadString("Version", text, sizeof text, nullptr) ? text : "<none>";
    }
};

TEST_F(StdRegistry, TypedValuesRoundTripThroughTheFile)
{
    ASSERT_EQ(1, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, "0.1"));
    const unsigned char map[] = {1, 2, 0, 255, 7};
    EXPECT_EQ(1, stdRegistry_WriteInt("Screen Width", -640));
    EXPECT_EQ(1, stdRegistry_WriteFloat("Gamma", 1.7f));
    EXPECT_EQ(1, stdRegistry_WriteBool("Sound", 5)); // kept as given
    EXPECT_EQ(1, stdRegistry_WriteBinary("Key Map", map, sizeof map));
    EXPECT_EQ(1, stdRegistry_WriteString("CD Path", "D:\\oz\\"));

    ASSERT_EQ(1, Reopen("0.1"));
    EXPECT_EQ(-640, stdRegistry_ReadInt("Screen Width", 0));
    EXPECT_EQ(1.7f, stdRegistry_ReadFloat("Gamma", 0));
    EXPECT_EQ(5, stdRegistry_ReadBool("Sound", 0));
    unsigned char read[5] = {};
    EXPECT_EQ(1, stdRegistry_ReadBinary("Key Map", read, sizeof read));
    EXPECT_EQ(0, std::memcmp(map, read, sizeof map));
    char text[32];
    EXPECT_EQ(1, stdRegistry_ReadString("CD Path", text, sizeof text, "unused"));
    EXPECT_STREQ("D:\\oz\\", text);
    EXPECT_EQ("0.1", Version());

    std::ifstream in(file);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The heading is matched together with the line after it, so Version must be the first value
    // under the key.
    EXPECT_NE(std::string::npos, saved.find(std::string("[") + KEY + "]\nstring \"Version\" = \"0.1\"\n"));
    EXPECT_NE(std::string::npos, saved.find("int \"Screen Width\" = -640\n"));
    EXPECT_NE(std::string::npos, saved.find("bool \"Sound\" = 5\n"));
}

TEST_F(StdRegistry, AVersionChangeRecreatesTheKey)
{
    ASSERT_EQ(1, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, "0.1a"));
    stdRegistry_WriteInt("Old", 1);
    platSettings_CreateKey("HKEY_LOCAL_MACHINE\\Software\\Neighbour");
    platSettings_Write("HKEY_LOCAL_MACHINE\\Software\\Neighbour", "Kept", PLATSETTINGS_STRING, "yes", 3);

    // The same version in another case keeps every value.
    ASSERT_EQ(1, Reopen("0.1A"));
    EXPECT_EQ(1, stdRegistry_ReadInt("Old", 0));
    EXPECT_EQ("0.1A", Version());

    ASSERT_EQ(1, Reopen("0.2"));
    // The default of -1 differs from the stored 1, so it shows that the value is gone and was not
    // merely read again.
    EXPECT_EQ(-1, stdRegistry_ReadInt("Old", -1));
    EXPECT_EQ("0.2", Version());
    // Only this key is thrown away.
    char data[8];
    size_t length = sizeof data;
    EXPECT_EQ(1,
              platSettings_Read("HKEY_LOCAL_MACHINE\\Software\\Neighbour", "Kept", nullptr, data, &length));
}

TEST_F(StdRegistry, AKeyWithoutVersionKeepsItsValues)
{
    // Made below the stdRegistry layer, because opening a key through it would add the version at
    // once. A missing version is filled in and the values stay, unlike a version that differs.
    ASSERT_EQ(1, platSettings_CreateKey(KEY));
    const int word = 77;
    ASSERT_EQ(1, platSettings_Write(KEY, "Old", PLATSETTINGS_INT, &word, 4));
    ASSERT_EQ(1, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, "0.1"));
    EXPECT_EQ(77, stdRegistry_ReadInt("Old", 0));
    EXPECT_EQ("0.1", Version());

    // A version too long to compare is not the expected one either.
    const std::string longVersion(STDREGISTRY_VERSION_SIZE + 10, 'v');
    ASSERT_EQ(
        1, platSettings_Write(KEY, "Version", PLATSETTINGS_STRING, longVersion.data(), longVersion.size()));
    ASSERT_EQ(1, Reopen("0.1"));
    EXPECT_EQ(0, stdRegistry_ReadInt("Old", 0));
}

TEST_F(StdRegistry, ReadersTakeFourBytesOrTheDefault)
{
    ASSERT_EQ(1, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, "0.1"));
    // The first four bytes would read as 1, so getting the default proves that a longer value is
    // refused and not cut to its start.
    const unsigned char eight[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    stdRegistry_WriteBinary("Eight", eight, sizeof eight);
    stdRegistry_WriteBinary("Two", eight, 2);
    // 0x3F800000 is the bit pattern of 1.0f. The four characters of "abcd" likewise read as an int
    // with 'a' (0x61) in the lowest byte, which also shows that no terminator is stored.
    stdRegistry_WriteInt("One As Int", 0x3F800000);
    stdRegistry_WriteString("Four", "abcd");
    EXPECT_EQ(-1, stdRegistry_ReadInt("Eight", -1));
    EXPECT_EQ(-1, stdRegistry_ReadInt("Two", -1));
    EXPECT_EQ(-1, stdRegistry_ReadInt("Missing", -1));
    EXPECT_EQ(2.5f, stdRegistry_ReadFloat("Eight", 2.5f));
    // The stored type is not checked: a value is whatever bytes it holds.
    EXPECT_EQ(1.0f, stdRegistry_ReadFloat("One As Int", 0));
    EXPECT_EQ(0x64636261, stdRegistry_ReadInt("Four", 0));

    unsigned char small[4] = {9, 9, 9, 9};
    EXPECT_EQ(0, stdRegistry_ReadBinary("Eight", small, sizeof small)); // too long to read
    EXPECT_EQ(9, small[0]);
    // Starts at a value no read here would give, so the checks prove that the length is written
    // both on success and, as 0, for a missing value.
    size_t got = 99;
    EXPECT_EQ(1, stdRegistry_ReadBinary("Two", small, sizeof small, &got));
    EXPECT_EQ(1, small[0]);
    EXPECT_EQ(2u, got); // a shorter value says how short
    EXPECT_EQ(0, stdRegistry_ReadBinary("Missing", small, sizeof small, &got));
    EXPECT_EQ(0u, got);
}

TEST_F(StdRegistry, ReadStringDefaults)
{
    ASSERT_EQ(1, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, "0.1"));
    stdRegistry_WriteString("Five", "12345");
    struct Case
    {
        const char* name;
        size_t size;
        const char* defaultValue;
        int result;
        const char* text;
    } cases[] = {
        {"Five", 6, "dflt", 1, "12345"},
        {"Five", 5, "dflt", 0, "dflt"}, // no room for the terminator: not read
        {"Missing", 8, "default", 0, "default"},
        {"Missing", 4, "default", 0, "def"},  // the default is cut
        {"Missing", 8, nullptr, 0, "as was"}, // no default: the buffer stays as it was
    };
    for (const Case& c : cases)
    {
        // Filled anew for each case, so text left by an earlier case cannot pass for a result.
        char buffer[8] = "as was";
        EXPECT_EQ(c.result, stdRegistry_ReadString(c.name, buffer, c.size, c.defaultValue))
            << c.name << c.size;
        EXPECT_STREQ(c.text, buffer) << c.name << c.size;
    }
    EXPECT_EQ(0, stdRegistry_ReadString("Five", nullptr, 8, "x"));
}

TEST_F(StdRegistry, NothingWorksWhileTheKeyIsNotOpen)
{
    EXPECT_EQ(0, stdRegistry_WriteInt("Before", 1));
    EXPECT_EQ(3, stdRegistry_ReadInt("Before", 3));
    ASSERT_EQ(1, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, PATH, "0.1"));
    EXPECT_EQ(1, stdRegistry_WriteInt("During", 1));
    stdRegistry_Close();
    EXPECT_EQ(0, stdRegistry_WriteString("After", "x"));
    EXPECT_EQ(7, stdRegistry_ReadInt("During", 7));
    EXPECT_EQ(0, stdRegistry_WriteInt(nullptr, 1));

    // A failed open leaves no key open, which the last write confirms by returning 0.
    EXPECT_EQ(0, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, nullptr, "0.1"));
    const std::string longPath(STDREGISTRY_MAX_PATH + 1, 'p');
    EXPECT_EQ(0, stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, longPath.c_str(), "0.1"));
    EXPECT_EQ(0, stdRegistry_WriteInt("x", 1));
}

TEST_F(StdRegistry, ADamagedFileIsReportedThroughTheWarningPrinter)
{
    std::ofstream(file) << "[" << KEY
                        << "]\nstring \"Version\" = \"0.1\"\nint \"Width\" = wide\nint \"Height\" = 480\n";
    ASSERT_EQ(1, Reopen("0.1"));
    EXPECT_EQ(480, stdRegistry_ReadInt("Height", 0));
    EXPECT_EQ(1, stdRegistry_ReadInt("Width", 1));
    EXPECT_EQ(file + "(3): unreadable setting ignored\n", TestHost::warnings);
    EXPECT_TRUE(TestHost::errors.empty());
}
} // namespace
