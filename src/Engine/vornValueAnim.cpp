/*
 * Animates texture offsets, material cels and light values of surfaces, sectors, things, materials
 * and the two skies. Each start function takes a slot from a fixed table and records the target
 * and rate in it; the tick then writes the changing value straight into the target until the
 * animation ends, is stopped or loses its target. A slot's flags say what it drives and zero flags
 * mark it free, so flags, free stack and highest index must change together. Slides and lights
 * advance by the frame seconds passed in, cels by the game clock. Startup must run before a slot
 * can be had.
 */
#include "vornValueAnim.h"

#include "vornRender.h"
#include "vornTime.h"

#include "vornCogBridge.h"

#include "vornMaterial.h"
#include "vornSector.h"
#include "vornSurface.h"
#include "vornThing.h"
#include "vornWorld.h"

#include "tsMaterial.h"
#include "tsMatrix.h"
#include "tsSprite.h"
#include "tsThing.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
constexpr uint32_t SURFACE_SLIDE = VORNVALUEANIM_SURFACE | VORNVALUEANIM_SLIDE;
// Texture units per world unit of a slide, by the surface's scale flags (tested in this order).
constexpr uint32_t SURFACE_SCALE_HALF = 0x20;
constexpr uint32_t SURFACE_SCALE_DOUBLE = 0x10;
constexpr uint32_t SURFACE_SCALE_EIGHTH = 0x40;
constexpr float SLIDE_SCALE = 320.0f;
constexpr float OFFSET_WRAP = 1024.0f;
constexpr uint32_t OFFSET_WRAP_FRAMES = 16;
constexpr float MIN_EDGE = 0.0001f;
constexpr float DEGREES = 57.295784f;

vornValueAnimSlot slots[VORNVALUEANIM_SLOTS];
int freeStack[VORNVALUEANIM_SLOTS];
int freeCount = 0;
// Upper end of every scan over the slots, -1 when none is taken. It must not lie below a used
// slot, or the tick and the searches would miss that slot.
int highest = -1;
bool open = false;
// Channel bits: SyncStop sends to them and SyncAll tests its mask against them. 0 turns both off.
uint32_t syncSwitch = 0;
vornValueAnimSyncFn syncSender = nullptr;

// Frees every slot at once without visiting the targets: offsets, cels and lights stay at the
// values last written.
void ClearAll()
{
    std::memset(slots, 0, sizeof slots);
    // Popped from the end: filled so that 0, 1, 2 ... come out first.
    for (int i = 0; i < VORNVALUEANIM_SLOTS; ++i)
        freeStack[i] = VORNVALUEANIM_SLOTS - 1 - i;
    freeCount = VORNVALUEANIM_SLOTS;
    highest = -1;
}

int IndexOf(const vornValueAnimSlot* slot)
{
    // Release and Stop rely on this test before they read through the pointer, so null or a
    // pointer outside the table does nothing there.
    if (!slot || slot < slots || slot >= slots + VORNVALUEANIM_SLOTS) return -1;
    return static_cast<int>(slot - slots);
}

// Frees a slot without touching what it animated (the target may be gone).
void Release(vornValueAnimSlot* slot)
{
    const int index = IndexOf(slot);
    // Zero flags mean the slot is already on the free stack; pushing it again would hand the same
    // slot to two animations.
    if (index < 0 || slot->flags == 0) return;
    slot->flags = 0;
    freeStack[freeCount++] = index;
    if (index == highest)
    {
        // Skips the free slots below as well: with slots 2 and 5 in use, freeing 5 takes the index
        // from 5 straight to 2.
        while (highest >= 0 && slots[highest].flags == 0)
            --highest;
    }
}

// Works on addresses alone and never reads the item, so it can be asked about a pointer whose
// memory is gone. An address inside the array that is not the start of an element is refused.
bool InArray(const void* item, const void* first, uint32_t count, size_t size)
{
    if (!item || !first) return false;
    const auto address = reinterpret_cast<uintptr_t>(item);
    const auto start = reinterpret_cast<uintptr_t>(first);
    return address >= start && address < start + count * size && (address - start) % size == 0;
}

// Both the current and the static world are searched, since a target may belong to either.
bool SurfaceLives(const vornSurface* surface)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
        if (world && InArray(surface, world->surfaces, world->surfaceCount, sizeof(vornSurface))) return true;
    return false;
}

bool SectorLives(const vornSector* sector)
{
    for (const vornWorld* world : {vornWorld_current, vornWorld_static})
        if (world && InArray(sector, world->sectors, world->sectorCount, sizeof(vornSector))) return true;
    return false;
}

// The signature was copied when the animation started. A thing that carries another one now is no
// longer the thing that was animated, even at the same address.
bool ThingLives(const vornValueAnimSlot& slot)
{
    return vornThing_IsValid(slot.thing) && slot.thing->type != VORNTHING_FREE &&
           slot.thing->signature == slot.thingSignature;
}

// Every target the slot names still belongs to a loaded world.
bool TargetsLive(const vornValueAnimSlot& slot)
{
    if (slot.thing && !ThingLives(slot)) return false;
    if (slot.surface && !SurfaceLives(slot.surface)) return false;
    if (slot.sector && !SectorLives(slot.sector)) return false;
    // A thing's sprite material is checked through its thing, which owns the reference.
    if (slot.material && !slot.thing && vornMaterial_GetIndex(slot.material) < 0) return false;
    // Null targets are skipped above, so a sky slide, which names none, passes here and runs until
    // it is stopped or the table is cleared.
    return true;
}

int LocalPlayerSlot()
{
    const auto fn = vornWorld_GetHooks()->things.localPlayerSlot;
    return fn ? fn() : 0;
}

// With both options set, cel 2 wins. The same bits are read again from the slot's flags when a
// loop wraps.
int32_t FirstCel(uint32_t options)
{
    if (options & VORNVALUEANIM_FIRST_CEL_2) return 2;
    if (options & VORNVALUEANIM_FIRST_CEL_1) return 1;
    return 0;
}

uint32_t PeriodMs(float fps)
{
    // Written as a negated test so that a NaN rate gives 0 too. The result is cut to whole
    // milliseconds: 15 fps gives 66, and a rate above 1000 gives 0, which stands for no period.
    if (!(fps > 0.0f)) return 0;
    const float ms = 1000.0f / fps;
    return ms >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

// Only records the start; the target is not written here. The first write comes when the first
// period has run out, and then with a later cel than this one.
void StartCel(vornValueAnimSlot* slot, float fps, uint32_t options)
{
    slot->cel = FirstCel(options);
    slot->periodMs = PeriodMs(fps);
    slot->nextDueMs = vornTime_gameTimeMs + slot->periodMs;
}

tsThing* Drawable(vornThing* thing)
{
    return thing ? &thing->render : nullptr;
}

// The angle of the texture edge from its first vertex to the next one, in degrees.
float EdgeAngle(float du, float dv)
{
    // The axis cases come first because the quotient below needs a du other than 0. An edge of no
    // length counts as angle 0.
    if (du == 0.0f) return dv == 0.0f ? 0.0f : (dv > 0.0f ? 90.0f : -90.0f);
    if (dv == 0.0f) return du > 0.0f ? 0.0f : 180.0f;
    float a = std::atan(dv / du) * DEGREES;
    // The arctangent only covers -90 to 90 degrees, so edges that run towards negative u are moved
    // into their own quadrant: du -1, dv 1 gives -45, then 135.
    if (du < 0.0f && dv > 0.0f) a += 180.0f;
    else if (du < 0.0f && dv < 0.0f) a -= 180.0f;
    return a;
}

// Gives 160, 640 or 40 for the three flags and 320 without them; if several are set, the first one
// tested decides.
float SlideScale(uint32_t surfaceFlags)
{
    if (surfaceFlags & SURFACE_SCALE_HALF) return SLIDE_SCALE / 2.0f;
    if (surfaceFlags & SURFACE_SCALE_DOUBLE) return SLIDE_SCALE * 2.0f;
    if (surfaceFlags & SURFACE_SCALE_EIGHTH) return SLIDE_SCALE / 8.0f;
    return SLIDE_SCALE;
}

// The texture speeds of a world-space slide on a surface: the direction in the surface's own frame,
// turned so that the first texture edge lies along u, in texture units. False when the surface has no
// usable edge.
bool SurfaceSpeeds(const vornSurface* surface, const tsVector3& direction, float* u, float* v)
{
    const vornWorld* world = vornWorld_current;
    const tsFace& face = surface->face;
    if (!world || !world->vertices || !world->texVertices || !face.vertexIndices || !face.texVertexIndices ||
        face.vertexCount < 2)
        return false;
    // Both indices of a corner are checked against the world's arrays before they are used,
    // because the face's numbers are not taken on trust here.
    auto vertexOk = [&](int32_t k)
    {
        return face.vertexIndices[k] >= 0 && static_cast<uint32_t>(face.vertexIndices[k]) < world->vertexCount &&
               face.texVertexIndices[k] >= 0 && static_cast<uint32_t>(face.texVertexIndices[k]) < world->texVertexCount;
    };
    if (!vertexOk(0)) return false;
    const tsVector3 p0 = world->vertices[face.vertexIndices[0]];
    int32_t second = -1;
    // Looks for the first corner far enough from corner 0. Corners that coincide with it would
    // give an edge without a direction, and normalising that would spoil the whole frame.
    for (int32_t k = 1; k < face.vertexCount && second < 0; ++k)
        if (vertexOk(k) && tsVector_Length(tsVector_Sub(world->vertices[face.vertexIndices[k]], p0)) >= MIN_EDGE)
            second = k;
    if (second < 0) return false;
    const tsVector3 p1 = world->vertices[face.vertexIndices[second]];
    const tsVector2 t0 = world->texVertices[face.texVertexIndices[0]];
    const tsVector2 t1 = world->texVertices[face.texVertexIndices[second]];

    tsVector3 edge = tsVector_Sub(p1, p0);
    tsVector_Normalize3(&edge);
    tsVector3 normal = face.normal;
    tsVector_Normalize3(&normal);
    // The frame has the edge as its right axis and the face normal as its up axis. Its inverse
    // takes a world direction into the surface's own axes, where the turn and the scale below are
    // then applied.
    tsMatrix34 frame{};
    frame.right = edge;
    tsVector_Cross3(&frame.forward, &normal, &edge);
    frame.up = normal;
    frame.pos = p0;
    tsMatrix34 inverse;
    tsMatrix_InvertOrtho34(&inverse, &frame);
    // The angle comes from the texture coordinates of the same two corners as the edge; taking any
    // other pair would turn the slide away from the picture.
    const tsVector3 turn{0.0f, EdgeAngle(t1.x - t0.x, t1.y - t0.y), 0.0f};
    tsMatrix_PostRotate34(&inverse, &turn);
    const float s = SlideScale(surface->flags);
    // Only x and y of the result are used as speeds, so the third axis keeps a scale of 1.
    const tsVector3 scale{s, s, 1.0f};
    tsMatrix_PostScale34(&inverse, &scale);
    tsVector3 turned;
    tsMatrix_TransformVector34(&turned, &direction, &inverse);
    *u = -turned.x;
    *v = -turned.y;
    return true;
}

// Keeps the offsets small, since a float loses its fine steps as it grows. The remainder keeps its
// sign: 1030 becomes 6 and -1030 becomes -6.
void WrapOffsets(tsVector2* offset)
{
    offset->x = std::fmod(offset->x, OFFSET_WRAP);
    offset->y = std::fmod(offset->y, OFFSET_WRAP);
}

void TickSlide(vornValueAnimSlot& slot, int index, float seconds)
{
    tsVector2* offset = nullptr;
    // The sky offsets are looked up in the current world each time, so a sky slide holds no
    // pointer to it and simply rests while no world is loaded.
    if (slot.flags & VORNVALUEANIM_SURFACE)
        offset = &slot.surface->face.textureOffset;
    else if (vornWorld_current && (slot.flags & VORNVALUEANIM_HORIZON_SKY))
        offset = &vornWorld_current->horizonSkyOffset;
    else if (vornWorld_current && (slot.flags & VORNVALUEANIM_CEILING_SKY))
        offset = &vornWorld_current->ceilingSkyOffset;
    if (!offset) return;
    offset->x += slot.speedU * seconds;
    offset->y += slot.speedV * seconds;
    // The index staggers the work: slot 3 wraps at frame counters 13, 29 and so on, slot 4 one
    // frame earlier.
    if ((static_cast<uint32_t>(index) + vornTime_frameCounter) % OFFSET_WRAP_FRAMES == 0) WrapOffsets(offset);
}

// Returns true when the animation ended.
bool TickCel(vornValueAnimSlot& slot)
{
    const uint32_t now = vornTime_gameTimeMs;
    if (now < slot.nextDueMs || slot.periodMs == 0 || !slot.material) return false;
    // Catches up after a long frame while keeping the rhythm. With a period of 100, due at 1000
    // and ticked at 1250, late is 250: the cel moves on by 3 and the next one is due at 1300.
    const uint32_t late = now - slot.nextDueMs;
    slot.cel += static_cast<int32_t>(late / slot.periodMs + 1);
    slot.nextDueMs = now + slot.periodMs - late % slot.periodMs;
    const int32_t n = slot.material->celCount;
    bool ended = false;
    if (slot.cel >= n)
    {
        if (slot.flags & VORNVALUEANIM_LOOP)
        {
            const int32_t first = FirstCel(slot.flags);
            // Wraps within the cels from the first one on: with 8 cels and first cel 2, cel 8
            // becomes 2 and cel 9 becomes 3. When the material has no cel beyond the first, the
            // last cel is held, which also avoids a remainder by 0.
            slot.cel = n <= first ? n - 1 : first + (slot.cel - first) % (n - first);
        }
        else
        {
            slot.cel = (slot.flags & VORNVALUEANIM_END_ON_CEL_0) ? 0 : n - 1;
            ended = true;
        }
    }
    if (slot.cel < 0) slot.cel = 0; // a material without cels
    // The thing test comes before the surface test and the material is what remains. A thing or
    // surface animation changes that one target; the last case sets the cel on the material
    // itself.
    if (slot.flags & VORNVALUEANIM_THING_CEL)
    {
        if (tsThing* drawable = Drawable(slot.thing)) drawable->celOverride = slot.cel;
    }
    else if (slot.flags & VORNVALUEANIM_SURFACE)
    {
        slot.surface->face.cel = slot.cel;
        vornSurface_MarkChanged(slot.surface);
    }
    else
        slot.material->currentCel = slot.cel;
    return ended;
}

// Returns true when a ramp that does not loop reached its target.
bool TickLight(vornValueAnimSlot& slot, float seconds)
{
    slot.value += slot.rate * seconds;
    // The sign of the rate tells which side of the target counts as past it. A value that lands
    // exactly on the target ends one tick later.
    const bool reached = (slot.rate < 0.0f && slot.value < slot.target) || (slot.rate > 0.0f && slot.value > slot.target);
    if (reached) slot.value = slot.target;
    if (slot.flags & VORNVALUEANIM_SURFACE)
        slot.surface->face.extraLight = slot.value;
    else if (slot.flags & VORNVALUEANIM_THING_LIGHT)
        slot.thing->light = slot.value;
    else if (slot.flags & VORNVALUEANIM_SECTOR)
        slot.sector->extraLight = slot.value;
    if (!reached) return false;
    if (!(slot.flags & VORNVALUEANIM_LOOP)) return true;
    // A loop runs back the way it came: a ramp from 0 to 1 at 0.5 per second becomes one from 1 to
    // 0 at -0.5. The value was set to the target above, so overshoot does not build up.
    slot.rate = -slot.rate;
    const float start = slot.start;
    slot.start = slot.target;
    slot.target = start;
    return false;
}

// Null means that no slot was free or that the light already has the target value. The caller must
// fill in the target pointer of the returned slot before the next tick, because the flags set here
// make the tick write through it.
vornValueAnimSlot* StartRamp(uint32_t kind, float current, float target, float seconds)
{
    if (target == current) return nullptr;
    vornValueAnimSlot* slot = vornValueAnim_AllocSlot();
    if (!slot) return nullptr;
    slot->flags = kind;
    // From 0.2 to 1.0 in 2 seconds gives 0.4 per second. A time of 0 gives an infinite rate, and
    // the first tick with a positive step then sets the value to the target.
    slot->rate = (target - current) / seconds;
    slot->value = current;
    slot->start = current;
    slot->target = target;
    return slot;
}


void InstallThingHooks(bool on)
{
    // The hook set is copied, changed in one entry and set again as a whole, so the hooks of other
    // modules stay in place.
    vornWorldHooks hooks = *vornWorld_GetHooks();
    stdHooks_Swap(hooks.things.surfaceSlide, vornValueAnim_GetSurfaceSlide, on);
    vornWorld_SetHooks(&hooks);
}
} // namespace

int vornValueAnim_Startup()
{
    ClearAll();
    open = false;
    InstallThingHooks(true);
    return 1;
}

void vornValueAnim_Shutdown()
{
    InstallThingHooks(false);
}

int vornValueAnim_Open()
{
    open = true;
    return 1;
}

void vornValueAnim_Close()
{
    ClearAll();
    open = false;
}

void vornValueAnim_Reset()
{
    ClearAll();
}

// The slot comes back with its flags still 0. The caller must set them, even when it only means to
// give the slot back: Release takes zero flags for a free slot and would ignore it, and the slot
// would be lost until the next clear.
vornValueAnimSlot* vornValueAnim_AllocSlot()
{
    if (freeCount <= 0) return nullptr;
    const int index = freeStack[--freeCount];
    if (index > highest) highest = index;
    vornValueAnimSlot* slot = &slots[index];
    *slot = vornValueAnimSlot{};
    // The low half is the slot index, the high half the local player slot plus one: index 5 for
    // player slot 0 gives 0x10005. The same slot gets the same id again when it is reused.
    slot->id = (static_cast<uint32_t>(index) & 0xFFFFu) | (static_cast<uint32_t>(LocalPlayerSlot() + 1) << 16);
    return slot;
}

// Light values, cels and offsets stay where the animation left them; only a surface slide has more
// to undo.
void vornValueAnim_Stop(vornValueAnimSlot* slot)
{
    if (IndexOf(slot) < 0 || slot->flags == 0) return;
    // The surface is looked up first because its flags are written here, and its world may have
    // been unloaded since the slide started.
    if ((slot->flags & SURFACE_SLIDE) == SURFACE_SLIDE && SurfaceLives(slot->surface))
    {
        slot->surface->flags &= ~VORNSURFACE_SCROLLING;
        slot->direction = tsVector3{};
        slot->speedU = 0.0f;
        slot->speedV = 0.0f;
    }
    Release(slot);
}

// Free slots are returned as well, so the caller has to look at the flags to tell whether one is
// in use.
vornValueAnimSlot* vornValueAnim_GetSlot(int index)
{
    return index >= 0 && index < VORNVALUEANIM_SLOTS ? &slots[index] : nullptr;
}

int vornValueAnim_GetIndex(const vornValueAnimSlot* slot)
{
    return IndexOf(slot);
}

int vornValueAnim_GetHighest()
{
    return highest;
}

// Slides, cels and lights on a surface all match; with several, the one in the lowest slot is
// returned.
int vornValueAnim_FindBySurface(const vornSurface* surface)
{
    if (!surface) return -1;
    for (int i = 0; i <= highest; ++i)
        if (slots[i].flags != 0 && (slots[i].flags & VORNVALUEANIM_SURFACE) && slots[i].surface == surface) return i;
    return -1;
}

vornValueAnimSlot* vornValueAnim_FindSurfaceSlot(const vornSurface* surface)
{
    const int index = vornValueAnim_FindBySurface(surface);
    return index >= 0 ? &slots[index] : nullptr;
}

void vornValueAnim_GetSurfaceSlide(const vornSurface* surface, tsVector3* out)
{
    // A surface without a slot gives a zero direction, so the caller's vector is filled either
    // way.
    if (!out) return;
    const vornValueAnimSlot* slot = vornValueAnim_FindSurfaceSlot(surface);
    *out = slot ? slot->direction : tsVector3{};
}

vornValueAnimSlot* vornValueAnim_FindById(uint32_t id)
{
    // The flags are tested because a freed slot keeps its old id until it is taken again.
    for (int i = 0; i <= highest; ++i)
        if (slots[i].flags != 0 && slots[i].id == id) return &slots[i];
    return nullptr;
}

vornValueAnimSlot* vornValueAnim_SlideSurface(vornSurface* surface, const tsVector3* direction)
{
    if (!surface || !direction || !surface->face.material || !(surface->face.material->type & TSMATERIAL_TEXTURED))
        return nullptr;
    vornValueAnimSlot* slot = vornValueAnim_AllocSlot();
    if (!slot) return nullptr;
    float u = 0.0f, v = 0.0f;
    if (!SurfaceSpeeds(surface, *direction, &u, &v))
    {
        // Taken and given back, so a failed start leaves the slots as they were.
        slot->flags = SURFACE_SLIDE;
        Release(slot);
        return nullptr;
    }
    slot->flags = SURFACE_SLIDE;
    slot->surface = surface;
    slot->direction = *direction;
    slot->speedU = u;
    slot->speedV = v;
    // Set last, once nothing can fail any more; Stop clears it again.
    surface->flags |= VORNSURFACE_SCROLLING;
    return slot;
}

// The speeds are taken as they are, in offset units per second, without the surface scaling. No
// world needs to be loaded yet.
vornValueAnimSlot* vornValueAnim_SlideSky(int which, const tsVector2* uvSpeed)
{
    if (!uvSpeed) return nullptr;
    uint32_t kind = 0;
    if (which == VORNVALUEANIM_SKY_HORIZON) kind = VORNVALUEANIM_SLIDE | VORNVALUEANIM_HORIZON_SKY;
    else if (which == VORNVALUEANIM_SKY_CEILING) kind = VORNVALUEANIM_SLIDE | VORNVALUEANIM_CEILING_SKY;
    else return nullptr;
    vornValueAnimSlot* slot = vornValueAnim_AllocSlot();
    if (!slot) return nullptr;
    slot->flags = kind;
    slot->speedU = uvSpeed->x;
    slot->speedV = uvSpeed->y;
    return slot;
}

vornValueAnimSlot* vornValueAnim_CelThing(vornThing* thing, float fps, uint32_t options)
{
    // Only a thing drawn as a sprite has the face whose material supplies the cel count.
    if (!thing || thing->render.kind != TS_THING_SPRITE || !thing->render.sprite) return nullptr;
    vornValueAnimSlot* slot = vornValueAnim_AllocSlot();
    if (!slot) return nullptr;
    if (tsThing* drawable = Drawable(thing)) drawable->celOverride = 0;
    // Only the low 16 bits of the options are kept. They stay in the flags because the tick reads
    // the loop, end and first cel choices from there.
    slot->flags = VORNVALUEANIM_THING_CEL | VORNVALUEANIM_CEL | (options & 0xFFFFu);
    slot->thing = thing;
    slot->thingSignature = thing->signature;
    slot->material = thing->render.sprite->face.material;
    StartCel(slot, fps, options);
    return slot;
}

vornValueAnimSlot* vornValueAnim_CelSurface(vornSurface* surface, float fps, uint32_t options)
{
    if (!surface || !surface->face.material) return nullptr;
    vornValueAnimSlot* slot = vornValueAnim_AllocSlot();
    if (!slot) return nullptr;
    slot->flags = VORNVALUEANIM_SURFACE | VORNVALUEANIM_CEL | (options & 0xFFFFu);
    slot->surface = surface;
    slot->material = surface->face.material;
    StartCel(slot, fps, options);
    // A rate that gives no period would hold a slot that never advances, so it is given back and
    // the start fails. The surface has not been changed by then.
    if (slot->periodMs == 0)
    {
        Release(slot);
        return nullptr;
    }
    return slot;
}

vornValueAnimSlot* vornValueAnim_CelMaterial(tsMaterial* material, float fps, uint32_t options)
{
    if (!material) return nullptr;
    vornValueAnimSlot* slot = vornValueAnim_AllocSlot();
    if (!slot) return nullptr;
    slot->flags = VORNVALUEANIM_MATERIAL | VORNVALUEANIM_CEL | (options & 0xFFFFu);
    slot->material = material;
    StartCel(slot, fps, options);
    if (slot->periodMs == 0)
    {
        Release(slot);
        return nullptr;
    }
    return slot;
}

vornValueAnimSlot* vornValueAnim_SurfaceLight(vornSurface* surface, float target, float seconds)
{
    if (!surface) return nullptr;
    vornValueAnimSlot* slot =
        StartRamp(VORNVALUEANIM_SURFACE | VORNVALUEANIM_LIGHT, surface->face.extraLight, target, seconds);
    // No loop is offered here: the ramp runs once and its slot is freed at the target.
    if (slot) slot->surface = surface;
    return slot;
}

vornValueAnimSlot* vornValueAnim_SectorLight(vornSector* sector, float target, float seconds, int loop)
{
    if (!sector) return nullptr;
    vornValueAnimSlot* slot = StartRamp(VORNVALUEANIM_SECTOR | VORNVALUEANIM_LIGHT | (loop ? VORNVALUEANIM_LOOP : 0u),
                                        sector->extraLight, target, seconds);
    if (slot) slot->sector = sector;
    return slot;
}

vornValueAnimSlot* vornValueAnim_ThingLight(vornThing* thing, float target, float seconds, int loop)
{
    if (!thing) return nullptr;
    vornValueAnimSlot* slot = StartRamp(
        VORNVALUEANIM_THING_LIGHT | VORNVALUEANIM_LIGHT | (loop ? VORNVALUEANIM_LOOP : 0u), thing->light, target, seconds);
    if (!slot) return nullptr;
    slot->thing = thing;
    slot->thingSignature = thing->signature;
    // Set only when a ramp really started; a thing that already has the target light keeps its
    // flags as they were.
    thing->flags |= VORNTHING_EMITS_LIGHT;
    return slot;
}

void vornValueAnim_Tick(float frameSeconds)
{
    // The highest used index is read again after each slot: a slot freed on the way lowers it.
    for (int i = 0; i <= highest; ++i)
    {
        vornValueAnimSlot& slot = slots[i];
        if (slot.flags == 0) continue;
        // Must come before the steps below, which write through the target pointers without
        // testing them. The slot is released and not stopped, so nothing of a vanished target is
        // touched.
        if (!TargetsLive(slot))
        {
            Release(&slot);
            continue;
        }
        if (slot.flags & VORNVALUEANIM_SLIDE) TickSlide(slot, i, frameSeconds);
        if ((slot.flags & VORNVALUEANIM_CEL) && TickCel(slot))
        {
            Release(&slot);
            // The slot is free from here on and must not reach the light step.
            continue;
        }
        if ((slot.flags & VORNVALUEANIM_LIGHT) && TickLight(slot, frameSeconds)) Release(&slot);
    }
}

void vornValueAnim_SetSync(uint32_t newSwitch, vornValueAnimSyncFn sender)
{
    syncSwitch = newSwitch;
    syncSender = sender;
}

void vornValueAnim_SyncStop(uint32_t id)
{
    if (!syncSwitch || !syncSender) return;
    // There may be no slot left to describe, so an empty one is sent with only the id filled in;
    // its zero flags are those of a free slot.
    vornValueAnimSlot stopped{};
    stopped.id = id;
    syncSender(&stopped, VORNVALUEANIM_MSG_STATE, syncSwitch);
}

void vornValueAnim_SyncAll(uint32_t channelMask)
{
    // One shared bit is enough: with a switch of 6, a mask of 2 sends and a mask of 1 does not.
    // The sender gets the caller's mask, not the overlap.
    if (!(channelMask & syncSwitch) || !syncSender) return;
    for (int i = 0; i <= highest; ++i)
    {
        const vornValueAnimSlot& slot = slots[i];
        if (slot.flags == 0) continue;
        if (slot.thing && !vornThing_IsLasting(slot.thing)) continue;
        syncSender(&slot, VORNVALUEANIM_MSG_STATE, channelMask);
    }
}
