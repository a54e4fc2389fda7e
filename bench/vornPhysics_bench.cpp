// 200 physics things through a generated level of 50 sectors (steps, slopes and a water room, each with
// the collide box the level tool gives a box-shaped sector): half of
// them bouncing balls, half bodies walking on the floors by thrust, all of them given new throws and
// headings every half second so they keep moving. One iteration is one tick of the thing update with
// physics and the move with collision. The fair reference is the engine's physics step with a plain
// sweep of each sphere against its sector's surfaces; beside it the older plain loop integrating
// gravity and velocity with a flat floor and end walls. The figure to compare is ticks per second.

#include "support/levelKit.h"

#include "vornCollide.h"
#include "vornPhysics.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "stdCore.h"
#include "stdMemory.h"
#include "stdRandom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int SECTORS = 50;
constexpr int THINGS = 200;
constexpr float FRAME = 0.02f;

struct tPhysicsBench
{
    tHostServices host{};
    vornWorld* world = nullptr;
    std::vector<vornThing> templates;

    tPhysicsBench()
    {
        stdCore_InitHostServices(&host);
        stdCore_Startup(&host);
        stdMemory_Startup();
        vornMode_Clear();
        vornWorld_Startup();
        vornCollide_Startup();
        vornThing_Startup();
        vornPhysics_Startup();

        levelKit::Level level;
        level.rooms = levelKit::Row(SECTORS, 3.0f, 6.0f, 4.0f);
        for (int i = 0; i < SECTORS; ++i)
        {
            levelKit::Room& r = level.rooms[i];
            const float h = 0.25f * static_cast<float>(i % 4);
            r.floor0 = r.floor1 = h;
            if (i % 10 == 5) r.floor1 = 0.25f * static_cast<float>((i + 1) % 4); // a slope up to the next step
            if (i % 10 == 9) r.sectorFlags = VORNSECTOR_UNDERWATER;
        }
        for (int i = 1; i < SECTORS; ++i)
            if (i % 10 == 6) level.rooms[i].floor0 = level.rooms[i - 1].floor1;
        level.thingCapacity = THINGS + 8;
        level.collideBoxes = true; // as the level tool writes them
        world = level.Build();
        levelKit::MakeCurrent(world);

        heading.assign(world->thingCapacity, tsVector3{});
        templates.reserve(2);
        vornThing ball = levelKit::Template(VORNTHING_DEBRIS, 0.1f);
        ball.physics.flags = VORNPHYS_GRAVITY | VORNPHYS_BOUNCE;
        ball.physics.mass = 1;
        ball.physics.buoyancy = 0.5f;
        templates.push_back(ball);
        vornThing body = levelKit::Template(VORNTHING_ACTOR, 0.2f);
        body.physics.flags = VORNPHYS_GRAVITY | VORNPHYS_USES_THRUST | VORNPHYS_FLOOR_SNAP | VORNPHYS_ALIGN_WORLD_UP;
        body.physics.mass = 2;
        body.physics.height = 0.25f;
        body.physics.surfaceDrag = 3;
        body.physics.staticDrag = 0.3f;
        body.physics.airDrag = 0.5f;
        body.physics.buoyancy = 0.5f;
        templates.push_back(body);

        tRandomState random;
        stdRandom_SeedState(&random, 1234);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        for (int i = 0; i < THINGS; ++i)
        {
            const int room = i % SECTORS;
            const levelKit::Room& r = level.rooms[room];
            const float x = r.x0 + 0.5f + 2.0f * stdRandom_NextFloatState(&random);
            const tsVector3 at{x, 0.5f + 5.0f * stdRandom_NextFloatState(&random), r.FloorAt(x) + 1.0f};
            vornThing* t = vornThing_CreateFromTemplate(&templates[i % 2], &at, &identity, &world->sectors[room], nullptr);
            if (!t) continue;
            const float a = stdRandom_NextFloatState(&random) - 0.5f, b = stdRandom_NextFloatState(&random) - 0.5f;
            if (i % 2 == 0)
                t->physics.velocity = {8.0f * a, 8.0f * b, 2.0f};
            else
                t->physics.thrust = {6.0f * a, 6.0f * b, 0};
            heading[t->index] = t->physics.thrust;
        }
        vornTime_frameSeconds = FRAME;
        vornTime_frameMs = 20;
        stdRandom_SeedState(&kicks, 99);
    }

    // Every half second of game time each ball gets a new throw and each body a new heading, drawn
    // from one seeded sequence, so the things keep moving for as long as the benchmark runs and both
    // loops move the same things the same way.
    tRandomState kicks;
    int ticks = 0;
    void KeepMoving()
    {
        if (ticks++ % 25 != 0) return;
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
        {
            vornThing& t = world->things[i];
            if (t.type == VORNTHING_FREE) continue;
            const float a = stdRandom_NextFloatState(&kicks) - 0.5f, b = stdRandom_NextFloatState(&kicks) - 0.5f;
            if (t.type == VORNTHING_DEBRIS)
                t.physics.velocity = {8.0f * a, 8.0f * b, 2.0f};
            else
            {
                t.physics.thrust = {6.0f * a, 6.0f * b, 0};
                heading[i] = t.physics.thrust;
            }
        }
    }

    // Each body's present heading: its thrust, which the engine keeps while the body stands on a floor.
    std::vector<tsVector3> heading;

    void CountMoving(benchmark::State& state) const
    {
        int moving = 0;
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
        {
            const tsVector3& v = world->things[i].physics.velocity;
            moving += world->things[i].type != VORNTHING_FREE && v.x * v.x + v.y * v.y > 0.01f;
        }
        state.counters["moving"] = moving;
    }

    ~tPhysicsBench()
    {
        vornPhysics_Shutdown();
        vornThing_Shutdown();
        vornCollide_Shutdown();
        vornWorld_Shutdown();
        stdMemory_Shutdown();
        stdCore_Shutdown();
    }
};

void PhysicsTick(benchmark::State& state)
{
    tPhysicsBench bench;
    for (auto _ : state)
    {
        bench.KeepMoving();
        vornThing_TickAll(FRAME, 20);
        ++vornTime_frameCounter;
        benchmark::DoNotOptimize(bench.world->things[0].position);
    }
    int live = 0;
    for (uint32_t i = 0; i < bench.world->thingCapacity; ++i)
        live += bench.world->things[i].type != VORNTHING_FREE;
    state.counters["things"] = live;
    bench.CountMoving(state);
    state.counters["ticks/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PhysicsTick)->Unit(benchmark::kMicrosecond);

// The reference: the same 200 records, gravity and velocity integrated in a plain loop with a floor and
// two end walls as the only limits.
void PlainLoop(benchmark::State& state)
{
    tPhysicsBench bench;
    vornThing* things = bench.world->things;
    const uint32_t count = bench.world->thingCapacity;
    const float gravity = bench.world->gravity, end = 3.0f * SECTORS;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            vornThing& t = things[i];
            if (t.type == VORNTHING_FREE) continue;
            tsVector3& v = t.physics.velocity;
            v.z -= gravity * FRAME;
            t.position.x += v.x * FRAME;
            t.position.y += v.y * FRAME;
            t.position.z += v.z * FRAME;
            if (t.position.z < t.moveSize)
            {
                t.position.z = t.moveSize;
                v.z = -0.9f * v.z;
            }
            if (t.position.x < 0.0f || t.position.x > end) v.x = -v.x;
        }
        benchmark::DoNotOptimize(things[0].position);
    }
    state.counters["ticks/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

// Whether a point of a face's plane lies inside the face: on the same side of every edge.
bool InsideFace(const vornWorld* world, const tsFace& face, const tsVector3& point)
{
    int sides = 0;
    for (int32_t e = 0; e < face.vertexCount; ++e)
    {
        const tsVector3& a = world->vertices[face.vertexIndices[e]];
        const tsVector3& b = world->vertices[face.vertexIndices[(e + 1) % face.vertexCount]];
        const float side = tsVector_Dot(tsVector_Cross(tsVector_Sub(b, a), tsVector_Sub(point, a)), face.normal);
        sides |= side > 0.0f ? 1 : side < 0.0f ? 2 : 0;
    }
    return sides != 3;
}

// The fair reference: the engine's own physics step for every thing, then a plain sweep of its sphere
// along this frame's displacement through the surfaces of its sector, without a collision search: the
// first solid face the sphere reaches stops it there and the rest of the move slides along the face
// (velocity into it taken away); a passable adjoin its centre crosses inside the face hands it to the
// sector beyond. No thing-to-thing tests, no floor attachment, no messages; the bodies, which never
// stand, keep their heading's thrust, so they walk the whole time as the engine's do.
void PhysicsReferenceSweep(benchmark::State& state)
{
    tPhysicsBench bench;
    vornWorld* world = bench.world;
    for (auto _ : state)
    {
        bench.KeepMoving();
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
        {
            vornThing& t = world->things[i];
            if (t.type == VORNTHING_FREE || !t.sector) continue;
            // Never standing, a body would lose its thrust in the air: it keeps its heading as it
            // does on a floor, so that it walks the whole time.
            if (t.type != VORNTHING_DEBRIS) t.physics.thrust = bench.heading[i];
            vornPhysics_Tick(&t, FRAME);
            const tsVector3 from = t.position;
            tsVector3 move = t.physics.displacement;
            const float r = t.moveSize;
            float first = 1.0f;
            const vornSurface* hit = nullptr;
            vornSector* beyond = nullptr;
            for (uint32_t k = 0; k < t.sector->surfaceCount; ++k)
            {
                const vornSurface& surface = t.sector->firstSurface[k];
                const tsVector3& n = surface.face.normal;
                const tsVector3& v = world->vertices[surface.face.vertexIndices[0]];
                const float d0 = tsVector_Dot(tsVector_Sub(from, v), n);
                const float d1 = tsVector_Dot(tsVector_Sub(tsVector_Add(from, move), v), n);
                if (surface.adjoin && (surface.adjoin->flags & VORNADJOIN_PASSABLE))
                {
                    if (d0 >= 0.0f && d1 < 0.0f)
                    {
                        const tsVector3 at = tsVector_Add(from, tsVector_Scale(move, d0 / (d0 - d1)));
                        if (InsideFace(world, surface.face, at)) beyond = surface.adjoin->sector;
                    }
                }
                else if (d0 >= r && d1 < r)
                {
                    const float when = (d0 - r) / (d0 - d1);
                    const tsVector3 touch = tsVector_Sub(tsVector_Add(from, tsVector_Scale(move, when)), tsVector_Scale(n, r));
                    if (when < first && InsideFace(world, surface.face, touch))
                    {
                        first = when;
                        hit = &surface;
                    }
                }
            }
            if (hit)
            {
                const tsVector3& n = hit->face.normal;
                const tsVector3 rest = tsVector_Scale(move, 1.0f - first);
                move = tsVector_Add(tsVector_Scale(move, first), tsVector_Sub(rest, tsVector_Scale(n, tsVector_Dot(rest, n))));
                const float into = tsVector_Dot(t.physics.velocity, n);
                if (into < 0.0f) t.physics.velocity = tsVector_Sub(t.physics.velocity, tsVector_Scale(n, into));
            }
            t.position = tsVector_Add(from, move);
            if (beyond) t.sector = beyond;
        }
        benchmark::DoNotOptimize(world->things[0].position);
    }
    bench.CountMoving(state);
    state.counters["ticks/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PhysicsReferenceSweep)->Unit(benchmark::kMicrosecond);
} // namespace
