// oztool mat: makes materials with procedural textures through the material module's own writer,
// and shows what its loader makes of a .mat file.
//
// A description is a text file of lines ('#' starts a comment):
//   palette builtin | palette FILE.txt          embed a palette in the material
//   texture KIND WIDTH HEIGHT [mips=N] [key] [transparent=C] [PARAM=VALUE...]
//   cel colour C                                 a flat cel of palette index C
//   cel texture N                                a cel showing texture N (counted from 0); its colour,
//                                                drawn for solid geometry, is the texture's mean colour
// Kinds and their parameters: solid colour=C; checker a=C b=C size=S; bricks brick=C mortar=C
// brickw=W brickh=H; noise base=C range=R seed=S. Every mip level is sampled from the same pattern at
// its own size, and "key" makes palette index 0 (or the transparent colour) see-through.

#include "oztool.h"
#include "toolDescription.h"
#include "toolPalette.h"

#include "tsMaterial.h"
#include "tsRender.h"

#include "stdCore.h"
#include "stdDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One texture line as parsed. ReadDescription checks the sizes and mip count before storing it, so
// Build shifts and masks with them unchecked. A parameter that the kind does not read stays in
// params and has no effect.
struct tTextureDesc
{
    std::string kind;
    int width = 0, height = 0, mips = 1;
    bool keyed = false;
    int transparent = 0;
    std::map<std::string, int> params;

    // Gives the fallback only when the name was not written at all; an explicit 0 counts as given.
    int Param(const char* name, int fallback) const
    {
        const auto it = params.find(name);
        return it == params.end() ? fallback : it->second;
    }
};

struct tCelDesc
{
    bool textured = false;
    // Its meaning hangs on textured. A texture number can be checked only once the whole
    // description is read, since the texture may be described below the cel.
    int value = 0; // colour or texture number
};

struct tMaterialDesc
{
    bool hasPalette = false;
    // Filled only when hasPalette is set; Build takes the built-in palette for its colour matching
    // otherwise.
    uint8_t palette[STDCOLOR_PALETTE_BYTES] = {};
    std::vector<tTextureDesc> textures;
    std::vector<tCelDesc> cels;
};

// A stateless mix: the same three numbers give the same result in every run, which keeps the mip
// levels of one pattern in step. Unsigned arithmetic wraps by definition, and the shifts bring
// high bits down to the low ones that decide the callers' remainders.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The palette index of texel (x, y) of level 0; smaller levels sample it at every 2^level-th texel.
uint8_t Pattern(const tTextureDesc& t, int x, int y)
{
    // The cast keeps the low eight bits, so colour=257 stores 1; brick and noise values are
    // clamped instead.
    if (t.kind == "solid") return static_cast<uint8_t>(t.Param("colour", 1));
    if (t.kind == "checker")
    {
        // The floor of 1 prevents a division by zero. With size 8, texel (9, 3) lies in square (1,
        // 0), whose sum is odd, so it takes colour b.
        const int size = std::max(1, t.Param("size", 8));
        return static_cast<uint8_t>(((x / size + y / size) & 1) ? t.Param("b", 255) : t.Param("a", 1));
    }
    if (t.kind == "bricks")
    {
        // Both sizes are at least 2. A brick height of 1 would make every row mortar, and small
        // textures reach that by default: a height of 8 gives 8 / 8 = 1, raised to 2.
        const int bw = std::max(2, t.Param("brickw", t.width / 4));
        const int bh = std::max(2, t.Param("brickh", t.height / 8));
        const int row = y / bh;
        // Odd rows move by half a brick. With bw 16, even rows have joints at x = 0 and 16, while
        // odd rows have them at x = 8 and 24.
        const int xo = x + (row & 1) * (bw / 2);
        if (y % bh == 0 || xo % bw == 0) return static_cast<uint8_t>(t.Param("mortar", 8));
        // Hashed from the row and brick number, not from the texel, so a whole brick shares one
        // shade of 0 to 2 above its base colour.
        const int shade = static_cast<int>(Hash(row, xo / bw, 1) % 3);
        return static_cast<uint8_t>(std::clamp(t.Param("brick", 70) + shade, 0, 255));
    }
    // noise
    const int range = std::max(1, t.Param("range", 16));
    // The remainder is below range, so the defaults give indices 100 to 115. Seed picks another
    // arrangement of the same values.
    const int value = t.Param("base", 100) + static_cast<int>(Hash(x, y, t.Param("seed", 1)) % range);
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

bool PowerOfTwo(int n)
{
    // Clearing the lowest set bit leaves nothing of a power of two: 8 & 7 is 0, but 12 & 11 is 8.
    // The first test keeps out zero and negative sizes.
    return n > 0 && (n & (n - 1)) == 0;
}

// Returns 1 on success and 0 on failure. Each line is checked as it is read and appended only when
// wholly valid; references from cels to textures wait until the end.
int ReadDescription(const char* path, tMaterialDesc* desc)
{
    auto each = [&](int line, std::string word, std::istringstream& words)
    {
        if (word == "palette")
        {
            std::string source;
            if (!(words >> source))
                return ozTool_DescError(path, line, "palette needs 'builtin' or a palette file");
            if (source == "builtin")
                ozTool_BuiltinPalette(desc->palette);
            else if (!ozTool_ReadPaletteText(source.c_str(), desc->palette))
                return 0;
            // A later palette line overwrites the earlier one, as the material holds a single
            // palette.
            desc->hasPalette = true;
        }
        else if (word == "texture")
        {
            tTextureDesc t;
            if (!(words >> t.kind >> t.width >> t.height))
                return ozTool_DescError(path, line, "texture needs a kind, a width and a height");
            if (t.kind != "solid" && t.kind != "checker" && t.kind != "bricks" && t.kind != "noise")
                return ozTool_DescError(path, line, "unknown texture kind '" + t.kind + "'");
            // Options may come in any order after the three fixed fields, and the last of a
            // repeated option wins. This reuses word, which no longer holds the line's keyword
            // from here on.
            while (words >> word)
            {
                if (word == "key")
                {
                    t.keyed = true;
                    continue;
                }
                const size_t eq = word.find('=');
                if (eq == std::string::npos)
                    return ozTool_DescError(path, line, "expected NAME=VALUE, not '" + word + "'");
                const std::string name = word.substr(0, eq);
                int value = 0;
                // std::stoi throws both when no number is there and when it does not fit an int;
                // either way the line is refused.
                try
                {
                    value = std::stoi(word.substr(eq + 1));
                }
                catch (...)
                {
                    return ozTool_DescError(path, line, "'" + word + "' needs a whole number");
                }
                if (name == "mips")
                    t.mips = value;
                else if (name == "transparent")
                    t.transparent = value;
                else
                    t.params[name] = value;
            }
            // Build stores width - 1 and height - 1 as coordinate masks, which work only for
            // powers of two.
            if (!PowerOfTwo(t.width) || !PowerOfTwo(t.height) || t.width > TSMATERIAL_MAX_TEXTURE_SIZE ||
                t.height > TSMATERIAL_MAX_TEXTURE_SIZE)
                return ozTool_DescError(path, line, "texture sizes are powers of two from 1 to 2048");
            // The range of mips is tested first, so the shifts below get a count that is in range.
            // A height of 4 with mips=4 fails because 4 >> 3 is 0; a height of 8 just passes.
            if (t.mips < 1 || t.mips > TSMATERIAL_MAX_MIPS || (t.width >> (t.mips - 1)) < 1 ||
                (t.height >> (t.mips - 1)) < 1)
                return ozTool_DescError(path, line,
                                        "a texture has 1 to 4 mip levels, each at least one texel");
            desc->textures.push_back(t);
        }
        else if (word == "cel")
        {
            tCelDesc cel;
            std::string kind;
            if (!(words >> kind >> cel.value) || (kind != "colour" && kind != "texture"))
                return ozTool_DescError(path, line, "cel needs 'colour C' or 'texture N'");
            cel.textured = kind == "texture";
            // Build writes cel i straight into m->cels[i], so this limit is what keeps it inside
            // the array.
            if (static_cast<int>(desc->cels.size()) >= TSMATERIAL_MAX_CELS)
                return ozTool_DescError(path, line, "a material has at most 16 cels");
            desc->cels.push_back(cel);
        }
        else
            return ozTool_DescError(path, line, "unknown line '" + word + "'");
        return 1;
    };
    if (!ozTool_ReadDescription(path, each)) return 0;
    for (const tCelDesc& cel : desc->cels)
        if (cel.textured && (cel.value < 0 || cel.value >= static_cast<int>(desc->textures.size())))
        {
            std::fprintf(stderr, "oztool: %s: a cel shows texture %d, which is not described\n", path,
                         cel.value);
            return 0;
        }
    return 1;
}

// The palette entry nearest to the mean colour of a texture's seen texels (level 0): what a textured cel
// shows where only its colour is drawn (solid geometry), so a textured material is not black there.
uint8_t MeanColour(const tsTexture& texture, const uint8_t* palette)
{
    // Build must have filled level 0 before this runs.
    const tVBuffer* level = texture.mips[0];
    long long sum[3] = {0, 0, 0}, seen = 0;
    for (int y = 0; y < level->format.height; ++y)
        for (int x = 0; x < level->format.width; ++x)
        {
            // Rows are bytesPerRow apart, which need not equal the width.
            const uint8_t index = level->pixels[y * level->format.bytesPerRow + x];
            if ((texture.flags & TSTEXTURE_COLOR_KEY) && index == texture.transparentColour) continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += palette[index * 3 + c];
            ++seen;
        }
    // With every texel keyed out there is no mean, and all distances below would be 0, which would
    // pick index 0 whatever the palette holds.
    if (seen == 0) return static_cast<uint8_t>(texture.transparentColour);
    int best = 0;
    long long bestDistance = -1;
    for (int i = 0; i < 256; ++i)
    {
        long long distance = 0;
        for (int c = 0; c < 3; ++c)
        {
            // Scaling the entry by the texel count avoids a rounded division and keeps the
            // ranking. Texels 10, 10 and 12 sum to 32: entry 10 differs by -2 and entry 11 by 1,
            // so 11 is nearer. At 2048 by 2048 the summed squares stay near 3.4e18, within long
            // long.
            const long long d = palette[i * 3 + c] * seen - sum[c];
            distance += d * d;
        }
        // -1 stands for no candidate yet; the strict comparison gives a tie to the lowest index.
        if (bestDistance < 0 || distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// Returns 0 as soon as an allocation fails, leaving a partly built material that Make still passes
// to tsMaterial_FreeEntry.
int Build(const tMaterialDesc& desc, tsMaterial* m)
{
    *m = tsMaterial{};
    m->format.colorMode = STDCOLOR_INDEXED;
    m->format.bitsPerPixel = 8;
    if (!desc.textures.empty()) m->type |= TSMATERIAL_TEXTURED;
    if (desc.hasPalette)
    {
        m->type |= TSMATERIAL_HAS_PALETTE;
        m->palette = static_cast<uint8_t*>(tsRender_Alloc(STDCOLOR_PALETTE_BYTES));
        if (!m->palette) return 0;
        std::memcpy(m->palette, desc.palette, STDCOLOR_PALETTE_BYTES);
    }
    if (!desc.textures.empty())
    {
        m->textures = static_cast<tsTexture*>(tsRender_Alloc(sizeof(tsTexture) * desc.textures.size()));
        if (!m->textures) return 0;
        // The entries are cleared before textureCount covers them, so a failure further on leaves
        // empty textures instead of random pointers.
        std::fill_n(m->textures, desc.textures.size(), tsTexture{});
        m->textureCount = static_cast<int32_t>(desc.textures.size());
    }
    for (size_t i = 0; i < desc.textures.size(); ++i)
    {
        const tTextureDesc& d = desc.textures[i];
        tsTexture& t = m->textures[i];
        t.flags = d.keyed ? TSTEXTURE_COLOR_KEY : 0;
        t.transparentColour = d.transparent;
        // A width of 64 gives log2Width 6 and widthMask 63; Dump gets the width back by adding 1
        // to the mask.
        t.log2Width = stdCore_Log2(d.width);
        t.widthMask = d.width - 1;
        t.heightMask = d.height - 1;
        t.mipCount = d.mips;
        for (int level = 0; level < d.mips; ++level)
        {
            tVideoFormat format{};
            format.width = d.width >> level;
            format.height = d.height >> level;
            format.colorFormat = m->format;
            tVBuffer* buffer = stdDisplay_VBufferNew(&format, 0, 0, nullptr);
            if (!buffer) return 0;
            // Attached before it is filled, so the material already holds the buffer.
            t.mips[level] = buffer;
            // Shifting maps a texel back to level 0: x = 3 on level 2 samples x = 12. Each smaller
            // level thus picks texels of the full pattern and does not average them.
            for (int y = 0; y < format.height; ++y)
                for (int x = 0; x < format.width; ++x)
                    buffer->pixels[y * buffer->format.bytesPerRow + x] = Pattern(d, x << level, y << level);
        }
    }
    // Used only for matching mean colours; the built-in palette is not added to a material
    // described without one.
    uint8_t palette[STDCOLOR_PALETTE_BYTES];
    if (desc.hasPalette)
        std::memcpy(palette, desc.palette, sizeof palette);
    else
        ozTool_BuiltinPalette(palette);
    // Cels come after all textures, because MeanColour reads finished pixels and each cel points
    // into the texture array.
    for (size_t i = 0; i < desc.cels.size(); ++i)
    {
        auto* cel = static_cast<tsMaterialCel*>(tsRender_Alloc(sizeof(tsMaterialCel)));
        if (!cel) return 0;
        *cel = tsMaterialCel{};
        m->cels[i] = cel;
        if (desc.cels[i].textured)
        {
            cel->flags = TSMATERIALCEL_TEXTURED;
            // The number was checked by ReadDescription, and the array keeps its address from here
            // on, so the pointer stays valid.
            cel->texture = &m->textures[desc.cels[i].value];
            cel->colour = MeanColour(*cel->texture, palette);
        }
        else
            cel->colour = desc.cels[i].value;
    }
    m->celCount = static_cast<int32_t>(desc.cels.size());
    return 1;
}

int Make(const char* descriptionPath, const char* out)
{
    static tMaterialDesc desc;
    // The static object keeps its contents between calls; without this reset a second call would
    // append to the first one's textures and cels.
    desc = tMaterialDesc{};
    if (!ReadDescription(descriptionPath, &desc)) return 1;
    tsMaterial m;
    int result = 0;
    if (!Build(desc, &m))
    {
        std::fprintf(stderr, "oztool: out of memory building '%s'\n", out);
        result = 1;
    }
    else if (!tsMaterial_Write(out, &m))
    {
        std::fprintf(stderr, "oztool: cannot write '%s'\n", out);
        result = 1;
    }
    // Reached after success, a failed build and a failed write alike. Build clears m first, so
    // there is always a defined state to free.
    tsMaterial_FreeEntry(&m);
    return result;
}

int Dump(const char* path)
{
    // Cleared up front because the failure path below frees it too.
    tsMaterial m{};
    if (!tsMaterial_LoadEntry(path, &m, 0, 0))
    {
        tsMaterial_FreeEntry(&m);
        std::fprintf(stderr, "oztool: '%s' is not a material the loader accepts\n", path);
        return 1;
    }
    std::printf("type 0x%x%s%s\n", m.type, m.type & TSMATERIAL_TEXTURED ? " textured" : "",
                m.type & TSMATERIAL_HAS_PALETTE ? " palette" : "");
    std::printf("format %d-bit %s\n", m.format.bitsPerPixel,
                m.format.colorMode == STDCOLOR_INDEXED ? "indexed" : "rgb");
    std::printf("cels %d\n", m.celCount);
    std::printf("textures %d\n", m.textureCount);
    for (int i = 0; i < m.textureCount; ++i)
    {
        const tsTexture& t = m.textures[i];
        std::printf("texture %d: %dx%d flags 0x%x mips %d", i, t.widthMask + 1, t.heightMask + 1, t.flags,
                    t.mipCount);
        if (t.flags & TSTEXTURE_COLOR_KEY) std::printf(" transparent %d", t.transparentColour);
        std::printf("\n");
    }
    for (int i = 0; i < m.celCount; ++i)
    {
        const tsMaterialCel* cel = m.cels[i];
        // The texture number is not stored in the cel; it is the distance of its pointer from the
        // start of the array.
        if (cel->flags & TSMATERIALCEL_TEXTURED)
            std::printf("cel %d: texture %d colour %d\n", i, static_cast<int>(cel->texture - m.textures),
                        cel->colour & 0xFF);
        else
            std::printf("cel %d: colour %d\n", i, cel->colour & 0xFF);
    }
    tsMaterial_FreeEntry(&m);
    return 0;
}
} // namespace

int ozTool_MatMain(int argc, char** argv)
{
    int result = 1;
    // Comes before any work because Build allocates through tsRender_Alloc. Make and Dump free
    // their material before they return, so the shutdown below comes last.
    tsRender_Startup(stdCore_host);
    if (argc == 3 && std::strcmp(argv[0], "make") == 0)
        result = Make(argv[1], argv[2]);
    else if (argc == 2 && std::strcmp(argv[0], "dump") == 0)
        result = Dump(argv[1]);
    else
        result = OZTOOL_USAGE;
    tsRender_Shutdown();
    return result;
}
