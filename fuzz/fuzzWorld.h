#pragma once
// The check the targets that feed a world run after each input: the world still holds together. Every
// thing in use stands in one of the level's sectors and is listed there once, and no sector lists a
// freed thing. A broken world stops the run with what broke, under the target's name.

#include "vornSector.h"
#include "vornThing.h"
#include "vornWorld.h"

#include <cstdio>
#include <cstdlib>

inline void FuzzWorld_Check(bool ok, const char* target, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline void FuzzWorld_CheckThings(const vornWorld* world, const char* target)
{
    for (uint32_t i = 0; i < world->thingCapacity; ++i)
    {
        const vornThing* thing = &world->things[i];
        if (thing->type == VORNTHING_FREE) continue;
        FuzzWorld_Check(thing->sector && thing->sector >= world->sectors &&
                            thing->sector < world->sectors + world->sectorCount,
                        target, "a thing stands outside the level's sectors");
        int listed = 0;
        for (const vornThing* t = thing->sector->firstThing; t && listed < 1000; t = t->nextInSector)
            listed += t == thing;
        FuzzWorld_Check(listed == 1, target, "a thing is not listed once in its sector");
    }
    for (uint32_t s = 0; s < world->sectorCount; ++s)
        for (const vornThing* t = world->sectors[s].firstThing; t; t = t->nextInSector)
            FuzzWorld_Check(t->type != VORNTHING_FREE && t->sector == &world->sectors[s], target,
                            "a sector lists a freed thing");
}
