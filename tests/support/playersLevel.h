#pragma once
// A level for the multiplayer tests and fuzz targets: two rooms of the level kit, a player thing in
// each (so two player slots with things) and a crate; the level is current once built and its players
// bound to their slots. The caller deletes the world (vornWorld_Delete); the templates live here.

#include "support/levelKit.h"

#include "vornPlayer.h"

#include <deque>

namespace levelKit
{
struct PlayersLevel
{
    vornWorld* world = nullptr;
    std::deque<vornThing> templates;

    vornWorld* Build()
    {
        Level level;
        level.rooms = Row(2);
        world = level.Build();
        MakeCurrent(world);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        templates.push_back(Player());
        for (int i = 0; i < 2; ++i)
        {
            const tsVector3 at{1.0f + 4.0f * static_cast<float>(i), 1, 0.5f};
            vornThing_CreateFromTemplate(&templates.back(), &at, &identity, &world->sectors[i], nullptr);
        }
        templates.push_back(Template(VORNTHING_DEBRIS, 0.2f));
        const tsVector3 crate{2, 2, 0.5f};
        vornThing_CreateFromTemplate(&templates.back(), &crate, &identity, &world->sectors[0], nullptr);
        vornPlayer_OpenLevel(world);
        return world;
    }
};
} // namespace levelKit
