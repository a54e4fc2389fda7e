// oztool cmp, end to end: colormaps made from the built-in palette and from a palette text, their
// bytes, what dump shows of them, and refusals.

#include "runTool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

uint32_t Fnv1a(const std::string& bytes)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    return h;
}

int32_t I32At(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return static_cast<int32_t>(v);
}

class CmpToolTest : public ToolTest
{
};

TEST_F(CmpToolTest, BuiltinPaletteWithTranslucency)
{
    ToolRun make = RunTool(scratch, {"cmp", "make", "--builtin", Path("ui.cmp"), "--translucent", "0.5"});
    ASSERT_EQ(0, make.exitCode) << make.err;
    const std::string bytes = ToolReadFile(scratch / "ui.cmp");
    ASSERT_EQ(64u + 768 + 16384 + 65536, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), "CMP ", 4));
    EXPECT_EQ(30, I32At(bytes, 4));
    EXPECT_EQ(1, I32At(bytes, 8));
    // Our own earlier output: regenerate only when the palette or the table builders change on purpose.
    EXPECT_EQ(0xd4c94fabu, Fnv1a(bytes));

    ToolRun dump = RunTool(scratch, {"cmp", "dump", Path("ui.cmp")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_EQ("version 30\n"
              "flags 0x1 translucent\n"
              "tint 1 1 1\n"
              "light table yes\n"
              "translucency table yes\n"
              "16-bit light table no\n"
              "inverse table no\n"
              "palette 0: 0 0 0\n"
              "palette 1: 17 17 17\n"
              "palette 16: 255 0 0\n"
              "palette 32: 7 1 1\n"
              "palette 47: 255 51 51\n"
              "palette 128: 1 7 5\n"
              "palette 254: 234 82 147\n"
              "palette 255: 255 255 255\n",
              dump.out);
}

// Darkening a hue-ramp colour must keep its hue: a grey in any of its light rows shows as a grey ring
// where light falls off around a lamp.
TEST_F(CmpToolTest, BuiltinPaletteShadesKeepTheirHueAtEveryLightLevel)
{
    ASSERT_EQ(0, RunTool(scratch, {"cmp", "make", "--builtin", Path("ramps.cmp")}).exitCode);
    const std::string bytes = ToolReadFile(scratch / "ramps.cmp");
    ASSERT_EQ(64u + 768 + 16384, bytes.size());
    const size_t light = 64 + 768;
    // Entry 255 is white, whose shades are greys by right.
    std::string greys;
    for (int colour = 32; colour < 255; ++colour)
        for (int level = 0; level < 64; ++level)
        {
            const int shade = static_cast<unsigned char>(bytes[light + level * 256 + colour]);
            if (shade >= 1 && shade < 16)
                greys += std::to_string(colour) + "@" + std::to_string(level) + "->" + std::to_string(shade) + " ";
        }
    EXPECT_EQ("", greys) << "colour@light level->grey";
}

TEST_F(CmpToolTest, PaletteTextFadeAndTint)
{
    Put("pal.txt", "# three entries, the rest black\n0 0 0\n\n255 255 255   # white\n10 200 30\n");
    ToolRun make = RunTool(scratch, {"cmp", "make", Path("pal.txt"), Path("out.cmp"), "--fade", "255,255,255",
                                     "--tint", "1,0.5,2"});
    ASSERT_EQ(0, make.exitCode) << make.err;
    const std::string bytes = ToolReadFile(scratch / "out.cmp");
    ASSERT_EQ(64u + 768 + 16384, bytes.size());
    EXPECT_EQ(0, I32At(bytes, 8));
    float tint[3];
    std::memcpy(tint, bytes.data() + 12, sizeof(tint));
    EXPECT_EQ(0.5f, tint[1]);
    EXPECT_EQ(255, static_cast<unsigned char>(bytes[64 + 3]));
    EXPECT_EQ(200, static_cast<unsigned char>(bytes[64 + 7]));
    EXPECT_EQ(0, bytes[64 + 9]);
    // Row 63 is every colour itself; colours below 32 never change.
    const size_t light = 64 + 768;
    EXPECT_EQ(200, static_cast<unsigned char>(bytes[light + 63 * 256 + 200]));
    EXPECT_EQ(2, bytes[light + 0 * 256 + 2]);
    // Shaded towards white: row 0 of a black colour from 32 up is entry 1, the nearest to white.
    EXPECT_EQ(1, bytes[light + 0 * 256 + 100]);
}

// Entries set by hand replace the palette's before the light table is built from it: a level's overlay
// and crosshair colours.
TEST_F(CmpToolTest, EntriesSetByHand)
{
    ToolRun make = RunTool(scratch, {"cmp", "make", "--builtin", Path("lvl.cmp"), "--set", "1=200,210,220", "--set",
                                     "48=0,255,0", "--set", "48=80,255,90"});
    ASSERT_EQ(0, make.exitCode) << make.err;
    const std::string bytes = ToolReadFile(scratch / "lvl.cmp");
    ASSERT_EQ(64u + 768 + 16384, bytes.size());
    auto entry = [&](int i, int c) { return static_cast<unsigned char>(bytes[64 + 3 * i + c]); };
    EXPECT_EQ(200, entry(1, 0));
    EXPECT_EQ(220, entry(1, 2));
    EXPECT_EQ(34, entry(2, 0)) << "an entry not named keeps the built-in colour";
    EXPECT_EQ(80, entry(48, 0)) << "the last setting of an entry wins";
    EXPECT_EQ(255, entry(48, 1));
    EXPECT_EQ(90, entry(48, 2));
    // Row 63 of the light table (full light) finds the new colour as itself.
    EXPECT_EQ(48, static_cast<unsigned char>(bytes[64 + 768 + 63 * 256 + 48]));

    for (const char* bad : {"256=1,2,3", "-1=1,2,3", "4=1,2", "4=1,2,300", "4:1,2,3", "4=1,2,3,4", "=1,2,3"})
    {
        EXPECT_EQ(1, RunTool(scratch, {"cmp", "make", "--builtin", Path("x.cmp"), "--set", bad}).exitCode) << bad;
        EXPECT_FALSE(fs::exists(scratch / "x.cmp")) << bad;
    }
}

TEST_F(CmpToolTest, Refusals)
{
    Put("bad.txt", "1 2 3\n4 5\n");
    ToolRun bad = RunTool(scratch, {"cmp", "make", Path("bad.txt"), Path("x.cmp")});
    EXPECT_EQ(1, bad.exitCode);
    EXPECT_NE(std::string::npos, bad.err.find("bad.txt(2)"));

    EXPECT_EQ(1, RunTool(scratch, {"cmp", "make", "--builtin", Path("x.cmp"), "--fade", "1,2"}).exitCode);
    EXPECT_EQ(1,
              RunTool(scratch, {"cmp", "make", "--builtin", Path("x.cmp"), "--translucent", "2"}).exitCode);
    EXPECT_EQ(1, RunTool(scratch, {"cmp", "make", "--builtin"}).exitCode);
    EXPECT_FALSE(fs::exists(scratch / "x.cmp"));

    Put("foreign.cmp", "RIFF and nothing like a colormap at all, but long enough for a header......");
    ToolRun foreign = RunTool(scratch, {"cmp", "dump", Path("foreign.cmp")});
    EXPECT_EQ(1, foreign.exitCode);
    EXPECT_NE(std::string::npos, foreign.err.find("not a colormap"));

    ASSERT_EQ(0, RunTool(scratch, {"cmp", "make", "--builtin", Path("cut.cmp")}).exitCode);
    fs::resize_file(scratch / "cut.cmp", 2000);
    ToolRun cut = RunTool(scratch, {"cmp", "dump", Path("cut.cmp")});
    EXPECT_EQ(1, cut.exitCode);
    EXPECT_NE(std::string::npos, cut.err.find("damaged"));
}
} // namespace
