// World files fed damaged copies of the hand-written two-room fixture: lines dropped, doubled and cut,
// numbers made absurd, words cut short and characters changed. Each copy must load or fail with the
// parse problem, and a world that loads must be one the engine can walk without looking: every index
// inside its array, every link between sectors, surfaces and adjoins pointing both ways, every number
// finite. A failed load leaves no array and no block behind.

#include "worldTest.h"

#include "vornSector.h"
#include "vornSurface.h"

#include "support/mutation.h"

#include <cmath>
#include <string>
#include <vector>

using worldTest::Fixture;

namespace
{
using mutation::Mutant;

// The range is half-open: a pointer one past the last element fails, and so does any pointer when
// the array itself is null. A link into an array the world does not have is therefore caught here,
// with nothing dereferenced.
template <typename T> bool Inside(const T* p, const T* array, uint32_t count)
{
    return array && p >= array && p < array + count;
}

// A NaN or an infinity in any one component fails; huge but ordinary values pass.
bool Finite(const tsVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What the engine takes for granted of a loaded world, checked link by link.
void CheckUsableWorld(const vornWorld* w, const std::string& what)
{
    // A failed ASSERT returns from this function only, so the caller's loop still deletes the
    // world and goes on to the next case. Within the function each pointer or count is checked
    // before the lines that follow it or index by it, and that order has to stay.
    ASSERT_TRUE(w->flags & VORNWORLD_FINALIZED) << what;
    // A file cut before its geometry is a world without vertices, like the static world: the rest of
    // it must still hold together.
    if (w->vertexCount > 0)
    {
        ASSERT_NE(w->sectors, nullptr) << what;
        ASSERT_NE(w->surfaces, nullptr) << what;
        ASSERT_NE(w->vertices, nullptr) << what;
    }
    // A count of zero skips its loop, so an array that is absent is never touched.
    for (uint32_t i = 0; i < w->vertexCount; ++i)
        ASSERT_TRUE(Finite(w->vertices[i])) << what << ": vertex " << i;
    for (uint32_t i = 0; i < w->texVertexCount; ++i)
        ASSERT_TRUE(std::isfinite(w->texVertices[i].x) && std::isfinite(w->texVertices[i].y)) << what;
    for (uint32_t i = 0; i < w->colormapCount; ++i)
        ASSERT_NE(w->colormaps[i].lightTable, nullptr) << what << ": colormap " << i;
    for (uint32_t i = 0; i < w->materialCount; ++i)
        ASSERT_LE(w->materials[i].celCount, TSMATERIAL_MAX_CELS) << what;

    for (uint32_t i = 0; i < w->sectorCount; ++i)
    {
        const vornSector& sector = w->sectors[i];
        ASSERT_EQ(sector.index, i) << what;
        ASSERT_TRUE(Inside(sector.colormap, w->colormaps, w->colormapCount)) << what << ": sector " << i;
        // Bounds the loop below before it reads the sector's own index list.
        ASSERT_LE(sector.vertexCount, w->vertexCount) << what;
        // The cast lets one comparison cover both ends: an index of -1 becomes 4294967295 and
        // fails like any other that is too large.
        for (uint32_t k = 0; k < sector.vertexCount; ++k)
            ASSERT_LT(static_cast<uint32_t>(sector.vertexIndices[k]), w->vertexCount) << what;
        if (sector.surfaceCount > 0)
        {
            ASSERT_TRUE(Inside(sector.firstSurface, w->surfaces, w->surfaceCount)) << what;
            // The whole run of surfaces has to fit, not just its first. With 12 surfaces, a run
            // starting at 6 may hold 6 (6 + 6 = 12) but not 7. The loop below relies on this.
            ASSERT_LE(sector.firstSurface - w->surfaces + sector.surfaceCount, w->surfaceCount) << what;
            for (uint32_t k = 0; k < sector.surfaceCount; ++k)
                ASSERT_EQ(sector.firstSurface[k].sector, &sector) << what;
        }
        ASSERT_TRUE(std::isfinite(sector.radius) && Finite(sector.center)) << what;
        // Each link lies inside the adjoin array, so a list without a cycle can visit no more than
        // adjoinCount records. With 2 adjoins a third step makes the count 3 and stops the walk,
        // which would otherwise never end.
        uint32_t chain = 0;
        for (const vornAdjoin* a = sector.firstAdjoin; a; a = a->next)
        {
            ASSERT_TRUE(Inside(a, w->adjoins, w->adjoinCount)) << what;
            ASSERT_LE(++chain, w->adjoinCount) << what << ": the adjoin list of sector " << i << " loops";
            ASSERT_EQ(a->surface->sector, &sector) << what;
        }
    }

    for (uint32_t i = 0; i < w->surfaceCount; ++i)
    {
        const vornSurface& s = w->surfaces[i];
        const tsFace& face = s.face;
        ASSERT_TRUE(Inside(s.sector, w->sectors, w->sectorCount)) << what << ": surface " << i;
        // These limits come first because vertexCount bounds the walk over the index and intensity
        // lists below.
        ASSERT_GE(face.vertexCount, VORNSURFACE_MIN_VERTICES) << what;
        ASSERT_LE(face.vertexCount, VORNSURFACE_MAX_VERTICES) << what;
        ASSERT_NE(face.vertexIndices, nullptr) << what;
        ASSERT_NE(s.intensities, nullptr) << what;
        for (int k = 0; k < face.vertexCount; ++k)
        {
            ASSERT_LT(static_cast<uint32_t>(face.vertexIndices[k]), w->vertexCount) << what;
            // Texture indices are optional here; the material check further down demands them for
            // textured surfaces.
            if (face.texVertexIndices)
            {
                ASSERT_LT(static_cast<uint32_t>(face.texVertexIndices[k]), w->texVertexCount) << what;
            }
            ASSERT_TRUE(std::isfinite(s.intensities[k])) << what;
        }
        ASSERT_TRUE(Finite(face.normal) && std::isfinite(face.extraLight)) << what;
        // A surface may have no material at all.
        if (face.material)
        {
            ASSERT_TRUE(Inside(face.material, w->materials, w->materialCount)) << what << ": surface " << i;
            if (face.material->type & TSMATERIAL_TEXTURED)
            {
                ASSERT_NE(face.texVertexIndices, nullptr)
                    << what << ": a textured surface without texture vertices";
            }
        }
        if (s.adjoin)
        {
            ASSERT_TRUE(Inside(s.adjoin, w->adjoins, w->adjoinCount)) << what;
            ASSERT_EQ(s.adjoin->surface, &s) << what;
        }
    }

    for (uint32_t i = 0; i < w->adjoinCount; ++i)
    {
        const vornAdjoin& a = w->adjoins[i];
        ASSERT_TRUE(Inside(a.surface, w->surfaces, w->surfaceCount)) << what << ": adjoin " << i;
        ASSERT_TRUE(Inside(a.mirror, w->adjoins, w->adjoinCount)) << what;
        // Following the mirror twice must lead back to the start, which makes the two sides of an
        // opening partners. The range check above comes first because this line reads through the
        // mirror.
        ASSERT_EQ(a.mirror->mirror, &a) << what;
        ASSERT_TRUE(Inside(a.sector, w->sectors, w->sectorCount)) << what;
        ASSERT_TRUE(std::isfinite(a.distance)) << what;
    }
}

class worldMutation : public WorldTest
{
protected:
    // The assets are written once and serve every case. A fatal failure while writing them keeps
    // the test body from running.
    void SetUp() override { WriteAssets(); }
};

TEST_F(worldMutation, DamagedWorldFilesLoadWholeOrFailLeavingNothing)
{
    const std::string good = Fixture("ozl/tworooms.ozl");
    // Fixture returns an empty string when the file cannot be opened, so a wrong fixture path
    // stops the test here.
    ASSERT_FALSE(good.empty());
    mutation::TextPlan plan;
    plan.lineStride = 2;
    plan.numberStride = 13;
    plan.wordStride = 11;
    plan.randomCases = 40;
    std::vector<Mutant> cases = mutation::TextMutants(good, plan);
    // Single bytes at a stride: a 0, a byte of the top half or a control character inside a line.
    mutation::BinaryPlan bytes;
    bytes.header = 0;
    bytes.stride = 151;
    bytes.cutStride = good.size();
    bytes.randomCases = 0;
    // Only mutants whose label begins with "byte" are kept; rfind with position 0 is a prefix
    // test.
    for (Mutant& m : mutation::BinaryMutants(good, bytes))
        if (m.what.rfind("byte", 0) == 0) cases.push_back(std::move(m));
    // The undamaged text goes through the same loop and must load, which the count at the end
    // relies on.
    cases.insert(cases.begin(), Mutant{"unchanged", good});

    int loaded = 0;
    for (const Mutant& c : cases)
    {
        WriteWorld("damaged.ozl", c.bytes);
        TestHost::Clear();
        // Taken before the world record is allocated, so the record itself must be given back too.
        const int before = CountingAllocator::Live();
        int ok = 0;
        // The world is returned even when loading fails, so its fields can be inspected below.
        vornWorld* world = LoadCurrent("damaged.ozl", &ok);
        if (c.what == "unchanged")
        {
            EXPECT_EQ(ok, 1) << TestHost::errors;
        }
        if (ok)
        {
            ++loaded;
            CheckUsableWorld(world, c.what);
            EXPECT_EQ(vornWorld_IsCurrentLoaded(), 1) << c.what;
        }
        else
        {
            EXPECT_EQ(vornWorld_IsCurrentLoaded(), 0) << c.what;
            // Any one of three messages counts as a report. The name is matched with a backslash
            // although the file was written with a forward slash.
            const bool reported =
                TestHost::errors.find("Parse problem in file 'ozl\\damaged.ozl'.\n") != std::string::npos ||
                TestHost::errors.find("did not pass validation") != std::string::npos ||
                TestHost::errors.find("required geometry section is missing") != std::string::npos;
            EXPECT_TRUE(reported) << c.what << ": " << TestHost::errors;
            EXPECT_EQ(world->sectors, nullptr) << c.what;
            EXPECT_EQ(world->surfaces, nullptr) << c.what;
            EXPECT_EQ(world->adjoins, nullptr) << c.what;
            EXPECT_EQ(world->vertices, nullptr) << c.what;
            EXPECT_EQ(world->materials, nullptr) << c.what;
            EXPECT_EQ(world->colormaps, nullptr) << c.what;
        }
        // Checked while the world still exists, so it holds for a loaded world as well as a
        // refused one.
        EXPECT_EQ(vornMaterial_GetListCount(), 0) << c.what;
        vornWorld_Delete(world);
        EXPECT_EQ(CountingAllocator::Live(), before) << c.what;
    }
    // The unchanged copy accounts for one load, so more than one means some damaged copy loaded.
    // The next check needs at least one refusal, so both branches above have run.
    EXPECT_GT(loaded, 1);
    EXPECT_LT(loaded, static_cast<int>(cases.size()));
}
} // namespace
