#pragma once
// One frame drawn twice: in software through the span buffer into an 8-bit canvas, and through the
// hardware path on the OpenGL device, both returned as 0xFFRRGGBB pictures for comparison or timing.
// Header-only, shared by the picture tests and the benchmark; the caller starts the render library
// (tsRender_Startup) first.
//
// The kit sets a 16-bit display mode of the frame's size on the windowed display device, opens the
// built-in 3-D device over it, and owns a camera (far distance 64), a colormap (the grey ramp unless a
// palette is given) and one textured material with four mip levels.

#include "support/memoryBuffer.h"

#include "std3D.h"
#include "stdDisplay.h"
#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace hardwareKit
{
constexpr float FAR = 64.0f;
constexpr int LOG2_TEXTURE = 6;
constexpr int TEXTURE = 1 << LOG2_TEXTURE;
constexpr int MIPS = 4;

inline void MakeBuffer(tVBuffer* b, void* pixels, int w, int h, int bits)
{
    *b = tVBuffer{};
    memoryBuffer::Wrap(b, pixels, w, h, w * bits / 8, bits);
}

class Frames
{
public:
    // palette: 768 bytes whose light table is built by fading to black, or null for the grey ramp.
    Frames(int w, int h, const uint8_t* palette = nullptr)
        : width(w), height(h), colour(static_cast<size_t>(w) * h), depth(static_cast<size_t>(w) * h)
    {
        tsColormap_MakeGreyRamp(&colormap);
        if (palette)
        {
            std::copy(palette, palette + 768, colormap.palette);
            tsColormap_BuildLightTable(colormap.lightTable, colormap.palette, 0, 0, 0);
        }
        MakeBuffer(&colourBuffer, colour.data(), w, h, 8);
        MakeBuffer(&depthBuffer, depth.data(), w, h, 16);
        tsCanvas_Init(&canvas, TSCANVAS_DEPTH_BUFFER, &colourBuffer, &depthBuffer, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
        frustum.farDist = FAR;
        camera.frustum = &frustum;
        camera.canvas = &canvas;
        for (int level = 0; level < MIPS; ++level)
        {
            const int s = TEXTURE >> level;
            texels[level].resize(static_cast<size_t>(s) * s);
            // A smooth pattern, the same at every level: a texel or two of difference in where a
            // drawer samples changes a pixel a little, a wrong mapping changes it much.
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                {
                    const double a = 6.283185307 * x / s, b = 6.283185307 * y / s;
                    texels[level][static_cast<size_t>(y) * s + x] =
                        static_cast<uint8_t>(std::lround(140.0 + 70.0 * std::sin(a) * std::cos(b) + 30.0 * std::sin(2 * b)));
                }
            MakeBuffer(&mips[level], texels[level].data(), s, s, 8);
            texture.mips[level] = &mips[level];
        }
        texture.log2Width = LOG2_TEXTURE;
        texture.widthMask = TEXTURE - 1;
        texture.heightMask = TEXTURE - 1;
        texture.mipCount = MIPS;
        cel.flags = TSMATERIALCEL_TEXTURED;
        cel.texture = &texture;
        cel.colour = 150;
        material.celCount = 1;
        material.cels[0] = &cel;

        std3D_SetDriver(nullptr);
        ok = SetMode() && std3D_EnumerateDevices() && std3D_OpenDevice(0, 1);
    }

    ~Frames()
    {
        tsCache_Reset();
        std3D_CloseDevice();
        std3D_ReleaseDirect3D();
        stdDisplay_CloseAll();
        stdDisplay_Shutdown();
        tsCamera_SetCurrent(nullptr);
        tsColormap_current = nullptr;
        tsColormap_display = nullptr;
        tsRender_Close();
        tsRender_Open(0);
        tsRender_Close();
        tsColormap_FreeEntry(&colormap);
    }
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;

    bool Ok() const { return ok; }

    // The world pass as software draws it: the span buffer, writing depth.
    std::vector<uint32_t> Software(const std::function<void()>& queue, bool convert = true)
    {
        Use(0);
        tsRender_SetSpanBufferMode(1);
        tsRender_SetDepthMode(TS_DEPTH_WRITE);
        std::fill(colour.begin(), colour.end(), 0);
        std::fill(depth.begin(), depth.end(), 0);
        queue();
        tsCache_Flush();
        if (!convert) return {};
        std::vector<uint32_t> out(colour.size());
        for (size_t i = 0; i < colour.size(); ++i)
        {
            const uint8_t* p = &colormap.palette[colour[i] * 3];
            out[i] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
        return out;
    }

    // The same pass through the 3-D device: depth tested and written, the depth cleared each frame.
    std::vector<uint32_t> Hardware(const std::function<void()>& queue, bool readBack = true)
    {
        Use(1);
        tsRender_SetFlags(TS_RENDER_CLEAR_DEPTH);
        tsRender_SetSpanBufferMode(0);
        tsRender_SetDepthMode(TS_DEPTH_TEST);
        tsRender_BeginFrame();
        queue();
        tsRender_EndFrame();
        std::vector<uint32_t> out;
        if (!readBack) return out;
        out.resize(static_cast<size_t>(width) * height);
        const tRect all{0, 0, width, height};
        std3D_ReadPixels(&all, out.data());
        return out;
    }

    int width, height;
    tsColormap colormap{};
    tsMaterial material{};
    tsTexture texture{};
    tsCamera camera{};

private:
    void Use(int kind)
    {
        if (tsRender_GetDisplayKind() != kind || !tsRender_IsOpen())
        {
            tsRender_Close();
            tsRender_Open(kind);
        }
        tsRender_SetFlags(0);
        tsCamera_SetCurrent(&camera);
        // Made current afresh so that, on the hardware path, the palette reaches the texture tables.
        tsColormap_display = nullptr;
        tsColormap_SetCurrent(&colormap);
    }

    bool SetMode()
    {
        if (!stdDisplay_started && !stdDisplay_Startup()) return false;
        if (!stdDisplay_deviceOpen && !stdDisplay_OpenDevice(0)) return false;
        for (int i = 0; i < stdDisplay_numModes; ++i)
        {
            const tVideoFormat& f = stdDisplay_modes[i].format;
            if (f.width == width && f.height == height && f.colorFormat.bitsPerPixel == 16)
                return stdDisplay_SetMode(i, nullptr, 0) != 0;
        }
        return false;
    }

    bool ok = false;
    std::vector<uint8_t> colour;
    std::vector<uint16_t> depth;
    std::vector<uint8_t> texels[MIPS];
    tVBuffer colourBuffer{}, depthBuffer{}, mips[MIPS]{};
    tsCanvas canvas{};
    tsClipFrustum frustum{};
    tsMaterialCel cel{};
};

// How far two pictures differ: the pixels of `a` that no pixel of `b` at the same place or one of its
// eight neighbours matches within the tolerance in every channel (so that a sample landing a pixel
// over at the edge of a polygon or in a minified texture is not a difference), and the mean channel
// difference at the same place.
struct Difference
{
    int pixels = 0;
    double mean = 0.0;
};

inline int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {16, 8, 0})
    {
        const int d = static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}

inline Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int tolerance)
{
    Difference d;
    if (a.size() != b.size() || width <= 0) return {static_cast<int>(a.size()), 255.0};
    const int height = static_cast<int>(a.size()) / width;
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t pa = a[static_cast<size_t>(y) * width + x];
            for (int shift : {16, 8, 0})
            {
                const int c = static_cast<int>(pa >> shift & 255) -
                              static_cast<int>(b[static_cast<size_t>(y) * width + x] >> shift & 255);
                sum += c < 0 ? -c : c;
            }
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    matched = ChannelDistance(pa, b[static_cast<size_t>(ny) * width + nx]) <= tolerance;
                }
            if (!matched) ++d.pixels;
        }
    d.mean = sum / (3.0 * static_cast<double>(a.size()));
    return d;
}

} // namespace hardwareKit
