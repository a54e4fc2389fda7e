// oztool model and key, end to end: models and keyframes made from descriptions, what dump shows of
// them, refusals of damaged files and of bad descriptions.

#include "runTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Runs the tool's model and key commands from text description to printed dump. A typical test
// writes a description into the scratch folder, has make turn it into a .3do or .key file, then
// has dump load that file and matches fragments of the output. Model dumps also need materials, so
// those tests first build .mat files under a game folder and pass that folder with -path. Refusals
// are checked through the exit code, the error text and, for make, the absence of an output file.
class ModelToolTest : public ToolTest
{
protected:
    // A game folder with the two materials the figure below uses.
    void MakeMaterials()
    {
        // The figure lists its materials by bare file name, while dump is given game with -path,
        // so both files have to sit in the mat folder beneath it.
        fs::create_directories(scratch / "game" / "mat");
        Put("skin.txt", "cel colour 60\n");
        Put("wood.txt", "texture checker 16 16 a=1 b=2 size=4\ncel texture 0\n");
        // ASSERT_EQ leaves the function with a plain return when it fails, so this helper has to
        // return void.
        ASSERT_EQ(0, RunTool(scratch, {"mat", "make", Path("skin.txt"), Path("game/mat/skin.mat")}).exitCode);
        ASSERT_EQ(0, RunTool(scratch, {"mat", "make", Path("wood.txt"), Path("game/mat/wood.mat")}).exitCode);
    }
};

// Nodes are numbered in the order of the part lines: body 0, cap 1, slope 2, empty 3. Meshes are
// numbered the same way, but shape=none takes no number, which gives four nodes and three meshes.
// Reordering the parts changes the indices expected below.
constexpr const char* FIGURE = "# two parts\n"
                               "material skin.mat flat\n"
                               "material wood.mat\n"
                               "insert 0 0 0.5\n"
                               "part body shape=box size=2,2,2 material=wood.mat type=0x1\n"
                               "part cap parent=body shape=pyramid size=2,2,1 at=0,0,1 offset=0,0,0.5 "
                               "material=skin.mat type=0x2\n"
                               "part slope parent=body shape=wedge size=1,1,1 at=3,0,0 rot=0,90,0\n"
                               "part empty parent=cap shape=none\n";

TEST_F(ModelToolTest, MakeAndDumpAModelWithItsMaterials)
{
    MakeMaterials();
    Put("figure.txt", FIGURE);
    ToolRun make = RunTool(scratch, {"model", "make", Path("figure.txt"), Path("figure.3do")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    ToolRun dump = RunTool(scratch, {"model", "dump", "-path", Path("game"), Path("figure.3do")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    // Box 8 + pyramid 5 + wedge 6 corners; 6 + 5 + 5 faces; the wood box alone has texture vertices.
    // The wedge, turned and moved 3 along x, reaches sqrt(3.5^2 + 0.5^2 + 0.5^2) from the origin.
    EXPECT_EQ(0u, dump.out.find("materials: 2\ngeosets: 1\nmeshes: 3\nvertices: 19\ntexture vertices: 4\nfaces: 16\n"
                                "nodes: 4\nradius: 3.9278\n"))
        << dump.out;
    EXPECT_NE(std::string::npos, dump.out.find("material 1: wood.mat textured\n"));
    // cap hangs under body (0), its first child is empty (3), and slope (2) is the next child of
    // the same parent. A link that leads nowhere is printed as -1, as for empty below.
    EXPECT_NE(std::string::npos, dump.out.find("node 1 'cap': parent 0 child 3 sibling 2 children 1 mesh 1 "));
    EXPECT_NE(std::string::npos, dump.out.find("node 3 'empty': parent 1 child -1 sibling -1 children 0 mesh -1 "));
    // Both printed radii are 1.1 times the farthest corner's distance. The box's corner lies at
    // sqrt(3) = 1.7321, giving 1.9053, and the whole model's 3.5707 gives 3.9278. The box's six
    // faces share four texture vertices.
    EXPECT_NE(std::string::npos, dump.out.find("geoset 0 mesh 0 'body': vertices 8 texture vertices 4 faces 6 "
                                               "radius 1.9053 modes 4 3 1\n"));

    // Without the materials the engine's fallback is looked for, and without that the loader refuses.
    ToolRun bare = RunTool(scratch, {"model", "dump", "-path", Path("nowhere"), Path("figure.3do")});
    EXPECT_EQ(1, bare.exitCode);
    // The folder nowhere was never created, while this one exists but holds no materials. That
    // second refusal has to name both the model and the material it could not get.
    fs::create_directories(scratch / "empty");
    bare = RunTool(scratch, {"model", "dump", "-path", Path("empty"), Path("figure.3do")});
    EXPECT_EQ(1, bare.exitCode);
    EXPECT_NE(std::string::npos, bare.err.find("figure.3do")) << bare.err;
    EXPECT_NE(std::string::npos, bare.err.find("skin.mat")) << bare.err;
}

TEST_F(ModelToolTest, ADamagedModelIsRefusedWithTheLoadersMessage)
{
    // With the materials in place, the altered node count is the one thing left for the loader to
    // refuse.
    MakeMaterials();
    Put("figure.txt", FIGURE);
    ASSERT_EQ(0, RunTool(scratch, {"model", "make", Path("figure.txt"), Path("figure.3do")}).exitCode);
    std::string text = ToolReadFile(scratch / "figure.3do");
    // The count drops to 3 while four nodes stay listed. The 17 is the length of the searched
    // text, and replace throws if find returns npos, so a change in how the writer spaces this
    // line stops the test here.
    text.replace(text.find("HIERARCHY NODES 4"), 17, "HIERARCHY NODES 3");
    Put("broken.3do", text);
    ToolRun dump = RunTool(scratch, {"model", "dump", "-path", Path("game"), Path("broken.3do")});
    EXPECT_EQ(1, dump.exitCode);
    // Nothing may reach standard output before the refusal, so a damaged file gives no partial
    // dump.
    EXPECT_EQ("", dump.out);
    EXPECT_NE(std::string::npos, dump.err.find("broken.3do")) << dump.err;
    EXPECT_NE(std::string::npos, dump.err.find("refused")) << dump.err;

    ToolRun missing = RunTool(scratch, {"model", "dump", Path("missing.3do")});
    EXPECT_EQ(1, missing.exitCode);
    EXPECT_NE(std::string::npos, missing.err.find("missing.3do"));
}

TEST_F(ModelToolTest, BadModelDescriptionsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Each expected text is a fragment of the message, starting with the line number where one is
    // checked. A fault of the whole description, such as having no part at all, is matched without
    // one.
    const Case cases[] = {
        {"part a shape=ball\n", "(1): unknown shape"},
        {"part a\npart b parent=c\n", "(2): part 'b' needs a parent"},
        {"part a parent=b\n", "(1): the first part is the root"},
        {"part a material=m.mat\n", "(1): material 'm.mat' is not listed"},
        {"part a size=1,0,1\n", "(1): a shape's size is above 0"},
        {"part a at=1,2\n", "(1): 'at=1,2' has a malformed value"},
        {"part a\npart a parent=a\n", "(2): part 'a' comes twice"},
        {"material m.mat shiny\n", "(1): a material is textured or 'flat'"},
        {"# nothing\n", "needs at least one part"},
        {"colour red\n", "(1): unknown line"},
    };
    for (const Case& c : cases)
    {
        Put("bad.txt", c.text);
        ToolRun run = RunTool(scratch, {"model", "make", Path("bad.txt"), Path("bad.3do")});
        EXPECT_EQ(1, run.exitCode) << c.text;
        EXPECT_NE(std::string::npos, run.err.find(c.expected)) << c.text << run.err;
        // All cases share one output name, so a file left behind by one case would make the later
        // ones fail here too.
        EXPECT_FALSE(fs::exists(scratch / "bad.3do")) << c.text;
    }
}

// No joints line is given, and the dump is expected to show 4: the highest node number, 3, plus
// one.
constexpr const char* WALK = "frames 8\nfps 8\nflags 20\ntype 0x4\n"
                             "marker 0 1\nmarker 4 2\n"
                             "node 1 leg\n"
                             "entry 0 0 0 0 30 0 0\n"
                             "entry 4 0 0 0 -30 0 0\n"
                             "node 3 arm\n"
                             "entry 0 1 0 0 0 170 0\n"
                             "entry 2 1 0 0 0 -170 0 hold\n"
                             "entry 6 1 0 0 0 0 0\n";

TEST_F(ModelToolTest, MakeAndDumpAKeyframe)
{
    Put("walk.txt", WALK);
    ToolRun make = RunTool(scratch, {"key", "make", Path("walk.txt"), Path("walk.key")});
    ASSERT_EQ(0, make.exitCode) << make.err;
    ToolRun dump = RunTool(scratch, {"key", "dump", Path("walk.key")});
    ASSERT_EQ(0, dump.exitCode) << dump.err;
    // Comparing find's result with 0 pins this block to the very start of the output.
    EXPECT_EQ(0u, dump.out.find("flags: 20\nframes: 8\nfps: 8.000\njoints: 4\nmarkers: 2\nnodes: 2\nentries: 5\n"))
        << dump.out;
    // Rates run to the next entry, the last one round to the first; turns take the short way.
    EXPECT_NE(std::string::npos, dump.out.find("  entry 0: frame 0.000 flags 0x2 pos 0.0000 0.0000 0.0000 rot 30.0000 "
                                               "0.0000 0.0000 rates 0.0000 0.0000 0.0000 -15.0000 0.0000 0.0000\n"));
    // From frame 4 the leg runs to frame 0 of the next round, at frame 8: 60 degrees over 4 frames
    // is 15. The entry before it covers -60 over 4, hence -15.
    EXPECT_NE(std::string::npos, dump.out.find("  entry 1: frame 4.000 flags 0x2 pos 0.0000 0.0000 0.0000 rot -30.0000 "
                                               "0.0000 0.0000 rates 0.0000 0.0000 0.0000 15.0000 0.0000 0.0000\n"));
    // From 170 to -170 the short way is +20 degrees, not -340, and over 2 frames that is 10 a
    // frame.
    EXPECT_NE(std::string::npos, dump.out.find("rot 0.0000 170.0000 0.0000 rates 0.0000 0.0000 0.0000 0.0000 10.0000"));
    // This is the arm's hold entry, as the leg's entry 1 is at frame 4. Its flags stay 0x0
    // although the next entry has another rotation.
    EXPECT_NE(std::string::npos, dump.out.find("  entry 1: frame 2.000 flags 0x0 "));
    EXPECT_NE(std::string::npos, dump.out.find("marker 1: frame 4.000 type 2\n"));

    std::string text = ToolReadFile(scratch / "walk.key");
    // As with the model above, replace throws if the writer's spacing no longer matches these 12
    // characters.
    text.replace(text.find("FPS    8.000"), 12, "FPS    0");
    Put("broken.key", text);
    ToolRun broken = RunTool(scratch, {"key", "dump", Path("broken.key")});
    EXPECT_EQ(1, broken.exitCode);
    EXPECT_NE(std::string::npos, broken.err.find("broken.key")) << broken.err;
    EXPECT_EQ(1, RunTool(scratch, {"key", "dump", Path("missing.key")}).exitCode);
}

TEST_F(ModelToolTest, BadKeyframeDescriptionsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // The joints and marker cases break a rule between lines, and their fragments carry no line
    // number. The word still stands where only hold is known.
    const Case cases[] = {
        {"frames 0\nfps 1\n", "(1): malformed 'frames' line"},
        {"frames 4\n", "needs frames and fps above 0"},
        {"frames 4\nfps 4\nentry 0 0 0 0 0 0 0\n", "(3): an entry belongs to a node"},
        {"frames 4\nfps 4\nnode 0\nentry 2 0 0 0 0 0 0\nentry 1 0 0 0 0 0 0\n", "(5): a node's entries run"},
        {"frames 4\nfps 4\nnode 0\nnode 0\n", "(4): node 0 comes twice"},
        {"frames 4\nfps 4\njoints 1\nnode 2\n", "node 2 is beyond the 1 joints"},
        {"frames 4\nfps 4\nnode 0\nentry 0 0 0 0 0 0 0 still\n", "(4): malformed 'entry' line"},
        {"frames 4\nfps 4\nmarker 3 1\nmarker 1 1\n", "markers run in frame order"},
        {"speed 3\n", "(1): unknown line"},
    };
    for (const Case& c : cases)
    {
        Put("bad.txt", c.text);
        ToolRun run = RunTool(scratch, {"key", "make", Path("bad.txt"), Path("bad.key")});
        EXPECT_EQ(1, run.exitCode) << c.text;
        EXPECT_NE(std::string::npos, run.err.find(c.expected)) << c.text << run.err;
        EXPECT_FALSE(fs::exists(scratch / "bad.key")) << c.text;
    }
}
} // namespace

namespace
{
// The sample episode's model and keyframe sources build and load.
TEST_F(ModelToolTest, SampleModelsAndKeyframesBuildAndLoad)
{
    const fs::path sample = OZ_SAMPLE_DIR;
    ASSERT_TRUE(fs::is_directory(sample / "models")) << sample;
    fs::create_directories(scratch / "game" / "mat");
    // Every entry in this folder is taken for a material description, so a file of another kind
    // put there fails the test. A source brick.txt would become game/mat/brick.mat.
    for (const auto& entry : fs::directory_iterator(sample / "mat"))
    {
        const std::string out = Path("game/mat/" + entry.path().stem().string() + ".mat");
        ToolRun run = RunTool(scratch, {"mat", "make", entry.path().string(), out});
        ASSERT_EQ(0, run.exitCode) << entry.path() << run.err;
    }
    std::string dumps;
    for (const char* name : {"crate", "door", "lamp", "figure"})
    {
        const std::string out = Path(std::string(name) + ".3do");
        ToolRun make = RunTool(scratch, {"model", "make", (sample / "models" / (std::string(name) + ".txt")).string(), out});
        ASSERT_EQ(0, make.exitCode) << name << make.err;
        ToolRun dump = RunTool(scratch, {"model", "dump", "-path", Path("game"), out});
        ASSERT_EQ(0, dump.exitCode) << name << dump.err;
        // The exit code alone would not show a missing material, since a fallback lets the load
        // succeed.
        EXPECT_EQ("", dump.err) << name; // every material is there, none falls back
        dumps += dump.out;
    }
    // The four dumps are searched together, so this asks for six nodes in at least one model,
    // without saying which.
    EXPECT_NE(std::string::npos, dumps.find("nodes: 6\n"));
    for (const char* name : {"walk", "idle"})
    {
        const std::string out = Path(std::string(name) + ".key");
        ToolRun make = RunTool(scratch, {"key", "make", (sample / "keys" / (std::string(name) + ".txt")).string(), out});
        ASSERT_EQ(0, make.exitCode) << name << make.err;
        ToolRun dump = RunTool(scratch, {"key", "dump", out});
        ASSERT_EQ(0, dump.exitCode) << name << dump.err;
        // Six joints match the six-node model found above, so a change to that skeleton has to be
        // carried into both keyframe sources.
        EXPECT_NE(std::string::npos, dump.out.find("joints: 6\n")) << name;
    }
}
} // namespace
