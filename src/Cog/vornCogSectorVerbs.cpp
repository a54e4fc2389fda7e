/*
 * Lets scripts read and change a sector's surroundings and count or look up what belongs to it.
 * Getters answer a missing sector with a fallback: the zero vector, 0.0 for the light, or -1 for
 * counts, flags and indices. Setters test their arguments, write to the sector and then report the
 * change through vornCogBridge_MarkSector, except that a timed light change goes to a bridge hook.
 * Colormap and vertex lookups also depend on vornWorld_current, which may be null.
 */
#include "vornCogSectorVerbs.h"

#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsColormap.h"

#include <algorithm>

namespace
{
// Passed with changes to tint, light, colormap or thrust, where more than the flags word has to be
// reported.
constexpr uint32_t FULL_STATE = 1;
// Passed when adjoins are switched or flag bits are changed.
constexpr uint32_t FLAGS_ONLY = 0;
constexpr tsVector3 ZERO{};

// The VM takes a plain array of three floats, so the components are copied out in x, y, z order.
void PushVector(vornCogInstance* self, const tsVector3& v)
{
    const float out[3] = {v.x, v.y, v.z};
    vornCogVM_PushVector(self, out);
}

// Walks the sector's linked list of things, so the cost grows with its length. The caller must
// pass a sector that is not null; ThingCount checks this.
int32_t CountThings(const vornSector* sector, bool playersOnly)
{
    int32_t count = 0;
    for (const vornThing* thing = sector->firstThing; thing; thing = thing->nextInSector)
        if (!playersOnly || thing->type == VORNTHING_PLAYER) ++count;
    return count;
}

void GetTint(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.sector(0) ? a.sector(0)->tint : ZERO);
}

void SetTint(vornCogInstance* self, const vornCogArgs& a)
{
    vornSector* sector = a.sector(0);
    // The vector has to be finite before the clamp below, because std::clamp would let a NaN
    // through into the tint.
    if (!sector || !a.finite(1)) return;
    const tsVector3& rgb = a.v[1];
    // Each channel is limited on its own: {1.5, -0.2, 0.5} is stored as {1.0, 0.0, 0.5}.
    sector->tint = {std::clamp(rgb.x, 0.0f, 1.0f), std::clamp(rgb.y, 0.0f, 1.0f), std::clamp(rgb.z, 0.0f, 1.0f)};
    vornCogBridge_MarkSector(self, sector, FULL_STATE);
}

void SetAdjoins(vornCogInstance* self, const vornCogArgs& a)
{
    vornSector* sector = a.sector(0);
    if (!sector) return;
    // The flag means adjoins are off, the reverse of the script's argument. Only a real change
    // goes on: passing 0 while the flag is clear switches them off, and passing 0 again returns
    // before the sector is marked.
    const bool off = (sector->flags & VORNSECTOR_ADJOINS_OFF) != 0;
    if (a.i[1] == 0 && !off)
        vornSector_AdjoinsOff(sector);
    else if (a.i[1] != 0 && off)
        vornSector_AdjoinsOn(sector);
    else
        return;
    vornCogBridge_MarkSector(self, sector, FLAGS_ONLY);
}

void GetLight(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushFloat(self, a.sector(0) ? a.sector(0)->extraLight : 0.0f);
}

void SetLight(vornCogInstance* self, const vornCogArgs& a)
{
    vornSector* sector = a.sector(0);
    const float light = a.f[1], seconds = a.f[2];
    // A negative light is refused for both the instant and the timed form.
    if (!sector || light < 0.0f) return;
    if (seconds != 0.0f)
    {
        // The ramp's own slot carries the light to the other machines.
        const vornCogBridgeHooks* hooks = vornCogBridge_GetHooks();
        // The hook is optional; when none is installed a timed change has no effect. The sector is
        // not marked on this path.
        if (hooks->animSectorLight) hooks->animSectorLight(sector, light, seconds, 0);
        return;
    }
    // With zero seconds the light takes effect at once and is reported as ordinary sector state.
    sector->extraLight = light;
    vornCogBridge_MarkSector(self, sector, FULL_STATE);
}

// Recovers the index from the pointer the sector holds, giving -1 when there is no sector, world,
// colormap or colormap array.
int32_t ColormapIndex(const vornSector* sector)
{
    const vornWorld* world = vornWorld_current;
    if (!sector || !world || !sector->colormap || !world->colormaps) return -1;
    const tsColormap* colormap = sector->colormap;
    // A colormap that lies outside the current world's array has no index there, and subtracting
    // pointers into different arrays would be meaningless.
    if (colormap < world->colormaps || colormap >= world->colormaps + world->colormapCount) return -1;
    // Pointer subtraction counts elements, so a pointer to the fourth colormap gives 3.
    return static_cast<int32_t>(colormap - world->colormaps);
}

void GetColormap(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, ColormapIndex(a.sector(0)));
}

void SetColormap(vornCogInstance* self, const vornCogArgs& a)
{
    vornSector* sector = a.sector(0);
    const vornWorld* world = vornWorld_current;
    const int32_t index = a.i[1];
    // The sign is tested before the cast to unsigned, so a negative index is refused by its own
    // test. A bad index leaves the old colormap in place.
    if (!sector || !world || !world->colormaps || index < 0 || static_cast<uint32_t>(index) >= world->colormapCount)
        return;
    sector->colormap = &world->colormaps[index];
    vornCogBridge_MarkSector(self, sector, FULL_STATE);
}

void GetThrust(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.sector(0) ? a.sector(0)->thrust : ZERO);
}

void SetThrust(vornCogInstance* self, const vornCogArgs& a)
{
    vornSector* sector = a.sector(0);
    if (!sector || !a.finite(1)) return;
    const tsVector3& d = a.v[1];
    const float speed = a.f[2];
    // The direction is not normalised: its length multiplies the speed, so {0, 0, 2} at speed 1.5
    // stores {0, 0, 3}. Flag and vector are changed together, and a zero direction clears both.
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
    {
        sector->flags |= VORNSECTOR_THRUST;
        sector->thrust = {d.x * speed, d.y * speed, d.z * speed};
    }
    else
    {
        sector->flags &= ~VORNSECTOR_THRUST;
        sector->thrust = ZERO;
    }
    vornCogBridge_MarkSector(self, sector, FULL_STATE);
}

void GetFlags(vornCogInstance* self, const vornCogArgs& a)
{
    // The flags go out bit for bit as a signed number, so -1 could also be a sector with every bit
    // set.
    vornCogVM_PushInt(self, a.sector(0) ? static_cast<int32_t>(a.sector(0)->flags) : -1);
}

// One body sets or clears the given bits and leaves the others alone: with flags 5, setting 2
// gives 7, and clearing 1 from that gives 6.
template <bool Set> void ChangeFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornSector* sector = a.sector(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    // An empty mask changes nothing, so the sector is not marked for it.
    if (!sector || bits == 0) return;
    if (Set)
        sector->flags |= bits;
    else
        sector->flags &= ~bits;
    vornCogBridge_MarkSector(self, sector, FLAGS_ONLY);
}

template <bool Players> void ThingCount(vornCogInstance* self, const vornCogArgs& a)
{
    // The template argument becomes playersOnly, so the two pairs of script names share the walk
    // in CountThings.
    vornCogVM_PushInt(self, a.sector(0) ? CountThings(a.sector(0), Players) : -1);
}

void SectorCount(vornCogInstance* self, const vornCogArgs&)
{
    // Having no world loaded counts as 0 sectors, not as the -1 used for a missing sector.
    vornCogVM_PushInt(self, vornWorld_current ? static_cast<int32_t>(vornWorld_current->sectorCount) : 0);
}

void GetCenter(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.sector(0) ? a.sector(0)->center : ZERO);
}

void VertexCount(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.sector(0) ? static_cast<int32_t>(a.sector(0)->vertexCount) : -1);
}

void VertexPos(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSector* sector = a.sector(0);
    const vornWorld* world = vornWorld_current;
    const int32_t n = a.i[1];
    tsVector3 position = ZERO;
    // n counts within the sector, while the table entry it selects is an index into the world's
    // vertices. Both are checked before use, and if either fails the zero vector is pushed.
    if (sector && world && sector->vertexIndices && n >= 0 && static_cast<uint32_t>(n) < sector->vertexCount)
    {
        const int32_t vertex = sector->vertexIndices[n];
        if (vertex >= 0 && static_cast<uint32_t>(vertex) < world->vertexCount) position = world->vertices[vertex];
    }
    PushVector(self, position);
}

void SurfaceCount(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.sector(0) ? static_cast<int32_t>(a.sector(0)->surfaceCount) : -1);
}

void SurfaceRef(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSector* sector = a.sector(0);
    const int32_t n = a.i[1];
    // n is relative to the sector's first surface; what is pushed is the index stored in that
    // surface, not n itself.
    const bool ok = sector && sector->firstSurface && n >= 0 && static_cast<uint32_t>(n) < sector->surfaceCount;
    vornCogVM_PushInt(self, ok ? static_cast<int32_t>(sector->firstSurface[n].index) : -1);
}

void SyncSector(vornCogInstance*, const vornCogArgs& a)
{
    // Marks the sector directly, without the calling cog, so a script can have the full state
    // reported although no setter ran.
    if (a.sector(0)) vornSector_MarkChanged(a.sector(0), FULL_STATE);
}

// Registration order fixes the symbol ids.
constexpr vornCogVerbEntry verbTable[] = {
    {"getsectortint", "S", GetTint},
    {"setsectortint", "Sv", SetTint},
    {"setsectoradjoins", "Si", SetAdjoins},
    {"sectoradjoins", "Si", SetAdjoins},
    {"getsectorlight", "S", GetLight},
    {"setsectorlight", "Sff", SetLight},
    {"sectorlight", "Sff", SetLight},
    {"getcolormap", "S", GetColormap},
    {"getsectorcolormap", "S", GetColormap},
    {"setcolormap", "Si", SetColormap},
    {"setsectorcolormap", "Si", SetColormap},
    {"getsectorthrust", "S", GetThrust},
    {"setsectorthrust", "Svf", SetThrust},
    {"sectorthrust", "Svf", SetThrust},
    {"getsectorflags", "S", GetFlags},
    {"setsectorflags", "Si", ChangeFlags<true>},
    {"clearsectorflags", "Si", ChangeFlags<false>},
    {"getsectorthingcount", "S", ThingCount<false>},
    {"sectorthingcount", "S", ThingCount<false>},
    {"getsectorplayercount", "S", ThingCount<true>},
    {"sectorplayercount", "S", ThingCount<true>},
    {"getsectorcount", "", SectorCount},
    {"getsectorcenter", "S", GetCenter},
    {"getnumsectorvertices", "S", VertexCount},
    {"getsectorvertexpos", "Si", VertexPos},
    {"getnumsectorsurfaces", "S", SurfaceCount},
    {"getsectorsurfaceref", "Si", SurfaceRef},
    {"syncsector", "S", SyncSector},
};
// Keeps the header's count equal to the table, which vornCogSectorVerbs_GetName needs for its
// bounds check. Aliases such as sectorlight are entries of their own and count too.
static_assert(std::size(verbTable) == VORNCOG_SECTOR_VERB_COUNT);
} // namespace

void vornCogSectorVerbs_Register(vornCogSymbolTable* table)
{
    vornCogBridge_Register<verbTable>(table);
}

// Positions below zero or past the end give null instead of reading outside the table.
const char* vornCogSectorVerbs_GetName(int position)
{
    return position >= 0 && position < VORNCOG_SECTOR_VERB_COUNT ? verbTable[position].name : nullptr;
}
