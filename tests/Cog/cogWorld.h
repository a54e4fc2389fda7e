#pragma once
// Scripts running as the engine runs them: a started world module, timed tasks and script core, a
// static and a level world whose script and instance arrays the test fills from source texts, a few
// sectors and surfaces, stand-in things behind the hook table, and the console output captured.

#include "cogTest.h"

#include "vornCog.h"
#include "vornCogVM.h"
#include "vornMode.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornTime.h"
#include "vornTimedTask.h"
#include "vornWorld.h"

#include <string>

// What the hooks show of a thing; the script core sees only the pointer.
struct FakeThing
{
    // Equals the slot in things, so the number getObject is asked for and the one thingIndex
    // answers agree.
    int32_t index;
    uint32_t signature;
    int32_t type; // 0 free
    uint32_t flags;
    vornCogInstance* classCog;
    vornCogThingTimers timers;
};

class CogWorldTest : public CogTest
{
protected:
    static constexpr int THINGS = 8;
    static constexpr int SECTORS = 3;
    static inline FakeThing things[THINGS];
    static inline std::string console;
    vornWorld* staticWorld = nullptr;
    vornWorld* level = nullptr;

    // The result points at a FakeThing and not at an engine thing, so only the hooks may look
    // inside it, after casting it back.
    static vornThing* AsThing(FakeThing* thing) { return reinterpret_cast<vornThing*>(thing); }
    static const FakeThing* Fake(const vornThing* thing) { return reinterpret_cast<const FakeThing*>(thing); }

    void SetUp() override
    {
        CogTest::SetUp();
        // Stops the script core first, so that vornCog_Startup below begins from a stopped state
        // after the worlds and timed tasks are up.
        vornCog_Shutdown();
        ASSERT_TRUE(vornWorld_Startup());
        vornTimedTask_Startup();
        ASSERT_TRUE(vornCog_Startup());
        vornMode_Clear();
        // Frames counts on from this time: three steps of the default length end at 1030.
        vornTime_Set(1000);
        console.clear();
        // Each slot starts in use, since type 10 is not 0; slot 3 gets signature 103. A test frees
        // a slot by setting its type to 0.
        for (int i = 0; i < THINGS; ++i)
            things[i] = {i, 100u + static_cast<uint32_t>(i), 10, 0, nullptr, {}};
        vornCogHooks hooks{};
        hooks.consolePrint = [](const char* text) { console += text; };
        hooks.getObject = [](int32_t kind, int32_t index) -> void*
        {
            // Other kinds, an index of -1 or 8, and a freed slot all resolve to null.
            if (kind != VORNCOG_KIND_THING || index < 0 || index >= THINGS || things[index].type == 0) return nullptr;
            return &things[index];
        };
        hooks.thingIndex = [](const vornThing* t) { return Fake(t)->index; };
        hooks.thingSignature = [](const vornThing* t) { return Fake(t)->signature; };
        hooks.thingType = [](const vornThing* t) { return Fake(t)->type; };
        hooks.thingClassCog = [](const vornThing* t) { return Fake(t)->classCog; };
        hooks.markThingLinked = [](vornThing* t) { reinterpret_cast<FakeThing*>(t)->flags |= VORNCOG_THING_LINKED; };
        hooks.getThingTimers = [](const vornThing* t, vornCogThingTimers* out) { *out = Fake(t)->timers; };
        hooks.setThingTimers = [](vornThing* t, const vornCogThingTimers* in)
        { reinterpret_cast<FakeThing*>(t)->timers = *in; };
        vornCog_SetHooks(&hooks);

        staticWorld = NewWorld(true, 8);
        level = NewWorld(false, 32);
        vornWorld_static = staticWorld;
        vornWorld_current = level;
        vornWorld_loading = level;
        level->sectorCount = SECTORS;
        level->sectors = static_cast<vornSector*>(vornWorld_AllocArray(SECTORS, sizeof(vornSector)));
        level->surfaceCount = SECTORS;
        level->surfaces = static_cast<vornSurface*>(vornWorld_AllocArray(SECTORS, sizeof(vornSurface)));
        // Pairs them one to one: surface 2 belongs to sector 2.
        for (uint32_t i = 0; i < SECTORS; ++i)
        {
            level->sectors[i].index = i;
            level->surfaces[i].index = i;
            level->surfaces[i].sector = &level->sectors[i];
        }
    }

    void TearDown() override
    {
        // The scripts close while both worlds and the hooks still exist; the hooks go only after
        // the worlds are deleted.
        vornCog_Close();
        vornWorld_Delete(level);
        vornWorld_Delete(staticWorld);
        vornCog_SetHooks(nullptr);
        CogTest::TearDown();
        vornTimedTask_Shutdown();
        vornWorld_Shutdown();
    }

    // Sets the capacities only; the script and instance counts stay as vornWorld_New left them.
    static vornWorld* NewWorld(bool isStatic, uint32_t capacity)
    {
        vornWorld* world = vornWorld_New();
        if (isStatic) world->flags |= VORNWORLD_STATIC;
        world->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(capacity, sizeof(vornCogScript)));
        world->scriptCapacity = capacity;
        world->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(capacity, sizeof(vornCogInstance)));
        world->instanceCapacity = capacity;
        return world;
    }

    // Empties the level's scripts and instances.
    void ResetLevel()
    {
        // The arrays are replaced, so instance pointers that Make returned for the level earlier
        // must not be used after this.
        vornCog_FreeWorld(level);
        level->scripts = static_cast<vornCogScript*>(vornWorld_AllocArray(32, sizeof(vornCogScript)));
        level->scriptCapacity = 32;
        level->instances = static_cast<vornCogInstance*>(vornWorld_AllocArray(32, sizeof(vornCogInstance)));
        level->instanceCapacity = 32;
    }

    // An instance of the source text in the given world (the level by default), compiled under name.
    vornCogInstance* Make(const std::string& source, const std::string& name, vornWorld* world = nullptr)
    {
        // The new instance goes to the loading world, which is set back to the level afterwards so
        // that one static script does not divert later ones.
        vornWorld_loading = world ? world : level;
        vornCogInstance* instance = vornCog_CreateInstanceFromPath(WriteFile(name, source).c_str());
        vornWorld_loading = level;
        return instance;
    }

    // Console output and error text since the last call.
    static std::string Take()
    {
        std::string text = console;
        console.clear();
        return text;
    }

    // The clock moves before the timed tasks and the scripts tick, so both see the new time.
    // Frames(3, 50) passes 150 ms in three ticks, which is not the same as one tick of 150 ms.
    static void Frames(int count, uint32_t ms = 10)
    {
        for (int i = 0; i < count; ++i)
        {
            vornTime_Set(vornTime_gameTimeMs + ms);
            vornTimedTask_Tick();
            vornCog_Tick();
        }
    }
};
