// oztool mat, end to end: a material made from a description, its bytes, what dump shows of it, and
// refusals of bad descriptions.

#include "runTool.h"

#include <gtest/gtest.h>

#include <cstdint>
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

class MatToolTest : public ToolTest
{
};

constexpr const char* WALL = "# a wall\n"
                             "palette builtin\n"
                             "texture checker 64 64 mips=4 a=40 b=120 size=8\n"
                             "texture bricks 64 32 mips=3 brick=70 mortar=8\n"
                             "texture noise 32 32 mips=2 base=100 range=12 seed=7 key\n"
                             "texture solid 16 16 colour=17\n"
                             "cel colour 17\n"
                             "cel texture 0\n"
                             "cel texture 2\n";

TEST_F(MatToolTest, MakeAndDump)
{
    Put("wall.txt", WALL);
    ToolRun make = RunTool(scratch, {"mat", "make", Path("wall.txt"), Path("wall.mat")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    const std::string bytes = ToolReadFile(scratch / "wall.mat");
    // Header, cels (24 + 40 + 40), textures with their mips, palette.
    const size_t pixels = (4096 + 1024 + 256 + 64) + (2048 + 512 + 128) + (1024 + 256) + 256;
    EXPECT_EQ(76u + 104 + 4 * 24 + pixels + 768, bytes.size());
    // Checker texel (0, 0) is colour a; (8, 0) is colour b.
    const size_t texels = 76 + 104 + 24;
    EXPECT_EQ(40, static_cast<unsigned char>(bytes[texels]));
    EXPECT_EQ(120, static_cast<unsigned char>(bytes[texels + 8]));
    // Level 1 samples every other texel: its (4, 0) is level 0's (8, 0).
    EXPECT_EQ(120, static_cast<unsigned char>(bytes[texels + 4096 + 4]));
    // Our own earlier output: regenerate only when the patterns or the writer change on purpose.
    EXPECT_EQ(0xf79c8276u, Fnv1a(bytes));

    ToolRun dump = RunTool(scratch, {"mat", "dump", Path("wall.mat")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_EQ("type 0x3 textured palette\n"
              "format 8-bit indexed\n"
              "cels 3\n"
              "textures 4\n"
              "texture 0: 64x64 flags 0x0 mips 4\n"
              "texture 1: 64x32 flags 0x0 mips 3\n"
              "texture 2: 32x32 flags 0x1 mips 2 transparent 0\n"
              "texture 3: 16x16 flags 0x0 mips 1\n"
              "cel 0: colour 17\n"
              "cel 1: texture 0 colour 86\n" // the palette entry nearest the texture's mean colour
              "cel 2: texture 2 colour 106\n",
              dump.out);
}

// A textured cel's colour (what solid geometry paints) is its texture's mean colour: a texture of
// one colour gives that colour, where it used to give black.
TEST_F(MatToolTest, ATexturedCelTakesItsTexturesMeanColour)
{
    Put("one.txt", "texture solid 8 8 colour=77\ncel texture 0\n");
    ToolRun make = RunTool(scratch, {"mat", "make", Path("one.txt"), Path("one.mat")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    ToolRun dump = RunTool(scratch, {"mat", "dump", Path("one.mat")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    EXPECT_NE(dump.out.find("cel 0: texture 0 colour 77\n"), std::string::npos) << dump.out;
}

TEST_F(MatToolTest, BadDescriptionsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"texture stripes 8 8\n", "(1): unknown texture kind"},
        {"\ntexture solid 12 8\n", "(2): texture sizes"},
        {"texture solid 4 4 mips=4\n", "(1): a texture has 1 to 4 mip levels"},
        {"texture solid 8 8 colour=red\n", "(1): 'colour=red' needs a whole number"},
        {"cel texture 0\n", "shows texture 0"},
        {"cel brush 3\n", "(1): cel needs"},
        {"flavour sweet\n", "(1): unknown line"},
    };
    for (const Case& c : cases)
    {
        Put("bad.txt", c.text);
        ToolRun run = RunTool(scratch, {"mat", "make", Path("bad.txt"), Path("bad.mat")});
        EXPECT_EQ(1, run.exitCode) << c.text;
        EXPECT_NE(std::string::npos, run.err.find(c.expected)) << c.text << run.err;
        EXPECT_FALSE(fs::exists(scratch / "bad.mat")) << c.text;
    }

    Put("notmat.mat", "MAT?");
    ToolRun dump = RunTool(scratch, {"mat", "dump", Path("notmat.mat")});
    EXPECT_EQ(1, dump.exitCode);
    EXPECT_NE(std::string::npos, dump.err.find("not a material"));
}
} // namespace
