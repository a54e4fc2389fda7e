// Physics things through a generated level of box-shaped sectors in a row (steps, slopes and a water
// room, each with the collide box the level tool gives a box-shaped sector), at five sizes given as
// things/sectors: 200/50, 800/200 and 3200/800 keep four things to a sector, 800/50 and 3200/50 crowd
// them. Half of them are bouncing balls, half bodies walking on the floors by thrust, all given new
// throws and headings every half second so they keep moving. One iteration is one tick of the thing
// update with physics and the move with collision; the figure to compare is the time a tick (and
// per thing, the counter "us/thing").
//
// Beside the engine, in the same run:
// - PhysicsReferenceSameWork, the plain reference of the same work: the engine's physics step, then for
//   each thing up to four passes of a sweep of its sphere against the solid surfaces of its sector and
//   of every sector whose opening the sphere reaches, and against every other thing in those sectors
//   and in their neighbours, the nearest hit taken with the engine's bounce and slide; the thing
//   relinked to the sector that holds it (or put back when none does); the floor probe that attaches
//   the floor-snapping and attached bodies. Written the plainest way: full loops over every sector's
//   surfaces and things, no bounds and no early rejection.
// - PhysicsReferenceSweep, the floor of the cost: the physics step with one sweep against the thing's
//   own sector's surfaces, no things, no floor probe, no point-in-sector check, one slide never tested
//   again, no relinking (about a third of the work).
// - PlainLoop: gravity and velocity integrated with a flat floor and end walls.

#include "support/levelKit.h"

#include "vornCollide.h"
#include "vornIntersect.h"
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

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float FRAME = 0.02f;
constexpr float ROOM_LENGTH = 3.0f;

struct tPhysicsBench
{
    tHostServices host{};
    vornWorld* world = nullptr;
    std::vector<vornThing> templates;

    int sectorCount;
    int thingCount;

    tPhysicsBench(int things, int sectors) : sectorCount(sectors), thingCount(things)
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
        level.rooms = levelKit::Row(sectors, ROOM_LENGTH, 6.0f, 4.0f);
        for (int i = 0; i < sectors; ++i)
        {
            levelKit::Room& r = level.rooms[i];
            const float h = 0.25f * static_cast<float>(i % 4);
            r.floor0 = r.floor1 = h;
            if (i % 10 == 5) r.floor1 = 0.25f * static_cast<float>((i + 1) % 4); // a slope up to the next step
            if (i % 10 == 9) r.sectorFlags = VORNSECTOR_UNDERWATER;
        }
        for (int i = 1; i < sectors; ++i)
            if (i % 10 == 6) level.rooms[i].floor0 = level.rooms[i - 1].floor1;
        level.thingCapacity = static_cast<uint32_t>(things) + 8;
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
        for (int i = 0; i < things; ++i)
        {
            const int room = i % sectors;
            const levelKit::Room& r = level.rooms[room];
            const float x = r.x0 + 0.5f + 2.0f * stdRandom_NextFloatState(&random);
            const tsVector3 at{x, 0.5f + 5.0f * stdRandom_NextFloatState(&random), r.FloorAt(x) + 1.0f};
            vornThing* t = Make(&templates[i % 2], at, identity, &world->sectors[room]);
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

    // A thing made as the game makes one; past the game's limit of things (its free list) the benchmark
    // places its own in the next slots of its larger array, made from the template the same way.
    uint32_t nextOwnSlot = 0;
    uint32_t made = 0;
    vornThing* Make(vornThing* templ, const tsVector3& at, const tsMatrix34& identity, vornSector* sector)
    {
        // The free list hands out the game's number of slots; past them a creation would reclaim the
        // slots of short-lived things instead.
        if (made++ < VORNTHING_MAX) return vornThing_CreateFromTemplate(templ, &at, &identity, sector, nullptr);
        while (nextOwnSlot < world->thingCapacity && world->things[nextOwnSlot].type != VORNTHING_FREE) ++nextOwnSlot;
        if (nextOwnSlot >= world->thingCapacity) return nullptr;
        vornThing* t = &world->things[nextOwnSlot++];
        if (!vornThing_CopyTemplate(t, templ)) return nullptr;
        t->signature = nextOwnSlot;
        vornThing_SetPosOrient(t, &at, &identity);
        vornThing_EnterSector(t, sector, 1, 1);
        world->highestThing = std::max(world->highestThing, static_cast<int32_t>(t->index));
        return t;
    }

    // Every half second of game time each ball gets a new throw and each body a new heading, drawn
    // from one seeded sequence, so the things keep moving for as long as the benchmark runs and both
    // loops move the same things the same way.
    tRandomState kicks;
    int ticks = 0;
    void KeepMoving()
    {
        if (ticks == 100) stateAt100 = Digest();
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

    // What the run left: things moving along the floors, bodies attached, and the time per thing.
    void Report(benchmark::State& state) const
    {
        int live = 0, moving = 0, attached = 0;
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
        {
            const vornThing& t = world->things[i];
            if (t.type == VORNTHING_FREE) continue;
            ++live;
            moving += t.physics.velocity.x * t.physics.velocity.x + t.physics.velocity.y * t.physics.velocity.y > 0.01f;
            attached += t.type == VORNTHING_ACTOR && t.attachFlags != 0;
        }
        state.counters["things"] = live;
        state.counters["state@100"] = stateAt100;
        state.counters["moving"] = moving;
        state.counters["attached"] = attached;
        state.counters["s/thing"] =
            benchmark::Counter(live, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    // A digest of the state after the first 100 ticks (every thing's place, velocity, sector and
    // attachment, bit for bit), 24 bits so that the counter shows it whole (0 for a run of fewer ticks):
    // a change of the engine that keeps its rules leaves it the same.
    double stateAt100 = 0.0;
    double Digest() const
    {
        uint32_t digest = 2166136261u;
        auto mix = [&digest](const void* data, size_t size)
        {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < size; ++i)
                digest = (digest ^ bytes[i]) * 16777619u;
        };
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
        {
            const vornThing& t = world->things[i];
            if (t.type == VORNTHING_FREE) continue;
            const uint32_t sector = t.sector ? t.sector->index : 0xFFFFFFFFu;
            mix(&t.position, sizeof t.position);
            mix(&t.physics.velocity, sizeof t.physics.velocity);
            mix(&sector, sizeof sector);
            mix(&t.attachFlags, sizeof t.attachFlags);
        }
        return static_cast<double>((digest ^ (digest >> 24)) & 0xFFFFFFu);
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


void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"things", "sectors"});
    for (const auto& [things, sectors] : {std::pair{200, 50}, std::pair{800, 200}, std::pair{3200, 800},
                                          std::pair{800, 50}, std::pair{3200, 50}})
        b->Args({things, sectors});
    b->Unit(benchmark::kMicrosecond);
}

void PhysicsTick(benchmark::State& state)
{
    tPhysicsBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        bench.KeepMoving();
        vornThing_TickAll(FRAME, 20);
        ++vornTime_frameCounter;
        benchmark::DoNotOptimize(bench.world->things[0].position);
    }
    bench.Report(state);
}
BENCHMARK(PhysicsTick)->Apply(Sizes);

// The plain same-work reference (see the top of the file).
class tSameWork
{
public:
    explicit tSameWork(vornWorld* world) : world(world) {}

    void Tick(vornThing& t)
    {
        if (t.type == VORNTHING_FREE || !t.sector || t.moveType != VORNTHING_MOVE_PHYSICS) return;
        vornPhysics_Tick(&t, FRAME);
        Move(t);
    }

private:
    struct tHit
    {
        float distance;
        vornSurface* surface; // a solid surface, or
        vornThing* thing;     // another thing
        tsVector3 normal;
    };

    vornWorld* world;
    std::vector<vornSector*> reached; // the sectors the sphere reaches, its own first
    std::vector<vornSector*> near;    // those and their neighbours: the things tested
    bool firstContact = false;
    tsVector3 firstNormal{};

    static bool In(const std::vector<vornSector*>& list, const vornSector* sector)
    {
        for (const vornSector* s : list)
            if (s == sector) return true;
        return false;
    }

    static bool Open(const vornSurface& surface)
    {
        return surface.adjoin && (surface.adjoin->flags & VORNADJOIN_PASSABLE) && surface.adjoin->sector;
    }

    // Every sector whose opening the swept sphere reaches, then their neighbours for the things.
    void Reach(const vornThing& t, const tsVector3& from, const tsVector3& dir, float dist)
    {
        reached.assign(1, t.sector);
        for (size_t i = 0; i < reached.size(); ++i)
            for (uint32_t k = 0; k < reached[i]->surfaceCount; ++k)
            {
                vornSurface& surface = reached[i]->firstSurface[k];
                if (!Open(surface)) continue;
                float d = 0.0f;
                if (vornIntersect_SweepFaceEdges(&from, &dir, dist, t.moveSize, &surface.face, world->vertices, &d, 0) &&
                    !In(reached, surface.adjoin->sector))
                    reached.push_back(surface.adjoin->sector);
            }
        near = reached;
        for (size_t i = 0; i < reached.size(); ++i)
            for (uint32_t k = 0; k < reached[i]->surfaceCount; ++k)
            {
                const vornSurface& surface = reached[i]->firstSurface[k];
                if (Open(surface) && !In(near, surface.adjoin->sector)) near.push_back(surface.adjoin->sector);
            }
    }

    bool Nearest(vornThing& t, const tsVector3& from, const tsVector3& dir, float dist, tHit* best)
    {
        bool found = false;
        for (vornSector* sector : reached)
            for (uint32_t k = 0; k < sector->surfaceCount; ++k)
            {
                vornSurface& surface = sector->firstSurface[k];
                if (Open(surface) || !(surface.flags & VORNSURFACE_SOLID)) continue;
                float d = 0.0f;
                tsVector3 n{};
                if (!vornIntersect_SweepFace(&from, &dir, dist, t.moveSize, &surface.face, world->vertices, &d, &n, 0))
                    continue;
                if (!(tsVector_Dot(dir, n) < 0.0f) || (found && !(d < best->distance))) continue;
                *best = {d, &surface, nullptr, n};
                found = true;
            }
        for (vornSector* sector : near)
            for (vornThing* o = sector->firstThing; o; o = o->nextInSector)
            {
                if (o == &t || o->collideType == 0) continue;
                float d = 0.0f;
                if (!vornIntersect_SweepSphere(&from, &dir, dist, t.moveSize, &o->position, o->collideSize, &d, 0, 0))
                    continue;
                if (found && !(d < best->distance)) continue;
                tsVector3 n = tsVector_Sub(tsVector_Add(from, tsVector_Scale(dir, d)), o->position);
                const float length = tsVector_Length(n);
                n = length > 0.0f ? tsVector_Scale(n, 1.0f / length) : tsVector_Scale(dir, -1.0f);
                *best = {d, nullptr, o, n};
                found = true;
            }
        return found;
    }

    // The engine's bounce (1.9 of the speed into the plane) and slide (all of it), the crease of two
    // planes met at one place.
    void Respond(vornThing& t, const tsVector3& n, float distance)
    {
        const float p = -tsVector_Dot(t.moveRemaining, n);
        if (!(p > VORNINTERSECT_EPSILON)) return;
        vornThingPhysics& body = t.physics;
        const float k = (body.flags & VORNPHYS_BOUNCE) ? 1.9f : 1.0001f;
        if (distance != 0.0f || !firstContact)
        {
            firstContact = true;
            firstNormal = n;
            const float v = -tsVector_Dot(body.velocity, n);
            if (v > 0.0f) body.velocity = tsVector_Add(body.velocity, tsVector_Scale(n, k * v));
            t.moveRemaining = tsVector_Add(t.moveRemaining, tsVector_Scale(n, k * p));
            return;
        }
        t.moveRemaining = tsVector_Add(t.moveRemaining, tsVector_Scale(n, p));
        const float v = -tsVector_Dot(body.velocity, n);
        if (v > 0.0f) body.velocity = tsVector_Add(body.velocity, tsVector_Scale(n, v));
        tsVector3 crease = tsVector_Sub(firstNormal, tsVector_Scale(n, tsVector_Dot(firstNormal, n)));
        tsVector_Normalize3(&crease);
        firstNormal = crease;
        const float w = -tsVector_Dot(body.velocity, crease);
        if (w > 0.0f) body.velocity = tsVector_Add(body.velocity, tsVector_Scale(crease, w));
        const float u = -tsVector_Dot(t.moveRemaining, crease);
        if (u > 0.0f) t.moveRemaining = tsVector_Add(t.moveRemaining, tsVector_Scale(crease, u));
    }

    // Two bodies with mass exchange the engine's impulse along the normal before the mover bounces.
    static void Exchange(vornThing& m, vornThing& o, const tsVector3& n)
    {
        if (o.moveType != VORNTHING_MOVE_PHYSICS || !(m.physics.mass > 0.0f) || !(o.physics.mass > 0.0f)) return;
        float r = tsVector_Dot(tsVector_Sub(o.physics.velocity, m.physics.velocity), n);
        if (!(r > 0.0f)) return;
        if (!(m.physics.flags & VORNPHYS_BOUNCE)) r *= 0.5f;
        if (!(o.physics.flags & VORNPHYS_BOUNCE)) r *= 0.5f;
        const float j = 2.0f * m.physics.mass * o.physics.mass / (m.physics.mass + o.physics.mass);
        m.physics.velocity = tsVector_Add(m.physics.velocity, tsVector_Scale(n, r * j / m.physics.mass));
        o.physics.velocity = tsVector_Sub(o.physics.velocity, tsVector_Scale(n, r * j / o.physics.mass));
    }

    void Move(vornThing& t)
    {
        const tsVector3 d = t.physics.displacement;
        float dist = tsVector_Length(d);
        if (!(dist > 0.0f)) return;
        tsVector3 dir = tsVector_Scale(d, 1.0f / dist);
        const tsVector3 startPos = t.position;
        vornSector* const startSector = t.sector;
        firstContact = false;
        float total = 0.0f;
        for (int pass = 0; pass < VORNCOLLIDE_MAX_PASSES && dist > 0.0f; ++pass)
        {
            const tsVector3 from = t.position;
            Reach(t, from, dir, dist);
            tHit hit{};
            if (!Nearest(t, from, dir, dist, &hit))
            {
                t.position = tsVector_Add(from, tsVector_Scale(dir, dist));
                total += dist;
                break;
            }
            t.position = tsVector_Add(from, tsVector_Scale(dir, hit.distance));
            total += hit.distance;
            t.moveRemaining = tsVector_Scale(dir, dist - hit.distance);
            float share = -1.0f;
            if ((t.physics.flags & VORNPHYS_BOUNCE) && vornIntersect_NonZero(t.physics.gravityChange))
            {
                share = 1.0f - hit.distance / dist;
                t.physics.velocity = tsVector_Sub(t.physics.velocity, tsVector_Scale(t.physics.gravityChange, share));
            }
            if (hit.thing) Exchange(t, *hit.thing, hit.normal);
            Respond(t, hit.normal, hit.distance);
            if (share >= 0.0f) t.moveRemaining = tsVector_Scale(t.physics.velocity, share * FRAME);
            const float left = tsVector_Length(t.moveRemaining);
            dist = left > VORNINTERSECT_EPSILON ? left : 0.0f;
            if (dist > 0.0f) dir = tsVector_Scale(t.moveRemaining, 1.0f / left);
        }
        t.moveRemaining = tsVector3{};

        // Relinked to the sector among those reached that holds the centre, or put back.
        vornSector* holder = nullptr;
        for (vornSector* sector : reached)
            if (!holder && vornIntersect_PointInSector(&t.position, 0.0f, sector)) holder = sector;
        if (!holder)
        {
            t.position = startPos;
            holder = startSector;
        }
        vornThing_PlaceChanged(&t);
        vornThing_MoveToSector(&t, holder, 0);

        // The floor probe: a floor-snapping or attached body looks for the floor below within its
        // reach, the nearest floor surface of its sector, and stands on it or lets go.
        const bool snap = (t.physics.flags & VORNPHYS_FLOOR_SNAP) && t.physics.velocity.z >= -2.0f &&
                          t.physics.velocity.z <= 0.2f;
        if (total == 0.0f || (!t.attachFlags && !snap) || (t.sector->flags & VORNSECTOR_UNDERWATER)) return;
        const tsVector3 down{0.0f, 0.0f, -1.0f};
        const float reach = t.attachFlags ? t.moveSize * 2.0f : t.moveSize + 0.005f;
        vornSurface* floor = nullptr;
        float nearest = reach;
        for (uint32_t k = 0; k < t.sector->surfaceCount; ++k)
        {
            vornSurface& surface = t.sector->firstSurface[k];
            if (Open(surface) || (surface.flags & (VORNSURFACE_FLOOR | VORNSURFACE_SOLID)) !=
                                     (VORNSURFACE_FLOOR | VORNSURFACE_SOLID))
                continue;
            float h = 0.0f;
            if (vornIntersect_SweepFace(&t.position, &down, reach, 0.0f, &surface.face, world->vertices, &h, nullptr, 0) &&
                h <= nearest)
            {
                nearest = h;
                floor = &surface;
            }
        }
        if (floor)
            vornThing_AttachToSurface(&t, floor, 0);
        else if (t.attachFlags)
            vornThing_Detach(&t);
    }
};

void PhysicsReferenceSameWork(benchmark::State& state)
{
    tPhysicsBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    vornWorld* world = bench.world;
    tSameWork reference(world);
    for (auto _ : state)
    {
        bench.KeepMoving();
        for (uint32_t i = 0; i < world->thingCapacity; ++i)
            reference.Tick(world->things[i]);
        ++vornTime_frameCounter;
        benchmark::DoNotOptimize(world->things[0].position);
    }
    bench.Report(state);
}
BENCHMARK(PhysicsReferenceSameWork)->Apply(Sizes);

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

// The floor of the cost: the engine's own physics step for every thing, then a plain sweep of its
// sphere along this frame's displacement through the surfaces of its sector, without a collision
// search: the first solid face the sphere reaches stops it there and the rest of the move slides along
// the face (velocity into it taken away); a passable adjoin its centre crosses inside the face hands it
// to the sector beyond. No thing-to-thing tests, no floor attachment, no messages; the bodies, which
// never stand, keep their heading's thrust, so they walk the whole time as the engine's do.
void PhysicsReferenceSweep(benchmark::State& state)
{
    tPhysicsBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
    bench.Report(state);
}
BENCHMARK(PhysicsReferenceSweep)->Apply(Sizes);

// Gravity and velocity integrated in a plain loop over the same records, a floor and two end walls as
// the only limits.
void PlainLoop(benchmark::State& state)
{
    tPhysicsBench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    vornThing* things = bench.world->things;
    const uint32_t count = bench.world->thingCapacity;
    const float gravity = bench.world->gravity, end = ROOM_LENGTH * static_cast<float>(bench.sectorCount);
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
    state.counters["s/thing"] = benchmark::Counter(bench.thingCount, benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}
BENCHMARK(PlainLoop)->Apply(Sizes);
} // namespace
