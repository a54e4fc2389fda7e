// What a world file's counts may make the loader allocate, the material pairs kept by slot, and the
// surface rules (sky flags, one sector per surface) pinned case by case.

#include "worldTest.h"

#include "vornSector.h"
#include "vornSurface.h"

#include <string>

using worldTest::EditLine;
using worldTest::Fixture;

namespace
{
// The largest single block asked of the host while a load runs.
size_t largestBlock = 0;
void* (*countedAlloc)(size_t) = nullptr;
void* RecordingAlloc(size_t size)
{
    if (size > largestBlock) largestBlock = size;
    return countedAlloc(size);
}

struct CountCase
{
    const char* what;
    const char* start; // the count line to change
    const char* with;
};

void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.what;
}

const CountCase countCases[] = {
    {"colormaps", "world colormaps", "world colormaps 1048576"},
    {"vertices", "world vertices", "world vertices 1048576"},
    {"texture vertices", "world texture vertices", "world texture vertices 1048576"},
    {"adjoins", "world adjoins", "world adjoins 1048576"},
    {"surfaces", "world surfaces", "world surfaces 1048576"},
    {"sectors", "world sectors 2", "world sectors 1048576"},
    {"materials", "world materials", "world materials 1048576"},
    {"a sector's vertices", "vertices 8", "vertices 1048576"},
    // Just past what the rest of the file could hold: 12 vertices would fit, 4000 cannot.
    {"vertices a little too many", "world vertices", "world vertices 4000"},
};
} // namespace

class worldCounts : public WorldTest, public ::testing::WithParamInterface<CountCase>
{
protected:
    void SetUp() override
    {
        WriteAssets();
        largestBlock = 0;
        countedAlloc = host.table.alloc;
        host.table.alloc = RecordingAlloc;
    }
    void TearDown() override { host.table.alloc = countedAlloc; }

    int LoadText(const std::string& text)
    {
        WriteWorld("counts.ozl", text);
        int ok = 0;
        LoadCurrent("counts.ozl", &ok);
        return ok;
    }
};

TEST_P(worldCounts, ACountTheFileCannotHoldIsRefusedBeforeAnythingBigIsAllocated)
{
    const CountCase& c = GetParam();
    const std::string text = EditLine(Fixture("ozl/tworooms.ozl"), c.start, c.with);
    const int before = CountingAllocator::Live();
    EXPECT_EQ(0, LoadText(text)) << c.what;
    EXPECT_NE(std::string::npos, TestHost::errors.find("Parse problem")) << c.what;
    // The file is a few kilobytes; nothing it asks for may be larger than a few times that.
    EXPECT_LT(largestBlock, 64u * 1024u) << c.what;
    vornWorld_Delete(vornWorld_current);
    EXPECT_EQ(before, CountingAllocator::Live()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sections, worldCounts, ::testing::ValuesIn(countCases));

TEST_F(worldCounts, CountsTheFileDoesHoldStillLoad)
{
    // The exact counts, and a materials capacity larger than its lines (models add theirs later).
    std::string text = EditLine(Fixture("ozl/tworooms.ozl"), "world materials", "world materials 40");
    ASSERT_EQ(1, LoadText(text)) << TestHost::errors;
    EXPECT_EQ(40u, vornWorld_current->materialCapacity);
    EXPECT_EQ(12u, vornWorld_current->vertexCount);
}

class worldMaterialScales : public WorldTest
{
protected:
    void SetUp() override { WriteAssets(); }
};

TEST_F(worldMaterialScales, ARepeatedMaterialLineDoesNotShiftTheLaterPairs)
{
    const std::string text = EditLine(Fixture("ozl/tworooms.ozl"), "world materials 2",
                                      "world materials 3\n0: floor.mat 1.5 1.25\n1: floor.mat 9.0 9.0");
    // The old first line is now the list's third; remove it so the list reads floor, floor, wall.
    const std::string edited = EditLine(text, "0:  floor.mat", "");
    WriteWorld("scales.ozl", edited);
    int ok = 0;
    vornWorld* world = LoadCurrent("scales.ozl", &ok);
    ASSERT_EQ(1, ok) << TestHost::errors;
    ASSERT_EQ(2u, world->materialCount);
    EXPECT_STREQ("floor.mat", world->materials[0].name);
    EXPECT_STREQ("wall.mat", world->materials[1].name);
    // Slot 0 keeps the pair of the line that loaded it; the wall's pair sits in the wall's slot.
    EXPECT_FLOAT_EQ(1.5f, world->materialScales[0].x);
    EXPECT_FLOAT_EQ(1.25f, world->materialScales[0].y);
    EXPECT_FLOAT_EQ(2.0f, world->materialScales[1].x);
    EXPECT_FLOAT_EQ(0.5f, world->materialScales[1].y);
    EXPECT_FLOAT_EQ(0.0f, world->materialScales[2].x); // no third material, no pair
}

// Surface 1 of the fixture, written with another material and other surface flags.
struct SkyCase
{
    const char* what;
    const char* fields; // material, surface flags, face flags, geometry, lighting
    uint32_t flags;
    int geometry;
    int lighting;
};

void PrintTo(const SkyCase& c, std::ostream* out)
{
    *out << c.what;
}

const SkyCase skyCases[] = {
    {"horizon sky on a flat material", "1 0x204 0 4 3", 0x4, 3, 3},
    {"ceiling sky on a flat material", "1 0x404 0 4 3", 0x4, 3, 3},
    {"both skies on a flat material", "1 0x600 0 4 3", 0x0, 3, 3},
    {"horizon sky on a texture", "0 0x204 0 4 3", 0x204, 4, 0},
    {"ceiling sky on a texture", "0 0x400 0 4 3", 0x400, 4, 0},
    {"a texture without sky", "0 0x4 0 4 3", 0x4, 4, 3},
    {"a flat material without sky", "1 0x4 0 4 2", 0x4, 3, 2},
    {"horizon sky without material", "-1 0x200 0 4 3", 0x200, 0, 0},
    {"other flags stay beside the sky", "0 0x1a05 0 4 3", 0x1a05, 4, 0},
};

class worldSkyFlags : public WorldTest, public ::testing::WithParamInterface<SkyCase>
{
protected:
    void SetUp() override { WriteAssets(); }
};

TEST_P(worldSkyFlags, SkyFlagsNeedATexturedMaterialAndForceLightingNone)
{
    const SkyCase& c = GetParam();
    const std::string text = EditLine(Fixture("ozl/tworooms.ozl"), "1: 1 0x404 0 4 3",
                                      std::string("1: ") + c.fields + " 1 -1 0.0 4 1,0 3,1 7,2 5,3 1.0 0.5 1.0 0.5");
    WriteWorld("sky.ozl", text);
    int ok = 0;
    vornWorld* world = LoadCurrent("sky.ozl", &ok);
    ASSERT_EQ(1, ok) << c.what << TestHost::errors;
    const vornSurface& surface = world->surfaces[1];
    EXPECT_EQ(c.flags, surface.flags) << c.what;
    EXPECT_EQ(c.geometry, surface.face.geometryMode) << c.what;
    EXPECT_EQ(c.lighting, surface.face.lightingMode) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, worldSkyFlags, ::testing::ValuesIn(skyCases));

struct ClaimCase
{
    const char* what;
    const char* first;  // the surfaces line of sector 0
    const char* second; // the surfaces line of sector 1
    bool loads;
};

void PrintTo(const ClaimCase& c, std::ostream* out)
{
    *out << c.what;
}

const ClaimCase claimCases[] = {
    {"runs side by side", "surfaces 0 6", "surfaces 6 6", true},
    {"runs in reverse order", "surfaces 6 6", "surfaces 0 6", true},
    {"the second run starts inside the first", "surfaces 0 6", "surfaces 5 7", false},
    {"the second run ends inside the first", "surfaces 6 6", "surfaces 1 6", false},
    {"the second run lies within the first", "surfaces 0 12", "surfaces 3 2", false},
    {"one surface claimed twice", "surfaces 0 7", "surfaces 6 6", false},
};

class worldSurfaceClaims : public WorldTest, public ::testing::WithParamInterface<ClaimCase>
{
protected:
    void SetUp() override { WriteAssets(); }
};

TEST_P(worldSurfaceClaims, ASurfaceBelongsToOneSectorOnly)
{
    const ClaimCase& c = GetParam();
    std::string text = EditLine(Fixture("ozl/tworooms.ozl"), "surfaces 0 6", std::string("@0 ") + c.first);
    text = EditLine(text, "surfaces 6 6", c.second);
    text = EditLine(text, std::string("@0 ") + c.first, c.first);
    WriteWorld("claims.ozl", text);
    int ok = 0;
    vornWorld* world = LoadCurrent("claims.ozl", &ok);
    EXPECT_EQ(c.loads ? 1 : 0, ok) << c.what << TestHost::errors;
    if (c.loads)
    {
        for (uint32_t i = 0; i < world->surfaceCount; ++i)
        {
            const vornSector* owner = world->surfaces[i].sector;
            ASSERT_NE(nullptr, owner) << i;
            EXPECT_GE(&world->surfaces[i], owner->firstSurface) << i;
            EXPECT_LT(&world->surfaces[i], owner->firstSurface + owner->surfaceCount) << i;
        }
    }
    else
        EXPECT_NE(std::string::npos, TestHost::errors.find("a surface belongs to two sectors")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sectors, worldSurfaceClaims, ::testing::ValuesIn(claimCases));
