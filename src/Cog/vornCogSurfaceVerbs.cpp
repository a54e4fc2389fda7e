/*
 * Lets scripts read and change the surfaces of the current world, their adjoins and faces, and the
 * two sky offsets. A table pairs script names with an argument pattern and a handler, and
 * registration passes that table to the bridge. A handler takes its decoded arguments, falls back
 * to -1 or a zero vector in most readers when the surface is missing, and pushes its result to the
 * calling script. Changes made directly to a surface are mostly followed by a mark through the
 * bridge, while scrolling and timed light go to animation hooks that are tested before use because
 * they may be unset.
 */
#include "vornCogSurfaceVerbs.h"

#include "vornCogBridge.h"
#include "vornCogVM.h"

#include "vornIntersect.h"
#include "vornMaterial.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornWorld.h"

#include "tsMaterial.h"

namespace
{
// Start value of the vector readers, so a missing surface, world or vertex gives the script (0, 0,
// 0). A script cannot tell this from a real result at the origin.
constexpr tsVector3 ZERO{};
constexpr float CENTER_NUDGE = 0.0002f;
// Factor between a script's slide speed and the one given to the animation: 5 in a script becomes
// 0.5.
constexpr float SCRIPT_SPEED_SCALE = 0.1f;

void PushVector(vornCogInstance* self, const tsVector3& v)
{
    const float out[3] = {v.x, v.y, v.z};
    vornCogVM_PushVector(self, out);
}

const vornCogBridgeHooks* Bridge()
{
    return vornCogBridge_GetHooks();
}

// Follows surface, adjoin, mirror adjoin and the mirror's surface, and pushes the index of that
// surface on the other side. Each link can be missing, for instance on a solid wall without an
// adjoin, and a gap anywhere gives -1.
void GetAdjoin(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSurface* surface = a.surface(0);
    const vornAdjoin* adjoin = surface ? surface->adjoin : nullptr;
    const vornAdjoin* mirror = adjoin ? adjoin->mirror : nullptr;
    vornCogVM_PushInt(self, mirror && mirror->surface ? static_cast<int32_t>(mirror->surface->index) : -1);
}

void GetSector(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSurface* surface = a.surface(0);
    vornCogVM_PushInt(self, surface && surface->sector ? static_cast<int32_t>(surface->sector->index) : -1);
}

void VertexCount(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.surface(0) ? a.surface(0)->face.vertexCount : -1);
}

// The argument n counts within the face, not within the world: vertexIndices[n] gives the number
// of the world vertex, whose position is then pushed. With indices {7, 8, 12}, n = 2 reads world
// vertex 12.
void VertexPos(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSurface* surface = a.surface(0);
    const vornWorld* world = vornWorld_current;
    const int32_t n = a.i[1];
    tsVector3 position = ZERO;
    if (surface && world && surface->face.vertexIndices && n >= 0 && n < surface->face.vertexCount)
    {
        const int32_t vertex = surface->face.vertexIndices[n];
        // The stored index is checked as well as n, and the test for negative values comes first
        // because the cast to unsigned would turn -1 into a huge number.
        if (vertex >= 0 && static_cast<uint32_t>(vertex) < world->vertexCount) position = world->vertices[vertex];
    }
    PushVector(self, position);
}

// The member pointer chooses the horizon or the ceiling offset at compile time, so one body serves
// both skies. The z part of the script's vector is dropped, and a vector that is not finite leaves
// the offset as it was.
template <tsVector2 vornWorld::*Offset> void SetSkyOffset(vornCogInstance*, const vornCogArgs& a)
{
    if (vornWorld_current && a.finite(0)) vornWorld_current->*Offset = {a.v[0].x, a.v[0].y};
}

// Widens the two-part offset to a script vector with z = 0. Without a world the result is the zero
// vector.
template <tsVector2 vornWorld::*Offset> void GetSkyOffset(vornCogInstance* self, const vornCogArgs&)
{
    const tsVector2 offset = vornWorld_current ? vornWorld_current->*Offset : tsVector2{};
    PushVector(self, {offset.x, offset.y, 0.0f});
}

// Kind is one of the VORNCOG_SKY values and tells the hook which sky to scroll. The two speeds are
// passed on as given, without the scaling that SlideWall applies. The hook's id goes back to the
// script, or -1 when no hook is set.
template <int32_t Kind> void SlideSky(vornCogInstance* self, const vornCogArgs& a)
{
    const auto slide = Bridge()->animSlideSky;
    vornCogVM_PushInt(self, slide ? slide(Kind, a.f[0], a.f[1]) : -1);
}

void SurfaceCount(vornCogInstance* self, const vornCogArgs&)
{
    vornCogVM_PushInt(self, vornWorld_current ? static_cast<int32_t>(vornWorld_current->surfaceCount) : -1);
}

// Starts a scroll along a direction and pushes the animation's id. The face must have a material,
// the direction must be finite and the hook must be set; otherwise the script gets -1.
void SlideWall(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    int32_t id = -1;
    if (surface && surface->face.material && a.finite(1) && Bridge()->animSlideSurface)
    {
        const float speed = a.f[2] * SCRIPT_SPEED_SCALE;
        // The speed multiplies the direction as it is, without normalising it, so the vector's
        // length counts too: direction (2, 0, 0) at speed 5 gives (1, 0, 0).
        const tsVector3 direction{a.v[1].x * speed, a.v[1].y * speed, a.v[1].z * speed};
        id = Bridge()->animSlideSurface(surface, &direction);
        // An id of -1 means that no animation was started, so there is no change to mark.
        if (id != -1) vornCogBridge_MarkSurface(self, surface);
    }
    vornCogVM_PushInt(self, id);
}

void GetCel(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSurface* surface = a.surface(0);
    vornCogVM_PushInt(self, surface && surface->face.material ? surface->face.cel : -1);
}

// Swaps the cel and pushes the old one, so a script can restore it later. Since -1 is also a valid
// cel, a result of -1 may be either a refusal or the previous value.
void SetCel(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    const int32_t cel = a.i[1];
    const tsMaterial* material = surface ? surface->face.material : nullptr;
    // The cel may run from -1 to celCount - 1: a material with 4 cels takes -1 to 3. Without a
    // material there is no count to check against, so the call is refused.
    if (!material || cel < -1 || cel >= material->celCount)
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    const int32_t old = surface->face.cel;
    surface->face.cel = cel;
    vornCogBridge_MarkSurface(self, surface);
    vornCogVM_PushInt(self, old);
}

// The index names the material in the world that holds it (with the static bit for the static
// world), so a static material set by a script reads back as itself.
void GetMaterial(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSurface* surface = a.surface(0);
    vornCogVM_PushInt(self, surface && surface->face.material ? vornMaterial_GetIndex(surface->face.material) : -1);
}

// Replaces the material and pushes the index of the old one, or -1 if the face had none. A
// material argument that resolves to null is stored too, which leaves the face without a material.
void SetMaterial(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    if (!surface)
    {
        vornCogVM_PushInt(self, -1);
        return;
    }
    // Kept before the assignment, since the result names the material that is being replaced.
    const tsMaterial* old = surface->face.material;
    surface->face.material = a.material(1);
    vornCogBridge_MarkSurface(self, surface);
    vornCogVM_PushInt(self, old ? vornMaterial_GetIndex(old) : -1);
}

void GetFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.surface(0) ? static_cast<int32_t>(a.surface(0)->flags) : -1);
}

// One body for setting and clearing, chosen by Set. Bits outside the mask keep their value:
// clearing 0x4 from 0x5 leaves 0x1.
template <bool Set> void ChangeFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    // An empty mask would change nothing, so it returns early and the surface is not marked for
    // nothing.
    if (!surface || bits == 0) return;
    if (Set)
        surface->flags |= bits;
    else
        surface->flags &= ~bits;
    vornCogBridge_MarkSurface(self, surface);
}

void GetAdjoinFlags(vornCogInstance* self, const vornCogArgs& a)
{
    const vornSurface* surface = a.surface(0);
    vornCogVM_PushInt(self, surface && surface->adjoin ? static_cast<int32_t>(surface->adjoin->flags) : -1);
}

// Works like ChangeFlags, but on the adjoin reached from this surface. The mirror adjoin is not
// written here, so a script that wants both sides changed has to name both surfaces.
template <bool Set> void ChangeAdjoinFlags(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    const uint32_t bits = static_cast<uint32_t>(a.i[1]);
    if (!surface || !surface->adjoin || bits == 0) return;
    if (Set)
        surface->adjoin->flags |= bits;
    else
        surface->adjoin->flags &= ~bits;
    // The mark goes to the surface, as the adjoin is changed through it.
    vornCogBridge_MarkSurface(self, surface);
}

template <bool Set> void ChangeFaceType(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    if (!surface) return;
    if (Set)
        surface->face.type |= a.i[1];
    else
        surface->face.type &= ~a.i[1];
    vornCogBridge_MarkSurface(self, surface);
}

// Field picks the face member at compile time, which lets the face type and the three render modes
// share one reader. A missing surface gives -1.
template <int32_t tsFace::*Field> void GetFaceWord(vornCogInstance* self, const vornCogArgs& a)
{
    vornCogVM_PushInt(self, a.surface(0) ? a.surface(0)->face.*Field : -1);
}

// Stores the script's number without a range check. The geometry mode has its own setter,
// SetGeoMode, because it depends on the material.
template <int32_t tsFace::*Field> void SetFaceMode(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    if (!surface) return;
    surface->face.*Field = a.i[1];
    vornCogBridge_MarkSurface(self, surface);
}

// A face without a material is given mode 0 whatever the script asked for. Set the material first
// if both are to change, or the requested mode is lost.
void SetGeoMode(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    if (!surface) return;
    surface->face.geometryMode = surface->face.material ? a.i[1] : 0;
    vornCogBridge_MarkSurface(self, surface);
}

void GetLight(vornCogInstance* self, const vornCogArgs& a)
{
    if (a.surface(0)) vornCogVM_PushFloat(self, a.surface(0)->face.extraLight);
}

// With a time of 0 the light is stored at once and the surface marked. With any other time the
// hook receives the target and the time, and extraLight is not touched here. Negative light is
// ignored.
void SetLight(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    const float light = a.f[1], seconds = a.f[2];
    if (!surface || light < 0.0f) return;
    if (seconds != 0.0f)
    {
        if (Bridge()->animSurfaceLight) Bridge()->animSurfaceLight(surface, light, seconds, 0);
        return;
    }
    surface->face.extraLight = light;
    vornCogBridge_MarkSurface(self, surface);
}

// The helper's inside-or-outside result is dropped: the script gets the point either way, or zero
// when there is no surface.
void GetCenter(vornCogInstance* self, const vornCogArgs& a)
{
    tsVector3 center = ZERO;
    if (a.surface(0)) vornCogSurfaceVerbs_GetCenter(a.surface(0), &center);
    PushVector(self, center);
}

// Sets the low value at once, then asks the hook to run towards the high one. It needs high >= low
// and a period above 0; otherwise the light stays as it was and the script gets -1.
void LightAnim(vornCogInstance* self, const vornCogArgs& a)
{
    vornSurface* surface = a.surface(0);
    const float low = a.f[1], high = a.f[2], period = a.f[3];
    int32_t id = -1;
    if (surface && high >= low && period > 0.0f)
    {
        surface->face.extraLight = low;
        // The hook takes the time for one way, so half the period is passed: a period of 4 seconds
        // gives 2. The last argument is 1 here and 0 for the plain fade in SetLight.
        if (Bridge()->animSurfaceLight) id = Bridge()->animSurfaceLight(surface, high, period * 0.5f, 1);
    }
    vornCogVM_PushInt(self, id);
}

void GetNormal(vornCogInstance* self, const vornCogArgs& a)
{
    PushVector(self, a.surface(0) ? a.surface(0)->face.normal : ZERO);
}

// Marks the surface straight through the surface module, without naming the calling script as the
// other verbs do through the bridge.
void SyncSurface(vornCogInstance*, const vornCogArgs& a)
{
    if (a.surface(0)) vornSurface_MarkChanged(a.surface(0));
}

using W = vornWorld;
using F = tsFace;

// Registration order fixes the symbol ids.
constexpr vornCogVerbEntry verbTable[] = {
    {"getsurfaceadjoin", "u", GetAdjoin},
    {"getsurfacesector", "u", GetSector},
    {"getnumsurfacevertices", "u", VertexCount},
    {"getsurfacevertexpos", "ui", VertexPos},
    {"sethorizonskyoffset", "v", SetSkyOffset<&W::horizonSkyOffset>},
    {"gethorizonskyoffset", "", GetSkyOffset<&W::horizonSkyOffset>},
    {"setceilingskyoffset", "v", SetSkyOffset<&W::ceilingSkyOffset>},
    {"getceilingskyoffset", "", GetSkyOffset<&W::ceilingSkyOffset>},
    {"slidehorizonsky", "ff", SlideSky<VORNCOG_SKY_HORIZON>},
    {"slideceilingsky", "ff", SlideSky<VORNCOG_SKY_CEILING>},
    {"getsurfacecount", "", SurfaceCount},
    {"slidewall", "uvf", SlideWall},
    {"slidesurface", "uvf", SlideWall},
    {"getwallcel", "u", GetCel},
    {"setwallcel", "ui", SetCel},
    {"getsurfacecel", "u", GetCel},
    {"setsurfacecel", "ui", SetCel},
    {"getsurfacemat", "u", GetMaterial},
    {"setsurfacemat", "um", SetMaterial},
    {"getsurfaceflags", "u", GetFlags},
    {"setsurfaceflags", "ui", ChangeFlags<true>},
    {"clearsurfaceflags", "ui", ChangeFlags<false>},
    {"getadjoinflags", "u", GetAdjoinFlags},
    {"setadjoinflags", "ui", ChangeAdjoinFlags<true>},
    {"clearadjoinflags", "ui", ChangeAdjoinFlags<false>},
    {"setfacetype", "ui", ChangeFaceType<true>},
    {"clearfacetype", "ui", ChangeFaceType<false>},
    {"getfacetype", "u", GetFaceWord<&F::type>},
    {"setfacegeomode", "ui", SetGeoMode},
    {"getfacegeomode", "u", GetFaceWord<&F::geometryMode>},
    {"setfacelightmode", "ui", SetFaceMode<&F::lightingMode>},
    {"getfacelightmode", "u", GetFaceWord<&F::lightingMode>},
    {"setfacetexmode", "ui", SetFaceMode<&F::textureMode>},
    {"getfacetexmode", "u", GetFaceWord<&F::textureMode>},
    {"getsurfacelight", "u", GetLight},
    {"setsurfacelight", "uff", SetLight},
    {"surfacelight", "uff", SetLight},
    {"getsurfacecenter", "u", GetCenter},
    {"surfacecenter", "u", GetCenter},
    {"surfacelightanim", "ufff", LightAnim},
    {"getsurfacenormal", "u", GetNormal},
    {"syncsurface", "u", SyncSurface},
};
// The header's count has to follow the table. The range check in vornCogSurfaceVerbs_GetName
// relies on it, so a row added without raising the count stops the build.
static_assert(std::size(verbTable) == VORNCOG_SURFACE_VERB_COUNT);
} // namespace

// Clears the output first, so the caller has a defined point even when 0 is returned for a face
// without usable vertices. A return of 0 can also come with a valid centre that lies outside the
// sector or has no sector to be tested against.
int vornCogSurfaceVerbs_GetCenter(const vornSurface* surface, tsVector3* out)
{
    *out = ZERO;
    const vornWorld* world = vornWorld_current;
    if (!surface || !world || surface->face.vertexCount <= 0 || !surface->face.vertexIndices) return 0;
    tsVector3 sum = ZERO;
    int32_t used = 0;
    for (int32_t k = 0; k < surface->face.vertexCount; ++k)
    {
        const int32_t vertex = surface->face.vertexIndices[k];
        // Bad indices are skipped and not counted, so the average stays correct for the rest: a
        // face of 4 with one bad index is divided by 3.
        if (vertex < 0 || static_cast<uint32_t>(vertex) >= world->vertexCount) continue;
        sum = {sum.x + world->vertices[vertex].x, sum.y + world->vertices[vertex].y, sum.z + world->vertices[vertex].z};
        ++used;
    }
    // Guards the division below when no index was usable.
    if (used == 0) return 0;
    const float n = static_cast<float>(used);
    tsVector3 center{sum.x / n, sum.y / n, sum.z / n};
    if (surface->sector && vornIntersect_PointInSector(&center, 0.0f, surface->sector))
    {
        *out = center;
        return 1;
    }
    const tsVector3& normal = surface->face.normal;
    // For a face lying in the sector's boundary the average can fall just outside. A normal of (0,
    // 0, 1) moves a centre at z = 1 to z = 1.0002.
    center = {center.x + normal.x * CENTER_NUDGE, center.y + normal.y * CENTER_NUDGE, center.z + normal.z * CENTER_NUDGE};
    *out = center;
    // Tests the moved point again, because the small step does not have to bring it inside.
    return surface->sector && vornIntersect_PointInSector(&center, 0.0f, surface->sector) ? 1 : 0;
}

void vornCogSurfaceVerbs_Register(vornCogSymbolTable* table)
{
    vornCogBridge_Register<verbTable>(table);
}

const char* vornCogSurfaceVerbs_GetName(int position)
{
    // A position is a row of the table, counted from 0. Out of range gives null.
    return position >= 0 && position < VORNCOG_SURFACE_VERB_COUNT ? verbTable[position].name : nullptr;
}
