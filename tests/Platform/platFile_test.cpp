#include "platFile.h"

#include "support/testFolder.h"
#include "support/scopedEnv.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The paths this test program synced, in order (platSettings_test.cpp stands in front of fsync).
extern std::vector<std::string> synced;

namespace
{
std::string ReadWhole(const std::string& name, const char* mode)
{
    tPlatFile* file = platFile_Open(name.c_str(), mode);
    if (!file) return "<no file>";
    std::string text;
    char buffer[64];
    size_t n;
    while ((n = platFile_Read(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    platFile_Close(file);
    return text;
}

class PlatFile : public ::testing::Test
{
protected:
    TestFolder folder;
    // The folder's path written the way the system writes names: backslashes.
    std::string Dos(const std::string& relative) const
    {
        std::string path = folder.Path() + "\\" + relative;
        return path;
    }
};

TEST_F(PlatFile, ComponentsAreFoundWithoutRegardToCase)
{
    folder.Write("Misc/AI/Default.AI", "ai file");
    EXPECT_EQ("ai file", ReadWhole(Dos("misc\\ai\\default.ai"), "rb"));
    EXPECT_EQ("ai file", ReadWhole(Dos("MISC/Ai\\DEFAULT.ai"), "rb"));
    EXPECT_EQ("ai file",
              ReadWhole(Dos("misc\\\\.\\ai\\default.ai"), "rb")); // empty and "." parts say nothing

    char path[512];
    ASSERT_EQ(1, platFile_Resolve(Dos("misc\\ai\\default.ai").c_str(), path, sizeof path, PLATFILE_TRUSTED));
    EXPECT_EQ(folder.Path("Misc/AI/Default.AI"), path);
    char tiny[8];
    EXPECT_EQ(0, platFile_Resolve(Dos("misc").c_str(), tiny, sizeof tiny, PLATFILE_TRUSTED));
    EXPECT_EQ(0, platFile_Resolve("", path, sizeof path, PLATFILE_TRUSTED));
    EXPECT_EQ(nullptr, platFile_Open(Dos("misc\\ai\\missing.ai").c_str(), "rb"));
}

TEST_F(PlatFile, AnExactMatchWinsAndTiesGoToTheSmallestName)
{
    folder.Write("Case/abc.txt", "lower");
    folder.Write("Case/ABC.txt", "upper");
    EXPECT_EQ("lower", ReadWhole(Dos("Case\\abc.txt"), "rb"));
    EXPECT_EQ("upper", ReadWhole(Dos("Case\\ABC.txt"), "rb"));
    // Neither spelling matches exactly: the choice must not depend on the folder's own order.
    EXPECT_EQ("upper", ReadWhole(Dos("case\\Abc.txt"), "rb"));
}

TEST_F(PlatFile, CreatingMatchesFoldersAndKeepsTheNewNamesCase)
{
    folder.Write("Misc/AI/Default.AI", "old");
    tPlatFile* file = platFile_Open(Dos("MISC\\ai\\NewFile.Txt").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    platFile_Write(file, "new", 3);
    platFile_Close(file);
    EXPECT_EQ("new", folder.Read("Misc/AI/NewFile.Txt"));

    // An existing file is written over, whatever case the name is given in; no twin appears.
    file = platFile_Open(Dos("misc\\ai\\DEFAULT.ai").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    platFile_Write(file, "replaced", 8);
    platFile_Close(file);
    EXPECT_EQ("replaced", folder.Read("Misc/AI/Default.AI"));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(folder.Path("Misc/AI")), fs::directory_iterator()));

    EXPECT_EQ(1, platFile_MkDir(Dos("misc\\Saves").c_str()));
    EXPECT_TRUE(fs::is_directory(folder.Path("Misc/Saves")));
    EXPECT_EQ(0, platFile_MkDir(Dos("MISC\\saves").c_str())); // it exists already
    EXPECT_EQ(nullptr, platFile_Open(Dos("nofolder\\x.txt").c_str(), "wb"));
    EXPECT_EQ(nullptr, platFile_Open(Dos("misc\\ai").c_str(), "rb")); // a folder is no file
}

TEST_F(PlatFile, NamesFromDataStayInTheGameFolder)
{
    folder.Write("a/x.txt", "x");
    folder.Write("b/y.txt", "y");
    // Names from data are relative to the game folder, which is the working directory: the test's
    // folder is made the working directory while the test runs.
    struct WorkingFolder
    {
        fs::path previous = fs::current_path();
        explicit WorkingFolder(const fs::path& to) { fs::current_path(to); }
        ~WorkingFolder() { fs::current_path(previous); }
    } working(folder.Path());
    const std::string here;
    tPlatFile* inside = platFile_OpenSafe((here + "B\\y.txt").c_str(), "rb");
    EXPECT_NE(nullptr, inside);
    platFile_Close(inside);

    // Climbing out, or starting somewhere else, is for the program's own names only.
    for (const std::string& name : {here + "a\\..\\b\\y.txt", Dos("b\\y.txt"), folder.Path("b/y.txt")})
    {
        tPlatFile* trusted = platFile_Open(name.c_str(), "rb");
        EXPECT_NE(nullptr, trusted) << name;
        platFile_Close(trusted);
        EXPECT_EQ(nullptr, platFile_OpenSafe(name.c_str(), "rb")) << name;
        EXPECT_EQ(nullptr, platFile_OpenEx(name.c_str(), "rb", PLATFILE_FROM_DATA)) << name;
        char path[512];
        EXPECT_EQ(0, platFile_Resolve(name.c_str(), path, sizeof path, PLATFILE_FROM_DATA)) << name;
    }
    EXPECT_EQ(nullptr, platFile_OpenSafe("C:\\x.txt", "wb"));
    EXPECT_FALSE(fs::exists("C:\\x.txt"));
    EXPECT_EQ(nullptr, platFile_FindOpen((here + "a\\..\\b\\*.*").c_str(), PLATFILE_FROM_DATA));
    EXPECT_EQ(nullptr, platFile_FindOpen(Dos("b\\*.*").c_str(), PLATFILE_FROM_DATA));
    tPlatFind* find = platFile_FindOpen((here + "b\\*.txt").c_str(), PLATFILE_FROM_DATA);
    EXPECT_NE(nullptr, find);
    platFile_FindClose(find);

    const std::pair<const char*, int> names[] = {
        {"mat\\rock.mat", 1}, {"a/b/c", 1},       {"..", 0},    {"a\\..\\b", 0},  {"../x", 0},
        {"\\etc\\passwd", 0}, {"/etc/passwd", 0}, {"C:\\x", 0}, {"x..y\\..z", 1}, {"...", 1},
        {"", 0},              {"a\\b:c", 0},     {"c:x", 0},
    };
    for (auto [name, safe] : names)
        EXPECT_EQ(safe, platFile_IsSafeName(name)) << name;
    EXPECT_EQ(0, platFile_IsSafeName(nullptr));
}

TEST_F(PlatFile, ModesAreCheckedBeforeOpening)
{
    folder.Write("m.txt", "m");
    for (const char* bad : {"", "x", "rz", "q+", "r+bq"})
        EXPECT_EQ(nullptr, platFile_Open(Dos("m.txt").c_str(), bad)) << bad;
    EXPECT_EQ(nullptr, platFile_Open(Dos("m.txt").c_str(), nullptr));
    EXPECT_EQ(nullptr, platFile_Open(nullptr, "rb"));
}

// Only what may be read is opened: a plain file to read, a plain file or a device to write; a
// folder, a pipe or a socket is refused, and a pipe nobody writes to never holds the open. A child
// process opens them under an alarm, so an open that waits fails the test instead of hanging it.
TEST_F(PlatFile, OnlyPlainFilesAreReadAndNoOpenWaits)
{
    folder.Write("plain.ozs", "p");
    fs::create_directory(folder.Path("folder.ozs"));
    ASSERT_EQ(0, mkfifo(folder.Path("pipe.ozs").c_str(), 0600));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        alarm(10);
        int wrong = 0;
        for (const char* mode : {"rb", "r", "r+b", "wb", "w", "ab", "a+"})
        {
            for (const char* name : {"folder.ozs", "pipe.ozs"})
                if (tPlatFile* f = platFile_Open(Dos(name).c_str(), mode))
                {
                    platFile_Close(f);
                    wrong |= 1;
                }
            if (tPlatFile* f = platFile_Open(Dos("plain.ozs").c_str(), mode))
                platFile_Close(f);
            else
                wrong |= 2;
        }
        // A device is no file to read; writing to one is a caller's choice.
        if (tPlatFile* f = platFile_Open("/dev/null", "rb"))
        {
            platFile_Close(f);
            wrong |= 4;
        }
        if (tPlatFile* f = platFile_Open("/dev/null", "wb"))
            platFile_Close(f);
        else
            wrong |= 8;
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "an open waited on the pipe";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: a folder or pipe opened, 2: a plain file refused, 4/8: the device";
}

// A rename flushes the new file before its name replaces the old one, and the folder after.
TEST_F(PlatFile, ARenameSyncsTheFileBeforeAndTheFolderAfter)
{
    folder.Write("Saves/game.ozs", "old");
    folder.Write("Saves/game.ozs.tmp", "new");
    synced.clear();
    ASSERT_EQ(1, platFile_Rename(Dos("saves\\game.ozs.tmp").c_str(), Dos("saves\\game.ozs").c_str()));
    EXPECT_EQ("new", folder.Read("Saves/game.ozs"));
    EXPECT_EQ((std::vector<std::string>{fs::canonical(folder.Path()).string() + "/Saves/game.ozs.tmp",
                                         fs::canonical(folder.Path()).string() + "/Saves"}),
              synced);
    EXPECT_EQ(0, platFile_Rename(Dos("saves\\gone").c_str(), Dos("saves\\game.ozs").c_str()));
    EXPECT_EQ("new", folder.Read("Saves/game.ozs"));
}

// Lines end in CRLF, LF and a lone CR; the file ends with a CR that no LF follows.
const std::string CRLF_TEXT = "one\r\ntwo\n\r\nthr\ree\r\r\nend\r";
const std::string LF_TEXT = "one\ntwo\n\nthr\ree\r\nend\r";

TEST_F(PlatFile, TextModeReadsCrlfLikeLfInEveryChunkSize)
{
    folder.Write("crlf.txt", CRLF_TEXT);
    for (const char* mode : {"r", "rt", "r+"})
        EXPECT_EQ(LF_TEXT, ReadWhole(Dos("crlf.txt"), mode)) << mode;
    EXPECT_EQ(CRLF_TEXT, ReadWhole(Dos("crlf.txt"), "rb"));

    // A CR at the end of one read and its LF at the start of the next must still merge.
    for (size_t chunk = 1; chunk <= 8; ++chunk)
    {
        tPlatFile* file = platFile_Open(Dos("crlf.txt").c_str(), "r");
        ASSERT_NE(nullptr, file);
        std::string text;
        char buffer[8];
        size_t n;
        while ((n = platFile_Read(file, buffer, chunk)) > 0)
            text.append(buffer, n);
        EXPECT_EQ(LF_TEXT, text) << "chunk " << chunk;
        platFile_Close(file);
    }
}

TEST_F(PlatFile, TextModeLinesAndCharacters)
{
    folder.Write("crlf.txt", CRLF_TEXT);
    // Every buffer size, including those that end a piece right after a CR.
    for (int size = 2; size <= 12; ++size)
    {
        tPlatFile* file = platFile_Open(Dos("crlf.txt").c_str(), "rt");
        ASSERT_NE(nullptr, file);
        std::string text;
        std::vector<char> line(size);
        while (platFile_Gets(file, line.data(), size))
        {
            EXPECT_LT(std::strlen(line.data()), static_cast<size_t>(size));
            text += line.data();
        }
        EXPECT_EQ(LF_TEXT, text) << "size " << size;
        platFile_Close(file);
    }

    tPlatFile* file = platFile_Open(Dos("crlf.txt").c_str(), "r");
    std::string text;
    for (int c; (c = platFile_Getc(file)) >= 0;)
        text += static_cast<char>(c);
    EXPECT_EQ(LF_TEXT, text);
    platFile_Close(file);
}

TEST_F(PlatFile, EndOfFileIsSetOnlyByAReadThatHitsIt)
{
    folder.Write("cr.txt", "x\r");
    tPlatFile* file = platFile_Open(Dos("cr.txt").c_str(), "r");
    char buffer[4];
    // Looking past the final CR for a LF must not count as having hit the end.
    EXPECT_EQ(2u, platFile_Read(file, buffer, 2));
    EXPECT_EQ(0, platFile_Eof(file));
    EXPECT_EQ(0u, platFile_Read(file, buffer, 1));
    EXPECT_NE(0, platFile_Eof(file));
    platFile_Close(file);
}

TEST_F(PlatFile, TextModeWideCharacters)
{
    const char16_t wide[] = u"a\r\nb\rc\r";
    std::string bytes;
    for (char16_t c : std::u16string(wide))
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    bytes += 'z'; // a lone final byte is no character
    folder.Write("wide.txt", bytes);
    for (auto [mode, expected] : {std::pair{"r", std::u16string(u"a\nb\rc\r")}, {"rb", std::u16string(wide)}})
    {
        tPlatFile* file = platFile_Open(Dos("wide.txt").c_str(), mode);
        std::u16string text;
        for (int c; (c = platFile_GetWide(file)) >= 0;)
            text += static_cast<char16_t>(c);
        EXPECT_EQ(expected, text) << mode;
        platFile_Close(file);
    }
}

TEST_F(PlatFile, TextModeWritesLfAsItIs)
{
    for (const char* mode : {"w", "wt", "w+"})
    {
        tPlatFile* file = platFile_Open(Dos("out.txt").c_str(), mode);
        ASSERT_NE(nullptr, file) << mode;
        EXPECT_EQ(4u, platFile_Write(file, "a\nb\n", 4));
        EXPECT_EQ(0, platFile_Close(file));
        EXPECT_EQ("a\nb\n", folder.Read("out.txt")) << mode;
    }
}

TEST_F(PlatFile, HostSlotsReadCrlfTextFilesAsLf)
{
    TestHost host;
    folder.Write("slots.txt", "key = value\r\nnext\r\n");
    stdFile_t file = host.table.fileOpen(Dos("SLOTS.TXT").c_str(), "r");
    ASSERT_NE(0, file);
    char line[32];
    ASSERT_NE(nullptr, host.table.fileGets(file, line, sizeof line));
    EXPECT_STREQ("key = value\n", line);
    ASSERT_NE(nullptr, host.table.fileGets(file, line, sizeof line));
    EXPECT_STREQ("next\n", line);
    EXPECT_EQ(nullptr, host.table.fileGets(file, line, sizeof line));
    host.table.fileClose(file);
    EXPECT_EQ(19, host.table.fileSize(Dos("slots.TXT").c_str()));
}

TEST_F(PlatFile, SeeksAndNullFiles)
{
    folder.Write("seek.bin", "0123456789");
    tPlatFile* file = platFile_Open(Dos("seek.bin").c_str(), "rb");
    EXPECT_EQ(0, platFile_Seek(file, -3, PLATFILE_SEEK_END));
    EXPECT_EQ('7', platFile_Getc(file));
    EXPECT_EQ(0, platFile_Seek(file, 2, PLATFILE_SEEK_SET));
    EXPECT_EQ(0, platFile_Seek(file, 2, PLATFILE_SEEK_CUR));
    EXPECT_EQ(4, platFile_Tell(file));
    EXPECT_EQ(-1, platFile_Seek(file, 0, 3));
    EXPECT_EQ(-1, platFile_Seek(file, -20, PLATFILE_SEEK_SET));
    platFile_Close(file);

    char buffer[4];
    EXPECT_EQ(0u, platFile_Read(nullptr, buffer, 4));
    EXPECT_EQ(nullptr, platFile_Gets(nullptr, buffer, 4));
    EXPECT_EQ(-1, platFile_Getc(nullptr));
    EXPECT_EQ(-1, platFile_Seek(nullptr, 0, PLATFILE_SEEK_SET));
    EXPECT_EQ(0, platFile_Close(nullptr));
}

std::vector<std::string> List(const std::string& pattern, int flags = PLATFILE_TRUSTED)
{
    std::vector<std::string> names;
    tPlatFind* find = platFile_FindOpen(pattern.c_str(), flags);
    if (!find) return {"<no search>"};
    tPlatFindEntry entry;
    while (platFile_FindNext(find, &entry))
        names.push_back(entry.name);
    platFile_FindClose(find);
    return names;
}

TEST_F(PlatFile, SearchesAreSortedAndMatchWithoutRegardToCase)
{
    for (const char* name : {"b.txt", "A.txt", "c.TXT", "a.dat", "_x.txt", "noext", "Sub/inner.txt"})
        folder.Write(std::string("Data/") + name, "x");
    using Names = std::vector<std::string>;
    EXPECT_EQ((Names{".", "..", "a.dat", "A.txt", "b.txt", "c.TXT", "noext", "Sub", "_x.txt"}),
              List(Dos("data\\*.*")));
    EXPECT_EQ((Names{"A.txt", "b.txt", "c.TXT", "_x.txt"}), List(Dos("DATA\\*.txt")));
    EXPECT_EQ((Names{"a.dat", "A.txt"}), List(Dos("data\\a.???")));
    EXPECT_EQ((Names{"inner.txt"}), List(Dos("data\\sub\\*.TXT")));
    EXPECT_EQ((Names{}), List(Dos("data\\*.none")));
    EXPECT_EQ((Names{"<no search>"}), List(Dos("missing\\*.*")));
    EXPECT_EQ((Names{"<no search>"}), List(Dos("data\\")));
    EXPECT_EQ(0, platFile_FindNext(nullptr, nullptr));
}

TEST_F(PlatFile, SearchesAndInfoDescribeLinksWithoutFollowingThem)
{
    folder.Write("Data/file.txt", "12345");
    fs::create_directory(folder.Path("Data/Folder"));
    fs::create_directory_symlink(folder.Path("Data/Folder"), folder.Path("Data/toFolder"));
    fs::create_symlink(folder.Path("Data/file.txt"), folder.Path("Data/toFile"));
    fs::create_symlink(folder.Path("Data/gone"), folder.Path("Data/dangling"));

    tPlatFind* find = platFile_FindOpen(Dos("Data\\*.*").c_str(), PLATFILE_TRUSTED);
    ASSERT_NE(nullptr, find);
    std::map<std::string, int> attributes;
    tPlatFindEntry entry;
    while (platFile_FindNext(find, &entry))
        attributes[entry.name] = entry.attributes;
    platFile_FindClose(find);
    EXPECT_EQ(0, attributes["file.txt"]);
    EXPECT_EQ(PLATFILE_ATTR_DIRECTORY, attributes["Folder"]);
    EXPECT_EQ(PLATFILE_ATTR_DIRECTORY | PLATFILE_ATTR_LINK, attributes["toFolder"]);
    EXPECT_EQ(PLATFILE_ATTR_LINK, attributes["toFile"]);
    EXPECT_EQ(PLATFILE_ATTR_LINK, attributes["dangling"]);

    tPlatFileInfo info;
    ASSERT_EQ(1, platFile_GetInfo(Dos("data\\FILE.txt").c_str(), &info));
    EXPECT_EQ(0, info.attributes);
    EXPECT_EQ(5, info.size);
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), static_cast<double>(info.writeTime), 3600.0);
    ASSERT_EQ(1, platFile_GetInfo(Dos("data\\tofolder").c_str(), &info));
    EXPECT_EQ(PLATFILE_ATTR_DIRECTORY | PLATFILE_ATTR_LINK, info.attributes);
    EXPECT_EQ(0, platFile_GetInfo(Dos("data\\nothing").c_str(), &info));

    // A search may go through a link to a folder unless told not to.
    EXPECT_EQ((std::vector<std::string>{".", ".."}), List(Dos("Data\\toFolder\\*.*")));
    EXPECT_EQ((std::vector<std::string>{"<no search>"}), List(Dos("Data\\toFolder\\*.*"), PLATFILE_NO_LINK));

    // Removing a link removes the link only.
    EXPECT_EQ(1, platFile_Remove(Dos("data\\tofile").c_str()));
    EXPECT_EQ("12345", folder.Read("Data/file.txt"));
    EXPECT_EQ(0, platFile_Remove(Dos("data\\folder").c_str())); // never a folder
    EXPECT_EQ(1, platFile_RmDir(Dos("data\\folder").c_str()));
}

TEST_F(PlatFile, UserFolderFollowsXdgDataHomeAndIsCreated)
{
    {
        ScopedEnv data("XDG_DATA_HOME", folder.Path("xdg").c_str());
        const char* user = platFile_UserFolder();
        ASSERT_NE(nullptr, user);
        EXPECT_EQ(folder.Path("xdg/orielzenith"), user);
        EXPECT_TRUE(fs::is_directory(user));
    }
    {
        // A relative XDG_DATA_HOME is not to be used; the home's default takes over.
        ScopedEnv data("XDG_DATA_HOME", "relative/path");
        ScopedEnv home("HOME", folder.Path("home").c_str());
        const char* user = platFile_UserFolder();
        ASSERT_NE(nullptr, user);
        EXPECT_EQ(folder.Path("home/.local/share/orielzenith"), user);
        EXPECT_TRUE(fs::is_directory(user));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(nullptr, platFile_UserFolder());
    }
    // A relative or empty home counts as none: nothing is made under the working directory.
    const std::string relativeHome = fs::relative(folder.Path("relhome")).string();
    for (const char* data : {static_cast<const char*>(nullptr), "", "relative/data"})
    {
        ScopedEnv xdg("XDG_DATA_HOME", data);
        for (const char* home : {relativeHome.c_str(), ""})
        {
            ScopedEnv h("HOME", home);
            EXPECT_EQ(nullptr, platFile_UserFolder()) << home;
        }
    }
    EXPECT_FALSE(folder.Exists("relhome"));
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(PlatFile, MkDirAllMakesEveryMissingFolder)
{
    EXPECT_EQ(1, platFile_MkDirAll(Dos("one\\two\\three").c_str()));
    EXPECT_TRUE(fs::is_directory(folder.Path("one/two/three")));
    EXPECT_EQ(1, platFile_MkDirAll(Dos("ONE\\two").c_str())); // already there
    folder.Write("file", "x");
    EXPECT_EQ(0, platFile_MkDirAll(Dos("file\\below").c_str()));
}

// The host-path form the user folder and the settings file share: new folders get the bits asked
// for, and a file in the way is a failure, not a folder.
TEST_F(PlatFile, HostFoldersAreMadeWithTheirModeOrRefused)
{
    const std::string deep = folder.Path("private/inner");
    EXPECT_EQ(1, platFile_MakeHostFolders(deep.c_str(), 0700));
    EXPECT_EQ(fs::status(deep).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder.Path("private")).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(1, platFile_MakeHostFolders(deep.c_str(), 0700)); // already there
    folder.Write("plain", "x");
    EXPECT_EQ(0, platFile_MakeHostFolders(folder.Path("plain/below/more").c_str(), 0700));
    EXPECT_FALSE(fs::exists(folder.Path("plain/below")));
    EXPECT_EQ(0, platFile_MakeHostFolders("", 0700));
    EXPECT_EQ(0, platFile_MakeHostFolders(nullptr, 0700));
    EXPECT_TRUE(platFile_IsSeparator('/') && platFile_IsSeparator('\\') && !platFile_IsSeparator(':'));
}
} // namespace
