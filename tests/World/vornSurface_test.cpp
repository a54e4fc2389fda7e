/*
 * Checks what a world file's surface lines turn into and how surfaces behave afterwards. Most
 * tests load the two-room fixture through Load, some with a line edited first, and then look at
 * faces, flags and adjoins of the resulting world. A table-driven test covers when an adjoin
 * counts as opaque, judged by the surface that owns it. The last test needs no world: it fills the
 * queue of changed surfaces and lets RecordSend collect what the stream sends.
 */
#include "vornSurface.h"

#include "worldTest.h"

#include "vornSector.h"

#include <vector>

using worldTest::EditLine;
using worldTest::Fixture;

namespace
{
// Filled by RecordSend and emptied in SetUp. It lives at file level because the sender is a plain
// function with no context argument to carry a list.
std::vector<vornSurface*> sent;
void RecordSend(vornSurface* surface, int message)
{
    EXPECT_EQ(VORNSURFACE_MSG_STATE, message);
    sent.push_back(surface);
}

// Surface 8 of the fixture is the textured, translucent side of the opening from the second room.
std::string WithSurface8(const std::string& fields)
{
    return EditLine(Fixture("ozl/tworooms.ozl"), "8: 0 0x0 0x2", "8: " + fields);
}
} // namespace

class vornSurfaceTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WriteAssets();
        sent.clear();
    }
    // The stream switch and its sender belong to the module, not to the fixture. Clearing them
    // keeps a later test from sending into this file's list.
    void TearDown() override { vornSurface_SetSync(0, nullptr); }

    // Returns null when the load fails, after recording the loader's errors, so callers assert on
    // the result before they touch the world.
    vornWorld* Load(const std::string& text)
    {
        WriteWorld("surfaces.ozl", text);
        int ok = 0;
        vornWorld* world = LoadCurrent("surfaces.ozl", &ok);
        EXPECT_EQ(1, ok) << TestHost::errors;
        return ok ? world : nullptr;
    }
};

TEST_F(vornSurfaceTest, SurfaceLinesFillTheFaceAndKeepTextureIndicesOnlyForTexturedMaterials)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    const vornSurface& floor = world->surfaces[0];
    EXPECT_EQ(0u, floor.index);
    EXPECT_EQ(0, floor.face.number);
    EXPECT_EQ(0x5u, floor.flags);
    EXPECT_EQ(&world->materials[0], floor.face.material);
    EXPECT_EQ(4, floor.face.geometryMode);
    EXPECT_EQ(3, floor.face.lightingMode);
    EXPECT_EQ(1, floor.face.textureMode);
    EXPECT_EQ(-1, floor.face.cel);
    ASSERT_EQ(4, floor.face.vertexCount);
    // A corner is written as a pair, vertex index then texture vertex index. The third pair of
    // this floor is 6,2, which gives 6 here and 2 in texVertexIndices.
    EXPECT_EQ(6, floor.face.vertexIndices[2]);
    ASSERT_NE(nullptr, floor.face.texVertexIndices);
    EXPECT_EQ(2, floor.face.texVertexIndices[2]);
    EXPECT_FLOAT_EQ(0.5f, floor.intensities[3]);
    EXPECT_FLOAT_EQ(1.0f, floor.face.normal.z);
    EXPECT_EQ(nullptr, floor.adjoin);

    const vornSurface& wall = world->surfaces[2];
    EXPECT_EQ(&world->materials[1], wall.face.material);
    EXPECT_EQ(nullptr, wall.face.texVertexIndices);
    EXPECT_EQ(3, wall.face.geometryMode); // an untextured material draws solid
    EXPECT_FLOAT_EQ(0.25f, wall.face.extraLight);
    EXPECT_FLOAT_EQ(1.0f, wall.face.normal.x);

    const vornSurface& opening = world->surfaces[3];
    EXPECT_EQ(nullptr, opening.face.material);
    EXPECT_EQ(0, opening.face.geometryMode); // no material, no geometry
    EXPECT_EQ(nullptr, opening.face.texVertexIndices);
    EXPECT_EQ(&world->adjoins[0], opening.adjoin);
}

TEST_F(vornSurfaceTest, SkyFlagsNeedATexturedMaterialAndForceFullLight)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    const vornSurface& flatSky = world->surfaces[1]; // 0x404 with the flat material
    // The material has no texture, so the 0x400 sky bit is dropped from 0x404 and the rest, 0x4,
    // stays. Lighting mode 3 survives as well, since the surface is no longer a sky.
    EXPECT_EQ(0x4u, flatSky.flags);
    EXPECT_EQ(3, flatSky.face.geometryMode);
    EXPECT_EQ(3, flatSky.face.lightingMode);
    const vornSurface& sky = world->surfaces[7]; // 0x200 with the textured material
    EXPECT_EQ(VORNSURFACE_HORIZON_SKY, sky.flags);
    EXPECT_EQ(4, sky.face.geometryMode);
    EXPECT_EQ(0, sky.face.lightingMode);
}

TEST_F(vornSurfaceTest, FaceFlagFourIsKeptOnlyWhenTheWorldLoadFlagsAskForIt)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(0, world->surfaces[11].face.type);
    EXPECT_EQ(TSFACE_TRANSLUCENT, world->surfaces[8].face.type);
    // The load flags take effect while surfaces are read, so the world has to go and be loaded
    // again for the new setting to show.
    vornWorld_FreeCurrent();

    vornMode_block.worldLoadFlags = VORNMODE_LOAD_KEEP_FACE_FLAG4;
    world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(VORNSURFACE_GATED_FACE_FLAG, world->surfaces[11].face.type);
}

// One row of the opacity table: the edits made to the fixture's text and whether adjoin 1 should
// come out opaque.
struct OpaqueCase
{
    const char* what;
    bool colorKeyed;          // the textured material's texture has a colour key
    const char* surface8;     // the fields of surface 8 (owner of adjoin 1)
    const char* adjoin1Flags; // the flags word of adjoin 1
    bool opaque;
};

// GoogleTest finds this by the argument's type and prints the row's name in its messages in place
// of raw bytes.
void PrintTo(const OpaqueCase& c, std::ostream* out)
{
    *out << c.what;
}

// The fields begin with material, surface flags, face flags and geometry mode. The rows vary
// around "textured and solid": face flag 0x2 makes it translucent, material -1 or geometry 0 draws
// nothing. The last row has no material either, yet is opaque, because adjoin flags 0x2 lack the
// 0x1 bit that 3 has.
const OpaqueCase opaqueCases[] = {
    {"translucent", false, "0 0x0 0x2 4 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "3", false},
    {"textured and solid", false, "0 0x0 0x0 4 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "3", true},
    {"colour-keyed texture", true, "0 0x0 0x0 4 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "3", false},
    {"flat material", false, "1 0x0 0x0 4 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "3", true},
    {"no material", false, "-1 0x0 0x0 4 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "3", false},
    {"geometry none", false, "0 0x0 0x0 0 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "3", false},
    {"not see-through", false, "-1 0x0 0x0 4 3 1 1 0.0 4 4,0 6,1 7,2 5,3 1 1 1 1", "0x2", true},
};

class vornSurfaceOpaque : public vornSurfaceTest, public ::testing::WithParamInterface<OpaqueCase>
{
};

TEST_P(vornSurfaceOpaque, TheOpaqueFlagFollowsHowTheOwnerDraws)
{
    const OpaqueCase& c = GetParam();
    // Replaces the material that SetUp wrote, so it has to happen before Load reads it.
    if (c.colorKeyed) WriteMaterial("mat/floor.mat", true, true);
    std::string text = WithSurface8(c.surface8);
    text = EditLine(text, "1: 3 0 0.0", std::string("1: ") + c.adjoin1Flags + " 0 0.0");
    vornWorld* world = Load(text);
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(c.opaque, (world->adjoins[1].flags & VORNADJOIN_OPAQUE) != 0) << c.what;
    EXPECT_EQ(0u, world->adjoins[0].flags & VORNADJOIN_OPAQUE); // its owner has no material
}

// Runs the test once for each row of the table; a TEST_P without an instantiation has no cases to
// run.
INSTANTIATE_TEST_SUITE_P(Owners, vornSurfaceOpaque, ::testing::ValuesIn(opaqueCases));

TEST_F(vornSurfaceTest, AdjoinSwitchesAndLookups)
{
    vornWorld* world = Load(Fixture("ozl/tworooms.ozl"));
    ASSERT_NE(nullptr, world);
    vornAdjoin* adjoin = &world->adjoins[0];
    // Switching off twice and on once restores 0x3, so the switch is a flag and not a counter of
    // calls.
    vornSurface_AdjoinOff(adjoin);
    vornSurface_AdjoinOff(adjoin);
    vornSurface_AdjoinOn(adjoin);
    EXPECT_EQ(0x3u, adjoin->flags);
    vornSurface_AdjoinOff(nullptr);

    EXPECT_EQ(&world->surfaces[11], vornSurface_GetByIndex(11));
    EXPECT_EQ(nullptr, vornSurface_GetByIndex(12));
    EXPECT_EQ(nullptr, vornSurface_GetByIndex(-1));
    EXPECT_NE(0, vornSurface_IsValid(&world->surfaces[4]));
    EXPECT_EQ(0, vornSurface_IsValid(nullptr));
    EXPECT_EQ(1, vornSurface_AllHaveSectors(world));
    // A surface counts as valid only while it has a sector. The pointer is put back at the end so
    // that the world is whole again when it is freed.
    world->surfaces[4].sector = nullptr;
    EXPECT_EQ(0, vornSurface_IsValid(&world->surfaces[4]));
    EXPECT_EQ(0, vornSurface_AllHaveSectors(world));
    world->surfaces[4].sector = &world->sectors[0];
}

TEST_F(vornSurfaceTest, ChangedSurfacesQueueUpToThirtyTwoAndSendOnlyWhileTheStreamIsOn)
{
    // The queue holds pointers to these, so they must outlive the calls. Being static they also
    // keep their flags between repeated runs, hence the reset.
    static vornSurface surfaces[40];
    for (vornSurface& s : surfaces)
        s = vornSurface{};
    vornSurface_MarkChanged(&surfaces[0]);
    vornSurface_MarkChanged(&surfaces[0]); // may stand twice
    for (int i = 1; i < 40; ++i)
        vornSurface_MarkChanged(&surfaces[i]);
    // Surface 39 found the queue full but still carries the changed flag: marking and queueing are
    // separate steps.
    EXPECT_NE(0u, surfaces[39].flags & VORNSURFACE_CHANGED);
    EXPECT_EQ(VORNSURFACE_SYNC_QUEUE, vornSurface_GetQueuedCount());

    vornSurface_SyncChanged(); // the stream is off: nothing goes, nothing is dropped
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(VORNSURFACE_SYNC_QUEUE, vornSurface_GetQueuedCount());

    vornSurface_SetSync(1, RecordSend);
    vornSurface_SyncChanged();
    // Forty-one marks were made and the first 32 were kept: surface 0 twice, then 1 to 30. That is
    // why entry 1 is surface 0 again and entry 31 is surface 30.
    ASSERT_EQ(32u, sent.size());
    EXPECT_EQ(&surfaces[0], sent[1]);
    EXPECT_EQ(&surfaces[30], sent[31]);
    EXPECT_EQ(0, vornSurface_GetQueuedCount());
}
