#pragma once
// Shared by the AI tests: the real engine started from its one module table, a generated level made
// current with the AI's per-level opens, AI classes built in memory or written as .ai files into the
// scratch game folder, and actors made from templates.

#include "Engine/engineKit.h"
#include "support/levelKit.h"

#include "vornAI.h"
#include "vornAIAlert.h"
#include "vornAIClass.h"

#include "vornTime.h"
#include "vornTimedTask.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <deque>
#include <string>
#include <vector>

class AITest : public EngineTest
{
protected:
    AITest() { StartEngine(); }

    ~AITest() override
    {
        vornAIAlert_Close();
        vornAI_Close();
        vornWorld_Delete(vornWorld_current);
        vornWorld_current = nullptr;
    }

    vornWorld* Build(const levelKit::Level& level)
    {
        world = level.Build();
        levelKit::MakeCurrent(world);
        vornAI_Open();
        EXPECT_EQ(1, vornAIAlert_Open());
        return world;
    }

    vornWorld* Build(int rooms)
    {
        levelKit::Level level;
        level.rooms = levelKit::Row(rooms);
        level.thingCapacity = 300;
        return Build(level);
    }

    // An actor standing in a sector of the level, driven by the class.
    vornThing* Actor(vornAIClassRecord* aiClass, tsVector3 position, int sector = 0)
    {
        vornThing t = levelKit::Template(VORNTHING_ACTOR, 0.2f);
        t.controlType = VORNTHING_CONTROL_AI;
        t.aiClass = aiClass;
        t.actor.health = t.actor.maxHealth = 50.0f;
        t.actor.maxThrust = 2.0f;
        t.actor.maxRotThrust = 90.0f;
        t.actor.minHeadPitch = -80.0f;
        t.actor.maxHeadPitch = 80.0f;
        t.physics.flags = 0;
        templates.push_back(t);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        return vornThing_CreateFromTemplate(&templates.back(), &position, &identity, &world->sectors[sector], nullptr);
    }

    vornThing* Player(tsVector3 position, int sector = 0)
    {
        templates.push_back(levelKit::Player());
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        return vornThing_CreateFromTemplate(&templates.back(), &position, &identity, &world->sectors[sector], nullptr);
    }

    // A class of the given instincts, kept by the test.
    vornAIClassRecord* Class(std::vector<const char*> instinctNames = {})
    {
        classes.emplace_back();
        vornAIClassRecord& c = classes.back();
        std::snprintf(c.name, sizeof c.name, "test%zu.ai", classes.size());
        c.sightDistance = VORNAICLASS_DEFAULT_SIGHT;
        c.maxStep = VORNAICLASS_DEFAULT_MAXSTEP;
        c.accuracy = 1.0f;
        for (const char* name : instinctNames)
        {
            const vornAIInstinct* entry = vornAI_FindInstinct(name);
            EXPECT_NE(nullptr, entry) << name;
            if (!entry) continue;
            vornAIClassInstinct& ci = c.instincts[c.instinctCount++];
            ci.runMask = entry->runMask;
            ci.excludeMask = entry->excludeMask;
            ci.eventMask = entry->eventMask;
            ci.handler = entry->handler;
        }
        return &c;
    }

    void WriteClass(const std::string& name, const std::string& text) { folder.Write("misc/ai/" + name, text); }

    // Loads the class as the world loader would, into an array of `capacity` records of the level.
    vornAIClassRecord* LoadClass(const std::string& name, uint32_t capacity = 8)
    {
        if (!world->aiClasses)
        {
            world->aiClasses = static_cast<vornAIClassRecord*>(vornWorld_AllocArray(capacity, sizeof(vornAIClassRecord)));
            world->aiClassCapacity = capacity;
        }
        vornWorld_loading = world;
        vornAIClassRecord* record = vornAIClass_Load(name.c_str());
        vornWorld_loading = nullptr;
        return record;
    }

    vornWorld* world = nullptr;
    std::deque<vornThing> templates;
    std::deque<vornAIClassRecord> classes;
};
