#include "vornWorld.h"

#include "worldTest.h"

#include "vornSector.h"
#include "vornSurface.h"

#include "stdConffile.h"
#include "stdRect.h"

#include <cstring>
#include <string>
#include <vector>

using worldTest::EditLine;
using worldTest::Fixture;

namespace
{
// Does no reading. The registry tests only compare its address with OtherReader's to see which
// registration a slot holds.
int DummyReader(vornWorld*, int)
{
    return 1;
}

int OtherReader(vornWorld*, int)
{
    return 1;
}

// Kept at file level because the progress callback is a plain function that receives only the
// percentage. A test must clear it before loading, or it would also see values from earlier loads.
std::vector<float> progressSeen;
void RecordProgress(float percent)
{
    progressSeen.push_back(percent);
}

// Builds the notice section from the loader's own table, so hand-made files keep matching if the
// notice changes. A file without this section fails to load, as the damaged cases show.
std::string CopyrightBlock()
{
    std::string text = "section: copyright\n";
    for (const char* line : vornWorld_copyrightNotice)
        text += std::string(line) + "\n";
    return text;
}
} // namespace

TEST(vornWorldNotice, EveryLineIsThirtyTwoLowerCaseCharacters)
{
    for (const char* line : vornWorld_copyrightNotice)
    {
        // The width must match exactly. A wrong length stops the test at that line, and the
        // streamed text shows which line it was.
        ASSERT_EQ(static_cast<size_t>(VORNWORLD_COPYRIGHT_WIDTH), std::strlen(line)) << line;
        for (const char* p = line; *p; ++p)
            EXPECT_FALSE(*p >= 'A' && *p <= 'Z') << line;
        EXPECT_EQ(nullptr, std::strchr(line, '#')) << line;
    }
}

// Starts from the sections registered at start-up and writes no asset files, since these tests
// never load a world.
class vornWorldRegistry : public WorldTest
{
};

TEST_F(vornWorldRegistry, StartupRegistersTheWorldsOwnSectionsInOrder)
{
    EXPECT_EQ(1, vornWorld_IsStarted());
    // The order matters as well as the names: section i must be the i-th one registered at
    // start-up.
    const char* expected[] = {"georesource", "copyright", "header",    "sectors",   "things",
                              "templates",   "materials", "models",    "sprites",   "keyframes", "animclass", "sounds",    "soundclass"};
    const int count = static_cast<int>(std::size(expected));
    // Has to be an assertion that stops the test, because the loop reads through GetSection(i),
    // which returns null for an index at or past the count.
    ASSERT_EQ(count, vornWorld_GetSectionCount());
    for (int i = 0; i < count; ++i)
        EXPECT_STREQ(expected[i], vornWorld_GetSection(i)->name);
    EXPECT_EQ(nullptr, vornWorld_GetSection(count));
    EXPECT_EQ(nullptr, vornWorld_GetSection(-1));
}

TEST_F(vornWorldRegistry, ANameRegisteredAgainInOtherCaseReplacesItsHandler)
{
    ASSERT_EQ(1, vornWorld_RegisterSection("Things", DummyReader));
    // Taken after the first call. "things" is already a start-up section, so from here on neither
    // registration may add a slot.
    const int count = vornWorld_GetSectionCount();
    const int slot = vornWorld_FindSection("things");
    // Stops here on -1, because the slot is used below as an index whose result is dereferenced.
    ASSERT_GE(slot, 0);
    ASSERT_EQ(1, vornWorld_RegisterSection("THINGS", OtherReader));
    EXPECT_EQ(count, vornWorld_GetSectionCount());
    EXPECT_EQ(slot, vornWorld_FindSection("ThInGs"));
    EXPECT_EQ(OtherReader, vornWorld_GetSection(slot)->handler);
    EXPECT_STREQ("THINGS", vornWorld_GetSection(slot)->name); // the stored name is copied again

    ASSERT_EQ(1, vornWorld_RegisterSection("Sectors", DummyReader));
    EXPECT_EQ(count, vornWorld_GetSectionCount());
    EXPECT_EQ(DummyReader, vornWorld_GetSection(vornWorld_FindSection("sectors"))->handler);
}

TEST_F(vornWorldRegistry, TheThirtyThirdSectionIsRefused)
{
    // Fills the table from its present count. With the 13 start-up sections the first new name is
    // "extra13", and the loop ends when no slot is free.
    for (int i = vornWorld_GetSectionCount(); i < VORNWORLD_MAX_SECTIONS; ++i)
    {
        const std::string name = "extra" + std::to_string(i);
        ASSERT_EQ(1, vornWorld_RegisterSection(name.c_str(), DummyReader)) << i;
    }
    // A refused registration must leave no trace: the call returns 0 and the name can't be found
    // afterwards.
    EXPECT_EQ(0, vornWorld_RegisterSection("onetoomany", DummyReader));
    EXPECT_EQ(-1, vornWorld_FindSection("onetoomany"));
    EXPECT_EQ(1, vornWorld_RegisterSection("header", DummyReader)); // replacing still works when full
    EXPECT_EQ(0, vornWorld_RegisterSection(nullptr, DummyReader));
    EXPECT_EQ(0, vornWorld_RegisterSection("nohandler", nullptr));
}

TEST_F(vornWorldRegistry, LongNamesAreCutAndNeverMatchALongerWord)
{
    // A 40-character name is stored as its first 31 characters. Lookup compares the whole word it
    // is given, so the 40-character original no longer matches and only the 31-character form
    // finds the section.
    const std::string longName(40, 'q');
    ASSERT_EQ(1, vornWorld_RegisterSection(longName.c_str(), DummyReader));
    // A new name takes the last slot, so count - 1 is the section just added.
    const vornWorldSection* s = vornWorld_GetSection(vornWorld_GetSectionCount() - 1);
    EXPECT_EQ(std::string(31, 'q'), s->name);
    EXPECT_EQ(-1, vornWorld_FindSection(longName.c_str()));
    EXPECT_GE(vornWorld_FindSection(std::string(31, 'q').c_str()), 0);
}

// Each test gets freshly written assets and its own copy of tworooms.ozl. Tests that need another
// file write it beside this one and load it by name.
class vornWorldLoad : public WorldTest
{
protected:
    void SetUp() override
    {
        WriteAssets();
        WriteWorld("tworooms.ozl", Fixture("ozl/tworooms.ozl"));
    }
};

// Freeing a world's surfaces leaves no count behind that names an array gone: surfaces and adjoins
// both go to nothing.
TEST_F(vornWorldLoad, FreeingTheSurfacesLeavesNoSurfaceOrAdjoinCounted)
{
    int ok = 0;
    vornWorld* world = LoadCurrent("TwoRooms.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    // Makes sure there were adjoins to free. Without this, the zero counts below would also hold
    // for a world that never had any.
    ASSERT_EQ(2u, world->adjoinCount);
    vornSurface_FreeWorld(world);
    EXPECT_EQ(nullptr, world->surfaces);
    EXPECT_EQ(0u, world->surfaceCount);
    EXPECT_EQ(nullptr, world->adjoins);
    EXPECT_EQ(0u, world->adjoinCount);
}

TEST_F(vornWorldLoad, TheHandWrittenWorldLoadsWithItsCountsHeaderAndLinks)
{
    // Set before the load, because the finished world is expected to carry this name in
    // episodeName.
    vornWorld_SetEpisodeName("the first episode");
    progressSeen.clear();
    vornWorld_SetProgressCallback(RecordProgress);
    int ok = 0;
    // Asks for the file in mixed case, while the world is expected to hold the name in lower case.
    vornWorld* world = LoadCurrent("TwoRooms.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ("", TestHost::errors);
    EXPECT_EQ("", TestHost::warnings);
    EXPECT_EQ(1, vornWorld_IsCurrentLoaded());
    EXPECT_EQ(world, vornWorld_loading);
    EXPECT_STREQ("tworooms.ozl", world->fileName);
    EXPECT_STREQ("the first episode", world->episodeName);
    // Compares the whole flag word, so a normally loaded world must not carry the static flag or
    // any other bit.
    EXPECT_EQ(VORNWORLD_FINALIZED, world->flags);

    EXPECT_EQ(1u, world->colormapCount);
    EXPECT_EQ(12u, world->vertexCount);
    EXPECT_EQ(4u, world->texVertexCount);
    EXPECT_EQ(2u, world->adjoinCount);
    EXPECT_EQ(12u, world->surfaceCount);
    EXPECT_EQ(2u, world->sectorCount);
    EXPECT_EQ(2u, world->materialCount);
    // Capacity comes from the count line and materialCount from the materials really loaded. They
    // agree here because the file lists exactly two.
    EXPECT_EQ(2u, world->materialCapacity);

    EXPECT_FLOAT_EQ(4.0f, world->gravity);
    EXPECT_FLOAT_EQ(15.0f, world->ceilingSkyZ);
    EXPECT_FLOAT_EQ(200.0f, world->horizonDistance);
    EXPECT_FLOAT_EQ(768.0f, world->horizonPixelsPerRev);
    EXPECT_FLOAT_EQ(-0.5f, world->ceilingSkyOffset.y);
    EXPECT_FLOAT_EQ(4.0f, world->mipmapDistances[3]);
    EXPECT_FLOAT_EQ(0.9f, world->lodDistances[2]);
    EXPECT_FLOAT_EQ(2.0f, world->perspectiveDistance);
    EXPECT_FLOAT_EQ(4.0f, world->gouraudDistance);

    EXPECT_FLOAT_EQ(4.0f, world->vertices[11].x);
    EXPECT_FLOAT_EQ(2.0f, world->vertices[11].z);
    EXPECT_FLOAT_EQ(1.0f, world->texVertices[2].y);
    // Loading also allocates per-vertex work arrays beside the vertices read from the file. A
    // world without vertices gets no transformedVertices.
    EXPECT_NE(nullptr, world->transformedVertices);
    EXPECT_NE(nullptr, world->vertexWork1);
    EXPECT_NE(nullptr, world->vertexWork3);

    EXPECT_STREQ("floor.mat", world->materials[0].name);
    EXPECT_STREQ("wall.mat", world->materials[1].name);
    EXPECT_FLOAT_EQ(2.0f, world->materialScales[1].x);
    EXPECT_FLOAT_EQ(0.5f, world->materialScales[1].y);

    vornSector* a = &world->sectors[0];
    vornSector* b = &world->sectors[1];
    // Sectors own runs of consecutive surfaces: 0 to 5 belong to the first room and 6 to 11 to the
    // second. Each surface also points back to its sector, and the two views must agree.
    EXPECT_EQ(&world->surfaces[0], a->firstSurface);
    EXPECT_EQ(6u, a->surfaceCount);
    EXPECT_EQ(&world->surfaces[6], b->firstSurface);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(i < 6 ? a : b, world->surfaces[i].sector) << i;
    // An adjoin sits on a surface of one room and its sector field names the room on the far side.
    // So ab lies on surface 3 of room a and leads to b, while its mirror ba lies on surface 8 of
    // room b and leads back to a.
    vornAdjoin* ab = &world->adjoins[0];
    vornAdjoin* ba = &world->adjoins[1];
    EXPECT_EQ(ab, a->firstAdjoin);
    EXPECT_EQ(nullptr, ab->next);
    EXPECT_EQ(ba, b->firstAdjoin);
    EXPECT_EQ(b, ab->sector);
    EXPECT_EQ(a, ba->sector);
    EXPECT_EQ(ba, ab->mirror);
    EXPECT_EQ(ab, ba->mirror);
    EXPECT_EQ(&world->surfaces[3], ab->surface);
    EXPECT_EQ(&world->surfaces[8], ba->surface);
    EXPECT_EQ(ab, world->surfaces[3].adjoin);

    // Progress: the materials section from 5 to 50, the georesource section at 50, the end at 100.
    ASSERT_FALSE(progressSeen.empty());
    EXPECT_FLOAT_EQ(5.0f, progressSeen.front());
    EXPECT_FLOAT_EQ(100.0f, progressSeen.back());
    // Section timings belong in the debug text only. The second check makes sure they don't reach
    // the ordinary messages.
    EXPECT_NE(std::string::npos, TestHost::debug.find("seconds to parse section sectors.\n"));
    EXPECT_EQ(std::string::npos, TestHost::messages.find("seconds to parse section"));
}

TEST_F(vornWorldLoad, ChecksumIsStableAcrossLoadsAndFollowsTheVertices)
{
    int ok = 0;
    vornWorld* first = LoadCurrent("tworooms.ozl", &ok);
    ASSERT_EQ(1, ok);
    const uint32_t sum = vornWorld_Checksum(first, 0x1234);
    EXPECT_NE(0x1234u, sum);
    vornWorld_Delete(first);
    vornWorld* second = LoadCurrent("tworooms.ozl", &ok);
    ASSERT_EQ(1, ok);
    // The second world is a separate load of the same file, so the sum must depend on the contents
    // and the seed, not on one particular record. Changing only the seed, to 0x1235, must change
    // the sum.
    EXPECT_EQ(sum, vornWorld_Checksum(second, 0x1234));
    EXPECT_NE(sum, vornWorld_Checksum(second, 0x1235));
    vornWorld_Delete(second);

    // Moves just the z of vertex 7, from 2.0 to 2.5, so a different sum can only come from the
    // vertex data.
    WriteWorld("moved.ozl", EditLine(Fixture("ozl/tworooms.ozl"), "7: 2.0 2.0 2.0", "7: 2.0 2.0 2.5"));
    vornWorld* moved = LoadCurrent("moved.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_NE(sum, vornWorld_Checksum(moved, 0x1234));
}

TEST_F(vornWorldLoad, ChecksumIsTheByteChecksumOfTheLittleEndianVertices)
{
    // This record borrows a local vertex array, so it must never be passed to vornWorld_Free or
    // vornWorld_Delete.
    vornWorld world{};
    tsVector3 vertices[1] = {{1.0f, -2.0f, 0.5f}};
    world.vertices = vertices;
    world.vertexCount = 1;
    // 1.0f = 3F800000, -2.0f = C0000000, 0.5f = 3F000000, each least significant byte first.
    const uint8_t bytes[12] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F};
    EXPECT_EQ(stdRect_Checksum(bytes, sizeof bytes, 77), vornWorld_Checksum(&world, 77));

    vornWorldHooks hooks{};
    // The script checksum runs first and its result seeds the vertex checksum. Seed 77 becomes 77
    // * 3 + 1 = 232. Calling the hook twice would give 697 and fail the comparison.
    hooks.checksumScripts = [](const vornWorld*, uint32_t seed) { return seed * 3 + 1; };
    vornWorld_SetHooks(&hooks);
    vornWorld_static = nullptr;
    EXPECT_EQ(stdRect_Checksum(bytes, sizeof bytes, 77 * 3 + 1), vornWorld_Checksum(&world, 77));
    // Takes the hook out again so that later checksums use their seed unchanged.
    vornWorld_SetHooks(nullptr);
}

TEST_F(vornWorldLoad, CrlfLineEndsReadLikeLineFeeds)
{
    std::string text = Fixture("ozl/tworooms.ozl");
    std::string crlf;
    // Turns each line feed into a carriage return and line feed. If the reader kept the carriage
    // return, it would stick to the last word of a line, such as a section name or a number.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteWorld("crlf.ozl", crlf);
    int ok = 0;
    vornWorld* world = LoadCurrent("crlf.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ(12u, world->surfaceCount);
    EXPECT_EQ(2u, world->sectorCount);
}

TEST_F(vornWorldLoad, LoadingAndFreeingManyTimesLeaksNothing)
{
    // The baseline is taken before the first load, and every round must return to it. Checking
    // inside the loop shows the round in which a block was left behind.
    const int before = CountingAllocator::Live();
    for (int i = 0; i < 5; ++i)
    {
        int ok = 0;
        vornWorld* world = LoadCurrent("tworooms.ozl", &ok);
        ASSERT_EQ(1, ok);
        // Unlike vornWorld_Free, this releases the record itself and also clears
        // vornWorld_current, so the world pointer must not be used after it.
        vornWorld_FreeCurrent();
        EXPECT_EQ(nullptr, vornWorld_current);
        EXPECT_EQ(0, vornWorld_IsCurrentLoaded());
        (void)world;
        EXPECT_EQ(before, CountingAllocator::Live()) << "round " << i;
    }
}

TEST_F(vornWorldLoad, ALongFileNameIsKeptCutWhileTheEpisodeStaysWhole)
{
    // The name has 44 characters. The file is still opened by its full name, and only the copy in
    // the world is cut to 31, which here leaves 31 x's and no extension.
    const std::string name = std::string(40, 'x') + ".ozl";
    WriteWorld(name, Fixture("ozl/tworooms.ozl"));
    vornWorld_SetEpisodeName("episode");
    int ok = 0;
    vornWorld* world = LoadCurrent(name, &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    EXPECT_EQ(name.substr(0, 31), world->fileName);
    EXPECT_STREQ("episode", world->episodeName);
}

TEST_F(vornWorldLoad, ANullNameFinalisesAWorldWithoutVerticesAtOnce)
{
    vornWorld* world = vornWorld_New();
    world->flags = VORNWORLD_STATIC;
    vornWorld_static = world;
    ASSERT_EQ(1, vornWorld_Load(world, nullptr));
    EXPECT_EQ(VORNWORLD_STATIC | VORNWORLD_FINALIZED, world->flags);
    EXPECT_EQ("", TestHost::errors);
    EXPECT_EQ(nullptr, world->transformedVertices);
}

TEST_F(vornWorldLoad, AMissingFileFailsWithTheParseProblemMessage)
{
    // Starts at 1 so that the 0 checked below has to come from the failed load.
    int ok = 1;
    vornWorld* world = LoadCurrent("absent.ozl", &ok);
    EXPECT_EQ(0, ok);
    EXPECT_NE(std::string::npos, TestHost::errors.find("Parse problem in file 'ozl\\absent.ozl'.\n"));
    EXPECT_EQ(0, vornWorld_IsCurrentLoaded());
    // A failed load does not delete the record; that stays with the caller. Deleting the current
    // world also clears vornWorld_current.
    vornWorld_Delete(world);
    EXPECT_EQ(nullptr, vornWorld_current);
}

TEST_F(vornWorldLoad, FreeingClearsTheFinalisedFlagSoTheRecordCanLoadAgain)
{
    int ok = 0;
    vornWorld* world = LoadCurrent("tworooms.ozl", &ok);
    ASSERT_EQ(1, ok);
    // Empties the record but keeps it allocated, which is why the fields can be read here and the
    // same pointer loaded again.
    vornWorld_Free(world);
    EXPECT_EQ(0u, world->flags & VORNWORLD_FINALIZED);
    EXPECT_EQ(nullptr, world->sectors);
    EXPECT_EQ(0u, world->surfaceCount);
    EXPECT_EQ(0u, world->materialCount);
    ASSERT_EQ(1, vornWorld_Load(world, "tworooms.ozl")) << TestHost::errors;
    // Two again rather than four: the second load must begin from an empty material list.
    EXPECT_EQ(2u, world->materialCount);
}

TEST_F(vornWorldLoad, VisibilityMarksAreCleared)
{
    int ok = 0;
    vornWorld* world = LoadCurrent("tworooms.ozl", &ok);
    ASSERT_EQ(1, ok);
    // Writes marks at several places, among them the last vertex (11) and the last sector (1), so
    // a reset that stops short of the end is noticed.
    world->vertexWork1[3] = 9;
    world->vertexWork2[3] = 9.0f;
    world->vertexWork3[11] = 9;
    world->surfaces[5].visStamp = 9;
    world->sectors[1].visStamp = 9;
    vornWorld_ResetVisMarks(world);
    EXPECT_EQ(0u, world->vertexWork1[3]);
    EXPECT_EQ(9.0f, world->vertexWork2[3]); // not a stamp
    EXPECT_EQ(0u, world->vertexWork3[11]);
    EXPECT_EQ(0u, world->surfaces[5].visStamp);
    EXPECT_EQ(0u, world->sectors[1].visStamp);
}

TEST_F(vornWorldLoad, SyncMarksResetCelsTintsAndThrust)
{
    int ok = 0;
    vornWorld* world = LoadCurrent("tworooms.ozl", &ok);
    ASSERT_EQ(1, ok);
    // Static because the hook is a plain function pointer: a lambda that captured a local variable
    // could not be converted to one.
    static int effects = 0;
    vornWorldHooks hooks{};
    hooks.installPlayerEffects = [] { ++effects; };
    vornWorld_SetHooks(&hooks);
    world->materials[0].currentCel = 3;
    world->sectors[1].thrust = {1, 2, 3};
    vornWorld_ResetSyncMarks(world);
    EXPECT_EQ(0, world->materials[0].currentCel);
    EXPECT_FLOAT_EQ(0.0f, world->sectors[1].tint.x);
    EXPECT_FLOAT_EQ(0.0f, world->sectors[1].thrust.z);
    EXPECT_EQ(1, effects);
    vornWorld_SetHooks(nullptr);
}

TEST_F(vornWorldLoad, MemoryStatisticsFollowTheRecordSizes)
{
    int ok = 0;
    vornWorld* world = LoadCurrent("tworooms.ozl", &ok);
    ASSERT_EQ(1, ok);
    vornWorldMemStats bytes, counts;
    vornWorld_GetMemStats(world, &bytes, &counts);
    EXPECT_EQ(12u, counts.values[VORNWORLD_MEM_VERTICES]);
    // Bytes are the count times the full cost of an item. A vertex costs 52 bytes, so 12 give 624.
    // A surface costs 92 plus 48 for its corners, 140 in all and 1680 for twelve. A sector costs
    // 152 plus 4 for each of its 8 vertices, so two come to 368.
    EXPECT_EQ(12u * 52, bytes.values[VORNWORLD_MEM_VERTICES]);
    EXPECT_EQ(4u * 8, bytes.values[VORNWORLD_MEM_TEXVERTICES]);
    EXPECT_EQ(12u * (92 + 12 * 4), bytes.values[VORNWORLD_MEM_SURFACES]);
    EXPECT_EQ(2u * 40, bytes.values[VORNWORLD_MEM_ADJOINS]);
    EXPECT_EQ(2u * (152 + 4 * 8), bytes.values[VORNWORLD_MEM_SECTORS]);
    EXPECT_EQ(2u, counts.values[VORNWORLD_MEM_MATERIALS]);
    EXPECT_GT(bytes.values[VORNWORLD_MEM_MATERIALS], 0u);
    EXPECT_EQ(0u, counts.values[VORNWORLD_MEM_ROWS - 1]);
}

// One-line edits of the fixture, each of which must fail the load cleanly.
struct DamagedWorld
{
    const char* what;
    const char* line; // the start of the line to replace
    const char* with; // its replacement (may be several lines, or empty to delete it)
};

// GoogleTest finds this overload through the parameter's type and prints the description. Without
// it a failing case would be shown as raw bytes.
void PrintTo(const DamagedWorld& damage, std::ostream* out)
{
    *out << damage.what;
}

// The replacement stands for the whole line, so it must repeat the fields that stay valid. Index
// cases use the first value out of range: with 12 vertices, 12 is refused, and with 2 adjoins, 2
// is. A surface may use -1 for no adjoin, but a mirror may not. For sector runs over 12 surfaces,
// "6 7" reaches past the end, "5 6" claims surface 5 a second time, and "6 5" leaves surface 11
// without a sector.
const DamagedWorld damagedWorlds[] = {
    {"no copyright section", "SECTION: COPYRIGHT", "section: nocopyright"},
    {"an altered notice line", "*  makers.", "*  makers!                     *"},
    {"a notice line missing", "*  word for word.", ""},
    {"bad header number", "world gravity", "world gravity heavy"},
    {"header line missing", "ceiling sky z", ""},
    {"header words wrong", "lod distances", "lod distance 0.3 0.6 0.9 1.2"},
    {"negative colormap count", "world colormaps", "world colormaps -1"},
    {"huge vertex count", "world vertices", "world vertices 99999999"},
    {"short vertex count", "world vertices", "world vertices 13"},
    {"vertex with two numbers", "3: 0.0 2.0 2.0", "3: 0.0 2.0"},
    {"vertex not a number", "3: 0.0 2.0 2.0", "3: 0.0 nan 2.0"},
    {"vertex out of float range", "3: 0.0 2.0 2.0", "3: 0.0 1e39 2.0"},
    {"texture vertex missing", "3: 0.0 1.0", ""},
    {"adjoin count short", "world adjoins", "world adjoins 1"},
    {"adjoin mirror past the count", "1: 3 0 0.0", "1: 3 2 0.0"},
    {"adjoin mirror negative", "1: 3 0 0.0", "1: 3 -1 0.0"},
    {"adjoin mirror names itself", "1: 3 0 0.0", "1: 3 1 0.0"},
    {"adjoin line too short", "1: 3 0 0.0", "1: 3 0"},
    {"adjoin flags not hexadecimal", "1: 3 0 0.0", "1: 0xg 0 0.0"},
    {"adjoin no surface owns", "8: 0 0x0 0x2", "8: 0 0x0 0x2 4 3 1 -1 0.0 4 4,0 6,1 7,2 5,3 1.0 0.5 1.0 0.5"},
    {"adjoin owned twice", "5: 1 0x4 0x0 4 3 1 -1",
     "5: 1 0x4 0x0 4 3 1 0 0.0 4 2,0 6,1 7,2 3,3 1.0 0.5 1.0 0.5"},
    {"adjoin index past the count", "5: 1 0x4 0x0 4 3 1 -1",
     "5: 1 0x4 0x0 4 3 1 2 0.0 4 2,0 6,1 7,2 3,3 1.0 0.5 1.0 0.5"},
    {"adjoin index below -1", "5: 1 0x4 0x0 4 3 1 -1",
     "5: 1 0x4 0x0 4 3 1 -2 0.0 4 2,0 6,1 7,2 3,3 1.0 0.5 1.0 0.5"},
    {"surface count short", "world surfaces", "world surfaces 11"},
    {"surface material past the list", "5: 1 0x4",
     "5: 2 0x4 0x0 4 3 1 -1 0.0 4 2,0 6,1 7,2 3,3 1.0 0.5 1.0 0.5"},
    {"surface vertex past the vertices", "5: 1 0x4",
     "5: 1 0x4 0x0 4 3 1 -1 0.0 4 2,0 6,1 12,2 3,3 1.0 0.5 1.0 0.5"},
    {"surface vertex negative", "5: 1 0x4", "5: 1 0x4 0x0 4 3 1 -1 0.0 4 2,0 -6,1 7,2 3,3 1.0 0.5 1.0 0.5"},
    {"texture vertex past the list", "0: 0 0x5",
     "0: 0 0x5 0x0 4 3 1 -1 0.0 4 0,0 4,1 6,4 2,3 1.0 0.5 1.0 0.5"},
    {"two vertices", "5: 1 0x4", "5: 1 0x4 0x0 4 3 1 -1 0.0 2 2,0 6,1 1.0 0.5"},
    {"twenty-five vertices", "5: 1 0x4", "5: 1 0x4 0x0 4 3 1 -1 0.0 25 2,0 6,1 7,2 3,3 1.0 0.5 1.0 0.5"},
    {"surface line short of intensities", "5: 1 0x4",
     "5: 1 0x4 0x0 4 3 1 -1 0.0 4 2,0 6,1 7,2 3,3 1.0 0.5 1.0"},
    {"surface intensity not a number", "5: 1 0x4",
     "5: 1 0x4 0x0 4 3 1 -1 0.0 4 2,0 6,1 7,2 3,3 1.0 0.5 1.0 x"},
    {"surface line of nine words", "5: 1 0x4", "5: 1 0x4 0x0 4 3 1 -1 0.0"},
    {"normal missing", "11: 0.0 -1.0 0.0", ""},
    {"sector count short", "world sectors 2", "world sectors 3"},
    {"sector colormap past the colormaps", "colormap 0", "colormap 1"},
    {"sector colormap negative", "colormap 0", "colormap -1"},
    {"sector flags missing", "flags 0x0", ""},
    {"sector boundbox short", "boundbox 0.0", "boundbox 0.0 0.0 0.0 2.0 2.0"},
    {"sector center missing", "center 1.0", ""},
    {"sector vertex past the vertices", "7: 7", "7: 12"},
    {"sector lists too many vertices", "vertices 8", "vertices 13"},
    {"sector surfaces past the surfaces", "surfaces 6 6", "surfaces 6 7"},
    {"sector surfaces negative", "surfaces 0 6", "surfaces -1 6"},
    {"sectors overlapping", "surfaces 6 6", "surfaces 5 6"},
    {"a surface without a sector", "surfaces 6 6", "surfaces 6 5"},
    {"materials section running into the next one", "end", ""},
    {"more material lines than the count", "1:  wall.mat", "1:  wall.mat 2.0 0.5\n2: wall.mat 1.0 1.0"},
    {"material line too short", "1:  wall.mat", "1:  wall.mat 2.0"},
    {"material that does not load", "1:  wall.mat", "1:  absent.mat 2.0 0.5"},
    {"georesource twice", "section: sectors", "section: georesource\nworld colormaps 0"},
    {"unknown words in a required line", "radius 1.8", "radius is 1.8"},
    {"no sectors section", "section: sectors", "section: notsectors"},
    {"sectors before the georesource", "section: georesource", "section: sectors\nworld sectors 1"},
};

// Takes the assets from vornWorldLoad and adds the table row as the test's parameter.
class vornWorldDamaged : public vornWorldLoad, public ::testing::WithParamInterface<DamagedWorld>
{
};

TEST_P(vornWorldDamaged, FailsWithTheParseProblemAndFreesEverything)
{
    const DamagedWorld& damage = GetParam();
    const std::string text = EditLine(Fixture("ozl/tworooms.ozl"), damage.line, damage.with);
    // EditLine reports an edit it could not make as text beginning "edit not applied". That text
    // would fail to load too, so without this check a row whose start matches no line would pass
    // while testing nothing. Searching backwards from position 0 matches only at the very start.
    ASSERT_NE(0u, text.rfind("edit not applied", 0)) << damage.what;
    WriteWorld("damaged.ozl", text);
    // Taken before the record exists, so it is only comparable again after vornWorld_Delete below.
    const int before = CountingAllocator::Live();
    int ok = 1;
    vornWorld* world = LoadCurrent("damaged.ozl", &ok);
    EXPECT_EQ(0, ok) << damage.what;
    EXPECT_EQ(0, vornWorld_IsCurrentLoaded());
    // Damage may be caught while a section is being read or afterwards, when the finished world is
    // validated. Either kind of message is accepted, but one of them must appear, so a load can't
    // fail silently.
    const bool parseProblem =
        TestHost::errors.find("Parse problem in file 'ozl\\damaged.ozl'.\n") != std::string::npos;
    const bool validation =
        TestHost::errors.find("did not pass validation") != std::string::npos ||
        TestHost::errors.find("required geometry section is missing") != std::string::npos;
    EXPECT_TRUE(parseProblem || validation) << damage.what << ": " << TestHost::errors;
    // These must be null before vornWorld_Delete runs: the failing load itself releases what it
    // had read so far.
    EXPECT_EQ(nullptr, world->sectors);
    EXPECT_EQ(nullptr, world->surfaces);
    EXPECT_EQ(nullptr, world->adjoins);
    EXPECT_EQ(nullptr, world->vertices);
    EXPECT_EQ(nullptr, world->materials);
    EXPECT_EQ(nullptr, world->colormaps);
    // The material list is kept apart from the world record, so it has to be emptied separately on
    // failure.
    EXPECT_EQ(0, vornMaterial_GetListCount());
    vornWorld_Delete(world);
    EXPECT_EQ(before, CountingAllocator::Live()) << damage.what;
}

INSTANTIATE_TEST_SUITE_P(OneLineEdits, vornWorldDamaged, ::testing::ValuesIn(damagedWorlds));

TEST_F(vornWorldLoad, UnknownSectionsAndStrayLinesAreSkipped)
{
    const std::string text = "stray line before any section\nsection: trains\nworld trains 3\n"
                             "section: nonsense\n" +
                             Fixture("ozl/tworooms.ozl") + "section: " + std::string(40, 'z') +
                             "\nworld sectors 5\n";
    WriteWorld("stray.ozl", text);
    int ok = 0;
    LoadCurrent("stray.ozl", &ok);
    EXPECT_EQ(1, ok) << TestHost::errors;
}

TEST_F(vornWorldLoad, OnlyAWorldWithVerticesIsValidated)
{
    // No vertices: it finalises like the static world and is not validated.
    WriteWorld("notice.ozl", CopyrightBlock());
    int ok = 0;
    LoadCurrent("notice.ozl", &ok);
    EXPECT_EQ(1, ok) << TestHost::errors;

    // Every line here parses, and one vertex is enough to make the world subject to validation.
    // With no sectors section the failure therefore comes after reading, which is why no parse
    // problem may be reported and the vertices must still be freed.
    WriteWorld("vertsonly.ozl", CopyrightBlock() +
                                    "section: georesource\nworld colormaps 0\nworld vertices 1\n0: 0 0 0\n"
                                    "world texture vertices 0\nworld adjoins 0\nworld surfaces 0\n");
    vornWorld* world = LoadCurrent("vertsonly.ozl", &ok);
    EXPECT_EQ(0, ok);
    EXPECT_NE(std::string::npos,
              TestHost::errors.find("A required geometry section is missing from the level file.\n"));
    EXPECT_EQ(std::string::npos, TestHost::errors.find("Parse problem"));
    EXPECT_EQ(nullptr, world->vertices);
}

TEST_F(vornWorldLoad, AMaterialsSectionThatMeetsTheEndOfTheFileFails)
{
    // The one promised material is present, so only the closing word is lacking. The material has
    // been read by then and must be dropped from the list again.
    WriteWorld("noend.ozl", CopyrightBlock() + "section: materials\nworld materials 1\n0: wall.mat 1 1\n");
    int ok = 1;
    LoadCurrent("noend.ozl", &ok);
    EXPECT_EQ(0, ok);
    EXPECT_NE(std::string::npos, TestHost::errors.find("no 'end'"));
    EXPECT_EQ(0, vornMaterial_GetListCount());
}

TEST_F(vornWorldLoad, AMissingColormapFallsBackToTheGreyRampWithAWarning)
{
    WriteWorld("nocmp.ozl", EditLine(Fixture("ozl/tworooms.ozl"), "0: dflt.cmp", "0: absent.cmp"));
    int ok = 0;
    vornWorld* world = LoadCurrent("nocmp.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    // A missing colormap costs only a warning, whereas a missing material fails the load. The
    // entry still gets a light table, so sectors can point at it as usual.
    EXPECT_NE(std::string::npos, TestHost::warnings.find("absent.cmp"));
    EXPECT_NE(nullptr, world->colormaps[0].lightTable);
    EXPECT_EQ(&world->colormaps[0], world->sectors[1].colormap);
}

// Lines naming one colormap share its tables: a level listing one file many times costs one set.
TEST_F(vornWorldLoad, AColormapListedAgainSharesTheTablesOfItsFirstEntry)
{
    // The inner edit raises the count to 4 and the outer one turns the single colormap line into
    // four. Entries 0 and 2 then share the tables of the file, and 1 and 3 share the grey ramp.
    WriteWorld("againcmp.ozl",
               EditLine(EditLine(Fixture("ozl/tworooms.ozl"), "world colormaps 1", "world colormaps 4"),
                        "0: dflt.cmp", "0: dflt.cmp\n1: absent.cmp\n2: dflt.cmp\n3: absent.cmp"));
    int ok = 0;
    vornWorld* world = LoadCurrent("againcmp.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    ASSERT_EQ(4u, world->colormapCount);
    ASSERT_NE(nullptr, world->colormaps[0].lightTable);
    EXPECT_EQ(world->colormaps[0].lightTable, world->colormaps[2].lightTable);
    EXPECT_EQ(world->colormaps[1].lightTable, world->colormaps[3].lightTable);
    EXPECT_NE(world->colormaps[0].lightTable, world->colormaps[1].lightTable);
    // Only the tables are shared; each entry keeps its own name. Code that frees colormaps must
    // therefore release a shared set once, not once per entry.
    EXPECT_STREQ("dflt.cmp", world->colormaps[2].name);
}

TEST_F(vornWorldLoad, AColormapNameThatLeavesTheResourceFoldersIsRefusedLikeAMissingOne)
{
    // The file really exists where the path leads, so falling back to the ramp shows that the name
    // was refused, not that nothing was found.
    WriteColormap("dflt.cmp"); // reachable as misc\cmp\..\..\dflt.cmp, never to be read
    WriteWorld("outcmp.ozl", EditLine(Fixture("ozl/tworooms.ozl"), "0: dflt.cmp", "0: ..\\..\\dflt.cmp"));
    int ok = 0;
    vornWorld* world = LoadCurrent("outcmp.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    // The refusal is written to the error text although the load succeeds, so error text alone
    // does not mean failure.
    EXPECT_NE(std::string::npos, TestHost::errors.find("refused"));
    EXPECT_NE(std::string::npos, TestHost::warnings.find("using the grey ramp"));
    EXPECT_NE(nullptr, world->colormaps[0].lightTable);
}

TEST_F(vornWorldLoad, FinaliseCallsTheHooksOfTheModulesAbove)
{
    static int players = 0, attached = 0;
    // Hooks left out stay null, and the load must succeed with them unset.
    vornWorldHooks hooks{};
    hooks.findPlayers = [](vornWorld*) { ++players; };
    hooks.attachThings = [](vornWorld*) { ++attached; };
    vornWorld_SetHooks(&hooks);
    int ok = 0;
    LoadCurrent("tworooms.ozl", &ok);
    EXPECT_EQ(1, ok);
    EXPECT_EQ(1, players);
    EXPECT_EQ(1, attached);
    vornWorld_SetHooks(nullptr);
}

TEST_F(vornWorldLoad, AGeneratedRowOfRoomsLinksEveryOpeningBothWays)
{
    WriteWorld("boxes.ozl", Fixture("ozl/boxes.ozl"));
    int ok = 0;
    vornWorld* world = LoadCurrent("boxes.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    ASSERT_EQ(3u, world->sectorCount);
    // Three rooms in a row have two openings between them, and each opening needs one adjoin per
    // side, which makes four.
    ASSERT_EQ(4u, world->adjoinCount);
    EXPECT_EQ(1u, world->materialCount);
    for (uint32_t r = 0; r < world->sectorCount; ++r)
    {
        const vornSector& sector = world->sectors[r];
        // Each room has six surfaces, so the runs start at 0, 6 and 12.
        EXPECT_EQ(&world->surfaces[6 * r], sector.firstSurface);
        int listed = 0;
        // Walks the sector's chain of adjoins to its null end. Each one must lie on a surface of
        // that same sector.
        for (const vornAdjoin* adjoin = sector.firstAdjoin; adjoin; adjoin = adjoin->next, ++listed)
            EXPECT_EQ(&sector, adjoin->surface->sector);
        EXPECT_EQ(r == 1 ? 2 : 1, listed) << "sector " << r; // the middle room opens both ways
    }
    for (uint32_t i = 0; i < world->adjoinCount; ++i)
    {
        const vornAdjoin& adjoin = world->adjoins[i];
        // Surface and adjoin must point at each other, and following mirror twice must lead back
        // to the start. The far sector must be the one holding the mirror's surface, never the
        // adjoin's own.
        EXPECT_EQ(&adjoin, adjoin.surface->adjoin);
        EXPECT_EQ(&adjoin, adjoin.mirror->mirror);
        EXPECT_EQ(adjoin.mirror->surface->sector, adjoin.sector);
        EXPECT_NE(adjoin.surface->sector, adjoin.sector);
        EXPECT_EQ(0u, adjoin.flags & VORNADJOIN_OPAQUE);
    }
    for (uint32_t i = 0; i < world->surfaceCount; ++i)
    {
        const vornSurface& surface = world->surfaces[i];
        // A surface with an opening has no material, while all the others use the world's only
        // one.
        EXPECT_EQ(surface.adjoin ? nullptr : &world->materials[0], surface.face.material) << i;
    }
}

// A count line is believed only when that many lines of the section's smallest shape fit in what is
// left of the file: the records behind these counts are kilobytes each, so a count of one byte per
// record would still cost a thousand times the file.
TEST_F(vornWorldLoad, ACountBeyondTheLinesLeftInTheFileIsRefused)
{
    // The readers are called directly on an open file, without the rest of a load, so only the
    // count check can stop them.
    const struct
    {
        const char* word;
        int (*reader)(vornWorld*, int);
    } sections[] = {
        {"puppets", vornPuppet_ReadAnimClasses}, {"keyframes", vornPuppet_ReadKeyframes},
        {"models", vornModel_ReadSection},       {"sprites", vornSprite_ReadSection},
        {"materials", vornMaterial_ReadSection},
    };
    for (const auto& section : sections)
    {
        SCOPED_TRACE(section.word);
        vornWorld* world = vornWorld_New();
        // Four bytes left: room for one line of two words, not for three.
        folder.Write("count.txt", std::string("world ") + section.word + " 3\nend\n");
        ASSERT_EQ(1, stdConffile_Open("count.txt"));
        EXPECT_EQ(0, section.reader(world, 0));
        stdConffile_Close();
        // Looks for the section's own word, so that an error text from an earlier round can't
        // satisfy this one.
        EXPECT_NE(std::string::npos, TestHost::errors.find(std::string("expected 'world ") + section.word));
        // The material list is not part of the world record, so it is released on its own before
        // the next round.
        vornMaterial_FreeList();
        vornWorld_Delete(world);
    }
}
