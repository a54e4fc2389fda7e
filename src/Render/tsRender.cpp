/*
 * Holds the global state of the renderer: the host table behind its allocations, the settings that
 * drawing code reads, the frame stamp and the polygon count. Startup must come first, since it
 * stores the host table and starts the span buffer and both rasterisers; opening then restores
 * most settings to their defaults and fixes the display kind. Within a frame, begin resets the
 * counters and opens the device scene when there is one, and end flushes the queued polygons
 * before closing it.
 */
#include "tsRender.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsModel3.h"
#include "tsRasterPoly.h"
#include "tsRasterPolyZ.h"
#include "tsSpanBuffer.h"

#include "std3D.h"
#include "stdHostServices.h"
#include "stdPalEffects.h"

namespace
{
// Mip thresholds until the engine sets them from the world; open does not reset them.
constexpr float TS_DEFAULT_MIP_DISTANCES[TS_MIP_DISTANCE_COUNT] = {10.0f, 20.0f, 40.0f, 80.0f};

int started;
int opened;
int displayKind;

uint32_t flags = TS_DEFAULT_FLAGS;
int32_t maxGeometryMode = TS_DEFAULT_MAX_GEOMETRY;
int32_t maxLightingMode = TS_DEFAULT_MAX_LIGHTING;
int32_t maxTextureMode = TS_DEFAULT_MAX_TEXTURE;
int32_t sortMode;
int32_t spanBufferMode;
int32_t depthMode;
uint32_t cullFlags = TS_DEFAULT_CULL_FLAGS;
uint32_t sortKey;
float mipDistances[TS_MIP_DISTANCE_COUNT] = {TS_DEFAULT_MIP_DISTANCES[0], TS_DEFAULT_MIP_DISTANCES[1],
                                             TS_DEFAULT_MIP_DISTANCES[2], TS_DEFAULT_MIP_DISTANCES[3]};
tPalEffect paletteEffect;

uint32_t frameStamp;
uint32_t polygonsDrawn;
} // namespace

tHostServices* tsRender_host;

int tsRender_Startup(tHostServices* hostServices)
{
    if (started) return 1;
    // Stored before the modules below start, so an allocation they make through tsRender_Alloc
    // already finds the table.
    tsRender_host = hostServices;
    // Opening keeps the depth mode and the mip distances; a new start of the renderer does not.
    depthMode = TS_DEPTH_NONE;
    for (int i = 0; i < TS_MIP_DISTANCE_COUNT; ++i)
        mipDistances[i] = TS_DEFAULT_MIP_DISTANCES[i];
    tsSpanBuffer_Startup();
    tsSpanBuffer_BuildReciprocalTables();
    // The two per-polygon rasterisers put their fillers into the dispatch's tables.
    tsRasterPoly_Startup();
    tsRasterPolyZ_Startup();
    started = 1;
    return 1;
}

void tsRender_Shutdown()
{
    // The modules stop in the reverse of their starting order, and the host table is cleared last
    // so that blocks they release can still reach it. After that tsRender_Free does nothing.
    tsRasterPolyZ_Shutdown();
    tsRasterPoly_Shutdown();
    tsSpanBuffer_Shutdown();
    started = 0;
    opened = 0;
    tsRender_host = nullptr;
}

int tsRender_IsStarted()
{
    return started;
}

int tsRender_Open(int kind)
{
    // While open, a second call succeeds but changes nothing, not even the display kind; close
    // first to switch it.
    if (opened) return 1;
    flags = TS_DEFAULT_FLAGS;
    maxGeometryMode = TS_DEFAULT_MAX_GEOMETRY;
    maxLightingMode = TS_DEFAULT_MAX_LIGHTING;
    maxTextureMode = TS_DEFAULT_MAX_TEXTURE;
    sortMode = 0;
    spanBufferMode = 0;
    cullFlags = TS_DEFAULT_CULL_FLAGS;
    sortKey = 0;
    stdPalEffects_ResetParams(&paletteEffect);
    frameStamp = 0;
    polygonsDrawn = 0;
    tsSpanBuffer_ResetStats();
    tsModel3_NewFrame();
    opened = 1;
    displayKind = kind;
    return 1;
}

int tsRender_Close()
{
    // Returns whether it was open, so a repeated close gives 0. The settings keep their values
    // until the next open.
    const int was = opened;
    opened = 0;
    return was;
}

int tsRender_IsOpen()
{
    return opened;
}

int tsRender_GetDisplayKind()
{
    return displayKind;
}

void* tsRender_Alloc(size_t size)
{
    if (!tsRender_host || !tsRender_host->alloc) return nullptr;
    return tsRender_host->alloc(size);
}

void tsRender_Free(void* block)
{
    if (block && tsRender_host && tsRender_host->free) tsRender_host->free(block);
}

void tsRender_SetFlags(uint32_t value)
{
    flags = value;
}

uint32_t tsRender_GetFlags()
{
    return flags;
}

void tsRender_SetMaxGeometryMode(int32_t mode)
{
    maxGeometryMode = mode;
}

int32_t tsRender_GetMaxGeometryMode()
{
    return maxGeometryMode;
}

void tsRender_SetMaxLightingMode(int32_t mode)
{
    maxLightingMode = mode;
}

int32_t tsRender_GetMaxLightingMode()
{
    return maxLightingMode;
}

void tsRender_SetMaxTextureMode(int32_t mode)
{
    maxTextureMode = mode;
}

int32_t tsRender_GetMaxTextureMode()
{
    return maxTextureMode;
}

void tsRender_SetSortMode(int32_t mode)
{
    sortMode = mode;
}

int32_t tsRender_GetSortMode()
{
    return sortMode;
}

void tsRender_SetSpanBufferMode(int32_t mode)
{
    spanBufferMode = mode;
}

int32_t tsRender_GetSpanBufferMode()
{
    return spanBufferMode;
}

void tsRender_SetDepthMode(int32_t mode)
{
    depthMode = mode;
}

int32_t tsRender_GetDepthMode()
{
    return depthMode;
}

void tsRender_SetCullFlags(uint32_t value)
{
    cullFlags = value;
}

uint32_t tsRender_GetCullFlags()
{
    return cullFlags;
}

void tsRender_SetSortKey(uint32_t key)
{
    sortKey = key;
}

uint32_t tsRender_GetSortKey()
{
    return sortKey;
}

int tsRender_SetMipDistances(const float* distances)
{
    if (!distances) return 0;
    for (int i = 0; i < TS_MIP_DISTANCE_COUNT; ++i)
        mipDistances[i] = distances[i];
    return 1;
}

const float* tsRender_GetMipDistances()
{
    // This is the live array, so a later tsRender_SetMipDistances shows through a pointer already
    // held.
    return mipDistances;
}

int tsRender_MipLevelForDepth(float z, int mipCount)
{
    // d4 is kept for the settings' sake; with at most four levels no rule needs it. Two levels switch
    // at d2, not d1.
    switch (mipCount)
    {
    // With the default distances 10, 20 and 40, a depth of 15 gives level 0 of two, but level 1 of
    // three or four. A depth of 25 gives level 1 of two and level 2 of three or four.
    case 2:
        return z > mipDistances[1] ? 1 : 0;
    case 3:
        if (z <= mipDistances[0]) return 0;
        return z <= mipDistances[1] ? 1 : 2;
    case 4:
        if (z <= mipDistances[0]) return 0;
        if (z <= mipDistances[1]) return 1;
        return z <= mipDistances[2] ? 2 : 3;
    default:
        return 0;
    }
}

int tsRender_SetPaletteEffect(const tPalEffect* effect)
{
    if (!effect) return 0;
    paletteEffect = *effect;
    return 1;
}

const tPalEffect* tsRender_GetPaletteEffect()
{
    return &paletteEffect;
}

uint32_t tsRender_GetFrameStamp()
{
    return frameStamp;
}

uint32_t tsRender_GetPolygonsDrawn()
{
    return polygonsDrawn;
}

void tsRender_AddPolygonsDrawn(uint32_t count)
{
    polygonsDrawn += count;
}

void tsRender_ResetCounters()
{
    // Clears the same counts as tsRender_BeginFrame, but leaves the frame stamp, the depth buffer
    // and the device scene alone.
    polygonsDrawn = 0;
    tsSpanBuffer_ResetStats();
    tsModel3_NewFrame();
}

void tsRender_BeginFrame()
{
    polygonsDrawn = 0;
    tsSpanBuffer_ResetStats();
    tsModel3_NewFrame();
    // Has to change every frame, because tsPuppet_BuildJoints stamps a thing's joints with it to
    // record the frame they were built in.
    ++frameStamp;
    tsCamera_ClearDepth();
    if (displayKind > 0) std3D_BeginScene();
}

void tsRender_EndFrame()
{
    // Polygons are only queued while things are drawn, so the flush must send them out while the
    // device scene is still open.
    tsCache_Flush();
    if (displayKind > 0) std3D_EndScene();
}
