/*
 * Checks that saving and loading a picture choose the file format from the extension of its name.
 * The fixture makes one small indexed picture, which the tests save under different names; they
 * then look at the first bytes on disk to see which format was really written, and load the file
 * back to compare pixels and palette. Names without an extension, with an unknown one, or too long
 * to be extended are covered as well.
 */
#include "stdImage.h"

#include "imageTestSupport.h"
#include "support/testFolder.h"
#include "support/testHost.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class ImageTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;
    tBitmap* picture = nullptr;

    void SetUp() override
    {
        // The values run from 1, where x or y is 0, to 5 * 3 + 1 = 16, so a shifted or swapped row
        // changes the picture.
        picture = MakeIndexed(6, 4, [](int x, int y) { return static_cast<uint8_t>(x * y + 1); });
    }
    void TearDown() override { stdBitmap_Free(picture); }

    std::string Path(const std::string& name) { return folder.Path(name); }
};

TEST_F(ImageTest, ChoosesTheFormatByExtensionWithoutRegardToCase)
{
    struct Case
    {
        const char* name;
        Bytes signature;
    };
    const Case cases[] = {
        {"a.lbm", {'F', 'O', 'R', 'M'}},
        {"b.PCX", {10, 5}},
        {"c.Gif", {'G', 'I', 'F', '8', '9', 'a'}},
        {"d.bm", {'B', 'M', ' ', ' '}},
        {"e.bmp", {'B', 'M'}},
        {"f.bmpx", {'B', 'M'}}, // compared over four characters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(stdCore_SaveImage(Path(c.name).c_str(), picture), 1) << TestHost::errors;
        const Bytes file = FileBytes(Path(c.name));
        // The extra byte matters for the BMP case: its signature is 2 bytes long, and the check
        // after the loop reads the third.
        ASSERT_GE(file.size(), c.signature.size() + 1);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(c.signature.size())),
                  c.signature);
        tBitmap* loaded = stdCore_LoadImage(Path(c.name).c_str(), 0, 0);
        ASSERT_NE(loaded, nullptr) << TestHost::errors;
        EXPECT_STREQ(loaded->name, c.name);
        EXPECT_EQ(FramePixels(loaded->frames[0]), FramePixels(picture->frames[0]));
        EXPECT_EQ(PaletteBytes(loaded), PaletteBytes(picture));
        stdBitmap_Free(loaded);
    }
    // A .bmp file is not taken for a .bm one.
    EXPECT_NE(FileBytes(Path("e.bmp"))[2], ' ');
}

// The extension comes from the file part: a dot in a folder name names no format, and a name
// without one becomes an IFF file under a name of our own (the caller's text is const and stays).
TEST_F(ImageTest, ANameWithoutExtensionIsAnIffFileEvenInAFolderWithADot)
{
    std::filesystem::create_directories(Path("shots.pcx"));
    // A search for the last dot in the whole path would find ".pcx/shot" here.
    const std::string name = Path("shots.pcx/shot");
    ASSERT_EQ(stdCore_SaveImage(name.c_str(), picture), 1) << TestHost::errors;
    EXPECT_FALSE(folder.Exists("shots.pcx/shot"));
    const Bytes file = FileBytes(Path("shots.pcx/shot.lbm"));
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'F', 'O', 'R', 'M'}));

    // Loading gets the same bare name and has to add the extension itself to find the file.
    tBitmap* loaded = stdCore_LoadImage(name.c_str(), 0, 0);
    ASSERT_NE(loaded, nullptr) << TestHost::errors;
    EXPECT_STREQ(loaded->name, "shot.lbm");
    stdBitmap_Free(loaded);
}

TEST_F(ImageTest, RefusesUnknownExtensionsAndNamesTooLongToExtend)
{
    EXPECT_EQ(stdCore_SaveImage(Path("a.txt").c_str(), picture), 0);
    // The messages for writing and reading differ, so the error text need not be cleared between
    // the two checks.
    EXPECT_NE(TestHost::errors.find("is not an image file this program writes"), std::string::npos);
    EXPECT_FALSE(folder.Exists("a.txt"));
    EXPECT_EQ(stdCore_LoadImage(Path("a.txt").c_str(), 0, 0), nullptr);
    EXPECT_NE(TestHost::errors.find("is not an image file this program reads"), std::string::npos);

    // The name fits the path buffer as it is, terminator included, but the four characters of
    // ".lbm" would take it past the end.
    const std::string longName(STDIMAGE_PATH_SIZE - 2, 'x');
    EXPECT_EQ(stdCore_SaveImage(longName.c_str(), picture), 0);
    EXPECT_EQ(stdCore_LoadImage(longName.c_str(), 0, 0), nullptr);
    EXPECT_EQ(stdCore_SaveImage(nullptr, picture), 0);
    EXPECT_EQ(stdCore_SaveImage(Path("n.pcx").c_str(), nullptr), 0);
}
} // namespace
