/*
 * Checks how resource names turn into paths and how resource indices turn into world slots. The
 * path tests pass names through the safety rule and the joining into fixed buffers, with a
 * TestHost collecting the messages. The others walk a folder list and split indices between the
 * current and the static world, which the test sets up as globals and clears again.
 */
#include "vornResource.h"

#include "platFile.h"

#include "worldTest.h"

#include <string>

// The resource paths follow the one safe-name rule.
TEST(vornResource, OnlyRelativeNamesThatStayInsideAreSafe)
{
    TestHost host;
    // Two dots count only as a whole part of the path: "..crate.3do" and "a..\b" pass, while
    // "a\..\b" is refused even though it would stay inside. A leading slash, a drive letter and an
    // empty name are refused too.
    const std::pair<const char*, int> cases[] = {
        {"crate.3do", 1},     {"sub\\crate.3do", 1}, {"sub/crate.3do", 1},   {"..crate.3do", 1},
        {"a..\\b", 1},        {".\\crate.3do", 1},   {"..", 0},              {"..\\crate.3do", 0},
        {"../crate.3do", 0},  {"a\\..\\b", 0},       {"a/../../b", 0},       {"a\\..", 0},
        {"\\crate.3do", 0},   {"/etc/passwd", 0},    {"c:crate.3do", 0},     {"Z:\\crate.3do", 0},
        {"", 0}};
    // The buffer has room for all the names here, so only the safety rule decides the result.
    char path[VORNRESOURCE_PATH_SIZE];
    for (const auto& [name, safe] : cases)
    {
        EXPECT_EQ(safe, platFile_IsSafeName(name)) << name;
        EXPECT_EQ(safe, vornResource_MakePath(path, sizeof path, "3do", name)) << name;
    }
    EXPECT_EQ(0, platFile_IsSafeName(nullptr));
    EXPECT_EQ(0, vornResource_MakePath(path, sizeof path, "3do", nullptr));
}

TEST(vornResource, PathsAreJoinedOnlyForSafeNamesThatFit)
{
    TestHost host;
    // Sixteen bytes hold 15 characters and the terminator.
    char path[16];
    EXPECT_EQ(1, vornResource_MakePath(path, sizeof path, "3do", "a.3do"));
    EXPECT_STREQ("3do\\a.3do", path);
    // An empty folder adds no separator, as a leading backslash would turn the name into a rooted
    // path.
    EXPECT_EQ(1, vornResource_MakePath(path, sizeof path, "", "a.3do"));
    EXPECT_STREQ("a.3do", path);
    // The folder takes 3 characters, the separator 1 and the name 11.
    EXPECT_EQ(1, vornResource_MakePath(path, sizeof path, "3do", "abcdefghi.3")); // 15 characters
    EXPECT_EQ(0, vornResource_MakePath(path, sizeof path, "3do", "abcdefghij.3")); // one more
    // A path that does not fit leaves an empty string, not a cut one that could name another file.
    EXPECT_STREQ("", path);
    // Lack of room is not reported as an error. The unsafe name below is.
    EXPECT_EQ("", TestHost::errors);
    EXPECT_EQ(0, vornResource_MakePath(path, sizeof path, "3do", "..\\a.3do"));
    EXPECT_STREQ("", path);
    EXPECT_NE(std::string::npos, TestHost::errors.find("'..\\a.3do' refused"));
}

TEST(vornResource, SearchListsGiveEachFolderInTurn)
{
    // Seven characters and the terminator fit, just enough for "3do\mat".
    char folder[8];
    // The returned pointer is where the next call goes on in the list.
    const char* rest = vornResource_NextFolder("mat;3do\\mat;;toolongname", folder, sizeof folder);
    EXPECT_STREQ("mat", folder);
    rest = vornResource_NextFolder(rest, folder, sizeof folder);
    EXPECT_STREQ("3do\\mat", folder);
    // Two semicolons in a row give an empty folder, which is handed out and not skipped.
    rest = vornResource_NextFolder(rest, folder, sizeof folder);
    EXPECT_STREQ("", folder);
    rest = vornResource_NextFolder(rest, folder, sizeof folder);
    EXPECT_STREQ("toolong", folder); // cut to the buffer
    EXPECT_EQ(nullptr, vornResource_NextFolder(rest, folder, sizeof folder));
    EXPECT_EQ(nullptr, vornResource_NextFolder(nullptr, folder, sizeof folder));
}

TEST(vornResource, IndicesNameASlotOfTheCurrentOrTheStaticWorld)
{
    vornWorld level{}, shared{};
    shared.flags = VORNWORLD_STATIC;
    vornWorld_current = &level;
    vornWorld_static = &shared;
    // The odd start value shows that the call below really writes the slot.
    uint32_t slot = 99;
    EXPECT_EQ(&level, vornResource_WorldOf(5, &slot));
    EXPECT_EQ(5u, slot);
    EXPECT_EQ(&shared, vornResource_WorldOf(VORNRESOURCE_STATIC_INDEX | 7, &slot));
    EXPECT_EQ(7u, slot);
    // All bits of -1 are set, the static bit among them, so it has to be refused before that bit
    // is looked at.
    EXPECT_EQ(nullptr, vornResource_WorldOf(-1, &slot));
    EXPECT_EQ(0, vornResource_StaticBit(&level));
    EXPECT_EQ(VORNRESOURCE_STATIC_INDEX, vornResource_StaticBit(&shared));
    int array[4] = {};
    EXPECT_EQ(2, vornResource_SlotOf(&array[2], array, 4));
    // The element is real, but it lies one past the three that count. The next line tries a
    // pointer below the start of the array.
    EXPECT_EQ(-1, vornResource_SlotOf(&array[3], array, 3));
    EXPECT_EQ(-1, vornResource_SlotOf(&array[2], &array[3], 1));
    // Both worlds are locals, so the globals must not keep their addresses after the test.
    vornWorld_current = nullptr;
    vornWorld_static = nullptr;
}
