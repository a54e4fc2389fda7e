/*
 * Builds the records a software filler reads and writes, then checks the pixels it left behind. A
 * Scene wires pixels, buffer, canvas and camera together, fills the colormap tables from Light and
 * Blend, and puts itself into three globals that its destructor restores. Texture and Polygon fill
 * records that point into their own vectors, and a Polygon also points at its Scene's colormap, so
 * the Scene comes first and must outlive it. After drawing, Compare works on the text from
 * Picture, while CompareGolden passes the stored pixels to CompareImage.
 */
#include "support/rasterKit.h"

#include "tsRender.h"
#include "tsSpanBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rasterKit
{
namespace
{
constexpr size_t TABLE_ALIGN = TSCOLORMAP_TABLE_ALIGN;

// Splits text into rows with the blanks at both ends removed. "\n    ..##\n    " gives the single
// row "..##", so the line breaks and indentation of a raw string literal add nothing.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line))
    {
        const size_t first = line.find_first_not_of(" \t\r");
        // A row of blanks alone is dropped, not kept as an empty row.
        if (first == std::string::npos) continue;
        const size_t last = line.find_last_not_of(" \t\r");
        lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "    " + line + "\n";
    return text;
}
} // namespace

// The cast wraps modulo 256, which keeps each row a permutation: row 2 turns colour 255 into 262,
// stored as 6.
uint8_t Light(int row, int colour)
{
    return static_cast<uint8_t>(colour + 1 + 3 * row);
}

// Both factors are odd, so modulo 256 neither a fixed source nor a fixed destination maps two
// inputs to one output. Blend(100, 0) is 507, stored as 251.
uint8_t Blend(int source, int destination)
{
    return static_cast<uint8_t>(5 * source + 3 * destination + 7);
}

// The remainder is 0 to 254 and the added 1 keeps the result off 0. Level 1, u 9, v 2 gives 64 +
// 16 + 1 + 1 = 82.
uint8_t Texel(int level, int u, int v)
{
    return static_cast<uint8_t>(1 + (level * 64 + (v & 7) * 8 + (u & 7)) % 255);
}

// Depends on nothing but its arguments, so every run gives the same picture. The arithmetic is
// unsigned, where overflow wraps by definition.
uint8_t Noise(int level, int u, int v)
{
    uint32_t h = static_cast<uint32_t>(u) * 0x9E3779B1u ^ static_cast<uint32_t>(v) * 0x85EBCA77u ^
                 static_cast<uint32_t>(level) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<uint8_t>(1 + h % 255);
}

// The record only borrows the pixels, which must outlive it. A pixel is one byte, so the row
// length in pixels equals the row length in bytes, including whatever lies beyond the width.
void MakeBuffer(tVBuffer* buffer, uint8_t* pixels, int width, int height, int bytesPerRow)
{
    *buffer = tVBuffer{};
    buffer->kind = STDDISPLAY_VBUFFER_MEMORY;
    buffer->lockCount = 1;
    buffer->format.width = width;
    buffer->format.height = height;
    buffer->format.size = bytesPerRow * height;
    buffer->format.bytesPerRow = bytesPerRow;
    buffer->format.pixelsPerRow = bytesPerRow;
    buffer->format.colorFormat.colorMode = STDCOLOR_INDEXED;
    buffer->format.colorFormat.bitsPerPixel = 8;
    buffer->pixels = pixels;
}

// ---------------------------------------------------------------------------------------------------

Scene::Scene(int width, int height, uint8_t background, bool translucency)
    : width(width), height(height), pitch(width + 2 * GUARD),
      storage(static_cast<size_t>(pitch) * (height + 2 * GUARD), GUARD_VALUE),
      pixels(storage.data() + GUARD * pitch + GUARD), previousCamera(tsCamera_current),
      previousCurrent(tsColormap_current), previousDisplay(tsColormap_display)
{
    // The fillers read the reciprocal tables that the render start-up builds; building them again
    // gives the same entries.
    tsSpanBuffer_BuildReciprocalTables();

    // The storage starts out as GUARD_VALUE throughout, and this overwrites the canvas part alone.
    // A 16 x 8 scene has a pitch of 48 and 48 * 40 = 1920 bytes, with pixel (0, 0) at offset 16 *
    // 48 + 16 = 784.
    Fill(background);
    // Passing the pitch as the row length makes a step to the next row skip the guard pixels on
    // both sides.
    MakeBuffer(&buffer, pixels, width, height, pitch);
    tsCanvas_Init(&canvas, 0, &buffer, nullptr, 0, 0, 0, 0, TSCANVAS_DEPTH_SHIFT);
    camera.canvas = &canvas;
    tsCamera_SetCurrent(&camera);

    // Both tables start on a 256-byte boundary, as the loader places them.
    const size_t bytes = TSCOLORMAP_LIGHT_TABLE_BYTES + TSCOLORMAP_TRANSLUCENCY_BYTES + TABLE_ALIGN;
    tableStorage = std::make_unique<uint8_t[]>(bytes);
    const uintptr_t base = reinterpret_cast<uintptr_t>(tableStorage.get());
    // Moves up to the next boundary; the allocation has TABLE_ALIGN spare bytes for this. With an
    // alignment of 256, a remainder of 16 moves it 240 bytes, and the outer modulo turns a
    // remainder of 0 into no move.
    uint8_t* light = tableStorage.get() + ((TABLE_ALIGN - base % TABLE_ALIGN) % TABLE_ALIGN);
    uint8_t* trans = light + TSCOLORMAP_LIGHT_TABLE_BYTES;
    for (int row = 0; row < TSCOLORMAP_LIGHT_LEVELS; ++row)
        for (int c = 0; c < TSCOLORMAP_COLOURS; ++c)
            light[row * TSCOLORMAP_COLOURS + c] = Light(row, c);
    // The source colour picks the row and the destination colour the column.
    for (int s = 0; s < TSCOLORMAP_COLOURS; ++s)
        for (int d = 0; d < TSCOLORMAP_COLOURS; ++d)
            trans[s * TSCOLORMAP_COLOURS + d] = Blend(s, d);
    std::strcpy(colormap.name, "rasterkit.cmp");
    colormap.lightTable = light;
    // Without translucency the flags stay 0 and the table pointer stays null.
    if (translucency)
    {
        colormap.flags = TSCOLORMAP_TRANSLUCENT;
        colormap.translucencyTable = trans;
    }
    tsColormap_current = &colormap;
    tsColormap_display = &colormap;
}

// Puts back the pointers saved at construction. Scenes that overlap must go in reverse order of
// creation, or a pointer to a scene already gone is restored.
Scene::~Scene()
{
    tsCamera_current = previousCamera;
    tsColormap_current = previousCurrent;
    tsColormap_display = previousDisplay;
}

// Writes row by row and only the canvas width, because one run over the whole block would wipe out
// the guard bands.
void Scene::Fill(uint8_t value)
{
    for (int y = 0; y < height; ++y)
        std::memset(&At(0, y), value, static_cast<size_t>(width));
}

// Walks the canvas and its whole band: for 16 x 8 that is 1920 bytes, of which the 1792 outside
// the canvas must still hold GUARD_VALUE.
bool Scene::GuardIntact() const
{
    for (int y = -GUARD; y < height + GUARD; ++y)
        for (int x = -GUARD; x < width + GUARD; ++x)
        {
            const bool inside = x >= 0 && x < width && y >= 0 && y < height;
            if (!inside && pixels[y * pitch + x] != GUARD_VALUE) return false;
        }
    return true;
}

// Leaves out the guard bytes, so pixel (x, y) lands at y * width + x, the order CompareImage and
// the golden files use.
std::vector<uint8_t> Scene::Image() const
{
    std::vector<uint8_t> image;
    image.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        image.insert(image.end(), &pixels[y * pitch], &pixels[y * pitch + width]);
    return image;
}

std::string Scene::Picture(const std::map<uint8_t, char>& legend) const
{
    std::string text;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto found = legend.find(At(x, y));
            text += found == legend.end() ? '?' : found->second;
        }
        text += '\n';
    }
    return text;
}

// Both pictures pass through Lines, so they are trimmed alike. A legend that prints a value as a
// blank would lose such pixels at the row ends.
std::string Scene::Compare(std::string_view expected, const std::map<uint8_t, char>& legend) const
{
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(Picture(legend));
    if (want == got) return "";
    return "expected:\n" + Join(want) + "actual:\n" + Join(got);
}

std::string Scene::CompareImage(const std::vector<uint8_t>& expected) const
{
    const std::vector<uint8_t> got = Image();
    // Must come before the loop, which indexes both images with the same i.
    if (expected.size() != got.size()) return "image sizes differ";
    std::ostringstream out;
    int shown = 0, differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        if (got[i] == expected[i]) continue;
        // Lists the first 12 differences but counts them all. At width 16, index 35 is reported as
        // (3, 2).
        if (shown++ < 12)
            out << "(" << i % width << ", " << i / width << "): expected " << int(expected[i]) << ", got "
                << int(got[i]) << "\n";
        ++differing;
    }
    if (differing == 0) return "";
    out << differing << " pixels differ\n";
    return out.str();
}

std::string Scene::CompareGolden(const std::string& name) const
{
    const char* root = std::getenv("OZ_FIXTURES");
    if (!root) return "OZ_FIXTURES is not set";
    const std::filesystem::path path = std::filesystem::path(root) / "Raster" / "golden" / (name + ".pgm");
    const std::vector<uint8_t> image = Image();
    // Written and checked as the same exact bytes: a 16 x 8 image has the 12 bytes "P5\n16
    // 8\n255\n", and its pixels follow directly.
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";

    const char* update = std::getenv("OZ_UPDATE_GOLDEN");
    // Only the value 1 switches to writing; that run compares nothing and returns "" once the file
    // is written.
    if (update && std::strcmp(update, "1") == 0)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << header;
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        return out ? "" : "cannot write " + path.string();
    }

    // Binary mode matters because a pixel may have the value of a line-end character.
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no golden image " + path.string() + " (run with OZ_UPDATE_GOLDEN=1 to make it)";
    const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file shorter than the header fails here too, so the iterator below stays within the
    // contents.
    if (contents.compare(0, header.size(), header) != 0) return "golden image " + name + " has another size";
    const std::vector<uint8_t> want(contents.begin() + static_cast<std::ptrdiff_t>(header.size()),
                                    contents.end());
    const std::string diff = CompareImage(want);
    return diff.empty() ? "" : "golden image " + name + ":\n" + diff;
}

// ---------------------------------------------------------------------------------------------------

Texture::Texture(int log2Width, int log2Height, int mipCount, bool keyed, TexelFn texel)
{
    const int width = 1 << log2Width, height = 1 << log2Height;
    texture.flags = keyed ? TSTEXTURE_COLOR_KEY : 0;
    texture.log2Width = log2Width;
    texture.widthMask = width - 1;
    texture.heightMask = height - 1;
    texture.mipCount = mipCount;
    for (int level = 0; level < mipCount; ++level)
    {
        // A side stops shrinking at 1: an 8 x 2 texture has levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        storage[level].resize(static_cast<size_t>(w) * h);
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u)
                storage[level][static_cast<size_t>(v) * w + u] = texel(level, u, v);
        // The buffer points into the vector, which must keep its size from here on.
        MakeBuffer(&mips[level], storage[level].data(), w, h, w);
        texture.mips[level] = &mips[level];
    }
    cel.flags = TSMATERIALCEL_TEXTURED;
    cel.texture = &texture;
}

// The remainder of a negative number is negative or 0, hence the second step: at width 8, u = -1
// gives -1, then 7, and u = 9 gives 1.
uint8_t Texture::At(int level, int u, int v) const
{
    const int w = mips[level].format.width, h = mips[level].format.height;
    // Coordinates wrap, as the spans' masks make them.
    const int x = ((u % w) + w) % w, y = ((v % h) + h) % h;
    return storage[level][static_cast<size_t>(y) * w + x];
}

// ---------------------------------------------------------------------------------------------------

Polygon::Polygon(Scene& scene, std::initializer_list<Vertex> vertices)
{
    for (const Vertex& v : vertices)
    {
        positions.push_back({v.x, v.y, v.z});
        texVertices.push_back({v.u, v.v});
        intensities.push_back(v.light);
    }
    const int n = static_cast<int>(positions.size());
    record.geometryMode = TS_GEOMETRY_TEXTURE;
    record.lightingMode = TS_LIGHTING_FULL;
    record.textureMode = TS_TEXTURE_AFFINE;
    record.celIndex = -1;
    record.vertexCount = n;
    // The pointers are taken only after the vectors are complete, since push_back may move their
    // contents. Adding vertices later would leave the record pointing at old memory.
    record.vertices = positions.data();
    record.texVertices = texVertices.data();
    record.intensities = intensities.data();
    record.colormap = &scene.colormap;
    // An empty vertex list gives depth 0, and the loop below does not run.
    record.nearZ = record.farZ = n ? positions[0].z : 0.0f;
    float area = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const tsVector3& p = positions[i];
        const tsVector3& q = positions[(i + 1) % n];
        // Sums twice the signed area; the modulo joins the last vertex to the first. The rectangle
        // (2, 1), (10, 1), (10, 5), (2, 5) gives -8 + 40 + 40 - 8 = 64, so reversed becomes 1.
        area += p.x * q.y - q.x * p.y;
        // The strict comparisons keep the first of several vertices at equal height: in that
        // rectangle, top is 0 and bottom is 2.
        if (p.y < positions[record.topVertex].y) record.topVertex = i;
        if (p.y > positions[record.bottomVertex].y) record.bottomVertex = i;
        record.nearZ = std::min(record.nearZ, p.z);
        record.farZ = std::max(record.farZ, p.z);
    }
    // With y down, a positive area runs clockwise on the screen: from the top vertex, rising indices
    // go down the right side.
    record.reversed = area > 0.0f ? 1 : 0;
}

// Changes its own bit alone, so other face flags survive.
void Polygon::SetTranslucent(bool translucent)
{
    if (translucent)
        record.faceFlags |= TSPOLYGON_TRANSLUCENT;
    else
        record.faceFlags &= ~TSPOLYGON_TRANSLUCENT;
}
} // namespace rasterKit
