#pragma once
// Generated levels for the collision and physics tests and benchmarks, built straight into a world
// record (no file, no loader): rooms that are boxes along x with a floor that may slope along x, joined
// to the next room along x where their walls overlap, or stacked one over another, and box models for
// things that collide by their faces. Every array comes from the host allocator in the layout the world
// loader makes, so the world's own free releases it. Header-only, shared by tests and benchmarks.

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsFace.h"
#include "tsModel3.h"

#include "stdCore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace levelKit
{
struct Room
{
    float x0 = 0, x1 = 4, y0 = 0, y1 = 4;
    float floor0 = 0, floor1 = 0; // floor height at x0 and at x1
    float ceiling = 3;
    uint32_t sectorFlags = 0;
    uint32_t floorFlags = VORNSURFACE_FLOOR | VORNSURFACE_SOLID;
    uint32_t wallFlags = VORNSURFACE_SOLID;
    tsVector3 thrust{};
    int above = -1; // the room standing on this one's ceiling (same x and y extent, flat floor)
    float floorSplit = 0; // when inside x0..x1, a flat floor is made of two faces meeting there

    float FloorAt(float x) const { return floor0 + (floor1 - floor0) * (x - x0) / (x1 - x0); }
};

// A row of flat rooms of one size along x, floors at the given heights.
inline std::vector<Room> Row(int count, float width = 4, float depth = 4, float height = 3)
{
    std::vector<Room> rooms;
    for (int i = 0; i < count; ++i)
    {
        Room r;
        r.x0 = width * static_cast<float>(i);
        r.x1 = r.x0 + width;
        r.y1 = depth;
        r.ceiling = height;
        rooms.push_back(r);
    }
    return rooms;
}

namespace detail
{
struct Face
{
    std::vector<tsVector3> points;
    tsVector3 normal;
    uint32_t flags;
    int adjoinTo = -1; // the room across, for an opening
    int pair = -1;     // the opening's number, shared by its two sides
};

inline tsVector3 Sub(tsVector3 a, tsVector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline tsVector3 Cross(tsVector3 a, tsVector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Dot(tsVector3 a, tsVector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Winds the points counter-clockwise about the normal (right-hand rule).
inline void Wind(Face& f)
{
    tsVector3 n{};
    for (size_t i = 0; i < f.points.size(); ++i)
    {
        const tsVector3 c = Cross(f.points[i], f.points[(i + 1) % f.points.size()]);
        n = {n.x + c.x, n.y + c.y, n.z + c.z};
    }
    if (Dot(n, f.normal) < 0) std::reverse(f.points.begin(), f.points.end());
}

inline tsVector3 Unit(tsVector3 v)
{
    const float l = std::sqrt(Dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

template <typename T>
T* Alloc(size_t count)
{
    return static_cast<T*>(vornWorld_AllocArray(count, sizeof(T)));
}
} // namespace detail

struct Level
{
    std::vector<Room> rooms;
    uint32_t adjoinFlags = VORNADJOIN_VISIBLE | VORNADJOIN_PASSABLE;
    float gravity = 4.0f;
    uint32_t thingCapacity = 64;
    // Gives every room the collide box a level tool writes: the room's box, above the highest point of
    // a sloping floor. Off by default, so that the tests go through every surface test.
    bool collideBoxes = false;

    // A new world record holding the rooms as sectors 0, 1, ... and room for the things; the caller makes
    // it current and deletes it (vornWorld_Delete).
    vornWorld* Build() const
    {
        using detail::Face;
        std::vector<std::vector<Face>> faces(rooms.size());
        const std::map<std::tuple<int, int, int>, int> table = PairTable();
        std::vector<int> below(rooms.size(), -1);
        for (size_t k = 0; k < rooms.size(); ++k)
            if (rooms[k].above >= 0 && rooms[k].above < static_cast<int>(rooms.size()))
                below[rooms[k].above] = static_cast<int>(k);
        std::multimap<float, int> byLowX, byHighX;
        for (size_t k = 0; k < rooms.size(); ++k)
        {
            byLowX.emplace(rooms[k].x0, static_cast<int>(k));
            byHighX.emplace(rooms[k].x1, static_cast<int>(k));
        }
        int pairs = 0;
        for (size_t i = 0; i < rooms.size(); ++i)
        {
            const Room& r = rooms[i];
            std::vector<Face>& out = faces[i];
            const float f0 = r.floor0, f1 = r.floor1, c = r.ceiling;
            // Floor and ceiling: solid, or the opening to a stacked room.
            const int under = below[i];
            Face floor{{{r.x0, r.y0, f0}, {r.x1, r.y0, f1}, {r.x1, r.y1, f1}, {r.x0, r.y1, f0}},
                       detail::Unit({-(f1 - f0) / (r.x1 - r.x0), 0, 1}),
                       under >= 0 ? 0u : r.floorFlags};
            if (under >= 0)
            {
                floor.adjoinTo = under;
                floor.pair = PairOf(table, under, static_cast<int>(i), 1);
            }
            if (under < 0 && f0 == f1 && r.floorSplit > r.x0 && r.floorSplit < r.x1)
            {
                Face second = floor;
                floor.points = {{r.x0, r.y0, f0}, {r.floorSplit, r.y0, f0}, {r.floorSplit, r.y1, f0}, {r.x0, r.y1, f0}};
                second.points = {{r.floorSplit, r.y0, f0}, {r.x1, r.y0, f0}, {r.x1, r.y1, f0}, {r.floorSplit, r.y1, f0}};
                out.push_back(floor);
                floor = second;
            }
            out.push_back(floor);
            Face ceiling{{{r.x0, r.y0, c}, {r.x1, r.y0, c}, {r.x1, r.y1, c}, {r.x0, r.y1, c}},
                         {0, 0, -1},
                         r.above >= 0 ? 0u : r.wallFlags};
            if (r.above >= 0)
            {
                ceiling.adjoinTo = r.above;
                ceiling.pair = PairOf(table, static_cast<int>(i), r.above, 1);
            }
            out.push_back(ceiling);
            out.push_back(Face{{{r.x0, r.y0, f0}, {r.x1, r.y0, f1}, {r.x1, r.y0, c}, {r.x0, r.y0, c}}, {0, 1, 0}, r.wallFlags});
            out.push_back(Face{{{r.x0, r.y1, f0}, {r.x1, r.y1, f1}, {r.x1, r.y1, c}, {r.x0, r.y1, c}}, {0, -1, 0}, r.wallFlags});
            // The walls across x, cut where a neighbour's room opens onto them.
            for (int side = 0; side < 2; ++side)
            {
                const float x = side ? r.x1 : r.x0;
                const float lo = side ? f1 : f0;
                const tsVector3 n{side ? -1.0f : 1.0f, 0, 0};
                float openLo = c, openHi = c;
                int across = -1;
                // The rooms whose facing wall stands at x, in room order as a scan of every room finds them.
                const std::multimap<float, int>& facing = side ? byLowX : byHighX;
                std::vector<size_t> candidates;
                for (auto [it, end] = facing.equal_range(x); it != end; ++it)
                    candidates.push_back(static_cast<size_t>(it->second));
                std::sort(candidates.begin(), candidates.end());
                for (const size_t k : candidates)
                {
                    const Room& o = rooms[k];
                    if (k == i || (side ? o.x0 : o.x1) != x || o.y0 != r.y0 || o.y1 != r.y1) continue;
                    const float oLo = side ? o.floor0 : o.floor1;
                    openLo = std::max(lo, oLo);
                    openHi = std::min(c, o.ceiling);
                    if (openHi > openLo) across = static_cast<int>(k);
                }
                auto wall = [&](float z0, float z1, uint32_t flags)
                {
                    if (z1 <= z0) return;
                    out.push_back(Face{{{x, r.y0, z0}, {x, r.y1, z0}, {x, r.y1, z1}, {x, r.y0, z1}}, n, flags});
                };
                if (across < 0)
                {
                    wall(lo, c, r.wallFlags);
                    continue;
                }
                wall(lo, openLo, r.wallFlags);
                wall(openLo, openHi, 0);
                out.back().adjoinTo = across;
                out.back().pair = side ? PairOf(table, static_cast<int>(i), across, 0) : PairOf(table, across, static_cast<int>(i), 0);
                wall(openHi, c, r.wallFlags);
            }
            for (Face& f : out)
                detail::Wind(f);
            for (const Face& f : out)
                pairs = std::max(pairs, f.pair + 1);
        }

        vornWorld* world = vornWorld_New();
        world->gravity = gravity;
        world->flags |= VORNWORLD_FINALIZED;
        size_t surfaceCount = 0, vertexCount = 0;
        for (const auto& list : faces)
            for (const Face& f : list)
            {
                ++surfaceCount;
                vertexCount += f.points.size();
            }
        world->sectorCount = static_cast<uint32_t>(rooms.size());
        world->sectors = detail::Alloc<vornSector>(rooms.size());
        world->surfaceCount = static_cast<uint32_t>(surfaceCount);
        world->surfaces = detail::Alloc<vornSurface>(surfaceCount);
        world->vertexCount = static_cast<uint32_t>(vertexCount);
        world->vertices = detail::Alloc<tsVector3>(vertexCount);
        world->adjoinCount = static_cast<uint32_t>(2 * pairs);
        if (pairs) world->adjoins = detail::Alloc<vornAdjoin>(2 * static_cast<size_t>(pairs));

        uint32_t s = 0, v = 0;
        for (size_t i = 0; i < rooms.size(); ++i)
        {
            const Room& r = rooms[i];
            vornSector& sector = world->sectors[i];
            sector.index = static_cast<uint32_t>(i);
            sector.flags = r.sectorFlags;
            sector.thrust = r.thrust;
            sector.firstSurface = &world->surfaces[s];
            sector.surfaceCount = static_cast<uint32_t>(faces[i].size());
            sector.center = {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, (std::min(r.floor0, r.floor1) + r.ceiling) / 2};
            const float lowest = std::min(r.floor0, r.floor1);
            sector.boundBox[0] = {r.x0, r.y0, lowest};
            sector.boundBox[1] = {r.x1, r.y1, r.ceiling};
            sector.collideBox[0] = sector.boundBox[0];
            sector.collideBox[1] = sector.boundBox[1];
            if (collideBoxes)
            {
                sector.flags |= VORNSECTOR_COLLIDE_BOX;
                sector.collideBox[0].z = std::max(r.floor0, r.floor1);
            }
            for (const Face& f : faces[i])
            {
                vornSurface& surface = world->surfaces[s];
                surface.index = s;
                surface.sector = &sector;
                surface.flags = f.flags;
                surface.face.number = static_cast<int32_t>(s);
                surface.face.cel = -1;
                surface.face.normal = f.normal;
                surface.face.vertexCount = static_cast<int32_t>(f.points.size());
                surface.face.vertexIndices = detail::Alloc<int32_t>(f.points.size());
                for (size_t k = 0; k < f.points.size(); ++k)
                {
                    world->vertices[v] = f.points[k];
                    surface.face.vertexIndices[k] = static_cast<int32_t>(v++);
                }
                if (f.pair >= 0)
                {
                    // The lower-numbered room of an opening holds its even adjoin.
                    const int mine = 2 * f.pair + (static_cast<int>(i) < f.adjoinTo ? 0 : 1);
                    vornAdjoin& adjoin = world->adjoins[mine];
                    adjoin.flags = adjoinFlags;
                    adjoin.sector = &world->sectors[f.adjoinTo];
                    adjoin.surface = &surface;
                    adjoin.mirror = &world->adjoins[mine ^ 1];
                    adjoin.next = sector.firstAdjoin;
                    sector.firstAdjoin = &adjoin;
                    surface.adjoin = &adjoin;
                }
                ++s;
            }
        }

        world->thingCapacity = thingCapacity;
        world->things = detail::Alloc<vornThing>(thingCapacity);
        world->highestThing = -1;
        for (uint32_t i = 0; i < thingCapacity; ++i)
        {
            world->things[i].index = i;
            vornThing_Clear(&world->things[i]);
            world->things[i].netId = ~0u;
        }
        return world;
    }

private:
    // Openings are numbered in the order of the (lower room, upper room, kind) triples they join, so both
    // sides name the same one: one table for the level, made once, as a room meets only the rooms whose
    // low x wall stands on its high one (kind 0) and the room above it (kind 1).
    std::map<std::tuple<int, int, int>, int> PairTable() const
    {
        std::multimap<float, int> byLowX;
        for (size_t k = 0; k < rooms.size(); ++k)
            byLowX.emplace(rooms[k].x0, static_cast<int>(k));
        std::map<std::tuple<int, int, int>, int> table;
        int n = 0;
        for (size_t i = 0; i < rooms.size(); ++i)
        {
            std::vector<std::pair<int, int>> joined; // (room, kind), in the order of a scan of every pair
            const auto [first, last] = byLowX.equal_range(rooms[i].x1);
            for (auto it = first; it != last; ++it)
                if (Joined(static_cast<int>(i), it->second, 0)) joined.push_back({it->second, 0});
            if (rooms[i].above >= 0 && rooms[i].above < static_cast<int>(rooms.size()))
                joined.push_back({rooms[i].above, 1});
            std::sort(joined.begin(), joined.end());
            for (const auto& [k, kind] : joined)
                table[{static_cast<int>(i), k, kind}] = n++;
        }
        return table;
    }

    int PairOf(const std::map<std::tuple<int, int, int>, int>& table, int a, int b, int vertical) const
    {
        const auto found = table.find({a, b, vertical});
        return found == table.end() ? -1 : found->second;
    }

    // Room a opens onto room b across a's high x wall (kind 0) or its ceiling (kind 1).
    bool Joined(int a, int b, int kind) const
    {
        const Room& r = rooms[a];
        const Room& o = rooms[b];
        if (kind == 1) return r.above == b;
        if (a == b || o.x0 != r.x1 || o.y0 != r.y0 || o.y1 != r.y1) return false;
        return std::min(r.ceiling, o.ceiling) > std::max(r.floor1, o.floor0);
    }
};

// Makes a world current with its things' free stack; the world's thing list starts empty.
inline void MakeCurrent(vornWorld* world)
{
    vornWorld_current = world;
    vornThing_RebuildFreeList();
}

// A template record for things made with vornThing_CreateFromTemplate.
inline vornThing Template(uint32_t type, float size)
{
    vornThing t{};
    vornThing_Clear(&t);
    t.type = type;
    t.collideType = 1;
    t.moveSize = size;
    t.collideSize = size;
    t.moveType = VORNTHING_MOVE_PHYSICS;
    return t;
}

// A player thing's template as a level's player things are made: a walking body of radius 0.2 standing
// 0.25 above its floor, with the actor block the controls and the player actions read.
inline vornThing Player()
{
    vornThing t = Template(VORNTHING_PLAYER, 0.2f);
    t.physics.flags = 0x1 | 0x2 | 0x40 | 0x800; // gravity, thrust, floor snap, upright
    t.physics.mass = 2.0f;
    t.physics.height = 0.25f;
    t.physics.surfaceDrag = 3.0f;
    t.physics.staticDrag = 0.3f;
    t.physics.airDrag = 0.5f;
    t.physics.buoyancy = 0.5f;
    t.physics.orientSpeed = 1.0f;
    t.actor.typeFlags = 0x1; // the head pitches
    t.actor.health = t.actor.maxHealth = 100.0f;
    t.actor.jumpSpeed = 1.5f;
    t.actor.maxThrust = 2.0f;
    t.actor.maxRotThrust = 90.0f;
    t.actor.eyeOffset = {0.0f, 0.0f, 0.05f};
    t.actor.minHeadPitch = -80.0f;
    t.actor.maxHeadPitch = 80.0f;
    return t;
}

// A solid box model centred on its origin, its faces facing out; a thing shows it with
// render.kind = TS_THING_MODEL and collides by its faces with collide type 3.
struct BoxModel
{
    tsModel3 model{};
    tsMesh mesh{};
    std::array<tsVector3, 8> vertices{};
    std::array<tsFace, 6> faces{};
    std::array<std::array<int32_t, 4>, 6> indices{};

    BoxModel(float hx, float hy, float hz)
    {
        for (int i = 0; i < 8; ++i)
            vertices[i] = {(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz};
        const int quads[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}};
        const tsVector3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int f = 0; f < 6; ++f)
        {
            int order[4] = {quads[f][0], quads[f][1], quads[f][2], quads[f][3]};
            tsVector3 n{};
            for (int k = 0; k < 4; ++k)
            {
                const tsVector3 c = detail::Cross(vertices[order[k]], vertices[order[(k + 1) % 4]]);
                n = {n.x + c.x, n.y + c.y, n.z + c.z};
            }
            if (detail::Dot(n, normals[f]) < 0) std::reverse(order, order + 4);
            for (int k = 0; k < 4; ++k)
                indices[f][k] = order[k];
            faces[f] = tsFace{};
            faces[f].number = f;
            faces[f].cel = -1;
            faces[f].vertexCount = 4;
            faces[f].vertexIndices = indices[f].data();
            faces[f].normal = normals[f];
        }
        mesh.vertices = vertices.data();
        mesh.vertexCount = 8;
        mesh.faces = faces.data();
        mesh.faceCount = 6;
        mesh.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
        model.geosets[0].meshCount = 1;
        model.geosets[0].meshes = &mesh;
        model.geosetCount = 1;
        model.radius = mesh.radius;
    }
    BoxModel(const BoxModel&) = delete;
    BoxModel& operator=(const BoxModel&) = delete;
};
} // namespace levelKit
