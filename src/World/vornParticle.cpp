/*
 * Keeps loaded particle clouds in a name hash and per-world arrays, and runs the particle things
 * that show them. Start-up makes the hash and then hooks this module into the thing code, which
 * reaches parsing, creation, ticking, expiry and freeing through those hooks. Parameters are
 * parsed into the thing first; creation then turns them, or the cloud already on the render part,
 * into a cloud that the thing owns. Ticks and expiry work on that owned cloud and not on the
 * cached one, so things that share a file do not disturb one another.
 */
#include "vornParticle.h"

#include "vornMaterial.h"
#include "vornResource.h"
#include "vornScan.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMaterial.h"
#include "tsParticle.h"
#include "tsVector.h"

#include "stdCore.h"
#include "stdHashTable.h"
#include "stdRandom.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// Maps name keys to slots inside the worlds' arrays; the worlds own the clouds. While this is
// null, vornParticle_Load returns null.
tHashTable* hash = nullptr;

// Keyword ids of the thing parameters this module reads, found by name at start-up.
struct tKeywords
{
    // The order matters: vornParticle_ParseParam fills these by position. A typeFlags of 0 means
    // the names still have to be looked up.
    int typeFlags, count, material, elementSize, maxThrust, minSize, range, pitchRange, yawRange, rate;
} keywords;

void* ThingCloud(const char* name)
{
    return vornParticle_Load(name);
}

// Copies the whole hook table, changes six entries and writes it back, so the hooks of other
// modules stay as they are.
void SetThingHooks(bool on)
{
    vornWorldHooks hooks = *vornWorld_GetHooks();
    vornThingHooks& t = hooks.things;
    auto set = [on](auto& slot, auto fn) { stdHooks_Swap(slot, fn, on); };
    set(t.loadParticle, ThingCloud);
    set(t.readParam[VORNTHING_READ_PARTICLE], vornParticle_ParseParam);
    set(t.particleSetup, vornParticle_Create);
    set(t.particleFree, vornParticle_FreeThing);
    set(t.particleTick, vornParticle_Tick);
    set(t.expireParticle, vornParticle_Expire);
    vornWorld_SetHooks(&hooks);
}

// A draw equal to STDRANDOM_MAX gives exactly 1, so code that scales the result to an index has to
// clamp it.
float Random()
{
    return static_cast<float>(stdRandom_Next()) / static_cast<float>(STDRANDOM_MAX);
}

tsParticle* OwnCloud(vornThing* thing)
{
    return thing->particle.cloud;
}

// Sets the shown and the owned pointer together; vornParticle_FreeThing compares the two before it
// clears the render part.
void Show(vornThing* thing, tsParticle* cloud)
{
    tsThing_SetParticles(&thing->render, cloud);
    thing->particle.cloud = cloud;
}

// The full width of an angle window that the caller centres on 0. A range of 30 gives 60, so
// angles run from -30 to 30; a range of 0 gives 720, so they run from -360 to 360.
float Spread(float range)
{
    return range == 0.0f ? VORNPARTICLE_FULL_SPREAD : 2.0f * range;
}

int32_t CelCount(const tsParticle* cloud)
{
    const auto* material = static_cast<const tsMaterial*>(cloud->material);
    return material ? material->celCount : 0;
}
} // namespace

int vornParticle_Startup()
{
    if (!hash) hash = stdHashTable_New(VORNPARTICLE_HASH_SIZE);
    if (!hash) return STD_REPORT(printError, "Failed to allocate memory for particless.\n");
    keywords = {};
    SetThingHooks(true);
    return 1;
}

void vornParticle_Shutdown()
{
    // The hash doubles as the sign that the hooks are in, so a shutdown without a start-up leaves
    // the hook table alone.
    if (hash)
    {
        SetThingHooks(false);
        stdHashTable_Free(hash);
    }
    hash = nullptr;
}

tsParticle* vornParticle_Load(const char* name)
{
    if (!name || !*name || !hash) return nullptr;
    vornWorld* world = vornWorld_loading;
    // This runs before the hash is searched, so even a request the hash can answer gives the
    // loading world its array. If the allocation fails, names already cached are still found
    // below.
    if (world && !world->particles)
    {
        world->particles =
            static_cast<tsParticle*>(vornWorld_AllocArray(VORNPARTICLE_CAPACITY, sizeof(tsParticle)));
        world->particleCapacity = world->particles ? VORNPARTICLE_CAPACITY : 0;
        world->particleCount = 0;
    }
    char key[TSPARTICLE_NAME_SIZE];
    vornResource_Key(key, sizeof key, name);
    if (auto* hit = static_cast<tsParticle*>(stdHashTable_Find(hash, key))) return hit;
    if (!world || !world->particles || world->particleCount >= world->particleCapacity) return nullptr;

    tsParticle* slot = &world->particles[world->particleCount];
    char path[VORNRESOURCE_PATH_SIZE];
    // The count goes up only after the path, the file and the hash entry have all succeeded. After
    // a failure the slot is blanked and the next load uses it again.
    if (vornResource_MakePath(path, sizeof path, VORNPARTICLE_FOLDER, name) && tsParticle_LoadEntry(path, slot) &&
        stdHashTable_Add(hash, slot->name, slot))
    {
        ++world->particleCount;
        return slot;
    }
    tsParticle_FreeEntry(slot);
    *slot = tsParticle{};
    return nullptr;
}

tsParticle* vornParticle_GetByIndex(int32_t index)
{
    uint32_t slot = 0;
    const vornWorld* world = vornResource_WorldOf(index, &slot);
    if (!world || !world->particles || slot >= world->particleCount) return nullptr;
    return &world->particles[slot];
}

int32_t vornParticle_GetIndex(const tsParticle* cloud)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
    {
        if (!world) continue;
        const int32_t slot = vornResource_SlotOf(cloud, world->particles, world->particleCount);
        if (slot >= 0) return slot | vornResource_StaticBit(world);
    }
    return -1;
}

void vornParticle_FreeWorld(vornWorld* world)
{
    if (!world) return;
    for (uint32_t i = 0; world->particles && i < world->particleCount; ++i)
    {
        tsParticle* cloud = &world->particles[i];
        // The entry is removed only if it points at this record, so another cloud cached under the
        // same name stays. The lookup reads cloud->name and so comes before the cloud is freed.
        if (hash && stdHashTable_Find(hash, cloud->name) == cloud) stdHashTable_Remove(hash, cloud->name);
        tsParticle_FreeEntry(cloud);
    }
    if (world->particles) stdCore_host->free(world->particles);
    world->particles = nullptr;
    world->particleCount = 0;
    world->particleCapacity = 0;
}

int vornParticle_ParseParam(vornThing* thing, int keyword, const char* value)
{
    // An id of 0 is refused because ids not yet looked up are 0 and would match it.
    if (!thing || !value || keyword <= 0) return 0;
    // Looked up on first use: the thing module's keyword table may start after this module.
    if (!keywords.typeFlags)
        keywords = {vornThing_FindKeyword("typeflags"), vornThing_FindKeyword("count"),
                    vornThing_FindKeyword("material"),  vornThing_FindKeyword("elementsize"),
                    vornThing_FindKeyword("maxthrust"), vornThing_FindKeyword("minsize"),
                    vornThing_FindKeyword("range"),     vornThing_FindKeyword("pitchrange"),
                    vornThing_FindKeyword("yawrange"),  vornThing_FindKeyword("rate")};
    vornThingParticle& p = thing->particle;
    if (keyword == keywords.typeFlags) return vornScan_Hex(value, &p.typeFlags);
    if (keyword == keywords.count) return vornScan_Int(value, &p.count);
    if (keyword == keywords.material)
    {
        p.material = vornMaterial_Load(value, 0, 0);
        return 1;
    }
    // The maxthrust keyword sets the growth speed of a particle thing.
    float* field = keyword == keywords.elementSize ? &p.elementSize
                   : keyword == keywords.maxThrust ? &p.growthSpeed
                   : keyword == keywords.minSize   ? &p.minSize
                   : keyword == keywords.range     ? &p.range
                   : keyword == keywords.pitchRange ? &p.pitchRange
                   : keyword == keywords.yawRange  ? &p.yawRange
                   : keyword == keywords.rate      ? &p.rate
                                                   : nullptr;
    return field ? vornScan_Float(value, field) : 0;
}

void vornParticle_Create(vornThing* thing)
{
    if (!thing) return;
    vornThingParticle& p = thing->particle;
    // A cloud from a file is shared by the cache: the thing moves the points of a copy of its own.
    if (thing->render.kind == TS_THING_PARTICLES && thing->render.particles && !p.cloud)
    {
        tsParticle* copy = tsParticle_Clone(thing->render.particles);
        if (!copy) return;
        Show(thing, copy);
        p.count = copy->count;
        p.material = copy->material;
        p.sizeFactor = 1.0f;
        return;
    }
    if (p.count < 0) return;
    const int32_t lighting = (p.typeFlags & VORNPARTICLE_FULL_LIGHT) ? 0 : 2;
    // The new cloud is made before the old one is freed, so a failed allocation leaves the thing
    // with what it had.
    tsParticle* cloud = tsParticle_New(p.count, p.elementSize, static_cast<tsMaterial*>(p.material), lighting, 1);
    if (!cloud) return;
    vornParticle_FreeThing(thing);
    Show(thing, cloud);

    const float pitchSpread = Spread(p.pitchRange);
    const float yawSpread = Spread(p.yawRange);
    // Distances run from minSize to range: with 0.5 and 2, radial is 1.5 and a draw of 0.5 puts
    // the point at 1.25. A range at or below minSize puts all points at minSize.
    const float radial = p.range - p.minSize > 0.0f ? p.range - p.minSize : 0.0f;
    const int32_t cels = CelCount(cloud);
    const tsVector3 up{0.0f, 1.0f, 0.0f};
    // The draws come from one stream in the order pitch, yaw, distance, cel. Reordering them
    // changes the cloud a seed gives.
    for (int32_t i = 0; i < cloud->count; ++i)
    {
        tsVector3 angles{};
        angles.x = (Random() - 0.5f) * pitchSpread;
        angles.y = (Random() - 0.5f) * yawSpread;
        tsVector3 point;
        tsVector_Rotate3(&point, &up, &angles);
        tsVector_Scale3InPlace(&point, Random() * radial + p.minSize);
        cloud->points[i] = point;
        int32_t cel = -1;
        if (cels > 1 && (p.typeFlags & VORNPARTICLE_RANDOM_CELS))
        {
            cel = static_cast<int32_t>(static_cast<float>(cels) * Random());
            // With 4 cels a draw of 0.9 gives 3, but a draw of 1 gives 4, one past the last.
            if (cel > cels - 1) cel = cels - 1;
        }
        cloud->cels[i] = cel;
    }
    cloud->radius = p.range;
    p.sizeFactor = 1.0f;
}

void vornParticle_Tick(vornThing* thing, float frameSeconds)
{
    if (!thing) return;
    vornThingParticle& p = thing->particle;
    p.age += frameSeconds;
    tsParticle* cloud = OwnCloud(thing);
    if (!cloud) return;

    const int32_t cels = CelCount(cloud);
    // Without a lifetime there is nothing to spread the cels over.
    if ((p.typeFlags & VORNPARTICLE_CELS_OVER_LIFE) && thing->lifetimeMs > 0 && cels > 0)
    {
        // The chance grows with age. At age 1 s of 2000 ms and a frame of 0.05 s the rate is
        // 0.025; a point on cel 0 of 4 has 3 remaining and advances with a chance of 0.075.
        const float rate = p.age * 1000.0f / static_cast<float>(thing->lifetimeMs) * frameSeconds;
        for (int32_t i = 0; i < cloud->count; ++i)
        {
            const int32_t remaining = cels - cloud->cels[i] - 1;
            if (remaining != 0 && rate * static_cast<float>(remaining) > Random()) ++cloud->cels[i];
        }
    }

    if (p.typeFlags & VORNPARTICLE_GROWS)
    {
        float factor = 1.0f;
        if (p.sizeFactor < VORNPARTICLE_MIN_SIZE_FACTOR)
        {
            factor = VORNPARTICLE_MIN_SIZE_FACTOR / p.sizeFactor;
            p.sizeFactor = VORNPARTICLE_MIN_SIZE_FACTOR;
        }
        else
        {
            // The axes and the radius already carry the earlier growth, so only the ratio is
            // applied. From 1 with speed 0.5 and a frame of 0.1 s, the size becomes 1.05 and the
            // factor is 1.05.
            const float grown = p.sizeFactor + p.growthSpeed * frameSeconds;
            factor = grown / p.sizeFactor;
            p.sizeFactor = grown;
        }
        tsVector_Scale3InPlace(&thing->orientation.right, factor);
        tsVector_Scale3InPlace(&thing->orientation.forward, factor);
        tsVector_Scale3InPlace(&thing->orientation.up, factor);
        cloud->radius *= factor;
    }
}

void vornParticle_Expire(vornThing* thing)
{
    if (!thing) return;
    tsParticle* cloud = OwnCloud(thing);
    if ((thing->particle.typeFlags & VORNPARTICLE_THINS) && cloud)
    {
        // A rate of 50 removes 5 points at a time: 12 points become 7, then 2, and the next expiry
        // destroys the thing.
        int32_t n = static_cast<int32_t>(thing->particle.rate * 0.1f);
        if (n < 1) n = 1;
        if (n < cloud->count)
        {
            cloud->count -= n;
            // The added 1 keeps the new lifetime from being 0, which vornParticle_Tick treats as
            // having none.
            thing->lifetimeMs = static_cast<uint32_t>(Random() * VORNPARTICLE_THIN_DELAY_MS) + 1;
            return;
        }
    }
    vornThing_Destroy(thing);
}

void vornParticle_FreeThing(vornThing* thing)
{
    if (!thing) return;
    tsParticle* cloud = OwnCloud(thing);
    if (!cloud) return;
    tsParticle_Free(cloud);
    thing->particle.cloud = nullptr;
    // The render part is cleared only if it shows the cloud just freed; anything else it shows
    // stays.
    if (thing->render.kind == TS_THING_PARTICLES && thing->render.particles == cloud)
    {
        thing->render.particles = nullptr;
        thing->render.kind = TS_THING_NONE;
    }
}
