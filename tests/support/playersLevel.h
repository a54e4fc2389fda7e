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
    int players = 2; // player things, so player slots with things (the third and later 2 units north)

    vornWorld* Build()
    {
        Level level;
        level.rooms = Row(2);
        world = level.Build();
        MakeCurrent(world);
        tsMatrix34 identity;
        tsMatrix_Identity34(&identity);
        templates.push_back(Player());
        for (int i = 0; i < players; ++i)
        {
            const tsVector3 at{1.0f + 4.0f * static_cast<float>(i % 2), i < 2 ? 1.0f : 3.0f, 0.5f};
            vornThing_CreateFromTemplate(&templates.back(), &at, &identity, &world->sectors[i % 2], nullptr);
        }
        templates.push_back(Template(VORNTHING_DEBRIS, 0.2f));
        const tsVector3 crate{2, 2, 0.5f};
        vornThing_CreateFromTemplate(&templates.back(), &crate, &identity, &world->sectors[0], nullptr);
        vornPlayer_OpenLevel(world);
        return world;
    }
};
} // namespace levelKit
