#pragma once
// A kit for testing the software rasterisers: a small 8-bit canvas fenced by guard bands, a colormap
// whose tables are simple invertible formulas, textures whose texels tell their mip level and
// coordinates, queued polygons built from a vertex list, and picture comparisons (ASCII pictures,
// whole-image diffs and golden images).
//
// A typical test:
//
//     rasterKit::Scene scene(16, 8);                    // canvas 16 x 8, current camera, colormap
//     rasterKit::Polygon poly(scene, {{2, 1}, {10, 1}, {10, 5}, {2, 5}});
//     rasterKit::Cel cel(7);                            // flat colour 7
//     tsRasterPoly_FillSolidFull(poly.get(), cel.get());
//     EXPECT_EQ("", scene.Compare(R"(
//         ................
//         ..########......
//         ...)", {{0, '.'}, {7, '#'}}));    // every row of the canvas, in full
//
// Exact pictures of textured polygons are easier built in the test from Texel, Light and Blend and
// compared with CompareImage; golden images guard whole pictures against change.
//
// The kit owns every record it hands out; they live as long as the kit object. Scene makes its camera
// current and its colormap the current and display one, and restores what it found when it goes; with
// several scenes alive, MakeCurrent picks the one the fillers draw into. The guard band catches writes
// outside the canvas (GuardIntact); building a Scene also builds the reciprocal tables the fillers
// read, so a test needs no render start-up.

#include "stdDisplay.h"
#include "tsCache.h"
#include "tsCamera.h"
#include "tsCanvas.h"
#include "tsColormap.h"
#include "tsMaterial.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rasterKit
{
// The colormap's tables. Each light row and each translucency row and column is a permutation of the
// 256 colours, so an output names its input once the row is known; no row is the identity, so a
// missing lookup shows.
uint8_t Light(int row, int colour);
uint8_t Blend(int source, int destination); // source drawn over destination

// The texel at u, v of mip level `level` of a kit texture: never 0; level * 64 + (v mod 8) * 8 +
// (u mod 8) + 1, so the 85 texels of an 8 x 8 texture's four levels all differ.
uint8_t Texel(int level, int u, int v);
// A texel that looks random, never 0: for wide textures, where Texel repeats every 8 texels.
uint8_t Noise(int level, int u, int v);

// A video buffer record over memory the owner keeps.
void MakeBuffer(tVBuffer* buffer, uint8_t* pixels, int width, int height, int bytesPerRow);

// The canvas, its camera (made current) and a colormap (made current and the display colormap). The
// canvas sits inside a guard band of GUARD pixels on every side filled with GUARD_VALUE; GuardIntact
// tells whether anything wrote outside the canvas.
class Scene
{
public:
    static constexpr int GUARD = 16;
    static constexpr uint8_t GUARD_VALUE = 0xA5;

    Scene(int width, int height, uint8_t background = 0, bool translucency = true);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The fillers draw into the current camera's canvas: with several scenes alive, make the one to
    // draw into current first (a new scene is current from its construction).
    void MakeCurrent() { tsCamera_SetCurrent(&camera); }

    int Width() const { return width; }
    int Height() const { return height; }
    uint8_t& At(int x, int y) { return pixels[y * pitch + x]; }
    uint8_t At(int x, int y) const { return pixels[y * pitch + x]; }
    void Fill(uint8_t value);
    bool GuardIntact() const;
    // Row-major copy of the canvas.
    std::vector<uint8_t> Image() const;

    // The canvas as rows of characters: a value in the legend prints as its character, any other as
    // '?'. Compare returns "" when the picture equals `expected` (rows separated by newlines; blanks
    // and empty lines around them ignored), else both pictures for the failure message.
    std::string Picture(const std::map<uint8_t, char>& legend) const;
    std::string Compare(std::string_view expected, const std::map<uint8_t, char>& legend) const;
    // "" when the canvas equals the row-major image, else the first differences.
    std::string CompareImage(const std::vector<uint8_t>& expected) const;
    // Compares with the golden image <name>.pgm under $OZ_FIXTURES/Raster/golden; with
    // OZ_UPDATE_GOLDEN=1 in the environment it writes the image there instead. "" when they match.
    std::string CompareGolden(const std::string& name) const;

    tsCanvas canvas{};
    tsCamera camera{};
    tsColormap colormap{};
    tVBuffer buffer{};

private:
    int width, height, pitch;
    std::vector<uint8_t> storage;
    uint8_t* pixels;
    std::unique_ptr<uint8_t[]> tableStorage;
    tsCamera* previousCamera;
    tsColormap* previousCurrent;
    tsColormap* previousDisplay;
};

using TexelFn = std::function<uint8_t(int level, int u, int v)>;

// A textured cel: mip level n is (width >> n) x (height >> n) texels, packed rows, filled by texel
// (the kit's Texel by default). keyed sets the colour-key flag.
class Texture
{
public:
    Texture(int log2Width, int log2Height, int mipCount, bool keyed = false, TexelFn texel = Texel);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    tsMaterialCel* get() { return &cel; }
    uint8_t At(int level, int u, int v) const;

    tsTexture texture{};
    tsMaterialCel cel{};
    tVBuffer mips[TSMATERIAL_MAX_MIPS]{};

private:
    std::vector<uint8_t> storage[TSMATERIAL_MAX_MIPS];
};

// A flat-colour cel.
class Cel
{
public:
    explicit Cel(int colour) { cel.colour = colour; }
    tsMaterialCel* get() { return &cel; }
    tsMaterialCel cel{};
};

struct Vertex
{
    float x, y;
    float z = 1.0f;
    float u = 0.0f, v = 0.0f;
    float light = 63.0f; // level 0..63, as the dispatch leaves it
};

// A queued polygon over its own vertex arrays, with top and bottom vertex, nearest depth, the scene's
// colormap and the winding flag worked out from the vertex order (set `reversed` explicitly to test a
// wrong flag).
class Polygon
{
public:
    Polygon(Scene& scene, std::initializer_list<Vertex> vertices);
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;

    tsPolygon* get() { return &record; }
    void SetTranslucent(bool translucent);

    tsPolygon record{};
    std::vector<tsVector3> positions;
    std::vector<tsVector2> texVertices;
    std::vector<float> intensities;
};
} // namespace rasterKit
