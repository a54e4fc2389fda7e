// oztool world box, check and info, end to end: the generator's geometry is checked from its text,
// and the loader's report from the tool's output.

#include "runTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Builds box worlds with the tool and checks them in two ways. The small vector functions and
// ReadBox take the geometry out of the written text without the engine, so that winding, facing
// and adjoins are judged by separate arithmetic. The other tests pass the files to world check or
// world info and compare the printed counts, checksums, skipped sections and error messages. The
// tests that load a world by name first write it into the ozl folder which the fixture makes under
// the scratch path.
struct Vec
{
    double x, y, z;
};

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order of the operands decides the sign: x cross y gives z, and swapping them turns the
// result round. The winding check depends on this.
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// What a box world's text says, read with plain string streams (independently of the engine).
struct BoxText
{
    // The lists keep the order of the file, so an index written in the text is also the index into
    // these vectors.
    std::vector<Vec> vertices;
    // Entry i holds the index of the adjoin on the other side of the same opening.
    std::vector<int> mirrors;
    struct Surface
    {
        // An index into mirrors, or a negative number when the surface is not an opening.
        int adjoin;
        std::vector<int> corners;
        Vec normal;
    };
    std::vector<Surface> surfaces;
    struct Sector
    {
        Vec center;
        // The sector's surfaces are the run from first up to, but not including, first + count.
        int first, count;
    };
    std::vector<Sector> sectors;
};

// Reads forward until a line starts with the given words and takes the number after them as the
// count. The stream is left at the line after the heading, where the entries begin. Lines passed
// over are gone, so headings must be asked for in the order in which the file has them.
bool Expect(std::istringstream& in, const std::string& words, int* count)
{
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#') continue;
        // Finding the words at position 0 makes this a test of the line's start; rfind with a
        // limit of 0 looks nowhere else.
        if (line.rfind(words, 0) != 0) continue;
        *count = std::atoi(line.c_str() + words.size());
        return true;
    }
    return false;
}

// Parses vertices, adjoins, surfaces with their normals, and sectors in one pass, in file order. A
// missing heading returns what has been read so far, so callers must check the sizes of the lists
// before they trust an index.
BoxText ReadBox(const std::string& text)
{
    BoxText box;
    std::istringstream in(text);
    std::string line, word;
    int count = 0;
    if (!Expect(in, "world vertices ", &count)) return box;
    for (int i = 0; i < count && std::getline(in, line); ++i)
    {
        std::istringstream l(line);
        Vec v{};
        l >> word >> v.x >> v.y >> v.z;
        box.vertices.push_back(v);
    }
    if (!Expect(in, "world adjoins ", &count)) return box;
    for (int i = 0; i < count && std::getline(in, line); ++i)
    {
        std::istringstream l(line);
        int mirror = -1;
        // The first two words of the line are dropped; the third is the mirror. A line without a
        // number there does not give a valid index.
        l >> word >> word >> mirror;
        box.mirrors.push_back(mirror);
    }
    if (!Expect(in, "world surfaces ", &count)) return box;
    for (int i = 0; i < count && std::getline(in, line); ++i)
    {
        // Corners are written as pairs joined by commas. With blanks in their place, the stream
        // can read each number by itself.
        for (char& c : line)
            if (c == ',') c = ' ';
        std::istringstream l(line);
        BoxText::Surface s{};
        int n = 0;
        // Seven fields are skipped before the adjoin and one more before the corner count; word
        // only serves to swallow them.
        l >> word >> word >> word >> word >> word >> word >> word >> s.adjoin >> word >> n;
        for (int k = 0; k < n; ++k)
        {
            int v = 0, t = 0;
            // Both numbers of a pair must be read to stay in step, though only the vertex index is
            // kept. A surface with four corners has eight numbers here.
            l >> v >> t;
            s.corners.push_back(v);
        }
        box.surfaces.push_back(s);
    }
    // The normals follow the last surface line directly, one line each in the same order, so this
    // loop must start exactly where the one above stopped.
    for (BoxText::Surface& s : box.surfaces)
    {
        std::getline(in, line);
        std::istringstream l(line);
        l >> word >> s.normal.x >> s.normal.y >> s.normal.z;
    }
    while (std::getline(in, line))
    {
        std::istringstream l(line);
        l >> word;
        // A center line opens a new sector, and the surfaces line after it fills in that sector's
        // run. A surfaces line before the first center is ignored.
        if (word == "center")
        {
            BoxText::Sector s{};
            l >> s.center.x >> s.center.y >> s.center.z;
            box.sectors.push_back(s);
        }
        else if (word == "surfaces" && !box.sectors.empty())
            l >> box.sectors.back().first >> box.sectors.back().count;
    }
    return box;
}

// The check command is given the scratch path and a bare file name, and its error text names the
// file under ozl, so worlds must be written to that folder to be found.
class WorldToolTest : public ToolTest
{
protected:
    void SetUp() override { fs::create_directories(scratch / "ozl"); }
};

TEST_F(WorldToolTest, BoxRoomsFaceInwardWindCounterClockwiseAndMirrorTheirOpenings)
{
    const fs::path out = scratch / "ozl" / "rooms.ozl";
    ToolRun run = RunTool(scratch, {"world", "box", "--rooms", "3", "--size", "4", "5", "3", out.string()});
    ASSERT_EQ(0, run.exitCode) << run.err;
    const BoxText box = ReadBox(ToolReadFile(out));
    // Neighbouring rooms share the four corners between them, so 3 rooms need 4 x (3 + 1) = 16
    // vertices. The 2 openings have an adjoin for each side, which makes 4, and 3 rooms of 6 sides
    // make 18 surfaces.
    ASSERT_EQ(16u, box.vertices.size());
    ASSERT_EQ(4u, box.mirrors.size());
    ASSERT_EQ(18u, box.surfaces.size());
    ASSERT_EQ(3u, box.sectors.size());
    // Following the mirror twice must lead back to the start: if adjoin 0 names 1, then 1 must
    // name 0.
    for (size_t i = 0; i < box.mirrors.size(); ++i)
        EXPECT_EQ(static_cast<int>(i), box.mirrors[box.mirrors[i]]) << i;

    // Counts how many surfaces use each adjoin. Exactly one is right: none would leave an adjoin
    // unused, and two would have separate surfaces claim the same side of an opening.
    std::vector<int> owners(box.mirrors.size(), 0);
    for (size_t r = 0; r < box.sectors.size(); ++r)
    {
        const BoxText::Sector& sector = box.sectors[r];
        EXPECT_EQ(static_cast<int>(r) * 6, sector.first); // consecutive runs
        EXPECT_EQ(6, sector.count);
        for (int k = sector.first; k < sector.first + sector.count; ++k)
        {
            const BoxText::Surface& s = box.surfaces[k];
            ASSERT_EQ(4u, s.corners.size());
            const Vec a = box.vertices[s.corners[0]], b = box.vertices[s.corners[1]],
                      c = box.vertices[s.corners[2]];
            // For corners in counter-clockwise order, seen from the side the normal points to, the
            // cross product of the two edges lies along the normal, so the dot product is
            // positive. Clockwise order makes it negative.
            EXPECT_GT(Dot(Cross(Sub(b, a), Sub(c, a)), s.normal), 0.0)
                << "surface " << k << " winds clockwise";
            // The vector from a corner to the room's center must lean the same way as the normal,
            // which is what facing inward means for a box.
            EXPECT_GT(Dot(Sub(sector.center, a), s.normal), 0.0) << "surface " << k << " faces outward";
            EXPECT_DOUBLE_EQ(1.0, Dot(s.normal, s.normal));
            if (s.adjoin >= 0) ++owners[s.adjoin];
        }
    }
    for (size_t i = 0; i < owners.size(); ++i)
        EXPECT_EQ(1, owners[i]) << "adjoin " << i;
}

TEST_F(WorldToolTest, CheckLoadsTheGeneratedWorldThroughTheEngine)
{
    ASSERT_EQ(
        0,
        RunTool(scratch, {"world", "box", "--rooms", "4", (scratch / "ozl" / "four.ozl").string()}).exitCode);
    ToolRun run = RunTool(scratch, {"world", "check", "-path", scratch.string(), "four.ozl"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("vertices: 20\ntexture vertices: 4\nadjoins: 6\nsurfaces: 24\n"
                                              "sectors: 4\ncolormaps: 1\nmaterials: 0\nmodels: 0\nkeyframes: 0\n"
                                              "anim classes: 0\ntemplates: 0\nthings: 0\n"
                                              "checksum: "))
        << run.out;
    // No colormap file: the loader warns and carries on with the grey ramp.
    EXPECT_NE(std::string::npos, run.err.find("not found; using the grey ramp"));

    // Unlike check, info gets the full path of the file and no -path option, yet must print the
    // same report.
    ToolRun again = RunTool(scratch, {"world", "info", (scratch / "ozl" / "four.ozl").string()});
    ASSERT_EQ(0, again.exitCode) << again.err;
    EXPECT_EQ(run.out, again.out); // the same world, the same checksum

    // The room count stays at four, so only the changed size can make the checksum differ.
    ASSERT_EQ(0, RunTool(scratch, {"world", "box", "--rooms", "4", "--size", "4", "4", "3.5",
                                   (scratch / "ozl" / "taller.ozl").string()})
                     .exitCode);
    ToolRun taller = RunTool(scratch, {"world", "check", "-path", scratch.string(), "taller.ozl"});
    ASSERT_EQ(0, taller.exitCode);
    EXPECT_NE(run.out.substr(run.out.find("checksum")), taller.out.substr(taller.out.find("checksum")));
}

TEST_F(WorldToolTest, BoxPlacesTemplatesAndThingsAndCheckCountsThemAndNamesSkippedSections)
{
    const fs::path out = scratch / "ozl" / "placed.ozl";
    ToolRun box = RunTool(scratch, {"world", "box", "--rooms", "2", "--template", "_base none type=ghost",
                                    "--template", "lamp _base light=0.5", "--template", "empty none",
                                    "--thing", "lamp l0 0", "--thing", "lamp l1 1 thingflags=0x10000",
                                    "--thing", "lamp l2 1", "--thing", "nosuch n3 0", out.string()});
    ASSERT_EQ(0, box.exitCode) << box.err;
    // Two sections with names the loader does not handle are appended after the generated text.
    // They must be reported in file order and must not make the load fail.
    std::ofstream(out, std::ios::app) << "section: trains\nworld trains 2\nsection: oz\n";
    ToolRun run = RunTool(scratch, {"world", "check", "-path", scratch.string(), "placed.ozl"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    // "empty" sets no type and is dropped; l1 is left out of single play; n3 names no template.
    EXPECT_NE(std::string::npos, run.out.find("anim classes: 0\ntemplates: 2\nthings: 2\nchecksum: ")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("\nskipped: trains\nskipped: oz\n")) << run.out;

    // The templates join the checksum.
    ToolRun other = RunTool(scratch, {"world", "box", "--rooms", "2", "--template", "_base none type=ghost",
                                      "--template", "lamp _base light=0.5 thingflags=0x5",
                                      (scratch / "ozl" / "other.ozl").string()});
    ASSERT_EQ(0, other.exitCode);
    ToolRun plain = RunTool(scratch, {"world", "check", "-path", scratch.string(), "other.ozl"});
    // Compares the label and the eight characters after it. The skipped lines that follow in the
    // first output would make longer strings differ even with equal checksums.
    EXPECT_NE(run.out.substr(run.out.find("checksum"), 18), plain.out.substr(plain.out.find("checksum"), 18));

    // One word is too little for either option, so the tool must print its usage and not write a
    // half-formed entry.
    for (const char* bad : {"--thing", "--template"})
    {
        ToolRun refused = RunTool(scratch, {"world", "box", bad, "x", (scratch / "ozl" / "bad.ozl").string()});
        EXPECT_EQ(1, refused.exitCode) << bad;
        EXPECT_NE(std::string::npos, refused.err.find("usage: oztool world")) << bad;
    }
    ToolRun room = RunTool(scratch, {"world", "box", "--thing", "lamp l 2", (scratch / "ozl" / "bad.ozl").string()});
    EXPECT_EQ(1, room.exitCode); // two rooms by default: room 2 does not exist
}

TEST_F(WorldToolTest, AWorldThatDoesNotLoadReportsTheParseProblem)
{
    // The version is a word where a number belongs, so parsing fails in the header. The report
    // must go to the error output and leave the normal output empty.
    std::ofstream(scratch / "ozl" / "broken.ozl") << "section: header\nversion one\n";
    ToolRun run = RunTool(scratch, {"world", "check", "-path", scratch.string(), "broken.ozl"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("Parse problem in file 'ozl\\broken.ozl'."));
    EXPECT_EQ("", run.out);

    ToolRun missing = RunTool(scratch, {"world", "info", (scratch / "nothing.ozl").string()});
    EXPECT_EQ(1, missing.exitCode);

    ToolRun usage = RunTool(scratch, {"world", "box", "--rooms", "0", (scratch / "x.ozl").string()});
    EXPECT_EQ(1, usage.exitCode);
    EXPECT_NE(std::string::npos, usage.err.find("usage: oztool world"));
}
} // namespace
