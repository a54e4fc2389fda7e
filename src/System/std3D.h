#pragma once
// The 3-D device layer under the render library's hardware path: the device list, one open device
// over the display's mode with an optional depth buffer, the render-state flag word and the render
// states it stands for, the depth clear, the scene around each frame, batches of transformed-and-lit
// vertices with their triangle runs, the palette overlay, and the textures: their pixel formats, the
// 16-bit lookup tables made from the palette, uploads, and the cache that keeps them in least-
// recently-used order within a video-memory budget.
//
// The layer reaches the device through one table of functions (std3D_SetDriver). The built-in table
// draws with OpenGL (platGL); a test installs a recording table and reads what the layer asked for.

#include "platGL.h"

#include "stdColor.h"
#include "stdRect.h"

#include <cstdint>

struct tVBuffer;

using tD3DVertex = tPlatGLVertex;
using tD3DInstruction = tPlatGLInstruction;

// Render-state flag word bits; one word for the device and one per triangle.
constexpr uint32_t STD3D_PERSPECTIVE = 0x1;
constexpr uint32_t STD3D_DITHER = 0x2;
constexpr uint32_t STD3D_SPECULAR = 0x4;
constexpr uint32_t STD3D_ANTIALIAS = 0x8;
constexpr uint32_t STD3D_SUBPIXEL = 0x10;
constexpr uint32_t STD3D_SUBPIXEL_X = 0x20;
constexpr uint32_t STD3D_FOG = 0x40;
constexpr uint32_t STD3D_BILINEAR_MAG = 0x80;
constexpr uint32_t STD3D_BILINEAR_MIN = 0x100;
constexpr uint32_t STD3D_ALPHA_BLEND = 0x200;
constexpr uint32_t STD3D_ALPHA_MODULATE = 0x400;
constexpr uint32_t STD3D_DEPTH_TEST = 0x800;
constexpr uint32_t STD3D_DEPTH_WRITE = 0x1000;
constexpr uint32_t STD3D_RGB = 0x8000;
constexpr uint32_t STD3D_INITIAL_FLAGS = 0x19B3;
// The bits a device without hardware acceleration cannot afford.
constexpr uint32_t STD3D_HARDWARE_ONLY_FLAGS = 0x1B2;

// Depth-comparison capability bits; a device compares by greater when it offers it, else by less.
constexpr int32_t STD3D_CMP_LESS = 0x2;
constexpr int32_t STD3D_CMP_GREATER = 0x10;

constexpr int STD3D_MAX_DEVICES = 4;
constexpr int STD3D_MAX_VERTICES = 512; // per batch, whatever the device could take
constexpr int STD3D_MAX_TEXTURE_FORMATS = 8;
constexpr int STD3D_OVERLAY_SIZE = 32;
// The texture memory budget when no setting gives one, in texels.
constexpr int32_t STD3D_DEFAULT_TEXTURE_MEMORY = 4 * 1024 * 1024;
// The registry value that sets the budget, read by std3D_OpenForDisplay.
constexpr const char* STD3D_TEXTURE_MEMORY_SETTING = "textureMemory";

struct tD3DDevice
{
    int32_t hardware;
    int32_t perspective;
    int32_t hasDepthBuffer;
    int32_t colorKey;
    int32_t alphaTextures;
    int32_t stippledAlphaOnly;
    int32_t canBlend;
    int32_t squareTexturesOnly;
    int32_t colorModels;    // bit 1 RGB, bit 0 mono
    int32_t renderDepths;   // bit 4 16-bit, 5 24-bit, 6 32-bit, ...
    int32_t depthCompares;  // STD3D_CMP_ bits
    int32_t depthBitDepths; // the depth buffers offered: bit 0 8-bit, 1 16-bit, 2 32-bit
    int32_t minTextureWidth;
    int32_t minTextureHeight;
    int32_t maxTextureWidth;
    int32_t maxTextureHeight;
    int32_t maxBufferSize;
    int32_t maxVertexCount;
    char name[128];
    char description[128];
    int32_t textureMemoryTotal; // texels, when open
    int32_t textureMemoryFree;
    uint8_t guid[16];
};

struct tD3DTextureFormat
{
    tColorFormat format;
    int32_t deviceFormat; // the device's own number for it
};

// One cached texture. The records live in the render library's texture records; this layer links
// the resident ones from the oldest to the newest.
struct tD3DTexture
{
    uint32_t handle; // the device's texture; 0 when not resident
    int32_t loaded;
    int32_t alpha; // built in the keyed or translucent format
    int32_t width;
    int32_t height;
    int32_t texels;
    int32_t stamp; // the batch that last used it; that batch's textures are never evicted
    tD3DTexture* older;
    tD3DTexture* newer;
};

// A triangle handed to a batch: vertex indices, the flag word for it, its texture or null.
struct tD3DTriangle
{
    int32_t v[3];
    int32_t flags;
    tD3DTexture* texture;
};

// The device, as the layer sees it. Sizes are in pixels; y runs down.
struct tStd3DDriver
{
    int (*enumerate)(tD3DDevice* devices, int max); // the devices there are
    int (*open)(const tD3DDevice* device, int width, int height, int depth);
    void (*close)();
    int (*textureFormats)(tD3DTextureFormat* formats, int max);
    int (*createTexture)(int width, int height, int deviceFormat, const uint16_t* texels, uint32_t* handle);
    void (*releaseTexture)(uint32_t handle);
    int (*execute)(const tD3DVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                   const tD3DInstruction* instructions, int instructionCount);
    int (*clearDepth)(int x, int y, int width, int height, float value);
    int (*beginScene)();
    int (*endScene)();
    int (*readPixels)(int x, int y, int width, int height, uint32_t* out); // 0xFFRRGGBB
};

// Installs a device table (null: the built-in OpenGL one); returns the one it replaces. Only while
// no device is open.
const tStd3DDriver* std3D_SetDriver(const tStd3DDriver* driver);

// Device list and the open device ---------------------------------------------------------------------

extern int std3D_numDevices;
extern tD3DDevice std3D_devices[STD3D_MAX_DEVICES];
extern int std3D_deviceOpen;
extern tD3DDevice* std3D_device; // the open one

// Lists the devices; resets the flag word to its initial value and depth on. 0 when none.
int std3D_EnumerateDevices();
void std3D_ReleaseDirect3D();
// Over the display's current mode. 0 when a device is open, the index is out of range, no mode is
// set, or any step fails.
int std3D_OpenDevice(int device, int wantDepth);
void std3D_CloseDevice();
// The best device for the criteria (hardware, perspective, hasDepthBuffer, colorModels).
int std3D_FindDevice(const tD3DDevice* criteria);

// Set once the play display was told that no 3D device opens (the notice is given once; cleared
// by the game at start-up).
extern int std3D_unavailableTold;

// The display settings' choice of drawing path ("b3DAccel"): with accel set, lists the devices and
// opens the first over the current mode, with the "textureMemory" setting (texels) as its texture
// budget. The display kind for tsRender_Open: 1 when the device is open, 0 in software, with a
// message when acceleration was asked for and could not be had.
int std3D_OpenForDisplay(int accel, int minTextureDimension);

uint32_t std3D_GetRenderFlags();
int std3D_SetRenderState(uint32_t flags);
void std3D_SetTextureLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
void std3D_SetFogColor(int red, int green, int blue);
void std3D_SetFogRange(uint32_t start, uint32_t end); // float bit patterns
int std3D_BeginScene();
// Ends the scene and copies the device's picture of the viewport into the display's back buffer
// when that is an RGB buffer.
int std3D_EndScene();
void std3D_SetViewport(const tRect* rect);
int std3D_ClearZBuffer();
// 1 when the open device compares depths by greater (and clears to 0).
int std3D_DepthGreater();
int std3D_ReadPixels(const tRect* rect, uint32_t* out);

// The comparison capability bit (0x1 .. 0x80) to the comparison function 1..8; 0 for anything else.
int std3D_CompareFunction(int capabilityBit);

// Batches -----------------------------------------------------------------------------------------------

int std3D_BeginBatch();
int std3D_AddVertices(const tD3DVertex* vertices, int count);
int std3D_EmitProcessVertices();
int std3D_EmitTriangles(const tD3DTriangle* triangles, int count);
int std3D_ExecuteBatch();
int std3D_GetMaxVertices();
int32_t std3D_GetBatchStamp();
// Once per frame in hardware mode: the additive part of the palette effects as a translucent quad.
void std3D_DrawPaletteOverlay();

// Texture formats, palettes and the cache ------------------------------------------------------------

int std3D_FindTextureFormat(const tColorFormat* wanted, const tD3DTextureFormat* formats, int count);
int std3D_MakeTexturePalettes(const uint8_t* palette, int alphaLevel);
void std3D_ClampTextureSize(int width, int height, int* outWidth, int* outHeight);
int std3D_LoadTexture(tVBuffer* source, tD3DTexture* texture, int keyed, int translucent);
void std3D_TouchTexture(tD3DTexture* texture);
void std3D_PurgeTextureCache();
void std3D_LinkTexture(tD3DTexture* texture);
void std3D_UnlinkTexture(tD3DTexture* texture);
// Releases a resident texture and takes it out of the cache; a record that is not resident is left.
void std3D_ReleaseTexture(tD3DTexture* texture);
int std3D_GetTextureMemory(int32_t* total, int32_t* free);
// The video-memory budget in texels (a display setting); takes effect at the next open.
void std3D_SetTextureMemory(int32_t texels);
int std3D_GetCachedTextureCount();
const tD3DTexture* std3D_GetOldestTexture();
