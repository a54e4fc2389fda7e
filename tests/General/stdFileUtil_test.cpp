/*
 * Checks searching, creating and deleting on a real scratch folder. The tests pass DOS-style
 * paths, with backslashes and often in another letter case than on disk, and then look at the
 * result through the folder helper or std::filesystem. A search is created, stepped until it
 * returns 0, and disposed of; closing it instead makes it start over. The later tests are about
 * deleting a tree, above all about what must survive: link targets, neighbouring files, and trees
 * named in a way that is refused.
 */
#include "stdFileUtil.h"

#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class StdFileUtil : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;

    std::string Dos(const std::string& relative) const { return folder.Path() + "\\" + relative; }

    std::vector<std::string> Search(const std::string& dosFolder, int mode, const char* extension)
    {
        std::vector<std::string> names;
        tFileSearch* search = stdFileUtil_NewFind(dosFolder.c_str(), mode, extension);
        // A refused search yields a marker entry, so it cannot be confused with a search that
        // finds nothing.
        if (!search) return {"<no search>"};
        tFindEntry entry;
        while (stdFileUtil_FindNext(search, &entry))
            names.push_back(std::string(entry.name) + (entry.isDirectory ? "/" : ""));
        stdFileUtil_DisposeFind(search);
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(StdFileUtil, SearchesListInNameOrderByMode)
{
    for (const char* name :
         {"Saves/quick.ozs", "Saves/b.OZS", "Saves/A.ozs", "Saves/notes.txt", "Saves/Old/x.ozs"})
        folder.Write(name, "x");
    // Sorted without regard to case: by plain character codes "Old/" would come before "b.OZS".
    const Names all{"./", "../", "A.ozs", "b.OZS", "notes.txt", "Old/", "quick.ozs"};
    for (int mode : {0, 1, 2})
        EXPECT_EQ(all, Search(Dos("saves"), mode, "ignored")) << mode;
    // The extension's leading dot is optional, and its case does not matter.
    EXPECT_EQ((Names{"A.ozs", "b.OZS", "quick.ozs"}),
              Search(Dos("SAVES"), STDFILEUTIL_FIND_EXTENSION, "ozs"));
    EXPECT_EQ((Names{"A.ozs", "b.OZS", "quick.ozs"}),
              Search(Dos("saves"), STDFILEUTIL_FIND_EXTENSION, ".OZS"));
    EXPECT_EQ((Names{}), Search(Dos("saves"), 4, "ozs")); // an unknown mode has no pattern
    // A missing folder still gives a search object; it is the first step that finds nothing.
    EXPECT_EQ((Names{}), Search(Dos("missing"), 0, nullptr));

    // Five real entries plus "." and "..".
    EXPECT_EQ(7, stdFileUtil_CountMatches(Dos("saves").c_str(), 0, nullptr));
    EXPECT_EQ(1, stdFileUtil_CountMatches(Dos("saves\\old").c_str(), 3, "ozs"));
    EXPECT_EQ(0, stdFileUtil_CountMatches(Dos("missing").c_str(), 0, nullptr));
}

TEST_F(StdFileUtil, EntriesCarryTheFolderFlagAndTheWriteTime)
{
    folder.Write("Data/file.txt", "x");
    fs::create_directory(folder.Path("Data/Sub"));
    tFindEntry entry;
    ASSERT_EQ(1, stdFileUtil_FindFirstOnce(Dos("data").c_str(), 3, "txt", &entry));
    EXPECT_STREQ("file.txt", entry.name);
    EXPECT_EQ(0, entry.isDirectory);
    // An hour of slack absorbs slow runs and coarse file times but still catches a time counted
    // from another epoch.
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), static_cast<double>(entry.writeTime), 3600.0);
    ASSERT_EQ(1,
              stdFileUtil_FindFirstOnce(Dos("data").c_str(), 3, "", &entry)); // "*.": names ending in a dot
    EXPECT_STREQ(".", entry.name);
    EXPECT_EQ(0, stdFileUtil_FindFirstOnce(Dos("data").c_str(), 3, "none", &entry));

    tFileSearch* search = stdFileUtil_NewFind(Dos("data").c_str(), 0, nullptr);
    ASSERT_NE(nullptr, search);
    // The count is 0 both before the first step and after a close, so a closed search looks like a
    // new one.
    EXPECT_EQ(0, search->callCount);
    Names names;
    while (stdFileUtil_FindNext(search, &entry))
        if (entry.isDirectory) names.push_back(entry.name);
    EXPECT_EQ((Names{".", "..", "Sub"}), names);

    // A closed search starts over on the next call.
    stdFileUtil_CloseFind(search);
    EXPECT_EQ(0, search->callCount);
    ASSERT_EQ(1, stdFileUtil_FindNext(search, &entry));
    EXPECT_STREQ(".", entry.name);
    EXPECT_EQ(STDFILEUTIL_DIRECTORY, entry.isDirectory);
    stdFileUtil_DisposeFind(search);
}

TEST_F(StdFileUtil, BadSearchesFailQuietly)
{
    tFindEntry entry;
    EXPECT_EQ(nullptr, stdFileUtil_NewFind(nullptr, 0, nullptr));
    EXPECT_EQ(0, stdFileUtil_FindNext(nullptr, &entry));
    stdFileUtil_DisposeFind(nullptr);
    stdFileUtil_CloseFind(nullptr);
    // A folder too long for the pattern is refused rather than cut into another folder's name.
    const std::string longFolder(STDFILEUTIL_PATTERN_SIZE, 'a');
    EXPECT_EQ(nullptr, stdFileUtil_NewFind(longFolder.c_str(), 0, nullptr));
    EXPECT_EQ(0, stdFileUtil_CountMatches(longFolder.c_str(), 0, nullptr));
    EXPECT_TRUE(TestHost::errors.empty());
}

TEST_F(StdFileUtil, FoldersAndFiles)
{
    EXPECT_NE(0, stdFileUtil_MkDir(Dos("Player").c_str()));
    EXPECT_TRUE(fs::is_directory(folder.Path("Player")));
    // The folder exists under another letter case, so this must fail and not create a second one
    // beside it.
    EXPECT_EQ(0, stdFileUtil_MkDir(Dos("player").c_str()));
    folder.Write("Player/a.plr", "x");
    EXPECT_EQ(0, stdFileUtil_RmDir(Dos("player").c_str()));   // not empty
    EXPECT_EQ(0, stdFileUtil_DelFile(Dos("player").c_str())); // a folder is no file
    EXPECT_NE(0, stdFileUtil_DelFile(Dos("PLAYER\\A.PLR").c_str()));
    EXPECT_FALSE(folder.Exists("Player/a.plr"));
    EXPECT_EQ(0, stdFileUtil_DelFile(Dos("player\\a.plr").c_str()));
    EXPECT_NE(0, stdFileUtil_RmDir(Dos("player").c_str()));
    EXPECT_FALSE(folder.Exists("Player"));
}

TEST_F(StdFileUtil, DeleteTreeRemovesEverythingBelow)
{
    // The tree has two levels of subfolders, and a dot file that a listing could easily skip;
    // anything missed would keep its folder from being removed.
    for (const char* name :
         {"Tree/a.txt", "Tree/b.ozs", "Tree/Sub/c.txt", "Tree/Sub/Deeper/d.txt", "Tree/.hidden"})
        folder.Write(name, "x");
    fs::create_directory(folder.Path("Tree/Empty"));
    folder.Write("Beside.txt", "keep");
    EXPECT_NE(0, stdFileUtil_DeleteTree(Dos("tree").c_str()));
    EXPECT_FALSE(folder.Exists("Tree"));
    EXPECT_EQ("keep", folder.Read("Beside.txt"));
    EXPECT_EQ(0, stdFileUtil_DeleteTree(Dos("tree").c_str())); // gone: the listing cannot start
}

TEST_F(StdFileUtil, DeleteTreeNeverFollowsALink)
{
    folder.Write("Keep/precious.txt", "precious");
    folder.Write("Keep/Inner/more.txt", "more");
    folder.Write("Tree/own.txt", "x");
    // One link to a folder, one to a file and one to nothing. The last can be removed only if the
    // link itself is examined, because it has no target to ask about.
    fs::create_directory_symlink(folder.Path("Keep"), folder.Path("Tree/toKeep"));
    fs::create_symlink(folder.Path("Keep/precious.txt"), folder.Path("Tree/toPrecious"));
    fs::create_symlink(folder.Path("nowhere"), folder.Path("Tree/dangling"));

    EXPECT_NE(0, stdFileUtil_DeleteTree(Dos("Tree").c_str()));
    // The links themselves are gone with the tree, while the targets below keep their contents.
    EXPECT_FALSE(folder.Exists("Tree"));
    EXPECT_EQ("precious", folder.Read("Keep/precious.txt"));
    EXPECT_EQ("more", folder.Read("Keep/Inner/more.txt"));

    // A tree that is itself a link is not deleted, and neither is anything it points to.
    fs::create_directory_symlink(folder.Path("Keep"), folder.Path("Link"));
    EXPECT_EQ(0, stdFileUtil_DeleteTree(Dos("Link").c_str()));
    EXPECT_TRUE(fs::is_symlink(folder.Path("Link")));
    EXPECT_EQ("precious", folder.Read("Keep/precious.txt"));
}

TEST_F(StdFileUtil, DeleteTreeRefusesNamesThatCannotMeanATree)
{
    folder.Write("Tree/Sub/a.txt", "x");
    // Bare separators and paths ending in "." or ".." are refused, the latter also with a trailing
    // separator. "Tree\Sub\.." means Tree itself, so accepting it would delete the file checked
    // below.
    for (const std::string& name : {std::string(""), std::string("\\"), std::string("/"),
                                    Dos("Tree\\Sub\\.."), Dos("Tree\\Sub\\..\\"), Dos("Tree\\.")})
        EXPECT_EQ(0, stdFileUtil_DeleteTree(name.c_str())) << name;
    EXPECT_EQ(0, stdFileUtil_DeleteTree(nullptr));
    EXPECT_EQ("x", folder.Read("Tree/Sub/a.txt"));
}

TEST_F(StdFileUtil, DeleteTreeStopsAtANameItCannotAddress)
{
    // The host allows a backslash inside a name; read as a separator it would point outside the tree.
    folder.Write("victim", "keep");
    folder.Write("Tree/..\\victim", "trap");
    // Joined to its folder, the name reads as Tree\..\victim, which is the file beside the tree.
    // The deletion reports failure instead of acting on it.
    EXPECT_EQ(0, stdFileUtil_DeleteTree(Dos("Tree").c_str()));
    EXPECT_EQ("keep", folder.Read("victim"));
}
} // namespace
