// Models read from text written here by hand, so reader and writer faults cannot cancel out; the
// writer is checked by reading its output back and writing it again.

#include "tsModel3.h"

#include "support/countingAllocator.h"
#include "support/testFolder.h"
#include "support/testHost.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Two materials the loader asks for by name: one textured, one flat. Any other name does not load.
tsMaterial texturedMaterial, flatMaterial;
// Counts calls of the unload hook below. Tests read it to tell the two ways of freeing apart:
// tsModel3_FreeEntry leaves it at 0, while tsModel3_Free on the two-material cube brings it to 2.
int materialsFreed;

// Hands out addresses of the two file-scope records, so a test can check a model's or a face's
// material by comparing pointers. The null for other names drives the "gone.mat" case, where the
// model must be refused.
tsMaterial* LoadTestMaterial(const char* name, int, int)
{
    if (std::strcmp(name, "tex.mat") == 0) return &texturedMaterial;
    if (std::strcmp(name, "flat.mat") == 0) return &flatMaterial;
    return nullptr;
}

// The records are static, so there is nothing to release and counting the call is enough. It does
// not tell which material was given back.
void FreeTestMaterial(tsMaterial*)
{
    ++materialsFreed;
}

// A cube (mesh 0, on node 0) and a lid (mesh 1, on node 1, turned by yaw 90 and lifted); node 0's
// pivot is undone for its child, node 1's pivot lifts the lid once more.
constexpr const char* CUBE = R"(# a hand-written model
SECTION: HEADER
3DO 2.1
SECTION: MODELRESOURCE
MATERIALS 2
         0:        tex.mat
         1:flat.mat
section: geometrydef
RADIUS 2.5
INSERT OFFSET 0.1 0.2 0.3
GEOSETS 1
GEOSET 0
MESHES 2

MESH 0
NAME Body
RADIUS 1.9
GEOMETRYMODE 4
LIGHTINGMODE 3
TEXTUREMODE 1
VERTICES 8
  0: -1 -1 -1 0.5
  1:  1 -1 -1 0.5
  2:  1  1 -1 0.5
  3: -1  1 -1 0.5
  4: -1 -1  1 0.25
  5:  1 -1  1 0.5
  6:  1  1  1 0.5
  7: -1  1  1 0.5
TEXTURE VERTICES 4
  0: 0 0
  1: 63 0
  2: 63 63
  3: 0 63
VERTEX NORMALS
  0: 0 0 1
  1: 0 0 1
  2: 0 0 1
  3: 0 0 1
  4: 0 0 1
  5: 0 0 1
  6: 0 0 1
  7: 0 0 1
FACES 6
  0: 0 0x0 4 3 1 0.0 4 0,0 3,1 2,2 1,3
  1: 0 0x1 4 3 1 0.5 4 4,0 5,1 6,2 7,3
  2: 0 0x0 4 3 1 0.0 4 0,0 1,1 5,2 4,3
  3: 0 0x0 4 3 1 0.0 4 2,0 3,1 7,2 6,3
  4: 0 0x0 4 3 1 0.0 4 1,0 2,1 6,2 5,3
  5: 0 0x0 4 3 1 0.0 4 3,0 0,1 4,2 7,3
FACE NORMALS
  0: 0 0 1
  1: 0 0 1
  2: 0 0 1
  3: 0 0 1
  4: 0 0 1
  5: 0 0 1

MESH 1
NAME lid
RADIUS 2
GEOMETRYMODE 4
LIGHTINGMODE 2
TEXTUREMODE 0
VERTICES 6
  0: 0 0 0 1
  1: 1 0 0 1
  2: 0 1 0 1
  3: 2 0 0 1
  4: 0 0 1 1
  5: 0 0 0.5 1
TEXTURE VERTICES 0
VERTEX NORMALS
  0: 1 0 0
  1: 1 0 0
  2: 1 0 0
  3: 1 0 0
  4: 1 0 0
  5: 1 0 0
FACES 2
  0: 1 0x2 4 2 0 0.0 3 3,7 4,8 5,9
  1: -1 0x0 3 2 0 0.0 3 0,0 1,0 2,0
FACE NORMALS
  0: 0 0 1
  1: 0 0 1

SECTION: HIERARCHYDEF
HIERARCHY NODES 2
  0: 0x1 0x10 0 -1 1 -1 1 0 0 0 0 0 0 0 0 0.5 ROOT
  1: 0x0 0x2 1 0 -1 -1 0 0 0 2 0 90 0 0 0 1 Lid_Node
)";

// Changes the first match only, so a pattern needs enough context to hit its target: "VERTICES 8"
// reaches mesh 0, and "MESH 1\n" with its line break reaches the block heading. A pattern that is
// absent fails the test and returns the text unchanged, so an edit of CUBE cannot quietly turn
// into a test of the intact model.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Starts the render library on the test host and routes material loading to the two records above.
// The order of members matters: counting takes a pointer to host.table, so host must be declared
// first, and both exist before the constructor's body passes that table to tsRender_Startup.
class ModelTest : public ::testing::Test
{
protected:
    TestHost host;
    CountingAllocator counting{&host.table};
    TestFolder folder;
    tsMaterialLoadHook oldLoad;
    tsMaterialFreeHook oldFree;

    // The material records and the counter outlive a single test, so they are set afresh here.
    // Only the first material gets the textured type; the flat one keeps the zero type of a
    // value-initialised record, and that difference decides whether a face keeps its texture
    // indices.
    ModelTest()
    {
        tsRender_Startup(&host.table);
        texturedMaterial = tsMaterial{};
        texturedMaterial.type = TSMATERIAL_TEXTURED;
        std::strcpy(texturedMaterial.name, "tex.mat");
        flatMaterial = tsMaterial{};
        std::strcpy(flatMaterial.name, "flat.mat");
        materialsFreed = 0;
        oldLoad = tsMaterial_RegisterLoader(LoadTestMaterial);
        oldFree = tsMaterial_RegisterUnloader(FreeTestMaterial);
    }
    // Puts the earlier hooks back before shutting the library down. Members are destroyed after
    // this body, so host and its table still exist while tsRender_Shutdown runs.
    ~ModelTest() override
    {
        tsMaterial_RegisterLoader(oldLoad);
        tsMaterial_RegisterUnloader(oldFree);
        tsRender_Shutdown();
    }

    // Returns the full path, so the call can be nested in a load. The temporary string lives until
    // the end of that full expression, which keeps its c_str() valid for the whole call.
    std::string Save(const std::string& name, const std::string& text)
    {
        folder.Write(name, text);
        return folder.Path(name);
    }
};

// The tolerance absorbs the rounding of values such as 0.1 and of computed normals. The checks are
// non-fatal, so one wrong component does not hide the other two.
void ExpectVector(const tsVector3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(x, v.x, tolerance);
    EXPECT_NEAR(y, v.y, tolerance);
    EXPECT_NEAR(z, v.z, tolerance);
}

TEST_F(ModelTest, ReadsMeshesFacesAndTheHierarchy)
{
    tsModel3 model;
    ASSERT_EQ(1, tsModel3_LoadEntry(Save("Cube.3do", CUBE).c_str(), &model)) << TestHost::errors;
    // The model's name is the file name without its folder and keeps its case, unlike the mesh and
    // node names, which come back in lower case: "Body" is read as "body" and "ROOT" as "root".
    EXPECT_STREQ("Cube.3do", model.name);
    EXPECT_EQ(2, model.materialCount);
    // The two material lines differ in spacing after the colon, many blanks against none, and both
    // must give the bare name to the hook.
    EXPECT_EQ(&texturedMaterial, model.materials[0]);
    EXPECT_EQ(&flatMaterial, model.materials[1]);
    EXPECT_EQ(2.5f, model.radius);
    ExpectVector(model.insertOffset, 0.1f, 0.2f, 0.3f);
    ASSERT_EQ(1, model.geosetCount);
    ASSERT_EQ(2, model.geosets[0].meshCount);
    EXPECT_EQ(0, model.defaultGeoset);

    const tsMesh& body = model.geosets[0].meshes[0];
    EXPECT_STREQ("body", body.name);
    EXPECT_EQ(0, body.meshIndex);
    EXPECT_EQ(1.9f, body.radius);
    EXPECT_EQ(4, body.geometryMode);
    EXPECT_EQ(3, body.lightingMode);
    EXPECT_EQ(1, body.textureMode);
    ASSERT_EQ(8, body.vertexCount);
    ExpectVector(body.vertices[6], 1, 1, 1);
    // The fourth number of a vertex line is its intensity. Vertex 4 is the only one of the cube
    // with 0.25, so a shift by one entry would show. The light array has no counterpart in the
    // text and starts at 0.
    EXPECT_EQ(0.25f, body.vertexIntensities[4]);
    EXPECT_EQ(0.0f, body.vertexLights[4]);
    ASSERT_EQ(4, body.texVertexCount);
    EXPECT_EQ(63.0f, body.texVertices[2].x);
    ASSERT_EQ(6, body.faceCount);
    // Line "1: 0 0x1 4 3 1 0.5 4 4,0 5,1 6,2 7,3" reads as material 0, type 1, geometry 4,
    // lighting 3, texture 1, extra light 0.5, then 4 pairs of vertex and texture vertex. The cel
    // is not in the text and stays at -1.
    const tsFace& top = body.faces[1];
    EXPECT_EQ(1, top.number);
    EXPECT_EQ(TSFACE_DOUBLE_SIDED, top.type);
    EXPECT_EQ(4, top.geometryMode);
    EXPECT_EQ(0.5f, top.extraLight);
    EXPECT_EQ(-1, top.cel);
    ASSERT_EQ(4, top.vertexCount);
    ASSERT_NE(nullptr, top.texVertexIndices);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(4 + k, top.vertexIndices[k]);
        EXPECT_EQ(k, top.texVertexIndices[k]);
    }
    EXPECT_EQ(&texturedMaterial, top.material);

    ASSERT_EQ(2, model.nodeCount);
    // A node line holds flags, type, mesh, parent, child, sibling, child count, position,
    // rotation, pivot and name. The links are indices in the file and pointers in memory: the
    // root's child 1 becomes the address of node 1, and -1 becomes null.
    const tsHierarchyNode& root = model.nodes[0];
    const tsHierarchyNode& lid = model.nodes[1];
    EXPECT_STREQ("root", root.name);
    EXPECT_EQ(0x1u, root.flags);
    EXPECT_EQ(0x10u, root.type);
    EXPECT_EQ(nullptr, root.parent);
    EXPECT_EQ(&lid, root.child);
    EXPECT_EQ(nullptr, root.sibling);
    EXPECT_EQ(1, root.childCount);
    EXPECT_EQ(&root, lid.parent);
    EXPECT_EQ(1, lid.index);
    EXPECT_EQ(1, lid.mesh);
    ExpectVector(lid.pos, 0, 0, 2);
    ExpectVector(lid.rot, 0, 90, 0);
    ExpectVector(lid.pivot, 0, 0, 1);

    // Names are lowercased on reading and found ignoring case.
    EXPECT_EQ(&lid, tsModel3_FindNode("LID_node", &model));
    EXPECT_EQ(nullptr, tsModel3_FindNode("lid", &model));

    // FreeEntry releases what hangs off the record but not the record, which is on the stack here.
    // No live block may remain.
    tsModel3_FreeEntry(&model);
    EXPECT_EQ(0, CountingAllocator::Live());
    EXPECT_EQ(0, materialsFreed); // the material cache owns them
}

// Compares two models by writing both and comparing the text, which covers more fields than single
// checks would. The source argument is "x" for both, so the model's name in the heading is the one
// difference to even out. The version 9.9 that was read must not reach the output.
TEST_F(ModelTest, VersionAndKeywordCaseDoNotMatter)
{
    std::string text = Replace(CUBE, "3DO 2.1", "3do 9.9");
    text = Replace(text, "GEOMETRYMODE 4\nLIGHTINGMODE 3", "geometrymode 4\nLightingMode 3");
    tsModel3 a, b;
    ASSERT_EQ(1, tsModel3_LoadEntry(Save("a.3do", CUBE).c_str(), &a));
    ASSERT_EQ(1, tsModel3_LoadEntry(Save("b.3do", text).c_str(), &b));
    ASSERT_EQ(1, tsModel3_Write(folder.Path("a.out").c_str(), &a, "x"));
    ASSERT_EQ(1, tsModel3_Write(folder.Path("b.out").c_str(), &b, "x"));
    EXPECT_EQ(Replace(folder.Read("a.out"), "'a.3do'", "'b.3do'"), folder.Read("b.out"));
    tsModel3_FreeEntry(&a);
    tsModel3_FreeEntry(&b);
}

TEST_F(ModelTest, FacesWithoutATexturedMaterialKeepNoTextureIndicesAndNoTextureGeometry)
{
    tsModel3 model;
    ASSERT_EQ(1, tsModel3_LoadEntry(Save("c.3do", CUBE).c_str(), &model));
    const tsMesh& lid = model.geosets[0].meshes[1];
    // Flat material: the pairs 3,7 4,8 5,9 keep their vertices; the texture vertices (which the mesh
    // does not even have) are dropped, and texture geometry becomes solid.
    const tsFace& flat = lid.faces[0];
    EXPECT_EQ(&flatMaterial, flat.material);
    EXPECT_EQ(nullptr, flat.texVertexIndices);
    EXPECT_EQ(3, flat.vertexIndices[0]);
    EXPECT_EQ(4, flat.vertexIndices[1]);
    EXPECT_EQ(5, flat.vertexIndices[2]);
    EXPECT_EQ(TS_GEOMETRY_SOLID, flat.geometryMode);
    EXPECT_EQ(TSFACE_TRANSLUCENT, flat.type);
    const tsFace& bare = lid.faces[1];
    EXPECT_EQ(nullptr, bare.material);
    EXPECT_EQ(nullptr, bare.texVertexIndices);
    EXPECT_EQ(TS_GEOMETRY_SOLID, bare.geometryMode);
    // A face without material may still ask for solid geometry, which it cannot draw.
    EXPECT_EQ(0, tsModel3_Validate(&model));
    // Validate returns 0 for a model it rejects. With face 1 set to no geometry the model passes,
    // which shows that this face alone was the objection. Asking for texture geometry on face 0,
    // which has no texture indices, then makes it fail again.
    model.geosets[0].meshes[1].faces[1].geometryMode = TS_GEOMETRY_NONE;
    EXPECT_NE(0, tsModel3_Validate(&model));
    model.geosets[0].meshes[1].faces[0].geometryMode = TS_GEOMETRY_TEXTURE;
    EXPECT_EQ(0, tsModel3_Validate(&model));
    tsModel3_FreeEntry(&model);
}

TEST_F(ModelTest, DamagedFilesAreRefusedWithTheirNameAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
    };
    // Builds a face line of 25 pairs. Every pair is 0,0 and thus within the mesh's arrays, so the
    // indices give no ground for refusal and the count has to.
    const std::string bigFace = [] {
        std::string line = "  0: 0 0x0 4 3 1 0.0 25";
        for (int i = 0; i < 25; ++i)
            line += " 0,0";
        return line + "\n";
    }();
    // Each case edits one spot of CUBE. Where a link is changed, the child count may have to
    // follow, or the count would be wrong too: in "cycle through a child" node 1 gets child 0 and
    // count 1, closing the loop 0, 1, 0; in "node outside the tree" node 0 gets child -1 and count
    // 0, while node 1 still names it as parent.
    const Case cases[] = {
        {"no version line", "3DO 2.1\n", ""},
        {"not a section", "section: geometrydef", "geometrydef"},
        {"material count too big", "MATERIALS 2", "MATERIALS 257"},
        {"negative material count", "MATERIALS 2", "MATERIALS -1"},
        {"material that does not load", "1:flat.mat", "1:gone.mat"},
        {"five geosets", "GEOSETS 1", "GEOSETS 5"},
        {"too many meshes", "MESHES 2", "MESHES 257"},
        {"mesh outside the geoset", "MESH 1\n", "MESH 2\n"},
        {"mesh block twice", "MESH 1\n", "MESH 0\n"},
        {"513 vertices", "VERTICES 8", "VERTICES 513"},
        {"769 texture vertices", "TEXTURE VERTICES 4", "TEXTURE VERTICES 769"},
        {"513 faces", "FACES 6", "FACES 513"},
        {"face with 25 vertices", "  5: 0 0x0 4 3 1 0.0 4 3,0 0,1 4,2 7,3\n", bigFace},
        {"face with no vertices", "  5: 0 0x0 4 3 1 0.0 4 3,0 0,1 4,2 7,3", "  5: 0 0x0 4 3 1 0.0 0"},
        {"face lacking pairs", "4 3,0 0,1 4,2 7,3", "4 3,0 0,1 4,2"},
        {"vertex index past the end", "4 3,0 0,1 4,2 7,3", "4 3,0 0,1 4,2 8,3"},
        {"negative vertex index", "4 3,0 0,1 4,2 7,3", "4 3,0 0,1 4,2 -1,3"},
        {"texture vertex past the end", "4 3,0 0,1 4,2 7,3", "4 3,0 0,1 4,2 7,4"},
        {"face material past the list", "  5: 0 0x0", "  5: 2 0x0"},
        {"malformed number", "  3: -1  1 -1 0.5", "  3: -1  1x -1 0.5"},
        {"missing face normal", "  5: 0 0 1\n\nMESH 1", "\nMESH 1"},
        {"node count too big", "HIERARCHY NODES 2", "HIERARCHY NODES 257"},
        {"node count past the lines", "HIERARCHY NODES 2", "HIERARCHY NODES 3"},
        {"parent past the nodes", "0 -1 -1 0 0 0 2", "0 2 -1 0 0 0 2"},
        {"child below -1", "0 -1 1 -1 1", "0 -1 -2 -1 1"},
        {"mesh past a geoset", "0x2 1 0 -1", "0x2 2 0 -1"},
        {"node 0 with a parent", "0x10 0 -1 1 -1 1", "0x10 0 1 1 -1 1"},
        {"cycle through a child", "0x2 1 0 -1 -1 0", "0x2 1 0 0 -1 1"},
        {"sibling cycle", "0x2 1 0 -1 -1 0", "0x2 1 0 -1 1 0"},
        {"child count too small", "0x10 0 -1 1 -1 1", "0x10 0 -1 1 -1 0"},
        {"child count too big", "0x10 0 -1 1 -1 1", "0x10 0 -1 1 -1 2"},
        {"node outside the tree", "0x10 0 -1 1 -1 1", "0x10 0 -1 -1 -1 0"},
        {"node name of 64 characters", "Lid_Node", std::string(64, 'n')},
    };
    // The number of live blocks before the first load. After each refused file the count must
    // return to this value, which shows that a partly built model was released.
    const int before = CountingAllocator::Live();
    for (const Case& c : cases)
    {
        // Error text builds up in the host, so it is cleared for each case; otherwise the name
        // from an earlier refusal would satisfy the search below.
        TestHost::Clear();
        const std::string path = Save("bad.3do", Replace(CUBE, c.from, c.to));
        tsModel3 model;
        EXPECT_EQ(0, tsModel3_LoadEntry(path.c_str(), &model)) << c.name;
        EXPECT_NE(std::string::npos, TestHost::errors.find("bad.3do")) << c.name << ": " << TestHost::errors;
        // The record is freed after a refusal as well. Whatever line the load stopped at, it must
        // leave the record in a state FreeEntry can take.
        tsModel3_FreeEntry(&model);
        EXPECT_EQ(before, CountingAllocator::Live()) << c.name;
    }

    // A cut file: every prefix made of whole lines is refused.
    std::vector<std::string> lines;
    std::istringstream in(CUBE);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string prefix;
    // Stops one line short of the end, because the full text is a valid model. The longest prefix
    // lacks just the line of node 1, while the node count still says 2; the shortest is the
    // opening remark alone.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        prefix += lines[i] + "\n";
        TestHost::Clear();
        tsModel3 model;
        EXPECT_EQ(0, tsModel3_LoadEntry(Save("cut.3do", prefix).c_str(), &model)) << i;
        EXPECT_NE(std::string::npos, TestHost::errors.find("cut.3do")) << i;
        tsModel3_FreeEntry(&model);
        EXPECT_EQ(before, CountingAllocator::Live()) << i;
    }

    // Through tsModel3_Load the refused record and its materials are freed as well.
    EXPECT_EQ(nullptr, tsModel3_Load(Save("bad.3do", Replace(CUBE, "FACES 6", "FACES 513")).c_str()));
    EXPECT_EQ(before, CountingAllocator::Live());
    // The loads above used LoadEntry and FreeEntry, which release no materials, so both counts
    // come from this one call. The face count is read after the material list, hence both
    // materials were loaded by the time the file was refused.
    EXPECT_EQ(2, materialsFreed);
    EXPECT_EQ(nullptr, tsModel3_Load(folder.Path("missing.3do").c_str()));
}

TEST_F(ModelTest, WriteThenReadGivesTheSameFile)
{
    // Gives node 1 the position (-123.5, 1000.25, 2) and a yaw of -180. With six decimals the
    // first two take 11 characters each, enough to fill a narrow column and run into each other if
    // the writer relied on padding alone.
    std::string text = Replace(CUBE, "0 0 2 0 90 0 0 0 1", "-123.5 1000.25 2 0 -180 0 0 0 1");
    tsModel3 model;
    ASSERT_EQ(1, tsModel3_LoadEntry(Save("in.3do", text).c_str(), &model));
    ASSERT_EQ(1, tsModel3_Write(folder.Path("one.3do").c_str(), &model, "in.3do"));
    tsModel3 again;
    ASSERT_EQ(1, tsModel3_LoadEntry(folder.Path("one.3do").c_str(), &again)) << TestHost::errors;
    // Wide numbers next to each other stay apart.
    ExpectVector(again.nodes[1].pos, -123.5f, 1000.25f, 2.0f);
    EXPECT_EQ(-180.0f, again.nodes[1].rot.y);
    // The second model took its name from "one.3do", and the writer puts the name in its first
    // line. With the name copied over, the two outputs must agree byte for byte.
    std::strcpy(again.name, model.name);
    ASSERT_EQ(1, tsModel3_Write(folder.Path("two.3do").c_str(), &again, "in.3do"));
    EXPECT_EQ(folder.Read("one.3do"), folder.Read("two.3do"));

    const std::string written = folder.Read("one.3do");
    // Position 0 means the heading is the very start of the file. The checks after it pin the
    // exact column layout, so a change to the writer's format has to be matched here.
    EXPECT_EQ(0u, written.find("# MODEL 'in.3do' created from 'in.3do'\n"));
    EXPECT_NE(std::string::npos, written.find("###############\nSECTION: HEADER\n"));
    EXPECT_NE(std::string::npos, written.find("\n3DO 2.1\n"));
    EXPECT_NE(std::string::npos, written.find("\n         1:       flat.mat\n"));
    EXPECT_NE(std::string::npos, written.find("\n     1:         0  0x0001     4       3      1       0.5000       4"
                                              "    4,  0   5,  1   6,  2   7,  3 \n"));
    // A face without texture indices writes 0 as its second numbers.
    EXPECT_NE(std::string::npos, written.find("       3    3, 0   4, 0   5, 0 \n"));
    EXPECT_NE(std::string::npos, written.find("\n     1:  0x0000 0x00002        1        0      -1        -1"
                                              "             0 -123.500000 1000.250000   2.000000   0.000000"
                                              " -180.000000   0.000000   0.000000   0.000000   1.000000  lid_node\n"));
    tsModel3_FreeEntry(&model);
    tsModel3_FreeEntry(&again);
    EXPECT_EQ(0, CountingAllocator::Live());
}

TEST_F(ModelTest, DerivedRadiiAndNormalsMatchHandComputedOnes)
{
    tsModel3 model;
    ASSERT_EQ(1, tsModel3_LoadEntry(Save("c.3do", CUBE).c_str(), &model));
    // Replaces the radii and normals read from the file with computed ones. A radius is 1.1 times
    // the farthest distance: the cube's corners lie at sqrt(3), giving about 1.905 in place of
    // 1.9, and the lid's vertex (2, 0, 0) gives 2.2.
    tsModel3_CalcDerived(&model);
    const tsMesh& body = model.geosets[0].meshes[0];
    const tsMesh& lid = model.geosets[0].meshes[1];
    EXPECT_NEAR(1.1f * std::sqrt(3.0f), body.radius, 1e-5f);
    EXPECT_NEAR(2.2f, lid.radius, 1e-5f);
    // Lid vertex (0, 0, 1) sits at 0.5 (root pivot) + 2 (position) + 1 (lid pivot) - 0.5 (root pivot
    // again) + 1 = 4 above the origin; the turned (2, 0, 0) only reaches (0, 2, 3).
    EXPECT_NEAR(4.4f, model.radius, 1e-5f);

    // Expected normals in face order. They follow the winding by the right-hand rule: face 0 runs
    // 0, 3, 2, with edges (0, 2, 0) and (2, 0, 0), whose cross product (0, 0, -4) has the
    // direction (0, 0, -1), out of the cube.
    const float axes[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int f = 0; f < 6; ++f)
        ExpectVector(body.faces[f].normal, axes[f][0], axes[f][1], axes[f][2]);
    ExpectVector(lid.faces[0].normal, 0, -1, 0);
    ExpectVector(lid.faces[1].normal, 0, 0, 1);

    // Each cube corner is shared by three faces: the mean of their normals.
    const float k = 1.0f / std::sqrt(3.0f);
    // Vertex 0 belongs to faces 0, 2 and 5 with normals -z, -y and -x. Their plain mean has length
    // 0.577, so the result must be normalised to reach -k in each component.
    ExpectVector(body.vertexNormals[0], -k, -k, -k);
    ExpectVector(body.vertexNormals[6], k, k, k);
    // A vertex of one face takes that face's normal.
    ExpectVector(lid.vertexNormals[0], 0, 0, 1);
    ExpectVector(lid.vertexNormals[3], 0, -1, 0);
    tsModel3_FreeEntry(&model);
}

TEST_F(ModelTest, NormalsSkipColinearCornersAndUnusedVerticesPointAlongX)
{
    // A quad whose first corner lies on a straight edge: 0, 1, 2 run along x.
    tsVector3 vertices[5] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {9, 9, 9}};
    tsVector3 normals[5] = {};
    int32_t indices[4] = {1, 2, 3, 0};
    tsFace face;
    tsFace_Init(&face);
    face.vertexCount = 4;
    face.vertexIndices = indices;
    // A value no computation would yield, so a normal that was left alone can be told from one
    // that was written. The copy made for the second face carries it too.
    face.normal = {7, 7, 7};
    tsFace line = face;
    int32_t colinear[3] = {0, 1, 2};
    line.vertexCount = 3;
    line.vertexIndices = colinear;
    tsFace faces[2] = {face, line};
    tsMesh mesh{};
    mesh.vertices = vertices;
    mesh.vertexNormals = normals;
    mesh.vertexCount = 5;
    mesh.faces = faces;
    mesh.faceCount = 2;
    tsModel3 model;
    // The model only points at arrays on the stack, so this test must not call tsModel3_FreeEntry
    // on it.
    tsModel3_Init(&model);
    model.geosetCount = 1;
    model.geosets[0] = {1, &mesh};
    tsModel3_CalcFaceNormals(&model);
    // Corner 0 (vertex 1) is colinear with its neighbours 2 and 0; corner 1 gives the normal.
    ExpectVector(faces[0].normal, 0, -1, 0);
    // A face whose corners are all colinear keeps its normal.
    ExpectVector(faces[1].normal, 7, 7, 7);
    // Runs after the face normals because it builds on them. Vertex 3 belongs to the first face
    // alone and takes its normal; vertex 4 belongs to none and gets (1, 0, 0) instead of a
    // zero-length vector.
    tsModel3_CalcVertexNormals(&model);
    ExpectVector(normals[4], 1, 0, 0);
    ExpectVector(normals[3], 0, -1, 0);
}

TEST_F(ModelTest, ChosenGeosetIsAlwaysOneOfTheModels)
{
    tsModel3 model;
    tsModel3_Init(&model);
    EXPECT_STREQ("UNKNOWN", model.name);
    EXPECT_EQ(nullptr, tsModel3_ChooseGeoset(&model, -1));
    // With two geosets, a request of 1 is in range and is honoured, while 2 and -1 fall back to
    // the default, 0. Once the default is 3, itself out of range, the fallback yields null.
    model.geosetCount = 2;
    EXPECT_EQ(&model.geosets[1], tsModel3_ChooseGeoset(&model, 1));
    EXPECT_EQ(&model.geosets[0], tsModel3_ChooseGeoset(&model, 2));
    EXPECT_EQ(&model.geosets[0], tsModel3_ChooseGeoset(&model, -1));
    model.defaultGeoset = 3;
    EXPECT_EQ(nullptr, tsModel3_ChooseGeoset(&model, 2));
    EXPECT_EQ(nullptr, tsModel3_ChooseGeoset(nullptr, 0));
}

// A new face starts as tsFace_Init leaves it; freeing it takes its index arrays with it.
TEST_F(ModelTest, ANewFaceIsInitialisedAndFreedWithItsIndexArrays)
{
    tsFace* face = tsFace_New();
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(-1, face->cel);
    EXPECT_EQ(nullptr, face->vertexIndices);
    EXPECT_EQ(nullptr, face->material);
    // The arrays come from the library's allocator because tsFace_Free gives them back to it.
    // Three live blocks are the face and its two arrays.
    face->vertexIndices = static_cast<int32_t*>(tsRender_Alloc(3 * sizeof(int32_t)));
    face->texVertexIndices = static_cast<int32_t*>(tsRender_Alloc(3 * sizeof(int32_t)));
    EXPECT_EQ(3, CountingAllocator::Live());
    tsFace_Free(face);
    tsFace_Free(nullptr);
    EXPECT_EQ(0, CountingAllocator::Live());
}

// A mesh record is copied over the slot; its arrays are the caller's, shared and not copied.
TEST_F(ModelTest, ReplacingAMeshCopiesTheRecordIntoItsSlotOnly)
{
    tsModel3 model;
    tsModel3_Init(&model);
    tsMesh meshes[2]{};
    meshes[0].meshIndex = 0;
    meshes[1].meshIndex = 1;
    model.geosetCount = 1;
    model.geosets[0].meshCount = 2;
    model.geosets[0].meshes = meshes;
    tsVector3 vertices[1]{{1.0f, 2.0f, 3.0f}};
    tsMesh other{};
    other.meshIndex = 1;
    other.vertexCount = 1;
    other.vertices = vertices;
    std::strcpy(other.name, "other");

    // The four refused calls, with a mesh or geoset index just outside its range, come before the
    // accepted one, and slot 0 is checked afterwards to be still empty.
    const struct
    {
        int geoset, mesh, result;
    } cases[] = {{0, 2, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.result, tsModel3_ReplaceMesh(&model, c.geoset, c.mesh, &other)) << c.geoset << " " << c.mesh;
    EXPECT_EQ(0, tsModel3_ReplaceMesh(&model, 0, 0, nullptr));
    EXPECT_EQ(0, tsModel3_ReplaceMesh(nullptr, 0, 0, &other));
    EXPECT_STREQ("other", meshes[1].name);
    EXPECT_EQ(vertices, meshes[1].vertices);
    EXPECT_EQ(1, meshes[1].vertexCount);
    EXPECT_EQ(nullptr, meshes[0].vertices);
    EXPECT_STREQ("", meshes[0].name);
    // Detaches the stack array from the model, which never owned it.
    model.geosets[0].meshes = nullptr;
    model.geosetCount = 0;
}

// At file scope because the hooks are plain function pointers: a lambda turned into one cannot
// capture a test's locals.
tsModel3 hookedModel;
tsModel3* hookedFreed;

TEST_F(ModelTest, LoadAndFreeGoThroughTheHooksWhenSet)
{
    // Registering returns the hook that was set before, and both are put back below so that the
    // second half of the test reaches the library's own loading and freeing.
    const tsModel3LoadHook oldModelLoad =
        tsModel3_RegisterLoader([](const char*, int) -> tsModel3* { return &hookedModel; });
    const tsModel3FreeHook oldModelFree = tsModel3_RegisterUnloader([](tsModel3* m) { hookedFreed = m; });
    EXPECT_EQ(&hookedModel, tsModel3_Load("anything.3do"));
    EXPECT_EQ(1, tsModel3_Free(&hookedModel));
    EXPECT_EQ(&hookedModel, hookedFreed);
    EXPECT_EQ(0, tsModel3_Free(nullptr));
    tsModel3_RegisterLoader(oldModelLoad);
    tsModel3_RegisterUnloader(oldModelFree);

    // Without hooks the record is the library's own, materials and all.
    tsModel3* model = tsModel3_Load(Save("c.3do", CUBE).c_str());
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(1, tsModel3_Free(model));
    // tsModel3_Free, unlike tsModel3_FreeEntry, also gives back the two materials and the record
    // itself, so no live block is left.
    EXPECT_EQ(2, materialsFreed);
    EXPECT_EQ(0, CountingAllocator::Live());
}
} // namespace
