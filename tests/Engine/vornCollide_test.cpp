#include "vornCollide.h"

#include "physicsTest.h"

#include "vornActor.h"
#include "vornTime.h"

#include "stdRandom.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const tsVector3 east{1, 0, 0};
const tsVector3 down{0, 0, -1};

// Everything the current search level hands out, nearest first.
std::vector<vornCollideHit> Drain()
{
    std::vector<vornCollideHit> hits;
    while (vornCollideHit* hit = vornCollide_NextHit())
        hits.push_back(*hit);
    return hits;
}
} // namespace

class vornCollideTest : public PhysicsTest
{
};

TEST_F(vornCollideTest, ARayThroughTwoOpeningsWalksThreeSectorsAndCrossesInOrder)
{
    Build(levelKit::Row(3));
    const tsVector3 from{1, 2, 1};
    EXPECT_FLOAT_EQ(20.0f, vornCollide_Search(&world->sectors[0], nullptr, &from, &east, 20, 0, 0));
    ASSERT_EQ(3, vornCollide_GetSectorCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&world->sectors[i], vornCollide_GetSector(i));
    const std::vector<vornCollideHit> hits = Drain();
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(VORNCOLLIDE_HIT_CROSSING, hits[0].flags);
    EXPECT_FLOAT_EQ(3.0f, hits[0].distance);
    EXPECT_EQ(&world->sectors[1], hits[0].surface->adjoin->sector);
    EXPECT_EQ(VORNCOLLIDE_HIT_CROSSING, hits[1].flags);
    EXPECT_FLOAT_EQ(7.0f, hits[1].distance);
    EXPECT_EQ(VORNCOLLIDE_HIT_SURFACE | VORNCOLLIDE_HIT_FACE, hits[2].flags); // the far end wall
    EXPECT_FLOAT_EQ(11.0f, hits[2].distance);
    EXPECT_FLOAT_EQ(-1.0f, hits[2].normal.x);
    // Once the hits ran out, the level hands out nothing more until the next search.
    EXPECT_EQ(nullptr, vornCollide_NextHit());
    EXPECT_EQ(0, vornCollide_GetSectorCount());
    vornCollide_EndSearch();
    EXPECT_EQ(0, vornCollide_GetDepth());
    // Without crossings, and with a short reach that never touches the opening.
    vornCollide_Search(&world->sectors[0], nullptr, &from, &east, 20, 0, VORNCOLLIDE_NO_CROSSINGS);
    EXPECT_EQ(1u, Drain().size());
    vornCollide_EndSearch();
    vornCollide_Search(&world->sectors[0], nullptr, &from, &east, 2.5f, 0.4f, 0);
    EXPECT_EQ(1, vornCollide_GetSectorCount());
    vornCollide_EndSearch();
    // A sphere that already touches the opening brings the far sector in even when it moves away.
    const tsVector3 nearOpening{3.9f, 2, 1}, west{-1, 0, 0};
    vornCollide_Search(&world->sectors[0], nullptr, &nearOpening, &west, 0.5f, 0.2f, 0);
    EXPECT_EQ(2, vornCollide_GetSectorCount());
    vornCollide_EndSearch();
}

TEST_F(vornCollideTest, AFaceContactBeatsAnEdgeContactAtTheSameDistance)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(1);
    rooms[0].floorSplit = 2.0f;
    Build(rooms);
    vornSurface* first = &world->sectors[0].firstSurface[0];
    vornSurface* second = &world->sectors[0].firstSurface[1];
    ASSERT_EQ(0, first->face.vertexIndices[0] == second->face.vertexIndices[0]);
    // Just over the seam on the second face's side: the first face is met at its edge, found first.
    for (float x : {2.001f, 1.999f})
    {
        const tsVector3 from{x, 2, 1};
        vornCollide_Search(&world->sectors[0], nullptr, &from, &down, 2, 0.01f, 0);
        const std::vector<vornCollideHit> hits = Drain();
        vornCollide_EndSearch();
        ASSERT_EQ(2u, hits.size()) << x;
        EXPECT_FLOAT_EQ(hits[0].distance, hits[1].distance);
        EXPECT_EQ(VORNCOLLIDE_HIT_SURFACE | VORNCOLLIDE_HIT_FACE, hits[0].flags) << x;
        EXPECT_EQ(x > 2.0f ? second : first, hits[0].surface) << x;
        EXPECT_EQ(VORNCOLLIDE_HIT_SURFACE | VORNCOLLIDE_HIT_EDGE, hits[1].flags) << x;
    }
}

TEST_F(vornCollideTest, SearchFlagsDecideWhichAdjoinsArePassable)
{
    struct Case
    {
        uint32_t adjoinFlags;
        int searchFlags;
        bool passable;
    };
    const Case cases[] = {
        {0x3, 0, true},
        {0x2, 0, true},
        {0x1, 0, false},
        {0x0, 0, false},
        {0x0, VORNCOLLIDE_SECTORS_ONLY, true},
        {0x1, VORNCOLLIDE_VISIBLE_ADJOINS, true},
        {0x2, VORNCOLLIDE_VISIBLE_ADJOINS, false},
        {0x2, VORNCOLLIDE_NEEDS_VISIBLE, false},
        {0x3, VORNCOLLIDE_NEEDS_VISIBLE, true},
        {0x12, VORNCOLLIDE_PLAYER, false},
        {0x12, 0, true},
        {0x11, VORNCOLLIDE_PLAYER | VORNCOLLIDE_VISIBLE_ADJOINS, true},
        {0x10, VORNCOLLIDE_PLAYER | VORNCOLLIDE_VISIBLE_ADJOINS, false},
    };
    Build(levelKit::Row(2));
    const tsVector3 from{1, 2, 1};
    for (const Case& c : cases)
    {
        for (uint32_t i = 0; i < world->adjoinCount; ++i)
            world->adjoins[i].flags = c.adjoinFlags;
        vornCollide_Search(&world->sectors[0], nullptr, &from, &east, 5, 0.1f, c.searchFlags);
        EXPECT_EQ(c.passable ? 2 : 1, vornCollide_GetSectorCount()) << std::hex << c.adjoinFlags << " " << c.searchFlags;
        const std::vector<vornCollideHit> hits = Drain();
        vornCollide_EndSearch();
        // A closed opening is a wall unless the search tests no walls at all.
        const bool wall = !c.passable && !(c.searchFlags & VORNCOLLIDE_SECTORS_ONLY);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(wall ? VORNCOLLIDE_HIT_SURFACE | VORNCOLLIDE_HIT_FACE : VORNCOLLIDE_HIT_CROSSING, hits[0].flags)
            << std::hex << c.adjoinFlags << " " << c.searchFlags;
    }
    // Floors only: the side walls are not tested even when the sphere is pushed into one.
    const tsVector3 nearWall{1, 3.95f, 1}, north{0, 1, 0};
    vornCollide_Search(&world->sectors[0], nullptr, &nearWall, &north, 1, 0.1f, VORNCOLLIDE_FLOORS);
    EXPECT_TRUE(Drain().empty());
    vornCollide_EndSearch();
    vornCollide_Search(&world->sectors[0], nullptr, &nearWall, &north, 1, 0.1f, 0);
    EXPECT_EQ(1u, Drain().size());
    vornCollide_EndSearch();
}

TEST_F(vornCollideTest, AFifthNestedSearchFindsNothingAndIsReportedOnce)
{
    Build(levelKit::Row(1));
    const tsVector3 from{1, 2, 1};
    for (int i = 0; i < VORNCOLLIDE_LEVELS; ++i)
        vornCollide_Search(&world->sectors[0], nullptr, &from, &down, 5, 0, 0);
    EXPECT_EQ(4, vornCollide_GetDepth());
    EXPECT_TRUE(TestHost::errors.empty());
    for (int twice = 0; twice < 2; ++twice)
    {
        EXPECT_FLOAT_EQ(5.0f, vornCollide_Search(&world->sectors[0], nullptr, &from, &down, 5, 0, 0));
        EXPECT_EQ(5 + twice, vornCollide_GetDepth());
    }
    EXPECT_EQ(nullptr, vornCollide_NextHit());
    const std::string reported = TestHost::errors;
    EXPECT_NE(std::string::npos, reported.find("nested deeper than 4"));
    EXPECT_EQ(reported.find("nested"), reported.rfind("nested")); // once
    vornCollide_EndSearch();
    vornCollide_EndSearch();
    // The fourth level is untouched by the ones that had no room.
    vornCollideHit* hit = vornCollide_NextHit();
    ASSERT_NE(nullptr, hit);
    EXPECT_FLOAT_EQ(1.0f, hit->distance);
    for (int i = 0; i < VORNCOLLIDE_LEVELS; ++i)
        vornCollide_EndSearch();
    EXPECT_EQ(0, vornCollide_GetDepth());
    vornCollide_EndSearch(); // one end too many is ignored
    EXPECT_EQ(0, vornCollide_GetDepth());
}

TEST_F(vornCollideTest, ThingsAreCollectedByTheMatrixAndTheSearchFlags)
{
    Build(levelKit::Row(2));
    vornThing* player = Make(Body(VORNTHING_PLAYER), {1, 2, 1}, 0);
    vornThing* actor = Make(Body(VORNTHING_ACTOR), {3, 2, 1}, 0);
    vornThing* cog = Make(levelKit::Template(VORNTHING_COG, 0.3f), {6, 2, 1}, 1);
    vornThing* item = Make(levelKit::Template(VORNTHING_ITEM, 0.3f), {2, 2, 1}, 0);
    cog->flags |= VORNTHING_SEARCH_0x40;
    auto things = [&](vornThing* mover, int flags)
    {
        std::vector<vornThing*> found;
        const tsVector3 from = player->position;
        vornCollide_Search(player->sector, mover, &from, &east, 8, 0.2f, flags);
        for (const vornCollideHit& hit : Drain())
            if (hit.flags & VORNCOLLIDE_HIT_THING) found.push_back(hit.thing);
        vornCollide_EndSearch();
        return found;
    };
    // The player meets items, actors and cogs.
    EXPECT_EQ((std::vector<vornThing*>{item, actor, cog}), things(player, 0));
    // Without a mover every collidable thing counts, the player itself too.
    EXPECT_EQ((std::vector<vornThing*>{player, item, actor, cog}), things(nullptr, 0));
    EXPECT_EQ((std::vector<vornThing*>{cog}), things(nullptr, VORNCOLLIDE_COG_THINGS));
    EXPECT_EQ((std::vector<vornThing*>{cog}), things(nullptr, VORNCOLLIDE_FLOORS));
    EXPECT_TRUE(things(nullptr, VORNCOLLIDE_NO_THINGS).empty());
    actor->flags |= VORNTHING_DEAD;
    EXPECT_EQ((std::vector<vornThing*>{item, cog}), things(player, 0));
    actor->flags &= ~VORNTHING_DEAD;
    actor->collideType = 0;
    EXPECT_EQ((std::vector<vornThing*>{item, cog}), things(player, 0));
    actor->collideType = 1;
    // A stop test cuts the search at the thing it answers for.
    vornCollide_SetPairHandler(VORNTHING_PLAYER, VORNTHING_ACTOR, vornCollide_BounceThings,
                               [](vornThing*, vornThing*) { return 1; });
    EXPECT_EQ((std::vector<vornThing*>{item, actor}), things(player, 0));
    int reversed = -1;
    EXPECT_EQ(vornCollide_BounceThings, vornCollide_GetPairHandler(VORNTHING_ACTOR, VORNTHING_PLAYER, &reversed));
    EXPECT_EQ(1, reversed);
}

// The search passes over things far from the sweep before the exact test; it must never pass over one
// the exact sweep meets. Spheres of several sizes stand around the mover and just inside and beyond
// the end of its reach, and the search collects exactly those the sphere sweep itself meets.
TEST_F(vornCollideTest, TheSearchCollectsExactlyTheThingsTheSphereSweepMeets)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(1, 8, 8, 8);
    Build(level);
    const tsVector3 from{2, 4, 4};
    std::vector<vornThing*> others;
    const float sizes[] = {0.05f, 0.3f, 0.9f};
    for (int i = 0; i < 48; ++i)
    {
        const float size = sizes[i % 3];
        const float angle = 0.4f * static_cast<float>(i), away = 0.4f + 0.11f * static_cast<float>(i);
        const tsVector3 at{from.x + away * std::cos(angle), from.y + away * std::sin(angle), from.z + 0.1f * static_cast<float>(i % 5)};
        others.push_back(Make(levelKit::Template(VORNTHING_DEBRIS, size), at, 0));
    }
    // Straight ahead of the sweep: the sum of the radii beyond its end, a hair inside and a hair out.
    for (const float edge : {-0.001f, 0.001f})
        others.push_back(Make(levelKit::Template(VORNTHING_DEBRIS, 0.3f), {from.x + 1.5f + 0.5f + edge, from.y, from.z}, 0));
    others.push_back(Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {from.x + 0.15f, from.y - 0.3f, from.z + 0.4f}, 0));
    const vornThing templ = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    const tsVector3 dirs[] = {east, {0.6f, 0.8f, 0}, {0, -0.6f, 0.8f}};
    for (const tsVector3& dir : dirs)
        for (const float length : {0.0f, 0.4f, 1.5f, 3.0f})
        {
            SCOPED_TRACE(std::to_string(dir.x) + " " + std::to_string(dir.y) + " " + std::to_string(length));
            std::vector<vornThing*> met, found;
            for (vornThing* t : others)
            {
                float d = 0;
                if (vornIntersect_SweepModel(&templ, &from, &dir, length, 0.2f, t, 0, &d, nullptr, nullptr, nullptr))
                    met.push_back(t);
            }
            vornCollide_Search(&world->sectors[0], nullptr, &from, &dir, length, 0.2f, 0);
            for (const vornCollideHit& hit : Drain())
                if (hit.flags & VORNCOLLIDE_HIT_THING) found.push_back(hit.thing);
            vornCollide_EndSearch();
            std::sort(met.begin(), met.end());
            std::sort(found.begin(), found.end());
            EXPECT_EQ(met, found);
            EXPECT_FALSE(met.empty());
        }
}

// The sector's entries beside its thing list (places and sizes for the reach test) follow every
// change: things entering at the list's head, leaving from its middle, moved between sectors, moved by
// collision and by a write through the thing module, freed, and more of them than the arrays first hold.
// A place written past the module leaves an entry behind, which the check sees.
TEST_F(vornCollideTest, TheSectorEntriesFollowTheThingListThroughEveryChange)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(3);
    level.thingCapacity = 128;
    Build(level);
    std::vector<vornThing*> things;
    for (int i = 0; i < 30; ++i)
        things.push_back(Make(levelKit::Template(VORNTHING_DEBRIS, 0.05f + 0.01f * static_cast<float>(i % 4)),
                              {0.3f + 0.11f * static_cast<float>(i), 1.0f + 0.05f * static_cast<float>(i % 7), 1.0f}, i % 2));
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    EXPECT_EQ(15u, world->sectors[0].things.count);
    EXPECT_GE(world->sectors[0].things.capacity, 15u);
    vornThing_MoveToSector(things[4], &world->sectors[2], 1);   // from the middle of sector 0's list
    vornThing_MoveToSector(things[28], &world->sectors[2], 1);  // the head of sector 0's list
    vornThing_LeaveSector(things[1]);                          // the tail of sector 1's list
    vornThing_FreeNow(things[7]);
    vornThing_SetPosition(things[9], {9.0f, 2.0f, 2.0f});
    things[11]->collideSize = 0.5f;
    vornThing_PlaceChanged(things[11]);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    EXPECT_EQ(2u, world->sectors[2].things.count);
    const tsVector3 east{1, 0, 0};
    vornCollide_MoveThing(things[12], &east, 0.5f, 0);
    vornCollide_MoveThing(things[13], &east, 9.0f, 0);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    things[14]->position.z += 0.5f;
    EXPECT_EQ(0, vornThing_CheckSectorEntries(nullptr)) << "a place written past the thing module";
    vornThing_PlaceChanged(things[14]);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));

    // A crowded sector keeps the grid cells of its entries, also for places outside its box and places
    // that are no number, until it empties again.
    vornSector* crowded = &world->sectors[1];
    EXPECT_EQ(0, crowded->things.gridded);
    for (uint32_t i = 0; i < VORNSECTOR_GRID_FROM + 6; ++i)
        things.push_back(Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {4.5f + 0.06f * static_cast<float>(i), 2.0f, 1.0f}, 1));
    EXPECT_EQ(1, crowded->things.gridded);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    vornThing* last = things.back();
    vornThing_SetPosition(last, {-50.0f, 80.0f, 1.0f});
    vornThing_SetPosition(things[35], {std::nanf(""), 2.0f, 1.0f});
    EXPECT_EQ(1u, crowded->things.noCell);
    things[36]->collideSize = 3.0f;
    vornThing_PlaceChanged(things[36]);
    EXPECT_EQ(3.0f, crowded->things.largestSize);
    things[37]->position.y += 2.0f;
    EXPECT_EQ(0, vornThing_CheckSectorEntries(nullptr)) << "a place written past the thing module";
    vornThing_PlaceChanged(things[37]);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    vornThing_MoveToSector(things[35], &world->sectors[2], 1);
    EXPECT_EQ(0u, crowded->things.noCell);
    // A thing leaving shrinks the box of the entries' places to the entries left, the oldest among them.
    vornThing_SetPosition(crowded->things.owners[0], {5.0f, 2.0f, -20.0f});
    vornThing_LeaveSector(last);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    EXPECT_EQ(-20.0f, crowded->things.placeLow[2]);
    EXPECT_GT(crowded->things.placeLow[0], -50.0f);
    for (vornThing* t : things)
        if (t && t->sector == crowded && crowded->things.count > VORNSECTOR_GRID_FROM / 2) vornThing_LeaveSector(t);
    EXPECT_EQ(1, crowded->things.gridded) << "kept down to half as many entries";
    while (crowded->firstThing)
        vornThing_LeaveSector(crowded->firstThing);
    EXPECT_EQ(1, vornThing_CheckSectorEntries(nullptr));
    EXPECT_EQ(0, crowded->things.gridded);
}

// A crowded sector's searches read, in place of the cells, per block of 64 entries and per axis the masks
// of the entries below each cell. They follow entries moved by a cell, far, out of the sector's box and
// to no number and back; entries leaving from the first, a middle and the last block (the later ones
// moving down across the ends of blocks); the arrays growing; the grid dropped and taken up again.
TEST_F(vornCollideTest, TheCellMasksFollowEveryEntryThroughBlocksAndCells)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(2, 4, 4, 4);
    level.thingCapacity = 300;
    Build(level);
    vornSector* crowded = &world->sectors[0];
    tRandomState random;
    stdRandom_SeedState(&random, 5);
    auto next = [&](float lo, float hi) { return lo + (hi - lo) * stdRandom_NextFloatState(&random); };
    auto place = [&] { return tsVector3{next(0.1f, 3.9f), next(0.1f, 3.9f), next(0.1f, 3.9f)}; };
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_NE(nullptr, Make(levelKit::Template(VORNTHING_DEBRIS, next(0.05f, 0.2f)), place(), 0));
        if (i % 25 == 24)
        {
            ASSERT_EQ(1, vornThing_CheckSectorEntries(crowded)) << i + 1 << " entries";
        }
    }
    ASSERT_EQ(1, crowded->things.gridded);
    ASSERT_GE(crowded->things.capacity, 200u);
    // Searches through the crowd get what the walk of the list gets; the things they meet.
    auto prunesOnly = [&]
    {
        int met = 0;
        for (int n = 0; n < 60; ++n)
        {
            tsVector3 from = place();
            tsVector3 dir{next(-1, 1), next(-1, 1), next(-1, 1)};
            tsVector_Normalize3(&dir);
            float length = next(0.0f, 2.0f);
            float radius = next(0.0f, 0.4f);
            // Without a direction there is no path, only the reach around the place: a small sphere
            // touching a thing from beside it. Without an end the reach is everything: a search from
            // the thing farthest along x, in the last cells.
            const vornSectorThings& entries = crowded->things;
            if (n % 5 == 0)
            {
                const vornThing* near = entries.owners[static_cast<uint32_t>(n * 13) % entries.count];
                dir = {};
                length = 0.0f;
                radius = 0.02f;
                from = near->position;
                from.x += 0.9f * (near->collideSize + radius);
            }
            if (n % 10 == 1)
            {
                length = INFINITY;
                from = entries.owners[0]->position;
                for (uint32_t i = 0; i < entries.count; ++i)
                    if (entries.owners[i]->position.x > from.x) from = entries.owners[i]->position;
            }
            std::vector<vornThing*> found[2];
            for (int walk = 0; walk < 2; ++walk)
            {
                crowded->things.listOnly = walk;
                vornCollide_Search(crowded, nullptr, &from, &dir, length, radius, 0);
                for (const vornCollideHit& hit : Drain())
                    if (hit.flags & VORNCOLLIDE_HIT_THING) found[walk].push_back(hit.thing);
                vornCollide_EndSearch();
            }
            crowded->things.listOnly = 0;
            EXPECT_EQ(found[1], found[0]) << "search " << n << " of " << crowded->things.count << " entries";
            met += static_cast<int>(found[1].size());
        }
        return met;
    };
    EXPECT_GT(prunesOnly(), 25);
    for (int n = 0; n < 400; ++n)
    {
        vornThing* t = crowded->things.owners[static_cast<uint32_t>(n * 37) % crowded->things.count];
        tsVector3 at = t->position;
        switch (n % 5)
        {
        case 0: at.x += 0.26f; break; // a cell is 0.25 a side
        case 1: at.y -= 0.26f; break;
        case 2: at = place(); break;
        case 3: at.z = n % 2 ? -7.0f : 11.0f; break;
        default: at.x = std::nanf(""); break;
        }
        vornThing_SetPosition(t, at);
        ASSERT_EQ(1, vornThing_CheckSectorEntries(crowded)) << "move " << n;
        if (n % 5 == 4)
        {
            vornThing_SetPosition(t, place());
            ASSERT_EQ(1, vornThing_CheckSectorEntries(crowded)) << "move " << n;
        }
    }
    EXPECT_EQ(0u, crowded->things.noCell);
    EXPECT_GT(prunesOnly(), 25);
    for (uint32_t slot : {0u, 63u, 64u, 100u, 127u, 128u, 62u, 190u})
    {
        ASSERT_LT(slot, crowded->things.count);
        vornThing_LeaveSector(crowded->things.owners[slot]);
        ASSERT_EQ(1, vornThing_CheckSectorEntries(crowded)) << "slot " << slot;
    }
    vornThing_LeaveSector(crowded->things.owners[crowded->things.count - 1]);
    ASSERT_EQ(1, vornThing_CheckSectorEntries(crowded));
    EXPECT_GT(prunesOnly(), 25);
    // Down to the grid's end, moved without it, and crowded again.
    while (crowded->things.gridded)
    {
        vornThing_LeaveSector(crowded->things.owners[crowded->things.count / 3]);
        ASSERT_EQ(1, vornThing_CheckSectorEntries(crowded)) << crowded->things.count << " entries";
    }
    for (uint32_t i = 0; i < crowded->things.count; ++i)
        vornThing_SetPosition(crowded->things.owners[i], place());
    while (!crowded->things.gridded)
        ASSERT_NE(nullptr, Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), place(), 0));
    EXPECT_EQ(1, vornThing_CheckSectorEntries(crowded));
    EXPECT_GT(prunesOnly(), 10);
}

// The entries only prune: a crowded sector gives every search the same hits in the same order as the
// walk of its thing list, for spheres and rays, floor searches, searches that take in the things of
// the neighbouring sectors and searches of a mover whose path a stop test shortens.
TEST_F(vornCollideTest, TheSectorEntriesPruneOnlyTheSameHitsComeInTheSameOrder)
{
    levelKit::Level level;
    level.rooms = levelKit::Row(3, 4, 4, 4);
    level.thingCapacity = 256;
    Build(level);
    tRandomState random;
    stdRandom_SeedState(&random, 7);
    auto next = [&](float lo, float hi) { return lo + (hi - lo) * stdRandom_NextFloatState(&random); };
    for (int i = 0; i < 120; ++i)
    {
        vornThing* t = Make(levelKit::Template(i % 3 ? VORNTHING_DEBRIS : VORNTHING_ACTOR, next(0.02f, 0.4f)),
                            {next(4.2f, 7.8f), next(0.2f, 3.8f), next(0.2f, 3.8f)}, 1);
        ASSERT_NE(nullptr, t);
        if (i % 5 == 0) t->flags |= 0x40;
        if (i % 7 == 0) vornThing_MoveToSector(t, &world->sectors[i % 14 == 0 ? 0 : 2], 1);
    }
    // The neighbours crowded too, their things mostly at home and some past the walls into the middle
    // room, where the searches reach them (the walk of neighbours' things).
    for (int i = 0; i < 100; ++i)
    {
        const int sector = i % 2 == 0 ? 0 : 2;
        const float x = sector == 0 ? next(1.0f, 4.6f) : next(7.4f, 11.0f);
        vornThing* t = Make(levelKit::Template(VORNTHING_DEBRIS, next(0.02f, 0.3f)), {x, next(0.2f, 3.8f), next(0.2f, 3.8f)},
                            sector);
        ASSERT_NE(nullptr, t);
    }
    ASSERT_EQ(1, world->sectors[0].things.gridded);
    ASSERT_EQ(1, world->sectors[2].things.gridded);
    struct Found
    {
        uint32_t flags;
        const void* what;
        float distance;
        bool operator==(const Found&) const = default;
    };
    auto search = [&](vornThing* mover, const tsVector3& from, const tsVector3& dir, float length, float radius, int flags)
    {
        std::vector<Found> hits;
        vornCollide_Search(&world->sectors[1], mover, &from, &dir, length, radius, flags);
        while (vornCollideHit* hit = vornCollide_NextHit())
            hits.push_back({hit->flags, hit->thing ? static_cast<const void*>(hit->thing) : hit->surface, hit->distance});
        vornCollide_EndSearch();
        return hits;
    };
    // A thing of the middle room searching from its place stops at every other thing it meets, so that
    // its path shortens while the walk goes on (the entries passed before on the longer path).
    auto stops = [](vornThing*, vornThing* other) { return static_cast<int>(other->index % 2); };
    for (uint32_t a : {VORNTHING_DEBRIS, VORNTHING_ACTOR})
        for (uint32_t b : {VORNTHING_DEBRIS, VORNTHING_ACTOR})
            vornCollide_SetPairHandler(a, b, vornCollide_BounceThings, stops);
    int thingHits = 0, shortened = 0;
    for (int n = 0; n < 400; ++n)
    {
        tsVector3 from{next(4.1f, 7.9f), next(0.1f, 3.9f), next(0.1f, 3.9f)};
        tsVector3 dir{next(-1, 1), next(-1, 1), next(-1, 1)};
        tsVector_Normalize3(&dir);
        const float length = next(0.0f, 3.0f), radius = n % 4 == 0 ? 0.0f : next(0.01f, 0.5f);
        const int flags = n % 3 == 0 ? VORNCOLLIDE_NEIGHBOUR_THINGS : n % 3 == 1 ? VORNCOLLIDE_FLOORS : 0;
        vornThing* mover = nullptr;
        if (n % 2 == 1)
        {
            mover = world->sectors[1].firstThing;
            for (int k = n % 37; k > 0 && mover->nextInSector; --k)
                mover = mover->nextInSector;
            from = mover->position;
        }
        const std::vector<Found> pruned = search(mover, from, dir, length, radius, flags);
        shortened += mover && vornCollide_Search(&world->sectors[1], mover, &from, &dir, length, radius, flags) < length;
        vornCollide_EndSearch();
        for (int s = 0; s < 3; ++s)
            world->sectors[s].things.listOnly = 1;
        const std::vector<Found> walked = search(mover, from, dir, length, radius, flags);
        for (int s = 0; s < 3; ++s)
            world->sectors[s].things.listOnly = 0;
        ASSERT_EQ(walked, pruned) << "search " << n;
        for (const Found& f : walked)
            thingHits += (f.flags & VORNCOLLIDE_HIT_THING) != 0;
        // Places beyond the sector's walls fall in its edge cells; one place that is no number has the
        // searches read every entry, for a while.
        if (n == 150) vornThing_SetPosition(world->sectors[1].firstThing, {from.x, -0.3f, from.z});
        if (n == 200) vornThing_SetPosition(world->sectors[1].firstThing->nextInSector, {9.0f, from.y, 4.5f});
        if (n == 250) vornThing_SetPosition(world->sectors[1].firstThing, {std::nanf(""), 1.0f, 1.0f});
        if (n == 300) vornThing_SetPosition(world->sectors[1].firstThing, from);
        // A neighbour's things leaving it, and one of them moved far into the middle room.
        if (n == 100 || n == 110) vornThing_MoveToSector(world->sectors[0].firstThing, &world->sectors[1], 1);
        if (n == 120) vornThing_SetPosition(world->sectors[2].firstThing, {from.x, from.y, from.z});
        if (n == 130) vornThing_MoveToSector(world->sectors[2].firstThing->nextInSector, &world->sectors[1], 1);
    }
    EXPECT_GT(thingHits, 300);
    EXPECT_GT(shortened, 50);
    EXPECT_EQ(1, world->sectors[1].things.gridded);
}

// A crowded sector's entries are read 64 at a time: at every count around a block's end, a mover at
// the first and last entry of a block (which the walk leaves out of its own search) and a mover of
// another sector each get the same hits in the same order as the walk of the thing lists, also when
// their stop tests shorten the path halfway through a block.
TEST_F(vornCollideTest, EveryBlockOfSixtyFourEntriesPrunesOnly)
{
    auto stops = [](vornThing*, vornThing* other) { return static_cast<int>(other->index % 3 == 0); };
    for (uint32_t count : {41u, 63u, 64u, 65u, 127u, 128u, 129u})
    {
        levelKit::Level level;
        level.rooms = levelKit::Row(2, 4, 4, 4);
        level.thingCapacity = 160;
        Build(level);
        for (uint32_t a : {VORNTHING_DEBRIS, VORNTHING_ACTOR})
            for (uint32_t b : {VORNTHING_DEBRIS, VORNTHING_ACTOR})
                vornCollide_SetPairHandler(a, b, vornCollide_BounceThings, stops);
        tRandomState random;
        stdRandom_SeedState(&random, count);
        auto next = [&](float lo, float hi) { return lo + (hi - lo) * stdRandom_NextFloatState(&random); };
        // Close together in one corner, so that a search meets many of them.
        // One more made and the oldest gone, so that the arrays hold a stale entry past the last.
        std::vector<vornThing*> crowd;
        for (uint32_t i = 0; i <= count; ++i)
        {
            crowd.push_back(Make(levelKit::Template(i % 2 ? VORNTHING_DEBRIS : VORNTHING_ACTOR, next(0.05f, 0.25f)),
                                 {next(0.5f, 2.0f), next(0.5f, 2.0f), next(0.5f, 2.0f)}, 0));
            ASSERT_NE(nullptr, crowd.back());
        }
        vornThing_LeaveSector(crowd.front());
        ASSERT_EQ(1, vornThing_CheckSectorEntries(nullptr));
        vornThing* stranger = Make(levelKit::Template(VORNTHING_ACTOR, 0.2f), {4.5f, 1.2f, 1.2f}, 1);
        ASSERT_NE(nullptr, stranger);
        vornSector* crowded = &world->sectors[0];
        ASSERT_EQ(count, crowded->things.count);
        ASSERT_EQ(1, crowded->things.gridded);
        std::vector<vornThing*> movers{stranger};
        for (uint32_t slot : {0u, 63u, 64u, 127u, 128u, count - 1})
            if (slot < count) movers.push_back(crowded->things.owners[slot]);
        struct Found
        {
            uint32_t flags;
            const void* what;
            float distance;
            bool operator==(const Found&) const = default;
        };
        auto search = [&](vornThing* mover, const tsVector3& dir, float length, int flags)
        {
            std::vector<Found> hits;
            vornCollide_Search(mover->sector, mover, &mover->position, &dir, length, mover->collideSize, flags);
            while (vornCollideHit* hit = vornCollide_NextHit())
                hits.push_back({hit->flags, hit->thing ? static_cast<const void*>(hit->thing) : hit->surface, hit->distance});
            vornCollide_EndSearch();
            return hits;
        };
        int thingHits = 0;
        for (vornThing* mover : movers)
            for (int n = 0; n < 12; ++n)
            {
                tsVector3 dir{next(-1, 1), next(-1, 1), next(-1, 1)};
                if (mover == stranger) dir = {-1.0f, next(-0.2f, 0.2f), next(-0.2f, 0.2f)};
                tsVector_Normalize3(&dir);
                const float length = mover == stranger ? 4.0f : next(0.5f, 2.0f);
                const int flags = n % 2 ? VORNCOLLIDE_NEIGHBOUR_THINGS : 0;
                const std::vector<Found> pruned = search(mover, dir, length, flags);
                for (int s = 0; s < 2; ++s)
                    world->sectors[s].things.listOnly = 1;
                const std::vector<Found> walked = search(mover, dir, length, flags);
                for (int s = 0; s < 2; ++s)
                    world->sectors[s].things.listOnly = 0;
                ASSERT_EQ(walked, pruned) << count << " entries, mover " << mover->index << ", search " << n;
                for (const Found& f : walked)
                    thingHits += (f.flags & VORNCOLLIDE_HIT_THING) != 0;
            }
        EXPECT_GT(thingHits, 10 * static_cast<int>(movers.size())) << count << " entries";
    }
}

TEST_F(vornCollideTest, AProjectileSparesItsParentAndItsSiblings)
{
    Build(levelKit::Row(1));
    vornThing* shooter = Make(Body(VORNTHING_ACTOR), {1, 2, 1}, 0);
    vornThing bolt = levelKit::Template(VORNTHING_WEAPON, 0.05f);
    bolt.weapon.typeFlags = 0x1;
    vornThing* first = Make(bolt, {1.5f, 2, 1}, 0);
    vornThing* second = Make(bolt, {2.5f, 2, 1}, 0);
    vornThing* target = Make(Body(VORNTHING_ACTOR), {3.5f, 2, 1}, 0);
    for (vornThing* b : {first, second})
    {
        b->parent = shooter;
        b->parentSignature = shooter->signature;
    }
    vornCollide_SetPairHandler(VORNTHING_WEAPON, VORNTHING_ACTOR, vornCollide_BounceThings, nullptr);
    vornCollide_SetPairHandler(VORNTHING_WEAPON, VORNTHING_WEAPON, vornCollide_BounceThings, nullptr);
    const tsVector3 west{-1, 0, 0};
    auto met = [&](vornThing* mover, tsVector3 dir)
    {
        std::vector<vornThing*> found;
        vornCollide_Search(mover->sector, mover, &mover->position, &dir, 3, 0.05f, 0);
        for (const vornCollideHit& hit : Drain())
            if (hit.flags & VORNCOLLIDE_HIT_THING) found.push_back(hit.thing);
        vornCollide_EndSearch();
        return found;
    };
    EXPECT_EQ((std::vector<vornThing*>{target}), met(first, east));
    EXPECT_TRUE(met(second, west).empty());
    // A bolt of another shooter is met.
    second->parentSignature ^= 1;
    EXPECT_EQ((std::vector<vornThing*>{second, target}), met(first, east));
}

TEST_F(vornCollideTest, SightAndTracesGoThroughTheirOwnKindOfOpening)
{
    std::vector<levelKit::Room> rooms = levelKit::Row(3);
    rooms[2].floor0 = rooms[2].floor1 = 1.0f; // a step up into the last room
    Build(rooms);
    vornThing* eye = Make(Body(VORNTHING_ACTOR), {1, 2, 0.5f}, 0);
    vornThing* near = Make(Body(VORNTHING_ACTOR), {6, 2, 0.5f}, 1);
    vornThing* high = Make(Body(VORNTHING_ACTOR), {10, 2, 2.0f}, 2);
    vornThing* low = Make(Body(VORNTHING_ACTOR), {10, 2, 1.1f}, 2);
    EXPECT_EQ(1, vornCollide_CanSee(eye, near, 0));
    EXPECT_EQ(1, vornCollide_CanSee(eye, high, 0));
    EXPECT_EQ(0, vornCollide_CanSee(eye, low, 0)); // the step's riser is in the way
    // Actors standing in the line of sight do not block it; a cog thing does.
    EXPECT_EQ(1, vornCollide_CanSee(eye, high, 1));
    vornThing* pillar = Make(levelKit::Template(VORNTHING_COG, 0.5f), {5, 2, 0.6f}, 1);
    EXPECT_EQ(0, vornCollide_CanSee(eye, near, 0));
    pillar->collideType = 0;
    // Sight passes openings the view passes, movement those a body passes.
    for (uint32_t i = 0; i < world->adjoinCount; ++i)
        world->adjoins[i].flags = VORNADJOIN_PASSABLE;
    EXPECT_EQ(0, vornCollide_CanSee(eye, near, 0));
    EXPECT_EQ(1, vornCollide_CanSee(eye, near, 1));
    for (uint32_t i = 0; i < world->adjoinCount; ++i)
        world->adjoins[i].flags = VORNADJOIN_VISIBLE;
    EXPECT_EQ(1, vornCollide_CanSee(eye, near, 0));
    EXPECT_EQ(0, vornCollide_CanSee(eye, near, 1));

    for (uint32_t i = 0; i < world->adjoinCount; ++i)
        world->adjoins[i].flags = VORNADJOIN_VISIBLE | VORNADJOIN_PASSABLE;
    const tsVector3 from{1, 2, 2};
    tsVector3 to{10, 2, 2};
    EXPECT_EQ(&world->sectors[2], vornCollide_TraceToSector(&world->sectors[0], &from, &to, 0));
    EXPECT_FLOAT_EQ(10.0f, to.x);
    to = {10, 2, 0.5f}; // below the last room's floor: stopped by the riser at x = 8
    const tsVector3 lowFrom{1, 2, 0.5f};
    EXPECT_EQ(&world->sectors[1], vornCollide_TraceToSector(&world->sectors[0], &lowFrom, &to, 0));
    EXPECT_FLOAT_EQ(8.0f, to.x);
    to = {2, 3, 1}; // already in the sector
    EXPECT_EQ(&world->sectors[0], vornCollide_TraceToSector(&world->sectors[0], &lowFrom, &to, 0));
    EXPECT_EQ(0, vornCollide_GetDepth());
}

TEST_F(vornCollideTest, StartUpFillsTheMatrixAndTheThingHooks)
{
    int reversed = -1;
    EXPECT_EQ(vornActor_CollideThing, vornCollide_GetPairHandler(VORNTHING_ACTOR, VORNTHING_PLAYER, &reversed));
    EXPECT_EQ(0, reversed);
    EXPECT_EQ(vornActor_CollideThing, vornCollide_GetPairHandler(VORNTHING_COG, VORNTHING_ACTOR, &reversed));
    EXPECT_EQ(1, reversed);
    EXPECT_EQ(vornCollide_BounceThings, vornCollide_GetPairHandler(VORNTHING_COG, VORNTHING_PLAYER, &reversed));
    EXPECT_EQ(1, reversed);
    EXPECT_EQ(vornCollide_ImpactThing, vornCollide_GetPairHandler(VORNTHING_PLAYER, VORNTHING_DEBRIS, &reversed));
    EXPECT_EQ(1, reversed);
    EXPECT_EQ(vornCollide_BounceThings, vornCollide_GetPairHandler(VORNTHING_DEBRIS, VORNTHING_DEBRIS, &reversed));
    EXPECT_EQ(0, reversed);
    EXPECT_EQ(nullptr, vornCollide_GetPairHandler(VORNTHING_COG, VORNTHING_COG, &reversed));
    EXPECT_EQ(nullptr, vornCollide_GetPairHandler(VORNTHING_TYPE_COUNT, VORNTHING_COG, &reversed));
    const vornThingHooks& hooks = vornWorld_GetHooks()->things;
    EXPECT_NE(nullptr, hooks.collideMove);
    EXPECT_EQ(vornCollide_FallDamage, hooks.fallDamage);
    EXPECT_NE(nullptr, hooks.traceToSector);
    EXPECT_EQ(vornPhysics_Tick, hooks.physicsTick);
    EXPECT_NE(nullptr, hooks.attachToFloor);
    EXPECT_NE(nullptr, hooks.readParam[VORNTHING_READ_PHYSICS]);
    EXPECT_EQ(0, vornCollide_Startup()); // already started
    vornPhysics_Shutdown();
    vornCollide_Shutdown();
    EXPECT_EQ(nullptr, vornWorld_GetHooks()->things.collideMove);
    EXPECT_EQ(nullptr, vornWorld_GetHooks()->things.physicsTick);
    EXPECT_EQ(nullptr, vornWorld_GetHooks()->things.readParam[VORNTHING_READ_PHYSICS]);
    EXPECT_EQ(1, vornCollide_Startup());
    EXPECT_EQ(1, vornPhysics_Startup());
}

// A second contact at distance 0 in one move is a crease: the second plane only stops what goes into it
// (factor 1, not the first contact's 1.0001), and what is left is then kept out of the first plane too,
// so that the body slides along the line where the planes meet. The planes here are not at right angles,
// where plain sliding on the second plane would still lead into the first.
TEST_F(vornCollideTest, ASecondContactAtTheSameSpotSlidesAlongTheCreaseOfTheTwoPlanes)
{
    Build(levelKit::Row(1));
    vornThing body = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    vornThing* t = Make(body, {2, 2, 1.5f}, 0);
    const tsVector3 first{0, 1, 0}, second{0.6f, 0.8f, 0};
    struct Case
    {
        float secondDistance;
        tsVector3 velocity, remaining; // after the second contact
    };
    const Case cases[] = {
        // Into both planes: only the part along the crease line (z) is left.
        {0.0f, {0, 0, 0.5f}, {0, 0, 0.05f}},
        // A second contact further on is a first contact of its own: a plain slide off the second plane.
        {0.1f, {1.60006f, -1.19992f, 0.5f}, {0.160006f, -0.119992f, 0.05f}},
    };
    for (const Case& c : cases)
    {
        const tsVector3 still{0, 0, 1};
        vornCollide_MoveThing(t, &still, 0.01f, 0); // a fresh move: no first contact yet
        t->physics.velocity = {0, -2, 0};
        t->moveRemaining = {0, -0.2f, 0};
        ASSERT_EQ(1, vornCollide_RespondToNormal(t, &first, 0.0f, 1));
        t->physics.velocity = {1, -2, 0.5f};
        t->moveRemaining = {0.1f, -0.2f, 0.05f};
        ASSERT_EQ(1, vornCollide_RespondToNormal(t, &second, c.secondDistance, 1));
        EXPECT_NEAR(c.velocity.x, t->physics.velocity.x, 1e-5f) << c.secondDistance;
        EXPECT_NEAR(c.velocity.y, t->physics.velocity.y, 1e-5f) << c.secondDistance;
        EXPECT_NEAR(c.velocity.z, t->physics.velocity.z, 1e-5f) << c.secondDistance;
        EXPECT_NEAR(c.remaining.x, t->moveRemaining.x, 1e-6f) << c.secondDistance;
        EXPECT_NEAR(c.remaining.y, t->moveRemaining.y, 1e-6f) << c.secondDistance;
        EXPECT_NEAR(c.remaining.z, t->moveRemaining.z, 1e-6f) << c.secondDistance;
    }
}

// A contact is kept only when the rest of the move goes into the plane: a move along it or away from
// it leaves velocity and move untouched and is not handled.
TEST_F(vornCollideTest, AContactIsKeptOnlyWhenTheMoveGoesIntoThePlane)
{
    Build(levelKit::Row(1));
    vornThing body = levelKit::Template(VORNTHING_DEBRIS, 0.2f);
    vornThing* t = Make(body, {2, 2, 1.5f}, 0);
    const tsVector3 up{0, 0, 1};
    struct Case
    {
        tsVector3 remaining;
        int handled;
    };
    for (const Case& c : {Case{{0.2f, 0, 0}, 0}, Case{{0, 0.1f, 0.05f}, 0}, Case{{0.2f, 0, -0.05f}, 1}})
    {
        const tsVector3 still{0, 0, 1};
        vornCollide_MoveThing(t, &still, 0.01f, 0); // a fresh move: no first contact yet
        t->physics.velocity = {2, 0, -1};
        t->moveRemaining = c.remaining;
        EXPECT_EQ(c.handled, vornCollide_RespondToNormal(t, &up, 0.1f, 1)) << c.remaining.z;
        if (!c.handled)
        {
            EXPECT_EQ(c.remaining.x, t->moveRemaining.x);
            EXPECT_EQ(c.remaining.z, t->moveRemaining.z);
            EXPECT_EQ(-1.0f, t->physics.velocity.z);
        }
    }
}

// A carrier that turns turns what rides on it, and a rider under physics must then find its floor's
// slope again: its aligned flag is cleared.
TEST_F(vornCollideTest, TurningACarrierMakesItsPhysicsRidersAlignAgain)
{
    Build(levelKit::Row(1));
    vornThing* carrier = Make(levelKit::Template(VORNTHING_DEBRIS, 0.2f), {2, 2, 1.0f}, 0);
    vornThing* rider = Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {2.5f, 2, 1.0f}, 0);
    vornThing_AttachToThing(rider, carrier);
    ASSERT_EQ(carrier, rider->attachedTo);
    rider->physics.flags |= VORNPHYS_ALIGNED;
    tsMatrix34 turned;
    const tsVector3 angles{0, 30, 0}, origin{};
    tsMatrix_BuildFromAnglesAndPos34(&turned, &angles, &origin);
    vornCollide_TransformAttachedThings(carrier, &turned);
    EXPECT_FALSE(rider->physics.flags & VORNPHYS_ALIGNED);
}

// A bouncing body whose frame adds gravity is hit part way along its move: only the share of the
// frame still to come (1 - hit distance / move length) of that gravity is taken back before the
// bounce, and the rest of the move is the new velocity over that same share of the frame.
TEST_F(vornCollideTest, ABounceTakesBackOnlyTheGravityOfTheFrameStillToCome)
{
    Build(levelKit::Row(1));
    vornThing* ball = Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {2, 2, 0.2f}, 0);
    ball->physics.flags |= VORNCOLLIDE_PHYS_BOUNCE;
    ball->physics.gravityChange = {0, 0, -0.2f};
    ball->physics.velocity = {0, 0, -2.0f};
    const float frame = vornTime_frameSeconds;
    vornTime_frameSeconds = 0.1f;
    const tsVector3 down{0, 0, -1};
    vornCollide_MoveThing(ball, &down, 0.2f, 0);
    vornTime_frameSeconds = frame;
    // Met the floor half way: -2 + 0.2 x 0.5 = -1.9, reflected by 1.9: 1.71 up, then 1.71 x 0.5 x 0.1.
    EXPECT_NEAR(1.71f, ball->physics.velocity.z, 1e-4f);
    EXPECT_NEAR(0.1f + 0.0855f, ball->position.z, 1e-4f);
}

// A move whose every pass is handled and leaves more to go is given four passes; then the mover stops
// dead where it is.
TEST_F(vornCollideTest, AMoveStopsDeadAfterFourHandledPasses)
{
    Build(levelKit::Row(1));
    vornThing* body = Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {2, 2, 0.5f}, 0);
    static int passes;
    passes = 0;
    vornCollide_SetSurfaceHandler(VORNTHING_DEBRIS,
                                  [](vornThing* t, vornSurface*, vornCollideHit*)
                                  {
                                      ++passes;
                                      t->moveRemaining = {0, 0, -0.05f};
                                      return 1;
                                  });
    body->physics.velocity = {0, 0, -3.0f};
    const tsVector3 down{0, 0, -1};
    vornCollide_MoveThing(body, &down, 1.0f, 0);
    vornCollide_SetSurfaceHandler(VORNTHING_DEBRIS, nullptr);
    EXPECT_EQ(4, passes);
    EXPECT_EQ(0.0f, body->physics.velocity.z);
}

// A script told that the mover entered a sector may move it (a teleport): that move ends the pass, and
// the rest of the move goes on from where the script put it. A move along any one axis counts.
TEST_F(vornCollideTest, AScriptThatMovesTheMoverAsItCrossesEndsThePass)
{
    static tsVector3 jump;
    const tsVector3 jumps[] = {{1.0f, 0, 0}, {0, 1.0f, 0}, {0, 0, 0.5f}, {0, 0, 0}};
    for (const tsVector3& j : jumps)
    {
        SCOPED_TRACE(std::to_string(j.x) + " " + std::to_string(j.y) + " " + std::to_string(j.z));
        std::vector<levelKit::Room> rooms = levelKit::Row(2);
        rooms[1].sectorFlags = VORNSECTOR_REPORTS;
        Build(rooms);
        vornWorldHooks hooks = *vornWorld_GetHooks();
        const vornWorldHooks saved = hooks;
        hooks.things.sectorMessage = [](int message, vornSector*, vornThing* t)
        {
            if (message == VORNTHING_MSG_ENTERED) vornThing_SetPosition(t, tsVector_Add(t->position, jump));
        };
        vornWorld_SetHooks(&hooks);
        jump = j;
        vornThing* ball = Make(levelKit::Template(VORNTHING_DEBRIS, 0.1f), {3.5f, 2, 1.5f}, 0);
        const float moved = vornCollide_MoveThing(ball, &east, 1.0f, 0);
        vornWorld_SetHooks(&saved);
        // Crossed at x = 4 half way along, put by the script at 4 + jump, then the other half.
        EXPECT_EQ(1, SectorOf(ball));
        EXPECT_NEAR(4.5f + j.x, ball->position.x, 1e-5f);
        EXPECT_NEAR(2.0f + j.y, ball->position.y, 1e-5f);
        EXPECT_NEAR(1.5f + j.z, ball->position.z, 1e-5f);
        EXPECT_NEAR(1.0f, moved, 1e-5f);
    }
}

// The collide box a level tool gives a box-shaped room only lets the search skip surfaces the sphere
// could not meet: bodies walking and balls bouncing through rooms with steps, a slope and openings end
// every frame exactly where they end without the boxes.
TEST_F(vornCollideTest, CollideBoxesChangeNoMove)
{
    std::vector<std::vector<tsVector3>> runs;
    for (const bool boxes : {false, true})
    {
        levelKit::Level level;
        level.rooms = levelKit::Row(4, 3.0f, 4.0f, 3.0f);
        level.rooms[1].floor0 = level.rooms[1].floor1 = 0.25f;
        level.rooms[2].floor0 = 0.25f; // a slope up to the last room's step
        level.rooms[2].floor1 = level.rooms[3].floor0 = level.rooms[3].floor1 = 0.5f;
        level.collideBoxes = boxes;
        Build(level);
        vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
        ball.physics.flags = VORNPHYS_GRAVITY | VORNPHYS_BOUNCE;
        ball.physics.mass = 1;
        std::vector<vornThing*> things;
        for (int i = 0; i < 12; ++i)
        {
            const float x = 0.5f + static_cast<float>(i), y = 0.5f + 0.25f * static_cast<float>(i % 12);
            const int room = static_cast<int>(x / 3.0f);
            vornThing* t = Make(i % 2 ? Body() : ball, {x, y, level.rooms[room].FloorAt(x) + 0.6f}, room);
            ASSERT_NE(nullptr, t);
            const float a = 0.37f * static_cast<float>(i);
            if (i % 2)
                t->physics.thrust = {3.0f * std::cos(a), 3.0f * std::sin(a), 0};
            else
                t->physics.velocity = {5.0f * std::cos(a), 5.0f * std::sin(a), 1.0f};
            things.push_back(t);
        }
        std::vector<tsVector3> track;
        for (int frame = 0; frame < 150; ++frame)
        {
            Run(20, 1);
            for (vornThing* t : things)
                track.push_back({t->position.x, t->position.y, t->position.z + 100.0f * static_cast<float>(t->sector->index)});
        }
        runs.push_back(track);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i / 12) + ", thing " + std::to_string(i % 12));
        ASSERT_EQ(runs[0][i].x, runs[1][i].x);
        ASSERT_EQ(runs[0][i].y, runs[1][i].y);
        ASSERT_EQ(runs[0][i].z, runs[1][i].z);
    }
}
