#pragma once
// Value animations: values of the world that scripts animate over time. A texture slide scrolls a
// surface's texture or the sky, a cel animation steps the cels of a material, a surface or a sprite
// thing, a light ramp moves the extra light of a surface or a sector, or a thing's light, toward a
// target. Each running animation takes one of 256 slots; the engine tick advances every live slot once
// per frame. Things standing on a scrolling surface are carried by its slide (the thing update asks for
// it through the thing hooks, which the start-up fills).
//
// A slot's targets live in a world: a slot whose surface, sector, material or thing is no longer part of
// a loaded world (freed with it, or the thing's slot reused) is freed by the tick before it touches it.

#include "tsVector.h"

#include <cstdint>

struct tsMaterial;
struct vornSector;
struct vornSurface;
struct vornThing;

constexpr int VORNVALUEANIM_SLOTS = 256;

// Kind bits (upper half of the flags).
constexpr uint32_t VORNVALUEANIM_MATERIAL = 0x10000;
constexpr uint32_t VORNVALUEANIM_SURFACE = 0x20000;
constexpr uint32_t VORNVALUEANIM_THING_LIGHT = 0x40000;
constexpr uint32_t VORNVALUEANIM_THING_CEL = 0x80000;
constexpr uint32_t VORNVALUEANIM_SLIDE = 0x100000;
constexpr uint32_t VORNVALUEANIM_CEL = 0x200000;
constexpr uint32_t VORNVALUEANIM_LIGHT = 0x400000;
constexpr uint32_t VORNVALUEANIM_HORIZON_SKY = 0x800000;
constexpr uint32_t VORNVALUEANIM_CEILING_SKY = 0x1000000;
constexpr uint32_t VORNVALUEANIM_SECTOR = 0x2000000;

// Options (lower 16 bits).
constexpr uint32_t VORNVALUEANIM_LOOP = 0x1;       // cels wrap; lights swing back and forth
constexpr uint32_t VORNVALUEANIM_FIRST_CEL_1 = 0x2;
constexpr uint32_t VORNVALUEANIM_FIRST_CEL_2 = 0x4;
constexpr uint32_t VORNVALUEANIM_END_ON_CEL_0 = 0x8; // a cel animation that does not loop ends on cel 0

// The sky a slide moves.
constexpr int VORNVALUEANIM_SKY_HORIZON = 512;
constexpr int VORNVALUEANIM_SKY_CEILING = 1024;

// The world-state message a slot travels as.
constexpr int VORNVALUEANIM_MSG_STATE = 17;

struct vornValueAnimSlot
{
    uint32_t id;    // (slot index & 0xFFFF) | ((local player slot + 1) << 16)
    uint32_t flags; // kind bits and options; 0 = free
    vornThing* thing;
    uint32_t thingSignature;
    tsMaterial* material;
    vornSurface* surface;
    vornSector* sector;
    float speedU; // texture or sky offset change per second
    float speedV;
    tsVector3 direction; // the world direction of a surface slide
    uint32_t nextDueMs;  // cel timing
    uint32_t periodMs;
    int32_t cel;
    float value; // light ramps
    float target;
    float rate; // per second
    float start;
};

int vornValueAnim_Startup();
void vornValueAnim_Shutdown();
// Level open and close; the close frees every slot.
int vornValueAnim_Open();
void vornValueAnim_Close();
// Frees every slot (before a saved game's slots are replayed).
void vornValueAnim_Reset();

vornValueAnimSlot* vornValueAnim_AllocSlot();
void vornValueAnim_Stop(vornValueAnimSlot* slot);
// The slot at an index (live or free), or null outside 0..255; the index of a slot, or -1.
vornValueAnimSlot* vornValueAnim_GetSlot(int index);
int vornValueAnim_GetIndex(const vornValueAnimSlot* slot);
int vornValueAnim_GetHighest();

// The first live slot with kind VORNVALUEANIM_SURFACE on a surface.
int vornValueAnim_FindBySurface(const vornSurface* surface);
vornValueAnimSlot* vornValueAnim_FindSurfaceSlot(const vornSurface* surface);
// The world direction of that slot, or zero.
void vornValueAnim_GetSurfaceSlide(const vornSurface* surface, tsVector3* out);
vornValueAnimSlot* vornValueAnim_FindById(uint32_t id);

// Starting; each returns the slot or null.
vornValueAnimSlot* vornValueAnim_SlideSurface(vornSurface* surface, const tsVector3* direction);
vornValueAnimSlot* vornValueAnim_SlideSky(int which, const tsVector2* uvSpeed);
vornValueAnimSlot* vornValueAnim_CelThing(vornThing* thing, float fps, uint32_t options);
vornValueAnimSlot* vornValueAnim_CelSurface(vornSurface* surface, float fps, uint32_t options);
vornValueAnimSlot* vornValueAnim_CelMaterial(tsMaterial* material, float fps, uint32_t options);
vornValueAnimSlot* vornValueAnim_SurfaceLight(vornSurface* surface, float target, float seconds);
vornValueAnimSlot* vornValueAnim_SectorLight(vornSector* sector, float target, float seconds, int loop);
vornValueAnimSlot* vornValueAnim_ThingLight(vornThing* thing, float target, float seconds, int loop);

// Advances every live slot by a frame (the engine tick).
void vornValueAnim_Tick(float frameSeconds);

// The multiplayer state stream: while the channel mask meets the sync switch, every live slot goes to
// the sender as message 17, except slots whose thing is not lasting.
using vornValueAnimSyncFn = void (*)(const vornValueAnimSlot* slot, int message, uint32_t channelMask);
void vornValueAnim_SetSync(uint32_t syncSwitch, vornValueAnimSyncFn sender);
void vornValueAnim_SyncAll(uint32_t channelMask);
// Tells the other machines (every channel of the sync switch) that the slot with this id stopped: a
// slot of that id without flags.
void vornValueAnim_SyncStop(uint32_t id);
