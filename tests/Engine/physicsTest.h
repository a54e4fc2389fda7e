/*
 * Gives each test a freshly started engine whose damage and message hooks write into lists the
 * test can read back. The constructor clears those lists before starting the modules, and the
 * destructor shuts the modules down in the reverse order. A test calls Build first, because Make
 * places things in a sector of the world it sets, then Run steps the frames. The lists are shared
 * by all fixtures, so they hold only what happened since the latest constructor ran.
 */
#pragma once
// Shared by the collision and physics tests: the world, thing, collision and physics modules started as
// the engine starts them, a generated level made current, things made from templates kept alive here,
// the frame loop of the thing update, and what damage, scripts and sounds were told.

#include "support/levelKit.h"
#include "support/testHost.h"

#include "vornCollide.h"
#include "vornIntersect.h"
#include "vornPhysics.h"
#include "vornTime.h"

#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace physicsTest
{
struct Damage
{
    vornThing* thing;
    vornThing* source;
    float amount;
    uint32_t damageClass;
};
// At namespace scope because the hooks that fill these are lambdas without captures, which can't
// reach fixture members.
inline std::vector<Damage> damage;
inline std::vector<std::string> heard;
// Run doesn't move this clock; it advances vornTime_gameTimeMs instead, so a test needing host
// time to pass changes it here.
inline uint32_t clockMs = 100000;

inline uint32_t Clock()
{
    return clockMs;
}
} // namespace physicsTest

class PhysicsTest : public ::testing::Test
{
protected:
    PhysicsTest()
    {
        physicsTest::damage.clear();
        physicsTest::heard.clear();
        physicsTest::clockMs = 100000;
        host.table.getTimeMs = physicsTest::Clock;
        vornMode_Clear();
        vornWorld_Startup();
        vornCollide_Startup();
        vornThing_Startup();
        vornPhysics_Startup();
        vornCollide_SetHooks(nullptr);
        // Starts from a copy of the hooks in force, so that those not replaced below stay as they
        // are.
        vornWorldHooks hooks = *vornWorld_GetHooks();
        // Records the amount as passed in, but answers 0 whatever it was.
        hooks.things.actorDamage = [](vornThing* t, vornThing* s, float amount, uint32_t c) -> float
        {
            physicsTest::damage.push_back({t, s, amount, c});
            return 0.0f;
        };
        // Message 3 on surface 5 is recorded as "surface3:5".
        hooks.things.surfaceMessage = [](int m, vornSurface* s, vornThing*)
        { physicsTest::heard.push_back("surface" + std::to_string(m) + ":" + std::to_string(s->index)); };
        hooks.things.thingMessage = [](int m, vornThing* t, vornThing*, float a, float) -> float
        {
            physicsTest::heard.push_back("thing" + std::to_string(m) + ":" + std::to_string(t->index));
            return a;
        };
        vornWorld_SetHooks(&hooks);
        vornTime_frameCounter = 1;
        vornTime_frameSeconds = 0.02f;
        vornTime_frameMs = 20;
    }

    ~PhysicsTest() override
    {
        vornPhysics_Shutdown();
        vornThing_Shutdown();
        vornCollide_Shutdown();
        vornWorld_Shutdown();
        vornMode_Clear();
    }

    vornWorld* Build(const levelKit::Level& level)
    {
        // Pointers into a previously built world, its sectors and things are stale from here on.
        vornWorld_Delete(vornWorld_current);
        world = level.Build();
        levelKit::MakeCurrent(world);
        return world;
    }

    vornWorld* Build(const std::vector<levelKit::Room>& rooms)
    {
        levelKit::Level level;
        level.rooms = rooms;
        return Build(level);
    }

    // A player-like body: a sphere of radius 0.2 standing 0.25 above its floor.
    static vornThing Body(uint32_t type = VORNTHING_PLAYER)
    {
        vornThing t = levelKit::Template(type, 0.2f);
        t.physics.flags = VORNPHYS_GRAVITY | VORNPHYS_USES_THRUST | VORNPHYS_FLOOR_SNAP | VORNPHYS_ALIGN_WORLD_UP;
        t.physics.mass = 2.0f;
        t.physics.height = 0.25f;
        t.physics.surfaceDrag = 3.0f;
        t.physics.staticDrag = 0.3f;
        t.physics.airDrag = 0.5f;
        t.physics.buoyancy = 0.5f;
        return t;
    }

    vornThing* Make(const vornThing& templ, tsVector3 position, int sector)
    {
        // A deque keeps earlier elements in place as it grows, so template addresses already
        // handed out stay valid.
        templates.push_back(templ);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        return vornThing_CreateFromTemplate(&templates.back(), &position, &identity, &world->sectors[sector], nullptr);
    }

    // Runs the thing update for frames of the given length, advancing the engine clock and frame counter.
    static void Run(uint32_t frameMs, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            vornTime_frameMs = frameMs;
            vornTime_frameSeconds = static_cast<float>(frameMs) * 0.001f;
            vornTime_gameTimeMs += frameMs;
            vornThing_TickAll(vornTime_frameSeconds, frameMs);
            // Stepped after the tick: from counter 1, Run(20, 5) ticks frames 1 to 5, leaves 6 and
            // adds 100 ms of game time.
            ++vornTime_frameCounter;
        }
    }

    // Classes must match exactly: damage recorded as 0x3 isn't counted for 0x1.
    static float Total(vornThing* thing, uint32_t damageClass)
    {
        float sum = 0.0f;
        for (const physicsTest::Damage& d : physicsTest::damage)
            if (d.thing == thing && d.damageClass == damageClass) sum += d.amount;
        return sum;
    }

    int SectorOf(const vornThing* thing) const { return thing->sector ? static_cast<int>(thing->sector->index) : -1; }

    // Members outlive the destructor's body, so the host and the templates still exist during the
    // module shutdowns.
    TestHost host;
    vornWorld* world = nullptr;
    std::deque<vornThing> templates;
};
