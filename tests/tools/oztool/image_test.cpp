// oztool image convert and info, end to end, through every format the engine reads and writes.

#include "runTool.h"
#include "support/testFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* PICTURE = "legend . 0\nlegend a 1\nlegend b 200\ncolor 1 10 20 30\ncolor 200 40 50 60\n"
                      "pixels\n"
                      "..aaabbbbb\n"
                      ".abbbbbbbb\n"
                      "bbbbbbbbba\n";

TEST(ImageTool, ConvertsThroughEveryFormatAndKeepsPixelsAndPalette)
{
    TestFolder folder;
    folder.Write("pic.txt", PICTURE);
    ASSERT_EQ(RunTool(folder.Path(), {"bm", "make", folder.Path("pic.bm"), folder.Path("pic.txt")}).exitCode,
              0);
    const char* chain[] = {"pic.bm", "a.gif", "b.pcx", "c.lbm", "d.bmp", "e.bm"};
    for (int i = 0; i + 1 < 6; ++i)
    {
        SCOPED_TRACE(chain[i + 1]);
        const ToolRun run =
            RunTool(folder.Path(), {"image", "convert", folder.Path(chain[i]), folder.Path(chain[i + 1])});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const ToolRun info = RunTool(folder.Path(), {"image", "info", folder.Path(chain[i + 1])});
        EXPECT_EQ(info.out, "width 10\nheight 3\nbits per pixel 8\npalette yes\n");
    }
    const std::string first = folder.Read("pic.bm"), last = folder.Read("e.bm");
    ASSERT_EQ(first.size(), last.size());
    EXPECT_EQ(last.substr(128), first.substr(128)); // frame and palette
}

TEST(ImageTool, KeepsTrueColourPicturesWhereTheFormatAllowsThem)
{
    TestFolder folder;
    // A 2 x 1 24-bit BMP: headers, then a pure red and a pure blue pixel as the file stores them
    // (blue, green, red each), padded to 8 bytes.
    std::string bmp = "BM";
    bmp += std::string("\x3E\x00\x00\x00", 4) + std::string(4, '\0') + std::string("\x36\x00\x00\x00", 4);
    bmp += std::string("\x28\x00\x00\x00", 4) + std::string("\x02\x00\x00\x00", 4) +
           std::string("\x01\x00\x00\x00", 4);
    bmp += std::string("\x01\x00\x18\x00", 4) + std::string(4, '\0'); // 1 plane, 24 bits, no compression
    bmp += std::string("\x08\x00\x00\x00\x12\x0B\x00\x00\x12\x0B\x00\x00", 12); // image size, 72 dpi
    bmp += std::string(8, '\0');
    const std::string pixels("\x00\x00\xFF\xFF\x00\x00", 6);
    bmp += pixels + std::string(2, '\0');
    folder.Write("deep.bmp", bmp);
    const ToolRun info = RunTool(folder.Path(), {"image", "info", folder.Path("deep.bmp")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "width 2\nheight 1\nbits per pixel 24\npalette no\n");

    // Into a .bm file by either verb: the bytes as they were, in a format whose red is the third byte.
    ASSERT_EQ(RunTool(folder.Path(), {"image", "convert", folder.Path("deep.bmp"), folder.Path("deep.bm")})
                  .exitCode,
              0);
    EXPECT_EQ(folder.Read("deep.bm").substr(136), pixels);
    const ToolRun made =
        RunTool(folder.Path(), {"bm", "make", folder.Path("made.bm"), folder.Path("deep.bmp")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(folder.Read("made.bm"), folder.Read("deep.bm"));
    const ToolRun dump = RunTool(folder.Path(), {"bm", "dump", folder.Path("made.bm")});
    EXPECT_NE(dump.out.find("format rgb 24 bits (red 8<<0, green 8<<8, blue 8<<16, alpha 0<<0)"),
              std::string::npos)
        << dump.out;
    // And back to a .bmp file: the same bytes a viewer reads as red and blue.
    ASSERT_EQ(RunTool(folder.Path(), {"image", "convert", folder.Path("made.bm"), folder.Path("back.bmp")})
                  .exitCode,
              0);
    EXPECT_EQ(folder.Read("back.bmp"), bmp);

    const ToolRun pcx =
        RunTool(folder.Path(), {"image", "convert", folder.Path("deep.bmp"), folder.Path("deep.pcx")});
    EXPECT_EQ(pcx.exitCode, 1);
    EXPECT_NE(pcx.err.find("Only 8-bit pictures"), std::string::npos) << pcx.err;
}

TEST(ImageTool, ReportsWhatItCannotReadOrWrite)
{
    TestFolder folder;
    folder.Write("pic.txt", PICTURE);
    ASSERT_EQ(RunTool(folder.Path(), {"bm", "make", folder.Path("pic.bm"), folder.Path("pic.txt")}).exitCode,
              0);
    const ToolRun unknown =
        RunTool(folder.Path(), {"image", "convert", folder.Path("pic.bm"), folder.Path("x.jpg")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("is not an image file this program writes"), std::string::npos) << unknown.err;
    folder.Write("broken.gif", "GIF89a\x01");
    const ToolRun broken = RunTool(folder.Path(), {"image", "info", folder.Path("broken.gif")});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("cannot read image"), std::string::npos);
    EXPECT_EQ(RunTool(folder.Path(), {"image", "info"}).exitCode, 1);
}
} // namespace
