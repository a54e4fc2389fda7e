// The resource layer: the search order over folders and archives, proven with temporary game
// folders and archives packed by oztool.

#include "ozRes.h"
#include "ozStrings.h"
#include "ozWinMain.h"

#include "gameTest.h"
#include "support/testHost.h"

#include "stdCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <string>

namespace
{
class Resources : public ::testing::Test
{
protected:
    GameFolder game;
    TestHost host;

    void SetUp() override { ozWinMain_installType = 9; }
    void TearDown() override
    {
        ozRes_Close();
        ozRes_Shutdown();
        ozRes_SetExtraPath("");
        ozRes_SetCdPath("");
        ozRes_MountEpisode("");
        ozWinMain_installType = 9;
    }
    void Open(const char* extraPath = "")
    {
        ozRes_Startup(&host.table);
        ozRes_SetExtraPath(extraPath);
        ASSERT_EQ(ozRes_Open(&host.table), 1);
    }
    // The whole file as the host slots read it, or "(none)".
    static std::string Read(const char* name)
    {
        const stdFile_t file = stdCore_host->fileOpen(name, "rb");
        if (!file) return "(none)";
        std::string text;
        char buffer[256];
        size_t n;
        while ((n = stdCore_host->fileRead(file, buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        stdCore_host->fileClose(file);
        return text;
    }
};

TEST_F(Resources, EachPlaceWinsOverThoseAfterIt)
{
    // The same name in every place; each round removes the place that won the last.
    const char* name = "mat\\wall.mat";
    game.Write("mat/wall.mat", "working");
    game.Write("mods/mat/wall.mat", "path folder");
    game.Gob("mods/extra.gob", {{"mat/wall.mat", "path gob"}});
    game.Write("episode/demo/mat/wall.mat", "episode folder");
    game.Gob("episode/demo.gob", {{"mat/wall.mat", "episode gob"}});
    game.Write("cd/gamedata/episode/demo/mat/wall.mat", "cd episode folder");
    game.Gob("cd/gamedata/episode/demo.gob", {{"mat/wall.mat", "cd episode gob"}});
    game.Write("resource/mat/wall.mat", "resource folder");
    game.Gob("resource/res1.gob", {{"mat/wall.mat", "resource gob"}});
    game.Write("cd/gamedata/resource/mat/wall.mat", "cd resource folder");
    game.Gob("cd/gamedata/resource/cd.gob", {{"mat/wall.mat", "cd resource gob"}});

    ozWinMain_installType = 0; // the disc's episode is searched only for the smallest installation
    Open("mods");
    ozRes_SetCdPath("cd");
    ozRes_MountEpisode("demo");

    const std::pair<const char*, const char*> rounds[] = {
        {"working", "mat/wall.mat"},
        {"path folder", "mods/mat/wall.mat"},
        {"path gob", "mods/extra.gob"},
        {"episode folder", "episode/demo/mat/wall.mat"},
        {"episode gob", "episode/demo.gob"},
        {"cd episode folder", "cd/gamedata/episode/demo/mat/wall.mat"},
        {"cd episode gob", "cd/gamedata/episode/demo.gob"},
        {"resource folder", "resource/mat/wall.mat"},
        {"resource gob", "resource/res1.gob"},
        {"cd resource folder", "cd/gamedata/resource/mat/wall.mat"},
        {"cd resource gob", nullptr},
    };
    for (const auto& [expected, winner] : rounds)
    {
        // Archives are mounted when their list is: mount again after removing one.
        ozRes_Close();
        ozRes_Open(&host.table);
        ozRes_SetCdPath("cd");
        ozRes_MountEpisode("demo");
        EXPECT_EQ(Read(name), expected);
        if (winner) std::filesystem::remove(game.Path(winner));
    }
    char found[128];
    ASSERT_EQ(ozRes_ResolvePath(name, found, sizeof found), 1);
    EXPECT_STREQ(found, name); // a member is known by its plain name
    std::filesystem::remove(game.Path("cd/gamedata/resource/cd.gob"));
    ozRes_Close();
    ozRes_Open(&host.table);
    EXPECT_EQ(Read(name), "(none)");
    EXPECT_EQ(ozRes_ResolvePath(name, found, sizeof found), 0);
}

TEST_F(Resources, ResolvedPathsAndArchiveOrder)
{
    game.Write("resource/ui/a.txt", "loose");
    game.Gob("resource/b.gob", {{"ui/b.txt", "from b"}, {"ui/both.txt", "b"}});
    game.Gob("resource/a.gob", {{"ui/both.txt", "a"}});
    Open();
    char found[128];
    ASSERT_EQ(ozRes_ResolvePath("ui\\a.txt", found, sizeof found), 1);
    EXPECT_STREQ(found, "resource\\ui\\a.txt");
    ASSERT_EQ(ozRes_ResolvePath("ui\\a.txt", found, 9), 1);
    EXPECT_STREQ(found, "resource"); // size - 1 characters
    // Archives of a folder open in name order; the first that has the member gives it.
    EXPECT_EQ(Read("ui\\both.txt"), "a");
    EXPECT_EQ(Read("UI/B.TXT"), "from b");
}

// The music stream reads its files itself: it is given only files the search finds on disk.
TEST_F(Resources, OnlyFilesOnDiskResolveForReadersOfTheirOwn)
{
    game.Write("mods/music/track02.ogg", "path folder");
    game.Gob("resource/music.gob", {{"music/track03.ogg", "archived"}});
    Open("mods");
    char found[128] = "untouched";
    ASSERT_EQ(ozRes_ResolveOnDisk("music/track02.ogg", found, sizeof found), 1);
    EXPECT_STREQ(found, "mods\\music/track02.ogg");
    std::strcpy(found, "untouched");
    EXPECT_EQ(ozRes_ResolveOnDisk("music/track03.ogg", found, sizeof found), 0);
    EXPECT_STREQ(found, "untouched");
    EXPECT_EQ(ozRes_ResolvePath("music/track03.ogg", found, sizeof found), 1); // found, but inside an archive
    EXPECT_EQ(ozRes_ResolveOnDisk("music/track04.ogg", found, sizeof found), 0);
}

TEST_F(Resources, MembersAreReadOnlyAndLineReadable)
{
    game.Gob("resource/r.gob", {{"misc/lines.txt", "one\ntwo\n"}});
    Open();
    const stdFile_t file = stdCore_host->fileOpen("misc\\lines.txt", "r+b");
    ASSERT_NE(file, 0);
    EXPECT_EQ(stdCore_host->fileWrite(file, "xx", 2), 0u);
    EXPECT_EQ(stdCore_host->filePrintf(file, "%d", 5), 0);
    char line[16];
    ASSERT_NE(stdCore_host->fileGets(file, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(stdCore_host->fileTell(file), 4);
    EXPECT_EQ(stdCore_host->fileSeek(file, 0, STDFILE_SEEK_SET), 0); // the C library's answer
    EXPECT_EQ(stdCore_host->fileEof(file), 0);
    stdCore_host->fileClose(file);
    EXPECT_EQ(Read("misc\\lines.txt"), "one\ntwo\n");
    // Its size is found as the file itself is, inside the archive.
    EXPECT_EQ(stdCore_host->fileSize("misc\\lines.txt"), 8);
    EXPECT_EQ(stdCore_host->fileSize("misc\\absent.txt"), 0);

    // A file opened for writing is made under its plain name, in the working directory.
    const stdFile_t out = stdCore_host->fileOpen("new.txt", "wb");
    ASSERT_NE(out, 0);
    EXPECT_EQ(stdCore_host->filePrintf(out, "n=%d", 7), 0);
    stdCore_host->fileClose(out);
    EXPECT_EQ(game.Read("new.txt"), "n=7");
}

TEST_F(Resources, ThirtyTwoFilesAtOnce)
{
    game.Write("resource/f.txt", "x");
    Open();
    std::vector<stdFile_t> open;
    for (int i = 0; i < OZRES_MAX_FILES; ++i)
        open.push_back(stdCore_host->fileOpen("f.txt", "rb"));
    for (stdFile_t f : open)
        EXPECT_NE(f, 0);
    EXPECT_EQ(stdCore_host->fileOpen("f.txt", "rb"), 0);
    stdCore_host->fileClose(open.back());
    EXPECT_NE(stdCore_host->fileOpen("f.txt", "rb"), 0);
    for (int i = 1; i <= OZRES_MAX_FILES; ++i)
        stdCore_host->fileClose(i);
    // Unknown handles are refused, not trusted.
    EXPECT_EQ(stdCore_host->fileRead(0, nullptr, 1), 0u);
    EXPECT_EQ(stdCore_host->fileGets(99, nullptr, 1), nullptr);
}

TEST_F(Resources, InstallTypeNineSearchesTheDiscForLooseFilesOnly)
{
    game.Write("cd/gamedata/resource/loose.txt", "loose");
    game.Gob("cd/gamedata/resource/cd.gob", {{"packed.txt", "packed"}});
    Open();
    ozWinMain_installType = 9;
    ozRes_SetCdPath("cd");
    EXPECT_EQ(Read("loose.txt"), "loose");
    EXPECT_EQ(Read("packed.txt"), "(none)");
    ozWinMain_installType = 1;
    ozRes_SetCdPath("cd");
    EXPECT_EQ(Read("packed.txt"), "packed");
    // The disc's episode is not searched above installation 0.
    game.Write("cd/gamedata/episode/demo/e.txt", "disc episode");
    ozRes_MountEpisode("demo");
    EXPECT_EQ(Read("e.txt"), "(none)");
}

TEST_F(Resources, EpisodeMountingAndItsNames)
{
    game.Gob("episode/demo.gob", {{"episode.oz", "demo"}});
    game.Write("episode/other/episode.oz", "other");
    Open();
    ozRes_MountEpisode("demo");
    EXPECT_EQ(Read("episode.oz"), "demo");
    EXPECT_STREQ(ozRes_episodeName, "demo");
    ozRes_MountEpisode("other");
    EXPECT_EQ(Read("episode.oz"), "other");
    EXPECT_EQ(ozRes_lists[OZRES_LIST_EPISODE].gobCount, 0u);
    // An empty name, and a name that is a path, mount nothing: the last episode is gone too.
    for (const char* name : {"", "..", "../episode/demo", "demo/../other", "C:demo", "/tmp"})
    {
        ozRes_MountEpisode("other");
        ozRes_MountEpisode(name);
        EXPECT_EQ(Read("episode.oz"), "(none)") << name;
        EXPECT_EQ(ozRes_lists[OZRES_LIST_EPISODE].gobCount, 0u) << name;
        EXPECT_STREQ(ozRes_episodeName, "") << name;
    }
}

TEST_F(Resources, NamesNeverLeaveTheResourceLocations)
{
    // A file beside the "-path" folder and one beside the resource folder: a name climbing out of a
    // list's folder must not reach them, nor may an absolute name be joined to a folder.
    game.Write("mods/outside.txt", "outside");
    game.Write("mods/extra/inside.txt", "inside");
    game.Write("secret.txt", "secret");
    game.Gob("resource/r.gob", {{"x.txt", "x"}});
    Open("mods/extra");
    EXPECT_EQ(Read("inside.txt"), "inside");
    EXPECT_EQ(Read("..\\outside.txt"), "(none)");
    EXPECT_EQ(Read("../outside.txt"), "(none)");
    // A name longer than a path may be is not cut into another name.
    const std::string longName = std::string(120, 'a') + "/inside.txt";
    EXPECT_EQ(Read(longName.c_str()), "(none)");
}

TEST_F(Resources, CloseGivesThePlainSlotsBack)
{
    const auto plainOpen = host.table.fileOpen;
    game.Write("resource/r.txt", "r");
    Open();
    EXPECT_NE(host.table.fileOpen, plainOpen);
    EXPECT_EQ(ozRes_Open(&host.table), 0); // already open
    EXPECT_EQ(Read("r.txt"), "r");
    ozRes_Close();
    EXPECT_EQ(host.table.fileOpen, plainOpen);
    EXPECT_EQ(Read("r.txt"), "(none)");
}

// The list holds 64 episodes; those past it are left out, never written beyond the list.
TEST_F(Resources, TheEpisodeListStopsAtSixtyFour)
{
    for (int i = 0; i < OZRES_MAX_EPISODES + 2; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "e%03d", i);
        game.Write(std::string("episode/") + name + "/episode.oz", "\"X\"\n");
    }
    Open();
    ozStrings_Startup();
    ozRes_ScanEpisodes();
    ozStrings_Shutdown();
    ASSERT_EQ(ozRes_numEpisodes, OZRES_MAX_EPISODES);
    EXPECT_STREQ(ozRes_episodes[0].name, "e000");
    EXPECT_STREQ(ozRes_episodes[OZRES_MAX_EPISODES - 1].name, "e063");
}

TEST_F(Resources, EpisodeListAndTitles)
{
    game.Write("resource/ui/ozstrings.uni", "MSGS 1\n\"EPI_DEMO\" 0 \"The Demo\"\nEND\n");
    game.Write("episode/Demo/episode.oz", "# comment\n\n\"EPI_DEMO\" title\nTYPE 2\nSEQ 0\nend\n");
    game.Write("episode/DEMO/episode.oz", "\"EPI_DEMO\"\nTYPE 2\n"); // the same name without regard to case
    game.Gob("episode/packed.gob", {{"episode.oz", "\"EPI_NONE\"\n"}});
    game.Write("episode/empty/readme.txt", "no episode file");
    game.Write("episode/.hidden/episode.oz", "\"X\"\n");
    Open();
    ozStrings_Startup();
    ozRes_ScanEpisodes();
    ozStrings_Shutdown();
    ASSERT_EQ(ozRes_numEpisodes, 3);
    EXPECT_TRUE(ozRes_episodes[0].name == std::string("DEMO") || ozRes_episodes[0].name == std::string("Demo"));
    EXPECT_EQ(std::u16string(ozRes_episodes[0].title), u"The Demo");
    EXPECT_EQ(ozRes_episodes[0].type, 2);
    EXPECT_STREQ(ozRes_episodes[1].name, "empty");
    EXPECT_EQ(std::u16string(ozRes_episodes[1].title), u"ERR_INVALID_EPISODE empty");
    EXPECT_STREQ(ozRes_episodes[2].name, "packed");
    EXPECT_EQ(std::u16string(ozRes_episodes[2].title), u"EPI_NONE");
    EXPECT_EQ(ozRes_episodes[2].type, 1); // no TYPE line after the title
    // The last one stays mounted.
    EXPECT_STREQ(ozRes_episodeName, "packed");
}
} // namespace
