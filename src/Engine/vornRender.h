#pragma once
// The world render driver: one frame of the world through the render library. It keeps the render
// settings the game layer chooses (the three mode caps, the world-render flags, the infrared view),
// finds the sectors the current camera can see by walking through the adjoins with a clip frustum that
// narrows at every portal, gathers the dynamic lights of what it finds, optionally lights the world's
// vertices from them, and runs three passes: the surfaces of the visible sectors (with the models drawn
// as part of the world), the things of those and nearby sectors, and last the translucent and
// colour-keyed adjoin surfaces that the surface pass held back, far to near. Everything goes through the
// polygon queue; nothing here writes pixels.
//
// Per-frame bookkeeping lives in the world records: a sector's visibility stamp and two work words (the
// being-visited mark of the walk, and which clip frustum of the frame it draws with), a surface's stamp
// and the world's per-vertex words (camera-space position and its stamp, dynamic light and its stamp).
// A stamp equal to the visibility frame means the work was done this frame.

#include "stdHooks.h"
#include "tsVector.h"

#include <cstdint>

struct tsClipFrustum;
struct tsPolygon;
struct tsThing;
struct vornSector;
struct vornSurface;
struct vornThing;

// World-render flags (vornRender_SetFlags). The game layer sets VERTEX_LIGHTS in software and
// VERTEX_LIGHTS | SPLIT_SURFACES | NO_SPAN_BUFFER through the 3-D device.
constexpr uint32_t VORN_RENDER_VERTEX_LIGHTS = 0x2;
// The bit is kept for its name; nothing sets it, and the visibility walk has no distance limit.
constexpr uint32_t VORN_RENDER_DISTANCE_LIMIT = 0x4;
constexpr uint32_t VORN_RENDER_SPLIT_SURFACES = 0x8;
constexpr uint32_t VORN_RENDER_NO_SPAN_BUFFER = 0x20;

constexpr int VORNRENDER_MAX_SECTORS = 128;
constexpr int VORNRENDER_MAX_THING_SECTORS = 160;
constexpr int VORNRENDER_MAX_LIGHTS = 32;
constexpr int VORNRENDER_MAX_TRANSLUCENT = 32;
constexpr int VORNRENDER_MAX_SPRITES = 8; // in software, per frame
constexpr int VORNRENDER_MSG_SIGHTED = 9;

// Near-sector walk: lights are gathered below this adjoin distance, things listed below the second.
constexpr float VORNRENDER_NEAR_LIGHT_DISTANCE = 2.0f;
constexpr float VORNRENDER_NEAR_THING_DISTANCE = 0.8f;
// Gouraud faces whose vertex lights agree this closely draw as one light in the surface pass.
constexpr float VORNRENDER_EVEN_LIGHT = 0.015625f;

// The sector work word that names the frame's clip frustum: an index into the frame's pool, or this for
// the render camera's own full frustum.
constexpr uint32_t VORNRENDER_FULL_FRUSTUM = 0xFFFFFFFFu;

// What the driver needs of the engine modules above it, filled by the engine's link step. Null slots
// skip.
struct vornRenderHooks
{
    void (*setSectorTint)(const tsVector3* tint); // the players: tints the local player's view
    void (*addFlash)(int red, int green, int blue); // the players: an explosion's flash
    void (*aiSighted)(vornThing* thing);           // the AI: an actor's thing was drawn the first time
};
inline constexpr stdHookSlot VORNRENDER_HOOK_SLOTS[] = {
    STD_HOOK(vornRenderHooks, setSectorTint),
    STD_HOOK(vornRenderHooks, addFlash),
    STD_HOOK(vornRenderHooks, aiSighted),
};
inline constexpr stdHookTable vornRender_hookTable = STD_HOOK_TABLE("vornRenderHooks", vornRenderHooks, VORNRENDER_HOOK_SLOTS);
static_assert(stdHooks_Covers(vornRender_hookTable));

struct vornRenderStats
{
    uint32_t sectorsDrawn;
    uint32_t thingsWithSurfaces; // model things drawn in the surface pass
    uint32_t thingsDrawn;        // things drawn in the thing pass
};

// The visibility frame: advanced once per tick and once per drawn frame, never 0. Every stamp of the
// world records holds one of its values.
extern uint32_t vornRender_visFrame;

// The infrared view and the underwater wobble, as a saved game keeps them.
struct vornRenderSyncState
{
    int32_t irOn;
    float irSurface;
    float irThing;
    int32_t wobbling;
};
void vornRender_GetSyncState(vornRenderSyncState* out);
void vornRender_SetSyncState(const vornRenderSyncState* in);
// Advances the visibility frame; on the wrap the current world's stamps are cleared and it restarts at 1.
void vornRender_NextVisFrame();
// 1 when what lies behind an adjoin's surface shows through it: no material, not drawn, translucent,
// or the cel it shows is colour-keyed (a grate). The renderer and the AI's sight share the rule.
int vornRender_SeeThrough(const vornSurface* surface);

int vornRender_Startup();
void vornRender_Shutdown();
int vornRender_Open();
void vornRender_Close();

void vornRender_SetHooks(const vornRenderHooks* hooks);
const vornRenderHooks* vornRender_GetHooks();
// The game layer's draw-thing hook (its link step sets it; the engine's leaves it alone): called for
// each drawn thing flagged VORNTHING_GAME_DRAW.
int vornRender_SetDrawThingHook(void (*hook)(vornThing* thing));
void (*vornRender_GetDrawThingHook())(vornThing* thing);

void vornRender_SetFlags(uint32_t flags);
uint32_t vornRender_GetFlags();
void vornRender_SetGeometryMode(int32_t mode);
void vornRender_SetLightingMode(int32_t mode);
void vornRender_SetTextureMode(int32_t mode);
int32_t vornRender_GetGeometryMode();
int32_t vornRender_GetLightingMode();
int32_t vornRender_GetTextureMode();

// Both intensities are clamped into 0..1.
void vornRender_EnableIRMode(float surfaceIntensity, float thingIntensity);
void vornRender_DisableIRMode();
int vornRender_IsIRMode();

// The world's first colormap becomes current and the display colormap again; through the 3-D device the
// textures are refreshed as well.
void vornRender_RefreshColormaps(const uint8_t* palette);

// The frame entry: the sky's per-frame values, then the world unless the geometry mode is 0.
void vornRender_Draw();
void vornRender_DrawWorld();

// The steps of a frame, for the frame sequence and for tests.
void vornRender_VisitSector(vornSector* sector, const tsClipFrustum* frustum, float distance);
void vornRender_VisitNearSector(vornSector* sector, float distance, float entryDistance);
void vornRender_LightVertices();
void vornRender_DrawSurfaces();
void vornRender_DrawThings();
void vornRender_DrawTranslucentSurfaces();
int vornRender_DrawThing(vornThing* thing);

// A GOURAUD, DIFFUSE or lit polygon's lighting reduced by its floor and the evenness of its vertex
// lights (tolerance VORNRENDER_EVEN_LIGHT in the surface pass, 0 in the translucent one). defaultColormap
// tells whether the polygon's sector draws with the world's first colormap.
void vornRender_FixLight(tsPolygon* polygon, int vertexCount, int defaultColormap, float tolerance);
// The triangle k of a face of n vertices split into a strip: its three corner positions.
void vornRender_SplitCorners(int vertexCount, int k, int corners[3]);

// What the last frame found.
int vornRender_GetVisibleCount();
vornSector* vornRender_GetVisible(int index);
int vornRender_GetThingSectorCount();
vornSector* vornRender_GetThingSector(int index);
int vornRender_GetLightCount();
int vornRender_GetTranslucentCount();
vornSurface* vornRender_GetTranslucent(int index);
// The clip frustum a sector of this frame draws with (the pool's, or the render camera's own).
const tsClipFrustum* vornRender_GetSectorFrustum(const vornSector* sector);
const vornRenderStats* vornRender_GetStats();
