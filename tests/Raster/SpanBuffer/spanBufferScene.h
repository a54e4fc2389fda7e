#pragma once
// What the span-buffer tests share: a kit scene with a 16-bit depth buffer beside its canvas (both in
// guard bands), materials for the kit's cels, and a queue to fill and flush through the span buffer.

#include "support/rasterKit.h"
#include "support/testHost.h"

#include "tsCache.h"
#include "tsMaterial.h"
#include "tsRender.h"
#include "tsSpanBuffer.h"
#include "tsSpanBufferDraw.h"

#include <cstring>
#include <deque>
#include <vector>

namespace spanBufferTest
{
constexpr uint16_t DEPTH_GUARD = 0xBEEF;
constexpr uint16_t DEPTH_CLEAR = 0x1234;

struct SpanScene
{
    SpanScene(int width, int height, uint8_t background = 0)
        : scene((tsRender_Startup(&host.table), width), height, background), depthWidth(width + 2 * GUARD),
          depthStore(static_cast<size_t>(depthWidth) * (height + 2 * GUARD), DEPTH_GUARD)
    {
        rasterKit::MakeBuffer(&depth, reinterpret_cast<uint8_t*>(&depthStore[GUARD * depthWidth + GUARD]),
                              width, height, depthWidth * 2);
        depth.format.colorFormat.bitsPerPixel = 16;
        ClearDepth(DEPTH_CLEAR);
        scene.canvas.depthBuffer = &depth;
        scene.canvas.flags |= TSCANVAS_DEPTH_BUFFER;
        savedDepthMode = tsRender_GetDepthMode();
        savedSpanMode = tsRender_GetSpanBufferMode();
        savedFlags = tsRender_GetFlags();
        tsRender_SetDepthMode(TS_DEPTH_WRITE);
        tsRender_SetSpanBufferMode(1);
        tsRender_SetFlags(0);
        tsCache_Reset();
    }
    ~SpanScene()
    {
        tsCache_Reset();
        tsRender_SetDepthMode(savedDepthMode);
        tsRender_SetSpanBufferMode(savedSpanMode);
        tsRender_SetFlags(savedFlags);
        tsRender_Shutdown();
    }
    SpanScene(const SpanScene&) = delete;
    SpanScene& operator=(const SpanScene&) = delete;

    // The depth buffer as a reader finds it: with the depth the flushes noted written.
    uint16_t& Depth(int x, int y)
    {
        tsSpanBuffer_WriteNotedDepth(&scene.canvas);
        return depthStore[(y + GUARD) * depthWidth + x + GUARD];
    }
    void ClearDepth(uint16_t value)
    {
        for (int y = 0; y < scene.Height(); ++y)
            for (int x = 0; x < scene.Width(); ++x)
                Depth(x, y) = value;
    }
    bool DepthGuardIntact() const
    {
        tsSpanBuffer_WriteNotedDepth(&scene.canvas);
        for (int y = 0; y < scene.Height() + 2 * GUARD; ++y)
            for (int x = 0; x < depthWidth; ++x)
            {
                const bool inside =
                    x >= GUARD && x < GUARD + scene.Width() && y >= GUARD && y < GUARD + scene.Height();
                if (!inside && depthStore[y * depthWidth + x] != DEPTH_GUARD) return false;
            }
        return true;
    }

    // A material whose one cel is `cel`; it lives as long as the scene.
    tsMaterial* MaterialOf(tsMaterialCel* cel)
    {
        tsMaterial& m = materials.emplace_back();
        m.celCount = 1;
        m.currentCel = 0;
        m.cels[0] = cel;
        return &m;
    }

    // Copies the kit polygon into the next queue entry with `cel` as its material; the vertex arrays
    // stay the kit polygon's. Returns the queued entry.
    tsPolygon* Queue(rasterKit::Polygon& polygon, tsMaterialCel* cel)
    {
        tsPolygon* entry = &tsCache_polygons[tsCache_polygonCount++];
        *entry = polygon.record;
        entry->material = cel ? MaterialOf(cel) : nullptr;
        return entry;
    }

    // The render library's flush: reset and flush the span buffer, count and empty the queue.
    void Flush() { tsCache_Flush(); }

    static constexpr int GUARD = rasterKit::Scene::GUARD;
    TestHost host;
    rasterKit::Scene scene;
    tVBuffer depth{};
    int depthWidth;
    std::vector<uint16_t> depthStore;
    std::deque<tsMaterial> materials;
    int32_t savedDepthMode, savedSpanMode;
    uint32_t savedFlags;
};
} // namespace spanBufferTest
