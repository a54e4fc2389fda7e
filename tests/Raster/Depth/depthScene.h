#pragma once
// A raster-kit scene with a 16-bit depth buffer, fenced by its own guard band, for the depth-buffered
// rasteriser's tests; and a row loop that draws the current polygon state with any span drawer, so
// that two drawers can be compared on the same rows.

#include "tsRasterPolyZ.h"

#include "support/rasterKit.h"

#include "tsCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace depthScene
{
class DepthScene : public rasterKit::Scene
{
public:
    static constexpr uint16_t DEPTH_GUARD = 0xA5A5;

    DepthScene(int width, int height, uint8_t background = 0, int32_t depthShift = TSCANVAS_DEPTH_SHIFT)
        : rasterKit::Scene(width, height, background), dpitch(width + 2 * GUARD),
          depthStorage(static_cast<size_t>(dpitch) * (height + 2 * GUARD), DEPTH_GUARD)
    {
        depthPixels = depthStorage.data() + GUARD * dpitch + GUARD;
        ClearDepth(0);
        depthBuffer.kind = STDDISPLAY_VBUFFER_MEMORY;
        depthBuffer.lockCount = 1;
        depthBuffer.format.width = width;
        depthBuffer.format.height = height;
        depthBuffer.format.bytesPerRow = 2 * dpitch;
        depthBuffer.format.pixelsPerRow = dpitch;
        depthBuffer.format.size = 2 * dpitch * height;
        depthBuffer.format.colorFormat.bitsPerPixel = 16;
        depthBuffer.pixels = reinterpret_cast<uint8_t*>(depthPixels);
        canvas.depthBuffer = &depthBuffer;
        canvas.flags |= TSCANVAS_DEPTH_BUFFER;
        canvas.depthShift = depthShift;
    }

    uint16_t& Z(int x, int y) { return depthPixels[y * dpitch + x]; }
    uint16_t Z(int x, int y) const { return depthPixels[y * dpitch + x]; }
    void ClearDepth(uint16_t value)
    {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                Z(x, y) = value;
    }
    // Both buffers back to their start: the background colour and a cleared depth buffer.
    void Reset(uint8_t background = 0)
    {
        Fill(background);
        ClearDepth(0);
    }
    bool DepthGuardIntact() const
    {
        for (int y = -GUARD; y < Height() + GUARD; ++y)
            for (int x = -GUARD; x < Width() + GUARD; ++x)
            {
                const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
                if (!inside && depthPixels[y * dpitch + x] != DEPTH_GUARD) return false;
            }
        return true;
    }
    std::vector<uint16_t> DepthImage() const
    {
        std::vector<uint16_t> image;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                image.push_back(Z(x, y));
        return image;
    }
    // Count of the pixels whose depth differs from value.
    int DepthWritten(uint16_t value = 0) const
    {
        int n = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                n += Z(x, y) != value;
        return n;
    }

    tVBuffer depthBuffer{};

private:
    int dpitch;
    std::vector<uint16_t> depthStorage;
    uint16_t* depthPixels;
};

enum class Walk
{
    Solid,
    Affine,
    Persp
};

// The fillers' row loop over the polygon state the last filler loaded, drawing every row with span.
// The walkers are the filler's own; the steps between rows are those of the geometry.
inline void DrawRows(Walk walk, bool light, tsRasterSpanFn span)
{
    using WalkFn = int (*)(tsRasterEdge*);
    WalkFn walkLeft, walkRight;
    switch (walk)
    {
    case Walk::Solid:
        walkLeft = light ? tsRasterPolyZ_NextEdgeLeftSolidGouraud : tsRasterPolyZ_NextEdgeLeftSolidFull;
        walkRight = light ? tsRasterPolyZ_NextEdgeRightSolidGouraud : tsRasterPolyZ_NextEdgeRightSolidFull;
        break;
    case Walk::Affine:
        walkLeft = light ? tsRasterPolyZ_NextEdgeLeftAffineGouraud : tsRasterPolyZ_NextEdgeLeftAffineFull;
        walkRight = light ? tsRasterPolyZ_NextEdgeRightAffineGouraud : tsRasterPolyZ_NextEdgeRightAffineFull;
        break;
    default:
        walkLeft = light ? tsRasterPolyZ_NextEdgeLeftPerspGouraud : tsRasterPolyZ_NextEdgeLeftPerspFull;
        walkRight = light ? tsRasterPolyZ_NextEdgeRightPerspGouraud : tsRasterPolyZ_NextEdgeRightPerspFull;
        break;
    }
    auto step = [&](tsRasterEdge& e, bool left)
    {
        tsRaster_StepX(&e);
        if (walk != Walk::Persp || left) e.ooz += e.oozStep;
        if (walk == Walk::Affine)
        {
            e.u += e.uStep;
            e.v += e.vStep;
        }
        if (walk == Walk::Persp && left)
        {
            e.uoz += e.uozStep;
            e.voz += e.vozStep;
        }
        if (light) e.light += e.lightStep;
        ++e.row;
    };
    tsRasterEdge left{}, right{};
    left.vertex = right.vertex = tsRasterPolyZ_topVertex;
    if (walkLeft(&left) || walkRight(&right)) return;
    for (;;)
    {
        span(&left, &right);
        if (--left.rowsLeft == 0)
        {
            if (walkLeft(&left)) return;
        }
        else
        {
            step(left, true);
        }
        if (--right.rowsLeft == 0)
        {
            if (walkRight(&right)) return;
        }
        else
        {
            step(right, false);
        }
    }
}
} // namespace depthScene
