// oztool bm make and dump, end to end: bitmaps from text pictures and image files.

#include "runTool.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Two 4 x 3 frames: a legend line ties a character to a palette index, and each "pixels" line
// starts another frame. The color line gives index 15 a colour of its own.
const char* PICTURE = "# two frames of a button\n"
                      "legend . 0\n"
                      "legend # 15\n"
                      "legend o 3\n"
                      "color 15 255 255 0\n"
                      "pixels\n"
                      ".##.\n"
                      "#oo#\n"
                      ".##.\n"
                      "pixels\n"
                      "####\n"
                      "#..#\n"
                      "####\n";

// Checks the raw bytes first and the dump second, so an error shared by the writer and the reader
// cannot hide itself.
TEST(BmTool, MakesABitmapFromATextPictureAndDumpsIt)
{
    TestFolder folder;
    folder.Write("button.txt", PICTURE);
    const ToolRun made =
        RunTool(folder.Path(), {"bm", "make", folder.Path("button.bm"), "--key", "0", "--pos", "3", "4",
                                "--type", "9", folder.Path("button.txt")});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const std::string file = folder.Read("button.bm");
    // 936 bytes: a 128-byte header, two frames of 8 bytes of size plus 4 * 3 pixels, then 256
    // palette entries of 3 bytes. A wrong size ends the test here, since the offsets below count
    // on it.
    ASSERT_EQ(file.size(), 128u + 2 * (8 + 12) + 768);
    EXPECT_EQ(file.substr(0, 4), "BM  ");
    // Frame 0's pixels start at 128 + 8 = 136, one byte each, top row first: ".##." is 0 15 15 0.
    // The explicit length 12 is needed because the text starts with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(file.substr(136, 12), std::string("\x00\x0F\x0F\x00\x0F\x03\x03\x0F\x00\x0F\x0F\x00", 12));
    // The palette is the last 768 bytes, and entry 15 starts 15 * 3 = 45 bytes into it.
    EXPECT_EQ(file.substr(file.size() - 768 + 45, 3), std::string("\xFF\xFF\x00", 3)); // palette entry 15

    const ToolRun dump = RunTool(folder.Path(), {"bm", "dump", folder.Path("button.bm")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, "type 9\n"
                        "flags 3 colorkey palette\n"
                        "format indexed 8 bits\n"
                        "position 3 4\n"
                        "color key 0\n"
                        "frames 2\n"
                        "frame 0: 4 x 3\n"
                        "frame 1: 4 x 3\n");
}

// With no key, position, type or color line given, the dump must show zeros and no palette.
TEST(BmTool, SplitsAPictureIntoEqualFrames)
{
    TestFolder folder;
    folder.Write("strip.txt", "legend 0 0\nlegend 1 1\nlegend 2 2\npixels\n001122\n001122\n");
    ASSERT_EQ(
        RunTool(folder.Path(), {"bm", "make", folder.Path("strip.bm"), folder.Path("strip.txt")}).exitCode,
        0);
    // An image file is a source too: the .bm just made, cut in three.
    const ToolRun made = RunTool(
        folder.Path(), {"bm", "make", folder.Path("digits.bm"), "--split", "3", folder.Path("strip.bm")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ToolRun dump = RunTool(folder.Path(), {"bm", "dump", folder.Path("digits.bm")});
    // The 6 x 2 strip cut in three gives frames 2 pixels wide at full height.
    EXPECT_EQ(dump.out, "type 0\nflags 0\nformat indexed 8 bits\nposition 0 0\ncolor key 0\nframes 3\n"
                        "frame 0: 2 x 2\nframe 1: 2 x 2\nframe 2: 2 x 2\n");
    const std::string file = folder.Read("digits.bm");
    // Each frame takes 8 + 2 * 2 = 12 bytes, so the third one's pixels start at 128 + 24 + 8 =
    // 160. They must be the strip's last two columns, all 2.
    EXPECT_EQ(file.substr(128 + 2 * 12 + 8, 4), std::string("\x02\x02\x02\x02", 4));
}

TEST(BmTool, ReportsBadPicturesAndFiles)
{
    TestFolder folder;
    folder.Write("ragged.txt", "legend . 0\npixels\n...\n..\n");
    folder.Write("unknown.txt", "legend . 0\npixels\n.x.\n");
    folder.Write("empty.txt", "legend . 0\n");
    struct Case
    {
        const char* source;
        const char* message;
    };
    // absent.txt is deliberately never written.
    const Case cases[] = {
        {"ragged.txt", "ragged.txt(4): rows of a frame must be equally wide"},
        {"unknown.txt", "unknown.txt(3): a character that is not in the legend"},
        {"empty.txt", "no 'pixels' section"},
        {"absent.txt", "cannot open"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const ToolRun run =
            RunTool(folder.Path(), {"bm", "make", folder.Path("out.bm"), folder.Path(c.source)});
        EXPECT_EQ(run.exitCode, 1);
        // Only a part of the error text is matched, so a path may stand before the file name.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(RunTool(folder.Path(),
                      {"bm", "make", folder.Path("out.bm"), "--split", "2", folder.Path("ragged.txt")})
                  .exitCode,
              1);
    // 200 bytes is longer than the 128-byte header, so the signature is what gets refused, not the
    // length.
    folder.Write("not.bm", std::string(200, 'x'));
    const ToolRun dump = RunTool(folder.Path(), {"bm", "dump", folder.Path("not.bm")});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_NE(dump.err.find("Bad signature"), std::string::npos) << dump.err;
    EXPECT_EQ(RunTool(folder.Path(), {"bm"}).exitCode, 1);
}

// The key is a pixel value: an 8-bit picture has indices 0 to 255 and no more.
TEST(BmTool, RefusesAKeyThePictureCannotHold)
{
    TestFolder folder;
    folder.Write("dot.txt", "legend . 0\npixels\n.\n");
    const ToolRun over = RunTool(folder.Path(), {"bm", "make", "dot.bm", "--key", "256", "dot.txt"});
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_NE(over.err.find("--key 256 is not a pixel value of the picture (8 bits: 0 to 255)"), std::string::npos)
        << over.err;
    // Must come before the next run, which does create dot.bm.
    EXPECT_FALSE(folder.Exists("dot.bm"));
    // 255 is the highest index 8 bits can hold, so it is still accepted.
    const ToolRun top = RunTool(folder.Path(), {"bm", "make", "dot.bm", "--key", "255", "dot.txt"});
    ASSERT_EQ(top.exitCode, 0) << top.err;
    EXPECT_NE(RunTool(folder.Path(), {"bm", "dump", "dot.bm"}).out.find("color key 255\n"),
              std::string::npos);
}
} // namespace
