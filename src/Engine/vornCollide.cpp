#include "vornCollide.h"

#include "vornActor.h"
#include "vornIntersect.h"
#include "vornItem.h"
#include "vornWeapon.h"
#include "vornPhysics.h"
#include "vornTime.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsFace.h"
#include "tsModel3.h"

#include "stdCore.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

static_assert(VORNCOLLIDE_STRIKE == VORNINTERSECT_STRIKE, "a search hands its strike flag to the sweep");

namespace
{
struct tPairEntry
{
    vornCollideHandlerFn handler;
    vornCollideStopFn stopTest;
    int reversed;
};

struct tLevel
{
    int hitCount;
    vornCollideHit hits[VORNCOLLIDE_MAX_HITS];
    int sectorCount;
    vornSector* sectors[VORNCOLLIDE_MAX_SECTORS];
};

bool started = false;
tPairEntry matrix[VORNTHING_TYPE_COUNT][VORNTHING_TYPE_COUNT];
vornCollideSurfaceFn surfaceHandlers[VORNTHING_TYPE_COUNT];
vornCollideHooks hooks{};
tLevel levels[VORNCOLLIDE_LEVELS];
int current = -1;
// Searches asked for while all four levels were open: each finds nothing and is closed by its own end.
int overflow = 0;
bool overflowReported = false;

// The first contact of the move in progress; any nested move clears it.
bool firstContact = false;
tsVector3 firstContactNormal{};

bool NonZero(tsVector3 a)
{
    return vornIntersect_NonZero(a);
}

tsVector3 ToWorld(const tsMatrix34& m, tsVector3 v)
{
    return tsVector_Add(tsVector_Add(tsVector_Scale(m.right, v.x), tsVector_Scale(m.forward, v.y)), tsVector_Scale(m.up, v.z));
}

bool IsPhysics(const vornThing* thing)
{
    return thing->moveType == VORNTHING_MOVE_PHYSICS;
}

bool HasMass(const vornThing* thing)
{
    return IsPhysics(thing) && thing->physics.mass != 0.0f;
}

const vornThingHooks& ThingHooks()
{
    return vornWorld_GetHooks()->things;
}

void PlaySound(vornThing* thing, int mode, float volume)
{
    if (!thing->soundClass) return;
    if (hooks.playModeVolume)
        hooks.playModeVolume(thing, mode, volume);
    else if (ThingHooks().soundMode)
        ThingHooks().soundMode(thing, mode);
}

const tsVector3* WorldVertices()
{
    return vornWorld_current ? vornWorld_current->vertices : nullptr;
}

tLevel* Level()
{
    return current >= 0 && overflow == 0 ? &levels[current] : nullptr;
}

void List(tLevel& level, vornSector* sector)
{
    level.sectors[level.sectorCount++] = sector;
}

bool Listed(const tLevel& level, const vornSector* sector)
{
    for (int i = 0; i < level.sectorCount; ++i)
        if (level.sectors[i] == sector) return true;
    return false;
}

vornCollideHit* Append(tLevel& level)
{
    if (level.hitCount >= VORNCOLLIDE_MAX_HITS) return nullptr;
    vornCollideHit* hit = &level.hits[level.hitCount++];
    *hit = vornCollideHit{};
    return hit;
}

// The things of one search, its direction and reach; the length shrinks under stop tests.
struct tSearch
{
    vornThing* mover;
    tsVector3 from;
    tsVector3 dir;
    float length;
    float radius;
    int flags;
    float dirLength; // |dir|, for the distance rejection of things
    float slack;     // what rounding may take off a distance near `from`
    // The flag rules of the search as one mask: a thing needs none of `refuse` and all of `need`.
    uint32_t need = 0;
    bool cogsOnly = false;
    bool shot = false; // the mover is a weapon, or the search a blade's strike
    // The reach of the distance rejection as reachBase + reachPerSize * the thing's size (see OutOfReach).
    float reachBase = 0.0f;
    float reachPerSize = 0.0f;
    // 1 / |dir|^2 for the test against the path (see OffPath); 0 leaves that test out.
    float inverseDirSquare = 0.0f;

    // The box of places a sector's entries of at most size boxSize must lie in to be met (see
    // CollectThings), made for the first crowded sector walked and kept for the others whose largest
    // size is no larger; boxFinite per axis. A new length makes it anew.
    // The fourth lane of boxLow and boxHigh is nought, so that the box is one register a side.
    float boxSize = std::numeric_limits<float>::quiet_NaN();
    alignas(16) float boxLow[4] = {};
    alignas(16) float boxHigh[4] = {};
    bool boxFinite[3] = {};
    int boxFiniteAxes = 0; // boxFinite as a bit an axis
    bool boxGrows = false; // the box grows with the size (see CollectThings)

    void SetLength(float newLength)
    {
        boxSize = std::numeric_limits<float>::quiet_NaN();
        length = newLength;
        boxGrows = length >= 0.0f && radius >= 0.0f;
        reachPerSize = (1.0f + dirLength) * 1.001f;
        reachBase = radius * reachPerSize + length * dirLength * 1.001f + slack;
    }
};

constexpr uint32_t SEARCH_REFUSE = VORNTHING_REMOVE | VORNTHING_DORMANT;

// Whether a thing's sphere lies so far from the swept sphere that the exact sweep cannot meet it. The
// sweep meets a sphere only where the distance of its centre from a point of the path, reached at most
// radius + length along dir, is below the sum r of the radii; so a centre farther from `from` than
// r + (r + length) * |dir|, with a margin wider than any rounding, is out of reach. NaN never counts as far.
bool OutOfReach(const tSearch& search, const vornThing* t)
{
    // A shot meets a body within its model's radius, wider than its sphere.
    const float size = search.shot && t->collideType == VORNINTERSECT_COLLIDE_BODY
                           ? vornIntersect_ReachSize(search.mover, t, search.flags)
                           : t->collideSize;
    const float reach = search.reachBase + search.reachPerSize * size;
    const tsVector3 w = tsVector_Sub(t->position, search.from);
    return tsVector_Dot(w, w) > reach * reach;
}

// Whether a thing's sphere lies off the path of the swept sphere, which the reach around `from` cannot
// tell: the exact sweep meets a sphere only where the sphere's centre lies within r (the sum of the radii)
// of a point from + dir * t with t in [0, r + length], so a centre farther than r from that whole segment,
// by a margin wider than any rounding of the sweep, cannot be met. w is the centre less `from`. NaN never
// counts as off.
bool OffPath(const tSearch& search, tsVector3 w, float size)
{
    const float r = search.radius + size;
    const float end = (r + search.length) * 1.001f;
    float along = tsVector_Dot(w, search.dir) * search.inverseDirSquare;
    along = along > end ? end : along;
    along = along < 0.0f ? 0.0f : along;
    const tsVector3 off = tsVector_Sub(w, tsVector_Scale(search.dir, along));
    const float bound = (r + 0.0001f * (r + search.length) * search.dirLength) * 1.001f + 2.0f * search.slack;
    return tsVector_Dot(off, off) > bound * bound;
}

// A projectile that spares its siblings and its parent.
bool SparesKin(const vornThing* weapon, const vornThing* other)
{
    if (weapon->type != VORNTHING_WEAPON || !(weapon->weapon.typeFlags & 0x1)) return false;
    if (weapon->parent && weapon->parent == other->parent && weapon->parentSignature == other->parentSignature)
        return true;
    return weapon->parent == other && weapon->parentSignature == other->signature;
}

bool Carries(const vornThing* rider, const vornThing* carrier, int flags)
{
    return (rider->attachFlags & (VORNTHING_ON_FACE | VORNTHING_ON_THING)) && rider->attachedTo == carrier &&
           ((rider->attachFlags & VORNTHING_HELD) || (flags & VORNCOLLIDE_CARRIED));
}

// One thing of a sector the search walks: every rule that keeps it out, then the exact sweep.
void CollectThing(tLevel& level, tSearch& search, vornThing* t)
{
    vornThing* mover = search.mover;
    const uint32_t need = search.need;
    if (t->collideType == 0 || (t->flags & (SEARCH_REFUSE | need)) != need) return;
    if (search.cogsOnly && t->type != VORNTHING_COG) return;
    // The mover and the things out of reach, nearly every thing walked, in one test: where the mover
    // stands in the list is anyone's guess, so that a test of its own would often be mispredicted.
    if (vornIntersect_Whole((t == mover) | OutOfReach(search, t))) return;
    const tPairEntry* entry = nullptr;
    if (mover)
    {
        if (mover->type >= VORNTHING_TYPE_COUNT || t->type >= VORNTHING_TYPE_COUNT) return;
        entry = &matrix[mover->type][t->type];
        if (!entry->handler) return;
        if ((mover->flags | t->flags) & VORNTHING_DEAD) return;
        if (SparesKin(mover, t) || SparesKin(t, mover)) return;
        if (Carries(mover, t, search.flags) || Carries(t, mover, search.flags)) return;
    }
    float dist = 0.0f;
    const tsMesh* mesh = nullptr;
    const tsFace* face = nullptr;
    tsVector3 normal{};
    const int code = vornIntersect_SweepModel(mover, &search.from, &search.dir, search.length, search.radius, t,
                                              search.flags, &dist, &mesh, &face, &normal);
    if (!code) return;
    if (vornCollideHit* hit = Append(level))
    {
        hit->flags = static_cast<uint32_t>(code) | VORNCOLLIDE_HIT_THING;
        hit->thing = t;
        hit->face = face;
        hit->mesh = mesh;
        hit->normal = normal;
        hit->distance = dist;
    }
    if (entry && entry->stopTest && entry->stopTest(mover, t)) search.SetLength(dist);
}

// An entry the grid let through: the path test (or without one, the reach test) on its place, then
// every rule.
void CollectEntry(tLevel& level, tSearch& search, const vornSectorThings& things, uint32_t k)
{
    const vornSectorPlace& place = things.places[k];
    const tsVector3 w{place.x - search.from.x, place.y - search.from.y, place.z - search.from.z};
    if (search.inverseDirSquare != 0.0f)
    {
        if (OffPath(search, w, place.size)) return;
    }
    else
    {
        const float reach = search.reachBase + search.reachPerSize * place.size;
        if (tsVector_Dot(w, w) > reach * reach) return;
    }
    CollectThing(level, search, things.owners[k]);
}

#if defined(__SSE2__)
// The places and sizes of the four entries from `first` (a multiple of four below the capacity), one
// register a field.
struct tPlaces4
{
    __m128 x, y, z, size;

    tPlaces4(const vornSectorThings& things, uint32_t first)
    {
        const float* const at = &things.places[first].x;
        x = _mm_loadu_ps(at);
        y = _mm_loadu_ps(at + 4);
        z = _mm_loadu_ps(at + 8);
        size = _mm_loadu_ps(at + 12);
        _MM_TRANSPOSE4_PS(x, y, z, size);
    }
};

// OffPath of four entries at a time as a bit each, made with the very operations of OffPath in the
// same order, so that an entry counts as off here exactly when it does there. What depends on the
// search alone is set up once for the walk of a sector; the length is the search's as it was then
// made, and Follow makes it anew when a stop test has shortened it since.
struct tOffPath4
{
    __m128 fromX, fromY, fromZ, dirX, dirY, dirZ;
    __m128 radius, length, inverseDirSquare, dirLength, slack2;
    float lengthUsed;

    explicit tOffPath4(const tSearch& search)
        : fromX(_mm_set1_ps(search.from.x)), fromY(_mm_set1_ps(search.from.y)), fromZ(_mm_set1_ps(search.from.z)),
          dirX(_mm_set1_ps(search.dir.x)), dirY(_mm_set1_ps(search.dir.y)), dirZ(_mm_set1_ps(search.dir.z)),
          radius(_mm_set1_ps(search.radius)), length(_mm_set1_ps(search.length)),
          inverseDirSquare(_mm_set1_ps(search.inverseDirSquare)), dirLength(_mm_set1_ps(search.dirLength)),
          slack2(_mm_set1_ps(2.0f * search.slack)), lengthUsed(search.length)
    {
    }

    void Follow(const tSearch& search)
    {
        if (search.length == lengthUsed) return;
        lengthUsed = search.length;
        length = _mm_set1_ps(search.length);
    }

    // The entries from `first` (a multiple of four below the capacity).
    unsigned Off(const vornSectorThings& things, uint32_t first) const
    {
        const tPlaces4 places(things, first);
        const __m128 wx = _mm_sub_ps(places.x, fromX);
        const __m128 wy = _mm_sub_ps(places.y, fromY);
        const __m128 wz = _mm_sub_ps(places.z, fromZ);
        const __m128 r = _mm_add_ps(radius, places.size);
        const __m128 thousandth = _mm_set1_ps(1.001f);
        const __m128 end = _mm_mul_ps(_mm_add_ps(r, length), thousandth);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, dirX), _mm_mul_ps(wy, dirY)), _mm_mul_ps(wz, dirZ));
        __m128 along = _mm_mul_ps(dot, inverseDirSquare);
        // along > end ? end : along, then along < 0 ? 0 : along; NaN stays.
        along = _mm_min_ps(end, along);
        along = _mm_max_ps(_mm_setzero_ps(), along);
        const __m128 ox = _mm_sub_ps(wx, _mm_mul_ps(dirX, along));
        const __m128 oy = _mm_sub_ps(wy, _mm_mul_ps(dirY, along));
        const __m128 oz = _mm_sub_ps(wz, _mm_mul_ps(dirZ, along));
        const __m128 square = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy)), _mm_mul_ps(oz, oz));
        const __m128 widen = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.0001f), _mm_add_ps(r, length)), dirLength);
        const __m128 bound = _mm_add_ps(_mm_mul_ps(_mm_add_ps(r, widen), thousandth), slack2);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(square, _mm_mul_ps(bound, bound))));
    }
};
#endif

#if !defined(__SSE2__)
// The cell of a box edge along one axis, as vornSector_GridCell gives it, without a branch whose way
// depends on the place: below the grid (or no number) the first cell, beyond it the last.
uint8_t BoxCell(const vornSectorThings& things, int axis, float place)
{
    float c = (place - things.gridOrigin[axis]) * things.gridScale[axis];
    c = c > 0.0f ? c : 0.0f;
    constexpr float LAST = static_cast<float>(VORNSECTOR_GRID - 1);
    c = c < LAST ? c : LAST;
    return static_cast<uint8_t>(static_cast<int>(c));
}
#endif

// Makes the search's box for entries of at most `size` (see tSearch::boxSize).
void SetBox(tSearch& search, float size)
{
#if defined(__SSE2__)
    // The three axes at once, with the very operations of the scalar code below in the same order.
    const __m128 zero = _mm_setzero_ps();
    const __m128 at = _mm_setr_ps(search.from.x, search.from.y, search.from.z, 0.0f);
    __m128 low, high;
    if (search.inverseDirSquare != 0.0f)
    {
        const float r = search.radius + size;
        const float end = (r + search.length) * 1.001f;
        const float bound = std::fabs(
            ((r + 0.0001f * (r + search.length) * search.dirLength) * 1.001f + 2.0f * search.slack) * 1.001f +
            search.slack);
        const __m128 step = _mm_mul_ps(_mm_setr_ps(search.dir.x, search.dir.y, search.dir.z, 0.0f), _mm_set1_ps(end));
        // std::min(step, 0) is 0 < step ? 0 : step, as _mm_min_ps(0, step); a NaN step stays.
        low = _mm_sub_ps(_mm_add_ps(at, _mm_min_ps(zero, step)), _mm_set1_ps(bound));
        high = _mm_add_ps(_mm_add_ps(at, _mm_max_ps(zero, step)), _mm_set1_ps(bound));
    }
    else
    {
        const __m128 reach = _mm_set1_ps(std::fabs(search.reachBase + search.reachPerSize * size) * 1.001f);
        low = _mm_sub_ps(at, reach);
        high = _mm_add_ps(at, reach);
    }
    // Finite: x - x is nought (infinity and NaN give NaN).
    const int finite = _mm_movemask_ps(
        _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(low, low), zero), _mm_cmpeq_ps(_mm_sub_ps(high, high), zero)));
    // The fourth lane nought.
    const __m128 three = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    _mm_store_ps(search.boxLow, _mm_and_ps(low, three));
    _mm_store_ps(search.boxHigh, _mm_and_ps(high, three));
    search.boxFiniteAxes = finite & 7;
    for (int axis = 0; axis < 3; ++axis)
        search.boxFinite[axis] = (finite >> axis) & 1;
    search.boxSize = size;
#else
    const float at[3] = {search.from.x, search.from.y, search.from.z};
    float* const low = search.boxLow;
    float* const high = search.boxHigh;
    if (search.inverseDirSquare != 0.0f)
    {
        const float r = search.radius + size;
        const float end = (r + search.length) * 1.001f;
        const float bound =
            ((r + 0.0001f * (r + search.length) * search.dirLength) * 1.001f + 2.0f * search.slack) * 1.001f +
            search.slack;
        const float step[3] = {search.dir.x * end, search.dir.y * end, search.dir.z * end};
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = at[axis] + std::min(step[axis], 0.0f) - std::fabs(bound);
            high[axis] = at[axis] + std::max(step[axis], 0.0f) + std::fabs(bound);
        }
    }
    else
    {
        const float reach = std::fabs(search.reachBase + search.reachPerSize * size) * 1.001f;
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = at[axis] - reach;
            high[axis] = at[axis] + reach;
        }
    }
    search.boxFiniteAxes = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        search.boxFinite[axis] = std::isfinite(low[axis]) && std::isfinite(high[axis]);
        search.boxFiniteAxes |= search.boxFinite[axis] << axis;
    }
    search.boxSize = size;
#endif
}

// The things of a sector in list order. The sector's entries (places and sizes, and grid cells in arrays
// of their own, the list read from its tail) let a search pass over the things far from its path without
// touching their records: the grid's cell masks 64 entries at a time, then the places of the entries in
// the cells the reach overlaps; those on the path go through every rule (a search without a path test tests the
// reach again first), as the list walk takes them. While an entry has no cell, the places of all are read, four at a time. A shot,
// which meets bodies within their models' radii, and a sector without entries walk the list.
void CollectThings(tLevel& level, tSearch& search, vornSector* sector)
{
    const vornSectorThings& things = sector->things;
    if (things.listOnly || search.shot)
    {
        for (vornThing* t = sector->firstThing; t; t = t->nextInSector)
            CollectThing(level, search, t);
        return;
    }
#ifndef NDEBUG
    // A place written past the thing module would let the searches miss the thing.
    if (!vornThing_CheckSectorEntries(sector))
    {
        STD_REPORT(printError, "The thing entries of sector %u are out of step with its things.\n", sector->index);
        std::abort();
    }
#endif
    const tsVector3 from = search.from;
    if (things.gridded && things.noCell == 0)
    {
        // The box around what the largest entry may meet: its reach around `from`, or where there is a
        // path test, the path with the path test's bound on each side, which is narrower. Beyond it
        // every entry is out of reach or off the path, with room for rounding.
        // With a length and radius of no less than nought, a box made for larger entries holds the one
        // for these: it is kept.
        const bool holds = search.boxGrows ? things.largestSize <= search.boxSize : things.largestSize == search.boxSize;
        if (!holds) SetBox(search, things.largestSize);
        const float* const low = search.boxLow;
        const float* const high = search.boxHigh;
        // Per axis the cell masks of the entries within the box's cells, as offsets into a block's masks:
        // mask hi + 1 less mask lo.
        uint32_t above[3], below[3];
#if defined(__SSE2__)
        {
            // The three axes at once, each as the scalar code below takes it.
            const __m128 lowV = _mm_load_ps(low), highV = _mm_load_ps(high);
            auto three = [](const float* v) { return _mm_setr_ps(v[0], v[1], v[2], 0.0f); };
            // A box that misses every entry's place: nothing here to read.
            const int misses = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(highV, three(things.placeLow)),
                                                         _mm_cmpgt_ps(lowV, three(things.placeHigh))));
            if (misses & search.boxFiniteAxes) return;
            // BoxCell: c > 0 ? c : 0 is _mm_max_ps(c, 0), then c < LAST ? c : LAST is _mm_min_ps(c, LAST).
            const __m128 origin = three(things.gridOrigin), scale = three(things.gridScale);
            const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(static_cast<float>(VORNSECTOR_GRID - 1));
            auto cells = [&](__m128 place)
            { return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(place, origin), scale), zero), last)); };
            // An axis without a finite box takes every cell.
            const __m128i finite = _mm_cmpgt_epi32(
                _mm_and_si128(_mm_set1_epi32(search.boxFiniteAxes), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128());
            const __m128i axisBase = _mm_setr_epi32(0, VORNSECTOR_CELL_MASKS, 2 * VORNSECTOR_CELL_MASKS, 0);
            const __m128i lo = _mm_add_epi32(_mm_and_si128(cells(lowV), finite), axisBase);
            const __m128i hi = _mm_add_epi32(_mm_or_si128(_mm_and_si128(cells(highV), finite),
                                                          _mm_andnot_si128(finite, _mm_set1_epi32(VORNSECTOR_GRID - 1))),
                                             _mm_add_epi32(axisBase, _mm_set1_epi32(1)));
            alignas(16) uint32_t loAt[4], hiAt[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(loAt), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(hiAt), hi);
            for (int axis = 0; axis < 3; ++axis)
            {
                below[axis] = loAt[axis];
                above[axis] = hiAt[axis];
            }
        }
#else
        // A box that misses every entry's place: nothing here to read.
        for (int axis = 0; axis < 3; ++axis)
            if (search.boxFinite[axis] && (high[axis] < things.placeLow[axis] || low[axis] > things.placeHigh[axis]))
                return;
        for (int axis = 0; axis < 3; ++axis)
        {
            const uint32_t lo = search.boxFinite[axis] ? BoxCell(things, axis, low[axis]) : 0;
            const uint32_t hi = search.boxFinite[axis] ? BoxCell(things, axis, high[axis]) : VORNSECTOR_GRID - 1;
            below[axis] = static_cast<uint32_t>(axis) * VORNSECTOR_CELL_MASKS + lo;
            above[axis] = static_cast<uint32_t>(axis) * VORNSECTOR_CELL_MASKS + hi + 1;
        }
#endif
        // The mover's own entry, which the rules pass over first thing, is left out at once (its
        // place is on its path): ~0 when the mover has none here.
        const vornThing* const mover = search.mover;
        const uint32_t moverSlot = mover && mover->sector == sector && mover->sectorSlot < things.count &&
                                           things.owners[mover->sectorSlot] == mover
                                       ? mover->sectorSlot
                                       : ~uint32_t{0};
#if defined(__SSE2__)
        tOffPath4 path(search);
#endif
        // Blocks of 64 entries from the last, each taken in three rounds with few branches whose way
        // depends on the places (the way of a branch per group or per four entries is a coin toss):
        // the entries within the box's cells, from the cell masks; the path test on every four entries
        // with a bit in it, as the search's path stands at the block's start; then the entries left,
        // from the last, through every rule. A stop test among them only shortens the path, which may
        // leave a later one of them off it, and the rules' exact sweep then misses it.
        for (uint32_t block = (things.count + 63) / 64; block-- > 0;)
        {
            const uint32_t base = 64 * block;
            const uint64_t* const masks = things.cellMasks + size_t{block} * 3 * VORNSECTOR_CELL_MASKS;
            uint64_t within = (masks[above[0]] & ~masks[below[0]]) & (masks[above[1]] & ~masks[below[1]]) &
                              (masks[above[2]] & ~masks[below[2]]);
            // Lanes past the last entry hold whatever the block held.
            const uint32_t lanes = things.count - base;
            if (lanes < 64) within &= (uint64_t{1} << lanes) - 1u;
            const uint32_t moverLane = moverSlot - base;
            within &= ~(uint64_t{moverLane < 64} << (moverLane & 63u));
#if defined(__SSE2__)
            if (search.inverseDirSquare != 0.0f)
            {
                path.Follow(search);
                // The fours with an entry in the cells: a bit each.
                uint64_t nibbles = within | (within >> 1);
                nibbles |= nibbles >> 2;
                uint64_t fours = nibbles & 0x1111111111111111ull;
                while (fours)
                {
                    const unsigned at = static_cast<unsigned>(__builtin_ctzll(fours));
                    fours &= fours - 1u;
                    within &= ~(uint64_t{path.Off(things, base + at)} << at);
                }
                while (within)
                {
                    const unsigned lane = 63u - static_cast<unsigned>(__builtin_clzll(within));
                    within &= ~(uint64_t{1} << lane);
                    CollectThing(level, search, things.owners[base + lane]);
                }
                continue;
            }
#endif
            while (within)
            {
                const unsigned lane = 63u - static_cast<unsigned>(__builtin_clzll(within));
                within &= ~(uint64_t{1} << lane);
                CollectEntry(level, search, things, base + lane);
            }
        }
        return;
    }
#if defined(__SSE2__)
    const __m128 fx = _mm_set1_ps(from.x), fy = _mm_set1_ps(from.y), fz = _mm_set1_ps(from.z);
    for (uint32_t group = (things.count + 3) / 4; group-- > 0;)
    {
        const uint32_t first = 4 * group;
        // The reach as it stands: a stop test may have shortened it.
        const __m128 base = _mm_set1_ps(search.reachBase), perSize = _mm_set1_ps(search.reachPerSize);
        const tPlaces4 places(things, first);
        const __m128 wx = _mm_sub_ps(places.x, fx);
        const __m128 wy = _mm_sub_ps(places.y, fy);
        const __m128 wz = _mm_sub_ps(places.z, fz);
        const __m128 square = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, wx), _mm_mul_ps(wy, wy)), _mm_mul_ps(wz, wz));
        const __m128 reach = _mm_add_ps(base, _mm_mul_ps(perSize, places.size));
        // Not farther than the reach: NaN never counts as far.
        unsigned within = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(square, _mm_mul_ps(reach, reach))));
        // Lanes past the last entry hold whatever the block held.
        const uint32_t lanes = things.count - first;
        if (lanes < 4) within &= (1u << lanes) - 1u;
        while (within)
        {
            const unsigned lane = 31u - static_cast<unsigned>(__builtin_clz(within));
            within &= ~(1u << lane);
            CollectThing(level, search, things.owners[first + lane]);
        }
    }
#else
    for (uint32_t k = things.count; k-- > 0;)
    {
        const vornSectorPlace& place = things.places[k];
        const float wx = place.x - from.x, wy = place.y - from.y, wz = place.z - from.z;
        const float reach = search.reachBase + search.reachPerSize * place.size;
        if (!(wx * wx + wy * wy + wz * wz > reach * reach)) CollectThing(level, search, things.owners[k]);
    }
#endif
}

bool Passable(const vornAdjoin* adjoin, int flags)
{
    if (flags & VORNCOLLIDE_SECTORS_ONLY) return true;
    if ((flags & (VORNCOLLIDE_VISIBLE_ADJOINS | VORNCOLLIDE_NEEDS_VISIBLE)) && !(adjoin->flags & VORNADJOIN_VISIBLE))
        return false;
    if ((flags & VORNCOLLIDE_PLAYER) && (flags & VORNCOLLIDE_VISIBLE_ADJOINS)) return true;
    if ((flags & VORNCOLLIDE_PLAYER) && (adjoin->flags & VORNADJOIN_BLOCKS_PLAYERS)) return false;
    return (flags & VORNCOLLIDE_VISIBLE_ADJOINS) || (adjoin->flags & VORNADJOIN_PASSABLE);
}

void CollectSurfaces(tLevel& level, const tSearch& search, vornSector* sector)
{
    const tsVector3* vertices = WorldVertices();
    if (!vertices || !sector->firstSurface) return;
    const tsVector3 end = tsVector_Add(search.from, tsVector_Scale(search.dir, search.length));
    const float r = search.radius;
    if (sector->flags & VORNSECTOR_COLLIDE_BOX)
    {
        const tsVector3 lo = sector->collideBox[0], hi = sector->collideBox[1];
        if (end.x - r > lo.x && end.x + r < hi.x && end.y - r > lo.y && end.y + r < hi.y && end.z - r > lo.z &&
            end.z + r < hi.z)
            return;
    }
    const int flags = search.flags;
    const bool sectorsOnly = (flags & VORNCOLLIDE_SECTORS_ONLY) != 0;
    // What a surface without an opening must be to be tested: solid, and in a floor search a floor.
    const uint32_t solidNeeds = VORNSURFACE_SOLID | ((flags & VORNCOLLIDE_FLOORS) ? VORNSURFACE_FLOOR : 0u);
    for (uint32_t i = 0; i < sector->surfaceCount; ++i)
    {
        vornSurface* surface = &sector->firstSurface[i];
        vornAdjoin* const adjoin = surface->adjoin;
        if (!adjoin)
        {
            // Most surfaces of a floor search and of a walk through sectors go at this first test.
            if (sectorsOnly || (surface->flags & solidNeeds) != solidNeeds) continue;
            if (!surface->face.vertexIndices || surface->face.vertexCount <= 0) continue;
        }
        else
        {
            if (!surface->face.vertexIndices || surface->face.vertexCount <= 0) continue;
            if (Passable(adjoin, flags))
            {
                // The plane test both sweeps below start with: an opening whose plane the sphere neither
                // starts in front of nor reaches within the length is passed over at once.
                const float h = vornIntersect_Tiny(
                    tsVector_Dot(tsVector_Sub(search.from, vertices[surface->face.vertexIndices[0]]), surface->face.normal));
                if (h < 0.0f || (h - r > search.length && h > search.length)) continue;
                float dist = 0.0f;
                const bool touches = vornIntersect_SweepFaceEdges(&search.from, &search.dir, search.length, r,
                                                                  &surface->face, vertices, &dist, flags) != 0;
                // For a ray the centre's crossing is the very same sweep.
                float centreDist = dist;
                bool crosses = touches;
                if (r != 0.0f)
                {
                    centreDist = 0.0f;
                    crosses = vornIntersect_SweepFaceEdges(&search.from, &search.dir, search.length, 0.0f,
                                                           &surface->face, vertices, &centreDist, flags) != 0;
                }
                const bool sectorsOnlyWalk = sectorsOnly && (flags & VORNCOLLIDE_NO_THINGS);
                if (touches && adjoin->sector && !Listed(level, adjoin->sector) && (!sectorsOnlyWalk || crosses))
                    if (vornCollideHit* hit = Append(level))
                    {
                        hit->flags = VORNCOLLIDE_HIT_ADJOIN;
                        hit->surface = surface;
                        hit->distance = dist;
                    }
                if (!(flags & VORNCOLLIDE_NO_CROSSINGS) && crosses)
                    if (vornCollideHit* hit = Append(level))
                    {
                        hit->flags = VORNCOLLIDE_HIT_CROSSING;
                        hit->surface = surface;
                        hit->distance = centreDist;
                    }
                continue;
            }
            // A closed opening is met as a solid surface, whatever its flags say.
            if (sectorsOnly) continue;
            if ((flags & VORNCOLLIDE_FLOORS) && !(surface->flags & VORNSURFACE_FLOOR)) continue;
        }
        const tsVector3 planePoint = vertices[surface->face.vertexIndices[0]];
        if (tsVector_Dot(tsVector_Sub(end, planePoint), surface->face.normal) > r) continue;
        float dist = 0.0f;
        tsVector3 normal{};
        const int code = vornIntersect_SweepFace(&search.from, &search.dir, search.length, r, &surface->face, vertices,
                                                 &dist, &normal, flags);
        if (!code) continue;
        if (!(flags & VORNCOLLIDE_ANY_SIDE) && !(tsVector_Dot(search.dir, normal) < 0.0f)) continue;
        if (vornCollideHit* hit = Append(level))
        {
            hit->flags = static_cast<uint32_t>(code) | VORNCOLLIDE_HIT_SURFACE;
            hit->surface = surface;
            hit->normal = normal;
            hit->distance = dist;
        }
    }
}

void SetDefaults()
{
    for (auto& row : matrix)
        for (tPairEntry& entry : row)
            entry = tPairEntry{};
    for (vornCollideSurfaceFn& handler : surfaceHandlers)
        handler = nullptr;
    for (uint32_t hit : {VORNTHING_ACTOR, VORNTHING_PLAYER, VORNTHING_COG})
        vornCollide_SetPairHandler(VORNTHING_ACTOR, hit, vornActor_CollideThing, nullptr);
    for (uint32_t hit : {VORNTHING_PLAYER, VORNTHING_COG})
        vornCollide_SetPairHandler(VORNTHING_PLAYER, hit, vornCollide_BounceThings, nullptr);
    for (uint32_t hit : {VORNTHING_ACTOR, VORNTHING_PLAYER})
        vornCollide_SetPairHandler(VORNTHING_DEBRIS, hit, vornCollide_ImpactThing, nullptr);
    vornCollide_SetPairHandler(VORNTHING_DEBRIS, VORNTHING_DEBRIS, vornCollide_BounceThings, nullptr);
    vornCollide_SetPairHandler(VORNTHING_ITEM, VORNTHING_PLAYER, vornItem_CollideThing, nullptr);
    vornCollide_SetSurfaceHandler(VORNTHING_ACTOR, vornActor_CollideSurface);
    for (uint32_t hit : {VORNTHING_ACTOR, VORNTHING_PLAYER, VORNTHING_DEBRIS, VORNTHING_COG})
        vornCollide_SetPairHandler(VORNTHING_WEAPON, hit, vornWeapon_HitThing, nullptr);
    vornCollide_SetSurfaceHandler(VORNTHING_WEAPON, vornWeapon_HitSurface);
}

float HookMove(vornThing* thing, const tsVector3* dir, float length, int flags)
{
    return vornCollide_MoveThing(thing, dir, length, flags);
}

vornSector* HookTrace(const tsVector3* from, vornSector* sector, const tsVector3* to)
{
    tsVector3 end = *to;
    return vornCollide_TraceToSector(sector, from, &end, 0.0f);
}

void InstallThingHooks(bool on)
{
    vornWorldHooks worldHooks = *vornWorld_GetHooks();
    stdHooks_Swap(worldHooks.things.collideMove, HookMove, on);
    stdHooks_Swap(worldHooks.things.fallDamage, vornCollide_FallDamage, on);
    stdHooks_Swap(worldHooks.things.traceToSector, HookTrace, on);
    vornWorld_SetHooks(&worldHooks);
}
} // namespace

int vornCollide_Startup()
{
    if (started) return 0;
    SetDefaults();
    current = -1;
    overflow = 0;
    overflowReported = false;
    firstContact = false;
    InstallThingHooks(true);
    started = true;
    return 1;
}

void vornCollide_Shutdown()
{
    if (started) InstallThingHooks(false);
    current = -1;
    overflow = 0;
    started = false;
}

void vornCollide_SetHooks(const vornCollideHooks* newHooks)
{
    hooks = newHooks ? *newHooks : vornCollideHooks{};
}

const vornCollideHooks* vornCollide_GetHooks()
{
    return &hooks;
}

void vornCollide_SetPairHandler(uint32_t typeA, uint32_t typeB, vornCollideHandlerFn handler,
                                vornCollideStopFn stopTest)
{
    if (typeA >= VORNTHING_TYPE_COUNT || typeB >= VORNTHING_TYPE_COUNT) return;
    matrix[typeA][typeB] = {handler, stopTest, 0};
    if (typeA != typeB) matrix[typeB][typeA] = {handler, stopTest, 1};
}

void vornCollide_SetSurfaceHandler(uint32_t type, vornCollideSurfaceFn handler)
{
    if (type < VORNTHING_TYPE_COUNT) surfaceHandlers[type] = handler;
}

vornCollideHandlerFn vornCollide_GetPairHandler(uint32_t typeA, uint32_t typeB, int* reversed)
{
    if (typeA >= VORNTHING_TYPE_COUNT || typeB >= VORNTHING_TYPE_COUNT) return nullptr;
    if (reversed) *reversed = matrix[typeA][typeB].reversed;
    return matrix[typeA][typeB].handler;
}

float vornCollide_Search(vornSector* sector, vornThing* mover, const tsVector3* from, const tsVector3* dir,
                         float length, float radius, int flags)
{
    if (current >= VORNCOLLIDE_LEVELS - 1 || overflow > 0)
    {
        // No level left: the search finds nothing, and its end closes nothing of the open ones.
        ++overflow;
        if (!overflowReported)
        {
            overflowReported = true;
            STD_REPORT(printError, "Collision searches nested deeper than %d levels; the deeper ones find nothing.\n",
                       VORNCOLLIDE_LEVELS);
        }
        return length;
    }
    tLevel& level = levels[++current];
    level.hitCount = 0;
    level.sectorCount = 0;
    if (!sector || !from || !dir) return length;
    List(level, sector);
    const tsVector3 origin = *from;
    const float magnitude = std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z);
    // A bound of |dir|: callers pass unit vectors, whose squares round to about 1.
    const float square = tsVector_Dot(*dir, *dir);
    // A unit vector's square rounds to either side of 1 as it happens to, so 1 or 1.0001 is picked there
    // by arithmetic: a branch would be a coin toss.
    constexpr float UNIT_SLACK = 1.0001f - 1.0f;
    static_assert(1.0f + UNIT_SLACK == 1.0001f);
    const float dirLength =
        square <= 1.0001f ? 1.0f + UNIT_SLACK * static_cast<float>(vornIntersect_Whole(square > 1.0f)) : std::sqrt(square);
    tSearch search{mover, origin, *dir, length, radius, flags, dirLength, 0.001f + 0.0001f * magnitude};
    search.need = ((flags & VORNCOLLIDE_THINGFLAG_80) ? VORNTHING_SEARCH_0x80 : 0u) |
                  ((flags & VORNCOLLIDE_FLOORS) ? VORNTHING_SEARCH_0x40 : 0u);
    search.cogsOnly = (flags & VORNCOLLIDE_COG_THINGS) != 0;
    search.shot = (mover && mover->type == VORNTHING_WEAPON) || (flags & VORNCOLLIDE_STRIKE);
    search.SetLength(length);
    const float inverse = 1.0f / square;
    if (std::isfinite(inverse) && std::isfinite(length) && std::isfinite(radius) && square > 1e-12f)
        search.inverseDirSquare = inverse;
    if (!(flags & VORNCOLLIDE_NO_THINGS)) CollectThings(level, search, sector);
    CollectSurfaces(level, search, sector);
    for (int i = 0; i < level.hitCount; ++i)
    {
        vornCollideHit& hit = level.hits[i];
        if (hit.flags != VORNCOLLIDE_HIT_ADJOIN) continue;
        hit.used = 1;
        if (!(flags & VORNCOLLIDE_ANY_SIDE) && hit.distance > search.length) continue;
        vornSector* far = hit.surface->adjoin->sector;
        if (Listed(level, far) || level.sectorCount >= VORNCOLLIDE_MAX_SECTORS) continue;
        List(level, far);
        if (!(flags & VORNCOLLIDE_NO_THINGS)) CollectThings(level, search, far);
        CollectSurfaces(level, search, far);
    }
    if ((flags & VORNCOLLIDE_NEIGHBOUR_THINGS) && search.length != 0.0f)
    {
        const int walked = level.sectorCount;
        for (int i = 0; i < walked; ++i)
            for (vornAdjoin* adjoin = level.sectors[i]->firstAdjoin; adjoin; adjoin = adjoin->next)
            {
                vornSector* far = adjoin->sector;
                if (!(adjoin->flags & VORNADJOIN_PASSABLE) || !far || !far->firstThing) continue;
                if (Listed(level, far) || level.sectorCount >= VORNCOLLIDE_MAX_SECTORS) continue;
                List(level, far);
                CollectThings(level, search, far);
            }
    }
    return search.length;
}

vornCollideHit* vornCollide_NextHit()
{
    tLevel* level = Level();
    if (!level) return nullptr;
    vornCollideHit* best = nullptr;
    for (int i = 0; i < level->hitCount; ++i)
    {
        vornCollideHit* hit = &level->hits[i];
        if (hit->used) continue;
        if (!best || hit->distance < best->distance)
            best = hit;
        else if (hit->distance == best->distance && (hit->flags & VORNCOLLIDE_HIT_FACE) &&
                 (best->flags & (VORNCOLLIDE_HIT_EDGE | VORNCOLLIDE_HIT_VERTEX)))
            best = hit;
    }
    if (!best)
    {
        level->hitCount = 0;
        level->sectorCount = 0;
        return nullptr;
    }
    best->used = 1;
    return best;
}

void vornCollide_EndSearch()
{
    if (overflow > 0)
    {
        --overflow;
        return;
    }
    if (current >= 0) --current;
}

int vornCollide_GetDepth()
{
    return current + 1 + overflow;
}

int vornCollide_GetSectorCount()
{
    const tLevel* level = Level();
    return level ? level->sectorCount : 0;
}

vornSector* vornCollide_GetSector(int index)
{
    const tLevel* level = Level();
    return level && index >= 0 && index < level->sectorCount ? level->sectors[index] : nullptr;
}

vornSector* vornCollide_TraceToSector(vornSector* sector, const tsVector3* from, tsVector3* to, float radius)
{
    if (!sector || !from || !to) return sector;
    if (vornIntersect_PointInSector(to, 0.0f, sector)) return sector;
    const tsVector3 delta = tsVector_Sub(*to, *from);
    const float length = tsVector_Length(delta);
    if (length <= 0.0f) return sector;
    const tsVector3 dir = tsVector_Scale(delta, 1.0f / length);
    vornCollide_Search(sector, nullptr, from, &dir, length, radius, VORNCOLLIDE_NO_THINGS);
    vornSector* reached = sector;
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if (hit->flags & VORNCOLLIDE_HIT_CROSSING)
        {
            reached = hit->surface->adjoin->sector;
            continue;
        }
        *to = tsVector_Add(*from, tsVector_Scale(dir, hit->distance));
        break;
    }
    vornCollide_EndSearch();
    return reached;
}

int vornCollide_CanSee(vornThing* thing, vornThing* target, int movementOnly)
{
    if (!thing || !target || !thing->sector) return 0;
    const tsVector3 delta = tsVector_Sub(target->position, thing->position);
    const float length = tsVector_Length(delta);
    if (length <= 0.0f) return 1;
    const tsVector3 dir = tsVector_Scale(delta, 1.0f / length);
    const int flags = movementOnly ? 0x2022 : 0x2122;
    vornCollide_Search(thing->sector, nullptr, &thing->position, &dir, length, 0.0f, flags);
    int seen = 1;
    while (vornCollideHit* hit = vornCollide_NextHit())
    {
        if ((hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing == target) break;
        if ((hit->flags & VORNCOLLIDE_HIT_THING) && hit->thing == thing) continue;
        seen = 0;
        break;
    }
    vornCollide_EndSearch();
    return seen;
}

// --- moving things ---

float vornCollide_MoveThing(vornThing* thing, const tsVector3* dirIn, float dist, int flags)
{
    if (!thing || !dirIn || !(dist > 0.0f)) return 0.0f;
    if (thing->collideType == 0) flags |= VORNCOLLIDE_NO_THINGS | VORNCOLLIDE_SECTORS_ONLY;
    if (thing->moveType == VORNTHING_MOVE_PATH) flags |= VORNCOLLIDE_SECTORS_ONLY;
    if (thing->type == VORNTHING_PLAYER) flags |= VORNCOLLIDE_PLAYER;
    if (!(flags & VORNCOLLIDE_NO_THINGS)) flags |= VORNCOLLIDE_NEIGHBOUR_THINGS;
    tsVector3 dir = *dirIn;
    thing->physics.landingSpeed = 0.0f;

    // Riders go first: what stops them holds the carrier back, and what is lost hurts them.
    for (vornThing* child = thing->firstAttached; child;)
    {
        vornThing* next = child->nextAttached;
        if (!(child->attachFlags & VORNTHING_HELD))
        {
            const float moved = vornCollide_MoveThing(child, &dir, dist, VORNCOLLIDE_CARRIED);
            if (moved < dist)
            {
                bool holds = true;
                if ((child->attachFlags & VORNTHING_ON_FACE) && child->attachedTo == thing && child->attachedFace)
                {
                    const tsVector3 n = ToWorld(thing->orientation, child->attachedFace->normal);
                    if (vornIntersect_Tiny(tsVector_Dot(n, dir)) <= 0.0f) holds = false;
                }
                if (holds)
                {
                    if (!(thing->flags & VORNTHING_NO_CRUSH))
                        vornThing_Damage(child, thing, (dist - moved) * 100.0f, VORNCOLLIDE_DAMAGE_IMPACT);
                    dist = moved;
                }
            }
        }
        child = next;
    }

    firstContact = false;
    float total = 0.0f;
    int passes = 0;
    tsVector3 startPos = thing->position;
    vornSector* startSector = thing->sector;
    const bool physics = IsPhysics(thing);
    while (dist != 0.0f)
    {
        if (passes >= VORNCOLLIDE_MAX_PASSES) break;
        startPos = thing->position;
        startSector = thing->sector;
        vornCollide_Search(thing->sector, thing, &startPos, &dir, dist, thing->moveSize, flags);
        int handled = 0;
        float lastDistance = 0.0f;
        while (!handled)
        {
            vornCollideHit* hit = vornCollide_NextHit();
            if (!hit) break;
            if (hit->distance != 0.0f) vornThing_SetPosition(thing, tsVector_Add(startPos, tsVector_Scale(dir, hit->distance)));
            thing->moveRemaining = dist > hit->distance ? tsVector_Scale(dir, dist - hit->distance) : tsVector3{};
            float share = -1.0f;
            if (physics && (thing->physics.flags & VORNCOLLIDE_PHYS_BOUNCE) && NonZero(thing->physics.gravityChange))
            {
                share = 1.0f - hit->distance / dist;
                thing->physics.velocity = tsVector_Sub(thing->physics.velocity, tsVector_Scale(thing->physics.gravityChange, share));
            }
            if (hit->flags & VORNCOLLIDE_HIT_THING)
            {
                int reversed = 0;
                const vornCollideHandlerFn handler = vornCollide_GetPairHandler(thing->type, hit->thing->type, &reversed);
                if (handler) handled = reversed ? handler(hit->thing, thing, hit, 1) : handler(thing, hit->thing, hit, 0);
            }
            else if (hit->flags & VORNCOLLIDE_HIT_CROSSING)
            {
                vornSurface* surface = hit->surface;
                if ((surface->flags & VORNSURFACE_REPORTS) && ThingHooks().surfaceMessage)
                    ThingHooks().surfaceMessage(VORNCOLLIDE_MSG_CROSSED, surface, thing);
                const tsVector3 before = thing->position;
                vornThing_MoveToSector(thing, surface->adjoin->sector, 0);
                const tsVector3 after = thing->position;
                // A script that moved the thing while it crossed ends this pass.
                handled = before.x != after.x || before.y != after.y || before.z != after.z;
            }
            else
            {
                const vornCollideSurfaceFn handler =
                    thing->type < VORNTHING_TYPE_COUNT && surfaceHandlers[thing->type] ? surfaceHandlers[thing->type]
                                                                                        : vornCollide_BounceSurface;
                handled = handler(thing, hit->surface, hit);
            }
            if (share >= 0.0f)
                thing->moveRemaining = tsVector_Scale(thing->physics.velocity, share * vornTime_frameSeconds);
            lastDistance = hit->distance;
        }
        vornCollide_EndSearch();
        if (!handled)
        {
            vornThing_SetPosition(thing, tsVector_Add(startPos, tsVector_Scale(dir, dist)));
            thing->moveRemaining = tsVector3{};
            total += dist;
            dist = 0.0f;
        }
        else
        {
            total += lastDistance;
            ++passes;
            const float left = tsVector_Length(thing->moveRemaining);
            if (NonZero(thing->moveRemaining) && left > VORNINTERSECT_EPSILON)
            {
                dir = tsVector_Scale(thing->moveRemaining, 1.0f / left);
                dist = left;
            }
            else
                dist = 0.0f;
        }
        if (thing->flags & VORNTHING_REMOVE) return total;
    }
    if (passes >= VORNCOLLIDE_MAX_PASSES && physics) vornPhysics_StopMotion(thing);
    if (total <= VORNINTERSECT_EPSILON) total = 0.0f;

    if (physics && thing->collideType != 0 && thing->sector &&
        !vornIntersect_PointInSector(&thing->position, 0.0f, thing->sector))
    {
        vornThing_SetPosition(thing, startPos);
        vornThing_MoveToSector(thing, startSector, 0);
        if (thing->lifetimeMs) vornThing_Destroy(thing);
    }

    for (vornThing* child = thing->firstAttached; child; child = child->nextAttached)
    {
        if (!(child->attachFlags & VORNTHING_HELD)) continue;
        vornThing_SetPosition(child, tsVector_Add(ToWorld(thing->orientation, child->relativeOffset), thing->position));
        if (child->sector != thing->sector) vornThing_MoveToSector(child, thing->sector, 0);
    }

    if (physics)
    {
        if (total == 0.0f) return 0.0f;
        if (!(flags & VORNCOLLIDE_CARRIED))
        {
            const uint32_t attach = thing->attachFlags;
            const float vz = thing->physics.velocity.z;
            if (attach && !(attach & VORNTHING_HELD))
                vornPhysics_AttachToFloor(thing, 0);
            else if ((thing->physics.flags & VORNCOLLIDE_PHYS_FLOOR_SNAP) && vz >= -2.0f && vz <= 0.2f)
                vornPhysics_AttachToFloor(thing, 0);
        }
    }
    return total;
}

void vornCollide_MoveAttachedThings(vornThing* thing, const tsMatrix34* rotation)
{
    if (!thing || !rotation) return;
    tsMatrix_MultiplyLeft34(&thing->orientation, rotation);
    for (vornThing* child = thing->firstAttached; child;)
    {
        vornThing* next = child->nextAttached;
        const tsVector3 offset = tsVector_Sub(child->position, thing->position);
        child->orientation.pos = offset;
        vornCollide_MoveAttachedThings(child, rotation);
        const tsVector3 change = tsVector_Sub(child->orientation.pos, offset);
        child->orientation.pos = tsVector3{};
        if (!(child->attachFlags & VORNTHING_HELD) && NonZero(change))
        {
            const float length = tsVector_Length(change);
            const tsVector3 dir = tsVector_Scale(change, 1.0f / length);
            vornCollide_MoveThing(child, &dir, length, 0);
        }
        child = next;
    }
}

void vornCollide_TransformAttachedThings(vornThing* thing, const tsMatrix34* transform)
{
    if (!thing || !transform) return;
    tsMatrix34 t = *transform;
    if (!thing->firstAttached)
    {
        if ((thing->index + vornTime_frameCounter) % 8 == 0) tsMatrix_Orthonormalize34(&t);
        thing->orientation = t;
        thing->orientation.pos = tsVector3{};
        return;
    }
    tsMatrix_Orthonormalize34(&t);
    t.pos = thing->position;
    thing->orientation.pos = thing->position;
    tsMatrix34 inverse;
    tsMatrix_InvertOrtho34(&inverse, &thing->orientation);
    for (vornThing* child = thing->firstAttached; child;)
    {
        vornThing* next = child->nextAttached;
        child->orientation.pos = child->position;
        tsMatrix34 relative, moved;
        tsMatrix_Multiply34(&relative, &inverse, &child->orientation);
        tsMatrix_Multiply34(&moved, &t, &relative);
        const tsVector3 change = tsVector_Sub(moved.pos, child->position);
        if (NonZero(change))
        {
            const float length = tsVector_Length(change);
            const tsVector3 dir = tsVector_Scale(change, 1.0f / length);
            vornCollide_MoveThing(child, &dir, length, VORNCOLLIDE_CARRIED);
        }
        vornCollide_TransformAttachedThings(child, &moved);
        if (IsPhysics(child)) child->physics.flags &= ~VORNPHYS_ALIGNED;
        child = next;
    }
    t.pos = tsVector3{};
    thing->orientation = t;
}

// --- responses ---

int vornCollide_RespondToNormal(vornThing* thing, const tsVector3* normal, float hitDistance, int noFallDamage)
{
    if (!thing || !normal || !IsPhysics(thing)) return 0;
    const tsVector3 n = *normal;
    const float p = vornIntersect_Tiny(-tsVector_Dot(thing->moveRemaining, n));
    if (p <= 0.0f) return 0;
    vornThingPhysics& body = thing->physics;
    const float k = (body.flags & VORNCOLLIDE_PHYS_BOUNCE) ? 1.9f : 1.0001f;
    if (hitDistance != 0.0f || !firstContact)
    {
        firstContact = true;
        firstContactNormal = n;
        const float v = -tsVector_Dot(body.velocity, n);
        if (v > 0.0f)
        {
            body.velocity = tsVector_Add(body.velocity, tsVector_Scale(n, k * v));
            if (!noFallDamage && v > VORNCOLLIDE_FALL_SPEED)
            {
                vornCollide_FallDamage(thing, v);
                body.landingSpeed = std::max(body.landingSpeed, v);
            }
        }
        thing->moveRemaining = tsVector_Add(thing->moveRemaining, tsVector_Scale(n, k * p));
        return 1;
    }
    // A second contact where the first one left the thing: slide along the crease of the two planes.
    thing->moveRemaining = tsVector_Add(thing->moveRemaining, tsVector_Scale(n, p));
    const float v = -tsVector_Dot(body.velocity, n);
    if (v > 0.0f) body.velocity = tsVector_Add(body.velocity, tsVector_Scale(n, v));
    tsVector3 crease = tsVector_Sub(firstContactNormal, tsVector_Scale(n, tsVector_Dot(firstContactNormal, n)));
    tsVector_Normalize3(&crease);
    firstContactNormal = crease;
    const float w = -tsVector_Dot(body.velocity, crease);
    if (w > 0.0f) body.velocity = tsVector_Add(body.velocity, tsVector_Scale(crease, w));
    const float u = -tsVector_Dot(thing->moveRemaining, crease);
    if (u > 0.0f) thing->moveRemaining = tsVector_Add(thing->moveRemaining, tsVector_Scale(crease, u));
    return 1;
}

void vornCollide_FallDamage(vornThing* thing, float speed)
{
    if (!thing) return;
    const float over = speed - VORNCOLLIDE_FALL_SPEED;
    const float damage = over * over * 45.0f;
    if (!(damage > 1.0f)) return;
    if (thing->soundClass && ThingHooks().soundMode) ThingHooks().soundMode(thing, VORNCOLLIDE_SND_HIT_DAMAGED);
    vornThing_Damage(thing, thing, damage, VORNCOLLIDE_DAMAGE_FALL);
}

int vornCollide_BounceSurface(vornThing* thing, vornSurface* surface, vornCollideHit* hit)
{
    if (!thing || !surface || !hit || !IsPhysics(thing)) return 0;
    const float approach = -tsVector_Dot(thing->physics.velocity, hit->normal);
    if (!vornCollide_RespondToNormal(thing, &hit->normal, hit->distance, surface->flags & VORNSURFACE_NO_FALL_DAMAGE))
        return 0;
    if ((surface->flags & VORNSURFACE_REPORTS) && !(thing->flags & VORNTHING_REMOTE))
    {
        const uint32_t now = stdCore_host->getTimeMs();
        if (now - surface->lastTouchMs >= VORNCOLLIDE_TOUCH_MS)
        {
            surface->lastTouchMs = now;
            if (ThingHooks().surfaceMessage) ThingHooks().surfaceMessage(VORNCOLLIDE_MSG_TOUCHED, surface, thing);
        }
    }
    if (approach > 0.15f)
        PlaySound(thing, (surface->flags & VORNSURFACE_METAL) ? VORNCOLLIDE_SND_HIT_METAL : VORNCOLLIDE_SND_HIT_HARD,
                  approach < 1.0f ? approach : 1.0f);
    return 1;
}

int vornCollide_BounceThings(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed)
{
    if (!thing || !other || !hit) return 0;
    vornThing* m = reversed ? other : thing;
    vornThing* o = reversed ? thing : other;
    const tsVector3 n = hit->normal;
    const auto message = ThingHooks().thingMessage;
    if (message && !(m->flags & VORNTHING_REMOTE))
    {
        if (m->flags & VORNTHING_HAS_COG) message(VORNCOLLIDE_MSG_TOUCHED, m, o, 0.0f, 0.0f);
        if (o->flags & VORNTHING_HAS_COG) message(VORNCOLLIDE_MSG_TOUCHED, o, m, 0.0f, 0.0f);
    }
    if (HasMass(m))
    {
        if (HasMass(o))
        {
            float r = vornIntersect_Tiny(tsVector_Dot(tsVector_Sub(o->physics.velocity, m->physics.velocity), n));
            if (r <= 0.0f) return 0;
            if (!(m->physics.flags & VORNCOLLIDE_PHYS_BOUNCE)) r *= 0.5f;
            if (!(o->physics.flags & VORNCOLLIDE_PHYS_BOUNCE)) r *= 0.5f;
            const float mm = m->physics.mass, mo = o->physics.mass;
            const float j = 2.0f * mm * mo / (mm + mo);
            const tsVector3 impulse = tsVector_Scale(n, r * j), back = tsVector_Scale(impulse, -1.0f);
            vornPhysics_ApplyImpulse(m, &impulse);
            vornPhysics_ApplyImpulse(o, &back);
            return vornCollide_RespondToNormal(m, &n, hit->distance, 0);
        }
        const float s = -tsVector_Dot(m->physics.velocity, n);
        if (!vornCollide_RespondToNormal(m, &n, hit->distance, 0)) return 0;
        if (s > 0.15f)
            PlaySound(m, (o->flags & VORNTHING_LANDS_METAL) ? VORNCOLLIDE_SND_HIT_METAL : VORNCOLLIDE_SND_HIT_HARD,
                      s < 1.0f ? s : 1.0f);
        return 1;
    }
    if (HasMass(o))
    {
        const float p = vornIntersect_Tiny(tsVector_Dot(m->moveRemaining, n));
        if (p >= 0.0f) return 0;
        const float d = -p * 1.0001f;
        const tsVector3 away = tsVector_Scale(n, -1.0f);
        const float moved = vornCollide_MoveThing(o, &away, d, 0);
        if (moved < d)
        {
            if (!(m->flags & VORNTHING_NO_CRUSH))
                vornThing_Damage(o, m, (d - moved) * 100.0f, VORNCOLLIDE_DAMAGE_IMPACT);
            m->moveRemaining = tsVector3{};
        }
        return 1;
    }
    return 1;
}

int vornCollide_ImpactThing(vornThing* thing, vornThing* other, vornCollideHit* hit, int reversed)
{
    if (!thing || !other || !hit) return 0;
    if (reversed) return vornCollide_BounceThings(thing, other, hit, 1);
    const float s = IsPhysics(thing) ? -tsVector_Dot(thing->physics.velocity, hit->normal) : 0.0f;
    if (!vornCollide_BounceThings(thing, other, hit, 0)) return 0;
    if (s > 0.25f) vornThing_Damage(other, thing, thing->physics.mass * 0.3f * s, VORNCOLLIDE_DAMAGE_IMPACT);
    return 1;
}
