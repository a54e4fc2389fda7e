// oztool level make, end to end: the world file's geometry is read back from its text (independently of
// the engine) and the engine's loader is run on it through world check.

#include "runTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct V3
{
    double x = 0, y = 0, z = 0;
};

V3 Sub(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// What a world file says about its geometry and its script and thing lines.
struct WorldText
{
    std::vector<V3> vertices;
    std::vector<int> mirrors;
    std::vector<unsigned> adjoinFlags;
    struct Surface
    {
        int material, adjoin;
        unsigned flags, faceFlags;
        std::vector<int> corners;
        V3 normal;
        int sector = -1;
    };
    std::vector<Surface> surfaces;
    struct Sector
    {
        V3 lo, hi;
        bool collideBox;
        V3 collideLo, collideHi;
        unsigned flags;
        int first, count;
    };
    std::vector<Sector> sectors;
    std::vector<std::string> cogLines, thingLines, materials;
};

std::vector<std::string> Split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

WorldText ReadWorld(const std::string& text)
{
    WorldText world;
    std::istringstream in(text);
    std::string line, section;
    int pending = 0, normals = 0;
    std::string list;
    while (std::getline(in, line))
    {
        std::vector<std::string> w = Split(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "section:")
        {
            section = w[1];
            list.clear();
            continue;
        }
        if (w[0] == "world" && w.size() >= 3)
        {
            list = w[1] == "texture" ? "texture" : w[1];
            pending = std::atoi(w.back().c_str());
            if (list == "surfaces") normals = pending;
            continue;
        }
        if (w[0] == "end") continue;
        if (section == "georesource" && list == "vertices" && pending > 0)
        {
            world.vertices.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
            --pending;
        }
        else if (section == "georesource" && list == "adjoins" && pending > 0)
        {
            world.adjoinFlags.push_back(std::stoul(w[1], nullptr, 16));
            world.mirrors.push_back(std::atoi(w[2].c_str()));
            --pending;
        }
        else if (section == "georesource" && list == "surfaces" && pending > 0)
        {
            std::string joined = line;
            std::replace(joined.begin(), joined.end(), ',', ' ');
            w = Split(joined);
            WorldText::Surface s{};
            s.material = std::atoi(w[1].c_str());
            s.flags = std::stoul(w[2], nullptr, 16);
            s.faceFlags = std::stoul(w[3], nullptr, 16);
            s.adjoin = std::atoi(w[7].c_str());
            const int n = std::atoi(w[9].c_str());
            for (int k = 0; k < n; ++k)
                s.corners.push_back(std::atoi(w[10 + 2 * k].c_str()));
            world.surfaces.push_back(s);
            --pending;
        }
        else if (section == "georesource" && list == "surfaces" && normals > 0)
        {
            WorldText::Surface& s = world.surfaces[world.surfaces.size() - normals];
            s.normal = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
            --normals;
        }
        else if (section == "sectors" && w[0] == "sector")
            world.sectors.push_back({});
        else if (section == "sectors" && w[0] == "flags")
            world.sectors.back().flags = std::stoul(w[1], nullptr, 16);
        else if (section == "sectors" && w[0] == "boundbox")
        {
            world.sectors.back().lo = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
            world.sectors.back().hi = {std::stod(w[4]), std::stod(w[5]), std::stod(w[6])};
        }
        else if (section == "sectors" && w[0] == "collidebox")
        {
            world.sectors.back().collideBox = true;
            world.sectors.back().collideLo = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
            world.sectors.back().collideHi = {std::stod(w[4]), std::stod(w[5]), std::stod(w[6])};
        }
        else if (section == "sectors" && w[0] == "surfaces")
        {
            world.sectors.back().first = std::atoi(w[1].c_str());
            world.sectors.back().count = std::atoi(w[2].c_str());
        }
        else if (section == "cogs")
            world.cogLines.push_back(line);
        else if (section == "things")
            world.thingLines.push_back(line);
        else if (section == "materials")
            world.materials.push_back(w[1]);
    }
    for (size_t i = 0; i < world.sectors.size(); ++i)
        for (int k = world.sectors[i].first; k < world.sectors[i].first + world.sectors[i].count; ++k)
            world.surfaces[k].sector = static_cast<int>(i);
    return world;
}

// Twice the area along the normal the corners wind about (Newell's sum): a corner lying on an edge
// between two others adds nothing.
V3 Winding(const WorldText& world, const WorldText::Surface& s)
{
    V3 n;
    for (size_t k = 0; k < s.corners.size(); ++k)
    {
        const V3 a = world.vertices[s.corners[k]], b = world.vertices[s.corners[(k + 1) % s.corners.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double Area(const WorldText& world, const WorldText::Surface& s)
{
    const V3 n = Winding(world, s);
    return std::sqrt(Dot(n, n)) / 2;
}

class LevelToolTest : public ToolTest
{
protected:
    void SetUp() override { fs::create_directories(scratch / "ozl"); }

    ToolRun Make(const std::string& description, const std::string& out = "ozl/test.ozl")
    {
        return RunTool(scratch, {"level", "make", Put("level.txt", description), Path(out)});
    }
};

// A hall, a lower and narrower doorway beside it, a pool under part of the hall's floor, and two steps
// up from the doorway: openings of every orientation and partial overlaps.
const char* const ROOMS = "colormap dflt.cmp\n"
                          "sector hall   0 0 0   4 4 3   floor=f.mat walls=w.mat light=0.4\n"
                          "sector door   4 1 0   5 2 2   walls=w.mat\n"
                          "sector pool   1 1 -1  3 3 0   water ceiling=water.mat\n"
                          "sector step1  5 1 0.25 6 2 2.25\n"
                          "sector step2  6 1 0.5  7 2 2.5 sky=ceiling ceiling=sky.mat\n"
                          "join hall pool material=water.mat translucent\n"
                          "panel button hall east 2.5 3 1 1.5 material=switch.mat flags=0x6\n"
                          "light 2 2 2 0.5 3\n"
                          "template lamp none type=ghost\n"
                          "thing lamp one 2 3.5 0\n"
                          "thing lamp two 1.5 1.5 -0.5\n"
                          "cog door.cog thing:two surface:button sector:pool 2.5\n";

TEST_F(LevelToolTest, TouchingBoxesBecomeMirroredOpeningsAndEverySurfaceFacesItsRoom)
{
    ToolRun run = Make(ROOMS);
    ASSERT_EQ(0, run.exitCode) << run.err;
    const WorldText world = ReadWorld(ToolReadFile(scratch / "ozl" / "test.ozl"));
    ASSERT_EQ(5u, world.sectors.size());
    // hall-door, hall-pool, door-step1, step1-step2: two sides each.
    ASSERT_EQ(8u, world.mirrors.size());

    std::vector<int> owners(world.mirrors.size(), -1);
    double hallFloor = 0, hallEast = 0;
    for (size_t i = 0; i < world.surfaces.size(); ++i)
    {
        const WorldText::Surface& s = world.surfaces[i];
        SCOPED_TRACE("surface " + std::to_string(i));
        ASSERT_GE(s.corners.size(), 4u);
        ASSERT_GE(s.sector, 0);
        const WorldText::Sector& sector = world.sectors[s.sector];
        const V3 a = world.vertices[s.corners[0]];
        EXPECT_GT(Dot(Winding(world, s), s.normal), 0.0) << "winds clockwise";
        const V3 centre{(sector.lo.x + sector.hi.x) / 2, (sector.lo.y + sector.hi.y) / 2,
                        (sector.lo.z + sector.hi.z) / 2};
        EXPECT_GT(Dot(Sub(centre, a), s.normal), 0.0) << "faces outward";
        for (int v : s.corners) // every corner lies on the sector's box
        {
            const V3 p = world.vertices[v];
            EXPECT_TRUE(p.x >= sector.lo.x && p.x <= sector.hi.x && p.y >= sector.lo.y &&
                        p.y <= sector.hi.y && p.z >= sector.lo.z && p.z <= sector.hi.z);
        }
        // ... and the face on one of its sides, so that the box is also the sector's collide box: a
        // sphere strictly inside it meets none of the sector's surfaces.
        const double side = s.normal.x > 0.5 ? sector.lo.x - a.x : s.normal.x < -0.5 ? sector.hi.x - a.x
                            : s.normal.y > 0.5 ? sector.lo.y - a.y : s.normal.y < -0.5 ? sector.hi.y - a.y
                            : s.normal.z > 0.5 ? sector.lo.z - a.z : sector.hi.z - a.z;
        EXPECT_EQ(0.0, side) << "lies on its side of the box";
        EXPECT_TRUE(sector.collideBox);
        EXPECT_TRUE(sector.collideLo.x == sector.lo.x && sector.collideLo.y == sector.lo.y &&
                    sector.collideLo.z == sector.lo.z && sector.collideHi.x == sector.hi.x &&
                    sector.collideHi.y == sector.hi.y && sector.collideHi.z == sector.hi.z);
        if (s.adjoin >= 0)
        {
            EXPECT_EQ(-1, owners[s.adjoin]);
            owners[s.adjoin] = static_cast<int>(i);
        }
        if (s.sector == 0 && s.normal.z == 1) hallFloor += Area(world, s);
        if (s.sector == 0 && s.normal.x == -1) hallEast += Area(world, s);
    }
    // The pieces of a side cover it exactly once, openings and panels included.
    EXPECT_NEAR(16.0, hallFloor, 1e-9);
    EXPECT_NEAR(12.0, hallEast, 1e-9);
    for (size_t i = 0; i < owners.size(); ++i)
    {
        SCOPED_TRACE("adjoin " + std::to_string(i));
        ASSERT_GE(owners[i], 0);
        EXPECT_EQ(static_cast<int>(i), world.mirrors[world.mirrors[i]]);
        // Both sides of an opening are one polygon on shared vertices, facing opposite ways.
        const WorldText::Surface& here = world.surfaces[owners[i]];
        const WorldText::Surface& there = world.surfaces[owners[world.mirrors[i]]];
        EXPECT_EQ(std::set<int>(here.corners.begin(), here.corners.end()),
                  std::set<int>(there.corners.begin(), there.corners.end()));
        EXPECT_DOUBLE_EQ(-1.0, Dot(here.normal, there.normal));
        EXPECT_EQ(0x3u, world.adjoinFlags[i]);
    }

    // The pool's opening carries the water, translucent on both sides; the step's opening rises with it.
    int waterSides = 0;
    for (const WorldText::Surface& s : world.surfaces)
    {
        if (s.adjoin >= 0 && s.material >= 0)
        {
            EXPECT_EQ("water.mat", world.materials[s.material]);
            EXPECT_EQ(0x2u, s.faceFlags);
            ++waterSides;
        }
        else if (s.adjoin >= 0 && s.sector == 3 && s.normal.x == 1) // step1's side towards the doorway
        {
            for (int v : s.corners)
                EXPECT_TRUE(world.vertices[v].z == 0.25 || world.vertices[v].z == 2.0);
        }
    }
    EXPECT_EQ(2, waterSides);
    EXPECT_EQ(0x2u, world.sectors[2].flags & 0x2);
    for (const WorldText::Surface& s : world.surfaces)
    {
        if (s.sector == 4 && s.normal.z == -1)
        {
            EXPECT_EQ(0x404u, s.flags); // solid ceiling sky
        }
        if (s.adjoin < 0 && s.normal.z == 1)
        {
            EXPECT_EQ(0x5u, s.flags & 0x5);
        }
    }

    // Script values and things name what the description names.
    int button = -1;
    for (size_t i = 0; i < world.surfaces.size(); ++i)
        if (world.surfaces[i].material >= 0 && world.materials[world.surfaces[i].material] == "switch.mat")
        {
            button = static_cast<int>(i);
            EXPECT_EQ(0x6u, world.surfaces[i].flags);
        }
    ASSERT_EQ(1u, world.cogLines.size());
    EXPECT_EQ("0: door.cog 1 " + std::to_string(button) + " 2 2.5", world.cogLines[0]);
    ASSERT_EQ(2u, world.thingLines.size());
    EXPECT_EQ("0: lamp one 2 3.5 0 0 0 0 0", world.thingLines[0]);
    EXPECT_EQ("1: lamp two 1.5 1.5 -0.5 0 0 0 2", world.thingLines[1]); // in the pool below the hall
}

// Wall flags: the level's go on every wall of every sector and the panels on walls, a sector's own
// only on its walls; floors, ceilings and openings keep theirs (a floor's 0x80 would also spare a
// fall onto it).
TEST_F(LevelToolTest, WallFlagsGoOnWallsAndWallPanelsOnly)
{
    std::string rooms = std::string("wallflags 0x80\n") + ROOMS;
    const std::string door = "sector door   4 1 0   5 2 2   walls=w.mat";
    rooms.replace(rooms.find(door), door.size(), door + " wallflags=0x1000");
    ToolRun run = Make(rooms);
    ASSERT_EQ(0, run.exitCode) << run.err;
    const WorldText world = ReadWorld(ToolReadFile(scratch / "ozl" / "test.ozl"));
    ASSERT_EQ(5u, world.sectors.size());
    int walls = 0, panels = 0;
    for (size_t i = 0; i < world.surfaces.size(); ++i)
    {
        const WorldText::Surface& s = world.surfaces[i];
        SCOPED_TRACE("surface " + std::to_string(i) + " of sector " + std::to_string(s.sector));
        const bool wall = s.normal.z == 0 && s.adjoin < 0;
        const bool panel = s.material >= 0 && world.materials[s.material] == "switch.mat";
        if (panel)
        {
            EXPECT_EQ(0x86u, s.flags);
            ++panels;
        }
        else if (wall)
        {
            EXPECT_EQ(s.sector == 1 ? 0x1084u : 0x84u, s.flags);
            ++walls;
        }
        else
            EXPECT_EQ(0u, s.flags & 0x1080u);
    }
    EXPECT_EQ(1, panels);
    EXPECT_GT(walls, 16);
    EXPECT_EQ(1, Make("wallflags\n" + std::string(ROOMS)).exitCode);
    EXPECT_EQ(1, Make("wallflags 0xZ\n" + std::string(ROOMS)).exitCode);
}

// Where a corner of one surface lies inside an edge of another (the doorway's top along the hall's
// wall, a step's riser along the floor beyond it), the other surface has it for a corner too: two
// surfaces meeting along a line then hold the same vertices along it, so the renderer projects one line
// for both and leaves no pixel between them.
TEST_F(LevelToolTest, ACornerLyingOnAnotherSurfacesEdgeIsACornerOfThatSurfaceToo)
{
    ToolRun run = Make(ROOMS);
    ASSERT_EQ(0, run.exitCode) << run.err;
    const WorldText world = ReadWorld(ToolReadFile(scratch / "ozl" / "test.ozl"));
    std::set<int> used;
    for (const WorldText::Surface& s : world.surfaces)
        used.insert(s.corners.begin(), s.corners.end());
    int joined = 0;
    for (size_t i = 0; i < world.surfaces.size(); ++i)
    {
        const WorldText::Surface& s = world.surfaces[i];
        SCOPED_TRACE("surface " + std::to_string(i));
        const size_t n = s.corners.size();
        joined += n > 4 ? 1 : 0;
        for (size_t k = 0; k < n; ++k)
        {
            const V3 a = world.vertices[s.corners[k]], b = world.vertices[s.corners[(k + 1) % n]];
            const V3 ab = Sub(b, a);
            for (int v : used)
            {
                const V3 ap = Sub(world.vertices[v], a);
                const V3 off = Cross(ab, ap);
                const double along = Dot(ap, ab);
                EXPECT_FALSE(Dot(off, off) == 0.0 && along > 0.0 && along < Dot(ab, ab))
                    << "vertex " << v << " lies inside the edge from corner " << k;
            }
        }
    }
    EXPECT_GT(joined, 0); // the description has such corners
}

TEST_F(LevelToolTest, TheEngineLoadsTheLevelAndItsCounts)
{
    fs::create_directories(scratch / "mat");
    fs::create_directories(scratch / "misc" / "cmp");
    for (const char* m : {"f", "w", "water", "switch", "sky"})
        ASSERT_EQ(0, RunTool(scratch, {"mat", "make", Put(std::string(m) + ".txt", "cel colour 7\n"),
                                       Path(std::string("mat/") + m + ".mat")})
                         .exitCode);
    ASSERT_EQ(0, RunTool(scratch, {"cmp", "make", "--builtin", Path("misc/cmp/dflt.cmp")}).exitCode);
    ASSERT_EQ(0, Make(ROOMS).exitCode);
    ToolRun run = RunTool(scratch, {"world", "check", "-path", scratch.string(), "test.ozl"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("adjoins: 8\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("sectors: 5\ncolormaps: 1\nmaterials: 5\n")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("templates: 1\nthings: 2\n")) << run.out;
    EXPECT_EQ("", run.err);
}

// The mip levels switch where a texel shrinks below a pixel, nearer for denser texels; a switch at a
// unit or two showed neighbouring pieces of one floor at different levels side by side.
TEST_F(LevelToolTest, MipLevelsSwitchWhereATexelShrinksBelowAPixel)
{
    const struct
    {
        const char* texels;
        const char* distances;
    } cases[] = {{"", "mipmap distances 10 20 40 80\n"},
                 {"texels 64\n", "mipmap distances 5 10 20 40\n"},
                 {"texels 16\n", "mipmap distances 20 40 80 160\n"}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(0, Make(std::string(c.texels) + ROOMS).exitCode) << c.texels;
        std::ifstream in(scratch / "ozl" / "test.ozl");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, text.find(c.distances)) << c.texels;
    }
}

TEST_F(LevelToolTest, AStaticWorldHasResourcesOnly)
{
    ASSERT_EQ(0, Make("materials dflt.mat\nmodels dflt.3do\nheadroom 4\n", "ozl/static.ozl").exitCode);
    const std::string text = ToolReadFile(scratch / "ozl" / "static.ozl");
    EXPECT_EQ(std::string::npos, text.find("section: georesource"));
    EXPECT_EQ(std::string::npos, text.find("section: things"));
    EXPECT_NE(std::string::npos, text.find("world materials 5\n0: dflt.mat 1 1\nend\n"));
    fs::create_directories(scratch / "mat");
    ASSERT_EQ(
        0,
        RunTool(scratch, {"mat", "make", Put("dflt.txt", "cel colour 7\n"), Path("mat/dflt.mat")}).exitCode);
    ToolRun run = RunTool(scratch, {"world", "check", "-path", scratch.string(), "static.ozl"});
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("vertices: 0\n")) << run.out;
}

// Classes named by aiclass= on templates and on thing lines join the listed ones, each once, in the
// order they are met: the level loads them with its list.
TEST_F(LevelToolTest, AIClassesOfTemplatesAndThingsJoinTheLevelsList)
{
    const std::string level = "sector hall 0 0 0 8 8 3\n"
                              "aiclasses guard.ai\n"
                              "headroom 1\n"
                              "template _foe none type=actor aiclass=sentry.ai\n"
                              "template foe _foe\n"
                              "thing foe a 2 2 0.5\n"
                              "thing foe b 4 2 0.5 aiclass=guard.ai\n"
                              "thing foe c 6 2 0.5 aiclass=scout.ai\n"
                              "thing foe d 6 6 0.5 aiclass=sentry.ai\n";
    ASSERT_EQ(0, Make(level).exitCode);
    const std::string text = ToolReadFile(scratch / "ozl" / "test.ozl");
    EXPECT_NE(std::string::npos, text.find("world aiclasses 4\n0: guard.ai\n1: sentry.ai\n2: scout.ai\nend\n")) << text;
    EXPECT_NE(std::string::npos, text.find("aiclass=scout.ai")) << text;
}

// The room a sector leaves the player's eyes: a sector the player's sphere (its height and size above the
// floor) fits into needs its ceiling at least a tenth above the eyes (height and the eye offset's z, the
// thing's own values before its templates'); lower ones, which the player cannot enter, and water, where
// it swims, are left alone.
TEST_F(LevelToolTest, ASectorThePlayerFitsLeavesRoomForItsEyes)
{
    const struct
    {
        const char* gap;   // the second sector's top and words
        const char* thing; // the player's own parameters
        bool refused;
    } cases[] = {
        {"0.6", "", false},         // under the sphere's top (0.64): the player cannot get in
        {"0.7", "", true},          // the sphere fits, the eyes do not
        {"1.74", "", true},         // the eyes a hundredth too close under the ceiling
        {"1.75", "", false},        // a tenth above the eyes
        {"1.2 water", "", false},   // a swimmer's eyes go where the water lets them
        {"1.75", "eyeoffset=(0/0/1.5)", true}, // the thing's own eyes, higher than its template's
        {"1.2", "height=0.1 eyeoffset=(0/0/0.9)", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.gap) + " " + c.thing);
        ToolRun run = Make(std::string("sector a 0 0 0 4 4 3\nsector b 4 1 0 5 2 ") + c.gap +
                           "\ntemplate _w none type=player size=0.25 height=0.39 eyeoffset=(0/0/1.26)\n"
                           "template player _w\ntemplate guard _w type=actor eyeoffset=(0/0/9)\n"
                           "thing guard g 3 3 0.39\nthing player p 1 1 0.39 " + c.thing + "\n");
        EXPECT_EQ(c.refused ? 1 : 0, run.exitCode) << run.err;
        EXPECT_EQ(c.refused, run.err.find("sector 'b'") != std::string::npos) << run.err;
    }
}

TEST_F(LevelToolTest, BadDescriptionsAreRefusedWithTheirLineAndWriteNothing)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        // The two sectors' own lines, not the file's last one.
        {"sector a 0 0 0 2 2 2\nsector b 1 1 1 3 3 3\n\n# end\n",
         "level.txt(2): sectors 'a' (line 1) and 'b' (line 2) overlap"},
        {"sector a 0 0 0 2 2 2\n\nsector a 2 0 0 4 2 2\n", "level.txt(3): a sector needs a name of its own"},
        {"sector a 0 0 0 2 0 2\n", "level.txt(1): the second corner must lie above the first"},
        {"sector a 0 0 0 2 2 2\nthing t x 5 5 5\n", "thing 'x' stands in no sector"},
        {"sector a 0 0 0 2 2 2\ncog c.cog surface:none\n", "level.txt(2): no panel named 'none'"},
        {"sector a 0 0 0 2 2 2\ncog c.cog thing:none\n", "level.txt(2): no thing named 'none'"},
        {"sector a 0 0 0 2 2 2\npanel p a up 0 1 0 1\n", "level.txt(2): the side is one of"},
        {"sector a 0 0 0 2 2 2\npanel p a west 0 3 0 1\n", "the panel reaches past its side"},
        {"sector a 0 0 0 2 2 2\nsector b 2 0 0 4 2 2\npanel p a east 0.5 1.5 0.5 1.5\n",
         "panel 'p' overlaps an opening"},
        {"sector a 0 0 0 2 2 2 colormap=1\n", "names a colormap the level does not list"},
        {"sector a 0 0 0 2 2 2 \\\n   shiny\n", "level.txt(1): unknown sector word 'shiny'"},
        {"sector a 0 0 0 2 2 2\ntemplate t none type=ghost\nthings 1\nthing t x 1 1 1\nthing t y 1 1 1\n",
         "2 things do not fit a capacity of 1"},
        {"wobble\n", "level.txt(1): unknown line 'wobble'"},
        // The player walks into a gap it fits but its eyes do not: the view would look out through the ceiling.
        {"sector a 0 0 0 4 4 3\nsector b 4 1 1 5 2 2.2\n"
         "template _w none type=player size=0.25 height=0.39\ntemplate player _w eyeoffset=(0/0/1.26)\n"
         "thing player p 1 1 0.39\n",
         "level.txt(2): sector 'b' is 1.2 high: the player fits in but its eyes, 1.65 above the floor, look out "
         "through the ceiling (give it at least 1.75)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ToolRun run = Make(c.text);
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
        EXPECT_FALSE(fs::exists(scratch / "ozl" / "test.ozl"));
    }
    EXPECT_EQ(1, RunTool(scratch, {"level", "make", Path("missing.txt"), Path("ozl/x.ozl")}).exitCode);
}
} // namespace
