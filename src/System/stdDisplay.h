#pragma once
// The screen: video buffers (every picture of the program is one), the display devices with their
// modes, the front and back buffers of the mode that is set, and the palette with its gamma.
//
// Device 0 draws into a window; device 1 stands for exclusive full-screen output with page flipping.
// Both keep their pictures in memory and hand the front buffer to the platform's screen, which
// shows it through the palette, scaled to the window.

#include "stdColor.h"
#include "stdRect.h"

#include <cstdint>

// Video buffers ------------------------------------------------------------------------------------

struct tVideoFormat
{
    int32_t width;
    int32_t height;
    int32_t size; // width * bytes per pixel * height
    int32_t bytesPerRow;
    int32_t pixelsPerRow;
    tColorFormat colorFormat;
};

constexpr int32_t STDDISPLAY_VBUFFER_MEMORY = 0;
constexpr int32_t STDDISPLAY_VBUFFER_SURFACE = 1;

// What kind of surface a surface buffer is.
constexpr uint32_t STDDISPLAY_SURFACE_OFFSCREEN = 0x1;
constexpr uint32_t STDDISPLAY_SURFACE_PRIMARY = 0x2;
constexpr uint32_t STDDISPLAY_SURFACE_FRONT = 0x4;
constexpr uint32_t STDDISPLAY_SURFACE_BACK = 0x8;
constexpr uint32_t STDDISPLAY_SURFACE_VIDEOMEMORY = 0x10;

// A display surface: memory the display owns, reachable through the buffer only while locked.
struct tVSurface
{
    uint8_t* memory;
    uint32_t caps;
};

struct tVBuffer
{
    int32_t kind;      // STDDISPLAY_VBUFFER_MEMORY or _SURFACE
    int32_t lockCount; // memory buffers start at 1 (always reachable), surfaces at 0
    int32_t videoMemory;
    tVideoFormat format;
    const uint8_t* palette; // 768 bytes, borrowed from the creator; or null
    uint8_t* pixels;        // first pixel of the first row (surfaces: only while locked)
    int32_t colorKey;
    tVSurface surface;
};

// surface: a surface buffer when a full-screen device is open (else memory). Null on failure.
tVBuffer* stdDisplay_VBufferNew(const tVideoFormat* format, int surface, int videoMemoryAllowed,
                                const uint8_t* palette);
void stdDisplay_VBufferFree(tVBuffer* buffer);
void stdDisplay_VBufferFreeContents(tVBuffer* buffer);
int stdDisplay_VBufferLock(tVBuffer* buffer);
int stdDisplay_VBufferUnlock(tVBuffer* buffer);
// area: null for the whole buffer; it is not clipped, the caller keeps it inside.
int stdDisplay_VBufferFill(tVBuffer* buffer, int color, const tRect* area);
int stdDisplay_VBufferClear(tVBuffer* buffer, int color, const tRect* area);
constexpr int STDDISPLAY_COPY_KEYED = 0x1; // skip source pixels equal to the source's colour key
// Copies the area (null: the whole source) to x, y, clipped against the destination. Always 1.
int stdDisplay_VBufferCopy(tVBuffer* dst, tVBuffer* src, int x, int y, const tRect* area, int flags);
int stdDisplay_VBufferSetColorKey(tVBuffer* buffer, int key);
// The buffer in another format: the same buffer (converted in place when the depth is the same) or
// a new one that replaces it (the old one is freed). Null on failure, the buffer left as it was.
tVBuffer* stdDisplay_VBufferConvert(const tColorFormat* format, tVBuffer* buffer);
// An 8-bit indexed buffer into a 16-bit RGB one of the same size through a palette.
int stdDisplay_VBufferIndexedToRgb(tVBuffer* dst, tVBuffer* src, const uint8_t* palette);

// Devices and modes --------------------------------------------------------------------------------

constexpr int STDDISPLAY_MAX_DEVICES = 16;
constexpr int STDDISPLAY_MAX_MODES = 64;
constexpr int32_t STDDISPLAY_DEVICE_WINDOWED = 0;
constexpr int32_t STDDISPLAY_DEVICE_FULLSCREEN = 1;

struct tDisplayDevice
{
    char driverName[128];
    char description[128];
    int32_t kind; // STDDISPLAY_DEVICE_WINDOWED or _FULLSCREEN
    int32_t secondary;
    int32_t has3D;
    int32_t primary;
    int32_t fullScreen;
    int32_t videoMemoryTotal;
    int32_t videoMemoryFree;
    uint8_t guid[16];
};

struct tDisplayDeviceCriteria
{
    int32_t kind;
    int32_t secondary;
    int32_t has3D;
    int32_t primary;
    int32_t fullScreen;
};

struct tVideoMode
{
    int32_t modeX; // listed as a planar 320-wide mode
    float aspect;  // 0.75 for 320 x 200, else 1.0
    tVideoFormat format;
};

struct tD3DDevice; // the 3D devices of a display device

struct tDisplayEnvDevice
{
    tDisplayDevice device;
    int32_t numModes;
    tVideoMode* modes;
    int32_t numD3DDevices;
    tD3DDevice* d3dDevices;
};

struct tDisplayEnv
{
    int32_t numDevices;
    tDisplayEnvDevice* devices;
};

// Module state, read by the game layer and the video playback.
extern int stdDisplay_started;
extern int stdDisplay_numDevices;
extern tDisplayDevice stdDisplay_devices[STDDISPLAY_MAX_DEVICES];
extern int stdDisplay_deviceOpen;
extern int stdDisplay_deviceIndex;
extern tDisplayDevice* stdDisplay_device;
extern int stdDisplay_numModes;
extern tVideoMode stdDisplay_modes[STDDISPLAY_MAX_MODES];
extern int stdDisplay_modeSet;
extern int stdDisplay_modeIndex;
extern tVideoMode* stdDisplay_mode;
extern int stdDisplay_pageFlip;
extern tVBuffer stdDisplay_frontBuffer;
extern tVBuffer stdDisplay_backBuffer;

int stdDisplay_Startup();
void stdDisplay_Shutdown();
// Refused when a device is open or the index is out of range.
int stdDisplay_OpenDevice(int device);
int stdDisplay_CloseDevice();
// Refused when the index is outside the mode table.
int stdDisplay_SetMode(int mode, const uint8_t* palette, int pageFlip);
void stdDisplay_CloseMode();
void stdDisplay_CloseAll();
int stdDisplay_Present();
int stdDisplay_WaitFlip();
void stdDisplay_WaitVBlank();
int stdDisplay_EnterWindowsMode();
int stdDisplay_LeaveWindowsMode();
int stdDisplay_FindDevice(const tDisplayDeviceCriteria* criteria);
int stdDisplay_FindMode(const tVideoMode* criteria, const tVideoMode* modes, int count);

// The mode order: by depth, width and height; a planar mode before the plain modes of other widths,
// after the plain mode of its own width.
int stdDisplay_CompareModes(const tVideoMode* a, const tVideoMode* b);
void stdDisplay_SortModes(tVideoMode* modes, int count);

tDisplayEnv* stdDisplayEnv_Build();
void stdDisplayEnv_Free(tDisplayEnv* env);

// Palette and gamma --------------------------------------------------------------------------------

// The table is kept, not copied. Levels run from 0 (none) to count (exponent count - 1).
void stdDisplay_SetGammaTable(int count, const double* exponents);
// A level outside 0..count changes nothing (result 0).
int stdDisplay_SetGammaLevel(int level);
int stdDisplay_GetGammaLevel();
void stdDisplay_SetBasePalette(const uint8_t* palette);
int stdDisplay_SetPalette(const uint8_t* palette);
int stdDisplay_SetPaletteRange(const uint8_t* entries, int first, int count);
uint8_t* stdDisplay_GetPalette();
int stdDisplay_GammaCorrectPalette(uint8_t* dst, const uint8_t* src, int level);
int stdDisplay_SetBlackPalette();
