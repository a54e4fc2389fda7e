/*
 * Checks helpers that find, cut, replace and join the parts of a path, mostly through tables of
 * paths with expected results. Both '\\' and '/' count as separators, and a dot counts as the
 * start of an extension only after the last one. The tests also fix what callers rely on when
 * space runs short: changing or adding an extension refuses and leaves the path alone, while
 * copying and joining cut the text to the buffer and terminate it.
 */
#include "stdFnames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(StdFnames, FilePartAndExtension)
{
    struct Case
    {
        const char* path;
        const char* filePart;
        const char* extension; // null: none
    } cases[] = {
        {"player\\saves\\quick.ozs", "quick.ozs", "ozs"},
        {"/home/u/.local/share/orielzenith\\Player\\a.plr", "a.plr", "plr"},
        {"folder.d\\file", "file", nullptr}, // a dot in a folder is no extension
        {"archive.tar.gz", "archive.tar.gz", "gz"},
        {"ends.", "ends.", ""},
        {"folder\\", "", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.filePart, stdFnames_FilePart(c.path)) << c.path;
        // EXPECT_STREQ tells null from an empty string, so "ends.", with an empty extension, stays
        // distinct from a path that has none.
        EXPECT_STREQ(c.extension, stdFnames_FindExtension(c.path)) << c.path;
        // Old text in the buffer proves that it is emptied even when no extension is found.
        char buffer[16] = "stale";
        EXPECT_EQ(c.extension ? 1 : 0, stdFnames_CopyExtension(buffer, sizeof buffer, c.path)) << c.path;
        EXPECT_STREQ(c.extension ? c.extension : "", buffer) << c.path;
    }
    EXPECT_EQ(nullptr, stdFnames_FilePart(nullptr));
    EXPECT_EQ(nullptr, stdFnames_FindExtension(nullptr));
}

TEST(StdFnames, CuttingAndChangingExtensions)
{
    // "C:save.ozs" separates the last two columns: the base name keeps the drive prefix and gives
    // C:save, while the name-only form drops it and gives save.
    struct Case
    {
        const char* path;
        const char* stripped;
        const char* cutAfterDot; // null: no cut
        const char* changed;     // to "bmp"
        const char* baseName;
        const char* nameOnly;
    } cases[] = {
        {"shots\\oshot001.pcx", "shots\\oshot001", "shots\\oshot001.", "shots\\oshot001.bmp", "oshot001",
         "oshot001"},
        {"a.b\\noext", "a.b\\noext", nullptr, "a.b\\noext.bmp", "noext", "noext"},
        {"two.dots.txt", "two.dots", "two.dots.", "two.dots.bmp", "two.dots", "two.dots"},
        {"C:save.ozs", "C:save", "C:save.", "C:save.bmp", "C:save", "save"},
        {"C:\\games\\oz\\ep.dir\\x", "C:\\games\\oz\\ep.dir\\x", nullptr, "C:\\games\\oz\\ep.dir\\x.bmp", "x",
         "x"},
    };
    for (const Case& c : cases)
    {
        char path[64];
        // These functions edit the path in place, so it is loaded afresh before each of them.
        std::strcpy(path, c.path);
        stdFnames_StripExtension(path);
        EXPECT_STREQ(c.stripped, path) << c.path;

        std::strcpy(path, c.path);
        char* cut = stdFnames_CutAfterDot(path);
        if (c.cutAfterDot)
        {
            EXPECT_STREQ(c.cutAfterDot, path) << c.path;
            // The returned pointer is the new end of the string, right behind the dot, where
            // another extension can be written: for "two.dots." that is path + 9.
            EXPECT_EQ(path + std::strlen(c.cutAfterDot), cut) << c.path;
        }
        else
        {
            EXPECT_EQ(nullptr, cut) << c.path;
            EXPECT_STREQ(c.path, path);
        }

        std::strcpy(path, c.path);
        // A path without an extension gains one, and the dot in a folder name such as a.b is left
        // untouched.
        EXPECT_EQ(1, stdFnames_ChangeExtension(path, sizeof path, "bmp"));
        EXPECT_STREQ(c.changed, path) << c.path;

        char buffer[64];
        EXPECT_EQ(buffer, stdFnames_BaseName(buffer, sizeof buffer, c.path));
        EXPECT_STREQ(c.baseName, buffer) << c.path;

        std::strcpy(path, c.path);
        stdFnames_NameOnly(path);
        EXPECT_STREQ(c.nameOnly, path) << c.path;
    }
}

TEST(StdFnames, ExtensionsThatDoNotFitChangeNothing)
{
    char path[8] = "ab.txt";
    EXPECT_EQ(0, stdFnames_ChangeExtension(path, sizeof path, "longer")); // "ab.longer" needs 10 bytes
    EXPECT_STREQ("ab.txt", path);
    EXPECT_EQ(1, stdFnames_ChangeExtension(path, sizeof path, "pcx"));
    EXPECT_STREQ("ab.pcx", path);

    char bare[8] = "abc";
    EXPECT_EQ(0, stdFnames_AddExtension(bare, sizeof bare, "long")); // "abc.long" needs 9 bytes
    EXPECT_STREQ("abc", bare);
    // "abc.ozs" and its terminator take exactly the 8 bytes available, the largest result that may
    // succeed.
    EXPECT_EQ(1, stdFnames_AddExtension(bare, sizeof bare, "ozs"));
    EXPECT_STREQ("abc.ozs", bare);
    EXPECT_EQ(0, stdFnames_AddExtension(bare, sizeof bare, "x")); // it has one now
    char dotted[16] = "dir.d\\file";
    EXPECT_EQ(1, stdFnames_AddExtension(dotted, sizeof dotted, "plr"));
    EXPECT_STREQ("dir.d\\file.plr", dotted);
    EXPECT_EQ(0, stdFnames_AddExtension(nullptr, 8, "x"));
    EXPECT_EQ(0, stdFnames_ChangeExtension(dotted, sizeof dotted, nullptr));
}

TEST(StdFnames, CopiesAreCutToTheBuffer)
{
    char buffer[6];
    // Six bytes keep five characters and the terminator; the buffer is still returned, so the
    // caller isn't told of the cut.
    EXPECT_EQ(buffer, stdFnames_CopyFilePart(buffer, sizeof buffer, "dir\\longname.ext"));
    EXPECT_STREQ("longn", buffer);
    EXPECT_EQ(buffer, stdFnames_BaseName(buffer, sizeof buffer, "dir\\ab.c.ext"));
    EXPECT_STREQ("ab.c", buffer);
    EXPECT_EQ(0, stdFnames_CopyExtension(buffer, sizeof buffer, "none"));
    EXPECT_STREQ("", buffer);
    // The result says that an extension was found, not that it was copied whole.
    EXPECT_EQ(1, stdFnames_CopyExtension(buffer, sizeof buffer, "x.abcdefgh"));
    EXPECT_STREQ("abcde", buffer);
    // Without any room for a terminator there is no valid string to return, hence null.
    EXPECT_EQ(nullptr, stdFnames_CopyFilePart(buffer, 0, "x"));
    EXPECT_EQ(nullptr, stdFnames_CopyFilePart(nullptr, 4, "x"));
}

TEST(StdFnames, CopyFolderCutsAtTheLastSeparator)
{
    char buffer[32];
    char* cut = stdFnames_CopyFolder(buffer, sizeof buffer, "player\\saves\\quick.ozs");
    EXPECT_STREQ("player\\saves", buffer);
    // The folder is 6 + 1 + 5 = 12 characters long, and the pointer marks the terminator that
    // replaced the separator.
    EXPECT_EQ(buffer + 12, cut);
    // Null means that there was no separator, and the whole name stays in the buffer. "\\root"
    // below also yields no folder text, but its pointer isn't null, which keeps the two cases
    // apart.
    EXPECT_EQ(nullptr, stdFnames_CopyFolder(buffer, sizeof buffer, "bare.ozs"));
    EXPECT_STREQ("bare.ozs", buffer);
    cut = stdFnames_CopyFolder(buffer, sizeof buffer, "\\root");
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(buffer, cut);
}

// A backslash goes in between unless the folder is empty or already ends in a separator of either
// kind. At size 9, "player\\a.plr" keeps eight characters.
TEST(StdFnames, JoinAppendAndConcat)
{
    struct Case
    {
        const char* folder;
        const char* name;
        size_t size;
        const char* expected;
    } cases[] = {
        {"player", "a.plr", 32, "player\\a.plr"},
        {"", "a.plr", 32, "a.plr"},
        {"player\\", "a.plr", 32, "player\\a.plr"},
        {"/home/u/", "a.plr", 32, "/home/u/a.plr"},
        {"player", "a.plr", 9, "player\\a"},
        {"player", "a.plr", 7, "player"}, // no room for the separator: nothing more
        {"toolongfolder", "x", 5, "tool"},
    };
    for (const Case& c : cases)
    {
        char buffer[32];
        EXPECT_EQ(buffer, stdFnames_Join(buffer, c.size, c.folder, c.name));
        EXPECT_STREQ(c.expected, buffer) << c.folder << " + " << c.name << " in " << c.size;

        char folder[32];
        std::snprintf(folder, sizeof folder, "%s", c.folder);
        // Append works on text already in its buffer, so a folder that wouldn't fit in the given
        // size can't be tried here; toolongfolder at size 5 is left to Join.
        if (std::strlen(folder) < c.size)
        {
            EXPECT_EQ(folder, stdFnames_Append(folder, c.name, c.size));
            EXPECT_STREQ(c.expected, folder);
        }
    }
    // With no terminator inside the given size, the search for the end of the text has to stop at
    // that size.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    stdFnames_Append(unterminated, "x", sizeof unterminated); // must not read or write past the size
    EXPECT_EQ('d', unterminated[3]);

    char buffer[10];
    EXPECT_STREQ("abc.def.g", stdFnames_Concat(buffer, sizeof buffer, "abc", ".def", ".ghi"));
    // Null pieces add nothing, so callers may pass fewer than three parts.
    EXPECT_STREQ("a", stdFnames_Concat(buffer, sizeof buffer, "a", nullptr, nullptr));
    EXPECT_EQ(nullptr, stdFnames_Concat(buffer, 0, "a", "b", "c"));
}
} // namespace
