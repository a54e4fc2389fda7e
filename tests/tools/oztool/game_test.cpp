// oztool game build and check, and oztool picture, end to end: the whole sample episode is built into a
// game folder, read back through its archives as the game reads it, unpacked with an independent reader
// of the archive format, loaded and drawn.

#include "runTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

uint32_t Le32(const std::string& bytes, size_t at)
{
    if (at + 4 > bytes.size()) return 0;
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Unpacks a GOB archive into a folder, member names' "\" becoming folders; the member names in order.
std::vector<std::string> Unpack(const fs::path& archive, const fs::path& folder)
{
    const std::string bytes = ToolReadFile(archive);
    std::vector<std::string> names;
    if (bytes.size() < 12 || bytes.compare(0, 4, "GOB ") != 0 || Le32(bytes, 4) != 20) return names;
    const size_t directory = Le32(bytes, 8);
    const uint32_t count = Le32(bytes, directory);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t entry = directory + 4 + i * 136;
        if (entry + 136 > bytes.size()) return {};
        const uint32_t offset = Le32(bytes, entry), size = Le32(bytes, entry + 4);
        std::string name(bytes.c_str() + entry + 8, strnlen(bytes.c_str() + entry + 8, 128));
        names.push_back(name);
        std::replace(name.begin(), name.end(), '\\', '/');
        const fs::path out = folder / name;
        fs::create_directories(out.parent_path());
        std::ofstream(out, std::ios::binary).write(bytes.data() + offset, size);
    }
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The 8-bit .bmp the picture verb writes: width, height, the palette (R G B each) and the palette
// indices, top row first.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t palette[256][3] = {};
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture ReadBmp(const fs::path& path)
{
    const std::string bytes = ToolReadFile(path);
    Picture p;
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return p;
    const uint32_t offset = Le32(bytes, 10);
    const int32_t width = static_cast<int32_t>(Le32(bytes, 18)),
                  height = static_cast<int32_t>(Le32(bytes, 22));
    const int rows = height < 0 ? -height : height, stride = (width + 3) & ~3;
    if (width <= 0 || offset + static_cast<size_t>(stride) * rows > bytes.size()) return p;
    p.width = width;
    p.height = rows;
    const size_t quads = 14 + Le32(bytes, 14); // the palette's B G R 0 quads follow the info header
    for (int i = 0; i < 256 && quads + 4 * i + 3 <= offset; ++i)
        for (int k = 0; k < 3; ++k)
            p.palette[i][k] = static_cast<uint8_t>(bytes[quads + 4 * i + 2 - k]);
    for (int y = 0; y < rows; ++y)
    {
        const int stored = height < 0 ? y : rows - 1 - y;
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(
                static_cast<uint8_t>(bytes[offset + static_cast<size_t>(stored) * stride + x]));
    }
    return p;
}

class GameToolTest : public ToolTest
{
};

TEST_F(GameToolTest, TheSampleEpisodeBuildsIntoArchivesThatTheGameReadsAndTheLevelLoadsAndDraws)
{
    const fs::path game = scratch / "game";
    ToolRun build = RunTool(scratch, {"game", "build", OZ_SAMPLE_DIR, game.string()});
    ASSERT_EQ(0, build.exitCode) << build.err;
    EXPECT_FALSE(fs::exists(game / ".stage")); // the staging folder goes
    ASSERT_TRUE(fs::is_regular_file(game / "resource" / "sample.gob"));
    ASSERT_TRUE(fs::is_regular_file(game / "episode" / "sample.gob"));

    // The game's view of the folder: the episode file, every world, every script.
    ToolRun check = RunTool(scratch, {"game", "check", game.string(), "sample"});
    ASSERT_EQ(0, check.exitCode) << check.out << check.err;
    EXPECT_NE(std::string::npos, check.out.find("episode sample: type 1, 4 entries\n"));
    // The intro the start-up asks for and the cutscenes after each level, whole.
    EXPECT_NE(std::string::npos, check.out.find("video 01-02a.smk: 640 x 300, 56 frames\n")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("video 01-03a.smk: 640 x 300, 241 frames\n")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("video 02-03a.smk: 640 x 300, 241 frames\n")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("world static.ozl: 0 sectors")) << check.out;
    // Every script each level lists compiled as the level loaded.
    EXPECT_NE(std::string::npos, check.out.find("world sample.ozl: 21 sectors")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("14 scripts, 14 cogs\nworld vaults.ozl: 16 sectors")) << check.out;
    EXPECT_NE(std::string::npos, check.out.find("11 scripts, 11 cogs\n")) << check.out;
    // Each calls only verbs the script language has (a misspelt one would be named).
    for (const char* script : {"door", "lamps", "lift", "sky", "arms", "guard", "goals", "duelist", "exit", "goals2",
                               "secret", "charges", "postdoor", "alarm"})
        EXPECT_NE(std::string::npos, check.out.find(std::string("script ") + script + ".cog: compiles\n"))
            << check.out;

    // The archives hold what the menus and the play display load, under the names they load.
    const std::vector<std::string> shared = Unpack(game / "resource" / "sample.gob", scratch / "loose");
    const std::vector<std::string> episode = Unpack(game / "episode" / "sample.gob", scratch / "loose");
    for (const char* name :
         {"ui\\ozstrings.uni", "ui\\sft\\small0.sft", "ui\\sft\\large2.sft", "ui\\sft\\fltitle.sft",
          "ui\\bm\\bkmain.bm", "ui\\bm\\check.bm", "ui\\bm\\arrowright.bm", "ui\\bm\\statusleft.bm",
          "ozl\\static.ozl", "misc\\cmp\\uicolormap.cmp", "3do\\figure.3do", "misc\\pup\\figure.pup",
          "sound\\door.wav", "misc\\snd\\walker.snd", "mat\\dflt.mat", "3do\\dflt.3do", "ui\\bm\\fostars.bm",
          "ui\\bm\\forcemeterback.bm", "sound\\forceblind01.wav", "sound\\forcepersuas01.wav"})
        EXPECT_TRUE(Has(shared, name)) << name;
    for (const char* name :
         {"episode.oz", "ozl\\sample.ozl", "ozl\\vaults.ozl", "cog\\door.cog", "cog\\secret.cog", "misc\\cogstrings.uni"})
        EXPECT_TRUE(Has(episode, name)) << name;
    ToolRun check2 =
        RunTool(scratch, {"bm", "dump", (scratch / "loose" / "ui" / "bm" / "check.bm").string()});
    EXPECT_NE(std::string::npos, check2.out.find("frames 2\n")) << check2.out;
    ToolRun strings =
        RunTool(scratch, {"uni", "dump", (scratch / "loose" / "ui" / "ozstrings.uni").string()});
    EXPECT_EQ(0, strings.exitCode) << strings.err;
    EXPECT_NE(std::string::npos, strings.out.find("GUI_LOADING")) << strings.out.substr(0, 200);

    // Unpacked, the level loads as loose files too, and each rasteriser draws it from the start.
    ToolRun world = RunTool(scratch, {"world", "check", "-path", (scratch / "loose").string(), "sample.ozl"});
    ASSERT_EQ(0, world.exitCode) << world.err;
    EXPECT_EQ("", world.err);
    EXPECT_NE(std::string::npos, world.out.find("sectors: 21\n")) << world.out;
    for (const char* mode : {"flat", "depth", "span"})
    {
        const std::string out = Path(std::string(mode) + ".bmp");
        ToolRun shot = RunTool(scratch, {"world", "shot", "-path", (scratch / "loose").string(), "sample.ozl",
                                         "--at", "2", "2", "1.6", "--look", "-45", "0", "--mode", mode, out});
        ASSERT_EQ(0, shot.exitCode) << mode << shot.err;
        const Picture p = ReadBmp(out);
        ASSERT_EQ(320, p.width) << mode;
        // Floor, walls and ceiling: many colours, and next to no background showing (the span buffer may
        // leave a pixel open where a wall's edge meets the corner of an opening's piece).
        std::set<uint8_t> colours(p.pixels.begin(), p.pixels.end());
        EXPECT_GT(colours.size(), 8u) << mode;
        EXPECT_LT(std::count(p.pixels.begin(), p.pixels.end(), 0), 320 * 200 / 200) << mode;
    }
}

// The program itself starts in the game folder, reaches the main menu over the sample's strings, fonts
// and bitmaps and the static world without a complaint, and ends after its frames.
TEST_F(GameToolTest, TheProgramStartsInTheSampleGameFolderWithoutAComplaint)
{
    const fs::path game = scratch / "game";
    ASSERT_EQ(0, RunTool(scratch, {"game", "build", OZ_SAMPLE_DIR, game.string()}).exitCode);
    const std::string command =
        "cd " + ToolQuote(game.string()) + " && env SDL_VIDEODRIVER=dummy " +
        ToolQuote("XDG_DATA_HOME=" + Path("data")) + " " + ToolQuote("XDG_CONFIG_HOME=" + Path("config")) +
        " timeout -s KILL 60 " + ToolQuote(OZ_PROGRAM_PATH) +
        " -frames 30 -debug log -verbose 1 >/dev/null 2>" + ToolQuote(Path("program.err")) + "; echo $? >" +
        ToolQuote(Path("program.code"));
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ("0\n", ToolReadFile(Path("program.code"))) << ToolReadFile(Path("program.err"));
    ASSERT_TRUE(fs::exists(Path("data/orielzenith/debug.log")));
    const std::string log = ToolReadFile(Path("data/orielzenith/debug.log"));
    for (const char* complaint : {"Parse problem", "annot", "not found", "ould not", "rror"})
        EXPECT_EQ(std::string::npos, log.find(complaint)) << log;
}

TEST_F(GameToolTest, AFailingStepStopsTheBuildAtItsLine)
{
    fs::create_directories(scratch / "src" / "mat");
    Put("src/mat/good.txt", "cel colour 5\n");
    Put("src/mat/bad.txt", "nonsense line\n");
    Put("src/game.txt", "# a recipe\n"
                        "each mat/*.txt mat make {src} $T/m/{name}.mat\n"
                        "step gob pack $T/m $G/resource/m.gob\n");
    ToolRun run = RunTool(scratch, {"game", "build", Path("src"), Path("game")});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("game.txt(2): bad.txt: 'mat' failed")) << run.err;
    EXPECT_FALSE(fs::exists(scratch / "game" / "resource")); // the pack never ran
    EXPECT_FALSE(fs::exists(scratch / "game" / ".stage"));

    const struct
    {
        const char* recipe;
        const char* message;
    } cases[] = {
        {"step nosuch thing\n", "game.txt(1): no verb 'nosuch'"},
        {"each none/*.txt mat make {src} $T/x.mat\n", "game.txt(1): nothing matches 'none/*.txt'"},
        {"\n\nmake everything\n", "game.txt(3): a step is"},
        {"step game build a b\n", "game.txt(1): no verb 'game'"},
    };
    for (const auto& c : cases)
    {
        Put("src/game.txt", c.recipe);
        ToolRun bad = RunTool(scratch, {"game", "build", Path("src"), Path("game")});
        EXPECT_EQ(1, bad.exitCode) << c.recipe;
        EXPECT_NE(std::string::npos, bad.err.find(c.message)) << bad.err;
    }
    ToolRun none = RunTool(scratch, {"game", "check", Path("src"), "sample"});
    EXPECT_EQ(1, none.exitCode);
    EXPECT_NE(std::string::npos, none.err.find("is no game folder")) << none.err;
}

// A GOB whose directory holds the members, written byte by byte.
std::string GobBytes(const std::vector<std::pair<std::string, std::string>>& members)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string data, directory = le32(static_cast<uint32_t>(members.size()));
    for (const auto& [name, bytes] : members)
    {
        directory += le32(12 + static_cast<uint32_t>(data.size())) + le32(static_cast<uint32_t>(bytes.size()));
        std::string field = name;
        field.resize(128, '\0');
        directory += field;
        data += bytes;
    }
    return "GOB " + le32(20) + le32(12 + static_cast<uint32_t>(data.size())) + data + directory;
}

TEST_F(GameToolTest, UnpackKeepsEveryMemberInsideTheFolderAndTheEpisodeWins)
{
    fs::create_directories(scratch / "game" / "episode");
    fs::create_directories(scratch / "game" / "resource");
    Put("game/resource/shared.gob", GobBytes({{"a.txt", "shared"}, {"b.txt", "only shared"}}));
    Put("game/episode/ep.gob", GobBytes({{"a.txt", "episode"}, {"..\\escaped.txt", "x"}, {"sub\\c.txt", "c"}}));
    ToolRun run = RunTool(scratch, {"game", "unpack", Path("game"), "ep", Path("out/inner")});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("member '..\\escaped.txt' is left out")) << run.err;
    EXPECT_FALSE(fs::exists(scratch / "out" / "escaped.txt"));
    EXPECT_EQ("episode", ToolReadFile(scratch / "out" / "inner" / "a.txt"));
    EXPECT_EQ("only shared", ToolReadFile(scratch / "out" / "inner" / "b.txt"));
    EXPECT_EQ("c", ToolReadFile(scratch / "out" / "inner" / "sub" / "c.txt"));
}

TEST_F(GameToolTest, PicturesDrawTheirShapesInOrderAndFramesSideBySide)
{
    ToolRun run = RunTool(scratch, {"picture", "make",
                                    Put("p.txt", "size 8 6\nfill 3\n"
                                                 "gradient 0 0 8 6 10 15\n"
                                                 "rect 1 1 2 2 200\n"
                                                 "frame 0 0 8 6 255\n"
                                                 "checker 4 1 3 4 20 21 1\n"
                                                 "newframe\n"
                                                 "rect -5 -5 100 100 7\n"),
                                    Path("p.bmp")});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const Picture p = ReadBmp(Path("p.bmp"));
    ASSERT_EQ(16, p.width);
    ASSERT_EQ(6, p.height);
    EXPECT_EQ(255, p.At(0, 0));
    EXPECT_EQ(255, p.At(7, 5));
    EXPECT_EQ(200, p.At(1, 1));
    EXPECT_EQ(200, p.At(2, 2));
    EXPECT_EQ(10 + 5 * 3 / 5, p.At(3, 3)); // the gradient's row 3 of 6
    EXPECT_EQ(20, p.At(4, 1));
    EXPECT_EQ(21, p.At(5, 1));
    EXPECT_EQ(21, p.At(4, 2));
    EXPECT_EQ(7, p.At(8, 0)); // the second frame, clipped fill
    EXPECT_EQ(7, p.At(15, 5));

    // A colour line gives one entry of the palette a colour of its own; the others stay the built-in's.
    ToolRun coloured = RunTool(scratch, {"picture", "make", Put("c.txt", "size 2 2\nfill 225\ncolour 225 250 240 120\n"),
                                         Path("c.bmp")});
    ASSERT_EQ(0, coloured.exitCode) << coloured.err;
    const Picture c = ReadBmp(Path("c.bmp"));
    EXPECT_EQ(225, c.At(1, 1));
    EXPECT_EQ((std::vector<int>{250, 240, 120}), (std::vector<int>{c.palette[225][0], c.palette[225][1], c.palette[225][2]}));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), (std::vector<int>{c.palette[255][0], c.palette[255][1], c.palette[255][2]}));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), (std::vector<int>{c.palette[0][0], c.palette[0][1], c.palette[0][2]}));

    for (const char* bad : {"size 0 5\n", "fill 256\n", "rect 1 1 2\n", "wobble\n", "fill 1\nsize 4 4\n",
                            "colour 256 1 2 3\n", "colour 5 1 2\n", "colour 5 1 2 300\n"})
    {
        ToolRun refused = RunTool(scratch, {"picture", "make", Put("bad.txt", bad), Path("bad.bmp")});
        EXPECT_EQ(1, refused.exitCode) << bad;
        EXPECT_NE(std::string::npos, refused.err.find("bad.txt(")) << bad << refused.err;
        EXPECT_FALSE(fs::exists(Path("bad.bmp"))) << bad;
    }
}
} // namespace
