// 200 physics things through a generated level of 50 sectors (steps, slopes and a water room): half of
// them bouncing balls, half bodies walking on the floors by thrust. One iteration is one tick of the
// thing update with physics and the move with collision. The reference is a plain loop over the same
// 200 things integrating gravity and velocity with a flat floor and end walls, without any collision
// search; the figure to compare is ticks per second.

#include "support/levelKit.h"

#include "vornCollide.h"
#include "vornPhysics.h"
#include "vornTime.h"

#include "vornMode.h"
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
        world = level.Build();
        levelKit::MakeCurrent(world);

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
        }
        vornTime_frameSeconds = FRAME;
        vornTime_frameMs = 20;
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
        vornThing_TickAll(FRAME, 20);
        ++vornTime_frameCounter;
        benchmark::DoNotOptimize(bench.world->things[0].position);
    }
    int live = 0;
    for (uint32_t i = 0; i < bench.world->thingCapacity; ++i)
        live += bench.world->things[i].type != VORNTHING_FREE;
    state.counters["things"] = live;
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
} // namespace
