#pragma once
// What the tests of model, particle, sprite and beam drawing share: a started and opened render
// library, a raster-kit canvas with a depth buffer and a real perspective camera (90 degrees, looking
// along +y from the origin, so world space is camera space until a test moves the eye), materials
// held in memory and found by name through the material load hook, and a look at the queued polygons.

#include "Raster/Depth/depthScene.h"
#include "support/rasterKit.h"
#include "support/testHost.h"

#include "tsCache.h"
#include "tsCamera.h"
#include "tsMaterial.h"
#include "tsRender.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drawKit
{
// A material of flat cels of the given colours, or of kit-texture cels.
struct Material
{
    tsMaterial record{};
    std::vector<std::unique_ptr<rasterKit::Cel>> flat;
    std::vector<std::unique_ptr<rasterKit::Texture>> textures;

    explicit Material(const std::string& name, std::vector<int> colours)
    {
        std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
        for (int c : colours)
        {
            flat.push_back(std::make_unique<rasterKit::Cel>(c));
            record.cels[record.celCount++] = flat.back()->get();
        }
    }
    // A textured material of `cels` kit textures of 2^log2 texels square.
    Material(const std::string& name, int cels, int log2, rasterKit::TexelFn texel = rasterKit::Texel)
    {
        std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
        record.type = TSMATERIAL_TEXTURED;
        for (int i = 0; i < cels; ++i)
        {
            textures.push_back(std::make_unique<rasterKit::Texture>(log2, log2, 1, false, texel));
            record.cels[record.celCount++] = textures.back()->get();
        }
    }
    tsMaterial* get() { return &record; }
};

// Materials the load hook hands out by name; any other name does not load.
inline std::map<std::string, tsMaterial*>& Library()
{
    static std::map<std::string, tsMaterial*> library;
    return library;
}

inline tsMaterial* LoadFromLibrary(const char* name, int, int)
{
    const auto it = Library().find(name ? name : "");
    return it == Library().end() ? nullptr : it->second;
}

class Scene
{
public:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 48;
    static constexpr uint8_t BACKGROUND = 0;

    Scene() : scene((tsRender_Startup(&host.table), WIDTH), HEIGHT, BACKGROUND)
    {
        tsRender_Open(0);
        tsCamera_Init(&scene.camera, 90.0f, 1, 0.5f, 100.0f, 1.0f);
        tsCamera_SetCanvas(&scene.camera, &scene.canvas);
        tsCamera_SetCurrent(&scene.camera);
        // Frame stamps start at 1, as in a running game, so a new thing's joints are built on its first
        // drawing.
        tsRender_BeginFrame();
        tsCache_Reset();
        previousHook = tsMaterial_RegisterLoader(LoadFromLibrary);
        Library().clear();
    }
    ~Scene()
    {
        tsCache_Reset();
        Library().clear();
        tsMaterial_RegisterLoader(previousHook);
        tsCamera_FreeEntry(&scene.camera);
        tsRender_Close();
        tsRender_Shutdown();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    tsCamera* Camera() { return &scene.camera; }
    // A new render frame: joints are rebuilt on the next drawing.
    void Frame() { tsRender_BeginFrame(); }
    void Add(Material& m) { Library()[m.record.name] = m.get(); }

    // The queued polygons, in order.
    std::vector<tsPolygon*> Queued() const
    {
        std::vector<tsPolygon*> out;
        for (uint32_t i = 0; i < tsCache_polygonCount; ++i)
            out.push_back(&tsCache_polygons[i]);
        return out;
    }

    // Draws the queue through one rasteriser into a cleared picture: 0 without depth buffer, 1 the
    // depth-buffered one, 2 the span buffer.
    void Flush(int rasteriser)
    {
        scene.Reset(BACKGROUND);
        tsRender_SetSpanBufferMode(rasteriser == 2 ? 1 : 0);
        tsRender_SetDepthMode(rasteriser == 0 ? TS_DEPTH_NONE : (rasteriser == 1 ? TS_DEPTH_TEST : TS_DEPTH_WRITE));
        tsCache_Flush();
    }

    TestHost host;
    depthScene::DepthScene scene;

private:
    tsMaterialLoadHook previousHook = nullptr;
};
} // namespace drawKit
