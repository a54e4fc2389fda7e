#pragma once
// The render core: whether the library is started and open, which drawing path is in use, the render
// settings each drawing pass chooses, the frame stamp and the count of polygons drawn. It brackets
// every frame with tsRender_BeginFrame and tsRender_EndFrame.
//
// Settings are stored unchecked; a mode beyond the known values is handled where modes are used.

#include <cstddef>
#include <cstdint>

struct tHostServices;
struct tPalEffect;

// Render modes, shared by faces, models, things and the caps below. A polygon's mode in effect is the
// smallest of its own and the cap, compared signed.
constexpr int32_t TS_GEOMETRY_NONE = 0;
constexpr int32_t TS_GEOMETRY_VERTEX = 1;
constexpr int32_t TS_GEOMETRY_WIREFRAME = 2;
constexpr int32_t TS_GEOMETRY_SOLID = 3;
constexpr int32_t TS_GEOMETRY_TEXTURE = 4; // drawn as solid when the cel has no texture

constexpr int32_t TS_LIGHTING_FULL = 0;
constexpr int32_t TS_LIGHTING_NONE = 1;    // one level per polygon: its extra light
constexpr int32_t TS_LIGHTING_DIFFUSE = 2; // one level per polygon: extra light plus face light
constexpr int32_t TS_LIGHTING_GOURAUD = 3;

constexpr int32_t TS_TEXTURE_AFFINE = 0;
constexpr int32_t TS_TEXTURE_PERSPECTIVE = 1;

constexpr int32_t TS_DEPTH_NONE = 0;
constexpr int32_t TS_DEPTH_WRITE = 1; // the span buffer writes depth without testing it
constexpr int32_t TS_DEPTH_TEST = 2;

constexpr int32_t TS_SORT_FAR_TO_NEAR = 2;

constexpr uint32_t TS_RENDER_CULL_BACKFACES = 0x1;
constexpr uint32_t TS_RENDER_AMBIENT_FLOOR = 0x2;
constexpr uint32_t TS_RENDER_CLEAR_DEPTH = 0x100;

constexpr uint32_t TS_CULL_MESH = 0x1;
constexpr uint32_t TS_CULL_OBJECT = 0x2;

// Defaults every open restores.
constexpr uint32_t TS_DEFAULT_FLAGS = TS_RENDER_CULL_BACKFACES;
constexpr int32_t TS_DEFAULT_MAX_GEOMETRY = 5;
constexpr int32_t TS_DEFAULT_MAX_LIGHTING = 5;
constexpr int32_t TS_DEFAULT_MAX_TEXTURE = 3;
constexpr uint32_t TS_DEFAULT_CULL_FLAGS = TS_CULL_MESH | TS_CULL_OBJECT;

constexpr int TS_MIP_DISTANCE_COUNT = 4;
constexpr int TS_MAX_MIP_LEVELS = 4;

// Life cycle. Startup keeps the host table (every allocation of the library goes through it) and
// builds the span buffer's reciprocal tables; a second call does nothing. Shutdown lets a later
// Startup take a new table.
int tsRender_Startup(tHostServices* host);
void tsRender_Shutdown();
int tsRender_IsStarted();
// Display kind 0 draws in software, above 0 through the 3-D device.
int tsRender_Open(int displayKind);
int tsRender_Close();
int tsRender_IsOpen();
int tsRender_GetDisplayKind();

// The host table kept by tsRender_Startup; null before it and after shutdown.
extern tHostServices* tsRender_host;

// Allocation through the kept host table; null (and nothing freed) before start-up.
void* tsRender_Alloc(size_t size);
void tsRender_Free(void* block);

void tsRender_SetFlags(uint32_t flags);
uint32_t tsRender_GetFlags();
void tsRender_SetMaxGeometryMode(int32_t mode);
int32_t tsRender_GetMaxGeometryMode();
void tsRender_SetMaxLightingMode(int32_t mode);
int32_t tsRender_GetMaxLightingMode();
void tsRender_SetMaxTextureMode(int32_t mode);
int32_t tsRender_GetMaxTextureMode();
void tsRender_SetSortMode(int32_t mode);
int32_t tsRender_GetSortMode();
void tsRender_SetSpanBufferMode(int32_t mode);
int32_t tsRender_GetSpanBufferMode();
void tsRender_SetDepthMode(int32_t mode);
int32_t tsRender_GetDepthMode();
void tsRender_SetCullFlags(uint32_t flags);
uint32_t tsRender_GetCullFlags();
void tsRender_SetSortKey(uint32_t key);
uint32_t tsRender_GetSortKey();

// Copies d1..d4. The textured set-ups choose mip levels from d1..d3 (tsRender_MipLevelForDepth).
int tsRender_SetMipDistances(const float* distances);
const float* tsRender_GetMipDistances();
// The mip level of a texture with mipCount levels for a polygon whose nearest depth is z: the next
// smaller level only when z is strictly beyond a threshold. A count outside 1..4 gives level 0.
int tsRender_MipLevelForDepth(float z, int mipCount);

// The frame's combined palette-effect parameters, for the Direct3D path.
int tsRender_SetPaletteEffect(const tPalEffect* effect);
const tPalEffect* tsRender_GetPaletteEffect();

uint32_t tsRender_GetFrameStamp();
uint32_t tsRender_GetPolygonsDrawn();
// The flush adds what it sent to a drawing path.
void tsRender_AddPolygonsDrawn(uint32_t count);
void tsRender_ResetCounters();

void tsRender_BeginFrame();
void tsRender_EndFrame();
